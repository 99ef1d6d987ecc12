/*
 * Checks the serial-port layer in two halves: pure conversions and listings, then a live
 * TSerialPort opened on the path of a pseudo-terminal pair. The conversion tests map DCB fields to
 * terminal attributes and back, and COM names to device paths. The listing tests turn directory
 * trees, by-id links and a port list in the environment into TSerialPortEntry records. The port
 * tests set a mask, time-outs or line state, push bytes in through TPty::Send, and then check
 * WaitCommEvent, ClearCommError, Read and Write. A wait that may never end runs through WaitAsync
 * and is ended with CancelWait before its future is dropped.
 */
#include "platform/Serial.h"

#include "tests/support/PtyPair.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <termios.h>
#include <time.h>

using namespace std::chrono_literals;

namespace {

using TestUtil::AllBytes;
using TPty = TestUtil::TPtyPair;

// Waits for one event on a helper thread so that a test can tell "not yet" from "done".
std::future<std::pair<int, uint32_t>> WaitAsync(TSerialPort& Port)
{
    // The lambda holds Port by reference, so the port must outlive the future. A future from
    // std::async blocks in its destructor until the task ends, so a test that lets such a wait
    // hang must call CancelWait before the future goes out of scope.
    return std::async(std::launch::async, [&Port] {
        uint32_t Mask = 0;
        const int Result = Port.WaitCommEvent(Mask);
        return std::make_pair(Result, Mask);
    });
}

double ThreadCpuSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
}

} // namespace

TEST(DcbToLineAttrs, MapsDataBitsParityStopBitsAndRate)
{
    // One row per line setting: the DCB input, then the expected character-size bits, parity bits,
    // whether CSTOPB is set, and the rate code in CBAUD.
    struct TRow
    {
        uint8_t ByteSize, Parity, StopBits;
        uint32_t Baud;
        uint32_t Size, ParityBits;
        bool Stop2;
        uint32_t RateCode;
    };
    const uint32_t Other = 0010000; // the kernel's code for a rate given in c_ospeed
    // Rates with a standard constant (9600, 110, 115200) keep it in CBAUD, while 14400, 256000 and
    // 28800 have none, so CBAUD holds Other and the number travels in c_ospeed. The 5-data-bit row
    // sets CSTOPB for 1.5 stop bits yet must read back as ONE5STOPBITS, while the 7-bit row reads
    // back as TWOSTOPBITS, so the reverse mapping tells the two apart by the data size.
    const TRow Rows[] = {
        {8, NOPARITY, ONESTOPBIT, 9600, CS8, 0, false, B9600},
        {7, ODDPARITY, TWOSTOPBITS, 110, CS7, PARENB | PARODD, true, B110},
        {6, EVENPARITY, ONESTOPBIT, 115200, CS6, PARENB, false, B115200},
        {5, MARKPARITY, ONE5STOPBITS, 14400, CS5, PARENB | PARODD | CMSPAR, true, Other},
        {8, SPACEPARITY, TWOSTOPBITS, 256000, CS8, PARENB | CMSPAR, true, Other},
        {8, NOPARITY, ONESTOPBIT, 28800, CS8, 0, false, Other},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << int(Row.ByteSize) << "/" << int(Row.Parity) << "/"
                                        << int(Row.StopBits) << "/" << Row.Baud);
        TLineAttrs Attrs;
        // Starts with every parity, stop and size bit set and a different rate, so the checks
        // prove the conversion clears bits a row does not want instead of only adding its own;
        // CREAD and CLOCAL must survive it.
        Attrs.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | B300 | CREAD | CLOCAL;
        DCB Dcb;
        Dcb.ByteSize = Row.ByteSize;
        Dcb.Parity = Row.Parity;
        Dcb.StopBits = Row.StopBits;
        Dcb.BaudRate = Row.Baud;

        ASSERT_EQ(DcbToLineAttrs(Dcb, Attrs), 0);

        EXPECT_EQ(Attrs.c_cflag & CSIZE, Row.Size);
        EXPECT_EQ(Attrs.c_cflag & (PARENB | PARODD | CMSPAR), Row.ParityBits);
        EXPECT_EQ((Attrs.c_cflag & CSTOPB) != 0, Row.Stop2);
        EXPECT_EQ(Attrs.c_cflag & CBAUD, Row.RateCode);
        EXPECT_EQ(Attrs.c_ospeed, Row.Baud);
        EXPECT_EQ(Attrs.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
        DCB Back;
        // The reverse conversion must give back each input field, so the two functions are exact
        // inverses for every row.
        LineAttrsToDcb(Attrs, Back);
        EXPECT_EQ(Back.ByteSize, Row.ByteSize);
        EXPECT_EQ(Back.Parity, Row.Parity);
        EXPECT_EQ(Back.StopBits, Row.StopBits);
        EXPECT_EQ(Back.BaudRate, Row.Baud);
    }
}

