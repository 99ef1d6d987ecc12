/*
 * Runs the main form through its start, its language switching, its settings controls, its runtime
 * buttons and its shutdown. Each test works in an empty working directory with scripted dialogs.
 * The fixture swaps in an application object of its own and a 1024 x 768 screen before each test,
 * and restores both afterwards. Start must therefore run inside a test, and a test that deletes
 * Form1 itself must set it to null before starting again. Expected texts come from the shipped
 * resource files, copied in by InstallShippedLanguages, or from settings and language files
 * written inline.
 */
#include "console/Main.h"

#include "components/Lang.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "forms/Addfile.h"
#include "forms/Baza.h"
#include "forms/Stat.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The exact konf.ini text that a first start and a restore of defaults both leave, with CRLF line
// ends. Tests compare the whole file against it, so any change of key order, spacing or line end
// breaks them. Color1 is the decimal form of 0xFFFBF0: 0xFFFFFF is 16777215, and 16777215 - 0x40F
// (1039) = 16776176.
const std::string DefaultSettings = "[Setup]\r\n"
                                    "Port=COM1\r\n"
                                    "Time=8\r\n"
                                    "Language=polski\r\n"
                                    "Color1=16776176\r\n"
                                    "Color2=12639424\r\n"
                                    "Color3=0\r\n";

// A setup.ini body that offers two languages, polski before english, so LangBox gets polski at
// index 0 and english at index 1.
const std::string TwoLanguages = "[Languages]\r\npolski=1\r\nenglish=1\r\n";

// Reads a file from the source tree's resources folder, the versions the program ships.
std::string Shipped(const std::string& Name)
{
    return TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name);
}

// The form looks for these three files in the working directory. Without setup.ini, LangBox stays
// empty. The tests assume the shipped setup.ini lists polski before english, since they take index
// 1 as English.
void InstallShippedLanguages()
{
    for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
        TestUtil::WriteFile(Name, Shipped(Name));
}

// Each test starts the main form as the program does, in the test's own empty directory, with
// an application object of its own (so a Terminate does not carry over) and scripted dialogs.
class MainFormTest : public testing::Test
{
protected:
    // The new application copies the host's hooks so that dialogs and other host calls keep
    // working, with one exception below. The fixed screen size is what the layout sizes in
    // RunTimeButtonsStandWhereTheCardPanelsNeedThem depend on.
    void SetUp() override
    {
        FSaved = Application;
        FOwn = std::make_unique<TApplication>(nullptr);
        FOwn->Hooks() = FSaved->Hooks();
        // Minimize requests are counted instead of carried out, so the minimize test can see the
        // click arrive.
        FOwn->Hooks().Minimize = [this] { ++Minimized; };
        Application = FOwn.get();
        SetTestScreenSize(1024, 768);
        // LiveCurrent decides whether exit asks before quitting, so every test starts with it at
        // zero.
        LiveCurrent = 0;
    }

    // Order matters here. Resetting the owned application frees the form it created, so Form1 is
    // set to null only after that, and the saved application is put back last.
    void TearDown() override
    {
        FOwn.reset(); // frees the main form
        Form1 = nullptr;
        Application = FSaved;
        SetTestScreenSize(0, 0);
        LiveCurrent = 0;
    }

    // Creates the main form the way the program's start does. The form lands in the global Form1.
    void Start() { Application->CreateForm(Form1); }

    // The form's caption texts by component name (what a language file may change).
    std::map<std::string, std::string> Captions() const
    {
        // Each entry of the language component's path list is a dotted path such as
        // Form1.RadioButton1.Caption. The first GetFirstPart takes off the form name and the
        // second takes off the component name, which leaves the property name in Path. The map is
        // keyed by component name alone, so a component with two listed properties keeps only the
        // last one read.
        std::map<std::string, std::string> Result;
        TStrings* const Paths = Form1->Language1->Properties();
        for (int i = 0; i < Paths->Count(); ++i) {
            AnsiString Path = Paths->Strings(i);
            AnsiString Form;
            AnsiString Component;
            TLanguage::GetFirstPart(Path, Form);
            TLanguage::GetFirstPart(Path, Component);
            TComponent* const Found = Form1->FindComponent(Component);
            // Paths of other forms, and paths whose component the main form lacks, are left out.
            if (Form == "Form1" && Found)
                Result[Component.StdString()] = GetStrProp(Found, Path).StdString();
        }
        return Result;
    }

    // Records each dialog the form shows (Shown) and answers it with what Answer, AnswerColor or
    // CancelColor queued.
    TScriptedDialogs Dialogs;
    int Minimized = 0;

private:
    TApplication* FSaved = nullptr;
    std::unique_ptr<TApplication> FOwn;
};

