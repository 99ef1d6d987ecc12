/*
 * Runs the real vonterax binary as a child process while this test process holds the
 * single-instance claim. It then checks three things: the child handed its command line to the
 * claim holder, exited with 0, and wrote nothing into its working folder. Both sides find the
 * claim through XDG_RUNTIME_DIR, so the test sets it before claiming and passes the same value to
 * the child.
 */
#include "platform/InstanceLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

using TestUtil::TChildProcess;
using TestUtil::WorkDir;

namespace {

// A second console started while one runs: this test plays the running one (it holds the
// program's claim), the real program is the second.
TEST(Vonterax, SecondStartHandsOverItsCommandLineAndLeavesItsFolderUntouched)
{
    const std::string Program =
        std::filesystem::canonical(std::string(std::getenv("VONTERAX_BINARY_DIR")) + "/vonterax")
            .string();
    const std::string Runtime = WorkDir() + "/run";
    const std::string Folder = WorkDir() + "/second";
    ASSERT_EQ(mkdir(Runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Folder.c_str(), 0700), 0);
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1), 0);

    TInstanceLock Running;
    std::string Received;
    Running.OnCommandLine = [&](const std::string& Text, const std::function<void()>&) {
        Received = Text;
    };
    // The claim must succeed as first before the child starts; otherwise the child would become
    // the first instance itself.
    ASSERT_EQ(Running.Claim(Program), TInstanceLock::icFirst);
    ASSERT_TRUE(Running.Held());

    TChildProcess Second(Program, {"x", "y"}, Folder, {"XDG_RUNTIME_DIR=" + Runtime},
                         WorkDir() + "/second.err");
    ASSERT_TRUE(Second.WaitForExit());
    EXPECT_EQ(Second.ExitCode(), 0);
    // The handed-over text is the program path followed by each argument, all joined by single
    // spaces.
    EXPECT_EQ(Received, Program + " x y");
    EXPECT_TRUE(std::filesystem::is_empty(Folder)) << "no konf.ini, no data folder";
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
