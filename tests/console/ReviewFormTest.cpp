// A review form holding the periphery controls (rack buttons and panels, track bars, the
// date-time calculator, file and directory edits, shadow labels, scrolling panels, list boxes
// and check list boxes) in their states, rendered at the two smallest screen sizes for a
// reviewer to look at.

#include "controls/DTCalc.h"
#include "controls/RackCtls.h"
#include "controls/vyTrackBar.h"
#include "kx/KXCtrls.h"
#include "kx/ToolEdit.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Builds one form that owns every control shown. The constructor adds each group of controls and
// then shows the form. After that, ScrollRunningPanel moves the scrolling panels, and Release lets
// go of the LED button that AddRackControls leaves held.
class TReviewForm
{
public:
    // The client area takes the screen size passed in, so the picture is exactly Width by Height.
    // The groups are placed at fixed coordinates, whatever the size.
    TReviewForm(int Width, int Height) : FForm(std::make_unique<TForm>(nullptr))
    {
        FForm->SetColor(clBtnFace);
        FForm->SetClientWidth(Width);
        FForm->SetClientHeight(Height);
        AddRackControls();
        AddTrackBars();
        AddCalculator();
        AddPathEdits();
        AddShadowLabels();
        AddScrollingPanels();
        AddListBoxes();
        FForm->Show();
    }

    // Returns a pointer the caller must not delete, because FForm keeps ownership.
    TForm* Form() const { return FForm.get(); }
    // Ticks the running panel by hand so the picture shows a frame mid-run.
    void ScrollRunningPanel(int Ticks)
    {
        // Each TimerExpired call advances a panel one step. The running panel moves Ticks steps,
        // while the sideways panel always moves 120.
        FRunning->Repaint();
        for (int I = 0; I < Ticks; ++I)
            FRunning->TimerExpired(nullptr);
        FSideways->Repaint();
        for (int I = 0; I < 120; ++I)
            FSideways->TimerExpired(nullptr);
    }
    // Sends the button-up at the same point as the button-down in AddRackControls. The test calls
    // this only after the shot is taken, so the picture shows the button held.
    void Release() { FPressed->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }

private:
    // Every control is created with the form as owner and is never deleted here. Parent decides
    // where the control is drawn, which can be another control, as with the label on the still
    // panel.
    template <class T>
    T* Add(TWinControl* Parent, int X, int Y, int W, int H)
    {
        auto* Control = new T(FForm.get());
        Control->SetParent(Parent);
        Control->SetBounds(X, Y, W, H); // laid out to fit the smaller screen
        return Control;
    }

    // Each heading is a bold 200 by 16 label placed directly on the form.
    void Heading(int X, int Y, const char* Text)
    {
        auto* Label = Add<TLabel>(FForm.get(), X, Y, 200, 16);
        Label->Font()->SetStyle(TFontStyles() << fsBold);
        Label->SetCaption(Text);
    }

