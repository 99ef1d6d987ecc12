// Drawing figures of the canvas: a full-screen gradient panel painted as the dashboard paints
// its backgrounds (256 bands, then one copy to the control's image), text, an auto-sized
// label whose caption changes, a font asked for by its cell height, and a LED meter.

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

// A value label as the frame handler updates it: each new caption is measured for the label's
// size; the values come round again, so after the first round every size is known.
void LabelCaptionChange(benchmark::State& State)
{
    auto Label = std::make_unique<TLabel>(nullptr);
    Label->SetAutoSize(true);
    Label->Font()->SetName("Verdana");
    Label->Font()->SetSize(12);
    std::vector<AnsiString> Values;
    for (int i = 0; i < 100; ++i)
        Values.push_back(("Prąd " + std::to_string(i / 10) + "," + std::to_string(i % 10) +
                          " mA")
                             .c_str());
    std::size_t Next = 0;
    for (auto _ : State) {
        Label->SetCaption(Values[Next]);
        Next = (Next + 1) % Values.size();
    }
}
BENCHMARK(LabelCaptionChange)->Unit(benchmark::kMicrosecond);

// A digital clock fits its font to its window: the font is asked for by cell height, 1000
// pixels to measure a sample. Once per face and height in a process, so one cold round.
void FontByCellHeight(benchmark::State& State)
{
    const TFontStyles Styles[] = {TFontStyles(), TFontStyles() << fsBold};
    for (auto _ : State) {
        TBitmap Measure;
        TFont* Font = Measure.Canvas()->Font();
        for (const char* Name : {"Verdana", "DejaVu Sans Mono", "Times New Roman"})
            for (const TFontStyles& Style : Styles) {
                Font->SetName(Name);
                Font->SetStyle(Style);
                Font->SetHeight(1000);
                benchmark::DoNotOptimize(Measure.Canvas()->TextWidth("88888"));
            }
    }
}
BENCHMARK(FontByCellHeight)->Iterations(1)->Unit(benchmark::kMillisecond);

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
