#include "console/Main.h"

#include "console/LinkState.h"
#include "controls/ButtonWithColor.h"
#include "controls/RackCtls.h"
#include "controls/qLED.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "store/Data.h"

#include <string>

using namespace LinkState;

namespace LinkState {

bool ResetPending = false;
int ElapsedSeconds = 0;
int ElapsedSecPart = 0;
int MeanSum = 0;
int MeanCount = 0;
AnsiString LastMeanText = "00.00";
AnsiString LastElapsedText = "00:00";
int LastLoggedSample = 0;
int SessionGeneration = 0;
int CountdownSeconds = 0;
AnsiString CountdownSecText = "00";
bool CountdownExpired = false;
AnsiString RecordNr;
bool RecordingBlocked = false;

} // namespace LinkState

namespace {

constexpr int SplitSeconds = 6000; // a record is closed after 100 minutes

const char* const NotRecordedText = "Zabieg nie jest zapisywany !";

// The stored polarity letter: "N" normal, "O" reverse, the Polish texts' first letters, which
// the readers know in whatever language the dashboard shows them.
AnsiString PolarityLetter()
{
    return PolarityNormal ? "N" : "O";
}

// The clock texts are built as bytes: they are set with every frame and every tick.
AnsiString TwoDigits(int Value)
{
    std::string Text = std::to_string(Value);
    if (Value < 10 && Value >= 0)
        Text.insert(Text.begin(), '0');
    return AnsiString(std::move(Text));
}

void ShowPercent(TLabel* Label, const TLEDMeter* Meter)
{
    if (Meter->Max() != 0)
        Label->SetCaption(IntToStr(Meter->Position() * 100 / Meter->Max()) + "%");
}

} // namespace

AnsiString CurrentText(int Current)
{
    std::string Digits = std::to_string(Current < 0 ? 0 : Current);
    if (Digits.size() < 4)
        Digits.insert(0, 4 - Digits.size(), '0');
    Digits.insert(Digits.size() - 2, 1, '.'); // hundredths of a milliampere
    return AnsiString(std::move(Digits));
}

AnsiString MinutesSecondsText(int Minutes, int Seconds)
{
    return TwoDigits(Minutes) + ":" + TwoDigits(Seconds);
}

AnsiString StoreDigits(const AnsiString& Text)
{
    std::string Digits;
    for (const char Ch : Text.StdString())
        if (Ch != '.' && Ch != ':')
            Digits.push_back(Ch);
    return AnsiString(Digits);
}

// ---- Treatment recording ------------------------------------------------------------------------

void TForm1::TreatmentFrameSteps(int Current)
{
    if (Current == 0 && Timer14->Enabled()) {
        Timer14->SetEnabled(false);
        // A stop-pause keeps the record whole: its time and mean go on after the pause.
        if (!(Stopped && Recording))
            RestartSession();
    }
    if (Stopped)
        return; // a stopped treatment keeps its record open
    if (Current != 0) {
        if (ResetPending)
            ClearTreatmentDisplays();
        Timer14->SetEnabled(true);
        if (!Recording && !RecordingBlocked)
            BeginRecord();
        return;
    }
    SwitchLamp(qLED11, false);
    Label4->Font()->SetColor(clBlack);
    Label4->SetCaption("   ");
    Label4->SetVisible(false);
    if (Recording) {
        EndRecord("ok");
        RestartSession(); // after a pause the counters were kept for this record
    }
    BlockRecording(false); // the next treatment tries the store again
    ApplyPendingCard();
}

void TForm1::RestartSession()
{
    ++SessionGeneration;
    SessionTickCount = 0;
    ResetPending = true;
    MeanCount = 0;
    MeanSum = 0;
    ElapsedSeconds = 0;
}

void TForm1::ClearTreatmentDisplays()
{
    LastElapsedText = StaticText2->Caption();
    StaticText2->SetCaption("00:00");
    CGauge2->SetProgress(0);
    CountdownSeconds = 0;
    CountdownSecText = "00";
    LEDMeter2->SetMax(0);
    Label46->SetCaption("0");
    LEDMeter2->SetStartColor3(0);
    LEDMeter2->SetStartColor2(0);
    Label28->SetCaption("0%");
    LastMeanText = Label26->Caption();
    Label26->SetCaption("00.00");
    LEDMeter1->SetPosition(0);
    LEDMeter1->SetStartColor2(0);
    CGauge5->SetProgress(0);
    ResetPending = false;
}

