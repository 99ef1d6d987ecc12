// fuzz-links: console
// Random byte streams into the main form's frame handler, in deliveries of any size, with the
// one-second handlers and the watchdog run in between: nothing may crash or hang, whatever the
// line carries.
//
// Input: pieces of one control byte and its delivery. Control bits 0-4: the delivery's length
// (clipped to what is left); bits 5-7, read as a number, what runs after it: 5 the per-second
// mean, 6 the treatment tick, 7 the link watchdog, anything else nothing. A second holds many
// of the device's frames, so each one-second handler follows only one delivery in eight, and
// an input's time goes to frames rather than to a store write at each tick.
//
// Every input starts from the same state: one form is made (that takes far longer than an
// input), and after each input its published properties, the link's module state, the open
// treatment record and the working directory are put back as they were after its start.
//
// The treatment records the frames start go to profile files on a disk in memory, emptied
// after each input: the store's own code runs as it does on a disk, without the dozen system
// calls of each write, which would cost more than the frames that caused them.

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/IniFiles.h"
#include "platform/Timer.h"
#include "platform/TypInfo.h"
#include "store/Data.h"
#include "tests/support/FuzzWorkDir.h"
#include "tests/support/MemoryDisk.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The published, writable values of a form's components and controls (and of their fonts and
// other owned objects), put back where an input changed them.
class TPropertySnapshot
{
public:
    explicit TPropertySnapshot(TComponent* Root)
    {
        std::set<TObject*> Seen;
        Take(Root, Seen);
    }

    // The restore runs the same getters after every input; tracing each of their calls and
    // comparisons would cost more than the input itself.
    FUZZ_HARNESS_UNTRACED void Restore() const
    {
        for (const TValue& Value : FValues) {
            const TPropInfo& Prop = *Value.Prop;
            switch (Value.Kind) {
            case TKind::Ordinal:
                if (Prop.GetOrd(Value.Object) != Value.Ordinal)
                    SetOrdProp(Value.Object, Value.Prop, Value.Ordinal);
                break;
            case TKind::String:
                if (Prop.GetStr(Value.Object) != Value.String)
                    SetStrProp(Value.Object, Value.Prop, Value.String);
                break;
            case TKind::Float:
                if (Prop.GetFloat(Value.Object) != Value.Float)
                    SetFloatProp(Value.Object, Value.Prop, Value.Float);
                break;
            case TKind::Other:
                break;
            }
        }
    }

private:
    enum class TKind { Ordinal, String, Float, Other };

    struct TValue
    {
        TObject* Object;
        PPropInfo Prop;
        TKind Kind; // looked up once: the restore runs after every input
        Int64 Ordinal = 0;
        AnsiString String;
        double Float = 0;
    };

    static TKind Kind(PPropInfo Prop)
    {
        switch (Prop->Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkInt64: case tkWChar:
            return TKind::Ordinal;
        case tkString: case tkLString: case tkWString:
            return TKind::String;
        case tkFloat:
            return TKind::Float;
        default:
            return TKind::Other;
        }
    }

    void Take(TObject* Object, std::set<TObject*>& Seen)
    {
        if (!Object || !Seen.insert(Object).second)
            return;
        for (PPropInfo Prop : GetPropList(Object)) {
            if (Prop->Kind() == tkClass) {
                // Fonts and the like belong to their object; other components are walked
                // on their own.
                TObject* const Part = GetObjectProp(Object, Prop);
                if (Part && !dynamic_cast<TComponent*>(Part))
                    Take(Part, Seen);
                continue;
            }
            const TKind Which = Kind(Prop);
            if (Which == TKind::Other || Prop->ReadOnly())
                continue;
            TValue Value{Object, Prop, Which, 0, AnsiString(), 0};
            if (Which == TKind::Ordinal)
                Value.Ordinal = GetOrdProp(Object, Prop);
            else if (Which == TKind::String)
                Value.String = GetStrProp(Object, Prop);
            else
                Value.Float = GetFloatProp(Object, Prop);
            FValues.push_back(Value);
        }
        if (auto* Component = dynamic_cast<TComponent*>(Object))
            for (int i = 0; i < Component->ComponentCount(); ++i)
                Take(Component->Components(i), Seen);
        // Buttons made at run time have no owner; they are found as controls.
        if (auto* Control = dynamic_cast<TWinControl*>(Object))
            for (int i = 0; i < Control->ControlCount(); ++i)
                Take(Control->Controls(i), Seen);
    }

