#include "console/Main.h"

#include "components/Comm.h"
#include "console/Interface.h"
#include "console/LinkState.h"
#include "console/Oscyloskop.h"
#include "console/Wykres.h"
#include "controls/ButtonWithColor.h"
#include "controls/RackCtls.h"
#include "controls/qLED.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

using namespace LinkState;

int WaveType = 0;
bool HighRange = false;
bool PolarityNormal = true;
int SetMinutes = 0;
bool Stopped = false;
bool Recording = false;
bool DeviceFound = false;
bool Scanning = false;
int SessionTickCount = 0;
AnsiString VersionText;
AnsiString VersionPrefix;

namespace LinkState {

int FrameCurrentSum = 0;
int FrameCount = 0;

void SwitchLamp(TqLED* Lamp, bool On)
{
    const TLEDState Wanted = On ? lsON : lsOFF;
    if (Lamp->State() != Wanted)
        Lamp->SetState(Wanted);
}

} // namespace LinkState

namespace {

// Previous frame
int LastModeBits = 0;
int LastCurrent = 0;
int LastSetMinutes = 0;
int LastMinusKeyBit = 0; // 0 or 1
int LastPlusKeyBit = 0;  // 0 or 2
int LastTickBit = 0;     // 0 or 8
bool LimitFlag = false;
bool TimeIsSet = false;
bool RestartElapsed = false;
int DeviceSeconds = 0;
bool TickSyncPending = true;
bool FirstFrame = true;
bool DashboardCleared = false;
LongWord LastFrameTick = 0;
LongWord WatchdogNow = 0;
DeviceFrame::TAssembler RxBuffer;

constexpr LongWord LinkTimeoutMs = 2000;
constexpr LongWord DeviceWaitMs = 1500;

const char* const DeviceFoundText = "Znaleziono urządzenie na porcie";
const char* const DetectingText = "Wykrywanie urządzenia na porcie";
const char* const OpenErrorText = "Błąd otwarcia portu !!!";
const char* const NoLinkText = "Brak transmisji !";
const char* const DataErrorText = "Błąd danych ! Wyłącz i włącz urządzenie";
const char* const NoElectrodesText = "Brak podłączenia elektrod !";

struct TModeLook
{
    const char* Name;
    TColor Color;
};
const TModeLook ModeLooks[] = {
    {"NF", clRed}, {"O", clLime}, {"SVU", clYellow}, {"S", clFuchsia}, {"PS", clAqua}};

void ToggleLamp(TqLED* Lamp)
{
    Lamp->SetState(Lamp->State() == lsON ? lsOFF : lsON);
}

// Left edge that centres Control between the x positions Left and Right.
int CentredLeft(const TControl* Control, int Left, int Right)
{
    return Left + (Right - Left - Control->Width()) / 2;
}

// The big display's gauge takes over the shown quantity's gauge: colours first for the
// current, last for the time.
void CopyGauge(TCGauge* Target, const TCGauge* Source, bool ColoursFirst)
{
    if (ColoursFirst) {
        Target->SetBackColor(Source->BackColor());
        Target->SetForeColor(Source->ForeColor());
    }
    Target->SetMaxValue(Source->MaxValue());
    Target->SetProgress(Source->Progress());
    if (!ColoursFirst) {
        Target->SetBackColor(Source->BackColor());
        Target->SetForeColor(Source->ForeColor());
    }
}

} // namespace

void TForm1::ResetLinkState()
{
    // Start values; a second form in the same process (tests) starts afresh too.
    LiveCurrent = 0;
    WaveType = 0;
    HighRange = false;
    PolarityNormal = true;
    SetMinutes = 0;
    Stopped = false;
    Recording = false;
    DeviceFound = false;
    Scanning = false;
    SessionTickCount = 0;
    LastModeBits = LastCurrent = LastSetMinutes = 0;
    LastMinusKeyBit = LastPlusKeyBit = LastTickBit = 0;
    FrameCurrentSum = FrameCount = 0;
    LimitFlag = TimeIsSet = RestartElapsed = false;
    DeviceSeconds = 0;
    TickSyncPending = FirstFrame = true;
    DashboardCleared = false;
    LastFrameTick = WatchdogNow = 0;
    RxBuffer.Clear();
    ResetPending = false;
    ElapsedSeconds = ElapsedSecPart = MeanSum = MeanCount = 0;
    LastMeanText = "00.00";
    LastElapsedText = "00:00";
    LastLoggedSample = 0;
    CountdownSeconds = 0;
    CountdownSecText = "00";
    CountdownExpired = false;
    RecordNr = "";
    RecordingBlocked = false;
}

