/*
 * Tests the console's trend graph and the two scales drawn beside it. PlotTrendPoint adds one
 * point per call at the graph's right end, coloured by WaveType and sized by LiveCurrent.
 * DrawCurrentScale paints ticks and labels into Image2, and DrawTimeScale does the same into
 * Image1. The helpers work on pixels: LabelCell and Ink measure a label in the scales' font,
 * FindWhole looks for a label's complete ink in one colour, and Touch tells whether two pixel sets
 * come within one pixel. Tests set the shared globals WaveType, LiveCurrent and HighRange
 * directly, and several reset them at the end.
 */
#include "console/Wykres.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace LinkTest;

namespace {

// Whether any pixel of R in Bitmap has Color.
bool HasColor(TBitmap* Bitmap, const TRect& R, TColor Color)
{
    // R is half-open: Right and Bottom are excluded. The scan returns at the first match, and an
    // empty R gives false.
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (Bitmap->Canvas()->Pixels(X, Y) == Color)
                return true;
    return false;
}

// The cell a scale label takes at (X, Y) in the scales' font (or in Size).
TRect LabelCell(TBitmap* Bitmap, int X, int Y, const AnsiString& Text, int Size = 0)
{
    TCanvas* const C = Bitmap->Canvas();
    C->Font()->SetName("Verdana");
    // The font size falls back in order: Size if positive, else BaseFontSize if positive, else 8.
    // For example, Size 0 with BaseFontSize 0 gives 8.
    C->Font()->SetSize(Size > 0 ? Size : BaseFontSize > 0 ? BaseFontSize : 8);
    // The font is set on Bitmap's own canvas, so this changes the font of the picture under test.
    // The cell's top-left corner is (X, Y), and it spans the text's width and height. Nothing is
    // drawn.
    return TRect(X, Y, X + C->TextWidth(Text), Y + C->TextHeight(Text));
}

// The pixels a label's text sets, drawn alone in the scales' font (or in Size): its ink, as
// offsets from the point the text is drawn at.
std::vector<TPoint> Ink(const AnsiString& Text, int Size)
{
    TBitmap Alone;
    TCanvas* const C = Alone.Canvas();
    C->Font()->SetName("Verdana");
    C->Font()->SetSize(Size > 0 ? Size : BaseFontSize > 0 ? BaseFontSize : 8);
    // A 4-pixel margin on every side catches ink that reaches outside the measured text box.
    Alone.SetSize(C->TextWidth(Text) + 8, C->TextHeight(Text) + 8);
    C->Brush()->SetColor(clBlack);
    C->FillRect(TRect(0, 0, Alone.Width(), Alone.Height()));
    C->Font()->SetColor(clWhite);
    // A clear brush draws the glyphs without a background fill, so only ink pixels leave black.
    C->Brush()->SetStyle(bsClear);
    C->TextOut(4, 4, Text);
    std::vector<TPoint> Pixels;
    for (int Y = 0; Y < Alone.Height(); ++Y)
        for (int X = 0; X < Alone.Width(); ++X)
            if (C->Pixels(X, Y) != clBlack)
                Pixels.push_back(TPoint(X - 4, Y - 4));
    return Pixels;
}

// Where in Area of Picture the whole of Text stands in Color: every pixel of its ink, all inside
// the picture. Empty when the text is cut off, partly painted over, or not there.
std::vector<TPoint> FindWhole(TBitmap* Picture, const AnsiString& Text, TColor Color,
                              const TRect& Area, int Size = 0)
{
    // Each point of Area is tried in turn as the point the text would be drawn at. The ink is
    // measured once for all tries.
    const std::vector<TPoint> Shape = Ink(Text, Size);
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) {
            std::vector<TPoint> Found;
            for (const TPoint& P : Shape) {
                const int PX = X + P.X;
                const int PY = Y + P.Y;
                // Any ink pixel that falls outside the picture, or has another colour, rejects
                // this origin. The break leaves Found shorter than Shape.
                if (PX < 0 || PY < 0 || PX >= Picture->Width() || PY >= Picture->Height() ||
                    Picture->Canvas()->Pixels(PX, PY) != Color)
                    break;
                Found.push_back(TPoint(PX, PY));
            }
            // Text with no ink, such as " ", gives an empty Shape and so never matches.
            if (!Shape.empty() && Found.size() == Shape.size())
                return Found;
        }
    // Only the first full match in row-major order is returned.
    return {};
}

