/*
 * Tests the console's device link from start to finish. They run the device simulator as a child
 * on a pseudo-terminal and point the console at it through VONTERAX_PORTS and konf.ini. They then
 * wait on the console's globals (DeviceFound, Recording, Stopped, SessionTickCount) and check form
 * captions and the treatment sections read back from the INI files. Missing paths give ports that
 * fail to open, and TSilentPort gives a port that opens but never answers, for the scan tests. The
 * DeviceLinkRecording tests and the split test do without the simulator: they feed frames with
 * Feed and call the timer handlers themselves, so long recordings pass quickly.
 */
#include "console/Main.h"

#include "components/Comm.h"
#include "controls/ButtonWithColor.h"
#include "controls/qLED.h"
#include "forms/Addfile.h"
#include "forms/Baza.h"
#include "platform/Dialogs.h"
#include "platform/Gauges.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace LinkTest;
using namespace std::chrono_literals;

// Passed to posix_spawn so the simulator inherits the test's environment.
extern char** environ;

namespace {

std::string DevsimPath()
{
    const char* Dir = std::getenv("VONTERAX_BINARY_DIR");
    // Falls back to the current folder when the variable is unset.
    return std::string(Dir ? Dir : ".") + "/tools/devsim/devsim";
}

// The device simulator on a new pseudo-terminal, reached through a link in the working
// directory; it plays Commands at 20 frames a second.
class TSimulator
{
public:
    explicit TSimulator(const std::string& Commands)
        : FLink(TestUtil::WorkDir() + "/device")
    {
        const std::string Binary = DevsimPath();
        // Without an executable binary, FPid stays 0 and Running reports false, so Start can print
        // the build hint.
        if (access(Binary.c_str(), X_OK) != 0)
            return;
        // The simulator creates the link at FLink; the whole script goes in as the single --do
        // argument.
        std::vector<std::string> Args = {Binary, "--quiet", "--link", FLink, "--fps", "20",
                                         "--do", Commands};
        // Argv points into the strings in Args, so Args must live until posix_spawn returns.
        std::vector<char*> Argv;
        for (std::string& Arg : Args)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        // Standard output goes to /dev/null; standard error is left as it is.
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
        // A failed spawn leaves FPid at 0, so the destructor sends no signals.
        if (posix_spawn(&FPid, Binary.c_str(), &Actions, nullptr, Argv.data(), environ) != 0)
            FPid = 0;
        posix_spawn_file_actions_destroy(&Actions);
        // Waits up to five seconds for the link. A timeout is not reported here; Running checks
        // the link again.
        TestUtil::WaitFor([this] { return std::filesystem::exists(FLink); }, 5s);
    }

    ~TSimulator()
    {
        if (FPid <= 0)
            return;
        // SIGCONT first, so a paused simulator runs again and can act on SIGTERM. waitpid then
        // reaps it so no zombie is left.
        kill(FPid, SIGCONT);
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }

    bool Running() const { return FPid > 0 && std::filesystem::exists(FLink); }
    const std::string& Link() const { return FLink; }
    // A stopped simulator keeps its port open but sends nothing, which looks like a lost link
    // without a hang-up.
    void Pause() { kill(FPid, SIGSTOP); }
    void Resume() { kill(FPid, SIGCONT); }

private:
    std::string FLink;
    pid_t FPid = 0;
};

// A pseudo-terminal that nobody writes to: a port without a device.
class TSilentPort
{
public:
    TSilentPort()
    {
        int Slave = -1;
        char Name[128] = {};
        // The slave is closed at once, but holding the master keeps the slave path usable, so the
        // port opens and never receives anything.
        if (openpty(&FMaster, &Slave, Name, nullptr, nullptr) == 0) {
            FPath = Name;
            close(Slave);
        }
    }
    ~TSilentPort()
    {
        if (FMaster >= 0)
            close(FMaster);
    }
    const std::string& Path() const { return FPath; }

private:
    int FMaster = -1;
    std::string FPath;
};

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout = 8s)
{
    return TestUtil::WaitFor(Condition, Timeout);
}

// Lets the program run for a while (timers, frames).
void RunFor(std::chrono::milliseconds Time)
{
    // The condition is never true, so the wait always lasts the full time while events are
    // handled.
    TestUtil::WaitFor([] { return false; }, Time);
}

std::string Caption(const TControl* Control)
{
    return Control->Caption().StdString();
}

// Times are four-digit mmss strings, so comparing them as strings orders them. Each must have four
// characters and must not be below the one before it.
void ExpectTimesRise(const std::vector<std::string>& Times)
{
    for (std::size_t i = 0; i < Times.size(); ++i) {
        EXPECT_EQ(Times[i].size(), 4u) << Times[i];
        if (i > 0) {
            EXPECT_LE(Times[i - 1], Times[i]) << "item " << i;
        }
    }
}

// The keys of a closed record, in file order; comparing KeyNames with this list catches a missing,
// extra or reordered key.
const std::vector<std::string> ClosedRecordKeys = {"gdz",  "dat",   "val",   "typ",
                                                   "zak",  "pol",   "dane_ind", "prad1",
                                                   "czas1", "lcz", "srd",   "stat"};

class DeviceLink : public testing::Test
{
protected:
    // Removed after each test so the port list does not carry over into the next one.
    void TearDown() override { unsetenv("VONTERAX_PORTS"); }

