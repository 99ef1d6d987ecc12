#include "console/Wykres.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/PerfGrph.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A black picture of Image's size in the scales' font; null when the image has no area.
std::unique_ptr<TBitmap> NewScalePicture(const TImage* Image, int FontSize)
{
    if (Image->Width() <= 0 || Image->Height() <= 0)
        return nullptr;
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(Image->Width(), Image->Height());
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBlack);
    C->FillRect(TRect(0, 0, Image->Width(), Image->Height()));
    C->Font()->SetName("Verdana");
    if (FontSize > 0)
        C->Font()->SetSize(FontSize);
    return Bitmap;
}

void Line(TCanvas* C, int X1, int Y1, int X2, int Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

void Text(TCanvas* C, int X, int Y, TColor Color, const AnsiString& Value)
{
    C->Font()->SetColor(Color);
    C->TextOut(X, Y, Value);
}

// The graph's grid spacing; a graph without a grid still gets the first tick of each scale.
int GridStep(int Length)
{
    const int Grid = Form1->PerformanceGraph1->GridSize();
    return Grid > 0 ? Grid : Length + 1;
}

// The tops of the time scale's two text rows: the numbers at 7 and the units at their design
// height. Small fonts would run the rows into each other or push the units' letters onto the
// picture's bottom edge: then the units keep a row of black under their letters, and the
// numbers move up to end at the units' top.
struct TTimeRows
{
    int NumberTop;
    int UnitTop;
};

TTimeRows TimeScaleRows(TCanvas* C, int PictureHeight)
{
    TTextMetric Metrics;
    GetTextMetrics(C->Handle(), &Metrics);
    const int Ascent = Metrics.tmAscent;
    const int DesignNumberTop = 7;
    const int UnitTop =
        std::min(std::max(ScaleY(19), DesignNumberTop + Ascent), PictureHeight - Ascent - 1);
    return {std::min(DesignNumberTop, UnitTop - Ascent), UnitTop};
}

struct TCurrentScaleLook
{
    const TImage* Image = nullptr;
    int Width = 0;
    int Height = 0;
    int GraphHeight = 0;
    int Grid = 0;
    bool High = false;
    int FontSize = 0;
    AnsiString Unit;
    bool operator==(const TCurrentScaleLook&) const = default;
};

} // namespace

TColor WaveColor(int WaveType)
{
    static const TColor Colors[] = {clRed, clLime, clYellow, clFuchsia, clAqua};
    return WaveType >= 1 && WaveType <= 5 ? Colors[WaveType - 1] : clNone;
}

int SecondsPerCell(int Position)
{
    static const int Seconds[] = {1, 2, 4, 6, 10, 12, 15, 20, 30, 60};
    return Position >= 1 && Position <= 10 ? Seconds[Position - 1] : 20;
}

unsigned TrendPointInterval(int SecondsPerCell)
{
    const TPerformanceGraph* const Graph = Form1->PerformanceGraph1;
    // Without a grid the cell is the one the layout would have drawn.
    const int Grid = Graph->GridSize() > 0 ? Graph->GridSize() : std::max(ScaleY(20), 1);
    const double Points = static_cast<double>(Grid) / std::max(Graph->StepSize(), 1);
    return static_cast<unsigned>(Round(SecondsPerCell * 1000.0 / Points));
}

void PlotTrendPoint()
{
    TPerformanceGraph* const Graph = Form1->PerformanceGraph1;
    const TColor Color = WaveColor(WaveType);
    if (Color != clNone)
        Graph->DataPoint(Color, LiveCurrent);
    Graph->Update();
}

