#include "platform/IniFiles.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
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

// How a file is kept crash-safe.
//
// The parsed image of a file knows the byte offset of every section, so an edit yields the
// offset `o` of its first changed byte and the new tail (bytes from `o` to the new end). A
// write then:
//   1. writes a redo journal "<file>.jnl" (file identity, offset `m`, the whole new tail from
//      `m`, checksum) under a temporary name and renames it into place; `m` is the lowest
//      offset changed since the file was last made durable, so the journal always holds every
//      byte that differs from the durable state;
//   2. pwrites the tail at `o` and truncates to the new size.
// A process killed at any instant leaves either the old file with a journal that is complete
// or absent, or the new file: opening the file replays a complete journal (idempotent) and
// deletes an incomplete one, so every write that returned is there. UpdateFile fsyncs the file
// (and its folder when the file is new) and then removes the journal. For power loss, the
// journal is fsynced before the file is touched whenever it covers bytes that were durable,
// and its name is made durable (folder fsync) the first time in an epoch it protects them.
// A new file is written whole under a temporary name and renamed into place.

namespace {

constexpr std::uint64_t NoOffset = std::numeric_limits<std::uint64_t>::max();

// ---- Characters ------------------------------------------------------------------------------

// The blanks that the profile rules trim around names and values.
bool IsBlank(char Ch)
{
    return Ch == ' ' || Ch == '\t' || Ch == '\v';
}

char AsciiUpper(unsigned char Ch)
{
    return static_cast<char>(Ch >= 'a' && Ch <= 'z' ? Ch - 'a' + 'A' : Ch);
}

// Upper-case fold of UTF-8 text (ASCII and the Windows-1250 letters), for matching names.
std::string FoldUtf8(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    std::size_t i = 0;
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

// Text that callers pass, made safe to write: CR, LF and NUL become blanks (no value can start
// a line of its own), and bytes that are not UTF-8 become '?'.
std::string CleanText(const AnsiString& Text)
{
    std::string Out = Text.StdString();
    for (char& Ch : Out)
        if (Ch == '\r' || Ch == '\n' || Ch == '\0')
            Ch = ' ';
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
    const std::size_t Last = Out.find_last_not_of(' ');
    return Out.substr(First, Last - First + 1);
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

// A change to the image: sections [First, First + Count) are replaced by Text (parsed again).
struct TSplice
{
    std::size_t First = 0;
    std::size_t Count = 0;
    std::string Text;
};

struct TEditResult
{
    bool NeedsUtf8 = false; // the edit's text has characters Windows-1250 cannot hold
    std::optional<TSplice> Splice; // empty: nothing to change
};

// What an edit does to the image and to the bytes on disk.
struct TPlan
{
    bool Changed = false;
    std::size_t First = 0;
    std::size_t Count = 0;
    std::vector<TSection> Sections; // replacing [First, First + Count)
    bool Utf8 = false;              // encoding after the edit
    std::uint64_t Offset = 0;       // first changed byte
    std::string Tail;               // the new bytes from Offset to the end
};

void FinishSection(TSection& Section, bool Utf8)
{
    Section.NonAscii = std::any_of(Section.Text.begin(), Section.Text.end(),
                                   [](char Ch) { return static_cast<unsigned char>(Ch) >= 0x80; });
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
        std::size_t TextEnd = Pos;
        while (TextEnd < Size && Bytes[TextEnd] != '\n' && Bytes[TextEnd] != '\r')
            ++TextEnd;
        std::size_t End = TextEnd;
        if (End < Size && Bytes[End] == '\r')
            ++End;
        if (End < Size && Bytes[End] == '\n')
            ++End;
        std::size_t First = Pos;
        while (First < TextEnd && IsBlank(Bytes[First]))
            ++First;

        const bool IsHeader = First < TextEnd && Bytes[First] == '[';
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

    std::vector<AnsiString> SectionNames() const;
    std::vector<AnsiString> KeyNames(const std::string& FoldedSection) const;

    template <class TEdit>
    TPlan Plan(const TEdit& Edit) const;
    void Commit(TPlan&& Plan);

    const std::vector<TSection>& Sections() const { return FSections; }
    std::size_t IndexOf(const TSection* Section) const { return Section - FSections.data(); }

private:
    TPlan MakePlan(const TSplice& Splice, bool Utf8) const;
    bool WouldLookLikeUtf8(const TPlan& Plan) const;
    TIniImage ConvertedToUtf8() const;

    std::vector<TSection> FSections;
    std::unordered_map<std::string, std::size_t> FIndex;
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
    const bool NonAscii = std::any_of(Bytes.begin(), Bytes.end(), [](char Ch) {
        return static_cast<unsigned char>(Ch) >= 0x80;
    });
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
        if (Line.Kind == TLineKind::Key && NameMatches(Section.Name(Line), Folded, FUtf8))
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
    if (FUtf8) {
        Out = Text;
        return true;
    }
    return TryToWindows1250(AnsiString(Text), Out);
}

std::vector<AnsiString> TIniImage::SectionNames() const
{
    std::vector<AnsiString> Names;
    for (const TSection& Section : FSections) {
        // A nameless section ("[]") cannot be listed: the platform's list ends at it.
        if (Section.HasHeader && !Section.Name(Section.Lines.front()).empty())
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

template <class TEdit>
TPlan TIniImage::Plan(const TEdit& Edit) const
{
    const TEditResult Result = Edit(*this);
    if (!Result.NeedsUtf8) {
        if (!Result.Splice)
            return TPlan();
        TPlan Plan = MakePlan(*Result.Splice, FUtf8);
        if (!WouldLookLikeUtf8(Plan))
            return Plan;
    }
    // Windows-1250 cannot hold the new text, or the file would afterwards read as UTF-8:
    // rewrite the whole file in UTF-8 rather than lose or garble a character.
    TIniImage Converted = ConvertedToUtf8();
    const TEditResult Again = Edit(Converted);
    std::string Text;
    const std::size_t First = Again.Splice ? Again.Splice->First : Converted.FSections.size();
    const std::size_t Count = Again.Splice ? Again.Splice->Count : 0;
    for (std::size_t i = 0; i < First; ++i)
        Text += Converted.FSections[i].Text;
    if (Again.Splice)
        Text += Again.Splice->Text;
    for (std::size_t i = First + Count; i < Converted.FSections.size(); ++i)
        Text += Converted.FSections[i].Text;
    TSplice Whole;
    Whole.First = 0;
    Whole.Count = FSections.size();
    Whole.Text = std::move(Text);
    return MakePlan(Whole, true);
}

TPlan TIniImage::MakePlan(const TSplice& Splice, bool Utf8) const
{
    TPlan Plan;
    Plan.First = Splice.First;
    Plan.Count = Splice.Count;
    Plan.Utf8 = Utf8;
    Plan.Sections = ParseSections(Splice.Text, Splice.First == 0, Utf8);

    // The first byte where the new text differs from the sections it replaces.
    std::size_t Prefix = 0;
    bool Differs = false;
    for (std::size_t i = Splice.First; i < Splice.First + Splice.Count && !Differs; ++i) {
        const std::string& Old = FSections[i].Text;
        const std::size_t Room = std::min(Old.size(), Splice.Text.size() - Prefix);
        const auto Mismatch = std::mismatch(Old.begin(), Old.begin() + Room,
                                            Splice.Text.begin() + Prefix);
        const std::size_t Same = Mismatch.first - Old.begin();
        Prefix += Same;
        Differs = Same < Old.size();
    }
    const bool Grows = Prefix < Splice.Text.size();
    Plan.Changed = Differs || Grows || Utf8 != FUtf8;
    const std::uint64_t Start =
        Splice.First < FSections.size() ? FSections[Splice.First].Offset : Size();
    Plan.Offset = Start + Prefix;
    Plan.Tail = Splice.Text.substr(Prefix);
    for (std::size_t i = Splice.First + Splice.Count; i < FSections.size(); ++i)
        Plan.Tail += FSections[i].Text;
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
    // Index entries and counts of the replaced sections and everything after them go; those
    // sections are the tail, so this costs what the write itself costs.
    for (std::size_t i = Plan.First; i < FSections.size(); ++i) {
        const TSection& Section = FSections[i];
        if (i < Plan.First + Plan.Count) {
            FNonAsciiSections -= Section.NonAscii;
            FBadUtf8Sections -= !Section.ValidUtf8;
        }
        if (!Section.HasHeader)
            continue;
        const auto It = FIndex.find(Section.Folded);
        if (It != FIndex.end() && It->second == i)
            FIndex.erase(It);
    }
    for (const TSection& Section : Plan.Sections) {
        FNonAsciiSections += Section.NonAscii;
        FBadUtf8Sections += !Section.ValidUtf8;
    }
    const auto At = FSections.begin() + static_cast<std::ptrdiff_t>(Plan.First);
    FSections.erase(At, At + static_cast<std::ptrdiff_t>(Plan.Count));
    FSections.insert(FSections.begin() + static_cast<std::ptrdiff_t>(Plan.First),
                     std::make_move_iterator(Plan.Sections.begin()),
                     std::make_move_iterator(Plan.Sections.end()));
    if (FSections.empty())
        FSections.emplace_back(); // an empty file still has its (empty) start
    FUtf8 = Plan.Utf8;
    std::uint64_t Offset = Plan.First == 0 ? (FBom ? 3 : 0)
                                           : FSections[Plan.First - 1].Offset +
                                                 FSections[Plan.First - 1].Text.size();
    for (std::size_t i = Plan.First; i < FSections.size(); ++i) {
        FSections[i].Offset = Offset;
        Offset += FSections[i].Text.size();
        if (FSections[i].HasHeader)
            FIndex.try_emplace(FSections[i].Folded, i);
    }
}

namespace {

// ---- Edits ------------------------------------------------------------------------------------

// Names of a call, cleaned and folded once.
struct TNames
{
    TNames(const AnsiString& Section, const AnsiString& Key = AnsiString())
        : Section(CleanName(Section)), Key(CleanName(Key)),
          FoldedSection(FoldUtf8(this->Section)), FoldedKey(FoldUtf8(this->Key))
    {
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
        const int KeyLine = Image.FindKey(*Found, Names.FoldedKey);
        if (KeyLine >= 0) {
            // The key keeps its place and its spelling in the file.
            const TLine& Line = Found->Lines[KeyLine];
            Splice.Text.assign(Found->Text, 0, Line.Begin);
            Splice.Text += Found->Name(Line);
            Splice.Text += "=" + Text + "\r\n";
            Splice.Text.append(Found->Text, Line.End);
        } else {
            std::size_t After = 0;
            for (std::size_t i = 1; i < Found->Lines.size(); ++i)
                if (Found->Lines[i].Kind == TLineKind::Key ||
                    Found->Lines[i].Kind == TLineKind::Bare)
                    After = i;
            const TLine& Line = Found->Lines[After];
            Splice.Text.assign(Found->Text, 0, Line.End);
            if (Line.End == Line.TextEnd)
                Splice.Text += "\r\n"; // it was the file's last line, without a line end
            Splice.Text += Key + "=" + Text + "\r\n";
            Splice.Text.append(Found->Text, Line.End);
        }
        Result.Splice = std::move(Splice);
        return Result;
    }
};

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
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::int64_t ModifiedNs = 0;

    explicit TStamp(const struct stat& Status)
        : Device(Status.st_dev), Inode(Status.st_ino), Size(Status.st_size),
          ModifiedNs(std::int64_t(Status.st_mtim.tv_sec) * 1000000000 + Status.st_mtim.tv_nsec)
    {
    }
    TStamp() = default;

    bool SameFile(const TStamp& Other) const
    {
        return Device == Other.Device && Inode == Other.Inode;
    }
    bool operator==(const TStamp& Other) const = default;
};

// The parsed image of one file with what its writes have left to make durable.
struct TCacheEntry
{
    TIniImage Image;
    TStamp Stamp;
    std::uint64_t LastUse = 0;
    // Lowest byte changed since the file was last durable (NoOffset: none).
    std::uint64_t DirtyFrom = NoOffset;
    // Bytes [0, DurableSize) held durable contents when the current changes began.
    std::uint64_t DurableSize = 0;
    // A journal whose name is durable covers the file from this offset.
    std::uint64_t JournalNamedFrom = NoOffset;
    bool JournalExists = false;
    bool FolderSyncPending = false; // created here; its folder entry is not yet durable

    bool Dirty() const { return DirtyFrom != NoOffset || JournalExists || FolderSyncPending; }
};

constexpr std::size_t CacheLimit = 32;

// Keyed by the absolute path; an entry is used only while the file there still has the
// identity, size and modification time it was parsed or written with.
std::mutex CacheMutex;
std::unordered_map<std::string, std::unique_ptr<TCacheEntry>> Cache;
std::uint64_t UseCounter = 0;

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

bool WriteAll(int Fd, std::string_view Bytes, std::uint64_t Offset)
{
    while (!Bytes.empty()) {
        const ssize_t Done = pwrite(Fd, Bytes.data(), Bytes.size(), static_cast<off_t>(Offset));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0)
            return false;
        Bytes.remove_prefix(static_cast<std::size_t>(Done));
        Offset += static_cast<std::uint64_t>(Done);
    }
    return true;
}

// The whole file from its start (the descriptor's position is not used).
bool ReadAll(int Fd, std::string& Bytes)
{
    Bytes.clear();
    struct stat Status;
    if (fstat(Fd, &Status) == 0 && Status.st_size > 0)
        Bytes.reserve(static_cast<std::size_t>(Status.st_size));
    char Buffer[65536];
    for (;;) {
        const ssize_t Done =
            pread(Fd, Buffer, sizeof Buffer, static_cast<off_t>(Bytes.size()));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done < 0)
            return false;
        if (Done == 0)
            return true;
        Bytes.append(Buffer, static_cast<std::size_t>(Done));
    }
}

bool CloseChecked(int Fd)
{
    return close(Fd) == 0 || errno == EINTR;
}

bool SyncFolder(const std::string& Path)
{
    const int Fd = open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL): their entries need no flush.
    const bool Done = fsync(Fd) == 0 || errno == EINVAL;
    close(Fd);
    return Done;
}

// ---- Journal ----------------------------------------------------------------------------------

const char JournalMagic[8] = {'V', 'X', 'I', 'N', 'I', 'J', '1', '\n'};

std::uint64_t Checksum(std::string_view Bytes)
{
    std::uint64_t Hash = 14695981039346656037ULL; // FNV-1a
    for (const char Ch : Bytes) {
        Hash ^= static_cast<unsigned char>(Ch);
        Hash *= 1099511628211ULL;
    }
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

struct TJournal
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Offset = 0;
    std::string_view Tail;
};

constexpr std::size_t JournalHeader = 8 + 4 * 8;

std::string EncodeJournal(const TStamp& File, std::uint64_t Offset, std::string_view Tail)
{
    std::string Out(JournalMagic, 8);
    PutNumber(Out, static_cast<std::uint64_t>(File.Device));
    PutNumber(Out, static_cast<std::uint64_t>(File.Inode));
    PutNumber(Out, Offset);
    PutNumber(Out, Tail.size());
    Out += Tail;
    PutNumber(Out, Checksum(Out));
    return Out;
}

// False for anything but a complete journal.
bool DecodeJournal(std::string_view Bytes, TJournal& Journal)
{
    if (Bytes.size() < JournalHeader + 8 || Bytes.substr(0, 8) != std::string_view(JournalMagic, 8))
        return false;
    const std::uint64_t TailSize = GetNumber(Bytes, 32);
    if (TailSize != Bytes.size() - JournalHeader - 8)
        return false;
    if (GetNumber(Bytes, Bytes.size() - 8) != Checksum(Bytes.substr(0, Bytes.size() - 8)))
        return false;
    Journal.Device = GetNumber(Bytes, 8);
    Journal.Inode = GetNumber(Bytes, 16);
    Journal.Offset = GetNumber(Bytes, 24);
    Journal.Tail = Bytes.substr(JournalHeader, TailSize);
    return true;
}

// Writes the journal under a temporary name and renames it into place. On failure no journal
// of this write is left behind (an earlier one may be).
bool WriteJournal(const std::string& Path, const std::string& Bytes, bool Sync, bool SyncName)
{
    const std::string Temporary = JournalPath(Path) + ".tmp";
    const int Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0)
        return false;
    bool Done = WriteAll(Fd, Bytes, 0) && (!Sync || fsync(Fd) == 0);
    Done = CloseChecked(Fd) && Done;
    Done = Done && rename(Temporary.c_str(), JournalPath(Path).c_str()) == 0;
    if (!Done) {
        unlink(Temporary.c_str());
        return false;
    }
    if (!SyncName || SyncFolder(Path))
        return true;
    unlink(JournalPath(Path).c_str());
    return false;
}

// Finishes what a killed writer left: a complete journal of this file is replayed into Bytes
// and onto the file, anything else beside the file is removed. Returns false when the file
// could not be repaired on disk (Bytes then still holds the repaired text).
bool RecoverJournal(const std::string& Path, const TStamp& File, std::string& Bytes)
{
    unlink((JournalPath(Path) + ".tmp").c_str()); // never renamed: the file was not touched
    const int JournalFd = open(JournalPath(Path).c_str(), O_RDONLY | O_CLOEXEC);
    if (JournalFd < 0)
        return true;
    std::string Stored;
    const bool Read = ReadAll(JournalFd, Stored);
    close(JournalFd);
    TJournal Journal;
    if (!Read || !DecodeJournal(Stored, Journal) ||
        Journal.Device != static_cast<std::uint64_t>(File.Device) ||
        Journal.Inode != static_cast<std::uint64_t>(File.Inode) || Journal.Offset > Bytes.size()) {
        unlink(JournalPath(Path).c_str());
        return true;
    }
    Bytes.resize(static_cast<std::size_t>(Journal.Offset));
    Bytes += Journal.Tail;
    const int Fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    bool Done = WriteAll(Fd, Journal.Tail, Journal.Offset) &&
                ftruncate(Fd, static_cast<off_t>(Bytes.size())) == 0 && fsync(Fd) == 0;
    Done = CloseChecked(Fd) && Done;
    return Done && unlink(JournalPath(Path).c_str()) == 0 && SyncFolder(Path);
}

// ---- Cache ------------------------------------------------------------------------------------

void EvictOld()
{
    while (Cache.size() > CacheLimit) {
        auto Oldest = Cache.end();
        for (auto It = Cache.begin(); It != Cache.end(); ++It)
            if (!It->second->Dirty() &&
                (Oldest == Cache.end() || It->second->LastUse < Oldest->second->LastUse))
                Oldest = It;
        if (Oldest == Cache.end())
            return;
        Cache.erase(Oldest);
    }
}

// Reads and parses the file open on Fd (status Status), replaying a journal left beside it.
// Returns the entry to use; it is in the cache unless the file could not be repaired.
TCacheEntry* LoadEntry(const std::string& Path, int Fd, const struct stat& Status,
                       std::unique_ptr<TCacheEntry>& Uncached)
{
    const TStamp Stamp(Status);
    std::string Bytes;
    if (!ReadAll(Fd, Bytes))
        return nullptr;
    const auto Old = Cache.find(Path);
    if (Old != Cache.end() && Old->second->JournalExists)
        unlink(JournalPath(Path).c_str()); // changed from outside: our pending tail is void
    auto Entry = std::make_unique<TCacheEntry>();
    Entry->Stamp = Stamp;
    const bool Repaired = RecoverJournal(Path, Stamp, Bytes);
    Entry->Image.Load(Bytes);
    Entry->DurableSize = Bytes.size();
    Entry->LastUse = ++UseCounter;
    if (!Repaired) {
        Uncached = std::move(Entry);
        return Uncached.get();
    }
    struct stat After;
    if (fstat(Fd, &After) == 0)
        Entry->Stamp = TStamp(After);
    TCacheEntry* Result = Entry.get();
    Cache[Path] = std::move(Entry);
    EvictOld();
    return Result;
}

// The entry of the file open on Fd, parsed again when the file changed since.
TCacheEntry* EntryOf(const std::string& Path, int Fd, const struct stat& Status,
                     std::unique_ptr<TCacheEntry>& Uncached)
{
    const auto It = Cache.find(Path);
    if (It != Cache.end() && It->second->Stamp == TStamp(Status)) {
        It->second->LastUse = ++UseCounter;
        return It->second.get();
    }
    return LoadEntry(Path, Fd, Status, Uncached);
}

// The parsed image for a read: nullptr when the file is missing or cannot be read.
TCacheEntry* EntryForRead(const std::string& Path, std::unique_ptr<TCacheEntry>& Uncached)
{
    struct stat Status;
    if (stat(Path.c_str(), &Status) != 0 || !S_ISREG(Status.st_mode))
        return nullptr;
    const auto It = Cache.find(Path);
    if (It != Cache.end() && It->second->Stamp == TStamp(Status)) {
        It->second->LastUse = ++UseCounter;
        return It->second.get();
    }
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return nullptr;
    struct stat Opened;
    TCacheEntry* Entry = nullptr;
    if (fstat(Fd, &Opened) == 0 && S_ISREG(Opened.st_mode))
        Entry = EntryOf(Path, Fd, Opened, Uncached);
    close(Fd);
    return Entry;
}

} // namespace

