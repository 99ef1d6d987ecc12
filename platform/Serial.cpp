/*
 * Exposes serial ports through the DCB, COMMTIMEOUTS and EV_/CE_ comm model, built on Linux
 * terminal ioctls, and lists the ports a machine has. The free functions translate between DCB
 * fields and termios2 line attributes, and map port names and paths. TSerialPort owns the device
 * descriptor and an eventfd, and guards them with one mutex. Read, Write and the control calls run
 * synchronously under that mutex. WaitCommEvent polls the device and the eventfd without the lock,
 * and collects received bytes into an internal queue. It is the only method that releases a device
 * that has hung up, and it turns sticky flags and kernel counter changes into events.
 */
#include "platform/Serial.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

// The termios2 ioctls copy this many bytes, so TLineAttrs must have exactly the kernel layout.
static_assert(sizeof(TLineAttrs) == 44, "must match the kernel's struct termios2");

namespace {

// The kernel's termios2 requests and its "other rate" marker; the C library declares neither.
const unsigned long GetLineAttrs = _IOR('T', 0x2A, TLineAttrs);
const unsigned long SetLineAttrs = _IOW('T', 0x2B, TLineAttrs);
constexpr uint32_t OtherRate = 0010000;
// The input-rate code sits this many bits above the output-rate bits in c_cflag.
constexpr uint32_t InputRateShift = 16;

// Pairs a numeric bit rate with its termios rate code, for lookups in both directions.
struct TRate
{
    uint32_t BitsPerSecond;
    uint32_t Code;
};

const TRate StandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// When any of these events is in the mask, WaitCommEvent must poll the kernel counters on a timer.
constexpr uint32_t ModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_BREAK | EV_ERR;
constexpr int CountPollMs = 50;   // modem-line and error counters have no wake-up of their own
// Input queue capacity used after Open, and by SetupComm when it is given 0.
constexpr size_t DefaultQueue = 4096;
constexpr size_t ChunkSize = 4096;
// Bounds how much one drain reads, so a steady stream cannot keep one call reading while it holds
// the lock.
constexpr size_t MaxDrainPerWake = 64 * 1024;

using TClock = std::chrono::steady_clock;

bool IsPseudoTerminalMajor(unsigned Major)
{
    return Major >= 136 && Major <= 143;
}

// Clamps a passed deadline to 0, and truncates to whole milliseconds, so less than 1 ms left
// counts as expired.
int RemainingMs(TClock::time_point Deadline)
{
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
    return Left.count() > 0 ? static_cast<int>(Left.count()) : 0;
}

// Natural order of kernel names: ttyS2 before ttyS10.
bool NaturalLess(const std::string& A, const std::string& B)
{
    // Walks both names at once, comparing digit runs as numbers and other characters one by one.
    // For example, "ttyS2" against "ttyS10" reaches the runs "2" and "10", and the shorter run
    // wins, so the result is true.
    size_t I = 0;
    size_t J = 0;
    while (I < A.size() && J < B.size()) {
        if (std::isdigit(static_cast<unsigned char>(A[I])) &&
            std::isdigit(static_cast<unsigned char>(B[J]))) {
            size_t EndA = I;
            size_t EndB = J;
            while (EndA < A.size() && std::isdigit(static_cast<unsigned char>(A[EndA])))
                ++EndA;
            while (EndB < B.size() && std::isdigit(static_cast<unsigned char>(B[EndB])))
                ++EndB;
            const std::string NumA = A.substr(I, EndA - I);
            const std::string NumB = B.substr(J, EndB - J);
            // Leading zeros are dropped before comparing, so "a007" and "a7" compare equal in both
            // directions. A run of only zeros strips to empty.
            const size_t StripA = std::min(NumA.find_first_not_of('0'), NumA.size());
            const size_t StripB = std::min(NumB.find_first_not_of('0'), NumB.size());
            const std::string DigitsA = NumA.substr(StripA);
            const std::string DigitsB = NumB.substr(StripB);
            if (DigitsA.size() != DigitsB.size())
                return DigitsA.size() < DigitsB.size();
            if (DigitsA != DigitsB)
                return DigitsA < DigitsB;
            I = EndA;
            J = EndB;
        } else {
            if (A[I] != B[J])
                return A[I] < B[J];
            ++I;
            ++J;
        }
    }
    // When one name is a prefix of the other, the name with fewer characters left sorts first.
    return A.size() - I < B.size() - J;
}

// Returns an empty string if the file cannot be opened or is empty.
std::string FirstLine(const std::filesystem::path& File)
{
    std::ifstream In(File);
    std::string Line;
    std::getline(In, Line);
    return Line;
}

} // namespace

// Turns off all input and output processing, echo, signals and software flow control, so bytes
// pass through unchanged in both directions.
void MakeRawLineAttrs(TLineAttrs& Attrs)
{
    Attrs.c_iflag &= ~static_cast<uint32_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
    Attrs.c_oflag &= ~static_cast<uint32_t>(OPOST);
    Attrs.c_lflag &= ~static_cast<uint32_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    Attrs.c_cflag &= ~static_cast<uint32_t>(CSIZE | PARENB | CMSPAR | CRTSCTS);
    // CLOCAL ignores the modem control lines when opening and on carrier loss; CREAD enables the
    // receiver.
    Attrs.c_cflag |= CS8 | CREAD | CLOCAL;
    // VMIN 1: with O_NONBLOCK an idle read fails with EAGAIN, so a read of 0 means hang-up.
    Attrs.c_cc[VMIN] = 1;
    Attrs.c_cc[VTIME] = 0;
}