void TForm1::Comm1RxChar(TObject* /*Sender*/, LongWord /*Count*/)
{
    // The port is asked itself: more may have come since the event was raised.
    std::string Bytes;
    const int Waiting = Comm1->InQueCount();
    if (Waiting > 0) {
        Bytes.resize(static_cast<std::size_t>(Waiting));
        const int Done = Comm1->Read(Bytes.data(), static_cast<unsigned long>(Waiting));
        Bytes.resize(Done > 0 ? static_cast<std::size_t>(Done) : 0);
    }
    HandleDeviceBytes(Bytes.data(), static_cast<int>(Bytes.size()));
}

void TForm1::HandleDeviceBytes(const char* Bytes, int Count)
{
    RxBuffer.Append(Bytes, Count);
    DeviceFrame::TFrame Frame;
    // Each frame leaves the buffer before it is decoded: messages run inside the decoder, and
    // a nested delivery then finds only what is left.
    while (RxBuffer.TakeFrame(Frame))
        DecodeFrame(Frame);
    Application->ProcessMessages();
}

void TForm1::DecodeFrame(const DeviceFrame::TFrame& Frame)
{
    TLabel* const ByteLabels[] = {Label33, Label35, Label36, Label38, Label40, Label41};
    for (int i = 0; i < DeviceFrame::Size; ++i)
        ByteLabels[i]->SetCaption(IntToStr(static_cast<int>(Frame[i])));

    LastFrameTick = GetTickCount();
    if (FirstFrame)
        ReportDevice(Frame[3] >> 5);
    if (TickSyncPending) {
        // The very first frame only takes over the tick: it must not count a second.
        LastTickBit = Frame[3] & 0x08;
        TickSyncPending = false;
    }
    ShowMode(Frame[2] & 0x07);
    ShowRange((Frame[2] & 0x08) != 0);
    ShowPolarity((Frame[2] & 0x10) != 0);
    LimitFlag = (Frame[2] & 0x40) != 0;
    ShowStop((Frame[3] & 0x04) != 0);

    const int Current = DeviceFrame::DecodeCurrent(Frame[4]);
    LiveCurrent = Current;
    // The value is shown and recorded all the same.
    if (!DeviceFrame::CurrentInRange(Frame[4]) && !Label21->Visible() && !Scanning)
        ShowStatus(DataErrorText, clRed);
    FrameCurrentSum += Current;
    ++FrameCount;

    TreatmentFrameSteps(Current);
    if (Current != LastCurrent)
        RestartScope();

    const int Minutes = Frame[5];
    const bool TimeChanged = Minutes != LastSetMinutes;
    ShowSetTime(Minutes, TimeChanged);
    if ((Frame[3] & 0x02) != LastPlusKeyBit) {
        PlusKeyChanged(TimeChanged);
        LastPlusKeyBit = Frame[3] & 0x02;
    }
    if ((Frame[3] & 0x01) != LastMinusKeyBit) {
        MinusKeyChanged(TimeChanged);
        LastMinusKeyBit = Frame[3] & 0x01;
    }
    if (Current == LastCurrent && !TimeChanged) {
        SwitchLamp(qLED10, false);
        if (LimitFlag) {
            ShowLimit("Maksymalny prąd na elektrodach");
        } else {
            SwitchLamp(qLED11, false);
            Label4->SetVisible(false);
        }
    }
    LastCurrent = Current;
    LastSetMinutes = Minutes;

    const bool ShowCurrent = (Frame[2] & 0x20) != 0;
    ShowDisplayChoice(ShowCurrent);
    if ((Frame[3] & 0x08) != LastTickBit) {
        DeviceTick(ShowCurrent);
        LastTickBit = Frame[3] & 0x08;
    }
}

void TForm1::RestartScope()
{
    // A chain that runs takes the change at its next phase; two chains must never run.
    if (!ScopeRunning())
        InitScope(Image4->Left(), Image4->Top());
}

