#pragma once

// The class library's dialogs: message boxes, MessageDlg, ShowMessage, the colour dialog and
// the exception display, all through one dialog service. The program uses the toolkit's
// dialogs; a test installs a TScriptedDialogs that answers from a script and records what was
// shown, so nothing waits for a user:
//
//   TScriptedDialogs Dialogs;            // installed until it goes out of scope
//   Dialogs.Answer(IDNO);                // the next question is answered "no"
//   Form1->ExitClick(nullptr);           // asks MB_YESNO ...
//   EXPECT_EQ(Dialogs.Shown().at(0).Text, "Trwa rejestracja zabiegu ! - Zamknąć program ?");

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/System.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// MessageBox flags and answers (Win32 values).
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONHAND = 0x0010;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr unsigned MB_DEFMASK = 0x0F00;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                  mbYesToAll, mbHelp };
typedef Set<TMsgDlgBtn, mbYes, mbHelp> TMsgDlgButtons;

// A message box with the Win32 flags; returns IDOK, IDYES, IDNO ... Caption empty: the
// application's title. (Application->MessageBox is the same call.)
int MessageBox(const AnsiString& Text, const AnsiString& Caption, unsigned Flags = MB_OK);
// Returns the mr* value of the button chosen (mrYes, mrNo ...).
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
void ShowMessage(const AnsiString& Msg);
// The exception display: an error box titled Title.
void ShowErrorDialog(const AnsiString& Title, const AnsiString& Text);

// Chooses a colour: Execute returns true with Color set to the choice, false when cancelled
// (Color unchanged).
class TColorDialog : public TComponent
{
public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;

    bool Execute();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TStrings* CustomColors() const { return FCustomColors.get(); }
    void SetCustomColors(TStrings* Value);

private:
    TColor FColor = clBlack;
    std::unique_ptr<TStringList> FCustomColors;
};

// ---- The dialog service -----------------------------------------------------------------------

enum class TDialogKind { MessageBox, MessageDlg, ShowMessage, Color, Exception, Folder, OpenFile,
                         SaveFile, Choice };

// A button of a message box or MessageDlg: its caption ("&" marks the accelerator) and the
// result it gives. The captions are those of the Polish system the program was made for,
// like the program's fixed Polish settings, unless the program translates them
// (SetDialogButtonCaptions).
struct TDialogButton
{
    AnsiString Caption;
    int Result = 0;
};

// What a dialog shows. Flags: the MB_* type for message boxes (MB_YESNO ...); for
// MessageDlg the TMsgDlgButtons bits.
struct TDialogRequest
{
    TDialogKind Kind = TDialogKind::MessageBox;
    AnsiString Caption;
    AnsiString Text;
    unsigned Flags = 0;
    TColor Color = clBlack;
    AnsiString Folder;     // folder dialogs: the folder shown first; file dialogs: InitialDir
    // File dialogs: the filter in the toolkit's form ("Text (*.txt);;All files (*)"), the
    // filter chosen first (0-based), the name proposed, and whether several may be chosen.
    AnsiString Filter;
    int FilterIndex = 0;
    AnsiString FileName;
    bool Multiple = false;
    // Choice dialogs: the entries offered (Text is the question above them).
    std::vector<AnsiString> Items;
    // Message boxes and MessageDlg: the buttons, left to right, as the dialog shows them.
    std::vector<TDialogButton> Buttons;
};

struct TDialogAnswer
{
    int Result = 0;        // IDOK, IDYES, mrNo ...; colours and folders: IDOK or IDCANCEL
    TColor Color = clBlack;
    AnsiString Folder;     // the folder chosen
    std::vector<AnsiString> Files; // file dialogs: the files chosen
    int FilterIndex = 0;           // file dialogs: the filter chosen (0-based)
    int Index = 0;                 // choice dialogs: the entry chosen (0-based)
};

// The buttons of a MessageBox or MessageDlg request, left to right (none for other kinds).
std::vector<TDialogButton> DialogButtons(const TDialogRequest& Request);

// Gives the caption a button shows in the program's language for its Polish caption ("&Tak",
// "&Nie", "Anuluj" ...).
typedef std::function<AnsiString(const AnsiString& Caption)> TButtonCaptionTranslator;
// Every dialog shown from now on translates its button captions with Translate; an empty one
// keeps them Polish. The program installs its translator at start and removes it at the end.
void SetDialogButtonCaptions(TButtonCaptionTranslator Translate);

// Asks for a folder (Caption is the dialog's text); true and Folder set when one was chosen.
bool SelectFolder(const AnsiString& Caption, AnsiString& Folder);

