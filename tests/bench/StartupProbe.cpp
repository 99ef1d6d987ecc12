// The console started as its program entry starts it, in one of two modes:
//   StartupProbe                 reports when the main form's first paint is done
//                                (StartupReport.h) and ends there;
//   StartupProbe --regions FILE  runs on as the console; after fifteen seconds of a treatment
//                                stream it writes to FILE the controls that painted in the last
//                                five and how often, one "left top width height period_ms" a
//                                line (the floor program repaints them: cpu-sliders.sh).

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "platform/Windows.h"
#include "tests/bench/StartupReport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The first ten seconds find the device, the next five count.
constexpr int SettleMs = 10000;
constexpr int CountedMs = 5000;

// Paints of each control while counting: what the console really drew, not what it might
// have (a caption set to the same text, a pulse view whose picture did not change).
std::map<TControl*, int> Paints;

// Counts the WM_PAINTs of Control and of every control inside it.
void CountPaints(TControl* Control)
{
    if (Paints.count(Control))
        return;
    Paints[Control] = 0;
    Control->WindowProc = [Control, Previous = Control->WindowProc](TMessage& Message) {
        if (Message.Msg == WM_PAINT)
            ++Paints[Control];
        Previous(Message);
    };
    if (auto* Parent = dynamic_cast<TWinControl*>(Control))
        for (int I = 0; I < Parent->ControlCount(); ++I)
            CountPaints(Parent->Controls(I));
}

void PrintRegion(FILE* Out, TControl* Control, int PeriodMs)
{
    const TPoint At = Control->Parent() ? Control->Parent()->ClientToScreen(
                                              TPoint(Control->Left(), Control->Top()))
                                        : TPoint(Control->Left(), Control->Top());
    std::fprintf(Out, "%d %d %d %d %d\n", At.X, At.Y, Control->Width(), Control->Height(),
                 PeriodMs);
}

void WatchRegions(const std::string& Path)
{
    auto* Start = new TTimer(Form1);
    auto* Stop = new TTimer(Form1);
    Start->SetInterval(SettleMs);
    Start->OnTimer = TNotifyEvent([Start, Stop](TObject*) {
        Start->SetEnabled(false);
        CountPaints(Form1);
        for (int I = 0; I < Form1->ComponentCount(); ++I)
            if (auto* Control = dynamic_cast<TControl*>(Form1->Components(I)))
                CountPaints(Control);
        Stop->SetEnabled(true);
    });
    Stop->SetEnabled(false);
    Stop->SetInterval(CountedMs);
    Stop->OnTimer = TNotifyEvent([Stop, Path](TObject*) {
        Stop->SetEnabled(false);
        FILE* Out = std::fopen(Path.c_str(), "w");
        if (!Out)
            return;
        for (const auto& [Control, Count] : Paints)
            if (Count > 0 && Control->Visible())
                PrintRegion(Out, Control, CountedMs / Count);
        std::fclose(Out);
    });
}

// A one-pixel control on top of the form, painted in the same pass as the rest of the window
// (nothing draws it ahead of the screen, unlike the form whose image layout text measuring
// may draw early). A message posted from its paint runs once the pass is done.
class TFirstPaintMark : public TCustomControl
{
public:
    explicit TFirstPaintMark(TComponent* AOwner) : TCustomControl(AOwner)
    {
        FReporter = AllocateHWnd([](TMessage&) { StartupReport::ReportAndExit(); });
    }

protected:
    void Paint() override
    {
        if (!FPosted)
            PostMessage(FReporter, WM_USER, 0, 0);
        FPosted = true;
    }

private:
    HWND FReporter = 0;
    bool FPosted = false;
};

void ReportFirstPaint()
{
    auto* Mark = new TFirstPaintMark(Form1);
    Mark->SetBounds(0, 0, 1, 1);
    Mark->SetParent(Form1);
    Mark->BringToFront();
}

} // namespace

int main(int argc, char** argv)
{
    Application->Initialize();
    Application->SetTitle("Vonterax-3");
    Application->CreateForm(Form1);
    if (argc > 2 && std::strcmp(argv[1], "--regions") == 0)
        WatchRegions(argv[2]);
    else
        ReportFirstPaint();
    Application->Run();
    return 0;
}
