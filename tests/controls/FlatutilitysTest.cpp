/*
 * Tests helpers from Flatutilitys: colour lightening and darkening, rectangle overlap, the greyed
 * look of a disabled glyph, font height, and where a button places its glyph and caption. Most
 * tests run a table of rows, with SCOPED_TRACE naming the failing row.
 */
#include "controls/Flatutilitys.h"

#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Flatutilitys;

TEST(CalcAdvancedColor, StepsLightnessWithinTheWholeRange)
{
    // One row: a colour, a percent step, a direction and the colour expected.
    struct TRow
    {
        TColor From;
        TAdvColors Percent;
        TColorCalcType Kind;
        TColor Expected;
    };
    // A distinctive colour, expected whenever the percent is 0, whatever the colour or direction.
    const TColor Fallback = TColor(0x123456);
    // White lightened stays white and black darkened stays black, so results are held within the
    // range instead of wrapping.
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
    // A system colour is first turned into its RGB value, so both calls agree.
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
    // Right and bottom are exclusive. A rectangle starting at Base's right edge of 20, or ending
    // at its top of 10, shares no pixel, while one ending at 11 shares pixel (10, 10). Each pair
    // is checked in both orders.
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

TEST(CreateDisabledBitmap, EngravesTheShapeInShadowOverItsHighlight)
{
    // A 4 x 3 glyph on olive: one dot at (1, 1) and one at (3, 2) on the edge.
    TBitmap Glyph;
    Glyph.SetSize(4, 3);
    Glyph.Canvas()->Brush()->SetColor(clOlive);
    Glyph.Canvas()->FillRect(TRect(0, 0, 4, 3));
    Glyph.Canvas()->SetPixels(1, 1, clRed);
    Glyph.Canvas()->SetPixels(3, 2, clBlue);
    struct TRow
    {
        bool WithHighlight;
        const char* Expected; // b back, h highlight, s shadow; row by row
    };
    // The dot at (1, 1) becomes shadow, with its highlight one pixel right and down at (2, 2). The
    // dot at (3, 2) would have its highlight at (4, 3), off the bitmap, so only its shadow shows.
    // Without highlight, both dots are shadow only.
    const TRow Rows[] = {{true, "bbbb" "bsbb" "bbhs"}, {false, "bbbb" "bsbb" "bbbs"}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.WithHighlight);
        // The olive ground becomes clBtnFace in the result, which this unique_ptr owns.
        const std::unique_ptr<TBitmap> Disabled(Flatutilitys::CreateDisabledBitmap(
            &Glyph, clOlive, clBtnFace, clWhite, clGray, Row.WithHighlight));

        ASSERT_EQ(Disabled->Width(), 4);
        ASSERT_EQ(Disabled->Height(), 3);
        std::string Seen;
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 4; ++X) {
                const TColor Pixel = Disabled->Canvas()->Pixels(X, Y);
                // The background is compared as RGB because clBtnFace is a system colour; '?'
                // flags any other colour.
                Seen += Pixel == TColor(ColorToRGB(clBtnFace)) ? 'b'
                        : Pixel == clWhite                    ? 'h'
                        : Pixel == clGray                     ? 's'
                                                              : '?';
            }
        EXPECT_EQ(Seen, Row.Expected);
    }
}

TEST(GetFontHeight, AddsAnEighthToTheTextHeight)
{
    TFont Font;
    for (int Size : {8, 16, 24}) {
        SCOPED_TRACE(Size);
        Font.SetSize(Size);
        TTextMetric Metrics;
        GetFontMetrics(&Font, Metrics);
        EXPECT_GT(Metrics.tmHeight, 0);
        // Allows half a pixel for rounding; for example, a text height of 16 gives 18.
        EXPECT_NEAR(GetFontHeight(&Font), Metrics.tmHeight * 9 / 8.0, 0.5);
    }
    EXPECT_EQ(Min(3, 65535), 3);
}

// The glyph is one cell of the strip; the offset moves glyph and text alike; no glyph (none,
// or a strip narrower than its count) leaves the text alone, centred, with no spacing.
TEST(CalcButtonLayout, TakesOneCellOfTheStripAndMovesByClientOriginAndOffset)
{
    TBitmap Canvas;
    Canvas.SetSize(10, 10);
    TBitmap Strip;
    Strip.SetSize(36, 18);
    TBitmap Narrow;
    Narrow.SetSize(3, 18);
    TRect Measure(0, 0, 100, 0);
    // Measured on the same canvas and default font the layout uses, so TW and TH match whatever
    // text metrics the platform gives.
    DrawText(Canvas.Canvas()->Handle(), "Text", -1, &Measure, DT_CALCRECT);
    const int TW = Measure.Width();
    const int TH = Measure.Height();
    // Centres the text in the 30-high rectangle, rounding a half up: a text 13 high starts at 9.
    const int TextY = (30 - TH + 1) / 2;

    struct TRow
    {
        TBitmap* Glyph;
        int NumGlyphs;
        TPoint Offset;
        TPoint GlyphPos;
        TPoint TextPos;
    };
    // The 5 puts the glyph 5 from the left and the 4 separates it from the text. A 36-wide strip
    // with 2 glyphs gives an 18-wide cell, centred at y (30 - 18) / 2 = 6; with 1 glyph the whole
    // 36 is the cell. The offset (2, 3) is added to both glyph and text. The 3-wide strip split
    // into 4 acts as no glyph, placed at (5, 15), half the height.
    const TRow Rows[] = {
        {&Strip, 2, TPoint(0, 0), TPoint(5, 6), TPoint(5 + 18 + 4, TextY)},
        {&Strip, 1, TPoint(0, 0), TPoint(5, 6), TPoint(5 + 36 + 4, TextY)},
        {&Strip, 2, TPoint(2, 3), TPoint(7, 9), TPoint(5 + 18 + 4 + 2, TextY + 3)},
        {nullptr, 1, TPoint(0, 0), TPoint(5, 15), TPoint(5, TextY)},
        {&Narrow, 4, TPoint(0, 0), TPoint(5, 15), TPoint(5, TextY)},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.NumGlyphs << " " << Row.Offset.X);
        TPoint GlyphPos;
        TRect TextBounds;

        Flatutilitys::CalcButtonLayout(Canvas.Canvas(), TRect(0, 0, 100, 30), Row.Offset,
                                       blGlyphLeft, 4, 5, Row.Glyph, Row.NumGlyphs, "Text",
                                       TextBounds, GlyphPos);

        EXPECT_EQ(GlyphPos, Row.GlyphPos);
        EXPECT_EQ(TextBounds, TRect(Row.TextPos.X, Row.TextPos.Y, Row.TextPos.X + TW,
                                    Row.TextPos.Y + TH));
    }
}
