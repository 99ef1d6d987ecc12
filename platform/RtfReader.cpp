// The RTF reader: one pass over the bytes with a stack of group states.

#include "platform/Rtf.h"

#include "platform/System.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

// PushGroup refuses a 257th open group, and Read then fails.
constexpr std::size_t MaxDepth = 256;
// Parameters are clamped to ±16777216 so that any digit string fits in an int before the handlers
// apply their own ranges.
constexpr int MaxMagnitude = 1 << 24; // parameters beyond this are clamped

// The characters of one code page, byte by byte.
using TCodePage = std::array<char32_t, 256>;

const TCodePage& CodePage1250()
{
    return *WindowsCodePage(1250);
}

// How every RTF text of this program began before it declared the code page of each font: its
// bytes are Windows-1250 whatever charset a font names.
constexpr std::string_view UndeclaredPrefix =
    "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 ;}";

// Object and Shape: inside an embedded object or a shape, where only the text of its result
// (or a text box's text) is shown.
enum class TDest {
    // PushGroup copies Dest into each nested group. A group opened inside a skipped destination
    // therefore stays skipped, and one opened inside the font table still collects names.
    Text, Skip, FontTable, ColorTable, FieldInst, Pn, PnBefore, PnAfter, Object, Shape
};

// The paragraph as the group sees it; line spacing is settled when the paragraph ends,
// because \sl and \slmult come as two words.
struct TParaState
{
    TRtfParaFormat Format;
    // The \sl value, in 240ths of a line when SlMult is set, otherwise in twips. A negative value
    // means exact spacing.
    int Sl = 0;
    bool SlMult = false;
};

struct TGroupState
{
    TDest Dest = TDest::Text;
    TRtfCharFormat Char;   // face, charset and pitch come from Font
    int Font = -1;         // -1: the default font
    TParaState Para;
    int Uc = 1;
    bool OpensPn = false;  // this group began the numbering destination
};

struct TFontEntry
{
    std::string Face;
    int Charset = 0;
    bool HasCharset = false; // false: the document's code page
    int CodePage = 0;        // \cpg: the code page named outright
    int Pitch = 0;
};

struct TColorEntry
{
    // Stays true until red, green or blue is named. An entry of a bare ';', such as the table's
    // first, is therefore automatic.
    bool Auto = true;
    std::uint32_t Value = 0;
};

// A shape being read; a text box's text, once shown, keeps its result from showing it again.
struct TShape
{
    std::size_t Depth;     // the stack size of the group that holds \shp
    bool ShownText = false;
};

struct TField
{
    std::size_t Depth;     // the stack size of the group that holds \field
    std::string Instruction;
};

// Clamps in long long so that the parameter's accumulated value cannot overflow before it is
// narrowed.
int Clamp(long long Value, int Low, int High)
{
    return int(std::clamp<long long>(Value, Low, High));
}

bool IsAlpha(char Ch)
{
    return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z');
}

bool IsDigit(char Ch)
{
    return Ch >= '0' && Ch <= '9';
}

int HexValue(char Ch)
{
    if (IsDigit(Ch))
        return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f')
        return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F')
        return Ch - 'A' + 10;
    return -1;
}

// Compares with bit 0x20 set on both sides. For a prefix made only of letters, as here, this
// accepts just the two cases of each letter.
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (std::size_t i = 0; i < Prefix.size(); ++i)
        if ((Text[i] | 0x20) != (Prefix[i] | 0x20))
            return false;
    return true;
}

