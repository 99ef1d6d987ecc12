#pragma once

// Locks and events between threads.

#include "platform/Classes.h"

#include <condition_variable>
#include <mutex>

// Re-entrant like a Win32 critical section: the owner may enter again (a setter that locks
// may run inside locked code).
class TCriticalSection : public TObject
{
public:
    void Acquire() { FLock.lock(); }
    void Release() { FLock.unlock(); }
    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    bool TryEnter() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A Win32-style event: manual reset (stays signalled until ResetEvent) or automatic (one
// waiter passes and resets it).
class TEvent : public TObject
{
public:
    static constexpr unsigned Infinite = 0xFFFFFFFFu;

    explicit TEvent(bool ManualReset = true, bool InitialState = false)
        : FManualReset(ManualReset), FSignaled(InitialState)
    {
    }

    void SetEvent();
    void ResetEvent();
    TWaitResult WaitFor(unsigned Timeout = Infinite);

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FManualReset;
    bool FSignaled;
};

// A manual-reset event, initially not signalled.
class TSimpleEvent : public TEvent
{
public:
    TSimpleEvent() : TEvent(true, false) {}
};
