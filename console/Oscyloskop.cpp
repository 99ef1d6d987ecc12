#include "console/Oscyloskop.h"

#include "components/Lang.h"
#include "console/Interface.h"
#include "console/Main.h"
#include "console/Wykres.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

int ScopeHistory[ScopeHistorySize];
int ScopeHistoryCount = 0;
int PulseAmplitude = 0;
int PulsePause = 0;
int PulseTopEnd = 0;
int PulsePeriod = 0;

namespace {

int ScopeMarginLeft = 0;
int ScopeMarginTop = 0;
int ScopePlotWidth = 0;
int ScopePlotHeight = 0;
int ScopeDivWidth = 0;
int ScopeDivHeight = 0;
TColor PulseColor = clRed;
int Baseline = 0;
int PulseTop = 0;

// Times in ms of one pulse of each waveform and the phase intervals (about C - B, B - A and
// A / 3, so that one pass of the chain lasts about one period).
struct TWaveTiming
{
    int Pause;  // A
    int TopEnd; // B
    int Period; // C
    int Interval1;
    int Interval2;
    int Interval3;
};
const TWaveTiming WaveTimings[] = {
    {16, 18, 19, 1, 2, 5},           {850, 1096, 1368, 272, 246, 283},
    {996, 1065, 1346, 281, 69, 332}, {146, 195, 295, 100, 49, 48},
    {42, 61, 87, 26, 19, 14},
};

// A window timer runs no faster than every 10 ms: the interval says what it really does.
constexpr unsigned TimerFloorMs = 10;

// The grid and its labels change only with the size, the range, the polarity, the font and
// the language; each phase redraws them only then.
struct TGridLook
{
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    int PlotWidth = 0;
    bool High = false;
    bool Normal = true;
    int FontSize = 0;
    AnsiString UnitMs;
    AnsiString UnitMa;
    bool operator==(const TGridLook&) const = default;
};

// What the pulses already drawn depend on: a change redraws them all from the history.
struct TPulseLook
{
    int Pause = 0;
    int TopEnd = 0;
    int Period = 0;
    TColor Color = clNone;
    int Baseline = 0;
    bool Normal = true;
    int PlotWidth = 0;
    int PlotHeight = 0;
    bool operator==(const TPulseLook&) const = default;
};

// The view is composed of two layers: the grid, and the pulses on black, which scroll left
// by what each phase adds; the phase draws only the newest pulse's part. The pulse layer is
// made when the first pulse is drawn (none before, all black): a view with no device shows the
// grid alone, and its pixels would be memory spent on nothing.
std::unique_ptr<TBitmap> GridLayer;
std::unique_ptr<TBitmap> PulseLayer;
TGridLook DrawnGrid;
bool GridDrawn = false;
TPulseLook DrawnPulses;
bool PulsesStale = true;
// The phase the pulse layer was last drawn for (0: none, the next draw redraws it all), and
// how far its newest pulse had come.
int LastPhase = 0;
int LastProgress = 0;
// Pulses pushed into the history since the layer was last drawn.
int PushesSinceDrawn = 0;
// The history, its count and the newest pulse's top when the layer was last drawn.
int DrawnHistory[ScopeHistorySize];
int DrawnCount = 0;
int DrawnTop = 0;
// The phase that ran last, and whether every phase since the last drawn one followed its
// predecessor: only then does moving the drawn pulses give what a whole redraw gives.
int LastRunPhase = 0;
bool RunInOrder = false;

// The part of Image4's picture that no longer matches the layers; only it is composed again.
TRect StaleArea;
// Nothing drawn on the pulse layer since it was last blacked out.
bool PulsesBlank = false;
// The rows of the pulse layer that may hold a pulse (Top == Bottom: none); the rest is black,
// so scrolling and composing leave it alone.
int PulseRowsTop = 0;
int PulseRowsBottom = 0;

// A chain that passes in less than this shows each pulse once, when it is whole: no eye
// follows a pulse that grows in under a tenth of a second, the pictures between would only
// flicker, and each costs a screen update. At a steady current the whole pulses move by whole
// periods, and the screen is not touched at all. A phase that is not shown draws nothing
// either: the next shown phase draws what changed since.
constexpr std::chrono::milliseconds WholePulsesBelow(100);

int RightEdge()
{
    return ScopeMarginLeft + ScopePlotWidth;
}

int PlotBottom()
{
    return ScopeMarginTop + ScopePlotHeight;
}

// The rows below this one hold no pulse: a full-scale pulse reaches one row past the plot
// (above it when normal, below it when reversed), and none reaches further.
int PulseRowsEnd()
{
    return PlotBottom() + 2;
}

// The grid's units in the chosen language. Every phase compares the grid's look, and a
// translation reads the language file's profile: they are looked up again only when the
// language changes.
TShownTranslation UnitMs;
TShownTranslation UnitMa;

const AnsiString& Ms()
{
    return UnitMs.Of(*Form1, "ms");
}

const AnsiString& Ma()
{
    return UnitMa.Of(*Form1, "mA");
}

TGridLook CurrentGridLook(const TBitmap* Bitmap)
{
    TGridLook Look;
    Look.Width = Bitmap->Width();
    Look.Height = Bitmap->Height();
    Look.Left = ScopeMarginLeft;
    Look.Top = ScopeMarginTop;
    Look.PlotWidth = ScopePlotWidth;
    Look.High = HighRange;
    Look.Normal = PolarityNormal;
    Look.FontSize = BaseFontSize;
    Look.UnitMs = Ms();
    Look.UnitMa = Ma();
    return Look;
}

TPulseLook CurrentPulseLook()
{
    return TPulseLook{PulsePause,     PulseTopEnd,     PulsePeriod,    PulseColor, Baseline,
                      PolarityNormal, ScopePlotWidth, ScopePlotHeight};
}

void Line(TCanvas* C, int X1, int Y1, int X2, int Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

// Lines through Points in order, as the canvas draws them (each end left to the next line).
void Path(TCanvas* C, std::initializer_list<TPoint> Points)
{
    const TPoint* P = Points.begin();
    C->MoveTo(P->X, P->Y);
    for (++P; P != Points.end(); ++P)
        C->LineTo(P->X, P->Y);
}

void MarkStale(const TRect& R)
{
    if (StaleArea.IsEmpty())
        StaleArea = R;
    else if (!R.IsEmpty())
        UnionRect(StaleArea, StaleArea, R);
}

TRect WholeOf(const TBitmap* Bitmap)
{
    return TRect(0, 0, Bitmap->Width(), Bitmap->Height());
}

void Blacken(TBitmap* Bitmap, const TRect& R)
{
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBlack);
    C->FillRect(R);
}

void BlankPulseLayer()
{
    PulseRowsTop = PulseRowsBottom = 0;
    MarkStale(WholeOf(GridLayer.get()));
    if (PulseLayer)
        Blacken(PulseLayer.get(), WholeOf(PulseLayer.get()));
}

// The pulse layer, all black when made now; it has the grid layer's size.
TBitmap* MadePulseLayer()
{
    if (!PulseLayer) {
        PulseLayer = std::make_unique<TBitmap>();
        PulseLayer->SetPixelFormat(pf32bit);
        PulseLayer->SetSize(GridLayer->Width(), GridLayer->Height());
        Blacken(PulseLayer.get(), WholeOf(PulseLayer.get()));
    }
    return PulseLayer.get();
}

void NotePulseRows(int A, int B)
{
    const int Top = std::min(A, B);
    const int Bottom = std::max(A, B) + 1;
    if (PulseRowsTop >= PulseRowsBottom) {
        PulseRowsTop = Top;
        PulseRowsBottom = Bottom;
        return;
    }
    PulseRowsTop = std::min(PulseRowsTop, Top);
    PulseRowsBottom = std::max(PulseRowsBottom, Bottom);
}

int Scaled(int Value, double Scale)
{
    return static_cast<int>(Round(Value * Scale));
}

bool LowScreen()
{
    return Screen->Height() == 600;
}

void SetGridFont(TCanvas* C)
{
    C->Font()->SetName("Verdana");
    if (BaseFontSize > 0)
        C->Font()->SetSize(BaseFontSize);
}

// The plot inside the picture: where the grid lines go.
struct TPlotArea
{
    int Left;
    int Top;
    int Width;
    int Height;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
};

TScaleLabel TextAt(TCanvas* C, int X, int Y, const AnsiString& Text, TColor Color)
{
    const TSize Size = C->TextExtent(Text);
    return {Text, TRect(X, Y, X + Size.cx, Y + Size.cy), Color};
}

bool Inside(const TRect& R, const TSize& Picture)
{
    return R.Left >= 0 && R.Top >= 0 && R.Right <= Picture.cx && R.Bottom <= Picture.cy;
}

bool ClearOf(const TRect& R, const std::vector<TScaleLabel>& Placed)
{
    TRect Common;
    for (const TScaleLabel& Label : Placed)
        if (IntersectRect(Common, R, Label.Bounds))
            return false;
    return true;
}

// A unit goes to the first of Spots where it lies inside the picture and clear of every text
// placed so far: the first spot, where the units belong, has no room on the smaller screens.
void PlaceUnit(TCanvas* C, std::vector<TScaleLabel>& Placed, const TSize& Picture,
               const AnsiString& Text, TColor Color, std::initializer_list<TPoint> Spots)
{
    for (const TPoint& Spot : Spots) {
        const TScaleLabel Label = TextAt(C, Spot.X, Spot.Y, Text, Color);
        if (Inside(Label.Bounds, Picture) && ClearOf(Label.Bounds, Placed)) {
            Placed.push_back(Label);
            return;
        }
    }
    Placed.push_back(TextAt(C, Spots.begin()->X, Spots.begin()->Y, Text, Color));
}

// The time and amplitude values at their grid lines and the two units, each with the room it
// takes in the picture.
std::vector<TScaleLabel> PlanGridTexts(TCanvas* C, const TSize& Picture, const TPlotArea& Plot,
                                       bool High, bool Normal)
{
    std::vector<TScaleLabel> Texts;
    const int DivWidth = Plot.Width / 10;
    const int DivHeight = Plot.Height / 6;
    const int Low = Scaled(2, LayoutScaleY);
    if (DivWidth > 0) {
        int Ms = 2000;
        for (int X = Plot.Left; X <= Plot.Right(); X += DivWidth, Ms -= 200) {
            const int Shift = Ms == 0 ? Scaled(5, LayoutScaleX) : Scaled(10, LayoutScaleX);
            TScaleLabel Text = TextAt(C, X - Shift, Plot.Bottom() + Low, IntToStr(Ms), clLime);
            // The last one ends before the amplitude values begin, however wide the font.
            if (const int Over = Text.Bounds.Right - (Plot.Right() + 3); Ms == 0 && Over > 0)
                OffsetRect(Text.Bounds, -Over, 0);
            Texts.push_back(Text);
        }
    }
    const std::size_t Values = Texts.size(); // where the amplitude values start
    const TColor Amplitude = High ? clRed : clLime;
    if (DivHeight > 0) {
        const int Full = High ? 60 : 6;
        const int Step = High ? 10 : 1;
        int Value = Normal ? Full : 0;
        for (int Y = Plot.Top; Y <= Plot.Bottom(); Y += DivHeight) {
            const AnsiString Text = Normal || Value == 0 ? IntToStr(Value) : "-" + IntToStr(Value);
            Texts.push_back(
                TextAt(C, Plot.Right() + 3, Y - Scaled(7, LayoutScaleY), Text, Amplitude));
            Value += Normal ? -Step : Step;
        }
    }
    if (DivWidth <= 0 || DivHeight <= 0)
        return Texts;
    // The units' own spots, then beside the values at the ends of their axes.
    const TRect Now = Texts[Values - 1].Bounds; // the time value at the right end
    const TRect Top = Texts[Values].Bounds;     // the amplitude value on the top line
    const TRect Zero = Texts.back().Bounds;     // the one on the plot's bottom
    PlaceUnit(C, Texts, Picture, Ma(), Amplitude,
              {{Plot.Right() + 5, Plot.Top + Scaled(LowScreen() ? 2 : 5, LayoutScaleY)},
               {Plot.Right() + 5, Top.Bottom},
               {Top.Right + 2, Top.Top}});
    PlaceUnit(C, Texts, Picture, Ms(), clLime,
              {{Plot.Left - Scaled(7, LayoutScaleX),
                Plot.Bottom() + Scaled(LowScreen() ? 10 : 12, LayoutScaleY)},
               {std::max(Now.Right, Zero.Left) + 1, std::max(Now.Top, Zero.Bottom)},
               {Zero.Right + 2, Now.Top}});
    return Texts;
}

bool Fits(const std::vector<TScaleLabel>& Texts, const TSize& Picture)
{
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        if (!Inside(Texts[i].Bounds, Picture))
            return false;
        const std::vector<TScaleLabel> Later(Texts.begin() + i + 1, Texts.end());
        if (!ClearOf(Texts[i].Bounds, Later))
            return false;
    }
    return true;
}

