// devsim: plays the treatment device on a serial port or a new pseudo-terminal, following a
// scenario of commands (see Usage below and README.md).

#include "tools/devsim/DeviceFrame.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The help text; the options are those main reads and the commands those Do handles.
const char* const Usage = R"(usage: devsim [options] [SCENARIO-FILE]

Plays the treatment device: sends its 6-byte status frames to a serial port, or to a new
pseudo-terminal whose path it prints ("devsim: device on /dev/pts/N").

options:
  --port PATH   write to this serial port (9600 baud, 8N1) instead of a pseudo-terminal
  --link PATH   make PATH a symbolic link to the pseudo-terminal (moved along on a re-plug)
  --do "CMDS"   commands separated by ';', run after the file's
  --fps N       frames per second (default 4)
  --loop        run the scenario again and again
  --quiet       print only the device path
  --help        this text

scenario commands (one per line, '#' starts a comment; durations like 500ms, 10s, 2m):
  mode NF|O|SVU|S|PS|none|0-7   range 6|60          polarity normal|reverse
  display current|time          limit on|off        stop on|off
  bios 0-7                      set MINUTES         fps N
  current C        current in 0.01 mA (coded as 'coding' says)
  coding auto|fine|whole        auto: fine in the 6 mA range, whole milliamperes in 60 mA
  code BYTE        send this raw current byte (e.g. 0x3F) until the next current or ramp
  plus | minus     press a key (flips its toggle bit)
  tick on|off      the one-second tick bit runs (default on)
  wait D           send frames for D
  ramp C D         move the current to C over D, sending frames
  pause D          the link is silent for D (the device's clock runs on)
  badsync [N]      the next N frames have wrong sync bytes
  split [N]        the next N frames are written in two pieces, 30 ms apart
  garbage N        N random bytes before the next frame
  hangup [D]       the device goes away; with D it comes back after D on a new
                   pseudo-terminal (the link follows), else devsim ends
  repeat           start the scenario over
)";

// Set by OnSignal and checked by Run and SleepUntil; as a volatile sig_atomic_t it may be written
// from a signal handler.
volatile std::sig_atomic_t Quit = 0;

void OnSignal(int)
{
    Quit = 1;
}

// Line counts the pieces of its own source, file lines or ';'-separated --do pieces, and appears
// in error messages.
struct TCommand
{
    std::string Name;
    std::vector<std::string> Args;
    int Line = 0;
};

// Exit status 2 marks a bad scenario or setup, apart from the 0 of a normal end.
[[noreturn]] void Fail(const std::string& Message)
{
    std::fprintf(stderr, "devsim: %s\n", Message.c_str());
    std::exit(2);
}

// Pieces with no words are skipped but still counted, so numbers match the source: "fps 20; # x;
// wait 1s" gives fps at 1 and wait at 3.
std::vector<TCommand> Parse(std::istream& In, char Separator)
{
    std::vector<TCommand> Commands;
    std::string Line;
    int Number = 0;
    while (std::getline(In, Line, Separator)) {
        ++Number;
        Line = Line.substr(0, Line.find('#'));
        std::istringstream Words(Line);
        TCommand Command;
        Command.Line = Number;
        if (!(Words >> Command.Name))
            continue;
        for (std::string Word; Words >> Word;)
            Command.Args.push_back(Word);
        Commands.push_back(Command);
    }
    return Commands;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" reads as 8; the whole word must
// parse and negative values fail. A missing argument gives Default, and fails when Default is
// negative.
long ToNumber(const TCommand& Command, size_t Index, long Default = -1)
{
    if (Index >= Command.Args.size()) {
        if (Default >= 0)
            return Default;
        Fail("line " + std::to_string(Command.Line) + ": '" + Command.Name + "' needs a value");
    }
    const std::string& Text = Command.Args[Index];
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 0);
    if (End == Text.c_str() || *End != '\0' || Value < 0)
        Fail("line " + std::to_string(Command.Line) + ": bad number '" + Text + "'");
    return Value;
}

