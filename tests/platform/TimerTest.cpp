#include "platform/Timer.h"

#include "platform/Application.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Runs the event loop for a while.
void PumpFor(int Milliseconds)
{
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(Milliseconds));
}

long MillisecondsSince(TClock::time_point Start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start).count());
}

} // namespace

TEST(TTimer, StartsEnabledWithASecondAndFiresRepeatedly)
{
    TTimer Timer(nullptr);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000u);
    int Fired = 0;
    Timer.OnTimer = TNotifyEvent([&](TObject* Sender) {
        EXPECT_EQ(Sender, &Timer);
        ++Fired;
    });

    Timer.SetInterval(20);

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Fired >= 3; }));
}

// Each row acts 500 ms into a 1000 ms period; a restart delays the first tick by a whole period.
// The wide margins keep a loaded machine's late ticks from looking like restarts.
TEST(TTimer, OnlyRealChangesRestartThePeriod)
{
    struct TRow
    {
        const char* Action;
        void (*Act)(TTimer&);
        bool Restarts;
    };
    const TRow Rows[] = {
        {"Enabled = true", [](TTimer& T) { T.SetEnabled(true); }, false},
        {"same Interval", [](TTimer& T) { T.SetInterval(1000); }, false},
        {"new Interval", [](TTimer& T) { T.SetInterval(1001); }, true},
        {"disable, enable", [](TTimer& T) { T.SetEnabled(false); T.SetEnabled(true); }, true},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Action);
        TTimer Timer(nullptr);
        long FirstTick = -1;
        const TClock::time_point Start = TClock::now();
        Timer.OnTimer = TNotifyEvent([&](TObject*) {
            if (FirstTick < 0)
                FirstTick = MillisecondsSince(Start);
        });
        Timer.SetInterval(1000);

        PumpFor(500);
        const long ActedAt = MillisecondsSince(Start);
        Row.Act(Timer);
        EXPECT_TRUE(TestUtil::WaitFor([&] { return FirstTick >= 0; }));

        // A kept period ticks about 500 ms after the act, a restarted one about 1000 ms after
        // it; coarse timers may fire up to 5 % early and both readings are cut to whole
        // milliseconds, so the line between the two lies well inside the gap.
        if (Row.Restarts)
            EXPECT_GE(FirstTick - ActedAt, 800);
        else
            EXPECT_LT(FirstTick - ActedAt, 800);
    }
}

// The first tick waits the given delay, the later ones the interval: a long first wait, then
// short periods; at Interval 0 the one tick only. Margins as wide as above.
TEST(TTimer, StartAfterWaitsTheDelayOnceThenTicksEveryInterval)
{
    struct TRow
    {
        unsigned Interval;
        int TicksAfterFirst; // in the 600 ms after the first tick, at least
    };
    for (const TRow Row : {TRow{100, 3}, TRow{0, 0}}) {
        SCOPED_TRACE(Row.Interval);
        TTimer Timer(nullptr);
        Timer.SetEnabled(false);
        Timer.SetInterval(Row.Interval);
        std::vector<long> Ticks;
        const TClock::time_point Start = TClock::now();
        Timer.OnTimer = TNotifyEvent([&](TObject*) { Ticks.push_back(MillisecondsSince(Start)); });

        Timer.StartAfter(800);
        EXPECT_TRUE(Timer.Enabled());
        EXPECT_EQ(Timer.Interval(), Row.Interval);
        ASSERT_TRUE(TestUtil::WaitFor([&] { return !Ticks.empty(); }));
        EXPECT_GE(Ticks.front(), 700);
        PumpFor(600);

        EXPECT_GE(static_cast<int>(Ticks.size()) - 1, Row.TicksAfterFirst);
        if (Row.Interval == 0) {
            EXPECT_EQ(Ticks.size(), 1u);
        }
    }
}

TEST(TTimer, IntervalZeroNeverFires)
{
    TTimer Timer(nullptr);
    int Fired = 0;
    Timer.OnTimer = TNotifyEvent([&](TObject*) { ++Fired; });

    Timer.SetInterval(0);
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    PumpFor(100);

    EXPECT_EQ(Fired, 0);
    Timer.SetInterval(20);
    EXPECT_TRUE(TestUtil::WaitFor([&] { return Fired > 0; }));
}

TEST(TTimer, IntervalsBelowTenMillisecondsRunAtTen)
{
    TTimer Timer(nullptr);
    int Fired = 0;
    Timer.OnTimer = TNotifyEvent([&](TObject*) { ++Fired; });
    const TClock::time_point Start = TClock::now();

    Timer.SetInterval(1);
    PumpFor(200);
    Timer.SetEnabled(false);

    EXPECT_GT(Fired, 0);
    EXPECT_LE(Fired, MillisecondsSince(Start) / 9 + 2);
}

// A handler that pumps messages (as the port scan and the frame handler do) still sees other
// timers fire, and its own timer does not re-enter it.
TEST(TTimer, FiresInsideANestedLoopOfAnotherHandler)
{
    TTimer Outer(nullptr);
    TTimer Inner(nullptr);
    int OuterDepth = 0;
    int OuterMaxDepth = 0;
    int InnerFired = 0;
    bool InnerFiredInsideOuter = false;
    Outer.OnTimer = TNotifyEvent([&](TObject*) {
        OuterMaxDepth = std::max(OuterMaxDepth, ++OuterDepth);
        const TClock::time_point Start = TClock::now();
        while (InnerFired < 2 && MillisecondsSince(Start) < 3000) {
            Application->ProcessMessages();
            Sleep(1);
        }
        Outer.SetEnabled(false);
        --OuterDepth;
    });
    Inner.OnTimer = TNotifyEvent([&](TObject*) {
        InnerFiredInsideOuter = OuterDepth == 1;
        ++InnerFired;
        Application->ProcessMessages(); // re-entrant from inside a nested loop
    });
    Outer.SetInterval(10);
    Inner.SetInterval(30);

    EXPECT_TRUE(TestUtil::WaitFor([&] { return !Outer.Enabled(); }));

    EXPECT_GE(InnerFired, 2);
    EXPECT_TRUE(InnerFiredInsideOuter);
    EXPECT_EQ(OuterMaxDepth, 1);
}

TEST(TTimer, ExceptionOfOnTimerGoesToTheApplicationAndTheTimerKeepsRunning)
{
    std::vector<std::string> Reports;
    std::vector<TObject*> Senders;
    Application->OnException = TExceptionEvent([&](TObject* Sender, Exception* E) {
        Senders.push_back(Sender);
        Reports.push_back(E->Message().StdString());
    });
    TTimer Timer(nullptr);
    Timer.OnTimer = TNotifyEvent([](TObject*) { throw Exception("tick failed"); });
    Timer.SetInterval(10);

    const bool Twice = TestUtil::WaitFor([&] { return Reports.size() >= 2; });
    Application->OnException = nullptr;

    EXPECT_TRUE(Twice);
    EXPECT_EQ(Reports[0], "tick failed");
    EXPECT_EQ(Senders[0], &Timer);
}

TEST(TTimer, TimerFreedInsideItsOwnHandlerNeverFiresAgain)
{
    TComponent Form(nullptr);
    auto* Timer = new TTimer(&Form);
    int Fired = 0;
    Timer->OnTimer = TNotifyEvent([&](TObject*) {
        ++Fired;
        delete Timer;
    });
    Timer->SetInterval(10);

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Fired > 0; }));
    PumpFor(50);

    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(Form.ComponentCount(), 0);
}
