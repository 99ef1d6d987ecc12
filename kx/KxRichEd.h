#pragma once

// The rich edit of the KX library: a multi-line memo with character and paragraph formats,
// Lines that are the text's paragraphs and stream plain text or RTF, and text search.

#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/RichEdit.h"

#include <memory>
#include <string>
#include <typeinfo>

class TKxCustomRichEdit;

// Always the third generation here: no older control library exists to choose.
extern Byte RichEditVersion;

enum TKxAttributeType { atDefaultText, atSelected, atWord };
enum TKxConsistentAttribute {
    caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected,
    caOffset, caHidden, caLink, caBackColor, caDisabled, caWeight, caSubscript, caRevAuthor
};
typedef Set<TKxConsistentAttribute, caBold, caRevAuthor> TKxConsistentAttributes;
// Scoped: ssNone is also a scroll style.
enum class TSubscriptStyle { ssNone, ssSubscript, ssSuperscript };
inline constexpr TSubscriptStyle ssSubscript = TSubscriptStyle::ssSubscript;
inline constexpr TSubscriptStyle ssSuperscript = TSubscriptStyle::ssSuperscript;
enum TUnderlineType { utNone, utSolid, utWord, utDouble, utDotted, utWave };
enum TKxNumbering {
    nsNone, nsBullet, nsArabicNumbers, nsLoCaseLetter, nsUpCaseLetter, nsLoCaseRoman,
    nsUpCaseRoman
};
enum TKxNumberingStyle { nsParenthesis, nsPeriod, nsEnclosed, nsSimple };
enum TParaAlignment { paLeftJustify, paRightJustify, paCenter, paJustify };
// Scoped: tsNone is also a tick style.
enum class TParaTableStyle { tsNone, tsTableRow, tsTableCellEnd, tsTableCell };
inline constexpr TParaTableStyle tsTableRow = TParaTableStyle::tsTableRow;
inline constexpr TParaTableStyle tsTableCellEnd = TParaTableStyle::tsTableCellEnd;
inline constexpr TParaTableStyle tsTableCell = TParaTableStyle::tsTableCell;
typedef int THeadingStyle;
enum TLineSpacingRule {
    lsSingle, lsOneAndHalf, lsDouble, lsSpecifiedOrMore, lsSpecified, lsMultiple
};
enum TRichStreamFormat { sfDefault, sfRichText, sfPlainText };
enum TRichStreamMode { smSelection, smPlainRtf, smNoObjects, smUnicode };
typedef Set<TRichStreamMode, smSelection, smUnicode> TRichStreamModes;
enum TUndoName { unUnknown, unTyping, unDelete, unDragDrop, unCut, unPaste };
enum TRichSearchType { stWholeWord, stMatchCase, stBackward, stSetSelection };
typedef Set<TRichSearchType, stWholeWord, stSetSelection> TRichSearchTypes;
enum TRichSelection { stText, stObject, stMultiChar, stMultiObject };
typedef Set<TRichSelection, stText, stMultiObject> TRichSelectionType;
enum TRichLangOption { rlAutoKeyboard, rlAutoFont, rlImeCancelComplete, rlImeAlwaysSendNotify };
typedef Set<TRichLangOption, rlAutoKeyboard, rlImeAlwaysSendNotify> TRichLangOptions;

// The character format of a range of the rich edit: every read asks the edit, every write
// sets only the attribute written.
class TKxTextAttributes : public TPersistent
{
public:
    TKxTextAttributes(TKxCustomRichEdit* RichEdit, TKxAttributeType AttributeType);

    void Assign(TPersistent* Source) override;
    void AssignFont(TFont* Font);

    int Charset() const { return Get().Charset; }
    void SetCharset(int Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TColor BackColor() const;
    void SetBackColor(TColor Value);
    AnsiString Name() const { return AnsiString(Get().Face); }
    void SetName(const AnsiString& Value);
    TFontStyles Style() const;
    void SetStyle(const TFontStyles& Value);
    TUnderlineType UnderlineType() const;
    void SetUnderlineType(TUnderlineType Value);
    int Offset() const { return Get().Offset / 20; }
    void SetOffset(int Value);
    int Size() const { return Get().Size / 20; }
    void SetSize(int Value);
    int Height() const;
    void SetHeight(int Value);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch Value);
    bool Protected() const { return Get().Protected; }
    void SetProtected(bool Value);
    bool Link() const { return !Get().Link.empty(); }
    void SetLink(bool Value);
    bool Hidden() const { return Get().Hidden; }
    void SetHidden(bool Value);
    TSubscriptStyle SubscriptStyle() const { return TSubscriptStyle(Get().Subscript); }
    void SetSubscriptStyle(TSubscriptStyle Value);
    bool Disabled() const { return Get().Disabled; }
    void SetDisabled(bool Value);
    int RevAuthorIndex() const { return Get().RevAuthor; }
    void SetRevAuthorIndex(int Value);
    TKxConsistentAttributes ConsistentAttributes() const;

protected:
    // A TFont takes Color, Name, Charset, Style, Size and Pitch.
    void AssignTo(TPersistent* Dest) override;

private:
    TRtfCharFormat Get(unsigned* Consistent = nullptr) const;
    void Apply(const TRtfCharFormat& Format, unsigned Mask);

