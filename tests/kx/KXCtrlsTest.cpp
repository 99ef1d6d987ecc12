/*
 * Exercises the speed button and its glyph handling, shadow text drawing, the label and the
 * scrolling text panel. Most tests put controls on a shown form through the fixture. They drive
 * them with synthetic messages, timer ticks called by hand, or test actions posted to run while a
 * menu is open, and then check state, counted events or painted pixels. Glyph tests work on
 * TKxButtonGlyph directly with generated bitmaps. The panel tests share a fixture that fills a
 * panel with lines and two child labels, and two helpers find the bounds of coloured pixels in a
 * painted picture.
 */
#include "kx/KXCtrls.h"

#include "kx/KxTimer.h"

#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh shown form, 360 by 160, and Clicks counts the OnClick events of every
// button MakeButton makes.
class KXCtrlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 360, 160);
        Form->Show();
    }

    // Makes a 25-pixel square button owned and parented by the form at (Left, Top). Its OnClick
    // adds to the fixture's Clicks, and tests may replace it per button.
    TKxSpeedButton* MakeButton(int Left = 10, int Top = 10)
    {
        auto* Button = new TKxSpeedButton(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(Left, Top, 25, 25);
        Button->OnClick = TNotifyEvent([this](TObject*) { ++Clicks; });
        return Button;
    }

    std::unique_ptr<TForm> Form;
    int Clicks = 0;
};

// A glyph bitmap of Count glyphs of Size x Size, each filled with its own colour and a
// magenta (transparent) bottom-left pixel.
std::unique_ptr<TBitmap> MakeGlyphs(int Count, int Size, const std::vector<TColor>& Colors)
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(Count * Size, Size);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    for (int i = 0; i < Count; ++i) {
        // Colours repeat when Count exceeds the number given.
        C->Brush()->SetColor(Colors[i % Colors.size()]);
        C->FillRect(TRect(i * Size, 0, (i + 1) * Size, Size));
    }
    // The single magenta pixel lands at x 0 in the bottom row.
    C->Brush()->SetColor(TColor(0xFF00FF));
    C->FillRect(TRect(0, Size - 1, 1, Size));
    return Bitmap;
}

// Paints Control into an off-screen bitmap of its own size and returns the pixel at (X, Y) as
// plain RGB.
TColor PixelOf(TControl* Control, int X, int Y)
{
    TBitmap Shot;
    Shot.SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Shot.Canvas(), 0, 0);
    return ColorToRGB(Shot.Canvas()->Pixels(X, Y));
}

} // namespace

TEST_F(KXCtrlsTest, MapColorGreysAllButTransparentAndFace)
{
    TKxButtonGlyph Glyph;
    struct TRow { TColor Color; TColor Mapped; };
    // Pure red, green and blue each map to a grey of equal channels: 76, 149 and 28. White stays
    // white. The magenta transparent colour and clBtnFace, whether given as a system colour or as
    // RGB, pass through unchanged.
    const TRow Rows[] = {
        {RGB(255, 0, 0), RGB(76, 76, 76)},   {RGB(0, 255, 0), RGB(149, 149, 149)},
        {RGB(0, 0, 255), RGB(28, 28, 28)},   {RGB(255, 255, 255), RGB(255, 255, 255)},
        {TColor(0xFF00FF), TColor(0xFF00FF)}, {clBtnFace, clBtnFace},
        {ColorToRGB(clBtnFace), ColorToRGB(clBtnFace)},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Color));
        EXPECT_EQ(Glyph.MapColor(Row.Color), Row.Mapped);
    }
}

TEST_F(KXCtrlsTest, GlyphCountFollowsWholeMultiplesOfTheHeight)
{
    struct TRow { int Width; int Before; int After; };
    // With height 16 a width holds width / 16 glyphs. Counts 1, 2 and 5 are taken, while 6 and 7
    // give 1. Widths that are no whole multiple, such as 120 and 24, keep the count set before.
    const TRow Rows[] = {
        {16, 3, 1}, {32, 1, 2}, {80, 1, 5}, {96, 2, 1}, {112, 2, 1},
        {120, 3, 3}, // not a whole number of glyphs: the count stays
        {24, 2, 2},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width);
        TKxButtonGlyph Glyph;
        Glyph.SetNumGlyphs(Row.Before);
        TBitmap Bitmap;
        Bitmap.SetSize(Row.Width, 16);
        Glyph.SetGlyph(&Bitmap);
        EXPECT_EQ(Glyph.NumGlyphs(), Row.After);
    }
}

TEST_F(KXCtrlsTest, StateImagesComeFromTheirGlyphsAndShareOneList)
{
    const std::vector<TColor> Colors = {clRed, clLime, clBlue, clYellow, clAqua};
    TKxButtonGlyph One;
    TKxButtonGlyph Two;
    TKxButtonGlyph Three;
    // Three glyphs from 8-pixel strips of 1, 2 and 3 cells, coloured red, lime and blue in that
    // order.
    One.SetGlyph(MakeGlyphs(1, 8, Colors).get());
    Two.SetGlyph(MakeGlyphs(2, 8, Colors).get());
    Three.SetGlyph(MakeGlyphs(3, 8, Colors).get());

    // Builds the image for State and reads its centre pixel back from the shared list.
    const auto ColourOf = [](TKxButtonGlyph& Glyph, TKxButtonState State) {
        const int Index = Glyph.CreateButtonGlyph(State);
        TBitmap Image;
        Glyph.GlyphList()->GetBitmap(Index, &Image);
        return ColorToRGB(Image.Canvas()->Pixels(4, 4));
    };

    // A one-cell glyph uses cell 0 for up, its MapColor grey (76 for red) when inactive and a
    // changed image when disabled, and down shares up's image. With two cells, disabled uses cell
    // 1 (lime); with three, down uses cell 2 (blue).
    EXPECT_EQ(ColourOf(One, rbsUp), ColorToRGB(clRed));
    EXPECT_EQ(ColourOf(One, rbsInactive), RGB(76, 76, 76));
    EXPECT_NE(ColourOf(One, rbsDisabled), ColorToRGB(clRed)); // greyed
    EXPECT_EQ(One.CreateButtonGlyph(rbsDown), One.CreateButtonGlyph(rbsUp));
    EXPECT_EQ(ColourOf(Two, rbsDisabled), ColorToRGB(clLime));
    EXPECT_EQ(ColourOf(Three, rbsDown), ColorToRGB(clBlue));
    // All the glyph objects share one image list.
    EXPECT_EQ(One.GlyphList(), Three.GlyphList());

    // A freed slot is taken again before the list grows.
    const int Used = One.GlyphList()->UsedCount();
    const int Slots = One.GlyphList()->Count();
    // Invalidate frees Two's images. Building one again takes a freed slot, so neither the list's
    // size nor its used count changes.
    Two.Invalidate();
    Two.CreateButtonGlyph(rbsUp);
    EXPECT_EQ(One.GlyphList()->Count(), Slots);
    EXPECT_EQ(One.GlyphList()->UsedCount(), Used);
}

