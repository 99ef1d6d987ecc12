/*
 * Signals between threads: a flag guarded by a mutex, with waiters sleeping on a condition
 * variable until SetEvent sets it. An automatic-reset event clears the flag in the waiter that
 * passes.
 */
#include "platform/SyncObjs.h"

#include <chrono>

void TEvent::SetEvent()
{
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        FSignaled = true;
    }
    // Manual reset wakes every waiter; automatic reset wakes one, which clears the flag itself.
    if (FManualReset)
        FChanged.notify_all();
    else
        FChanged.notify_one();
}

void TEvent::ResetEvent()
{
    const std::lock_guard<std::mutex> Lock(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(unsigned Timeout)
{
    std::unique_lock<std::mutex> Lock(FLock);
    const auto Signaled = [this] { return FSignaled; };
    if (Timeout == Infinite)
        FChanged.wait(Lock, Signaled);
    else if (!FChanged.wait_for(Lock, std::chrono::milliseconds(Timeout), Signaled))
        return wrTimeout;
    if (!FManualReset)
        FSignaled = false;
    return wrSignaled;
}
