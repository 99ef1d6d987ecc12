/*
 * Provides a month grid calendar, a borderless variant of it that frames today, and a popup and a
 * modal dialog built around them, plus the routines that set these up and run them. The grid holds
 * one date, FDate. Its date setters call UpdateCalendar, which works out where day 1 falls and
 * moves the selected cell there. SetCalendarDate and SetDateElement then call Change, whose
 * OnChange the popup and dialog use to rewrite their month titles. Static initialisers draw the
 * navigation glyphs, hand the popup and dialog entry points to ToolEdit's calendar services, and
 * register the classes with their properties.
 */
#include "kx/PickDate.h"

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <cmath>
#include <memory>

namespace {

const char* const SelectDateCaption = "Select a Date";
// Indexes 0 to 3 mean previous year, previous month, next month and next year, here, in NavHints,
// in both owners' Handlers and Lefts, and in a BtnHints list.
const char* const NavGlyphs[4] = {"PREV2", "PREV1", "NEXT1", "NEXT2"};
const char* const NavHints[4] = {"Previous Year|", "Previous Month|", "Next Month|",
                                 "Next Year|"};

// 8 x 6 arrows, black on white; the white bottom-left pixel makes white the transparent colour.
// Rows of the single and the double arrow pointing right; the left ones are their mirror.
const char* const OneArrow[6] = {"..X.....", "..XX....", "..XXX...",
                                 "..XXX...", "..XX....", "..X....."};
const char* const TwoArrows[6] = {".X...X..", ".XX..XX.", ".XXX.XXX",
                                  ".XXX.XXX", ".XX..XX.", ".X...X.."};

// The bitmap is filled white, then each 'X' becomes a black pixel. With Left set, the column is
// mirrored to 7 - X, so an 'X' in column 2 lands in column 5.
void DrawArrows(TBitmap* Bitmap, const char* const Rows[6], bool Left)
{
    Bitmap->SetMonochrome(true);
    Bitmap->SetSize(8, 6);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 8, 6));
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 8; ++X)
            if (Rows[Y][X] == 'X')
                C->SetPixels(Left ? 7 - X : X, Y, clBlack);
}

// Ties each name in NavGlyphs to its drawing; the PREV pair mirrors the right-pointing patterns.
const TBitmapRegistration Prev2("PREV2", [](TBitmap* B) { DrawArrows(B, TwoArrows, true); });
const TBitmapRegistration Prev1("PREV1", [](TBitmap* B) { DrawArrows(B, OneArrow, true); });
const TBitmapRegistration Next1("NEXT1", [](TBitmap* B) { DrawArrows(B, OneArrow, false); });
const TBitmapRegistration Next2("NEXT2", [](TBitmap* B) { DrawArrows(B, TwoArrows, false); });

// Index picks the glyph name and the hint from the parallel tables, so it must lie in 0..3.
TKxTimerSpeedButton* MakeNavButton(TComponent* Owner, TWinControl* Parent, int Index,
                                   const TRect& Bounds, TNotifyEvent Handler)
{
    auto* Button = new TKxTimerSpeedButton(Owner);
    Button->SetParent(Parent);
    Button->SetBoundsRect(Bounds);
    TBitmap Glyph;
    Glyph.LoadFromResourceName(0, NavGlyphs[Index]);
    Button->SetGlyph(&Glyph);
    Button->SetHint(NavHints[Index]);
    Button->OnClick = Handler;
    return Button;
}

AnsiString MonthTitle(TDateTime Date)
{
    // The full month name and the four-digit year, which both owners show in their title labels.
    return FormatDateTime("MMMM, YYYY", Date);
}

// The text without the date separators, trimmed: empty for a date text with no date in it.
AnsiString WithoutSeparators(const AnsiString& Text)
{
    // AnsiString indexes from 1. A text holding only separators and spaces comes back empty, and
    // SetValue treats that like a blank value.
    AnsiString Result;
    for (int I = 1; I <= Text.Length(); ++I)
        if (Text[I] != DateSeparator)
            Result += AnsiString::StringOfChar(Text[I], 1);
    return Result.Trim();
}

TDateTime VariantToDate(const Variant& Value)
{
    // A string variant goes through StrToDate; any other variant is read as the day number with
    // its fraction. SetValue catches the conversion and variant errors raised here.
    return Value.VarType() == varString ? StrToDate(Value.AsString()) : Value.AsDouble();
}

bool NoShiftKeys(TShiftState Shift)
{
    return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

} // namespace

// ---- TKxTimerSpeedButton ----------------------------------------------------------------------

TKxTimerSpeedButton::TKxTimerSpeedButton(TComponent* AOwner) : TKxSpeedButton(AOwner)
{
    SetStyle(bsWin31);
    SetAllowTimer(true);
    SetControlStyle(ControlStyle() << csReplicatable);
}

// ---- TKxCalendar ------------------------------------------------------------------------------

