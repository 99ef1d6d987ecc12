#pragma once

// The class library's standard controls: labels, static texts, group boxes, push buttons,
// check boxes, radio buttons, edits, memos, combo boxes and list boxes.
//
// Events fire as the class library fires them: OnChange of an edit on every change of its
// text (programmatic ones too), OnChange of a combo box only for the user's changes, OnClick of
// a list box only for the user's selection, OnClick of a check box whenever its state really
// changes (setting Checked by code too) and of a radio button whenever it becomes checked.

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/System.h"

#include <vector>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TLeftRight { lrLeftJustify = taLeftJustify, lrRightJustify = taRightJustify };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed,
                      csOwnerDrawVariable };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Same type as the forms' modal result (0 = none).
typedef int TModalResult;

// ---- Labels ---------------------------------------------------------------------------------

// A text painted on its parent. With AutoSize the label takes the size of its text (a label
// aligned right keeps its right edge); "&x" underlines x unless ShowAccelChar is false.
class TCustomLabel : public TGraphicControl
{
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

    void Paint() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    // Sizes the label to its text (AutoSize).
    virtual void AdjustBounds();
    // DrawText flags of the label's settings.
    unsigned DrawTextFlags() const;
    // The text as drawn: an empty caption measures as one blank.
    AnsiString LabelText() const;
    void DoDrawText(TRect& Rect, unsigned Flags);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMTextChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMDialogChar(TMessage& Message);

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel
{
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// A windowed text with an optional border; AutoSize as the label's.
class TCustomStaticText : public TWinControl
{
public:
    explicit TCustomStaticText(TComponent* AOwner);
    ~TCustomStaticText() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TStaticBorderStyle Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

protected:
    void PaintControl() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    void AdjustBounds();
    int BorderInset() const;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
    END_MESSAGE_MAP(TWinControl)

private:
    void CMTextChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMDialogChar(TMessage& Message);

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TStaticBorderStyle FBorderStyle = sbsNone;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

class TStaticText : public TCustomStaticText
{
public:
    explicit TStaticText(TComponent* AOwner) : TCustomStaticText(AOwner) {}
};

// ---- Group box ------------------------------------------------------------------------------

// An etched frame with the caption in its top edge; holds other controls.
class TCustomGroupBox : public TCustomControl
{
public:
    explicit TCustomGroupBox(TComponent* AOwner);
    ~TCustomGroupBox() override;

    void Paint() override;

protected:
    void AdjustClientRect(TRect& Rect) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    void CMTextChanged(TMessage& Message);
};

class TGroupBox : public TCustomGroupBox
{
public:
    explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// ---- Buttons --------------------------------------------------------------------------------

// Window style of an owner-drawn button (CreateParams): the button then paints nothing itself
// and sends CN_DRAWITEM with a DRAWITEMSTRUCT to its own WindowProc instead.
constexpr std::uint32_t BS_OWNERDRAW = 0x0000000B;

// Base of the push, check and radio buttons: pressing with the mouse or the space bar.
class TButtonControl : public TWinControl
{
public:
    explicit TButtonControl(TComponent* AOwner);
    ~TButtonControl() override;

    // True between a press (mouse or space) and its release while the pointer is inside.
    bool Pressed() const { return FPressed && FInside; }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    // A completed press of the user (the Windows button's BN_CLICKED).
    virtual void ButtonClicked() = 0;
    // OnClick is not raised while a form design is being applied.
    bool ClicksDisabled() const;
    void PaintCaption(TCanvas* ACanvas, TRect R, unsigned Flags);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
    END_MESSAGE_MAP(TWinControl)

private:
    void CMInvalidate(TMessage& Message);
    void WMFocus(TMessage& Message);
    // Its accelerator focuses it and presses it (a check box toggles, a radio button checks).
    void CMDialogChar(TMessage& Message);

    bool FPressed = false;
    bool FInside = false;
    bool FKeyPressed = false;
};

// A push button with its own face, or owner-drawn (BS_OWNERDRAW in CreateParams). Enter
// presses the active default button of the form and Esc the Cancel one; a ModalResult
// closes a modal form.
class TButton : public TButtonControl
{
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Sets the form's ModalResult (when not 0), then raises OnClick.
    void Click() override;
    // Tells the button whether it is the form's active default button.
    virtual void SetButtonStyle(bool ADefault);
    bool IsActiveDefault() const { return FActive; }

protected:
    void PaintControl() override;
    void ButtonClicked() override;
    void CreateParams(TCreateParams& Params) override;
    bool OwnerDrawn() const;
    // The button's own face: raised edge, sunken while pressed, frame when default.
    virtual void PaintFace(TCanvas* ACanvas);
    // What the face shows inside its edges (the caption).
    virtual void PaintContent(TCanvas* ACanvas, const TRect& R);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
        VCL_MESSAGE_HANDLER(CM_FOCUSCHANGED, CMFocusChanged)
    END_MESSAGE_MAP(TButtonControl)

private:
    void CMDialogKey(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMFocusChanged(TMessage& Message);

    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    TModalResult FModalResult = 0;
};

// A check box; setting State or Checked to a new value raises OnClick, the user's click cycles
// unchecked -> checked (-> grayed with AllowGrayed) and raises it once.
class TCustomCheckBox : public TButtonControl
{
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    ~TCustomCheckBox() override;

    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);

protected:
    virtual void Toggle();
    void ButtonClicked() override { Toggle(); }
    void PaintControl() override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = lrRightJustify;
};

class TCheckBox : public TCustomCheckBox
{
public:
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// A radio button; becoming checked unchecks the radio buttons of the same parent and raises
// OnClick (setting Checked false raises nothing).
class TRadioButton : public TButtonControl
{
public:
    explicit TRadioButton(TComponent* AOwner);
    ~TRadioButton() override;

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);

protected:
    void ButtonClicked() override { SetChecked(true); }
    void PaintControl() override;

private:
    bool FChecked = false;
    TLeftRight FAlignment = lrRightJustify;
};

// ---- Edits ----------------------------------------------------------------------------------

// A single-line edit. OnChange fires on every change of the text, programmatic ones included;
// Modified is set by the user's edits and cleared when the text is set by code. MaxLength
// limits what the user types (0 = no limit), not what code sets. Positions count characters.
class TCustomEdit : public TWinControl
{
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // 0-based character positions.
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    AnsiString SelText() const;
    // Replaces the selection (a change like typing: OnChange, Modified).
    void SetSelText(const AnsiString& Value);
    void SelectAll();
    void ClearSelection() { SetSelText(""); }
    void Clear() { SetText(""); }
    // Keeps the text inside R of the client area (EM_SETRECTNP), so that a control inside the
    // edit (a spin button) does not cover it. Only the left and right edges count.
    void SetFormatRect(const TRect& R);

    TNotifyEvent OnChange;

protected:
    TControlPeer* CreatePeer() override;
    void ApplyPeerState() override;
    void SetTextBuf(const AnsiString& Value) override;
    AnsiString GetText() const override { return FText; }
    bool TextIs(const AnsiString& Value) const override { return GetText() == Value; }
    virtual void Change();
    // The text typed or pasted by the user replaced the widget's text (keeps FText, Modified).
    void UserChangedText(const AnsiString& Value);
    // A change the control made for the user (a masked edit's typing): Modified, OnChange.
    void SetTextByUser(const AnsiString& Value);
    // What a user's change of the widget's text becomes (a masked edit keeps its mask).
    virtual AnsiString AdjustUserText(const AnsiString& Value) const { return Value; }
    AnsiString ApplyCharCase(const AnsiString& Value) const;
    void ApplyWidgetText();
    void KeyPress(char& Key) override;

    // What the edit wants of the dialog keys (WM_GETDLGCODE).
    virtual unsigned DialogCode() const;
    // Where a single-line edit puts its text (the ES_LEFT / ES_RIGHT / ES_CENTER style).
    void SetEditAlignment(TAlignment Value);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter)
        VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMColorChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMColorChanged)
        VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode)
    END_MESSAGE_MAP(TWinControl)

    void CMEnter(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);

    int FMaxLength = 0;
    bool FReadOnly = false;
    TEditCharCase FCharCase = ecNormal;
    char FPasswordChar = 0;
    bool FAutoSelect = true;
    bool FOEMConvert = false;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FModified = false;
    bool FSettingText = false;
    // Selection kept while there is no widget.
    int FSelStart = 0;
    int FSelLength = 0;
    int FTextMarginLeft = 0;
    int FTextMarginRight = 0;
    TAlignment FEditAlignment = taLeftJustify;
};

class TEdit : public TCustomEdit
{
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomMemo;

// The lines of a memo: its text split at line breaks.
class TMemoStrings : public TStrings
{
public:
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}

    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;

protected:
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    AnsiString GetTextStr() const override;
    void SetTextStr(const AnsiString& Value) override;
    void SetUpdateState(bool Updating) override;

private:
    std::vector<AnsiString> Split() const;
    void Store(const std::vector<AnsiString>& Lines);

