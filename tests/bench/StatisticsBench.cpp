// The statistics readers on a patient of many years: 10,000 treatments, one a day from 1999,
// 300 samples each (about 28 MB), and on one of a single year. Warm: the file already parsed;
// cold: right after an outside change, so each view parses the file again. The generator's
// bytes are checked against the real recorder's on three records before anything is measured.
// Then the same through the statistics form on the main form: each view as a click draws it,
// and the opening of the form (which draws the day).

#include "store/Data.h"

#include "console/Interface.h"
#include "console/Main.h"
#include "forms/Stat.h"
#include "kx/KXSpin.h"
#include "platform/Application.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "tests/bench/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Treatments = 10000;
constexpr int YearTreatments = 365;
constexpr int Samples = 300;
const char* const Types[] = {"NF", "O", "SVU", "S", "PS"};

std::string Mmss(int Seconds)
{
    return ZeroPad(2, Seconds / 60).StdString() + ZeroPad(2, Seconds % 60).StdString();
}

// Treatment Day (0-based) of the generated patient: its start and its samples.
TDateTime StartOf(int Day)
{
    const int Minute = 8 * 60 + (Day * 7) % 600;
    return EncodeDate(1999, 1, 1) + Day + EncodeTime(Minute / 60, Minute % 60, Day % 60, 0);
}

int CurrentOf(int Day, int Sample)
{
    return 100 + (Day * 13 + Sample * 7) % 900;
}

std::string MeanOf(int Day)
{
    return ZeroPad(4, 100 + (Day * 37) % 5000).StdString();
}

// The bytes the recorder leaves for treatment Day, section zabieg_<Number>.
std::string RecordBytes(int Number, int Day)
{
    const TDateTime Start = StartOf(Day);
    std::string Prad;
    std::string Czas;
    for (int i = 1; i <= Samples; ++i) {
        if (i > 1) {
            Prad += ',';
            Czas += ',';
        }
        Prad += std::to_string(CurrentOf(Day, i));
        Czas += Mmss(i);
    }
    const std::string Section = Number < 10 ? "00" : Number < 100 ? "0" : "";
    return "[zabieg_" + Section + std::to_string(Number) + "]\r\ngdz=" +
           TimeToStr(Start).StdString() + "\r\ndat=" + DateToStr(Start).StdString() +
           "\r\nval=" + FloatToStr(Start).StdString() + "\r\ntyp=" + Types[Day % 5] +
           "\r\nzak=60\r\npol=" + (Day % 3 ? "N" : "O") + "\r\ndane_ind=1\r\nprad1=" + Prad +
           "\r\nczas1=" + Czas + "\r\nlcz=" + Mmss(Samples) + "\r\nsrd=" + MeanOf(Day) +
           "\r\nstat=ok\r\n";
}

TDateTime RecorderClock = 0;
TDateTime ReadRecorderClock()
{
    return RecorderClock;
}

// Records three treatments through the recorder and compares them with the generator.
bool GeneratorMatchesRecorder()
{
    SetNowFunction(ReadRecorderClock);
    std::string Expected;
    for (int Day = 0; Day < 3; ++Day) {
        RecorderClock = StartOf(Day);
        BeginTreatmentRecord("900", TimeToStr(Now()), DateToStr(Now()), Now(), Types[Day % 5],
                             "60", Day % 3 ? "N" : "O");
        for (int i = 1; i <= Samples; ++i)
            AppendTreatmentSample("900", IntToStr(CurrentOf(Day, i)), Mmss(i).c_str(),
                                  MeanOf(Day).c_str());
        EndTreatmentRecord("900", Mmss(Samples).c_str(), MeanOf(Day).c_str(), "ok");
        Expected += RecordBytes(Day + 1, Day);
    }
    SetNowFunction(nullptr);
    std::ifstream In("data/dane_900.ini", std::ios::binary);
    const std::string Written((std::istreambuf_iterator<char>(In)),
                              std::istreambuf_iterator<char>());
    return Written == Expected;
}

void WritePatient(const std::string& Path, int Count)
{
    std::ofstream Out(Path, std::ios::binary);
    for (int Day = 0; Day < Count; ++Day)
        Out << RecordBytes(Day + 1, Day);
}

// A working folder with the two patients, entered once per run.
struct TPatientFolder
{
    Bench::TDataFolder Folder{"vonterax-stats"};
    TListItems TempListBox{nullptr};
    TListItems GrafListBox{nullptr};

    TPatientFolder()
    {
        TempListBox.SetSorted(true);
        GrafListBox.SetSorted(true);
        SetStoreScratchLists(&TempListBox, &GrafListBox);
        if (!GeneratorMatchesRecorder()) {
            std::fprintf(stderr, "the generated records differ from the recorder's\n");
            std::abort();
        }
        WritePatient("data/dane_001.ini", Treatments);
        WritePatient("data/dane_002.ini", YearTreatments);
    }

    ~TPatientFolder()
    {
        SetStoreScratchLists(nullptr, nullptr);
    }
};

TPatientFolder& Folder()
{
    static TPatientFolder Instance;
    return Instance;
}

// An outside change the cache must notice: a new modification time.
void Touch(const char* Nr)
{
    static long Seconds = 1000000000;
    const std::string Path = std::string("data/dane_") + Nr + ".ini";
    const timespec Times[2] = {{++Seconds, 0}, {Seconds, 0}};
    if (utimensat(AT_FDCWD, Path.c_str(), Times, 0) != 0)
        std::abort();
}

