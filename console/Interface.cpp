/*
 * Holds the layout scales that other code reads, the helpers that scale by them, and the painting
 * of the main form in the three theme colours. `SetLayoutScales` must run before `ScaleX` or
 * `ScaleY` give screen-fitted sizes, and before `BaseFontSize` leaves -1. `ApplyColors` sets
 * faces, gradients and fonts across fixed groups of controls and redraws the slider's ruler
 * through `DrawSliderRuler`.
 */
#include "console/Interface.h"

#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/panelmovegradient.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/System.h"

#include <initializer_list>
#include <memory>
#include <vector>

double LayoutScaleX = 1.0;
double LayoutScaleY = 1.0;
double ScreenScaleY = 1.0;
int BaseFontSize = -1;

void SetLayoutScales(int ScreenWidth, int ScreenHeight)
{
    // For example, an 800x600 screen gets Extra 120: LayoutScaleX 0.78125, LayoutScaleY 720/768 =
    // 0.9375, ScreenScaleY 0.78125, BaseFontSize 6. A 1024x768 screen gives 1, 1, 1 and 8.
    const int Extra = ScreenWidth == 800   ? ScreenHeight / 5
                      : ScreenWidth == 640 ? ScreenHeight / 8
                                           : 0;
    LayoutScaleX = ScreenWidth / 1024.0;
    LayoutScaleY = (ScreenHeight + Extra) / 768.0;
    ScreenScaleY = ScreenHeight / 768.0;
    BaseFontSize = static_cast<int>(Round(8 * LayoutScaleX));
}

int ScaleX(int Value)
{
    return static_cast<int>(Round(Value * LayoutScaleX));
}

int ScaleY(int Value)
{
    return static_cast<int>(Round(Value * LayoutScaleY));
}

namespace {

void Gradient(TKPanelMvGrad* Panel, TColor Begin, TColor End)
{
    Panel->SetBeginColor(Begin);
    Panel->SetEndColor(End);
}

void TextColor(std::initializer_list<TControl*> Controls, TColor Color)
{
    for (TControl* Control : Controls)
        Control->Font()->SetColor(Color);
}

} // namespace

void DrawSliderRuler()
{
    TImage* const Ruler = Form1->Image3;
    const int Width = Ruler->Width();
    const int Height = Ruler->Height();
    // An empty image gets no picture, since a bitmap of no size cannot be drawn.
    if (Width <= 0 || Height <= 0) {
        Ruler->Picture()->Assign(nullptr);
        return;
    }
    const auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(Width, Height);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(ThemeColor2);
    C->FillRect(TRect(0, 0, Width, Height));
    C->Pen()->SetColor(ThemeColor3);
    // A ninth of the width, a remainder of 5 or more rounding up.
    const int Step = (Width + 4) / 9;
    C->MoveTo(0, 0);
    C->LineTo(0, 5);
    // A ruler narrower than 5 pixels has no room between its ends.
    for (int X = Step; Step > 0 && X < Width; X += Step) {
        C->MoveTo(X, 0);
        C->LineTo(X, 3);
    }
    // The right end is drawn last, so it stays long even where a short tick lands near it.
    C->MoveTo(Width - 1, 0);
    C->LineTo(Width - 1, 5);
    Ruler->Picture()->Assign(Bitmap.get());
}

void ApplyColors()
{
    TForm1* const F = Form1;
    // The first two run-time buttons are taken as Exit and Minimize, so the list must hold at
    // least two.
    const std::vector<TBitBtnWithColor*> Buttons = F->RunTimeButtons();
    TBitBtnWithColor* const Exit = Buttons[0];
    TBitBtnWithColor* const Minimize = Buttons[1];

    Gradient(F->KPanelMvGrad1, ThemeColor1, ThemeColor2);
    Gradient(F->KPanelMvGrad2, ThemeColor1, ThemeColor2);
    F->StaticText9->SetColor(ThemeColor1);
    Gradient(F->KPanelMvGrad3, ThemeColor1, ThemeColor2);
    Gradient(F->KPanelMvGrad4, ThemeColor1, ThemeColor2);
    Exit->SetColor(ThemeColor1);
    Minimize->SetColor(ThemeColor1);
    F->DynPanel1->SetButtonColor(ThemeColor1);
    F->DynPanel1->SetColor(ThemeColor2);
    F->PortComboBox->SetColor(ThemeColor1);
    F->KxSlider1->SetColor(ThemeColor2);
    DrawSliderRuler();
    F->LangBox->SetColor(ThemeColor1);
    F->BtnColor1->SetColor(ThemeColor1);
    F->BtnColor2->SetColor(ThemeColor2);
    F->BtnColor3->SetColor(ThemeColor3);
    F->DefBtn->SetColor(ThemeColor1);
    Gradient(F->KPanelMvGrad6, ThemeColor1, ThemeColor2);
    F->KxClock1->SetColor(ThemeColor1);
    F->StaticText13->SetColor(ThemeColor1);
    F->StaticText9->Font()->SetColor(ThemeColor3);
    F->KxClock1->Font()->SetColor(ThemeColor3);
    F->KxClock1->SetDotsColor(ThemeColor3);
    TextColor({F->Label6,  F->Label7,  F->Label8,  F->Label9,  F->Label10, F->Label11,
               F->Label12, F->Label13, F->Label14, F->Label15, F->Label16, F->Label17,
               F->Label18, F->Label19, F->Label20, F->Label22, F->Label23, F->Label2},
              ThemeColor3);
    TextColor({F->DynPanel1, F->GroupBox1, F->PortComboBox, F->GroupBox3, F->StaticText12,
               F->Label5, F->GroupBox2, F->LangBox, F->GroupBox4, F->BtnColor1, F->BtnColor2,
               F->BtnColor3, F->DefBtn, Exit, Minimize, F->StaticText13},
              ThemeColor3);
    Gradient(F->KPanelMvGrad7, ThemeColor1, ThemeColor1); // a plain panel under the status line
    F->Label21->SetColor(ThemeColor1);
    // An error stays red; only an information line takes the new text colour.
    if (F->Label21->Font()->Color() != clRed)
        F->Label21->Font()->SetColor(ThemeColor3);
    Gradient(F->KPanelMvGrad8, ThemeColor1, ThemeColor2);
    Gradient(F->KPanelMvGrad9, ThemeColor1, ThemeColor2);
    Gradient(F->KPanelMvGrad10, ThemeColor1, ThemeColor2);
    for (TLabel* Label : {F->Label30, F->Label29, F->Label32}) {
        Label->SetColor(ThemeColor1);
        Label->Font()->SetColor(ThemeColor3);
    }
    F->Label47->Font()->SetColor(ThemeColor3);
    F->DynPanel2->SetButtonColor(ThemeColor1);
    F->DynPanel2->SetColor(ThemeColor2);
    F->DynPanel2->Font()->SetColor(ThemeColor3);
    // Buttons after Exit and Minimize get the text colour on the first theme colour, in one pass.
    for (std::size_t i = 2; i < Buttons.size(); ++i) {
        Buttons[i]->Font()->SetColor(ThemeColor3);
        Buttons[i]->SetColor(ThemeColor1);
    }
    TextColor({F->Label60, F->Label49, F->Label51, F->Label52, F->Label53, F->Label54,
               F->Label50, F->Label61, F->Label55, F->Label56, F->Label57, F->Label58,
               F->Label59, F->Label48},
              ThemeColor3);
}
