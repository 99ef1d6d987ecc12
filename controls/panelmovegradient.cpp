/*
 * A panel that fills itself with a gradient from BeginColor to EndColor in one of six patterns,
 * draws its caption and bevels itself, and can let the user drag itself or its parent with the
 * left mouse button. Paint splits the colours into start channels and signed deltas, prefills with
 * the start colour where needed, then calls one pattern painter, then the caption and bevel on
 * top. Dragging is spread over three handlers sharing FDragging and the press point. MouseDown
 * captures the mouse and shows an outline on the parent. MouseMove shifts the outline by the mouse
 * travel. MouseUp removes it and moves the control by that travel.
 */
#include "controls/panelmovegradient.h"

#include "platform/TypInfo.h"

#include <cmath>

namespace {

// Channel Start moved Step/Steps of the way by Delta, kept in a byte. A ramp of no steps
// (a centre gradient over 0 or 1 pixels) stays at the start.
int Ramp(int Start, int Delta, int Step, int Steps)
{
    if (Steps == 0)
        return Start;
    // Every caller keeps Step within 0..Steps, so the sum stays in 0..255. For example, start 0,
    // delta 255 and step 128 of 255 give MulDiv 128.
    return (Start + MulDiv(Step, Delta, Steps)) & 0xFF;
}

TColor RampColor(int R, int G, int B, int DR, int DG, int DB, int Step, int Steps)
{
    return static_cast<TColor>(
        RGB(Ramp(R, DR, Step, Steps), Ramp(G, DG, Step, Steps), Ramp(B, DB, Step, Steps)));
}

} // namespace

TKPanelMvGrad::TKPanelMvGrad(TComponent* AOwner) : TCustomPanel(AOwner)
{
    // The gradient covers every pixel: what lies beneath the panel is not painted first.
    SetPaintsOpaque(true);
}

TKPanelMvGrad::~TKPanelMvGrad()
{
    // The drag outline lives on the parent, so it is removed even if the panel is destroyed in the
    // middle of a drag.
    HideDragFrame();
}

void TKPanelMvGrad::SetBeginColor(TColor Value)
{
    // Each setter repaints only when the value actually changes.
    if (Value == FBeginColor)
        return;
    FBeginColor = Value;
    Invalidate();
}

void TKPanelMvGrad::SetEndColor(TColor Value)
{
    if (Value == FEndColor)
        return;
    FEndColor = Value;
    Invalidate();
}

void TKPanelMvGrad::SetGradientStyle(TGradientStyle Value)
{
    if (Value == FGradientStyle)
        return;
    FGradientStyle = Value;
    Invalidate();
}

void TKPanelMvGrad::Paint()
{
    const int W = Width();
    const int H = Height();
    // A panel with no area falls back to the plain panel painting.
    if (W <= 0 || H <= 0) {
        TCustomPanel::Paint();
        return;
    }

    // The colours' bytes as stored: a system colour constant is not resolved.
    const LongWord Begin = static_cast<LongWord>(FBeginColor);
    const LongWord End = static_cast<LongWord>(FEndColor);
    const int R = GetRValue(Begin);
    const int G = GetGValue(Begin);
    const int B = GetBValue(Begin);
    // The deltas are signed, so a gradient can darken as well as brighten.
    const int DR = GetRValue(End) - R;
    const int DG = GetGValue(End) - G;
    const int DB = GetBValue(End) - B;

    // Drawn straight onto the panel: every pixel is painted here, so no picture of its own is
    // kept. Patterns that leave pixels out (empty bands, the rectangles' last column) show the
    // start colour there, never an earlier paint; the bands across or down the panel cover it
    // whole by themselves.
    TCanvas* const Canvas = this->Canvas();
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(static_cast<TColor>(RGB(R, G, B)));
    if (FGradientStyle != gsHorizontal && FGradientStyle != gsVertical)
        Canvas->FillRect(TRect(0, 0, W, H));

    switch (FGradientStyle) {
    case gsHorizontal: PaintHorizontal(R, G, B, DR, DG, DB); break;
    case gsVertical: PaintVertical(R, G, B, DR, DG, DB); break;
    case gsVerticalCenter: PaintVerticalCenter(R, G, B, DR, DG, DB); break;
    case gsHorizontalCenter: PaintHorizontalCenter(R, G, B, DR, DG, DB); break;
    case gsElliptic: PaintElliptic(R, G, B, DR, DG, DB); break;
    case gsRectangle: PaintRectangle(R, G, B, DR, DG, DB); break;
    }
    PaintCaption();
    PaintBevel();
}

void TKPanelMvGrad::PaintHorizontal(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const int W = Width();
    const int H = Height();
    for (int I = 0; I <= 255; ++I) {
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, 255));
        Canvas->FillRect(TRect(MulDiv(I, W, 256), 0, MulDiv(I + 1, W, 256), H));
    }
}