    // Starts the simulator and the console with the simulator's port listed first; with
    // Saved the port is the saved one and opens at start-up, otherwise the scan finds it.
    void Start(const std::string& Commands, bool Saved = true)
    {
        Simulator = std::make_unique<TSimulator>(Commands);
        ASSERT_TRUE(Simulator->Running()) << "the device simulator " << DevsimPath()
                                          << " did not start (build the devsim target)";
        setenv("VONTERAX_PORTS", Simulator->Link().c_str(), 1);
        // Writes a saved port in the [Setup] section with CRLF line ends.
        if (Saved)
            TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=" + Simulator->Link() + "\r\n");
        Console.Start();
        // A fatal failure inside this helper stops only the helper, so tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitFor([] { return DeviceFound; }));
    }

    std::unique_ptr<TSimulator> Simulator; // outlives the console's port
    TConsole Console;
};

} // namespace

TEST_F(DeviceLink, ShowsTheDeviceAndRecordsATreatmentFromFirstCurrentToZero)
{
    // Script: zero current for one second, 1500 for eight seconds, then zero, which ends the
    // treatment.
    ASSERT_NO_FATAL_FAILURE(
        Start("mode SVU; range 60; polarity normal; display current; set 3; plus; bios 5; "
              "current 0; wait 1s; current 1500; wait 8s; current 0; wait 10m"));
    // The port by its short name: the simulator's link is <work dir>/device.
    EXPECT_NE(Caption(Form1->Label21)
                  .find("Znaleziono urządzenie na porcie device [Bios: 3.5] Wersja: 3.0"),
              std::string::npos)
        << Caption(Form1->Label21);

    // The script's current of 1500 shows as 15.00, the same value in hundredths.
    ASSERT_TRUE(WaitFor([] {
        return Caption(Form1->StaticText1) == "15.00" && Caption(Form1->StaticText5) == "15.00";
    }));
    EXPECT_TRUE(Recording);
    EXPECT_EQ(Form1->qLED3->State(), lsON);
    EXPECT_EQ(Caption(Form1->Label24), "SVU");
    EXPECT_TRUE(Form1->Label24->Visible());
    EXPECT_EQ(Form1->Label24->Font()->Color(), clYellow);
    EXPECT_EQ(Form1->qLED6->State(), lsON);
    EXPECT_EQ(Caption(Form1->Label31), "60mA");
    EXPECT_EQ(Form1->qLED9->State(), lsON);
    EXPECT_EQ(Caption(Form1->Label34), "Norm.");
    EXPECT_EQ(Caption(Form1->Label1), "mA");
    EXPECT_EQ(Caption(Form1->StaticText5), "15.00");
    EXPECT_EQ(Caption(Form1->StaticText4).substr(0, 3), "02:");
    EXPECT_EQ(Caption(Form1->StaticText2).substr(0, 4), "00:0");

    ASSERT_TRUE(WaitFor([] { return !Recording; }));
    const TSections Sections = ReadSections(TreatmentFile);
    ASSERT_EQ(Sections.size(), 1u);
    EXPECT_EQ(Sections[0].first, "zabieg_001");
    const TKeys& Keys = Sections[0].second;
    EXPECT_EQ(KeyNames(Keys), ClosedRecordKeys);
    EXPECT_EQ(Value(Keys, "dat"), DateToStr(Date()).StdString());
    EXPECT_EQ(Value(Keys, "gdz").size(), 8u);
    EXPECT_EQ(Value(Keys, "typ"), "SVU");
    EXPECT_EQ(Value(Keys, "zak"), "60");
    EXPECT_EQ(Value(Keys, "pol"), "N");
    EXPECT_EQ(Value(Keys, "dane_ind"), "1");
    EXPECT_EQ(Value(Keys, "srd"), "1500");
    EXPECT_EQ(Value(Keys, "stat"), "ok");
    const std::string Duration = Value(Keys, "lcz");
    // lcz is mmss; eight seconds of current give 0004 to 0008, which allows for lag at the start
    // and end.
    EXPECT_TRUE(Duration >= "0004" && Duration <= "0008") << Duration;
    const std::vector<std::string> Currents = CommaItems(Value(Keys, "prad1"));
    const std::vector<std::string> Times = CommaItems(Value(Keys, "czas1"));
    EXPECT_EQ(Currents.size(), Times.size());
    EXPECT_EQ(Times.front(), "0000");
    // The last sample may not be later than the recorded duration.
    EXPECT_LE(Times.back(), Duration);
    ExpectTimesRise(Times);
    EXPECT_NE(std::find(Currents.begin(), Currents.end(), "1500"), Currents.end());
}

