/*
 * Drives up-down and track bar controls through simulated clicks, key presses, raw mouse messages
 * and property setters. The tests check position clamping, change and click events, tick lists and
 * custom-draw notifications. Controls that take input sit on a shown form, while the range and
 * tick checks use a parentless track bar. Table rows are replayed in loops, and SCOPED_TRACE names
 * the failing row.
 */
#include "platform/ComCtrls.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(TCustomUpDown, HalvesStepWithinTheRangeAndReportEveryPress)
{
    // Each row sets Wrap and a start position, clicks one half of the control, and gives the
    // expected position and the one button reported. Without wrap, a press at an end leaves the
    // position but is still reported. With wrap, 2 up goes to -2 and -2 down goes to 2.
    struct TRow { bool Wrap; int Start; bool Upper; int Position; TUDBtnType Reported; };
    const TRow Rows[] = {
        {false, 0, true, 1, btNext},  {false, 0, false, -1, btPrev}, {false, 2, true, 2, btNext},
        {false, -2, false, -2, btPrev}, {true, 2, true, -2, btNext},  {true, -2, false, 2, btPrev},
    };
    auto Form = std::make_unique<TForm>(nullptr);
    Form->Show();
    auto* UpDown = new TUpDown(Form.get());
    UpDown->SetParent(Form.get());
    UpDown->SetBounds(0, 0, 15, 20);
    UpDown->SetMin(-2);
    UpDown->SetMax(2);
    std::vector<TUDBtnType> Clicks;
    UpDown->OnClick = TUDClickEvent([&](TObject*, TUDBtnType Button) { Clicks.push_back(Button); });

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Start) + (Row.Upper ? " up" : " down"));
        Clicks.clear();
        UpDown->SetWrap(Row.Wrap);
        UpDown->SetPosition(Row.Start);
        // x 7 is mid-width; y 3 hits the top half and 16 the bottom half of the 20-pixel height.
        ClickControl(UpDown, 7, Row.Upper ? 3 : 16);
        EXPECT_EQ(UpDown->Position(), Row.Position);
        EXPECT_EQ(Clicks, std::vector<TUDBtnType>{Row.Reported});
    }
    // A position beyond Max is clamped to Max.
    UpDown->SetPosition(99);
    EXPECT_EQ(UpDown->Position(), 2);
}

namespace {

// A track bar on a shown form, 0..10, position 5.
struct TrackBarOnForm : testing::Test
{
    TrackBarOnForm()
    {
        Form->Show();
        Bar = new TTrackBar(Form.get());
        Bar->SetParent(Form.get());
        Bar->SetBounds(0, 0, 150, 45);
        Bar->SetPosition(5);
        // Assigned after SetPosition, so the setup itself is not counted.
        Bar->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
    }
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TTrackBar* Bar = nullptr;
    int Changes = 0;
};

} // namespace

TEST_F(TrackBarOnForm, KeysStepByLineAndPageWithinTheRange)
{
    // In these rows line keys move by 1 and page keys by 2. Home and End go to the ends, and a
    // step past an end clamps, as 9 plus a page gives 10.
    struct TRow { Word Key; int Start; int Position; };
    const TRow Rows[] = {
        {VK_RIGHT, 5, 6}, {VK_DOWN, 5, 6}, {VK_LEFT, 5, 4}, {VK_UP, 5, 4}, {VK_NEXT, 5, 7},
        {VK_PRIOR, 5, 3}, {VK_HOME, 5, 0}, {VK_END, 5, 10}, {VK_NEXT, 9, 10}, {VK_LEFT, 0, 0},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << "key " << Row.Key << " from " << Row.Start);
        Bar->SetPosition(Row.Start);
        // Reset after SetPosition, which may itself fire OnChange; a key that leaves the position
        // unchanged must fire nothing.
        Changes = 0;
        PressKey(Bar, Row.Key);
        EXPECT_EQ(Bar->Position(), Row.Position);
        EXPECT_EQ(Changes, Row.Position != Row.Start ? 1 : 0);
    }
}

TEST_F(TrackBarOnForm, PressBesideTheThumbPagesAndDraggingFollowsTheMouse)
{
    // Taken at position 5, and valid again once the two clicks return there.
    const TRect Thumb = Bar->ThumbRect();
    const int Y = (Thumb.Top + Thumb.Bottom) / 2;
    // A click right of the thumb pages up by 2 (5 to 7) rather than jumping to 9; the click on the
    // left pages back to 5.
    ClickControl(Bar, Bar->PixelOf(9), Y);
    EXPECT_EQ(Bar->Position(), 7);
    ClickControl(Bar, Bar->PixelOf(1), Y);
    EXPECT_EQ(Bar->Position(), 5);

    const int Grip = (Thumb.Left + Thumb.Right) / 2 + 1; // off the centre: the offset is kept
    Bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Grip, Y));
    // The grab was one pixel right of centre, so a pointer at PixelOf(8)+1 puts the thumb on 8.
    Bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Bar->PixelOf(8) + 1, Y));
    EXPECT_EQ(Bar->Position(), 8);
    Bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-500, Y));
    EXPECT_EQ(Bar->Position(), 0);
    Bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(-500, Y));
    // After button up the drag is over, so a plain move changes nothing.
    Bar->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(Bar->PixelOf(8), Y));
    EXPECT_EQ(Bar->Position(), 0);
    // Four changes: 5 to 7, 7 to 5, 5 to 8 and 8 to 0.
    EXPECT_EQ(Changes, 4);
}

