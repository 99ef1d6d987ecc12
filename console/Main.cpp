/*
 * The main form's start-up, shutdown, settings, language, patient-card and run-time button code.
 * FormCreate builds the panel tree and buttons, then lists ports and reads settings, language and
 * version. While FStarting is set, ReportProblem holds reports in FPendingProblems, and
 * ShowPendingProblems shows them once the start is over. Card commands stop Timer8 and Timer15
 * around a modal form. A card choice made while CardLocked() is kept in FPendingChange and
 * FPendingCard until ApplyPendingCard finds the lock gone. The registrations at the end give the
 * design the handler and field names it may bind.
 */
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
#include "forms/Addfile.h"
#include "forms/Baza.h"
#include "forms/Stat.h"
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

#include <initializer_list>
#include <memory>

// CreateColorButton translates a caption through this form only when the pointer is not null.
TForm1* Form1 = nullptr;

// FormCreate replaces it with the directory current at start, and FormDestroy restores that
// directory when it is not empty.
AnsiString StartDir = ".\\";
// Created in FormCreate and handed to the store with the two list boxes' items. FormDestroy
// withdraws it from the store before freeing it.
TStringList* TempList = nullptr;
// The three theme colours are read by ReadSettings, changed by PickThemeColor and reset by
// DefBtnClick. ThemeColor3 also colours the waiting-card line in SayCardWaits.
TColor ThemeColor1 = Settings::DefaultColor1;
TColor ThemeColor2 = Settings::DefaultColor2;
TColor ThemeColor3 = Settings::DefaultColor3;
// ExitClick counts any non-zero value as a treatment in progress.
int LiveCurrent = 0;

namespace {

// These Polish texts are also the keys TranslateText looks up. ReportProblem translates them when
// it shows them, including those held back during start.
const char* const SettingsNotSaved =
    "Nie można zapisać ustawień w pliku konf.ini ! Zmiany nie zostaną zachowane.";
const char* const DataFolderMissing =
    "Nie można utworzyć katalogu data ! Zabiegi nie będą zapisywane.";
// Label49 shows this whenever Label60 reads "000", the marker for no card.
const char* const NoCard = "brak wpisu";
// TranslateWith fills %s with the card number.
const char* const CardAfterTreatment = "Wpis %s zostanie wybrany po zakończeniu zabiegu.";
const char* const NoCardAfterTreatment = "Wpis zostanie wyzerowany po zakończeniu zabiegu.";

// Centres Label over Frame: Left = frame Left + (frame Width - label Width) / 2.
void CentreOver(TLabel* Label, const TControl* Frame)
{
    // Example: Frame Left 100, Width 200, label Width 80 gives 100 + 60 = 160. With an odd
    // difference, as with Width 81, integer division gives 59, so the label sits at 159, one pixel
    // left of centre.
    Label->SetLeft(Frame->Left() + (Frame->Width() - Label->Width()) / 2);
}

} // namespace

// Loads the design named Main. The names it can bind are the ones registered at the end of this
// file.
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
    // While set, ReportProblem queues instead of opening a box, so no dialog interrupts the start.
    FStarting = true;
    // First of all, so that the store has its lists whatever happens later in the start.
    TempList = new TStringList();
    // The store's lists are set before anything that may write a record. FormDestroy clears them
    // before TempList is freed.
    SetStoreScratchLists(TempListBox->Items(), GrafListBox->Items(), TempList);
    // Message boxes' buttons ("&Tak", "&Nie" ...) speak the chosen language too.
    SetDialogButtonCaptions([this](const AnsiString& Caption) { return TranslateText(Caption); });

    StartDir = GetCurrentDir();
    SetCurrentDir(".");

    // Parents are set top-down: KPanelMvGrad1 goes on the form first, then the panels on it, and
    // 5, 7 and 11 go on 3, 6 and 9.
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

    // Runs after the panel tree exists, because the buttons are placed on KPanelMvGrad1,
    // KPanelMvGrad10 and DynPanel2.
    CreateRunTimeButtons();
    PerformanceGraph1->SetScale(70);
    StaticText13->SetCaption(DateToStr(Date()));
    ClearScopeHistory();
    ApplyScreenLayout();

    ResetLinkState();
    // The ports are listed before ReadSettings, whose ChooseSavedPort picks the saved port.
    ListSerialPorts();
    // Defaults are written only when the file is missing, and before ReadSettings, so a first
    // start reads the default values. A failed write is queued like every other start-time
    // problem.
    if (!FileExists(Settings::FileName))
        WriteDefaultSettings();
    CreateDataFolder();
    ReadSettings();
    ReadProgramVersion();

    // Cleared first, so that ShowPendingProblems' calls to ReportProblem show each box instead of
    // queueing it again.
    FStarting = false;
    ShowPendingProblems();
}