    TCustomMemo* FMemo;
};

// A multi-line edit; Lines are its paragraphs. Text joins them with CR LF.
class TCustomMemo : public TCustomEdit
{
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }

protected:
    TControlPeer* CreatePeer() override;
    void ApplyPeerState() override;
    unsigned DialogCode() const override;

private:
    std::unique_ptr<TMemoStrings> FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
};

class TMemo : public TCustomMemo
{
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// ---- Lists ----------------------------------------------------------------------------------

// Items of a list box or combo box with the list-box rules: in a sorted list Add inserts at
// the sorted place (AnsiCompareText, after equal items), SetStrings replaces in place without
// re-sorting and Insert puts the item where it is asked.
// Within BeginUpdate/EndUpdate a sorted list takes what is added at its end and sorts it in
// at once when the update ends or anything reads or changes the list by index, so that a
// list filled with many items costs one sort, not a move of the list per item; the result
// and the changes told are those of adding one by one. Add then returns -1: the item's place
// is not known yet.
class TListItems : public TStrings
{
public:
    // Changed is told about each change: the kind and the index.
    enum TChange { chAdded, chDeleted, chReplaced, chCleared, chReordered };
    typedef std::function<void(TChange Change, int Index)> TChangeHook;

    explicit TListItems(TChangeHook Hook) : FHook(std::move(Hook)) {}

