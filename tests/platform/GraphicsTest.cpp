/*
 * Exercises the drawing layer by drawing into in-memory bitmaps and reading every result back
 * through Canvas Pixels, so each expectation is a plain colour comparison. Three helpers carry the
 * work: Paper makes a white bitmap to draw on, Painted lists the pixels that left the background
 * colour, and SameImage compares two bitmaps pixel by pixel. The tests cover pens, brushes,
 * shapes, raster blits, transparency, colour mapping, MulDiv rounding, font sizing, text measuring
 * and layout, edges, bitmap copying and storage, and file loading. Each test builds its own
 * bitmaps. Only the save and load test leaves files behind, in the working directory.
 */
#include "platform/Graphics.h"

#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A white bitmap of the given size with a black 1-pixel pen and a solid white brush.
std::unique_ptr<TBitmap> Paper(int Width, int Height, TPixelFormat Format = pf32bit)
{
    // The caller owns the returned bitmap. The white fill below is what makes clWhite mean
    // "untouched" in every test that reads pixels back.
    auto Bitmap = std::make_unique<TBitmap>();
    // The format is set before the size, so the pixels are sized in the requested format. Paper(6,
    // 6, pf24bit) is how the BitBlt test gets a 24-bit source.
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(clWhite);
    // The brush is left solid white after this fill. Tests that want another fill colour set it
    // themselves.
    Bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return Bitmap;
}

// The pixels that differ from the background colour.
std::vector<TPoint> Painted(TCanvas* Canvas, int Width, int Height, TColor Background = clWhite)
{
    // Pixels are collected row by row, top to bottom and left to right. Two drawings of the same
    // pixels therefore give equal vectors, which the glyph reuse test compares directly.
    std::vector<TPoint> Result;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            if (Canvas->Pixels(X, Y) != Background)
                Result.push_back(Point(X, Y));
    return Result;
}

// True only when both the size and every pixel match. Comparing the size first keeps the loop from
// reading past B's edges.
bool SameImage(TBitmap* A, TBitmap* B)
{
    // A size mismatch returns at once, before any pixel is read.
    if (A->Width() != B->Width() || A->Height() != B->Height())
        return false;
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

} // namespace

// LineTo paints from the start point up to, but not including, the end point, and leaves the pen
// at the end point.
TEST(TCanvas, LineToLeavesOutTheEndPixel)
{
    struct TRow { TPoint From; TPoint To; };
    // The rows are rightward, leftward, downward, a diagonal, a steep reversed line and a one-step
    // line. For (5,5)->(6,5) only the start pixel is painted.
    const TRow Rows[] = {{{2, 5}, {12, 5}},  {{12, 6}, {2, 6}},  {{4, 1}, {4, 11}},
                         {{1, 1}, {9, 9}},   {{10, 2}, {3, 12}}, {{5, 5}, {6, 5}}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.From.X << "," << Row.From.Y << " -> " << Row.To.X
                                        << "," << Row.To.Y);
        auto Bitmap = Paper(16, 16);
        TCanvas* Canvas = Bitmap->Canvas();

        Canvas->MoveTo(Row.From.X, Row.From.Y);
        Canvas->LineTo(Row.To.X, Row.To.Y);

        EXPECT_EQ(Canvas->Pixels(Row.From.X, Row.From.Y), clBlack);
        EXPECT_EQ(Canvas->Pixels(Row.To.X, Row.To.Y), clWhite);
        // The painted count is the larger of the two axis distances. For (10,2)->(3,12) that is
        // max(7, 10) = 10 pixels, with (3,12) itself left white.
        const int Steps = std::max(std::abs(Row.To.X - Row.From.X),
                                   std::abs(Row.To.Y - Row.From.Y));
        EXPECT_EQ(int(Painted(Canvas, 16, 16).size()), Steps);
        EXPECT_EQ(Canvas->PenPos(), Row.To);
    }
}

// Rectangle(2,2,8,6) covers x 2..7 and y 2..5: a black pen ring on those edges, with the red brush
// inside at x 3..6 and y 3..4.
TEST(TCanvas, RectangleOutlinesWithThePenAndFillsWithTheBrushInsideTheExclusiveEdges)
{
    auto Bitmap = Paper(12, 10);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clRed);

    Canvas->Rectangle(2, 2, 8, 6);

    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 12; ++X) {
            SCOPED_TRACE(testing::Message() << X << "," << Y);
            // Right and bottom are exclusive, hence X <= 7 for Right 8 and Y <= 5 for Bottom 6.
            const bool Inside = X >= 2 && X <= 7 && Y >= 2 && Y <= 5;
            const bool Edge = Inside && (X == 2 || X == 7 || Y == 2 || Y == 5);
            EXPECT_EQ(Canvas->Pixels(X, Y), Edge ? clBlack : Inside ? clRed : clWhite);
        }
}

// With psClear the outline is not drawn, and the fill covers only x 2..6 and y 2..4: one column
// and one row short of the pen-drawn case.
TEST(TCanvas, RectangleWithAClearPenFillsOnePixelLessToTheRightAndBottom)
{
    auto Bitmap = Paper(12, 10);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clRed);
    Canvas->Pen()->SetStyle(psClear);

    Canvas->Rectangle(2, 2, 8, 6);

    const std::vector<TPoint> Filled = Painted(Canvas, 12, 10);
    // 5 columns times 3 rows = 15 filled pixels. The loop below checks each of them against that
    // box.
    ASSERT_EQ(Filled.size(), 5u * 3u);
    for (const TPoint& P : Filled)
        EXPECT_TRUE(P.X >= 2 && P.X <= 6 && P.Y >= 2 && P.Y <= 4) << P.X << "," << P.Y;
}

// FillRect and FrameRect both paint with the brush, not the pen, and neither touches the right
// column or the bottom row.
TEST(TCanvas, FillRectAndFrameRectUseTheBrushAndExcludeRightAndBottom)
{
    auto Bitmap = Paper(10, 10);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clBlue);

    Canvas->FillRect(Rect(1, 1, 4, 3));
    Canvas->Brush()->SetColor(clGreen);
    Canvas->FrameRect(Rect(5, 5, 9, 9));

    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X) {
            SCOPED_TRACE(testing::Message() << X << "," << Y);
            const bool Filled = X >= 1 && X < 4 && Y >= 1 && Y < 3;
            // FrameRect(5,5,9,9) is a one-pixel ring on x 5..8 and y 5..8. Its interior at x 6..7,
            // y 6..7 stays white.
            const bool Framed = X >= 5 && X < 9 && Y >= 5 && Y < 9 &&
                                (X == 5 || X == 8 || Y == 5 || Y == 8);
            EXPECT_EQ(Canvas->Pixels(X, Y), Filled ? clBlue : Framed ? clGreen : clWhite);
        }
}

// The ellipse's bounding box is exclusive on the right and bottom, just like Rectangle's.
TEST(TCanvas, EllipseStaysInsideTheExclusiveBox)
{
    auto Bitmap = Paper(14, 14);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clRed);

    Canvas->Ellipse(2, 3, 12, 11);

    // The limits start at the extremes, so the first painted pixel sets all four of them.
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    for (const TPoint& P : Painted(Canvas, 14, 14)) {
        Left = std::min(Left, P.X);
        Top = std::min(Top, P.Y);
        Right = std::max(Right, P.X);
        Bottom = std::max(Bottom, P.Y);
    }
    EXPECT_EQ(Left, 2);
    EXPECT_EQ(Top, 3);
    // Box (2,3,12,11) gives a painted extent of x 2..11 and y 3..10.
    EXPECT_EQ(Right, 11);
    EXPECT_EQ(Bottom, 10);
    EXPECT_EQ(Canvas->Pixels(7, 7), clRed);
    EXPECT_EQ(Canvas->Pixels(2, 3), clWhite); // corners of the box stay out
}

