/*
 * Converts colours between RGB and hue-luminance-saturation, once as real triples in 0..1 and once
 * as bytes on the 0..HLSMax scale. On top of these it builds highlight and shadow colours for a
 * face colour, gamma-corrects colour-table entries, and reads, writes and remaps the colour tables
 * and pixels of bitmaps. The real conversions check their input with CheckRange and throw
 * EColorConv. Get3DColors sends its shadow through RGB2HLS and back through HLS2RGB. Packed
 * colours keep red in the low byte, green in the next byte and blue in the third.
 */
#include "controls/Rrcolors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Rrcolors {

namespace {

const char* const HLSNames[3] = {"Hue", "Luminance", "Saturation"};
const char* const RGBNames[3] = {"Red", "Green", "Blue"};

// Two values this close count as equal (greys, hexagon edges).
constexpr double Tolerance = 1e-8;

// The test is negated so that a NaN component is rejected too, because every comparison with NaN
// is false.
void CheckRange(const TColorVector& Vector, const char* const Names[3], const char* Routine)
{
    for (int I = 0; I < 3; ++I)
        if (!(Vector[I] >= 0 && Vector[I] <= 1))
            throw EColorConv(AnsiString(Routine) + ": 0 <= " + Names[I] + " value <= 1 required");
}

// Corners of the hue hexagon in the cube -1..1: red, yellow, green, cyan, blue, magenta.
constexpr double HueCorners[6][3] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1}};

Byte RedOf(LongWord Value) { return Byte(Value & 0xFF); }
Byte GreenOf(LongWord Value) { return Byte((Value >> 8) & 0xFF); }
Byte BlueOf(LongWord Value) { return Byte((Value >> 16) & 0xFF); }

// Out-of-range results of out-of-range input saturate instead of wrapping around.
Byte ClampByte(int Value)
{
    return static_cast<Byte>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
}

TColor FromChannels(Byte R, Byte G, Byte B)
{
    return static_cast<TColor>(LongWord(R) | (LongWord(G) << 8) | (LongWord(B) << 16));
}

// Integer ramp for one channel: it starts at N1 at hue 0, rises to N2 by HLSMax/6 (40), stays at
// N2 until HLSMax/2 (120), and falls back to N1 by 160. Adding HLSMax/12 rounds each division by
// 40 to the nearest value.
int HueToValue(int N1, int N2, int Hue)
{
    // C++ % keeps the sign of a negative hue, so a second % is needed: the blue channel's H - 80
    // for H = 50 becomes -30 and then 210.
    Hue = ((Hue % HLSMax) + HLSMax) % HLSMax;
    if (Hue < HLSMax / 6)
        return N1 + ((N2 - N1) * Hue + HLSMax / 12) / (HLSMax / 6);
    if (Hue < HLSMax / 2)
        return N2;
    if (Hue < HLSMax * 2 / 3)
        return N1 + ((N2 - N1) * (HLSMax * 2 / 3 - Hue) + HLSMax / 12) / (HLSMax / 6);
    return N1;
}

Byte ScaleToByte(int Value)
{
    // Rounds 0..HLSMax onto 0..255; for example, 120 gives (30600 + 120) / 240 = 128.
    return ClampByte((Value * 255 + HLSMax / 2) / HLSMax);
}

} // namespace

void HLS2RGB(const TColorVector& HLS, TColorVector& RGB)
{
    CheckRange(HLS, HLSNames, "HLS2RGB");
    const double Hue = HLS[0];
    const double Luminance = HLS[1];
    const double Saturation = HLS[2];

    const double Sixth = Hue * 6;
    const int I = static_cast<int>(std::trunc(Sixth)) % 6;
    const int J = (I + 1) % 6;
    const double F = Sixth - std::trunc(Sixth);
    TColorVector Result;
    for (int C = 0; C < 3; ++C) {
        double Value = HueCorners[I][C] + (HueCorners[J][C] - HueCorners[I][C]) * F;
        Value *= Saturation;
        // The corner value, in -1..1 and already scaled by saturation, is mapped onto 0..2L for
        // dark colours and onto 2L-1..1 for light ones. Hue 0, L 0.5, S 1 gives (1, -1, -1) and
        // then (1, 0, 0).
        if (Luminance <= 0.5)
            Value = (Value + 1) * Luminance;
        else
            Value = (1 - Luminance) * Value + Luminance;
        Result[C] = Value < 0 ? 0 : Value > 1 ? 1 : Value;
    }
    RGB = Result;
}

