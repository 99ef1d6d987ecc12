/*
 * Provides the SysUtils routines on POSIX: exceptions with formatted messages, integer and float
 * conversion, a printf-like Format, text comparison with a Polish collation, dates, file and
 * directory helpers, and process information. A date is a day count from 1899-12-30, with the
 * absolute fraction as the time of day. Float output goes through TDecimal: ExactDecimal yields
 * all digits, RoundDecimal rounds them on decimal digits, and FixedParts or ScientificText lay
 * them out. Dates convert through DaysFromCivil and CivilFromDays; formatting and parsing read the
 * shared FormatSettings and separator globals. The clock, tick count and beep can be replaced
 * through atomic function pointers.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Read by the float functions that take no settings, and by the two-digit year window in ScanDate.
TFormatSettings FormatSettings;

// ---- Exceptions -------------------------------------------------------------------------

Exception::Exception(const AnsiString& Fmt, std::initializer_list<TVarRec> Args)
    : FMessage(Format(Fmt, Args))
{
}

// Uses errno as the code, so call it before anything else can change errno.
void RaiseLastOSError()
{
    RaiseLastOSError(errno);
}

// A zero code gives the message without a number; the code is stored on the exception either way.
void RaiseLastOSError(int Code)
{
    EOSError Error = Code != 0 ? EOSError(SWin32Error, {Code, SysErrorMessage(Code)})
                               : EOSError(SUnkWin32Error);
    Error.SetErrorCode(Code);
    throw Error;
}

void RaiseLastWin32Error()
{
    RaiseLastOSError(errno);
}

void Abort()
{
    throw EAbort(SOperationAborted);
}

// ---- Integers ---------------------------------------------------------------------------

AnsiString IntToStr(int Value) { return AnsiString(Value); }
AnsiString IntToStr(long Value) { return AnsiString(Value); }
AnsiString IntToStr(long long Value) { return AnsiString(Value); }
AnsiString IntToStr(unsigned Value) { return AnsiString(Value); }
AnsiString IntToStr(unsigned long Value) { return AnsiString(Value); }
AnsiString IntToStr(unsigned long long Value) { return AnsiString(Value); }

namespace {

// Upper-case hexadecimal, padded with zeros to Digits (at most 32), never cut: 255 with Digits 4
// gives "00FF", with Digits 1 "FF".
AnsiString HexDigits(unsigned long long Value, int Digits)
{
    char Buffer[32];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, 16);
    std::string Text(Buffer, Result.ptr);
    for (char& Ch : Text)
        if (Ch >= 'a' && Ch <= 'f')
            Ch = static_cast<char>(Ch - 32);
    if (Digits > 32)
        Digits = 32;
    if (static_cast<int>(Text.size()) < Digits)
        Text.insert(0, static_cast<std::size_t>(Digits) - Text.size(), '0');
    return AnsiString(std::move(Text));
}

// Parses the strict integer syntax into a 64-bit value. HexBits tells how many bits a
// hexadecimal number may fill (it is then read as two's complement of that width).
bool ParseInteger(const std::string& Text, int HexBits, long long Min, long long Max,
                  long long& Value)
{
    // Only spaces are skipped, and only before the sign. Any trailing text makes from_chars stop
    // early and the parse fail.
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool Negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        Negative = Text[i] == '-';
        ++i;
    }
    // '$' after the optional sign marks hexadecimal, as in "$FF" or "-$10".
    const bool Hex = i < Text.size() && Text[i] == '$';
    if (Hex)
        ++i;
    const char* First = Text.data() + i;
    const char* Last = Text.data() + Text.size();
    if (First == Last)
        return false;
    unsigned long long Magnitude = 0;
    const auto Result = std::from_chars(First, Last, Magnitude, Hex ? 16 : 10);
    // from_chars rejects a second sign, so "--5" fails; a magnitude above 64 bits fails here too.
    if (Result.ec != std::errc() || Result.ptr != Last)
        return false;
    if (Hex) {
        // With HexBits 32, "$FFFFFFFF" fits but "$100000000" fails.
        if (HexBits < 64 && Magnitude >> HexBits)
            return false;
        // A full-width hexadecimal number wraps into the negative half, as in the class library.
        long long Signed = 0;
        // Values with the top bit set lose 2^HexBits, so "$80000000" becomes -2147483648. At 64
        // bits the cast alone wraps.
        if (HexBits < 64 && Magnitude >> (HexBits - 1))
            Signed = static_cast<long long>(Magnitude) - (1LL << HexBits);
        else
            Signed = static_cast<long long>(Magnitude);
        Value = Negative ? -Signed : Signed;
        // With HexBits 64, "-$8000000000000000" is refused because negating it cannot fit.
        return !(Negative && Signed == std::numeric_limits<long long>::min());
    }
    if (Negative) {
        // The limit is computed unsigned as -(Min+1)+1, so -Min never overflows. For int,
        // "-2147483648" passes and "-2147483649" fails.
        if (Magnitude > static_cast<unsigned long long>(-(Min + 1)) + 1)
            return false;
        // Built as -(Magnitude-1)-1 so a magnitude of 2^63 yields the smallest long long without
        // overflow.
        Value = Magnitude == 0 ? 0 : -static_cast<long long>(Magnitude - 1) - 1;
    } else {
        if (Magnitude > static_cast<unsigned long long>(Max))
            return false;
        Value = static_cast<long long>(Magnitude);
    }
    return true;
}

} // namespace

AnsiString IntToHex(int Value, int Digits) { return HexDigits(static_cast<unsigned>(Value), Digits); }
AnsiString IntToHex(long Value, int Digits)
{
    return HexDigits(static_cast<unsigned long>(Value), Digits);
}
AnsiString IntToHex(long long Value, int Digits)
{
    return HexDigits(static_cast<unsigned long long>(Value), Digits);
}
AnsiString IntToHex(unsigned Value, int Digits) { return HexDigits(Value, Digits); }
AnsiString IntToHex(unsigned long Value, int Digits) { return HexDigits(Value, Digits); }
AnsiString IntToHex(unsigned long long Value, int Digits) { return HexDigits(Value, Digits); }

// HexBits 32 makes "$FFFFFFFF" read as -1 here.
bool TryStrToInt(const AnsiString& Text, int& Value)
{
    long long Parsed = 0;
    if (!ParseInteger(Text.StdString(), 32, std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max(), Parsed))
        return false;
    Value = static_cast<int>(Parsed);
    return true;
}

bool TryStrToInt64(const AnsiString& Text, Int64& Value)
{
    long long Parsed = 0;
    if (!ParseInteger(Text.StdString(), 64, std::numeric_limits<long long>::min(),
                      std::numeric_limits<long long>::max(), Parsed))
        return false;
    Value = Parsed;
    return true;
}

int StrToInt(const AnsiString& Text)
{
    int Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError(SInvalidInteger, {Text});
    return Value;
}

Int64 StrToInt64(const AnsiString& Text)
{
    Int64 Value = 0;
    if (!TryStrToInt64(Text, Value))
        throw EConvertError(SInvalidInteger, {Text});
    return Value;
}

int StrToIntDef(const AnsiString& Text, int Default)
{
    int Value = 0;
    return TryStrToInt(Text, Value) ? Value : Default;
}

Int64 StrToInt64Def(const AnsiString& Text, Int64 Default)
{
    Int64 Value = 0;
    return TryStrToInt64(Text, Value) ? Value : Default;
}

// ---- Floating point ---------------------------------------------------------------------

namespace {

// A finite value as significant decimal digits and the decimal exponent of the first digit:
// Value = D1.D2D3... * 10^Exponent.
struct TDecimal
{
    bool Negative = false;
    std::string Digits; // "0" for zero
    // The power of ten of the first digit: 1234.5 is "12345" with Exponent 3, and 0.05 is "5" with
    // Exponent -2.
    int Exponent = 0;
};

// All the digits the type can tell apart (17 for double), correctly rounded.
template <class T>
TDecimal ExactDecimal(T Value)
{
    TDecimal Result;
    // Negative zero is not marked negative, so it never prints as "-0".
    Result.Negative = std::signbit(Value) && Value != 0;
    if (Value == 0) {
        Result.Digits = "0";
        return Result;
    }
    char Buffer[128];
    // max_digits10-1 decimals in scientific form give 17 digits for a double, e.g.
    // "1.2345000000000000e+03". The digits before 'e', without the point, become Digits; trailing
    // zeros stay.
    const auto Written =
        std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Value),
                      std::chars_format::scientific, std::numeric_limits<T>::max_digits10 - 1);
    const std::string Text(Buffer, Written.ptr);
    const std::size_t E = Text.find('e');
    for (std::size_t i = 0; i < E; ++i)
        if (Text[i] != '.')
            Result.Digits += Text[i];
    const char* ExpFirst = Text.data() + E + 1;
    // from_chars takes '-' but not '+', so the plus of "e+03" is skipped first.
    if (*ExpFirst == '+')
        ++ExpFirst;
    std::from_chars(ExpFirst, Text.data() + Text.size(), Result.Exponent);
    return Result;
}

// Keeps Count significant digits, rounding halves away from zero on the decimal digits as the
// class library does (2.5 -> 3, 0.125 -> 0.13). Count 0 keeps a unit of the next higher
// place when the first digit is 5 or more; below 0 the value becomes zero.
TDecimal RoundDecimal(TDecimal Decimal, int Count)
{
    if (Decimal.Digits == "0")
        return Decimal;
    // Count 0 keeps no digits: 0.4 becomes 0, and 0.6 becomes "1" one place higher, i.e. 1.
    if (Count < 0 || (Count == 0 && Decimal.Digits[0] < '5')) {
        Decimal.Digits = "0";
        Decimal.Exponent = 0;
        return Decimal;
    }
    if (Count == 0) {
        Decimal.Digits = "1";
        ++Decimal.Exponent;
        return Decimal;
    }
    // Fewer digits than Count are neither rounded nor padded.
    if (static_cast<int>(Decimal.Digits.size()) <= Count)
        return Decimal;
    // Only the first dropped digit decides, so halves round away from zero on the printed decimal
    // digits, not on the binary value.
    const bool Up = Decimal.Digits[static_cast<std::size_t>(Count)] >= '5';
    Decimal.Digits.resize(static_cast<std::size_t>(Count));
    if (Up) {
        int i = Count - 1;
        // A carry runs through trailing nines: "1299" kept to 3 gives "130".
        while (i >= 0 && Decimal.Digits[static_cast<std::size_t>(i)] == '9')
            Decimal.Digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++Decimal.Digits[static_cast<std::size_t>(i)];
        } else {
            // All nines: "999" kept to 2 becomes "10" with the Exponent one higher, so 9.99 rounds
            // to 10.
            Decimal.Digits.insert(0, 1, '1');
            Decimal.Digits.pop_back();
            ++Decimal.Exponent;
        }
    }
    return Decimal;
}

template <class T>
TDecimal ToDecimal(T Value, int Precision)
{
    return RoundDecimal(ExactDecimal(Value), Precision);
}

void StripTrailingZeros(std::string& Digits)
{
    // At least one digit stays, so "0" remains "0".
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();
}

std::string Separator(char32_t Ch)
{
    std::string Out;
    AppendUtf8(Out, Ch);
    return Out;
}

// Exponent 5 with MinDigits 3 and PlusSign gives "E+005"; -12 with MinDigits 0 gives "E-12".
std::string ExponentText(int Exponent, int MinDigits, bool PlusSign)
{
    std::string Out = "E";
    if (Exponent < 0)
        Out += '-';
    else if (PlusSign)
        Out += '+';
    std::string Digits = std::to_string(Exponent < 0 ? -Exponent : Exponent);
    if (static_cast<int>(Digits.size()) < MinDigits)
        Digits.insert(0, static_cast<std::size_t>(MinDigits) - Digits.size(), '0');
    return Out + Digits;
}

// d.ddd (trailing zeros kept as given) with the exponent.
std::string ScientificText(const TDecimal& Decimal, int ExpDigits, bool PlusSign,
                           char32_t Point)
{
    std::string Out = Decimal.Negative ? "-" : "";
    Out += Decimal.Digits[0];
    if (Decimal.Digits.size() > 1)
        Out += Separator(Point) + Decimal.Digits.substr(1);
    return Out + ExponentText(Decimal.Exponent, ExpDigits, PlusSign);
}

// Integer and fraction digits of Decimal laid out at its exponent, the fraction padded or
// kept to FractionDigits (-1 = as many as there are).
void FixedParts(const TDecimal& Decimal, int FractionDigits, std::string& Integer,
                std::string& Fraction)
{
    // Exponent 2 (hundreds) gives 3 digits before the separator.
    const int Point = Decimal.Exponent + 1; // digits before the decimal point
    // Digits "5" with Exponent -3 gives Integer "0" and Fraction "005", i.e. 0.005.
    if (Point <= 0) {
        Integer = "0";
        Fraction = std::string(static_cast<std::size_t>(-Point), '0') + Decimal.Digits;
    } else if (Point >= static_cast<int>(Decimal.Digits.size())) {
        Integer = Decimal.Digits + std::string(Point - Decimal.Digits.size(), '0');
        Fraction.clear();
    } else {
        Integer = Decimal.Digits.substr(0, static_cast<std::size_t>(Point));
        Fraction = Decimal.Digits.substr(static_cast<std::size_t>(Point));
    }
    // Cuts without rounding. The fixed formats round to Kept significant digits first, so no
    // non-zero digit is lost.
    if (FractionDigits >= 0) {
        if (static_cast<int>(Fraction.size()) > FractionDigits)
            Fraction.resize(static_cast<std::size_t>(FractionDigits));
        else
            Fraction.append(FractionDigits - Fraction.size(), '0');
    }
}

std::string GroupThousands(const std::string& Integer, char32_t Thousands)
{
    const std::string Sep = Separator(Thousands);
    std::string Out;
    const std::size_t Size = Integer.size();
    for (std::size_t i = 0; i < Size; ++i) {
        // A separator goes before each group of three counted from the right: "1234567" becomes
        // 1,234,567 with a comma.
        if (i > 0 && (Size - i) % 3 == 0)
            Out += Sep;
        Out += Integer[i];
    }
    return Out;
}

template <class T>
AnsiString FormatFloatValue(T Value, TFloatFormat Format, int Precision, int Digits,
                            const TFormatSettings& Settings)
{
    const char32_t Point = Settings.DecimalSeparator;
    // NaN and infinities are spelled out whatever the format or settings.
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    // Precision is held to 1..18 and Digits to 0..18.
    Precision = Precision < 1 ? 1 : (Precision > 18 ? 18 : Precision);
    if (Digits < 0)
        Digits = 0;
    if (Digits > 18)
        Digits = 18;

    if (Format == ffExponent) {
        TDecimal Decimal = ToDecimal(Value, Precision);
        // Exactly Precision digits, zero-padded: 1.5 with Precision 4 and Digits 2 gives
        // "1.500E+00".
        Decimal.Digits.append(Precision - Decimal.Digits.size(), '0');
        return AnsiString(ScientificText(Decimal, Digits > 4 ? 4 : Digits, true, Point));
    }

    if (Format == ffGeneral) {
        TDecimal Decimal = ToDecimal(Value, Precision);
        StripTrailingZeros(Decimal.Digits);
        // With Precision 15, 1e15 gives "1E15" and 0.00001 gives "1E-5", while 0.0001 stays
        // "0.0001".
        if (Decimal.Exponent >= Precision || Decimal.Exponent < -4)
            return AnsiString(ScientificText(Decimal, Digits > 4 ? 4 : Digits, false, Point));
        std::string Integer;
        std::string Fraction;
        FixedParts(Decimal, -1, Integer, Fraction);
        std::string Out = Decimal.Negative ? "-" : "";
        Out += Integer;
        if (!Fraction.empty())
            Out += Separator(Point) + Fraction;
        return AnsiString(std::move(Out));
    }

    // ffFixed, ffNumber, ffCurrency: Digits decimals, at most Precision significant digits.
    const TDecimal Exact = ExactDecimal(Value);
    TDecimal Rough = RoundDecimal(Exact, Precision);
    // An integer part longer than Precision goes scientific: 1e20 with Precision 15 gives "1E+20".
    if (Rough.Exponent >= Precision) {
        StripTrailingZeros(Rough.Digits);
        return AnsiString(ScientificText(Rough, 0, true, Point));
    }
    // Kept counts significant digits through Digits decimals: 123.456 with Digits 2 gives Kept 5,
    // hence 123.46. For 0.004 and 0.006 Kept is 0, giving 0.00 and 0.01.
    const int Kept = Exact.Exponent + 1 + Digits;
    const TDecimal Decimal = RoundDecimal(Exact, Kept < Precision ? Kept : Precision);
    std::string Integer;
    std::string Fraction;
    FixedParts(Decimal, Digits, Integer, Fraction);
    // A value that rounds to zero loses its minus sign: -0.001 with two decimals prints "0.00".
    const bool AllZero = Integer.find_first_not_of('0') == std::string::npos &&
                         Fraction.find_first_not_of('0') == std::string::npos;
    std::string Out = (Decimal.Negative && !AllZero) ? "-" : "";
    // ffNumber and ffCurrency group thousands; no currency sign is added here.
    Out += Format == ffFixed ? Integer : GroupThousands(Integer, Settings.ThousandSeparator);
    if (Digits > 0)
        Out += Separator(Point) + Fraction;
    return AnsiString(std::move(Out));
}

// Checks the number syntax and rewrites it with '.' for from_chars.
bool CanonicalFloatText(const std::string& Text, std::string& Canonical, char32_t Point)
{
    const std::string Sep = Separator(Point);
    std::size_t i = 0;
    std::size_t End = Text.size();
    // Spaces around the number are allowed; tabs and other blanks are not.
    while (i < End && Text[i] == ' ')
        ++i;
    while (End > i && Text[End - 1] == ' ')
        --End;
    Canonical.clear();
    if (i < End && (Text[i] == '+' || Text[i] == '-')) {
        if (Text[i] == '-')
            Canonical += '-';
        ++i;
    }
    // At least one mantissa digit is needed on either side of the separator: "5." and ".5" pass,
    // "." fails.
    int MantissaDigits = 0;
    bool SeenPoint = false;
    while (i < End) {
        const char Ch = Text[i];
        if (Ch >= '0' && Ch <= '9') {
            Canonical += Ch;
            ++MantissaDigits;
            ++i;
        } else if (!SeenPoint && Text.compare(i, Sep.size(), Sep) == 0) {
            Canonical += '.';
            SeenPoint = true;
            i += Sep.size();
        } else {
            break;
        }
    }
    if (MantissaDigits == 0)
        return false;
    // 'E' needs digits after it, so "1e" and "1e+" fail.
    if (i < End && (Text[i] == 'E' || Text[i] == 'e')) {
        Canonical += 'e';
        ++i;
        if (i < End && (Text[i] == '+' || Text[i] == '-'))
            Canonical += Text[i++];
        int ExponentDigits = 0;
        while (i < End && Text[i] >= '0' && Text[i] <= '9') {
            Canonical += Text[i++];
            ++ExponentDigits;
        }
        if (ExponentDigits == 0)
            return false;
    }
    return i == End;
}

} // namespace

AnsiString FloatToStr(double Value)
{
    return FormatFloatValue(Value, ffGeneral, 15, 0, FormatSettings);
}

AnsiString FloatToStr(long double Value)
{
    return FormatFloatValue(Value, ffGeneral, 15, 0, FormatSettings);
}

AnsiString FloatToStr(double Value, const TFormatSettings& Settings)
{
    return FormatFloatValue(Value, ffGeneral, 15, 0, Settings);
}

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    return FormatFloatValue(Value, Format, Precision, Digits, FormatSettings);
}

AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits)
{
    return FormatFloatValue(Value, Format, Precision, Digits, FormatSettings);
}

AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings)
{
    return FormatFloatValue(Value, Format, Precision, Digits, Settings);
}

bool TryStrToFloat(const AnsiString& Text, double& Value)
{
    return TryStrToFloat(Text, Value, FormatSettings);
}

bool TryStrToFloat(const AnsiString& Text, double& Value, const TFormatSettings& Settings)
{
    std::string Canonical;
    if (!CanonicalFloatText(Text.StdString(), Canonical, Settings.DecimalSeparator))
        return false;
    double Parsed = 0;
    const char* First = Canonical.data();
    const char* Last = First + Canonical.size();
    const auto Result = std::from_chars(First, Last, Parsed);
    if (Result.ptr != Last)
        return false;
    // from_chars says out of range for underflow and overflow alike, and "e-" tells them apart:
    // "1e-400" reads as 0, while "1e400" fails.
    if (Result.ec == std::errc::result_out_of_range &&
        Canonical.find("e-") != std::string::npos) {
        // Too small for a double: it reads as zero; too large stays an error.
        Value = Canonical[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (Result.ec != std::errc())
        return false;
    Value = Parsed;
    return true;
}

double StrToFloat(const AnsiString& Text)
{
    double Value = 0;
    if (!TryStrToFloat(Text, Value))
        throw EConvertError(SInvalidFloat, {Text});
    return Value;
}

double StrToFloatDef(const AnsiString& Text, double Default)
{
    double Value = 0;
    return TryStrToFloat(Text, Value) ? Value : Default;
}

// ---- Format -----------------------------------------------------------------------------

namespace {

// Walks Fmt once, copying text and expanding each "%[index:][-][width][.precision]type"; FNext is
// the next argument, which an index moves. Any mistake throws EConvertError.
class TFormatter
{
public:
    TFormatter(const std::string& Fmt, std::initializer_list<TVarRec> Args)
        : FFmt(Fmt), FArgs(Args.begin(), Args.end())
    {
    }

    std::string Run()
    {
        std::string Out;
        std::size_t i = 0;
        while (i < FFmt.size()) {
            if (FFmt[i] != '%') {
                Out += FFmt[i++];
                continue;
            }
            const std::size_t Start = i++;
            // "%%" prints one percent sign and takes no argument.
            if (i < FFmt.size() && FFmt[i] == '%') {
                Out += '%';
                ++i;
                continue;
            }
            Out += Directive(i, Start);
        }
        return Out;
    }

private:
    // Quotes the directive from its '%' up to End in the message.
    [[noreturn]] void Invalid(std::size_t Start, std::size_t End) const
    {
        throw EConvertError(SInvalidFormat, {FFmt.substr(Start, End - Start)});
    }

    // A number or '*' (taken from the arguments); -1 when neither is there.
    int Number(std::size_t& i, std::size_t Start)
    {
        // '*' takes the next argument, which must be an integer.
        if (i < FFmt.size() && FFmt[i] == '*') {
            ++i;
            const TVarRec& Arg = NextArg(i, Start);
            if (Arg.Kind() != TVarRec::vkInteger)
                Invalid(Start, i);
            return static_cast<int>(Arg.Integer());
        }
        if (i >= FFmt.size() || FFmt[i] < '0' || FFmt[i] > '9')
            return -1;
        int Value = 0;
        while (i < FFmt.size() && FFmt[i] >= '0' && FFmt[i] <= '9') {
            Value = Value * 10 + (FFmt[i] - '0');
            // Stops numbers before int can overflow; the message then quotes the whole format.
            if (Value > 100000)
                Invalid(0, FFmt.size());
            ++i;
        }
        return Value;
    }

    const TVarRec& NextArg(std::size_t i, std::size_t Start)
    {
        // When the arguments run out, the message quotes the directive read so far.
        if (FNext >= FArgs.size())
            throw EConvertError(SArgumentMissing, {FFmt.substr(Start, i - Start)});
        return FArgs[FNext++];
    }

    std::string Directive(std::size_t& i, std::size_t Start)
    {
        // Optional argument index: digits (or '*') followed by ':'.
        std::size_t Probe = i;
        while (Probe < FFmt.size() && FFmt[Probe] >= '0' && FFmt[Probe] <= '9')
            ++Probe;
        // Only digits then ':' form an index: "%1:s" sets FNext to 1, and later directives
        // continue from there, so "%0:s %0:s" prints one argument twice.
        if (Probe > i && Probe < FFmt.size() && FFmt[Probe] == ':') {
            FNext = static_cast<std::size_t>(Number(i, Start));
            ++i; // the ':'
        }
        bool Left = false;
        if (i < FFmt.size() && FFmt[i] == '-') {
            Left = true;
            ++i;
        }
        int Width = Number(i, Start);
        // A missing width means no padding; "%.s" means precision 0.
        if (Width < 0)
            Width = 0;
        int Precision = -1;
        if (i < FFmt.size() && FFmt[i] == '.') {
            ++i;
            Precision = Number(i, Start);
            if (Precision < 0)
                Precision = 0;
        }
        if (i >= FFmt.size())
            Invalid(Start, i);
        // Or-ing 0x20 folds upper-case letters, so "%D" acts as "%d".
        const char Type = static_cast<char>(FFmt[i] | 0x20); // lower case
        ++i;
        const TVarRec& Arg = NextArg(i, Start);
        const AnsiString Text = Convert(Type, Arg, Precision, Start, i);
        // Pads with spaces, right-aligned unless '-': "%5d" of 42 gives "   42", and "%-5d" puts
        // the spaces after.
        const int Pad = Width - Text.Length();
        if (Pad <= 0)
            return Text.StdString();
        const std::string Blanks(static_cast<std::size_t>(Pad), ' ');
        return Left ? Text.StdString() + Blanks : Blanks + Text.StdString();
    }

    AnsiString Convert(char Type, const TVarRec& Arg, int Precision, std::size_t Start,
                       std::size_t End)
    {
        const bool IsInteger =
            Arg.Kind() == TVarRec::vkInteger || Arg.Kind() == TVarRec::vkUnsigned;
        switch (Type) {
        case 'd':
        case 'u':
        case 'x': {
            if (!IsInteger)
                Invalid(Start, End);
            return IntegerText(Type, Arg, Precision);
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n': {
            double Value = 0;
            if (Arg.Kind() == TVarRec::vkFloat)
                Value = Arg.Float();
            else if (Arg.Kind() == TVarRec::vkInteger)
                Value = static_cast<double>(Arg.Integer());
            else if (Arg.Kind() == TVarRec::vkUnsigned)
                Value = static_cast<double>(Arg.Unsigned());
            else
                Invalid(Start, End);
            // Precision is significant digits for 'e' and 'g' (default 15) and decimals for 'f'
            // and 'n' (default 2). 'e' has three exponent digits: "%e" of 1234.5 gives
            // "1.23450000000000E+003".
            if (Type == 'e')
                return FloatToStrF(Value, ffExponent, Precision < 0 ? 15 : Precision, 3);
            if (Type == 'f')
                return FloatToStrF(Value, ffFixed, 18, Precision < 0 ? 2 : Precision);
            if (Type == 'g')
                return FloatToStrF(Value, ffGeneral, Precision < 0 ? 15 : Precision, 0);
            return FloatToStrF(Value, ffNumber, 18, Precision < 0 ? 2 : Precision);
        }
        case 's': {
            if (Arg.Kind() != TVarRec::vkString)
                Invalid(Start, End);
            // "%.3s" of "abcdef" gives "abc".
            if (Precision >= 0)
                return Arg.String().SubString(1, Precision);
            return Arg.String();
        }
        default:
            Invalid(Start, End);
        }
    }

    static AnsiString IntegerText(char Type, const TVarRec& Arg, int Precision)
    {
        const bool Signed = Arg.Kind() == TVarRec::vkInteger;
        const long long Value = Arg.Integer();
        unsigned long long Magnitude = Arg.Unsigned();
        bool Negative = false;
        // Only 'd' prints a minus; 'u' and 'x' of unsigned arguments print the value as it is.
        if (Signed) {
            if (Type == 'd') {
                Negative = Value < 0;
                Magnitude = Negative ? 0ULL - static_cast<unsigned long long>(Value)
                                     : static_cast<unsigned long long>(Value);
            } else if (Value < 0 && Value >= std::numeric_limits<int>::min()) {
                // %u and %x show a negative 32-bit number as its two's complement.
                Magnitude = static_cast<unsigned>(static_cast<int>(Value));
            } else {
                // Values below the int range print as 64-bit two's complement.
                Magnitude = static_cast<unsigned long long>(Value);
            }
        }
        std::string Digits;
        if (Type == 'x') {
            Digits = HexDigits(Magnitude, 0).StdString();
        } else {
            Digits = std::to_string(Magnitude);
        }
        // Zeros go after the sign: "%.4d" of -7 gives "-0007".
        if (Precision > 0 && static_cast<int>(Digits.size()) < Precision)
            Digits.insert(0, static_cast<std::size_t>(Precision) - Digits.size(), '0');
        return AnsiString(Negative ? "-" + Digits : Digits);
    }

    // A reference to the caller's string, which must outlive Run; Format builds, runs and drops
    // the formatter in one expression.
    const std::string& FFmt;
    // Copied to a vector so an index can pick any argument.
    std::vector<TVarRec> FArgs;
    std::size_t FNext = 0;
};

} // namespace

AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args)
{
    return AnsiString(TFormatter(Fmt.StdString(), Args).Run());
}

// ---- Strings ----------------------------------------------------------------------------

AnsiString Trim(const AnsiString& Text) { return Text.Trim(); }
AnsiString TrimLeft(const AnsiString& Text) { return Text.TrimLeft(); }
AnsiString TrimRight(const AnsiString& Text) { return Text.TrimRight(); }
AnsiString UpperCase(const AnsiString& Text) { return Text.UpperCase(); }
AnsiString LowerCase(const AnsiString& Text) { return Text.LowerCase(); }
AnsiString AnsiUpperCase(const AnsiString& Text) { return Text.UpperCase(); }
AnsiString AnsiLowerCase(const AnsiString& Text) { return Text.LowerCase(); }

namespace {

int Sign(long long Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

// Reads the next character of Text at Offset (stray bytes as U+FFFD).
char32_t NextChar(const std::string& Text, std::size_t& Offset)
{
    // ASCII bytes skip the full UTF-8 decode.
    const unsigned char Lead = static_cast<unsigned char>(Text[Offset]);
    if (Lead < 0x80) {
        ++Offset;
        return Lead;
    }
    return NextUtf8Char(Text, Offset);
}

// Polish alphabet order; other Windows-1250 letters sort with their base letter.
const char32_t PolishAlphabet[] = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";

struct TLetterBase
{
    char32_t Letter;
    char32_t Base;
};

// Letters outside the Polish alphabet, each with the Polish letter it sorts with; its own code
// becomes the secondary weight.
const TLetterBase OtherLetters[] = {
    {U'á', U'a'}, {U'â', U'a'}, {U'ă', U'a'}, {U'ä', U'a'}, {U'ç', U'c'}, {U'č', U'c'},
    {U'ď', U'd'}, {U'đ', U'd'}, {U'é', U'e'}, {U'ë', U'e'}, {U'ě', U'e'}, {U'í', U'i'},
    {U'î', U'i'}, {U'ĺ', U'l'}, {U'ľ', U'l'}, {U'ň', U'n'}, {U'ô', U'o'}, {U'ő', U'o'},
    {U'ö', U'o'}, {U'ŕ', U'r'}, {U'ř', U'r'}, {U'ş', U's'}, {U'š', U's'}, {U'ß', U's'},
    {U'ţ', U't'}, {U'ť', U't'}, {U'ú', U'u'}, {U'ů', U'u'}, {U'ű', U'u'}, {U'ü', U'u'},
    {U'ý', U'y'}, {U'ž', U'z'},
};

// Linear search of the short table; -1 when the character is not in it.
int AlphabetIndex(char32_t Lower)
{
    for (int i = 0; PolishAlphabet[i]; ++i)
        if (PolishAlphabet[i] == Lower)
            return i;
    return -1;
}

// Primary weight of a lower-case character: symbols, then digits, then letters, then the
// rest of Unicode. Secondary tells accented variants apart.
struct TWeight
{
    long long Primary;
    char32_t Secondary;
};

TWeight WeightOf(char32_t Lower)
{
    // The bands lie 2^32 apart, so any code point stays inside its band. ASCII symbols and
    // code-page punctuation use band 0 with their own codes.
    constexpr long long Digits = 1LL << 32;
    constexpr long long Letters = 2LL << 32;
    constexpr long long Others = 3LL << 32;
    if (Lower >= '0' && Lower <= '9')
        return {Digits + (Lower - '0'), 0};
    // ASCII letters take their Polish-alphabet place, so "ą" sorts between "a" and "b", not after
    // "z".
    if (Lower >= 'a' && Lower <= 'z')
        return {Letters + AlphabetIndex(Lower), 0};
    if (Lower < 0x80)
        return {Lower, 0};
    const int Index = AlphabetIndex(Lower);
    if (Index >= 0)
        return {Letters + Index, 0};
    // "á" gets the primary weight of "a"; only its own code, as the secondary, tells them apart.
    for (const TLetterBase& Other : OtherLetters)
        if (Other.Letter == Lower)
            return {Letters + AlphabetIndex(Other.Base), Lower};
    if (IsWindows1250Representable(AnsiString(Lower)))
        return {Lower, 0}; // punctuation and symbols of the code page
    return {Others + Lower, 0};
}

// Where two texts' common start ends, at most: after its last ASCII byte, which ends a
// character in both. Equal characters decide nothing, so comparisons start there; sorted names
// ("zabieg_001", "zabieg_002") share most of their bytes.
std::size_t CommonStart(const std::string& A, const std::string& B)
{
    // Backing up over non-ASCII bytes restarts at a character boundary. Texts ending in "ą" and
    // "ć" share those letters' first byte, so the comparison starts before the letters.
    std::size_t Same = SharedPrefix(A, B);
    while (Same > 0 && static_cast<unsigned char>(A[Same - 1]) >= 0x80)
        --Same;
    return Same;
}

// Case-insensitive collation; CaseSensitive adds the tie-break "lower case first".
int Collate(const AnsiString& A, const AnsiString& B, bool CaseSensitive)
{
    const std::string& TextA = A.StdString();
    const std::string& TextB = B.StdString();
    std::size_t OffsetA = CommonStart(TextA, TextB);
    std::size_t OffsetB = OffsetA;
    // Each keeps the first difference of its kind, and decides only when every primary weight
    // ties.
    int SecondaryOrder = 0;
    int CaseOrder = 0;
    while (OffsetA < TextA.size() && OffsetB < TextB.size()) {
        const char32_t CharA = NextChar(TextA, OffsetA);
        const char32_t CharB = NextChar(TextB, OffsetB);
        if (CharA == CharB)
            continue;
        const char32_t LowerA = LowCaseChar(CharA);
        const char32_t LowerB = LowCaseChar(CharB);
        if (LowerA == LowerB) {
            // Lower case first: "abc" sorts before "Abc" when CaseSensitive.
            if (CaseOrder == 0)
                CaseOrder = CharA == LowerA ? -1 : 1;
            continue;
        }
        const TWeight WeightA = WeightOf(LowerA);
        const TWeight WeightB = WeightOf(LowerB);
        if (WeightA.Primary != WeightB.Primary)
            return WeightA.Primary < WeightB.Primary ? -1 : 1;
        if (SecondaryOrder == 0)
            SecondaryOrder = WeightA.Secondary < WeightB.Secondary ? -1 : 1;
    }
    // A text that is a prefix of the other sorts first.
    if (OffsetA < TextA.size())
        return 1;
    if (OffsetB < TextB.size())
        return -1;
    if (SecondaryOrder != 0)
        return SecondaryOrder;
    if (CaseSensitive && CaseOrder != 0)
        return CaseOrder;
    // Different stray bytes all read as U+FFFD, so the byte order settles any tie left over.
    return CaseSensitive ? Sign(TextA.compare(TextB)) : 0;
}

} // namespace

// Folds to upper case, as the class library does: "_" and the other signs between "Z" and "a"
// sort after the letters.
int CompareText(const AnsiString& A, const AnsiString& B)
{
    const std::string& TextA = A.StdString();
    const std::string& TextB = B.StdString();
    std::size_t OffsetA = CommonStart(TextA, TextB);
    std::size_t OffsetB = OffsetA;
    while (OffsetA < TextA.size() && OffsetB < TextB.size()) {
        // Compares upper-cased code points, not the Polish weights, so "ą" sorts after "z" here.
        const char32_t CharA = UpCaseChar(NextChar(TextA, OffsetA));
        const char32_t CharB = UpCaseChar(NextChar(TextB, OffsetB));
        if (CharA != CharB)
            return CharA < CharB ? -1 : 1;
    }
    if (OffsetA < TextA.size())
        return 1;
    return OffsetB < TextB.size() ? -1 : 0;
}

// Plain byte order: case and accents count.
int CompareStr(const AnsiString& A, const AnsiString& B)
{
    return Sign(A.StdString().compare(B.StdString()));
}

bool SameText(const AnsiString& A, const AnsiString& B)
{
    return CompareText(A, B) == 0;
}

// Holds the same upper-cased code points that CompareText compares, so equal keys mean SameText is
// true.
std::u32string TextKey(const AnsiString& Text)
{
    const std::string& Bytes = Text.StdString();
    std::u32string Key;
    Key.reserve(Bytes.size());
    for (std::size_t Offset = 0; Offset < Bytes.size();)
        Key += UpCaseChar(NextChar(Bytes, Offset));
    return Key;
}

int AnsiCompareText(const AnsiString& A, const AnsiString& B)
{
    return Collate(A, B, false);
}

int AnsiCompareStr(const AnsiString& A, const AnsiString& B)
{
    return Collate(A, B, true);
}

// Goes through CompareText, not the collation of AnsiCompareText, so "a" and "á" differ here.
bool AnsiSameText(const AnsiString& A, const AnsiString& B)
{
    return CompareText(A, B) == 0;
}

int AnsiPos(const AnsiString& Sub, const AnsiString& Text)
{
    return Text.Pos(Sub);
}

AnsiString QuotedStr(const AnsiString& Text)
{
    return AnsiQuotedStr(Text, '\'');
}

// Each Quote inside is doubled: it's becomes 'it''s'.
AnsiString AnsiQuotedStr(const AnsiString& Text, char Quote)
{
    std::string Out(1, Quote);
    for (const char Ch : Text.StdString()) {
        Out += Ch;
        if (Ch == Quote)
            Out += Quote;
    }
    Out += Quote;
    return AnsiString(std::move(Out));
}

// For 'it''s' x, returns it's and leaves Src at " x". Without a closing quote it reads to the
// terminating zero; a Src not at a quote returns empty and is left unmoved.
AnsiString AnsiExtractQuotedStr(const char*& Src, char Quote)
{
    if (!Src || *Src != Quote)
        return AnsiString();
    ++Src;
    std::string Out;
    while (*Src) {
        if (*Src == Quote) {
            if (Src[1] != Quote) {
                ++Src; // the closing quote
                break;
            }
            ++Src; // a doubled quote stands for one
        }
        Out += *Src++;
    }
    return AnsiString(std::move(Out));
}

// ---- Dates and times --------------------------------------------------------------------

namespace {

constexpr long long MSecsPerDay = 86400000;
// Days from 0000-03-01-based civil counting to 1899-12-30.
constexpr long long DeltaDays = 25569; // 1899-12-30 .. 1970-01-01

// Null means the system source; atomic, so one thread may swap a function while others call
// through it.
std::atomic<TNowFunction> NowFunction{nullptr};
std::atomic<TTickCountFunction> TickCountFunction{nullptr};
std::atomic<TBeepFunction> BeepFunction{nullptr};

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long Year, unsigned Month, unsigned Day)
{
    // Years start in March, so the leap day ends a year and January and February count with the
    // year before. Subtracting 399 makes the division by 400 round down for negative years.
    // Example: 2000-03-01 gives 11017.
    Year -= Month <= 2;
    const long long Era = (Year >= 0 ? Year : Year - 399) / 400;
    const unsigned YearOfEra = static_cast<unsigned>(Year - Era * 400);
    // March 1 gives 0 and February 29 gives 365.
    const unsigned DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const unsigned DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + static_cast<long long>(DayOfEra) - 719468;
}

// The inverse of DaysFromCivil: day 0 gives 1970-01-01.
void CivilFromDays(long long Days, long long& Year, unsigned& Month, unsigned& Day)
{
    Days += 719468;
    const long long Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const unsigned DayOfEra = static_cast<unsigned>(Days - Era * 146097);
    const unsigned YearOfEra =
        (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const unsigned DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const unsigned MonthIndex = (5 * DayOfYear + 2) / 153;
    Day = DayOfYear - (153 * MonthIndex + 2) / 5 + 1;
    Month = MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9;
    Year = static_cast<long long>(YearOfEra) + Era * 400 + (Month <= 2);
}

// Milliseconds of the day, rounded to the nearest, never 24:00:00.000.
long long TimeOfDayMSecs(TDateTime Value)
{
    // Non-finite values have no time of day and give midnight.
    if (!std::isfinite(Value))
        return 0;
    // The fraction's magnitude is the time, so -1.25 (a day before 1899-12-30) is 06:00.
    const double Fraction = std::fabs(Value - std::trunc(Value));
    const long long MSecs = std::llround(Fraction * MSecsPerDay);
    // A fraction that rounds to a whole day is held at 23:59:59.999 so the date never moves.
    return MSecs >= MSecsPerDay ? MSecsPerDay - 1 : MSecs;
}

// Local wall-clock time in whole milliseconds, following the time zone and daylight saving through
// localtime_r.
TDateTime SystemNow()
{
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    tm Local{};
    const time_t Seconds = Now.tv_sec;
    localtime_r(&Seconds, &Local);
    const long long Days =
        DaysFromCivil(Local.tm_year + 1900LL, static_cast<unsigned>(Local.tm_mon + 1),
                      static_cast<unsigned>(Local.tm_mday)) + DeltaDays;
    const long long MSecs = ((Local.tm_hour * 60LL + Local.tm_min) * 60 + Local.tm_sec) * 1000 +
                            Now.tv_nsec / 1000000;
    return static_cast<double>(Days) + static_cast<double>(MSecs) / MSecsPerDay;
}

// A date plus the time of day of Time, with the sign rule for days before 1899-12-30.
TDateTime CombineDateTime(TDateTime DatePart, TDateTime TimePart)
{
    const double Fraction = std::fabs(TimePart - std::trunc(TimePart));
    // For negative dates the fraction is subtracted: date -1 plus 06:00 gives -1.25, which decodes
    // back to 06:00.
    return DatePart >= 0 ? DatePart + Fraction : DatePart - Fraction;
}

} // namespace

// Row 1 is for leap years, chosen by IsLeapYear.
const Word MonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

TDateTime Now()
{
    // A function set by SetNowFunction replaces the system clock.
    const TNowFunction Function = NowFunction.load();
    return Function ? Function() : SystemNow();
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime Time()
{
    const TDateTime Value = Now();
    // Date and Time each call Now separately, so calls around midnight may pair different days.
    return Value - std::trunc(Value);
}

void SetNowFunction(TNowFunction Function)
{
    NowFunction.store(Function);
}

bool IsLeapYear(Word Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Value)
{
    // Rejects years outside 1..9999 and days a month lacks: February 29 passes only in leap years.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > MonthDays[IsLeapYear(Year)][Month - 1])
        return false;
    // 1899-12-30 gives 0, and 1970-01-01 gives 25569.
    Value = static_cast<double>(DaysFromCivil(Year, Month, Day) + DeltaDays);
    return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day)
{
    TDateTime Value = 0;
    if (!TryEncodeDate(Year, Month, Day, Value))
        throw EConvertError(SDateEncodeError);
    return Value;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Value)
{
    // 24:00 and 12:60 are rejected.
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000)
        return false;
    const long long MSecs = ((Hour * 60LL + Min) * 60 + Sec) * 1000 + MSec;
    // 12:00 gives 0.5.
    Value = static_cast<double>(MSecs) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec)
{
    TDateTime Value = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, Value))
        throw EConvertError(STimeEncodeError);
    return Value;
}

void DecodeDate(TDateTime Value, Word& Year, Word& Month, Word& Day)
{
    Year = Month = Day = 0;
    // 3e6 days lies beyond 9999-12-31, so no valid date is lost and the cast stays in range.
    // Rejected values leave all three parts 0.
    if (!std::isfinite(Value) || std::fabs(Value) > 3e6)
        return; // far outside the years 1..9999
    long long CivilYear = 0;
    unsigned CivilMonth = 0;
    unsigned CivilDay = 0;
    // trunc moves toward zero, so -1.25 lands on day -1.
    CivilFromDays(static_cast<long long>(std::trunc(Value)) - DeltaDays, CivilYear, CivilMonth,
                  CivilDay);
    if (CivilYear < 1 || CivilYear > 9999)
        return;
    Year = static_cast<Word>(CivilYear);
    Month = static_cast<Word>(CivilMonth);
    Day = static_cast<Word>(CivilDay);
}

void DecodeTime(TDateTime Value, Word& Hour, Word& Min, Word& Sec, Word& MSec)
{
    long long MSecs = TimeOfDayMSecs(Value);
    MSec = static_cast<Word>(MSecs % 1000);
    MSecs /= 1000;
    Sec = static_cast<Word>(MSecs % 60);
    MSecs /= 60;
    Min = static_cast<Word>(MSecs % 60);
    Hour = static_cast<Word>(MSecs / 60);
}

int DayOfWeek(TDateTime Value)
{
    const long long Day = static_cast<long long>(std::trunc(Value));
    // Sunday is 1 and Saturday 7: day 0 gives 7 and day 1 gives 1. Adding 7 keeps negative
    // remainders positive.
    return static_cast<int>(((Day % 7) + 7 + 6) % 7) + 1; // 1899-12-30 was a Saturday
}

TDateTime IncMonth(TDateTime Value, int NumberOfMonths)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Value, Year, Month, Day);
    // Months counted from year 0: 2024-01-31 plus one month gives 2024-02-29, the day held at the
    // month's last.
    long long MonthIndex = Year * 12LL + (Month - 1) + NumberOfMonths;
    const long long NewYear = MonthIndex / 12;
    const Word NewMonth = static_cast<Word>(MonthIndex % 12 + 1);
    if (NewYear < 1 || NewYear > 9999)
        throw EConvertError(SDateEncodeError);
    const Word Last = MonthDays[IsLeapYear(static_cast<Word>(NewYear))][NewMonth - 1];
    const TDateTime NewDate =
        EncodeDate(static_cast<Word>(NewYear), NewMonth, Day > Last ? Last : Day);
    // Value's time of day is kept.
    return CombineDateTime(NewDate, Value);
}

namespace {

std::string TwoDigits(long long Value)
{
    std::string Text = std::to_string(Value);
    // One zero is added: 5 gives "05"; 123 stays whole.
    return Text.size() < 2 ? "0" + Text : Text;
}

std::string Padded(long long Value, std::size_t Width)
{
    std::string Text = std::to_string(Value);
    return Text.size() < Width ? std::string(Width - Text.size(), '0') + Text : Text;
}

// Lower-cases Text byte by byte, so Word must be given in lower case.
bool StartsWithNoCase(const std::string& Text, std::size_t At, const char* Word)
{
    const std::size_t Length = std::strlen(Word);
    if (At + Length > Text.size())
        return false;
    for (std::size_t i = 0; i < Length; ++i)
        if (LowCaseChar(static_cast<unsigned char>(Text[At + i])) !=
            static_cast<unsigned char>(Word[i]))
            return false;
    return true;
}

// The constructor decodes the date and time once. Append then replaces each token, recursing for
// the formats that "ddddd", "dddddd", "t", "tt" and "c" name.
class TDateFormatter
{
public:
    explicit TDateFormatter(TDateTime Value) : FValue(Value)
    {
        DecodeDate(Value, FYear, FMonth, FDay);
        DecodeTime(Value, FHour, FMin, FSec, FMSec);
    }

    void Append(const std::string& Format, std::string& Out, int Depth)
    {
        // At most two nested expansions, so formats naming each other stop.
        if (Depth > 2)
            return; // date formats that name each other
        char LastToken = ' ';
        std::size_t i = 0;
        while (i < Format.size()) {
            const char Raw = Format[i];
            const char Token = static_cast<char>(LowCaseChar(static_cast<unsigned char>(Raw)));
            // Quoted text is copied without its quotes; an unclosed quote runs to the end.
            if (Raw == '"' || Raw == '\'') {
                const std::size_t Close = Format.find(Raw, i + 1);
                const std::size_t End = Close == std::string::npos ? Format.size() : Close;
                Out.append(Format, i + 1, End - i - 1);
                i = End == Format.size() ? End : End + 1;
                continue;
            }
            // '/' and ':' print the DateSeparator and TimeSeparator settings, not the characters
            // themselves.
            if (Raw == '/') {
                AppendUtf8(Out, DateSeparator);
                ++i;
                continue;
            }
            if (Raw == ':') {
                AppendUtf8(Out, TimeSeparator);
                ++i;
                continue;
            }
            // An 'a' that starts no am/pm marker is copied as text.
            if (Token == 'a') {
                if (AppendAmPm(Format, i, Out))
                    LastToken = 'a';
                else
                    Out += Format[i++];
                continue;
            }
            // strchr also finds the terminating zero, hence the extra test so a zero byte prints
            // as text.
            if (std::strchr("ymdhnsztc", Token) == nullptr || Token == 0) {
                Out += Format[i++];
                continue;
            }
            // A run of one letter in any case mix is one token: "yyyy" or "MMM".
            std::size_t Count = 0;
            while (i < Format.size() &&
                   LowCaseChar(static_cast<unsigned char>(Format[i])) ==
                       static_cast<unsigned char>(Token)) {
                ++Count;
                ++i;
            }
            AppendToken(Token, Count, LastToken, Format, i, Out, Depth);
            // LastToken lets a following "m" mean minutes.
            LastToken = Token;
        }
    }

private:
    void AppendToken(char Token, std::size_t Count, char LastToken, const std::string& Format,
                     std::size_t Next, std::string& Out, int Depth)
    {
        switch (Token) {
        case 'y':
            // 2024 gives "24" for "y" or "yy", and "2024" for longer runs.
            Out += Count <= 2 ? TwoDigits(FYear % 100) : Padded(FYear, 4);
            break;
        case 'm':
            if (LastToken == 'h' && Count <= 2) { // "hh mmm" still names the month
                Out += Count == 1 ? std::to_string(FMin) : TwoDigits(FMin);
            } else if (Count <= 2) {
                Out += Count == 1 ? std::to_string(FMonth) : TwoDigits(FMonth);
            } else if (FMonth >= 1) {
                const TNameArray<12>& Names = Count == 3 ? ShortMonthNames : LongMonthNames;
                Out += Names[FMonth].StdString();
            }
            break;
        case 'd':
            // "d" and "dd" are the day number, "ddd" and "dddd" the day name, "ddddd"
            // ShortDateFormat, and longer runs LongDateFormat.
            if (Count <= 2)
                Out += Count == 1 ? std::to_string(FDay) : TwoDigits(FDay);
            else if (Count <= 4) {
                const TNameArray<7>& Names = Count == 3 ? ShortDayNames : LongDayNames;
                Out += Names[DayOfWeek(FValue)].StdString();
            } else
                Append((Count == 5 ? ShortDateFormat : LongDateFormat).StdString(), Out,
                       Depth + 1);
            break;
        case 'h': {
            int Hour = FHour;
            // With an am/pm marker anywhere later, the hour is on a 12-hour clock: 0 becomes 12
            // and 13 becomes 1.
            if (HasAmPm(Format, Next)) {
                Hour %= 12;
                if (Hour == 0)
                    Hour = 12;
            }
            Out += Count == 1 ? std::to_string(Hour) : TwoDigits(Hour);
            break;
        }
        case 'n':
            Out += Count == 1 ? std::to_string(FMin) : TwoDigits(FMin);
            break;
        case 's':
            Out += Count == 1 ? std::to_string(FSec) : TwoDigits(FSec);
            break;
        case 'z':
            // 5 ms gives "5" for "z" and "005" for "zzz".
            Out += Count < 3 ? std::to_string(FMSec) : Padded(FMSec, 3);
            break;
        case 't':
            Append((Count == 1 ? ShortTimeFormat : LongTimeFormat).StdString(), Out, Depth + 1);
            break;
        case 'c':
            Append(ShortDateFormat.StdString(), Out, Depth + 1);
            // The time is added only when it is not exactly midnight.
            if (FHour != 0 || FMin != 0 || FSec != 0 || FMSec != 0) {
                Out += ' ';
                Append(LongTimeFormat.StdString(), Out, Depth + 1);
            }
            break;
        }
    }

    // "am/pm", "a/p" or "ampm" at i; appends and advances when one is there.
    bool AppendAmPm(const std::string& Format, std::size_t& i, std::string& Out) const
    {
        const bool Pm = FHour >= 12;
        // The marker's own text is copied with its case: at 14:00 "AM/PM" gives "PM" and "a/p"
        // gives "p", while "ampm" uses TimeAMString and TimePMString.
        if (StartsWithNoCase(Format, i, "am/pm")) {
            const std::size_t At = Pm ? i + 3 : i;
            Out.append(Format, At, 2);
            i += 5;
        } else if (StartsWithNoCase(Format, i, "a/p")) {
            Out += Format[Pm ? i + 2 : i];
            i += 3;
        } else if (StartsWithNoCase(Format, i, "ampm")) {
            Out += (Pm ? TimePMString : TimeAMString).StdString();
            i += 4;
        } else {
            return false;
        }
        return true;
    }

    static bool HasAmPm(const std::string& Format, std::size_t From)
    {
        // Every marker starts with an 'a': only those places are looked at.
        for (std::size_t i = Format.find_first_of("aA", From); i != std::string::npos;
             i = Format.find_first_of("aA", i + 1))
            if (StartsWithNoCase(Format, i, "am/pm") || StartsWithNoCase(Format, i, "a/p") ||
                StartsWithNoCase(Format, i, "ampm"))
                return true;
        return false;
    }

    TDateTime FValue;
    Word FYear = 0;
    Word FMonth = 0;
    Word FDay = 0;
    Word FHour = 0;
    Word FMin = 0;
    Word FSec = 0;
    Word FMSec = 0;
};

// Reads an unsigned decimal number of up to MaxDigits digits at i.
bool ScanNumber(const std::string& Text, std::size_t& i, int MaxDigits, int& Value,
                int& DigitCount)
{
    Value = 0;
    DigitCount = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
        if (++DigitCount > MaxDigits)
            return false;
        Value = Value * 10 + (Text[i++] - '0');
    }
    return DigitCount > 0;
}

void SkipBlanks(const std::string& Text, std::size_t& i)
{
    while (i < Text.size() && Text[i] == ' ')
        ++i;
}

bool ScanSeparator(const std::string& Text, std::size_t& i, char32_t Separator)
{
    std::string Sep;
    AppendUtf8(Sep, Separator);
    // The separator is matched in its UTF-8 form, so several-byte separators work.
    if (Text.compare(i, Sep.size(), Sep) != 0)
        return false;
    i += Sep.size();
    return true;
}

// The order of year, month and day in ShortDateFormat ("ymd", "dmy" or "mdy").
std::string DateOrder()
{
    // The first of each letter decides: "dd/MM/yyyy" gives "dmy". A format missing one of them
    // falls back to "ymd".
    std::string Order;
    for (const char Raw : ShortDateFormat.StdString()) {
        const char Ch = static_cast<char>(LowCaseChar(static_cast<unsigned char>(Raw)));
        if ((Ch == 'y' || Ch == 'm' || Ch == 'd') && Order.find(Ch) == std::string::npos)
            Order += Ch;
    }
    return Order.size() == 3 ? Order : "ymd";
}

// Reads two or three numbers joined by DateSeparator and assigns them by DateOrder; two numbers
// are month and day of the current year.
bool ScanDate(const std::string& Text, std::size_t& i, TDateTime& Value)
{
    int Numbers[3] = {0, 0, 0};
    int Digits[3] = {0, 0, 0};
    int Count = 0;
    SkipBlanks(Text, i);
    // A third number ends the scan, so in "1/2/3/4" the "/4" is left for the end check, which
    // fails.
    while (Count < 3) {
        if (!ScanNumber(Text, i, 4, Numbers[Count], Digits[Count]))
            return false;
        ++Count;
        if (Count == 3 || !ScanSeparator(Text, i, DateSeparator))
            break;
    }
    if (Count < 2)
        return false;
    const std::string Order = DateOrder();
    Word CurrentYear = 0;
    Word Ignored = 0;
    DecodeDate(Now(), CurrentYear, Ignored, Ignored);
    int Year = CurrentYear;
    int Month = 0;
    int Day = 0;
    bool TwoDigitYear = false;
    if (Count == 2) {
        // Without a year: month and day in their order.
        const bool MonthFirst = Order.find('m') < Order.find('d');
        Month = MonthFirst ? Numbers[0] : Numbers[1];
        Day = MonthFirst ? Numbers[1] : Numbers[0];
    } else {
        for (int k = 0; k < 3; ++k) {
            if (Order[k] == 'y') {
                Year = Numbers[k];
                TwoDigitYear = Digits[k] <= 2;
            } else if (Order[k] == 'm') {
                Month = Numbers[k];
            } else {
                Day = Numbers[k];
            }
        }
    }
    // With the current year 2024 and window 50, the threshold is 1974: "30" gives 2030 and "80"
    // gives 1980. With window 0, both land in 2000..2099.
    if (TwoDigitYear) {
        // The century that puts the year within the window around the current year.
        int Threshold = CurrentYear - FormatSettings.TwoDigitYearCenturyWindow;
        Year += Threshold / 100 * 100;
        if (FormatSettings.TwoDigitYearCenturyWindow > 0 && Year < Threshold)
            Year += 100;
    }
    // Day 31 passes here; TryEncodeDate then checks the month's length.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > 31)
        return false;
    return TryEncodeDate(static_cast<Word>(Year), static_cast<Word>(Month),
                         static_cast<Word>(Day), Value);
}

// Hour, then minutes and seconds after TimeSeparator, then milliseconds after DecimalSeparator
// only once seconds are given. TryEncodeTime checks the ranges.
bool ScanTime(const std::string& Text, std::size_t& i, TDateTime& Value)
{
    int Parts[4] = {0, 0, 0, 0};
    int Digits = 0;
    SkipBlanks(Text, i);
    if (!ScanNumber(Text, i, 2, Parts[0], Digits))
        return false;
    int Count = 1;
    while (Count < 3 && ScanSeparator(Text, i, TimeSeparator)) {
        if (!ScanNumber(Text, i, 2, Parts[Count], Digits))
            return false;
        ++Count;
    }
    if (Count == 3 && ScanSeparator(Text, i, DecimalSeparator)) {
        if (!ScanNumber(Text, i, 3, Parts[3], Digits))
            return false;
    }
    SkipBlanks(Text, i);
    int Hour = Parts[0];
    const std::string& Am = TimeAMString.StdString();
    const std::string& Pm = TimePMString.StdString();
    bool HasSuffix = false;
    // Suffixes match without case: "12 AM" gives hour 0 and "1 pm" gives 13.
    if (!Am.empty() && StartsWithNoCase(Text, i, LowerCase(TimeAMString).c_str())) {
        HasSuffix = true;
        i += Am.size();
        if (Hour == 12)
            Hour = 0;
    } else if (!Pm.empty() && StartsWithNoCase(Text, i, LowerCase(TimePMString).c_str())) {
        HasSuffix = true;
        i += Pm.size();
        if (Hour < 12)
            Hour += 12;
    }
    // With a suffix the hour must be 1 to 12, so "13 pm" fails.
    if (HasSuffix && (Parts[0] < 1 || Parts[0] > 12))
        return false;
    // A lone number is a time only with a suffix: "7" fails, "7 am" passes.
    if (Count == 1 && !HasSuffix)
        return false;
    return TryEncodeTime(static_cast<Word>(Hour), static_cast<Word>(Parts[1]),
                         static_cast<Word>(Parts[2]), static_cast<Word>(Parts[3]), Value);
}

// Only spaces may follow.
bool AtEnd(const std::string& Text, std::size_t i)
{
    SkipBlanks(Text, i);
    return i == Text.size();
}

} // namespace

AnsiString FormatDateTime(const AnsiString& Format, TDateTime Value)
{
    std::string Out;
    TDateFormatter Formatter(Value);
    // An empty format means "c": the short date, plus the long time unless it is midnight.
    Formatter.Append(Format.IsEmpty() ? std::string("c") : Format.StdString(), Out, 0);
    return AnsiString(std::move(Out));
}

AnsiString DateToStr(TDateTime Value)
{
    return FormatDateTime("ddddd", Value);
}

AnsiString TimeToStr(TDateTime Value)
{
    return FormatDateTime("tt", Value);
}

AnsiString DateTimeToStr(TDateTime Value)
{
    return FormatDateTime("c", Value);
}

bool TryStrToDate(const AnsiString& Text, TDateTime& Value)
{
    std::size_t i = 0;
    TDateTime Parsed = 0;
    if (!ScanDate(Text.StdString(), i, Parsed) || !AtEnd(Text.StdString(), i))
        return false;
    Value = Parsed;
    return true;
}

bool TryStrToTime(const AnsiString& Text, TDateTime& Value)
{
    std::size_t i = 0;
    TDateTime Parsed = 0;
    if (!ScanTime(Text.StdString(), i, Parsed) || !AtEnd(Text.StdString(), i))
        return false;
    Value = Parsed;
    return true;
}

TDateTime StrToDate(const AnsiString& Text)
{
    TDateTime Value = 0;
    if (!TryStrToDate(Text, Value))
        throw EConvertError(SInvalidDate, {Text});
    return Value;
}

TDateTime StrToTime(const AnsiString& Text)
{
    TDateTime Value = 0;
    if (!TryStrToTime(Text, Value))
        throw EConvertError(SInvalidTime, {Text});
    return Value;
}

// Tries a date, then an optional time after spaces, and otherwise a time alone. A date followed by
// a bad time fails without retrying it as a time.
TDateTime StrToDateTime(const AnsiString& Text)
{
    const std::string& Data = Text.StdString();
    std::size_t i = 0;
    TDateTime DatePart = 0;
    TDateTime TimePart = 0;
    if (ScanDate(Data, i, DatePart)) {
        if (AtEnd(Data, i))
            return DatePart;
        if (ScanTime(Data, i, TimePart) && AtEnd(Data, i))
            return CombineDateTime(DatePart, TimePart);
    } else {
        // ScanDate may have moved i, so the time is read from the start.
        i = 0;
        if (ScanTime(Data, i, TimePart) && AtEnd(Data, i))
            return TimePart;
    }
    throw EConvertError(SInvalidDateTime, {Text});
}

// ---- Files ------------------------------------------------------------------------------

namespace {

// stat follows links; an empty name fails without calling stat.
bool StatPath(const AnsiString& Name, struct stat& Info)
{
    return !Name.IsEmpty() && stat(Name.c_str(), &Info) == 0;
}

std::size_t LastSlash(const std::string& Name)
{
    return Name.rfind('/');
}

} // namespace

bool FileExists(const AnsiString& FileName)
{
    struct stat Info{};
    // Devices and pipes count as files; a broken link is not found.
    return StatPath(FileName, Info) && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const AnsiString& Name)
{
    struct stat Info{};
    return StatPath(Name, Info) && S_ISDIR(Info.st_mode);
}

bool CreateDir(const AnsiString& Dir)
{
    // 0777 is reduced by the umask; only the last component is created.
    return !Dir.IsEmpty() && mkdir(Dir.c_str(), 0777) == 0;
}

bool CreateOwnerDir(const AnsiString& Dir)
{
    return !Dir.IsEmpty() && mkdir(Dir.c_str(), 0700) == 0;
}

// Creates missing parents first, recursing on the part before the last slash and stopping at the
// root. EEXIST is accepted when the path is a directory by then.
bool ForceDirectories(const AnsiString& Dir)
{
    std::string Path = ExcludeTrailingPathDelimiter(Dir).StdString();
    if (Path.empty())
        return false;
    if (DirectoryExists(AnsiString(Path)))
        return true;
    const std::size_t Slash = LastSlash(Path);
    if (Slash != std::string::npos && Slash > 0 &&
        !ForceDirectories(AnsiString(Path.substr(0, Slash))))
        return false;
    return mkdir(Path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(Dir));
}

bool RemoveDir(const AnsiString& Dir)
{
    return !Dir.IsEmpty() && rmdir(Dir.c_str()) == 0;
}

bool DeleteFile(const AnsiString& FileName)
{
    struct stat Info{};
    // lstat, so a symbolic link is removed itself, even one pointing to a directory.
    if (FileName.IsEmpty() || lstat(FileName.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return false;
    return unlink(FileName.c_str()) == 0;
}

bool RenameFile(const AnsiString& OldName, const AnsiString& NewName)
{
    return !OldName.IsEmpty() && !NewName.IsEmpty() &&
           rename(OldName.c_str(), NewName.c_str()) == 0;
}

AnsiString GetCurrentDir()
{
    std::vector<char> Buffer(4096);
    // Doubles the buffer until the path fits; any other error returns empty.
    while (getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return AnsiString();
        Buffer.resize(Buffer.size() * 2);
    }
    return AnsiString(Buffer.data());
}

bool SetCurrentDir(const AnsiString& Dir)
{
    return !Dir.IsEmpty() && chdir(Dir.c_str()) == 0;
}

AnsiString ExtractFilePath(const AnsiString& FileName)
{
    const std::string& Name = FileName.StdString();
    const std::size_t Slash = LastSlash(Name);
    // "/a/b.txt" gives "/a/" with its slash; ExtractFileDir gives "/a".
    return Slash == std::string::npos ? AnsiString() : AnsiString(Name.substr(0, Slash + 1));
}

AnsiString ExtractFileDir(const AnsiString& FileName)
{
    const std::string& Name = FileName.StdString();
    const std::size_t Slash = LastSlash(Name);
    if (Slash == std::string::npos)
        return AnsiString();
    return AnsiString(Name.substr(0, Slash == 0 ? 1 : Slash)); // the root keeps its '/'
}

AnsiString ExtractFileName(const AnsiString& FileName)
{
    const std::string& Name = FileName.StdString();
    const std::size_t Slash = LastSlash(Name);
    return Slash == std::string::npos ? FileName : AnsiString(Name.substr(Slash + 1));
}

AnsiString ExtractFileExt(const AnsiString& FileName)
{
    const std::string& Name = FileName.StdString();
    const std::size_t Dot = Name.rfind('.');
    const std::size_t Slash = LastSlash(Name);
    // A dot in a folder name is no extension, so "/a.d/file" has none. A name starting with a dot,
    // such as ".config", is all extension.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return AnsiString();
    return AnsiString(Name.substr(Dot));
}

AnsiString ChangeFileExt(const AnsiString& FileName, const AnsiString& Extension)
{
    const std::string& Name = FileName.StdString();
    const std::size_t Dot = Name.rfind('.');
    const std::size_t Slash = LastSlash(Name);
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return FileName + Extension;
    return AnsiString(Name.substr(0, Dot)) + Extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& Path)
{
    const std::string& Name = Path.StdString();
    return !Name.empty() && Name.back() == '/' ? Path : Path + AnsiString('/');
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& Path)
{
    std::string Name = Path.StdString();
    // A lone "/" is kept so the root stays a path.
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    return AnsiString(std::move(Name));
}

// Makes the path absolute against the current directory and resolves "." and ".." as text, without
// following links. "/a/b/../c" gives "/a/c", ".." at the root stays there, and a trailing slash is
// kept.
AnsiString ExpandFileName(const AnsiString& FileName)
{
    if (FileName.IsEmpty())
        return AnsiString();
    std::string Name = FileName.StdString();
    if (Name[0] != '/')
        Name = IncludeTrailingPathDelimiter(GetCurrentDir()).StdString() + Name;
    const bool TrailingSlash = Name.size() > 1 && Name.back() == '/';
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    // After a final slash, Start equals the size once more; that empty part is skipped.
    while (Start <= Name.size()) {
        std::size_t End = Name.find('/', Start);
        if (End == std::string::npos)
            End = Name.size();
        const std::string Part = Name.substr(Start, End - Start);
        if (Part == "..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!Part.empty() && Part != ".") {
            Parts.push_back(Part);
        }
        Start = End + 1;
    }
    std::string Out;
    for (const std::string& Part : Parts)
        Out += "/" + Part;
    if (Out.empty())
        return AnsiString("/");
    if (TrailingSlash)
        Out += '/';
    return AnsiString(std::move(Out));
}

int DateTimeToFileDate(TDateTime Value)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    Word Hour = 0;
    Word Min = 0;
    Word Sec = 0;
    Word MSec = 0;
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
    // Packs years since 1980, month and day into the high 16 bits, and hour, minute and halved
    // seconds into the low 16, so odd seconds round down. Years outside 1980..2107 give 0.
    if (Year < 1980 || Year > 2107)
        return 0;
    const unsigned DatePart = ((Year - 1980U) << 9) | (unsigned(Month) << 5) | Day;
    const unsigned TimePart = (unsigned(Hour) << 11) | (unsigned(Min) << 5) | (Sec / 2U);
    // From 2044 on the top bit is set and the int is negative.
    return static_cast<int>((DatePart << 16) | TimePart);
}

TDateTime FileDateToDateTime(int FileDate)
{
    const unsigned Packed = static_cast<unsigned>(FileDate);
    const unsigned DatePart = Packed >> 16;
    const unsigned TimePart = Packed & 0xFFFF;
    const Word Year = static_cast<Word>((DatePart >> 9) + 1980);
    const Word Month = static_cast<Word>((DatePart >> 5) & 15);
    const Word Day = static_cast<Word>(DatePart & 31);
    // Unpacks the same layout. EncodeDate and EncodeTime throw for impossible fields, such as a
    // zero date part.
    return CombineDateTime(EncodeDate(Year, Month, Day),
                           EncodeTime(static_cast<Word>(TimePart >> 11),
                                      static_cast<Word>((TimePart >> 5) & 63),
                                      static_cast<Word>((TimePart & 31) * 2), 0));
}

bool FileAge(const AnsiString& FileName, TDateTime& Value)
{
    struct stat Info{};
    if (!StatPath(FileName, Info) || S_ISDIR(Info.st_mode))
        return false;
    tm Local{};
    const time_t Seconds = Info.st_mtim.tv_sec;
    localtime_r(&Seconds, &Local);
    TDateTime DatePart = 0;
    TDateTime TimePart = 0;
    // Local time with milliseconds; a leap second, 60, is held at 59.
    if (!TryEncodeDate(static_cast<Word>(Local.tm_year + 1900), static_cast<Word>(Local.tm_mon + 1),
                       static_cast<Word>(Local.tm_mday), DatePart) ||
        !TryEncodeTime(static_cast<Word>(Local.tm_hour), static_cast<Word>(Local.tm_min),
                       static_cast<Word>(Local.tm_sec > 59 ? 59 : Local.tm_sec),
                       static_cast<Word>(Info.st_mtim.tv_nsec / 1000000), TimePart))
        return false;
    Value = CombineDateTime(DatePart, TimePart);
    return true;
}

int FileAge(const AnsiString& FileName)
{
    TDateTime Value = 0;
    if (!FileAge(FileName, Value))
        return -1;
    // -1 for a missing file and for dates outside the packable years.
    const int Packed = DateTimeToFileDate(Value);
    return Packed == 0 ? -1 : Packed;
}

TDateTime FileDateTime(const AnsiString& FileName)
{
    TDateTime Value = 0;
    return FileAge(FileName, Value) ? Value : 0;
}

int FileGetAttr(const AnsiString& FileName)
{
    struct stat Info{};
    if (!StatPath(FileName, Info))
        return -1;
    int Attr = 0;
    // Without owner write permission a file counts as read-only, and a dot name as hidden except
    // "." and "..".
    if (!(Info.st_mode & S_IWUSR))
        Attr |= faReadOnly;
    if (S_ISDIR(Info.st_mode))
        Attr |= faDirectory;
    const AnsiString Name = ExtractFileName(ExcludeTrailingPathDelimiter(FileName));
    if (Name.StdString().starts_with('.') && Name != "." && Name != "..")
        Attr |= faHidden;
    return Attr;
}

// The open directory and pattern kept between FindFirst and FindNext; the destructor closes the
// directory when the last shared owner lets go.
struct TFindState
{
    ~TFindState()
    {
        if (Dir)
            closedir(Dir);
    }

    DIR* Dir = nullptr;
    std::string Folder; // with a trailing '/', or empty for the current directory
    std::string Mask;
};

namespace {

// Fills F from the next matching entry; 0 or ENOENT at the end.
int FindMatching(TSearchRec& F)
{
    // Continues reading where the previous call stopped, testing names with fnmatch.
    TFindState& State = *F.FindHandle;
    while (const dirent* Entry = readdir(State.Dir)) {
        const std::string Name = Entry->d_name;
        if (fnmatch(State.Mask.c_str(), Name.c_str(), 0) != 0)
            continue;
        const std::string Path = State.Folder + Name;
        struct stat Info{};
        // A broken link fails stat but passes lstat, so it is still listed.
        if (stat(Path.c_str(), &Info) != 0 && lstat(Path.c_str(), &Info) != 0)
            continue; // vanished meanwhile
        int Attr = FileGetAttr(AnsiString(Path));
        if (Name == "." || Name == "..")
            Attr &= ~faHidden;
        // An entry with any attribute in ExcludeAttr is skipped.
        if (Attr < 0 || (Attr & F.ExcludeAttr))
            continue;
        TDateTime Modified = 0;
        F.Name = AnsiString(Name);
        F.Attr = Attr;
        F.Size = S_ISDIR(Info.st_mode) ? 0 : static_cast<Int64>(Info.st_size);
        F.Time = FileAge(AnsiString(Path), Modified) ? DateTimeToFileDate(Modified) : 0;
        return 0;
    }
    return ENOENT;
}

} // namespace

int FindFirst(const AnsiString& Path, int Attr, TSearchRec& F)
{
    FindClose(F);
    auto State = std::make_shared<TFindState>();
    State->Folder = ExtractFilePath(Path).StdString();
    State->Mask = ExtractFileName(Path).StdString();
    // fnmatch would demand a dot for "*.*", so it is widened to "*".
    if (State->Mask == "*.*")
        State->Mask = "*";
    State->Dir = opendir(State->Folder.empty() ? "." : State->Folder.c_str());
    if (!State->Dir)
        return errno;
    // Hidden, system, volume and directory entries are left out unless Attr asks for them;
    // read-only files always show.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    F.FindHandle = std::move(State);
    const int Result = FindMatching(F);
    // A failed FindFirst has already closed the search.
    if (Result != 0)
        FindClose(F);
    return Result;
}

int FindNext(TSearchRec& F)
{
    // EBADF after FindClose or a failed FindFirst.
    if (!F.FindHandle)
        return EBADF;
    return FindMatching(F);
}

void FindClose(TSearchRec& F)
{
    F.FindHandle.reset();
}

// ---- System -----------------------------------------------------------------------------

LongWord GetTickCount()
{
    const TTickCountFunction Function = TickCountFunction.load();
    // A function set by SetTickCountFunction replaces the clock.
    if (Function)
        return Function();
    timespec Now{};
    // CLOCK_BOOTTIME keeps counting during suspend.
    clock_gettime(CLOCK_BOOTTIME, &Now);
    const unsigned long long MSecs =
        static_cast<unsigned long long>(Now.tv_sec) * 1000ULL +
        static_cast<unsigned long long>(Now.tv_nsec) / 1000000ULL;
    return static_cast<LongWord>(MSecs); // wraps like the Windows counter
}

void SetTickCountFunction(TTickCountFunction Function)
{
    TickCountFunction.store(Function);
}

void Sleep(unsigned Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

AnsiString SysErrorMessage(int ErrorCode)
{
    // The untranslated text: messages must not depend on the user's locale.
    const char* Text = strerrordesc_np(ErrorCode);
    if (Text)
        return AnsiString(Text);
    return Format("Unknown error %d", {ErrorCode});
}

int GetLastError()
{
    // errno is per thread, so this is the calling thread's last error.
    return errno;
}

void SetLastError(int ErrorCode)
{
    errno = ErrorCode;
}

namespace {

// The arguments are separated by zero bytes; an unreadable file gives none.
std::vector<std::string> CommandLine()
{
    std::ifstream File("/proc/self/cmdline", std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(File)),
                            std::istreambuf_iterator<char>());
    std::vector<std::string> Args;
    std::size_t Start = 0;
    while (Start < Bytes.size()) {
        std::size_t End = Bytes.find('\0', Start);
        if (End == std::string::npos)
            End = Bytes.size();
        Args.push_back(Bytes.substr(Start, End - Start));
        Start = End + 1;
    }
    return Args;
}

} // namespace

// Index 0 is the executable's path from readlink. A result as long as the buffer may be cut, so
// the buffer doubles; if readlink fails, the first command-line argument is used.
AnsiString ParamStr(int Index)
{
    if (Index == 0) {
        std::vector<char> Buffer(4096);
        for (;;) {
            const ssize_t Size = readlink("/proc/self/exe", Buffer.data(), Buffer.size());
            if (Size < 0)
                break;
            if (static_cast<std::size_t>(Size) < Buffer.size())
                return AnsiString(Buffer.data(), static_cast<int>(Size));
            Buffer.resize(Buffer.size() * 2);
        }
    }
    const std::vector<std::string> Args = CommandLine();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Args.size())
        return AnsiString();
    return AnsiString(Args[static_cast<std::size_t>(Index)]);
}

int ParamCount()
{
    const std::size_t Count = CommandLine().size();
    // The program's own name is not counted.
    return Count == 0 ? 0 : static_cast<int>(Count - 1);
}

AnsiString GetEnvironmentVariable(const AnsiString& Name)
{
    const char* Value = std::getenv(Name.c_str());
    return Value ? AnsiString(Value) : AnsiString();
}

void Beep()
{
    const TBeepFunction Function = BeepFunction.load();
    if (Function)
        Function();
}

void SetBeepFunction(TBeepFunction Function)
{
    BeepFunction.store(Function);
}

// Type is ignored.
void MessageBeep(unsigned /*Type*/)
{
    Beep();
}

