#pragma once

// Bitmap buttons: the button types shared by the glyph buttons, and TBitBtn, a push button
// with a glyph beside its caption.

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <memory>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
typedef int TNumGlyphs; // 1 to 4 glyphs side by side in one bitmap
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry,
                   bkIgnore, bkAll };

// A push button with a glyph. The glyph bitmap holds NumGlyphs images side by side (up,
// disabled, down, exclusive); its bottom-left pixel's colour is transparent. A Kind other than
// bkCustom sets the caption, ModalResult, Default and Cancel of that kind.
class TBitBtn : public TButton
{
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;

    TBitmap* Glyph() const { return FGlyph.get(); }
    // Copies the bitmap; the number of glyphs follows from a width that is a multiple of the
    // height.
    void SetGlyph(TBitmap* Value);
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs Value);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value);

    // bkClose closes the form; other kinds click as a push button.
    void Click() override;

protected:
    void PaintContent(TCanvas* ACanvas, const TRect& R) override;

private:
    void GlyphChanged(TObject* Sender);

    std::unique_ptr<TBitmap> FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    TNumGlyphs FNumGlyphs = 1;
    TButtonStyle FStyle = bsAutoDetect;
};