void TForm1::ReportDevice(int Bios)
{
    FirstFrame = false;
    Label21->Font()->SetColor(ThemeColor3);
    Label21->SetVisible(true);
    Label21->SetCaption(TranslateText(DeviceFoundText) + " " + PortShownName() + " [Bios: " +
                        VersionPrefix + IntToStr(Bios) + "] " + TranslateText("Wersja:") + " " +
                        VersionText);
    DeviceFound = true;
    Timer9->SetEnabled(true);
    DashboardCleared = false;
}

void TForm1::ShowMode(int Mode)
{
    if (Mode != LastModeBits) {
        TqLED* const Lamps[] = {qLED1, qLED2, qLED3, qLED4, qLED5};
        for (int i = 0; i < 5; ++i)
            SwitchLamp(Lamps[i], Mode == i + 1);
        if (Mode >= 1 && Mode <= 5) {
            Label24->SetCaption(TranslateText(ModeLooks[Mode - 1].Name));
            Label24->Font()->SetColor(ModeLooks[Mode - 1].Color);
            Label24->SetVisible(true);
            WaveType = Mode;
        } else {
            Label24->SetVisible(false);
            WaveType = 0;
        }
        Application->ProcessMessages();
        ClearScopeHistory();
        RestartScope();
    }
    LastModeBits = Mode;
}

void TForm1::ShowRange(bool High)
{
    SwitchLamp(qLED6, High);
    SwitchLamp(qLED7, !High);
    HighRange = High;
    Label31->SetCaption(FRangeText.Of(*this, High ? "60mA" : "6mA"));
    Label31->Font()->SetColor(High ? clRed : clLime);
    Label31->SetVisible(true);
    PerformanceGraph1->SetScale(High ? 7000 : 700);
    const int FullScale = High ? 6000 : 600;
    LEDMeter1->SetMax(FullScale);
    LEDMeter1->SetStartColor3(FullScale);
    Label44->SetCaption(High ? "60" : "6");
    for (TCGauge* Gauge : {CGauge1, CGauge4, CGauge5})
        Gauge->SetMaxValue(FullScale);
    DrawCurrentScale(BaseFontSize);
}

void TForm1::ShowPolarity(bool Reverse)
{
    SwitchLamp(qLED8, Reverse);
    SwitchLamp(qLED9, !Reverse);
    Label34->SetVisible(true);
    Label34->SetCaption(FPolarityText.Of(*this, Reverse ? "Odw." : "Norm."));
    Label34->Font()->SetColor(Reverse ? clRed : clLime);
    PolarityNormal = !Reverse;
}

void TForm1::ShowStop(bool Stop)
{
    const bool Released = Stopped && !Stop;
    Stopped = Stop;
    Timer5->SetEnabled(Stop);
    if (!Stop) {
        Label37->SetVisible(false);
        // The blink may have stopped in its lit phase: the lamp shows again whether current
        // flows.
        if (Released)
            SwitchLamp(qLED12, LastLoggedSample != 0);
        return;
    }
    // The countdown is not touched: it holds through the pause (see DeviceTick).
    Label37->SetVisible(true);
    Label37->SetCaption(TranslateText("Stop"));
    Label37->Font()->SetColor(clRed);
}

void TForm1::ShowSetTime(int Minutes, bool Changed)
{
    SetMinutes = Minutes;
    TimeIsSet = Minutes != 0;
    if (!TimeIsSet) {
        // The next tick restarts the device's second count instead of counting.
        RestartElapsed = true;
        CountdownSeconds = 0;
        CountdownSecText = "00";
    }
    if (!Changed)
        return;
    CountdownSeconds = 0;
    CountdownSecText = "00";
    CountdownExpired = false;
    StaticText4->SetCaption(MinutesSecondsText(Minutes, 0));
}

void TForm1::RescaleTime()
{
    if (LiveCurrent != 0) {
        LEDMeter2->SetMax(SetMinutes * 60);
        Label46->SetCaption(IntToStr(SetMinutes));
        LEDMeter2->SetStartColor3(SetMinutes * 60);
        LEDMeter2->SetStartColor2(0);
    }
    // A maximum of 0 is ignored by the gauge, which keeps its old one.
    CGauge3->SetMaxValue(SetMinutes * 60);
    CGauge3->SetProgress(SetMinutes * 60);
}

