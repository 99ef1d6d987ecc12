/*
 * Draws a scrolling strip chart into a 32-bit off-screen bitmap. DataPoint queues coloured values,
 * and each Update does the rest in order: it matches the bitmap to the control, shifts every row
 * left by the step in place, paints background and grid into the freed right-hand columns, draws
 * the queued values there as bottom-aligned bars, and invalidates only what changed. FColumns
 * counts the columns scrolled so far, so vertical grid lines keep their place in the data across
 * steps and resizes. Paint draws the grid straight onto the control until a picture exists, then
 * copies the picture.
 */
#include "platform/PerfGrph.h"

#include "platform/GraphicsQt.h"
#include "platform/TypInfo.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

TPerformanceGraph::TPerformanceGraph(TComponent* AOwner)
    : TGraphicControl(AOwner), FPicture(std::make_unique<TBitmap>())
{
    FControlStyle << csOpaque << csReplicatable;
    // The picture covers the whole graph: what lies beneath it is not painted first.
    SetPaintsOpaque(true);
    SetColor(clBlack);
    SetBounds(0, 0, 200, 100);
}

TPerformanceGraph::~TPerformanceGraph() = default;

int TPerformanceGraph::BarHeight(long Value, int Height, long Scale)
{
    // Zero or negative values, heights and scales all give no bar.
    if (Scale <= 0 || Value <= 0 || Height <= 0)
        return 0;
    // Rounded half up: a value that half fills a pixel shows it.
    const long double Exact = static_cast<long double>(Value) * Height / Scale;
    // Value * Height is taken in long double, so it cannot overflow long. For example, Value 37,
    // Height 100 and Scale 200 give 18.5, shown as 19; Value 300 with Scale 100 gives 300, clamped
    // to 100.
    if (Exact >= Height)
        return Height;
    return static_cast<int>(Exact + 0.5L);
}

void TPerformanceGraph::DataPoint(TColor Color, long Value)
{
    // Points pile up until the next Update, which draws all of them in the same step and then
    // empties the queue.
    FQueue.push_back(TPoint2{Color, Value});
}

void TPerformanceGraph::SetScale(long Value)
{
    // Takes effect from the next step only: bars already in the picture keep the height they were
    // drawn with.
    FScale = Value;
}

void TPerformanceGraph::SetGridSize(int Value)
{
    // Negative sizes are ignored and 0 turns the grid off. Emptying the picture below also drops
    // the bars drawn so far, since EnsurePicture keeps old pixels only from a non-empty picture.
    if (Value < 0 || Value == FGridSize)
        return;
    FGridSize = Value;
    FPicture->SetSize(0, 0); // redrawn with the new grid
    Invalidate();
}

void TPerformanceGraph::SetStepSize(int Value)
{
    // Sizes below 1 are ignored. The new step is used from the next Update, which also clamps it
    // to the picture's width.
    if (Value >= 1)
        FStepSize = Value;
}

void TPerformanceGraph::SetGridColor(TColor Value)
{
    if (Value == FGridColor)
        return;
    FGridColor = Value;
    // As in SetGridSize, the emptied picture is remade with the new colour and loses its bars.
    FPicture->SetSize(0, 0);
    Invalidate();
}

void TPerformanceGraph::DrawBackground(TCanvas* C, int H, int FromX, int ToX,
                                       long long FirstColumn)
{
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(TRect(FromX, 0, ToX, H));
    if (FGridSize <= 0)
        return;
    C->Pen()->SetColor(FGridColor);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetWidth(1);
    // Horizontal lines are spaced upward from the bottom row, where every bar starts.
    for (int Y = H - 1; Y >= 0; Y -= FGridSize) {
        C->MoveTo(FromX, Y);
        C->LineTo(ToX, Y);
    }
    // FirstColumn is the absolute column of FromX, so a line falls where the absolute column is a
    // multiple of the grid size; a zero remainder is zero whatever the sign. With FColumns 25, W
    // 200 and grid 10, FirstColumn is -175 and lines fall at x 5, 15, 25 and so on.
    for (int X = FromX; X < ToX; ++X)
        if ((FirstColumn + (X - FromX)) % FGridSize == 0) {
            C->MoveTo(X, 0);
            C->LineTo(X, H);
        }
}