// The plot's width: as wide as the margins allow, unless its texts do not fit beside it in
// some range or polarity; then it gives up ten pixels at a time until they do (the amplitude
// unit needs room beside the values where the lines stand closer than two texts are high).
int FittingPlotWidth(TCanvas* C, const TSize& Picture, TPlotArea Plot)
{
    SetGridFont(C);
    const int Widest = Plot.Width;
    for (int Width = Widest; Width > 0; Width -= 10) {
        Plot.Width = Width;
        bool All = true;
        for (const bool High : {true, false})
            for (const bool Normal : {true, false})
                All = All && Fits(PlanGridTexts(C, Picture, Plot, High, Normal), Picture);
        if (All)
            return Width;
    }
    return Widest;
}

std::vector<TScaleLabel> GridTexts;

void DrawGridLines(TBitmap* Bitmap)
{
    const int Right = RightEdge();
    const int Bottom = PlotBottom();
    Blacken(Bitmap, TRect(0, 0, Bitmap->Width(), Bitmap->Height()));
    TCanvas* const C = Bitmap->Canvas();
    C->Pen()->SetColor(clSilver);
    C->Pen()->SetStyle(psDot);
    SetGridFont(C);

    if (ScopeDivWidth > 0)
        for (int X = ScopeMarginLeft; X <= Right; X += ScopeDivWidth)
            Line(C, X, ScopeMarginTop, X, Bottom);
    if (ScopeDivHeight > 0)
        for (int Y = ScopeMarginTop; Y <= Bottom; Y += ScopeDivHeight)
            Line(C, ScopeMarginLeft, Y, Right, Y);
    // The texts stand outside the plot, so drawing them after the lines covers none of them.
    const TPlotArea Plot{ScopeMarginLeft, ScopeMarginTop, ScopePlotWidth, ScopePlotHeight};
    GridTexts = PlanGridTexts(C, TSize{Bitmap->Width(), Bitmap->Height()}, Plot, HighRange,
                              PolarityNormal);
    for (const TScaleLabel& Text : GridTexts) {
        C->Font()->SetColor(Text.Color);
        C->TextOut(Text.Bounds.Left, Text.Bounds.Top, Text.Text);
    }
    C->Pen()->SetStyle(psSolid);
}

