/*
 * Rack-style controls: a segmented LED meter, a seven-segment numeric display, a button with an
 * LED lamp, a plain button panel and a panel with corner screws. The RackCtls helpers hold the
 * shared arithmetic and drawing (contrast colours, lit-segment counts, segment rectangles, the
 * turned rack border and the LED slot), so TLEDButton and TButtonPanel paint the same face. Each
 * setter stores its value and then invalidates or repaints; the display first rebuilds its cached
 * digit bitmaps. The registrations at the end publish the enums, then the classes and their
 * properties, during static initialisation.
 */
#include "controls/RackCtls.h"

#include "controls/Rrcolors.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <vector>

namespace RackCtls {

void GetContrastColors(TColor Face, TColor& Highlight, TColor& Shadow, TContrast A, TContrast B)
{
    // Contrast 0..9 becomes the factor (10 - contrast) / 10, so the 5 and 4 the panels pass give
    // 0.5 and 0.6.
    Rrcolors::Get3DColors(Face, Highlight, Shadow, float(10 - A) / 10, float(10 - B) / 10);
}

TColor DarkenedColor(TColor Color, TContrast Contrast)
{
    // Only the shadow is kept; it serves as an LED's unlit colour, and the highlight is dropped.
    TColor Highlight = clBlack;
    TColor Shadow = clBlack;
    GetContrastColors(Color, Highlight, Shadow, Contrast, Contrast);
    return Shadow;
}

int LitSegments(int NumDigits, int Min, int Max, int Value)
{
    // Int64 keeps Max - Min and Value - Min from overflowing at the int extremes.
    const Int64 Range = Int64(Max) - Min;
    const Int64 Offset = Int64(Value) - Min;
    // A value at or below Min, an empty or inverted range, or no digits all give zero lit
    // segments.
    if (Range <= 0 || Offset <= 0 || NumDigits <= 0)
        return 0;
    // Exact rational rounding: in binary floating point 20 / (40 / 3) comes out below 1.5.
    const Int64 Numerator = Int64(NumDigits) * Offset;
    // Rounds NumDigits * Offset / Range to the nearest integer, ties to even: 10 digits over
    // 0..100 give 4 for 45 (quotient 4, remainder exactly half, 4 is even) and 6 for 55 (quotient
    // 5 is odd, so it is bumped up).
    Int64 Quotient = Numerator / Range;
    const Int64 TwiceRemainder = 2 * (Numerator % Range);
    if (TwiceRemainder > Range || (TwiceRemainder == Range && Quotient % 2 != 0))
        ++Quotient;
    return static_cast<int>(Quotient);
}

int SegmentZone(int Index, int Zone2Start, int Zone3Start)
{
    // The arguments are segment counts, not values: with zone starts 6 and 8 out of 10 segments,
    // indexes 0-5 are zone 0, 6-7 zone 1 and 8-9 zone 2.
    if (Index < Zone2Start)
        return 0;
    if (Index >= Zone3Start)
        return 2;
    return 1;
}

bool SegmentLit(int Index, int Lit, bool SingleLED)
{
    // Lit 0 lights nothing; with SingleLED only the last lit segment, index Lit - 1, stays on.
    if (Index >= Lit)
        return false;
    return !SingleLED || Index == Lit - 1;
}

TRect SegmentRect(TMeterDirection Direction, int Index, int Count, int Width, int Height,
                  int Bevel)
{
    if (Direction == mdLeft || Direction == mdRight) {
        // Each rectangle is one pixel wider than its step, so neighbours overlap and share one
        // outline: width 143, bevel 1 and 20 segments give a step of 7, and for mdRight segment 0
        // spans 1..9 while segment 1 starts at 8.
        const int SegmentWidth = (Width - 2 * Bevel) / Count;
        const int SegmentHeight = Height - 2 * Bevel;
        // mdLeft counts from the right edge; the same example puts segment 0 at 134..142.
        const int X = Direction == mdRight ? Index * SegmentWidth + Bevel
                                           : Width - Bevel - (Index + 1) * SegmentWidth - 1;
        return TRect(X, Bevel, X + SegmentWidth + 1, Bevel + SegmentHeight);
    }
    // Vertical meters mirror this: mdDown counts from the top and mdUp from the bottom, and the
    // width is trimmed by one so the right edge ends at Width - Bevel.
    const int SegmentWidth = Width - 2 * Bevel - 1;
    const int SegmentHeight = (Height - 2 * Bevel) / Count;
    const int Y = Direction == mdDown ? Index * SegmentHeight + Bevel
                                      : Height - Bevel - (Index + 1) * SegmentHeight;
    return TRect(Bevel, Y, Bevel + SegmentWidth + 1, Y + SegmentHeight);
}

} // namespace RackCtls

namespace {

// The rack bevel: top and left in one colour, bottom and right in the other.
void DrawRackBevel(TCanvas* Canvas, const TRect& R, TBevelCut Style)
{
    // Raised puts the button highlight on the top and left; any other cut swaps the two colours.
    const TColor TopLeft = Style == bvRaised ? clBtnHighlight : clBtnShadow;
    const TColor BottomRight = Style == bvRaised ? clBtnShadow : clBtnHighlight;
    Canvas->Pen()->SetColor(TopLeft);
    // LineTo leaves out its end point, so the top-right corner pixel takes the first colour and
    // the bottom-left one the second.
    Canvas->MoveTo(R.Right - 1, R.Top);
    Canvas->LineTo(R.Left, R.Top);
    Canvas->LineTo(R.Left, R.Bottom - 1);
    Canvas->Pen()->SetColor(BottomRight);
    Canvas->MoveTo(R.Left, R.Bottom - 1);
    Canvas->LineTo(R.Right - 1, R.Bottom - 1);
    Canvas->LineTo(R.Right - 1, R.Top);
}

} // namespace

// ---- TLEDMeter ------------------------------------------------------------------------------

TLEDMeter::TLEDMeter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // The unlit colours come from whatever LED colours and contrast the members hold at this
    // point, before anything is painted.
    for (int Zone = 0; Zone < 3; ++Zone)
        FDarkColor[Zone] = RackCtls::DarkenedColor(FColorLED[Zone], FLEDContrast);
    // Default size is 143 by 16, at the current position.
    SetBounds(Left(), Top(), 143, 16);
}

void TLEDMeter::PaintNow()
{
    // The meters follow the device frame by frame: draw now rather than at the next paint.
    Repaint();
}

// Apart from layout and colour, painting depends only on these three counts; setters compare them
// before and after a change to skip needless repaints.
std::array<int, 3> TLEDMeter::Segments() const
{
    return {RackCtls::LitSegments(FNumDigits, FMin, FMax, FPosition),
            RackCtls::LitSegments(FNumDigits, FMin, FMax, FStartColor2),
            RackCtls::LitSegments(FNumDigits, FMin, FMax, FStartColor3)};
}

void TLEDMeter::PaintIfChanged(const std::array<int, 3>& Before)
{
    // Example: with 10 segments over 0..100, moving the position from 41 to 44 lights 4 either
    // way, so nothing is drawn.
    if (Segments() != Before)
        PaintNow();
}

void TLEDMeter::Change()
{
    if (OnChange)
        OnChange(this);
}

