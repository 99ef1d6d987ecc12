/*
 * Tests the console's device-frame path. A byte assembler cuts six-byte frames out of arbitrary
 * serial deliveries, and decoders turn frame bytes into current and time texts. The main form's
 * decoder then updates lamps, labels, gauges, the countdown and the treatment store. Most tests
 * start a quiet console, feed encoded device states through Feed, and call the form's timers by
 * hand so each step happens exactly when the test says: Timer7 for the per-second mean, Timer8 for
 * the link watchdog, Timer9 to free the status line and Timer14 for session seconds. The watchdog
 * reads time through a replaceable tick function, which tests point at FakeTickCount and must set
 * back to nullptr afterwards.
 */
#include "console/Main.h"

#include "controls/panelmovegradient.h"
#include "controls/qLED.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "tests/console/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using namespace LinkTest;

namespace {

// Builds a byte string from integers, one char per value, so test frames can hold 0x00 and bytes
// above 0x7F that a plain string literal would not write cleanly.
std::string Bytes(std::initializer_list<int> Values)
{
    std::string Text;
    for (const int Value : Values)
        Text.push_back(static_cast<char>(Value));
    return Text;
}

// A frame of mode 1 with Current as its current byte and Minutes as its set time.
std::string F(int Current, int Minutes = 0)
{
    // Byte order is the sync pair 0x37 0x58, mode, a 0x00 byte, current, minutes. F(0x37, 0x58)
    // therefore puts the sync pair into the data positions, which the sync-inside-data row relies
    // on.
    return Bytes({0x37, 0x58, 0x01, 0x00, Current, Minutes});
}

// Shared fake clock. A test sets it, installs FakeTickCount with SetTickCountFunction, and
// restores the real clock with SetTickCountFunction(nullptr) so later tests do not see a frozen
// time.
LongWord FakeTicks = 0;
LongWord FakeTickCount()
{
    return FakeTicks;
}

} // namespace

TEST(DeviceFrameAssembler, CutsFramesOutOfAnyDeliveries)
{
    const std::string A = F(0x10), B = F(0x20), SyncInData = F(0x37, 0x58);
    struct TRow
    {
        const char* Name;
        std::vector<std::string> Deliveries;
        std::vector<std::string> Frames;
        int Pending;
    };
    // Each row gives the deliveries in order, the frames expected in order, and the bytes still
    // held at the end. A start of 0x37 0x59 is dropped and the search goes on to find B. A
    // trailing 7 stays pending as one byte, since it may begin a frame, while "garbage only" keeps
    // nothing. An unfinished frame keeps all five of its bytes. Once a frame starts, its six bytes
    // are taken whole even if they contain the sync pair, so A is found right after SyncInData
    // rather than inside it.
    const TRow Rows[] = {
        {"whole", {A}, {A}, 0},
        {"split in halves", {A.substr(0, 3), A.substr(3)}, {A}, 0},
        {"split after the first sync byte", {A.substr(0, 1), A.substr(1)}, {A}, 0},
        {"split in three", {A.substr(0, 2), A.substr(2, 2), A.substr(4)}, {A}, 0},
        {"two in one delivery", {A + B}, {A, B}, 0},
        {"one and a half", {A + B.substr(0, 4), B.substr(4)}, {A, B}, 0},
        {"garbage before", {Bytes({0x00, 0xFF, 0x58, 0x37}) + A}, {A}, 0},
        {"a lone 7 before the sync", {"ab7", A}, {A}, 0},
        {"wrong second sync byte", {Bytes({0x37, 0x59, 1, 0, 0x10, 0}) + B}, {B}, 0},
        {"sync characters inside a frame's data", {SyncInData + A}, {SyncInData, A}, 0},
        {"partial frame waits", {A.substr(0, 5)}, {}, 5},
        {"a 7 at the end waits", {"garbage7"}, {}, 1},
        {"garbage only", {"garbage"}, {}, 0},
        {"empty delivery", {""}, {}, 0},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // A fresh assembler per row, so pending bytes from one row cannot complete a frame in the
        // next.
        DeviceFrame::TAssembler Assembler;
        std::vector<std::string> Frames;
        for (const std::string& Delivery : Row.Deliveries) {
            Assembler.Append(Delivery.data(), static_cast<int>(Delivery.size()));
            DeviceFrame::TFrame Frame;
            // Frames are drained after every Append because one delivery can complete two frames
            // ("two in one delivery") and a later delivery can finish one begun earlier ("one and
            // a half").
            while (Assembler.TakeFrame(Frame))
                Frames.emplace_back(Frame.begin(), Frame.end());
        }
        EXPECT_EQ(Frames, Row.Frames);
        // Pending counts the bytes kept back for the next delivery; a lone 7 at the end counts as
        // 1.
        EXPECT_EQ(Assembler.Pending(), Row.Pending);
    }
}

