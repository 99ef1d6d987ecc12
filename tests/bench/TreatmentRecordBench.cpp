// Opening and closing a record in the treatment file of a patient treated daily for years:
// dane_001.ini with 120,000 closed records, built once. The record's start lists every section
// name into the section scratch list, first the store's own sorted list, then the main form's
// hidden list box as the running program lends it. The record is short, so its close erases
// it again and every iteration sees the same file.
// Run: build/bench/tests/bench/TreatmentRecordBench (a Release build).

#include "store/Data.h"

#include "console/Main.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int Records = 120000;

std::string Padded(int Number)
{
    const std::string Digits = std::to_string(Number);
    return Digits.size() >= 3 ? Digits : std::string(3 - Digits.size(), '0') + Digits;
}

// A working folder holding data/dane_001.ini, entered once per run.
struct TRecordFolder
{
    std::string Path;

    TRecordFolder()
    {
        std::string Template =
            (std::filesystem::temp_directory_path() / "vonterax-records-XXXXXX").string();
        if (!mkdtemp(Template.data()))
            std::abort();
        Path = Template;
        std::filesystem::create_directory(Path + "/data");
        std::ofstream Out(Path + "/data/dane_001.ini", std::ios::binary);
        for (int i = 1; i <= Records; ++i)
            Out << "[zabieg_" << Padded(i) << "]\r\ngdz=10:15:30\r\ndat=2005-03-14\r\n"
                << "val=38425,4274305556\r\ntyp=NF\r\nzak=60\r\npol=N\r\ndane_ind=1\r\n"
                << "prad1=150,152,151\r\nczas1=0001,0002,0005\r\nlcz=0012\r\nsrd=0151\r\n"
                << "stat=ok\r\n";
        Out.close();
        if (chdir(Path.c_str()) != 0)
            std::abort();
    }

    ~TRecordFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Path, Ignored);
    }
};

TRecordFolder& Folder()
{
    static TRecordFolder Instance;
    return Instance;
}

void BeginAndEnd()
{
    BeginTreatmentRecord("001", "10:15:30", "2005-03-14", 38425.5, "NF", "60", "N");
    EndTreatmentRecord("001", "0000", "0000", "ok"); // short: erased
}

// The store's own sorted scratch list, as without a console.
void BeginRecordOwnList(benchmark::State& State)
{
    Folder();
    BeginAndEnd(); // the first start reads the file
    for (auto _ : State)
        BeginAndEnd();
}

void MainFormNeeded()
{
    Folder();
    if (!Form1)
        Application->CreateForm(Form1);
}

// The main form's TempListBox, lent at its start.
void BeginRecordMainForm(benchmark::State& State)
{
    MainFormNeeded();
    BeginAndEnd();
    for (auto _ : State)
        BeginAndEnd();
    State.counters["listed"] = Form1->TempListBox->Items()->Count();
}

} // namespace

BENCHMARK(BeginRecordOwnList)->Unit(benchmark::kMillisecond);
BENCHMARK(BeginRecordMainForm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Form1;
    Form1 = nullptr;
    return 0;
}
