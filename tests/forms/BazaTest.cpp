/*
 * Checks the patient list form (Form3) as the user reaches it from the main form (Form1): how it
 * lists cards, how it searches, picks and deletes them, which keys the criteria accept, and how it
 * is laid out. The fixture writes the shipped language files and a card file under data/, then
 * starts the program. WithListForm posts a test action and clicks the opening button. The click
 * returns only once the form has closed, so the action is where Body inspects the open form.
 * Afterwards a test checks the dashboard labels, the timers, the files under data/ and the dialogs
 * that TScriptedDialogs recorded.
 */
#include "forms/Baza.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/TFlatEditUnit.h"
#include "controls/panelmovegradient.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Messages.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "store/Data.h"
#include "tests/console/LinkTestUtil.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads a file from the source tree's resources folder, so the tests run with the setup and
// language files the program ships with rather than hand-made copies.
std::string Shipped(const std::string& Name)
{
    return TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name);
}

// Cards written out of number order, as a file edited over the years may hold them, with a
// section that is no card. Windows-1250: 0xA3 is "Ł", 0xF3 "ó".
const std::string CardFile =
    "[pacjent_003]\r\nnazw=Nowak\r\nimie=Anna\r\npesl=80010112345\r\nadrs=Polna 3\r\n"
    "mias=Krak\xF3w\r\nkodm=30-001\r\nuwag=alergia\r\nnc=0\r\n"
    "[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\npesl=\r\nadrs=Lipowa 1\r\n"
    "mias=Lublin\r\nkodm=20-001\r\nuwag=\r\nnc=0\r\n"
    "[ustawienia]\r\nnazw=nie karta\r\n"
    "[pacjent_002]\r\nnazw=\xA3uczak\r\nimie=Ewa\r\npesl=\r\nadrs=Ogrodowa 2\r\n"
    "mias=Radom\r\nkodm=26-600\r\nuwag=cukrzyca\r\nnc=0\r\n";

// The list's expected lines, number then surname then first name. They are sorted by number
// although the file holds 003, 001, 002, and [ustawienia] is left out. The literals are UTF-8, so
// the file's Windows-1250 byte 0xA3 has to come out as "Ł".
const std::vector<std::string> AllLines = {"001 Kowalski Jan", "002 Łuczak Ewa", "003 Nowak Anna"};

// The main form started as the program starts it, with the shipped languages, the card file
// above and scripted dialogs; the list form is opened through the card panel's button.
class ListFormTest : public testing::Test
{
protected:
    // Rewrites every input before each test, so a test that deleted a card or changed the language
    // file still leaves the next one the same three cards.
    void SetUp() override
    {
        UseScreen(1024, 768);
        for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
            TestUtil::WriteFile(Name, Shipped(Name));
        std::filesystem::create_directory("data");
        TestUtil::WriteFile("data/pacjenci.ini", CardFile);
    }

    // Only the layout scales go back to 1024 x 768; a test that called UseScreen with another size
    // leaves none of its scaling to the next test.
    void TearDown() override { SetLayoutScales(1024, 768); }

    // The screen size and the layout scales are set together and before Start, because the forms
    // take their sizes from them when they are created.
    static void UseScreen(int Width, int Height)
    {
        SetTestScreenSize(Width, Height);
        SetLayoutScales(Width, Height);
    }

