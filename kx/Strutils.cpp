/*
 * String helpers for text held in AnsiString as UTF-8. Most routines decode the text to code
 * points with Chars, work character by character, and encode the result again with Text, so
 * positions count characters, are 1-based, and are 0 when nothing is found. The word routines
 * share WordStart and a caller-given delimiter set. XorEncode and XorDecode turn text into bytes
 * with EightBit, combine them with a repeating key through XorBytes, and write hex; decoding
 * reverses this and reads the bytes back with FromEightBit, whose rule EightBit avoids colliding
 * with. The rest converts numbers between bases, Roman numerals and binary, matches '?' and '*'
 * wildcards, and finds command-line switches.
 */
#include "kx/Strutils.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <string>

namespace Strutils {

namespace {

// NextUtf8Char advances Offset past each decoded character, so the loop ends once every byte has
// been consumed.
std::u32string Chars(const AnsiString& S)
{
    std::u32string Out;
    const std::string& Bytes = S.StdString();
    for (std::size_t Offset = 0; Offset < Bytes.size();)
        Out += NextUtf8Char(Bytes, Offset);
    return Out;
}

AnsiString Text(const std::u32string& Chars)
{
    std::string Out;
    for (const char32_t Ch : Chars)
        AppendUtf8(Out, Ch);
    return AnsiString(std::move(Out));
}

// The bytes the 8-bit routines work on: Windows-1250, or UTF-8 when that cannot hold the text
// or would not read back as the same text.
std::string EightBit(const AnsiString& S)
{
    std::string Bytes;
    if (TryToWindows1250(S, Bytes)) {
        // Windows-1250 bytes that contain a high byte and also form valid UTF-8 would be read by
        // FromEightBit as UTF-8, which gives different text, so such bytes are dropped for the
        // UTF-8 form. Pure ASCII text passes this test and keeps its bytes.
        const bool ReadsAsUtf8 = IsValidUtf8(Bytes) &&
                                 std::any_of(Bytes.begin(), Bytes.end(),
                                             [](char C) { return (C & 0x80) != 0; });
        if (!ReadsAsUtf8)
            return Bytes;
    }
    return S.StdString();
}

// Bytes back to text by the INI files' rule.
AnsiString FromEightBit(const std::string& Bytes)
{
    const bool NonAscii =
        std::any_of(Bytes.begin(), Bytes.end(), [](char C) { return (C & 0x80) != 0; });
    // Pure ASCII falls through to the Windows-1250 branch, which reads the same bytes identically.
    if (NonAscii && IsValidUtf8(Bytes))
        return AnsiString(Bytes);
    return FromWindows1250(Bytes);
}

std::string XorBytes(const std::string& Key, std::string Bytes)
{
    if (Key.empty())
        return Bytes;
    // The key repeats over the bytes. With a two-byte key, bytes 0, 1, 2 use key bytes 0, 1, 0.
    // XOR with the same key restores the input.
    for (std::size_t Index = 0; Index < Bytes.size(); ++Index)
        Bytes[Index] = char(Bytes[Index] ^ Key[Index % Key.size()]);
    return Bytes;
}

// 0-based index of the first character of word N (1-based), npos when there are fewer.
std::size_t WordStart(int N, const std::u32string& S, const TSysCharSet& WordDelims)
{
    int Count = 0;
    std::size_t Index = 0;
    while (Index < S.size()) {
        while (Index < S.size() && WordDelims.Contains(S[Index]))
            ++Index;
        if (Index < S.size() && ++Count == N)
            return Index;
        while (Index < S.size() && !WordDelims.Contains(S[Index]))
            ++Index;
    }
    return std::u32string::npos;
}

int Sign(int Value)
{
    return Value < 0 ? -1 : Value > 0 ? 1 : 0;
}

int RomanValue(char32_t Ch)
{
    // Upper-casing lets lower-case numerals count too. Any other character gives 0, which
    // RomanToInt treats as invalid.
    switch (UpCaseChar(Ch)) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
    }
}

} // namespace

AnsiString StrToOem(const AnsiString& AnsiStr)
{
    return AnsiString(CharToOem(AnsiStr));
}

AnsiString OemToAnsiStr(const AnsiString& OemStr)
{
    return OemToChar(OemStr.StdString());
}