TEST(DeviceFrameCurrent, DecodesBothCodingsWithTheirLimits)
{
    struct TRow
    {
        int Code;
        int Current;
        bool InRange;
    };
    // Codes below 0x80 step by 100 hundredths: 0x3E is 62 * 100 = 6200, the last in range. With
    // the high bit set, the rows fit the low seven bits times 20 / 3 rounded down. 0x84 gives 4 *
    // 20 / 3 = 26.67, so 26, and 0xDD gives 93 * 20 / 3 = 620, the last in range. Out-of-range
    // codes still decode; only CurrentInRange turns false.
    const TRow Rows[] = {{0x00, 0, true},    {0x01, 100, true},   {0x3E, 6200, true},
                         {0x3F, 6300, false}, {0x7F, 12700, false}, {0x80, 0, true},
                         {0x81, 6, true},    {0x82, 13, true},    {0x83, 20, true},
                         {0x84, 26, true},   {0x85, 33, true},    {0xDD, 620, true},
                         {0xDE, 626, false}, {0xFF, 846, false}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Code);
        EXPECT_EQ(DeviceFrame::DecodeCurrent(static_cast<unsigned char>(Row.Code)), Row.Current);
        EXPECT_EQ(DeviceFrame::CurrentInRange(static_cast<unsigned char>(Row.Code)), Row.InRange);
    }
}

TEST(CurrentText, PadsToFourDigitsInEveryRangeAndKeepsLargerValues)
{
    // Values are hundredths. 620 prints as "06.20": the whole part is padded to two digits but
    // never cut, so 12700 keeps three as "127.00". A negative value prints as zero.
    const std::pair<int, const char*> Rows[] = {{0, "00.00"},      {5, "00.05"},
                                                {6, "00.06"},      {99, "00.99"},
                                                {620, "06.20"},    {6200, "62.00"},
                                                {12700, "127.00"}, {-3, "00.00"}};
    for (const auto& [Current, Text] : Rows) {
        SCOPED_TRACE(Current);
        EXPECT_EQ(CurrentText(Current), AnsiString(Text));
    }
}

// StoreDigits strips the separator from both the current and the time texts. MinutesSecondsText
// pads seconds to two digits and minutes to at least two, so 100 minutes keeps all three.
TEST(StoreDigits, DropsThePointOrTheColon)
{
    EXPECT_EQ(StoreDigits("06.20"), AnsiString("0620"));
    EXPECT_EQ(StoreDigits("127.00"), AnsiString("12700"));
    EXPECT_EQ(StoreDigits("01:05"), AnsiString("0105"));
    EXPECT_EQ(MinutesSecondsText(5, 0), AnsiString("05:00"));
    EXPECT_EQ(MinutesSecondsText(100, 7), AnsiString("100:07"));
}

// ---- The decoder on the main form -------------------------------------------------------------

class FrameDecoder : public testing::Test
{
protected:
    void SetUp() override
    {
        Console.StartQuiet();
        // The first frame reports the device in the status line; later lines need it free.
        Feed(State);
        // Timer9 removes the device-found line and Timer7 takes the first second's mean, so every
        // test starts from a settled dashboard.
        Form1->Timer9Timer(nullptr);
        Form1->Timer7Timer(nullptr);
    }

    // Console owns the started Form1. State is the simulated device that Feed encodes into a
    // frame; each test changes it field by field.
    TConsole Console;
    Devsim::TDeviceState State;
};

