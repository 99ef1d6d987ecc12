#include "platform/IniFiles.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How a file is kept safe.
//
// Writes change only the parsed image in the process-wide cache; the parsed image knows the
// byte offset of every section, so each edit yields the offset of its first changed byte, and
// a batch (the writes since the last flush) the lowest such offset `m`. A flush then:
//   1. writes the journal "<file>.jnl" as one record: file identity, `m`, the whole new tail
//      from `m`, a checksum, and the commit mark; and syncs it (plus the folder once, when
//      the journal or the file is new);
//   2. writes the tail at `m`, truncates to the new size, and syncs the file;
//   3. overwrites the record with zero bytes, so that the journal keeps no data once the
//      file holds them (not synced: should the power fail first, the record replays onto the
//      same bytes at the next open, which empties the journal).
// A crash or power loss before step 1 is durable leaves the file as before the batch (a torn
// record fails its checksum); after it, opening the file replays the record, which gives the
// batch's file from the file as it was before the batch or as any part of step 2 left it,
// and then empties the journal. A failure reported in step 2 puts the old bytes back and
// empties the journal durably.

namespace {

constexpr std::uint64_t NoOffset = std::numeric_limits<std::uint64_t>::max();

// ---- Characters ------------------------------------------------------------------------------

// The blanks that the profile rules trim around names and values.
bool IsBlank(char Ch)
{
    return Ch == ' ' || Ch == '\t' || Ch == '\v';
}

// Each byte with its ASCII letters upper-cased: a look-up, not a test, per byte of a name.
constexpr std::array<char, 256> AsciiUpperTable = [] {
    std::array<char, 256> Table{};
    for (int Byte = 0; Byte < 256; ++Byte)
        Table[Byte] = static_cast<char>(Byte >= 'a' && Byte <= 'z' ? Byte - 'a' + 'A' : Byte);
    return Table;
}();

char AsciiUpper(unsigned char Ch)
{
    return AsciiUpperTable[Ch];
}

// Upper-case fold of UTF-8 text (ASCII and the Windows-1250 letters), for matching names.
std::string FoldUtf8(std::string_view Text)
{
    const std::size_t Ascii = AsciiPrefix(Text);
    std::string Out(Ascii, '\0');
    for (std::size_t i = 0; i < Ascii; ++i)
        Out[i] = AsciiUpper(static_cast<unsigned char>(Text[i]));
    if (Ascii == Text.size())
        return Out;
    Out.reserve(Text.size());
    std::size_t i = Ascii;
    while (i < Text.size()) {
        const unsigned char Ch = static_cast<unsigned char>(Text[i]);
        if (Ch < 0x80) {
            Out += AsciiUpper(Ch);
            ++i;
        } else {
            AppendUtf8(Out, UpCaseChar(NextUtf8Char(Text, i)));
        }
    }
    return Out;
}

// The folded UTF-8 text of each Windows-1250 byte.
const std::array<std::string, 256>& Cp1250Folded()
{
    static const std::array<std::string, 256> Table = [] {
        std::array<std::string, 256> Result;
        for (int Byte = 0; Byte < 256; ++Byte) {
            const char Ch = static_cast<char>(Byte);
            Result[Byte] = FoldUtf8(FromWindows1250(std::string_view(&Ch, 1)).StdString());
        }
        return Result;
    }();
    return Table;
}

// Folded UTF-8 form of a name as it stands in a file.
std::string FoldRaw(std::string_view Raw, bool Utf8)
{
    if (Utf8)
        return FoldUtf8(Raw);
    const auto& Table = Cp1250Folded();
    std::string Out;
    Out.reserve(Raw.size());
    for (const char Ch : Raw)
        Out += Table[static_cast<unsigned char>(Ch)];
    return Out;
}

// True when a name as it stands in a file folds to Folded (no allocation for ASCII names).
bool NameMatches(std::string_view Raw, std::string_view Folded, bool Utf8)
{
    if (AsciiPrefix(Raw) == Raw.size()) { // ASCII folds byte for byte
        if (Raw.size() != Folded.size())
            return false;
        char Differs = 0;
        for (std::size_t i = 0; i < Raw.size(); ++i)
            Differs |= static_cast<char>(Folded[i] ^ AsciiUpper(static_cast<unsigned char>(Raw[i])));
        return Differs == 0;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < Raw.size()) {
        const unsigned char Ch = static_cast<unsigned char>(Raw[i]);
        if (Ch < 0x80) {
            if (j >= Folded.size() || Folded[j] != AsciiUpper(Ch))
                return false;
            ++i;
            ++j;
            continue;
        }
        std::string Piece;
        if (Utf8) {
            AppendUtf8(Piece, UpCaseChar(NextUtf8Char(Raw, i)));
        } else {
            Piece = Cp1250Folded()[Ch];
            ++i;
        }
        if (Folded.substr(j, Piece.size()) != Piece)
            return false;
        j += Piece.size();
    }
    return j == Folded.size();
}

// False when Name, all ASCII, cannot fold to Folded: each ASCII letter folds to one byte. Lets a
// search pass over most names without folding them.
bool AsciiNameMayMatch(std::string_view Name, std::string_view Folded)
{
    return Name.size() == Folded.size() &&
           (Name.empty() || AsciiUpper(static_cast<unsigned char>(Name[0])) == Folded[0]);
}

// Text that callers pass, made safe to write: CR, LF and NUL become blanks (no value can start
// a line of its own), and bytes that are not UTF-8 become '?'.
std::string CleanText(const AnsiString& Text)
{
    std::string Out = Text.StdString();
    // find() searches with memchr, cheaper than a test per byte; values rarely hold these
    for (const char LineBreak : {'\r', '\n', '\0'})
        for (std::size_t At = Out.find(LineBreak); At != std::string::npos;
             At = Out.find(LineBreak, At + 1))
            Out[At] = ' ';
    if (IsValidUtf8(Out))
        return Out;
    std::string Valid;
    std::size_t i = 0;
    while (i < Out.size()) {
        const std::size_t Start = i;
        const char32_t Ch = NextUtf8Char(Out, i);
        if (Ch == 0xFFFD && i == Start + 1)
            Valid += '?';
        else
            Valid.append(Out, Start, i - Start);
    }
    return Valid;
}

// Section and key arguments lose their outer spaces (not tabs), as the profile functions do.
std::string CleanName(const AnsiString& Name)
{
    std::string Out = CleanText(Name);
    const std::size_t First = Out.find_first_not_of(' ');
    if (First == std::string::npos)
        return std::string();
    Out.erase(Out.find_last_not_of(' ') + 1);
    Out.erase(0, First);
    return Out;
}

// ---- The parsed image -------------------------------------------------------------------------

enum class TLineKind : std::uint8_t {
    Loose,   // before the first header: no section
    Blank,
    Comment, // ";..." (with or without '=')
    Header,
    Key,     // name=value
    Bare,    // a name without '=': an entry that no enumeration lists
};

// One line of a section; offsets are relative to the section's text.
struct TLine
{
    std::uint32_t Begin = 0;
    std::uint32_t TextEnd = 0; // before the line end
    std::uint32_t End = 0;     // after the line end
    std::uint32_t NameBegin = 0;
    std::uint32_t NameEnd = 0;
    std::uint32_t ValueBegin = 0; // just after '=' (Key)
    TLineKind Kind = TLineKind::Loose;
};

struct TSection
{
    std::string Text; // the bytes on disk, header line first
    std::vector<TLine> Lines;
    std::string Folded; // folded name (sections with a header)
    std::uint64_t Offset = 0;
    bool HasHeader = false;
    bool NonAscii = false;
    bool ValidUtf8 = true;

    std::string_view Name(const TLine& Line) const
    {
        return std::string_view(Text).substr(Line.NameBegin, Line.NameEnd - Line.NameBegin);
    }
};

// A change to the image: sections [First, First + Count) are replaced by Text (parsed again),
// or by Parsed, one section an edit has already parsed (Text is then unused): a one-line edit
// of a long section need not parse all of it again.
struct TSplice
{
    std::size_t First = 0;
    std::size_t Count = 0;
    std::string Text;
    std::optional<TSection> Parsed;
    std::size_t Same = 0; // leading bytes of Parsed known to equal the old section's

    const std::string& NewText() const { return Parsed ? Parsed->Text : Text; }
};

struct TEditResult
{
    bool NeedsUtf8 = false; // the edit's text has characters Windows-1250 cannot hold
    bool Declined = false;  // the edit leaves its work to single-key edits
    std::optional<TSplice> Splice; // empty: nothing to change
};

// What an edit does to the image and to the bytes on disk.
struct TPlan
{
    bool Changed = false;
    bool Declined = false; // as the edit's result
    std::size_t First = 0;
    std::size_t Count = 0;
    std::vector<TSection> Sections; // replacing [First, First + Count)
    bool Utf8 = false;              // encoding after the edit
    std::uint64_t Offset = 0;       // first changed byte
    std::uint64_t OldEnd = 0;       // end of the replaced bytes (before the edit)
    std::string Text;               // the new bytes for [Offset, OldEnd)
};

void FinishSection(TSection& Section, bool Utf8)
{
    Section.NonAscii = AsciiPrefix(Section.Text) < Section.Text.size();
    Section.ValidUtf8 = !Section.NonAscii || IsValidUtf8(Section.Text);
    if (Section.HasHeader)
        Section.Folded = FoldRaw(Section.Name(Section.Lines.front()), Utf8);
}

// Classifies one line (Begin..TextEnd of Bytes) that is not a header, inside a section.
void ClassifyBodyLine(std::string_view Bytes, std::size_t Base, std::size_t First,
                      std::size_t TextEnd, TLine& Line)
{
    if (First == TextEnd) {
        Line.Kind = TLineKind::Blank;
        return;
    }
    const std::size_t Begin = Line.Begin + Base;
    const void* Found = std::memchr(Bytes.data() + Begin, '=', TextEnd - Begin);
    std::size_t NameEnd = TextEnd;
    if (Found) {
        const std::size_t Equal = static_cast<const char*>(Found) - Bytes.data();
        NameEnd = Equal;
        Line.ValueBegin = static_cast<std::uint32_t>(Equal + 1 - Base);
    }
    while (NameEnd > First && IsBlank(Bytes[NameEnd - 1]))
        --NameEnd;
    if (Bytes[First] == ';') {
        Line.Kind = TLineKind::Comment;
        return;
    }
    Line.Kind = Found ? TLineKind::Key : TLineKind::Bare;
    Line.NameBegin = static_cast<std::uint32_t>(First - Base);
    Line.NameEnd = static_cast<std::uint32_t>(NameEnd - Base);
}

// Where the line that starts at Pos ends (before and after its line end), and its first byte
// that is not blank.
struct TLineSpan
{
    std::size_t TextEnd = 0;
    std::size_t End = 0;
    std::size_t First = 0;

