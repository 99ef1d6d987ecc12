// The pulse view's cost, offscreen, on the 1024 x 768 dashboard: one phase of the chain (the
// five phases taken in turn, as the timers run them) for each waveform, with the current
// changing every period so that the pulses differ in height. A phase pumps pending messages
// as the chain does, so the form's repaint of the picture is counted too.
//
//   build/<kind>/tests/bench/PulseViewBench

#include "console/Oscyloskop.h"
#include "platform/Timer.h"
#include "tests/bench/DashboardBench.h"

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

} // namespace

BENCHMARK(OnePhase)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond)->MinTime(2);

int main(int argc, char** argv)
{
    return DashboardBench::Main(argc, argv, StopGraphAndWatchdog);
}
