#include "console/Oscyloskop.h"

#include "console/Main.h"
#include "components/Lang.h"
#include "platform/ExtCtrls.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace LinkTest;

namespace {

void (*const Steps[])() = {ScopeStep1, ScopeStep2, ScopeStep3, ScopeStep4, ScopeStep5};

std::vector<TTimer*> PhaseTimers()
{
    return {Form1->Timer10, Form1->Timer11, Form1->Timer12, Form1->Timer2, Form1->Timer3};
}

void StopTimers()
{
    for (TTimer* Timer : PhaseTimers())
        Timer->SetEnabled(false);
}

// One phase run by hand, the chain's own timers kept off.
void Phase(int Number)
{
    Steps[Number - 1]();
    StopTimers();
}

int EnabledPhaseTimers()
{
    int Count = 0;
    for (TTimer* Timer : PhaseTimers())
        Count += Timer->Enabled();
    return Count;
}

std::vector<TColor> Pixels(TBitmap* Bitmap)
{
    std::vector<TColor> Result;
    for (int Y = 0; Y < Bitmap->Height(); ++Y)
        for (int X = 0; X < Bitmap->Width(); ++X)
            Result.push_back(Bitmap->Canvas()->Pixels(X, Y));
    return Result;
}

// Where Actual first differs from Expected in a picture Width pixels wide: "x,y"; empty when
// they are the same.
std::string FirstDifference(const std::vector<TColor>& Actual, const std::vector<TColor>& Expected,
                            int Width)
{
    if (Actual.size() != Expected.size())
        return "size";
    for (std::size_t i = 0; i < Actual.size(); ++i)
        if (Actual[i] != Expected[i])
            return std::to_string(i % Width) + "," + std::to_string(i / Width);
    return "";
}

// The view of a 426 x 226 image with 10-pixel margins: a plot 390 x 192 from (10, 10).
class ScopeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Form = Console.StartQuiet();
        Form->Image4->SetBounds(10, 10, 426, 226);
        WaveType = 4; // S
        HighRange = true;
        PolarityNormal = true;
        LiveCurrent = 3000;
        ClearScopeHistory();
        ScopeHistoryCount = 0; // as at program start
        InitScope(10, 10);
        StopTimers();
    }

    void TearDown() override
    {
        WaveType = 0;
        HighRange = false;
        PolarityNormal = true;
        LiveCurrent = 0;
    }

    TColor At(int X, int Y) { return Form->Image4->Picture()->Bitmap()->Canvas()->Pixels(X, Y); }

    TConsole Console;
    TForm1* Form = nullptr;
    static constexpr int R = 400;    // right edge of the plot
    static constexpr int Base = 202; // its bottom
};

} // namespace

TEST_F(ScopeTest, DrawsOnePulsePeriodOfTheWaveform)
{
    for (int Number = 1; Number <= 5; ++Number)
        Phase(Number);

    // S in a 390-pixel plot of 2000 ms: pause 146, top end 195, period 295 ms.
    EXPECT_EQ(PulsePause, 28);
    EXPECT_EQ(PulseTopEnd, 38);
    EXPECT_EQ(PulsePeriod, 58);
    EXPECT_EQ(PulseAmplitude, 97); // 30 of 60 mA over 192 pixels, and one
    const int Top = Base - 97;
    EXPECT_EQ(At(R - 58, Base), clFuchsia); // the ramp starts on the baseline
    for (int X = R - 38; X < R - 28; ++X) {
        SCOPED_TRACE(X);
        EXPECT_EQ(At(X, Top), clFuchsia);
        EXPECT_NE(At(X, Top - 1), clFuchsia);
    }
    for (int Y = Top; Y < Base; ++Y)
        EXPECT_EQ(At(R - 28, Y), clFuchsia) << Y; // the drop
    for (int X = R - 28; X < R; ++X)
        EXPECT_EQ(At(X, Base), clFuchsia) << X;
    EXPECT_NE(At(R, Base), clFuchsia);
    EXPECT_NE(At(R - 60, Base - 5), clFuchsia); // nothing before it: the history was empty
    EXPECT_EQ(ScopeHistoryCount, 1);
}

TEST_F(ScopeTest, DrawsReversedPulsesDownFromTheTop)
{
    PolarityNormal = false;
    for (int Number = 1; Number <= 5; ++Number)
        Phase(Number);

    const int Down = 10 + 97;
    for (int X = R - 38; X < R - 28; ++X)
        EXPECT_EQ(At(X, Down), clFuchsia) << X;
    for (int X = R - 28; X < R; ++X)
        EXPECT_EQ(At(X, 10), clFuchsia) << X;
}