TKxCalendar::TKxCalendar(TComponent* AOwner) : TCustomGrid(AOwner)
{
    // Seven columns, one per weekday. Row 0 is the fixed header of day names, and rows 1 to 6 hold
    // the weeks.
    SetColCount(7);
    SetRowCount(7);
    SetFixedCols(0);
    SetFixedRows(1);
    SetScrollBars(ssNone);
    // With range selection off, only one day cell is selected at a time.
    SetOptions((Options() >> goRangeSelect) << goDrawFocusSelected);
    SetControlStyle(ControlStyle() << csFramed);
    FDate = Date();
    UpdateCalendar();
    ApplyBorder();
    SizeCells(ClientWidth(), ClientHeight());
}

void TKxCalendar::CreateParams(TCreateParams& Params)
{
    TCustomGrid::CreateParams(Params);
    Params.Style |= WS_BORDER;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TKxCalendar::SetCalendarDate(TDateTime Value)
{
    // An equal value returns before Change, so OnChange fires only for a real change.
    if (Value == FDate)
        return;
    // The check comes before the assignment, so a rejected value leaves FDate as it was. Unlike
    // SetDateElement, this leaves FUseCurrentDate alone.
    if (!Dateutil::ValidDate(Value))
        throw EConvertError("Invalid argument to date encode");
    FDate = Value;
    UpdateCalendar();
    Change();
}

// Index 1 is the year, 2 the month, and any other value the day, the same split as
// SetDateElement's switch.
int TKxCalendar::DateElement(int Index) const
{
    Word Y = 0;
    Word M = 0;
    Word D = 0;
    DecodeDate(FDate, Y, M, D);
    return Index == 1 ? Y : Index == 2 ? M : D;
}

void TKxCalendar::SetDateElement(int Index, int Value)
{
    // Values below 1 are ignored, as are values equal to the current element, months above 12, and
    // days past the month's end.
    if (Value < 1)
        return;
    Word Y = 0;
    Word M = 0;
    Word D = 0;
    DecodeDate(FDate, Y, M, D);
    switch (Index) {
    case 1:
        if (Value == Y)
            return;
        // The cap only keeps the value inside a Word; anything above 9999 still makes EncodeDate
        // raise below.
        Y = static_cast<Word>(std::min(Value, 65535));
        break;
    case 2:
        if (Value > 12 || Value == M)
            return;
        M = static_cast<Word>(Value);
        // The day is clamped to the new month: day 31 moved to a 30-day month becomes 30, or 28
        // for February of a common year.
        D = static_cast<Word>(std::min<int>(D, Dateutil::DaysPerMonth(Y, M)));
        break;
    default:
        if (Value > DaysThisMonth() || Value == D)
            return;
        D = static_cast<Word>(Value);
        break;
    }
    // Raises for 29 February of a common year (or a year beyond 9999) before anything changes.
    const TDateTime NewDate = EncodeDate(Y, M, D) + (FDate - std::floor(FDate));
    // Stored only after EncodeDate has succeeded. The added fraction keeps the time of day, so a
    // date ending in .5 still ends in .5. Setting an element also clears FUseCurrentDate.
    FDate = NewDate;
    FUseCurrentDate = false;
    UpdateCalendar();
    Change();
}

void TKxCalendar::SetStartOfWeek(TDayOfWeekName Value)
{
    if (Value == FStartOfWeek)
        return;
    FStartOfWeek = Value;
    UpdateCalendar();
}

// Switching on replaces the date with today and lays the grid out again, but calls no Change;
// switching off keeps the current date.
void TKxCalendar::SetUseCurrentDate(bool Value)
{
    if (Value == FUseCurrentDate)
        return;
    FUseCurrentDate = Value;
    if (Value) {
        FDate = Date();
        UpdateCalendar();
    }
}

void TKxCalendar::SetWeekendColor(TColor Value)
{
    if (Value == FWeekendColor)
        return;
    FWeekendColor = Value;
    Invalidate();
}

void TKxCalendar::SetWeekends(const TDaysOfWeek& Value)
{
    if (Value == FWeekends)
        return;
    FWeekends = Value;
    UpdateCalendar();
}

void TKxCalendar::UpdateCalendar()
{
    UpdateLayout();
}

void TKxCalendar::UpdateLayout()
{
    // While the guard lives, FUpdating is true, so the MoveColRow below counts as an internal move
    // that even a read-only SelectCell accepts. The destructor clears the flag even if a call
    // throws.
    struct TUpdating
    {
        bool& Flag;
        explicit TUpdating(bool& F) : Flag(F) { Flag = true; }
        ~TUpdating() { Flag = false; }
    } Updating(FUpdating);

    Word Y = 0;
    Word M = 0;
    Word D = 0;
    DecodeDate(FDate, Y, M, D);
    const int FirstDay = DayOfWeek(EncodeDate(Y, M, 1)); // 1 = Sunday
    // The remainder is one more than the column of day 1, and the offset is the day number that
    // falls in column 0 of row 1. FirstDay 4 with FStartOfWeek 1 gives remainder 3 and offset -1,
    // so day 1 lands in column 2.
    FMonthOffset = 2 - ((FirstDay - static_cast<int>(FStartOfWeek) + 7) % 7);
    if (FMonthOffset == 2)
        FMonthOffset = -5; // the first day is the week's last: row 1, column 6
    // The offset is at most 1, so D - FMonthOffset is never negative. The lowest offset, -5, puts
    // day 36 in row 6, column 6, so six rows fit any month.
    MoveColRow((D - FMonthOffset) % 7, (D - FMonthOffset) / 7 + 1);
    Invalidate();
}

int TKxCalendar::DaysThisMonth() const
{
    return Dateutil::DaysPerMonth(Year(), Month());
}

AnsiString TKxCalendar::CellText(int ACol, int ARow) const
{
    // ShortDayNames starts at 1, hence the + 1; column 0 names the FStartOfWeek day.
    if (ARow == 0)
        return ShortDayNames[(static_cast<int>(FStartOfWeek) + ACol) % 7 + 1];
    const int DayNum = FMonthOffset + ACol + (ARow - 1) * 7;
    // Cells before day 1 and after the month's last day are blank. SelectCell, Click and the
    // popup's mouse handler use that blank text to reject them.
    if (DayNum < 1 || DayNum > DaysThisMonth())
        return AnsiString();
    return IntToStr(DayNum);
}

bool TKxCalendar::IsWeekend(int ACol, int /*ARow*/) const
{
    return FWeekends.Contains(
        static_cast<TDayOfWeekName>((static_cast<int>(FStartOfWeek) + ACol) % 7));
}

void TKxCalendar::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    TCanvas* const C = Canvas();
    // A selected cell keeps its selection font colour instead of the weekend colour.
    if (IsWeekend(ACol, ARow) && !AState.Contains(gdSelected))
        C->Font()->SetColor(FWeekendColor);
    const AnsiString Text = CellText(ACol, ARow);
    const int X = ARect.Left + (ARect.Width() - C->TextWidth(Text)) / 2;
    const int Y = ARect.Top + (ARect.Height() - C->TextHeight(Text)) / 2;
    C->Brush()->SetStyle(bsClear);
    C->TextRect(ARect, X, Y, Text);
    C->Brush()->SetStyle(bsSolid);
}

