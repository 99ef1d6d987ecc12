/*
 * Drives the patient card form (Form2) the way a user does. Each test writes the shipped setup and
 * language files and a card file into the working directory, starts the main form through the
 * console, and clicks the main form's run-time Add or Modify button. The card form is modal, so
 * WithCardForm posts the test body as a deferred action that runs while the form is open; it
 * records whether the form opened and whether the body closed it, and closes it otherwise.
 * Scripted dialogs record every message instead of showing it. The tests cover saving, the PESEL
 * and postal-code checks, key filters, full and unwritable stores, theme colours, and layout
 * across screen sizes and languages.
 */
#include "forms/Addfile.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/panelmovegradient.h"
#include "kx/KxRichEd.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "store/Data.h"
#include "tests/console/LinkTestUtil.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads a file from the source tree's resources folder, so the tests use the same setup and
// language files the program ships with.
std::string Shipped(const std::string& Name)
{
    return TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name);
}

// Card 002 with two note lines (Windows-1250: 0xB3 is "ł").
const std::string CardFile =
    "[pacjent_002]\r\nnazw=Nowak\r\nimie=Anna\r\npesl=80010112345\r\nadrs=Polna 3\r\n"
    "mias=Lublin\r\nkodm=20-001\r\nuwag=alergia\r\nnc=2\r\nn0=b\xF3l kolana\r\nn1=zabieg 1, 2\r\n";

// Card 002 as the screenshots show it: Polish letters in the fields and notes, one note long
// enough to wrap at every screen size (Windows-1250).
const std::string PictureCardFile =
    "[pacjent_002]\r\nnazw=\xAF\xF3\xB3kiewska\r\nimie=Ma\xB3gorzata\r\npesl=80010112345\r\n"
    "adrs=ul. \x8Fr\xF3" "dlana 15/3\r\nmias=\xA3\xF3" "d\x9F\r\nkodm=90-001\r\n"
    "uwag=uczulenie na jod\r\nnc=4\r\nn0=b\xF3l kolana, obrz\xEAk\r\n"
    "n1=zabieg 1: 20 min, 5 mA\r\n"
    "n2=Pacjentka zg\xB3" "asza mrowienie pod elektrod\xB9 dodatni\xB9; zmniejszy\xE6 "
    "nat\xEA\xBF" "enie przy nast\xEApnym zabiegu i obejrze\xE6 sk\xF3r\xEA po "
    "zako\xF1" "czeniu.\r\nn3=kontrola za tydzie\xF1\r\n";

// Button indexes of the main form's run-time buttons.
constexpr int ModifyCommand = 2;
// Index 6 opens the card form for a new card; the button after ModifyCommand is checked together
// with it.
constexpr int AddCommand = 6;