void DrawCurrentScale(int FontSize)
{
    TImage* const Image = Form1->Image2;
    // Every frame asks for it; it is drawn again only when it would look different.
    static TCurrentScaleLook Drawn;
    const TCurrentScaleLook Look{Image,
                                 Image->Width(),
                                 Image->Height(),
                                 Form1->PerformanceGraph1->Height(),
                                 Form1->PerformanceGraph1->GridSize(),
                                 HighRange,
                                 FontSize,
                                 Form1->ScaleUnitText.Of(*Form1, "mA")};
    if (Look == Drawn && !Image->Picture()->Bitmap()->Empty())
        return;
    Drawn = Look;
    // The range may change with every frame: the two last pictures are kept, not drawn again.
    static std::vector<std::pair<TCurrentScaleLook, std::unique_ptr<TBitmap>>> Kept;
    const auto Found = std::find_if(Kept.begin(), Kept.end(),
                                    [&](const auto& Entry) { return Entry.first == Look; });
    if (Found != Kept.end()) {
        Image->Picture()->Assign(Found->second.get());
        return;
    }
    auto Bitmap = NewScalePicture(Image, FontSize);
    if (!Bitmap) {
        Image->Picture()->Assign(nullptr);
        return;
    }
    TCanvas* const C = Bitmap->Canvas();
    const TColor Color = HighRange ? clRed : clLime;
    const int Step = HighRange ? 10 : 1;
    C->Pen()->SetColor(Color);
    Line(C, 0, 0, 0, Form1->PerformanceGraph1->Height() + 1);
    // The graph's full height stands for 70 or 7 mA: its top line is the unit's.
    int Value = 8 * Step;
    const int Grid = GridStep(Image->Height());
    for (int Y = 0; Y < Image->Height(); Y += Grid) {
        Value -= Step;
        Line(C, 0, Y, 5, Y);
        if (Y == 0)
            Text(C, 7, 0, Color, Look.Unit);
        else if (Value >= 0)
            Text(C, 7, Y - 6, Color, IntToStr(Value));
    }
    Image->Picture()->Assign(Bitmap.get());
    if (Kept.size() == 2)
        Kept.erase(Kept.begin());
    Kept.emplace_back(Look, std::move(Bitmap));
}

namespace {

std::vector<TScaleLabel> TimeLabels;
int TimeFontSize = 0;

// The ticks of the time scale reach down to this row (not into it).
constexpr int TimeTickLength = 5;
// The time scale's texts get no smaller than this to fit.
constexpr int MinTimeFontSize = 6;

// What the time scale's texts are placed by.
struct TTimeScaleGrid
{
    int GraphWidth;
    int Grid;
    int Seconds;
    bool Wide;
    AnsiString Min;
    AnsiString Sec;
};

// The widths of texts in a canvas's font, each measured once: the plans for the ten slider
// positions ask for the same few numbers hundreds of times. The font must not change.
class TTextWidths
{
public:
    explicit TTextWidths(TCanvas* Canvas) : FCanvas(Canvas) {}

    int operator()(const AnsiString& Text)
    {
        const auto [Known, Added] = FWidths.try_emplace(Text.StdString(), 0);
        if (Added)
            Known->second = FCanvas->TextWidth(Text);
        return Known->second;
    }

private:
    TCanvas* FCanvas;
    std::unordered_map<std::string, int> FWidths;
};

// The rows a text's letters take: from under the cell's internal leading (the room for
// accents over capitals, which these texts do not use) down to the baseline.
TScaleLabel TimeLabel(TTextWidths& Width, int Left, int Top, const TTextMetric& Metrics,
                      const AnsiString& Text, TColor Color)
{
    return {Text,
            TRect(Left, Top + Metrics.tmInternalLeading, Left + Width(Text),
                  Top + Metrics.tmAscent),
            Color};
}

// The numbers under the ticks, "now" (0) at the graph's right edge, and the units under the
// leftmost tick, in the canvas's font (Width measures in it).
std::vector<TScaleLabel> PlanTimeScale(TCanvas* C, TTextWidths& Width, const TSize& Picture,
                                       const TTimeScaleGrid& G)
{
    TTextMetric Metrics;
    GetTextMetrics(C->Handle(), &Metrics);
    const auto [NumberTop, UnitTop] = TimeScaleRows(C, Picture.cy);
    std::vector<TScaleLabel> Labels;
    int Elapsed = 0;
    for (int X = G.GraphWidth; X >= 0; X -= G.Grid, Elapsed += G.Seconds) {
        // The leftmost tick gets the units, also when it stands on the picture's left edge.
        if (X < G.Grid) {
            // The leftmost tick can stand closer to the edge than its labels reach.
            const int MinLeft = std::max(0, G.Wide ? X : X - 5);
            Labels.push_back(TimeLabel(Width, MinLeft, UnitTop, Metrics, G.Min, clYellow));
            // Larger fonts (and longer translations) would run "min" into "sek".
            const int SecLeft =
                std::max(G.Wide ? X + 35 : X + 18, MinLeft + Width(G.Min) + 4);
            Labels.push_back(TimeLabel(Width, SecLeft, UnitTop, Metrics, G.Sec, clLime));
        }
        const int Minutes = Elapsed / 60;
        const int Rest = Elapsed % 60;
        const AnsiString Number = IntToStr(Rest != 0 ? Rest : Minutes);
        const int Left = std::clamp(Number.Length() == 1 ? X - 3 : X - 6, 0,
                                    std::max(0, Picture.cx - Width(Number)));
        Labels.push_back(
            TimeLabel(Width, Left, NumberTop, Metrics, Number, Rest != 0 ? clLime : clYellow));
    }
    return Labels;
}

// Whether every text stands inside the picture under the ticks, at least Gap pixels from the
// others of its row: closer, two numbers read as one.
bool TimeLabelsFit(const std::vector<TScaleLabel>& Labels, const TSize& Picture, int Gap)
{
    for (std::size_t i = 0; i < Labels.size(); ++i) {
        const TRect& R = Labels[i].Bounds;
        if (R.Left < 0 || R.Top < TimeTickLength || R.Right > Picture.cx ||
            R.Bottom > Picture.cy)
            return false;
        const TRect Wider(R.Left - Gap, R.Top, R.Right + Gap, R.Bottom);
        TRect Common;
        for (std::size_t j = i + 1; j < Labels.size(); ++j)
            if (IntersectRect(Common, Wider, Labels[j].Bounds))
                return false;
    }
    return true;
}

// Whether the texts fit at every slider position: the font stays the same whichever is chosen.
bool TimeScaleFits(TCanvas* C, const TSize& Picture, TTimeScaleGrid G)
{
    TTextWidths Width(C);
    for (int Position = 1; Position <= 10; ++Position) {
        G.Seconds = SecondsPerCell(Position);
        if (!TimeLabelsFit(PlanTimeScale(C, Width, Picture, G), Picture, Width(" ")))
            return false;
    }
    return true;
}

} // namespace

