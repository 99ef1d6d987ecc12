/*
 * Draws colour-faced buttons with glyphs and gives them stock kinds. Each kind's two-cell strip,
 * the glyph and its disabled form, is painted from letter art and registered as a bitmap resource
 * at start. TBitBtnWithColor is an owner-drawn button: its DrawItem paints frame and face, then
 * hands caption and glyph to a TButtonGlyph. That glyph object cuts its source bitmap into up to
 * four cells. It builds one image per button state against the current face colour and keeps them
 * in an image list lent by a shared TGlyphCache. Changing the bitmap, the cell count or the face
 * colour drops those images, so the next paint rebuilds them.
 */
#include "controls/ButtonWithColor.h"

#include "controls/Flatutilitys.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/TypInfo.h"

#include <algorithm>

using namespace ButtonWithColor;

// ---- The kind glyphs ------------------------------------------------------------------------

namespace {

// Each kind glyph is a square of this many pixels; its registered strip is twice as wide.
constexpr int KindGlyphSize = 18;

// One kind's art: the resource name it is registered under and one string per pixel row, each
// KindGlyphSize letters long, read through ArtColor.
struct TKindArt
{
    // Also the key KindBitmap loads through Kinds[].Resource, so the two tables' names must match.
    const char* Name;
    const char* Rows[KindGlyphSize];
};

// '.' is the transparent colour (the bottom-left pixel).
const TKindArt KindArt[] = {
    {"BBCOK",
     {"..................",
      "..................",
      "..................",
      "..............dd..",
      ".............dggd.",
      "............dggd..",
      "...........dggd...",
      "..dd......dggd....",
      ".dggd....dggd.....",
      ".dgggd..dggd......",
      "..dgggddggd.......",
      "...dgggggd........",
      "....dgggd.........",
      ".....dgd..........",
      "......d...........",
      "..................",
      "..................",
      ".................."}},
    {"BBCCANCEL",
     {"..................",
      "..................",
      "..................",
      "...RR.......RR....",
      "..RrrR.....RrrR...",
      "...RrrR...RrrR....",
      "....RrrR.RrrR.....",
      ".....RrrRrrR......",
      "......RrrrR.......",
      ".....RrrRrrR......",
      "....RrrR.RrrR.....",
      "...RrrR...RrrR....",
      "..RrrR.....RrrR...",
      "...RR.......RR....",
      "..................",
      "..................",
      "..................",
      ".................."}},
    {"BBCHELP",
     {"..................",
      "..................",
      "......bbbbbb......",
      ".....bBBBBBBb.....",
      "....bBBbbbbBBb....",
      "....bBBb..bBBb....",
      ".....bb...bBBb....",
      ".........bBBb.....",
      "........bBBb......",
      ".......bBBb.......",
      ".......bBBb.......",
      "........bb........",
      "..................",
      ".......bbbb.......",
      ".......bBBb.......",
      ".......bBBb.......",
      "........bb........",
      ".................."}},
    {"BBCYES",
     {"..................",
      "..................",
      "..................",
      "..................",
      "..............dd..",
      ".............dggd.",
      "............dggd..",
      "...........dggd...",
      "..dd......dggd....",
      ".dggd....dggd.....",
      ".dgggd..dggd......",
      "..dgggddggd.......",
      "...dgggggd........",
      "....dgggd.........",
      ".....dgd..........",
      "......d...........",
      "..................",
      ".................."}},
    {"BBCNO",
     {"..................",
      "..................",
      "......RRRRRR......",
      "....RRrrrrrrRR....",
      "...RrrRRRRRRrrR...",
      "..RrrR......RrrR..",
      "..RrR......RrrrR..",
      ".RrR......RrrRrrR.",
      ".RrR.....RrrR.RrR.",
      ".RrR....RrrR..RrR.",
      ".RrR...RrrR...RrR.",
      ".RrrRRRrrR....RrR.",
      "..RrrrrrR....RrR..",
      "..RrrrrR....RrrR..",
      "...RrrRRRRRRrrR...",
      "....RRrrrrrrRR....",
      "......RRRRRR......",
      ".................."}},
    {"BBCCLOSE",
     {"..................",
      "..................",
      "...kkkkkkkk.......",
      "...kyyyyyyk.......",
      "...kyoooook.......",
      "...kyoooook...k...",
      "...kyoooook...kk..",
      "...kyoooookkkkgdk.",
      "...kyooookdgggggdk",
      "...kyoooookdgggddk",
      "...kyoooookkkkgdk.",
      "...kyoooook...kk..",
      "...kyoooook...k...",
      "...kyoooook.......",
      "...kyoooook.......",
      "...kkkkkkkk.......",
      "..................",
      ".................."}},
    {"BBCABORT",
     {"..................",
      "..................",
      "......RRRRRR......",
      ".....RrrrrrrR.....",
      "....RrrrrrrrrR....",
      "...RrrrrrrrrrrR...",
      "..RrrrrrrrrrrrrR..",
      "..RrrrrrrrrrrrrR..",
      "..RrwwwwwwwwwwrR..",
      "..RrwwwwwwwwwwrR..",
      "..RrrrrrrrrrrrrR..",
      "..RrrrrrrrrrrrrR..",
      "...RrrrrrrrrrrR...",
      "....RrrrrrrrrR....",
      ".....RrrrrrrR.....",
      "......RRRRRR......",
      "..................",
      ".................."}},
    {"BBCRETRY",
     {"..................",
      "..................",
      ".......ddddd......",
      ".....ddgggggdd.d..",
      "....dggdddddggdgd.",
      "...dgdd.....ddggd.",
      "...dgd.......dggd.",
      "..dgd.......dgggd.",
      "..dgd......ddddd..",
      "..dgd.............",
      "..dgd.............",
      "..dgd.........d...",
      "...dgd.......dgd..",
      "...dgdd.....ddgd..",
      "....dggdddddggd...",
      ".....ddgggggdd....",
      ".......ddddd......",
      ".................."}},
    {"BBCIGNORE",
     {"..................",
      "..................",
      "..................",
      "..................",
      "...bb......bb.....",
      "...bBb.....bBb....",
      "....bBb.....bBb...",
      ".....bBb.....bBb..",
      "......bBb.....bBb.",
      "......bBb.....bBb.",
      ".....bBb.....bBb..",
      "....bBb.....bBb...",
      "...bBb.....bBb....",
      "...bb......bb.....",
      "..................",
      "..................",
      "..................",
      ".................."}},
    {"BBCALL",
     {"..................",
      "..................",
      "..................",
      "...............dd.",
      "..............dgd.",
      "........dd...dgd..",
      ".......dgd..dgd...",
      "..dd..dgd..dgd....",
      ".dgd.dgd..dgd.....",
      ".dggdgd..dgd......",
      "..dggd..dgd.......",
      "...dd.dgd.........",
      ".....dgd..........",
      "....dgd...........",
      ".....d............",
      "..................",
      "..................",
      ".................."}},
};

// The pixel colour of an art letter. '.' and any letter not listed fall to clOlive, the colour the
// disabled cell uses for transparent pixels.
TColor ArtColor(char Ch)
{
    switch (Ch) {
    case 'k': return clBlack;
    case 'g': return static_cast<TColor>(RGB(0, 160, 0));
    case 'd': return static_cast<TColor>(RGB(0, 96, 0));
    case 'r': return static_cast<TColor>(RGB(230, 0, 0));
    case 'R': return clMaroon;
    case 'b': return clNavy;
    case 'B': return static_cast<TColor>(RGB(40, 80, 255));
    case 'y': return clYellow;
    case 'o': return static_cast<TColor>(RGB(128, 64, 0));
    case 'w': return clWhite;
    default: return clOlive;
    }
}

// Two cells: the glyph, and its disabled form in white, grey and the transparent colour only
// (grey where the glyph is, white one pixel down and right of it, white parts kept white).
void PaintKindStrip(TBitmap* Bitmap, const TKindArt& Art)
{
    // The strip is a fixed 36 x 18, so SetGlyph later derives two cells from it (36 / 18 = 2).
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(2 * KindGlyphSize, KindGlyphSize);
    TCanvas* const Canvas = Bitmap->Canvas();
    // Only the low bounds are checked: callers pass X, Y or X - 1, Y - 1 inside the art, never
    // past its far edges.
    auto Inked = [&Art](int X, int Y) {
        return X >= 0 && Y >= 0 && Art.Rows[Y][X] != '.';
    };
    for (int Y = 0; Y < KindGlyphSize; ++Y)
        for (int X = 0; X < KindGlyphSize; ++X) {
            const char Ch = Art.Rows[Y][X];
            Canvas->SetPixels(X, Y, ArtColor(Ch));
            // Starts as transparent; 'w' pixels stay white so white parts of the art survive in
            // the disabled cell.
            TColor Disabled = clOlive;
            // Example: an empty pixel at (5, 5) whose neighbour (4, 4) is inked turns white,
            // giving the shifted highlight; an inked pixel turns grey. CreateButtonGlyph later
            // maps this white and grey to the 3-D colours.
            if (Ch == 'w')
                Disabled = clWhite;
            else if (Inked(X, Y))
                Disabled = clGray;
            else if (Inked(X - 1, Y - 1))
                Disabled = clWhite;
            Canvas->SetPixels(KindGlyphSize + X, Y, Disabled);
        }
}

// Hands Resources one painter per art entry; the lambda keeps a reference into the static KindArt
// table, which outlives every call.
bool RegisterKindStrips()
{
    for (const TKindArt& Art : KindArt)
        Resources::RegisterBitmap(Art.Name, [&Art](TBitmap* Bitmap) { PaintKindStrip(Bitmap, Art); });
    // The result only exists so the registration can run from a namespace-scope initializer.
    return true;
}

// Runs at static initialization, before any button can ask KindBitmap for a strip.
const bool KindStripsRegistered = RegisterKindStrips();

// Per-kind settings applied by SetKind and rechecked by Kind(): the strip to load, the modal
// result and the default caption.
struct TKindInfo
{
    const char* Resource;
    TModalResult ModalResult;
    const char* Caption;
};

// Indexed directly by TBitBtnWithColorKind, so the order must follow that enum; the first entry
// has no strip and an empty caption.
const TKindInfo Kinds[] = {
    {nullptr, 0, ""},           {"BBCOK", 1, "OK"},        {"BBCCANCEL", 2, "Cancel"},
    {"BBCHELP", 0, "&Help"},    {"BBCYES", 6, "&Yes"},     {"BBCNO", 7, "&No"},
    {"BBCCLOSE", 0, "&Close"},  {"BBCABORT", 3, "Abort"},  {"BBCRETRY", 4, "&Retry"},
    {"BBCIGNORE", 5, "&Ignore"}, {"BBCALL", 8, "&All"},
};

// The kind bitmaps, loaded once and kept for the program's lifetime.
TBitmap* KindBitmap(TBitBtnWithColorKind Kind)
{
    // One slot per Kinds entry; a kind without a resource keeps a null slot and yields nullptr,
    // which SetGlyph then takes as no glyph. Kind must lie inside the table, which SetKind's range
    // check ensures.
    static std::array<std::unique_ptr<TBitmap>, 11> Bitmaps;
    std::unique_ptr<TBitmap>& Slot = Bitmaps[Kind];
    if (!Slot && Kinds[Kind].Resource) {
        Slot = std::make_unique<TBitmap>();
        Slot->LoadFromResourceName(0, Kinds[Kind].Resource);
    }
    return Slot.get();
}

// The cache shared by every glyph painter: made by the first, freed by the last.
TGlyphCache* GlyphCache = nullptr;
// The number of live TButtonGlyph objects; the cache is deleted only when it reaches 0 and the
// cache holds no lists.
int GlyphPainters = 0;

} // namespace

