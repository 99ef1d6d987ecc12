/*
 * Table-driven tests of the Strutils text, wildcard, XOR and OEM routines, checked against
 * expected strings. Most cases use Polish letters or other non-ASCII text, showing that positions,
 * lengths and padding count characters rather than bytes. The XOR and OEM tests pin the
 * Windows-1250 and code page 852 byte results that stored values depend on.
 */
#include "kx/Strutils.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace Strutils;

namespace {

// Space and comma both separate words, so "ala,,ma" holds two words, while ExtractDelimited sees
// an empty field between the two commas.
const TSysCharSet Blanks{U' ', U','};

} // namespace

// Every text routine in one table: the row names the call, the cases come from the routines'
// edges and the faults the old library had (base outside 2..36, group 0, short strings).
TEST(Strutils, TextRoutines)
{
    // Copy2SymbDel returns the text before ':' and leaves in Rest1 what follows the symbol, with
    // leading blanks removed: "def".
    AnsiString Rest1 = "abc:  def";
    const AnsiString Head1 = Copy2SymbDel(Rest1, U':');
    // Without a space, the head takes the whole string and Rest2 becomes empty.
    AnsiString Rest2 = "abc";
    const AnsiString Head2 = Copy2SpaceDel(Rest2);
    // Starting at -1 shows that the call sets it. In "  ala, ma kota", "ma" begins at position 8,
    // after two blanks, "ala", a comma and a blank.
    int WordPos = -1;
    const AnsiString Word = ExtractWordPos(2, "  ala, ma kota", Blanks, WordPos);
    // In "a;bc;d" a search from position 3 returns "bc" and moves SubPos past the ';' at 5, to 6.
    // The next call returns "d" and leaves SubPos at 7, the length plus one.
    int SubPos = 3;
    const AnsiString Sub1 = ExtractSubstr("a;bc;d", SubPos, TSysCharSet{U';'});
    const int SubPos1 = SubPos;
    const AnsiString Sub2 = ExtractSubstr("a;bc;d", SubPos, TSysCharSet{U';'});

    struct TRow { const char* Call; AnsiString Actual; AnsiString Expected; };
    // Positions are 1-based, and 0 means "not found". WordPosition(3, " ala,,ma kota ") is 10,
    // where "kota" starts. Out-of-range input gives an empty result: Dec2Numb with a base outside
    // 2..36, IntToRoman(0), or a missing field. IntToBin puts a blank before each complete group
    // counted from the right and returns at most 32 digits.
    const TRow Rows[] = {
        {"ReplaceStr scans past the replacement", ReplaceStr("aaa", "a", "aa"), "aaaaaa"},
        {"ReplaceStr empty search", ReplaceStr("abc", "", "x"), "abc"},
        {"ReplaceStr Polish", ReplaceStr("zażółć", "ół", "o"), "zażoć"},
        {"DelSpace", DelSpace(" a b  c "), "abc"},
        {"DelChars", DelChars("ąbąc", U'ą'), "bc"},
        {"DelBSpace", DelBSpace("  a "), "a "},
        {"DelESpace", DelESpace("  a "), "  a"},
        {"DelRSpace of blanks only", DelRSpace("    "), ""},
        {"DelSpace1 two blanks", DelSpace1("ala  ma   kota"), "ala ma kota"},
        {"Tab2Space", Tab2Space("a\tb", 3), "a   b"},
        {"MakeStr", MakeStr(U'ż', 3), "żżż"},
        {"MakeStr below 1", MS(U'x', 0), ""},
        {"NPos second", IntToStr(NPos("ab", "xabyab", 2)), "5"},
        {"NPos too few", IntToStr(NPos("ab", "xabyab", 3)), "0"},
        {"AddChar pads", AddChar(U'0', "7", 3), "007"},
        {"AddChar not shorter", AddChar(U'0', "1234", 3), "1234"},
        {"AddCharR", AddCharR(U'.', "ą", 3), "ą.."},
        {"LeftStr pads right", LeftStr("ab", 4), "ab  "},
        {"RightStr pads left", RightStr("ab", 4), "  ab"},
        {"CompStr case-sensitive", IntToStr(CompStr("a", "A")) + IntToStr(CompStr("b", "b")),
         "-10"},
        {"CompText Polish order", IntToStr(CompText("Łódź", "lodz")) +
                                      IntToStr(CompText("ŁÓDŹ", "łódź")), "10"},
        {"Copy2Symb", Copy2Symb("key=value", U'='), "key"},
        {"Copy2Symb absent", Copy2Symb("key", U'='), "key"},
        {"Copy2Space", Copy2Space("one two"), "one"},
        {"Copy2SymbDel result", Head1, "abc"},
        {"Copy2SymbDel rest without leading blanks", Rest1, "def"},
        {"Copy2SpaceDel absent", Head2 + "|" + Rest2, "abc|"},
        {"AnsiProperCase", AnsiProperCase("ŁÓDŹ,  kraków", Blanks), "Łódź,  Kraków"},
        {"WordCount", IntToStr(WordCount(" ala,,ma kota ", Blanks)), "3"},
        {"WordCount empty", IntToStr(WordCount("", Blanks)), "0"},
        {"WordPosition", IntToStr(WordPosition(3, " ala,,ma kota ", Blanks)), "10"},
        {"WordPosition too few", IntToStr(WordPosition(4, " ala,,ma kota ", Blanks)), "0"},
        {"ExtractWord", ExtractWord(2, "ala,,ma", Blanks), "ma"},
        {"ExtractWordPos", Word + "@" + IntToStr(WordPos), "ma@8"},
        {"ExtractDelimited empty field", ExtractDelimited(2, "a,,b", Blanks), ""},
        {"ExtractDelimited third", ExtractDelimited(3, "a,,b", Blanks), "b"},
        {"ExtractDelimited past the end", ExtractDelimited(5, "a,,b", Blanks), ""},
        {"ExtractSubstr first", Sub1 + "@" + IntToStr(SubPos1), "bc@6"},
        {"ExtractSubstr last", Sub2 + "@" + IntToStr(SubPos), "d@7"},
        {"IsWordPresent", AnsiString(IsWordPresent("ma", "ala ma", Blanks) ? "1" : "0") +
                              (IsWordPresent("m", "ala ma", Blanks) ? "1" : "0"), "10"},
        {"IsEmptyStr", AnsiString(IsEmptyStr(" ,", Blanks) ? "1" : "0") +
                           (IsEmptyStr("", Blanks) ? "1" : "0") +
                           (IsEmptyStr(" x", Blanks) ? "1" : "0"), "110"},
        {"QuotedString doubles", QuotedString("it's", U'\''), "'it''s'"},
        {"ExtractQuotedString", ExtractQuotedString("'it''s'", U'\''), "it's"},
        {"ExtractQuotedString unquoted", ExtractQuotedString("its", U'\''), "its"},
        {"Numb2USA", Numb2USA("1234567"), "1,234,567"},
        {"Numb2USA short", Numb2USA("123"), "123"},
        {"CenterStr", CenterStr("ab", 7), "  ab   "},
        {"CenterStr odd", CenterStr("abc", 6), "  abc "},
        {"CenterStr not shorter", CenterStr("abc", 2), "abc"},
        {"Dec2Hex", Dec2Hex(255, 4), "00FF"},
        {"Hex2Dec", IntToStr(Hex2Dec("ff")) + "," + IntToStr(H2D("zz")), "255,0"},
        {"Dec2Numb 255 base 16", Dec2Numb(255, 4, 16), "00FF"},
        {"Dec2Numb zero", Dec2Numb(0, 0, 2), "0"},
        {"Dec2Numb base 36", Dec2Numb(35, 1, 36), "Z"},
        {"Dec2Numb negative", Dec2Numb(-5, 3, 2), "-101"},
        {"Dec2Numb base 1", Dec2Numb(5, 1, 1), ""},
        {"Dec2Numb base 37", Dec2Numb(5, 1, 37), ""},
        {"Numb2Dec", IntToStr(Numb2Dec("ff", 16)), "255"},
        {"Numb2Dec base 2", IntToStr(Numb2Dec("1010", 2)), "10"},
        {"IntToRoman 1994", IntToRoman(1994), "MCMXCIV"},
        {"IntToRoman 0", IntToRoman(0), ""},
        {"RomanToInt", IntToStr(RomanToInt("MCMXCIV")), "1994"},
        {"RomanToInt lower and negative", IntToStr(RomanToInt("-xiv")), "-14"},
        {"RomanToInt other letter", IntToStr(RomanToInt("MCMXCIVA")), "0"},
        {"IntToBin grouped", IntToBin(0xA5, 8, 4), " 1010 0101"},
        {"IntToBin odd group", IntToBin(5, 5, 4), "0 0101"},
        {"IntToBin group 0", IntToBin(5, 4, 0), "0101"},
        {"IntToBin at most 32", IntToBin(-1, 40, 0), AnsiString::StringOfChar(U'1', 32)},
        {"FindPart", IntToStr(FindPart("b?d", "abcde")), "2"},
        {"FindPart plain", IntToStr(FindPart("cd", "abcde")), "3"},
        {"FindPart absent", IntToStr(FindPart("x?", "abcde")), "0"},
    };

    // SCOPED_TRACE names the row, so a failure shows which call broke.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Call);
        EXPECT_EQ(Row.Actual, Row.Expected);
    }
}

