/*
 * Paints the gauge control: a filled frame, then a bar, pie or needle for the share of the range
 * that Progress has reached, then the percentage as text; it also registers its properties so
 * designs can set them. Every setter stores its value and invalidates, so each change costs one
 * repaint. The range setters keep MinValue below MaxValue, which is what lets PercentDone,
 * PaintBar and the round kinds divide by the range. Progress may lie outside the range and is
 * clamped only when it is read for drawing.
 */
#include "platform/Gauges.h"

#include "platform/TypInfo.h"

#include <algorithm>
#include <cmath>

TCGauge::TCGauge(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Paint covers every client pixel (the frame plus the BackColor fill), which matches the
    // opaque flag.
    FControlStyle << csReplicatable << csOpaque;
    SetBounds(0, 0, 100, 100);
}

TCGauge::~TCGauge() = default;

void TCGauge::SetMinValue(int Value)
{
    // A minimum equal to or above the maximum is dropped, so the range is always at least 1 wide;
    // with MaxValue 100, for example, SetMinValue(100) leaves MinValue as it was.
    if (Value == FMinValue || Value >= FMaxValue)
        return;
    FMinValue = Value;
    Invalidate();
}

void TCGauge::SetMaxValue(int Value)
{
    // 0 (and anything not above the minimum) would leave no range: the old maximum stays.
    if (Value == FMaxValue || Value == 0 || Value <= FMinValue)
        return;
    FMaxValue = Value;
    Invalidate();
}

void TCGauge::SetProgress(int Value)
{
    if (Value == FProgress)
        return;
    FProgress = Value;
    Invalidate();
}

int TCGauge::ClampedProgress() const
{
    // Progress is stored as set, and AddProgress can push it past either end; drawing and
    // PercentDone read it clamped, so 250 in 0..200 reads as 200.
    return std::clamp(FProgress, FMinValue, FMaxValue);
}

int TCGauge::PercentDone() const
{
    // The range is widened to 64 bits so the subtraction cannot overflow at extreme limits.
    // Worked: MinValue 0, MaxValue 200, Progress 50 gives 50 * 100 / 200 = 25; a Progress of 250
    // is clamped to 200 and gives 100.
    const long long Range = static_cast<long long>(FMaxValue) - FMinValue;
    return static_cast<int>((static_cast<long long>(ClampedProgress()) - FMinValue) * 100 / Range);
}

void TCGauge::SetForeColor(TColor Value)
{
    if (Value == FForeColor)
        return;
    FForeColor = Value;
    Invalidate();
}

void TCGauge::SetBackColor(TColor Value)
{
    if (Value == FBackColor)
        return;
    FBackColor = Value;
    Invalidate();
}

void TCGauge::SetKind(TCGaugeKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    Invalidate();
}

void TCGauge::SetShowText(bool Value)
{
    if (Value == FShowText)
        return;
    FShowText = Value;
    Invalidate();
}

void TCGauge::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    Invalidate();
}