TEST_F(MainFormTest, FirstStartWritesTheSixDefaultsAndMakesTheDataFolder)
{
    const mode_t Saved = umask(022); // the usual one, which leaves folders readable by all
    Start();
    umask(Saved);

    EXPECT_EQ(TestUtil::ReadFile("konf.ini"), DefaultSettings);
    EXPECT_TRUE(std::filesystem::is_directory("data"));
    // Medical records: the folder is its owner's alone.
    EXPECT_EQ(std::filesystem::status("data").permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(Dialogs.Shown().empty());
    // With no setup.ini in the empty directory, no language is offered.
    EXPECT_EQ(Form1->LangBox->Items()->Count(), 0);
    EXPECT_EQ(Form1->Label6->Caption(), "ZAKRES");
    EXPECT_NE(TempList, nullptr);
    // This is the same value as Color1=16776176 in DefaultSettings.
    EXPECT_EQ(ThemeColor1, 0xFFFBF0);

    Form1->LangBoxChange(Form1->LangBox); // no language to choose: nothing happens
    // No language file is attached, so the form keeps its design texts.
    EXPECT_EQ(Form1->Language1->LanguageFile(), "");
    EXPECT_EQ(TestUtil::ReadFile("konf.ini"), DefaultSettings);
}

TEST_F(MainFormTest, LaterStartReadsTheSavedSettingsAndTranslatesTheForm)
{
    InstallShippedLanguages();
    const std::string Saved = "[Setup]\r\nPort=/dev/ttyUSB0\r\nTime=3\r\nLanguage=english\r\n"
                              "Color1=1193046\r\nColor2=255\r\nColor3=65280\r\n";
    TestUtil::WriteFile("konf.ini", Saved);

    Start();

    // The saved language is english, so the settings file is written back unchanged.
    EXPECT_EQ(TestUtil::ReadFile("konf.ini"), Saved); // rewritten with the same language only
    EXPECT_EQ(Form1->LangBox->ItemIndex(), 1);
    // The file name is the working directory, the chosen name and .lng.
    EXPECT_EQ(Form1->Language1->LanguageFile(), "./english.lng");
    // 1193046 in the file is 0x123456: 1048576 + 131072 + 12288 + 1024 + 80 + 6.
    EXPECT_EQ(ThemeColor1, 0x123456);
    EXPECT_EQ(ThemeColor2, 255);
    EXPECT_EQ(ThemeColor3, 65280);
    EXPECT_EQ(Form1->Label6->Caption(), "RANGE");
    EXPECT_EQ(Form1->DynPanel1->ButtonCaption(), "Settings");
    EXPECT_EQ(Form1->Label49->Caption(), "no entry");
    EXPECT_EQ(Form1->Label55->Caption(), "no entry");
    EXPECT_EQ(Form1->RunTimeButtons().front()->Caption(), "Exit");
    // Titles are centred again over their frames once their width changed.
    EXPECT_EQ(Form1->Label12->Left(),
              Form1->Bevel4->Left() + (Form1->Bevel4->Width() - Form1->Label12->Width()) / 2);
}

TEST_F(MainFormTest, SavedLanguageThatIsNotOfferedLeavesTheFormPolish)
{
    // The rows are a name setup.ini does not list, a name that differs from a listed one only in
    // case, and an empty value. None of them selects an item.
    for (const char* Language : {"deutsch", "English", ""}) {
        SCOPED_TRACE(Language);
        InstallShippedLanguages();
        TestUtil::WriteFile("konf.ini", "[Setup]\r\nLanguage=" + std::string(Language) + "\r\n");

        Start();

        EXPECT_EQ(Form1->LangBox->ItemIndex(), -1);
        EXPECT_EQ(Form1->Language1->LanguageFile(), "");
        EXPECT_EQ(Form1->Label6->Caption(), "ZAKRES");
        EXPECT_EQ(Form1->RunTimeButtons().front()->Caption(), "Wyjście");
        EXPECT_EQ(Form1->TranslateText("brak wpisu"), "brak wpisu");
        // The next round's Start creates a new form. Setting Form1 to null also keeps TearDown
        // from touching a deleted form.
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(MainFormTest, LanguageListHoldsTheKeyNamesOfSetupIniInFileOrder)
{
    // The list is built from key names only. The [Other] section and the line starting with ';'
    // add nothing. english=0 and polski= are still listed whatever their values.
    TestUtil::WriteFile("setup.ini", "[Other]\r\nczech=1\r\n[Languages]\r\nenglish=0\r\n"
                                     ";deutsch=1\r\npolski=\r\n");

    Start();

    ASSERT_EQ(Form1->LangBox->Items()->Count(), 2);
    EXPECT_EQ(Form1->LangBox->Items()->Strings(0), "english");
    EXPECT_EQ(Form1->LangBox->Items()->Strings(1), "polski");
    EXPECT_EQ(Form1->LangBox->ItemIndex(), 1); // the default language is offered
}

TEST_F(MainFormTest, PolishAfterEnglishGivesBackTheDesignTexts)
{
    InstallShippedLanguages();
    Start();
    // Taken before any switch, with no konf.ini present, so these are the Polish design texts.
    const auto Design = Captions();

    // With the shipped setup.ini, index 1 is english and index 0 is polski.
    Form1->LangBox->SetItemIndex(1);
    Form1->LangBoxChange(Form1->LangBox);
    const auto English = Captions();
    Form1->LangBox->SetItemIndex(0);
    Form1->LangBoxChange(Form1->LangBox);

    EXPECT_EQ(Captions(), Design);
    EXPECT_NE(English, Design);
    EXPECT_EQ(Form1->RunTimeButtons().back()->Caption(), "Zeruj");
    // Switching back saves the choice, so the settings file names polski again.
    EXPECT_NE(TestUtil::ReadFile("konf.ini").find("Language=polski\r\n"), std::string::npos);
}

TEST_F(MainFormTest, LanguageSwitchRecaptionsEveryButtonAndCentresTheTitlesAgain)
{
    InstallShippedLanguages();
    Start();
    struct TRow
    {
        const char* Name;
        const char* Polish;
        const char* English;
    };
    const TRow Rows[] = {
        {"IAeverButton1", "Wyjście", "Exit"},
        {"IAeverButton2", "Minimalizuj", "Minimize"},
        {"IAeverButton3", "Modyfikuj wpis", "Modify entry"},
        {"IAeverButton10", "Modyfikuj wpis", "Modify entry"},
        {"IAeverButton4", "Statystyka", "Statistics"},
        {"IAeverButton8", "Statystyka", "Statistics"},
        {"IAeverButton5", "Dodaj wpis", "Add entry"},
        {"IAeverButton7", "Dodaj wpis", "Add entry"},
        {"IAeverButton6", "Wybierz wpis", "Choose entry"},
        {"IAeverButton9", "Wybierz wpis", "Choose entry"},
        {"IAeverButton12", "Zeruj", "Clear"},
        {"IAeverButton11", "Zeruj", "Clear"},
    };
    std::map<std::string, TBitBtnWithColor*> Buttons;
    for (TBitBtnWithColor* Button : Form1->RunTimeButtons())
        Buttons[Button->Name().StdString()] = Button;
    // Every runtime button must have a row, so a button added or renamed makes the test fail.
    ASSERT_EQ(Buttons.size(), std::size(Rows));
    TForm1* const F = Form1;
    TLabel* const Titles[] = {F->Label12, F->Label16, F->Label20, F->Label30,
                              F->Label29, F->Label32, F->Label5};

    for (const bool English : {true, false}) {
        SCOPED_TRACE(English);
        for (TLabel* Title : Titles) // off their places: the switch must put them back
            Title->SetLeft(Title->Left() + 7);
        // The item is chosen by name, so the test does not depend on the order in setup.ini.
        F->LangBox->SetItemIndex(F->LangBox->Items()->IndexOf(English ? "english" : "polski"));
        F->LangBoxChange(F->LangBox);

        for (const TRow& Row : Rows) {
            SCOPED_TRACE(Row.Name);
            ASSERT_EQ(Buttons.count(Row.Name), 1u);
            const AnsiString Expected = English ? Row.English : Row.Polish;
            EXPECT_EQ(Buttons[Row.Name]->Caption(), Expected);
        }
        // Centring over a frame: with a frame at Left 100 and Width 200 and a title 80 wide, the
        // title goes to 100 + (200 - 80) / 2 = 160. The division is integer division, so an odd
        // difference rounds down.
        const std::pair<TLabel*, TControl*> OverFrames[] = {
            {F->Label12, F->Bevel4}, {F->Label16, F->Bevel5}, {F->Label20, F->Bevel7}};
        for (const auto& [Title, Frame] : OverFrames)
            EXPECT_EQ(Title->Left(), Frame->Left() + (Frame->Width() - Title->Width()) / 2)
                << Title->Name().c_str();
        // The treatment panel's titles stand in the room left of the meters.
        for (TLabel* Title : {F->Label30, F->Label29, F->Label32})
            EXPECT_EQ(Title->Left(), (F->KPanelMvGrad11->Left() - Title->Width()) / 2)
                << Title->Name().c_str();
        // Label5 sits immediately right of StaticText12.
        EXPECT_EQ(F->Label5->Left(), F->StaticText12->Left() + F->StaticText12->Width());
    }
}

// Every path a language file names on the main form takes the file's text; the paths whose
// component the form does not have are listed, so that a renamed control is noticed.
TEST_F(MainFormTest, LanguageSwitchSetsEveryPathOfTheMainFormFromTheFile)
{
    InstallShippedLanguages();
    Start();
    TStrings* const Paths = Form1->Language1->Properties();
    // 68 paths in all, of which 40 are checked on the main form, 2 are missing and 26 belong to
    // other forms.
    ASSERT_EQ(Paths->Count(), 68);

    for (const char* Language : {"english", "polski"}) {
        SCOPED_TRACE(Language);
        // The language file is read directly as the source of the expected texts.
        const TIniFile File(std::string("./") + Language + ".lng");
        // What each path shows before the switch: an empty text in the file leaves it so.
        std::map<std::string, AnsiString> Before;
        std::vector<std::string> Missing;
        std::vector<std::string> Checked;
        // Puts what is left of the path, the property name, into Property. It returns the
        // component only for a main form path whose component exists.
        const auto Resolve = [&](int i, AnsiString& Property) -> TComponent* {
            Property = Paths->Strings(i);
            AnsiString Form;
            AnsiString Component;
            TLanguage::GetFirstPart(Property, Form);
            TLanguage::GetFirstPart(Property, Component);
            return Form == "Form1" ? Form1->FindComponent(Component) : nullptr;
        };
        for (int i = 0; i < Paths->Count(); ++i) {
            AnsiString Property;
            // This snapshot is what an empty translation must leave in place.
            if (TComponent* const Found = Resolve(i, Property))
                Before[Paths->Strings(i).StdString()] = GetStrProp(Found, Property);
        }

        Form1->LangBox->SetItemIndex(Form1->LangBox->Items()->IndexOf(Language));
        Form1->LangBoxChange(Form1->LangBox);

        for (int i = 0; i < Paths->Count(); ++i) {
            const std::string Path = Paths->Strings(i).StdString();
            SCOPED_TRACE(Path);
            AnsiString Property;
            TComponent* const Found = Resolve(i, Property);
            if (!Found) {
                // Checks for the Form1. prefix, so only main form paths without a component count
                // as missing. Paths of other forms are skipped silently.
                if (Path.rfind("Form1.", 0) == 0)
                    Missing.push_back(Path);
                continue;
            }
            // Both shipped files keep the path texts in their Translations section, keyed by the
            // full dotted path.
            const AnsiString Text = File.ReadString("Translations", Path, "");
            EXPECT_EQ(GetStrProp(Found, Property), Text.IsEmpty() ? Before[Path] : Text);
            Checked.push_back(Path);
        }
        // The card search's two choices have their paths on the main form, which has neither.
        EXPECT_EQ(Missing, (std::vector<std::string>{"Form1.RadioButton1.Caption",
                                                      "Form1.RadioButton2.Caption"}));
        EXPECT_EQ(Checked.size(), 40u);
    }
}

TEST_F(MainFormTest, ShippedLanguageFilesCoverEveryPathAndMessage)
{
    InstallShippedLanguages();
    Start();
    const TIniFile English("./english.lng");
    const TIniFile Polish("./polski.lng");
    TStrings* const Paths = Form1->Language1->Properties();

    ASSERT_EQ(Paths->Count(), 68);
    for (int i = 0; i < Paths->Count(); ++i) {
        SCOPED_TRACE(Paths->Strings(i).StdString());
        // Each path must be present in both files, even one whose text stays the same.
        EXPECT_TRUE(English.ValueExists("Translations", Paths->Strings(i)));
        EXPECT_TRUE(Polish.ValueExists("Translations", Paths->Strings(i)));
    }
    for (const char* Message :
         {"Trwa rejestracja zabiegu ! - Zamknąć program ?", "Wyjście", "Minimalizuj",
          "Modyfikuj wpis", "Statystyka", "Dodaj wpis", "Wybierz wpis", "Zeruj", "brak wpisu",
          "Nie można zapisać ustawień w pliku konf.ini ! Zmiany nie zostaną zachowane.",
          "Nie można utworzyć katalogu data ! Zabiegi nie będą zapisywane.",
          "Unable to write to %s", "Zabieg nie jest zapisywany !", "Kartoteka jest pełna !",
          "Trwa rejestracja zabiegu tego pacjenta !", "Wpis nie istnieje !",
          "Unable to delete %s",
          "Usunąć wpis %s %s ? Liczba zabiegów, które zostaną usunięte: %s.",
          "Wpisu 000 nie można usunąć: jego plik zawiera zabiegi zapisane bez wybranego wpisu !",
          "&Tak", "&Nie", "Anuluj", "&Przerwij", "&Ponów próbę", "&Ignoruj", "&Wszystkie",
          "N&ie dla wszystkich", "T&ak dla wszystkich", "&Pomoc", "Norm.", "Odw."}) {
        SCOPED_TRACE(Message);
        // The Messages section is keyed by the text as the code writes it, mostly in Polish. The
        // English translation of each must exist and must differ from its key.
        const AnsiString Translation = English.ReadString("Messages", Message, "");
        EXPECT_FALSE(Translation.IsEmpty());
        EXPECT_NE(Translation, Message);
    }
}

TEST_F(MainFormTest, TranslateTextFollowsTheLanguageFile)
{
    Start();
    // With no language file attached, the text comes back as given.
    EXPECT_EQ(Form1->TranslateText("Zeruj"), "Zeruj"); // no language chosen

    TestUtil::WriteFile("english.lng", "[Messages]\r\nZeruj=Clear\r\nBrak transmisji !=No link !\r\n");
    TestUtil::WriteFile("setup.ini", "[Languages]\r\nEnglish=1\r\n");
    // LangBox was filled at start from a directory without setup.ini, so the item is added by
    // hand.
    Form1->LangBox->Items()->Add("English");
    Form1->LangBox->SetItemIndex(0);
    Form1->LangBoxChange(Form1->LangBox);

    EXPECT_EQ(Form1->Language1->LanguageFile(), "./english.lng"); // lower-cased
    EXPECT_EQ(Form1->TranslateText("Zeruj"), "Clear");
    EXPECT_EQ(Form1->TranslateText("Brak transmisji !"), "No link !");
    EXPECT_EQ(Form1->TranslateText("Brak transmisji!"), "Brak transmisji!"); // one blank less
    TestUtil::WriteFile("english.lng", "[Messages]\r\nZeruj=Reset\r\n");
    EXPECT_EQ(Form1->TranslateText("Zeruj"), "Reset"); // the edit counts at the next call
    std::filesystem::remove("english.lng");
    // Once the file is gone, the text falls back to the key.
    EXPECT_EQ(Form1->TranslateText("Zeruj"), "Zeruj");
}

TEST_F(MainFormTest, UnwritableSettingsAreReportedOnceAndTheStartGoesOn)
{
    std::filesystem::create_directory("konf.ini"); // no file can be made under this name
    TestUtil::WriteFile("setup.ini", TwoLanguages);

    Start();

    // Only the settings warning appears. The data folder is still made, as the checks below show.
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Text,
              "Nie można zapisać ustawień w pliku konf.ini ! Zmiany nie zostaną zachowane.");
    EXPECT_EQ(Dialogs.Shown()[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(Form1->LangBox->ItemIndex(), 0); // the default language, chosen all the same
    EXPECT_NE(TempList, nullptr);
    EXPECT_EQ(Form1->RunTimeButtons().size(), 12u);
    EXPECT_TRUE(std::filesystem::is_directory("data"));

    Form1->LangBox->SetItemIndex(1);
    Form1->LangBoxChange(Form1->LangBox); // fails to save again, silently
    EXPECT_EQ(Dialogs.Shown().size(), 1u);
}

TEST_F(MainFormTest, DataFolderThatCannotBeMadeIsReportedInTheChosenLanguage)
{
    InstallShippedLanguages();
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nLanguage=english\r\n");
    // A file named data stands where the folder must be made.
    TestUtil::WriteFile("data", "a file in the folder's place");

    Start();

    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // The message comes in English, so the saved language is loaded before the folder is
    // attempted.
    EXPECT_EQ(Dialogs.Shown()[0].Text,
              "Cannot create the data folder ! Treatments will not be recorded.");
    EXPECT_EQ(Form1->Label6->Caption(), "RANGE");
}

TEST_F(MainFormTest, RunTimeButtonsStandWhereTheCardPanelsNeedThem)
{
    Start();
    // Sizes and fonts as the layout gives them on a 1024 x 768 screen: the creation's design
    // sizes, the exit buttons 25 and the card buttons 15 or 20 wider.
    struct TRow
    {
        const char* Name;
        const char* Caption;
        TWinControl* Parent;
        int Width, Height, FontSize;
        bool Enabled;
    };
    const TRow Rows[] = {
        {"IAeverButton1", "Wyjście", Form1->KPanelMvGrad1, 116, 33, 12, true},
        {"IAeverButton2", "Minimalizuj", Form1->KPanelMvGrad1, 116, 33, 12, true},
        {"IAeverButton3", "Modyfikuj wpis", Form1->KPanelMvGrad10, 122, 25, 10, false},
        {"IAeverButton10", "Modyfikuj wpis", Form1->DynPanel2, 99, 25, 8, false},
        {"IAeverButton4", "Statystyka", Form1->KPanelMvGrad10, 122, 25, 10, true},
        {"IAeverButton8", "Statystyka", Form1->DynPanel2, 99, 25, 8, true},
        {"IAeverButton5", "Dodaj wpis", Form1->KPanelMvGrad10, 122, 25, 10, true},
        {"IAeverButton7", "Dodaj wpis", Form1->DynPanel2, 99, 25, 8, true},
        {"IAeverButton6", "Wybierz wpis", Form1->KPanelMvGrad10, 122, 25, 10, true},
        {"IAeverButton9", "Wybierz wpis", Form1->DynPanel2, 99, 25, 8, true},
        {"IAeverButton12", "Zeruj", Form1->KPanelMvGrad10, 59, 25, 10, true},
        {"IAeverButton11", "Zeruj", Form1->DynPanel2, 59, 25, 8, true},
    };
    // The order of this list matters. Other tests pick buttons by index: 0 is exit, 1 is minimize,
    // 2 and 3 are modify, and 10 is the clear button on KPanelMvGrad10.
    const std::vector<TBitBtnWithColor*> Buttons = Form1->RunTimeButtons();

    ASSERT_EQ(Buttons.size(), std::size(Rows));
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        const TRow& Row = Rows[i];
        TBitBtnWithColor* const Button = Buttons[i];
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(Button->Name(), Row.Name);
        EXPECT_EQ(Button->Owner(), nullptr); // out of reach of the language paths
        EXPECT_EQ(Button->Caption(), Row.Caption);
        EXPECT_EQ(Button->Parent(), Row.Parent);
        EXPECT_EQ(Button->Width(), Row.Width);
        EXPECT_EQ(Button->Height(), Row.Height);
        EXPECT_EQ(Button->Font()->Size(), Row.FontSize);
        EXPECT_EQ(Button->Enabled(), Row.Enabled);
        EXPECT_EQ(Button->Cursor(), crHandPoint);
        // Every button has a click handler attached.
        EXPECT_TRUE(Button->OnClick);
    }
}

TEST_F(MainFormTest, ExitWithoutCurrentQuitsWithoutAQuestion)
{
    Start();
    // Enabled first, so the test can see exit stop it.
    Form1->Timer15->SetEnabled(true);

    // Index 0 is the exit button.
    Form1->RunTimeButtons()[0]->Click();

    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_FALSE(Form1->Timer15->Enabled());
}

TEST_F(MainFormTest, ExitWhileCurrentFlowsAsksFirst)
{
    Start();
    LiveCurrent = 1;
    // The queued answer is consumed by the next dialog shown.
    Dialogs.Answer(IDNO);

    Form1->ExitClick(nullptr);

    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Text, "Trwa rejestracja zabiegu ! - Zamknąć program ?");
    EXPECT_EQ(Dialogs.Shown()[0].Caption, "Vonterax-3");
    // MB_TYPEMASK keeps only the button set, so any icon flags do not affect the check.
    EXPECT_EQ(Dialogs.Shown()[0].Flags & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_FALSE(Application->Terminated());

    Dialogs.Answer(IDYES);
    Form1->ExitClick(nullptr);
    EXPECT_TRUE(Application->Terminated());
}

// The question and its buttons speak the chosen language.
TEST_F(MainFormTest, ExitQuestionAndItsButtonsSpeakTheChosenLanguage)
{
    struct TRow
    {
        const char* Language;
        const char* Question;
        std::vector<std::string> Buttons;
    };
    const TRow Rows[] = {
        {"polski", "Trwa rejestracja zabiegu ! - Zamknąć program ?", {"&Tak", "&Nie"}},
        {"english", "A treatment is being recorded ! - Close the program ?", {"&Yes", "&No"}},
    };
    InstallShippedLanguages();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language);
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Row.Language +
                                            "\r\n");
        Start();
        // Current is flowing, so exit must ask.
        LiveCurrent = 1;

        Form1->ExitClick(nullptr);

        // Shown keeps the dialogs of earlier rounds, so the last one is this round's question.
        const TDialogRequest& Asked = Dialogs.Shown().back();
        EXPECT_EQ(Asked.Text, Row.Question);
        std::vector<std::string> Buttons;
        for (const TDialogButton& Button : Asked.Buttons)
            Buttons.push_back(Button.Caption.StdString());
        EXPECT_EQ(Buttons, Row.Buttons);
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(MainFormTest, MinimizeButtonMinimizesTheApplication)
{
    Start();

    // Index 1 is the minimize button.
    Form1->RunTimeButtons()[1]->Click();

    EXPECT_EQ(Minimized, 1);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(MainFormTest, ClearingTheCardShowsNoCardAndDisablesModify)
{
    InstallShippedLanguages();
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nLanguage=english\r\n");
    Start();
    Form1->Label60->SetCaption("007");
    Form1->Label49->SetCaption("Kowalski");
    Form1->Label52->SetCaption("Długa 5");
    Form1->Label26->SetCaption("12.34");
    Form1->Label27->SetCaption("40%");
    Form1->LEDMeter1->SetPosition(300);
    const std::vector<TBitBtnWithColor*> Buttons = Form1->RunTimeButtons();
    // Both modify buttons are enabled, so the test can see the clear turn them off.
    Buttons[2]->SetEnabled(true);
    Buttons[3]->SetEnabled(true);

    // The clear button on KPanelMvGrad10.
    Buttons[10]->Click();

    EXPECT_EQ(Form1->Label60->Caption(), "000");
    EXPECT_EQ(Form1->Label61->Caption(), "000");
    // The shown text is the English translation, because english was saved before the start.
    EXPECT_EQ(Form1->Label49->Caption(), "no entry");
    EXPECT_EQ(Form1->Label55->Caption(), "no entry");
    EXPECT_EQ(Form1->Label52->Caption(), "");
    EXPECT_EQ(Form1->Label57->Caption(), "");
    EXPECT_EQ(Form1->Label26->Caption(), "00.00");
    EXPECT_EQ(Form1->Label27->Caption(), "0%");
    EXPECT_EQ(Form1->LEDMeter1->Position(), 0);
    EXPECT_FALSE(Buttons[2]->Enabled());
    EXPECT_FALSE(Buttons[3]->Enabled());
}

TEST_F(MainFormTest, CardCommandsRestartTheWatchdogAndTheScanReArm)
{
    Start();
    // A card 001 in the patient file gives ModifyEntryClick an entry to open.
    TestUtil::WriteFile("data/pacjenci.ini", "[pacjent_001]\r\nnazw=A\r\nnc=0\r\n");
    Form1->Label60->SetCaption("001"); // a card to modify
    using THandler = void (TForm1::*)(TObject*);
    // Each handler opens one of the card or statistics forms.
    for (const THandler Handler : {&TForm1::AddEntryClick, &TForm1::ChooseEntryClick,
                                   &TForm1::ModifyEntryClick, &TForm1::StatisticsClick}) {
        // These are the opposite of the states expected afterwards, so the restore is visible:
        // Timer8 on and Timer15 off.
        Form1->Timer8->SetEnabled(true);
        Form1->Timer15->SetEnabled(false);
        bool StoppedMeanwhile = false;
        // The queued action runs during the handler's call. It records whether both timers were
        // stopped at that point, then closes whichever of Form2, Form3 or Form4 is open so that
        // the handler can return.
        PostTestAction([&] {
            StoppedMeanwhile = !Form1->Timer8->Enabled() && !Form1->Timer15->Enabled();
            for (TForm* Open : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form3),
                                static_cast<TForm*>(Form4)})
                if (Open)
                    Open->Close();
        });

        (Form1->*Handler)(nullptr);

        EXPECT_TRUE(StoppedMeanwhile);
        EXPECT_TRUE(Form1->Timer8->Enabled());
        EXPECT_TRUE(Form1->Timer15->Enabled());
        // Each form is freed and its global set back to null once closed.
        EXPECT_EQ(Form2, nullptr);
        EXPECT_EQ(Form3, nullptr);
        EXPECT_EQ(Form4, nullptr);
    }
}

TEST_F(MainFormTest, ShutdownFreesTheSharedListAndRestoresTheWorkingDirectory)
{
    const AnsiString Home = GetCurrentDir();
    Start();
    ASSERT_NE(TempList, nullptr);
    // The working directory is changed so that shutdown has something to restore.
    SetCurrentDir("data");

    delete Form1;
    Form1 = nullptr;

    // Deleting the form frees the shared list and sets the global back to null.
    EXPECT_EQ(TempList, nullptr);
    EXPECT_EQ(GetCurrentDir(), Home);
}

// Renders the dashboard as a 1024 x 768 screen shows it, in Polish and in English, for a
// person to look at; the pictures go to the folder named by VONTERAX_SCREENSHOTS when set.
TEST_F(MainFormTest, SavedTimeScaleSetsTheSliderWithinItsRange)
{
    struct TRow
    {
        const char* Saved;
        int Value;
    };
    // Saved values above 10 fall to 10 and values below 1 rise to 1. A value that is not a number
    // gives 8, the value DefaultSettings saves.
    const TRow Rows[] = {{"3", 3}, {"10", 10}, {"12", 10}, {"0", 1}, {"abc", 8}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Saved);
        TestUtil::WriteFile("konf.ini", "[Setup]\r\nTime=" + std::string(Row.Saved) + "\r\n");
        Start();

        EXPECT_EQ(Form1->KxSlider1->Value(), Row.Value);
        // The settings panel keeps its width whatever the slider value.
        EXPECT_EQ(Form1->DynPanel1->Width(), 116);
        // The slider's right edge stays inside its group box.
        EXPECT_LE(Form1->KxSlider1->BoundsRect().Right, Form1->GroupBox3->ClientWidth());
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(MainFormTest, RendersTheOpenSettingsWithTheClockAndSliderAtBothScreenSizes)
{
    InstallShippedLanguages();
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    // Written to the folder the environment variable names, otherwise to the working directory.
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    for (const auto& [Width, Height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        SCOPED_TRACE(Width);
        // Overrides the fixture's 1024 x 768 for this round.
        SetTestScreenSize(Width, Height);
        Start();
        // Opens the settings panel so the picture shows the slider.
        Form1->DynPanel1->SetExpand(true);
        const AnsiString Path =
            Prefix + "main-settings-" + IntToStr(Width) + "x" + IntToStr(Height) + ".png";

        ASSERT_TRUE(RenderToPng(Form1, Path));
        // At both sizes, the slider and the clock keep the parents the layout gives them.
        EXPECT_EQ(Form1->KxSlider1->Parent(), Form1->GroupBox3);
        EXPECT_EQ(Form1->KxClock1->Parent(), Form1->KPanelMvGrad6);
        delete Form1;
        Form1 = nullptr;
    }
}

// The time that FakeClock reports once it is installed as the form's source of the current time.
TDateTime FakeNow = 0;

TDateTime FakeClock()
{
    return FakeNow;
}

TEST_F(MainFormTest, MidnightShowsTheNewDateUnderTheClock)
{
    // The clock starts two seconds before midnight, and the test later moves it to one second
    // after.
    const TDateTime Day = EncodeDate(2026, 12, 31);
    FakeNow = Day + EncodeTime(23, 59, 58, 0);
    SetNowFunction(FakeClock);
    Start();
    ASSERT_EQ(Form1->StaticText13->Caption(), "2026-12-31");

    FakeNow = Day + 1 + EncodeTime(0, 0, 1, 0);
    // Polls until the form's own timer notices the new day and rewrites the date.
    const bool Refreshed =
        TestUtil::WaitFor([] { return Form1->StaticText13->Caption() == "2027-01-01"; });
    // The real clock is put back before the result is checked.
    SetNowFunction(nullptr);

    EXPECT_TRUE(Refreshed);
}

TEST_F(MainFormTest, RendersTheDashboardInBothLanguages)
{
    InstallShippedLanguages();
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Prefix = Folder ? AnsiString(Folder) + "/" : AnsiString("./");
    for (const char* Language : {"polski", "english"}) {
        SCOPED_TRACE(Language);
        TestUtil::WriteFile("konf.ini", "[Setup]\r\nLanguage=" + std::string(Language) + "\r\n");
        Start();
        const AnsiString Path = Prefix + "main-" + Language + ".png";

        ASSERT_TRUE(RenderToPng(Form1, Path));

        // The picture is loaded back to confirm it has the fixture's screen size.
        auto Shot = std::make_unique<TBitmap>();
        Shot->LoadFromFile(Path);
        EXPECT_EQ(Shot->Width(), 1024);
        EXPECT_EQ(Shot->Height(), 768);
        delete Form1;
        Form1 = nullptr;
    }
}

} // namespace

TEST_F(MainFormTest, StartReadsTheVersionFromTheProgramFile)
{
    Start();

    // Read from the program file at start, with the prefix kept as the major number and its dot.
    EXPECT_EQ(VersionText, "3.0");
    EXPECT_EQ(VersionPrefix, "3.");
}

TEST_F(MainFormTest, SliderSetsTheGraphStepItsLabelAndTheSavedTime)
{
    struct TRow
    {
        int ScreenHeight;
        int Position;
        unsigned Interval;
        const char* Seconds;
    };
    // On a 768 high screen, position 8 gives a 1000 ms graph step, 1 gives 50 and 10 gives 3000.
    // On a 600 high screen, position 8 gives 1250. The label shows 20, 1 and 60 seconds.
    const TRow Rows[] = {
        {768, 8, 1000, "20"}, {600, 8, 1250, "20"}, {768, 1, 50, "1"}, {768, 10, 3000, "60"}};
    for (const TRow& Row : Rows) {
        // The trace joins height and position, so 768 and 8 read as 76808.
        SCOPED_TRACE(Row.ScreenHeight * 100 + Row.Position);
        SetTestScreenSize(1024, Row.ScreenHeight);
        Start();

        Form1->KxSlider1->SetValue(Row.Position == 8 ? 3 : 8); // a change either way
        Form1->KxSlider1->SetValue(Row.Position);

        EXPECT_EQ(Form1->Timer6->Interval(), Row.Interval);
        EXPECT_EQ(Form1->Label5->Caption(), Row.Seconds);
        // The position itself is what gets saved as Time.
        EXPECT_EQ(TIniFile("konf.ini").ReadInteger("Setup", "Time", 0), Row.Position);
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(MainFormTest, ColourButtonKeepsAPickedColourAndIgnoresACancel)
{
    Start();
    const std::string Before = TestUtil::ReadFile("konf.ini");

    // The cancel leaves the colour, the button and the settings file as they were.
    Dialogs.CancelColor();
    Form1->BtnColor2->OnClick(Form1->BtnColor2);

    EXPECT_EQ(ThemeColor2, Settings::DefaultColor2);
    EXPECT_EQ(Form1->BtnColor2->Color(), Settings::DefaultColor2);
    EXPECT_EQ(TestUtil::ReadFile("konf.ini"), Before);

    Dialogs.AnswerColor(0x123456);
    Form1->BtnColor2->OnClick(Form1->BtnColor2);
    // A second button cancelled afterwards does not take the dialog's last colour either.
    Dialogs.CancelColor();
    Form1->BtnColor3->OnClick(Form1->BtnColor3);

    EXPECT_EQ(ThemeColor2, 0x123456);
    EXPECT_EQ(Form1->BtnColor2->Color(), 0x123456);
    // The panel gradient's end colour follows Color2.
    EXPECT_EQ(Form1->KPanelMvGrad1->EndColor(), 0x123456);
    EXPECT_EQ(ThemeColor3, Settings::DefaultColor3);
    EXPECT_EQ(TIniFile("konf.ini").ReadInteger("Setup", "Color2", 0), 0x123456);
    // The -1 fallback shows that Color3 is really saved as 0 and is not merely missing.
    EXPECT_EQ(TIniFile("konf.ini").ReadInteger("Setup", "Color3", -1), 0);
}

TEST_F(MainFormTest, RestoreDefaultsLeavesAFreshSettingsFileAndShowsIt)
{
    InstallShippedLanguages();
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=/dev/nothing\r\nTime=3\r\nLanguage=english\r\n"
                                    "Color1=255\r\nColor2=65280\r\nColor3=16711680\r\n");
    Start();
    ASSERT_EQ(Form1->Label6->Caption(), "RANGE");

    // Restoring defaults rewrites the file and also resets every control that shows a setting.
    Form1->DefBtn->OnClick(Form1->DefBtn);

    EXPECT_EQ(TestUtil::ReadFile("konf.ini"), DefaultSettings);
    EXPECT_EQ(Form1->KxSlider1->Value(), 8);
    EXPECT_EQ(Form1->Label5->Caption(), "20");
    // polski comes first in the shipped setup.ini, so the default language takes index 0.
    EXPECT_EQ(Form1->LangBox->ItemIndex(), 0);
    EXPECT_EQ(Form1->Label6->Caption(), "ZAKRES");
    EXPECT_EQ(ThemeColor1, Settings::DefaultColor1);
    EXPECT_EQ(Form1->BtnColor3->Color(), Settings::DefaultColor3);
    // The panel gradient's start colour follows Color1.
    EXPECT_EQ(Form1->KPanelMvGrad2->BeginColor(), Settings::DefaultColor1);
}

TEST_F(MainFormTest, ColourSwitchKeepsAnErrorLineRedAndRecoloursAnInformationLine)
{
    struct TRow
    {
        const char* Name;
        bool Error;
        TColor Expected;
    };
    const TRow Rows[] = {{"error", true, clRed}, {"information", false, 0x123456}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Start();
        // A port that cannot be opened shows an error on Label21 in red.
        if (Row.Error) { // a port that cannot be opened
            Form1->PortComboBox->Items()->Add("/dev/no-such-port");
            Form1->PortComboBox->SetItemIndex(Form1->PortComboBox->Items()->Count() - 1);
            Form1->PortComboBoxChange(Form1->PortComboBox);
        } else {
            // An information line uses ThemeColor3 as its text colour.
            Form1->Label21->Font()->SetColor(ThemeColor3);
            Form1->Label21->SetCaption("Szukanie urządzenia");
            Form1->Label21->SetVisible(true);
        }
        ASSERT_TRUE(Form1->Label21->Visible());

        // Color3 is set first, then Color1: the text colour follows Color3 and the background
        // follows Color1.
        Dialogs.AnswerColor(0x123456);
        Form1->BtnColor3->OnClick(Form1->BtnColor3);
        Dialogs.AnswerColor(0x654321);
        Form1->BtnColor1->OnClick(Form1->BtnColor1);

        // An error line keeps clRed, while an information line takes the new Color3.
        EXPECT_EQ(Form1->Label21->Font()->Color(), Row.Expected);
        EXPECT_EQ(Form1->Label21->Color(), 0x654321);
        delete Form1;
        Form1 = nullptr;
        std::filesystem::remove("konf.ini"); // the next row starts with the default colours
    }
}

// A language without its file keeps the screen wholly in the language it shows and says so.
TEST_F(MainFormTest, LanguageWithoutItsFileKeepsTheCurrentLanguageAndSaysSo)
{
    struct TRow
    {
        const char* Saved;
        const char* Title;
        const char* Button;
        const char* NoCard;
        const char* Message;
    };
    const TRow Rows[] = {
        {"english", "RANGE", "Exit", "no entry", "Language file missing: ./deutsch.lng"},
        {"polski", "ZAKRES", "Wyjście", "brak wpisu", "Brak pliku języka: ./deutsch.lng"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Saved);
        InstallShippedLanguages();
        // deutsch is offered, but no deutsch.lng exists.
        TestUtil::WriteFile("setup.ini", "[Languages]\r\npolski=1\r\nenglish=1\r\ndeutsch=1\r\n");
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Row.Saved + "\r\n");
        Start();
        const int Shown = Form1->LangBox->ItemIndex();

        // Index 2 is deutsch in this setup.ini.
        Form1->LangBox->SetItemIndex(2);
        Form1->LangBoxChange(Form1->LangBox);

        EXPECT_EQ(Form1->Label6->Caption(), Row.Title);
        EXPECT_EQ(Form1->RunTimeButtons().front()->Caption(), Row.Button);
        EXPECT_EQ(Form1->Label49->Caption(), Row.NoCard);
        // The selection goes back to the language still shown.
        EXPECT_EQ(Form1->LangBox->ItemIndex(), Shown);
        // The saved language is left unchanged.
        EXPECT_EQ(TIniFile("konf.ini").ReadString("Setup", "Language", ""), Row.Saved);
        EXPECT_TRUE(Form1->Label21->Visible());
        // The warning is shown in the language still on screen and names the missing file's path.
        EXPECT_EQ(Form1->Label21->Caption(), Row.Message);
        EXPECT_EQ(Form1->Label21->Font()->Color(), clRed);
        delete Form1;
        Form1 = nullptr;
    }
}
