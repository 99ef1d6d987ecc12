#include "console/Interface.h"

#include "components/Lang.h"
#include "console/Main.h"
#include "console/Oscyloskop.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "controls/qLED.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/Types.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace LinkTest;

namespace {

constexpr TColor One = 0x112233;
constexpr TColor Two = 0x445566;
constexpr TColor Three = 0x778899;

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override { Form = Console.StartQuiet(); }

    void TearDown() override
    {
        ThemeColor1 = Settings::DefaultColor1;
        ThemeColor2 = Settings::DefaultColor2;
        ThemeColor3 = Settings::DefaultColor3;
    }

    TConsole Console;
    TForm1* Form = nullptr;
};

} // namespace

TEST_F(ThemeTest, PaintsPanelsFacesAndTextsInTheThreeColours)
{
    const TColor Design5 = Form->KPanelMvGrad5->BeginColor();
    Form->Label21->Font()->SetColor(ThemeColor3); // an information line (an error keeps red)
    ThemeColor1 = One;
    ThemeColor2 = Two;
    ThemeColor3 = Three;

    ApplyColors();

    for (TKPanelMvGrad* Panel : {Form->KPanelMvGrad1, Form->KPanelMvGrad2, Form->KPanelMvGrad3,
                                 Form->KPanelMvGrad4, Form->KPanelMvGrad6, Form->KPanelMvGrad8,
                                 Form->KPanelMvGrad9, Form->KPanelMvGrad10}) {
        SCOPED_TRACE(Panel->Name().c_str());
        EXPECT_EQ(Panel->BeginColor(), One);
        EXPECT_EQ(Panel->EndColor(), Two);
    }
    EXPECT_EQ(Form->KPanelMvGrad7->EndColor(), One); // the status line's panel is plain
    EXPECT_EQ(Form->KPanelMvGrad5->BeginColor(), Design5);
    // Each colour button shows its own colour.
    EXPECT_EQ(Form->BtnColor1->Color(), One);
    EXPECT_EQ(Form->BtnColor2->Color(), Two);
    EXPECT_EQ(Form->BtnColor3->Color(), Three);
    for (TBitBtnWithColor* Button : Form->RunTimeButtons()) {
        SCOPED_TRACE(Button->Name().c_str());
        EXPECT_EQ(Button->Color(), One);
        EXPECT_EQ(Button->Font()->Color(), Three);
    }
    EXPECT_EQ(Form->DynPanel1->ButtonColor(), One);
    EXPECT_EQ(Form->DynPanel2->Color(), Two);
    EXPECT_EQ(Form->KxSlider1->Color(), Two);
    EXPECT_EQ(Form->KxClock1->DotsColor(), Three);
    EXPECT_EQ(Form->Label21->Color(), One);
    EXPECT_EQ(Form->Label21->Font()->Color(), Three);
    EXPECT_EQ(Form->Label49->Font()->Color(), Three);
    EXPECT_EQ(Form->Image3->Picture()->Bitmap()->Canvas()->Pixels(1, 4), Two);
}

TEST_F(ThemeTest, RulerHasATickPerSliderPositionAndLongEnds)
{
    ThemeColor2 = Two;
    ThemeColor3 = Three;
    struct TRow
    {
        int Width;
        int Step; // a ninth of the width, a remainder of 5 or more rounding up
    };
    const TRow Rows[] = {{80, 9}, {49, 5}, {50, 6}, {4, 0}, {1, 0}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width);
        Form->Image3->SetWidth(Row.Width);
        DrawSliderRuler();

        TCanvas* const C = Form->Image3->Picture()->Bitmap()->Canvas();
        for (int X = 0; X < Row.Width; ++X) {
            SCOPED_TRACE(X);
            const bool End = X == 0 || X == Row.Width - 1;
            const bool Short = Row.Step > 0 && X % Row.Step == 0;
            EXPECT_EQ(C->Pixels(X, 2) == Three, End || Short);
            EXPECT_EQ(C->Pixels(X, 4) == Three, End);
        }
    }
}