// The target of a HYPERLINK field instruction: what lies between its first and last quote,
// or its first word; empty for any other field.
std::string HyperlinkTarget(std::string_view Instruction)
{
    while (!Instruction.empty() && Instruction.front() == ' ')
        Instruction.remove_prefix(1);
    if (!StartsWithNoCase(Instruction, "HYPERLINK"))
        return {};
    // Nine is the length of "HYPERLINK".
    Instruction.remove_prefix(9);
    // With quotes, the target is what lies between the first and the last quote: HYPERLINK "a b"
    // gives a b. A single quote gives everything after it. Without quotes, the first word after
    // the spaces is taken.
    const std::size_t First = Instruction.find('"');
    if (First != std::string_view::npos) {
        const std::size_t Last = Instruction.rfind('"');
        return std::string(Last > First ? Instruction.substr(First + 1, Last - First - 1)
                                        : Instruction.substr(First + 1));
    }
    while (!Instruction.empty() && Instruction.front() == ' ')
        Instruction.remove_prefix(1);
    return std::string(Instruction.substr(0, Instruction.find(' ')));
}

// Destinations whose whole group is dropped. "generator" covers the group the writer emits.
// "result" is matched here only outside an object, because inside one ResultWord sees the word
// first.
bool IsSkippedDestination(std::string_view Word)
{
    static constexpr std::string_view Words[] = {
        "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "listtable", "listoverridetable", "pntext",
        "footnote", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "filetbl", "revtbl", "template", "nonshppict",
        "annotation", "atnid", "atnauthor", "bkmkstart", "bkmkend", "result"};
    return std::find(std::begin(Words), std::end(Words), Word) != std::end(Words);
}

// Reads the bytes in one pass. Each '{' pushes a copy of the current group state and each '}' pops
// it, and words and text act on the top state according to its destination.
class TRtfReader
{
public:
    TRtfReader(std::string_view Bytes, TRtfDocument& Document) : In(Bytes), Doc(Document) {}

    bool Read();

private:
    // Stack is never empty while Read runs: the input starts with '{', and Read returns as soon as
    // the last group pops.
    TGroupState& Top() { return Stack.back(); }
    bool PushGroup();
    void PopGroup();
    void ControlWord(std::string_view Word, bool HasParam, int Param);
    void TextWord(std::string_view Word, bool HasParam, int Param);
    void ResultWord(std::string_view Word, bool Starred);
    void BeginShape();
    void ControlSymbol(char Symbol);
    void RawByte(unsigned char Byte);
    void Unicode(int Param);
    void Put(char32_t Ch);
    void AppendText(char32_t Ch);
    void EndParagraph(bool Final = false);
    void EndFontEntry();
    void EndColorEntry();
    void EndPnGroup();
    TRtfCharFormat Effective() const;
    // The code page a byte of text stands in: that of the current font, or of the font
    // being declared.
    const TCodePage& Page() const;
    const TCodePage& PageOf(const TFontEntry& Entry) const;
    std::uint32_t ColorAt(int Index, bool& Auto) const;

    std::string_view In;
    std::size_t Pos = 0;
    TRtfDocument& Doc;
    std::vector<TGroupState> Stack;
    const TCodePage* DocumentPage = &CodePage1250(); // \ansicpg
    // Initialised from In, which is declared earlier and so is already set when this runs.
    bool Undeclared = In.starts_with(UndeclaredPrefix);
    // Set by \* and cleared by the next token of any kind, so only the word right after it is
    // starred.
    bool Star = false;
    int PendingSkip = 0;     // fallback characters still to skip after \u
    char32_t PendingHigh = 0;
    // True when the format may have changed since the last run began. AppendText then recomputes
    // the format and starts a new run only if it differs, which merges adjacent runs of one
    // format.
    bool CharDirty = true;
    // The paragraph being built. Its format is taken from the group state when the paragraph ends.
    TRtfParagraph Current;

    int DefaultFont = 0;
    // Font entries by their \f number. A number that is not here falls back to the document's page
    // and to the format's default face.
    std::unordered_map<int, TFontEntry> Fonts;
    int FontIndex = 0;
    TFontEntry Font;
    std::vector<TColorEntry> Colors;
    TColorEntry Color;
    std::vector<TField> Fields;
    std::vector<TShape> Shapes;
    // Collected inside the open \pn group and moved into the enclosing paragraph by EndPnGroup.
    int PnType = 0;
    int PnTab = 0;
    std::string PnBefore;
    std::string PnAfter;
};

