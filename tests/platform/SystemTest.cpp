/*
 * Exercises the platform layer with GoogleTest: AnsiString, which holds UTF-8 but counts, indexes
 * and slices by character from position 1; conversion between that text and Windows-1250 bytes;
 * strict UTF-8 checks and word-at-a-time byte scans; the bit-packed Set template; and Round,
 * Trunc, Min and Max. Each test stands alone, sharing only the constant Polish string.
 * Table-driven tests pass every row through SCOPED_TRACE so a failure names the row that broke.
 */
#include "platform/System.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Nine of the letters (ż, ó, ł, ć, ę, ś, ą, ź, ń) take two bytes each, which is how 17 characters
// become 26 bytes.
const AnsiString Polish = "Zażółć gęślą jaźń"; // 17 characters, 26 bytes

} // namespace

TEST(AnsiString, CountsCharactersNotBytes)
{
    EXPECT_EQ(Polish.Length(), 17);
    EXPECT_EQ(Polish.ByteLength(), 26);
    EXPECT_EQ(AnsiString().Length(), 0);
    EXPECT_TRUE(AnsiString("").IsEmpty());
    // A stray byte (not UTF-8) counts as one character and survives untouched.
    const AnsiString Stray = std::string("a\xB3z");
    EXPECT_EQ(Stray.Length(), 3);
    // Position 2 is the lone 0xB3 byte, so the slice returns that raw byte rather than a
    // replacement character.
    EXPECT_EQ(Stray.SubString(2, 1).StdString(), "\xB3");
}

TEST(AnsiString, SubStringClipsAtBothEnds)
{
    struct TRow { int Index; int Count; const char* Expected; };
    // Clipping keeps the end position Index+Count-1 and trims the start: {0,3} spans positions
    // 0..2 and {-5,8} spans -5..2, and both clip to 1..2 to give "Za". A count of zero or below
    // gives an empty string.
    const TRow Rows[] = {
        {1, 6, "Zażółć"}, {3, 4, "żółć"}, {14, 10, "jaźń"}, {17, 1, "ń"},
        {18, 1, ""},      {0, 3, "Za"},   {-5, 8, "Za"},    {5, 0, ""},
        {5, -1, ""},      {1, 1000, "Zażółć gęślą jaźń"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Index) + "," + std::to_string(Row.Count));
        EXPECT_EQ(Polish.SubString(Row.Index, Row.Count), AnsiString(Row.Expected));
    }
}

TEST(AnsiString, PosAndIndexCountCharacters)
{
    // "Zażółć " is seven characters, so the g of "gęślą" sits at character 8 even though it is
    // byte 12. An empty needle reports 0, the same as not found.
    EXPECT_EQ(Polish.Pos("gęślą"), 8);
    EXPECT_EQ(Polish.Pos("ń"), 17);
    EXPECT_EQ(Polish.Pos("x"), 0);
    EXPECT_EQ(Polish.Pos(""), 0);

    EXPECT_EQ(Polish[3], U'ż');
    EXPECT_EQ(Polish[1], U'Z');
    EXPECT_THROW(Polish[0], ERangeError);
    EXPECT_THROW(Polish[18], ERangeError);

    AnsiString Text = Polish;
    // Assigning through the index replaces a two-byte letter with a one-byte letter and resizes
    // the text, and a plain char is accepted as well as a char32_t.
    Text[3] = U'z';
    Text[1] = 'L';
    EXPECT_EQ(Text, AnsiString("Lazółć gęślą jaźń"));
    // The first character of a translated text is a whole letter, not half of it.
    EXPECT_EQ(AnsiString("Ódw.").SubString(1, 1), AnsiString("Ó"));
    // Character 5 of "Zażółć" is ł, and the single character converts back to a one-character
    // string.
    EXPECT_EQ(AnsiString(Polish[5]), AnsiString("ł"));
}

TEST(AnsiString, InsertDeleteAndSetLengthWorkOnCharacters)
{
    AnsiString Text = "źdźbło";
    // Inserting at 3 puts the text before the third character. Delete(1,2) then removes "źd", and
    // Delete(4,100) cuts the count at the end of the five-character text.
    Text.Insert("ą", 3);
    EXPECT_EQ(Text, AnsiString("źdąźbło"));
    Text.Delete(1, 2);
    EXPECT_EQ(Text, AnsiString("ąźbło"));
    Text.Delete(4, 100);
    EXPECT_EQ(Text, AnsiString("ąźb"));
    // An index before the text deletes nothing (S.Delete(S.Pos(x), n) with no x).
    Text.Delete(0, 2);
    Text.Delete(-3, 10);
    Text.Delete(4, 1);
    EXPECT_EQ(Text, AnsiString("ąźb"));
    // An insert position past the end appends rather than throwing.
    Text.Insert("!", 99);
    EXPECT_EQ(Text, AnsiString("ąźb!"));
    Text.SetLength(2);
    EXPECT_EQ(Text, AnsiString("ąź"));
    Text.SetLength(4);
    // Growing the length pads with spaces.
    EXPECT_EQ(Text, AnsiString("ąź  "));
}