void TForm1::PlusKeyChanged(bool TimeChanged)
{
    SwitchLamp(qLED10, false);
    if (!LimitFlag) {
        Timer4->SetEnabled(true);
        CountdownSeconds = 0;
        CountdownSecText = "00";
    }
    RescaleTime();
    if (TimeChanged)
        DeviceSeconds = 0;
}

void TForm1::MinusKeyChanged(bool TimeChanged)
{
    RescaleTime();
    Timer1->SetEnabled(true);
    CountdownSeconds = 0;
    CountdownSecText = "00";
    if (LimitFlag) {
        ShowLimit("Maksymalny prąd na elktrodach");
    } else {
        SwitchLamp(qLED11, false);
        Label4->Font()->SetColor(clBlack);
        Label4->SetCaption("   ");
        Label4->SetVisible(false);
    }
    if (TimeChanged)
        DeviceSeconds = 0;
}

void TForm1::ShowLimit(const AnsiString& Text)
{
    SwitchLamp(qLED11, true);
    Label4->Font()->SetColor(clLime);
    Label4->SetCaption(TranslateText("max"));
    Label4->SetVisible(true);
    if (!Stopped)
        Label21->SetVisible(true);
    if (LiveCurrent < 50) {
        Label21->Font()->SetColor(clRed);
        Label21->SetCaption(TranslateText(NoElectrodesText));
    } else {
        Label21->Font()->SetColor(ThemeColor3);
        Label21->SetCaption(TranslateText(Text));
    }
    Timer9->SetEnabled(true);
}

void TForm1::ShowDisplayChoice(bool ShowCurrent)
{
    Label1->SetVisible(true);
    if (ShowCurrent) {
        Label1->SetCaption(FDisplayUnitText.Of(*this, "mA"));
        Label1->Font()->SetColor(clRed);
        StaticText5->SetCaption(StaticText1->Caption());
        StaticText5->Font()->SetColor(clRed);
        CopyGauge(CGauge1, CGauge4, true);
    } else {
        Label1->SetCaption(FDisplayUnitText.Of(*this, "min:sek"));
        Label1->Font()->SetColor(clLime);
        StaticText5->SetCaption(StaticText4->Caption());
        StaticText5->Font()->SetColor(clLime);
        CopyGauge(CGauge1, CGauge3, false);
    }
    // With a set time the tick blinks the lamp of the shown quantity.
    if (!TimeIsSet) {
        SwitchLamp(qLED13, !ShowCurrent);
        SwitchLamp(qLED14, ShowCurrent);
    } else {
        SwitchLamp(ShowCurrent ? qLED13 : qLED14, false);
    }

    const int DisplayRight = StaticText5->Left() + StaticText5->Width();
    Label1->SetLeft(CentredLeft(Label1, DisplayRight, Bevel8->Left()));
    const int MeanLeft = Bevel8->Left() + Bevel8->Width();
    for (TLabel* Label : {Label25, Label39, Label26})
        Label->SetLeft(CentredLeft(Label, MeanLeft, Bevel17->Left()));
    for (TControl* Control :
         std::initializer_list<TControl*>{Label25, Label39, Label26, Bevel17, CGauge5, Bevel8,
                                          CGauge1})
        Control->SetVisible(true);
}

void TForm1::DeviceTick(bool ShowCurrent)
{
    // An open record paused by the stop key keeps its time and mean on the displays.
    if (LiveCurrent == 0 && !Recording)
        ClearIdleDisplays();
    if (RestartElapsed) {
        DeviceSeconds = 0;
        RestartElapsed = false;
        return;
    }
    // A stop-pause holds the remaining time where it is; it goes on from there afterwards.
    if (!Stopped) {
        ++DeviceSeconds;
        ShowCountdown(DeviceSeconds);
        if (CGauge3->Progress() > 0)
            CGauge3->SetProgress(CGauge3->Progress() - 1);
    }
    if (!ShowCurrent) {
        StaticText5->SetCaption(StaticText4->Caption());
        StaticText5->Font()->SetColor(clLime);
        CGauge1->SetMaxValue(CGauge3->MaxValue());
        CGauge1->SetProgress(CGauge3->Progress());
    }
    // The blinking lamp is assigned on every tick.
    ToggleLamp(ShowCurrent ? qLED14 : qLED13);
    SwitchLamp(ShowCurrent ? qLED13 : qLED14, false);
}

