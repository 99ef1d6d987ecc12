#include "platform/Windows.h"

#include "platform/Application.h"
#include "platform/Classes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

std::atomic<HWND> NextHandle{0x1000};

// Hidden windows; any thread may ask whether one exists (PostMessage).
std::mutex& HiddenLock()
{
    static std::mutex Lock;
    return Lock;
}

std::unordered_map<HWND, std::shared_ptr<TWndMethod>>& HiddenWindows()
{
    static std::unordered_map<HWND, std::shared_ptr<TWndMethod>> Windows;
    return Windows;
}

std::shared_ptr<TWndMethod> FindHidden(HWND Wnd)
{
    const std::lock_guard<std::mutex> Lock(HiddenLock());
    const auto Found = HiddenWindows().find(Wnd);
    return Found == HiddenWindows().end() ? nullptr : Found->second;
}

// Runs the window's procedure; false when the window is gone. Main thread only.
bool Deliver(HWND Wnd, TMessage& Message)
{
    if (const std::shared_ptr<TWndMethod> Method = FindHidden(Wnd)) {
        (*Method)(Message); // the copy keeps the method alive if it frees its window
        return true;
    }
    if (TWinControl* Control = TWinControl::FindControl(Wnd)) {
        if (Control->Destroying())
            return false;
        Control->WindowProc(Message);
        return true;
    }
    return false;
}

// What the main loop reports when a procedure lets an exception out of a posted message or
// a timer: the application's report, and the loop goes on.
void DeliverGuarded(HWND Wnd, TMessage& Message)
{
    try {
        Deliver(Wnd, Message);
    } catch (...) {
        if (Application)
            Application->HandleException(nullptr);
        else
            HandleExceptionWithoutApplication(std::current_exception());
    }
}

const QEvent::Type PostedMessageEvent = QEvent::Type(QEvent::registerEventType());

class TPostedMessage : public QEvent
{
public:
    TPostedMessage(HWND Wnd, const TMessage& Message, std::uint64_t Serial)
        : QEvent(PostedMessageEvent), FWnd(Wnd), FMessage(Message), FSerial(Serial)
    {
    }
    HWND FWnd;
    TMessage FMessage;
    std::uint64_t FSerial;
};

// Messages posted and not yet delivered, oldest first per window and message, so that one can
// be taken back (RemovePostedMessage): its event is then skipped when it comes up.
struct TPendingMessage
{
    std::uint64_t Serial;
    TMessage Message;
};

std::mutex& PendingLock()
{
    static std::mutex Lock;
    return Lock;
}

std::map<std::pair<HWND, Cardinal>, std::vector<TPendingMessage>>& PendingMessages()
{
    static std::map<std::pair<HWND, Cardinal>, std::vector<TPendingMessage>> Pending;
    return Pending;
}

std::uint64_t NextSerial = 0; // under PendingLock

// True when the posted message is still pending (and forgets it), false when it was removed.
bool TakePending(HWND Wnd, Cardinal Msg, std::uint64_t Serial)
{
    const std::lock_guard<std::mutex> Lock(PendingLock());
    const auto Found = PendingMessages().find({Wnd, Msg});
    if (Found == PendingMessages().end())
        return false;
    auto& List = Found->second;
    const auto Entry = std::find_if(List.begin(), List.end(),
                                    [Serial](const TPendingMessage& P) { return P.Serial == Serial; });
    if (Entry == List.end())
        return false;
    List.erase(Entry);
    if (List.empty())
        PendingMessages().erase(Found);
    return true;
}

// Lives on the main thread: delivers posted messages and runs the window timers.
class TWindowService : public QObject
{
public:
    UINT_PTR StartTimer(HWND Wnd, UINT_PTR IDEvent, unsigned Elapse, TIMERPROC Proc)
    {
        StopTimer(Wnd, IDEvent);
        const int Id = startTimer(int(std::max(Elapse, USER_TIMER_MINIMUM)), Qt::CoarseTimer);
        if (Id == 0)
            return 0;
        FTimers[Id] = TTimerEntry{Wnd, IDEvent, Proc};
        FTimerIds[{Wnd, IDEvent}] = Id;
        return IDEvent;
    }

    bool StopTimer(HWND Wnd, UINT_PTR IDEvent)
    {
        const auto Found = FTimerIds.find({Wnd, IDEvent});
        if (Found == FTimerIds.end())
            return false;
        killTimer(Found->second);
        FTimers.erase(Found->second);
        FTimerIds.erase(Found);
        return true;
    }