void TKPanelMvGrad::PaintVertical(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const int W = Width();
    const int H = Height();
    for (int I = 0; I <= 255; ++I) {
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, 255));
        Canvas->FillRect(TRect(0, MulDiv(I, H, 256), W, MulDiv(I + 1, H, 256)));
    }
}

void TKPanelMvGrad::PaintVerticalCenter(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const int W = Width();
    const int H = Height();
    const int Half = H / 2;
    for (int I = 0; I <= Half; ++I) {
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, Half));
        Canvas->FillRect(TRect(0, I, W, I + 1));
        Canvas->FillRect(TRect(0, H - 1 - I, W, H - I));
    }
}

void TKPanelMvGrad::PaintHorizontalCenter(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const int W = Width();
    const int H = Height();
    const int Half = W / 2;
    for (int I = 0; I <= Half; ++I) {
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, Half));
        Canvas->FillRect(TRect(I, 0, I + 1, H));
        Canvas->FillRect(TRect(W - 1 - I, 0, W - I, H));
    }
}

void TKPanelMvGrad::PaintElliptic(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const double W = Width();
    const double H = Height();
    double Left = -W / 4;
    double Right = W + W / 4;
    double Top = -H / 4;
    double Bottom = H + H / 4;
    // The box starts a quarter of the size beyond each edge. Each step moves each side in by 1/155
    // of three quarters of the size, so after 155 steps the sides meet at the centre. Corners
    // outside the first ellipse keep the prefilled start colour.
    const double DX = (W / 4 + W / 2) / 155;
    const double DY = (H / 4 + H / 2) / 155;
    // A clear pen draws only the fills; the solid pen is restored afterwards.
    Canvas->Pen()->SetStyle(psClear);
    for (int I = 0; I <= 155; ++I) {
        Left += DX;
        Top += DY;
        Right -= DX;
        Bottom -= DY;
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, 155));
        Canvas->Ellipse(int(std::trunc(Left)), int(std::trunc(Top)), int(std::trunc(Right)),
                        int(std::trunc(Bottom)));
    }
    Canvas->Pen()->SetStyle(psSolid);
}

void TKPanelMvGrad::PaintRectangle(int R, int G, int B, int DR, int DG, int DB)
{
    TCanvas* const Canvas = this->Canvas();
    const double W = Width();
    const double H = Height();
    double Left = 0;
    double Top = 0;
    double Right = W;
    double Bottom = H;
    // Each side moves in by 1/255 of half the size, so the sides meet in the centre after 255
    // steps. The step is applied before each rectangle is drawn.
    const double DX = W / 2 / 255;
    const double DY = H / 2 / 255;
    Canvas->Pen()->SetStyle(psClear);
    for (int I = 0; I <= 255; ++I) {
        Left += DX;
        Top += DY;
        Right -= DX;
        Bottom -= DY;
        Canvas->Brush()->SetColor(RampColor(R, G, B, DR, DG, DB, I, 255));
        Canvas->Rectangle(int(std::trunc(Left)), int(std::trunc(Top)), int(std::trunc(Right)),
                          int(std::trunc(Bottom)));
    }
    Canvas->Pen()->SetStyle(psSolid);
}

void TKPanelMvGrad::PaintCaption()
{
    TCanvas* const Canvas = this->Canvas();
    Canvas->Font()->Assign(Font());
    // A clear brush draws the text over the gradient without a background; the solid brush is
    // restored afterwards.
    Canvas->Brush()->SetStyle(bsClear);
    // Offset counts the outer and inner bevels, each BevelWidth wide, and is used only for left
    // and right alignment.
    int Offset = 0;
    if (BevelOuter() != bvNone)
        Offset += BevelWidth();
    if (BevelInner() != bvNone)
        Offset += BevelWidth();
    const AnsiString Text = Caption();
    const int TextHeight = Canvas->TextHeight(Text);
    const int TextWidth = Canvas->TextWidth(Text);
    const int W = Width();
    const int Y = (Height() - TextHeight) / 2;
    int X = 0;
    switch (Alignment()) {
    case taLeftJustify: X = Offset; break;
    case taCenter: X = (W - TextWidth) / 2; break;
    case taRightJustify: X = W - TextWidth - Offset; break;
    }
    Canvas->TextOut(X, Y, Text);
    Canvas->Brush()->SetStyle(bsSolid);
}

namespace {

// Width rings from (Left, Top) to (Right, Bottom) inclusive, each one pixel further in.
void DrawBevelRings(TCanvas* Canvas, TBevelCut Style, int Width, int Left, int Top, int Right,
                    int Bottom)
{
    // A lowered bevel has shadow at the top-left and highlight at the bottom-right; every other
    // style is the reverse.
    const TColor TopLeft = Style == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor BottomRight = Style == bvLowered ? clBtnHighlight : clBtnShadow;
    for (int K = 0; K < Width; ++K) {
        Canvas->Pen()->SetColor(TopLeft);
        // Each ring starts at the bottom-left, goes up, across the top, down the right side and
        // back along the bottom.
        Canvas->MoveTo(Left + K, Bottom - K);
        Canvas->LineTo(Left + K, Top + K);
        Canvas->LineTo(Right - K, Top + K);
        Canvas->Pen()->SetColor(BottomRight);
        Canvas->LineTo(Right - K, Bottom - K);
        Canvas->LineTo(Left + K, Bottom - K);
    }
}

} // namespace