// ---- Character sets and the OEM code page -------------------------------------------------

TSysCharSet::TSysCharSet(std::initializer_list<char32_t> Chars)
{
    for (const char32_t Ch : Chars)
        Include(Ch);
}

bool TSysCharSet::Contains(char32_t Ch) const
{
    return std::binary_search(FChars.begin(), FChars.end(), Ch);
}

void TSysCharSet::Include(char32_t Ch)
{
    // FChars stays sorted and free of duplicates, which binary_search in Contains needs.
    const auto Where = std::lower_bound(FChars.begin(), FChars.end(), Ch);
    if (Where == FChars.end() || *Where != Ch)
        FChars.insert(Where, Ch);
}

void TSysCharSet::Exclude(char32_t Ch)
{
    const auto Where = std::lower_bound(FChars.begin(), FChars.end(), Ch);
    if (Where != FChars.end() && *Where == Ch)
        FChars.erase(Where);
}

namespace {

// Bytes 0x80..0xFF of code page 852.
constexpr char16_t Cp852High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106, // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E, // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0, // F8
};

} // namespace

// Each non-ASCII character is found in the table and written as its byte; characters missing from
// the table become '?'.
std::string CharToOem(const AnsiString& Text)
{
    std::string Out;
    const std::string& Bytes = Text.StdString();
    for (std::size_t Offset = 0; Offset < Bytes.size();) {
        const char32_t Ch = NextUtf8Char(Bytes, Offset);
        if (Ch < 0x80) {
            Out += char(Ch);
            continue;
        }
        const auto Where = std::find(std::begin(Cp852High), std::end(Cp852High), char16_t(Ch));
        // A character above 0xFFFF would be cut by the char16_t cast and could match a wrong
        // entry, so it is refused first.
        Out += Ch <= 0xFFFF && Where != std::end(Cp852High)
                   ? char(0x80 + (Where - std::begin(Cp852High)))
                   : '?';
    }
    return Out;
}