    // konf.ini is written before Console.Start because it names the language the program starts
    // in. A test that loops over languages deletes Form1 and calls Start again.
    void Start(const char* Language = "polski")
    {
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Language + "\r\n");
        Console.Start();
    }

    // Clicks "Wybierz wpis" (ChooseButton 9: the one on the collapsible card panel) and runs
    // Body while the list form is open; the form is closed after Body unless Body closed it.
    void WithListForm(const std::function<void()>& Body, int ChooseButton = 8)
    {
        // The action is queued to run while the list form is open, which is before ClickControl
        // returns, so capturing Body and this by reference is enough.
        PostTestAction([&] {
            // Opened records whether the click really opened the list form; Body runs only then,
            // and the form is closed unless Body already did so, for example by a double click.
            Opened = Form3 != nullptr;
            if (Opened)
                Body();
            if (Form3)
                Form3->Close();
        });
        // Index 8 is the choose button on the fixed card panel, 9 the one on the collapsible
        // panel; the click blocks until the posted action has closed the form.
        ClickControl(Form1->RunTimeButtons()[ChooseButton], 10, 10);
        // Stops the test if the action found no list form, since none of the checks made in Body
        // would then have run.
        ASSERT_TRUE(Opened);
        // Closing the list form must also clear the global Form3, so a later test cannot reach a
        // freed form through it.
        EXPECT_EQ(Form3, nullptr);
    }

    static std::vector<std::string> Lines()
    {
        std::vector<std::string> Result;
        TStrings* const Items = Form3->ListBox1->Items();
        for (int i = 0; i < Items->Count(); ++i)
            Result.push_back(Items->Strings(i).StdString());
        return Result;
    }

    // Clicks 5 pixels in from the row's left edge at its vertical middle, so the click lands on
    // row Index whatever item height the current layout scale gives.
    static void ClickLine(int Index)
    {
        const TRect R = Form3->ListBox1->ItemRect(Index);
        ClickControl(Form3->ListBox1, R.Left + 5, (R.Top + R.Bottom) / 2);
    }

    // The form's coloured buttons by position: 0 deletes, 1 searches, 2 picks the chosen line.
    static TBitBtnWithColor* DeleteButton() { return Form3->ColorButtons()[0]; }
    static TBitBtnWithColor* SearchButton() { return Form3->ColorButtons()[1]; }
    static TBitBtnWithColor* PickButton() { return Form3->ColorButtons()[2]; }

    // Each lower-case letter is sent as its upper-case virtual-key code while the typed character
    // stays as given, the way a real keyboard reports it. For example 'n' becomes key 'N' (110 -
    // 32 = 78) with the text "n"; digits and other characters go unchanged.
    static void Type(TFlatEdit* Edit, const std::string& Text)
    {
        for (char Key : Text)
            PressKey(Edit, Word(Key >= 'a' && Key <= 'z' ? Key - 32 : Key), TShiftState(),
                     std::string(1, Key));
    }

    // The dashboard's two label sets in order, each number, surname, first name, address, city,
    // postal code and notes: Label60 to Label50 for one, Label61 to Label48 for the other.
    static std::vector<std::string> CardLabels()
    {
        std::vector<std::string> Result;
        for (TLabel* Label : {Form1->Label60, Form1->Label49, Form1->Label51, Form1->Label52,
                              Form1->Label53, Form1->Label54, Form1->Label50, Form1->Label61,
                              Form1->Label55, Form1->Label56, Form1->Label57, Form1->Label58,
                              Form1->Label59, Form1->Label48})
            Result.push_back(Label->Caption().StdString());
        return Result;
    }

    // Records each dialog the program shows; Answer sets the reply given to a question. It is
    // declared first so it is destroyed after Console.
    TScriptedDialogs Dialogs;
    LinkTest::TConsole Console; // freed before the dialogs it may still show
    // A member rather than a local so that the posted action and the assertion after the click see
    // the same flag.
    bool Opened = false;
};

TEST_F(ListFormTest, ListsEveryCardInNumberOrderWithNothingChosen)
{
    Start();
    bool TimersStopped = false;

    WithListForm([&] {
        EXPECT_EQ(Lines(), AllLines);
        EXPECT_EQ(Form3->Caption(), "Pacjenci");
        EXPECT_FALSE(PickButton()->Enabled());
        EXPECT_FALSE(DeleteButton()->Enabled());
        // Read inside Body because both timers are running again once the form has closed; the
        // checks after WithListForm show that they are restarted.
        TimersStopped = !Form1->Timer8->Enabled() && !Form1->Timer15->Enabled();
    });

    EXPECT_TRUE(TimersStopped);
    EXPECT_TRUE(Form1->Timer8->Enabled());
    EXPECT_TRUE(Form1->Timer15->Enabled());
}

