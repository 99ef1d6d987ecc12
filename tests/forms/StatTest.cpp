/*
 * Checks the statistics form (Form4) and the chart functions it draws with. The first tests call
 * the geometry functions directly on fixed screens: block placement, current heights, hour windows
 * across midnight, and step curves. The rest open the form from the main form's button 4 with a
 * fixed "now" of 14 March 2005 and the patient file of card 001. They then read back pixels, drawn
 * texts, control bounds, the draw counter ChartsDrawn, and the dialogs shown while dates are typed
 * or picked. The fixture installs its own TApplication, so the main form it creates is freed with
 * it.
 */
#include "forms/Stat.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/panelmovegradient.h"
#include "kx/KXSpin.h"
#include "kx/PickDate.h"
#include "kx/ToolEdit.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "store/Data.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Width, height, and the X and Y scales against 1024 x 768; 800 x 600 gives 0.78125 on both axes.
const TChartScreen Screen1024 = {1024, 768, 1.0, 1.0};
const TChartScreen Screen800 = {800, 600, 800 / 1024.0, 600 / 768.0};
const TChartScreen Screen640 = {640, 480, 640 / 1024.0, 480 / 768.0};

// Image1 at 1024 x 768: the bevel's inside less the margins and the exit button's row.
constexpr int ImageWidth = 873;
// Used where a test needs the image size the form has at 1024 x 768 without opening it.
constexpr int ImageHeight = 557;

// The screen classes of the layout and the odd sizes users have.
const std::pair<int, int> AllScreens[] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                          {1280, 1024}, {1600, 1200}, {1440, 864}, {1600, 800},
                                          {1600, 900},  {1920, 1080}};

// Turns each window from HourWindows into "day from-to". The day is an offset from the chosen day,
// -1 for the day before, so a whole hour's look-back fits in one string list.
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
    // Four times the value, 120 to 480, gives about twice the height, 240 to 481; a value of 0
    // gives 0. Smaller screens give smaller heights for the same value.
    const TRow Rows[] = {
        {Screen1024, 480, 481}, {Screen1024, 481, 482}, {Screen1024, 120, 240},
        {Screen1024, 0, 0},     {Screen800, 480, 427},  {Screen640, 480, 383},
        {{1280, 1024, 1.25, 1024 / 768.0}, 100, 266},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Screen.Height) + ": " + std::to_string(Row.Value));
        // An image tall enough for the screen's own factor.
        const TChartGeometry G = ChartGeometry(Row.Screen, cpDay, 2000, 2000, 31);
        EXPECT_EQ(CurrentToPixels(G, Row.Value), Row.Pixels);
    }
    // 15 mA reaches half the height of 60 mA.
    const TChartGeometry G = ChartGeometry(Screen1024, cpDay, ImageWidth, ImageHeight, 31);
    // CurrentValue(8, 1500) is a quarter of CurrentValue(8, 6000), so its height is half; the
    // allowed difference of 1 covers truncation.
    EXPECT_NEAR(CurrentToPixels(G, CurrentValue(8, 1500)) * 2,
                CurrentToPixels(G, CurrentValue(8, 6000)), 1);
}

TEST(TreatmentBlockRect, PlacesBlocksByPeriod)
{
    const TChartGeometry Day = ChartGeometry(Screen1024, cpDay, ImageWidth, ImageHeight, 0);
    // The origin is fixed by the image size: at 873 x 557 it is 10 + 873 - 800 = 83 across and 557
    // - 40 = 517 down.
    ASSERT_EQ(Day.X0, 10 + ImageWidth - 800);
    ASSERT_EQ(Day.Y0, ImageHeight - 40);
    struct TRow
    {
        const char* Name;
        TChartPeriod Period;
        const char* Line;
        TRect Expected; // relative to the origin
    };
    // Each line is in the form of the worked example, treatment 001 in PatientFile: mean 0151, 14
    // March 2005, 10:15:30, 12 seconds. The rows change its start, current or duration, or the
    // period it is placed in.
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
    // 10 x 640 / 1024 = 6.25 truncates to 6, which is wider than a 30-second treatment would be on
    // its own.
    EXPECT_EQ(TreatmentBlockRect(Screen640, Small, cpDay, "01512005031410153000030").Width(), 6);
}

