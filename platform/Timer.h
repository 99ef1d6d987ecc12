#pragma once

// The class library's window timer: OnTimer every Interval milliseconds while Enabled, on the
// main thread, also inside nested loops (ProcessMessages, modal forms).

#include "platform/Classes.h"

#include <memory>

class TTimerPeer; // the toolkit's side, in Timer.cpp

// Windows semantics: enabling a running timer does not restart it; a changed Interval
// restarts it; Interval 0 never fires; intervals below 10 ms run at 10 ms. An exception
// escaping OnTimer goes to Application->HandleException and the timer keeps running.
// Needs the application object to be initialised (Application->Initialize).
class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    // Enables the timer (restarting it when it runs) with its first OnTimer after Delay
    // milliseconds, at least the 10 ms floor; the later ones come every Interval (none at
    // Interval 0). A chain of timers waits out steps that need no event of their own.
    void StartAfter(unsigned Delay);

    TNotifyEvent OnTimer;

protected:
    // Calls OnTimer while enabled.
    virtual void Timer();

private:
    friend class TTimerPeer;

    void UpdateTimer();

    bool FEnabled = true;
    unsigned FInterval = 1000;
    std::unique_ptr<TTimerPeer> FPeer;
};
