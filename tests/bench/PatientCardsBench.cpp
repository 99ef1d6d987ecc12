// The card file at its largest: 999 cards of 20 note lines (about 1.2 MB). What the list form
// does (list every card, search, choose one) and a card save in the middle of the file, beside
// the same writes made straight through TIniFile; then the list form itself, opened and
// searched as a user does it.

#include "store/Data.h"

#include "console/Main.h"
#include "controls/TFlatEditUnit.h"
#include "forms/Baza.h"
#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "tests/bench/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int Cards = 999;
constexpr int NoteLines = 20;

using Bench::Padded;

std::string NoteLine(int Card, int Line)
{
    return "Zabieg " + std::to_string(Line) + " pacjenta " + std::to_string(Card) +
           ": prad 0,3 mA, elektrody na odcinku ledzwiowym.";
}

// A working folder holding data/pacjenci.ini with every card, entered once per run.
struct TCardFolder
{
    Bench::TDataFolder Folder{"vonterax-cards"};

    TCardFolder()
    {
        std::ofstream Out("data/pacjenci.ini", std::ios::binary);
        for (int i = 1; i <= Cards; ++i) {
            Out << "[pacjent_" << Padded(i) << "]\r\nnazw=Kowalski" << i << "\r\nimie=Jan\r\n"
                << "pesl=85010112345\r\nadrs=ul. Polna " << i << "\r\nmias=Krakow\r\n"
                << "kodm=30-001\r\nuwag=bol kolana " << i << "\r\n";
            for (int Line = 0; Line < NoteLines; ++Line)
                Out << "n" << Line << "=" << NoteLine(i, Line) << "\r\n";
            Out << "nc=" << NoteLines << "\r\n";
        }
    }
};

TCardFolder& Folder()
{
    static TCardFolder Instance;
    return Instance;
}

// The console's and the list form's lists, lent as the program lends them.
struct TLentLists
{
    TListItems TempListBox{nullptr};
    TStringList TempList;
    TListItems ListBox1{nullptr};

    TLentLists()
    {
        Folder();
        TempListBox.SetSorted(true);
        SetStoreScratchLists(&TempListBox, nullptr, &TempList);
        SetStoreCardList(&ListBox1);
    }
    ~TLentLists()
    {
        SetStoreCardList(nullptr);
        SetStoreScratchLists(nullptr, nullptr);
    }
};

void ListEveryCard(benchmark::State& State)
{
    TLentLists Lists;
    for (auto _ : State) {
        Lists.ListBox1.Clear();
        ListAllPatients();
    }
    State.counters["listed"] = Lists.ListBox1.Count();
}

void SearchCards(benchmark::State& State)
{
    TLentLists Lists;
    for (auto _ : State) {
        Lists.ListBox1.Clear();
        SearchPatients("kowalski5", "", "", "", "", "", "KOLANA");
    }
    State.counters["found"] = Lists.ListBox1.Count();
}

void ChooseCard(benchmark::State& State)
{
    TLentLists Lists;
    for (auto _ : State)
        benchmark::DoNotOptimize(LoadPatientByLine("500 Kowalski500 Jan"));
}

TStringList& Notes()
{
    static TStringList Lines;
    if (Lines.Count() == 0)
        for (int Line = 0; Line < NoteLines; ++Line)
            Lines.Add(NoteLine(500, Line) + " (poprawione)");
    return Lines;
}

// Every iteration changes the card, so each save really writes.
void UpdateMiddleCard(benchmark::State& State)
{
    TLentLists Lists;
    int Round = 0;
    for (auto _ : State)
        UpdatePatient("500", "Kowalski500", "Jan", "85010112345", "ul. Polna " + IntToStr(++Round),
                      "Krakow", "30-001", "bol kolana 500", &Notes());
}

void SameWritesThroughTIniFile(benchmark::State& State)
{
    Folder();
    int Round = 0;
    for (auto _ : State) {
        TIniFile Ini("./data/pacjenci.ini");
        const AnsiString Section = "pacjent_500";
        Ini.WriteString(Section, "nazw", "Kowalski500");
        Ini.WriteString(Section, "imie", "Jan");
        Ini.WriteString(Section, "pesl", "85010112345");
        Ini.WriteString(Section, "adrs", "ul. Polna " + IntToStr(++Round));
        Ini.WriteString(Section, "mias", "Krakow");
        Ini.WriteString(Section, "kodm", "30-001");
        Ini.WriteString(Section, "uwag", "bol kolana 500");
        for (int Line = 0; Line < Notes().Count(); ++Line)
            Ini.WriteString(Section, "n" + IntToStr(Line), Notes().Strings(Line));
        Ini.WriteInteger(Section, "nc", Notes().Count());
        Ini.UpdateFile();
    }
}

// The main form beside the card file, as the list form needs it; made on first use.
void MainFormNeeded()
{
    Folder();
    if (!Form1)
        Application->CreateForm(Form1);
}

// Made, shown (translated, laid out, coloured, every card listed) and freed again.
void OpenListForm(benchmark::State& State)
{
    MainFormNeeded();
    int Listed = 0;
    for (auto _ : State) {
        Application->CreateForm(Form3);
        Form3->Show();
        Listed = Form3->ListBox1->Items()->Count();
        delete Form3;
        Form3 = nullptr;
    }
    State.counters["listed"] = Listed;
}

// "Szukaj" with a surname and a remark, in the open form.
void SearchInListForm(benchmark::State& State)
{
    MainFormNeeded();
    Application->CreateForm(Form3);
    Form3->Show();
    Form3->FlatEdit1->SetText("kowalski5");
    Form3->FlatEdit7->SetText("KOLANA");
    for (auto _ : State)
        Form3->SearchClick(nullptr);
    State.counters["found"] = Form3->ListBox1->Items()->Count();
    delete Form3;
    Form3 = nullptr;
}

} // namespace

BENCHMARK(OpenListForm)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchInListForm)->Unit(benchmark::kMillisecond);
BENCHMARK(ListEveryCard)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchCards)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateMiddleCard)->Unit(benchmark::kMillisecond);
BENCHMARK(SameWritesThroughTIniFile)->Unit(benchmark::kMillisecond);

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