TEST_F(FrameDecoder, IgnoresDeliveriesWithoutSyncAndKeepsTheWatchdogWaiting)
{
    // The watchdog measures time since the last complete frame. The frame at 10000 sets that mark,
    // and none of the next three deliveries moves it: a wrong second sync byte, a wrong first one,
    // then half a frame. So at 12500 Timer8 sees a gap of 2500 ms.
    SetTickCountFunction(FakeTickCount);
    FakeTicks = 10000;
    Feed(State);
    FakeTicks = 12500;

    Feed(Bytes({0x37, 0x59, 0x09, 0x00, 0x3E, 5}));
    Feed(Bytes({0x36, 0x58, 0x09, 0x00, 0x3E, 5}));
    Feed(Bytes({0x37, 0x58, 0x09})); // a partial frame waits
    Form1->Timer8Timer(nullptr);
    SetTickCountFunction(nullptr);

    // Label42 shows the measured gap, and the status line reports no transmission. LiveCurrent
    // keeps the last decoded value.
    EXPECT_EQ(Form1->Label42->Caption(), AnsiString("2500"));
    EXPECT_EQ(Form1->Label21->Caption(), AnsiString("Brak transmisji !"));
    EXPECT_EQ(LiveCurrent, DeviceFrame::DecodeCurrent(State.CurrentCode));
    EXPECT_FALSE(DeviceFound); // the dashboard was reset
}

TEST_F(FrameDecoder, ShowsBothCurrentCodingsAndFlagsValuesBeyondTheirLimit)
{
    struct TRow
    {
        int Code;
        const char* Shown;
        bool DataError;
    };
    // The shown text is the decoded current formatted as by CurrentText. A value past its coding's
    // limit still shows, but turns on the data-error line. 0x80 is the zero of the second coding.
    const TRow Rows[] = {{0x3E, "62.00", false}, {0x3F, "63.00", true}, {0xDD, "06.20", false},
                         {0xDE, "06.26", true},  {0x81, "00.06", false}, {0x80, "00.00", false}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Code);
        Form1->Timer9Timer(nullptr); // the status line is free
        State.CurrentCode = static_cast<unsigned char>(Row.Code);

        Feed(State);
        Form1->Timer7Timer(nullptr); // the second's mean

        EXPECT_EQ(LiveCurrent, DeviceFrame::DecodeCurrent(State.CurrentCode));
        EXPECT_EQ(Form1->StaticText1->Caption(), AnsiString(Row.Shown));
        EXPECT_EQ(Form1->Label21->Visible(), Row.DataError);
        if (Row.DataError) {
            EXPECT_EQ(Form1->Label21->Caption(),
                      AnsiString("Błąd danych ! Wyłącz i włącz urządzenie"));
        }
    }
}

TEST_F(FrameDecoder, LightsOneModeLampAndNoneForModesZeroSixAndSeven)
{
    TqLED* const Lamps[] = {Form1->qLED1, Form1->qLED2, Form1->qLED3, Form1->qLED4,
                            Form1->qLED5};
    const char* const Names[] = {"NF", "O", "SVU", "S", "PS"};
    // The order puts each mode after a different one, so a lamp lit by the previous mode must go
    // out. Modes 0, 6 and 7 light none, hide Label24 and leave WaveType at 0.
    for (const int Mode : {3, 0, 5, 6, 1, 7, 2, 4}) {
        SCOPED_TRACE(Mode);
        State.Mode = Mode;

        Feed(State);

        const bool Known = Mode >= 1 && Mode <= 5;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Lamps[i]->State(), Known && i == Mode - 1 ? lsON : lsOFF) << i;
        EXPECT_EQ(Form1->Label24->Visible(), Known);
        EXPECT_EQ(WaveType, Known ? Mode : 0);
        if (Known) {
            EXPECT_EQ(Form1->Label24->Caption(), AnsiString(Names[Mode - 1]));
        }
    }
}