TEST_F(KXCtrlsTest, CalcButtonLayoutPlacesGlyphAndText)
{
    // This bitmap serves only to measure the caption text.
    TBitmap Canvas;
    Canvas.SetSize(10, 10);
    TKxButtonGlyph Glyph;
    Glyph.SetGlyph(MakeGlyphs(1, 16, {clRed}).get());
    const int TextWidth = Canvas.Canvas()->TextWidth("Ab");
    const int TextHeight = Canvas.Canvas()->TextHeight("Ab");
    struct TRow
    {
        TButtonLayout Layout;
        const char* Caption;
        int Margin;
        int Spacing;
        TPoint GlyphPos;
        int TextLeft;
        int TextTop;
    };
    const int W = 100;
    const int H = 40;
    // Expected positions are relative to a 100 by 40 area; the call's area starts at (10, 20),
    // which is added back when comparing. A margin of -1 centres. With margin and spacing both -1,
    // the free width W - 16 - TextWidth splits into three equal gaps, with the glyph after one gap
    // and the text after two gaps plus 16. With margin 4 and spacing 2 on the left, the glyph sits
    // at 4 and the text at 4 + 16 + 2 = 22.
    const TRow Rows[] = {
        {blGlyphTop, "", -1, 1, TPoint(W / 2 - 8, H / 2 - 8), 0, 0},
        {blGlyphTop, "", 2, 1, TPoint(W / 2 - 8, 2), 0, 0},
        {blGlyphLeft, "Ab", -1, -1, TPoint((W - 16 - TextWidth) / 3, H / 2 - 8),
         (W - 16 - TextWidth) / 3 * 2 + 16, H / 2 - TextHeight / 2},
        {blGlyphLeft, "Ab", 4, 2, TPoint(4, H / 2 - 8), 4 + 16 + 2, H / 2 - TextHeight / 2},
        {blGlyphRight, "Ab", 4, 2, TPoint(W - 4 - 16, H / 2 - 8), W - 4 - 16 - 2 - TextWidth,
         H / 2 - TextHeight / 2},
        {blGlyphBottom, "Ab", 3, -1, TPoint(W / 2 - 8, H - 3 - 16), W / 2 - TextWidth / 2,
         H - 3 - 16 - ((H - 3 - 16) / 2 - TextHeight / 2) - TextHeight},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Layout) + " '" + Row.Caption + "'");
        AnsiString Caption = Row.Caption;
        TPoint GlyphPos;
        TRect Text;
        Glyph.CalcButtonLayout(Canvas.Canvas(), TRect(10, 20, 10 + W, 20 + H), Caption,
                               Row.Layout, Row.Margin, Row.Spacing, false, GlyphPos, Text,
                               DT_CENTER);
        EXPECT_EQ(GlyphPos, TPoint(Row.GlyphPos.X + 10, Row.GlyphPos.Y + 20));
        // The text rect is checked only for rows with a caption.
        if (*Row.Caption) {
            EXPECT_EQ(Text.Left, Row.TextLeft + 10);
            EXPECT_EQ(Text.Top, Row.TextTop + 20);
            EXPECT_EQ(Text.Width(), TextWidth);
        }
    }
}

TEST_F(KXCtrlsTest, PopupMarkIsSixteenPixels)
{
    TBitmap Bitmap;
    Bitmap.SetSize(20, 20);
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect(0, 0, 20, 20));

    // Drawn at (5, 6) on white, the mark is expected as exactly 16 clBtnText pixels, including (5,
    // 5) and (8, 8).
    TKxButtonGlyph::DrawPopupMark(Bitmap.Canvas(), 5, 6, rbsUp);

    int Marked = 0;
    for (int X = 0; X < 20; ++X)
        for (int Y = 0; Y < 20; ++Y)
            if (ColorToRGB(Bitmap.Canvas()->Pixels(X, Y)) == ColorToRGB(clBtnText))
                ++Marked;
    EXPECT_EQ(Marked, 16);
    EXPECT_EQ(ColorToRGB(Bitmap.Canvas()->Pixels(5, 5)), ColorToRGB(clBtnText));
    EXPECT_EQ(ColorToRGB(Bitmap.Canvas()->Pixels(8, 8)), ColorToRGB(clBtnText));
}

TEST_F(KXCtrlsTest, FlatInactiveGlyphIsGreyUntilTheMouseEnters)
{
    auto* Button = MakeButton();
    Button->SetFlat(true);
    Button->SetGlyph(MakeGlyphs(1, 8, {RGB(255, 0, 0)}).get());

    // With the mouse not over it, the flat button shows its glyph in MapColor grey, (76, 76, 76)
    // for pure red. Entering lights it to its real colour, and with GrayedInactive off it stays
    // coloured after the mouse leaves.
    const TColor Inactive = PixelOf(Button, 12, 12);
    Button->Perform(CM_MOUSEENTER);
    const TColor Hot = PixelOf(Button, 12, 12);
    Button->SetGrayedInactive(false);
    Button->Perform(CM_MOUSELEAVE);

    EXPECT_EQ(Inactive, RGB(76, 76, 76));
    EXPECT_EQ(Hot, RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(Button, 12, 12), RGB(255, 0, 0));
}

TEST_F(KXCtrlsTest, GroupKeepsOneButtonDown)
{
    auto* A = MakeButton(10);
    auto* B = MakeButton(40);
    auto* Single = MakeButton(70);
    // A and B share group 1, and Single is in no group.
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);

    A->SetDown(true);
    B->SetDown(true);
    // Pressing B releases A, and B cannot come up on its own while AllowAllUp is off.
    const bool AAfterB = A->Down();
    B->SetDown(false);
    const bool BStays = B->Down();
    // AllowAllUp set on B reaches A as well, and B can then come up. Single, in no group, never
    // stays down.
    B->SetAllowAllUp(true);
    const bool ACopied = A->AllowAllUp();
    B->SetDown(false);
    Single->SetDown(true);

    EXPECT_FALSE(AAfterB);
    EXPECT_TRUE(BStays);
    EXPECT_TRUE(ACopied);
    EXPECT_FALSE(B->Down());
    EXPECT_FALSE(Single->Down());
}