// ---- TButtonGlyph ---------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() : FOriginal(std::make_unique<TBitmap>())
{
    // Any change to the source bitmap must drop the images built from it, or stale cells would
    // keep being drawn.
    FOriginal->OnChange = TNotifyEvent(this, &TButtonGlyph::GlyphChanged);
    // Only the first painter makes the cache; CreateButtonGlyph also makes one if it was freed
    // while painters remained.
    if (GlyphPainters++ == 0 && !GlyphCache)
        GlyphCache = new TGlyphCache;
}

// Detaches OnChange first so releasing the bitmap cannot call back into GlyphChanged and the owner
// while this object is being destroyed.
TButtonGlyph::~TButtonGlyph()
{
    FOriginal->OnChange = nullptr;
    Invalidate();
    // A cache that still holds lists is left alive even when the last painter goes.
    if (--GlyphPainters == 0 && GlyphCache && GlyphCache->Empty()) {
        delete GlyphCache;
        GlyphCache = nullptr;
    }
}

// FIndexs holds one image-list index per button state, -1 meaning not built yet. Every built image
// is deleted, then the list goes back to the cache and the next build fetches a list again.
void TButtonGlyph::Invalidate()
{
    for (int& Index : FIndexs) {
        if (Index != -1 && FGlyphList)
            FGlyphList->Delete(Index);
        Index = -1;
    }
    if (GlyphCache)
        GlyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

// Drops the built images, then tells the owner (for TBitBtnWithColor, a repaint).
void TButtonGlyph::GlyphChanged(TObject* /*Sender*/)
{
    Invalidate();
    if (OnChange)
        OnChange(this);
}

// Images are dropped before the new bitmap is taken in. Example: a 72 x 18 bitmap gives 4 cells;
// 90 x 18 would give 5 and is taken as 1. A width not divisible by the height keeps the current
// count; a null or zero-height bitmap keeps the transparent colour and the count.
void TButtonGlyph::SetGlyph(TBitmap* Value)
{
    Invalidate();
    FOriginal->Assign(Value);
    if (Value && Value->Height() > 0) {
        FTransparentColor = Value->TransparentColor();
        if (Value->Width() % Value->Height() == 0) {
            int Glyphs = Value->Width() / Value->Height();
            if (Glyphs > 4)
                Glyphs = 1;
            SetNumGlyphs(Glyphs);
        }
    }
}

// Out-of-range counts are clamped to 1..4 rather than rejected; an unchanged count leaves the
// built images alone.
void TButtonGlyph::SetNumGlyphs(int Value)
{
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs)
        return;
    Invalidate();
    FNumGlyphs = Value;
    GlyphChanged(this);
}

