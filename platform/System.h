#pragma once

// The class library's basic unit: the string type, sets, date-time values, rounding and
// the Windows-1250 conversion used at file I/O. Pure C++, no toolkit.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

typedef std::uint8_t Byte;
typedef std::uint16_t Word;
typedef std::uint32_t LongWord;
typedef std::uint32_t Cardinal;
typedef std::int64_t Int64;

// A text in UTF-8 with the class library's 1-based API. Lengths, positions and indexes count
// characters (code points), not bytes, so Polish text behaves as it did in the 8-bit code page.
// A byte that is not part of valid UTF-8 counts as one character of its own (read as U+FFFD).
// Comparison operators compare code points (plain byte order of UTF-8); sorted lists use
// AnsiCompareText of SysUtils.h instead.
class AnsiString
{
public:
    // Writable view of one character, returned by the non-const operator[].
    class TCharRef
    {
    public:
        operator char32_t() const;
        TCharRef& operator=(char32_t Ch);
        TCharRef& operator=(const TCharRef& Other) { return *this = char32_t(Other); }
        friend bool operator==(const TCharRef& A, const TCharRef& B)
        {
            return char32_t(A) == char32_t(B);
        }

    private:
        friend class AnsiString;
        TCharRef(AnsiString& Owner, int Index) : FOwner(Owner), FIndex(Index) {}
        AnsiString& FOwner;
        int FIndex;
    };

    AnsiString() = default;
    AnsiString(const char* Text);            // nullptr gives an empty string
    AnsiString(const char* Bytes, int ByteCount);
    AnsiString(const std::string& Text) : FData(Text) {}
    AnsiString(std::string&& Text) : FData(std::move(Text)) {}
    explicit AnsiString(std::string_view Text) : FData(Text) {}
    AnsiString(char Ch);                     // one character (an ASCII byte)
    AnsiString(char32_t Ch);                 // one character given by its code point
    AnsiString(const TCharRef& Ch) : AnsiString(char32_t(Ch)) {}
    // Numbers become their decimal text (doubles as FloatToStr: 15 digits, DecimalSeparator).
    AnsiString(int Value);
    AnsiString(unsigned Value);
    AnsiString(long Value);
    AnsiString(unsigned long Value);
    AnsiString(long long Value);
    AnsiString(unsigned long long Value);
    AnsiString(double Value);
    AnsiString(long double Value);

    // Characters, not bytes.
    int Length() const;
    int ByteLength() const { return static_cast<int>(FData.size()); }
    bool IsEmpty() const { return FData.empty(); }
    const char* c_str() const { return FData.c_str(); }
    const std::string& StdString() const { return FData; }

    // 1-based; an index outside 1..Length() raises ERangeError.
    char32_t operator[](int Index) const;
    TCharRef operator[](int Index) { return TCharRef(*this, Index); }

    // Count characters from Index (1-based); the parts outside the string are clipped.
    AnsiString SubString(int Index, int Count) const;
    // Position (1-based) of the first occurrence of Sub, 0 when absent or Sub is empty.
    int Pos(const AnsiString& Sub) const;
    // Inserts Str before character Index (clipped to 1..Length()+1); returns *this.
    AnsiString& Insert(const AnsiString& Str, int Index);
    // Removes Count characters from Index (clipped); returns *this.
    AnsiString& Delete(int Index, int Count);
    // Cuts to NewLength characters or pads with blanks.
    void SetLength(int NewLength);

    // Characters <= blank are trimmed.
    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    // Fold ASCII and the Windows-1250 letters (Polish included).
    AnsiString UpperCase() const;
    AnsiString LowerCase() const;

    // StrToInt rules: EConvertError on anything but an integer.
    int ToInt() const;
    int ToIntDef(int Default) const;
    // StrToFloat rules (either decimal separator).
    double ToDouble() const;

    static AnsiString StringOfChar(char32_t Ch, int Count);

    AnsiString& operator+=(const AnsiString& Other)
    {
        FData += Other.FData;
        return *this;
    }

