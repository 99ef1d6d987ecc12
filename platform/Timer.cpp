#include "platform/Timer.h"

#include "platform/Application.h"
#include "platform/TypInfo.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <optional>

namespace {

// Win32 never runs a window timer faster than this.
constexpr unsigned MinimumInterval = 10;

} // namespace

// A toolkit timer that calls back into its TTimer. When the TTimer is freed from inside its
// own OnTimer, the peer outlives it until the toolkit has finished delivering the event.
class TTimerPeer : public QObject
{
public:
    explicit TTimerPeer(TTimer* Owner) : FOwner(Owner) {}

    // Then: the period after the first tick (0: none after it).
    void Start(unsigned Milliseconds, std::optional<unsigned> Then = std::nullopt)
    {
        Stop();
        FThen = Then;
        if (QCoreApplication::instance())
            FTimerId = startTimer(static_cast<int>(Milliseconds), Qt::CoarseTimer);
    }

    void Stop()
    {
        if (FTimerId != 0)
            killTimer(FTimerId);
        FTimerId = 0;
    }

    // The owner goes; returns true when the caller may delete the peer now.
    bool Detach()
    {
        Stop();
        FOwner = nullptr;
        return !FFiring;
    }

protected:
    void timerEvent(QTimerEvent* Event) override
    {
        if (Event->timerId() != FTimerId || !FOwner)
            return;
        if (FThen) {
            const unsigned Then = *FThen;
            Stop();
            if (Then != 0)
                Start(Then);
        }
        TTimer* Owner = FOwner;
        FFiring = true;
        try {
            Owner->Timer();
        } catch (...) {
            Application->HandleException(Owner);
        }
        FFiring = false;
        if (!FOwner)
            deleteLater(); // the handler freed the timer
    }

private:
    TTimer* FOwner;
    int FTimerId = 0;
    std::optional<unsigned> FThen;
    bool FFiring = false;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FPeer(std::make_unique<TTimerPeer>(this))
{
    UpdateTimer();
}

TTimer::~TTimer()
{
    if (!FPeer->Detach())
        FPeer.release(); // deletes itself once its event is delivered
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return; // enabling a running timer must not restart its period
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::StartAfter(unsigned Delay)
{
    FEnabled = true;
    FPeer->Start(std::max(Delay, MinimumInterval),
                 FInterval == 0 ? 0u : std::max(FInterval, MinimumInterval));
}

void TTimer::UpdateTimer()
{
    FPeer->Stop();
    if (FEnabled && FInterval != 0)
        FPeer->Start(std::max(FInterval, MinimumInterval));
}

void TTimer::Timer()
{
    if (FEnabled && OnTimer)
        OnTimer(this);
}

namespace {

const bool TimerRegistered = RegisterClass<TTimer, TComponent>([](TProperties<TTimer>& P) {
    P.Add("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
    P.Add("Interval", &TTimer::Interval, &TTimer::SetInterval);
    P.Add("OnTimer", &TTimer::OnTimer);
});

} // namespace