void TKPanelMvGrad::PaintBevel()
{
    TCanvas* const Canvas = this->Canvas();
    int Right = Width() - 1;
    int Bottom = Height() - 1;
    const int BW = BevelWidth();
    int Start = 0;
    if (BevelOuter() != bvNone) {
        DrawBevelRings(Canvas, BevelOuter(), BW, 0, 0, Right, Bottom);
        Right -= BW;
        Bottom -= BW;
        Start = BW;
    }
    // The inner bevel starts where the outer one ends, or at the panel edge when there is no outer
    // bevel.
    if (BevelInner() != bvNone)
        DrawBevelRings(Canvas, BevelInner(), BW, Start, Start, Right, Bottom);
}

// ---- Dragging -------------------------------------------------------------------------------

TControl* TKPanelMvGrad::MovedControl()
{
    // mwNone yields null, which turns dragging off.
    if (FMoveWho == mwParent)
        return Parent();
    return FMoveWho == mwSelf ? this : nullptr;
}

void TKPanelMvGrad::ShowDragFrame()
{
    if (!Parent())
        return;
    // The frame is created on the parent on first use and reused for every later move.
    if (!FDragFrame)
        FDragFrame = std::make_unique<TDragFrame>(Parent());
    FDragFrame->SetFrame(FDragRect);
}

void TKPanelMvGrad::HideDragFrame()
{
    FDragFrame.reset();
}

void TKPanelMvGrad::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    TControl* const Moved = MovedControl();
    // Only a left press starts a drag, and only when there is something to move and a parent to
    // hold the frame.
    if (Button != mbLeft || !Moved || !Parent())
        return;
    SetMouseCapture(true);
    FX = FStartX = X;
    FY = FStartY = Y;
    // The frame is drawn on this panel's parent, so it is kept in that parent's coordinates:
    // a moved parent's own bounds would be in its parent's.
    FDragRect = Moved == this ? BoundsRect() : TRect(0, 0, Moved->Width(), Moved->Height());
    ShowDragFrame();
    FDragging = true;
}

void TKPanelMvGrad::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomPanel::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    TControl* const Moved = MovedControl();
    if (!Moved)
        return;
    FX = X;
    FY = Y;
    // The rectangle is rebuilt from the current bounds and then offset by the total travel since
    // the press, because the control stays in place until release.
    FDragRect = Moved == this ? BoundsRect() : TRect(0, 0, Moved->Width(), Moved->Height());
    OffsetRect(FDragRect, X - FStartX, Y - FStartY);
    ShowDragFrame();
}

void TKPanelMvGrad::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    if (!FDragging || Button != mbLeft)
        return;
    FDragging = false;
    SetMouseCapture(false);
    HideDragFrame();
    TControl* const Moved = MovedControl();
    if (!Moved)
        return;
    // The control moves by the whole travel: a press at (10, 10) and a release at (25, 4) move it
    // 15 right and 6 up.
    const int NewLeft = Moved->Left() + X - FStartX;
    const int NewTop = Moved->Top() + Y - FStartY;
    // A release at the press point moves nothing.
    if (NewLeft == Moved->Left() && NewTop == Moved->Top())
        return;
    Moved->Hide();
    Moved->SetBounds(NewLeft, NewTop, Moved->Width(), Moved->Height());
    Moved->Show();
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// && runs left to right and stops at the first false, so the enum types are registered before the
// class whose properties use them.
const bool GradientPanelRegistered =
    RegisterEnum<TWhoToMove>("TWhoToMove", {"mwNone", "mwSelf", "mwParent"}) &&
    RegisterEnum<TGradientStyle>("TGradientStyle",
                                 {"gsHorizontal", "gsVertical", "gsVerticalCenter",
                                  "gsHorizontalCenter", "gsElliptic", "gsRectangle"}) &&
    RegisterClass<TKPanelMvGrad, TCustomPanel>([](TProperties<TKPanelMvGrad>& P) {
        P.Add("MoveWho", &TKPanelMvGrad::MoveWho, &TKPanelMvGrad::SetMoveWho);
        P.Add("BeginColor", &TKPanelMvGrad::BeginColor, &TKPanelMvGrad::SetBeginColor)
            .WithType(ColorTypeInfo());
        P.Add("EndColor", &TKPanelMvGrad::EndColor, &TKPanelMvGrad::SetEndColor)
            .WithType(ColorTypeInfo());
        P.Add("GradientStyle", &TKPanelMvGrad::GradientStyle, &TKPanelMvGrad::SetGradientStyle);
    });

} // namespace