void TForm1::ClearIdleDisplays()
{
    LEDMeter2->SetMax(0);
    Label46->SetCaption("0");
    LEDMeter2->SetStartColor3(0);
    LEDMeter2->SetStartColor2(0);
    Label28->SetCaption("0%");
    LEDMeter1->SetStartColor2(0);
    CGauge5->SetProgress(0);
    LastMeanText = Label26->Caption();
    Label26->SetCaption("00.00");
    LastElapsedText = StaticText2->Caption();
    StaticText2->SetCaption("00:00");
}

void TForm1::ResetDashboard()
{
    if (Recording)
        EndRecord("error");
    // A record opened after the link is back starts at 00:00.
    Timer14->SetEnabled(false);
    SessionTickCount = 0;
    ++SessionGeneration;
    BlockRecording(false);
    // Nothing blinks on a dashboard without a device.
    for (TTimer* Timer : {Timer1, Timer4, Timer5})
        Timer->SetEnabled(false);
    StopScope(); // the next current change starts it again
    Label3->SetCaption(" "); // a key flash stopped half-way leaves its mark otherwise

    for (TqLED* Lamp : {qLED1, qLED2, qLED3, qLED4, qLED5, qLED6, qLED7, qLED8, qLED9, qLED10,
                        qLED11, qLED12, qLED13, qLED14})
        Lamp->SetState(lsOFF);
    for (TControl* Control : std::initializer_list<TControl*>{
             Label24, Label31, Label34, Label37, Label4, Label1, Label25, Label39, Label26,
             Bevel17, CGauge5, Bevel8, CGauge1})
        Control->SetVisible(false);

    DeviceFound = false;
    Timer15->SetEnabled(true); // the scan looks again

    LiveCurrent = SetMinutes = 0;
    WaveType = 0; // a device back without a mode must not take the old one
    MeanCount = MeanSum = ElapsedSeconds = ElapsedSecPart = 0;
    // The per-second current goes with the lamps; the next second's mean shows it anew even
    // when the device comes back with the very current it had.
    FrameCurrentSum = FrameCount = LastLoggedSample = 0;
    ClearSecondCurrent();
    Label26->SetCaption("00.00");
    const AnsiString Big = StaticText5->Caption();
    const AnsiString Separator = Big.Pos(":") > 0 ? ":" : ".";
    StaticText5->SetCaption("00" + Separator + "00");
    StaticText2->SetCaption("00:00");
    StaticText4->SetCaption("00:00");
    for (TCGauge* Gauge : {CGauge1, CGauge2, CGauge3, CGauge5})
        Gauge->SetProgress(0);
    LEDMeter1->SetPosition(0);
    LEDMeter1->SetStartColor2(0);
    LEDMeter2->SetPosition(0);
    LEDMeter2->SetStartColor3(0);
    LEDMeter2->SetStartColor2(0);
    Label27->SetCaption("0%");
    Label28->SetCaption("0%");
    for (TLabel* Label : {Label43, Label44, Label45, Label46})
        Label->SetCaption("0");

    LastModeBits = LastCurrent = LastSetMinutes = 0;
    LastPlusKeyBit = LastMinusKeyBit = LastTickBit = 0;
    // Bytes from before the loss would join the next frame.
    RxBuffer.Clear();

    for (TBitBtnWithColor* Button :
         {ExitButton, MinimizeButton, StatsButton, AddButton, ChooseButton, AddButton2,
          StatsButton2, ChooseButton2, ClearButton2, ClearButton})
        Button->SetEnabled(true);
    ModifyButton->SetEnabled(false);
    ModifyButton2->SetEnabled(false);
    ApplyPendingCard(); // the treatment has ended with the link

    DashboardCleared = true;
    TLabel* const ByteLabels[] = {Label33, Label35, Label36, Label38, Label40, Label41};
    for (int i = 0; i < DeviceFrame::Size; ++i)
        ByteLabels[i]->SetCaption("b" + IntToStr(i + 1));
}

