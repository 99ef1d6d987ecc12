#pragma once

// The class library's image list: equal-sized images with masks, drawn normal, transparent,
// over a background colour or disabled (embossed), and the Win32 drawing call on it.

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <memory>
#include <vector>

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TImageList;
typedef TImageList* HIMAGELIST;
struct TImageListCells; // the pixels, defined in ImgList.cpp

// Images of Width x Height; a wider bitmap added at once is cut into several. Masks are
// monochrome bitmaps whose white pixels are transparent. A bad index in Replace, Delete or
// GetBitmap raises EInvalidOperation "Invalid ImageList Index"; drawing one draws nothing.
class TImageList : public TComponent
{
public:
    explicit TImageList(TComponent* AOwner);
    TImageList(TComponent* AOwner, int AWidth, int AHeight);
    TImageList(int AWidth, int AHeight) : TImageList(nullptr, AWidth, AHeight) {}
    ~TImageList() override;

    int Width() const { return FWidth; }
    void SetWidth(int Value);   // a new size empties the list
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    void SetSize(int AWidth, int AHeight);
    int Count() const;

    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value) { FBlendColor = Value; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType Value) { FImageType = Value; }
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value) { FMasked = Value; }
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int Value) { FAllocBy = Value; }

    // Adds the image (with no mask: opaque); returns the index of the first image added,
    // -1 for a null or empty image.
    int Add(TBitmap* Image, TBitmap* Mask);
    // Pixels of MaskColor become transparent (clDefault: the image's transparent colour).
    int AddMasked(TBitmap* Image, TColor MaskColor);
    void Insert(int Index, TBitmap* Image, TBitmap* Mask);
    void InsertMasked(int Index, TBitmap* Image, TColor MaskColor);
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor);
    void Delete(int Index);
    void Move(int CurIndex, int NewIndex);
    void Clear();

    // Draws image Index at (X, Y) in the drawing style over BkColor (clNone: transparent);
    // disabled images are embossed in the button highlight and shadow colours.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    // Copies image Index into Image, transparent pixels in BkColor (white when clNone).
    void GetBitmap(int Index, TBitmap* Image);

    HIMAGELIST Handle() { return this; }
    bool HandleAllocated() const { return true; }

    TNotifyEvent OnChange;

    TImageListCells& Cells() const { return *FCells; }

protected:
    virtual void Change();

private:
    void CheckIndex(int Index, bool AllowEnd = false) const;

    int FWidth = 16;
    int FHeight = 16;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FMasked = true;
    int FAllocBy = 4;
    std::unique_ptr<TImageListCells> FCells;
};

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

enum : UINT {
    ILD_NORMAL = 0x0,
    ILD_TRANSPARENT = 0x1,
    ILD_BLEND25 = 0x2,
    ILD_FOCUS = ILD_BLEND25,
    ILD_BLEND50 = 0x4,
    ILD_SELECTED = ILD_BLEND50,
    ILD_BLEND = ILD_BLEND50,
    ILD_MASK = 0x10,
    ILD_IMAGE = 0x20,
};

// Draws image Index (cut to DX x DY unless 0). Background: CLR_NONE or ILD_TRANSPARENT keep
// the canvas under transparent pixels, CLR_DEFAULT takes the list's BkColor, any other colour
// fills them. ILD_BLEND25/50 dither the image with Foreground (CLR_DEFAULT: the highlight
// colour; CLR_NONE: none). ILD_MASK draws the mask (transparent white, image black).
bool ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int DX, int DY,
                      COLORREF Background, COLORREF Foreground, UINT Style);
bool ImageList_Draw(HIMAGELIST List, int Index, HDC DC, int X, int Y, UINT Style);

// An image list of one glyph size whose freed slots are reused: adding takes the lowest free
// slot. The glyph painters of the buttons keep their images in these.
class TGlyphList : public TImageList
{
public:
    TGlyphList(int AWidth, int AHeight) : TImageList(nullptr, AWidth, AHeight) {}

    // Returns the slot, or -1 when the image cannot be added.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int Add(TBitmap* Image);
    // Frees the slot; the image stays until the slot is taken again.
    void Delete(int Index);
    int UsedCount() const { return FCount; }

private:
    void Use(int Index);

    TBits FUsed;
    int FCount = 0;
};

// Glyph lists, one per glyph size.
class TGlyphCache : public TObject
{
public:
    TGlyphCache();
    ~TGlyphCache() override;

    // The list of that size (the most recently made first), made when there is none.
    TGlyphList* GetList(int AWidth, int AHeight);
    // Frees the list once no slot of it is used.
    void ReturnList(TGlyphList* List);
    bool Empty() const { return FGlyphLists.empty(); }

private:
    std::vector<std::unique_ptr<TGlyphList>> FGlyphLists;
};
