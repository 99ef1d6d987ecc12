#pragma once

// A panel showing the time, digitally or as a dial, that raises OnAlarm once a day at the
// alarm time. It ticks every 450 ms on its own TKxTimer (the tick runs on the main thread),
// repaints only the cells or hands that changed, and checks the alarm on every tick and when
// the wall clock is set (WM_TIMECHANGE).
//
// Alarm: armed while the time of day is before the alarm time (an alarm at 00:00:00 is armed
// all day); it fires on the first check inside the alarm minute (from the alarm second on)
// and then waits for the next day. Setting the alarm to a time already passed today waits for
// tomorrow.

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/SysUtils.h"

class TKxTimer;

enum TShowClock { scDigital, scAnalog };

// The time the clock shows; Hour is kept modulo 12.
struct TKxClockTime
{
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
};

// Sender and the time, which the handler may change (tests and other clocks inject time).
typedef TMethodPtr<void(TObject* Sender, TDateTime& Time)> TKxGetTimeEvent;

class TKxClock : public TCustomPanel
{
public:
    explicit TKxClock(TComponent* AOwner);
    ~TKxClock() override;

    bool AlarmEnabled() const { return FAlarmEnabled; }
    void SetAlarmEnabled(bool Value) { FAlarmEnabled = Value; }
    // EConvertError "'h:m:s' is not a valid time" when the new element makes no time of day;
    // the alarm stays as it was.
    Byte AlarmHour() const { return GetAlarmElement(1); }
    void SetAlarmHour(Byte Value) { SetAlarmElement(1, Value); }
    Byte AlarmMinute() const { return GetAlarmElement(2); }
    void SetAlarmMinute(Byte Value) { SetAlarmElement(2, Value); }
    Byte AlarmSecond() const { return GetAlarmElement(3); }
    void SetAlarmSecond(Byte Value) { SetAlarmElement(3, Value); }
    TDateTime AlarmTime() const { return FAlarm; }
    // Keeps the time of day only, then re-arms.
    void SetAlarmTime(TDateTime Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TColor DotsColor() const { return FDotsColor; }
    void SetDotsColor(TColor Value);
    TShowClock ShowMode() const { return FShowMode; }
    void SetShowMode(TShowClock Value);
    bool ShowSeconds() const { return FShowSeconds; }
    void SetShowSeconds(bool Value);
    bool TwelveHour() const { return FTwelveHour; }
    void SetTwelveHour(bool Value);
    bool LeadingZero() const { return FLeadingZero; }
    void SetLeadingZero(bool Value);

    TNotifyEvent OnAlarm;
    TKxGetTimeEvent OnGetTime;

    // Time(), or what OnGetTime makes of it; every display and alarm decision reads it.
    virtual TDateTime GetSystemTime();
    // Invalidates, re-fits the font when AutoSize and paints at once.
    void UpdateClock();
    // The tick (the owned timer's handler): paints what changed, then checks the alarm.
    void TimerExpired(TObject* Sender);
    // Armed: the alarm may still fire today.
    bool AlarmArmed() const { return FAlarmWait; }
    // The owned timer (for the program's own inspection; the clock keeps it running).
    TKxTimer* Timer() const { return FTimer; }

    void Paint() override;

protected:
    void Loaded() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void CreateWnd() override;
    void DestroyWindowHandle() override;
    virtual void Alarm();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged)
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(WM_TIMECHANGE, WMTimeChange)
    END_MESSAGE_MAP(TCustomPanel)

private:
    void CMCtl3DChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void WMTimeChange(TMessage& Message);
    bool FormatSettingsChanged(TMessage& Message);

    Byte GetAlarmElement(int Index) const;
    void SetAlarmElement(int Index, Byte Value);
    void ReArm();
    void CheckAlarm();
    bool InAlarmWindow(TDateTime Now) const;
    void HookMainWindow();
    void UnhookMainWindow();
    void FitFont(const TRect& Rect);
    void UpdateClockRect();

    // Painting: the digital cells, the dial face and hands.
    void PaintDigital(TCanvas* C, const TRect& Rect, bool Update);
    void PaintAnalog(TCanvas* C, bool Update);
    void PaintFace(TCanvas* C);
    void PaintHand(TCanvas* C, int Position, int SidePercent, int TipPercent, int TailPercent);
    void PaintSecondHand(TCanvas* C, int Position);
    TPoint DialPoint(int Index, int Percent) const;
    TRect DigitalRect() const;

    TKxTimer* FTimer = nullptr;
    bool FAutoSize = false;
    TShowClock FShowMode = scDigital;
    bool FTwelveHour = false;
    bool FLeadingZero = true;
    bool FShowSeconds = true;
    TDateTime FAlarm = 0;
    bool FAlarmEnabled = false;
    bool FHooked = false;
    TColor FDotsColor = TColor(0x808000);
    bool FAlarmWait = true;
    TKxClockTime FDisplayTime;
    TRect FClockRect;
    int FClockRadius = 0;
    TPoint FClockCenter;
};