bool IsEmptyStr(const AnsiString& S, const TSysCharSet& EmptyChars)
{
    const std::u32string C = Chars(S);
    // all_of holds on an empty sequence, so an empty string counts as empty.
    return std::all_of(C.begin(), C.end(), [&](char32_t Ch) { return EmptyChars.Contains(Ch); });
}

AnsiString ReplaceStr(const AnsiString& S, const AnsiString& Srch, const AnsiString& Replace)
{
    const std::string& From = Srch.StdString();
    // An empty search string would match at every offset without advancing, so the text is
    // returned unchanged.
    if (From.empty())
        return S;
    std::string Result = S.StdString();
    // The search resumes after the inserted text, so a replacement that contains Srch is not
    // scanned again. "aaa" with "a" replaced by "aa" gives "aaaaaa". The matching is done on
    // bytes.
    for (std::size_t At = Result.find(From); At != std::string::npos;
         At = Result.find(From, At + Replace.StdString().size())) {
        Result.replace(At, From.size(), Replace.StdString());
    }
    return AnsiString(std::move(Result));
}

AnsiString DelChars(const AnsiString& S, char32_t Chr)
{
    std::u32string C = Chars(S);
    std::erase(C, Chr);
    return Text(C);
}

AnsiString DelSpace(const AnsiString& S)
{
    return DelChars(S, U' ');
}

AnsiString DelBSpace(const AnsiString& S)
{
    const std::u32string C = Chars(S);
    // Only U+0020 is stripped, not tabs. A string of nothing but spaces becomes empty.
    const std::size_t First = C.find_first_not_of(U' ');
    return First == std::u32string::npos ? AnsiString() : Text(C.substr(First));
}

AnsiString DelESpace(const AnsiString& S)
{
    const std::u32string C = Chars(S);
    const std::size_t Last = C.find_last_not_of(U' ');
    return Last == std::u32string::npos ? AnsiString() : Text(C.substr(0, Last + 1));
}

AnsiString DelRSpace(const AnsiString& S)
{
    return DelBSpace(DelESpace(S));
}

AnsiString DelSpace1(const AnsiString& S)
{
    std::u32string Out;
    for (const char32_t Ch : Chars(S)) {
        // A space is kept only when the previous kept character is not a space, so each run of
        // spaces collapses to one.
        if (Ch == U' ' && !Out.empty() && Out.back() == U' ')
            continue;
        Out += Ch;
    }
    return Text(Out);
}

AnsiString Tab2Space(const AnsiString& S, int Numb)
{
    // Every tab becomes exactly Numb spaces, whatever its column. A Numb below 1 deletes tabs.
    return ReplaceStr(S, "\t", MakeStr(U' ', Numb));
}

AnsiString MakeStr(char32_t C, int N)
{
    return N < 1 ? AnsiString() : AnsiString::StringOfChar(C, N);
}

AnsiString MS(char32_t C, int N)
{
    return MakeStr(C, N);
}

int NPos(const AnsiString& C, const AnsiString& S, int N)
{
    if (N < 1 || C.IsEmpty())
        return 0;
    const std::u32string Sub = Chars(C);
    const std::u32string Str = Chars(S);
    std::size_t At = std::u32string::npos;
    for (int Found = 0; Found < N; ++Found) {
        // Each search starts one character after the previous match, so overlapping occurrences
        // count. NPos("aa", "aaa", 2) gives 2.
        At = Str.find(Sub, At == std::u32string::npos ? 0 : At + 1);
        if (At == std::u32string::npos)
            return 0;
    }
    return static_cast<int>(At) + 1;
}

AnsiString AddChar(char32_t C, const AnsiString& S, int N)
{
    const int Length = S.Length();
    // Pads on the left until Length() reaches N. A string already N long or longer is returned as
    // is.
    return Length < N ? MakeStr(C, N - Length) + S : S;
}

AnsiString AddCharR(char32_t C, const AnsiString& S, int N)
{
    const int Length = S.Length();
    return Length < N ? S + MakeStr(C, N - Length) : S;
}

// Pads on the right, so the text ends up left-aligned in a field of N. RightStr below pads on the
// left.
AnsiString LeftStr(const AnsiString& S, int N)
{
    return AddCharR(U' ', S, N);
}