    bool IsHeader(std::string_view Bytes) const { return First < TextEnd && Bytes[First] == '['; }
};

// The first CR or LF from Pos, or the end. Searched for in windows, so that a file with only
// one kind of line end is not searched to its end for the other at every line.
std::size_t LineEndFrom(std::string_view Bytes, std::size_t Pos)
{
    constexpr std::size_t Window = 256;
    while (Pos < Bytes.size()) {
        const std::size_t Length = std::min(Window, Bytes.size() - Pos);
        const char* const At = Bytes.data() + Pos;
        const void* const Lf = std::memchr(At, '\n', Length);
        const std::size_t Limit = Lf ? static_cast<std::size_t>(static_cast<const char*>(Lf) - At)
                                     : Length;
        if (const void* const Cr = std::memchr(At, '\r', Limit))
            return Pos + static_cast<std::size_t>(static_cast<const char*>(Cr) - At);
        if (Lf)
            return Pos + Limit;
        Pos += Length;
    }
    return Bytes.size();
}

TLineSpan ScanLine(std::string_view Bytes, std::size_t Pos)
{
    const std::size_t Size = Bytes.size();
    TLineSpan Span;
    Span.TextEnd = LineEndFrom(Bytes, Pos);
    Span.End = Span.TextEnd;
    if (Span.End < Size && Bytes[Span.End] == '\r')
        ++Span.End;
    if (Span.End < Size && Bytes[Span.End] == '\n')
        ++Span.End;
    Span.First = Pos;
    while (Span.First < Span.TextEnd && IsBlank(Bytes[Span.First]))
        ++Span.First;
    return Span;
}

// The body line of a section's Text that starts at Begin and spans Span, classified.
TLine BodyLine(std::string_view Text, std::size_t Begin, const TLineSpan& Span)
{
    TLine Line;
    Line.Begin = static_cast<std::uint32_t>(Begin);
    Line.TextEnd = static_cast<std::uint32_t>(Span.TextEnd);
    Line.End = static_cast<std::uint32_t>(Span.End);
    ClassifyBodyLine(Text, 0, Span.First, Span.TextEnd, Line);
    return Line;
}

// Splits Bytes into sections. At the start of a file the first section holds what stands
// before the first header (it always exists, maybe empty); elsewhere Bytes starts at a header.
std::vector<TSection> ParseSections(std::string_view Bytes, bool AtFileStart, bool Utf8)
{
    std::vector<TSection> Result;
    std::size_t SectionStart = 0;
    if (AtFileStart)
        Result.emplace_back();
    const auto Close = [&](std::size_t End) {
        TSection& Section = Result.back();
        Section.Text.assign(Bytes.substr(SectionStart, End - SectionStart));
        FinishSection(Section, Utf8);
    };

    const std::size_t Size = Bytes.size();
    std::size_t Pos = 0;
    while (Pos < Size) {
        const TLineSpan Span = ScanLine(Bytes, Pos);
        const std::size_t TextEnd = Span.TextEnd;
        const std::size_t End = Span.End;
        const std::size_t First = Span.First;
        const bool IsHeader = Span.IsHeader(Bytes);
        if (IsHeader || Result.empty()) {
            if (!Result.empty())
                Close(Pos);
            Result.emplace_back();
            Result.back().HasHeader = IsHeader;
            SectionStart = Pos;
        }
        TSection& Section = Result.back();
        TLine Line;
        Line.Begin = static_cast<std::uint32_t>(Pos - SectionStart);
        Line.TextEnd = static_cast<std::uint32_t>(TextEnd - SectionStart);
        Line.End = static_cast<std::uint32_t>(End - SectionStart);
        if (IsHeader) {
            // The name runs to the first ']' (or the line's end); blanks inside are dropped.
            std::size_t NameBegin = First + 1;
            std::size_t NameEnd = NameBegin;
            while (NameEnd < TextEnd && Bytes[NameEnd] != ']')
                ++NameEnd;
            while (NameBegin < NameEnd && IsBlank(Bytes[NameBegin]))
                ++NameBegin;
            while (NameEnd > NameBegin && IsBlank(Bytes[NameEnd - 1]))
                --NameEnd;
            Line.Kind = TLineKind::Header;
            Line.NameBegin = static_cast<std::uint32_t>(NameBegin - SectionStart);
            Line.NameEnd = static_cast<std::uint32_t>(NameEnd - SectionStart);
        } else if (Section.HasHeader) {
            ClassifyBodyLine(Bytes, SectionStart, First, TextEnd, Line);
        }
        Section.Lines.push_back(Line);
        Pos = End;
    }
    if (!Result.empty())
        Close(Size);
    return Result;
}

// Line, moved by Shift bytes (modulo 2^32) within its section's text.
TLine ShiftedLine(TLine Line, std::uint32_t Shift)
{
    Line.Begin += Shift;
    Line.TextEnd += Shift;
    Line.End += Shift;
    // What the parse left at 0 (no name, no '=') stays 0.
    if (Line.Kind == TLineKind::Key || Line.Kind == TLineKind::Bare) {
        Line.NameBegin += Shift;
        Line.NameEnd += Shift;
    }
    if (Line.ValueBegin != 0)
        Line.ValueBegin += Shift;
    return Line;
}

// Out, an edit of Old's lines below its header, takes Old's name; its text is looked at for
// non-ASCII bytes only when Old or the new lines (NewAscii false) have some.
void FinishEditedSection(const TSection& Old, bool NewAscii, TSection& Out)
{
    Out.HasHeader = true;
    Out.Folded = Old.Folded; // the header is not among the lines replaced
    if (!Old.NonAscii && NewAscii) {
        Out.NonAscii = false;
        Out.ValidUtf8 = true;
    } else {
        Out.NonAscii = AsciiPrefix(Out.Text) < Out.Text.size();
        Out.ValidUtf8 = !Out.NonAscii || IsValidUtf8(Out.Text);
    }
}

// Out becomes Old with its lines [FirstLine, FirstLine + LineCount) replaced by Text: whole
// lines, each with its line end. Only Text's lines are parsed; the others keep what the parse
// of Old found, moved by the change in length. False when that would not be what parsing
// Out.Text gives (a new line reads as a header, or a line end joins the next line's);
// Out.Text is the new section's text either way.
bool ReplaceLines(const TSection& Old, std::size_t FirstLine, std::size_t LineCount,
                  std::string_view Text, TSection& Out)
{
    assert(Old.HasHeader && FirstLine >= 1 && FirstLine + LineCount <= Old.Lines.size());
    const std::size_t Begin =
        FirstLine < Old.Lines.size() ? Old.Lines[FirstLine].Begin : Old.Text.size();
    const std::size_t End = FirstLine + LineCount < Old.Lines.size()
                                ? Old.Lines[FirstLine + LineCount].Begin
                                : Old.Text.size();
    Out.Text.reserve(Old.Text.size() - (End - Begin) + Text.size());
    Out.Text.assign(Old.Text, 0, Begin);
    Out.Text += Text;
    Out.Text.append(Old.Text, End);

    const std::size_t NewEnd = Begin + Text.size();
    Out.Lines.reserve(Old.Lines.size() - LineCount + 2);
    Out.Lines.assign(Old.Lines.begin(), Old.Lines.begin() + static_cast<std::ptrdiff_t>(FirstLine));
    std::size_t Pos = Begin;
    while (Pos < NewEnd) {
        const TLineSpan Span = ScanLine(Out.Text, Pos);
        if (Span.IsHeader(Out.Text) || Span.End > NewEnd)
            return false;
        Out.Lines.push_back(BodyLine(Out.Text, Pos, Span));
        Pos = Span.End;
    }
    const std::uint32_t Shift = static_cast<std::uint32_t>(NewEnd - End); // modulo 2^32
    for (std::size_t i = FirstLine + LineCount; i < Old.Lines.size(); ++i)
        Out.Lines.push_back(ShiftedLine(Old.Lines[i], Shift));
    FinishEditedSection(Old, AsciiPrefix(Text) == Text.size(), Out);
    return true;
}

// Value as read: outer blanks removed, then one pair of matching outer quotes.
std::string_view ValueText(std::string_view Raw)
{
    std::size_t Begin = 0;
    std::size_t End = Raw.size();
    while (Begin < End && IsBlank(Raw[Begin]))
        ++Begin;
    while (End > Begin && IsBlank(Raw[End - 1]))
        --End;
    if (End - Begin >= 2 && (Raw[Begin] == '"' || Raw[Begin] == '\'') &&
        Raw[End - 1] == Raw[Begin]) {
        ++Begin;
        --End;
    }
    return Raw.substr(Begin, End - Begin);
}

// A value as it goes into the file: cleaned, and put in quotes when reading would take
// something off it (outer blanks, or a pair of outer quotes). Reading takes the quotes off
// again, so every value reads back as written; other values are written as they stand.
std::string StoredValue(const AnsiString& Value)
{
    std::string Text = CleanText(Value);
    if (ValueText(Text).size() == Text.size())
        return Text;
    return '"' + Text + '"';
}

} // namespace

// The parsed form of a file's bytes: sections in file order, each with its text and lines,
// an index of the first section of each folded name, and the encoding.
class TIniImage
{
public:
    TIniImage() : FSections(1) {}

    void Load(std::string_view Bytes);

    bool Utf8() const { return FUtf8; }
    std::uint64_t Size() const;
    std::string Bytes() const;
    // The current bytes in [From, To).
    std::string BytesBetween(std::uint64_t From, std::uint64_t To) const;

    const TSection* FindSection(const std::string& Folded) const;
    // Index in Section.Lines of the first key of that folded name, or -1.
    int FindKey(const TSection& Section, const std::string& Folded) const;
    AnsiString Decode(std::string_view Raw) const;
    // Encodes UTF-8 text for this image; false when Windows-1250 cannot hold it.
    bool Encode(const std::string& Text, std::string& Out) const;

    // With WithKeysOnly, only the sections HasKeys finds.
    std::vector<AnsiString> SectionNames(bool WithKeysOnly = false) const;
    std::vector<AnsiString> KeyNames(const std::string& FoldedSection) const;
    // True when the section has a key that key enumeration lists.
    bool HasKeys(const std::string& FoldedSection) const;
    static bool HasKeys(const TSection& Section);
    // True when Bytes() would equal Other (without building it).
    bool SameBytes(std::string_view Other) const;

    template <class TEdit>
    TPlan Plan(const TEdit& Edit) const;
    void Commit(TPlan&& Plan);

    const std::vector<TSection>& Sections() const { return FSections; }
    std::size_t IndexOf(const TSection* Section) const { return Section - FSections.data(); }

private:
    TPlan MakePlan(TSplice&& Splice, bool Utf8) const;
    bool WouldLookLikeUtf8(const TPlan& Plan) const;
    TIniImage ConvertedToUtf8() const;

    // Folded names are found by their hash at any count. With the library's own string hash a
    // table of up to twenty is searched by comparing the name with every entry instead, and
    // section names mostly share their length (zabieg_001, zabieg_002, ...).
    struct TNameHash
    {
        std::size_t operator()(const std::string& Name) const noexcept
        {
            return std::hash<std::string_view>()(Name);
        }
    };

    std::vector<TSection> FSections;
    std::unordered_map<std::string, std::size_t, TNameHash> FIndex;
    bool FUtf8 = false;
    bool FBom = false;
    std::size_t FNonAsciiSections = 0;
    std::size_t FBadUtf8Sections = 0;
};

namespace {

const char Bom[] = "\xEF\xBB\xBF";

} // namespace

