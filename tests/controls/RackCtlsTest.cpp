/*
 * Tests the rack-style controls: first the meter's segment arithmetic in RackCtls (how many
 * segments light, which colour zone each falls in, where each is drawn), then TLEDMeter,
 * TLEDDisplay, TScrewPanel, TLEDButton and TButtonPanel by reading pixels from their canvases
 * after a paint. The meter keeps Min, StartColor2, StartColor3 and Max in order by clamping, so
 * several tests call its setters in a deliberate order. Published-property checks go through the
 * RTTI helpers by name, as a form loader would. Two tests also write PNG screenshots when
 * VONTERAX_SCREENSHOTS names a directory.
 */
#include "controls/RackCtls.h"

#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Unlit colours at the default contrast of 6: the lit colour's single channel at 0x66, the same
// values Get3DColors gives as shadows at 0.4 in the colour tests.
constexpr TColor DarkLime = 0x006600;
constexpr TColor DarkYellow = 0x006666;
constexpr TColor DarkRed = 0x000066;

// The colour in the middle of a rectangle of the control's own picture.
TColor CentreOf(TGraphicControl* Control, const TRect& R)
{
    // Integer halving picks the centre pixel, clear of the outline columns neighbours share at
    // either edge.
    return Control->Canvas()->Pixels((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

TRect Segment(TLEDMeter* Meter, int Index)
{
    // Recomputes the rectangle the meter itself draws, with bevel width 1 whenever a bevel is
    // shown and 0 for bvNone.
    return RackCtls::SegmentRect(Meter->Direction(), Index, Meter->NumDigits(), Meter->Width(),
                                 Meter->Height(), Meter->BevelStyle() != bvNone ? 1 : 0);
}

} // namespace

// LitSegments scales Value − Min by NumDigits / (Max − Min) and rounds halves to even: 20 × 3 / 40
// = 1.5 gives 2, and 20 × 5 / 40 = 2.5 gives 2 as well. Values below Min and empty or inverted
// ranges give 0, and a value above Max gives more than NumDigits.
TEST(LEDMeterSegments, LitCountRoundsHalvesToEven)
{
    struct TRow { int NumDigits; int Min; int Max; int Value; int Lit; };
    // The last row multiplies 30000 by 2e9, far past a 32-bit int, so the expected 30000 holds
    // only if that product does not wrap.
    const TRow Rows[] = {
        {20, 0, 100, 50, 10},
        {20, 0, 100, 100, 20},
        {20, 0, 100, 0, 0},
        {20, 0, 100, -5, 0},
        {20, 0, 40, 1, 0},       // 0.5
        {20, 0, 40, 3, 2},       // 1.5
        {20, 0, 40, 5, 2},       // 2.5
        {20, 0, 40, 7, 4},       // 3.5
        {7, 0, 3, 1, 2},         // 2.33
        {7, 0, 3, 2, 5},         // 4.67
        {20, 50, 50, 50, 0},     // no range
        {20, 60, 50, 55, 0},
        {20, 100, 200, 150, 10}, // counted from Min
        {20, 100, 200, 100, 0},
        {20, -100, 100, 0, 10},
        {0, 0, 100, 50, 0},
        {20, 0, 100, 150, 30},   // a Position above a lowered Max
        {30000, 0, 2000000000, 2000000000, 30000},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.NumDigits << " segments, " << Row.Min << ".."
                                        << Row.Max << ", value " << Row.Value);
        EXPECT_EQ(RackCtls::LitSegments(Row.NumDigits, Row.Min, Row.Max, Row.Value), Row.Lit);
    }
}

TEST(LEDMeterSegments, ZonesAndSingleLED)
{
    // SegmentZone gives 0 below the first start index, 1 from it up to the second, and 2 from the
    // second on; with both starts at 0 every segment is in zone 2.
    EXPECT_EQ(RackCtls::SegmentZone(14, 15, 18), 0);
    EXPECT_EQ(RackCtls::SegmentZone(15, 15, 18), 1);
    EXPECT_EQ(RackCtls::SegmentZone(17, 15, 18), 1);
    EXPECT_EQ(RackCtls::SegmentZone(18, 15, 18), 2);
    EXPECT_EQ(RackCtls::SegmentZone(5, 0, 0), 2);

    // In single-LED mode only the topmost lit segment, index Lit − 1, shows, and nothing shows
    // when no segment is lit.
    for (int Index = 0; Index < 20; ++Index) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(RackCtls::SegmentLit(Index, 10, false), Index < 10);
        EXPECT_EQ(RackCtls::SegmentLit(Index, 10, true), Index == 9);
        EXPECT_FALSE(RackCtls::SegmentLit(Index, 0, true));
    }
}

// For 143 × 16 in a bevel, 141 inner pixels over 20 segments is a 7-pixel step, so segment k spans
// 1 + 7k to 9 + 7k, one pixel wider than the step so neighbours overlap on their outline; segment
// 19 ends at 134 + 8 = 142. Left and Up reverse the order, putting segment 0 at the far end.
TEST(LEDMeterSegments, SegmentZeroSitsWhereTheBarGrowsFrom)
{
    struct TRow { TMeterDirection Direction; int Index; int W; int H; TRect Expected; };
    const TRow Rows[] = {
        // 143 x 16 in a bevel: 7 pixels a segment, neighbours share their outline column
        {mdRight, 0, 143, 16, TRect(1, 1, 9, 15)},
        {mdRight, 1, 143, 16, TRect(8, 1, 16, 15)},
        {mdRight, 19, 143, 16, TRect(134, 1, 142, 15)},
        {mdLeft, 0, 143, 16, TRect(134, 1, 142, 15)},
        {mdLeft, 19, 143, 16, TRect(1, 1, 9, 15)},
        {mdDown, 0, 16, 143, TRect(1, 1, 15, 8)},
        {mdUp, 0, 16, 143, TRect(1, 135, 15, 142)},
        {mdUp, 19, 16, 143, TRect(1, 2, 15, 9)},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << int(Row.Direction) << " #" << Row.Index);
        EXPECT_EQ(RackCtls::SegmentRect(Row.Direction, Row.Index, 20, Row.W, Row.H, 1),
                  Row.Expected);
    }
    // Without a bevel, 100 pixels over 10 segments is a 10-pixel step and a rectangle 11 wide.
    EXPECT_EQ(RackCtls::SegmentRect(mdRight, 0, 10, 100, 10, 0), TRect(0, 0, 11, 10));
}