bool TPerformanceGraph::EnsurePicture()
{
    // Never sized below 1 by 1, so the row and step arithmetic always has a row and a column.
    const int W = std::max(Width(), 1);
    const int H = std::max(Height(), 1);
    if (FPicture->Width() == W && FPicture->Height() == H)
        return false;
    // Copied before the resize, which would otherwise replace the pixels being kept.
    const QImage Old = FPicture->Empty() ? QImage() : BitmapQImage(FPicture.get()).copy();
    FPicture->SetPixelFormat(pf32bit);
    FPicture->SetSize(W, H);
    // Column 0 is absolute column FColumns - W, the numbering Update uses, so the new area's grid
    // lines up with the kept image.
    DrawBackground(FPicture->Canvas(), H, 0, W, FColumns - W);
    if (!Old.isNull()) {
        QPainter Painter(&BitmapQImage(FPicture.get()));
        // Old is aligned to the bottom-right corner. Growing adds background on the left and top;
        // shrinking cuts off the oldest columns and the top rows.
        Painter.drawImage(W - Old.width(), H - Old.height(), Old);
    }
    return true;
}

std::uint32_t* TPerformanceGraph::Row(int Y)
{
    // Each scan line holds one 32-bit word per pixel; this relies on EnsurePicture having set
    // pf32bit.
    return static_cast<std::uint32_t*>(FPicture->ScanLine(Y));
}

void TPerformanceGraph::Update()
{
    const bool Remade = EnsurePicture();
    const int W = FPicture->Width();
    const int H = FPicture->Height();
    // With W 200 and StepSize 5, Kept is 195 and columns 5..199 move to 0..194.
    const int Step = std::min(FStepSize, W);
    const int Kept = W - Step;
    // Moved in place. A row whose kept part reads the same after the move (a grid line, the
    // inside of equal bars) changes only where the step is drawn: its old step is kept to see.
    FRowMoves.assign(static_cast<std::size_t>(H), false);
    FOldStep.resize(static_cast<std::size_t>(H) * Step);
    for (int Y = 0; Y < H; ++Y) {
        std::uint32_t* const Pixels = Row(Y);
        // Compared before the move: equal means this row's kept part looks the same after
        // shifting. The old step is saved for ChangedSinceMove, and memmove is needed because
        // source and destination overlap.
        FRowMoves[Y] = std::memcmp(Pixels, Pixels + Step, sizeof *Pixels * Kept) != 0;
        std::copy(Pixels + Kept, Pixels + W, FOldStep.begin() + std::ptrdiff_t(Y) * Step);
        std::memmove(Pixels, Pixels + Step, sizeof *Pixels * Kept);
    }
    FColumns += Step;
    // After adding Step, FColumns - Step is the absolute column of column Kept, matching the
    // numbering in EnsurePicture.
    DrawBackground(FPicture->Canvas(), H, Kept, W, FColumns - Step);
    // Taller bars first, so that a smaller one of the same step stays visible.
    std::stable_sort(FQueue.begin(), FQueue.end(), [](const TPoint2& A, const TPoint2& B) {
        return A.Value > B.Value;
    });
    TCanvas* const C = FPicture->Canvas();
    C->Brush()->SetStyle(bsSolid);
    // Every bar fills the same new columns from the bottom, so a later, shorter bar paints over
    // the lower part of a taller one.
    for (const TPoint2& Point : FQueue) {
        const int Bar = BarHeight(Point.Value, H, FScale);
        if (Bar <= 0)
            continue;
        C->Brush()->SetColor(Point.Color);
        C->FillRect(TRect(Kept, H - Bar, W, H));
    }
    FQueue.clear();
    // A remade picture may have changed anywhere, so the whole control is invalidated; otherwise
    // only the changed rows and columns are.
    if (Remade)
        Invalidate();
    else
        InvalidateArea(ChangedSinceMove(Kept));
    // Paints the invalidated area now rather than at the next paint.
    TGraphicControl::Update();
}