TEST(Strutils, IsWildMatchesFileNames)
{
    // '*' matches any run, including an empty one, and '?' exactly one character. An empty pattern
    // matches nothing, and case folding also covers Polish letters.
    struct TRow { const char* Text; const char* Pattern; bool IgnoreCase; bool Expected; };
    const TRow Rows[] = {
        {"readme.txt", "*.*", false, true},
        {"README.TXT", "*.txt", false, false},
        {"README.TXT", "*.txt", true, true},
        {"dane_001.ini", "dane_???.ini", false, true},
        {"dane_01.ini", "dane_???.ini", false, false},
        {"abcabd", "*abd", false, true},
        {"a.b.c", "*.c", false, true},
        {"a.b.c", "*.b", false, false},
        {"anything", "**", false, true},
        {"", "?", false, false},
        {"abc", "", false, false},
        {"abc", "abc", false, true},
        {"żółw", "?ÓŁW", true, true},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Text) + " / " + Row.Pattern);
        EXPECT_EQ(IsWild(Row.Text, Row.Pattern, Row.IgnoreCase), Row.Expected);
    }
}

// The coders must agree byte for byte with values written on Windows (code page 1250).
TEST(Strutils, XorCodersWorkOnWindowsBytes)
{
    EXPECT_EQ(XorEncode("k", "ą"), "d2");              // 0xB9 ^ 0x6B
    EXPECT_EQ(XorDecode("k", "d2"), "ą");
    // With an empty key the bytes pass unchanged, so the output is just the source bytes in hex,
    // two digits each.
    EXPECT_EQ(XorEncode("", "AB"), "4142");
    // Decoding with the same key restores the text, Polish letters included.
    EXPECT_EQ(XorDecode("key", XorEncode("key", "Zażółć gęślą jaźń")), "Zażółć gęślą jaźń");
    // Text that Windows-1250 cannot hold travels as UTF-8 and comes back.
    EXPECT_EQ(XorDecode("key", XorEncode("key", "日本")), "日本");

    // Equal characters give a zero byte; the result keeps its length.
    const AnsiString Coded = XorString("abc", "abcd");
    // The result has as many characters as the source, although the key is shorter.
    EXPECT_EQ(Coded.Length(), 4);
    EXPECT_EQ(XorString("abc", Coded), "abcd");
    // An empty key returns the source unchanged.
    EXPECT_EQ(XorString("", "ab"), "ab");
}