TEST(DcbToLineAttrs, RefusesWhatTheLineCannotDo)
{
    struct TRow
    {
        const char* What;
        uint8_t ByteSize, Parity, StopBits;
        uint32_t Baud;
    };
    // Each row breaks one rule: 4 or 9 data bits, an unknown parity or stop-bits code, 1.5 stop
    // bits with 8 data bits, 2 stop bits with 5 data bits, or a zero rate.
    const TRow Rows[] = {
        {"4 data bits", 4, NOPARITY, ONESTOPBIT, 9600},
        {"9 data bits", 9, NOPARITY, ONESTOPBIT, 9600},
        {"parity code 5", 8, 5, ONESTOPBIT, 9600},
        {"1.5 stop bits with 8 data bits", 8, NOPARITY, ONE5STOPBITS, 9600},
        {"2 stop bits with 5 data bits", 5, NOPARITY, TWOSTOPBITS, 9600},
        {"stop bits code 3", 8, NOPARITY, 3, 9600},
        {"rate 0", 8, NOPARITY, ONESTOPBIT, 0},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        TLineAttrs Attrs;
        Attrs.c_cflag = CS8 | B9600;
        // Kept to show that a refused setting leaves the attributes as they were, so the checks
        // run before anything is written.
        const TLineAttrs Before = Attrs;
        DCB Dcb;
        Dcb.ByteSize = Row.ByteSize;
        Dcb.Parity = Row.Parity;
        Dcb.StopBits = Row.StopBits;
        Dcb.BaudRate = Row.Baud;

        EXPECT_EQ(DcbToLineAttrs(Dcb, Attrs), EINVAL);
        EXPECT_EQ(Attrs.c_cflag, Before.c_cflag);
    }
}

TEST(SerialDevicePath, MapsComNamesToOnBoardPorts)
{
    // COMn maps to /dev/ttyS(n-1) whatever the letter case, so com10 becomes ttyS9; COM0, a
    // non-numeric suffix, a bare COM and any path come back unchanged.
    const std::pair<const char*, const char*> Rows[] = {
        {"COM1", "/dev/ttyS0"},  {"Com2", "/dev/ttyS1"},      {"com10", "/dev/ttyS9"},
        {"COM0", "COM0"},        {"COMX", "COMX"},            {"COM", "COM"},
        {"/dev/pts/3", "/dev/pts/3"}, {"/dev/serial/by-id/usb-x", "/dev/serial/by-id/usb-x"},
    };
    for (const auto& [Name, Path] : Rows) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(SerialDevicePath(Name), Path);
    }
}

