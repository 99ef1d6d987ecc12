#pragma once

// Drawing and window utilities shared by the KX units: message boxes and errors, the wait
// cursor, bitmaps and transparent drawing, geometry and cell text, window and process helpers.
// Routines that hand over a new object return it as a std::unique_ptr.
//
// On Linux, other processes' windows and the desktop cannot be reached: FindPrevInstance finds
// nothing and ActivatePrevInstance returns false; palettes and window animation do nothing.

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/Variants.h"

#include <cstddef>
#include <memory>
#include <span>

class TCustomForm;
class TImageList;

enum TFillDirection { fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };
enum TVertAlignment { vaTopJustify, vaCenter, vaBottomJustify };

// Screen cursors of the library: a hand, and a closed hand while dragging.
constexpr TCursor crHand = 14000;
constexpr TCursor crDragHand = 14001;

typedef void* HPALETTE;

namespace Vclutils {

// ---- Message box and errors

// The application's message box; returns the pressed button's id (IDYES ...).
int MsgBox(const AnsiString& Caption, const AnsiString& Text, int Flags);
int MsgDlg(const AnsiString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int HelpCtx);
// Tells the user and ends the current operation silently (EAbort).
[[noreturn]] void NotImplemented();
// EResNotFound "Resource %s not found".
[[noreturn]] void ResourceNotFound(const AnsiString& ResID);
[[noreturn]] void ResourceNotFound(int ResID);
// EWin32Error "Win32 Error.  Code: %d.\n%s" with the code stored; nothing for 0.
void RaiseWin32Error(unsigned Code);
// Raises the last system error when OK is false.
void CheckWin32(bool OK);
// Every message text of the library passes through here; it is returned unchanged.
AnsiString ResStr(const AnsiString& Ident);

// ---- Wait cursor

// The cursor StartWait shows (the hourglass by default).
extern TCursor WaitCursor;
// Nesting calls: the first start saves the screen cursor, the matching stop restores it;
// stops beyond the starts do nothing.
void StartWait();
void StopWait();

// ---- Bitmaps and drawing

std::unique_ptr<TBitmap> MakeModuleBitmap(HINSTANCE Module, const AnsiString& ResID);
std::unique_ptr<TBitmap> MakeBitmap(const AnsiString& ResID);
std::unique_ptr<TBitmap> MakeBitmapID(Word ResID);
// Copies cell Index (row-major in a Cols x Rows grid) of Source into Dest, sized to a cell.
void AssignBitmapCell(TGraphic* Source, TBitmap* Dest, int Cols, int Rows, int Index);
// Paints into Canvas what Control's parent and the graphic siblings below it show at its place.
void CopyParentImage(TControl* Control, TCanvas* Dest);

// Copies a source rectangle, the pixels of TransparentColor left out (clNone: opaque),
// stretching when the sizes differ.
void StretchBltTransparent(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC,
                           int SrcX, int SrcY, int SrcW, int SrcH, HPALETTE Palette,
                           TColor TransparentColor);
void DrawTransparentBitmap(HDC DC, TBitmap* Bitmap, int DstX, int DstY, TColor TransparentColor);
void DrawBitmapTransparent(TCanvas* Dest, int DstX, int DstY, TBitmap* Bitmap,
                           TColor TransparentColor);
void DrawBitmapRectTransparent(TCanvas* Dest, int DstX, int DstY, const TRect& SrcRect,
                               TBitmap* Bitmap, TColor TransparentColor);
// A width or height below 1 means the source rectangle's.
void StretchBitmapRectTransparent(TCanvas* Dest, int DstX, int DstY, int DstW, int DstH,
                                  const TRect& SrcRect, TBitmap* Bitmap,
                                  TColor TransparentColor);
std::unique_ptr<TBitmap> ChangeBitmapColor(TBitmap* Bitmap, TColor Color, TColor NewColor);
// An etched copy: BackColor fill, the source's non-white pixels stamped in HighlightColor one
// pixel down-right (when asked), then in ShadowColor.
std::unique_ptr<TBitmap> CreateDisabledBitmapEx(TBitmap* FOriginal, TColor OutlineColor,
                                                TColor BackColor, TColor HighlightColor,
                                                TColor ShadowColor, bool DrawHighlight);
std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap* FOriginal, TColor OutlineColor);
void ImageListDrawDisabled(TImageList* Images, TCanvas* Canvas, int X, int Y, int Index,
                           TColor HighlightColor, TColor GrayColor, bool DrawHighlight);
// An 8 x 8 checker of the two colours.
std::unique_ptr<TBitmap> CreateTwoColorsBrushPattern(TColor Color1, TColor Color2);
std::unique_ptr<TIcon> MakeIcon(const AnsiString& ResID);
std::unique_ptr<TIcon> MakeIconID(Word ResID);
std::unique_ptr<TIcon> MakeModuleIcon(HINSTANCE Module, const AnsiString& ResID);
std::unique_ptr<TBitmap> CreateBitmapFromIcon(TIcon* Icon, TColor BackColor);
std::unique_ptr<TIcon> CreateIconFromBitmap(TBitmap* Bitmap, TColor TransparentColor);
// Darkens a rectangle through a 50 % checker (pattern AND destination).
void ShadeRect(HDC DC, const TRect& Rect);
void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor,
                      TFillDirection Direction, Byte Colors);
