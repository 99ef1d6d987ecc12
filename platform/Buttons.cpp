/*
 * Implements TBitBtn, a push button that draws a glyph bitmap beside its caption, and registers
 * its enums and properties. The glyph bitmap is a strip of one to four images of equal width.
 * SetGlyph infers how many there are from the bitmap's proportions, and PaintContent picks the
 * image for the disabled or pressed state. SetKind copies the caption, default, cancel and modal
 * result from the KindInfo table, and Click lets a bkClose button close its form. Each setter that
 * changes a value invalidates the button, so the next paint applies the change.
 */
#include "platform/Buttons.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <algorithm>

namespace {

// One row per TBitBtnKind value; SetKind indexes KindInfo directly by the kind.
struct TKindInfo
{
    const char* Caption;
    TModalResult Result;
    bool Default;
    bool Cancel;
};

// The 11 rows follow the 11 TBitBtnKind values in their registered order, bkCustom first; changing
// the enum needs the same change here.
const TKindInfo KindInfo[] = {
    {"", 0, false, false},          {"OK", 1, true, false},        {"Cancel", 2, false, true},
    {"&Help", 0, false, false},     {"&Yes", 6, true, false},      {"&No", 7, false, true},
    {"&Close", 0, false, false},    {"Abort", 3, false, false},    {"&Retry", 4, false, false},
    {"&Ignore", 5, false, false},   {"&All", 8, false, false},
};

} // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    // Changes made directly to the glyph bitmap repaint the button through GlyphChanged.
    FGlyph->OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn()
{
    FGlyph->OnChange = nullptr;
}

void TBitBtn::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    // Examples: 64 x 16 gives 4 images; 80 x 16 gives 5, which is out of range, so 1; 50 x 16 is
    // not an exact multiple and keeps the previous count.
    if (Value && Value->Height() > 0 && Value->Width() % Value->Height() == 0) {
        const int Count = Value->Width() / Value->Height();
        FNumGlyphs = Count >= 1 && Count <= 4 ? Count : 1;
    }
    Invalidate();
}

void TBitBtn::GlyphChanged(TObject* /*Sender*/)
{
    Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    if (Value != bkCustom) {
        const TKindInfo& Info = KindInfo[Value];
        SetDefault(Info.Default);
        SetCancel(Info.Cancel);
        SetModalResult(Info.Result);
        // While loading from a stream, a caption already read is kept; at any other time the
        // kind's caption replaces it.
        if (!ComponentState().Contains(csLoading) || Caption().IsEmpty())
            SetCaption(Info.Caption);
    }
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TBitBtn::SetMargin(int Value)
{
    // -1 lets PaintContent compute the margin; values below -1 are ignored.
    if (FMargin == Value || Value < -1)
        return;
    FMargin = Value;
    Invalidate();
}

void TBitBtn::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs Value)
{
    // Clamped rather than rejected: 0 becomes 1 and 7 becomes 4.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value)
        return;
    FNumGlyphs = Value;
    Invalidate();
}