TEST(TypeColor, GivesEachModeItsColourAndTheRestSilver)
{
    const TColor Expected[] = {clRed, clLime, clYellow, clFuchsia, clAqua, clSilver};
    // Codes 0 to 4 each have their own colour and code 5 is silver.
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
        // Offset 0 is the window start, the hour plus Shift minutes; the labels wrap past
        // midnight, so hour 0 with shift -10 starts at 23:50 of the day before.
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
    // Each window begins 100 minutes before the hour plus the shift, for example 09:55 - 1:40 =
    // 08:15. A stretch crossing midnight is split at 23:59 and 00:00 onto days -1/0 or 0/1, and a
    // window ending exactly at midnight still lists day 1 with an empty span.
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

TEST(TreatmentCurve, HoldsEachCurrentToTheNextSampleAndCutsAtTheWindowsEdges)
{
    const TChartGeometry G = ChartGeometry(Screen1024, cpHour, ImageWidth, ImageHeight, 31);
    ASSERT_EQ(G.ChartWidth, 780); // 13 pixels a minute
    // 10 mA from the first second, 2.5 mA from minute 20 (196 and 98 pixels high); it ends
    // at minute 30, ten minutes after its last sample.
    const std::vector<TCurveSample> Samples = {{1, 1000}, {1200, 250}};
    const int Duration = 1800;
    struct TRow
    {
        const char* Name;
        int Offset;
        bool Reached;
        const char* Path;
    };
    // 13 pixels a minute: minute 20 is 260, minute 30 is 390, and -600 seconds moves everything
    // 130 left. StartOffset(0, 84900) puts a 23:35 start 25 minutes before the window, so only its
    // held 2.5 mA shows, for 5 minutes, 65 pixels. A curve that only touches an edge is still
    // Reached; one a second further out is not.
    const TRow Rows[] = {
        {"whole in the window", 0, true, "M0,0 L0,196 L260,196 L260,98 L390,98 L390,0"},
        {"begun 10 minutes before", -600, true, "M0,196 L130,196 L130,98 L260,98 L260,0"},
        {"its last sample before the window, 23:35 seen at hour 0", StartOffset(0, 84900), true,
         "M0,98 L65,98 L65,0"},
        {"ends as the window begins", -1800, true, "M0,98 L0,0"},
        {"ended before the window", -1801, false, ""},
        {"begun at 00:00 after the window of hour 23", StartOffset(82800, 0), true,
         "M780,0 L780,196"},
        {"begun after the window", 3601, false, ""},
        {"runs past the right edge", 3000, true, "M650,0 L650,196 L780,196"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const TCurve Curve = TreatmentCurve(G, Samples, Row.Offset, Duration);
        EXPECT_EQ(Curve.Reached, Row.Reached);
        std::string Path;
        // Joins the steps into an SVG-like path, M for a move and L for a line, so each row
        // compares the whole shape in one string.
        for (const TCurveStep& Step : Curve.Steps)
            Path += (Path.empty() ? "" : " ") + std::string(Step.Move ? "M" : "L") +
                    std::to_string(Step.Point.X) + "," + std::to_string(Step.Point.Y);
        EXPECT_EQ(Path, Row.Path);
    }
}

namespace {

// 14 March 2005, 10:30: "today" for the form.
TDateTime FormNow()
{
    return EncodeDate(2005, 3, 14) + EncodeTime(10, 30, 0, 0);
}

std::string Shipped(const std::string& Name)
{
    return TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name);
}

// Builds a section with Minutes samples, one a minute, current 100 x minute. For 2 minutes this
// gives prad1=100,200, czas1=0100,0200 and lcz=0200. The start goes only into val, as a TDateTime
// number.
std::string TreatmentRecord(int Number, TDateTime Start, const char* Type, const char* Status,
                            int Minutes)
{
    std::string Prad;
    std::string Czas;
    for (int Minute = 1; Minute <= Minutes; ++Minute) {
        Prad += (Minute > 1 ? "," : "") + std::to_string(100 * Minute);
        Czas += (Minute > 1 ? "," : "") + ZeroPad(2, Minute).StdString() + "00";
    }
    return "[zabieg_" + ZeroPad(3, Number).StdString() + "]\r\nval=" +
           FloatToStr(Start).StdString() + "\r\ntyp=" + Type + "\r\npol=N\r\ndane_ind=1\r\nprad1=" +
           Prad + "\r\nczas1=" + Czas + "\r\nlcz=" + ZeroPad(2, Minutes).StdString() +
           "00\r\nsrd=0151\r\nstat=" + Status + "\r\n";
}

// The worked example's treatment, and around midnight: one begun 23:30 the day before, one at
// 23:20 and one cut short at 23:40 on the 14th.
const std::string PatientFile =
    "[zabieg_001]\r\ngdz=10:15:30\r\ndat=2005-03-14\r\nval=38425,4274305556\r\ntyp=NF\r\n"
    "zak=60\r\npol=N\r\ndane_ind=1\r\nprad1=150,152,151\r\nczas1=0001,0002,0005\r\nlcz=0012\r\n"
    "srd=0151\r\nstat=ok\r\n" +
    TreatmentRecord(2, EncodeDate(2005, 3, 13) + EncodeTime(23, 30, 0, 0), "O", "ok", 40) +
    TreatmentRecord(3, EncodeDate(2005, 3, 14) + EncodeTime(23, 20, 0, 0), "SVU", "ok", 20) +
    TreatmentRecord(4, EncodeDate(2005, 3, 14) + EncodeTime(23, 40, 0, 0), "xx", "error", 5);

// The main form started as the program starts it, patient 001 on the dashboard; the
// statistics form is opened through the card panel's button.
class StatFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The global Application is swapped for one owned here with the same hooks; the forms
        // created through it go when FOwn is freed in TearDown.
        FSaved = Application;
        FOwn = std::make_unique<TApplication>(nullptr);
        FOwn->Hooks() = FSaved->Hooks();
        Application = FOwn.get();
        // Every form's "today" becomes FormNow, the worked example's day, so the day view opens on
        // its block.
        SetNowFunction(FormNow);
        UseScreen(1024, 768);
        for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
            TestUtil::WriteFile(Name, Shipped(Name));
        std::filesystem::create_directory("data");
        TestUtil::WriteFile("data/dane_001.ini", PatientFile);
    }

    void TearDown() override
    {
        // Tests that loop already deleted Form1; clearing the global after freeing keeps any later
        // code from reaching a freed form.
        FOwn.reset(); // frees the main form
        Form1 = nullptr;
        Application = FSaved;
        // 0 x 0 clears the test screen size, and UseScreen turns the zeros into default scales of
        // 1024 x 768.
        UseScreen(0, 0);
        SetNowFunction(nullptr);
    }

    static void UseScreen(int Width, int Height)
    {
        SetTestScreenSize(Width, Height);
        SetLayoutScales(Width ? Width : 1024, Height ? Height : 768);
    }

    void Start(const char* Language = "polski")
    {
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Language + "\r\n");
        // The dashboard labels are filled by hand rather than by loading a card; the statistics
        // form takes the patient from them, as the heading "001 Kowalski Jan" shows.
        Application->CreateForm(Form1);
        for (TLabel* Label : {Form1->Label60, Form1->Label61})
            Label->SetCaption("001");
        for (TLabel* Label : {Form1->Label49, Form1->Label55})
            Label->SetCaption("Kowalski");
        for (TLabel* Label : {Form1->Label51, Form1->Label56})
            Label->SetCaption("Jan");
    }

    // Clicks "Statystyka" and runs Body while the form is open; the form is closed after Body.
    void WithStatistics(const std::function<void()>& Body)
    {
        bool Opened = false;
        // Runs while the statistics form is open; the main form's Timer8 must be stopped during
        // that time. The exit button closes the form unless Body already did so.
        PostTestAction([&] {
            Opened = Form4 != nullptr;
            if (Opened) {
                EXPECT_FALSE(Form1->Timer8->Enabled());
                Body();
            }
            if (Form4)
                ClickControl(Form4->ExitButtonControl(), 5, 5);
        });
        // Button 4 opens the statistics form and returns once it is closed; both timers must be
        // running again after that.
        ClickControl(Form1->RunTimeButtons()[4], 10, 10);
        ASSERT_TRUE(Opened);
        EXPECT_EQ(Form4, nullptr);
        EXPECT_TRUE(Form1->Timer8->Enabled());
        EXPECT_TRUE(Form1->Timer15->Enabled());
    }

    static TColor ChartPixel(int X, int Y)
    {
        return Form4->Image1->Picture()->Bitmap()->Canvas()->Pixels(X, Y);
    }

    static TChartGeometry Geometry(TChartPeriod Period)
    {
        // The same call with the form's live image size, so a test computes the origin and pixel
        // scale the form drew with.
        return ChartGeometry(CurrentChartScreen(), Period, Form4->Image1->Width(),
                             Form4->Image1->Height(), 31);
    }

    // The middle of the dropped calendar's cell for Day of the month it shows.
    static TPoint CalendarDayPoint(TPopupCalendar* Popup, int Day)
    {
        TLocCalendar* const Calendar = Popup->Calendar();
        // Searches rows 1 to 6 for the cell showing Day and returns its centre, so a click lands
        // on that day whatever the month's layout.
        for (int Row = 1; Row < 7; ++Row)
            for (int Col = 0; Col < 7; ++Col)
                if (Calendar->CellText(Col, Row) == IntToStr(Day)) {
                    const TRect R = Calendar->CellRect(Col, Row);
                    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
                }
        ADD_FAILURE() << "no cell for day " << Day;
        return TPoint();
    }

    // Drops DateEdit1's calendar down with its button.
    static TPopupCalendar* DropCalendar()
    {
        ClickControl(Form4->DateEdit1->Button(), 5, 5);
        EXPECT_TRUE(Form4->DateEdit1->PopupVisible());
        // Null when the dropped popup is not a calendar; callers assert on that before using it.
        auto* const Popup = dynamic_cast<TPopupCalendar*>(Form4->DateEdit1->Popup());
        EXPECT_NE(Popup, nullptr);
        return Popup;
    }

    // Every text of the chart lies inside its image and shows whole: each pixel of it, drawn
    // alone in the chart's font, is in the chart as it stands.
    static void ExpectChartTextsWhole()
    {
        TBitmap* const Chart = Form4->Image1->Picture()->Bitmap();
        const TRect Box(0, 0, Chart->Width(), Chart->Height());
        TCanvas* const Shown = Chart->Canvas();
        // Each text the form reports drawing is redrawn alone on black, in Verdana at its own size
        // and colour. Each non-black pixel must match the chart at the same place. Lost counts
        // pixels that clipping, or something drawn over the text, took away.
        for (const TChartText& Text : Form4->ChartTexts()) {
            SCOPED_TRACE(Text.Text.StdString() + " at " + std::to_string(Text.At.X) + "," +
                         std::to_string(Text.At.Y));
            TBitmap Alone;
            TCanvas* const C = Alone.Canvas();
            C->Font()->SetName("Verdana");
            C->Font()->SetSize(Text.FontSize);
            C->Font()->SetColor(Text.Color);
            const TSize Extent = C->TextExtent(Text.Text);
            EXPECT_GE(Text.At.X, Box.Left);
            EXPECT_GE(Text.At.Y, Box.Top);
            EXPECT_LE(Text.At.X + Extent.cx, Box.Right);
            EXPECT_LE(Text.At.Y + Extent.cy, Box.Bottom);
            Alone.SetSize(Extent.cx, Extent.cy);
            C->Brush()->SetColor(clBlack);
            C->FillRect(TRect(0, 0, Extent.cx, Extent.cy));
            C->TextOut(0, 0, Text.Text);
            int Lost = 0;
            for (int Y = 0; Y < Extent.cy; ++Y)
                for (int X = 0; X < Extent.cx; ++X) {
                    const TColor Ink = C->Pixels(X, Y);
                    if (Ink != clBlack && Shown->Pixels(Text.At.X + X, Text.At.Y + Y) != Ink)
                        ++Lost;
                }
            EXPECT_EQ(Lost, 0);
        }
    }

    // Looks the text up among those the form reports drawing, not among the chart's pixels.
    static bool ChartShows(const AnsiString& Text)
    {
        for (const TChartText& Drawn : Form4->ChartTexts())
            if (Drawn.Text == Text)
                return true;
        return false;
    }

    static std::vector<std::string> TreatmentLines()
    {
        std::vector<std::string> Result;
        for (int i = 0; i < Form4->ComboBox1->Items()->Count(); ++i)
            Result.push_back(Form4->ComboBox1->Items()->Strings(i).StdString());
        return Result;
    }

