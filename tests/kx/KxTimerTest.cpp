#include "kx/KxTimer.h"

#include "platform/Application.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts ticks (from any thread) and remembers whether one ran off the main thread.
struct TTickCounter
{
    std::atomic<int> Ticks{0};
    std::atomic<bool> OffMainThread{false};

    TNotifyEvent Handler()
    {
        return TNotifyEvent([this](TObject*) {
            OffMainThread = OffMainThread || !IsMainThread();
            ++Ticks;
        });
    }
};

// Lets the timers run for a while without waiting for anything in particular.
void Pump(std::chrono::milliseconds Time)
{
    TestUtil::WaitFor([] { return false; }, Time);
}

// Collects what reaches Application->HandleException while it lives.
class TReports
{
public:
    TReports()
    {
        Application->OnException = TExceptionEvent([this](TObject*, Exception* E) {
            ++Count;
            Last = E->Message();
        });
    }
    ~TReports() { Application->OnException = nullptr; }

    std::atomic<int> Count{0};
    AnsiString Last;
};

} // namespace

TEST(TKxTimer, TicksOnlyOnceAHandlerIsAssigned)
{
    TKxTimer Timer(nullptr);
    Timer.SetInterval(20);
    Pump(200ms);

    TTickCounter Counter;
    Timer.SetOnTimer(Counter.Handler());

    ASSERT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= 2; }));
    EXPECT_FALSE(Counter.OffMainThread);
}

TEST(TKxTimer, IntervalZeroStopsAndANewIntervalRestarts)
{
    for (const bool Threaded : {true, false}) {
        SCOPED_TRACE(Threaded ? "threaded" : "window timer");
        TKxTimer Timer(nullptr);
        Timer.SetThreaded(Threaded);
        Timer.SetInterval(20);
        TTickCounter Counter;
        Timer.SetOnTimer(Counter.Handler());
        ASSERT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= 1; }));

        Timer.SetInterval(0);
        Pump(50ms); // a tick already handed to the main thread may still arrive
        const int Stopped = Counter.Ticks;
        Pump(300ms);
        EXPECT_EQ(Counter.Ticks, Stopped);

        Timer.SetInterval(20);
        EXPECT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= Stopped + 2; }));
    }
}

TEST(TKxTimer, DisabledTimerDoesNotTick)
{
    TKxTimer Timer(nullptr);
    Timer.SetInterval(20);
    TTickCounter Counter;
    Timer.SetOnTimer(Counter.Handler());
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= 1; }));

    Timer.SetEnabled(false);
    const int Stopped = Counter.Ticks;
    Pump(300ms);

    EXPECT_EQ(Counter.Ticks, Stopped);
}

TEST(TKxTimer, SyncEventFalseTicksOffTheMainThread)
{
    TKxTimer Timer(nullptr);
    Timer.SetSyncEvent(false);
    Timer.SetInterval(20);
    TTickCounter Counter;
    Timer.SetOnTimer(Counter.Handler());

    ASSERT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= 2; }));
    EXPECT_TRUE(Counter.OffMainThread);
}

TEST(TKxTimer, DestroyedWhileSleepingNeitherTicksAgainNorHangs)
{
    TTickCounter Counter;
    auto* Timer = new TKxTimer(nullptr);
    Timer->SetInterval(60000);
    Timer->SetOnTimer(Counter.Handler());
    auto* Fast = new TKxTimer(nullptr);
    Fast->SetInterval(20);
    Fast->SetSyncEvent(false);
    Fast->SetOnTimer(Counter.Handler());
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Counter.Ticks >= 1; }));

    const auto Start = std::chrono::steady_clock::now();
    delete Timer; // sleeping for a minute: must wake, not wait the minute out
    delete Fast;
    const int AtDestruction = Counter.Ticks;
    Pump(200ms);

    EXPECT_LT(std::chrono::steady_clock::now() - Start, 30s);
    EXPECT_EQ(Counter.Ticks, AtDestruction);
}

// A handler running on the worker may hand work over while the main thread frees its timer:
// the worker must be gone before the timer lets go of it (the thread checker sees the race).
TEST(TKxTimer, DestroyedWhileAWorkerTickHandsOverNeitherRacesNorHangs)
{
    for (int Round = 0; Round < 20; ++Round) {
        std::atomic<bool> InTick{false};
        auto* Timer = new TKxTimer(nullptr);
        Timer->SetSyncEvent(false);
        Timer->SetInterval(1);
        Timer->SetOnTimer(TNotifyEvent([&InTick](TObject* Sender) {
            auto* Self = static_cast<TKxTimer*>(Sender);
            InTick = true;
            for (int Call = 0; Call < 2000; ++Call)
                Self->Synchronize(TThreadMethod([] {}));
        }));

        ASSERT_TRUE(TestUtil::WaitFor([&] { return InTick.load(); }));
        delete Timer;
    }
}

