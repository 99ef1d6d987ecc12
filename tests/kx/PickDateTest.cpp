/*
 * Exercises the calendar grid, the popup calendar, the date dialog and the date edit on a shown
 * form with the clock fixed at 10 February 2004, 10:30, so "today" is known. It covers cell layout
 * for each start of week, month and year steps that clamp the day, refused date changes, mouse
 * clicks and keys, popup closing and value parsing, the today frame, dialog keys, popup placement,
 * and settings applied before the edit's popup exists. Some tests also save screenshots.
 */
#include "kx/PickDate.h"

#include "kx/ToolEdit.h"
#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// FixedClock returns this value once SetUp installs it as the now-function, so every "today" in
// these tests is the date set there.
TDateTime ClockValue = 0;
TDateTime FixedClock()
{
    return ClockValue;
}

std::string DateText(TDateTime Value)
{
    return FormatDateTime("yyyy-mm-dd", Value).StdString();
}

std::string ShotPath(const char* Name)
{
    // Screenshots go to the folder named by VONTERAX_SCREENSHOTS, or to the current directory when
    // it is unset.
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    return (Folder ? std::string(Folder) + "/" : std::string("./")) + Name;
}

// A shown form holding the control under test; the clock stands at 10 February 2004, 10:30.
class PickDateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClockValue = EncodeDate(2004, 2, 10) + EncodeTime(10, 30, 0, 0);
        SetNowFunction(FixedClock);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    void TearDown() override
    {
        // The form and every control it owns are destroyed before the fixed clock is removed.
        Form.reset();
        SetNowFunction(nullptr);
    }

    TKxCalendar* NewCalendar(TDateTime Date)
    {
        // The calendar is owned and parented by the form and reports each change by bumping
        // Changes, which tests reset before the actions they count.
        auto* Calendar = new TKxCalendar(Form.get());
        Calendar->SetParent(Form.get());
        Calendar->SetBounds(10, 10, 222, 120);
        Calendar->SetCalendarDate(Date);
        Calendar->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        return Calendar;
    }

    // The middle of the cell showing Day.
    static TPoint DayPoint(TKxCalendar* Calendar, int Day)
    {
        // Rows start at 1 because row 0 holds the day-name headers. The centre of the first cell
        // whose text is the day is returned.
        for (int Row = 1; Row < 7; ++Row)
            for (int Col = 0; Col < 7; ++Col)
                if (Calendar->CellText(Col, Row) == IntToStr(Day)) {
                    const TRect R = Calendar->CellRect(Col, Row);
                    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
                }
        // A missing day fails the test and returns the origin point so the caller can go on.
        ADD_FAILURE() << "no cell for day " << Day;
        return TPoint();
    }

    std::unique_ptr<TForm> Form;
    int Changes = 0;
};

TEST_F(PickDateTest, CellTextLaysTheMonthOutFromTheStartOfTheWeek)
{
    struct TRow { int Month; TDayOfWeekName Start; int Col; int Row; const char* Text; };
    const TRow Rows[] = {
        // February 2004 begins on a Sunday, March 2004 on a Monday.
        {2, Mon, 0, 0, "Pn"}, {2, Mon, 6, 0, "N"},  {2, Mon, 5, 1, ""},  {2, Mon, 6, 1, "1"},
        {2, Mon, 0, 2, "2"},  {2, Mon, 6, 5, "29"}, {2, Mon, 0, 6, ""},
        {2, Sun, 0, 0, "N"},  {2, Sun, 0, 1, "1"},  {2, Sun, 0, 5, "29"}, {2, Sun, 1, 5, ""},
        {3, Mon, 0, 1, "1"},  {3, Mon, 2, 5, "31"}, {3, Mon, 3, 5, ""},
        {3, Sun, 0, 1, ""},   {3, Sun, 1, 1, "1"},  {3, Sun, 3, 5, "31"}, {3, Sun, 6, 0, "So"},
    };
    TKxCalendar* const Calendar = NewCalendar(EncodeDate(2004, 2, 1));

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Month) + (Row.Start == Mon ? " Mon " : " Sun ") +
                     std::to_string(Row.Col) + "," + std::to_string(Row.Row));
        // The start of week is set before the month, so each row reads a grid laid out for both.
        Calendar->SetStartOfWeek(Row.Start);
        Calendar->SetMonth(Row.Month);
        EXPECT_EQ(Calendar->CellText(Row.Col, Row.Row), Row.Text);
    }

    // The current cell is the day's.
    Calendar->SetStartOfWeek(Mon);
    Calendar->SetCalendarDate(EncodeDate(2004, 2, 29));
    // The 29th is a Sunday, the last column with a Monday start, in the fifth week row.
    EXPECT_EQ(Calendar->Col(), 6);
    EXPECT_EQ(Calendar->Row(), 5);
    // With a Monday start, column 6 (Sunday) counts as a weekend and column 5 (Saturday) does not.
    EXPECT_TRUE(Calendar->IsWeekend(6, 3));
    EXPECT_FALSE(Calendar->IsWeekend(5, 3));
}

