/*
 * Tests TKxClock with time supplied by FakeNow through SetNowFunction. Each clock's own timer is
 * stopped, and the test ticks it by calling TimerExpired. The alarm tests count OnAlarm calls
 * across ticks that cross midnight. The drawing tests compare the clock's pixels with a bitmap
 * drawn by hand, or with a full repaint. Other tests cover the alarm's range checks, automatic
 * font sizing, the running timer, the repaint after a settings message, and the published property
 * defaults. FakeNow must be set before a clock is made, since the clock reads the time when it is
 * created.
 */
#include "kx/KXClock.h"

#include "kx/KxTimer.h"
#include "platform/Application.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The clock reads this instead of the system clock.
TDateTime FakeNow = 0;

// Given to SetNowFunction, so every time the clock reads is whatever the test last wrote to
// FakeNow.
TDateTime FakeClock()
{
    return FakeNow;
}

// Day 46000 plus Day, plus the fraction of the day. At(0, 0, 0, 1) is 46001.0, which lets rows
// step across midnight.
TDateTime At(Word Hour, Word Minute, Word Second, int Day = 0)
{
    return 46000 + Day + EncodeTime(Hour, Minute, Second, 0);
}

class TKxClockFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before SetNowFunction and before any clock exists, so each test starts at 10:00:00
        // on day 0.
        FakeNow = At(10, 0, 0);
        SetNowFunction(FakeClock);
    }
    // Uninstalls FakeClock so no later test reads the time from it.
    void TearDown() override { SetNowFunction(nullptr); }

    // A clock whose alarms are counted; its own timer is stopped, the test ticks it.
    std::unique_ptr<TKxClock> MakeClock()
    {
        auto Clock = std::make_unique<TKxClock>(nullptr);
        // With the timer off, only explicit TimerExpired calls advance the clock.
        Clock->Timer()->SetEnabled(false);
        // A fixed 137×33 size, which the pixel checks and the bevel inset of 2 rely on.
        Clock->SetBounds(0, 0, 137, 33);
        Clock->OnAlarm = TNotifyEvent([this](TObject*) { ++Alarms; });
        return Clock;
    }

    int Alarms = 0;
};

// Every pixel of the clock's picture.
std::vector<TColor> Picture(TKxClock* Clock)
{
    // Row-major: pixel (X, Y) lands at index Y * Width + X.
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < Clock->Height(); ++Y)
        for (int X = 0; X < Clock->Width(); ++X)
            Pixels.push_back(Clock->Canvas()->Pixels(X, Y));
    return Pixels;
}

// The columns where two pictures of the clock differ: [first, last], or (-1, -1).
std::pair<int, int> ChangedColumns(TKxClock* Clock, const std::vector<TColor>& Before)
{
    const std::vector<TColor> After = Picture(Clock);
    int First = -1;
    int Last = -1;
    for (std::size_t I = 0; I < After.size(); ++I) {
        if (After[I] == Before[I])
            continue;
        // Recovers the column from the row-major index. With width 137, index 140 is column 3.
        const int X = int(I % std::size_t(Clock->Width()));
        First = First < 0 ? X : std::min(First, X);
        Last = std::max(Last, X);
    }
    return {First, Last};
}

// The width of a digit cell in the clock's font.
int CellWidth(TKxClock* Clock)
{
    // One digit cell, the width the clock gives each character of the time.
    TBitmap Measure;
    Measure.Canvas()->Font()->Assign(Clock->Font());
    return Measure.Canvas()->TextWidth("8");
}

void PaintAll(TKxClock* Clock)
{
    // Invalidate then Update forces a full paint at once, so the canvas is complete before it is
    // read.
    Clock->Invalidate();
    Clock->Update();
}

} // namespace

