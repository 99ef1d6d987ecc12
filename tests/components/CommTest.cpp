#include "components/Comm.h"

#include "platform/Application.h"
#include "platform/TypInfo.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <termios.h>

using namespace std::chrono_literals;
using TestUtil::AllBytes;
using TestUtil::WaitFor;

namespace {

// The device side of a pseudo-terminal pair; the component opens the slave by its path.
class TDevice : public TestUtil::TPtyPair
{
public:
    AnsiString Path() const { return TPtyPair::Path().c_str(); }
    void Unplug() { CloseMaster(); }
};

// Reads what OnRxChar announces, as the console's frame handler does.
struct TReader
{
    explicit TReader(TComm* AComm) : Comm(AComm)
    {
        Comm->OnRxChar = TCommRxCharEvent([this](TObject*, DWORD Count) {
            Counts.push_back(Count);
            const int Queued = Comm->InQueCount();
            std::string Buffer(static_cast<size_t>(std::max(Queued, 0)), '\0');
            const int Got = Comm->Read(Buffer.data(), Buffer.size());
            Bytes.append(Buffer, 0, static_cast<size_t>(std::max(Got, 0)));
        });
    }

    TComm* Comm;
    std::vector<DWORD> Counts;
    std::string Bytes;
};

std::string Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message().c_str();
    }
    return "(no exception)";
}

double ProcessCpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

TEST(TComm, HasTheDefaultsAndPublishesItsProperties)
{
    TComm Comm(nullptr);

    EXPECT_EQ(Comm.DeviceName(), "Com2");
    EXPECT_EQ(Comm.ReadTimeout(), 1000);
    EXPECT_EQ(Comm.WriteTimeout(), 1000);
    EXPECT_EQ(Comm.ReadBufSize(), 4096);
    EXPECT_EQ(Comm.WriteBufSize(), 2048);
    EXPECT_EQ(Comm.SuspendTime(), 5u);
    EXPECT_EQ(CommEventMask(Comm.MonitorEvents()), 511u);
    EXPECT_EQ(Comm.BaudRate(), br9600);
    EXPECT_EQ(Comm.Parity(), paNone);
    EXPECT_EQ(Comm.StopBits(), sb10);
    EXPECT_EQ(Comm.DataBits(), da8);
    EXPECT_EQ(Comm.EventChars()->XOnChar(), 17);
    EXPECT_EQ(Comm.EventChars()->XOffChar(), 19);
    EXPECT_TRUE(Comm.Options().Empty());
    EXPECT_EQ(Comm.FlowControl(), fcDefault);
    EXPECT_FALSE(Comm.Enabled());

    // What a form design sets goes through the published properties.
    SetStrProp(&Comm, "DeviceName", "/dev/ttyUSB0");
    SetEnumProp(&Comm, "BaudRate", "br28800");
    SetSetProp(&Comm, "Options", "[coParityCheck, coNullStrip]");
    SetSetProp(&Comm, "MonitorEvents", "[evRxChar]");
    SetOrdProp(GetObjectProp(&Comm, "EventChars"), "EvtChar", 10);
    EXPECT_EQ(Comm.DeviceName(), "/dev/ttyUSB0");
    EXPECT_EQ(BaudRateValue(Comm.BaudRate()), 28800u);
    EXPECT_TRUE(Comm.Options().Contains(coNullStrip));
    EXPECT_EQ(CommEventMask(Comm.MonitorEvents()), EV_RXCHAR);
    EXPECT_EQ(Comm.EventChars()->EvtChar(), 10);
    EXPECT_EQ(PropType(&Comm, "OnRxChar"), tkMethod);
    EXPECT_NE(FindClass("TComm"), nullptr);
}

TEST(TComm, ClosedPortAnswersMinusOneAndRefusesEscapes)
{
    TComm Comm(nullptr);
    char Buffer[4];

    EXPECT_EQ(Comm.Read(Buffer, 4), -1);
    EXPECT_EQ(Comm.Write(Buffer, 4), -1);
    EXPECT_EQ(Comm.InQueCount(), -1);
    EXPECT_EQ(Comm.OutQueCount(), -1);
    EXPECT_FALSE(Comm.GetModemState(1));
    EXPECT_FALSE(Comm.GetComState(1));
    EXPECT_EQ(Message([&] { Comm.SetDTRState(true); }), "Port not open (Error: -1)");
    Comm.Close(); // closing a closed port does nothing
}

