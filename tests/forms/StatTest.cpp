#include "forms/Stat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const TChartScreen Screen1024 = {1024, 768, 1.0, 1.0};
const TChartScreen Screen800 = {800, 600, 800 / 1024.0, 600 / 768.0};
const TChartScreen Screen640 = {640, 480, 640 / 1024.0, 480 / 768.0};

// Image1 at 1024 x 768: the bevel's inside less the margins and the exit button's row.
constexpr int ImageWidth = 873;
constexpr int ImageHeight = 557;

std::vector<std::string> Windows(int Hour, int Shift)
{
    std::vector<std::string> Result;
    for (const TDayWindow& Window : HourWindows(Hour, Shift))
        Result.push_back(std::to_string(Window.Day) + " " + Window.From.StdString() + "-" +
                         Window.To.StdString());
    return Result;
}

} // namespace

TEST(CurrentToPixels, GrowsWithTheSquareRootAndTruncates)
{
    struct TRow
    {
        const TChartScreen& Screen;
        int Value;
        int Pixels;
    };
    const TRow Rows[] = {
        {Screen1024, 480, 481}, {Screen1024, 481, 482}, {Screen1024, 120, 240},
        {Screen1024, 0, 0},     {Screen800, 480, 427},  {Screen640, 480, 383},
        {{1280, 1024, 1.25, 1024 / 768.0}, 100, 266},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Screen.Height) + ": " + std::to_string(Row.Value));
        EXPECT_EQ(CurrentToPixels(Row.Screen, Row.Value), Row.Pixels);
    }
    // 15 mA reaches half the height of 60 mA.
    EXPECT_NEAR(CurrentToPixels(Screen1024, CurrentValue(8, 1500)) * 2,
                CurrentToPixels(Screen1024, CurrentValue(8, 6000)), 1);
}

TEST(TreatmentBlockRect, PlacesBlocksByPeriod)
{
    const TChartGeometry Day = ChartGeometry(Screen1024, cpDay, ImageWidth, ImageHeight, 0);
    ASSERT_EQ(Day.X0, 10 + ImageWidth - 800);
    ASSERT_EQ(Day.Y0, ImageHeight - 40);
    struct TRow
    {
        const char* Name;
        TChartPeriod Period;
        const char* Line;
        TRect Expected; // relative to the origin
    };
    const TRow Rows[] = {
        {"worked example", cpDay, "01512005031410153000012", {328, -76, 338, 0}},
        {"midnight, an hour", cpDay, "01512005031400000006000", {0, -76, 32, 0}},
        {"no current: 10 high", cpDay, "00002005031412000006000", {384, -10, 416, 0}},
        {"60 mA: the top", cpDay, "60002005031412000006000", {384, -481, 416, 0}},
        {"March", cpYear, "01512005031410153000012", {145, -76, 180, 0}},
        {"the 14th", cpMonth, "01512005031410153000012", {330, -76, 345, 0}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const TChartGeometry G = ChartGeometry(Screen1024, Row.Period, ImageWidth, ImageHeight, 31);
        const TRect Rect = TreatmentBlockRect(Screen1024, G, Row.Period, Row.Line);
        EXPECT_EQ(Rect.Left - G.X0, Row.Expected.Left);
        EXPECT_EQ(Rect.Top - G.Y0, Row.Expected.Top);
        EXPECT_EQ(Rect.Right - G.X0, Row.Expected.Right);
        EXPECT_EQ(Rect.Bottom - G.Y0, Row.Expected.Bottom);
    }

    // A short treatment on a small screen keeps its least width of 10 x SX.
    const TChartGeometry Small = ChartGeometry(Screen640, cpDay, 545, 350, 0);
    EXPECT_EQ(TreatmentBlockRect(Screen640, Small, cpDay, "01512005031410153000030").Width(), 6);
}

TEST(TypeColor, GivesEachModeItsColourAndTheRestSilver)
{
    const TColor Expected[] = {clRed, clLime, clYellow, clFuchsia, clAqua, clSilver};
    for (int Code = 0; Code < 6; ++Code) {
        SCOPED_TRACE(Code);
        EXPECT_EQ(TypeColor(Code), Expected[Code]);
    }
}

TEST(HourAxisLabel, WrapsAroundMidnight)
{
    struct TRow
    {
        int Hour;
        int Shift;
        const char* First;
        const char* Tenth;
        const char* Last;
    };
    const TRow Rows[] = {
        {10, -5, "09:55", "10:05", "10:55"},
        {0, -10, "23:50", "00:00", "00:50"},
        {23, 0, "23:00", "23:10", "00:00"},
        {23, 10, "23:10", "23:20", "00:10"},
        {0, 30, "00:30", "00:40", "01:30"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Hour) + " " + std::to_string(Row.Shift));
        EXPECT_EQ(HourAxisLabel(Row.Hour, Row.Shift, 0), Row.First);
        EXPECT_EQ(HourAxisLabel(Row.Hour, Row.Shift, 10), Row.Tenth);
        EXPECT_EQ(HourAxisLabel(Row.Hour, Row.Shift, 60), Row.Last);
    }
}

