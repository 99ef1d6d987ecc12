// A recorder-style writer is killed at random moments, between the writes of a batch and at
// chosen file operations of a flush; after every kill a new process must find a file that
// parses, holds every batch whose flush had returned, and no part of one that had not begun
// its flush (a batch whose flush was under way is there whole or not at all).

#include "platform/IniFiles.h"

#include "platform/SysUtils.h"
#include "tests/support/DiskPassThrough.h"
#include "tests/support/MemoryDisk.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the file must hold: sections and keys in file order.
class TModel
{
public:
    void Write(const std::string& Section, const std::string& Key, const std::string& Value)
    {
        auto Found = Find(Section);
        if (Found == FSections.end())
            Found = FSections.insert(FSections.end(), {Section, {}});
        for (auto& Entry : Found->second)
            if (Entry.first == Key) {
                Entry.second = Value;
                return;
            }
        Found->second.emplace_back(Key, Value);
    }

    void Erase(const std::string& Section)
    {
        const auto Found = Find(Section);
        if (Found != FSections.end())
            FSections.erase(Found);
    }

    template <class TReader>
    static TModel ReadFrom(const TReader& Ini)
    {
        TModel Model;
        for (const AnsiString& Section : Ini.SectionNames())
            for (const AnsiString& Key : Ini.KeyNames(Section))
                Model.Write(Section.StdString(), Key.StdString(),
                            Ini.ReadString(Section, Key, "").StdString());
        return Model;
    }

    std::string Describe() const
    {
        std::string Text;
        for (const auto& Section : FSections) {
            Text += "[" + Section.first + "]";
            for (const auto& Entry : Section.second)
                Text += " " + Entry.first + "=" + Entry.second.substr(0, 40);
            Text += "\n";
        }
        return Text;
    }

    bool operator==(const TModel&) const = default;

private:
    using TSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    std::vector<TSection>::iterator Find(const std::string& Section)
    {
        for (auto It = FSections.begin(); It != FSections.end(); ++It)
            if (It->first == Section)
                return It;
        return FSections.end();
    }

    std::vector<TSection> FSections;
};

// One write as the writer announces it: "W\tsection\tkey\tvalue" or "E\tsection".
struct TOperation
{
    char Kind = 'W';
    std::string Section;
    std::string Key;
    std::string Value;

    void ApplyTo(TModel& Model) const
    {
        if (Kind == 'E')
            Model.Erase(Section);
        else
            Model.Write(Section, Key, Value);
    }
};

// The writer's side of the pipe: one write() per message. A message that the kill cut short
// has no line end and is ignored.
class TReporter
{
public:
    TReporter(int Fd, int PauseAtWrite) : FFd(Fd), FPauseAtWrite(PauseAtWrite) {}

    void Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
               const std::string& Value)
    {
        Ini.WriteString(Section.c_str(), Key.c_str(), Value.c_str());
        Send("W\t" + Section + "\t" + Key + "\t" + Value + "\n");
    }

    void WriteFloat(TIniFile& Ini, const std::string& Section, const std::string& Key,
                    double Value)
    {
        Ini.WriteFloat(Section.c_str(), Key.c_str(), Value);
        Send("W\t" + Section + "\t" + Key + "\t" + FloatToStr(Value).StdString() + "\n");
    }

    void Erase(TIniFile& Ini, const std::string& Section)
    {
        Ini.EraseSection(Section.c_str());
        Send("E\t" + Section + "\n");
    }

    void Flush(TIniFile& Ini)
    {
        Send("F\n");
        Ini.UpdateFile();
        Send("C\n");
    }

    // Tells the parent to kill now, and waits for it.
    [[noreturn]] void Pause()
    {
        Send("P\n");
        for (;;)
            pause();
    }

    void Send(const std::string& Message)
    {
        if (write(FFd, Message.data(), Message.size()) != static_cast<ssize_t>(Message.size()))
            _exit(3);
        if (Message[0] != 'F' && Message[0] != 'C' && ++FWrites == FPauseAtWrite)
            Pause(); // inside a batch: its writes are in the cache only
    }