TEST_F(KXCtrlsTest, ClickOnReleaseInsideSetsTheModalResult)
{
    auto* Button = MakeButton();
    Button->SetModalResult(mrOk);
    auto* Grouped = MakeButton(40);
    Grouped->SetGroupIndex(2);
    Grouped->SetAllowAllUp(true);

    // A click on Button sets the form's modal result to mrOk.
    ClickControl(Button, 5, 5);
    const TModalResult AfterButton = Form->ModalResult();
    // The grouped button goes down on its first click and, with AllowAllUp on, up on its second.
    ClickControl(Grouped, 5, 5);
    const bool DownAfterFirst = Grouped->Down();
    ClickControl(Grouped, 5, 5);
    // Pressing inside and releasing at x 50, outside the 25-pixel button, gives no click and
    // leaves it up, so three clicks are counted in all.
    Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 5)); // released outside

    EXPECT_EQ(Clicks, 3);
    EXPECT_EQ(AfterButton, mrOk);
    EXPECT_EQ(Form->ModalResult(), 0); // the grouped button's own
    EXPECT_TRUE(DownAfterFirst);
    EXPECT_FALSE(Grouped->Down());
    EXPECT_EQ(Button->State(), rbsUp);
}

TEST_F(KXCtrlsTest, HeldButtonRepeatsAfterInitPauseThenEveryRepeatInterval)
{
    auto* Button = MakeButton();
    // With AllowTimer on, a press starts a repeat timer.
    Button->SetAllowTimer(true);

    Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_NE(Button->RepeatTimer(), nullptr);
    // The first wait is 500, and 100 after the first tick.
    const unsigned First = Button->RepeatTimer()->Interval();
    // Each tick while the mouse is over the button clicks once, and the press itself adds none, so
    // two ticks give two clicks.
    Button->TimerExpired(nullptr);
    const unsigned Next = Button->RepeatTimer()->Interval();
    Button->TimerExpired(nullptr);
    const int WhileHeld = Clicks;
    // With the mouse moved outside, ticks click no more but the timer keeps running until the
    // release, which stops it without a click.
    Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5)); // outside
    Button->TimerExpired(nullptr);
    const int Outside = Clicks;
    const bool TimerOn = Button->RepeatTimer()->Enabled();
    Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(60, 5));

    EXPECT_EQ(First, 500u);
    EXPECT_EQ(Next, 100u);
    EXPECT_EQ(WhileHeld, 2);
    EXPECT_EQ(Outside, 2);
    EXPECT_TRUE(TimerOn);
    EXPECT_FALSE(Button->RepeatTimer()->Enabled());
    EXPECT_EQ(Clicks, 2);

    // Turning AllowTimer off frees the timer.
    Button->SetAllowTimer(false);
    EXPECT_EQ(Button->RepeatTimer(), nullptr);
}

// A repeat click may close what holds the button and fail; the tick then touches nothing of
// the freed button and passes the error on.
TEST_F(KXCtrlsTest, RepeatClickThatFreesItsButtonAndThrows)
{
    auto* Button = MakeButton();
    Button->SetAllowTimer(true);
    // The handler frees the button inside the tick and then throws.
    Button->OnClick = TNotifyEvent([&](TObject*) {
        delete Button;
        throw EAbort("closed");
    });
    Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(Button->State(), rbsDown);

    EXPECT_THROW(Button->TimerExpired(nullptr), EAbort);
}

TEST_F(KXCtrlsTest, ButtonClickPressesByCode)
{
    auto* Button = MakeButton();
    auto* Grouped = MakeButton(40);
    Grouped->SetGroupIndex(3);
    int GroupedClicks = 0;
    Grouped->OnClick = TNotifyEvent([&](TObject*) { ++GroupedClicks; });

    // A code click fires OnClick once and leaves an ungrouped button up, while a grouped one stays
    // down.
    Button->ButtonClick();
    Grouped->ButtonClick();

    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Button->State(), rbsUp);
    EXPECT_EQ(GroupedClicks, 1);
    EXPECT_TRUE(Grouped->Down());
}

// Painting a transparent button looks at what lies beneath it; it must not touch the focus
// or the visibility of the controls beside it.
TEST_F(KXCtrlsTest, TransparentButtonPaintsWithoutMovingTheFocus)
{
    auto* Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 100, 24);
    int Exits = 0;
    Edit->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
    auto* Next = new TEdit(Form.get()); // where a lost focus would go
    Next->SetParent(Form.get());
    Next->SetBounds(10, 60, 100, 24);
    auto* Button = MakeButton(112, 10);
    Button->SetTransparent(true);
    Button->SetFlat(true);
    Edit->SetFocus();
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Edit->Focused(); }));
    // Messages are pumped so that the focus is settled before any painting.
    Application->ProcessMessages();

    // Three rounds of repaint, off-screen paint, and mouse enter and leave, each followed by a
    // pump so that any posted focus change would arrive.
    for (int Round = 0; Round < 3; ++Round) {
        Button->Repaint();
        PixelOf(Button, 5, 5);
        Button->Perform(CM_MOUSEENTER);
        Button->Perform(CM_MOUSELEAVE);
        Application->ProcessMessages();
    }

    // Focus, active control, exit count and visibility must all be untouched.
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Form->ActiveControl(), Edit);
    EXPECT_EQ(Exits, 0);
    EXPECT_TRUE(Edit->Visible());
}

// A button with a drop-down menu of two items; Chosen counts the clicks of the first.
struct TMenuButton
{
    TKxSpeedButton* Button;
    TPopupMenu* Menu;
};

// Builds a form-owned popup menu with items First and Second, attaches it to Button and returns
// both. The first item's handler holds Chosen by reference, so Chosen must live as long as the
// menu can be clicked.
TMenuButton MakeMenuButton(TForm* Form, TKxSpeedButton* Button, int& Chosen)
{
    auto* Menu = new TPopupMenu(Form);
    for (const char* Caption : {"First", "Second"}) {
        auto* Item = new TMenuItem(Menu);
        Item->SetCaption(Caption);
        Menu->Items()->Add(Item);
    }
    Menu->Items()->Items(0)->OnClick = TNotifyEvent([&Chosen](TObject*) { ++Chosen; });
    Button->SetDropDownMenu(Menu);
    return {Button, Menu};
}