TEST(TComm, OpenLeavesWhatIsNoPortClosedWithoutException)
{
    TestUtil::WriteFile("plain.txt", "7X");
    TComm Comm(nullptr);

    for (const char* Name : {"/dev/no-such-port", "plain.txt", "COM250", ""}) {
        SCOPED_TRACE(Name);
        Comm.SetDeviceName(Name);
        EXPECT_NO_THROW(Comm.Open());
        EXPECT_FALSE(Comm.Enabled());
    }
    // A character device that is no serial port: the line settings fail, the port stays open.
    Comm.SetDeviceName("/dev/null");
    EXPECT_EQ(Message([&] { Comm.Open(); }), "Error updating CommTimeouts (Error: 25)");
    EXPECT_TRUE(Comm.Enabled());
    Comm.Close();
    EXPECT_FALSE(Comm.Enabled());
}

TEST(TComm, OpenTwiceRaisesAndKeepsTheFirstOpening)
{
    TDevice Device;
    TComm Comm(nullptr);
    TReader Reader(&Comm);
    Comm.SetDeviceName(Device.Path());
    Comm.Open();

    EXPECT_EQ(Message([&] { Comm.Open(); }), "Port already assigned (open) (Error: -1)");
    EXPECT_EQ(Message([&] { Comm.CheckOpen(); }), "Port already assigned (open) (Error: -1)");

    EXPECT_TRUE(Comm.Enabled());
    Device.Send("7X");
    EXPECT_TRUE(WaitFor([&] { return Reader.Bytes == "7X"; }));
}

TEST(TComm, SecondComponentCannotOpenAnOpenPort)
{
    TDevice Device;
    TComm First(nullptr);
    TComm Second(nullptr);
    First.SetDeviceName(Device.Path());
    Second.SetDeviceName(Device.Path());

    First.Open();
    Second.Open();

    EXPECT_TRUE(First.Enabled());
    EXPECT_FALSE(Second.Enabled());
}

TEST(TComm, DeviceNameChangesOnlyWhileClosed)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    Comm.Open();

    Comm.SetDeviceName("/dev/other");
    EXPECT_EQ(Comm.DeviceName(), Device.Path());
    Comm.Close();
    Comm.SetDeviceName("/dev/other");
    EXPECT_EQ(Comm.DeviceName(), "/dev/other");
}

TEST(TComm, EveryByteArrivesUnchangedAndNothingIsEchoed)
{
    TDevice Device;
    TComm Comm(nullptr);
    TReader Reader(&Comm);
    Comm.SetDeviceName(Device.Path());
    Comm.Open();
    // Control characters a cooked terminal would eat or turn into signals and line ends.
    const std::string Sent = AllBytes() + "7X\x03\x0A\x0D\x11\x13\x1A\x0D\x0A" + AllBytes();

    Device.Send(Sent);

    ASSERT_TRUE(WaitFor([&] { return Reader.Bytes.size() >= Sent.size(); }));
    EXPECT_EQ(Reader.Bytes, Sent);
    EXPECT_EQ(Device.Received(100ms), "");
}