TEST_F(TKxClockFixture, AlarmFiresOnceOnTheFirstTickOfItsWindowAndWaitsForTheNextDay)
{
    struct TRow
    {
        const char* Name;
        // Only this alarm time is set. Each row enables the alarm before setting it.
        Word Hour, Minute, Second; // the alarm
        std::vector<TDateTime> Ticks; // the first one is when the alarm is set
        std::vector<int> AlarmsAfter;
    };
    const TRow Rows[] = {
        {"midnight", 0, 0, 0,
         {At(23, 59, 58), At(23, 59, 59), At(0, 0, 0, 1), At(0, 0, 1, 1), At(0, 0, 59, 1),
          At(0, 1, 0, 1), At(23, 59, 59, 1), At(0, 0, 2, 2), At(0, 0, 3, 2)},
         {0, 0, 1, 1, 1, 1, 1, 2, 2}},
        {"10:00:30", 10, 0, 30,
         {At(10, 0, 29), At(10, 0, 30), At(10, 0, 45), At(10, 1, 0), At(9, 0, 0, 1),
          At(10, 0, 30, 1)},
         {0, 1, 1, 1, 1, 2}},
        {"set inside its minute, after its second", 10, 0, 30,
         {At(10, 0, 45), At(10, 0, 50), At(10, 1, 0), At(0, 0, 0, 1), At(10, 0, 31, 1)},
         {0, 0, 0, 0, 1}},
        {"set after it", 10, 0, 30, {At(10, 1, 0), At(9, 0, 0, 1), At(10, 0, 30, 1)}, {0, 0, 1}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Alarms = 0;
        // The clock is made and the alarm set at Ticks[0]. The rows show that an alarm set after
        // its second, even inside its minute, waits for the next day.
        FakeNow = Row.Ticks[0];
        auto Clock = MakeClock();
        Clock->SetAlarmEnabled(true);
        Clock->SetAlarmHour(Row.Hour);
        Clock->SetAlarmMinute(Row.Minute);
        Clock->SetAlarmSecond(Row.Second);

        // The midnight row: the first tick after midnight fires (0:00:00 on day 1). Ticks later in
        // that minute do not fire again. On day 2 the first tick, at 0:00:02, fires.
        for (std::size_t I = 0; I < Row.Ticks.size(); ++I) {
            FakeNow = Row.Ticks[I];
            Clock->TimerExpired(nullptr);
            EXPECT_EQ(Alarms, Row.AlarmsAfter[I]) << "after tick " << I;
        }
    }
}

TEST_F(TKxClockFixture, DisabledAlarmNeverFires)
{
    // The alarm was never enabled, so even a tick at midnight stays silent.
    auto Clock = MakeClock();
    FakeNow = At(0, 0, 0);

    Clock->TimerExpired(nullptr);

    EXPECT_EQ(Alarms, 0);
}

TEST_F(TKxClockFixture, SettingTheWallClockIntoTheAlarmMinuteFiresWithoutATick)
{
    FakeNow = At(9, 0, 0);
    auto Clock = MakeClock();
    Clock->SetAlarmEnabled(true);
    Clock->SetAlarmHour(10);
    Clock->SetAlarmSecond(30);
    // A window handle is created so the clock can receive the time-change notification.
    Clock->HandleNeeded();

    FakeNow = At(10, 0, 40);
    // No TimerExpired call follows. The alarm at 10:00:40 comes only from the notification, which
    // lands inside the minute whose second 30 has passed.
    NotifyTimeChanged();

    EXPECT_EQ(Alarms, 1);
}

TEST_F(TKxClockFixture, AnInvalidAlarmElementIsRefusedAndTheAlarmKept)
{
    auto Clock = MakeClock();
    Clock->SetAlarmHour(7);

    try {
        // 24 is out of range. The EConvertError is the one raised for the invalid time 24:0:0, and
        // the earlier hour 7 survives.
        Clock->SetAlarmHour(24);
        FAIL() << "no exception";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), AnsiString("'24:0:0' is not a valid time"));
    }
    EXPECT_EQ(Clock->AlarmHour(), 7);
    // Seconds are checked the same way: 60 is refused.
    EXPECT_THROW(Clock->SetAlarmSecond(60), EConvertError);
}