TEST_F(KXCtrlsTest, PressDropsTheMenuDownAndReleasesTheButton)
{
    int Chosen = 0;
    const TMenuButton M = MakeMenuButton(Form.get(), MakeButton(), Chosen);
    TKxButtonState StateWhileOpen = rbsUp;
    // Queued to run while the menu is open: it records the button's state at that moment and then
    // chooses the first item, which closes the menu.
    PostTestAction([&] {
        StateWhileOpen = M.Button->State();
        EXPECT_TRUE(ChooseOpenMenuItem(0));
    });

    ClickControl(M.Button, 5, 5);

    // While the menu is open the button shows down. Afterwards it is up again, and the menu names
    // it as its popup component.
    EXPECT_EQ(StateWhileOpen, rbsDown);
    EXPECT_EQ(Chosen, 1);
    EXPECT_EQ(Clicks, 0); // the menu, not the button, answered the press
    EXPECT_EQ(M.Button->State(), rbsUp);
    EXPECT_EQ(M.Menu->PopupComponent(), M.Button);
}

TEST_F(KXCtrlsTest, ClickThatClosesTheMenuOnItsButtonDoesNotOpenItAgain)
{
    int Chosen = 0;
    const TMenuButton M = MakeMenuButton(Form.get(), MakeButton(), Chosen);
    int Popups = 0;
    // The first popup posts a click on the button itself, outside the menu, which closes it; a
    // second popup would mean that click reopened it.
    M.Menu->OnPopup = TNotifyEvent([&](TObject*) {
        if (++Popups == 1)
            PostTestAction([&] { EXPECT_TRUE(ClickOutsideOpenMenu(M.Button, 5, 5)); });
        else
            PostTestAction([] { ChooseOpenMenuItem(-1); }); // never hang if it reopened
    });

    ClickControl(M.Button, 5, 5);
    // Pumps events so that any reopening happens before the counts are read.
    PumpTestEvents(50);

    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(Chosen, 0);
    EXPECT_EQ(Clicks, 0);
}

// After a release the flat look follows the mouse: still over the button it stays lit, gone
// it goes dark, and the leave that the drag held back is raised then.
TEST_F(KXCtrlsTest, ReleaseRechecksWhetherTheMouseIsStillOver)
{
    struct TRow
    {
        const char* Name;
        int GroupIndex;
        int ReleaseX;
        bool Over;
    };
    // Ungrouped and grouped (group 4) buttons are released at x 5, over the 25-pixel button, or at
    // x 60, beside it.
    const TRow Rows[] = {{"released over it", 0, 5, true},
                         {"released beside it", 0, 60, false},
                         {"grouped, released over it", 4, 5, true},
                         {"grouped, released beside it", 4, 60, false}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto* Button = MakeButton();
        Button->SetFlat(true);
        Button->SetGroupIndex(Row.GroupIndex);
        // AllowAllUp lets SetDown(false) bring a grouped button up after the press, so every row
        // ends with the button up.
        Button->SetAllowAllUp(true);
        int Enters = 0;
        int Leaves = 0;
        Button->OnMouseEnter = TNotifyEvent([&](TObject*) { ++Enters; });
        Button->OnMouseLeave = TNotifyEvent([&](TObject*) { ++Leaves; });
        // The mouse enters first, so the flat button is lit before the press.
        Button->Perform(CM_MOUSEENTER);

        Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Row.ReleaseX, 5));
        if (!Row.Over)
            Button->Perform(CM_MOUSELEAVE); // held back while the button holds the mouse
        Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(Row.ReleaseX, 5));
        Button->SetDown(false);

        // MouseInControl matches where the release happened. Enter fired once, and the held-back
        // leave fired only in the rows released beside the button.
        EXPECT_EQ(Button->MouseInControl(), Row.Over);
        EXPECT_EQ(Enters, 1);
        EXPECT_EQ(Leaves, Row.Over ? 0 : 1);
        // A lit flat button shows its raised frame; a dark one shows none.
        EXPECT_EQ(PixelOf(Button, 0, 0), ColorToRGB(Row.Over ? clBtnHighlight : clBtnFace));
        // Each row frees its button so that the next starts afresh.
        delete Button;
    }
}

// A grouped button pressed by code draws as it stands: down when it stayed or went down.
TEST_F(KXCtrlsTest, ButtonClickOnAGroupedButtonDrawsItsDownState)
{
    struct TRow
    {
        const char* Name;
        bool AllowAllUp;
        bool Down;
    };
    // With AllowAllUp off, a second code click keeps the button down; with it on, the second click
    // brings it up.
    const TRow Rows[] = {{"stays down", false, true}, {"comes up", true, false}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto* Button = MakeButton();
        Button->SetGroupIndex(5);
        Button->SetAllowAllUp(Row.AllowAllUp);
        // The first code click puts the button down and paints its pressed frame in clWindowFrame
        // at (0, 0).
        Button->ButtonClick();
        ASSERT_TRUE(Button->Down());
        ASSERT_EQ(PixelOf(Button, 0, 0), ColorToRGB(clWindowFrame)); // the pressed frame

        Button->ButtonClick();

        EXPECT_EQ(Button->Down(), Row.Down);
        // A button that stays down reports rbsExclusive. One that comes up reports rbsUp and
        // paints the clBtnHighlight edge of its raised frame.
        EXPECT_EQ(Button->State(), Row.Down ? rbsExclusive : rbsUp);
        Button->Invalidate(); // the next paint, whatever asks for it, draws the state
        EXPECT_EQ(PixelOf(Button, 0, 0), ColorToRGB(Row.Down ? clWindowFrame : clBtnHighlight));
        // Each row counts two clicks, and Clicks is reset for the next.
        EXPECT_EQ(Clicks, 2);
        Clicks = 0;
        delete Button;
    }
}

namespace {

// The box around the pixels of Shot inside Area for which Match holds; empty when none.
TRect BoxOf(TBitmap& Shot, const TRect& Area, const std::function<bool(TColor)>& Match,
            int* Count = nullptr)
{
    // Box starts inverted, its right and bottom at Area's left and top, so the first match sets it
    // and each later one widens it.
    TRect Box(Area.Right, Area.Bottom, Area.Left, Area.Top);
    int Found = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (Match(ColorToRGB(Shot.Canvas()->Pixels(X, Y)))) {
                ++Found;
                Box = TRect(std::min(Box.Left, X), std::min(Box.Top, Y),
                            std::max(Box.Right, X + 1), std::max(Box.Bottom, Y + 1));
            }
    // Count, when given, receives the number of matching pixels.
    if (Count)
        *Count = Found;
    // With no match an empty TRect comes back rather than the inverted start.
    return Found ? Box : TRect();
}

} // namespace

