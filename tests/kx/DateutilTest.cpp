/*
 * Tests the date helpers against a fixed clock. SetClock installs FixedClock through
 * SetNowFunction, so "today" and the current year come from ClockValue. TearDown removes that
 * clock and resets FormatSettings and CenturyOffset, so every test begins from the defaults.
 * Results are compared as "yyyy-mm-dd hh:nn" text made by Text, so a time part that should be gone
 * shows up as a failure. The tests cover month lengths, date arithmetic, differences and day
 * counts, two-digit year expansion, date order and masks taken from the short date format, month
 * names, and parsing by position and by free scan.
 */
#include "kx/Dateutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Dateutil;

namespace {

// SetClock writes this value and FixedClock returns it; MonthDaysRelativeToToday also reads it
// back directly.
TDateTime ClockValue = 0;

TDateTime FixedClock()
{
    return ClockValue;
}

// Sets the clock, and restores the clock, the format settings and the century window after the
// test.
class DateutilTest : public ::testing::Test
{
protected:
    void SetClock(Word Year, Word Month, Word Day)
    {
        // The 10:30 time part lets the tests see when a result drops the time, as CutTime does.
        ClockValue = EncodeDate(Year, Month, Day) + EncodeTime(10, 30, 0, 0);
        SetNowFunction(FixedClock);
    }

    void TearDown() override
    {
        SetNowFunction(nullptr);
        FormatSettings = TFormatSettings();
        // With an offset of 60 and a clock in 2026, two-digit years fall in the window 1966..2065,
        // because 2026 - 60 = 1966.
        CenturyOffset = 60;
    }
};

std::string Text(TDateTime Value)
{
    return FormatDateTime("yyyy-mm-dd hh:nn", Value).StdString();
}

} // namespace

// 1900 is divisible by 100 but not by 400, so its February has 28 days, while 2000 has 29. Months
// 0 and 13 give 0 rather than raising.
TEST_F(DateutilTest, DaysPerMonthCountsLeapFebruaries)
{
    struct TRow { int Year; int Month; int Days; };
    const TRow Rows[] = {{1900, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2003, 2, 28},
                         {2004, 4, 30}, {2004, 12, 31}, {2004, 1, 31}, {2004, 13, 0},
                         {2004, 0, 0}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Year) + "-" + std::to_string(Row.Month));
        EXPECT_EQ(DaysPerMonth(Row.Year, Row.Month), Row.Days);
    }
}

// The day is cut back to the last day of the target month. Jan 31 plus one month gives Feb 29 in
// 2004 and Feb 28 in 2003; Mar 31 2004 minus 13 months lands in February 2003 and gives the 28th.
// The time of day is carried over unchanged. -1.25 is 1899-12-29 at 06:00, so adding a year gives
// 1900-12-29 06:00.
TEST_F(DateutilTest, IncDateClampsTheDayAndKeepsTheTime)
{
    struct TRow { TDateTime From; int Days; int Months; int Years; const char* Expected; };
    const TDateTime Noon = 0.5;
    const TRow Rows[] = {
        {EncodeDate(2004, 1, 31), 0, 1, 0, "2004-02-29 00:00"},
        {EncodeDate(2003, 1, 31) + Noon, 0, 1, 0, "2003-02-28 12:00"},
        {EncodeDate(2004, 3, 31), 0, -13, 0, "2003-02-28 00:00"},
        {EncodeDate(2004, 3, 15), 0, 12, 0, "2005-03-15 00:00"},
        {EncodeDate(2004, 12, 31), 0, 2, 0, "2005-02-28 00:00"},
        {EncodeDate(2004, 2, 29), 0, 0, 1, "2005-02-28 00:00"},
        {EncodeDate(2004, 1, 31), 1, 1, 0, "2004-03-01 00:00"},
        {EncodeDate(2004, 1, 1), -1, 0, 0, "2003-12-31 00:00"},
        // Before 1899-12-30 the time is the fraction's absolute value, on either side.
        {-1.25, 0, 0, 1, "1900-12-29 06:00"},
        {EncodeDate(1900, 1, 1) + 0.25, 0, 0, -1, "1899-01-01 06:00"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Text(Row.From) + " " + std::to_string(Row.Months));
        EXPECT_EQ(Text(IncDate(Row.From, Row.Days, Row.Months, Row.Years)), Row.Expected);
    }
    EXPECT_EQ(Text(Dateutil::IncMonth(EncodeDate(2004, 1, 31), 1)), "2004-02-29 00:00");
    EXPECT_EQ(Text(Dateutil::IncYear(EncodeDate(2004, 2, 29), -4)), "2000-02-29 00:00");
    // The year 10000 is out of range and raises EConvertError.
    EXPECT_THROW(Dateutil::IncYear(EncodeDate(9999, 1, 1), 1), EConvertError);
}