void TLEDMeter::SetPosition(int Value)
{
    if (Value == FPosition)
        return;
    // Captured before the field changes so that PaintIfChanged has something to compare against.
    const std::array<int, 3> Before = Segments();
    // With Max below Min the range collapses to Min. OnChange below fires for any new Value, even
    // one that clamps to the position already held.
    FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
    PaintIfChanged(Before);
    Change();
}

void TLEDMeter::SetMax(int Value)
{
    if (Value == FMax)
        return;
    const std::array<int, 3> Before = Segments();
    FMax = Value;
    // The zone starts are pulled down so they stay inside the new range; SetMin does the same from
    // below.
    FStartColor2 = std::min(FStartColor2, FMax);
    FStartColor3 = std::min(FStartColor3, FMax);
    PaintIfChanged(Before);
}

void TLEDMeter::SetMin(int Value)
{
    if (Value == FMin)
        return;
    const std::array<int, 3> Before = Segments();
    FMin = Value;
    FStartColor2 = std::max(FStartColor2, FMin);
    FStartColor3 = std::max(FStartColor3, FMin);
    PaintIfChanged(Before);
}

void TLEDMeter::SetStartColor2(int Value)
{
    if (Value == FStartColor2)
        return;
    const std::array<int, 3> Before = Segments();
    // Clamped into the range and kept at or below StartColor3: with range 0..100 and StartColor3
    // at 80, asking for 90 gives 80.
    FStartColor2 = std::min(std::clamp(Value, FMin, std::max(FMin, FMax)), FStartColor3);
    PaintIfChanged(Before);
}

void TLEDMeter::SetStartColor3(int Value)
{
    if (Value == FStartColor3)
        return;
    const std::array<int, 3> Before = Segments();
    // Kept at or above StartColor2, so zone 1 never has a negative length.
    FStartColor3 = std::max(std::clamp(Value, FMin, std::max(FMin, FMax)), FStartColor2);
    PaintIfChanged(Before);
}

void TLEDMeter::SetNumDigits(int Value)
{
    if (Value == FNumDigits)
        return;
    // The segment count changes every rectangle, so there is no before-and-after test here.
    FNumDigits = Value;
    PaintNow();
}

void TLEDMeter::SetBevelStyle(TBevelCut Value)
{
    if (Value == FBevelStyle)
        return;
    FBevelStyle = Value;
    PaintNow();
}

void TLEDMeter::SetColorSeperator(TColor Value)
{
    if (Value == FColorSeperator)
        return;
    FColorSeperator = Value;
    PaintNow();
}

void TLEDMeter::SetDirection(TMeterDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    PaintNow();
}

void TLEDMeter::SetSingleLED(bool Value)
{
    if (Value == FSingleLED)
        return;
    FSingleLED = Value;
    PaintNow();
}

void TLEDMeter::SetColorLED(int Zone, TColor Value)
{
    if (Value == FColorLED[Zone])
        return;
    FColorLED[Zone] = Value;
    // The unlit colour is rederived at the same time, so a zone's lit and dark shades stay
    // matched.
    FDarkColor[Zone] = RackCtls::DarkenedColor(Value, FLEDContrast);
    PaintNow();
}

void TLEDMeter::SetLEDContrast(TContrast Value)
{
    // Only 0..9 are accepted, which keeps the factor in GetContrastColors above zero.
    if (Value == FLEDContrast || Value >= 10 || Value < 0)
        return;
    FLEDContrast = Value;
    for (int Zone = 0; Zone < 3; ++Zone)
        FDarkColor[Zone] = RackCtls::DarkenedColor(FColorLED[Zone], FLEDContrast);
    Invalidate();
}

void TLEDMeter::Paint()
{
    TCanvas* const Canvas = this->Canvas();
    // A bevel takes one pixel on each side, and the segments fit inside it.
    const int Bevel = FBevelStyle != bvNone ? 1 : 0;
    const int W = Width();
    const int H = Height();
    if (FNumDigits >= 1) {
        // Example: 10 segments over 0..100 with StartColor2 60, StartColor3 80 and position 70
        // give counts 7, 6 and 8: segments 0-5 are lit in colour 1, 6 is lit in colour 2, 7 is
        // dark in colour 2, and 8-9 are dark in colour 3.
        const int Lit = RackCtls::LitSegments(FNumDigits, FMin, FMax, FPosition);
        const int Zone2 = RackCtls::LitSegments(FNumDigits, FMin, FMax, FStartColor2);
        const int Zone3 = RackCtls::LitSegments(FNumDigits, FMin, FMax, FStartColor3);
        // The pen outlines every segment in the separator colour; with SegmentRect's one-pixel
        // overlap, neighbours share a single line.
        Canvas->Pen()->SetColor(FColorSeperator);
        Canvas->Brush()->SetStyle(bsSolid);
        for (int Index = 0; Index < FNumDigits; ++Index) {
            const int Zone = RackCtls::SegmentZone(Index, Zone2, Zone3);
            const bool On = RackCtls::SegmentLit(Index, Lit, FSingleLED);
            Canvas->Brush()->SetColor(On ? FColorLED[Zone] : FDarkColor[Zone]);
            Canvas->Rectangle(RackCtls::SegmentRect(FDirection, Index, FNumDigits, W, H, Bevel));
        }
    }
    // The bevel is drawn last, over the outer edge of the segments.
    if (FBevelStyle != bvNone)
        DrawRackBevel(Canvas, ClientRect(), FBevelStyle);
}

// ---- TLEDDisplay ----------------------------------------------------------------------------

namespace {

// Lit segments of 0..9 and the minus sign: top, upper left, upper right, middle, lower left,
// lower right, bottom.
constexpr bool SegmentsOf[11][7] = {
    {true, true, true, false, true, true, true},      // 0
    {false, false, true, false, false, true, false},  // 1
    {true, false, true, true, true, false, true},     // 2
    {true, false, true, true, false, true, true},     // 3
    {false, true, true, true, false, true, false},    // 4
    {true, true, false, true, false, true, true},     // 5
    {false, true, false, true, true, true, true},     // 6
    {true, false, true, false, false, true, false},   // 7
    {true, true, true, true, true, true, true},       // 8
    {true, true, true, true, false, true, true},      // 9
    {false, false, false, true, false, false, false}, // minus
};

} // namespace

// Every glyph bitmap must exist before GenerateBitMaps draws into it.
TLEDDisplay::TLEDDisplay(TComponent* AOwner) : TGraphicControl(AOwner)
{
    for (auto& Digit : FDigits)
        Digit = std::make_unique<TBitmap>();
    // Unlit segments are drawn in this colour, so it has to be set before the first generation.
    FDarkColor = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    SetBounds(Left(), Top(), 168, 36);
    GenerateBitMaps();
}

// The glyph bitmaps are held through unique_ptr and freed with the control.
TLEDDisplay::~TLEDDisplay() = default;

void TLEDDisplay::Change()
{
    if (OnChange)
        OnChange(this);
}

void TLEDDisplay::SetValue(long double Value)
{
    if (Value == FValue)
        return;
    FValue = Value;
    // The glyphs are rebuilt, then the repaint is requested, and OnChange fires last.
    GenerateBitMaps();
    Invalidate();
    Change();
}