void SetPulseGeometry()
{
    const int FullScale = HighRange ? 6000 : 600;
    // A current above full scale stands at the plot's edge: further out the pulses would run
    // into the time values under a reversed plot.
    const int Shown = std::min(LiveCurrent, FullScale);
    PulseAmplitude =
        Shown == 0 ? 0
                   : static_cast<int>(Round(static_cast<double>(Shown) * ScopePlotHeight /
                                            FullScale)) +
                         1;
    if (WaveType < 1 || WaveType > 5)
        return; // the last waveform's geometry and intervals stay
    const TWaveTiming& Wave = WaveTimings[WaveType - 1];
    PulseColor = WaveColor(WaveType);
    const auto Pixels = [](int Ms) {
        return static_cast<int>(Round(static_cast<double>(Ms) * ScopePlotWidth / 2000));
    };
    PulsePause = Pixels(Wave.Pause);
    PulseTopEnd = Pixels(Wave.TopEnd);
    PulsePeriod = Pixels(Wave.Period);
    const auto Interval = [](int Ms) { return std::max(TimerFloorMs, unsigned(Ms)); };
    Form1->Timer10->SetInterval(Interval(Wave.Interval1));
    Form1->Timer11->SetInterval(Interval(Wave.Interval2));
    for (TTimer* Timer : {Form1->Timer12, Form1->Timer2, Form1->Timer3})
        Timer->SetInterval(Interval(Wave.Interval3));
    Baseline = PolarityNormal ? PlotBottom() : ScopeMarginTop;
    PulseTop = PolarityNormal ? Baseline - PulseAmplitude : Baseline + PulseAmplitude;
}