    bool Sorted() const { return FSorted; }
    // Sorting a list sorts what it holds (stably).
    void SetSorted(bool Value);

    int Add(const AnsiString& S) override;
    int AddObject(const AnsiString& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;

protected:
    AnsiString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FItems.size()); }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const AnsiString& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;

private:
    struct TItem
    {
        AnsiString String;
        TObject* Object = nullptr;
    };

    void CheckIndex(int Index) const;
    // Moves the items waiting at the end to their sorted places and tells each one's
    // addition, in the order of the places.
    void SortInWaiting() const;
    void Notify(TChange Change, int Index) const
    {
        if (FHook)
            FHook(Change, Index);
    }

    // Sorted but for the last FWaiting items, added during an update; reading sorts them in.
    mutable std::vector<TItem> FItems;
    mutable std::size_t FWaiting = 0;
    bool FSorted = false;
    TChangeHook FHook;
};

// A drop-down list (csDropDownList) or an edit with a drop-down list (csDropDown). OnChange
// fires only for the user's changes; ItemIndex -1 clears the choice.
class TCustomComboBox : public TWinControl
{
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    void Clear();
    // What item Index says in the open list of a fixed-choice box (csDropDownList) when the
    // list should say more than the closed box, which shows the item itself. Empty: the item.
    // An item added, replaced or reordered has none until it is set again.
    void SetItemListText(int Index, const AnsiString& Text);
    AnsiString ItemListText(int Index) const;
    // The open list's width: the box's, or wider, so that its longest entry is seen whole.
    int DroppedWidth() const;
    // The width the closed box shows its text in: its width less its frame and drop button.
    int TextRoom() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    TControlPeer* CreatePeer() override;
    void ApplyPeerState() override;
    AnsiString GetText() const override;
    bool TextIs(const AnsiString& Value) const override { return GetText() == Value; }
    void SetTextBuf(const AnsiString& Value) override;
    virtual void Change();
    void ItemsChanged(TListItems::TChange Change, int Index);
    void ApplyWidgetItems();
    void ApplyWidgetSelection();
    // The text of item Index in the widget's list.
    AnsiString ShownListText(int Index) const;
    void FitDroppedWidth();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode)
        VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMColorChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMColorChanged)
    END_MESSAGE_MAP(TWinControl)

private:
    // The arrow keys move the selection; they do not move the focus.
    void WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void CMColorChanged(TMessage& Message);
    void UserChoseItem(int Index);
    void UserEditedText(const AnsiString& Value);

    TComboBoxStyle FStyle = csDropDown;
    std::unique_ptr<TListItems> FItems;
    std::vector<AnsiString> FListTexts; // by item; empty: the item
    int FItemIndex = -1;
    int FDropDownCount = 8;
    int FMaxLength = 0;
    bool FUpdatingWidget = false;
};