// A bare number means seconds, and fractions work: "1.5s" gives 1500, "2m" 120000. An unknown unit
// leaves Factor at 0 and fails.
long ToMilliseconds(const TCommand& Command, size_t Index, long Default = -1)
{
    if (Index >= Command.Args.size()) {
        if (Default >= 0)
            return Default;
        Fail("line " + std::to_string(Command.Line) + ": '" + Command.Name + "' needs a duration");
    }
    const std::string& Text = Command.Args[Index];
    char* End = nullptr;
    const double Value = std::strtod(Text.c_str(), &End);
    const std::string Unit = End;
    double Factor = 0;
    if (Unit == "ms")
        Factor = 1;
    else if (Unit == "s" || Unit.empty())
        Factor = 1000;
    else if (Unit == "m" || Unit == "min")
        Factor = 60000;
    if (End == Text.c_str() || Factor == 0 || Value < 0)
        Fail("line " + std::to_string(Command.Line) + ": bad duration '" + Text + "'");
    // Truncates toward zero: "0.4ms" gives 0.
    return static_cast<long>(Value * Factor);
}

std::string Word(const TCommand& Command)
{
    if (Command.Args.empty())
        Fail("line " + std::to_string(Command.Line) + ": '" + Command.Name + "' needs a value");
    return Command.Args[0];
}

bool OnOff(const TCommand& Command)
{
    const std::string Value = Word(Command);
    if (Value != "on" && Value != "off")
        Fail("line " + std::to_string(Command.Line) + ": expected on or off");
    return Value == "on";
}

// A monotonic clock, so changes to the wall clock do not shift frame timing.
int64_t NowMs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return int64_t(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

// Sleeps until the monotonic time At (ms); false when a signal asks us to end.
bool SleepUntil(int64_t At)
{
    // The deadline is absolute, so a sleep restarted after EINTR keeps the same end rather than
    // starting a full wait again.
    timespec Until{static_cast<time_t>(At / 1000), static_cast<long>(At % 1000) * 1000000};
    while (!Quit) {
        const int Result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Until, nullptr);
        if (Result == 0)
            return true;
        // A signal sets Quit and makes the sleep return EINTR, so the loop then ends with false;
        // any other error also returns false.
        if (Result != EINTR)
            return false;
    }
    return false;
}

// Where the frames go: a pseudo-terminal we own or a named serial port.
class TLine
{
public:
    // An empty Port means a new pseudo-terminal each Open; an empty Link makes no link.
    TLine(std::string Port, std::string Link, bool Quiet)
        : FPort(std::move(Port)), FLink(std::move(Link)), FQuiet(Quiet)
    {
    }
    ~TLine() { Close(); }

    void Open()
    {
        if (!FPort.empty())
            OpenPort();
        else
            OpenPty();
    }

    // Also used for a hang-up before a re-plug; RemoveOwnLink removes the link only while it still
    // leads to this pseudo-terminal.
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        RemoveOwnLink();
    }

    // Writes Bytes whole or not at all: nobody listening on a pseudo-terminal, or a reader
    // that does not keep up, loses them as a real line would.
    void Send(const std::string& Bytes)
    {
        if (FFd < 0)
            return;
        // A zero-timeout poll only reads the line's state; on the pseudo-terminal master POLLHUP
        // means no reader has the slave open.
        pollfd Fd{FFd, POLLOUT, 0};
        ::poll(&Fd, 1, 0);
        if (FPort.empty() && (Fd.revents & POLLHUP))
            return; // the console has the port closed
        size_t Done = 0;
        // EAGAIN waits up to 100 ms for room and gives up if none comes; EINTR and a zero-byte
        // write just retry.
        while (Done < Bytes.size()) {
            const ssize_t Written = ::write(FFd, Bytes.data() + Done, Bytes.size() - Done);
            if (Written > 0) {
                Done += static_cast<size_t>(Written);
            } else if (Written < 0 && errno == EAGAIN) {
                if (::poll(&Fd, 1, 100) <= 0)
                    return;
            } else if (Written < 0 && errno != EINTR) {
                return;
            }
        }
    }