TEST(AnsiString, TrimsCharactersUpToBlank)
{
    // Trimming removes every character at or below the space, so \x01 and \x1F go along with tab,
    // CR and LF, while Ł stops the scan.
    const AnsiString Text = std::string("\t\r\n \x01 Łódź \x1F\n");
    EXPECT_EQ(Text.Trim(), AnsiString("Łódź"));
    EXPECT_EQ(Text.TrimLeft(), AnsiString(std::string("Łódź \x1F\n")));
    EXPECT_EQ(Text.TrimRight(), AnsiString(std::string("\t\r\n \x01 Łódź")));
    // The no-break space is above blank, as in the code page.
    EXPECT_EQ(AnsiString("\u00A0x ").Trim(), AnsiString("\u00A0x"));
}

TEST(AnsiString, FoldsCaseOfWindows1250Letters)
{
    struct TRow { const char* Lower; const char* Upper; };
    const TRow Rows[] = {
        {"ąćęłńóśźż", "ĄĆĘŁŃÓŚŹŻ"},
        {"zażółć gęślą jaźń 123", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ 123"},
        {"šťžľşŕáâăäĺçčéëěíîďđňôőöřůúűüýţ", "ŠŤŽĽŞŔÁÂĂÄĹÇČÉËĚÍÎĎĐŇÔŐÖŘŮÚŰÜÝŢ"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Lower);
        EXPECT_EQ(AnsiString(Row.Lower).UpperCase(), AnsiString(Row.Upper));
        EXPECT_EQ(AnsiString(Row.Upper).LowerCase(), AnsiString(Row.Lower));
    }
    // No case: sharp s, multiplication and division signs, letters outside the code page.
    EXPECT_EQ(AnsiString("ß×÷ÿя").UpperCase(), AnsiString("ß×÷ÿя"));
    EXPECT_EQ(AnsiString("×÷Я").LowerCase(), AnsiString("×÷Я"));
}

TEST(AnsiString, ConvertsNumbersWithTheFormatSettings)
{
    EXPECT_EQ(AnsiString(-42), AnsiString("-42"));
    EXPECT_EQ(AnsiString(4294967295U), AnsiString("4294967295"));
    EXPECT_EQ(AnsiString(38425.0), AnsiString("38425"));
    // The sum is held as 0.30000000000000004 but prints as "0,3", using the comma from the format
    // settings as the decimal separator.
    EXPECT_EQ(AnsiString(0.1 + 0.2), AnsiString("0,3"));
    EXPECT_EQ(AnsiString('x') + AnsiString(U'ł'), AnsiString("xł"));
    // A leading space is accepted, but a trailing one makes the text invalid, so ToIntDef returns
    // its default.
    EXPECT_EQ(AnsiString(" 17").ToInt(), 17);
    EXPECT_EQ(AnsiString("17 ").ToIntDef(-1), -1);
    EXPECT_DOUBLE_EQ(AnsiString("2,5").ToDouble(), 2.5);
    // Only the comma from the format settings counts as a decimal separator, so a point is a
    // conversion error.
    EXPECT_THROW(AnsiString("2.5").ToDouble(), EConvertError);
}

TEST(AnsiString, ComparesAndConcatenates)
{
    AnsiString Text = "ab";
    Text += "ć";
    EXPECT_EQ(Text + "d", AnsiString("abćd"));
    EXPECT_EQ("<" + Text, AnsiString("<abć"));
    EXPECT_NE(Text, AnsiString("ABĆ"));
    EXPECT_LT(AnsiString("a"), AnsiString("b"));
    EXPECT_LT(AnsiString("z"), AnsiString("ą")); // plain code-point order
    // A null pointer builds the empty string instead of failing.
    EXPECT_EQ(AnsiString(nullptr), AnsiString());
    EXPECT_STREQ(AnsiString("ąb").c_str(), "ąb");
}

TEST(Windows1250, RoundTripsEveryByte)
{
    std::string AllBytes;
    for (int Byte = 0; Byte < 256; ++Byte)
        AllBytes += static_cast<char>(Byte);

    // Each of the 256 byte values, control bytes included, becomes exactly one character, and
    // converting back reproduces the bytes exactly.
    const AnsiString Text = FromWindows1250(AllBytes);
    std::string Back;

    EXPECT_TRUE(IsValidUtf8(Text.StdString()));
    EXPECT_EQ(Text.Length(), 256);
    EXPECT_TRUE(TryToWindows1250(Text, Back));
    EXPECT_EQ(Back, AllBytes);
}

TEST(Windows1250, MapsPolishLettersToTheirBytes)
{
    std::string Bytes;

    // The conversion succeeds only when every character has a byte in the code page.
    EXPECT_TRUE(TryToWindows1250("ĄĆĘŁŃÓŚŹŻąćęłńóśźż€„”", Bytes));

    EXPECT_EQ(Bytes, "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"
                     "\x80\x84\x94");
    EXPECT_EQ(FromWindows1250("\xA3\xF3\x64\x9F"), AnsiString("Łódź"));
}

TEST(Windows1250, ReportsCharactersItCannotHold)
{
    struct TRow { const char* Text; const char* Bytes; };
    const TRow Rows[] = {
        {"Привет", "??????"},
        {"a😀b", "a?b"},
        {"ÿ½", "??"},
        {"a\xC5" "b", "a?b"}, // a broken sequence is not text either
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        std::string Bytes;
        // The call still fills Bytes while returning false: each character that cannot be held
        // becomes one '?', so the four-byte emoji and the lone lead byte 0xC5 each leave a single
        // '?'.
        EXPECT_FALSE(TryToWindows1250(Row.Text, Bytes));
        EXPECT_EQ(Bytes, Row.Bytes);
        EXPECT_FALSE(IsWindows1250Representable(Row.Text));
    }
}

TEST(Windows1250, ValidatesUtf8Strictly)
{
    struct TRow { std::string Bytes; bool Valid; };
    // A NUL inside the string counts as valid text, and so does a leading byte-order mark.
    const TRow Rows[] = {
        {"", true},
        {"plain ASCII", true},
        {"zażółć", true},
        {"\xF0\x9F\x98\x80", true},             // outside the BMP
        {"\xB3\xF3", false},                    // Windows-1250 bytes
        {"\xC5", false},                        // cut short
        {"\xC0\xAF", false},                    // overlong '/'
        {"\xE0\x80\xAF", false},                // overlong, three bytes
        {"\xED\xA0\x80", false},                // surrogate
        {"\xF4\x90\x80\x80", false},            // past U+10FFFF
        {"\xEF\xBB\xBF" "abc", true},           // byte-order mark
        {std::string("a\0b", 3), true},
        {"0123456789\xB3", false},             // past a whole word of ASCII
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Bytes);
        EXPECT_EQ(IsValidUtf8(Row.Bytes), Row.Valid);
    }
}