// Read clears Document first, so a failure leaves no stale paragraphs.
bool TRtfReader::Read()
{
    Doc.Paragraphs.clear();
    if (!In.starts_with("{\\rtf"))
        return false;
    while (Pos < In.size()) {
        const char Ch = In[Pos++];
        if (Ch == '{') {
            if (!PushGroup())
                return false;
        } else if (Ch == '}') {
            PopGroup();
            if (Stack.empty())
                return true; // whatever follows the document is not part of it
        } else if (Ch == '\\') {
            // A backslash as the last byte ends the loop, and Read returns false.
            if (Pos >= In.size())
                break;
            if (IsAlpha(In[Pos])) {
                const std::size_t Start = Pos;
                while (Pos < In.size() && IsAlpha(In[Pos]))
                    ++Pos;
                const std::string_view Word = In.substr(Start, Pos - Start);
                bool Negative = false;
                // A '-' is a sign only when a digit follows it. Otherwise it stays in the input
                // and is read as text.
                if (Pos + 1 < In.size() && In[Pos] == '-' && IsDigit(In[Pos + 1])) {
                    Negative = true;
                    ++Pos;
                }
                long long Value = 0;
                bool HasParam = false;
                while (Pos < In.size() && IsDigit(In[Pos])) {
                    HasParam = true;
                    // Every digit is consumed, but accumulation stops near 10^11, so Value cannot
                    // overflow. \fs with 15 digits, for example, becomes 16777216 here and then
                    // 3276 in TextWord.
                    if (Value < 100000000000LL)
                        Value = Value * 10 + (In[Pos] - '0');
                    ++Pos;
                }
                // A single space is the word's delimiter and part of the word, so it never becomes
                // text.
                if (Pos < In.size() && In[Pos] == ' ')
                    ++Pos;
                ControlWord(Word, HasParam, Clamp(Negative ? -Value : Value, -MaxMagnitude,
                                                  MaxMagnitude));
            } else {
                // \' reads its two hex digits inside ControlSymbol, after Pos has passed the
                // apostrophe.
                ControlSymbol(In[Pos++]);
            }
        } else if (Ch != '\r' && Ch != '\n') {
            RawByte(static_cast<unsigned char>(Ch));
        }
    }
    return false; // the document's group never closed
}

bool TRtfReader::PushGroup()
{
    if (Stack.size() >= MaxDepth)
        return false;
    Star = false;
    PendingSkip = 0;
    Stack.push_back(Stack.empty() ? TGroupState() : Stack.back());
    Top().OpensPn = false;
    return true;
}

void TRtfReader::PopGroup()
{
    Star = false;
    PendingSkip = 0;
    // A high surrogate still waiting when its group ends is given up as U+FFFD.
    if (PendingHigh != 0)
        Put(0xFFFD);
    // The outermost group: its last paragraph is ended even if the destination is not text. The
    // stack is then emptied, which makes Read return true.
    if (Stack.size() == 1) {
        // The document ends: its last paragraph takes the format in force now.
        EndParagraph(true);
        Stack.clear();
        return;
    }
    const TDest Dest = Top().Dest;
    const bool OpensPn = Top().OpensPn;
    // An entry still open when the font table's group ends is stored if it has a face, so {\f1
    // Arial} without a ';' still counts.
    if (Dest == TDest::FontTable && !Font.Face.empty())
        EndFontEntry();
    // Depth was recorded as the stack size when \field or \shp was read, so an equal size means
    // the group closing now is the one that held it.
    if (!Fields.empty() && Fields.back().Depth == Stack.size())
        Fields.pop_back();
    if (!Shapes.empty() && Shapes.back().Depth == Stack.size()) {
        const bool ShownText = Shapes.back().ShownText;
        Shapes.pop_back();
        if (!Shapes.empty() && ShownText)
            Shapes.back().ShownText = true; // a group's result shows its shapes' text again
    }
    Stack.pop_back();
    // Runs after the pop, so Top() is the enclosing group that receives the numbering.
    if (OpensPn)
        EndPnGroup();
    // The format returns to the outer group's, so the next text must compare its format again.
    CharDirty = true;
}