AnsiString RightStr(const AnsiString& S, int N)
{
    return AddChar(U' ', S, N);
}

int CompStr(const AnsiString& S1, const AnsiString& S2)
{
    // The comparison result is folded to -1, 0 or 1.
    return Sign(AnsiCompareStr(S1, S2));
}

int CompText(const AnsiString& S1, const AnsiString& S2)
{
    return Sign(AnsiCompareText(S1, S2));
}

AnsiString Copy2Symb(const AnsiString& S, char32_t Symb)
{
    const std::u32string C = Chars(S);
    // When Symb is absent, find returns npos and substr takes the whole string.
    return Text(C.substr(0, C.find(Symb)));
}

AnsiString Copy2SymbDel(AnsiString& S, char32_t Symb)
{
    const std::u32string C = Chars(S);
    const std::size_t At = C.find(Symb);
    const AnsiString Result = Text(C.substr(0, At));
    // S loses everything through Symb plus the spaces after it. For "ab, cd" with ',' the result
    // is "ab" and S becomes "cd". When Symb is absent, the whole of S is returned and S becomes
    // empty.
    S = At == std::u32string::npos ? AnsiString() : DelBSpace(Text(C.substr(At + 1)));
    return Result;
}

AnsiString Copy2Space(const AnsiString& S)
{
    return Copy2Symb(S, U' ');
}

AnsiString Copy2SpaceDel(AnsiString& S)
{
    return Copy2SymbDel(S, U' ');
}

AnsiString AnsiProperCase(const AnsiString& S, const TSysCharSet& WordDelims)
{
    // The whole text is lowered first. Then each non-delimiter that starts the string or follows a
    // delimiter is raised, so "hELLO wORLD" becomes "Hello World".
    std::u32string C = Chars(AnsiLowerCase(S));
    for (std::size_t Index = 0; Index < C.size(); ++Index) {
        if (!WordDelims.Contains(C[Index]) && (Index == 0 || WordDelims.Contains(C[Index - 1])))
            C[Index] = UpCaseChar(C[Index]);
    }
    return Text(C);
}

int WordCount(const AnsiString& S, const TSysCharSet& WordDelims)
{
    int Count = 0;
    const std::u32string C = Chars(S);
    for (std::size_t Index = 0; Index < C.size(); ++Index) {
        // A word is counted at each non-delimiter that starts the string or follows a delimiter,
        // so runs of delimiters never produce empty words.
        if (!WordDelims.Contains(C[Index]) && (Index == 0 || WordDelims.Contains(C[Index - 1])))
            ++Count;
    }
    return Count;
}

int WordPosition(int N, const AnsiString& S, const TSysCharSet& WordDelims)
{
    const std::size_t Start = WordStart(N, Chars(S), WordDelims);
    return Start == std::u32string::npos ? 0 : static_cast<int>(Start) + 1;
}

AnsiString ExtractWordPos(int N, const AnsiString& S, const TSysCharSet& WordDelims, int& Pos)
{
    const std::u32string C = Chars(S);
    const std::size_t Start = WordStart(N, C, WordDelims);
    if (Start == std::u32string::npos) {
        Pos = 0;
        return "";
    }
    // Pos gets the 1-based start of the word, or 0 above when there is no word N.
    Pos = static_cast<int>(Start) + 1;
    std::size_t End = Start;
    while (End < C.size() && !WordDelims.Contains(C[End]))
        ++End;
    return Text(C.substr(Start, End - Start));
}

AnsiString ExtractWord(int N, const AnsiString& S, const TSysCharSet& WordDelims)
{
    int Pos = 0;
    return ExtractWordPos(N, S, WordDelims, Pos);
}

// Unlike the word routines, each delimiter ends a field, so adjacent delimiters enclose empty
// fields. For "a,,b" field 2 is "" and field 3 is "b". N past the last field gives "".
AnsiString ExtractDelimited(int N, const AnsiString& S, const TSysCharSet& Delims)
{
    if (N < 1)
        return "";
    int Field = 1;
    std::u32string Out;
    for (const char32_t Ch : Chars(S)) {
        if (Delims.Contains(Ch)) {
            if (Field++ == N)
                break;
        } else if (Field == N) {
            Out += Ch;
        }
    }
    return Text(Out);
}

