/*
 * A slider control that maps an integer value between MinValue and MaxValue to a thumb position
 * along a horizontal or vertical ruler. The value changes by dragging the thumb, by pressing on
 * the ruler (which repeats on a timer), or by keys. The ruler bitmap is built by tiling a ruler
 * image, and the thumb is drawn from one or two cells of a thumb image. Each of the four images
 * loads its default resource lazily, on first access, through a mask of pending bits. Shape
 * setters end in AdjustElements, which rebuilds the ruler, places the thumb and the tick area, and
 * then re-applies the value. OnChange fires on each value change and OnChanged when a drag, a
 * ruler press or a key jump ends; enum names and published properties are registered for streaming
 * at the end.
 */
#include "kx/KXSlider.h"

#include "kx/VCLUtils.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance of the ruler and the thumb's travel from the slider rectangle's edges.
constexpr int Indent = 6;
// Id of the repeat timer used while pressing on the ruler; WMTimer ignores timer messages with any
// other id.
constexpr unsigned RepeatTimerId = 1;
// Period passed to SetTimer between repeated jumps.
constexpr unsigned RepeatInterval = 400;

// Resource names of the default bitmaps, indexed by TSliderImage (siHThumb, siHRuler, siVThumb,
// siVRuler) as used by Image and LoadDefaultImage.
const char* const DefaultImageNames[4] = {"W95_HTB", "W95_HRL", "W95_VTB", "W95_VRL"};

// To nearest, halves to even.
Int64 RoundEven(double Value)
{
    // Example: 2.5 gives 2 and 3.5 gives 4, which the snapping and tick counts below rely on.
    return Int64(std::nearbyint(Value));
}

int ClampToInt(Int64 Value, int Low, int High)
{
    // Raising the upper bound to Low keeps std::clamp defined when High < Low; Low then wins, so
    // ClampToInt(7, 5, 3) gives 5.
    return int(std::clamp<Int64>(Value, Low, std::max(Low, High)));
}

} // namespace

// Sets the default style and a 150 by 40 size, marks every image as waiting for its default
// picture, and hooks each image's change event. Layout runs once, after FCreating is cleared,
// because AdjustElements and ImageChanged do nothing while it is set.
TKxCustomSlider::TKxCustomSlider(TComponent* AOwner)
    : TCustomControl(AOwner), FRuler(std::make_unique<TBitmap>())
{
    TControlStyle Style = ControlStyle();
    Style << csClickEvents << csCaptureMouse << csAcceptsControls << csDoubleClicks << csOpaque;
    SetControlStyle(Style);
    SetParentColor(true);
    SetBounds(Left(), Top(), 150, 40);
    SetTabStop(true);
    for (int I = 0; I < 4; ++I) {
        FImages[I] = std::make_unique<TBitmap>();
        FPendingDefaults |= Byte(1u << I);
        FImages[I]->OnChange = TNotifyEvent(this, &TKxCustomSlider::ImageChanged);
    }
    FCreating = false;
    // Reads the ruler and thumb images for the current orientation, so their two defaults load
    // here.
    AdjustElements();
}

