/*
 * A single-line edit that paints its own border. WM_NCCALCSIZE takes 3 pixels from each side of
 * the client area, and RedrawBorder fills that strip, also setting the client colour. Hot()
 * chooses between the focused and flat colours. Colour setters and the focus, mouse, enable and
 * paint messages all end in RedrawBorder. With UseAdvColors on, CalcAdvColors derives the focused
 * and border colours from the flat colour.
 */
#include "controls/TFlatEditUnit.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/TypInfo.h"

TFlatEdit::TFlatEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    SetParentFont(true);
    // Set directly, so nothing is copied or redrawn here; CMParentColorChanged copies the parent's
    // colour when that message arrives.
    FFlatParentColor = true;
    SetCtl3D(false);
    SetBorderStyle(bsNone);
    FControlStyle >> csFramed;
    SetBounds(0, 0, 121, 19);
    FrameChanged(); // the border is ours: WM_NCCALCSIZE takes 3 pixels a side
}

TColor TFlatEdit::Colors(int Index) const
{
    switch (Index) {
    case 0:
        return FFocusedColor;
    case 1:
        return FBorderColor;
    default:
        return FFlatColor;
    }
}

// Index 2 stops the flat colour following the parent. An unknown index is ignored without a
// redraw. Derived colours are not recomputed here.
void TFlatEdit::SetColors(int Index, TColor Value)
{
    switch (Index) {
    case 0:
        FFocusedColor = Value;
        break;
    case 1:
        FBorderColor = Value;
        break;
    case 2:
        FFlatColor = Value;
        FFlatParentColor = false;
        break;
    default:
        return;
    }
    RedrawBorder();
}

void TFlatEdit::SetParentColor(bool Value)
{
    if (FFlatParentColor == Value)
        return;
    FFlatParentColor = Value;
    // Turning it off keeps the current flat colour and skips the redraw.
    if (Value) {
        if (Parent())
            FFlatColor = Parent()->Color();
        RedrawBorder();
    }
}

void TFlatEdit::SetUseAdvColors(bool Value)
{
    if (FUseAdvColors == Value)
        return;
    FUseAdvColors = Value;
    // The flat colour takes the parent's colour first, so CalcAdvColors derives from it. Once
    // switched off, CalcAdvColors does nothing and the last derived colours stay.
    SetParentColor(Value);
    CalcAdvColors();
    RedrawBorder();
}

Flatutilitys::TAdvColors TFlatEdit::AdvColors(int Index) const
{
    return Index == 0 ? FAdvColorFocused : FAdvColorBorder;
}

void TFlatEdit::SetAdvColors(int Index, Flatutilitys::TAdvColors Value)
{
    if (Index == 0)
        FAdvColorFocused = Value;
    else if (Index == 1)
        FAdvColorBorder = Value;
    else
        return;
    if (FUseAdvColors) {
        CalcAdvColors();
        RedrawBorder();
    }
}

void TFlatEdit::CalcAdvColors()
{
    if (!FUseAdvColors)
        return;
    // Both colours are derived from the flat colour: the focused one with the lighten flag and
    // AdvColorFocused, the border with darken and AdvColorBorder.
    FFocusedColor = Flatutilitys::CalcAdvancedColor(FFlatColor, FFocusedColor, FAdvColorFocused,
                                                    Flatutilitys::lighten);
    FBorderColor = Flatutilitys::CalcAdvancedColor(FFlatColor, FBorderColor, FAdvColorBorder,
                                                   Flatutilitys::darken);
}

void TFlatEdit::NewAdjustHeight()
{
    TTextMetric Metrics;
    Flatutilitys::GetFontMetrics(Font(), Metrics);
    // The height is the font height plus 3 border pixels at the top and 3 at the bottom.
    SetHeight(Metrics.tmHeight + 6);
}

void TFlatEdit::Loaded()
{
    TCustomEdit::Loaded();
    if (!ComponentState().Contains(csDesigning))
        NewAdjustHeight();
}

bool TFlatEdit::Hot() const
{
    if (ComponentState().Contains(csDesigning))
        return false;
    // The focused edit of a group keeps the only highlight.
    return Focused() ||
           (FMouseInControl && !dynamic_cast<TFlatEdit*>(Screen->ActiveControl()));
}

