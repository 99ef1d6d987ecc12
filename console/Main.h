#pragma once

// The main form of the console: the dashboard, its start-up and shutdown, the settings files
// ./konf.ini and ./setup.ini, the run-time buttons and the message translator every module
// uses.

#include "console/DeviceFrame.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "store/Data.h"

#include <utility>
#include <vector>

class TBevel;
class TBitBtnWithColor;
class TCGauge;
class TColorDialog;
class TComboBox;
class TComm;
class TDynPanel;
class TGroupBox;
class TImage;
class TKPanelMvGrad;
class TKxClock;
class TKxSlider;
class TLabel;
class TLanguage;
class TLEDMeter;
class TListBox;
class TPerformanceGraph;
class TSingleAppInstance;
class TqLED;
class TStaticText;
class TStringList;
class TTimer;
struct _DANE;
class TForm1;

// A translated text that the frame decoder shows on every frame: translated again only when the
// text or the chosen language changed, as reading the language file on every frame costs more
// than the rest of the frame.
class TShownTranslation
{
public:
    const AnsiString& Of(const TForm1& Form, const AnsiString& Text);
    // The next call translates again.
    void Forget() { FValid = false; }

private:
    bool FValid = false;
    AnsiString FText;
    AnsiString FLanguageFile;
    AnsiString FShown;
};

// "NN.NN" (mA) of a current in 0.01 mA: four digits at least, the point before the last two.
AnsiString CurrentText(int Current);
// "MM:SS", with two minute digits at least.
AnsiString MinutesSecondsText(int Minutes, int Seconds);
// A display text without its point or colon ("06.20" gives "0620", "01:05" gives "0105"): how
// the store takes currents, means and times.
AnsiString StoreDigits(const AnsiString& Text);