// One whole pulse of Amplitude whose right end is X, drawn from right to left.
void DrawPulse(TCanvas* C, int X, int Amplitude)
{
    // One kept from a taller plot stays inside this one too.
    Amplitude = std::min(Amplitude, ScopePlotHeight + 1);
    const int Top = PolarityNormal ? Baseline - Amplitude : Baseline + Amplitude;
    NotePulseRows(Baseline, Top);
    Path(C, {{X, Baseline},
             {X - PulsePause, Baseline},
             {X - PulsePause, Top},
             {X - PulseTopEnd, Top},
             {X - PulsePeriod, Baseline}});
}

// How far the newest pulse has come at the end of a phase: the history starts that far left of
// the right edge.
int Progress(int Phase)
{
    const int A = PulsePause;
    const int B = PulseTopEnd;
    const int C = PulsePeriod;
    switch (Phase) {
    case 1:
        return C - B;
    case 2:
        return C - A;
    case 3:
        return A / 3 + C - A;
    case 4:
        return 2 * A / 3 + C - A;
    default:
        return C;
    }
}

// The part of the newest pulse that has run by the end of Phase, in time order, up to the
// right edge, at the current top.
void DrawNewestPulse(TCanvas* C, int Phase)
{
    const int R = RightEdge();
    const int A = PulsePause;
    const int B = PulseTopEnd;
    const int P = PulsePeriod;
    const int Base = Baseline;
    const int Top = PulseTop;
    NotePulseRows(Base, Top);
    switch (Phase) {
    case 1:
        Path(C, {{R - (P - B), Base}, {R, Top}});
        break;
    case 2:
        Path(C, {{R - (P - A), Base}, {R - (B - A), Top}, {R, Top}});
        break;
    case 3:
    case 4: {
        const int D = Phase == 3 ? A / 3 : 2 * A / 3;
        Path(C, {{R - (D + P - A), Base},
                 {R - (D + B - A), Top},
                 {R - D, Top},
                 {R - D, Base},
                 {R, Base}});
        break;
    }
    default:
        Path(C, {{R - P, Base}, {R - B, Top}, {R - A, Top}, {R - A, Base}, {R, Base}});
        break;
    }
}