// The main form started as the program starts it, with the shipped languages and scripted
// dialogs; the card form is opened through the card panel's buttons.
class CardFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts at 1024 x 768 with the shipped setup and both language files. TearDown
        // puts the layout scales back, so a test that switches screen size does not leave later
        // tests scaled.
        UseScreen(1024, 768);
        for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
            TestUtil::WriteFile(Name, Shipped(Name));
        // The card file lives in data/pacjenci.ini, so the folder must exist before Start writes
        // it.
        std::filesystem::create_directory("data");
    }

    void TearDown() override { SetLayoutScales(1024, 768); }

    static void UseScreen(int Width, int Height)
    {
        // Screen size and layout scales are always set together, so the form lays itself out for
        // the screen the test pretends to have.
        SetTestScreenSize(Width, Height);
        SetLayoutScales(Width, Height);
    }

    void Start(const char* Language = "polski", const std::string& Cards = "")
    {
        // Both files are rewritten before Console.Start reads them; an empty Cards means an empty
        // store. Tests that call Start once per row therefore begin each row from the same files.
        TestUtil::WriteFile("data/pacjenci.ini", Cards);
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Language + "\r\n");
        Console.Start();
    }

    // Clicks the command and runs Body while the card form is open; the form is closed after
    // Body unless Body closed it. Closed tells whether Body's actions closed it.
    void WithCardForm(const std::function<void()>& Body, int Command = AddCommand)
    {
        Opened = false;
        Closed = false;
        // Posted before the click, because the click does not return until the modal form closes.
        // Closed is read from ModalResult before the forced Close, so it reflects only what Body
        // did.
        PostTestAction([&] {
            Opened = Form2 != nullptr;
            if (!Opened)
                return;
            Body();
            Closed = Form2->ModalResult() != mrNone;
            if (!Closed)
                Form2->Close();
        });
        ClickControl(Form1->RunTimeButtons()[Command], 10, 10);
        ASSERT_TRUE(Opened);
        // Once the modal loop returns, Form2 is expected to be null again, meaning the form is
        // gone after every run.
        EXPECT_EQ(Form2, nullptr);
    }

    // Colour button 0 is the save button, captioned Add or Modify; button 1 is exit.
    static TBitBtnWithColor* SaveButton() { return Form2->ColorButtons()[0]; }
    static TBitBtnWithColor* ExitButton() { return Form2->ColorButtons()[1]; }

    static void Type(TWinControl* Control, const std::string& Text)
    {
        // Sends one key per character: '\r' as Return, '\b' as Backspace, and a lowercase letter
        // with the virtual key of its capital (for example 'k', code 107, goes as key 75), while
        // other characters use their own code; the character itself is passed along as typed text.
        for (char Key : Text) {
            if (Key == '\r')
                PressKey(Control, VK_RETURN, TShiftState(), "\r");
            else if (Key == '\b')
                PressKey(Control, VK_BACK, TShiftState(), "\b");
            else
                PressKey(Control, Word(Key >= 'a' && Key <= 'z' ? Key - 32 : Key),
                         TShiftState(), std::string(1, Key));
        }
    }

    // Every control lies inside the panel, no caption touches another control, and the card
    // number stays inside its frame: a longer translation must not hide a caption under an edit.
    static void ExpectReadableLayout()
    {
        // Only the panel's direct children are checked, and every edge must fall inside the
        // panel's client rectangle.
        TKPanelMvGrad* const Panel = Form2->KPanelMvGrad1;
        for (int i = 0; i < Panel->ControlCount(); ++i) {
            TControl* const Control = Panel->Controls(i);
            SCOPED_TRACE(Control->Name().StdString());
            const TRect R = Control->BoundsRect();
            EXPECT_GE(R.Left, 0);
            EXPECT_GE(R.Top, 0);
            EXPECT_LE(R.Right, Panel->ClientRect().Right);
            EXPECT_LE(R.Bottom, Panel->ClientRect().Bottom);
        }
        // Only Label2 to Label9 are tested for overlap, each against every other control on the
        // panel.
        for (TLabel* Label : {Form2->Label2, Form2->Label3, Form2->Label4, Form2->Label5,
                              Form2->Label6, Form2->Label7, Form2->Label8, Form2->Label9}) {
            for (int i = 0; i < Panel->ControlCount(); ++i) {
                TControl* const Other = Panel->Controls(i);
                TRect Common;
                EXPECT_FALSE(Other != Label &&
                             IntersectRect(Common, Label->BoundsRect(), Other->BoundsRect()))
                    << Label->Caption().StdString() << " on " << Other->Name().StdString();
            }
        }
        // Label1 shows the card number and must lie strictly inside Bevel1, with no shared edge.
        const TRect Frame = Form2->Bevel1->BoundsRect();
        const TRect Number = Form2->Label1->BoundsRect();
        EXPECT_TRUE(Number.Left > Frame.Left && Number.Top > Frame.Top &&
                    Number.Right < Frame.Right && Number.Bottom < Frame.Bottom);
    }

    static std::vector<std::string> CardLabels()
    {
        std::vector<std::string> Result;
        // Fourteen captions in two blocks of seven, each starting with a card number (Label60,
        // then Label61). After an add, both blocks show the new card.
        for (TLabel* Label : {Form1->Label60, Form1->Label49, Form1->Label51, Form1->Label52,
                              Form1->Label53, Form1->Label54, Form1->Label50, Form1->Label61,
                              Form1->Label55, Form1->Label56, Form1->Label57, Form1->Label58,
                              Form1->Label59, Form1->Label48})
            Result.push_back(Label->Caption().StdString());
        return Result;
    }

    // Records each message the program shows, in order; tests read the Text of each.
    TScriptedDialogs Dialogs;
    LinkTest::TConsole Console; // freed before the dialogs it may still show
    // Set by WithCardForm on every run and read after it returns.
    bool Opened = false;
    bool Closed = false;
};

