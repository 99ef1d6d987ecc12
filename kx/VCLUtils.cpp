/*
 * Collects the program's general UI helpers: message boxes and error raising, a nested wait
 * cursor, bitmap and icon loading, and transparent or disabled drawing built from raster
 * operations on temporary monochrome masks. It also covers point and text geometry, cell painting,
 * window placement, timed message pumping, dynamic libraries, a size-prefixed memory block scheme
 * and variant building. Most helpers stand alone. Some share state or depend on each other:
 * StartWait and StopWait share a counter and a saved cursor, and must be called in pairs. The memo
 * allocation functions only work on blocks they created, and the drawing helpers layer on
 * StretchBltTransparent.
 */
#include "kx/VCLUtils.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <dlfcn.h>
#include <sys/utsname.h>

namespace Vclutils {

// ---- Message box and errors -------------------------------------------------------------------

int MsgBox(const AnsiString& Caption, const AnsiString& Text, int Flags)
{
    // The arguments are swapped on the way through: MessageBox takes the text first and the
    // caption second, while this wrapper takes the caption first.
    return Application->MessageBox(Text, Caption, Flags);
}

int MsgDlg(const AnsiString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int HelpCtx)
{
    return MessageDlg(Msg, AType, AButtons, HelpCtx);
}

// Resets the cursor to default before showing the error dialog, so the dialog is not shown under a
// wait cursor. It then throws EAbort, so a caller never continues past this point.
void NotImplemented()
{
    Screen->SetCursor(crDefault);
    MessageDlg(ResStr("Function not yet implemented"), mtError, TMsgDlgButtons{mbOK}, 0);
    throw EAbort(SOperationAborted);
}

void ResourceNotFound(const AnsiString& ResID)
{
    // Passes the identifier as the one format argument of the resource-not-found message.
    throw EResNotFound(ResStr(SResNotFound), {ResID});
}

void ResourceNotFound(int ResID)
{
    // Numeric IDs are turned into their decimal text and go through the same path as named
    // resources.
    ResourceNotFound(IntToStr(ResID));
}

void RaiseWin32Error(unsigned Code)
{
    // A code of 0 means success, so nothing is raised. This lets callers pass GetLastError()
    // through without checking it first.
    if (Code == 0)
        return;
    // The message is formatted with both the numeric code and the system's text for it, and the
    // code is also stored on the exception so handlers can test it.
    EWin32Error Error(ResStr(SWin32Error), {Code, SysErrorMessage(int(Code))});
    Error.SetErrorCode(int(Code));
    throw Error;
}

void CheckWin32(bool OK)
{
    if (!OK)
        RaiseWin32Error(unsigned(GetLastError()));
}

AnsiString ResStr(const AnsiString& Ident)
{
    // Returns the identifier unchanged. Every message routed through it is shown exactly as
    // written at the call site.
    return Ident;
}

// ---- Wait cursor --------------------------------------------------------------------------------

TCursor WaitCursor = crHourGlass;

namespace {

// Nesting depth of StartWait calls. Only the change from 0 to 1, and back to 0, touches the screen
// cursor.
int WaitCount = 0;
// The cursor in place when the outermost StartWait ran. It is restored only when the count returns
// to zero.
TCursor SaveCursor = crDefault;

} // namespace

void StartWait()
{
    // Only the outermost call saves and replaces the cursor. For example, Start, Start, Stop
    // leaves the wait cursor up, and the second Stop restores the saved one.
    if (WaitCount == 0) {
        SaveCursor = Screen->Cursor();
        Screen->SetCursor(WaitCursor);
    }
    ++WaitCount;
}

void StopWait()
{
    // An unmatched StopWait is ignored, so the count never goes negative.
    if (WaitCount == 0)
        return;
    if (--WaitCount == 0)
        Screen->SetCursor(SaveCursor);
}

// ---- Bitmaps ----------------------------------------------------------------------------------

std::unique_ptr<TBitmap> MakeModuleBitmap(HINSTANCE Module, const AnsiString& ResID)
{
    // The resource is checked before any bitmap is allocated, so a missing one raises EResNotFound
    // instead of yielding an empty bitmap.
    if (!Resources::Exists(TResourceKind::Bitmap, ResID))
        ResourceNotFound(ResID);
    auto Result = std::make_unique<TBitmap>();
    Result->LoadFromResourceName(Module, ResID);
    return Result;
}

std::unique_ptr<TBitmap> MakeBitmap(const AnsiString& ResID)
{
    // Module 0 selects the default module for the lookup.
    return MakeModuleBitmap(0, ResID);
}

std::unique_ptr<TBitmap> MakeBitmapID(Word ResID)
{
    return MakeModuleBitmap(0, IntToStr(int(ResID)));
}

void AssignBitmapCell(TGraphic* Source, TBitmap* Dest, int Cols, int Rows, int Index)
{
    if (!Source || !Dest)
        return;
    // Cols and Rows are clamped to at least 1 to keep the divisions below defined. A negative
    // Index is treated as cell 0.
    Cols = std::max(Cols, 1);
    Rows = std::max(Rows, 1);
    Index = std::max(Index, 0);
    const int CellWidth = Source->Width() / Cols;
    const int CellHeight = Source->Height() / Rows;
    // Cells are numbered row by row, and the row wraps modulo Rows. For a 64x32 source with 4
    // columns and 2 rows, cells are 16x16. Index 5 gives Left 16, Top 16, and Index 9 wraps back
    // to Left 16, Top 0.
    const int Left = (Index % Cols) * CellWidth;
    const int Top = (Index / Cols % Rows) * CellHeight;
    Dest->SetSize(CellWidth, CellHeight);
    const TRect Cell(0, 0, CellWidth, CellHeight);
    // A bitmap source is copied straight from its canvas, keeping its transparency mode. Any other
    // graphic is drawn shifted by -Left, -Top onto a silver background, so only the wanted cell
    // lands inside Dest.
    auto* SourceBitmap = dynamic_cast<TBitmap*>(Source);
    if (SourceBitmap) {
        Dest->Canvas()->CopyRect(Cell, SourceBitmap->Canvas(),
                                 TRect(Left, Top, Left + CellWidth, Top + CellHeight));
        Dest->SetTransparentMode(SourceBitmap->TransparentMode());
        if (SourceBitmap->TransparentMode() == tmFixed)
            Dest->SetTransparentColor(SourceBitmap->TransparentColor());
    } else {
        Dest->Canvas()->Brush()->SetColor(clSilver);
        Dest->Canvas()->FillRect(Cell);
        Dest->Canvas()->Draw(-Left, -Top, Source);
    }
    Dest->SetTransparent(Source->Transparent());
}

void CopyParentImage(TControl* Control, TCanvas* Dest)
{
    // A control without a parent has nothing behind it to copy, so Dest is left untouched.
    TWinControl* Parent = Control ? Control->Parent() : nullptr;
    if (!Parent)
        return;
    // The parent alone, then the graphic siblings below the control, each shifted so that
    // the control's place lands at 0, 0. Nothing is hidden or shown for it: that would move
    // the focus and raise events on every paint.
    const TRect Place = Control->BoundsRect();
    Parent->PaintSelfTo(Dest, -Place.Left, -Place.Top);
    // Siblings are walked in index order, and the walk stops at the control itself, so only
    // siblings before it in the list are painted. Windowed siblings, hidden ones and those not
    // overlapping the control are skipped.
    for (int Index = 0; Index < Parent->ControlCount(); ++Index) {
        TControl* Sibling = Parent->Controls(Index);
        if (Sibling == Control)
            break;
        const TRect Bounds = Sibling->BoundsRect();
        TRect Common;
        if (!Sibling->IsWindowed() && Sibling->Visible() && IntersectRect(Common, Bounds, Place))
            Sibling->PaintSelfTo(Dest, Bounds.Left - Place.Left, Bounds.Top - Place.Top);
    }
}

// ---- Transparent drawing ----------------------------------------------------------------------

void StretchBltTransparent(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC,
                           int SrcX, int SrcY, int SrcW, int SrcH, HPALETTE /*Palette*/,
                           TColor TransparentColor)
{
    // Empty or negative sizes and missing device contexts draw nothing. The palette argument is
    // ignored.
    if (!DstDC || !SrcDC || SrcW <= 0 || SrcH <= 0 || DstW <= 0 || DstH <= 0)
        return;
    // With no transparent colour, the call is a plain stretched copy.
    if (TransparentColor == clNone) {
        StretchBlt(DstDC, DstX, DstY, DstW, DstH, SrcDC, SrcX, SrcY, SrcW, SrcH, SRCCOPY);
        return;
    }
    // Only the low 24 RGB bits are kept as the key, so flag bits in the high byte of the colour
    // value do not stop the match.
    const COLORREF Key = COLORREF(ColorToRGB(TransparentColor) & 0xFFFFFF);

    // Mask: 1 where the source shows the transparent colour.
    TBitmap Mask;
    Mask.SetPixelFormat(pf1bit);
    Mask.SetSize(SrcW, SrcH);
    // When a colour DC is copied into a 1-bit bitmap, pixels equal to the source's background
    // colour become 1. Setting the background to the key is what builds the mask. It is restored
    // straight after.
    const COLORREF OldSrcBk = SetBkColor(SrcDC, Key);
    BitBlt(Mask.Canvas()->Handle(), 0, 0, SrcW, SrcH, SrcDC, SrcX, SrcY, SRCCOPY);
    SetBkColor(SrcDC, OldSrcBk);

    // The source with its transparent pixels made black.
    TBitmap Image;
    Image.SetSize(SrcW, SrcH);
    HDC ImageDC = Image.Canvas()->Handle();
    BitBlt(ImageDC, 0, 0, SrcW, SrcH, SrcDC, SrcX, SrcY, SRCCOPY);
    // In a mono-to-colour blit, 1 bits take the background colour (black) and 0 bits take the text
    // colour (white). ANDing the mask in therefore turns transparent pixels black and leaves the
    // others as they are.
    SetTextColor(ImageDC, RGB(255, 255, 255));
    SetBkColor(ImageDC, RGB(0, 0, 0));
    BitBlt(ImageDC, 0, 0, SrcW, SrcH, Mask.Canvas()->Handle(), 0, 0, SRCAND);

    // The destination blacked out where the image goes, then the image painted in.
    const COLORREF OldText = SetTextColor(DstDC, RGB(0, 0, 0));
    const COLORREF OldBk = SetBkColor(DstDC, RGB(255, 255, 255));
    // Mask and image are stretched with the same rectangles, so they line up pixel for pixel at
    // any scale.
    StretchBlt(DstDC, DstX, DstY, DstW, DstH, Mask.Canvas()->Handle(), 0, 0, SrcW, SrcH, SRCAND);
    StretchBlt(DstDC, DstX, DstY, DstW, DstH, ImageDC, 0, 0, SrcW, SrcH, SRCPAINT);
    SetTextColor(DstDC, OldText);
    SetBkColor(DstDC, OldBk);
}

void DrawTransparentBitmap(HDC DC, TBitmap* Bitmap, int DstX, int DstY, TColor TransparentColor)
{
    // Draws the whole bitmap at its own size. An empty bitmap draws nothing.
    if (!Bitmap || Bitmap->Empty())
        return;
    StretchBltTransparent(DC, DstX, DstY, Bitmap->Width(), Bitmap->Height(),
                          Bitmap->Canvas()->Handle(), 0, 0, Bitmap->Width(), Bitmap->Height(),
                          nullptr, TransparentColor);
}

void StretchBitmapRectTransparent(TCanvas* Dest, int DstX, int DstY, int DstW, int DstH,
                                  const TRect& SrcRect, TBitmap* Bitmap,
                                  TColor TransparentColor)
{
    if (!Dest || !Bitmap || Bitmap->Empty())
        return;
    // A width or height below 1 means "use the source rectangle's size", so passing 0 draws at
    // 1:1.
    if (DstW < 1)
        DstW = SrcRect.Width();
    if (DstH < 1)
        DstH = SrcRect.Height();
    StretchBltTransparent(Dest->Handle(), DstX, DstY, DstW, DstH, Bitmap->Canvas()->Handle(),
                          SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height(), nullptr,
                          TransparentColor);
    // The canvas is refreshed after being drawn on through its raw handle.
    Dest->Refresh();
}

void DrawBitmapRectTransparent(TCanvas* Dest, int DstX, int DstY, const TRect& SrcRect,
                               TBitmap* Bitmap, TColor TransparentColor)
{
    // Destination size equals the source rectangle, so no stretching takes place.
    StretchBitmapRectTransparent(Dest, DstX, DstY, SrcRect.Width(), SrcRect.Height(), SrcRect,
                                 Bitmap, TransparentColor);
}

void DrawBitmapTransparent(TCanvas* Dest, int DstX, int DstY, TBitmap* Bitmap,
                           TColor TransparentColor)
{
    if (!Bitmap)
        return;
    DrawBitmapRectTransparent(Dest, DstX, DstY, TRect(0, 0, Bitmap->Width(), Bitmap->Height()),
                              Bitmap, TransparentColor);
}

std::unique_ptr<TBitmap> ChangeBitmapColor(TBitmap* Bitmap, TColor Color, TColor NewColor)
{
    // Always returns a bitmap. For a null or empty input it is an empty one, never null.
    auto Result = std::make_unique<TBitmap>();
    if (!Bitmap || Bitmap->Empty())
        return Result;
    const TRect R(0, 0, Bitmap->Width(), Bitmap->Height());
    Result->SetSize(R.Right, R.Bottom);
    TCanvas* Canvas = Result->Canvas();
    Canvas->Brush()->SetColor(NewColor);
    Canvas->FillRect(R);
    // BrushCopy copies the bitmap while drawing its pixels of Color in the current brush colour,
    // so those pixels come out as NewColor.
    Canvas->BrushCopy(R, Bitmap, R, Color);
    return Result;
}

std::unique_ptr<TBitmap> CreateDisabledBitmapEx(TBitmap* FOriginal, TColor /*OutlineColor*/,
                                                TColor BackColor, TColor HighlightColor,
                                                TColor ShadowColor, bool DrawHighlight)
{
    auto Result = std::make_unique<TBitmap>();
    // A null or empty original yields an empty bitmap, not null.
    if (!FOriginal || FOriginal->Empty())
        return Result;
    const int W = FOriginal->Width();
    const int H = FOriginal->Height();
    const TRect R(0, 0, W, H);
    Result->SetSize(W, H);
    TCanvas* Canvas = Result->Canvas();
    Canvas->Brush()->SetColor(BackColor);
    Canvas->FillRect(R);

    // Mask: 0 for the picture, 1 for its white (background) pixels.
    TBitmap Mono;
    Mono.SetPixelFormat(pf1bit);
    Mono.SetSize(W, H);
    HDC SourceDC = FOriginal->Canvas()->Handle();
    // White is set as the source background, so white pixels map to 1 in the mask and every other
    // colour maps to 0, which marks the picture.
    const COLORREF OldBk = SetBkColor(SourceDC, RGB(255, 255, 255));
    BitBlt(Mono.Canvas()->Handle(), 0, 0, W, H, SourceDC, 0, 0, SRCCOPY);
    SetBkColor(SourceDC, OldBk);

    // Stamp the picture's pixels in one colour: through a pattern where the mask is 0.
    const auto Stamp = [&](TColor Color, int Offset) {
        HDC DC = Canvas->Handle();
        Canvas->Brush()->SetColor(Color);
        SetTextColor(DC, RGB(0, 0, 0));
        SetBkColor(DC, RGB(255, 255, 255));
        // (mask AND dest) OR (NOT mask AND brush): ROP 0xB8074A.
        BitBlt(DC, Offset, Offset, W - Offset, H - Offset, Mono.Canvas()->Handle(), 0, 0,
               0x00B8074A);
    };
    // The highlight goes first, one pixel down and right. The shadow is then stamped over it at 0,
    // so only the highlight's lower-right fringe stays visible, giving an etched look.
    if (DrawHighlight)
        Stamp(HighlightColor, 1);
    Stamp(ShadowColor, 0);
    return Result;
}

std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap* FOriginal, TColor OutlineColor)
{
    // Uses the button face, highlight and shadow colours, with the highlight turned on.
    return CreateDisabledBitmapEx(FOriginal, OutlineColor, clBtnFace, clBtnHighlight,
                                  clBtnShadow, true);
}