// Whether a pixel of A touches (or is) a pixel of B.
bool Touch(const std::vector<TPoint>& A, const std::vector<TPoint>& B)
{
    // Diagonal neighbours count as touching. If either set is empty, the result is false.
    for (const TPoint& P : A)
        for (const TPoint& Q : B)
            if (std::abs(P.X - Q.X) <= 1 && std::abs(P.Y - Q.Y) <= 1)
                return true;
    return false;
}

} // namespace

// Slider positions 1 to 10 map to the seconds one grid cell spans. Every other position, including
// 0, 11 and -1, gives 20, the same as position 8.
TEST(SecondsPerCell, FollowsTheSliderTableAndTakes20SecondsOutsideIt)
{
    const std::pair<int, int> Rows[] = {{1, 1},   {2, 2},   {3, 4},  {4, 6},  {5, 10}, {6, 12},
                                        {7, 15},  {8, 20},  {9, 30}, {10, 60}, {0, 20}, {11, 20},
                                        {-1, 20}};
    for (const auto& [Position, Seconds] : Rows) {
        SCOPED_TRACE(Position);
        EXPECT_EQ(SecondsPerCell(Position), Seconds);
    }
}

TEST(PlotTrendPoint, DrawsABarInTheWaveformsColourAndStepsWithoutAMode)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    // With the graph's timer off, only the explicit PlotTrendPoint calls advance the graph.
    Form->Timer6->SetEnabled(false);
    TPerformanceGraph* const Graph = Form->PerformanceGraph1;
    Graph->SetScale(7000);
    const int W = Graph->Width();
    const int H = Graph->Height();
    // Bar is the height of a 3500 point on a 7000 scale, about half of H. It must exceed 2 so that
    // rows H - 1, H - Bar and H - Bar - 1 are distinct.
    const int Bar = TPerformanceGraph::BarHeight(3500, H, 7000);
    ASSERT_GT(Bar, 2);
    struct TRow
    {
        int Wave;
        TColor Color; // clNone: no bar
    };
    // Waves 1 to 5 each have their own colour. Waves 0, 6 and 7 draw no bar but still advance the
    // graph.
    const TRow Rows[] = {{1, clRed},  {2, clLime},  {3, clYellow}, {4, clFuchsia},
                         {5, clAqua}, {0, clNone}, {6, clNone},   {7, clNone}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Wave);
        // A full-height red bar marks where the graph stood before the row's two steps.
        WaveType = 1;
        LiveCurrent = 7000;
        // The full-height red bar lands in the last column. The row's two steps must then carry it
        // to W - 3.
        PlotTrendPoint();
        WaveType = Row.Wave;
        LiveCurrent = 3500; // half the scale
        PlotTrendPoint();
        PlotTrendPoint();

        TCanvas* const C = Graph->Picture()->Canvas();
        // A red column at W - 3 shows the graph moved on by two points, even for the waves that
        // draw nothing.
        EXPECT_EQ(C->Pixels(W - 3, 0), clRed); // moved on by two steps
        for (const int X : {W - 1, W - 2}) {
            SCOPED_TRACE(X);
            EXPECT_NE(C->Pixels(X, 0), clRed);
            // Both the bottom row and the bar's top row must carry the wave's colour.
            for (const int Y : {H - 1, H - Bar}) {
                const TColor Pixel = C->Pixels(X, Y);
                if (Row.Color != clNone)
                    EXPECT_EQ(Pixel, Row.Color);
                else // the bare graph: its background or a grid line
                    EXPECT_TRUE(Pixel == Graph->Color() || Pixel == Graph->GridColor()) << Pixel;
            }
            // The row just above the bar must lack its colour, so the bar is exactly Bar high.
            EXPECT_NE(C->Pixels(X, H - Bar - 1), Row.Color);
        }
    }
    // The globals are put back so a later test does not start with this test's wave and current.
    WaveType = 0;
    LiveCurrent = 0;
}