bool TKxCalendar::SelectCell(int ACol, int ARow)
{
    // A read-only calendar refuses the user's selections, but not the moves made while FUpdating
    // is set.
    if (FReadOnly && !FUpdating)
        return false;
    if (CellText(ACol, ARow).IsEmpty())
        return false;
    return TCustomGrid::SelectCell(ACol, ARow);
}

void TKxCalendar::Click()
{
    TCustomGrid::Click();
    const AnsiString Text = CellText(Col(), Row());
    if (!Text.IsEmpty())
        SetDay(Text.ToInt());
}

void TKxCalendar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKxCalendar::ChangeMonth(int Delta)
{
    Word Y = 0;
    Word M = 0;
    Word D = 0;
    DecodeDate(FDate, Y, M, D);
    // A positive Delta steps from the month's last day and any other Delta from its first, so
    // Delta 1 or -1 reaches the neighbouring month whatever the current day.
    const TDateTime Edge = Delta > 0 ? EncodeDate(Y, M, Dateutil::DaysPerMonth(Y, M))
                                     : EncodeDate(Y, M, 1);
    const TDateTime Across = Edge + Delta;
    if (!Dateutil::ValidDate(Across))
        return; // no month before January of year 1 or after December 9999
    Word NewY = 0;
    Word NewM = 0;
    Word NewD = 0;
    DecodeDate(Across, NewY, NewM, NewD);
    NewD = static_cast<Word>(std::min<int>(D, Dateutil::DaysPerMonth(NewY, NewM)));
    // Goes through SetCalendarDate, so the date is checked again and OnChange fires; the fraction
    // keeps the time of day.
    SetCalendarDate(EncodeDate(NewY, NewM, NewD) + (FDate - std::floor(FDate)));
}

void TKxCalendar::NextYear()
{
    // 9999 is the last year EncodeDate accepts, so NextYear stops there; PrevYear stops at year 1
    // the same way.
    if (Year() >= 9999)
        return;
    // The 29th of February first drops to 28, because a year one step away is never a leap year
    // and EncodeDate would raise.
    if (Month() == 2 && Day() == 29)
        SetDay(28);
    SetYear(Year() + 1);
}

void TKxCalendar::PrevYear()
{
    if (Year() <= 1)
        return;
    if (Month() == 2 && Day() == 29)
        SetDay(28);
    SetYear(Year() - 1);
}

void TKxCalendar::KeyDown(Word& Key, TShiftState Shift)
{
    // Only unmodified keys step the day: left and numeric minus go back, right and numeric plus go
    // forward. All other keys go to the grid.
    if (Shift.Empty()) {
        const bool Back = Key == VK_LEFT || Key == VK_SUBTRACT;
        const bool Forward = Key == VK_RIGHT || Key == VK_ADD;
        if (Back || Forward) {
            // A read-only calendar keeps its date whatever the key.
            if (!FReadOnly) {
                // Within the month, the day is set directly. At the first or last day, the whole
                // date moves one day across the month edge, unless that would leave the valid
                // range.
                const TDateTime Step = FDate + (Forward ? 1 : -1);
                if (Back && Day() > 1)
                    SetDay(Day() - 1);
                else if (Forward && Day() < DaysThisMonth())
                    SetDay(Day() + 1);
                else if (Dateutil::ValidDate(Step))
                    SetCalendarDate(Step);
            }
            // Handled keys never reach the grid, so its own cell movement cannot follow, even in a
            // read-only calendar.
            return;
        }
    }
    TCustomGrid::KeyDown(Key, Shift);
}

