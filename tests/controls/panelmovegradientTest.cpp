/*
 * Tests the gradient panel: its defaults, the pixel layout of each gradient style, bevels and
 * caption drawn over the gradient, mouse dragging of the panel or its parent, and setting
 * properties by name. Pixel tests use GreyPanel's black-to-white ramp, so a pixel's red channel
 * equals its band's level from 0 to 255 and positions can be checked against worked numbers. Drag
 * tests send raw mouse messages through Press. A drag starts at WM_LBUTTONDOWN; WM_MOUSEMOVE draws
 * a frame with DragRect as its bounds, and WM_LBUTTONUP applies the offset and removes the frame.
 */
#include "controls/panelmovegradient.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A plain gradient panel (no bevels, no caption) of the given size, black to white.
std::unique_ptr<TKPanelMvGrad> GreyPanel(TGradientStyle Style, int Width, int Height)
{
    // bvNone removes the outer bevel so gradient pixels reach the panel's edge.
    auto Panel = std::make_unique<TKPanelMvGrad>(nullptr);
    Panel->SetBevelOuter(bvNone);
    Panel->SetBounds(0, 0, Width, Height);
    Panel->SetBeginColor(clBlack);
    Panel->SetEndColor(clWhite);
    Panel->SetGradientStyle(Style);
    return Panel;
}

TColor Grey(int Level)
{
    return static_cast<TColor>(RGB(Level, Level, Level));
}

// Repaints before every read so the canvas reflects settings changed since the last paint.
TColor PixelAt(TKPanelMvGrad* Panel, int X, int Y)
{
    Panel->Repaint();
    return Panel->Canvas()->Pixels(X, Y);
}

// Down and move carry MK_LBUTTON, so a move counts as dragging with the left button held. Up
// carries no button flags. X and Y are client coordinates of Control.
void Press(TControl* Control, Cardinal Msg, int X, int Y)
{
    Control->Perform(Msg, Msg == WM_LBUTTONUP ? 0u : unsigned(MK_LBUTTON), MAKELPARAM(X, Y));
}

} // namespace

TEST(TKPanelMvGrad, StartsTealToGreenVertical)
{
    auto Panel = std::make_unique<TKPanelMvGrad>(nullptr);

    EXPECT_EQ(Panel->BeginColor(), clTeal);
    EXPECT_EQ(Panel->EndColor(), clGreen);
    EXPECT_EQ(Panel->GradientStyle(), gsVertical);
    EXPECT_EQ(Panel->MoveWho(), mwNone);
}

TEST(TKPanelMvGrad, EqualColoursGiveAPlainPanelInEveryPattern)
{
    for (TGradientStyle Style : {gsHorizontal, gsVertical, gsVerticalCenter, gsHorizontalCenter,
                                 gsElliptic, gsRectangle}) {
        SCOPED_TRACE(int(Style));
        // The odd sizes keep 256 bands from dividing evenly, so a gap or a remainder column would
        // show as a pixel that is not maroon.
        auto Panel = GreyPanel(Style, 37, 23);
        Panel->SetBeginColor(clMaroon);
        Panel->SetEndColor(clMaroon);
        Panel->Repaint();
        int Other = 0;
        for (int Y = 0; Y < 23; ++Y)
            for (int X = 0; X < 37; ++X)
                Other += Panel->Canvas()->Pixels(X, Y) != clMaroon;
        EXPECT_EQ(Other, 0);
    }
}

