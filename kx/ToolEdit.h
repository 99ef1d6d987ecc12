#pragma once

// Edits with a button inside their right edge: the combo edit, whose button may drop a popup
// window down under the text, and the date edit, which edits one date under a mask built from
// the date order and drops a month calendar down (or opens the date dialog).

#include "kx/Dateutil.h"
#include "kx/KXCtrls.h"
#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <memory>

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TPopupAlign { epaRight, epaLeft };
typedef int TNumGlyphs; // 1..4

class EComboEditError : public Exception
{
public:
    using Exception::Exception;
};

class TCustomComboEdit;

typedef TMethodPtr<void(TObject* Sender, bool Accept)> TCloseUpEvent;

// A window that drops down under its editor. It shows above the form without taking the focus
// from the editor; a left-button release closes it, accepting when the release lies inside.
// Descendants supply the value exchanged with the editor.
class TPopupWindow : public TCustomControl
{
public:
    // AOwner is the editor; the popup is its child and hidden.
    explicit TPopupWindow(TComponent* AOwner);
    ~TPopupWindow() override;

    virtual Variant GetValue() = 0;
    virtual void SetValue(const Variant& Value) = 0;
    // Raises OnCloseUp.
    virtual void CloseUp(bool Accept);
    virtual AnsiString GetPopupText() { return AnsiString(); }

    // Shows the popup with its top-left corner at the screen point Origin.
    void Show(const TPoint& Origin);
    void Hide();
    // Repaints the editor's text area at once.
    void InvalidateEditor();
    TWinControl* Editor() const { return FEditor; }

    TCloseUpEvent OnCloseUp;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;

private:
    void PopupMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    TWinControl* FEditor = nullptr;
};

// The button inside a combo edit. The press that closes the owner's popup does not open it
// again.
class TEditButton : public TKxSpeedButton
{
public:
    explicit TEditButton(TComponent* AOwner);

    void Click() override;
    void Paint() override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FNoAction = false;
};

// Where a popup of PopupWidth x PopupHeight goes for an edit whose top-left corner is at the
// screen point EditOrigin: under the edit, or above it when it would pass the screen's bottom
// (never above the screen's top); right-aligned with the edit (epaRight) or left-aligned
// (epaLeft) when that fits, and always within the screen's width.
TPoint PopupOrigin(const TPoint& EditOrigin, int EditWidth, int EditHeight, int PopupWidth,
                   int PopupHeight, int ScreenWidth, int ScreenHeight, TPopupAlign Align);

class TCustomComboEdit : public TCustomMaskEdit
{
public:
    explicit TCustomComboEdit(TComponent* AOwner);
    ~TCustomComboEdit() override;
    void BeforeDestruction() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Alt+Down by default.
    TShortCut ClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut Value) { FClickKey = Value; }
    bool DirectInput() const { return FDirectInput; }
    void SetDirectInput(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TPopupAlign PopupAlign() const { return FPopupAlign; }
    void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
    TGlyphKind GlyphKind() const { return FGlyphKind; }
    void SetGlyphKind(TGlyphKind Value);
    TBitmap* Glyph() const { return FButton->Glyph(); }
    // Makes the kind gkCustom.
    void SetGlyph(TBitmap* Value);
    TNumGlyphs NumGlyphs() const { return FButton->NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value);
    int ButtonWidth() const { return FButton->Width(); }
    // The button shows only for widths above 1.
    void SetButtonWidth(int Value);
    AnsiString ButtonHint() const { return FButton->Hint(); }
    void SetButtonHint(const AnsiString& Value) { FButton->SetHint(Value); }

    // What a click on the button does (unless read-only).
    void DoClick() { EditButtonClick(this); }
    // Highlights all text (only with DirectInput).
    void SelectAll();
    bool PopupVisible() const { return FPopup && FPopupVisible; }
    TEditButton* Button() const { return FButton; }
    // Builds a popup that waits for its first use.
    TPopupWindow* Popup();
    // The natural button width: not stored when ButtonWidth equals it.
    int NaturalButtonWidth() const;

    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    // The popup closes (from its own close-up or the edit's keys and focus).
    void PopupCloseUp(TObject* Sender, bool Accept);

    TNotifyEvent OnButtonClick;

protected:
    friend class TEditButton;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Change() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;
    // A design's size comes while loading, when resizing keeps the button where it was.
    void Loaded() override;

    virtual bool EditCanModify() const { return !FReadOnly; }
    // The bitmap of gkDefault (null here); DestroyNeeded tells whether the caller frees it.
    virtual TBitmap* GetDefaultBitmap(bool& DestroyNeeded);
    virtual void PopupDropDown(bool DisableEdit);
    virtual void ShowPopup(const TPoint& Origin);
    virtual void HidePopup();
    virtual bool AcceptPopup(Variant& Value);
    virtual void AcceptValue(const Variant& Value);
    virtual void SetPopupValue(const Variant& Value);
    virtual Variant GetPopupValue();
    virtual void PopupChange() {}
    virtual bool GetReadOnly() const { return FReadOnly; }
    virtual void ButtonClick();
    void EditButtonClick(TObject* Sender);
    // The descendant's popup (owned by the descendant); null closes none.
    void SetPopup(TPopupWindow* Value) { FPopup = Value; }
    // Whether the edit drops a popup down, built or not yet.
    virtual bool HasPopup() const { return FPopup != nullptr; }
    // A descendant that defers its popup builds it here.
    virtual void BuildPopup() {}
    // The popup-visible flag from the popup's own visibility.
    void UpdatePopupVisible();
    // Enter and Esc are the edit's keys, not the form's (a multi-line edit window's answer).
    unsigned DialogCode() const override;
    TPopupWindow* FPopup = nullptr;
    Byte FDefNumGlyphs = 1;
    bool FAlwaysEnable = false;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode)
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged)
        VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter)
        VCL_MESSAGE_HANDLER(CM_EXIT, CMExit)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMSetFocus)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus)
        VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste)
        VCL_MESSAGE_HANDLER(WM_CUT, WMPaste)
    END_MESSAGE_MAP(TCustomMaskEdit)