AnsiString OemToChar(std::string_view Bytes)
{
    std::string Out;
    for (const char Byte : Bytes) {
        const unsigned char Code = static_cast<unsigned char>(Byte);
        // Every byte has a table entry, so any byte string converts.
        AppendUtf8(Out, Code < 0x80 ? char32_t(Code) : char32_t(Cp852High[Code - 0x80]));
    }
    return AnsiString(std::move(Out));
}

// ---- File dates and attributes ------------------------------------------------------------

namespace {

// tm_isdst -1 lets mktime pick daylight saving for that date. File dates hold whole seconds, so
// the nanoseconds are 0.
timespec FileDateTimespec(int Age)
{
    // FileDateToDateTime gives local time; the file system wants seconds since the epoch.
    const TDateTime When = FileDateToDateTime(Age);
    Word Year, Month, Day, Hour, Min, Sec, MSec;
    DecodeDate(When, Year, Month, Day);
    DecodeTime(When, Hour, Min, Sec, MSec);
    std::tm Local{};
    Local.tm_year = Year - 1900;
    Local.tm_mon = Month - 1;
    Local.tm_mday = Day;
    Local.tm_hour = Hour;
    Local.tm_min = Min;
    Local.tm_sec = Sec;
    Local.tm_isdst = -1;
    return timespec{std::mktime(&Local), 0};
}

} // namespace

int FileSetDate(int Handle, int Age)
{
    // The access and modification times are both set to Age.
    const timespec Times[2] = {FileDateTimespec(Age), FileDateTimespec(Age)};
    return ::futimens(Handle, Times) == 0 ? 0 : errno;
}

int FileSetDate(const AnsiString& FileName, int Age)
{
    const timespec Times[2] = {FileDateTimespec(Age), FileDateTimespec(Age)};
    return ::utimensat(AT_FDCWD, FileName.c_str(), Times, 0) == 0 ? 0 : errno;
}

int FileSetAttr(const AnsiString& FileName, int Attr)
{
    struct stat Info{};
    if (::stat(FileName.c_str(), &Info) != 0)
        return errno;
    mode_t Mode = Info.st_mode & 07777;
    // Read-only clears all write bits; clearing it sets only the owner's.
    if (Attr & faReadOnly)
        Mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        Mode |= S_IWUSR;
    return ::chmod(FileName.c_str(), Mode) == 0 ? 0 : errno;
}