TEST(PlotTrendPoint, RunsOnEveryTickOfTheGraphTimer)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    // The 700 scale matches LiveCurrent 700, so every point is a full-height bar.
    Form->PerformanceGraph1->SetScale(700);
    WaveType = 5;
    LiveCurrent = 700;
    Form->Timer6->SetInterval(20);
    Form->Timer6->SetEnabled(true);

    TBitmap* const Picture = Form->PerformanceGraph1->Picture();
    const int W = Form->PerformanceGraph1->Width();
    // Full-height aqua bars fill the graph's right end tick by tick.
    EXPECT_TRUE(TestUtil::WaitFor([&] {
        return Picture->Canvas()->Pixels(W - 3, 0) == clAqua &&
               Picture->Canvas()->Pixels(W - 1, 0) == clAqua;
    }));
    WaveType = 0;
    LiveCurrent = 0;
}

// The screen sizes of the layout's classes and the odd ones seen in use.
const std::pair<int, int> ScreenSizes[] = {{640, 480},  {800, 600},   {1024, 768},
                                           {1152, 864}, {1280, 1024}, {1440, 864},
                                           {1600, 800}, {1600, 1200}, {1920, 1080}};

// For each screen size and slider position, this plots 10 s of aqua points, then three empty ones.
// It measures the aqua run's width in seconds, using the spacing of the two rightmost lime ticks
// on the time scale as the length of one cell.
TEST(PlotTrendPoint, ABurstSpansItsOwnTimeOnTheDrawnTimeScale)
{
    for (const auto& [Width, Height] : ScreenSizes)
        for (const int Position : {1, 5, 8}) {
            SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height) + " position " +
                         std::to_string(Position));
            TConsole Console;
            SetTestScreenSize(Width, Height);
            TForm1* const Form = Console.StartQuiet();
            Form->Timer6->SetEnabled(false);
            // Setting a different value first makes the final SetValue a real change, even when
            // the slider already stood at Position.
            Form->KxSlider1->SetValue(Position == 1 ? 2 : 1); // a change either way
            Form->KxSlider1->SetValue(Position);
            TPerformanceGraph* const Graph = Form->PerformanceGraph1;
            Graph->SetScale(7000);

            // A burst of 10 s: as many points as the graph's timer gives in that time.
            const int Points = 10000 / static_cast<int>(Form->Timer6->Interval());
            WaveType = 5;
            LiveCurrent = 7000;
            for (int Point = 0; Point < Points; ++Point)
                PlotTrendPoint();
            WaveType = 0;
            LiveCurrent = 0;
            for (int Point = 0; Point < 3; ++Point)
                PlotTrendPoint();

            // Its width in the graph, read against the ticks of the time scale under it.
            TCanvas* const Bars = Graph->Picture()->Canvas();
            int Columns = 0;
            for (int X = 0; X < Graph->Width(); ++X)
                Columns += Bars->Pixels(X, Graph->Height() - 1) == clAqua;
            TCanvas* const Scale = Form->Image1->Picture()->Bitmap()->Canvas();
            std::vector<int> Ticks;
            // The scan runs from the right in row 2 and stops after two lime pixels. Their
            // distance is one grid cell in pixels.
            for (int X = Form->Image1->Width() - 1; X >= 0 && Ticks.size() < 2; --X)
                if (Scale->Pixels(X, 2) == clLime)
                    Ticks.push_back(X);
            ASSERT_EQ(Ticks.size(), 2u);
            // For example, 20 s a cell with ticks 40 pixels apart gives 0.5 s a pixel.
            const double SecondsPerPixel =
                double(SecondsPerCell(Position)) / (Ticks[0] - Ticks[1]);
            // Within one point, and the half millisecond a whole-ms interval may miss by in
            // each of them.
            EXPECT_NEAR(Columns * SecondsPerPixel, 10.0,
                        Graph->StepSize() * SecondsPerPixel + Points * 0.0005);
        }
}