void TKxCalendar::KeyPress(char& Key)
{
    // T or t jumps to today without the time. The key is cleared even when read-only, so the grid
    // never sees it.
    if (Key == 'T' || Key == 't') {
        if (!FReadOnly)
            SetCalendarDate(std::floor(Now()));
        Key = 0;
        return;
    }
    TCustomGrid::KeyPress(Key);
}

void TKxCalendar::SizeCells(int ClientW, int ClientH)
{
    const int Line = GridLineWidth();
    const bool VertLines = Options().Contains(goVertLine) || Options().Contains(goFixedVertLine);
    // Seven columns share the width left after six vertical lines: 218 with 1-pixel lines gives
    // (218 - 6) / 7 = 30, and the 2 leftover pixels stay unused.
    SetDefaultColWidth((ClientW - (VertLines ? 6 * Line : 0)) / 7);
    SetDefaultRowHeight((ClientH - 6 * Line) / 7);
}

void TKxCalendar::WMSize(TMessage& Message)
{
    // The cells are resized to the new client size before the grid handles the message.
    const TWMSize Size(Message);
    SizeCells(Size.Width, Size.Height);
    TCustomGrid::Dispatch(Message);
}

// ---- TLocCalendar -----------------------------------------------------------------------------

TLocCalendar::TLocCalendar(TComponent* AOwner) : TKxCalendar(AOwner)
{
    // The control style is replaced, not extended, so the csFramed set by the base constructor is
    // dropped.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable});
    SetCtl3D(false);
    SetEnabled(false);
    SetBorderStyle(bsNone);
    SetParentColor(true);
    SetCalendarDate(std::floor(Now()));
    // The header row takes the control's own colour; CMParentColorChanged keeps the two in step
    // when the parent's colour changes.
    SetFixedColor(Color());
    SetOptions(TGridOptions{goFixedHorzLine});
    SetTabStop(false);
    ApplyBorder();
}

void TLocCalendar::CreateParams(TCreateParams& Params)
{
    TKxCalendar::CreateParams(Params);
    // The window is created without WS_BORDER, which TKxCalendar::CreateParams adds, and without
    // the disabled and tab-stop styles.
    Params.Style &= ~(WS_DISABLED | WS_BORDER | WS_TABSTOP);
}

void TLocCalendar::CMParentColorChanged(TMessage& Message)
{
    TKxCalendar::Dispatch(Message);
    if (ParentColor())
        SetFixedColor(Color());
}

void TLocCalendar::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    TKxCalendar::DrawCell(ACol, ARow, ARect, AState);
    const AnsiString Text = CellText(ACol, ARow);
    if (ARow == 0 || Text.IsEmpty())
        return;
    Word Y = 0;
    Word M = 0;
    Word D = 0;
    DecodeDate(std::floor(Now()), Y, M, D);
    // When the shown month is today's month, the cell with today's day number gets a one-pixel 3D
    // frame; header and blank cells have already returned.
    if (Year() == Y && Month() == M && Text.ToInt() == D) {
        TRect Frame = ARect;
        Frame3D(Canvas(), Frame, clBtnShadow, clBtnHighlight, 1);
    }
}

// ---- TPopupCalendar ---------------------------------------------------------------------------

TPopupCalendar::TPopupCalendar(TComponent* AOwner) : TPopupWindow(AOwner)
{
    FFourDigitYear = Dateutil::FourDigitYear;
    SetBounds(0, 0, 187, 124);
    SetColor(clBtnFace);
    FontSetDefault(Font());
    const TControl* const OwnerControl = dynamic_cast<TControl*>(AOwner);
    SetShowHint(OwnerControl ? OwnerControl->ShowHint() : true);

    auto* BackPanel = new TPanel(this);
    BackPanel->SetParent(this);
    BackPanel->SetAlign(alClient);
    BackPanel->SetParentColor(true);
    BackPanel->SetControlStyle(BackPanel->ControlStyle() << csReplicatable);

    auto* ControlPanel = new TPanel(this);
    ControlPanel->SetParent(BackPanel);
    ControlPanel->SetAlign(alTop);
    ControlPanel->SetWidth(Width() - 4);
    ControlPanel->SetHeight(18);
    ControlPanel->SetBevelOuter(bvNone);
    ControlPanel->SetParentColor(true);

    FCalendar = new TLocCalendar(this);
    FCalendar->SetParent(BackPanel);
    FCalendar->SetAlign(alClient);
    FCalendar->OnChange = TNotifyEvent(this, &TPopupCalendar::CalendarChange);
    FCalendar->OnMouseUp = TMouseEvent(this, &TPopupCalendar::CalendarMouseUp);

    const int PanelWidth = ControlPanel->Width();
    const TNotifyEvent Handlers[4] = {TNotifyEvent(this, &TPopupCalendar::PrevYearClick),
                                      TNotifyEvent(this, &TPopupCalendar::PrevMonthClick),
                                      TNotifyEvent(this, &TPopupCalendar::NextMonthClick),
                                      TNotifyEvent(this, &TPopupCalendar::NextYearClick)};
    // Two buttons sit at each end of the panel. With a PanelWidth of 183, the right pair lands at
    // 157 and 170, and the title spans 29 to 154.
    const int Lefts[4] = {-1, 12, PanelWidth - 26, PanelWidth - 13};
    for (int I = 0; I < 4; ++I)
        FButtons[I] = MakeNavButton(this, ControlPanel, I, Bounds(Lefts[I], -1, 14, 14),
                                    Handlers[I]);

    FTitleLabel = new TLabel(this);
    FTitleLabel->SetParent(ControlPanel);
    FTitleLabel->SetAutoSize(false);
    FTitleLabel->SetBounds(29, 1, PanelWidth - 58, 14);
    FTitleLabel->SetAlignment(taCenter);
    FTitleLabel->SetTransparent(true);
    FTitleLabel->OnDblClick = TNotifyEvent(this, &TPopupCalendar::TitleDblClick);
    // The calendar set its date before OnChange was connected and before the label existed, so the
    // first title has to be written here.
    CalendarChange(nullptr);
}

