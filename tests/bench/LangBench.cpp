// Message lookups of the language translator, which every status line, lamp caption and
// graph label goes through (several a second while a treatment runs): a lookup on a language
// file of the shipped size, found and not found, against parsing that file once, which is what
// every lookup would cost if the file were read again on each call.

#include "components/Lang.h"

#include "platform/IniFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// 68 property paths and 80 messages, as large as the program's own language files.
std::string LanguageText()
{
    std::string Text = "[Translations]\r\n";
    for (int i = 0; i < 68; ++i)
        Text += "Form1.Label" + std::to_string(i) + ".Caption=Caption number " +
                std::to_string(i) + "\r\n";
    Text += "[Messages]\r\n";
    for (int i = 0; i < 80; ++i)
        Text += "Komunikat numer " + std::to_string(i) + " !=Message number " +
                std::to_string(i) + " !\r\n";
    return Text;
}

std::string LanguageFile()
{
    static const std::string Path = [] {
        const std::string File =
            (std::filesystem::temp_directory_path() / "langbench-english.lng").string();
        std::ofstream(File, std::ios::binary | std::ios::trunc) << LanguageText();
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    "langbench-english.lng");
        });
        return File;
    }();
    return Path;
}

void BM_TranslateFoundMessage(benchmark::State& State)
{
    TLanguage Language(nullptr);
    Language.SetLanguageFile(LanguageFile());
    const AnsiString Text = "Komunikat numer 79 !";
    for (auto _ : State)
        benchmark::DoNotOptimize(Language.TranslateUserMessage(Text));
}
BENCHMARK(BM_TranslateFoundMessage);

void BM_TranslateMissingMessage(benchmark::State& State)
{
    TLanguage Language(nullptr);
    Language.SetLanguageFile(LanguageFile());
    const AnsiString Text = "Brak transmisji !";
    for (auto _ : State)
        benchmark::DoNotOptimize(Language.TranslateUserMessage(Text));
}
BENCHMARK(BM_TranslateMissingMessage);

void BM_TranslateWithoutLanguage(benchmark::State& State)
{
    TLanguage Language(nullptr);
    const AnsiString Text = "Brak transmisji !";
    for (auto _ : State)
        benchmark::DoNotOptimize(Language.TranslateUserMessage(Text));
}
BENCHMARK(BM_TranslateWithoutLanguage);

// The parse alone, for comparison with a lookup that would read the file each time.
void BM_ParseLanguageFile(benchmark::State& State)
{
    const std::string Text = LanguageText();
    for (auto _ : State) {
        const TIniBuffer Parsed(Text);
        benchmark::DoNotOptimize(Parsed.ReadString("Messages", "Komunikat numer 79 !", ""));
    }
}
BENCHMARK(BM_ParseLanguageFile);

} // namespace

BENCHMARK_MAIN();
