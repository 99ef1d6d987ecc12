#include "console/Interface.h"

#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/panelmovegradient.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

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
