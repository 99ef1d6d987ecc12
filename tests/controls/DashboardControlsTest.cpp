// A form with every dashboard control in its states, rendered to PNG for a reviewer to look
// at (kept where VONTERAX_SCREENSHOTS points, else in the test's working directory).

#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "controls/qLED.h"

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Lays out every control on one full-size gradient background. Each Add step fills its own
// horizontal band, from lamps at the top to buttons at the bottom.
class TDashboardForm : public TForm
{
public:
    explicit TDashboardForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetBounds(0, 0, 760, 520);
        SetClientWidth(760);
        SetClientHeight(520);
        // The background covers the whole client from 0,0, so positions inside it are also
        // positions in the rendered picture, which the lamp pixel check relies on.
        Background = Make<TKPanelMvGrad>(this, 0, 0, 760, 520);
        Background->SetBeginColor(static_cast<TColor>(RGB(20, 30, 48)));
        Background->SetEndColor(static_cast<TColor>(RGB(4, 6, 10)));
        Background->SetBevelOuter(bvNone);
        AddLamps();
        AddMeters();
        AddDisplays();
        AddGradients();
        AddPanels();
        AddButtons();
    }

    // Kept so the test can press, focus, restyle or sample these controls after construction.
    TKPanelMvGrad* Background = nullptr;
    TqLED* BigGreenLamp = nullptr;
    TBitBtnWithColor* DownButton = nullptr;
    TBitBtnWithColor* DefaultButton = nullptr;
    TBitBtnWithColor* FocusButton = nullptr;

private:
    // Creates a control with the form as owner and Parent as its container. A Width of 0 keeps the
    // control's own default size, used for lamps, meters, displays and labels.
    template <class T>
    T* Make(TWinControl* Parent, int Left, int Top, int Width, int Height)
    {
        auto* Control = new T(this);
        Control->SetParent(Parent);
        if (Width > 0)
            Control->SetBounds(Left, Top, Width, Height);
        else
            Control->SetBounds(Left, Top, Control->Width(), Control->Height());
        return Control;
    }

    // A silver, transparent label that heads a band on the background.
    void Caption(int Left, int Top, const AnsiString& Text)
    {
        auto* Label = Make<TLabel>(Background, Left, Top, 0, 0);
        Label->SetTransparent(true);
        Label->Font()->SetColor(clSilver);
        Label->SetCaption(Text);
    }

    void AddLamps()
    {
        Caption(10, 6, "Lamps: yellow, red, green, blue; on and off; small, normal, big");
        int Left = 10;
        // Three sizes times four colours times two states give 24 lamps in one row at top 24, each
        // placed four pixels after the previous lamp's width.
        for (TLEDSize Size : {lzSmall, lzNormal, lzBig})
            for (TLEDColor Color : {lcYellow, lcRed, lcGreen, lcBlue})
                for (TLEDState State : {lsON, lsOFF}) {
                    auto* Lamp = Make<TqLED>(Background, Left, 24, 0, 0);
                    Lamp->SetSize(Size);
                    Lamp->SetColor(Color);
                    Lamp->SetState(State);
                    Left += Lamp->Width() + 4;
                    // Only the big, green, lit lamp is kept, for the pixel check in the test.
                    if (Size == lzBig && Color == lcGreen && State == lsON)
                        BigGreenLamp = Lamp;
                }
    }

    void AddMeters()
    {
        Caption(10, 68, "Meters: 50, 95, 80 single, 60 up");
        auto* Half = Make<TLEDMeter>(Background, 10, 86, 0, 0);
        Half->SetPosition(50);
        auto* Full = Make<TLEDMeter>(Background, 10, 108, 0, 0);
        Full->SetPosition(95);
        auto* Single = Make<TLEDMeter>(Background, 10, 130, 0, 0);
        Single->SetDirection(mdLeft);
        Single->SetSingleLED(true);
        Single->SetPosition(80);
        // Only this meter gets an explicit size, tall and narrow, to suit its upward direction.
        auto* Up = Make<TLEDMeter>(Background, 170, 86, 16, 84);
        Up->SetDirection(mdUp);
        Up->SetPosition(60);
    }

    void AddDisplays()
    {
        Caption(200, 68, "Displays: 42, 3,5 (two decimals), -5, 12:34 in bars");
        auto* Plain = Make<TLEDDisplay>(Background, 200, 86, 0, 0);
        Plain->SetLeadingZeros(false);
        Plain->SetValue(42);
        auto* Fraction = Make<TLEDDisplay>(Background, 380, 86, 0, 0);
        Fraction->SetFractionDigits(2);
        Fraction->SetValue(3.5L);
        auto* Negative = Make<TLEDDisplay>(Background, 200, 128, 0, 0);
        Negative->SetLeadingZeros(false);
        Negative->SetColorLED(clRed);
        Negative->SetValue(-5);
        auto* Bars = Make<TLEDDisplay>(Background, 380, 128, 0, 0);
        Bars->SetSegmentStyle(ssRectangular);
        Bars->SetColorLED(clYellow);
        Bars->SetDecSeperator(dsDoublePoint);
        Bars->SetFractionDigits(2);
        Bars->SetValue(12.34L);
    }

    void AddGradients()
    {
        Caption(10, 176, "Gradient panels: the six patterns");
        const char* Names[] = {"Horizontal", "Vertical", "V centre", "H centre", "Elliptic",
                               "Rectangle"};
        const TGradientStyle Styles[] = {gsHorizontal, gsVertical, gsVerticalCenter,
                                         gsHorizontalCenter, gsElliptic, gsRectangle};
        // Six panels 116 wide at a pitch of 124: the last starts at 630 and ends at 746, inside
        // the 760-wide form.
        for (int I = 0; I < 6; ++I) {
            auto* Panel = Make<TKPanelMvGrad>(Background, 10 + I * 124, 194, 116, 70);
            Panel->SetGradientStyle(Styles[I]);
            Panel->SetBeginColor(clNavy);
            Panel->SetEndColor(clAqua);
            Panel->SetBevelOuter(bvLowered);
            Panel->SetBevelInner(bvRaised);
            Panel->Font()->SetColor(clWhite);
            Panel->SetCaption(Names[I]);
        }
    }

    void AddPanels()
    {
        Caption(10, 274, "Folded and open panel");
        auto* Folded = Make<TDynPanel>(Background, 10, 292, 161, 81);
        Folded->SetButtonCaption("Konfiguracja");
        Folded->SetColor(clSilver);
        // Open starts at 373, exactly 292 plus Folded's 81, so it touches Folded's bottom edge.
        // The fold below must come after Open exists for Open to be moved.
        auto* Open = Make<TDynPanel>(Background, 10, 373, 161, 120);
        Open->SetButtonCaption("KARTOTEKA");
        Open->SetButtonColor(clAqua);
        Open->SetColor(clSilver);
        Folded->SetExpand(false); // the open one moves up under it
    }

    void AddButtons()
    {
        Caption(200, 274, "Buttons: up, down, disabled, default, focused; the ten kinds");
        // Every button is 100 by 30 with a green face; callers recolour it or change its kind
        // afterwards.
        auto Button = [this](int Left, int Top, const AnsiString& Text) {
            auto* B = Make<TBitBtnWithColor>(Background, Left, Top, 100, 30);
            B->SetColor(static_cast<TColor>(RGB(120, 200, 140)));
            B->SetCaption(Text);
            return B;
        };
        Button(200, 292, "Up");
        DownButton = Button(310, 292, "Down");
        auto* Disabled = Button(420, 292, "Disabled");
        Disabled->SetEnabled(false);
        DefaultButton = Button(530, 292, "Default");
        DefaultButton->SetDefault(true);
        FocusButton = Button(640, 292, "Focused");

        int Left = 200;
        int Top = 336;
        // Left steps through 200, 310, 420, 530 and 640. The next step, to 750, passes 640 and
        // wraps to a row 40 lower, so the ten kinds fill two rows of five at tops 336 and 376.
        for (TBitBtnWithColorKind Kind : {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort,
                                          bkRetry, bkIgnore, bkAll}) {
            auto* B = Button(Left, Top, "");
            B->SetKind(Kind);
            B->SetColor(static_cast<TColor>(RGB(240, 220, 140)));
            Left += 110;
            if (Left > 640) {
                Left = 200;
                Top += 40;
            }
        }
        // Starts a third row at top 416 under the last column, showing the disabled look of a kind
        // button.
        auto* DisabledKind = Button(640, 416, "");
        DisabledKind->SetKind(bkOK);
        DisabledKind->SetEnabled(false);
    }
};