TEST(SetLayoutScales, GivesTheFourScalesOfEachScreenClass)
{
    struct TRow
    {
        int Width, Height;
        double X, Y, Screen;
        int Font;
    };
    const TRow Rows[] = {
        {640, 480, 0.625, 540 / 768.0, 0.625, 5},
        {800, 600, 0.78125, 0.9375, 0.78125, 6},
        {1024, 768, 1.0, 1.0, 1.0, 8},
        {1152, 864, 1.125, 1.125, 1.125, 9},
        {1280, 1024, 1.25, 1024 / 768.0, 1024 / 768.0, 10},
        {1600, 1200, 1.5625, 1.5625, 1.5625, 12}, // round(12.5): halves go to even
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width);
        SetLayoutScales(Row.Width, Row.Height);
        EXPECT_DOUBLE_EQ(LayoutScaleX, Row.X);
        EXPECT_DOUBLE_EQ(LayoutScaleY, Row.Y);
        EXPECT_DOUBLE_EQ(ScreenScaleY, Row.Screen);
        EXPECT_EQ(BaseFontSize, Row.Font);
    }
    SetLayoutScales(1024, 768);
}

TEST(SetLayoutScales, ScaledSizesRoundHalvesToEven)
{
    struct TRow
    {
        int Width, Height, Value, X;
    };
    const TRow Rows[] = {
        {640, 480, 4, 2}, {640, 480, 12, 8}, {800, 600, 16, 12}, {1600, 1200, 8, 12},
        {1600, 1200, 24, 38}, // 37.5
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width * 100 + Row.Value);
        SetLayoutScales(Row.Width, Row.Height);
        EXPECT_EQ(ScaleX(Row.Value), Row.X);
    }
    SetLayoutScales(800, 600);
    EXPECT_EQ(ScaleY(8), 8);  // 7.5 at 600 + 120 high
    EXPECT_EQ(ScaleY(24), 22); // 22.5
    SetLayoutScales(1024, 768);
}

namespace {

struct TScreenSize
{
    int Width, Height;
};
// The screen classes, and a wide screen of today that falls in none of them.
const TScreenSize ScreenSizes[] = {{640, 480},   {800, 600},   {1024, 768},
                                   {1280, 1024}, {1600, 1200}, {1920, 1080}};

// Controls that never show (the frame bytes, the store's scratch lists) or that the layout lays
// over others on purpose: the time scale over the current scale's foot.
bool Skipped(const TControl* Control, const TForm1* F)
{
    for (const TControl* Hidden :
         std::initializer_list<const TControl*>{F->Label33, F->Label35, F->Label36, F->Label38,
                                                F->Label40, F->Label41, F->Label42,
                                                F->TempListBox, F->GrafListBox})
        if (Control == Hidden)
            return true;
    return false;
}

// Every control that can show lies inside its parent's client area and clear of its siblings;
// a bevel is a frame drawn around its neighbours, so it may hold them.
void ExpectTidy(const TWinControl* Parent, const TForm1* F)
{
    SCOPED_TRACE(Parent->Name().c_str());
    std::vector<TControl*> Shown;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* const Control = Parent->Controls(i);
        // The card panel not chosen for the screen stays hidden.
        const bool Card = Control == F->KPanelMvGrad10 || Control == F->DynPanel2;
        if (Skipped(Control, F) || (Card && !Control->Visible()))
            continue;
        Shown.push_back(Control);
        SCOPED_TRACE(Control->Name().c_str());
        const TRect R = Control->BoundsRect();
        EXPECT_GE(R.Left, 0);
        EXPECT_GE(R.Top, 0);
        EXPECT_LE(R.Right, Parent->ClientWidth());
        EXPECT_LE(R.Bottom, Parent->ClientHeight());
        EXPECT_GT(R.Width(), 0);
        EXPECT_GT(R.Height(), 0);
        if (const auto* Inner = dynamic_cast<const TWinControl*>(Control);
            Inner && Inner->ControlCount() > 0 && Control != F->DynPanel1 &&
            Control != F->DynPanel2)
            ExpectTidy(Inner, F);
    }
    for (std::size_t i = 0; i < Shown.size(); ++i)
        for (std::size_t j = i + 1; j < Shown.size(); ++j) {
            if (dynamic_cast<TBevel*>(Shown[i]) || dynamic_cast<TBevel*>(Shown[j]))
                continue;
            if ((Shown[i] == F->Image1 || Shown[j] == F->Image1) &&
                (Shown[i] == F->Image2 || Shown[j] == F->Image2))
                continue;
            TRect Common;
            EXPECT_FALSE(IntersectRect(Common, Shown[i]->BoundsRect(), Shown[j]->BoundsRect()))
                << Shown[i]->Name().c_str() << " overlaps " << Shown[j]->Name().c_str();
        }
}

} // namespace

