#pragma once

// A slider: a ruler image stretched to the control's length, a thumb that moves along it, tick
// marks, a bevel and a focus rectangle. The value runs from MinValue to MaxValue in steps of
// Increment (any value with soSmooth while dragging). OnChange fires on every change of the
// value, by code or by the user; OnChanged once at the end of each user action (a drag, a
// page-tracking press, a key).
//
// Positions: a value V sits at B + round(L x (V - MinValue) / (MaxValue - MinValue)), B being
// 6 pixels into the slider rectangle and L the thumb's travel; vertical sliders run upward. A
// slider without travel or without range keeps its thumb at B and its value at MinValue.

#include "platform/Controls.h"
#include "platform/Graphics.h"

#include <array>
#include <memory>

enum TSliderOrientation { soHorizontal, soVertical };
enum TSliderOption { soShowFocus, soShowPoints, soSmooth, soRulerOpaque, soThumbOpaque };
typedef Set<TSliderOption, soShowFocus, soThumbOpaque> TSliderOptions;
enum TSliderImage { siHThumb, siHRuler, siVThumb, siVRuler };
enum TJumpMode { jmNone, jmHome, jmEnd, jmNext, jmPrior };
typedef int TNumThumbStates; // 1..2

class TKxCustomSlider : public TCustomControl
{
public:
    explicit TKxCustomSlider(TComponent* AOwner);
    ~TKxCustomSlider() override;

    // ---- Images: a copy is kept; null brings the built-in picture back.
    // A default picture is decoded when first asked for: a slider uses two of the four, and a
    // design may replace them at once.
    TBitmap* Image(TSliderImage Index) const;
    void SetImage(TSliderImage Index, TBitmap* Value);
    TBitmap* ImageHThumb() const { return Image(siHThumb); }
    void SetImageHThumb(TBitmap* Value) { SetImage(siHThumb, Value); }
    TBitmap* ImageHRuler() const { return Image(siHRuler); }
    void SetImageHRuler(TBitmap* Value) { SetImage(siHRuler, Value); }
    TBitmap* ImageVThumb() const { return Image(siVThumb); }
    void SetImageVThumb(TBitmap* Value) { SetImage(siVThumb, Value); }
    TBitmap* ImageVRuler() const { return Image(siVRuler); }
    void SetImageVRuler(TBitmap* Value) { SetImage(siVRuler, Value); }
    // Bits 0..3: which images the user supplied.
    Byte UserImages() const { return FUserImages; }

    // ---- Shape
    TBevelCut BevelStyle() const { return FBevelStyle; }
    void SetBevelStyle(TBevelCut Value);
    // Ruler end length never repeated when stretching; refused unless twice it is shorter
    // than the ruler image.
    int EdgeSize() const { return FEdgeSize; }
    void SetEdgeSize(int Value);
    TNumThumbStates NumThumbStates() const { return FNumThumbStates; }
    void SetNumThumbStates(TNumThumbStates Value);
    TSliderOrientation Orientation() const { return FOrientation; }
    // Swaps width and height unless the form is loading.
    void SetOrientation(TSliderOrientation Value);
    TSliderOptions Options() const { return FOptions; }
    void SetOptions(const TSliderOptions& Value);

    // ---- Range and value
    int MinValue() const { return FMinValue; }
    void SetMinValue(int Value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int Value);
    // Ignored when Min >= Max (outside form loading); shrinks Increment to the range and
    // brings the value (and the thumb) inside it, firing OnChange when the value moved.
    void SetRange(int Min, int Max);
    int Increment() const { return FIncrement; }
    // Exception "Value must be between 1 and <range>" outside that span (outside loading).
    void SetIncrement(int Value);
    int Value() const { return FValue; }
    // Clamps to the range, moves the thumb, and fires OnChange when the value changed.
    void SetValue(int Value);
    bool ReadOnly() const { return FReadOnly; }
    // Turning it on during a drag ends the drag.
    void SetReadOnly(bool Value);

    // Home, End, the next or the previous step (MinValue + k x Increment), clamped.
    void ThumbJump(TJumpMode Jump);
    // The slider rectangle (the client area inside the bevel) and the thumb's.
    virtual TRect GetSliderRect() const;
    TRect ThumbRect() const { return FThumbRect; }
    // Where the thumb's near edge stands for Value (x, or y when vertical), and back.
    int GetOffsetByValue(int Value) const;
    int GetValueByOffset(int Offset) const;
    // The thumb's travel: the built ruler's length less the thumb's.
    int RulerLength() const;
    // The standard tick marks: every Step (or a multiple, so marks stay 4 pixels apart), the
    // two ends Extreme long, the others Inner.
    virtual void DefaultDrawPoints(int Step, int Inner, int Extreme);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanged;
    TNotifyEvent OnDrawPoints;