void BlackenLeftMargin(TBitmap* Bitmap)
{
    Blacken(Bitmap, TRect(0, 0, ScopeMarginLeft, PulseRowsEnd()));
}

// Moves the pulses Shift pixels to the left (the plot and its margin, not the labels).
void ScrollPulses(int Shift)
{
    const int Columns = RightEdge() + 1 - Shift;
    if (Shift <= 0 || Columns <= 0)
        return;
    const int Rows = std::min({PulseLayer->Height(), PulseRowsEnd(), PulseRowsBottom});
    for (int Y = std::max(PulseRowsTop, 0); Y < Rows; ++Y) {
        auto* const Row = static_cast<unsigned char*>(PulseLayer->ScanLine(Y));
        std::memmove(Row, Row + Shift * 4, static_cast<std::size_t>(Columns) * 4);
    }
}

void PushAmplitude(int Amplitude)
{
    if (ScopeHistoryCount < ScopeHistorySize) {
        ScopeHistory[ScopeHistoryCount++] = Amplitude;
        return;
    }
    std::copy(ScopeHistory + 1, ScopeHistory + ScopeHistorySize, ScopeHistory);
    ScopeHistory[ScopeHistorySize - 1] = Amplitude;
}

// Whether the pulses drawn for LastPhase, moved on to Phase, are what a whole redraw gives.
bool CanMoveOn(int Phase, int Shift)
{
    if (PulsesStale || LastPhase == 0 || !RunInOrder || PulsePeriod <= 0)
        return false;
    // Within one pulse the phases only go forward; a shift past the plot leaves nothing.
    return (PushesSinceDrawn > 0 || Phase > LastPhase) && Shift <= RightEdge();
}

// The amplitude a whole redraw gives the pulse Slot periods left of the newest (1: the one
// before it) from History holding Count entries; -1: none drawn there.
int SlotAmplitude(int Slot, const int* History, int Count)
{
    const int Entry = Count - 1 - Slot;
    return Entry < 0 ? -1 : History[Entry];
}

// Whether a whole pulse pushed since the last draw, moving every pulse on by whole periods,
// leaves the layer as it is: each pulse in view has the amplitude of the one it replaces (a
// steady current). Then nothing needs moving, drawing or composing.
bool SameAfterWholePeriods(int Phase, int Pushes)
{
    if (Phase != 5 || LastPhase != 5 || Pushes <= 0 || PulseTop != DrawnTop)
        return false;
    const int Span = RightEdge() - Progress(5) - ScopeMarginLeft;
    for (int Slot = 1; Span >= 0 && Slot <= Span / PulsePeriod + 1; ++Slot)
        if (SlotAmplitude(Slot, DrawnHistory, DrawnCount) !=
            SlotAmplitude(Slot, ScopeHistory, ScopeHistoryCount))
            return false;
    return true;
}

void NoteDrawn(int Phase, int Reached)
{
    LastPhase = Phase;
    LastProgress = Reached;
    PushesSinceDrawn = 0;
    RunInOrder = true;
    DrawnCount = ScopeHistoryCount;
    std::copy(ScopeHistory, ScopeHistory + ScopeHistorySize, DrawnHistory);
    DrawnTop = PulseTop;
}