TEST_F(FrameDecoder, ShowsRangeAndPolarity)
{
    // High range lights qLED6 and puts 60 in both range labels; reverse polarity lights qLED8.
    // Setting both back must move the light to qLED7 and qLED9, not add to it.
    State.HighRange = true;
    State.Reverse = true;
    Feed(State);
    EXPECT_EQ(Form1->qLED6->State(), lsON);
    EXPECT_EQ(Form1->qLED7->State(), lsOFF);
    EXPECT_EQ(Form1->Label31->Caption(), AnsiString("60mA"));
    EXPECT_EQ(Form1->Label44->Caption(), AnsiString("60"));
    EXPECT_EQ(Form1->qLED8->State(), lsON);
    EXPECT_EQ(Form1->Label34->Caption(), AnsiString("Odw."));
    EXPECT_TRUE(HighRange);
    EXPECT_FALSE(PolarityNormal);

    State.HighRange = false;
    State.Reverse = false;
    Feed(State);
    EXPECT_EQ(Form1->qLED6->State(), lsOFF);
    EXPECT_EQ(Form1->qLED7->State(), lsON);
    EXPECT_EQ(Form1->Label31->Caption(), AnsiString("6mA"));
    EXPECT_EQ(Form1->Label44->Caption(), AnsiString("6"));
    EXPECT_EQ(Form1->qLED9->State(), lsON);
    EXPECT_EQ(Form1->qLED8->State(), lsOFF);
    EXPECT_EQ(Form1->Label34->Caption(), AnsiString("Norm."));
    EXPECT_TRUE(PolarityNormal);
}

TEST_F(FrameDecoder, ShowsTheBytesOfTheFrameBeingDecoded)
{
    State.SetMinutes = 12;
    // Two stray bytes come first and the frame is split across two deliveries. The labels must
    // show the assembled frame's six bytes in decimal, not the raw deliveries.
    Feed(Bytes({0x01, 0x02}) + FrameBytes(State).substr(0, 4));
    Feed(FrameBytes(State).substr(4));

    const auto Frame = Devsim::EncodeFrame(State);
    TLabel* const Labels[] = {Form1->Label33, Form1->Label35, Form1->Label36,
                              Form1->Label38, Form1->Label40, Form1->Label41};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Labels[i]->Caption(), IntToStr(static_cast<int>(Frame[i]))) << i;
}

// Has no fixture, so the very first frame the form sees already carries Tick set.
TEST(FrameDecoderStart, FirstFrameTakesOverTheTickWithoutCountingASecond)
{
    TConsole Console;
    Console.StartQuiet();
    Devsim::TDeviceState State;
    State.Tick = true;
    State.SetMinutes = 5;

    // The first frame's tick level is only taken as the reference: neither it nor a repeat at the
    // same level counts a second. Only Tick(State) moves the count.
    Feed(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("05:00"));
    Feed(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("05:00"));
    Tick(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("04:59"));
}

TEST_F(FrameDecoder, CountsDownThroughAllMinuteDigitsAndStaysAtZero)
{
    // After "01:00" and the restart tick, one tick shows 00:59 and 59 more reach "00:00". Further
    // ticks hold at zero rather than wrapping.
    State.SetMinutes = 1;
    Feed(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("01:00"));
    Tick(State); // restarts the count left from the frames without a set time
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("01:00"));
    Tick(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("00:59"));
    for (int i = 0; i < 59; ++i)
        Tick(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("00:00"));
    for (int i = 0; i < 3; ++i) {
        Tick(State);
        EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("00:00")) << i;
    }

    // A key press that changes the set time starts the count afresh.
    State.SetMinutes = 120;
    // The toggled PlusToggle reads as a key press. A three-digit set time shows as "120:00".
    State.PlusToggle = !State.PlusToggle;
    Feed(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("120:00"));
    Tick(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("119:59"));
}

TEST_F(FrameDecoder, WithoutSetTimeTheTickRestartsTheSecondCount)
{
    State.SetMinutes = 0;
    for (int i = 0; i < 4; ++i) {
        Tick(State);
        EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("00:00")) << i;
    }
    // The four ticks at no set time already spent the restart. So the very next tick after setting
    // 2 minutes counts: 02:00 becomes 01:59.
    State.SetMinutes = 2;
    Feed(State);
    Tick(State); // the first count after the restart
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("01:59"));
}

TEST_F(FrameDecoder, PlusKeyFlashesOnlyBelowTheLimit)
{
    // Toggling PlusToggle between two frames is a press of the plus key. Below the limit it
    // enables Timer4, the key's flash.
    State.CurrentCode = 0x10;
    Feed(State);
    State.PlusToggle = !State.PlusToggle;
    Feed(State);
    EXPECT_TRUE(Form1->Timer4->Enabled());

    // Timer4 is turned off by hand so a timer still running from the first case cannot pass the
    // second check. With Limit set, the same press must leave it off.
    Form1->Timer4->SetEnabled(false);
    State.Limit = true;
    Feed(State);
    State.PlusToggle = !State.PlusToggle;
    Feed(State);
    EXPECT_FALSE(Form1->Timer4->Enabled());
}

