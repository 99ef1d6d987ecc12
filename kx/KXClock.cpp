/*
 * Draws a panel clock, digital or analog, and fires OnAlarm once a day at a set time of day. Paint
 * draws everything. A 450 ms timer calls TimerExpired, which repaints only what differs from
 * FDisplayTime (the hour modulo 12, minute and second last drawn) and then checks the alarm. The
 * analog face scales a fixed table of 60 dial points to FClockRect, which layout keeps round on
 * screen; PaintFace must set FClockCenter and FClockRadius before any hand is drawn. All times
 * come from GetSystemTime, so an OnGetTime handler can replace them.
 */
#include "kx/KXClock.h"

#include "kx/KxTimer.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Under a second, so each change of the second gets at least one tick and is painted on time.
constexpr unsigned TickInterval = 450;
// Fixed-point scale of the dial table: a point 8000 units out lies on the radius, and DialPoint
// divides by this again.
constexpr int DialScale = 8000;

// The 60 minute marks of the dial, scaled by 8000, y pointing down; the vertical coordinate
// corrected once for screens whose pixels are not square.
struct TDialPoints
{
    std::array<TPoint, 60> Points;

    TDialPoints()
    {
        const double Pi = 3.14159265358979323846;
        for (int I = 0; I < 60; ++I) {
            // I*6 degrees in radians; I=15 gives pi/2, and after truncation the point is (8000,
            // 0).
            const double Angle = I * 6 * Pi / 180;
            Points[I] = TPoint(int(std::trunc(DialScale * std::sin(Angle))),
                               int(std::trunc(-DialScale * std::cos(Angle))));
        }
        // The table the dial was designed with: the vertical and left ends one short.
        Points[0].Y = -7999;
        Points[30].Y = 7999;
        Points[45].X = -7999;
        // Applied to Y only, after the overrides: with ratio 1.2 the top mark (0,-7999) becomes
        // (0,-9598).
        const double Ratio = DensityRatio();
        for (TPoint& P : Points)
            P.Y = int(std::trunc(P.Y * Ratio));
    }

    // Vertical to horizontal pixel density; square pixels when the screen cannot say.
    static double DensityRatio() { return Screen->PixelDensityRatio(); }
};

// Built on the first call and shared afterwards; the constructor calls it so the table is ready
// before any paint.
const TDialPoints& Dial()
{
    static const TDialPoints Table;
    return Table;
}

// Keeps only the fraction of the day: 45000.5 becomes 0.5, noon. Alarm and display compare such
// fractions.
double TimeOfDay(TDateTime Value)
{
    return Value - std::floor(Value);
}

// DotsColor lightened for the top-left edge of the 3-D hour marks.
TColor LightColor(TColor Color)
{
    const int RGBValue = ColorToRGB(Color);
    const int Components[3] = {GetRValue(RGBValue), GetGValue(RGBValue), GetBValue(RGBValue)};
    // A component already at full strength cannot get lighter, so the system highlight colour is
    // used instead.
    if (std::any_of(std::begin(Components), std::end(Components), [](int C) { return C == 255; }))
        return clBtnHighlight;
    int Light[3];
    for (int I = 0; I < 3; ++I) {
        const int C = Components[I];
        // Black stays black, 192 jumps to full and anything else gains 127 up to 255:
        // RGB(128,0,64) gives RGB(255,0,191), and RGB(192,192,192) gives white.
        Light[I] = C == 0 ? 0 : C == 192 ? 255 : std::min(C + 127, 255);
    }
    return TColor(RGB(Light[0], Light[1], Light[2]));
}

} // namespace

TKxClock::TKxClock(TComponent* AOwner) : TCustomPanel(AOwner)
{
    Dial();
    // Only a start value: CMTextChanged ignores caption changes and nothing paints the caption.
    SetCaption(TimeToStr(Time()));
    TControlStyle Style = ControlStyle();
    Style >> csSetCaption;
    Style >> csReplicatable;
    SetControlStyle(Style);
    SetBevelInner(bvLowered);
    SetBevelOuter(bvRaised);
    // Owned by the clock and deleted in the destructor; each tick runs TimerExpired.
    FTimer = new TKxTimer(this);
    FTimer->SetInterval(TickInterval);
    FTimer->SetOnTimer(TNotifyEvent(this, &TKxClock::TimerExpired));
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Word MSec = 0;
    DecodeTime(Time(), Hour, Minute, Second, MSec);
    // Starts from the current time. Every TKxClockTime keeps the hour modulo 12, and both paint
    // paths compare against that form.
    FDisplayTime = TKxClockTime{Word(Hour % 12), Minute, Second};
}

