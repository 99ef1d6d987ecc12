#pragma once

// Colour conversions between RGB and hue-saturation-lightness, in reals (0..1) and in the
// integer range of the system colour dialog (hue 0..239, saturation and lightness 0..240).

#include "platform/Graphics.h"

namespace Hslutils {

// Full scale of the integer range; hue is scaled by HSLRange - 1.
constexpr int HSLRange = 240;

TColor HSLtoRGB(double H, double S, double L);
// The colour value is taken as stored (a system colour constant is not resolved).
void RGBtoHSL(TColor RGB, double& H, double& S, double& L);

TColor HSLRangeToRGB(int H, int S, int L);
void RGBtoHSLRange(TColor RGB, int& H, int& S, int& L);

} // namespace Hslutils