TEST_F(ScopeTest, CurrentsAboveFullScaleStandAtThePlotsEdge)
{
    // Past the plot, a reversed pulse would run through the time values under it.
    const auto NothingOutside = [this](int Top, int Bottom) {
        for (int Y = 0; Y < Form->Image4->Height(); ++Y) {
            if (Y >= Top && Y <= Bottom)
                continue;
            for (int X = 0; X < Form->Image4->Width(); ++X)
                ASSERT_NE(At(X, Y), clFuchsia) << X << "," << Y;
        }
    };
    for (const bool Normal : {true, false}) {
        PolarityNormal = Normal;
        for (const int Current : {6000, 6001, 9999}) {
            SCOPED_TRACE(std::to_string(Current) + (Normal ? " normal" : " reversed"));
            LiveCurrent = Current;
            for (int Number = 1; Number <= 5; ++Number)
                Phase(Number);

            EXPECT_EQ(PulseAmplitude, 193); // the 192-pixel plot and one
            EXPECT_EQ(At(R - 30, Normal ? 10 - 1 : Base + 1), clFuchsia);
            NothingOutside(9, Base + 1);
        }
        // Pulses kept from a taller plot stay inside a lower one: a plot 96 pixels high.
        SCOPED_TRACE(Normal ? "lower, normal" : "lower, reversed");
        Form->Image4->SetBounds(10, 10, 426, 126);
        InitScope(10, 10);
        StopTimers();
        LiveCurrent = 0;
        for (int Number = 1; Number <= 5; ++Number)
            Phase(Number);
        NothingOutside(9, 10 + 96 + 1);
        Form->Image4->SetBounds(10, 10, 426, 226);
        InitScope(10, 10);
        StopTimers();
    }
}

TEST_F(ScopeTest, ScrollingDrawsWhatAWholeRedrawDraws)
{
    // A shown phase only moves the pulses drawn before and adds what came since; the picture
    // must be the one that drawing the whole history gives. S shows every phase (phase 1
    // pushes: it is checked through phase 2, which moves on from its picture). NF and PS pass
    // in 50 and 87 ms: their phases 1 to 4 leave the picture alone, and phase 5 catches up on
    // them and shows the whole pulse.
    struct TRow
    {
        int Wave;
        bool OnlyLastPhaseShown;
    };
    for (const TRow Row : {TRow{4, false}, TRow{1, true}, TRow{5, true}}) {
        SCOPED_TRACE(Row.Wave);
        WaveType = Row.Wave;
        Phase(1); // the new waveform's geometry and intervals
        for (int Pass = 0; Pass < 4; ++Pass)
            for (int Number = Pass == 0 ? 2 : 1; Number <= 5; ++Number) {
                SCOPED_TRACE(Pass * 5 + Number);
                const std::vector<TColor> Before = Pixels(Form->Image4->Picture()->Bitmap());
                // However long since the screen was last updated.
                if (Row.OnlyLastPhaseShown && Number == 4)
                    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(45));
                Phase(Number);
                const std::vector<TColor> After = Pixels(Form->Image4->Picture()->Bitmap());
                if (Row.OnlyLastPhaseShown && Number < 5) {
                    EXPECT_EQ(After, Before);
                    continue;
                }
                if (Number == 1)
                    continue;
                InitScope(10, 10); // forgets what was drawn, keeps the history
                StopTimers();
                Phase(Number);
                EXPECT_EQ(Pixels(Form->Image4->Picture()->Bitmap()), After);
            }
    }
}