void TLEDDisplay::SetColorLED(TColor Value)
{
    // No equality test here: every call rederives the unlit colour and rebuilds every glyph.
    FColorLED = Value;
    FDarkColor = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetLEDContrast(TContrast Value)
{
    // Values outside 0..9 are ignored.
    if (Value >= 10 || Value < 0)
        return;
    FLEDContrast = Value;
    FDarkColor = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetColorBackGround(TColor Value)
{
    if (Value == FColorBackGround)
        return;
    FColorBackGround = Value;
    // Background, digit size, line width and segment style are baked into the glyph bitmaps, so
    // these setters regenerate them; bevel, border, separator, leading zeros and digit count only
    // affect placement, so those setters just invalidate.
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetDigitHeight(int Value)
{
    if (Value == FDigitHeight)
        return;
    FDigitHeight = Value;
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetDigitWidth(int Value)
{
    if (Value == FDigitWidth)
        return;
    FDigitWidth = Value;
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetDigitLineWidth(int Value)
{
    if (Value == FDigitLineWidth)
        return;
    FDigitLineWidth = Value;
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetSegmentStyle(TSegmentStyle Value)
{
    if (Value == FSegmentStyle)
        return;
    FSegmentStyle = Value;
    GenerateBitMaps();
    Invalidate();
}

void TLEDDisplay::SetBevelStyle(TBevelCut Value)
{
    if (Value == FBevelStyle)
        return;
    FBevelStyle = Value;
    Invalidate();
}

void TLEDDisplay::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    Invalidate();
}

void TLEDDisplay::SetDecSeperator(TDecSeperator Value)
{
    if (Value == FDecSeperator)
        return;
    FDecSeperator = Value;
    Invalidate();
}

void TLEDDisplay::SetLeadingZeros(bool Value)
{
    if (Value == FLeadingZeros)
        return;
    FLeadingZeros = Value;
    Invalidate();
}

void TLEDDisplay::SetNumDigits(int Value)
{
    if (Value == FNumDigits)
        return;
    FNumDigits = Value;
    Invalidate();
}

void TLEDDisplay::SetFractionDigits(int Value)
{
    // Kept between 0 and NumDigits - 1, using the digit count held at the time of the call: with 4
    // digits a request for 6 becomes 3, and with no digits it becomes 0.
    FFractionDigits = std::max(0, std::min(Value, FNumDigits - 1));
    Invalidate();
}

void TLEDDisplay::AssignColors(int Digit, bool Top, bool UpperLeft, bool UpperRight, bool Middle,
                               bool LowerLeft, bool LowerRight, bool Bottom)
{
    // The order matches the columns of SegmentsOf and the polygon and line tables in
    // GenerateBitMaps.
    const bool Lit[7] = {Top, UpperLeft, UpperRight, Middle, LowerLeft, LowerRight, Bottom};
    for (int Segment = 0; Segment < 7; ++Segment)
        FSegmentColors[Digit][Segment] = Lit[Segment] ? FColorLED : FDarkColor;
}

void TLEDDisplay::GenerateBitMaps()
{
    // The first pass fills the colour table, one row per glyph: digits 0..9, then the minus sign
    // at 10.
    for (int Digit = 0; Digit < 11; ++Digit) {
        const bool* Lit = SegmentsOf[Digit];
        AssignColors(Digit, Lit[0], Lit[1], Lit[2], Lit[3], Lit[4], Lit[5], Lit[6]);
    }

    const int LW = FDigitLineWidth;
    // L insets the inner corners of the bevelled segments by the line width plus two.
    const int L = LW + 2;
    const int W = FDigitWidth;
    const int H = FDigitHeight;
    // Corner points of the bevelled shape: with width 20, height 30 and line width 2 (so L = 4),
    // the top segment is the trapezoid (0,0), (19,0), (16,3), (3,3) and the middle one the hexagon
    // (0,15), (3,13), (16,13), (19,15), (16,17), (3,17).
    const TPoint P[14] = {
        {0, 0},         {W - 1, 0},         {L - 1, L - 1},         {W - L, L - 1},
        {0, H / 2},     {L - 1, H / 2 - L / 2}, {W - L, H / 2 - L / 2}, {W - 1, H / 2},
        {L - 1, H / 2 + L / 2}, {W - L, H / 2 + L / 2}, {0, H - 1}, {L - 1, H - L},
        {W - L, H - L}, {W - 1, H - 1},
    };
    // Polygons of the bevelled segments and end points of the rectangular ones, in the
    // colour table's order.
    const std::vector<std::vector<int>> Shapes = {
        {0, 1, 3, 2}, {0, 2, 5, 4}, {1, 7, 6, 3}, {4, 5, 6, 7, 9, 8},
        {4, 8, 11, 10}, {7, 13, 12, 9}, {10, 11, 12, 13},
    };
    // For rectangular segments: the centre line of each stroke, kept half a line width inside the
    // glyph edge so the thick pen stays inside the glyph.
    const TPoint Lines[7][2] = {
        {{LW, LW / 2}, {W - LW - 1, LW / 2}},
        {{LW / 2, 3 * LW / 2}, {LW / 2, H / 2 - LW}},
        {{W - LW / 2 - 1, 3 * LW / 2}, {W - LW / 2 - 1, H / 2 - LW}},
        {{LW, H / 2}, {W - LW, H / 2}},
        {{LW / 2, H / 2 + LW}, {LW / 2, H - 3 * LW / 2}},
        {{W - LW / 2 - 1, H / 2 + LW}, {W - LW / 2 - 1, H - 3 * LW / 2}},
        {{LW, H - LW / 2 - 1}, {W - LW, H - LW / 2 - 1}},
    };

    for (int Digit = 0; Digit < 11; ++Digit) {
        TBitmap* const Bitmap = FDigits[Digit].get();
        // Negative sizes are held at zero, and a glyph with no area is left undrawn.
        Bitmap->SetSize(std::max(W, 0), std::max(H, 0));
        if (Bitmap->Empty())
            continue;
        TCanvas* const Canvas = Bitmap->Canvas();
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(FColorBackGround);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(FColorBackGround);
        // Each glyph starts from a plain background, so earlier contents do not show through.
        Canvas->Rectangle(0, 0, W, H);
        for (int Segment = 0; Segment < 7; ++Segment) {
            const TColor Color = FSegmentColors[Digit][Segment];
            Canvas->Brush()->SetColor(Color);
            if (FSegmentStyle == ssBeveled) {
                std::vector<TPoint> Points;
                for (int Corner : Shapes[Segment])
                    Points.push_back(P[Corner]);
                // The pen keeps the background colour: each segment stands apart.
                Canvas->Polygon(Points);
            } else {
                Canvas->Pen()->SetColor(Color);
                // Strokes use the line width, and the pen goes back to width 1 before the next
                // segment.
                Canvas->Pen()->SetWidth(LW);
                Canvas->MoveTo(Lines[Segment][0].X, Lines[Segment][0].Y);
                Canvas->LineTo(Lines[Segment][1].X, Lines[Segment][1].Y);
                Canvas->Pen()->SetWidth(1);
            }
        }
    }
}

// X is the left edge of the cell after the separator; each mark sits just left of it, drawn in the
// pen and brush that Paint has set to the LED colour.
void TLEDDisplay::DrawSeparator(int X, int Y)
{
    TCanvas* const Canvas = this->Canvas();
    const int DH = FDigitHeight;
    Canvas->Pen()->SetWidth(1);
    switch (FDecSeperator) {
    case dsPoint:
        // A 4-by-4 dot on the digit's bottom line.
        Canvas->Ellipse(X - 6, Y + DH - 5, X - 2, Y + DH - 1);
        break;
    case dsComma:
        Canvas->Ellipse(X - 6, Y + DH - 8, X - 2, Y + DH - 4);
        // The comma is a dot raised three pixels, with a tail running down to the left.
        Canvas->Polygon({TPoint(X - 3, Y + DH - 5), TPoint(X - 6, Y + DH - 1),
                         TPoint(X - 2, Y + DH - 6)});
        break;
    case dsDoublePoint:
        // Two dots at one third and two thirds of the digit height.
        Canvas->Ellipse(X - 6, Y + DH / 3 - 2, X - 2, Y + DH / 3 + 2);
        Canvas->Ellipse(X - 6, Y + 2 * DH / 3 - 2, X - 2, Y + 2 * DH / 3 + 2);
        break;
    case dsMinus:
        // The minus uses the segment line width, so it matches the glyphs' strokes.
        Canvas->Pen()->SetWidth(FDigitLineWidth);
        Canvas->MoveTo(X - 6, Y + DH / 2);
        Canvas->LineTo(X - FDigitLineWidth, Y + DH / 2);
        Canvas->Pen()->SetWidth(1);
        break;
    }
}

void TLEDDisplay::Paint()
{
    TCanvas* const Canvas = this->Canvas();
    TRect R = ClientRect();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FColorBackGround);
    Canvas->FillRect(R);

    if (FNumDigits >= 1) {
        AnsiString Text = FloatToStrF(FValue, ffFixed, 18, FFractionDigits);
        // Pos is 1-based and returns 0 when the separator is absent; the character is removed and
        // only its position kept, so it can be drawn between cells.
        int Separator = Text.Pos(AnsiString(DecimalSeparator));
        if (Separator > 0)
            Text.Delete(Separator, 1);
        // Padding goes after a minus sign when the zeros are shown, so "-00042" reads right.
        const int PadAt = FLeadingZeros && Text.Length() > 0 && Text[1] == U'-' ? 2 : 1;
        // Each zero inserted in front moves the separator one place right: 3.5 with one decimal in
        // 4 digits becomes 35, then 0035, with Separator going from 2 to 4.
        while (Text.Length() < FNumDigits) {
            Text.Insert("0", PadAt);
            if (Separator >= 1)
                ++Separator;
        }

        // The cells split the width evenly; each glyph is centred in its cell and vertically in
        // the control.
        const int CellWidth = Width() / FNumDigits;
        const int Y = (Height() - FDigitHeight) / 2;
        int X = (CellWidth - FDigitWidth) / 2;
        Canvas->Brush()->SetColor(FColorLED);
        Canvas->Pen()->SetColor(FColorLED);
        bool Begun = false;
        // Only the first NumDigits characters are drawn, so a longer text is cut off on the right.
        for (int K = 1; K <= FNumDigits; ++K) {
            const char32_t Ch = Text[K];
            // With leading zeros off, zeros stay blank until the first other character, and a
            // minus sign counts as such a character.
            if (!FLeadingZeros && !Begun && Ch == U'0') {
                // a leading zero stays blank
            } else {
                if (Ch >= U'0' && Ch <= U'9')
                    Canvas->Draw(X, Y, FDigits[Ch - U'0'].get());
                else if (Ch == U'-')
                    Canvas->Draw(X, Y, FDigits[MinusGlyph].get());
                else if (Ch == U'.')
                    Canvas->Ellipse(X + FDigitWidth - 4, Y + FDigitHeight - 5,
                                    X + FDigitWidth, Y + FDigitHeight - 1);
                // anything else (an exponent's letters) is a blank cell
                Begun = true;
            }
            X += CellWidth;
            // After cell Separator - 1 the mark goes at the start of the next cell; in 0035 it
            // lands after the third cell, between the 3 and the 5.
            if (K == Separator - 1)
                DrawSeparator(X, Y);
        }
    }

    // Drawn last so the bevel and border sit on top of the digits; the call also shrinks R.
    DrawBevel(R);
}

void TLEDDisplay::DrawBevel(TRect& R)
{
    TCanvas* const Canvas = this->Canvas();
    if (FBevelStyle != bvNone)
        DrawRackBevel(Canvas, R, FBevelStyle);
    // The single border goes one pixel inside the bevel, whether or not a bevel was drawn.
    InflateRect(R, -1, -1);
    if (FBorderStyle == bsSingle) {
        Canvas->Brush()->SetColor(clWindowFrame);
        Canvas->FrameRect(R);
    }
}

// ---- Published properties -------------------------------------------------------------------

// ---- The rack block --------------------------------------------------------------------------

namespace {

// Draws the block as if its thick edge were at the bottom, turning each point to the side the
// direction names; each edge keeps the colour of the side it lands on.
class TTurnedEdges
{
public:
    // Holds only what a border needs: the canvas, the face rectangle by value, the direction and
    // the two colours.
    TTurnedEdges(TCanvas* Canvas, const TRect& R, TButtonDirection Direction, TColor Highlight,
                 TColor Shadow)
        : FCanvas(Canvas), FR(R), FDirection(Direction), FHighlight(Highlight), FShadow(Shadow)
    {
    }

    // The block's size as drawn before turning.
    int Width() const { return Sideways() ? FR.Height() : FR.Width(); }
    // Sideways directions swap the sizes: a face 45 wide and 30 high is drawn 30 wide and 45 high
    // for bdRightUp, before turning.
    int Height() const { return Sideways() ? FR.Width() : FR.Height(); }

    // The order matters, because it indexes the tables in Turned.
    enum TSide { sdTop, sdLeft, sdRight, sdBottom };

    void Line(TSide Side, int X1, int Y1, int X2, int Y2)
    {
        // An edge is lit when it lands on the top or left after turning, so the light seems to
        // come from the upper left in every direction.
        FCanvas->Pen()->SetColor(IsLit(Turned(Side)) ? FHighlight : FShadow);
        const TPoint From = Map(X1, Y1);
        const TPoint To = Map(X2, Y2);
        FCanvas->MoveTo(From.X, From.Y);
        FCanvas->LineTo(To.X, To.Y);
    }

private:
    bool Sideways() const { return FDirection == bdLeftUp || FDirection == bdRightUp; }
    static bool IsLit(TSide Side) { return Side == sdTop || Side == sdLeft; }

    TSide Turned(TSide Side) const
    {
        // The drawn bottom edge lands on the right for bdRightUp, on the left for bdLeftUp and on
        // the top for bdTopUp.
        static const TSide TopUp[] = {sdBottom, sdLeft, sdRight, sdTop};
        static const TSide RightUp[] = {sdLeft, sdTop, sdBottom, sdRight};
        static const TSide LeftUp[] = {sdRight, sdTop, sdBottom, sdLeft};
        switch (FDirection) {
        case bdTopUp: return TopUp[Side];
        case bdRightUp: return RightUp[Side];
        case bdLeftUp: return LeftUp[Side];
        default: return Side;
        }
    }

    TPoint Map(int X, int Y) const
    {
        switch (FDirection) {
        // bdTopUp flips vertically, bdRightUp swaps X and Y, and bdLeftUp swaps them and also
        // mirrors horizontally; any other direction draws as given.
        case bdTopUp: return TPoint(FR.Left + X, FR.Bottom - 1 - Y);
        case bdRightUp: return TPoint(FR.Left + Y, FR.Top + X);
        case bdLeftUp: return TPoint(FR.Right - 1 - Y, FR.Top + X);
        default: return TPoint(FR.Left + X, FR.Top + Y);
        }
    }

    TCanvas* FCanvas;
    TRect FR;
    TButtonDirection FDirection;
    TColor FHighlight;
    TColor FShadow;
};

} // namespace

namespace RackCtls {

// The single border shrinks R in place, so the caller's later layout uses the inner face.
void DrawRackBorder(TCanvas* Canvas, TRect& R, TButtonDirection Direction, int Depth,
                    bool Beveled, TBorderStyle BorderStyle, bool Pressed, TColor Highlight,
                    TColor Shadow)
{
    if (BorderStyle == bsSingle) {
        Canvas->Brush()->SetColor(clWindowFrame);
        Canvas->FrameRect(R);
        InflateRect(R, -1, -1);
    }
    Canvas->Pen()->SetWidth(1);
    // bdNone draws no edges and leaves a flat face.
    if (Direction == bdNone)
        return;
    TTurnedEdges Edges(Canvas, R, Direction, Highlight, Shadow);
    const int W = Edges.Width();
    const int H = Edges.Height();
    Edges.Line(TTurnedEdges::sdTop, W - 1, 0, 0, 0);
    // Beveled draws Depth + 1 lines fanning out from the top corner: unpressed, each ends K pixels
    // in at the bottom, making a slant; pressed, each ends only K / 2 in, making a shallower one.
    for (int K = 0; K <= (Beveled ? Depth : 0); ++K) {
        if (!Beveled)
            Edges.Line(TTurnedEdges::sdLeft, 0, 0, 0, H - 1);
        else if (Pressed)
            Edges.Line(TTurnedEdges::sdLeft, 0, 0, K / 2, H - 1);
        else
            Edges.Line(TTurnedEdges::sdLeft, 0, 0, K, H - K - 1);
    }
    for (int K = 0; K <= (Beveled ? Depth : 0); ++K) {
        // Without a bevel the right line runs to H, and since LineTo leaves out its end point it
        // still covers the last row.
        if (!Beveled)
            Edges.Line(TTurnedEdges::sdRight, W - 1, 0, W - 1, H);
        else if (Pressed)
            Edges.Line(TTurnedEdges::sdRight, W - 1, 0, W - K / 2 - 1, H - 1);
        else
            Edges.Line(TTurnedEdges::sdRight, W - 1, 0, W - K - 1, H - K - 1);
    }
    // Pressed leaves out the thick edge; a single bottom line makes the face look pushed in.
    if (Pressed) {
        Edges.Line(TTurnedEdges::sdBottom, 0, H - 1, W - 1, H - 1);
        return;
    }
    // Unpressed, Depth + 1 stacked lines form the thick edge, and with a bevel each is shortened
    // by K at both ends: Depth 3 gives lines at rows H-1 to H-4, the last running from 3 to W-4.
    for (int K = 0; K <= Depth; ++K) {
        if (Beveled)
            Edges.Line(TTurnedEdges::sdBottom, K, H - K - 1, W - K - 1, H - K - 1);
        else
            Edges.Line(TTurnedEdges::sdBottom, 0, H - K - 1, W - 1, H - K - 1);
    }
}

// Returns a 5-pixel LED strip next to the thick edge, inset D + 3 at the sides and D + 4 from that
// edge, and shrinks R so the caption or glyph uses the rest.
TRect RackLEDRect(TRect& R, TButtonDirection Direction, int Depth, bool Pressed)
{
    const int D = Depth;
    // Pressed moves the face half the depth towards the thick edge; depth 4 gives 2 pixels.
    const int Shift = Pressed ? D / 2 : 0;
    switch (Direction) {
    case bdTopUp: {
        OffsetRect(R, 0, -Shift);
        const TRect LED(R.Left + D + 3, R.Top + D + 4, R.Right - D - 3, R.Top + D + 9);
        R.Top = R.Top + D + 7;
        return LED;
    }
    case bdLeftUp: {
        OffsetRect(R, -Shift, 0);
        const TRect LED(R.Left + D + 4, R.Top + D + 3, R.Left + D + 9, R.Bottom - D - 3);
        R.Left = R.Left + D + 9;
        return LED;
    }
    case bdRightUp: {
        OffsetRect(R, Shift, 0);
        const TRect LED(R.Right - D - 9, R.Top + D + 3, R.Right - D - 4, R.Bottom - D - 3);
        R.Right = R.Right - D - 9;
        return LED;
    }
    default: {
        OffsetRect(R, 0, Shift);
        // Example for the default direction with a 45-pixel square face, depth 2, unpressed: the
        // LED is (5,34,40,39) and the face ends at 36.
        const TRect LED(R.Left + D + 3, R.Bottom - D - 9, R.Right - D - 3, R.Bottom - D - 4);
        R.Bottom = R.Bottom - D - 7;
        return LED;
    }
    }
}

} // namespace RackCtls

// ---- The LED button --------------------------------------------------------------------------

TLEDButton::TLEDButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    FControlStyle >> csClickEvents; // the button clicks on its own mouse-up and accelerator
    SetColor(clGray);
    // The edge colours follow the face colour and are recomputed on every colour change in
    // WndProc.
    RackCtls::GetContrastColors(Color(), FHighlightColor, FShadowColor, 5, 4);
    FDarkColorLED = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    SetBounds(Left(), Top(), 45, 45);
}

TLEDButton::~TLEDButton() = default;

void TLEDButton::WndProc(TMessage& Message)
{
    // The edge colours are rederived before the message goes on to the inherited handler.
    if (Message.Msg == CM_COLORCHANGED)
        RackCtls::GetContrastColors(Color(), FHighlightColor, FShadowColor, 5, 4);
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_ENABLEDCHANGED)
        Invalidate();
    // An accelerator in the caption acts as a click; Result 1 marks the key as handled and the
    // inherited handler is skipped. Here Click runs before the state toggles, whereas MouseUp
    // toggles first.
    if (Message.Msg == CM_DIALOGCHAR) {
        const TCMDialogChar Key(Message);
        if (IsAccel(Key.CharCode, Caption())) {
            if (Enabled()) {
                Click();
                if (FSwitching)
                    FStateOn = !FStateOn;
                Invalidate();
            }
            // A matching key is consumed even when the button is disabled.
            Message.Result = 1;
            return;
        }
    }
    TGraphicControl::WndProc(Message);
}

void TLEDButton::SetBeveled(bool Value)
{
    if (Value != FBeveled) {
        FBeveled = Value;
        Invalidate();
    }
}

void TLEDButton::SetBorderStyle(TBorderStyle Value)
{
    if (Value != FBorderStyle) {
        FBorderStyle = Value;
        Invalidate();
    }
}

void TLEDButton::SetButtonDirection(TButtonDirection Value)
{
    if (Value != FButtonDirection) {
        FButtonDirection = Value;
        Invalidate();
    }
}

void TLEDButton::SetColorLED(TColor Value)
{
    if (Value == FColorLED)
        return;
    FColorLED = Value;
    FDarkColorLED = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    Invalidate();
}

void TLEDButton::SetLEDContrast(TContrast Value)
{
    // Only 0..9 are accepted, as in the other LED controls.
    if (Value == FLEDContrast || Value < 0 || Value > 9)
        return;
    FLEDContrast = Value;
    FDarkColorLED = RackCtls::DarkenedColor(FColorLED, FLEDContrast);
    Invalidate();
}

void TLEDButton::SetDepth(int Value)
{
    // Negative depths are ignored.
    if (Value != FDepth && Value >= 0) {
        FDepth = Value;
        Invalidate();
    }
}

void TLEDButton::SetGlyph(TBitmap* Value)
{
    // The button keeps its own bitmap and takes the picture through Assign, so it never holds
    // Value itself.
    FGlyph->Assign(Value);
    Invalidate();
}

void TLEDButton::SetNumGlyphs(int Value)
{
    // Only 1 to 4 cells are accepted, which also keeps DrawGlyph's division by NumGlyphs away from
    // zero.
    if (Value != FNumGlyphs && Value >= 1 && Value <= 4) {
        FNumGlyphs = Value;
        Invalidate();
    }
}

void TLEDButton::SetShowLED(bool Value)
{
    if (Value != FShowLED) {
        FShowLED = Value;
        Invalidate();
    }
}

void TLEDButton::SetStateOn(bool Value)
{
    if (Value != FStateOn) {
        FStateOn = Value;
        Invalidate();
    }
}

void TLEDButton::SetTextPosition(TTextPosition Value)
{
    if (Value != FTextPosition) {
        FTextPosition = Value;
        Invalidate();
    }
}

void TLEDButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Enabled()) {
        // A press only counts when the button is enabled, and MouseUp acts only on a press
        // recorded here.
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TLEDButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Enabled() && FPressed) {
        FPressed = false;
        if (FSwitching)
            FStateOn = !FStateOn;
        // Repaint draws the released face and the new LED state at once, before the OnClick
        // handler runs.
        Repaint();
        Click();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TLEDButton::DrawCaption(const TRect& R, unsigned Placement)
{
    TCanvas* const C = Canvas();
    // A clear brush keeps the face visible behind the text; the solid style is restored for later
    // fills.
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(Font());
    if (!Enabled())
        C->Font()->SetColor(clGrayText);
    TRect Area = R;
    // DT_SINGLELINE is what lets DT_TOP, DT_BOTTOM and DT_VCENTER place the text vertically.
    DrawText(C->Handle(), Caption(), -1, &Area, DT_SINGLELINE | DT_CENTER | Placement);
    C->Brush()->SetStyle(bsSolid);
}

void TLEDButton::DrawGlyph(const TRect& Face)
{
    // The strip holds NumGlyphs cells: 0 normal, 1 disabled, 2 on. A strip 64 wide with 4 glyphs
    // gives 16-pixel cells, so the disabled look starts at X 16 and the lit look at X 32; with 2
    // glyphs the on state uses cell 0.
    const int GlyphWidth = FGlyph->Width() / FNumGlyphs;
    const int GlyphHeight = FGlyph->Height();
    // Cells start at the cell width (the disabled look) and twice it (the lit look); a strip
    // too short for a cell falls back to the first.
    int X = 0;
    if (!Enabled())
        X = GlyphWidth;
    else if (FStateOn && FNumGlyphs > 2)
        X = 2 * GlyphWidth;
    if (X + GlyphWidth > FGlyph->Width())
        X = 0;
    const int Left = (Face.Left + Face.Right - GlyphWidth) / 2;
    const int Top = (Face.Top + Face.Bottom - GlyphHeight) / 2;
    // The transparent colour is replaced by the brush: the face.
    Canvas()->Brush()->SetColor(Color());
    // BrushCopy treats the colour of the strip's bottom-left pixel as transparent.
    Canvas()->BrushCopy(TRect(Left, Top, Left + GlyphWidth, Top + GlyphHeight), FGlyph.get(),
                        TRect(X, 0, X + GlyphWidth, GlyphHeight),
                        FGlyph->Canvas()->Pixels(0, GlyphHeight - 1));
}

void TLEDButton::Paint()
{
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    TRect R = ClientRect();
    const bool HasCaption = !Caption().IsEmpty();
    // The caption row is the width of W plus two, e.g. 13 pixels for an 11-pixel W, taken off the
    // top or bottom of the face.
    const int TextSpace = C->TextWidth("W") + 2;
    if (HasCaption && FTextPosition == tpAbove) {
        // A caption above or below is placed against the whole client area before the face is
        // filled, and the fill covers only R.
        DrawCaption(ClientRect(), DT_TOP);
        R.Top += TextSpace;
    } else if (HasCaption && FTextPosition == tpBelow) {
        DrawCaption(ClientRect(), DT_BOTTOM);
        R.Bottom -= TextSpace;
    }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    // DrawRackBorder and then RackLEDRect each shrink R, so the caption or glyph centres in what
    // is left.
    RackCtls::DrawRackBorder(C, R, FButtonDirection, FDepth, FBeveled, FBorderStyle, FPressed,
                             FHighlightColor, FShadowColor);
    C->Pen()->SetColor(clBlack);
    if (FShowLED) {
        const TRect LED = RackCtls::RackLEDRect(R, FButtonDirection, FDepth, FPressed);
        C->Brush()->SetStyle(bsSolid);
        // When disabled, the lamp takes the face colour and seems absent; otherwise it is lit or
        // dark according to StateOn.
        C->Brush()->SetColor(!Enabled() ? Color() : FStateOn ? FColorLED : FDarkColorLED);
        C->Rectangle(LED);
    }
    // A caption on the button replaces the glyph; for the other positions the glyph is still drawn
    // on the face.
    if (HasCaption && FTextPosition == tpOnButton)
        DrawCaption(R, DT_VCENTER);
    else if (!FGlyph->Empty() && FNumGlyphs > 0)
        DrawGlyph(R);
}

// ---- The button panel ------------------------------------------------------------------------

TButtonPanel::TButtonPanel(TComponent* AOwner) : TCustomPanel(AOwner)
{
    // Same grey face and 0.5/0.6 contrast factors as the LED button, so the two match side by
    // side.
    SetColor(clGray);
    RackCtls::GetContrastColors(Color(), FHighlightColor, FShadowColor, 5, 4);
    SetBounds(Left(), Top(), 45, 45);
}

void TButtonPanel::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_COLORCHANGED)
        RackCtls::GetContrastColors(Color(), FHighlightColor, FShadowColor, 5, 4);
    TCustomPanel::WndProc(Message);
}

