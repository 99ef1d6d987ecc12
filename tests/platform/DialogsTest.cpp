/*
 * Checks the dialog layer against a scripted host that stands in for the user. TScriptedDialogs
 * holds a queue of answers (button results, files, folders, colours) that dialog calls take in
 * order. It records every request it is asked to show, so a test can check both the result and
 * what the user would have seen. A dialog with no scripted answer gets the choice that changes
 * nothing and is counted as unanswered. The button and filter helpers are also tested on their
 * own, and the find and replace dialogs are driven by simulated clicks and keys on their real
 * controls.
 */
#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The application's title is global state: each test sets its own and puts the old back.
class TDialogsTest : public testing::Test
{
protected:
    // The old title is saved before it is replaced so that TearDown can restore it. Tests that
    // expect the title as a caption rely on the fixed value set here.
    void SetUp() override
    {
        FOldTitle = Application->Title();
        Application->SetTitle("Vonterax-3");
    }
    void TearDown() override { Application->SetTitle(FOldTitle); }

    // MessageBox, MessageDlg and the dialog classes are never handed this object, yet their
    // requests show up in it. One instance per test means each test starts with an empty queue and
    // an empty record.
    TScriptedDialogs Dialogs;

private:
    AnsiString FOldTitle;
};

} // namespace