TEST_F(DeviceLink, ClosesTheRecordWithErrorWhenTheLinkIsLost)
{
    struct TRow
    {
        const char* Name;
        const char* Commands;
        bool Pause;
    };
    // Two ways to lose the link: a paused simulator, whose port stays open but silent, and one
    // that hangs up.
    const TRow Rows[] = {
        {"simulator paused", "mode NF; range 6; current 0; wait 1s; current 600; wait 10m", true},
        {"simulator hung up", "mode NF; range 6; current 0; wait 1s; current 600; wait 7s; hangup",
         false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // A console is created and destroyed within each pass, so its state does not carry over to
        // the next row.
        TConsole RowConsole; // each row starts afresh in the same directory
        // Clears the previous row's record so that each row finds exactly one section.
        std::filesystem::remove_all("data");
        Simulator = std::make_unique<TSimulator>(Row.Commands);
        ASSERT_TRUE(Simulator->Running());
        setenv("VONTERAX_PORTS", Simulator->Link().c_str(), 1);
        TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=" + Simulator->Link() + "\r\n");
        RowConsole.Start();
        ASSERT_TRUE(WaitFor([] { return Recording; }));
        // Four ticks make the record longer than three seconds, which is the limit below which a
        // record is erased.
        ASSERT_TRUE(WaitFor([] { return SessionTickCount >= 4; }));
        Form1->Timer9Timer(nullptr); // the status line is free for the link message

        if (Row.Pause)
            Simulator->Pause();
        ASSERT_TRUE(WaitFor([] { return !Recording; }));

        EXPECT_FALSE(DeviceFound);
        EXPECT_EQ(Caption(Form1->Label21), "Brak transmisji !");
        EXPECT_TRUE(Form1->Label21->Visible());
        EXPECT_EQ(Form1->Label21->Font()->Color(), clRed);
        EXPECT_EQ(Form1->qLED1->State(), lsOFF);
        EXPECT_FALSE(Form1->Label24->Visible());
        EXPECT_FALSE(Form1->Timer14->Enabled());
        EXPECT_EQ(SessionTickCount, 0);
        EXPECT_TRUE(Form1->Timer15->Enabled()); // the scan is re-armed
        const TSections Sections = ReadSections(TreatmentFile);
        ASSERT_EQ(Sections.size(), 1u);
        const TKeys& Keys = Sections[0].second;
        EXPECT_EQ(KeyNames(Keys), ClosedRecordKeys);
        EXPECT_EQ(Value(Keys, "stat"), "error");
        EXPECT_EQ(Value(Keys, "typ"), "NF");
        EXPECT_EQ(Value(Keys, "zak"), "6");
        // The mean is stored zero-padded to four digits, so 600 is written as 0600.
        EXPECT_EQ(Value(Keys, "srd"), "0600");
        // Compared as strings; this works because lcz is always four digits.
        EXPECT_GE(Value(Keys, "lcz"), "0003");

        if (Row.Pause) {
            // Back again: reported anew, and the next record starts at 00:00.
            Simulator->Resume();
            ASSERT_TRUE(WaitFor([] { return Recording; }));
            // After the link comes back, the device is reported as found again and a new record
            // starts.
            EXPECT_NE(Caption(Form1->Label21).find("Znaleziono urządzenie"), std::string::npos);
            ASSERT_TRUE(WaitFor([] { return SessionTickCount >= 2; }));
            EXPECT_EQ(Caption(Form1->StaticText2), "00:01");
            // The second record has its own section, numbered after the first.
            EXPECT_EQ(ReadSections(TreatmentFile).back().first, "zabieg_002");
        }
        // The old simulator must end before the next row starts one on the same link path.
        // Assigning a new one would create it before destroying the old.
        Simulator.reset();
    }
}

TEST_F(DeviceLink, ErasesARecordOfThreeSecondsOrLess)
{
    ASSERT_NO_FATAL_FAILURE(
        Start("current 0; wait 1s; current 1500; wait 2s; current 0; wait 10m"));

    ASSERT_TRUE(WaitFor([] { return Recording; }));
    ASSERT_TRUE(WaitFor([] { return !Recording; }));

    EXPECT_TRUE(ReadSections(TreatmentFile).empty());
}

TEST_F(DeviceLink, KeepsOneRecordAcrossAStopPause)
{
    ASSERT_NO_FATAL_FAILURE(
        Start("current 0; wait 1s; current 1500; wait 4s; stop on; current 0; wait 3s; "
              "stop off; current 1500; wait 3s; current 0; wait 10m"));
    ASSERT_TRUE(WaitFor([] { return Recording; }));
    ASSERT_TRUE(WaitFor([] { return Stopped; }));
    // Gives the stop time to show on the displays before they are read.
    RunFor(1500ms);

    // Paused: the record stays open and the displays keep its time.
    EXPECT_TRUE(Recording);
    EXPECT_TRUE(Form1->Timer5->Enabled()); // the stop lamp blinks
    const std::string Paused = Caption(Form1->StaticText2);
    EXPECT_NE(Paused, "00:00");
    {
        // The scripted dialog answers "no" to the exit question; the question is checked and the
        // program must keep running.
        TScriptedDialogs Dialogs;
        Dialogs.Answer(IDNO);
        Form1->ExitClick(nullptr);
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Text,
                  AnsiString("Trwa rejestracja zabiegu ! - Zamknąć program ?"));
        EXPECT_FALSE(Application->Terminated());
    }

    ASSERT_TRUE(WaitFor([] { return !Stopped && LiveCurrent != 0; }));
    ASSERT_TRUE(WaitFor([] { return !Recording; }));
    const TSections Sections = ReadSections(TreatmentFile);
    ASSERT_EQ(Sections.size(), 1u);
    const TKeys& Keys = Sections[0].second;
    EXPECT_EQ(Value(Keys, "stat"), "ok");
    const std::string Duration = Value(Keys, "lcz");
    // Paused reads "mm:ss"; dropping the colon gives mmss, which can be compared with lcz.
    EXPECT_GT(Duration, Paused.substr(0, 2) + Paused.substr(3)); // counted on after the pause
    EXPECT_LE(Duration, "0008");
    ExpectTimesRise(CommaItems(Value(Keys, "czas1")));
}

TEST_F(DeviceLink, SurvivesFramesSplitAcrossWritesAndGarbage)
{
    ASSERT_NO_FATAL_FAILURE(
        Start("split 1000; mode PS; range 60; current 0; wait 1s; current 2000; garbage 9; "
              "wait 1s; garbage 5; wait 1s; garbage 13; wait 1s; garbage 2; wait 4s; "
              "current 0; wait 10m"));

    ASSERT_TRUE(WaitFor([] { return Recording; }));
    ASSERT_TRUE(WaitFor([] { return Caption(Form1->StaticText1) == "20.00"; }));
    EXPECT_EQ(Caption(Form1->Label24), "PS");
    ASSERT_TRUE(WaitFor([] { return !Recording; }));

    const TSections Sections = ReadSections(TreatmentFile);
    ASSERT_EQ(Sections.size(), 1u);
    const TKeys& Keys = Sections[0].second;
    EXPECT_EQ(Value(Keys, "typ"), "PS");
    EXPECT_EQ(Value(Keys, "srd"), "2000");
    EXPECT_EQ(Value(Keys, "stat"), "ok");
    // No stored current above 2000, so the garbage was never read as a larger current.
    for (const std::string& Current : CommaItems(Value(Keys, "prad1")))
        EXPECT_LE(std::stoi(Current), 2000) << Current;
}