// Clears the event handlers first so teardown reaches no user code, and kills the timer only if
// one was set and a window still exists. The bitmaps are detached from ImageChanged before they
// are destroyed with the object.
TKxCustomSlider::~TKxCustomSlider()
{
    OnChange = nullptr;
    OnChanged = nullptr;
    OnDrawPoints = nullptr;
    if (FTimerActive && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
    for (auto& Image : FImages)
        Image->OnChange = nullptr;
}

void TKxCustomSlider::LoadDefaultImage(TSliderImage Index)
{
    // Clearing the bit first keeps Image from loading the same resource again. The load itself is
    // not silenced, so it reaches ImageChanged and re-lays out unless FCreating is set.
    FPendingDefaults &= Byte(~(1u << Index));
    FImages[Index]->LoadFromResourceName(0, DefaultImageNames[Index]);
}

TBitmap* TKxCustomSlider::Image(TSliderImage Index) const
{
    // Const, yet it may load the picture and clear its pending bit. Clearing the bit before
    // loading means each default loads at most once.
    TBitmap* const Image = FImages[Index].get();
    if (FPendingDefaults & (1u << Index)) {
        FPendingDefaults &= Byte(~(1u << Index));
        // Silent, as when it was loaded in the constructor: no re-layout from inside one.
        const TNotifyEvent Notify = Image->OnChange;
        Image->OnChange = nullptr;
        Image->LoadFromResourceName(0, DefaultImageNames[Index]);
        Image->OnChange = Notify;
    }
    return Image;
}

// Runs layout once every streamed property is in place, since Resize and SetRange skip their
// layout work while reading.
void TKxCustomSlider::Loaded()
{
    TCustomControl::Loaded();
    AdjustElements();
}

void TKxCustomSlider::ImageChanged(TObject* /*Sender*/)
{
    if (!FCreating)
        AdjustElements();
}

// A non-null Value is copied in and marked as a user image; null restores the default resource and
// clears the user bit. The image's handler is detached during the change and restored afterwards,
// so layout runs once at the end.
void TKxCustomSlider::SetImage(TSliderImage Index, TBitmap* Value)
{
    TBitmap* const Image = FImages[Index].get();
    const TNotifyEvent Notify = Image->OnChange;
    Image->OnChange = nullptr; // one re-layout below, not one per change of the copy
    if (Value) {
        FPendingDefaults &= Byte(~(1u << Index)); // the copy replaces the picture whole
        Image->Assign(Value);
        FUserImages |= Byte(1u << Index);
    } else {
        LoadDefaultImage(Index);
        FUserImages &= Byte(~(1u << Index));
        // While reading from a stream the options keep their streamed state; otherwise the opaque
        // option for this kind of image is dropped.
        if (!ComponentState().Contains(csReading)) {
            if (Index == siHThumb || Index == siVThumb)
                FOptions >> soThumbOpaque;
            else
                FOptions >> soRulerOpaque;
        }
    }
    Image->OnChange = Notify;
    if (!FCreating)
        AdjustElements();
}

// ---- Shape ---------------------------------------------------------------------------------------

void TKxCustomSlider::SetBevelStyle(TBevelCut Value)
{
    if (Value == FBevelStyle)
        return;
    FBevelStyle = Value;
    AdjustElements();
}

void TKxCustomSlider::SetEdgeSize(int Value)
{
    if (Value == FEdgeSize)
        return;
    // The limit is checked against the ruler image of the current orientation only.
    TBitmap* const Ruler = RulerImage();
    const int Length = Vertical() ? Ruler->Height() : Ruler->Width();
    // Both edges together must leave at least one middle pixel. For a 20-pixel image, 0 to 9 are
    // accepted and 10 or more is ignored silently.
    if (Value < 0 || 2 * Value >= Length)
        return;
    FEdgeSize = Value;
    AdjustElements();
}

void TKxCustomSlider::SetNumThumbStates(TNumThumbStates Value)
{
    // The thumb image holds one or two cells side by side, and AdjustElements divides its width by
    // this count.
    Value = std::clamp(Value, 1, 2);
    if (Value == FNumThumbStates)
        return;
    FNumThumbStates = Value;
    AdjustElements();
}

void TKxCustomSlider::SetOrientation(TSliderOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // Swaps width and height, so turning the slider keeps its shape. This is skipped while loading
    // or in an update.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csUpdating))
        SetBounds(Left(), Top(), Height(), Width());
    AdjustElements();
}

void TKxCustomSlider::SetOptions(const TSliderOptions& Value)
{
    // Requests only a repaint: a change to soSmooth does not re-snap the current value.
    if (Value == FOptions)
        return;
    FOptions = Value;
    Invalidate();
}

// ---- Range and value -------------------------------------------------------------------------

void TKxCustomSlider::SetMinValue(int Value)
{
    // Both bounds go through SetRange, so its Min < Max rule and the follow-up steps apply.
    if (Value != FMinValue)
        SetRange(Value, FMaxValue);
}

void TKxCustomSlider::SetMaxValue(int Value)
{
    if (Value != FMaxValue)
        SetRange(FMinValue, Value);
}

void TKxCustomSlider::SetRange(int Min, int Max)
{
    // While reading, each bound arrives on its own, so pairs not yet in order are accepted;
    // otherwise Min >= Max is ignored.
    const bool Reading = ComponentState().Contains(csReading);
    if (Min >= Max && !Reading)
        return;
    FMinValue = Min;
    FMaxValue = Max;
    // The increment shrinks to fit: a 0..5 range with increment 10 leaves increment 5.
    if (!Reading && Range() < FIncrement)
        FIncrement = int(Range());
    if (FOptions.Contains(soShowPoints))
        Invalidate();
    // The value follows a range moved past it; the thumb's place changes with any range.
    if (!Reading && !FCreating)
        SetValue(FValue);
    RangeChanged();
}

void TKxCustomSlider::SetIncrement(int Value)
{
    // Outside reading, an increment outside 1..Range() throws. While reading, values below 1 are
    // dropped silently, and no upper check is made.
    if (!ComponentState().Contains(csReading) && (Value < 1 || Value > Range()))
        throw Exception(Format("Value must be between %d and %d", {1, Range()}));
    if (Value > 0) {
        FIncrement = Value;
        Invalidate();
    }
}

void TKxCustomSlider::SetValue(int Value)
{
    // std::max keeps the clamp defined when reading has left MinValue above MaxValue.
    Value = std::clamp(Value, FMinValue, std::max(FMinValue, FMaxValue));
    const bool Changing = Value != FValue;
    FValue = Value;
    // Runs even when the value is unchanged, which AdjustElements and SetRange rely on to
    // reposition the thumb; OnChange fires only on a real change.
    MoveThumbToValue();
    if (Changing)
        Change();
}

void TKxCustomSlider::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    // Ends the drag as a release would, before FReadOnly is set, so ThumbMouseUp still fires
    // OnChanged.
    if (Value && FSliding)
        ThumbMouseUp(mbLeft, TShiftState(), 0, 0);
    FReadOnly = Value;
}