    TKxCustomRichEdit* FRichEdit;
    TKxAttributeType FType;
};

// The paragraph format of the paragraphs the selection touches.
class TKxParaAttributes : public TPersistent
{
public:
    explicit TKxParaAttributes(TKxCustomRichEdit* RichEdit) : FRichEdit(RichEdit) {}

    void Assign(TPersistent* Source) override;

    // Outside left, right, centre and justify the alignment reads as left.
    TParaAlignment Alignment() const;
    void SetAlignment(TParaAlignment Value);
    TKxNumbering Numbering() const { return TKxNumbering(Get().Numbering); }
    // Numbering raises LeftIndent to 10 points; nsNone sets it to 0.
    void SetNumbering(TKxNumbering Value);
    TKxNumberingStyle NumberingStyle() const { return TKxNumberingStyle(Get().NumberingStyle); }
    void SetNumberingStyle(TKxNumberingStyle Value);
    int NumberingTab() const { return Get().NumberingTab / 20; }
    void SetNumberingTab(int Value);
    // The first line's indent from the margin, in points.
    int FirstIndent() const;
    void SetFirstIndent(int Value);
    // The following lines' indent relative to the first line, in points.
    int LeftIndent() const;
    void SetLeftIndent(int Value);
    int RightIndent() const { return Get().RightIndent / 20; }
    void SetRightIndent(int Value);
    int SpaceBefore() const { return Get().SpaceBefore / 20; }
    void SetSpaceBefore(int Value);
    int SpaceAfter() const { return Get().SpaceAfter / 20; }
    void SetSpaceAfter(int Value);
    int LineSpacing() const { return Get().LineSpacing / 20; }
    void SetLineSpacing(int Value);
    TLineSpacingRule LineSpacingRule() const { return TLineSpacingRule(Get().LineSpacingRule); }
    void SetLineSpacingRule(TLineSpacingRule Value);
    // Tab stops 0..31; a stop outside is ignored, and writing one counts every stop up to it.
    int Tab(int Index) const;
    void SetTab(int Index, int Value);
    int TabCount() const { return int(Get().Tabs.size()); }
    void SetTabCount(int Value);
    THeadingStyle HeadingStyle() const { return Get().HeadingStyle; }
    void SetHeadingStyle(THeadingStyle Value);
    TParaTableStyle TableStyle() const;
    void SetTableStyle(TParaTableStyle Value);

private:
    TRtfParaFormat Get() const;
    void Apply(const TRtfParaFormat& Format);

    TKxCustomRichEdit* FRichEdit;
};

// Moves a stream's bytes between the OEM code page (852) and Windows-1250.
class TOEMConversion : public TConversion
{
public:
    int ConvertReadStream(TStream* Stream, char* Buffer, int BufSize) override;
    int ConvertWriteStream(TStream* Stream, const char* Buffer, int BufSize) override;
};

// The bytes a stream load or save moves per call of the converter.
extern int RichEditStreamChunk;

// The rich edit's Lines: its paragraphs. A text ending in a paragraph break does not count
// an empty last line. Index errors do nothing. The lines an update (BeginUpdate, CommaText,
// Text) changes are laid out and reported as one change when it ends.
class TRichEditStrings : public TStrings
{
public:
    explicit TRichEditStrings(TKxCustomRichEdit* RichEdit);
    ~TRichEditStrings() override;

    void AddStrings(TStrings* Strings) override;
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;
    // The format comes from the file's extension: "txt" plain, "rtf" rich.
    void LoadFromFile(const AnsiString& FileName) override;
    void SaveToFile(const AnsiString& FileName) override;
    // Loads rich text or plain text; what fails to load in one form is tried in the other.
    // EOutOfResources "Failed to Load Stream" when neither loads.
    void LoadFromStream(TStream* Stream);
    // EOutOfResources "Failed to Save Stream" when the converter fails.
    void SaveToStream(TStream* Stream);