TEST_F(FrameDecoder, LimitKeepsTheMaxMarkAndTheElectrodeLineWhileFramesRepeat)
{
    struct TRow
    {
        int Code;
        const char* Line;
        TColor Colour;
    };
    // 0x10 carries current, so the line is the max-current one in ThemeColor3. 0x81 decodes to 6
    // (0.06), and the line is instead the no-electrodes warning in red.
    const TRow Rows[] = {{0x10, "Maksymalny prąd na elektrodach", ThemeColor3},
                         {0x81, "Brak podłączenia elektrod !", clRed}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Line);
        State.Limit = true;
        State.CurrentCode = static_cast<unsigned char>(Row.Code);
        Feed(State);
        // Timer9 runs between two identical frames, so the repeated frame must put the line back,
        // not merely leave it standing.
        Form1->Timer9Timer(nullptr);

        Feed(State); // unchanged current and set time

        EXPECT_EQ(Form1->qLED11->State(), lsON);
        EXPECT_TRUE(Form1->Label4->Visible());
        EXPECT_EQ(Form1->Label4->Caption(), AnsiString("max"));
        EXPECT_TRUE(Form1->Label21->Visible());
        EXPECT_EQ(Form1->Label21->Caption(), AnsiString(Row.Line));
        EXPECT_EQ(Form1->Label21->Font()->Color(), Row.Colour);

        // Dropping Limit turns off both the lamp and the max mark.
        State.Limit = false;
        Feed(State);
        EXPECT_EQ(Form1->qLED11->State(), lsOFF);
        EXPECT_FALSE(Form1->Label4->Visible());
    }
}

// ---- The dashboard around link losses, stop-pauses and modes ------------------------------------

TEST_F(FrameDecoder, LinkLossClearsThePerSecondCurrentAndItsReturnShowsItAgain)
{
    // Code 15 in the first coding is 15 * 100 = 1500 hundredths, shown as "15.00" and filling
    // CGauge4 to 1500.
    SetTickCountFunction(FakeTickCount);
    FakeTicks = 10000;
    State.HighRange = true;
    State.CurrentCode = 15;
    Feed(State);
    Form1->Timer7Timer(nullptr);
    ASSERT_EQ(Form1->StaticText1->Caption(), AnsiString("15.00"));
    ASSERT_EQ(Form1->CGauge4->Progress(), 1500);
    State.PlusToggle = !State.PlusToggle;
    Feed(State);
    Form1->Timer4Timer(nullptr); // the key's flash is lit when the link goes
    ASSERT_EQ(Form1->Label3->Caption(), AnsiString("+"));

    FakeTicks = 12500; // no frame for 2.5 s
    Form1->Timer8Timer(nullptr);
    Form1->Timer7Timer(nullptr); // a second without frames changes nothing
    SetTickCountFunction(nullptr);

    // After the loss, the big display, the gauge, the mean text and qLED12 are cleared, and the
    // plus flash is blanked to a space. The Timer7 run with no frames must not bring the old mean
    // back.
    EXPECT_EQ(Form1->StaticText1->Caption(), AnsiString("00.00"));
    EXPECT_EQ(Form1->CGauge4->Progress(), 0);
    EXPECT_EQ(Form1->StaticText5->Caption(), AnsiString("00.00"));
    EXPECT_EQ(Form1->qLED12->State(), lsOFF);
    EXPECT_EQ(Form1->Label3->Caption(), AnsiString(" "));

    // The device comes back with the very current it had.
    Feed(State);
    Form1->Timer7Timer(nullptr);
    EXPECT_EQ(Form1->StaticText1->Caption(), AnsiString("15.00"));
    EXPECT_EQ(Form1->CGauge4->Progress(), 1500);
    EXPECT_EQ(Form1->qLED12->State(), lsON);
}