// The defaults the later pixel tests rely on: 143 × 16, 20 segments, zones starting at 75 and 90
// of the range 0..100.
TEST(TLEDMeter, StartsAsARightGrowingBarWithDarkenedZones)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);

    EXPECT_EQ(Meter->Width(), 143);
    EXPECT_EQ(Meter->Height(), 16);
    EXPECT_EQ(Meter->Direction(), mdRight);
    EXPECT_EQ(Meter->BevelStyle(), bvLowered);
    EXPECT_EQ(Meter->NumDigits(), 20);
    EXPECT_EQ(Meter->StartColor2(), 75);
    EXPECT_EQ(Meter->StartColor3(), 90);
    EXPECT_EQ(Meter->LEDContrast(), 6);
    EXPECT_EQ(Meter->DarkColor(0), DarkLime);
    EXPECT_EQ(Meter->DarkColor(1), DarkYellow);
    EXPECT_EQ(Meter->DarkColor(2), DarkRed);
}

TEST(TLEDMeter, SettersClampAndKeepTheZonesInOrder)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);
    int Changes = 0;
    // The counter rises only for setter calls that change Position.
    Meter->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });

    // Position is clamped to Min..Max, here the default 0..100.
    Meter->SetPosition(150);
    EXPECT_EQ(Meter->Position(), 100);
    Meter->SetPosition(-3);
    EXPECT_EQ(Meter->Position(), 0);
    Meter->SetPosition(0); // unchanged: no event
    EXPECT_EQ(Changes, 2);

    Meter->SetPosition(80);
    // Lowering Max pulls both zone starts down with it but leaves Position above it, as in the
    // LitSegments row with 150 over a Max of 100.
    Meter->SetMax(60);
    EXPECT_EQ(Meter->Position(), 80); // Max does not clamp Position
    EXPECT_EQ(Meter->StartColor2(), 60);
    EXPECT_EQ(Meter->StartColor3(), 60);

    Meter->SetMax(100);
    Meter->SetStartColor3(90);
    // StartColor2 can't pass StartColor3 and StartColor3 can't fall below StartColor2; each setter
    // clamps its own value and leaves the other where it is.
    Meter->SetStartColor2(95);
    EXPECT_EQ(Meter->StartColor2(), 90);
    Meter->SetStartColor2(50);
    Meter->SetStartColor3(20);
    EXPECT_EQ(Meter->StartColor3(), 50);

    // Raising Min pushes both zone starts up to it.
    Meter->SetMin(70);
    EXPECT_EQ(Meter->StartColor2(), 70);
    EXPECT_EQ(Meter->StartColor3(), 70);
}

TEST(TLEDMeter, ContrastOfTenOrMoreIsRefused)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);

    // A contrast of 10 or more is ignored and the default 6 stays.
    Meter->SetLEDContrast(10);
    EXPECT_EQ(Meter->LEDContrast(), 6);
    Meter->SetLEDContrast(0); // factor 1: the unlit colour is the lit one
    EXPECT_EQ(Meter->DarkColor(0), clLime);

    Meter->SetColorLED1(clBlue);
    EXPECT_EQ(Meter->DarkColor(0), clBlue);
    // At contrast 5 the unlit blue is 0x800000, about half of the lit channel's 0xFF.
    Meter->SetLEDContrast(5);
    EXPECT_EQ(Meter->DarkColor(0), 0x800000);
}

// Position 95 lights round(20 × 95 / 100) = 19 segments; zone starts 75 and 90 fall at segments 15
// and 18, so segment 19 is unlit in the third zone and shows DarkRed.
TEST(TLEDMeter, PaintsAtOnceWithZoneColours)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);
    Meter->SetColorSeperator(clNavy);

    Meter->SetPosition(95); // 19 lit: zone 1 up to 14, zone 2 from 15, zone 3 from 18

    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 0)), clLime);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 14)), clLime);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 15)), clYellow);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 18)), clRed);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 19)), DarkRed);
    EXPECT_EQ(Meter->Canvas()->Pixels(8, 5), clNavy);   // the shared outline column
    EXPECT_EQ(Meter->Canvas()->Pixels(5, 0), 0xA0A0A0); // lowered bevel: shadow on top
    EXPECT_EQ(Meter->Canvas()->Pixels(5, 15), clWhite); // and highlight below

    // In single-LED mode only segment 18, the last of the 19 lit, stays lit, and 17 drops to its
    // zone's unlit colour.
    Meter->SetSingleLED(true);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 17)), DarkYellow);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 18)), clRed);
}