// ---- TIniFile ---------------------------------------------------------------------------------

// The file as this object opened it for writing.
class TIniFile::TFileHandle
{
public:
    explicit TFileHandle(int Fd, const struct stat& Status) : FFd(Fd), FStamp(Status) {}
    ~TFileHandle() { close(FFd); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Fd() const { return FFd; }
    const TStamp& Stamp() const { return FStamp; }
    bool Wrote = false;

private:
    int FFd;
    TStamp FStamp;
};

namespace {

// The absolute path a name stands for now: the working directory is read once per object,
// which lives within one operation.
std::string PathOf(const AnsiString& FileName)
{
    std::string Name = FileName.StdString();
    std::replace(Name.begin(), Name.end(), '\\', '/'); // ".\data\x.ini" means ./data/x.ini
    if (Name.empty())
        return Name;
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

TIniFile::TIniFile(const AnsiString& FileName) : FFileName(FileName), FPath(PathOf(FileName)) {}

TIniFile::~TIniFile()
{
    if (!FHandle || !FHandle->Wrote)
        return;
    try {
        MakeDurable();
    } catch (...) {
        // A destructor cannot report; the journal still guards the file.
    }
}

void TIniFile::RaiseWriteError() const
{
    throw Exception(SIniFileWriteError, {FFileName});
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TCacheEntry> Uncached;
    const TCacheEntry* Entry = EntryForRead(FPath, Uncached);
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
    std::unique_ptr<TCacheEntry> Uncached;
    const TCacheEntry* Entry = EntryForRead(FPath, Uncached);
    return Entry ? Entry->Image.SectionNames() : std::vector<AnsiString>();
}

std::vector<AnsiString> TIniFile::KeyNames(const AnsiString& Section) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TCacheEntry> Uncached;
    const TCacheEntry* Entry = EntryForRead(FPath, Uncached);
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
    return !KeyNames(Section).empty();
}

bool TIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    std::unique_ptr<TCacheEntry> Uncached;
    const TCacheEntry* Entry = EntryForRead(FPath, Uncached);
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
    Write(TWriteEdit{Names, CleanText(Value)});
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

namespace {

// Writes a missing file whole under a temporary name and renames it into place, so a crash
// never leaves half a file. A journal beside a missing file is stale (and the new file may
// get the old inode number), so it goes first.
bool CreateWhole(const std::string& Path, const std::string& Bytes)
{
    unlink(JournalPath(Path).c_str());
    const std::string Temporary = Path + ".tmp";
    const int Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0)
        return false;
    bool Done = WriteAll(Fd, Bytes, 0);
    Done = CloseChecked(Fd) && Done;
    Done = Done && rename(Temporary.c_str(), Path.c_str()) == 0;
    if (!Done)
        unlink(Temporary.c_str());
    return Done;
}

// A failed tail write: the old bytes go back and are made durable, so the journal of the
// failed write can go. If even that fails the entry is dropped and the journal stays: the
// next open then completes the write, which leaves the file whole.
void RollBack(const std::string& Path, int Fd, TCacheEntry& Entry, std::uint64_t From)
{
    const std::uint64_t OldSize = Entry.Image.Size();
    const std::string OldTail = Entry.Image.BytesBetween(From, OldSize);
    if (WriteAll(Fd, OldTail, From) && ftruncate(Fd, static_cast<off_t>(OldSize)) == 0 &&
        fsync(Fd) == 0 && unlink(JournalPath(Path).c_str()) == 0 && SyncFolder(Path)) {
        Entry.DirtyFrom = NoOffset;
        Entry.DurableSize = OldSize;
        Entry.JournalExists = false;
        Entry.JournalNamedFrom = NoOffset;
        struct stat After;
        if (fstat(Fd, &After) == 0) {
            Entry.Stamp = TStamp(After);
            return;
        }
    }
    Cache.erase(Path);
}

// The journaled in-place write of a plan's tail (see the top of this file). False when the
// file could not be written; the file then holds what it held before.
bool WriteTail(const std::string& Path, int Fd, TCacheEntry& Entry, TPlan&& Plan)
{
    const std::uint64_t OldSize = Entry.Image.Size();
    const std::uint64_t From = std::min(Entry.DirtyFrom, Plan.Offset);
    const std::uint64_t NewSize = Plan.Offset + Plan.Tail.size();
    const bool CoversDurable = From < Entry.DurableSize;
    const bool NameDurable = !CoversDurable || Entry.JournalNamedFrom <= From;
    std::string Journal = Entry.Image.BytesBetween(From, Plan.Offset);
    Journal += Plan.Tail;
    if (!WriteJournal(Path, EncodeJournal(Entry.Stamp, From, Journal), CoversDurable,
                      !NameDurable)) {
        // The file is untouched; only an earlier journal may still stand beside it.
        Entry.JournalExists = access(JournalPath(Path).c_str(), F_OK) == 0;
        if (!Entry.JournalExists)
            Entry.JournalNamedFrom = NoOffset;
        return false;
    }
    Entry.JournalExists = true;
    if (!NameDurable)
        Entry.JournalNamedFrom = From;

    if (!WriteAll(Fd, Plan.Tail, Plan.Offset) ||
        (NewSize < OldSize && ftruncate(Fd, static_cast<off_t>(NewSize)) != 0)) {
        RollBack(Path, Fd, Entry, Plan.Offset);
        return false;
    }
    Entry.Image.Commit(std::move(Plan));
    Entry.DirtyFrom = From;
    struct stat After;
    if (fstat(Fd, &After) == 0)
        Entry.Stamp = TStamp(After);
    else
        Cache.erase(Path); // parsed again next time
    return true;
}

} // namespace

template <class TEdit>
void TIniFile::Write(const TEdit& Edit)
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    if (FPath.empty())
        RaiseWriteError();
    struct stat Status;
    if (stat(FPath.c_str(), &Status) != 0) {
        CreateWith(Edit); // edits that only remove create nothing
        return;
    }
    if (!S_ISREG(Status.st_mode) || !OpenForWrite(Status))
        RaiseWriteError();
    struct stat Current;
    std::unique_ptr<TCacheEntry> Uncached;
    TCacheEntry* Entry = fstat(FHandle->Fd(), &Current) == 0
                             ? EntryOf(FPath, FHandle->Fd(), Current, Uncached)
                             : nullptr;
    if (!Entry || Uncached)
        RaiseWriteError(); // unreadable, or a crashed write that cannot be finished
    TPlan Plan = Entry->Image.Plan(Edit);
    if (!Plan.Changed)
        return;
    FHandle->Wrote = true;
    if (!WriteTail(FPath, FHandle->Fd(), *Entry, std::move(Plan)))
        RaiseWriteError();
}