class TComboBox : public TCustomComboBox
{
public:
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// A list of items painted by the control itself (owner-drawn styles call OnDrawItem and,
// for lbOwnerDrawVariable, OnMeasureItem). OnClick fires for the user's selection only;
// a hidden list box is plain storage.
class TCustomListBox : public TWinControl
{
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    int ItemIndex() const { return FItemIndex; }
    // Selects by code: no OnClick; -1 selects nothing.
    void SetItemIndex(int Value);
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value) { FItems->SetSorted(Value); }
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int ItemHeight() const;
    void SetItemHeight(int Value);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int Count() const { return FItems->Count(); }
    // The item under a client point, -1 when none (Existing: only real items).
    int ItemAtPos(const TPoint& Pos, bool Existing) const;
    TRect ItemRect(int Index) const;
    void Clear() { FItems->Clear(); }
    TCanvas* Canvas() { return ControlCanvas(); }
    // How wide the items may be scrolled across (LB_SETHORIZONTALEXTENT, 0 at first): a
    // horizontal scroll bar shows while it is wider than the list.
    int HorizontalExtent() const { return FHorizontalExtent; }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    void PaintControl() override;
    // Draws item Index in Rect (OnDrawItem for owner-drawn styles, the text otherwise).
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    // The items changed (Index: the item added, deleted or replaced).
    virtual void ItemsChanged(TListItems::TChange Change, int Index);
    void CreateParams(TCreateParams& Params) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode)
        VCL_MESSAGE_HANDLER(LB_SETHORIZONTALEXTENT, LBSetHorizontalExtent)
        VCL_MESSAGE_HANDLER(LB_GETHORIZONTALEXTENT, LBGetHorizontalExtent)
        VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll)
        VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk)
        VCL_MESSAGE_HANDLER(WM_MOUSEWHEEL, WMMouseWheel)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, CMInvalidate)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, CMInvalidate)
    END_MESSAGE_MAP(TWinControl)

private:
    void WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void WMMouseWheel(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void CMInvalidate(TMessage& Message);
    void LBSetHorizontalExtent(TMessage& Message);
    void LBGetHorizontalExtent(TMessage& Message) { Message.Result = FHorizontalExtent; }
    void WMHScroll(TMessage& Message);
    void SetHorizontalPos(int Value);
    bool ItemsTallerThan(int Height) const;
    bool NeedsHorzBar() const;
    // The client height less the horizontal scroll bar.
    int ItemAreaHeight() const;
    int RowHeight(int Index) const;
    int VisibleRows() const;
    int ScrollBarWidth() const;
    bool NeedsScrollBar() const;
    TRect ScrollBarRect() const;
    void PaintScrollBar(TCanvas* ACanvas);
    void ScrollBarPress(int Y);
    // The user moved the selection: select, make it visible, raise OnClick.
    void UserSelect(int Index);
    void MakeVisible(int Index);

    std::unique_ptr<TListItems> FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 0; // 0 = from the font
    TBorderStyle FBorderStyle = bsSingle;
    bool FSelecting = false;
    int FThumbDrag = -1; // pointer offset inside the thumb while it is dragged
    bool FInDoubleClick = false;
    int FHorizontalExtent = 0;
    int FHorzPos = 0;
};

class TListBox : public TCustomListBox
{
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// True when Key is the accelerator of Caption ("&x"), case-insensitive.
bool IsAccel(Word Key, const AnsiString& Caption);

// Helpers of the text controls, for labels written elsewhere.
// DT_LEFT, DT_RIGHT or DT_CENTER.
unsigned AlignmentFlags(TAlignment Alignment);
// Points Link at Value, moving Self's free notification from the old target to the new one.
void LinkFocusControl(TComponent* Self, TWinControl*& Link, TWinControl* Value);
// Moves the focus to FocusControl when the dialog character is the caption's accelerator;
// true when the key was taken.
bool FocusOnAccel(TWinControl* FocusControl, bool Active, const AnsiString& Caption,
                  TMessage& Message);
// Gives an auto-sized text control its new size; one aligned right keeps its right edge.
void SetAutoBounds(TControl* Control, TAlignment Alignment, int NewWidth, int NewHeight);
