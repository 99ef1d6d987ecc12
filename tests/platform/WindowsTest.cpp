/*
 * Tests the message layer. AllocateHWnd ties a hidden window to a callback; SetTimer and KillTimer
 * deliver WM_TIMER with the timer id in WParam; PostMessage queues a message for the main thread
 * while SendMessage calls the callback at once; DeallocateHWnd sends WM_DESTROY and drops messages
 * still queued. Windowed controls take the same messages through WndProc, and messages sent to the
 * application window first pass through the hooks in the order they were added, until one of them
 * returns true.
 */
#include "platform/Windows.h"

#include "platform/Application.h"
#include "platform/Classes.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A windowed control that records the messages reaching its WindowProc.
class TRecordingControl : public TCustomControl
{
public:
    // Log is optional and not owned; sharing one log between controls records the order of
    // messages across them.
    explicit TRecordingControl(TComponent* AOwner, std::vector<Cardinal>* Log = nullptr)
        : TCustomControl(AOwner), FLog(Log)
    {
    }

    std::vector<TMessage> Received;

protected:
    // Only these four messages are recorded, but every message still goes on to the base WndProc
    // for its default handling.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_TIMER || Message.Msg == WM_TIMECHANGE || Message.Msg == WM_USER ||
            Message.Msg == WM_DESTROY) {
            Received.push_back(Message);
            if (FLog)
                FLog->push_back(Message.Msg);
        }
        TCustomControl::WndProc(Message);
    }

private:
    std::vector<Cardinal>* FLog;
};

int Count(const std::vector<TMessage>& Messages, Cardinal Msg)
{
    int N = 0;
    for (const TMessage& M : Messages)
        N += M.Msg == Msg;
    return N;
}

} // namespace

TEST(WindowTimers, TickThroughTheProcedureWithTheirIdUntilKilled)
{
    std::vector<TMessage> Received;
    const HWND Wnd = AllocateHWnd([&](TMessage& M) { Received.push_back(M); });

    // SetTimer returns the id on success and 0 on failure.
    ASSERT_EQ(SetTimer(Wnd, 7, 20), 7u);
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Count(Received, WM_TIMER) >= 2; }));
    EXPECT_EQ(Received.front().WParam, 7u);

    EXPECT_TRUE(KillTimer(Wnd, 7));
    // The timer is already gone, so a second kill reports false.
    EXPECT_FALSE(KillTimer(Wnd, 7));
    const int Ticks = Count(Received, WM_TIMER);
    // 150 ms is about seven 20 ms periods; any tick in that time would raise the count.
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(Count(Received, WM_TIMER), Ticks);
    DeallocateHWnd(Wnd);
}

TEST(WindowTimers, AControlGetsWmTimerThroughWindowProc)
{
    TRecordingControl Control(nullptr);

    ASSERT_EQ(SetTimer(Control.Handle(), 1, 400), 1u);
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Count(Control.Received, WM_TIMER) >= 1; }));
    const auto Tick = std::find_if(Control.Received.begin(), Control.Received.end(),
                                   [](const TMessage& M) { return M.Msg == WM_TIMER; });
    EXPECT_EQ(Tick->WParam, 1u);
    KillTimer(Control.Handle(), 1);
}

TEST(WindowTimers, AreRefusedForWindowsThatDoNotExist)
{
    const HWND Wnd = AllocateHWnd([](TMessage&) {});
    DeallocateHWnd(Wnd);

    // A freed handle and a null handle are both refused with 0.
    EXPECT_EQ(SetTimer(Wnd, 1, 100), 0u);
    EXPECT_EQ(SetTimer(0, 1, 100), 0u);
    EXPECT_FALSE(IsWindow(Wnd));
}

TEST(HiddenWindows, GetWmDestroyAndNoMessagePostedBeforeTheyWent)
{
    std::vector<TMessage> Received;
    const HWND Wnd = AllocateHWnd([&](TMessage& M) { Received.push_back(M); });
    // Both the timer and the posted WM_USER are pending when the window is freed; only WM_DESTROY
    // may arrive.
    SetTimer(Wnd, 1, 10);

    ASSERT_TRUE(PostMessage(Wnd, WM_USER, 1, 2));
    DeallocateHWnd(Wnd);
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(100));

    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].Msg, WM_DESTROY);
    EXPECT_FALSE(PostMessage(Wnd, WM_USER, 0, 0));
}

TEST(HiddenWindows, MayBeFreedFromInsideTheirOwnProcedure)
{
    HWND Wnd = 0;
    int Calls = 0;
    Wnd = AllocateHWnd([&](TMessage& M) {
        ++Calls;
        if (M.Msg == WM_USER)
            DeallocateHWnd(Wnd);
    });

    // SendMessage calls the callback at once. Freeing the window inside it sends WM_DESTROY back
    // into the same callback, so two calls have happened when it returns.
    SendMessage(Wnd, WM_USER, 0, 0);

    EXPECT_EQ(Calls, 2); // WM_USER, then its WM_DESTROY
    EXPECT_FALSE(IsWindow(Wnd));
}

