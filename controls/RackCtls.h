#pragma once

// Instrument-rack lamps and panels: a bar of LED segments in three colour zones, a number shown
// on seven-segment digits and a panel with a screw in each corner. Unlit segments show darkened versions of their lit colours.

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <memory>

enum TMeterDirection { mdDown, mdLeft, mdRight, mdUp };
enum TDecSeperator { dsPoint, dsComma, dsDoublePoint, dsMinus };
enum TSegmentStyle { ssRectangular, ssBeveled };
enum TButtonDirection { bdBottomUp, bdLeftUp, bdNone, bdRightUp, bdTopUp };
enum TTextPosition { tpAbove, tpBelow, tpNone, tpOnButton };
// 0..9; both controls refuse 10 and more.
typedef int TContrast;

namespace RackCtls {

// The highlight and shadow of Face for the contrast numbers A and B (0..9): factors
// (10 - A) / 10 and (10 - B) / 10.
void GetContrastColors(TColor Face, TColor& Highlight, TColor& Shadow, TContrast A, TContrast B);
// The unlit version of an LED colour.
TColor DarkenedColor(TColor Color, TContrast Contrast);

// Segments lit for Value on a bar of NumDigits segments over Min..Max: NumDigits * (Value -
// Min) / (Max - Min), rounded to nearest with halves to even; 0 for an empty range or a
// value at or below Min.
int LitSegments(int NumDigits, int Min, int Max, int Value);
// The raised block of a rack button or panel: the frame (bsSingle), the highlight and shadow
// edges with the thick edge of Depth + 1 lines on the side Direction names. Shrinks R by the
// frame.
void DrawRackBorder(TCanvas* Canvas, TRect& R, TButtonDirection Direction, int Depth,
                    bool Beveled, TBorderStyle BorderStyle, bool Pressed, TColor Highlight,
                    TColor Shadow);
// The LED strip along the thick edge of the face R (moved toward that edge while pressed);
// R becomes the face that is left beside it.
TRect RackLEDRect(TRect& R, TButtonDirection Direction, int Depth, bool Pressed);
// Colour zone 0, 1 or 2 of segment Index, given the segments where zones 2 and 3 begin.
int SegmentZone(int Index, int Zone2Start, int Zone3Start);
// Whether segment Index shows its zone's lit colour.
bool SegmentLit(int Index, int Lit, bool SingleLED);
// The rectangle of segment Index (for Canvas->Rectangle) on a bar of Count segments in a
// control of Width x Height inside a bevel of Bevel pixels. Horizontal neighbours share their
// outline column.
TRect SegmentRect(TMeterDirection Direction, int Index, int Count, int Width, int Height,
                  int Bevel);

} // namespace RackCtls

// A bar of square LED segments lit from one end in proportion to Position. Its setters
// repaint at once instead of waiting for the next paint.
class TLEDMeter : public TGraphicControl
{
public:
    explicit TLEDMeter(TComponent* AOwner);

