/*
 * Date arithmetic and a tolerant date parser built on DecodeDate and EncodeDate. StrToDateFmt and
 * StrToDateFmtDef go through InternalStrToDate to ScanDateStr. ScanDateStr first reads the text
 * position by position against the upper-cased format's Y, M and D runs (ExtractMask). When that
 * gives no valid date, it hands the text to TDateScanner, which reads numbers separated by
 * DateSeparator in GetDateOrder's order. Texts are decoded to UTF-32 first, so a format index and
 * a text index name the same character. The arithmetic functions decode a date, adjust its parts
 * and encode it again; IncDate puts the time of day back through TimeOfDay and WithTime.
 */
#include "kx/Dateutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace Dateutil {

namespace {

// Lengths of a common year; DaysPerMonth adds February's leap day.
constexpr int MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool ReadFourDigitYear()
{
    // Runs during static initialisation (FourDigitYear below), so it sees FormatSettings as they
    // stand at that moment; later changes are not picked up.
    return UpperCase(FormatSettings.ShortDateFormat).Pos("YYYY") > 0;
}

// The parser walks texts by character; a decoded copy keeps that linear for long input.
std::u32string Characters(const AnsiString& Text)
{
    std::u32string Result;
    const std::string& Bytes = Text.StdString();
    for (std::size_t Offset = 0; Offset < Bytes.size();)
        Result += NextUtf8Char(Bytes, Offset);
    return Result;
}

AnsiString FromCharacters(const std::u32string& Characters)
{
    std::string Bytes;
    for (const char32_t Ch : Characters)
        AppendUtf8(Bytes, Ch);
    return AnsiString(std::move(Bytes));
}

bool IsDigit(char32_t Ch)
{
    return Ch >= '0' && Ch <= '9';
}

// The day's time as a non-negative fraction: before 1899-12-30 a date keeps its time as the
// fraction's absolute value.
double TimeOfDay(TDateTime Value)
{
    // Example: -1.25 truncates to -1, leaving -0.25, of which the absolute value 0.25 (06:00) is
    // returned.
    return std::fabs(Value - std::trunc(Value));
}

TDateTime WithTime(TDateTime Day, double Time)
{
    // A negative day gets the time subtracted, so that the fraction's size stays the time: Day -2
    // with Time 0.25 gives -2.25.
    return Day < 0 ? Day - Time : Day + Time;
}

TDateTime Today()
{
    // Drops any fraction that Date() might carry, so that comparisons and DecodeDate see the bare
    // day.
    return std::trunc(::Date());
}

// The value of a run of decimal digits, -1 for anything else (a sign, a letter, an overflow).
int DigitsValue(const std::u32string& Text)
{
    if (Text.empty())
        return -1;
    long long Value = 0;
    for (const char32_t Ch : Text) {
        if (!IsDigit(Ch))
            return -1;
        Value = Value * 10 + (Ch - '0');
        if (Value > 1000000)
            return -1; // no date part is that long; keeps the sum in range
    }
    return static_cast<int>(Value);
}

// Reads the string's characters at the positions of the format's first run of Count copies of
// Letter: a number (Count 1) or a month name (Count 2 or more).
int ExtractMaskText(const std::u32string& UpperFormat, const std::u32string& Text,
                    char32_t Letter, std::size_t Count, int BlankValue, int MissingValue,
                    std::u32string& Collected)
{
    // A text longer than the format cannot line up with it position by position, so it gives
    // BlankValue; for the month that is 0, which IsValidDate rejects, and ScanDateStr then falls
    // back on the free scanner.
    if (Text.size() > UpperFormat.size())
        return BlankValue;
    // The first run of at least Count copies; under Count 3 an "MM" run is not found, which lets
    // the caller retry with Count 1.
    const std::size_t Start = UpperFormat.find(std::u32string(Count, Letter));
    if (Start == std::u32string::npos)
        return BlankValue;

    // Collects the text's characters for as long as the format still has Letter at that index,
    // skipping mask blanks and stopping after 20. Example: format "DD/MM/YYYY", text "05/03/2024",
    // Letter 'D' collects "05", which gives 5.
    for (std::size_t Index = Start; Index < Text.size() && UpperFormat[Index] == Letter &&
                                    Collected.size() < 20;
         ++Index)
        if (Text[Index] != ' ')
            Collected += Text[Index];
    // A run that is wholly blank or lies beyond the text's end gives MissingValue; callers pass
    // -1, which fails IsValidDate.
    if (Collected.empty())
        return MissingValue;
    if (Count == 1)
        return DigitsValue(Collected);
    // An unknown name gives -1 rather than 0, so that ScanDateStr does not retry the month as
    // digits.
    const int Month = MonthFromName(FromCharacters(Collected), static_cast<int>(Collected.size()));
    return Month == 0 ? -1 : Month;
}

// The same, telling how many characters it read (a year typed with three or four digits is
// taken as it stands).
int ExtractMask(const std::u32string& UpperFormat, const std::u32string& Text, char32_t Letter,
                std::size_t Count, int BlankValue, int MissingValue,
                std::size_t* Collected = nullptr)
{
    // The count excludes skipped blanks, so "_5" under "YY" reports one digit and is expanded.
    std::u32string Found;
    const int Value =
        ExtractMaskText(UpperFormat, Text, Letter, Count, BlankValue, MissingValue, Found);
    if (Collected)
        *Collected = Found.size();
    return Value;
}

// Free scanning of "N1 sep N2 [sep N3]" in the format's order.
class TDateScanner
{
public:
    // Keeps a reference to Text, so the scanner must not outlive the string it was given.
    explicit TDateScanner(const std::u32string& Text) : FText(Text) {}

