// A recorder-style writer is killed at random moments; after every kill a new process must
// find a file that parses and holds every write that had returned.

#include "platform/IniFiles.h"

#include "platform/SysUtils.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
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
// has no line end and is ignored: the write it announces had not begun.
class TReporter
{
public:
    explicit TReporter(int Fd) : FFd(Fd) {}

    void Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
               const std::string& Value)
    {
        Send("I\tW\t" + Section + "\t" + Key + "\t" + Value + "\n");
        Ini.WriteString(Section.c_str(), Key.c_str(), Value.c_str());
        Send("D\n");
    }

    void WriteFloat(TIniFile& Ini, const std::string& Section, const std::string& Key,
                    double Value)
    {
        Send("I\tW\t" + Section + "\t" + Key + "\t" + FloatToStr(Value).StdString() + "\n");
        Ini.WriteFloat(Section.c_str(), Key.c_str(), Value);
        Send("D\n");
    }

    void Erase(TIniFile& Ini, const std::string& Section)
    {
        Send("I\tE\t" + Section + "\n");
        Ini.EraseSection(Section.c_str());
        Send("D\n");
    }

private:
    void Send(const std::string& Message)
    {
        if (write(FFd, Message.data(), Message.size()) != static_cast<ssize_t>(Message.size()))
            _exit(3);
    }

    int FFd;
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
[[noreturn]] void RunWriter(const std::string& Path, unsigned Seed, int ReportFd)
{
    TReporter Report(ReportFd);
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
            Ini.UpdateFile();
        }
        const int Samples = 1 + static_cast<int>(Random() % 90);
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
            Ini.UpdateFile();
        }
        TIniFile Ini(Path.c_str());
        if (Samples <= 3) {
            Report.Erase(Ini, Section);
        } else {
            Report.Write(Ini, Section, "lcz", Mmss(Samples));
            Report.Write(Ini, Section, "srd", "0151");
            Report.Write(Ini, Section, "stat", "ok");
        }
        Ini.UpdateFile();
    }
}

// The parent's side of the pipe: applies each write the writer reported as returned.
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

    int Started() const { return FStarted; }
    const std::optional<TOperation>& Pending() const { return FPending; }

private:
    void Parse()
    {
        std::size_t Pos = 0;
        for (std::size_t End; (End = FBytes.find('\n', Pos)) != std::string::npos; Pos = End + 1) {
            const std::string Line = FBytes.substr(Pos, End - Pos);
            if (Line == "D") {
                FPending->ApplyTo(FModel);
                FPending.reset();
                continue;
            }
            std::vector<std::string> Fields;
            std::size_t From = 0;
            for (std::size_t Tab; (Tab = Line.find('\t', From)) != std::string::npos;
                 From = Tab + 1)
                Fields.push_back(Line.substr(From, Tab - From));
            Fields.push_back(Line.substr(From));
            TOperation Operation;
            Operation.Kind = Fields[1][0];
            Operation.Section = Fields[2];
            if (Operation.Kind == 'W') {
                Operation.Key = Fields[3];
                Operation.Value = Fields[4];
            }
            FPending = Operation;
            ++FStarted;
        }
        FBytes.erase(0, Pos);
    }

    TModel& FModel;
    std::string FBytes;
    std::optional<TOperation> FPending;
    int FStarted = 0;
};

// In a new process (nothing cached): the file must hold the model, or the model plus the one
// write that was under way when the writer died. Returns "" or what differs.
std::string Verify(const std::string& Path, const TModel& Model,
                   const std::optional<TOperation>& Pending)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        const TModel OnDisk = TModel::ReadFrom(TIniFile(Path.c_str()));
        TModel WithPending = Model;
        if (Pending)
            Pending->ApplyTo(WithPending);
        std::string Problem;
        if (!(OnDisk == Model) && !(OnDisk == WithPending))
            Problem = "expected:\n" + Model.Describe() + "found:\n" + OnDisk.Describe();
        if (std::filesystem::exists(Path + ".jnl"))
            Problem += "the journal was left after a new process opened the file\n";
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

TEST(TIniFile, KeepsEveryReturnedWriteWhenTheWriterIsKilled)
{
    constexpr int Rounds = 200;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    std::filesystem::create_directory("data");
    std::mt19937 Random(20050314);
    TModel Model;
    std::string Path;
    int Round = 0;
    for (; Round < Rounds && std::chrono::steady_clock::now() < Deadline; ++Round) {
        if (Round % 50 == 0) { // a new patient: the file is created again
            Path = "data/dane_" + Padded(Round / 50 + 1) + ".ini";
            Model = TModel();
        }
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        const pid_t Writer = fork();
        ASSERT_GE(Writer, 0);
        if (Writer == 0) {
            close(Pipe[0]);
            RunWriter(Path, static_cast<unsigned>(Random()), Pipe[1]);
        }
        close(Pipe[1]);
        TReports Reports(Model);
        if (Round % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(Random() % 30000));
        } else {
            // Shortly after a write began: inside the journal, the tail write or the truncation.
            const int Target = 1 + static_cast<int>(Random() % 40);
            while (Reports.Started() < Target && Reports.Read(Pipe[0])) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(Random() % 400));
        }
        kill(Writer, SIGKILL);
        int Status = 0;
        waitpid(Writer, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status)) << "the writer stopped by itself in round " << Round;
        while (Reports.Read(Pipe[0])) {
        }
        close(Pipe[0]);
        const std::optional<TOperation> Pending = Reports.Pending();
        const std::string Problem = Verify(Path, Model, Pending);
        ASSERT_EQ(Problem, "") << "round " << Round;
        // The reader finished any pending write; the next writer continues from the file as
        // a restarted program would. (This process itself never opens it through the cache.)
        Model = TModel::ReadFrom(TIniBuffer(TestUtil::ReadFile(Path)));
    }
    EXPECT_GE(Round, 50) << "too few rounds in the time allowed";
}
