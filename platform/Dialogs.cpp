/*
 * Implements the class library's dialog calls on top of Qt. Each public call (message boxes,
 * MessageDlg, ShowMessage, the error display, the colour, folder and file dialogs) builds a
 * TDialogRequest, hands it to the current TDialogService, and reads the outcome from the
 * TDialogAnswer it gets back. The default service, TToolkitDialogs, shows Qt dialogs. A
 * TScriptedDialogs installs itself for its lifetime and answers from a queue instead. The service
 * pointer and the button-caption translator are shared by every call, and DialogButtons supplies
 * the button list both to the request builders and to the toolkit service when a request carries
 * none.
 */
#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/GraphicsQt.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// QString::fromStdString reads the bytes as UTF-8, so the Polish captions and texts keep their
// accented letters.
QString ToQString(const AnsiString& Text)
{
    return QString::fromStdString(Text.StdString());
}

// The answer a dialog gets when nobody can answer it: the choice that changes nothing.
int SafeDefault(const TDialogRequest& Request)
{
    // The picker dialogs and Choice have no "no" answer, so a dialog that cannot be shown counts
    // as cancelled.
    if (Request.Kind == TDialogKind::Color || Request.Kind == TDialogKind::Folder ||
        Request.Kind == TDialogKind::OpenFile || Request.Kind == TDialogKind::SaveFile ||
        Request.Kind == TDialogKind::Choice)
        return IDCANCEL;
    // Prefers Cancel, then No, then OK among the buttons in the set. For example,
    // mbYes|mbNo|mbCancel gives IDCANCEL, and mbYes|mbNo gives IDNO.
    if (Request.Kind == TDialogKind::MessageDlg) {
        const TMsgDlgButtons Buttons = TMsgDlgButtons::FromBits(Request.Flags);
        if (Buttons.Contains(mbCancel))
            return IDCANCEL;
        if (Buttons.Contains(mbNo))
            return IDNO;
        if (Buttons.Contains(mbOK))
            return IDOK;
        return IDCANCEL;
    }
    // ShowMessage and Exception end here with IDOK.
    if (Request.Kind != TDialogKind::MessageBox)
        return IDOK;
    // MB_YESNO has no cancel button, so it gives IDNO, and MB_ABORTRETRYIGNORE gives IDABORT.
    // MB_OKCANCEL, MB_YESNOCANCEL, MB_RETRYCANCEL and unknown types give IDCANCEL.
    switch (Request.Flags & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

// Decides whether TScriptedDialogs takes the next scripted answer for this request. Only boxes
// with a single OK button take none.
bool TakesAnswer(const TDialogRequest& Request)
{
    switch (Request.Kind) {
    case TDialogKind::ShowMessage:
    case TDialogKind::Exception:
        return false;
    case TDialogKind::MessageBox:
        return (Request.Flags & MB_TYPEMASK) != MB_OK;
    case TDialogKind::MessageDlg:
        // Compares the whole set, so mbOK|mbHelp still takes an answer.
        return TMsgDlgButtons::FromBits(Request.Flags) != TMsgDlgButtons{mbOK};
    default:
        return true;
    }
}

// The Polish system's button captions.
const char* const SYes = "&Tak";
const char* const SNo = "&Nie";
const char* const SOK = "OK";
const char* const SCancel = "Anuluj";
const char* const SAbort = "&Przerwij";
const char* const SRetry = "&Ponów próbę";
const char* const SIgnore = "&Ignoruj";

// A function-local static is built on first use, so SetDialogButtonCaptions works even when it is
// called during another file's static initialisation. It holds an empty std::function until a
// translator is set.
TButtonCaptionTranslator& CaptionTranslator()
{
    static TButtonCaptionTranslator Translate;
    return Translate;
}

// A button's caption in the program's language.
AnsiString ButtonCaption(const char* Polish)
{
    // An empty translator tests false, and the Polish caption is used as it is. A translator
    // receives the caption with its "&" marker.
    return CaptionTranslator() ? CaptionTranslator()(Polish) : AnsiString(Polish);
}

// Results of the MessageDlg buttons that have no ID* value.
constexpr int IDALL = 8;
constexpr int IDNOTOALL = 9;
constexpr int IDYESTOALL = 10;
// Zero is also the Result of a default-constructed TDialogAnswer.
constexpr int IDHELPBUTTON = 0;

// The role decides how QMessageBox places and treats each button. For example, IDRETRY, IDIGNORE,
// IDOK and IDALL all fall to AcceptRole.
QMessageBox::ButtonRole RoleOf(int Result)
{
    switch (Result) {
    case IDYES:
    case IDYESTOALL:
        return QMessageBox::YesRole;
    case IDNO:
    case IDNOTOALL:
        return QMessageBox::NoRole;
    case IDCANCEL:
    case IDABORT:
        return QMessageBox::RejectRole;
    case IDHELPBUTTON:
        return QMessageBox::HelpRole;
    default:
        return QMessageBox::AcceptRole;
    }
}

// The toolkit's dialogs. Without a display (the offscreen platform) a dialog would wait
// forever: it is reported on stderr and gets the safe answer instead.
class TToolkitDialogs : public TDialogService
{
    // Answer arrives already holding SafeDefault's result and is returned untouched when the
    // dialog is rejected or nothing is selected.
    static TDialogAnswer ShowFileDialog(const TDialogRequest& Request, TDialogAnswer Answer)
    {
        QFileDialog Dialog(nullptr, ToQString(Request.Caption), ToQString(Request.Folder));
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        const bool Save = Request.Kind == TDialogKind::SaveFile;
        Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts a name that does not exist yet, while opening requires existing files.
        Dialog.setFileMode(Save ? QFileDialog::AnyFile
                                : Request.Multiple ? QFileDialog::ExistingFiles
                                                   : QFileDialog::ExistingFile);
        // Splits on ";;", the separator ToolkitFileFilter produces. An empty filter leaves Qt's
        // own default filter.
        const QStringList Filters = ToQString(Request.Filter).split(";;", Qt::SkipEmptyParts);
        if (!Filters.isEmpty()) {
            Dialog.setNameFilters(Filters);
            // An out-of-range index is ignored, and Qt starts on the first filter.
            if (Request.FilterIndex >= 0 && Request.FilterIndex < Filters.size())
                Dialog.selectNameFilter(Filters.at(Request.FilterIndex));
        }
        if (!Request.FileName.IsEmpty())
            Dialog.selectFile(ToQString(Request.FileName));
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
            return Answer;
        Answer.Result = IDOK;
        for (const QString& File : Dialog.selectedFiles())
            Answer.Files.emplace_back(File.toStdString());
        // indexOf gives -1 when the chosen filter is not in the list (for example when there were
        // no filters), and that is clamped to 0.
        Answer.FilterIndex = std::max<int>(0, Filters.indexOf(Dialog.selectedNameFilter()));
        return Answer;
    }

public:
    // Answer is preset with SafeDefault's result and the request's colour, so every early return
    // and every cancel carries both.
    TDialogAnswer Show(const TDialogRequest& Request) override
    {
        TDialogAnswer Answer;
        Answer.Result = SafeDefault(Request);
        Answer.Color = Request.Color;
        // Without a QApplication, or on the offscreen platform, only the caption and text go to
        // stderr.
        if (!QApplication::instance() || QGuiApplication::platformName() == "offscreen") {
            std::fprintf(stderr, "%s: %s\n", Request.Caption.c_str(), Request.Text.c_str());
            return Answer;
        }
        if (Request.Kind == TDialogKind::Folder) {
            const QString Picked = QFileDialog::getExistingDirectory(
                nullptr, ToQString(Request.Caption), ToQString(Request.Folder),
                QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
            // An empty string means the folder dialog was cancelled.
            if (!Picked.isEmpty()) {
                Answer.Result = IDOK;
                Answer.Folder = AnsiString(Picked.toStdString());
            }
            return Answer;
        }
        if (Request.Kind == TDialogKind::OpenFile || Request.Kind == TDialogKind::SaveFile)
            return ShowFileDialog(Request, Answer);
        if (Request.Kind == TDialogKind::Choice) {
            QStringList Items;
            for (const AnsiString& Item : Request.Items)
                Items.append(ToQString(Item));
            bool Chosen = false;
            const QString Picked = QInputDialog::getItem(nullptr, ToQString(Request.Caption),
                                                         ToQString(Request.Text), Items, 0,
                                                         false, &Chosen);
            // Chosen is false on cancel. The contains check ensures that Index names an offered
            // entry.
            if (Chosen && Items.contains(Picked)) {
                Answer.Result = IDOK;
                Answer.Index = int(Items.indexOf(Picked));
            }
            return Answer;
        }
        if (Request.Kind == TDialogKind::Color) {
            // getColor returns an invalid colour when cancelled.
            const QColor Picked = QColorDialog::getColor(ToQColor(Request.Color), nullptr);
            if (Picked.isValid()) {
                Answer.Result = IDOK;
                Answer.Color = FromQColor(Picked);
            }
            return Answer;
        }
        // MessageBox, MessageDlg, ShowMessage and Exception requests all reach this point.
        QMessageBox Box;
        Box.setWindowTitle(ToQString(Request.Caption));
        Box.setText(ToQString(Request.Text));
        // Each button is paired with its result, so the clicked button can be mapped back to a
        // result after exec.
        std::vector<std::pair<QPushButton*, int>> Buttons;
        auto AddButton = [&](const AnsiString& Text, int Result) {
            Buttons.emplace_back(Box.addButton(ToQString(Text), RoleOf(Result)), Result);
        };
        // A request made without its buttons gets them here.
        const std::vector<TDialogButton> Shown =
            Request.Buttons.empty() ? DialogButtons(Request) : Request.Buttons;
        for (const TDialogButton& Button : Shown)
            AddButton(Button.Caption, Button.Result);
        // MB_ICONHAND, MB_ICONEXCLAMATION and MB_ICONASTERISK share their values with the cases
        // here, so they get the same icons.
        if (Request.Kind == TDialogKind::MessageBox) {
            switch (Request.Flags & MB_ICONMASK) {
            case MB_ICONSTOP:
                Box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                Box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONWARNING:
                Box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONINFORMATION:
                Box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
            }
            // The MB_DEFMASK bits give a 0-based button index: MB_DEFBUTTON2 (0x0100) shifts to 1,
            // the second button. An index beyond the buttons shown is ignored.
            const std::size_t Default = (Request.Flags & MB_DEFMASK) >> 8;
            if (Default < Buttons.size())
                Box.setDefaultButton(Buttons[Default].first);
        } else if (Request.Kind != TDialogKind::MessageDlg) {
            if (Request.Kind == TDialogKind::Exception)
                Box.setIcon(QMessageBox::Critical);
            AddButton(ButtonCaption(SOK), IDOK);
        }
        // exec's return value is not used, and the result comes from clickedButton. If it matches
        // none of the buttons, Result keeps SafeDefault's value.
        Box.exec();
        for (const auto& [Button, Result] : Buttons)
            if (Box.clickedButton() == Button)
                Answer.Result = Result;
        return Answer;
    }
};

TToolkitDialogs ToolkitDialogs;

// SetDialogService falls back to ToolkitDialogs when passed null.
TDialogService* CurrentService = &ToolkitDialogs;

AnsiString ApplicationTitle()
{
    // Gives an empty caption when there is no Application object.
    return Application ? Application->Title() : AnsiString();
}

} // namespace

// The table fixes the left-to-right order whatever order the set's bits are in. The captions pass
// through the translator on each call, so a translator installed later applies to later dialogs.
std::vector<TDialogButton> DialogButtons(const TDialogRequest& Request)
{
    if (Request.Kind == TDialogKind::MessageDlg) {
        const TMsgDlgButtons Set = TMsgDlgButtons::FromBits(Request.Flags);
        const struct { TMsgDlgBtn Button; const char* Caption; int Result; } All[] = {
            {mbYes, SYes, IDYES},
            {mbNo, SNo, IDNO},
            {mbOK, SOK, IDOK},
            {mbCancel, SCancel, IDCANCEL},
            {mbAbort, SAbort, IDABORT},
            {mbRetry, SRetry, IDRETRY},
            {mbIgnore, SIgnore, IDIGNORE},
            {mbAll, "&Wszystkie", IDALL},
            {mbNoToAll, "N&ie dla wszystkich", IDNOTOALL},
            {mbYesToAll, "T&ak dla wszystkich", IDYESTOALL},
            {mbHelp, "&Pomoc", IDHELPBUTTON},
        };
        std::vector<TDialogButton> Buttons;
        // For example, {mbOK, mbCancel} gives "OK"/IDOK and then "Anuluj"/IDCANCEL.
        for (const auto& Entry : All)
            if (Set.Contains(Entry.Button))
                Buttons.push_back({ButtonCaption(Entry.Caption), Entry.Result});
        return Buttons;
    }
    if (Request.Kind != TDialogKind::MessageBox)
        return {};
    std::vector<std::pair<const char*, int>> Polish;
    // MB_OK and unknown types fall to the default with a single OK button.
    switch (Request.Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        Polish = {{SOK, IDOK}, {SCancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        Polish = {{SAbort, IDABORT}, {SRetry, IDRETRY}, {SIgnore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        Polish = {{SYes, IDYES}, {SNo, IDNO}, {SCancel, IDCANCEL}};
        break;
    case MB_YESNO:
        Polish = {{SYes, IDYES}, {SNo, IDNO}};
        break;
    case MB_RETRYCANCEL:
        Polish = {{SRetry, IDRETRY}, {SCancel, IDCANCEL}};
        break;
    default:
        Polish = {{SOK, IDOK}};
        break;
    }
    std::vector<TDialogButton> Buttons;
    for (const auto& [Caption, Result] : Polish)
        Buttons.push_back({ButtonCaption(Caption), Result});
    return Buttons;
}

void SetDialogButtonCaptions(TButtonCaptionTranslator Translate)
{
    // Takes effect for every button list built from now on. Lists already stored in requests keep
    // their captions.
    CaptionTranslator() = std::move(Translate);
}

TDialogService* DialogService()
{
    return CurrentService;
}

TDialogService* SetDialogService(TDialogService* Service)
{
    TDialogService* const Previous = CurrentService;
    // The service returned may be a TScriptedDialogs, which restores it from its destructor.
    CurrentService = Service ? Service : &ToolkitDialogs;
    return Previous;
}

int MessageBox(const AnsiString& Text, const AnsiString& Caption, unsigned Flags)
{
    TDialogRequest Request;
    Request.Kind = TDialogKind::MessageBox;
    Request.Caption = Caption.IsEmpty() ? ApplicationTitle() : Caption;
    Request.Text = Text;
    Request.Flags = Flags;
    // Buttons are filled in before Show, so the service and TScriptedDialogs' record see the
    // captions and results.
    Request.Buttons = DialogButtons(Request);
    return DialogService()->Show(Request).Result;
}

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int /*HelpCtx*/)
{
    // Indexed by TMsgDlgType's order, mtWarning through mtCustom. mtCustom takes the application
    // title instead of its empty entry.
    static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm", ""};
    TDialogRequest Request;
    Request.Kind = TDialogKind::MessageDlg;
    Request.Caption = DlgType == mtCustom ? ApplicationTitle() : AnsiString(Captions[DlgType]);
    Request.Text = Msg;
    // Flags carries the button set's bits, which SafeDefault, TakesAnswer and DialogButtons decode
    // again.
    Request.Flags = unsigned(Buttons.ToBits());
    Request.Buttons = DialogButtons(Request);
    return DialogService()->Show(Request).Result;
}

void ShowMessage(const AnsiString& Msg)
{
    TDialogRequest Request;
    Request.Kind = TDialogKind::ShowMessage;
    Request.Caption = ApplicationTitle();
    Request.Text = Msg;
    // The answer is ignored: a lone OK has nothing to report.
    DialogService()->Show(Request);
}

void ShowErrorDialog(const AnsiString& Title, const AnsiString& Text)
{
    TDialogRequest Request;
    Request.Kind = TDialogKind::Exception;
    Request.Caption = Title;
    Request.Text = Text;
    // The toolkit service picks the error icon from the Exception kind, not from these flags. The
    // flags are there for any service that inspects the request.
    Request.Flags = MB_OK | MB_ICONSTOP;
    DialogService()->Show(Request);
}

// ---- TColorDialog -----------------------------------------------------------------------------

TColorDialog::TColorDialog(TComponent* AOwner)
    : TComponent(AOwner), FCustomColors(std::make_unique<TStringList>())
{
}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute()
{
    TDialogRequest Request;
    Request.Kind = TDialogKind::Color;
    Request.Caption = "Color";
    Request.Color = FColor;
    const TDialogAnswer Answer = DialogService()->Show(Request);
    // On cancel FColor keeps its previous value.
    if (Answer.Result != IDOK)
        return false;
    FColor = Answer.Color;
    return true;
}

void TColorDialog::SetCustomColors(TStrings* Value)
{
    // Copies the strings into this dialog's own list, so Value stays owned by the caller.
    FCustomColors->Assign(Value);
}

bool SelectFolder(const AnsiString& Caption, AnsiString& Folder)
{
    TDialogRequest Request;
    Request.Kind = TDialogKind::Folder;
    Request.Caption = Caption;
    Request.Folder = Folder;
    const TDialogAnswer Answer = DialogService()->Show(Request);
    // An IDOK answer with an empty folder also fails, leaving Folder unchanged. For example,
    // AnswerFolder("") makes SelectFolder return false.
    if (Answer.Result != IDOK || Answer.Folder.IsEmpty())
        return false;
    Folder = Answer.Folder;
    return true;
}

bool SelectDirectory(AnsiString& Directory, TSelectDirOpts /*Options*/, int /*HelpCtx*/)
{
    return SelectFolder("Select Directory", Directory);
}

AnsiString ToolkitFileFilter(const AnsiString& Filter)
{
    // Parts alternate description and masks, and a trailing description without masks is dropped
    // by the I + 1 test. For example, "Pictures|*.png; *.jpg" becomes "Pictures (*.png *.jpg)".
    const QStringList Parts = ToQString(Filter).split('|');
    QStringList Filters;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QStringList Masks = Parts.at(I + 1).split(';', Qt::SkipEmptyParts);
        for (QString& Mask : Masks) {
            Mask = Mask.trimmed();
            if (Mask == "*.*")
                Mask = "*";
        }
        Filters << Parts.at(I) + " (" + Masks.join(' ') + ")";
    }
    return AnsiString(Filters.join(";;").toStdString());
}

// ---- File dialogs -----------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TComponent(AOwner), FFiles(std::make_unique<TStringList>()),
      FHistoryList(std::make_unique<TStringList>())
{
}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute()
{
    return DoExecute(TDialogKind::OpenFile, "Open");
}

bool TOpenDialog::DoExecute(TDialogKind Kind, const AnsiString& DefaultTitle)
{
    TDialogRequest Request;
    Request.Kind = Kind;
    Request.Caption = FTitle.IsEmpty() ? DefaultTitle : FTitle;
    Request.Folder = FInitialDir;
    Request.Filter = ToolkitFileFilter(FFilter);
    // FilterIndex is 1-based here and 0-based in the request. 0 or a negative value becomes the
    // first filter.
    Request.FilterIndex = std::max(0, FFilterIndex - 1);
    Request.FileName = FFileName;
    // Multiple selection only ever applies to opening files.
    Request.Multiple = Kind == TDialogKind::OpenFile && FOptions.Contains(ofAllowMultiSelect);
    const TDialogAnswer Answer = DialogService()->Show(Request);
    // On failure FFiles and FFileName keep their previous contents.
    if (Answer.Result != IDOK || Answer.Files.empty())
        return false;
    FFiles->Clear();
    for (const AnsiString& File : Answer.Files) {
        AnsiString Name = File;
        // A saved name without extension takes the default one.
        if (Kind == TDialogKind::SaveFile && !FDefaultExt.IsEmpty() &&
            ExtractFileExt(ExtractFileName(Name)).IsEmpty())
            Name = Name + "." + FDefaultExt;
        FFiles->Add(Name);
        // Without Multiple, only the first file is kept, even if the answer lists several.
        if (!Request.Multiple)
            break;
    }
    FFileName = FFiles->Strings(0);
    // Converted back to the class library's 1-based count.
    FFilterIndex = Answer.FilterIndex + 1;
    return true;
}

bool TSaveDialog::Execute()
{
    return DoExecute(TDialogKind::SaveFile, "Save As");
}

namespace {

// Kept in the class library's "|" form. DoExecute converts it with ToolkitFileFilter on each
// Execute.
const char* const PictureFilter =
    "All (*.bmp;*.png;*.xpm;*.jpg)|*.bmp;*.png;*.xpm;*.jpg|Bitmaps (*.bmp)|*.bmp|"
    "PNG images (*.png)|*.png|Pixmaps (*.xpm)|*.xpm|JPEG images (*.jpg)|*.jpg";

} // namespace

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner)
{
    // Only a default: SetFilter afterwards replaces it.
    SetFilter(PictureFilter);
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner)
{
    SetFilter(PictureFilter);
}

// ---- TScriptedDialogs -------------------------------------------------------------------------

TScriptedDialogs::TScriptedDialogs() : FPrevious(SetDialogService(this))
{
}

TScriptedDialogs::~TScriptedDialogs()
{
    // Nested instances must be destroyed in the reverse order of their creation, or the service
    // chain is restored out of order.
    SetDialogService(FPrevious);
}

void TScriptedDialogs::Answer(int Result)
{
    TDialogAnswer Answer;
    Answer.Result = Result;
    // Answers queue first in, first out, one per dialog that takes an answer.
    FAnswers.push_back(Answer);
}

void TScriptedDialogs::AnswerColor(TColor Color)
{
    TDialogAnswer Answer;
    Answer.Result = IDOK;
    Answer.Color = Color;
    FAnswers.push_back(Answer);
}

void TScriptedDialogs::AnswerFolder(const AnsiString& Folder)
{
    TDialogAnswer Answer;
    Answer.Result = IDOK;
    Answer.Folder = Folder;
    FAnswers.push_back(Answer);
}

void TScriptedDialogs::AnswerFiles(const std::vector<AnsiString>& Files, int FilterIndex)
{
    TDialogAnswer Answer;
    Answer.Result = IDOK;
    Answer.Files = Files;
    Answer.FilterIndex = FilterIndex;
    FAnswers.push_back(Answer);
}

void TScriptedDialogs::AnswerChoice(int Index)
{
    TDialogAnswer Answer;
    Answer.Result = IDOK;
    Answer.Index = Index;
    FAnswers.push_back(Answer);
}

void TScriptedDialogs::CancelColor()
{
    // Same as Answer(IDCANCEL): Execute then sees a result other than IDOK and keeps its colour.
    Answer(IDCANCEL);
}

TDialogAnswer TScriptedDialogs::Show(const TDialogRequest& Request)
{
    // Every request is recorded before OnShow runs, including those that take no answer.
    FShown.push_back(Request);
    if (OnShow)
        OnShow(Request);
    TDialogAnswer Answer;
    Answer.Color = Request.Color;
    // Single-OK boxes return IDOK without consuming a scripted answer.
    if (!TakesAnswer(Request)) {
        Answer.Result = IDOK;
        return Answer;
    }
    // When the queue is empty, the dialog gets SafeDefault's result and is counted in Unanswered.
    if (FAnswers.empty()) {
        ++FUnanswered;
        Answer.Result = SafeDefault(Request);
        return Answer;
    }
    // Answers are consumed in order whatever the dialog kind. For example, after AnswerColor, a
    // MB_YESNO question receives that answer's IDOK.
    Answer = FAnswers.front();
    FAnswers.pop_front();
    // Only a colour dialog takes its colour from the script. Others echo the request's colour, as
    // the toolkit service does.
    if (Request.Kind != TDialogKind::Color)
        Answer.Color = Request.Color;
    return Answer;
}

namespace {

// Initialising this namespace-scope bool runs the registration during static initialisation. It
// exposes Color through its getter and setter.
const bool ColorDialogRegistered =
    RegisterClass<TColorDialog, TComponent>([](TProperties<TColorDialog>& P) {
        P.Add("Color", &TColorDialog::Color, &TColorDialog::SetColor);
    });

} // namespace