void ImageListDrawDisabled(TImageList* Images, TCanvas* Canvas, int X, int Y, int Index,
                           TColor HighlightColor, TColor GrayColor, bool DrawHighlight)
{
    // An out-of-range index or a missing image list or canvas draws nothing.
    if (!Images || !Canvas || Index < 0 || Index >= Images->Count())
        return;
    TBitmap Image;
    Images->GetBitmap(Index, &Image);
    // The etched image is built on white and then drawn with white as the transparent colour, so
    // the background drops out. A highlight or gray colour of pure white would drop out too.
    const std::unique_ptr<TBitmap> Etched = CreateDisabledBitmapEx(
        &Image, clBlack, clWhite, HighlightColor, GrayColor, DrawHighlight);
    DrawBitmapTransparent(Canvas, X, Y, Etched.get(), clWhite);
}

std::unique_ptr<TBitmap> CreateTwoColorsBrushPattern(TColor Color1, TColor Color2)
{
    auto Result = std::make_unique<TBitmap>();
    Result->SetSize(8, 8);
    TCanvas* Canvas = Result->Canvas();
    // Builds a checkerboard: the pixel at (0,0) and every pixel where X+Y is even take Color1, the
    // rest take Color2.
    for (int Y = 0; Y < 8; ++Y) {
        for (int X = 0; X < 8; ++X)
            Canvas->SetPixels(X, Y, (X + Y) % 2 == 0 ? Color1 : Color2);
    }
    return Result;
}