TEST(ListSerialPorts, ListsEnvironmentPortsFirstThenDevicesInNaturalOrder)
{
    namespace fs = std::filesystem;
    const fs::path Root = fs::current_path();
    // Builds a fake class tree: each tty gets a device subdirectory, and a type file only when
    // Type is given, so a tty without one is still listed.
    auto Tty = [&](const std::string& Name, const char* Type) {
        fs::create_directories(Root / "class" / Name / "device");
        if (Type)
            TestUtil::WriteFile((Root / "class" / Name / "type").string(), Type);
    };
    // ttyS10 and ttyS2 are listed with the type written here; ttyS3's type reads 0, even with a
    // trailing newline, and it is left out.
    Tty("ttyS10", "4");
    Tty("ttyS2", "4");
    Tty("ttyS3", "0\n"); // placeholder without a UART
    Tty("ttyUSB0", nullptr);
    Tty("ttyACM1", nullptr);
    fs::create_directories(Root / "class" / "tty5"); // virtual console: no device
    fs::create_directories(Root / "by-id");
    // The relative target points at no real file, yet ttyUSB0 is listed only under this by-id
    // path, with its short name and adapter taken from the link.
    fs::create_symlink("../../ttyUSB0", Root / "by-id" / "usb-FTDI_FT232R-if00-port0");
    ::setenv("VONTERAX_PORTS", "/tmp/sim.pty::/dev/ttyS2", 1);

    std::vector<TSerialPortEntry> Ports;
    // The class tree, the by-id directory and the directory device paths are built in are passed
    // explicitly, so the test reads none of the machine's own ports.
    const bool Found = ListSerialPorts(Ports, (Root / "class").string(),
                                       (Root / "by-id").string(), "/dev");
    ::unsetenv("VONTERAX_PORTS");

    ASSERT_TRUE(Found);
    std::vector<std::string> Paths;
    for (const TSerialPortEntry& Port : Ports)
        Paths.push_back(Port.Path);
    // Environment entries come first in their given order, with the empty entry between the two
    // colons skipped. /dev/ttyS2 appears once, although both the variable and the class tree name
    // it. System entries follow, with ttyACM1 before ttyS10, and the by-id path stands in for
    // ttyUSB0.
    const std::vector<std::string> Expected = {
        "/tmp/sim.pty", "/dev/ttyS2", "/dev/ttyACM1", "/dev/ttyS10",
        (Root / "by-id" / "usb-FTDI_FT232R-if00-port0").string()};
    EXPECT_EQ(Paths, Expected);
    // What users read: short names, and what the by-id link says of the adapter.
    std::vector<std::string> Names;
    for (const TSerialPortEntry& Port : Ports)
        Names.push_back(Port.Name);
    const std::vector<std::string> ExpectedNames = {"sim.pty", "ttyS2", "ttyACM1", "ttyS10",
                                                    "ttyUSB0"};
    EXPECT_EQ(Names, ExpectedNames);
    EXPECT_EQ(Ports.back().Adapter, "FTDI FT232R");
    // An environment port without a by-id link has no adapter text.
    EXPECT_EQ(Ports.front().Adapter, "");
}