// Character by character through Windows-1250: as many characters out as in, and the same
// key turns the result back, whatever bytes the combination gives.
TEST(Strutils, XorStringKeepsTheLengthAndTurnsBack)
{
    struct TRow { AnsiString Key; AnsiString Source; };
    const TRow Rows[] = {
        {"hasło", "Łódź"},     {"k", "Ąę"},     {"zmż", "ąŃ"},  {"j", "wiŻÓ"},
        {"key", "Zażółć gęślą jaźń"}, {"ż", "ż"}, {"Ą", "\u0081\u0098"}, // unassigned bytes too
        {"key", "日本 ąę"},  // characters without a Windows-1250 byte pass unchanged
        {"日", "abc"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE((Row.Key + " / " + Row.Source).c_str());
        const AnsiString Coded = XorString(Row.Key, Row.Source);

        // Length and round trip are checked for every row, including bytes that Windows-1250
        // leaves unassigned and keys that are themselves outside the code page.
        EXPECT_EQ(Coded.Length(), Row.Source.Length());
        EXPECT_EQ(XorString(Row.Key, Coded), Row.Source);
    }
    EXPECT_EQ(XorString("k", "ą"), "Ň"); // 0xB9 ^ 0x6B = 0xD2, as on Windows
    // Characters with no Windows-1250 byte come through XorString unchanged.
    EXPECT_EQ(XorString("key", "日本").StdString(), "日本");
}

TEST(Strutils, OemConversionUsesCodePage852)
{
    const AnsiString Oem = StrToOem("Łódź ą");
    EXPECT_EQ(Oem.StdString(), std::string("\x9D\xA2\x64\xAB\x20\xA5", 6));
    // Converting back restores the original text exactly.
    EXPECT_EQ(OemToAnsiStr(Oem), "Łódź ą");
    // A character that code page 852 cannot hold becomes '?'.
    EXPECT_EQ(StrToOem("€").StdString(), "?");
}
