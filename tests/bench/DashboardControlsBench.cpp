// What the dashboard's own controls cost: a full-screen gradient panel paint in each pattern
// (the main form's background repaints on every theme change and expose), a meter following
// the device frame by frame, and a lamp switched on and off.

#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "controls/qLED.h"

#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void GradientPanelPaint(benchmark::State& State)
{
    auto Panel = std::make_unique<TKPanelMvGrad>(nullptr);
    Panel->SetBounds(0, 0, 1024, 744);
    Panel->SetGradientStyle(static_cast<TGradientStyle>(State.range(0)));
    for (auto _ : State)
        Panel->Repaint();
}
BENCHMARK(GradientPanelPaint)->DenseRange(gsHorizontal, gsRectangle)->Unit(benchmark::kMillisecond);

void MeterPosition(benchmark::State& State)
{
    auto Meter = std::make_unique<TLEDMeter>(nullptr);
    int Position = 0;
    for (auto _ : State) {
        Position = (Position + 37) % 101;
        Meter->SetPosition(Position); // paints at once
    }
}
BENCHMARK(MeterPosition)->Unit(benchmark::kMicrosecond);

void LampSwitch(benchmark::State& State)
{
    auto Lamp = std::make_unique<TqLED>(nullptr);
    bool On = false;
    for (auto _ : State) {
        On = !On;
        Lamp->SetState(On ? lsON : lsOFF);
    }
}
BENCHMARK(LampSwitch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
