#pragma once

// Colour and font routines shared by the flat controls.

#include "platform/Buttons.h"
#include "platform/Graphics.h"

namespace Flatutilitys {

// Percent steps of lightness for derived colours.
typedef Byte TAdvColors;
enum TColorCalcType { lighten, darken };

// From lightened (or darkened) by Percent steps of lightness in the 0..240 range, after the
// family's own step of +10; Percent 0 gives Fallback. Lightness stays within 0..240.
TColor CalcAdvancedColor(TColor From, TColor Fallback, TAdvColors Percent, TColorCalcType Kind);

// A new bitmap of Bitmap's size in BackColor with the shape of Bitmap (every pixel not in
// MaskColor) stamped in HighlightColor one pixel down and right (when WithHighlight), then in
// ShadowColor in place: the engraved look of a disabled glyph. The caller owns the result.
TBitmap* CreateDisabledBitmap(TBitmap* Bitmap, TColor MaskColor, TColor BackColor,
                              TColor HighlightColor, TColor ShadowColor, bool WithHighlight);

// Places a glyph (one of NumGlyphs side by side in Glyph; none when Glyph is null or empty)
// and Caption in Client as a button shows them: side by side for blGlyphLeft/Right, one above
// the other for blGlyphTop/Bottom, centred across. Margin and Spacing -1 share the free room
// out; a missing glyph or caption makes Spacing 0. Both results are offset by Client's origin
// plus Offset.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                      TButtonLayout Layout, int Spacing, int Margin, TBitmap* Glyph,
                      int NumGlyphs, const AnsiString& Caption, TRect& TextBounds,
                      TPoint& GlyphPos);

Word Min(Word A, Word B);
// Text metrics of Font as the screen draws it.
void GetFontMetrics(TFont* Font, TTextMetric& Metrics);
// The metrics' height plus an eighth, rounded.
int GetFontHeight(TFont* Font);
bool RectInRect(const TRect& R1, const TRect& R2);

} // namespace Flatutilitys