// The order of the two dates does not matter. DateDiff counts whole months first and then the days
// left over, so Jan 31 to Mar 1 is 1 month and 1 day. MonthsBetween adds the leftover days as
// quarters of a month: 1 day gives 0, 2 give 0.25, 7 and 14 give 0.5, 15 gives 0.75, and 21 or 26
// days round up to a whole month.
TEST_F(DateutilTest, DateDiffAndMonthsBetween)
{
    struct TRow
    {
        TDateTime Date1;
        TDateTime Date2;
        int Years;
        int Months;
        int Days;
        double MonthsBetween;
    };
    const TRow Rows[] = {
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 3, 8), 0, 2, 7, 2.5},
        {EncodeDate(2004, 3, 8), EncodeDate(2004, 1, 1), 0, 2, 7, 2.5}, // swapped
        {EncodeDate(2004, 1, 31), EncodeDate(2004, 3, 1), 0, 1, 1, 1.0},
        {EncodeDate(2003, 12, 15), EncodeDate(2004, 1, 10), 0, 0, 26, 1.0},
        {EncodeDate(2003, 1, 20), EncodeDate(2004, 1, 10), 0, 11, 21, 12.0},
        {EncodeDate(2000, 5, 5), EncodeDate(2004, 5, 5), 4, 0, 0, 48.0},
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 2), 0, 0, 1, 0.0},
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 3), 0, 0, 2, 0.25},
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 16), 0, 0, 15, 0.75},
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 15), 0, 0, 14, 0.5},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Text(Row.Date1) + " .. " + Text(Row.Date2));
        Word Days = 0;
        Word Months = 0;
        Word Years = 0;
        DateDiff(Row.Date1, Row.Date2, Days, Months, Years);
        EXPECT_EQ(Years, Row.Years);
        EXPECT_EQ(Months, Row.Months);
        EXPECT_EQ(Days, Row.Days);
        EXPECT_DOUBLE_EQ(MonthsBetween(Row.Date1, Row.Date2), Row.MonthsBetween);
    }
}

// Both ends count, so Day to Day + 6 is 7 days, and a time of 0.9 still falls on the same day and
// gives 1. DaysBetween gives 0 when the end comes before the start, whereas DaysInPeriod accepts
// the dates in either order.
TEST_F(DateutilTest, DayCountsCountBothEnds)
{
    const TDateTime Day = EncodeDate(2004, 11, 23);

    EXPECT_EQ(DaysBetween(Day, Day - 1), 0);
    EXPECT_EQ(DaysBetween(Day, Day - 5), 0);
    EXPECT_EQ(DaysBetween(Day, Day + 0.9), 1);
    EXPECT_EQ(DaysBetween(Day, Day + 6), 7);
    EXPECT_EQ(DaysInPeriod(Day + 6, Day), 7);
    EXPECT_EQ(DaysInPeriod(Day, Day), 1);
    EXPECT_EQ(DaysInPeriod(Day, -800000.0), 0); // before year 1
    EXPECT_TRUE(ValidDate(Day));
    EXPECT_FALSE(ValidDate(std::nan("")));
}