TEST(ScreenLayout, PlacesEveryControlInsideItsPanelAndClearOfItsNeighbours)
{
    // The screen classes, and today's wide screens that fall in none of them.
    const TScreenSize Sizes[] = {{640, 480},  {800, 600},   {1024, 768}, {1152, 864},
                                 {1280, 1024}, {1600, 1200}, {1366, 768}, {1920, 1080},
                                 {2560, 1440}};
    for (const TScreenSize& Size : Sizes)
        for (const char* Language : {"polski", "english"}) {
            SCOPED_TRACE(std::to_string(Size.Width) + " " + Language);
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Size.Width, Size.Height);
            TForm1* const F = Console.StartQuiet();
            ASSERT_EQ(F->Language1->LanguageFile(), AnsiString("./") + Language + ".lng");

            EXPECT_EQ(F->BoundsRect(), TRect(0, 0, Size.Width, Size.Height));
            // The lines that show now and then stay clear of their neighbours in either
            // language; the not-recorded line as a store failure shows it.
            F->NotRecordedLabel->SetCaption(F->TranslateText("Zabieg nie jest zapisywany !"));
            for (TLabel* Label : {F->NotRecordedLabel, F->Label21})
                Label->SetVisible(true);
            ExpectTidy(F, F);
            // The settings and the card, opened: their contents fit them.
            for (TDynPanel* Panel : {F->DynPanel1, F->DynPanel2}) {
                if (!Panel->Visible())
                    continue;
                EXPECT_FALSE(Panel->Expand());
                Panel->SetExpand(true);
                ExpectTidy(Panel, F);
            }
        }
}