// Asks for a directory with the class library's directory dialog; true and Directory set when
// one was chosen. Options and HelpCtx change nothing here.
enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
typedef Set<TSelectDirOpt, sdAllowCreate, sdPrompt> TSelectDirOpts;
bool SelectDirectory(AnsiString& Directory, TSelectDirOpts Options, int HelpCtx);

// The filter of a file dialog ("Text files (*.txt)|*.txt|All files (*.*)|*.*") in the toolkit's
// form ("Text files (*.txt) (*.txt);;All files (*.*) (*)"); "*.*" matches every name.
AnsiString ToolkitFileFilter(const AnsiString& Filter);

class TDialogService
{
public:
    virtual ~TDialogService() = default;
    virtual TDialogAnswer Show(const TDialogRequest& Request) = 0;
};

// The service in use (the toolkit's dialogs unless a test installed another).
TDialogService* DialogService();
// Installs Service (null: the toolkit's dialogs again); returns the previous one.
TDialogService* SetDialogService(TDialogService* Service);

// Answers dialogs from a script and records every dialog shown. Dialogs with a single OK
// button (ShowMessage, MB_OK boxes, the exception display) take no answer; the others take
// the next scripted one, or their safe default (cancel, or "no") when the script has none;
// those are counted in Unanswered.
class TScriptedDialogs : public TDialogService
{
public:
    TScriptedDialogs();
    ~TScriptedDialogs() override;
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    // The next question is answered Result (IDYES, IDNO, IDOK, IDCANCEL, or mr* values).
    void Answer(int Result);
    // The next colour dialog picks Color / is cancelled.
    void AnswerColor(TColor Color);
    void CancelColor();
    // The next folder dialog picks Folder (cancel it with Answer(IDCANCEL)).
    void AnswerFolder(const AnsiString& Folder);
    // The next file dialog picks Files (cancel it with Answer(IDCANCEL)).
    void AnswerFiles(const std::vector<AnsiString>& Files, int FilterIndex = 0);
    // The next choice dialog picks entry Index (cancel it with Answer(IDCANCEL)).
    void AnswerChoice(int Index);
    // Runs while a dialog is "open" (to look at the program's state then).
    std::function<void(const TDialogRequest&)> OnShow;

    const std::vector<TDialogRequest>& Shown() const { return FShown; }
    int Unanswered() const { return FUnanswered; }
    int PendingAnswers() const { return static_cast<int>(FAnswers.size()); }

    TDialogAnswer Show(const TDialogRequest& Request) override;

private:
    std::deque<TDialogAnswer> FAnswers;
    std::vector<TDialogRequest> FShown;
    int FUnanswered = 0;
    TDialogService* FPrevious = nullptr;
};

// ---- Find and replace ----------------------------------------------------------------------

enum TFindOption { frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown,
                   frMatchCase, frDisableMatchCase, frDisableUpDown, frDisableWholeWord,
                   frReplace, frReplaceAll, frWholeWord, frShowHelp };
typedef Set<TFindOption, frDown, frShowHelp> TFindOptions;

class TForm;
class TEdit;
class TCheckBox;
class TRadioButton;
class TButton;
class TGroupBox;

// The modeless find dialog. Execute shows it (or brings it forward) and returns at once; the
// user's "find next" raises OnFind with frFindNext in Options, and closing it raises OnClose.
// Options follow the dialog's check boxes and direction buttons whenever an event is raised.
class TFindDialog : public TComponent
{
public:
    explicit TFindDialog(TComponent* AOwner);
    ~TFindDialog() override;

    bool Execute();
    void CloseDialog();
    // True while the dialog's window is shown.
    bool Showing() const;

    AnsiString FindText() const { return FFindText; }
    void SetFindText(const AnsiString& Value);
    TFindOptions Options() const { return FOptions; }
    void SetOptions(TFindOptions Value);
    // The window's top-left corner on the screen; a new one moves a shown window.
    TPoint Position() const;
    void SetPosition(const TPoint& Value);
    int Left() const { return Position().X; }
    int Top() const { return Position().Y; }
    // The window's rectangle on the screen (empty while it is not shown).
    TRect WindowRect() const;

    // The dialog's window and its controls (null until the first Execute).
    TForm* Window() const { return FWindow; }
    TEdit* FindEdit() const { return FFindEdit; }
    TButton* FindNextButton() const { return FFindNextButton; }
    TButton* CancelButton() const { return FCancelButton; }
    TCheckBox* WholeWordBox() const { return FWholeWordBox; }
    TCheckBox* MatchCaseBox() const { return FMatchCaseBox; }
    TRadioButton* UpButton() const { return FUpButton; }
    TRadioButton* DownButton() const { return FDownButton; }