TEST_F(PickDateTest, StepsKeepTheDayOrTakeTheLastOfAShorterMonth)
{
    struct TRow { const char* Name; TDateTime From; void (TKxCalendar::*Step)(); TDateTime To; };
    // A step keeps the day unless the target month is shorter, in which case it takes that month's
    // last day. A step that would go before year 1 or past 9999 leaves the date as it was.
    const TRow Rows[] = {
        {"next month from 31 Jan 2004", EncodeDate(2004, 1, 31), &TKxCalendar::NextMonth,
         EncodeDate(2004, 2, 29)},
        {"next month from 31 Jan 2005", EncodeDate(2005, 1, 31), &TKxCalendar::NextMonth,
         EncodeDate(2005, 2, 28)},
        {"previous month from 31 Mar 2004", EncodeDate(2004, 3, 31), &TKxCalendar::PrevMonth,
         EncodeDate(2004, 2, 29)},
        {"next month from 15 Dec 2004", EncodeDate(2004, 12, 15), &TKxCalendar::NextMonth,
         EncodeDate(2005, 1, 15)},
        {"next year from 29 Feb 2004", EncodeDate(2004, 2, 29), &TKxCalendar::NextYear,
         EncodeDate(2005, 2, 28)},
        {"previous year from 29 Feb 2004", EncodeDate(2004, 2, 29), &TKxCalendar::PrevYear,
         EncodeDate(2003, 2, 28)},
        {"previous month from January of year 1", EncodeDate(1, 1, 20), &TKxCalendar::PrevMonth,
         EncodeDate(1, 1, 20)},
        {"next year from 9999", EncodeDate(9999, 6, 1), &TKxCalendar::NextYear,
         EncodeDate(9999, 6, 1)},
    };
    TKxCalendar* const Calendar = NewCalendar(EncodeDate(2004, 1, 1));

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Calendar->SetCalendarDate(Row.From);
        (Calendar->*Row.Step)();
        EXPECT_EQ(DateText(Calendar->CalendarDate()), DateText(Row.To));
    }
}

TEST_F(PickDateTest, DateElementsChangeOnlyToDatesThatExist)
{
    TKxCalendar* const Calendar = NewCalendar(EncodeDate(2004, 1, 31));
    Changes = 0;

    Calendar->SetMonth(2); // the 31st does not exist: the month's last day
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-29");
    EXPECT_FALSE(Calendar->UseCurrentDate());
    // Unlike SetMonth, SetYear throws when the day does not exist in the target year, since 29
    // February 2005 does not exist.
    EXPECT_THROW(Calendar->SetYear(2005), EConvertError);
    // A day the month lacks, month 13 and year 0 all change nothing, and setting the current month
    // again fires no change, so only the first SetMonth is counted.
    Calendar->SetDay(30);
    Calendar->SetMonth(13);
    Calendar->SetYear(0);
    Calendar->SetMonth(2);
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-29");
    EXPECT_EQ(Changes, 1);
    EXPECT_THROW(Calendar->SetCalendarDate(-700000), EConvertError);

    // Switching to the current date takes today's date from the fixed clock.
    Calendar->SetUseCurrentDate(true);
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-10");
}