// 2000000000 seconds is far more milliseconds than an int can hold, so the sums must be done in 64
// bits. IncTime's 1 h, 2 min, 3 s and 4 ms add up to 3723004 ms.
TEST_F(DateutilTest, IncTimeComputesInSixtyFourBits)
{
    const TDateTime Start = 0.25; // 06:00

    EXPECT_NEAR(IncMinute(Start, 40000), Start + 40000.0 / 1440, 1e-9);
    EXPECT_NEAR(IncSecond(Start, 2000000000), Start + 2000000000.0 / 86400, 1e-6);
    EXPECT_NEAR(IncHour(Start, 25), Start + 25.0 / 24, 1e-9);
    EXPECT_NEAR(IncMSec(Start, 3600000), Start + 1.0 / 24, 1e-9);
    EXPECT_NEAR(IncTime(Start, 1, 2, 3, 4), Start + (3723004.0 / 86400000), 1e-12);
    EXPECT_NEAR(IncHour(Start, -12), 0.75, 1e-9); // below zero: a day is added
}

// Only years from 0 to 99 are expanded. With the clock in 2004 the window is 1944..2043, so 44
// gives 1944 and 43 gives 2043. A three- or four-digit year is left as it is.
TEST_F(DateutilTest, ExpandYearUsesTheCenturyWindowOfTheClock)
{
    struct TRow { Word ClockYear; int Year; int Expected; };
    const TRow Rows[] = {
        {2026, 66, 1966}, {2026, 65, 2065}, {2026, 0, 2000},  {2026, 99, 1999},
        {2004, 44, 1944}, {2004, 43, 2043}, {2026, 100, 100}, {2026, 2004, 2004},
        {2026, -1, -1},   {2026, -5, -5}, // blank or not a number: left to fail
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.ClockYear) + ": " + std::to_string(Row.Year));
        SetClock(Row.ClockYear, 6, 15);
        EXPECT_EQ(CurrentYear(), Row.ClockYear);
        EXPECT_EQ(ExpandYear(Row.Year), Row.Expected);
    }
}

// The "previous" and "next" month helpers cross year boundaries, and February 2024 ends on the
// 29th.
TEST_F(DateutilTest, MonthDaysRelativeToToday)
{
    SetClock(2026, 12, 15);
    EXPECT_EQ(Text(FirstDayOfNextMonth()), "2027-01-01 00:00");
    SetClock(2026, 1, 15);
    EXPECT_EQ(Text(FirstDayOfPrevMonth()), "2025-12-01 00:00");
    SetClock(2024, 3, 10);
    EXPECT_EQ(Text(LastDayOfPrevMonth()), "2024-02-29 00:00");
    EXPECT_EQ(ExtractDay(ClockValue), 10);
    EXPECT_EQ(ExtractMonth(ClockValue), 3);
    EXPECT_EQ(ExtractYear(ClockValue), 2024);
    EXPECT_EQ(Text(CutTime(ClockValue)), "2024-03-10 00:00");
}

// The date order follows the format's letters, and "hh" and the empty format both give doDMY.
// DefDateFormat always uses '/' and places the parts in the order taken from FormatSettings. The
// four-digit mask has four 9s for the year in that same order, followed by ";1;" and the blank
// character. The two-digit mask is the same for every order.
TEST_F(DateutilTest, DateOrderFormatsAndMasks)
{
    struct TRow
    {
        const char* ShortDateFormat;
        TDateOrder Order;
        const char* FourDigits;
        const char* TwoDigits;
        const char* Mask;
    };
    const TRow Rows[] = {
        {"yyyy-mm-dd", doYMD, "YYYY/MM/DD", "YY/MM/DD", "!9999/99/99;1;_"},
        {"dd.mm.yyyy", doDMY, "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1;_"},
        {"M/d/yy", doMDY, "MM/DD/YYYY", "MM/DD/YY", "!99/99/9999;1;_"},
        {"ee/mm/dd", doYMD, "YYYY/MM/DD", "YY/MM/DD", "!9999/99/99;1;_"},
        {"hh", doDMY, "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1;_"},
        {"", doDMY, "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1;_"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.ShortDateFormat);
        FormatSettings.ShortDateFormat = Row.ShortDateFormat;
        EXPECT_EQ(GetDateOrder(Row.ShortDateFormat), Row.Order);
        EXPECT_EQ(DefDateFormat(true), Row.FourDigits);
        EXPECT_EQ(DefDateFormat(false), Row.TwoDigits);
        EXPECT_EQ(DefDateMask('_', true), Row.Mask);
        EXPECT_EQ(DefDateMask(' ', false), "!99/99/99;1; ");
    }
}

