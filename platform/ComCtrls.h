#pragma once

// Common controls of the class library that the KX units drive: the progress bar and the
// up-down control.

#include "platform/Classes.h"
#include "platform/Controls.h"

#include <vector>

// A bar filled in proportion to Position between Min and Max. Position is kept inside
// Min..Max; a Min above Max (or Max below Min) is refused (EInvalidOperation).
class TProgressBar : public TCustomControl
{
public:
    explicit TProgressBar(TComponent* AOwner);

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }
    void StepIt() { SetPosition(FPosition + FStep); }
    void StepBy(int Delta) { SetPosition(FPosition + Delta); }

    void Paint() override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };
typedef TMethodPtr<void(TObject* Sender, TUDBtnType Button)> TUDClickEvent;

// Two arrow buttons that step Position between Min and Max by Increment. Pressing the upper
// (vertical) or right (horizontal) half steps up and reports btNext, the other half btPrev;
// OnClick comes after every press, also at a limit where Position cannot move.
class TCustomUpDown : public TCustomControl
{
public:
    explicit TCustomUpDown(TComponent* AOwner);
    ~TCustomUpDown() override;

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Clamped to Min..Max.
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);

    // The half that is held down, if any (for painting).
    bool NextDown() const { return FPressed == 1; }
    bool PrevDown() const { return FPressed == -1; }

    void Paint() override;

    TUDClickEvent OnClick;

protected:
    virtual void Click(TUDBtnType Button);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TUDBtnType ButtonAt(int X, int Y) const;
    void PaintHalf(const TRect& R, bool Down, TUDBtnType Button);

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    TUDOrientation FOrientation = udVertical;
    int FPressed = 0; // 1 next, -1 previous, 0 none
};

class TUpDown : public TCustomUpDown
{
public:
    explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// The item state of a custom-drawn part (CDIS_* bits, lowest first).
enum TCustomDrawStateItem {
    cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot,
    cdsMarked, cdsIndeterminate
};
typedef Set<TCustomDrawStateItem, cdsSelected, cdsIndeterminate> TCustomDrawState;
TCustomDrawState CustomDrawStateOf(unsigned ItemState);

// The system track bar: a thumb moved along a channel between Min and Max, with tick marks.
// Each paint asks the control itself (CN_NOTIFY, NM_CUSTOMDRAW, as the class library reflects
// it) first for the whole control and then, when it answers CDRF_NOTIFYITEMDRAW, for each part
// in the order tics, channel, thumb; a part answered with CDRF_SKIPDEFAULT is not drawn.
// Position moves by LineSize with the arrow keys and the wheel, by PageSize with Page Up/Down
// and a click beside the thumb, and follows the dragged thumb; OnChange comes after each real
// change of Position.
class TTrackBar : public TCustomControl
{
public:
    explicit TTrackBar(TComponent* AOwner);

    int Min() const { return FMin; }
    // A Min above Max (or Max below Min) is ignored.
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Kept inside Min..Max.
    void SetPosition(int Value);
    int Frequency() const { return FFrequency; }
    void SetFrequency(int Value);
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value) { FLineSize = Value; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value) { FPageSize = Value; }
    int ThumbLength() const { return FThumbLength; }
    // At least 4 pixels.
    void SetThumbLength(int Value);
    bool SliderVisible() const { return FSliderVisible; }
    void SetSliderVisible(bool Value);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    // Turning the bar swaps its width and height, as the class library does.
    void SetOrientation(TTrackBarOrientation Value);
    TTickMark TickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    // A tick of its own at Value (tsManual shows these and the two ends).
    void SetTick(int Value);

    // The parts' rectangles in client coordinates, as the paint uses them.
    TRect ChannelRect() const;
    TRect ThumbRect() const;
    TRect TicsRect() const;
    // The positions that carry a tick, Min and Max included (none for tsNone).
    std::vector<int> TickPositions() const;
    // The pixel along the channel of a position.
    int PixelOf(int Value) const;

    TNotifyEvent OnChange;

    void Paint() override;

protected:
    virtual void Changed();
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WMMouseWheel(TMessage& Message);
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_MOUSEWHEEL, WMMouseWheel)
    END_MESSAGE_MAP(TCustomControl)

private:

    // Sends one NM_CUSTOMDRAW and returns the answer.
    LRESULT Notify(Cardinal Stage, std::uintptr_t Part, const TRect& R, unsigned State);
    void PaintPart(std::uintptr_t Part, LRESULT WholeAnswer);
    void DrawTics();
    void DrawChannel();
    void DrawThumb();
    bool Horizontal() const { return FOrientation == trHorizontal; }
    int ThumbBreadth() const;
    int ChannelStart() const;
    int ChannelEnd() const;
    int ThumbTop() const;
    int ValueAt(int X, int Y) const;

    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    int FFrequency = 1;
    int FLineSize = 1;
    int FPageSize = 2;
    int FThumbLength = 20;
    bool FSliderVisible = true;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickMark FTickMarks = tmBottomRight;
    TTickStyle FTickStyle = tsAuto;
    std::vector<int> FTicks;
    bool FDragging = false;
    int FDragOffset = 0;
};

// Moves the bytes of a rich edit's stream; a subclass may translate them on the way.
class TConversion : public TObject
{
public:
    // Reads up to BufSize bytes of Stream into Buffer; the count read.
    virtual int ConvertReadStream(TStream* Stream, char* Buffer, int BufSize);
    // Writes BufSize bytes of Buffer to Stream; the count written.
    virtual int ConvertWriteStream(TStream* Stream, const char* Buffer, int BufSize);
};