    TBevelCut BevelStyle() const { return FBevelStyle; }
    void SetBevelStyle(TBevelCut Value);
    TColor ColorLED1() const { return FColorLED[0]; }
    void SetColorLED1(TColor Value) { SetColorLED(0, Value); }
    TColor ColorLED2() const { return FColorLED[1]; }
    void SetColorLED2(TColor Value) { SetColorLED(1, Value); }
    TColor ColorLED3() const { return FColorLED[2]; }
    void SetColorLED3(TColor Value) { SetColorLED(2, Value); }
    TColor ColorSeperator() const { return FColorSeperator; }
    void SetColorSeperator(TColor Value);
    TMeterDirection Direction() const { return FDirection; }
    void SetDirection(TMeterDirection Value);
    TContrast LEDContrast() const { return FLEDContrast; }
    void SetLEDContrast(TContrast Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int NumDigits() const { return FNumDigits; }
    void SetNumDigits(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    bool SingleLED() const { return FSingleLED; }
    void SetSingleLED(bool Value);
    int StartColor2() const { return FStartColor2; }
    void SetStartColor2(int Value);
    int StartColor3() const { return FStartColor3; }
    void SetStartColor3(int Value);

    // The unlit colour of zone 0..2.
    TColor DarkColor(int Zone) const { return FDarkColor[Zone]; }

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    virtual void Change();

private:
    void SetColorLED(int Zone, TColor Value);
    void PaintNow();
    // What the segments show: how many are lit and where zones 2 and 3 begin.
    std::array<int, 3> Segments() const;
    // Paints at once unless the segments show what they showed Before: a new value that lights
    // the same segments gives the same picture (the time meter moves every second, its
    // segments every minute or so).
    void PaintIfChanged(const std::array<int, 3>& Before);

    TBevelCut FBevelStyle = bvLowered;
    std::array<TColor, 3> FColorLED = {clLime, clYellow, clRed};
    std::array<TColor, 3> FDarkColor = {};
    TColor FColorSeperator = clBlack;
    TMeterDirection FDirection = mdRight;
    TContrast FLEDContrast = 6;
    int FMax = 100;
    int FMin = 0;
    int FNumDigits = 20;
    int FPosition = 0;
    bool FSingleLED = false;
    int FStartColor2 = 75;
    int FStartColor3 = 90;
};

// A number on seven-segment digits drawn into generated bitmaps.
class TLEDDisplay : public TGraphicControl
{
public:
    explicit TLEDDisplay(TComponent* AOwner);
    ~TLEDDisplay() override;

    TBevelCut BevelStyle() const { return FBevelStyle; }
    void SetBevelStyle(TBevelCut Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TColor ColorBackGround() const { return FColorBackGround; }
    void SetColorBackGround(TColor Value);
    TColor ColorLED() const { return FColorLED; }
    void SetColorLED(TColor Value);
    TDecSeperator DecSeperator() const { return FDecSeperator; }
    void SetDecSeperator(TDecSeperator Value);
    int DigitHeight() const { return FDigitHeight; }
    void SetDigitHeight(int Value);
    int DigitWidth() const { return FDigitWidth; }
    void SetDigitWidth(int Value);
    int DigitLineWidth() const { return FDigitLineWidth; }
    void SetDigitLineWidth(int Value);
    int FractionDigits() const { return FFractionDigits; }
    void SetFractionDigits(int Value);
    bool LeadingZeros() const { return FLeadingZeros; }
    void SetLeadingZeros(bool Value);
    TContrast LEDContrast() const { return FLEDContrast; }
    void SetLEDContrast(TContrast Value);
    int NumDigits() const { return FNumDigits; }
    void SetNumDigits(int Value);
    TSegmentStyle SegmentStyle() const { return FSegmentStyle; }
    void SetSegmentStyle(TSegmentStyle Value);
    long double Value() const { return FValue; }
    void SetValue(long double Value);

    // Fills the colour row of Digit (0..9) from seven flags in the order top, upper left,
    // upper right, middle, lower left, lower right, bottom.
    void AssignColors(int Digit, bool Top, bool UpperLeft, bool UpperRight, bool Middle,
                      bool LowerLeft, bool LowerRight, bool Bottom);
    // The generated picture of Digit (0..9).
    TBitmap* DigitBitmap(int Digit) const { return FDigits[Digit].get(); }

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    virtual void Change();
    void GenerateBitMaps();

private:
    static constexpr int MinusGlyph = 10; // a cell with only the middle bar lit

    void DrawSeparator(int X, int Y);
    void DrawBevel(TRect& R);

    TBevelCut FBevelStyle = bvLowered;
    TBorderStyle FBorderStyle = bsSingle;
    TColor FColorBackGround = clBlack;
    TColor FColorLED = clLime;
    TColor FDarkColor = clBlack;
    TDecSeperator FDecSeperator = dsComma;
    std::array<std::unique_ptr<TBitmap>, 11> FDigits;
    int FDigitHeight = 30;
    int FDigitWidth = 20;
    int FFractionDigits = 0;
    TContrast FLEDContrast = 6;
    int FNumDigits = 6;
    int FDigitLineWidth = 3;
    bool FLeadingZeros = true;
    std::array<std::array<TColor, 7>, 11> FSegmentColors = {};
    TSegmentStyle FSegmentStyle = ssBeveled;
    long double FValue = 0;
};

// A push or toggle button drawn as a raised block with depth and a small LED.
class TLEDButton : public TGraphicControl
{
public:
    explicit TLEDButton(TComponent* AOwner);
    ~TLEDButton() override;

    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TButtonDirection ButtonDirection() const { return FButtonDirection; }
    void SetButtonDirection(TButtonDirection Value);
    TColor ColorLED() const { return FColorLED; }
    void SetColorLED(TColor Value);
    int Depth() const { return FDepth; }
    void SetDepth(int Value);
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    TContrast LEDContrast() const { return FLEDContrast; }
    void SetLEDContrast(TContrast Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    bool ShowLED() const { return FShowLED; }
    void SetShowLED(bool Value);
    bool StateOn() const { return FStateOn; }
    void SetStateOn(bool Value);
    bool Switching() const { return FSwitching; }
    void SetSwitching(bool Value) { FSwitching = Value; }
    TTextPosition TextPosition() const { return FTextPosition; }
    void SetTextPosition(TTextPosition Value);

    TColor HighlightColor() const { return FHighlightColor; }
    TColor ShadowColor() const { return FShadowColor; }
    TColor DarkColorLED() const { return FDarkColorLED; }
    bool Pressed() const { return FPressed; }

    void Paint() override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WndProc(TMessage& Message) override;

private:
    void DrawCaption(const TRect& R, unsigned Placement);
    void DrawGlyph(const TRect& Face);

    bool FBeveled = true;
    TBorderStyle FBorderStyle = bsSingle;
    TButtonDirection FButtonDirection = bdBottomUp;
    TColor FHighlightColor = clWhite;
    TColor FColorLED = 0xFF0000;
    TColor FDarkColorLED = clBlack;
    TColor FShadowColor = clGray;
    int FDepth = 3;
    bool FPressed = false;
    std::unique_ptr<TBitmap> FGlyph;
    TContrast FLEDContrast = 6;
    int FNumGlyphs = 1;
    bool FShowLED = true;
    bool FStateOn = false;
    bool FSwitching = true;
    TTextPosition FTextPosition = tpNone;
};

// A container drawn as the rack button's raised block, with an empty LED slot.
class TButtonPanel : public TCustomPanel
{
public:
    explicit TButtonPanel(TComponent* AOwner);

    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    // The block's own frame, drawn inside the client area (the panel's window border stays off).
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int Depth() const { return FDepth; }
    void SetDepth(int Value);
    TButtonDirection PanelDirection() const { return FPanelDirection; }
    void SetPanelDirection(TButtonDirection Value);
    bool ShowLED() const { return FShowLED; }
    void SetShowLED(bool Value);
    TColor HighlightColor() const { return FHighlightColor; }
    TColor ShadowColor() const { return FShadowColor; }

    void Paint() override;

protected:
    void WndProc(TMessage& Message) override;

private:
    bool FBeveled = true;
    TBorderStyle FBorderStyle = bsSingle;
    TColor FHighlightColor = clWhite;
    TColor FShadowColor = clGray;
    int FDepth = 3;
    TButtonDirection FPanelDirection = bdBottomUp;
    bool FShowLED = true;
};

// A panel with a bevel and a screw head in each corner; its caption as a panel's.
class TScrewPanel : public TCustomPanel
{
public:
    explicit TScrewPanel(TComponent* AOwner);

    TColor HighlightColor() const { return FHighlightColor; }
    TColor ShadowColor() const { return FShadowColor; }
    int Margin() const { return FMargin; }
    // Ignored when a screw would not fit: margin + 4 x ScrewSize must stay below the smaller side.
    void SetMargin(int Value);
    // A screw is 4 x ScrewSize pixels across; ignored unless that is below the smaller side.
    int ScrewSize() const { return FScrewSize; }
    void SetScrewSize(int Value);
    bool ShowScrews() const { return FShowScrews; }
    void SetShowScrews(bool Value);

    void Paint() override;

protected:
    void WndProc(TMessage& Message) override;

private:
    void UpdateColors();
    void DrawBevel(const TRect& R, bool Raised);
    void DrawScrew(int X, int Y);
    int SmallerSide() const { return std::min(Width(), Height()); }

    TColor FHighlightColor = clWhite;
    TColor FShadowColor = clGray;
    int FMargin = 2;
    int FScrewSize = 2;
    bool FShowScrews = true;
};
