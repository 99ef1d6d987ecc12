#pragma once

// The serial port component: opens a port by name, applies the line settings, reads and
// writes, and runs one event thread per open port that hands the port's events to the main
// thread, where they become the component's events.

#include "platform/Classes.h"
#include "platform/Serial.h"
#include "platform/SyncObjs.h"
#include "platform/System.h"

#include <condition_variable>
#include <memory>
#include <mutex>

typedef LongWord DWORD;

enum TBaudRate {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
    br57600, br115200, br128000, br256000, br28800
};
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopBits { sb10, sb15, sb20 };
enum TDataBits { da4, da5, da6, da7, da8 };
enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum TCommOption { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
typedef Set<TCommOption, coParityCheck, coNullStrip> TCommOptions;
enum TCommEventType {
    evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty
};
typedef Set<TCommEventType, evBreak, evTxEmpty> TCommEventTypes;

typedef TMethodPtr<void(TObject* Sender, int Index)> TCommErrorEvent;
typedef TMethodPtr<void(TObject* Sender, DWORD Count)> TCommRxCharEvent;
typedef TMethodPtr<void(TObject* Sender, DWORD Status, COMSTAT ComStat)> TCommStatEvent;
typedef TMethodPtr<void(TObject* Sender, unsigned long Status)> TCommSignalEvent;

// The bits per second of a rate, and the event mask of a set of event types.
DWORD BaudRateValue(TBaudRate Rate);
DWORD CommEventMask(const TCommEventTypes& Events);

class TThreadComm;

// The special characters of the line. Changing one re-applies the line settings of an open
// port at once.
class TCommEventChars : public TPersistent
{
public:
    explicit TCommEventChars(TThreadComm* AOwner);

    void Assign(TPersistent* Source) override;

    char XOnChar() const { return FXOnChar; }
    void SetXOnChar(char Value) { SetEventChar(1, Value); }
    char XOffChar() const { return FXOffChar; }
    void SetXOffChar(char Value) { SetEventChar(2, Value); }
    char ErrorChar() const { return FErrorChar; }
    void SetErrorChar(char Value) { SetEventChar(3, Value); }
    char EofChar() const { return FEofChar; }
    void SetEofChar(char Value) { SetEventChar(4, Value); }
    char EvtChar() const { return FEvtChar; }
    void SetEvtChar(char Value) { SetEventChar(5, Value); }

    // Index 1 to 5: XOn, XOff, Error, Eof, Evt.
    void SetEventChar(int Index, char Value);

private:
    TThreadComm* FOwner;
    char FXOnChar = 17;
    char FXOffChar = 19;
    char FErrorChar = 0;
    char FEofChar = 0;
    char FEvtChar = 0;
};

// Waits for the events of one open port and hands each event mask to the main thread.
// Stopping is cooperative: Terminate plus a cancel of the port's wait; no kill.
class TCommEventThread : public TThread
{
public:
    TCommEventThread(std::shared_ptr<TSerialPort> Port, LongWord SuspendTime,
                     const TCommEventTypes& MonitorEvents);
    // Stops the wait and waits until Execute has ended (without running other hand-overs).
    ~TCommEventThread() override;

    TCommSignalEvent OnSignal;

protected:
    void Execute() override;

private:
    void DoSignal();

    std::shared_ptr<TSerialPort> FPort;
    DWORD FEventMask = 0;
    LongWord FSuspendTime;
    std::mutex FEndLock;
    std::condition_variable FEnded;
    bool FExecuteEnded = false;
};

class TThreadComm : public TComponent
{
public:
    explicit TThreadComm(TComponent* AOwner);
    ~TThreadComm() override;

    // Opens DeviceName. A name that cannot be opened leaves the port closed without an
    // exception; line settings that fail raise with the port open.
    void Open();
    // Stops the event thread (also from inside one of this component's handlers), then
    // closes the port; no handler of this component runs after it returned.
    void Close();
    bool Enabled() const { return FOpen; }
    // Raises "Port already assigned (open) (Error: -1)" on an open port.
    void CheckOpen();

    // Bytes read (up to Count within 1 s), written; -1 on a closed port.
    int Read(char* Buffer, unsigned long Count);
    int Write(const char* Buffer, unsigned long Count);
    int InQueCount();
    int OutQueCount();
    void PurgeIn();
    void PurgeOut();
    // Which: 1 CTS, 2 DSR, 3 ring, 4 RLSD.
    bool GetModemState(int Which);
    // Which: 1 CTS hold, 2 DSR hold, 3 RLSD hold, 4 XOFF hold, 5 XOFF sent, else CTS hold.
    bool GetComState(int Which);
    void EscapeComm(int Function);
    void SetDTRState(bool State);
    void SetRTSState(bool State);
    void SetBREAKState(bool State);
    void SetXONState(bool State);

    // Turns an event mask into the component's events (main thread).
    void HandleCommEvent(TObject* Sender, unsigned long Status);

    const AnsiString& DeviceName() const { return FDeviceName; }
    void SetDeviceName(const AnsiString& Value);
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int Value) { FReadTimeout = Value; }
    int WriteTimeout() const { return FWriteTimeout; }
    void SetWriteTimeout(int Value) { FWriteTimeout = Value; }
    Word ReadBufSize() const { return FReadBufSize; }
    void SetReadBufSize(Word Value);
    Word WriteBufSize() const { return FWriteBufSize; }
    void SetWriteBufSize(Word Value);
    LongWord SuspendTime() const { return FSuspendTime; }
    void SetSuspendTime(LongWord Value);
    TCommEventTypes MonitorEvents() const { return FMonitorEvents; }
    void SetMonitorEvents(const TCommEventTypes& Value);
    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate Value);
    TParity Parity() const { return FParity; }
    void SetParity(TParity Value);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits Value);
    TDataBits DataBits() const { return FDataBits; }
    void SetDataBits(TDataBits Value);
    TCommEventChars* EventChars() const { return FEventChars.get(); }
    void SetEventChars(TCommEventChars* Value);
    TCommOptions Options() const { return FOptions; }
    void SetOptions(const TCommOptions& Value);
    TFlowControl FlowControl() const { return FFlowControl; }
    void SetFlowControl(TFlowControl Value);

    TNotifyEvent OnBreak;
    TNotifyEvent OnCts;
    TNotifyEvent OnDsr;
    TCommErrorEvent OnError;
    TNotifyEvent OnRing;
    TNotifyEvent OnRlsd;
    TCommRxCharEvent OnRxChar;
    TNotifyEvent OnRxFlag;
    TNotifyEvent OnTxEmpty;
    TCommStatEvent OnComStatEvent;