    void StopTimers(HWND Wnd)
    {
        std::vector<UINT_PTR> Ids;
        for (const auto& [Key, Id] : FTimerIds)
            if (Key.first == Wnd)
                Ids.push_back(Key.second);
        for (const UINT_PTR IDEvent : Ids)
            StopTimer(Wnd, IDEvent);
    }

protected:
    bool event(QEvent* Event) override
    {
        if (Event->type() != PostedMessageEvent)
            return QObject::event(Event);
        auto* Posted = static_cast<TPostedMessage*>(Event);
        if (!TakePending(Posted->FWnd, Posted->FMessage.Msg, Posted->FSerial))
            return true; // taken back before it came up
        DeliverGuarded(Posted->FWnd, Posted->FMessage);
        return true;
    }

    void timerEvent(QTimerEvent* Event) override
    {
        const auto Found = FTimers.find(Event->timerId());
        if (Found == FTimers.end())
            return;
        const TTimerEntry Entry = Found->second;
        if (!IsWindow(Entry.Wnd)) {
            StopTimer(Entry.Wnd, Entry.IDEvent); // a control went without killing its timers
            return;
        }
        if (Entry.Proc) {
            Entry.Proc(Entry.Wnd, WM_TIMER, Entry.IDEvent, GetTickCount());
            return;
        }
        TMessage Message;
        Message.Msg = WM_TIMER;
        Message.WParam = Entry.IDEvent;
        DeliverGuarded(Entry.Wnd, Message);
    }

private:
    struct TTimerEntry
    {
        HWND Wnd;
        UINT_PTR IDEvent;
        TIMERPROC Proc;
    };
    std::unordered_map<int, TTimerEntry> FTimers;
    std::map<std::pair<HWND, UINT_PTR>, int> FTimerIds;
};

std::atomic<TWindowService*> Service{nullptr};

// Made on the main thread on first use; lives as long as the toolkit's application.
TWindowService* WindowService()
{
    if (TWindowService* Existing = Service.load())
        return Existing;
    QCoreApplication* App = QCoreApplication::instance();
    if (!App || !IsMainThread())
        return nullptr;
    auto* Made = new TWindowService;
    Made->setParent(App);
    QObject::connect(Made, &QObject::destroyed, [] { Service = nullptr; });
    Service = Made;
    return Made;
}

// How far the wall clock stands from the monotonic clock, in nanoseconds.
std::int64_t WallClockOffset()
{
    timespec Wall{};
    timespec Steady{};
    clock_gettime(CLOCK_REALTIME, &Wall);
    clock_gettime(CLOCK_MONOTONIC, &Steady);
    return (std::int64_t(Wall.tv_sec) - Steady.tv_sec) * 1000000000 + (Wall.tv_nsec - Steady.tv_nsec);
}

// Virtual machines' time agents step the clock by fractions of a millisecond several times a
// second; clocks follow such steps on their next tick. Only a real setting is announced.
constexpr std::int64_t ClockSettingThreshold = 1000000000; // 1 s

// Far enough ahead never to expire; only a setting of the clock wakes the descriptor.
bool ArmTimeChangeTimer(int Fd)
{
    itimerspec Spec{};
    Spec.it_value.tv_sec = std::time(nullptr) + 100L * 365 * 24 * 3600;
    return timerfd_settime(Fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &Spec, nullptr) == 0;
}

} // namespace

HWND NewWindowHandle()
{
    return NextHandle++;
}

HWND AllocateHWnd(const TWndMethod& Method)
{
    WindowService();
    const HWND Wnd = NewWindowHandle();
    const std::lock_guard<std::mutex> Lock(HiddenLock());
    HiddenWindows()[Wnd] = std::make_shared<TWndMethod>(Method);
    return Wnd;
}

void DeallocateHWnd(HWND Wnd)
{
    const std::shared_ptr<TWndMethod> Method = FindHidden(Wnd);
    if (!Method)
        return;
    TMessage Destroy;
    Destroy.Msg = WM_DESTROY;
    (*Method)(Destroy);
    if (TWindowService* Windows = Service.load())
        Windows->StopTimers(Wnd);
    const std::lock_guard<std::mutex> Lock(HiddenLock());
    HiddenWindows().erase(Wnd);
}

