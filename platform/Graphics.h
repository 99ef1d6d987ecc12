#pragma once

// The class library's drawing unit: colours, fonts, pens, brushes, the canvas with the Windows
// pixel rules, bitmaps and pictures, and the Win32 drawing calls the program makes on a
// canvas. A canvas draws into an image owned by a bitmap or by a control (see
// platform/GraphicsQt.h for the control layer's side).

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/System.h"
#include "platform/Types.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

// ---- Colours ------------------------------------------------------------------------------

// 0x00BBGGRR; 0x80000000 + index is a system colour; 0x02000000 marks a palette-relative one.
typedef int TColor;
typedef LongWord COLORREF;
typedef LongWord DWORD;
typedef unsigned UINT;
typedef std::uintptr_t HINSTANCE; // module handles are not needed: resources are looked up by name

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Win32 system colour indexes (GetSysColor).
enum : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    COLOR_3DFACE = COLOR_BTNFACE,
    COLOR_3DSHADOW = COLOR_BTNSHADOW,
    COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT,
    COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT,
};

constexpr TColor SystemColor(int Index)
{
    return static_cast<TColor>(0x80000000u | static_cast<unsigned>(Index));
}

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clHotLight = SystemColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SystemColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SystemColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SystemColor(COLOR_MENUBAR);

constexpr COLORREF RGB(int R, int G, int B)
{
    return COLORREF(R & 0xFF) | (COLORREF(G & 0xFF) << 8) | (COLORREF(B & 0xFF) << 16);
}
constexpr Byte GetRValue(COLORREF Color)
{
    return Byte(Color & 0xFF);
}
constexpr Byte GetGValue(COLORREF Color)
{
    return Byte((Color >> 8) & 0xFF);
}
constexpr Byte GetBValue(COLORREF Color)
{
    return Byte((Color >> 16) & 0xFF);
}

// The fixed system-colour table (one theme, so pixels never depend on the desktop).
// An unknown index gives 0.
COLORREF GetSysColor(int Index);
// System colours through the table, the palette flag stripped; clNone and clDefault pass as
// they are (callers test for them first).
int ColorToRGB(TColor Color);

// "clRed" <-> clRed and "$00BBGGRR" numbers, for form designs and stored settings.
AnsiString ColorToString(TColor Color);
TColor StringToColor(const AnsiString& Text); // EConvertError on an unknown name
bool IdentToColor(const AnsiString& Ident, int& Color);
bool ColorToIdent(int Color, AnsiString& Ident);

struct TTypeInfo;
// The published type of colour properties (for WithType): the integer type "TColor", whose
// names are the colour names above.
const TTypeInfo* ColorTypeInfo();

// (A * B) / C with a 64-bit product, rounded half away from zero; -1 when C is 0 or the
// result does not fit in an int.
int MulDiv(int A, int B, int C);

// ---- Font, pen, brush ----------------------------------------------------------------------

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
typedef Set<TFontStyle, fsBold, fsStrikeOut> TFontStyles;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
typedef Byte TFontCharset;

enum : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    EASTEUROPE_CHARSET = 238,
    RUSSIAN_CHARSET = 204,
    OEM_CHARSET = 255,
};

// A font description. Height < 0 is the character height in pixels (-MulDiv(Size, 96, 72)),
// Height > 0 the cell height. Windows faces map to the installed DejaVu families.
class TFont : public TPersistent
{
public:
    TFont();
    ~TFont() override;

    void Assign(TPersistent* Source) override;

