// A 1 MB rich text loaded into the notes control and saved again, as a card's notes or a file
// opened in the rich edit would be: the RTF reader and writer with the document between them.

#include "kx/KxRichEd.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Rtf.h"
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

// The same 1 MB read into a notes control on its own form: with Shown the form is shown
// first, so the view lays the text out as it comes; without, the form is shown after the load
// and the view lays it out when it attaches. Each time a new form, as a card opened anew.
void RichTextLoadThenShow(benchmark::State& State)
{
    const bool ShownFirst = State.range(0) != 0;
    const std::string Rtf = MegabyteOfRtf();
    for (auto _ : State) {
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 600, 500);
        auto* Edit = new TKxRichEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(80, 20, 409, 225);
        if (ShownFirst) {
            Form.Show();
            Application->ProcessMessages();
        }
        TMemoryStream Stream;
        Stream.WriteBuffer(Rtf.data(), int(Rtf.size()));
        Stream.SetPosition(0);
        Edit->Lines()->SetFormat(sfRichText);
        Edit->Lines()->LoadFromStream(&Stream);
        benchmark::DoNotOptimize(Edit->Lines()->Count());
        if (!ShownFirst)
            Form.Show();
        Application->ProcessMessages();
        benchmark::DoNotOptimize(Edit->TextLength());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Rtf.size()));
}
BENCHMARK(RichTextLoadThenShow)
    ->ArgNames({"shown_first"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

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

// A document whose every run has its own font and colours, saved as RTF: the writer looks
// each run's font and colours up in its tables.
void RichTextSaveManyFonts(benchmark::State& State)
{
    const int Runs = int(State.range(0));
    TRtfDocument Document;
    Document.Paragraphs.resize(1);
    for (int i = 0; i < Runs; ++i) {
        TRtfRun Run;
        Run.Text = "Zapis " + std::to_string(i);
        Run.Format.Face = "Font " + std::to_string(i);
        Run.Format.AutoColor = false;
        Run.Format.Color = std::uint32_t(i);
        Run.Format.AutoBackColor = false;
        Run.Format.BackColor = std::uint32_t(0xFFFFFF - i);
        Document.Paragraphs[0].Runs.push_back(Run);
    }
    for (auto _ : State)
        benchmark::DoNotOptimize(WriteRtf(Document));
    State.SetItemsProcessed(int64_t(State.iterations()) * Runs);
}
BENCHMARK(RichTextSaveManyFonts)
    ->ArgNames({"runs"})
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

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

// A card's note of about 1 MB: one line without a blank (a pasted run of characters), or
// 8,000 lines with a URL each.
enum TNoteKind { nkLongWord, nkUrlLines };

std::string NoteText(int Kind)
{
    std::string Text;
    if (Kind == nkLongWord) {
        while (Text.size() < 1000000)
            Text += "Kontrolazabieguzaz\xC3\xB3\xC5\x82\xC4\x87g\xC4\x99\xC5\x9Bl\xC4\x85"
                    "ja\xC5\xBA\xC5\x84";
        return Text;
    }
    for (int i = 0; i < 8000; ++i)
        Text += "Wizyta " + std::to_string(i) + ": wyniki bada\xC5\x84 na http://example.pl/"
                "pacjent/" + std::to_string(i) + "/wyniki do sprawdzenia, kontrola za tydzie"
                "\xC5\x84.\r\n";
    return Text;
}

// The notes box as the card shows it.
struct TNoteBox
{
    TNoteBox()
    {
        Form.SetBounds(0, 0, 600, 500);
        Edit = new TKxRichEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(80, 20, 409, 225);
        Form.Show();
        Application->ProcessMessages();
    }
    // The note's lines set as the card sets them, and shown.
    void Load(const AnsiString& CommaText)
    {
        Edit->Lines()->SetCommaText(CommaText);
        Application->ProcessMessages();
    }

    TForm Form{nullptr};
    TKxRichEdit* Edit = nullptr;
};

AnsiString NoteCommaText(int Kind)
{
    TStringList Lines;
    Lines.SetText(AnsiString(NoteText(Kind)));
    return Lines.CommaText();
}

void NoteLoad(benchmark::State& State)
{
    TNoteBox Box;
    const AnsiString CommaText = NoteCommaText(int(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        Box.Load("");
        State.ResumeTiming();
        Box.Load(CommaText);
        benchmark::DoNotOptimize(Box.Edit->TextLength());
    }
}
BENCHMARK(NoteLoad)
    ->ArgNames({"url_lines"})
    ->Arg(nkLongWord)
    ->Arg(nkUrlLines)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// One key typed in the middle of the note, or one deleted there with Backspace, until the box
// has shown the change.
void NoteKeystroke(benchmark::State& State)
{
    TNoteBox Box;
    Box.Load(NoteCommaText(int(State.range(0))));
    const bool Typing = State.range(1) != 0;
    const int Middle = Box.Edit->TextLength() / 2;
    Box.Edit->SetFocus();
    Box.Edit->SetSelection(Middle, Middle, true);
    Application->ProcessMessages();
    for (auto _ : State) {
        if (!Typing) {
            State.PauseTiming();
            PressKey(Box.Edit, 'X', TShiftState(), "x");
            Application->ProcessMessages();
            State.ResumeTiming();
        }
        PressKey(Box.Edit, Typing ? Word('X') : Word(VK_BACK), TShiftState(),
                 Typing ? "x" : "\b");
        Application->ProcessMessages();
        if (Typing) {
            State.PauseTiming();
            PressKey(Box.Edit, VK_BACK, TShiftState(), "\b");
            Application->ProcessMessages();
            State.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(Box.Edit->TextLength());
}
BENCHMARK(NoteKeystroke)
    ->ArgNames({"url_lines", "typing"})
    ->Args({nkLongWord, 1})
    ->Args({nkLongWord, 0})
    ->Args({nkUrlLines, 1})
    ->Args({nkUrlLines, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