Variant TPopupCalendar::GetValue()
{
    return Variant::FromDate(FCalendar->CalendarDate());
}

// Null, Empty, separator-only text, values that fail to convert, and dates outside the valid range
// all show today.
void TPopupCalendar::SetValue(const Variant& Value)
{
    TDateTime Shown = std::floor(Now());
    if (!Value.IsNull() && !Value.IsEmpty() && !WithoutSeparators(Value.AsString()).IsEmpty()) {
        try {
            const TDateTime Wanted = VariantToDate(Value);
            if (Dateutil::ValidDate(Wanted))
                Shown = Wanted;
        } catch (const EConvertError&) {
            // not a date: today, as for a blank value
        } catch (const EVariantError&) {
        }
    }
    // CalendarChange runs even when SetCalendarDate returned early for an equal date, so the title
    // always matches.
    FCalendar->SetCalendarDate(Shown);
    CalendarChange(nullptr);
}

// Page Up and Page Down move a month, or a year with Ctrl; every other key goes to the calendar's
// own handling.
void TPopupCalendar::KeyDown(Word& Key, TShiftState Shift)
{
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_PRIOR:
        Ctrl ? FCalendar->PrevYear() : FCalendar->PrevMonth();
        break;
    case VK_NEXT:
        Ctrl ? FCalendar->NextYear() : FCalendar->NextMonth();
        break;
    default:
        FCalendar->KeyDown(Key, Shift);
        break;
    }
}

void TPopupCalendar::KeyPress(char& Key)
{
    FCalendar->KeyPress(Key);
}

void TPopupCalendar::CalendarChange(TObject* /*Sender*/)
{
    FTitleLabel->SetCaption(MonthTitle(FCalendar->CalendarDate()));
}

void TPopupCalendar::CalendarMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState Shift,
                                     int X, int Y)
{
    // Only a plain left click on a day cell closes the popup with CloseUp(true). The header, blank
    // cells or a held Shift, Ctrl or Alt leave it open.
    if (Button != mbLeft || !NoShiftKeys(Shift))
        return;
    int Col = -1;
    int Row = -1;
    FCalendar->MouseToCell(X, Y, Col, Row);
    if (Row >= 1 && Row <= 6 && Col >= 0 && Col <= 6 && !FCalendar->CellText(Col, Row).IsEmpty())
        CloseUp(true);
}

void TPopupCalendar::TitleDblClick(TObject* /*Sender*/)
{
    FCalendar->SetCalendarDate(std::floor(Now()));
}

void TPopupCalendar::PrevYearClick(TObject* /*Sender*/)
{
    FCalendar->PrevYear();
}

void TPopupCalendar::PrevMonthClick(TObject* /*Sender*/)
{
    FCalendar->PrevMonth();
}

void TPopupCalendar::NextMonthClick(TObject* /*Sender*/)
{
    FCalendar->NextMonth();
}

void TPopupCalendar::NextYearClick(TObject* /*Sender*/)
{
    FCalendar->NextYear();
}

// ---- TSelectDateDlg ---------------------------------------------------------------------------