void TRtfReader::RawByte(unsigned char Byte)
{
    if (PendingSkip > 0) {
        --PendingSkip;
        return;
    }
    Star = false;
    const TDest Dest = Top().Dest;
    if (Byte == ';' && Dest == TDest::FontTable)
        EndFontEntry();
    else if (Byte == ';' && Dest == TDest::ColorTable)
        EndColorEntry();
    else if (Byte == '\t')
        Put(U'\t');
    else if (Byte >= 0x20)
        Put(Page()[Byte]);
}

void TRtfReader::ControlSymbol(char Symbol)
{
    if (Symbol == '*') {
        Star = true;
        return;
    }
    Star = false;
    switch (Symbol) {
    case '\'': {
        // Without two hex digits, nothing is consumed and the bytes that follow are read as text.
        const int High = Pos < In.size() ? HexValue(In[Pos]) : -1;
        const int Low = Pos + 1 < In.size() ? HexValue(In[Pos + 1]) : -1;
        if (High < 0 || Low < 0)
            return;
        Pos += 2;
        if (PendingSkip > 0) {
            --PendingSkip;
            return;
        }
        Put(Page()[std::size_t(High * 16 + Low)]);
        return;
    }
    case '\\':
    case '{':
    case '}':
        if (PendingSkip > 0) {
            --PendingSkip;
            return;
        }
        Put(char32_t(Symbol));
        return;
    case '~':
        Put(0x00A0);
        return;
    case '_':
        Put(0x2011);
        return;
    // A backslash before a line break ends a paragraph, as \par does.
    case '\r':
    case '\n':
        ControlWord("par", false, 0);
        return;
    default:
        return; // optional hyphens and the rest show nothing
    }
}

void TRtfReader::ControlWord(std::string_view Word, bool HasParam, int Param)
{
    PendingSkip = 0;
    const bool Starred = Star;
    Star = false;
    TGroupState& State = Top();

    // Handled before the skip check, so binary data inside a skipped group is never parsed as RTF.
    // The min keeps Pos within the input.
    if (Word == "bin") {
        // Binary data: skipped, never past the end of the input.
        const std::size_t Count = HasParam && Param > 0 ? std::size_t(Param) : 0;
        Pos += std::min(Count, In.size() - Pos);
        return;
    }
    if (State.Dest == TDest::Skip)
        return;
    if (Word == "u") {
        Unicode(Param);
        return;
    }
    if (State.Dest == TDest::Object || State.Dest == TDest::Shape) {
        ResultWord(Word, Starred);
        return;
    }
    // An unknown starred destination is dropped. \fldinst and \pn are kept because the writer
    // emits both starred.
    if (Starred && Word != "fldinst" && Word != "pn") {
        State.Dest = TDest::Skip;
        return;
    }
    if (IsSkippedDestination(Word)) {
        State.Dest = TDest::Skip;
        return;
    }

    switch (State.Dest) {
    case TDest::FontTable:
        // \f starts a new entry and discards any entry not ended by ';'.
        if (Word == "f") {
            FontIndex = Param;
            Font = TFontEntry();
        } else if (Word == "fcharset") {
            Font.Charset = Clamp(Param, 0, 255);
            Font.HasCharset = true;
        } else if (Word == "cpg") {
            Font.CodePage = Param;
        } else if (Word == "fprq") {
            Font.Pitch = Param == 1 || Param == 2 ? Param : 0;
        } else if (Word == "tab") {
            Put(U'\t');
        }
        return;
    case TDest::ColorTable:
        // Each component replaces its own byte: \red255\green0\blue0 gives 0x000000FF.
        if (Word == "red" || Word == "green" || Word == "blue") {
            const int Shift = Word == "red" ? 0 : Word == "green" ? 8 : 16;
            Color.Auto = false;
            Color.Value = (Color.Value & ~(0xFFu << Shift)) | (std::uint32_t(Clamp(Param, 0, 255))
                                                               << Shift);
        }
        return;
    case TDest::Pn:
    case TDest::PnBefore:
    case TDest::PnAfter: {
        static constexpr std::string_view Types[] = {"pnlvlblt", "pndec", "pnlcltr",
                                                     "pnucltr", "pnlcrm", "pnucrm"};
        const auto Type = std::find(std::begin(Types), std::end(Types), Word);
        if (Type != std::end(Types))
            PnType = int(Type - std::begin(Types)) + 1;
        else if (Word == "pnindent")
            PnTab = Param;
        else if (Word == "pntxtb")
            State.Dest = TDest::PnBefore;
        else if (Word == "pntxta")
            State.Dest = TDest::PnAfter;
        else if (Word == "tab")
            Put(U'\t');
        return;
    }
    case TDest::FieldInst:
        if (Word == "tab")
            Put(U'\t');
        return;
    case TDest::Text:
    case TDest::Skip:
    case TDest::Object:
    case TDest::Shape:
        break;
    }
    TextWord(Word, HasParam, Param);
}