std::unique_ptr<TIcon> MakeIcon(const AnsiString& ResID)
{
    // Loads through the same bitmap resource path as MakeBitmap, so a missing resource raises
    // EResNotFound.
    return MakeBitmap(ResID);
}

std::unique_ptr<TIcon> MakeIconID(Word ResID)
{
    return MakeBitmapID(ResID);
}

std::unique_ptr<TIcon> MakeModuleIcon(HINSTANCE Module, const AnsiString& ResID)
{
    return MakeModuleBitmap(Module, ResID);
}

std::unique_ptr<TBitmap> CreateBitmapFromIcon(TIcon* Icon, TColor BackColor)
{
    auto Result = std::make_unique<TBitmap>();
    if (!Icon || Icon->Empty())
        return Result;
    // The background is filled first so that transparent parts of the icon come out as BackColor.
    Result->SetSize(Icon->Width(), Icon->Height());
    Result->Canvas()->Brush()->SetColor(BackColor);
    Result->Canvas()->FillRect(TRect(0, 0, Icon->Width(), Icon->Height()));
    Result->Canvas()->Draw(0, 0, Icon);
    return Result;
}

std::unique_ptr<TIcon> CreateIconFromBitmap(TBitmap* Bitmap, TColor TransparentColor)
{
    auto Result = std::make_unique<TIcon>();
    if (!Bitmap)
        return Result;
    Result->Assign(Bitmap);
    Result->SetTransparentColor(TransparentColor);
    // clNone leaves the icon opaque. Any other colour turns transparency on with that key.
    Result->SetTransparent(TransparentColor != clNone);
    return Result;
}