TEST_F(FrameDecoder, StopPauseHoldsTheCountdownAndItGoesOnAfterwards)
{
    // CGauge3 holds remaining seconds, so 5 minutes fills it to 300. The first Tick only restarts
    // the count, so two more make 04:58; StaticText5 follows the countdown here.
    State.ShowCurrent = false;
    State.SetMinutes = 5;
    State.PlusToggle = !State.PlusToggle; // the key that set the time fills the gauge
    State.CurrentCode = 15;
    Feed(State);
    ASSERT_EQ(Form1->CGauge3->Progress(), 300);
    Tick(State); // restarts the count left from the frames without a set time
    Tick(State);
    Tick(State);
    ASSERT_EQ(Form1->StaticText4->Caption(), AnsiString("04:58"));
    const int Remaining = Form1->CGauge3->Progress();

    // With Stop set and zero current, the countdown and the remaining-seconds gauge hold. 70 ticks
    // cover more than a minute, so a leak would also change the minutes. After release, counting
    // resumes one second per tick from where it stopped.
    State.Stop = true;
    State.CurrentCode = 0;
    Feed(State);
    for (int i = 0; i < 70; ++i) {
        Tick(State);
        ASSERT_EQ(Form1->StaticText4->Caption(), AnsiString("04:58")) << i;
    }
    EXPECT_EQ(Form1->StaticText5->Caption(), AnsiString("04:58"));
    EXPECT_EQ(Form1->CGauge3->Progress(), Remaining);

    State.Stop = false;
    State.CurrentCode = 15;
    Feed(State);
    Tick(State);
    EXPECT_EQ(Form1->StaticText4->Caption(), AnsiString("04:57"));
    EXPECT_EQ(Form1->StaticText5->Caption(), AnsiString("04:57"));
    EXPECT_EQ(Form1->CGauge3->Progress(), Remaining - 1);
}

TEST_F(FrameDecoder, StopLampFollowsTheCurrentWhenTheStopIsReleased)
{
    struct TRow
    {
        const char* Name;
        int Code;        // current before, during and after the stop
        int BlinksInStop; // Timer5 ticks while stopped: odd leaves the lamp lit
    };
    // Timer5 blinks qLED12 while stopped. The lamp is forced off first, so an odd number of blinks
    // leaves it lit. The rows cover both blink phases, with and without current.
    const TRow Rows[] = {{"no current, released lit", 0x80, 1},
                         {"no current, released dark", 0x80, 2},
                         {"current, released lit", 15, 3},
                         {"current, released dark", 15, 4}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        State.CurrentCode = static_cast<unsigned char>(Row.Code);
        Feed(State);
        Form1->Timer7Timer(nullptr);

        State.Stop = true;
        Feed(State);
        Form1->Timer7Timer(nullptr);
        Form1->qLED12->SetState(lsOFF);
        for (int i = 0; i < Row.BlinksInStop; ++i)
            Form1->Timer5Timer(nullptr);

        State.Stop = false;
        Feed(State);
        Form1->Timer7Timer(nullptr);
        Form1->Timer7Timer(nullptr);

        // After release Timer5 must be off, and the lamp follows only the current: lit for code
        // 15, dark for 0x80, whatever phase the blink left it in.
        EXPECT_FALSE(Form1->Timer5->Enabled());
        EXPECT_EQ(Form1->qLED12->State(), Row.Code == 15 ? lsON : lsOFF);
    }
}