void TForm1::CreateRunTimeButtons()
{
    // The arguments run Parent, Caption, Height, Left, Name, TabOrder, Top, Width, handler,
    // Enabled. The exit button is 91 by 33 pixels at left 912, top 696.
    ExitButton = CreateColorButton(KPanelMvGrad1, "Wyjście", 33, 912, "IAeverButton1", 1, 696,
                                   91, TNotifyEvent(this, &TForm1::ExitClick), true);
    MinimizeButton = CreateColorButton(KPanelMvGrad1, "Minimalizuj", 33, 912, "IAeverButton2", 2,
                                       656, 91, TNotifyEvent(this, &TForm1::MinimizeClick), true);
    // Both buttons go behind their siblings on KPanelMvGrad1, and DynPanel1 is raised above them.
    ExitButton->SendToBack();
    MinimizeButton->SendToBack();
    DynPanel1->BringToFront();

    // Each command gets two buttons, one on KPanelMvGrad10 and one on DynPanel2, and both share
    // one handler. Only the Modify pair starts disabled; EnableModifyButtons turns it on once a
    // card is shown.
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

// Holds the same twelve pointers FormDestroy frees. After FormDestroy every entry is null.
std::vector<TBitBtnWithColor*> TForm1::RunTimeButtons() const
{
    return {ExitButton,    MinimizeButton, ModifyButton, ModifyButton2,
            StatsButton,   StatsButton2,   AddButton,    AddButton2,
            ChooseButton,  ChooseButton2,  ClearButton,  ClearButton2};
}

// Runs during the start, so a failure is held by ReportProblem until the start ends.
void TForm1::CreateDataFolder()
{
    // The store writes into ./data/ but never makes it; without it every treatment is lost.
    if (DirectoryExists(DataFolder))
        return;
    // Cards and treatments are medical records: the folder is the owner's alone. A clinic
    // that shares them between accounts gives the folder a group of its own.
    if (!CreateOwnerDir(DataFolder))
        ReportProblem(DataFolderMissing);
}

void TForm1::ReadSettings()
{
    // Each read falls back to its Settings default when the key is absent.
    const TIniFile Ini(Settings::FileName);
    ChooseSavedPort(Ini.ReadString(Settings::Section, "Port", Settings::DefaultPort));
    // The slider keeps a saved position outside 1..10 to its range.
    KxSlider1->SetValue(Ini.ReadInteger(Settings::Section, "Time", Settings::DefaultTime));
    // Called directly so that Timer6, Label5 and the time scale follow the value read. It also
    // writes the value back, so a saved 15 kept to 10 by the slider is stored as 10.
    KxSlider1Change(KxSlider1);
    // Must come before ChooseSavedLanguage, which searches this list.
    FillLanguageList();
    ChooseSavedLanguage(
        Ini.ReadString(Settings::Section, "Language", Settings::DefaultLanguage));
    // All three colours are read before the single ApplyColors call.
    ThemeColor1 = Ini.ReadInteger(Settings::Section, "Color1", Settings::DefaultColor1);
    ThemeColor2 = Ini.ReadInteger(Settings::Section, "Color2", Settings::DefaultColor2);
    ThemeColor3 = Ini.ReadInteger(Settings::Section, "Color3", Settings::DefaultColor3);
    ApplyColors();
}

void TForm1::ReadProgramVersion()
{
    // The program's own file, not argv[0]: a bare name there would leave the version empty.
    const TVersionInfo Version(Application->ExeName());
    // SubString is 1-based: a version text "2.41.0" gives VersionText "2.4" and VersionPrefix
    // "2.". Shorter text gives shorter results.
    const AnsiString Text = Version.FileVersion();
    VersionText = Text.SubString(1, 3);
    VersionPrefix = Text.SubString(1, 2);
}

void TForm1::FillLanguageList()
{
    // Only the key names count, in file order; the values mean nothing.
    const TIniFile Languages(Settings::LanguagesFileName);
    // Freed when the method returns, whether or not ReadSection throws.
    const auto Names = std::make_unique<TStringList>();
    Languages.ReadSection(Settings::LanguagesSection, Names.get());
    // Names are added, not replacing earlier ones. ReadSettings, which runs once at start, is the
    // only caller.
    for (int i = 0; i < Names->Count(); ++i)
        LangBox->Items()->Add(Names->Strings(i));
}

void TForm1::ChooseSavedLanguage(const AnsiString& Language)
{
    // The first item equal to the saved name is chosen and applied; the rest are not looked at.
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

// Shutdown order: the port closes first. Then the store loses its lists and the dialog captions
// lose their translator before TempList and the buttons are freed.
void TForm1::FormDestroy(TObject* /*Sender*/)
{
    Comm1->Close();
    SetStoreScratchLists(nullptr, nullptr);
    SetDialogButtonCaptions(nullptr);
    if (TempList) {
        TempList->Clear();
        delete TempList;
        TempList = nullptr;
    }
    // Each pointer is nulled after its button is freed, so nothing reaches a freed button.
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

// Every second start is told to shut down. The Terminated() check at the top of FormCreate handles
// that start's side.
void TForm1::SingleAppInstance1SecondInstance(TObject* /*Sender*/, bool& ShutDown)
{
    ShutDown = true;
}

// Asks for confirmation only during a treatment; otherwise the program ends at once.
void TForm1::ExitClick(TObject* /*Sender*/)
{
    // A record paused by the stop key is still a treatment in progress.
    if ((LiveCurrent != 0 || Recording) &&
        Vclutils::MsgBox(Caption(), TranslateText("Trwa rejestracja zabiegu ! - Zamknąć program ?"),
                         MB_YESNO) != IDYES)
        return;
    // Timer15 is stopped first, so none of its ticks run while the application ends.
    Timer15->SetEnabled(false);
    Application->Terminate();
}

void TForm1::MinimizeClick(TObject* /*Sender*/)
{
    Application->Minimize();
}

void TForm1::KxClock1Alarm(TObject* /*Sender*/)
{
    StaticText13->SetCaption(DateToStr(Date()));
}

// ---- Settings --------------------------------------------------------------------------------

void TForm1::WriteSetting(const AnsiString& Key, const AnsiString& Value)
{
    // A single key goes through the same path as a batch, so its failure is reported at most once
    // too.
    WriteSettings({{Key, Value}});
}

void TForm1::WriteSetting(const AnsiString& Key, int Value)
{
    // The number is stored as its decimal text.
    WriteSetting(Key, IntToStr(Value));
}

void TForm1::WriteSettings(const std::vector<std::pair<AnsiString, AnsiString>>& Values)
{
    try {
        // The file is opened on each call, and all keys are written before the one UpdateFile.
        TIniFile Ini(Settings::FileName);
        for (const auto& [Key, Value] : Values)
            Ini.WriteString(Settings::Section, Key, Value);
        Ini.UpdateFile();
    } catch (const Exception&) {
        // Once is enough: the user cannot mend the file from here, and every slider move
        // would ask again.
        if (!FSettingsFailureReported) {
            // Never cleared, so at most one settings failure is shown per run.
            FSettingsFailureReported = true;
            ReportProblem(SettingsNotSaved);
        }
    }
}

void TForm1::WriteDefaultSettings()
{
    // One update of the file: each is written through to the disk.
    WriteSettings({{"Port", Settings::DefaultPort},
                   {"Time", IntToStr(Settings::DefaultTime)},
                   {"Language", Settings::DefaultLanguage},
                   {"Color1", IntToStr(Settings::DefaultColor1)},
                   {"Color2", IntToStr(Settings::DefaultColor2)},
                   {"Color3", IntToStr(Settings::DefaultColor3)}});
}

// ---- Reports ---------------------------------------------------------------------------------

void TForm1::ReportProblem(const AnsiString& Text)
{
    // During start the text is kept untranslated and translated later, when the chosen language
    // has been applied.
    if (FStarting) {
        FPendingProblems.push_back(Text);
        return;
    }
    MessageBox(TranslateText(Text), Caption(), MB_OK | MB_ICONWARNING);
}

void TForm1::ShowPendingProblems()
{
    // The member is emptied by the swap, so the queue starts empty before any report is shown.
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

// Translates again only when nothing is cached, the text differs, or the language file has
// changed. A repeated call with the same text and file returns the cached string. The reference
// stays valid until a later call replaces it.
const AnsiString& TShownTranslation::Of(const TForm1& Form, const AnsiString& Text)
{
    static const AnsiString NoLanguage;
    const AnsiString& LanguageFile = Form.Language1 ? Form.Language1->LanguageFile() : NoLanguage;
    if (!FValid || Text != FText || LanguageFile != FLanguageFile) {
        FShown = Form.TranslateText(Text);
        FText = Text;
        FLanguageFile = LanguageFile;
        FValid = true;
    }
    return FShown;
}

// With nothing chosen (index -1) this returns an empty string.
AnsiString TForm1::ChosenLanguage() const
{
    const int Index = LangBox->ItemIndex();
    return Index < 0 ? AnsiString() : LangBox->Items()->Strings(Index);
}

// Finds the list entry whose file is the one applied now, or -1 when none matches.
int TForm1::ShownLanguageIndex() const
{
    for (int i = 0; i < LangBox->Items()->Count(); ++i)
        if (LanguageFileName(LangBox->Items()->Strings(i)) == Language1->LanguageFile())
            return i;
    return -1;
}

void TForm1::LangBoxChange(TObject* /*Sender*/)
{
    // An event with no item chosen changes nothing.
    const int Index = LangBox->ItemIndex();
    if (Index < 0)
        return;
    const AnsiString Language = LangBox->Items()->Strings(Index);
    const AnsiString File = LanguageFileName(Language);
    // A missing file is refused only after some file has been applied. Before that, the call goes
    // on with a file that does not exist.
    if (!FileExists(File) && !Language1->LanguageFile().IsEmpty()) {
        // The file's captions could not replace the shown ones while every message would turn
        // Polish: the screen stays wholly in the language it shows. (Before any file is
        // applied the screen shows the design's Polish, which a missing file leaves whole.)
        LangBox->SetItemIndex(ShownLanguageIndex());
        ShowStatus(TranslateText("Brak pliku języka:") + " " + File, clRed);
        return;
    }
    // The choice is saved before the file is applied.
    WriteSetting("Language", Language);
    Language1->SetLanguageFile(File);
    Language1->Translate();
    BlockRecording(NotRecordedLabel->Visible()); // its line in the new language
    // The buttons take their new captions first: the fit measures what they will show.
    RecaptionButtons();
    RefitTexts();
    CentreCaptions();
    DrawTimeScale(BaseFontSize);
    // The no-card text is translated again. A real card's name is data and is left alone.
    if (Label60->Caption() == "000") {
        Label49->SetCaption(TranslateText(NoCard));
        Label55->SetCaption(Label49->Caption());
    }
}

void TForm1::KxSlider1Change(TObject* /*Sender*/)
{
    // The interval of Timer6, Label5 and the stored value all follow the slider's position. The
    // scale is drawn last, with the new seconds.
    const int Seconds = SecondsPerCell(KxSlider1->Value());
    Timer6->SetInterval(TrendPointInterval(Seconds));
    Label5->SetCaption(IntToStr(Seconds));
    WriteSetting("Time", KxSlider1->Value());
    DrawTimeScale(BaseFontSize);
}

// Theme is the global colour itself, so the change reaches every later ApplyColors. The stored
// value is the button's colour, just set to the same picked colour.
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
    // Defaults go to the file first. Then each change handler runs as the user's own change would,
    // and some of them write their key again.
    WriteDefaultSettings();
    // Port and language are set on screen only when their default is in the list. The file holds
    // the defaults either way.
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
    // These are centred in the strip left of KPanelMvGrad11: with Left 300 and label width 100,
    // Left becomes (300 - 100) / 2 = 100.
    for (TLabel* Label : {Label30, Label29, Label32})
        Label->SetLeft((KPanelMvGrad11->Left() - Label->Width()) / 2);
    // Right after the caption on every screen: at 480 pixels high the caption's width less 2
    // would put the value over the caption's last characters.
    Label5->SetLeft(StaticText12->Left() + StaticText12->Width());
}

// Each caption is translated afresh from its Polish key, not from the caption shown now. So
// switching between languages never translates a translation.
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

namespace {

// The card form for a new card (Tag 0) or for card Number (Tag not 0), freed and forgotten
// however it ends, so no one reaches a freed form.
void ShowCardForm(int Tag, const AnsiString& Number = AnsiString())
{
    // CreateForm sets the global Form2. Locals end in reverse order, so Forget nulls Form2 before
    // Owned deletes the form.
    Application->CreateForm(Form2);
    const std::unique_ptr<TForm2> Owned(Form2);
    struct TForget
    {
        ~TForget() { Form2 = nullptr; }
    } const Forget;
    // Tag and number are set before ShowModal, which the card form reads once it is shown.
    Form2->SetTag(Tag);
    Form2->SetCardNumber(Number);
    Form2->ShowModal();
}

} // namespace

// Both timers stay off for as long as ShowForm runs. TRestart's destructor turns them back on even
// when ShowForm throws, Timer15 first.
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
    RunCardCommand([] { ShowCardForm(0); });
}

void TForm1::ChooseEntryClick(TObject* /*Sender*/)
{
    RunCardCommand([] {
        // The same ownership pattern as ShowCardForm, for Form3.
        Application->CreateForm(Form3);
        // Freed and forgotten however the form ends, so no one reaches a freed form.
        const std::unique_ptr<TForm3> Owned(Form3);
        struct TForget
        {
            ~TForget() { Form3 = nullptr; }
        } const Forget;
        Form3->ShowModal();
    });
}

void TForm1::ModifyEntryClick(TObject* /*Sender*/)
{
    // The number as it stands names the card: its value cannot tell "01" from "001", and a
    // card "0000" has the value 0, which would ask for a new card. Tag is the value, or -1.
    const AnsiString Number = Label60->Caption();
    const int Value = StrToIntDef(Number, 0);
    RunCardCommand([Number, Value] { ShowCardForm(Value > 0 ? Value : -1, Number); });
}

void TForm1::StatisticsClick(TObject* /*Sender*/)
{
    RunCardCommand([] {
        // The same ownership pattern as ShowCardForm, for Form4.
        Application->CreateForm(Form4);
        // Freed and forgotten however the form ends, so no one reaches a freed form.
        const std::unique_ptr<TForm4> Owned(Form4);
        struct TForget
        {
            ~TForget() { Form4 = nullptr; }
        } const Forget;
        Form4->ShowModal();
    });
}

// The readouts are zeroed only when no treatment holds them. ShowNoCard always runs and defers
// itself while the card is locked.
void TForm1::ClearCardClick(TObject* /*Sender*/)
{
    // The treatment displays belong to a running treatment until it ends.
    if (!CardLocked()) {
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
    }
    ShowNoCard();
}

bool TForm1::CardLocked() const
{
    // The tick runs from the first current to the end, across a 100-minute split too; a
    // stop-pause keeps the record open with the tick off.
    return Recording || Timer14->Enabled();
}

// Choosing the card already shown is applied at once even during a treatment, and it cancels any
// waiting change. Example: "007" shown, "012" chosen while recording: "012" waits.
void TForm1::ShowChosenCard(const _DANE& Card)
{
    if (CardLocked() && Card.nr != Label60->Caption()) {
        FPendingChange = TCardChange::Choose;
        FPendingCard = Card;
        // The copy must not keep a pointer into the form's list.
        FPendingCard.lines = nullptr; // the form's list is gone by the treatment's end
        SayCardWaits(TranslateWith(CardAfterTreatment, Card.nr));
        return;
    }
    FPendingChange = TCardChange::None; // the card shown is the one asked for
    ShowCard(Card);
}

// When no card is shown already, clearing is immediate even during a treatment.
void TForm1::ShowNoCard()
{
    if (CardLocked() && Label60->Caption() != "000") {
        FPendingChange = TCardChange::Clear;
        SayCardWaits(TranslateText(NoCardAfterTreatment));
        return;
    }
    FPendingChange = TCardChange::None;
    ShowNoCardNow();
}

void TForm1::SayCardWaits(const AnsiString& Text)
{
    // Timer9 is stopped and the status line written; ShowStatus's own handling of Timer9 is not
    // shown here.
    Timer9->SetEnabled(false); // the line stays its full 5 s
    ShowStatus(Text, ThemeColor3);
}

// A waiting choice of the deleted card turns into a waiting clear. Example: "012" waits and is
// deleted, so the treatment's end shows no card. A deleted card on screen is cleared, deferred if
// locked.
void TForm1::CardDeleted(const AnsiString& Number)
{
    if (FPendingChange == TCardChange::Choose && FPendingCard.nr == Number)
        FPendingChange = TCardChange::Clear;
    if (Label60->Caption() == Number)
        ShowNoCard();
}

// Does nothing while the card is locked. The request is taken and cleared before it is carried
// out, so each pending change is applied once.
void TForm1::ApplyPendingCard()
{
    if (FPendingChange == TCardChange::None || CardLocked())
        return;
    const TCardChange Change = FPendingChange;
    FPendingChange = TCardChange::None;
    if (Change == TCardChange::Choose)
        ShowCard(FPendingCard);
    else
        ShowNoCardNow();
}

// "000" is the no-card marker that EnableModifyButtons, LangBoxChange, ShowNoCard and
// ClearCardClick's lock test compare against.
void TForm1::ShowNoCardNow()
{
    Label60->SetCaption("000");
    Label61->SetCaption(Label60->Caption());
    Label49->SetCaption(TranslateText(NoCard));
    Label55->SetCaption(Label49->Caption());
    for (TLabel* First : {Label51, Label52, Label53, Label54, Label50})
        First->SetCaption("");
    CopyCardLabels();
    EnableModifyButtons();
}

// Label61 and Label55 copy the number and name only after those are set. CopyCardLabels then
// copies the other five fields.
void TForm1::ShowCard(const _DANE& Card)
{
    Label60->SetCaption(Card.nr);
    Label49->SetCaption(Card.nazw);
    Label51->SetCaption(Card.imie);
    Label52->SetCaption(Card.adrs);
    Label53->SetCaption(Card.mias);
    Label54->SetCaption(Card.kodm);
    Label50->SetCaption(Card.uwag);
    Label61->SetCaption(Label60->Caption());
    Label55->SetCaption(Label49->Caption());
    CopyCardLabels();
    EnableModifyButtons();
}

// Example: with ChooseButton enabled and Label60 "007", both Modify buttons turn on. With "000"
// both turn off.
void TForm1::EnableModifyButtons()
{
    // With the other card buttons: all of them are off while current flows.
    ModifyButton->SetEnabled(ChooseButton->Enabled() && Label60->Caption() != "000");
    ModifyButton2->SetEnabled(ModifyButton->Enabled());
}

void TForm1::CopyCardLabels()
{
    // Each pair is a first-screen label and its twin on the other panel.
    const std::pair<TLabel*, TLabel*> Fields[] = {
        {Label51, Label56}, {Label52, Label57}, {Label53, Label58}, {Label54, Label59},
        {Label50, Label48}};
    for (const auto& [First, Twin] : Fields)
        Twin->SetCaption(First->Caption());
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

// A null button is ignored. The button is taken off its parent before it is deleted.
void FreeColorButton(TBitBtnWithColor* Button)
{
    if (!Button)
        return;
    Button->SetParent(nullptr);
    delete Button;
}

// ---- What the design may name ----------------------------------------------------------------

namespace {

// The && evaluates left to right and stops early, so the fields are registered only when the class
// registration returns true. Ten handlers are registered. The other buttons get their handlers in
// code.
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
    // Each design name maps to the member of the same name. A name missing from this list cannot
    // be bound to a member.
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