void ShadeRect(HDC DC, const TRect& Rect)
{
    if (!DC)
        return;
    // Pattern is declared before the brush change, so it is destroyed only after the old brush
    // bitmap has been put back. The brush never refers to a freed bitmap.
    const std::unique_ptr<TBitmap> Pattern = CreateTwoColorsBrushPattern(clWhite, clBlack);
    TBrush* Brush = DC->Brush();
    TBitmap* OldBitmap = Brush->Bitmap();
    Brush->SetBitmap(Pattern.get());
    // Applies the 8x8 checkered brush to the rectangle through PatBlt with the given raster code.
    PatBlt(DC->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0x00A000C9);
    Brush->SetBitmap(OldBitmap);
}

void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor,
                      TFillDirection Direction, Byte Colors)
{
    if (!Canvas || ARect.Width() <= 0 || ARect.Height() <= 0)
        return;
    TBrush* Brush = Canvas->Brush();
    // Brush colour and style are saved and restored, so the canvas leaves the call as it came in.
    const TColor OldColor = Brush->Color();
    const TBrushStyle OldStyle = Brush->Style();
    Brush->SetStyle(bsSolid);
    // Fewer than 2 colours gives a solid fill in StartColor.
    if (Colors < 2) {
        Brush->SetColor(StartColor);
        Canvas->FillRect(ARect);
    } else {
        // Reversed directions are handled by swapping the colours and then filling top-down or
        // left-right.
        if (Direction == fdBottomToTop || Direction == fdRightToLeft)
            std::swap(StartColor, EndColor);
        const bool Vertical = Direction == fdTopToBottom || Direction == fdBottomToTop;
        const int Extent = Vertical ? ARect.Height() : ARect.Width();
        // The band count is capped by the number of pixels, and is at least 2 so that Bands-1 is
        // never 0.
        const int Bands = std::max(2, std::min(int(Colors), Extent));
        const int Begin = ColorToRGB(StartColor);
        const int End = ColorToRGB(EndColor);
        const auto Channel = [&](int Shift, int Band) {
            const int From = (Begin >> Shift) & 0xFF;
            const int To = (End >> Shift) & 0xFF;
            // Linear interpolation per channel. From 0 to 255 over 4 bands gives 0, 85, 170 and
            // 255.
            return From + Band * (To - From) / (Bands - 1);
        };
        for (int Band = 0; Band < Bands; ++Band) {
            Brush->SetColor(TColor(RGB(Channel(0, Band), Channel(8, Band), Channel(16, Band))));
            // Band edges are spread with integer division so the bands cover the extent exactly.
            // For Extent 10 and 4 bands, the edges are 0, 2, 5, 7 and 10.
            const int From = Band * Extent / Bands;
            const int To = (Band + 1) * Extent / Bands;
            Canvas->FillRect(Vertical ? TRect(ARect.Left, ARect.Top + From, ARect.Right,
                                              ARect.Top + To)
                                      : TRect(ARect.Left + From, ARect.Top, ARect.Left + To,
                                              ARect.Bottom));
        }
    }
    Brush->SetColor(OldColor);
    Brush->SetStyle(OldStyle);
}

