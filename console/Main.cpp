#include "console/Main.h"

#include "components/Comm.h"
#include "components/Lang.h"
#include "components/SingleAppInstance.h"
#include "console/Interface.h"
#include "console/Oscyloskop.h"
#include "console/Wykres.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "controls/qLED.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "kx/Kxverinf.h"
#include "kx/VCLUtils.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/IniFiles.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Timer.h"
#include "store/Data.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

TForm1* Form1 = nullptr;

AnsiString StartDir = ".\\";
TStringList* TempList = nullptr;
TColor ThemeColor1 = Settings::DefaultColor1;
TColor ThemeColor2 = Settings::DefaultColor2;
TColor ThemeColor3 = Settings::DefaultColor3;
int LiveCurrent = 0;

namespace {

const char* const SettingsNotSaved =
    "Nie można zapisać ustawień w pliku konf.ini ! Zmiany nie zostaną zachowane.";
const char* const DataFolderMissing =
    "Nie można utworzyć katalogu data ! Zabiegi nie będą zapisywane.";
const char* const NoCard = "brak wpisu";

// Centres Label over Frame: Left = frame Left + (frame Width - label Width) / 2.
void CentreOver(TLabel* Label, const TControl* Frame)
{
    Label->SetLeft(Frame->Left() + (Frame->Width() - Label->Width()) / 2);
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    LoadDesign("Main");
}

TForm1::~TForm1() = default;

// ---- Start-up and shutdown -------------------------------------------------------------------

void TForm1::FormCreate(TObject* /*Sender*/)
{
    // A second start is ending: it must not open the port or write settings the first one uses.
    if (Application->Terminated())
        return;
    FStarting = true;
    // First of all, so that the store has its lists whatever happens later in the start.
    TempList = new TStringList();
    SetStoreScratchLists(TempListBox->Items(), GrafListBox->Items(), TempList);

    StartDir = GetCurrentDir();
    SetCurrentDir(".");

    KPanelMvGrad1->SetParent(this);
    KPanelMvGrad2->SetParent(KPanelMvGrad1);
    KPanelMvGrad3->SetParent(KPanelMvGrad1);
    KPanelMvGrad4->SetParent(KPanelMvGrad1);
    KPanelMvGrad5->SetParent(KPanelMvGrad3);
    KPanelMvGrad6->SetParent(KPanelMvGrad1);
    KPanelMvGrad7->SetParent(KPanelMvGrad6);
    KPanelMvGrad8->SetParent(KPanelMvGrad1);
    KPanelMvGrad9->SetParent(KPanelMvGrad1);
    KPanelMvGrad10->SetParent(KPanelMvGrad1);
    KPanelMvGrad11->SetParent(KPanelMvGrad9);
    DynPanel1->SetParent(KPanelMvGrad1);

    CreateRunTimeButtons();
    PerformanceGraph1->SetScale(70);
    StaticText13->SetCaption(DateToStr(Date()));
    ClearScopeHistory();
    SetLayoutScales(Screen->Width(), Screen->Height());
    DrawTimeScale(BaseFontSize);
    DrawCurrentScale(BaseFontSize);
    InitScope(Image4->Left(), Image4->Top());

    ResetLinkState();
    ListSerialPorts();
    if (!FileExists(Settings::FileName))
        WriteDefaultSettings();
    CreateDataFolder();
    ReadSettings();
    ReadProgramVersion();

    FStarting = false;
    ShowPendingProblems();
}

void TForm1::CreateRunTimeButtons()
{
    ExitButton = CreateColorButton(KPanelMvGrad1, "Wyjście", 33, 912, "IAeverButton1", 1, 696,
                                   91, TNotifyEvent(this, &TForm1::ExitClick), true);
    MinimizeButton = CreateColorButton(KPanelMvGrad1, "Minimalizuj", 33, 912, "IAeverButton2", 2,
                                       656, 91, TNotifyEvent(this, &TForm1::MinimizeClick), true);
    ExitButton->SendToBack();
    MinimizeButton->SendToBack();
    DynPanel1->BringToFront();

    const TNotifyEvent Modify(this, &TForm1::ModifyEntryClick);
    const TNotifyEvent Statistics(this, &TForm1::StatisticsClick);
    const TNotifyEvent Add(this, &TForm1::AddEntryClick);
    const TNotifyEvent Choose(this, &TForm1::ChooseEntryClick);
    const TNotifyEvent Clear(this, &TForm1::ClearCardClick);
    ModifyButton = CreateColorButton(KPanelMvGrad10, "Modyfikuj wpis", 25, 14, "IAeverButton3",
                                     3, 64, 107, Modify, false);
    ModifyButton2 = CreateColorButton(DynPanel2, "Modyfikuj wpis", 25, 6, "IAeverButton10", 2,
                                      56, 99, Modify, false);
    StatsButton = CreateColorButton(KPanelMvGrad10, "Statystyka", 25, 14, "IAeverButton4", 1, 32,
                                    107, Statistics, true);
    StatsButton2 = CreateColorButton(DynPanel2, "Statystyka", 25, 6, "IAeverButton8", 1, 24, 99,
                                     Statistics, true);
    AddButton = CreateColorButton(KPanelMvGrad10, "Dodaj wpis", 25, 14, "IAeverButton5", 0, 96,
                                  107, Add, true);
    AddButton2 = CreateColorButton(DynPanel2, "Dodaj wpis", 25, 6, "IAeverButton7", 1, 88, 99,
                                   Add, true);
    ChooseButton = CreateColorButton(KPanelMvGrad10, "Wybierz wpis", 25, 14, "IAeverButton6", 0,
                                     128, 107, Choose, true);
    ChooseButton2 = CreateColorButton(DynPanel2, "Wybierz wpis", 25, 6, "IAeverButton9", 1, 120,
                                      99, Choose, true);
    ClearButton = CreateColorButton(KPanelMvGrad10, "Zeruj", 25, 358, "IAeverButton12", 0, 128,
                                    59, Clear, true);
    ClearButton2 = CreateColorButton(DynPanel2, "Zeruj", 25, 342, "IAeverButton11", 1, 120, 59,
                                     Clear, true);
}

std::vector<TBitBtnWithColor*> TForm1::RunTimeButtons() const
{
    return {ExitButton,    MinimizeButton, ModifyButton, ModifyButton2,
            StatsButton,   StatsButton2,   AddButton,    AddButton2,
            ChooseButton,  ChooseButton2,  ClearButton,  ClearButton2};
}

void TForm1::CreateDataFolder()
{
    // The store writes into ./data/ but never makes it; without it every treatment is lost.
    if (DirectoryExists(DataFolder))
        return;
    if (!CreateDir(DataFolder))
        ReportProblem(DataFolderMissing);
}

void TForm1::ReadSettings()
{
    const TIniFile Ini(Settings::FileName);
    ChooseSavedPort(Ini.ReadString(Settings::Section, "Port", Settings::DefaultPort));
    // The slider keeps a saved position outside 1..10 to its range.
    KxSlider1->SetValue(Ini.ReadInteger(Settings::Section, "Time", Settings::DefaultTime));
    KxSlider1Change(KxSlider1);
    FillLanguageList();
    ChooseSavedLanguage(
        Ini.ReadString(Settings::Section, "Language", Settings::DefaultLanguage));
    ThemeColor1 = Ini.ReadInteger(Settings::Section, "Color1", Settings::DefaultColor1);
    ThemeColor2 = Ini.ReadInteger(Settings::Section, "Color2", Settings::DefaultColor2);
    ThemeColor3 = Ini.ReadInteger(Settings::Section, "Color3", Settings::DefaultColor3);
    ApplyColors();
}

void TForm1::ReadProgramVersion()
{
    // The program's own file, not argv[0]: a bare name there would leave the version empty.
    const TVersionInfo Version(Application->ExeName());
    const AnsiString Text = Version.FileVersion();
    VersionText = Text.SubString(1, 3);
    VersionPrefix = Text.SubString(1, 2);
}

void TForm1::FillLanguageList()
{
    // Only the key names count, in file order; the values mean nothing.
    const TIniFile Languages(Settings::LanguagesFileName);
    const auto Names = std::make_unique<TStringList>();
    Languages.ReadSection(Settings::LanguagesSection, Names.get());
    for (int i = 0; i < Names->Count(); ++i)
        LangBox->Items()->Add(Names->Strings(i));
}

void TForm1::ChooseSavedLanguage(const AnsiString& Language)
{
    for (int i = 0; i < LangBox->Items()->Count(); ++i) {
        if (LangBox->Items()->Strings(i) != Language)
            continue;
        LangBox->SetItemIndex(i);
        try {
            LangBoxChange(LangBox);
        } catch (const Exception&) {
            // A faulty language file must not stop the start; the user sees what went wrong.
            Application->HandleException(this);
        }
        return;
    }
    // A language that is not offered leaves the form in its Polish texts.
}

void TForm1::FormDestroy(TObject* /*Sender*/)
{
    Comm1->Close();
    SetStoreScratchLists(nullptr, nullptr);
    if (TempList) {
        TempList->Clear();
        delete TempList;
        TempList = nullptr;
    }
    for (TBitBtnWithColor** Button :
         {&ExitButton, &MinimizeButton, &ModifyButton, &ModifyButton2, &StatsButton,
          &StatsButton2, &AddButton, &AddButton2, &ChooseButton, &ChooseButton2, &ClearButton,
          &ClearButton2}) {
        FreeColorButton(*Button);
        *Button = nullptr;
    }
    if (!StartDir.IsEmpty())
        SetCurrentDir(StartDir);
}

void TForm1::SingleAppInstance1SecondInstance(TObject* /*Sender*/, bool& ShutDown)
{
    ShutDown = true;
}

void TForm1::ExitClick(TObject* /*Sender*/)
{
    // A record paused by the stop key is still a treatment in progress.
    if ((LiveCurrent != 0 || Recording) &&
        Vclutils::MsgBox(Caption(), TranslateText("Trwa rejestracja zabiegu ! - Zamknąć program ?"),
                         MB_YESNO) != IDYES)
        return;
    Timer15->SetEnabled(false);
    Application->Terminate();
}

void TForm1::MinimizeClick(TObject* /*Sender*/)
{
    Application->Minimize();
}

// ---- Settings --------------------------------------------------------------------------------

void TForm1::WriteSetting(const AnsiString& Key, const AnsiString& Value)
{
    try {
        TIniFile Ini(Settings::FileName);
        Ini.WriteString(Settings::Section, Key, Value);
        Ini.UpdateFile();
    } catch (const Exception&) {
        // Once is enough: the user cannot mend the file from here, and every slider move
        // would ask again.
        if (!FSettingsFailureReported) {
            FSettingsFailureReported = true;
            ReportProblem(SettingsNotSaved);
        }
    }
}

void TForm1::WriteSetting(const AnsiString& Key, int Value)
{
    WriteSetting(Key, IntToStr(Value));
}

void TForm1::WriteDefaultSettings()
{
    WriteSetting("Port", Settings::DefaultPort);
    WriteSetting("Time", Settings::DefaultTime);
    WriteSetting("Language", Settings::DefaultLanguage);
    WriteSetting("Color1", Settings::DefaultColor1);
    WriteSetting("Color2", Settings::DefaultColor2);
    WriteSetting("Color3", Settings::DefaultColor3);
}

// ---- Reports ---------------------------------------------------------------------------------

void TForm1::ReportProblem(const AnsiString& Text)
{
    if (FStarting) {
        FPendingProblems.push_back(Text);
        return;
    }
    MessageBox(TranslateText(Text), Caption(), MB_OK | MB_ICONWARNING);
}

void TForm1::ShowPendingProblems()
{
    std::vector<AnsiString> Problems;
    Problems.swap(FPendingProblems);
    for (const AnsiString& Text : Problems)
        ReportProblem(Text);
}

// ---- Language ---------------------------------------------------------------------------------

AnsiString TForm1::TranslateText(const AnsiString& Text) const
{
    // The translator reads the file through the profile cache: parsed once, read again only
    // when the file on disk changed.
    return Language1 ? Language1->TranslateUserMessage(Text) : Text;
}

void TForm1::LangBoxChange(TObject* /*Sender*/)
{
    const int Index = LangBox->ItemIndex();
    if (Index < 0)
        return;
    const AnsiString Language = LangBox->Items()->Strings(Index);
    WriteSetting("Language", Language);
    Language1->SetLanguageFile(LanguageFileName(Language));
    Language1->Translate();
    CentreCaptions();
    RecaptionButtons();
    BlockRecording(NotRecordedLabel->Visible()); // its line in the new language
    DrawTimeScale(BaseFontSize);
    if (Label60->Caption() == "000") {
        Label49->SetCaption(TranslateText(NoCard));
        Label55->SetCaption(Label49->Caption());
    }
}

void TForm1::KxSlider1Change(TObject* /*Sender*/)
{
    // One graph point every 50 ms x seconds per cell on a 768-pixel screen; a grid cell is 20
    // points wide there.
    const double Factor = Screen->Height() > 0 ? Screen->Height() / 768.0 : 1.0;
    const int Seconds = SecondsPerCell(KxSlider1->Value());
    Timer6->SetInterval(static_cast<unsigned>(Trunc(50 / Factor)) * Seconds);
    Label5->SetCaption(IntToStr(Seconds));
    WriteSetting("Time", KxSlider1->Value());
    DrawTimeScale(BaseFontSize);
}

void TForm1::PickThemeColor(TColor& Theme, TBitBtnWithColor* Button, const char* Key)
{
    // A cancelled dialog changes nothing: its colour is the last one picked, maybe for another
    // button.
    if (!ColorDialog1->Execute())
        return;
    Theme = ColorDialog1->Color();
    Button->SetColor(Theme);
    ApplyColors();
    WriteSetting(Key, Button->Color());
}

void TForm1::BtnColor1Click(TObject* /*Sender*/)
{
    PickThemeColor(ThemeColor1, BtnColor1, "Color1");
}

void TForm1::BtnColor2Click(TObject* /*Sender*/)
{
    PickThemeColor(ThemeColor2, BtnColor2, "Color2");
}

void TForm1::BtnColor3Click(TObject* /*Sender*/)
{
    PickThemeColor(ThemeColor3, BtnColor3, "Color3");
}

void TForm1::DefBtnClick(TObject* /*Sender*/)
{
    WriteDefaultSettings();
    const int Port = PortComboBox->Items()->IndexOf(Settings::DefaultPort);
    if (Port >= 0) {
        PortComboBox->SetItemIndex(Port);
        PortComboBoxChange(PortComboBox);
    }
    KxSlider1->SetValue(Settings::DefaultTime);
    KxSlider1Change(KxSlider1);
    const int Language = LangBox->Items()->IndexOf(Settings::DefaultLanguage);
    if (Language >= 0) {
        LangBox->SetItemIndex(Language);
        LangBoxChange(LangBox);
    }
    ThemeColor1 = Settings::DefaultColor1;
    ThemeColor2 = Settings::DefaultColor2;
    ThemeColor3 = Settings::DefaultColor3;
    ApplyColors();
}

void TForm1::CentreCaptions()
{
    // Translated titles change width.
    CentreOver(Label12, Bevel4);
    CentreOver(Label16, Bevel5);
    CentreOver(Label20, Bevel7);
    for (TLabel* Label : {Label30, Label29, Label32})
        Label->SetLeft((KPanelMvGrad11->Left() - Label->Width()) / 2);
    Label5->SetLeft(Screen->Height() == 480 ? StaticText12->Width() - 2
                                            : StaticText12->Left() + StaticText12->Width());
}

void TForm1::RecaptionButtons()
{
    struct TCaption
    {
        TBitBtnWithColor* Button;
        const char* Text;
    };
    const TCaption Captions[] = {
        {ExitButton, "Wyjście"},          {MinimizeButton, "Minimalizuj"},
        {ModifyButton, "Modyfikuj wpis"}, {StatsButton, "Statystyka"},
        {AddButton, "Dodaj wpis"},        {ChooseButton, "Wybierz wpis"},
        {AddButton2, "Dodaj wpis"},       {StatsButton2, "Statystyka"},
        {ChooseButton2, "Wybierz wpis"},  {ModifyButton2, "Modyfikuj wpis"},
        {ClearButton2, "Zeruj"},          {ClearButton, "Zeruj"},
    };
    for (const TCaption& Caption : Captions)
        Caption.Button->SetCaption(TranslateText(Caption.Text));
}

// ---- Patient card commands -------------------------------------------------------------------

template <class TShowForm>
void TForm1::RunCardCommand(TShowForm ShowForm)
{
    Timer8->SetEnabled(false);
    Timer15->SetEnabled(false);
    // Back on whatever the form does, or the link would go unwatched for good.
    struct TRestart
    {
        TForm1* Form;
        ~TRestart()
        {
            Form->Timer15->SetEnabled(true);
            Form->Timer8->SetEnabled(true);
        }
    } const Restart{this};
    ShowForm();
}

void TForm1::AddEntryClick(TObject* /*Sender*/)
{
    RunCardCommand([] {}); // the patient card form is not part of the program yet
}

void TForm1::ChooseEntryClick(TObject* /*Sender*/)
{
    RunCardCommand([] {}); // the patient list form is not part of the program yet
}

void TForm1::ModifyEntryClick(TObject* /*Sender*/)
{
    RunCardCommand([] {}); // the patient card form is not part of the program yet
}

void TForm1::StatisticsClick(TObject* /*Sender*/)
{
    RunCardCommand([] {}); // the statistics form is not part of the program yet
}

void TForm1::ClearCardClick(TObject* /*Sender*/)
{
    StaticText2->SetCaption("00:00");
    CGauge2->SetProgress(0);
    Label26->SetCaption("00.00");
    LEDMeter1->SetPosition(0);
    LEDMeter1->SetStartColor2(0);
    CGauge5->SetProgress(0);
    LEDMeter2->SetPosition(0);
    LEDMeter2->SetStartColor3(0);
    LEDMeter2->SetStartColor2(0);
    Label27->SetCaption("0%");
    Label43->SetCaption("0");
    Label45->SetCaption("0");
    Label46->SetCaption("0");
    Label28->SetCaption("0%");

    Label60->SetCaption("000");
    Label61->SetCaption(Label60->Caption());
    Label49->SetCaption(TranslateText(NoCard));
    Label55->SetCaption(Label49->Caption());
    const std::pair<TLabel*, TLabel*> Fields[] = {
        {Label51, Label56}, {Label52, Label57}, {Label53, Label58}, {Label54, Label59},
        {Label50, Label48}};
    for (const auto& [First, Twin] : Fields) {
        First->SetCaption("");
        Twin->SetCaption(First->Caption());
    }
    ModifyButton->SetEnabled(false);
    ModifyButton2->SetEnabled(ModifyButton->Enabled());
}

// ---- Run-time buttons ------------------------------------------------------------------------

TBitBtnWithColor* CreateColorButton(TWinControl* Parent, const AnsiString& Caption, int Height,
                                    int Left, const AnsiString& Name, int TabOrder, int Top,
                                    int Width, TNotifyEvent OnClick, bool Enabled)
{
    auto* Button = new TBitBtnWithColor(nullptr);
    Button->SetParent(Parent);
    Button->SetCaption(Form1 ? Form1->TranslateText(Caption) : Caption);
    Button->SetCursor(crHandPoint);
    Button->Font()->SetColor(clBlack);
    Button->Font()->SetHeight(-13);
    Button->Font()->SetName("Verdana");
    Button->Font()->SetSize(10);
    Button->SetHeight(Height);
    Button->SetLeft(Left);
    Button->SetName(Name);
    Button->SetShowHint(true);
    Button->SetParentFont(true);
    Button->SetParentShowHint(true);
    Button->SetTabOrder(TabOrder);
    Button->SetTop(Top);
    Button->SetWidth(Width);
    Button->OnClick = OnClick;
    Button->SetEnabled(Enabled);
    return Button;
}

void FreeColorButton(TBitBtnWithColor* Button)
{
    if (!Button)
        return;
    Button->SetParent(nullptr);
    delete Button;
}

// ---- What the design may name ----------------------------------------------------------------

namespace {

const bool Form1Registered =
    RegisterClass<TForm1, TForm>([](TProperties<TForm1>& P) {
        P.Handler("FormCreate", &TForm1::FormCreate);
        P.Handler("FormDestroy", &TForm1::FormDestroy);
        P.Handler("SingleAppInstance1SecondInstance", &TForm1::SingleAppInstance1SecondInstance);
        P.Handler("LangBoxChange", &TForm1::LangBoxChange);
        P.Handler("KxSlider1Change", &TForm1::KxSlider1Change);
        P.Handler("BtnColor1Click", &TForm1::BtnColor1Click);
        P.Handler("BtnColor2Click", &TForm1::BtnColor2Click);
        P.Handler("BtnColor3Click", &TForm1::BtnColor3Click);
        P.Handler("DefBtnClick", &TForm1::DefBtnClick);
        P.Handler("KxClock1Alarm", &TForm1::KxClock1Alarm);
    }) &&
    RegisterDesignFields<TForm1>([](TDesignFields<TForm1>& F) {
    F.Add("Comm1", &TForm1::Comm1);
    F.Add("Language1", &TForm1::Language1);
    F.Add("SingleAppInstance1", &TForm1::SingleAppInstance1);
    F.Add("ColorDialog1", &TForm1::ColorDialog1);
    F.Add("Timer1", &TForm1::Timer1);
    F.Add("Timer2", &TForm1::Timer2);
    F.Add("Timer3", &TForm1::Timer3);
    F.Add("Timer4", &TForm1::Timer4);
    F.Add("Timer5", &TForm1::Timer5);
    F.Add("Timer6", &TForm1::Timer6);
    F.Add("Timer7", &TForm1::Timer7);
    F.Add("Timer8", &TForm1::Timer8);
    F.Add("Timer9", &TForm1::Timer9);
    F.Add("Timer10", &TForm1::Timer10);
    F.Add("Timer11", &TForm1::Timer11);
    F.Add("Timer12", &TForm1::Timer12);
    F.Add("Timer13", &TForm1::Timer13);
    F.Add("Timer14", &TForm1::Timer14);
    F.Add("Timer15", &TForm1::Timer15);
    F.Add("KPanelMvGrad1", &TForm1::KPanelMvGrad1);
    F.Add("KPanelMvGrad2", &TForm1::KPanelMvGrad2);
    F.Add("KPanelMvGrad3", &TForm1::KPanelMvGrad3);
    F.Add("KPanelMvGrad4", &TForm1::KPanelMvGrad4);
    F.Add("KPanelMvGrad5", &TForm1::KPanelMvGrad5);
    F.Add("KPanelMvGrad6", &TForm1::KPanelMvGrad6);
    F.Add("KPanelMvGrad7", &TForm1::KPanelMvGrad7);
    F.Add("KPanelMvGrad8", &TForm1::KPanelMvGrad8);
    F.Add("KPanelMvGrad9", &TForm1::KPanelMvGrad9);
    F.Add("KPanelMvGrad10", &TForm1::KPanelMvGrad10);
    F.Add("KPanelMvGrad11", &TForm1::KPanelMvGrad11);
    F.Add("DynPanel1", &TForm1::DynPanel1);
    F.Add("DynPanel2", &TForm1::DynPanel2);
    F.Add("StaticText9", &TForm1::StaticText9);
    F.Add("Bevel1", &TForm1::Bevel1);
    F.Add("Bevel2", &TForm1::Bevel2);
    F.Add("Bevel3", &TForm1::Bevel3);
    F.Add("Bevel4", &TForm1::Bevel4);
    F.Add("Bevel5", &TForm1::Bevel5);
    F.Add("Bevel6", &TForm1::Bevel6);
    F.Add("Bevel7", &TForm1::Bevel7);
    F.Add("Bevel11", &TForm1::Bevel11);
    F.Add("qLED1", &TForm1::qLED1);
    F.Add("qLED2", &TForm1::qLED2);
    F.Add("qLED3", &TForm1::qLED3);
    F.Add("qLED4", &TForm1::qLED4);
    F.Add("qLED5", &TForm1::qLED5);
    F.Add("qLED6", &TForm1::qLED6);
    F.Add("qLED7", &TForm1::qLED7);
    F.Add("qLED8", &TForm1::qLED8);
    F.Add("qLED9", &TForm1::qLED9);
    F.Add("qLED10", &TForm1::qLED10);
    F.Add("qLED11", &TForm1::qLED11);
    F.Add("qLED12", &TForm1::qLED12);
    F.Add("qLED13", &TForm1::qLED13);
    F.Add("qLED14", &TForm1::qLED14);
    F.Add("StaticText3", &TForm1::StaticText3);
    F.Add("StaticText6", &TForm1::StaticText6);
    F.Add("StaticText8", &TForm1::StaticText8);
    F.Add("StaticText10", &TForm1::StaticText10);
    F.Add("StaticText11", &TForm1::StaticText11);
    F.Add("StaticText1", &TForm1::StaticText1);
    F.Add("StaticText4", &TForm1::StaticText4);
    F.Add("StaticText2", &TForm1::StaticText2);
    F.Add("CGauge4", &TForm1::CGauge4);
    F.Add("CGauge3", &TForm1::CGauge3);
    F.Add("CGauge2", &TForm1::CGauge2);
    F.Add("Label6", &TForm1::Label6);
    F.Add("Label7", &TForm1::Label7);
    F.Add("Label8", &TForm1::Label8);
    F.Add("Label9", &TForm1::Label9);
    F.Add("Label10", &TForm1::Label10);
    F.Add("Label11", &TForm1::Label11);
    F.Add("Label12", &TForm1::Label12);
    F.Add("Label13", &TForm1::Label13);
    F.Add("Label14", &TForm1::Label14);
    F.Add("Label15", &TForm1::Label15);
    F.Add("Label16", &TForm1::Label16);
    F.Add("Label17", &TForm1::Label17);
    F.Add("Label18", &TForm1::Label18);
    F.Add("Label19", &TForm1::Label19);
    F.Add("Label20", &TForm1::Label20);
    F.Add("Label22", &TForm1::Label22);
    F.Add("Label23", &TForm1::Label23);
    F.Add("Label2", &TForm1::Label2);
    F.Add("NotRecordedLabel", &TForm1::NotRecordedLabel);
    F.Add("Label24", &TForm1::Label24);
    F.Add("Label31", &TForm1::Label31);
    F.Add("Label34", &TForm1::Label34);
    F.Add("Label37", &TForm1::Label37);
    F.Add("Label3", &TForm1::Label3);
    F.Add("Label4", &TForm1::Label4);
    F.Add("StaticText5", &TForm1::StaticText5);
    F.Add("Label1", &TForm1::Label1);
    F.Add("CGauge1", &TForm1::CGauge1);
    F.Add("Bevel8", &TForm1::Bevel8);
    F.Add("Bevel17", &TForm1::Bevel17);
    F.Add("Label25", &TForm1::Label25);
    F.Add("Label39", &TForm1::Label39);
    F.Add("Label26", &TForm1::Label26);
    F.Add("PerformanceGraph1", &TForm1::PerformanceGraph1);
    F.Add("Image1", &TForm1::Image1);
    F.Add("Image2", &TForm1::Image2);
    F.Add("KxClock1", &TForm1::KxClock1);
    F.Add("StaticText13", &TForm1::StaticText13);
    F.Add("Label21", &TForm1::Label21);
    F.Add("Image4", &TForm1::Image4);
    F.Add("TempListBox", &TForm1::TempListBox);
    F.Add("GrafListBox", &TForm1::GrafListBox);
    F.Add("LEDMeter1", &TForm1::LEDMeter1);
    F.Add("LEDMeter2", &TForm1::LEDMeter2);
    F.Add("Label27", &TForm1::Label27);
    F.Add("Label28", &TForm1::Label28);
    F.Add("Label43", &TForm1::Label43);
    F.Add("Label45", &TForm1::Label45);
    F.Add("Label44", &TForm1::Label44);
    F.Add("Label46", &TForm1::Label46);
    F.Add("Label29", &TForm1::Label29);
    F.Add("Label30", &TForm1::Label30);
    F.Add("Label32", &TForm1::Label32);
    F.Add("Label47", &TForm1::Label47);
    F.Add("Bevel14", &TForm1::Bevel14);
    F.Add("Label60", &TForm1::Label60);
    F.Add("Label49", &TForm1::Label49);
    F.Add("Label51", &TForm1::Label51);
    F.Add("Label52", &TForm1::Label52);
    F.Add("Label53", &TForm1::Label53);
    F.Add("Label54", &TForm1::Label54);
    F.Add("Label50", &TForm1::Label50);
    F.Add("Bevel15", &TForm1::Bevel15);
    F.Add("Label61", &TForm1::Label61);
    F.Add("Label55", &TForm1::Label55);
    F.Add("Label56", &TForm1::Label56);
    F.Add("Label57", &TForm1::Label57);
    F.Add("Label58", &TForm1::Label58);
    F.Add("Label59", &TForm1::Label59);
    F.Add("Label48", &TForm1::Label48);
    F.Add("GroupBox1", &TForm1::GroupBox1);
    F.Add("PortComboBox", &TForm1::PortComboBox);
    F.Add("GroupBox2", &TForm1::GroupBox2);
    F.Add("LangBox", &TForm1::LangBox);
    F.Add("GroupBox3", &TForm1::GroupBox3);
    F.Add("KxSlider1", &TForm1::KxSlider1);
    F.Add("Image3", &TForm1::Image3);
    F.Add("StaticText12", &TForm1::StaticText12);
    F.Add("Label5", &TForm1::Label5);
    F.Add("GroupBox4", &TForm1::GroupBox4);
    F.Add("BtnColor1", &TForm1::BtnColor1);
    F.Add("BtnColor2", &TForm1::BtnColor2);
    F.Add("BtnColor3", &TForm1::BtnColor3);
    F.Add("DefBtn", &TForm1::DefBtn);
    F.Add("Label33", &TForm1::Label33);
    F.Add("Label35", &TForm1::Label35);
    F.Add("Label36", &TForm1::Label36);
    F.Add("Label38", &TForm1::Label38);
    F.Add("Label40", &TForm1::Label40);
    F.Add("Label41", &TForm1::Label41);
    F.Add("Label42", &TForm1::Label42);
    F.Add("CGauge5", &TForm1::CGauge5);
    });

} // namespace

// ==== Device link: frames, port scan, link watchdog, treatment recording ======================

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

namespace {

// Previous frame
int LastModeBits = 0;
int LastCurrent = 0;
int LastSetMinutes = 0;
int LastMinusKeyBit = 0; // 0 or 1
int LastPlusKeyBit = 0;  // 0 or 2
int LastTickBit = 0;     // 0 or 8
// Per-second mean: summed by the frames, taken by Timer7
int FrameCurrentSum = 0;
int FrameCount = 0;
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

// Treatment
bool ResetPending = false;
int ElapsedSeconds = 0;
int ElapsedSecPart = 0;
int MeanSum = 0;
int MeanCount = 0;
AnsiString LastMeanText = "00.00";
AnsiString LastElapsedText = "00:00";
int LastLoggedSample = 0;
// Changes whenever the treatment tick restarts from zero (end of a treatment, link loss).
int SessionGeneration = 0;
int CountdownSeconds = 0;
AnsiString CountdownSecText = "00";
// The countdown went past 00:00; it stays there until a new set time is shown.
bool CountdownExpired = false;
// The patient of the open record: its samples and its close go to that patient's file even
// when another card is chosen meanwhile.
AnsiString RecordNr;
// A store write failed during this treatment: no new record until the treatment ends, so the
// failure is reported once and not retried on every frame.
bool RecordingBlocked = false;

constexpr LongWord LinkTimeoutMs = 2000;
constexpr LongWord DeviceWaitMs = 1500;
constexpr int SplitSeconds = 6000; // a record is closed after 100 minutes

const char* const DeviceFoundText = "Znaleziono urządzenie na porcie";
const char* const DetectingText = "Wykrywanie urządzenia na porcie";
const char* const OpenErrorText = "Błąd otwarcia portu !!!";
const char* const NoLinkText = "Brak transmisji !";
const char* const DataErrorText = "Błąd danych ! Wyłącz i włącz urządzenie";
const char* const NoElectrodesText = "Brak podłączenia elektrod !";
const char* const NotRecordedText = "Zabieg nie jest zapisywany !";

struct TModeLook
{
    const char* Name;
    TColor Color;
};
const TModeLook ModeLooks[] = {
    {"NF", clRed}, {"O", clLime}, {"SVU", clYellow}, {"S", clFuchsia}, {"PS", clAqua}};

// A lamp reloads and redraws its picture on every assignment: switch only on a real change.
void SwitchLamp(TqLED* Lamp, bool On)
{
    const TLEDState Wanted = On ? lsON : lsOFF;
    if (Lamp->State() != Wanted)
        Lamp->SetState(Wanted);
}

void ToggleLamp(TqLED* Lamp)
{
    Lamp->SetState(Lamp->State() == lsON ? lsOFF : lsON);
}

AnsiString TwoDigits(int Value)
{
    return Value < 10 && Value >= 0 ? "0" + IntToStr(Value) : IntToStr(Value);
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

void ShowPercent(TLabel* Label, const TLEDMeter* Meter)
{
    if (Meter->Max() != 0)
        Label->SetCaption(IntToStr(Meter->Position() * 100 / Meter->Max()) + "%");
}

} // namespace

// ---- Frames ------------------------------------------------------------------------------------

namespace DeviceFrame {

void TAssembler::Append(const char* Bytes, int Count)
{
    if (FStart > 0) {
        FBuffer.erase(0, FStart);
        FStart = 0;
    }
    if (Count > 0)
        FBuffer.append(Bytes, static_cast<std::size_t>(Count));
}

bool TAssembler::TakeFrame(TFrame& Frame)
{
    SkipToSync();
    if (FBuffer.size() - FStart < Frame.size())
        return false;
    std::copy_n(FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart), Frame.size(),
                Frame.begin());
    FStart += Frame.size();
    return true;
}

void TAssembler::Clear()
{
    FBuffer.clear();
    FStart = 0;
}

void TAssembler::SkipToSync()
{
    const std::size_t Sync = FBuffer.find("7X", FStart);
    if (Sync != std::string::npos) {
        FStart = Sync;
        return;
    }
    // A "7" at the very end may be the first half of the next sync.
    FStart = FBuffer.size();
    if (FStart > 0 && FBuffer.back() == '7')
        --FStart;
}

int DecodeCurrent(unsigned char Code)
{
    if (Code < 0x80)
        return Code * 100;
    const int Steps = (Code - 0x80) * 2;
    return 10 * (Steps / 3) + 3 * (Steps % 3);
}

bool CurrentInRange(unsigned char Code)
{
    return DecodeCurrent(Code) <= (Code < 0x80 ? 6200 : 620);
}

} // namespace DeviceFrame

AnsiString CurrentText(int Current)
{
    AnsiString Digits = IntToStr(Current < 0 ? 0 : Current);
    while (Digits.Length() < 4)
        Digits = "0" + Digits;
    const int Whole = Digits.Length() - 2;
    return Digits.SubString(1, Whole) + "." + Digits.SubString(Whole + 1, 2);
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
    Label31->SetCaption(TranslateText(High ? "60mA" : "6mA"));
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
    Label34->SetCaption(TranslateText(Reverse ? "Odw." : "Norm."));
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
        Label1->SetCaption(TranslateText("mA"));
        Label1->Font()->SetColor(clRed);
        StaticText5->SetCaption(StaticText1->Caption());
        StaticText5->Font()->SetColor(clRed);
        CopyGauge(CGauge1, CGauge4, true);
    } else {
        Label1->SetCaption(TranslateText("min:sek"));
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
                             Label44->Caption(), Label34->Caption().SubString(1, 1));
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
}

