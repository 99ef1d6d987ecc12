// A small program with a single-instance guard, started by the tests as real processes.
// GUARD_LOG names a file it appends to: "first", "kept", "received <text>", "idle <enabled>".
// GUARD_KEEP=1: its second-instance handler keeps it running. GUARD_TWICE=1: a first instance
// makes a second guard, which must stay idle. GUARD_DISABLE=1: a first instance disables its
// guard, which gives up its claim, and logs "released". GUARD_LINGER=<file>: a command line
// ending in " quit" ends the first's loop; it logs "closing" and, holding its claim as a
// program shutting down does, waits until <file> exists. GUARD_FORM=1: a main form is shown
// and minimised ("minimised"); after each command line received it logs "form <window state>
// <visible>".

#include "components/SingleAppInstance.h"

#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WasSecond = false;
TTimer* StateTimer = nullptr;

void Log(const std::string& Line)
{
    const char* Path = std::getenv("GUARD_LOG");
    if (!Path)
        return;
    if (std::FILE* File = std::fopen(Path, "a")) {
        std::fprintf(File, "%s\n", Line.c_str());
        std::fclose(File);
    }
}

bool IsSet(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && std::string(Value) == "1";
}

TSingleAppInstance* MakeGuard(TComponent* Owner)
{
    Owner->IncludeState(csLoading);
    auto* Guard = new TSingleAppInstance(Owner);
    Guard->OnSecondInstance = TSecondInstanceEvent([](TObject*, bool& ShutDown) {
        WasSecond = true;
        if (IsSet("GUARD_KEEP"))
            ShutDown = false;
    });
    Guard->OnReceiveCommandLine = TReceiveCommandLineEvent([](TObject*, const char* Text) {
        const std::string Line = Text;
        Log("received " + Line);
        if (std::getenv("GUARD_LINGER") && Line.size() > 5 &&
            Line.compare(Line.size() - 5, 5, " quit") == 0)
            Application->Terminate();
        if (StateTimer)
            StateTimer->SetEnabled(true); // the guard restores the form after this handler
    });
    Guard->Loaded();
    Owner->ExcludeState(csLoading);
    return Guard;
}

} // namespace

// A main form, minimised once the loop runs; its state is logged after each hand-over.
void ShowMinimisedForm()
{
    TForm* Main = nullptr;
    Application->CreateForm(Main);
    auto* Minimise = new TTimer(Main);
    Minimise->SetInterval(10);
    Minimise->OnTimer = TNotifyEvent([Minimise](TObject*) {
        Minimise->SetEnabled(false);
        Application->Minimize();
        Log("minimised");
    });
    StateTimer = new TTimer(Main);
    StateTimer->SetEnabled(false);
    StateTimer->SetInterval(10);
    StateTimer->OnTimer = TNotifyEvent([Main](TObject*) {
        StateTimer->SetEnabled(false);
        Log("form " + std::to_string(Main->WindowState()) + " " +
            std::to_string(Main->Visible()));
    });
}

void Linger(const char* File)
{
    Log("closing");
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(File) && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int main()
{
    Application->Initialize();
    TComponent Owner(nullptr);
    TSingleAppInstance* Guard = MakeGuard(&Owner);
    if (Application->Terminated())
        return 0;
    Log(WasSecond ? "kept" : "first");
    if (IsSet("GUARD_TWICE")) {
        TComponent Other(nullptr);
        Log("idle " + std::to_string(MakeGuard(&Other)->Enabled()));
    }
    if (IsSet("GUARD_DISABLE")) {
        Guard->SetEnabled(false);
        Log("released");
    }
    if (IsSet("GUARD_FORM"))
        ShowMinimisedForm();
    Application->Run();
    StateTimer = nullptr;
    if (const char* File = std::getenv("GUARD_LINGER"))
        Linger(File);
    return 0;
}
