#pragma once

// Common controls of the class library that the KX units drive: the progress bar and the
// up-down control.

#include "platform/Classes.h"
#include "platform/Controls.h"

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
