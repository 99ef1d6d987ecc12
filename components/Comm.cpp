/*
 * Drives one serial port for the main thread. It turns stored line settings into the port's
 * control block and timeouts, reads and writes under one critical section, and runs an event
 * thread for each open port. That thread waits on the port and hands each event mask to
 * HandleCommEvent on the main thread, which splits the mask into the component's events. Open must
 * come before any I/O; Close stops the thread before freeing the port. A generation counter lets a
 * handler close the port in the middle of a dispatch. The enum names and published properties are
 * registered at static initialisation.
 */
#include "components/Comm.h"

#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <chrono>

namespace {

// Each template holds exactly one "%d", which CommMessage replaces with the error code.
const char* const AlreadyOpen = "Port already assigned (open) (Error: %d)";
const char* const BuffersFailed = "Error initializing Read/Write Buffers (Error: %d)";
const char* const DcbFailed = "Error updating DataControlBlock (Error: %d)";
const char* const TimeoutsFailed = "Error updating CommTimeouts (Error: %d)";
const char* const EscapeFailed = "EscapeCommFunction failure (Error: %d)";
const char* const NotOpen = "Port not open (Error: %d)";

// Pos is 1-based. For NotOpen with -1, At is the position of "%d"; SubString(1, At - 1) keeps the
// text before it and At + 2 skips the two marker characters, giving "Port not open (Error: -1)".
AnsiString CommMessage(const char* Template, int Code)
{
    AnsiString Text = Template;
    const int At = Text.Pos("%d");
    return Text.SubString(1, At - 1) + IntToStr(Code) + Text.SubString(At + 2, Text.Length());
}

// Every failure of this component surfaces as a plain Exception carrying the formatted message.
[[noreturn]] void RaiseComm(const char* Template, int Code)
{
    throw Exception(CommMessage(Template, Code));
}

// Holds the component's critical section for a scope (also when an exception leaves it).
class TLocked
{
public:
    explicit TLocked(TCriticalSection& Lock) : FLock(Lock) { FLock.Enter(); }
    ~TLocked() { FLock.Leave(); }
    TLocked(const TLocked&) = delete;
    TLocked& operator=(const TLocked&) = delete;

private:
    // A reference, so the guard never owns or frees the lock; the lock must outlive the guard.
    TCriticalSection& FLock;
};

// Indexed by TBaudRate position, so the order must match the enum declaration exactly; 28800 sits
// last because br28800 is the last enumerator.
const DWORD BaudRates[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                           19200, 38400, 56000, 57600, 115200, 128000, 256000, 28800};

// Indexed by TCommEventType position, from evBreak through evTxEmpty, in the same order as the
// enum.
const DWORD EventMasks[] = {EV_BREAK, EV_CTS,    EV_DSR,    EV_ERR,    EV_RING,
                            EV_RLSD,  EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

} // namespace

DWORD BaudRateValue(TBaudRate Rate)
{
    return BaudRates[Rate];
}

// Walks every event type in enum order and ORs in the matching Win32 bit, so {evCts, evRxChar}
// gives EV_CTS | EV_RXCHAR and an empty set gives 0.
DWORD CommEventMask(const TCommEventTypes& Events)
{
    DWORD Mask = 0;
    for (int Type = evBreak; Type <= evTxEmpty; ++Type)
        if (Events.Contains(static_cast<TCommEventType>(Type)))
            Mask |= EventMasks[Type];
    return Mask;
}

// ---- TCommEventChars ----------------------------------------------------------------------

TCommEventChars::TCommEventChars(TThreadComm* AOwner) : FOwner(AOwner) {}

// The fields are copied directly rather than through SetEventChar, so an Assign does not re-apply
// the line settings of an open port.
void TCommEventChars::Assign(TPersistent* Source)
{
    if (auto* Chars = dynamic_cast<TCommEventChars*>(Source)) {
        FXOnChar = Chars->FXOnChar;
        FXOffChar = Chars->FXOffChar;
        FErrorChar = Chars->FErrorChar;
        FEofChar = Chars->FEofChar;
        FEvtChar = Chars->FEvtChar;
        return;
    }
    TPersistent::Assign(Source);
}

// An index outside 1 to 5 changes nothing and touches no port; a valid one re-applies the whole
// control block at once when an owner is set.
void TCommEventChars::SetEventChar(int Index, char Value)
{
    switch (Index) {
    case 1: FXOnChar = Value; break;
    case 2: FXOffChar = Value; break;
    case 3: FErrorChar = Value; break;
    case 4: FEofChar = Value; break;
    case 5: FEvtChar = Value; break;
    default: return;
    }
    if (FOwner)
        FOwner->ApplyLineSettingsLocked();
}

// ---- TCommEventThread ---------------------------------------------------------------------

TCommEventThread::TCommEventThread(std::shared_ptr<TSerialPort> Port, LongWord SuspendTime,
                                   const TCommEventTypes& MonitorEvents)
    : TThread(true), FPort(std::move(Port)), FSuspendTime(SuspendTime)
{
    // This replaces the mask CreateHandle set with only the monitored events. The base is
    // constructed suspended, so nothing runs until Open has attached OnSignal and called Resume.
    FPort->SetCommMask(CommEventMask(MonitorEvents));
}

TCommEventThread::~TCommEventThread()
{
    // Order matters: Terminate first, so that a cancelled wait leaves the loop instead of starting
    // a new wait.
    Terminate(); // also cancels a hand-over the worker waits for
    FPort->CancelWait();
    // Execute uses this object's members: wait for its end here, before they go. A plain
    // wait, not WaitFor, so no other thread's hand-over runs inside Close.
    std::unique_lock<std::mutex> Lock(FEndLock);
    // Finished or Suspended covers a thread that never ran Execute or has already left it; the
    // wait is sliced into 5 ms steps so those states are polled as well.
    while (!FExecuteEnded && !Finished() && !Suspended())
        FEnded.wait_for(Lock, std::chrono::milliseconds(5));
}

void TCommEventThread::Execute()
{
    while (!Terminated()) {
        DWORD Mask = 0;
        // A nonzero result, including the one CancelWait causes, ends the loop without
        // dispatching.
        if (FPort->WaitCommEvent(Mask) != 0)
            break; // cancelled by Close
        FEventMask = Mask;
        Synchronize([this] { DoSignal(); });
    }
    // Both directions are aborted and cleared before the end is signalled, so the destructor
    // returns only after this purge.
    FPort->PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    const std::lock_guard<std::mutex> Lock(FEndLock);
    FExecuteEnded = true;
    FEnded.notify_all();
}

// Runs on the main thread through Synchronize and forwards the last mask stored by Execute.
void TCommEventThread::DoSignal()
{
    // Copies: a Close inside the handler frees this object before the call returns.
    const TCommSignalEvent Signal = OnSignal;
    const DWORD Mask = FEventMask;
    if (Signal)
        Signal(this, Mask);
}

// ---- TThreadComm --------------------------------------------------------------------------

TThreadComm::TThreadComm(TComponent* AOwner)
    : TComponent(AOwner), FLock(std::make_unique<TCriticalSection>()),
      FEventChars(std::make_unique<TCommEventChars>(this))
{
    // By default every event type is monitored, which gives the full mask in CommEventMask.
    FMonitorEvents = {evBreak, evCts,  evDsr,    evError,  evRing,
                      evRlsd,  evRxChar, evRxFlag, evTxEmpty};
}

TThreadComm::~TThreadComm()
{
    // Close does nothing on a closed port, so destroying a component that was never opened is
    // cheap.
    Close();
}

// A name that fails to open leaves FPort as it was and only clears FOpen. A path that opens but is
// not a character device is closed again, so Open ends quietly with the port closed.
void TThreadComm::CreateHandle()
{
    auto Port = std::make_shared<TSerialPort>();
    if (Port->Open(FDeviceName.c_str()) != 0) {
        FOpen = false;
        return;
    }
    FPort = std::move(Port);
    FOpen = true;
    if (!FPort->IsCharDevice())
        DestroyHandle();
    else
        FPort->SetCommMask(0x1FF);
}

// Safe to call with no port; afterwards FPort is null and FOpen false, which the other methods
// test.
void TThreadComm::DestroyHandle()
{
    if (FPort)
        FPort->Close();
    FPort.reset();
    FOpen = false;
}

// Errors are collected inside the guarded block and raised only after the guard has released the
// lock. UpdateDataControlBlock takes the same lock again while Open holds it.
void TThreadComm::Open()
{
    int Code = 0;
    const char* Template = nullptr;
    {
        TLocked Guard(*FLock);
        if (FOpen) {
            Code = -1;
            Template = AlreadyOpen;
        } else {
            CreateHandle();
            if (FOpen) {
                UpdateCommTimeouts();
                UpdateDataControlBlock();
                // A buffer failure is remembered, but the event thread is still started, so the
                // port stays open even though Open then raises.
                if (const int Error = FPort->SetupComm(FReadBufSize, FWriteBufSize)) {
                    Code = Error;
                    Template = BuffersFailed;
                }
                FEventThread = std::make_unique<TCommEventThread>(FPort, FSuspendTime,
                                                                  FMonitorEvents);
                // OnSignal is attached before Resume, so no mask reaches the thread's handler
                // unset.
                FEventThread->OnSignal = TCommSignalEvent(this, &TThreadComm::HandleCommEvent);
                FEventThread->Resume();
            }
        }
    }
    if (Template)
        RaiseComm(Template, Code);
}

void TThreadComm::StopEventThread()
{
    if (!FEventThread)
        return;
    // Cleared before the reset, so a hand-over already queued with Synchronize finds no handler.
    FEventThread->OnSignal = nullptr; // a hand-over already queued then does nothing
    FEventThread.reset();            // stops the wait, cancels the hand-over, joins
}

void TThreadComm::Close()
{
    TLocked Guard(*FLock);
    if (!FOpen)
        return;
    // Bumped before the thread stops, so a HandleCommEvent that is running further up the stack (a
    // handler called Close) sees Closed() and raises nothing more.
    ++FGeneration;
    StopEventThread();
    DestroyHandle();
}

// Despite the name, this raises when the port is open; it is for guarding changes that need a
// closed port.
void TThreadComm::CheckOpen()
{
    if (FOpen)
        RaiseComm(AlreadyOpen, -1);
}

void TThreadComm::UpdateCommTimeouts()
{
    COMMTIMEOUTS Timeouts;
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutMultiplier = 0;
    Timeouts.ReadTotalTimeoutConstant = 1000;
    // The write multiplier is 19200 divided by the bits per second: br9600 gives 2 per byte,
    // br19200 gives 1, and rates above 19200 give 0 by integer division.
    Timeouts.WriteTotalTimeoutMultiplier = 19200 / BaudRateValue(FBaudRate);
    Timeouts.WriteTotalTimeoutConstant = 0;
    if (const int Error = FPort->SetCommTimeouts(Timeouts))
        RaiseComm(TimeoutsFailed, Error);
}

// The current state is read back first, so fields not set here keep the driver's values. FDataBits
// maps da4..da8 to 4..8 bytes through 4 plus the enum position, and parity and stop bits pass on
// their enum positions directly.
void TThreadComm::ApplyLineSettingsLocked()
{
    if (!FOpen)
        return;
    FPort->SetupComm(FReadBufSize, FWriteBufSize); // its result does not matter here
    if (const int Error = FPort->GetCommState(FDCB))
        RaiseComm(DcbFailed, Error);
    FDCB.BaudRate = BaudRateValue(FBaudRate);
    FDCB.Parity = static_cast<uint8_t>(FParity);
    FDCB.StopBits = static_cast<uint8_t>(FStopBits);
    FDCB.ByteSize = static_cast<uint8_t>(4 + FDataBits);
    FDCB.XonChar = FEventChars->XOnChar();
    FDCB.XoffChar = FEventChars->XOffChar();
    FDCB.ErrorChar = FEventChars->ErrorChar();
    FDCB.EofChar = FEventChars->EofChar();
    FDCB.EvtChar = FEventChars->EvtChar();
    FDCB.XonLim = 1024;
    FDCB.XoffLim = 1024;
    FDCB.fParity = FOptions.Contains(coParityCheck);
    FDCB.fDsrSensitivity = FOptions.Contains(coDsrSensitivity);
    FDCB.fTXContinueOnXoff = FOptions.Contains(coIgnoreXOff);
    FDCB.fErrorChar = FOptions.Contains(coErrorChar);
    FDCB.fNull = FOptions.Contains(coNullStrip);
    if (const int Error = FPort->SetCommState(FDCB))
        RaiseComm(DcbFailed, Error);
}

void TThreadComm::UpdateDataControlBlock()
{
    TLocked Guard(*FLock);
    ApplyLineSettingsLocked();
}

// Pending line errors are cleared before reading. A zero count returns 0 without calling Read.
int TThreadComm::Read(char* Buffer, unsigned long Count)
{
    TLocked Guard(*FLock);
    if (!FOpen)
        return -1;
    DWORD Errors = 0;
    FPort->ClearCommError(Errors, nullptr);
    if (Count == 0) {
        FPort->ClearCommError(Errors, nullptr);
        return 0;
    }
    DWORD Done = 0;
    // The result is the number of bytes actually transferred, which can be anything from 0 up to
    // Count.
    FPort->Read(Buffer, static_cast<DWORD>(Count), Done); // a failure shows as a short count
    return static_cast<int>(Done);
}

int TThreadComm::Write(const char* Buffer, unsigned long Count)
{
    TLocked Guard(*FLock);
    if (!FOpen)
        return -1;
    DWORD Done = 0;
    // A failed write clears the line errors but still returns the bytes reported done, which may
    // be 0 or a partial count.
    if (FPort->Write(Buffer, static_cast<DWORD>(Count), Done) != 0) {
        DWORD Errors = 0;
        FPort->ClearCommError(Errors, nullptr);
    }
    return static_cast<int>(Done);
}

int TThreadComm::InQueCount()
{
    if (!FOpen)
        return -1;
    DWORD Errors = 0;
    COMSTAT Stat;
    // The queue counts come from the COMSTAT filled by ClearCommError, which also clears pending
    // errors as a side effect.
    FPort->ClearCommError(Errors, &Stat);
    return static_cast<int>(Stat.cbInQue);
}

int TThreadComm::OutQueCount()
{
    if (!FOpen)
        return -1;
    DWORD Errors = 0;
    COMSTAT Stat;
    FPort->ClearCommError(Errors, &Stat);
    return static_cast<int>(Stat.cbOutQue);
}

void TThreadComm::PurgeIn()
{
    if (FOpen)
        FPort->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
}

void TThreadComm::PurgeOut()
{
    if (FOpen)
        FPort->PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR);
}