TEST_F(ListFormTest, TypingTicksTheBoxAndClearingTheLastOneListsAllWithCriteriaGreyed)
{
    Start();

    WithListForm([&] {
        // Typing into the first criterion ticks its box and selects RadioButton1 on its own. "no"
        // matches only the surname Nowak.
        Type(Form3->FlatEdit1, "no");
        EXPECT_TRUE(Form3->CheckBox1->Checked());
        EXPECT_TRUE(Form3->RadioButton1->Checked());
        ClickControl(SearchButton(), 5, 5);
        EXPECT_EQ(Lines(), std::vector<std::string>{"003 Nowak Anna"});

        // Two backspaces empty the edit. Emptying the last criterion unticks its box, switches to
        // RadioButton2 and greys every row.
        PressKey(Form3->FlatEdit1, VK_BACK, TShiftState(), "\b");
        PressKey(Form3->FlatEdit1, VK_BACK, TShiftState(), "\b");

        EXPECT_EQ(Form3->FlatEdit1->Text(), "");
        EXPECT_FALSE(Form3->CheckBox1->Checked());
        EXPECT_TRUE(Form3->RadioButton2->Checked());
        // Rows 1 to 7 each have a CheckBoxN and a FlatEditN, found by name. Each Enabled adds 0 or
        // 1, so a sum of 0 means all fourteen are greyed.
        int Enabled = 0;
        for (int Row = 1; Row <= 7; ++Row)
            for (const char* Kind : {"CheckBox", "FlatEdit"})
                Enabled += dynamic_cast<TControl*>(
                               Form3->FindComponent(AnsiString(Kind) + IntToStr(Row)))
                               ->Enabled();
        EXPECT_EQ(Enabled, 0);

        ClickControl(SearchButton(), 5, 5);
        EXPECT_EQ(Lines(), AllLines);
        // Choosing RadioButton1 again re-enables the criteria; FlatEdit7 stands for the last row.
        ClickControl(Form3->RadioButton1, 5, 5);
        EXPECT_TRUE(Form3->FlatEdit7->Enabled());
    });
}

TEST_F(ListFormTest, SearchesByTwoCriteriaIgnoringCaseAndPolishLetters)
{
    Start();

    WithListForm([&] {
        // A lower-case "ł" must find "Łuczak": the search ignores case for Polish letters too,
        // after converting the file's Windows-1250 text.
        Form3->FlatEdit1->SetText("łu");
        ClickControl(SearchButton(), 5, 5);
        EXPECT_EQ(Lines(), std::vector<std::string>{"002 Łuczak Ewa"});

        Form3->FlatEdit1->SetText("");
        Form3->FlatEdit5->SetText("l");
        Form3->FlatEdit7->SetText("");
        // The criteria are re-enabled by RadioButton1 after clearing. The search that follows sets
        // two edits at once, one typed in capitals, and expects only card 001.
        ClickControl(Form3->RadioButton1, 5, 5);
        Form3->FlatEdit5->SetText("L");
        Form3->FlatEdit4->SetText("lip");
        ClickControl(SearchButton(), 5, 5);
        EXPECT_EQ(Lines(), std::vector<std::string>{"001 Kowalski Jan"});
    });
}

TEST_F(ListFormTest, ClickThenSearchThenDeleteDeletesNothing)
{
    Start();

    WithListForm([&] {
        ClickLine(1);
        EXPECT_TRUE(PickButton()->Enabled());
        EXPECT_TRUE(DeleteButton()->Enabled());

        // A search clears the choice. The delete click and the direct calls that follow must then
        // find no chosen line and leave the list and the file alone.
        ClickControl(SearchButton(), 5, 5);
        ClickControl(DeleteButton(), 5, 5);
        Form3->DeletePatientClick(nullptr); // even when reached without the button
        Form3->ChoosePatient(nullptr);

        EXPECT_EQ(Lines(), AllLines);
        // -1 means no line is chosen after the search refilled the list.
        EXPECT_EQ(Form3->ListBox1->ItemIndex(), -1);
        EXPECT_FALSE(PickButton()->Enabled());
        EXPECT_FALSE(DeleteButton()->Enabled());
    });

    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), CardFile);
    // "000" is what the dashboard shows when no card is chosen: the test started without one, and
    // the delete and pick calls above chose none.
    EXPECT_EQ(Form1->Label60->Caption(), "000");
}

