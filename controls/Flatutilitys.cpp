#include "controls/Flatutilitys.h"

#include "controls/Hslutils.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace Flatutilitys {

TColor CalcAdvancedColor(TColor From, TColor Fallback, TAdvColors Percent, TColorCalcType Kind)
{
    if (Percent == 0)
        return Fallback;
    int H = 0;
    int S = 0;
    int L = 0;
    Hslutils::RGBtoHSLRange(ColorToRGB(From), H, S, L);
    L += 10;
    // Capped at the range's top: a cap of 100 would turn a lightened white into grey.
    if (Kind == lighten)
        L = std::min(L + Percent, Hslutils::HSLRange);
    else
        L = std::max(L - Percent, 0);
    return Hslutils::HSLRangeToRGB(H, S, L);
}

Word Min(Word A, Word B)
{
    return A < B ? A : B;
}

void GetFontMetrics(TFont* Font, TTextMetric& Metrics)
{
    TBitmap Screen;
    Screen.Canvas()->Font()->Assign(Font);
    GetTextMetrics(Screen.Canvas()->Handle(), &Metrics);
}

int GetFontHeight(TFont* Font)
{
    TTextMetric Metrics;
    GetFontMetrics(Font, Metrics);
    return static_cast<int>(Round(Metrics.tmHeight + Metrics.tmHeight / 8.0));
}

bool RectInRect(const TRect& R1, const TRect& R2)
{
    return R1.Left < R2.Right && R2.Left < R1.Right && R1.Top < R2.Bottom && R2.Top < R1.Bottom;
}

} // namespace Flatutilitys
