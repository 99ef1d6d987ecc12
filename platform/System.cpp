/*
 * Provides a UTF-8 string type with 1-based character indexing, conversion between UTF-8 and
 * Windows-1250 bytes, case folding limited to ASCII and the Windows-1250 letter pairs, fast
 * word-wide ASCII and common-prefix scans, and checked truncation and rounding to Int64. Each
 * AnsiString method that takes a character index walks from the first byte with SkipChar and
 * NextUtf8Char to find its byte offset, so indexed access costs time linear in the text. A byte
 * that does not begin a valid UTF-8 sequence counts as one character and is carried through
 * unchanged wherever text is copied or mapped. Range faults throw ERangeError, and bad
 * floating-point input throws EInvalidOp.
 */
#include "platform/System.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

// Holds the code point for each byte from 0x80 to 0xFF, indexed by byte minus 0x80; HighChar reads
// it forward and ToWindows1250Byte searches it backward.
const char16_t Windows1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

namespace {

// Byte of a code point in Windows-1250, or -1.
int ToWindows1250Byte(char32_t Ch)
{
    if (Ch < 0x80)
        return static_cast<int>(Ch);
    // Linear search: the result is 0x80 plus the first matching index, so each non-ASCII character
    // costs up to 128 comparisons.
    for (int i = 0; i < 128; ++i)
        if (Windows1250High[i] == Ch)
            return 0x80 + i;
    // Code points absent from the table give -1, and TryToWindows1250 writes '?' for them.
    return -1;
}

// The upper-case bytes of Windows-1250 whose lower case is the given partner byte.
struct TCasePair
{
    unsigned char Upper;
    unsigned char Lower;
};

// Byte pairs outside the regular 0xC0 to 0xDE block, where upper and lower case are not 0x20
// apart; FoldNonAscii checks these before that block.
const TCasePair Windows1250CasePairs[] = {
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
    {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE},
};

// Byte must be 0x80 or above, since the table index is Byte minus 0x80.
char32_t HighChar(unsigned char Byte)
{
    return Windows1250High[Byte - 0x80];
}

// Folds Ch through the Windows-1250 letter pairs: ToUpper picks the direction.
char32_t FoldNonAscii(char32_t Ch, bool ToUpper)
{
    // Pairs are compared as code points, so Ch must already be decoded.
    for (const TCasePair& Pair : Windows1250CasePairs) {
        const char32_t Upper = HighChar(Pair.Upper);
        const char32_t Lower = HighChar(Pair.Lower);
        if (ToUpper && Ch == Lower)
            return Upper;
        if (!ToUpper && Ch == Upper)
            return Lower;
    }
    // Upper byte B pairs with lower byte B + 0x20, e.g. 0xC1 with 0xE1; the loop stops at 0xDE, so
    // 0xDF and 0xFF are not folded here.
    for (int Byte = 0xC0; Byte <= 0xDE; ++Byte) {
        if (Byte == 0xD7)
            continue; // multiplication sign, and division sign at F7
        const char32_t Upper = HighChar(static_cast<unsigned char>(Byte));
        const char32_t Lower = HighChar(static_cast<unsigned char>(Byte + 0x20));
        if (ToUpper && Ch == Lower)
            return Upper;
        if (!ToUpper && Ch == Upper)
            return Lower;
    }
    // A code point with no partner, including any outside Windows-1250, comes back unchanged.
    return Ch;
}

// ASCII bytes skip decoding and are cast back to one char, so Map must return ASCII for ASCII
// input.
AnsiString MapChars(const std::string& Text, char32_t (*Map)(char32_t))
{
    std::string Out;
    Out.reserve(Text.size());
    std::size_t Offset = 0;
    while (Offset < Text.size()) {
        const unsigned char Lead = static_cast<unsigned char>(Text[Offset]);
        if (Lead < 0x80) {
            Out += static_cast<char>(Map(Lead));
            ++Offset;
            continue;
        }
        const std::size_t Start = Offset;
        const char32_t Ch = NextUtf8Char(Text, Offset);
        // A real U+FFFD in the text spans three bytes and is mapped normally; only a one-byte step
        // marks a stray byte.
        if (Ch == 0xFFFD && Offset - Start == 1)
            Out += Text[Start]; // keep a stray byte as it is
        else
            AppendUtf8(Out, Map(Ch));
    }
    return AnsiString(std::move(Out));
}

// Control bytes and space are blank; bytes of 0x80 and up never are, so trimming cannot split a
// UTF-8 sequence.
bool IsBlank(char Byte)
{
    return static_cast<unsigned char>(Byte) <= ' ';
}

// Steps Offset over one character; plain ASCII without decoding.
void SkipChar(std::string_view Data, std::size_t& Offset)
{
    // An invalid or truncated sequence steps a single byte, so a stray byte counts as one
    // character.
    if (static_cast<unsigned char>(Data[Offset]) < 0x80)
        ++Offset;
    else
        NextUtf8Char(Data, Offset);
}

// Steps Offset over Count characters, stopping at the end.
void SkipChars(std::string_view Data, std::size_t& Offset, int Count)
{
    for (int i = 0; i < Count && Offset < Data.size(); ++i)
        SkipChar(Data, Offset);
}

// Starts a 1-based character range at 1 at the earliest (the characters before position 1
// do not exist); false when nothing is left of it.
bool ClipRange(int& Index, int& Count)
{
    // Example: Index -1, Count 5 covers positions -1 to 3; Count becomes 5 + (-2) = 3 and Index 1,
    // leaving positions 1 to 3.
    if (Index < 1) {
        Count += Index - 1;
        Index = 1;
    }
    return Count > 0;
}

} // namespace