TEST_F(CardFormTest, AddSavesTheTypedCardWithItsNotesAndShowsItOnTheMainForm)
{
    Start();

    WithCardForm([&] {
        EXPECT_EQ(Form2->Caption(), "Dodaj wpis");
        EXPECT_EQ(SaveButton()->Caption(), "Dodaj");
        EXPECT_FALSE(Form2->Label1->Visible());
        Type(Form2->Edit2, "Kowalski");
        Type(Form2->Edit3, "Jan");
        Type(Form2->Edit4, "80010112345");
        Type(Form2->Edit5, "Lipowa 1");
        Type(Form2->Edit6, "Radom");
        Type(Form2->Edit7, "26-600");
        Type(Form2->Edit1, "brak");
        // The '\r' splits the notes into two lines, which are saved as n0 and n1.
        Type(Form2->KxRichEdit1, "pierwsza, linia\rdruga");
        ClickControl(SaveButton(), 5, 5);
    });

    EXPECT_TRUE(Closed);
    EXPECT_TRUE(Dialogs.Shown().empty());
    // The first card in an empty store takes number 001, and its note count is written after the
    // note lines.
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"),
              "[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\npesl=80010112345\r\n"
              "adrs=Lipowa 1\r\nmias=Radom\r\nkodm=26-600\r\nuwag=brak\r\n"
              "n0=pierwsza, linia\r\nn1=druga\r\nnc=2\r\n");
    EXPECT_EQ(CardLabels(), (std::vector<std::string>{"001", "Kowalski", "Jan", "Lipowa 1",
                                                      "Radom", "26-600", "brak", "001",
                                                      "Kowalski", "Jan", "Lipowa 1", "Radom",
                                                      "26-600", "brak"}));
    // Once a card is shown, Modify and the button after it are enabled.
    EXPECT_TRUE(Form1->RunTimeButtons()[ModifyCommand]->Enabled());
    EXPECT_TRUE(Form1->RunTimeButtons()[ModifyCommand + 1]->Enabled());
}

TEST_F(CardFormTest, SaveChecksOnlyTheLengthsOfPeselAndPostalCode)
{
    struct TRow
    {
        const char* Pesel;
        const char* Code;
        const char* Message; // "" when the card is saved
    };
    // Edits are filled with SetText, which bypasses the key filters, so values the filters would
    // stop still reach the save check. Empty fields are accepted. A seven-character code is
    // accepted, while a ten-digit PESEL or a five-character code is refused.
    const TRow Rows[] = {
        {"", "", ""},
        {"80010112345", "90-001", ""},
        {"8001011234", "", "Nieprawidłowy PESEL"},
        {"", "90001", "Nieprawidłowy Kod"},
        {"", "90-0011", ""},
        {"1", "9", "Nieprawidłowy PESEL"}, // both wrong: only the first message
    };
    Start();
    int Saved = 0;
    // All rows run in one session, so every accepted row adds one more card to the same file.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Pesel) + "/" + Row.Code);
        const std::size_t ShownBefore = Dialogs.Shown().size();
        const std::string FileBefore = TestUtil::ReadFile("data/pacjenci.ini");

        WithCardForm([&] {
            Form2->Edit2->SetText("Test");
            Form2->Edit4->SetText(Row.Pesel);
            Form2->Edit7->SetText(Row.Code);
            ClickControl(SaveButton(), 5, 5);
            if (*Row.Message) { // still open, everything as typed
                EXPECT_EQ(Form2->Edit4->Text(), Row.Pesel);
            }
        });

        if (*Row.Message) {
            EXPECT_FALSE(Closed);
            ASSERT_EQ(Dialogs.Shown().size(), ShownBefore + 1);
            EXPECT_EQ(Dialogs.Shown().back().Text, Row.Message);
            EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), FileBefore);
        } else {
            EXPECT_TRUE(Closed);
            EXPECT_EQ(Dialogs.Shown().size(), ShownBefore);
            ++Saved;
            // Each accepted row adds the next card, so the number shown is the save count printed
            // with three digits; after the second accepted row it is "002".
            EXPECT_EQ(Form1->Label60->Caption(), AnsiString(Format("%.3d", {Saved})));
        }
    }
}

