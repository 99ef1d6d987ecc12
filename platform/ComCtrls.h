#pragma once

// Common controls of the class library that the KX units drive: the progress bar.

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