TEST(SerialPortNames, ShortNamesAndAdapters)
{
    namespace fs = std::filesystem;
    const fs::path Root = fs::current_path();
    fs::create_directories(Root / "serial" / "by-id");
    fs::create_directories(Root / "serial" / "by-path");
    fs::create_directories(Root / "links");
    const fs::path ById = Root / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    fs::create_symlink("../../ttyUSB0", ById);
    const fs::path ByPath = Root / "serial" / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-port0";
    fs::create_symlink("../../ttyUSB1", ByPath);
    // Any other link is a name of its own (the simulator's link to its pseudo-terminal).
    fs::create_symlink("/dev/pts/7", Root / "links" / "devsim.pty");

    // A link under a by-id or by-path directory is named after its target's last component, and a
    // link elsewhere keeps its own name. A plain path gives its last component, and so does a
    // by-id path that is not a link. A bare COM name and a path ending in a slash come back whole.
    const struct
    {
        std::string Path;
        std::string Short;
    } Names[] = {
        {ById.string(), "ttyUSB0"},
        {ByPath.string(), "ttyUSB1"},
        {(Root / "links" / "devsim.pty").string(), "devsim.pty"},
        {"/dev/ttyS0", "ttyS0"},
        {(Root / "serial" / "by-id" / "usb-gone-if00").string(), "usb-gone-if00"}, // no link
        {"COM1", "COM1"},
        {"/dev/", "/dev/"},
    };
    for (const auto& Name : Names)
        EXPECT_EQ(SerialPortShortName(Name.Path), Name.Short) << Name.Path;

    // The adapter text is the by-id link name without its leading usb- and its -if suffix, with
    // each underscore turned into a space, so a double underscore leaves two spaces; a name
    // without the usb- prefix gives an empty string.
    const struct
    {
        std::string Link;
        std::string Adapter;
    } Adapters[] = {
        {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART A50285BI"},
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller"},
        {"usb-1a86_USB_Serial-if00-port0", "1a86 USB Serial"},
        {"usb-Arduino__www.arduino.cc__0043_7563331323335-if00", "Arduino  www.arduino.cc  0043 7563331323335"},
        {"ttyUSB0", ""},
        {"-if00", ""},
    };
    for (const auto& Adapter : Adapters)
        EXPECT_EQ(SerialAdapterName(Adapter.Link), Adapter.Adapter) << Adapter.Link;

    // A by-id path named in VONTERAX_PORTS reads like a listed adapter.
    ::setenv("VONTERAX_PORTS", ById.c_str(), 1);
    // A by-id path in the variable gets the same short name and adapter text as the system listing
    // gives.
    std::vector<TSerialPortEntry> Ports;
    ListEnvironmentSerialPorts(Ports);
    ::unsetenv("VONTERAX_PORTS");
    ASSERT_EQ(Ports.size(), 1u);
    EXPECT_EQ(Ports[0].Name, "ttyUSB0");
    EXPECT_EQ(Ports[0].Path, ById.string());
    EXPECT_EQ(Ports[0].Adapter, "FTDI FT232R USB UART A50285BI");
}

TEST(ListSerialPorts, ReportsAMissingSystemListButKeepsEnvironmentPorts)
{
    ::setenv("VONTERAX_PORTS", "/tmp/a", 1);
    std::vector<TSerialPortEntry> Ports;

    // Both directories are missing, so the call reports false, yet the environment entry is still
    // listed. The variable is unset before any assertion so a failing check cannot leave it set
    // for later tests.
    const bool Found = ListSerialPorts(Ports, "no-such-dir", "no-such-dir", "/dev");
    ::unsetenv("VONTERAX_PORTS");

    EXPECT_FALSE(Found);
    ASSERT_EQ(Ports.size(), 1u);
    EXPECT_EQ(Ports[0].Path, "/tmp/a");
}

TEST(ListSerialPorts, TestProgramsListOnlyTheirOwnPorts)
{
    ::setenv("VONTERAX_PORTS", "/tmp/a:/tmp/b", 1);
    std::vector<TSerialPortEntry> Ports;
    // With no arguments ListSerialPorts goes through the installed lister; here it yields only the
    // two environment entries and reports false.
    const bool Found = ListSerialPorts(Ports);

    SetSerialPortLister(nullptr); // back to the system's list, without opening anything
    std::vector<TSerialPortEntry> System;
    std::vector<TSerialPortEntry> Expected;
    const bool SystemFound = ListSerialPorts(System);
    // The explicit system paths are the ones the argument-free call must use once no lister is
    // installed, so both lists must match entry by entry.
    const bool ExpectedFound =
        ListSerialPorts(Expected, "/sys/class/tty", "/dev/serial/by-id", "/dev");
    // Puts the environment lister back before the checks, so later tests in this program still see
    // only their own ports.
    SetSerialPortLister(ListEnvironmentSerialPorts);
    ::unsetenv("VONTERAX_PORTS");

    EXPECT_FALSE(Found);
    ASSERT_EQ(Ports.size(), 2u);
    EXPECT_EQ(Ports[0].Path, "/tmp/a");
    EXPECT_EQ(Ports[1].Path, "/tmp/b");
    EXPECT_EQ(SystemFound, ExpectedFound);
    ASSERT_EQ(System.size(), Expected.size());
    for (size_t i = 0; i < System.size(); ++i)
        EXPECT_EQ(System[i].Path, Expected[i].Path);
}

TEST(TSerialPort, OpenReportsWhatItCannotOpen)
{
    TestUtil::WriteFile("plain.txt", "x");
    TSerialPort Port;

    // Open returns an errno value rather than throwing: ENOENT for a missing path, and the port
    // stays closed.
    EXPECT_EQ(Port.Open("no-such-port"), ENOENT);
    EXPECT_FALSE(Port.IsOpen());

    ASSERT_EQ(Port.Open("plain.txt"), 0);
    EXPECT_FALSE(Port.IsCharDevice()); // the caller closes it again
    Port.Close();

    ASSERT_EQ(Port.Open("/dev/null"), 0);
    EXPECT_TRUE(Port.IsCharDevice());
    // /dev/null is a character device but not a terminal, so applying time-outs fails with ENOTTY.
    EXPECT_EQ(Port.SetCommTimeouts(COMMTIMEOUTS()), ENOTTY);
}

TEST(TSerialPort, OpensExclusively)
{
    TPty Pty;
    TSerialPort First;
    TSerialPort Second;

    ASSERT_EQ(First.Open(Pty.Path()), 0);
    const int Error = Second.Open(Pty.Path());

    // The second open of the same device is refused while the first holds it; either error code
    // counts as refusal.
    EXPECT_TRUE(Error == EWOULDBLOCK || Error == EBUSY) << Error;
    First.Close();
    EXPECT_EQ(Second.Open(Pty.Path()), 0); // released by the close
}

TEST(TSerialPort, PassesEveryByteUnchangedAndEchoesNothing)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(EV_RXCHAR), 0);
    // Every byte value, followed by control characters a terminal in its default mode would act
    // on: Ctrl-C, line feed, carriage return, Ctrl-Q, Ctrl-S and Ctrl-Z.
    const std::string Sent = AllBytes() + "\x03\x0A\x0D\x11\x13\x1A\r\n";

    Pty.Send(Sent);
    std::string Got;
    // The bytes may arrive over several events, so each round reads exactly the count
    // ClearCommError reports and appends what Read delivered, until everything sent is back.
    while (Got.size() < Sent.size()) {
        uint32_t Mask = 0;
        ASSERT_EQ(Port.WaitCommEvent(Mask), 0);
        ASSERT_EQ(Mask, EV_RXCHAR);
        uint32_t Errors = 0;
        COMSTAT Stat;
        ASSERT_EQ(Port.ClearCommError(Errors, &Stat), 0);
        std::string Buffer(Stat.cbInQue, '\0');
        uint32_t Done = 0;
        ASSERT_EQ(Port.Read(Buffer.data(), Stat.cbInQue, Done), 0);
        Got.append(Buffer, 0, Done);
    }

    EXPECT_EQ(Got, Sent);
    // Nothing comes back to the other end within 100 ms, so the port does not echo.
    EXPECT_EQ(Pty.Received(100ms), "");
}