TEST_F(ScopeTest, ScrollingDrawsWhatAWholeRedrawDrawsAtAnyCurrentAndPolarity)
{
    // Currents up to and beyond full scale in both ranges: the pulses reach the plot's edge
    // (or further) and must leave nothing behind when they move on. S shows every phase; NF
    // shows only its whole pulses, and its narrow pulses end inside the left margin.
    struct TRow
    {
        bool High;
        int Current;
    };
    const TRow Rows[] = {{true, 3000}, {true, 6000}, {true, 6200}, {true, 9999},
                         {false, 300}, {false, 600}, {false, 620}, {false, 999}};
    struct TWave
    {
        int Type;
        int Passes; // until the oldest pulses have crossed into the left margin
        bool OnlyLastPhaseShown;
    };
    for (const TWave Wave : {TWave{4, 9, false}, TWave{1, 110, true}})
        for (const bool Normal : {true, false})
            for (const TRow& Row : Rows) {
                SCOPED_TRACE(std::to_string(Wave.Type) + (Normal ? " normal " : " reversed ") +
                             (Row.High ? "60 mA " : "6 mA ") + std::to_string(Row.Current));
                WaveType = Wave.Type;
                PolarityNormal = Normal;
                HighRange = Row.High;
                ClearScopeHistory();
                ScopeHistoryCount = 0;
                InitScope(10, 10);
                StopTimers();
                for (int Pass = 0; Pass < Wave.Passes; ++Pass)
                    for (int Number = 1; Number <= 5; ++Number) {
                        // Every other pass at no current: the tall pulses leave gaps to show in.
                        LiveCurrent = Pass % 2 == 0 ? Row.Current : 0;
                        Phase(Number);
                        if (Pass < Wave.Passes - 2 || (Wave.OnlyLastPhaseShown && Number < 5))
                            continue;
                        SCOPED_TRACE(Pass * 5 + Number);
                        const std::vector<TColor> Scrolled = Pixels(Form->Image4->Picture()->Bitmap());
                        InitScope(10, 10); // forgets what was drawn, keeps the history
                        StopTimers();
                        if (Number == 1)
                            --ScopeHistoryCount; // phase 1 pushes its pulse again
                        Phase(Number);
                        EXPECT_EQ(FirstDifference(Pixels(Form->Image4->Picture()->Bitmap()),
                                                  Scrolled, Form->Image4->Width()),
                                  "");
                    }
            }
}

TEST_F(ScopeTest, AWholePulseAtASteadyCurrentDrawsWhatAWholeRedrawDraws)
{
    // A fast chain at a steady current leaves its picture as it is; a pulse of another height
    // must still come in and move through, also once the history is full and drops its oldest.
    struct TRow
    {
        const char* Name;
        int Steady;
        int Other;
        int From; // the passes that run at Other
        int To;
        int Cleared = 0; // empty entries in the history at the start
    };
    const TRow Rows[] = {{"steady", 2000, 2000, 0, 0},
                         {"one lower pulse", 3000, 1500, 135, 136},
                         {"one pulse at no current", 3000, 0, 140, 141},
                         {"a step up that stays", 1500, 3000, 140, 1000},
                         {"cleared entries moving out", 2000, 2000, 0, 0, 100}};
    for (const int Wave : {1, 5})
        for (const TRow& Row : Rows) {
            SCOPED_TRACE(std::to_string(Wave) + " " + Row.Name);
            WaveType = Wave;
            ClearScopeHistory();
            ScopeHistoryCount = Row.Cleared;
            InitScope(10, 10);
            StopTimers();
            for (int Pass = 0; Pass < 160; ++Pass) {
                LiveCurrent = Pass >= Row.From && Pass < Row.To ? Row.Other : Row.Steady;
                for (int Number = 1; Number <= 5; ++Number)
                    Phase(Number);
                if (Pass < 120 && Pass % 10 != 0)
                    continue;
                SCOPED_TRACE(Pass);
                const std::vector<TColor> Moved = Pixels(Form->Image4->Picture()->Bitmap());
                InitScope(10, 10); // forgets what was drawn, keeps the history
                StopTimers();
                Phase(5);
                ASSERT_EQ(FirstDifference(Pixels(Form->Image4->Picture()->Bitmap()), Moved,
                                          Form->Image4->Width()),
                          "");
            }
        }
}

TEST_F(ScopeTest, APictureThatComesOutTheSameIsNotSentToTheScreenAgain)
{
    // NF moves one whole period a pass: at a steady current, with the plot full of pulses,
    // each pass composes the picture the screen already shows.
    WaveType = 1;
    const auto Pass = [] {
        for (int Number = 1; Number <= 5; ++Number)
            Phase(Number);
    };
    for (int Count = 0; Count < ScopeHistorySize; ++Count)
        Pass();
    TBitmap Screen; // what a paint of the image shows
    Screen.SetSize(Form->Image4->Width(), Form->Image4->Height());
    Form->Image4->PaintTo(Screen.Canvas(), 0, 0);
    ASSERT_FALSE(Form->Image4->NeedsPaint());

    Pass();
    EXPECT_FALSE(Form->Image4->NeedsPaint());

    LiveCurrent = 1500; // the newest pulse is lower: only it is sent
    Pass();
    EXPECT_TRUE(Form->Image4->NeedsPaint());
}