private:
    TApplication* FSaved = nullptr;
    std::unique_ptr<TApplication> FOwn;
};

} // namespace

TEST_F(StatFormTest, OpensOnTodayForTheShownPatientAndDrawsOnce)
{
    struct TRow
    {
        int Width;
        int Height;
        TRect Bounds;
    };
    // At 800 x 600 the form is scaled from 1024 x 768: width 913 x 800/1024 = 713 and height 672 x
    // 600/768 = 525, with the position scaled the same way.
    const TRow Rows[] = {{1024, 768, {56, 48, 56 + 913, 48 + 672}},
                         {800, 600, {44, 38, 44 + 713, 38 + 525}}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width);
        UseScreen(Row.Width, Row.Height);
        Start();
        WithStatistics([&] {
            EXPECT_EQ(Form4->BoundsRect(), Row.Bounds);
            // The form opens in the day view and draws it exactly once.
            EXPECT_EQ(Form4->ChartsDrawn(), 1);
            EXPECT_TRUE(Form4->RadioButton3->Checked());
            EXPECT_EQ(Form4->Label2->Caption(), "001 Kowalski Jan");
            EXPECT_EQ(Form4->Edit1->Text(), "10");
            EXPECT_FALSE(Form4->Edit2->Enabled());
            EXPECT_FALSE(Form4->ComboBox1->Visible());
            // The period buttons are locked during drawing and unlocked afterwards.
            EXPECT_TRUE(Form4->RadioButton1->Enabled()); // unlocked after the drawing
        });
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(StatFormTest, DayShowsTheWorkedExampleAsItsBlock)
{
    Start();
    WithStatistics([&] {
        const TChartGeometry G = Geometry(cpDay);
        // Red, from (x0 + 328, y0 - 76) to (x0 + 338, y0), right and bottom edges excluded.
        EXPECT_EQ(ChartPixel(G.X0 + 328, G.Y0 - 76), clRed);
        EXPECT_EQ(ChartPixel(G.X0 + 337, G.Y0 - 1), clRed);
        EXPECT_NE(ChartPixel(G.X0 + 338, G.Y0 - 40), clRed);
        EXPECT_NE(ChartPixel(G.X0 + 330, G.Y0 - 77), clRed);
        // The unknown type of the evening's cut-short treatment is silver.
        const TRect Evening = TreatmentBlockRect(CurrentChartScreen(), G, cpDay,
                                                 "01512005031423400090500");
        // The cut-short treatment's unknown type "xx" is drawn silver, like the other colourless
        // codes.
        EXPECT_EQ(ChartPixel(Evening.Left + 1, Evening.Bottom - 1), clSilver);

        // The recorder shares the scratch lists: no event may run in the middle of a drawing.
        const auto EventRan = std::make_shared<bool>(false);
        PostTestAction([EventRan] { *EventRan = true; });
        Form4->SetShownDate(EncodeDate(2005, 3, 15));
        EXPECT_FALSE(*EventRan);
        EXPECT_EQ(Form4->ChartsDrawn(), 2);
        // The 15th has no treatment, so where the 14th's block was is no longer red.
        EXPECT_NE(ChartPixel(G.X0 + 330, G.Y0 - 40), clRed);
    });
}

// Each redraw paints into the chart's one bitmap: nothing of an earlier view may stay.
TEST_F(StatFormTest, RedrawnDayMatchesItsFirstDrawingPixelForPixel)
{
    const auto Snapshot = [] {
        TBitmap* const Chart = Form4->Image1->Picture()->Bitmap();
        std::vector<TColor> Pixels;
        Pixels.reserve(static_cast<std::size_t>(Chart->Width()) * Chart->Height());
        for (int Y = 0; Y < Chart->Height(); ++Y)
            for (int X = 0; X < Chart->Width(); ++X)
                Pixels.push_back(Chart->Canvas()->Pixels(X, Y));
        return Pixels;
    };
    Start();
    WithStatistics([&] {
        const std::vector<TColor> First = Snapshot();

        for (TRadioButton* View : {Form4->RadioButton1, Form4->RadioButton2,
                                   Form4->RadioButton4, Form4->RadioButton3})
            ClickControl(View, 5, 5);

        // Four clicks after the opening drawing give five drawings; the last goes back to the day
        // view, whose pixels must equal the first.
        EXPECT_EQ(Form4->ChartsDrawn(), 5);
        EXPECT_TRUE(Snapshot() == First);
    });
}

TEST_F(StatFormTest, DateTypedKeyByKeyKeepsTheFocusAndEndsOnThatDay)
{
    Start();
    WithStatistics([&] {
        Form4->DateEdit1->SetFocus();
        // Focus arrives through the message queue, so the test waits for it before typing.
        ASSERT_TRUE(TestUtil::WaitFor([&] { return Form4->DateEdit1->Focused(); }));
        Form4->DateEdit1->SetSelStart(0);
        const int Before = Form4->ChartsDrawn();

        // The mask steps over the separators.
        for (const char Key : std::string("20050315")) {
            PressKey(Form4->DateEdit1, Word(Key), TShiftState(), std::string(1, Key));
            Application->ProcessMessages();
            // After each key the focus stays in the date edit, even when a complete date has
            // redrawn the chart.
            ASSERT_EQ(Form4->ActiveControl(), Form4->DateEdit1) << Key;
            ASSERT_TRUE(Form4->DateEdit1->Focused()) << Key;
        }

        EXPECT_EQ(Form4->DateEdit1->Text(), "2005-03-15");
        EXPECT_EQ(Form4->ShownDate(), EncodeDate(2005, 3, 15));
        EXPECT_GT(Form4->ChartsDrawn(), Before);
        const TChartGeometry G = Geometry(cpDay);
        EXPECT_NE(ChartPixel(G.X0 + 330, G.Y0 - 40), clRed); // the 14th's block is gone
    });
}

TEST_F(StatFormTest, HourAndShiftStopAtTheirLimitsAndReset)
{
    Start();
    WithStatistics([&] {
        ClickControl(Form4->RadioButton4, 5, 5);
        EXPECT_TRUE(Form4->ComboBox1->Visible());
        EXPECT_TRUE(Form4->Edit2->Enabled());

        // The hour opens at 10 from "now". Fifteen clicks up stop at 23, and twenty-five down stop
        // at 0.
        for (int i = 0; i < 15; ++i)
            ClickControl(Form4->Button2, 3, 3);
        EXPECT_EQ(Form4->Edit1->Text(), "23");
        for (int i = 0; i < 25; ++i)
            ClickControl(Form4->Button1, 3, 3);
        EXPECT_EQ(Form4->Edit1->Text(), "0");

        // The shift stops at +30 and -30 minutes, however many clicks go past.
        for (int i = 0; i < 35; ++i)
            ClickControl(Form4->Button4, 3, 3);
        EXPECT_EQ(Form4->Edit2->Text(), "30");
        for (int i = 0; i < 65; ++i)
            ClickControl(Form4->Button3, 3, 3);
        EXPECT_EQ(Form4->Edit2->Text(), "-30");

        ClickControl(Form4->Button2, 3, 3); // a new hour takes the shift back to 0
        EXPECT_EQ(Form4->Edit1->Text(), "1");
        EXPECT_EQ(Form4->Edit2->Text(), "0");

        ClickControl(Form4->Button4, 3, 3);
        // Leaving the hour view takes the shift back to 0, in the edit and in the spin edit, and
        // greys the shift controls.
        ClickControl(Form4->RadioButton2, 5, 5);
        EXPECT_EQ(Form4->Edit2->Text(), "0");
        EXPECT_EQ(Form4->KxSpinEdit2->AsInteger(), 0);
        EXPECT_FALSE(Form4->Edit2->Enabled());
        EXPECT_FALSE(Form4->Button3->Enabled());
        EXPECT_FALSE(Form4->ComboBox1->Visible());
    });
}

TEST_F(StatFormTest, HourListsWhatRunsIntoItAcrossMidnight)
{
    Start();
    WithStatistics([&] {
        ClickControl(Form4->RadioButton4, 5, 5);
        // Thirteen clicks from 10 reach 23. The 14th's hour 23 holds 003 and 004; 002 started at
        // 23:30 on the 13th, so it is not listed.
        for (int i = 0; i < 13; ++i)
            ClickControl(Form4->Button2, 3, 3);
        ASSERT_EQ(Form4->Edit1->Text(), "23");
        EXPECT_EQ(TreatmentLines(),
                  (std::vector<std::string>{
                      "Zabieg: 003, Średnia prądu: 01,51 mA, Czas trwania: 20min 00sek, "
                      "Polaryzacja: normalna, Status: poprawny",
                      "Zabieg: 004, Średnia prądu: 01,51 mA, Czas trwania: 05min 00sek, "
                      "Polaryzacja: normalna, Status: błędny"}));
        const TChartGeometry G = Geometry(cpHour);
        // 23:20 is a third into the window: its curve, in yellow, starts there (along the base
        // line up to its first sample).
        bool Yellow = false;
        // X0 + 262 is 2 pixels past minute 20 (20 x 13 = 260). The loop includes the base line,
        // along which the curve starts.
        for (int Y = 0; Y <= G.Y0; ++Y)
            Yellow = Yellow || ChartPixel(G.X0 + 262, Y) == clYellow;
        EXPECT_TRUE(Yellow);
        // The cut-short one has a line but no curve, of any colour.
        for (int Y = 0; Y < G.Y0; ++Y)
            ASSERT_NE(ChartPixel(G.X0 + 262 + 130, Y), clSilver);

        // The day before's 23:30 treatment runs into hour 0 of the 14th from the left edge.
        for (int i = 0; i < 23; ++i)
            ClickControl(Form4->Button1, 3, 3);
        ASSERT_EQ(Form4->Edit1->Text(), "0");
        ASSERT_EQ(TreatmentLines().size(), 1u);
        EXPECT_EQ(TreatmentLines()[0].substr(0, 11), "Zabieg: 002");
        bool Lime = false;
        for (int Y = 0; Y < G.Y0; ++Y)
            Lime = Lime || ChartPixel(G.X0 + 1, Y) == clLime;
        // 002 is type O, drawn in lime, code 1 in TypeColor, from the window's left edge.
        EXPECT_TRUE(Lime);
    });
}

TEST_F(StatFormTest, HourHoldsEachCurrentToTheNextSampleAndToTheEnd)
{
    // Samples are stored only when the current changes. 001 (NF, red) ran 08:15 to 09:05 and
    // fell to 2.5 mA at 08:55, its last sample, before the window of hour 9. 002 (SVU,
    // yellow) held 10 mA from 09:20 to 09:30, then 2.5 mA to its end at 09:35.
    TestUtil::WriteFile("data/dane_001.ini",
                        "[zabieg_001]\r\nval=" +
                            FloatToStr(EncodeDate(2005, 3, 14) + EncodeTime(8, 15, 0, 0))
                                .StdString() +
                            "\r\ntyp=NF\r\npol=N\r\ndane_ind=1\r\nprad1=1000,250\r\n"
                            "czas1=0001,4000\r\nlcz=5000\r\nsrd=0400\r\nstat=ok\r\n"
                            "[zabieg_002]\r\nval=" +
                            FloatToStr(EncodeDate(2005, 3, 14) + EncodeTime(9, 20, 0, 0))
                                .StdString() +
                            "\r\ntyp=SVU\r\npol=O\r\ndane_ind=1\r\nprad1=1000,250\r\n"
                            "czas1=0001,1000\r\nlcz=1500\r\nsrd=0750\r\nstat=ok\r\n");
    Start();
    WithStatistics([&] {
        ClickControl(Form4->RadioButton4, 5, 5);
        // One click down from 10 gives hour 9.
        ClickControl(Form4->Button1, 3, 3);
        ASSERT_EQ(Form4->Edit1->Text(), "9");

        const std::vector<std::string> Lines = TreatmentLines();
        ASSERT_EQ(Lines.size(), 2u);
        EXPECT_EQ(Lines[0].substr(0, 11), "Zabieg: 001");
        EXPECT_EQ(Lines[1].substr(0, 11), "Zabieg: 002");

        const TChartGeometry G = Geometry(cpHour);
        // 780 / 60 = 13 pixels a minute; each check reads 2 pixels past its minute so it does not
        // land on a step.
        const int PerMinute = G.ChartWidth / 60;
        const int High = G.Y0 - CurrentToPixels(G, CurrentValue(G.Unit, 1000));
        const int Low = G.Y0 - CurrentToPixels(G, CurrentValue(G.Unit, 250));
        struct TRow
        {
            const char* Name;
            int Minute; // of the window
            int Y;
            TColor Color;
        };
        const TRow Rows[] = {
            {"001 held from the left edge", 0, Low, clRed},
            {"001 up to its end", 4, Low, clRed},
            {"002 held before its drop", 25, High, clYellow},
            {"002 held after its last sample", 33, Low, clYellow},
        };
        for (const TRow& Row : Rows) {
            SCOPED_TRACE(Row.Name);
            EXPECT_EQ(ChartPixel(G.X0 + Row.Minute * PerMinute + 2, Row.Y), Row.Color);
        }
        // Nothing of them after their ends.
        EXPECT_NE(ChartPixel(G.X0 + 6 * PerMinute, Low), clRed);
        EXPECT_NE(ChartPixel(G.X0 + 36 * PerMinute, Low), clYellow);
    });
}

TEST_F(StatFormTest, RendersEveryViewOnEachScreenInBothLanguages)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    const std::pair<int, int> Screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1920, 1080}};
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : Screens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width));
            UseScreen(Width, Height);
            Start(Language);
            WithStatistics([&] {
                const TRect Panel = Form4->KPanelMvGrad1->ClientRect();
                for (int i = 0; i < Form4->KPanelMvGrad1->ControlCount(); ++i) {
                    // Hidden controls are skipped because they need not fit the panel.
                    const TControl* Control = Form4->KPanelMvGrad1->Controls(i);
                    if (!Control->Visible())
                        continue;
                    SCOPED_TRACE(Control->Name().StdString());
                    const TRect R = Control->BoundsRect();
                    EXPECT_GE(R.Left, 0);
                    EXPECT_LE(R.Right, Panel.Right);
                    EXPECT_LE(R.Bottom, Panel.Bottom);
                }
                // The whole date shows beside the calendar button, with room for the edit's
                // frame, inner margins and caret.
                TBitmap Measure;
                Measure.Canvas()->Font()->Assign(Form4->DateEdit1->Font());
                // The 10 pixels cover the frame, margins and caret beside the text; 2 more come
                // off for the button's edge.
                EXPECT_LE(Measure.Canvas()->TextWidth("2005-03-14") + 10,
                          Form4->DateEdit1->ClientWidth() - Form4->DateEdit1->ButtonWidth() - 2);
                // The bottom row ends before the exit button.
                EXPECT_LE(Form4->Button4->BoundsRect().Right, Form4->ExitButtonControl()->Left());
                TRadioButton* const Views[] = {Form4->RadioButton1, Form4->RadioButton2,
                                               Form4->RadioButton3, Form4->RadioButton4};
                const char* const Names[] = {"year", "month", "day", "hour"};
                for (int View = 0; View < 4; ++View) {
                    ClickControl(Views[View], 5, 5);
                    // In the hour view, thirteen clicks from 10 reach hour 23, so the screenshot
                    // shows treatments.
                    if (View == 3)
                        for (int i = 0; i < 13; ++i)
                            ClickControl(Form4->Button2, 3, 3);
                    ASSERT_TRUE(RenderToPng(Form4, Prefix + "stat-" + Names[View] + "-" +
                                                       Language + "-" + IntToStr(Width) + "x" +
                                                       IntToStr(Height) + ".png"));
                }
            });
            delete Form1;
            Form1 = nullptr;
        }
    }
}