// Brings the pulse layer to Phase: the pulses drawn before move left by what was added since,
// and the pulses finished since then are drawn whole.
void DrawPhase(int Phase)
{
    const int R = RightEdge();
    const int Q = Progress(Phase);
    const int Pushes = PushesSinceDrawn;
    const int Shift = Q + Pushes * PulsePeriod - LastProgress;
    if (CanMoveOn(Phase, Shift) && SameAfterWholePeriods(Phase, Pushes)) {
        NoteDrawn(Phase, Q); // the layer shows this phase already
        return;
    }
    TCanvas* const C = MadePulseLayer()->Canvas();
    if (!CanMoveOn(Phase, Shift)) {
        BlankPulseLayer();
        C->Pen()->SetColor(PulseColor);
        DrawScopeHistory(PulseLayer.get(), Q, ScopeHistoryCount);
        PulsesStale = false;
    } else {
        ScrollPulses(Shift);
        C->Pen()->SetColor(PulseColor);
        // Only the rows that may hold pulses need clearing: the others are black.
        const int Top = PulseRowsTop;
        const int Bottom = PulseRowsBottom;
        // The pulses finished since join the history at the amplitudes they were pushed
        // with; the one before them is drawn again for the pixel the two share.
        Blacken(PulseLayer.get(), TRect(R - Q - Pushes * PulsePeriod, Top, R + 1, Bottom));
        for (int k = 1; Pushes > 0 && k <= Pushes + 1; ++k) {
            const int Index = ScopeHistoryCount - 1 - k;
            if (Index >= 0 && ScopeHistory[Index] != -1)
                DrawPulse(C, R - Q - (k - 1) * PulsePeriod, ScopeHistory[Index]);
        }
        Blacken(PulseLayer.get(), TRect(0, PulseRowsTop, ScopeMarginLeft,
                                        std::min(PulseRowsBottom, PulseRowsEnd())));
    }
    C->Pen()->SetColor(PulseColor);
    DrawNewestPulse(C, Phase);
    NoteDrawn(Phase, Q);
    // Pulses never reach right of the plot's edge: the labels there need no composing.
    MarkStale(TRect(0, PulseRowsTop, R + 2, PulseRowsBottom));
    PulsesBlank = false;
}

// The pulses over the grid inside Area, pixel by pixel: the chain runs up to a hundred phases
// a second, and a general transparent draw of the whole picture costs ten times as much.
// Returns the part of Area whose pixels changed: a chain that moves by whole periods at a
// steady current shows the same picture again, and the screen need not be told.
TRect ComposeLayers(TBitmap* Picture, const TRect Area)
{
    // Area by value and the row's ends in locals: a store through a row pointer could change
    // them otherwise, and the loops would not be vectorised.
    const int Left = Area.Left;
    const int Right = Area.Right;
    TRect Changed(Right, Area.Bottom, Left, Area.Top);
    for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
        const auto* const Grid = static_cast<const std::uint32_t*>(GridLayer->ScanLine(Y));
        const auto* const Pulses = static_cast<const std::uint32_t*>(PulseLayer->ScanLine(Y));
        auto* const Shown = static_cast<std::uint32_t*>(Picture->ScanLine(Y));
        // Both layers read unconditionally, so that the compiler can do many pixels at once.
        const auto Composed = [Grid, Pulses](int X) {
            const std::uint32_t Pulse = Pulses[X];
            const std::uint32_t Dot = Grid[X];
            return (Pulse & 0xFFFFFFu) != 0 ? Pulse : Dot;
        };
        std::uint32_t Differs = 0;
        for (int X = Left; X < Right; ++X)
            Differs |= Composed(X) ^ Shown[X];
        if (Differs == 0)
            continue;
        int First = Left;
        while (Composed(First) == Shown[First])
            ++First;
        int Last = Right - 1;
        while (Composed(Last) == Shown[Last])
            --Last;
        for (int X = First; X <= Last; ++X)
            Shown[X] = Composed(X);
        Changed.Left = std::min(Changed.Left, First);
        Changed.Right = std::max(Changed.Right, Last + 1);
        Changed.Top = std::min(Changed.Top, Y);
        Changed.Bottom = Y + 1;
    }
    return Changed.Left < Changed.Right ? Changed : TRect();
}

// Brings Image4's picture up to date with the layers and shows what changed.
void ShowLayers()
{
    TBitmap* const Picture = Form1->Image4->Picture()->Bitmap();
    const TRect Whole = WholeOf(GridLayer.get());
    const bool Sized = Picture->Width() == Whole.Right && Picture->Height() == Whole.Bottom &&
                       Picture->PixelFormat() == pf32bit;
    TRect Area;
    if (!PulseLayer) {
        // No pulses yet: the picture is the grid, its pixels shared until either is drawn on.
        if (!Sized)
            StaleArea = Whole;
        if (!StaleArea.IsEmpty() && IntersectRect(Area, StaleArea, Whole)) {
            Picture->Assign(GridLayer.get());
            Form1->Image4->InvalidateArea(Area);
        }
        StaleArea = TRect();
        return;
    }
    if (!Sized) {
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(Whole.Right, Whole.Bottom);
        StaleArea = Whole;
    }
    if (!StaleArea.IsEmpty() && IntersectRect(Area, StaleArea, Whole)) {
        // Only what changed goes to the screen again.
        const TRect Changed = ComposeLayers(Picture, Area);
        if (!Changed.IsEmpty())
            Form1->Image4->InvalidateArea(Changed);
    }
    StaleArea = TRect();
}