private:
    void OpenPort()
    {
        // Non-blocking, so a full output buffer cannot stall the frame clock.
        FFd = ::open(FPort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0)
            Fail("cannot open " + FPort + ": " + std::strerror(errno));
        termios Attrs{};
        if (tcgetattr(FFd, &Attrs) == 0) {
            // Raw mode with 8 bits and no parity at 9600 baud; CLOCAL ignores the modem lines and
            // CREAD enables the receiver.
            cfmakeraw(&Attrs);
            cfsetspeed(&Attrs, B9600);
            Attrs.c_cflag |= CLOCAL | CREAD;
            tcsetattr(FFd, TCSANOW, &Attrs);
        }
        Announce(FPort);
    }

    void OpenPty()
    {
        // grantpt and unlockpt make the slave openable by its name; non-blocking for the same
        // reason as a port.
        FFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0 || ::grantpt(FFd) != 0 || ::unlockpt(FFd) != 0)
            Fail(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
        char Name[128] = {};
        ::ptsname_r(FFd, Name, sizeof Name);
        termios Attrs{};
        if (tcgetattr(FFd, &Attrs) == 0) { // binary from the start, even before the console opens
            cfmakeraw(&Attrs);
            tcsetattr(FFd, TCSANOW, &Attrs);
        }
        // Open and close the slave once: until a reader opens it again the master then reports
        // a hang-up, and frames are dropped instead of piling up for the next reader.
        const int Slave = ::open(Name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Slave >= 0)
            ::close(Slave);
        if (!FLink.empty()) {
            // The link is made under a temporary name and renamed over FLink, so an existing link,
            // ours from before a re-plug or another's, is replaced in one step.
            const std::string Temporary = FLink + ".new";
            ::unlink(Temporary.c_str());
            if (::symlink(Name, Temporary.c_str()) != 0 ||
                ::rename(Temporary.c_str(), FLink.c_str()) != 0)
                Fail("cannot make the link " + FLink + ": " + std::strerror(errno));
        }
        // The name RemoveOwnLink compares the link's target with.
        FPtyName = Name;
        Announce(Name);
    }

    // The link goes only while it still leads to our pseudo-terminal: another simulator started
    // on the same path keeps its own.
    void RemoveOwnLink()
    {
        if (FLink.empty() || FPtyName.empty())
            return;
        char Target[128] = {};
        // A link that is missing or leads elsewhere is left as it is.
        const ssize_t Length = ::readlink(FLink.c_str(), Target, sizeof Target - 1);
        if (Length > 0 && std::string(Target, static_cast<size_t>(Length)) == FPtyName)
            ::unlink(FLink.c_str());
        // Cleared so that a second Close, as the destructor makes after a hang-up, cannot remove a
        // link a later simulator made on the same path.
        FPtyName.clear();
    }

    // The device path is printed even with --quiet, and stdout is flushed so a script reading it
    // through a pipe sees the line at once.
    void Announce(const std::string& Path)
    {
        std::printf("devsim: device on %s\n", Path.c_str());
        if (!FLink.empty() && !FQuiet)
            std::printf("devsim: linked as %s\n", FLink.c_str());
        std::fflush(stdout);
    }

    std::string FPort;
    std::string FLink;
    std::string FPtyName; // what FLink leads to while we own it
    bool FQuiet;
    int FFd = -1;
};

// Runs a scenario: keeps the device's state and its clock, and sends a frame every period.
class TDevice
{
public:
    // Fps is only the starting rate; the fps command changes it for the rest of the run, also
    // across repeats.
    TDevice(TLine& Line, int Fps, bool Quiet) : FLine(Line), FFps(Fps), FQuiet(Quiet) {}

