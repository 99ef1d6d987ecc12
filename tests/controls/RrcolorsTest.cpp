/*
 * Tests the colour helpers: HLS2RGB and RGB2HLS on unit-range vectors in hue, luminance,
 * saturation order, the integer RGBtoHLS and HLStoRGB on a 0..240 scale, the highlight and shadow
 * of Get3DColors, GammaCorrection over a colour table, and the bitmap colour-table and remapping
 * helpers. Expected TColor values keep red in the low byte.
 */
#include "controls/Rrcolors.h"

#include <gtest/gtest.h>

#include "platform/Graphics.h"

#include <cmath>

using Rrcolors::TColorVector;

namespace {

// Compares all three components to within 1e-9, naming the one that differs.
void ExpectNear(const TColorVector& Actual, const TColorVector& Expected)
{
    for (int I = 0; I < 3; ++I)
        EXPECT_NEAR(Actual[I], Expected[I], 1e-9) << "component " << I;
}

} // namespace

TEST(HLS2RGB, FollowsTheHueHexagon)
{
    struct TRow { TColorVector HLS; TColorVector RGB; };
    // Worked row: at L 0.75 and S 1 the brightest channel is L + S − L·S = 1 and the dullest 2L −
    // 1 = 0.5; hue 0.75 is halfway from blue to magenta, so red is halfway up at 0.75.
    const TRow Rows[] = {
        {{0, 0.5, 1}, {1, 0, 0}},
        {{1.0 / 6, 0.5, 1}, {1, 1, 0}},
        {{1.0 / 3, 0.5, 1}, {0, 1, 0}},
        {{2.0 / 3, 0.25, 1}, {0, 0, 0.5}},
        {{0.75, 0.75, 1}, {0.75, 0.5, 1}},  // halfway blue..magenta, light
        {{1, 0.5, 1}, {1, 0, 0}},           // the circle closes
        {{0.4, 0.3, 0}, {0.3, 0.3, 0.3}},   // no saturation: grey
        {{0.9, 1, 0.7}, {1, 1, 1}},
        {{0.1, 0, 1}, {0, 0, 0}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.HLS[0] << " " << Row.HLS[1] << " " << Row.HLS[2]);
        TColorVector RGB{};
        Rrcolors::HLS2RGB(Row.HLS, RGB);
        ExpectNear(RGB, Row.RGB);
    }
}

TEST(HLS2RGB, RefusesComponentsOutsideTheUnitRangeAndKeepsTheResult)
{
    struct TRow { TColorVector HLS; const char* Message; };
    // Each row breaks one component; the message names it by its slot, which shows the order H, L,
    // S. NaN fails the range check too.
    const TRow Rows[] = {
        {{0.5, 1.2, 0.5}, "HLS2RGB: 0 <= Luminance value <= 1 required"},
        {{-0.01, 0.5, 0.5}, "HLS2RGB: 0 <= Hue value <= 1 required"},
        {{0.5, 0.5, NAN}, "HLS2RGB: 0 <= Saturation value <= 1 required"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Message);
        TColorVector RGB{0.25, 0.5, 0.75};
        try {
            Rrcolors::HLS2RGB(Row.HLS, RGB);
            ADD_FAILURE() << "no exception";
        } catch (const Rrcolors::EColorConv& E) {
            EXPECT_EQ(E.Message(), Row.Message);
        }
        // A refused call must leave the output vector as it was.
        ExpectNear(RGB, {0.25, 0.5, 0.75});
    }
}

TEST(RGB2HLS, RefusesComponentsOutsideTheUnitRange)
{
    TColorVector HLS{};
    try {
        Rrcolors::RGB2HLS({0.5, 1.0001, 0}, HLS);
        ADD_FAILURE() << "no exception";
    } catch (const Rrcolors::EColorConv& E) {
        EXPECT_EQ(E.Message(), "RGB2HLS: 0 <= Green value <= 1 required");
    }
}