template <class TEdit>
void TIniFile::CreateWith(const TEdit& Edit)
{
    TIniImage Image;
    TPlan Plan = Image.Plan(Edit);
    if (!Plan.Changed)
        return;
    if (!CreateWhole(FPath, Plan.Tail))
        RaiseWriteError();
    struct stat Created;
    if (stat(FPath.c_str(), &Created) != 0 || !OpenForWrite(Created))
        RaiseWriteError();
    FHandle->Wrote = true;
    auto Entry = std::make_unique<TCacheEntry>();
    Image.Commit(std::move(Plan));
    Entry->Image = std::move(Image);
    Entry->Stamp = FHandle->Stamp();
    Entry->DirtyFrom = 0;
    Entry->FolderSyncPending = true;
    Entry->LastUse = ++UseCounter;
    Cache[FPath] = std::move(Entry);
    EvictOld();
}

// Keeps this object's descriptor on the file now at the path (Status); false when the file
// cannot be opened for writing.
bool TIniFile::OpenForWrite(const struct stat& Status)
{
    if (FHandle && FHandle->Stamp().SameFile(TStamp(Status)))
        return true;
    FHandle.reset();
    const int Fd = open(FPath.c_str(), O_RDWR | O_CLOEXEC);
    struct stat Opened;
    if (Fd < 0 || fstat(Fd, &Opened) != 0) {
        if (Fd >= 0)
            close(Fd);
        return false;
    }
    FHandle = std::make_unique<TFileHandle>(Fd, Opened);
    return true;
}