// A copy of Font drawn at Angle degrees counter-clockwise; the caller owns it.
std::unique_ptr<TFont> CreateRotatedFont(TFont* Font, int Angle);
TColor PaletteColor(TColor Color);
int PaletteEntries(HPALETTE Palette);

// ---- Geometry and text

int WidthOf(const TRect& R);
int HeightOf(const TRect& R);
// Inclusive on all four edges.
bool PointInRect(const TPoint& P, const TRect& R);
bool PointInPolyRgn(const TPoint& P, std::span<const TPoint> Points);
int DialogUnitsToPixelsX(int DlgUnits);
int DialogUnitsToPixelsY(int DlgUnits);
int PixelsToDialogUnitsX(int PixUnits);
int PixelsToDialogUnitsY(int PixUnits);
// X: the average width of A-Z a-z, Y: the text height.
TPoint GetAveCharSize(TCanvas* Canvas);
// Cuts characters from the end, adding "...", until the text fits MaxWidth; "" stays "".
// When no character is left: "..." if that fits, else "" (the result always fits).
AnsiString MinimizeText(const AnsiString& Text, TCanvas* Canvas, int MaxWidth);
void WriteText(TCanvas* ACanvas, const TRect& ARect, int DX, int DY, const AnsiString& Text,
               TAlignment Alignment, bool WordWrap, bool ARightToLeft = false);
void DrawCellText(TControl* Control, int ACol, int ARow, const AnsiString& S,
                  const TRect& ARect, TAlignment Align, TVertAlignment VertAlign);
void DrawCellTextEx(TControl* Control, int ACol, int ARow, const AnsiString& S,
                    const TRect& ARect, TAlignment Align, TVertAlignment VertAlign,
                    bool WordWrap, bool ARightToLeft = false);
void DrawCellBitmap(TControl* Control, int ACol, int ARow, TGraphic* Bmp, const TRect& Rect);
AnsiString AnsiUpperFirstChar(const AnsiString& S);
// Without a leading "T" (either case) when longer than one character.
AnsiString DropT(const AnsiString& S);
std::unique_ptr<char[]> StrPAlloc(const AnsiString& S);
std::unique_ptr<char[]> StringToPChar(const AnsiString& S);
// The first argument is the program; the rest joined by blanks, quoted when holding a blank.
void SplitCommandLine(const AnsiString& CmdLine, AnsiString& ExeName, AnsiString& Params);
// The whole value of an environment variable.
AnsiString GetEnvVar(const AnsiString& VarName);

// ---- Windows, messages and instances

void CenterControl(TControl* Control);
void CenterWindow(TCustomForm* Form);
// Hides the form and drops its window and border, then makes it a child of AControl: aligned,
// or with Align alNone kept where it stood on the screen. Shown when asked.
void MergeForm(TWinControl* AControl, TCustomForm* AForm, TAlign Align, bool Show);
TRect ScreenWorkArea();
AnsiString WindowClassName(TWinControl* Window);
void SwitchToWindow(TCustomForm* Form, bool Restore);
void ActivateWindow(TCustomForm* Form);
// Other processes' windows are out of reach: none is found.
HWND FindPrevInstance(const AnsiString& MainFormClass, const AnsiString& ATitle);
bool ActivatePrevInstance(const AnsiString& MainFormClass, const AnsiString& ATitle);
// Takes back one pending posted message Msg of Wnd; WM_QUIT is posted again.
void KillMessage(HWND Wnd, Cardinal Msg);
// Lets messages run until MSecs milliseconds have passed, sleeping in the message wait.
void Delay(unsigned MSecs);
bool IsForegroundTask();
// "Linux <release> <version>" of the running kernel.
AnsiString GetWindowsVersion();
// dlopen; EWin32Error when the library cannot be loaded. The handle is freed with FreeDLL.
void* LoadDLL(const AnsiString& LibName);
void FreeDLL(void* Handle);
// Self-registering libraries do not exist here: false.
bool RegisterServer(const AnsiString& ModuleName);
void FreeUnusedOle();
void Beep();
// Registers a cursor resource under the first free screen cursor number from 100 upward.
TCursor DefineCursor(HINSTANCE Instance, const AnsiString& ResID);
// Animated cursors do not exist here: the resource is loaded as a plain cursor.
// EResNotFound when there is none.
HCURSOR LoadAniCursor(HINSTANCE Instance, const AnsiString& ResID);

// ---- Memory

// Zero-filled heap blocks that know their size; size 0 gives null. std::bad_alloc when no
// memory is left (a failed ReallocMemo leaves the old block whole).
void* AllocMemo(std::size_t Size);
// Null P allocates; Size 0 frees and gives null; growth is zero-filled.
void* ReallocMemo(void* P, std::size_t Size);
// Frees a block (null: nothing) and clears the pointer.
void FreeMemo(void*& P);
// 0 for null.
std::size_t GetMemoSize(void* P);
bool CompareMem(const void* P1, const void* P2, std::size_t Length);
void* HugeInc(void* P, std::ptrdiff_t Delta);
void* HugeDec(void* P, std::ptrdiff_t Delta);
void* HugeOffset(void* P, std::ptrdiff_t Offset);
// Copies between blocks that do not overlap.
void HMemCpy(void* Dest, const void* Source, std::size_t Count);
// Copies correctly also when the blocks overlap.
void HugeMove(void* Dest, const void* Source, std::size_t Count);

// ---- Variants

// An array of the values for two or more, the value itself for one, Null for none.
Variant MakeVariant(std::span<const Variant> Values);

} // namespace Vclutils
