// The power is cut at every file operation of a treatment record and of a card save, on a
// simulated disk that keeps what was made durable apart from what was only written. After
// every cut the reopened file must parse, hold every batch whose flush had returned and no
// part of a batch whose flush had not: the batch under way is there whole or not at all.

#include "platform/IniFiles.h"

#include "platform/SysUtils.h"
#include "store/Data.h"
#include "tests/support/MemoryDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestUtil::TMemoryDisk;

// Section name -> key -> value, as a fresh program reads the file.
using TContent = std::map<std::string, std::map<std::string, std::string>>;

TContent ReadContent(const std::string& Path)
{
    TContent Content;
    const TIniFile Ini(Path.c_str());
    for (const AnsiString& Section : Ini.SectionNames())
        for (const AnsiString& Key : Ini.KeyNames(Section))
            Content[Section.StdString()][Key.StdString()] =
                Ini.ReadString(Section, Key, "").StdString();
    return Content;
}

std::size_t Items(const std::string& List)
{
    return List.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(List.begin(), List.end(), ','));
}

// A treatment record's lists: prad<k> and czas<k> of equal length, lcz the last time.
std::string ListProblem(const TContent& Content)
{
    for (const auto& [Section, Keys] : Content) {
        for (int Chunk = 1; Keys.count("czas" + std::to_string(Chunk)); ++Chunk) {
            const std::string Times = Keys.at("czas" + std::to_string(Chunk));
            const auto Currents = Keys.find("prad" + std::to_string(Chunk));
            if (Currents == Keys.end() || Items(Currents->second) != Items(Times))
                return Section + ": prad" + std::to_string(Chunk) + " and czas" +
                       std::to_string(Chunk) + " differ in length";
            const auto Last = Keys.find("lcz");
            if (!Keys.count("stat") && !Keys.count("czas" + std::to_string(Chunk + 1)) &&
                (Last == Keys.end() || Times.substr(Times.rfind(',') + 1) != Last->second))
                return Section + ": lcz is not the last sample's time";
        }
    }
    return std::string();
}

struct TSweep
{
    int LossPoints = 0; // power cuts tried (each with both kinds of loss)
    int Torn = 0;       // reopened files holding part of a batch, or lists out of step
    int Lost = 0;       // reopened files missing a batch whose flush had returned
    int Unreadable = 0;
    std::vector<std::string> Findings;
};

// Runs Steps one by one on Disk (each step at most one batch, flushed before it returns);
// cuts the power before every change to the disk that a step makes, reopens the file as a
// new program would and checks it.
TSweep Sweep(TMemoryDisk& Disk, const std::string& Path,
             const std::vector<std::function<void()>>& Steps)
{
    TSweep Result;
    std::vector<std::unique_ptr<TMemoryDisk>> Cuts;
    const auto CutHere = [&] {
        Cuts.push_back(Disk.Cut(TMemoryDisk::TLoss::Drop));
        Cuts.push_back(Disk.Cut(TMemoryDisk::TLoss::Tear));
    };
    const auto Check = [&](TMemoryDisk& After, const TContent& Before, const TContent& Done) {
        SetFileAccess(&After);
        const TContent Found = ReadContent(Path);
        SetFileAccess(&Disk);
        const std::string Lists = ListProblem(Found);
        if (Found == Before || Found == Done) {
            if (Lists.empty())
                return;
        }
        const bool HasAll = std::all_of(Before.begin(), Before.end(), [&](const auto& Section) {
            const auto Now = Found.find(Section.first);
            return Now != Found.end() && (Now->second == Section.second ||
                                          (Done.count(Section.first) &&
                                           Now->second == Done.at(Section.first)));
        });
        ++(HasAll || !Lists.empty() ? Result.Torn : Result.Lost);
        if (Result.Findings.size() < 5)
            Result.Findings.push_back(Lists.empty() ? "content neither before nor after a batch"
                                                    : Lists);
    };

    SetFileAccess(&Disk);
    TContent Before = ReadContent(Path);
    for (const auto& Step : Steps) {
        Disk.BeforeChange = CutHere;
        Step();
        Disk.BeforeChange = nullptr;
        const TContent Done = ReadContent(Path);
        for (const auto& After : Cuts)
            Check(*After, Before, Done);
        Result.LossPoints += static_cast<int>(Cuts.size() / 2);
        Cuts.clear();
        // The power fails after the step: the flushed batch must be there.
        for (const auto Loss : {TMemoryDisk::TLoss::Drop, TMemoryDisk::TLoss::Tear}) {
            const auto After = Disk.Cut(Loss);
            Check(*After, Done, Done);
        }
        Before = Done;
    }
    Disk.BeforeChange = nullptr;
    SetFileAccess(nullptr);
    return Result;
}

std::string Report(const char* Name, const TSweep& Sweep)
{
    std::string Text = std::string(Name) + ": " + std::to_string(Sweep.LossPoints) +
                       " power cuts (x2 kinds), " + std::to_string(Sweep.Torn) + " torn, " +
                       std::to_string(Sweep.Lost) + " lost";
    for (const std::string& Finding : Sweep.Findings)
        Text += "\n  " + Finding;
    return Text;
}

class PowerLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = std::filesystem::current_path().string() + "/data";
        Disk.AddFolder(Folder);
        FormatSettings = TFormatSettings();
    }

    void TearDown() override { SetFileAccess(nullptr); }

    TMemoryDisk Disk;
    std::string Folder;
};

std::string Mmss(int Seconds)
{
    const std::string Minutes = std::to_string(100 + Seconds / 60).substr(1);
    return Minutes + std::to_string(100 + Seconds % 60).substr(1);
}

} // namespace

TEST_F(PowerLoss, TreatmentOf1000SamplesKeepsEveryFlushedSample)
{
    const std::string Path = Folder + "/dane_001.ini";
    std::vector<std::function<void()>> Steps;
    Steps.push_back([] {
        BeginTreatmentRecord("001", "10:15:30", "2005-03-14", 38425.5, "NF", "60", "N");
    });
    for (int Second = 1; Second <= 1000; ++Second)
        Steps.push_back([Second] {
            AppendTreatmentSample("001", IntToStr(300 + Second % 50), Mmss(Second).c_str(),
                                  "0312");
        });
    Steps.push_back([] { EndTreatmentRecord("001", "1640", "0312", "ok"); });

    const TSweep Result = Sweep(Disk, Path, Steps);
    std::printf("%s\n", Report("treatment of 1000 samples", Result).c_str());
    EXPECT_GT(Result.LossPoints, 4000);
    EXPECT_EQ(Result.Torn + Result.Lost, 0) << Report("treatment", Result);
    EXPECT_EQ(Disk.Get(Path).find("stat=ok"), Disk.Get(Path).size() - 9);
}

TEST_F(PowerLoss, CardUpdateOf20NotesIsWholeOrNotThere)
{
    const std::string Path = Folder + "/pacjenci.ini";
    std::string Cards;
    for (int Card = 1; Card <= 40; ++Card) {
        Cards += "[pacjent_0" + std::to_string(10 + Card) + "]\r\nnazw=Kowalski\r\nuwag=\r\n";
        for (int Note = 1; Note <= 20; ++Note)
            Cards += "n" + std::to_string(Note) + "=stara notatka " + std::to_string(Note) + "\r\n";
        Cards += "nc=20\r\n";
    }
    Disk.Put(Path, Cards); // 40 cards of 20 notes: the update rewrites sectors after it

    std::vector<std::function<void()>> Steps;
    for (int Round = 1; Round <= 3; ++Round)
        Steps.push_back([&Path, Round] {
            TIniFile Ini(Path.c_str());
            Ini.WriteString("pacjent_020", "uwag", ("wersja " + std::to_string(Round)).c_str());
            for (int Note = 1; Note <= 20; ++Note)
                Ini.WriteString("pacjent_020", ("n" + std::to_string(Note)).c_str(),
                                ("notatka " + std::to_string(Note) + " po wizycie " +
                                 std::to_string(Round))
                                    .c_str());
            Ini.WriteInteger("pacjent_020", "nc", 20);
            Ini.UpdateFile();
        });

    const TSweep Result = Sweep(Disk, Path, Steps);
    std::printf("%s\n", Report("card update of 20 notes", Result).c_str());
    EXPECT_GT(Result.LossPoints, 10);
    EXPECT_EQ(Result.Torn + Result.Lost, 0) << Report("card", Result);
}

TEST_F(PowerLoss, BeginAndEndOfARecordAreWholeOrNotThere)
{
    const std::string Path = Folder + "/dane_002.ini";
    std::string Records;
    for (int Number = 1; Number <= 30; ++Number)
        Records += "[zabieg_0" + std::to_string(10 + Number) +
                   "]\r\ngdz=10:15:30\r\nprad1=300,301\r\nczas1=0001,0002\r\nlcz=0002\r\n"
                   "stat=ok\r\n";
    Disk.Put(Path, "[zabieg_001]\r\nlcz=0100\r\n" + Records);

    const auto Begin = [] {
        BeginTreatmentRecord("002", "10:15:30", "2005-03-14", 38425.5, "NF", "60", "N");
    };
    const std::vector<std::function<void()>> Steps = {
        Begin,
        [] { AppendTreatmentSample("002", "300", "0001", "0300"); },
        [] { EndTreatmentRecord("002", "0011", "0300", "ok"); },
        Begin,
        [] { EndTreatmentRecord("002", "0002", "0300", "ok"); }, // short: erased
        [] {
            // An early record erased: the whole file after it moves.
            TIniFile Ini("./data/dane_002.ini");
            Ini.EraseSection("zabieg_001");
            Ini.UpdateFile();
        },
        Begin,
        [] { EndTreatmentRecord("002", "0100", "0300", "error"); },
    };
    const TSweep Result = Sweep(Disk, Path, Steps);
    std::printf("%s\n", Report("begin and end of records", Result).c_str());
    EXPECT_GT(Result.LossPoints, 20);
    EXPECT_EQ(Result.Torn + Result.Lost, 0) << Report("begin and end", Result);
}