    // The four buttons sit 62 px apart, at x 8, 70, 132 and 194. Only the second is on and lime;
    // the third becomes FPressed and the fourth is disabled.
    void AddRackControls()
    {
        Heading(8, 4, "LED buttons: off, on, pressed, disabled");
        const char* Captions[] = {"Off", "On", "Held", "Gone"};
        for (int I = 0; I < 4; ++I) {
            auto* Button = Add<TLEDButton>(FForm.get(), 8 + I * 62, 24, 56, 44);
            Button->SetCaption(Captions[I]);
            Button->SetTextPosition(tpOnButton);
            Button->SetColorLED(I == 1 ? clLime : clRed);
            Button->SetStateOn(I == 1);
            if (I == 2)
                FPressed = Button;
            if (I == 3)
                Button->SetEnabled(false);
        }
        // A button-down at (5,5), inside the 56 by 44 button, with no button-up until Release,
        // keeps the button drawn pressed.
        FPressed->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));

        Heading(8, 84, "Button panels, screw panel");
        // The three panels sit side by side at x 8, 94 and 180. The middle one differs only in
        // direction and in having no LED.
        auto* Up = Add<TButtonPanel>(FForm.get(), 8, 104, 80, 50);
        Up->SetCaption("LED");
        auto* Left = Add<TButtonPanel>(FForm.get(), 94, 104, 80, 50);
        Left->SetPanelDirection(bdLeftUp);
        Left->SetShowLED(false);
        Left->SetCaption("no LED");
        auto* Screws = Add<TScrewPanel>(FForm.get(), 180, 104, 80, 50);
        Screws->SetScrewSize(3);
        Screws->SetCaption("Screws");
    }

    // Both bars run to 20. The plain bar sits at 5 and the custom one at 15, so their thumbs stand
    // at clearly different places.
    void AddTrackBars()
    {
        Heading(8, 170, "Track bars: plain, own thumb");
        auto* Plain = Add<TvyTrackBar>(FForm.get(), 8, 190, 240, 32);
        Plain->SetMax(20);
        Plain->SetPosition(5);
        auto* Own = Add<TvyTrackBar>(FForm.get(), 8, 226, 240, 32);
        Own->SetMax(20);
        Own->SetPosition(15);
        Own->OnCustomDraw = TTBCustomDrawEvent(
            [](TvyTrackBar* Sender, TvyTrackBarItem Item, const TRect& R, TCustomDrawState,
               bool& DefaultDraw) {
                // Default drawing is switched off only for the thumb. The track and the rest draw
                // as usual, while the thumb becomes a red rectangle filling R.
                DefaultDraw = Item != tbiThumb;
                if (Item != tbiThumb)
                    return;
                Sender->Canvas()->Brush()->SetColor(clRed);
                Sender->Canvas()->FillRect(R);
            });
    }

    // Spans are in days, and a day has 86 400 000 ms, so 9 ms is 9 / 86400000. For the last row,
    // 1.5 days amounts to 1 d and 12 h.
    void AddCalculator()
    {
        Heading(8, 274, "Date-time calculator");
        const struct { const char* Name; double Span; } Spans[] = {
            {"9 ms", 9.0 / 86400000.0}, {"999 ms", 999.0 / 86400000.0}, {"1.5 days", 1.5}};
        int Y = 294;
        for (const auto& Span : Spans) {
            // A fresh calculator with no owner is made for each span and destroyed at the end of
            // each pass. Only its results survive, in the label text.
            TDTCalc Calc(nullptr);
            Calc.SetStartTime(EncodeDate(2026, 12, 13));
            Calc.SetEndTime(EncodeDate(2026, 12, 13) + Span.Span);
            Calc.Calculate();
            auto* Label = Add<TLabel>(FForm.get(), 8, Y, 250, 16);
            Label->SetCaption(Format("%s: %d d, %d h, %d min, %d s, %d ms",
                                     {Span.Name, Calc.Days(), Calc.Hours(), Calc.Minutes(),
                                      Calc.Seconds(), Calc.MSecs()}));
            // Rows are 18 px apart, at y 294, 312 and 330.
            Y += 18;
        }
    }

    void AddPathEdits()
    {
        Heading(8, 360, "File and directory edits");
        auto* File = Add<TFilenameEdit>(FForm.get(), 8, 380, 240, 21);
        File->SetText("/home/user/raport.txt");
        auto* Dir = Add<TDirectoryEdit>(FForm.get(), 8, 406, 240, 21);
        Dir->SetText("/home/user");
        // A third edit, disabled, shows the greyed look next to the two enabled ones.
        auto* Off = Add<TFilenameEdit>(FForm.get(), 8, 432, 240, 21);
        Off->SetText("disabled");
        Off->SetEnabled(false);
    }

    void AddShadowLabels()
    {
        Heading(300, 4, "Shadow labels");
        const TShadowPosition Positions[] = {spLeftTop, spLeftBottom, spRightBottom, spRightTop};
        const char* Names[] = {"Left top", "Left bottom", "Right bottom", "Right top"};
        // The four shadow directions are stacked 30 px apart, at y 24, 54, 84 and 114.
        for (int I = 0; I < 4; ++I) {
            auto* Label = Add<TKxLabel>(FForm.get(), 300, 24 + I * 30, 100, 20);
            Label->Font()->SetSize(14);
            Label->SetShadowColor(clGray);
            Label->SetShadowSize(2);
            Label->SetShadowPos(Positions[I]);
            Label->SetCaption(Names[I]);
        }
        auto* Disabled = Add<TKxLabel>(FForm.get(), 300, 150, 100, 20);
        Disabled->Font()->SetSize(14);
        // A shadow size of 0 leaves only the disabled text to show.
        Disabled->SetShadowSize(0);
        Disabled->SetCaption("Disabled");
        Disabled->SetEnabled(false);
        auto* Focus = Add<TEdit>(FForm.get(), 300, 206, 120, 21);
        // The edit is created first so the label can name it as its focus control. The edit then
        // takes the focus, for the label's focus state.
        auto* Margins = Add<TKxLabel>(FForm.get(), 300, 180, 100, 20);
        Margins->SetColor(clInfoBk);
        Margins->SetLeftMargin(12);
        Margins->SetRightMargin(12);
        Margins->SetShowFocus(true);
        Margins->SetFocusControl(Focus);
        Margins->SetCaption("&Margins, focus");
        Focus->SetFocus();
    }

    void AddScrollingPanels()
    {
        Heading(560, 4, "Scrolling panels: running, sideways, still");
        // Both moving panels are set up alike and started with Play. ScrollRunningPanel then
        // advances them itself through TimerExpired.
        FRunning = Add<TSecretPanel>(FForm.get(), 560, 24, 200, 140);
        FRunning->SetAsyncDrawing(false);
        FRunning->SetInterval(0);
        FRunning->Font()->SetSize(11);
        FRunning->SetTextStyle(bvLowered);
        FRunning->Lines()->SetText("Vonterax-3\n\nTreatment console\nCredits roll\nupwards\n");
        FRunning->Play();

        // A navy 16 by 16 square with a yellow 8 by 8 square in the middle, from 4 to 12, serves
        // as the sideways panel's glyph.
        auto Glyph = std::make_unique<TBitmap>();
        Glyph->SetSize(16, 16);
        Glyph->Canvas()->Brush()->SetColor(clNavy);
        Glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
        Glyph->Canvas()->Brush()->SetColor(clYellow);
        Glyph->Canvas()->FillRect(TRect(4, 4, 12, 12));
        FSideways = Add<TSecretPanel>(FForm.get(), 560, 172, 200, 60);
        FSideways->SetAsyncDrawing(false);
        FSideways->SetInterval(0);
        FSideways->SetScrollDirection(sdHorizontal);
        FSideways->SetBevelInner(bvRaised);
        FSideways->SetGlyph(Glyph.get());
        FSideways->Lines()->SetText("Sideways with a glyph on the left\n");
        FSideways->Play();

        // Play is never called on this panel. Its label is owned by the form but parented to the
        // panel.
        auto* Still = Add<TSecretPanel>(FForm.get(), 560, 240, 200, 80);
        auto* Child = new TLabel(FForm.get());
        Child->SetParent(Still);
        Child->SetBounds(10, 10, 150, 16);
        Child->SetCaption("Child shown while still");
    }

    void AddListBoxes()
    {
        Heading(320, 240, "List boxes, check list boxes");
        // Item 2 is wider than the 112 px list. Index 1 selects "Bravo".
        auto* Plain = Add<TKxCustomListBox>(FForm.get(), 320, 260, 112, 97);
        Plain->SetAutoScroll(true);
        for (const char* Item : {"Alpha", "Bravo", "Charlie, a line wider than the list", "Delta"})
            Plain->Items()->Add(Item);
        Plain->SetItemIndex(1);
        auto* Columns = Add<TKxCustomListBox>(FForm.get(), 440, 260, 112, 97);
        // Ten items are split into two columns, so index 6 is "Item 7", in the second column.
        Columns->SetColumns(2);
        Columns->SetStyle(lbOwnerDrawFixed); // the grey selection is drawn by the owner
        Columns->SetGraySelection(true);
        for (int I = 1; I <= 10; ++I)
            Columns->Items()->Add(Format("Item %d", {I}));
        Columns->SetItemIndex(6); // grey: the list has no focus

        auto* Boxes = Add<TKxCheckListBox>(FForm.get(), 320, 366, 112, 97);
        // Grayed must be allowed for item 2 to take cbGrayed. Item 3 is checked first and then
        // disabled, showing a disabled check.
        Boxes->SetAllowGrayed(true);
        for (const char* Item : {"Unchecked", "Checked", "Grayed", "Disabled"})
            Boxes->Items()->Add(Item);
        Boxes->SetState(1, cbChecked);
        Boxes->SetState(2, cbGrayed);
        Boxes->SetState(3, cbChecked);
        Boxes->SetItemEnabled(3, false);
        auto* Radios = Add<TKxCheckListBox>(FForm.get(), 440, 366, 112, 60);
        Radios->SetCheckKind(ckRadioButtons);
        for (const char* Item : {"Radio one", "Radio two", "Radio three"})
            Radios->Items()->Add(Item);
        // Index 1 checks "Radio two".
        Radios->SetCheckedIndex(1);
        auto* Marks = Add<TKxCheckListBox>(FForm.get(), 440, 432, 112, 44);
        Marks->SetCheckKind(ckCheckMarks);
        for (const char* Item : {"Mark on", "Mark off"})
            Marks->Items()->Add(Item);
        Marks->SetChecked(0, true);
    }

    // FPressed, FRunning and FSideways are set during construction and point at controls the form
    // owns.
    std::unique_ptr<TForm> FForm;
    TLEDButton* FPressed = nullptr;
    TSecretPanel* FRunning = nullptr;
    TSecretPanel* FSideways = nullptr;
};