namespace {

enum TStyle { stBold, stItalic, stUnderline, stStrike };
typedef Set<TStyle, stBold, stStrike> TStyles;

enum TEvent { evA, evB, evC, evD, evE, evF, evG, evH, evI };
typedef Set<TEvent, evA, evI> TEvents;

} // namespace

// The prefix is read a word at a time: the first non-ASCII byte counts wherever it falls in a
// word, and the last few bytes after the whole words too.
TEST(Windows1250, AsciiPrefixStopsAtTheFirstHighByte)
{
    struct TRow { std::string Bytes; std::size_t Prefix; };
    // NUL and 0x7F are still ASCII, so the last row counts all ten bytes. In the row with two high
    // bytes, the scan stops at the first one, at 2.
    const TRow Rows[] = {
        {"", 0},
        {"abc", 3},
        {"abcdefgh", 8},
        {"abcdefghijklmnopq", 17},
        {"\x80" "bcdefghij", 0},
        {"abcdefg\xFF" "ij", 7},
        {"abcdefgh\xC5\x81", 8},
        {"abcdefghijklmno\xB3", 15},
        {"abcdefghijk\xB3", 11},
        {"ab\xB3" "defghijk\xB3", 2},
        {std::string("\0\0\0\0\0\0\0\0\0\x7F", 10), 10},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Bytes);
        EXPECT_EQ(AsciiPrefix(Row.Bytes), Row.Prefix);
    }
}