TEST(HourWindows, ListEveryDayTheWindowAndItsLookBackTouch)
{
    struct TRow
    {
        int Hour;
        int Shift;
        std::vector<std::string> Windows;
    };
    const TRow Rows[] = {
        {10, -5, {"0 08:15-10:55"}},
        {0, -10, {"-1 22:10-23:59", "0 00:00-00:50"}},
        {0, 0, {"-1 22:20-23:59", "0 00:00-01:00"}},
        {1, 30, {"-1 23:50-23:59", "0 00:00-02:30"}},
        {23, 0, {"0 21:20-23:59", "1 00:00-00:00"}},
        {23, 30, {"0 21:50-23:59", "1 00:00-00:30"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Hour) + " " + std::to_string(Row.Shift));
        EXPECT_EQ(Windows(Row.Hour, Row.Shift), Row.Windows);
    }
}

TEST(TreatmentCurve, CutsAtTheWindowsEdges)
{
    const int Width = 780;
    std::vector<TCurveSample> Samples;
    for (int Minute = 1; Minute <= 40; ++Minute)
        Samples.push_back({Minute * 60, Minute * 100});

    // Begun 23:20, shown at hour 23: the whole of it, from its start.
    const TCurve Evening = TreatmentCurve(Screen1024, Samples, StartOffset(23 * 3600, 84000),
                                          Width, 8);
    EXPECT_TRUE(Evening.Reached);
    ASSERT_EQ(Evening.Steps.size(), 41u);
    EXPECT_TRUE(Evening.Steps[0].Move);
    EXPECT_EQ(Evening.Steps[0].Point.X, 260);
    EXPECT_EQ(Evening.Steps[40].Point.X, 780);

    // Begun 23:30 the day before, shown at hour 0: it enters at the left edge after 30 minutes.
    const TCurve Night = TreatmentCurve(Screen1024, Samples, StartOffset(0, 84600), Width, 8);
    EXPECT_TRUE(Night.Reached);
    ASSERT_EQ(Night.Steps.size(), 13u);
    EXPECT_TRUE(Night.Steps[1].Move);
    EXPECT_EQ(Night.Steps[1].Point.X, 0);
    EXPECT_EQ(Night.Steps[2].Point.X, 0);
    EXPECT_FALSE(Night.Steps[2].Move);

    // Its first point inside at x 11, the last outside at -2: the pen enters at two thirteenths
    // of the rise between them, from 340 to 346 pixels high.
    const TCurve Later = TreatmentCurve(Screen1024, Samples, -1810, Width, 8);
    ASSERT_EQ(Later.Steps.size(), 12u);
    EXPECT_EQ(Later.Steps[0].Point.X, 0);
    EXPECT_TRUE(Later.Steps[1].Move);
    EXPECT_EQ(Later.Steps[1].Point.X, 0);
    EXPECT_EQ(Later.Steps[1].Point.Y, 340 + (346 - 340) * 2 / 13);
    EXPECT_EQ(Later.Steps[2].Point.X, 11);
    EXPECT_EQ(Later.Steps[2].Point.Y, 346);

    // Ended before the window began: nothing of it in the window.
    const TCurve Before = TreatmentCurve(Screen1024, Samples, -3000, Width, 8);
    EXPECT_FALSE(Before.Reached);
    EXPECT_EQ(Before.Steps.size(), 1u);

    // Begun near the end: the points beyond the right edge are left out.
    const TCurve Late = TreatmentCurve(Screen1024, Samples, 3300, Width, 8);
    EXPECT_TRUE(Late.Reached);
    EXPECT_EQ(Late.Steps.size(), 6u);
}