TEST_F(CardFormTest, KeyFiltersLetThroughDigitsUpToTheirLengthAndBackspaceAlways)
{
    struct TRow
    {
        bool Pesel;
        const char* Typed;
        const char* Expected;
    };
    // Letters, '-' and spaces never reach the PESEL, which stops at 11 digits; Backspace works
    // even when the field is full, so "12345678901" minus two digits plus 5 gives "1234567895".
    // The postal code also takes '-' and stops at six characters.
    const TRow Rows[] = {
        {true, "12a-3 4", "1234"},
        {true, "123456789012", "12345678901"},
        {true, "12345678901\b\b5", "123456789" "5"},
        {false, "90-0a01", "90-001"},
        {false, "90-0011", "90-001"},
        {false, "90-001\b7", "90-007"},
    };
    Start();
    WithCardForm([&] {
        for (const TRow& Row : Rows) {
            SCOPED_TRACE(Row.Typed);
            TEdit* const Edit = Row.Pesel ? Form2->Edit4 : Form2->Edit7;
            Edit->SetText("");
            Type(Edit, Row.Typed);
            EXPECT_EQ(Edit->Text(), Row.Expected);
        }
    });
}

TEST_F(CardFormTest, ModifyShowsTheCardAndSavesItInPlace)
{
    // The store holds only card 002, and it is shown as the chosen card before Modify is clicked.
    Start("polski", CardFile);
    Form1->ShowChosenCard(LoadPatientByNumber(2));

    WithCardForm(
        [&] {
            EXPECT_EQ(Form2->Caption(), "Modyfikuj wpis");
            EXPECT_EQ(SaveButton()->Caption(), "Modyfikuj");
            EXPECT_EQ(Form2->Label1->Caption(), "002");
            EXPECT_TRUE(Form2->Label1->Visible());
            EXPECT_TRUE(Form2->Bevel1->Visible());
            EXPECT_EQ(Form2->Edit6->Text(), "Lublin");
            TStrings* const Notes = Form2->KxRichEdit1->Lines();
            ASSERT_EQ(Notes->Count(), 2);
            EXPECT_EQ(Notes->Strings(0), "ból kolana");
            EXPECT_EQ(Notes->Strings(1), "zabieg 1, 2");
            Form2->Edit2->SetText("Nowak-Kowalska");
            Notes->Add("trzecia");
            ClickControl(SaveButton(), 5, 5);
        },
        ModifyCommand);

    EXPECT_TRUE(Closed);
    // A card saved in place keeps its existing key order, with nc still before the notes, and the
    // added note is appended as n2.
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"),
              "[pacjent_002]\r\nnazw=Nowak-Kowalska\r\nimie=Anna\r\npesl=80010112345\r\n"
              "adrs=Polna 3\r\nmias=Lublin\r\nkodm=20-001\r\nuwag=alergia\r\nnc=3\r\n"
              "n0=b\xF3l kolana\r\nn1=zabieg 1, 2\r\nn2=trzecia\r\n");
    EXPECT_EQ(Form1->Label61->Caption(), "002");
    EXPECT_EQ(Form1->Label55->Caption(), "Nowak-Kowalska");
}

// Hand-edited card numbers that are not three digits: "Modyfikuj wpis" opens and saves the
// card of exactly the chosen number ("01" is not "001"; "0000" is a card, not a new one).
TEST_F(CardFormTest, ModifyTakesTheCardOfExactlyTheChosenNumber)
{
    const std::string Cards =
        "[pacjent_01]\r\nnazw=Jeden\r\nnc=0\r\n[pacjent_001]\r\nnazw=Zerojeden\r\nnc=0\r\n"
        "[pacjent_0000]\r\nnazw=Zera\r\nnc=0\r\n[pacjent_0001]\r\nnazw=Dwazera\r\nnc=0\r\n";
    struct TRow
    {
        const char* Number;
        const char* Surname;
    };
    const TRow Rows[] = {
        {"01", "Jeden"}, {"001", "Zerojeden"}, {"0000", "Zera"}, {"0001", "Dwazera"}};
    // Each row starts a fresh main form, and that form is deleted at the end of the row.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Number);
        Start("polski", Cards);
        // The chosen card is built by hand, so the number keeps exactly the form it has in the
        // file.
        _DANE Chosen;
        Chosen.nr = Row.Number;
        Chosen.nazw = Row.Surname;
        Form1->ShowChosenCard(Chosen);

        WithCardForm(
            [&] {
                EXPECT_EQ(Form2->Caption(), "Modyfikuj wpis");
                EXPECT_EQ(Form2->Label1->Caption(), Row.Number);
                EXPECT_EQ(Form2->Edit2->Text(), Row.Surname);
                Form2->Edit2->SetText("Nowe");
                ClickControl(SaveButton(), 5, 5);
            },
            ModifyCommand);

        EXPECT_TRUE(Closed);
        const TIniFile Ini("./data/pacjenci.ini");
        // Still four sections: saving replaced the chosen card and created no new one.
        EXPECT_EQ(Ini.SectionNames().size(), 4u);
        for (const TRow& Other : Rows)
            EXPECT_EQ(Ini.ReadString("pacjent_" + AnsiString(Other.Number), "nazw", ""),
                      &Other == &Row ? "Nowe" : Other.Surname);
        EXPECT_EQ(Form1->Label60->Caption(), Row.Number);
        delete Form1;
        Form1 = nullptr;
    }
}