// The pulse layer is made when the first pulse is drawn, and made again after a resize: a
// view that makes it late shows what one that kept its layer shows, before and after pulses.
TEST_F(ScopeTest, AViewThatMakesItsPulseLayerLateShowsWhatOneThatKeptItShows)
{
    const auto Shown = [this] { return Pixels(Form->Image4->Picture()->Bitmap()); };
    const auto Restart = [this](int Width, int Height) { // another size drops the layers
        Form->Image4->SetBounds(10, 10, Width, Height);
        InitScope(10, 10);
        StopTimers();
    };
    struct TRow
    {
        int Wave;
        bool Normal;
        int Current;
        int Width; // the other size the view changes to
        int Height;
    };
    const TRow Rows[] = {{4, true, 3000, 300, 200},
                         {1, false, 6000, 520, 260},
                         {5, true, 0, 426, 180},
                         {2, true, 7000, 200, 226}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Wave * 10 + Row.Normal);
        WaveType = Row.Wave;
        PolarityNormal = Row.Normal;
        LiveCurrent = Row.Current;
        Restart(Row.Width, Row.Height);
        const std::vector<TColor> GridAlone = Shown(); // no pulse drawn yet
        Restart(426, 226);
        for (int Pass = 0; Pass < 3; ++Pass)
            for (int Number = 1; Number <= 5; ++Number)
                Phase(Number);
        for (const int Number : {2, 5}) {
            SCOPED_TRACE(Number);
            Restart(Row.Width, Row.Height); // made at this size by this phase
            Phase(Number);
            const std::vector<TColor> Late = Shown();
            Restart(Row.Width, Row.Height); // kept
            Phase(Number);
            EXPECT_EQ(FirstDifference(Late, Shown(), Row.Width), "");
            Restart(426, 226);
        }
        // Stopped, a layer that was drawn on shows the grid alone, as no layer does.
        Restart(Row.Width, Row.Height);
        Phase(5);
        StopScope();
        EXPECT_EQ(FirstDifference(Shown(), GridAlone, Row.Width), "");
        Restart(426, 226);
    }
}

TEST_F(ScopeTest, KeepsTheLast130AmplitudesAndDrawsFlatPulsesAtZero)
{
    std::vector<int> Pushed;
    for (int Pulse = 0; Pulse < 140; ++Pulse) {
        LiveCurrent = Pulse % 2 == 1 ? 0 : 20 * Pulse;
        Pushed.push_back(LiveCurrent == 0 ? 0 : static_cast<int>(Round(LiveCurrent * 192 / 6000.0)) + 1);
        for (int Number = 1; Number <= 5; ++Number)
            Phase(Number);
    }

    ASSERT_EQ(ScopeHistoryCount, ScopeHistorySize);
    for (int i = 0; i < ScopeHistorySize; ++i)
        EXPECT_EQ(ScopeHistory[i], Pushed[i + 10]) << i;
    // The last pulse had no current: a flat line on the baseline, nothing above it.
    EXPECT_EQ(Pushed.back(), 0);
    for (int X = R - 58; X < R; ++X) {
        EXPECT_EQ(At(X, Base), clFuchsia) << X;
        EXPECT_NE(At(X, Base - 1), clFuchsia) << X;
    }
}

TEST_F(ScopeTest, ClearedEntriesDrawNothing)
{
    for (int Number = 1; Number <= 5; ++Number)
        Phase(Number);
    ClearScopeHistory();
    for (int Number = 1; Number <= 5; ++Number)
        Phase(Number);

    // Only the newest pulse shows; the one before was cleared.
    for (int X = 10; X < R - 58; ++X)
        for (int Y = 10; Y <= Base; ++Y)
            ASSERT_NE(At(X, Y), clFuchsia) << X << "," << Y;
    EXPECT_EQ(At(R - 10, Base), clFuchsia);
}

TEST_F(ScopeTest, SetsThePhaseIntervalsNoFasterThanTheTimersRun)
{
    struct TRow
    {
        int Wave;
        unsigned First, Second, Rest;
    };
    const TRow Rows[] = {{1, 10, 10, 10}, {2, 272, 246, 283}, {3, 281, 69, 332},
                         {4, 100, 49, 48}, {5, 26, 19, 14}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Wave);
        WaveType = Row.Wave;
        Phase(1);
        EXPECT_EQ(Form->Timer10->Interval(), Row.First);
        EXPECT_EQ(Form->Timer11->Interval(), Row.Second);
        for (TTimer* Timer : {Form->Timer12, Form->Timer2, Form->Timer3})
            EXPECT_EQ(Timer->Interval(), Row.Rest);
    }
    // Without a mode the last waveform's geometry and intervals stay.
    const int Period = PulsePeriod;
    for (const int Wave : {0, 6, 7}) {
        WaveType = Wave;
        Phase(2);
        EXPECT_EQ(PulsePeriod, Period);
        EXPECT_EQ(Form->Timer11->Interval(), 19u);
    }
}