TEST(RGB2HLS, KnownColoursAndGreys)
{
    struct TRow { TColorVector RGB; TColorVector HLS; };
    // Greys report 0 for hue and saturation; {1, 0, 0.5} lies between magenta and red at 11/12.
    const TRow Rows[] = {
        {{1, 0, 0}, {0, 0.5, 1}},
        {{1, 1, 0}, {1.0 / 6, 0.5, 1}},
        {{0, 0, 0.5}, {2.0 / 3, 0.25, 1}},
        {{1, 0, 0.5}, {11.0 / 12, 0.5, 1}},
        {{0.3, 0.3, 0.3}, {0, 0.3, 0}},
        {{1, 1, 1}, {0, 1, 0}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.RGB[0] << " " << Row.RGB[1] << " " << Row.RGB[2]);
        TColorVector HLS{};
        Rrcolors::RGB2HLS(Row.RGB, HLS);
        ExpectNear(HLS, Row.HLS);
    }
}

TEST(RGB2HLS, IsTheInverseOfHLS2RGB)
{
    // A grid over the unit cube must convert there and back within 1e-9.
    for (double R = 0; R <= 1; R += 0.125)
        for (double G = 0; G <= 1; G += 0.25)
            for (double B = 0; B <= 1; B += 0.2) {
                SCOPED_TRACE(testing::Message() << R << " " << G << " " << B);
                TColorVector HLS{};
                TColorVector Back{};
                Rrcolors::RGB2HLS({R, G, B}, HLS);
                Rrcolors::HLS2RGB(HLS, Back);
                ExpectNear(Back, {R, G, B});
            }
}

TEST(RGBtoHLS, IntegerModel)
{
    struct TRow { LongWord RGB; int H; int L; int S; };
    // Worked row 0x804020: max 128, min 32; L = 160 × 240 / 510 = 75.3 → 75, S = 96 / 160 × 240 =
    // 144, H = (4 − 32/96) / 6 × 240 = 146.7 → 147. Greys report hue 160.
    const TRow Rows[] = {
        {0x000000, 160, 0, 0},
        {0xFFFFFF, 160, 240, 0},
        {0x808080, 160, 120, 0},
        {0x0000FF, 0, 120, 240},   // red is the low byte
        {0x00FF00, 80, 120, 240},
        {0xFF0000, 160, 120, 240},
        {0xFF00FF, 200, 120, 240},
        {0x804020, 147, 75, 144},  // r 0x20, g 0x40, b 0x80
        {0xC0E0FF, 20, 210, 240},  // light, L above 120
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << std::hex << Row.RGB);
        Byte H = 0;
        Byte L = 0;
        Byte S = 0;
        Rrcolors::RGBtoHLS(Row.RGB, H, L, S);
        EXPECT_EQ(H, Row.H);
        EXPECT_EQ(L, Row.L);
        EXPECT_EQ(S, Row.S);
    }
}

TEST(HLStoRGB, IntegerModel)
{
    struct TRow { int H; int L; int S; LongWord RGB; };
    // Row 147, 75, 144 comes back as 0x803F20, green 0x3F against the 0x40 it came from.
    const TRow Rows[] = {
        {0, 120, 240, 0x0000FF},
        {80, 120, 240, 0x00FF00},
        {160, 120, 240, 0xFF0000},
        {200, 120, 240, 0xFF00FF},
        {40, 60, 240, 0x008080},   // dark yellow: L below half
        {123, 240, 0, 0xFFFFFF},
        {0, 120, 0, 0x7F7F7F},     // grey: L * 255 / 240, truncated
        {147, 75, 144, 0x803F20},  // one step off the colour it came from
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.H << " " << Row.L << " " << Row.S);
        EXPECT_EQ(static_cast<LongWord>(Rrcolors::HLStoRGB(Row.H, Row.L, Row.S)), Row.RGB);
    }
}