AnsiString ExtractSubstr(const AnsiString& S, int& Pos, const TSysCharSet& Delims)
{
    const std::u32string C = Chars(S);
    // A Pos below 1 starts at the first character. A Pos past the end is clamped and yields "".
    std::size_t Index = Pos < 1 ? 0 : std::size_t(Pos - 1);
    const std::size_t Start = std::min(Index, C.size());
    while (Index < C.size() && !Delims.Contains(C[Index]))
        ++Index;
    const AnsiString Result = Text(C.substr(Start, Index - Start));
    // Pos moves just past the delimiter, or to one past the end when none follows. For "ab;cd"
    // from Pos 1, the call returns "ab" with Pos 4, and the next call returns "cd" with Pos 6.
    Pos = static_cast<int>(Index < C.size() ? Index + 2 : Index + 1);
    return Result;
}

bool IsWordPresent(const AnsiString& W, const AnsiString& S, const TSysCharSet& WordDelims)
{
    const int Count = WordCount(S, WordDelims);
    for (int N = 1; N <= Count; ++N) {
        // The comparison is exact and case-sensitive.
        if (ExtractWord(N, S, WordDelims) == W)
            return true;
    }
    return false;
}

AnsiString QuotedString(const AnsiString& S, char32_t Quote)
{
    const AnsiString Q(Quote);
    // Quote characters inside S are doubled, so it's becomes 'it''s'.
    return Q + ReplaceStr(S, Q, Q + Q) + Q;
}

AnsiString ExtractQuotedString(const AnsiString& S, char32_t Quote)
{
    const std::u32string C = Chars(S);
    // Text not starting with Quote is returned untouched. Otherwise a doubled quote yields one
    // quote, the first single quote ends the result, and an unclosed string yields everything
    // after the opening quote.
    if (C.empty() || C[0] != Quote)
        return S;
    std::u32string Out;
    for (std::size_t Index = 1; Index < C.size(); ++Index) {
        if (C[Index] == Quote) {
            if (Index + 1 < C.size() && C[Index + 1] == Quote) {
                Out += Quote;
                ++Index;
                continue;
            }
            break;
        }
        Out += C[Index];
    }
    return Text(Out);
}

AnsiString Numb2USA(const AnsiString& S)
{
    std::u32string C = Chars(S);
    // The step of 4 accounts for the comma just inserted. For "1234567", commas go in at offset 4
    // and then offset 1, giving "1,234,567". The string is treated as plain characters with no
    // sign or decimal handling.
    for (std::size_t Digits = 3; Digits < C.size(); Digits += 4)
        C.insert(C.size() - Digits, 1, U',');
    return Text(C);
}

AnsiString CenterStr(const AnsiString& S, int Len)
{
    const int Length = S.Length();
    if (Length >= Len)
        return S;
    // The left padding is Len/2 - Length/2 and the rest goes on the right. "ab" centred in 7 gives
    // two spaces, "ab", then three spaces.
    return AddCharR(U' ', MakeStr(U' ', Len / 2 - Length / 2) + S, Len);
}

AnsiString Dec2Hex(int N, int A)
{
    return IntToHex(N, A);
}

AnsiString D2H(int N, int A)
{
    return Dec2Hex(N, A);
}

int Hex2Dec(const AnsiString& S)
{
    // The "$" prefix makes StrToIntDef read S as hex. Text that does not parse gives 0.
    return StrToIntDef("$" + S, 0);
}

int H2D(const AnsiString& S)
{
    return Hex2Dec(S);
}

AnsiString Dec2Numb(int N, int A, int B)
{
    // Bases outside 2..36 give "". Digits above 9 are upper-case letters.
    if (B < 2 || B > 36)
        return "";
    // The magnitude is taken in 64-bit unsigned, so negating the most negative int does not
    // overflow.
    unsigned long long Magnitude = N < 0 ? 0ULL - static_cast<long long>(N) : unsigned(N);
    std::string Digits;
    do {
        const int Digit = static_cast<int>(Magnitude % unsigned(B));
        Digits.insert(Digits.begin(), char(Digit < 10 ? '0' + Digit : 'A' + Digit - 10));
        Magnitude /= unsigned(B);
    } while (Magnitude != 0);
    // Zero padding counts only the digits, and the sign goes before it. Dec2Numb(-5, 4, 2) gives
    // "-0101".
    if (int(Digits.size()) < A)
        Digits.insert(0, std::size_t(A) - Digits.size(), '0');
    return AnsiString(N < 0 ? "-" + Digits : Digits);
}

