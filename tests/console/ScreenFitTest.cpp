// Every form shows all its texts and controls on every screen the layout knows, in both
// languages: nothing off its room, no clipped caption, no unreadable font.

#include "console/Main.h"

#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/panelmovegradient.h"
#include "forms/Addfile.h"
#include "forms/Baza.h"
#include "forms/Stat.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TScreenSize
{
    int Width;
    int Height;
};

// The six classes of the layout, the ones with rows of their own, and two odd sizes.
const TScreenSize Screens[] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 1024},
                               {1440, 864},  {1600, 800},  {1920, 1080}, {1600, 1200}};

const char* const Languages[] = {"polski", "english"};

std::string Shipped(const std::string& Name)
{
    return TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name);
}

class ScreenFitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = Application;
        FOwn = std::make_unique<TApplication>(nullptr);
        FOwn->Hooks() = FSaved->Hooks();
        Application = FOwn.get();
        for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
            TestUtil::WriteFile(Name, Shipped(Name));
        std::filesystem::create_directory("data");
    }

    void TearDown() override
    {
        FOwn.reset(); // frees the main form
        Form1 = nullptr;
        Application = FSaved;
        SetTestScreenSize(0, 0);
    }

    // Starts the main form on a screen of Size in Language.
    static void Start(const TScreenSize& Size, const char* Language)
    {
        SetTestScreenSize(Size.Width, Size.Height);
        TestUtil::WriteFile("konf.ini", std::string("[Setup]\r\nLanguage=") + Language + "\r\n");
        Application->CreateForm(Form1);
    }

    static void Stop()
    {
        delete Form1;
        Form1 = nullptr;
    }

    // Runs Command of the main form and checks the modal form it opens (Opened) while open,
    // and again after Then (when given).
    static void CheckModal(void (TForm1::*Command)(TObject*), const std::function<TForm*()>& Opened,
                           const std::function<void()>& Then = nullptr)
    {
        bool Checked = false;
        PostTestAction([&] {
            TForm* const Form = Opened();
            if (!Form)
                return;
            Checked = true;
            SCOPED_TRACE(Form->Name().StdString());
            const auto Faults = LayoutCheck::Faults(Form);
            EXPECT_TRUE(Faults.empty()) << LayoutCheck::Report(Faults);
            Snapshot(Form, "");
            if (Then) {
                Then();
                const auto Later = LayoutCheck::Faults(Form);
                EXPECT_TRUE(Later.empty()) << LayoutCheck::Report(Later);
                Snapshot(Form, "-then");
            }
            Form->Close();
        });
        (Form1->*Command)(nullptr);
        EXPECT_TRUE(Checked);
    }

    // With VONTERAX_SCREENSHOTS set, Form as the screen shows it goes to a PNG there, named
    // after the form, the screen and the language, for a reviewer to look at.
    static void Snapshot(TForm* Form, const std::string& Suffix)
    {
        const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
        if (!Folder)
            return;
        const std::string Name = std::string(Folder) + "/" + Form->Name().StdString() + "-" +
                                 std::to_string(Screen->Width()) + "x" +
                                 std::to_string(Screen->Height()) + "-" +
                                 Form1->ChosenLanguage().StdString() + Suffix + ".png";
        EXPECT_TRUE(RenderToPng(Form, Name.c_str()));
    }

    static std::string Trace(const TScreenSize& Size, const char* Language)
    {
        return std::to_string(Size.Width) + "x" + std::to_string(Size.Height) + " " + Language;
    }

private:
    TApplication* FSaved = nullptr;
    std::unique_ptr<TApplication> FOwn;
};

} // namespace

// The main form on every screen in both languages, its collapsible panels open and closed:
// the open settings leave the exit buttons free, the open card stays on the form and clear of
// the status line, and no text is cut or below 6 pt.
TEST_F(ScreenFitTest, MainFormShowsEverythingWithItsPanelsOpenOrClosed)
{
    struct TState
    {
        const char* Name;
        bool Settings;
        bool Card;
    };
    const TState States[] = {{"closed", false, false},
                             {"settings open", true, false},
                             {"card open", false, true},
                             {"both open", true, true}};
    for (const TScreenSize& Size : Screens)
        for (const char* Language : Languages) {
            SCOPED_TRACE(Trace(Size, Language));
            Start(Size, Language);
            // The status line shows its longest usual message.
            Form1->Label21->SetCaption(Form1->TranslateText("Znaleziono urządzenie na porcie") +
                                       " ttyUSB0 [Bios: 3] " + Form1->TranslateText("Wersja:") +
                                       " 3.0");
            Form1->Label21->SetVisible(true);
            for (const TState& State : States) {
                SCOPED_TRACE(State.Name);
                Form1->DynPanel1->SetExpand(State.Settings);
                Form1->DynPanel2->SetExpand(State.Card);

                const auto Faults = LayoutCheck::Faults(Form1);

                EXPECT_TRUE(Faults.empty())
                    << Trace(Size, Language) << ", " << State.Name << ":\n"
                    << LayoutCheck::Report(Faults);
            }
            Stop();
        }
}