private:
    int FFd;
    int FPauseAtWrite;
    int FWrites = 0;
};

// Where the writer stops for the kill inside a flush (0: never): at the chosen change to a
// file (a write, a truncation or a sync); at the chosen truncation of the file (a flush that
// shrank it has then written its new bytes and not yet cut the old end off); at the chosen
// clearing of the journal (the file holds the batch; the journal still holds its record).
struct TPauses
{
    int AtChange = 0;
    int AtTruncation = 0;
    int AtEmptying = 0;
};

// The disk, but the writer stops for the kill where Pauses says.
class TPausingDisk : public TestUtil::TDiskPassThrough
{
public:
    TPausingDisk(TReporter& Report, const TPauses& Pauses) : FReport(Report), FPauses(Pauses) {}

    int Open(const std::string& Path, TOpen Mode, TLinks Links) override
    {
        const int File = Disk.Open(Path, Mode, Links);
        FJournals[File] = Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".jnl") == 0;
        return File;
    }
    bool Write(int File, std::uint64_t Offset, std::string_view Bytes) override
    {
        const bool Clears = FJournals[File] && TestUtil::HoldsNoData(std::string(Bytes));
        if (Clears && ++FEmptyings == FPauses.AtEmptying)
            FReport.Pause();
        Change();
        return Disk.Write(File, Offset, Bytes);
    }
    bool Truncate(int File, std::uint64_t Size) override
    {
        if (!FJournals[File] && ++FTruncations == FPauses.AtTruncation)
            FReport.Pause();
        Change();
        return Disk.Truncate(File, Size);
    }
    bool Sync(int File) override
    {
        Change();
        return Disk.Sync(File);
    }
    bool SyncFolder(const std::string& Folder) override
    {
        Change();
        return Disk.SyncFolder(Folder);
    }

private:
    void Change()
    {
        if (++FChanges == FPauses.AtChange)
            FReport.Pause();
    }

    TReporter& FReport;
    TPauses FPauses;
    std::map<int, bool> FJournals; // per descriptor: a journal's
    int FChanges = 0;
    int FTruncations = 0;
    int FEmptyings = 0;
};

std::string Padded(int Number, std::size_t Width = 3)
{
    const std::string Digits = std::to_string(Number);
    return Digits.size() >= Width ? Digits : std::string(Width - Digits.size(), '0') + Digits;
}

std::string Mmss(int Seconds)
{
    return Padded(Seconds / 60, 2) + Padded(Seconds % 60, 2);
}