    TNotifyEvent OnFind;
    TNotifyEvent OnClose;

protected:
    virtual bool IsReplace() const { return false; }
    // Builds the window and its controls; a replace dialog adds its own.
    virtual void CreateWindow();
    // Shows FOptions and the texts in the controls.
    virtual void UpdateControls();
    // Reads the controls into FOptions, with Action (frFindNext, frReplace, frReplaceAll) set
    // and the other two actions cleared.
    void ReadControls(TFindOption Action);
    virtual void EnableButtons();

    TForm* FWindow = nullptr;
    TEdit* FFindEdit = nullptr;
    TButton* FFindNextButton = nullptr;
    TButton* FCancelButton = nullptr;
    TCheckBox* FWholeWordBox = nullptr;
    TCheckBox* FMatchCaseBox = nullptr;
    TGroupBox* FDirectionBox = nullptr;
    TRadioButton* FUpButton = nullptr;
    TRadioButton* FDownButton = nullptr;
    TFindOptions FOptions{frDown};

private:
    void FindNextClick(TObject* Sender);
    void CancelClick(TObject* Sender);
    void FindEditChange(TObject* Sender);
    void WindowClose(TObject* Sender, TCloseAction& Action);

    AnsiString FFindText;
    TPoint FPosition{-1, -1};
};

// The modeless replace dialog: "replace" and "replace all" raise OnReplace with frReplace or
// frReplaceAll in Options. It has no direction buttons: its searches go down.
class TReplaceDialog : public TFindDialog
{
public:
    explicit TReplaceDialog(TComponent* AOwner);
    ~TReplaceDialog() override;

    AnsiString ReplaceText() const { return FReplaceText; }
    void SetReplaceText(const AnsiString& Value);

    TEdit* ReplaceEdit() const { return FReplaceEdit; }
    TButton* ReplaceButton() const { return FReplaceButton; }
    TButton* ReplaceAllButton() const { return FReplaceAllButton; }

    TNotifyEvent OnReplace;

protected:
    bool IsReplace() const override { return true; }
    void CreateWindow() override;
    void UpdateControls() override;
    void EnableButtons() override;

private:
    void ReplaceClick(TObject* Sender);
    void ReplaceEditChange(TObject* Sender);

    AnsiString FReplaceText;
    TEdit* FReplaceEdit = nullptr;
    TButton* FReplaceButton = nullptr;
    TButton* FReplaceAllButton = nullptr;
};

// ---- File dialogs ----------------------------------------------------------------------------

enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp,
                   ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist,
                   ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
                   ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
                   ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing };
typedef Set<TOpenOption, ofReadOnly, ofEnableSizing> TOpenOptions;
enum TFileEditStyle { fsEdit, fsComboBox };

// The open-file dialog. Execute returns true with FileName (and Files) set to the choice;
// false when cancelled, leaving both as they were.
class TOpenDialog : public TComponent
{
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;

    virtual bool Execute();

    AnsiString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const AnsiString& Value) { FDefaultExt = Value; }
    TFileEditStyle FileEditStyle() const { return FFileEditStyle; }
    void SetFileEditStyle(TFileEditStyle Value) { FFileEditStyle = Value; }
    AnsiString FileName() const { return FFileName; }
    void SetFileName(const AnsiString& Value) { FFileName = Value; }
    TStrings* Files() const { return FFiles.get(); }
    AnsiString Filter() const { return FFilter; }
    void SetFilter(const AnsiString& Value) { FFilter = Value; }
    // 1-based, as the class library counts.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    TStrings* HistoryList() const { return FHistoryList.get(); }
    void SetHistoryList(TStrings* Value) { FHistoryList->Assign(Value); }
    AnsiString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const AnsiString& Value) { FInitialDir = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    AnsiString Title() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }

protected:
    bool DoExecute(TDialogKind Kind, const AnsiString& DefaultTitle);

private:
    AnsiString FDefaultExt;
    TFileEditStyle FFileEditStyle = fsEdit;
    AnsiString FFileName;
    std::unique_ptr<TStringList> FFiles;
    AnsiString FFilter;
    int FFilterIndex = 1;
    std::unique_ptr<TStringList> FHistoryList;
    AnsiString FInitialDir;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    AnsiString FTitle;
    int FHelpContext = 0;
};

// The save-file dialog: one name; a name without extension gets DefaultExt.
class TSaveDialog : public TOpenDialog
{
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool Execute() override;
};

// The picture dialogs: the file dialogs with the picture formats as their default filter.
class TOpenPictureDialog : public TOpenDialog
{
public:
    explicit TOpenPictureDialog(TComponent* AOwner);
};

class TSavePictureDialog : public TSaveDialog
{
public:
    explicit TSavePictureDialog(TComponent* AOwner);
};
