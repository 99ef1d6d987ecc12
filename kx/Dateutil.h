#pragma once

// Date arithmetic, the date order of a format, the default date formats and edit masks, and the
// tolerant date parser behind the date edit and the calendars. Dates are TDateTime values; the
// clock behind "today" and CurrentYear is the replaceable one of SysUtils.

#include "platform/SysUtils.h"
#include "platform/System.h"

enum TDateOrder { doMDY, doDMY, doYMD };
enum TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
typedef Set<TDayOfWeekName, Sun, Sat> TDaysOfWeek;

namespace Dateutil {

// Stands for "no date": read from an empty text, written as one.
inline constexpr TDateTime NullDate = 0.0;
// Two-digit years within this many years before the current one belong to this century.
inline Byte CenturyOffset = 60;
// True when the short date format (upper-cased) holds "YYYY"; read once at start-up.
extern bool FourDigitYear;

bool IsLeapYear(int AYear);
// Days of the month; 0 for a month outside 1..12.
int DaysPerMonth(int AYear, int AMonth);
// Year 1..9999, month 1..12, day within the month.
bool IsValidDate(int Y, int M, int D);
bool ValidDate(TDateTime ADate);

// Relative to today's month.
TDateTime FirstDayOfNextMonth();
TDateTime FirstDayOfPrevMonth();
TDateTime LastDayOfPrevMonth();

Word ExtractDay(TDateTime ADate);
Word ExtractMonth(TDateTime ADate);
Word ExtractYear(TDateTime ADate);

// Moves by years and months first, clamping the day to the new month's length, then by days;
// the time of day is kept. A result outside the years 1..9999 raises EConvertError.
TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years);
TDateTime IncDay(TDateTime ADate, int Delta);
TDateTime IncMonth(TDateTime ADate, int Delta);
TDateTime IncYear(TDateTime ADate, int Delta);
// Whole years, months and days from the earlier to the later date.
void DateDiff(TDateTime Date1, TDateTime Date2, Word& Days, Word& Months, Word& Years);
// Whole months, plus a quarter step for the days left over.
double MonthsBetween(TDateTime Date1, TDateTime Date2);
// Both ends counted; 0 unless both dates are valid.
int DaysInPeriod(TDateTime Date1, TDateTime Date2);
// Both ends counted; 0 when Date2 is before Date1.
int DaysBetween(TDateTime Date1, TDateTime Date2);

// Adds to a time of day, computed in 64 bits; a negative result gets a day added.
TDateTime IncTime(TDateTime ATime, int Hours, int Minutes, int Seconds, int MSecs);
TDateTime IncHour(TDateTime ATime, int Delta);
TDateTime IncMinute(TDateTime ATime, int Delta);
TDateTime IncSecond(TDateTime ATime, int Delta);
TDateTime IncMSec(TDateTime ATime, int Delta);
// The whole-day part.
TDateTime CutTime(TDateTime ADate);
Word CurrentYear();

// The long date format's text, trailing blanks removed.
AnsiString FormatLongDate(TDateTime Value);
// The long date and the time (" tt"); empty for NullDate.
AnsiString FormatLongDateTime(TDateTime Value);

// The first of D, E, M, Y (any case) in the format decides; none means day first.
TDateOrder GetDateOrder(const AnsiString& DateFormat);
// "YYYY/MM/DD", "DD/MM/YY", ... in the short date format's order.
AnsiString DefDateFormat(bool FourDigitYear);
// The edit mask for DefDateFormat's shape, with BlanksChar as the mask's blank.
AnsiString DefDateMask(char32_t BlanksChar, bool FourDigitYear);
// 1..12 for the first long month name that starts with the first Length characters of
// Text (case ignored), 0 for none.
int MonthFromName(const AnsiString& Text, int Length);
// A year 0..99 goes into the hundred years from the pivot (current year - CenturyOffset) on;
// others, blank (negative) ones included, are returned as they are.
int ExpandYear(int Year);

// Reads Text position by position against DateFormat (its Y, M and D runs, a month name under
// MMM), else freely as numbers in the format's order separated by DateSeparator. A year of one
// or two digits goes through ExpandYear; three or four digits are the year as typed ("0001").
// An empty text gives NullDate. Anything else raises EConvertError "'<text>' is not a valid date".
TDateTime StrToDateFmt(const AnsiString& DateFormat, const AnsiString& Text);
// The same, but a text that does not parse gives the whole-day part of Default.
TDateTime StrToDateFmtDef(const AnsiString& DateFormat, const AnsiString& Text,
                          TDateTime Default);
// StrToDateFmtDef with the short date format.
TDateTime StrToDateDef(const AnsiString& Text, TDateTime Default);

} // namespace Dateutil