int Numb2Dec(const AnsiString& S, int B)
{
    // No validation, as documented: wrap like the 32-bit original instead of overflowing.
    std::uint32_t Result = 0;
    for (const char32_t Ch : Chars(AnsiUpperCase(S))) {
        const int Code = static_cast<int>(Ch);
        // After upper-casing, a letter maps to 10 and up ('A' is 10) and a digit maps to its
        // value. "FF" in base 16 gives 15*16+15 = 255. The unsigned arithmetic wraps modulo 2^32.
        const int Digit = Code > 64 ? Code - 55 : Code - 48;
        Result = Result * std::uint32_t(B) + std::uint32_t(Digit);
    }
    return static_cast<int>(Result);
}

AnsiString IntToRoman(int Value)
{
    static const struct { int Value; const char* Text; } Numerals[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
        {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string Out;
    for (const auto& Numeral : Numerals) {
        // Greedy from the largest value down, with the subtractive pairs listed, so 1994 becomes M
        // CM XC IV. Values of 0 or below give "".
        while (Value >= Numeral.Value) {
            Out += Numeral.Text;
            Value -= Numeral.Value;
        }
    }
    return AnsiString(Out);
}

int RomanToInt(const AnsiString& S)
{
    std::u32string C = Chars(S);
    const bool Negative = !C.empty() && C[0] == U'-';
    if (Negative)
        C.erase(0, 1);
    long long Result = 0;
    for (std::size_t Index = 0; Index < C.size(); ++Index) {
        const int Value = RomanValue(C[Index]);
        if (Value == 0)
            return 0;
        const int Next = Index + 1 < C.size() ? RomanValue(C[Index + 1]) : 0;
        // A numeral smaller than the one after it is subtracted. "XIV" gives 10 - 1 + 5 = 14.
        // Non-standard forms such as "IIII" are summed, not rejected.
        Result += Value < Next ? -Value : Value;
        if (Result > 1000000000 || Result < -1000000000)
            return 0; // not a numeral any reader would write
    }
    return static_cast<int>(Negative ? -Result : Result);
}

AnsiString IntToBin(int Value, int Digits, int Spaces)
{
    // At most the 32 bits of an int are shown. A Digits of 0 or less gives "".
    Digits = std::min(Digits, 32);
    std::string Out;
    for (int Bit = Digits - 1; Bit >= 0; --Bit) {
        // A space is inserted before each group of Spaces bits counted from the low end, including
        // before the first bit when Digits is a multiple of Spaces. Value 5 with 8 digits in
        // groups of 4 gives " 0000 0101".
        if (Spaces > 0 && (Bit + 1) % Spaces == 0)
            Out += ' ';
        Out += (std::uint32_t(Value) >> Bit) & 1 ? '1' : '0';
    }
    return AnsiString(Out);
}

int FindPart(const AnsiString& HelpWilds, const AnsiString& InputStr)
{
    const std::u32string Pattern = Chars(HelpWilds);
    // Without '?' this is a plain search. Otherwise each '?' matches any one character:
    // FindPart("a?c", "xxabc") gives 3.
    if (Pattern.find(U'?') == std::u32string::npos)
        return InputStr.Pos(HelpWilds);
    const std::u32string Input = Chars(InputStr);
    if (Pattern.size() > Input.size())
        return 0;
    for (std::size_t Start = 0; Start + Pattern.size() <= Input.size(); ++Start) {
        std::size_t Index = 0;
        while (Index < Pattern.size() &&
               (Pattern[Index] == U'?' || Pattern[Index] == Input[Start + Index]))
            ++Index;
        if (Index == Pattern.size())
            return static_cast<int>(Start) + 1;
    }
    return 0;
}

bool IsWild(const AnsiString& InputStr, const AnsiString& Wilds, bool IgnoreCase)
{
    const std::u32string Input = Chars(IgnoreCase ? AnsiUpperCase(InputStr) : InputStr);
    const std::u32string Pattern = Chars(IgnoreCase ? AnsiUpperCase(Wilds) : Wilds);
    if (Input == Pattern)
        return true;
    // A pattern made only of stars matches any input, including an empty one.
    if (!Pattern.empty() && Pattern.find_first_not_of(U'*') == std::u32string::npos)
        return true;
    if (Input.empty() || Pattern.empty())
        return false;
    // Greedy match with one back-track point: the last star seen.
    std::size_t In = 0, Pat = 0, StarPat = std::u32string::npos, StarIn = 0;
    while (In < Input.size()) {
        if (Pat < Pattern.size() && (Pattern[Pat] == U'?' || Pattern[Pat] == Input[In])) {
            ++In;
            ++Pat;
        } else if (Pat < Pattern.size() && Pattern[Pat] == U'*') {
            StarPat = Pat++;
            StarIn = In;
        } else if (StarPat != std::u32string::npos) {
            Pat = StarPat + 1;
            In = ++StarIn;
        } else {
            return false;
        }
    }
    // Trailing stars can match the empty rest of the input.
    while (Pat < Pattern.size() && Pattern[Pat] == U'*')
        ++Pat;
    return Pat == Pattern.size();
}

AnsiString XorString(const AnsiString& Key, const AnsiString& Src)
{
    // Character by character through Windows-1250, whose 256 bytes all stand for a character
    // here: the result has as many characters as Src and the same key turns it back. Reading
    // the combined bytes as UTF-8 (as the stored coders may) would merge or split characters.
    std::string KeyBytes;
    TryToWindows1250(Key, KeyBytes); // a key character without a byte counts as '?'
    if (KeyBytes.empty())
        return Src;
    std::u32string Result = Chars(Src);
    for (std::size_t Index = 0; Index < Result.size(); ++Index) {
        std::string Byte;
        if (!TryToWindows1250(AnsiString(Result[Index]), Byte))
            continue; // no byte to combine: the character passes unchanged
        const auto Combined =
            static_cast<unsigned char>(Byte[0] ^ KeyBytes[Index % KeyBytes.size()]);
        // Combined bytes below 0x80 are ASCII code points. Higher bytes are mapped back to their
        // Windows-1250 character through the table.
        Result[Index] = Combined < 0x80 ? char32_t(Combined) : Windows1250High[Combined - 0x80];
    }
    return Text(Result);
}

AnsiString XorEncode(const AnsiString& Key, const AnsiString& Source)
{
    static const char Hex[] = "0123456789abcdef";
    std::string Out;
    // Each byte becomes two lower-case hex digits, so 0x4A is written as "4a". With an empty key,
    // the result is the plain hex of the source bytes.
    for (const char Byte : XorBytes(EightBit(Key), EightBit(Source))) {
        Out += Hex[(unsigned char)Byte >> 4];
        Out += Hex[(unsigned char)Byte & 15];
    }
    return AnsiString(Out);
}

AnsiString XorDecode(const AnsiString& Key, const AnsiString& Source)
{
    const auto Nibble = [](char C) {
        return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10
                                            : C >= 'A' && C <= 'F'   ? C - 'A' + 10 : 0;
    };
    const std::string& Hex = Source.StdString();
    std::string Bytes;
    // Either letter case is accepted, a non-hex digit counts as 0, and a final unpaired digit is
    // ignored.
    for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
        Bytes += char(Nibble(Hex[Index]) << 4 | Nibble(Hex[Index + 1]));
    return FromEightBit(XorBytes(EightBit(Key), Bytes));
}

AnsiString GetCmdLineArg(const AnsiString& Switch, const TSysCharSet& SwitchChars)
{
    const int Count = ParamCount();
    for (int Index = 1; Index <= Count; ++Index) {
        const AnsiString Param = ParamStr(Index);
        // Param[1] is the first character. The switch name after it is compared without regard to
        // case, so with the arguments -out file.txt and Switch "out" the result is "file.txt".
        // Only the first match counts, and a switch given last yields "".
        if (Param.Length() > 1 && SwitchChars.Contains(Param[1]) &&
            AnsiSameText(Param.SubString(2, Param.Length()), Switch))
            return Index < Count ? ParamStr(Index + 1) : AnsiString();
    }
    return "";
}

} // namespace Strutils
