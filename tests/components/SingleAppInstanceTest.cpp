/*
 * Tests the single-instance guard by starting a helper program as child processes that share one
 * private runtime folder, then reading each child's log and error files. Start gives every child
 * that folder, its own working folder and a log named after the child, and LogSays polls that log
 * for a whole line. Connect opens a raw client on the first instance's socket, so tests can act as
 * clients that stall or send bad data. The last three tests call the marker check, the
 * command-line quoting and the length-prefixed frame reader directly, without any child process.
 */
#include "components/SingleAppInstance.h"

#include "platform/Forms.h"
#include "platform/InstanceLock.h"
#include "platform/SysUtils.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using TestUtil::ReadFile;
using TestUtil::TChildProcess;
using TestUtil::WaitFor;
using TestUtil::WorkDir;

namespace {

std::string GuardProgram()
{
    // The binary folder must be set in the environment, because the helper program is found under
    // it.
    return std::string(std::getenv("VONTERAX_BINARY_DIR")) + "/tests/instance_guard";
}

// Each test has its own runtime folder, so no test meets a real console or another test.
class SingleAppInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Runtime = WorkDir() + "/run";
        // Mode 0700 keeps the folder private to the user; one test later opens it to 0755 to see
        // the guard refuse it.
        ASSERT_EQ(mkdir(Runtime.c_str(), 0700), 0);
    }

    std::string Folder(const std::string& Name)
    {
        // create_directories does nothing if the folder already exists, so asking for the same
        // name twice is harmless.
        const std::string Path = WorkDir() + "/" + Name;
        std::filesystem::create_directories(Path);
        return Path;
    }

    std::unique_ptr<TChildProcess> Start(const std::string& Name,
                                         const std::vector<std::string>& Arguments = {},
                                         std::vector<std::string> Environment = {},
                                         const std::string& Program = GuardProgram())
    {
        // Environment is taken by value, so these two entries are added to this child's copy only.
        // The runtime folder decides where the lock and socket go, and GUARD_LOG names the file
        // that Log and LogSays read.
        Environment.push_back("XDG_RUNTIME_DIR=" + Runtime);
        Environment.push_back("GUARD_LOG=" + WorkDir() + "/" + Name + ".log");
        // The child's standard error goes to <Name>.err, which the tests that check the printed
        // warnings read.
        return std::make_unique<TChildProcess>(Program, Arguments, Folder(Name), Environment,
                                               WorkDir() + "/" + Name + ".err");
    }

    std::string Log(const std::string& Name) { return ReadFile(WorkDir() + "/" + Name + ".log"); }

    bool LogSays(const std::string& Name, const std::string& Line)
    {
        // The newline must follow Line, so the text has to end a log line; for example, "idle"
        // alone would not match the line "idle 0".
        return WaitFor([&] { return Log(Name).find(Line + "\n") != std::string::npos; },
                       std::chrono::milliseconds(20000));
    }

    // A client of the first instance's socket, as a faulty or hostile program would be.
    int Connect(const std::string& Program = GuardProgram())
    {
        // The path has to match the one the guard builds: the runtime folder, then the stem from
        // the program's canonical path, then ".sock".
        const std::string Path =
            Runtime + "/" + InstanceFileStem(std::filesystem::canonical(Program).string()) +
            ".sock";
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        // At most sun_path size minus one bytes are copied, so the zeroed last byte always ends
        // the path.
        Path.copy(Address.sun_path, sizeof Address.sun_path - 1);
        const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // EXPECT rather than ASSERT, because the helper returns a value; the descriptor is
        // returned even if connect failed.
        EXPECT_EQ(connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
        return Fd;
    }

    // Whether the first instance closed the connection (pumping events meanwhile).
    static bool Dropped(int Fd)
    {
        return WaitFor([Fd] {
            char Byte;
            // With MSG_DONTWAIT, an open but quiet connection returns -1 and polling goes on. Only
            // an orderly close by the peer returns 0.
            return recv(Fd, &Byte, 1, MSG_DONTWAIT) == 0;
        }, std::chrono::milliseconds(20000));
    }

    std::string Runtime;
};

