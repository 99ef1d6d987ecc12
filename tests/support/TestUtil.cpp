/*
 * Implements the general test helpers and the pseudo-terminal pair. TFileSizeLimit saves the
 * previous soft file size limit and SIGXFSZ handling in its constructor and puts both back in its
 * destructor. TPtyPair keeps only the master end open, in non-blocking mode, and lets the port
 * under test open the slave by its path. WaitFor drives the test host's event loop between checks
 * of its condition.
 */
#include "tests/support/TestUtil.h"

#include "platform/TestHost.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace TestUtil {

std::string WorkDir()
{
    // A working directory longer than the buffer gives an empty string.
    char Buffer[4096];
    return getcwd(Buffer, sizeof Buffer) ? std::string(Buffer) : std::string();
}

TFileSizeLimit::TFileSizeLimit(unsigned long long Bytes)
{
    // Growing past the limit raises SIGXFSZ, which would end the program; ignored, the
    // write fails instead.
    FKeptSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes and the hard limit stays, so setrlimit fails when Bytes exceeds
    // the hard limit.
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    FKept = Limit.rlim_cur;
    Limit.rlim_cur = rlim_t(Bytes);
    if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
        throw std::runtime_error("cannot limit the file size");
}

// Restores the soft limit first and then SIGXFSZ handling, the reverse of the constructor's order.
TFileSizeLimit::~TFileSizeLimit()
{
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = rlim_t(FKept);
    setrlimit(RLIMIT_FSIZE, &Limit);
    std::signal(SIGXFSZ, FKeptSignal);
}

bool HoldsNoData(const std::string& Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char Byte) { return Byte == '\0'; });
}

std::vector<std::string> FilesIn(const std::string& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string SourceDir()
{
    const char* Dir = std::getenv("VONTERAX_SOURCE_DIR");
    // The environment variable overrides the path fixed at build time.
    return Dir ? Dir : VONTERAX_BUILT_SOURCE_DIR;
}

// Each round pumps events and sleeps 1 ms. At the deadline the condition is checked once more, so
// a condition met during the last pump still counts.
bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout)
{
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= Deadline)
            return Condition();
        PumpTestEvents(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WriteFile(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Bytes;
}

std::string ReadFile(const std::string& Path)
{
    // A missing file inserts nothing into Text, so the result is empty.
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

TPtyPair::TPtyPair()
{
    int Slave = -1;
    char Name[256] = {};
    // Terminal settings and window size are left at the system defaults.
    if (::openpty(&FMaster, &Slave, Name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    ::close(Slave); // the port opens it by name
    // The slave's path stays valid after its descriptor is closed, because the master holds the
    // pair open.
    FPath = Name;
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

TPtyPair::~TPtyPair()
{
    CloseMaster();
}

void TPtyPair::Send(const std::string& Bytes)
{
    // A fatal assertion in a void helper returns from Send only; the calling test goes on after
    // the failure is recorded.
    ASSERT_EQ(::write(FMaster, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
}

std::string TPtyPair::Received(std::chrono::milliseconds Wait)
{
    std::string Bytes;
    pollfd Fd{FMaster, POLLIN, 0};
    // Wait applies to each chunk, not in total: the loop ends once the master is quiet for that
    // long or reports a hang-up without data.
    while (::poll(&Fd, 1, static_cast<int>(Wait.count())) > 0 && (Fd.revents & POLLIN)) {
        char Chunk[256];
        const ssize_t Got = ::read(FMaster, Chunk, sizeof Chunk);
        if (Got <= 0)
            break;
        Bytes.append(Chunk, static_cast<size_t>(Got));
    }
    return Bytes;
}

void TPtyPair::CloseMaster()
{
    // Setting FMaster to -1 means the destructor closes nothing after an explicit CloseMaster.
    if (FMaster >= 0)
        ::close(FMaster);
    FMaster = -1;
}

TLineAttrs TPtyPair::LineAttrs() const
{
    // A separate descriptor on the slave reads the settings the port left there; O_NOCTTY keeps
    // the test process from gaining a controlling terminal.
    const int Fd = ::open(FPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    TLineAttrs Attrs;
    ::ioctl(Fd, _IOR('T', 0x2A, TLineAttrs), &Attrs);
    ::close(Fd);
    return Attrs;
}

std::string AllBytes()
{
    std::string Bytes;
    for (int Byte = 0; Byte < 256; ++Byte)
        Bytes.push_back(static_cast<char>(Byte));
    return Bytes;
}

} // namespace TestUtil