TEST_F(StatFormTest, ChartShowsItsWholeAxisAndEveryTextOnEachScreen)
{
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : AllScreens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width) + "x" +
                         std::to_string(Height));
            UseScreen(Width, Height);
            Start(Language);
            WithStatistics([&] {
                for (TRadioButton* View : {Form4->RadioButton1, Form4->RadioButton2,
                                           Form4->RadioButton3, Form4->RadioButton4}) {
                    SCOPED_TRACE(View->Caption().StdString());
                    ClickControl(View, 5, 5);
                    // The value axis reaches 60 mA and names its unit.
                    for (const AnsiString& Label : {AnsiString("55"), AnsiString("60"),
                                                    Form1->TranslateText("mA")})
                        EXPECT_TRUE(ChartShows(Label)) << Label.StdString();
                    ExpectChartTextsWhole();
                }
            });
            delete Form1;
            Form1 = nullptr;
        }
    }
}

TEST_F(StatFormTest, HeadingAndTreatmentLinesShowWholeOnEachScreen)
{
    // Beside the day's own: a reversed treatment and one without polarity or status, the
    // longest texts a line can hold.
    TestUtil::WriteFile(
        "data/dane_001.ini",
        PatientFile + TreatmentRecord(5, EncodeDate(2005, 3, 14) + EncodeTime(23, 5, 0, 0), "S",
                                      "ok", 3) +
            "[zabieg_006]\r\nval=" +
            FloatToStr(EncodeDate(2005, 3, 14) + EncodeTime(23, 8, 0, 0)).StdString() +
            "\r\ntyp=PS\r\ndane_ind=1\r\nprad1=9999\r\nczas1=0001\r\nlcz=5959\r\n"
            "srd=9999\r\n");
    TBitmap Measure;
    const auto TextWidth = [&](TFont* Font, const AnsiString& Text) {
        Measure.Canvas()->Font()->Assign(Font);
        return Measure.Canvas()->TextWidth(Text);
    };
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : AllScreens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width) + "x" +
                         std::to_string(Height));
            UseScreen(Width, Height);
            Start(Language);
            // Long surnames and first names make the heading, which takes them from the dashboard
            // labels, as wide as it can be.
            for (TLabel* Label : {Form1->Label49, Form1->Label55})
                Label->SetCaption("Brzęczyszczykiewicz-Konstantynopolitańczykowska");
            for (TLabel* Label : {Form1->Label51, Form1->Label56})
                Label->SetCaption("Małgorzata Katarzyna");
            WithStatistics([&] {
                ClickControl(Form4->RadioButton4, 5, 5);
                // Hour 23 lists 003, 004, 005 and 006.
                Form4->KxSpinEdit1->SetValue(23);
                ASSERT_EQ(TreatmentLines().size(), 4u);
                const TRect Image = Form4->Image1->BoundsRect();
                const TRect Heading = Form4->Label2->BoundsRect();
                const TRect List = Form4->ComboBox1->BoundsRect();
                // Each whole in its row above the chart, neither covering the other.
                EXPECT_GE(Heading.Left, Image.Left);
                EXPECT_LE(Heading.Right, Image.Right);
                EXPECT_GE(Form4->Label2->Width(),
                          TextWidth(Form4->Label2->Font(), Form4->Label2->Caption()));
                EXPECT_GE(List.Left, Image.Left);
                EXPECT_LE(List.Right, Image.Right);
                TRect Common;
                EXPECT_FALSE(IntersectRect(Common, Heading, List));
                EXPECT_LE(Heading.Bottom, Image.Top);
                EXPECT_LE(List.Bottom, Image.Top);
                // The fonts may shrink to fit, but not below 6.
                EXPECT_GE(Form4->Label2->Font()->Size(), 6);
                EXPECT_GE(Form4->ComboBox1->Font()->Size(), 6);
                for (const std::string& Line : TreatmentLines()) {
                    SCOPED_TRACE(Line);
                    // TextRoom is the width the combo box leaves for text; each line must fit it
                    // in the combo's font.
                    EXPECT_LE(TextWidth(Form4->ComboBox1->Font(), Line),
                              Form4->ComboBox1->TextRoom());
                }
            });
            delete Form1;
            Form1 = nullptr;
        }
    }
}