TEST_F(ListFormTest, DoubleClickFillsBothLabelSetsAndEnablesModify)
{
    Start();

    WithListForm([&] {
        const TRect R = Form3->ListBox1->ItemRect(2);
        DoubleClickControl(Form3->ListBox1, R.Left + 5, (R.Top + R.Bottom) / 2);
    });

    // "Kraków" is the UTF-8 form of the file's Windows-1250 0xF3.
    const std::vector<std::string> Shown = {"003", "Nowak", "Anna", "Polna 3", "Kraków", "30-001",
                                            "alergia"};
    std::vector<std::string> Both = Shown;
    Both.insert(Both.end(), Shown.begin(), Shown.end());
    EXPECT_EQ(CardLabels(), Both);
    // Buttons 2 and 3 are enabled only once a card is shown, as the deletion test's rows also
    // expect.
    EXPECT_TRUE(Form1->RunTimeButtons()[2]->Enabled()); // modify
    EXPECT_TRUE(Form1->RunTimeButtons()[3]->Enabled());
    EXPECT_TRUE(Form1->Timer8->Enabled());
    EXPECT_TRUE(Form1->Timer15->Enabled());
}

TEST_F(ListFormTest, DeletingTheShownCardShowsNoCardAndAnotherLeavesTheDashboard)
{
    struct TRow
    {
        int Line;
        const char* Number;
        const char* Surname;
        bool Modify;
    };
    const TRow Rows[] = {{1, "000", "brak wpisu", false}, {0, "002", "Łuczak", true}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Line);
        // Both files are rewritten on each pass because the previous pass deleted a card and its
        // treatment file.
        TestUtil::WriteFile("data/pacjenci.ini", CardFile);
        TestUtil::WriteFile("data/dane_001.ini", "[zabieg_001]\r\nlcz=0100\r\n");
        TestUtil::WriteFile("data/dane_002.ini", "[zabieg_001]\r\nlcz=0100\r\n");
        Start();
        // Card 002 is put on the dashboard before the list opens, so the rows can tell apart
        // deleting the shown card and deleting another.
        Form1->ShowChosenCard(LoadPatientByNumber(2));
        // Counting the dialogs already shown lets the check after deletion see exactly the one
        // question, without a follow-up message.
        const std::size_t ShownBefore = Dialogs.Shown().size();
        Dialogs.Answer(IDYES);

        WithListForm([&] {
            // Because lines are in number order, line N is card N + 1; the file checks below rely
            // on this.
            ClickLine(Row.Line);
            ClickControl(DeleteButton(), 5, 5);

            EXPECT_EQ(Lines().size(), 2u);
            EXPECT_FALSE(DeleteButton()->Enabled());
            EXPECT_FALSE(PickButton()->Enabled());
        });

        EXPECT_EQ(Form1->Label60->Caption(), Row.Number);
        EXPECT_EQ(Form1->Label61->Caption(), Row.Number);
        EXPECT_EQ(Form1->Label49->Caption(), Row.Surname);
        EXPECT_EQ(Form1->Label55->Caption(), Row.Surname);
        EXPECT_EQ(Form1->RunTimeButtons()[2]->Enabled(), Row.Modify);
        EXPECT_EQ(Form1->RunTimeButtons()[3]->Enabled(), Row.Modify);
        EXPECT_FALSE(std::filesystem::exists("data/dane_00" + std::to_string(Row.Line + 1) +
                                             ".ini"));
        EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini")
                      .find("[pacjent_00" + std::to_string(Row.Line + 1) + "]"),
                  std::string::npos);
        ASSERT_EQ(Dialogs.Shown().size(), ShownBefore + 1);
        EXPECT_EQ(Dialogs.Shown().back().Kind, TDialogKind::MessageBox); // the question only
        // The main form is freed so the next Start creates a new one with the rewritten files;
        // Form1 is cleared so nothing reaches the freed form.
        delete Form1;
        Form1 = nullptr;
    }
}

