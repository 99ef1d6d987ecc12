// Treatment files through TIniFile: one recorder update (the open record is the last section),
// a card save in the middle of a card file, the opening of a new record and a
// statistics-style read of every section, on files of 10 to 50000 sections.
// Each is measured on the disk of the temporary folder and on tmpfs (/dev/shm), where fsync
// costs next to nothing, so the difference shows what the durability costs.

#include "platform/IniFiles.h"

#include "store/Data.h"

#include "platform/SysUtils.h"
#include "tests/bench/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Bench::Padded;

std::string Mmss(int Seconds)
{
    const std::string Minutes = std::to_string(100 + Seconds / 60).substr(1);
    return Minutes + std::to_string(100 + Seconds % 60).substr(1);
}

// A closed record of Samples per-second samples, as the recorder leaves it.
std::string Record(int Number, int Samples)
{
    std::string Currents;
    std::string Times;
    for (int i = 0; i < Samples; ++i) {
        Currents += (i ? "," : "") + std::to_string(300 + i % 50);
        Times += (i ? "," : "") + Mmss(i);
    }
    return "[zabieg_" + Padded(Number) + "]\r\ngdz=10:15:30\r\ndat=2005-03-14\r\nval=" +
           std::to_string(38425 + Number) + ",4274305556\r\ntyp=NF\r\nzak=60\r\npol=N\r\n" +
           "dane_ind=1\r\nprad1=" + Currents + "\r\nczas1=" + Times + "\r\nlcz=" +
           Mmss(Samples) + "\r\nsrd=0312\r\nstat=ok\r\n";
}

// dane_NNN.ini with Sections records, built once per folder and size.
std::string TreatmentFile(const std::string& Folder, int Sections)
{
    static std::map<std::string, std::string> Built;
    const std::string Path = Folder + "/dane_" + std::to_string(Sections) + ".ini";
    if (Built.count(Path))
        return Path;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= Sections; ++i)
        Out << Record(i, 60);
    Built[Path] = Path;
    return Path;
}

std::string MakeFolder(const char* Base)
{
    std::string Template = std::string(Base) + "/vonterax-bench-XXXXXX";
    if (!mkdtemp(Template.data()))
        return std::string();
    return Template;
}

const std::string& DiskFolder()
{
    static const std::string Folder = MakeFolder(std::filesystem::temp_directory_path().c_str());
    return Folder;
}

const std::string& MemoryFolder()
{
    static const std::string Folder = MakeFolder("/dev/shm");
    return Folder;
}

// One recorder update of the last section: the chunk's lists rewritten whole, then lcz, srd
// and the flush; the chunk grows sample by sample up to 400 items and starts again.
void RecorderUpdate(benchmark::State& State, const std::string& Folder)
{
    if (Folder.empty()) {
        State.SkipWithError("no folder");
        return;
    }
    const std::string Path = TreatmentFile(Folder, static_cast<int>(State.range(0)));
    const std::string Section = "zabieg_" + Padded(static_cast<int>(State.range(0)));
    std::string Currents;
    std::string Times;
    int Count = 0;
    for (auto _ : State) {
        if (Count == 400) {
            Count = 0;
            Currents.clear();
            Times.clear();
        }
        Currents += (Count ? "," : "") + std::to_string(300 + Count % 50);
        Times += (Count ? "," : "") + Mmss(Count);
        ++Count;
        TIniFile Ini(Path.c_str());
        Ini.WriteString(Section.c_str(), "prad1", Currents.c_str());
        Ini.WriteString(Section.c_str(), "czas1", Times.c_str());
        Ini.WriteString(Section.c_str(), "lcz", Mmss(Count).c_str());
        Ini.WriteString(Section.c_str(), "srd", "0312");
        Ini.UpdateFile();
    }
    State.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Path)) / 1e6;
}