// The time meter is set every second, yet its segments change only every minute or so.
TEST(TLEDMeter, PaintsAgainOnlyWhenTheSegmentsChange)
{
    // Counts every Paint so each setter call can be checked for whether it repainted.
    struct TCountingMeter : TLEDMeter
    {
        using TLEDMeter::TLEDMeter;
        void Paint() override
        {
            ++Paints;
            TLEDMeter::Paint();
        }
        int Paints = 0;
    };
    auto Meter = std::make_unique<TCountingMeter>(nullptr);
    Meter->SetMax(1200); // 20 segments: one per 60
    // StartColor3 goes first: the default StartColor3 is 90 and StartColor2 may not exceed it, so
    // 900 set first would be clamped to 90. With 60 per segment the zones then start at segments
    // 15 and 18.
    Meter->SetStartColor3(1080);
    Meter->SetStartColor2(900);
    Meter->SetPosition(600); // 10 lit
    struct TRow
    {
        const char* Step;
        void (TLEDMeter::*Set)(int);
        int Value;
        bool Paints;
    };
    // Worked counts: 601 gives 10.02 and 631 gives 10.52, so only 631 adds a segment; zone 2 at
    // 905 is segment 15.08, the same as 900, and 960 is 16; zone 3 at 1020 is 17. Max 1201 gives
    // 10.51, 15.99 and 16.99, still rounding to 11, 16 and 17, while 2400 halves every count.
    const TRow Rows[] = {
        {"a second on, the same segments", &TLEDMeter::SetPosition, 601, false},
        {"the next segment lights", &TLEDMeter::SetPosition, 631, true},
        {"zone 2 starts at the same segment", &TLEDMeter::SetStartColor2, 905, false},
        {"zone 2 starts a segment later", &TLEDMeter::SetStartColor2, 960, true},
        {"zone 3 starts a segment earlier", &TLEDMeter::SetStartColor3, 1020, true},
        {"a maximum that keeps every count", &TLEDMeter::SetMax, 1201, false},
        {"a maximum that halves them", &TLEDMeter::SetMax, 2400, true},
        {"a minimum that shifts them", &TLEDMeter::SetMin, 200, true},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Step);
        const int Before = Meter->Paints;
        (Meter.get()->*Row.Set)(Row.Value);
        // Exactly one paint when any segment count moves, none when nothing visible changed.
        EXPECT_EQ(Meter->Paints - Before, Row.Paints ? 1 : 0);
    }
    // What a whole paint shows now, compared with what the skipped paints left.
    const TColor Shown = CentreOf(Meter.get(), Segment(Meter.get(), 7));
    // Repaint draws from scratch, so an equal colour shows the skipped paints left no stale
    // segment.
    Meter->Repaint();
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 7)), Shown);
}

TEST(TLEDMeter, ReversedAndStandingBars)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);
    // Position 10 is round(20 × 10 / 100) = 2 lit segments, the rest unlit.
    Meter->SetPosition(10); // two segments

    // Growing leftwards puts segment 0 at the right end, lit, and segment 19 at x = 4, in the
    // third zone and unlit.
    Meter->SetDirection(mdLeft);
    EXPECT_EQ(Meter->Canvas()->Pixels(138, 8), clLime);
    EXPECT_EQ(Meter->Canvas()->Pixels(4, 8), DarkRed);

    // The bounds are stood upright before Up is chosen, so the segments run along the 143-pixel
    // side.
    Meter->SetBounds(0, 0, 16, 143);
    Meter->SetDirection(mdUp);
    EXPECT_EQ(Meter->Canvas()->Pixels(8, 138), clLime);
    EXPECT_EQ(Meter->Canvas()->Pixels(8, 4), DarkRed);
}

TEST(TLEDMeter, CountsFromMinAndDrawsNoSegmentsWithoutDigits)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);
    Meter->SetMax(200);
    Meter->SetMin(100);
    // SetMin(100) lifted both zone starts to 100; raising them to 200, StartColor3 first, leaves
    // every segment in the first zone.
    Meter->SetStartColor3(200);
    Meter->SetStartColor2(200);

    // 150 in 100..200 is half the range: 10 segments lit, so segment 10 is the first unlit one.
    Meter->SetPosition(150);

    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 9)), clLime);
    EXPECT_EQ(CentreOf(Meter.get(), Segment(Meter.get(), 10)), DarkLime);

    // With no segments only the bevel is painted, so the middle pixel is neither lit nor unlit
    // lime.
    Meter->SetNumDigits(0);
    EXPECT_NE(Meter->Canvas()->Pixels(70, 8), clLime);
    EXPECT_NE(Meter->Canvas()->Pixels(70, 8), DarkLime);
    EXPECT_EQ(Meter->Canvas()->Pixels(5, 0), 0xA0A0A0); // the bevel is still there
}

TEST(TLEDMeter, PublishesItsPropertiesByName)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);

    // Properties are set by name through RTTI; enumeration values go by their identifiers.
    SetEnumProp(Meter.get(), "Direction", "mdUp");
    SetOrdProp(Meter.get(), "Position", 42);
    SetOrdProp(Meter.get(), "ColorLED2", clBlue);

    EXPECT_EQ(Meter->Direction(), mdUp);
    EXPECT_EQ(Meter->Position(), 42);
    EXPECT_EQ(Meter->ColorLED2(), clBlue);
    for (const char* Name : {"BevelStyle", "ColorLED1", "ColorLED3", "ColorSeperator",
                             "LEDContrast", "Max", "Min", "NumDigits", "SingleLED",
                             "StartColor2", "StartColor3", "OnChange", "Enabled", "Visible"})
        EXPECT_TRUE(IsPublishedProp(Meter.get(), Name)) << Name;
    // The class must also be registered to be found by name.
    EXPECT_TRUE(GetClass("TLEDMeter"));
}