TEST_F(PickDateTest, ADayClickChangesTheDateOnceAndEmptyCellsRefuse)
{
    TKxCalendar* const Calendar = NewCalendar(EncodeDate(2004, 2, 10));
    Changes = 0;

    const TPoint Day20 = DayPoint(Calendar, 20);
    ClickControl(Calendar, Day20.X, Day20.Y);
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-20");
    EXPECT_EQ(Changes, 1);

    // The 1st is a Sunday, so with the default Monday start the first cell of the first week row
    // is empty.
    const TRect Empty = Calendar->CellRect(0, 1); // before the 1st (a Sunday)
    ClickControl(Calendar, Empty.Left + 3, Empty.Top + 3);
    const TRect Header = Calendar->CellRect(2, 0);
    ClickControl(Calendar, Header.Left + 3, Header.Top + 3);
    // After the empty cell and the header, a day click on a read-only calendar must also leave the
    // date and the change count alone.
    Calendar->SetReadOnly(true);
    const TPoint Day3 = DayPoint(Calendar, 3);
    ClickControl(Calendar, Day3.X, Day3.Y);
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-20");
    EXPECT_EQ(Changes, 1);
}

TEST_F(PickDateTest, KeysStepDaysAcrossMonthsAndTGoesToToday)
{
    struct TRow { Word Key; const char* Text; const char* Expected; };
    // Starting from 29 February: right and + step into March, left and - step back, up goes a week
    // back to the 22nd and down returns to the 29th. A second down stays, because no week lies
    // below. T goes to today.
    const TRow Rows[] = {
        {VK_RIGHT, "", "2004-03-01"}, {VK_LEFT, "", "2004-02-29"},  {VK_ADD, "+", "2004-03-01"},
        {VK_SUBTRACT, "-", "2004-02-29"}, {VK_UP, "", "2004-02-22"}, {VK_DOWN, "", "2004-02-29"},
        {VK_DOWN, "", "2004-02-29"}, // nothing below the last week
        {'T', "t", "2004-02-10"},
    };
    TKxCalendar* const Calendar = NewCalendar(EncodeDate(2004, 2, 29));
    Calendar->SetFocus();

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Key));
        PressKey(Calendar, Row.Key, TShiftState(), Row.Text);
        EXPECT_EQ(DateText(Calendar->CalendarDate()), Row.Expected);
    }

    // A read-only calendar keeps its date whatever the key.
    Calendar->SetCalendarDate(EncodeDate(2004, 2, 29));
    Calendar->SetReadOnly(true);
    PressKey(Calendar, VK_RIGHT);
    PressKey(Calendar, VK_UP);
    PressKey(Calendar, 'T', TShiftState(), "t");
    EXPECT_EQ(DateText(Calendar->CalendarDate()), "2004-02-29");
}