TKxClock::~TKxClock()
{
    // The FHooked guard makes this harmless when DestroyWindowHandle has already unhooked.
    UnhookMainWindow();
    // The timer goes first, so no tick reaches a half-destroyed clock.
    delete FTimer;
    FTimer = nullptr;
}

void TKxClock::Loaded()
{
    TCustomPanel::Loaded();
    // The alarm time is set while loading, so the wait flag is computed again once all properties
    // are in.
    ReArm();
}

void TKxClock::CreateWnd()
{
    TCustomPanel::CreateWnd();
    // CreateWnd may run again when the window is recreated; HookMainWindow's guard keeps it to one
    // hook.
    if (!ComponentState().Contains(csDesigning))
        HookMainWindow();
}

void TKxClock::DestroyWindowHandle()
{
    UnhookMainWindow();
    TCustomPanel::DestroyWindowHandle();
}

void TKxClock::HookMainWindow()
{
    // FHooked prevents a second hook, and there is nothing to hook without an Application.
    if (FHooked || !Application)
        return;
    Application->HookMainWindow(TWindowHook(this, &TKxClock::FormatSettingsChanged));
    FHooked = true;
}

void TKxClock::UnhookMainWindow()
{
    if (!FHooked)
        return;
    if (Application)
        Application->UnhookMainWindow(TWindowHook(this, &TKxClock::FormatSettingsChanged));
    FHooked = false;
}

bool TKxClock::FormatSettingsChanged(TMessage& Message)
{
    // A settings change can alter the time separator and the AM/PM strings. The face is repainted
    // and, with AutoSize, the font is refitted; returning false leaves the message unhandled.
    if (Message.Msg == WM_WININICHANGE) {
        Invalidate();
        if (FAutoSize)
            Realign();
    }
    return false;
}

TDateTime TKxClock::GetSystemTime()
{
    TDateTime Result = Time();
    // OnGetTime may overwrite Result; every displayed and compared time passes through here.
    if (OnGetTime)
        OnGetTime(this, Result);
    return Result;
}

void TKxClock::Alarm()
{
    if (OnAlarm)
        OnAlarm(this);
}

void TKxClock::UpdateClock()
{
    // Realign lets AutoSize refit the font, and Update then paints at once instead of waiting for
    // a paint message.
    Invalidate();
    if (FAutoSize)
        Realign();
    Update();
}

void TKxClock::SetAlarmTime(TDateTime Value)
{
    // Only the time of day is stored: 2.75 stores 0.75, 18:00.
    FAlarm = TimeOfDay(Value);
    ReArm();
}

Byte TKxClock::GetAlarmElement(int Index) const
{
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Word MSec = 0;
    DecodeTime(FAlarm, Hour, Minute, Second, MSec);
    // Index 1, 2 and 3 select the hour, minute and second of the alarm; any other index reads as
    // 0.
    switch (Index) {
    case 1:
        return Byte(Hour);
    case 2:
        return Byte(Minute);
    case 3:
        return Byte(Second);
    default:
        return 0;
    }
}

void TKxClock::SetAlarmElement(int Index, Byte Value)
{
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Word MSec = 0;
    DecodeTime(FAlarm, Hour, Minute, Second, MSec);
    if (Index == 1)
        Hour = Value;
    else if (Index == 2)
        Minute = Value;
    else if (Index == 3)
        Second = Value;
    // Checked before encoding, so FAlarm stays unchanged. An hour of 24 with minute 30 raises an
    // error with the unpadded text '24:30:0' and the current separator.
    if (Hour >= 24 || Minute >= 60 || Second >= 60) {
        const AnsiString Sep(TimeSeparator);
        throw EConvertError(Format("'%s' is not a valid time",
                                   {IntToStr(Hour) + Sep + IntToStr(Minute) + Sep + IntToStr(Second)}));
    }
    // Milliseconds are dropped, so the alarm always falls on a whole second.
    FAlarm = EncodeTime(Hour, Minute, Second, 0);
    ReArm();
}