// The words inside an object or a shape: all but the way to its result are passed over.
void TRtfReader::ResultWord(std::string_view Word, bool Starred)
{
    TGroupState& State = Top();
    if (State.Dest == TDest::Object) {
        if (Word == "result")
            State.Dest = TDest::Text;
        else if (Starred)
            State.Dest = TDest::Skip;
        return;
    }
    if (Word == "shp" || Word == "shpgrp") {
        BeginShape();
    } else if (Word == "shptxt") {
        State.Dest = TDest::Text;
        Shapes.back().ShownText = true;
    } else if (Word == "shprslt") {
        State.Dest = Shapes.back().ShownText ? TDest::Skip : TDest::Text;
    } else if (Starred && Word != "shpinst") {
        State.Dest = TDest::Skip;
    }
}

// One TShape per group depth: \shp and \shpgrp in the same group share an entry.
void TRtfReader::BeginShape()
{
    Top().Dest = TDest::Shape;
    if (Shapes.empty() || Shapes.back().Depth != Stack.size())
        Shapes.push_back({Stack.size()});
}

// The words of the document's body.
void TRtfReader::TextWord(std::string_view Word, bool HasParam, int Param)
{
    TGroupState& State = Top();
    TRtfCharFormat& Char = State.Char;
    TParaState& Para = State.Para;
    // A bare word or a non-zero parameter turns an effect on; \b0 turns it off.
    const bool On = !HasParam || Param != 0;

    // Runs never hold breaks, so \line and \row end the paragraph as \par does. \cell becomes a
    // tab.
    if (Word == "par" || Word == "line" || Word == "row") {
        EndParagraph();
        return;
    }
    if (Word == "tab" || Word == "cell") {
        Put(U'\t');
        return;
    }
    static constexpr std::pair<std::string_view, char32_t> Symbols[] = {
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014}};
    for (const auto& [Name, Ch] : Symbols)
        if (Word == Name) {
            Put(Ch);
            return;
        }

    // Set for every word that follows. AppendText compares formats, so a word that changes nothing
    // adds no run.
    CharDirty = true;
    if (Word == "ansicpg") {
        const TCodePage* Named = WindowsCodePage(Param);
        // An unknown code page gives 1250, the program's own.
        DocumentPage = Named ? Named : &CodePage1250(); // the program's own for any other
    } else if (Word == "deff") {
        DefaultFont = Param;
    } else if (Word == "uc") {
        State.Uc = Clamp(Param, 0, 16);
    } else if (Word == "fonttbl") {
        State.Dest = TDest::FontTable;
        Font = TFontEntry();
    } else if (Word == "colortbl") {
        State.Dest = TDest::ColorTable;
        Color = TColorEntry();
    } else if (Word == "object") {
        State.Dest = TDest::Object;
    } else if (Word == "shp" || Word == "shpgrp") {
        BeginShape();
    } else if (Word == "field") {
        Fields.push_back({Stack.size(), {}});
    } else if (Word == "fldinst") {
        // A \fldinst outside any field has nothing to fill and is skipped.
        State.Dest = Fields.empty() ? TDest::Skip : TDest::FieldInst;
    } else if (Word == "fldrslt") {
        // The target is set on this group's format and inherited by nested groups, so it ends when
        // the fldrslt group closes. A field that is not a hyperlink gives an empty target.
        if (!Fields.empty())
            Char.Link = HyperlinkTarget(Fields.back().Instruction);
    } else if (Word == "pn") {
        State.Dest = TDest::Pn;
        State.OpensPn = true;
        PnType = 0;
        PnTab = 0;
        PnBefore.clear();
        PnAfter.clear();
    } else if (Word == "plain") {
        // The link is kept because the writer puts \plain in each run inside a hyperlink result.
        std::string Link = std::move(Char.Link);
        Char = TRtfCharFormat();
        Char.Link = std::move(Link);
        State.Font = -1;
    } else if (Word == "f") {
        State.Font = Param;
    } else if (Word == "fs") {
        // Half-points to twips: \fs24 gives 240. A zero or missing parameter gives 240, and the
        // cap is 32760.
        Char.Size = (Param > 0 ? std::min(Param, 3276) : 24) * 10;
    } else if (Word == "cf") {
        // Index 0, an unknown index and an automatic entry all set the colour to automatic.
        Char.Color = ColorAt(Param, Char.AutoColor);
    } else if (Word == "highlight" || Word == "cb") {
        Char.BackColor = ColorAt(Param, Char.AutoBackColor);
    } else if (Word == "b") {
        Char.Bold = On;
    } else if (Word == "i") {
        Char.Italic = On;
    } else if (Word == "strike") {
        Char.StrikeOut = On;
    } else if (Word == "v") {
        Char.Hidden = On;
    } else if (Word == "protect") {
        Char.Protected = On;
    } else if (Word == "ul") {
        Char.Underline = On ? 1 : 0;
    } else if (Word == "ulnone") {
        Char.Underline = 0;
    } else if (Word == "ulw" || Word == "uldb" || Word == "uld" || Word == "ulwave") {
        Char.Underline = !On ? 0 : Word == "ulw" ? 2 : Word == "uldb" ? 3 : Word == "uld" ? 4 : 5;
    } else if (Word == "up" || Word == "dn") {
        const int HalfPoints = HasParam ? Clamp(Param, -3276, 3276) : 6;
        Char.Offset = (Word == "up" ? HalfPoints : -HalfPoints) * 10;
    } else if (Word == "sub") {
        Char.Subscript = On ? 1 : 0;
    } else if (Word == "super") {
        Char.Subscript = On ? 2 : 0;
    } else if (Word == "nosupersub") {
        Char.Subscript = 0;
    } else if (Word == "pard") {
        Para = TParaState();
    } else if (Word == "ql" || Word == "qr" || Word == "qc" || Word == "qj") {
        Para.Format.Alignment = Word == "ql" ? 1 : Word == "qr" ? 2 : Word == "qc" ? 3 : 4;
    } else if (Word == "li") {
        Para.Format.LeftIndent = Param;
    } else if (Word == "ri") {
        Para.Format.RightIndent = Param;
    } else if (Word == "fi") {
        Para.Format.FirstIndent = Param;
    } else if (Word == "sb") {
        Para.Format.SpaceBefore = Param;
    } else if (Word == "sa") {
        Para.Format.SpaceAfter = Param;
    } else if (Word == "sl") {
        Para.Sl = Param;
    } else if (Word == "slmult") {
        Para.SlMult = On;
    } else if (Word == "tx") {
        // Stops beyond the 32nd are ignored.
        if (Para.Format.Tabs.size() < 32)
            Para.Format.Tabs.push_back(Param);
    }
}

