/*
 * Tests form and application behaviour on the test host. It covers form creation and the main
 * form, show and modal loops, closing with its queries and actions, dialog keys, focus moves with
 * OnExit and OnEnter, Tab with key preview, form release and destruction, screen centring and the
 * pixel-density ratio. The TFormsTest fixture swaps in a fresh global Application for each test,
 * then restores the old one and the screen size afterwards. Modal tests queue actions with
 * PostTestAction before calling ShowModal. Those actions run inside the modal loop and must set a
 * ModalResult or close the form to end it.
 */
#include "platform/Forms.h"

#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Each test gets an application object of its own, so a main form or a Terminate does not
// carry over into the next test.
class TFormsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the process-wide Application to put back in TearDown.
        FSaved = Application;
        FOwn = std::make_unique<TApplication>(nullptr);
        // Copies the old application's Hooks into the new one before it becomes the global
        // Application.
        FOwn->Hooks() = FSaved->Hooks();
        Application = FOwn.get();
    }
    void TearDown() override
    {
        // Freed before the swap back, so the forms it owns are destroyed, with their OnDestroy,
        // while it is still the global Application.
        FOwn.reset();
        Application = FSaved;
        // Passing 0, 0 returns to the platform's own screen size, as the centring test checks.
        SetTestScreenSize(0, 0);
    }

    TScriptedDialogs Dialogs;

private:
    TApplication* FSaved = nullptr;
    std::unique_ptr<TApplication> FOwn;
};

// A push button as the standard controls make it: Enter clicks the active default button
// (the focused button, else the one marked Default), Esc the Cancel one; the click gives
// the form its ModalResult.
class TTestButton : public TCustomControl
{
public:
    explicit TTestButton(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetTabStop(true);
        SetBounds(0, 0, 60, 20);
    }

    // Default marks the button that Enter clicks when focus is on no button; Cancel marks the one
    // that Esc clicks.
    bool Default = false;
    bool Cancel = false;
    // The value that Click hands to the parent form's SetModalResult.
    TModalResult Result = mrNone;

    void Click() override
    {
        // When GetParentForm finds no form, no result is set and only the base Click runs.
        if (TCustomForm* Form = GetParentForm(this))
            Form->SetModalResult(Result);
        TCustomControl::Click();
    }

private:
    void CMDialogKey(TMessage& Message)
    {
        const TWMKey Key(Message);
        // Enter counts only while this button is active, and Esc only when it is Cancel. A button
        // that CanFocus rejects does not react at all.
        if (((Key.CharCode == VK_RETURN && FActive) || (Key.CharCode == VK_ESCAPE && Cancel)) &&
            CanFocus()) {
            Click();
            // A non-zero Result marks the key as handled. Any other key goes on to the base
            // dispatch.
            Message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(Message);
    }
    void CMFocusChanged(TMessage& Message)
    {
        // LParam carries the control that now has focus.
        auto* Focused = reinterpret_cast<TWinControl*>(Message.LParam);
        // Focus on a test button makes that button, and no other, active for Enter. Focus
        // elsewhere returns activity to the button marked Default. For example, focusing Cancel
        // and pressing Enter clicks Cancel, not Ok.
        FActive = dynamic_cast<TTestButton*>(Focused) ? Focused == this : Default;
        TCustomControl::Dispatch(Message);
    }

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey)
        VCL_MESSAGE_HANDLER(CM_FOCUSCHANGED, CMFocusChanged)
    END_MESSAGE_MAP(TCustomControl)

    bool FActive = false;
};

class TFocusBox : public TCustomControl
{
public:
    // TabStop lets the box take focus away from the buttons.
    explicit TFocusBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
};

class TProbeForm : public TForm
{
public:
    // Captures Global during construction. It equals this form only if CreateForm assigned the
    // reference before running the constructor.
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner), SeenInConstructor(Global) {}
    static TProbeForm* Global;
    TProbeForm* SeenInConstructor;
};
TProbeForm* TProbeForm::Global = nullptr;