// Validates the DCB first and returns EINVAL before touching Attrs, so Attrs changes only on
// success. It replaces only the fields it owns, so other bits from the current attributes survive.
int DcbToLineAttrs(const DCB& Dcb, TLineAttrs& Attrs)
{
    // The bound on ByteSize keeps the Sizes index below in the range 0 to 3. NOPARITY passes this
    // check and falls to the default case of the parity switch.
    if (Dcb.BaudRate == 0 || Dcb.ByteSize < 5 || Dcb.ByteSize > 8 || Dcb.Parity > SPACEPARITY)
        return EINVAL;
    bool TwoStopBits = false;
    switch (Dcb.StopBits) {
    case ONESTOPBIT:
        break;
    case ONE5STOPBITS: // only with 5 data bits, where the UART sends 1.5 for "two"
        if (Dcb.ByteSize != 5)
            return EINVAL;
        TwoStopBits = true;
        break;
    case TWOSTOPBITS:
        if (Dcb.ByteSize == 5)
            return EINVAL;
        TwoStopBits = true;
        break;
    default:
        return EINVAL;
    }

    // Indexed by ByteSize minus 5: 5 selects CS5 and 8 selects CS8.
    static const uint32_t Sizes[] = {CS5, CS6, CS7, CS8};
    uint32_t Cflag = Attrs.c_cflag;
    Cflag &= ~static_cast<uint32_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CRTSCTS);
    Cflag &= ~(static_cast<uint32_t>(CBAUD) << InputRateShift); // input rate follows output
    Cflag |= Sizes[Dcb.ByteSize - 5];
    switch (Dcb.Parity) {
    case ODDPARITY:
        Cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        Cflag |= PARENB;
        break;
    case MARKPARITY:
        Cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        Cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (TwoStopBits)
        Cflag |= CSTOPB;
    if (Dcb.fOutxCtsFlow || Dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        Cflag |= CRTSCTS;

    // A listed rate such as 115200 sets its B-code. Any other rate, such as 250000, sets the
    // other-rate marker and relies on c_ospeed and c_ispeed carrying the number.
    const auto Rate = std::find_if(std::begin(StandardRates), std::end(StandardRates),
                                   [&](const TRate& R) { return R.BitsPerSecond == Dcb.BaudRate; });
    Cflag |= Rate != std::end(StandardRates) ? Rate->Code : OtherRate;
    Attrs.c_ispeed = Dcb.BaudRate;
    Attrs.c_ospeed = Dcb.BaudRate;
    Attrs.c_cflag = Cflag;

    // Flow control and parity checking are rebuilt from the DCB; all other input flags are kept.
    uint32_t Iflag = Attrs.c_iflag & ~static_cast<uint32_t>(INPCK | IGNPAR | PARMRK | IXON | IXOFF);
    if (Dcb.fParity)
        Iflag |= INPCK;
    if (Dcb.fParity && Dcb.fErrorChar && Dcb.ErrorChar != 0)
        Iflag |= PARMRK; // marked bytes are replaced by ErrorChar when they enter the queue
    if (Dcb.fOutX)
        Iflag |= IXON;
    if (Dcb.fInX)
        Iflag |= IXOFF;
    Attrs.c_iflag = Iflag;

    Attrs.c_cc[VSTART] = static_cast<uint8_t>(Dcb.XonChar);
    Attrs.c_cc[VSTOP] = static_cast<uint8_t>(Dcb.XoffChar);
    return 0;
}

// Fills only the DCB fields that line attributes carry. Callers pass a DCB whose other fields,
// such as fNull, EvtChar and ErrorChar, they want kept.
void LineAttrsToDcb(const TLineAttrs& Attrs, DCB& Dcb)
{
    const uint32_t Code = Attrs.c_cflag & CBAUD;
    // Starts from c_ospeed, which is the true rate under the other-rate marker. A standard code
    // then overrides it with the table value.
    Dcb.BaudRate = Attrs.c_ospeed;
    if (Code != OtherRate) {
        for (const TRate& Rate : StandardRates)
            if (Rate.Code == Code)
                Dcb.BaudRate = Rate.BitsPerSecond;
    }
    switch (Attrs.c_cflag & CSIZE) {
    case CS5: Dcb.ByteSize = 5; break;
    case CS6: Dcb.ByteSize = 6; break;
    case CS7: Dcb.ByteSize = 7; break;
    default: Dcb.ByteSize = 8; break;
    }
    Dcb.Parity = NOPARITY;
    if (Attrs.c_cflag & PARENB) {
        const bool Odd = Attrs.c_cflag & PARODD;
        if (Attrs.c_cflag & CMSPAR)
            Dcb.Parity = Odd ? MARKPARITY : SPACEPARITY;
        else
            Dcb.Parity = Odd ? ODDPARITY : EVENPARITY;
    }
    Dcb.StopBits = ONESTOPBIT;
    if (Attrs.c_cflag & CSTOPB)
        Dcb.StopBits = Dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    Dcb.fBinary = true;
    Dcb.fParity = Attrs.c_iflag & INPCK;
    Dcb.fOutX = Attrs.c_iflag & IXON;
    Dcb.fInX = Attrs.c_iflag & IXOFF;
    const bool Handshake = Attrs.c_cflag & CRTSCTS;
    Dcb.fOutxCtsFlow = Handshake;
    // Without hardware handshake, RTS is reported as simply enabled.
    Dcb.fRtsControl = Handshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    Dcb.XonChar = static_cast<char>(Attrs.c_cc[VSTART]);
    Dcb.XoffChar = static_cast<char>(Attrs.c_cc[VSTOP]);
}

// Maps "COMn" in any letter case to the nth kernel port, numbered from 0. "COM3" gives
// "/dev/ttyS2" and "com12" gives "/dev/ttyS11". The length limit allows at most three digits.
// "COM0", a non-digit suffix and any other name come back unchanged.
std::string SerialDevicePath(const std::string& Name)
{
    if (Name.size() > 3 && (Name[0] == 'C' || Name[0] == 'c') && (Name[1] == 'O' || Name[1] == 'o') &&
        (Name[2] == 'M' || Name[2] == 'm') && Name.size() <= 6) {
        int Number = 0;
        for (size_t I = 3; I < Name.size(); ++I) {
            if (!std::isdigit(static_cast<unsigned char>(Name[I])))
                return Name;
            Number = Number * 10 + (Name[I] - '0');
        }
        if (Number >= 1)
            return "/dev/ttyS" + std::to_string(Number - 1);
    }
    return Name;
}

namespace {

// Tells whether the path lies in a udev by-id or by-path link folder.
bool InLinkFolder(const std::filesystem::path& Path)
{
    const std::string Folder = Path.parent_path().filename().string();
    return Folder == "by-id" || Folder == "by-path";
}

// Only by-id link names yield an adapter name; other paths get an empty one.
TSerialPortEntry EntryOfPath(const std::string& Path)
{
    const std::filesystem::path File(Path);
    const bool ById = File.parent_path().filename() == "by-id";
    return {SerialPortShortName(Path), Path,
            ById ? SerialAdapterName(File.filename().string()) : std::string()};
}

} // namespace

// For a link in by-id or by-path, the short name is the link target's last component, so
// "../../ttyUSB0" gives "ttyUSB0". Otherwise it is the file name, or the whole path when that name
// is empty, as for a path ending in '/'.
std::string SerialPortShortName(const std::string& Path)
{
    namespace fs = std::filesystem;
    const fs::path File(Path);
    if (InLinkFolder(File)) {
        std::error_code Error;
        const fs::path Target = fs::read_symlink(File, Error);
        if (!Error && !Target.filename().empty())
            return Target.filename().string();
    }
    const std::string Name = File.filename().string();
    return Name.empty() ? Path : Name;
}

// Drops the bus prefix up to the first '-', then the last "-if..." suffix, then turns underscores
// into spaces. For example, "usb-Some_Adapter_01-if00-port0" becomes "Some Adapter 01". A name
// with no '-', or one that starts with '-', gives an empty string.
std::string SerialAdapterName(const std::string& LinkName)
{
    std::string Name = LinkName;
    const size_t Bus = Name.find('-');
    if (Bus == std::string::npos || Bus == 0)
        return std::string();
    Name.erase(0, Bus + 1);
    // "-if00", "-if00-port0": the interface of a device with several
    const size_t Interface = Name.rfind("-if");
    if (Interface != std::string::npos && Interface > 0)
        Name.erase(Interface);
    std::replace(Name.begin(), Name.end(), '_', ' ');
    return Name;
}

// Replaces Ports with the colon-separated paths in the environment variable, and ignores empty
// items. It returns false whatever it finds.
bool ListEnvironmentSerialPorts(std::vector<TSerialPortEntry>& Ports)
{
    Ports.clear();
    if (const char* Extra = std::getenv("VONTERAX_PORTS")) {
        std::string List = Extra;
        size_t Start = 0;
        // Going up to and including List.size() lets the last item be taken. "a:b" yields "a" and
        // "b". A trailing colon yields an empty item, which is skipped, and then Start passes the
        // end.
        while (Start <= List.size()) {
            const size_t End = std::min(List.find(':', Start), List.size());
            const std::string Path = List.substr(Start, End - Start);
            if (!Path.empty())
                Ports.push_back(EntryOfPath(Path));
            Start = End + 1;
        }
    }
    return false;
}

namespace {

// The default lister, reading the live sysfs class folder, the udev by-id folder and /dev.
bool ListSystemSerialPorts(std::vector<TSerialPortEntry>& Ports)
{
    return ListSerialPorts(Ports, "/sys/class/tty", "/dev/serial/by-id", "/dev");
}

// Atomic, so a lister can be swapped while another thread lists ports.
std::atomic<TSerialPortLister> PortLister{ListSystemSerialPorts};

} // namespace

bool ListSerialPorts(std::vector<TSerialPortEntry>& Ports)
{
    return PortLister.load()(Ports);
}

// A null lister restores the system lister.
void SetSerialPortLister(TSerialPortLister Lister)
{
    PortLister = Lister ? Lister : ListSystemSerialPorts;
}

// Environment ports come first. Then real UARTs from ClassDir are added in natural name order,
// each under its by-id link when one exists. A port whose path is already listed is skipped.
// Returns false only when ClassDir cannot be read, and the environment entries stay in Ports in
// that case.
bool ListSerialPorts(std::vector<TSerialPortEntry>& Ports, const std::string& ClassDir,
                     const std::string& ByIdDir, const std::string& DevDir)
{
    namespace fs = std::filesystem;
    ListEnvironmentSerialPorts(Ports);

    std::error_code Error;
    fs::directory_iterator Entries(ClassDir, Error);
    if (Error)
        return false;
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : Entries) {
        const fs::path Dir = Entry.path();
        if (!fs::exists(Dir / "device", Error))
            continue; // virtual consoles, pseudo-terminals, ptmx
        if (fs::exists(Dir / "type", Error) && FirstLine(Dir / "type") == "0")
            continue; // a placeholder port of the 8250 driver with no UART behind it
        Names.push_back(Dir.filename().string());
    }
    // Sorting happens before the by-id lookup, so the output order does not depend on directory
    // order.
    std::sort(Names.begin(), Names.end(), NaturalLess);

    // With several links to one kernel name, the sort makes the lowest link path win in the loop
    // below. A missing by-id folder gives no links, and every port then keeps its /dev path.
    std::vector<std::pair<std::string, std::string>> Links; // kernel name, by-id link
    for (const fs::directory_entry& Entry : fs::directory_iterator(ByIdDir, Error)) {
        std::error_code LinkError;
        const fs::path Target = fs::read_symlink(Entry.path(), LinkError);
        if (!LinkError)
            Links.push_back({Target.filename().string(), Entry.path().string()});
    }
    std::sort(Links.begin(), Links.end());

    for (const std::string& Name : Names) {
        // The /dev path is the fallback, used when no by-id link names this port.
        TSerialPortEntry Entry{Name, (fs::path(DevDir) / Name).string(), std::string()};
        for (const auto& Link : Links)
            if (Link.first == Name) {
                Entry.Path = Link.second;
                Entry.Adapter = SerialAdapterName(fs::path(Link.second).filename().string());
                break;
            }
        // Comparing by path avoids listing twice a port that the environment already named by the
        // same path.
        const bool Listed = std::any_of(Ports.begin(), Ports.end(), [&](const TSerialPortEntry& P) {
            return P.Path == Entry.Path;
        });
        if (!Listed)
            Ports.push_back(Entry);
    }
    return true;
}

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort()
{
    Close();
}