void TIniImage::Load(std::string_view Bytes)
{
    FBom = Bytes.substr(0, 3) == std::string_view(Bom, 3);
    if (FBom)
        Bytes.remove_prefix(3);
    const bool NonAscii = AsciiPrefix(Bytes) < Bytes.size();
    FUtf8 = FBom || (NonAscii && IsValidUtf8(Bytes));
    FSections = ParseSections(Bytes, true, FUtf8);
    FIndex.clear();
    FNonAsciiSections = 0;
    FBadUtf8Sections = 0;
    std::uint64_t Offset = FBom ? 3 : 0;
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        TSection& Section = FSections[i];
        Section.Offset = Offset;
        Offset += Section.Text.size();
        if (Section.HasHeader)
            FIndex.try_emplace(Section.Folded, i);
        FNonAsciiSections += Section.NonAscii;
        FBadUtf8Sections += !Section.ValidUtf8;
    }
}

std::uint64_t TIniImage::Size() const
{
    const TSection& Last = FSections.back();
    return Last.Offset + Last.Text.size();
}

std::string TIniImage::Bytes() const
{
    std::string Result;
    Result.reserve(Size());
    if (FBom)
        Result.append(Bom, 3);
    for (const TSection& Section : FSections)
        Result += Section.Text;
    return Result;
}

std::string TIniImage::BytesBetween(std::uint64_t From, std::uint64_t To) const
{
    std::string Result;
    if (From >= To)
        return Result;
    // The last section that starts at or before From.
    auto It = std::upper_bound(FSections.begin(), FSections.end(), From,
                               [](std::uint64_t Offset, const TSection& Section) {
                                   return Offset < Section.Offset;
                               });
    if (It == FSections.begin()) {
        const std::uint64_t BomEnd = std::min<std::uint64_t>(To, 3);
        Result.append(Bom + From, static_cast<std::size_t>(BomEnd - From));
        From = 3;
    } else {
        --It;
    }
    for (; It != FSections.end() && It->Offset < To; ++It) {
        const std::uint64_t Begin = std::max(From, It->Offset) - It->Offset;
        const std::uint64_t End = std::min<std::uint64_t>(To - It->Offset, It->Text.size());
        if (Begin < End)
            Result.append(It->Text, Begin, End - Begin);
    }
    return Result;
}

const TSection* TIniImage::FindSection(const std::string& Folded) const
{
    const auto It = FIndex.find(Folded);
    return It == FIndex.end() ? nullptr : &FSections[It->second];
}

int TIniImage::FindKey(const TSection& Section, const std::string& Folded) const
{
    if (Folded.empty())
        return -1; // an empty key is never found
    for (std::size_t i = 1; i < Section.Lines.size(); ++i) {
        const TLine& Line = Section.Lines[i];
        if (Line.Kind != TLineKind::Key)
            continue;
        const std::string_view Name = Section.Name(Line);
        if ((Section.NonAscii || AsciiNameMayMatch(Name, Folded)) &&
            NameMatches(Name, Folded, FUtf8))
            return static_cast<int>(i);
    }
    return -1;
}

AnsiString TIniImage::Decode(std::string_view Raw) const
{
    return FUtf8 ? AnsiString(std::string(Raw)) : FromWindows1250(Raw);
}

bool TIniImage::Encode(const std::string& Text, std::string& Out) const
{
    if (FUtf8 || AsciiPrefix(Text) == Text.size()) { // ASCII is the same in both
        Out = Text;
        return true;
    }
    return TryToWindows1250(AnsiString(Text), Out);
}

std::vector<AnsiString> TIniImage::SectionNames(bool WithKeysOnly) const
{
    std::vector<AnsiString> Names;
    for (const TSection& Section : FSections) {
        // A nameless section ("[]") cannot be listed: the platform's list ends at it.
        if (Section.HasHeader && !Section.Name(Section.Lines.front()).empty() &&
            (!WithKeysOnly || HasKeys(Section)))
            Names.push_back(Decode(Section.Name(Section.Lines.front())));
    }
    return Names;
}

std::vector<AnsiString> TIniImage::KeyNames(const std::string& FoldedSection) const
{
    std::vector<AnsiString> Names;
    const TSection* Section = FindSection(FoldedSection);
    if (!Section)
        return Names;
    for (std::size_t i = 1; i < Section->Lines.size(); ++i) {
        const TLine& Line = Section->Lines[i];
        if (Line.Kind == TLineKind::Key && Line.NameEnd > Line.NameBegin)
            Names.push_back(Decode(Section->Name(Line)));
    }
    return Names;
}

bool TIniImage::HasKeys(const std::string& FoldedSection) const
{
    const TSection* Section = FindSection(FoldedSection);
    return Section && HasKeys(*Section);
}

bool TIniImage::HasKeys(const TSection& Section)
{
    return std::any_of(Section.Lines.begin() + 1, Section.Lines.end(), [](const TLine& Line) {
        return Line.Kind == TLineKind::Key && Line.NameEnd > Line.NameBegin;
    });
}

bool TIniImage::SameBytes(std::string_view Other) const
{
    if (Other.size() != Size())
        return false;
    if (FBom) {
        if (Other.substr(0, 3) != std::string_view(Bom, 3))
            return false;
        Other.remove_prefix(3);
    }
    for (const TSection& Section : FSections) {
        if (Other.substr(0, Section.Text.size()) != Section.Text)
            return false;
        Other.remove_prefix(Section.Text.size());
    }
    return true;
}

namespace {

TPlan DeclinedPlan()
{
    TPlan Plan;
    Plan.Declined = true;
    return Plan;
}

} // namespace

template <class TEdit>
TPlan TIniImage::Plan(const TEdit& Edit) const
{
    TEditResult Result = Edit(*this);
    if (Result.Declined)
        return DeclinedPlan();
    if (!Result.NeedsUtf8) {
        if (!Result.Splice)
            return TPlan();
        TPlan Plan = MakePlan(std::move(*Result.Splice), FUtf8);
        if (!WouldLookLikeUtf8(Plan))
            return Plan;
    }
    // Windows-1250 cannot hold the new text, or the file would afterwards read as UTF-8:
    // rewrite the whole file in UTF-8 rather than lose or garble a character.
    TIniImage Converted = ConvertedToUtf8();
    const TEditResult Again = Edit(Converted);
    if (Again.Declined)
        return DeclinedPlan();
    std::string Text;
    const std::size_t First = Again.Splice ? Again.Splice->First : Converted.FSections.size();
    const std::size_t Count = Again.Splice ? Again.Splice->Count : 0;
    for (std::size_t i = 0; i < First; ++i)
        Text += Converted.FSections[i].Text;
    if (Again.Splice)
        Text += Again.Splice->NewText();
    for (std::size_t i = First + Count; i < Converted.FSections.size(); ++i)
        Text += Converted.FSections[i].Text;
    TSplice Whole;
    Whole.First = 0;
    Whole.Count = FSections.size();
    Whole.Text = std::move(Text);
    return MakePlan(std::move(Whole), true);
}

TPlan TIniImage::MakePlan(TSplice&& Splice, bool Utf8) const
{
    TPlan Plan;
    Plan.First = Splice.First;
    Plan.Count = Splice.Count;
    Plan.Utf8 = Utf8;
    if (Splice.Parsed)
        Plan.Sections.push_back(std::move(*Splice.Parsed));
    else
        Plan.Sections = ParseSections(Splice.Text, Splice.First == 0, Utf8);
    const std::string& NewText = Splice.Parsed ? Plan.Sections.front().Text : Splice.Text;

    // The first byte where the new text differs from the sections it replaces.
    std::size_t Prefix = 0;
    bool Differs = false;
    for (std::size_t i = Splice.First; i < Splice.First + Splice.Count && !Differs; ++i) {
        const std::string& Old = FSections[i].Text;
        const std::size_t Room = std::min(Old.size(), NewText.size() - Prefix);
        const std::size_t Known = i == Splice.First ? std::min(Splice.Same, Room) : 0;
        const std::size_t Same =
            Known + SharedPrefix(std::string_view(Old).substr(Known, Room - Known),
                                 std::string_view(NewText).substr(Prefix + Known, Room - Known));
        Prefix += Same;
        Differs = Same < Old.size();
    }
    const bool Grows = Prefix < NewText.size();
    Plan.Changed = Differs || Grows || Utf8 != FUtf8;
    const std::uint64_t Start =
        Splice.First < FSections.size() ? FSections[Splice.First].Offset : Size();
    Plan.Offset = Start + Prefix;
    Plan.OldEnd = Splice.First + Splice.Count < FSections.size()
                      ? FSections[Splice.First + Splice.Count].Offset
                      : Size();
    Plan.Text = NewText.substr(Prefix);
    return Plan;
}

// A Windows-1250 file whose non-ASCII bytes all happen to form valid UTF-8 ("PÓŁ" is D3 A3)
// would be read back as UTF-8; such a file is written in UTF-8 instead.
bool TIniImage::WouldLookLikeUtf8(const TPlan& Plan) const
{
    if (Plan.Utf8 || !Plan.Changed)
        return false;
    std::size_t NonAscii = FNonAsciiSections;
    std::size_t Bad = FBadUtf8Sections;
    for (std::size_t i = Plan.First; i < Plan.First + Plan.Count; ++i) {
        NonAscii -= FSections[i].NonAscii;
        Bad -= !FSections[i].ValidUtf8;
    }
    for (const TSection& Section : Plan.Sections) {
        NonAscii += Section.NonAscii;
        Bad += !Section.ValidUtf8;
    }
    return NonAscii > 0 && Bad == 0;
}

TIniImage TIniImage::ConvertedToUtf8() const
{
    std::string Text;
    for (const TSection& Section : FSections)
        Text += Section.NonAscii ? FromWindows1250(Section.Text).StdString() : Section.Text;
    TIniImage Converted;
    Converted.FUtf8 = true;
    Converted.FSections = ParseSections(Text, true, true);
    std::uint64_t Offset = 0;
    for (std::size_t i = 0; i < Converted.FSections.size(); ++i) {
        Converted.FSections[i].Offset = Offset;
        Offset += Converted.FSections[i].Text.size();
        if (Converted.FSections[i].HasHeader)
            Converted.FIndex.try_emplace(Converted.FSections[i].Folded, i);
    }
    return Converted;
}