private:
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMCancelMode(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMPaste(TMessage& Message);
    void UpdateBtnBounds();
    void SetEditRect();
    // The window's own read-only state: ReadOnly, no DirectInput, or a popup that disables it.
    void ApplyWindowReadOnly(bool PopupDisables = false);
    void RecreateGlyph();
    int MinHeight() const;
    bool OwnsControl(TControl* Control) const;

    TEditButton* FButton = nullptr;
    TWinControl* FBtnControl = nullptr;
    TShortCut FClickKey = 32808;
    bool FReadOnly = false;
    bool FDirectInput = true;
    TAlignment FAlignment = taLeftJustify;
    bool FPopupVisible = false;
    bool FFocused = false;
    TPopupAlign FPopupAlign = epaRight;
    TGlyphKind FGlyphKind = gkCustom;
    bool FCreating = true;
};

class TComboEdit : public TCustomComboEdit
{
public:
    explicit TComboEdit(TComponent* AOwner) : TCustomComboEdit(AOwner) {}
};

// ---- File and directory edits -----------------------------------------------------------------

typedef TMethodPtr<void(TObject* Sender, AnsiString& Name, bool& Action)> TExecOpenDialogEvent;

inline constexpr const char* SBrowse = "Browse";
inline constexpr const char* SDefaultFilter = "All files (*.*)|*.*";
inline constexpr const char* SInvalidFileName = "Invalid file name - %s";

// A combo edit for paths: its button opens a dialog between OnBeforeDialog and OnAfterDialog,
// and with AcceptFiles it takes files dropped from the desktop.
class TFileDirEdit : public TCustomComboEdit
{
public:
    explicit TFileDirEdit(TComponent* AOwner);
    ~TFileDirEdit() override;

    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool Value);
    virtual AnsiString LongName() = 0;
    virtual AnsiString ShortName() = 0;

    TNotifyEvent OnDropFiles;
    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;

protected:
    void CreateHandle() override;
    void DestroyWindowHandle() override;
    TBitmap* GetDefaultBitmap(bool& DestroyNeeded) override;
    virtual void ReceptFileDir(const AnsiString& AFileName) = 0;
    virtual void ClearFileList() {}
    virtual void DoBeforeDialog(AnsiString& FileName, bool& Action);
    virtual void DoAfterDialog(AnsiString& FileName, bool& Action);

    bool FMultipleDirs = false;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_DROPFILES, WMDropFiles)
    END_MESSAGE_MAP(TCustomComboEdit)

private:
    void WMDropFiles(TMessage& Message);

    bool FAcceptFiles = false;
};

enum TFileDialogKind { dkOpen, dkSave, dkOpenPicture, dkSavePicture };

class TFilenameEdit : public TFileDirEdit
{
public:
    explicit TFilenameEdit(TComponent* AOwner);
    ~TFilenameEdit() override;