class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    // The design's components, bound by name when the design loads.
    // non-visual
    TComm* Comm1 = nullptr;
    TLanguage* Language1 = nullptr;
    TSingleAppInstance* SingleAppInstance1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;
    TTimer* Timer1 = nullptr;
    TTimer* Timer2 = nullptr;
    TTimer* Timer3 = nullptr;
    TTimer* Timer4 = nullptr;
    TTimer* Timer5 = nullptr;
    TTimer* Timer6 = nullptr;
    TTimer* Timer7 = nullptr;
    TTimer* Timer8 = nullptr;
    TTimer* Timer9 = nullptr;
    TTimer* Timer10 = nullptr;
    TTimer* Timer11 = nullptr;
    TTimer* Timer12 = nullptr;
    TTimer* Timer13 = nullptr;
    TTimer* Timer14 = nullptr;
    TTimer* Timer15 = nullptr;
    // panels
    TKPanelMvGrad* KPanelMvGrad1 = nullptr;
    TKPanelMvGrad* KPanelMvGrad2 = nullptr;
    TKPanelMvGrad* KPanelMvGrad3 = nullptr;
    TKPanelMvGrad* KPanelMvGrad4 = nullptr;
    TKPanelMvGrad* KPanelMvGrad5 = nullptr;
    TKPanelMvGrad* KPanelMvGrad6 = nullptr;
    TKPanelMvGrad* KPanelMvGrad7 = nullptr;
    TKPanelMvGrad* KPanelMvGrad8 = nullptr;
    TKPanelMvGrad* KPanelMvGrad9 = nullptr;
    TKPanelMvGrad* KPanelMvGrad10 = nullptr;
    TKPanelMvGrad* KPanelMvGrad11 = nullptr;
    TDynPanel* DynPanel1 = nullptr;
    TDynPanel* DynPanel2 = nullptr;
    // top strip
    TStaticText* StaticText9 = nullptr;
    TBevel* Bevel1 = nullptr;
    TBevel* Bevel2 = nullptr;
    TBevel* Bevel3 = nullptr;
    TBevel* Bevel4 = nullptr;
    TBevel* Bevel5 = nullptr;
    TBevel* Bevel6 = nullptr;
    TBevel* Bevel7 = nullptr;
    TBevel* Bevel11 = nullptr;
    TqLED* qLED1 = nullptr;
    TqLED* qLED2 = nullptr;
    TqLED* qLED3 = nullptr;
    TqLED* qLED4 = nullptr;
    TqLED* qLED5 = nullptr;
    TqLED* qLED6 = nullptr;
    TqLED* qLED7 = nullptr;
    TqLED* qLED8 = nullptr;
    TqLED* qLED9 = nullptr;
    TqLED* qLED10 = nullptr;
    TqLED* qLED11 = nullptr;
    TqLED* qLED12 = nullptr;
    TqLED* qLED13 = nullptr;
    TqLED* qLED14 = nullptr;
    TStaticText* StaticText3 = nullptr;
    TStaticText* StaticText6 = nullptr;
    TStaticText* StaticText8 = nullptr;
    TStaticText* StaticText10 = nullptr;
    TStaticText* StaticText11 = nullptr;
    TStaticText* StaticText1 = nullptr;
    TStaticText* StaticText4 = nullptr;
    TStaticText* StaticText2 = nullptr;
    TCGauge* CGauge4 = nullptr;
    TCGauge* CGauge3 = nullptr;
    TCGauge* CGauge2 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label10 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
    TLabel* Label15 = nullptr;
    TLabel* Label16 = nullptr;
    TLabel* Label17 = nullptr;
    TLabel* Label18 = nullptr;
    TLabel* Label19 = nullptr;
    TLabel* Label20 = nullptr;
    TLabel* Label22 = nullptr;
    TLabel* Label23 = nullptr;
    // middle strip
    TLabel* Label2 = nullptr;
    TLabel* NotRecordedLabel = nullptr;
    TLabel* Label24 = nullptr;
    TLabel* Label31 = nullptr;
    TLabel* Label34 = nullptr;
    TLabel* Label37 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TStaticText* StaticText5 = nullptr;
    TLabel* Label1 = nullptr;
    TCGauge* CGauge1 = nullptr;
    TBevel* Bevel8 = nullptr;
    TBevel* Bevel17 = nullptr;
    TLabel* Label25 = nullptr;
    TLabel* Label39 = nullptr;
    TLabel* Label26 = nullptr;
    // graph strip, clock panel, pulse view
    TPerformanceGraph* PerformanceGraph1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TKxClock* KxClock1 = nullptr;
    TStaticText* StaticText13 = nullptr;
    TLabel* Label21 = nullptr;
    TImage* Image4 = nullptr;
    TListBox* TempListBox = nullptr;
    TListBox* GrafListBox = nullptr;
    // meter panel
    TLEDMeter* LEDMeter1 = nullptr;
    TLEDMeter* LEDMeter2 = nullptr;
    TLabel* Label27 = nullptr;
    TLabel* Label28 = nullptr;
    TLabel* Label43 = nullptr;
    TLabel* Label45 = nullptr;
    TLabel* Label44 = nullptr;
    TLabel* Label46 = nullptr;
    TLabel* Label29 = nullptr;
    TLabel* Label30 = nullptr;
    TLabel* Label32 = nullptr;
    // patient card
    TLabel* Label47 = nullptr;
    TBevel* Bevel14 = nullptr;
    TLabel* Label60 = nullptr;
    TLabel* Label49 = nullptr;
    TLabel* Label51 = nullptr;
    TLabel* Label52 = nullptr;
    TLabel* Label53 = nullptr;
    TLabel* Label54 = nullptr;
    TLabel* Label50 = nullptr;
    TBevel* Bevel15 = nullptr;
    TLabel* Label61 = nullptr;
    TLabel* Label55 = nullptr;
    TLabel* Label56 = nullptr;
    TLabel* Label57 = nullptr;
    TLabel* Label58 = nullptr;
    TLabel* Label59 = nullptr;
    TLabel* Label48 = nullptr;
    // settings
    TGroupBox* GroupBox1 = nullptr;
    TComboBox* PortComboBox = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TComboBox* LangBox = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TKxSlider* KxSlider1 = nullptr;
    TImage* Image3 = nullptr;
    TStaticText* StaticText12 = nullptr;
    TLabel* Label5 = nullptr;
    TGroupBox* GroupBox4 = nullptr;
    TBitBtnWithColor* BtnColor1 = nullptr;
    TBitBtnWithColor* BtnColor2 = nullptr;
    TBitBtnWithColor* BtnColor3 = nullptr;
    TBitBtnWithColor* DefBtn = nullptr;
    // hidden diagnostics
    TLabel* Label33 = nullptr;
    TLabel* Label35 = nullptr;
    TLabel* Label36 = nullptr;
    TLabel* Label38 = nullptr;
    TLabel* Label40 = nullptr;
    TLabel* Label41 = nullptr;
    TLabel* Label42 = nullptr;
    // more gauges
    TCGauge* CGauge5 = nullptr;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // A later start hands over its command line and ends.
    void SingleAppInstance1SecondInstance(TObject* Sender, bool& ShutDown);
    void ExitClick(TObject* Sender);
    void MinimizeClick(TObject* Sender);
    void AddEntryClick(TObject* Sender);
    void ChooseEntryClick(TObject* Sender);
    void ModifyEntryClick(TObject* Sender);
    void StatisticsClick(TObject* Sender);
    void ClearCardClick(TObject* Sender);
    // Both label sets of the card panel show Card and the modify buttons are enabled with the
    // other card buttons: the next treatment is recorded for it. While a treatment runs the
    // panel keeps its card; another card waits for the treatment's end, and the status line
    // says so.
    void ShowChosenCard(const _DANE& Card);
    // Both label sets show no card ("000", "brak wpisu") and the modify buttons are disabled;
    // while a treatment runs, that waits for its end as a chosen card does.
    void ShowNoCard();
    // A card deleted from the card file: a panel showing it, or waiting to, shows no card.
    void CardDeleted(const AnsiString& Number);
    // A store failure's message in the chosen language (a file name in it kept as it is).
    AnsiString StoreErrorText(const AnsiString& Message) const;
    // The translation of Template with its %s replaced by Value.
    AnsiString TranslateWith(const AnsiString& Template, const AnsiString& Value) const;
    void LangBoxChange(TObject* Sender);
    void KxSlider1Change(TObject* Sender);
    // The theme colour buttons: each asks for its colour and keeps it in konf.ini.
    void BtnColor1Click(TObject* Sender);
    void BtnColor2Click(TObject* Sender);
    void BtnColor3Click(TObject* Sender);
    // Restores all six settings and shows them.
    void DefBtnClick(TObject* Sender);
    // Midnight: the date line shows the new day.
    void KxClock1Alarm(TObject* Sender);

    // The chosen language's translation of a Polish message; the text itself when there is
    // none (no language chosen, no file, no such key). An edited language file counts from the
    // next call on; an unchanged one is not parsed again.
    AnsiString TranslateText(const AnsiString& Text) const;
    // The current scale's unit, translated once per language (the scale is asked for on every
    // frame).
    TShownTranslation ScaleUnitText;
    // The language chosen in the settings; empty when none is.
    AnsiString ChosenLanguage() const;

    // ./konf.ini [Setup]: one key, or all six defaults. Each write reaches the disk before it
    // returns; a file that cannot be written is reported once per run, and the program goes
    // on with the values it holds.
    void WriteSetting(const AnsiString& Key, const AnsiString& Value);
    void WriteSetting(const AnsiString& Key, int Value);
    void WriteSettings(const std::vector<std::pair<AnsiString, AnsiString>>& Values);
    void WriteDefaultSettings();

    // Captions whose width follows the language, centred again over their frames.
    void CentreCaptions();

    // The twelve run-time buttons in field order (for the theme, the layout and tests).
    std::vector<TBitBtnWithColor*> RunTimeButtons() const;

    // ---- Device link: frames, port scan, link watchdog, treatment recording ----------------
    // OnRxChar of Comm1: takes what waits in the port and hands it to HandleDeviceBytes.
    void Comm1RxChar(TObject* Sender, LongWord Count);
    // One delivery of the device's bytes: every complete frame is decoded in order; bytes
    // before the sync characters are dropped and a partial frame waits for the next delivery.
    void HandleDeviceBytes(const char* Bytes, int Count);
    // OnChange of PortComboBox (also called at start-up for the saved port).
    void PortComboBoxChange(TObject* Sender);
    // Fills PortComboBox with the system's serial ports (VONTERAX_PORTS first).
    void ListSerialPorts();
    // Chooses Port in PortComboBox when it is listed there, which opens it.
    void ChooseSavedPort(const AnsiString& Port);
    // Tries the listed ports one after the other until one of them delivers a frame.
    void ScanPorts();
    // Lets messages run until the first frame arrives (true) or 1500 ms passed (false).
    bool WaitForDevice(const AnsiString& PortName);
    void ReadProgramVersion();
    // The per-second update of a running treatment, Seconds since its start.
    void SessionTick(int Seconds);
    // The remaining-time display, Seconds device seconds since the countdown start.
    void ShowCountdown(int Seconds);
    // The link was lost: closes an open record as failed and clears the dashboard.
    void ResetDashboard();
    void Timer1Timer(TObject* Sender);
    void Timer4Timer(TObject* Sender);
    void Timer5Timer(TObject* Sender);
    void Timer7Timer(TObject* Sender);
    void Timer8Timer(TObject* Sender);
    void Timer9Timer(TObject* Sender);
    void Timer13Timer(TObject* Sender);
    void Timer14Timer(TObject* Sender);
    void Timer15Timer(TObject* Sender);
    // The trend graph's step and the pulse view's five phases.
    void Timer6Timer(TObject* Sender);
    void Timer10Timer(TObject* Sender);
    void Timer11Timer(TObject* Sender);
    void Timer12Timer(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Timer3Timer(TObject* Sender);

    // The device link's module state back to its start values (a new form starts with them).
    void ResetLinkState();

private:
    void CreateRunTimeButtons();
    void CreateDataFolder();
    void ReadSettings();
    void FillLanguageList();
    void ChooseSavedLanguage(const AnsiString& Language);
    void PickThemeColor(TColor& Theme, TBitBtnWithColor* Button, const char* Key);
    void RecaptionButtons();
    // The second label set of the card panel takes the first's texts.
    void CopyCardLabels();
    // True from a treatment's first current to its end: the card panel then shows the card
    // the treatment is recorded for.
    bool CardLocked() const;
    void ShowCard(const _DANE& Card);
    void ShowNoCardNow();
    // Text (translated) on the status line: a card change waits for the treatment's end.
    void SayCardWaits(const AnsiString& Text);
    // The card change that waited for the running treatment, once it has ended.
    void ApplyPendingCard();
    void EnableModifyButtons();
    // Stops the link watchdog and the scan re-arm timer while a card form is open.
    template <class TShowForm>
    void RunCardCommand(TShowForm ShowForm);
    // Shows Text (Polish, translated when shown) in a warning box; during start-up the boxes
    // wait until the language is known.
    void ReportProblem(const AnsiString& Text);
    void ShowPendingProblems();

    TBitBtnWithColor* ExitButton = nullptr;
    TBitBtnWithColor* MinimizeButton = nullptr;
    TBitBtnWithColor* ModifyButton = nullptr;
    TBitBtnWithColor* ModifyButton2 = nullptr;
    TBitBtnWithColor* StatsButton = nullptr;
    TBitBtnWithColor* StatsButton2 = nullptr;
    TBitBtnWithColor* AddButton = nullptr;
    TBitBtnWithColor* AddButton2 = nullptr;
    TBitBtnWithColor* ChooseButton = nullptr;
    TBitBtnWithColor* ChooseButton2 = nullptr;
    TBitBtnWithColor* ClearButton = nullptr;
    TBitBtnWithColor* ClearButton2 = nullptr;

    // A card change asked for while a treatment ran, made when it ends.
    enum class TCardChange { None, Choose, Clear };
    TCardChange FPendingChange = TCardChange::None;
    _DANE FPendingCard;

    bool FStarting = false;
    bool FSettingsFailureReported = false;
    std::vector<AnsiString> FPendingProblems;

    // Device link
    void DecodeFrame(const DeviceFrame::TFrame& Frame);
    void ReportDevice(int Bios);
    void ShowMode(int Mode);
    void RestartScope();
    void ShowRange(bool High);
    void ShowPolarity(bool Reverse);
    void ShowStop(bool Stop);
    void ShowSetTime(int Minutes, bool Changed);
    void PlusKeyChanged(bool TimeChanged);
    void MinusKeyChanged(bool TimeChanged);
    void RescaleTime();
    void ShowLimit(const AnsiString& Text);
    void ShowDisplayChoice(bool ShowCurrent);
    void DeviceTick(bool ShowCurrent);
    void ClearIdleDisplays();
    void TreatmentFrameSteps(int Current);
    void ClearTreatmentDisplays();
    void RestartSession();
    void BeginRecord();
    void AppendRecordSample(const AnsiString& Current, const AnsiString& Elapsed,
                            const AnsiString& Mean);
    void EndRecord(const AnsiString& Status);
    void RecordFailed(const Exception& Error);
    // While Block, the running treatment is not recorded, and a line on the dashboard says so.
    void BlockRecording(bool Block);
    void EnableCardButtons(bool Enable);
    // The per-second current display, its gauge and the current meter at zero.
    void ClearSecondCurrent();
    bool OpenChosenPort();
    void ShowStatus(const AnsiString& Text, TColor Color);
    // The LangBox item of the language the screen shows; -1 for the design's Polish.
    int ShownLanguageIndex() const;
    // The port of PortComboBox's item Index: what is opened and kept in konf.ini. The box
    // itself shows users a short name.
    AnsiString PortPath(int Index) const;
    // The name of the open port as users read it in the box and the status line.
    AnsiString PortShownName() const;

    std::vector<AnsiString> FPortPaths; // by PortComboBox item
    TShownTranslation FRangeText;
    TShownTranslation FPolarityText;
    TShownTranslation FDisplayUnitText;
};