// The statistics readers: every section's val, lcz, srd and typ through one TIniFile per
// read-out, as the store creates one per operation (the file is parsed already).
void FullRead(benchmark::State& State, bool ObjectPerKey)
{
    const std::string Path = TreatmentFile(DiskFolder(), static_cast<int>(State.range(0)));
    std::size_t Found = 0;
    for (auto _ : State) {
        TIniFile Ini(Path.c_str());
        for (const AnsiString& Section : Ini.SectionNames()) {
            if (ObjectPerKey) {
                Found += !TIniFile(Path.c_str()).ReadString(Section, "val", "").IsEmpty();
                Found += !TIniFile(Path.c_str()).ReadString(Section, "lcz", "").IsEmpty();
                Found += !TIniFile(Path.c_str()).ReadString(Section, "srd", "").IsEmpty();
                Found += !TIniFile(Path.c_str()).ReadString(Section, "typ", "").IsEmpty();
            } else {
                Found += !Ini.ReadString(Section, "val", "").IsEmpty();
                Found += !Ini.ReadString(Section, "lcz", "").IsEmpty();
                Found += !Ini.ReadString(Section, "srd", "").IsEmpty();
                Found += !Ini.ReadString(Section, "typ", "").IsEmpty();
            }
        }
    }
    benchmark::DoNotOptimize(Found);
}

// The first read after the file changed from outside: read and parse the whole file.
void ParseAfterOutsideChange(benchmark::State& State)
{
    const std::string Path = TreatmentFile(DiskFolder(), static_cast<int>(State.range(0)));
    long Second = 1000;
    for (auto _ : State) {
        State.PauseTiming();
        const struct timespec Times[2] = {{Second, 0}, {Second, 0}};
        ++Second;
        utimensat(AT_FDCWD, Path.c_str(), Times, 0);
        State.ResumeTiming();
        benchmark::DoNotOptimize(TIniFile(Path.c_str()).ReadString("zabieg_001", "val", ""));
    }
}

// pacjenci.ini with Cards cards of Notes note lines each.
std::string CardFile(const std::string& Folder, int Cards, int Notes)
{
    const std::string Path = Folder + "/pacjenci_" + std::to_string(Cards) + "_" +
                             std::to_string(Notes) + ".ini";
    if (std::filesystem::exists(Path))
        return Path;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    for (int Card = 1; Card <= Cards; ++Card) {
        Out << "[pacjent_" << Padded(Card) << "]\r\nnazw=Kowalski\r\nimie=Jan\r\n"
            << "pesl=70010112345\r\nadrs=ul. Polna 1\r\nmias=Kraków\r\nkodm=30-001\r\n"
            << "uwag=brak\r\n";
        for (int Note = 1; Note <= Notes; ++Note)
            Out << "n" << Note << "=Notatka " << Note << ": zabieg dobrze zniesiony\r\n";
        Out << "nc=" << Notes << "\r\n";
    }
    return Path;
}

// A card save: the remark, every note line and their count of the middle card, one flush.
// Args: cards, note lines.
void CardSave(benchmark::State& State, const std::string& Folder)
{
    if (Folder.empty()) {
        State.SkipWithError("no folder");
        return;
    }
    const int Cards = static_cast<int>(State.range(0));
    const int Notes = static_cast<int>(State.range(1));
    const std::string Path = CardFile(Folder, Cards, Notes);
    const AnsiString Section = ("pacjent_" + Padded(Cards / 2 + 1)).c_str();
    int Round = 0;
    for (auto _ : State) {
        ++Round;
        TIniFile Ini(Path.c_str());
        Ini.WriteString(Section, "uwag", ("uwagi " + std::to_string(Round)).c_str());
        for (int Note = 1; Note <= Notes; ++Note)
            Ini.WriteString(Section, ("n" + std::to_string(Note)).c_str(),
                            ("Notatka " + std::to_string(Note) + " wersja " +
                             std::to_string(Round % 10))
                                .c_str());
        Ini.WriteInteger(Section, "nc", Notes);
        Ini.UpdateFile();
    }
    State.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Path)) / 1e6;
}