TEST(TKPanelMvGrad, HorizontalBandsFollowTheRamp)
{
    // At 256 pixels wide each band is exactly one pixel, so column X shows level X.
    auto Wide = GreyPanel(gsHorizontal, 256, 10);
    for (int X : {0, 1, 127, 254, 255})
        EXPECT_EQ(PixelAt(Wide.get(), X, 5), Grey(X)) << X; // one band per pixel

    // 100 pixels: band i spans MulDiv(i, 100, 256) .. MulDiv(i + 1, 100, 256), many empty.
    auto Narrow = GreyPanel(gsHorizontal, 100, 10);
    struct TRow { int X; int Level; };
    // Worked with MulDiv rounding: band 0 spans 0..0 and band 1 spans 0..1, so pixel 0 shows level
    // 1. Band 6 spans 2..3, so pixel 2 shows 6. Band 254 spans 99..100, and band 255 starts and
    // ends at 100, so the last column shows 254.
    for (const TRow& Row : {TRow{0, 1}, TRow{1, 3}, TRow{2, 6}, TRow{50, 129}, TRow{98, 252},
                            TRow{99, 254}})
        EXPECT_EQ(PixelAt(Narrow.get(), Row.X, 5), Grey(Row.Level)) << Row.X;

    auto Tall = GreyPanel(gsVertical, 10, 256);
    EXPECT_EQ(PixelAt(Tall.get(), 3, 0), Grey(0));
    EXPECT_EQ(PixelAt(Tall.get(), 3, 200), Grey(200));
}

TEST(TKPanelMvGrad, BandsAcrossOrDownCoverEveryPixelOfAnEarlierPaint)
{
    for (TGradientStyle Style : {gsHorizontal, gsVertical}) {
        // Lengths just below, at and above 256, plus much shorter and longer ones, cover bands
        // both wider and narrower than a pixel.
        for (int Length : {1, 3, 100, 255, 256, 257, 700}) {
            SCOPED_TRACE(std::to_string(int(Style)) + " over " + std::to_string(Length));
            const bool Across = Style == gsHorizontal;
            auto Panel = GreyPanel(Style, Across ? Length : 4, Across ? 4 : Length);
            Panel->SetBeginColor(clRed);
            Panel->SetEndColor(clRed);
            // The first paint is solid red, so any pixel the ramp misses stays red and counts as
            // Stale.
            Panel->Repaint();
            Panel->SetBeginColor(clBlack);
            Panel->SetEndColor(clWhite);
            Panel->Repaint();
            int Stale = 0;
            int Darker = 0; // a band darker than the one before it
            int Previous = -1;
            for (int I = 0; I < Length; ++I) {
                // Row 1 (across) or column 1 (down) supplies the band's level; all four pixels
                // across the band must match it, and levels must never fall.
                const int Level = GetRValue(LongWord(Panel->Canvas()->Pixels(Across ? I : 1,
                                                                             Across ? 1 : I)));
                for (int J = 0; J < 4; ++J) {
                    const TColor Pixel = Panel->Canvas()->Pixels(Across ? I : J, Across ? J : I);
                    Stale += Pixel != Grey(Level);
                }
                Darker += Level < Previous;
                Previous = Level;
            }
            EXPECT_EQ(Stale, 0);
            EXPECT_EQ(Darker, 0);
        }
    }
}

TEST(TKPanelMvGrad, CentrePatternsMeetInTheMiddle)
{
    auto Panel = GreyPanel(gsVerticalCenter, 8, 11);
    // Eleven pixels put the peak at index 5. Levels climb from 0 at both edges in steps of 255 / 5
    // = 51.
    const int Levels[11] = {0, 51, 102, 153, 204, 255, 204, 153, 102, 51, 0};
    for (int Y = 0; Y < 11; ++Y)
        EXPECT_EQ(PixelAt(Panel.get(), 4, Y), Grey(Levels[Y])) << Y;

    Panel = GreyPanel(gsHorizontalCenter, 11, 8);
    for (int X = 0; X < 11; ++X)
        EXPECT_EQ(PixelAt(Panel.get(), X, 4), Grey(Levels[X])) << X;
}

TEST(TKPanelMvGrad, CentrePatternOverOnePixelTakesTheStartColour)
{
    // With one pixel there is no room for a ramp, so the begin colour alone shows.
    auto Flat = GreyPanel(gsVerticalCenter, 20, 1);
    Flat->SetBeginColor(clNavy);
    EXPECT_EQ(PixelAt(Flat.get(), 10, 0), clNavy);

    auto Thin = GreyPanel(gsHorizontalCenter, 1, 20);
    Thin->SetBeginColor(clNavy);
    EXPECT_EQ(PixelAt(Thin.get(), 0, 10), clNavy);
}