// Two answers are queued and three boxes are shown. The two MB_YESNO boxes take IDYES and then
// IDNO, one through Application and one through the free function, so both share the same queue.
// The MB_OK box returns IDOK without taking an answer, which leaves both counters at zero.
TEST_F(TDialogsTest, MessageBoxTakesTheScriptedAnswerAndRecordsWhatItShowed)
{
    Dialogs.Answer(IDYES);
    Dialogs.Answer(IDNO);

    EXPECT_EQ(Application->MessageBox("Zamknąć program ?", "Vonterax-3", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox("Drugie pytanie", "", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox("Tylko informacja", "Info", MB_OK), IDOK); // takes no answer

    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "Zamknąć program ?");
    EXPECT_EQ(Dialogs.Shown()[0].Flags, unsigned(MB_YESNO));
    EXPECT_EQ(Dialogs.Shown()[1].Caption, "Vonterax-3"); // empty caption: the title
    EXPECT_EQ(Dialogs.Unanswered(), 0);
    EXPECT_EQ(Dialogs.PendingAnswers(), 0);
}

// Without a script, a yes/no box answers IDNO and any box with a Cancel button answers IDCANCEL.
// Each of the four rows adds one to Unanswered.
TEST_F(TDialogsTest, UnscriptedQuestionsGetTheAnswerThatChangesNothing)
{
    struct TRow
    {
        unsigned Flags;
        int Expected;
    };
    const TRow Rows[] = {{MB_YESNO, IDNO},
                         {MB_OKCANCEL, IDCANCEL},
                         {MB_YESNOCANCEL, IDCANCEL},
                         {MB_RETRYCANCEL, IDCANCEL}};
    for (const TRow& Row : Rows) {
        // The trace tags any failure with the flags of the row that produced it.
        SCOPED_TRACE(Row.Flags);
        EXPECT_EQ(MessageBox("?", "t", Row.Flags), Row.Expected);
    }
    EXPECT_EQ(Dialogs.Unanswered(), 4);
}

// MessageDlg takes its answer from the same queue, as a modal result such as mrYes. Its caption
// comes from the dialog type: mtConfirmation gives "Confirm". ShowMessage is recorded as its own
// kind and takes no answer, so nothing is left unanswered.
TEST_F(TDialogsTest, MessageDlgAndShowMessage)
{
    Dialogs.Answer(mrYes);

    EXPECT_EQ(MessageDlg("Usunąć?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0), mrYes);
    ShowMessage("Nieprawidłowy PESEL");

    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[0].Caption, "Confirm");
    EXPECT_EQ(Dialogs.Shown()[1].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(Dialogs.Shown()[1].Text, "Nieprawidłowy PESEL");
    EXPECT_EQ(Dialogs.Unanswered(), 0);
}

TEST(DialogButtons, SpeakPolishWhateverTheMachinesLanguage)
{
    // The lambda flattens the buttons into "Caption=Result" pairs joined by '|'. For MB_YESNO that
    // gives "&Tak=6|&Nie=7", where the results are the same ID values MessageBox returns.
    const auto Captions = [](TDialogKind Kind, unsigned Flags) {
        TDialogRequest Request;
        Request.Kind = Kind;
        Request.Flags = Flags;
        std::string Text;
        for (const TDialogButton& Button : DialogButtons(Request))
            Text += (Text.empty() ? "" : "|") + Button.Caption.StdString() + "=" +
                    std::to_string(Button.Result);
        return Text;
    };
    struct TRow { TDialogKind Kind; unsigned Flags; const char* Expected; };
    // The captions are fixed Polish texts, whatever the system locale. MessageDlg buttons go in
    // through Flags as the bit set of TMsgDlgButtons and come out with the same captions as
    // MessageBox. ShowMessage gets no buttons, which gives the empty string.
    const TRow Rows[] = {
        {TDialogKind::MessageBox, MB_YESNO | MB_ICONQUESTION, "&Tak=6|&Nie=7"},
        {TDialogKind::MessageBox, MB_YESNOCANCEL, "&Tak=6|&Nie=7|Anuluj=2"},
        {TDialogKind::MessageBox, MB_OKCANCEL, "OK=1|Anuluj=2"},
        {TDialogKind::MessageBox, MB_OK | MB_ICONSTOP, "OK=1"},
        {TDialogKind::MessageBox, MB_RETRYCANCEL, "&Ponów próbę=4|Anuluj=2"},
        {TDialogKind::MessageDlg, unsigned(TMsgDlgButtons{mbYes, mbNo, mbCancel}.ToBits()),
         "&Tak=6|&Nie=7|Anuluj=2"},
        {TDialogKind::ShowMessage, 0, ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Expected);
        EXPECT_EQ(Captions(Row.Kind, Row.Flags), Row.Expected);
    }
}

// The request records the buttons as shown, so a test sees them in the program's language.
TEST_F(TDialogsTest, InstalledCaptionsTranslateEveryButtonUntilRemoved)
{
    // Unlike the helper test above, this reads Request.Buttons, which holds the captions after any
    // installed translation.
    const auto Captions = [](const TDialogRequest& Request) {
        std::string Text;
        for (const TDialogButton& Button : Request.Buttons)
            Text += (Text.empty() ? "" : "|") + Button.Caption.StdString() + "=" +
                    std::to_string(Button.Result);
        return Text;
    };
    // The translator maps two captions and wraps every other caption in brackets, so a bracketed
    // caption in the output shows it went through the fallback branch. The results are never
    // changed: mbHelp keeps its result 0.
    SetDialogButtonCaptions([](const AnsiString& Caption) {
        return Caption == "&Tak" ? AnsiString("&Yes")
               : Caption == "Anuluj" ? AnsiString("Cancel")
                                     : "[" + Caption + "]";
    });

    MessageBox("?", "t", MB_YESNOCANCEL);
    MessageDlg("?", mtConfirmation, TMsgDlgButtons{mbYes, mbHelp}, 0);
    // Passing nullptr removes the translator, so the third box records the untranslated captions.
    SetDialogButtonCaptions(nullptr);
    MessageBox("?", "t", MB_YESNO);

    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    EXPECT_EQ(Captions(Dialogs.Shown()[0]), "&Yes=6|[&Nie]=7|Cancel=2");
    EXPECT_EQ(Captions(Dialogs.Shown()[1]), "&Yes=6|[&Pomoc]=0");
    EXPECT_EQ(Captions(Dialogs.Shown()[2]), "&Tak=6|&Nie=7");
}

// The first Execute takes AnswerColor, returns true and stores the new colour. The second takes
// CancelColor, returns false and leaves 0x123456 in place.
TEST_F(TDialogsTest, ColorDialogKeepsItsColourWhenCancelled)
{
    TColorDialog Dialog(nullptr);
    Dialog.SetColor(clRed);
    Dialogs.AnswerColor(0x123456);
    Dialogs.CancelColor();

    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.Color(), 0x123456);
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.Color(), 0x123456);
    // The second request opened on 0x123456, the colour picked the first time, not on the red set
    // before either call.
    EXPECT_EQ(Dialogs.Shown()[1].Color, 0x123456); // it opened on the current colour
}

// Each description|pattern pair becomes "description (patterns)". Pairs are joined by ";;", the
// ';' between patterns becomes a space, and "*.*" becomes "*". The description itself is never
// altered, a description with no pattern is dropped, and an empty filter gives an empty result.
TEST(ToolkitFileFilter, PairsBecomeToolkitFiltersAndStarDotStarMatchesEveryName)
{
    const struct
    {
        const char* Filter;
        const char* Expected;
    } Cases[] = {
        {"", ""},
        {"All files (*.*)|*.*", "All files (*.*) (*)"},
        {"Texts|*.txt;*.TXT|All|*.*", "Texts (*.txt *.TXT);;All (*)"},
        {"Ini|*.ini|dangling", "Ini (*.ini)"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ToolkitFileFilter(Case.Filter), Case.Expected) << Case.Filter;
}

TEST_F(TDialogsTest, OpenDialogAsksWithItsSettingsAndTakesTheChoice)
{
    TOpenDialog Dialog(nullptr);
    Dialog.SetFilter("Texts|*.txt|All|*.*");
    Dialog.SetFilterIndex(2);
    Dialog.SetInitialDir("/tmp");
    Dialog.SetFileName("old.txt");
    Dialog.SetOptions(TOpenOptions{ofAllowMultiSelect});
    // The second argument is the filter index the user ended on. Execute turns this 0 back into
    // the dialog's FilterIndex 1, the same way the dialog's 2 was recorded as 1 in the request.
    Dialogs.AnswerFiles({"/tmp/a.txt", "/tmp/b.txt"}, 0);

    ASSERT_TRUE(Dialog.Execute());
    const TDialogRequest& Asked = Dialogs.Shown().at(0);
    EXPECT_EQ(Asked.Kind, TDialogKind::OpenFile);
    EXPECT_EQ(Asked.Caption, "Open");
    EXPECT_EQ(Asked.Filter, "Texts (*.txt);;All (*)");
    EXPECT_EQ(Asked.FilterIndex, 1);
    EXPECT_EQ(Asked.Folder, "/tmp");
    EXPECT_EQ(Asked.FileName, "old.txt");
    EXPECT_TRUE(Asked.Multiple);
    // FileName takes the first chosen file, and Files holds all of them in order.
    EXPECT_EQ(Dialog.FileName(), "/tmp/a.txt");
    EXPECT_EQ(Dialog.Files()->CommaText(), "/tmp/a.txt,/tmp/b.txt");
    EXPECT_EQ(Dialog.FilterIndex(), 1);

    // Cancelled (scripted, then unscripted): everything stays.
    Dialogs.Answer(IDCANCEL);
    // The first Execute takes the scripted IDCANCEL. The second has no script, so it cancels by
    // default and is the single unanswered call counted below. Neither one touches FileName or
    // Files.
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), "/tmp/a.txt");
    EXPECT_EQ(Dialog.Files()->Count(), 2);
    EXPECT_EQ(Dialogs.Unanswered(), 1);
}

