// The console started as its program entry starts it, in one of two modes:
//   StartupProbe                 reports when the main form's first paint is done
//                                (StartupReport.h) and ends there;
//   StartupProbe --regions FILE  runs on as the console; after fifteen seconds of a treatment
//                                stream it writes to FILE the screen regions that changed and
//                                how often, one "left top width height period_ms" a line (the
//                                floor program repaints them: cpu-sliders.sh);
//   StartupProbe --stats N       once the main form is painted, with patient 001 on the
//                                dashboard, clicks the statistics button N times; each click
//                                opens the statistics form, which closes once painted. Writes
//                                one line per click: milliseconds from the click to the
//                                statistics form's first paint.

#include "console/Main.h"
#include "controls/DynPanel.h"
#include "controls/panelmovegradient.h"
#include "forms/Stat.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/Messages.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"
#include "platform/Timer.h"
#include "platform/TestHost.h"
#include "platform/Windows.h"
#include "tests/bench/StartupReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <functional>
#include <string>
#include <vector>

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
    TFirstPaintMark(TComponent* AOwner, std::function<void()> Painted) : TCustomControl(AOwner)
    {
        // Only the posted message: freeing the window sends it WM_DESTROY.
        FReporter = AllocateHWnd([Painted = std::move(Painted)](TMessage& Message) {
            if (Message.Msg == WM_USER)
                Painted();
        });
    }
    ~TFirstPaintMark() override { DeallocateHWnd(FReporter); }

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

void MarkFirstPaint(TForm* Form, std::function<void()> Painted)
{
    auto* Mark = new TFirstPaintMark(Form, std::move(Painted));
    Mark->SetBounds(0, 0, 1, 1);
    Mark->SetParent(Form);
    Mark->BringToFront();
}

long long StatsPaintedNs = 0;

// The statistics button the dashboard shows: the card panel's, or the narrow layout's. The
// buttons have no owner; their panels hold them.
TControl* StatisticsButton()
{
    TControl* First = nullptr;
    for (TWinControl* Panel : {static_cast<TWinControl*>(Form1->KPanelMvGrad10),
                               static_cast<TWinControl*>(Form1->DynPanel2)})
        for (int I = 0; I < Panel->ControlCount(); ++I) {
            TControl* const Button = Panel->Controls(I);
            const AnsiString Name = Button->Name();
            if (Name != "IAeverButton4" && Name != "IAeverButton8")
                continue;
            if (!First)
                First = Button;
            bool Shown = Button->Visible();
            for (TControl* Parent = Button->Parent(); Parent && Shown; Parent = Parent->Parent())
                Shown = Parent->Visible();
            if (Shown)
                return Button;
        }
    return First;
}

// Each click opens the statistics form modally, so ClickControl returns once it is closed.
// The mark joins the form from the modal loop's first turn, which runs the events posted
// before the click ahead of the window's first exposure.
void ClickStatistics(int Count)
{
    std::vector<double> Ms;
    for (int I = 0; I < Count; ++I) {
        StatsPaintedNs = 0;
        PostTestAction([] {
            if (Form4)
                MarkFirstPaint(Form4, [] {
                    StatsPaintedNs = StartupReport::NowNs();
                    Form4->Close();
                });
        });
        const long long Clicked = StartupReport::NowNs();
        ClickControl(StatisticsButton(), 5, 5);
        if (StatsPaintedNs == 0)
            _exit(2);
        Ms.push_back((StatsPaintedNs - Clicked) / 1e6);
        // What the closed form leaves to repaint is no part of the next open.
        PumpTestEvents(20);
    }
    for (const double Value : Ms)
        std::printf("%.3f\n", Value);
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    Application->Initialize();
    Application->SetTitle("Vonterax-3");
    Application->CreateForm(Form1);
    if (argc > 2 && std::strcmp(argv[1], "--regions") == 0) {
        WatchRegions(argv[2]);
    } else if (argc > 2 && std::strcmp(argv[1], "--stats") == 0) {
        for (TLabel* Label : {Form1->Label60, Form1->Label61})
            Label->SetCaption("001");
        const int Count = std::atoi(argv[2]);
        MarkFirstPaint(Form1, [Count] { ClickStatistics(Count); });
    } else {
        MarkFirstPaint(Form1, [] { StartupReport::ReportAndExit(); });
    }
    Application->Run();
    return 0;
}