// The grid layer drawn anew when its look changed, and the geometry of this phase.
void RefreshGrid()
{
    const TGridLook Look = CurrentGridLook(GridLayer.get());
    if (!GridDrawn || !(Look == DrawnGrid)) {
        DrawScopeGrid(GridLayer.get());
        DrawnGrid = Look;
        GridDrawn = true;
        MarkStale(WholeOf(GridLayer.get()));
    } else {
        SetPulseGeometry();
    }
    const TPulseLook Pulses = CurrentPulseLook();
    if (!(Pulses == DrawnPulses)) {
        DrawnPulses = Pulses;
        PulsesStale = true;
    }
}

bool Ready()
{
    return Form1 && GridLayer && !GridLayer->Empty();
}

TTimer* PhaseTimer(int Phase)
{
    TTimer* const Timers[] = {Form1->Timer10, Form1->Timer11, Form1->Timer12, Form1->Timer2,
                              Form1->Timer3};
    return Timers[Phase - 1];
}

// Whether the picture at the end of Phase goes to the screen: every phase of a slow chain
// (their phases come 48 ms or more apart), only the whole pulse of a fast one.
bool ShownAfter(int Phase)
{
    if (LastPhase == 0 || PulsesStale)
        return true; // a restart shows the pulses again at once
    unsigned Pass = 0;
    for (int Each = 1; Each <= 5; ++Each)
        Pass += std::max(TimerFloorMs, PhaseTimer(Each)->Interval());
    return std::chrono::milliseconds(Pass) >= WholePulsesBelow || Phase == 5;
}

unsigned PhaseWait(int Phase)
{
    return std::max(TimerFloorMs, PhaseTimer(Phase)->Interval());
}

// What a phase does to the view; a phase that may not show leaves the picture to a later one.
void DrawStep(int Phase, bool MayShow)
{
    if (!Ready())
        return;
    RefreshGrid();
    RunInOrder = RunInOrder && Phase == LastRunPhase % 5 + 1;
    LastRunPhase = Phase;
    if (Phase == 1) {
        PushAmplitude(PulseAmplitude);
        ++PushesSinceDrawn;
    }
    if (MayShow && ShownAfter(Phase)) {
        DrawPhase(Phase);
        ShowLayers();
    }
}

// When the phases before the last of a fast chain show nothing, their timers would only wake
// the program: phase 5's timer waits out their intervals instead, and they run, in order, just
// before it. The pulse's pace stays the same. 0: none waited; else the first phase waited.
int FirstWaitedPhase = 0;

// Whether the chain may wait on phase 5's timer from Phase on: the phases up to the last show
// nothing and no other timer of the chain is due (two chains never run at once).
bool MayWaitFrom(int Phase)
{
    const TTimer* const Other = PhaseTimer(Phase == 1 ? 1 : 5);
    return (Phase == 1 || Phase == 2) && Ready() && !ShownAfter(Phase) && !Other->Enabled();
}

// Hands the chain on from Phase: to the next timer, or past the phases that show nothing.
void HandOn(int Phase)
{
    const int Next = Phase % 5 + 1;
    if (MayWaitFrom(Next)) {
        unsigned Wait = 0;
        for (int Waited = Next; Waited <= 5; ++Waited)
            Wait += PhaseWait(Waited);
        PhaseTimer(5)->StartAfter(Wait);
        FirstWaitedPhase = Next;
        return;
    }
    if (!PhaseTimer(Next)->Enabled())
        PhaseTimer(Next)->SetEnabled(true);
}

void RunPhase(int Phase)
{
    if (!Form1)
        return;
    // Only phase 5's own timer, still on since it waited, catches up: a phase run any other
    // way finds the wait cancelled.
    if (Phase == 5 && FirstWaitedPhase != 0 && PhaseTimer(5)->Enabled())
        for (int Waited = FirstWaitedPhase; Waited < 5; ++Waited)
            DrawStep(Waited, false);
    FirstWaitedPhase = 0;
    DrawStep(Phase, true);
    // Off before handing on: phase 5 may hand on to its own timer.
    PhaseTimer(Phase)->SetEnabled(false);
    HandOn(Phase);
    Application->ProcessMessages();
}

} // namespace

bool ScopeRunning()
{
    if (!Form1)
        return false;
    for (int Phase = 1; Phase <= 5; ++Phase)
        if (PhaseTimer(Phase)->Enabled())
            return true;
    return false;
}

void ClearScopeHistory()
{
    std::fill(ScopeHistory, ScopeHistory + ScopeHistorySize, -1);
    PulsesStale = true;
}

