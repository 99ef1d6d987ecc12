/*
 * Checks TDTCalc, which takes a start and an end time as fractional days and reports the span
 * between them as whole totals in each unit. Every total comes from the same span. A table row
 * expects -1 wherever that total is too large for an int.
 */
#include "controls/DTCalc.h"

#include <gtest/gtest.h>

namespace {

// One table row: a span length in days and the totals it should give.
struct TSpan
{
    const char* Name;
    double Days; // EndTime - StartTime
    int MSecs, Seconds, Minutes, Hours, DaysTotal, Months, Years;
};

// Starts at a day of 2026 with a time of day, as the program would see it.
constexpr double Start = 46003.375;

TEST(DTCalc, TotalsOfASpan)
{
    // Milliseconds round to the nearest one, so a span a hair short of a day still gives 86400000.
    // Negative spans give negative totals truncated toward zero, so -1.5 days is -1 day. Months
    // and years match dividing by 30.4375 and 365.25 days and truncating, so 1e7 days gives 328542
    // months.
    const TSpan Spans[] = {
        {"none", 0, 0, 0, 0, 0, 0, 0, 0},
        {"9 ms", 9 / 86400000.0, 9, 0, 0, 0, 0, 0, 0},
        {"999 ms", 999 / 86400000.0, 999, 0, 0, 0, 0, 0, 0},
        {"one day", 1, 86400000, 86400, 1440, 24, 1, 0, 0},
        {"a day a hair short", 86399999.99 / 86400000.0, 86400000, 86400, 1440, 24, 1, 0, 0},
        {"a day and a half", 1.5, 129600000, 129600, 2160, 36, 1, 0, 0},
        {"backwards", -1.5, -129600000, -129600, -2160, -36, -1, 0, 0},
        {"an average month", 30.4375, -1, 2629800, 43830, 730, 30, 1, 0},
        {"a leap year", 366, -1, 31622400, 527040, 8784, 366, 12, 1},
        {"ten million days", 1e7, -1, -1, -1, 240000000, 10000000, 328542, 27378},
        {"fifty billion days", 5e10, -1, -1, -1, -1, -1, 1642710472, 136892539},
        {"beyond any total", 1e13, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const TSpan& Span : Spans) {
        SCOPED_TRACE(Span.Name);
        // A fresh calculator for each row, so no totals carry over from the previous row.
        TDTCalc Calc(nullptr);
        Calc.SetStartTime(Start);
        Calc.SetEndTime(Start + Span.Days);
        EXPECT_EQ(Calc.MSecs(), Span.MSecs);
        EXPECT_EQ(Calc.Seconds(), Span.Seconds);
        EXPECT_EQ(Calc.Minutes(), Span.Minutes);
        EXPECT_EQ(Calc.Hours(), Span.Hours);
        EXPECT_EQ(Calc.Days(), Span.DaysTotal);
        EXPECT_EQ(Calc.Months(), Span.Months);
        EXPECT_EQ(Calc.Years(), Span.Years);
    }
}

TEST(DTCalc, SettingEitherEndRecalculatesAndResultsIgnoreWrites)
{
    // The end is set before the start and still yields two days, so either setter recalculates.
    // SetNone(7) leaves Days at 1.
    TDTCalc Calc(nullptr);
    Calc.SetEndTime(Start + 2);
    Calc.SetStartTime(Start);
    EXPECT_EQ(Calc.Days(), 2);
    Calc.SetEndTime(Start + 1);
    EXPECT_EQ(Calc.Hours(), 24);
    Calc.SetNone(7);
    EXPECT_EQ(Calc.Days(), 1);
}

} // namespace