TEST(PostMessage, FromAWorkerArrivesOnTheMainThreadInOrder)
{
    std::vector<WPARAM> Arrived;
    std::atomic<bool> OffMain{false};
    const HWND Wnd = AllocateHWnd([&](TMessage& M) {
        // Latches true if any callback runs off the main thread.
        OffMain = OffMain || !IsMainThread();
        Arrived.push_back(M.WParam);
    });

    std::thread Worker([Wnd] {
        for (WPARAM I = 0; I < 5; ++I)
            PostMessage(Wnd, WM_USER, I, 0);
    });
    // Joining first means all five posts are queued before the wait begins.
    Worker.join();

    ASSERT_TRUE(TestUtil::WaitFor([&] { return Arrived.size() == 5; }));
    EXPECT_EQ(Arrived, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(OffMain);
    DeallocateHWnd(Wnd);
}

TEST(PostMessage, ToAControlGoesThroughItsWindowProc)
{
    TRecordingControl Control(nullptr);

    ASSERT_TRUE(PostMessage(Control.Handle(), WM_USER, 3, 4));
    ASSERT_TRUE(TestUtil::WaitFor([&] { return !Control.Received.empty(); }));

    EXPECT_EQ(Control.Received[0].WParam, 3u);
    EXPECT_EQ(Control.Received[0].LParam, 4);
}

TEST(WindowedControls, SendWmDestroyThroughWindowProcWhenTheirWindowGoes)
{
    std::vector<Cardinal> Log;
    auto* Control = new TRecordingControl(nullptr, &Log);
    auto* Unwindowed = new TRecordingControl(nullptr, &Log);
    // Only Control gets a window; Unwindowed never has one, so it logs no WM_DESTROY.
    Control->HandleNeeded();

    delete Control;
    delete Unwindowed; // never had a window: nothing to destroy

    EXPECT_EQ(Log, std::vector<Cardinal>{WM_DESTROY});
}

TEST(TimeChange, ReachesEveryWindowedControlAndTheApplicationHooks)
{
    TRecordingControl First(nullptr);
    TRecordingControl Second(nullptr);
    First.HandleNeeded();
    Second.HandleNeeded();
    int HookCalls = 0;
    // Returning false lets the message go on after this hook.
    const TWindowHook Hook([&](TMessage& M) {
        HookCalls += M.Msg == WM_TIMECHANGE;
        return false;
    });
    Application->HookMainWindow(Hook);

    NotifyTimeChanged();
    Application->UnhookMainWindow(Hook);

    EXPECT_EQ(Count(First.Received, WM_TIMECHANGE), 1);
    EXPECT_EQ(Count(Second.Received, WM_TIMECHANGE), 1);
    EXPECT_EQ(HookCalls, 1);
}

TEST(TimeChange, IsNotAnnouncedForTheSmallStepsOfAVirtualMachinesClock)
{
    // Time agents of virtual machines step the wall clock by fractions of a millisecond
    // several times a second (this machine does); none of that is a setting of the clock.
    TRecordingControl Control(nullptr);
    Control.Handle();

    // 800 ms spans several of the small clock steps described above.
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_EQ(Count(Control.Received, WM_TIMECHANGE), 0);
}

TEST(HookMainWindow, HooksRunInOrderUntilOneHandlesTheMessage)
{
    std::vector<int> Order;
    const TWindowHook First([&](TMessage&) {
        Order.push_back(1);
        return false;
    });
    const TWindowHook Second([&](TMessage& M) {
        Order.push_back(2);
        M.Result = 42;
        return true;
    });
    const TWindowHook Third([&](TMessage&) {
        Order.push_back(3);
        return false;
    });
    Application->HookMainWindow(First);
    Application->HookMainWindow(Second);
    Application->HookMainWindow(Third);
    // A hook already added is not added again, so First runs once per message.
    Application->HookMainWindow(First); // hooked once only

    // Second handles the message with Result 42, so Third never runs and SendMessage returns 42.
    const LRESULT Result = SendMessage(Application->Handle(), WM_WININICHANGE, 0, 0);
    Application->UnhookMainWindow(Second);
    // With Second gone, First and Third both run; after all three are unhooked, the last send adds
    // nothing to Order.
    SendMessage(Application->Handle(), WM_WININICHANGE, 0, 0);
    Application->UnhookMainWindow(First);
    Application->UnhookMainWindow(Third);
    SendMessage(Application->Handle(), WM_WININICHANGE, 0, 0);

    EXPECT_EQ(Result, 42);
    EXPECT_EQ(Order, (std::vector<int>{1, 2, 1, 3}));
}