// Records treatments the way the store does, one TIniFile per operation, until killed.
// PauseAtWrite (0: never) and Pauses stop it for the kill inside a batch or a flush. Waiting
// for a truncation of the file, it records short treatments (erased again).
[[noreturn]] void RunWriter(const std::string& Path, unsigned Seed, int ReportFd,
                            int PauseAtWrite, const TPauses& Pauses)
{
    const unsigned MaxSamples = Pauses.AtTruncation ? 5 : 90;
    TReporter Report(ReportFd, PauseAtWrite);
    TPausingDisk Disk(Report, Pauses);
    SetFileAccess(&Disk);
    std::mt19937 Random(Seed);
    const char* Types[] = {"NF", "O", "SVU", "Śr", "PS"};
    for (int Treatment = 0;; ++Treatment) {
        std::string Section;
        {
            TIniFile Ini(Path.c_str());
            // Erasing an early record rewrites most of the file and shrinks it: the writes
            // where a torn tail could show.
            const std::vector<AnsiString> Names = Ini.SectionNames();
            if (Names.size() >= 3 && Random() % 3 == 0)
                Report.Erase(Ini, Names[Random() % 2].StdString());
            const int Count = static_cast<int>(Ini.SectionNames().size());
            for (int i = 1; i <= Count + 1; ++i) {
                Section = "zabieg_" + Padded(i);
                if (!Ini.SectionExists(Section.c_str()))
                    break;
            }
            Report.Write(Ini, Section, "gdz", "10:15:30");
            Report.Write(Ini, Section, "dat", "2005-03-14");
            Report.WriteFloat(Ini, Section, "val", 38425.4274305556 + Treatment);
            // Now and then a character Windows-1250 cannot hold turns the file to UTF-8.
            Report.Write(Ini, Section, "typ", Random() % 40 == 0 ? "Ω" : Types[Random() % 5]);
            Report.Write(Ini, Section, "zak", "60");
            Report.Write(Ini, Section, "pol", "N");
            Report.Write(Ini, Section, "dane_ind", "1");
            Report.Write(Ini, Section, "uwag", std::string(1000 + Random() % 9000, 'u'));
            Report.Flush(Ini);
        }
        const int Samples = 1 + static_cast<int>(Random() % MaxSamples);
        std::string Currents;
        std::string Times;
        int Chunk = 1;
        int InChunk = 0;
        for (int Sample = 1; Sample <= Samples; ++Sample) {
            TIniFile Ini(Path.c_str());
            const std::string Time = Mmss(Sample);
            Currents += (InChunk ? "," : "") + std::to_string(100 + Random() % 500);
            Times += (InChunk ? "," : "") + Time;
            Report.Write(Ini, Section, "prad" + std::to_string(Chunk), Currents);
            Report.Write(Ini, Section, "czas" + std::to_string(Chunk), Times);
            if (++InChunk >= 25) { // small chunks, so chunk changes happen often
                InChunk = 0;
                ++Chunk;
                Currents.clear();
                Times.clear();
                Report.Write(Ini, Section, "dane_ind", std::to_string(Chunk));
            }
            Report.Write(Ini, Section, "lcz", Time);
            Report.Write(Ini, Section, "srd", std::to_string(1000 + Sample));
            Report.Flush(Ini);
        }
        TIniFile Ini(Path.c_str());
        if (Samples <= 3) {
            Report.Erase(Ini, Section);
        } else {
            Report.Write(Ini, Section, "lcz", Mmss(Samples));
            Report.Write(Ini, Section, "srd", "0151");
            Report.Write(Ini, Section, "stat", "ok");
        }
        Report.Flush(Ini);
    }
}

// The parent's side of the pipe: applies each batch whose flush the writer reported as
// returned, and keeps the batch under way.
class TReports
{
public:
    explicit TReports(TModel& Model) : FModel(Model) {}

    // Reads what has arrived; false at the end of the pipe.
    bool Read(int Fd)
    {
        char Buffer[65536];
        const ssize_t Done = read(Fd, Buffer, sizeof Buffer);
        if (Done <= 0)
            return false;
        FBytes.append(Buffer, static_cast<std::size_t>(Done));
        Parse();
        return true;
    }

    bool Paused() const { return FPaused; }
    // The writes of the batch under way, when its flush had begun (it may have committed).
    std::optional<std::vector<TOperation>> Flushing() const
    {
        if (!FFlushing)
            return std::nullopt;
        return FBatch;
    }

private:
    void Parse()
    {
        std::size_t Pos = 0;
        for (std::size_t End; (End = FBytes.find('\n', Pos)) != std::string::npos; Pos = End + 1) {
            const std::string Line = FBytes.substr(Pos, End - Pos);
            if (Line == "P") {
                FPaused = true;
                continue;
            }
            if (Line == "F") {
                FFlushing = true;
                continue;
            }
            if (Line == "C") {
                for (const TOperation& Operation : FBatch)
                    Operation.ApplyTo(FModel);
                FBatch.clear();
                FFlushing = false;
                continue;
            }
            std::vector<std::string> Fields;
            std::size_t From = 0;
            for (std::size_t Tab; (Tab = Line.find('\t', From)) != std::string::npos;
                 From = Tab + 1)
                Fields.push_back(Line.substr(From, Tab - From));
            Fields.push_back(Line.substr(From));
            TOperation Operation;
            Operation.Kind = Fields[0][0];
            Operation.Section = Fields[1];
            if (Operation.Kind == 'W') {
                Operation.Key = Fields[2];
                Operation.Value = Fields[3];
            }
            FBatch.push_back(Operation);
        }
        FBytes.erase(0, Pos);
    }