void TKxClock::ReArm()
{
    // May fire only while the time of day is still before the alarm. An alarm at 07:30 set at
    // 09:00 waits until after midnight. An alarm at 0 is never later than now, so it stays armed.
    FAlarmWait = TimeOfDay(GetSystemTime()) < FAlarm || FAlarm == 0;
}

bool TKxClock::InAlarmWindow(TDateTime Now) const
{
    Word AH = 0;
    Word AM = 0;
    Word AS = 0;
    Word MSec = 0;
    DecodeTime(FAlarm, AH, AM, AS, MSec);
    Word H = 0;
    Word M = 0;
    Word S = 0;
    DecodeTime(TimeOfDay(Now), H, M, S, MSec);
    // Same hour and minute, and at or past the alarm second. For 07:30:20, 07:30:45 matches and
    // 07:31:00 does not, so the window lasts to the end of the alarm minute.
    return H == AH && M == AM && AS <= S && S <= AS + 60;
}

void TKxClock::CheckAlarm()
{
    // Inside the window the alarm fires once and FAlarmWait stays false until the window ends;
    // outside it, ReArm decides again.
    if (FAlarmEnabled && InAlarmWindow(GetSystemTime())) {
        if (FAlarmWait) {
            FAlarmWait = false;
            Alarm();
        }
        return;
    }
    ReArm();
}

void TKxClock::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Turning AutoSize off keeps the fitted font; turning it on refits at once.
    if (Value) {
        Invalidate();
        Realign();
    }
}

void TKxClock::SetDotsColor(TColor Value)
{
    if (Value == FDotsColor)
        return;
    FDotsColor = Value;
    Invalidate();
}

void TKxClock::SetShowMode(TShowClock Value)
{
    if (Value == FShowMode)
        return;
    FShowMode = Value;
    Invalidate();
}

void TKxClock::SetShowSeconds(bool Value)
{
    if (Value == FShowSeconds)
        return;
    FShowSeconds = Value;
    Invalidate();
    // FitFont's sample includes ":ss" only when seconds are shown, so the font is refitted.
    if (FAutoSize)
        Realign();
}

void TKxClock::SetTwelveHour(bool Value)
{
    if (Value == FTwelveHour)
        return;
    FTwelveHour = Value;
    Invalidate();
    // The AM/PM text widens FitFont's sample, so the font is refitted.
    if (FAutoSize)
        Realign();
}

void TKxClock::SetLeadingZero(bool Value)
{
    if (Value == FLeadingZero)
        return;
    FLeadingZero = Value;
    // No refit: FitFont measures five hour and minute cells whether or not there is a leading
    // zero.
    Invalidate();
}

void TKxClock::CMCtl3DChanged(TMessage& Message)
{
    TCustomPanel::Dispatch(Message);
    // Ctl3D decides whether PaintFace draws raised marks, so only the analog face changes.
    if (FShowMode == scAnalog)
        Invalidate();
}

void TKxClock::CMTextChanged(TMessage& /*Message*/)
{
    // The caption is never painted.
}

void TKxClock::CMFontChanged(TMessage& Message)
{
    TCustomPanel::Dispatch(Message);
    Invalidate();
    if (FAutoSize)
        Realign();
}

void TKxClock::WMTimeChange(TMessage& Message)
{
    // A changed system clock may jump into or past the alarm window, so the alarm is checked now
    // rather than on the next tick.
    TCustomPanel::Dispatch(Message);
    Invalidate();
    CheckAlarm();
}

// ---- Layout -------------------------------------------------------------------------------------

void TKxClock::AlignControls(TControl* AControl, TRect& Rect)
{
    TCustomPanel::AlignControls(AControl, Rect);
    // With AutoSize the font is fitted to the aligned rectangle; the clock rectangle is recomputed
    // on every alignment.
    if (FAutoSize)
        FitFont(Rect);
    UpdateClockRect();
}