    TFileDialogKind DialogKind() const { return FDialogKind; }
    void SetDialogKind(TFileDialogKind Value);
    AnsiString DefaultExt() const { return FDialog->DefaultExt(); }
    void SetDefaultExt(const AnsiString& Value) { FDialog->SetDefaultExt(Value); }
    TFileEditStyle FileEditStyle() const { return FDialog->FileEditStyle(); }
    void SetFileEditStyle(TFileEditStyle Value) { FDialog->SetFileEditStyle(Value); }
    // The text's file name (quotes taken off).
    AnsiString FileName() const;
    // Raises EComboEditError for a name that is not valid; a name with a blank is shown quoted.
    void SetFileName(const AnsiString& Value);
    AnsiString Filter() const { return FDialog->Filter(); }
    void SetFilter(const AnsiString& Value) { FDialog->SetFilter(Value); }
    int FilterIndex() const { return FDialog->FilterIndex(); }
    void SetFilterIndex(int Value) { FDialog->SetFilterIndex(Value); }
    AnsiString InitialDir() const { return FDialog->InitialDir(); }
    void SetInitialDir(const AnsiString& Value) { FDialog->SetInitialDir(Value); }
    TStrings* HistoryList() const { return FDialog->HistoryList(); }
    void SetHistoryList(TStrings* Value) { FDialog->SetHistoryList(Value); }
    TOpenOptions DialogOptions() const { return FDialog->Options(); }
    // ofAllowMultiSelect lets drops fill DialogFiles; without it the list is cleared.
    void SetDialogOptions(TOpenOptions Value);
    AnsiString DialogTitle() const { return FDialog->Title(); }
    void SetDialogTitle(const AnsiString& Value) { FDialog->SetTitle(Value); }
    TStrings* DialogFiles() const { return FDialog->Files(); }
    TOpenDialog* Dialog() const { return FDialog.get(); }

    AnsiString LongName() override;
    AnsiString ShortName() override;

protected:
    void ButtonClick() override;
    void ReceptFileDir(const AnsiString& AFileName) override;
    void ClearFileList() override;

private:
    void CreateEditDialog();

    TFileDialogKind FDialogKind = dkOpen;
    std::unique_ptr<TOpenDialog> FDialog;
};

enum TDirDialogKind { dkVCL, dkWin32 };

class TDirectoryEdit : public TFileDirEdit
{
public:
    explicit TDirectoryEdit(TComponent* AOwner);

    TDirDialogKind DialogKind() const { return FDialogKind; }
    void SetDialogKind(TDirDialogKind Value) { FDialogKind = Value; }
    AnsiString DialogText() const { return FDialogText; }
    void SetDialogText(const AnsiString& Value) { FDialogText = Value; }
    TSelectDirOpts DialogOptions() const { return FOptions; }
    void SetDialogOptions(TSelectDirOpts Value) { FOptions = Value; }
    AnsiString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const AnsiString& Value) { FInitialDir = Value; }
    // With MultipleDirs the text holds several directories separated by ";".
    bool MultipleDirs() const { return FMultipleDirs; }
    void SetMultipleDirs(bool Value) { FMultipleDirs = Value; }

    AnsiString LongName() override;
    AnsiString ShortName() override;

protected:
    void ButtonClick() override;
    void ReceptFileDir(const AnsiString& AFileName) override;

private:
    AnsiString ConvertedName();

    TDirDialogKind FDialogKind = dkVCL;
    AnsiString FDialogText;
    TSelectDirOpts FOptions;
    AnsiString FInitialDir;
};

// ---- Date edit ------------------------------------------------------------------------------

enum TCalendarStyle { csPopup, csDialog };
enum TYearDigits { dyDefault, dyFour, dyTwo };
typedef TMethodPtr<void(TObject* Sender, TDateTime& ADate, bool& Action)> TExecDateDialog;

inline constexpr const char* SDateDlgTitle = "Select a Date";

class TCustomDateEdit : public TCustomComboEdit
{
public:
    explicit TCustomDateEdit(TComponent* AOwner);
    ~TCustomDateEdit() override;
    void BeforeDestruction() override;

    // The text read in DateFormat; the default (NullDate, or today with DefaultToday) for a
    // text that is not a date, or holds nothing but blanks and separators.
    TDateTime GetDate();
    TDateTime Date() { return GetDate(); }
    // NullDate or an invalid date writes the default (an empty text, or today with
    // DefaultToday). Modified tells whether the date read back changed.
    void SetDate(TDateTime Value);
    // Raises EConvertError "'<text>' is not a valid date" for a text that holds something but
    // does not read as a date; the edit takes the focus back.
    void CheckValidDate();
    AnsiString GetDateMask() const;
    // Rebuilds format and mask for the date order and year digits and keeps the date.
    virtual void UpdateMask();
    // At most 10 characters, "/" standing for the date separator ("YYYY/MM/DD").
    AnsiString DateFormat() const { return FDateFormat; }
    // True when Text holds something besides blanks, separators and BlanksChar.
    bool TextStored() const { return HoldsDate(Text()); }