TEST(TComm, BurstRaisesOnRxCharOnceWithEveryQueuedByte)
{
    TDevice Device;
    TComm Comm(nullptr);
    TReader Reader(&Comm);
    Comm.SetDeviceName(Device.Path());
    Comm.Open();

    // The main thread is busy (no events run) while a burst comes in several writes.
    for (int Frame = 0; Frame < 5; ++Frame) {
        Device.Send("7X\x21\x08\x0F\x14");
        std::this_thread::sleep_for(5ms);
    }
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (Comm.InQueCount() < 30 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(WaitFor([&] { return !Reader.Counts.empty(); }));
    WaitFor([] { return false; }, 200ms); // later waits must not announce these bytes again

    ASSERT_EQ(Reader.Counts.size(), 1u);
    EXPECT_EQ(Reader.Counts[0], 30u);
    EXPECT_EQ(Reader.Bytes.size(), 30u);
}

TEST(TComm, DispatchesInItsFixedOrderAndSkipsAnEmptyRxChar)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetMonitorEvents(TCommEventTypes()); // the test drives the dispatch itself
    Comm.SetDeviceName(Device.Path());
    Comm.Open();
    std::vector<std::string> Calls;
    auto Note = [&](const char* Name) { return TNotifyEvent([&, Name](TObject*) { Calls.push_back(Name); }); };
    Comm.OnBreak = Note("Break");
    Comm.OnCts = Note("Cts");
    Comm.OnDsr = Note("Dsr");
    Comm.OnRing = Note("Ring");
    Comm.OnRlsd = Note("Rlsd");
    Comm.OnRxFlag = Note("RxFlag");
    Comm.OnTxEmpty = Note("TxEmpty");
    Comm.OnError = TCommErrorEvent([&](TObject*, int Index) {
        Calls.push_back("Error " + std::to_string(Index));
    });
    Comm.OnRxChar = TCommRxCharEvent([&](TObject*, DWORD Count) {
        Calls.push_back("RxChar " + std::to_string(Count));
    });
    Comm.OnComStatEvent = TCommStatEvent([&](TObject*, DWORD Status, COMSTAT Stat) {
        Calls.push_back("ComStat " + std::to_string(Status) + " " + std::to_string(Stat.cbInQue));
    });

    Comm.HandleCommEvent(nullptr, EV_RXCHAR | EV_TXEMPTY); // nothing queued: no OnRxChar
    Device.Send("abc");
    ASSERT_TRUE(WaitFor([&] { return Comm.InQueCount() == 3; }));
    Comm.HandleCommEvent(nullptr, 0x1FF);

    const std::vector<std::string> Expected = {
        "TxEmpty", "ComStat 5 0",
        "Break", "Cts", "Dsr", "Error 0", "Ring", "Rlsd", "RxChar 3", "RxFlag", "TxEmpty",
        "ComStat 511 3"};
    EXPECT_EQ(Calls, Expected);
}

TEST(TComm, CloseInsideOnRxCharReturnsPromptlyAndNoHandlerRunsAfter)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    int RxChars = 0;
    int Stats = 0;
    std::chrono::steady_clock::duration CloseTook{};
    Comm.OnRxChar = TCommRxCharEvent([&](TObject*, DWORD) {
        ++RxChars;
        Application->ProcessMessages(); // as the port scan does before it moves on
        const auto Start = std::chrono::steady_clock::now();
        Comm.Close();
        CloseTook = std::chrono::steady_clock::now() - Start;
    });
    Comm.OnComStatEvent = TCommStatEvent([&](TObject*, DWORD, COMSTAT) { ++Stats; });
    Comm.Open();

    Device.Send("7X\x21\x08\x0F\x14");
    ASSERT_TRUE(WaitFor([&] { return RxChars == 1; }));
    Device.Send("7X\x21\x08\x0F\x14");
    WaitFor([] { return false; }, 200ms);

    EXPECT_FALSE(Comm.Enabled());
    // A close that waited on the worker's pending hand-over would never return; the bound only
    // has to tell that apart from a loaded machine's scheduling.
    EXPECT_LT(CloseTook, 5s);
    EXPECT_EQ(RxChars, 1);
    EXPECT_EQ(Stats, 0); // not even the rest of the interrupted dispatch

    // The scan reopens at once, here the same port. The frame sent while it was closed waited
    // in the terminal, so it comes first; how the bytes split into events is up to timing.
    TReader Reader(&Comm);
    Comm.Open();
    ASSERT_TRUE(Comm.Enabled());
    Device.Send("7X");
    EXPECT_TRUE(WaitFor([&] { return Reader.Bytes.size() >= 8; }));
    WaitFor([] { return false; }, 100ms);
    EXPECT_EQ(Reader.Bytes, std::string("7X\x21\x08\x0F\x14") + "7X");
}

