#include "forms/Stat.h"

#include "console/Interface.h"
#include "store/Data.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

int Scaled(int Value, double Scale)
{
    return static_cast<int>(Value * Scale); // toward zero, as every layout value
}

// Digits Count of Line from character Index (1-based), or 0 when they are not all digits.
int FieldOf(const AnsiString& Line, int Index, int Count)
{
    const std::string Text = Line.SubString(Index, Count).StdString();
    if (static_cast<int>(Text.size()) != Count)
        return 0;
    int Value = 0;
    for (const char Ch : Text) {
        if (Ch < '0' || Ch > '9')
            return 0;
        Value = Value * 10 + (Ch - '0');
    }
    return Value;
}

// MMSS as seconds.
int SecondsOfMmss(int Mmss)
{
    return Mmss / 100 * 60 + Mmss % 100;
}

AnsiString HourMinute(int Minutes)
{
    return ZeroPad(2, Minutes / 60) + ":" + ZeroPad(2, Minutes % 60);
}

} // namespace

TChartScreen CurrentChartScreen()
{
    TChartScreen Result;
    Result.Width = Screen->Width();
    Result.Height = Screen->Height();
    Result.SX = LayoutScaleX;
    Result.SY = ScreenScaleY;
    return Result;
}

TChartGeometry ChartGeometry(const TChartScreen& Screen, TChartPeriod Period, int ImageWidth,
                             int ImageHeight, int DaysInMonth)
{
    const double SX = Screen.SX;
    const double SY = Screen.SY;
    TChartGeometry G;
    G.Unit = Scaled(8, SY);
    G.Y0 = ImageHeight - Scaled(Screen.Width == 640 ? 30 : 40, SY);
    G.ChartWidth = Scaled(780, SX);
    G.PlaceWidth = Scaled(768, SX);
    G.X0 = Scaled(10, SX) + (ImageWidth - (Scaled(20, SX) + G.ChartWidth));
    G.AxisHeight = 60 * G.Unit + 1;
    switch (Period) {
    case cpYear:
        G.Cell = Scaled(35, SX);
        G.Gap = Scaled(30, SX);
        G.AxisLength = 12 * (G.Cell + G.Gap) + 1;
        break;
    case cpMonth:
        G.Cell = Scaled(15, SX);
        G.Gap = Scaled(10, SX);
        G.AxisLength = DaysInMonth * (G.Cell + G.Gap) + 1;
        break;
    case cpDay:
        G.Cell = Scaled(32, SX);
        G.AxisLength = 24 * G.Cell + 1;
        break;
    case cpHour:
        G.Cell = Scaled(13, SX);
        G.AxisLength = 60 * G.Cell + 1;
        break;
    }
    return G;
}

int CurrentToPixels(const TChartScreen& Screen, int Value)
{
    int K = 22;
    switch (Screen.Height) {
    case 1200: K = 18; break;
    case 1024: K = 20; break;
    case 864: K = 21; break;
    case 600: K = 25; break;
    case 480: K = 28; break;
    default: break;
    }
    return static_cast<int>(std::sqrt(static_cast<double>(std::max(Value, 0))) * K * Screen.SY);
}

int CurrentValue(int Unit, int Hundredths)
{
    return static_cast<int>(static_cast<long long>(Unit) * Hundredths / 100);
}

TColor TypeColor(int TypeCode)
{
    static const TColor Colors[] = {clRed, clLime, clYellow, clFuchsia, clAqua};
    return TypeCode >= 0 && TypeCode < 5 ? Colors[TypeCode] : clSilver;
}

