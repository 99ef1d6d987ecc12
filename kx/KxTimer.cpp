#include "kx/KxTimer.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"

#include <exception>
#include <thread>

namespace {

// How often a worker looks again while the program ends and its timer still exists.
constexpr unsigned ClosingPollInterval = 100;

} // namespace

// ---- TTimerThread -----------------------------------------------------------------------------

TTimerThread::TTimerThread(TKxTimer* Timer, bool CreateSuspended)
    : TThread(CreateSuspended), FOwner(Timer)
{
}

TTimerThread::~TTimerThread()
{
    // Execute reads this object's members: stop and join before they go.
    Terminate();
    WaitFor();
}

bool TTimerThread::Closed() const
{
    return Terminated() || (Application && Application->Terminated()) || !FOwner;
}

void TTimerThread::Execute()
{
    while (!Terminated()) {
        if (Closed()) {
            // The program ends while the timer still exists: wait for its destructor, no tick.
            SleepUnlessTerminated(ClosingPollInterval);
            continue;
        }
        ParkWhileSuspended();
        if (!SleepUnlessTerminated(FInterval))
            break;
        // Stopped during the sleep: the tick waits until the timer runs again.
        ParkWhileSuspended();
        if (Closed() || !FOwner->FEnabled)
            continue;
        if (FOwner->FSyncEvent) {
            TKxTimer* Owner = FOwner;
            // Cancelled when the timer goes first; an exception is reported on the main thread.
            // A timer stopped while the hand-over waited does not tick any more.
            Synchronize([this, Owner] {
                if (!Suspended())
                    Owner->Timer();
            });
        } else {
            TickUnsynchronised();
        }
    }
}

void TTimerThread::TickUnsynchronised()
{
    try {
        FOwner->Timer();
    } catch (...) {
        // Reported on the main thread; this worker goes on ticking.
        const std::exception_ptr Error = std::current_exception();
        Queue([Error] { std::rethrow_exception(Error); });
    }
}

// ---- TKxTimer ---------------------------------------------------------------------------------

TKxTimer::TKxTimer(TComponent* AOwner)
    : TComponent(AOwner), FTimerThread(std::make_unique<TTimerThread>(this, true))
{
}

TKxTimer::~TKxTimer()
{
    FDestroying = true;
    FEnabled = false;
    {
        const std::lock_guard<std::mutex> Lock(FHandlerLock);
        FOnTimer = nullptr;
    }
    if (FTimerThread->ThreadID() == std::this_thread::get_id()) {
        // Freed by OnTimer on the worker itself: the worker is still inside its loop, so it
        // cannot be joined or freed here. It forgets us, ends after the tick and frees itself.
        FTimerThread->FOwner = nullptr;
        FTimerThread->SetFreeOnTerminate(true);
        FTimerThread->Terminate();
        static_cast<void>(FTimerThread.release()); // it frees itself when its loop ends
    } else {
        // Cancels a tick waiting for the main thread (also when we are inside that tick's
        // OnTimer), wakes the sleep and joins. The join comes before the pointer is cleared: a
        // handler still running on the worker reads it when it hands work over.
        FTimerThread->Terminate();
        FTimerThread->WaitFor();
        FTimerThread.reset();
    }
    if (FWindowHandle) {
        KillTimer(FWindowHandle, 1);
        DeallocateHWnd(FWindowHandle);
        FWindowHandle = 0;
    }
}

void TKxTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TKxTimer::SetInterval(Cardinal Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TKxTimer::SetThreaded(bool Value)
{
    if (Value == FThreaded)
        return;
    FThreaded = Value;
    UpdateTimer();
}

void TKxTimer::SetThreadPriority(TThreadPriority Value)
{
    if (Value == FThreadPriority)
        return;
    FThreadPriority = Value;
    if (FThreaded)
        UpdateTimer();
}

void TKxTimer::SetOnTimer(const TNotifyEvent& Value)
{
    const bool WasAssigned = FOnTimer.Assigned();
    {
        const std::lock_guard<std::mutex> Lock(FHandlerLock);
        FOnTimer = Value;
    }
    if (WasAssigned != Value.Assigned())
        UpdateTimer();
}

bool TKxTimer::ShouldRun() const
{
    return FInterval != 0 && FEnabled && FOnTimer.Assigned();
}

void TKxTimer::UpdateTimer()
{
    if (FDestroying)
        return;
    if (FThreaded) {
        if (FWindowHandle) {
            KillTimer(FWindowHandle, 1);
            DeallocateHWnd(FWindowHandle);
            FWindowHandle = 0;
        }
        if (!FTimerThread->Suspended())
            FTimerThread->Suspend();
        FTimerThread->FInterval = FInterval;
        if (ShouldRun()) {
            FTimerThread->SetPriority(FThreadPriority);
            while (FTimerThread->Suspended())
                FTimerThread->Resume();
        }
        return;
    }
    if (!FTimerThread->Suspended())
        FTimerThread->Suspend();
    if (!FWindowHandle)
        FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    else
        KillTimer(FWindowHandle, 1);
    if (ShouldRun() && SetTimer(FWindowHandle, 1, FInterval) == 0)
        throw EOutOfResources("Not enough timers available");
}

void TKxTimer::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_TIMER) {
        Message.Result = DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    try {
        Timer();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TKxTimer::Synchronize(const TThreadMethod& Method)
{
    if (FTimerThread && !FTimerThread->Suspended() && !FTimerThread->Terminated())
        FTimerThread->TThread::Synchronize([Method] { Method(); });
    else
        Method();
}

void TKxTimer::Timer()
{
    TNotifyEvent Handler;
    {
        const std::lock_guard<std::mutex> Lock(FHandlerLock);
        if (!FEnabled || FDestroying)
            return;
        Handler = FOnTimer; // the copy keeps a bound callable alive if the handler frees us
    }
    Handler(this);
}

namespace {

const bool ThreadPriorityNames = RegisterEnum<TThreadPriority>(
    "TThreadPriority",
    {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"});

const bool KxTimerRegistered = RegisterClass<TKxTimer, TComponent>([](TProperties<TKxTimer>& P) {
    P.Add("Enabled", &TKxTimer::Enabled, &TKxTimer::SetEnabled);
    P.Add("Interval", &TKxTimer::Interval, &TKxTimer::SetInterval);
    P.Add("SyncEvent", &TKxTimer::SyncEvent, &TKxTimer::SetSyncEvent);
    P.Add("Threaded", &TKxTimer::Threaded, &TKxTimer::SetThreaded);
    P.Add("ThreadPriority", &TKxTimer::ThreadPriority, &TKxTimer::SetThreadPriority);
    P.Add("OnTimer", &TKxTimer::OnTimer, &TKxTimer::SetOnTimer);
});

} // namespace