TEST(SharedPrefix, FindsTheFirstDifferingByteInAndAcrossWords)
{
    struct TRow { std::string A; std::string B; std::size_t Shared; };
    // Each row is checked in both argument orders. When one string is a prefix of the other, the
    // answer is the shorter length, 10. An embedded NUL is compared like any other byte, so the
    // result is 3.
    const TRow Rows[] = {
        {"", "", 0},
        {"abc", "", 0},
        {"abc", "abd", 2},
        {"abcdefgh", "abcdefgh", 8},
        {"abcdefgh", "abcdefgX", 7},
        {"abcdefgh", "Xbcdefgh", 0},
        {"abcdefghijklmnopq", "abcdefghijklmnopQ", 16},
        {"abcdefghijkl", "abcdefghiXkl", 9},
        {"abcdefghij", "abcdefghijklmno", 10},
        {std::string("ab\0d", 4), std::string("ab\0e", 4), 3},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.A + " / " + Row.B);
        EXPECT_EQ(SharedPrefix(Row.A, Row.B), Row.Shared);
        EXPECT_EQ(SharedPrefix(Row.B, Row.A), Row.Shared);
    }
}

TEST(Set, IncludesExcludesAndCombines)
{
    TStyles Styles;
    EXPECT_TRUE(Styles.Empty());

    Styles << stBold << stUnderline;
    EXPECT_TRUE(Styles.Contains(stBold));
    EXPECT_FALSE(Styles.Contains(stItalic));
    Styles >> stBold >> stItalic; // excluding a missing member is harmless
    EXPECT_EQ(Styles, TStyles{stUnderline});

    const TStyles Union = TStyles{stBold} + TStyles{stItalic, stUnderline};
    EXPECT_EQ(Union, (TStyles{stBold, stItalic, stUnderline}));
    EXPECT_EQ(Union * (TStyles{stItalic, stStrike}), TStyles{stItalic});
    EXPECT_EQ(Union - TStyles{stBold}, (TStyles{stItalic, stUnderline}));
    EXPECT_NE(Union, TStyles{});
    // Bit n stands for the member n places after stBold. Bold, Italic and Underline set bits 0 to
    // 2, and 0b1010 sets bits 1 and 3, which are Italic and Strike.
    EXPECT_EQ(Union.ToBits(), 0b0111U);
    EXPECT_EQ(TStyles::FromBits(0b1010), (TStyles{stItalic, stStrike}));
}

TEST(Set, TakesTheStorageSizeOfItsRange)
{
    // Four styles fit in one byte, and nine events need a second byte.
    EXPECT_EQ(sizeof(TStyles), 1U);
    EXPECT_EQ(sizeof(TEvents), 2U);
    EXPECT_EQ(sizeof(Set<char, 'A', 'Z'>), 4U); // bytes 8..11

    // Including a value outside 2..5 throws, but asking whether it is contained just answers
    // false.
    EXPECT_THROW((Set<int, 2, 5>().Include(6)), ERangeError);
    EXPECT_FALSE((Set<int, 2, 5>().Contains(6)));
}

TEST(Round, TakesHalvesToEven)
{
    struct TRow { double Value; Int64 Rounded; Int64 Truncated; };
    // 1e15 is below 2^53, so 1e15+0.5 is held exactly, and as a half it rounds to the even value
    // 1e15. 2.4999999 and 2.5000001 are not halves and round normally.
    const TRow Rows[] = {
        {0.5, 0, 0},      {1.5, 2, 1},     {2.5, 2, 2},   {3.5, 4, 3},
        {-0.5, 0, 0},     {-1.5, -2, -1},  {-2.5, -2, -2}, {2.4999999, 2, 2},
        {2.5000001, 3, 2}, {-1.7, -2, -1}, {1e15 + 0.5, 1000000000000000, 1000000000000000},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        EXPECT_EQ(Round(Row.Value), Row.Rounded);
        EXPECT_EQ(Round(static_cast<long double>(Row.Value)), Row.Rounded);
        EXPECT_EQ(Trunc(Row.Value), Row.Truncated);
    }
    EXPECT_THROW(Round(std::nan("")), EInvalidOp);
    // 1e19 is above the largest Int64, about 9.22e18, so Trunc throws rather than wrapping.
    EXPECT_THROW(Trunc(1e19), EInvalidOp);
    EXPECT_THROW(Trunc(-INFINITY), EInvalidOp);
}

TEST(MinMax, CompareInTheCommonType)
{
    EXPECT_EQ(Min(3, 7), 3);
    EXPECT_EQ(Max(3, 7LL), 7LL);
    // An int and a double are compared as doubles, so the result keeps the 0.5.
    EXPECT_DOUBLE_EQ(Max(2, 2.5), 2.5);
    // Round(2.5) gives the even value 2, which is then compared with 5.
    EXPECT_EQ(Min(Round(2.5), 5), 2);
}
