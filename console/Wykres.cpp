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

void DrawTimeScale(int FontSize)
{
    TImage* const Image = Form1->Image1;
    const auto Bitmap = NewScalePicture(Image, FontSize);
    if (!Bitmap) {
        Image->Picture()->Assign(nullptr);
        return;
    }
    TCanvas* const C = Bitmap->Canvas();
    C->Pen()->SetColor(clLime);
    Line(C, 0, 0, Image->Width(), 0);
    const int Seconds = SecondsPerCell(Form1->KxSlider1->Value());
    const int GraphWidth = Form1->PerformanceGraph1->Width();
    const int Grid = GridStep(GraphWidth);
    const bool Wide = Screen->Width() == 1600;
    const auto [NumberTop, UnitTop] = TimeScaleRows(C, Image->Height());
    // Overlapping text cells must not blank each other's letters.
    C->Brush()->SetStyle(bsClear);
    int Elapsed = 0;
    for (int X = GraphWidth; X >= 0; X -= Grid) {
        if (X > 0 && X < Grid) {
            const AnsiString Min = Form1->TranslateText("min");
            // The leftmost tick can stand closer to the edge than its labels reach.
            const int MinLeft = std::max(0, Wide ? X : X - 5);
            Text(C, MinLeft, UnitTop, clYellow, Min);
            // Larger fonts (and longer translations) would run "min" into "sek".
            const int SecLeft = std::max(Wide ? X + 35 : X + 18, MinLeft + C->TextWidth(Min) + 4);
            Text(C, SecLeft, UnitTop, clLime, Form1->TranslateText("sek"));
        }
        const int Minutes = Elapsed / 60;
        const int Rest = Elapsed % 60;
        const int Shown = Rest != 0 ? Rest : Minutes;
        const AnsiString Number = IntToStr(Shown);
        const int Left = std::clamp(Shown < 10 ? X - 3 : X - 6, 0,
                                    std::max(0, Image->Width() - C->TextWidth(Number)));
        Text(C, Left, NumberTop, Rest != 0 ? clLime : clYellow, Number);
        Elapsed += Seconds;
        Line(C, X, 0, X, 5);
    }
    Image->Picture()->Assign(Bitmap.get());
}

void TForm1::Timer6Timer(TObject* /*Sender*/)
{
    PlotTrendPoint();
}

namespace {

const bool TrendHandlersRegistered = RegisterHandler<TForm1>("Timer6Timer", &TForm1::Timer6Timer);

} // namespace