TSelectDateDlg::TSelectDateDlg(TComponent* AOwner) : TForm(AOwner, 0)
{
    SetCaption(SelectDateCaption);
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetClientWidth(222);
    SetClientHeight(154);
    FontSetDefault(Font());
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    SetShowHint(true);
    // KeyPreview lets FormKeyDown see keys before the focused calendar does.
    SetKeyPreview(true);

    auto* TopPanel = new TPanel(this);
    TopPanel->SetParent(this);
    TopPanel->SetBounds(0, 0, 222, 22);
    TopPanel->SetAlign(alTop);
    TopPanel->SetBevelInner(bvLowered);
    TopPanel->SetParentColor(true);
    TopPanel->SetParentFont(true);
    TopPanel->OnDblClick = TNotifyEvent(this, &TSelectDateDlg::TopPanelDblClick);

    TitleLabel = new TLabel(this);
    TitleLabel->SetParent(TopPanel);
    TitleLabel->SetAutoSize(false);
    TitleLabel->SetBounds(35, 4, 152, 14);
    TitleLabel->SetAlignment(taCenter);
    TitleLabel->SetCaption("");
    TitleLabel->SetParentFont(true);
    TitleLabel->Font()->SetColor(clBlue);
    TitleLabel->Font()->SetStyle(TFontStyles{fsBold});
    TitleLabel->SetTransparent(true);
    TitleLabel->OnDblClick = TNotifyEvent(this, &TSelectDateDlg::TopPanelDblClick);

    const TNotifyEvent Handlers[4] = {TNotifyEvent(this, &TSelectDateDlg::PrevYearBtnClick),
                                      TNotifyEvent(this, &TSelectDateDlg::PrevMonthBtnClick),
                                      TNotifyEvent(this, &TSelectDateDlg::NextMonthBtnClick),
                                      TNotifyEvent(this, &TSelectDateDlg::NextYearBtnClick)};
    // 16-pixel buttons at both ends of the 222-pixel panel leave 35 to 187 for the title label.
    const int Lefts[4] = {3, 18, 188, 203};
    for (int I = 0; I < 4; ++I)
        FButtons[I] = MakeNavButton(this, TopPanel, I, Bounds(Lefts[I], 3, 16, 16), Handlers[I]);

    auto* BottomPanel = new TPanel(this);
    BottomPanel->SetParent(this);
    BottomPanel->SetBounds(0, 133, 222, 21);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->SetBevelInner(bvNone);

    auto* OkButton = new TButton(this);
    OkButton->SetParent(BottomPanel);
    OkButton->SetBounds(0, 0, 112, 21);
    OkButton->SetCaption("OK");
    OkButton->SetModalResult(mrOk);
    auto* CancelButton = new TButton(this);
    CancelButton->SetParent(BottomPanel);
    CancelButton->SetBounds(111, 0, 111, 21);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    auto* MiddlePanel = new TPanel(this);
    MiddlePanel->SetParent(this);
    MiddlePanel->SetBounds(0, 22, 222, 111);
    MiddlePanel->SetAlign(alClient);
    MiddlePanel->SetBevelInner(bvLowered);

    Calendar = new TKxCalendar(this);
    Calendar->SetParent(MiddlePanel);
    Calendar->SetParentFont(true);
    Calendar->SetBounds(2, 2, 218, 113);
    Calendar->SetAlign(alClient);
    Calendar->SetColor(clWhite);
    Calendar->SetTabOrder(0);
    Calendar->SetUseCurrentDate(false);
    Calendar->OnChange = TNotifyEvent(this, &TSelectDateDlg::CalendarChange);
    Calendar->OnDblClick = TNotifyEvent(this, &TSelectDateDlg::CalendarDblClick);
    OnKeyDown = TKeyEvent(this, &TSelectDateDlg::FormKeyDown);
    // Today usually equals the date the calendar started with, so SetCalendarDate returns without
    // Change, and the title is written explicitly.
    Calendar->SetCalendarDate(std::floor(Now()));
    CalendarChange(nullptr);
    SetActiveControl(Calendar);
}

void TSelectDateDlg::SetDate(TDateTime Date)
{
    // NullDate shows today; the explicit CalendarChange covers the case where the date is
    // unchanged.
    Calendar->SetCalendarDate(Date == Dateutil::NullDate ? std::floor(Now()) : Date);
    CalendarChange(nullptr);
}

TDateTime TSelectDateDlg::GetDate() const
{
    return Calendar->CalendarDate();
}

void TSelectDateDlg::TopPanelDblClick(TObject* /*Sender*/)
{
    SetDate(std::floor(Now()));
}

void TSelectDateDlg::PrevYearBtnClick(TObject* /*Sender*/)
{
    Calendar->PrevYear();
}

void TSelectDateDlg::NextYearBtnClick(TObject* /*Sender*/)
{
    Calendar->NextYear();
}

void TSelectDateDlg::PrevMonthBtnClick(TObject* /*Sender*/)
{
    Calendar->PrevMonth();
}

void TSelectDateDlg::NextMonthBtnClick(TObject* /*Sender*/)
{
    Calendar->NextMonth();
}

void TSelectDateDlg::CalendarChange(TObject* /*Sender*/)
{
    TitleLabel->SetCaption(MonthTitle(Calendar->CalendarDate()));
}

void TSelectDateDlg::CalendarDblClick(TObject* /*Sender*/)
{
    SetModalResult(mrOk);
}

void TSelectDateDlg::Stepped()
{
    TitleLabel->Update();
}