TEST(DrawCurrentScale, LabelsTheUnitThenEachGridLineDownToZero)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    const int Grid = Form->PerformanceGraph1->GridSize();
    ASSERT_GT(Grid, 10);
    // The extra line at 8 * Grid, plus 5 rows, lets the test see a line below zero.
    Form->Image2->SetHeight(9 * Grid + 5); // room for a line below zero
    struct TRow
    {
        bool High;
        TColor Color;
        int Step;
    };
    for (const TRow& Row : {TRow{true, clRed, 10}, TRow{false, clLime, 1}}) {
        SCOPED_TRACE(Row.High);
        HighRange = Row.High;
        DrawCurrentScale(BaseFontSize);

        TBitmap* const Picture = Form->Image2->Picture()->Bitmap();
        EXPECT_TRUE(HasColor(Picture, LabelCell(Picture, 7, 0, "mA"), Row.Color));
        for (int Line = 0; Line <= 8; ++Line) {
            SCOPED_TRACE(Line);
            const int Y = Line * Grid;
            EXPECT_EQ(Picture->Canvas()->Pixels(4, Y), Row.Color); // the tick
            // The tick ends at column 4, so column 5 must differ.
            EXPECT_NE(Picture->Canvas()->Pixels(5, Y), Row.Color);
            if (Line == 0)
                continue;
            const int Value = (7 - Line) * Row.Step;
            // The label cell starts at column 7, 6 pixels above its grid line.
            const TRect Cell = LabelCell(Picture, 7, Y - 6, IntToStr(Value));
            // A value below zero gets its tick and no label.
            EXPECT_EQ(HasColor(Picture, Cell, Row.Color), Value >= 0);
        }
    }
}

// Feed passes a device frame through the console. The frame's HighRange picks the colour the
// current scale is redrawn in, and sets whether the first line under the unit reads 6 or 60. The
// rows go low, then high, then low again.
TEST(DrawCurrentScale, IsRedrawnByTheFrameThatSwitchesTheRange)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    const int Grid = Form->PerformanceGraph1->GridSize();
    Devsim::TDeviceState State;
    struct TRow
    {
        bool High;
        TColor Color, Other;
        const char* Top; // the value on the first grid line under the unit
    };
    // 6 mA first: the start may have drawn the scale for either range.
    for (const TRow& Row : {TRow{false, clLime, clRed, "6"}, TRow{true, clRed, clLime, "60"},
                            TRow{false, clLime, clRed, "6"}}) {
        SCOPED_TRACE(Row.High);
        State.HighRange = Row.High;
        Feed(State);

        TBitmap* const Picture = Form->Image2->Picture()->Bitmap();
        const TRect Whole(0, 0, Picture->Width(), Picture->Height());
        // No pixel of the other range's colour may remain anywhere, so the redraw has to cover the
        // whole picture.
        EXPECT_FALSE(HasColor(Picture, Whole, Row.Other));
        // The value is searched for in a band from 10 rows above the first grid line to 2 rows
        // below it.
        EXPECT_FALSE(FindWhole(Picture, Row.Top, Row.Color,
                               TRect(0, Grid - 10, Picture->Width(), Grid + 2))
                         .empty());
    }
}

TEST(DrawCurrentScale, EndsWithoutAGrid)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    // A grid size of 0 must not stop either scale from drawing its top tick.
    Form->PerformanceGraph1->SetGridSize(0);

    DrawCurrentScale(BaseFontSize);
    DrawTimeScale(BaseFontSize);

    TBitmap* const Picture = Form->Image2->Picture()->Bitmap();
    EXPECT_EQ(Picture->Canvas()->Pixels(4, 0), HighRange ? clRed : clLime);
}

