/*
 * Pins down the system-utility layer against the behaviour of the class library it follows. It
 * covers integer and float parsing and printing under a comma decimal separator, Format
 * directives, exception messages and hierarchy, case folding and Polish collation of UTF-8 text,
 * and dates counted in days from 1899-12-30. It also covers replaceable clocks, path and file
 * functions in the working directory, and program parameters. Tests that change the shared
 * settings record restore it through TSettingsGuard. Tests that install a clock or tick source put
 * nullptr back before reading the real one.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// Restores the one format-settings record after a test changed it.
class TSettingsGuard
{
public:
    // Assigning a default-constructed record brings back every default, including values tests set
    // through names such as DecimalSeparator, TimeSeparator and LongMonthNames.
    ~TSettingsGuard() { FormatSettings = TFormatSettings(); }
};

// Runs Action and returns the message of the thrown E as a std::string, so it compares with plain
// literals. If nothing is thrown, a marker text makes the comparison fail instead of ending the
// test. Exceptions of other types propagate.
template <class E>
std::string MessageOf(void (*Action)())
{
    try {
        Action();
    } catch (const E& Error) {
        return Error.Message().StdString();
    }
    return "(nothing raised)";
}

} // namespace

// ---- Integers ---------------------------------------------------------------------------

TEST(StrToInt, AcceptsBlanksSignDecimalAndHex)
{
    struct TRow { const char* Text; int Expected; };
    // One leading run of blanks and one sign are allowed, and $ starts hex. Up to eight hex digits
    // wrap to 32-bit two's complement, so $FFFFFFFF is -1. The minimum is written as an expression
    // because the literal 2147483648 does not fit an int.
    const TRow Rows[] = {
        {"42", 42},          {"  -7", -7},        {"+0", 0},         {"007", 7},
        {"$1F", 31},         {"$ff", 255},        {"-$10", -16},     {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(StrToInt(Row.Text), Row.Expected);
    }
}

TEST(StrToInt, RejectsEverythingElseWithTheClassLibraryMessage)
{
    // Refused: trailing blanks or a tab, a lone sign or $, inner separators, decimals and
    // exponents, the 0x prefix, a sign after $, a non-ASCII digit, and anything past the 32-bit
    // range. StrToIntDef returns its fallback for each of these texts instead of throwing.
    for (const char* Text : {"", " ", "+", "-", "$", "12a", "42 ", "1,5", "1.5", "1e3", "0x10",
                             "\t5", "2147483648", "-2147483649", "$100000000", "- 5", "$-1",
                             "١"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(StrToInt(Text), EConvertError);
        EXPECT_EQ(StrToIntDef(Text, -99), -99);
    }
    // The message quotes the whole input text.
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt("12a"); }),
              "'12a' is not a valid integer value");
}

TEST(StrToInt64, ReadsTheWholeRange)
{
    // The 64-bit reader takes the full signed range, and 16 hex digits wrap the same way as 8 do
    // in the 32-bit reader. One past the maximum is refused.
    EXPECT_EQ(StrToInt64("9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 5), 5);
}

TEST(IntToHex, PadsAndShowsTwosComplement)
{
    // The width is a minimum digit count: 255 with 4 gives 00FF, and longer values are never cut,
    // so 0xABCDEF keeps all six digits.
    EXPECT_EQ(IntToHex(255, 4), AnsiString("00FF"));
    EXPECT_EQ(IntToHex(0xABCDEF, 2), AnsiString("ABCDEF"));
    // Negative values print as two's complement of their own type: 8 digits for an int and 16 for
    // an Int64, even with width 0.
    EXPECT_EQ(IntToHex(-1, 2), AnsiString("FFFFFFFF"));
    EXPECT_EQ(IntToHex(Int64(-2), 0), AnsiString("FFFFFFFFFFFFFFFE"));
    EXPECT_EQ(IntToStr(-2147483647 - 1), AnsiString("-2147483648"));
}

// ---- Floating point ---------------------------------------------------------------------

TEST(FloatToStr, WritesFifteenDigitsWithTheDecimalComma)
{
    struct TRow { double Value; const char* Expected; };
    // Values are rounded to 15 significant digits, and trailing zeros and a bare separator are
    // dropped. 1/3 shows fifteen 3s, 2/3 rounds its last digit to 7, and 0.1+0.2 reads 0,3.
    // 45000.41666666666 keeps 5 integer and 10 decimal digits. Negative zero prints as 0. The
    // exponent form starts at 1e15 and below 0.0001, with no plus sign or padding.
    const TRow Rows[] = {
        {38425, "38425"},
        {0.5, "0,5"},
        {-0.25, "-0,25"},
        {0, "0"},
        {-0.0, "0"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.1 + 0.2, "0,3"},
        {45000.41666666666, "45000,4166666667"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1,23456789012346E17"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1,5E-7"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Expected);
        EXPECT_EQ(FloatToStr(Row.Value), AnsiString(Row.Expected));
    }
}

TEST(FloatToStr, UsesTheSeparatorOfTheSettings)
{
    TSettingsGuard Guard;
    // The global separator drives both printing and parsing, so a comma no longer parses; the
    // guard restores it at the end of the test.
    DecimalSeparator = '.';

    EXPECT_EQ(FloatToStr(45000.5), AnsiString("45000.5"));
    EXPECT_DOUBLE_EQ(StrToFloat("45000.5"), 45000.5);
    EXPECT_THROW(StrToFloat("45000,5"), EConvertError);
}

TEST(FloatToStr, SettingsGivenToTheCallWinOverTheGlobalOnes)
{
    // A default record starts with the same defaults as the global one. Passing it to a call
    // overrides the globals for that call only, as the last check confirms.
    TFormatSettings Dot;
    Dot.DecimalSeparator = '.';
    Dot.ThousandSeparator = ',';

    EXPECT_EQ(FloatToStr(-0.125, Dot), AnsiString("-0.125"));
    // ffNumber groups thousands with the record's ThousandSeparator and pads to Digits decimals.
    EXPECT_EQ(FloatToStrF(1234.5L, ffNumber, 15, 2, Dot), AnsiString("1,234.50"));
    EXPECT_EQ(FloatToStrF(1.5e-7L, ffGeneral, 7, 0, Dot), AnsiString("1.5E-7"));
    double Value = 0;
    // TryStrToFloat trims surrounding blanks and reports failure by returning false rather than
    // throwing.
    EXPECT_TRUE(TryStrToFloat(" 2.5 ", Value, Dot));
    EXPECT_EQ(Value, 2.5);
    EXPECT_FALSE(TryStrToFloat("2,5", Value, Dot));
    EXPECT_EQ(FloatToStr(2.5), AnsiString("2,5")) << "the global settings are untouched";
}

TEST(StrToFloat, ReadsWhatTheClassLibraryReads)
{
    struct TRow { const char* Text; double Expected; };
    // Accepted: surrounding blanks, a missing integer or fractional part, a plus sign, either
    // exponent letter, a signed exponent and leading zeros. An exponent that underflows gives 0,
    // not an error.
    const TRow Rows[] = {
        {"1,5", 1.5},    {"  -2,5e3  ", -2500}, {",5", 0.5},   {"5,", 5},
        {"+7", 7},       {"1E-2", 0.01},         {"1e-400", 0},         {"1e+2", 100}, {"0045000,4166666667", 45000.4166666667},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_DOUBLE_EQ(StrToFloat(Row.Text), Row.Expected);
    }
    // Rejected: a lone separator, the dot under comma settings, repeated separators, an exponent
    // without mantissa or digits, inner blanks, INF, NAN, hex floats, and an exponent that
    // overflows the double range.
    for (const char* Text : {"", " ", ",", "1.5", "1,5,", "1,,5", "e3", "1e", "1e+", "abc",
                             "1 5", "INF", "NAN", "0x1p3", "1e999"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(StrToFloat(Text), EConvertError);
        EXPECT_DOUBLE_EQ(StrToFloatDef(Text, -1), -1);
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToFloat("1.5"); }),
              "'1.5' is not a valid floating point value");
}

TEST(StrToFloat, ReadsBackEveryFifteenDigitText)
{
    // For each value, reprinting the parsed text gives the same text, and the parsed value is
    // within a relative 1e-14 of the original.
    for (const double Value : {45000.4166666667, 1.0 / 7, 123456.789012345, -9.87654321e-12}) {
        const AnsiString Text = FloatToStr(Value);
        SCOPED_TRACE(Text.StdString());
        EXPECT_EQ(FloatToStr(StrToFloat(Text)), Text);
        EXPECT_NEAR(StrToFloat(Text), Value, std::fabs(Value) * 1e-14);
    }
}

TEST(FloatToStrF, FormatsFixedExponentAndNumber)
{
    struct TRow { double Value; TFloatFormat Format; int Precision; int Digits; const char* Expected; };
    // Precision counts significant digits, so 1.23456789 at precision 3 becomes 1,23 before
    // padding to six decimals. Digits gives decimals for ffFixed and ffNumber, and the minimum
    // exponent digits for ffExponent: 2 gives E+03, while 0 gives E-4 unpadded. A negative value
    // that rounds to zero loses its sign. By default ffNumber groups with a no-break space.
    const TRow Rows[] = {
        {3.14159, ffFixed, 15, 2, "3,14"},
        {2.5, ffFixed, 15, 0, "3"},        // halves go away from zero
        {-2.5, ffFixed, 15, 0, "-3"},
        {0.125, ffFixed, 15, 2, "0,13"},
        {2.675, ffFixed, 15, 2, "2,67"},   // the double lies below the half
        {9.996, ffFixed, 15, 2, "10,00"},
        {0.006, ffFixed, 15, 2, "0,01"},
        {-0.001, ffFixed, 15, 2, "0,00"},
        {1.23456789, ffFixed, 3, 6, "1,230000"},
        {1e20, ffFixed, 15, 2, "1E+20"},  // more integer digits than the precision
        {12.5, ffFixed, 18, 3, "12,500"},
        {1234.5, ffExponent, 4, 2, "1,235E+03"},
        {1, ffExponent, 15, 3, "1,00000000000000E+000"},
        {-0.00012, ffExponent, 2, 0, "-1,2E-4"},
        {1234567.891, ffNumber, 15, 2, "1\u00A0234\u00A0567,89"},
        {-999.5, ffNumber, 15, 0, "-1\u00A0000"},
        {0.5, ffGeneral, 15, 0, "0,5"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Expected);
        EXPECT_EQ(FloatToStrF(Row.Value, Row.Format, Row.Precision, Row.Digits),
                  AnsiString(Row.Expected));
    }
}

// ---- Format -----------------------------------------------------------------------------

TEST(Format, FillsDirectivesWithWidthPrecisionAndIndex)
{
    // Width pads on the left unless - is given. Precision on %d is a minimum digit count not
    // counting the sign, giving -007. %u reads -1 as 32-bit unsigned, and %x prints upper-case
    // hex. For %s, width and precision count UTF-8 characters, not bytes, so źdźbło cut to two
    // gives źd.
    struct TRow { const char* Fmt; std::vector<TVarRec> Args; const char* Expected; };
    // %f uses two decimals by default and rounds halves away from zero (0.25 to 0,3), and it
    // accepts an integer. %g prints like FloatToStr, %e uses 15 digits and three exponent digits,
    // and %n groups thousands. N: picks an argument, and later plain directives continue after it,
    // so the index row yields b a b. Each * takes width or precision from the next argument: 4
    // pads 5, then 6 and 1 format 1.25.
    const TRow Rows[] = {
        {"%d items", {42}, "42 items"},
        {"[%5d|%-5d|%.3d]", {7, 7, -7}, "[    7|7    |-007]"},
        {"%u %x %.4x", {-1, 255, 10}, "4294967295 FF 000A"},
        {"%s/%s", {"ąb", AnsiString("ć")}, "ąb/ć"},
        {"[%4s|%-4s|%.2s]", {"ó", "ż", "źdźbło"}, "[   ó|ż   |źd]"},
        {"%f %.1f %.0f", {2.5, 0.25, 2.5}, "2,50 0,3 3"},
        {"%g %g", {0.5, 1e20}, "0,5 1E20"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.2n", {1234567.5}, "1\u00A0234\u00A0567,50"},
        {"%f", {3}, "3,00"},
        {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
        {"%*d|%-*.*f", {4, 5, 6, 1, 1.25}, "   5|1,3   "},
        {"100%%", {}, "100%"},
        {"Win32 Error.  Code: %d.\n%s", {2, "x"}, "Win32 Error.  Code: 2.\nx"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Fmt);
        // Format takes a braced argument list, so each row's vector is spread into a literal list
        // by its size; the default branch reads exactly five elements.
        const AnsiString Text = [&] {
            switch (Row.Args.size()) {
            case 0: return Format(Row.Fmt, {});
            case 1: return Format(Row.Fmt, {Row.Args[0]});
            case 2: return Format(Row.Fmt, {Row.Args[0], Row.Args[1]});
            case 3: return Format(Row.Fmt, {Row.Args[0], Row.Args[1], Row.Args[2]});
            default:
                return Format(Row.Fmt, {Row.Args[0], Row.Args[1], Row.Args[2], Row.Args[3],
                                        Row.Args[4]});
            }
        }();
        EXPECT_EQ(Text, AnsiString(Row.Expected));
    }
}

TEST(Format, RejectsMismatchedAndMissingArguments)
{
    // A type mismatch either way, too few arguments, an unknown directive letter and a trailing
    // lone percent sign each raise EConvertError.
    EXPECT_THROW(Format("%d", {"x"}), EConvertError);
    EXPECT_THROW(Format("%s", {5}), EConvertError);
    EXPECT_THROW(Format("%d %d", {5}), EConvertError);
    EXPECT_THROW(Format("%q", {5}), EConvertError);
    EXPECT_THROW(Format("50%", {}), EConvertError);
    // The message quotes the whole format text.
    EXPECT_EQ(MessageOf<EConvertError>([] { Format("%d", {1.5}); }),
              "Format '%d' invalid or incompatible with argument");
}

// ---- Exceptions -------------------------------------------------------------------------

TEST(Exception, BuildsMessagesAndKeepsTheHierarchy)
{
    // The constructor fills the arguments into the message template given first, and what()
    // returns the same text as Message().
    const EFOpenError Open(SFOpenError, {"./data/dane_001.ini"});
    EXPECT_EQ(Open.Message(), AnsiString("Cannot open file ./data/dane_001.ini"));
    EXPECT_STREQ(Open.what(), "Cannot open file ./data/dane_001.ini");
    EXPECT_EQ(EListError(SListIndexError, {5}).Message(), AnsiString("List index out of bounds (5)"));
    EXPECT_EQ(EResNotFound(SResNotFound, {"YON"}).Message(), AnsiString("Resource YON not found"));

    // Catching through a base type proves the derivation of each class.
    EXPECT_THROW(throw EStringListError(SDuplicateString), EListError);
    EXPECT_THROW(throw EReadError(SReadError), EStreamError);
    EXPECT_THROW(throw EFCreateError(SFCreateError, {"x"}), Exception);
    EXPECT_EQ(MessageOf<EAbort>([] { Abort(); }), "Operation aborted");
}

TEST(Exception, RaisesTheLastSystemErrorWithItsCode)
{
    try {
        // The code given becomes ErrorCode, and the message shows its number (2 for ENOENT here)
        // followed by its system text; FAIL runs only if nothing is thrown.
        RaiseLastOSError(ENOENT);
        FAIL();
    } catch (const EWin32Error& Error) {
        EXPECT_EQ(Error.ErrorCode(), ENOENT);
        EXPECT_EQ(Error.Message(),
                  AnsiString("Win32 Error.  Code: 2.\nNo such file or directory"));
    }
    EXPECT_EQ(SysErrorMessage(EACCES), AnsiString("Permission denied"));
    // GetLastError returns the value last stored by SetLastError.
    SetLastError(EIO);
    EXPECT_EQ(GetLastError(), EIO);
}

// ---- Strings ----------------------------------------------------------------------------

TEST(TextKey, KeysAreEqualExactlyWhenTheTextsAreSame)
{
    struct TRow
    {
        const char* A;
        const char* B;
    };
    // Stray bytes read as one replacement character each, as CompareText reads them.
    const TRow Rows[] = {
        {"Label21", "LABEL21"}, {"zażółć", "ZAŻÓŁĆ"}, {"ą", "a"},         {"ab", "abc"},
        {"", ""},               {"", "a"},            {"a\xff", "A\xfe"}, {"\xff", "\xef\xbf\xbd"},
        {"\xc4", "\xc4\x85"},  {"x\xc4", "X\xc4"},   {"Ł_1", "ł_2"},
    };
    // Checked both ways round: two texts give equal keys exactly when SameText calls them equal,
    // including prefixes, empty texts, non-Polish differences and bad bytes.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.A) + " / " + Row.B);
        EXPECT_EQ(TextKey(Row.A) == TextKey(Row.B), SameText(Row.A, Row.B));
        EXPECT_EQ(TextKey(Row.B) == TextKey(Row.A), SameText(Row.B, Row.A));
    }
}

TEST(CompareText, IgnoresCaseOfPolishLetters)
{
    // CompareText folds Polish letters as well as ASCII but then orders by code, not by alphabet.
    // So ą and a differ, and a longer text with an equal start is greater.
    EXPECT_EQ(CompareText("ZAŻÓŁĆ", "zażółć"), 0);
    EXPECT_TRUE(SameText("Pacjent_001", "PACJENT_001"));
    EXPECT_FALSE(SameText("ą", "a"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    // Folded to upper case: "_" sorts after the letters.
    EXPECT_GT(CompareText("zabieg_001", "zabiegi"), 0);
    EXPECT_LT(CompareText("ZABIEGI", "zabieg_001"), 0);
    // Ł and ł fold together, so the shorter text, being a prefix, is less.
    EXPECT_LT(CompareText("Łódź", "łódź_1"), 0);
    // CompareStr keeps case and orders by code, so ASCII upper case comes before lower case.
    EXPECT_LT(CompareStr("ABC", "abc"), 0);
    EXPECT_EQ(AnsiUpperCase("łódź"), AnsiString("ŁÓDŹ"));
    EXPECT_EQ(LowerCase("ŻÓŁW"), AnsiString("żółw"));
}

TEST(AnsiCompareText, SortsInPolishAlphabeticalOrder)
{
    // Blanks and the underscore sort before digits. Digits compare one character at a time, so 10
    // precedes 9. Case is ignored, and each Polish letter with a diacritic is a letter of its own
    // right after its base, so Ą follows every a-word and Ł follows l.
    const std::vector<AnsiString> Expected = {
        "",        " z",      "_x",      "0",       "007",    "1 a",    "10",
        "9",       "a",       "Ą",       "ąb",      "b",      "Cz",     "ć",
        "Ćma",     "dom",     "e",       "ę",       "l",      "Ł",      "łza",
        "m",       "n",       "ń",       "o",       "ó",      "p",      "s",
        "Ś",       "świt",    "t",       "z",       "zabieg_001", "zabieg_002",
        "zabieg_010", "Źdźbło", "żaba",  "Żółw",
    };
    // The input is the expected order reversed with two entries swapped. stable_sort keeps equal
    // entries in input order, so any pair the comparer called equal would stay reversed and fail
    // the check.
    std::vector<AnsiString> Sorted(Expected.rbegin(), Expected.rend());
    std::swap(Sorted[3], Sorted[17]);

    std::stable_sort(Sorted.begin(), Sorted.end(), [](const AnsiString& A, const AnsiString& B) {
        return AnsiCompareText(A, B) < 0;
    });

    EXPECT_EQ(Sorted, Expected);
}

TEST(AnsiCompareText, IsCaseInsensitiveAndAnsiCompareStrPutsLowerCaseFirst)
{
    EXPECT_EQ(AnsiCompareText("ŻÓŁW", "żółw"), 0);
    EXPECT_EQ(AnsiCompareText("PACJENT_001", "pacjent_001"), 0);
    EXPECT_LT(AnsiCompareText("Ab", "ac"), 0);
    EXPECT_GT(AnsiCompareText("ą", "AZ"), 0); // ą follows every a-word
    EXPECT_LT(AnsiCompareText("á", "ą"), 0);  // other accents stay with their base letter
    EXPECT_GT(AnsiCompareText("á", "a"), 0);

    // AnsiCompareStr keeps case: at the same letter lower case comes first, but the letter
    // outranks case, so B still follows a.
    EXPECT_LT(AnsiCompareStr("żółw", "Żółw"), 0);
    EXPECT_GT(AnsiCompareStr("B", "a"), 0);
    EXPECT_EQ(AnsiCompareStr("ąb", "ąb"), 0);
    EXPECT_TRUE(AnsiSameText("Łąka", "ŁĄKA"));
}

// Comparisons pass over the texts' common start: where it ends inside a character ("ą" and
// "ć" share their first byte), that character still decides.
TEST(AnsiCompareText, TextsPartingInsideACharacterCompareByIt)
{
    struct TRow { const char* Less; const char* More; };
    const TRow Rows[] = {
        {"zą", "zć"}, {"zabieg_ą1", "zabieg_ć0"}, {"é", "ó"}, {"\xC3\xA9", "\xC3" "a"},
        {"zabieg_001", "zabieg_002"}, {"abc", "abcd"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Less);
        // All three comparers, taken as function pointers, must order each pair the same way,
        // reverse it when the arguments swap, and find a text equal to itself.
        for (const auto Compare : {&AnsiCompareText, &AnsiCompareStr, &CompareText}) {
            EXPECT_LT(Compare(Row.Less, Row.More), 0);
            EXPECT_GT(Compare(Row.More, Row.Less), 0);
            EXPECT_EQ(Compare(Row.Less, Row.Less), 0);
        }
    }
}

TEST(QuotedStr, QuotesAndExtractsBack)
{
    struct TRow { const char* Text; const char* Quoted; };
    const TRow Rows[] = {
        {"", "''"}, {"abc", "'abc'"}, {"it's", "'it''s'"}, {"''", "''''''"}, {"ł ó", "'ł ó'"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        // Quoting wraps the text and doubles each quote inside, so two quotes become six
        // characters.
        EXPECT_EQ(QuotedStr(Row.Text), AnsiString(Row.Quoted));
        const char* Cursor = Row.Quoted;
        // Extraction undoes the doubling and moves Cursor past the closing quote, here onto the
        // terminator.
        EXPECT_EQ(AnsiExtractQuotedStr(Cursor, '\''), AnsiString(Row.Text));
        EXPECT_EQ(*Cursor, '\0');
    }

    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), AnsiString("\"a\"\"b\""));
    // Extraction stops at the first undoubled quote, leaving Cursor on the text after it.
    const char* Cursor = "\"a\"\"b\",next";
    EXPECT_EQ(AnsiExtractQuotedStr(Cursor, '"'), AnsiString("a\"b"));
    EXPECT_STREQ(Cursor, ",next");
    // An unclosed quote takes the rest of the text and leaves Cursor at its end.
    Cursor = "\"open to the end";
    EXPECT_EQ(AnsiExtractQuotedStr(Cursor, '"'), AnsiString("open to the end"));
    EXPECT_STREQ(Cursor, "");
    // A text not starting with the quote gives an empty result and leaves Cursor unmoved.
    Cursor = "plain";
    EXPECT_EQ(AnsiExtractQuotedStr(Cursor, '"'), AnsiString());
    EXPECT_STREQ(Cursor, "plain");
}

// ---- Dates and times --------------------------------------------------------------------

TEST(EncodeDate, CountsDaysFrom18991230)
{
    // Day 0 is 1899-12-30. Because 1900 is not a leap year, 1900-03-01 is day 61, and earlier days
    // are negative, down to -693593 for 0001-01-01. DayOfWeek counts Sunday as 1, so day 0, a
    // Saturday, gives 7.
    struct TRow { Word Year; Word Month; Word Day; double Value; int DayOfWeek; };
    const TRow Rows[] = {
        {1899, 12, 30, 0, 7},     {1899, 12, 29, -1, 6},   {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},      {2000, 2, 29, 36585, 3}, {2024, 2, 9, 45331, 6},
        {1, 1, 1, -693593, 2},    {9999, 12, 31, 2958465, 6},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        EXPECT_EQ(EncodeDate(Row.Year, Row.Month, Row.Day), Row.Value);
        Word Year = 0;
        Word Month = 0;
        Word Day = 0;
        // Before 1899-12-30 the time of day counts away from zero.
        DecodeDate(Row.Value < 0 ? Row.Value - 0.75 : Row.Value + 0.75, Year, Month, Day);
        EXPECT_EQ(Year, Row.Year);
        EXPECT_EQ(Month, Row.Month);
        EXPECT_EQ(Day, Row.Day);
        EXPECT_EQ(DayOfWeek(Row.Value), Row.DayOfWeek);
    }
}

TEST(EncodeDate, RejectsDaysThatDoNotExist)
{
    // Refused: February 29 in non-leap years including 1900, months 0 and 13, April 31, and years
    // outside 1 to 9999.
    for (const auto& [Year, Month, Day] : std::vector<std::tuple<Word, Word, Word>>{
             {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1},
             {10000, 1, 1}}) {
        SCOPED_TRACE(std::to_string(Year) + "-" + std::to_string(Month) + "-" + std::to_string(Day));
        EXPECT_THROW(EncodeDate(Year, Month, Day), EConvertError);
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(24, 0, 0, 0); }),
              "Invalid argument to time encode");
    EXPECT_EQ(MessageOf<EConvertError>([] { EncodeDate(2023, 2, 29); }),
              "Invalid argument to date encode");
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
}

TEST(DecodeTime, RoundsToTheNearestMillisecond)
{
    // One millisecond as a fraction of a day, that is 1 / 86400000.
    const double MSec = 1.0 / 86400000;
    struct TRow { double Value; Word Hour; Word Min; Word Sec; Word MSec; };
    // Fractions round to the nearest millisecond: 0.4 ms after noon stays at 0, while 0.6 ms gives
    // 1.
    const TRow Rows[] = {
        {45000.4166666667, 10, 0, 0, 0},             // stored with 15 digits: just above
        {45000.41666666, 9, 59, 59, 999},            // 0.58 ms before ten
        {EncodeTime(10, 0, 0, 0) - 1e-12, 10, 0, 0, 0},
        {0.5 + 0.4 * MSec, 12, 0, 0, 0},
        {0.5 + 0.6 * MSec, 12, 0, 0, 1},
        {EncodeTime(23, 59, 59, 999), 23, 59, 59, 999},
        {45000.9999999999, 23, 59, 59, 999},         // would round to 24:00: stays in its day
        {-1.25, 6, 0, 0, 0},                         // before 1899-12-30: the fraction's size
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        // Start values lie outside every valid range, so any field DecodeTime left unwritten fails
        // its check.
        Word Hour = 99;
        Word Min = 99;
        Word Sec = 99;
        Word MSecs = 9999;
        DecodeTime(Row.Value, Hour, Min, Sec, MSecs);
        EXPECT_EQ(Hour, Row.Hour);
        EXPECT_EQ(Min, Row.Min);
        EXPECT_EQ(Sec, Row.Sec);
        EXPECT_EQ(MSecs, Row.MSec);
    }

    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    // The value that stays at 23:59:59.999 must decode to day 15, not the next day, and
    // FormatDateTime must agree.
    DecodeDate(45000.9999999999, Year, Month, Day);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", 45000.9999999999),
              AnsiString("2023-03-15 23:59:59.999"));
    EXPECT_EQ(Day, 15);
}

TEST(FormatDateTime, WritesEveryFieldOfTheFormat)
{
    // Friday 2024-02-09, 07:05:03.004.
    const TDateTime Morning = EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 4);
    // Sunday 2023-11-26, 19:45:00.000.
    const TDateTime Evening = EncodeDate(2023, 11, 26) + EncodeTime(19, 45, 0, 0);
    // Format letters ignore case. mmm and mmmm give the Polish short and long month names, ddd and
    // dddd the day names, and z gives milliseconds unpadded while zzz pads them. m or mm right
    // after an hour, even past a separator, means minutes.
    struct TRow { const char* Format; TDateTime Value; const char* Expected; };
    // am/pm and a/p switch to a 12-hour clock in the case written, ampm prints AM or PM, and
    // midnight shows as 12. Quoted text is copied as written. c is the short date plus the long
    // time, the time omitted when zero, and an empty format acts as c. ddddd and dddddd give the
    // short and long date, and t and tt the short and long time. Other characters pass through.
    const TRow Rows[] = {
        {"yyyy-mm-dd", Morning, "2024-02-09"},
        {"yy/m/d", Morning, "24-2-9"},
        {"YYYY.MM.DD", Morning, "2024.02.09"},
        {"mmm mmmm", Morning, "lut luty"},
        {"ddd dddd", Morning, "Pt piątek"},
        {"ddd dddd", Evening, "N niedziela"},
        {"d mmmm", Evening, "26 listopad"},
        {"h:n:s", Morning, "7:5:3"},
        {"hh:nn:ss.zzz z", Morning, "07:05:03.004 4"},
        {"hh:mm", Morning, "07:05"},          // minutes right after the hour
        {"h-m", Evening, "19-45"},
        {"hh mmm", Morning, "07 lut"},       // only m and mm are minutes after the hour
        {"h mmmm", Evening, "19 listopad"},
        {"m", Evening, "11"},
        {"h ampm", Evening, "7 PM"},
        {"hh am/pm", Morning, "07 am"},
        {"hh AM/PM", Evening, "07 PM"},
        {"h a/p", Evening, "7 p"},
        {"hh:nn", EncodeTime(0, 30, 0, 0), "00:30"},
        {"h ampm", EncodeTime(0, 30, 0, 0), "12 AM"},
        {"'yyyy' \"mm\" yyyy", Morning, "yyyy mm 2024"},
        {"c", Morning, "2024-02-09 07:05:03"},
        {"c", EncodeDate(2024, 2, 9), "2024-02-09"},
        {"ddddd t", Morning, "2024-02-09 07:05"},
        {"dddddd tt", Morning, "9 luty 2024 07:05:03"},
        {"", Evening, "2023-11-26 19:45:00"},
        {"[x] #", Morning, "[x] #"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Format);
        EXPECT_EQ(FormatDateTime(Row.Format, Row.Value), AnsiString(Row.Expected));
    }
}

TEST(FormatDateTime, FollowsTheSeparatorsAndNamesOfTheSettings)
{
    TSettingsGuard Guard;
    // The separators replace the / and : written in the formats, and TimeSeparator may be a
    // non-ASCII character. Month names are indexed from 1, so [2] is February. StrToDate then
    // reads day, month and year in the order of ShortDateFormat.
    DateSeparator = '.';
    TimeSeparator = U'ː';
    ShortDateFormat = "dd/mm/yyyy";
    LongTimeFormat = "hh:nn:ss";
    LongMonthNames[2] = "February";
    const TDateTime Value = EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 0);

    EXPECT_EQ(DateToStr(Value), AnsiString("09.02.2024"));
    EXPECT_EQ(TimeToStr(Value), AnsiString("07ː05ː03"));
    EXPECT_EQ(DateTimeToStr(Value), AnsiString("09.02.2024 07ː05ː03"));
    EXPECT_EQ(FormatDateTime("mmmm", Value), AnsiString("February"));
    EXPECT_EQ(StrToDate("9.2.2024"), EncodeDate(2024, 2, 9));
}

TEST(DateToStr, UsesThePolishDefaults)
{
    // The 600 ms do not round the printed seconds up.
    const TDateTime Value = EncodeDate(2023, 3, 15) + EncodeTime(9, 8, 7, 600);
    EXPECT_EQ(DateToStr(Value), AnsiString("2023-03-15"));
    EXPECT_EQ(TimeToStr(Value), AnsiString("09:08:07"));
    EXPECT_EQ(DateTimeToStr(Value), AnsiString("2023-03-15 09:08:07"));
    // Months are indexed from 1 and days from Sunday as 1, so [10] is October and [4] is
    // Wednesday.
    EXPECT_EQ(FormatSettings.ShortMonthNames[10], AnsiString("paź"));
    EXPECT_EQ(FormatSettings.ShortDayNames[4], AnsiString("Śr"));
    EXPECT_EQ(LongDayNames[2], AnsiString("poniedziałek"));
}

TEST(StrToDate, ReadsTheShortDateFormat)
{
    // Surrounding blanks and unpadded fields are accepted. StrToTime takes hours and minutes with
    // optional seconds and an AM or PM suffix in either case, 12 am being midnight.
    EXPECT_EQ(StrToDate("2024-02-09"), EncodeDate(2024, 2, 9));
    EXPECT_EQ(StrToDate(" 2024-2-9 "), EncodeDate(2024, 2, 9));
    EXPECT_EQ(StrToDateTime("2024-02-09 07:05:03"),
              EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 0));
    EXPECT_EQ(StrToTime("7:05"), EncodeTime(7, 5, 0, 0));
    EXPECT_EQ(StrToTime("07:05:03"), EncodeTime(7, 5, 3, 0));
    EXPECT_EQ(StrToTime("7:05 PM"), EncodeTime(19, 5, 0, 0));
    EXPECT_EQ(StrToTime("12:00 am"), EncodeTime(0, 0, 0, 0));

    // Refused: empty text, an impossible day, the wrong separator, trailing characters, words and
    // an empty field.
    for (const char* Text : {"", "2024-02-30", "2024/02/09", "2024-02-09x", "abc", "2024--09"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(StrToDate(Text), EConvertError);
    }
    // A time needs two or three fields, each in range. PM after hour 13 is refused, as is the dot
    // separator.
    for (const char* Text : {"", "24:00", "7", "7:60", "13:00 PM", "7:05:03:01", "7.05"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(StrToTime(Text), EConvertError);
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToDate("x"); }), "'x' is not a valid date");
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToTime("x"); }), "'x' is not a valid time");
}

TEST(IncMonth, KeepsTheTimeAndClipsTheDay)
{
    // January 31 plus one month clips to February 29 in 2024, minus two to November 30, and plus
    // thirteen to February 28, 2025, keeping 10:00 each time.
    const TDateTime Value = EncodeDate(2024, 1, 31) + EncodeTime(10, 0, 0, 0);
    EXPECT_EQ(IncMonth(Value, 1), EncodeDate(2024, 2, 29) + EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(IncMonth(Value, -2), EncodeDate(2023, 11, 30) + EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(IncMonth(Value, 13), EncodeDate(2025, 2, 28) + EncodeTime(10, 0, 0, 0));
}

namespace {

// A fixed clock for SetNowFunction, so Now, Date and Time give known values.
TDateTime FixedNow()
{
    return 45331.25; // 2024-02-09 06:00
}

// A tick value 16 ms before the 32-bit counter wraps.
LongWord TickNearWrap()
{
    return 0xFFFFFFF0U;
}

} // namespace

TEST(Now, ComesFromTheInstalledClock)
{
    // The installed function replaces the clock until nullptr restores the system one. Date and
    // Time split its value into the whole day and the fraction.
    SetNowFunction(FixedNow);
    EXPECT_EQ(Now(), 45331.25);
    EXPECT_EQ(Date(), 45331.0);
    EXPECT_EQ(Time(), 0.25);
    SetNowFunction(nullptr);

    // The system clock, read as local time, agrees with the C library's view of today.
    const time_t Seconds = time(nullptr);
    tm Local{};
    localtime_r(&Seconds, &Local);
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Now(), Year, Month, Day);
    EXPECT_EQ(Year, Local.tm_year + 1900);
    EXPECT_EQ(Month, Local.tm_mon + 1);
}

TEST(GetTickCount, WrapsAtThirtyTwoBits)
{
    SetTickCountFunction(TickNearWrap);
    const LongWord Before = GetTickCount();
    SetTickCountFunction(nullptr);

    // 0x20 milliseconds later the counter has wrapped; the unsigned difference still holds.
    const LongWord After = Before + 0x20U;
    // 0xFFFFFFF0 plus 0x20 wraps to 0x10, below the start, yet unsigned subtraction still gives
    // 0x20.
    EXPECT_LT(After, Before);
    EXPECT_EQ(After - Before, 0x20U);

    const LongWord First = GetTickCount();
    // Against the real counter, a 20 ms sleep must read at least 19 ms and less than 5 s.
    Sleep(20);
    const LongWord Elapsed = GetTickCount() - First;
    EXPECT_GE(Elapsed, 19U);
    EXPECT_LT(Elapsed, 5000U);
}

// ---- Files ------------------------------------------------------------------------------

TEST(ExtractFileName, SplitsPathsAtSlashes)
{
    struct TRow { const char* Name; const char* Path; const char* Dir; const char* File; const char* Ext; };
    // Only / separates directories. ExtractFilePath keeps the trailing slash, while ExtractFileDir
    // drops it except for the root. The extension starts at the last dot after the last slash, so
    // a dot in a directory name is not one.
    const TRow Rows[] = {
        {"./data/dane_001.ini", "./data/", "./data", "dane_001.ini", ".ini"},
        {"konf.ini", "", "", "konf.ini", ".ini"},
        {"/x", "/", "/", "x", ""},
        {"a.b/c", "a.b/", "a.b", "c", ""},
        {"dir/", "dir/", "dir", "", ""},
        {"archive.tar.gz", "", "", "archive.tar.gz", ".gz"},
        {"pl/polski.lng", "pl/", "pl", "polski.lng", ".lng"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(ExtractFilePath(Row.Name), AnsiString(Row.Path));
        EXPECT_EQ(ExtractFileDir(Row.Name), AnsiString(Row.Dir));
        EXPECT_EQ(ExtractFileName(Row.Name), AnsiString(Row.File));
        EXPECT_EQ(ExtractFileExt(Row.Name), AnsiString(Row.Ext));
    }
    // ChangeFileExt appends when there is no extension, and an empty one removes the old extension
    // with its dot.
    EXPECT_EQ(ChangeFileExt("a.b/c", ".ini"), AnsiString("a.b/c.ini"));
    EXPECT_EQ(ChangeFileExt("dane.ini", ".bak"), AnsiString("dane.bak"));
    EXPECT_EQ(ChangeFileExt("dane.ini", ""), AnsiString("dane"));
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), AnsiString("a/"));
    // Every trailing slash is removed, but the root stays.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a//"), AnsiString("a"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), AnsiString("/"));
}

TEST(ExpandFileName, MakesAbsoluteNormalisedPaths)
{
    const AnsiString Cwd = GetCurrentDir();
    // Relative names are joined to the working directory, then . and .. and doubled slashes are
    // removed. .. at the root stays at the root, and a trailing slash is kept.
    EXPECT_EQ(ExpandFileName("./data/../konf.ini"), Cwd + "/konf.ini");
    EXPECT_EQ(ExpandFileName("/a/./b//c/.."), AnsiString("/a/b"));
    EXPECT_EQ(ExpandFileName("/.."), AnsiString("/"));
    EXPECT_EQ(ExpandFileName("data/"), Cwd + "/data/");
}

TEST(FileFunctions, CreateRenameAndDeleteInTheWorkingDirectory)
{
    // ForceDirectories creates every missing level and succeeds when the path exists; CreateDir
    // fails on an existing directory.
    EXPECT_TRUE(ForceDirectories("data/deep/er"));
    EXPECT_TRUE(DirectoryExists("data/deep/er"));
    EXPECT_TRUE(ForceDirectories("data/deep/")); // already there
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(CreateDir("data"));
    EXPECT_TRUE(CreateDir("data/other"));

    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before FileExists runs.
    std::ofstream("data/pacjenci.ini") << "[x]\n";
    EXPECT_TRUE(FileExists("data/pacjenci.ini"));
    // FileExists is false for a directory, and DirectoryExists false for a file.
    EXPECT_FALSE(FileExists("data"));
    EXPECT_FALSE(DirectoryExists("data/pacjenci.ini"));
    EXPECT_TRUE(FileExists("./data/../data/pacjenci.ini"));
    EXPECT_FALSE(FileExists("data/PACJENCI.INI")); // names are case-sensitive

    EXPECT_TRUE(RenameFile("data/pacjenci.ini", "data/pacjenci.bak"));
    EXPECT_FALSE(FileExists("data/pacjenci.ini"));
    // DeleteFile fails for a missing name and for a directory.
    EXPECT_FALSE(DeleteFile("data/pacjenci.ini"));
    EXPECT_FALSE(DeleteFile("data/other")); // not a file
    EXPECT_TRUE(DeleteFile("data/pacjenci.bak"));
    EXPECT_TRUE(RemoveDir("data/other"));

    const AnsiString Start = GetCurrentDir();
    // The working directory is process-wide, so it is set back to Start for later tests that use
    // relative paths.
    EXPECT_TRUE(SetCurrentDir("data"));
    EXPECT_EQ(GetCurrentDir(), Start + "/data");
    EXPECT_FALSE(SetCurrentDir("missing"));
    EXPECT_TRUE(SetCurrentDir(Start));
}

TEST(FileAge, ReadsTheModificationTimeInLocalTime)
{
    std::ofstream("stamp.txt") << "x";
    tm Local{};
    Local.tm_year = 2023 - 1900;
    Local.tm_mon = 4;
    Local.tm_mday = 6;
    Local.tm_hour = 7;
    Local.tm_min = 8;
    Local.tm_sec = 10;
    Local.tm_isdst = -1;
    // tm_mon counts from 0, so 4 is May. tm_isdst of -1 lets mktime decide daylight saving, so the
    // file gets exactly this local wall-clock time.
    const timespec Times[2] = {{mktime(&Local), 0}, {mktime(&Local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "stamp.txt", Times, 0), 0);
    const TDateTime Expected = EncodeDate(2023, 5, 6) + EncodeTime(7, 8, 10, 0);

    // FileDateTime gives a TDateTime, while FileAge gives a file date that FileDateToDateTime
    // converts. A missing file gives 0 and -1 respectively.
    EXPECT_EQ(FileDateTime("stamp.txt"), Expected);
    EXPECT_EQ(FileDateToDateTime(FileAge("stamp.txt")), Expected);
    EXPECT_EQ(FileAge("missing.txt"), -1);
    EXPECT_EQ(FileDateTime("missing.txt"), 0);
}

TEST(FindFirst, ListsMatchingEntriesByAttribute)
{
    ASSERT_TRUE(ForceDirectories("data/sub"));
    std::ofstream("data/dane_001.ini") << "12345";
    std::ofstream("data/dane_002.ini") << "";
    std::ofstream("data/notes.txt") << "";
    std::ofstream("data/.hidden.ini") << "";
    // Runs a FindFirst and FindNext loop while they return 0 and calls FindClose even when nothing
    // matched. The names are sorted so the checks do not depend on directory order.
    const auto Names = [](const char* Path, int Attr) {
        std::vector<std::string> Found;
        TSearchRec Rec;
        for (int Result = FindFirst(Path, Attr, Rec); Result == 0; Result = FindNext(Rec))
            Found.push_back(Rec.Name.StdString());
        FindClose(Rec);
        std::sort(Found.begin(), Found.end());
        return Found;
    };

    using TNames = std::vector<std::string>;
    // Attribute 0 matches plain visible files, names starting with a dot need faHidden, and
    // faDirectory adds directories including . and .. . *.* also matches names without a dot,
    // patterns are case-sensitive, and a missing directory finds nothing.
    EXPECT_EQ(Names("data/*.ini", 0), (TNames{"dane_001.ini", "dane_002.ini"}));
    EXPECT_EQ(Names("data/dane_00?.ini", faAnyFile), (TNames{"dane_001.ini", "dane_002.ini"}));
    EXPECT_EQ(Names("data/*.ini", faHidden), (TNames{".hidden.ini", "dane_001.ini", "dane_002.ini"}));
    EXPECT_EQ(Names("data/*.*", faDirectory),
              (TNames{".", "..", "dane_001.ini", "dane_002.ini", "notes.txt", "sub"}));
    EXPECT_EQ(Names("data/*.INI", faAnyFile), TNames{});
    EXPECT_EQ(Names("missing/*", faAnyFile), TNames{});

    TSearchRec Rec;
    ASSERT_EQ(FindFirst("data/dane_001.ini", 0, Rec), 0);
    // The record carries the size, attribute 0 for a plain file, and the time in FileAge's form.
    // After the single match FindNext returns ENOENT.
    EXPECT_EQ(Rec.Size, 5);
    EXPECT_EQ(Rec.Attr, 0);
    EXPECT_EQ(Rec.Time, FileAge("data/dane_001.ini"));
    EXPECT_EQ(FindNext(Rec), ENOENT);
    FindClose(Rec);
    EXPECT_EQ(FileGetAttr("data/sub"), faDirectory);
    EXPECT_EQ(FileGetAttr("data/.hidden.ini"), faHidden);
    EXPECT_EQ(FileGetAttr("data/none"), -1);
}

// ---- System -----------------------------------------------------------------------------

TEST(ParamStr, NamesTheResolvedProgram)
{
    // ParamStr(0) is the program's absolute path, and indices outside 0 to ParamCount give an
    // empty string.
    const AnsiString Program = ParamStr(0);
    EXPECT_EQ(Program.SubString(1, 1), AnsiString("/"));
    EXPECT_TRUE(FileExists(Program));
    EXPECT_NE(ExtractFileName(Program).Pos("SysUtilsTest"), 0);
    EXPECT_EQ(ParamStr(ParamCount() + 1), AnsiString());
    EXPECT_EQ(ParamStr(-1), AnsiString());
}

TEST(GetEnvironmentVariable, ReturnsTheWholeValue)
{
    const std::string Long(5000, 'v');
    setenv("VONTERAX_TEST_LONG", Long.c_str(), 1);
    // All 5000 characters must come back, and once unsetenv has run the variable reads as an empty
    // string.
    EXPECT_EQ(GetEnvironmentVariable("VONTERAX_TEST_LONG").Length(), 5000);
    unsetenv("VONTERAX_TEST_LONG");
    EXPECT_EQ(GetEnvironmentVariable("VONTERAX_TEST_LONG"), AnsiString());
}