    TRichStreamFormat Format() const { return FFormat; }
    void SetFormat(TRichStreamFormat Value) { FFormat = Value; }
    TRichStreamModes Mode() const { return FMode; }
    void SetMode(const TRichStreamModes& Value) { FMode = Value; }

protected:
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    void SetTextStr(const AnsiString& Value) override;
    void SetUpdateState(bool Updating) override;

private:
    // Runs Action with the format and converter registered for the file's extension.
    template <typename F> void WithFileFormat(const AnsiString& FileName, F Action);
    bool PlainType(bool Saving) const;
    bool StreamIn(TStream* Stream, TConversion* Converter, bool Plain);
    void ReplaceLines(int Start, int End, const AnsiString& Text);

    TKxCustomRichEdit* FRichEdit;
    TRichStreamFormat FFormat = sfDefault;
    TRichStreamModes FMode;
    std::unique_ptr<TConversion> FConverter;
};

typedef TMethodPtr<void(TObject* Sender, const AnsiString& FindText)> TRichEditFindErrorEvent;
typedef TMethodPtr<void(TObject* Sender, TFindDialog* Dialog)> TRichEditFindCloseEvent;
typedef TMethodPtr<void(TObject* Sender, const AnsiString& URLText, TMouseButton Button)>
    TRichEditURLClickEvent;
typedef TMethodPtr<void(TObject* Sender, int StartPos, int EndPos, bool& AllowChange)>
    TRichEditProtectChange;
// Message: the edit asked for (WM_CHAR, WM_KEYDOWN, WM_CUT, WM_PASTE, WM_LBUTTONUP for a drop,
// EM_REPLACESEL for a replacement).
typedef TMethodPtr<void(TObject* Sender, TMessage& Message, int StartPos, int EndPos,
                        bool& AllowChange)>
    TRichEditProtectChangeEx;
typedef TMethodPtr<void(TObject* Sender, const TRect& Rect)> TRichEditResizeEvent;
typedef TMethodPtr<void(TObject* Sender, int NumObjects, int NumChars, bool& SaveClipboard)>
    TRichEditSaveClipboard;

// A converter class: makes converters of its kind.
struct TConversionClass
{
    const std::type_info* Type = nullptr;
    std::unique_ptr<TConversion> (*Create)() = nullptr;
};

template <class T> TConversionClass ConversionClassOf()
{
    return {&typeid(T), [] { return std::unique_ptr<TConversion>(std::make_unique<T>()); }};
}

class TKxCustomRichEdit : public TRichMemo
{
public:
    explicit TKxCustomRichEdit(TComponent* AOwner);
    ~TKxCustomRichEdit() override;

    TRichEditStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    TKxTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
    TKxTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
    TKxTextAttributes* WordAttributes() const { return FWordAttributes.get(); }
    TKxParaAttributes* Paragraph() const { return FParagraph.get(); }
    void SetSelAttributes(TKxTextAttributes* Value) { FSelAttributes->Assign(Value); }
    void SetDefAttributes(TKxTextAttributes* Value) { FDefAttributes->Assign(Value); }
    void SetWordAttributes(TKxTextAttributes* Value) { FWordAttributes->Assign(Value); }