// Example: a 3-pixel-wide bitmap split into 4 cells gives 3 / 4 = 0, so no glyph.
bool TButtonGlyph::HasGlyph() const
{
    // A bitmap of width 0 (or narrower than its glyph count) has no glyph to show.
    return !FOriginal->Empty() && FOriginal->Width() / FNumGlyphs > 0;
}

// Returns the image-list index of State's image, building it once per state; -1 when there is no
// glyph. The result depends on FaceColor, so callers changing it must Invalidate first.
int TButtonGlyph::CreateButtonGlyph(TButtonState State, TColor FaceColor)
{
    // With fewer than three cells the pressed state shares the up image and its FIndexs slot.
    if (State == bsDown && FNumGlyphs < 3)
        State = bsUp;
    int& Index = FIndexs[State];
    if (Index != -1)
        return Index;
    if (!HasGlyph())
        return -1;
    const int GlyphWidth = FOriginal->Width() / FNumGlyphs;
    const int GlyphHeight = FOriginal->Height();
    // The list is borrowed from the cache by glyph size, so all glyphs of one size share a list.
    if (!FGlyphList) {
        if (!GlyphCache)
            GlyphCache = new TGlyphCache;
        FGlyphList = GlyphCache->GetList(GlyphWidth, GlyphHeight);
    }

    // Every image starts as a cell-sized bitmap filled with the face colour, which shows wherever
    // the glyph does not draw.
    TBitmap Work;
    Work.SetSize(GlyphWidth, GlyphHeight);
    TCanvas* const Canvas = Work.Canvas();
    Canvas->Brush()->SetColor(FaceColor);
    Canvas->FillRect(TRect(0, 0, GlyphWidth, GlyphHeight));
    // A state whose index is past the strip's cells reads the up cell instead.
    int Source = State;
    if (Source >= FNumGlyphs)
        Source = bsUp;
    const TRect Glyph(Source * GlyphWidth, 0, (Source + 1) * GlyphWidth, GlyphHeight);
    const TRect Dest(0, 0, GlyphWidth, GlyphHeight);
    TCanvas* const Original = FOriginal->Canvas();

    // Normal states: the cell is copied and masked by the transparent colour, so the face shows
    // through.
    if (State != bsDisabled) {
        Canvas->CopyRect(Dest, Original, Glyph);
        Index = FGlyphList->AddMasked(&Work, FTransparentColor);
        return Index;
    }

    // Both colours are converted to RGB because Pixels returns plain RGB values, which a system
    // colour would never equal.
    const TColor Face = ColorToRGB(FaceColor);
    const TColor Transparent = ColorToRGB(FTransparentColor);
    // This branch reads the source cell, so a kind strip's disabled look comes from
    // PaintKindStrip's grey and white.
    if (FNumGlyphs > 1) {
        // The strip's own disabled glyph: white and grey become the 3-D colours, the
        // transparent colour the face.
        for (int Y = 0; Y < GlyphHeight; ++Y)
            for (int X = 0; X < GlyphWidth; ++X) {
                const TColor Pixel = Original->Pixels(Glyph.Left + X, Y);
                TColor Result = Pixel;
                if (Pixel == clWhite)
                    Result = ColorToRGB(clBtnHighlight);
                else if (Pixel == clGray)
                    Result = ColorToRGB(clBtnShadow);
                else if (Pixel == Transparent)
                    Result = Face;
                Canvas->SetPixels(X, Y, Result);
            }
    } else {
        // Embossed: the glyph's dark shape in highlight one pixel down and right, then in
        // shadow at its place.
        auto Inked = [&](int X, int Y) {
            // Pixels beyond the cell count as empty, so the shifted highlight stops at the cell
            // edge.
            if (X < 0 || Y < 0 || X >= GlyphWidth || Y >= GlyphHeight)
                return false;
            const TColor Pixel = Original->Pixels(Glyph.Left + X, Y);
            return Pixel != Transparent && Pixel != clWhite;
        };
        const TColor Light = ColorToRGB(clBtnHighlight);
        const TColor Dark = ColorToRGB(clBtnShadow);
        for (int Y = 0; Y < GlyphHeight; ++Y)
            for (int X = 0; X < GlyphWidth; ++X) {
                if (Inked(X, Y))
                    Canvas->SetPixels(X, Y, Dark);
                else if (Inked(X - 1, Y - 1))
                    Canvas->SetPixels(X, Y, Light);
            }
    }
    // The disabled image is added without a mask: its face-coloured background is part of the
    // image.
    Index = FGlyphList->Add(&Work);
    return Index;
}