void TIniImage::Commit(TPlan&& Plan)
{
    for (std::size_t i = Plan.First; i < Plan.First + Plan.Count; ++i) {
        FNonAsciiSections -= FSections[i].NonAscii;
        FBadUtf8Sections -= !FSections[i].ValidUtf8;
    }
    for (const TSection& Section : Plan.Sections) {
        FNonAsciiSections += Section.NonAscii;
        FBadUtf8Sections += !Section.ValidUtf8;
    }
    // The usual edit replaces sections by as many of the same names: the index stays.
    bool SameNames = Plan.Sections.size() == Plan.Count;
    for (std::size_t k = 0; SameNames && k < Plan.Count; ++k) {
        const TSection& Old = FSections[Plan.First + k];
        const TSection& New = Plan.Sections[k];
        SameNames = Old.HasHeader == New.HasHeader && Old.Folded == New.Folded;
    }
    if (SameNames) {
        for (std::size_t k = 0; k < Plan.Count; ++k)
            FSections[Plan.First + k] = std::move(Plan.Sections[k]);
    } else {
        // Index entries of the replaced sections and everything after them go.
        for (std::size_t i = Plan.First; i < FSections.size(); ++i) {
            const TSection& Section = FSections[i];
            if (!Section.HasHeader)
                continue;
            const auto It = FIndex.find(Section.Folded);
            if (It != FIndex.end() && It->second == i)
                FIndex.erase(It);
        }
        const auto At = FSections.begin() + static_cast<std::ptrdiff_t>(Plan.First);
        FSections.erase(At, At + static_cast<std::ptrdiff_t>(Plan.Count));
        FSections.insert(FSections.begin() + static_cast<std::ptrdiff_t>(Plan.First),
                         std::make_move_iterator(Plan.Sections.begin()),
                         std::make_move_iterator(Plan.Sections.end()));
        if (FSections.empty())
            FSections.emplace_back(); // an empty file still has its (empty) start
    }
    FUtf8 = Plan.Utf8;
    std::uint64_t Offset = Plan.First == 0 ? (FBom ? 3 : 0)
                                           : FSections[Plan.First - 1].Offset +
                                                 FSections[Plan.First - 1].Text.size();
    for (std::size_t i = Plan.First; i < FSections.size(); ++i) {
        FSections[i].Offset = Offset;
        Offset += FSections[i].Text.size();
        if (!SameNames && FSections[i].HasHeader)
            FIndex.try_emplace(FSections[i].Folded, i);
    }
}

namespace {

// ---- Edits ------------------------------------------------------------------------------------

// Names of a call, cleaned and folded once.
struct TNames
{
    // Without a key only the section is cleaned and folded: section lookups are the most
    // frequent calls.
    TNames(const AnsiString& Section, const AnsiString& Key = AnsiString())
        : Section(CleanName(Section)), FoldedSection(FoldUtf8(this->Section))
    {
        if (!Key.IsEmpty()) {
            this->Key = CleanName(Key);
            FoldedKey = FoldUtf8(this->Key);
        }
    }

    std::string Section;
    std::string Key;
    std::string FoldedSection;
    std::string FoldedKey;
};

bool EndsWithLineEnd(const std::string& Text)
{
    return !Text.empty() && (Text.back() == '\n' || Text.back() == '\r');
}

// The section's last entry (key or bare name), or its header line (0) when it has none: where
// a new key goes after.
std::size_t LastEntry(const TSection& Section)
{
    std::size_t Last = 0;
    for (std::size_t i = 1; i < Section.Lines.size(); ++i)
        if (Section.Lines[i].Kind == TLineKind::Key || Section.Lines[i].Kind == TLineKind::Bare)
            Last = i;
    return Last;
}

// Where key=value goes inside Section: the first key of the name is replaced in place (its
// line keeps the key's spelling), a new key goes after the section's last entry. Lines are
// the new lines for Section.Lines [FirstLine, FirstLine + LineCount). False when that last
// entry is the file's last line, without a line end.
bool KeyLines(const TIniImage& Image, const TSection& Section, const std::string& FoldedKey,
              const std::string& Key, const std::string& Text, std::size_t& FirstLine,
              std::size_t& LineCount, std::string& Lines)
{
    const int KeyLine = Image.FindKey(Section, FoldedKey);
    if (KeyLine >= 0) {
        FirstLine = static_cast<std::size_t>(KeyLine);
        LineCount = 1;
        Lines.assign(Section.Name(Section.Lines[FirstLine]));
        Lines += "=" + Text + "\r\n";
        return true;
    }
    const std::size_t After = LastEntry(Section);
    if (Section.Lines[After].End == Section.Lines[After].TextEnd)
        return false;
    FirstLine = After + 1;
    LineCount = 0;
    Lines = Key + "=" + Text + "\r\n";
    return true;
}

// key=value into the first section of the name: the first key of the name is replaced in
// place, a new key goes after the section's last entry, a new section at the end of the file.
struct TWriteEdit
{
    const TNames& Names;
    std::string Value;

    TEditResult operator()(const TIniImage& Image) const
    {
        TEditResult Result;
        std::string Section;
        std::string Key;
        std::string Text;
        if (!Image.Encode(Names.Section, Section) || !Image.Encode(Names.Key, Key) ||
            !Image.Encode(Value, Text)) {
            Result.NeedsUtf8 = true;
            return Result;
        }
        const TSection* Found = Image.FindSection(Names.FoldedSection);
        if (!Found) {
            const std::vector<TSection>& All = Image.Sections();
            TSplice Splice;
            Splice.First = All.size();
            if (!All.back().Text.empty() && !EndsWithLineEnd(All.back().Text)) {
                Splice.First = All.size() - 1; // the last line gets its line end first
                Splice.Count = 1;
                Splice.Text = All.back().Text + "\r\n";
            }
            Splice.Text += "[" + Section + "]\r\n" + Key + "=" + Text + "\r\n";
            Result.Splice = std::move(Splice);
            return Result;
        }

        TSplice Splice;
        Splice.First = Image.IndexOf(Found);
        Splice.Count = 1;
        std::size_t FirstLine = 0;
        std::size_t LineCount = 0;
        std::string Lines;
        if (!KeyLines(Image, *Found, Names.FoldedKey, Key, Text, FirstLine, LineCount, Lines)) {
            // The section's last entry is the file's last line: it gets its line end first.
            Splice.Text = Found->Text + "\r\n" + Key + "=" + Text + "\r\n";
            Result.Splice = std::move(Splice);
            return Result;
        }
        TSection Parsed;
        if (ReplaceLines(*Found, FirstLine, LineCount, Lines, Parsed)) {
            Splice.Same = FirstLine < Found->Lines.size() ? Found->Lines[FirstLine].Begin
                                                          : Found->Text.size();
            Splice.Parsed = std::move(Parsed);
        } else {
            Splice.Text = std::move(Parsed.Text);
        }
        Result.Splice = std::move(Splice);
        return Result;
    }
};

// One key of a batch written to one section: names cleaned and folded, the value cleaned.
struct TKeyWrite
{
    std::string Key;
    std::string FoldedKey;
    std::string Value;
};

// How the line Key=... reads inside a section: a key with Key's name less its outer blanks, or
// a comment. False when it would read as a header.
bool NewLineReads(std::string_view Key, TLineKind& Kind, std::string_view& Name)
{
    std::size_t First = 0;
    while (First < Key.size() && IsBlank(Key[First]))
        ++First;
    if (First < Key.size() && Key[First] == '[')
        return false;
    std::size_t End = Key.size();
    while (End > First && IsBlank(Key[End - 1]))
        --End;
    Kind = First < Key.size() && Key[First] == ';' ? TLineKind::Comment : TLineKind::Key;
    Name = Kind == TLineKind::Key ? Key.substr(First, End - First) : std::string_view();
    return true;
}

// The lines a batch of writes leaves in one section, found against the section as it stands,
// as one write per key would leave them: each key's first line gets the key's last value in
// place, and a key not there goes after the entry that is last when it is written.
class TSectionWrites
{
public:
    TSectionWrites(const TIniImage& Image, const TSection& Old)
        : FImage(Image), FOld(Old), FLastEntry(LastEntry(Old)), FValues(Old.Lines.size(), nullptr)
    {
    }

    // False when the write must be done on its own: its line would read as a header, or it
    // goes after a last entry that is the file's last line, without a line end.
    bool Add(const TKeyWrite& Write)
    {
        const int KeyLine = FImage.FindKey(FOld, Write.FoldedKey);
        if (KeyLine >= 0) {
            FValues[static_cast<std::size_t>(KeyLine)] = &Write.Value;
            FNewBytes += Write.Value.size() + 2; // the line may gain its line end
            return true;
        }
        if (!Write.FoldedKey.empty()) {
            for (TNewLine& Line : FNew) {
                if (Line.Kind == TLineKind::Key &&
                    (!Line.Ascii || AsciiNameMayMatch(Line.Name, Write.FoldedKey)) &&
                    NameMatches(Line.Name, Write.FoldedKey, FImage.Utf8())) {
                    Line.Value = &Write.Value;
                    Line.Rewritten = true;
                    FNewBytes += Write.Value.size();
                    return true;
                }
            }
        }
        FNewBytes += Write.Key.size() + Write.Value.size() + 3;
        TNewLine Line{Write.Key, {}, TLineKind::Key, &Write.Value, false, true};
        if (!NewLineReads(Write.Key, Line.Kind, Line.Name))
            return false;
        Line.Ascii = AsciiPrefix(Line.Name) == Line.Name.size();
        // New lines go after the last of the new entries, or else after the section's own.
        std::size_t At = FNew.size();
        while (At > 0 && FNew[At - 1].Kind != TLineKind::Key)
            --At;
        const TLine& LastEntry = FOld.Lines[FLastEntry];
        if (At == 0 && LastEntry.End == LastEntry.TextEnd && !FValues[FLastEntry])
            return false;
        FNew.insert(FNew.begin() + static_cast<std::ptrdiff_t>(At), Line);
        return true;
    }

    // Out becomes the section with the writes: its lines copied, and only the written ones
    // parsed. Same is the length of its text known to equal the old section's. AllAscii: the
    // writes' keys and values are all ASCII. False when a written line would not read as
    // planned.
    bool Build(bool AllAscii, TSection& Out, std::size_t& Same) const
    {
        Out.Text.reserve(FOld.Text.size() + FNewBytes);
        Out.Lines.reserve(FOld.Lines.size() + FNew.size());
        Same = std::string::npos;
        const auto Append = [&](std::string_view Name, const std::string& Value,
                                std::string_view Key, TLineKind Kind) {
            if (Same == std::string::npos)
                Same = Out.Text.size();
            return AppendWrittenLine(Out, Key, Value, Kind, Name);
        };
        const auto AppendNew = [&] {
            for (const TNewLine& Line : FNew)
                if (!Append(Line.Name, *Line.Value, Line.Rewritten ? Line.Name : Line.Key,
                            Line.Kind))
                    return false;
            return true;
        };
        for (std::size_t i = 0; i < FOld.Lines.size(); ++i) {
            const TLine& Line = FOld.Lines[i];
            if (!FValues[i]) {
                const auto Shift = static_cast<std::uint32_t>(Out.Text.size() - Line.Begin);
                Out.Text.append(FOld.Text, Line.Begin, Line.End - Line.Begin);
                Out.Lines.push_back(ShiftedLine(Line, Shift));
            } else if (!Append(FOld.Name(Line), *FValues[i], FOld.Name(Line), TLineKind::Key)) {
                return false;
            }
            if (i == FLastEntry && !AppendNew())
                return false;
        }
        FinishEditedSection(FOld, AllAscii, Out);
        if (Same == std::string::npos)
            Same = Out.Text.size();
        return true;
    }

private:
    // A key's new line: its key as spelled, its value, and how it reads.
    struct TNewLine
    {
        std::string_view Key;
        std::string_view Name;
        TLineKind Kind;
        const std::string* Value;
        bool Rewritten; // by a later key: it is then spelled as its name
        bool Ascii;     // Name is all ASCII
    };