TEST_F(SingleAppInstanceTest, SecondStartHandsOverItsCommandLineAndEnds)
{
    // The first child creates a second guard inside its own process, and its log must show that
    // guard idle.
    const auto First = Start("first", {}, {"GUARD_TWICE=1"});
    ASSERT_TRUE(LogSays("first", "first"));
    EXPECT_TRUE(LogSays("first", "idle 0")); // a second guard in the same process stays idle

    const auto Second = Start("second", {"x", "y"});
    ASSERT_TRUE(Second->WaitForExit());
    EXPECT_EQ(Second->ExitCode(), 0);
    // The handed-over line starts with the canonical program path, followed by the arguments
    // joined by blanks.
    EXPECT_TRUE(LogSays("first", "received " + std::filesystem::canonical(GuardProgram()).string() +
                                     " x y"));
    // An empty log and an empty working folder show that the second wrote nothing before it handed
    // over and ended.
    EXPECT_EQ(Log("second"), "");
    EXPECT_TRUE(std::filesystem::is_empty(WorkDir() + "/second"));
    EXPECT_TRUE(First->Running());
}

TEST_F(SingleAppInstanceTest, SecondStartBringsTheMinimisedFirstBack)
{
    const auto First = Start("first", {}, {"GUARD_FORM=1"});
    ASSERT_TRUE(LogSays("first", "minimised"));

    const auto Second = Start("second", {"again"});

    ASSERT_TRUE(Second->WaitForExit());
    EXPECT_TRUE(LogSays("first", "form " + std::to_string(wsNormal) + " 1"));
}

// A start while the first is shutting down (its loop ended, its claim still held) waits for it
// to end and runs in its place.
TEST_F(SingleAppInstanceTest, StartDuringTheFirstsShutdownRunsOnceTheFirstHasGone)
{
    // The first is told to linger until the Go file exists, so its shutdown is held open until the
    // test writes that file.
    const std::string Go = WorkDir() + "/go";
    const auto First = Start("first", {}, {"GUARD_LINGER=" + Go});
    ASSERT_TRUE(LogSays("first", "first"));
    // Handing over "quit" makes the first end its loop, and its "closing" log line confirms this.
    const auto Quit = Start("quit", {"quit"});
    ASSERT_TRUE(Quit->WaitForExit());
    ASSERT_TRUE(LogSays("first", "closing"));

    const auto Late = Start("late", {"x"});
    // The late start must report on stderr that it is waiting before the first is released, which
    // shows it is blocked and not just slow.
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(WorkDir() + "/late.err").find("waiting for the running copy") !=
               std::string::npos;
    }, std::chrono::milliseconds(20000)));
    TestUtil::WriteFile(Go, "");

    ASSERT_TRUE(First->WaitForExit());
    EXPECT_TRUE(LogSays("late", "first"));
    EXPECT_TRUE(Late->Running());
}

TEST_F(SingleAppInstanceTest, CopiesAtTwoPathsBothRun)
{
    // The copy has a different canonical path, so its stem, lock and socket differ from the
    // original's.
    const std::string Copy = Folder("bin") + "/instance_guard";
    std::filesystem::copy_file(GuardProgram(), Copy);
    // The copy gets owner read, write and execute permission so that it can be started.
    std::filesystem::permissions(Copy, std::filesystem::perms::owner_all);

    const auto Original = Start("original");
    const auto Other = Start("copy", {}, {}, Copy);
    EXPECT_TRUE(LogSays("original", "first"));
    EXPECT_TRUE(LogSays("copy", "first"));
}

TEST_F(SingleAppInstanceTest, HandlerKeepsTheSecondRunning)
{
    const auto First = Start("first");
    ASSERT_TRUE(LogSays("first", "first"));
    // The second still hands over its line, but its handler asks to keep running.
    const auto Second = Start("second", {"z"}, {"GUARD_KEEP=1"});
    EXPECT_TRUE(LogSays("second", "kept"));
    EXPECT_TRUE(LogSays("first", "received " + std::filesystem::canonical(GuardProgram()).string() +
                                     " z"));
    EXPECT_TRUE(Second->Running());
}

TEST_F(SingleAppInstanceTest, AfterTheFirstIsKilledTheNextStartIsFirst)
{
    auto First = Start("first");
    ASSERT_TRUE(LogSays("first", "first"));
    First->Kill();
    const auto Next = Start("next");
    EXPECT_TRUE(LogSays("next", "first"));
}

TEST_F(SingleAppInstanceTest, DisablingTheFirstLetsTheNextStartBeFirst)
{
    // The first gives up its claim and keeps running, so the next start finds nothing to hand over
    // to.
    const auto First = Start("first", {}, {"GUARD_DISABLE=1"});
    ASSERT_TRUE(LogSays("first", "released"));
    const auto Next = Start("next");
    EXPECT_TRUE(LogSays("next", "first"));
    EXPECT_TRUE(First->Running());
}

