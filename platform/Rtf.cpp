// The RTF writer. Every run states its whole format after \plain and every paragraph after
// \pard, so what the reader takes back does not depend on what came before.

#include "platform/Rtf.h"

#include "platform/System.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// The code page the writer declares for the document, and uses for fonts whose character set
// names none.
constexpr int DocumentCodePage = 1250;

// The bytes of one code page: each character it holds above 0x7F or below 0x20, and its byte.
using TPageBytes = std::unordered_map<char32_t, unsigned char>;

// Builds, on the first call only, a reverse table for each of the ten listed code pages, mapping
// every character that the page's control range (below 0x20) or high half (0x80 and up) holds to
// its byte. Bytes whose entry is U+FFFD are left out. When two bytes give one character, emplace
// keeps the lower byte. at() throws std::out_of_range for a code page outside the list, so callers
// pass only pages that WindowsCodePage knows.
const TPageBytes& PageBytes(int CodePage)
{
    static const std::map<int, TPageBytes> Tables = [] {
        std::map<int, TPageBytes> Result;
        for (const int Known : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
            TPageBytes& Bytes = Result[Known];
            const std::array<char32_t, 256>& Page = *WindowsCodePage(Known);
            for (int Code = 0; Code < 256; ++Code)
                if ((Code < 0x20 || Code >= 0x80) && Page[std::size_t(Code)] != 0xFFFD)
                    Bytes.emplace(Page[std::size_t(Code)], static_cast<unsigned char>(Code));
        }
        return Result;
    }();
    return Tables.at(CodePage);
}

// The bytes of the code page a font of Charset is written in.
const TPageBytes& CharsetBytes(int Charset)
{
    // CharsetCodePage gives 0 for a set that names no code page, and WindowsCodePage(0) is null,
    // so such fonts fall back to the document's 1250. Charset 204, for example, maps to 1251,
    // which is in the table list.
    const int CodePage = CharsetCodePage(Charset);
    return PageBytes(WindowsCodePage(CodePage) ? CodePage : DocumentCodePage);
}

// Writes one byte as RTF's \'hh escape with lowercase hex digits; byte 0xE8, for example, becomes
// \'e8.
void AppendHex(std::string& Out, unsigned char Byte)
{
    static constexpr char Digits[] = "0123456789abcdef";
    Out += "\\'";
    Out += Digits[Byte >> 4];
    Out += Digits[Byte & 15];
}

void AppendUnicode(std::string& Out, char32_t Ch)
{
    if (Ch > 0xFFFF) {
        const char32_t Value = Ch - 0x10000;
        Out += "\\u" + std::to_string(int(0xD800 + (Value >> 10)) - 65536) + '?';
        Out += "\\u" + std::to_string(int(0xDC00 + (Value & 0x3FF)) - 65536) + '?';
    } else {
        Out += "\\u" + std::to_string(Ch >= 0x8000 ? int(Ch) - 65536 : int(Ch)) + '?';
    }
}

// Text with the characters RTF reserves escaped; ';' too, for names in the font table. What
// Bytes hold goes as their bytes, anything else as \u; with no Bytes, all of it as \u, for
// text whose font a reader may not know.
void AppendText(std::string& Out, std::string_view Text, const TPageBytes* Bytes)
{
    // The loop has no increment of its own: NextUtf8Char must move Offset past each character it
    // returns.
    for (std::size_t Offset = 0; Offset < Text.size();) {
        const char32_t Ch = NextUtf8Char(Text, Offset);
        if (Ch == '\\' || Ch == '{' || Ch == '}') {
            Out += '\\';
            Out += char(Ch);
        } else if (Ch == '\t') {
            // The trailing space ends the control word, so a letter that follows is not read as
            // part of it.
            Out += "\\tab ";
        } else if (Ch == ';') {
            // Font names share this function, and a bare ';' there would end the font-table entry
            // early, so ';' is always escaped.
            AppendHex(Out, ';');
        } else if (Ch >= 0x20 && Ch < 0x80) {
            Out += char(Ch);
        } else if (const auto Found = Bytes ? Bytes->find(Ch) : TPageBytes::const_iterator();
                   Bytes && Found != Bytes->end()) {
            AppendHex(Out, Found->second);
        } else {
            AppendUnicode(Out, Ch);
        }
    }
}