// ---- TLEDDisplay ----------------------------------------------------------------------------

namespace {

// The picture of the display after a full paint.
TCanvas* Painted(TLEDDisplay* Display)
{
    // Repaint forces a full paint so the canvas matches the current settings before pixels are
    // read.
    Display->Repaint();
    return Display->Canvas();
}

// True when the cell at X, Y shows the bitmap exactly.
bool ShowsBitmap(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap)
{
    // Stops at the first pixel that differs from the bitmap's own canvas.
    for (int Row = 0; Row < Bitmap->Height(); ++Row)
        for (int Column = 0; Column < Bitmap->Width(); ++Column)
            if (Canvas->Pixels(X + Column, Y + Row) != Bitmap->Canvas()->Pixels(Column, Row))
                return false;
    return true;
}

// True when every pixel of the rectangle is the background colour.
bool IsBlank(TCanvas* Canvas, int X, int Y, int Width, int Height, TColor Background)
{
    for (int Row = 0; Row < Height; ++Row)
        for (int Column = 0; Column < Width; ++Column)
            if (Canvas->Pixels(X + Column, Y + Row) != Background)
                return false;
    return true;
}

} // namespace

TEST(TLEDDisplay, DigitBitmapsLightTheirSegments)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    // Unlit segments are drawn in the lit colour darkened at the default contrast 6.
    const TColor Dark = RackCtls::DarkenedColor(clLime, 6);
    // Points inside the top bar, the upper right bar and the middle bar of a 20 x 30 digit.
    const TPoint Top(10, 2);
    const TPoint UpperRight(18, 8);
    const TPoint Middle(10, 15);
    struct TRow { int Digit; bool Top; bool UpperRight; bool Middle; };
    const TRow Rows[] = {{0, true, true, false}, {1, false, true, false}, {6, false, false, true},
                         {7, true, true, false}, {8, true, true, true}, {5, true, false, true}};

    // Both segment styles must light the same segments for each digit.
    for (TSegmentStyle Style : {ssBeveled, ssRectangular}) {
        Display->SetSegmentStyle(Style);
        for (const TRow& Row : Rows) {
            SCOPED_TRACE(testing::Message() << "style " << int(Style) << ", digit " << Row.Digit);
            // DigitBitmap gives the prepared 20 × 30 picture of a digit in the current style and
            // colours.
            TCanvas* Digit = Display->DigitBitmap(Row.Digit)->Canvas();
            EXPECT_EQ(Digit->Pixels(Top.X, Top.Y), Row.Top ? clLime : Dark);
            EXPECT_EQ(Digit->Pixels(UpperRight.X, UpperRight.Y), Row.UpperRight ? clLime : Dark);
            EXPECT_EQ(Digit->Pixels(Middle.X, Middle.Y), Row.Middle ? clLime : Dark);
            if (Style == ssRectangular) {
                EXPECT_EQ(Digit->Pixels(0, 29), clBlack); // bars leave the corners free
            }
        }
    }
}

TEST(TLEDDisplay, LeadingZerosStayBlankWhenAsked)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    Display->SetLeadingZeros(false);

    // 42 in six cells: with leading zeros off, the first four cells stay blank and 4 and 2 fill
    // cells 4 and 5.
    Display->SetValue(42);
    TCanvas* Canvas = Painted(Display.get());

    // 168 / 6 = 28 pixels a cell; the 20 x 30 digit starts 4 pixels in, 3 rows down.
    for (int Cell = 0; Cell < 4; ++Cell)
        EXPECT_TRUE(IsBlank(Canvas, Cell * 28 + 4, 3, 20, 30, clBlack)) << Cell;
    EXPECT_TRUE(ShowsBitmap(Canvas, 4 * 28 + 4, 3, Display->DigitBitmap(4)));
    EXPECT_TRUE(ShowsBitmap(Canvas, 5 * 28 + 4, 3, Display->DigitBitmap(2)));

    // With leading zeros back on, cell 0 shows the bitmap of 0.
    Display->SetLeadingZeros(true);
    Canvas = Painted(Display.get());
    EXPECT_TRUE(ShowsBitmap(Canvas, 4, 3, Display->DigitBitmap(0)));
}

TEST(TLEDDisplay, FractionDigitsPadAndPlaceTheSeparator)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    Display->SetFractionDigits(2);
    Display->SetDecSeperator(dsPoint);

    Display->SetValue(3.5L); // "000350", the point after the fourth cell
    TCanvas* Canvas = Painted(Display.get());

    EXPECT_TRUE(ShowsBitmap(Canvas, 3 * 28 + 4, 3, Display->DigitBitmap(3)));
    EXPECT_TRUE(ShowsBitmap(Canvas, 4 * 28 + 4, 3, Display->DigitBitmap(5)));
    EXPECT_TRUE(ShowsBitmap(Canvas, 5 * 28 + 4, 3, Display->DigitBitmap(0)));
    // The point: an ellipse (x - 6, y + 25, x - 2, y + 29) left of the fifth cell's start.
    EXPECT_EQ(Canvas->Pixels(4 * 28 + 4 - 4, 3 + 27), clLime);
    // Cell 3 has no point to its left, so the same spot there stays background.
    EXPECT_EQ(Canvas->Pixels(3 * 28 + 4 - 4, 3 + 27), clBlack);

    Display->SetFractionDigits(9); // at most NumDigits - 1
    EXPECT_EQ(Display->FractionDigits(), 5);
}