TEST(HLStoRGB, RoundTripsWithinTheHueResolution)
{
    // Hue steps of 1/240 of a circle let each channel come back up to 4 off.
    for (LongWord R = 0; R < 256; R += 51)
        for (LongWord G = 0; G < 256; G += 85)
            for (LongWord B = 0; B < 256; B += 15) {
                // Red in the low byte, then green, then blue.
                const LongWord RGB = R | (G << 8) | (B << 16);
                SCOPED_TRACE(testing::Message() << std::hex << RGB);
                Byte H = 0;
                Byte L = 0;
                Byte S = 0;
                Rrcolors::RGBtoHLS(RGB, H, L, S);
                const LongWord Back = static_cast<LongWord>(Rrcolors::HLStoRGB(H, L, S));
                for (int Shift : {0, 8, 16})
                    EXPECT_NEAR(int((Back >> Shift) & 0xFF), int((RGB >> Shift) & 0xFF), 4);
            }
}

TEST(Get3DColors, BrightensByChannelAndDarkensByLuminance)
{
    struct TRow { TColor Face; float Light; float Dark; LongWord Highlight; LongWord Shadow; };
    // Highlights rise per channel, e.g. 128 + 127 × 0.5 = 191.5 → 0xBF; shadows scale the
    // luminance, e.g. lime's 255 × 0.4 = 102 = 0x66 in its only channel.
    const TRow Rows[] = {
        // face luminance 128/255 * 0.6 = 0.3012 -> 76.8
        {0x808080, 0.5f, 0.6f, 0xBFBFBF, 0x4D4D4D},
        // the meters' unlit zones at contrast 6: lime at 0.4 of its luminance
        {clLime, 0.4f, 0.4f, 0x99FF99, 0x006600},
        {clRed, 0.4f, 0.4f, 0x9999FF, 0x000066},
        // system colours are resolved first (button face F0F0F0)
        {clBtnFace, 0.5f, 0.6f, 0xF7F7F7, 0x909090},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << std::hex << Row.Face);
        TColor Highlight = clNone;
        TColor Shadow = clNone;
        Rrcolors::Get3DColors(Row.Face, Highlight, Shadow, Row.Light, Row.Dark);
        EXPECT_EQ(static_cast<LongWord>(Highlight), Row.Highlight);
        EXPECT_EQ(static_cast<LongWord>(Shadow), Row.Shadow);
    }
}

TEST(GammaCorrection, RaisesEachChannelToOneOverGamma)
{
    Rrcolors::RGBQUAD Table[3] = {{0, 64, 255, 7}, {16, 128, 192, 0}, {64, 64, 64, 0}};

    // The last argument is the last index corrected, inclusive: entries 0 and 1 change, entry 2
    // does not, and the reserved byte is kept.
    Rrcolors::GammaCorrection(2.0f, Table, 1);

    // 255 * sqrt(64 / 255) = 127.75; sqrt(16 / 255) * 255 = 63.87; 192 -> 221.27
    EXPECT_EQ(Table[0].rgbBlue, 0);
    EXPECT_EQ(Table[0].rgbGreen, 128);
    EXPECT_EQ(Table[0].rgbRed, 255);
    EXPECT_EQ(Table[0].rgbReserved, 7);
    EXPECT_EQ(Table[1].rgbBlue, 64);
    // 128 → 255 × √(128/255) = 180.7 → 181.
    EXPECT_EQ(Table[1].rgbGreen, 181);
    EXPECT_EQ(Table[1].rgbRed, 221);
    EXPECT_EQ(Table[2].rgbBlue, 64); // beyond the last index
}

TEST(GammaCorrection, LeavesTheTableAloneForNoGammaOrNoEntries)
{
    // Last index 0 would let entry 0 be corrected, so the unchanged values show zero, negative and
    // NaN gammas are refused; a negative last index corrects nothing either.
    for (float Gamma : {0.0f, -1.5f, NAN}) {
        SCOPED_TRACE(Gamma);
        Rrcolors::RGBQUAD Table[1] = {{10, 20, 30, 0}};
        Rrcolors::GammaCorrection(Gamma, Table, 0);
        EXPECT_EQ(Table[0].rgbBlue, 10);
        EXPECT_EQ(Table[0].rgbGreen, 20);
        EXPECT_EQ(Table[0].rgbRed, 30);
    }
    Rrcolors::RGBQUAD Table[1] = {{10, 20, 30, 0}};
    Rrcolors::GammaCorrection(2.0f, Table, -1);
    EXPECT_EQ(Table[0].rgbRed, 30);
}

