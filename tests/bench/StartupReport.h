// What a start-up probe writes on its standard output once its window is first painted: the
// monotonic clock then (nanoseconds) and the peak resident memory so far (VmHWM, kB). The
// parent subtracts its own clock from the start of the child, so exec and loading count.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace StartupReport {

inline long long NowNs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return Now.tv_sec * 1000000000LL + Now.tv_nsec;
}

inline long PeakKb()
{
    long Kb = -1;
    if (FILE* Status = std::fopen("/proc/self/status", "r")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status))
            if (std::strncmp(Line, "VmHWM:", 6) == 0)
                Kb = std::atol(Line + 6);
        std::fclose(Status);
    }
    return Kb;
}

// Reports and ends the process at once: tearing the window down is no part of start-up.
[[noreturn]] inline void ReportAndExit()
{
    const long long Painted = NowNs();
    std::printf("%lld %ld\n", Painted, PeakKb());
    std::fflush(stdout);
    _exit(0);
}

} // namespace StartupReport
