// Opening and closing a record in the treatment file of a patient treated daily for years: a
// file of 50,000 or 120,000 closed records, built once. The record's start lists every
// section name into the section scratch list, first the store's own sorted list, then the
// main form's hidden list box as the running program lends it. The record is short, so its
// close erases it again and every iteration sees the same file.
// Run: build/bench/tests/bench/TreatmentRecordBench (a Release build).

#include "store/Data.h"

#include "console/Main.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "tests/bench/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

namespace {

// The patient number whose file holds Records closed records (made on first use).
AnsiString PatientWith(int Records)
{
    static const Bench::TDataFolder Folder("vonterax-records");
    static std::set<int> Made;
    const std::string Nr = std::to_string(Records);
    if (Made.insert(Records).second) {
        std::ofstream Out("data/dane_" + Nr + ".ini", std::ios::binary | std::ios::trunc);
        for (int i = 1; i <= Records; ++i)
            Out << "[zabieg_" << Bench::Padded(i) << "]\r\ngdz=10:15:30\r\ndat=2005-03-14\r\n"
                << "val=38425,4274305556\r\ntyp=NF\r\nzak=60\r\npol=N\r\ndane_ind=1\r\n"
                << "prad1=150,152,151\r\nczas1=0001,0002,0005\r\nlcz=0012\r\nsrd=0151\r\n"
                << "stat=ok\r\n";
    }
    return Nr.c_str();
}

void BeginAndEnd(const AnsiString& Nr)
{
    BeginTreatmentRecord(Nr, "10:15:30", "2005-03-14", 38425.5, "NF", "60", "N");
    EndTreatmentRecord(Nr, "0000", "0000", "ok"); // short: erased
}

// The store's own sorted scratch list, as without a console.
void BeginRecordOwnList(benchmark::State& State)
{
    const AnsiString Nr = PatientWith(static_cast<int>(State.range(0)));
    BeginAndEnd(Nr); // the first start reads the file
    for (auto _ : State)
        BeginAndEnd(Nr);
}

// The main form's TempListBox, lent at its start.
void BeginRecordMainForm(benchmark::State& State)
{
    const AnsiString Nr = PatientWith(static_cast<int>(State.range(0)));
    if (!Form1)
        Application->CreateForm(Form1);
    BeginAndEnd(Nr);
    for (auto _ : State)
        BeginAndEnd(Nr);
    State.counters["listed"] = Form1->TempListBox->Items()->Count();
}

} // namespace

BENCHMARK(BeginRecordOwnList)->Arg(50000)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(BeginRecordMainForm)->Arg(50000)->Arg(120000)->Unit(benchmark::kMillisecond);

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