void TForm1::BeginRecord()
{
    RecordNr = Label60->Caption();
    // The record's own time and mean start at zero, whatever the displays showed before.
    LastElapsedText = "00:00";
    LastMeanText = "00.00";
    const TDateTime Moment = Now();
    try {
        // The hidden mode label keeps its last name: without a mode the frames carry none.
        BeginTreatmentRecord(RecordNr, TimeToStr(Moment), DateToStr(Moment), Moment,
                             WaveType != 0 ? Label24->Caption() : AnsiString(),
                             Label44->Caption(), PolarityLetter());
        Recording = true;
    } catch (const Exception& Error) {
        RecordFailed(Error);
    }
}

void TForm1::AppendRecordSample(const AnsiString& Current, const AnsiString& Elapsed,
                                const AnsiString& Mean)
{
    try {
        AppendTreatmentSample(RecordNr, Current, Elapsed, Mean);
    } catch (const Exception& Error) {
        RecordFailed(Error);
    }
}

void TForm1::EndRecord(const AnsiString& Status)
{
    try {
        EndTreatmentRecord(RecordNr, StoreDigits(LastElapsedText), StoreDigits(LastMeanText),
                           Status);
    } catch (const Exception& Error) {
        RecordFailed(Error);
    }
    LastMeanText = "00.00";
    LastElapsedText = "00:00";
    Recording = false;
}

void TForm1::RecordFailed(const Exception& Error)
{
    // The store has closed the record; what was written stays in the file.
    Recording = false;
    BlockRecording(true);
    Timer9->SetEnabled(false); // the message stays its full 5 s
    Label21->Font()->SetColor(clRed);
    Label21->SetCaption(StoreErrorText(Error.Message()));
    Label21->SetVisible(true);
    Timer9->SetEnabled(true);
    ApplyPendingCard(); // a paused treatment ends its record here
}

void TForm1::BlockRecording(bool Block)
{
    // The status line is shared and hides after 5 s; the treatment goes on unrecorded for
    // longer, so a line of its own says so until the treatment ends.
    RecordingBlocked = Block;
    // Kept in the chosen language while hidden too, so that the layout fits the shown text.
    NotRecordedLabel->SetCaption(TranslateText(NotRecordedText));
    NotRecordedLabel->SetVisible(Block);
}

AnsiString TForm1::StoreErrorText(const AnsiString& Message) const
{
    // A file the store cannot write or delete: the message is translated as a whole, the
    // name kept.
    for (const AnsiString Template : {SIniFileWriteError, SDeleteError}) {
        const AnsiString Prefix = Template.SubString(1, Template.Pos("%s") - 1);
        if (Message.Pos(Prefix) != 1)
            continue;
        const AnsiString FileName = Message.SubString(Prefix.Length() + 1, Message.Length());
        return TranslateWith(Template, FileName);
    }
    return TranslateText(Message);
}

AnsiString TForm1::TranslateWith(const AnsiString& Template, const AnsiString& Value) const
{
    // A translation that lost its %s still shows the value.
    const AnsiString Translated = TranslateText(Template);
    const int Slot = Translated.Pos("%s");
    if (Slot == 0)
        return Translated + " " + Value;
    return Translated.SubString(1, Slot - 1) + Value +
           Translated.SubString(Slot + 2, Translated.Length());
}

void TForm1::Timer14Timer(TObject* /*Sender*/)
{
    const int Generation = SessionGeneration;
    SessionTick(SessionTickCount);
    // A frame handled inside the tick may have ended the treatment: its count starts afresh.
    if (Generation == SessionGeneration)
        ++SessionTickCount;
}