// "Usuń" asks first, naming the card and the treatments that go with it, in the chosen
// language, buttons too; "no" is the default and changes nothing.
TEST_F(ListFormTest, DeleteAsksFirstNamingTheCardAndItsTreatments)
{
    struct TRow
    {
        const char* Language;
        int Answer;
        const char* Question;
        std::vector<std::string> Buttons;
        bool Deleted;
    };
    const TRow Rows[] = {
        {"polski", IDNO,
         "Usunąć wpis 002 Łuczak Ewa ? Liczba zabiegów, które zostaną usunięte: 2.",
         {"&Tak", "&Nie"}, false},
        {"english", IDYES,
         "Delete the entry 002 Łuczak Ewa ? Recorded treatments to be deleted: 2.",
         {"&Yes", "&No"}, true},
    };
    // Two zabieg_ sections and one [Notatki] section: the question must count 2, so only treatment
    // sections are counted.
    const std::string Treatments = "[zabieg_001]\r\nlcz=0100\r\n[Notatki]\r\nx=1\r\n"
                                   "[zabieg_002]\r\nlcz=0100\r\n";
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language);
        TestUtil::WriteFile("data/pacjenci.ini", CardFile);
        TestUtil::WriteFile("data/dane_002.ini", Treatments);
        Start(Row.Language);
        const std::size_t ShownBefore = Dialogs.Shown().size();
        // The scripted answer: IDNO in Polish must keep everything, IDYES in English must delete.
        Dialogs.Answer(Row.Answer);

        WithListForm([&] {
            ClickLine(1);
            ClickControl(DeleteButton(), 5, 5);

            EXPECT_EQ(Lines().size(), Row.Deleted ? 2u : 3u);
        });

        ASSERT_EQ(Dialogs.Shown().size(), ShownBefore + 1);
        const TDialogRequest& Asked = Dialogs.Shown().back();
        EXPECT_EQ(Asked.Kind, TDialogKind::MessageBox);
        EXPECT_EQ(Asked.Text, Row.Question);
        // The masks keep only the button set and the default button: Yes/No with the second, "No",
        // as default.
        EXPECT_EQ(Asked.Flags & (MB_TYPEMASK | MB_DEFMASK), MB_YESNO | MB_DEFBUTTON2);
        std::vector<std::string> Buttons;
        for (const TDialogButton& Button : Asked.Buttons)
            Buttons.push_back(Button.Caption.StdString());
        EXPECT_EQ(Buttons, Row.Buttons);
        // The card's treatment file goes with the card only when the answer was yes.
        EXPECT_EQ(std::filesystem::exists("data/dane_002.ini"), !Row.Deleted);
        EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini").find("[pacjent_002]") ==
                      std::string::npos,
                  Row.Deleted);
        if (!Row.Deleted) {
            // On "no" the treatment file is byte for byte what was written, not rewritten.
            EXPECT_EQ(TestUtil::ReadFile("data/dane_002.ini"), Treatments);
        }
        delete Form1;
        Form1 = nullptr;
    }
}

// A deleted patient leaves nothing of theirs under data/: not the card, not its notes, not a
// sample of their treatments, not a journal of any of it.
TEST_F(ListFormTest, ADeletedCardLeavesNoByteOfItsOwnUnderData)
{
    Start();
    auto Notes = std::make_unique<TStringList>();
    Notes->Add("X-secret");
    // The next free number after 001 to 003 is 004; the notes and the remark carry a mark to
    // search for afterwards.
    ASSERT_EQ(AddPatient("Tajna", "Ewa", "", "", "", "", "X-secret", Notes.get()), "004");
    // Records a treatment with three current samples whose values are searched for in every file
    // once the card is gone.
    BeginTreatmentRecord("004", "10:00:00", "2026-12-13", 46369.4, "NF", "60", "N");
    AppendTreatmentSample("004", "4321", "0001", "4321");
    AppendTreatmentSample("004", "8765", "0002", "6543");
    EndTreatmentRecord("004", "0010", "6543", "ok");
    ASSERT_TRUE(std::filesystem::exists("data/dane_004.ini"));
    Dialogs.Answer(IDYES);

    WithListForm([&] {
        ClickLine(3);
        ClickControl(DeleteButton(), 5, 5);
        EXPECT_EQ(Lines(), AllLines);
    });

    // Walks data/ recursively, so neither a file nor anything in a subfolder may keep a trace of
    // card 004.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator("data")) {
        const std::string Name = Entry.path().filename().string();
        SCOPED_TRACE(Name);
        // rfind with position 0 returns 0 only when the name begins with "dane_004", so this
        // rejects any such file, such as a journal or a copy.
        EXPECT_NE(Name.rfind("dane_004", 0), 0u);
        const std::string Bytes = TestUtil::ReadFile(Entry.path().string());
        for (const char* Trace : {"X-secret", "Tajna", "4321", "8765", "6543"})
            EXPECT_EQ(Bytes.find(Trace), std::string::npos) << Trace;
    }
}