std::unique_ptr<TFont> CreateRotatedFont(TFont* Font, int Angle)
{
    auto Result = std::make_unique<TFont>();
    // A null font gives a default font with only the rotation applied.
    if (Font)
        Result->Assign(Font);
    if (SameText(Result->Name(), "Default"))
        Result->SetName("MS Sans Serif");
    // Orientation is in tenths of a degree, so an Angle of 90 becomes 900.
    Result->SetOrientation(Angle * 10);
    return Result;
}

TColor PaletteColor(TColor Color)
{
    // Keeps the colour's RGB value in the low 24 bits and ORs a fixed flag into the high byte.
    return ColorToRGB(Color) | 0x02000000;
}

int PaletteEntries(HPALETTE /*Palette*/)
{
    return 0; // true-colour surfaces have no palette
}

// ---- Geometry and text ------------------------------------------------------------------------

int WidthOf(const TRect& R)
{
    return R.Right - R.Left;
}

int HeightOf(const TRect& R)
{
    return R.Bottom - R.Top;
}

bool PointInRect(const TPoint& P, const TRect& R)
{
    // Both edges are inclusive, unlike WidthOf and HeightOf. For R(0,0,10,10), the point (10,5)
    // counts as inside.
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

bool PointInPolyRgn(const TPoint& P, std::span<const TPoint> Points)
{
    // Even-odd rule, as a polygon region is filled by default (alternate mode).
    bool Inside = false;
    for (std::size_t I = 0, J = Points.size() - 1; I < Points.size(); J = I++) {
        const TPoint& A = Points[I];
        const TPoint& B = Points[J];
        // The first test ensures A.Y and B.Y differ, so the division is never by zero. The product
        // is done in long long so that large coordinates cannot overflow before the divide.
        if ((A.Y > P.Y) != (B.Y > P.Y) &&
            P.X < (long long)(B.X - A.X) * (P.Y - A.Y) / (B.Y - A.Y) + A.X)
            Inside = !Inside;
    }
    return Inside;
}

namespace {

// The dialog base units of the default GUI font.
TPoint DialogBaseUnits()
{
    // Builds a scratch bitmap and measures a font on each call, so every conversion below pays for
    // a fresh measurement.
    TBitmap Scratch;
    Scratch.SetSize(1, 1);
    Scratch.Canvas()->Font()->SetName("MS Sans Serif");
    Scratch.Canvas()->Font()->SetSize(8);
    return GetAveCharSize(Scratch.Canvas());
}

} // namespace

int DialogUnitsToPixelsX(int DlgUnits)
{
    // The horizontal base unit spans 4 dialog units. With a base width of 6 pixels, 100 units
    // become 150 pixels.
    return DlgUnits * DialogBaseUnits().X / 4;
}

int DialogUnitsToPixelsY(int DlgUnits)
{
    // The vertical base unit spans 8 dialog units.
    return DlgUnits * DialogBaseUnits().Y / 8;
}

int PixelsToDialogUnitsX(int PixUnits)
{
    // The divisor is clamped to 1 so that a zero-width measurement cannot divide by zero.
    return PixUnits * 4 / std::max(1, DialogBaseUnits().X);
}

int PixelsToDialogUnitsY(int PixUnits)
{
    return PixUnits * 8 / std::max(1, DialogBaseUnits().Y);
}

TPoint GetAveCharSize(TCanvas* Canvas)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const TSize Size = Canvas->TextExtent(Letters);
    // The width of all 52 letters is divided by 52, truncating, to give an average character
    // width. The height is the text height.
    return TPoint(Size.cx / 52, Size.cy);
}

AnsiString MinimizeText(const AnsiString& Text, TCanvas* Canvas, int MaxWidth)
{
    AnsiString Result = Text;
    int Length = Text.Length();
    // Drops one character at a time and appends "...". For "Hello", that gives "Hell...", then
    // "Hel...", and so on until the text fits or no characters are left.
    while (Length > 0 && Canvas->TextWidth(Result) > MaxWidth) {
        --Length;
        Result = Text.SubString(1, Length) + "...";
    }
    // Text that fits unchanged, or a shortened form with at least one character, is returned here.
    // Empty input returns empty.
    if (Length > 0 || Text.IsEmpty())
        return Result;
    // Nothing of the text is left: the ellipsis alone when it fits, else nothing, so the
    // result never runs past its room.
    const AnsiString Dots = "...";
    return Canvas->TextWidth(Dots) <= MaxWidth ? Dots : AnsiString();
}

void WriteText(TCanvas* ACanvas, const TRect& ARect, int DX, int DY, const AnsiString& Text,
               TAlignment Alignment, bool WordWrap, bool ARightToLeft)
{
    static const UINT AlignFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    // DX insets both sides, while DY moves only the top.
    TRect R(ARect.Left + DX, ARect.Top + DY, ARect.Right - DX, ARect.Bottom);
    // The whole cell is filled, before the inset, unless the brush is clear.
    if (ACanvas->Brush()->Style() != bsClear)
        ACanvas->FillRect(ARect);
    UINT Flags = DT_EXPANDTABS | DT_NOPREFIX | AlignFlags[Alignment];
    if (WordWrap)
        Flags |= DT_WORDBREAK;
    if (ARightToLeft)
        Flags |= DT_RTLREADING;
    HDC DC = ACanvas->Handle();
    SetBkMode(DC, TRANSPARENT);
    // A length of -1 makes DrawText measure the null-terminated string itself.
    DrawText(DC, Text, -1, &R, Flags);
    ACanvas->Refresh();
}