    // Example under doDMY with separator ".": "5.3" gives day 5, month 3 of the current year;
    // "5.3.24" reads the year 24 as two digits and expands it. With only two numbers, doYMD is
    // read month first.
    bool ScanDate(TDateOrder Order, int& Day, int& Month, int& Year)
    {
        Day = Month = Year = 0;
        int N1 = 0;
        int N2 = 0;
        int N3 = 0;
        std::size_t Digits1 = 0;
        std::size_t Digits3 = 0;
        if (!ScanNumber(N1, Digits1) || !ScanSeparator() || !ScanNumber(N2))
            return false;
        if (ScanSeparator()) {
            if (!ScanNumber(N3, Digits3))
                return false;
            switch (Order) {
            case doMDY: Month = N1; Day = N2; Year = N3; break;
            case doDMY: Day = N1; Month = N2; Year = N3; break;
            case doYMD: Year = N1; Month = N2; Day = N3; break;
            }
            const std::size_t YearDigits = Order == doYMD ? Digits1 : Digits3;
            if (YearDigits <= 2)
                Year = ExpandYear(Year);
        } else {
            Year = CurrentYear();
            if (Order == doDMY) {
                Day = N1;
                Month = N2;
            } else {
                Month = N1;
                Day = N2;
            }
        }
        // One trailing separator and blanks are allowed ("5.3. "); anything else left over makes
        // the end check below fail.
        ScanSeparator();
        SkipBlanks();
        return IsValidDate(Year, Month, Day) && FPos == FText.size();
    }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
    }

    // At most four digits: more would be no part of a date.
    bool ScanNumber(int& Number)
    {
        std::size_t Digits = 0;
        return ScanNumber(Number, Digits);
    }

    bool ScanNumber(int& Number, std::size_t& Digits)
    {
        SkipBlanks();
        const std::size_t Start = FPos;
        Number = 0;
        // Stops once the value reaches 1000, so "12345" reads 1234 and leaves "5", which is no
        // separator, and the date fails.
        while (FPos < FText.size() && IsDigit(FText[FPos]) && Number < 1000)
            Number = Number * 10 + static_cast<int>(FText[FPos++] - '0');
        Digits = FPos - Start;
        return Digits > 0;
    }

    bool ScanSeparator()
    {
        SkipBlanks();
        // Compared with FormatSettings.DateSeparator at each call, so a changed separator takes
        // effect at once.
        if (FPos < FText.size() && FText[FPos] == FormatSettings.DateSeparator) {
            ++FPos;
            return true;
        }
        return false;
    }

    const std::u32string& FText;
    std::size_t FPos = 0;
};