// Bytes that come while the handler runs wait in the driver. The handler reads the count it is
// given; if that counted the nulls that stripping drops, the read would wait out its time-out
// and come back short.
TEST(TComm, NullStrippingLeavesTheDroppedBytesOutOfTheQueueCount)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    Comm.SetOptions(TCommOptions{coNullStrip});
    std::vector<std::pair<int, int>> Reads; // queue count, bytes read
    std::string Bytes;
    Comm.OnRxChar = TCommRxCharEvent([&](TObject*, DWORD) {
        if (Reads.empty()) {
            Device.Send(std::string("\0C\0D", 4));
            std::this_thread::sleep_for(100ms); // into the driver's buffer
        }
        const int Queued = Comm.InQueCount();
        std::string Buffer(static_cast<size_t>(std::max(Queued, 0)), '\0');
        const int Got = Comm.Read(Buffer.data(), Buffer.size());
        Bytes.append(Buffer, 0, static_cast<size_t>(std::max(Got, 0)));
        Reads.emplace_back(Queued, Got);
    });
    Comm.Open();

    Device.Send(std::string("A\0B", 3));

    EXPECT_TRUE(WaitFor([&] { return Bytes.size() >= 4; }));
    EXPECT_EQ(Bytes, "ABCD");
    ASSERT_FALSE(Reads.empty());
    EXPECT_EQ(Reads.front(), std::make_pair(4, 4));
    for (const auto& [Queued, Got] : Reads)
        EXPECT_EQ(Got, Queued);
}

TEST(TComm, CloseWithAHandOverQueuedRunsNoHandler)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    int Calls = 0;
    Comm.OnComStatEvent = TCommStatEvent([&](TObject*, DWORD, COMSTAT) { ++Calls; });
    Comm.Open();

    Device.Send("7X"); // the worker hands the event over; the main thread has not run it
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (Comm.InQueCount() < 2 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    Comm.Close();
    WaitFor([] { return false; }, 100ms);

    EXPECT_EQ(Calls, 0);
}

TEST(TComm, HangUpReportsOnceNeitherSpinsNorCrashesAndStaysUsable)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    std::vector<int> Errors;
    Comm.OnError = TCommErrorEvent([&](TObject*, int Index) { Errors.push_back(Index); });
    Comm.Open();

    Device.Unplug();
    ASSERT_TRUE(WaitFor([&] { return Errors.size() == 1; }));
    const double CpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(500ms); // only the event thread could run meanwhile
    const double CpuUsed = ProcessCpuSeconds() - CpuBefore;
    WaitFor([] { return false; }, 100ms);

    EXPECT_LT(CpuUsed, 0.05);
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Comm.Enabled());
    char Buffer[8];
    EXPECT_EQ(Comm.Read(Buffer, sizeof Buffer), 0);
    EXPECT_EQ(Comm.InQueCount(), 0);
    Comm.Close();
    EXPECT_FALSE(Comm.Enabled());

    TDevice Replugged;
    Comm.SetDeviceName(Replugged.Path());
    Comm.Open();
    EXPECT_TRUE(Comm.Enabled());
}

TEST(TComm, LineSettingsReachTheOpenPortAndWaitForTheNextOpenOtherwise)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    Comm.SetStopBits(sb20); // closed: stored for the next Open
    Comm.Open();
    EXPECT_NE(Device.LineAttrs().c_cflag & CSTOPB, 0u);

    // A pseudo-terminal keeps 8 data bits without parity enable, but shows the odd/even
    // choice, the stop bits and the rate.
    Comm.SetParity(paOdd);
    EXPECT_NE(Device.LineAttrs().c_cflag & PARODD, 0u);
    Comm.SetParity(paEven);
    EXPECT_EQ(Device.LineAttrs().c_cflag & PARODD, 0u);
    Comm.SetStopBits(sb10);
    EXPECT_EQ(Device.LineAttrs().c_cflag & CSTOPB, 0u);
    Comm.SetBaudRate(br56000);
    EXPECT_EQ(Device.LineAttrs().c_ospeed, 56000u);
    Comm.SetDataBits(da7);
    EXPECT_EQ(Comm.DataBits(), da7);

    EXPECT_EQ(Message([&] { Comm.SetDataBits(da4); }),
              "Error updating DataControlBlock (Error: 22)");
    EXPECT_EQ(Message([&] { Comm.SetStopBits(sb15); }),
              "Error updating DataControlBlock (Error: 22)");
}