// Owns a button without an owner, freed in OnDestroy, as the card forms free theirs.
class TButtonOwningForm : public TForm
{
public:
    explicit TButtonOwningForm(TComponent* AOwner) : TForm(AOwner)
    {
        // Created with no owner, so the form's own freeing does not delete it; FormDestroy has to.
        Exit = new TTestButton(nullptr);
        Exit->SetParent(this);
        OnDestroy = TNotifyEvent(this, &TButtonOwningForm::FormDestroy);
    }
    void FormDestroy(TObject*)
    {
        Log.push_back("destroy " + Label);
        // Unparented before the delete, so the form keeps no pointer to the freed button.
        Exit->SetParent(nullptr);
        delete Exit;
        Exit = nullptr;
    }
    TTestButton* Exit;
    std::string Label = "card";
    // Shared by all forms and tests, so each test that checks it clears it first.
    static std::vector<std::string> Log;
};
std::vector<std::string> TButtonOwningForm::Log;

} // namespace

TEST_F(TFormsTest, CreateFormSetsTheReferenceFirstAndTheFirstFormIsMain)
{
    TProbeForm* Second = nullptr;

    // The first form created becomes MainForm. Both forms are owned by Application and listed on
    // Screen in creation order.
    Application->CreateForm(TProbeForm::Global);
    Application->CreateForm(Second);

    EXPECT_EQ(TProbeForm::Global->SeenInConstructor, TProbeForm::Global);
    EXPECT_EQ(Application->MainForm(), TProbeForm::Global);
    EXPECT_EQ(Second->Owner(), Application);
    EXPECT_EQ(Screen->FormCount(), 2);
    EXPECT_EQ(Screen->Forms(1), Second);
}

TEST_F(TFormsTest, MinimizeAndRestoreActOnTheMainForm)
{
    Application->Minimize(); // no main form yet: nothing happens
    TForm* Main = nullptr;
    TForm* Other = nullptr;
    Application->CreateForm(Main);
    Application->CreateForm(Other);
    Main->Show();
    Other->Show();

    Application->Minimize();
    EXPECT_EQ(Main->WindowState(), wsMinimized);
    EXPECT_EQ(Other->WindowState(), wsNormal);
    Application->Restore();
    EXPECT_EQ(Main->WindowState(), wsNormal);
}

TEST_F(TFormsTest, ModalLoopRunsTimersAndPostedWorkUntilModalResult)
{
    TForm* Dialog = nullptr;
    Application->CreateForm(Dialog); // the main form: no effect on a modal loop
    // Owned by Dialog, so it is freed with the form.
    auto* Tick = new TTimer(Dialog);
    Tick->SetInterval(10);
    int Ticks = 0;
    // Ticks every 10 ms. The third tick sets mrOk, which ends ShowModal.
    Tick->OnTimer = TNotifyEvent([&](TObject*) {
        ++Ticks;
        Application->ProcessMessages(); // pumping inside a timer handler is allowed
        if (Ticks == 3)
            Dialog->SetModalResult(mrOk);
    });
    int Shows = 0;
    Dialog->OnShow = TNotifyEvent([&](TObject*) { ++Shows; });
    bool VisibleInside = false;
    // Runs only once the modal loop pumps, by which time the form is already shown.
    PostTestAction([&] { VisibleInside = Dialog->Visible(); });

    const TModalResult Result = Dialog->ShowModal();

    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Ticks, 3);
    EXPECT_TRUE(VisibleInside);
    // ShowModal hides the form again before it returns.
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_EQ(Shows, 1);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(TFormsTest, OneShowOneOnShowAlsoWhenTheWindowIsMadeByIt)
{
    auto Form = std::make_unique<TForm>(nullptr);
    int Shows = 0;
    int ShownBefore = -1;
    Form->OnShow = TNotifyEvent([&](TObject*) {
        // On the first OnShow only, records whether the window already existed.
        if (Shows++ == 0)
            ShownBefore = Form->HandleAllocated() ? 1 : 0;
    });
    ASSERT_FALSE(Form->HandleAllocated());

    Form->Show();
    const int FirstShows = Shows;
    // Showing a form that is already visible fires no second OnShow. After Hide, the next Show
    // fires it again, for two in all.
    Form->Show();
    Form->Hide();
    Form->Show();

    EXPECT_EQ(FirstShows, 1);
    EXPECT_EQ(Shows, 2);
    EXPECT_EQ(ShownBefore, 1); // OnShow may already use the window
}