TEST(TLEDDisplay, OddValuesPaintWithoutFailing)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);

    Display->SetLeadingZeros(false);
    // -5 is right-aligned: cell 4 holds the minus, cell 5 the digit 5, and cell 3 stays blank.
    Display->SetValue(-5);
    TCanvas* Canvas = Painted(Display.get());
    // "    -5": the minus cell lights only its middle bar.
    EXPECT_TRUE(IsBlank(Canvas, 3 * 28 + 4, 3, 20, 30, clBlack));
    EXPECT_EQ(Canvas->Pixels(4 * 28 + 4 + 10, 3 + 15), clLime);
    EXPECT_EQ(Canvas->Pixels(4 * 28 + 4 + 10, 3 + 2), RackCtls::DarkenedColor(clLime, 6));
    EXPECT_TRUE(ShowsBitmap(Canvas, 5 * 28 + 4, 3, Display->DigitBitmap(5)));

    // Values far too large for six cells, and a nine-digit one, must still paint without throwing.
    for (long double Value : {1e30L, -1e30L, 123456789.0L}) {
        SCOPED_TRACE(double(Value));
        Display->SetValue(Value);
        EXPECT_NO_THROW(Painted(Display.get()));
    }

    // Zero digits leave only the background, the bevel and the border.
    Display->SetNumDigits(0);
    Canvas = Painted(Display.get());
    EXPECT_EQ(Canvas->Pixels(80, 18), clBlack);     // background only
    EXPECT_EQ(Canvas->Pixels(80, 0), 0xA0A0A0);     // the lowered bevel
    EXPECT_EQ(Canvas->Pixels(80, 1), 0x646464);     // and the single border inside it
}

TEST(TLEDDisplay, AnExponentsLettersAndSignsAreBlankCells)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    Display->SetLeadingZeros(false);
    Display->SetValue(1e30L);
    // Too large for fixed notation: the text is scientific, e.g. "1E+30".
    const AnsiString Text = FloatToStrF(1e30L, ffFixed, 18, 0);
    ASSERT_GT(Text.Pos("E"), 0);
    ASSERT_LE(Text.Length(), 6);

    TCanvas* Canvas = Painted(Display.get());

    // The text is right-aligned, so its first character lands in cell 6 − length; AnsiString
    // indexes from 1.
    const int First = 6 - Text.Length();
    for (int K = 1; K <= Text.Length(); ++K) {
        SCOPED_TRACE(testing::Message() << "cell " << First + K - 1);
        const int X = (First + K - 1) * 28 + 4;
        const char32_t Ch = Text[K];
        // Digits show their bitmaps; the exponent's letter and sign have no picture here and stay
        // blank.
        if (Ch >= U'0' && Ch <= U'9')
            EXPECT_TRUE(ShowsBitmap(Canvas, X, 3, Display->DigitBitmap(int(Ch - U'0'))));
        else
            EXPECT_TRUE(IsBlank(Canvas, X, 3, 20, 30, clBlack));
    }
}

TEST(TLEDDisplay, ChangesRaiseOnChangeOnlyForANewValue)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    int Changes = 0;
    Display->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });

    Display->SetValue(7);
    // The second SetValue(7) changes nothing and raises no event; SetFloatProp goes through the
    // same setter, so the count is 2.
    Display->SetValue(7);
    SetFloatProp(Display.get(), "Value", 8.25);

    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(double(Display->Value()), 8.25);
    // Defaults read back by name: beveled segments, comma separator, black background.
    EXPECT_EQ(GetEnumProp(Display.get(), "SegmentStyle"), "ssBeveled");
    EXPECT_EQ(GetEnumProp(Display.get(), "DecSeperator"), "dsComma");
    EXPECT_EQ(GetOrdProp(Display.get(), "ColorBackGround"), clBlack);
}

TEST(TLEDDisplay, PublishesItsPropertiesByName)
{
    auto Owner = std::make_unique<TComponent>(nullptr);
    // A form design creates it by its class name.
    auto* Display = dynamic_cast<TLEDDisplay*>(FindClass("TLEDDisplay")->Create(Owner.get()));
    ASSERT_NE(Display, nullptr);

    SetOrdProp(Display, "NumDigits", 4);
    SetOrdProp(Display, "FractionDigits", 1);
    // A bool property is set through its enumeration name False.
    SetEnumProp(Display, "LeadingZeros", "False");
    SetOrdProp(Display, "ColorLED", clRed);

    EXPECT_EQ(Display->NumDigits(), 4);
    EXPECT_EQ(Display->FractionDigits(), 1);
    EXPECT_FALSE(Display->LeadingZeros());
    EXPECT_EQ(Display->ColorLED(), clRed);
    for (const char* Name : {"BevelStyle", "BorderStyle", "ColorBackGround", "DecSeperator",
                             "DigitHeight", "DigitWidth", "DigitLineWidth", "LEDContrast",
                             "SegmentStyle", "Value", "OnChange", "Cursor", "Enabled", "Visible",
                             "Width", "Height", "OnClick", "OnDblClick", "OnMouseDown"})
        EXPECT_TRUE(IsPublishedProp(Display, Name)) << Name;
}