void RGB2HLS(const TColorVector& RGB, TColorVector& HLS)
{
    CheckRange(RGB, RGBNames, "RGB2HLS");
    const double R = RGB[0];
    const double G = RGB[1];
    const double B = RGB[2];
    const double Mx = std::max({R, G, B});
    const double Mn = std::min({R, G, B});
    const double Luminance = (Mx + Mn) / 2;
    // A grey within Tolerance gets hue 0 and saturation 0, which also keeps a zero Delta out of
    // the divisions below.
    if (Mx - Mn < Tolerance) {
        HLS = {0, Luminance, 0};
        return;
    }
    const double Delta = Mx - Mn;
    const double Saturation =
        Luminance <= 0.5 ? Delta / (2 * Luminance) : Delta / (2 * (1 - Luminance));
    double Hue;
    // The largest channel chooses the hue sector. For example, (1, 0.5, 0) gives L 0.5, saturation
    // 1 and hue 0.5 / 1 / 6 = 1/12. A negative red-sector hue wraps to the top of 0..1.
    if (R == Mx) {
        Hue = (G - B) / Delta / 6;
        if (Hue < 0)
            Hue += 1;
    } else if (G == Mx) {
        Hue = (2 + (B - R) / Delta) / 6;
    } else {
        Hue = (4 + (R - G) / Delta) / 6;
    }
    // The cap keeps saturation within the 0..1 range that the input check of HLS2RGB demands.
    HLS = {Hue, Luminance, Saturation > 1 ? 1 : Saturation};
}

TColor HLStoRGB(Byte Hue, Byte Luminance, Byte Saturation)
{
    const int H = Hue;
    const int L = Luminance;
    const int S = Saturation;
    // A grey's luminance is scaled by a truncating 255/HLSMax, so 240 gives 255.
    if (S == 0) {
        const Byte Grey = ClampByte(L * 255 / HLSMax);
        return FromChannels(Grey, Grey, Grey);
    }
    // M2 is the upper channel level and M1 = 2L - M2 is the lower one. For H 0, L 120, S 240, M2 =
    // 57720 / 240 = 240 and M1 = 0. Red (hue H + 80) then gets N2, which scales to 255, while
    // green and blue get 0.
    const int M2 = L <= HLSMax / 2 ? (L * (HLSMax + S) + HLSMax / 2) / HLSMax
                                   : L + S - (L * S + HLSMax / 2) / HLSMax;
    const int M1 = 2 * L - M2;
    return FromChannels(ScaleToByte(HueToValue(M1, M2, H + HLSMax / 3)),
                        ScaleToByte(HueToValue(M1, M2, H)),
                        ScaleToByte(HueToValue(M1, M2, H - HLSMax / 3)));
}

void RGBtoHLS(LongWord RGB, Byte& Hue, Byte& Luminance, Byte& Saturation)
{
    const int R = RedOf(RGB);
    const int G = GreenOf(RGB);
    const int B = BlueOf(RGB);
    const int Mx = std::max({R, G, B});
    const int Mn = std::min({R, G, B});
    // Luminance is rounded onto 0..HLSMax: pure red gives (61200 + 255) / 510 = 120.
    const int L = ((Mx + Mn) * HLSMax + 255) / 510;
    if (Mx == Mn) {
        Hue = HLSUndefined;
        Luminance = static_cast<Byte>(L);
        Saturation = 0;
        return;
    }
    const int D = Mx - Mn;
    const int S = L <= HLSMax / 2 ? (D * HLSMax + (Mx + Mn) / 2) / (Mx + Mn)
                                  : (D * HLSMax + (510 - Mx - Mn) / 2) / (510 - Mx - Mn);
    // Each value is the channel's distance below the maximum, scaled so that one hue sector spans
    // HLSMax/6 = 40. For pure red, Rd = 0 and Gd = Bd = 40, so H = 0.
    const int Rd = ((Mx - R) * (HLSMax / 6) + D / 2) / D;
    const int Gd = ((Mx - G) * (HLSMax / 6) + D / 2) / D;
    const int Bd = ((Mx - B) * (HLSMax / 6) + D / 2) / D;
    int H;
    if (R == Mx)
        H = Bd - Gd;
    else if (G == Mx)
        H = HLSMax / 3 + Rd - Bd;
    else
        H = HLSMax * 2 / 3 + Gd - Rd;
    // The red sector can go negative: magenta (255, 0, 255) gives Bd - Gd = -40, which wraps to
    // 200.
    H = ((H % HLSMax) + HLSMax) % HLSMax;
    Hue = static_cast<Byte>(H);
    Luminance = static_cast<Byte>(L);
    Saturation = static_cast<Byte>(S);
}