// A card gone from the file since it was chosen: the form says so as it opens and closes
// again, rather than standing open as an empty editor whose save cannot work.
TEST_F(CardFormTest, ModifyOfACardGoneSinceItWasChosenSaysSoAndCloses)
{
    Start("english", CardFile);
    Form1->ShowChosenCard(LoadPatientByNumber(2));
    // The file is rewritten after the choice, so card 002 is no longer in it when Modify is
    // clicked.
    TestUtil::WriteFile("data/pacjenci.ini", "[pacjent_001]\r\nnazw=Inny\r\nnc=0\r\n");
    bool StayedOpen = false;
    // Closes the card form if it opened anyway. Since the form is not expected to open, no modal
    // loop runs this action, and ProcessMessages below has to run it.
    PostTestAction([&] {
        StayedOpen = Form2 != nullptr;
        if (Form2)
            Form2->Close();
    });

    ClickControl(Form1->RunTimeButtons()[ModifyCommand], 10, 10);
    Application->ProcessMessages(); // runs the action above when no form waited for it

    EXPECT_FALSE(StayedOpen);
    EXPECT_EQ(Form2, nullptr);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "The entry does not exist !");
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), "[pacjent_001]\r\nnazw=Inny\r\nnc=0\r\n");
    // Timer8 is enabled again after the failed open.
    EXPECT_TRUE(Form1->Timer8->Enabled()); // the link is watched again
}

TEST_F(CardFormTest, StoreFailureIsShownTranslatedAndKeepsFormAndDashboard)
{
    std::string Full; // every number taken
    // Cards 001 to 999 take every three-digit number, so the store has room for no new card.
    for (int Number = 1; Number <= 999; ++Number)
        Full += Format("[pacjent_%.3d]\r\nnazw=X\r\nnc=0\r\n", {Number}).StdString();
    Start("english", Full);
    const std::vector<std::string> LabelsBefore = CardLabels();

    WithCardForm([&] {
        Form2->Edit2->SetText("Nowy");
        ClickControl(SaveButton(), 5, 5);
        // After the failure the form is still open with the typed surname, and no card number is
        // shown.
        EXPECT_EQ(Form2->Edit2->Text(), "Nowy");
        EXPECT_FALSE(Form2->Label1->Visible());
    });

    EXPECT_FALSE(Closed);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "The card file is full !");
    EXPECT_EQ(CardLabels(), LabelsBefore);
    // No card was shown in this session, so Modify stays disabled.
    EXPECT_FALSE(Form1->RunTimeButtons()[ModifyCommand]->Enabled());
}