TEST(TLEDDisplay, BevelledSegmentsAreOutlinedInTheBackgroundColour)
{
    auto Display = std::make_unique<TLEDDisplay>(nullptr);
    Display->SetColorBackGround(clNavy);
    // Digit 8 lights all seven segments, so every probe below is either lit or a gap.
    TCanvas* Eight = Display->DigitBitmap(8)->Canvas();
    // Inside each of the seven segments of a 20 x 30 digit with 3-pixel lines.
    for (const TPoint Lit : {Point(10, 2), Point(2, 8), Point(17, 8), Point(10, 15), Point(2, 22),
                             Point(17, 22), Point(10, 27)}) {
        SCOPED_TRACE(testing::Message() << "lit " << Lit.X << "," << Lit.Y);
        EXPECT_EQ(Eight->Pixels(Lit.X, Lit.Y), clLime);
    }
    // Where segments meet (the mitred corners, both ends of the middle bar) and along the
    // digit's edge: an "8" is seven segments, not one solid ring.
    for (const TPoint Gap : {Point(2, 2), Point(17, 2), Point(0, 15), Point(19, 15), Point(2, 27),
                             Point(17, 27), Point(10, 0), Point(0, 10), Point(19, 22)}) {
        SCOPED_TRACE(testing::Message() << "gap " << Gap.X << "," << Gap.Y);
        // Gaps take ColorBackGround; navy shows they come from that property and not from a fixed
        // black.
        EXPECT_EQ(Eight->Pixels(Gap.X, Gap.Y), clNavy);
    }
}

TEST(ScrewPanel, ScrewsSitInTheCornersInsideTheBevel)
{
    // A default 45 × 45 panel, repainted to fill its canvas.
    TScrewPanel Panel(nullptr);
    Panel.Repaint();
    TCanvas* const C = Panel.Canvas();
    // Corners show the bevel, highlight at top-left and shadow at bottom-right; the middle is
    // plain button face.
    EXPECT_EQ(C->Pixels(0, 0), Panel.HighlightColor());
    EXPECT_EQ(C->Pixels(44, 44), Panel.ShadowColor());
    EXPECT_EQ(C->Pixels(22, 22), ColorToRGB(clBtnFace));
    // Inside the one-pixel bevel, two pixels in, each screw 8 pixels across.
    for (const TPoint Corner : {TPoint(3, 3), TPoint(34, 3), TPoint(3, 34), TPoint(34, 34)}) {
        SCOPED_TRACE(testing::Message() << Corner.X << "," << Corner.Y);
        // Along each screw's diagonal: slot, bright edge and silver body, with face colour just
        // outside it.
        EXPECT_EQ(C->Pixels(Corner.X + 3, Corner.Y + 3), clGray);  // the slot
        EXPECT_EQ(C->Pixels(Corner.X + 4, Corner.Y + 4), clWhite); // its bright edge
        EXPECT_EQ(C->Pixels(Corner.X + 5, Corner.Y + 5), clSilver);
        EXPECT_EQ(C->Pixels(Corner.X - 1, Corner.Y + 4), ColorToRGB(clBtnFace));
    }
}

TEST(ScrewPanel, RimIsLitFromTheUpperLeft)
{
    TScrewPanel Panel(nullptr);
    // Screw size 10 makes each screw 40 pixels, 3..43, centred on 23; the two quarters compared
    // lie either side of that centre.
    Panel.SetBounds(0, 0, 200, 200);
    Panel.SetScrewSize(10);
    Panel.Repaint();
    // The first screw spans 3..43; count rim colours in two opposite quarters.
    int LitLowerRight = 0, ShadedLowerRight = 0, LitUpperLeft = 0;
    for (int Y = 3; Y < 43; ++Y)
        for (int X = 3; X < 43; ++X) {
            const TColor Pixel = Panel.Canvas()->Pixels(X, Y);
            const bool LowerRight = X > 23 && Y > 23;
            const bool UpperLeft = X < 23 && Y < 23;
            LitLowerRight += LowerRight && Pixel == Panel.HighlightColor();
            ShadedLowerRight += LowerRight && Pixel == Panel.ShadowColor();
            LitUpperLeft += UpperLeft && Pixel == Panel.HighlightColor();
        }
    // The lower-right rim never uses the highlight, while each compared quarter uses its own shade
    // in more than 10 pixels.
    EXPECT_EQ(LitLowerRight, 0);
    EXPECT_GT(ShadedLowerRight, 10);
    EXPECT_GT(LitUpperLeft, 10);
}

TEST(ScrewPanel, SizeAndMarginThatWouldNotFitAreRefused)
{
    // A screw size is kept when 4 × size is below the smaller side, whatever the margin (11 gives
    // 44 < 45, 12 gives 48), and 0 is refused; a margin is kept when margin + 4 × size is below
    // it, and a negative one is refused. Refused values leave the defaults, size 2 and margin 2.
    struct TRow { int Width, Height, ScrewSize, Margin, KeptScrewSize, KeptMargin; };
    const TRow Rows[] = {
        {45, 45, 11, 2, 11, 2},  // 44 pixels still fit
        {45, 45, 12, 2, 2, 2},   // 48 do not
        {60, 30, 7, 2, 7, 2},    // the smaller side counts
        {60, 30, 8, 2, 2, 2},
        {45, 45, 0, 2, 2, 2},
        {45, 45, 2, 36, 2, 36},  // 36 + 8 = 44
        {45, 45, 2, 37, 2, 2},
        {45, 45, 2, -1, 2, 2},
        {45, 45, 11, 1, 11, 2},  // margin + 44 = 45 does not
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Width << "x" << Row.Height << " size "
                                        << Row.ScrewSize << " margin " << Row.Margin);
        // Each row starts from a fresh panel, sized before the screw size and margin are tried.
        TScrewPanel Panel(nullptr);
        Panel.SetBounds(0, 0, Row.Width, Row.Height);
        Panel.SetScrewSize(Row.ScrewSize);
        Panel.SetMargin(Row.Margin);
        EXPECT_EQ(Panel.ScrewSize(), Row.KeptScrewSize);
        EXPECT_EQ(Panel.Margin(), Row.KeptMargin);
    }
}