TEST_F(PickDateTest, PopupClosesAcceptingOnADayOnlyAndShowsTheValue)
{
    auto* Popup = PickDate::CreatePopupCalendar(Form.get());
    // The popup is shown before the test so that clicks reach its calendar.
    Popup->SetVisible(true);
    std::vector<bool> Closes;
    Popup->OnCloseUp = TCloseUpEvent([&](TObject*, bool Accept) { Closes.push_back(Accept); });
    TLocCalendar* const Calendar = Popup->Calendar();

    Popup->SetValue(Variant::FromDate(EncodeDate(2004, 11, 23)));
    EXPECT_EQ(Popup->TitleLabel()->Caption(), "listopad, 2004");
    const TRect Header = Calendar->CellRect(3, 0);
    ClickControl(Calendar, Header.Left + 2, Header.Top + 2);
    const TRect Empty = Calendar->CellRect(6, 6);
    ClickControl(Calendar, Empty.Left + 2, Empty.Top + 2);
    // Clicks on a header cell and on an empty cell do not close the popup.
    EXPECT_TRUE(Closes.empty());

    const TPoint Day5 = DayPoint(Calendar, 5);
    ClickControl(Calendar, Day5.X, Day5.Y);
    // A day click closes the popup exactly once, accepting, and the value becomes that day.
    EXPECT_EQ(Closes, std::vector<bool>{true});
    EXPECT_EQ(DateText(Popup->GetValue().AsDouble()), "2004-11-05");

    struct TRow { Variant Value; const char* Shown; };
    // Each row first sets 1 January 2000, so a value that kept the old date would show up. Null,
    // empty, unparsable and out-of-range values all show today, while a date text is parsed.
    const TRow Rows[] = {{Variant::Null(), "2004-02-10"},  {Variant(), "2004-02-10"},
                         {Variant("2004-03-15"), "2004-03-15"}, {Variant(" - - "), "2004-02-10"},
                         {Variant("abc"), "2004-02-10"},   {Variant(-800000.0), "2004-02-10"}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Shown);
        Popup->SetValue(Variant::FromDate(EncodeDate(2000, 1, 1)));
        Popup->SetValue(Row.Value);
        EXPECT_EQ(DateText(Popup->GetValue().AsDouble()), Row.Shown);
    }

    // Page keys step months and, with Ctrl, years; others reach the calendar.
    Word Key = VK_NEXT;
    Popup->KeyDown(Key, TShiftState{ssCtrl});
    Key = VK_PRIOR;
    Popup->KeyDown(Key, TShiftState());
    Key = VK_RIGHT;
    Popup->KeyDown(Key, TShiftState());
    EXPECT_EQ(DateText(Popup->GetValue().AsDouble()), "2005-01-11");
    EXPECT_EQ(Popup->TitleLabel()->Caption(), "styczeń, 2005");
}