void TRtfReader::Unicode(int Param)
{
    // A signed 16-bit number, negatives counting from 65536; beyond that it names nothing.
    const bool InRange = Param >= -32768 && Param <= 65535;
    const char32_t Code = InRange ? char32_t(Param < 0 ? Param + 65536 : Param) : 0xFFFD;
    if (Code >= 0xDC00 && Code < 0xE000 && PendingHigh != 0) {
        const char32_t Pair = 0x10000 + ((PendingHigh - 0xD800) << 10) + (Code - 0xDC00);
        PendingHigh = 0;
        Put(Pair);
    } else if (Code >= 0xD800 && Code < 0xDC00) {
        if (PendingHigh != 0)
            Put(0xFFFD);
        PendingHigh = Code;
    } else {
        Put(Code >= 0xD800 && Code < 0xE000 ? 0xFFFD : Code);
    }
    PendingSkip = Top().Uc;
}

// One character for the current destination. An unpaired high surrogate is given up first.
void TRtfReader::Put(char32_t Ch)
{
    if (Ch == 0)
        return; // a NUL would cut the text short for whoever reads it as a C string
    if (PendingHigh != 0 && (Ch < 0x10000)) {
        PendingHigh = 0;
        Put(0xFFFD);
    }
    std::string* Target = nullptr;
    // Body text goes into runs. Face names, field instructions and number text are collected as
    // UTF-8, and every other destination drops the character.
    switch (Top().Dest) {
    case TDest::Text:
        AppendText(Ch);
        return;
    case TDest::FontTable:
        Target = &Font.Face;
        break;
    case TDest::FieldInst:
        Target = Fields.empty() ? nullptr : &Fields.back().Instruction;
        break;
    case TDest::PnBefore:
        Target = &PnBefore;
        break;
    case TDest::PnAfter:
        Target = &PnAfter;
        break;
    default:
        break;
    }
    if (Target)
        AppendUtf8(*Target, Ch);
}