    friend AnsiString operator+(const AnsiString& A, const AnsiString& B)
    {
        return AnsiString(A.FData + B.FData);
    }
    friend bool operator==(const AnsiString& A, const AnsiString& B)
    {
        return A.FData == B.FData;
    }
    friend std::strong_ordering operator<=>(const AnsiString& A, const AnsiString& B)
    {
        return A.FData.compare(B.FData) <=> 0;
    }

private:
    // Byte offset of the character at 0-based character index Index (clipped to the end).
    std::size_t ByteOffset(int Index) const;

    std::string FData;
};

typedef AnsiString String;

std::ostream& operator<<(std::ostream& Stream, const AnsiString& Text);

template <>
struct std::hash<AnsiString>
{
    std::size_t operator()(const AnsiString& Text) const noexcept
    {
        return std::hash<std::string>()(Text.StdString());
    }
};

// ---- Characters and encodings -------------------------------------------------------------

// Upper and lower case of one code point: ASCII and the letters of Windows-1250
// (Š Ś Ť Ž Ź Ł Ą Ş Ż Ľ and À..Þ except ×); ß has no capital. Others are returned unchanged.
char32_t UpCaseChar(char32_t Ch);
char32_t LowCaseChar(char32_t Ch);

// Decodes the code point at byte Offset of Text and advances Offset past it; an invalid
// byte gives U+FFFD and advances by one.
char32_t NextUtf8Char(std::string_view Text, std::size_t& Offset);
// Appends Ch encoded as UTF-8.
void AppendUtf8(std::string& Out, char32_t Ch);

// True when Bytes is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view Bytes);
// Length of the leading run of ASCII bytes (below 0x80).
std::size_t AsciiPrefix(std::string_view Bytes);
// How many leading bytes A and B share.
std::size_t SharedPrefix(std::string_view A, std::string_view B);

// Code points of the Windows-1250 bytes 80..FF. The five unassigned bytes map to the C1
// control of the same value, so every byte string survives a round trip.
extern const char16_t Windows1250High[128];
// Windows-1250 bytes to UTF-8. Every byte has a meaning: the five unassigned bytes (81 83 88
// 90 98) become the C1 code points of the same value, so any byte string round-trips.
AnsiString FromWindows1250(std::string_view Bytes);
// UTF-8 to Windows-1250. Returns false when a character has no Windows-1250 byte (it is then
// written as '?'); Out holds the whole conversion either way.
bool TryToWindows1250(const AnsiString& Text, std::string& Out);
// True when every character of Text has a Windows-1250 byte.
bool IsWindows1250Representable(const AnsiString& Text);

// ---- Sets -----------------------------------------------------------------------------------

// A set of the ordinals Low..High of T (an enumeration or char type), stored as the class
// library stores it: one bit per ordinal, bytes from Low / 8 to High / 8.
template <class T, int Low, int High>
class Set
{
    static_assert(Low >= 0 && Low <= High && High <= 255, "sets hold ordinals 0..255");

public:
    Set() = default;
    Set(std::initializer_list<T> Elements)
    {
        for (const T Element : Elements)
            Include(Element);
    }

    bool Contains(T Element) const
    {
        const int Ordinal = static_cast<int>(Element);
        if (Ordinal < Low || Ordinal > High)
            return false;
        return (FBits[Slot(Ordinal)] >> (Ordinal % 8)) & 1U;
    }
    Set& Include(T Element)
    {
        const int Ordinal = CheckedOrdinal(Element);
        FBits[Slot(Ordinal)] = Byte(FBits[Slot(Ordinal)] | (1U << (Ordinal % 8)));
        return *this;
    }
    Set& Exclude(T Element)
    {
        const int Ordinal = static_cast<int>(Element);
        if (Ordinal >= Low && Ordinal <= High)
            FBits[Slot(Ordinal)] = Byte(FBits[Slot(Ordinal)] & ~(1U << (Ordinal % 8)));
        return *this;
    }
    Set& operator<<(T Element) { return Include(Element); }
    Set& operator>>(T Element) { return Exclude(Element); }

