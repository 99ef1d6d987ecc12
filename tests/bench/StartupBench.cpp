// Start-up of the console against a floor program (a bare Qt Widgets window of 150 labels),
// offscreen at two screen sizes: time from starting the process to its first painted window,
// and peak memory then. The programs run in turn, each first in its turn, and
// the figures are the medians of the per-pair ratios (console / floor), so that a machine
// busy with other work slows both sides of a pair alike.
//
//   build/<kind>/tests/bench/StartupBench
//   VONTERAX_BEFORE=<older build>/tests/bench/StartupProbe build/<kind>/tests/bench/StartupBench
//       also runs an older console in the same rotation and reports its ratios beside
//       (before_paint_x, before_peak_x), so a change is judged by before and after in one run.

#include "tests/bench/ProbeRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TStart
{
    double Ms = 0;
    double PeakMb = 0;
};

TStart RunProbe(const fs::path& Program, int Width, int Height)
{
    const fs::path Dir = ProbeRun::MakeFolder("vonterax-start", Width, Height);
    long long Started = 0;
    const ProbeRun::TOutput Output = ProbeRun::Run(Dir, Program, {}, &Started);
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
    long long Painted = 0;
    long PeakKb = 0;
    if (std::sscanf(Output.Text.c_str(), "%lld %ld", &Painted, &PeakKb) != 2)
        return {};
    return {(Painted - Started) / 1e6, PeakKb / 1024.0};
}

using ProbeRun::Median;

void StartToFirstPaint(benchmark::State& State)
{
    const int Width = static_cast<int>(State.range(0));
    const int Height = static_cast<int>(State.range(1));
    const fs::path Console = ProbeRun::Beside("StartupProbe");
    const fs::path Floor = ProbeRun::Beside("FloorWindow");
    const char* const BeforePath = std::getenv("VONTERAX_BEFORE");
    const fs::path Before = BeforePath ? BeforePath : "";
    std::vector<double> TimeRatio, MemRatio, ConsoleMs, FloorMs, ConsoleMb, FloorMb;
    std::vector<double> BeforeTimeRatio, BeforeMemRatio;
    int Turn = 0;
    for (auto _ : State) {
        // Each program comes first in turn, so none always starts on a cold or a warm cache.
        std::vector<std::pair<const fs::path*, TStart*>> Runs;
        TStart C, F, B;
        Runs.push_back({&Console, &C});
        Runs.push_back({&Floor, &F});
        if (!Before.empty())
            Runs.push_back({&Before, &B});
        std::rotate(Runs.begin(), Runs.begin() + Turn++ % Runs.size(), Runs.end());
        for (auto& [Program, Result] : Runs)
            *Result = RunProbe(*Program, Width, Height);
        if (C.Ms <= 0 || F.Ms <= 0 || (!Before.empty() && B.Ms <= 0)) {
            State.SkipWithError("a probe ended without reporting its first paint");
            return;
        }
        TimeRatio.push_back(C.Ms / F.Ms);
        MemRatio.push_back(C.PeakMb / F.PeakMb);
        ConsoleMs.push_back(C.Ms);
        FloorMs.push_back(F.Ms);
        ConsoleMb.push_back(C.PeakMb);
        FloorMb.push_back(F.PeakMb);
        if (!Before.empty()) {
            BeforeTimeRatio.push_back(B.Ms / F.Ms);
            BeforeMemRatio.push_back(B.PeakMb / F.PeakMb);
        }
    }
    if (!Before.empty()) {
        State.counters["before_paint_x"] = Median(BeforeTimeRatio);
        State.counters["before_peak_x"] = Median(BeforeMemRatio);
    }
    State.counters["paint_x"] = Median(TimeRatio);
    State.counters["peak_x"] = Median(MemRatio);
    State.counters["console_ms"] = Median(ConsoleMs);
    State.counters["floor_ms"] = Median(FloorMs);
    State.counters["console_MB"] = Median(ConsoleMb);
    State.counters["floor_MB"] = Median(FloorMb);
}

} // namespace

BENCHMARK(StartToFirstPaint)
    ->Args({1024, 768})
    ->Args({1920, 1080})
    ->Iterations(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