// The drop-down mark stands whole in the room laid out for it beside the glyph or the caption,
// so glyph (or caption) and mark together sit centred inside the frame.
TEST_F(KXCtrlsTest, DropDownMarkStaysInsideItsRoom)
{
    struct TRow
    {
        const char* Name;
        int Width;
        int Height;
        bool Glyph;
        const char* Caption;
        TButtonLayout Layout;
        int Slack; // a caption's ink starts a pixel inside the width it is laid out with
    };
    const TRow Rows[] = {
        {"glyph", 40, 30, true, "", blGlyphTop, 1},
        {"caption", 60, 25, false, "Menu", blGlyphTop, 2},
        {"glyph left of the caption", 80, 30, true, "Ab", blGlyphLeft, 2},
        {"nothing but the mark", 30, 25, false, "", blGlyphTop, 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        int Chosen = 0;
        const TMenuButton M = MakeMenuButton(Form.get(), MakeButton(), Chosen);
        TKxSpeedButton* const Button = M.Button;
        Button->SetBounds(10, 10, Row.Width, Row.Height);
        Button->SetLayout(Row.Layout);
        Button->SetCaption(Row.Caption);
        // A red caption and a blue glyph keep the content apart from the mark, which is matched as
        // pure black (0), and from clBtnFace.
        Button->Font()->SetColor(clRed);
        if (Row.Glyph)
            Button->SetGlyph(MakeGlyphs(1, 16, {clBlue}).get());
        TBitmap Shot;
        Shot.SetSize(Row.Width, Row.Height);
        Button->PaintTo(Shot.Canvas(), 0, 0);
        // Inside keeps 2 pixels on each side clear for the frame.
        const TRect Inside(2, 2, Row.Width - 2, Row.Height - 2); // within the frame

        int MarkPixels = 0;
        const TRect Mark = BoxOf(Shot, Inside, [](TColor C) { return C == 0; }, &MarkPixels);
        const TRect Content = BoxOf(Shot, Inside, [](TColor C) {
            return C != 0 && C != ColorToRGB(clBtnFace);
        });

        EXPECT_EQ(MarkPixels, 16); // whole: nothing of it under the frame
        if (!Content.IsEmpty()) {
            EXPECT_GE(Mark.Left, Content.Right + 1); // after the glyph or caption, apart
            // Before and After are the free widths to the left and right of content and mark
            // together, and they may differ by at most Slack.
            const int Before = std::min(Mark.Left, Content.Left) - Inside.Left;
            const int After = Inside.Right - std::max(Mark.Right, Content.Right);
            EXPECT_LE(std::abs(Before - After), Row.Slack) << Before << " / " << After;
        } else {
            // With nothing else inside, the mark alone must be centred to within a pixel.
            EXPECT_LE(std::abs((Mark.Left - Inside.Left) - (Inside.Right - Mark.Right)), 1);
        }
        delete Button;
        delete M.Menu;
    }
}

TEST_F(KXCtrlsTest, DropDownMenuPositionsAndProgrammaticPress)
{
    int Chosen = 0;
    const TMenuButton M = MakeMenuButton(Form.get(), MakeButton(), Chosen);
    M.Button->SetBounds(10, 10, 30, 20);

    // For a 30 by 20 button the default position is (-1, 20), whose y is the button's height.
    // dmpRight gives (30, -1), whose x is its width.
    EXPECT_EQ(M.Button->GetDropDownMenuPos(), TPoint(-1, 20));
    M.Button->SetMenuPosition(dmpRight);
    EXPECT_EQ(M.Button->GetDropDownMenuPos(), TPoint(30, -1));

    M.Button->ButtonClick(); // a menu that pops up by itself takes no press by code
    EXPECT_EQ(Clicks, 0);
    M.Menu->SetAutoPopup(false);
    ClickControl(M.Button, 5, 5); // no menu now: an ordinary click
    EXPECT_EQ(Clicks, 1);

    // The posted action chooses item 0 while the menu dropped by CheckBtnMenuDropDown is open. The
    // call returns true, and the item's click is counted.
    PostTestAction([] { EXPECT_TRUE(ChooseOpenMenuItem(0)); });
    EXPECT_TRUE(M.Button->CheckBtnMenuDropDown());
    EXPECT_EQ(Chosen, 1);

    // Freeing the menu clears the button's link, and the position falls back to (0, 0).
    delete M.Menu;
    EXPECT_EQ(M.Button->DropDownMenu(), nullptr);
    EXPECT_EQ(M.Button->GetDropDownMenuPos(), TPoint(0, 0));
}

TEST_F(KXCtrlsTest, SpeedButtonIsRegisteredByName)
{
    // Created by class name through the registry, with the form as owner.
    auto* Button = dynamic_cast<TKxSpeedButton*>(FindClass("TKxSpeedButton")->Create(Form.get()));
    ASSERT_NE(Button, nullptr);

    // Set through RTTI: 300 and blGlyphLeft are kept as given, NumGlyphs 9 comes back as 5 and
    // Margin -5 as -1.
    SetOrdProp(Button, "InitPause", 300);
    SetEnumProp(Button, "Layout", "blGlyphLeft");
    SetOrdProp(Button, "NumGlyphs", 9);
    SetOrdProp(Button, "Margin", -5);

    EXPECT_EQ(Button->InitPause(), 300);
    EXPECT_EQ(Button->Layout(), blGlyphLeft);
    EXPECT_EQ(Button->NumGlyphs(), 5);
    EXPECT_EQ(Button->Margin(), -1);
    // Each name listed must be a published property of the button.
    for (const char* Name : {"AllowAllUp", "AllowTimer", "GroupIndex", "Down", "Flat", "Glyph",
                             "GrayedInactive", "MarkDropDown", "ModalResult", "RepeatInterval",
                             "Spacing", "Style", "Transparent", "WordWrap", "OnMouseEnter",
                             "OnMouseLeave", "Caption", "MenuPosition", "Alignment",
                             "DropDownMenu"}) {
        SCOPED_TRACE(Name);
        EXPECT_NE(GetPropInfo(Button, Name), nullptr);
    }
}

TEST_F(KXCtrlsTest, RenderEveryStateToPng)
{
    const std::vector<TColor> Colors = {clRed, clGray, clBlue};
    // One 16-pixel cell, so only the first colour, red, is used.
    const auto Glyph = MakeGlyphs(1, 16, Colors);
    auto* Up = MakeButton(10);
    Up->SetCaption("Up");
    auto* Down = MakeButton(50);
    Down->SetCaption("Dn");
    auto* Exclusive = MakeButton(90);
    Exclusive->SetGroupIndex(1);
    Exclusive->SetDown(true);
    auto* Disabled = MakeButton(130);
    Disabled->SetEnabled(false);
    auto* Flat = MakeButton(170);
    Flat->SetFlat(true);
    auto* FlatHot = MakeButton(210);
    FlatHot->SetFlat(true);
    auto* Old = MakeButton(250);
    Old->SetStyle(bsWin31);
    auto* WithMenu = MakeButton(290);
    WithMenu->SetDropDownMenu(new TPopupMenu(Form.get()));
    // All eight buttons get the same glyph and a height of 40.
    for (TKxSpeedButton* Button : {Up, Down, Exclusive, Disabled, Flat, FlatHot, Old, WithMenu}) {
        Button->SetGlyph(Glyph.get());
        Button->SetHeight(40);
    }
    // Down is held pressed, and FlatHot has the mouse over it, while the picture is taken.
    Down->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    FlatHot->Perform(CM_MOUSEENTER);

    // A bitmap with the popup mark drawn up and disabled, shown in the picture through a TImage.
    TBitmap Mark;
    Mark.SetSize(40, 20);
    Mark.Canvas()->Brush()->SetColor(clBtnFace);
    Mark.Canvas()->FillRect(TRect(0, 0, 40, 20));
    TKxButtonGlyph::DrawPopupMark(Mark.Canvas(), 5, 8, rbsUp);
    TKxButtonGlyph::DrawPopupMark(Mark.Canvas(), 20, 8, rbsDisabled);
    auto* MarkImage = new TImage(Form.get());
    MarkImage->SetParent(Form.get());
    MarkImage->SetBounds(10, 70, 40, 20);
    MarkImage->Picture()->SetGraphic(&Mark);

    // The picture goes to the folder the environment variable names, or to the working folder when
    // it is unset or empty.
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path = AnsiString(Dir && *Dir ? Dir : ".") + "/kx-speed-buttons.png";
    ASSERT_TRUE(RenderToPng(Form.get(), Path));
    // Down is released after rendering so that no press stays held.
    Down->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

namespace {

// The smallest rectangle holding every pixel of Color in Picture (empty when none).
TRect BoundsOfColor(TBitmap& Picture, TColor Color)
{
    const int Wanted = ColorToRGB(Color);
    // Found starts inverted, with left and top at the picture's size and right and bottom at 0, so
    // with no match it stays empty.
    TRect Found(Picture.Width(), Picture.Height(), 0, 0);
    for (int Y = 0; Y < Picture.Height(); ++Y)
        for (int X = 0; X < Picture.Width(); ++X)
            if (ColorToRGB(Picture.Canvas()->Pixels(X, Y)) == Wanted) {
                Found.Left = std::min(Found.Left, X);
                Found.Top = std::min(Found.Top, Y);
                Found.Right = std::max(Found.Right, X + 1);
                Found.Bottom = std::max(Found.Bottom, Y + 1);
            }
    return Found;
}

// Returns a copy of R moved by (DX, DY); R is taken by value, so the caller's rectangle stays as
// it was.
TRect Shifted(TRect R, int DX, int DY)
{
    OffsetRect(R, DX, DY);
    return R;
}

} // namespace

TEST(DrawShadowText, MeasuresAndDrawsTheShadowOnItsSide)
{
    struct TRow { TShadowPosition Pos; int DX; int DY; };
    // Each shadow position, with a 3-pixel offset in its direction.
    const TRow Rows[] = {{spLeftTop, -3, -3}, {spLeftBottom, -3, 3}, {spRightBottom, 3, 3},
                         {spRightTop, 3, -3}};
    TBitmap Picture;
    Picture.SetSize(80, 40);
    TCanvas* const C = Picture.Canvas();
    C->Font()->SetSize(12);
    // Plain starts as an empty rectangle at (20, 10). DT_CALCRECT grows it to the text's size, and
    // Height takes the returned text height.
    TRect Plain(20, 10, 20, 10);
    const int Height = DrawText(C->Handle(), "Wy", -1, &Plain, DT_CALCRECT);

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Pos);
        TRect Measured(20, 10, 20, 10);
        // Measuring with a 3-pixel shadow returns the plain height plus 3, and the rectangle
        // becomes the union of the plain one and that one shifted to the shadow's side.
        EXPECT_EQ(DrawShadowText(C->Handle(), "Wy", -1, Measured, DT_CALCRECT, 3, 0, Row.Pos),
                  Height + 3);
        TRect Expected;
        UnionRect(Expected, Plain, Shifted(Plain, Row.DX, Row.DY));
        EXPECT_EQ(Measured, Expected);

        C->Brush()->SetColor(clWhite);
        C->FillRect(TRect(0, 0, 80, 40));
        // A clear brush lets only the text and shadow ink change the white background.
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetColor(clBlack);
        TRect Drawn = Plain;
        // The text is drawn in black with a red shadow from the same starting rectangle as the
        // measurement.
        DrawShadowText(C->Handle(), "Wy", -1, Drawn, 0, 3, ColorToRGB(clRed), Row.Pos);
        const TRect Text = BoundsOfColor(Picture, clBlack);
        // The text covers part of its shadow, never the far edges on the shadow's side.
        const TRect Shadow = BoundsOfColor(Picture, clRed);
        // On each axis, the shadow must reach exactly 3 pixels past the text on its own side.
        if (Row.DX > 0)
            EXPECT_EQ(Shadow.Right, Text.Right + 3);
        else
            EXPECT_EQ(Shadow.Left, Text.Left - 3);
        if (Row.DY > 0)
            EXPECT_EQ(Shadow.Bottom, Text.Bottom + 3);
        else
            EXPECT_EQ(Shadow.Top, Text.Top - 3);
        // The canvas font colour must be black again after drawing.
        EXPECT_EQ(C->Font()->Color(), clBlack);
    }
}

