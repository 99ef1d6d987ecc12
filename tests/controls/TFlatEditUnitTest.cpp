/*
 * Checks the flat edit control using a small form that holds two flat edits and one ordinary edit.
 * Each test builds a fresh fixture, sets colours through SetColors and then reads either the
 * getters or pixels painted into an offscreen bitmap. The colour slots are indexed as the tests
 * use them: slot 0 shows while focused, slot 1 is the outer frame and slot 2 is the flat colour.
 * The hot-state and screenshot tests show the form first, because focus can only be asserted on a
 * shown form in an active application.
 */
#include "controls/TFlatEditUnit.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The first two are the expected defaults. DefaultFlat is not a default, since the flat colour
// follows the parent; tests set it so that an edit which is not hot has a known background.
const TColor DefaultFocused = TColor(0xFFFFFF);
const TColor DefaultBorder = TColor(0x8396A0);
const TColor DefaultFlat = TColor(0xE1EAEB);

// A form with two flat edits and an ordinary edit.
struct TEditForm
{
    // Form is declared first so it already exists when the member initialisers below call Add. The
    // edits get it as owner and are kept here only as raw pointers.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    // Tops of 10, 40 and 70 stack the controls 30 pixels apart at left 10. The screenshot test
    // reads Flat1's frame at (10, 10) and Flat2's at (11, 41), which depends on these positions.
    TFlatEdit* Flat1 = Add<TFlatEdit>(10);
    TFlatEdit* Flat2 = Add<TFlatEdit>(40);
    TEdit* Plain = Add<TEdit>(70);

    // The constructor body runs after the member initialisers, so the edits are added while the
    // form still has its default size.
    TEditForm() { Form->SetBounds(0, 0, 300, 150); }

    template <class T>
    T* Add(int Top)
    {
        // The form is both owner and parent; the parent puts the edit on the form so it paints
        // there and can take focus.
        auto* Edit = new T(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetLeft(10);
        Edit->SetTop(Top);
        return Edit;
    }
};

// The control as the screen shows it, frame included.
std::unique_ptr<TBitmap> Snapshot(TControl* Control)
{
    // Repaint comes before PaintTo so that colour changes made just before the call show in the
    // picture. Pixel (0, 0) is the outermost frame ring.
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(Control->Width(), Control->Height());
    Control->Repaint();
    Control->PaintTo(Bitmap->Canvas(), 0, 0);
    return Bitmap;
}

// Takes the text height from the same metrics helper the control library uses, so the height test
// needs no fixed number per point size.
int TextHeightOf(TFont* Font)
{
    TTextMetric Metrics;
    Flatutilitys::GetFontMetrics(Font, Metrics);
    return Metrics.tmHeight;
}

} // namespace

// Worked sizes: 121 × 19 outside with a 3-pixel inset on every side leaves a client area of 121 −
// 6 = 115 by 19 − 6 = 13.
TEST(TFlatEdit, StartsFlatWithAThreePixelFrame)
{
    TEditForm Fixture;
    TFlatEdit* Edit = Fixture.Flat1;

    EXPECT_EQ(Edit->Width(), 121);
    EXPECT_EQ(Edit->Height(), 19);
    EXPECT_EQ(Edit->ColorFocused(), DefaultFocused);
    EXPECT_EQ(Edit->ColorBorder(), DefaultBorder);
    EXPECT_EQ(Edit->ColorFlat(), Fixture.Form->Color()); // it follows its parent
    EXPECT_TRUE(Edit->ParentColor());
    EXPECT_FALSE(Edit->UseAdvColors());
    EXPECT_EQ(Edit->AdvColors(0), 10);
    EXPECT_EQ(Edit->AdvColors(1), 50);
    EXPECT_EQ(Edit->BorderStyle(), bsNone);
    EXPECT_FALSE(Edit->Ctl3D());
    EXPECT_EQ(Edit->NonClientInset(), 3);
    EXPECT_EQ(Edit->ClientWidth(), 115);
    EXPECT_EQ(Edit->ClientHeight(), 13);
    EXPECT_TRUE(FindClass("TFlatEdit") != nullptr);
}