// Writes a control word and its number with no delimiter, for example ("fs", 24) as \fs24. Each
// caller follows it with another control word, ';' or a space so that the number ends there.
void AppendWord(std::string& Out, std::string_view Word, int Param)
{
    Out += '\\';
    Out += Word;
    Out += std::to_string(Param);
}

using TFontKey = std::tuple<std::string, int, int>;

// Combines the three key fields with XOR. A collision only costs a longer lookup, because tuple
// equality still decides the match.
struct TFontKeyHash
{
    std::size_t operator()(const TFontKey& Key) const
    {
        const auto& [Face, Charset, Pitch] = Key;
        return std::hash<std::string>()(Face) ^ (std::size_t(Charset) << 4) ^ std::size_t(Pitch);
    }
};

// Writes one document. CollectTables must fill the font and colour tables before any run is
// written, since WriteRun looks up the indexes with at().
class TRtfWriter
{
public:
    explicit TRtfWriter(const TRtfDocument& Document) : Doc(Document) {}

    std::string Write();

private:
    void CollectTables();
    int FontIndex(const TFontKey& Key) const;
    int ColorIndex(std::uint32_t Color) const;
    void WriteParagraph(const TRtfParagraph& Paragraph);
    void WriteRun(const TRtfRun& Run);

    // Held by reference: the document must outlive the writer. WriteParagraph also keeps string
    // views into its links.
    const TRtfDocument& Doc;
    // The tables in the order they are written, and each entry's index, so a document of many
    // fonts or colours costs no search per run.
    std::vector<TFontKey> Fonts;
    // Key to position in Fonts. The two are filled together by AddFont, so the position is the \f
    // number written.
    std::unordered_map<TFontKey, int, TFontKeyHash> FontIndexes;
    std::vector<std::uint32_t> Colors;
    // Colour to its 1-based position in the written \colortbl.
    std::unordered_map<std::uint32_t, int> ColorIndexes;
    std::string Out;
};

std::string TRtfWriter::Write()
{
    // Must come first: the header is written from Fonts and Colors, and the runs look up their
    // indexes in them.
    CollectTables();
    // The generator group comes first: without it, a reader takes the text as written before
    // the fonts' code pages were declared, in 1250 throughout.
    Out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(DocumentCodePage)
          + "\\deff0\\uc1{\\*\\generator Vonterax;}{\\fonttbl";
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        const auto& [Face, Charset, Pitch] = Fonts[i];
        Out += '{';
        AppendWord(Out, "f", int(i));
        // The font family is not recorded, so every entry is \fnil. \fprq is written only for a
        // pitch other than the default.
        Out += "\\fnil";
        AppendWord(Out, "fcharset", Charset);
        if (Pitch != 0)
            AppendWord(Out, "fprq", Pitch);
        Out += ' ';
        // The face name is written in its own charset's bytes, which is the page the reader uses
        // while a font entry is being declared. Entry 0 comes out as {\f0\fnil\fcharset0 ;}.
        AppendText(Out, Face, &CharsetBytes(Charset));
        Out += ";}";
    }
    // The empty entry before the first ';' is the automatic colour, which is why ColorIndexes
    // start at 1.
    Out += "}{\\colortbl ;";
    for (const std::uint32_t Color : Colors) {
        // Colours are 0x00BBGGRR, so red is the low byte; 0x000000FF, for example, is written
        // \red255\green0\blue0.
        AppendWord(Out, "red", int(Color & 0xFF));
        AppendWord(Out, "green", int((Color >> 8) & 0xFF));
        AppendWord(Out, "blue", int((Color >> 16) & 0xFF));
        Out += ';';
    }
    Out += "}\r\n";
    // \par goes only between paragraphs, as TRtfDocument places breaks. An empty Paragraphs vector
    // writes no paragraph at all.
    for (std::size_t i = 0; i < Doc.Paragraphs.size(); ++i) {
        WriteParagraph(Doc.Paragraphs[i]);
        if (i + 1 < Doc.Paragraphs.size())
            Out += "\\par\r\n";
    }
    Out += "}\r\n";
    // Leaves Out in a moved-from state.
    return std::move(Out);
}