void DrawCellTextEx(TControl* Control, int /*ACol*/, int /*ARow*/, const AnsiString& S,
                    const TRect& ARect, TAlignment Align, TVertAlignment VertAlign,
                    bool WordWrap, bool ARightToLeft)
{
    // Only TCustomControl descendants expose a canvas here. Any other control draws nothing.
    auto* Painted = dynamic_cast<TCustomControl*>(Control);
    TCanvas* Canvas = Painted ? Painted->Canvas() : nullptr;
    if (!Canvas)
        return;
    static const UINT AlignFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const int Margin = 2;
    TRect R(ARect.Left + Margin, ARect.Top + Margin, ARect.Right - Margin,
            ARect.Bottom - Margin);
    UINT Flags = DT_EXPANDTABS | DT_NOPREFIX | AlignFlags[Align];
    if (WordWrap) {
        Flags |= DT_WORDBREAK;
        // DrawText centres vertically only for single-line text. Wrapped text is therefore
        // measured with DT_CALCRECT and its top moved down instead. For a 40-pixel-high box
        // holding 24 pixels of text, the top moves 8 pixels when centred and 16 when
        // bottom-aligned.
        if (VertAlign != vaTopJustify) {
            TRect Measure = R;
            const int Height = DrawText(Canvas->Handle(), S, -1, &Measure, Flags | DT_CALCRECT);
            const int Free = std::max(0, R.Height() - Height);
            R.Top += VertAlign == vaCenter ? Free / 2 : Free;
        }
    } else {
        Flags |= DT_SINGLELINE | (VertAlign == vaCenter ? DT_VCENTER
                                  : VertAlign == vaBottomJustify ? DT_BOTTOM : DT_TOP);
    }
    if (ARightToLeft)
        Flags |= DT_RTLREADING;
    if (Canvas->Brush()->Style() != bsClear)
        Canvas->FillRect(ARect);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    DrawText(Canvas->Handle(), S, -1, &R, Flags);
    Canvas->Refresh();
}

void DrawCellText(TControl* Control, int ACol, int ARow, const AnsiString& S,
                  const TRect& ARect, TAlignment Align, TVertAlignment VertAlign)
{
    DrawCellTextEx(Control, ACol, ARow, S, ARect, Align, VertAlign, false);
}

void DrawCellBitmap(TControl* Control, int /*ACol*/, int /*ARow*/, TGraphic* Bmp,
                    const TRect& Rect)
{
    auto* Painted = dynamic_cast<TCustomControl*>(Control);
    if (!Painted || !Bmp || Bmp->Empty())
        return;
    // Centres the graphic in Rect. For Rect 0..20 and a graphic 10 wide, X is 5.
    const int X = (Rect.Right + Rect.Left - Bmp->Width()) / 2;
    const int Y = (Rect.Bottom + Rect.Top - Bmp->Height()) / 2;
    Painted->Canvas()->Draw(X, Y, Bmp);
}

AnsiString AnsiUpperFirstChar(const AnsiString& S)
{
    // The whole string is lowercased, then the first character is capitalised, so "hELLO" becomes
    // "Hello". Indexing is 1-based.
    AnsiString Result = AnsiLowerCase(S);
    if (!Result.IsEmpty())
        Result[1] = UpCaseChar(Result[1]);
    return Result;
}

AnsiString DropT(const AnsiString& S)
{
    // Removes a leading T or t only when more follows: "TForm" becomes "Form", while "T" alone is
    // kept.
    if (S.Length() > 1 && UpCaseChar(S[1]) == U'T')
        return S.SubString(2, S.Length());
    return S;
}

std::unique_ptr<char[]> StrPAlloc(const AnsiString& S)
{
    // One extra byte is allocated for the terminator, and it is copied along with the text.
    auto Result = std::make_unique<char[]>(std::size_t(S.ByteLength()) + 1);
    std::memcpy(Result.get(), S.c_str(), std::size_t(S.ByteLength()) + 1);
    return Result;
}

std::unique_ptr<char[]> StringToPChar(const AnsiString& S)
{
    return StrPAlloc(S);
}

namespace {

// Splits at blanks outside double quotes; quotes are removed.
std::vector<AnsiString> CommandLineArguments(const AnsiString& CmdLine)
{
    std::vector<AnsiString> Arguments;
    std::string Current;
    bool Quoted = false;
    bool InArgument = false;
    // Quote characters toggle quoting and are dropped. For a "b c" d the arguments are a, b c and
    // d. A bare "" still counts as one empty argument, because the quote starts an argument.
    for (const char C : CmdLine.StdString()) {
        if (C == '"') {
            Quoted = !Quoted;
            InArgument = true;
        } else if ((C == ' ' || C == '\t') && !Quoted) {
            if (InArgument)
                Arguments.emplace_back(Current);
            Current.clear();
            InArgument = false;
        } else {
            Current += C;
            InArgument = true;
        }
    }
    if (InArgument)
        Arguments.emplace_back(Current);
    return Arguments;
}

} // namespace

void SplitCommandLine(const AnsiString& CmdLine, AnsiString& ExeName, AnsiString& Params)
{
    const std::vector<AnsiString> Arguments = CommandLineArguments(CmdLine);
    // The first argument is the executable name. An empty command line gives an empty name and
    // empty parameters.
    ExeName = Arguments.empty() ? AnsiString() : Arguments[0];
    Params = "";
    for (std::size_t Index = 1; Index < Arguments.size(); ++Index) {
        const AnsiString& Argument = Arguments[Index];
        if (!Params.IsEmpty())
            Params += " ";
        // Arguments holding a space are re-quoted, so prog "my file" -x gives the parameters "my
        // file" -x.
        Params += Argument.Pos(" ") > 0 ? "\"" + Argument + "\"" : Argument;
    }
}