    bool PlainText() const { return FPlainText; }
    // Switching keeps the text; switching to plain text drops its formats.
    virtual void SetPlainText(bool Value);
    TRichStreamFormat StreamFormat() const { return FLines->Format(); }
    void SetStreamFormat(TRichStreamFormat Value) { FLines->SetFormat(Value); }
    TRichStreamModes StreamMode() const { return FLines->Mode(); }
    void SetStreamMode(const TRichStreamModes& Value) { FLines->SetMode(Value); }
    bool AutoURLDetect() const { return AutoUrlDetect(); }
    void SetAutoURLDetect(bool Value) { SetAutoUrlDetect(Value); }
    // False keeps the scroll bars shown, disabled, while the text needs none.
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool Value);
    // A margin at the left in which a click selects the line, a double click the paragraph.
    bool SelectionBar() const { return FSelectionBar; }
    void SetSelectionBar(bool Value);
    // A mouse drag out of its first word selects whole words.
    bool WordSelection() const { return AutoWordSelection(); }
    void SetWordSelection(bool Value) { SetAutoWordSelection(Value); }
    // Kept for the caller: which keyboard and font to use for each input language, and how
    // an input method ends, are the desktop's own.
    TRichLangOptions LangOptions() const { return FLangOptions; }
    void SetLangOptions(const TRichLangOptions& Value) { FLangOptions = Value; }
    int UndoLimit() const { return FUndoLimit; }
    // 0 switches undo off (and empties it); any other limit keeps every step.
    void SetUndoLimit(int Value);
    int ScreenPixelsPerInch() const { return FScreenLogPixels; }
    // The converter class of streams loaded or saved without a registered one.
    TConversionClass DefaultConverter() const { return FDefaultConverter; }
    void SetDefaultConverter(TConversionClass Value) { FDefaultConverter = Value; }

    // Empties the text; Modified becomes false.
    void Clear();
    // Files with this extension (lower case, no dot) load and save through ConversionClass,
    // as plain text or rich text; the latest registration of an extension counts.
    static void RegisterConversionFormat(TConversionClass ConversionClass,
                                         const AnsiString& FileExtension, bool PlainText);
    bool GetCanRedo() const { return CanRedo(); }
    bool GetCanPaste() const { return CanPaste(); }
    // What the next undo or redo would take back: from the record of the edits made here.
    TUndoName GetUndoName() const { return TUndoName(UndoKind()); }
    TUndoName GetRedoName() const { return TUndoName(RedoKind()); }
    // Offers the clipboard's "Rich Text Format" and "Unformatted text", those it holds, and
    // pastes the one chosen; true when one was chosen.
    bool PasteSpecialDialog();
    // No embedded objects exist here: the object dialogs show nothing and give false, and
    // there are no objects to close.
    bool InsertObjectDialog() { return false; }
    bool ObjectPropertiesDialog() { return false; }
    void CloseObjects() {}
    // Takes the focus when it can, for Active.
    void SetUIActive(bool Active);
    bool AllowObjects() const { return FAllowObjects; }
    void SetAllowObjects(bool Value) { FAllowObjects = Value; }
    bool AllowInPlace() const { return FAllowInPlace; }
    void SetAllowInPlace(bool Value) { FAllowInPlace = Value; }
    bool AutoVerbMenu() const { return FAutoVerbMenu; }
    void SetAutoVerbMenu(bool Value) { FAutoVerbMenu = Value; }
    AnsiString Title() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    // Pops up on a right click (or the menu key) when its AutoPopup is on.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // Prints the whole text as one job titled Caption, on PageRect of each page (printer
    // pixels; empty: the whole printable page).
    virtual void Print(const AnsiString& Caption);
    TRect PageRect() const { return FPageRect; }
    void SetPageRect(const TRect& Value) { FPageRect = Value; }
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    AnsiString SelText() const;
    // Copies at most BufSize - 1 selected characters and a terminating NUL; the count copied.
    int GetSelTextBuf(char* Buffer, int BufSize) const;
    // "" when EndPos <= StartPos.
    AnsiString GetTextRange(int StartPos, int EndPos) const { return TextRange(StartPos, EndPos); }
    int LineFromChar(int CharIndex) const { return ParagraphFromChar(CharIndex); }
    // -1 for a line that does not exist.
    int GetLineIndex(int Line) const { return ParagraphStart(Line); }
    // The length of the line that holds CharIndex.
    int GetLineLength(int CharIndex) const { return ParagraphLength(LineFromChar(CharIndex)); }
    // Searches StartPos..StartPos + |Length| forward, or backward from StartPos down to
    // StartPos - |Length| + 1; the position found or -1. An empty SearchStr finds nothing.
    int FindText(const AnsiString& SearchStr, int StartPos, int Length,
                 const TRichSearchTypes& Options);
    // The top-left corner of the character at CharIndex in client coordinates; (0, 0) while
    // the edit has no window.
    TPoint GetCharPos(int CharIndex) const;
    // The selection start as (column, line); lines are paragraphs.
    TPoint GetCaretPos() const;
    // [] for an empty selection, stText for one character, with stMultiChar for more.
    TRichSelectionType GetSelectionType() const;
    // The word at or just before the selection start, without blanks around it.
    AnsiString WordAtCursor() const;

    // Show the modeless find or replace dialog (made on first use, owned by the edit); a
    // non-empty SearchStr or ReplaceStr becomes the dialog's text.
    TFindDialog* FindDialog(const AnsiString& SearchStr);
    TReplaceDialog* ReplaceDialog(const AnsiString& SearchStr, const AnsiString& ReplaceStr);
    // Repeats the last dialog search from the selection on; false when nothing is found or
    // there is no search to repeat.
    bool FindNext();
    bool GetCanFindNext() const;

    TNotifyEvent OnSelectionChange;
    TRichEditFindErrorEvent OnTextNotFound;
    TRichEditFindCloseEvent OnCloseFindDialog;
    // A link was clicked: the button went down and up on the same link.
    TRichEditURLClickEvent OnURLClick;
    TRichEditProtectChange OnProtectChange;
    // Asked instead of OnProtectChange when assigned.
    TRichEditProtectChangeEx OnProtectChangeEx;
    // The text's laid-out size changed; Rect would show it whole.
    TRichEditResizeEvent OnResizeRequest;
    // The edit is freed, alone or with its form, while the clipboard holds its text:
    // SaveClipboard false empties the clipboard.
    TRichEditSaveClipboard OnSaveClipboard;