TEST_F(DeviceLink, FindsTheDeviceOnTheThirdListedPort)
{
    TSilentPort Silent;
    ASSERT_FALSE(Silent.Path().empty());
    Simulator = std::make_unique<TSimulator>("bios 2; current 0; wait 10m");
    ASSERT_TRUE(Simulator->Running());
    const std::string Missing = TestUtil::WorkDir() + "/no-such-port";
    // The ports are listed in order missing, silent, then the simulator, so the device should be
    // found at index 2.
    setenv("VONTERAX_PORTS", (Missing + ":" + Silent.Path() + ":" + Simulator->Link()).c_str(), 1);

    Console.Start();
    // The port box shows each port by the last part of its path.
    EXPECT_EQ(Form1->PortComboBox->Items()->Strings(0), AnsiString("no-such-port"));
    ASSERT_TRUE(WaitFor([] { return DeviceFound; }, 10s));

    EXPECT_FALSE(Scanning);
    EXPECT_EQ(Form1->PortComboBox->ItemIndex(), 2);
    EXPECT_EQ(Form1->Comm1->DeviceName(), AnsiString(Simulator->Link()));
    EXPECT_NE(Caption(Form1->Label21).find("porcie device [Bios: 3.2]"), std::string::npos);
    // The port found by the scan is saved to konf.ini.
    EXPECT_NE(TestUtil::ReadFile("konf.ini").find("Port=" + Simulator->Link()),
              std::string::npos);
}

TEST_F(DeviceLink, ScanLeavesAnOpenErrorOnScreenBeforeTryingTheNextPort)
{
    TSilentPort Silent;
    ASSERT_FALSE(Silent.Path().empty());
    const std::string Missing = TestUtil::WorkDir() + "/no-such-port";
    setenv("VONTERAX_PORTS", (Missing + ":" + Silent.Path()).c_str(), 1);
    Console.StartQuiet();
    TStrings* const Ports = Form1->PortComboBox->Items();
    // The list is cleared and filled with only the two test ports.
    Ports->Clear(); // the machine's own ports would only lengthen the scan
    Ports->Add(AnsiString(Missing));
    Ports->Add(AnsiString(Silent.Path()));
    // The status line whenever messages run, as the screen paints it.
    std::vector<std::string> Shown;
    // While ScanPorts handles messages, this timer samples the status line every 20 ms; a hidden
    // label counts as an empty line.
    TTimer Painter(nullptr);
    Painter.SetInterval(20);
    Painter.OnTimer = TNotifyEvent([&Shown](TObject*) {
        const std::string Line = Form1->Label21->Visible() ? Caption(Form1->Label21) : "";
        // Only changes are recorded, so Shown is the order in which the lines appeared.
        if (Shown.empty() || Shown.back() != Line)
            Shown.push_back(Line);
    });

    Form1->ScanPorts();

    std::string Seen;
    for (const std::string& Line : Shown)
        Seen += "[" + Line + "] ";
    // The open error must have been seen, and a later "Wykrywanie…" line must follow it. This
    // shows the error stayed on screen until the next port was tried.
    const auto Error = std::find(Shown.begin(), Shown.end(), "Błąd otwarcia portu !!!");
    ASSERT_NE(Error, Shown.end()) << Seen;
    EXPECT_NE(std::find_if(Error, Shown.end(),
                           [](const std::string& Line) {
                               // rfind at position 0 tests whether the line starts with the given
                               // text.
                               return Line.rfind("Wykrywanie urządzenia na porcie", 0) == 0;
                           }),
              Shown.end())
        << Seen;
    EXPECT_FALSE(DeviceFound);
}