TEST(FrameDecoderRecording, StoresTheModeTheFramesCarryAndNoneWithoutOne)
{
    struct TRow
    {
        const char* Name;
        std::vector<int> Modes; // one treatment each, in this order
        bool LinkLossBeforeLast;
        std::vector<std::string> Stored;
    };
    // Each treatment runs zero current (0x80), then current 15 for five Timer14 seconds, then zero
    // again, which ends it and stores a section. Modes 0, 6 and 7 store an empty "typ". The
    // link-loss row checks that ResetDashboard drops the earlier mode, so a following mode-0
    // treatment is not stored as "S".
    const TRow Rows[] = {
        {"no mode from the start", {0}, false, {""}},
        {"modes six and seven", {6, 7}, false, {"", ""}},
        {"a mode, then none", {3, 0}, false, {"SVU", ""}},
        {"a mode, then none after a link loss", {4, 0}, true, {"S", ""}},
        {"none, then a mode", {7, 5}, false, {"", "PS"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TConsole Console;
        Console.StartQuiet();
        // Removing the file first means every section read back comes from this row's treatments.
        std::filesystem::remove(TreatmentFile);
        Form1->Timer14->SetInterval(3600000); // the test ticks
        Devsim::TDeviceState State;
        for (std::size_t i = 0; i < Row.Modes.size(); ++i) {
            if (Row.LinkLossBeforeLast && i + 1 == Row.Modes.size())
                Form1->ResetDashboard();
            State.Mode = Row.Modes[i];
            State.CurrentCode = 0x80;
            Feed(State);
            State.CurrentCode = 15;
            Feed(State);
            for (int Second = 0; Second < 5; ++Second)
                Form1->Timer14Timer(nullptr);
            State.CurrentCode = 0x80;
            Feed(State);
        }

        const TSections Sections = ReadSections(TreatmentFile);
        std::vector<std::string> Stored;
        // One stored mode per section, in file order, compared with the row's treatments in the
        // order they ran.
        for (const auto& [Name, Keys] : Sections)
            Stored.push_back(Value(Keys, "typ"));
        EXPECT_EQ(Stored, Row.Stored);
    }
}

TEST_F(FrameDecoder, ElapsedGaugeSpansTheSetTimeOrOneHundredMinutes)
{
    Form1->Timer14->SetInterval(3600000); // the test ticks
    struct TRow
    {
        int SetMinutes;
        int MaxValue;
    };
    // MaxValue is the set time in seconds, or 6000 (one hundred minutes) with no set time: 5 gives
    // 300, 99 gives 5940, 120 gives 7200. The repeated 0 row checks the gauge returns to 6000
    // after a set time. Progress trails SessionTickCount by one.
    const TRow Rows[] = {{0, 6000}, {5, 300}, {99, 5940}, {0, 6000}, {120, 7200}};
    State.CurrentCode = 15;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.SetMinutes);
        State.SetMinutes = static_cast<unsigned char>(Row.SetMinutes);
        Feed(State);
        Form1->Timer14Timer(nullptr);

        EXPECT_EQ(Form1->CGauge2->MaxValue(), Row.MaxValue);
        EXPECT_EQ(Form1->CGauge2->Progress(), SessionTickCount - 1);
    }
}

TEST(FrameDecoderLayout, BigDisplayUnitStandsClearOfTheGaugeAndTheMeanBlock)
{
    // Checked in both languages and with the big display showing time and then current.
    for (const char* Language : {"polski", "english"}) {
        SCOPED_TRACE(Language);
        InstallLanguages(Language);
        TConsole Console;
        Console.StartQuiet();
        Devsim::TDeviceState State;
        for (const bool ShowCurrent : {false, true}) {
            SCOPED_TRACE(ShowCurrent ? "current" : "time");
            State.ShowCurrent = ShowCurrent;
            Feed(State);

            const TRect Unit = Form1->Label1->BoundsRect();
            // Two rectangles are apart when one lies wholly on one side of the other. Sharing an
            // edge counts as apart because each comparison allows equality.
            const auto Apart = [](const TRect& A, const TRect& B) {
                return A.Right <= B.Left || B.Right <= A.Left || A.Bottom <= B.Top ||
                       B.Bottom <= A.Top;
            };
            EXPECT_TRUE(Apart(Unit, Form1->CGauge1->BoundsRect()));
            EXPECT_TRUE(Apart(Unit, Form1->StaticText5->BoundsRect()));
            EXPECT_TRUE(Apart(Unit, Form1->Bevel8->BoundsRect()));
            // Besides not overlapping, the unit must sit right of StaticText5 and left of Bevel8.
            // Label25, Label39 and Label26 must lie between Bevel8 and Bevel17, and the gauges and
            // unit must end inside KPanelMvGrad5.
            EXPECT_GE(Unit.Left, Form1->StaticText5->Left() + Form1->StaticText5->Width());
            EXPECT_LE(Unit.Right, Form1->Bevel8->Left());
            for (TLabel* Label : {Form1->Label25, Form1->Label39, Form1->Label26}) {
                SCOPED_TRACE(Label->Name().StdString());
                EXPECT_GE(Label->Left(), Form1->Bevel8->Left() + Form1->Bevel8->Width());
                EXPECT_LE(Label->Left() + Label->Width(), Form1->Bevel17->Left());
            }
            for (TControl* Control : std::initializer_list<TControl*>{
                     Form1->CGauge1, Form1->Label1, Form1->CGauge5})
                EXPECT_LE(Control->Left() + Control->Width(), Form1->KPanelMvGrad5->Width());
        }
    }
}