TRect TPerformanceGraph::ChangedSinceMove(int Kept)
{
    const int W = FPicture->Width();
    const int Step = W - Kept;
    // Starts inverted so the first changed row sets the bounds. Right stays W, since every change
    // reaches the right edge.
    TRect Changed(W, FPicture->Height(), W, 0);
    for (int Y = 0; Y < FPicture->Height(); ++Y) {
        const bool StepChanged = !std::equal(Row(Y) + Kept, Row(Y) + W,
                                             FOldStep.begin() + std::ptrdiff_t(Y) * Step);
        if (!FRowMoves[Y] && !StepChanged)
            continue;
        // Rows are visited top down, so Top is set once and Bottom follows the last changed row. A
        // moved row needs repainting from column 0; a row whose only change is the step needs it
        // from Kept.
        Changed.Top = std::min<int>(Changed.Top, Y);
        Changed.Bottom = Y + 1;
        if (FRowMoves[Y])
            Changed.Left = 0;
        else
            Changed.Left = std::min(Changed.Left, Kept);
    }
    // With no changed row, Top stays above Bottom and an empty rectangle is returned.
    return Changed.Top < Changed.Bottom ? Changed : TRect();
}

void TPerformanceGraph::Repaint()
{
    Invalidate();
    TGraphicControl::Update();
}

void TPerformanceGraph::Clear()
{
    // FColumns is not reset, so the grid keeps its phase after a clear.
    FQueue.clear();
    FPicture->SetSize(0, 0);
    Invalidate();
}

TBitmap* TPerformanceGraph::Picture()
{
    // Makes the picture if it is empty, so calling this before the first step ends Paint's direct
    // drawing.
    EnsurePicture();
    return FPicture.get();
}

const TBitmap* TPerformanceGraph::CoveringBitmap() const
{
    // The paint copies the picture whole when it has the graph's size.
    const bool Covers = FPicture->PixelFormat() == pf32bit && FPicture->Width() == Width() &&
                        FPicture->Height() == Height();
    // Null while the picture is not 32-bit or differs in size from the control, as between a
    // resize and the next EnsurePicture.
    return Covers ? FPicture.get() : nullptr;
}

void TPerformanceGraph::Paint()
{
    if (FPicture->Empty()) {
        // Nothing stepped in yet: the picture would hold the grid alone, so the grid is drawn
        // straight, and the picture is made by the first step.
        const int W = std::max(Width(), 1);
        DrawBackground(Canvas(), std::max(Height(), 1), 0, W, FColumns - W);
        return;
    }
    // Brings the picture to a changed control size before copying it.
    EnsurePicture();
    Canvas()->Draw(0, 0, FPicture.get());
}

namespace {

// Registers the class and its four published properties during static initialisation; GridColor
// gets the colour type info.
const bool GraphRegistered =
    RegisterClass<TPerformanceGraph, TGraphicControl>([](TProperties<TPerformanceGraph>& P) {
        P.Add("Scale", &TPerformanceGraph::Scale, &TPerformanceGraph::SetScale);
        P.Add("GridSize", &TPerformanceGraph::GridSize, &TPerformanceGraph::SetGridSize);
        P.Add("StepSize", &TPerformanceGraph::StepSize, &TPerformanceGraph::SetStepSize);
        P.Add("GridColor", &TPerformanceGraph::GridColor, &TPerformanceGraph::SetGridColor)
            .WithType(ColorTypeInfo());
    });

} // namespace