// A USB adapter is listed and kept by its stable by-id link; users read the device's short
// name in the narrow port box and the status line, and the adapter's name in the open list.
TEST_F(DeviceLink, ShowsAByIdPortByItsShortNameAndKeepsItsStableName)
{
    namespace fs = std::filesystem;
    Simulator = std::make_unique<TSimulator>("bios 2; current 0; wait 10m");
    ASSERT_TRUE(Simulator->Running());
    // As udev lays them out: /dev/ttyUSB0 and /dev/serial/by-id/<adapter> -> ../../ttyUSB0.
    const fs::path Dev = fs::path(TestUtil::WorkDir()) / "dev";
    fs::create_directories(Dev / "serial" / "by-id");
    // ttyUSB0 points to the simulator's link, and the relative by-id link ../../ttyUSB0 resolves
    // to it in turn.
    fs::create_symlink(Simulator->Link(), Dev / "ttyUSB0");
    const std::string ById =
        (Dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
    fs::create_symlink("../../ttyUSB0", ById);
    setenv("VONTERAX_PORTS", ById.c_str(), 1);
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=" + ById + "\r\n");

    Console.Start();
    // The saved stable name is found in the list and opened at start-up.
    EXPECT_EQ(Form1->PortComboBox->ItemIndex(), 0);
    EXPECT_EQ(Form1->Comm1->DeviceName(), AnsiString(ById));
    ASSERT_TRUE(WaitFor([] { return DeviceFound; }, 10s));

    // The box shows the short name of the resolved device. The list line adds the adapter part of
    // the by-id name, with underscores shown as blanks.
    EXPECT_EQ(Form1->PortComboBox->Text(), AnsiString("ttyUSB0"));
    EXPECT_EQ(Form1->PortComboBox->ItemListText(0),
              AnsiString("ttyUSB0  (FTDI FT232R USB UART A50285BI)"));
    // The open list is wider than the box, so its longer lines fit.
    EXPECT_GT(Form1->PortComboBox->DroppedWidth(), Form1->PortComboBox->Width());
    const std::string Status = "Znaleziono urządzenie na porcie ttyUSB0 [Bios: " +
                               (VersionPrefix + "2] Wersja: " + VersionText).StdString();
    EXPECT_EQ(Caption(Form1->Label21), Status);
    // The whole line is seen in its panel.
    EXPECT_LE(Form1->Label21->Left() + Form1->Label21->Width(),
              Form1->Label21->Parent()->ClientWidth());
    EXPECT_NE(TestUtil::ReadFile("konf.ini").find("Port=" + ById), std::string::npos);

    // A screenshot is made only when a folder is given in the environment.
    if (const char* Folder = std::getenv("VONTERAX_SCREENSHOTS")) {
        EXPECT_TRUE(RenderToPng(Form1, AnsiString(Folder) + "/status-by-id-port.png"));
    }
}

TEST_F(DeviceLink, ReportsAPortThatDoesNotOpenAndKeepsTheSavedOne)
{
    TSilentPort Silent;
    const std::string Missing = TestUtil::WorkDir() + "/no-such-port";
    setenv("VONTERAX_PORTS", (Missing + ":" + Silent.Path()).c_str(), 1);
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=" + Silent.Path() + "\r\n");
    Console.Start();
    Form1->Timer13->SetEnabled(false);
    ASSERT_TRUE(Form1->Comm1->Enabled());

    Form1->PortComboBox->SetItemIndex(0);
    Form1->PortComboBoxChange(Form1->PortComboBox);

    // A port that fails to open closes the link and is reported in red, while konf.ini keeps the
    // saved port.
    EXPECT_FALSE(Form1->Comm1->Enabled());
    EXPECT_EQ(Caption(Form1->Label21), "Błąd otwarcia portu !!!");
    EXPECT_EQ(Form1->Label21->Font()->Color(), clRed);
    EXPECT_NE(TestUtil::ReadFile("konf.ini").find("Port=" + Silent.Path()), std::string::npos);

    // Back to the port that works; choosing it again while it is open does nothing.
    Form1->PortComboBox->SetItemIndex(1);
    Form1->PortComboBoxChange(Form1->PortComboBox);
    EXPECT_TRUE(Form1->Comm1->Enabled());
    // A marker is written into konf.ini; had choosing the already-open port again saved or
    // reopened it, the marker would be gone.
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nPort=marker\r\n");
    Form1->PortComboBoxChange(Form1->PortComboBox);
    EXPECT_TRUE(Form1->Comm1->Enabled());
    EXPECT_NE(TestUtil::ReadFile("konf.ini").find("Port=marker"), std::string::npos);
}

// ---- Recording with time made fast: frames fed directly, ticks called by the test -------------

// The test drives the treatment tick itself and keeps the tick's own timer out: fired inside a
// driven tick's message pump, it runs that second once more and the count then skips the next
// one, so on a loaded machine the 99:00 sample could go missing.
TEST_F(DeviceLink, SplitsAtOneHundredMinutesAndRestartsTheMean)
{
    Console.StartQuiet();
    // An hour-long interval keeps the timer from firing during the test, so only the calls made by
    // the test count.
    Form1->Timer14->SetInterval(3600000);
    Devsim::TDeviceState State;
    State.Mode = 4;
    State.HighRange = true;
    State.CurrentCode = 0x80;
    // Two frames: the first has no treatment current, and the second, with current, starts the
    // record.
    Feed(State);
    State.CurrentCode = 15;
    Feed(State);
    ASSERT_TRUE(Recording);

    // Half of the first record at 15 mA, the rest at 6 mA: its mean lies between.
    while (SessionTickCount < 3000)
        Form1->Timer14Timer(nullptr);
    State.CurrentCode = 6;
    Feed(State);
    // On to the split, where the count starts again.
    for (int Last = SessionTickCount; SessionTickCount >= Last;) {
        Last = SessionTickCount;
        Form1->Timer14Timer(nullptr);
    }

    Feed(State); // the next frame opens the next record
    ASSERT_TRUE(Recording);
    for (int i = 0; i < 3; ++i)
        Form1->Timer14Timer(nullptr);
    // The new record's mean is 06.00, not a value between 6 and 15, so the mean restarted at the
    // split.
    EXPECT_EQ(Caption(Form1->Label26), "06.00");

    const TSections Sections = ReadSections(TreatmentFile);
    ASSERT_EQ(Sections.size(), 2u);
    const TKeys& First = Sections[0].second;
    // 9959 is 99 minutes 59 seconds, the last second before 100 minutes.
    EXPECT_EQ(Value(First, "lcz"), "9959");
    EXPECT_EQ(Value(First, "stat"), "ok");
    const int Mean = std::stoi(Value(First, "srd"));
    EXPECT_GT(Mean, 600);
    EXPECT_LT(Mean, 1500);
    const std::vector<std::string> Times = CommaItems(Value(First, "czas1"));
    ExpectTimesRise(Times);
    EXPECT_NE(std::find(Times.begin(), Times.end(), "9900"), Times.end());
    for (int Minute = 0; Minute < 100; ++Minute) {
        // Builds mmss for each whole minute: minute 5 gives "0500" and minute 42 gives "4200".
        const std::string Whole = (Minute < 10 ? "0" : "") + std::to_string(Minute) + "00";
        EXPECT_NE(std::find(Times.begin(), Times.end(), Whole), Times.end()) << Whole;
    }
    EXPECT_EQ(Sections[1].first, "zabieg_002");
    EXPECT_EQ(Value(Sections[1].second, "typ"), "S");
    EXPECT_EQ(Value(Sections[1].second, "stat"), "<missing>"); // still running
}

TEST(DeviceLinkRecording, WritesSamplesInChunksOfFourHundred)
{
    TConsole Console;
    Console.StartQuiet();
    Devsim::TDeviceState State;
    State.HighRange = true;

    // 401 seconds whose means differ: one sample each.
    for (int Second = 0; Second < 401; ++Second) {
        // Codes 15 and 16 alternate, giving 1500 and 1600, so every second's mean differs and adds
        // a sample.
        State.CurrentCode = static_cast<unsigned char>(Second % 2 == 0 ? 15 : 16);
        Feed(State);
        Form1->Timer14->SetEnabled(false); // no whole-minute samples in between
        // Each call closes one second. 401 seconds give 400 samples in prad1 and the 401st in
        // prad2, and dane_ind counts the two chunks.
        Form1->Timer7Timer(nullptr);
    }

    const TSections Sections = ReadSections(TreatmentFile);
    ASSERT_EQ(Sections.size(), 1u);
    const TKeys& Keys = Sections[0].second;
    EXPECT_EQ(KeyNames(Keys), (std::vector<std::string>{"gdz", "dat", "val", "typ", "zak", "pol",
                                                        "dane_ind", "prad1", "czas1", "lcz",
                                                        "srd", "prad2", "czas2"}));
    EXPECT_EQ(Value(Keys, "dane_ind"), "2");
    const std::vector<std::string> First = CommaItems(Value(Keys, "prad1"));
    ASSERT_EQ(First.size(), 400u);
    EXPECT_EQ(First[0], "1500");
    EXPECT_EQ(First[1], "1600");
    EXPECT_EQ(CommaItems(Value(Keys, "czas1")).size(), 400u);
    EXPECT_EQ(Value(Keys, "prad2"), "1500");
}

TEST(DeviceLinkRecording, ReportsAFailedStoreWriteOnceAndTriesAgainWithTheNextTreatment)
{
    TConsole Console;
    Console.StartQuiet();
    // With no data folder, the first write fails.
    std::filesystem::remove_all("data");
    Devsim::TDeviceState State;
    State.CurrentCode = 15;

    Feed(State);
    EXPECT_FALSE(Recording);
    EXPECT_TRUE(Form1->Label21->Visible());
    EXPECT_EQ(Caption(Form1->Label21), "Unable to write to ./data/dane_000.ini");
    EXPECT_EQ(Form1->Label21->Font()->Color(), clRed);
    EXPECT_TRUE(Form1->NotRecordedLabel->Visible());

    // Clears the status line, then makes the folder, so that more frames could write if a retry
    // happened.
    Form1->Timer9Timer(nullptr);
    std::filesystem::create_directory("data");
    for (int i = 0; i < 3; ++i)
        Feed(State);
    EXPECT_FALSE(Recording); // not retried within the treatment
    EXPECT_FALSE(Form1->Label21->Visible());
    EXPECT_TRUE(Form1->NotRecordedLabel->Visible()); // as long as the treatment runs

    // Zero current ends the treatment and its "not recorded" sign; the next current starts a new
    // treatment and the write is tried again.
    State.CurrentCode = 0;
    Feed(State);
    EXPECT_FALSE(Form1->NotRecordedLabel->Visible());
    State.CurrentCode = 15;
    Feed(State);
    EXPECT_TRUE(Recording);
    EXPECT_EQ(ReadSections(TreatmentFile).size(), 1u);
}

TEST(DeviceLinkRecording, SaysInTheChosenLanguageThatTheTreatmentIsNotRecorded)
{
    struct TRow
    {
        const char* Language; // nullptr: none chosen
        const char* Line;
        const char* Sign;
    };
    const TRow Rows[] = {
        {nullptr, "Unable to write to ./data/dane_000.ini", "Zabieg nie jest zapisywany !"},
        {"polski", "Nie można zapisać pliku ./data/dane_000.ini !",
         "Zabieg nie jest zapisywany !"},
        {"english", "Cannot write the file ./data/dane_000.ini !",
         "The treatment is not being recorded !"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language ? Row.Language : "none");
        // With no language chosen, the status line is in English but the sign is in Polish, as the
        // first row expects.
        InstallLanguages(Row.Language ? Row.Language : "none");
        TConsole Console;
        Console.StartQuiet();
        Form1->Timer14->SetInterval(3600000); // the test ticks
        std::filesystem::remove_all("data");
        Devsim::TDeviceState State;
        State.CurrentCode = 15;

        Feed(State);
        EXPECT_EQ(Caption(Form1->Label21), Row.Line);
        Form1->Timer9Timer(nullptr); // 5 s later
        for (int i = 0; i < 3; ++i) {
            Form1->Timer14Timer(nullptr);
            Feed(State);
        }
        EXPECT_FALSE(Form1->Label21->Visible());
        EXPECT_TRUE(Form1->NotRecordedLabel->Visible());
        EXPECT_EQ(Caption(Form1->NotRecordedLabel), Row.Sign);

        Form1->ResetDashboard(); // a link loss ends the treatment too
        EXPECT_FALSE(Form1->NotRecordedLabel->Visible());
    }
}

TEST(DeviceLinkRecording, KeepsTheRecordWithThePatientItBeganFor)
{
    TConsole Console;
    Console.StartQuiet();
    // The record starts with card 007 shown.
    Form1->Label60->SetCaption("007");
    Form1->Timer14->SetInterval(3600000); // the test ticks (see above)
    Devsim::TDeviceState State;
    State.CurrentCode = 15;
    Feed(State);
    for (int i = 0; i < 5; ++i)
        Form1->Timer14Timer(nullptr);

    Form1->Label60->SetCaption("000"); // another card chosen meanwhile
    State.CurrentCode = 16;
    Feed(State);
    Form1->Timer7Timer(nullptr);
    State.CurrentCode = 0;
    Feed(State);

    EXPECT_FALSE(Recording);
    // The record stays with card 007's file and is not written to the file TreatmentFile names.
    EXPECT_FALSE(std::filesystem::exists(TreatmentFile));
    const TSections Sections = ReadSections("data/dane_007.ini");
    ASSERT_EQ(Sections.size(), 1u);
    EXPECT_EQ(Value(Sections[0].second, "stat"), "ok");
    EXPECT_EQ(Value(Sections[0].second, "lcz"), "0004");
}

namespace {

// The list form: every card listed, the line Index chosen through the form's own handler.
void ChooseCardThroughTheList(int Index)
{
    // The action is posted before the click that opens the list form, so it runs while that form
    // is up and picks line Index there.
    PostTestAction([Index] {
        Form3->RadioButton2->SetChecked(true);
        Form3->SearchClick(nullptr);
        Form3->ListBox1->SetItemIndex(Index);
        Form3->ChoosePatient(nullptr);
    });
    Form1->ChooseEntryClick(nullptr);
}

std::vector<std::string> ShownCard()
{
    std::vector<std::string> Result;
    // Two label pairs, each showing the card number and the surname.
    for (TLabel* Label : {Form1->Label60, Form1->Label49, Form1->Label61, Form1->Label55})
        Result.push_back(Caption(Label));
    return Result;
}

} // namespace

// A card saved or chosen while a treatment is recorded waits for its end: the panel shows the
// card recorded all along, and the status line says what comes next.
TEST(DeviceLinkRecording, ACardChosenDuringARecordIsShownWhenTheRecordEnds)
{
    struct TRow
    {
        const char* Language;
        const char* Said;
    };
    const TRow Rows[] = {
        {"polski", "Wpis 002 zostanie wybrany po zakończeniu zabiegu."},
        {"english", "Entry 002 will be chosen when the treatment ends."},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language);
        InstallLanguages(Row.Language);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        TestUtil::WriteFile("data/pacjenci.ini", "[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\n");
        TConsole Console;
        Console.StartQuiet();
        Form1->Timer14->SetInterval(3600000); // the test ticks
        const std::vector<TBitBtnWithColor*> Buttons = Form1->RunTimeButtons();
        ChooseCardThroughTheList(0);
        ASSERT_EQ(Caption(Form1->Label60), "001");

        Devsim::TDeviceState State;
        State.CurrentCode = 15;
        Feed(State);
        ASSERT_TRUE(Recording);
        Form1->Timer7Timer(nullptr); // current flows: the card buttons are off
        PostTestAction([] {
            Form2->Edit2->SetText("Nowak");
            Form2->Edit3->SetText("Anna");
            // A card saved during a record is not shown at once; the status line says when it will
            // be chosen.
            Form2->SavePatientClick(nullptr);
        });
        Form1->AddEntryClick(nullptr);
        EXPECT_EQ(Caption(Form1->Label21), Row.Said);
        EXPECT_TRUE(Form1->Label21->Visible());
        ChooseCardThroughTheList(1);
        const std::vector<std::string> First = ShownCard();
        EXPECT_EQ(First[0], "001");
        EXPECT_EQ(First[1], "Kowalski");
        EXPECT_EQ(First[2], "001");
        EXPECT_EQ(First[3], "Kowalski");
        // Button 8 is the choose button, as the last test shows.
        EXPECT_FALSE(Buttons[2]->Enabled()); // modify stays off with the others
        EXPECT_FALSE(Buttons[3]->Enabled());
        EXPECT_FALSE(Buttons[8]->Enabled());

        for (int Second = 0; Second < 5; ++Second) {
            // Alternating 16 and 15 makes each second's mean differ, so each second adds a sample.
            State.CurrentCode = static_cast<unsigned char>(Second % 2 ? 15 : 16);
            Feed(State);
            Form1->Timer14Timer(nullptr);
            Form1->Timer7Timer(nullptr);
            EXPECT_EQ(Caption(Form1->Label60), "001");
        }
        State.CurrentCode = 0;
        Feed(State);
        EXPECT_FALSE(Recording);
        // Only when the treatment ends does the panel switch to the card chosen during it.
        EXPECT_EQ(ShownCard(), (std::vector<std::string>{"002", "Nowak", "002", "Nowak"}));
        Form1->Timer7Timer(nullptr); // no current: the card buttons are back, modify with them
        EXPECT_TRUE(Buttons[2]->Enabled());
        EXPECT_TRUE(Buttons[3]->Enabled());

        // Nothing is written for card 002; the whole record stays in card 001's file.
        EXPECT_FALSE(std::filesystem::exists("data/dane_002.ini"));
        const TSections Sections = ReadSections("data/dane_001.ini");
        ASSERT_EQ(Sections.size(), 1u);
        EXPECT_EQ(Value(Sections[0].second, "stat"), "ok");
        // Six changes of the second's mean and the first whole minute: all of them here.
        EXPECT_EQ(CommaItems(Value(Sections[0].second, "prad1")).size(), 7u);
    }
}