// Opens the device without becoming its controlling terminal and without blocking. It takes
// exclusive locks, puts a terminal in raw mode and resets all per-open state. Returns 0 or an
// errno value, and EBUSY if this object is already open.
int TSerialPort::Open(const std::string& Name)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (FOpen)
        return EBUSY;
    const std::string Path = SerialDevicePath(Name);
    const int Fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    // Each failure after the open closes the descriptor, so nothing leaks and the object stays
    // closed.
    auto Fail = [Fd](int Error) {
        ::close(Fd);
        return Error;
    };

    struct stat Info {};
    if (::fstat(Fd, &Info) != 0)
        return Fail(errno);
    // The classification decides later behavior: locking applies only to character devices, and
    // line control only to terminals. Pseudo-terminals also skip the line check in SetCommState.
    FCharDevice = S_ISCHR(Info.st_mode);
    FTerminal = FCharDevice && ::isatty(Fd);
    FPseudoTerminal = FTerminal && IsPseudoTerminalMajor(major(Info.st_rdev));
    // No sharing: other opens fail with EBUSY (root excepted), lockers with EWOULDBLOCK.
    if (FCharDevice && ::flock(Fd, LOCK_EX | LOCK_NB) != 0)
        return Fail(errno);
    if (FTerminal) {
        if (::ioctl(Fd, TIOCEXCL) != 0)
            return Fail(errno);
        TLineAttrs Attrs;
        if (::ioctl(Fd, GetLineAttrs, &Attrs) != 0)
            return Fail(errno);
        MakeRawLineAttrs(Attrs);
        if (::ioctl(Fd, SetLineAttrs, &Attrs) != 0)
            return Fail(errno);
    }
    // The eventfd lets SetCommMask, Write and CancelWait interrupt a blocked WaitCommEvent poll.
    const int WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (WakeFd < 0)
        return Fail(errno);

    FFd = Fd;
    FWakeFd = WakeFd;
    FOpen = true;
    FCancelled = false;
    FCommMask = 0;
    FHungUp = false;
    FHangUpPending = false;
    FTimeouts = COMMTIMEOUTS();
    FDcb = DCB();
    FParityMarks = false;
    FMarkState = 0;
    FQueue.clear();
    FQueueCapacity = DefaultQueue;
    FQueueOverrun = false;
    FArrived = false;
    FFlagArrived = false;
    FTxPending = false;
    // FHasCounts stays false when the driver has no interrupt counters. Modem and line-error
    // events are then never reported and no timed polling is needed.
    FHasCounts = FTerminal && ReadCounts(FEventCounts);
    // Events and errors keep separate baselines, so WaitCommEvent and ClearCommError do not
    // consume each other's counter changes.
    FErrorCounts = FEventCounts;
    // FFd must already be set here, since the CTS state is read through it.
    ReadCtsFlowLocked();
    return 0;
}

