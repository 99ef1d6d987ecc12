#pragma once

// The month calendar grid, its borderless variant, the calendar that the date edit drops
// down, and the modal date dialog, with the repeating arrow buttons they step months and
// years with. Day and month names come from FormatSettings.

#include "kx/Dateutil.h"
#include "kx/KXCtrls.h"
#include "kx/ToolEdit.h"
#include "platform/Classes.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/Variants.h"

// An arrow button that repeats while it is held (after 500 ms, every 100 ms).
class TKxTimerSpeedButton : public TKxSpeedButton
{
public:
    explicit TKxTimerSpeedButton(TComponent* AOwner);
};

// A month as a 7 x 7 grid: the short day names in the fixed top row, the days below, the week
// starting on StartOfWeek. The current cell is the calendar's day.
class TKxCalendar : public TCustomGrid
{
public:
    explicit TKxCalendar(TComponent* AOwner);

    TDateTime CalendarDate() const { return FDate; }
    // A different date is stored and raises OnChange; EConvertError "Invalid argument to date
    // encode" for a value outside the years 1..9999.
    void SetCalendarDate(TDateTime Value);
    // Values below 1 are ignored. A month that is shorter than the day takes its last day; a
    // day beyond the month is ignored; a year without the date (29 February) raises
    // EConvertError and keeps the date. A change clears UseCurrentDate and raises OnChange.
    int Year() const { return DateElement(1); }
    void SetYear(int Value) { SetDateElement(1, Value); }
    int Month() const { return DateElement(2); }
    void SetMonth(int Value) { SetDateElement(2, Value); }
    int Day() const { return DateElement(3); }
    void SetDay(int Value) { SetDateElement(3, Value); }
    // Refuses the mouse and the keys that change the date.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName Value);
    // True loads today's date.
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool Value);
    TColor WeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(TColor Value);
    TDaysOfWeek Weekends() const { return FWeekends; }
    void SetWeekends(const TDaysOfWeek& Value);

    // Steps keep the day, or take the last day of a shorter month; 29 February becomes the
    // 28th before a year step. Steps beyond the years 1..9999 do nothing.
    void NextMonth() { ChangeMonth(1); }
    void PrevMonth() { ChangeMonth(-1); }
    void NextYear();
    void PrevYear();
    // Row 0: the short day name; below: the day number, or "" outside the month.
    AnsiString CellText(int ACol, int ARow) const;
    int DaysThisMonth() const;
    bool IsWeekend(int ACol, int ARow) const;
    // Places the month in the grid and the current cell on the day.
    virtual void UpdateCalendar();

    // Left / keypad - one day back, Right / keypad + one day forward, across months; "t" today.
    // Public so that a popup holding the calendar passes its keys on.
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    void Click() override;
    virtual void Change();
    void ChangeMonth(int Delta);

    void WMSize(TMessage& Message);
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_SIZE, WMSize)
    END_MESSAGE_MAP(TCustomGrid)

private:
    int DateElement(int Index) const;
    void SetDateElement(int Index, int Value);
    void UpdateLayout();
    void SizeCells(int ClientW, int ClientH);

    TDateTime FDate = 0;
    int FMonthOffset = 0;
    bool FReadOnly = false;
    TDayOfWeekName FStartOfWeek = Mon;
    bool FUpdating = false;
    bool FUseCurrentDate = true;
    TDaysOfWeek FWeekends{Sun};
    TColor FWeekendColor = clRed;
};

// The calendar of the drop-down: no frame, no focus (it stays disabled, yet takes the mouse),
// lines only under the day names, today's cell framed sunken.
class TLocCalendar : public TKxCalendar
{
public:
    explicit TLocCalendar(TComponent* AOwner);

protected:
    void CreateParams(TCreateParams& Params) override;
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    bool WindowEnabled() const override { return true; }
    void CMParentColorChanged(TMessage& Message);
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_PARENTCOLORCHANGED, CMParentColorChanged)
    END_MESSAGE_MAP(TKxCalendar)
};

// The calendar that drops down under a date edit: a title with the month and year between
// buttons for the previous and next year and month, and the month below. A left click on a day
// closes it accepting. The edit hands it its keys (KeyDown, KeyPress) while it is down.
class TPopupCalendar : public TPopupWindow
{
public:
    // AOwner is the editor that drops it down.
    explicit TPopupCalendar(TComponent* AOwner);