void DrawTimeScale(int FontSize)
{
    TImage* const Image = Form1->Image1;
    const auto Bitmap = NewScalePicture(Image, FontSize);
    TimeLabels.clear();
    if (!Bitmap) {
        Image->Picture()->Assign(nullptr);
        return;
    }
    TCanvas* const C = Bitmap->Canvas();
    const int GraphWidth = Form1->PerformanceGraph1->Width();
    const TTimeScaleGrid Grid{GraphWidth,
                              GridStep(GraphWidth),
                              SecondsPerCell(Form1->KxSlider1->Value()),
                              Screen->Width() == 1600,
                              Form1->TranslateText("min"),
                              Form1->TranslateText("sek")};
    const TSize Picture{Bitmap->Width(), Bitmap->Height()};
    // The font follows the screen's width, the grid and the picture its height: on a wide
    // screen the texts would run into each other or off the picture, so they get smaller.
    for (int Size = C->Font()->Size() - 1; Size >= MinTimeFontSize; --Size) {
        if (TimeScaleFits(C, Picture, Grid))
            break;
        C->Font()->SetSize(Size);
    }
    TTextWidths Width(C);
    TimeLabels = PlanTimeScale(C, Width, Picture, Grid);
    TimeFontSize = C->Font()->Size();
    C->Pen()->SetColor(clLime);
    Line(C, 0, 0, Image->Width(), 0);
    for (int X = GraphWidth; X >= 0; X -= Grid.Grid)
        Line(C, X, 0, X, TimeTickLength);
    // Overlapping text cells must not blank each other's letters.
    C->Brush()->SetStyle(bsClear);
    TTextMetric Metrics;
    GetTextMetrics(C->Handle(), &Metrics);
    for (const TScaleLabel& Label : TimeLabels)
        Text(C, Label.Bounds.Left, Label.Bounds.Top - Metrics.tmInternalLeading, Label.Color,
             Label.Text);
    Image->Picture()->Assign(Bitmap.get());
}

const std::vector<TScaleLabel>& TimeScaleLabels()
{
    return TimeLabels;
}

int TimeScaleFontSize()
{
    return TimeFontSize;
}

void TForm1::Timer6Timer(TObject* /*Sender*/)
{
    PlotTrendPoint();
}

namespace {

const bool TrendHandlersRegistered = RegisterHandler<TForm1>("Timer6Timer", &TForm1::Timer6Timer);

} // namespace