bool ScanDateStr(const AnsiString& DateFormat, const AnsiString& Text, int& Day, int& Month,
                 int& Year)
{
    // Upper-casing the format lets "dd" and "DD" runs match alike.
    const std::u32string Format = Characters(UpperCase(DateFormat));
    const std::u32string Chars = Characters(Text);
    // A name under an MMM run is read first; 0 means there is no such run, so the month is read as
    // digits.
    Month = ExtractMask(Format, Chars, 'M', 3, 0, -1);
    if (Month == 0)
        Month = ExtractMask(Format, Chars, 'M', 1, 0, -1);
    // A format without a D run gives day 1; one without a Y run gives the current year, which
    // ExpandYear returns unchanged because it is at least 100.
    Day = ExtractMask(Format, Chars, 'D', 1, 1, -1);
    std::size_t YearDigits = 0;
    Year = ExtractMask(Format, Chars, 'Y', 1, CurrentYear(), -1, &YearDigits);
    // One or two collected digits are expanded; three or four are kept as typed, and a missing
    // year (-1) stays invalid.
    if (YearDigits <= 2)
        Year = ExpandYear(Year);
    if (IsValidDate(Year, Month, Day))
        return true;
    // The free scan starts over from the raw characters; the values read so far are overwritten.
    return TDateScanner(Chars).ScanDate(GetDateOrder(DateFormat), Day, Month, Year);
}

bool InternalStrToDate(const AnsiString& DateFormat, const AnsiString& Text, TDateTime& Value)
{
    // An empty text is a valid "no date", not an error.
    if (Text.IsEmpty()) {
        Value = NullDate;
        return true;
    }
    int Day = 0;
    int Month = 0;
    int Year = 0;
    if (!ScanDateStr(DateFormat, Text, Day, Month, Year))
        return false;
    // The parts were already checked to lie in 1..9999, 1..12 and within the month, so the Word
    // casts keep their values.
    return TryEncodeDate(static_cast<Word>(Year), static_cast<Word>(Month),
                         static_cast<Word>(Day), Value);
}

} // namespace

bool FourDigitYear = ReadFourDigitYear();

bool IsLeapYear(int AYear)
{
    // The Gregorian rule: 1900 is not a leap year, 2000 is.
    return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

int DaysPerMonth(int AYear, int AMonth)
{
    if (AMonth < 1 || AMonth > 12)
        return 0;
    return MonthLengths[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear) ? 1 : 0);
}

bool IsValidDate(int Y, int M, int D)
{
    return Y >= 1 && Y <= 9999 && M >= 1 && M <= 12 && D >= 1 && D <= DaysPerMonth(Y, M);
}

bool ValidDate(TDateTime ADate)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(ADate, Year, Month, Day); // zeros when it cannot be decoded
    return IsValidDate(Year, Month, Day);
}

TDateTime FirstDayOfNextMonth()
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Today(), Year, Month, Day);
    // December rolls over into January of the next year.
    return Month == 12 ? EncodeDate(Word(Year + 1), 1, 1) : EncodeDate(Year, Word(Month + 1), 1);
}

TDateTime FirstDayOfPrevMonth()
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Today(), Year, Month, Day);
    return Month == 1 ? EncodeDate(Word(Year - 1), 12, 1) : EncodeDate(Year, Word(Month - 1), 1);
}

TDateTime LastDayOfPrevMonth()
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Today(), Year, Month, Day);
    // The day before the first of this month: on 2024-03-10 this gives 2024-02-29.
    return EncodeDate(Year, Month, 1) - 1;
}

Word ExtractDay(TDateTime ADate)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(ADate, Year, Month, Day);
    return Day;
}

Word ExtractMonth(TDateTime ADate)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(ADate, Year, Month, Day);
    return Month;
}

Word ExtractYear(TDateTime ADate)
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(ADate, Year, Month, Day);
    return Year;
}

TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years)
{
    Word DecodedYear = 0;
    Word DecodedMonth = 0;
    Word DecodedDay = 0;
    DecodeDate(ADate, DecodedYear, DecodedMonth, DecodedDay);
    // The months are split into whole years and a remainder; C++ % keeps the sign, so Months -2
    // from January gives month -1, which becomes November of the previous year below. From
    // November 2024, Months 14 gives year 2025 and month 13, which becomes January 2026.
    long long Year = static_cast<long long>(DecodedYear) + Years + Months / 12;
    long long Month = DecodedMonth + Months % 12;
    if (Month < 1) {
        Month += 12;
        --Year;
    } else if (Month > 12) {
        Month -= 12;
        ++Year;
    }
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12)
        throw EConvertError(SDateEncodeError);
    // The day is clamped to the new month: January 31 plus one month in 2024 gives February 29.
    const int Day = std::min<int>(DecodedDay, DaysPerMonth(int(Year), int(Month)));
    const TDateTime NewDay =
        EncodeDate(static_cast<Word>(Year), static_cast<Word>(Month), static_cast<Word>(Day)) +
        Days;
    // EncodeDate gives midnight, so the original time of day is put back after the days are added.
    return WithTime(NewDay, TimeOfDay(ADate));
}