// Ticks lie every grid cell leftwards from x = GraphWidth, which is elapsed 0. Each tick shows
// whole minutes in yellow when the elapsed time is a whole minute; otherwise it shows the seconds
// part in lime.
TEST(DrawTimeScale, PutsNowAtTheRightAndTheUnitsOnTheLeftmostTick)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    const int Grid = Form->PerformanceGraph1->GridSize();
    const int GraphWidth = Form->PerformanceGraph1->Width();

    // Position 1 counts seconds and shows every minute; 10 shows whole minutes only.
    for (const int Position : {1, 8, 10}) {
        SCOPED_TRACE(Position);
        Form->KxSlider1->SetValue(Position);
        const int Seconds = SecondsPerCell(Position);
        DrawTimeScale(BaseFontSize);

        TBitmap* const Picture = Form->Image1->Picture()->Bitmap();
        int Elapsed = 0;
        int Leftmost = -1;
        for (int X = GraphWidth; X >= 0; X -= Grid, Elapsed += Seconds) {
            SCOPED_TRACE(X);
            EXPECT_EQ(Picture->Canvas()->Pixels(X, 4), clLime); // the tick
            const bool Minute = Elapsed % 60 == 0;
            // At 20 s a cell, elapsed 0 gives a yellow "0", 20 gives a lime "20", 60 gives a
            // yellow "1", and 80 gives a lime "20".
            const int Shown = Minute ? Elapsed / 60 : Elapsed % 60;
            // A one-digit label starts 3 pixels left of its tick, and a two-digit label starts 6
            // pixels left.
            const TRect Cell = LabelCell(Picture, Shown < 10 ? X - 3 : X - 6, 7, IntToStr(Shown));
            EXPECT_TRUE(HasColor(Picture, Cell, Minute ? clYellow : clLime));
            EXPECT_FALSE(HasColor(Picture, Cell, Minute ? clLime : clYellow));
            // Leftmost ends up as the tick inside the first grid cell. A tick at exactly 0 is not
            // counted.
            if (X > 0 && X < Grid)
                Leftmost = X;
        }
        ASSERT_GT(Leftmost, 0);
        // The units row starts at ScaleY(19). "min" starts 5 pixels left of the leftmost tick, and
        // "sek" starts 18 pixels right of it.
        const int UnitTop = ScaleY(19);
        EXPECT_TRUE(
            HasColor(Picture, LabelCell(Picture, Leftmost - 5, UnitTop, "min"), clYellow));
        EXPECT_TRUE(
            HasColor(Picture, LabelCell(Picture, Leftmost + 18, UnitTop, "sek"), clLime));
    }
}

TEST(DrawTimeScale, IsRedrawnInTheLanguageChosen)
{
    InstallLanguages("polski");
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    // The language list must offer english, or there is nothing to switch to.
    const int English = Form->LangBox->Items()->IndexOf("english");
    ASSERT_GE(English, 0);
    // The seconds' unit as it stands under the graph's leftmost cells.
    const auto Unit = [&](const AnsiString& Text) {
        TBitmap* const Picture = Form->Image1->Picture()->Bitmap();
        const TRect Left(0, 0, 3 * Form->PerformanceGraph1->GridSize(), Picture->Height());
        return !FindWhole(Picture, Text, clLime, Left).empty();
    };
    ASSERT_TRUE(Unit("sek"));

    Form->LangBox->SetItemIndex(English);
    Form->LangBoxChange(Form->LangBox);
    // The translation is checked before the picture, so a failure below points at the redraw and
    // not at the language file.
    ASSERT_EQ(Form->TranslateText("sek"), "sec");
    EXPECT_TRUE(Unit("sec"));
    EXPECT_FALSE(Unit("sek"));

    Form->LangBox->SetItemIndex(Form->LangBox->Items()->IndexOf("polski"));
    Form->LangBoxChange(Form->LangBox);
    EXPECT_TRUE(Unit("sek"));
    EXPECT_FALSE(Unit("sec"));
}

