// A small program with a single-instance guard, started by the tests as real processes.
// GUARD_LOG names a file it appends to: "first", "kept", "received <text>", "idle <enabled>".
// GUARD_KEEP=1: its second-instance handler keeps it running. GUARD_TWICE=1: a first instance
// makes a second guard, which must stay idle. GUARD_DISABLE=1: a first instance disables its
// guard, which gives up its claim, and logs "released".

#include "components/SingleAppInstance.h"

#include "platform/Application.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WasSecond = false;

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
        Log(std::string("received ") + Text);
    });
    Guard->Loaded();
    Owner->ExcludeState(csLoading);
    return Guard;
}

} // namespace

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
    Application->Run();
    return 0;
}