    TModel& FModel;
    std::string FBytes;
    std::vector<TOperation> FBatch;
    bool FFlushing = false;
    bool FPaused = false;
};

// In a new process (nothing cached): the file must hold the model, or the model plus the
// whole batch whose flush was under way when the writer died. Returns "" or what differs.
std::string Verify(const std::string& Path, const TModel& Model,
                   const std::optional<std::vector<TOperation>>& Flushing)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        const TModel OnDisk = TModel::ReadFrom(TIniFile(Path.c_str()));
        TModel WithBatch = Model;
        if (Flushing)
            for (const TOperation& Operation : *Flushing)
                Operation.ApplyTo(WithBatch);
        std::string Problem;
        if (!(OnDisk == Model) && !(OnDisk == WithBatch))
            Problem = "expected:\n" + Model.Describe() + "found:\n" + OnDisk.Describe();
        if (write(Pipe[1], Problem.data(), Problem.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(Pipe[1]);
    std::string Problem;
    char Buffer[4096];
    for (ssize_t Done; (Done = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Problem.append(Buffer, static_cast<std::size_t>(Done));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        Problem += "the reader failed";
    return Problem;
}

} // namespace

TEST(TIniFile, KeepsEveryFlushedBatchWholeWhenTheWriterIsKilled)
{
    constexpr int Rounds = 200;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    std::filesystem::create_directory("data");
    std::mt19937 Random(20050314);
    TModel Model;
    std::string Path;
    int Round = 0;
    int PausedKills = 0;
    for (; Round < Rounds && std::chrono::steady_clock::now() < Deadline; ++Round) {
        if (Round % 50 == 0) { // a new patient: the file is created again
            Path = "data/dane_" + Padded(Round / 50 + 1) + ".ini";
            Model = TModel();
        }
        // A quarter of the kills at a random moment, a quarter between the writes of a batch,
        // a quarter at a chosen change to a file inside a flush (journal, file, syncs), and
        // by turns just before a shrunk file is cut to its new size or before the journal of
        // a written batch is cleared.
        const int Kind = Round % 4;
        const int PauseAtWrite = Kind == 1 ? 1 + static_cast<int>(Random() % 120) : 0;
        TPauses Pauses;
        if (Kind == 2)
            Pauses.AtChange = 1 + static_cast<int>(Random() % 60);
        else if (Kind == 3 && Round % 8 == 3)
            Pauses.AtTruncation = 1 + static_cast<int>(Random() % 2);
        else if (Kind == 3)
            Pauses.AtEmptying = 1 + static_cast<int>(Random() % 40);
        const unsigned Seed = static_cast<unsigned>(Random());
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        const pid_t Writer = fork();
        ASSERT_GE(Writer, 0);
        if (Writer == 0) {
            close(Pipe[0]);
            RunWriter(Path, Seed, Pipe[1], PauseAtWrite, Pauses);
        }
        close(Pipe[1]);
        TReports Reports(Model);
        if (Kind == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(Random() % 30000));
        } else {
            while (!Reports.Paused() && Reports.Read(Pipe[0])) {
            }
            PausedKills += Reports.Paused();
        }
        kill(Writer, SIGKILL);
        int Status = 0;
        waitpid(Writer, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status)) << "the writer stopped by itself in round " << Round;
        while (Reports.Read(Pipe[0])) {
        }
        close(Pipe[0]);
        const std::string Problem = Verify(Path, Model, Reports.Flushing());
        ASSERT_EQ(Problem, "") << "round " << Round;
        // The reader finished or dropped what the journal held: it keeps no data now.
        ASSERT_TRUE(TestUtil::HoldsNoData(TestUtil::ReadFile(Path + ".jnl"))) << "round " << Round;
        // The reader finished any committed batch; the next writer continues from the file as
        // a restarted program would. (This process itself never opens it through the cache.)
        Model = TModel::ReadFrom(TIniBuffer(TestUtil::ReadFile(Path)));
    }
    EXPECT_GE(Round, 50) << "too few rounds in the time allowed";
    EXPECT_GE(PausedKills, Round / 2) << "too few kills inside batches and flushes";
}