void TBitBtn::SetStyle(TButtonStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TBitBtn::Click()
{
    // A bkClose button with a parent form closes that form instead of clicking; without a parent
    // form it falls through to the normal click.
    if (FKind == bkClose)
        if (TCustomForm* Form = GetParentForm(this)) {
            Form->Close();
            return;
        }
    TButton::Click();
}

void TBitBtn::PaintContent(TCanvas* C, const TRect& R)
{
    const bool HasGlyph = !FGlyph->Empty();
    // Each image takes 1/FNumGlyphs of the strip's width.
    const int GlyphWidth = HasGlyph ? FGlyph->Width() / FNumGlyphs : 0;
    const int GlyphHeight = HasGlyph ? FGlyph->Height() : 0;
    C->Font()->Assign(Font());
    TRect TextRect(0, 0, R.Width(), 0);
    const AnsiString Text = Caption();
    if (!Text.IsEmpty())
        DrawText(C->Handle(), Text, -1, &TextRect, DT_CALCRECT | DT_SINGLELINE);
    else
        TextRect = TRect(0, 0, 0, 0);
    const bool Horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    const int Extent = Horizontal ? R.Width() : R.Height();
    const int GlyphExtent = Horizontal ? GlyphWidth : GlyphHeight;
    const int TextExtent = Horizontal ? TextRect.Width() : TextRect.Height();
    // When the glyph or the text is missing there is no gap, so a lone part is not shifted by
    // Spacing.
    int Spacing = GlyphExtent == 0 || TextExtent == 0 ? 0 : FSpacing;
    int Margin = FMargin;
    // Example along a 100-pixel extent with a 16-pixel glyph and 40-pixel text: both -1 gives
    // Margin = Spacing = 44 / 3 = 14; Margin -1 with Spacing 4 gives (100 - 60 + 1) / 2 = 20,
    // which centres the group.
    if (Margin == -1 && Spacing == -1)
        Margin = Spacing = (Extent - GlyphExtent - TextExtent) / 3;
    else if (Margin == -1)
        Margin = (Extent - (GlyphExtent + Spacing + TextExtent) + 1) / 2;
    else if (Spacing == -1)
        Spacing = (Extent - Margin - GlyphExtent - TextExtent) / 2;

    // Both parts start centred on both axes; the switch then overrides only the axis the layout
    // runs along.
    TPoint GlyphPos((R.Width() - GlyphWidth + 1) / 2, (R.Height() - GlyphHeight + 1) / 2);
    TPoint TextPos((R.Width() - TextRect.Width() + 1) / 2,
                   (R.Height() - TextRect.Height() + 1) / 2);
    switch (FLayout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        TextPos.X = Margin + GlyphWidth + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = R.Width() - Margin - GlyphWidth;
        // With the glyph on the right, the text ends Spacing pixels to the left of it.
        TextPos.X = GlyphPos.X - Spacing - TextRect.Width();
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        TextPos.Y = Margin + GlyphHeight + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = R.Height() - Margin - GlyphHeight;
        TextPos.Y = GlyphPos.Y - Spacing - TextRect.Height();
        break;
    }
    if (HasGlyph) {
        // Up, disabled, down: the image of the state when the bitmap has it.
        int Index = 0;
        // Disabled wins over pressed. A two-image strip still shows image 0 when pressed, because
        // the down image needs three images.
        if (!Enabled() && FNumGlyphs > 1)
            Index = 1;
        else if (Pressed() && FNumGlyphs > 2)
            Index = 2;
        // The chosen image is copied into its own bitmap so it can be drawn with transparency.
        TBitmap Cell;
        Cell.SetSize(GlyphWidth, GlyphHeight);
        Cell.Canvas()->CopyRect(TRect(0, 0, GlyphWidth, GlyphHeight), FGlyph->Canvas(),
                                Bounds(Index * GlyphWidth, 0, GlyphWidth, GlyphHeight));
        Cell.SetTransparent(true);
        C->Draw(R.Left + GlyphPos.X, R.Top + GlyphPos.Y, &Cell);
    }
    if (!Text.IsEmpty()) {
        const TRect Where = Bounds(R.Left + TextPos.X, R.Top + TextPos.Y, TextRect.Width(),
                                   TextRect.Height());
        PaintCaption(C, Where, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

namespace {

// Registers the enum value names and TBitBtn's properties during static initialisation; the &&
// chain stops at the first registration that returns false.
const bool BitBtnRegistered =
    RegisterEnum<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                                  "blGlyphBottom"}) &&
    RegisterEnum<TButtonStyle>("TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"}) &&
    RegisterEnum<TButtonState>("TButtonState", {"bsUp", "bsDisabled", "bsDown", "bsExclusive"}) &&
    RegisterEnum<TBitBtnKind>("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes",
                                              "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore",
                                              "bkAll"}) &&
    RegisterClass<TBitBtn, TButton>([](TProperties<TBitBtn>& P) {
        P.Add("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
        P.Add("Kind", &TBitBtn::Kind, &TBitBtn::SetKind);
        P.Add("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout);
        P.Add("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin);
        P.Add("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing);
        P.Add("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs);
        P.Add("Style", &TBitBtn::Style, &TBitBtn::SetStyle);
    });

} // namespace