// Caches whether hardware flow control is on. ClearCommError reports fCtsHold only then.
void TSerialPort::ReadCtsFlowLocked()
{
    TLineAttrs Attrs;
    FCtsFlow = FTerminal && FFd >= 0 && ::ioctl(FFd, GetLineAttrs, &Attrs) == 0 &&
               (Attrs.c_cflag & CRTSCTS);
}

// Can be called more than once: both descriptors are set to -1 after closing, and the destructor
// calls it again. FCancelled is not cleared here; Open clears it.
void TSerialPort::Close()
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (FFd >= 0) {
        if (FTerminal)
            ::ioctl(FFd, TIOCNXCL); // a pseudo-terminal keeps the flag for the next open
        ::close(FFd);
    }
    if (FWakeFd >= 0)
        ::close(FWakeFd);
    FFd = -1;
    FWakeFd = -1;
    FOpen = false;
    FHungUp = false;
    FQueue.clear();
}

bool TSerialPort::HungUp() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FHungUp;
}

// Only the low nine event bits are kept.
int TSerialPort::SetCommMask(uint32_t Mask)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    // The mask decides whether WaitCommEvent needs a timed poll, so the wake makes a blocked wait
    // pick up the new value.
    FCommMask = Mask & 0x1FF;
    Wake(); // the waiting thread re-reads the mask
    return 0;
}