TEST_F(ScopeTest, AFastChainWakesOnlyForThePhasesItShows)
{
    // NF and PS show nothing in phases 1 to 4: once started, their timers are waited out by
    // phase 5's, which runs them first; S shows every phase on its own timer. Either way the
    // chain keeps its pace and its picture is the one a whole redraw gives.
    struct TRow
    {
        int Wave;
        bool MiddleTimersFire;
        int FirstTimerFires; // in three passes, the one that starts the chain included
    };
    for (const TRow Row : {TRow{1, false, 1}, TRow{5, false, 1}, TRow{4, true, 3}}) {
        SCOPED_TRACE(Row.Wave);
        WaveType = Row.Wave;
        for (int Number = 1; Number <= 5; ++Number)
            Phase(Number);
        int MiddleFired = 0;
        int FirstFired = 0;
        int Passes = 0;
        std::vector<TNotifyEvent> Kept;
        for (TTimer* Timer : PhaseTimers())
            Kept.push_back(Timer->OnTimer);
        Form->Timer10->OnTimer = TNotifyEvent([&](TObject* Sender) {
            ++FirstFired;
            Kept[0](Sender);
        });
        for (TTimer* Timer : {Form->Timer11, Form->Timer12, Form->Timer2})
            Timer->OnTimer = TNotifyEvent([&, Timer](TObject*) {
                ++MiddleFired;
                Kept[Timer == Form->Timer11 ? 1 : Timer == Form->Timer12 ? 2 : 3](Timer);
            });
        Form->Timer3->OnTimer = TNotifyEvent([&](TObject* Sender) {
            Kept[4](Sender);
            if (++Passes == 3)
                StopTimers();
        });
        const int Pushed = ScopeHistoryCount;
        Form->Timer10->SetEnabled(true);
        const bool Ran = TestUtil::WaitFor([&] { return Passes >= 3; }, std::chrono::seconds(30));
        for (std::size_t i = 0; i < Kept.size(); ++i)
            PhaseTimers()[i]->OnTimer = Kept[i];
        ASSERT_TRUE(Ran);

        EXPECT_EQ(MiddleFired > 0, Row.MiddleTimersFire);
        EXPECT_EQ(FirstFired, Row.FirstTimerFires);
        EXPECT_EQ(ScopeHistoryCount, Pushed + 3);
        const std::vector<TColor> Run = Pixels(Form->Image4->Picture()->Bitmap());
        InitScope(10, 10); // forgets what was drawn, keeps the history
        StopTimers();
        Phase(5);
        EXPECT_EQ(FirstDifference(Pixels(Form->Image4->Picture()->Bitmap()), Run,
                                  Form->Image4->Width()),
                  "");
    }
}

TEST_F(ScopeTest, TinyViewWithAZeroPeriodDoesNotHang)
{
    Form->Image4->SetBounds(10, 10, 45, 40);
    WaveType = 1;
    InitScope(10, 10);
    StopTimers();
    for (int Pass = 0; Pass < 2; ++Pass)
        for (int Number = 1; Number <= 5; ++Number)
            Phase(Number);
    EXPECT_EQ(PulsePeriod, 0);
}

TEST_F(ScopeTest, HandsOnToTheNextTimerAndNeverRunsTwoChains)
{
    ScopeStep1();
    EXPECT_TRUE(Form->Timer11->Enabled());
    EXPECT_FALSE(Form->Timer10->Enabled());
    EXPECT_EQ(EnabledPhaseTimers(), 1);

    InitScope(10, 10); // a restart while a phase is due starts nothing more
    EXPECT_EQ(EnabledPhaseTimers(), 1);
    EXPECT_TRUE(Form->Timer11->Enabled());
}