TEST(TSerialPort, AnnouncesNewBytesOnceAndCountsAllQueued)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(EV_RXCHAR), 0);
    // Six bytes including a NUL, which counts because null stripping is off unless fNull is set.
    Pty.Send(std::string("7X\x01\x00\x10\x05", 6));
    uint32_t Mask = 0;
    ASSERT_EQ(Port.WaitCommEvent(Mask), 0);

    // The unread bytes are not announced again...
    auto Next = WaitAsync(Port);
    // The six unread bytes must not wake a second wait; 200 ms of silence is taken as proof.
    EXPECT_EQ(Next.wait_for(200ms), std::future_status::timeout);
    // ...until new ones come, and then counted together.
    Pty.Send(std::string("7X\x02\x00\x11\x06", 6));
    ASSERT_EQ(Next.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(Next.get(), std::make_pair(0, EV_RXCHAR));
    uint32_t Errors = 0;
    COMSTAT Stat;
    ASSERT_EQ(Port.ClearCommError(Errors, &Stat), 0);
    // Six old plus six new gives 12 queued bytes, and no error is pending.
    EXPECT_EQ(Stat.cbInQue, 12u);
    EXPECT_EQ(Errors, 0u);
}

TEST(TSerialPort, CancelWakesABlockedWaitForGood)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(0x1FF), 0);
    auto Wait = WaitAsync(Port);
    ASSERT_EQ(Wait.wait_for(100ms), std::future_status::timeout);

    // Called from this thread while the helper thread is blocked in WaitCommEvent.
    Port.CancelWait();

    ASSERT_EQ(Wait.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(Wait.get().first, ECANCELED);
    uint32_t Mask = 0;
    // The cancel lasts: a later wait returns ECANCELED at once instead of blocking.
    EXPECT_EQ(Port.WaitCommEvent(Mask), ECANCELED);
}