protected:
    // Opens the device file; sets the open flag, never raises.
    virtual void CreateHandle();
    void DestroyHandle();

private:
    friend class TCommEventChars;

    void UpdateCommTimeouts();
    // Applies the line settings to an open port (nothing while closed); raises on failure.
    void UpdateDataControlBlock();
    void ApplyLineSettingsLocked();
    void StopEventThread();

    std::shared_ptr<TSerialPort> FPort; // null while closed
    DCB FDCB;
    AnsiString FDeviceName = "Com2";
    std::unique_ptr<TCriticalSection> FLock;
    int FReadTimeout = 1000;
    int FWriteTimeout = 1000;
    Word FReadBufSize = 4096;
    Word FWriteBufSize = 2048;
    LongWord FSuspendTime = 5;
    TCommEventTypes FMonitorEvents;
    TBaudRate FBaudRate = br9600;
    TParity FParity = paNone;
    TStopBits FStopBits = sb10;
    TDataBits FDataBits = da8;
    bool FOpen = false;
    std::unique_ptr<TCommEventThread> FEventThread;
    std::unique_ptr<TCommEventChars> FEventChars;
    TCommOptions FOptions;
    TFlowControl FFlowControl = fcDefault;
    unsigned FGeneration = 0; // changes at every Close: a dispatch in progress stops
};

// The published face of the port: the properties and events a form design sets.
class TComm : public TThreadComm
{
public:
    explicit TComm(TComponent* AOwner);
    ~TComm() override;
};
