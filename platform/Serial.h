#pragma once

// The comm API of the serial component, in the shape of the Win32 calls, on POSIX termios.
// Every call that can fail returns 0 or an errno value; nothing fails silently.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Event masks
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RXFLAG = 0x0002;
constexpr uint32_t EV_TXEMPTY = 0x0004;
constexpr uint32_t EV_CTS = 0x0008;
constexpr uint32_t EV_DSR = 0x0010;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t EV_BREAK = 0x0040;
constexpr uint32_t EV_ERR = 0x0080;
constexpr uint32_t EV_RING = 0x0100;

// Line error bits
constexpr uint32_t CE_RXOVER = 0x0001;
constexpr uint32_t CE_OVERRUN = 0x0002;
constexpr uint32_t CE_RXPARITY = 0x0004;
constexpr uint32_t CE_FRAME = 0x0008;
constexpr uint32_t CE_BREAK = 0x0010;

// Purge flags
constexpr uint32_t PURGE_TXABORT = 0x0001;
constexpr uint32_t PURGE_RXABORT = 0x0002;
constexpr uint32_t PURGE_TXCLEAR = 0x0004;
constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Escape functions
constexpr uint32_t SETXOFF = 1;
constexpr uint32_t SETXON = 2;
constexpr uint32_t SETRTS = 3;
constexpr uint32_t CLRRTS = 4;
constexpr uint32_t SETDTR = 5;
constexpr uint32_t CLRDTR = 6;
constexpr uint32_t SETBREAK = 8;
constexpr uint32_t CLRBREAK = 9;

// Modem status bits
constexpr uint32_t MS_CTS_ON = 0x0010;
constexpr uint32_t MS_DSR_ON = 0x0020;
constexpr uint32_t MS_RING_ON = 0x0040;
constexpr uint32_t MS_RLSD_ON = 0x0080;

constexpr uint8_t NOPARITY = 0;
constexpr uint8_t ODDPARITY = 1;
constexpr uint8_t EVENPARITY = 2;
constexpr uint8_t MARKPARITY = 3;
constexpr uint8_t SPACEPARITY = 4;

constexpr uint8_t ONESTOPBIT = 0;
constexpr uint8_t ONE5STOPBITS = 1;
constexpr uint8_t TWOSTOPBITS = 2;

constexpr uint8_t DTR_CONTROL_DISABLE = 0;
constexpr uint8_t DTR_CONTROL_ENABLE = 1;
constexpr uint8_t DTR_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_DISABLE = 0;
constexpr uint8_t RTS_CONTROL_ENABLE = 1;
constexpr uint8_t RTS_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_TOGGLE = 3;

constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

// Device-control block: the line settings of a port.
struct DCB
{
    uint32_t BaudRate = 9600;
    bool fBinary = true;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    uint8_t fDtrControl = DTR_CONTROL_ENABLE;
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    uint8_t fRtsControl = RTS_CONTROL_ENABLE;
    bool fAbortOnError = false;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 8;
    uint8_t Parity = NOPARITY;
    uint8_t StopBits = ONESTOPBIT;
    char XonChar = 17;
    char XoffChar = 19;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};

// Time-outs of Read and Write, in milliseconds.
struct COMMTIMEOUTS
{
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

// Port status: hold flags and queue counts.
struct COMSTAT
{
    bool fCtsHold = false;
    bool fDsrHold = false;
    bool fRlsdHold = false;
    bool fXoffHold = false;
    bool fXoffSent = false;
    bool fEof = false;
    bool fTxim = false;
    uint32_t cbInQue = 0;
    uint32_t cbOutQue = 0;
};

// The kernel's extended terminal attributes (with arbitrary bit rates); the C library has no
// type for them. Field layout as the kernel's, so the attributes go to the driver unchanged.
struct TLineAttrs
{
    uint32_t c_iflag = 0;
    uint32_t c_oflag = 0;
    uint32_t c_cflag = 0;
    uint32_t c_lflag = 0;
    uint8_t c_line = 0;
    uint8_t c_cc[19] = {};
    uint32_t c_ispeed = 0;
    uint32_t c_ospeed = 0;
};

// Binary mode: no echo, no line editing, no CR/LF translation, no XON/XOFF, no signals,
// reads that never block (the caller waits in poll).
void MakeRawLineAttrs(TLineAttrs& Attrs);

// The line fields of Dcb (rate, data bits, parity, stop bits, parity check, flow control,
// XON/XOFF characters) into Attrs; EINVAL for a setting the line cannot take.
int DcbToLineAttrs(const DCB& Dcb, TLineAttrs& Attrs);

// The line fields of Attrs into Dcb; fields without a terminal counterpart stay as they are.
void LineAttrsToDcb(const TLineAttrs& Attrs, DCB& Dcb);

// The device path of a port name: COMn in any case opens /dev/ttyS(n-1); anything else is used
// as given.
std::string SerialDevicePath(const std::string& Name);

struct TSerialPortEntry
{
    std::string Name;    // what users read: SerialPortShortName of the path
    std::string Path;    // what to open and to keep in the settings
    std::string Adapter; // a USB adapter as its by-id link names it; empty for other ports
};

// The short name of a port for users: a link in a by-id or by-path folder gives the kernel's
// name of its device ("ttyUSB0"); any other path its file name ("ttyS0", "devsim"); a
// name without a folder ("COM1") stays as it is.
std::string SerialPortShortName(const std::string& Path);

// The adapter that a /dev/serial/by-id link name describes: bus prefix and interface suffix
// dropped, underscores as spaces ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" gives
// "FTDI FT232R USB UART A50285BI"). Empty when the name is not of that kind.
std::string SerialAdapterName(const std::string& LinkName);

// The serial ports of the system, without opening any: the paths of the environment variable
// VONTERAX_PORTS (separated by ':') first, then every tty with a device behind it, a USB adapter
// by its by-id link (stable across re-plugs), others by /dev/<name>. Returns false when the
// system's list cannot be read (Ports then holds only the VONTERAX_PORTS entries). The folders
// are parameters so that tests can point them at a made-up tree.
bool ListSerialPorts(std::vector<TSerialPortEntry>& Ports, const std::string& ClassDir,
                     const std::string& ByIdDir, const std::string& DevDir);

// The program's port list: by default the system's (the function above on /sys/class/tty,
// /dev/serial/by-id and /dev). The lister behind it is a service that test programs replace,
// so that no test opens the machine's own ports (one of them may be its console).
using TSerialPortLister = bool (*)(std::vector<TSerialPortEntry>& Ports);
bool ListSerialPorts(std::vector<TSerialPortEntry>& Ports);
// Nullptr returns to the system's list.
void SetSerialPortLister(TSerialPortLister Lister);

// Only the VONTERAX_PORTS entries; false, as no system list was read (the tests' lister).
bool ListEnvironmentSerialPorts(std::vector<TSerialPortEntry>& Ports);

// One open port. A thread may block in WaitCommEvent while another thread uses the rest;
// CancelWait (from any thread) makes WaitCommEvent return ECANCELED from then on. Close only
// after the waiting thread has left WaitCommEvent for good.
class TSerialPort
{
public:
    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens exclusively, non-blocking underneath, a terminal in binary mode. 0 or errno.
    int Open(const std::string& Name);
    void Close();
    bool IsOpen() const { return FOpen; }
    bool IsCharDevice() const { return FCharDevice; }
    // The device went away (adapter unplugged, pseudo-terminal master closed).
    bool HungUp() const;