// Nothing is drawn when there is no glyph or the image could not be built.
void TButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& GlyphPos, TButtonState State,
                                   TColor FaceColor)
{
    if (!HasGlyph())
        return;
    const int Index = CreateButtonGlyph(State, FaceColor);
    if (Index < 0)
        return;
    // The exclusive state draws with a transparent background; the others draw with the face
    // colour as background.
    if (State == bsExclusive)
        ImageList_Draw(FGlyphList, Index, Canvas->Handle(), GlyphPos.X, GlyphPos.Y,
                       ILD_TRANSPARENT);
    else
        ImageList_DrawEx(FGlyphList, Index, Canvas->Handle(), GlyphPos.X, GlyphPos.Y, 0, 0,
                         COLORREF(ColorToRGB(FaceColor)), CLR_NONE, ILD_NORMAL);
}

// The brush is cleared so text cells do not paint over the face, and set back to solid afterwards.
void TButtonGlyph::DrawButtonText(TCanvas* Canvas, const AnsiString& Caption, TRect TextBounds,
                                  TButtonState State)
{
    Canvas->Brush()->SetStyle(bsClear);
    // Disabled text: a white copy one pixel down and right, then grey at its place, top-left
    // aligned in TextBounds; the font colour is restored after.
    if (State == bsDisabled) {
        const TColor FontColor = Canvas->Font()->Color();
        OffsetRect(TextBounds, 1, 1);
        Canvas->Font()->SetColor(clWhite);
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds, 0);
        OffsetRect(TextBounds, -1, -1);
        Canvas->Font()->SetColor(clGray);
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds, 0);
        Canvas->Font()->SetColor(FontColor);
    } else {
        // Enabled text is centred on one line in TextBounds.
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    Canvas->Brush()->SetStyle(bsSolid);
}