// A card file the system refuses to write (its journal's name is taken by a folder): adding
// and modifying both keep the form open as typed, show the translated error and change neither
// the file nor the dashboard.
TEST_F(CardFormTest, WriteFailureIsShownTranslatedAndKeepsFormFileAndDashboard)
{
    for (const int Command : {AddCommand, ModifyCommand}) {
        SCOPED_TRACE(Command);
        Start("english", CardFile);
        Form1->ShowChosenCard(LoadPatientByNumber(2));
        // A folder under the journal's name makes every write of the card file fail.
        std::filesystem::create_directory("data/pacjenci.ini.jnl");
        const std::vector<std::string> LabelsBefore = CardLabels();
        const std::size_t ShownBefore = Dialogs.Shown().size();

        WithCardForm(
            [&] {
                Form2->Edit2->SetText("Zmieniony");
                Type(Form2->KxRichEdit1, "nowa\rnotatka");
                const AnsiString Notes = Form2->KxRichEdit1->Lines()->Text();
                ASSERT_NE(Notes.Pos("nowa\r\nnotatka"), 0);
                ClickControl(SaveButton(), 5, 5);
                EXPECT_EQ(Form2->Edit2->Text(), "Zmieniony");
                EXPECT_EQ(Form2->KxRichEdit1->Lines()->Text(), Notes);
                // The card number label is visible only when an existing card is being modified.
                EXPECT_EQ(Form2->Label1->Visible(), Command == ModifyCommand);
            },
            Command);

        EXPECT_FALSE(Closed);
        ASSERT_EQ(Dialogs.Shown().size(), ShownBefore + 1);
        EXPECT_EQ(Dialogs.Shown().back().Text, "Cannot write the file ./data/pacjenci.ini !");
        EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), CardFile);
        EXPECT_EQ(LoadPatientByNumber(2).nazw, "Nowak"); // nothing half-written stays in memory
        EXPECT_EQ(LoadPatientByNumber(1).nazw, "");
        EXPECT_EQ(CardLabels(), LabelsBefore);
        // The folder is removed and the main form deleted, so the next command starts from a clean
        // state.
        std::filesystem::remove("data/pacjenci.ini.jnl");
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(CardFormTest, NotesTakeTheThemeColoursLoadedAndTyped)
{
    Start("polski", CardFile);
    Form1->ShowChosenCard(LoadPatientByNumber(2));
    // The theme colours are globals, so they are saved here and restored after the form closes;
    // the checks use EXPECT, so the restore always runs.
    const TColor OldFace = ThemeColor1;
    const TColor OldText = ThemeColor3;
    ThemeColor1 = 0x202020;
    ThemeColor3 = 0x00C0FF;

    WithCardForm(
        [&] {
            TKxRichEdit* const Notes = Form2->KxRichEdit1;
            // Puts the caret at the start of the second note line, so the typed 'x' joins loaded
            // text and must take the same attributes.
            Notes->SetSelStart(Notes->GetLineIndex(1));
            Type(Notes, "x");
            EXPECT_EQ(Notes->Lines()->Strings(1), "xzabieg 1, 2");
            EXPECT_EQ(Notes->Color(), TColor(0x202020));
            // Checks the first loaded character and then the typed 'x'; both must carry the theme
            // text colour, Verdana and size 10.
            for (int At : {0, Notes->GetLineIndex(1)}) { // loaded, then typed
                SCOPED_TRACE(At);
                Notes->SetSelStart(At);
                Notes->SetSelLength(1);
                EXPECT_EQ(Notes->SelAttributes()->Color(), TColor(0x00C0FF));
                EXPECT_EQ(Notes->SelAttributes()->Name(), "Verdana");
                EXPECT_EQ(Notes->SelAttributes()->Size(), 10);
            }
        },
        ModifyCommand);
    ThemeColor1 = OldFace;
    ThemeColor3 = OldText;
}

TEST_F(CardFormTest, ExitClosesWithoutSaving)
{
    Start();

    WithCardForm([&] {
        Form2->Edit2->SetText("Kowalski");
        ClickControl(ExitButton(), 5, 5);
    });

    EXPECT_TRUE(Closed);
    EXPECT_EQ(TestUtil::ReadFile("data/pacjenci.ini"), "");
    // Nothing was saved, so the file stays empty and the number shows "000", meaning no card.
    EXPECT_EQ(Form1->Label60->Caption(), "000");
}

// The design's layout at 1024 x 768, where the scales are 1.
TEST_F(CardFormTest, At1024TheFormIsHalfTheScreenWithTheButtonsAtTheBottom)
{
    Start();

    WithCardForm([&] {
        // A 512 x 512 form centred on 1024 x 768 starts at (1024 - 512) / 2 = 256 and (768 - 512)
        // / 2 = 128.
        EXPECT_EQ(Form2->BoundsRect(), Bounds(256, 128, 512, 512));
        EXPECT_EQ(ExitButton()->Left(), 411);
        EXPECT_EQ(ExitButton()->Top(), 457);
        EXPECT_EQ(SaveButton()->Left(), 10);
        EXPECT_EQ(Form2->Edit4->Width(), 130); // the PESEL edit's correction at 1024
        EXPECT_EQ(Form2->Label3->Left(), 315);
        EXPECT_EQ(Form2->KxRichEdit1->BoundsRect(), Bounds(80, 205, 409, 242));
    });
}

