// The console started as its program entry starts it, in one of two modes:
//   StartupProbe                 reports when the main form's first paint is done
//                                (StartupReport.h) and ends there;
//   StartupProbe --regions FILE  runs on as the console; after fifteen seconds of a treatment
//                                stream it writes to FILE the areas the controls painted on the
//                                screen in the last five and how often, one "left top width
//                                height period_ms" a line (the floor program repaints them:
//                                cpu-sliders.sh);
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
#include "platform/Messages.h"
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
#include <tuple>
#include <vector>

namespace {

// The first ten seconds find the device, the next five count.
constexpr int SettleMs = 10000;
constexpr int CountedMs = 5000;

// What the screen got from each control while counting, rectangle by rectangle, and how
// often: what the console really drew (a caption set to the same text or a pulse view whose
// picture did not change draws nothing), including the part of a panel beneath a changed
// label and a picture copied from a control's kept image.
std::map<std::tuple<TControl*, int, int, int, int>, int> Paints;

void PrintRegion(FILE* Out, TControl* Control, const TRect& Area, int PeriodMs)
{
    const TPoint At = Control->Parent() ? Control->Parent()->ClientToScreen(
                                              TPoint(Control->Left(), Control->Top()))
                                        : TPoint(Control->Left(), Control->Top());
    std::fprintf(Out, "%d %d %d %d %d\n", At.X + Area.Left, At.Y + Area.Top, Area.Width(),
                 Area.Height(), PeriodMs);
}

void WatchRegions(const std::string& Path)
{
    auto* Start = new TTimer(Form1);
    auto* Stop = new TTimer(Form1);
    Start->SetInterval(SettleMs);
    Start->OnTimer = TNotifyEvent([Start, Stop](TObject*) {
        Start->SetEnabled(false);
        WatchControlPaints([](TControl* Control, const TRect& Area) {
            ++Paints[{Control, Area.Left, Area.Top, Area.Right, Area.Bottom}];
        });
        Stop->SetEnabled(true);
    });
    Stop->SetEnabled(false);
    Stop->SetInterval(CountedMs);
    Stop->OnTimer = TNotifyEvent([Stop, Path](TObject*) {
        Stop->SetEnabled(false);
        WatchControlPaints(nullptr);
        FILE* Out = std::fopen(Path.c_str(), "w");
        if (!Out)
            return;
        for (const auto& [Key, Count] : Paints) {
            const auto& [Control, Left, Top, Right, Bottom] = Key;
            if (Control->Visible())
                PrintRegion(Out, Control, TRect(Left, Top, Right, Bottom), CountedMs / Count);
        }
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