    // The calendar date as a date variant.
    Variant GetValue() override;
    // A date, or a date text: the calendar shows it; Null, Empty, a blank text or one that is
    // not a date shows today.
    void SetValue(const Variant& Value) override;

    // PgUp / PgDn step a month (with Ctrl a year); other keys go to the calendar.
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    TLocCalendar* Calendar() const { return FCalendar; }
    TLabel* TitleLabel() const { return FTitleLabel; }
    // 0 previous year, 1 previous month, 2 next month, 3 next year.
    TKxTimerSpeedButton* NavButton(int Index) const { return FButtons[Index]; }
    bool FourDigitYear() const { return FFourDigitYear; }
    void SetFourDigitYear(bool Value) { FFourDigitYear = Value; }

private:
    void CalendarChange(TObject* Sender);
    void CalendarMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TitleDblClick(TObject* Sender);
    void PrevYearClick(TObject* Sender);
    void PrevMonthClick(TObject* Sender);
    void NextMonthClick(TObject* Sender);
    void NextYearClick(TObject* Sender);

    TLocCalendar* FCalendar = nullptr;
    TLabel* FTitleLabel = nullptr;
    TKxTimerSpeedButton* FButtons[4] = {};
    bool FFourDigitYear = false;
};

// The modal date dialog behind SelectDate.
class TSelectDateDlg : public TForm
{
public:
    explicit TSelectDateDlg(TComponent* AOwner);

    // NullDate shows today.
    void SetDate(TDateTime Date);
    TDateTime GetDate() const;

    TKxCalendar* Calendar = nullptr;
    TLabel* TitleLabel = nullptr;
    // 0 previous year, 1 previous month, 2 next month, 3 next year.
    TKxTimerSpeedButton* NavButton(int Index) const { return FButtons[Index]; }

    void TopPanelDblClick(TObject* Sender);
    void PrevYearBtnClick(TObject* Sender);
    void NextYearBtnClick(TObject* Sender);
    void PrevMonthBtnClick(TObject* Sender);
    void NextMonthBtnClick(TObject* Sender);
    void CalendarChange(TObject* Sender);
    void CalendarDblClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

private:
    void Stepped();

    TKxTimerSpeedButton* FButtons[4] = {};
};

// The system's message font into Font.
void FontSetDefault(TFont* Font);

namespace PickDate {

TPopupCalendar* CreatePopupCalendar(TComponent* AOwner);
// Only for a TPopupCalendar: the calendar's week, weekends and their colour, the four-digit-year
// flag, and the buttons' hints from the first (at most 4) lines of BtnHints that are not empty.
void SetupPopupCalendar(TPopupWindow* PopupCalendar, TDayOfWeekName AStartOfWeek,
                        const TDaysOfWeek& AWeekends, TColor AWeekendColor, TStrings* BtnHints,
                        bool FourDigitYear);
// Shows the date dialog on Date (NullDate: today); true and the chosen date after OK.
bool SelectDate(TDateTime& Date, const AnsiString& DlgCaption, TDayOfWeekName AStartOfWeek,
                const TDaysOfWeek& AWeekends, TColor AWeekendColor, TStrings* BtnHints);
// The same on a text in the short date format (empty: today). A text that is not a date raises
// EConvertError "'<text>' is not a valid date" before the dialog opens.
bool SelectDateStr(AnsiString& StrDate, const AnsiString& DlgCaption,
                   TDayOfWeekName AStartOfWeek, const TDaysOfWeek& AWeekends,
                   TColor AWeekendColor, TStrings* BtnHints);
// The dialog without border icons, placed under (or above) Edit.
bool PopupDate(TDateTime& Date, TWinControl* Edit);
// The dialog's position for PopupDate: under the edit, above it when it would pass the screen's
// bottom (back under when that is above the screen); right-aligned with the edit unless that
// passes the screen's left edge.
TPoint PopupDatePosition(const TPoint& EditOrigin, int EditWidth, int EditHeight, int DlgWidth,
                         int DlgHeight, int ScreenHeight);

} // namespace PickDate

// A new date dialog owned by the application; a non-empty caption replaces "Select a Date".
TSelectDateDlg* CreateDateDialog(const AnsiString& DlgCaption);