// ---- Characters and encodings -------------------------------------------------------------

char32_t UpCaseChar(char32_t Ch)
{
    // Other code points fold only through the Windows-1250 pairs.
    if (Ch < 0x80)
        return (Ch >= 'a' && Ch <= 'z') ? Ch - 32 : Ch;
    return FoldNonAscii(Ch, true);
}

char32_t LowCaseChar(char32_t Ch)
{
    if (Ch < 0x80)
        return (Ch >= 'A' && Ch <= 'Z') ? Ch + 32 : Ch;
    return FoldNonAscii(Ch, false);
}

// On an invalid lead byte, truncated sequence, bad continuation byte, overlong form, surrogate or
// value above U+10FFFF this returns U+FFFD and advances exactly one byte, which callers use to
// tell a stray byte from an encoded U+FFFD. Offset must be below Text.size().
char32_t NextUtf8Char(std::string_view Text, std::size_t& Offset)
{
    const auto ByteAt = [&](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
    const unsigned char Lead = ByteAt(Offset);
    if (Lead < 0x80) {
        ++Offset;
        return Lead;
    }
    int Extra = 0;
    char32_t Ch = 0;
    char32_t Least = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would exceed
    // U+10FFFF.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Extra = 1;
        Ch = Lead & 0x1F;
        Least = 0x80;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Extra = 2;
        Ch = Lead & 0x0F;
        Least = 0x800;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Extra = 3;
        Ch = Lead & 0x07;
        Least = 0x10000;
    } else {
        ++Offset;
        return 0xFFFD;
    }
    // The last continuation byte sits at Offset + Extra, which must lie inside the text.
    if (Offset + Extra >= Text.size()) {
        ++Offset;
        return 0xFFFD;
    }
    for (int i = 1; i <= Extra; ++i) {
        const unsigned char Next = ByteAt(Offset + i);
        if ((Next & 0xC0) != 0x80) {
            ++Offset;
            return 0xFFFD;
        }
        // Example: E2 82 AC gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
        // 0x20AC.
        Ch = (Ch << 6) | (Next & 0x3F);
    }
    // Least rejects overlong forms, e.g. E0 80 80, which decodes to 0 though it uses three bytes.
    if (Ch < Least || Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF)) {
        ++Offset;
        return 0xFFFD;
    }
    Offset += Extra + 1;
    return Ch;
}

// Surrogates and values above U+10FFFF are written as U+FFFD, so every branch emits a well-formed
// sequence.
void AppendUtf8(std::string& Out, char32_t Ch)
{
    if (Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF))
        Ch = 0xFFFD;
    if (Ch < 0x80) {
        Out += static_cast<char>(Ch);
    } else if (Ch < 0x800) {
        Out += static_cast<char>(0xC0 | (Ch >> 6));
        Out += static_cast<char>(0x80 | (Ch & 0x3F));
    } else if (Ch < 0x10000) {
        Out += static_cast<char>(0xE0 | (Ch >> 12));
        Out += static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Ch & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Ch >> 18));
        Out += static_cast<char>(0x80 | ((Ch >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Ch & 0x3F));
    }
}