    // Appends Key=Value with its line end to Out, parsed; false when it does not read as Kind
    // with Name.
    static bool AppendWrittenLine(TSection& Out, std::string_view Key, const std::string& Value,
                                  TLineKind Kind, std::string_view Name)
    {
        const std::size_t Begin = Out.Text.size();
        Out.Text += Key;
        Out.Text += '=';
        Out.Text += Value;
        Out.Text += "\r\n";
        const TLineSpan Span = ScanLine(Out.Text, Begin);
        if (Span.IsHeader(Out.Text) || Span.End != Out.Text.size())
            return false;
        const TLine& Line = Out.Lines.emplace_back(BodyLine(Out.Text, Begin, Span));
        return Line.Kind == Kind && (Kind != TLineKind::Key || Out.Name(Line) == Name);
    }

    const TIniImage& FImage;
    const TSection& FOld;
    const std::size_t FLastEntry;             // the header when the section has no entry
    std::vector<const std::string*> FValues;  // per line of FOld: its new value, if any
    std::vector<TNewLine> FNew;               // in the order they go after FLastEntry
    std::size_t FNewBytes = 0;                // at least what the written lines add
};

// Several writes to one section as one splice of it: the section is copied and its written
// lines parsed once, not once per key. The section must be there, and no write may change the
// file's encoding (a Windows-1250 file keeps it while ASCII goes into an ASCII section);
// anything else, and what TSectionWrites cannot place, is declined and done key by key.
struct TWriteKeysEdit
{
    const TNames& Names;
    const std::vector<TKeyWrite>& Writes;

    bool AllAscii() const
    {
        return std::all_of(Writes.begin(), Writes.end(), [](const TKeyWrite& Write) {
            return AsciiPrefix(Write.Key) == Write.Key.size() &&
                   AsciiPrefix(Write.Value) == Write.Value.size();
        });
    }

    TEditResult operator()(const TIniImage& Image) const
    {
        TEditResult Result;
        const TSection* Found = Image.FindSection(Names.FoldedSection);
        const bool Ascii = Found && AllAscii();
        if (!Found || (!Image.Utf8() && (Found->NonAscii || !Ascii))) {
            Result.Declined = true;
            return Result;
        }
        if (Writes.empty())
            return Result;
        TSectionWrites Placed(Image, *Found);
        for (const TKeyWrite& Write : Writes) {
            if (!Placed.Add(Write)) {
                Result.Declined = true;
                return Result;
            }
        }
        TSplice Splice;
        Splice.Parsed.emplace();
        if (!Placed.Build(Ascii, *Splice.Parsed, Splice.Same)) {
            Result.Declined = true;
            return Result;
        }
        Splice.First = Image.IndexOf(Found);
        Splice.Count = 1;
        Result.Splice = std::move(Splice);
        return Result;
    }
};

// The keys of a batch, names cleaned and folded, values cleaned.
std::vector<TKeyWrite> KeyWrites(const std::vector<TIniKeyValue>& Values)
{
    std::vector<TKeyWrite> Writes;
    Writes.reserve(Values.size());
    for (const TIniKeyValue& Value : Values) {
        std::string Key = CleanName(Value.Ident);
        assert(Key.find('=') == std::string::npos);
        std::string FoldedKey = FoldUtf8(Key);
        Writes.push_back({std::move(Key), std::move(FoldedKey), StoredValue(Value.Value)});
    }
    return Writes;
}

// Removes the first section of the name: its header and entries; comment lines stay.
struct TEraseEdit
{
    const TNames& Names;

    TEditResult operator()(const TIniImage& Image) const
    {
        TEditResult Result;
        const TSection* Found = Image.FindSection(Names.FoldedSection);
        if (!Found)
            return Result;
        const std::size_t Index = Image.IndexOf(Found);
        TSplice Splice;
        Splice.First = Index - 1; // the header section always has the file's start before it
        Splice.Count = 2;
        Splice.Text = Image.Sections()[Index - 1].Text;
        for (const TLine& Line : Found->Lines)
            if (Line.Kind == TLineKind::Comment)
                Splice.Text.append(Found->Text, Line.Begin, Line.End - Line.Begin);
        Result.Splice = std::move(Splice);
        return Result;
    }
};

// Removes the first key of the name from the first section of the name.
struct TDeleteEdit
{
    const TNames& Names;

    TEditResult operator()(const TIniImage& Image) const
    {
        TEditResult Result;
        const TSection* Found = Image.FindSection(Names.FoldedSection);
        const int KeyLine = Found ? Image.FindKey(*Found, Names.FoldedKey) : -1;
        if (KeyLine < 0)
            return Result;
        const TLine& Line = Found->Lines[KeyLine];
        TSplice Splice;
        Splice.First = Image.IndexOf(Found);
        Splice.Count = 1;
        Splice.Text.assign(Found->Text, 0, Line.Begin);
        Splice.Text.append(Found->Text, Line.End);
        Result.Splice = std::move(Splice);
        return Result;
    }
};

AnsiString ReadFromImage(const TIniImage& Image, const AnsiString& Section,
                         const AnsiString& Ident, const AnsiString& Default)
{
    const TNames Names(Section, Ident);
    if (const TSection* Found = Image.FindSection(Names.FoldedSection)) {
        const int KeyLine = Image.FindKey(*Found, Names.FoldedKey);
        if (KeyLine >= 0) {
            const TLine& Line = Found->Lines[KeyLine];
            const std::string_view Raw = std::string_view(Found->Text).substr(
                Line.ValueBegin, Line.TextEnd - Line.ValueBegin);
            return Image.Decode(ValueText(Raw));
        }
    }
    // The profile functions drop the default's trailing spaces.
    std::string Text = Default.StdString();
    const std::size_t Last = Text.find_last_not_of(' ');
    Text.erase(Last == std::string::npos ? 0 : Last + 1);
    return AnsiString(std::move(Text));
}

// ---- Files ------------------------------------------------------------------------------------

struct TStamp
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    explicit TStamp(const TFileStatus& Status)
        : Device(Status.Device), Inode(Status.Inode), Size(Status.Size),
          ModifiedNs(Status.ModifiedNs), ChangedNs(Status.ChangedNs)
    {
    }
    TStamp() = default;

    bool SameFile(std::uint64_t OtherDevice, std::uint64_t OtherInode) const
    {
        return Device == OtherDevice && Inode == OtherInode;
    }
    bool operator==(const TStamp& Other) const = default;
};

std::int64_t SinceEpochNs(std::chrono::system_clock::time_point Time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Time.time_since_epoch()).count();
}

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// File systems with a coarse clock (and kernels without fine-grained stamps) give writes
// within one tick the same modification time: a same-size rewrite inside it changes no stamp.
constexpr std::int64_t ClockTickNs = 2'000'000'000;

// How long an object trusts the entry it checked before it looks at the file again.
constexpr std::int64_t RecheckNs = 100'000'000;

} // namespace

// The parsed image of one file and the batch of writes not yet flushed to it.
struct TIniCacheEntry
{
    TIniImage Image; // the file with the pending batch applied
    TStamp Stamp;    // the file on disk as last read or written here
    // Wall-clock time when the bytes on disk were last known to equal the image's base.
    std::int64_t KnownAtNs = 0;
    std::uint64_t LastUse = 0;
    std::uint64_t Generation = 0; // new for every load: objects notice a reload
    // Lowest byte the pending batch changed (NoOffset: nothing pending).
    std::uint64_t PendingFrom = NoOffset;
    std::uint64_t DiskSize = 0; // the file's size on disk, before the pending batch
    bool Created = false;       // made empty for the pending batch; its name is not yet durable
    bool NewJournal = false;    // the journal, likewise
    bool JournalTook = false;   // the journal took the last flush's record: it needs no check
    // The stamp is the one our last flush left, with a modification time that no later
    // write gets: while it stands, the bytes on disk are those the flush wrote.
    bool Unrepeatable = false;

    bool Pending() const { return PendingFrom != NoOffset; }
};

namespace {

constexpr std::size_t CacheLimit = 32;

// Keyed by access and absolute path. An entry is trusted while the file there still has the
// identity, size and modification time it was read or written with.
std::mutex CacheMutex;
std::unordered_map<std::string, std::unique_ptr<TIniCacheEntry>> Cache;
std::uint64_t UseCounter = 0;
std::uint64_t Generations = 0;

std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string JournalPath(const std::string& Path)
{
    return Path + ".jnl";
}

std::string CacheKey(const TFileAccess* Access, const std::string& Path)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(Access)) + ":" + Path;
}

// ---- The disk ---------------------------------------------------------------------------------

TFileStatus StatusFrom(const struct stat& Status)
{
    TFileStatus Result;
    Result.Device = static_cast<std::uint64_t>(Status.st_dev);
    Result.Inode = static_cast<std::uint64_t>(Status.st_ino);
    Result.Size = static_cast<std::uint64_t>(Status.st_size);
    Result.ModifiedNs = std::int64_t(Status.st_mtim.tv_sec) * 1'000'000'000 + Status.st_mtim.tv_nsec;
    Result.ChangedNs = std::int64_t(Status.st_ctim.tv_sec) * 1'000'000'000 + Status.st_ctim.tv_nsec;
    Result.Regular = S_ISREG(Status.st_mode);
    return Result;
}

class TDiskAccess final : public TFileAccess
{
public:
    int Open(const std::string& Path, TOpen Mode, TLinks Links) override
    {
        // A pipe must not block the open, nor a terminal become the program's own.
        int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        if (Links == TLinks::Refuse)
            Flags |= O_NOFOLLOW;
        switch (Mode) {
        case TOpen::Read:
            Flags |= O_RDONLY;
            break;
        case TOpen::Write:
            Flags |= O_RDWR;
            break;
        case TOpen::CreateNew:
            Flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
        }
        // Patient records: a file made here is for the console's user alone.
        const int File = open(Path.c_str(), Flags, 0600);
        struct stat Result;
        if (File >= 0 && (fstat(File, &Result) != 0 || !S_ISREG(Result.st_mode))) {
            close(File); // a device or a pipe never ends: it is no profile file
            return -1;
        }
        return File; // O_NONBLOCK does nothing to a regular file
    }

    void Close(int File) override { close(File); }

    bool Status(const std::string& Path, TFileStatus& Status) override
    {
        struct stat Result;
        if (stat(Path.c_str(), &Result) != 0)
            return false;
        Status = StatusFrom(Result);
        return true;
    }

    bool StatusOf(int File, TFileStatus& Status) override
    {
        struct stat Result;
        if (fstat(File, &Result) != 0)
            return false;
        Status = StatusFrom(Result);
        return true;
    }

