/*
 * Keeps an image list as a vector of cells. Each cell is a Width x Height copy of colours with a
 * transparency flag per pixel, held in TImageListCells behind the list. Bitmaps come in through
 * Cut, which slices a strip into cells and marks transparency from a mask or a key colour. Add,
 * Insert, Replace and their masked forms place the cells and then call Change, which runs
 * OnChange. Drawing writes straight into the canvas's image between NotifyCanvasChanging and
 * NotifyCanvasChanged. TGlyphList reuses freed slots marked in FUsed, and TGlyphCache keeps glyph
 * lists keyed by size.
 */
#include "platform/ImgList.h"

#include "platform/GraphicsQt.h"
#include "platform/Raster.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <vector>

using namespace Raster;

namespace {

// One image: its colours and which pixels are transparent.
struct TCell
{
    // Row-major, Width*Height entries, holding the values that TPixels::Get returned.
    std::vector<std::uint32_t> Rgb;
    // One flag per pixel at the same index as Rgb.
    std::vector<bool> Transparent;
};

} // namespace

// Owned by the list through FCells, which the constructor always creates.
struct TImageListCells
{
    std::vector<TCell> Cells;
};

namespace {

// Cuts Image (and Mask) into cells of Width x Height; transparency by Mask's white pixels,
// by KeyRgb when HasKey, else none. Parts outside the image are transparent.
std::vector<TCell> Cut(TBitmap* Image, TBitmap* Mask, bool HasKey, std::uint32_t KeyRgb,
                       int Width, int Height)
{
    std::vector<TCell> Result;
    if (!Image || Image->Empty() || Width <= 0 || Height <= 0)
        return Result;
    const TPixels From(BitmapQImage(static_cast<const TBitmap*>(Image)));
    std::unique_ptr<TPixels> MaskPixels;
    if (Mask && !Mask->Empty())
        MaskPixels = std::make_unique<TPixels>(BitmapQImage(static_cast<const TBitmap*>(Mask)));
    // Only the width decides the count. A 48-pixel strip with Width 16 gives 3 cells, a 40-pixel
    // strip gives 2 with the remainder dropped, and a strip narrower than Width still gives 1.
    // Rows below the image stay transparent.
    const int Count = std::max(1, Image->Width() / Width);
    for (int Index = 0; Index < Count; ++Index) {
        TCell Cell;
        // Starts black and transparent, so pixels that fall outside the image stay transparent.
        Cell.Rgb.assign(std::size_t(Width) * std::size_t(Height), 0);
        Cell.Transparent.assign(std::size_t(Width) * std::size_t(Height), true);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                const int SX = Index * Width + X;
                if (!From.Inside(SX, Y))
                    continue;
                const std::size_t At = std::size_t(Y) * std::size_t(Width) + std::size_t(X);
                const std::uint32_t Rgb = From.Get(SX, Y);
                bool Clear = false;
                if (MaskPixels)
                    Clear = MaskPixels->Inside(SX, Y) && MaskPixels->Get(SX, Y) == 0xFFFFFF;
                else if (HasKey)
                    Clear = Rgb == KeyRgb;
                Cell.Rgb[At] = Rgb;
                Cell.Transparent[At] = Clear;
            }
        Result.push_back(std::move(Cell));
    }
    return Result;
}

std::vector<TCell> CutMasked(TBitmap* Image, TColor MaskColor, int Width, int Height)
{
    // clDefault asks the bitmap for its own transparent colour, and clNone means every pixel is
    // opaque.
    if (Image && MaskColor == clDefault)
        MaskColor = Image->TransparentColor();
    const bool HasKey = MaskColor != clNone;
    return Cut(Image, nullptr, HasKey, HasKey ? ToRgb(MaskColor) : 0, Width, Height);
}

} // namespace

TImageList::TImageList(TComponent* AOwner) : TImageList(AOwner, 16, 16) {}

// Sizes below 1 become 1. The one-argument constructor uses 16 x 16.
TImageList::TImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(std::max(1, AWidth)), FHeight(std::max(1, AHeight)),
      FCells(std::make_unique<TImageListCells>())
{
}

TImageList::~TImageList() = default;

int TImageList::Count() const
{
    return int(FCells->Cells.size());
}

void TImageList::SetWidth(int Value)
{
    SetSize(Value, FHeight);
}

void TImageList::SetHeight(int Value)
{
    SetSize(FWidth, Value);
}

void TImageList::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(1, AWidth);
    AHeight = std::max(1, AHeight);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    // Stored cells have the old size, so every image is dropped. Change runs only when the size
    // really changed.
    FCells->Cells.clear();
    Change();
}