TEST_F(StatFormTest, ADayChosenInTheDroppedCalendarRedrawsOnce)
{
    Start();
    WithStatistics([&] {
        const TChartGeometry G = Geometry(cpDay);
        // The 14th's block is there before the calendar is used, so its absence later shows a
        // redraw for another day.
        ASSERT_EQ(ChartPixel(G.X0 + 330, G.Y0 - 40), clRed); // the 14th's block
        const int Before = Form4->ChartsDrawn();

        // A click on a day closes the calendar accepting it.
        TPopupCalendar* Popup = DropCalendar();
        ASSERT_NE(Popup, nullptr);
        const TPoint Day15 = CalendarDayPoint(Popup, 15);
        ClickControl(Popup->Calendar(), Day15.X, Day15.Y);
        EXPECT_FALSE(Form4->DateEdit1->PopupVisible());
        EXPECT_EQ(Form4->DateEdit1->Text(), "2005-03-15");
        EXPECT_EQ(Form4->ShownDate(), EncodeDate(2005, 3, 15));
        EXPECT_EQ(Form4->ChartsDrawn(), Before + 1);
        EXPECT_NE(ChartPixel(G.X0 + 330, G.Y0 - 40), clRed);
        EXPECT_TRUE(Form4->DateEdit1->Enabled());

        // The same day again changes nothing, so nothing is drawn.
        Popup = DropCalendar();
        ASSERT_NE(Popup, nullptr);
        ClickControl(Popup->Calendar(), Day15.X, Day15.Y);
        EXPECT_FALSE(Form4->DateEdit1->PopupVisible());
        EXPECT_EQ(Form4->ChartsDrawn(), Before + 1);

        // From the keyboard: Alt+Down drops it, Left steps back a day, Return takes it.
        PressKey(Form4->DateEdit1, VK_DOWN, TShiftState{ssAlt});
        ASSERT_TRUE(Form4->DateEdit1->PopupVisible());
        // Left steps from the 15th back to the 14th, and Return takes it, which is one redraw back
        // to the red block.
        PressKey(Form4->DateEdit1, VK_LEFT);
        PressKey(Form4->DateEdit1, VK_RETURN, TShiftState(), "\r");
        EXPECT_FALSE(Form4->DateEdit1->PopupVisible());
        EXPECT_EQ(Form4->ShownDate(), EncodeDate(2005, 3, 14));
        EXPECT_EQ(Form4->ChartsDrawn(), Before + 2);
        EXPECT_EQ(ChartPixel(G.X0 + 330, G.Y0 - 40), clRed);
    });
}

