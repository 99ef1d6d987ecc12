#include "platform/ComCtrls.h"

#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(Left(), Top(), 150, 16);
}

void TProgressBar::SetMin(int Value)
{
    if (Value == FMin)
        return;
    if (Value > FMax)
        throw EInvalidOperation("Property value out of bounds");
    FMin = Value;
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetMax(int Value)
{
    if (Value == FMax)
        return;
    if (Value < FMin)
        throw EInvalidOperation("Property value out of bounds");
    FMax = Value;
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetPosition(int Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    const long long Range = (long long)FMax - FMin;
    if (Range <= 0)
        return;
    const int Filled = static_cast<int>((long long)(FPosition - FMin) * R.Width() / Range);
    C->Brush()->SetColor(clHighlight);
    C->FillRect(TRect(R.Left, R.Top, R.Left + Filled, R.Bottom));
}

namespace {

const bool ProgressBarRegistered =
    RegisterClass<TProgressBar, TCustomControl>([](TProperties<TProgressBar>& P) {
        P.Add("Min", &TProgressBar::Min, &TProgressBar::SetMin);
        P.Add("Max", &TProgressBar::Max, &TProgressBar::SetMax);
        P.Add("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
        P.Add("Step", &TProgressBar::Step, &TProgressBar::SetStep);
    });

} // namespace

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    FColor = clBtnFace;
    SetTabStop(false);
    SetBounds(0, 0, 17, 25);
}

TCustomUpDown::~TCustomUpDown() = default;

void TCustomUpDown::SetMin(int Value)
{
    if (FMin == Value)
        return;
    FMin = Value;
    SetPosition(FPosition);
}

void TCustomUpDown::SetMax(int Value)
{
    if (FMax == Value)
        return;
    FMax = Value;
    SetPosition(FPosition);
}

void TCustomUpDown::SetPosition(int Value)
{
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    FPosition = std::clamp(Value, Low, High);
}

void TCustomUpDown::SetOrientation(TUDOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    Invalidate();
}

TUDBtnType TCustomUpDown::ButtonAt(int X, int Y) const
{
    if (FOrientation == udVertical)
        return Y < Height() / 2 ? btNext : btPrev;
    return X >= Width() / 2 ? btNext : btPrev;
}

void TCustomUpDown::Click(TUDBtnType Button)
{
    if (OnClick)
        OnClick(this, Button);
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    const TUDBtnType Which = ButtonAt(X, Y);
    FPressed = Which == btNext ? 1 : -1;
    Invalidate();
    const long long Step = Which == btNext ? FIncrement : -static_cast<long long>(FIncrement);
    const long long Wanted = FPosition + Step;
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    if (Wanted > High)
        FPosition = FWrap ? Low : High;
    else if (Wanted < Low)
        FPosition = FWrap ? High : Low;
    else
        FPosition = static_cast<int>(Wanted);
    Click(Which);
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && FPressed != 0) {
        FPressed = 0;
        Invalidate();
    }
}

void TCustomUpDown::PaintHalf(const TRect& R, bool Down, TUDBtnType Button)
{
    TCanvas* const C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    TRect Edge = R;
    DrawEdge(C->Handle(), Edge, Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    // A small filled triangle pointing the way the half steps.
    const TColor Arrow = Enabled() ? clBtnText : clGrayText;
    C->Pen()->SetColor(Arrow);
    C->Brush()->SetColor(Arrow);
    const int Shift = Down ? 1 : 0;
    const int CX = (R.Left + R.Right) / 2 + Shift;
    const int CY = (R.Top + R.Bottom) / 2 + Shift;
    const int Size = std::max(2, std::min(R.Width(), R.Height()) / 3);
    if (FOrientation == udVertical) {
        const int Apex = Button == btNext ? CY - Size / 2 : CY + Size / 2;
        const int Base = Button == btNext ? Apex + Size : Apex - Size;
        C->Polygon({TPoint(CX - Size, Base), TPoint(CX + Size, Base), TPoint(CX, Apex)});
    } else {
        const int Apex = Button == btNext ? CX + Size / 2 : CX - Size / 2;
        const int Base = Button == btNext ? Apex - Size : Apex + Size;
        C->Polygon({TPoint(Base, CY - Size), TPoint(Base, CY + Size), TPoint(Apex, CY)});
    }
}

void TCustomUpDown::Paint()
{
    const int W = Width();
    const int H = Height();
    if (FOrientation == udVertical) {
        PaintHalf(TRect(0, 0, W, H / 2), NextDown(), btNext);
        PaintHalf(TRect(0, H / 2, W, H), PrevDown(), btPrev);
    } else {
        PaintHalf(TRect(0, 0, W / 2, H), PrevDown(), btPrev);
        PaintHalf(TRect(W / 2, 0, W, H), NextDown(), btNext);
    }
}

namespace {

const bool UpDownRegistered =
    RegisterEnum<TUDBtnType>("TUDBtnType", {"btNext", "btPrev"}) &&
    RegisterEnum<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"}) &&
    RegisterClass<TCustomUpDown, TCustomControl>([](TProperties<TCustomUpDown>& P) {
        P.Add("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin);
        P.Add("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax);
        P.Add("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition);
        P.Add("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement);
        P.Add("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap);
        P.Add("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation);
        P.Add("OnClick", &TCustomUpDown::OnClick);
    }) &&
    RegisterClass<TUpDown, TCustomUpDown>();

} // namespace