void TImageList::SetBkColor(TColor Value)
{
    if (Value == FBkColor)
        return;
    FBkColor = Value;
    Change();
}

void TImageList::SetDrawingStyle(TDrawingStyle Value)
{
    if (Value == FDrawingStyle)
        return;
    FDrawingStyle = Value;
    Change();
}

void TImageList::CheckIndex(int Index, bool AllowEnd) const
{
    // AllowEnd lets Count through as the insertion point after the last image. With 3 images, 0..3
    // pass with AllowEnd and 0..2 without.
    if (Index < 0 || Index > Count() || (!AllowEnd && Index == Count()))
        throw EInvalidOperation("Invalid ImageList Index");
}

namespace {

// Appends Added to Cells; the index of the first added, or -1 when there is none.
int AppendCells(TImageListCells& Cells, std::vector<TCell> Added)
{
    // An empty cut returns -1, so Add and AddMasked return -1 without calling Change.
    if (Added.empty())
        return -1;
    const int First = static_cast<int>(Cells.Cells.size());
    for (TCell& Cell : Added)
        Cells.Cells.push_back(std::move(Cell));
    return First;
}

} // namespace

int TImageList::Add(TBitmap* Image, TBitmap* Mask)
{
    // The plain form uses only the mask and never a key colour.
    const int First = AppendCells(*FCells, Cut(Image, Mask, false, 0, FWidth, FHeight));
    if (First >= 0)
        Change();
    return First;
}

int TImageList::AddMasked(TBitmap* Image, TColor MaskColor)
{
    const int First = AppendCells(*FCells, CutMasked(Image, MaskColor, FWidth, FHeight));
    if (First >= 0)
        Change();
    return First;
}

void TImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask)
{
    CheckIndex(Index, true);
    std::vector<TCell> Added = Cut(Image, Mask, false, 0, FWidth, FHeight);
    // The cut cells go in at Index in order. A 3-cell strip inserted at 1 fills 1, 2 and 3 and
    // moves the old image 1 to 4. Change runs even if the cut was empty.
    FCells->Cells.insert(FCells->Cells.begin() + Index, Added.begin(), Added.end());
    Change();
}

void TImageList::InsertMasked(int Index, TBitmap* Image, TColor MaskColor)
{
    CheckIndex(Index, true);
    std::vector<TCell> Added = CutMasked(Image, MaskColor, FWidth, FHeight);
    FCells->Cells.insert(FCells->Cells.begin() + Index, Added.begin(), Added.end());
    Change();
}

void TImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask)
{
    CheckIndex(Index);
    std::vector<TCell> Added = Cut(Image, Mask, false, 0, FWidth, FHeight);
    if (Added.empty())
        return;
    // Only the first cut cell replaces the image at Index, and the rest of a wider strip is
    // dropped. An empty cut leaves the list unchanged and skips Change.
    FCells->Cells[std::size_t(Index)] = std::move(Added.front());
    Change();
}

void TImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor)
{
    CheckIndex(Index);
    std::vector<TCell> Added = CutMasked(NewImage, MaskColor, FWidth, FHeight);
    if (Added.empty())
        return;
    FCells->Cells[std::size_t(Index)] = std::move(Added.front());
    Change();
}

void TImageList::Delete(int Index)
{
    CheckIndex(Index);
    FCells->Cells.erase(FCells->Cells.begin() + Index);
    Change();
}

void TImageList::Move(int CurIndex, int NewIndex)
{
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    // Both indexes must name existing images. The cell is erased and then inserted at NewIndex, so
    // moving 0 to 2 in [a, b, c] gives [b, c, a].
    TCell Cell = std::move(FCells->Cells[std::size_t(CurIndex)]);
    FCells->Cells.erase(FCells->Cells.begin() + CurIndex);
    FCells->Cells.insert(FCells->Cells.begin() + NewIndex, std::move(Cell));
    Change();
}

void TImageList::Clear()
{
    // An empty list skips Change.
    if (FCells->Cells.empty())
        return;
    FCells->Cells.clear();
    Change();
}