TEST_F(TFormsTest, CloseOnAModalFormCancelsUnlessCloseQueryRefuses)
{
    auto Dialog = std::make_unique<TForm>(nullptr);
    int Queries = 0;
    int Closes = 0;
    Dialog->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& CanClose) {
        // Refuses the first query and allows the second: Queries 1 gives false, 2 gives true.
        CanClose = ++Queries > 1;
        if (!CanClose)
            PostTestAction([&] {
                EXPECT_TRUE(Dialog->Visible()); // the refused close left it open
                Dialog->Close();
            });
    });
    Dialog->OnClose = TCloseEvent([&](TObject*, TCloseAction& Action) {
        ++Closes;
        // Closing a modal form defaults to caHide, and ShowModal then returns mrCancel.
        EXPECT_EQ(Action, caHide);
    });
    PostTestAction([&] { Dialog->Close(); });

    EXPECT_EQ(Dialog->ShowModal(), mrCancel);
    EXPECT_EQ(Queries, 2);
    EXPECT_EQ(Closes, 1);
}

TEST_F(TFormsTest, ShowModalRefusesAVisibleForm)
{
    auto Dialog = std::make_unique<TForm>(nullptr);
    Dialog->Show();

    // A form already shown modeless cannot then be shown modally.
    EXPECT_THROW(Dialog->ShowModal(), EInvalidOperation);
}

TEST_F(TFormsTest, EnterAndEscapeClickTheDefaultAndCancelButtons)
{
    struct TRow
    {
        const char* Name;
        Word Key;
        bool FocusCancel;
        TModalResult Expected;
    };
    // Ok is Default with mrOk and Cancel carries mrCancel. The third row focuses Cancel, which
    // makes it the button Enter clicks.
    const TRow Rows[] = {
        {"enter", VK_RETURN, false, mrOk},
        {"escape", VK_ESCAPE, false, mrCancel},
        {"enter on the focused cancel button", VK_RETURN, true, mrCancel},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto Dialog = std::make_unique<TForm>(nullptr);
        auto* Box = new TFocusBox(Dialog.get());
        Box->SetParent(Dialog.get());
        auto* Ok = new TTestButton(Dialog.get());
        Ok->SetParent(Dialog.get());
        Ok->Default = true;
        Ok->Result = mrOk;
        auto* Cancel = new TTestButton(Dialog.get());
        Cancel->SetParent(Dialog.get());
        Cancel->Cancel = true;
        Cancel->Result = mrCancel;
        PostTestAction([&] {
            // In the first two rows the box takes focus, which leaves Ok active through its
            // Default flag.
            TWinControl* Target = Row.FocusCancel ? static_cast<TWinControl*>(Cancel) : Box;
            Target->SetFocus();
            PressKey(Target, Row.Key);
        });

        EXPECT_EQ(Dialog->ShowModal(), Row.Expected);
    }
}

// Focus leaving an edit of a modal form, whichever way the user moves it, tells the edit
// (OnExit) and the control it went to (OnEnter), as soon as the form shows: its window need
// not have been activated by then.
TEST_F(TFormsTest, FocusLeavingAnEditOfAModalFormRunsItsExit)
{
    enum TMove { mvTab, mvShiftTab, mvClick, mvSetFocus };
    struct TRow
    {
        const char* Name;
        bool Compound; // an edit of several windows: the combo box's text part holds the focus
        TMove Move;
    };
    const TRow Rows[] = {
        {"tab", false, mvTab},           {"shift+tab", false, mvShiftTab},
        {"click", false, mvClick},       {"set focus", false, mvSetFocus},
        {"compound, tab", true, mvTab},  {"compound, click", true, mvClick},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto Dialog = std::make_unique<TForm>(nullptr);
        Dialog->SetBounds(0, 0, 300, 200);
        auto* Before = new TEdit(Dialog.get());
        Before->SetParent(Dialog.get());
        TWinControl* Left = nullptr;
        // With csDropDown the combo box has a text part of its own, so focus sits in that part
        // rather than in Left itself.
        if (Row.Compound) {
            auto* Combo = new TComboBox(Dialog.get());
            Combo->SetStyle(csDropDown);
            Left = Combo;
        } else {
            Left = new TEdit(Dialog.get());
        }
        Left->SetParent(Dialog.get());
        Left->SetTop(40);
        auto* After = new TEdit(Dialog.get());
        After->SetParent(Dialog.get());
        After->SetTop(80);
        std::vector<std::string> Log;
        Left->OnExit = TNotifyEvent([&](TObject*) { Log.push_back("exit"); });
        // Shift+Tab from Left goes back to Before; every other move reaches After.
        TWinControl* const Target = Row.Move == mvShiftTab ? Before : After;
        Target->OnEnter = TNotifyEvent([&](TObject*) { Log.push_back("enter"); });
        PostTestAction([&] {
            Left->SetFocus();
            // Drops the entries from the initial SetFocus, so only the move under test is logged.
            Log.clear();
            switch (Row.Move) {
            case mvTab:
                PressKey(Left, VK_TAB);
                break;
            case mvShiftTab:
                PressKey(Left, VK_TAB, TShiftState{ssShift});
                break;
            case mvClick:
                ClickControl(After, 5, 5);
                break;
            case mvSetFocus:
                After->SetFocus();
                break;
            }
            // Exit must come before enter, exactly once each.
            EXPECT_EQ(Log, (std::vector<std::string>{"exit", "enter"}));
            EXPECT_EQ(Dialog->ActiveControl(), Target);
            Dialog->SetModalResult(mrOk);
        });

        Dialog->ShowModal();
    }
}