// A language switch fits the run-time buttons to their new captions, not to the old ones:
// a caption longer than the one it replaces shows whole, on the card panels as on the exit
// buttons.
TEST_F(ScreenFitTest, LanguageSwitchFitsTheCardButtonsToTheirNewCaptions)
{
    TestUtil::WriteFile("setup.ini", "[Languages]\r\npolski=1\r\nlong=1\r\n");
    // Windows-1250 on disk; the captions are plain ASCII.
    TestUtil::WriteFile("long.lng", "[Messages]\r\nWybierz wpis=Choose a card entry\r\n"
                                    "Minimalizuj=Minimize window\r\n");
    for (const TScreenSize& Size : {TScreenSize{1024, 768}, TScreenSize{800, 600}}) {
        SCOPED_TRACE(Trace(Size, "long"));
        Start(Size, "polski");
        Form1->DynPanel2->SetExpand(true);

        Form1->LangBox->SetItemIndex(Form1->LangBox->Items()->IndexOf("long"));
        Form1->LangBoxChange(Form1->LangBox);

        ASSERT_EQ(Form1->RunTimeButtons()[8]->Caption(), "Choose a card entry");
        const auto Faults = LayoutCheck::Faults(Form1);
        EXPECT_TRUE(Faults.empty()) << LayoutCheck::Report(Faults);
        Stop();
    }
}

// A caption too long for its button at the layout's size: the button's face at the largest
// size it fits at that is still readable; else the narrow cut where the caption fits there
// larger, or only there; else the button's face at the smallest size. Each row's caption is
// the first of a list for which the button's room decides as the row says.
TEST_F(ScreenFitTest, CaptionTakesTheNarrowFaceOnlyWhereItFitsLargerThere)
{
    const char* const Narrow = "DejaVu Sans Condensed";
    // The two faces' widths differ most in some letters: runs of them reach the rarer rows.
    std::vector<std::string> Captions;
    for (const std::string& Text :
         {std::string("Minimalizuj okno programu do paska zadan i wroc do niego pozniej"),
          std::string(60, 'M'), std::string(60, 'r'), std::string(60, 't')})
        for (std::size_t Length = 1; Length <= Text.size(); ++Length)
            if (Text[Length - 1] != ' ') // the language file's reader drops a trailing space
                Captions.push_back(Text.substr(0, Length));
    struct TRow
    {
        const char* Name;
        // Whether the caption fits in the button's face at the layout's size less one, at 7
        // and at 6, and in the narrow face at 8, at 7 and at 6.
        bool Needs[6];
        bool Narrow; // the face the caption ends in
        int Size;    // 0: the layout's size less one
    };
    const TRow Rows[] = {
        {"shrinks in its face", {true, true, true, true, true, true}, false, 0},
        {"narrow keeps it readable", {false, false, true, false, true, true}, true, 7},
        {"smallest in both faces", {false, false, true, false, false, true}, false, 6},
        {"fits only narrow", {false, false, false, false, false, true}, true, 6},
        {"fits in neither", {false, false, false, false, false, false}, false, 6},
    };
    const int RowCount = static_cast<int>(std::size(Rows));
    std::string Languages = "[Languages]\r\npolski=1\r\n";
    for (int i = 0; i < RowCount; ++i)
        Languages += "row" + std::to_string(i) + "=1\r\n";
    TestUtil::WriteFile("setup.ini", Languages);
    Start({1024, 768}, "polski");
    TBitBtnWithColor* const Button = Form1->RunTimeButtons()[1];
    const AnsiString Face = Button->Font()->Name();
    const int LayoutSize = Button->Font()->Size();
    const auto Measure = std::make_unique<TBitmap>();
    const auto Fits = [&](const AnsiString& Name, int Size, const std::string& Text) {
        TFont* const Font = Measure->Canvas()->Font();
        Font->Assign(Button->Font());
        Font->SetName(Name);
        Font->SetSize(Size);
        // Inside the bevel, with the fit's pixel of air on each side.
        return Measure->Canvas()->TextWidth(Text.c_str()) <= Button->Width() - 6 &&
               Measure->Canvas()->TextHeight(Text.c_str()) <= Button->ClientHeight();
    };
    for (int i = 0; i < RowCount; ++i) {
        const TRow& Row = Rows[i];
        SCOPED_TRACE(Row.Name);
        const auto Found = std::find_if(Captions.begin(), Captions.end(), [&](const auto& Text) {
            const bool Has[6] = {Fits(Face, LayoutSize - 1, Text), Fits(Face, 7, Text),
                                 Fits(Face, 6, Text),  Fits(Narrow, 8, Text),
                                 Fits(Narrow, 7, Text), Fits(Narrow, 6, Text)};
            return !Fits(Face, LayoutSize, Text) && std::equal(Has, Has + 6, Row.Needs);
        });
        ASSERT_NE(Found, Captions.end()) << "no caption fits as the row needs";
        const std::string& Caption = *Found;
        const std::string Name = "row" + std::to_string(i);
        TestUtil::WriteFile(Name + ".lng", "[Messages]\r\nMinimalizuj=" + Caption + "\r\n");

        Form1->LangBox->SetItemIndex(Form1->LangBox->Items()->IndexOf(Name.c_str()));
        Form1->LangBoxChange(Form1->LangBox);

        ASSERT_EQ(Button->Caption().StdString(), Caption);
        EXPECT_EQ(Button->Font()->Name(), Row.Narrow ? AnsiString(Narrow) : Face) << Caption;
        EXPECT_EQ(Button->Font()->Size(), Row.Size ? Row.Size : LayoutSize - 1) << Caption;
    }
    Stop();
}