TEST(TSerialPort, HangUpReportsOnceReleasesTheDeviceAndDoesNotSpin)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(0x1FF), 0);

    // Closing the other end hangs the line up, and the first wait reports it as EV_ERR.
    Pty.CloseMaster();
    uint32_t Mask = 0;
    ASSERT_EQ(Port.WaitCommEvent(Mask), 0);
    EXPECT_EQ(Mask, EV_ERR);
    EXPECT_TRUE(Port.HungUp());

    // std::clock counts CPU time of the whole process, so it includes the helper thread's wait.
    const clock_t CpuBefore = std::clock();
    auto Next = WaitAsync(Port);
    EXPECT_EQ(Next.wait_for(500ms), std::future_status::timeout);
    const double CpuSeconds = double(std::clock() - CpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(CpuSeconds, 0.1); // a spinning wait would burn the whole half second
    Port.CancelWait();
    ASSERT_EQ(Next.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(Next.get().first, ECANCELED);

    char Buffer[8];
    // Done starts at 1 to prove that a failing Read still sets it to 0.
    uint32_t Done = 1;
    EXPECT_EQ(Port.Read(Buffer, sizeof Buffer, Done), EIO);
    EXPECT_EQ(Done, 0u);
    uint32_t Errors = 0;
    COMSTAT Stat;
    // ClearCommError still succeeds on a hung-up port and reports an empty queue.
    EXPECT_EQ(Port.ClearCommError(Errors, &Stat), 0);
    EXPECT_EQ(Stat.cbInQue, 0u);
}

// The console reads inside its handler while the event thread waits for it, so a read can be
// the first to meet a pulled cable: a hung-up line is readable and gives 0 bytes for ever.
TEST(TSerialPort, ReadAfterAHangUpEndsAtOnceWithoutSpinning)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    COMMTIMEOUTS Timeouts;
    // An interval of MAXDWORD with a 4000 ms total lets a read wait up to 4 s for its count, long
    // enough that either polling or sleeping until the time-out would show.
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutConstant = 4000;
    ASSERT_EQ(Port.SetCommTimeouts(Timeouts), 0);
    Pty.CloseMaster();
    char Buffer[8];
    uint32_t Done = 1;

    const auto Start = std::chrono::steady_clock::now();
    // Read runs on this thread, so thread CPU time measures its cost apart from the rest of the
    // process.
    const double CpuBefore = ThreadCpuSeconds();
    EXPECT_EQ(Port.Read(Buffer, sizeof Buffer, Done), EIO);
    const double Cpu = ThreadCpuSeconds() - CpuBefore;
    const auto Took = std::chrono::steady_clock::now() - Start;

    EXPECT_EQ(Done, 0u);
    EXPECT_LT(Cpu, 0.5); // polling the line until the time-out burns most of the 4 s
    EXPECT_LT(Took, 3s); // and the read does not sit out the time-out either
}