TEST_F(KXCtrlsTest, DisabledLabelIsGreyTextOnAHighlightToTheLowerRight)
{
    auto* Label = new TKxLabel(Form.get());
    Label->SetParent(Form.get());
    Label->SetColor(clNavy);
    Label->Font()->SetSize(14);
    // With no shadow, any clBtnHighlight in the picture can only come from the disabled look.
    Label->SetShadowSize(0);
    Label->SetCaption("HI");
    TBitmap Shot;
    // Resizes Shot to the label's current size and paints the label into it.
    const auto Render = [&] {
        Shot.SetSize(Label->Width(), Label->Height());
        Label->PaintTo(Shot.Canvas(), 0, 0);
    };

    Render();
    EXPECT_TRUE(BoundsOfColor(Shot, clBtnHighlight).IsEmpty()); // no shadow while enabled
    Label->SetEnabled(false);
    Render();

    // Disabled, the text shows in clGrayText with a clBtnHighlight copy one pixel right and down,
    // and the font's own colour appears nowhere.
    const TRect Grey = BoundsOfColor(Shot, clGrayText);
    const TRect Light = BoundsOfColor(Shot, clBtnHighlight);
    ASSERT_FALSE(Grey.IsEmpty());
    EXPECT_EQ(Light, Shifted(Grey, 1, 1));
    EXPECT_TRUE(BoundsOfColor(Shot, Label->Font()->Color()).IsEmpty());
}