bool IsWindow(HWND Wnd)
{
    if (Wnd == 0)
        return false;
    if (FindHidden(Wnd))
        return true;
    return IsMainThread() && TWinControl::FindControl(Wnd) != nullptr;
}

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, unsigned Elapse, TIMERPROC Proc)
{
    if (!IsMainThread() || !IsWindow(Wnd))
        return 0;
    TWindowService* Windows = WindowService();
    return Windows ? Windows->StartTimer(Wnd, IDEvent, Elapse, Proc) : 0;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent)
{
    TWindowService* Windows = Service.load();
    return IsMainThread() && Windows && Windows->StopTimer(Wnd, IDEvent);
}

bool PostMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam)
{
    TWindowService* Windows = Service.load();
    if (!Windows || Wnd == 0)
        return false;
    // Off the main thread a control's window cannot be looked up safely; delivery checks.
    if (IsMainThread() && !IsWindow(Wnd))
        return false;
    if (!IsMainThread() && !FindHidden(Wnd) && Wnd >= NextHandle.load())
        return false;
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = WParam;
    Message.LParam = LParam;
    std::uint64_t Serial = 0;
    {
        const std::lock_guard<std::mutex> Lock(PendingLock());
        Serial = ++NextSerial;
        PendingMessages()[{Wnd, Msg}].push_back(TPendingMessage{Serial, Message});
    }
    QCoreApplication::postEvent(Windows, new TPostedMessage(Wnd, Message, Serial));
    return true;
}

bool RemovePostedMessage(HWND Wnd, Cardinal Msg, TMessage* Removed)
{
    const std::lock_guard<std::mutex> Lock(PendingLock());
    const auto Found = PendingMessages().find({Wnd, Msg});
    if (Found == PendingMessages().end())
        return false;
    if (Removed)
        *Removed = Found->second.front().Message;
    Found->second.erase(Found->second.begin());
    if (Found->second.empty())
        PendingMessages().erase(Found);
    return true;
}

LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = WParam;
    Message.LParam = LParam;
    TThread::Synchronize(nullptr, [&] { Deliver(Wnd, Message); });
    return Message.Result;
}

LRESULT DefWindowProc(HWND /*Wnd*/, Cardinal /*Msg*/, WPARAM /*WParam*/, LPARAM /*LParam*/)
{
    return 0;
}

void NotifyTimeChanged()
{
    if (!IsMainThread())
        return;
    if (Application)
        SendMessage(Application->Handle(), WM_TIMECHANGE, 0, 0);
    // A handler may free controls: look each one up again before it gets the message.
    for (const HWND Wnd : TWinControl::AllocatedHandles()) {
        TMessage Message;
        Message.Msg = WM_TIMECHANGE;
        DeliverGuarded(Wnd, Message);
    }
}

void StartTimeChangeWatch()
{
    static bool Started = false;
    if (Started)
        return;
    TWindowService* Windows = WindowService();
    if (!Windows)
        return;
    Started = true;
    const int Fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (Fd < 0)
        return; // without the watch the clocks catch up on their next tick
    if (!ArmTimeChangeTimer(Fd)) {
        close(Fd);
        return;
    }
    auto* Notifier = new QSocketNotifier(Fd, QSocketNotifier::Read, Windows);
    QObject::connect(Notifier, &QSocketNotifier::activated, [Fd, Offset = WallClockOffset()]() mutable {
        std::uint64_t Expirations = 0;
        const ssize_t Read = read(Fd, &Expirations, sizeof Expirations);
        const bool Set = Read < 0 && errno == ECANCELED;
        ArmTimeChangeTimer(Fd);
        if (!Set)
            return;
        const std::int64_t NewOffset = WallClockOffset();
        if (std::llabs(NewOffset - Offset) < ClockSettingThreshold)
            return; // small steps add up until they make a setting
        Offset = NewOffset;
        NotifyTimeChanged();
    });
    QObject::connect(Notifier, &QObject::destroyed, [Fd] { close(Fd); });
}

bool SetScrollRange(HWND Wnd, int Bar, int MinPos, int MaxPos, bool Redraw)
{
    TWinControl* const Control = TWinControl::FindControl(Wnd);
    TSystemWindow* const Window = Control ? Control->SystemWindow() : nullptr;
    return Window && Window->SetScrollRange(Bar, MinPos, MaxPos, Redraw);
}

bool GetScrollRange(HWND Wnd, int Bar, int* MinPos, int* MaxPos)
{
    TWinControl* const Control = TWinControl::FindControl(Wnd);
    TSystemWindow* const Window = Control ? Control->SystemWindow() : nullptr;
    int Min = 0;
    int Max = 0;
    const bool Known = Window && Window->GetScrollRange(Bar, Min, Max);
    if (MinPos)
        *MinPos = Min;
    if (MaxPos)
        *MaxPos = Max;
    return Known;
}