// Opening a new record in a file of Args records (the record is erased again, untimed).
void BeginRecord(benchmark::State& State)
{
    const int Sections = static_cast<int>(State.range(0));
    const std::filesystem::path Folder = DiskFolder() + "/begin";
    std::filesystem::create_directories(Folder / "data");
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
    const std::string Nr = "b" + std::to_string(Sections);
    const std::string Path = "data/dane_" + Nr + ".ini";
    if (!std::filesystem::exists(Path)) {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        for (int i = 1; i <= Sections; ++i)
            Out << Record(i, 60);
    }
    for (auto _ : State) {
        BeginTreatmentRecord(Nr.c_str(), "10:15:30", "2005-03-14", 38425.5, "NF", "60", "N");
        State.PauseTiming();
        EndTreatmentRecord(Nr.c_str(), "0000", "0000", "ok"); // short: erased
        State.ResumeTiming();
    }
    std::filesystem::current_path(Previous);
}

// One per-second sample through the recorder, in a treatment of up to Args samples (5940: the
// longest, 99 minutes): each iteration appends the next sample; when the treatment is full it is
// closed and a new one opened (untimed). The file holds 365 closed records before it.
void AppendSample(benchmark::State& State, const std::string& Base)
{
    if (Base.empty()) {
        State.SkipWithError("no folder");
        return;
    }
    const int Samples = static_cast<int>(State.range(0));
    const std::filesystem::path Folder = Base + "/append";
    std::filesystem::create_directories(Folder / "data");
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
    const std::string Nr = "a" + std::to_string(Samples);
    {
        std::ofstream Out("data/dane_" + Nr + ".ini", std::ios::binary | std::ios::trunc);
        for (int i = 1; i <= 365; ++i)
            Out << Record(i, 60);
    }
    int Count = Samples;
    for (auto _ : State) {
        if (Count == Samples) {
            State.PauseTiming();
            if (TreatmentRecordOpen())
                EndTreatmentRecord(Nr.c_str(), Mmss(Count).c_str(), "0312", "ok");
            BeginTreatmentRecord(Nr.c_str(), "10:15:30", "2005-03-14", 38425.5, "NF", "99", "N");
            Count = 0;
            State.ResumeTiming();
        }
        ++Count;
        AppendTreatmentSample(Nr.c_str(), std::to_string(300 + Count % 50).c_str(),
                              Mmss(Count).c_str(), "0312");
    }
    if (TreatmentRecordOpen())
        EndTreatmentRecord(Nr.c_str(), Mmss(Count).c_str(), "0312", "ok");
    std::filesystem::current_path(Previous);
}

void Sizes(benchmark::internal::Benchmark* Bench)
{
    for (const int Sections : {10, 365, 2000, 10000})
        Bench->Arg(Sections);
    Bench->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(RecorderUpdate, disk, DiskFolder())->Apply(Sizes);
BENCHMARK_CAPTURE(RecorderUpdate, tmpfs, MemoryFolder())->Apply(Sizes);
BENCHMARK_CAPTURE(CardSave, disk, DiskFolder())
    ->ArgsProduct({{10, 365, 999, 2000, 10000}, {20}})
    ->Args({999, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CardSave, tmpfs, MemoryFolder())
    ->ArgsProduct({{10, 365, 999, 2000, 10000}, {20}})
    ->Args({999, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AppendSample, disk, DiskFolder())
    ->Arg(400)->Arg(5940)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AppendSample, tmpfs, MemoryFolder())
    ->Arg(400)->Arg(5940)->Unit(benchmark::kMicrosecond);
BENCHMARK(BeginRecord)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRead, one_object, false)->Apply(Sizes);
BENCHMARK_CAPTURE(FullRead, object_per_key, true)->Apply(Sizes);
BENCHMARK(ParseAfterOutsideChange)->Apply(Sizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code Ignored;
    for (const std::string& Folder : {DiskFolder(), MemoryFolder()})
        if (!Folder.empty())
            std::filesystem::remove_all(Folder, Ignored);
    return 0;
}