void TKxClock::FitFont(const TRect& Rect)
{
    const int AvailableHeight = Rect.Height() - 4;
    const int AvailableWidth = Rect.Width() - 30;
    if (AvailableHeight < 1 || AvailableWidth < 1)
        return;
    // Five cells stand for h:mm and three more for :ss. With TwelveHour, a space and the wider of
    // the AM and PM strings follow.
    AnsiString Sample = "88888";
    if (FShowSeconds)
        Sample += "888";
    if (FTwelveHour) {
        TBitmap Measure;
        Measure.Canvas()->Font()->Assign(Font());
        const bool AmWider = Measure.Canvas()->TextWidth(TimeAMString) >
                             Measure.Canvas()->TextWidth(TimePMString);
        Sample += " " + (AmWider ? TimeAMString : TimePMString);
    }
    TBitmap Measure;
    TCanvas* const C = Measure.Canvas();
    C->Font()->Assign(Font());
    // Measuring at height 1000 lets the wanted height scale linearly from the width.
    C->Font()->SetHeight(1000);
    const int SampleWidth = std::max(C->TextWidth(Sample), 1);
    // Takes the smaller of the width-limited and height-limited heights. A 200x50 rect leaves 170
    // by 46; a sample 5000 wide gives 34 against 36, so the height is 34.
    Font()->SetHeight(std::min(1000 * AvailableWidth / SampleWidth, AvailableHeight * 4 / 5));
}

void TKxClock::UpdateClockRect()
{
    TRect R = ClientRect();
    // One pixel more than DigitalRect, so the dial keeps a gap inside the bevels.
    int Inset = BorderWidth() + 1;
    if (BevelOuter() != bvNone)
        Inset += BevelWidth();
    if (BevelInner() != bvNone)
        Inset += BevelWidth();
    InflateRect(R, -Inset, -Inset);
    // Round on screen: shorten the side that is too long for the other and centre it.
    const double Ratio = TDialPoints::DensityRatio();
    // Ratio 1 and a 200x100 rectangle: the wanted height 200 is not below 100, so the width
    // becomes 100 and Left moves in by 50.
    const int WantedHeight = int(R.Width() * Ratio);
    if (WantedHeight < R.Height()) {
        const int Cut = R.Height() - WantedHeight;
        R.Top += Cut / 2;
        R.Bottom = R.Top + WantedHeight;
    } else {
        const int WantedWidth = int(R.Height() / Ratio);
        const int Cut = R.Width() - WantedWidth;
        R.Left += Cut / 2;
        R.Right = R.Left + WantedWidth;
    }
    FClockRect = R;
}

// ---- Painting -----------------------------------------------------------------------------------

TRect TKxClock::DigitalRect() const
{
    // The area inside the border and both bevels, where timer updates place the digital cells.
    TRect R = ClientRect();
    int Inset = BorderWidth();
    if (BevelOuter() != bvNone)
        Inset += BevelWidth();
    if (BevelInner() != bvNone)
        Inset += BevelWidth();
    InflateRect(R, -Inset, -Inset);
    return R;
}

void TKxClock::Paint()
{
    TCanvas* const C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    const auto Bevel = [&](TBevelCut Cut) {
        if (Cut == bvNone)
            return;
        const TColor Top = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor Bottom = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
        Frame3D(C, R, Top, Bottom, BevelWidth());
    };
    Bevel(BevelOuter());
    InflateRect(R, -BorderWidth(), -BorderWidth());
    Bevel(BevelInner());
    C->Font()->Assign(Font());
    C->Pen()->SetColor(Font()->Color());
    // Update false repaints everything and resets FDisplayTime.
    if (FShowMode == scDigital)
        PaintDigital(C, R, false);
    else
        PaintAnalog(C, false);
}

// Sets the same brush, font and pen as Paint, then paints only the changes and checks the alarm on
// every tick.
void TKxClock::TimerExpired(TObject* /*Sender*/)
{
    TCanvas* const C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->Font()->Assign(Font());
    C->Pen()->SetColor(Font()->Color());
    if (FShowMode == scDigital)
        PaintDigital(C, DigitalRect(), true);
    else
        PaintAnalog(C, true);
    CheckAlarm();
}

