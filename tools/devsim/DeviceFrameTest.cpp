/*
 * Checks the frame coding in DeviceFrame.h against hand-built tables, then runs the built
 * simulator as a child process. The process tests spawn the DEVSIM binary with --link under the
 * temporary folder and retry until the link appears. They then read or replace the link and wait
 * for the child to exit before they check its status and what became of the link.
 */
#include "tools/devsim/DeviceFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

using Devsim::DecodeCurrent;

TEST(DeviceFrame, DecodesBothCurrentCodings)
{
    // Fine codes count steps of two thirds of 0.1 mA: 0x85 is 5 codes past 0x80, so Steps is 10
    // and the current is 10*3 + 3*1 = 33; 0xFF gives Steps 254 and 10*84 + 3*2 = 846.
    const std::pair<int, int> Rows[] = {{0x00, 0},    {0x01, 100}, {0x3E, 6200}, {0x3F, 6300},
                                        {0x80, 0},    {0x81, 6},   {0x82, 13},   {0x83, 20},
                                        {0x84, 26},   {0x85, 33},  {0xDD, 620},  {0xDE, 626},
                                        {0xFF, 846}};
    for (const auto& [Code, Current] : Rows) {
        SCOPED_TRACE(Code);
        EXPECT_EQ(DecodeCurrent(static_cast<uint8_t>(Code)), Current);
    }
}

TEST(DeviceFrame, EncodesTheNearestCodeOfTheChosenCoding)
{
    // The round trip holds because decoded fine values rise strictly with the code, each step by 6
    // or 7, so the exact value is the only one at distance zero.
    for (int Code = 0x80; Code <= 0xFF; ++Code) // every fine value has its own code
        EXPECT_EQ(Devsim::FineCode(DecodeCurrent(static_cast<uint8_t>(Code))), Code);
    EXPECT_EQ(Devsim::FineCode(14), 0x82);     // 0.14 mA: nearest is 0.13
    // (1549 + 50) / 100 gives 15; 1550 reaches 1600 / 100 = 16.
    EXPECT_EQ(Devsim::WholeCode(1549), 15);
    EXPECT_EQ(Devsim::WholeCode(1550), 16);
    EXPECT_EQ(Devsim::WholeCode(20000), 0x7F); // beyond the byte: the largest whole code
    // 0xCB is 75 codes past 0x80: Steps 150 decodes to exactly 500.
    EXPECT_EQ(Devsim::EncodeCurrent(500, false, Devsim::TCoding::Auto), 0xCB); // 6 mA: fine
    EXPECT_EQ(Devsim::EncodeCurrent(500, true, Devsim::TCoding::Auto), 5);     // 60 mA: whole
    EXPECT_EQ(Devsim::EncodeCurrent(500, true, Devsim::TCoding::Fine), 0xCB);
}

TEST(DeviceFrame, PlacesEveryFieldInItsBits)
{
    struct TRow
    {
        Devsim::TDeviceState State;
        std::array<uint8_t, 6> Bytes;
    };
    Devsim::TDeviceState Idle;
    Idle.Mode = 0;
    Idle.ShowCurrent = false;
    Devsim::TDeviceState Busy;
    Busy.Mode = 5;
    Busy.HighRange = true;
    Busy.Reverse = true;
    Busy.ShowCurrent = true;
    Busy.Limit = true;
    Busy.MinusToggle = true;
    Busy.PlusToggle = true;
    Busy.Stop = true;
    Busy.Tick = true;
    Busy.Bios = 7;
    Busy.CurrentCode = 0x3E;
    Busy.SetMinutes = 255;
    Devsim::TDeviceState Some;
    Some.Mode = 3;
    Some.PlusToggle = true;
    Some.Bios = 2;
    Some.CurrentCode = 0x85;
    Some.SetMinutes = 20;
    // Busy's second status byte is 5|0x08|0x10|0x20|0x40 = 0x7D and its third is 0x0F|(7 << 5) =
    // 0xEF; Some keeps ShowCurrent on by default, giving 3|0x20 = 0x23, and has 0x02|(2 << 5) =
    // 0x42, with 20 minutes as 0x14.
    const TRow Rows[] = {
        {Idle, {0x37, 0x58, 0x00, 0x00, 0x80, 0x00}},
        {Busy, {0x37, 0x58, 0x7D, 0xEF, 0x3E, 0xFF}},
        {Some, {0x37, 0x58, 0x23, 0x42, 0x85, 0x14}},
    };
    for (const TRow& Row : Rows)
        EXPECT_EQ(Devsim::EncodeFrame(Row.State), Row.Bytes);
}