AnsiString GetEnvVar(const AnsiString& VarName)
{
    return GetEnvironmentVariable(VarName);
}

// ---- Windows, messages and instances ----------------------------------------------------------

void CenterControl(TControl* Control)
{
    if (!Control)
        return;
    int Width = Screen->Width();
    int Height = Screen->Height();
    // Forms and parentless controls are centred on the screen. Other controls are centred in their
    // parent's client area. Either way the position is clamped at 0.
    if (!dynamic_cast<TCustomForm*>(Control) && Control->Parent()) {
        Width = Control->Parent()->ClientWidth();
        Height = Control->Parent()->ClientHeight();
    }
    Control->SetBounds(std::max(0, (Width - Control->Width()) / 2),
                       std::max(0, (Height - Control->Height()) / 2), Control->Width(),
                       Control->Height());
}

void CenterWindow(TCustomForm* Form)
{
    if (!Form)
        return;
    const int ScreenWidth = Screen->Width();
    const int ScreenHeight = Screen->Height();
    int Left = (ScreenWidth - Form->Width()) / 2;
    int Top = (ScreenHeight - Form->Height()) / 2;
    // Clamps the form to the screen. A form larger than the screen is placed at 0,0.
    Left = std::max(0, std::min(Left, ScreenWidth - Form->Width()));
    Top = std::max(0, std::min(Top, ScreenHeight - Form->Height()));
    Form->SetBounds(Left, Top, Form->Width(), Form->Height());
}

void MergeForm(TWinControl* AControl, TCustomForm* AForm, TAlign Align, bool Show)
{
    if (!AControl || !AForm)
        return;
    // AutoScroll is read before the border and parent change, and set again at the end, so the
    // form keeps its own setting.
    const bool AutoScroll = AForm->AutoScroll();
    AForm->Hide();
    if (AForm->HandleAllocated())
        AForm->DestroyHandle();
    AForm->SetBorderStyle(bsNone);
    AForm->SetBorderIcons(TBorderIcons());
    // Where it stood on the screen, now in the control's client coordinates.
    const TPoint Origin = AControl->ClientOrigin();
    // Computed before SetParent, while Left and Top are still screen positions. With alNone, the
    // form keeps its on-screen place, now in the control's client coordinates.
    const TPoint Place(AForm->Left() - Origin.X, AForm->Top() - Origin.Y);
    AForm->SetParent(AControl);
    if (Align == alNone)
        AForm->SetBounds(Place.X, Place.Y, AForm->Width(), AForm->Height());
    else
        AForm->SetAlign(Align);
    AForm->SetAutoScroll(AutoScroll);
    if (Show)
        AForm->Show();
}

TRect ScreenWorkArea()
{
    const TRect Area = Screen->WorkAreaRect();
    // An empty work area falls back to the full screen size.
    if (Area.Width() <= 0 || Area.Height() <= 0)
        return TRect(0, 0, Screen->Width(), Screen->Height());
    return Area;
}

AnsiString WindowClassName(TWinControl* Window)
{
    return Window ? Window->ClassName() : AnsiString();
}

void SwitchToWindow(TCustomForm* Form, bool Restore)
{
    // Disabled forms are left alone. A form is restored only if it is visible and minimised.
    if (!Form || !Form->Enabled())
        return;
    if (Restore && Form->Visible() && Form->WindowState() == wsMinimized)
        Form->SetWindowState(wsNormal);
    Form->BringToFront();
}

void ActivateWindow(TCustomForm* Form)
{
    if (Form)
        Form->BringToFront();
}

HWND FindPrevInstance(const AnsiString& /*MainFormClass*/, const AnsiString& /*ATitle*/)
{
    // Always returns 0, whatever the class and title.
    return 0;
}

bool ActivatePrevInstance(const AnsiString& /*MainFormClass*/, const AnsiString& /*ATitle*/)
{
    return false;
}

void KillMessage(HWND Wnd, Cardinal Msg)
{
    TMessage Removed;
    // A quit request is never lost: taken out, it goes to the back of the queue.
    if (RemovePostedMessage(Wnd, Msg, &Removed) && Msg == WM_QUIT)
        PostMessage(Wnd, Msg, Removed.WParam, Removed.LParam);
}

void Delay(unsigned MSecs)
{
    // Tick arithmetic is unsigned, so the elapsed time stays correct when the tick counter wraps.
    const LongWord Start = GetTickCount();
    // The message wait sleeps; this timer wakes it when nothing else does.
    TTimer WakeUp(nullptr);
    // The wake-up interval is MSecs clamped to between 10 and 50 ms: 5 gives 10, 30 gives 30 and
    // 1000 gives 50.
    WakeUp.SetInterval(std::max(10u, std::min(MSecs, 50u)));
    // Messages keep being handled during the delay. The loop also ends early once the application
    // is terminating.
    while (GetTickCount() - Start < MSecs && !Application->Terminated())
        Application->HandleMessage();
}

bool IsForegroundTask()
{
    // True whenever one of this application's forms is active.
    return Screen->ActiveForm() != nullptr;
}

AnsiString GetWindowsVersion()
{
    utsname Name{};
    // If uname fails, the fixed text "Linux" is returned.
    if (uname(&Name) != 0)
        return "Linux";
    return Trim(AnsiString(Name.sysname) + " " + Name.release + " " + Name.version);
}

void* LoadDLL(const AnsiString& LibName)
{
    // All symbols are resolved on load, and none are exported to libraries loaded later.
    void* Handle = dlopen(LibName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        // A load failure is raised as EWin32Error with code 2 and the dynamic loader's message as
        // text.
        EWin32Error Error(ResStr(SWin32Error), {2, AnsiString(dlerror())});
        Error.SetErrorCode(2);
        throw Error;
    }
    return Handle;
}

