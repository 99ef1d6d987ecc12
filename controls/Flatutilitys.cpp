/*
 * Colour, bitmap, font and layout helpers for the flat controls, all free functions with no shared
 * state. CalcAdvancedColor shifts a colour's lightness through Hslutils' integer HSL range.
 * CreateDisabledBitmap builds a new engraved copy of a glyph pixel by pixel. GetFontMetrics and
 * GetFontHeight measure a font through a throwaway bitmap canvas, and CalcButtonLayout works out
 * where a button's glyph and caption go inside its client rectangle.
 */
#include "controls/Flatutilitys.h"

#include "controls/Hslutils.h"
#include "platform/SysUtils.h"
#include "platform/Windows.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Flatutilitys {

TColor CalcAdvancedColor(TColor From, TColor Fallback, TAdvColors Percent, TColorCalcType Kind)
{
    // Zero returns before any conversion, so Fallback comes back as given, neither resolved nor
    // shifted.
    if (Percent == 0)
        return Fallback;
    int H = 0;
    int S = 0;
    int L = 0;
    Hslutils::RGBtoHSLRange(ColorToRGB(From), H, S, L);
    // The family's fixed step: mid grey at L 120 lightened by 20 ends at 150 and darkened by 20 at
    // 110; black darkened by 20 ends at 0 through the max below.
    L += 10;
    // Capped at the range's top: a cap of 100 would turn a lightened white into grey.
    if (Kind == lighten)
        L = std::min(L + Percent, Hslutils::HSLRange);
    else
        L = std::max(L - Percent, 0);
    return Hslutils::HSLRangeToRGB(H, S, L);
}