TRect TreatmentBlockRect(const TChartScreen& Screen, const TChartGeometry& Geometry,
                         TChartPeriod Period, const AnsiString& Line)
{
    const int Mean = FieldOf(Line, 1, 4);
    const int Month = FieldOf(Line, 9, 2);
    const int Day = FieldOf(Line, 11, 2);
    const int Start = FieldOf(Line, 13, 2) * 3600 + FieldOf(Line, 15, 2) * 60 + FieldOf(Line, 17, 2);
    const int Duration = SecondsOfMmss(FieldOf(Line, 20, 4));
    const int Pitch = Geometry.Cell + Geometry.Gap;

    int X = 0;
    int Width = Geometry.Cell;
    if (Period == cpYear) {
        X = (std::max(Month, 1) - 1) * Pitch + Geometry.Gap / 2;
    } else if (Period == cpMonth) {
        X = (std::max(Day, 1) - 1) * Pitch + Geometry.Gap / 2;
    } else {
        // Fractions of a pixel per second: whole pixels would put every treatment at 0.
        const double PerSecond = Geometry.PlaceWidth / 86400.0;
        X = static_cast<int>(Start * PerSecond);
        Width = static_cast<int>(Duration * PerSecond);
    }
    Width = std::max(Width, Scaled(10, Screen.SX));
    const int Height = std::max(CurrentToPixels(Screen, CurrentValue(Geometry.Unit, Mean)),
                                Scaled(10, Screen.SY));
    return TRect(Geometry.X0 + X, Geometry.Y0 - Height, Geometry.X0 + X + Width, Geometry.Y0);
}

AnsiString HourAxisLabel(int Hour, int Shift, int Minute)
{
    int Label = Shift + Minute;
    if (Label < 0) {
        Label += 60;
        Hour = Hour - 1 < 0 ? Hour - 1 + 24 : Hour - 1;
    } else if (Label >= 60) {
        Label -= 60;
        Hour = Hour + 1 == 24 ? 0 : Hour + 1;
    }
    return ZeroPad(2, Hour) + ":" + ZeroPad(2, Label);
}

std::vector<TDayWindow> HourWindows(int Hour, int Shift)
{
    constexpr int LookBack = 100;
    constexpr int DayMinutes = 24 * 60;
    const int Start = Hour * 60 + Shift; // minutes from the chosen day's midnight
    const int First = Start - LookBack;
    const int Last = Start + 60;
    std::vector<TDayWindow> Result;
    for (int Day = -1; Day <= 1; ++Day) {
        const int DayStart = Day * DayMinutes;
        const int From = std::max(First, DayStart);
        const int To = std::min(Last, DayStart + DayMinutes - 1);
        if (From <= To)
            Result.push_back({Day, HourMinute(From - DayStart), HourMinute(To - DayStart)});
    }
    return Result;
}

int StartOffset(int WindowStartSeconds, int TreatmentStartSeconds)
{
    constexpr int Day = 86400;
    int Offset = TreatmentStartSeconds - WindowStartSeconds;
    if (Offset > Day / 2)
        Offset -= Day;
    else if (Offset < -Day / 2)
        Offset += Day;
    return Offset;
}

TCurve TreatmentCurve(const TChartScreen& Screen, const std::vector<TCurveSample>& Samples,
                      int OffsetSeconds, int ChartWidth, int Unit)
{
    const double PerSecond = ChartWidth / 3600.0;
    const int OffsetPixels = static_cast<int>(OffsetSeconds * PerSecond);
    TCurve Curve;
    // The start, at zero current, is the first point of the line.
    TPoint Last(OffsetPixels, CurrentToPixels(Screen, 0));
    bool Inside = Last.X >= 0 && Last.X <= ChartWidth;
    Curve.Reached = Inside;
    Curve.Steps.push_back({true, TPoint(std::max(Last.X, 0), Last.Y)});
    for (const TCurveSample& Sample : Samples) {
        const TPoint Point(static_cast<int>(Sample.Elapsed * PerSecond) + OffsetPixels,
                           CurrentToPixels(Screen, CurrentValue(Unit, Sample.Current)));
        if (Point.X < 0) {
            Last = Point;
            continue;
        }
        if (Point.X > ChartWidth)
            break;
        if (!Inside) {
            // Enter at the left edge, between the last point outside and this one.
            const double Share = -static_cast<double>(Last.X) / (Point.X - Last.X);
            const int Height = Last.Y + static_cast<int>((Point.Y - Last.Y) * Share);
            Curve.Steps.push_back({true, TPoint(0, Height)});
            Inside = true;
            Curve.Reached = true;
        }
        Curve.Steps.push_back({false, Point});
        Last = Point;
    }
    return Curve;
}