// A card 000 (only a hand-edited file has one) would take with it every treatment recorded
// without a chosen card: refused before any question, translated, with everything kept.
TEST_F(ListFormTest, Card000IsRefusedWithoutAQuestionAndKeepsItsFile)
{
    // Card 000 is appended after the other cards, yet the list must show it first because it is
    // sorted by number.
    const std::string Cards = CardFile + "[pacjent_000]\r\nnazw=Reczny\r\nimie=Jan\r\nnc=0\r\n";
    const std::string Treatments = "[zabieg_001]\r\nlcz=0100\r\n";
    TestUtil::WriteFile("data/pacjenci.ini", Cards);
    TestUtil::WriteFile("data/dane_000.ini", Treatments);
    Start("english");

    WithListForm([&] {
        ASSERT_EQ(Lines().front(), "000 Reczny Jan");
        ClickLine(0);
        ClickControl(DeleteButton(), 5, 5);

        // All four cards stay listed after the refusal.
        EXPECT_EQ(Lines().size(), 4u);
    });

    // Exactly one dialog, a plain message, so the refusal came before any yes/no question.
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "The entry 000 cannot be deleted: its file holds the "
                                       "treatments recorded without a chosen entry !");
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), Cards);
    EXPECT_EQ(TestUtil::ReadFile("data/dane_000.ini"), Treatments);
}

TEST_F(ListFormTest, StoreRefusalIsShownTranslatedAndChangesNothing)
{
    Start("english");
    // Card 002 is shown on the dashboard, so the check at the end can tell that the refused
    // deletion left it there.
    Form1->ShowChosenCard(LoadPatientByNumber(2));
    // Begins a recording for card 002 without ending it; while it is open the store refuses to
    // delete that card.
    BeginTreatmentRecord("002", "12:00:00", "2026-12-12", Now(), "SVU", "60 mA", "N");
    const std::string Before = TestUtil::ReadFile("data/pacjenci.ini");

    WithListForm([&] {
        ClickLine(1);
        ClickControl(DeleteButton(), 5, 5);

        EXPECT_EQ(Lines(), AllLines);
        // The chosen line is kept and delete stays enabled, so the user can try again once the
        // recording ends.
        EXPECT_TRUE(DeleteButton()->Enabled());
    });
    // Ends the recording so that no recording stays open after the test.
    EndTreatmentRecord("002", "0000", "0000", "ok");

    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "A treatment of this patient is being recorded !");
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), Before);
    EXPECT_EQ(Form1->Label60->Caption(), "002");
}

// The card is gone but its treatment file stays: the user hears of the file, and the list and
// the dashboard no longer show the card.
TEST_F(ListFormTest, ATreatmentFileThatStaysIsReportedWhileTheGoneCardLeavesListAndDashboard)
{
    // A folder with a child, under the treatment file's name, makes deleting it as a file fail.
    std::filesystem::create_directories("data/dane_002.ini/x"); // cannot be deleted as a file
    Start("english");
    Form1->ShowChosenCard(LoadPatientByNumber(2));
    Dialogs.Answer(IDYES);

    WithListForm([&] {
        ClickLine(1);
        ClickControl(DeleteButton(), 5, 5);

        // Card 002 has left the list even though its treatment file could not be deleted.
        EXPECT_EQ(Lines(), (std::vector<std::string>{AllLines[0], AllLines[2]}));
        EXPECT_FALSE(DeleteButton()->Enabled());
    });

    ASSERT_EQ(Dialogs.Shown().size(), 2u); // the question, then the failure
    EXPECT_EQ(Dialogs.Shown()[1].Text, "Cannot delete the file ./data/dane_002.ini !");
    // The deleted card was the one shown, so the dashboard falls back to no card even though the
    // deletion partly failed.
    EXPECT_EQ(Form1->Label60->Caption(), "000");
    EXPECT_EQ(Form1->Label49->Caption(), "no entry");
}