// A panel that opens upward and the meters it lies over take their places back when it
// closes.
TEST_F(ScreenFitTest, ClosedPanelsGiveBackTheirPlaces)
{
    for (const TScreenSize& Size : {TScreenSize{640, 480}, TScreenSize{800, 600}}) {
        SCOPED_TRACE(Trace(Size, "polski"));
        Start(Size, "polski");
        const TRect Settings = Form1->DynPanel1->BoundsRect();
        const TRect Card = Form1->DynPanel2->BoundsRect();

        for (TDynPanel* Panel : {Form1->DynPanel1, Form1->DynPanel2})
            Panel->SetExpand(true);
        EXPECT_FALSE(Form1->KPanelMvGrad9->Visible());
        for (TDynPanel* Panel : {Form1->DynPanel1, Form1->DynPanel2})
            Panel->SetExpand(false);

        EXPECT_EQ(Form1->DynPanel1->BoundsRect(), Settings);
        EXPECT_EQ(Form1->DynPanel2->BoundsRect(), Card);
        EXPECT_TRUE(Form1->KPanelMvGrad9->Visible());
        Stop();
    }
}

TEST_F(ScreenFitTest, CardListAndStatisticsFormsShowEverything)
{
    // The list form lists the long name as "number surname first name" (Windows-1250 file).
    TestUtil::WriteFile("data/pacjenci.ini",
                        "[pacjent_001]\r\nnazw=Wierzbicka-Konopnicka\r\n"
                        "imie=Ma\xB3gorzata Aleksandra\r\nnc=0\r\n");
    for (const TScreenSize& Size : Screens)
        for (const char* Language : Languages) {
            SCOPED_TRACE(Trace(Size, Language));
            Start(Size, Language);
            // A long name: the statistics form shows the number, surname and first name.
            for (TLabel* Label : {Form1->Label60, Form1->Label61})
                Label->SetCaption("001");
            for (TLabel* Label : {Form1->Label49, Form1->Label55})
                Label->SetCaption("Wierzbicka-Konopnicka");
            for (TLabel* Label : {Form1->Label51, Form1->Label56})
                Label->SetCaption("Małgorzata Aleksandra");

            CheckModal(&TForm1::AddEntryClick, [] { return Form2; });
            CheckModal(&TForm1::ChooseEntryClick, [] { return Form3; });
            // The hour view shows the treatment list beside the patient.
            CheckModal(&TForm1::StatisticsClick, [] { return Form4; },
                       [] { Form4->RadioButton4->SetChecked(true); });
            Stop();
        }
}

// The check's own rules on a small form: the colon of "Pokaż:" runs into the "ż" at 7 pt but
// not at 10 pt; a list line wider than its list is a fault until the list scrolls across.
TEST_F(ScreenFitTest, CheckFindsAFusedFinalMarkAndAListLineThatDoesNotFit)
{
    SetTestScreenSize(1024, 768);
    const auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    auto* const Label = new TLabel(Form.get());
    Label->SetParent(Form.get());
    Label->SetCaption("Pokaż:");
    auto* const List = new TListBox(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(10, 100, 100, 100);
    const auto Found = [&](const char* What) {
        const std::string Report = LayoutCheck::Report(LayoutCheck::Faults(Form.get()));
        return Report.find(What) != std::string::npos;
    };

    struct TRow
    {
        int Size;
        bool Fused;
    };
    for (const TRow& Row : {TRow{7, true}, TRow{10, false}}) {
        SCOPED_TRACE(Row.Size);
        Label->Font()->SetSize(Row.Size);
        EXPECT_EQ(Found("loses its final mark"), Row.Fused);
    }

    List->Items()->Add("001 Wierzbicka-Konopnicka Małgorzata Aleksandra");
    EXPECT_TRUE(Found("does not scroll across"));
    List->Perform(LB_SETHORIZONTALEXTENT, 1000);
    EXPECT_FALSE(Found("does not scroll across"));
}