void TKxCustomSlider::ThumbJump(TJumpMode Jump)
{
    // Steps count from MinValue, so a slider from 1 by 2 keeps to 1, 3, 5 ...
    const Int64 Steps =
        FIncrement > 0 ? RoundEven(double(Int64(FValue) - FMinValue) / FIncrement) : 0;
    Int64 Target = FValue;
    switch (Jump) {
    case jmHome:
        Target = FMinValue;
        break;
    case jmEnd:
        Target = FMaxValue;
        break;
    case jmNext:
        Target = FMinValue + Int64(FIncrement) * (Steps + 1);
        break;
    case jmPrior:
        Target = FMinValue + Int64(FIncrement) * (Steps - 1);
        break;
    case jmNone:
        break;
    }
    // The Int64 target cannot overflow near int limits, and clamping brings it back into range. At
    // an end nothing changes and OnChange stays silent.
    const int Clamped = ClampToInt(Target, FMinValue, FMaxValue);
    if (Clamped != FValue)
        SetValue(Clamped);
}

void TKxCustomSlider::Change()
{
    // Fired for each value change, including every step of a drag.
    if (OnChange)
        OnChange(this);
}

void TKxCustomSlider::Changed()
{
    // Fired when an interaction ends: thumb release, end of a ruler press, a key jump, or
    // disabling during a press.
    if (OnChanged)
        OnChanged(this);
}

// ---- Geometry ----------------------------------------------------------------------------------

TRect TKxCustomSlider::GetSliderRect() const
{
    TRect R = ClientRect();
    // The slider area is the client rectangle shrunk by the bevel width on every side when a bevel
    // is shown.
    if (FBevelStyle != bvNone)
        InflateRect(R, -FBevelWidth, -FBevelWidth);
    return R;
}

TBitmap* TKxCustomSlider::ThumbImage() const
{
    return Image(Vertical() ? siVThumb : siHThumb);
}

TBitmap* TKxCustomSlider::RulerImage() const
{
    return Image(Vertical() ? siVRuler : siHRuler);
}

int TKxCustomSlider::ThumbLength() const
{
    // FThumbRect gets its size in AdjustElements, so this is zero before the first layout.
    return Vertical() ? FThumbRect.Height() : FThumbRect.Width();
}

int TKxCustomSlider::BaseOffset() const
{
    const TRect R = GetSliderRect();
    // Travel starts Indent pixels in from the slider area's leading edge.
    return (Vertical() ? R.Top : R.Left) + Indent;
}

int TKxCustomSlider::RulerLength() const
{
    const int Built = Vertical() ? FRuler->Height() : FRuler->Width();
    // The thumb's travel along the built ruler: a 138-pixel ruler and a 10-pixel thumb give 128.
    return std::max(Built - ThumbLength(), 0);
}

int TKxCustomSlider::GetOffsetByValue(int Value) const
{
    const int B = BaseOffset();
    const int L = RulerLength();
    const Int64 Span = Range();
    int Offset = B;
    if (L > 0 && Span > 0) {
        // Example: BaseOffset 6, RulerLength 128, range 0..100, value 50 gives 6 + 64 = 70. A zero
        // travel or empty range leaves the thumb at the base.
        const Int64 Along = RoundEven(double(L) * double(Int64(Value) - FMinValue) / double(Span));
        Offset = B + int(std::max<Int64>(Along, 0));
    }
    if (Vertical()) {
        const TRect R = GetSliderRect();
        // Mirrors the offset inside the slider area, so values grow upward. With an area from 0 to
        // 150 and a 10-pixel thumb, value 0 puts the thumb top at 134 and its bottom 6 pixels
        // above the area's bottom.
        Offset = R.Top + R.Bottom - Offset - ThumbLength();
    }
    return Offset;
}