// DefaultExt is added only when the file name itself has no extension. The dot in "v1.2" belongs
// to a folder, so "/tmp/v1.2/dane" still gets ".ini". The dialog's Title becomes the caption of
// the request.
TEST_F(TDialogsTest, SaveDialogAddsTheDefaultExtensionToANameWithout)
{
    TSaveDialog Dialog(nullptr);
    Dialog.SetDefaultExt("ini");
    Dialog.SetTitle("Zapisz");
    Dialogs.AnswerFiles({"/tmp/dane"});
    Dialogs.AnswerFiles({"/tmp/dane.txt"});
    Dialogs.AnswerFiles({"/tmp/v1.2/dane"});

    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), "/tmp/dane.ini");
    EXPECT_EQ(Dialogs.Shown().at(0).Kind, TDialogKind::SaveFile);
    EXPECT_EQ(Dialogs.Shown().at(0).Caption, "Zapisz");
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), "/tmp/dane.txt");
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), "/tmp/v1.2/dane.ini");
}

TEST_F(TDialogsTest, SelectDirectoryTakesTheChosenFolderAndKeepsItsOwnWhenCancelled)
{
    AnsiString Directory = "/tmp";
    Dialogs.AnswerFolder("/var");
    // The current value is passed as the starting folder, and the chosen folder is written back
    // only when the call returns true.
    EXPECT_TRUE(SelectDirectory(Directory, TSelectDirOpts(), 0));
    EXPECT_EQ(Directory, "/var");
    EXPECT_EQ(Dialogs.Shown().at(0).Folder, "/tmp");

    Dialogs.Answer(IDCANCEL);
    EXPECT_FALSE(SelectDirectory(Directory, TSelectDirOpts(), 0));
    EXPECT_EQ(Directory, "/var");
}