void TImageList::Change()
{
    if (OnChange)
        OnChange(this);
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled)
{
    // A null canvas or a bad index is ignored here, whereas Delete and Replace throw.
    if (!Canvas || Index < 0 || Index >= Count())
        return;
    if (Enabled) {
        UINT Style = ILD_NORMAL;
        if (FDrawingStyle == dsFocus)
            Style = ILD_FOCUS;
        else if (FDrawingStyle == dsSelected)
            Style = ILD_SELECTED;
        else if (FDrawingStyle == dsTransparent)
            Style = ILD_TRANSPARENT;
        // itMask adds the mask flag to whichever drawing style was chosen.
        if (FImageType == itMask)
            Style |= ILD_MASK;
        // A clNone background becomes CLR_NONE, which ImageList_DrawEx treats as transparent. A
        // clNone blend colour becomes CLR_DEFAULT, which ImageList_DrawEx turns into the highlight
        // colour.
        const COLORREF Back = FBkColor == clNone ? CLR_NONE : COLORREF(ColorToRGB(FBkColor));
        const COLORREF Fore = FBlendColor == clNone ? CLR_DEFAULT
                                                    : COLORREF(ColorToRGB(FBlendColor));
        ImageList_DrawEx(this, Index, Canvas->Handle(), X, Y, 0, 0, Back, Fore, Style);
        return;
    }
    // Disabled: the image's shape embossed, highlight one pixel down-right, shadow on top.
    const TCell& Cell = FCells->Cells[std::size_t(Index)];
    QImage* Image = CanvasImage(Canvas);
    // Unlike the enabled path, which returns false, a canvas without an image throws here.
    if (!Image)
        throw EInvalidOperation("Canvas does not allow drawing");
    TPixels Pixels(*Image);
    const TRect Clip = Canvas->ClipRect();
    const auto Paint = [&](int DX, int DY, std::uint32_t Rgb) {
        for (int CY = 0; CY < FHeight; ++CY)
            for (int CX = 0; CX < FWidth; ++CX) {
                const std::size_t At = std::size_t(CY) * std::size_t(FWidth) + std::size_t(CX);
                const TPoint P(X + CX + DX, Y + CY + DY);
                // The shape: opaque pixels darker than the middle grey.
                if (Cell.Transparent[At] || MonoOf(Cell.Rgb[At]) != 0 || !Clip.Contains(P))
                    continue;
                Pixels.Set(P.X, P.Y, Rgb);
            }
    };
    NotifyCanvasChanging(Canvas);
    // A background colour fills the whole cell rectangle inside the clip before the shape is
    // drawn.
    if (FBkColor != clNone) {
        const std::uint32_t Back = ToRgb(FBkColor);
        for (int CY = 0; CY < FHeight; ++CY)
            for (int CX = 0; CX < FWidth; ++CX)
                if (Clip.Contains(TPoint(X + CX, Y + CY)))
                    Pixels.Set(X + CX, Y + CY, Back);
    }
    // The highlight goes down one pixel and right one pixel first. The shadow then covers it
    // wherever the two overlap, so the highlight shows only along the lower and right edges.
    Paint(1, 1, ToRgb(clBtnHighlight));
    Paint(0, 0, ToRgb(clBtnShadow));
    NotifyCanvasChanged(Canvas);
}

void TImageList::GetBitmap(int Index, TBitmap* Image)
{
    CheckIndex(Index);
    if (!Image)
        return;
    const TCell& Cell = FCells->Cells[std::size_t(Index)];
    // The bitmap is resized to the list's size.
    Image->SetSize(FWidth, FHeight);
    // Transparent pixels become the background colour, or white when there is none.
    const std::uint32_t Back = FBkColor == clNone ? 0xFFFFFF : ToRgb(FBkColor);
    TCanvas* Canvas = Image->Canvas();
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
            const std::size_t At = std::size_t(Y) * std::size_t(FWidth) + std::size_t(X);
            Canvas->SetPixels(X, Y, FromRgb(Cell.Transparent[At] ? Back : Cell.Rgb[At]));
        }
}