TEST_F(StatFormTest, RendersTheDroppedCalendarWholeOverTheChart)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    const std::pair<int, int> Screens[] = {{640, 480},  {800, 600},  {1024, 768}, {1280, 1024},
                                           {1440, 864}, {1600, 800}, {1920, 1080}};
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : Screens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width));
            UseScreen(Width, Height);
            Start(Language);
            WithStatistics([&] {
                EXPECT_EQ(Form4->Label1->Caption(),
                          std::string(Language) == "english" ? "Show:" : "Pokaż:");
                TPopupCalendar* const Popup = DropCalendar();
                ASSERT_NE(Popup, nullptr);
                ASSERT_TRUE(Popup->Showing());
                // Whole on the screen and shown whole (its form does not cut it off), over the
                // chart, its bottom above the date edit.
                const TRect Calendar = Popup->BoundsRect();
                EXPECT_GE(Calendar.Left, 0);
                EXPECT_GE(Calendar.Top, 0);
                // The calendar must fit the test screen itself, not only the form.
                EXPECT_LE(Calendar.Right, Width);
                EXPECT_LE(Calendar.Bottom, Height);
                // The area shown on the screen equals the calendar's bounds, so no parent form
                // clips it.
                EXPECT_EQ(ShownScreenRect(Popup), Calendar);
                const TPoint ImageOrigin = Form4->Image1->ClientOrigin();
                EXPECT_GT(Calendar.Top, ImageOrigin.Y);
                EXPECT_LE(Calendar.Bottom, Form4->DateEdit1->ClientOrigin().Y);
                ASSERT_TRUE(RenderToPng(Form4, Prefix + "stat-calendar-" + Language + "-" +
                                                   IntToStr(Width) + ".png"));
                // Escape closes the calendar without choosing, so the exit button can then close
                // the form.
                PressKey(Form4->DateEdit1, VK_ESCAPE, TShiftState(), "\x1b");
                EXPECT_FALSE(Form4->DateEdit1->PopupVisible());
            });
            delete Form1;
            Form1 = nullptr;
        }
    }
}