// The directory comes from VONTERAX_SCREENSHOTS, falling back to the current one when it is unset
// or empty. For example, with it unset, the result is "./" followed by Name.
AnsiString ShotPath(const char* Name)
{
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    return AnsiString(Dir && *Dir ? Dir : ".") + "/" + Name;
}

} // namespace

// Each size gets a new form, 90 ticks of scrolling and a PNG.
TEST(ReviewForm, RendersEveryPeripheryControlAtBothSmallScreens)
{
    const struct { int Width; int Height; const char* File; } Sizes[] = {
        {1024, 768, "review-periphery-1024x768.png"}, {800, 600, "review-periphery-800x600.png"}};
    for (const auto& Size : Sizes) {
        // The file name marks which size a failure came from.
        SCOPED_TRACE(Size.File);
        TReviewForm Review(Size.Width, Size.Height);
        Review.ScrollRunningPanel(90);

        EXPECT_TRUE(RenderToPng(Review.Form(), ShotPath(Size.File)));
        TBitmap Shot;
        // The PNG is read back from disk, so the size check covers the written file. For example,
        // 800 by 600 must come back as 800 wide and 600 high.
        Shot.LoadFromFile(ShotPath(Size.File));
        EXPECT_EQ(Shot.Width(), Size.Width);
        EXPECT_EQ(Shot.Height(), Size.Height);
        // Letting go of the button comes after the shot, so the pressed state is in the picture.
        Review.Release();
    }
}