// The day in the middle of the patient's treatments.
constexpr int ShownDay = 180;

// What the hour view reads: the window of the shown treatment's hour and its look-back.
int HourView(const char* Nr)
{
    TPatientFolder& F = Folder();
    const TDateTime Start = StartOf(ShownDay);
    Word Hour = 0;
    Word Min = 0;
    Word Sec = 0;
    Word MSec = 0;
    DecodeTime(Start, Hour, Min, Sec, MSec);
    F.GrafListBox.Clear();
    const AnsiString From = ZeroPad(2, Hour - 2) + ":20";
    const AnsiString To = ZeroPad(2, Hour + 1) + ":00";
    const int Total = ListTreatmentsOfDay(Nr, Start, From, To);
    F.TempListBox.Assign(&F.GrafListBox);
    int Lines = 0;
    for (int i = 0; i < Total; ++i)
        Lines += ReadTreatment(Nr, i);
    return Lines;
}

void PeriodView(const char* Nr, int Period)
{
    const TDateTime Shown = StartOf(ShownDay);
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Shown, Year, Month, Day);
    ReadTreatmentsInRange(Nr, IntToStr(Year), Period >= 2 ? IntToStr(Month) : AnsiString(),
                          Period >= 3 ? IntToStr(Day) : AnsiString());
}

// Period: 1 year, 2 month, 3 day, 4 hour.
void View(benchmark::State& State, const char* Nr, bool Cold)
{
    TPatientFolder& F = Folder();
    const int Period = static_cast<int>(State.range(0));
    int Lines = 0;
    for (auto _ : State) {
        if (Cold)
            Touch(Nr);
        if (Period == 4) {
            Lines = HourView(Nr);
        } else {
            PeriodView(Nr, Period);
            Lines = F.GrafListBox.Count();
        }
    }
    State.counters["lines"] = Lines;
}

void ManyYearsWarm(benchmark::State& State)
{
    View(State, "001", false);
}

void ManyYearsCold(benchmark::State& State)
{
    View(State, "001", true);
}

void OneYearWarm(benchmark::State& State)
{
    View(State, "002", false);
}

void OneYearCold(benchmark::State& State)
{
    View(State, "002", true);
}

// Only the parse: the first read of a changed file.
void ParseManyYears(benchmark::State& State)
{
    Folder();
    for (auto _ : State) {
        Touch("001");
        const TIniFile Ini("./data/dane_001.ini");
        benchmark::DoNotOptimize(Ini.SectionExists("zabieg_001"));
    }
}

// The main form showing patient Nr, made once; it lends the store its own list boxes.
void ShowPatient(const char* Nr)
{
    Folder();
    if (!Form1) {
        Application->CreateForm(Form1);
        Form1->Timer8->SetEnabled(false);
        Form1->Timer15->SetEnabled(false);
    }
    Form1->Label60->SetCaption(Nr);
    Form1->Label61->SetCaption(Nr);
}

// The statistics form open on the shown treatment's day (drawn once), freed afterwards.
struct TOpenForm
{
    explicit TOpenForm(const char* Nr)
    {
        ShowPatient(Nr);
        Application->CreateForm(Form4);
        Form4->Show();
        Form4->SetShownDate(StartOf(ShownDay));
        Word Hour = 0;
        Word Min = 0;
        Word Sec = 0;
        Word MSec = 0;
        DecodeTime(StartOf(ShownDay), Hour, Min, Sec, MSec);
        Form4->KxSpinEdit1->SetValue(Hour);
    }
    ~TOpenForm()
    {
        delete Form4;
        Form4 = nullptr;
    }
};

// Period: 1 year, 2 month, 3 day, 4 hour; what a click on its button draws.
void FormView(benchmark::State& State, const char* Nr, bool Cold)
{
    TOpenForm Open(Nr);
    TRadioButton* const Buttons[] = {Form4->RadioButton1, Form4->RadioButton2,
                                     Form4->RadioButton3, Form4->RadioButton4};
    Buttons[State.range(0) - 1]->SetChecked(true);
    for (auto _ : State) {
        if (Cold)
            Touch(Nr);
        Form4->RedrawChart();
    }
    State.counters["lines"] = Form1->GrafListBox->Items()->Count();
    State.counters["combo"] = Form4->ComboBox1->Items()->Count();
}

void FormManyYearsWarm(benchmark::State& State)
{
    FormView(State, "001", false);
}

void FormManyYearsCold(benchmark::State& State)
{
    FormView(State, "001", true);
}

void FormOneYearWarm(benchmark::State& State)
{
    FormView(State, "002", false);
}

// Making and showing the form, which draws today's day, right after an outside change.
void FormOpeningCold(benchmark::State& State)
{
    ShowPatient("001");
    for (auto _ : State) {
        Touch("001");
        Application->CreateForm(Form4);
        Form4->Show();
        State.PauseTiming();
        delete Form4;
        Form4 = nullptr;
        State.ResumeTiming();
    }
}

} // namespace

BENCHMARK(ParseManyYears)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyYearsWarm)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyYearsCold)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(OneYearWarm)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(OneYearCold)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(FormManyYearsWarm)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(FormManyYearsCold)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(FormOneYearWarm)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(FormOpeningCold)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    SetTestScreenSize(1024, 768);
    SetLayoutScales(1024, 768);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Form1;
    Form1 = nullptr;
    return 0;
}