TEST_F(TFormsTest, TabReachesTheKeyHandlingBeforeItMovesTheFocus)
{
    enum TTaker { tkNobody, tkPreview, tkControl };
    struct TRow
    {
        const char* Name;
        TShiftState Shift;
        TTaker Taker;
        int FocusedAfter; // index of A, B, C
    };
    // Three edits, with focus on index 1. Tab moves focus to 2 and Shift+Tab to 0. When the form's
    // preview or the edit sets Key to 0, focus stays on 1.
    const TRow Rows[] = {
        {"nobody takes tab", {}, tkNobody, 2},
        {"nobody takes shift+tab", {ssShift}, tkNobody, 0},
        {"the form's preview takes it", {}, tkPreview, 1},
        {"the control takes shift+tab", {ssShift}, tkControl, 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        TEdit* Edits[3];
        for (int i = 0; i < 3; ++i) {
            Edits[i] = new TEdit(Form.get());
            Edits[i]->SetParent(Form.get());
            Edits[i]->SetTop(40 * i);
        }
        std::vector<std::string> Seen;
        // With KeyPreview on, the form's OnKeyDown sees the key before the focused edit does.
        Form->SetKeyPreview(true);
        Form->OnKeyDown = TKeyEvent([&](TObject*, Word& Key, TShiftState Shift) {
            Seen.push_back(std::string("form") + (Shift.Contains(ssShift) ? " shift" : ""));
            if (Row.Taker == tkPreview)
                Key = 0;
        });
        Edits[1]->OnKeyDown = TKeyEvent([&](TObject*, Word& Key, TShiftState) {
            Seen.push_back("edit");
            if (Row.Taker == tkControl)
                Key = 0;
        });
        Form->Show();
        Edits[1]->SetFocus();

        PressKey(Edits[1], VK_TAB, Row.Shift);

        std::vector<std::string> Expected{Row.Shift.Contains(ssShift) ? "form shift" : "form"};
        // When the preview zeroes Key, the edit's OnKeyDown is not called at all.
        if (Row.Taker != tkPreview)
            Expected.push_back("edit");
        EXPECT_EQ(Seen, Expected);
        EXPECT_EQ(Form->ActiveControl(), Edits[Row.FocusedAfter]);
        // In every row, Tab never reaches the edit as a typed character.
        EXPECT_EQ(Edits[1]->Text(), ""); // no tab typed into the edit
    }
}

TEST_F(TFormsTest, ClosingTheMainFormEndsTheApplicationOthersHide)
{
    TForm* Main = nullptr;
    TForm* Other = nullptr;
    Application->CreateForm(Main);
    Application->CreateForm(Other);
    Main->Show();
    Other->Show();

    // Closing a form other than the main one only hides it.
    Other->Close();
    EXPECT_FALSE(Other->Visible());
    EXPECT_FALSE(Application->Terminated());

    // Closing the main form terminates the application.
    Main->Close();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(TFormsTest, CloseWithCaFreeReleasesTheFormAfterTheEvent)
{
    auto* Form = new TButtonOwningForm(nullptr);
    Form->Label = "released";
    TButtonOwningForm::Log.clear();
    // caFree asks for the form to be freed once the close is over.
    Form->OnClose = TCloseEvent([](TObject*, TCloseAction& Action) { Action = caFree; });
    Form->Show();
    const int Before = Screen->FormCount();

    Form->Close();
    EXPECT_EQ(Screen->FormCount(), Before); // not inside the handler that closed it
    // The form is freed later; WaitFor keeps checking until the count has dropped by one.
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Screen->FormCount() == Before - 1; }));

    // OnDestroy ran when the form was freed, showing the label set before closing.
    EXPECT_EQ(TButtonOwningForm::Log, (std::vector<std::string>{"destroy released"}));
}