void TButtonPanel::SetBeveled(bool Value)
{
    if (Value != FBeveled) {
        FBeveled = Value;
        Invalidate();
    }
}

void TButtonPanel::SetBorderStyle(TBorderStyle Value)
{
    if (Value != FBorderStyle) {
        FBorderStyle = Value;
        Invalidate();
    }
}

void TButtonPanel::SetDepth(int Value)
{
    if (Value != FDepth && Value >= 0) {
        FDepth = Value;
        Invalidate();
    }
}

void TButtonPanel::SetPanelDirection(TButtonDirection Value)
{
    if (Value != FPanelDirection) {
        FPanelDirection = Value;
        Invalidate();
    }
}

void TButtonPanel::SetShowLED(bool Value)
{
    if (Value != FShowLED) {
        FShowLED = Value;
        Invalidate();
    }
}

void TButtonPanel::Paint()
{
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    // The panel is never pressed, so the thick edge is always drawn.
    RackCtls::DrawRackBorder(C, R, FPanelDirection, FDepth, FBeveled, FBorderStyle, false,
                             FHighlightColor, FShadowColor);
    C->Pen()->SetColor(clBlack);
    if (FShowLED) {
        // Only the slot: a panel has no lamp of its own.
        C->Brush()->SetColor(clWindowFrame);
        // Computing the slot also shrinks R, so the caption centres in the rest.
        C->FrameRect(RackCtls::RackLEDRect(R, FPanelDirection, FDepth, false));
    }
    if (Caption().IsEmpty())
        return;
    C->Brush()->SetStyle(bsClear);
    DrawText(C->Handle(), Caption(), -1, &R, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// ---- The screw panel -------------------------------------------------------------------------

TScrewPanel::TScrewPanel(TComponent* AOwner) : TCustomPanel(AOwner)
{
    // Inherited bevel settings, which Paint below draws with this panel's own edge colours.
    SetBevelInner(bvNone);
    SetBevelOuter(bvRaised);
    SetBevelWidth(1);
    SetBounds(Left(), Top(), 45, 45);
    // The edge colours are set once here and then on every colour change in WndProc.
    UpdateColors();
}

void TScrewPanel::UpdateColors()
{
    RackCtls::GetContrastColors(Color(), FHighlightColor, FShadowColor, 5, 4);
}

void TScrewPanel::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_COLORCHANGED)
        UpdateColors();
    TCustomPanel::WndProc(Message);
}