void TSelectDateDlg::FormKeyDown(TObject* /*Sender*/, Word& Key, TShiftState Shift)
{
    // The keys the dialog uses are not passed on: the grid would move its cell too.
    const bool Ctrl = Shift.Contains(ssCtrl);
    // Handled keys are cleared at the end; the default case returns early and leaves every other
    // key to the calendar.
    switch (Key) {
    case VK_RETURN:
        SetModalResult(mrOk);
        break;
    case VK_ESCAPE:
        SetModalResult(mrCancel);
        break;
    case VK_PRIOR:
        Ctrl ? Calendar->PrevYear() : Calendar->PrevMonth();
        Stepped();
        break;
    case VK_NEXT:
        Ctrl ? Calendar->NextYear() : Calendar->NextMonth();
        Stepped();
        break;
    case VK_TAB:
        // Only Shift+Tab exactly goes back a month; Tab with any other modifiers, Ctrl+Shift
        // included, goes forward.
        if (Shift == TShiftState{ssShift})
            Calendar->PrevMonth();
        else
            Calendar->NextMonth();
        Stepped();
        break;
    default:
        return;
    }
    Key = 0;
}

// ---- Routines ---------------------------------------------------------------------------------

void FontSetDefault(TFont* Font)
{
    // The system message font is used when GetMessageFont succeeds; the fixed font below is the
    // fallback.
    if (GetMessageFont(Font))
        return;
    Font->SetColor(clWindowText);
    Font->SetName("MS Sans Serif");
    Font->SetSize(8);
    Font->SetStyle(TFontStyles());
}

TSelectDateDlg* CreateDateDialog(const AnsiString& DlgCaption)
{
    // Owned by Application. Both callers here pass it to RunDateDialog, which deletes it. An empty
    // caption keeps the default title.
    auto* Dialog = new TSelectDateDlg(Application);
    if (!DlgCaption.IsEmpty())
        Dialog->SetCaption(DlgCaption);
    return Dialog;
}

namespace PickDate {

TPopupCalendar* CreatePopupCalendar(TComponent* AOwner)
{
    // The screen is always 96 pixels per inch here, so the popup is never scaled.
    return new TPopupCalendar(AOwner);
}

namespace {

void SetButtonHints(TKxTimerSpeedButton* const Buttons[4], TStrings* BtnHints)
{
    if (!BtnHints)
        return;
    // A null list changes nothing. At most the first four strings are used, in NavGlyphs order,
    // and an empty string keeps the built-in hint.
    for (int I = 0; I < std::min(BtnHints->Count(), 4); ++I)
        if (!BtnHints->Strings(I).IsEmpty())
            Buttons[I]->SetHint(BtnHints->Strings(I));
}

} // namespace

void SetupPopupCalendar(TPopupWindow* PopupCalendar, TDayOfWeekName AStartOfWeek,
                        const TDaysOfWeek& AWeekends, TColor AWeekendColor, TStrings* BtnHints,
                        bool FourDigitYear)
{
    auto* Popup = dynamic_cast<TPopupCalendar*>(PopupCalendar);
    if (!Popup)
        return;
    Popup->SetFourDigitYear(FourDigitYear);
    TLocCalendar* const Calendar = Popup->Calendar();
    Calendar->SetStartOfWeek(AStartOfWeek);
    Calendar->SetWeekendColor(AWeekendColor);
    Calendar->SetWeekends(AWeekends);
    TKxTimerSpeedButton* const Buttons[4] = {Popup->NavButton(0), Popup->NavButton(1),
                                             Popup->NavButton(2), Popup->NavButton(3)};
    SetButtonHints(Buttons, BtnHints);
}

namespace {

bool RunDateDialog(TSelectDateDlg* Dialog, TDateTime& Date, TDayOfWeekName AStartOfWeek,
                   const TDaysOfWeek& AWeekends, TColor AWeekendColor, TStrings* BtnHints)
{
    // The dialog is owned from the first line, so it is deleted on every return, including when a
    // setter or ShowModal throws.
    const std::unique_ptr<TSelectDateDlg> Owned(Dialog);
    Dialog->SetDate(Date);
    Dialog->Calendar->SetStartOfWeek(AStartOfWeek);
    Dialog->Calendar->SetWeekends(AWeekends);
    Dialog->Calendar->SetWeekendColor(AWeekendColor);
    TKxTimerSpeedButton* const Buttons[4] = {Dialog->NavButton(0), Dialog->NavButton(1),
                                             Dialog->NavButton(2), Dialog->NavButton(3)};
    SetButtonHints(Buttons, BtnHints);
    // Date is written only when the dialog closes with OK; otherwise the caller's value stays.
    if (Dialog->ShowModal() != mrOk)
        return false;
    Date = Dialog->GetDate();
    return true;
}

} // namespace

bool SelectDate(TDateTime& Date, const AnsiString& DlgCaption, TDayOfWeekName AStartOfWeek,
                const TDaysOfWeek& AWeekends, TColor AWeekendColor, TStrings* BtnHints)
{
    return RunDateDialog(CreateDateDialog(DlgCaption), Date, AStartOfWeek, AWeekends,
                         AWeekendColor, BtnHints);
}

bool SelectDateStr(AnsiString& StrDate, const AnsiString& DlgCaption,
                   TDayOfWeekName AStartOfWeek, const TDaysOfWeek& AWeekends,
                   TColor AWeekendColor, TStrings* BtnHints)
{
    // Parsed with the short date format; SetDate shows today if this gives NullDate. On OK, the
    // result is written back in the same format.
    TDateTime Date = Dateutil::StrToDateFmt(ShortDateFormat, StrDate);
    if (!SelectDate(Date, DlgCaption, AStartOfWeek, AWeekends, AWeekendColor, BtnHints))
        return false;
    StrDate = FormatDateTime(ShortDateFormat, Date);
    return true;
}

TPoint PopupDatePosition(const TPoint& EditOrigin, int EditWidth, int EditHeight, int DlgWidth,
                         int DlgHeight, int ScreenHeight)
{
    const int Below = EditOrigin.Y + EditHeight - 1;
    int Top = Below;
    // Past the screen's bottom, the window opens above the edit instead, and back below if that
    // goes above the top. Y 700, EditHeight 21, DlgHeight 154, ScreenHeight 768: 720 + 154 > 768,
    // so Top is 547.
    if (Top + DlgHeight > ScreenHeight) {
        Top = EditOrigin.Y - DlgHeight + 1;
        if (Top < 0)
            Top = Below;
    }
    // The right edges are aligned. If that gives a negative left, as X 10, EditWidth 100 and
    // DlgWidth 228 give -118, the left edges are aligned instead.
    int Left = EditOrigin.X + EditWidth - DlgWidth;
    if (Left < 0)
        Left = EditOrigin.X;
    return TPoint(Left, Top);
}

bool PopupDate(TDateTime& Date, TWinControl* Edit)
{
    TSelectDateDlg* const Dialog = CreateDateDialog(AnsiString());
    Dialog->SetBorderIcons(TBorderIcons());
    // poDesigned keeps the bounds set below instead of the screen centring the constructor asked
    // for.
    Dialog->SetPosition(poDesigned);
    const TPoint At = PopupDatePosition(Edit->ClientOrigin(), Edit->Width(), Edit->Height(),
                                        Dialog->Width(), Dialog->Height(), Screen->Height());
    Dialog->SetBounds(At.X, At.Y, Dialog->Width(), Dialog->Height());
    // Weeks always start on Monday here, Sunday is marked in red, and the built-in hints are kept.
    return RunDateDialog(Dialog, Date, Mon, TDaysOfWeek{Sun}, clRed, nullptr);
}

} // namespace PickDate