TEST(TKPanelMvGrad, ShapedPatternsLeaveNoStalePixels)
{
    auto Panel = GreyPanel(gsRectangle, 50, 30);
    // 30 rows shrink by 30 / 2 / 255 a side: the last rectangle that still covers the middle
    // row is number 220.
    EXPECT_EQ(PixelAt(Panel.get(), 25, 15), Grey(220));

    // The filled rectangles stop short of the last column and row: they show the start
    // colour of this paint, not the last one.
    Panel->SetBeginColor(clRed);
    EXPECT_EQ(PixelAt(Panel.get(), 49, 15), clRed);
    EXPECT_EQ(PixelAt(Panel.get(), 25, 29), clRed);

    // Ellipses from outside the panel inward: dark corners, light middle.
    Panel = GreyPanel(gsElliptic, 60, 40);
    const int Corner = GetRValue(LongWord(PixelAt(Panel.get(), 0, 0)));
    const int Between = GetRValue(LongWord(PixelAt(Panel.get(), 15, 10)));
    const int Centre = GetRValue(LongWord(PixelAt(Panel.get(), 30, 20)));
    // Only the order and loose bounds are checked for the ellipses, not exact levels.
    EXPECT_LE(Corner, 20);
    EXPECT_LT(Corner, Between);
    EXPECT_LT(Between, Centre);
    EXPECT_GE(Centre, 220);
}

TEST(TKPanelMvGrad, BevelsAndCaptionOverTheGradient)
{
    auto Panel = GreyPanel(gsVertical, 80, 40);
    // Both ends are now white, so the background is plain and the red caption pixels are the only
    // red ones.
    Panel->SetBeginColor(clWhite);
    Panel->SetBevelOuter(bvLowered);
    Panel->SetBevelInner(bvRaised);
    Panel->SetBevelWidth(1);
    Panel->SetAlignment(taLeftJustify);
    Panel->Font()->SetColor(clRed);
    Panel->SetCaption("Hi");
    Panel->Repaint();
    TCanvas* Canvas = Panel->Canvas();

    // The outer lowered bevel puts the shadow value on the left and white on the right. One pixel
    // in, the raised inner bevel reverses this.
    EXPECT_EQ(Canvas->Pixels(0, 20), 0xA0A0A0); // lowered outside: shadow top-left
    EXPECT_EQ(Canvas->Pixels(79, 20), clWhite);
    EXPECT_EQ(Canvas->Pixels(1, 20), clWhite);  // raised inside: highlight top-left
    EXPECT_EQ(Canvas->Pixels(78, 20), 0xA0A0A0);

    // The caption as drawn by the same font at x = 2 (two one-pixel bevels).
    TBitmap Expected;
    Expected.SetSize(80, 40);
    Expected.Canvas()->Brush()->SetColor(clWhite);
    Expected.Canvas()->FillRect(TRect(0, 0, 80, 40));
    Expected.Canvas()->Font()->Assign(Panel->Font());
    // The reference text is centred vertically as (40 − text height) / 2, so it lines up with the
    // panel's own caption.
    const int Y = (40 - Expected.Canvas()->TextHeight("Hi")) / 2;
    Expected.Canvas()->Brush()->SetStyle(bsClear);
    Expected.Canvas()->TextOut(2, Y, "Hi");
    int RedPixels = 0;
    for (int Row = 2; Row < 38; ++Row)
        for (int X = 2; X < 40; ++X) {
            const bool Want = Expected.Canvas()->Pixels(X, Row) == clRed;
            EXPECT_EQ(Canvas->Pixels(X, Row) == clRed, Want) << X << "," << Row;
            RedPixels += Want;
        }
    // Guards against the comparison passing with no caption drawn at all.
    EXPECT_GT(RedPixels, 10);
}