TEST(ScrewPanel, ShadesFollowTheColour)
{
    TScrewPanel Panel(nullptr);
    Panel.SetColor(clRed);
    TColor Highlight = clBlack, Shadow = clBlack;
    // The panel's shades must equal GetContrastColors for its colour with the arguments 5 and 4.
    RackCtls::GetContrastColors(clRed, Highlight, Shadow, 5, 4);
    EXPECT_EQ(Panel.HighlightColor(), Highlight);
    EXPECT_EQ(Panel.ShadowColor(), Shadow);
    Panel.Repaint();
    // Pixel (0, 20) is on the left bevel, (20, 20) the face between the screws.
    EXPECT_EQ(Panel.Canvas()->Pixels(0, 20), Highlight);
    EXPECT_EQ(Panel.Canvas()->Pixels(20, 20), clRed);
}

TEST(ScrewPanel, CaptionIsDrawnOverTheFaceAndScrews)
{
    TScrewPanel Panel(nullptr);
    Panel.SetBounds(0, 0, 160, 60);
    Panel.SetBevelInner(bvLowered);
    // Tiny screws and margin keep the screws away from the caption's area.
    Panel.SetScrewSize(3);
    Panel.SetMargin(3);
    Panel.SetCaption("Zasilanie");
    Panel.Repaint();
    // Black ink counted in the panel's middle shows the caption was drawn over the face.
    int Ink = 0;
    for (int X = 40; X < 120; ++X)
        for (int Y = 20; Y < 40; ++Y)
            Ink += Panel.Canvas()->Pixels(X, Y) == clBlack;
    EXPECT_GT(Ink, 20);
    EXPECT_EQ(Panel.Canvas()->Pixels(1, 30), Panel.ShadowColor()); // the lowered inner bevel
    // A picture is saved only when VONTERAX_SCREENSHOTS is set, into that directory.
    if (const char* Dir = std::getenv("VONTERAX_SCREENSHOTS")) {
        EXPECT_TRUE(RenderToPng(&Panel, AnsiString(Dir) + "/screw-panel.png"));
    }
}

namespace {

void Click(TControl* Control)
{
    // A full press and release at (10, 10), sent straight through Perform.
    Control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    Control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
}

TColor PixelOf(TLEDButton& Button, int X, int Y)
{
    // Repaint first so the pixel reflects the button's current state.
    Button.Repaint();
    return Button.Canvas()->Pixels(X, Y);
}

// The LED strip's middle on a default 45 x 45 button (frame, depth 3).
constexpr int LEDX = 22, LEDY = 34;

} // namespace

TEST(LEDButton, TogglesByMouseAndAcceleratorUnlessDisabled)
{
    TLEDButton Button(nullptr);
    Button.SetCaption("&Start");
    int Clicks = 0;
    Button.OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });

    // Each click toggles StateOn and raises OnClick; the lit LED reads 0xFF0000 and the unlit one
    // DarkColorLED.
    Click(&Button);
    EXPECT_TRUE(Button.StateOn());
    EXPECT_EQ(PixelOf(Button, LEDX, LEDY), 0xFF0000);
    Click(&Button);
    EXPECT_FALSE(Button.StateOn());
    EXPECT_EQ(PixelOf(Button, LEDX, LEDY), Button.DarkColorLED());
    EXPECT_EQ(Clicks, 2);

    // The '&S' accelerator: 's' is handled (1) and toggles, any other key is not (0).
    EXPECT_EQ(Button.Perform(CM_DIALOGCHAR, 's', 0), 1);
    EXPECT_TRUE(Button.StateOn());
    EXPECT_EQ(Button.Perform(CM_DIALOGCHAR, 'x', 0), 0);
    EXPECT_TRUE(Button.StateOn());
    EXPECT_EQ(Clicks, 3);

    // Disabled, a click does nothing, and the accelerator is still consumed (returns 1) but
    // neither toggles nor raises OnClick.
    Button.SetEnabled(false);
    Click(&Button);
    EXPECT_EQ(Button.Perform(CM_DIALOGCHAR, 'S', 0), 1);
    EXPECT_TRUE(Button.StateOn());
    EXPECT_EQ(Clicks, 3);
    EXPECT_EQ(PixelOf(Button, LEDX, LEDY), Button.Color()); // a disabled LED is dark

    TLEDButton Push(nullptr);
    // With Switching off a full click leaves the button off.
    Push.SetSwitching(false);
    Click(&Push);
    EXPECT_FALSE(Push.StateOn());
}

TEST(LEDButton, PressedBlockSinksToOneBottomLine)
{
    TLEDButton Button(nullptr);
    // Unpressed, (22, 41) is a shadow line; pressing sinks the face so that line takes the face
    // colour, the shadow stays only at 43, and the LED moves one pixel lower.
    EXPECT_EQ(PixelOf(Button, 22, 41), Button.ShadowColor()); // the third of four bottom lines
    Button.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_TRUE(Button.Pressed());
    EXPECT_EQ(PixelOf(Button, 22, 41), Button.Color());
    EXPECT_EQ(PixelOf(Button, 22, 43), Button.ShadowColor());
    EXPECT_EQ(PixelOf(Button, LEDX, LEDY + 1), Button.DarkColorLED()); // the LED sinks too
}

