#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The application's title is global state: each test sets its own and puts the old back.
class TDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FOldTitle = Application->Title();
        Application->SetTitle("Vonterax-3");
    }
    void TearDown() override { Application->SetTitle(FOldTitle); }

    TScriptedDialogs Dialogs;

private:
    AnsiString FOldTitle;
};

} // namespace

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
        SCOPED_TRACE(Row.Flags);
        EXPECT_EQ(MessageBox("?", "t", Row.Flags), Row.Expected);
    }
    EXPECT_EQ(Dialogs.Unanswered(), 4);
}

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
    EXPECT_EQ(Dialogs.Shown()[1].Color, 0x123456); // it opened on the current colour
}

TEST_F(TDialogsTest, ExceptionDisplayIsAnErrorBoxTitledWithTheApplication)
{
    struct TRow
    {
        const char* Message;
        const char* Shown;
    };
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
            Application->HandleException(nullptr);
        }
        ASSERT_FALSE(Dialogs.Shown().empty());
        EXPECT_EQ(Dialogs.Shown().back().Kind, TDialogKind::Exception);
        EXPECT_EQ(Dialogs.Shown().back().Caption, "Vonterax-3");
        EXPECT_EQ(Dialogs.Shown().back().Text, Row.Shown);
    }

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
    Dialogs.OnShow = [&](const TDialogRequest&) { FormShownMeanwhile = Form->Visible(); };
    Dialogs.Answer(IDYES);

    MessageBox("?", "t", MB_YESNO);

    EXPECT_TRUE(FormShownMeanwhile);
}
