// A 1 MB rich text loaded into the notes control and saved again, as a card's notes or a file
// opened in the rich edit would be: the RTF reader and writer with the document between them.

#include "kx/KxRichEd.h"
#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// About 1 MB of RTF: paragraphs of Polish text in changing formats.
std::string MegabyteOfRtf()
{
    std::string Rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 "
                      "Verdana;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n";
    for (int i = 0; Rtf.size() < 1000000; ++i)
        Rtf += "\\pard\\li" + std::to_string(i % 720) + "\\plain\\f0\\fs20 Zapis zabiegu " +
               std::to_string(i) + ": {\\b pr\\'b9d} {\\cf1\\i \\'9fr\\'f3d\\'b3o} bez zmian, "
               "pacjent \\'bfadnych skarg nie zg\\'b3asza.\\par\r\n";
    return Rtf + "}";
}

void RichTextLoad(benchmark::State& State)
{
    TForm Form(nullptr);
    auto* Edit = new TKxRichEdit(&Form);
    const std::string Rtf = MegabyteOfRtf();
    for (auto _ : State) {
        TMemoryStream Stream;
        Stream.WriteBuffer(Rtf.data(), int(Rtf.size()));
        Stream.SetPosition(0);
        Edit->Lines()->SetFormat(sfRichText);
        Edit->Lines()->LoadFromStream(&Stream);
        benchmark::DoNotOptimize(Edit->TextLength());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Rtf.size()));
}
BENCHMARK(RichTextLoad)->Unit(benchmark::kMillisecond);

void RichTextSave(benchmark::State& State)
{
    TForm Form(nullptr);
    auto* Edit = new TKxRichEdit(&Form);
    const std::string Rtf = MegabyteOfRtf();
    TMemoryStream Source;
    Source.WriteBuffer(Rtf.data(), int(Rtf.size()));
    Source.SetPosition(0);
    Edit->Lines()->SetFormat(sfRichText);
    Edit->Lines()->LoadFromStream(&Source);
    for (auto _ : State) {
        TMemoryStream Stream;
        Edit->Lines()->SaveToStream(&Stream);
        benchmark::DoNotOptimize(Stream.Size());
    }
}
BENCHMARK(RichTextSave)->Unit(benchmark::kMillisecond);

// Notes of about Size bytes, one hit of "zabiegu" in each paragraph or, with LongParagraphs,
// paragraphs of about 10 kB with hits all along them. Wide 1 puts one character above U+FFFF
// first, so that every position after it counts differently from the document's own; Wide 2
// puts one in every sentence.
std::string Notes(std::size_t Size, bool LongParagraphs, int Wide)
{
    std::string Text = Wide == 1 ? "😀 " : "";
    for (int i = 0; Text.size() < Size; ++i) {
        Text += "Zapis zabiegu " + std::to_string(i) + ": pacjent skarg nie zgłasza.";
        if (Wide == 2)
            Text += " 😀";
        Text += !LongParagraphs || i % 200 == 199 ? "\r\n" : " ";
    }
    return Text;
}

// Replace-all over 100 kB and 1 MB of notes. Each search starts where the last replacement
// ended. The third argument shows the form, so the widget follows the edits.
void ReplaceAllHits(benchmark::State& State)
{
    TForm Form(nullptr);
    auto* Edit = new TKxRichEdit(&Form);
    Edit->SetBounds(0, 0, 400, 300);
    if (State.range(2) != 0)
        Form.Show();
    const std::string Text =
        Notes(std::size_t(State.range(0)), State.range(1) != 0, int(State.range(3)));
    TReplaceDialog* Dialog = Edit->ReplaceDialog("zabiegu", "zabiegów");
    Dialog->SetOptions(TFindOptions{frReplaceAll, frDown});
    for (auto _ : State) {
        State.PauseTiming();
        Edit->SetText(AnsiString(Text));
        State.ResumeTiming();
        Dialog->OnReplace(Dialog);
        benchmark::DoNotOptimize(Edit->TextLength());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(ReplaceAllHits)
    ->ArgNames({"bytes", "long_paragraphs", "shown", "wide"})
    ->Args({100000, 0, 0, 0})
    ->Args({1000000, 0, 0, 0})
    ->Args({100000, 1, 0, 0})
    ->Args({1000000, 1, 0, 0})
    ->Args({100000, 0, 1, 0})
    ->Args({1000000, 0, 1, 0})
    ->Args({100000, 0, 0, 1})
    ->Args({1000000, 0, 0, 1})
    ->Args({100000, 0, 0, 2})
    ->Args({1000000, 0, 0, 2})
    ->Unit(benchmark::kMillisecond);

// A thousand positions spread over the notes, each selected, read back and read at: the
// calls a find or a caret report makes, in notes with no, one or many characters above U+FFFF.
void PositionWalk(benchmark::State& State)
{
    TForm Form(nullptr);
    auto* Edit = new TKxRichEdit(&Form);
    Edit->SetText(AnsiString(Notes(std::size_t(State.range(0)), false, int(State.range(1)))));
    const int Length = Edit->TextLength();
    constexpr int Steps = 1000;
    for (auto _ : State) {
        for (int i = 0; i < Steps; ++i) {
            const int At = int(std::int64_t(Length) * i / Steps);
            Edit->SetSelection(At, At + 1, false);
            benchmark::DoNotOptimize(Edit->SelStart());
            benchmark::DoNotOptimize(Edit->GetTextRange(At, At + 1));
        }
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Steps);
}
BENCHMARK(PositionWalk)
    ->ArgNames({"bytes", "wide"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