TEST(ScopeGrid, TextsStandInsideThePictureClearOfEachOtherAtEveryScreenSize)
{
    struct TScreenSize
    {
        int Width, Height;
    };
    const TScreenSize Sizes[] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                 {1280, 1024}, {1600, 1200}, {1920, 1080}};
    for (const TScreenSize& Size : Sizes) {
        TConsole Console;
        SetTestScreenSize(Size.Width, Size.Height);
        TForm1* const Form = Console.StartQuiet();
        StopTimers();
        TBitmap Picture;
        Picture.SetSize(Form->Image4->Width(), Form->Image4->Height());
        for (const bool High : {true, false})
            for (const bool Normal : {true, false}) {
                SCOPED_TRACE(std::to_string(Size.Width) + (High ? " 60 mA" : " 6 mA") +
                             (Normal ? " normal" : " reversed"));
                HighRange = High;
                PolarityNormal = Normal;
                DrawScopeGrid(&Picture);

                // 11 times, 7 amplitudes, then the two units.
                const std::vector<TScaleLabel>& Texts = ScopeGridLabels();
                ASSERT_EQ(Texts.size(), 20u);
                EXPECT_EQ(Texts[18].Text, AnsiString("mA"));
                EXPECT_EQ(Texts[19].Text, AnsiString("ms"));
                const TRect Whole(0, 0, Picture.Width(), Picture.Height());
                for (std::size_t i = 0; i < Texts.size(); ++i) {
                    SCOPED_TRACE(Texts[i].Text.c_str());
                    TRect Common;
                    EXPECT_TRUE(IntersectRect(Common, Texts[i].Bounds, Whole) &&
                                Common == Texts[i].Bounds);
                    for (std::size_t j = i + 1; j < Texts.size(); ++j)
                        EXPECT_FALSE(IntersectRect(Common, Texts[i].Bounds, Texts[j].Bounds))
                            << "overlaps " << Texts[j].Text.c_str();
                }
                // Each unit at the end of its axis: the current's at the top of its values,
                // the time's on the row of its values or under it.
                EXPECT_LT(Texts[18].Bounds.Top, Texts[12].Bounds.Top);
                EXPECT_GE(Texts[18].Bounds.Left, Texts[11].Bounds.Left);
                EXPECT_GE(Texts[19].Bounds.Top, Texts[10].Bounds.Top);
            }
    }
    HighRange = false;
    PolarityNormal = true;
}

TEST(ScopeChain, StopsOnLinkLossAndRestartsWithTheNextCurrentChange)
{
    TConsole Console;
    TForm1* const Form = Console.StartQuiet();
    StopTimers();
    ScopeHistoryCount = 0; // as at program start
    Devsim::TDeviceState State;
    State.Mode = 1; // NF: the fastest chain
    State.CurrentCode = 0x10;
    Feed(State);

    // The frame's mode and current started the chain; it runs, one phase at a time.
    EXPECT_TRUE(TestUtil::WaitFor([] { return ScopeHistoryCount >= 5; }, std::chrono::seconds(30)));
    EXPECT_LE(EnabledPhaseTimers(), 1);

    Form->ResetDashboard();
    EXPECT_FALSE(ScopeRunning());
    const int Count = ScopeHistoryCount;
    PumpTestEvents(100);
    EXPECT_EQ(ScopeHistoryCount, Count);

    Feed(State); // the current changes from the reset's zero
    EXPECT_TRUE(ScopeRunning());
    EXPECT_TRUE(
        TestUtil::WaitFor([&] { return ScopeHistoryCount >= Count + 3; }, std::chrono::seconds(30)));
}

// Looked at by a reviewer: the dashboard with a device streaming, trend graph and pulse view
// running, in each language.
TEST(ScopeChain, RendersTheStreamingDashboard)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const std::string Prefix = Folder ? std::string(Folder) + "/" : std::string("./");
    for (const char* Language : {"polski", "english"}) {
        SCOPED_TRACE(Language);
        InstallLanguages(Language);
        TConsole Console;
        TForm1* const Form = Console.StartQuiet();
        EXPECT_EQ(Form->Language1->LanguageFile(), AnsiString("./") + Language + ".lng");
        Form->Timer6->SetInterval(20);
        Devsim::TDeviceState State;
        State.Mode = 4;
        State.HighRange = true;
        for (int Step = 0; Step < 60; ++Step) {
            State.CurrentCode = static_cast<uint8_t>(10 + Step % 20);
            Feed(State);
            TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(TestUtil::WaitFor([] { return ScopeHistoryCount >= 3; }));
        ASSERT_TRUE(RenderToPng(Form, AnsiString(Prefix + "dashboard-streaming-" + Language +
                                                 ".png")));
    }
    WaveType = 0;
    LiveCurrent = 0;
}