TEST(ScreenLayout, FollowsTheScreenClass)
{
    struct TRow
    {
        int Width, Height;
        int Lamp;       // LED size in pixels
        bool FixedCard; // the fixed card panel, else the collapsible one
        int Strip;      // the graph strip's design height
        int InnerLeft, MeterLeft, MeterWidth; // the meter panel, design values
        int Segments; // the design's count scaled, one less where 51 would leave a third dark
        int BaseFont;
    };
    const TRow Rows[] = {
        {640, 480, 15, false, 190, 90, 70, 244, 50, 5},
        {800, 600, 23, false, 184, 110, 90, 195, 50, 6},
        {1024, 768, 23, true, 190, 100, 90, 202, 100, 8},
        {1152, 864, 23, true, 187, 72, 60, 269, 100, 9},
        {1280, 1024, 35, true, 186, 85, 70, 242, 100, 10},
        {1600, 1200, 35, true, 188, 80, 65, 258, 100, 12},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Width);
        TConsole Console;
        SetTestScreenSize(Row.Width, Row.Height);
        TForm1* const F = Console.StartQuiet();

        EXPECT_EQ(BaseFontSize, Row.BaseFont);
        EXPECT_EQ(LayoutScaleX, Row.Width / 1024.0);
        for (TqLED* Lamp : {F->qLED1, F->qLED7, F->qLED14})
            EXPECT_EQ(Lamp->Width(), Row.Lamp);
        EXPECT_EQ(F->KPanelMvGrad10->Visible(), Row.FixedCard);
        EXPECT_EQ(F->DynPanel2->Visible(), !Row.FixedCard);
        EXPECT_EQ(F->KPanelMvGrad4->Height(), ScaleY(Row.Strip));
        // The graph's grid and scales line up with it.
        TPerformanceGraph* const Graph = F->PerformanceGraph1;
        EXPECT_EQ(Graph->GridSize(), ScaleY(20));
        EXPECT_EQ(F->Image1->BoundsRect(),
                  TRect(Graph->Left(), Graph->Top() + Graph->Height(),
                        Graph->Left() + Graph->Width() + 6,
                        Graph->Top() + Graph->Height() + ScaleY(30)));
        EXPECT_EQ(F->Image2->Left(), Graph->Left() + Graph->Width());
        EXPECT_EQ(F->Image2->Height(), Graph->Height() + F->Image1->Height());
        EXPECT_EQ(F->Image1->Picture()->Bitmap()->Width(), F->Image1->Width());
        // The time scale's "now" label reaches past the graph: the time scale lies over the
        // current scale's foot there, not under it.
        int Image1Order = -1;
        int Image2Order = -1;
        for (int i = 0; i < F->KPanelMvGrad4->ControlCount(); ++i) {
            if (F->KPanelMvGrad4->Controls(i) == F->Image1)
                Image1Order = i;
            if (F->KPanelMvGrad4->Controls(i) == F->Image2)
                Image2Order = i;
        }
        EXPECT_GT(Image1Order, Image2Order);
        EXPECT_EQ(F->KPanelMvGrad11->Left(), ScaleX(Row.InnerLeft));
        for (TLEDMeter* Meter : {F->LEDMeter1, F->LEDMeter2}) {
            EXPECT_EQ(Meter->Left(), ScaleX(Row.MeterLeft));
            EXPECT_EQ(Meter->Width(), ScaleX(Row.MeterWidth));
            EXPECT_EQ(Meter->NumDigits(), Row.Segments);
        }
        // The hidden frame-byte labels, 20 pixels apart near the bottom right.
        EXPECT_EQ(F->Label33->BoundsRect().TopLeft(), TPoint(Row.Width - 100, Row.Height - 300));
        EXPECT_EQ(F->Label42->BoundsRect().TopLeft(), TPoint(Row.Width - 100, Row.Height - 180));
        // The pulse view draws into its image at the image's size.
        EXPECT_EQ(F->Image4->Picture()->Bitmap()->Width(), F->Image4->Width());
        EXPECT_EQ(F->Image4->Picture()->Bitmap()->Height(), F->Image4->Height());
    }
}

TEST(ScreenLayout, GroupTitlesStayReadableOnTheSmallestScreen)
{
    TConsole Console;
    SetTestScreenSize(640, 480);
    TForm1* const F = Console.StartQuiet();

    TBitmap Measure;
    const TFont* const First = F->Label6->Font();
    for (TLabel* Title : {F->Label6, F->Label9, F->Label12, F->Label16, F->Label17, F->Label20}) {
        SCOPED_TRACE(Title->Caption().c_str());
        EXPECT_GE(Title->Font()->Size(), 6); // 5 points blur the bold capitals
        EXPECT_EQ(Title->Font()->Size(), First->Size());
        EXPECT_EQ(Title->Font()->Name(), First->Name());
        Measure.Canvas()->Font()->Assign(Title->Font());
        EXPECT_LE(Measure.Canvas()->TextWidth(Title->Caption()), Title->Width());
    }
}