void Get3DColors(TColor FaceColor, TColor& HighlightColor, TColor& ShadowColor,
                 float HighlightFactor, float ShadowFactor)
{
    const LongWord Face = static_cast<LongWord>(ColorToRGB(FaceColor));
    const Byte Channels[3] = {RedOf(Face), GreenOf(Face), BlueOf(Face)};

    Byte Light[3];
    // Each channel moves towards white by 255 - Round((256 - c) * HighlightFactor), and only the
    // low byte is kept. For example, 128 with factor 0.5 gives 191.
    for (int C = 0; C < 3; ++C)
        Light[C] = static_cast<Byte>((255 - Round((256 - Channels[C]) * double(HighlightFactor))) & 0xFF);
    HighlightColor = FromChannels(Light[0], Light[1], Light[2]);

    TColorVector HLS;
    RGB2HLS({Channels[0] / 255.0, Channels[1] / 255.0, Channels[2] / 255.0}, HLS);
    HLS[1] *= double(ShadowFactor);
    // A factor above 1 must not push the luminance out of the model.
    if (HLS[1] > 1)
        HLS[1] = 1;
    else if (HLS[1] < 0)
        HLS[1] = 0;
    TColorVector RGB;
    HLS2RGB(HLS, RGB);
    // HLS2RGB has already clamped each component to 0..1, so the products stay within 0..255.
    ShadowColor = FromChannels(static_cast<Byte>(Round(RGB[0] * 255)),
                               static_cast<Byte>(Round(RGB[1] * 255)),
                               static_cast<Byte>(Round(RGB[2] * 255)));
}

void GammaCorrection(float Gamma, RGBQUAD* Table, int LastIndex)
{
    if (!(Gamma > 0))
        return; // no exponent 1/gamma exists
    const double Exponent = 1.0 / double(Gamma);
    // Each channel c becomes Round(255 * (c / 255)^(1 / Gamma)), clamped to a byte; gamma 2 takes
    // 64 to 128. The reserved byte is left as it is.
    auto Correct = [Exponent](Byte& Channel) {
        const Int64 Value = Round(255.0 * std::pow(Channel / 255.0, Exponent));
        Channel = static_cast<Byte>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
    };
    // LastIndex is inclusive, and a negative value changes nothing.
    for (int I = 0; I <= LastIndex; ++I) {
        Correct(Table[I].rgbBlue);
        Correct(Table[I].rgbGreen);
        Correct(Table[I].rgbRed);
    }
}

namespace {

void RequireImage(TBitmap* Bitmap)
{
    if (!Bitmap || Bitmap->Empty())
        throw EOutOfResources("The handle is invalid");
}

// The entries FirstIndex.. of the table that Count asks for and the table holds.
int TableSpan(TBitmap* Bitmap, int FirstIndex, int Count)
{
    const int Size = Bitmap->PaletteSize();
    // A start outside the table or a non-positive count reads nothing. A 16-entry table with
    // FirstIndex 10 and Count 10 gives 6.
    if (FirstIndex < 0 || Count <= 0 || FirstIndex >= Size)
        return 0;
    return std::min(Count, Size - FirstIndex);
}

LongWord Packed555(LongWord Color)
{
    // Keeps the top 5 bits of each channel, with red in bits 10..14. Packed565 differs only in
    // keeping 6 bits of green.
    return ((GetRValue(Color) >> 3) << 10) | ((GetGValue(Color) >> 3) << 5) | (GetBValue(Color) >> 3);
}

LongWord Packed565(LongWord Color)
{
    return ((GetRValue(Color) >> 3) << 11) | ((GetGValue(Color) >> 2) << 5) | (GetBValue(Color) >> 3);
}

} // namespace