TEST(BitmapColors, ReadAndWriteTheColourTable)
{
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetSize(4, 4);
    const TColor Colors[3] = {clRed, clLime, clBtnFace};

    // Returns how many entries it wrote: from 254, only 254 and 255 fit in the 256-entry table.
    EXPECT_EQ(Rrcolors::SetBitmapColors(&Bitmap, Colors, 254, 3), 2); // the table ends at 255
    EXPECT_EQ(Rrcolors::SetBitmapColors(&Bitmap, Colors, 10, 3), 3);
    TColor Read[4] = {};
    EXPECT_EQ(Rrcolors::GetBitmapColors(&Bitmap, Read, 10, 4), 4);
    EXPECT_EQ(Read[0], clRed);
    EXPECT_EQ(Read[1], clLime);
    EXPECT_EQ(Read[2], 0xF0F0F0); // stored as its RGB value

    TBitmap TrueColor;
    TrueColor.SetPixelFormat(pf24bit);
    TrueColor.SetSize(2, 2);
    // A 24-bit bitmap has no colour table, so nothing is read; a bitmap with no pixels makes the
    // call throw EOutOfResources.
    EXPECT_EQ(Rrcolors::GetBitmapColors(&TrueColor, Read, 0, 4), 0);
    TBitmap Empty;
    EXPECT_THROW(Rrcolors::GetBitmapColors(&Empty, Read, 0, 4), EOutOfResources);
}

TEST(BitmapColors, BitsPerPixelOfEachFormat)
{
    struct TRow { TPixelFormat Format; int Bits; };
    // pfDevice reports 32 bits.
    const TRow Rows[] = {{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf15bit, 15},
                         {pf16bit, 16}, {pf24bit, 24}, {pf32bit, 32}, {pfDevice, 32}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Bits);
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(Row.Format);
        Bitmap.SetSize(2, 2);
        EXPECT_EQ(Rrcolors::GetBmpBitsPerPixel(&Bitmap), Row.Bits);
    }
}

TEST(MapBitmapColors, ReplacesPixelsInEveryLayoutUpToTheShorterList)
{
    for (TPixelFormat Format : {pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(Format));
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(Format);
        Bitmap.SetSize(3, 2);
        TCanvas* Canvas = Bitmap.Canvas();
        Canvas->SetPixels(0, 0, clRed);
        Canvas->SetPixels(1, 0, clBlue);
        Canvas->SetPixels(2, 1, clRed);
        const TColor Old[3] = {clRed, clBlue, clWhite};
        const TColor New[2] = {clLime, clYellow};

        // 2 and 1 are last indices: pairs run to the shorter list, red to lime and blue to yellow,
        // while white has no partner.
        Rrcolors::MapBitmapColors(&Bitmap, Old, 2, New, 1);

        EXPECT_EQ(Canvas->Pixels(0, 0), clLime);
        EXPECT_EQ(Canvas->Pixels(1, 0), clYellow);
        EXPECT_EQ(Canvas->Pixels(2, 1), clLime);
        EXPECT_EQ(Canvas->Pixels(2, 0), clWhite); // white had no partner
    }
}

TEST(MapBitmapColors, RemapsTheTableOfIndexedBitmaps)
{
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf4bit);
    Bitmap.SetSize(2, 1);
    Bitmap.SetPaletteColor(3, clRed);
    static_cast<Byte*>(Bitmap.ScanLine(0))[0] = 3;
    const TColor Old[1] = {clRed};
    const TColor New[1] = {clNavy};

    // For an indexed bitmap the table entry is replaced, so the pixel keeps index 3 and now shows
    // navy.
    Rrcolors::MapBitmapColors(&Bitmap, Old, 0, New, 0);

    EXPECT_EQ(Bitmap.PaletteColor(3), clNavy);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), clNavy);
}