TEST_F(TFormsTest, OnDestroyRunsWhileTheWholeFormExists)
{
    TButtonOwningForm::Log.clear();
    TButtonOwningForm* Card = nullptr;
    Application->CreateForm(Card);
    TButtonOwningForm* Kept = nullptr;
    Application->CreateForm(Kept);
    Kept->Label = "kept";

    // Deleting a form directly runs its OnDestroy while its button still exists.
    delete Card; // as the card commands delete their form

    EXPECT_EQ(TButtonOwningForm::Log, (std::vector<std::string>{"destroy card"}));
    // Only Kept remains among Application's components.
    EXPECT_EQ(Application->ComponentCount(), 1);
    // The application frees the rest when it goes (TearDown): OnDestroy runs there too.
}

TEST_F(TFormsTest, ScreenCentresFormsOnTheScreenSizeTestsSet)
{
    // 1024 x 768 replaces the platform's screen size until it is reset.
    SetTestScreenSize(1024, 768);
    auto Dialog = std::make_unique<TForm>(nullptr);
    Dialog->SetClientWidth(400);
    Dialog->SetClientHeight(300);
    Dialog->SetPosition(poScreenCenter);

    Dialog->Show();

    EXPECT_EQ(Screen->Width(), 1024);
    EXPECT_EQ(Screen->Height(), 768);
    // Centred: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    EXPECT_EQ(Dialog->Left(), 312);
    EXPECT_EQ(Dialog->Top(), 234);
    EXPECT_EQ(Screen->ActiveForm(), Dialog.get());
    SetTestScreenSize(0, 0);
    EXPECT_EQ(Screen->Width(), 800); // the offscreen platform's own screen
}

TEST_F(TFormsTest, ACentredFormLargerThanTheScreenKeepsItsTitleOnIt)
{
    SetTestScreenSize(1024, 768);
    struct TRow { int Width; int Height; int Left; int Top; };
    // A side larger than the screen starts at 0 instead of going negative. Height 1000 gives top 0
    // while width 400 still centres to 312. Width 1200 gives left 0 while height 300 centres to
    // 234.
    const TRow Rows[] = {{400, 1000, 312, 0}, {1200, 300, 0, 234}, {1500, 1500, 0, 0}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Width << "x" << Row.Height);
        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, Row.Width, Row.Height);
        Form->SetPosition(poScreenCenter);

        Form->Show();

        EXPECT_EQ(Form->Left(), Row.Left);
        EXPECT_EQ(Form->Top(), Row.Top);
    }
    SetTestScreenSize(0, 0);
}

TEST_F(TFormsTest, ScreenCursorOverridesAndRestores)
{
    // crHourGlass overrides the cursor, and setting crDefault returns it.
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(TScreen, DensityRatioIsOneUnlessTheScreenTellsSomethingPlausible)
{
    struct TRow { double DpiX; double DpiY; double Ratio; };
    // The ratio is DpiY / DpiX: 90 x 108 gives 1.2 and 108 x 90 gives 90/108. Zero, NaN, 5000/96
    // and 250/96 (about 2.6) all fall back to 1.0.
    const TRow Rows[] = {{96, 96, 1.0},  {90, 108, 1.2}, {108, 90, 90.0 / 108},
                         {0, 96, 1.0},   {96, 0, 1.0},   {96, 5000, 1.0},
                         {96, 250, 1.0}, {std::nan(""), 96, 1.0}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.DpiX) + " x " + std::to_string(Row.DpiY));
        EXPECT_DOUBLE_EQ(PlausibleDensityRatio(Row.DpiX, Row.DpiY), Row.Ratio);
    }
    // Whatever the host screen reports, its ratio must fall between 0.5 and 2.0.
    const double Ratio = Screen->PixelDensityRatio();
    EXPECT_GE(Ratio, 0.5);
    EXPECT_LE(Ratio, 2.0);
}