TEST(TSerialPort, AppliesLineSettingsToTheOpenTerminal)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    struct TRow
    {
        uint8_t Parity, StopBits;
        uint32_t Baud;
    };
    // A pseudo-terminal keeps 8 data bits and no parity enable whatever is asked, but shows the
    // odd/even choice, the stop bits and the rate.
    const TRow Rows[] = {{ODDPARITY, TWOSTOPBITS, 19200},
                         {EVENPARITY, ONESTOPBIT, 14400},
                         {ODDPARITY, ONESTOPBIT, 256000}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Baud);
        DCB Dcb;
        // Starting from the current state keeps every field the row does not set.
        ASSERT_EQ(Port.GetCommState(Dcb), 0);
        Dcb.Parity = Row.Parity;
        Dcb.StopBits = Row.StopBits;
        // Seven data bits are asked for but not checked, because the pseudo-terminal keeps 8.
        Dcb.ByteSize = 7;
        Dcb.BaudRate = Row.Baud;

        ASSERT_EQ(Port.SetCommState(Dcb), 0);

        const TLineAttrs Attrs = Pty.LineAttrs();
        EXPECT_EQ((Attrs.c_cflag & PARODD) != 0, Row.Parity == ODDPARITY);
        EXPECT_EQ((Attrs.c_cflag & CSTOPB) != 0, Row.StopBits == TWOSTOPBITS);
        EXPECT_EQ(Attrs.c_ospeed, Row.Baud);
        // Whatever the row, the terminal stays raw: no line editing, echo or signal characters, no
        // CR-to-NL translation and no XON/XOFF flow control.
        EXPECT_EQ(Attrs.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(Attrs.c_iflag & (ICRNL | IXON), 0u);
    }
    // Only ByteSize is set; 4 data bits are enough for SetCommState to return EINVAL.
    DCB Bad;
    Bad.ByteSize = 4;
    EXPECT_EQ(Port.SetCommState(Bad), EINVAL);
}

TEST(TSerialPort, FullQueueDropsTheRestAndReportsOverrun)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(EV_RXCHAR), 0);
    // Caps the input queue at 16 bytes, so 24 of the 40 sent cannot be kept.
    ASSERT_EQ(Port.SetupComm(16, 16), 0);

    Pty.Send(std::string(40, 'a'));
    uint32_t Mask = 0;
    ASSERT_EQ(Port.WaitCommEvent(Mask), 0);
    // The helper thread waits for the rest, which a capacity of 16 drops.
    auto Rest = WaitAsync(Port);
    (void)Rest.wait_for(100ms);
    Port.CancelWait();
    // Waiting for the helper thread to finish before querying keeps the two threads off the port
    // at the same time.
    Rest.wait();

    uint32_t Errors = 0;
    COMSTAT Stat;
    ASSERT_EQ(Port.ClearCommError(Errors, &Stat), 0);
    EXPECT_EQ(Stat.cbInQue, 16u);
    // The dropped bytes show as CE_RXOVER on the first query only, and 16 bytes stay queued.
    EXPECT_EQ(Errors, CE_RXOVER);
    ASSERT_EQ(Port.ClearCommError(Errors, &Stat), 0);
    EXPECT_EQ(Errors, 0u); // reported once
}

TEST(TSerialPort, StripsNullsAndFlagsTheEventCharacter)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    ASSERT_EQ(Port.SetCommMask(EV_RXCHAR | EV_RXFLAG), 0);
    DCB Dcb;
    ASSERT_EQ(Port.GetCommState(Dcb), 0);
    // fNull drops received NULs, and EvtChar makes a received newline raise EV_RXFLAG.
    Dcb.fNull = true;
    Dcb.EvtChar = '\n';
    ASSERT_EQ(Port.SetCommState(Dcb), 0);

    Pty.Send(std::string("a\0b\n", 4));
    uint32_t Mask = 0;
    ASSERT_EQ(Port.WaitCommEvent(Mask), 0);
    char Buffer[8];
    uint32_t Done = 0;
    // Four bytes were sent but three remain once the NUL is stripped: a, b and the newline.
    ASSERT_EQ(Port.Read(Buffer, 3, Done), 0);

    EXPECT_EQ(Mask, EV_RXCHAR | EV_RXFLAG);
    EXPECT_EQ(std::string(Buffer, Done), "ab\n");
}