void TForm1::BlockRecording(bool Block)
{
    // The status line is shared and hides after 5 s; the treatment goes on unrecorded for
    // longer, so a line of its own says so until the treatment ends.
    RecordingBlocked = Block;
    if (Block)
        NotRecordedLabel->SetCaption(TranslateText(NotRecordedText));
    NotRecordedLabel->SetVisible(Block);
}

AnsiString TForm1::StoreErrorText(const AnsiString& Message) const
{
    // A file the store cannot write: the message is translated as a whole, the name kept.
    const AnsiString Template = SIniFileWriteError;
    const AnsiString Prefix = Template.SubString(1, Template.Pos("%s") - 1);
    if (Message.Pos(Prefix) != 1)
        return TranslateText(Message);
    const AnsiString FileName = Message.SubString(Prefix.Length() + 1, Message.Length());
    const AnsiString Translated = TranslateText(Template);
    const int Slot = Translated.Pos("%s");
    if (Slot == 0)
        return Translated + " " + FileName;
    return Translated.SubString(1, Slot - 1) + FileName +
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
    ModifyButton->SetEnabled(Enable && Label60->Caption() != "000");
    ClearButton2->SetEnabled(ClearButton->Enabled());
    StatsButton2->SetEnabled(StatsButton->Enabled());
    ModifyButton2->SetEnabled(ModifyButton->Enabled());
    AddButton2->SetEnabled(AddButton->Enabled());
    ChooseButton2->SetEnabled(ChooseButton->Enabled());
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

void TForm1::KxClock1Alarm(TObject* /*Sender*/)
{
    StaticText13->SetCaption(DateToStr(Date()));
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
    RegisterHandler<TForm1>("Timer7Timer", &TForm1::Timer7Timer) &&
    RegisterHandler<TForm1>("Timer8Timer", &TForm1::Timer8Timer) &&
    RegisterHandler<TForm1>("Timer9Timer", &TForm1::Timer9Timer) &&
    RegisterHandler<TForm1>("Timer13Timer", &TForm1::Timer13Timer) &&
    RegisterHandler<TForm1>("Timer14Timer", &TForm1::Timer14Timer) &&
    RegisterHandler<TForm1>("Timer15Timer", &TForm1::Timer15Timer);

} // namespace
