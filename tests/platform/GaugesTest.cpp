#include "platform/Gauges.h"
#include "platform/PerfGrph.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The pixels the control paints, through its own Paint on a bitmap of its size.
class TShot
{
public:
    explicit TShot(TControl* Control)
    {
        Bitmap.SetSize(Control->Width(), Control->Height());
        Control->PaintTo(Bitmap.Canvas(), 0, 0);
    }
    TColor At(int X, int Y) { return Bitmap.Canvas()->Pixels(X, Y); }

    TBitmap Bitmap;
};

class GaugesFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    std::unique_ptr<TForm> Form;
};

typedef GaugesFixture TCGaugeTest;
typedef GaugesFixture TPerformanceGraphTest;

} // namespace

TEST_F(TCGaugeTest, MaxValueZeroOrNotAboveMinimumIsIgnored)
{
    TCGauge Gauge(nullptr);

    Gauge.SetMaxValue(600);
    Gauge.SetMaxValue(0);
    const int AfterZero = Gauge.MaxValue();
    Gauge.SetMaxValue(-5);
    Gauge.SetMinValue(600);

    EXPECT_EQ(AfterZero, 600);
    EXPECT_EQ(Gauge.MaxValue(), 600);
    EXPECT_EQ(Gauge.MinValue(), 0);
}

TEST_F(TCGaugeTest, ProgressIsKeptAsSetAndClampedOnlyForDrawing)
{
    TCGauge Gauge(nullptr);
    Gauge.SetMaxValue(6000);

    struct TRow
    {
        int Progress;
        int Percent;
    };
    const TRow Rows[] = {{0, 0}, {59, 0}, {60, 1}, {5999, 99}, {6000, 100}, {7000, 100},
                         {-3, 0}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Progress);
        Gauge.SetProgress(Row.Progress);
        EXPECT_EQ(Gauge.Progress(), Row.Progress);
        EXPECT_EQ(Gauge.PercentDone(), Row.Percent);
    }
}

TEST_F(TCGaugeTest, HorizontalBarFillsTheTruncatedShareOfTheInnerWidth)
{
    auto* Gauge = new TCGauge(Form.get());
    Gauge->SetParent(Form.get());
    Gauge->SetBounds(0, 0, 102, 12); // 100 pixels inside the border
    Gauge->SetShowText(false);
    Gauge->SetForeColor(clRed);
    Gauge->SetBackColor(clWhite);
    Gauge->SetMaxValue(300);

    struct TRow
    {
        int Progress;
        int FilledColumns; // of the 100 inner ones
    };
    for (const TRow Row : {TRow{0, 0}, TRow{2, 0}, TRow{3, 1}, TRow{299, 99}, TRow{300, 100},
                           TRow{900, 100}}) {
        SCOPED_TRACE(Row.Progress);
        Gauge->SetProgress(Row.Progress);
        TShot Shot(Gauge);
        EXPECT_EQ(Shot.At(0, 5), clBlack); // the border
        if (Row.FilledColumns > 0) {
            EXPECT_EQ(Shot.At(Row.FilledColumns, 5), clRed);
        }
        if (Row.FilledColumns < 100) {
            EXPECT_EQ(Shot.At(Row.FilledColumns + 1, 5), clWhite);
        }
    }
}

TEST_F(TCGaugeTest, ColoursDefaultToBlackOnWhiteAndArePublished)
{
    TCGauge Gauge(nullptr);

    EXPECT_EQ(Gauge.ForeColor(), clBlack);
    EXPECT_EQ(Gauge.BackColor(), clWhite);
    SetOrdProp(&Gauge, "ForeColor", clLime);
    EXPECT_EQ(Gauge.ForeColor(), clLime);
}

TEST_F(TPerformanceGraphTest, BarHeightIsValueTimesHeightOverScaleRoundedAndClamped)
{
    struct TRow
    {
        long Value;
        int Height;
        long Scale;
        int Bar;
    };
    const TRow Rows[] = {
        {3500, 100, 7000, 50}, {3535, 100, 7000, 51}, {3534, 100, 7000, 50},
        {7000, 100, 7000, 100}, {9000, 100, 7000, 100}, {0, 100, 7000, 0},
        {-20, 100, 7000, 0},   {10, 100, 0, 0},       {1, 150, 70, 2},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        EXPECT_EQ(TPerformanceGraph::BarHeight(Row.Value, Row.Height, Row.Scale), Row.Bar);
    }
}

TEST_F(TPerformanceGraphTest, UpdateScrollsByStepSizeAndDrawsQueuedBarsAtTheRightEdge)
{
    auto* Graph = new TPerformanceGraph(Form.get());
    Graph->SetParent(Form.get());
    Graph->SetBounds(0, 0, 50, 40);
    Graph->SetGridSize(0);
    Graph->SetScale(40);

    Graph->DataPoint(clRed, 10);  // 10 pixels
    Graph->Update();
    Graph->Update();              // an empty step
    Graph->DataPoint(clLime, 40); // full height
    Graph->DataPoint(clAqua, 20); // the smaller bar stays visible in front
    Graph->Update();

    TShot Shot(Graph);
    EXPECT_EQ(Shot.At(47, 39), clRed);
    EXPECT_EQ(Shot.At(47, 30), clRed);
    EXPECT_EQ(Shot.At(47, 29), clBlack);
    EXPECT_EQ(Shot.At(48, 39), clBlack);
    EXPECT_EQ(Shot.At(49, 39), clAqua);
    EXPECT_EQ(Shot.At(49, 20), clAqua);
    EXPECT_EQ(Shot.At(49, 19), clLime);
    EXPECT_EQ(Shot.At(49, 0), clLime);
}

