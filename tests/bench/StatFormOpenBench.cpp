// Click to first paint of the statistics form against a floor: a bare Qt window whose button
// opens a QDialog of the form's size and kinds of widgets (tools/floor, FloorWindow --dialog).
// Each process clicks several times; the first open (design, fonts and pictures met for the
// first time) and the later ones (the median of a process's repeated opens) are reported apart.
// The console has patient 001 on the dashboard, with treatments today and on earlier days, so
// the day chart the form opens on has blocks to draw. The programs run in turn, each first in
// its turn; the figures are the medians of the per-pair ratios (console / floor), so that a
// machine busy with other work slows both sides of a pair alike.
//
//   build/<kind>/tests/bench/StatFormOpenBench
//   VONTERAX_BEFORE=<older build>/tests/bench/StartupProbe <the line above>
//       also runs an older console (one that knows --stats) in the same rotation and reports
//       its ratios beside (before_first_x, before_repeat_x).

#include "platform/SysUtils.h"
#include "store/Data.h"
#include "tests/bench/ProbeRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ClicksPerProcess = 6;

// One treatment as the recorder leaves it: a sample a minute, section zabieg_<Number>.
std::string TreatmentRecord(int Number, TDateTime Start, const char* Type, int Minutes)
{
    std::string Prad;
    std::string Czas;
    for (int Minute = 1; Minute <= Minutes; ++Minute) {
        if (Minute > 1) {
            Prad += ',';
            Czas += ',';
        }
        Prad += std::to_string(100 + 37 * Minute % 900);
        Czas += ZeroPad(2, Minute).StdString();
        Czas += "00";
    }
    std::ostringstream Out;
    Out << "[zabieg_" << ZeroPad(3, Number).StdString() << "]\r\ngdz="
        << TimeToStr(Start).StdString() << "\r\ndat=" << DateToStr(Start).StdString()
        << "\r\nval=" << FloatToStr(Start).StdString() << "\r\ntyp=" << Type
        << "\r\nzak=60\r\npol=N\r\ndane_ind=1\r\nprad1=" << Prad << "\r\nczas1=" << Czas
        << "\r\nlcz=" << ZeroPad(2, Minutes).StdString() << "00\r\nsrd=0"
        << 100 + Number % 800 << "\r\nstat=ok\r\n";
    return Out.str();
}

// Today's treatments every hour from 7:00 to 19:00, and one a day on the sixty days before.
std::string PatientFile()
{
    const char* const Types[] = {"NF", "O", "SVU", "S", "PS"};
    const TDateTime Today = Date();
    std::string Text;
    int Number = 0;
    for (int Day = 60; Day >= 1; --Day, ++Number)
        Text += TreatmentRecord(Number + 1, Today - Day + EncodeTime(9, Day % 50, 0, 0),
                                Types[Number % 5], 15 + Day % 20);
    for (int Hour = 7; Hour <= 19; ++Hour, ++Number)
        Text += TreatmentRecord(Number + 1, Today + EncodeTime(Hour, 5 * (Hour % 6), 0, 0),
                                Types[Number % 5], 20 + Hour);
    return Text;
}

// A fresh 1024 x 768 probe folder that also holds the patient's treatments.
fs::path MakeWorkDir()
{
    const fs::path Dir = ProbeRun::MakeFolder("vonterax-stat", 1024, 768);
    fs::create_directory(Dir / "data");
    std::ofstream(Dir / "data" / "dane_001.ini", std::ios::binary) << PatientFile();
    return Dir;
}

// Runs Program with Mode and the click count in a fresh folder; its milliseconds per click,
// empty when it failed.
std::vector<double> RunClicks(const fs::path& Program, const char* Mode)
{
    const fs::path Dir = MakeWorkDir();
    const ProbeRun::TOutput Output =
        ProbeRun::Run(Dir, Program, {Mode, std::to_string(ClicksPerProcess)});
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
    std::vector<double> Ms;
    std::istringstream In(Output.Text);
    for (double Value; In >> Value;)
        Ms.push_back(Value);
    if (!Output.Ended || Ms.size() != ClicksPerProcess)
        return {};
    return Ms;
}

using ProbeRun::Median;

// The median of the opens after the first.
double Repeated(const std::vector<double>& Ms)
{
    return Median(std::vector<double>(Ms.begin() + 1, Ms.end()));
}

void ClickToFirstPaint(benchmark::State& State)
{
    const fs::path Console = ProbeRun::Beside("StartupProbe");
    const fs::path Floor = ProbeRun::Beside("FloorWindow");
    const char* const BeforePath = std::getenv("VONTERAX_BEFORE");
    const fs::path Before = BeforePath ? BeforePath : "";
    std::vector<double> FirstRatio, RepeatRatio, ConsoleFirst, FloorFirst, ConsoleRepeat,
        FloorRepeat, BeforeFirstRatio, BeforeRepeatRatio;
    int Turn = 0;
    for (auto _ : State) {
        // Each program comes first in turn, so none always starts on a cold or a warm cache.
        struct TRun
        {
            const fs::path* Program;
            const char* Mode;
            std::vector<double>* Ms;
        };
        std::vector<double> C, F, B;
        std::vector<TRun> Runs = {{&Console, "--stats", &C}, {&Floor, "--dialog", &F}};
        if (!Before.empty())
            Runs.push_back({&Before, "--stats", &B});
        std::rotate(Runs.begin(), Runs.begin() + Turn++ % Runs.size(), Runs.end());
        for (const TRun& Run : Runs)
            *Run.Ms = RunClicks(*Run.Program, Run.Mode);
        if (C.empty() || F.empty() || (!Before.empty() && B.empty())) {
            State.SkipWithError("a probe ended without reporting its clicks");
            return;
        }
        FirstRatio.push_back(C[0] / F[0]);
        RepeatRatio.push_back(Repeated(C) / Repeated(F));
        ConsoleFirst.push_back(C[0]);
        FloorFirst.push_back(F[0]);
        ConsoleRepeat.push_back(Repeated(C));
        FloorRepeat.push_back(Repeated(F));
        if (!Before.empty()) {
            BeforeFirstRatio.push_back(B[0] / F[0]);
            BeforeRepeatRatio.push_back(Repeated(B) / Repeated(F));
        }
    }
    if (!Before.empty()) {
        State.counters["before_first_x"] = Median(BeforeFirstRatio);
        State.counters["before_repeat_x"] = Median(BeforeRepeatRatio);
    }
    State.counters["first_x"] = Median(FirstRatio);
    State.counters["repeat_x"] = Median(RepeatRatio);
    State.counters["console_first_ms"] = Median(ConsoleFirst);
    State.counters["floor_first_ms"] = Median(FloorFirst);
    State.counters["console_repeat_ms"] = Median(ConsoleRepeat);
    State.counters["floor_repeat_ms"] = Median(FloorRepeat);
}

} // namespace

BENCHMARK(ClickToFirstPaint)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
