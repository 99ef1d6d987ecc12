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