TBitmap* CreateDisabledBitmap(TBitmap* Bitmap, TColor MaskColor, TColor BackColor,
                              TColor HighlightColor, TColor ShadowColor, bool WithHighlight)
{
    const int Width = Bitmap->Width();
    const int Height = Bitmap->Height();
    auto Result = std::make_unique<TBitmap>();
    Result->SetSize(Width, Height);
    TCanvas* const Target = Result->Canvas();
    Target->Brush()->SetColor(BackColor);
    Target->FillRect(TRect(0, 0, Width, Height));
    // The mask: where the source shows its shape.
    const TColor Mask = TColor(ColorToRGB(MaskColor));
    // The shape is read into its own buffer first, row by row at Y * Width + X, so both stamps
    // test the source and never pixels already drawn.
    std::vector<bool> Shape(static_cast<std::size_t>(Width) * Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Shape[std::size_t(Y) * Width + X] = Bitmap->Canvas()->Pixels(X, Y) != Mask;
    const auto Stamp = [&](int Offset, TColor Color) {
        const TColor Rgb = TColor(ColorToRGB(Color));
        // Rows and columns that would land past the edge are skipped, so at offset 1 the shape's
        // last row and column get no highlight.
        for (int Y = 0; Y + Offset < Height; ++Y)
            for (int X = 0; X + Offset < Width; ++X)
                if (Shape[std::size_t(Y) * Width + X])
                    Target->SetPixels(X + Offset, Y + Offset, Rgb);
    };
    // Highlight goes first so the in-place shadow stamp covers it wherever the two overlap,
    // leaving it visible only on the lower-right rim.
    if (WithHighlight)
        Stamp(1, HighlightColor);
    Stamp(0, ShadowColor);
    // Ownership passes to the caller; until here the unique_ptr frees the bitmap if a step throws.
    return Result.release();
}

Word Min(Word A, Word B)
{
    return A < B ? A : B;
}

void GetFontMetrics(TFont* Font, TTextMetric& Metrics)
{
    // A local bitmap supplies a canvas handle to select the font into; it is destroyed on return,
    // after the metrics have been filled in.
    TBitmap Screen;
    Screen.Canvas()->Font()->Assign(Font);
    GetTextMetrics(Screen.Canvas()->Handle(), &Metrics);
}

int GetFontHeight(TFont* Font)
{
    TTextMetric Metrics;
    GetFontMetrics(Font, Metrics);
    // Example: tmHeight 13 gives 13 + 1.625 = 14.625, rounded to 15; tmHeight 16 gives exactly 18.
    return static_cast<int>(Round(Metrics.tmHeight + Metrics.tmHeight / 8.0));
}

bool RectInRect(const TRect& R1, const TRect& R2)
{
    // Strict comparisons: rectangles that only share an edge, such as (0,0,10,10) and
    // (10,0,20,10), do not count as overlapping.
    return R1.Left < R2.Right && R2.Left < R1.Right && R1.Top < R2.Bottom && R2.Top < R1.Bottom;
}

void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                      TButtonLayout Layout, int Spacing, int Margin, TBitmap* Glyph,
                      int NumGlyphs, const AnsiString& Caption, TRect& TextBounds,
                      TPoint& GlyphPos)
{
    const TPoint ClientSize(Client.Width(), Client.Height());
    TPoint GlyphSize(0, 0);
    // A strip narrower than its glyph count has no glyph to show.
    if (Glyph && !Glyph->Empty() && NumGlyphs > 0 && Glyph->Width() / NumGlyphs > 0)
        GlyphSize = TPoint(Glyph->Width() / NumGlyphs, Glyph->Height());
    TPoint TextSize(0, 0);
    // DT_CALCRECT makes DrawText only measure: it uses the client width for any wrapping and sets
    // the rectangle to the text's size.
    TextBounds = TRect(0, 0, Client.Width(), 0);
    if (!Caption.IsEmpty()) {
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds, DT_CALCRECT);
        TextSize = TPoint(TextBounds.Width(), TextBounds.Height());
    } else {
        TextBounds = TRect();
    }

    TPoint TextPos;
    const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    if (Horizontal) {
        // Centres across the layout's direction, rounding up: a 16-pixel glyph in a 23-pixel
        // height starts at (23 - 16 + 1) / 2 = 4.
        GlyphPos.Y = (ClientSize.Y - GlyphSize.Y + 1) / 2;
        TextPos.Y = (ClientSize.Y - TextSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (ClientSize.X - GlyphSize.X + 1) / 2;
        TextPos.X = (ClientSize.X - TextSize.X + 1) / 2;
    }
    // This runs before the -1 cases, so when only one item is present, Spacing -1 becomes 0 and
    // Margin -1 simply centres that item.
    if (TextSize.X == 0 || GlyphSize.X == 0)
        Spacing = 0;

    const int Extent = Horizontal ? ClientSize.X : ClientSize.Y;
    const int GlyphExtent = Horizontal ? GlyphSize.X : GlyphSize.Y;
    const int TextExtent = Horizontal ? TextSize.X : TextSize.Y;
    if (Margin == -1) {
        if (Spacing == -1) {
            // With both free, the leftover room is split three ways: width 75, glyph 16 and text
            // 29 give margin and spacing 10, with 10 left after the text.
            Margin = (Extent - (GlyphExtent + TextExtent)) / 3;
            Spacing = Margin;
        } else {
            // With only the margin free, glyph, spacing and text are centred as one block.
            Margin = (Extent - (GlyphExtent + Spacing + TextExtent) + 1) / 2;
        }
    } else if (Spacing == -1) {
        // With only the spacing free, half of what remains after the margin goes between the glyph
        // and the text.
        Spacing = (Extent - Margin - GlyphExtent - TextExtent) / 2;
    }

    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        TextPos.X = GlyphPos.X + GlyphSize.X + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = ClientSize.X - Margin - GlyphSize.X;
        TextPos.X = GlyphPos.X - Spacing - TextSize.X;
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        TextPos.Y = GlyphPos.Y + GlyphSize.Y + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = ClientSize.Y - Margin - GlyphSize.Y;
        TextPos.Y = GlyphPos.Y - Spacing - TextSize.Y;
        break;
    }

    // Positions so far are relative to the client's corner; only here are both outputs shifted to
    // canvas coordinates.
    const TPoint Origin(Client.Left + Offset.X, Client.Top + Offset.Y);
    GlyphPos.X += Origin.X;
    GlyphPos.Y += Origin.Y;
    TextBounds = TRect(TextPos.X + Origin.X, TextPos.Y + Origin.Y,
                       TextPos.X + Origin.X + TextSize.X, TextPos.Y + Origin.Y + TextSize.Y);
}

} // namespace Flatutilitys