int TKxCustomSlider::GetValueByOffset(int Offset) const
{
    const int L = RulerLength();
    const Int64 Span = Range();
    if (L <= 0 || Span <= 0)
        return FMinValue;
    if (Vertical())
        Offset = ClientHeight() - Offset - ThumbLength();
    // Example: offset 70, BaseOffset 6, travel 128, span 100 gives round(64 * 100 / 128) = 50.
    Int64 V = RoundEven(double(Offset - BaseOffset()) * double(Span) / L);
    if (!FOptions.Contains(soSmooth) && FIncrement > 0)
        V = RoundEven(double(V) / FIncrement) * FIncrement;
    // Offsets before the base give MinValue; offsets past the end clamp to MaxValue.
    return ClampToInt(std::max<Int64>(V, 0) + FMinValue, FMinValue, FMaxValue);
}

void TKxCustomSlider::SetThumbOffset(int Offset)
{
    const int B = BaseOffset();
    const int L = RulerLength();
    int Along = Offset;
    if (Vertical()) {
        // Snapping works on the upward axis, as the values do.
        const TRect R = GetSliderRect();
        const int Low = R.Top + R.Bottom - (B + L) - ThumbLength();
        // On the vertical axis the allowed range is the mirror of the horizontal travel from B to
        // B + L.
        Along = std::clamp(Offset, Low, std::max(Low, R.Top + R.Bottom - B - ThumbLength()));
    } else {
        Along = std::clamp(Offset, B, B + L);
    }
    // Snaps the thumb by mapping to a value and back, so it only stops where some value sits.
    Along = GetOffsetByValue(GetValueByOffset(Along));
    if (!Vertical())
        Along = std::min(Along, B + L);
    if (Vertical())
        FThumbRect = Bounds(FThumbRect.Left, Along, FThumbRect.Width(), FThumbRect.Height());
    else
        FThumbRect = Bounds(Along, FThumbRect.Top, FThumbRect.Width(), FThumbRect.Height());
}

void TKxCustomSlider::MoveThumbToValue()
{
    // Moves only along the axis; the cross-axis place set by AdjustElements is kept.
    const int Offset = GetOffsetByValue(FValue);
    if (Vertical())
        FThumbRect = Bounds(FThumbRect.Left, Offset, FThumbRect.Width(), FThumbRect.Height());
    else
        FThumbRect = Bounds(Offset, FThumbRect.Top, FThumbRect.Width(), FThumbRect.Height());
    Invalidate();
}

// ---- Layout --------------------------------------------------------------------------------------

void TKxCustomSlider::BuildRuler()
{
    const TRect R = GetSliderRect();
    TBitmap* const Image = RulerImage();
    // The ruler is as long as the slider area minus an Indent at each end, and as thick as the
    // ruler image.
    const int Length = std::max((Vertical() ? R.Height() : R.Width()) - 2 * Indent, 0);
    const int Thickness = Vertical() ? Image->Width() : Image->Height();
    const int ImageLength = Vertical() ? Image->Height() : Image->Width();
    if (Vertical())
        FRuler->SetSize(Thickness, Length);
    else
        FRuler->SetSize(Length, Thickness);
    // An empty ruler or image leaves the ruler resized but unfilled.
    if (Length == 0 || ImageLength == 0)
        return;
    TCanvas* const C = FRuler->Canvas();
    // Copies Count pixels along the axis from the image at From to the ruler at To.
    const auto Copy = [&](int To, int From, int Count) {
        if (Count <= 0)
            return;
        if (Vertical())
            C->CopyRect(Bounds(0, To, Thickness, Count), Image->Canvas(),
                        Bounds(0, From, Thickness, Count));
        else
            C->CopyRect(Bounds(To, 0, Count, Thickness), Image->Canvas(),
                        Bounds(From, 0, Count, Thickness));
    };
    // Clamping at one avoids a division by zero when the edges cover an image changed after
    // EdgeSize was set.
    const int Middle = std::max(ImageLength - 2 * FEdgeSize, 1);
    // Example: a 30-pixel image, EdgeSize 5 and a 100-pixel ruler give Middle 20 and Pieces 5. The
    // head copy covers 0..25, the loop copies 25..45, 45..65 and 65..85, and the tail copies image
    // pixels 15..30 into 85..100.
    const int Pieces = std::max(Length - 2 * FEdgeSize, 0) / Middle + 1;
    Copy(0, 0, std::min(ImageLength - FEdgeSize, Length));
    for (int I = 1; I <= Pieces - 2; ++I)
        Copy(FEdgeSize + I * Middle, FEdgeSize, Middle);
    // The last piece ends the ruler with the image's far edge.
    const int Tail = std::min(Length - (FEdgeSize + (Pieces - 1) * Middle), ImageLength);
    Copy(Length - Tail, ImageLength - Tail, Tail);
    // The image's transparent colour is carried over so Paint can draw the ruler transparently.
    FRuler->SetTransparentColor(Image->TransparentColor());
}