    std::int64_t Read(int File, std::uint64_t Offset, char* Buffer, std::size_t Size) override
    {
        std::size_t Done = 0;
        while (Done < Size) {
            const ssize_t Got = pread(File, Buffer + Done, Size - Done,
                                      static_cast<off_t>(Offset + Done));
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0)
                return -1;
            if (Got == 0)
                break;
            Done += static_cast<std::size_t>(Got);
        }
        return static_cast<std::int64_t>(Done);
    }

    bool Write(int File, std::uint64_t Offset, std::string_view Bytes) override
    {
        while (!Bytes.empty()) {
            const ssize_t Done =
                pwrite(File, Bytes.data(), Bytes.size(), static_cast<off_t>(Offset));
            if (Done < 0 && errno == EINTR)
                continue;
            if (Done <= 0)
                return false;
            Bytes.remove_prefix(static_cast<std::size_t>(Done));
            Offset += static_cast<std::uint64_t>(Done);
        }
        return true;
    }

    bool Truncate(int File, std::uint64_t Size) override
    {
        return ftruncate(File, static_cast<off_t>(Size)) == 0;
    }

    bool SetModified(int File, std::int64_t ModifiedNs) override
    {
        constexpr std::int64_t Second = 1'000'000'000;
        const std::int64_t Seconds = ModifiedNs / Second - (ModifiedNs % Second < 0);
        struct timespec Times[2] = {};
        Times[0].tv_nsec = UTIME_OMIT;
        Times[1].tv_sec = static_cast<time_t>(Seconds);
        Times[1].tv_nsec = static_cast<long>(ModifiedNs - Seconds * Second);
        return futimens(File, Times) == 0;
    }

    bool Sync(int File) override { return fdatasync(File) == 0; }

    bool SyncFolder(const std::string& Folder) override
    {
        const int Fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0)
            return false;
        // Some file systems cannot sync a folder (EINVAL): their entries need no flush.
        const bool Done = fsync(Fd) == 0 || errno == EINVAL;
        close(Fd);
        return Done;
    }

    bool Remove(const std::string& Path, bool& Removed) override
    {
        Removed = unlink(Path.c_str()) == 0;
        return Removed || errno == ENOENT || errno == ENOTDIR;
    }
};

TFileAccess* CurrentAccess = nullptr;

// The file from its start, at most Size bytes (what its status gave): a file that grows
// while it is read is not followed.
bool ReadUpTo(TFileAccess& Access, int File, std::uint64_t Size, std::string& Bytes)
{
    Bytes.clear();
    if (Size > Bytes.max_size())
        return false;
    Bytes.resize(static_cast<std::size_t>(Size));
    const std::int64_t Done = Access.Read(File, 0, Bytes.data(), Bytes.size());
    if (Done < 0)
        return false;
    Bytes.resize(static_cast<std::size_t>(Done));
    return true;
}

// ---- Journal ----------------------------------------------------------------------------------
//
// "<file>.jnl" holds the batch being flushed as one record at offset 0, and otherwise
// nothing but zero bytes (or nothing at all):
//   magic (8 bytes) | state (1) | 7 zero bytes | device | inode | offset | tail size | tail |
//   checksum of everything but the state byte (numbers: 8 bytes each)
// The state is the commit mark: 'C' once the record is complete and durable, 'V' when the
// batch was dropped ('A', applied, is left by earlier versions). A record whose checksum
// fails was never committed. Replaying a committed record (write the tail at the offset, cut
// the file there) gives the same file however often it runs, from the file as it was before
// the batch or as any part of the batch's write left it.

const char JournalMagic[8] = {'V', 'X', 'I', 'N', 'I', 'J', '2', '\n'};
constexpr std::size_t StateAt = 8;
constexpr std::size_t JournalHeader = 48;
constexpr char Committed = 'C';
constexpr char Applied = 'A';
constexpr char Dropped = 'V';

std::uint64_t Checksum(std::string_view Bytes)
{
    // FNV-1a over 8-byte words, then the remaining bytes.
    std::uint64_t Hash = 14695981039346656037ULL;
    std::size_t i = 0;
    for (; i + 8 <= Bytes.size(); i += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Bytes.data() + i, 8);
        Hash = (Hash ^ Word) * 1099511628211ULL;
    }
    for (; i < Bytes.size(); ++i)
        Hash = (Hash ^ static_cast<unsigned char>(Bytes[i])) * 1099511628211ULL;
    return Hash;
}

void PutNumber(std::string& Out, std::uint64_t Value)
{
    char Bytes[8];
    std::memcpy(Bytes, &Value, 8);
    Out.append(Bytes, 8);
}

std::uint64_t GetNumber(std::string_view Bytes, std::size_t At)
{
    std::uint64_t Value;
    std::memcpy(&Value, Bytes.data() + At, 8);
    return Value;
}

std::uint64_t RecordChecksum(std::string_view Record)
{
    return Checksum(Record.substr(0, StateAt)) ^
           Checksum(Record.substr(StateAt + 1, Record.size() - StateAt - 1));
}

std::string EncodeRecord(const TStamp& File, std::uint64_t Offset, std::string_view Tail)
{
    std::string Out(JournalMagic, 8);
    Out += Committed;
    Out.append(7, '\0');
    PutNumber(Out, File.Device);
    PutNumber(Out, File.Inode);
    PutNumber(Out, Offset);
    PutNumber(Out, Tail.size());
    Out += Tail;
    PutNumber(Out, RecordChecksum(Out));
    return Out;
}

struct TRecord
{
    char State = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Offset = 0;
    std::string_view Tail;
};

// False for anything but a complete record (bytes after it are left over from longer ones).
bool DecodeRecord(std::string_view Bytes, TRecord& Record)
{
    if (Bytes.size() < JournalHeader + 8 || Bytes.substr(0, 8) != std::string_view(JournalMagic, 8))
        return false;
    const std::uint64_t TailSize = GetNumber(Bytes, 40);
    if (TailSize > Bytes.size() - JournalHeader - 8)
        return false;
    const std::string_view Whole = Bytes.substr(0, JournalHeader + TailSize);
    if (GetNumber(Bytes, Whole.size()) != RecordChecksum(Whole))
        return false;
    Record.State = Bytes[StateAt];
    Record.Device = GetNumber(Bytes, 16);
    Record.Inode = GetNumber(Bytes, 24);
    Record.Offset = GetNumber(Bytes, 32);
    Record.Tail = Bytes.substr(JournalHeader, TailSize);
    return true;
}

void MarkRecord(TFileAccess& Access, int Journal, char State)
{
    Access.Write(Journal, StateAt, std::string_view(&State, 1));
}

// Empties the journal of a record that must never replay (its batch was dropped, or its file
// is gone), durably: the record may have reached the disk. The mark holds should the cut not.
void DropRecord(TFileAccess& Access, int Journal)
{
    MarkRecord(Access, Journal, Dropped);
    Access.Truncate(Journal, 0);
    Access.Sync(Journal);
}

// Overwrites the journal's first Size bytes (its record) with zero bytes once the file holds
// what the record carried. The journal keeps its size: the next record goes over blocks it
// already has, and its sync commits no new ones. Not made durable: a record that comes back
// after a power loss replays onto the same bytes (and is cleared at that open).
void ClearJournal(TFileAccess& Access, int Journal, std::uint64_t Size)
{
    static const std::array<char, 65536> Zeros{};
    for (std::uint64_t At = 0; At < Size;) {
        const auto Part =
            static_cast<std::size_t>(std::min<std::uint64_t>(Size - At, Zeros.size()));
        if (!Access.Write(Journal, At, std::string_view(Zeros.data(), Part))) {
            if (!Access.Truncate(Journal, 0))
                MarkRecord(Access, Journal, Applied); // the data stay until the next flush
            return;
        }
        At += Part;
    }
}

// True when Bytes hold no data: nothing, or zero bytes only (a cleared journal).
bool HoldsNoData(std::string_view Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char Byte) { return Byte == '\0'; });
}

// The journal beside Path, opened without following a link: -1 when there is none, or when
// something else than a file of its own stands at its name (a link, a pipe, a folder).
int OpenJournal(TFileAccess& Access, const std::string& Path, TFileAccess::TOpen Mode)
{
    return Access.Open(JournalPath(Path), Mode, TFileAccess::TLinks::Refuse);
}

// The journal opened for writing, made when there is none (Made); -1 when neither can be
// done: something else stands at its name, or the folder takes no new file.
int OpenJournalForWrite(TFileAccess& Access, const std::string& Path, bool& Made)
{
    Made = false;
    int Journal = OpenJournal(Access, Path, TFileAccess::TOpen::Write);
    if (Journal < 0) {
        Journal = OpenJournal(Access, Path, TFileAccess::TOpen::CreateNew);
        Made = Journal >= 0;
    }
    return Journal;
}

// Finishes a batch that a crash or power loss interrupted: a committed record of the file
// open as File is replayed into Bytes and onto the file (Rewrote). The journal is emptied
// once the file holds the record durably, and at once when it holds nothing to replay (a
// record cut short, dropped, or of a file gone since); a cleared one is left as it is.
// False when the file could not be repaired on disk (Bytes then still holds the repaired
// text; the record stays).
bool RecoverJournal(TFileAccess& Access, const std::string& Path, int File, const TStamp& Stamp,
                    std::string& Bytes, bool& Rewrote)
{
    Rewrote = false;
    int Journal = OpenJournal(Access, Path, TFileAccess::TOpen::Write);
    if (Journal < 0)
        Journal = OpenJournal(Access, Path, TFileAccess::TOpen::Read); // then left as it is
    if (Journal < 0)
        return true; // none, or one that is refused: the file reads as it stands
    TFileStatus Status;
    std::string Stored;
    TRecord Record;
    const bool Read = Access.StatusOf(Journal, Status) && Status.Regular &&
                      ReadUpTo(Access, Journal, Status.Size, Stored);
    const bool Replay = Read && DecodeRecord(Stored, Record) && Record.State == Committed &&
                        Stamp.SameFile(Record.Device, Record.Inode) &&
                        Record.Offset <= Bytes.size();
    bool Repaired = true;
    bool Durable = true; // the file on disk holds what the record carried
    const std::uint64_t NewSize = Replay ? Record.Offset + Record.Tail.size() : 0;
    if (Replay &&
        (Bytes.size() != NewSize || std::string_view(Bytes).substr(Record.Offset) != Record.Tail)) {
        Bytes.resize(static_cast<std::size_t>(Record.Offset));
        Bytes += Record.Tail;
        const int Fd = Access.Open(Path, TFileAccess::TOpen::Write, TFileAccess::TLinks::Follow);
        Rewrote = Fd >= 0;
        Repaired = Durable = Fd >= 0 && Access.Write(Fd, Record.Offset, Record.Tail) &&
                             Access.Truncate(Fd, NewSize) && Access.Sync(Fd);
        if (Fd >= 0)
            Access.Close(Fd);
    } else if (Replay) {
        // A flush cut short by a crash may have left these bytes in memory only.
        Durable = Access.Sync(File);
    }
    if (Durable && Read && !HoldsNoData(Stored))
        Access.Truncate(Journal, 0);
    Access.Close(Journal);
    return Repaired;
}