// psDot leaves gaps along the line. A clear brush leaves them as the background, while a solid
// brush paints them in the brush colour.
TEST(TCanvas, DottedPenLeavesGapsAndFillsThemOnlyWithAnOpaqueBackground)
{
    struct TRow { TBrushStyle Brush; TColor Gap; };
    // Gap is the colour each gap pixel must read for that brush style: white paper under bsClear,
    // the yellow brush under bsSolid.
    const TRow Rows[] = {{bsClear, clWhite}, {bsSolid, clYellow}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Brush);
        auto Bitmap = Paper(64, 3);
        TCanvas* Canvas = Bitmap->Canvas();
        Canvas->Brush()->SetColor(clYellow);
        Canvas->Brush()->SetStyle(Row.Brush);
        Canvas->Pen()->SetStyle(psDot);
        Canvas->Pen()->SetColor(clRed);

        Canvas->MoveTo(0, 1);
        // The line stops before x = 60, so only x 0..59 are counted below.
        Canvas->LineTo(60, 1);

        int Dots = 0;
        int Gaps = 0;
        for (int X = 0; X < 60; ++X) {
            const TColor Pixel = Canvas->Pixels(X, 1);
            Dots += Pixel == clRed;
            Gaps += Pixel == Row.Gap;
        }
        EXPECT_GT(Dots, 0);
        EXPECT_GT(Gaps, 0);
        // Every pixel on the line must be either a dot or a gap, so no third colour appears
        // anywhere along it.
        EXPECT_EQ(Dots + Gaps, 60);
    }
}

TEST(TCanvas, StyledPathAlongRowsAndColumnsKeepsOnePatternAcrossCornersAndEdges)
{
    // A path of rows and columns is walked as one line: its pixels, in walking order, take the
    // pattern a diagonal line of the same length takes; cut by the bitmap's edges it keeps the
    // pixels it has uncut.
    struct TRow { TPenStyle Style; TBrushStyle Brush; std::vector<TPoint> Path; };
    const std::vector<TRow> Rows = {
        {psDot, bsClear, {{2, 3}, {17, 3}, {17, 14}, {5, 14}, {5, 6}}},
        {psDashDot, bsSolid, {{30, 2}, {1, 2}, {1, 19}, {25, 19}}},
        {psDashDotDot, bsClear, {{8, 0}, {8, 19}, {29, 19}, {29, 1}}},
        {psSolid, bsClear, {{-5, 4}, {40, 4}, {40, 10}, {-5, 10}}}};
    // Shifting by 10 inside a 60-square bitmap fits every path whole. The fourth path's x runs
    // from -5 to 40, which becomes 5 to 50.
    const int Shift = 10; // room for the uncut drawing
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Style);
        // Draws Path moved by Offset into a fresh Size-square bitmap, using this row's pen style
        // and brush style. The red pen and yellow brush tell dots from filled gaps.
        const auto Draw = [&](int Size, int Offset, const std::vector<TPoint>& Path) {
            auto Bitmap = Paper(Size, Size);
            TCanvas* Canvas = Bitmap->Canvas();
            Canvas->Pen()->SetStyle(Row.Style);
            Canvas->Pen()->SetColor(clRed);
            Canvas->Brush()->SetColor(clYellow);
            Canvas->Brush()->SetStyle(Row.Brush);
            std::vector<TPoint> Moved;
            for (const TPoint& P : Path)
                Moved.push_back(Point(P.X + Offset, P.Y + Offset));
            Canvas->Polyline(Moved);
            return Bitmap;
        };
        // Cut is drawn into a 20-square bitmap at the real coordinates, so parts of a path can
        // fall off its edges.
        const auto Cut = Draw(20, 0, Row.Path);
        const auto Whole = Draw(60, Shift, Row.Path);
        // Walked collects the pixels of Whole in drawing order, segment after segment. Each
        // segment's end pixel is left out, just as LineTo leaves it out.
        std::vector<TColor> Walked;
        for (std::size_t i = 1; i < Row.Path.size(); ++i) {
            const TPoint From = Row.Path[i - 1];
            const TPoint To = Row.Path[i];
            // Segments are horizontal or vertical only, so each step moves exactly one pixel. For
            // (2,3)->(17,3), Steps is 15 and X runs from 12 to 26 in Whole.
            const int Steps = std::max(std::abs(To.X - From.X), std::abs(To.Y - From.Y));
            for (int Step = 0; Step < Steps; ++Step) {
                // (To - From) / Steps is always -1, 0 or 1 here, so the integer division gives
                // exact pixel steps.
                const int X = From.X + (To.X - From.X) / Steps * Step + Shift;
                const int Y = From.Y + (To.Y - From.Y) / Steps * Step + Shift;
                Walked.push_back(Whole->Canvas()->Pixels(X, Y));
            }
        }
        // For the first path, Length is 15 + 11 + 12 + 8 = 46. The diagonal is then drawn from
        // (0,0) to (46,46) in a 47-square bitmap.
        const int Length = static_cast<int>(Walked.size());
        // A diagonal of the same number of steps is the reference pattern. Its pixel (Step, Step)
        // must match the Step-th walked pixel, across every corner of the path.
        const auto Diagonal = Draw(Length + 1, 0, {{0, 0}, {Length, Length}});
        for (int Step = 0; Step < Length; ++Step)
            ASSERT_EQ(Walked[Step], Diagonal->Canvas()->Pixels(Step, Step)) << "step " << Step;
        // The clipped drawing must equal the matching 20-square window of the whole one. Clipping
        // must not restart or shift the pattern.
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X)
                ASSERT_EQ(Cut->Canvas()->Pixels(X, Y),
                          Whole->Canvas()->Pixels(X + Shift, Y + Shift)) << X << "," << Y;
    }
}

// The left half of the paper is teal and the right half stays white, so each pen mode is checked
// against two different backgrounds.
TEST(TCanvas, XorPenDrawnTwiceRestoresAndNotPenInverts)
{
    auto Bitmap = Paper(20, 20);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clTeal);
    Canvas->FillRect(Rect(0, 0, 10, 20));
    // Before is a snapshot taken with Assign, used to prove that the second XOR pass undoes the
    // first.
    auto Before = std::make_unique<TBitmap>();
    Before->Assign(Bitmap.get());
    Canvas->Pen()->SetMode(pmXor);
    Canvas->Pen()->SetColor(clRed);

    for (int Pass = 0; Pass < 2; ++Pass) {
        Canvas->MoveTo(1, 1);
        Canvas->LineTo(18, 15);
        if (Pass == 0) {
            // After one pass, the start pixel reads teal XOR red.
            EXPECT_EQ(Canvas->Pixels(1, 1), clTeal ^ clRed);
        }
    }
    EXPECT_TRUE(SameImage(Bitmap.get(), Before.get()));

    // pmNot ignores the pen colour and inverts what is below it: teal becomes teal XOR white, and
    // white becomes black.
    Canvas->Pen()->SetMode(pmNot);
    Canvas->MoveTo(0, 5);
    // The end point (20,5) lies just past the 20-pixel-wide bitmap, so every pixel of row 5 is
    // drawn.
    Canvas->LineTo(20, 5);
    EXPECT_EQ(Canvas->Pixels(3, 5), clTeal ^ 0xFFFFFF);
    EXPECT_EQ(Canvas->Pixels(15, 5), clBlack);
}