int TSerialPort::SetCommTimeouts(const COMMTIMEOUTS& Timeouts)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    // GetCommTimeouts has no such check, so it still reports the defaults for a device that is not
    // a terminal.
    if (!FTerminal)
        return ENOTTY; // a character device that is no port
    FTimeouts = Timeouts;
    return 0;
}

int TSerialPort::GetCommTimeouts(COMMTIMEOUTS& Timeouts) const
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    Timeouts = FTimeouts;
    return 0;
}

// The capacity limits only bytes collected by WaitCommEvent and ClearCommError. Read takes bytes
// without that limit.
int TSerialPort::SetupComm(uint32_t InQueue, uint32_t /*OutQueue: the driver's own*/)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    FQueueCapacity = InQueue ? InQueue : DefaultQueue;
    return 0;
}

// Reads the current line attributes and overlays them on the last DCB that was set. Fields the
// line does not carry come back as they were given.
int TSerialPort::GetCommState(DCB& Dcb)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    if (FFd < 0)
        return EIO;
    if (!FTerminal)
        return ENOTTY;
    TLineAttrs Attrs;
    if (::ioctl(FFd, GetLineAttrs, &Attrs) != 0)
        return errno;
    Dcb = FDcb;
    LineAttrsToDcb(Attrs, Dcb);
    return 0;
}

// Applies the DCB and then reads back what a real port accepted. If the line differs, the old
// attributes are restored and EINVAL is returned, so a partly applied setting does not remain.
int TSerialPort::SetCommState(const DCB& Dcb)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    if (FFd < 0)
        return EIO;
    if (!FTerminal)
        return ENOTTY;
    TLineAttrs Old;
    if (::ioctl(FFd, GetLineAttrs, &Old) != 0)
        return errno;
    TLineAttrs Wanted = Old;
    if (const int Error = DcbToLineAttrs(Dcb, Wanted))
        return Error;
    if (::ioctl(FFd, SetLineAttrs, &Wanted) != 0)
        return errno;

    // The driver accepts what it can and ignores the rest; a pseudo-terminal has no line and
    // always keeps 8 bits without parity, so only a real port is checked.
    if (!FPseudoTerminal) {
        TLineAttrs Got;
        if (::ioctl(FFd, GetLineAttrs, &Got) != 0)
            return errno;
        // Standard rate codes and framing bits must match exactly.
        const uint32_t Line = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD;
        bool Same = (Got.c_cflag & Line) == (Wanted.c_cflag & Line);
        if ((Wanted.c_cflag & CBAUD) == OtherRate) { // the driver rounds to what its clock gives
            // For example, asking for 250000 and getting 249600 gives about 0.998 and passes,
            // while getting 230400 gives about 0.92 and fails.
            const double Ratio = static_cast<double>(Got.c_ospeed) / Wanted.c_ospeed;
            Same = Same && Ratio > 0.97 && Ratio < 1.03;
        }
        if (!Same) {
            ::ioctl(FFd, SetLineAttrs, &Old);
            return EINVAL;
        }
    }
    FDcb = Dcb;
    ReadCtsFlowLocked();
    // Parity marking changes how IngestLocked decodes input, so its state starts fresh with the
    // new setting.
    FParityMarks = (Wanted.c_iflag & PARMRK) != 0;
    FMarkState = 0;
    return 0;
}

// Moves up to Count bytes from the front of the queue into Buffer and returns how many it moved.
uint32_t TSerialPort::TakeQueued(char* Buffer, uint32_t Count)
{
    const uint32_t Taken = static_cast<uint32_t>(std::min<size_t>(Count, FQueue.size()));
    std::copy_n(FQueue.begin(), Taken, Buffer);
    FQueue.erase(0, Taken);
    return Taken;
}