TEST_F(TPerformanceGraphTest, WiderStepsAndScrollingGrid)
{
    auto* Graph = new TPerformanceGraph(Form.get());
    Graph->SetParent(Form.get());
    Graph->SetBounds(0, 0, 40, 20);
    Graph->SetGridSize(10);
    Graph->SetStepSize(3);
    Graph->SetScale(20);
    const int GridRow = 19; // grid rows are counted from the bottom

    TShot Before(Graph);
    Graph->DataPoint(clYellow, 20);
    Graph->Update();
    TShot After(Graph);

    EXPECT_EQ(Before.At(5, GridRow), clGreen);
    EXPECT_EQ(Before.At(5, GridRow - 5), clBlack);
    // The whole picture moved three columns left, the new bar is three columns wide.
    for (int X = 0; X < 37; ++X)
        for (int Y : {0, 4, 9, 15, 19})
            ASSERT_EQ(After.At(X, Y), Before.At(X + 3, Y)) << X << "," << Y;
    for (int X = 37; X < 40; ++X)
        EXPECT_EQ(After.At(X, 10), clYellow);
}

// A graph that notes the part each of its paints covers.
class TWatchedGraph : public TPerformanceGraph
{
public:
    using TPerformanceGraph::TPerformanceGraph;
    void Paint() override
    {
        Painted.push_back(Canvas()->ClipRect());
        TPerformanceGraph::Paint();
    }
    std::vector<TRect> Painted;
};

// A step paints only the part of the picture it changed, and what is painted step by step is
// the picture. Without a parent the graph paints at once.
TEST_F(TPerformanceGraphTest, AStepPaintsOnlyWhatItChanged)
{
    TWatchedGraph Graph(nullptr);
    Graph.SetBounds(0, 0, 30, 20);
    Graph.SetScale(20);
    const auto Pixels = [](TCanvas* Canvas) {
        std::vector<TColor> Result;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 30; ++X)
                Result.push_back(Canvas->Pixels(X, Y));
        return Result;
    };
    const auto Step = [&](long Value) {
        Graph.DataPoint(clRed, Value);
        Graph.Update();
    };
    struct TRow
    {
        const char* What;
        int Grid;
        long Value;
    };
    const TRow Rows[] = {
        {"full bars", 0, 20}, {"lower bars", 0, 8}, {"no bars", 0, 0}, {"bars on a grid", 10, 8}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Graph.SetGridSize(Row.Grid);
        for (int Column = 0; Column <= 30; ++Column) {
            Step(Row.Value);
            ASSERT_EQ(Pixels(Graph.Canvas()), Pixels(Graph.Picture()->Canvas())) << Column;
        }

        // Equal bars over the whole plot: moved, the picture is the same, unless a grid moves.
        Graph.Painted.clear();
        Step(Row.Value);
        EXPECT_EQ(Graph.Painted.size(), Row.Grid > 0 ? 1u : 0u);
        // Another height: only the new step's column changes, unless a grid moves.
        Graph.Painted.clear();
        Step(Row.Value == 0 ? 10 : Row.Value / 2);
        ASSERT_EQ(Graph.Painted.size(), 1u);
        EXPECT_EQ(Graph.Painted[0].Left, Row.Grid > 0 ? 0 : 29);
        EXPECT_EQ(Pixels(Graph.Canvas()), Pixels(Graph.Picture()->Canvas()));
    }
}

// Before its first step, and after a clear or a new grid, the graph paints its grid straight
// and makes its picture later: what it paints is what that picture shows, wherever the
// scrolled grid stands.
TEST_F(TPerformanceGraphTest, AGraphWithoutAPicturePaintsWhatItsPictureWillShow)
{
    struct TRow
    {
        const char* What;
        int Width;
        int Grid;
        int Steps; // taken before the clear
        TColor GridColor;
    };
    const TRow Rows[] = {{"new", 40, 10, 0, clGreen},     {"no grid", 40, 0, 0, clGreen},
                         {"scrolled", 37, 10, 7, clGreen}, {"scrolled far", 25, 6, 53, clRed},
                         {"one pixel", 1, 3, 2, clLime}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        auto* Graph = new TPerformanceGraph(Form.get());
        Graph->SetParent(Form.get());
        Graph->SetBounds(0, 0, Row.Width, 20);
        Graph->SetScale(20);
        for (int Step = 0; Step < Row.Steps; ++Step) {
            Graph->DataPoint(clYellow, Step % 20);
            Graph->Update();
        }
        Graph->Clear();
        Graph->SetGridSize(Row.Grid);
        Graph->SetGridColor(Row.GridColor);

        TShot Painted(Graph);
        TBitmap* const Picture = Graph->Picture();

        ASSERT_EQ(Picture->Width(), Row.Width);
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < Row.Width; ++X)
                ASSERT_EQ(Painted.At(X, Y), Picture->Canvas()->Pixels(X, Y)) << X << "," << Y;
        delete Graph;
    }
}
