/*
 * Keeps the program to one running instance per marker through a process-wide lock that
 * `TInstanceLock` claims. `Loaded` or `SetEnabled` starts `PerformSingletonCode`, which either
 * claims the lock or hands this start's command line to the holder and then ends this process. The
 * lock's command-line callback feeds `Receive` in the first instance, which raises
 * `OnReceiveCommandLine` and restores the window. `ProcessIsFirstInstance` is shared by every
 * guard in the process, so after one guard has claimed, any other guard is switched off.
 */
#include "components/SingleAppInstance.h"

#include "platform/Application.h"
#include "platform/InstanceLock.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

namespace {

// Set once this process became the first instance; a second guard in it stays idle.
bool ProcessIsFirstInstance = false;

} // namespace

TSingleAppInstance::TSingleAppInstance(TComponent* AOwner)
    : TComponent(AOwner), FLock(std::make_unique<TInstanceLock>())
{
    // A guard streamed in with a loading owner starts enabled and acts in Loaded; a guard created
    // in code starts disabled.
    FEnabled = AOwner && AOwner->ComponentState().Contains(csLoading);
    FLock->OnCommandLine = [this](const std::string& Text, const std::function<void()>& Reply) {
        Receive(Text, Reply);
    };
}

TSingleAppInstance::~TSingleAppInstance()
{
    ReleaseInternalMapFile();
}

void TSingleAppInstance::Loaded()
{
    TComponent::Loaded();
    if (ComponentState().Contains(csDesigning))
        return;
    // A process that already holds the claim through another guard keeps this guard disabled
    // instead of claiming a second time.
    if (!ProcessIsFirstInstance)
        PerformSingletonCode();
    else if (FEnabled)
        FEnabled = false;
}

void TSingleAppInstance::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    const bool Designing = ComponentState().Contains(csDesigning);
    // Enabling is refused at run time once the process is first, which keeps a second guard from
    // claiming again.
    if (Value && ProcessIsFirstInstance && !Designing)
        return;
    FEnabled = Value;
    // While the owner is reading or loading, the change is only stored, and Loaded acts on it
    // later.
    if (!Designing && !ComponentState().Contains(csReading) &&
        !ComponentState().Contains(csLoading))
        PerformSingletonCode();
}

void TSingleAppInstance::SetMarker(const AnsiString& Value)
{
    if (Value == FMarker)
        return;
    // Throws before the marker is stored, so a rejected text leaves the old marker in place.
    AssertValidMarkerText(Value);
    FMarker = Value;
}

bool TSingleAppInstance::IsValidMarkerText(const AnsiString& Text)
{
    return Text.Pos("\\") == 0;
}

void TSingleAppInstance::AssertValidMarkerText(const AnsiString& Text)
{
    if (!IsValidMarkerText(Text))
        throw Exception("A marker may not contain the '\\' character");
}

AnsiString TSingleAppInstance::TranslateSlashes(const AnsiString& Text)
{
    // The marker comes from the program path with each backslash turned into an underscore, for
    // example "C:\app\x.exe" becomes "C:_app_x.exe".
    std::string Copy = Text.c_str();
    std::replace(Copy.begin(), Copy.end(), '\\', '_');
    return AnsiString(Copy);
}

void TSingleAppInstance::PerformSingletonCode()
{
    // Disabling gives up any claim this guard holds.
    if (!FEnabled) {
        ReleaseInternalMapFile();
        return;
    }
    if (FMarker.IsEmpty())
        FMarker = TranslateSlashes(ParamStr(0));
    // Only a successful claim marks the process as first; every other result takes the
    // second-instance path.
    if (CreateInternalMapFile())
        ProcessIsFirstInstance = true;
    else
        TakeSecondInstanceAction();
}

bool TSingleAppInstance::CreateInternalMapFile()
{
    return FLock->Claim(FMarker.c_str()) == TInstanceLock::icFirst;
}

void TSingleAppInstance::ReleaseInternalMapFile()
{
    FLock->Release();
}

bool TSingleAppInstance::PassThisInstanceCommandLine()
{
    // A first instance that does not answer is said on stderr; this one ends all the same.
    return FLock->HandOver(ProcessCommandLine()) == TInstanceLock::icSecond;
}

void TSingleAppInstance::TakeSecondInstanceAction()
{
    // If the handover fails, this process has won the claim meanwhile, so it neither raises
    // `OnSecondInstance` nor terminates.
    if (FPassCommandLine && !PassThisInstanceCommandLine()) {
        ProcessIsFirstInstance = true; // the first ended while we waited: this one takes over
        return;
    }
    // `ShutDown` starts true, so this instance ends unless an `OnSecondInstance` handler sets it
    // to false.
    bool ShutDown = true;
    DoOnSecondInstance(ShutDown);
    if (ShutDown)
        Application->Terminate();
}

void TSingleAppInstance::Receive(const std::string& Text, const std::function<void()>& Reply)
{
    FTextLock.Enter();
    // The text is stored under `FTextLock` before the reply is sent, and the event reads the
    // stored copy.
    try {
        FReceived = Text;
        Reply();
        DoReceiveCommandLine(FReceived.c_str());
        // The user started the program again: show the running one, even when minimised.
        Application->Restore();
    } catch (...) {
        // The lock is left before the exception is reported, so it is never held while the
        // application handles it.
        FTextLock.Leave();
        Application->HandleException(this);
        return;
    }
    FTextLock.Leave();
}

void TSingleAppInstance::DoOnSecondInstance(bool& ShutDown)
{
    if (OnSecondInstance)
        OnSecondInstance(this, ShutDown);
}

void TSingleAppInstance::DoReceiveCommandLine(const char* CommandLine)
{
    if (OnReceiveCommandLine)
        OnReceiveCommandLine(this, CommandLine);
}

namespace {

// Publishes the guard's properties and events under their names, so a form design can set them
// while it streams in. `Enabled` set during reading therefore only takes effect in `Loaded`.
const bool SingleAppInstanceRegistered =
    RegisterClass<TSingleAppInstance, TComponent>([](TProperties<TSingleAppInstance>& P) {
        P.Add("Enabled", &TSingleAppInstance::Enabled, &TSingleAppInstance::SetEnabled);
        P.Add("Marker", &TSingleAppInstance::Marker, &TSingleAppInstance::SetMarker);
        P.Add("PassCommandLine", &TSingleAppInstance::PassCommandLine,
              &TSingleAppInstance::SetPassCommandLine);
        P.Add("OnReceiveCommandLine", &TSingleAppInstance::OnReceiveCommandLine);
        P.Add("OnSecondInstance", &TSingleAppInstance::OnSecondInstance);
    });

} // namespace