    // Runs the commands once; false when the run should end (hang-up for good, signal).
    bool Run(const std::vector<TCommand>& Commands, bool& Repeat)
    {
        // Repeat asks the caller to start the list again; Run itself never loops.
        Repeat = false;
        for (const TCommand& Command : Commands) {
            if (Quit)
                return false;
            // Commands after repeat are never reached.
            if (Command.Name == "repeat") {
                Repeat = true;
                return true;
            }
            if (!Do(Command))
                return false;
        }
        return !Quit;
    }

private:
    // Only wait, ramp, pause and hangup take time, and their result decides whether Run goes on;
    // all other commands change the state for the next frame. Unknown names and bad arguments end
    // the program through Fail.
    bool Do(const TCommand& C)
    {
        Devsim::TDeviceState& S = FState;
        const std::string& N = C.Name;
        if (N == "mode") {
            // A name selects its index (none 0, NF 1, PS 5); anything else is read as a number
            // with only its low three bits kept, so 9 gives 1.
            const std::string Names[] = {"none", "NF", "O", "SVU", "S", "PS"};
            const std::string Value = Word(C);
            int Mode = -1;
            for (int I = 0; I < 6; ++I)
                if (Value == Names[I])
                    Mode = I;
            S.Mode = Mode >= 0 ? Mode : static_cast<int>(ToNumber(C, 0) & 7);
        } else if (N == "range") {
            // Any value but 60 selects the 6 mA range; Recode follows because Auto coding depends
            // on the range.
            S.HighRange = ToNumber(C, 0) == 60;
            Recode();
        } else if (N == "polarity") {
            // Any word but "reverse" means normal polarity, as any word but "current" means the
            // time display.
            S.Reverse = Word(C) == "reverse";
        } else if (N == "display") {
            S.ShowCurrent = Word(C) == "current";
        } else if (N == "limit") {
            S.Limit = OnOff(C);
        } else if (N == "stop") {
            S.Stop = OnOff(C);
        } else if (N == "tick") {
            // Turning the tick off stops the flipping but leaves the bit as it is.
            FTickRuns = OnOff(C);
        } else if (N == "bios") {
            S.Bios = static_cast<int>(ToNumber(C, 0) & 7);
        } else if (N == "set") {
            // Values above 255 keep their low byte: 300 sends 44.
            S.SetMinutes = static_cast<uint8_t>(ToNumber(C, 0));
        } else if (N == "fps") {
            FFps = static_cast<int>(ToNumber(C, 0));
            if (FFps < 1 || FFps > 1000)
                Fail("line " + std::to_string(C.Line) + ": fps must be 1 to 1000");
        } else if (N == "coding") {
            const std::string Value = Word(C);
            // Any other word selects Auto.
            FCoding = Value == "fine"    ? Devsim::TCoding::Fine
                      : Value == "whole" ? Devsim::TCoding::Whole
                                         : Devsim::TCoding::Auto;
            Recode();
        } else if (N == "current") {
            FCurrent = static_cast<int>(ToNumber(C, 0));
            FRawCode = false;
            Recode();
        } else if (N == "code") {
            // The raw byte stays until the next current or ramp: while FRawCode is set, Recode
            // leaves it alone on range or coding changes.
            S.CurrentCode = static_cast<uint8_t>(ToNumber(C, 0));
            FRawCode = true;
        } else if (N == "plus") {
            S.PlusToggle = !S.PlusToggle;
        } else if (N == "minus") {
            S.MinusToggle = !S.MinusToggle;
        } else if (N == "wait") {
            // A wait is a ramp to the present current, so the value holds steady.
            return Send(ToMilliseconds(C, 0), FCurrent);
        } else if (N == "ramp") {
            const int Target = static_cast<int>(ToNumber(C, 0));
            FRawCode = false;
            // With a zero duration the loop in Send runs once, sending a single frame already at
            // Target; the same holds for "wait 0".
            return Send(ToMilliseconds(C, 1), Target);
        } else if (N == "pause") {
            return Silent(ToMilliseconds(C, 0));
        } else if (N == "badsync") {
            // Without a count, one frame; counts from repeated commands add up.
            FBadSync += static_cast<int>(ToNumber(C, 0, 1));
        } else if (N == "split") {
            FSplit += static_cast<int>(ToNumber(C, 0, 1));
        } else if (N == "garbage") {
            FGarbage += static_cast<int>(ToNumber(C, 0));
        } else if (N == "hangup") {
            return HangUp(C);
        } else {
            Fail("line " + std::to_string(C.Line) + ": unknown command '" + N + "'");
        }
        return true;
    }