void TKxClock::PaintDigital(TCanvas* C, const TRect& Rect, bool Update)
{
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Word MSec = 0;
    const TDateTime Now = GetSystemTime();
    DecodeTime(TimeOfDay(Now), Hour, Minute, Second, MSec);
    // Hour as shown: in 12-hour mode 13..23 become 1..11 and 0 becomes 12. It decides whether the
    // hour takes one cell or two.
    Word Hour24 = Hour;
    const TKxClockTime New{Word(Hour % 12), Minute, Second};
    if (FTwelveHour) {
        if (Hour24 > 12)
            Hour24 -= 12;
        else if (Hour24 == 0)
            Hour24 = 12;
    }
    // A new hour can change the cell count and the AM/PM text, so the whole control is repainted.
    // The bool parameter hides the member Update, hence the qualified call.
    if (Update && New.Hour != FDisplayTime.Hour) {
        Invalidate();
        TCustomPanel::Update();
        return;
    }
    AnsiString Fmt = FLeadingZero ? "hh:mm" : "h:mm";
    if (FShowSeconds)
        Fmt += ":ss";
    if (FTwelveHour)
        Fmt += " ampm";
    const AnsiString Text = FormatDateTime(Fmt, TimeOfDay(Now));
    int Digits = Hour24 < 10 && !FLeadingZero ? 4 : 5;
    if (FShowSeconds)
        Digits += 3;
    // The rest after the cells, leading space included: for 9:05:07 PM with seconds, Digits is 7
    // and AmPm is " PM".
    const AnsiString AmPm = Text.SubString(Digits + 1, Text.Length() - Digits);

    // Every character gets a cell as wide as an 8, so digits do not shift as they change.
    const int CellWidth = C->TextWidth("8");
    const int CellHeight = C->TextHeight("8");
    const int Total = C->TextWidth(AmPm) + Digits * CellWidth;
    const int Left = (Rect.Left + Rect.Right - Total) / 2;
    const int Top = (Rect.Top + Rect.Bottom - CellHeight) / 2;
    // In 9:05:07 the cells are 9 : 0 5 : 0 7, so minutes start at cell 3 and seconds at 6. A
    // two-digit hour moves both one cell right.
    const int FirstMinuteCell = Digits == 4 || Digits == 7 ? 3 : 4;
    const int FirstSecondCell = FirstMinuteCell + 3;
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    SetBkMode(C, TRANSPARENT);
    SetTextColor(C, ColorToRGB(C->Font()->Color()));
    for (int Cell = 1; Cell <= Digits; ++Cell) {
        // A tick redraws minute cells only on a new minute and second cells only on a new second.
        // Hour cells are skipped because an hour change took the full path above; without seconds,
        // the second cells lie past Digits.
        if (Update) {
            const bool SecondCell = Cell >= FirstSecondCell && Cell <= FirstSecondCell + 1;
            const bool MinuteCell = Cell >= FirstMinuteCell && Cell <= FirstMinuteCell + 1;
            if (!(SecondCell && New.Second != FDisplayTime.Second) &&
                !(MinuteCell && New.Minute != FDisplayTime.Minute))
                continue;
        }
        TRect CellRect(Left + (Cell - 1) * CellWidth, Top, Left + Cell * CellWidth,
                       Top + CellHeight);
        // Text is drawn transparent, so the old glyph is cleared with the brush first.
        if (Update)
            C->FillRect(CellRect);
        DrawText(C, Text.SubString(Cell, 1), 1, &CellRect, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    // AM/PM changes only with the hour, so ticks never redraw it.
    if (!Update && !AmPm.IsEmpty()) {
        TRect AmPmRect(Left + Digits * CellWidth, Top, Rect.Right, Top + CellHeight);
        DrawText(C, AmPm, -1, &AmPmRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    }
    FDisplayTime = New;
}

TPoint TKxClock::DialPoint(int Index, int Percent) const
{
    // Wraps into 0..59: -15 becomes 45 and 75 becomes 15.
    const TPoint& P = Dial().Points[((Index % 60) + 60) % 60];
    // Scaled from table units to the radius, then to Percent: radius 100, index 15 (8000, 0) and
    // 80 percent give the centre plus (80, 0).
    return TPoint(FClockCenter.X + int(std::lround(double(P.X) * FClockRadius / DialScale *
                                                   Percent / 100)),
                  FClockCenter.Y + int(std::lround(double(P.Y) * FClockRadius / DialScale *
                                                   Percent / 100)));
}

void TKxClock::PaintFace(TCanvas* C)
{
    const int HorzRes = std::max(Screen ? Screen->Width() : 1024, 1);
    // Marks follow the clock's share of the screen width: a 200-pixel clock on a 1000-pixel screen
    // gets 5-pixel marks, never fewer than 2.
    const int MarkWidth = std::max(FClockRect.Width() * 25 / HorzRes, 2);
    const int MarkHeight = std::max(int(MarkWidth * TDialPoints::DensityRatio()), 1);
    // Half a mark is kept free so edge marks stay inside FClockRect. Radius and centre are stored
    // for DialPoint and for later ticks.
    FClockRadius = (FClockRect.Width() - MarkWidth) / 2;
    FClockCenter = TPoint((FClockRect.Left + FClockRect.Right) / 2,
                          (FClockRect.Top + FClockRect.Bottom) / 2);
    // Raised hour marks and minute dots appear only when marks are at least 3 by 2.
    const bool Big = MarkWidth >= 3 && MarkHeight >= 2;
    const TColor PenColor = C->Pen()->Color();
    for (int I = 0; I < 60; ++I) {
        const TPoint P = DialPoint(I, 100);
        if (I % 5 == 0) {
            TRect Mark(P.X - MarkWidth / 2, P.Y - MarkHeight / 2, P.X - MarkWidth / 2 + MarkWidth,
                       P.Y - MarkHeight / 2 + MarkHeight);
            if (Ctl3D() && Big) {
                C->Brush()->SetColor(FDotsColor);
                C->FillRect(Mark);
                Frame3D(C, Mark, LightColor(FDotsColor), clWindowFrame, 1);
            } else {
                C->Brush()->SetColor(PenColor);
                C->FillRect(Mark);
            }
        } else if (Big) {
            // Sunken dot: shadow up and left, highlight down and right, centre pixel in the
            // background colour.
            if (Ctl3D()) {
                C->Brush()->SetColor(clBtnShadow);
                C->FillRect(TRect(P.X - 1, P.Y - 1, P.X + 1, P.Y + 1));
                C->Brush()->SetColor(clBtnHighlight);
                C->FillRect(TRect(P.X, P.Y, P.X + 2, P.Y + 2));
                C->SetPixels(P.X, P.Y, Color());
            } else {
                C->SetPixels(P.X, P.Y, PenColor);
            }
        }
    }
    // Restores the background brush for what is drawn next.
    C->Brush()->SetColor(Color());
}

void TKxClock::PaintHand(TCanvas* C, int Position, int SidePercent, int TipPercent,
                         int TailPercent)
{
    // Sides a quarter turn either way at SidePercent, tip at Position, tail opposite at
    // TailPercent; four lines outline a kite.
    const TPoint Left = DialPoint(Position - 15, SidePercent);
    const TPoint Right = DialPoint(Position + 15, SidePercent);
    const TPoint Tip = DialPoint(Position, TipPercent);
    const TPoint Tail = DialPoint(Position + 30, TailPercent);
    // Copy mode, so drawing the same hand in the background colour erases it.
    C->Pen()->SetMode(pmCopy);
    C->MoveTo(Left.X, Left.Y);
    C->LineTo(Tip.X, Tip.Y);
    C->MoveTo(Right.X, Right.Y);
    C->LineTo(Tip.X, Tip.Y);
    C->MoveTo(Left.X, Left.Y);
    C->LineTo(Tail.X, Tail.Y);
    C->MoveTo(Right.X, Right.Y);
    C->LineTo(Tail.X, Tail.Y);
}

void TKxClock::PaintSecondHand(TCanvas* C, int Position)
{
    // Inverting: drawing it twice takes it away again.
    const TPenMode Mode = C->Pen()->Mode();
    C->Pen()->SetMode(pmNot);
    const TPoint Tip = DialPoint(Position, 80);
    C->MoveTo(FClockCenter.X, FClockCenter.Y);
    C->LineTo(Tip.X, Tip.Y);
    C->Pen()->SetMode(Mode);
}

void TKxClock::PaintAnalog(TCanvas* C, bool Update)
{
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Word MSec = 0;
    DecodeTime(TimeOfDay(GetSystemTime()), Hour, Minute, Second, MSec);
    const TKxClockTime New{Word(Hour % 12), Minute, Second};
    // Hour hand in minute marks, one mark per 12 minutes: 3:48 gives 15 + 4 = 19.
    const auto HourPosition = [](const TKxClockTime& T) { return T.Hour * 5 + T.Minute / 12; };
    const TColor FontColor = Font()->Color();
    if (!Update) {
        C->Brush()->SetColor(Color());
        C->FillRect(FClockRect);
        C->Pen()->SetColor(FontColor);
        PaintFace(C);
        C->Pen()->SetColor(FontColor);
        // Hour hand: sides 7, tip 60, tail 15 percent of the radius. The minute hand below is
        // longer and slimmer.
        PaintHand(C, HourPosition(New), 7, 60, 15);
        PaintHand(C, New.Minute, 5, 80, 20);
        if (FShowSeconds)
            PaintSecondHand(C, New.Second);
        FDisplayTime = New;
        return;
    }
    if (FClockRadius == 0)
        return; // not painted yet: the first Paint draws everything
    C->Pen()->SetColor(Color());
    const bool SecondChanged = New.Second != FDisplayTime.Second;
    // The old inverted second hand comes off before the other hands are erased and redrawn, and
    // goes back on afterwards, so each inversion is undone on unchanged pixels.
    if (SecondChanged && FShowSeconds)
        PaintSecondHand(C, FDisplayTime.Second);
    if (New.Minute != FDisplayTime.Minute || New.Hour != FDisplayTime.Hour) {
        C->Pen()->SetColor(Color());
        // Old hands are erased by drawing them again in the background colour, then the new ones
        // are drawn in the font colour.
        PaintHand(C, HourPosition(FDisplayTime), 7, 60, 15);
        PaintHand(C, FDisplayTime.Minute, 5, 80, 20);
        C->Pen()->SetColor(FontColor);
        PaintHand(C, HourPosition(New), 7, 60, 15);
        PaintHand(C, New.Minute, 5, 80, 20);
    }
    if (SecondChanged) {
        if (FShowSeconds)
            PaintSecondHand(C, New.Second);
        FDisplayTime = New;
    }
}

namespace {

// Names for the ShowMode values, used by the property system to read and write them.
const bool ShowClockNames = RegisterEnum<TShowClock>("TShowClock", {"scDigital", "scAnalog"});

// The properties and events the property system can stream and edit; DotsColor is typed as a
// colour.
const bool KxClockRegistered = RegisterClass<TKxClock, TCustomPanel>([](TProperties<TKxClock>& P) {
    P.Add("AlarmEnabled", &TKxClock::AlarmEnabled, &TKxClock::SetAlarmEnabled);
    P.Add("AlarmHour", &TKxClock::AlarmHour, &TKxClock::SetAlarmHour);
    P.Add("AlarmMinute", &TKxClock::AlarmMinute, &TKxClock::SetAlarmMinute);
    P.Add("AlarmSecond", &TKxClock::AlarmSecond, &TKxClock::SetAlarmSecond);
    P.Add("AutoSize", &TKxClock::AutoSize, &TKxClock::SetAutoSize);
    P.Add("DotsColor", &TKxClock::DotsColor, &TKxClock::SetDotsColor).WithType(ColorTypeInfo());
    P.Add("ShowMode", &TKxClock::ShowMode, &TKxClock::SetShowMode);
    P.Add("ShowSeconds", &TKxClock::ShowSeconds, &TKxClock::SetShowSeconds);
    P.Add("TwelveHour", &TKxClock::TwelveHour, &TKxClock::SetTwelveHour);
    P.Add("LeadingZero", &TKxClock::LeadingZero, &TKxClock::SetLeadingZero);
    P.Add("OnAlarm", &TKxClock::OnAlarm);
    P.Add("OnGetTime", &TKxClock::OnGetTime);
});

} // namespace