// The four corner points lie on the outermost ring, which takes slot 1. Points one and two pixels
// in take slot 2 while the edit is unfocused, so the inset's inner rings match the edit's own
// background.
TEST(TFlatEdit, PaintsItsBorderAroundTheToolkitsEdit)
{
    TEditForm Fixture;
    TFlatEdit* Edit = Fixture.Flat1;
    Edit->SetColors(1, clRed);
    Edit->SetColors(2, clLime);
    Edit->SetColors(0, clBlue);

    auto Picture = Snapshot(Edit);

    for (const TPoint& At : {TPoint(0, 0), TPoint(120, 0), TPoint(0, 18), TPoint(120, 18)})
        EXPECT_EQ(Picture->Canvas()->Pixels(At.X, At.Y), clRed);
    for (const TPoint& At : {TPoint(1, 1), TPoint(2, 2), TPoint(119, 17), TPoint(60, 2)})
        EXPECT_EQ(Picture->Canvas()->Pixels(At.X, At.Y), clLime);
    EXPECT_EQ(Edit->Color(), clLime);
    EXPECT_EQ(Picture->Canvas()->Pixels(100, 9), clLime); // the edit's own background

    Fixture.Form->Show();
    Edit->SetFocus();
    // If the platform refuses focus, the test skips instead of failing, and the unfocused checks
    // above still count.
    if (!Edit->Focused())
        GTEST_SKIP() << "the offscreen platform gave no focus";
    Picture = Snapshot(Edit);
    EXPECT_EQ(Picture->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Picture->Canvas()->Pixels(1, 1), clBlue);
    EXPECT_EQ(Picture->Canvas()->Pixels(2, 2), clBlue);
    EXPECT_EQ(Edit->Color(), clBlue);
}

// The mouse over Flat1 makes it hot unless focus sits on the other flat edit. Focus on Flat1 makes
// it hot whatever the mouse does. A hot edit shows DefaultFocused and a cold one shows the flat
// colour set in slot 2.
TEST(TFlatEdit, OnlyOneFlatEditOfAGroupIsHot)
{
    enum TFocus { Itself, OtherFlat, Plain };
    struct TRow
    {
        const char* Name;
        bool MouseInside;
        TFocus Focus;
        bool Hot;
    };
    const TRow Rows[] = {
        {"idle", false, Plain, false},
        {"mouse over, focus on a plain edit", true, Plain, true},
        {"mouse over, focus on another flat edit", true, OtherFlat, false},
        {"focused", false, Itself, true},
        {"focused, mouse over", true, Itself, true},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TEditForm Fixture;
        Fixture.Flat1->SetColors(2, DefaultFlat);
        Fixture.Form->Show();
        // Focus can only be asserted once the application is active, so the test waits for that
        // first.
        ASSERT_TRUE(TestUtil::WaitFor([] { return Application->Active(); }));
        TWinControl* const Focus[] = {Fixture.Flat1, Fixture.Flat2, Fixture.Plain};
        Focus[Row.Focus]->SetFocus();
        ASSERT_TRUE(Focus[Row.Focus]->Focused());
        // The mouse message is sent directly instead of moving a real pointer.
        if (Row.MouseInside)
            Fixture.Flat1->Perform(CM_MOUSEENTER);

        EXPECT_EQ(Fixture.Flat1->Hot(), Row.Hot);
        EXPECT_EQ(Fixture.Flat1->Color(), Row.Hot ? DefaultFocused : DefaultFlat);
        if (Row.MouseInside) {
            Fixture.Flat1->Perform(CM_MOUSELEAVE);
            // Once the mouse has left, only focus on Flat1 itself keeps it hot.
            EXPECT_EQ(Fixture.Flat1->Hot(), Row.Focus == Itself);
        }
    }
}

TEST(TFlatEdit, HeightIsTheTextHeightPlusSix)
{
    TEditForm Fixture;
    // Each font size change resizes the edit immediately: the 3-pixel inset above and below adds 6
    // to the text height.
    for (int Size : {8, 10, 14, 20}) {
        SCOPED_TRACE(Size);
        Fixture.Flat1->Font()->SetSize(Size);
        EXPECT_EQ(Fixture.Flat1->Height(), TextHeightOf(Fixture.Flat1->Font()) + 6);
    }

    // Flat2's font was never set, so a change to the form's font reaches it.
    Fixture.Form->Font()->SetSize(12); // the edit follows its parent's font
    EXPECT_EQ(Fixture.Flat2->Height(), TextHeightOf(Fixture.Form->Font()) + 6);
}

