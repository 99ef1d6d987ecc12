// fuzz-links: console
// Random byte streams into the main form's frame handler, in deliveries of any size, with the
// one-second handlers and the watchdog run in between: nothing may crash or hang, whatever the
// line carries.
//
// Input: pieces of one control byte and its delivery. Control bits 0-4: the delivery's length
// (clipped to what is left); bit 5: the per-second mean runs after it; bit 6: the treatment
// tick; bit 7: the link watchdog.

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/Timer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string WorkDir;

void RemoveWorkDir()
{
    std::error_code Ignored;
    std::filesystem::remove_all(WorkDir, Ignored);
}

TForm1* StartForm()
{
    // Under libFuzzer nothing has started the toolkit; the corpus replay has.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    // Settings and treatment files go to a directory of our own.
    WorkDir = (std::filesystem::temp_directory_path() / "vonterax-fuzz-XXXXXX").string();
    if (!mkdtemp(WorkDir.data()) || chdir(WorkDir.c_str()) != 0)
        std::abort();
    std::atexit(RemoveWorkDir);
    setenv("VONTERAX_PORTS", "", 1);
    Application->CreateForm(Form1);
    // The scan would open the machine's own ports.
    Form1->Timer13->SetEnabled(false);
    Form1->Timer15->SetEnabled(false);
    return Form1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TForm1* const Form = StartForm();
    size_t At = 0;
    while (At < Size) {
        const uint8_t Control = Data[At++];
        const size_t Length = std::min<size_t>(Control & 0x1F, Size - At);
        Form->HandleDeviceBytes(reinterpret_cast<const char*>(Data + At),
                                static_cast<int>(Length));
        At += Length;
        if (Control & 0x20)
            Form->Timer7Timer(nullptr);
        if (Control & 0x40)
            Form->Timer14Timer(nullptr);
        if (Control & 0x80)
            Form->Timer8Timer(nullptr);
        Form->Timer15->SetEnabled(false); // re-armed by a lost link
    }
    return 0;
}