TEST(TTrackBar, RangeKeepsPositionInsideAndRefusesACrossedBound)
{
    TTrackBar Bar(nullptr);
    Bar.SetPosition(8);
    // Lowering Max below the position pulls the position in, 8 to 6.
    Bar.SetMax(6);
    EXPECT_EQ(Bar.Position(), 6);
    Bar.SetMin(7); // above Max: ignored
    EXPECT_EQ(Bar.Min(), 0);
    Bar.SetMax(-1);
    EXPECT_EQ(Bar.Max(), 6);
    Bar.SetPosition(-3);
    EXPECT_EQ(Bar.Position(), 0);
}

TEST(TTrackBar, TicksFollowFrequencyAndStayFewOnAHugeRange)
{
    TTrackBar Bar(nullptr);
    Bar.SetMax(10);
    Bar.SetFrequency(4);
    // Auto ticks step from Min by Frequency and always include Max: 0, 4, 8, then 10.
    EXPECT_EQ(Bar.TickPositions(), (std::vector<int>{0, 4, 8, 10}));
    Bar.SetTickStyle(tsManual);
    Bar.SetTick(3);
    // Manual ticks keep both ends; 11 lies outside the range and is dropped.
    Bar.SetTick(11);
    EXPECT_EQ(Bar.TickPositions(), (std::vector<int>{0, 3, 10}));
    Bar.SetTickStyle(tsNone);
    EXPECT_TRUE(Bar.TickPositions().empty());

    Bar.SetTickStyle(tsAuto);
    Bar.SetFrequency(1);
    // Max minus Min is four billion, beyond int, and one tick per unit would be billions. The list
    // must stay within one tick per pixel and still end at Max, and pixel order must hold.
    Bar.SetMin(-2000000000);
    Bar.SetMax(2000000000);
    const std::vector<int> Ticks = Bar.TickPositions();
    EXPECT_LE(Ticks.size(), size_t(Bar.Width()));
    EXPECT_EQ(Ticks.back(), 2000000000);
    EXPECT_EQ(Bar.PixelOf(2000000000), Bar.PixelOf(Bar.Max()));
    EXPECT_GT(Bar.PixelOf(2000000000), Bar.PixelOf(0));
}

TEST(TTrackBar, AsksForEachPartInOrderAndSkipsWhatTheAnswerSkips)
{
    TTrackBar Bar(nullptr);
    Bar.SetPosition(5);
    std::vector<std::pair<Cardinal, std::uintptr_t>> Asked;
    LRESULT Whole = CDRF_NOTIFYITEMDRAW;
    // Handles only custom-draw notifications and passes every other message to the default
    // handler. The prepaint answer comes from Whole; the thumb is told to skip default drawing but
    // send post-paint.
    Bar.WindowProc = [&](TMessage& Message) {
        if (Message.Msg != CN_NOTIFY)
            return Bar.WndProc(Message);
        const auto* Draw = reinterpret_cast<const NMCUSTOMDRAW*>(Message.LParam);
        ASSERT_EQ(Draw->hdr.code, NM_CUSTOMDRAW);
        Asked.emplace_back(Draw->dwDrawStage, Draw->dwItemSpec);
        if (Draw->dwDrawStage == CDDS_PREPAINT)
            Message.Result = Whole;
        else if (Draw->dwItemSpec == TBCD_THUMB)
            Message.Result = CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
        EXPECT_EQ(Draw->rc, Draw->dwItemSpec == TBCD_THUMB     ? Bar.ThumbRect()
                            : Draw->dwItemSpec == TBCD_CHANNEL ? Bar.ChannelRect()
                            : Draw->dwItemSpec == TBCD_TICS    ? Bar.TicsRect()
                                                               : Bar.ClientRect());
    };

    Bar.Repaint();
    // Tics, channel, then thumb; the thumb's post-paint comes only because its answer asked for
    // it.
    const std::vector<std::pair<Cardinal, std::uintptr_t>> Expected = {
        {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, TBCD_TICS}, {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
        {CDDS_ITEMPREPAINT, TBCD_THUMB}, {CDDS_ITEMPOSTPAINT, TBCD_THUMB}};
    EXPECT_EQ(Asked, Expected);
    const TRect Thumb = Bar.ThumbRect();
    EXPECT_EQ(Bar.Canvas()->Pixels(Thumb.Left, Thumb.Top), Bar.Canvas()->Pixels(1, 1))
        << "a skipped thumb leaves the background";

    Asked.clear();
    // Without a request for item notifications, only prepaint is sent and the thumb is painted
    // over the background.
    Whole = CDRF_DODEFAULT;
    Bar.Repaint();
    EXPECT_EQ(Asked.size(), 1u) << "no item notifications unless asked for";
    EXPECT_NE(Bar.Canvas()->Pixels(Thumb.Left, Thumb.Top), Bar.Canvas()->Pixels(1, 1));
}