TEST(DrawTimeScale, KeepsTheUnitsApartInLargerFonts)
{
    for (const int Width : {1024, 1280, 1600}) {
        SCOPED_TRACE(Width);
        TConsole Console;
        // Wider test screens give larger fonts, which is where the two units could run into each
        // other.
        SetTestScreenSize(Width, Width * 3 / 4);
        TForm1* const Form = Console.StartQuiet();
        DrawTimeScale(BaseFontSize);

        // In the units' row "min" (yellow) ends a blank's width before "sek" (lime) begins.
        TBitmap* const Picture = Form->Image1->Picture()->Bitmap();
        const int Top = ScaleY(19);
        // The units row is clipped to the picture's height.
        const int Bottom = std::min(Picture->Height(), Top + LabelCell(Picture, 0, 0, "min").Bottom);
        const int Grid = Form->PerformanceGraph1->GridSize();
        int LastYellow = -1;
        int FirstLime = Picture->Width();
        for (int Y = Top + 1; Y < Bottom; ++Y)
            for (int X = 0; X < 3 * Grid; ++X) {
                const TColor Pixel = Picture->Canvas()->Pixels(X, Y);
                if (Pixel == clYellow)
                    LastYellow = std::max(LastYellow, X);
                else if (Pixel == clLime)
                    FirstLime = std::min(FirstLime, X);
            }
        ASSERT_GE(LastYellow, 0);
        // The horizontal gap from the last yellow column to the first lime column must be at least
        // one blank's width.
        EXPECT_GE(FirstLime - LastYellow, LabelCell(Picture, 0, 0, " ").Width());
    }
}

// For every screen size and both languages, at 20 s a cell, each tick's number must be found whole
// in its colour within half a cell either side of the tick. It must not touch the tick's top five
// pixels. Both units must be found whole in the first three cells, clear of every number.
TEST(DrawTimeScale, ShowsEveryLabelWholeAndClearOfTheOthersAtEveryScreenSize)
{
    for (const auto& [Width, Height] : ScreenSizes)
        for (const char* Language : {"polski", "english"}) {
            SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height) + " " + Language);
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Width, Height);
            TForm1* const Form = Console.StartQuiet();
            Form->KxSlider1->SetValue(8); // 20 s a cell: seconds and minutes both show
            DrawTimeScale(BaseFontSize);

            TBitmap* const Picture = Form->Image1->Picture()->Bitmap();
            const int Grid = Form->PerformanceGraph1->GridSize();
            // Passing Size makes FindWhole match the time scale's own font size rather than
            // BaseFontSize.
            const int Size = TimeScaleFontSize();
            std::vector<TPoint> Values;
            int Elapsed = 0;
            for (int X = Form->PerformanceGraph1->Width(); X >= 0; X -= Grid, Elapsed += 20) {
                SCOPED_TRACE(X);
                std::vector<TPoint> Tick;
                for (int Y = 0; Y < 5; ++Y) // the tick's line
                    Tick.push_back(TPoint(X, Y));
                const bool Minute = Elapsed % 60 == 0;
                const AnsiString Text = IntToStr(Minute ? Elapsed / 60 : Elapsed % 60);
                // The search area is half a cell wide on each side of the tick, so a number drawn
                // under the wrong tick is not found.
                const std::vector<TPoint> Found =
                    FindWhole(Picture, Text, Minute ? clYellow : clLime,
                              TRect(X - Grid / 2, 0, X + Grid / 2, Picture->Height()), Size);
                EXPECT_FALSE(Found.empty()) << Text.c_str() << " is cut or painted over";
                EXPECT_FALSE(Touch(Found, Tick));
                Values.insert(Values.end(), Found.begin(), Found.end());
            }
            const TRect Left(0, 0, 3 * Grid, Picture->Height());
            const std::vector<TPoint> Min =
                FindWhole(Picture, Form->TranslateText("min"), clYellow, Left, Size);
            const std::vector<TPoint> Sec =
                FindWhole(Picture, Form->TranslateText("sek"), clLime, Left, Size);
            EXPECT_FALSE(Min.empty());
            EXPECT_FALSE(Sec.empty());
            EXPECT_FALSE(Touch(Min, Values));
            EXPECT_FALSE(Touch(Sec, Values));
            // Letters on the picture's bottom edge read as cut off.
            for (const std::vector<TPoint>* Unit : {&Min, &Sec})
                for (const TPoint& P : *Unit)
                    EXPECT_LT(P.Y, Picture->Height() - 1);
        }
}