bool ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int DX, int DY,
                      COLORREF Background, COLORREF Foreground, UINT Style)
{
    // Returns false for a null list, a null DC or a bad index, and also when the DC has no image.
    if (!List || !DC || Index < 0 || Index >= List->Count())
        return false;
    QImage* Image = CanvasImage(DC);
    if (!Image)
        return false;
    const TCell& Cell = List->Cells().Cells[std::size_t(Index)];
    // A positive DX crops the drawing to at most the cell: with Width 16 and DX 10, 10 columns are
    // drawn. A value of 0 or less draws the full cell, and DY works the same way.
    const int Width = DX > 0 ? std::min(DX, List->Width()) : List->Width();
    const int Height = DY > 0 ? std::min(DY, List->Height()) : List->Height();
    // The default background comes from the list's BkColor.
    if (Background == CLR_DEFAULT)
        Background =
            List->BkColor() == clNone ? CLR_NONE : COLORREF(ColorToRGB(List->BkColor()));
    // The cell is drawn transparent when asked for, or when there is no background colour to fill
    // with.
    const bool Transparent = (Style & ILD_TRANSPARENT) || Background == CLR_NONE;
    if (Foreground == CLR_DEFAULT)
        Foreground = COLORREF(ColorToRGB(clHighlight));
    int Blend = 0;
    // With Blend 2, pixels where X+Y is even take the foreground. With Blend 4, pixels take it
    // where X+Y is a multiple of 4 and Y is even. ILD_BLEND50 wins when both are set.
    if (Foreground != CLR_NONE)
        Blend = (Style & ILD_BLEND50) ? 2 : (Style & ILD_BLEND25) ? 4 : 0;
    NotifyCanvasChanging(DC);
    TPixels Pixels(*Image);
    const TRect Clip = DC->ClipRect();
    for (int CY = 0; CY < Height; ++CY)
        for (int CX = 0; CX < Width; ++CX) {
            const TPoint P(X + CX, Y + CY);
            if (!Clip.Contains(P))
                continue;
            // The stride is the list's width, not the cropped width, so a cropped draw still reads
            // the right pixels.
            const std::size_t At =
                std::size_t(CY) * std::size_t(List->Width()) + std::size_t(CX);
            // ILD_IMAGE ignores transparency and draws every pixel.
            const bool Clear = Cell.Transparent[At] && !(Style & ILD_IMAGE);
            std::uint32_t Rgb;
            if (Style & ILD_MASK) {
                // Mask mode writes white for transparent pixels and black for opaque ones,
                // whatever the cell's colours.
                Rgb = Clear ? 0xFFFFFF : 0;
            } else if (Clear) {
                if (Transparent)
                    continue;
                Rgb = RefToRgb(Background);
            } else {
                Rgb = Cell.Rgb[At];
                // Blending dithers the foreground colour over the image.
                if (Blend && (P.X + P.Y) % Blend == 0 && (Blend == 2 || P.Y % 2 == 0))
                    Rgb = RefToRgb(Foreground);
            }
            Pixels.Set(P.X, P.Y, Rgb);
        }
    NotifyCanvasChanged(DC);
    return true;
}

bool ImageList_Draw(HIMAGELIST List, int Index, HDC DC, int X, int Y, UINT Style)
{
    return ImageList_DrawEx(List, Index, DC, X, Y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, Style);
}

// ---- TGlyphList -----------------------------------------------------------------------------

void TGlyphList::Use(int Index)
{
    // FCount counts the slots in use.
    FUsed.SetBits(Index, true);
    ++FCount;
}

int TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor)
{
    // A free slot below Count is refilled in place. Otherwise the image is appended. A failed
    // append returns -1 without marking a slot.
    const int Index = FUsed.OpenBit();
    if (Index < Count())
        ReplaceMasked(Index, Image, MaskColor);
    else if (TImageList::AddMasked(Image, MaskColor) < 0)
        return -1;
    Use(Index);
    return Index;
}

int TGlyphList::Add(TBitmap* Image)
{
    const int Index = FUsed.OpenBit();
    if (Index < Count())
        Replace(Index, Image, nullptr);
    else if (TImageList::Add(Image, nullptr) < 0)
        return -1;
    Use(Index);
    return Index;
}

void TGlyphList::Delete(int Index)
{
    // Unknown or already free indexes are ignored. Only the slot is freed, and the image stays
    // stored until a later Add refills it.
    if (Index < 0 || Index >= FUsed.Size() || !FUsed.Bits(Index))
        return;
    FUsed.SetBits(Index, false);
    --FCount;
}

// ---- TGlyphCache ----------------------------------------------------------------------------

TGlyphCache::TGlyphCache() = default;
TGlyphCache::~TGlyphCache() = default;

TGlyphList* TGlyphCache::GetList(int AWidth, int AHeight)
{
    // Searches the newest lists first. A size that is not found gets a new list at the end.
    for (auto It = FGlyphLists.rbegin(); It != FGlyphLists.rend(); ++It)
        if ((*It)->Width() == AWidth && (*It)->Height() == AHeight)
            return It->get();
    FGlyphLists.push_back(std::make_unique<TGlyphList>(AWidth, AHeight));
    return FGlyphLists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* List)
{
    // Only a list with no used slots is removed. A null list or one still in use stays.
    if (!List || List->UsedCount() != 0)
        return;
    // Erasing the unique_ptr destroys the list, so the caller's pointer must not be used
    // afterwards.
    std::erase_if(FGlyphLists, [List](const auto& Item) { return Item.get() == List; });
}