TEST_F(DateutilTest, FourDigitYearFollowsTheDefaultShortFormat)
{
    EXPECT_TRUE(FourDigitYear);
}

// The first Length characters are matched against the start of each month name, ignoring case even
// for non-ASCII letters. "ma" matches both 3 and 5 and gives 3, the first. "lisx" with Length 3 is
// read only as "lis". A Length longer than any name gives 0.
TEST_F(DateutilTest, MonthFromNameMatchesPrefixesIgnoringCase)
{
    struct TRow { const char* Text; int Length; int Month; };
    const TRow Rows[] = {{"lis", 3, 11}, {"LISTOPAD", 8, 11}, {"ma", 2, 3}, {"maj", 3, 5},
                         {"xyz", 3, 0},  {"paź", 3, 10},      {"PAŹ", 3, 10}, {"lisx", 3, 11},
                         {"listopadx", 9, 0}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(MonthFromName(Row.Text, Row.Length), Row.Month);
    }
}

TEST_F(DateutilTest, StrToDateFmtDefReadsPositionsThenScansFreely)
{
    struct TRow { const char* Format; const char* Text; const char* Expected; };
    const char* Default = "2000-01-01 00:00";
    const TRow Rows[] = {
        // By position; the separators at the format's separator places do not matter.
        {"YYYY/MM/DD", "2004-11-23", "2004-11-23 00:00"},
        {"DD/MM/YYYY", "23-11-2004", "2004-11-23 00:00"},
        {"DD/MM/YYYY", "23 11 2004", "2004-11-23 00:00"},
        {"YYYY/MM/DD", "2004-11-2 ", "2004-11-02 00:00"},
        {"DD MMM YYYY", "23 lis 2004", "2004-11-23 00:00"},
        {"DD MMM YYYY", "23 PAŹ 2004", "2004-10-23 00:00"},
        {"DD MMM YYYY", "23 xyz 2004", Default},
        // Two-digit years, clock in 2026: the window runs 1966..2065.
        {"YY/MM/DD", "04-11-23", "2004-11-23 00:00"},
        {"YY/MM/DD", "70-11-23", "1970-11-23 00:00"},
        {"DD/MM/YY", "23-11-65", "2065-11-23 00:00"},
        // Positions do not match: free scanning in the format's order.
        {"YYYY/MM/DD", "2004-2-3", "2004-02-03 00:00"},
        {"YYYY/MM/DD", "11-23", "2026-11-23 00:00"},
        {"DD/MM/YYYY", "1-2", "2026-02-01 00:00"},
        {"YYYY/MM/DD", "2004 - 11 - 23", "2004-11-23 00:00"},
        {"YYYY/MM/DD", "2004-11-23-", "2004-11-23 00:00"},
        {"YYYY/MM/DD", "23-11-2004", Default}, // year first: 2023-11-2004 is no date
        {"YYYY/MM/DD", "2004-11-23x", Default},
        {"YYYY/MM/DD", "99999-1-1", Default},
        {"YYYY/MM/DD", "2004-11-", Default},
        {"YYYY/MM/DD", "2004", Default},
        // Invalid days and months.
        {"YYYY/MM/DD", "2004-13-01", Default},
        {"YYYY/MM/DD", "2004-02-30", Default},
        {"YYYY/MM/DD", "2004-02-29", "2004-02-29 00:00"},
        {"YYYY/MM/DD", "0000-01-01", Default},
        // Blanks in the shape of the mask, and a blank year, are no date.
        {"YYYY/MM/DD", "          ", Default},
        {"YYYY/MM/DD", "    -  -  ", Default},
        {"YYYY/MM/DD", "    -11-23", Default},
        {"DD/MM/YYYY", "23-11-    ", Default},
        {"YYYY/MM/DD", "", "1899-12-30 00:00"},
    };

    // The clock's year 2026 fills in a missing year ("11-23" gives 2026-11-23) and sets the
    // two-digit window.
    SetClock(2026, 6, 15);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Format) + " '" + Row.Text + "'");
        // The expected failures show 00:00 although this default carries a time of 0.75, so a
        // failed parse returns only the default's date.
        const TDateTime DefaultDate = EncodeDate(2000, 1, 1) + 0.75;
        EXPECT_EQ(Text(StrToDateFmtDef(Row.Format, Row.Text, DefaultDate)), Row.Expected);
    }
}

