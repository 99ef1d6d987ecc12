#pragma once

// A push button whose face, pressed or not, is painted in a colour of the user's choosing,
// with a glyph beside the caption. The glyph's images (up, disabled, down, exclusive) are
// built against the face colour and shared between buttons through one cache.

#include "platform/Buttons.h"
#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

#include <array>
#include <memory>
#include <vector>

// The kinds of the plain bitmap button (bkCustom, bkOK, ... bkAll).
typedef TBitBtnKind TBitBtnWithColorKind;

namespace ButtonWithColor {

using ::TGlyphCache;
using ::TGlyphList;

// Lays out and draws a button's glyph and caption.
class TButtonGlyph : public TObject
{
public:
    TButtonGlyph();
    ~TButtonGlyph() override;

    TBitmap* Glyph() const { return FOriginal.get(); }
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const { return FNumGlyphs; }
    // Kept within 1..4.
    void SetNumGlyphs(int Value);
    TColor TransparentColor() const { return FTransparentColor; }

    // Draws into Client; returns the text's rectangle.
    TRect Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
               TButtonLayout Layout, int Margin, int Spacing, TButtonState State,
               TColor FaceColor);
    // The glyph's and the text's places for Client (both offset by Client's origin).
    void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                          TButtonLayout Layout, int Margin, int Spacing, TPoint& GlyphPos,
                          TRect& TextBounds);
    // The image of State against FaceColor (built on first need); -1 without a glyph.
    int CreateButtonGlyph(TButtonState State, TColor FaceColor);
    // Throws the built images away (a new glyph, count or face colour).
    void Invalidate();
    // The list the images live in (null until one is built).
    TGlyphList* GlyphList() const { return FGlyphList; }

    TNotifyEvent OnChange;

private:
    bool HasGlyph() const;
    void GlyphChanged(TObject* Sender);
    void DrawButtonGlyph(TCanvas* Canvas, const TPoint& GlyphPos, TButtonState State,
                         TColor FaceColor);
    void DrawButtonText(TCanvas* Canvas, const AnsiString& Caption, TRect TextBounds,
                        TButtonState State);

    std::unique_ptr<TBitmap> FOriginal;
    TGlyphList* FGlyphList = nullptr;
    std::array<int, 4> FIndexs = {-1, -1, -1, -1};
    TColor FTransparentColor = clOlive;
    int FNumGlyphs = 1;
};

// The content rectangle inside a button face drawn by hand (no button of the program uses it).
TRect DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth, TButtonStyle Style,
                     bool IsRounded, bool IsDown, bool IsFocused, TColor FaceColor);

} // namespace ButtonWithColor

class TBitBtnWithColor : public TButton
{
public:
    explicit TBitBtnWithColor(TComponent* AOwner);
    ~TBitBtnWithColor() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBitmap* Glyph() const;
    void SetGlyph(TBitmap* Value);
    TBitBtnWithColorKind Kind();
    void SetKind(TBitBtnWithColorKind Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int NumGlyphs() const;
    void SetNumGlyphs(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value);

    void Click() override;
    void SetButtonStyle(bool ADefault) override;
    // Palettes do not exist on true-colour screens.
    unsigned GetPalette() const { return 0; }

    // The glyph painter (for tests and for the theme code that rebuilds images).
    ButtonWithColor::TButtonGlyph* GlyphPainter() const { return FGlyph.get(); }
    // The caption a kind brings ("" for bkCustom).
    static AnsiString KindCaption(TBitBtnWithColorKind Kind);

protected:
    void CreateHandle() override;
    void CreateParams(TCreateParams& Params) override;
    void DrawItem(const DRAWITEMSTRUCT& DrawItemStruct);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CN_MEASUREITEM, CNMeasureItem)
        VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
        VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk)
    END_MESSAGE_MAP(TButton)

private:
    void CNMeasureItem(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void GlyphChanged(TObject* Sender);

    TCanvas* FCanvas = nullptr; // bound to the device context of one draw request
    TColor FColor = clBtnFace;
    std::unique_ptr<ButtonWithColor::TButtonGlyph> FGlyph;
    TButtonStyle FStyle = bsAutoDetect;
    TBitBtnWithColorKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    int FSpacing = 4;
    int FMargin = -1;
    bool FIsFocused = false;
    bool FModifiedGlyph = false;
};