TEST(DeviceLinkRecording, ClearingTheCardDuringARecordWaitsForItsEnd)
{
    InstallLanguages("english");
    std::filesystem::create_directory("data");
    TestUtil::WriteFile("data/pacjenci.ini", "[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\n");
    TConsole Console;
    Console.StartQuiet();
    Form1->Timer14->SetInterval(3600000); // the test ticks
    ChooseCardThroughTheList(0);
    Devsim::TDeviceState State;
    State.CurrentCode = 15;
    Feed(State);
    Form1->Timer14Timer(nullptr);

    Form1->ClearCardClick(nullptr);
    EXPECT_EQ(ShownCard(), (std::vector<std::string>{"001", "Kowalski", "001", "Kowalski"}));
    EXPECT_EQ(Caption(Form1->Label21), "The entry will be cleared when the treatment ends.");
    // The running treatment's own displays stay in place when the card is cleared.
    EXPECT_EQ(Caption(Form1->StaticText2), "00:00"); // the running treatment's own displays
    EXPECT_EQ(Caption(Form1->Label26), "15.00");
    State.CurrentCode = 0;
    Feed(State);

    EXPECT_EQ(ShownCard(), (std::vector<std::string>{"000", "no entry", "000", "no entry"}));
    EXPECT_EQ(ReadSections("data/dane_001.ini").size(), 0u); // 1 s: too short to keep
}