    AnsiString Name() const { return FName; }
    void SetName(const AnsiString& Value);
    int Size() const;
    void SetSize(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(const TFontStyles& Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    // The angle of the text line in tenths of a degree, counter-clockwise (the escapement of
    // a Windows font): TextOut draws the text turned about its top-left point.
    int Orientation() const { return FOrientation; }
    void SetOrientation(int Value);
    // The pixels per inch the size converts with (always 96 here).
    int PixelsPerInch() const { return 96; }

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    AnsiString FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FOrientation = 0;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// The binary raster operations of a pen (P = pen, D = destination).
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

class TPen : public TPersistent
{
public:
    TPen();
    ~TPen() override;

    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                   bsDiagCross };

class TBitmap;

class TBrush : public TPersistent
{
public:
    TBrush();
    ~TBrush() override;

    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush: the bitmap (not owned) is tiled from the canvas origin; null for none.
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value);

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
};

// ---- Canvas -------------------------------------------------------------------------------

class TCanvas;
class TGraphic;
struct TCanvasState; // pixels, device-context state and lock, defined in Graphics.cpp

// The device context of the Win32 calls below is the canvas itself; the same typedef stands
// in platform/Messages.h.
typedef TCanvas* HDC;

// Raster operation codes of bit-block transfers (the high byte of the low three is the ROP3
// truth table: result bit = code bit [(P << 2) | (S << 1) | D]).
typedef int TCopyMode;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

enum TFillStyle { fsSurface, fsBorder };

// Draws with the Windows pixel rules into an image: LineTo leaves out the end pixel,
// rectangles and ellipses leave out the right column and the bottom row, nothing is
// anti-aliased. A canvas that has no image raises EInvalidOperation "Canvas does not allow
// drawing". OnChange fires after every drawing call (controls repaint on it).
class TCanvas : public TPersistent
{
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* Value);
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* Value);
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }

    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& Value) { FPenPos = Value; }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);

    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    void DrawFocusRect(const TRect& R);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    // Points counts the points (not the last index).
    void Polygon(std::span<const TPoint> Points);
    void Polygon(std::initializer_list<TPoint> Points)
    {
        Polygon(std::span<const TPoint>(Points.begin(), Points.size()));
    }
    void Polyline(std::span<const TPoint> Points);
    void Polyline(std::initializer_list<TPoint> Points)
    {
        Polyline(std::span<const TPoint>(Points.begin(), Points.size()));
    }
    void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);

    // (X, Y) is the top-left of the text cell; with a solid brush the cell is filled in the
    // brush colour first. PenPos moves to the end of the text.
    void TextOut(int X, int Y, const AnsiString& Text);
    // As TextOut, clipped to R; with a solid brush the whole of R is filled first.
    void TextRect(const TRect& R, int X, int Y, const AnsiString& Text);
    int TextWidth(const AnsiString& Text);
    int TextHeight(const AnsiString& Text);
    TSize TextExtent(const AnsiString& Text);

    // Transparent graphics leave their transparent colour's pixels alone.
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);
    // A stretching block transfer with CopyMode.
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // Copies Source of Bitmap into Dest with the pixels of Color replaced by the brush.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

    // -1 outside the image.
    TColor Pixels(int X, int Y) const;
    void SetPixels(int X, int Y, TColor Value);

    // The device context (this canvas, with the font and brush colours applied to it).
    HDC Handle();
    bool HandleAllocated() const;
    // Draws from now on into the pixels of DC (another canvas, e.g. the one a custom-draw
    // notification hands over) with this canvas's own pen, brush and font; null unbinds. The
    // caller unbinds before DC goes away.
    void SetHandle(HDC Value);
    TRect ClipRect() const;

    // Serialises drawing from several threads (the class library's canvas lock).
    void Lock();
    bool TryLock();
    void Unlock();
    int LockCount() const;

    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    // The layer's own state (image, DC colours); for the platform's units only.
    TCanvasState& State() const { return *FState; }

protected:
    virtual void Changing();
    virtual void Changed();

private:
    friend struct TCanvasAccess;
    void FontChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);
    void RequireState();

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TCanvasState> FState;
    TPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
};

// ---- Graphics -----------------------------------------------------------------------------

// Base of the pictures a canvas can draw.
class TGraphic : public TPersistent
{
public:
    TGraphic();
    ~TGraphic() override;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    // BMP or PNG by content on loading, by extension (".png", else BMP) on saving.
    // EFOpenError / EFCreateError / EInvalidGraphic on failure.
    virtual void LoadFromFile(const AnsiString& FileName) = 0;
    virtual void SaveToFile(const AnsiString& FileName) = 0;

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    virtual void Changed(TObject* Sender);

private:
    bool FTransparent = false;
    bool FModified = false;
};

// A picture that cannot be read or written.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit,
                    pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

struct TBitmapImage; // the pixels, defined in Graphics.cpp

// A bitmap in one of the class library's pixel formats. A new bitmap is empty (0 x 0) and
// device-format (32-bit). Drawing on its canvas fires OnChange.
class TBitmap : public TGraphic
{
public:
    TBitmap();
    ~TBitmap() override;

    // Copies the pixels (a bitmap or a picture holding one); null empties it.
    void Assign(TPersistent* Source) override;

    bool Empty() const override;
    int Width() const override;
    void SetWidth(int Value) override;
    int Height() const override;
    void SetHeight(int Value) override;
    void SetSize(int AWidth, int AHeight);

    TCanvas* Canvas();
    HDC Handle() { return Canvas()->Handle(); }
    bool HandleAllocated() const { return !Empty(); }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool Value);

    // tmAuto: the bottom-left pixel's colour; tmFixed: the colour set (setting one switches
    // to tmFixed). clNone while the bitmap is empty in auto mode.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);

    // The bytes of row Y in the pixel format's layout (pf24bit: B, G, R per pixel;
    // pf32bit: B, G, R, x). ERangeError "Scan line index out of range" outside 0..Height-1.
    void* ScanLine(int Y);

    // Colour table of the indexed formats (pf1bit, pf4bit, pf8bit) as TColor values.
    int PaletteSize() const;
    TColor PaletteColor(int Index) const;
    void SetPaletteColor(int Index, TColor Value);

    // The image registered under Name (see platform/Resources.h); the module handle is not
    // needed here. EResNotFound "Resource %s not found".
    void LoadFromResourceName(HINSTANCE Instance, const AnsiString& Name);
    void LoadFromFile(const AnsiString& FileName) override;
    void SaveToFile(const AnsiString& FileName) override;
    // Loads an image file's bytes (BMP, PNG or XPM). EInvalidGraphic when unreadable.
    void LoadFromBytes(const void* Data, std::size_t Size);

    void Dormant() {}
    void FreeImage() {}

    TBitmapImage& Image() const { return *FImage; }

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    friend struct TBitmapAccess;
    void CanvasChanged(TObject* Sender);
    void BindCanvas();

    std::unique_ptr<TBitmapImage> FImage;
    std::unique_ptr<TCanvas> FCanvas;
    TPixelFormat FPixelFormat = pfDevice;
    TTransparentMode FTransparentMode = tmAuto;
    TColor FTransparentColor = clDefault;
};