// The console reads exactly the count it was given; raw bytes that the filters drop must not be
// in it, or the read waits out its time-out and comes back short. The bytes stay with the
// driver here (nobody waits for events), as they do when they come during a handler.
TEST(TSerialPort, QueueCountIsWhatAReadReturns)
{
    struct TRow
    {
        const char* Name;
        bool NullStrip, ParityMarks;
        std::string Sent, Read;
    };
    // First row: six raw bytes, three of them NULs, must count as 3. Second row: the driver
    // delivers 0xFF twice, so three raw bytes must count as 2.
    const TRow Rows[] = {
        {"null stripping", true, false, std::string("A\0\0B\0C", 6), "ABC"},
        // with marking on, the driver doubles a received 0xFF
        {"parity marks", false, true, "\xFF" "D", "\xFF" "D"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TPty Pty;
        TSerialPort Port;
        ASSERT_EQ(Port.Open(Pty.Path()), 0);
        COMMTIMEOUTS Timeouts;
        Timeouts.ReadIntervalTimeout = MAXDWORD;
        Timeouts.ReadTotalTimeoutConstant = 4000;
        ASSERT_EQ(Port.SetCommTimeouts(Timeouts), 0);
        DCB Dcb;
        ASSERT_EQ(Port.GetCommState(Dcb), 0);
        Dcb.fNull = Row.NullStrip;
        Dcb.fParity = Dcb.fErrorChar = Row.ParityMarks;
        Dcb.ErrorChar = '?';
        ASSERT_EQ(Port.SetCommState(Dcb), 0);

        Pty.Send(Row.Sent);
        uint32_t Errors = 0;
        COMSTAT Stat;
        // Polls until at least the expected count is queued, then requires exactly that count, so
        // raw bytes left in the figure fail the test.
        ASSERT_TRUE(TestUtil::WaitFor([&] {
            return Port.ClearCommError(Errors, &Stat) == 0 && Stat.cbInQue >= Row.Read.size();
        }));
        EXPECT_EQ(Stat.cbInQue, Row.Read.size());
        char Buffer[16];
        uint32_t Done = 0;
        const auto Start = std::chrono::steady_clock::now();
        ASSERT_EQ(Port.Read(Buffer, Stat.cbInQue, Done), 0);

        EXPECT_EQ(std::string(Buffer, Done), Row.Read);
        // A count that included dropped bytes would leave the read waiting for bytes that never
        // come, until the 4 s time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - Start, 3s); // not the time-out
    }
}

TEST(TSerialPort, ReadWaitsForTheTotalTimeoutOrTheCount)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    COMMTIMEOUTS Timeouts;
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutConstant = 150;
    ASSERT_EQ(Port.SetCommTimeouts(Timeouts), 0);
    char Buffer[16];
    uint32_t Done = 0;

    Pty.Send("abc");
    const auto Start = std::chrono::steady_clock::now();
    // Only three of the ten bytes come, so the read ends at the 150 ms total and returns those
    // three; 140 ms leaves room for timer rounding.
    ASSERT_EQ(Port.Read(Buffer, 10, Done), 0);
    const auto Took = std::chrono::steady_clock::now() - Start;

    EXPECT_EQ(std::string(Buffer, Done), "abc");
    EXPECT_GE(Took, 140ms);
    // A zero-byte read returns at once with nothing.
    EXPECT_EQ(Port.Read(Buffer, 0, Done), 0);
    EXPECT_EQ(Done, 0u);
    Pty.Send("defg");
    ASSERT_EQ(Port.Read(Buffer, 4, Done), 0); // complete: returns without the wait
    EXPECT_EQ(std::string(Buffer, Done), "defg");
}

TEST(TSerialPort, WritesReachTheDevice)
{
    TPty Pty;
    TSerialPort Port;
    ASSERT_EQ(Port.Open(Pty.Path()), 0);
    // Waiting for EV_TXEMPTY after the write means the output has drained before the other end is
    // read.
    ASSERT_EQ(Port.SetCommMask(EV_TXEMPTY), 0);
    const std::string Bytes = AllBytes();
    uint32_t Done = 0;

    ASSERT_EQ(Port.Write(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Done), 0);
    uint32_t Mask = 0;
    ASSERT_EQ(Port.WaitCommEvent(Mask), 0);

    EXPECT_EQ(Done, Bytes.size());
    EXPECT_EQ(Mask, EV_TXEMPTY);
    EXPECT_EQ(Pty.Received(200ms), Bytes);
}
