#pragma once

// A timer that ticks from a worker thread of its own (the default) or from a window timer.
// With SyncEvent (the default) every threaded tick runs OnTimer on the main thread while the
// worker waits; without it OnTimer runs on the worker and must do its own locking.
//
// Nothing ticks until Interval is not 0, Enabled is true and OnTimer is assigned. The timer
// owns its worker: destroying the timer (also from inside OnTimer) stops the worker, cancels
// a tick waiting for the main thread and joins, so no tick follows. Freed by OnTimer on the
// worker itself, the timer lets the worker end after that tick and free itself. An exception escaping
// OnTimer goes to Application->HandleException (from the worker: on the main thread) and
// the timer keeps ticking.

#include "platform/Classes.h"
#include "platform/Messages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TKxTimer;

// The worker of a threaded TKxTimer: sleeps the interval, then ticks its owner.
class TTimerThread : public TThread
{
public:
    TTimerThread(TKxTimer* Timer, bool CreateSuspended);
    ~TTimerThread() override;

protected:
    void Execute() override;

private:
    friend class TKxTimer;

    // The owner is gone or the program is ending: tick no more.
    bool Closed() const;
    void TickUnsynchronised();

    TKxTimer* FOwner;
    std::atomic<unsigned> FInterval{1000};
};

class TKxTimer : public TComponent
{
public:
    explicit TKxTimer(TComponent* AOwner);
    ~TKxTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    Cardinal Interval() const { return FInterval; }
    void SetInterval(Cardinal Value);
    // Read by the worker at each tick; changing it does not re-evaluate the timer.
    bool SyncEvent() const { return FSyncEvent; }
    void SetSyncEvent(bool Value) { FSyncEvent = Value; }
    bool Threaded() const { return FThreaded; }
    void SetThreaded(bool Value);
    TThreadPriority ThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority Value);
    TNotifyEvent OnTimer() const { return FOnTimer; }
    // Re-evaluates only when the handler comes or goes: a new handler keeps the period.
    void SetOnTimer(const TNotifyEvent& Value);

    // Runs Method on the main thread through the running worker (the caller waits), or at once
    // on the calling thread when the worker is stopped.
    void Synchronize(const TThreadMethod& Method);

protected:
    // Calls OnTimer while enabled, assigned and not being destroyed. Touches nothing of the
    // timer after OnTimer returns: the handler may free the timer.
    virtual void Timer();

private:
    friend class TTimerThread;

    void UpdateTimer();
    bool ShouldRun() const;
    void WndProc(TMessage& Message);

    std::atomic<bool> FEnabled{true};
    Cardinal FInterval = 1000;
    TNotifyEvent FOnTimer;
    mutable std::mutex FHandlerLock; // an unsynchronised tick reads the handler on the worker
    HWND FWindowHandle = 0;
    std::atomic<bool> FSyncEvent{true};
    bool FThreaded = true;
    std::unique_ptr<TTimerThread> FTimerThread;
    TThreadPriority FThreadPriority = tpNormal;
    std::atomic<bool> FDestroying{false};
};