    char BlanksChar() const { return FBlanksChar; }
    // Below blank is stored as blank.
    void SetBlanksChar(char Value);
    TStrings* CalendarHints() const { return FCalendarHints.get(); }
    void SetCalendarHints(TStrings* Value);
    bool CheckOnExit() const { return FCheckOnExit; }
    void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }
    bool DefaultToday() const { return FDefaultToday; }
    void SetDefaultToday(bool Value) { FDefaultToday = Value; }
    AnsiString DialogTitle() const { return FTitle; }
    void SetDialogTitle(const AnsiString& Value) { FTitle = Value; }
    TColor PopupColor() const;
    void SetPopupColor(TColor Value);
    TCalendarStyle CalendarStyle() const { return HasPopup() ? csPopup : csDialog; }
    void SetCalendarStyle(TCalendarStyle Value);
    TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName Value);
    TDaysOfWeek Weekends() const { return FWeekends; }
    void SetWeekends(const TDaysOfWeek& Value);
    TColor WeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(TColor Value);
    TYearDigits YearDigits() const { return FYearDigits; }
    void SetYearDigits(TYearDigits Value);

    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    TExecDateDialog OnAcceptDate;

protected:
    void CreateWindowHandle(const TCreateParams& Params) override;
    void Change() override;
    TBitmap* GetDefaultBitmap(bool& DestroyNeeded) override;
    bool AcceptPopup(Variant& Value) override;
    void AcceptValue(const Variant& Value) override;
    void SetPopupValue(const Variant& Value) override;
    void ButtonClick() override;
    virtual void ApplyDate(TDateTime Value);
    bool HasPopup() const override;
    void BuildPopup() override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_EXIT, CMExit)
    END_MESSAGE_MAP(TCustomComboEdit)

private:
    void CMExit(TMessage& Message);
    bool HoldsDate(const AnsiString& Value) const;
    bool FourDigitYear() const;
    void UpdateFormat();
    void UpdatePopup();
    // The calendar costs more to build than the whole edit: it is made on its first use.
    void DeferPopup();
    void CreatePopup();
    void FreePopup();
    void CalendarHintsChanged(TObject* Sender);
    TDateTime DefaultDate() const;

    AnsiString FTitle = SDateDlgTitle;
    bool FDefaultToday = false;
    TColor FPopupColor = clBtnFace;
    // The factory of the deferred popup, and the edit's ShowHint when it was deferred (what
    // the popup takes over from its editor).
    TPopupWindow* (*FPopupFactory)(TComponent* AOwner) = nullptr;
    bool FPopupShowHint = false;
    bool FCheckOnExit = false;
    char FBlanksChar = ' ';
    std::unique_ptr<TStringList> FCalendarHints;
    TDayOfWeekName FStartOfWeek = Mon;
    TDaysOfWeek FWeekends{Sun};
    TColor FWeekendColor = TColor(255);
    TYearDigits FYearDigits = dyDefault;
    AnsiString FDateFormat;
    bool FFormatting = false;
    bool FStepped = false; // the keypad's + or - acted on its key-down; its character is dropped
};

class TDateEdit : public TCustomDateEdit
{
public:
    explicit TDateEdit(TComponent* AOwner);
};

// Rebuilds the mask and format of every date edit of every form (after FormatSettings changed).
void DateFormatChanged();

namespace ToolEdit {

// The date edit's calendar services (the popup calendar unit installs them): making the
// drop-down calendar for an editor, passing it the week settings, and the modal date dialog.
struct TCalendarServices
{
    TPopupWindow* (*CreatePopupCalendar)(TComponent* AOwner) = nullptr;
    void (*SetupPopupCalendar)(TPopupWindow* Popup, TDayOfWeekName StartOfWeek,
                               const TDaysOfWeek& Weekends, TColor WeekendColor,
                               TStrings* Hints, bool FourDigitYear) = nullptr;
    bool (*SelectDate)(TDateTime& Date, const AnsiString& Caption, TDayOfWeekName StartOfWeek,
                       const TDaysOfWeek& Weekends, TColor WeekendColor,
                       TStrings* Hints) = nullptr;
};
void SetCalendarServices(const TCalendarServices& Services);
TCalendarServices GetCalendarServices();

} // namespace ToolEdit