// Fills Buffer from the queue first, then from the device, under the COMMTIMEOUTS rules. It
// returns 0 with a short Done on timeout. It holds the lock for the whole wait, so other calls on
// the port wait until it returns. EIO is returned only when the line is gone and nothing was read.
int TSerialPort::Read(void* Buffer, uint32_t Count, uint32_t& Done)
{
    std::lock_guard<std::mutex> Guard(FLock);
    Done = 0;
    if (!FOpen)
        return EBADF;
    if (Count == 0)
        return 0;
    char* Out = static_cast<char*>(Buffer);
    const COMMTIMEOUTS& T = FTimeouts;
    // The 64-bit product cannot overflow. For example, Count 10, multiplier 2 and constant 100
    // give a total limit of 120 ms; 0 means no total limit.
    const uint64_t Total =
        static_cast<uint64_t>(T.ReadTotalTimeoutMultiplier) * Count + T.ReadTotalTimeoutConstant;
    // MAXDWORD interval with no total limit returns at once with whatever is already there.
    const bool Immediate = T.ReadIntervalTimeout == MAXDWORD && Total == 0;
    // The interval timer runs only between bytes, so it cannot end a read before the first byte
    // arrives.
    const bool Interval = T.ReadIntervalTimeout != 0 && T.ReadIntervalTimeout != MAXDWORD;
    const auto Start = TClock::now();
    const auto Deadline = Start + std::chrono::milliseconds(Total);
    auto LastByte = Start;

    Done += TakeQueued(Out, Count);
    while (Done < Count) {
        if (FFd < 0)
            return Done ? 0 : EIO;
        // Asking the device for only Count - Done raw bytes leaves later input in the driver for
        // the next call.
        const size_t Before = Done;
        // A hung-up line stays readable and gives 0 bytes for ever: the read ends with it.
        const bool Gone = DrainDeviceLocked(false, Count - Done);
        Done += TakeQueued(Out + Done, Count - Done);
        if (Gone)
            return Done ? 0 : EIO;
        if (Done == Count || Immediate)
            break;
        const auto Now = TClock::now();
        if (Done > Before)
            LastByte = Now;
        // -1 makes poll block until input arrives when neither timer applies.
        int Wait = -1;
        if (Total != 0) {
            Wait = RemainingMs(Deadline);
            if (Wait == 0)
                break;
        }
        if (Interval && Done > 0) {
            const int Gap = RemainingMs(LastByte + std::chrono::milliseconds(T.ReadIntervalTimeout));
            if (Gap == 0)
                break;
            Wait = Wait < 0 ? Gap : std::min(Wait, Gap);
        }
        pollfd Fd{FFd, POLLIN, 0};
        const int Ready = ::poll(&Fd, 1, Wait);
        if (Ready > 0 && (Fd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(Fd.revents & POLLIN))
            break; // hung up: the event thread releases the device
    }
    return 0;
}

// Writes until all bytes go out, an error occurs or the total write timeout passes. A timeout
// gives a short Done with 0. An error is returned only if nothing was written.
int TSerialPort::Write(const void* Buffer, uint32_t Count, uint32_t& Done)
{
    std::lock_guard<std::mutex> Guard(FLock);
    Done = 0;
    if (!FOpen)
        return EBADF;
    if (FFd < 0)
        return EIO;
    const char* In = static_cast<const char*>(Buffer);
    // A total of 0 means no limit: the loop waits for the output queue to accept data for as long
    // as needed.
    const uint64_t Total = static_cast<uint64_t>(FTimeouts.WriteTotalTimeoutMultiplier) * Count +
                           FTimeouts.WriteTotalTimeoutConstant;
    const auto Deadline = TClock::now() + std::chrono::milliseconds(Total);
    int Error = 0;
    while (Done < Count) {
        const ssize_t Written = ::write(FFd, In + Done, Count - Done);
        if (Written > 0) {
            Done += static_cast<uint32_t>(Written);
            continue;
        }
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written < 0 && errno != EAGAIN) {
            Error = errno;
            break;
        }
        const int Wait = Total ? RemainingMs(Deadline) : -1;
        if (Wait == 0)
            break; // timed out: a short count
        pollfd Fd{FFd, POLLOUT, 0};
        if (::poll(&Fd, 1, Wait) > 0 && (Fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            Error = EIO;
            break;
        }
    }
    // Any bytes written arm the EV_TXEMPTY check. The wake lets a waiting thread switch to timed
    // polling for it.
    if (Done > 0) {
        FTxPending = true;
        Wake(); // the event thread watches the output queue run empty
    }
    return Done ? 0 : Error;
}

// Appends received bytes to the queue, applying null stripping, parity-mark decoding and, when
// Limited, the queue capacity. It sets the flags that become EV_RXCHAR and EV_RXFLAG.
void TSerialPort::IngestLocked(const char* Bytes, size_t Count, bool Limited)
{
    // Every byte, including an ErrorChar substitute, passes through here, so substitutes are also
    // subject to null stripping, the capacity check and EvtChar matching.
    auto Emit = [&](char Byte) {
        if (FDcb.fNull && Byte == 0)
            return;
        if (Limited && FQueue.size() >= FQueueCapacity) {
            FQueueOverrun = true; // a full input buffer drops what comes, as the driver would
            return;
        }
        FQueue.push_back(Byte);
        FArrived = true;
        if (Byte == FDcb.EvtChar)
            FFlagArrived = true;
    };
    for (size_t I = 0; I < Count; ++I) {
        const char Byte = Bytes[I];
        // FMarkState persists across calls, so a mark sequence split between two reads still
        // decodes. For example, FF 00 41 gives ErrorChar, and FF FF gives one FF.
        if (!FParityMarks) {
            Emit(Byte);
            continue;
        }
        // With parity marking a real 0xFF comes doubled, a byte in error as 0xFF 0x00 byte.
        switch (FMarkState) {
        // State 0 means no mark in progress; a 0xFF starts one.
        case 0:
            if (static_cast<uint8_t>(Byte) == 0xFF)
                FMarkState = 1;
            else
                Emit(Byte);
            break;
        // State 1 means a 0xFF was seen. Any byte other than 0xFF or 0 is passed on with the 0xFF
        // before it.
        case 1:
            if (static_cast<uint8_t>(Byte) == 0xFF) {
                Emit(Byte);
                FMarkState = 0;
            } else if (Byte == 0) {
                FMarkState = 2;
            } else {
                Emit('\xFF');
                Emit(Byte);
                FMarkState = 0;
            }
            break;
        // State 2: this byte arrived with an error and is replaced by ErrorChar.
        default:
            Emit(FDcb.ErrorChar);
            FMarkState = 0;
            break;
        }
    }
}

// Reads the device in chunks until it would block, a short read shows the driver is empty, or
// MaxDrainPerWake is reached. It returns true only when the read reports end of file or an error
// other than EINTR or EAGAIN.
bool TSerialPort::DrainDeviceLocked(bool Limited, uint32_t Wanted)
{
    char Chunk[ChunkSize];
    size_t Total = 0;
    while (FFd >= 0 && Total < MaxDrainPerWake) {
        // Unlimited reads ask for no more raw bytes than Wanted. For example, Wanted 10000 asks
        // for 4096, 4096, then 1808.
        const size_t Ask = Limited ? ChunkSize : std::min<size_t>(ChunkSize, Wanted - Total);
        if (Ask == 0)
            return false;
        const ssize_t Got = ::read(FFd, Chunk, Ask);
        if (Got > 0) {
            IngestLocked(Chunk, static_cast<size_t>(Got), Limited);
            Total += static_cast<size_t>(Got);
            if (static_cast<size_t>(Got) < Ask)
                return false;
            continue;
        }
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0 && errno == EAGAIN)
            return false;
        return true; // 0 (end of file) or EIO: the device is gone
    }
    return false;
}