// Layout is delegated to Flatutilitys; a null bitmap when there is no glyph leaves all room to the
// caption.
void TButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client,
                                    const AnsiString& Caption, TButtonLayout Layout, int Margin,
                                    int Spacing, TPoint& GlyphPos, TRect& TextBounds)
{
    Flatutilitys::CalcButtonLayout(Canvas, Client, TPoint(0, 0), Layout, Spacing, Margin,
                                   HasGlyph() ? FOriginal.get() : nullptr, FNumGlyphs, Caption,
                                   TextBounds, GlyphPos);
}

// Computes the glyph position and text bounds, draws glyph then text, and returns the bounds the
// text was given.
TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, TButtonState State,
                         TColor FaceColor)
{
    TPoint GlyphPos;
    TRect TextBounds;
    CalcButtonLayout(Canvas, Client, Caption, Layout, Margin, Spacing, GlyphPos, TextBounds);
    DrawButtonGlyph(Canvas, GlyphPos, State, FaceColor);
    DrawButtonText(Canvas, Caption, TextBounds, State);
    return TextBounds;
}

// Paints a button's frame and face and returns the rectangle left inside for its content.
TRect ButtonWithColor::DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth,
                                      TButtonStyle Style, bool IsRounded, bool IsDown,
                                      bool IsFocused, TColor FaceColor)
{
    TRect R = Client;
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    // Focused buttons and the bsWin31 style get an outer frame in clWindowFrame, taking one pixel
    // off each side.
    if (IsFocused || Style == bsWin31) {
        Canvas->Pen()->SetColor(clWindowFrame);
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Rectangle(R);
        if (IsRounded) {
            // The old style's rounded frame leaves its four corner pixels to the face.
            const TColor Face = ColorToRGB(FaceColor);
            Canvas->SetPixels(R.Left, R.Top, Face);
            Canvas->SetPixels(R.Right - 1, R.Top, Face);
            Canvas->SetPixels(R.Left, R.Bottom - 1, Face);
            Canvas->SetPixels(R.Right - 1, R.Bottom - 1, Face);
        }
        InflateRect(R, -1, -1);
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FaceColor);
    // A pressed face is one shadow-coloured rectangle filled with the face, then shrunk by one
    // more pixel; otherwise a 3-D bevel of BevelWidth is drawn and the rest filled.
    if (IsDown) {
        Canvas->Pen()->SetColor(clBtnShadow);
        Canvas->Rectangle(R);
        InflateRect(R, -1, -1);
    } else {
        Frame3D(Canvas, R, clBtnHighlight, clBtnShadow, BevelWidth);
        Canvas->FillRect(R);
    }
    return R;
}