    void Recode()
    {
        if (!FRawCode)
            FState.CurrentCode = Devsim::EncodeCurrent(FCurrent, FState.HighRange, FCoding);
    }

    // The device's one-second clock, which runs whether frames go out or not.
    void AdvanceClock(int64_t Now)
    {
        if (FNextTick == 0)
            FNextTick = Now + 1000;
        while (Now >= FNextTick) {
            if (FTickRuns)
                FState.Tick = !FState.Tick;
            FNextTick += 1000;
        }
    }

    // Sends frames for Duration ms while the current moves linearly to Target.
    bool Send(long Duration, int Target)
    {
        // Frames follow a grid of 1000/FFps ms kept in FNextFrame across calls, so back-to-back
        // waits keep the rate, and a grid that has fallen behind restarts at now. Example: a ramp
        // from 0 to 1000 over 1000 ms at 4 fps sends frames at 0, 250, 500 and 750 ms carrying 0,
        // 250, 500 and 750; 1000 is set after the loop for the next command.
        const int From = FCurrent;
        const int64_t Start = NowMs();
        // Integer division: at 3 fps the period is 333 ms.
        const int64_t Period = 1000 / FFps;
        if (FNextFrame < Start)
            FNextFrame = Start;
        while (FNextFrame < Start + Duration || Duration == 0) {
            if (!SleepUntil(FNextFrame))
                return false;
            const int64_t Elapsed = FNextFrame - Start;
            FCurrent = Duration ? From + static_cast<int>((Target - From) * Elapsed / Duration)
                                : Target;
            Recode();
            AdvanceClock(FNextFrame);
            SendFrame();
            FNextFrame += Period;
            if (Duration == 0)
                break;
        }
        FCurrent = Target;
        Recode();
        return true;
    }

    // Sleeps in steps of at most 100 ms so the tick keeps flipping during the silence; afterwards
    // the next frame is due at the end of the pause rather than a period later.
    bool Silent(long Duration)
    {
        const int64_t Until = NowMs() + Duration;
        while (NowMs() < Until) {
            if (!SleepUntil(std::min<int64_t>(Until, NowMs() + 100)))
                return false;
            AdvanceClock(NowMs());
        }
        FNextFrame = Until;
        return true;
    }

    // Faults act on this frame in a fixed order: a wrong sync sets the second byte to 'Y'; all
    // pending garbage bytes go out 30 ms ahead; a split sends the first three bytes, waits 30 ms
    // and sends the other three.
    void SendFrame()
    {
        const auto Frame = Devsim::EncodeFrame(FState);
        std::string Bytes(Frame.begin(), Frame.end());
        if (FBadSync > 0) {
            --FBadSync;
            Bytes[1] = 'Y';
        }
        if (FGarbage > 0) {
            std::string Junk;
            std::uniform_int_distribution<int> Byte(0, 255);
            for (; FGarbage > 0; --FGarbage)
                Junk.push_back(static_cast<char>(Byte(FRandom)));
            FLine.Send(Junk);
            // These sleeps delay this frame but not FNextFrame, so the next frame keeps to the
            // grid.
            SleepUntil(NowMs() + 30);
        }
        if (FSplit > 0) {
            --FSplit;
            FLine.Send(Bytes.substr(0, 3));
            SleepUntil(NowMs() + 30);
            FLine.Send(Bytes.substr(3));
        } else {
            FLine.Send(Bytes);
        }
    }