void InitScope(int Left, int Top)
{
    TImage* const Image = Form1->Image4;
    // A new form, or a language file written since.
    UnitMs.Forget();
    UnitMa.Forget();
    const int Width = Image->Width();
    const int Height = Image->Height();
    ScopeMarginLeft = Left;
    ScopeMarginTop = Top;
    ScopePlotWidth = std::max(Width - 3 * Left, 0) / 10 * 10;
    ScopePlotHeight = std::max(Height - 3 * Top, 0) / 6 * 6;
    ScopeDivWidth = ScopePlotWidth / 10;
    ScopeDivHeight = ScopePlotHeight / 6;
    if (Width <= 0 || Height <= 0) {
        GridLayer.reset();
        PulseLayer.reset();
        GridTexts.clear();
        Image->Picture()->Assign(nullptr);
        return; // nothing to draw on
    }
    // Layers of the same size are drawn over again rather than made anew.
    if (!GridLayer || GridLayer->Width() != Width || GridLayer->Height() != Height) {
        GridLayer = std::make_unique<TBitmap>();
        GridLayer->SetPixelFormat(pf32bit);
        GridLayer->SetSize(Width, Height);
        PulseLayer.reset(); // made at this size when a pulse is drawn
        PulsesBlank = false;
        GridDrawn = false;
        MarkStale(TRect(0, 0, Width, Height));
    }
    ScopePlotWidth = FittingPlotWidth(GridLayer->Canvas(), TSize{Width, Height},
                                      {Left, Top, ScopePlotWidth, ScopePlotHeight});
    ScopeDivWidth = ScopePlotWidth / 10;
    if (!PulsesBlank) {
        BlankPulseLayer();
        PulsesBlank = true;
    }
    RefreshGrid();
    PulsesStale = true;
    LastPhase = 0;
    ShowLayers();
    if (!ScopeRunning())
        Form1->Timer10->SetEnabled(true);
}

const std::vector<TScaleLabel>& ScopeGridLabels()
{
    return GridTexts;
}

void DrawScopeGrid(TBitmap* Bitmap)
{
    DrawGridLines(Bitmap);
    SetPulseGeometry();
}

void DrawScopeHistory(TBitmap* Bitmap, int Offset, int Count)
{
    TCanvas* const C = Bitmap->Canvas();
    if (PulsePeriod > 0) {
        int Index = Count - 2; // the newest entry is the pulse the phases are drawing
        for (int X = RightEdge() - Offset; X >= ScopeMarginLeft; X -= PulsePeriod, --Index)
            if (Index >= 0 && Index < ScopeHistorySize && ScopeHistory[Index] != -1)
                DrawPulse(C, X, ScopeHistory[Index]);
    }
    BlackenLeftMargin(Bitmap);
}

void StopScope()
{
    if (!Form1)
        return;
    for (int Phase = 1; Phase <= 5; ++Phase)
        PhaseTimer(Phase)->SetEnabled(false);
    FirstWaitedPhase = 0;
    ClearScopeHistory();
    if (!Ready())
        return;
    LastPhase = 0;
    if (PulsesBlank)
        return; // the picture shows the empty grid already
    BlankPulseLayer();
    PulsesBlank = true;
    ShowLayers();
}

void ScopeStep1()
{
    RunPhase(1);
}

void ScopeStep2()
{
    RunPhase(2);
}

void ScopeStep3()
{
    RunPhase(3);
}

void ScopeStep4()
{
    RunPhase(4);
}

void ScopeStep5()
{
    RunPhase(5);
}

void TForm1::Timer10Timer(TObject* /*Sender*/)
{
    ScopeStep1();
}

void TForm1::Timer11Timer(TObject* /*Sender*/)
{
    ScopeStep2();
}

void TForm1::Timer12Timer(TObject* /*Sender*/)
{
    ScopeStep3();
}

void TForm1::Timer2Timer(TObject* /*Sender*/)
{
    ScopeStep4();
}

void TForm1::Timer3Timer(TObject* /*Sender*/)
{
    ScopeStep5();
}

namespace {

const bool ScopeHandlersRegistered =
    RegisterHandler<TForm1>("Timer10Timer", &TForm1::Timer10Timer) &&
    RegisterHandler<TForm1>("Timer11Timer", &TForm1::Timer11Timer) &&
    RegisterHandler<TForm1>("Timer12Timer", &TForm1::Timer12Timer) &&
    RegisterHandler<TForm1>("Timer2Timer", &TForm1::Timer2Timer) &&
    RegisterHandler<TForm1>("Timer3Timer", &TForm1::Timer3Timer);

} // namespace