// ---- TBitBtnWithColor -----------------------------------------------------------------------

TBitBtnWithColor::TBitBtnWithColor(TComponent* AOwner)
    : TButton(AOwner), FGlyph(std::make_unique<TButtonGlyph>())
{
    // A changed glyph bitmap or cell count repaints the button.
    FGlyph->OnChange = TNotifyEvent(this, &TBitBtnWithColor::GlyphChanged);
}

// Detached so the glyph, destroyed after this body, cannot call back into the half-destroyed
// button.
TBitBtnWithColor::~TBitBtnWithColor()
{
    FGlyph->OnChange = nullptr;
}

// Kinds outside the table give an empty caption instead of reading past Kinds.
AnsiString TBitBtnWithColor::KindCaption(TBitBtnWithColorKind Kind)
{
    if (Kind < bkCustom || Kind > bkAll)
        return "";
    return Kinds[Kind].Caption;
}

void TBitBtnWithColor::GlyphChanged(TObject* /*Sender*/)
{
    Invalidate();
}

void TBitBtnWithColor::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // Every image was built against the old face colour.
    FGlyph->Invalidate();
    Invalidate();
}

TBitmap* TBitBtnWithColor::Glyph() const
{
    return FGlyph->Glyph();
}

void TBitBtnWithColor::SetGlyph(TBitmap* Value)
{
    FGlyph->SetGlyph(Value);
    // A glyph set by hand marks the button as customised, so Kind() reports bkCustom from then on.
    FModifiedGlyph = true;
    Invalidate();
}

int TBitBtnWithColor::NumGlyphs() const
{
    return FGlyph->NumGlyphs();
}

void TBitBtnWithColor::SetNumGlyphs(int Value)
{
    // Clamped here as FGlyph would clamp it, so the equality check compares against the stored
    // count.
    Value = std::clamp(Value, 1, 4);
    if (Value == FGlyph->NumGlyphs())
        return;
    FGlyph->SetNumGlyphs(Value);
    Invalidate();
}