bool TThreadComm::GetModemState(int Which)
{
    if (!FOpen)
        return false;
    DWORD Status = 0;
    if (FPort->GetCommModemStatus(Status) != 0)
        return false;
    // An unknown Which leaves Bit at 0, so the result is false.
    DWORD Bit = 0;
    switch (Which) {
    case 1: Bit = MS_CTS_ON; break;
    case 2: Bit = MS_DSR_ON; break;
    case 3: Bit = MS_RING_ON; break;
    case 4: Bit = MS_RLSD_ON; break;
    default: break;
    }
    return (Status & Bit) != 0;
}

bool TThreadComm::GetComState(int Which)
{
    if (!FOpen)
        return false;
    DWORD Errors = 0;
    COMSTAT Stat;
    FPort->ClearCommError(Errors, &Stat);
    // Any Which outside 2 to 5, including 1, reports CTS hold.
    switch (Which) {
    case 2: return Stat.fDsrHold;
    case 3: return Stat.fRlsdHold;
    case 4: return Stat.fXoffHold;
    case 5: return Stat.fXoffSent;
    default: return Stat.fCtsHold;
    }
}

// Raises on a closed port instead of returning a code, unlike Read and Write.
void TThreadComm::EscapeComm(int Function)
{
    TLocked Guard(*FLock);
    if (!FOpen)
        RaiseComm(NotOpen, -1);
    if (const int Error = FPort->EscapeCommFunction(static_cast<DWORD>(Function)))
        RaiseComm(EscapeFailed, Error);
}