int GetBitmapColors(TBitmap* Bitmap, TColor* Colors, int FirstIndex, int Count)
{
    RequireImage(Bitmap);
    const int Span = TableSpan(Bitmap, FirstIndex, Count);
    for (int I = 0; I < Span; ++I)
        Colors[I] = Bitmap->PaletteColor(FirstIndex + I);
    return Span;
}

int SetBitmapColors(TBitmap* Bitmap, const TColor* Colors, int FirstIndex, int Count)
{
    RequireImage(Bitmap);
    const int Span = TableSpan(Bitmap, FirstIndex, Count);
    for (int I = 0; I < Span; ++I)
        Bitmap->SetPaletteColor(FirstIndex + I, ColorToRGB(Colors[I]));
    return Span;
}

int GetBmpBitsPerPixel(TBitmap* Bitmap)
{
    switch (Bitmap->PixelFormat()) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32; // the device format is 32-bit here
    }
}

void MapBitmapColors(TBitmap* Bitmap, const TColor* OldColors, int LastOld,
                     const TColor* NewColors, int LastNew)
{
    // LastOld and LastNew are last indices, so 2 and 4 give 3 pairs.
    const int Pairs = std::min(LastOld, LastNew) + 1;
    if (Pairs <= 0 || !Bitmap || Bitmap->Empty())
        return;
    std::vector<LongWord> Old(Pairs);
    std::vector<LongWord> New(Pairs);
    for (int I = 0; I < Pairs; ++I) {
        Old[I] = static_cast<LongWord>(ColorToRGB(OldColors[I]));
        New[I] = static_cast<LongWord>(ColorToRGB(NewColors[I]));
    }
    // When OldColors repeats a colour, the first matching pair wins.
    auto Find = [&](LongWord Color) {
        for (int I = 0; I < Pairs; ++I)
            if (Old[I] == Color)
                return I;
        return -1;
    };

    const TPixelFormat Format = Bitmap->PixelFormat();
    // Indexed bitmaps change only their colour table. Pixel indices stay, so every pixel that uses
    // a matched entry changes at once.
    if (Format == pf1bit || Format == pf4bit || Format == pf8bit) {
        for (int Index = 0; Index < Bitmap->PaletteSize(); ++Index) {
            const int Match = Find(static_cast<LongWord>(Bitmap->PaletteColor(Index)));
            if (Match >= 0)
                Bitmap->SetPaletteColor(Index, static_cast<TColor>(New[Match]));
        }
        return;
    }
    const int Width = Bitmap->Width();
    for (int Y = 0; Y < Bitmap->Height(); ++Y) {
        Byte* Line = static_cast<Byte*>(Bitmap->ScanLine(Y));
        for (int X = 0; X < Width; ++X) {
            if (Format == pf15bit || Format == pf16bit) {
                auto Pack = Format == pf15bit ? Packed555 : Packed565;
                Byte* Pixel = Line + 2 * X;
                // The pixel is a little-endian word compared with the old colour packed the same
                // way, so every RGB colour that shares the kept top bits matches.
                const LongWord Value = Pixel[0] | (LongWord(Pixel[1]) << 8);
                for (int I = 0; I < Pairs; ++I)
                    if (Pack(Old[I]) == Value) {
                        const LongWord Result = Pack(New[I]);
                        Pixel[0] = Byte(Result & 0xFF);
                        Pixel[1] = Byte(Result >> 8);
                        break;
                    }
                continue;
            }
            // 24-bit pixels take 3 bytes and every other format is walked as 4. The bytes lie in
            // blue, green, red order, and a fourth byte is left untouched.
            Byte* Pixel = Line + (Format == pf24bit ? 3 : 4) * X;
            const int Match = Find(RGB(Pixel[2], Pixel[1], Pixel[0]));
            if (Match >= 0) {
                Pixel[0] = GetBValue(New[Match]);
                Pixel[1] = GetGValue(New[Match]);
                Pixel[2] = GetRValue(New[Match]);
            }
        }
    }
}

} // namespace Rrcolors