void TKxCustomSlider::AdjustElements()
{
    if (FCreating)
        return;
    // The ruler must be built first, because the thumb's travel and the cross-axis centring read
    // its size.
    BuildRuler();
    TBitmap* const Thumb = ThumbImage();
    // The thumb's width is that of one cell of the image.
    const int ThumbWidth = Thumb->Width() / std::max(FNumThumbStates, 1);
    const int ThumbHeight = Thumb->Height();
    const TRect R = GetSliderRect();
    const TPoint Origin(R.Left + Indent, R.Top + Indent);
    // Across the axis the smaller of thumb and ruler is centred on the larger.
    const int ThumbAcross = Vertical() ? ThumbWidth : ThumbHeight;
    const int RulerAcross = Vertical() ? FRuler->Width() : FRuler->Height();
    const int Larger = std::max(ThumbAcross, RulerAcross);
    const int Base = Vertical() ? Origin.X : Origin.Y;
    // Example: a thumb 20 across and a ruler 8 across give Larger 20, so the ruler sits 6 pixels
    // further in than the thumb.
    const int ThumbCross = Base + (Larger - ThumbAcross) / 2;
    const int RulerCross = Base + (Larger - RulerAcross) / 2;
    if (Vertical()) {
        FRulerOrigin = TPoint(RulerCross, Origin.Y);
        FThumbRect = Bounds(ThumbCross, FThumbRect.Top, ThumbWidth, ThumbHeight);
        // The tick area starts one pixel past the wider of thumb and ruler and runs to the slider
        // area's far side.
        FPointsRect = TRect(Base + Larger + 1, R.Top, R.Right - 1, R.Bottom);
    } else {
        FRulerOrigin = TPoint(Origin.X, RulerCross);
        FThumbRect = Bounds(FThumbRect.Left, ThumbCross, ThumbWidth, ThumbHeight);
        FPointsRect = TRect(R.Left, Base + Larger + 1, R.Right, R.Bottom - 1);
    }
    // Runs last to place the thumb along the axis with the new geometry and to clamp the value.
    SetValue(FValue);
    Invalidate();
}

void TKxCustomSlider::Sized()
{
    AdjustElements();
}

void TKxCustomSlider::Resize()
{
    // Skipped while reading; Loaded does the layout then.
    if (!ComponentState().Contains(csReading))
        Sized();
    TCustomControl::Resize();
}

void TKxCustomSlider::AlignControls(TControl* AControl, TRect& Rect)
{
    // Child controls align inside the bevel.
    Rect = GetSliderRect();
    TCustomControl::AlignControls(AControl, Rect);
}

// ---- Painting -------------------------------------------------------------------------------------

void TKxCustomSlider::Paint()
{
    // Drawing runs from the back: bevel, background, ruler, focus frame, ticks, and the thumb on
    // top.
    TCanvas* const C = Canvas();
    TRect Client = ClientRect();
    if (FBevelStyle != bvNone) {
        const TColor Top = FBevelStyle == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor Bottom = FBevelStyle == bvLowered ? clBtnHighlight : clBtnShadow;
        Frame3D(C, Client, Top, Bottom, FBevelWidth);
    }
    if (ControlStyle().Contains(csOpaque)) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(Client);
    }
    if (FRuler->Width() > 0 && FRuler->Height() > 0) {
        if (FOptions.Contains(soRulerOpaque))
            C->Draw(FRulerOrigin.X, FRulerOrigin.Y, FRuler.get());
        else
            Vclutils::DrawBitmapTransparent(C, FRulerOrigin.X, FRulerOrigin.Y, FRuler.get(),
                                            FRuler->TransparentColor());
    }
    if (FOptions.Contains(soShowFocus) && FFocused &&
        !ComponentState().Contains(csDesigning)) {
        TRect Focus = GetSliderRect();
        InflateRect(Focus, -2, -2);
        DrawFocusRect(C, Focus);
    }
    if (FOptions.Contains(soShowPoints)) {
        if (OnDrawPoints)
            OnDrawPoints(this);
        else
            DefaultDrawPoints(FIncrement, 3, 5);
    }
    TBitmap* const Thumb = ThumbImage();
    // A two-state thumb uses its second cell while the control is disabled or the thumb is
    // pressed.
    const int Cell = FNumThumbStates == 2 && (!Enabled() || FThumbDown) ? 1 : 0;
    const TRect Source = Bounds(Cell * FThumbRect.Width(), 0, FThumbRect.Width(),
                                FThumbRect.Height());
    if (FOptions.Contains(soThumbOpaque))
        C->CopyRect(FThumbRect, Thumb->Canvas(), Source);
    else
        Vclutils::DrawBitmapRectTransparent(C, FThumbRect.Left, FThumbRect.Top, Source, Thumb,
                                            Thumb->TransparentColor());
}