// A date typed wrong keeps the chart of the last date while it is typed, and is reported in
// the chosen language once the user leaves the edit or presses Enter. A period chosen
// meanwhile is drawn for the last date.
TEST_F(StatFormTest, InvalidTypedDateKeepsTheChartAndIsReportedOnLeavingOrEnter)
{
    enum TLeave { lvTab, lvClick, lvEnter };
    struct TRow
    {
        const char* Language;
        TLeave Leave;
        const char* Message;
        int Draws; // after the leaving
    };
    // Tab reports and draws nothing. Clicking "rok" reports and then draws the year view for the
    // last date. Enter reports and keeps the focus in the edit.
    const TRow Rows[] = {
        {"polski", lvTab, "'2026-13-45' nie jest poprawną datą", 0},
        {"polski", lvClick, "'2026-13-45' nie jest poprawną datą", 1}, // clicked "rok"
        {"english", lvEnter, "'2026-13-45' is not a valid date", 0},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Language) + " " + std::to_string(Row.Leave));
        // One per row, so the single report counted below is this row's.
        TScriptedDialogs Dialogs;
        Start(Row.Language);
        WithStatistics([&] {
            Form4->DateEdit1->SetFocus();
            Form4->DateEdit1->SetSelStart(0);
            auto Type = [](const std::string& Keys) {
                for (const char Key : Keys) {
                    PressKey(Form4->DateEdit1, Word(Key), TShiftState(), std::string(1, Key));
                    Application->ProcessMessages();
                }
            };
            // Typing the year alone already gives a complete date in 2026, which is drawn; that
            // date and that count are the baseline.
            Type("2026");
            const int Drawn = Form4->ChartsDrawn();
            const TDateTime Last = Form4->ShownDate();
            ASSERT_EQ(FormatDateTime("yyyy", Last), "2026");

            // Month 13 and day 45 make the text invalid; nothing is drawn or said while it is
            // typed.
            Type("1345");
            EXPECT_EQ(Form4->DateEdit1->Text(), "2026-13-45");
            EXPECT_EQ(Form4->ChartsDrawn(), Drawn); // the last chart stays
            EXPECT_TRUE(Dialogs.Shown().empty());   // nothing said while typing

            switch (Row.Leave) {
            case lvTab:
                PressKey(Form4->DateEdit1, VK_TAB);
                break;
            case lvClick:
                ClickControl(Form4->RadioButton1, 2, 2);
                break;
            case lvEnter:
                PressKey(Form4->DateEdit1, VK_RETURN, TShiftState(), "\r");
                break;
            }
            Application->ProcessMessages();

            ASSERT_EQ(Dialogs.Shown().size(), 1u);
            EXPECT_EQ(Dialogs.Shown()[0].Kind, TDialogKind::Exception);
            // The message names the typed text in the chosen language and gets a full stop.
            EXPECT_EQ(Dialogs.Shown()[0].Text, AnsiString(Row.Message) + ".");
            EXPECT_EQ(Form4->ChartsDrawn(), Drawn + Row.Draws);
            EXPECT_EQ(Form4->ShownDate(), Last);
            // Only Enter leaves the focus in the date edit; Tab and the click move it away.
            EXPECT_EQ(Form4->ActiveControl() == Form4->DateEdit1, Row.Leave == lvEnter);
        });
        delete Form1;
        Form1 = nullptr;
    }
}
