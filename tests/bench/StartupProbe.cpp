// The console started as its program entry starts it, in one of two modes:
//   StartupProbe                 reports when the main form's first paint is done
//                                (StartupReport.h) and ends there;
//   StartupProbe --regions FILE  runs on as the console; after fifteen seconds of a treatment
//                                stream it writes to FILE the screen regions that changed and
//                                how often, one "left top width height period_ms" a line (the
//                                floor program repaints them: cpu-sliders.sh).

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/Messages.h"
#include "platform/PerfGrph.h"
#include "platform/Timer.h"
#include "platform/Windows.h"
#include "tests/bench/StartupReport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Sampled ten times a second: the first ten seconds find the device, the next five count.
constexpr int SampleMs = 100;
constexpr int SettleSamples = 100;
constexpr int CountedSamples = 50;

struct TWatched
{
    std::string Shown;
    int Changes = 0;
};

std::string ShownState(TControl* Control)
{
    std::string Shown = Control->Caption().StdString();
    if (auto* Gauge = dynamic_cast<TCGauge*>(Control)) {
        Shown += '|';
        Shown += std::to_string(Gauge->Progress());
    }
    Shown += Control->Visible() ? "|v" : "|h";
    return Shown;
}

void PrintRegion(FILE* Out, TControl* Control, int PeriodMs)
{
    const TPoint At = Control->Parent() ? Control->Parent()->ClientToScreen(
                                              TPoint(Control->Left(), Control->Top()))
                                        : TPoint(Control->Left(), Control->Top());
    std::fprintf(Out, "%d %d %d %d %d\n", At.X, At.Y, Control->Width(), Control->Height(), PeriodMs);
}

void WatchRegions(const std::string& Path)
{
    static std::map<TControl*, TWatched> Watched;
    static int Samples = 0;
    auto* Sampler = new TTimer(Form1);
    Sampler->SetInterval(SampleMs);
    Sampler->OnTimer = TNotifyEvent([Sampler, Path](TObject*) {
        ++Samples;
        for (int I = 0; I < Form1->ComponentCount(); ++I) {
            auto* Control = dynamic_cast<TControl*>(Form1->Components(I));
            if (!Control)
                continue;
            TWatched& W = Watched[Control];
            const std::string Shown = ShownState(Control);
            if (Samples > SettleSamples && Shown != W.Shown)
                ++W.Changes;
            W.Shown = Shown;
        }
        if (Samples < SettleSamples + CountedSamples)
            return;
        // The pulse view and the trend graph draw into their pictures without a caption to
        // compare: the pulse view at the frame rate, the trend at its own timer's interval.
        Sampler->SetEnabled(false);
        FILE* Out = std::fopen(Path.c_str(), "w");
        if (!Out)
            return;
        PrintRegion(Out, Form1->Image4, SampleMs);
        PrintRegion(Out, Form1->PerformanceGraph1, static_cast<int>(Form1->Timer6->Interval()));
        for (const auto& [Control, W] : Watched)
            if (W.Changes > 0 && Control->Visible())
                PrintRegion(Out, Control, CountedSamples * SampleMs / W.Changes);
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