void TBitBtnWithColor::SetKind(TBitBtnWithColorKind Value)
{
    // Out-of-range kinds are ignored. Choosing bkCustom, or the current kind again, only stores
    // FKind and repaints.
    if (Value < bkCustom || Value > bkAll)
        return;
    if (Value != FKind && Value != bkCustom) {
        SetDefault(Value == bkOK || Value == bkYes);
        SetCancel(Value == bkCancel || Value == bkNo);
        // While loading from a stream, a caption already read is kept; otherwise the kind's
        // caption replaces it.
        const bool Loading = ComponentState().Contains(csLoading);
        if (!Loading || Caption().IsEmpty())
            SetCaption(KindCaption(Value));
        SetModalResult(Kinds[Value].ModalResult);
        FGlyph->SetGlyph(KindBitmap(Value));
        // Kind strips are always two cells: the glyph and its disabled form.
        SetNumGlyphs(2);
        // Cleared after the kind's glyph is set, as that glyph is the kind's own and not a
        // hand-set one.
        FModifiedGlyph = false;
    }
    FKind = Value;
    Invalidate();
}

// Not const: if default, cancel, modal result or a hand-set glyph no longer fit the stored kind,
// FKind becomes bkCustom for good. Example: a bkOK button whose ModalResult was changed reports
// bkCustom even after the value is set back.
TBitBtnWithColorKind TBitBtnWithColor::Kind()
{
    if (FKind != bkCustom) {
        const bool Matches = Default() == (FKind == bkOK || FKind == bkYes) &&
                             Cancel() == (FKind == bkCancel || FKind == bkNo) &&
                             ModalResult() == Kinds[FKind].ModalResult && !FModifiedGlyph;
        if (!Matches)
            FKind = bkCustom;
    }
    return FKind;
}

void TBitBtnWithColor::SetLayout(TButtonLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    Invalidate();
}

void TBitBtnWithColor::SetMargin(int Value)
{
    // Values below -1 are ignored.
    if (Value == FMargin || Value < -1)
        return;
    FMargin = Value;
    Invalidate();
}

void TBitBtnWithColor::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtnWithColor::SetStyle(TButtonStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Invalidate();
}

// A close button closes its form instead of the normal click, and falls through to it when there
// is no parent form.
void TBitBtnWithColor::Click()
{
    if (FKind == bkClose) {
        if (TCustomForm* Form = GetParentForm(this)) {
            Form->Close();
            return;
        }
    } else if (FKind == bkHelp) {
        // No help system exists here: a help context found up the parents is all there is
        // to show, so the button then does nothing, as it would without a help file.
        for (TControl* Control = this; Control; Control = Control->Parent())
            if (Control->HelpContext() != 0)
                return;
    }
    TButton::Click();
}

// Called with whether the button is the default; the flag draws the frame and focus rectangle, so
// a change repaints.
void TBitBtnWithColor::SetButtonStyle(bool ADefault)
{
    TButton::SetButtonStyle(ADefault);
    if (ADefault == FIsFocused)
        return;
    FIsFocused = ADefault;
    Invalidate();
}

void TBitBtnWithColor::CreateParams(TCreateParams& Params)
{
    TButton::CreateParams(Params);
    // Owner-drawn, so every paint arrives as CNDrawItem and goes through DrawItem.
    Params.Style |= BS_OWNERDRAW;
}

void TBitBtnWithColor::CreateHandle()
{
    // The state is taken before the handle exists so the first image is built for the enabled
    // state at creation.
    const TButtonState State = Enabled() ? bsUp : bsDisabled;
    TButton::CreateHandle();
    FGlyph->CreateButtonGlyph(State, FColor);
}

void TBitBtnWithColor::CNMeasureItem(TMessage& Message)
{
    // Reports the control's own size as the item's size.
    TWMMeasureItem Measure(Message);
    Measure.MeasureItemStruct->itemWidth = unsigned(Width());
    Measure.MeasureItemStruct->itemHeight = unsigned(Height());
}

void TBitBtnWithColor::CNDrawItem(TMessage& Message)
{
    DrawItem(*TWMDrawItem(Message).DrawItemStruct);
    // A non-zero result marks the drawing as done.
    Message.Result = 1;
}

// The caption is drawn by DrawItem, so a new font needs a repaint.
void TBitBtnWithColor::CMFontChanged(TMessage& Message)
{
    TButton::Dispatch(Message);
    Invalidate();
}