// The focus rectangle toggles pixels, so drawing it a second time brings back the exact original
// image.
TEST(TCanvas, FocusRectDrawnTwiceIsGone)
{
    auto Bitmap = Paper(20, 20);
    auto Before = std::make_unique<TBitmap>();
    Before->Assign(Bitmap.get());

    Bitmap->Canvas()->DrawFocusRect(Rect(2, 3, 15, 12));
    EXPECT_FALSE(SameImage(Bitmap.get(), Before.get()));
    // Only pixels on the ring may change. For Rect(2,3,15,12) the ring lies on x 2 and 14 and on y
    // 3 and 11, since the right and bottom edges are exclusive.
    for (const TPoint& P : Painted(Bitmap->Canvas(), 20, 20))
        EXPECT_TRUE(P.X == 2 || P.X == 14 || P.Y == 3 || P.Y == 11) << P.X << "," << P.Y;
    Bitmap->Canvas()->DrawFocusRect(Rect(2, 3, 15, 12));

    EXPECT_TRUE(SameImage(Bitmap.get(), Before.get()));
}

// Every raster operation is checked per bit against its boolean definition, on pixel values
// that mix set and clear bits in every channel.
TEST(BitBlt, RasterOperationsFollowTheirBooleanDefinitions)
{
    // Expected gives the bitwise result from brush P, source S and destination D. The two numeric
    // codes are checked against the formulas written next to them.
    struct TRow {
        const char* Name;
        DWORD Rop;
        std::function<unsigned(unsigned P, unsigned S, unsigned D)> Expected;
    };
    // ~ also sets the top byte, so expected values are masked to 24 bits before they are compared.
    const TRow Rows[] = {
        {"SRCCOPY", SRCCOPY, [](unsigned, unsigned S, unsigned) { return S; }},
        {"SRCAND", SRCAND, [](unsigned, unsigned S, unsigned D) { return S & D; }},
        {"SRCPAINT", SRCPAINT, [](unsigned, unsigned S, unsigned D) { return S | D; }},
        {"SRCINVERT", SRCINVERT, [](unsigned, unsigned S, unsigned D) { return S ^ D; }},
        {"DSTINVERT", DSTINVERT, [](unsigned, unsigned, unsigned D) { return ~D; }},
        {"PATCOPY", PATCOPY, [](unsigned P, unsigned, unsigned) { return P; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](unsigned, unsigned S, unsigned) { return ~S; }},
        {"0xE20746", 0xE20746,
         [](unsigned P, unsigned S, unsigned D) { return D ^ (S & (P ^ D)); }},
        {"0xB8074A", 0xB8074A,
         [](unsigned P, unsigned S, unsigned D) { return P ^ (S & (D ^ P)); }},
    };
    // Source pixel (X,Y) is Sources[(X+Y) % 5] and destination column X is Dests[X]. Down each
    // column all five sources meet that column's destination, so all 25 pairs are tested once.
    const TColor Sources[] = {0x000000, 0xFFFFFF, 0x0F5AC3, 0xA5F00C, 0x123456};
    const TColor Dests[] = {0xFFFFFF, 0x000000, 0x3C3C3C, 0x55AA0F, 0xEDCBA9};
    const TColor Brush = 0x6699CC;

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto Source = Paper(5, 5);
        auto Dest = Paper(5, 5);
        for (int X = 0; X < 5; ++X)
            for (int Y = 0; Y < 5; ++Y) {
                // For example, (1,2) gets Sources[3] = 0xA5F00C on top of Dests[1] = 0x000000.
                // SRCAND then expects 0 there and SRCPAINT expects 0xA5F00C.
                Source->Canvas()->SetPixels(X, Y, Sources[(X + Y) % 5]);
                Dest->Canvas()->SetPixels(X, Y, Dests[X]);
            }
        Dest->Canvas()->Brush()->SetColor(Brush);

        BitBlt(Dest->Canvas()->Handle(), 0, 0, 5, 5, Source->Canvas()->Handle(), 0, 0, Row.Rop);

        for (int X = 0; X < 5; ++X)
            for (int Y = 0; Y < 5; ++Y) {
                const unsigned Expected =
                    Row.Expected(Brush, Sources[(X + Y) % 5], Dests[X]) & 0xFFFFFF;
                EXPECT_EQ(unsigned(Dest->Canvas()->Pixels(X, Y)), Expected) << X << "," << Y;
            }
    }
}

// The pixel values encode position: X * 40 in the low byte and Y * 0x1000 in the second byte. A
// misplaced copy shows up as a wrong value.
TEST(BitBlt, CopiesBetweenOffsetsAndStretchesByWholePixels)
{
    for (const TPixelFormat Format : {pf32bit, pf24bit}) {
        SCOPED_TRACE(Format);
        auto Source = Paper(6, 6, Format);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 6; ++X)
                Source->Canvas()->SetPixels(X, Y, TColor(X * 40 + Y * 0x1000));
        auto Dest = Paper(6, 6);

        // Partly outside the destination on the right and bottom: the rest is cut off.
        BitBlt(Dest->Canvas()->Handle(), 3, 2, 5, 5, Source->Canvas()->Handle(), 1, 0, SRCCOPY);

        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 6; ++X) {
                // Destination (X,Y) takes source (X - 3 + 1, Y - 2). Only x 3..5 and y 2..5 fit
                // inside the 6-square destination, and the rest of the 5x5 block is cut off.
                const bool Copied = X >= 3 && Y >= 2;
                // Destination (5,5) takes source (3,3), which holds 3 * 40 + 3 * 0x1000.
                const TColor Expected = Copied ? TColor((X - 2) * 40 + (Y - 2) * 0x1000) : clWhite;
                EXPECT_EQ(Dest->Canvas()->Pixels(X, Y), Expected) << X << "," << Y;
            }

        // Stretching 3x3 to 6x6 doubles each source pixel, so destination (5,5) reads source (2,2)
        // and destination (1,0) reads source (0,0).
        StretchBlt(Dest->Canvas()->Handle(), 0, 0, 6, 6, Source->Canvas()->Handle(), 0, 0, 3, 3,
                   SRCCOPY);
        EXPECT_EQ(Dest->Canvas()->Pixels(5, 5), Source->Canvas()->Pixels(2, 2));
        EXPECT_EQ(Dest->Canvas()->Pixels(1, 0), Source->Canvas()->Pixels(0, 0));
    }
}