// Checks the label boxes that TimeScaleLabels records, rather than pixels. There must be one
// number per tick plus the two units. Each label must sit inside Image1 with its top at 5 or
// lower. Labels side by side must be at least a blank's width apart.
TEST(DrawTimeScale, PlacesItsTextsInsideTheScaleClearOfTheTicksAndOfEachOther)
{
    for (const auto& [Width, Height] : ScreenSizes)
        for (const char* Language : {"polski", "english"}) {
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Width, Height);
            TForm1* const Form = Console.StartQuiet();
            // For example, a 400-pixel graph with 40-pixel cells has ticks at 400, 360 and so on
            // down to 0: 11 in all.
            const int Ticks = Form->PerformanceGraph1->Width() /
                                  Form->PerformanceGraph1->GridSize() + 1;
            for (const int Position : {1, 8, 10}) {
                SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height) + " " +
                             Language + " position " + std::to_string(Position));
                Form->KxSlider1->SetValue(Position);
                DrawTimeScale(BaseFontSize);

                const std::vector<TScaleLabel>& Labels = TimeScaleLabels();
                EXPECT_EQ(Labels.size(), Ticks + 2u); // a number a tick and the two units
                int Units = 0;
                for (const TScaleLabel& Label : Labels)
                    Units += Label.Text == Form->TranslateText("min") ||
                             Label.Text == Form->TranslateText("sek");
                EXPECT_EQ(Units, 2);
                const TRect Scale(0, 0, Form->Image1->Width(), Form->Image1->Height());
                // A blank's width at least between two texts of a row.
                TBitmap Measure;
                // The blank is measured on a separate bitmap, so the scale's canvas font stays as
                // it is.
                const int Gap = LabelCell(&Measure, 0, 0, " ", TimeScaleFontSize()).Width();
                for (std::size_t i = 0; i < Labels.size(); ++i) {
                    SCOPED_TRACE(Labels[i].Text.c_str());
                    const TRect& R = Labels[i].Bounds;
                    EXPECT_TRUE(R.Left >= 0 && R.Right <= Scale.Right && R.Bottom <= Scale.Bottom)
                        << R.Left << "," << R.Top << " " << R.Right << "," << R.Bottom;
                    EXPECT_GE(R.Top, 5); // under the axis and the ticks
                    // Only the sides are widened. Labels may sit directly above one another but
                    // need a blank between them side by side.
                    const TRect Wider(R.Left - Gap, R.Top, R.Right + Gap, R.Bottom);
                    // Each pair is tested once.
                    for (std::size_t j = i + 1; j < Labels.size(); ++j) {
                        TRect Common;
                        EXPECT_FALSE(IntersectRect(Common, Wider, Labels[j].Bounds))
                            << "touches " << Labels[j].Text.c_str();
                    }
                }
            }
        }
}

