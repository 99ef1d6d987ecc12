/*
 * Tests that TvyTrackBar paints exactly like the plain TTrackBar when it has no OnCustomDraw
 * handler, and that a handler is called once for each part with that part's rectangle. The
 * handler's Default flag arrives false; a part whose handler leaves it false gets no system
 * drawing, and a handler that sets it true has the system draw over whatever it drew. SetUpBar
 * gives every compared bar the same layout, so SamePicture can compare pixels one by one. The
 * screenshot test builds a form of bars in several states and is skipped unless a screenshot
 * folder is set in the environment.
 */
#include "controls/vyTrackBar.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Every compared bar gets the same bounds, tick side and position 3, so any pixel difference can
// only come from drawing, not from layout.
void SetUpBar(TTrackBar& Bar, TTickMark Marks = tmBottomRight)
{
    Bar.SetBounds(0, 0, 150, 45);
    Bar.SetTickMarks(Marks);
    Bar.SetPosition(3);
}

// True when both bars show the same pixels.
bool SamePicture(TTrackBar& A, TTrackBar& B)
{
    // Repaints first so each canvas holds the current look. The loop reads the inherited TTrackBar
    // canvas rather than TvyTrackBar's own Canvas(), and it walks A's size for both bars, so B
    // must be at least as large as A.
    A.Repaint();
    B.Repaint();
    for (int Y = 0; Y < A.Height(); ++Y)
        for (int X = 0; X < A.Width(); ++X)
            if (A.TTrackBar::Canvas()->Pixels(X, Y) != B.TTrackBar::Canvas()->Pixels(X, Y))
                return false;
    return true;
}

} // namespace

TEST(TvyTrackBar, DrawsLikeThePlainBarUnlessAHandlerSkipsAPart)
{
    // Repeated for each tick side, because the tics part moves with the tick marks.
    for (const TTickMark Marks : {tmBottomRight, tmTopLeft, tmBoth}) {
        SCOPED_TRACE(Marks);
        TTrackBar Plain(nullptr);
        TvyTrackBar Bar(nullptr);
        SetUpBar(Plain, Marks);
        SetUpBar(Bar, Marks);
        EXPECT_TRUE(SamePicture(Bar, Plain)) << "without a handler";

        // Asks for default drawing of every part except the thumb; the plain bar with its slider
        // hidden is the expected picture, so a skipped part must leave no trace.
        Bar.OnCustomDraw = TTBCustomDrawEvent(
            [](TvyTrackBar*, TvyTrackBarItem Item, const TRect&, TCustomDrawState, bool& Default) {
                Default = Item != tbiThumb;
            });
        Plain.SetSliderVisible(false);
        EXPECT_TRUE(SamePicture(Bar, Plain)) << "skipping the thumb draws none";
    }
}

TEST(TvyTrackBar, HandlerDrawsEachPartOnTheBarsCanvasInItsRectangle)
{
    TvyTrackBar Bar(nullptr);
    SetUpBar(Bar);
    std::vector<TvyTrackBarItem> Items;
    std::vector<TRect> Rects;
    bool DrawDefault = false;
    // Fills each part red on the bar's own canvas, checks that Default arrives false and that an
    // enabled bar does not report cdsDisabled, and returns Default from DrawDefault so the second
    // repaint can switch system drawing back on.
    Bar.OnCustomDraw = TTBCustomDrawEvent([&](TvyTrackBar* Sender, TvyTrackBarItem Item,
                                              const TRect& R, TCustomDrawState State,
                                              bool& Default) {
        Items.push_back(Item);
        Rects.push_back(R);
        EXPECT_FALSE(Default);
        EXPECT_FALSE(State.Contains(cdsDisabled));
        Sender->Canvas()->Brush()->SetColor(clRed);
        Sender->Canvas()->FillRect(R);
        Default = DrawDefault;
    });

    Bar.Repaint();
    // The parts are expected in a fixed order, tics then channel then thumb, one call each.
    EXPECT_EQ(Items, (std::vector<TvyTrackBarItem>{tbiTics, tbiChannel, tbiThumb}));
    EXPECT_EQ(Rects[2], Bar.ThumbRect());
    const TRect Thumb = Bar.ThumbRect();
    // A pixel 3 in from the thumb's top-left corner shows that the red fill landed on the bar's
    // own pixels inside the thumb rectangle.
    EXPECT_EQ(Bar.TTrackBar::Canvas()->Pixels(Thumb.Left + 3, Thumb.Top + 3), clRed);
    // The handler's canvas is bound only during a notification and has no handle once the repaint
    // is over.
    EXPECT_FALSE(Bar.Canvas()->HandleAllocated()) << "unbound after the notification";

    DrawDefault = true; // the system draws over what the handler drew
    Bar.Repaint();
    // With Default true, system drawing follows the handler and covers the red fill.
    EXPECT_NE(Bar.TTrackBar::Canvas()->Pixels(Thumb.Left + 3, Thumb.Top + 3), clRed);
}

TEST(TvyTrackBar, PartCodesMapToItems)
{
    EXPECT_EQ(TvyTrackBar::GetItem(TBCD_TICS), tbiTics);
    EXPECT_EQ(TvyTrackBar::GetItem(TBCD_THUMB), tbiThumb);
    EXPECT_EQ(TvyTrackBar::GetItem(TBCD_CHANNEL), tbiChannel);
    // A code outside the three named ones, 7 here, maps to tbiChannel, the same as TBCD_CHANNEL.
    EXPECT_EQ(TvyTrackBar::GetItem(7), tbiChannel);
}

TEST(TvyTrackBar, ScreenshotOfBarsInTheirStates)
{
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    if (!Dir)
        GTEST_SKIP() << "VONTERAX_SCREENSHOTS not set";
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 360, 200);
    Form.SetColor(clBtnFace);
    // Each bar is owned by the form, so the form frees it; all of them are 150 by 45.
    const auto Place = [&](int X, int Y, TTickMark Marks, int Position) {
        auto* Bar = new TvyTrackBar(&Form);
        Bar->SetParent(&Form);
        Bar->SetBounds(X, Y, 150, 45);
        Bar->SetTickMarks(Marks);
        Bar->SetPosition(Position);
        return Bar;
    };
    Place(10, 10, tmBottomRight, 0);
    Place(10, 60, tmBoth, 5);
    // The third bar is disabled so the picture also shows the disabled look.
    Place(10, 110, tmTopLeft, 10)->SetEnabled(false);
    TvyTrackBar* Drawn = Place(180, 10, tmBottomRight, 7);
    // Every part except the thumb goes back to system drawing; the thumb keeps Default false, so
    // only the handler's navy ellipse shows.
    Drawn->OnCustomDraw = TTBCustomDrawEvent([](TvyTrackBar* Sender, TvyTrackBarItem Item,
                                                const TRect& R, TCustomDrawState, bool& Default) {
        if (Item != tbiThumb) {
            Default = true;
            return;
        }
        Sender->Canvas()->Brush()->SetColor(clNavy);
        Sender->Canvas()->Ellipse(R);
    });
    TvyTrackBar* Upright = Place(200, 60, tmBoth, 2);
    // Switching to vertical after placement makes the picture show a bar set upright.
    Upright->SetOrientation(trVertical);
    Form.Show();
    EXPECT_TRUE(RenderToPng(&Form, AnsiString(Dir) + "/track-bars.png"));
}