// The three ways a timer ticks: on its worker and handed to the main thread, on its worker
// alone, or by the main thread's own timer.
struct TTimerKind
{
    const char* Name;
    bool Threaded;
    bool SyncEvent;
};
const TTimerKind TimerKinds[] = {
    {"synchronised", true, true}, {"on the worker", true, false}, {"window", false, true}};

// Freed from inside OnTimer, also on the worker itself: nothing of the timer or its worker
// may be touched afterwards (the address checker sees it).
TEST(TKxTimer, DestroyedInsideItsOwnTickNeverTicksAgain)
{
    for (const TTimerKind& Row : TimerKinds) {
        SCOPED_TRACE(Row.Name);
        std::atomic<int> Ticks{0};
        auto* Timer = new TKxTimer(nullptr);
        Timer->SetThreaded(Row.Threaded);
        Timer->SetSyncEvent(Row.SyncEvent);
        Timer->SetInterval(10);
        Timer->SetOnTimer(TNotifyEvent([&](TObject* Sender) {
            ++Ticks;
            delete Sender; // the lambda itself belongs to the timer being freed
        }));

        ASSERT_TRUE(TestUtil::WaitFor([&] { return Ticks >= 1; }));
        Pump(200ms);

        EXPECT_EQ(Ticks, 1);
    }
}

TEST(TKxTimer, AThrowingTickIsReportedOnceAndTickingGoesOn)
{
    for (const TTimerKind& Row : TimerKinds) {
        SCOPED_TRACE(Row.Name);
        TReports Reports;
        std::atomic<int> Ticks{0};
        TKxTimer Timer(nullptr);
        Timer.SetThreaded(Row.Threaded);
        Timer.SetSyncEvent(Row.SyncEvent);
        Timer.SetInterval(15);
        Timer.SetOnTimer(TNotifyEvent([&](TObject*) {
            if (++Ticks == 1)
                throw EConvertError("bad tick");
        }));

        ASSERT_TRUE(TestUtil::WaitFor([&] { return Ticks >= 4 && Reports.Count >= 1; }));
        Pump(50ms);

        EXPECT_EQ(Reports.Count, 1);
        EXPECT_EQ(Reports.Last, "bad tick");
    }
}

TEST(TKxTimer, SynchronizeOnAStoppedTimerRunsAtOnceOnTheCaller)
{
    TKxTimer Timer(nullptr);
    bool Ran = false;

    std::thread Worker([&] { Timer.Synchronize(TThreadMethod([&] { Ran = !IsMainThread(); })); });
    Worker.join();

    EXPECT_TRUE(Ran);
}

TEST(TKxTimer, PublishesItsPropertiesWithTheirDefaults)
{
    TKxTimer Timer(nullptr);

    EXPECT_EQ(GetOrdProp(&Timer, "Interval"), 1000);
    EXPECT_EQ(GetOrdProp(&Timer, "Enabled"), 1);
    EXPECT_EQ(GetOrdProp(&Timer, "SyncEvent"), 1);
    EXPECT_EQ(GetOrdProp(&Timer, "Threaded"), 1);
    EXPECT_EQ(GetEnumProp(&Timer, "ThreadPriority"), "tpNormal");
    ASSERT_NE(GetPropInfo(&Timer, "OnTimer"), nullptr);
}

// The program is ending while a timer still exists: it must neither tick nor spin. Run in a
// child process, since the ending cannot be undone for the other tests.
TEST(TKxTimerDeathTest, NeitherTicksNorSpinsWhileTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTickCounter Counter;
            TKxTimer Timer(nullptr);
            Timer.SetInterval(10);
            Timer.SetSyncEvent(false);
            Timer.SetOnTimer(Counter.Handler());
            if (!TestUtil::WaitFor([&] { return Counter.Ticks >= 1; }))
                std::exit(2);
            Application->Terminate();
            std::this_thread::sleep_for(50ms);
            const int Ticks = Counter.Ticks;
            const std::clock_t Cpu = std::clock();
            std::this_thread::sleep_for(500ms);
            const double Spent = double(std::clock() - Cpu) / CLOCKS_PER_SEC;
            std::exit(Counter.Ticks != Ticks ? 3 : Spent > 0.25 ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
}
