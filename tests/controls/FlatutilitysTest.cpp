#include "controls/Flatutilitys.h"

#include <gtest/gtest.h>

using namespace Flatutilitys;

TEST(CalcAdvancedColor, StepsLightnessWithinTheWholeRange)
{
    struct TRow
    {
        TColor From;
        TAdvColors Percent;
        TColorCalcType Kind;
        TColor Expected;
    };
    const TColor Fallback = TColor(0x123456);
    const TRow Rows[] = {
        {clWhite, 10, lighten, clWhite}, // a cap of 100 would give grey 0x6A6A6A
        {TColor(0xE1EAEB), 10, lighten, TColor(RGB(252, 251, 250))},
        {TColor(0xE1EAEB), 50, darken, TColor(RGB(201, 198, 173))},
        {clBlack, 240, darken, clBlack},
        {TColor(0xE1EAEB), 0, lighten, Fallback},
        {clBtnFace, 0, darken, Fallback},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << std::hex << Row.From << " " << std::dec
                                        << int(Row.Percent) << " " << Row.Kind);
        EXPECT_EQ(CalcAdvancedColor(Row.From, Fallback, Row.Percent, Row.Kind), Row.Expected);
    }
}

TEST(CalcAdvancedColor, ResolvesSystemColours)
{
    EXPECT_EQ(CalcAdvancedColor(clWindow, clNone, 10, lighten),
              CalcAdvancedColor(TColor(ColorToRGB(clWindow)), clNone, 10, lighten));
}

TEST(RectInRect, TellsWhetherTheRectanglesShareAPixel)
{
    struct TRow
    {
        TRect Other;
        bool Expected;
    };
    const TRect Base(10, 10, 20, 20);
    const TRow Rows[] = {
        {TRect(15, 15, 30, 30), true}, {TRect(0, 0, 11, 11), true},
        {TRect(20, 10, 30, 20), false}, {TRect(10, 0, 20, 10), false},
        {TRect(12, 12, 13, 13), true},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Other.Left << "," << Row.Other.Top);
        EXPECT_EQ(RectInRect(Base, Row.Other), Row.Expected);
        EXPECT_EQ(RectInRect(Row.Other, Base), Row.Expected);
    }
}
