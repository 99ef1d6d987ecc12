#pragma once

// Colour models for drawing: RGB <-> hue-luminance-saturation (reals 0..1 and bytes 0..240),
// the highlight and shadow of a face colour, gamma correction of colour tables, and the colour
// tables and pixels of bitmaps.

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <array>

namespace Rrcolors {

// Raised by the real-number conversions for a component outside 0..1.
class EColorConv : public Exception
{
public:
    using Exception::Exception;
};

// RGB: red, green, blue. HLS: hue, luminance, saturation. Each 0..1.
using TColorVector = std::array<double, 3>;

// Full scale of the integer model; a grey has hue HLSUndefined.
constexpr int HLSMax = 240;
constexpr int HLSUndefined = HLSMax * 2 / 3;

void HLS2RGB(const TColorVector& HLS, TColorVector& RGB);
void RGB2HLS(const TColorVector& RGB, TColorVector& HLS);

TColor HLStoRGB(Byte Hue, Byte Luminance, Byte Saturation);
void RGBtoHLS(LongWord RGB, Byte& Hue, Byte& Luminance, Byte& Saturation);

// System colour constants are resolved first. The highlight brightens each channel by
// HighlightFactor; the shadow scales the luminance by ShadowFactor.
void Get3DColors(TColor FaceColor, TColor& HighlightColor, TColor& ShadowColor,
                 float HighlightFactor, float ShadowFactor);

// One entry of a bitmap's colour table, in the Win32 layout.
struct RGBQUAD
{
    Byte rgbBlue = 0;
    Byte rgbGreen = 0;
    Byte rgbRed = 0;
    Byte rgbReserved = 0;
};

// Entries 0..LastIndex of Table; a gamma of 0 or less leaves the table as it is.
void GammaCorrection(float Gamma, RGBQUAD* Table, int LastIndex);

// Colour table entries of an indexed bitmap (1, 4 or 8 bits); the count actually read or
// written, 0 for a bitmap without a table. EOutOfResources for an empty bitmap.
int GetBitmapColors(TBitmap* Bitmap, TColor* Colors, int FirstIndex, int Count);
int SetBitmapColors(TBitmap* Bitmap, const TColor* Colors, int FirstIndex, int Count);
// 1, 4, 8, 15, 16, 24 or 32.
int GetBmpBitsPerPixel(TBitmap* Bitmap);
// Every pixel (or, for indexed bitmaps, every table entry) equal to OldColors[i] becomes
// NewColors[i]; lists of different lengths are paired up to the shorter one.
void MapBitmapColors(TBitmap* Bitmap, const TColor* OldColors, int LastOld,
                     const TColor* NewColors, int LastNew);

} // namespace Rrcolors