    int SetCommMask(uint32_t Mask);
    uint32_t CommMask() const { return FCommMask.load(); }
    int SetCommTimeouts(const COMMTIMEOUTS& Timeouts);
    int GetCommTimeouts(COMMTIMEOUTS& Timeouts) const;
    int SetupComm(uint32_t InQueue, uint32_t OutQueue);
    int GetCommState(DCB& Dcb);
    int SetCommState(const DCB& Dcb);

    // Reads up to Count bytes within the read time-outs; Done = the bytes read.
    int Read(void* Buffer, uint32_t Count, uint32_t& Done);
    // Writes Count bytes within the write time-outs; Done = the bytes written.
    int Write(const void* Buffer, uint32_t Count, uint32_t& Done);

    // Blocks until an event of the comm mask happened; Mask = the events. New bytes give
    // EV_RXCHAR once per arrival; a hang-up gives EV_ERR once and then only the cancel ends
    // the wait. ECANCELED once CancelWait was called.
    int WaitCommEvent(uint32_t& Mask);
    void CancelWait();

    // Errors = the line errors since the previous call (then cleared); Stat when not null.
    int ClearCommError(uint32_t& Errors, COMSTAT* Stat);
    int PurgeComm(uint32_t Flags);
    int EscapeCommFunction(uint32_t Function);
    int GetCommModemStatus(uint32_t& Status);

private:
    struct TCounts
    {
        int Cts = 0, Dsr = 0, Rng = 0, Dcd = 0;
        int Frame = 0, Overrun = 0, Parity = 0, Brk = 0, BufOverrun = 0;
    };

    bool ReadCounts(TCounts& Counts) const;
    int PollTimeoutLocked() const;
    // Reads what the device holds into the queue; true when the device is gone (hung up).
    bool DrainDeviceLocked(bool Limited, uint32_t Wanted);
    void IngestLocked(const char* Bytes, size_t Count, bool Limited);
    uint32_t TakeEventsLocked();
    void ReadCtsFlowLocked();
    void HangUpLocked();
    void Wake();
    uint32_t TakeQueued(char* Buffer, uint32_t Count);

    mutable std::mutex FLock; // everything below except the atomics
    bool FOpen = false;
    bool FCharDevice = false;
    bool FTerminal = false;
    bool FPseudoTerminal = false;
    // The CTS handshake as the driver last took it; only this object sets the line (the port is
    // exclusive), so ClearCommError need not ask for it at every call.
    bool FCtsFlow = false;
    int FFd = -1;
    int FWakeFd = -1;
    std::atomic<bool> FCancelled{false};
    std::atomic<uint32_t> FCommMask{0};
    bool FHungUp = false;
    bool FHangUpPending = false;
    COMMTIMEOUTS FTimeouts;
    DCB FDcb; // the fields without a terminal counterpart
    bool FParityMarks = false;
    int FMarkState = 0; // position inside a parity mark sequence 0xFF 0x00 c
    std::string FQueue;
    size_t FQueueCapacity = 4096;
    bool FQueueOverrun = false;
    bool FArrived = false;
    bool FFlagArrived = false;
    bool FTxPending = false;
    bool FHasCounts = false;
    TCounts FEventCounts; // baseline of the event wait
    TCounts FErrorCounts; // baseline of ClearCommError
};
