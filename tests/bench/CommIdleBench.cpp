// CPU time of the serial component's event thread: with the port open and idle, while frames
// arrive ten times a second, and after the device was unplugged (pseudo-terminal master
// closed). Reports the share of one core each; the goal is well under 1 %.
//
//   build/<kind>/tests/bench/CommIdleBench [seconds per phase, default 10]

#include "components/Comm.h"
#include "platform/Application.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lists the process's thread ids from /proc/self/task, skipping the "." and ".." entries;
// comparing the set before and after Open is how main finds the thread the port starts.
std::set<std::string> ThreadIds()
{
    std::set<std::string> Ids;
    if (DIR* Dir = opendir("/proc/self/task")) {
        while (const dirent* Entry = readdir(Dir))
            if (Entry->d_name[0] != '.')
                Ids.insert(Entry->d_name);
        closedir(Dir);
    }
    return Ids;
}

// CPU time of one thread in seconds (the scheduler's nanosecond count).
double ThreadCpu(const std::string& Id)
{
    // The first field of schedstat is the thread's time on a CPU in nanoseconds; if the thread is
    // gone the file fails to open and the read leaves 0.
    std::ifstream In("/proc/self/task/" + Id + "/schedstat");
    unsigned long long Nanoseconds = 0;
    In >> Nanoseconds;
    return Nanoseconds / 1e9;
}

// User plus system time of every thread of the process, in seconds, to set the event thread's
// share beside the whole.
double ProcessCpu()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_utime.tv_usec / 1e6 + Usage.ru_stime.tv_sec +
           Usage.ru_stime.tv_usec / 1e6;
}

// Runs the main loop for Seconds, as the console's main thread would.
void RunMainLoop(double Seconds)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Takes both CPU counters before and after Run and divides the differences by the nominal phase
// length Seconds, not by measured wall time: for example 5 ms of event-thread time over 10 s
// prints 0.0500 %.
void Report(const char* Phase, const std::string& Worker, double Seconds,
            const std::function<void()>& Run)
{
    const double WorkerBefore = ThreadCpu(Worker);
    const double ProcessBefore = ProcessCpu();
    Run();
    const double WorkerUsed = ThreadCpu(Worker) - WorkerBefore;
    const double ProcessUsed = ProcessCpu() - ProcessBefore;
    std::printf("%-34s event thread %8.3f ms = %6.4f %% of a core   (whole process %6.3f %%)\n",
                Phase, WorkerUsed * 1e3, 100 * WorkerUsed / Seconds, 100 * ProcessUsed / Seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    const double Seconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    int Master = -1;
    int Slave = -1;
    char Name[256] = {};
    if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
        return 1;
    // Only the slave's name is needed, as the component opens the port by that name; the master
    // stays open as the device end.
    close(Slave);

    TComm Comm(nullptr);
    Comm.SetDeviceName(Name);
    std::atomic<int> Errors{0};
    long Bytes = 0;
    Comm.OnError = TCommErrorEvent([&](TObject*, int) { ++Errors; });
    // Reads everything announced so the port's input does not fill; Bytes adds what Read actually
    // returned.
    Comm.OnRxChar = TCommRxCharEvent([&](TObject*, DWORD Count) {
        std::string Buffer(Count, '\0');
        Bytes += Comm.Read(Buffer.data(), Count);
    });
    const std::set<std::string> Before = ThreadIds();
    Comm.Open();
    std::string Worker;
    // Any thread that appears after Open is taken for the event thread; if more than one appears,
    // the last in the set's string order wins.
    for (const std::string& Id : ThreadIds())
        if (!Before.count(Id))
            Worker = Id;
    if (!Comm.Enabled() || Worker.empty()) {
        std::fprintf(stderr, "could not open %s or find its event thread\n", Name);
        return 1;
    }
    std::printf("port %s, event thread %s, %.0f s per phase\n", Name, Worker.c_str(), Seconds);

    Report("open, idle", Worker, Seconds, [&] { RunMainLoop(Seconds); });

    Report("open, 10 frames a second", Worker, Seconds, [&] {
        std::atomic<bool> Stop{false};
        std::thread Device([&] {
            while (!Stop) {
                // One 6-byte frame every 100 ms, about 60 bytes a second; a failed or short write
                // is not retried.
                [[maybe_unused]] const ssize_t Ignored = write(Master, "7X\x21\x08\x0F\x14", 6);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        RunMainLoop(Seconds);
        Stop = true;
        Device.join();
    });
    std::printf("%34s %ld bytes received\n", "", Bytes);

    close(Master); // the cable is pulled
    // Waits up to 5 s, in 50 ms slices of the main loop, for the hang-up to be reported, so the
    // third phase measures the state after the error rather than the error itself.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Errors == 0 && std::chrono::steady_clock::now() < Deadline)
        RunMainLoop(0.05);
    std::printf("%34s hang-up reported %d time(s)\n", "", Errors.load());
    Report("unplugged (master closed)", Worker, Seconds, [&] { RunMainLoop(Seconds); });
    std::printf("%34s hang-up reported %d time(s) in all\n", "", Errors.load());
    Comm.Close();
    return 0;
}
