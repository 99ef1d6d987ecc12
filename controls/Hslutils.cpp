/*
 * Converts between RGB colour values, packed with red in the low byte, and
 * hue-saturation-lightness, using the usual two-constant HSL formulas with every component in
 * 0..1. The range functions scale those reals to and from integers, hue by HSLRange - 1 and the
 * other two by HSLRange.
 */
#include "controls/Hslutils.h"

namespace Hslutils {

namespace {

// Out-of-range input (a lightness above the range) saturates instead of wrapping around.
Byte ToChannel(double Value)
{
    const Int64 Channel = Round(255.0 * Value);
    return static_cast<Byte>(Channel < 0 ? 0 : Channel > 255 ? 255 : Channel);
}

double HueToValue(double M1, double M2, double Hue)
{
    // Hue arrives shifted by at most a third either way, so a single wrap brings it back into
    // 0..1.
    if (Hue < 0)
        Hue += 1;
    else if (Hue > 1)
        Hue -= 1;
    if (6 * Hue < 1)
        return M1 + (M2 - M1) * Hue * 6;
    if (2 * Hue < 1)
        return M2;
    if (3 * Hue < 2)
        return M1 + (M2 - M1) * (2.0 / 3.0 - Hue) * 6;
    return M1;
}

TColor FromChannels(Byte R, Byte G, Byte B)
{
    return static_cast<TColor>(LongWord(R) | (LongWord(G) << 8) | (LongWord(B) << 16));
}

} // namespace

TColor HSLtoRGB(double H, double S, double L)
{
    // Zero saturation means grey: every channel equals the lightness, so L 0.5 gives 128 for each.
    if (S == 0) {
        const Byte Grey = ToChannel(L);
        return FromChannels(Grey, Grey, Grey);
    }
    const double M2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double M1 = 2 * L - M2;
    return FromChannels(ToChannel(HueToValue(M1, M2, H + 1.0 / 3.0)),
                        ToChannel(HueToValue(M1, M2, H)),
                        ToChannel(HueToValue(M1, M2, H - 1.0 / 3.0)));
}

void RGBtoHSL(TColor RGB, double& H, double& S, double& L)
{
    const LongWord Value = static_cast<LongWord>(RGB);
    const double R = double(Value & 0xFF) / 255;
    const double G = double((Value >> 8) & 0xFF) / 255;
    const double B = double((Value >> 16) & 0xFF) / 255;
    const double Mx = Max(R, Max(G, B));
    const double Mn = Min(R, Min(G, B));
    L = (Mx + Mn) / 2;
    // Equal channels mean grey: hue and saturation are zero, and the division by D below is
    // skipped.
    if (Mx == Mn) {
        H = 0;
        S = 0;
        return;
    }
    const double D = Mx - Mn;
    S = L < 0.5 ? D / (Mx + Mn) : D / (2 - Mx - Mn);
    if (R == Mx)
        H = (G - B) / D;
    else if (G == Mx)
        H = 2 + (B - R) / D;
    else
        H = 4 + (R - G) / D;
    // Hue comes in sixths: pure red gives 0, pure green 2/6 and pure blue 4/6; a red leaning
    // towards blue comes out negative and wraps to just below 1.
    H /= 6;
    if (H < 0)
        H += 1;
}

TColor HSLRangeToRGB(int H, int S, int L)
{
    // Hue 239 maps to 1.0, which HueToValue treats the same as 0.
    return HSLtoRGB(double(H) / (HSLRange - 1), double(S) / HSLRange, double(L) / HSLRange);
}

void RGBtoHSLRange(TColor RGB, int& H, int& S, int& L)
{
    double RealH = 0;
    double RealS = 0;
    double RealL = 0;
    RGBtoHSL(RGB, RealH, RealS, RealL);
    H = static_cast<int>(Round(RealH * (HSLRange - 1)));
    S = static_cast<int>(Round(RealS * HSLRange));
    L = static_cast<int>(Round(RealL * HSLRange));
}

} // namespace Hslutils
