// The main form as the console benchmarks run it: offscreen on the 1024 x 768 screen the
// dashboard was designed for, in a fresh working directory that is removed afterwards.
#pragma once

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace DashboardBench {

inline std::string& WorkDir()
{
    static std::string Dir;
    return Dir;
}

// Creates and shows Form1 in a fresh directory. The scan and its re-arm stay off: the
// machine's own ports are no business of a benchmark.
inline void StartForm()
{
    WorkDir() = (std::filesystem::temp_directory_path() / "vonterax-bench-XXXXXX").string();
    if (!mkdtemp(WorkDir().data()) || chdir(WorkDir().c_str()) != 0)
        std::abort();
    // The layout sizes everything from the screen (the offscreen platform's own 800 x 800 is
    // none of the layout's screens).
    SetTestScreenSize(1024, 768);
    Application->CreateForm(Form1);
    Form1->Show(); // the dashboard is painted as on a screen
    Form1->Timer13->SetEnabled(false);
    Form1->Timer15->SetEnabled(false);
}

// The whole benchmark program: the form, the registered benchmarks, then the clean-up.
inline int Main(int argc, char** argv, void (*AfterStart)() = nullptr)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    StartForm();
    if (AfterStart)
        AfterStart();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Form1;
    Form1 = nullptr;
    std::error_code Ignored;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(WorkDir(), Ignored);
    return 0;
}

} // namespace DashboardBench