TEST(TComm, EscapesAndPurgesOnAnOpenPort)
{
    TDevice Device;
    TComm Comm(nullptr); // no OnRxChar: what arrives stays queued
    Comm.SetDeviceName(Device.Path());
    Comm.Open();
    auto Queued = [&](int Count) { return WaitFor([&] { return Comm.InQueCount() == Count; }); };

    // A pseudo-terminal has flow control and break, but no modem lines: their escapes fail
    // with the system's code, and no modem state reads as set.
    Comm.SetXONState(false); // holds the output: a write runs out of time with nothing sent
    EXPECT_EQ(Comm.Write("hi", 2), 0);
    EXPECT_EQ(Device.Received(50ms), "");
    Comm.SetXONState(true);
    EXPECT_EQ(Comm.Write("hi", 2), 2);
    EXPECT_EQ(Device.Received(100ms), "hi");
    const std::string NoModemLines =
        "EscapeCommFunction failure (Error: " + std::to_string(ENOTTY) + ")";
    EXPECT_EQ(Message([&] { Comm.SetDTRState(true); }), NoModemLines);
    EXPECT_EQ(Message([&] { Comm.SetRTSState(false); }), NoModemLines);
    for (int Which = 0; Which <= 5; ++Which)
        EXPECT_FALSE(Comm.GetModemState(Which)) << Which;

    Device.Send("abc");
    ASSERT_TRUE(Queued(3));
    Comm.PurgeIn();
    EXPECT_EQ(Comm.InQueCount(), 0);

    // A break change empties the queues as well.
    Device.Send("def");
    ASSERT_TRUE(Queued(3));
    Comm.SetBREAKState(true);
    EXPECT_EQ(Comm.InQueCount(), 0);
    Comm.SetBREAKState(false);
    Comm.PurgeOut();
    EXPECT_EQ(Comm.OutQueCount(), 0);

    // The failed escapes left nothing locked: the port still reads and closes.
    TReader Reader(&Comm);
    Device.Send("7X");
    EXPECT_TRUE(WaitFor([&] { return Reader.Bytes == "7X"; }));
    Comm.Close();
    EXPECT_FALSE(Comm.Enabled());
}

TEST(TComm, HandlerExceptionIsReportedAndTheWorkerGoesOn)
{
    TDevice Device;
    TComm Comm(nullptr);
    TReader Reader(&Comm);
    Comm.SetDeviceName(Device.Path());
    std::vector<std::string> Reports;
    Application->OnException = TExceptionEvent([&](TObject*, Exception* E) {
        Reports.push_back(E->Message().c_str());
    });
    Comm.OnComStatEvent = TCommStatEvent([&](TObject*, DWORD, COMSTAT) {
        if (Reports.empty())
            throw Exception("frame handler failed");
    });
    Comm.Open();

    Device.Send("7X");
    ASSERT_TRUE(WaitFor([&] { return Reports.size() == 1; }));
    Device.Send("7X");
    EXPECT_TRUE(WaitFor([&] { return Reader.Bytes == "7X7X"; }));
    Application->OnException = nullptr;

    EXPECT_EQ(Reports, std::vector<std::string>{"frame handler failed"});
}

TEST(TComm, WritesReachTheDevice)
{
    TDevice Device;
    TComm Comm(nullptr);
    Comm.SetDeviceName(Device.Path());
    int TxEmpty = 0;
    Comm.OnTxEmpty = TNotifyEvent([&](TObject*) { ++TxEmpty; });
    Comm.Open();
    const std::string Bytes = AllBytes();

    EXPECT_EQ(Comm.Write(Bytes.data(), Bytes.size()), 256);

    EXPECT_EQ(Device.Received(200ms), Bytes);
    EXPECT_TRUE(WaitFor([&] { return TxEmpty == 1; }));
}
