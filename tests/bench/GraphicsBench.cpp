// Drawing figures of the canvas: a full-screen gradient panel painted as the dashboard paints
// its backgrounds (256 bands, then one copy to the control's image), text and a LED meter.

#include "platform/Graphics.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

namespace {

void GradientPanel(benchmark::State& State)
{
    TBitmap Buffer;
    Buffer.SetSize(1024, 744);
    TBitmap Screen;
    Screen.SetSize(1024, 744);
    for (auto _ : State) {
        TCanvas* Canvas = Buffer.Canvas();
        for (int i = 0; i < 256; ++i) {
            Canvas->Brush()->SetColor(TColor(RGB(0x80 - MulDiv(i, 0x80, 255), 0x80, 0)));
            Canvas->FillRect(Rect(0, MulDiv(i, 744, 256), 1024, MulDiv(i + 1, 744, 256)));
        }
        BitBlt(Screen.Canvas()->Handle(), 0, 0, 1024, 744, Canvas->Handle(), 0, 0, SRCCOPY);
    }
}
BENCHMARK(GradientPanel)->Unit(benchmark::kMillisecond);

void TextOutLabel(benchmark::State& State)
{
    TBitmap Buffer;
    Buffer.SetSize(300, 40);
    Buffer.Canvas()->Font()->SetName("Verdana");
    Buffer.Canvas()->Font()->SetSize(12);
    for (auto _ : State)
        Buffer.Canvas()->TextOut(2, 2, "Prąd zabiegu 12,34 mA");
}
BENCHMARK(TextOutLabel)->Unit(benchmark::kMicrosecond);

void LedMeterSegments(benchmark::State& State)
{
    TBitmap Buffer;
    Buffer.SetSize(143, 16);
    TCanvas* Canvas = Buffer.Canvas();
    for (auto _ : State)
        for (int i = 0; i < 20; ++i) {
            Canvas->Brush()->SetColor(i < 10 ? clLime : clGreen);
            Canvas->Rectangle(i * 7 + 1, 1, i * 7 + 9, 15);
        }
}
BENCHMARK(LedMeterSegments)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
