#include "controls/Flatutilitys.h"

#include "controls/Hslutils.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <memory>
#include <vector>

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

TBitmap* CreateDisabledBitmap(TBitmap* Bitmap, TColor MaskColor, TColor BackColor,
                              TColor HighlightColor, TColor ShadowColor, bool WithHighlight)
{
    const int Width = Bitmap->Width();
    const int Height = Bitmap->Height();
    auto Result = std::make_unique<TBitmap>();
    Result->SetSize(Width, Height);
    TCanvas* const Target = Result->Canvas();
    Target->Brush()->SetColor(BackColor);
    Target->FillRect(TRect(0, 0, Width, Height));
    // The mask: where the source shows its shape.
    const TColor Mask = TColor(ColorToRGB(MaskColor));
    std::vector<bool> Shape(static_cast<std::size_t>(Width) * Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Shape[std::size_t(Y) * Width + X] = Bitmap->Canvas()->Pixels(X, Y) != Mask;
    const auto Stamp = [&](int Offset, TColor Color) {
        const TColor Rgb = TColor(ColorToRGB(Color));
        for (int Y = 0; Y + Offset < Height; ++Y)
            for (int X = 0; X + Offset < Width; ++X)
                if (Shape[std::size_t(Y) * Width + X])
                    Target->SetPixels(X + Offset, Y + Offset, Rgb);
    };
    if (WithHighlight)
        Stamp(1, HighlightColor);
    Stamp(0, ShadowColor);
    return Result.release();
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
