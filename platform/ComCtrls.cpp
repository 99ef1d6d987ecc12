/*
 * Implements three self-painted controls (a progress bar, an up-down spinner and a track bar) and
 * a pair of stream read and write forwarders. Each control keeps Min, Max and Position fields, and
 * its setters clamp Position into range and invalidate so that Paint redraws from those fields.
 * Track bar geometry comes from thumb length and client size through ChannelStart, ChannelEnd,
 * PixelOf and ValueAt. Its painting sends custom-draw notifications through Perform before and
 * after each part. Each class registers its published properties and enums during static
 * initialization through anonymous-namespace bool constants.
 */
#include "platform/ComCtrls.h"

#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    // Keeps the inherited position and sets only the default size of 150 by 16.
    SetBounds(Left(), Top(), 150, 16);
}

void TProgressBar::SetMin(int Value)
{
    if (Value == FMin)
        return;
    // An out-of-order Min is rejected with an exception, so FMin <= FMax always holds for the
    // clamp in SetPosition.
    if (Value > FMax)
        throw EInvalidOperation("Property value out of bounds");
    FMin = Value;
    // Re-applying the current position clamps it into the new range. SetPosition repaints only if
    // the position moved, so the explicit Invalidate covers the changed fill proportion.
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetMax(int Value)
{
    if (Value == FMax)
        return;
    if (Value < FMin)
        throw EInvalidOperation("Property value out of bounds");
    FMax = Value;
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetPosition(int Value)
{
    // std::clamp needs FMin <= FMax, which SetMin and SetMax enforce by throwing.
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    // The range is computed in 64 bits so that Max - Min cannot overflow at the int extremes. An
    // empty range leaves just the cleared bar.
    const long long Range = (long long)FMax - FMin;
    if (Range <= 0)
        return;
    // Example: Min 0, Max 200, Position 50 and a width of 148 give 50 * 148 / 200 = 37 filled
    // pixels, truncated toward the left.
    const int Filled = static_cast<int>((long long)(FPosition - FMin) * R.Width() / Range);
    C->Brush()->SetColor(clHighlight);
    C->FillRect(TRect(R.Left, R.Top, R.Left + Filled, R.Bottom));
}

namespace {

// The constant exists only to run the registration during static initialization.
const bool ProgressBarRegistered =
    RegisterClass<TProgressBar, TCustomControl>([](TProperties<TProgressBar>& P) {
        P.Add("Min", &TProgressBar::Min, &TProgressBar::SetMin);
        P.Add("Max", &TProgressBar::Max, &TProgressBar::SetMax);
        P.Add("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
        P.Add("Step", &TProgressBar::Step, &TProgressBar::SetStep);
    });

} // namespace

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The spinner is grey, is not a tab stop, and is 17 by 25 by default.
    FColor = clBtnFace;
    SetTabStop(false);
    SetBounds(0, 0, 17, 25);
}

TCustomUpDown::~TCustomUpDown() = default;

// Unlike the other controls, Min may pass Max here. SetPosition clamps between the smaller and
// larger of the two, so a reversed range still works. No repaint is done because Paint draws no
// position.
void TCustomUpDown::SetMin(int Value)
{
    if (FMin == Value)
        return;
    FMin = Value;
    SetPosition(FPosition);
}

void TCustomUpDown::SetMax(int Value)
{
    if (FMax == Value)
        return;
    FMax = Value;
    SetPosition(FPosition);
}

void TCustomUpDown::SetPosition(int Value)
{
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    FPosition = std::clamp(Value, Low, High);
}

void TCustomUpDown::SetOrientation(TUDOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    Invalidate();
}

// In vertical mode the upper half is btNext; in horizontal mode the right half is. Example: Height
// 25 gives a split at 12, so Y 11 is btNext and Y 12 is btPrev, matching the halves that Paint
// draws.
TUDBtnType TCustomUpDown::ButtonAt(int X, int Y) const
{
    if (FOrientation == udVertical)
        return Y < Height() / 2 ? btNext : btPrev;
    return X >= Width() / 2 ? btNext : btPrev;
}

void TCustomUpDown::Click(TUDBtnType Button)
{
    if (OnClick)
        OnClick(this, Button);
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The base handler runs first. Only a left press on an enabled control steps the value.
    if (Button != mbLeft || !Enabled())
        return;
    const TUDBtnType Which = ButtonAt(X, Y);
    // FPressed records which half was pressed (1 for next, -1 for previous) until MouseUp clears
    // it.
    FPressed = Which == btNext ? 1 : -1;
    Invalidate();
    // Widening to long long keeps Position plus or minus Increment from overflowing int.
    const long long Step = Which == btNext ? FIncrement : -static_cast<long long>(FIncrement);
    const long long Wanted = FPosition + Step;
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    // Example: Min 0, Max 10, Position 9 and Increment 3 give Wanted 12, which becomes 0 with Wrap
    // and 10 without.
    if (Wanted > High)
        FPosition = FWrap ? Low : High;
    else if (Wanted < Low)
        FPosition = FWrap ? High : Low;
    else
        FPosition = static_cast<int>(Wanted);
    // OnClick fires after the position update, so the handler sees the new Position.
    Click(Which);
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The control repaints only if a half was actually shown pressed.
    if (Button == mbLeft && FPressed != 0) {
        FPressed = 0;
        Invalidate();
    }
}

void TCustomUpDown::PaintHalf(const TRect& R, bool Down, TUDBtnType Button)
{
    TCanvas* const C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    // DrawEdge is given a copy, so R stays as passed for the arrow geometry below.
    TRect Edge = R;
    DrawEdge(C->Handle(), Edge, Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    // A small filled triangle pointing the way the half steps.
    const TColor Arrow = Enabled() ? clBtnText : clGrayText;
    C->Pen()->SetColor(Arrow);
    C->Brush()->SetColor(Arrow);
    // A pressed half draws its arrow one pixel down and right, so it looks pushed in.
    const int Shift = Down ? 1 : 0;
    const int CX = (R.Left + R.Right) / 2 + Shift;
    const int CY = (R.Top + R.Bottom) / 2 + Shift;
    // The arrow is a third of the smaller side, at least 2. Example: a 17 by 12 half gives Size 4,
    // and a vertical btNext apex at CY - 2 with its base at CY + 2 points up.
    const int Size = std::max(2, std::min(R.Width(), R.Height()) / 3);
    if (FOrientation == udVertical) {
        const int Apex = Button == btNext ? CY - Size / 2 : CY + Size / 2;
        const int Base = Button == btNext ? Apex + Size : Apex - Size;
        C->Polygon({TPoint(CX - Size, Base), TPoint(CX + Size, Base), TPoint(CX, Apex)});
    } else {
        const int Apex = Button == btNext ? CX + Size / 2 : CX - Size / 2;
        const int Base = Button == btNext ? Apex - Size : Apex + Size;
        C->Polygon({TPoint(Base, CY - Size), TPoint(Base, CY + Size), TPoint(Apex, CY)});
    }
}

void TCustomUpDown::Paint()
{
    const int W = Width();
    const int H = Height();
    if (FOrientation == udVertical) {
        // The vertical split puts next on top; the horizontal split puts previous on the left,
        // matching ButtonAt.
        PaintHalf(TRect(0, 0, W, H / 2), NextDown(), btNext);
        PaintHalf(TRect(0, H / 2, W, H), PrevDown(), btPrev);
    } else {
        PaintHalf(TRect(0, 0, W / 2, H), PrevDown(), btPrev);
        PaintHalf(TRect(W / 2, 0, W, H), NextDown(), btNext);
    }
}

namespace {

// The registrations are chained with &&, so they run in order and any that returns false skips the
// rest.
const bool UpDownRegistered =
    RegisterEnum<TUDBtnType>("TUDBtnType", {"btNext", "btPrev"}) &&
    RegisterEnum<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"}) &&
    RegisterClass<TCustomUpDown, TCustomControl>([](TProperties<TCustomUpDown>& P) {
        P.Add("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin);
        P.Add("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax);
        P.Add("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition);
        P.Add("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement);
        P.Add("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap);
        P.Add("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation);
        P.Add("OnClick", &TCustomUpDown::OnClick);
    }) &&
    RegisterClass<TUpDown, TCustomUpDown>();

} // namespace

// ---- TTrackBar --------------------------------------------------------------------------------

TCustomDrawState CustomDrawStateOf(unsigned ItemState)
{
    // Bit n of ItemState, for n from cdsSelected through cdsIndeterminate, sets the set member
    // with ordinal n. This relies on those enum ordinals equalling the item-state bit positions.
    TCustomDrawState State;
    for (int Bit = cdsSelected; Bit <= cdsIndeterminate; ++Bit)
        if (ItemState & (1u << Bit))
            State << static_cast<TCustomDrawStateItem>(Bit);
    return State;
}

namespace {

constexpr int TrackMargin = 4;   // between the control's edge and the thumb or the ticks
constexpr int TickLength = 3;
constexpr int TickGap = 2;       // between a tick and the thumb
constexpr int ChannelBreadth = 4;

} // namespace

// Unlike the other two controls, the track bar takes focus, so it is a tab stop. Its default size
// is 150 by 45.
TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FColor = clBtnFace;
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetMin(int Value)
{
    // A Min above Max is silently ignored here rather than thrown. The clamp that follows may move
    // Position and fire OnChange.
    if (Value == FMin || Value > FMax)
        return;
    FMin = Value;
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetMax(int Value)
{
    if (Value == FMax || Value < FMin)
        return;
    FMax = Value;
    SetPosition(FPosition);
    Invalidate();
}

// Keys, mouse, wheel and the Min and Max setters all funnel through this method. OnChange fires
// only when the clamped value actually differs.
void TTrackBar::SetPosition(int Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
    Changed();
}

void TTrackBar::SetFrequency(int Value)
{
    if (Value == FFrequency)
        return;
    FFrequency = Value;
    Invalidate();
}

void TTrackBar::SetThumbLength(int Value)
{
    // The thumb is never shorter than 4 pixels.
    Value = std::max(Value, 4);
    if (Value == FThumbLength)
        return;
    FThumbLength = Value;
    Invalidate();
}

void TTrackBar::SetSliderVisible(bool Value)
{
    if (Value == FSliderVisible)
        return;
    FSliderVisible = Value;
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // Switching orientation swaps width and height, so 150 by 45 becomes 45 by 150. While loading,
    // this is skipped because the streamed bounds already suit the streamed orientation.
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
    if (Value == FTickMarks)
        return;
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
    if (Value == FTickStyle)
        return;
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetTick(int Value)
{
    // Only strictly interior values are stored, with no duplicates and kept sorted. TickPositions
    // adds Min and Max itself.
    if (Value <= FMin || Value >= FMax)
        return;
    if (std::find(FTicks.begin(), FTicks.end(), Value) != FTicks.end())
        return;
    FTicks.push_back(Value);
    std::sort(FTicks.begin(), FTicks.end());
    Invalidate();
}

void TTrackBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- Geometry: "along" runs with the channel, "across" over it

int TTrackBar::ThumbBreadth() const
{
    // This is the thumb's size along the channel. Example: ThumbLength 20 gives 11, so
    // ChannelStart is 11 / 2 + 4 = 9.
    return FThumbLength / 2 + 1;
}

int TTrackBar::ChannelStart() const
{
    return ThumbBreadth() / 2 + TrackMargin;
}

int TTrackBar::ChannelEnd() const
{
    const int Along = Horizontal() ? Width() : Height();
    // The result is the last channel pixel, never before the start on tiny controls. Example:
    // Width 150 and start 9 give 140.
    return std::max(ChannelStart(), Along - ChannelStart() - 1);
}

int TTrackBar::ThumbTop() const
{
    // Ticks drawn on the top or left side push the thumb across by TickLength + TickGap = 5
    // pixels.
    const bool TicksBefore = FTickStyle != tsNone && FTickMarks != tmBottomRight;
    return TrackMargin + (TicksBefore ? TickLength + TickGap : 0);
}

int TTrackBar::PixelOf(int Value) const
{
    const long long Range = (long long)FMax - FMin;
    if (Range <= 0)
        return ChannelStart();
    const long long Span = ChannelEnd() - ChannelStart();
    // This is a linear map with truncation. Example: Min 0, Max 10 and channel 9 to 140 (span 131)
    // put Value 5 at 9 + 655 / 10 = 74.
    return ChannelStart() + static_cast<int>(((long long)Value - FMin) * Span / Range);
}

int TTrackBar::ValueAt(int X, int Y) const
{
    const int Pixel = Horizontal() ? X : Y;
    const long long Span = ChannelEnd() - ChannelStart();
    if (Span <= 0)
        return FMin;
    const long long Range = (long long)FMax - FMin;
    const long long Offset = std::clamp<long long>(Pixel - ChannelStart(), 0, Span);
    // This inverts PixelOf, rounding to the nearest value, and clamps pixels outside the channel
    // to Min or Max. Example: pixel 74 gives offset 65, and (65 * 10 + 65) / 131 = 5.
    return static_cast<int>(FMin + (Offset * Range + Span / 2) / Span);
}

namespace {

TRect AlongAcross(bool Horizontal, int AlongLo, int AcrossLo, int AlongHi, int AcrossHi)
{
    // Swapping axes for a vertical bar lets all geometry be written once in along and across
    // terms.
    return Horizontal ? TRect(AlongLo, AcrossLo, AlongHi, AcrossHi)
                      : TRect(AcrossLo, AlongLo, AcrossHi, AlongHi);
}

} // namespace

TRect TTrackBar::ThumbRect() const
{
    // The thumb is centred on its position pixel along the channel and spans ThumbLength across
    // it.
    const int Centre = PixelOf(FPosition);
    const int Lo = Centre - ThumbBreadth() / 2;
    return AlongAcross(Horizontal(), Lo, ThumbTop(), Lo + ThumbBreadth(),
                       ThumbTop() + FThumbLength);
}

TRect TTrackBar::ChannelRect() const
{
    const int Middle = ThumbTop() + FThumbLength / 2;
    // The channel runs 2 pixels before the first value pixel and 3 past the last. It is
    // ChannelBreadth thick, centred across the thumb.
    return AlongAcross(Horizontal(), ChannelStart() - 2, Middle - ChannelBreadth / 2,
                       ChannelEnd() + 3, Middle + ChannelBreadth / 2);
}

TRect TTrackBar::TicsRect() const
{
    const bool Before = FTickMarks != tmBottomRight;
    const bool After = FTickMarks != tmTopLeft;
    // The rectangle covers the tick rows on each shown side plus the thumb between them. It is
    // passed to custom-draw handlers.
    const int Top = Before ? ThumbTop() - TickGap - TickLength : ThumbTop();
    const int Bottom = After ? ThumbTop() + FThumbLength + TickGap + TickLength
                             : ThumbTop() + FThumbLength;
    return AlongAcross(Horizontal(), ChannelStart(), Top, ChannelEnd() + 1, Bottom);
}

std::vector<int> TTrackBar::TickPositions() const
{
    std::vector<int> Ticks;
    if (FTickStyle == tsNone)
        return Ticks;
    // Min always comes first and Max last, unless they are equal, so the ends are marked in every
    // style except tsNone.
    Ticks.push_back(FMin);
    const long long Range = (long long)FMax - FMin;
    if (FTickStyle == tsAuto && FFrequency > 0 && Range > 0) {
        // No more ticks than pixels along the channel: a huge range must not mean millions.
        const long long Pixels = std::max(1, ChannelEnd() - ChannelStart());
        long long Step = FFrequency;
        // The step is scaled up so the count of ticks stays within the channel's pixels. Example:
        // Range 1,000,000, Frequency 1 and 131 pixels give a multiplier of (1,000,000 + 130) / 131
        // = 7634, for about 131 ticks.
        if (Range / Step > Pixels)
            Step *= (Range / Step + Pixels - 1) / Pixels;
        // Counting in long long keeps Value += Step from overflowing before the < FMax test.
        for (long long Value = FMin + Step; Value < FMax; Value += Step)
            Ticks.push_back(static_cast<int>(Value));
    } else if (FTickStyle == tsManual) {
        for (const int Value : FTicks)
            if (Value > FMin && Value < FMax)
                Ticks.push_back(Value);
    }
    if (FMax != FMin)
        Ticks.push_back(FMax);
    return Ticks;
}

// ---- Painting

LRESULT TTrackBar::Notify(Cardinal Stage, std::uintptr_t Part, const TRect& R, unsigned State)
{
    NMCUSTOMDRAW Draw;
    // Without a window handle yet, the sender field is 0. The reply's CDRF flags tell the painting
    // code what to skip or follow up.
    Draw.hdr.hwndFrom = HandleAllocated() ? Handle() : 0;
    Draw.hdr.code = NM_CUSTOMDRAW;
    Draw.dwDrawStage = Stage;
    Draw.hdc = Canvas();
    Draw.rc = R;
    Draw.dwItemSpec = Part;
    Draw.uItemState = State;
    return Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Draw));
}

void TTrackBar::PaintPart(std::uintptr_t Part, LRESULT WholeAnswer)
{
    unsigned State = 0;
    if (!Enabled())
        State |= CDIS_DISABLED;
    if (Focused())
        State |= CDIS_FOCUS;
    // The thumb is reported as selected while it is being dragged.
    if (Part == TBCD_THUMB && FDragging)
        State |= CDIS_SELECTED;
    const TRect R = Part == TBCD_TICS    ? TicsRect()
                    : Part == TBCD_THUMB ? ThumbRect()
                                         : ChannelRect();
    // An item prepaint is sent only if the whole-control answer asked for item notifications.
    // CDRF_SKIPDEFAULT then suppresses the built-in drawing of that part.
    const LRESULT Answer =
        (WholeAnswer & CDRF_NOTIFYITEMDRAW) ? Notify(CDDS_ITEMPREPAINT, Part, R, State) : 0;
    if (!(Answer & CDRF_SKIPDEFAULT)) {
        if (Part == TBCD_TICS)
            DrawTics();
        else if (Part == TBCD_THUMB)
            DrawThumb();
        else
            DrawChannel();
    }
    if (Answer & CDRF_NOTIFYPOSTPAINT)
        Notify(CDDS_ITEMPOSTPAINT, Part, R, State);
}

void TTrackBar::Paint()
{
    TCanvas* const C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(ClientRect());

    unsigned State = Enabled() ? 0 : CDIS_DISABLED;
    if (Focused())
        State |= CDIS_FOCUS;
    // The order is background, prepaint, ticks, channel, thumb, focus rectangle, postpaint. The
    // thumb comes after the channel so it covers it. A prepaint answer of CDRF_SKIPDEFAULT leaves
    // only the background.
    const LRESULT Whole = Notify(CDDS_PREPAINT, 0, ClientRect(), State);
    if (Whole & CDRF_SKIPDEFAULT)
        return;
    if (FTickStyle != tsNone)
        PaintPart(TBCD_TICS, Whole);
    PaintPart(TBCD_CHANNEL, Whole);
    if (FSliderVisible)
        PaintPart(TBCD_THUMB, Whole);
    if (Focused())
        C->DrawFocusRect(ClientRect());
    if (Whole & CDRF_NOTIFYPOSTPAINT)
        Notify(CDDS_POSTPAINT, 0, ClientRect(), State);
}

void TTrackBar::DrawTics()
{
    TCanvas* const C = Canvas();
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    // The tick rows sit in the space that ThumbTop and TicsRect reserve: one ends TickGap before
    // the thumb, the other starts TickGap after it.
    const int BeforeFrom = ThumbTop() - TickGap - TickLength;
    const int AfterFrom = ThumbTop() + FThumbLength + TickGap;
    for (const int Value : TickPositions()) {
        const int At = PixelOf(Value);
        for (const bool Before : {true, false}) {
            if ((Before && FTickMarks == tmBottomRight) || (!Before && FTickMarks == tmTopLeft))
                continue;
            const int From = Before ? BeforeFrom : AfterFrom;
            if (Horizontal()) {
                C->MoveTo(At, From);
                C->LineTo(At, From + TickLength);
            } else {
                C->MoveTo(From, At);
                C->LineTo(From + TickLength, At);
            }
        }
    }
}

void TTrackBar::DrawChannel()
{
    TCanvas* const C = Canvas();
    TRect R = ChannelRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWindow);
    C->FillRect(R);
    DrawEdge(C->Handle(), R, EDGE_SUNKEN, BF_RECT);
}

void TTrackBar::DrawThumb()
{
    TCanvas* const C = Canvas();
    TRect R = ThumbRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FDragging ? clBtnHighlight : clBtnFace);
    C->FillRect(R);
    DrawEdge(C->Handle(), R, EDGE_RAISED, BF_RECT);
}

// ---- Keys and mouse

void TTrackBar::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    // The arithmetic is done in long long so that Position plus LineSize or PageSize cannot
    // overflow. Up moves toward Min, like Left.
    const long long Here = FPosition;
    long long Wanted = Here;
    switch (Key) {
        case VK_LEFT:
        case VK_UP:
            Wanted = Here - FLineSize;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            Wanted = Here + FLineSize;
            break;
        case VK_PRIOR:
            Wanted = Here - FPageSize;
            break;
        case VK_NEXT:
            Wanted = Here + FPageSize;
            break;
        case VK_HOME:
            Wanted = FMin;
            break;
        case VK_END:
            Wanted = FMax;
            break;
        default:
            // Keys not listed are left for others. A handled key is cleared to 0 so it is
            // consumed.
            return;
    }
    SetPosition(static_cast<int>(std::clamp<long long>(Wanted, FMin, FMax)));
    Key = 0;
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    // A click focuses the bar so that arrow keys then act on it.
    if (CanFocus() && !Focused())
        SetFocus();
    const int Along = Horizontal() ? X : Y;
    const TRect Thumb = ThumbRect();
    if (FSliderVisible && Thumb.Contains(TPoint(X, Y))) {
        FDragging = true;
        // The grab point's offset from the thumb centre is kept so that dragging does not make the
        // thumb jump to the pointer.
        FDragOffset = Along - PixelOf(FPosition);
        SetMouseCapture(true);
        Invalidate();
        return;
    }
    // A press beside the thumb moves it a page toward the press.
    const long long Step = Along < PixelOf(FPosition) ? -(long long)FPageSize : FPageSize;
    // Each press beside the thumb moves it one PageSize, clamped to the range.
    SetPosition(static_cast<int>(std::clamp<long long>(FPosition + Step, FMin, FMax)));
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    // Example: a drag offset of 3 with the pointer at 77 maps pixel 74, which is Value 5 in the
    // PixelOf example.
    SetPosition(Horizontal() ? ValueAt(X - FDragOffset, 0) : ValueAt(0, Y - FDragOffset));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FDragging)
        return;
    // Ending the drag releases capture and repaints the thumb in its normal colour.
    FDragging = false;
    SetMouseCapture(false);
    Invalidate();
}

void TTrackBar::WMMouseWheel(TMessage& Message)
{
    const TWMMouseWheel Wheel(Message);
    // Turning the wheel away from the user moves toward Min, as the system's bar does.
    const long long Notches = Wheel.WheelDelta / 120;
    SetPosition(static_cast<int>(
        std::clamp<long long>(FPosition - Notches * FLineSize, FMin, FMax)));
    // A Result of 1 marks the wheel message as handled.
    Message.Result = 1;
}

namespace {

// This registration, like the one for the spinner, stops at the first step that returns false.
const bool TrackBarRegistered =
    RegisterEnum<TTrackBarOrientation>("TTrackBarOrientation", {"trHorizontal", "trVertical"}) &&
    RegisterEnum<TTickMark>("TTickMark", {"tmBottomRight", "tmTopLeft", "tmBoth"}) &&
    RegisterEnum<TTickStyle>("TTickStyle", {"tsNone", "tsAuto", "tsManual"}) &&
    RegisterClass<TTrackBar, TCustomControl>([](TProperties<TTrackBar>& P) {
        P.Add("Min", &TTrackBar::Min, &TTrackBar::SetMin);
        P.Add("Max", &TTrackBar::Max, &TTrackBar::SetMax);
        P.Add("Position", &TTrackBar::Position, &TTrackBar::SetPosition);
        P.Add("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency);
        P.Add("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize);
        P.Add("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize);
        P.Add("ThumbLength", &TTrackBar::ThumbLength, &TTrackBar::SetThumbLength);
        P.Add("SliderVisible", &TTrackBar::SliderVisible, &TTrackBar::SetSliderVisible);
        P.Add("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation);
        P.Add("TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks);
        P.Add("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle);
        P.Add("OnChange", &TTrackBar::OnChange);
    });

} // namespace

int TConversion::ConvertReadStream(TStream* Stream, char* Buffer, int BufSize)
{
    // These return whatever count the stream's Read or Write reports.
    return Stream->Read(Buffer, BufSize);
}

int TConversion::ConvertWriteStream(TStream* Stream, const char* Buffer, int BufSize)
{
    return Stream->Write(Buffer, BufSize);
}