TEST(ScreenLayout, CaptionsShowWholeInTheSettingsAndTheCard)
{
    for (const TScreenSize& Size : ScreenSizes)
        for (const char* Language : {"polski", "english"}) {
            SCOPED_TRACE(std::to_string(Size.Width) + " " + Language);
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Size.Width, Size.Height);
            TForm1* const F = Console.StartQuiet();
            TBitmap Measure;
            const auto TextSize = [&](TControl* Control, const AnsiString& Text) {
                Measure.Canvas()->Font()->Assign(Control->Font());
                return Measure.Canvas()->TextExtent(Text);
            };
            // A card button's caption inside its bevel (two pixels a side) with air, the
            // column's captions at one size.
            const std::vector<TBitBtnWithColor*> Buttons = F->RunTimeButtons();
            int ColumnSize = 0;
            for (std::size_t i = 2; i < 10; ++i) {
                TBitBtnWithColor* const Button = Buttons[i];
                if (!Button->Parent()->Visible())
                    continue;
                SCOPED_TRACE(Button->Caption().c_str());
                EXPECT_LE(TextSize(Button, Button->Caption()).cx, Button->Width() - 6);
                if (ColumnSize == 0)
                    ColumnSize = Button->Font()->Size();
                EXPECT_EQ(Button->Font()->Size(), ColumnSize);
            }
            // The language box shows each language whole.
            for (int i = 0; i < F->LangBox->Items()->Count(); ++i) {
                SCOPED_TRACE(F->LangBox->Items()->Strings(i).c_str());
                EXPECT_LE(TextSize(F->LangBox, F->LangBox->Items()->Strings(i)).cx,
                          F->LangBox->TextRoom());
            }
            // The last row of the settings takes what the boxes leave: its caption still fits.
            const TSize Default = TextSize(F->DefBtn, F->DefBtn->Caption());
            EXPECT_LE(Default.cx, F->DefBtn->Width() - 6);
            EXPECT_LE(Default.cy, F->DefBtn->Height() - 2);
            // What a settings box holds stands under its caption, whose letters it would hide.
            struct TBox
            {
                TGroupBox* Box;
                TControl* Content;
            };
            for (const TBox& Row : {TBox{F->GroupBox1, F->PortComboBox},
                                    TBox{F->GroupBox2, F->LangBox},
                                    TBox{F->GroupBox4, F->BtnColor1}}) {
                SCOPED_TRACE(Row.Box->Caption().c_str());
                EXPECT_GE(Row.Content->Top(), TextSize(Row.Box, Row.Box->Caption()).cy);
            }
        }
}

TEST(ScreenLayout, MeterSegmentsFillTheMeter)
{
    // Segments are whole pixels wide: the design's count at a scaled width can leave a third
    // of the meter dark, and a full meter would read as two thirds of the scale.
    for (const TScreenSize& Size : ScreenSizes) {
        SCOPED_TRACE(Size.Width);
        TConsole Console;
        SetTestScreenSize(Size.Width, Size.Height);
        TForm1* const F = Console.StartQuiet();
        for (TLEDMeter* Meter : {F->LEDMeter1, F->LEDMeter2}) {
            const int Count = Meter->NumDigits();
            ASSERT_GT(Count, 0);
            const int Bevel = 1;
            const TRect Last = RackCtls::SegmentRect(mdRight, Count - 1, Count, Meter->Width(),
                                                     Meter->Height(), Bevel);
            const int SegmentWidth = Last.Width() - 1;
            const int DarkColumns = Meter->Width() - Bevel - Last.Right;
            EXPECT_LT(DarkColumns, SegmentWidth);
        }
    }
}