void FreeDLL(void* Handle)
{
    // A null handle is ignored, so FreeDLL can take the result of a failed lookup.
    if (Handle)
        dlclose(Handle);
}

bool RegisterServer(const AnsiString& ModuleName)
{
    // Throws if the library cannot be loaded. Otherwise it unloads the library at once and returns
    // false.
    FreeDLL(LoadDLL(ModuleName));
    return false;
}

void FreeUnusedOle()
{
}

void Beep()
{
    ::Beep();
}

HCURSOR LoadAniCursor(HINSTANCE /*Instance*/, const AnsiString& ResID)
{
    // The Instance argument plays no part. A cursor that cannot be found raises EResNotFound.
    const HCURSOR Handle = LoadCursor(0, ResID);
    if (!Handle)
        ResourceNotFound(ResID);
    return Handle;
}

TCursor DefineCursor(HINSTANCE Instance, const AnsiString& ResID)
{
    const HCURSOR Handle = LoadAniCursor(Instance, ResID);
    // The scan starts at slot 100. A slot that still holds the default cursor is treated as free,
    // and the first such slot receives the new cursor. If none is free, EOutOfResources is raised.
    for (TCursor Number = 100; Number < 32767; ++Number) {
        if (Screen->Cursors(Number) == Screen->Cursors(crDefault)) {
            Screen->SetCursors(Number, Handle);
            return Number;
        }
    }
    throw EOutOfResources(SOutOfResources);
}

// ---- Memory ---------------------------------------------------------------------------------

namespace {

// A block's size sits in front of it, padded so that the data stays aligned for any type.
constexpr std::size_t MemoHeader = alignof(std::max_align_t);
// The header must at least hold the stored size. For example, with a 16-byte header, a 10-byte
// request takes 26 bytes.
static_assert(MemoHeader >= sizeof(std::size_t));

char* MemoBase(void* P)
{
    // Works only on pointers returned by AllocMemo or ReallocMemo, since it steps back over their
    // header.
    return static_cast<char*>(P) - MemoHeader;
}

} // namespace

void* AllocMemo(std::size_t Size)
{
    // A request for 0 bytes returns null rather than a block.
    if (Size == 0)
        return nullptr;
    if (Size > std::numeric_limits<std::size_t>::max() - MemoHeader)
        throw std::bad_alloc();
    // calloc zeroes the block, so new memory always reads as zeros.
    char* Base = static_cast<char*>(std::calloc(1, MemoHeader + Size));
    if (!Base)
        throw std::bad_alloc();
    std::memcpy(Base, &Size, sizeof Size);
    return Base + MemoHeader;
}

void* ReallocMemo(void* P, std::size_t Size)
{
    if (!P)
        return AllocMemo(Size);
    if (Size == 0) {
        FreeMemo(P);
        return nullptr;
    }
    // The old size is read before realloc, because it is needed to zero only the newly added tail.
    const std::size_t Old = GetMemoSize(P);
    if (Size > std::numeric_limits<std::size_t>::max() - MemoHeader)
        throw std::bad_alloc();
    // On failure the old block stays whole and the caller's pointer valid.
    char* Base = static_cast<char*>(std::realloc(MemoBase(P), MemoHeader + Size));
    if (!Base)
        throw std::bad_alloc();
    std::memcpy(Base, &Size, sizeof Size);
    if (Size > Old)
        std::memset(Base + MemoHeader + Old, 0, Size - Old);
    return Base + MemoHeader;
}

void FreeMemo(void*& P)
{
    if (P)
        std::free(MemoBase(P));
    // The caller's pointer is nulled, so freeing twice through the same variable does nothing.
    P = nullptr;
}

std::size_t GetMemoSize(void* P)
{
    // A null pointer reports size 0.
    if (!P)
        return 0;
    std::size_t Size = 0;
    std::memcpy(&Size, MemoBase(P), sizeof Size);
    return Size;
}

bool CompareMem(const void* P1, const void* P2, std::size_t Length)
{
    // A zero length compares equal without touching either pointer.
    return Length == 0 || std::memcmp(P1, P2, Length) == 0;
}

void* HugeInc(void* P, std::ptrdiff_t Delta)
{
    // Plain byte-wise pointer arithmetic. HugeDec and HugeOffset follow the same rule.
    return static_cast<char*>(P) + Delta;
}

void* HugeDec(void* P, std::ptrdiff_t Delta)
{
    return static_cast<char*>(P) - Delta;
}

void* HugeOffset(void* P, std::ptrdiff_t Offset)
{
    return static_cast<char*>(P) + Offset;
}

void HMemCpy(void* Dest, const void* Source, std::size_t Count)
{
    // A zero count skips the call, so null pointers are allowed when there is nothing to copy.
    if (Count)
        std::memcpy(Dest, Source, Count);
}

void HugeMove(void* Dest, const void* Source, std::size_t Count)
{
    // memmove allows Dest and Source to overlap.
    if (Count)
        std::memmove(Dest, Source, Count);
}

// ---- Variants -----------------------------------------------------------------------------------

Variant MakeVariant(std::span<const Variant> Values)
{
    // No values gives Null, and a single value is returned as itself, not wrapped in an array.
    if (Values.empty())
        return Variant::Null();
    if (Values.size() == 1)
        return Values[0];
    // Two or more values become an array filled in order, from index 0 to n-1.
    Variant Result = VarArrayCreate(static_cast<int>(Values.size()));
    for (std::size_t Index = 0; Index < Values.size(); ++Index)
        Result.SetItems(static_cast<int>(Index), Values[Index]);
    return Result;
}

} // namespace Vclutils