namespace {

// Offset within a word of its first byte at or above 0x80, or 8 when there is none.
std::size_t FirstHighByte(std::uint64_t Word)
{
    // With little-endian loads the lowest set bit lies in the earliest high byte: a high byte at
    // offset 3 sets bit 31, and 31 / 8 = 3.
    static_assert(std::endian::native == std::endian::little, "words are read little-endian");
    // countr_zero of zero is 64, which gives 8 when no byte is high.
    return static_cast<std::size_t>(std::countr_zero(Word & 0x8080808080808080ULL)) / 8;
}

} // namespace

std::size_t AsciiPrefix(std::string_view Bytes)
{
    // Eight bytes at a time, the last few as one word too (padded with zeros, which are ASCII):
    // settings values and record lists run to thousands of bytes, and the recorder's names and
    // values, a few bytes each, are checked several times with every sample.
    std::size_t Offset = 0;
    for (; Offset + 8 <= Bytes.size(); Offset += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Bytes.data() + Offset, 8);
        const std::size_t High = FirstHighByte(Word);
        if (High < 8)
            return Offset + High;
    }
    if (Offset == Bytes.size())
        return Offset;
    // The tail is copied into a zeroed word, and padding zeros are never flagged, so any high byte
    // found lies within the real tail.
    std::uint64_t Tail = 0;
    std::memcpy(&Tail, Bytes.data() + Offset, Bytes.size() - Offset);
    const std::size_t High = FirstHighByte(Tail);
    return High < 8 ? Offset + High : Bytes.size();
}

std::size_t SharedPrefix(std::string_view A, std::string_view B)
{
    // A word at a time: edits of profile files compare whole sections with their new text,
    // and a record's sample lists run to kilobytes.
    const std::size_t Limit = std::min(A.size(), B.size());
    std::size_t Offset = 0;
    for (; Offset + 8 <= Limit; Offset += 8) {
        std::uint64_t WordA;
        std::uint64_t WordB;
        std::memcpy(&WordA, A.data() + Offset, 8);
        std::memcpy(&WordB, B.data() + Offset, 8);
        if (WordA != WordB) // the first differing byte is the lowest differing one
            return Offset + static_cast<std::size_t>(std::countr_zero(WordA ^ WordB)) / 8;
    }
    // Fewer than eight bytes remain, so they are compared one at a time.
    while (Offset < Limit && A[Offset] == B[Offset])
        ++Offset;
    return Offset;
}

bool IsValidUtf8(std::string_view Bytes)
{
    // Most text is ASCII throughout: one look at the prefix settles it.
    std::size_t Offset = AsciiPrefix(Bytes);
    while (Offset < Bytes.size()) {
        const std::size_t Start = Offset;
        const char32_t Ch = NextUtf8Char(Bytes, Offset);
        // U+FFFD written out takes three bytes; a one-byte step means an invalid byte.
        if (Ch == 0xFFFD && Offset - Start == 1)
            return false;
        // AsciiPrefix counts from the start of the substring, so its result is added to Offset.
        Offset += AsciiPrefix(Bytes.substr(Offset));
    }
    return true;
}

AnsiString FromWindows1250(std::string_view Bytes)
{
    // ASCII is the same in both: the leading run of it is copied whole.
    const std::size_t Ascii = AsciiPrefix(Bytes);
    std::string Out(Bytes.substr(0, Ascii));
    if (Ascii == Bytes.size())
        return AnsiString(std::move(Out));
    // Each high byte grows to two or three UTF-8 bytes; an eighth more is only an estimate, and
    // the string still grows as needed.
    Out.reserve(Bytes.size() + Bytes.size() / 8);
    for (const char Byte : Bytes.substr(Ascii)) {
        const unsigned char Code = static_cast<unsigned char>(Byte);
        if (Code < 0x80)
            Out += Byte;
        else
            AppendUtf8(Out, HighChar(Code));
    }
    return AnsiString(std::move(Out));
}

// Out is cleared first; each stray byte or code point missing from the table becomes '?', and the
// result is false if any did.
bool TryToWindows1250(const AnsiString& Text, std::string& Out)
{
    const std::string& Data = Text.StdString();
    Out.clear();
    Out.reserve(Data.size());
    bool AllHeld = true;
    std::size_t Offset = 0;
    while (Offset < Data.size()) {
        const unsigned char Lead = static_cast<unsigned char>(Data[Offset]);
        if (Lead < 0x80) {
            Out += Data[Offset++];
            continue;
        }
        const std::size_t Start = Offset;
        const char32_t Ch = NextUtf8Char(Data, Offset);
        const int Byte = (Ch == 0xFFFD && Offset - Start == 1) ? -1 : ToWindows1250Byte(Ch);
        if (Byte < 0) {
            Out += '?';
            AllHeld = false;
        } else {
            Out += static_cast<char>(Byte);
        }
    }
    return AllHeld;
}