TEST(ScreenLayout, MeterPanelTitlesKeepClearOfItsEdges)
{
    // The panel as the screen shows it: the titles left of the inner panel may not touch the
    // panel's raised edge nor the inner panel (a pixel of air at each side).
    for (const int Width : {640, 800, 1024, 1280, 1600})
        for (const char* Language : {"polski", "english"}) {
            SCOPED_TRACE(std::to_string(Width) + " " + Language);
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Width, Width * 3 / 4 + (Width == 1280 ? 64 : 0));
            TForm1* const F = Console.StartQuiet();
            TKPanelMvGrad* const Panel = F->KPanelMvGrad9;
            ASSERT_TRUE(RenderToPng(Panel, "meters.png"));
            TBitmap Shot;
            Shot.LoadFromFile("meters.png");
            ASSERT_EQ(Shot.Width(), Panel->Width());

            EXPECT_GE(F->Label32->Font()->Size(), 6); // 5 points blur the bold capitals
            const int Strip = F->KPanelMvGrad11->Left(); // the titles' strip: 0 .. Strip - 1
            for (TLabel* Title : {F->Label32, F->Label29, F->Label30}) {
                SCOPED_TRACE(Title->Caption().c_str());
                int First = Strip;
                int Last = -1;
                for (int Y = std::max(0, Title->Top()); Y < std::min(Shot.Height(), Title->Top() + Title->Height()); ++Y)
                    for (int X = 0; X < Strip; ++X) {
                        const int Color = ColorToRGB(Shot.Canvas()->Pixels(X, Y));
                        // The titles' black letters; the edges and the gradient are light.
                        if ((Color & 0xFF) < 0x60 && (Color >> 8 & 0xFF) < 0x60 &&
                            (Color >> 16 & 0xFF) < 0x60) {
                            First = std::min(First, X);
                            Last = std::max(Last, X);
                        }
                    }
                ASSERT_GE(Last, 0) << "no letters";
                EXPECT_GE(First, 2);
                EXPECT_LE(Last, Strip - 3);
            }
        }
}

// Looked at by a reviewer: the dashboard at each screen size and in each language, with a
// device streaming, the trend graph and the pulse view running.
TEST(ScreenLayout, RendersTheStreamingDashboardAtEverySize)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const std::string Prefix = Folder ? std::string(Folder) + "/" : std::string("./");
    for (const TScreenSize& Size : ScreenSizes)
        for (const char* Language : {"polski", "english"}) {
            const std::string Name = std::to_string(Size.Width) + "x" +
                                     std::to_string(Size.Height) + "-" + Language;
            SCOPED_TRACE(Name);
            InstallLanguages(Language);
            TConsole Console;
            SetTestScreenSize(Size.Width, Size.Height);
            TForm1* const Form = Console.StartQuiet();
            EXPECT_EQ(Form->Language1->LanguageFile(), AnsiString("./") + Language + ".lng");
            Form->Timer6->SetInterval(20);
            Devsim::TDeviceState State;
            State.Mode = 3;
            State.HighRange = true;
            State.SetMinutes = 15;
            for (int Step = 0; Step < 40; ++Step) {
                State.CurrentCode = static_cast<uint8_t>(10 + Step % 20);
                State.Tick = Step % 2 == 1;
                Feed(State);
                TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(20));
            }
            Form->Timer7Timer(nullptr);
            Form->Timer14Timer(nullptr);
            Feed(State); // the big display takes the second's current
            EXPECT_TRUE(TestUtil::WaitFor([] { return ScopeHistoryCount >= 3; }));

            ASSERT_TRUE(RenderToPng(Form, AnsiString(Prefix + "layout-" + Name + ".png")));
            // The settings and, below 1024, the card opened over what lies under them; and the
            // line that a store failure shows under the strip's title.
            Form->DynPanel1->SetExpand(true);
            Form->DynPanel2->SetExpand(true);
            Form->NotRecordedLabel->SetVisible(true);
            ASSERT_TRUE(RenderToPng(Form, AnsiString(Prefix + "layout-" + Name + "-open.png")));
            EXPECT_EQ(Form->Width(), Size.Width);
            EXPECT_EQ(Form->Height(), Size.Height);
        }
    WaveType = 0;
    LiveCurrent = 0;
}