TEST_F(ListFormTest, ALineOfACardChangedMeanwhileLeavesTheDashboardAndRefillsTheList)
{
    Start();

    WithListForm([&] {
        // Card 001 is chosen from the list as it stood before the file changes.
        ClickLine(0);
        std::string Changed = CardFile;
        // "Kowalski" and "imie=Jan" are both 8 characters long, so each replace swaps exactly the
        // old text.
        Changed.replace(Changed.find("Kowalski"), 8, "Kowalska");
        Changed.replace(Changed.find("imie=Jan"), 8, "imie=Joanna");
        TestUtil::WriteFile("data/pacjenci.ini", Changed);

        // Picking a line whose card no longer matches the file keeps the form open, refills the
        // list from the file and clears the choice.
        ClickControl(PickButton(), 5, 5);

        ASSERT_NE(Form3, nullptr); // still open
        EXPECT_EQ(Lines().front(), "001 Kowalska Joanna");
        EXPECT_FALSE(PickButton()->Enabled());
    });

    // The dashboard keeps "000": the changed card was not taken.
    EXPECT_EQ(Form1->Label60->Caption(), "000");
    EXPECT_EQ(Form1->Label49->Caption(), "brak wpisu");
}

// Each row types one key into a criterion that already holds Text; Kept tells whether the
// edit took it. "deutsch" stands for any other language (it has no file), "" for none chosen.
TEST_F(ListFormTest, PostalCodeAndPeselKeysFollowTheChosenLanguage)
{
    struct TRow
    {
        const char* Language;
        int Edit; // 3 PESEL, 6 postal code
        const char* Text;
        char Key;
        bool Kept;
    };
    // The postal code rows differ by language. In Polish, digits and a dash follow the NN-NNN
    // pattern, so "20" takes '-' but not '1', and "20-001" takes nothing more. In English, letters
    // and digits mix. A language without a file, or no language, takes any key. PESEL takes digits
    // up to 11.
    const TRow Rows[] = {
        {"polski", 6, "", '1', true},         {"polski", 6, "", '-', false},
        {"polski", 6, "20", '-', true},       {"polski", 6, "20", '1', false},
        {"polski", 6, "20-", '1', true},      {"polski", 6, "20-", 'a', false},
        {"polski", 6, "20-001", '1', false},  {"english", 6, "SW", '1', true},
        {"english", 6, "SW1", '-', true},     {"english", 6, "SW1", 'A', false},
        {"english", 6, "123456", '7', false}, {"deutsch", 6, "D-", 'X', true},
        {"deutsch", 6, "123456", 'X', false}, {"", 6, "ab", 'c', true},
        {"polski", 3, "8001", '2', true},     {"polski", 3, "8001", 'x', false},
        {"english", 3, "8001011234", '5', true}, {"polski", 3, "80010112345", '6', false},
    };
    // Offers three languages, one of them with no .lng file, so the LangBox can select it.
    TestUtil::WriteFile("setup.ini", "[Languages]\r\npolski=1\r\nenglish=1\r\ndeutsch=1\r\n");
    Start();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Language) + " " + Row.Text + " " + Row.Key);
        // IndexOf gives -1 for a name the box does not hold, which leaves no language chosen for
        // the "" row.
        Form1->LangBox->SetItemIndex(Form1->LangBox->Items()->IndexOf(Row.Language));

        WithListForm([&] {
            // Shown in the chosen language; none (or one without a file) translates nothing.
            EXPECT_EQ(Form3->Caption(),
                      std::string(Row.Language) == "english" ? "Patients" : "Pacjenci");
            TFlatEdit* const Edit = Row.Edit == 3 ? Form3->FlatEdit3 : Form3->FlatEdit6;
            Edit->SetText(Row.Text);
            // Puts the caret at the end so the key is added after Text rather than inserted.
            Edit->SetSelStart(Edit->Text().Length());

            PressKey(Edit, Word(Row.Key), TShiftState(), std::string(1, Row.Key));

            EXPECT_EQ(Edit->Text().StdString(),
                      Row.Kept ? std::string(Row.Text) + Row.Key : std::string(Row.Text));
            // After the backspace the edit loses one character either way. For example "20" with
            // '1' refused stays "20" and backspace leaves "2"; an empty edit stays empty.
            PressKey(Edit, VK_BACK, TShiftState(), "\b"); // always passes
            const std::string Text = Row.Text;
            EXPECT_EQ(Edit->Text().StdString(),
                      Row.Kept || Text.empty() ? Text : Text.substr(0, Text.size() - 1));
        });
    }
}