// FHangUpPending makes the next TakeEventsLocked report EV_ERR once. Output can no longer drain,
// so the pending-empty check is dropped.
void TSerialPort::HangUpLocked()
{
    if (FFd >= 0)
        ::close(FFd); // frees the device name for the adapter when it comes back
    FFd = -1;
    FHungUp = true;
    FHangUpPending = true;
    FTxPending = false;
}

// Copies the driver's interrupt counters. It fails when the descriptor is closed or the driver has
// no counters.
bool TSerialPort::ReadCounts(TCounts& Counts) const
{
    serial_icounter_struct Raw{};
    if (FFd < 0 || ::ioctl(FFd, TIOCGICOUNT, &Raw) != 0)
        return false;
    Counts.Cts = Raw.cts;
    Counts.Dsr = Raw.dsr;
    Counts.Rng = Raw.rng;
    Counts.Dcd = Raw.dcd;
    Counts.Frame = Raw.frame;
    Counts.Overrun = Raw.overrun;
    Counts.Parity = Raw.parity;
    Counts.Brk = Raw.brk;
    Counts.BufOverrun = Raw.buf_overrun;
    return true;
}

// Collects the events since the last call and clears each flag it reports. Counter changes are
// measured against FEventCounts and the baseline is then advanced. Callers mask the result
// afterwards, so events outside the mask are consumed too.
uint32_t TSerialPort::TakeEventsLocked()
{
    uint32_t Events = 0;
    if (FArrived)
        Events |= EV_RXCHAR;
    if (FFlagArrived)
        Events |= EV_RXFLAG;
    if (FHangUpPending)
        Events |= EV_ERR;
    FArrived = false;
    FFlagArrived = false;
    FHangUpPending = false;
    TCounts Now;
    if (FHasCounts && ReadCounts(Now)) {
        const TCounts& Was = FEventCounts;
        if (Now.Cts != Was.Cts)
            Events |= EV_CTS;
        if (Now.Dsr != Was.Dsr)
            Events |= EV_DSR;
        if (Now.Dcd != Was.Dcd)
            Events |= EV_RLSD;
        if (Now.Rng != Was.Rng)
            Events |= EV_RING;
        if (Now.Brk != Was.Brk)
            Events |= EV_BREAK;
        if (Now.Frame != Was.Frame || Now.Overrun != Was.Overrun || Now.Parity != Was.Parity ||
            Now.BufOverrun != Was.BufOverrun)
            Events |= EV_ERR;
        FEventCounts = Now;
    }
    // EV_TXEMPTY fires once, when the driver's output queue is seen empty after a write.
    int Pending = 0;
    if (FTxPending && FFd >= 0 && ::ioctl(FFd, TIOCOUTQ, &Pending) == 0 && Pending == 0) {
        Events |= EV_TXEMPTY;
        FTxPending = false;
    }
    return Events;
}

// Counter changes and the output queue running empty cause no poll wake-up, so they need a timed
// poll. Otherwise the poll waits until input arrives or the eventfd is signalled.
int TSerialPort::PollTimeoutLocked() const
{
    if (FFd < 0)
        return -1; // hung up: only the cancel can end the wait
    if (FTxPending || (FHasCounts && (FCommMask & ModemEvents)))
        return CountPollMs;
    return -1;
}

// Loops until an event in the mask is seen, a cancel arrives or the port is closed. Each pass
// takes events under the lock, then polls the eventfd and device without the lock so that other
// calls can proceed.
int TSerialPort::WaitCommEvent(uint32_t& Mask)
{
    Mask = 0;
    for (;;) {
        int Fd = -1;
        int WakeFd = -1;
        int Timeout = -1;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            if (FCancelled)
                return ECANCELED;
            if (!FOpen)
                return EBADF;
            Mask = TakeEventsLocked() & FCommMask;
            if (Mask)
                return 0;
            // The descriptor is copied so that the later compare can tell whether it was closed or
            // reopened during the poll.
            Fd = FFd;
            WakeFd = FWakeFd;
            Timeout = PollTimeoutLocked();
        }
        pollfd Fds[2] = {{WakeFd, POLLIN, 0}, {Fd, POLLIN, 0}};
        // After hang-up only the eventfd is polled.
        const int Ready = ::poll(Fds, Fd >= 0 ? 2 : 1, Timeout);
        if (Ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(CountPollMs)); // never spin
            continue;
        }
        // Resets the eventfd counter so the next poll does not wake at once.
        if (Fds[0].revents & POLLIN) {
            uint64_t Count = 0;
            while (::read(WakeFd, &Count, sizeof Count) > 0) {
            }
        }
        std::lock_guard<std::mutex> Guard(FLock);
        if (FCancelled)
            return ECANCELED;
        // A stale or closed descriptor, or a wake with no device activity, goes back to taking
        // events.
        if (Fd < 0 || Fd != FFd || Fds[1].revents == 0)
            continue;
        // Only this thread releases a device that is gone, so that its file number cannot be
        // reused under the poll.
        const bool Gone = (Fds[1].revents & POLLIN) && DrainDeviceLocked(true, 0);
        // Limited draining applies the queue capacity. A failed drain or a hang-up flag closes the
        // device through HangUpLocked, which also queues EV_ERR.
        if (FFd >= 0 && (Gone || (Fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))))
            HangUpLocked();
    }
}