// Renders the dashboard at 1024 x 768 after a link loss, in a stop-pause and while a treatment
// goes unrecorded, for a person to look at; the pictures go to the folder named by
// VONTERAX_SCREENSHOTS when set.
TEST(FrameDecoderLayout, RendersTheDashboardAfterALinkLossInAStopPauseAndUnrecorded)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    // The folder gets a trailing slash, or pictures go to the current directory when the variable
    // is unset.
    const std::string Prefix = Folder ? std::string(Folder) + "/" : std::string("./");
    struct TRow
    {
        const char* Picture;
        bool StopPause;
        bool LinkLoss;
        bool NoDataFolder;
    };
    const TRow Rows[] = {{"dashboard-link-lost.png", false, true, false},
                         {"dashboard-stop-pause.png", true, false, false},
                         {"dashboard-not-recorded.png", false, false, true}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Picture);
        InstallLanguages("polski");
        TConsole Console;
        Console.StartQuiet();
        Form1->Timer14->SetInterval(3600000); // the test ticks
        // Deleting the data folder makes the treatment store fail, which is what shows the
        // not-recorded line.
        if (Row.NoDataFolder)
            std::filesystem::remove_all("data");
        SetTickCountFunction(FakeTickCount);
        FakeTicks = 10000;
        Devsim::TDeviceState State;
        State.Mode = 3;
        State.HighRange = true;
        State.ShowCurrent = !Row.StopPause;
        State.SetMinutes = 5;
        State.PlusToggle = true;
        State.CurrentCode = 15;
        Feed(State);
        Form1->Timer9Timer(nullptr);
        // Runs the countdown, the session seconds and the per-second mean together for 75 seconds,
        // more than a minute, before the picture.
        for (int Second = 0; Second < 75; ++Second) {
            Tick(State);
            Form1->Timer14Timer(nullptr);
            Form1->Timer7Timer(nullptr);
        }
        // The stop-pause row stops with zero current and holds through 10 ticks. It then runs one
        // mean and one blink so the paused dashboard is what gets drawn.
        if (Row.StopPause) {
            State.Stop = true;
            State.CurrentCode = 0x80;
            Feed(State);
            for (int Second = 0; Second < 10; ++Second)
                Tick(State);
            Form1->Timer7Timer(nullptr);
            Form1->Timer5Timer(nullptr);
        }
        if (Row.LinkLoss) {
            // 2500 ms past the last frame is the same gap that made Timer8 report the link lost in
            // the watchdog test.
            FakeTicks += 2500;
            Form1->Timer8Timer(nullptr);
        }
        SetTickCountFunction(nullptr);
        if (Row.NoDataFolder)
            Form1->Timer9Timer(nullptr); // the failure line is gone after 5 s

        // ASSERT ends the test at the first failed render, so later rows are not drawn.
        ASSERT_TRUE(RenderToPng(Form1, AnsiString(Prefix + Row.Picture)));
    }
}

// The first frame names the device with the program's version, read from the program file;
// rendered at 1024 x 768 for a person to look at (VONTERAX_SCREENSHOTS).
TEST(FrameDecoderLayout, RendersTheDeviceFoundLineWithTheProgramVersion)
{
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const std::string Prefix = Folder ? std::string(Folder) + "/" : std::string("./");
    InstallLanguages("polski");
    TConsole Console;
    Console.StartQuiet();
    Devsim::TDeviceState State;
    State.Mode = 1;
    State.Bios = 4;
    State.ShowCurrent = true;

    Feed(State);

    const std::string Line = Form1->Label21->Caption().StdString();
    // The status line holds more than the device name, so only the bios and version text is looked
    // for, and the whole line is printed on failure.
    EXPECT_NE(Line.find("[Bios: 3.4] Wersja: 3.0"), std::string::npos) << Line;
    EXPECT_TRUE(Form1->Label21->Visible());
    ASSERT_TRUE(RenderToPng(Form1, AnsiString(Prefix + "dashboard-device-found.png")));
}
