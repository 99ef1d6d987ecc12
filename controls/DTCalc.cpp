#include "controls/DTCalc.h"

#include "platform/TypInfo.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;

// A whole total, or -1 when it does not fit an int.
int Total(std::int64_t Value)
{
    return Value < INT_MIN || Value > INT_MAX ? -1 : static_cast<int>(Value);
}

} // namespace

void TDTCalc::SetStartTime(TDateTime Value)
{
    FStartTime = Value;
    Calculate();
}

void TDTCalc::SetEndTime(TDateTime Value)
{
    FEndTime = Value;
    Calculate();
}

void TDTCalc::Calculate()
{
    // Every total derives from the span rounded to the millisecond, so a span of 9 ms is 9 ms
    // and a day that floating point makes a hair short is still 86400 seconds.
    const double Span = (FEndTime - FStartTime) * double(MSecsPerDay);
    if (!std::isfinite(Span) || std::fabs(Span) >= 9.0e18) {
        FYears = FMonths = FDays = FHours = FMinutes = FSeconds = FMSecs = -1;
        return;
    }
    const std::int64_t MSecs = std::llround(Span);
    FMSecs = Total(MSecs);
    FSeconds = Total(MSecs / 1000);
    FMinutes = Total(MSecs / 60000);
    FHours = Total(MSecs / 3600000);
    FDays = Total(MSecs / MSecsPerDay);
    // An average month is 30.4375 days, an average year 365.25 days.
    FMonths = Total(MSecs / 2629800000);
    FYears = Total(MSecs / 31557600000);
}

namespace {

const bool DTCalcRegistered = RegisterClass<TDTCalc, TComponent>([](TProperties<TDTCalc>& P) {
    P.Add("StartTime", &TDTCalc::StartTime, &TDTCalc::SetStartTime);
    P.Add("EndTime", &TDTCalc::EndTime, &TDTCalc::SetEndTime);
    P.Add("Years", &TDTCalc::Years, &TDTCalc::SetNone);
    P.Add("Months", &TDTCalc::Months, &TDTCalc::SetNone);
    P.Add("Days", &TDTCalc::Days, &TDTCalc::SetNone);
    P.Add("Hours", &TDTCalc::Hours, &TDTCalc::SetNone);
    P.Add("Minutes", &TDTCalc::Minutes, &TDTCalc::SetNone);
    P.Add("Seconds", &TDTCalc::Seconds, &TDTCalc::SetNone);
    P.Add("MSecs", &TDTCalc::MSecs, &TDTCalc::SetNone);
});

} // namespace