void TRtfReader::AppendText(char32_t Ch)
{
    // Adjacent equal formats merge: {\b a}{\b b} gives one run "ab".
    if (CharDirty || Current.Runs.empty()) {
        TRtfCharFormat Format = Effective();
        if (Current.Runs.empty() || Current.Runs.back().Format != Format)
            Current.Runs.push_back({{}, std::move(Format)});
        CharDirty = false;
    }
    AppendUtf8(Current.Runs.back().Text, Ch);
}

TRtfCharFormat TRtfReader::Effective() const
{
    const TGroupState& State = Stack.back();
    TRtfCharFormat Format = State.Char;
    // Face, charset and pitch come only from the font table. For a font number not in it, they
    // stay as in Char.
    const auto Entry = Fonts.find(State.Font < 0 ? DefaultFont : State.Font);
    if (Entry != Fonts.end()) {
        Format.Face = Entry->second.Face;
        Format.Charset = Entry->second.Charset;
        Format.Pitch = Entry->second.Pitch;
    }
    return Format;
}

const TCodePage& TRtfReader::Page() const
{
    // Text in the old form is read as the document's page, whatever its fonts name.
    if (Undeclared)
        return *DocumentPage;
    const TGroupState& State = Stack.back();
    // While an entry is being declared, its face is decoded in that entry's own page, the page the
    // writer used for it.
    if (State.Dest == TDest::FontTable)
        return PageOf(Font);
    const auto Entry = Fonts.find(State.Font < 0 ? DefaultFont : State.Font);
    return Entry == Fonts.end() ? *DocumentPage : PageOf(Entry->second);
}