void TForm1::SessionTick(int Seconds)
{
    const int Minutes = Seconds / 60;
    ElapsedSecPart = Seconds % 60;
    ElapsedSeconds = Minutes * 60 + ElapsedSecPart;
    if (ElapsedSeconds >= SplitSeconds) {
        // 100 minutes: this record ends and the next frame opens a new one, with its own mean.
        ElapsedSeconds = 0;
        if (Recording)
            EndRecord("ok");
        SessionTickCount = 0;
        MeanSum = 0;
        MeanCount = 0;
    }
    // Full at the set time; a treatment without one may run up to the 100-minute split.
    CGauge2->SetMaxValue(SetMinutes > 0 ? SetMinutes * 60 : SplitSeconds);
    CGauge2->SetProgress(ElapsedSeconds);
    StaticText2->SetCaption(MinutesSecondsText(ElapsedSeconds / 60, ElapsedSecPart));
    if (ElapsedSecPart == 0 && Recording)
        AppendRecordSample(StoreDigits(StaticText1->Caption()), StoreDigits(StaticText2->Caption()),
                           StoreDigits(Label26->Caption()));
    LastElapsedText = StaticText2->Caption();
    LEDMeter2->SetPosition(ElapsedSeconds);
    ShowPercent(Label28, LEDMeter2);

    ++MeanCount;
    MeanSum += LiveCurrent;
    const int Mean = MeanSum / MeanCount;
    Label26->SetCaption(CurrentText(Mean));
    LastMeanText = Label26->Caption();
    LEDMeter1->SetStartColor2(Mean);
    CGauge5->SetProgress(Mean);
    LEDMeter1->SetPosition(LiveCurrent);
    ShowPercent(Label27, LEDMeter1);
    Application->ProcessMessages();
}

void TForm1::ShowCountdown(int Seconds)
{
    CountdownSeconds = (60 - Seconds % 60) % 60;
    CountdownSecText = TwoDigits(CountdownSeconds);
    const AnsiString Shown = StaticText4->Caption();
    const int Colon = Shown.Pos(":");
    int Minutes = (Colon > 1 ? Shown.SubString(1, Colon - 1) : Shown).ToIntDef(0);
    if (CountdownSeconds == 59)
        --Minutes;
    if (Minutes < 0)
        CountdownExpired = true;
    StaticText4->SetCaption(CountdownExpired ? AnsiString("00:00")
                                             : MinutesSecondsText(Minutes, CountdownSeconds));
    Application->ProcessMessages();
}

void TForm1::EnableCardButtons(bool Enable)
{
    for (TBitBtnWithColor* Button : {ClearButton, StatsButton, AddButton, ChooseButton})
        Button->SetEnabled(Enable);
    ClearButton2->SetEnabled(ClearButton->Enabled());
    StatsButton2->SetEnabled(StatsButton->Enabled());
    AddButton2->SetEnabled(AddButton->Enabled());
    ChooseButton2->SetEnabled(ChooseButton->Enabled());
    EnableModifyButtons();
}

void TForm1::Timer7Timer(TObject* /*Sender*/)
{
    if (FrameCurrentSum == 0 && FrameCount == 0)
        return; // no frame in the last second
    int Mean = FrameCount != 0 ? FrameCurrentSum / FrameCount : 0;
    if (Mean == 0 && FrameCurrentSum != 0)
        Mean = 1; // some current flowed
    if (Mean != LastLoggedSample) {
        EnableCardButtons(Mean == 0);
        if (Mean == 0)
            ClearSecondCurrent();
        if (!Stopped)
            SwitchLamp(qLED12, Mean != 0); // lit steadily while current flows
        if (Recording)
            AppendRecordSample(IntToStr(Mean), StoreDigits(StaticText2->Caption()),
                               StoreDigits(Label26->Caption()));
        StaticText1->SetCaption(CurrentText(Mean));
        CGauge4->SetProgress(Mean);
        Application->ProcessMessages();
    }
    FrameCurrentSum = 0;
    FrameCount = 0;
    LastLoggedSample = Mean;
}

void TForm1::ClearSecondCurrent()
{
    StaticText1->SetCaption("00.00");
    CGauge4->SetProgress(0);
    LEDMeter1->SetPosition(0);
    Label27->SetCaption("0%");
    StaticText1->SetLeft(Bevel11->Left() + Bevel11->Width());
}

namespace {

const bool RecordingHandlersRegistered =
    RegisterHandler<TForm1>("Timer7Timer", &TForm1::Timer7Timer) &&
    RegisterHandler<TForm1>("Timer14Timer", &TForm1::Timer14Timer);

} // namespace