// The file's status after our write to it, with a modification time that no later write
// gets where the file system keeps fractions of a second: one nanosecond before the time the
// write got. Later writes get that time or a later one, so even a same-size rewrite within
// the same clock tick changes the stamp (Unrepeatable). Where the time cannot be set (a file
// of another owner) or is kept in whole seconds (which would move it a tick back, maybe onto
// an older version's stamp), the write's own stamp stays. False when no status is had.
bool StampOfOwnWrite(TFileAccess& Access, int File, TFileStatus& Status, bool& Unrepeatable)
{
    Unrepeatable = false;
    if (!Access.StatusOf(File, Status))
        return false;
    const std::int64_t Written = Status.ModifiedNs;
    if (Written % 1'000'000'000 == 0 || !Access.SetModified(File, Written - 1))
        return true;
    if (!Access.StatusOf(File, Status))
        return false;
    Unrepeatable = Status.ModifiedNs < Written;
    return true;
}

// ---- Cache ------------------------------------------------------------------------------------

void EvictOld()
{
    while (Cache.size() > CacheLimit) {
        auto Oldest = Cache.end();
        for (auto It = Cache.begin(); It != Cache.end(); ++It)
            if (!It->second->Pending() &&
                (Oldest == Cache.end() || It->second->LastUse < Oldest->second->LastUse))
                Oldest = It;
        if (Oldest == Cache.end())
            return;
        Cache.erase(Oldest);
    }
}

// Reads and parses the file at Path, finishing a batch left in its journal. Returns the entry
// to use; it is in the cache under Key unless the file could not be repaired.
TIniCacheEntry* LoadEntry(TFileAccess& Access, const std::string& Path, const std::string& Key,
                          std::unique_ptr<TIniCacheEntry>& Uncached)
{
    const int Fd = Access.Open(Path, TFileAccess::TOpen::Read, TFileAccess::TLinks::Follow);
    if (Fd < 0)
        return nullptr;
    const std::int64_t Now = SinceEpochNs(std::chrono::system_clock::now());
    TFileStatus Status;
    std::string Bytes;
    const bool Read = Access.StatusOf(Fd, Status) && Status.Regular &&
                      ReadUpTo(Access, Fd, Status.Size, Bytes);
    if (!Read) {
        Access.Close(Fd);
        return nullptr;
    }
    auto Entry = std::make_unique<TIniCacheEntry>();
    // The stamp the bytes were read under: a file that changes while it is read is read
    // again at the next check.
    Entry->Stamp = TStamp(Status);
    bool Rewrote = false;
    const bool Repaired = RecoverJournal(Access, Path, Fd, TStamp(Status), Bytes, Rewrote);
    if (Rewrote && Access.StatusOf(Fd, Status))
        Entry->Stamp = TStamp(Status);
    Access.Close(Fd);
    Entry->Image.Load(Bytes);
    Entry->DiskSize = Bytes.size();
    Entry->KnownAtNs = Now;
    Entry->LastUse = ++UseCounter;
    Entry->Generation = ++Generations;
    Cache.erase(Key);
    if (!Repaired) {
        Uncached = std::move(Entry);
        return Uncached.get();
    }
    TIniCacheEntry* Result = Entry.get();
    Cache[Key] = std::move(Entry);
    EvictOld();
    return Result;
}

// True when the file still holds what the entry was read with. A stamp taken within a clock
// tick of the moment the bytes were known says little; the bytes are compared then.
bool StillCurrent(TFileAccess& Access, const std::string& Path, TIniCacheEntry& Entry,
                  const TFileStatus& Status)
{
    if (!(Entry.Stamp == TStamp(Status)))
        return false;
    if (Entry.Pending() || Entry.Unrepeatable ||
        Entry.KnownAtNs - Entry.Stamp.ModifiedNs >= ClockTickNs)
        return true;
    const std::int64_t Now = SinceEpochNs(std::chrono::system_clock::now());
    const int Fd = Access.Open(Path, TFileAccess::TOpen::Read, TFileAccess::TLinks::Follow);
    if (Fd < 0)
        return false;
    std::string Bytes; // one byte more than the stamp's size: a file grown since differs
    const bool Same =
        ReadUpTo(Access, Fd, Status.Size + 1, Bytes) && Entry.Image.SameBytes(Bytes);
    Access.Close(Fd);
    if (Same)
        Entry.KnownAtNs = Now;
    return Same;
}

// The absolute path a name stands for now: the working directory is read once per object,
// which lives within one operation.
std::string PathOf(const AnsiString& FileName)
{
    std::string Name = FileName.StdString();
    std::replace(Name.begin(), Name.end(), '\\', '/'); // ".\data\x.ini" means ./data/x.ini
    if (Name.empty())
        return Name;
    // The usual relative name ("./data/x.ini") needs no normalising beyond its leading "./":
    // the working directory the system reports is absolute and normal already.
    std::string_view Rest(Name);
    while (Rest.substr(0, 2) == "./")
        Rest.remove_prefix(2);
    bool Plain = !Rest.empty() && Rest.front() != '/' && Rest.back() != '/';
    for (std::size_t Begin = 0; Plain && Begin <= Rest.size();) {
        const std::size_t Slash = std::min(Rest.find('/', Begin), Rest.size());
        const std::string_view Part = Rest.substr(Begin, Slash - Begin);
        Plain = !Part.empty() && Part != "." && Part != "..";
        Begin = Slash + 1;
    }
    char Current[4096];
    if (Plain && getcwd(Current, sizeof Current) && Current[0] == '/') {
        std::string Path = Current;
        if (Path != "/")
            Path += '/';
        Path += Rest;
        return Path;
    }
    std::error_code Error;
    std::filesystem::path Path(Name);
    if (Path.is_relative()) {
        const std::filesystem::path Current = std::filesystem::current_path(Error);
        if (!Error)
            Path = Current / Path;
    }
    return Path.lexically_normal().string();
}

} // namespace

// ---- TFileAccess ------------------------------------------------------------------------------

TFileAccess::~TFileAccess()
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    const std::string Prefix = CacheKey(this, "");
    for (auto It = Cache.begin(); It != Cache.end();)
        It = It->first.compare(0, Prefix.size(), Prefix) == 0 ? Cache.erase(It) : std::next(It);
    if (CurrentAccess == this)
        CurrentAccess = nullptr;
}

TFileAccess& DiskAccess()
{
    static TDiskAccess Access;
    return Access;
}

void SetFileAccess(TFileAccess* Access)
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    CurrentAccess = Access;
}

bool DeleteIniFile(const AnsiString& FileName)
{
    const std::string Path = PathOf(FileName);
    if (Path.empty())
        return false;
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    TFileAccess& Access = CurrentAccess ? *CurrentAccess : DiskAccess();
    Cache.erase(CacheKey(&Access, Path)); // a pending batch goes too: it must not recreate it
    // The journal first: a file left alone by a failure still has its journal.
    bool RemovedJournal = false;
    bool RemovedFile = false;
    if (!Access.Remove(JournalPath(Path), RemovedJournal) || !Access.Remove(Path, RemovedFile))
        return false;
    // A removal that a power loss undid would bring a deleted patient's records back.
    return !(RemovedJournal || RemovedFile) || Access.SyncFolder(FolderOf(Path));
}

// ---- TIniFile ---------------------------------------------------------------------------------

TIniFile::TIniFile(const AnsiString& FileName)
    : FFileName(FileName), FPath(PathOf(FileName))
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    FAccess = CurrentAccess ? CurrentAccess : &DiskAccess();
    FKey = CacheKey(FAccess, FPath);
}

TIniFile::~TIniFile()
{
    if (FBatch != 0) {
        try {
            Flush(); // a failure drops the batch; a destructor cannot report it
        } catch (...) {
        }
    }
    if (FFile >= 0)
        FAccess->Close(FFile);
}

void TIniFile::RaiseWriteError() const
{
    throw Exception(SIniFileWriteError, {FFileName});
}

// The entry of the file as it is now, checked against the file when this object has not
// looked at it lately; nullptr when the file is missing or cannot be read.
TIniCacheEntry* TIniFile::Checked(std::unique_ptr<TIniCacheEntry>& Uncached) const
{
    const auto It = Cache.find(FKey);
    const std::int64_t Now = SteadyNs();
    if (It != Cache.end() && It->second->Generation == FChecked && Now - FCheckedAt < RecheckNs) {
        It->second->LastUse = ++UseCounter;
        return It->second.get();
    }
    FChecked = 0;
    TFileStatus Status;
    if (FPath.empty() || !FAccess->Status(FPath, Status) || !Status.Regular) {
        if (It != Cache.end())
            Cache.erase(It); // gone from outside: a pending batch goes with it
        return nullptr;
    }
    TIniCacheEntry* Entry = nullptr;
    if (It != Cache.end() && StillCurrent(*FAccess, FPath, *It->second, Status)) {
        Entry = It->second.get();
        Entry->LastUse = ++UseCounter;
    } else {
        Entry = LoadEntry(*FAccess, FPath, FKey, Uncached);
    }
    if (Entry && !Uncached) {
        FChecked = Entry->Generation;
        FCheckedAt = Now;
    }
    return Entry;
}

const TIniCacheEntry* TIniFile::ForRead(std::unique_ptr<TIniCacheEntry>& Uncached) const
{
    return Checked(Uncached);
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    if (!Entry)
        return ReadFromImage(TIniImage(), Section, Ident, Default);
    return ReadFromImage(Entry->Image, Section, Ident, Default);
}

int TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const
{
    const std::string Text = ReadString(Section, Ident, "").StdString();
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        return StrToIntDef(AnsiString("$" + Text.substr(2)), Default);
    return StrToIntDef(AnsiString(Text), Default);
}

bool TIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident,
                           double Default) const
{
    const AnsiString Text = ReadString(Section, Ident, "");
    if (Text.IsEmpty())
        return Default;
    return StrToFloatDef(Text, Default);
}

std::vector<AnsiString> TIniFile::SectionNames() const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    return Entry ? Entry->Image.SectionNames() : std::vector<AnsiString>();
}

std::vector<AnsiString> TIniFile::SectionsWithKeys() const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    return Entry ? Entry->Image.SectionNames(true) : std::vector<AnsiString>();
}

std::vector<AnsiString> TIniFile::KeyNames(const AnsiString& Section) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    return Entry ? Entry->Image.KeyNames(TNames(Section).FoldedSection)
                 : std::vector<AnsiString>();
}

namespace {

// Strings holds Names afterwards, in one update.
void AssignNames(TStrings* Strings, const std::vector<AnsiString>& Names)
{
    Strings->BeginUpdate();
    Strings->Clear();
    for (const AnsiString& Name : Names)
        Strings->Add(Name);
    Strings->EndUpdate();
}

} // namespace

void TIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) const
{
    AssignNames(Strings, KeyNames(Section));
}

void TIniFile::ReadSections(TStrings* Strings) const
{
    AssignNames(Strings, SectionNames());
}

void TIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) const
{
    const std::vector<AnsiString> Names = KeyNames(Section);
    Strings->BeginUpdate();
    Strings->Clear();
    for (const AnsiString& Name : Names)
        Strings->Add(Name + "=" + ReadString(Section, Name, ""));
    Strings->EndUpdate();
}

bool TIniFile::SectionExists(const AnsiString& Section) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    return Entry && Entry->Image.HasKeys(TNames(Section).FoldedSection);
}

bool TIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TIniCacheEntry> Uncached;
    const TIniCacheEntry* Entry = ForRead(Uncached);
    if (!Entry)
        return false;
    const TNames Names(Section, Ident);
    const TSection* Found = Entry->Image.FindSection(Names.FoldedSection);
    return Found && Entry->Image.FindKey(*Found, Names.FoldedKey) >= 0;
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value)
{
    const TNames Names(Section, Ident);
    // A '=' in a key or a ']' in a section name cannot be read back: the caller's mistake.
    assert(Names.Key.find('=') == std::string::npos);
    assert(Names.Section.find(']') == std::string::npos);
    Write(TWriteEdit{Names, StoredValue(Value)});
}

