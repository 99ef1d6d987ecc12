// What the clock costs on its 450 ms tick: a tick whose second changed (two cells drawn) and
// one that finds nothing to draw, digital and analog.

#include "kx/KXClock.h"
#include "kx/KxTimer.h"

#include "platform/SysUtils.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TDateTime FakeNow = 0;

TDateTime FakeClock()
{
    return FakeNow;
}

void ClockTick(benchmark::State& State)
{
    SetNowFunction(FakeClock);
    FakeNow = EncodeTime(10, 20, 0, 0);
    auto Clock = std::make_unique<TKxClock>(nullptr);
    Clock->Timer()->SetEnabled(false);
    Clock->SetBounds(0, 0, 137, 120);
    Clock->SetShowMode(static_cast<TShowClock>(State.range(0)));
    const bool SecondChanges = State.range(1) != 0;
    Clock->Repaint();
    int Second = 0;
    for (auto _ : State) {
        if (SecondChanges)
            Second = (Second + 1) % 60; // never the minute: that redraws the hands or cells
        FakeNow = EncodeTime(10, 20, Word(Second), 0);
        Clock->TimerExpired(nullptr);
    }
    SetNowFunction(nullptr);
}
BENCHMARK(ClockTick)
    ->ArgsProduct({{scDigital, scAnalog}, {0, 1}})
    ->ArgNames({"analog", "second"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