TEST(TFlatEdit, FlatColourFollowsTheParentUntilSetItself)
{
    TEditForm Fixture;
    TFlatEdit* Edit = Fixture.Flat1;

    Fixture.Form->SetColor(clYellow);
    EXPECT_EQ(Edit->ColorFlat(), clYellow);
    EXPECT_EQ(Edit->Color(), clYellow);

    // Writing the flat slot turns ParentColor off, so later form colours no longer reach
    // ColorFlat. Turning ParentColor on again picks up the form's current colour.
    Edit->SetColors(2, clAqua);
    EXPECT_FALSE(Edit->ParentColor());
    Fixture.Form->SetColor(clFuchsia);
    EXPECT_EQ(Edit->ColorFlat(), clAqua);

    Edit->SetParentColor(true);
    EXPECT_EQ(Edit->ColorFlat(), clFuchsia);
}

TEST(TFlatEdit, AdvancedColoursComeFromTheFlatColour)
{
    TEditForm Fixture;
    TFlatEdit* Edit = Fixture.Flat1;
    Edit->SetColors(2, DefaultFlat);

    // Slot 2 was set above, yet enabling advanced colours leaves ParentColor on, so the flat
    // colour in use is the form's. Focused and border are then derived from it by the default
    // percentages, 10 lightened and 50 darkened.
    Edit->SetUseAdvColors(true);

    EXPECT_TRUE(Edit->ParentColor());
    const TColor Flat = Edit->ColorFlat(); // the form's colour now
    EXPECT_EQ(Edit->ColorFocused(),
              Flatutilitys::CalcAdvancedColor(Flat, DefaultFocused, 10, Flatutilitys::lighten));
    EXPECT_EQ(Edit->ColorBorder(),
              Flatutilitys::CalcAdvancedColor(Flat, DefaultBorder, 50, Flatutilitys::darken));
}

TEST(TFlatEdit, ADisabledEditKeepsTheFlatBackground)
{
    TEditForm Fixture;
    Fixture.Flat1->SetColors(2, clLime);

    // Disabling the edit must not change its background; pixel (2, 2) lies inside the inset, so
    // the frame is checked as well as Color.
    Fixture.Flat1->SetEnabled(false);

    EXPECT_EQ(Fixture.Flat1->Color(), clLime);
    EXPECT_EQ(Snapshot(Fixture.Flat1)->Canvas()->Pixels(2, 2), clLime);
}

TEST(TFlatEdit, RendersOnItsFormAsTheScreenShowsIt)
{
    TEditForm Fixture;
    Fixture.Form->SetColor(TColor(0xE1EAEB));
    Fixture.Flat1->SetText("Kowalski");
    Fixture.Flat2->SetText("Łódź");
    Fixture.Plain->SetText("zwykłe pole");
    Fixture.Form->Show();
    Fixture.Flat1->SetFocus();
    // Pumps events so that showing and focusing have taken effect before the form is rendered.
    PumpTestEvents(50);

    // The output directory comes from an environment variable, falling back to the working
    // directory when it is unset or empty.
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path = AnsiString(Dir && *Dir ? Dir : ".") + "/flat-edits.png";
    ASSERT_TRUE(RenderToPng(Fixture.Form.get(), Path));

    // The focused edit's frame inside the form's picture: border, then its focused colour.
    TBitmap Shot;
    Shot.LoadFromFile(Path);
    // Flat1 sits at (10, 10), so that pixel is its border ring and (11, 11) is the next ring, in
    // the focused colour. Flat2 is not focused, so (11, 41) shows its flat colour.
    EXPECT_EQ(Shot.Canvas()->Pixels(10, 10), Fixture.Flat1->ColorBorder());
    EXPECT_EQ(Shot.Canvas()->Pixels(11, 11), Fixture.Flat1->ColorFocused());
    EXPECT_EQ(Shot.Canvas()->Pixels(11, 41), Fixture.Flat2->ColorFlat());
}