TEST_F(PickDateTest, PopupFramesTodaysCellSunken)
{
    auto* Popup = PickDate::CreatePopupCalendar(Form.get());
    Popup->SetVisible(true);
    TLocCalendar* const Calendar = Popup->Calendar();
    // Setting the 20th keeps today's cell from being the current cell, so its frame is not the
    // current-cell drawing.
    Calendar->SetCalendarDate(EncodeDate(2004, 2, 20)); // today, the 10th, is not the current day
    ASSERT_TRUE(RenderToPng(Popup, ShotPath("popup-calendar.png")));
    Calendar->Repaint();

    const TPoint Today = DayPoint(Calendar, 10);
    int Col = 0;
    int Row = 0;
    Calendar->MouseToCell(Today.X, Today.Y, Col, Row);
    const TRect R = Calendar->CellRect(Col, Row);
    TCanvas* const C = Calendar->Canvas();
    // A sunken frame on today's cell: shadow at the top left and highlight on the right edge and
    // bottom right. The 17th, one row below, stays plain face colour.
    EXPECT_EQ(C->Pixels(R.Left, R.Top), ColorToRGB(clBtnShadow));
    EXPECT_EQ(C->Pixels(R.Right - 1, R.Top), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(C->Pixels(R.Right - 1, R.Bottom - 1), ColorToRGB(clBtnHighlight));
    const TRect Other = Calendar->CellRect(Col, Row + 1); // the 17th
    EXPECT_EQ(C->Pixels(Other.Left, Other.Top), ColorToRGB(clBtnFace));

    Calendar->SetMonth(3); // not today's month: no frame on the 10th
    Calendar->Repaint();
    const TPoint Tenth = DayPoint(Calendar, 10);
    Calendar->MouseToCell(Tenth.X, Tenth.Y, Col, Row);
    EXPECT_EQ(C->Pixels(Calendar->CellRect(Col, Row).Left, Calendar->CellRect(Col, Row).Top),
              ColorToRGB(clBtnFace));
}

TEST_F(PickDateTest, DialogKeysStepMonthsAndYearsAcceptAndCancel)
{
    struct TKey { Word Key; TShiftState Shift; };
    struct TRow { TDateTime Start; std::vector<TKey> Keys; bool Accepted; const char* Date; };
    const TKey Enter{VK_RETURN, {}};
    // The day is clamped only when the target month is shorter. Two Tab presses turn 31 January
    // into 29 February and then 29 March, because the clamped day is kept. Escape cancels and
    // leaves Date as passed in, and a null date opens on today.
    const TRow Rows[] = {
        {EncodeDate(2004, 1, 31), {{VK_NEXT, {}}, Enter}, true, "2004-02-29"},
        {EncodeDate(2004, 1, 31), {{VK_NEXT, {}}, {VK_ESCAPE, {}}}, false, "2004-01-31"},
        {Dateutil::NullDate, {Enter}, true, "2004-02-10"}, // no date: today
        {EncodeDate(2004, 1, 31), {{VK_PRIOR, {ssCtrl}}, Enter}, true, "2003-01-31"},
        {EncodeDate(2004, 1, 31), {{VK_NEXT, {ssCtrl}}, Enter}, true, "2005-01-31"},
        // Tab with Ctrl steps a month on, whatever else is held.
        {EncodeDate(2004, 3, 31), {{VK_TAB, {ssCtrl, ssShift}}, Enter}, true, "2004-04-30"},
        // Tab steps a month on, Shift+Tab back: the focus stays on the calendar.
        {EncodeDate(2004, 1, 31), {{VK_TAB, {}}, {VK_TAB, {}}, Enter}, true, "2004-03-29"},
        {EncodeDate(2004, 3, 31), {{VK_TAB, {ssShift}}, Enter}, true, "2004-02-29"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Date);
        TDateTime Date = Row.Start;
        // The queued action runs while SelectDate's dialog is the active form and sends each key
        // to its focused control. An empty title gives the caption "Select a Date".
        PostTestAction([&] {
            TCustomForm* const Dialog = Screen->ActiveForm();
            ASSERT_NE(Dialog, nullptr);
            EXPECT_EQ(Dialog->Caption(), "Select a Date");
            for (const TKey& Key : Row.Keys)
                PressKey(Dialog->ActiveControl(), Key.Key, Key.Shift);
        });
        const bool Accepted = PickDate::SelectDate(Date, "", Mon, TDaysOfWeek{Sun}, clRed,
                                                   nullptr);
        EXPECT_EQ(Accepted, Row.Accepted);
        EXPECT_EQ(DateText(Date), Row.Date);
    }
}

TEST_F(PickDateTest, DialogStringDatesAndPlacement)
{
    AnsiString Text = "2004-13-01";
    try {
        PickDate::SelectDateStr(Text, "", Mon, TDaysOfWeek{Sun}, clRed, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) {
        // A text that is not a valid date throws before any dialog is shown, with the text quoted
        // in the message.
        EXPECT_EQ(E.Message(), "'2004-13-01' is not a valid date");
    }

    Text = "2004-11-23";
    // The two queued actions run in order while the dialog is showing: a year back, then accept.
    PostTestAction([] { PressKey(Screen->ActiveForm()->ActiveControl(), VK_PRIOR, {ssCtrl}); });
    PostTestAction([] { PressKey(Screen->ActiveForm()->ActiveControl(), VK_RETURN); });
    EXPECT_TRUE(PickDate::SelectDateStr(Text, "Data", Mon, TDaysOfWeek{Sun}, clRed, nullptr));
    EXPECT_EQ(Text, "2003-11-23");

    struct TRow { TPoint Edit; int ScreenHeight; TPoint Expected; };
    const TRow Rows[] = {
        {TPoint(300, 100), 768, TPoint(300 + 80 - 228, 100 + 20 - 1)}, // under, right-aligned
        {TPoint(50, 100), 768, TPoint(50, 119)},                         // would pass the left
        {TPoint(300, 700), 768, TPoint(152, 700 - 180 + 1)},             // above
        {TPoint(300, 100), 250, TPoint(152, 119)},                       // fits nowhere: under
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Edit.Y) + " on " + std::to_string(Row.ScreenHeight));
        EXPECT_EQ(PickDate::PopupDatePosition(Row.Edit, 80, 20, 228, 180, Row.ScreenHeight),
                  Row.Expected);
    }
}