void TRtfWriter::CollectTables()
{
    // emplace inserts only a new key, with the index Fonts is about to give it, so Fonts and
    // FontIndexes stay in step. A repeated key keeps its first index.
    auto AddFont = [this](TFontKey Key) {
        if (FontIndexes.emplace(Key, int(Fonts.size())).second)
            Fonts.push_back(std::move(Key));
    };
    // The default font is added first so that it becomes \f0, the font \deff0 names. A run with an
    // empty face, charset 0 and pitch 0 shares this entry.
    AddFont(TFontKey("", 0, 0));
    for (const TRtfParagraph& Paragraph : Doc.Paragraphs)
        for (const TRtfRun& Run : Paragraph.Runs) {
            const TRtfCharFormat& Format = Run.Format;
            AddFont(TFontKey(Format.Face, Format.Charset, Format.Pitch));
            // Only colours that are not automatic get an entry. Text and back colours share one
            // table, each distinct value once, at index size+1 because entry 0 is automatic.
            for (const auto& [Auto, Color] : {std::pair(Format.AutoColor, Format.Color),
                                              std::pair(Format.AutoBackColor, Format.BackColor)})
                if (!Auto && ColorIndexes.emplace(Color, int(Colors.size()) + 1).second)
                    Colors.push_back(Color);
        }
}

// Every run's key was added in CollectTables, so at() finds it here.
int TRtfWriter::FontIndex(const TFontKey& Key) const
{
    return FontIndexes.at(Key);
}

// 1-based: entry 0 of the written table is the automatic colour.
int TRtfWriter::ColorIndex(std::uint32_t Color) const
{
    return ColorIndexes.at(Color);
}

// \pard resets every paragraph property, so only values that differ from RTF's defaults follow.
// Left alignment (1) and any value outside 2 to 4 write nothing.
void TRtfWriter::WriteParagraph(const TRtfParagraph& Paragraph)
{
    const TRtfParaFormat& Format = Paragraph.Format;
    Out += "\\pard";
    if (Format.Alignment >= 2 && Format.Alignment <= 4)
        Out += Format.Alignment == 2 ? "\\qr" : Format.Alignment == 3 ? "\\qc" : "\\qj";
    const std::pair<const char*, int> Lengths[] = {
        {"li", Format.LeftIndent}, {"ri", Format.RightIndent}, {"fi", Format.FirstIndent},
        {"sb", Format.SpaceBefore}, {"sa", Format.SpaceAfter}};
    // Zero lengths are left out, since \pard has already set them to 0.
    for (const auto& [Word, Value] : Lengths)
        if (Value != 0)
            AppendWord(Out, Word, Value);
    // \sl counts 240 to a line when \slmult1 is set: 1.5 lines is 360 and double is 480. Rule 3
    // writes a positive \sl (at least) and rule 4 a negative one (exactly). Rule 5 turns
    // twentieths into 240ths by multiplying by 12, so 25 becomes \sl300. The reader maps 360 and
    // 480 back to rules 1 and 2, so rule 5 with 30 or 40 returns as rule 1 or 2.
    switch (Format.LineSpacingRule) {
    case 1:
    case 2:
        AppendWord(Out, "sl", Format.LineSpacingRule == 1 ? 360 : 480);
        Out += "\\slmult1";
        break;
    case 3:
    case 4:
        AppendWord(Out, "sl", Format.LineSpacingRule == 3 ? Format.LineSpacing
                                                          : -Format.LineSpacing);
        Out += "\\slmult0";
        break;
    case 5:
        AppendWord(Out, "sl", Format.LineSpacing * 12);
        Out += "\\slmult1";
        break;
    default:
        break;
    }
    for (const int Tab : Format.Tabs)
        AppendWord(Out, "tx", Tab);
    // Numbering 1 to 6 indexes Types from 0; 2, for example, writes \pnlvlbody\pndec. The reader
    // takes the number type from the second word and ignores \pnlvlbody.
    if (Format.Numbering >= 1 && Format.Numbering <= 6) {
        static constexpr const char* Types[] = {"pnlvlblt", "pnlvlbody\\pndec",
                                                "pnlvlbody\\pnlcltr", "pnlvlbody\\pnucltr",
                                                "pnlvlbody\\pnlcrm", "pnlvlbody\\pnucrm"};
        Out += "{\\*\\pn\\";
        Out += Types[Format.Numbering - 1];
        AppendWord(Out, "pnindent", Format.NumberingTab);
        static constexpr const char* Styles[] = {"{\\pntxta )}", "{\\pntxta .}",
                                                 "{\\pntxtb (}{\\pntxta )}", ""};
        // Styles by index: 0 writes ")" after the number, 1 writes ".", 2 writes "(" before and
        // ")" after, and 3 writes neither. EndPnGroup in the reader maps these strings back.
        Out += Styles[std::clamp(Format.NumberingStyle, 0, 3)];
        Out += '}';
    }
    // Link is the target of the hyperlink field now open. Consecutive runs with one target share a
    // field. A change of target closes the fldrslt's inner group, the fldrslt and the field with
    // "}}}" before the next field opens.
    std::string_view Link;
    for (const TRtfRun& Run : Paragraph.Runs) {
        if (Run.Format.Link != Link) {
            if (!Link.empty())
                Out += "}}}";
            Link = Run.Format.Link;
            if (!Link.empty()) {
                Out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                AppendText(Out, Link, nullptr);
                // The inner group keeps each run's \plain inside the field result.
                Out += "\"}}{\\fldrslt{";
            }
        }
        WriteRun(Run);
    }
    // The field is closed at the paragraph's end, so no field spans a \par.
    if (!Link.empty())
        Out += "}}}";
}

