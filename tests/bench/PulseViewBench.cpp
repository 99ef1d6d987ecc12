// The pulse view's cost, offscreen, on the 1024 x 768 dashboard: one phase of the chain (the
// five phases taken in turn, as the timers run them) for each waveform, with the current
// changing every period so that the pulses differ in height. A phase pumps pending messages
// as the chain does, so the form's repaint of the picture is counted too. Then the chain as
// its own timers run it at a steady current: how often the main thread wakes, and the CPU;
// and one step of the trend graph.
//
//   build/<kind>/tests/bench/PulseViewBench

#include "console/Oscyloskop.h"
#include "console/Wykres.h"
#include "platform/ExtCtrls.h"
#include "platform/Timer.h"
#include "tests/bench/DashboardBench.h"

#include <chrono>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

// Only the phases the benchmark runs: no graph, and no watchdog, whose link-lost reset would
// take the waveform away in the middle of a run.
void StopGraphAndWatchdog()
{
    Form1->Timer6->SetEnabled(false);
    Form1->Timer8->SetEnabled(false);
}

void StopChain()
{
    for (TTimer* Timer :
         {Form1->Timer10, Form1->Timer11, Form1->Timer12, Form1->Timer2, Form1->Timer3})
        Timer->SetEnabled(false);
}

void OnePhase(benchmark::State& State)
{
    void (*const Steps[])() = {ScopeStep1, ScopeStep2, ScopeStep3, ScopeStep4, ScopeStep5};
    WaveType = static_cast<int>(State.range(0));
    HighRange = true;
    PolarityNormal = true;
    ClearScopeHistory();
    StopChain();
    int Phase = 0;
    for (auto _ : State) {
        if (Phase == 0)
            LiveCurrent = 1000 + (LiveCurrent + 700) % 4000;
        Steps[Phase]();
        StopChain();
        Phase = (Phase + 1) % 5;
    }
    // Phases run back to back here, so a phase the screen would not show in time is skipped:
    // PS's phases all come sooner than a screen update, and its figure is mostly such skips.
    const char* const Names[] = {"NF", "O", "SVU", "S", "PS (mostly skipped)"};
    State.SetLabel(Names[WaveType - 1]);
}

double CpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
           (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Times the main thread has gone to sleep waiting: each one ends in a wake-up.
long MainThreadSleeps()
{
    std::ifstream Status("/proc/thread-self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(Line.substr(Line.find(':') + 1));
    return 0;
}

// The chain on its timers for three seconds at a steady 15 mA, the event loop waiting between
// phases as the program's does.
void LiveChain(benchmark::State& State)
{
    WaveType = static_cast<int>(State.range(0));
    HighRange = true;
    PolarityNormal = true;
    LiveCurrent = 1500;
    ClearScopeHistory();
    StopChain();
    InitScope(Form1->Image4->Left(), Form1->Image4->Top());
    const auto RunFor = [](std::chrono::milliseconds Span) {
        const auto End = std::chrono::steady_clock::now() + Span;
        while (std::chrono::steady_clock::now() < End)
            Application->HandleMessage();
    };
    RunFor(std::chrono::milliseconds(500)); // the plot fills and the grid settles
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const double CpuStart = CpuSeconds();
        const long SleepsStart = MainThreadSleeps();
        RunFor(std::chrono::seconds(3));
        const double Wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.SetIterationTime(Wall);
        State.counters["wakeups_per_s"] = (MainThreadSleeps() - SleepsStart) / Wall;
        State.counters["cpu_percent_of_a_core"] = (CpuSeconds() - CpuStart) / Wall * 100;
    }
    StopChain();
    const char* const Names[] = {"NF", "O", "SVU", "S", "PS"};
    State.SetLabel(Names[WaveType - 1]);
}

// One step of the trend graph as its timer takes it, the current changing every step, with
// the repaint it asks for.
void TrendStep(benchmark::State& State)
{
    WaveType = 1;
    HighRange = true;
    for (auto _ : State) {
        LiveCurrent = 1000 + (LiveCurrent + 700) % 4000;
        PlotTrendPoint();
        Application->ProcessMessages();
    }
}

} // namespace

BENCHMARK(TrendStep)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(OnePhase)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(LiveChain)
    ->DenseRange(1, 5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return DashboardBench::Main(argc, argv, StopGraphAndWatchdog);
}