// The date edit builds its calendar when it first drops down: whatever was set before then
// must show in it as if the calendar had been there all along.
TEST_F(PickDateTest, DateEditCalendarShowsWhatWasSetBeforeItWasBuilt)
{
    auto* Edit = new TDateEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 120, 21);
    Edit->SetPopupColor(clInfoBk);
    Edit->SetStartOfWeek(Sun);
    Edit->SetWeekends(TDaysOfWeek{Sat, Sun});
    Edit->SetWeekendColor(clBlue);
    const std::unique_ptr<TStringList> Hints = std::make_unique<TStringList>();
    Hints->SetText("year back\nmonth back\nmonth on\nyear on\nfifth");
    Edit->SetCalendarHints(Hints.get());
    Edit->SetYearDigits(dyTwo);
    Edit->SetDate(EncodeDate(2004, 11, 23));
    // The popup style is confirmed first, because only it builds the calendar on first drop-down.
    ASSERT_EQ(Edit->CalendarStyle(), csPopup);

    // Clicking the button is the first drop-down, which builds the popup and its calendar from the
    // settings made above.
    ClickControl(Edit->Button(), 5, 5);

    ASSERT_TRUE(Edit->PopupVisible());
    auto* Popup = dynamic_cast<TPopupCalendar*>(Edit->Popup());
    ASSERT_NE(Popup, nullptr);
    EXPECT_EQ(Popup->Color(), clInfoBk);
    EXPECT_EQ(Edit->PopupColor(), clInfoBk);
    EXPECT_FALSE(Popup->FourDigitYear());
    TLocCalendar* const Calendar = Popup->Calendar();
    EXPECT_EQ(Calendar->StartOfWeek(), Sun);
    EXPECT_EQ(Calendar->Weekends(), (TDaysOfWeek{Sat, Sun}));
    EXPECT_EQ(Calendar->WeekendColor(), clBlue);
    // 23 November 2004 is a Tuesday, column 2 when weeks start on Sunday.
    EXPECT_EQ(Calendar->Col(), 2); // Tuesday, in a week starting on Sunday
    // Only the first four hints are checked, one for each navigation button.
    const char* const Shown[4] = {"year back", "month back", "month on", "year on"};
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(Popup->NavButton(I)->Hint(), Shown[I]);

    // Once the calendar exists, a later setting on the edit passes straight through to it.
    Edit->SetWeekendColor(clGreen); // and what is set later reaches the built calendar
    EXPECT_EQ(Calendar->WeekendColor(), clGreen);
}

TEST_F(PickDateTest, DialogRendersForReview)
{
    // The dialog is owned by the unique_ptr, and its date is set before it is shown.
    std::unique_ptr<TSelectDateDlg> Dialog(CreateDateDialog(""));
    Dialog->SetDate(EncodeDate(2004, 11, 23));
    Dialog->Show();

    EXPECT_EQ(Dialog->TitleLabel->Caption(), "listopad, 2004");
    EXPECT_EQ(Dialog->ClientWidth(), 222);
    // 23 November 2004 is a Tuesday, column 1 with the Monday start the dialog uses here.
    EXPECT_EQ(Dialog->Calendar->Col(), 1); // Tuesday, in a week starting on Monday
    EXPECT_TRUE(RenderToPng(Dialog.get(), ShotPath("date-dialog.png")));
}

} // namespace
