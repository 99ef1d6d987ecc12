/*
 * Checks the HSL conversions against fixed colours and round trips: HSLtoRGB and RGBtoHSL work on
 * unit-range doubles, while HSLRangeToRGB and RGBtoHSLRange use integer scales of 0..239 for hue
 * and 0..240 for saturation and lightness. Expected colours keep red in the low byte, so hue 0 at
 * full saturation is 0x0000FF.
 */
#include "controls/Hslutils.h"

#include <gtest/gtest.h>

namespace {

// Turns a TColor into its integer so failures print as numbers and compare directly with the
// LongWord literals in the rows.
LongWord Value(TColor Color)
{
    return static_cast<LongWord>(Color);
}

} // namespace

TEST(HSLtoRGB, PrimariesGreysAndTints)
{
    struct TRow { double H; double S; double L; LongWord RGB; };
    const TRow Rows[] = {
        {0, 1, 0.5, 0x0000FF},
        {1.0 / 3, 1, 0.5, 0x00FF00},
        {2.0 / 3, 1, 0.5, 0xFF0000},
        {0.7, 0, 0.5, 0x808080},   // grey: 127.5 rounds to even
        {0.3, 0, 0.2, 0x333333},
        {0, 1, 0.75, 0x8080FF},    // light red: L above half
        {0, 1, 0.25, 0x000080},    // dark red: L below half
        {0.5, 0.5, 1, 0xFFFFFF},
        {0.5, 0.5, 0, 0x000000},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.H << " " << Row.S << " " << Row.L);
        EXPECT_EQ(Value(Hslutils::HSLtoRGB(Row.H, Row.S, Row.L)), Row.RGB);
    }
}

TEST(RGBtoHSL, TakesTheStoredBytesAndRoundTrips)
{
    // Outputs start at -1 so a call that left them untouched would fail.
    double H = -1;
    double S = -1;
    double L = -1;
    Hslutils::RGBtoHSL(static_cast<TColor>(0x0000FF), H, S, L);
    EXPECT_DOUBLE_EQ(H, 0);
    EXPECT_DOUBLE_EQ(S, 1);
    EXPECT_DOUBLE_EQ(L, 0.5);
    Hslutils::RGBtoHSL(static_cast<TColor>(0xFF00FF), H, S, L); // magenta: hue wraps to 5/6
    EXPECT_DOUBLE_EQ(H, 5.0 / 6);

    // Each colour must survive RGB to HSL and back exactly, greys and both extremes included.
    for (LongWord RGB : {0x000000u, 0x123456u, 0x808080u, 0xFEDCBAu, 0x00FF80u, 0xFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << RGB);
        Hslutils::RGBtoHSL(static_cast<TColor>(RGB), H, S, L);
        EXPECT_EQ(Value(Hslutils::HSLtoRGB(H, S, L)), RGB);
    }
}

TEST(HSLRange, ScalesHueBy239AndTheOthersBy240)
{
    EXPECT_EQ(Value(Hslutils::HSLRangeToRGB(0, 240, 120)), 0x0000FFu);
    EXPECT_EQ(Value(Hslutils::HSLRangeToRGB(239, 240, 120)), 0x0000FFu); // full circle
    EXPECT_EQ(Value(Hslutils::HSLRangeToRGB(50, 0, 240)), 0xFFFFFFu);

    // Hue 2/3 of 239 is 159.33 and comes out as 159, while 1/3 of 239 is 79.67 and comes out as
    // 80, so the hue goes to the nearest step; greys report hue 0.
    struct TRow { LongWord RGB; int H; int S; int L; };
    const TRow Rows[] = {
        {0xFFFFFF, 0, 0, 240},
        {0x000000, 0, 0, 0},
        {0x0000FF, 0, 240, 120},
        {0xFF0000, 159, 240, 120},  // 2/3 of 239
        {0x00FF00, 80, 240, 120},   // 1/3 of 239 = 79.67
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << std::hex << Row.RGB);
        int H = -1;
        int S = -1;
        int L = -1;
        Hslutils::RGBtoHSLRange(static_cast<TColor>(Row.RGB), H, S, L);
        EXPECT_EQ(H, Row.H);
        EXPECT_EQ(S, Row.S);
        EXPECT_EQ(L, Row.L);
    }
}