// A year written with three or four digits, leading zeros included, is taken as it stands: "0001"
// is the year 1 and "050 " is the year 50. A year of one or two digits goes through the window,
// padded with blanks in the positional stage ("  01", "   7") or bare in the free scan ("1",
// "50").
TEST_F(DateutilTest, OnlyOneOrTwoDigitYearsGetTheCenturyWindow)
{
    struct TRow { const char* Format; const char* Text; const char* Expected; };
    const TRow Rows[] = {
        // By position.
        {"YYYY/MM/DD", "0001-01-01", "0001-01-01 00:00"},
        {"YYYY/MM/DD", "0099-12-31", "0099-12-31 00:00"},
        {"YYYY/MM/DD", "  01-01-01", "2001-01-01 00:00"},
        {"YYYY/MM/DD", "   7-01-01", "2007-01-01 00:00"},
        {"DD/MM/YYYY", "01-01-050 ", "0050-01-01 00:00"},
        // Free scanning.
        {"YYYY/MM/DD", "0001-1-1", "0001-01-01 00:00"},
        {"YYYY/MM/DD", "1-1-1", "2001-01-01 00:00"},
        {"DD/MM/YYYY", "1-1-0050", "0050-01-01 00:00"},
        {"DD/MM/YYYY", "1-1-50", "2050-01-01 00:00"},
    };

    SetClock(2026, 6, 15);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Format) + " '" + Row.Text + "'");
        EXPECT_EQ(Text(StrToDateFmtDef(Row.Format, Row.Text, 0)), Row.Expected);
    }
}

// An invalid date, a blank year or plain blanks all raise EConvertError with the text quoted. Only
// the empty text returns NullDate without raising.
TEST_F(DateutilTest, StrToDateFmtRaisesTheInvalidDateMessage)
{
    for (const char* Bad : {"2004-13-01", "    -11-23", "   "}) {
        SCOPED_TRACE(Bad);
        try {
            StrToDateFmt("YYYY/MM/DD", Bad);
            ADD_FAILURE() << "nothing raised";
        } catch (const EConvertError& Error) {
            EXPECT_EQ(Error.Message(), AnsiString("'") + Bad + "' is not a valid date");
        }
    }
    EXPECT_EQ(StrToDateFmt("YYYY/MM/DD", ""), NullDate);
}

// With '.' as the separator and a day-first short format, dotted dates parse, but "1-2-2004" fails
// and gives the default 0, which is 1899-12-30.
TEST_F(DateutilTest, OtherSeparatorsAndTheShortFormat)
{
    FormatSettings.DateSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";

    EXPECT_EQ(Text(StrToDateDef("23.11.2004", 0)), "2004-11-23 00:00");
    EXPECT_EQ(Text(StrToDateDef("1.2.2004", 0)), "2004-02-01 00:00");
    EXPECT_EQ(Text(StrToDateDef("1-2-2004", 0)), "1899-12-30 00:00");
}

// FormatLongDate writes the month's full name. NullDate formats as empty, and blanks at the end of
// LongDateFormat do not appear in the result.
TEST_F(DateutilTest, LongDateTexts)
{
    const TDateTime Value = EncodeDate(2004, 11, 23) + EncodeTime(10, 20, 30, 0);

    EXPECT_EQ(FormatLongDate(Value), "23 listopad 2004");
    EXPECT_EQ(FormatLongDateTime(Value), "23 listopad 2004 10:20:30");
    EXPECT_EQ(FormatLongDateTime(NullDate), "");
    FormatSettings.LongDateFormat = "d mmmm yyyy   ";
    EXPECT_EQ(FormatLongDate(Value), "23 listopad 2004");
}