TEST(LEDButton, ThickEdgeFollowsTheDirectionAndSidesKeepTheirColours)
{
    struct TRow { TButtonDirection Direction; int X, Y; bool Lit; };
    // The second line of the thick edge, in the middle of its side.
    const TRow Rows[] = {
        {bdBottomUp, 22, 42, false},
        {bdTopUp, 22, 2, true},
        {bdLeftUp, 2, 22, true},
        {bdRightUp, 42, 22, false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << "direction " << int(Row.Direction));
        TLEDButton Button(nullptr);
        Button.SetShowLED(false);
        Button.SetButtonDirection(Row.Direction);
        EXPECT_EQ(PixelOf(Button, Row.X, Row.Y),
                  Row.Lit ? Button.HighlightColor() : Button.ShadowColor());
    }
    TLEDButton Flat(nullptr);
    Flat.SetShowLED(false);
    // Without a direction only the one-pixel frame remains and the next pixel in is face.
    Flat.SetButtonDirection(bdNone);
    EXPECT_EQ(PixelOf(Flat, 1, 22), Flat.Color());
    EXPECT_EQ(PixelOf(Flat, 0, 22), ColorToRGB(clWindowFrame)); // only the frame
}

TEST(LEDButton, GlyphCellsStartAtWholeCellWidths)
{
    // Three 10 x 10 cells framed in the transparent colour: red, green, blue.
    auto Strip = std::make_unique<TBitmap>();
    Strip->SetWidth(30);
    Strip->SetHeight(10);
    const TColor Cells[] = {clRed, clLime, clBlue};
    // Fuchsia fills each cell's frame and must show as the button face, so it is read as the
    // transparent colour.
    Strip->Canvas()->Brush()->SetColor(clFuchsia);
    Strip->Canvas()->FillRect(TRect(0, 0, 30, 10));
    for (int Cell = 0; Cell < 3; ++Cell) {
        Strip->Canvas()->Brush()->SetColor(Cells[Cell]);
        Strip->Canvas()->FillRect(TRect(Cell * 10 + 1, 1, Cell * 10 + 9, 9));
    }
    struct TRow { int NumGlyphs; bool Enabled, StateOn; TColor Shown; };
    // Cell 0 is the normal glyph, cell 1 the disabled one, cell 2 the one shown while on; with
    // NumGlyphs 1 the whole 30-pixel strip is drawn.
    const TRow Rows[] = {
        {3, true, false, clRed},
        {3, false, false, clLime},
        {3, true, true, clBlue},
        {1, true, true, clRed},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.NumGlyphs << " glyphs, enabled " << Row.Enabled
                                        << ", on " << Row.StateOn);
        TLEDButton Button(nullptr);
        Button.SetGlyph(Strip.get());
        Button.SetNumGlyphs(Row.NumGlyphs);
        Button.SetEnabled(Row.Enabled);
        Button.SetStateOn(Row.StateOn);
        if (Row.NumGlyphs == 3) {
            // Centred on the face above the LED: (1 + 44 - 10) / 2, (1 + 34 - 10) / 2.
            EXPECT_EQ(PixelOf(Button, 17 + 1, 12 + 1), Row.Shown);
            EXPECT_EQ(PixelOf(Button, 17 + 8, 12 + 8), Row.Shown);
            EXPECT_EQ(PixelOf(Button, 17, 12), Button.Color()); // the frame is transparent
        } else {
            // The 30-wide strip centres at (1 + 44 − 30) / 2 = 7, so x = 8 falls inside cell 0.
            EXPECT_EQ(PixelOf(Button, 22 - 15 + 1, 17), Row.Shown); // the whole strip, cell 0 first
        }
    }
}

TEST(LEDButton, CaptionGreysOutWhenDisabled)
{
    TLEDButton Button(nullptr);
    Button.SetBounds(0, 0, 90, 60);
    Button.SetCaption("Start");
    Button.SetTextPosition(tpOnButton);
    const auto Count = [&Button](TColor Colour) {
        Button.Repaint();
        int Found = 0;
        for (int Y = 0; Y < Button.Height(); ++Y)
            for (int X = 0; X < Button.Width(); ++X)
                Found += Button.Canvas()->Pixels(X, Y) == Colour;
        return Found;
    };
    // Black ink is counted while enabled; disabled, the caption turns clGrayText and the black
    // count drops.
    const int Ink = Count(clBlack);
    EXPECT_EQ(Count(ColorToRGB(clGrayText)), 0);
    Button.SetEnabled(false);
    EXPECT_GT(Count(ColorToRGB(clGrayText)), 10);
    EXPECT_LT(Count(clBlack), Ink);
}

TEST(ButtonPanel, FramesAnEmptyLEDSlot)
{
    TButtonPanel Panel(nullptr);
    Panel.Repaint();
    // An empty LED slot: a window-frame outline around a face-coloured inside, with the bottom
    // edge shaded as on the button.
    EXPECT_EQ(Panel.Canvas()->Pixels(7, LEDY), ColorToRGB(clWindowFrame));
    EXPECT_EQ(Panel.Canvas()->Pixels(LEDX, LEDY), Panel.Color());
    EXPECT_EQ(Panel.Canvas()->Pixels(22, 41), Panel.ShadowColor());
    // Screenshots of a lit button, a left-facing one and the panel, written only when the
    // directory is given.
    if (const char* Dir = std::getenv("VONTERAX_SCREENSHOTS")) {
        TLEDButton On(nullptr);
        On.SetBounds(0, 0, 70, 70);
        On.SetCaption("Start");
        On.SetTextPosition(tpBelow);
        On.SetStateOn(true);
        EXPECT_TRUE(RenderToPng(&On, AnsiString(Dir) + "/led-button-on.png"));
        On.SetButtonDirection(bdLeftUp);
        On.SetStateOn(false);
        EXPECT_TRUE(RenderToPng(&On, AnsiString(Dir) + "/led-button-left.png"));
        EXPECT_TRUE(RenderToPng(&Panel, AnsiString(Dir) + "/button-panel.png"));
    }
}