    bool Empty() const
    {
        for (const Byte Bits : FBits)
            if (Bits)
                return false;
        return true;
    }
    void Clear() { *this = Set(); }

    // Union, intersection and difference.
    friend Set operator+(Set A, const Set& B)
    {
        for (int i = 0; i < Size; ++i)
            A.FBits[i] = Byte(A.FBits[i] | B.FBits[i]);
        return A;
    }
    friend Set operator*(Set A, const Set& B)
    {
        for (int i = 0; i < Size; ++i)
            A.FBits[i] = Byte(A.FBits[i] & B.FBits[i]);
        return A;
    }
    friend Set operator-(Set A, const Set& B)
    {
        for (int i = 0; i < Size; ++i)
            A.FBits[i] = Byte(A.FBits[i] & ~B.FBits[i]);
        return A;
    }
    Set& operator+=(const Set& B) { return *this = *this + B; }
    Set& operator*=(const Set& B) { return *this = *this * B; }
    Set& operator-=(const Set& B) { return *this = *this - B; }
    friend bool operator==(const Set& A, const Set& B)
    {
        for (int i = 0; i < Size; ++i)
            if (A.FBits[i] != B.FBits[i])
                return false;
        return true;
    }

    // The members as bits, bit k standing for ordinal Low + k (for type information;
    // only ranges of up to 64 ordinals).
    std::uint64_t ToBits() const
    {
        static_assert(High - Low < 64, "ToBits needs a range of at most 64 ordinals");
        std::uint64_t Bits = 0;
        for (int Ordinal = Low; Ordinal <= High; ++Ordinal)
            if (Contains(static_cast<T>(Ordinal)))
                Bits |= std::uint64_t(1) << (Ordinal - Low);
        return Bits;
    }
    static Set FromBits(std::uint64_t Bits)
    {
        static_assert(High - Low < 64, "FromBits needs a range of at most 64 ordinals");
        Set Result;
        for (int Ordinal = Low; Ordinal <= High; ++Ordinal)
            if ((Bits >> (Ordinal - Low)) & 1U)
                Result.Include(static_cast<T>(Ordinal));
        return Result;
    }

    static constexpr int LowOrdinal = Low;
    static constexpr int HighOrdinal = High;

private:
    static constexpr int Size = High / 8 - Low / 8 + 1;
    static constexpr int Slot(int Ordinal) { return Ordinal / 8 - Low / 8; }
    static int CheckedOrdinal(T Element);

    Byte FBits[Size] = {};
};

// Including an ordinal outside the range raises ERangeError.
void RaiseSetRangeError(int Ordinal, int Low, int High);

template <class T, int Low, int High>
int Set<T, Low, High>::CheckedOrdinal(T Element)
{
    const int Ordinal = static_cast<int>(Element);
    if (Ordinal < Low || Ordinal > High)
        RaiseSetRangeError(Ordinal, Low, High);
    return Ordinal;
}

// ---- Date-time and arithmetic -----------------------------------------------------------------

// Days since 1899-12-30; the fraction is the time of day. Before that day the integer part is
// the day and the fraction's absolute value the time.
typedef double TDateTime;

// Toward zero; NaN, infinities and values beyond 64 bits raise EInvalidOp.
Int64 Trunc(double Value);
Int64 Trunc(long double Value);
// To nearest, halves to even.
Int64 Round(double Value);
Int64 Round(long double Value);

// Smaller and larger of two numbers; mixed types compare in their common type.
template <class A, class B>
constexpr std::common_type_t<A, B> Min(A Left, B Right)
{
    using T = std::common_type_t<A, B>;
    return T(Right) < T(Left) ? T(Right) : T(Left);
}

template <class A, class B>
constexpr std::common_type_t<A, B> Max(A Left, B Right)
{
    using T = std::common_type_t<A, B>;
    return T(Left) < T(Right) ? T(Right) : T(Left);
}