void TThreadComm::SetDTRState(bool State)
{
    EscapeComm(State ? SETDTR : CLRDTR);
}

void TThreadComm::SetRTSState(bool State)
{
    EscapeComm(State ? SETRTS : CLRRTS);
}

// EscapeComm has already released the lock when the second guard is taken. Both setting and
// clearing the break purge both queues, and a closed port raises before the purge.
void TThreadComm::SetBREAKState(bool State)
{
    EscapeComm(State ? SETBREAK : CLRBREAK);
    TLocked Guard(*FLock);
    if (FOpen)
        FPort->PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

void TThreadComm::SetXONState(bool State)
{
    EscapeComm(State ? SETXON : SETXOFF);
}

// Errors from the single ClearCommError call are passed to OnError. OnRxChar fires only when the
// input queue actually holds bytes. OnComStatEvent fires for every mask, even one with none of the
// tested bits.
void TThreadComm::HandleCommEvent(TObject* /*Sender*/, unsigned long Status)
{
    if (!FOpen)
        return;
    DWORD Errors = 0;
    COMSTAT Stat;
    FPort->ClearCommError(Errors, &Stat);
    // A handler may close the port (the port scan does): then nothing more is raised.
    const unsigned Generation = FGeneration;
    // Compares with the snapshot taken before any handler runs, so once a handler closes the port
    // every later event in the same mask is skipped.
    auto Closed = [&] { return FGeneration != Generation; };
    auto Raise = [&](DWORD Bit, const TNotifyEvent& Event) {
        if ((Status & Bit) && Event && !Closed())
            Event(this);
    };
    Raise(EV_BREAK, OnBreak);
    Raise(EV_CTS, OnCts);
    Raise(EV_DSR, OnDsr);
    if ((Status & EV_ERR) && OnError && !Closed())
        OnError(this, static_cast<int>(Errors));
    Raise(EV_RING, OnRing);
    Raise(EV_RLSD, OnRlsd);
    if ((Status & EV_RXCHAR) && OnRxChar && Stat.cbInQue > 0 && !Closed())
        OnRxChar(this, Stat.cbInQue);
    Raise(EV_RXFLAG, OnRxFlag);
    Raise(EV_TXEMPTY, OnTxEmpty);
    if (OnComStatEvent && !Closed())
        OnComStatEvent(this, static_cast<DWORD>(Status), Stat);
}

// ---- Properties ---------------------------------------------------------------------------

void TThreadComm::SetDeviceName(const AnsiString& Value)
{
    // Buffer sizes, suspend time, device name and monitored events take effect only at the next
    // Open, so changes while open are ignored silently.
    if (!FOpen && Value != FDeviceName)
        FDeviceName = Value;
}

void TThreadComm::SetReadBufSize(Word Value)
{
    if (!FOpen && Value != FReadBufSize)
        FReadBufSize = Value;
}

void TThreadComm::SetWriteBufSize(Word Value)
{
    if (!FOpen && Value != FWriteBufSize)
        FWriteBufSize = Value;
}

void TThreadComm::SetSuspendTime(LongWord Value)
{
    if (!FOpen && Value != FSuspendTime)
        FSuspendTime = Value;
}

void TThreadComm::SetMonitorEvents(const TCommEventTypes& Value)
{
    if (!FOpen && !(Value == FMonitorEvents))
        FMonitorEvents = Value;
}

void TThreadComm::SetBaudRate(TBaudRate Value)
{
    // Line setters store the value even while closed, where UpdateDataControlBlock does nothing;
    // the next Open applies it.
    if (Value == FBaudRate)
        return;
    FBaudRate = Value;
    UpdateDataControlBlock();
}

void TThreadComm::SetParity(TParity Value)
{
    if (Value == FParity)
        return;
    FParity = Value;
    UpdateDataControlBlock();
}

void TThreadComm::SetStopBits(TStopBits Value)
{
    if (Value == FStopBits)
        return;
    FStopBits = Value;
    UpdateDataControlBlock();
}

void TThreadComm::SetDataBits(TDataBits Value)
{
    if (Value == FDataBits)
        return;
    FDataBits = Value;
    UpdateDataControlBlock();
}

void TThreadComm::SetEventChars(TCommEventChars* Value)
{
    // Copies the five characters into the owned object; the pointer passed in is not kept.
    FEventChars->Assign(Value);
}

void TThreadComm::SetOptions(const TCommOptions& Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    UpdateDataControlBlock();
}

void TThreadComm::SetFlowControl(TFlowControl Value)
{
    if (Value == FFlowControl)
        return;
    // Stored and published only; ApplyLineSettingsLocked reads no field from it.
    FFlowControl = Value; // no line field follows from it
    UpdateDataControlBlock();
}

// ---- TComm --------------------------------------------------------------------------------

TComm::TComm(TComponent* AOwner) : TThreadComm(AOwner) {}

TComm::~TComm() = default;

namespace {

// Evaluated during static initialisation. The && chain stops at the first registration that
// returns false, and each name list must follow its enum's declaration order so that names map to
// positions.
const bool CommNamesRegistered =
    RegisterEnum<TBaudRate>("TBaudRate", {"br110", "br300", "br600", "br1200", "br2400",
                                          "br4800", "br9600", "br14400", "br19200", "br38400",
                                          "br56000", "br57600", "br115200", "br128000",
                                          "br256000", "br28800"}) &&
    RegisterEnum<TParity>("TParity", {"paNone", "paOdd", "paEven", "paMark", "paSpace"}) &&
    RegisterEnum<TStopBits>("TStopBits", {"sb10", "sb15", "sb20"}) &&
    RegisterEnum<TDataBits>("TDataBits", {"da4", "da5", "da6", "da7", "da8"}) &&
    RegisterEnum<TFlowControl>("TFlowControl",
                               {"fcNone", "fcCTS", "fcDTR", "fcSoftware", "fcDefault"}) &&
    RegisterEnum<TCommOption>("TCommOption", {"coParityCheck", "coDsrSensitivity",
                                              "coIgnoreXOff", "coErrorChar", "coNullStrip"}) &&
    RegisterEnum<TCommEventType>("TCommEventType",
                                 {"evBreak", "evCts", "evDsr", "evError", "evRing", "evRlsd",
                                  "evRxChar", "evRxFlag", "evTxEmpty"});

const bool EventCharsRegistered = RegisterClass<TCommEventChars, TPersistent>(
    [](TProperties<TCommEventChars>& P) {
        P.Add("XOnChar", &TCommEventChars::XOnChar, &TCommEventChars::SetXOnChar);
        P.Add("XOffChar", &TCommEventChars::XOffChar, &TCommEventChars::SetXOffChar);
        P.Add("ErrorChar", &TCommEventChars::ErrorChar, &TCommEventChars::SetErrorChar);
        P.Add("EofChar", &TCommEventChars::EofChar, &TCommEventChars::SetEofChar);
        P.Add("EvtChar", &TCommEventChars::EvtChar, &TCommEventChars::SetEvtChar);
    });

// The base class is registered without properties; TComm below publishes them for form streaming.
const bool ThreadCommRegistered = RegisterClass<TThreadComm, TComponent>();

// Events are added without a setter, so they are assigned directly to the public fields.
const bool CommRegistered = RegisterClass<TComm, TThreadComm>([](TProperties<TComm>& P) {
    P.Add("DeviceName", &TComm::DeviceName, &TComm::SetDeviceName);
    P.Add("ReadTimeout", &TComm::ReadTimeout, &TComm::SetReadTimeout);
    P.Add("WriteTimeout", &TComm::WriteTimeout, &TComm::SetWriteTimeout);
    P.Add("ReadBufSize", &TComm::ReadBufSize, &TComm::SetReadBufSize);
    P.Add("WriteBufSize", &TComm::WriteBufSize, &TComm::SetWriteBufSize);
    P.Add("SuspendTime", &TComm::SuspendTime, &TComm::SetSuspendTime);
    P.Add("MonitorEvents", &TComm::MonitorEvents, &TComm::SetMonitorEvents);
    P.Add("BaudRate", &TComm::BaudRate, &TComm::SetBaudRate);
    P.Add("Parity", &TComm::Parity, &TComm::SetParity);
    P.Add("StopBits", &TComm::StopBits, &TComm::SetStopBits);
    P.Add("DataBits", &TComm::DataBits, &TComm::SetDataBits);
    P.Add("EventChars", &TComm::EventChars, &TComm::SetEventChars);
    P.Add("Options", &TComm::Options, &TComm::SetOptions);
    P.Add("FlowControl", &TComm::FlowControl, &TComm::SetFlowControl);
    P.Add("OnBreak", &TComm::OnBreak);
    P.Add("OnCts", &TComm::OnCts);
    P.Add("OnDsr", &TComm::OnDsr);
    P.Add("OnRing", &TComm::OnRing);
    P.Add("OnRlsd", &TComm::OnRlsd);
    P.Add("OnError", &TComm::OnError);
    P.Add("OnRxChar", &TComm::OnRxChar);
    P.Add("OnRxFlag", &TComm::OnRxFlag);
    P.Add("OnTxEmpty", &TComm::OnTxEmpty);
    P.Add("OnComStatEvent", &TComm::OnComStatEvent);
});

} // namespace