// Red ticks at column 4 are collected from the top. The i-th tick must lie within one pixel of the
// top of a bar for 70 - 10i mA.
TEST(DrawCurrentScale, EachTickMeetsTheBarOfItsValueAtEveryScreenSize)
{
    // The bars fill the graph's height at 70 mA; the scale names a grid line every 10 mA.
    for (const auto& [Width, Height] : ScreenSizes) {
        SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height));
        TConsole Console;
        SetTestScreenSize(Width, Height);
        TForm1* const Form = Console.StartQuiet();
        HighRange = true;
        DrawCurrentScale(BaseFontSize);

        // The scale shares the graph's top; its ticks reach column 4, its labels start at 7.
        TBitmap* const Scale = Form->Image2->Picture()->Bitmap();
        std::vector<int> Ticks;
        for (int Y = 0; Y < Scale->Height(); ++Y)
            if (Scale->Canvas()->Pixels(4, Y) == clRed)
                Ticks.push_back(Y);
        ASSERT_GE(Ticks.size(), 8u); // the unit's line, then 60 ... 0 (and unnamed ones below)
        const int GraphHeight = Form->PerformanceGraph1->Height();
        for (int i = 0; i < 8; ++i) {
            const int MilliAmps = 70 - 10 * i;
            SCOPED_TRACE(MilliAmps);
            // BarHeight takes the value and the scale in one unit, here 7000 for 70 mA, so mA are
            // multiplied by 100. For example, 70 mA gives a full-height bar, and a top of 0 is
            // expected for the unit's tick.
            const int BarTop = GraphHeight -
                               TPerformanceGraph::BarHeight(MilliAmps * 100, GraphHeight, 7000);
            EXPECT_LE(std::abs(Ticks[i] - BarTop), 1);
        }
    }
    HighRange = false;
}

// The texts that every frame shows are translated once per value and language: a language
// chosen between two frames still reaches all of them, the current scale's unit included.
TEST(DrawCurrentScale, FrameTextsFollowTheLanguageChosenBetweenFrames)
{
    // This rewrites english.lng so that "mA" becomes "MA" and "6mA" becomes "6 mA". Each English
    // text then differs from its Polish one, so a translation left over from the previous language
    // shows up.
    InstallLanguages("polski");
    std::string English = TestUtil::ReadFile("english.lng");
    // The language file uses CRLF line endings, and the entry is matched with both of them.
    const std::string Unit = "\r\nmA=mA\r\n";
    ASSERT_NE(English.find(Unit), std::string::npos);
    English.replace(English.find(Unit), Unit.size(), "\r\nmA=MA\r\n");
    TestUtil::WriteFile("english.lng", English + "6mA=6 mA\r\n");
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    const auto Choose = [Form](const char* Language) {
        Form->LangBox->SetItemIndex(Form->LangBox->Items()->IndexOf(Language));
        Form->LangBoxChange(Form->LangBox);
    };
    const auto ScaleUnit = [Form](const AnsiString& Text) {
        TBitmap* const Picture = Form->Image2->Picture()->Bitmap();
        return !FindWhole(Picture, Text, clLime, TRect(0, 0, Picture->Width(), 12)).empty();
    };
    Devsim::TDeviceState State;
    State.HighRange = false;
    struct TRow
    {
        const char* Language;
        const char *Range, *Polarity, *CurrentUnit, *TimeUnit;
    };
    // Label31 shows the range and Label34 the polarity. Label1 shows the current's unit while
    // ShowCurrent is on, and the time unit otherwise.
    for (const TRow& Row : {TRow{"polski", "6mA", "Norm.", "mA", "min:sek"},
                            TRow{"english", "6 mA", "Norm", "MA", "min:sec"},
                            TRow{"polski", "6mA", "Norm.", "mA", "min:sek"}}) {
        SCOPED_TRACE(Row.Language);
        Choose(Row.Language);
        State.ShowCurrent = true;
        Feed(State);
        EXPECT_EQ(Form->Label31->Caption(), AnsiString(Row.Range));
        EXPECT_EQ(Form->Label34->Caption(), AnsiString(Row.Polarity));
        EXPECT_EQ(Form->Label1->Caption(), AnsiString(Row.CurrentUnit));
        EXPECT_TRUE(ScaleUnit(Row.CurrentUnit));
        // The other spelling must be absent from the scale's top 12 rows.
        EXPECT_FALSE(ScaleUnit(Row.CurrentUnit == std::string("MA") ? "mA" : "MA"));
        State.ShowCurrent = false;
        Feed(State);
        EXPECT_EQ(Form->Label1->Caption(), AnsiString(Row.TimeUnit));
    }
}