TEST_F(TDialogsTest, ExceptionDisplayIsAnErrorBoxTitledWithTheApplication)
{
    struct TRow
    {
        const char* Message;
        const char* Shown;
    };
    // These rows pin down the period rule: a period is added after "x" and after "ż", but not
    // after '!', ')' or an existing '.'.
    const TRow Rows[] = {
        {"Cannot open file x", "Cannot open file x."},
        {"Port not open (Error: -1)", "Port not open (Error: -1)"}, // ')' sorts below '.'
        {"Brak transmisji !", "Brak transmisji !"},
        {"Gotowe.", "Gotowe."},
        {"Błąd zapisu ż", "Błąd zapisu ż."},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Message);
        try {
            throw Exception(Row.Message);
        } catch (...) {
            // HandleException is called inside the catch, so the exception being handled is the
            // current one. Its message is shown in an error box captioned with the application
            // title.
            Application->HandleException(nullptr);
        }
        ASSERT_FALSE(Dialogs.Shown().empty());
        EXPECT_EQ(Dialogs.Shown().back().Kind, TDialogKind::Exception);
        EXPECT_EQ(Dialogs.Shown().back().Caption, "Vonterax-3");
        EXPECT_EQ(Dialogs.Shown().back().Text, Row.Shown);
    }

    // An EAbort is handled silently: no request is recorded.
    const std::size_t Before = Dialogs.Shown().size();
    try {
        throw EAbort("silent");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(Dialogs.Shown().size(), Before);
}

TEST_F(TDialogsTest, OnShowSeesTheProgramWhileTheDialogIsOpen)
{
    auto Form = std::make_unique<TForm>(nullptr);
    Form->Show();
    bool FormShownMeanwhile = false;
    // OnShow runs while the dialog is open, so FormShownMeanwhile captures the form's visibility
    // at that moment, not before or after the dialog.
    Dialogs.OnShow = [&](const TDialogRequest&) { FormShownMeanwhile = Form->Visible(); };
    Dialogs.Answer(IDYES);

    MessageBox("?", "t", MB_YESNO);

    EXPECT_TRUE(FormShownMeanwhile);
}