TEST_F(TKxClockFixture, ShowsTheTimeInDigitCellsCentred)
{
    // The digits as the clock lays them out: one cell of the width of "8" each, centred in
    // the client area inside the bevels, the AM/PM text after them.
    struct TRow
    {
        const char* Name;
        TDateTime Time;
        bool LeadingZero;
        bool TwelveHour;
        const char* Digits;
        const char* AmPm;
    };
    const TRow Rows[] = {
        {"no leading zero", At(9, 5, 7), false, false, "9:05:07", ""},
        {"leading zero", At(9, 5, 7), true, false, "09:05:07", ""},
        {"twelve-hour after midnight", At(0, 30, 0), true, true, "12:30:00", " AM"},
        {"twelve-hour afternoon", At(13, 30, 0), false, true, "1:30:00", " PM"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        FakeNow = Row.Time;
        auto Clock = MakeClock();
        Clock->SetLeadingZero(Row.LeadingZero);
        Clock->SetTwelveHour(Row.TwelveHour);
        PaintAll(Clock.get());

        TBitmap Expected;
        Expected.SetSize(Clock->Width(), Clock->Height());
        TCanvas* C = Expected.Canvas();
        C->Font()->Assign(Clock->Font());
        C->Brush()->SetColor(Clock->Color());
        // Only the area inside the two 2-pixel bevels is compared, so the bevel drawing does not
        // matter.
        const TRect Inner(2, 2, Clock->Width() - 2, Clock->Height() - 2);
        const AnsiString Digits = Row.Digits;
        const AnsiString AmPm = Row.AmPm;
        const int Cell = C->TextWidth("8");
        // The width of the digit cells plus the AM/PM text, centred as one block. With an inner
        // span of 2 to 135 and a total of 80, Left is (137 - 80) / 2 = 28.
        const int Total = C->TextWidth(AmPm) + Digits.Length() * Cell;
        const int Left = (Inner.Left + Inner.Right - Total) / 2;
        const int Top = (Inner.Top + Inner.Bottom - C->TextHeight("8")) / 2;
        C->FillRect(TRect(0, 0, Clock->Width(), Clock->Height()));
        SetBkMode(C, TRANSPARENT);
        for (int I = 1; I <= Digits.Length(); ++I) {
            TRect R(Left + (I - 1) * Cell, Top, Left + I * Cell, Top + C->TextHeight("8"));
            // Each character is centred in its own cell, so narrow characters such as "1" or ":"
            // do not shift the rest.
            DrawText(C, Digits.SubString(I, 1), 1, &R, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
        }
        if (!AmPm.IsEmpty()) {
            // AM/PM is drawn left-aligned right after the last cell, running to the inner right
            // edge.
            TRect R(Left + Digits.Length() * Cell, Top, Inner.Right, Top + C->TextHeight("8"));
            DrawText(C, AmPm, -1, &R, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
        }

        // Counts the pixels that differ; any nonzero count means a layout mismatch.
        int Differences = 0;
        for (int Y = Inner.Top; Y < Inner.Bottom; ++Y)
            for (int X = Inner.Left; X < Inner.Right; ++X)
                Differences += Clock->Canvas()->Pixels(X, Y) != C->Pixels(X, Y);
        EXPECT_EQ(Differences, 0);
    }
}

TEST_F(TKxClockFixture, ATickRepaintsOnlyTheCellsThatChanged)
{
    struct TRow
    {
        const char* Name;
        TDateTime From;
        TDateTime To;
        // The cells of "10:20:30" are 1,0,:,2,0,:,3,0. From 10:20:59 to 10:21:00 the first changed
        // cell is 4. From 10:59:59 to 11:00:00 it is cell 1.
        int FirstChangedCell; // 0-based; nothing left of it may change
    };
    const TRow Rows[] = {
        {"second", At(10, 20, 30), At(10, 20, 31), 7},
        {"minute", At(10, 20, 59), At(10, 21, 0), 4},
        {"hour: everything", At(10, 59, 59), At(11, 0, 0), 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        FakeNow = Row.From;
        auto Clock = MakeClock();
        PaintAll(Clock.get());
        const std::vector<TColor> Before = Picture(Clock.get());
        const int Cell = CellWidth(Clock.get());
        // Centres 8 cells inside the bevels, the same formula as the drawing test with no AM/PM
        // text and the default leading zero and seconds.
        const int Left = (2 + Clock->Width() - 2 - 8 * Cell) / 2;

        FakeNow = Row.To;
        Clock->TimerExpired(nullptr);

        const auto [First, Last] = ChangedColumns(Clock.get(), Before);
        ASSERT_GE(First, 0) << "nothing repainted";
        // Nothing left of the first changed cell may be repainted, and nothing right of the last
        // cell.
        EXPECT_GE(First, Left + Row.FirstChangedCell * Cell);
        EXPECT_LT(First, Left + (Row.FirstChangedCell + 1) * Cell);
        EXPECT_LT(Last, Left + 8 * Cell);
    }
}

TEST_F(TKxClockFixture, AnAnalogTickDrawsWhatAFullPaintDraws)
{
    struct TRow
    {
        const char* Name;
        TDateTime From;
        TDateTime To;
    };
    const TRow Rows[] = {{"second", At(10, 20, 30), At(10, 20, 31)},
                         {"minute", At(3, 40, 59), At(3, 41, 0)}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        FakeNow = Row.From;
        auto Clock = MakeClock();
        // A square of 120×120 for the analog face.
        Clock->SetBounds(0, 0, 120, 120);
        Clock->SetShowMode(scAnalog);
        PaintAll(Clock.get());
        const std::vector<TColor> Before = Picture(Clock.get());

        FakeNow = Row.To;
        Clock->TimerExpired(nullptr);
        const std::vector<TColor> Ticked = Picture(Clock.get());
        PaintAll(Clock.get());

        // The tick must change the picture, and its partial drawing must match a full repaint
        // exactly.
        EXPECT_NE(Ticked, Before);
        EXPECT_EQ(Ticked, Picture(Clock.get()));
    }
}

TEST_F(TKxClockFixture, AutoSizeFitsTheDigitsIntoTheClock)
{
    // Two widths, so that once the width and once the height limits the font.
    for (const int Width : {120, 300}) {
        SCOPED_TRACE(Width);
        auto Clock = MakeClock();
        Clock->SetBounds(0, 0, Width, 80);

        Clock->SetAutoSize(true);

        TBitmap Measure;
        Measure.Canvas()->Font()->Assign(Clock->Font());
        const int Digits = Measure.Canvas()->TextWidth("88888888");
        const TRect Inner(2, 2, Width - 2, 78); // inside the two bevels
        // The digits leave at least 30 pixels of the inner width free, and one digit fits the
        // inner height.
        EXPECT_LE(Digits, Inner.Width() - 30);
        EXPECT_LE(Measure.Canvas()->TextHeight("8"), Inner.Height());
        // As large as fits: the width or the height limits it.
        EXPECT_TRUE(Digits > (Inner.Width() - 30) * 8 / 10 ||
                    std::abs(Clock->Font()->Height()) >= (Inner.Height() - 4) * 4 / 5 - 1);
    }
}

TEST_F(TKxClockFixture, TicksOnItsOwnTimer)
{
    auto Clock = MakeClock();
    Clock->SetAlarmEnabled(true);
    FakeNow = At(23, 59, 59);
    // Brings the clock to 23:59:59 by hand. After that only the running timer can notice the new
    // day.
    Clock->TimerExpired(nullptr);
    Clock->Timer()->SetEnabled(true);

    FakeNow = At(0, 0, 5, 1);

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Alarms == 1; }));
    // 450 ms, under one second, so each displayed second gets at least one tick.
    EXPECT_EQ(Clock->Timer()->Interval(), 450u);
}

TEST_F(TKxClockFixture, RepaintsWhenTheSystemSettingsChange)
{
    auto Clock = MakeClock();
    Clock->HandleNeeded();
    PaintAll(Clock.get());
    const std::vector<TColor> Before = Picture(Clock.get());
    FakeNow = At(10, 0, 1);

    // The message goes to the application window, not to the clock. The clock must still
    // invalidate itself, and Update then paints the new 10:00:01.
    SendMessage(Application->Handle(), WM_WININICHANGE, 0, 0);
    Clock->Update();

    EXPECT_NE(Picture(Clock.get()), Before);
}

TEST_F(TKxClockFixture, PublishesItsPropertiesWithTheirDefaults)
{
    auto Clock = MakeClock();

    // Read through the published-property system, not through accessors, so each name and each
    // default is checked as published.
    EXPECT_EQ(GetOrdProp(Clock.get(), "AlarmEnabled"), 0);
    EXPECT_EQ(GetOrdProp(Clock.get(), "DotsColor"), 0x808000);
    EXPECT_EQ(GetEnumProp(Clock.get(), "ShowMode"), "scDigital");
    EXPECT_EQ(GetEnumProp(Clock.get(), "BevelInner"), "bvLowered");
    EXPECT_EQ(GetEnumProp(Clock.get(), "BevelOuter"), "bvRaised");
    EXPECT_EQ(GetOrdProp(Clock.get(), "ShowSeconds"), 1);
    EXPECT_EQ(GetOrdProp(Clock.get(), "LeadingZero"), 1);
    EXPECT_EQ(GetOrdProp(Clock.get(), "TwelveHour"), 0);
    // These are only checked to be published; their defaults are not compared.
    for (const char* Name : {"AlarmHour", "AlarmMinute", "AlarmSecond", "AutoSize", "OnAlarm",
                             "OnGetTime"})
        EXPECT_NE(GetPropInfo(Clock.get(), Name), nullptr) << Name;
}