const TCodePage& TRtfReader::PageOf(const TFontEntry& Entry) const
{
    // \cpg comes first, then a charset named with \fcharset if its code page is known, then the
    // document's page. \fcharset204, for example, reads as 1251, and a font with no \fcharset
    // reads as \ansicpg.
    if (const TCodePage* Named = WindowsCodePage(Entry.CodePage))
        return *Named;
    if (const TCodePage* OfSet = WindowsCodePage(CharsetCodePage(Entry.Charset));
        OfSet && Entry.HasCharset)
        return *OfSet;
    return *DocumentPage;
}

std::uint32_t TRtfReader::ColorAt(int Index, bool& Auto) const
{
    // Colors[0] is the table's leading automatic entry, so index 0, negative indexes and indexes
    // past the end all mean automatic with value 0.
    Auto = Index <= 0 || std::size_t(Index) >= Colors.size() || Colors[std::size_t(Index)].Auto;
    return Auto ? 0 : Colors[std::size_t(Index)].Value;
}

void TRtfReader::EndParagraph(bool Final)
{
    // A \par in a destination other than body text, such as a font name, is ignored. Only the end
    // of the document closes a paragraph regardless.
    if (Top().Dest != TDest::Text && !Final)
        return;
    const TParaState& Para = Top().Para;
    Current.Format = Para.Format;
    TRtfParaFormat& Format = Current.Format;
    Format.LineSpacingRule = 0;
    Format.LineSpacing = 0;
    if (Para.SlMult) {
        // \sl360\slmult1 gives 30 twentieths, which is rule 1. \sl300 gives 25, which is rule 5
        // with 25. Anything below 12 gives single spacing.
        const int Twentieths = Para.Sl / 12; // \sl counts 240 to a line, the format 20
        if (Twentieths == 30 || Twentieths == 40) {
            Format.LineSpacingRule = Twentieths == 30 ? 1 : 2;
        } else if (Twentieths > 0) {
            Format.LineSpacingRule = 5;
            Format.LineSpacing = Twentieths;
        }
    } else if (Para.Sl != 0) {
        // Without \slmult, \sl240 means at least 240 twips and \sl-240 exactly 240.
        Format.LineSpacingRule = Para.Sl > 0 ? 3 : 4;
        Format.LineSpacing = Para.Sl > 0 ? Para.Sl : -Para.Sl;
    }
    // Numbering details are cleared when there is no numbering, so equal paragraphs compare equal.
    if (Format.Numbering == 0) {
        Format.NumberingStyle = 0;
        Format.NumberingTab = 0;
    }
    Doc.Paragraphs.push_back(std::move(Current));
    Current = TRtfParagraph();
    CharDirty = true;
}

void TRtfReader::EndFontEntry()
{
    // A later entry with the same number replaces the earlier one.
    Fonts[FontIndex] = Font;
    Font = TFontEntry();
}

void TRtfReader::EndColorEntry()
{
    // Entries are appended in order, so their positions match the \cf and \highlight indexes,
    // including the leading automatic entry.
    Colors.push_back(Color);
    Color = TColorEntry();
}

// The numbering read inside {\*\pn ...} belongs to the paragraph of the enclosing group.
void TRtfReader::EndPnGroup()
{
    TRtfParaFormat& Format = Top().Para.Format;
    Format.Numbering = PnType;
    Format.NumberingTab = PnTab;
    // The inverse of the writer's styles: "(" and ")" give 2, ")" gives 0, "." gives 1, and
    // anything else gives 3.
    Format.NumberingStyle = PnBefore == "(" && PnAfter == ")" ? 2
                            : PnAfter == ")"                  ? 0
                            : PnAfter == "."                  ? 1
                                                              : 3;
}

} // namespace

bool ReadRtf(std::string_view Bytes, TRtfDocument& Document)
{
    TRtfReader Reader(Bytes, Document);
    if (Reader.Read())
        return true;
    // Read may have added paragraphs before it failed. They are cleared so the caller gets an
    // empty document and reads the bytes as plain text.
    Document.Paragraphs.clear();
    return false;
}