namespace {

// Types Text into Edit key by key, as the user would.
void TypeInto(TControl* Edit, const AnsiString& Text)
{
    // AnsiString positions start at 1, so the loop runs from 1 to Length and sends one character
    // per key press.
    for (int i = 1; i <= Text.Length(); ++i)
        PressKey(Edit, 0, TShiftState(), Text.SubString(i, 1));
}

void ClickCentre(TControl* Control)
{
    // The click coordinates are relative to the control, so this clicks at its centre whatever its
    // position on the form.
    ClickControl(Control, Control->Width() / 2, Control->Height() / 2);
}

} // namespace

// The find dialog is modeless: Execute returns with the window still showing, and each Find Next
// calls OnFind. The first click lands on the disabled button and reports nothing, which is why
// only two finds are recorded. The first find has Match Case on and Up chosen, so there is no
// frDown. Return then presses the default button, after Down and Whole Word were chosen.
TEST(TFindDialog, FindNextReportsTheTypedTextAndTheChosenOptions)
{
    TFindDialog Dialog(nullptr);
    std::vector<std::pair<AnsiString, TFindOptions>> Finds;
    Dialog.OnFind = TNotifyEvent([&](TObject*) {
        Finds.emplace_back(Dialog.FindText(), Dialog.Options());
    });

    ASSERT_TRUE(Dialog.Execute());
    ASSERT_TRUE(Dialog.Showing());
    EXPECT_FALSE(Dialog.FindNextButton()->Enabled()); // nothing to find yet
    ClickCentre(Dialog.FindNextButton());
    TypeInto(Dialog.FindEdit(), "Zażółć");
    ClickCentre(Dialog.MatchCaseBox());
    ClickCentre(Dialog.UpButton());
    ClickCentre(Dialog.FindNextButton());
    ClickCentre(Dialog.DownButton());
    ClickCentre(Dialog.WholeWordBox());
    PressKey(Dialog.FindEdit(), VK_RETURN); // the default button

    ASSERT_EQ(Finds.size(), 2u);
    EXPECT_EQ(Finds[0].first, "Zażółć");
    EXPECT_EQ(Finds[0].second, (TFindOptions{frFindNext, frMatchCase}));
    EXPECT_EQ(Finds[1].second, (TFindOptions{frFindNext, frMatchCase, frWholeWord, frDown}));
}

// Options set before Execute are loaded into the controls. frHideUpDown hides the group that holds
// the direction buttons, and text already present enables Find Next.
TEST(TFindDialog, OptionsSetByCodeShowInTheControlsAndHideWhatTheyHide)
{
    TFindDialog Dialog(nullptr);
    Dialog.SetFindText("abc");
    Dialog.SetOptions(TFindOptions{frWholeWord, frHideMatchCase, frHideUpDown});

    Dialog.Execute();

    EXPECT_EQ(Dialog.FindEdit()->Text(), "abc");
    EXPECT_TRUE(Dialog.WholeWordBox()->Checked());
    EXPECT_FALSE(Dialog.MatchCaseBox()->Visible());
    EXPECT_TRUE(Dialog.UpButton()->Checked()); // frDown is not among the options
    EXPECT_FALSE(Dialog.UpButton()->Parent()->Visible());
    EXPECT_TRUE(Dialog.FindNextButton()->Enabled());
}

// OnClose fires once per real close: the Cancel click, Escape, and the final CloseDialog make 3.
// CloseDialog on a dialog that is already closed fires nothing.
TEST(TFindDialog, CancelAndCloseDialogCloseItOnceAndExecuteShowsItAgain)
{
    TFindDialog Dialog(nullptr);
    int Closes = 0;
    Dialog.OnClose = TNotifyEvent([&](TObject*) { ++Closes; });

    Dialog.Execute();
    ClickCentre(Dialog.CancelButton());
    EXPECT_FALSE(Dialog.Showing());
    Dialog.CloseDialog(); // already closed: nothing more
    Dialog.Execute();
    EXPECT_TRUE(Dialog.Showing());
    PressKey(Dialog.FindEdit(), VK_ESCAPE);
    EXPECT_FALSE(Dialog.Showing());
    Dialog.Execute();
    Dialog.CloseDialog();

    EXPECT_EQ(Closes, 3);
}