// An unset or empty VONTERAX_SCREENSHOTS both fall back to the working directory.
AnsiString ScreenshotPath()
{
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    return AnsiString(Dir && *Dir ? Dir : ".") + "/dashboard-controls.png";
}

} // namespace

TEST(DashboardControls, RenderAllStatesToPng)
{
    auto Form = std::make_unique<TDashboardForm>(nullptr);
    // Shown first so the focus and mouse messages reach live window controls.
    Form->Show();
    Form->FocusButton->SetFocus();
    // Only a button-down is sent, with no button-up, so DownButton stays in its pressed look for
    // the picture.
    Form->DownButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Lets the events queued by showing, focusing and pressing be handled before rendering.
    PumpTestEvents(50);
    // The focused button is the form's active default now; show the default look on the
    // other one as well, for the picture.
    Form->DefaultButton->SetButtonStyle(true);

    const AnsiString Path = ScreenshotPath();
    // Stops the test if the picture can't be written, since the checks below read it back.
    ASSERT_TRUE(RenderToPng(Form.get(), Path));

    TBitmap Shot;
    Shot.LoadFromFile(Path);
    EXPECT_EQ(Shot.Width(), 760);
    EXPECT_EQ(Shot.Height(), 520);
    // The big green lamp is lit in the middle, and its corners show the background.
    TqLED* Lamp = Form->BigGreenLamp;
    // Samples 24 pixels in from the lamp's top-left corner; a green channel above 150 counts as
    // lit.
    const LongWord Middle = static_cast<LongWord>(
        Shot.Canvas()->Pixels(Lamp->Left() + 24, Lamp->Top() + 24));
    EXPECT_GT(GetGValue(Middle), 150);
    // The lamp's corner pixel must not be clFuchsia.
    EXPECT_NE(Shot.Canvas()->Pixels(Lamp->Left(), Lamp->Top()), clFuchsia);
}