// ---- Small timers -------------------------------------------------------------------------------

void TForm1::Timer1Timer(TObject* /*Sender*/)
{
    // One 50 ms flash of the "-" lamp.
    if (qLED10->State() == lsOFF) {
        qLED10->SetState(lsON);
        Label3->SetCaption("-");
    } else {
        qLED10->SetState(lsOFF);
        Label3->SetCaption(" ");
        Timer1->SetEnabled(false);
    }
    Application->ProcessMessages();
}

void TForm1::Timer4Timer(TObject* /*Sender*/)
{
    if (qLED11->State() == lsOFF) {
        qLED11->SetState(lsON);
        Label3->SetCaption("+");
    } else {
        qLED11->SetState(lsOFF);
        Label3->SetCaption(" ");
        Timer4->SetEnabled(false);
    }
    Application->ProcessMessages();
}

void TForm1::Timer5Timer(TObject* /*Sender*/)
{
    ToggleLamp(qLED12);
}

void TForm1::Timer9Timer(TObject* /*Sender*/)
{
    Label21->SetVisible(false);
    Timer9->SetEnabled(false);
}

// ---- Ports, scan and watchdog ------------------------------------------------------------------

void TForm1::ShowStatus(const AnsiString& Text, TColor Color)
{
    Label21->Font()->SetColor(Color);
    Label21->SetVisible(true);
    Label21->SetCaption(TranslateText(Text));
    Timer9->SetEnabled(true);
}

void TForm1::ListSerialPorts()
{
    PortComboBox->Items()->Clear();
    FPortPaths.clear();
    std::vector<TSerialPortEntry> Ports;
    const bool Listed = ::ListSerialPorts(Ports);
    // Stable paths such as /dev/serial/by-id/usb-FTDI_..._A50285BI-if00-port0 are kept and
    // opened; the narrow box shows the short name, its open list names the adapter too.
    for (const TSerialPortEntry& Port : Ports) {
        const int Index = PortComboBox->Items()->Add(Port.Name);
        FPortPaths.push_back(Port.Path);
        AnsiString About = Port.Adapter;
        if (About.IsEmpty() && Port.Path != Port.Name && Port.Path != "/dev/" + Port.Name)
            About = Port.Path;
        if (!About.IsEmpty())
            PortComboBox->SetItemListText(Index, AnsiString(Port.Name) + "  (" + About + ")");
    }
    // Tried like a port name, which fails quietly.
    if (Listed && PortComboBox->Items()->Count() == 0) {
        PortComboBox->Items()->Add(TranslateText("Brak"));
        FPortPaths.push_back(TranslateText("Brak"));
    }
}

AnsiString TForm1::PortPath(int Index) const
{
    TStrings* const Items = PortComboBox->Items();
    if (Index < 0 || Index >= Items->Count())
        return AnsiString();
    // Items put in the box by other code than the port listing name their ports themselves.
    if (static_cast<int>(FPortPaths.size()) != Items->Count())
        return Items->Strings(Index);
    return FPortPaths[Index];
}

AnsiString TForm1::PortShownName() const
{
    const int Chosen = PortComboBox->ItemIndex();
    if (Chosen >= 0 && PortPath(Chosen) == Comm1->DeviceName())
        return PortComboBox->Items()->Strings(Chosen);
    return SerialPortShortName(Comm1->DeviceName().StdString());
}

void TForm1::ChooseSavedPort(const AnsiString& Port)
{
    const auto Found = std::find(FPortPaths.begin(), FPortPaths.end(), Port);
    if (Found == FPortPaths.end())
        return; // not listed: the scan will look
    PortComboBox->SetItemIndex(static_cast<int>(Found - FPortPaths.begin()));
    PortComboBoxChange(PortComboBox);
}

bool TForm1::OpenChosenPort()
{
    // A name that cannot be opened leaves the port closed without an exception; line settings
    // the port refuses raise.
    try {
        Comm1->Open();
    } catch (const Exception&) {
        return false;
    }
    return Comm1->Enabled();
}