bool TIniFile::MakeDurable()
{
    const std::lock_guard<std::mutex> Lock(CacheMutex);
    // The file this object wrote, else the one the name stands for now.
    TStamp File;
    if (FHandle) {
        File = FHandle->Stamp();
    } else {
        struct stat Status;
        if (stat(FPath.c_str(), &Status) != 0)
            return true; // no file: nothing to keep
        File = TStamp(Status);
    }
    const auto It = Cache.find(FPath);
    if (It == Cache.end() || !It->second->Dirty() || !It->second->Stamp.SameFile(File))
        return true;
    TCacheEntry& Entry = *It->second;
    int Fd = -1;
    int OwnFd = -1;
    if (FHandle)
        Fd = FHandle->Fd();
    else
        Fd = OwnFd = open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    bool Done = Fd >= 0 && fsync(Fd) == 0;
    if (OwnFd >= 0)
        close(OwnFd);
    // The journal goes only after the file is durable, and its removal is made durable too,
    // so an old journal can never come back and undo a later write.
    if (Done && Entry.JournalExists)
        Done = unlink(JournalPath(FPath).c_str()) == 0 || errno == ENOENT;
    if (Done && (Entry.JournalExists || Entry.FolderSyncPending))
        Done = SyncFolder(FPath);
    if (!Done)
        return false;
    Entry.DirtyFrom = NoOffset;
    Entry.DurableSize = Entry.Image.Size();
    Entry.JournalExists = false;
    Entry.JournalNamedFrom = NoOffset;
    Entry.FolderSyncPending = false;
    return true;
}

void TIniFile::UpdateFile()
{
    if (!MakeDurable())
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
    Apply(TWriteEdit{Names, CleanText(Value)});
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
void TIniBuffer::Apply(const TEdit& Edit)
{
    TPlan Plan = FImage->Plan(Edit);
    if (!Plan.Changed) {
        FFirstChanged = FBytes.size();
        return;
    }
    FFirstChanged = Plan.Offset;
    FBytes.resize(static_cast<std::size_t>(Plan.Offset));
    FBytes += Plan.Tail;
    FImage->Commit(std::move(Plan));
}

std::string TIniBuffer::ImageBytes() const
{
    return FImage->Bytes();
}

bool TIniBuffer::IsUtf8() const
{
    return FImage->Utf8();
}
