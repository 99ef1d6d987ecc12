#include "kx/KXConst.h"

#include "platform/Forms.h"
#include "platform/Resources.h"

#include <initializer_list>
#include <vector>

namespace Kxconst {

namespace {

constexpr int CursorSize = 32;
constexpr TColor SeeThrough = clFuchsia;

// The shape in white on the see-through colour, then every white pixel beside the background
// turned black: a one-pixel outline as the system's cursors have.
void OutlineShape(TBitmap* Bitmap, const std::initializer_list<TRect>& Blocks,
                  const std::initializer_list<TRect>& Rounds)
{
    Bitmap->SetSize(CursorSize, CursorSize);
    TCanvas* C = Bitmap->Canvas();
    C->Brush()->SetColor(SeeThrough);
    C->FillRect(TRect(0, 0, CursorSize, CursorSize));
    C->Brush()->SetColor(clWhite);
    C->Pen()->SetColor(clWhite);
    for (const TRect& R : Blocks)
        C->FillRect(R);
    for (const TRect& R : Rounds)
        C->Ellipse(R);
    std::vector<TPoint> Edge;
    for (int Y = 0; Y < CursorSize; ++Y) {
        for (int X = 0; X < CursorSize; ++X) {
            if (C->Pixels(X, Y) != clWhite)
                continue;
            for (const TPoint& D : {TPoint(1, 0), TPoint(-1, 0), TPoint(0, 1), TPoint(0, -1)}) {
                const TColor Next = C->Pixels(X + D.X, Y + D.Y);
                if (Next == SeeThrough || Next == -1) {
                    Edge.emplace_back(X, Y);
                    break;
                }
            }
        }
    }
    for (const TPoint& P : Edge)
        C->SetPixels(P.X, P.Y, clBlack);
    Bitmap->SetTransparentColor(SeeThrough);
}

// A hand pointing up with its index finger; the hot spot is the finger's tip.
void DrawHand(TBitmap* Bitmap)
{
    OutlineShape(Bitmap,
                 {TRect(5, 1, 9, 12), TRect(2, 11, 16, 20), TRect(3, 20, 15, 23),
                  TRect(9, 8, 16, 12)},
                 {TRect(5, 0, 9, 3), TRect(8, 7, 11, 10), TRect(10, 7, 13, 10),
                  TRect(13, 8, 16, 11), TRect(0, 12, 4, 17)});
}

// A closed hand, for dragging.
void DrawDragHand(TBitmap* Bitmap)
{
    OutlineShape(Bitmap, {TRect(3, 7, 16, 16), TRect(4, 16, 15, 19)},
                 {TRect(3, 4, 7, 9), TRect(6, 3, 10, 8), TRect(9, 3, 13, 8),
                  TRect(12, 4, 16, 9), TRect(1, 8, 5, 13)});
}

const bool CursorImagesRegistered = [] {
    Resources::RegisterBitmap("KX_HANDCUR", &DrawHand);
    Resources::RegisterBitmap("KX_DRAGCUR", &DrawDragHand);
    Resources::RegisterCursorImage("KX_HANDCUR", 6, 0);
    Resources::RegisterCursorImage("KX_DRAGCUR", 9, 9);
    return true;
}();

} // namespace

void RegisterCursors()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    Screen->SetCursors(crHand, LoadCursor(0, "KX_HANDCUR"));
    Screen->SetCursors(crDragHand, LoadCursor(0, "KX_DRAGCUR"));
}

namespace {

// After the drawings above: their registration comes first in this file.
const bool CursorsRegistered = (RegisterCursors(), true);

} // namespace

} // namespace Kxconst