void TForm1::PortComboBoxChange(TObject* /*Sender*/)
{
    const int Index = PortComboBox->ItemIndex();
    if (Index < 0)
        return;
    const AnsiString Chosen = PortPath(Index);
    if (Chosen == Comm1->DeviceName() && Comm1->Enabled())
        return;
    Comm1->Close();
    RxBuffer.Clear();
    Comm1->SetDeviceName(Chosen);
    if (!OpenChosenPort()) {
        ShowStatus(OpenErrorText, clRed);
        return; // not stored
    }
    FirstFrame = true;
    WriteSetting("Port", Chosen);
}

void TForm1::Timer13Timer(TObject* /*Sender*/)
{
    ScanPorts();
}

void TForm1::ScanPorts()
{
    Timer13->SetEnabled(false);
    if (Scanning)
        return; // a scan is waiting in a nested loop below us
    Scanning = true;
    // Cleared on every way out, exceptions included.
    struct TScanEnd
    {
        TForm1* Form;
        ~TScanEnd()
        {
            Scanning = false;
            if (!DeviceFound)
                Form->Timer15->SetEnabled(true);
        }
    } const ScanEnd{this};

    for (int i = 0; !DeviceFound && i < PortComboBox->Items()->Count(); ++i) {
        if (Application->Terminated())
            return;
        Comm1->Close();
        RxBuffer.Clear();
        PortComboBox->SetItemIndex(i);
        Comm1->SetDeviceName(PortPath(i));
        Label21->Font()->SetColor(ThemeColor3);
        Label21->SetVisible(true);
        Timer9->SetEnabled(false);
        Label21->SetCaption(TranslateText(DetectingText) + " " + PortShownName());
        Timer9->SetEnabled(true); // the line stays 5 s after the last attempt
        FirstFrame = true;
        // The error stays for the port's usual wait: going on at once would replace it with
        // the next port's line before it was ever painted.
        if (!OpenChosenPort())
            ShowStatus(OpenErrorText, clRed);
        if (WaitForDevice(Comm1->DeviceName()))
            return;
    }
}

bool TForm1::WaitForDevice(const AnsiString& PortName)
{
    const LongWord Start = GetTickCount();
    // The loop sleeps in the message wait; this wakes it even when no other timer runs.
    const auto WakeUp = std::make_unique<TTimer>(nullptr);
    WakeUp->SetInterval(100);
    for (;;) {
        if (DeviceFound) {
            WriteSetting("Port", PortName);
            return true;
        }
        if (GetTickCount() - Start > DeviceWaitMs || Application->Terminated())
            return false;
        Application->HandleMessage();
    }
}

void TForm1::Timer15Timer(TObject* /*Sender*/)
{
    if (!DeviceFound && !Scanning && !Timer13->Enabled())
        Timer13->SetEnabled(true);
    Timer15->SetEnabled(false);
}

void TForm1::Timer8Timer(TObject* /*Sender*/)
{
    WatchdogNow = GetTickCount();
    const LongWord Silence = WatchdogNow - LastFrameTick;
    if (Silence > LinkTimeoutMs) {
        if (!Label21->Visible() && !Scanning)
            ShowStatus(NoLinkText, clRed);
        FirstFrame = true;
        if (!DashboardCleared)
            ResetDashboard();
    }
    Label42->SetCaption(IntToStr(Silence));
}

namespace {

const bool DeviceLinkHandlersRegistered =
    RegisterHandler<TForm1>("Comm1RxChar", &TForm1::Comm1RxChar) &&
    RegisterHandler<TForm1>("PortComboBoxChange", &TForm1::PortComboBoxChange) &&
    RegisterHandler<TForm1>("Timer1Timer", &TForm1::Timer1Timer) &&
    RegisterHandler<TForm1>("Timer4Timer", &TForm1::Timer4Timer) &&
    RegisterHandler<TForm1>("Timer5Timer", &TForm1::Timer5Timer) &&
    RegisterHandler<TForm1>("Timer8Timer", &TForm1::Timer8Timer) &&
    RegisterHandler<TForm1>("Timer9Timer", &TForm1::Timer9Timer) &&
    RegisterHandler<TForm1>("Timer13Timer", &TForm1::Timer13Timer) &&
    RegisterHandler<TForm1>("Timer15Timer", &TForm1::Timer15Timer);

} // namespace