protected:
    friend class TRichEditStrings;
    void RichTextChanged() override;
    void RichSelectionChanged() override;
    void CMFontChanged(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    virtual void SelectionChange();
    // A change of protected text is refused unless OnProtectChangeEx, or else
    // OnProtectChange, allows it.
    bool ProtectChange(const TMessage& Message, int StartPos, int EndPos) override;
    void RequestSize(const TRect& Rect) override;
    virtual bool SaveClipboard(int NumObj, int NumChars);
    void BeforeDestruction() override;
    // The menu a right click shows: the popup menu (no object verbs exist here).
    virtual TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_CONTEXTMENU, WMContextMenu)
    END_MESSAGE_MAP(TRichMemo)

    void WMContextMenu(TMessage& Message);
    void LinkMouse(Cardinal Msg, int StartPos, int EndPos) override;
    virtual void URLClick(const AnsiString& URLText, TMouseButton Button);
    virtual void TextNotFound(TFindDialog* Dialog);
    virtual void CloseFindDialog(TFindDialog* Dialog);

private:
    // The first hit of Want (upper-cased unless matching case) that starts in From..To, in
    // the direction Options give; -1 when there is none.
    int FindIn(const std::u32string& Want, int From, int To,
               const TRichSearchTypes& Options) const;
    // Asks SaveClipboard, once, when the clipboard holds this edit's text as the edit goes.
    void AskSaveClipboard();
    // Searches for the dialog's text from the selection in the dialog's direction and selects
    // what it finds.
    bool FindEditText(TFindDialog* Dialog, bool AdjustPos, bool Events);
    void SetupFindDialog(TFindDialog* Dialog, const AnsiString& SearchStr,
                         const AnsiString& ReplaceStr);
    // Moves a dialog that covers the selection out of its way.
    void AdjustFindDialogPosition(TFindDialog* Dialog);
    // Whether the selection is exactly a hit of the dialog's search under its options.
    bool SelectionIsHit(TFindDialog* Dialog);
    // Puts Text in place of the selection and selects it; false when the edit refuses (read
    // only, protected, longer than MaxLength).
    bool ReplaceFoundText(const AnsiString& Text);
    void FindDialogFind(TObject* Sender);
    void FindDialogClose(TObject* Sender);
    void ReplaceDialogReplace(TObject* Sender);

    std::unique_ptr<TKxTextAttributes> FSelAttributes;
    std::unique_ptr<TKxTextAttributes> FDefAttributes;
    std::unique_ptr<TKxTextAttributes> FWordAttributes;
    std::unique_ptr<TKxParaAttributes> FParagraph;
    std::unique_ptr<TRichEditStrings> FLines;
    int FScreenLogPixels = 96;
    TRect FPageRect;
    int FUndoLimit = 100;
    TConversionClass FDefaultConverter = ConversionClassOf<TConversion>();
    bool FPlainText = false;
    bool FAllowObjects = true;
    bool FAllowInPlace = true;
    bool FAutoVerbMenu = true;
    AnsiString FTitle;
    TPopupMenu* FPopupMenu = nullptr;
    bool FLinesUpdating = false;
    bool FHideScrollBars = true;
    bool FSelectionBar = true;
    TRichLangOptions FLangOptions{rlAutoFont};
    bool FClipboardAsked = false;             // SaveClipboard is asked once, as the edit goes
    TFindDialog* FFindDialog = nullptr;       // owned as components of the edit
    TReplaceDialog* FReplaceDialog = nullptr;
    TFindDialog* FLastFindDialog = nullptr;   // the dialog FindNext repeats
    int FClickStart = -1;                      // the link the last button went down on
    int FClickEnd = -1;
    TMouseButton FClickButton = mbLeft;
};

class TKxRichEdit : public TKxCustomRichEdit
{
public:
    explicit TKxRichEdit(TComponent* AOwner) : TKxCustomRichEdit(AOwner) {}
};