void TCGauge::Paint()
{
    TCanvas* const C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    // A single border takes one black pixel on each side, and the contents are drawn in what is
    // left.
    if (FBorderStyle == bsSingle) {
        C->Brush()->SetColor(clBlack);
        C->FrameRect(R);
        InflateRect(R, -1, -1);
    }
    C->Brush()->SetColor(FBackColor);
    C->FillRect(R);
    switch (FKind) {
    case gkHorizontalBar:
    case gkVerticalBar:
        PaintBar(C, R, FKind == gkVerticalBar);
        break;
    case gkPie:
    case gkNeedle: {
        // Round kinds: a filled sector (pie) or a needle from the centre, counter-clockwise
        // from the right as the share grows.
        const long long Range = static_cast<long long>(FMaxValue) - FMinValue;
        const double Share = double(ClampedProgress() - FMinValue) / double(Range);
        const int CX = (R.Left + R.Right) / 2;
        const int CY = (R.Top + R.Bottom) / 2;
        const double Angle = Share * 2 * 3.14159265358979323846;
        // The end point only gives Pie a direction, so it is placed a full width and height from
        // the centre and may lie outside R.
        const int EX = CX + static_cast<int>(R.Width() * std::cos(Angle));
        const int EY = CY - static_cast<int>(R.Height() * std::sin(Angle));
        C->Pen()->SetColor(FForeColor);
        C->Brush()->SetColor(FForeColor);
        if (FKind == gkNeedle) {
            C->MoveTo(CX, CY);
            // The needle reaches half the width and height, that is, the rim of the inscribed
            // ellipse.
            C->LineTo(CX + static_cast<int>(R.Width() / 2 * std::cos(Angle)),
                      CY - static_cast<int>(R.Height() / 2 * std::sin(Angle)));
        } else if (Share >= 1.0) {
            C->Ellipse(R);
        } else if (Share > 0.0) {
            C->Pie(R.Left, R.Top, R.Right, R.Bottom, R.Right, CY, EX, EY);
        }
        break;
    }
    case gkText:
        // Text-only gauges show just the frame, the background and the percentage.
        break;
    }
    if (FShowText)
        PaintText(C, R);
}

void TCGauge::PaintBar(TCanvas* C, const TRect& R, bool Vertical)
{
    const long long Range = static_cast<long long>(FMaxValue) - FMinValue;
    const long long Done = static_cast<long long>(ClampedProgress()) - FMinValue;
    C->Brush()->SetColor(FForeColor);
    if (Vertical) {
        // Worked: a 100-pixel-high gauge with a border has 98 inner rows; Progress 50 of 0..200
        // fills 50 * 98 / 200 = 24 rows, counted up from the bottom.
        const int Fill = static_cast<int>(Done * R.Height() / Range);
        C->FillRect(TRect(R.Left, R.Bottom - Fill, R.Right, R.Bottom));
    } else {
        const int Fill = static_cast<int>(Done * R.Width() / Range);
        C->FillRect(TRect(R.Left, R.Top, R.Left + Fill, R.Bottom));
    }
}

void TCGauge::PaintText(TCanvas* C, const TRect& R)
{
    const AnsiString Text = AnsiString(PercentDone()) + "%";
    C->Font()->Assign(Font());
    // A clear brush keeps the bar behind the text visible; the text uses the control's own font.
    C->Brush()->SetStyle(bsClear);
    TRect Area = R;
    DrawText(C->Handle(), Text, -1, &Area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

namespace {

// Registered during static initialisation. The enum names follow the declaration order, and both
// colours are typed as TColor so designs can name them.
const bool GaugeRegistered =
    RegisterEnum<TCGaugeKind>("TCGaugeKind", {"gkText", "gkHorizontalBar", "gkVerticalBar",
                                              "gkPie", "gkNeedle"}) &&
    RegisterClass<TCGauge, TGraphicControl>([](TProperties<TCGauge>& P) {
        P.Add("MinValue", &TCGauge::MinValue, &TCGauge::SetMinValue);
        P.Add("MaxValue", &TCGauge::MaxValue, &TCGauge::SetMaxValue);
        P.Add("Progress", &TCGauge::Progress, &TCGauge::SetProgress);
        P.Add("ForeColor", &TCGauge::ForeColor, &TCGauge::SetForeColor)
            .WithType(ColorTypeInfo());
        P.Add("BackColor", &TCGauge::BackColor, &TCGauge::SetBackColor)
            .WithType(ColorTypeInfo());
        P.Add("Kind", &TCGauge::Kind, &TCGauge::SetKind);
        P.Add("ShowText", &TCGauge::ShowText, &TCGauge::SetShowText);
        P.Add("BorderStyle", &TCGauge::BorderStyle, &TCGauge::SetBorderStyle);
    });

} // namespace