// Enabled changes the glyph image and text style, so the button repaints.
void TBitBtnWithColor::CMEnabledChanged(TMessage& Message)
{
    TButton::Dispatch(Message);
    Invalidate();
}

void TBitBtnWithColor::WMLButtonDblClk(TMessage& Message)
{
    // A fast second click presses the button again.
    Message.Msg = WM_LBUTTONDOWN;
    TButton::Dispatch(Message);
}

void TBitBtnWithColor::DrawItem(const DRAWITEMSTRUCT& DrawItemStruct)
{
    // The canvas wraps the item's device context only for this paint and is reset at the end, so
    // no later drawing uses a stale context.
    FCanvas = DrawItemStruct.hDC;
    TCanvas* const Canvas = FCanvas;
    const TRect Client = ClientRect();
    TRect R = Client;
    const bool IsDown = (DrawItemStruct.itemState & ODS_SELECTED) != 0;
    const bool IsDefault = (DrawItemStruct.itemState & ODS_FOCUS) != 0;
    // Disabled takes precedence over pressed.
    TButtonState State = bsUp;
    if (!Enabled())
        State = bsDisabled;
    else if (IsDown)
        State = bsDown;

    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    if (FIsFocused || IsDefault) {
        Canvas->Pen()->SetColor(clWindowFrame);
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Rectangle(R);
        InflateRect(R, -1, -1);
    }
    Canvas->Brush()->SetStyle(bsSolid);
    if (IsDown) {
        Canvas->Pen()->SetColor(clBtnShadow);
        Canvas->Brush()->SetColor(FColor);
        Canvas->Rectangle(R);
    } else {
        // BF_ADJUST shrinks R to inside the raised edge before the face is filled there.
        DrawEdge(Canvas->Handle(), R, EDGE_RAISED, BF_RECT | BF_ADJUST);
        Canvas->Pen()->SetColor(FColor);
        Canvas->Brush()->SetColor(FColor);
        Canvas->Rectangle(R);
    }
    InflateRect(R, -1, -1);

    // A focused button lays out its content in the client area less one pixel, not inside the
    // bevel.
    if (FIsFocused) {
        R = Client;
        InflateRect(R, -1, -1);
    }
    Canvas->Font()->Assign(Font());
    // Pressed content moves one pixel down and right.
    if (IsDown)
        OffsetRect(R, 1, 1);
    FGlyph->Draw(Canvas, R, Caption(), FLayout, FMargin, FSpacing, State, FColor);

    // The focus rectangle sits four pixels inside the client area.
    if (FIsFocused) {
        R = Client;
        InflateRect(R, -4, -4);
        Canvas->Pen()->SetColor(clWindowFrame);
        Canvas->Brush()->SetColor(FColor);
        DrawFocusRect(Canvas->Handle(), R);
    }
    FCanvas = nullptr;
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// Publishes the properties under these names, each through its getter and setter; Kind is read
// through Kind(), so a stored kind is already downgraded to bkCustom where it no longer fits.
const bool BitBtnWithColorRegistered =
    RegisterClass<TBitBtnWithColor, TButton>([](TProperties<TBitBtnWithColor>& P) {
        // Given the colour type so it is handled as a colour value, not a plain number.
        P.Add("Color", &TBitBtnWithColor::Color, &TBitBtnWithColor::SetColor)
            .WithType(ColorTypeInfo());
        P.Add("Glyph", &TBitBtnWithColor::Glyph, &TBitBtnWithColor::SetGlyph);
        P.Add("Kind", &TBitBtnWithColor::Kind, &TBitBtnWithColor::SetKind);
        P.Add("Layout", &TBitBtnWithColor::Layout, &TBitBtnWithColor::SetLayout);
        P.Add("Margin", &TBitBtnWithColor::Margin, &TBitBtnWithColor::SetMargin);
        P.Add("NumGlyphs", &TBitBtnWithColor::NumGlyphs, &TBitBtnWithColor::SetNumGlyphs);
        P.Add("Style", &TBitBtnWithColor::Style, &TBitBtnWithColor::SetStyle);
        P.Add("Spacing", &TBitBtnWithColor::Spacing, &TBitBtnWithColor::SetSpacing);
    });

} // namespace