void TScrewPanel::SetMargin(int Value)
{
    // Margin plus screw diameter must stay below SmallerSide(): with ScrewSize 2 (an 8-pixel
    // screw) and a 45-pixel side, margins up to 36 are accepted.
    if (Value == FMargin || Value < 0 || Value + 4 * FScrewSize >= SmallerSide())
        return;
    FMargin = Value;
    Invalidate();
}

void TScrewPanel::SetScrewSize(int Value)
{
    if (Value == FScrewSize || Value < 1 || 4 * Value >= SmallerSide())
        return;
    FScrewSize = Value;
    Invalidate();
}

void TScrewPanel::SetShowScrews(bool Value)
{
    if (Value == FShowScrews)
        return;
    FShowScrews = Value;
    Invalidate();
}

void TScrewPanel::DrawBevel(const TRect& R, bool Raised)
{
    TCanvas* const C = Canvas();
    // The pen is BevelWidth thick and reset to 1 afterwards; Polyline stops short of its last
    // point, so the two runs meet at the corners.
    C->Pen()->SetWidth(BevelWidth());
    C->Pen()->SetColor(Raised ? FHighlightColor : FShadowColor);
    C->Polyline({TPoint(R.Right - 1, R.Top), TPoint(R.Left, R.Top), TPoint(R.Left, R.Bottom - 1)});
    C->Pen()->SetColor(Raised ? FShadowColor : FHighlightColor);
    C->Polyline({TPoint(R.Right - 1, R.Top), TPoint(R.Right - 1, R.Bottom - 1),
                 TPoint(R.Left, R.Bottom - 1)});
    C->Pen()->SetWidth(1);
}