// A language the form has no offsets for, with longer captions, takes the English offsets; a
// caption that would reach into its edit moves left with its column, and where the column has
// no room left its edits give way. A saved language that the list does not offer leaves the
// design's Polish captions, with their offsets.
TEST_F(CardFormTest, AnotherLanguageKeepsEveryCaptionReadable)
{
    // Builds the German file from english.lng by replacing, for each Form2 label, the text after
    // "Caption=" up to the end of that line.
    std::string German = Shipped("english.lng");
    for (const auto& [Key, Caption] : {std::pair{"Label2", "Nachname"},
                                       {"Label3", "Vorname"},
                                       {"Label5", "Anschrift"},
                                       {"Label6", "Wohnort"},
                                       {"Label7", "Postleitzahl"},
                                       {"Label8", "Bemerkungen"},
                                       {"Label9", "Notizen"}}) {
        const std::string Line = "Form2." + std::string(Key) + ".Caption=";
        const std::size_t At = German.find(Line) + Line.size();
        German.replace(At, German.find('\r', At) - At, Caption);
    }
    TestUtil::WriteFile("deutsch.lng", German);
    // Lists three languages; "czesky" is left out, so choosing it must fall back to the design's
    // captions.
    TestUtil::WriteFile("setup.ini", "[Languages]\r\npolski=1\r\nenglish=1\r\ndeutsch=1\r\n");

    struct TRow
    {
        const char* Language;
        int Width;
        int Height;
        const char* Remarks; // Label8's caption
    };
    const TRow Rows[] = {
        {"deutsch", 640, 480, "Bemerkungen"},
        {"deutsch", 1024, 768, "Bemerkungen"},
        {"czesky", 640, 480, "Uwagi"}, // not offered
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Language) + " " + std::to_string(Row.Width));
        UseScreen(Row.Width, Row.Height);
        Start(Row.Language, CardFile);
        Form1->ShowChosenCard(LoadPatientByNumber(2));

        WithCardForm(
            [&] {
                EXPECT_EQ(Form2->Label8->Caption(), Row.Remarks);
                ExpectReadableLayout();
                // Screenshots are taken only when a screenshot folder is set; the layout checks
                // always run.
                if (const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS")) {
                    ASSERT_TRUE(RenderToPng(Form2, Format("%s/card-%s-%dx%d.png",
                                                          {Folder, Row.Language, Row.Width,
                                                           Row.Height})));
                }
            },
            ModifyCommand);
        delete Form1;
        Form1 = nullptr;
    }
}

// The form at the four screen classes in both languages, for a person to look at
// (VONTERAX_SCREENSHOTS), with a card whose notes wrap.
TEST_F(CardFormTest, FitsEachScreenClassInBothLanguages)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    // Without a folder the screenshots still go to the working directory, so rendering is tested
    // either way.
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    const std::pair<int, int> Screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const char* Language : {"polski", "english"}) {
        for (const auto& [Width, Height] : Screens) {
            SCOPED_TRACE(std::string(Language) + " " + std::to_string(Width));
            UseScreen(Width, Height);
            Start(Language, PictureCardFile);
            Form1->ShowChosenCard(LoadPatientByNumber(2));

            WithCardForm(
                [&] {
                    ExpectReadableLayout();
                    // The wrapping note still counts as one line, so four notes give four lines.
                    EXPECT_EQ(Form2->KxRichEdit1->Lines()->Count(), 4);
                    if (std::string(Language) == "english") {
                        EXPECT_EQ(Form2->Caption(), "Modify entry");
                        EXPECT_EQ(Form2->Label2->Caption(), "Surname");
                        EXPECT_EQ(SaveButton()->Caption(), "Modify");
                    }
                    // Every language and screen pair writes its own picture, named by language and
                    // size.
                    ASSERT_TRUE(RenderToPng(Form2, Prefix + "card-" + Language + "-" +
                                                       IntToStr(Width) + "x" + IntToStr(Height) +
                                                       ".png"));
                },
                ModifyCommand);
            delete Form1;
            Form1 = nullptr;
        }
    }
}

} // namespace