void TIniFile::WriteStrings(const AnsiString& Section, const std::vector<TIniKeyValue>& Values)
{
    const TNames Names(Section);
    assert(Names.Section.find(']') == std::string::npos);
    const std::vector<TKeyWrite> Writes = KeyWrites(Values);
    if (Write(TWriteKeysEdit{Names, Writes}))
        return;
    for (const TIniKeyValue& Value : Values)
        WriteString(Section, Value.Ident, Value.Value);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::EraseSection(const AnsiString& Section)
{
    const TNames Names(Section);
    Write(TEraseEdit{Names});
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    const TNames Names(Section, Ident);
    Write(TDeleteEdit{Names});
}

// Keeps this object's descriptor on the file the entry describes; false when the file cannot
// be opened for writing.
bool TIniFile::OpenForWrite(const TIniCacheEntry& Entry)
{
    if (FFile >= 0 && Entry.Stamp.SameFile(FFileDevice, FFileInode))
        return true;
    if (FFile >= 0)
        FAccess->Close(FFile);
    FFile = FAccess->Open(FPath, TFileAccess::TOpen::Write, TFileAccess::TLinks::Follow);
    TFileStatus Status;
    if (FFile < 0 || !FAccess->StatusOf(FFile, Status) ||
        !Entry.Stamp.SameFile(Status.Device, Status.Inode)) {
        if (FFile >= 0)
            FAccess->Close(FFile);
        FFile = -1;
        return false;
    }
    FFileDevice = Status.Device;
    FFileInode = Status.Inode;
    return true;
}

template <class TEdit>
bool TIniFile::Write(const TEdit& Edit)
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    if (FPath.empty())
        RaiseWriteError();
    std::unique_ptr<TIniCacheEntry> Uncached;
    TIniCacheEntry* Entry = Checked(Uncached);
    if (Uncached)
        RaiseWriteError(); // a crashed batch that cannot be finished
    if (!Entry) {
        TFileStatus Status;
        if (FAccess->Status(FPath, Status))
            RaiseWriteError(); // there, but not a file we can read
        TIniImage Image;
        TPlan Plan = Image.Plan(Edit);
        if (Plan.Declined)
            return false;
        if (!Plan.Changed)
            return true; // edits that only remove create nothing
        // The batch needs its journal: one that cannot be written refuses the write now,
        // before anything is made.
        bool NewJournal = false;
        const int Journal = OpenJournalForWrite(*FAccess, FPath, NewJournal);
        if (Journal < 0)
            RaiseWriteError();
        // A record left beside a missing file belongs to a file gone since, whose inode
        // number the new file may get: it must never replay onto the new one.
        if (!NewJournal && FAccess->StatusOf(Journal, Status) && Status.Size > 0)
            DropRecord(*FAccess, Journal);
        FAccess->Close(Journal);
        // The empty file stands for the batch's file until the batch is flushed: an empty
        // file is a valid one, and a folder that refuses it refuses the write now.
        if (FFile >= 0)
            FAccess->Close(FFile);
        FFile = FAccess->Open(FPath, TFileAccess::TOpen::CreateNew, TFileAccess::TLinks::Follow);
        if (FFile < 0 || !FAccess->StatusOf(FFile, Status)) {
            if (FFile >= 0)
                FAccess->Close(FFile);
            FFile = -1;
            RaiseWriteError();
        }
        FFileDevice = Status.Device;
        FFileInode = Status.Inode;
        auto Created = std::make_unique<TIniCacheEntry>();
        Created->Stamp = TStamp(Status);
        Created->KnownAtNs = SinceEpochNs(std::chrono::system_clock::now());
        Created->Generation = ++Generations;
        Created->LastUse = ++UseCounter;
        Created->Created = true;
        Created->NewJournal = NewJournal;
        Created->PendingFrom = Plan.Offset;
        Created->Image.Commit(std::move(Plan));
        FChecked = FBatch = Created->Generation;
        FCheckedAt = SteadyNs();
        Cache[FKey] = std::move(Created);
        EvictOld();
        return true;
    }
    if (!OpenForWrite(*Entry))
        RaiseWriteError();
    TPlan Plan = Entry->Image.Plan(Edit);
    if (Plan.Declined)
        return false;
    if (Plan.Changed && !Entry->Pending() && !Entry->JournalTook) {
        // A batch begins: a journal that cannot be written refuses it here, in the call
        // that the caller sees fail, rather than in a flush at the object's end. (One that
        // took the last record and is refused since fails the flush, which drops the entry.)
        bool NewJournal = false;
        const int Journal = OpenJournalForWrite(*FAccess, FPath, NewJournal);
        if (Journal < 0)
            RaiseWriteError();
        FAccess->Close(Journal);
        Entry->NewJournal = NewJournal;
    }
    if (Plan.Changed) {
        Entry->PendingFrom = std::min(Entry->PendingFrom, Plan.Offset);
        Entry->Image.Commit(std::move(Plan));
        FBatch = Entry->Generation;
    }
    return true;
}

bool TIniFile::Flush()
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    const std::uint64_t Batch = std::exchange(FBatch, 0);
    const auto It = Cache.find(FKey);
    if (Batch != 0 && (It == Cache.end() || It->second->Generation != Batch))
        return false; // our batch went with a reload or a failed flush
    if (It == Cache.end() || !It->second->Pending())
        return true; // nothing pending, or flushed by another object on the same file
    TIniCacheEntry& Entry = *It->second;
    const auto Drop = [&] {
        Cache.erase(FKey); // the next read sees the file as it was before the batch
        return false;
    };
    TFileStatus Status;
    if (!OpenForWrite(Entry) || !FAccess->StatusOf(FFile, Status) ||
        !(TStamp(Status) == Entry.Stamp))
        return Drop(); // unwritable now, or changed from outside under the batch

    // The bytes the batch replaces, to put back should the file refuse the new ones.
    const std::uint64_t From = Entry.PendingFrom;
    const std::uint64_t NewSize = Entry.Image.Size();
    std::string Old;
    if (From < Entry.DiskSize) {
        Old.resize(static_cast<std::size_t>(Entry.DiskSize - From));
        if (FAccess->Read(FFile, From, Old.data(), Old.size()) !=
            static_cast<std::int64_t>(Old.size()))
            return Drop();
    }

    // 1. The record, made durable: from here on the batch is committed.
    bool NewJournal = false;
    const int Journal = OpenJournalForWrite(*FAccess, FPath, NewJournal);
    if (Journal < 0)
        return Drop();
    NewJournal = NewJournal || Entry.NewJournal;
    const std::string Record =
        EncodeRecord(Entry.Stamp, From, Entry.Image.BytesBetween(From, NewSize));
    bool Done = FAccess->Write(Journal, 0, Record) && FAccess->Sync(Journal);
    // A new journal's name (and a new file's) must be durable before the file is touched.
    if (Done && (NewJournal || Entry.Created))
        Done = FAccess->SyncFolder(FolderOf(FPath));
    if (!Done) {
        // The file is untouched; a record that may yet be durable must not replay.
        DropRecord(*FAccess, Journal);
        FAccess->Close(Journal);
        return Drop();
    }

    // 2. The file, made durable. The bytes are known from before the write on: another
    // program's change after it shows in the stamp, or in a comparison of the bytes.
    const std::int64_t WrittenAt = SinceEpochNs(std::chrono::system_clock::now());
    bool Unrepeatable = false;
    Done = FAccess->Write(FFile, From, std::string_view(Record).substr(JournalHeader,
                                                                      NewSize - From)) &&
           (NewSize >= Entry.DiskSize || FAccess->Truncate(FFile, NewSize)) &&
           StampOfOwnWrite(*FAccess, FFile, Status, Unrepeatable) && FAccess->Sync(FFile);
    if (!Done) {
        // Put the old bytes back and drop the record; should that fail too, the record stays
        // and the next open completes the batch, which still leaves the file whole.
        if (FAccess->Write(FFile, From, Old) && FAccess->Truncate(FFile, Entry.DiskSize) &&
            FAccess->Sync(FFile))
            DropRecord(*FAccess, Journal);
        FAccess->Close(Journal);
        return Drop();
    }
    // 3. The file holds the batch durably: the record's data go.
    ClearJournal(*FAccess, Journal, Record.size());
    FAccess->Close(Journal);

    Entry.Stamp = TStamp(Status);
    Entry.KnownAtNs = WrittenAt;
    Entry.Unrepeatable = Unrepeatable;
    Entry.PendingFrom = NoOffset;
    Entry.DiskSize = NewSize;
    Entry.Created = false;
    Entry.NewJournal = false;
    Entry.JournalTook = true;
    return true;
}

void TIniFile::UpdateFile()
{
    if (!Flush())
        RaiseWriteError();
}

// ---- TIniBuffer -------------------------------------------------------------------------------

TIniBuffer::TIniBuffer(std::string_view Bytes)
    : FImage(std::make_unique<TIniImage>()), FBytes(Bytes), FFirstChanged(Bytes.size())
{
    FImage->Load(Bytes);
}

TIniBuffer::~TIniBuffer() = default;

AnsiString TIniBuffer::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                  const AnsiString& Default) const
{
    return ReadFromImage(*FImage, Section, Ident, Default);
}

std::vector<AnsiString> TIniBuffer::SectionNames() const
{
    return FImage->SectionNames();
}

std::vector<AnsiString> TIniBuffer::KeyNames(const AnsiString& Section) const
{
    return FImage->KeyNames(TNames(Section).FoldedSection);
}

void TIniBuffer::WriteString(const AnsiString& Section, const AnsiString& Ident,
                             const AnsiString& Value)
{
    const TNames Names(Section, Ident);
    Apply(TWriteEdit{Names, StoredValue(Value)});
}

void TIniBuffer::WriteStrings(const AnsiString& Section, const std::vector<TIniKeyValue>& Values)
{
    const TNames Names(Section);
    const std::vector<TKeyWrite> Writes = KeyWrites(Values);
    if (Apply(TWriteKeysEdit{Names, Writes}))
        return;
    std::uint64_t FirstChanged = FBytes.size();
    for (const TIniKeyValue& Value : Values) {
        WriteString(Section, Value.Ident, Value.Value);
        FirstChanged = std::min(FirstChanged, FFirstChanged);
    }
    FFirstChanged = FirstChanged;
}

void TIniBuffer::EraseSection(const AnsiString& Section)
{
    const TNames Names(Section);
    Apply(TEraseEdit{Names});
}

void TIniBuffer::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    const TNames Names(Section, Ident);
    Apply(TDeleteEdit{Names});
}

template <class TEdit>
bool TIniBuffer::Apply(const TEdit& Edit)
{
    TPlan Plan = FImage->Plan(Edit);
    if (Plan.Declined)
        return false;
    if (!Plan.Changed) {
        FFirstChanged = FBytes.size();
        return true;
    }
    FFirstChanged = Plan.Offset;
    FBytes.replace(static_cast<std::size_t>(Plan.Offset),
                   static_cast<std::size_t>(Plan.OldEnd - Plan.Offset), Plan.Text);
    FImage->Commit(std::move(Plan));
    return true;
}

std::string TIniBuffer::ImageBytes() const
{
    return FImage->Bytes();
}

bool TIniBuffer::IsUtf8() const
{
    return FImage->Utf8();
}