TEST_F(KXCtrlsTest, AutoSizedLabelTakesItsShadowAndMarginsAndGrowsLeftWhenRightAligned)
{
    auto* Label = new TKxLabel(Form.get());
    Label->SetParent(Form.get());
    // Placed at x 200 so that a right-aligned caption has room to grow to the left.
    Label->SetBounds(200, 10, 65, 17);
    TRect Line(0, 0, 0, 0);
    Label->Canvas()->Font()->Assign(Label->Font());
    // The height DrawText measures for a single space in the label's font.
    const int LineHeight = DrawText(Label->Canvas()->Handle(), " ", -1, &Line, DT_CALCRECT);

    // After the caption is set and then cleared, the height is one line plus 2.
    Label->SetCaption("x");
    Label->SetCaption("");
    EXPECT_EQ(Label->Height(), LineHeight + 2); // an empty caption keeps one line
    Label->SetShadowPos(spRightBottom);
    // A 4-pixel shadow to the lower right adds 4 to the height.
    Label->SetShadowSize(4);
    EXPECT_EQ(Label->Height(), LineHeight + 2 + 4);

    Label->SetAlignment(taRightJustify);
    Label->SetCaption("Short");
    // Right is the right edge with the short caption, and a longer caption must keep it, widening
    // to the left.
    const int Right = Label->Left() + Label->Width();
    const int ShortWidth = Label->Width();
    Label->SetCaption("A much longer caption");
    EXPECT_GT(Label->Width(), ShortWidth);
    EXPECT_EQ(Label->Left() + Label->Width(), Right);
    Label->SetLeftMargin(-5); // taken as 0
    EXPECT_EQ(Label->LeftMargin(), 0);
    const int Width = Label->Width();
    // Margins of 7 and 3 add 10 to the width.
    Label->SetLeftMargin(7);
    Label->SetRightMargin(3);
    EXPECT_EQ(Label->Width(), Width + 10);
}