TEST(TKPanelMvGrad, DragsItselfOrItsParent)
{
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    auto* Holder = new TPanel(Form.get());
    Holder->SetParent(Form.get());
    Holder->SetBounds(50, 40, 200, 150);
    auto* Panel = new TKPanelMvGrad(Form.get());
    Panel->SetParent(Holder);
    Panel->SetBounds(10, 20, 60, 30);
    int Downs = 0;
    // Counts every mouse-down, to show that the handler still runs whether or not a drag happens.
    Panel->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; });

    // Without MoveWho nothing moves.
    Press(Panel, WM_LBUTTONDOWN, 5, 5);
    Press(Panel, WM_MOUSEMOVE, 25, 15);
    Press(Panel, WM_LBUTTONUP, 25, 15);
    EXPECT_EQ(Panel->BoundsRect(), TRect(10, 20, 70, 50));

    Panel->SetMoveWho(mwSelf);
    Press(Panel, WM_LBUTTONDOWN, 5, 5);
    // Offset (25 − 5, 15 − 5) = (20, 10) moves bounds (10, 20, 70, 50) to (30, 30, 90, 60).
    Press(Panel, WM_MOUSEMOVE, 25, 15);
    EXPECT_TRUE(Panel->Dragging());
    EXPECT_EQ(Panel->DragRect(), TRect(30, 30, 90, 60));
    Press(Panel, WM_LBUTTONUP, 25, 15);
    EXPECT_FALSE(Panel->Dragging());
    EXPECT_EQ(Panel->BoundsRect(), TRect(30, 30, 90, 60));

    // Released where pressed: nothing moves.
    Press(Panel, WM_LBUTTONDOWN, 5, 5);
    // Release at the press point gives a zero offset.
    Press(Panel, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(Panel->BoundsRect(), TRect(30, 30, 90, 60));

    // The parent moves; its frame is kept in its own client coordinates.
    Panel->SetMoveWho(mwParent);
    Press(Panel, WM_LBUTTONDOWN, 5, 5);
    Press(Panel, WM_MOUSEMOVE, 8, 1);
    // Offset (3, −4) is applied to the holder's own client rectangle (0, 0, 200, 150). On release,
    // holder bounds (50, 40, 250, 190) become (53, 36, 253, 186), and the panel keeps its place
    // inside.
    EXPECT_EQ(Panel->DragRect(), TRect(3, -4, 203, 146));
    Press(Panel, WM_LBUTTONUP, 8, 1);
    EXPECT_EQ(Holder->BoundsRect(), TRect(53, 36, 253, 186));
    EXPECT_EQ(Panel->BoundsRect(), TRect(30, 30, 90, 60));
    // All four presses reached OnMouseDown, including those that started drags.
    EXPECT_EQ(Downs, 4);
}

// What Control shows with its children, as a bitmap of its size.
std::unique_ptr<TBitmap> Shown(TWinControl* Control)
{
    auto Picture = std::make_unique<TBitmap>();
    Picture->SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Picture->Canvas(), 0, 0);
    return Picture;
}