void TKxCustomSlider::DefaultDrawPoints(int Step, int Inner, int Extreme)
{
    TCanvas* const C = Canvas();
    C->Pen()->SetColor(clWindowText);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetMode(pmCopy);
    const int L = RulerLength();
    const Int64 Span = Range();
    // Steps below one are raised to one, which avoids a division by zero.
    Step = std::max(Step, 1);
    const auto MarkCount = [&](Int64 Multiple) {
        return std::max<Int64>(RoundEven(double(Span) / (double(Step) * double(Multiple))), 0);
    };
    // The smallest multiple of Step whose marks stand 4 pixels apart (or one mark fills the
    // ruler). The spacing never shrinks as the multiple grows, so it is searched by halves: a
    // wide range would take millions of tries one by one.
    Int64 Lowest = 1;
    // At this bound a mark count rounds to at most one, so the spacing equals the travel and the
    // test passes. The search therefore always ends on a usable multiple.
    Int64 Highest = std::max<Int64>(Span / Step + 1, 1);
    while (Lowest < Highest) {
        const Int64 Middle = Lowest + (Highest - Lowest) / 2;
        const Int64 Count = MarkCount(Middle);
        // Example: span 100, step 1, travel 128. Multiple 3 gives 33 marks, 3 pixels apart;
        // multiple 4 gives 25 marks, 5 apart, so ticks fall at 0, 4, ... 96 and then 100.
        const Int64 Spacing = Count > 0 ? L / Count : L;
        if (Spacing >= 4 || Spacing >= L)
            Highest = Middle;
        else
            Lowest = Middle + 1;
    }
    const Int64 Multiple = Lowest;
    const Int64 Count = MarkCount(Multiple);
    for (Int64 K = 0; K <= Count; ++K) {
        // The last tick always sits on MaxValue, even where it is closer than one multiple to the
        // one before.
        const int Value = K == Count ? FMaxValue
                                     : ClampToInt(FMinValue + Int64(Step) * Multiple * K,
                                                  FMinValue, FMaxValue);
        const bool End = Value == FMinValue || Value == FMaxValue;
        const int Length = End ? Extreme : Inner;
        // Ticks line up with the middle of the thumb at that value.
        const int Centre = GetOffsetByValue(Value) + ThumbLength() / 2;
        if (Vertical()) {
            C->MoveTo(FPointsRect.Left, Centre);
            C->LineTo(FPointsRect.Left + Length, Centre);
        } else {
            C->MoveTo(Centre, FPointsRect.Top);
            C->LineTo(Centre, FPointsRect.Top + Length);
        }
        // With an empty range only one tick is drawn.
        if (Span <= 0)
            break;
    }
}

// ---- Mouse and keys ---------------------------------------------------------------------------

TJumpMode TKxCustomSlider::JumpModeAt(const TPoint& Point) const
{
    if (Vertical()) {
        // Points above a vertical thumb mean larger values, because values grow upward.
        if (Point.Y < FThumbRect.Top)
            return jmNext;
        if (Point.Y >= FThumbRect.Bottom)
            return jmPrior;
    } else {
        if (Point.X < FThumbRect.Left)
            return jmPrior;
        if (Point.X >= FThumbRect.Right)
            return jmNext;
    }
    return jmNone;
}

void TKxCustomSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (CanFocus() && !Focused())
        SetFocus();
    // Double clicks, other buttons and read-only state start nothing, but the base handler still
    // runs.
    if (Button == mbLeft && !Shift.Contains(ssDouble) && CanModify() && !FReadOnly) {
        const TPoint Point(X, Y);
        // The hit test uses the thumb rectangle shrunk by one pixel on its right and bottom.
        if (Vclutils::PointInRect(Point, TRect(FThumbRect.Left, FThumbRect.Top,
                                               FThumbRect.Right - 1, FThumbRect.Bottom - 1))) {
            ThumbMouseDown(Button, Shift, X, Y);
        } else {
            TRect Ruler = Bounds(FRulerOrigin.X, FRulerOrigin.Y, FRuler->Width(),
                                 FRuler->Height());
            // Presses up to 3 pixels outside the thumin ruler across the axis still count as the
            // ruler.
            if (Vertical())
                InflateRect(Ruler, 3, 0);
            else
                InflateRect(Ruler, 0, 3);
            if (Ruler.Contains(Point)) {
                SetMouseCapture(true);
                FTracking = true;
                FMousePos = Point;
                // The jump direction is fixed at the press; the first jump happens at once.
                FStartJump = JumpModeAt(Point);
                TrackingStep();
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKxCustomSlider::TrackingStep()
{
    // Jumps only while the pointer stays on the side of the thumb where the press began. Once the
    // thumb reaches the pointer the jumps stop, but the timer runs on until release.
    if (!FTracking || !Enabled() || JumpModeAt(FMousePos) != FStartJump)
        return;
    ThumbJump(FStartJump);
    // The first step starts the repeat timer; later steps from WMTimer find it already active.
    if (!FTimerActive && HandleAllocated())
        FTimerActive = SetTimer(Handle(), RepeatTimerId, RepeatInterval) != 0;
}

void TKxCustomSlider::WMTimer(TMessage& Message)
{
    if (Message.WParam == RepeatTimerId)
        TrackingStep();
}

void TKxCustomSlider::StopTracking()
{
    if (FTimerActive) {
        // The timer is killed only if it was set, then tracking and capture end.
        KillTimer(Handle(), RepeatTimerId);
        FTimerActive = false;
    }
    FTracking = false;
    SetMouseCapture(false);
}

void TKxCustomSlider::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FSliding)
        ThumbMouseMove(Shift, X, Y);
    else if (FTracking)
        FMousePos = TPoint(X, Y);
    // The hand over the thumb says it can be dragged.
    if (!ComponentState().Contains(csDesigning) && Screen) {
        const bool OverThumb = FThumbRect.Contains(TPoint(X, Y));
        ::SetCursor(Screen->Cursors(OverThumb ? crHand : Cursor()));
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TKxCustomSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (FSliding) {
            ThumbMouseUp(Button, Shift, X, Y);
        } else if (FTracking) {
            StopTracking();
            Changed();
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKxCustomSlider::ThumbMouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, int X, int Y)
{
    FSliding = true;
    FThumbDown = true;
    // Keeps the press's distance from the thumb's leading edge; ThumbMouseMove subtracts it, so
    // the grabbed point stays under the pointer.
    FHit = AxisOf(X, Y) - (Vertical() ? FThumbRect.Top : FThumbRect.Left);
    Invalidate();
    // Paints the pressed cell at once rather than on the next paint cycle.
    Update();
}

void TKxCustomSlider::ThumbMouseMove(TShiftState /*Shift*/, int X, int Y)
{
    Invalidate();
    SetThumbOffset(AxisOf(X, Y) - FHit);
    // The value is read back from the snapped thumb and stored without SetValue, so the thumb is
    // not moved a second time.
    const int NewValue = GetValueByOffset(Vertical() ? FThumbRect.Top : FThumbRect.Left);
    if (NewValue != FValue) {
        FValue = NewValue;
        Change();
    }
}

void TKxCustomSlider::ThumbMouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                                   int /*Y*/)
{
    FSliding = false;
    FThumbDown = false;
    Invalidate();
    Update();
    // SetReadOnly relies on this check, so it calls this before setting FReadOnly.
    if (CanModify() && !FReadOnly)
        Changed();
}

void TKxCustomSlider::KeyDown(Word& Key, TShiftState Shift)
{
    TJumpMode Jump = jmNone;
    // Only keys without modifiers jump; arrows across the axis pass on to the base handler.
    if (Shift.Empty()) {
        switch (Key) {
        case VK_HOME:
            Jump = jmHome;
            break;
        case VK_END:
            Jump = jmEnd;
            break;
        case VK_LEFT:
            Jump = Vertical() ? jmNone : jmPrior;
            break;
        case VK_RIGHT:
            Jump = Vertical() ? jmNone : jmNext;
            break;
        case VK_UP:
            Jump = Vertical() ? jmNext : jmNone;
            break;
        case VK_DOWN:
            Jump = Vertical() ? jmPrior : jmNone;
            break;
        default:
            break;
        }
    }
    if (Jump != jmNone && CanModify() && !FReadOnly) {
        // Zeroing Key keeps the base handler from acting on it. OnChanged fires even when the
        // thumb was already at the end.
        Key = 0;
        ThumbJump(Jump);
        Changed();
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
}

// ---- Messages -------------------------------------------------------------------------------------

void TKxCustomSlider::WMGetDlgCode(TMessage& Message)
{
    // Asks the dialog manager for the arrow keys, so they reach KeyDown instead of moving the
    // focus.
    Message.Result = DLGC_WANTARROWS;
}

void TKxCustomSlider::WMFocus(TMessage& Message)
{
    TCustomControl::Dispatch(Message);
    // Any focus message other than WM_SETFOCUS clears the focused flag.
    FFocused = Message.Msg == WM_SETFOCUS;
    if (FOptions.Contains(soShowFocus))
        Invalidate();
}

void TKxCustomSlider::CMEnabledChanged(TMessage& Message)
{
    TCustomControl::Dispatch(Message);
    // A disabled slider takes no more input: a press under way ends here, as a release would.
    if (!Enabled()) {
        if (FSliding) {
            ThumbMouseUp(mbLeft, TShiftState(), 0, 0);
        } else if (FTracking) {
            StopTracking();
            Changed();
        }
    }
    Invalidate();
}

// ---- Track bar --------------------------------------------------------------------------------

TKxCustomTrackBar::TKxCustomTrackBar(TComponent* AOwner)
    : TKxCustomSlider(AOwner), FImages(std::make_unique<TKxSliderImages>(this))
{
}

TKxCustomTrackBar::~TKxCustomTrackBar() = default;

namespace {

// Each list names its enum's values in order and must stay in step with the enum's declaration.
const bool SliderEnums =
    RegisterEnum<TSliderOrientation>("TSliderOrientation", {"soHorizontal", "soVertical"}) &&
    RegisterEnum<TSliderOption>("TSliderOption", {"soShowFocus", "soShowPoints", "soSmooth",
                                                  "soRulerOpaque", "soThumbOpaque"}) &&
    RegisterEnum<TSliderImage>("TSliderImage", {"siHThumb", "siHRuler", "siVThumb", "siVRuler"}) &&
    RegisterEnum<TJumpMode>("TJumpMode", {"jmNone", "jmHome", "jmEnd", "jmNext", "jmPrior"});

// Lists the streamed properties. The events are registered without a setter.
const bool SliderRegistered =
    RegisterClass<TKxCustomSlider, TCustomControl>() &&
    RegisterClass<TKxSlider, TKxCustomSlider>([](TProperties<TKxSlider>& P) {
        using S = TKxCustomSlider;
        P.Add("BevelStyle", &S::BevelStyle, &S::SetBevelStyle);
        P.Add("ImageHThumb", &S::ImageHThumb, &S::SetImageHThumb);
        P.Add("ImageHRuler", &S::ImageHRuler, &S::SetImageHRuler);
        P.Add("ImageVThumb", &S::ImageVThumb, &S::SetImageVThumb);
        P.Add("ImageVRuler", &S::ImageVRuler, &S::SetImageVRuler);
        P.Add("Increment", &S::Increment, &S::SetIncrement);
        P.Add("MinValue", &S::MinValue, &S::SetMinValue);
        P.Add("MaxValue", &S::MaxValue, &S::SetMaxValue);
        P.Add("NumThumbStates", &S::NumThumbStates, &S::SetNumThumbStates);
        P.Add("Orientation", &S::Orientation, &S::SetOrientation);
        P.Add("EdgeSize", &S::EdgeSize, &S::SetEdgeSize);
        P.Add("Options", &S::Options, &S::SetOptions);
        P.Add("Value", &S::Value, &S::SetValue);
        P.Add("OnChange", &S::OnChange);
        P.Add("OnChanged", &S::OnChanged);
        P.Add("OnDrawPoints", &S::OnDrawPoints);
    }) &&
    RegisterClass<TKxSliderImages, TPersistent>([](TProperties<TKxSliderImages>& P) {
        using I = TKxSliderImages;
        P.Add("HorzThumb", &I::HorzThumb, &I::SetHorzThumb);
        P.Add("HorzRuler", &I::HorzRuler, &I::SetHorzRuler);
        P.Add("VertThumb", &I::VertThumb, &I::SetVertThumb);
        P.Add("VertRuler", &I::VertRuler, &I::SetVertRuler);
        P.Add("NumThumbStates", &I::NumThumbStates, &I::SetNumThumbStates);
        P.Add("EdgeSize", &I::EdgeSize, &I::SetEdgeSize);
    }) &&
    RegisterClass<TKxCustomTrackBar, TKxCustomSlider>([](TProperties<TKxCustomTrackBar>& P) {
        // The images object has no setter, so it streams as a read-only reference with the
        // sub-properties registered above.
        P.Add("Images", &TKxCustomTrackBar::Images, nullptr);
    });

} // namespace