namespace {

// The date edit reaches the calendar and the dialog through these.
const bool CalendarServicesInstalled = [] {
    ToolEdit::TCalendarServices Services;
    Services.CreatePopupCalendar = [](TComponent* AOwner) -> TPopupWindow* {
        return PickDate::CreatePopupCalendar(AOwner);
    };
    Services.SetupPopupCalendar = &PickDate::SetupPopupCalendar;
    Services.SelectDate = &PickDate::SelectDate;
    ToolEdit::SetCalendarServices(Services);
    return true;
}();

// The registrations are chained with &&, so one returning false skips the rest. Properties are
// bound by name to getter and setter pairs, and dialog handlers by their method names.
const bool PickDateRegistered =
    RegisterClass<TKxTimerSpeedButton, TKxSpeedButton>() &&
    RegisterClass<TKxCalendar, TCustomGrid>([](TProperties<TKxCalendar>& P) {
        P.Add("CalendarDate", &TKxCalendar::CalendarDate, &TKxCalendar::SetCalendarDate);
        P.Add("Day", &TKxCalendar::Day, &TKxCalendar::SetDay);
        P.Add("Month", &TKxCalendar::Month, &TKxCalendar::SetMonth);
        P.Add("ReadOnly", &TKxCalendar::ReadOnly, &TKxCalendar::SetReadOnly);
        P.Add("StartOfWeek", &TKxCalendar::StartOfWeek, &TKxCalendar::SetStartOfWeek);
        P.Add("UseCurrentDate", &TKxCalendar::UseCurrentDate, &TKxCalendar::SetUseCurrentDate);
        P.Add("WeekendColor", &TKxCalendar::WeekendColor, &TKxCalendar::SetWeekendColor);
        P.Add("Weekends", &TKxCalendar::Weekends, &TKxCalendar::SetWeekends);
        P.Add("Year", &TKxCalendar::Year, &TKxCalendar::SetYear);
        P.Add("OnChange", &TKxCalendar::OnChange);
    }) &&
    RegisterClass<TLocCalendar, TKxCalendar>() &&
    RegisterClass<TPopupCalendar, TPopupWindow>() &&
    RegisterClass<TSelectDateDlg, TForm>([](TProperties<TSelectDateDlg>& P) {
        P.Handler("TopPanelDblClick", &TSelectDateDlg::TopPanelDblClick);
        P.Handler("PrevYearBtnClick", &TSelectDateDlg::PrevYearBtnClick);
        P.Handler("NextYearBtnClick", &TSelectDateDlg::NextYearBtnClick);
        P.Handler("PrevMonthBtnClick", &TSelectDateDlg::PrevMonthBtnClick);
        P.Handler("NextMonthBtnClick", &TSelectDateDlg::NextMonthBtnClick);
        P.Handler("CalendarChange", &TSelectDateDlg::CalendarChange);
        P.Handler("CalendarDblClick", &TSelectDateDlg::CalendarDblClick);
        P.Handler("FormKeyDown", &TSelectDateDlg::FormKeyDown);
    });

} // namespace