TDateTime IncDay(TDateTime ADate, int Delta)
{
    return ADate + Delta;
}

TDateTime IncMonth(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, Delta, 0);
}

TDateTime IncYear(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, 0, Delta);
}

void DateDiff(TDateTime Date1, TDateTime Date2, Word& Days, Word& Months, Word& Years)
{
    // Swapped so that every difference below counts forward and stays non-negative.
    if (Date1 > Date2)
        std::swap(Date1, Date2);
    Word Y1 = 0;
    Word M1 = 0;
    Word D1 = 0;
    Word Y2 = 0;
    Word M2 = 0;
    Word D2 = 0;
    DecodeDate(Date1, Y1, M1, D1);
    DecodeDate(Date2, Y2, M2, D2);
    int Y = Y2 - Y1;
    int M = 0;
    int D = 0;
    // The later month is earlier in the year, so a year is borrowed.
    if (M2 < M1) {
        M += 12;
        --Y;
    }
    M += M2 - M1;
    // A month is borrowed, counted with the length of the earlier date's month. Example:
    // 2023-03-15 to 2024-03-10 gives Y 1, M 0; the borrow adds 31 days, making Y 0, M 11, D
    // 31+10-15 = 26.
    if (D2 < D1) {
        D += DaysPerMonth(Y1, M1);
        if (M == 0) {
            --Y;
            M = 11;
        } else {
            --M;
        }
    }
    D += D2 - D1;
    Days = static_cast<Word>(D);
    Months = static_cast<Word>(M);
    Years = static_cast<Word>(Y);
}

double MonthsBetween(TDateTime Date1, TDateTime Date2)
{
    Word Days = 0;
    Word Months = 0;
    Word Years = 0;
    DateDiff(Date1, Date2, Days, Months, Years);
    double Result = Years * 12.0 + Months;
    // The leftover days add 1 from 21 days on, ¾ from 15, ½ from 7 and ¼ from 2; 0 or 1 day adds
    // nothing. For example, 1 month and 10 days gives 1.5.
    if (Days >= 21)
        Result += 1.0;
    else if (Days >= 15)
        Result += 0.75;
    else if (Days >= 7)
        Result += 0.5;
    else if (Days >= 2)
        Result += 0.25;
    return Result;
}

int DaysInPeriod(TDateTime Date1, TDateTime Date2)
{
    if (!ValidDate(Date1) || !ValidDate(Date2))
        return 0;
    // llabs makes the order of the dates irrelevant, and the +1 counts both ends, so a single day
    // gives 1.
    return static_cast<int>(std::llabs(Trunc(Date2) - Trunc(Date1)) + 1);
}

int DaysBetween(TDateTime Date1, TDateTime Date2)
{
    const double Result = std::trunc(Date2) - std::trunc(Date1) + 1;
    // Written as !(Result > 0) so that a NaN also gives 0.
    if (!(Result > 0))
        return 0;
    // Clamped so that the cast to int cannot overflow.
    return Result > 2e9 ? 2000000000 : static_cast<int>(Result);
}

TDateTime IncTime(TDateTime ATime, int Hours, int Minutes, int Seconds, int MSecs)
{
    const Int64 MSecsPerDay = 86400000;
    // Whole days of Hours are added as days; only the remainder is folded into milliseconds.
    // Example: Hours 25 adds 1 day plus 3600000 ms.
    const Int64 MSecsToAdd = Int64(Hours % 24) * 3600000 + Int64(Minutes) * 60000 +
                             Int64(Seconds) * 1000 + MSecs;
    TDateTime Result = ATime + Hours / 24 + double(MSecsToAdd) / double(MSecsPerDay);
    // A single day is added: 0.1 (02:24) minus 3 hours gives -0.025, which becomes 0.975 (23:24).
    if (Result < 0)
        Result += 1;
    return Result;
}

TDateTime IncHour(TDateTime ATime, int Delta)
{
    return IncTime(ATime, Delta, 0, 0, 0);
}

TDateTime IncMinute(TDateTime ATime, int Delta)
{
    return IncTime(ATime, 0, Delta, 0, 0);
}