// The form at the four screen classes in both languages, for a person to look at
// (VONTERAX_SCREENSHOTS); every control stays inside the panel, the list under the pick
// button, and the smallest screen takes the larger texts and wider boxes.
TEST_F(ListFormTest, FitsEachScreenClassInBothLanguages)
{
    // Screenshots go to VONTERAX_SCREENSHOTS when it is set, otherwise to the current directory.
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    const std::pair<int, int> Screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : Screens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width));
            UseScreen(Width, Height);
            Start(Language);

            WithListForm([&] {
                const TRect Panel = Form3->KPanelMvGrad1->ClientRect();
                // Half the screen from 1024 up, half plus 100 below: 640 gives 420, 800 gives 500,
                // 1280 gives 640.
                EXPECT_EQ(Form3->Width(), Width >= 1024 ? Width / 2 : Width / 2 + 100);
                // The moving-gradient panel reaches the form's client bottom, which is why each
                // control's bottom is checked against the panel.
                EXPECT_EQ(Form3->ClientHeight(), Panel.Bottom);
                for (int i = 0; i < Form3->KPanelMvGrad1->ControlCount(); ++i) {
                    const TRect R = Form3->KPanelMvGrad1->Controls(i)->BoundsRect();
                    SCOPED_TRACE(Form3->KPanelMvGrad1->Controls(i)->Name().StdString());
                    EXPECT_GE(R.Left, 0);
                    EXPECT_GE(R.Top, 0);
                    EXPECT_LE(R.Right, Panel.Right);
                    EXPECT_LE(R.Bottom, Panel.Bottom);
                }
                EXPECT_GT(Form3->ListBox1->Top(), PickButton()->BoundsRect().Bottom);
                EXPECT_EQ(Form3->CheckBox1->Height(), Form3->FlatEdit1->Height());
                EXPECT_EQ(Form3->CheckBox2->Top(), Form3->CheckBox1->BoundsRect().Bottom);
                // Checkbox width and edit font scale with LayoutScaleX from a larger base at 640:
                // 120 and 12 there, 100 and 10 elsewhere.
                const int Scaled = static_cast<int>((Width == 640 ? 120 : 100) * LayoutScaleX);
                EXPECT_EQ(Form3->CheckBox1->Width(), Scaled);
                EXPECT_EQ(Form3->FlatEdit1->Font()->Size(),
                          static_cast<int>((Width == 640 ? 12 : 10) * LayoutScaleX));
                if (std::string(Language) == "english") {
                    EXPECT_EQ(Form3->Caption(), "Patients");
                    EXPECT_EQ(Form3->CheckBox2->Caption(), "First name");
                    EXPECT_EQ(SearchButton()->Caption(), "Search");
                }
                ASSERT_TRUE(RenderToPng(Form3, Prefix + "list-" + Language + "-" +
                                                   IntToStr(Width) + "x" + IntToStr(Height) +
                                                   ".png"));
            });
            // Freed so that the next screen size and language start a new main form.
            delete Form1;
            Form1 = nullptr;
        }
    }
}

} // namespace

namespace {

// The dashboard after a card was chosen, for a person to look at (VONTERAX_SCREENSHOTS): on
// the fixed card panel of wide screens, on the collapsible one (opened) of narrower ones.
TEST_F(ListFormTest, RendersTheDashboardWithTheChosenCard)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    for (const auto& [Width, Height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        SCOPED_TRACE(Width);
        UseScreen(Width, Height);
        Start();
        // DynPanel2 is visible only where the card panel is collapsible, as the check below
        // confirms for widths under 1024; it is expanded so its choose button can be clicked.
        const bool Collapsible = Form1->DynPanel2->Visible();
        if (Collapsible)
            Form1->DynPanel2->SetExpand(true);
        WithListForm(
            [&] {
                const TRect R = Form3->ListBox1->ItemRect(1);
                DoubleClickControl(Form3->ListBox1, R.Left + 5, (R.Top + R.Bottom) / 2);
            },
            Collapsible ? 9 : 8);

        EXPECT_EQ(Collapsible, Width < 1024);
        EXPECT_EQ(Form1->Label49->Caption(), "Łuczak");
        EXPECT_EQ(Form1->Label55->Caption(), "Łuczak");
        ASSERT_TRUE(RenderToPng(Form1, Prefix + "main-card-" + IntToStr(Width) + ".png"));
        delete Form1;
        Form1 = nullptr;
    }
}

} // namespace