TEST(TKPanelMvGrad, TheDragFrameInvertsEveryOtherPixelOfItsOutline)
{
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    auto* Holder = new TPanel(Form.get());
    Holder->SetParent(Form.get());
    // Without a bevel, every holder pixel outside the frame stays the same between pictures.
    Holder->SetBevelOuter(bvNone);
    Holder->SetBounds(0, 0, 200, 150);
    auto* Panel = new TKPanelMvGrad(Form.get());
    Panel->SetParent(Holder);
    Panel->SetBounds(10, 20, 60, 30);
    Panel->SetMoveWho(mwSelf);
    const auto Before = Shown(Holder);

    Press(Panel, WM_LBUTTONDOWN, 5, 5);
    Press(Panel, WM_MOUSEMOVE, 25, 15); // the frame now runs from (30, 30) to (89, 59)
    const auto During = Shown(Holder);

    const TRect Frame(30, 30, 90, 60);
    int Inverted = 0;
    for (int Y = 0; Y < Holder->Height(); ++Y)
        for (int X = 0; X < Holder->Width(); ++X) {
            // A pixel is on the outline if it lies on the rectangle's first or last column or row
            // and inside it.
            const bool OnOutline = (X == Frame.Left || X == Frame.Right - 1 || Y == Frame.Top ||
                                    Y == Frame.Bottom - 1) &&
                                   X >= Frame.Left && X < Frame.Right && Y >= Frame.Top &&
                                   Y < Frame.Bottom;
            const TColor Old = Before->Canvas()->Pixels(X, Y);
            // Only outline pixels with even X + Y change, and they take the complement of the low
            // 24 bits.
            const TColor Expected =
                OnOutline && (X + Y) % 2 == 0 ? TColor(~LongWord(Old) & 0xFFFFFF) : Old;
            if (During->Canvas()->Pixels(X, Y) != Expected) {
                // Stops at the first mismatch so one shifted frame does not produce thousands of
                // failures.
                ADD_FAILURE() << "pixel " << X << "," << Y;
                return;
            }
            Inverted += Expected != Old;
        }
    // A 60 × 30 outline has 2 × (60 + 30) − 4 = 176 pixels, and half of them, 88, are inverted.
    EXPECT_EQ(Inverted, ((60 + 30) * 2 - 4) / 2); // every other pixel of the outline
    Press(Panel, WM_LBUTTONUP, 25, 15);
    const auto After = Shown(Holder);
    // After release, the panel's old top-left pixel shows at its new corner and the frame is gone.
    EXPECT_EQ(After->Canvas()->Pixels(30, 30), Before->Canvas()->Pixels(10, 20)); // moved, no frame
}

TEST(TKPanelMvGrad, DestroyingTheParentOrFormMidDragFreesTheFrameOnce)
{
    for (const bool WholeForm : {false, true}) {
        SCOPED_TRACE(WholeForm ? "form" : "parent");
        auto Form = std::make_unique<TForm>(nullptr);
        auto* Holder = new TPanel(Form.get());
        Holder->SetParent(Form.get());
        Holder->SetBounds(0, 0, 200, 150);
        auto* Panel = new TKPanelMvGrad(Form.get());
        Panel->SetParent(Holder);
        Panel->SetBounds(10, 20, 60, 30);
        Panel->SetMoveWho(mwSelf);
        Press(Panel, WM_LBUTTONDOWN, 5, 5);
        Press(Panel, WM_MOUSEMOVE, 25, 15);
        ASSERT_TRUE(Panel->Dragging());

        // No assertion follows: the test passes if teardown finishes mid-drag. In the parent case
        // the form, which owns the panel, is freed afterwards at the end of the iteration.
        if (WholeForm)
            Form.reset();
        else
            delete Holder;
    }
}

TEST(TKPanelMvGrad, PublishesItsGradientByName)
{
    auto Panel = std::make_unique<TKPanelMvGrad>(nullptr);

    // Enum values are set by their names and colours as ordinals through the type-info calls.
    SetEnumProp(Panel.get(), "GradientStyle", "gsElliptic");
    SetEnumProp(Panel.get(), "MoveWho", "mwParent");
    SetOrdProp(Panel.get(), "BeginColor", clYellow);
    SetOrdProp(Panel.get(), "EndColor", clBlue);

    EXPECT_EQ(Panel->GradientStyle(), gsElliptic);
    EXPECT_EQ(Panel->MoveWho(), mwParent);
    EXPECT_EQ(Panel->BeginColor(), clYellow);
    EXPECT_EQ(Panel->EndColor(), clBlue);
    // Shows that the inherited panel properties stay published alongside the panel's own.
    EXPECT_TRUE(IsPublishedProp(Panel.get(), "BevelOuter"));
    EXPECT_TRUE(GetClass("TKPanelMvGrad"));
}