TEST_F(SingleAppInstanceTest, SilentAndGarbageClientsDoNotStallTheFirst)
{
    const auto First = Start("first");
    ASSERT_TRUE(LogSays("first", "first"));

    // Three stuck clients: one never sends, one sends two bytes of the four-byte length header,
    // and one sends a length above the maximum followed by text.
    const int Silent = Connect();
    const int Partial = Connect();
    ASSERT_EQ(send(Partial, "\x05\x00", 2, 0), 2);
    const int TooLong = Connect();
    ASSERT_EQ(send(TooLong, "\xff\xff\xff\xff garbage", 12, 0), 12);

    // The second start must still be served while those three clients are connected.
    const auto Second = Start("second", {"x", "y"});
    ASSERT_TRUE(Second->WaitForExit());
    EXPECT_EQ(Second->ExitCode(), 0);
    EXPECT_TRUE(LogSays("first", "received " + std::filesystem::canonical(GuardProgram()).string() +
                                     " x y"));

    // The first must close each bad client's connection, not just leave it unanswered.
    EXPECT_TRUE(Dropped(TooLong));
    EXPECT_TRUE(Dropped(Silent));
    EXPECT_TRUE(Dropped(Partial));
    for (const int Fd : {Silent, Partial, TooLong})
        close(Fd);
    EXPECT_TRUE(First->Running());
}

TEST_F(SingleAppInstanceTest, RuntimeFolderOpenToOthersIsReportedOnceAndTheProgramRuns)
{
    // Mode 0755 lets other users read the folder; both copies must then warn and run as first.
    ASSERT_EQ(chmod(Runtime.c_str(), 0755), 0);
    const auto One = Start("one");
    const auto Two = Start("two", {"x"});
    EXPECT_TRUE(LogSays("one", "first"));
    EXPECT_TRUE(LogSays("two", "first"));
    const std::string Errors = ReadFile(WorkDir() + "/two.err");
    EXPECT_NE(Errors.find("cannot check for another running copy"), std::string::npos);
    // The first and last match are at the same place, so the warning appears exactly once.
    EXPECT_EQ(Errors.find("cannot check"), Errors.rfind("cannot check"));
    // No lock file may be created in the refused folder.
    EXPECT_FALSE(std::filesystem::exists(Runtime + "/" +
                                         InstanceFileStem(std::filesystem::canonical(GuardProgram()).string()) +
                                         ".lock"));
}

// A runtime folder we cannot trust, or a lock or socket that cannot be made there, costs the
// guard but never the start: each copy says so once and runs as the first.
TEST_F(SingleAppInstanceTest, UnusableRuntimeFolderIsReportedOnceAndEveryCopyRuns)
{
    const std::string Stem =
        InstanceFileStem(std::filesystem::canonical(GuardProgram()).string());
    struct TCase
    {
        const char* Name;
        std::function<bool(std::string& Runtime)> Spoil; // false: cannot be set up here
    };
    const TCase Cases[] = {
        {"another user's folder", [](std::string& Runtime) {
             // The ids differ from the test user's, so chown works only when run as root;
             // otherwise the case is reported as a failure.
             return chown(Runtime.c_str(), 65534, 65534) == 0; // needs root
         }},
        {"a link to a private folder", [](std::string& Runtime) {
             // The folder becomes a symbolic link to a private folder of the same content.
             std::filesystem::rename(Runtime, Runtime + "-real");
             std::filesystem::create_directory_symlink(Runtime + "-real", Runtime);
             return true;
         }},
        {"a file", [](std::string& Runtime) {
             std::filesystem::remove(Runtime);
             TestUtil::WriteFile(Runtime, "");
             return true;
         }},
        {"a folder in place of the lock", [&Stem](std::string& Runtime) {
             return mkdir((Runtime + "/" + Stem + ".lock").c_str(), 0700) == 0;
         }},
        {"a folder in place of the socket", [&Stem](std::string& Runtime) {
             // A non-empty folder at the socket path cannot be removed and replaced with a socket.
             return mkdir((Runtime + "/" + Stem + ".sock").c_str(), 0700) == 0 &&
                    mkdir((Runtime + "/" + Stem + ".sock/x").c_str(), 0700) == 0;
         }},
        {"a socket path too long", [](std::string& Runtime) {
             // Adding 120 characters makes the runtime path plus stem plus ".sock" longer than
             // sun_path can hold.
             Runtime += "/" + std::string(120, 'r');
             return mkdir(Runtime.c_str(), 0700) == 0;
         }},
    };
    const std::string Base = Runtime;
    int Index = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case gets a fresh folder (Base0, Base1, …), and changing the member points Start
        // and Connect at it.
        Runtime = Base + std::to_string(Index++);
        ASSERT_EQ(mkdir(Runtime.c_str(), 0700), 0);
        if (!Case.Spoil(Runtime)) {
            ADD_FAILURE() << "could not prepare the folder";
            continue;
        }
        // Index has already been incremented, so the names are one1/two1, one2/two2 and so on,
        // keeping each case's log and error files apart.
        const std::string One = "one" + std::to_string(Index);
        const std::string Two = "two" + std::to_string(Index);
        const auto First = Start(One);
        ASSERT_TRUE(LogSays(One, "first"));
        const auto Second = Start(Two, {"x"});
        EXPECT_TRUE(LogSays(Two, "first"));
        EXPECT_TRUE(Second->Running());
        for (const std::string& Name : {One, Two}) {
            const std::string Errors = ReadFile(WorkDir() + "/" + Name + ".err");
            EXPECT_NE(Errors.find("cannot check for another running copy"), std::string::npos)
                << Name << ": " << Errors;
            // The "vonterax:" prefix must appear only once, so each copy prints a single message
            // in all.
            EXPECT_EQ(Errors.find("vonterax:"), Errors.rfind("vonterax:")) << Errors;
        }
    }
}