namespace
{
// Sends the child's standard output to /dev/null and returns its pid, or 0 when the spawn fails;
// DEVSIM is the binary's path as the build defines it.
pid_t StartDevsim(const std::string& Link, const char* Scenario)
{
    const char* Args[] = {DEVSIM, "--quiet", "--link", Link.c_str(), "--do", Scenario, nullptr};
    pid_t Child = 0;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&Child, DEVSIM, &Actions, nullptr, const_cast<char**>(Args), environ) != 0)
        Child = 0;
    posix_spawn_file_actions_destroy(&Actions);
    return Child;
}
} // namespace

// The simulator itself on a pseudo-terminal: faults and frames come out as the scenario says.
TEST(Devsim, SendsTheScenarioWithItsFaults)
{
    namespace fs = std::filesystem;
    const fs::path Link = fs::temp_directory_path() / ("devsim-test-" + std::to_string(getpid()));
    const std::string LinkText = Link.string();
    // The first pause keeps the line silent while the test opens the link. At 20 fps the period is
    // 50 ms, so the 200 ms wait sends four frames, and garbage, badsync and split all act on the
    // first of them. In the 60 mA range, current 1500 is coded whole as 15 (0x0F), and mode S with
    // the range and display bits gives 0x2C.
    const pid_t Child = StartDevsim(LinkText, "pause 400ms; fps 20; mode S; range 60; current 1500; "
                                              "garbage 3; badsync; split; wait 200ms; pause 300ms");
    ASSERT_NE(Child, 0);

    // Tries for about two seconds, since the link exists only once the child has made its
    // pseudo-terminal.
    int Fd = -1;
    for (int Try = 0; Try < 200 && Fd < 0; ++Try) {
        Fd = ::open(LinkText.c_str(), O_RDWR | O_NOCTTY);
        if (Fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(Fd, 0);
    std::string Bytes;
    pollfd Poll{Fd, POLLIN, 0};
    // Reads until the line is quiet for 3 s or reading ends, as it does after the simulator has
    // closed its end.
    while (::poll(&Poll, 1, 3000) > 0) {
        char Chunk[256];
        const ssize_t Got = ::read(Fd, Chunk, sizeof Chunk);
        if (Got <= 0)
            break;
        Bytes.append(Chunk, static_cast<size_t>(Got));
    }
    ::close(Fd);
    int Status = 0;
    ::waitpid(Child, &Status, 0);

    EXPECT_EQ(WEXITSTATUS(Status), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Link))); // removed at the end
    const std::string Good("7X\x2C\x00\x0F\x00", 6);
    const std::string Bad("7Y\x2C\x00\x0F\x00", 6);
    // The three random bytes come first and are skipped; then comes the frame with the wrong sync
    // byte and three good ones, and the split frame arrives whole in the byte stream.
    ASSERT_EQ(Bytes.size(), 3 + 4 * 6u);
    EXPECT_EQ(Bytes.substr(3), Bad + Good + Good + Good);
}

// A link that another simulator has taken over since is not ours to remove at the end.
TEST(Devsim, LeavesALinkTakenOverByAnotherAlone)
{
    namespace fs = std::filesystem;
    const fs::path Link = fs::temp_directory_path() / ("devsim-taken-" + std::to_string(getpid()));
    // The child only waits, so the link is replaced while it runs and differs from its own when
    // the child ends.
    const pid_t Child = StartDevsim(Link.string(), "wait 500ms");
    ASSERT_NE(Child, 0);
    for (int Try = 0; Try < 200 && !fs::exists(Link); ++Try)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(Link));
    const fs::path Other = Link.string() + ".other";
    // Making the new link under another name and renaming it over Link replaces it in one step, so
    // the path never goes missing.
    fs::create_symlink("/dev/null", Other);
    fs::rename(Other, Link);

    int Status = 0;
    ::waitpid(Child, &Status, 0);
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(Link)));
    EXPECT_EQ(fs::read_symlink(Link), "/dev/null");
    fs::remove(Link);
}