// Each run starts from \plain and states every property. \fs takes half-points, so twips are
// divided by 10: 240 twips becomes \fs24, and the remainder of a size that is not a multiple of 10
// is dropped.
void TRtfWriter::WriteRun(const TRtfRun& Run)
{
    const TRtfCharFormat& Format = Run.Format;
    const TFontKey Key(Format.Face, Format.Charset, Format.Pitch);
    Out += "\\plain";
    AppendWord(Out, "f", FontIndex(Key));
    AppendWord(Out, "fs", Format.Size / 10);
    // Automatic colours write nothing, which leaves \plain's automatic colour in force.
    if (!Format.AutoColor)
        AppendWord(Out, "cf", ColorIndex(Format.Color));
    if (!Format.AutoBackColor)
        AppendWord(Out, "highlight", ColorIndex(Format.BackColor));
    const std::pair<const char*, bool> Effects[] = {
        {"\\b", Format.Bold}, {"\\i", Format.Italic}, {"\\strike", Format.StrikeOut},
        {"\\v", Format.Hidden}, {"\\protect", Format.Protected}};
    for (const auto& [Word, On] : Effects)
        if (On)
            Out += Word;
    static constexpr const char* Underlines[] = {"", "\\ul", "\\ulw", "\\uldb", "\\uld",
                                                 "\\ulwave"};
    // Out-of-range underline values are clamped to 0 to 5, and 0 writes nothing.
    Out += Underlines[std::clamp(Format.Underline, 0, 5)];
    if (Format.Offset > 0)
        AppendWord(Out, "up", Format.Offset / 10);
    else if (Format.Offset < 0)
        AppendWord(Out, "dn", -Format.Offset / 10);
    if (Format.Subscript == 1)
        Out += "\\sub";
    else if (Format.Subscript == 2)
        Out += "\\super";
    // The space ends the last control word. The reader consumes exactly one space after a word, so
    // text that begins with a letter, digit or space survives intact.
    Out += ' ';
    AppendText(Out, Run.Text, &CharsetBytes(Format.Charset));
}

} // namespace

// A writer is used once per document and discarded.
std::string WriteRtf(const TRtfDocument& Document)
{
    return TRtfWriter(Document).Write();
}