void TScrewPanel::DrawScrew(int X, int Y)
{
    TCanvas* const C = Canvas();
    // D is the screw's diameter and Q a quarter of it; ScrewSize 2 gives 8 and 2.
    const int D = 4 * FScrewSize;
    const int Q = D / 4;
    C->Pen()->SetColor(FShadowColor);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clSilver);
    C->Ellipse(X, Y, X + D, Y + D);
    // Arcs run counter-clockwise: from the lower left round the bottom is the lower-right rim.
    C->Arc(X, Y, X + D, Y + D, X, Y + D, X + D, Y);
    C->Pen()->SetColor(FHighlightColor);
    // From the upper right, round the top, to the lower left: the upper-left rim in the highlight
    // colour.
    C->Arc(X, Y, X + D, Y + D, X + D, Y, X, Y + D);
    C->Pen()->SetColor(clGray);
    // The slot is a grey diagonal with a white one a pixel lower and to the right: with Q 2, grey
    // runs from (1,5) to (6,0) and white from (2,6) to (7,1), relative to X and Y.
    C->MoveTo(X + Q - 1, Y + 3 * Q - 1);
    C->LineTo(X + 3 * Q, Y + Q - 2);
    C->Pen()->SetColor(clWhite);
    C->MoveTo(X + Q, Y + 3 * Q);
    C->LineTo(X + 3 * Q + 1, Y + Q - 1);
}