TEST(SingleAppInstance, MarkerWithBackslashIsRefusedAndTheOldOneStays)
{
    // With a null owner, the guard starts disabled.
    TSingleAppInstance Guard(nullptr);
    EXPECT_FALSE(Guard.Enabled()); // made in code, it waits to be enabled
    Guard.SetMarker("vonterax_console");
    try {
        // A backslash is refused with an exception, and the marker set before it must stay.
        Guard.SetMarker("C:\\vonterax");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "A marker may not contain the '\\' character");
    }
    EXPECT_EQ(Guard.Marker(), "vonterax_console");
    // TranslateSlashes turns each backslash into '_': "C:\a\b.exe" becomes "C:_a_b.exe".
    EXPECT_EQ(TSingleAppInstance::TranslateSlashes("C:\\a\\b.exe"), "C:_a_b.exe");
}

TEST(InstanceCommandLine, ArgumentsWithBlanksTabsOrQuotesAreQuoted)
{
    struct TCase
    {
        std::vector<std::string> Arguments;
        std::string Line;
    };
    // Rules shown by the cases: a lone program path with a blank stays unquoted. Later arguments
    // with a blank or tab are quoted. An empty argument leaves only the separating blank. Inner
    // quotes are doubled inside quotes. Non-ASCII text passes through unchanged.
    const TCase Cases[] = {
        {{"/opt/a b/vonterax"}, "/opt/a b/vonterax"},
        {{"/p", "x", "y"}, "/p x y"},
        {{"/p", "a b", "t\tab", ""}, "/p \"a b\" \"t\tab\" "},
        {{"/p", "say \"hi\""}, "/p \"say \"\"hi\"\"\""},
        {{"/p", "ąę"}, "/p ąę"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(JoinCommandLine(Case.Arguments), Case.Line);
}

TEST(InstanceCommandLine, FrameReaderTakesWholeFramesAndRefusesLongOnes)
{
    const std::string Text = "/p x y";
    const std::string Frame = FrameCommandLine(Text) + "trailing";
    TCommandLineFrameReader Split;
    // Feeding stops as soon as the state leaves frNeedMore, so the trailing text is never fed byte
    // by byte.
    for (std::size_t i = 0; i < Frame.size() && Split.State() == Split.frNeedMore; ++i)
        Split.Feed(&Frame[i], 1);
    EXPECT_EQ(Split.State(), Split.frComplete);
    EXPECT_EQ(Split.Text(), Text);

    TCommandLineFrameReader Whole;
    // Feed returns how many bytes it used: the four header bytes plus the text, without the
    // trailing text.
    EXPECT_EQ(Whole.Feed(Frame.data(), Frame.size()), FrameCommandLine(Text).size());

    const std::string Largest(TCommandLineFrameReader::MaxLength, 'a');
    TCommandLineFrameReader Fits;
    // Text of exactly MaxLength plus the four header bytes still completes.
    Fits.Feed(FrameCommandLine(Largest).data(), Largest.size() + 4);
    EXPECT_EQ(Fits.State(), Fits.frComplete);

    TCommandLineFrameReader TooLong;
    const std::string Over = FrameCommandLine(Largest + "a");
    // One byte over MaxLength: only the four header bytes are used, and the reader goes bad
    // without reading the body.
    EXPECT_EQ(TooLong.Feed(Over.data(), Over.size()), 4u);
    EXPECT_EQ(TooLong.State(), TooLong.frBad);
}

} // namespace