// Runs the full conversion and discards the bytes.
bool IsWindows1250Representable(const AnsiString& Text)
{
    std::string Ignored;
    return TryToWindows1250(Text, Ignored);
}

// ---- AnsiString ---------------------------------------------------------------------------

AnsiString::AnsiString(const char* Text)
{
    // A null pointer gives an empty string.
    if (Text)
        FData = Text;
}

AnsiString::AnsiString(const char* Bytes, int ByteCount)
{
    // ByteCount counts bytes, not characters; zero or a negative count gives an empty string.
    if (Bytes && ByteCount > 0)
        FData.assign(Bytes, static_cast<std::size_t>(ByteCount));
}

AnsiString::AnsiString(char Ch) : FData(1, Ch) {}

// Stores one to four UTF-8 bytes, with surrogates and values above U+10FFFF stored as U+FFFD.
AnsiString::AnsiString(char32_t Ch)
{
    AppendUtf8(FData, Ch);
}

AnsiString::AnsiString(int Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(unsigned Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(long Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(unsigned long Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(long long Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(unsigned long long Value) : FData(std::to_string(Value)) {}
AnsiString::AnsiString(double Value) : AnsiString(FloatToStr(Value)) {}
AnsiString::AnsiString(long double Value) : AnsiString(FloatToStr(Value)) {}

// Walks the whole text, so each call is linear in its byte size.
int AnsiString::Length() const
{
    int Count = 0;
    std::size_t Offset = 0;
    while (Offset < FData.size()) {
        SkipChar(FData, Offset);
        ++Count;
    }
    return Count;
}

// Index counts characters from zero; an Index past the end gives FData.size(), and zero or less
// gives 0.
std::size_t AnsiString::ByteOffset(int Index) const
{
    std::size_t Offset = 0;
    SkipChars(FData, Offset, Index);
    return Offset;
}

// 1-based: finds the byte offset of character Index - 1 and decodes the character there, throwing
// ERangeError for zero, negatives or past the end.
char32_t AnsiString::operator[](int Index) const
{
    if (Index >= 1) {
        std::size_t Offset = ByteOffset(Index - 1);
        if (Offset < FData.size())
            return NextUtf8Char(FData, Offset);
    }
    throw ERangeError(SRangeError);
}

AnsiString::TCharRef::operator char32_t() const
{
    return static_cast<const AnsiString&>(FOwner)[FIndex];
}

// The whole encoded character is replaced, so the byte length may change; a stray byte is replaced
// alone, because NextUtf8Char steps one byte over it.
AnsiString::TCharRef& AnsiString::TCharRef::operator=(char32_t Ch)
{
    if (FIndex >= 1) {
        const std::size_t Start = FOwner.ByteOffset(FIndex - 1);
        if (Start < FOwner.FData.size()) {
            std::size_t End = Start;
            NextUtf8Char(FOwner.FData, End);
            std::string Encoded;
            AppendUtf8(Encoded, Ch);
            FOwner.FData.replace(Start, End - Start, Encoded);
            return *this;
        }
    }
    throw ERangeError(SRangeError);
}

// A Count past the end stops at the end, and an Index past the end gives an empty string because
// Start equals FData.size().
AnsiString AnsiString::SubString(int Index, int Count) const
{
    if (!ClipRange(Index, Count))
        return AnsiString();
    const std::size_t Start = ByteOffset(Index - 1);
    std::size_t End = Start;
    SkipChars(FData, End, Count);
    return AnsiString(FData.substr(Start, End - Start));
}

// Returns a 1-based character position, or 0 for an empty Sub or no match.
int AnsiString::Pos(const AnsiString& Sub) const
{
    if (Sub.FData.empty())
        return 0;
    std::size_t Found = FData.find(Sub.FData);
    // A match must start on a character boundary (a stray byte may sit inside a sequence).
    while (Found != std::string::npos) {
        std::size_t Offset = 0;
        int Index = 0;
        // Recounts characters from the start for each byte match; if the walk jumps past Found,
        // the match began inside a sequence and the next byte match is tried.
        while (Offset < Found) {
            SkipChar(FData, Offset);
            ++Index;
        }
        if (Offset == Found)
            return Index + 1;
        Found = FData.find(Sub.FData, Found + 1);
    }
    return 0;
}

AnsiString& AnsiString::Insert(const AnsiString& Str, int Index)
{
    // An Index below 1 inserts at the front; one past the length or beyond appends, since
    // ByteOffset stops at the end.
    const int Clipped = Index < 1 ? 1 : Index;
    FData.insert(ByteOffset(Clipped - 1), Str.FData);
    return *this;
}

AnsiString& AnsiString::Delete(int Index, int Count)
{
    // Unlike SubString, an index before the text deletes nothing: callers write
    // S.Delete(S.Pos(x), n) and rely on a missing x changing nothing.
    if (Index < 1 || Index > Length() || Count < 1)
        return *this;
    const std::size_t Start = ByteOffset(Index - 1);
    std::size_t End = Start;
    // A Count running past the end deletes through the end.
    SkipChars(FData, End, Count);
    FData.erase(Start, End - Start);
    return *this;
}

// Truncates on a character boundary or pads with ASCII spaces, so the result holds NewLength
// characters.
void AnsiString::SetLength(int NewLength)
{
    if (NewLength < 0)
        NewLength = 0;
    const int Current = Length();
    if (NewLength < Current)
        FData.resize(ByteOffset(NewLength));
    else
        FData.append(static_cast<std::size_t>(NewLength - Current), ' ');
}

AnsiString AnsiString::Trim() const
{
    std::size_t Start = 0;
    std::size_t End = FData.size();
    while (Start < End && IsBlank(FData[Start]))
        ++Start;
    while (End > Start && IsBlank(FData[End - 1]))
        --End;
    return AnsiString(FData.substr(Start, End - Start));
}

AnsiString AnsiString::TrimLeft() const
{
    std::size_t Start = 0;
    while (Start < FData.size() && IsBlank(FData[Start]))
        ++Start;
    return AnsiString(FData.substr(Start));
}

AnsiString AnsiString::TrimRight() const
{
    std::size_t End = FData.size();
    while (End > 0 && IsBlank(FData[End - 1]))
        --End;
    return AnsiString(FData.substr(0, End));
}

AnsiString AnsiString::UpperCase() const
{
    return MapChars(FData, UpCaseChar);
}

AnsiString AnsiString::LowerCase() const
{
    return MapChars(FData, LowCaseChar);
}

int AnsiString::ToInt() const
{
    return StrToInt(*this);
}

int AnsiString::ToIntDef(int Default) const
{
    return StrToIntDef(*this, Default);
}

double AnsiString::ToDouble() const
{
    return StrToFloat(*this);
}

// A Count of zero or less gives an empty string.
AnsiString AnsiString::StringOfChar(char32_t Ch, int Count)
{
    std::string One;
    AppendUtf8(One, Ch);
    std::string Out;
    for (int i = 0; i < Count; ++i)
        Out += One;
    return AnsiString(std::move(Out));
}

std::ostream& operator<<(std::ostream& Stream, const AnsiString& Text)
{
    return Stream << Text.StdString();
}

// ---- Sets and arithmetic ------------------------------------------------------------------

void RaiseSetRangeError(int /*Ordinal*/, int /*Low*/, int /*High*/)
{
    throw ERangeError(SRangeError);
}

namespace {

// static_cast drops the fraction toward zero, e.g. -2.9 gives -2; NaN fails both comparisons and
// throws, as do infinities.
template <class T>
Int64 TruncChecked(T Value)
{
    // 2^63 is exact in both types; anything at or beyond it does not fit.
    const T Limit = T(9223372036854775808.0L);
    if (!(Value > -Limit - 1 && Value < Limit))
        throw EInvalidOp(SInvalidOp);
    return static_cast<Int64>(Value);
}

template <class T>
Int64 RoundHalfEven(T Value)
{
    if (!std::isfinite(Value))
        throw EInvalidOp(SInvalidOp);
    const T Floor = std::floor(Value);
    const T Diff = Value - Floor; // exact for binary floating point
    T Result = Floor;
    if (Diff > T(0.5))
        Result = Floor + 1;
    else if (Diff == T(0.5) && std::fmod(Floor, T(2)) != 0)
        Result = Floor + 1;
    // Result is already whole, so only the range check can fail.
    return TruncChecked(Result);
}

} // namespace

// Throws EInvalidOp whenever TruncChecked rejects the value.
Int64 Trunc(double Value)
{
    return TruncChecked(Value);
}

Int64 Trunc(long double Value)
{
    return TruncChecked(Value);
}

// Rounds half to even, not away from zero: Round(0.5) is 0 and Round(1.5) is 2.
Int64 Round(double Value)
{
    return RoundHalfEven(Value);
}

Int64 Round(long double Value)
{
    return RoundHalfEven(Value);
}
