#pragma once

// Turns two points in time into elapsed totals: years, months, days, hours, minutes, seconds and
// milliseconds, each a total for the whole span (1.5 days is 1 day, 36 hours).

#include "platform/Classes.h"
#include "platform/System.h"

class TDTCalc : public TComponent
{
public:
    explicit TDTCalc(TComponent* AOwner) : TComponent(AOwner) {}

    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime Value);
    TDateTime EndTime() const { return FEndTime; }
    void SetEndTime(TDateTime Value);

    // -1 where the total does not fit an int.
    int Years() const { return FYears; }
    int Months() const { return FMonths; }
    int Days() const { return FDays; }
    int Hours() const { return FHours; }
    int Minutes() const { return FMinutes; }
    int Seconds() const { return FSeconds; }
    int MSecs() const { return FMSecs; }
    // The results are read-only; a design that sets one changes nothing.
    void SetNone(int /*Value*/) {}

    void Calculate();

private:
    TDateTime FStartTime = 0;
    TDateTime FEndTime = 0;
    int FYears = 0;
    int FMonths = 0;
    int FDays = 0;
    int FHours = 0;
    int FMinutes = 0;
    int FSeconds = 0;
    int FMSecs = 0;
};