typedef TBitmap TIcon;

// Holds one graphic (a copy of what is assigned) and reports its changes.
class TPicture : public TPersistent
{
public:
    TPicture();
    ~TPicture() override;

    // Copies a picture, a bitmap or null (empties).
    void Assign(TPersistent* Source) override;

    // The graphic as a bitmap; replaces any other graphic by a new empty bitmap.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* Value);
    TIcon* Icon() { return Bitmap(); }
    // Null when empty.
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(TGraphic* Value);
    int Width() const;
    int Height() const;

    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);

    TNotifyEvent OnChange;

protected:
    virtual void Changed(TObject* Sender);

private:
    void Adopt(std::unique_ptr<TGraphic> Graphic);

    std::unique_ptr<TGraphic> FGraphic;
};

// ---- Win32 drawing calls on a canvas --------------------------------------------------------

enum : int { TRANSPARENT = 1, OPAQUE = 2 };

COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
int SetStretchBltMode(HDC DC, int Mode); // stretching is always colour-on-colour

struct TTextMetric
{
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    int tmOverhang = 0;
    Byte tmItalic = 0;
    Byte tmUnderlined = 0;
    Byte tmStruckOut = 0;
    Byte tmPitchAndFamily = 0;
    Byte tmCharSet = 0;
};
typedef TTextMetric TEXTMETRIC;

bool GetTextMetrics(HDC DC, TTextMetric* Metrics);
bool GetTextExtentPoint32(HDC DC, const AnsiString& Text, int Count, TSize* Size);
// Text whose tabs jump to tab stops in pixels from TabOrigin: none given, every eight average
// characters; one, every that many pixels; more, at those places (then one blank's width).
// Returns the extent: width in the low word, height in the high word. The out-variant draws
// at (X, Y) with the canvas's font and brush, as TextOut does.
int TabbedTextOut(HDC DC, int X, int Y, const AnsiString& Text, int TabCount,
                   const int* TabStops, int TabOrigin);
DWORD GetTabbedTextExtent(HDC DC, const AnsiString& Text, int TabCount, const int* TabStops);

enum : UINT {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
    DT_HIDEPREFIX = 0x100000,
    DT_PREFIXONLY = 0x200000,
};

// Draws Text (Count characters, -1 = all) in R with the DC's font, text colour and
// background mode; "&x" underlines x and "&&" is "&" unless DT_NOPREFIX. DT_VCENTER and
// DT_BOTTOM act with DT_SINGLELINE only. DT_CALCRECT draws nothing and sets R's right and
// bottom to the text's extent. Returns the text's height.
int DrawText(HDC DC, const AnsiString& Text, int Count, TRect* R, UINT Format);

enum : UINT {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    BDR_OUTER = 0x3,
    BDR_INNER = 0xC,
    BDR_RAISED = 0x5,
    BDR_SUNKEN = 0xA,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_TOPRIGHT = BF_TOP | BF_RIGHT,
    BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

// Raised/sunken 3-D edges in the system colours; BF_ADJUST shrinks R by what was drawn.
bool DrawEdge(HDC DC, TRect& R, UINT Edge, UINT Flags);
// Width rings inward: top and left in TopColor, bottom and right (with the top-right and
// bottom-left corners) in BottomColor. R shrinks by Width.
void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width);
// Inverts every other pixel of R's one-pixel frame: drawing it twice removes it.
bool DrawFocusRect(HDC DC, const TRect& R);
bool InvertRect(HDC DC, const TRect& R);

// Block transfers with any ROP3 code. Between a monochrome and a colour canvas: monochrome
// 0 bits take the destination's text colour and 1 bits its background colour; colour pixels
// equal to the source's background colour become 1, all others 0.
bool PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop);
bool BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
            DWORD Rop);
bool StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop);

// The system's message font (the non-client metrics' one): the Windows 7 theme's Segoe UI of
// 9 points in the window text colour, which the font mapping shows in an installed face.
// True: there is always one.
bool GetMessageFont(TFont* Font);

// Palettes do not exist on true-colour surfaces: these do nothing.
inline int RealizePalette(HDC) { return 0; }
