#pragma once

// String routines of the KX library. Positions count characters from 1, as AnsiString does.
// The 8-bit routines (the exclusive-or coders, the OEM conversion) work on the text's
// Windows-1250 bytes, or its UTF-8 bytes when Windows-1250 cannot hold it; bytes are read back
// as the INI files are (valid UTF-8 with a non-ASCII byte as UTF-8, anything else as
// Windows-1250), so values encoded on Windows decode alike.

#include "platform/SysUtils.h"
#include "platform/System.h"

namespace Strutils {

// Text to its OEM (code page 852) bytes, held byte for byte; and such bytes back to text.
AnsiString StrToOem(const AnsiString& AnsiStr);
AnsiString OemToAnsiStr(const AnsiString& OemStr);

// True when every character is in EmptyChars (an empty text too).
bool IsEmptyStr(const AnsiString& S, const TSysCharSet& EmptyChars);
// Every occurrence of Srch replaced, scanning on after each replacement; an empty Srch
// changes nothing.
AnsiString ReplaceStr(const AnsiString& S, const AnsiString& Srch, const AnsiString& Replace);
AnsiString DelSpace(const AnsiString& S);
AnsiString DelChars(const AnsiString& S, char32_t Chr);
AnsiString DelBSpace(const AnsiString& S);
AnsiString DelESpace(const AnsiString& S);
AnsiString DelRSpace(const AnsiString& S);
AnsiString DelSpace1(const AnsiString& S);
AnsiString Tab2Space(const AnsiString& S, int Numb);
AnsiString MakeStr(char32_t C, int N);
AnsiString MS(char32_t C, int N);
// Position of the N-th occurrence of C in S, 0 when there are fewer.
int NPos(const AnsiString& C, const AnsiString& S, int N);
AnsiString AddChar(char32_t C, const AnsiString& S, int N);
AnsiString AddCharR(char32_t C, const AnsiString& S, int N);
AnsiString LeftStr(const AnsiString& S, int N);
AnsiString RightStr(const AnsiString& S, int N);
// -1, 0 or 1 in the locale's order, case-sensitive / insensitive.
int CompStr(const AnsiString& S1, const AnsiString& S2);
int CompText(const AnsiString& S1, const AnsiString& S2);
AnsiString Copy2Symb(const AnsiString& S, char32_t Symb);
// As Copy2Symb; S becomes the rest after Symb without leading blanks ("" when absent).
AnsiString Copy2SymbDel(AnsiString& S, char32_t Symb);
AnsiString Copy2Space(const AnsiString& S);
AnsiString Copy2SpaceDel(AnsiString& S);
AnsiString AnsiProperCase(const AnsiString& S, const TSysCharSet& WordDelims);
int WordCount(const AnsiString& S, const TSysCharSet& WordDelims);
int WordPosition(int N, const AnsiString& S, const TSysCharSet& WordDelims);
AnsiString ExtractWord(int N, const AnsiString& S, const TSysCharSet& WordDelims);
AnsiString ExtractWordPos(int N, const AnsiString& S, const TSysCharSet& WordDelims, int& Pos);
AnsiString ExtractDelimited(int N, const AnsiString& S, const TSysCharSet& Delims);
// From Pos up to the next delimiter; Pos moves past that delimiter.
AnsiString ExtractSubstr(const AnsiString& S, int& Pos, const TSysCharSet& Delims);
bool IsWordPresent(const AnsiString& W, const AnsiString& S, const TSysCharSet& WordDelims);
AnsiString QuotedString(const AnsiString& S, char32_t Quote);
AnsiString ExtractQuotedString(const AnsiString& S, char32_t Quote);
AnsiString Numb2USA(const AnsiString& S);
AnsiString CenterStr(const AnsiString& S, int Len);
AnsiString Dec2Hex(int N, int A);
AnsiString D2H(int N, int A);
// The value of a hexadecimal text, 0 when it is none.
int Hex2Dec(const AnsiString& S);
int H2D(const AnsiString& S);
// N in base B (2..36; "" for any other base), left-padded with "0" to A digits; a negative
// number gets "-" before its digits.
AnsiString Dec2Numb(int N, int A, int B);
int Numb2Dec(const AnsiString& S, int B);
AnsiString IntToRoman(int Value);
int RomanToInt(const AnsiString& S);
// The Digits (at most 32) low bits, a blank before each bit whose remaining count is a
// multiple of Spaces; Spaces 0 or below means no blanks.
AnsiString IntToBin(int Value, int Digits, int Spaces);
// Position of HelpWilds in InputStr, "?" matching any character; 0 when absent.
int FindPart(const AnsiString& HelpWilds, const AnsiString& InputStr);
// "*" matches any run, "?" one character.
bool IsWild(const AnsiString& InputStr, const AnsiString& Wilds, bool IgnoreCase);
// Exclusive or with the key, character by character on their Windows-1250 bytes: as many
// characters as the source, and the same key turns the result back. A source character
// without such a byte passes unchanged; a key character without one counts as '?'.
AnsiString XorString(const AnsiString& Key, const AnsiString& Src);
// The same, each byte as two lower-case hexadecimal digits; and back.
AnsiString XorEncode(const AnsiString& Key, const AnsiString& Source);
AnsiString XorDecode(const AnsiString& Key, const AnsiString& Source);
// The parameter after "<switch char><Switch>" on the command line, "" when absent or last.
AnsiString GetCmdLineArg(const AnsiString& Switch, const TSysCharSet& SwitchChars);

} // namespace Strutils
