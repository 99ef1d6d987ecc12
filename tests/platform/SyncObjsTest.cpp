/*
 * Exercises the lock and event wrappers with real threads. The critical section lets its owner
 * lock it twice while another thread's TryEnter fails until both locks are undone. A manual-reset
 * event stays signalled, while an automatic one lets exactly one wait through per SetEvent.
 */
#include "platform/SyncObjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(TCriticalSection, IsReentrantForItsOwnerAndExcludesOthers)
{
    TCriticalSection Lock;
    Lock.Enter();
    Lock.Acquire(); // a setter that locks, called from locked code

    bool OtherGotIt = true;
    // TryEnter has to run on another thread, since the owner would succeed by reentrancy; join
    // orders the write before the checks.
    std::thread([&] { OtherGotIt = Lock.TryEnter(); }).join();
    Lock.Release();
    Lock.Leave();
    bool OtherGotItLater = false;
    std::thread([&] {
        OtherGotItLater = Lock.TryEnter();
        if (OtherGotItLater)
            Lock.Leave();
    }).join();

    EXPECT_FALSE(OtherGotIt);
    EXPECT_TRUE(OtherGotItLater);
}

TEST(TEvent, ManualResetStaysSignalledAutomaticLetsOneWaiterPass)
{
    TEvent Manual(true, false);
    TEvent Automatic(false, false);

    EXPECT_EQ(Manual.WaitFor(10), wrTimeout);
    Manual.SetEvent();
    Automatic.SetEvent();

    EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(Automatic.WaitFor(0), wrSignaled);
    // The zero wait on the line above consumed the automatic signal, so this wait times out.
    EXPECT_EQ(Automatic.WaitFor(10), wrTimeout);

    std::atomic<bool> Woken{false};
    std::thread Waiter([&] { Woken = Automatic.WaitFor() == wrSignaled; });
    Automatic.SetEvent();
    Waiter.join();
    EXPECT_TRUE(Woken);
}