// Signals the eventfd. A failed write is ignored, since any pending count already wakes the poll.
void TSerialPort::Wake()
{
    if (FWakeFd >= 0) {
        const uint64_t One = 1;
        [[maybe_unused]] const ssize_t Ignored = ::write(FWakeFd, &One, sizeof One);
    }
}

// The flag stays set until the next Open, so every later WaitCommEvent returns ECANCELED at once.
void TSerialPort::CancelWait()
{
    std::lock_guard<std::mutex> Guard(FLock);
    FCancelled = true;
    Wake();
}

// Reports line errors since the last call from FErrorCounts and the queue-overrun flag, and clears
// both. It fills Stat with the queue sizes and the CTS hold state; Stat may be null.
int TSerialPort::ClearCommError(uint32_t& Errors, COMSTAT* Stat)
{
    std::lock_guard<std::mutex> Guard(FLock);
    Errors = 0;
    if (!FOpen)
        return EBADF;
    COMSTAT State;
    if (FFd >= 0) {
        // Raw bytes the driver holds may still shrink (null stripping, parity marks): take them
        // in first, so the count is what a read returns.
        DrainDeviceLocked(true, 0);
        // The output count is set only when the driver reports a positive value.
        int Count = 0;
        if (::ioctl(FFd, TIOCOUTQ, &Count) == 0 && Count > 0)
            State.cbOutQue = static_cast<uint32_t>(Count);
        int Lines = 0;
        // CTS matters only when hardware flow control is on; a low CTS line means output is held.
        if (FCtsFlow && ::ioctl(FFd, TIOCMGET, &Lines) == 0)
            State.fCtsHold = !(Lines & TIOCM_CTS);
        TCounts Now;
        if (FHasCounts && ReadCounts(Now)) {
            const TCounts& Was = FErrorCounts;
            if (Now.Frame != Was.Frame)
                Errors |= CE_FRAME;
            if (Now.Overrun != Was.Overrun)
                Errors |= CE_OVERRUN;
            if (Now.Parity != Was.Parity)
                Errors |= CE_RXPARITY;
            if (Now.Brk != Was.Brk)
                Errors |= CE_BREAK;
            if (Now.BufOverrun != Was.BufOverrun)
                Errors |= CE_RXOVER;
            FErrorCounts = Now;
        }
    }
    State.cbInQue = static_cast<uint32_t>(FQueue.size());
    // CE_RXOVER covers both the driver's buffer overruns and bytes this queue dropped at capacity.
    if (FQueueOverrun)
        Errors |= CE_RXOVER;
    FQueueOverrun = false;
    if (Stat)
        *Stat = State;
    return 0;
}

// Clears the queue and the driver's input, or the driver's output, as the flags select. It returns
// the errno of the last flush that failed, or 0.
int TSerialPort::PurgeComm(uint32_t Flags)
{
    // Reads and writes are synchronous, so the aborts find nothing pending.
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    int Error = 0;
    // Mark decoding restarts too, so a half-read mark sequence cannot join with new bytes.
    if (Flags & PURGE_RXCLEAR) {
        FQueue.clear();
        FMarkState = 0;
        if (FFd >= 0 && ::tcflush(FFd, TCIFLUSH) != 0)
            Error = errno;
    }
    if (Flags & PURGE_TXCLEAR) {
        FTxPending = false;
        if (FFd >= 0 && ::tcflush(FFd, TCOFLUSH) != 0)
            Error = errno;
    }
    return Error;
}

// Maps each comm escape function to one tcflow or modem-line ioctl; unknown functions give EINVAL.
int TSerialPort::EscapeCommFunction(uint32_t Function)
{
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FOpen)
        return EBADF;
    if (FFd < 0)
        return EIO;
    int Line = 0;
    int Result = 0;
    switch (Function) {
    case SETXOFF: Result = ::tcflow(FFd, TCOOFF); break;
    case SETXON: Result = ::tcflow(FFd, TCOON); break;
    case SETRTS: Line = TIOCM_RTS; Result = ::ioctl(FFd, TIOCMBIS, &Line); break;
    case CLRRTS: Line = TIOCM_RTS; Result = ::ioctl(FFd, TIOCMBIC, &Line); break;
    case SETDTR: Line = TIOCM_DTR; Result = ::ioctl(FFd, TIOCMBIS, &Line); break;
    case CLRDTR: Line = TIOCM_DTR; Result = ::ioctl(FFd, TIOCMBIC, &Line); break;
    case SETBREAK: Result = ::ioctl(FFd, TIOCSBRK); break;
    case CLRBREAK: Result = ::ioctl(FFd, TIOCCBRK); break;
    default: return EINVAL;
    }
    return Result == 0 ? 0 : errno;
}

// Translates the TIOCM line bits into MS_ status flags.
int TSerialPort::GetCommModemStatus(uint32_t& Status)
{
    std::lock_guard<std::mutex> Guard(FLock);
    Status = 0;
    if (!FOpen)
        return EBADF;
    if (FFd < 0)
        return EIO;
    int Lines = 0;
    if (::ioctl(FFd, TIOCMGET, &Lines) != 0)
        return errno;
    if (Lines & TIOCM_CTS)
        Status |= MS_CTS_ON;
    if (Lines & TIOCM_DSR)
        Status |= MS_DSR_ON;
    if (Lines & TIOCM_RNG)
        Status |= MS_RING_ON;
    if (Lines & TIOCM_CAR)
        Status |= MS_RLSD_ON;
    return 0;
}