void TScrewPanel::Paint()
{
    TCanvas* const C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    // The outer bevel sits on the client edge, and the border and outer bevel widths are then
    // stepped over together before the inner bevel.
    int Shrink = BorderWidth();
    if (BevelOuter() != bvNone) {
        DrawBevel(R, BevelOuter() == bvRaised);
        Shrink += BevelWidth();
    }
    InflateRect(R, -Shrink, -Shrink);
    if (BevelInner() != bvNone) {
        DrawBevel(R, BevelInner() == bvRaised);
        InflateRect(R, -BevelWidth(), -BevelWidth());
    }
    if (FShowScrews) {
        const int D = 4 * FScrewSize;
        // The screws go in the corners of the area inside the bevels, Margin in from each side.
        DrawScrew(R.Left + FMargin, R.Top + FMargin);
        DrawScrew(R.Right - FMargin - D, R.Top + FMargin);
        DrawScrew(R.Left + FMargin, R.Bottom - FMargin - D);
        DrawScrew(R.Right - FMargin - D, R.Bottom - FMargin - D);
    }
    const AnsiString Text = Caption();
    if (Text.IsEmpty())
        return;
    // Left alignment needs no flag, and DT_SINGLELINE lets DT_VCENTER centre the text vertically.
    unsigned Flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
    if (Alignment() == taCenter)
        Flags |= DT_CENTER;
    else if (Alignment() == taRightJustify)
        Flags |= DT_RIGHT;
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsClear);
    DrawText(C->Handle(), Text, -1, &R, Flags);
}