// The stored polarity letter says normal or reverse whatever language shows it.
TEST(DeviceLinkRecording, PolarityLetterIsTheSameInEveryLanguage)
{
    InstallLanguages("english");
    std::filesystem::create_directory("data");
    TConsole Console;
    Console.StartQuiet();
    Form1->Timer14->SetInterval(3600000); // the test ticks
    Devsim::TDeviceState State;
    State.Reverse = true;
    State.CurrentCode = 15;
    Feed(State);
    for (int Second = 0; Second < 5; ++Second)
        Form1->Timer14Timer(nullptr);
    EXPECT_EQ(Caption(Form1->Label34), "Rev.");
    State.CurrentCode = 0;
    Feed(State);

    const TSections Sections = ReadSections("data/dane_000.ini");
    ASSERT_EQ(Sections.size(), 1u);
    // The status line shows "Rev." in English, but the file stores "O" for reverse, as in every
    // language.
    EXPECT_EQ(Value(Sections[0].second, "pol"), "O");
}

// The card chosen in the list form receives the next treatment; a treatment that starts while
// the form is open stays, whole, with the card shown at its start, even when another card is
// chosen before it ends: that one is shown when it ends.
TEST_F(DeviceLink, TreatmentsGoToTheCardShownWhenTheyStart)
{
    std::filesystem::create_directory("data");
    TestUtil::WriteFile("data/pacjenci.ini",
                        "[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\nnc=0\r\n"
                        "[pacjent_002]\r\nnazw=Nowak\r\nimie=Anna\r\nnc=0\r\n");
    ASSERT_NO_FATAL_FAILURE(
        Start("mode SVU; range 60; polarity normal; display current; set 3; current 0; "
              "wait 10s; current 1500; wait 6s; current 0; wait 4s; current 1200; wait 6s; "
              "current 0; wait 10m"));
    TBitBtnWithColor* const ChooseButton = Form1->RunTimeButtons()[8];
    const auto ChooseLine = [](int Index) {
        const TRect R = Form3->ListBox1->ItemRect(Index);
        // Double-clicks five pixels in from the left, at the middle of the item's height.
        DoubleClickControl(Form3->ListBox1, R.Left + 5, (R.Top + R.Bottom) / 2);
    };
    ASSERT_FALSE(Recording) << "the console started too late for the scenario";
    PostTestAction([&] { ChooseLine(0); });
    ClickControl(ChooseButton, 10, 10);
    ASSERT_EQ(Caption(Form1->Label60), "001");

    bool StartedWhileOpen = false;
    PostTestAction([&] {
        // Runs while the list form is open: it waits up to 30 s for the first treatment to start,
        // then chooses card 002.
        StartedWhileOpen = WaitFor([] { return Recording; }, 30s);
        ChooseLine(1);
    });
    ClickControl(ChooseButton, 10, 10);
    ASSERT_TRUE(StartedWhileOpen);
    EXPECT_EQ(Caption(Form1->Label60), "001"); // until the treatment ends
    EXPECT_EQ(Caption(Form1->Label61), "001");
    ASSERT_TRUE(WaitFor([] { return !Recording; }, 30s));
    EXPECT_EQ(Caption(Form1->Label60), "002");
    EXPECT_EQ(Caption(Form1->Label61), "002");
    // The second treatment, at 1200, starts after the switch and goes to card 002.
    ASSERT_TRUE(WaitFor([] { return Recording; }, 30s));
    ASSERT_TRUE(WaitFor([] { return !Recording; }, 30s));

    EXPECT_FALSE(std::filesystem::exists(TreatmentFile));
    for (const char* File : {"data/dane_001.ini", "data/dane_002.ini"}) {
        SCOPED_TRACE(File);
        const TSections Sections = ReadSections(File);
        ASSERT_EQ(Sections.size(), 1u);
        EXPECT_EQ(KeyNames(Sections[0].second), ClosedRecordKeys);
        EXPECT_EQ(Value(Sections[0].second, "stat"), "ok");
        EXPECT_GE(Value(Sections[0].second, "lcz"), "0004");
    }
    // Each card's file holds the mean of its own treatment: 1500 for the first and 1200 for the
    // second.
    EXPECT_EQ(Value(ReadSections("data/dane_001.ini")[0].second, "srd"), "1500");
    EXPECT_EQ(Value(ReadSections("data/dane_002.ini")[0].second, "srd"), "1200");
}