    // Without a duration the device is gone for good and Run ends; with one, the silence keeps the
    // clock running, then Open makes a new pseudo-terminal, or reopens the port, and moves the
    // link along.
    bool HangUp(const TCommand& C)
    {
        if (!FQuiet)
            std::printf("devsim: hang-up\n");
        std::fflush(stdout);
        FLine.Close();
        if (C.Args.empty())
            return false;
        if (!Silent(ToMilliseconds(C, 0)))
            return false;
        FLine.Open();
        return true;
    }

    // The line belongs to main and must outlive the device.
    TLine& FLine;
    int FFps;
    bool FQuiet;
    Devsim::TDeviceState FState;
    Devsim::TCoding FCoding = Devsim::TCoding::Auto;
    int FCurrent = 0;
    bool FRawCode = false;
    bool FTickRuns = true;
    int FBadSync = 0;
    int FSplit = 0;
    int FGarbage = 0;
    // Absolute monotonic time of the next frame; 0 until the first Send.
    int64_t FNextFrame = 0;
    int64_t FNextTick = 0;
    // A fixed seed: every run of one scenario sends the same garbage bytes.
    std::mt19937 FRandom{20240601};
};

} // namespace

// Options set up the line and the starting rate. The scenario file's commands come first, then
// those of every --do in order, and with no commands at all the device idles for an hour or until
// a signal.
int main(int argc, char** argv)
{
    std::string Port;
    std::string Link;
    std::string Inline;
    std::string File;
    int Fps = 4;
    bool Loop = false;
    bool Quiet = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        auto Value = [&]() -> std::string {
            if (I + 1 >= argc)
                Fail(Arg + " needs a value");
            return argv[++I];
        };
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (Arg == "--port") {
            Port = Value();
        } else if (Arg == "--link") {
            Link = Value();
        } else if (Arg == "--do") {
            // The ';' closes each --do, so two --do options never merge into one command.
            Inline += Value() + ";";
        } else if (Arg == "--fps") {
            // atoi gives 0 for text that is not a number, which the range check then rejects.
            Fps = std::atoi(Value().c_str());
            if (Fps < 1 || Fps > 1000)
                Fail("--fps must be 1 to 1000");
        } else if (Arg == "--loop") {
            Loop = true;
        } else if (Arg == "--quiet") {
            Quiet = true;
        } else if (!Arg.empty() && Arg[0] == '-') {
            Fail("unknown option " + Arg + " (try --help)");
        } else {
            // A later bare argument replaces an earlier one as the scenario file.
            File = Arg;
        }
    }

    std::vector<TCommand> Commands;
    if (!File.empty()) {
        std::ifstream In(File);
        if (!In)
            Fail("cannot read " + File);
        Commands = Parse(In, '\n');
    }
    std::istringstream InlineText(Inline);
    for (const TCommand& Command : Parse(InlineText, ';'))
        Commands.push_back(Command);
    if (Commands.empty())
        Commands = {{"wait", {"1h"}, 0}}; // an idle device until stopped

    struct sigaction Action{};
    Action.sa_handler = OnSignal; // no SA_RESTART: a signal ends the sleep
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGHUP, &Action, nullptr);
    // A write to a closed line then fails with an error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    TLine Line(Port, Link, Quiet);
    Line.Open();
    TDevice Device(Line, Fps, Quiet);
    bool Repeat = false;
    // Run returns false on a hang-up for good or a signal; otherwise the list runs again only
    // after repeat or with --loop.
    while (Device.Run(Commands, Repeat) && (Repeat || Loop)) {
    }
    // Also 0 after a signal; the TLine destructor then closes the line and removes its own link.
    return 0;
}