// Before Execute there is no window, so WindowRect is empty and the position is only stored. While
// shown, SetPosition moves the window at once. After closing, Position still reports the last
// value.
TEST(TFindDialog, PositionMovesTheShownWindowAndIsKeptWhileClosed)
{
    TFindDialog Dialog(nullptr);
    Dialog.SetPosition(TPoint{40, 60});
    EXPECT_TRUE(Dialog.WindowRect().IsEmpty());

    Dialog.Execute();
    EXPECT_EQ(Dialog.WindowRect().Left, 40);
    EXPECT_EQ(Dialog.WindowRect().Top, 60);
    Dialog.SetPosition(TPoint{100, 120});
    EXPECT_EQ(Dialog.Window()->Left(), 100);
    Dialog.CloseDialog();

    EXPECT_EQ(Dialog.Position().X, 100);
    EXPECT_EQ(Dialog.Position().Y, 120);
}

// Replace All starts disabled because the find text is empty. The ReplaceText set in code fills
// the edit with the caret left at the start. Replace and Replace All call OnReplace with frReplace
// or frReplaceAll plus frDown, while Find Next calls OnFind.
TEST(TReplaceDialog, ReplaceAndReplaceAllReportTheirActionWithBothTexts)
{
    TReplaceDialog Dialog(nullptr);
    std::vector<TFindOptions> Replaces;
    int Finds = 0;
    Dialog.OnReplace = TNotifyEvent([&](TObject*) { Replaces.push_back(Dialog.Options()); });
    Dialog.OnFind = TNotifyEvent([&](TObject*) { ++Finds; });
    Dialog.SetReplaceText("x");

    Dialog.Execute();
    EXPECT_EQ(Dialog.ReplaceEdit()->Text(), "x");
    EXPECT_FALSE(Dialog.ReplaceAllButton()->Enabled());
    TypeInto(Dialog.FindEdit(), "a");
    TypeInto(Dialog.ReplaceEdit(), "ą");
    ClickCentre(Dialog.ReplaceButton());
    ClickCentre(Dialog.ReplaceAllButton());
    ClickCentre(Dialog.FindNextButton());

    EXPECT_EQ(Dialog.FindText(), "a");
    EXPECT_EQ(Dialog.ReplaceText(), "ąx"); // typed at the caret, which code left at the start
    ASSERT_EQ(Replaces.size(), 2u);
    EXPECT_EQ(Replaces[0], (TFindOptions{frDown, frReplace}));
    EXPECT_EQ(Replaces[1], (TFindOptions{frDown, frReplaceAll}));
    EXPECT_EQ(Finds, 1);
    EXPECT_EQ(Dialog.UpButton(), nullptr); // a replace searches down
}

// Both dialogs for a person to look at (VONTERAX_SCREENSHOTS); every control inside the window.
TEST(TReplaceDialog, BothDialogsKeepTheirControlsInsideTheWindow)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    TFindDialog Find(nullptr);
    TReplaceDialog Replace(nullptr);
    // Both dialogs are handled through TFindDialog pointers. Each control is checked against the
    // window's client area, then the window is saved as a PNG named after its caption, in the
    // current directory when the variable is unset.
    for (TFindDialog* Dialog : {&Find, static_cast<TFindDialog*>(&Replace)}) {
        Dialog->Execute();
        TForm* const Window = Dialog->Window();
        SCOPED_TRACE(Window->Caption().StdString());
        for (int i = 0; i < Window->ControlCount(); ++i) {
            const TRect R = Window->Controls(i)->BoundsRect();
            EXPECT_GE(R.Left, 0);
            EXPECT_LE(R.Right, Window->ClientWidth());
            EXPECT_LE(R.Bottom, Window->ClientHeight());
        }
        EXPECT_TRUE(RenderToPng(Window, Prefix + Window->Caption() + ".png"));
    }
}