TDateTime IncSecond(TDateTime ATime, int Delta)
{
    return IncTime(ATime, 0, 0, Delta, 0);
}

TDateTime IncMSec(TDateTime ATime, int Delta)
{
    return IncTime(ATime, 0, 0, 0, Delta);
}

TDateTime CutTime(TDateTime ADate)
{
    // Truncation toward zero also drops the time of a date before 1899-12-30, where the time is
    // the fraction's absolute value.
    return std::trunc(ADate);
}

Word CurrentYear()
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(::Now(), Year, Month, Day);
    return Year;
}

AnsiString FormatLongDate(TDateTime Value)
{
    return TrimRight(FormatDateTime(FormatSettings.LongDateFormat, Value));
}

AnsiString FormatLongDateTime(TDateTime Value)
{
    if (Value == NullDate)
        return AnsiString();
    return FormatLongDate(Value) + FormatDateTime(" tt", Value);
}

TDateOrder GetDateOrder(const AnsiString& DateFormat)
{
    const std::string& Bytes = DateFormat.StdString();
    // Scans bytes in order, and the first D, E, M or Y decides: "yyyy-mm-dd" gives doYMD, "m/d/yy"
    // gives doMDY.
    for (const char Ch : Bytes) {
        switch (Ch) {
        case 'D': case 'd': return doDMY;
        case 'E': case 'e': case 'Y': case 'y': return doYMD;
        case 'M': case 'm': return doMDY;
        default: break;
        }
    }
    return doDMY;
}

AnsiString DefDateFormat(bool FourDigitYear)
{
    switch (GetDateOrder(FormatSettings.ShortDateFormat)) {
    case doMDY: return FourDigitYear ? "MM/DD/YYYY" : "MM/DD/YY";
    case doDMY: return FourDigitYear ? "DD/MM/YYYY" : "DD/MM/YY";
    case doYMD: break;
    }
    return FourDigitYear ? "YYYY/MM/DD" : "YY/MM/DD";
}

AnsiString DefDateMask(char32_t BlanksChar, bool FourDigitYear)
{
    // A two-digit-year mask has the same shape for every order; with four digits the year comes
    // first for doYMD and last otherwise. The field after the last ";" is the mask's blank
    // character.
    AnsiString Mask = "!99/99/99;1;";
    if (FourDigitYear)
        Mask = GetDateOrder(FormatSettings.ShortDateFormat) == doYMD ? "!9999/99/99;1;"
                                                                     : "!99/99/9999;1;";
    return Mask + AnsiString(BlanksChar);
}

int MonthFromName(const AnsiString& Text, int Length)
{
    // Months are tried in order, and the first prefix match wins, so with English names "JU" gives
    // June rather than July.
    const AnsiString Prefix = Text.SubString(1, Length);
    for (int Month = 1; Month <= 12; ++Month) {
        const AnsiString& Name = FormatSettings.LongMonthNames[Month];
        if (!Name.IsEmpty() && AnsiSameText(Name.SubString(1, Length), Prefix))
            return Month;
    }
    return 0;
}

int ExpandYear(int Year)
{
    if (Year >= 100 || Year < 0)
        return Year; // a blank year reads as -1 and must stay invalid
    // Example with current year 2024 and offset 60: the pivot is 1964, so 24 becomes 1924, which
    // is below the pivot and moves to 2024, while 70 gives 1970. With offset 0, 99 gives 2099.
    const int Pivot = CurrentYear() - CenturyOffset;
    Year += Pivot / 100 * 100;
    if (CenturyOffset > 0 && Year < Pivot)
        Year += 100;
    return Year;
}

TDateTime StrToDateFmt(const AnsiString& DateFormat, const AnsiString& Text)
{
    TDateTime Value = NullDate;
    if (!InternalStrToDate(DateFormat, Text, Value))
        throw EConvertError(SInvalidDate, {Text});
    return Value;
}

TDateTime StrToDateFmtDef(const AnsiString& DateFormat, const AnsiString& Text,
                          TDateTime Default)
{
    TDateTime Value = NullDate;
    if (!InternalStrToDate(DateFormat, Text, Value))
        return CutTime(Default);
    return Value;
}

TDateTime StrToDateDef(const AnsiString& Text, TDateTime Default)
{
    return StrToDateFmtDef(FormatSettings.ShortDateFormat, Text, Default);
}

} // namespace Dateutil
