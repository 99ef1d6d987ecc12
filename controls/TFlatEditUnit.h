#pragma once

// A single-line edit without the sunken 3-D frame: it paints its own 3-pixel border (a line in
// ColorBorder, two in the background colour) in its non-client area.

#include "controls/Flatutilitys.h"
#include "platform/StdCtrls.h"

class TFlatEdit : public TCustomEdit
{
public:
    explicit TFlatEdit(TComponent* AOwner);

    // Index 0 ColorFocused, 1 ColorBorder, 2 ColorFlat (which also ends ParentColor).
    TColor Colors(int Index) const;
    void SetColors(int Index, TColor Value);
    TColor ColorFocused() const { return FFocusedColor; }
    TColor ColorBorder() const { return FBorderColor; }
    TColor ColorFlat() const { return FFlatColor; }

    // The flat colour follows the parent's colour (hides the control's own ParentColor).
    bool ParentColor() const { return FFlatParentColor; }
    void SetParentColor(bool Value);
    // Derives ColorFocused and ColorBorder from ColorFlat; also sets ParentColor.
    bool UseAdvColors() const { return FUseAdvColors; }
    void SetUseAdvColors(bool Value);
    // Index 0 AdvColorFocused, 1 AdvColorBorder.
    Flatutilitys::TAdvColors AdvColors(int Index) const;
    void SetAdvColors(int Index, Flatutilitys::TAdvColors Value);

    // Hot: focused, or the mouse inside while no flat edit holds the screen's active control.
    bool Hot() const;
    void Loaded() override;

protected:
    void CalcAdvColors();
    void NewAdjustHeight();
    void RedrawBorder();

private:
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void WMFocus(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void WMNCCalcSize(TMessage& Message);
    void WMNCPaint(TMessage& Message);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter)
        VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(CM_SYSCOLORCHANGE, CMParentColorChanged)
        VCL_MESSAGE_HANDLER(CM_PARENTCOLORCHANGED, CMParentColorChanged)
        VCL_MESSAGE_HANDLER(WM_NCCALCSIZE, WMNCCalcSize)
        VCL_MESSAGE_HANDLER(WM_NCPAINT, WMNCPaint)
    END_MESSAGE_MAP(TCustomEdit)

    bool FUseAdvColors = false;
    Flatutilitys::TAdvColors FAdvColorFocused = 10;
    Flatutilitys::TAdvColors FAdvColorBorder = 50;
    bool FFlatParentColor = false;
    TColor FFocusedColor = TColor(0xFFFFFF);
    TColor FBorderColor = TColor(0x8396A0);
    TColor FFlatColor = TColor(0xE1EAEB);
    bool FMouseInControl = false;
};