namespace {

// Each && runs the next registration only if the previous one returned true; all of them run
// during static initialisation, and the class registrations below first require these enums.
const bool RackTypesRegistered =
    RegisterEnum<TMeterDirection>("TMeterDirection", {"mdDown", "mdLeft", "mdRight", "mdUp"}) &&
    RegisterEnum<TDecSeperator>("TDecSeperator",
                                {"dsPoint", "dsComma", "dsDoublePoint", "dsMinus"}) &&
    RegisterEnum<TSegmentStyle>("TSegmentStyle", {"ssRectangular", "ssBeveled"});

// Colour properties are tagged with the colour type, and OnChange is added without a setter.
const bool LEDMeterRegistered = RackTypesRegistered &&
    RegisterClass<TLEDMeter, TGraphicControl>([](TProperties<TLEDMeter>& P) {
        P.Add("BevelStyle", &TLEDMeter::BevelStyle, &TLEDMeter::SetBevelStyle);
        P.Add("ColorLED1", &TLEDMeter::ColorLED1, &TLEDMeter::SetColorLED1)
            .WithType(ColorTypeInfo());
        P.Add("ColorLED2", &TLEDMeter::ColorLED2, &TLEDMeter::SetColorLED2)
            .WithType(ColorTypeInfo());
        P.Add("ColorLED3", &TLEDMeter::ColorLED3, &TLEDMeter::SetColorLED3)
            .WithType(ColorTypeInfo());
        P.Add("ColorSeperator", &TLEDMeter::ColorSeperator, &TLEDMeter::SetColorSeperator)
            .WithType(ColorTypeInfo());
        P.Add("Direction", &TLEDMeter::Direction, &TLEDMeter::SetDirection);
        P.Add("LEDContrast", &TLEDMeter::LEDContrast, &TLEDMeter::SetLEDContrast);
        P.Add("Max", &TLEDMeter::Max, &TLEDMeter::SetMax);
        P.Add("Min", &TLEDMeter::Min, &TLEDMeter::SetMin);
        P.Add("NumDigits", &TLEDMeter::NumDigits, &TLEDMeter::SetNumDigits);
        P.Add("Position", &TLEDMeter::Position, &TLEDMeter::SetPosition);
        P.Add("SingleLED", &TLEDMeter::SingleLED, &TLEDMeter::SetSingleLED);
        P.Add("StartColor2", &TLEDMeter::StartColor2, &TLEDMeter::SetStartColor2);
        P.Add("StartColor3", &TLEDMeter::StartColor3, &TLEDMeter::SetStartColor3);
        P.Add("OnChange", &TLEDMeter::OnChange);
    });

const bool LEDDisplayRegistered = RackTypesRegistered &&
    RegisterClass<TLEDDisplay, TGraphicControl>([](TProperties<TLEDDisplay>& P) {
        P.Add("BevelStyle", &TLEDDisplay::BevelStyle, &TLEDDisplay::SetBevelStyle);
        P.Add("BorderStyle", &TLEDDisplay::BorderStyle, &TLEDDisplay::SetBorderStyle);
        P.Add("ColorBackGround", &TLEDDisplay::ColorBackGround, &TLEDDisplay::SetColorBackGround)
            .WithType(ColorTypeInfo());
        P.Add("ColorLED", &TLEDDisplay::ColorLED, &TLEDDisplay::SetColorLED)
            .WithType(ColorTypeInfo());
        P.Add("DecSeperator", &TLEDDisplay::DecSeperator, &TLEDDisplay::SetDecSeperator);
        P.Add("DigitHeight", &TLEDDisplay::DigitHeight, &TLEDDisplay::SetDigitHeight);
        P.Add("DigitWidth", &TLEDDisplay::DigitWidth, &TLEDDisplay::SetDigitWidth);
        P.Add("DigitLineWidth", &TLEDDisplay::DigitLineWidth, &TLEDDisplay::SetDigitLineWidth);
        P.Add("FractionDigits", &TLEDDisplay::FractionDigits, &TLEDDisplay::SetFractionDigits);
        P.Add("LeadingZeros", &TLEDDisplay::LeadingZeros, &TLEDDisplay::SetLeadingZeros);
        P.Add("LEDContrast", &TLEDDisplay::LEDContrast, &TLEDDisplay::SetLEDContrast);
        P.Add("NumDigits", &TLEDDisplay::NumDigits, &TLEDDisplay::SetNumDigits);
        P.Add("SegmentStyle", &TLEDDisplay::SegmentStyle, &TLEDDisplay::SetSegmentStyle);
        P.Add("Value", &TLEDDisplay::Value, &TLEDDisplay::SetValue);
        P.Add("OnChange", &TLEDDisplay::OnChange);
    });


// The screw panel has no enums of its own, so its registration does not wait on any.
const bool ScrewPanelRegistered =
    RegisterClass<TScrewPanel, TCustomPanel>([](TProperties<TScrewPanel>& P) {
        P.Add("Margin", &TScrewPanel::Margin, &TScrewPanel::SetMargin);
        P.Add("ScrewSize", &TScrewPanel::ScrewSize, &TScrewPanel::SetScrewSize);
        P.Add("ShowScrews", &TScrewPanel::ShowScrews, &TScrewPanel::SetShowScrews);
    });


// The button enums, needed by both the LED button and the button panel.
const bool RackButtonTypesRegistered =
    RegisterEnum<TButtonDirection>("TButtonDirection",
                                   {"bdBottomUp", "bdLeftUp", "bdNone", "bdRightUp", "bdTopUp"}) &&
    RegisterEnum<TTextPosition>("TTextPosition", {"tpAbove", "tpBelow", "tpNone", "tpOnButton"});

const bool LEDButtonRegistered = RackButtonTypesRegistered &&
    RegisterClass<TLEDButton, TGraphicControl>([](TProperties<TLEDButton>& P) {
        P.Add("Beveled", &TLEDButton::Beveled, &TLEDButton::SetBeveled);
        P.Add("BorderStyle", &TLEDButton::BorderStyle, &TLEDButton::SetBorderStyle);
        P.Add("ButtonDirection", &TLEDButton::ButtonDirection, &TLEDButton::SetButtonDirection);
        P.Add("ColorLED", &TLEDButton::ColorLED, &TLEDButton::SetColorLED)
            .WithType(ColorTypeInfo());
        P.Add("Depth", &TLEDButton::Depth, &TLEDButton::SetDepth);
        P.Add("Glyph", &TLEDButton::Glyph, &TLEDButton::SetGlyph);
        P.Add("LEDContrast", &TLEDButton::LEDContrast, &TLEDButton::SetLEDContrast);
        P.Add("NumGlyphs", &TLEDButton::NumGlyphs, &TLEDButton::SetNumGlyphs);
        P.Add("ShowLED", &TLEDButton::ShowLED, &TLEDButton::SetShowLED);
        P.Add("StateOn", &TLEDButton::StateOn, &TLEDButton::SetStateOn);
        P.Add("Switching", &TLEDButton::Switching, &TLEDButton::SetSwitching);
        P.Add("TextPosition", &TLEDButton::TextPosition, &TLEDButton::SetTextPosition);
    });

const bool ButtonPanelRegistered = RackButtonTypesRegistered &&
    RegisterClass<TButtonPanel, TCustomPanel>([](TProperties<TButtonPanel>& P) {
        P.Add("Beveled", &TButtonPanel::Beveled, &TButtonPanel::SetBeveled);
        P.Add("BorderStyle", &TButtonPanel::BorderStyle, &TButtonPanel::SetBorderStyle);
        P.Add("Depth", &TButtonPanel::Depth, &TButtonPanel::SetDepth);
        P.Add("PanelDirection", &TButtonPanel::PanelDirection, &TButtonPanel::SetPanelDirection);
        P.Add("ShowLED", &TButtonPanel::ShowLED, &TButtonPanel::SetShowLED);
    });

} // namespace