// Paper with pf1bit is white, and pixels 1 and 3 are set black. Red text and a blue background
// make the two mappings easy to tell apart.
TEST(BitBlt, MonochromeTakesTheTextAndBackgroundColoursBothWays)
{
    auto Mono = Paper(4, 1, pf1bit);
    Mono->Canvas()->SetPixels(1, 0, clBlack);
    Mono->Canvas()->SetPixels(3, 0, clBlack);
    auto Colour = Paper(4, 1);
    HDC DC = Colour->Canvas()->Handle();
    SetTextColor(DC, RGB(0xFF, 0, 0));
    SetBkColor(DC, RGB(0, 0, 0xFF));

    // In a mono-to-colour copy, white source pixels take the destination's background colour and
    // black ones take its text colour.
    BitBlt(DC, 0, 0, 4, 1, Mono->Canvas()->Handle(), 0, 0, SRCCOPY);

    EXPECT_EQ(Colour->Canvas()->Pixels(0, 0), clBlue); // 1 bits: background colour
    EXPECT_EQ(Colour->Canvas()->Pixels(1, 0), clRed);  // 0 bits: text colour

    // Colour to monochrome: the source's background colour becomes white, all else black.
    auto Mask = Paper(4, 1, pf1bit);
    // After the first copy, Colour holds blue at 0 and red at 1. Setting the background to red now
    // makes pixel 1 the one that maps to white in the mask.
    SetBkColor(DC, RGB(0xFF, 0, 0));
    // Here DC is the source. Its background colour, not the mask's, decides which pixels become
    // white.
    BitBlt(Mask->Canvas()->Handle(), 0, 0, 4, 1, DC, 0, 0, SRCCOPY);
    EXPECT_EQ(Mask->Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(Mask->Canvas()->Pixels(1, 0), clWhite);
}

// The glyph is olive with red at (1,1) and lime at (2,0). Its bottom-left pixel, (0,2), is olive,
// so olive becomes the colour that is skipped.
TEST(TBitmap, TransparentDrawingSkipsTheBottomLeftPixelsColour)
{
    auto Glyph = Paper(3, 3);
    Glyph->Canvas()->Brush()->SetColor(clOlive);
    Glyph->Canvas()->FillRect(Rect(0, 0, 3, 3));
    Glyph->Canvas()->SetPixels(1, 1, clRed);
    Glyph->Canvas()->SetPixels(2, 0, clLime);
    Glyph->SetTransparent(true);
    auto Target = Paper(5, 5);
    Target->Canvas()->Brush()->SetColor(clBlue);
    Target->Canvas()->FillRect(Rect(0, 0, 5, 5));

    EXPECT_EQ(Glyph->TransparentMode(), tmAuto);
    EXPECT_EQ(Glyph->TransparentColor(), clOlive);
    // Drawn at (1,1), glyph (x,y) lands on target (x+1,y+1): red at (2,2) and lime at (3,1). The
    // olive pixels leave the blue at (1,1) and (1,3) showing.
    Target->Canvas()->Draw(1, 1, Glyph.get());

    EXPECT_EQ(Target->Canvas()->Pixels(2, 2), clRed);
    EXPECT_EQ(Target->Canvas()->Pixels(3, 1), clLime);
    EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clBlue);
    EXPECT_EQ(Target->Canvas()->Pixels(1, 3), clBlue);

    // A fixed colour replaces the bottom-left rule; an opaque bitmap copies every pixel.
    Glyph->SetTransparentColor(clRed);
    // Setting a colour switches the mode to tmFixed, and olive is then drawn like any other
    // colour.
    EXPECT_EQ(Glyph->TransparentMode(), tmFixed);
    Target->Canvas()->Draw(1, 1, Glyph.get());
    EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clOlive);
    EXPECT_EQ(Target->Canvas()->Pixels(2, 2), clRed);
    Glyph->SetTransparent(false);
    // Drawn opaque at (0,0), the red centre of the glyph lands on (1,1).
    Target->Canvas()->Draw(0, 0, Glyph.get());
    EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clRed);
}

// System colours map to fixed RGB values from a table. Plain colours pass through, in TColor's
// red-low byte order, so clRed is 0x0000FF.
TEST(ColorToRGB, MapsSystemColoursThroughTheFixedTable)
{
    struct TRow { TColor Color; int Expected; };
    // The value with a nonzero top byte is expected to map to its low 24 bits. clNone is expected
    // to map to itself.
    const TRow Rows[] = {
        {clBtnFace, 0xF0F0F0},       {clBtnShadow, 0xA0A0A0},  {clBtnHighlight, 0xFFFFFF},
        {cl3DLight, 0xE3E3E3},       {cl3DDkShadow, 0x696969}, {clWindow, 0xFFFFFF},
        {clWindowText, 0x000000},    {clWindowFrame, 0x646464}, {clGrayText, 0x6D6D6D},
        {clHighlight, 0xFF9933},     {clInfoBk, 0xE1FFFF},     {clActiveCaption, 0xD1B499},
        {clInactiveCaption, 0xDBCDBF}, {clScrollBar, 0xC8C8C8}, {clAppWorkSpace, 0xABABAB},
        {clRed, 0x0000FF},           {0x020000FF, 0x0000FF},   {clNone, clNone},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(ColorToString(Row.Color).c_str());
        EXPECT_EQ(ColorToRGB(Row.Color), Row.Expected);
    }
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(StringToColor("clBtnFace"), clBtnFace);
    // The text form uses TColor byte order, so $00FF0000 reads back as blue.
    EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
}

// MulDiv computes A * B / C with a 64-bit product and rounds halves away from zero. It returns -1
// when C is 0 or when the result does not fit in an int.
TEST(MulDiv, RoundsHalvesAwayFromZeroWithA64BitProduct)
{
    struct TRow { int A, B, C, Expected; };
    // 5/2 = 2.5 rounds to 3 and -5/2 to -3, and 7/2 = 3.5 rounds to 4. 8 * 96 / 72 = 10.67 rounds
    // to 11, and 10 * 96 / 72 = 13.33 to 13.
    const TRow Rows[] = {
        {5, 1, 2, 3},     {-5, 1, 2, -3},  {5, 1, -2, -3},   {7, 1, 2, 4},   {1, 1, 3, 0},
        {2, 1, 3, 1},     {-2, 1, 3, -1},  {8, 96, 72, 11},  {10, 96, 72, 13},
        {255, -128, 255, -128},
        {100000, 100000, 100000, 100000},  {INT_MAX, 2, 2, INT_MAX},
        {1, 1, 0, -1},    {INT_MAX, 2, 1, -1},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.A << " * " << Row.B << " / " << Row.C);
        EXPECT_EQ(MulDiv(Row.A, Row.B, Row.C), Row.Expected);
    }
}

// Height is minus the pixel size: pixels = points * 96 / 72, rounded. Size 8 gives 10.67, so
// Height is -11, and size 10 gives -13.
TEST(TFont, SizeAndHeightConvertAt96Dpi)
{
    TFont Font;
    int Changes = 0;
    // Counts OnChange calls, to show that setting a size the font already has fires nothing.
    Font.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });

    EXPECT_EQ(Font.Height(), -11);
    EXPECT_EQ(Font.Size(), 8);
    Font.SetSize(10);
    EXPECT_EQ(Font.Height(), -13);
    Font.SetSize(10);
    // Height -16 reads as size 16 * 72 / 96 = 12. The second SetSize(10) above changed nothing, so
    // only two changes are counted.
    Font.SetHeight(-16);
    EXPECT_EQ(Font.Size(), 12);
    EXPECT_EQ(Changes, 2);

    // Heights with no whole point size: setting the size they read as keeps them.
    for (const int Height : {-10, -2, 474}) {
        // Height -10 reads as 7.5, which rounds to size 8, and size 8 would write back as -11.
        // SetSize(8) must therefore keep -10 and fire no change.
        Font.SetHeight(Height);
        Changes = 0;
        Font.SetSize(Font.Size());
        EXPECT_EQ(Font.Height(), Height);
        EXPECT_EQ(Changes, 0);
    }
}