    void Paint() override;

protected:
    void Loaded() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;

    virtual bool CanModify() { return true; }
    virtual int GetSliderValue() const { return FValue; }
    // Lays out the ruler, the thumb and the tick area again.
    virtual void Sized();
    virtual void RangeChanged() {}
    virtual void ThumbMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ThumbMouseMove(TShiftState Shift, int X, int Y);
    virtual void ThumbMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Change();
    virtual void Changed();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_TIMER, WMTimer)
        VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    void WMTimer(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMFocus(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void ImageChanged(TObject* Sender);

    void LoadDefaultImage(TSliderImage Index);
    void AdjustElements();
    void BuildRuler();
    TBitmap* ThumbImage() const;
    TBitmap* RulerImage() const;
    bool Vertical() const { return FOrientation == soVertical; }
    int ThumbLength() const;
    int BaseOffset() const;
    // Places the thumb at an offset, snapped to the value it stands for.
    void SetThumbOffset(int Offset);
    void MoveThumbToValue();
    TJumpMode JumpModeAt(const TPoint& Point) const;
    void TrackingStep();
    void StopTracking();
    void EndDrag(int X, int Y);
    int AxisOf(int X, int Y) const { return Vertical() ? Y : X; }
    // MaxValue - MinValue: up to 2^32 - 1, more than an int holds.
    Int64 Range() const { return Int64(FMaxValue) - FMinValue; }

    Byte FUserImages = 0;
    mutable Byte FPendingDefaults = 0; // default pictures not decoded yet
    std::array<std::unique_ptr<TBitmap>, 4> FImages;
    int FEdgeSize = 2;
    std::unique_ptr<TBitmap> FRuler;
    TPoint FRulerOrigin;
    TRect FThumbRect;
    bool FThumbDown = false;
    TNumThumbStates FNumThumbStates = 2;
    TRect FPointsRect;
    TSliderOrientation FOrientation = soHorizontal;
    TSliderOptions FOptions{soShowFocus, soShowPoints, soSmooth};
    TBevelCut FBevelStyle = bvNone;
    int FBevelWidth = 1;
    int FMinValue = 0;
    int FMaxValue = 100;
    int FIncrement = 10;
    int FValue = 0;
    int FHit = 0;
    bool FFocused = false;
    bool FSliding = false;
    bool FTracking = false;
    bool FTimerActive = false;
    TPoint FMousePos;
    TJumpMode FStartJump = jmNone;
    bool FReadOnly = false;
    bool FCreating = true;
};

class TKxSlider : public TKxCustomSlider
{
public:
    explicit TKxSlider(TComponent* AOwner) : TKxCustomSlider(AOwner) {}
};

class TKxCustomTrackBar;

// The images and their settings as one object of a track bar.
class TKxSliderImages : public TPersistent
{
public:
    explicit TKxSliderImages(TKxCustomSlider* Slider) : FSlider(Slider) {}

    TBitmap* HorzThumb() const { return FSlider->Image(siHThumb); }
    void SetHorzThumb(TBitmap* Value) { FSlider->SetImage(siHThumb, Value); }
    TBitmap* HorzRuler() const { return FSlider->Image(siHRuler); }
    void SetHorzRuler(TBitmap* Value) { FSlider->SetImage(siHRuler, Value); }
    TBitmap* VertThumb() const { return FSlider->Image(siVThumb); }
    void SetVertThumb(TBitmap* Value) { FSlider->SetImage(siVThumb, Value); }
    TBitmap* VertRuler() const { return FSlider->Image(siVRuler); }
    void SetVertRuler(TBitmap* Value) { FSlider->SetImage(siVRuler, Value); }
    TNumThumbStates NumThumbStates() const { return FSlider->NumThumbStates(); }
    void SetNumThumbStates(TNumThumbStates) {}
    int EdgeSize() const { return FSlider->EdgeSize(); }
    void SetEdgeSize(int) {}

private:
    TKxCustomSlider* FSlider;
};

class TKxCustomTrackBar : public TKxCustomSlider
{
public:
    explicit TKxCustomTrackBar(TComponent* AOwner);
    ~TKxCustomTrackBar() override;

    TKxSliderImages* Images() const { return FImages.get(); }

private:
    std::unique_ptr<TKxSliderImages> FImages;
};