void TFlatEdit::RedrawBorder()
{
    const bool IsHot = Hot();
    // The client colour is set before the inset check, so it follows the state even before the
    // border exists.
    SetColor(IsHot ? FFocusedColor : FFlatColor);
    if (NonClientInset() < 3)
        return; // no border of ours yet (still being built)
    TCanvas* const Window = WindowCanvas();
    TRect Frame(0, 0, Width(), Height());
    Window->Brush()->SetColor(FBorderColor);
    Window->FrameRect(Frame);
    Window->Brush()->SetColor(IsHot ? FFocusedColor : FFlatColor);
    // Inside the one-pixel ring in the border colour, two more rings in the fill colour make up
    // the 3 pixels that WM_NCCALCSIZE took.
    for (int i = 0; i < 2; ++i) {
        Frame = TRect(Frame.Left + 1, Frame.Top + 1, Frame.Right - 1, Frame.Bottom - 1);
        Window->FrameRect(Frame);
    }
}

void TFlatEdit::CMMouseEnter(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // Hovering while the application is inactive does not highlight the edit, but leaving always
    // clears the highlight.
    if (Application->Active()) {
        FMouseInControl = true;
        RedrawBorder();
    }
}

void TFlatEdit::CMMouseLeave(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    FMouseInControl = false;
    RedrawBorder();
}

void TFlatEdit::CMEnabledChanged(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    RedrawBorder();
}

void TFlatEdit::CMFontChanged(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    const TComponentState State = ComponentState();
    // Only a design-time load skips the height adjustment.
    if (!(State.Contains(csDesigning) && State.Contains(csLoading)))
        NewAdjustHeight();
}

void TFlatEdit::WMFocus(TMessage& Message)
{
    // Serves both WM_SETFOCUS and WM_KILLFOCUS; Focused() after the default handling decides the
    // colours.
    TCustomEdit::Dispatch(Message);
    if (!ComponentState().Contains(csDesigning))
        RedrawBorder();
}

void TFlatEdit::CMParentColorChanged(TMessage& /*Message*/)
{
    // The edit's own Color is the border's business; only the flat colour follows.
    if (FUseAdvColors) {
        // With UseAdvColors on, the parent's colour is taken even when ParentColor is off.
        if (Parent())
            FFlatColor = Parent()->Color();
        CalcAdvColors();
    } else if (FFlatParentColor && Parent()) {
        FFlatColor = Parent()->Color();
    }
    RedrawBorder();
}

void TFlatEdit::WMNCCalcSize(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // After default handling, rgrc[0] is the client rectangle. Shrinking it by 3 on each side
    // leaves the border strip, so a 121 x 19 window has a 115 x 13 client area.
    TRect& Window = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
    Window = TRect(Window.Left + 3, Window.Top + 3, Window.Right - 3, Window.Bottom - 3);
}

void TFlatEdit::WMNCPaint(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // Default non-client painting comes first, so the border is drawn over it.
    RedrawBorder();
}

namespace {

const bool FlatEditRegistered =
    RegisterClass<TFlatEdit, TCustomEdit>([](TProperties<TFlatEdit>& P) {
        P.Add("ColorFocused", &TFlatEdit::ColorFocused,
              [](TFlatEdit* E, TColor V) { E->SetColors(0, V); });
        P.Add("ColorBorder", &TFlatEdit::ColorBorder,
              [](TFlatEdit* E, TColor V) { E->SetColors(1, V); });
        P.Add("ColorFlat", &TFlatEdit::ColorFlat,
              [](TFlatEdit* E, TColor V) { E->SetColors(2, V); });
        P.Add("ParentColor", &TFlatEdit::ParentColor, &TFlatEdit::SetParentColor);
        P.Add("AdvColorFocused", [](TFlatEdit* E) { return E->AdvColors(0); },
              [](TFlatEdit* E, Flatutilitys::TAdvColors V) { E->SetAdvColors(0, V); });
        P.Add("AdvColorBorder", [](TFlatEdit* E) { return E->AdvColors(1); },
              [](TFlatEdit* E, Flatutilitys::TAdvColors V) { E->SetAdvColors(1, V); });
        P.Add("UseAdvColors", &TFlatEdit::UseAdvColors, &TFlatEdit::SetUseAdvColors);
    });

} // namespace
