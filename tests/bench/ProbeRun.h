// Running a probe program (the console's StartupProbe or the floor window) the way the
// benchmarks that compare them do: in a fresh folder with the shipped settings and languages,
// on an offscreen screen of a given size, with its own lock folder and no serial ports, its
// standard output collected.
#pragma once

#include "tests/bench/StartupReport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace ProbeRun {

namespace fs = std::filesystem;

// A program built beside the running benchmark.
inline fs::path Beside(const char* Name)
{
    return fs::read_symlink("/proc/self/exe").parent_path() / Name;
}

// A fresh folder holding the shipped .ini and .lng files and a screen file for the offscreen
// platform (a console already running would take this one's start, hence a folder of its own).
inline fs::path MakeFolder(const char* Prefix, int Width, int Height)
{
    std::string Dir = (fs::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
    if (!mkdtemp(Dir.data()))
        std::abort();
    for (const auto& Entry : fs::directory_iterator(VONTERAX_RESOURCES)) {
        const auto Ext = Entry.path().extension();
        if (Ext == ".ini" || Ext == ".lng")
            fs::copy_file(Entry.path(), fs::path(Dir) / Entry.path().filename());
    }
    std::ofstream(fs::path(Dir) / "screen.json")
        << "{ \"screens\": [ { \"name\": \"bench\", \"width\": " << Width
        << ", \"height\": " << Height << ", \"logicalDpi\": 96 } ] }\n";
    return Dir;
}

struct TOutput
{
    std::string Text;
    bool Ended = false; // exited by itself with status 0
};

// Runs Program with Args in Dir (made by MakeFolder) and returns what it wrote. Started, when
// given, is set to the monotonic clock just before the fork, so exec and loading count.
inline TOutput Run(const fs::path& Dir, const fs::path& Program,
                   const std::vector<std::string>& Args, long long* Started = nullptr)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        std::abort();
    std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
    for (const std::string& Arg : Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    if (Started)
        *Started = StartupReport::NowNs();
    const pid_t Child = fork();
    if (Child == 0) {
        dup2(Pipe[1], STDOUT_FILENO);
        close(Pipe[0]);
        close(Pipe[1]);
        if (chdir(Dir.c_str()) != 0)
            _exit(126);
        const std::string Platform = "offscreen:configfile=" + (Dir / "screen.json").string();
        setenv("QT_QPA_PLATFORM", Platform.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
        setenv("VONTERAX_PORTS", "", 1);
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    close(Pipe[1]);
    TOutput Output;
    char Buffer[256];
    for (ssize_t N; (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Output.Text.append(Buffer, static_cast<size_t>(N));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    Output.Ended = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    return Output;
}

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const size_t Mid = Values.size() / 2;
    return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

} // namespace ProbeRun