// The power fails before every change a flush makes to the disk (the journal's emptying
// included), on a disk that drops or tears what was not made durable. The file a new program
// then opens holds every batch whose flush had returned and the batch under way whole or not
// at all; and once it was opened, its journal holds nothing: no note of a card deleted since.
TEST(TIniFile, PowerLossAtAnyStepOfAFlushKeepsBatchesWholeAndLeavesNoDataInTheJournal)
{
    const std::string Folder = std::filesystem::current_path().string() + "/data";
    const std::string Path = Folder + "/pacjenci.ini";
    const std::string Journal = Path + ".jnl";
    TestUtil::TMemoryDisk Disk;
    Disk.AddFolder(Folder);
    Disk.Put(Path, "[pacjent_001]\r\nnazw=Kowalski\r\nnc=0\r\n");
    const auto Card = [&](const char* Section, int Notes, const std::string& Text) {
        return [=] {
            TIniFile Ini(Path.c_str());
            Ini.WriteString(Section, "nazw", "Nowak");
            for (int Note = 0; Note < Notes; ++Note)
                Ini.WriteString(Section, ("n" + std::to_string(Note)).c_str(), Text.c_str());
            Ini.WriteInteger(Section, "nc", Notes);
            Ini.UpdateFile();
        };
    };
    const std::string Secret = "tajne " + std::string(700, 's'); // spans disk sectors
    const std::vector<std::function<void()>> Steps = {
        Card("pacjent_002", 3, Secret),
        Card("pacjent_003", 1, "krótka"),
        Card("pacjent_002", 1, "po wizycie"),
        [&] {
            TIniFile Ini(Path.c_str());
            Ini.EraseSection("pacjent_002");
            Ini.UpdateFile();
        },
    };

    SetFileAccess(&Disk);
    TModel Before = TModel::ReadFrom(TIniFile(Path.c_str()));
    int Finished = 0; // power lost after the record was durable: the next open finished it
    for (std::size_t Step = 0; Step < Steps.size(); ++Step) {
        SCOPED_TRACE("step " + std::to_string(Step));
        std::vector<std::unique_ptr<TestUtil::TMemoryDisk>> Cuts;
        Disk.BeforeChange = [&] {
            Cuts.push_back(Disk.Cut(TestUtil::TMemoryDisk::TLoss::Drop));
            Cuts.push_back(Disk.Cut(TestUtil::TMemoryDisk::TLoss::Tear));
        };
        Steps[Step]();
        Disk.BeforeChange = nullptr;
        const TModel After = TModel::ReadFrom(TIniFile(Path.c_str()));
        EXPECT_TRUE(TestUtil::HoldsNoData(Disk.Get(Journal)));
        Cuts.push_back(Disk.Cut(TestUtil::TMemoryDisk::TLoss::Drop));
        Cuts.push_back(Disk.Cut(TestUtil::TMemoryDisk::TLoss::Tear));
        const std::size_t Flushed = Cuts.size() - 2; // the last two: after the flush returned
        for (std::size_t Cut = 0; Cut < Cuts.size(); ++Cut) {
            SCOPED_TRACE("power cut " + std::to_string(Cut));
            const bool Held = !TestUtil::HoldsNoData(Cuts[Cut]->Get(Journal));
            SetFileAccess(Cuts[Cut].get());
            const TModel Found = TModel::ReadFrom(TIniFile(Path.c_str()));
            SetFileAccess(&Disk);
            EXPECT_TRUE(Found == After || (Cut < Flushed && Found == Before))
                << "found:\n" << Found.Describe();
            EXPECT_TRUE(TestUtil::HoldsNoData(Cuts[Cut]->Get(Journal)));
            Finished += Held && Found == After && Cut < Flushed;
        }
        Before = After;
    }
    SetFileAccess(nullptr);
    EXPECT_GE(Finished, static_cast<int>(Steps.size()));
}