// A positive height is a cell height: the font takes the largest pixel size whose cell fits
// it (at least 1), as trying every size from the height downward finds it.
TEST(TFont, PositiveHeightTakesTheLargestPixelSizeWhoseCellFits)
{
    // A face name and a style, so one face can be tried in several styles.
    struct TFace
    {
        const char* Name;
        TFontStyles Style;
    };
    const TFontStyles Bold = TFontStyles() << fsBold;
    const TFontStyles Italic = TFontStyles() << fsItalic;
    const TFace Faces[] = {
        {"Verdana", {}},          {"Verdana", Bold},          {"Verdana", Italic},
        {"Verdana", Bold + Italic}, {"MS Sans Serif", {}},     {"DejaVu Sans Mono", {}},
        {"DejaVu Sans Mono", Bold}, {"DejaVu Sans Condensed", {}},
        {"DejaVu Sans Condensed", Bold}, {"Times New Roman", {}}, {"Times New Roman", Bold},
    };
    // Heights 1 to 60 are checked for every face and style.
    constexpr int Tallest = 60;
    auto Bitmap = Paper(4, 4);
    TCanvas* Canvas = Bitmap->Canvas();
    // Sets the whole font for one query and returns the metrics read through the canvas handle.
    // The font change must show up on that handle.
    const auto Metrics = [&](const TFace& Face, int Height) {
        Canvas->Font()->SetName(Face.Name);
        Canvas->Font()->SetStyle(Face.Style);
        Canvas->Font()->SetHeight(Height);
        TTextMetric Result;
        EXPECT_TRUE(GetTextMetrics(Canvas->Handle(), &Result));
        return Result;
    };

    for (const TFace& Face : Faces) {
        SCOPED_TRACE(std::string(Face.Name) + (Face.Style.Contains(fsBold) ? " bold" : "") +
                     (Face.Style.Contains(fsItalic) ? " italic" : ""));
        // Cells[n] is the cell height, tmHeight, of pixel size n. Index 0 is not used.
        std::vector<int> Cells(Tallest + 1); // by pixel size
        for (int PixelSize = 1; PixelSize <= Tallest; ++PixelSize)
            Cells[PixelSize] = Metrics(Face, -PixelSize).tmHeight;
        // For each positive height, the expected pixel size is found by counting down from the
        // height while its cell is still too tall, stopping at 1.
        for (int Height = 1; Height <= Tallest; ++Height) {
            // Say the cells for pixel sizes 17 and 18 are 20 and 22. Then height 20 steps down
            // from 20 to 17 and expects pixel size 17.
            int Expected = Height;
            while (Expected > 1 && Cells[Expected] > Height)
                --Expected;
            const TTextMetric Got = Metrics(Face, Height);
            // The cell minus the internal leading is the pixel size the font got.
            EXPECT_EQ(Got.tmHeight - Got.tmInternalLeading, Expected) << "height " << Height;
            EXPECT_EQ(Got.tmHeight, Cells[Expected]) << "height " << Height;
        }
    }
}

// Text height and extent are the font's cell at every size, small, odd and huge ones too (a
// digital clock sizes its font to the window), the first font of a face included.
TEST(TCanvas, TextHeightIsTheFontsCellAtEverySize)
{
    // Each face and style gets a fresh font name before any size, so the first font built for a
    // face is always tested.
    const TFontStyles Bold = TFontStyles() << fsBold;
    const struct
    {
        const char* Name;
        TFontStyles Style;
    } Faces[] = {{"DejaVu Sans Condensed", Bold}, {"Verdana", {}}, {"Verdana", Bold},
                 {"Verdana", TFontStyles() << fsItalic}, {"DejaVu Sans Mono", Bold},
                 {"Times New Roman", {}}};
    // The unsorted opening sizes put tiny and odd sizes first for each face. After them every size
    // from 4 to 100 is tried, up to 860 at most.
    std::vector<int> Sizes = {3, 1, 2, 7, 21, 53, 159, 433, 860};
    for (int Size = 4; Size <= 100; ++Size)
        Sizes.push_back(Size);
    auto Bitmap = Paper(4, 4);
    TCanvas* Canvas = Bitmap->Canvas();

    for (const auto& Face : Faces) {
        SCOPED_TRACE(Face.Name);
        Canvas->Font()->SetName(Face.Name);
        Canvas->Font()->SetStyle(Face.Style);
        for (const int Size : Sizes) {
            SCOPED_TRACE(Size);
            Canvas->Font()->SetHeight(-Size);
            const int Height = Canvas->TextHeight("Wg");
            TTextMetric Metrics;
            ASSERT_TRUE(GetTextMetrics(Canvas->Handle(), &Metrics));
            EXPECT_EQ(Height, Metrics.tmHeight);
            // Even empty text measures one full cell high.
            EXPECT_EQ(Canvas->TextExtent("").cy, Metrics.tmHeight);
        }
    }
}

// Each row pairs two drawings that must differ. Drawing each again after the other must give the
// same pixels it gave the first time.
TEST(TCanvas, TextKeepsItsOwnGlyphsAfterAnotherFontOrText)
{
    // Glyphs once drawn are reused: a text drawn after the same text in another font, or after
    // another text in its font, must look as it does drawn alone.
    struct TFace { AnsiString Text; int Size; TFontStyles Style; };
    struct TRow { const char* What; TFace First; TFace Second; };
    const TFontStyles Plain;
    const std::vector<TRow> Rows = {
        {"size", {"18", 8, Plain}, {"18", 20, Plain}},
        {"bold", {"Wg 42", 12, Plain}, {"Wg 42", 12, TFontStyles() << fsBold}},
        {"italic", {"Wg 42", 12, Plain}, {"Wg 42", 12, TFontStyles() << fsItalic}},
        {"underline", {"Wg 42", 12, Plain}, {"Wg 42", 12, TFontStyles() << fsUnderline}},
        {"text", {"18", 12, Plain}, {"81", 12, Plain}},
    };
    // Paints Face's text with a clear brush on fresh paper and returns the changed pixels in scan
    // order, so two results compare directly as vectors.
    const auto Draw = [](const TFace& Face) {
        auto Bitmap = Paper(80, 40);
        TCanvas* Canvas = Bitmap->Canvas();
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Font()->SetName("Verdana");
        Canvas->Font()->SetSize(Face.Size);
        Canvas->Font()->SetStyle(Face.Style);
        Canvas->TextOut(4, 2, Face.Text);
        return Painted(Canvas, 80, 40);
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        const std::vector<TPoint> First = Draw(Row.First);
        const std::vector<TPoint> Second = Draw(Row.Second);
        // If the two drawings were equal, the reuse checks below would prove nothing.
        EXPECT_NE(Second, First);
        EXPECT_EQ(Draw(Row.First), First);
        EXPECT_EQ(Draw(Row.Second), Second);
    }
}

// The text cell is TextExtent wide and high at (5,7). A solid brush paints the whole cell and a
// clear brush leaves it as paper. Nothing outside the cell changes.
TEST(TCanvas, TextOutFillsTheCellWithASolidBrushOnly)
{
    for (const TBrushStyle Style : {bsSolid, bsClear}) {
        SCOPED_TRACE(Style);
        auto Bitmap = Paper(120, 40);
        TCanvas* Canvas = Bitmap->Canvas();
        Canvas->Brush()->SetColor(clBlack);
        Canvas->Brush()->SetStyle(Style);
        Canvas->Font()->SetColor(clLime);
        const TSize Extent = Canvas->TextExtent("Wg 42");

        Canvas->TextOut(5, 7, "Wg 42");

        int Glyph = 0;
        int Cell = 0;
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 120; ++X) {
                const TColor Pixel = Canvas->Pixels(X, Y);
                const bool InCell = X >= 5 && X < 5 + Extent.cx && Y >= 7 && Y < 7 + Extent.cy;
                if (!InCell) {
                    EXPECT_EQ(Pixel, clWhite) << X << "," << Y;
                    continue;
                }
                Glyph += Pixel == clLime;
                // Within the cell, every pixel is either lime glyph or cell colour, so the two
                // counts together must equal the cell's area.
                Cell += Pixel == (Style == bsSolid ? clBlack : clWhite);
            }
        EXPECT_GT(Glyph, 0);
        EXPECT_EQ(Glyph + Cell, Extent.cx * Extent.cy);
        // TextOut moves the pen to the cell's right end on the same Y.
        EXPECT_EQ(Canvas->PenPos(), Point(5 + Extent.cx, 7));
    }
}