extern TForm1* Form1;

// ---- Module state of the main form's unit ------------------------------------------------------

// The working directory at start-up, restored at shutdown.
extern AnsiString StartDir;
// Scratch list lent to the store for a card's note lines; exists from the start of the main
// form's creation to its end.
extern TStringList* TempList;
// The theme colours (konf.ini Color1..Color3).
extern TColor ThemeColor1;
extern TColor ThemeColor2;
extern TColor ThemeColor3;
// The device's current in 0.01 mA as the last frame gave it; 0 while no current flows.
extern int LiveCurrent;
// The device link's state that the dashboard's other modules read. LiveCurrent above is the
// current of the latest frame.
extern int WaveType;         // 1..5 for "NF", "O", "SVU", "S", "PS"; 0 for no mode
extern bool HighRange;       // the 60 mA range
extern bool PolarityNormal;  // false while the device reports reverse polarity
extern int SetMinutes;       // set treatment time of the latest frame, 0 = none
extern bool Stopped;         // the device's stop bit
extern bool Recording;       // a treatment record is open in the store
extern bool DeviceFound;     // a device answered on the open port
extern bool Scanning;        // the port scan runs
extern int SessionTickCount; // seconds of the running treatment: argument of the next tick
// The program's file version, "3.0", and its first two characters, "3."; empty until read.
extern AnsiString VersionText;
extern AnsiString VersionPrefix;

// The settings files and their defaults.
namespace Settings {
inline constexpr const char* FileName = "./konf.ini";
inline constexpr const char* Section = "Setup";
inline constexpr const char* LanguagesFileName = "./setup.ini";
inline constexpr const char* LanguagesSection = "Languages";
inline constexpr const char* DefaultPort = "COM1";
inline constexpr int DefaultTime = 8;
inline constexpr const char* DefaultLanguage = "polski";
inline constexpr TColor DefaultColor1 = 0xFFFBF0;
inline constexpr TColor DefaultColor2 = 0xC0DCC0;
inline constexpr TColor DefaultColor3 = 0;
} // namespace Settings

// ./data/, the folder of the card file and the treatment files.
inline constexpr const char* DataFolder = "./data";

// Makes a coloured button without owner: the caller frees it with FreeColorButton. Its caption
// is translated; it takes its parent's font.
TBitBtnWithColor* CreateColorButton(TWinControl* Parent, const AnsiString& Caption, int Height,
                                    int Left, const AnsiString& Name, int TabOrder, int Top,
                                    int Width, TNotifyEvent OnClick, bool Enabled);
void FreeColorButton(TBitBtnWithColor* Button);