    std::vector<TValue> FValues;
};

struct THost
{
    THost()
    {
        // Under libFuzzer nothing has started the toolkit; the corpus replay has.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Application->Initialize();
        // The port list stays empty: the scan would open the machine's own ports.
        setenv("VONTERAX_PORTS", "", 1);
        // The single-instance guard of a folder of our own: two fuzzers of one program (or
        // libFuzzer's workers) are not a second start that ends at once.
        setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
        WorkDir.Enter();
        Application->CreateForm(Form1);
        if (Application->Terminated()) {
            std::fprintf(stderr, "the main form ended its start\n");
            std::exit(1);
        }
        // The input drives the watchdog and the per-second mean itself; no scan runs.
        for (TTimer* Timer : {Form1->Timer7, Form1->Timer8, Form1->Timer13, Form1->Timer15})
            Timer->SetEnabled(false);
        WorkDir.Keep();
        DataFolder = (fs::current_path() / "data").string();
        EmptyFiles();
        WorkDir.Leave();
        Start = std::make_unique<TPropertySnapshot>(Form1);
    }

    // A new disk in memory with an empty data folder; the one before goes with what the
    // last input wrote to it.
    void EmptyFiles()
    {
        auto Fresh = std::make_unique<TestUtil::TMemoryDisk>();
        Fresh->AddFolder(DataFolder);
        SetFileAccess(Fresh.get());
        Files = std::move(Fresh);
    }

    // The console works in its current directory; the fuzzer reads its corpus and writes
    // its findings in the caller's. So inputs run in a directory of our own, which they
    // leave again.
    TFuzzWorkDir WorkDir;
    TFuzzWorkDir Runtime;
    std::string DataFolder; // as the profile files name it: absolute
    std::unique_ptr<TestUtil::TMemoryDisk> Files;
    std::unique_ptr<TPropertySnapshot> Start;
};

} // namespace

// Inputs run in the work directory: findings are written to the caller's directory unless the
// command line names a place for them.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> Arguments(*argv, *argv + *argc);
    static std::string Prefix = "-artifact_prefix=" + fs::current_path().string() + "/";
    const bool Named = std::any_of(Arguments.begin(), Arguments.end(), [](const char* Argument) {
        const std::string Text = Argument;
        return Text.rfind("-artifact_prefix=", 0) == 0 ||
               Text.rfind("-exact_artifact_path=", 0) == 0;
    });
    if (!Named) {
        Arguments.insert(Arguments.begin() + 1, Prefix.data());
        *argc = static_cast<int>(Arguments.size());
        Arguments.push_back(nullptr);
        *argv = Arguments.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static THost Host;
    TForm1* const Form = Form1;
    Host.WorkDir.Enter();
    size_t At = 0;
    while (At < Size) {
        const uint8_t Control = Data[At++];
        const size_t Length = std::min<size_t>(Control & 0x1F, Size - At);
        Form->HandleDeviceBytes(reinterpret_cast<const char*>(Data + At),
                                static_cast<int>(Length));
        At += Length;
        switch (Control >> 5) {
        case 5:
            Form->Timer7Timer(nullptr);
            break;
        case 6:
            Form->Timer14Timer(nullptr);
            break;
        case 7:
            Form->Timer8Timer(nullptr);
            break;
        default:
            break;
        }
    }
    // Back to the state after the start, for the next input.
    if (TreatmentRecordOpen())
        EndTreatmentRecord("", "0000", "0000", "error");
    Form->ResetLinkState();
    Host.Start->Restore();
    Host.EmptyFiles();
    Host.WorkDir.Restore();
    Host.WorkDir.Leave();
    return 0;
}