// Each alignment is checked by drawing the same word with TextOut at the hand-computed position
// and comparing the whole images.
TEST(DrawText, AlignsByTheLayersOwnMetrics)
{
    const TRect Box = Rect(10, 5, 150, 45);
    struct TRow { UINT Format; bool Single; };
    // Vertical centring and bottom alignment are used only with DT_SINGLELINE.
    const TRow Rows[] = {{DT_LEFT | DT_TOP, false},
                         {DT_CENTER | DT_TOP, false},
                         {DT_RIGHT | DT_TOP, false},
                         {DT_CENTER | DT_VCENTER | DT_SINGLELINE, true},
                         {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, true}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Format);
        auto Drawn = Paper(160, 50);
        auto Expected = Paper(160, 50);
        for (TBitmap* B : {Drawn.get(), Expected.get()})
            B->Canvas()->Brush()->SetStyle(bsClear);
        TCanvas* Canvas = Expected->Canvas();
        const TSize Extent = Canvas->TextExtent("Zabieg");
        int X = Box.Left;
        if (Row.Format & DT_CENTER)
            X = Box.Left + (Box.Width() - Extent.cx) / 2;
        if (Row.Format & DT_RIGHT)
            X = Box.Right - Extent.cx;
        int Y = Box.Top;
        if (Row.Format & DT_VCENTER)
            Y = Box.Top + (Box.Height() - Extent.cy) / 2;
        if (Row.Format & DT_BOTTOM)
            Y = Box.Bottom - Extent.cy;
        Canvas->TextOut(X, Y, "Zabieg");

        TRect R = Box;
        DrawText(Drawn->Canvas()->Handle(), "Zabieg", -1, &R, Row.Format);

        EXPECT_TRUE(SameImage(Drawn.get(), Expected.get()));
    }
}

// DT_CALCRECT only measures. It grows R from its left-top corner to the widest line and all the
// lines' height, and returns that height.
TEST(DrawText, CalcRectMeasuresLinesAndPrefixes)
{
    auto Bitmap = Paper(10, 10);
    TCanvas* Canvas = Bitmap->Canvas();
    const int LineHeight = Canvas->TextHeight("X");

    TRect R = Rect(3, 4, 3, 4);
    // Prefixes are measured without their marks: "&A" counts as "A" and "&&" as a single "&".
    const int Height = DrawText(Canvas->Handle(), "&Anuluj\nOK && dalej", -1, &R, DT_CALCRECT);

    EXPECT_EQ(Height, 2 * LineHeight);
    EXPECT_EQ(R, Rect(3, 4, 3 + std::max(Canvas->TextWidth("Anuluj"),
                                          Canvas->TextWidth("OK & dalej")),
                      4 + 2 * LineHeight));
    EXPECT_EQ(Bitmap->Canvas()->Pixels(0, 0), clWhite); // nothing drawn
}

// Measures are kept; what one depends on must still change it.
TEST(DrawText, CalcRectFollowsFontWidthAndFormat)
{
    // Tests that a measure is worked out again whenever the font, the count, the width limit or
    // the format changes.
    auto Bitmap = Paper(10, 10);
    TCanvas* Canvas = Bitmap->Canvas();
    // R starts with the width limit as its right edge and zero height. DT_CALCRECT is always
    // added, so nothing is drawn.
    const auto Measure = [&](const char* Text, int Width, UINT Format) {
        TRect R = Rect(0, 0, Width, 0);
        DrawText(Canvas->Handle(), Text, -1, &R, Format | DT_CALCRECT);
        return R;
    };
    const char* Text = "Czas zabiegu";
    // Small is measured at the default height. Large follows after the font height is doubled, and
    // must come out wider.
    const TRect Small = Measure(Text, 0, DT_SINGLELINE);
    Canvas->Font()->SetHeight(Canvas->Font()->Height() * 2);
    const TRect Large = Measure(Text, 0, DT_SINGLELINE);
    EXPECT_GT(Large.Width(), Small.Width());
    EXPECT_EQ(Large, Rect(0, 0, Canvas->TextWidth(Text), Canvas->TextHeight(Text)));
    Canvas->Font()->SetStyle(TFontStyles() << fsBold);
    EXPECT_EQ(Measure(Text, 0, DT_SINGLELINE).Width(), Canvas->TextWidth(Text));
    Canvas->Font()->SetName("Monospace");
    EXPECT_EQ(Measure(Text, 0, DT_SINGLELINE).Width(), Canvas->TextWidth(Text));
    // A count of 4 measures only "Czas".
    TRect Start = Rect(0, 0, 0, 0);
    DrawText(Canvas->Handle(), Text, 4, &Start, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(Start.Width(), Canvas->TextWidth("Czas"));

    const int Wide = Canvas->TextWidth(Text) * 2;
    EXPECT_EQ(Measure(Text, Wide, DT_WORDBREAK).Height(), Canvas->TextHeight(Text));
    // A 5-pixel limit forces a break at the space, giving two lines.
    EXPECT_EQ(Measure(Text, 5, DT_WORDBREAK).Height(), 2 * Canvas->TextHeight(Text));
    EXPECT_EQ(Measure("Czas\nzabiegu", Wide, DT_WORDBREAK).Height(),
              2 * Canvas->TextHeight(Text));
    // With DT_SINGLELINE the newline does not break the text, so the result is one line.
    EXPECT_EQ(Measure("Czas\nzabiegu", Wide, DT_SINGLELINE).Height(), Canvas->TextHeight(Text));
}

// The text is also drawn plainly with TextOut. Any extra pixels from DrawText belong to the
// underline, which must sit on one row under "p" alone.
TEST(DrawText, PrefixUnderlinesItsCharacter)
{
    auto Drawn = Paper(80, 30);
    auto Plain = Paper(80, 30);
    for (TBitmap* B : {Drawn.get(), Plain.get()})
        B->Canvas()->Brush()->SetStyle(bsClear);
    TCanvas* Canvas = Plain->Canvas();
    Canvas->TextOut(0, 0, "Zapis");
    const int From = Canvas->TextWidth("Za");
    const int To = Canvas->TextWidth("Zap");

    TRect R = Rect(0, 0, 80, 30);
    // DT_NOCLIP means the underline cannot be lost to clipping at the box edge.
    DrawText(Drawn->Canvas()->Handle(), "Za&pis", -1, &R, DT_LEFT | DT_NOCLIP);

    std::vector<TPoint> Extra;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 80; ++X)
            if (Drawn->Canvas()->Pixels(X, Y) != Plain->Canvas()->Pixels(X, Y))
                Extra.push_back(Point(X, Y));
    ASSERT_FALSE(Extra.empty());
    for (const TPoint& P : Extra) {
        EXPECT_EQ(P.Y, Extra.front().Y);
        EXPECT_TRUE(P.X >= From && P.X < To) << P.X;
    }
}