TEST_F(KXCtrlsTest, LabelLeavesOnlyAfterAHeldButtonComesUpOutside)
{
    auto* Label = new TKxLabel(Form.get());
    Label->SetParent(Form.get());
    Label->SetCaption("Label");
    std::vector<std::string> Log;
    Label->OnMouseEnter = TNotifyEvent([&](TObject*) { Log.push_back("enter"); });
    Label->OnMouseLeave = TNotifyEvent([&](TObject*) { Log.push_back("leave"); });

    Label->Perform(CM_MOUSEENTER);
    // A press holds the mouse, so the leave that follows is held back and logged only when the
    // button comes up outside, at x 200.
    PressMouse(Label, 2, 2);
    Label->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter"}));
    ReleaseMouse(Label, 200, 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter", "leave"}));

    // Entering while enabled, then disabling and entering again, adds one enter and one leave, and
    // no further enter.
    Label->Perform(CM_MOUSEENTER);
    Label->SetEnabled(false);
    Label->Perform(CM_MOUSEENTER);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter", "leave", "enter", "leave"}));
}

namespace {

// A panel with a 100-pixel text area (108 high less a 1-pixel bevel and 3 pixels of room on
// each side), two children of which one is hidden, and its stops counted.
struct TSecretPanelFixture : KXCtrlsTest
{
    TSecretPanel* Panel = nullptr;
    TKxLabel* Shown = nullptr;
    TKxLabel* Hidden = nullptr;
    // Counts OnStopPlay calls.
    int Stops = 0;

    void SetUp() override
    {
        KXCtrlsTest::SetUp();
        Panel = new TSecretPanel(Form.get());
        Panel->SetParent(Form.get());
        // A 200 by 108 panel, white with black text, so text pixels can be found by colour.
        Panel->SetBounds(10, 10, 200, 108);
        Panel->SetColor(clWhite);
        Panel->Font()->SetColor(clBlack);
        // Lines: an empty line, one of spaces, then "First" and "Second".
        Panel->Lines()->SetText("\n  \nFirst\nSecond\n");
        // Both labels are owned by the form but parented on the panel, and Hidden starts hidden.
        Shown = new TKxLabel(Form.get());
        Shown->SetParent(Panel);
        Hidden = new TKxLabel(Form.get());
        Hidden->SetParent(Panel);
        Hidden->SetVisible(false);
        Panel->OnStopPlay = TNotifyEvent([this](TObject*) { ++Stops; });
    }

    // The handler writes Stops through this, so TearDown removes it before the fixture's members
    // go.
    void TearDown() override { Panel->OnStopPlay = nullptr; } // the form outlives the counts

    // The panel font's line height: text height plus external leading, measured on a scratch
    // bitmap.
    int LineHeight()
    {
        TBitmap Probe;
        Probe.Canvas()->Font()->Assign(Panel->Font());
        TTextMetric Metrics;
        GetTextMetrics(Probe.Canvas()->Handle(), &Metrics);
        return Metrics.tmHeight + Metrics.tmExternalLeading;
    }
};

} // namespace

TEST_F(TSecretPanelFixture, RunStopsOnTheTickAfterTheEndAndGivesTheChildrenBack)
{
    // Synchronous drawing and a zero interval keep the run on this thread, moved only by the calls
    // below.
    Panel->SetAsyncDrawing(false);
    Panel->SetInterval(0); // the test ticks by hand
    Panel->Play();
    ASSERT_EQ(Panel->TextRect().Height(), 100);
    // Two lines after the blank ones scroll in below the area and out above it.
    const int Max = 100 + 2 * LineHeight();
    EXPECT_EQ(Panel->MaxScroll(), Max);
    // While the panel plays, its children are hidden.
    EXPECT_FALSE(Shown->Visible());

    // One tick per pixel: after Max ticks the run is still active at its end position.
    for (int Tick = 1; Tick <= Max; ++Tick)
        Panel->TimerExpired(nullptr);
    EXPECT_TRUE(Panel->Active());
    EXPECT_EQ(Panel->ScrollPos(), Max);
    EXPECT_EQ(Stops, 0);
    // The ticks after the end stop the run, giving one stop event, with Shown visible again and
    // Hidden still hidden.
    Panel->TimerExpired(nullptr);
    Panel->TimerExpired(nullptr);

    EXPECT_FALSE(Panel->Active());
    EXPECT_EQ(Stops, 1);
    EXPECT_TRUE(Shown->Visible());
    EXPECT_FALSE(Hidden->Visible());

    // With Cycled on, Play on a finished run restarts at 0, and Max + 1 ticks wrap it back to 0
    // while still running. Stop then ends it with a second stop event.
    Panel->SetCycled(true);
    Panel->Play(); // a finished run starts over
    EXPECT_EQ(Panel->ScrollPos(), 0);
    for (int Tick = 0; Tick <= Max; ++Tick)
        Panel->TimerExpired(nullptr);
    EXPECT_TRUE(Panel->Active());
    EXPECT_EQ(Panel->ScrollPos(), 0);
    Panel->Stop();
    EXPECT_EQ(Stops, 2);
}

TEST_F(TSecretPanelFixture, FrameShowsTheFirstLineRisingFromTheBottom)
{
    Panel->SetAsyncDrawing(false);
    Panel->SetInterval(0);
    // A glyph beside the text must not disturb the frames (painting used to touch it).
    TBitmap Glyph;
    Glyph.SetSize(8, 8);
    Glyph.Canvas()->Brush()->SetColor(clRed);
    Glyph.Canvas()->FillRect(TRect(0, 0, 8, 8));
    Panel->SetGlyph(&Glyph);
    Panel->Play();
    // After one line height of ticks, the first line has risen fully into the text area.
    const int Line = LineHeight();
    for (int Tick = 0; Tick < Line; ++Tick)
        Panel->TimerExpired(nullptr);

    TBitmap Shot;
    Shot.SetSize(Panel->Width(), Panel->Height());
    Panel->PaintTo(Shot.Canvas(), 0, 0);
    // The black text pixels must lie within one line height above the area's bottom edge.
    const TRect Text = BoundsOfColor(Shot, clBlack);
    ASSERT_FALSE(Text.IsEmpty());
    const TRect Area = Panel->TextRect();
    EXPECT_GE(Text.Top, Area.Bottom - Line);
    EXPECT_LE(Text.Bottom, Area.Bottom);
    EXPECT_GT(Text.Left, Area.Left + 20); // "First" centred, not at the edge
}

TEST_F(TSecretPanelFixture, ThreadedRunEndsOnTheMainThreadOnce)
{
    Form->Hide(); // the toolkit's own paint threads are not built with the thread checker
    // A panel 24 high makes the run short.
    Panel->SetBounds(10, 10, 200, 24); // a short run
    Panel->SetInterval(10);
    bool StoppedOnMain = false;
    // Replaces the fixture's handler and also notes whether the stop ran on the main thread.
    Panel->OnStopPlay = TNotifyEvent([&](TObject*) {
        ++Stops;
        StoppedOnMain = IsMainThread();
    });
    Panel->Play();

    // Waits up to 30 seconds for the run to end, then 100 milliseconds more so that a second stop
    // event would be seen.
    EXPECT_TRUE(TestUtil::WaitFor([&] { return !Panel->Active(); }, std::chrono::seconds(30)));
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Stops, 1);
    EXPECT_TRUE(StoppedOnMain);
    EXPECT_TRUE(Shown->Visible());
}

TEST_F(TSecretPanelFixture, FreedMidRunWhileFramesAndTheEndAreUnderway)
{
    Form->Hide(); // the toolkit's own paint threads are not built with the thread checker
    // At height 400 the panel is still drawing when freed; at 24 it has finished its run and
    // posted the end.
    for (const int Height : {400, 24}) {
        SCOPED_TRACE(Height);
        auto* Running = new TSecretPanel(Form.get());
        Running->SetParent(Form.get());
        Running->SetBounds(10, 10, 200, Height);
        Running->Lines()->SetText("One\nTwo\n");
        Running->SetInterval(10);
        Running->Play();
        // The short panel ends its run and posts the end; the tall one is still drawing.
        TestUtil::WaitFor([&] { return Running->ScrollPos() >= Running->MaxScroll() ||
                                       Running->ScrollPos() > 20; },
                          std::chrono::seconds(30));
        // Frees the panel while its drawing or its posted end may still be pending, and the short
        // wait after lets anything pending arrive.
        delete Running;
        TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(50));
    }
}

TEST_F(TSecretPanelFixture, RefusedStartLeavesThePanelStillAndItsChildrenShown)
{
    // OnStartPlay throws, and Play passes the exception on.
    Panel->OnStartPlay = TNotifyEvent([](TObject*) { throw Exception("no show today"); });

    EXPECT_THROW(Panel->Play(), Exception);

    // The refused start leaves the panel inactive with its children shown and no stop event.
    EXPECT_FALSE(Panel->Active());
    EXPECT_TRUE(Shown->Visible());
    EXPECT_EQ(Stops, 0);
    Panel->OnStartPlay = nullptr;
    // Then a normal run starts and is moved on by 5 ticks.
    Panel->SetAsyncDrawing(false);
    Panel->SetInterval(0);
    Panel->Play();
    for (int Tick = 0; Tick < 5; ++Tick)
        Panel->TimerExpired(nullptr);
    Panel->Lines()->Add("Third"); // new lines start the run over, with room for them
    EXPECT_EQ(Panel->ScrollPos(), 0);
    // With three lines, the run now covers 100 plus 3 line heights.
    EXPECT_EQ(Panel->MaxScroll(), 100 + 3 * LineHeight());
}