// A raised edge draws two rings. The outer one is light at top and left, dark shadow at bottom and
// right. The inner one is highlight at top and left, shadow at bottom and right.
TEST(DrawEdge, RaisedEdgeUsesTheFourSystemColoursAndAdjusts)
{
    auto Bitmap = Paper(10, 10);
    TRect R = Rect(0, 0, 10, 10);

    DrawEdge(Bitmap->Canvas()->Handle(), R, EDGE_RAISED, BF_RECT | BF_ADJUST);

    TCanvas* Canvas = Bitmap->Canvas();
    EXPECT_EQ(Canvas->Pixels(0, 5), ColorToRGB(cl3DLight));
    EXPECT_EQ(Canvas->Pixels(5, 0), ColorToRGB(cl3DLight));
    // Both far corners, (9,0) and (0,9), take the bottom-right colour.
    EXPECT_EQ(Canvas->Pixels(9, 0), ColorToRGB(cl3DDkShadow)); // far corners: bottom-right
    EXPECT_EQ(Canvas->Pixels(0, 9), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(Canvas->Pixels(1, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Canvas->Pixels(8, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Canvas->Pixels(5, 8), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Canvas->Pixels(5, 5), clWhite);
    // BF_ADJUST shrinks R by the two rings on each side, and the centre stays untouched.
    EXPECT_EQ(R, Rect(2, 2, 8, 8));
}

// Frame3D draws Width rings from the outside in. Top and left take the first colour; bottom and
// right, including the top-right and bottom-left corners, take the second.
TEST(Frame3D, DrawsRingsInwardAndShrinksTheRectangle)
{
    auto Bitmap = Paper(8, 8);
    TRect R = Rect(0, 0, 8, 8);

    // clWhite - 1 differs from the paper white by one, so its pixels can be told from untouched
    // ones.
    Frame3D(Bitmap->Canvas(), R, clWhite - 1, clBlack, 2);

    TCanvas* Canvas = Bitmap->Canvas();
    EXPECT_EQ(R, Rect(2, 2, 6, 6));
    EXPECT_EQ(Canvas->Pixels(0, 0), clWhite - 1);
    EXPECT_EQ(Canvas->Pixels(1, 4), clWhite - 1);
    EXPECT_EQ(Canvas->Pixels(7, 0), clBlack);
    EXPECT_EQ(Canvas->Pixels(0, 7), clBlack);
    // The second ring spans x 1..6, so its right side is x = 6. R ends shrunk by 2 on every side.
    EXPECT_EQ(Canvas->Pixels(6, 3), clBlack);
    EXPECT_EQ(Canvas->Pixels(3, 3), clWhite);
}

// Assign fires OnChange once and the canvas write fires it again, which makes 2. Neither change
// reaches the source.
TEST(TBitmap, AssignCopiesAndCanvasDrawingReportsAChange)
{
    auto Original = Paper(4, 4);
    TBitmap Copy;
    int Changes = 0;
    Copy.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });

    Copy.Assign(Original.get());
    Copy.Canvas()->SetPixels(0, 0, clRed);

    EXPECT_EQ(Original->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(Copy.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Changes, 2);

    // The picture holds its own copy, so later writes to Copy do not show in it.
    TPicture Picture;
    Picture.Assign(&Copy);
    Copy.Canvas()->SetPixels(1, 1, clRed);
    EXPECT_EQ(Picture.Bitmap()->Canvas()->Pixels(1, 1), clWhite);
    EXPECT_EQ(Picture.Width(), 4);
}

// Each kind of write is tried on the source and on the copy. The other bitmap must keep its width,
// its first palette entry and its white pixels.
TEST(TBitmap, AssignedBitmapsStayApartWhicheverIsWritten)
{
    // An assigned bitmap may hold the very pixels of its source until one of them is written.
    struct TRow { const char* Name; void (*Write)(TBitmap*); };
    const TRow Rows[] = {
        {"canvas", [](TBitmap* Bitmap) { Bitmap->Canvas()->SetPixels(1, 2, clRed); }},
        {"scan line", [](TBitmap* Bitmap) { static_cast<Byte*>(Bitmap->ScanLine(2))[1] = 1; }},
        {"palette", [](TBitmap* Bitmap) { Bitmap->SetPaletteColor(0, clRed); }},
        {"size", [](TBitmap* Bitmap) { Bitmap->SetSize(2, 2); }},
    };

    for (const TRow& Row : Rows)
        for (const bool WriteSource : {true, false}) {
            SCOPED_TRACE(std::string(Row.Name) + (WriteSource ? " of the source" : " of the copy"));
            // pf8bit gives the bitmap a palette, so the palette row has something to change.
            auto Source = Paper(4, 4, pf8bit);
            TBitmap Copy;
            Copy.Assign(Source.get());
            const TColor FirstEntry = Source->PaletteColor(0);

            Row.Write(WriteSource ? Source.get() : &Copy);

            // Untouched is whichever bitmap was not written.
            TBitmap* const Untouched = WriteSource ? &Copy : Source.get();
            EXPECT_EQ(Untouched->Width(), 4);
            EXPECT_EQ(Untouched->PaletteColor(0), FirstEntry);
            for (int Y = 0; Y < 4; ++Y)
                for (int X = 0; X < 4; ++X)
                    EXPECT_EQ(Untouched->Canvas()->Pixels(X, Y), clWhite);
        }
}

// Width and height are each kept when set on their own. A bitmap with one zero dimension is Empty
// and has no scan lines.
TEST(TBitmap, KeepsEachDimensionSetOnItsOwn)
{
    TBitmap Bitmap;
    Bitmap.SetWidth(7);
    EXPECT_EQ(Bitmap.Width(), 7);
    EXPECT_TRUE(Bitmap.Empty());
    EXPECT_THROW(Bitmap.ScanLine(0), ERangeError);

    Bitmap.SetHeight(3);
    EXPECT_EQ(Bitmap.Width(), 7);
    EXPECT_EQ(Bitmap.Height(), 3);
    EXPECT_FALSE(Bitmap.Empty());
    Bitmap.Canvas()->SetPixels(6, 2, clRed);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(6, 2), clRed);

    // Back to no pixels and up again: the height set in between is kept too.
    Bitmap.SetWidth(0);
    // Setting the width to 0 keeps the height, and Assign carries that kept height over, so
    // setting a width alone makes Copy non-empty.
    EXPECT_EQ(Bitmap.Height(), 3);
    TBitmap Copy;
    Copy.Assign(&Bitmap);
    EXPECT_EQ(Copy.Height(), 3);
    Copy.SetWidth(2);
    EXPECT_FALSE(Copy.Empty());
    // Assign(nullptr) clears both dimensions.
    Copy.Assign(nullptr);
    EXPECT_EQ(Copy.Width(), 0);
    EXPECT_EQ(Copy.Height(), 0);
}

// In pf24bit each row holds blue, green, red per pixel, so pixel 1 takes bytes 3 to 5, and
// RGB(0x11,0x22,0x33) stores 0x33 first.
TEST(TBitmap, ScanLinesFollowThePixelFormat)
{
    auto Bitmap = Paper(3, 2, pf24bit);
    Bitmap->Canvas()->SetPixels(1, 1, TColor(RGB(0x11, 0x22, 0x33)));

    const auto* Row = static_cast<const unsigned char*>(Bitmap->ScanLine(1));
    EXPECT_EQ(Row[3], 0x33); // blue, green, red
    EXPECT_EQ(Row[4], 0x22);
    EXPECT_EQ(Row[5], 0x11);
    // The bitmap is 2 rows high, so row 2 is out of range.
    EXPECT_THROW(Bitmap->ScanLine(2), ERangeError);

    // Turning it monochrome makes the coloured pixel black and leaves white as white.
    Bitmap->SetMonochrome(true);
    EXPECT_EQ(Bitmap->PixelFormat(), pf1bit);
    EXPECT_EQ(Bitmap->Canvas()->Pixels(1, 1), clBlack);
    EXPECT_EQ(Bitmap->Canvas()->Pixels(0, 0), clWhite);
}

// Each row uses a bitmap that was only sized, never filled, then reads Spot by one route. That
// route must see white.
TEST(TBitmap, NewPixelsReadWhiteWhateverReachesThemFirst)
{
    // A new bitmap's white is written lazily: every way to the pixels sees it, and only a
    // solid fill over the whole image does without it.
    const int W = 300;
    // Spot (5,6) lies outside every line and fill the rows draw.
    const int H = 200;
    const TPoint Spot(5, 6); // written by none of the rows
    // Red paper, so a white pixel read from it can only have come from the bitmap under test.
    const auto RedPaper = [&] {
        auto Result = Paper(W, H);
        Result->Canvas()->Brush()->SetColor(clRed);
        Result->Canvas()->FillRect(Rect(0, 0, W, H));
        return Result;
    };
    // Look turns one way of reaching the pixels into the colour it sees at Spot.
    struct TRow { const char* Reader; std::function<TColor(TBitmap&)> Look; };
    const std::vector<TRow> Rows = {
        {"canvas pixel", [&](TBitmap& B) { return B.Canvas()->Pixels(Spot.X, Spot.Y); }},
        {"scan line", [&](TBitmap& B) {
             // A white pixel is expected to read as all four bytes set in a 32-bit scan line.
             const auto* Row = static_cast<const std::uint32_t*>(B.ScanLine(Spot.Y));
             return Row[Spot.X] == 0xFFFFFFFFu ? clWhite : clBlack;
         }},
        {"transparent colour", [](TBitmap& B) { return B.TransparentColor(); }},
        {"assigned copy", [&](TBitmap& B) {
             TBitmap Copy;
             Copy.Assign(&B);
             return Copy.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"drawn on another", [&](TBitmap& B) {
             auto To = RedPaper();
             To->Canvas()->Draw(0, 0, &B);
             return To->Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"copied from its canvas", [&](TBitmap& B) {
             auto To = RedPaper();
             To->Canvas()->CopyRect(Rect(0, 0, W, H), B.Canvas(), Rect(0, 0, W, H));
             return To->Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"canvas bound by handle", [&](TBitmap& B) {
             // Bound shares the bitmap's handle. Resizing to nothing and back makes fresh pixels
             // that Bound must still see as white.
             TCanvas Bound;
             Bound.SetHandle(B.Canvas()->Handle());
             B.SetSize(0, 0); // new pixels again, behind the bound canvas
             B.SetSize(W, H);
             return Bound.Pixels(Spot.X, Spot.Y);
         }},
        {"grown", [&](TBitmap& B) {
             B.SetSize(W + 10, H + 10);
             return B.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"new pixel format", [&](TBitmap& B) {
             B.SetPixelFormat(pf8bit);
             return B.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"line drawn elsewhere", [&](TBitmap& B) {
             B.Canvas()->Pen()->SetColor(clRed);
             B.Canvas()->MoveTo(0, 0);
             B.Canvas()->LineTo(W, 0);
             return B.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"fill short of the whole", [&](TBitmap& B) {
             B.Canvas()->Brush()->SetColor(clRed);
             B.Canvas()->FillRect(Rect(Spot.X + 1, 0, W, H));
             return B.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
        {"hatched fill over the whole", [&](TBitmap& B) {
             B.Canvas()->Brush()->SetColor(clRed);
             B.Canvas()->Brush()->SetStyle(bsHorizontal);
             B.Canvas()->FillRect(Rect(-1, -1, W + 1, H + 1));
             return B.Canvas()->Pixels(Spot.X, Spot.Y);
         }},
    };
    // A fresh bitmap for each row, so one row's reads and writes cannot make another row's pixels
    // white.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Reader);
        TBitmap Bitmap;
        Bitmap.SetSize(W, H);
        EXPECT_EQ(Row.Look(Bitmap), clWhite);
    }

    // A solid fill reaching past every edge covers every pixel, so no white is left showing under
    // it.
    TBitmap Covered;
    Covered.SetSize(W, H);
    Covered.Canvas()->Brush()->SetColor(clRed);
    Covered.Canvas()->FillRect(Rect(-1, -1, W + 1, H + 1));
    EXPECT_TRUE(Painted(Covered.Canvas(), W, H, clRed).empty());
}

// Each format must keep both the size and the pixels through a save and a load. The files stay in
// the working directory for the checks that follow.
TEST(TBitmap, SavesAndLoadsBmpAndPng)
{
    for (const char* Name : {"glyph.bmp", "glyph.png"}) {
        SCOPED_TRACE(Name);
        auto Bitmap = Paper(5, 3);
        Bitmap->Canvas()->SetPixels(4, 2, clPurple);

        Bitmap->SaveToFile(Name);
        TBitmap Loaded;
        Loaded.LoadFromFile(Name);

        EXPECT_EQ(Loaded.Width(), 5);
        EXPECT_EQ(Loaded.Height(), 3);
        EXPECT_EQ(Loaded.Canvas()->Pixels(4, 2), clPurple);
        EXPECT_EQ(Loaded.Canvas()->Pixels(0, 0), clWhite);
    }
    // The content tells the format, not the name; a picture in text form loads too.
    std::filesystem::copy_file("glyph.png", "named.bmp");
    // A 3x2 picture in text form with two colours, one character each: "." is white and "#" is
    // purple, so (2,0) and (0,1) are purple.
    TestUtil::WriteFile("cross.xpm", "/* XPM */\nstatic const char* cross[] = {\n"
                                     "\"3 2 2 1\",\n\". c #FFFFFF\",\n\"# c #800080\",\n"
                                     "\"..#\",\n\"#..\"};\n");
    // named.bmp holds PNG data under a .bmp name. It was copied from glyph.png, and
    // std::filesystem::copy_file fails by default if named.bmp already exists.
    const struct
    {
        const char* Name;
        TPoint Purple;
    } Others[] = {{"named.bmp", {4, 2}}, {"cross.xpm", {2, 0}}};
    for (const auto& Other : Others) {
        SCOPED_TRACE(Other.Name);
        TBitmap Loaded;
        Loaded.LoadFromFile(Other.Name);
        EXPECT_EQ(Loaded.Canvas()->Pixels(Other.Purple.X, Other.Purple.Y), clPurple);
        EXPECT_EQ(Loaded.Canvas()->Pixels(1, 0), clWhite);
    }
    // A missing file raises EFOpenError.
    TBitmap Missing;
    EXPECT_THROW(Missing.LoadFromFile("none.bmp"), EFOpenError);
    // The file starts with "BM" but holds no valid image, so loading it raises EInvalidGraphic.
    TestUtil::WriteFile("broken.bmp", "BM not really");
    EXPECT_THROW(Missing.LoadFromFile("broken.bmp"), EInvalidGraphic);
}

// A canvas with no handle and no image refuses to draw, and throws EInvalidOperation with a fixed
// message.
TEST(TCanvas, ACanvasWithoutAnImageRefusesToDraw)
{
    TCanvas Canvas;

    // FAIL is reached only if FillRect returns without throwing.
    try {
        Canvas.FillRect(Rect(0, 0, 1, 1));
        FAIL() << "no exception";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
    }
}
