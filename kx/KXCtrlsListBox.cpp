// The list boxes of KXCtrls: the owner-drawn list box over the "LISTBOX" window and the check
// list box built on it.

#include "kx/KXCtrls.h"

#include "kx/Apputils.h"
#include "kx/Placemnt.h"

#include "platform/FormDesign.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// Throws EStringListError with the bad index in its message; [[noreturn]] lets callers end a
// branch with it and need no return value after it.
[[noreturn]] void RaiseListIndexError(int Index)
{
    throw EStringListError(Format(SListIndexError, {Index}));
}

// One tab stop of TabWidth dialog units, a unit being a quarter of the width of "0".
int TabStopPixels(TCanvas* Canvas, int TabWidth)
{
    // A "0" 7 pixels wide with TabWidth 10 gives 7 * 10 * 0.25 = 17.5, which lround makes 18
    // pixels.
    return int(std::lround(Canvas->TextWidth("0") * TabWidth * 0.25));
}

} // namespace

// ---- TTextListBox ------------------------------------------------------------------------------

int TTextListBox::ItemWidth(int Index)
{
    // The control's font is copied to the canvas first so the measurement matches the drawn text;
    // the appended "x" adds one character of room past the end of the text.
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    return C->TextWidth(Items()->Strings(Index) + "x");
}

// Rescans every item, so the cost grows with the item count; an empty list ends with an extent of
// 0.
void TTextListBox::ResetHorizontalExtent()
{
    const int Before = FMaxWidth;
    FMaxWidth = 0;
    for (int i = 0; i < Items()->Count(); ++i)
        FMaxWidth = std::max(FMaxWidth, ItemWidth(i));
    // When the widest item got narrower, the view is first scrolled to the left edge so it is not
    // left showing past the new, smaller extent.
    if (FMaxWidth < Before)
        Perform(WM_HSCROLL, SB_LEFT);
    Perform(LB_SETHORIZONTALEXTENT, WPARAM(FMaxWidth));
}

// The base handles the change first. An add can only widen the list, so it grows the maximum
// incrementally, while a delete or replace may have removed the widest item and needs a full
// rescan. A reorder changes no widths.
void TTextListBox::ItemsChanged(TListItems::TChange Change, int Index)
{
    TCustomListBox::ItemsChanged(Change, Index);
    switch (Change) {
    case TListItems::chAdded:
        // Index is the position of the new item; FMaxWidth only grows here. Example: widest 120,
        // new item 150, so the extent becomes 150.
        FMaxWidth = std::max(FMaxWidth, ItemWidth(Index));
        Perform(LB_SETHORIZONTALEXTENT, WPARAM(FMaxWidth));
        break;
    case TListItems::chCleared:
        FMaxWidth = 0;
        Perform(LB_SETHORIZONTALEXTENT, 0);
        Perform(WM_HSCROLL, SB_LEFT);
        break;
    case TListItems::chDeleted:
    case TListItems::chReplaced:
        // The item is gone already: measure what is left.
        ResetHorizontalExtent();
        break;
    case TListItems::chReordered:
        break;
    }
}

// A new font changes every width, so all items are measured again once the base has applied it.
void TTextListBox::CMFontChanged(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    ResetHorizontalExtent();
}

// ---- TKxListBoxStrings --------------------------------------------------------------------------

int TKxListBoxStrings::GetCount() const
{
    // Goes to the window itself, so asking for the count creates the window if it does not exist
    // yet.
    return int(FListBox->SendListMessage(LB_GETCOUNT));
}

AnsiString TKxListBoxStrings::Get(int Index) const
{
    AnsiString Text;
    // The window writes the text into Text; a negative result means the index lies outside the
    // list.
    if (FListBox->SendListMessage(LB_GETTEXT, WPARAM(Index), reinterpret_cast<LPARAM>(&Text)) < 0)
        RaiseListIndexError(Index);
    return Text;
}

TObject* TKxListBoxStrings::GetObject(int Index) const
{
    // The index decides, not the value: an item may hold -1 as its data.
    if (Index < 0 || Index >= GetCount())
        RaiseListIndexError(Index);
    return reinterpret_cast<TObject*>(FListBox->GetItemData(Index));
}

void TKxListBoxStrings::PutObject(int Index, TObject* AObject)
{
    // The pointer is stored as the item's data value with no range check of its own.
    FListBox->SetItemData(Index, reinterpret_cast<LRESULT>(AObject));
}

int TKxListBoxStrings::Add(const AnsiString& S)
{
    // With a sorted list the returned index is the sorted position, not the end; any negative
    // result is reported as a resource failure.
    const LRESULT Index = FListBox->SendListMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&S));
    if (Index < 0)
        throw EOutOfResources("Unable to insert a line");
    return int(Index);
}

void TKxListBoxStrings::Insert(int Index, const AnsiString& S)
{
    if (FListBox->SendListMessage(LB_INSERTSTRING, WPARAM(Index), reinterpret_cast<LPARAM>(&S)) < 0)
        throw EOutOfResources("Unable to insert a line");
}

void TKxListBoxStrings::Delete(int Index)
{
    // Goes through the list box's DeleteString and ResetContent (below) rather than the window
    // directly, so the list box can release per-item data first.
    FListBox->DeleteString(Index);
}

void TKxListBoxStrings::Clear()
{
    FListBox->ResetContent();
}

void TKxListBoxStrings::SetUpdateState(bool Updating)
{
    // Redraw is switched off while an update is in progress; switching it back on refreshes the
    // control, so every change made in between shows at once.
    FListBox->SendListMessage(WM_SETREDRAW, Updating ? 0 : 1);
    if (!Updating)
        FListBox->Refresh();
}

// ---- TKxCustomListBox ---------------------------------------------------------------------------

TKxCustomListBox::TKxCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>())
{
    // The default size of 121 x 97 keeps the current position. CreateItemList called from this
    // constructor resolves to this class's own version, which is why the check list box makes its
    // list again.
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    FItems = CreateItemList();
    FCanvas->Font()->Assign(Font());
}

TKxCustomListBox::~TKxCustomListBox()
{
    // The window goes first: its messages still reach the items and the canvas.
    DestroyHandle();
}

// The item list reads and writes the window through the list box; derived list boxes return their
// own strings class here.
std::unique_ptr<TStrings> TKxCustomListBox::CreateItemList()
{
    return std::make_unique<TKxListBoxStrings>(this);
}

// HandleNeeded creates the window on demand, and Perform passes the message through WndProc, so
// the extent tracking below sees every message sent this way.
LRESULT TKxCustomListBox::SendListMessage(Cardinal Msg, WPARAM WParam, LPARAM LParam)
{
    HandleNeeded();
    return Perform(Msg, WParam, LParam);
}

// Maps the properties to window styles, which take effect only when the window is created; that is
// why their setters recreate the window. LBS_HASSTRINGS is always set, so the window keeps the
// text even when it is owner-drawn.
void TKxCustomListBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    Params.WinClassName = "LISTBOX";
    Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | WS_HSCROLL | WS_VSCROLL;
    if (FStyle == lbOwnerDrawFixed)
        Params.Style |= LBS_OWNERDRAWFIXED;
    else if (FStyle == lbOwnerDrawVariable)
        Params.Style |= LBS_OWNERDRAWVARIABLE;
    if (FSorted)
        Params.Style |= LBS_SORT;
    if (FMultiSelect)
        Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!FIntegralHeight)
        Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (FColumns != 0)
        Params.Style |= LBS_MULTICOLUMN;
    if (FTabWidth != 0)
        Params.Style |= LBS_USETABSTOPS;
    if (FBorderStyle == bsSingle) {
        // A single border becomes a sunken client edge under Ctl3D and a plain frame otherwise.
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TKxCustomListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    // Tab stops can only be sent to a live window. One stop in dialog units makes the window
    // repeat it at that spacing.
    if (FTabWidth != 0)
        Perform(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&FTabWidth));
    SetColumnWidth();
    if (FSaveItems) {
        // Moving the saved list out leaves FSaveItems empty again and frees the copy at the end of
        // this block.
        const std::unique_ptr<TStringList> Saved = std::move(FSaveItems);
        FItems->Assign(Saved.get());
        // The top row is restored before the selection, because setting the selection scrolls it
        // into view if needed.
        SetTopIndex(FSaveTopIndex);
        SetItemIndex(FSaveItemIndex);
    }
}

void TKxCustomListBox::DestroyWnd()
{
    // The items exist only inside the window, so when the window is recreated rather than the
    // component destroyed, the text, top row and selection are copied aside for CreateWnd. An
    // empty list saves nothing.
    if (HandleAllocated() && FItems->Count() > 0 && !Destroying()) {
        FSaveItems = std::make_unique<TStringList>();
        FSaveItems->Assign(FItems.get());
        FSaveTopIndex = TopIndex();
        FSaveItemIndex = ItemIndex();
    }
    TWinControl::DestroyWnd();
}

void TKxCustomListBox::WndProc(TMessage& Message)
{
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        DragMode() == dmAutomatic && !Dragging()) {
        // The list decides below when a press starts a drag, so that a multiple selection
        // can be dragged as a whole.
        SetControlState(ControlState() << csLButtonDown);
        // Dispatch calls this class's message handlers directly instead of TWinControl::WndProc,
        // so WMLButtonDown decides whether the press starts a drag.
        Dispatch(Message);
        return;
    }
    // Without AutoScroll no horizontal extent is tracked, and every message takes the plain path.
    if (!AutoScroll()) {
        TWinControl::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case CM_FONTCHANGED:
        TWinControl::WndProc(Message);
        // The canvas gets the new font before the rescan, so the widths are measured with it.
        FCanvas->Font()->Assign(Font());
        if (HandleAllocated())
            ResetHorizontalExtent();
        return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TWinControl::WndProc(Message);
        // After the window processes an add or insert, Result holds the new index, or a negative
        // value on failure. Only that one item is measured.
        if (Message.Result >= 0) {
            FMaxItemWidth = std::max(FMaxItemWidth, GetItemWidth(int(Message.Result)));
            SetHorizontalExtent();
        }
        return;
    case LB_DELETESTRING: {
        // The cast through intptr_t keeps a negative index negative.
        const int Index = int(std::intptr_t(Message.WParam));
        // The width is taken while the item still exists. Only an item at least as wide as the
        // current maximum forces a rescan after deletion; any narrower item leaves the extent
        // unchanged.
        if (Index >= 0 && Index < FItems->Count() && GetItemWidth(Index) >= FMaxItemWidth) {
            Perform(WM_HSCROLL, SB_TOP);
            TWinControl::WndProc(Message);
            ResetHorizontalExtent();
        } else {
            TWinControl::WndProc(Message);
        }
        return;
    }
    case LB_RESETCONTENT:
        // The extent is zeroed and the view scrolled back before the window empties.
        FMaxItemWidth = 0;
        SetHorizontalExtent();
        Perform(WM_HSCROLL, SB_TOP);
        TWinControl::WndProc(Message);
        return;
    default:
        TWinControl::WndProc(Message);
    }
}

void TKxCustomListBox::SetHorizontalExtent()
{
    Perform(LB_SETHORIZONTALEXTENT, WPARAM(FMaxItemWidth));
}

void TKxCustomListBox::ResetHorizontalExtent()
{
    // Goes through GetItemWidth, so a derived class's wider items (such as the check strip) count.
    // Unlike TTextListBox, this does not scroll when the extent shrinks.
    FMaxItemWidth = 0;
    const int Count = FItems->Count();
    for (int i = 0; i < Count; ++i)
        FMaxItemWidth = std::max(FMaxItemWidth, GetItemWidth(i));
    SetHorizontalExtent();
}

int TKxCustomListBox::GetItemWidth(int Index)
{
    // The event supplies the width only for an owner-drawn style with both OnGetItemWidth and
    // OnDrawItem set. Width starts at 0, so an event that leaves it untouched yields 0.
    if (FStyle != lbStandard && FOnGetItemWidth && FOnDrawItem) {
        int Width = 0;
        FOnGetItemWidth(this, Index, Width);
        return Width;
    }
    const AnsiString Text = FItems->Strings(Index) + "x";
    if (FTabWidth >= 1) {
        const int Stop = TabStopPixels(FCanvas.get(), FTabWidth);
        // GetTabbedTextExtent returns the height in the high word and the width in the low word;
        // the mask keeps the width.
        return int(GetTabbedTextExtent(FCanvas.get(), Text, 1, &Stop) & 0xFFFF);
    }
    return FCanvas->TextWidth(Text);
}

void TKxCustomListBox::SetColumnWidth()
{
    // Example: width 200 and 3 columns give (200 + 3 - 3) / 3 = 66 pixels per column; width 121
    // and 2 columns give 60. Nothing is sent without a positive column count and a window.
    if (FColumns > 0 && HandleAllocated())
        Perform(LB_SETCOLUMNWIDTH, WPARAM((Width() + FColumns - 3) / FColumns));
}

int TKxCustomListBox::ItemIndex()
{
    return int(SendListMessage(LB_GETCURSEL));
}

void TKxCustomListBox::SetItemIndex(int Value)
{
    // The current selection is read first so an unchanged value sends nothing; -1 clears the
    // selection.
    if (ItemIndex() != Value)
        SendListMessage(LB_SETCURSEL, WPARAM(Value));
}

int TKxCustomListBox::SelCount()
{
    return int(SendListMessage(LB_GETSELCOUNT));
}

bool TKxCustomListBox::Selected(int Index)
{
    // A positive reply means selected; 0 and LB_ERR both read as false.
    return SendListMessage(LB_GETSEL, WPARAM(Index)) > 0;
}

void TKxCustomListBox::SetSelected(int Index, bool Value)
{
    // A multiple-selection list toggles single items with LB_SETSEL, which takes the flag in
    // wParam and the index in lParam; LB_ERR raises the index error. A single-selection list
    // selects by moving the current item, and deselecting clears the selection only when Index is
    // the current item.
    if (FMultiSelect) {
        if (SendListMessage(LB_SETSEL, Value ? 1 : 0, Index) == LB_ERR)
            RaiseListIndexError(Index);
    } else if (Value) {
        SetItemIndex(Index);
    } else if (ItemIndex() == Index) {
        SetItemIndex(-1);
    }
}

int TKxCustomListBox::TopIndex()
{
    return int(SendListMessage(LB_GETTOPINDEX));
}

void TKxCustomListBox::SetTopIndex(int Value)
{
    if (TopIndex() != Value)
        SendListMessage(LB_SETTOPINDEX, WPARAM(Value));
}

LRESULT TKxCustomListBox::GetItemData(int Index)
{
    return SendListMessage(LB_GETITEMDATA, WPARAM(Index));
}

void TKxCustomListBox::SetItemData(int Index, LRESULT Data)
{
    SendListMessage(LB_SETITEMDATA, WPARAM(Index), Data);
}

void TKxCustomListBox::DeleteString(int Index)
{
    // Sent through Perform, so WndProc's extent handling for deletion and reset applies.
    SendListMessage(LB_DELETESTRING, WPARAM(Index));
}

void TKxCustomListBox::ResetContent()
{
    SendListMessage(LB_RESETCONTENT);
}

int TKxCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing)
{
    // A point outside the client area hits nothing. Otherwise rows are asked for their rectangles
    // from the top row to the end of the list, and the first one holding the point wins.
    if (!ClientRect().Contains(Pos))
        return -1;
    const int Count = FItems->Count();
    for (int i = TopIndex(); i < Count; ++i) {
        TRect R;
        if (SendListMessage(LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&R)) != LB_ERR &&
            R.Contains(Pos))
            return i;
    }
    // Below the last item the answer is -1 when Existing is set, otherwise Count, the slot where
    // an appended item would go.
    return Existing ? -1 : Count;
}

TRect TKxCustomListBox::ItemRect(int Index)
{
    const int Count = FItems->Count();
    // Index may equal Count, meaning the slot just after the last item. An empty list gives a
    // first row as wide as the client area and one item height tall.
    if (Index < 0 || Index > Count)
        return TRect();
    if (Count == 0)
        return TRect(0, 0, ClientWidth(), GetItemHeight());
    TRect R;
    if (Index < Count) {
        SendListMessage(LB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
        return R;
    }
    // The slot after the last item is the last row moved down by its own height. Example: a last
    // row from 48 to 64 gives a slot from 64 to 80.
    SendListMessage(LB_GETITEMRECT, WPARAM(Count - 1), reinterpret_cast<LPARAM>(&R));
    const int Height = R.Height();
    R.Top += Height;
    R.Bottom += Height;
    return R;
}

int TKxCustomListBox::GetItemHeight()
{
    // For a standard list the window's first row gives the real height. In any other style,
    // without a window, or with no first row, the stored FItemHeight is used.
    if (HandleAllocated() && FStyle == lbStandard) {
        TRect R;
        if (Perform(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&R)) != LB_ERR)
            return R.Height();
    }
    return FItemHeight;
}

void TKxCustomListBox::SetItems(TStrings* Value)
{
    // The item list writes through to the window, so assigning replaces the window's contents.
    FItems->Assign(Value);
}

// ---- Setters ----

void TKxCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // Border, selection, sorting, style and height are window styles, so each of these setters
    // recreates the window. DestroyWnd keeps the items across the recreation.
    RecreateWnd();
}

void TKxCustomListBox::SetExtendedSelect(bool Value)
{
    if (FExtendedSelect == Value)
        return;
    FExtendedSelect = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetIntegralHeight(bool Value)
{
    if (FIntegralHeight == Value)
        return;
    FIntegralHeight = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetMultiSelect(bool Value)
{
    if (FMultiSelect == Value)
        return;
    FMultiSelect = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetStyle(TListBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetItemHeight(int Value)
{
    // Heights below 1 are ignored.
    if (Value < 1 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetTabWidth(int Value)
{
    // Negative widths become 0, which means no tab stops.
    Value = std::max(Value, 0);
    if (FTabWidth == Value)
        return;
    FTabWidth = Value;
    RecreateWnd();
}

void TKxCustomListBox::SetColumns(int Value)
{
    if (FColumns == Value)
        return;
    // Only switching between one column and several changes the LBS_MULTICOLUMN style and needs a
    // new window. Going from 2 to 3 columns just recomputes the column width, while going from 0
    // to 2 recreates.
    const bool Layout = FColumns == 0 || Value == 0;
    FColumns = Value;
    if (Layout)
        RecreateWnd();
    else
        SetColumnWidth();
}

void TKxCustomListBox::SetGraySelection(bool Value)
{
    if (FGraySelection == Value)
        return;
    FGraySelection = Value;
    // The gray look shows only while the list lacks focus, so only then does it need repainting.
    if (!Focused())
        Invalidate();
}

void TKxCustomListBox::EventPresenceChanged(bool Before, bool After)
{
    // Acts only when the feature is switched on or off. The view goes back to the start. With
    // AutoScroll all widths are measured again, since the event may now supply them; otherwise an
    // extent of 0 drops the horizontal scroll range.
    if (Before == After)
        return;
    Perform(WM_HSCROLL, SB_TOP);
    if (!HandleAllocated())
        return;
    if (AutoScroll())
        ResetHorizontalExtent();
    else
        Perform(LB_SETHORIZONTALEXTENT, 0);
}

void TKxCustomListBox::SetOnDrawItem(const TDrawItemEvent& Value)
{
    const bool Before = bool(FOnDrawItem);
    FOnDrawItem = Value;
    EventPresenceChanged(Before, bool(Value));
}

void TKxCustomListBox::SetOnGetItemWidth(const TGetItemWidthEvent& Value)
{
    const bool Before = bool(FOnGetItemWidth);
    FOnGetItemWidth = Value;
    EventPresenceChanged(Before, bool(Value));
}

void TKxCustomListBox::SetAutoScroll(bool Value)
{
    if (FAutoScroll == Value)
        return;
    FAutoScroll = Value;
    // Value has already changed here, so Before and After always differ and the extent is always
    // redone.
    EventPresenceChanged(!Value, Value);
}

// ---- Messages ----

void TKxCustomListBox::WMPaint(TMessage& Message)
{
    const TWMPaint Paint(Message);
    // When the message brings its own device context, the items are painted into it through the
    // owner-draw handlers instead of the window's default painting.
    if (Paint.DC) {
        PaintListBox(Paint.DC);
        return;
    }
    TWinControl::Dispatch(Message);
}

void TKxCustomListBox::PaintListBox(HDC DC)
{
    const int Count = FItems->Count();
    const int Width = ClientWidth();
    const int Height = ClientHeight();
    int Y = 0;
    // Each row from the top row downward is measured, then drawn through CN_DRAWITEM, so derived
    // handlers such as the check strip apply. It stops below the client area. Example: rows 16
    // high with a client height of 40 draw at 0, 16 and 32, and Y = 48 ends the loop.
    for (int i = TopIndex(); i < Count && Y < Height; ++i) {
        MEASUREITEMSTRUCT Measure;
        Measure.CtlType = ODT_LISTBOX;
        Measure.itemID = unsigned(i);
        // itemHeight starts at FItemHeight; CNMeasureItem overwrites it.
        Measure.itemHeight = unsigned(FItemHeight);
        Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Measure));
        DRAWITEMSTRUCT Draw;
        Draw.CtlType = ODT_LISTBOX;
        Draw.itemID = unsigned(i);
        Draw.itemAction = ODA_DRAWENTIRE;
        Draw.hwndItem = Handle();
        Draw.hDC = DC;
        Draw.rcItem = TRect(0, Y, Width, Y + int(Measure.itemHeight));
        Draw.itemData = std::uintptr_t(GetItemData(i));
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Draw));
        Y += int(Measure.itemHeight);
    }
}

void TKxCustomListBox::WMLButtonDown(TMessage& Message)
{
    // All of this applies only to automatic dragging.
    if (DragMode() != dmAutomatic) {
        TWinControl::Dispatch(Message);
        return;
    }
    const TWMMouse Mouse(Message);
    const TShiftState Shift = KeysToShiftState(Mouse.Keys);
    const bool Extending = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
    // In a multiple-selection list, a press on an item already selected (without Shift, or with
    // Ctrl) starts a drag without passing the press to the window. That keeps the selection from
    // shrinking to that one item.
    if (FMultiSelect && (!Shift.Contains(ssShift) || Shift.Contains(ssCtrl))) {
        const int Index = ItemAtPos(Mouse.Pos(), true);
        if (Index >= 0 && Selected(Index)) {
            BeginDrag(false); // the selection stays as it is
            return;
        }
    }
    // If FAlive's object is released while the window handles the press, Alive expires and no drag
    // is started.
    const std::weak_ptr<int> Alive = FAlive;
    TWinControl::Dispatch(Message);
    // In a multiple-selection list, Shift or Ctrl means the press was extending the selection, so
    // no drag starts.
    if (!Alive.expired() && !(FMultiSelect && Extending))
        BeginDrag(false);
}

void TKxCustomListBox::DragCanceled()
{
    // The window stops following the mouse, as after a release.
    TMessage Release;
    Release.Msg = WM_LBUTTONUP;
    // Sent to DefaultHandler, so it reaches the window's own handling and skips this control's
    // handlers.
    DefaultHandler(Release);
}

void TKxCustomListBox::WMSize(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    // The column width depends on the client width, so it is computed again after every resize.
    SetColumnWidth();
}

void TKxCustomListBox::WMFocusChanged(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    // The gray and the focused highlight differ, so a change of focus repaints when at least two
    // items are selected in a multiple-selection list.
    if (FGraySelection && FMultiSelect && HandleAllocated() && SelCount() >= 2)
        Invalidate();
}

void TKxCustomListBox::CNCommand(TMessage& Message)
{
    const TWMCommand Command(Message);
    // Of the notifications the window sends to its parent, only a selection change and a double
    // click are handled; all others are ignored.
    if (Command.NotifyCode == LBN_SELCHANGE)
        Click();
    else if (Command.NotifyCode == LBN_DBLCLK)
        DblClick();
}

void TKxCustomListBox::CNDrawItem(TMessage& Message)
{
    // The handler turns the item-state flags into TOwnerDrawState and binds the canvas to the
    // window's DC for this one item. It draws, then unbinds the canvas so it keeps no DC after the
    // call.
    DRAWITEMSTRUCT& Draw = *TWMDrawItem(Message).DrawItemStruct;
    TOwnerDrawState State;
    if (Draw.itemState & ODS_SELECTED)
        State << odSelected;
    if (Draw.itemState & ODS_GRAYED)
        State << odGrayed;
    if (Draw.itemState & ODS_DISABLED)
        State << odDisabled;
    if (Draw.itemState & ODS_CHECKED)
        State << odChecked;
    if (Draw.itemState & ODS_FOCUS)
        State << odFocused;
    // itemID is -1 when the list is empty but focused, and the int cast makes it negative.
    const int Index = int(Draw.itemID);
    FCanvas->SetHandle(Draw.hDC);
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(Color());
    if (Index >= 0 && State.Contains(odSelected)) {
        if (!FGraySelection || Focused()) {
            FCanvas->Brush()->SetColor(clHighlight);
            FCanvas->Font()->SetColor(clHighlightText);
        } else {
            FCanvas->Brush()->SetColor(clBtnFace);
            // The gray text colour is used only when the font colour equals the button face, where
            // it would otherwise not show.
            if (FCanvas->Font()->Color() == clBtnFace)
                FCanvas->Font()->SetColor(clGrayText);
        }
    }
    if (Index >= 0)
        DrawItem(Index, Draw.rcItem, State);
    else
        FCanvas->FillRect(Draw.rcItem);
    // The focus rectangle comes after the item so it lies on top of the drawing.
    if (State.Contains(odFocused))
        DrawFocusRect(Draw.hDC, Draw.rcItem);
    FCanvas->SetHandle(nullptr);
}

void TKxCustomListBox::CNMeasureItem(TMessage& Message)
{
    MEASUREITEMSTRUCT& Measure = *TWMMeasureItem(Message).MeasureItemStruct;
    int Height = FItemHeight;
    // Only the variable style lets MeasureItem change the height; the fixed styles use
    // FItemHeight.
    if (FStyle == lbOwnerDrawVariable)
        MeasureItem(int(Measure.itemID), Height);
    // A negative height from the event becomes 0.
    Measure.itemHeight = unsigned(std::max(Height, 0));
}

void TKxCustomListBox::MeasureItem(int Index, int& Height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, Index, Height);
}

void TKxCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
    // An OnDrawItem event replaces the default drawing entirely.
    if (FOnDrawItem) {
        FOnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= FItems->Count())
        return;
    // Text is centred vertically but never starts above the row. Example: a row from 16 to 36 with
    // text 14 high gives (52 - 14) / 2 = 19.
    const int Y = std::max(Rect.Top, (Rect.Top + Rect.Bottom - FCanvas->TextHeight("Wy")) / 2);
    DefaultDrawText(Rect.Left + 2, Y, FItems->Strings(Index));
}

void TKxCustomListBox::DefaultDrawText(int X, int Y, const AnsiString& S)
{
    if (FTabWidth != 0) {
        const int Stop = TabStopPixels(FCanvas.get(), FTabWidth);
        // With a single stop, the text's tabs are expanded at multiples of that many pixels.
        TabbedTextOut(FCanvas.get(), X, Y, S, 1, &Stop, 0);
    } else {
        FCanvas->TextOut(X, Y, S);
    }
}

void TKxCustomListBox::CMCtl3DChanged(TMessage& Message)
{
    // Only a single border looks different under Ctl3D (client edge against plain frame), so only
    // then is the window recreated.
    if (FBorderStyle == bsSingle)
        RecreateWnd();
    TWinControl::Dispatch(Message);
}

// ---- The check images ---------------------------------------------------------------------------

namespace {

// The image strip is 6 cells wide and 3 cells high, all of them square.
constexpr int CheckCell = 16;
constexpr TColor CheckTransparent = clOlive; // the see-through colour of the cells

// Draws one 16 x 16 cell: Kind 0 box, 1 radio, 2 mark; State 0..2; Enabled.
void DrawCheckCell(TCanvas* C, int Left, int Top, int Kind, int State, bool Enabled)
{
    // A disabled cell gets the button face; the mark turns gray for state 2 or when disabled.
    const TColor Face = Enabled ? clWindow : clBtnFace;
    const TColor Mark = State == 2 || !Enabled ? clGrayText : clWindowText;
    const TRect Box(Left + 1, Top + 1, Left + 14, Top + 14);
    C->Pen()->SetStyle(psSolid);
    C->Brush()->SetStyle(bsSolid);
    // A box draws a 13-pixel frame, filled with the button face when in state 2. A radio draws its
    // circle plus a centre dot for any non-zero state, then stops, so it never gets the tick.
    if (Kind == 0) {
        C->Brush()->SetColor(State == 2 ? clBtnFace : Face);
        C->Pen()->SetColor(clBtnShadow);
        C->Rectangle(Box);
    } else if (Kind == 1) {
        C->Brush()->SetColor(Face);
        C->Pen()->SetColor(clBtnShadow);
        C->Ellipse(Box);
        if (State != 0) {
            C->Brush()->SetColor(Mark);
            C->Pen()->SetColor(Mark);
            C->Ellipse(TRect(Left + 5, Top + 5, Left + 10, Top + 10));
        }
        return;
    }
    // Kind 2 has no frame; it and an unchecked box stop here, and the tick follows for states 1
    // and 2.
    if (State == 0)
        return;
    // A tick of three pixel rows: down from (4, 7) to (6, 9), then up to (11, 4).
    C->Pen()->SetColor(Mark);
    // Three strokes, each one row lower, give the tick a thickness of three pixels.
    for (int Row = 0; Row < 3; ++Row) {
        C->MoveTo(Left + 4, Top + 6 + Row);
        C->LineTo(Left + 6, Top + 8 + Row);
        C->LineTo(Left + 11, Top + 3 + Row);
    }
}

void BuildCheckImages(TBitmap* Bitmap)
{
    // The canvas is first flooded with the see-through colour so that everything outside the drawn
    // shapes can be replaced later.
    Bitmap->SetWidth(6 * CheckCell);
    Bitmap->SetHeight(3 * CheckCell);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(CheckTransparent);
    C->FillRect(TRect(0, 0, 6 * CheckCell, 3 * CheckCell));
    // Each row is one kind; columns 0 to 2 hold the enabled states and columns 3 to 5 the disabled
    // ones. Example: Cell 10 is kind 1, column 4, so a disabled radio in state 1, drawn at (64,
    // 16).
    for (int Cell = 0; Cell < 18; ++Cell) {
        const int Kind = Cell / 6;
        const bool Enabled = Cell % 6 < 3;
        const int State = Cell % 3;
        DrawCheckCell(C, (Cell % 6) * CheckCell, (Cell / 6) * CheckCell, Kind, State, Enabled);
    }
}

// Pairs the name "CHECK_IMAGES" with the builder; CheckBitmap loads the bitmap by that same name.
const TBitmapRegistration CheckImages("CHECK_IMAGES", &BuildCheckImages);

} // namespace

TBitmap* KXCtrls::CheckBitmap()
{
    // A function-local static: it is loaded once, on the first call, shared by every check list
    // box, and held until the program ends.
    static const std::unique_ptr<TBitmap> Bitmap = [] {
        auto Loaded = std::make_unique<TBitmap>();
        Loaded->LoadFromResourceName(0, "CHECK_IMAGES");
        return Loaded;
    }();
    return Bitmap.get();
}

// ---- TCheckListBoxStrings -----------------------------------------------------------------------

void TCheckListBoxStrings::Exchange(int Index1, int Index2)
{
    // The per-item check objects are reached through item data. States and enabled flags are read
    // before the base exchange and written to the new positions afterwards, so each follows its
    // text whatever the base does with item data.
    auto* Box = static_cast<TKxCheckListBox*>(ListBox());
    const TCheckBoxState State1 = Box->State(Index1);
    const bool Enabled1 = Box->ItemEnabled(Index1);
    const TCheckBoxState State2 = Box->State(Index2);
    const bool Enabled2 = Box->ItemEnabled(Index2);
    TKxListBoxStrings::Exchange(Index1, Index2);
    Box->ItemObject(Index1, true)->State = State2;
    Box->ItemObject(Index1, true)->Enabled = Enabled2;
    Box->ItemObject(Index2, true)->State = State1;
    Box->ItemObject(Index2, true)->Enabled = Enabled1;
    Box->Invalidate();
}

void TCheckListBoxStrings::Move(int CurIndex, int NewIndex)
{
    auto* Box = static_cast<TKxCheckListBox*>(ListBox());
    const TCheckBoxState State = Box->State(CurIndex);
    const bool Enabled = Box->ItemEnabled(CurIndex);
    TKxListBoxStrings::Move(CurIndex, NewIndex);
    // ItemObject with true creates an object where the item had none, so the write always has a
    // target.
    Box->ItemObject(NewIndex, true)->State = State;
    Box->ItemObject(NewIndex, true)->Enabled = Enabled;
    Box->Invalidate();
}

// ---- TKxCheckListBox ----------------------------------------------------------------------------

TKxCheckListBox::TKxCheckListBox(TComponent* AOwner)
    : TKxCustomListBox(AOwner), FDrawBitmap(std::make_unique<TBitmap>())
{
    // The base made its item list before this class existed.
    FItems = CreateItemList();
    // AutoScroll is on by default, so the horizontal extent tracks text plus check strip.
    SetAutoScroll(true);
    TBitmap* const Images = KXCtrls::CheckBitmap();
    // The cell size comes from the loaded bitmap: 6 cells across and 3 down, which gives 16 x 16
    // for the built strip.
    FCellWidth = Images->Width() / 6;
    FCellHeight = Images->Height() / 3;
    FDrawBitmap->SetWidth(FCellWidth);
    FDrawBitmap->SetHeight(FCellHeight);
    FIniLink = std::make_unique<TIniLink>();
    // The link calls IniSave and IniLoad when its storage saves or loads.
    FIniLink->OnSave = TNotifyEvent(this, &TKxCheckListBox::IniSave);
    FIniLink->OnLoad = TNotifyEvent(this, &TKxCheckListBox::IniLoad);
}

TKxCheckListBox::~TKxCheckListBox()
{
    // The window is destroyed while this class still exists, so WMDestroy can still read and
    // release the check objects.
    DestroyHandle();
}

TFormPlacement* TKxCheckListBox::IniStorage() const
{
    return FIniLink->Storage();
}

void TKxCheckListBox::SetIniStorage(TFormPlacement* Value)
{
    FIniLink->SetStorage(Value);
}

void TKxCheckListBox::IniSave(TObject* /*Sender*/)
{
    const TIniObject Ini = FIniLink->IniObject();
    // Does nothing without an owner or an ini object. The section is the link's root section
    // followed by the control's default section.
    if (!Owner() || !Ini)
        return;
    InternalSaveStates(Ini, FIniLink->RootSection() + GetDefaultSection(this));
}

void TKxCheckListBox::IniLoad(TObject* /*Sender*/)
{
    const TIniObject Ini = FIniLink->IniObject();
    if (!Owner() || !Ini)
        return;
    InternalRestoreStates(Ini, FIniLink->RootSection() + GetDefaultSection(this));
}

std::unique_ptr<TStrings> TKxCheckListBox::CreateItemList()
{
    // These strings keep checks with their text when items are exchanged or moved.
    return std::make_unique<TCheckListBoxStrings>(this);
}

void TKxCheckListBox::CreateParams(TCreateParams& Params)
{
    TKxCustomListBox::CreateParams(Params);
    // Checks are painted by owner drawing, so a list asked for the standard style still gets a
    // fixed owner-drawn window.
    if (!(Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
        Params.Style |= LBS_OWNERDRAWFIXED;
}

void TKxCheckListBox::CreateWnd()
{
    TKxCustomListBox::CreateWnd();
    // Any saved states the base did not use while refilling the window are dropped here, so they
    // cannot attach to items added later. The item height is then set from the font and cell size.
    FSaveStates.clear();
    ResetItemHeight();
}

void TKxCheckListBox::SetDesignItems(const std::vector<TDesignItem>& Items)
{
    // The list is rebuilt as one batched update: each design item is added with its state and
    // enabled flag. The radio rule is applied once at the end.
    FItems->BeginUpdate();
    FItems->Clear();
    for (const TDesignItem& Item : Items) {
        const int Index = FItems->Add(Item.Text);
        SetState(Index, Item.State);
        SetItemEnabled(Index, Item.Enabled);
    }
    FItems->EndUpdate();
    UpdateCheckStates();
}

void TKxCheckListBox::Loaded()
{
    TKxCustomListBox::Loaded();
    // During reading SetState fires no events; afterwards a radio list is brought to exactly one
    // checked item.
    UpdateCheckStates();
}

TCheckListBoxItem* TKxCheckListBox::ItemObject(int Index, bool Create)
{
    if (Index < 0 || Index >= FItems->Count())
        return nullptr;
    // The window's data value holds a pointer to the item's check object; the base accessor is
    // used because this class's own GetItemData returns the user's Data field.
    auto* Item = reinterpret_cast<TCheckListBoxItem*>(TKxCustomListBox::GetItemData(Index));
    if (Item || !Create)
        return Item;
    // FObjects owns each object, keyed by its address; with Create it is made on demand and its
    // address is stored in the window.
    auto Made = std::make_unique<TCheckListBoxItem>();
    Item = Made.get();
    FObjects.emplace(Item, std::move(Made));
    TKxCustomListBox::SetItemData(Index, reinterpret_cast<LRESULT>(Item));
    return Item;
}

void TKxCheckListBox::FreeItemObject(int Index)
{
    if (TCheckListBoxItem* Item = ItemObject(Index, false)) {
        // The window's data is cleared before the object is freed, so it never keeps an address of
        // a freed object.
        TKxCustomListBox::SetItemData(Index, 0);
        FObjects.erase(Item);
    }
}

void TKxCheckListBox::CheckIndex(int Index)
{
    if (Index < 0 || Index >= FItems->Count())
        RaiseListIndexError(Index);
}

LRESULT TKxCheckListBox::GetItemData(int Index)
{
    // User data is kept in the check object: out of range gives LB_ERR, and an item without an
    // object gives 0.
    if (Index < 0 || Index >= FItems->Count())
        return LB_ERR;
    const TCheckListBoxItem* Item = ItemObject(Index, false);
    return Item ? Item->Data : 0;
}

void TKxCheckListBox::SetItemData(int Index, LRESULT Data)
{
    // Creates the object as needed; an index out of range does nothing.
    TCheckListBoxItem* const Item = ItemObject(Index, true);
    if (!Item)
        return;
    Item->Data = Data;
    if (!FSaveStates.empty()) {
        // Items coming back into a re-created window take their checks in order.
        const std::uint32_t Saved = FSaveStates.front();
        FSaveStates.pop_front();
        // Low word is the enabled flag, high word the state, and a state above cbGrayed becomes
        // unchecked. Example: 0x00010001 is enabled and checked.
        Item->Enabled = LOWORD(Saved) != 0;
        const int State = HIWORD(Saved);
        Item->State = State <= int(cbGrayed) ? TCheckBoxState(State) : cbUnchecked;
    }
}

void TKxCheckListBox::DeleteString(int Index)
{
    // The object is freed first, because after the deletion Index names the next item.
    FreeItemObject(Index);
    TKxCustomListBox::DeleteString(Index);
}

void TKxCheckListBox::ResetContent()
{
    const int Count = FItems->Count();
    for (int i = 0; i < Count; ++i)
        FreeItemObject(i);
    TKxCustomListBox::ResetContent();
}

void TKxCheckListBox::WMDestroy(TMessage& Message)
{
    // Before the window goes, each item's enabled flag and state are packed into FSaveStates in
    // order and its object is freed. Example: enabled and checked gives 1 | (1 << 16) = 0x10001;
    // an item with no object saves as enabled and unchecked.
    const int Count = HandleAllocated() ? int(Perform(LB_GETCOUNT)) : 0;
    for (int i = 0; i < Count; ++i) {
        const TCheckListBoxItem* Item = ItemObject(i, false);
        const unsigned Enabled = Item ? (Item->Enabled ? 1 : 0) : 1;
        const unsigned State = Item ? unsigned(Item->State) : 0;
        FSaveStates.push_back(std::uint32_t(Enabled | (State << 16)));
        FreeItemObject(i);
    }
    TKxCustomListBox::Dispatch(Message);
}

TCheckBoxState TKxCheckListBox::State(int Index)
{
    const TCheckListBoxItem* Item = ItemObject(Index, false);
    // An item without an object is unchecked; in a radio list, a grayed state reads as unchecked.
    const TCheckBoxState Value = Item ? Item->State : cbUnchecked;
    if (FCheckKind == ckRadioButtons && Value != cbChecked)
        return cbUnchecked;
    return Value;
}

void TKxCheckListBox::SetState(int Index, TCheckBoxState Value)
{
    CheckIndex(Index);
    // An index out of range throws. An unchanged state returns early, except inside
    // UpdateCheckStates, where it is applied again on purpose.
    if (State(Index) == Value && !FInUpdateStates)
        return;
    // The checked radio item cannot be unchecked directly; only checking another item moves the
    // check.
    if (FCheckKind == ckRadioButtons && Value == cbUnchecked && CheckedIndex() == Index)
        return;
    ItemObject(Index, true)->State = Value;
    // Checking a radio item clears every other checked item, walking from the end.
    if (FCheckKind == ckRadioButtons && Value == cbChecked) {
        for (int i = FItems->Count() - 1; i >= 0; --i) {
            if (i == Index || !Checked(i))
                continue;
            ItemObject(i, true)->State = cbUnchecked;
            InvalidateCheck(i);
        }
    }
    InvalidateCheck(Index);
    // Update repaints at once, and the change event fires except while the component is being
    // read.
    Update();
    if (!ComponentState().Contains(csReading))
        ChangeItemState(Index);
}

bool TKxCheckListBox::ItemEnabled(int Index)
{
    const TCheckListBoxItem* Item = ItemObject(Index, false);
    // An item without an object counts as enabled.
    return Item ? Item->Enabled : true;
}

void TKxCheckListBox::SetItemEnabled(int Index, bool Value)
{
    CheckIndex(Index);
    if (ItemEnabled(Index) == Value)
        return;
    ItemObject(Index, true)->Enabled = Value;
    Invalidate();
}

int TKxCheckListBox::CheckedIndex()
{
    // -1 when the list is not radio buttons or no item is checked.
    if (FCheckKind != ckRadioButtons)
        return -1;
    const int Count = FItems->Count();
    for (int i = 0; i < Count; ++i)
        if (Checked(i))
            return i;
    return -1;
}

void TKxCheckListBox::SetCheckedIndex(int Value)
{
    // Past the end there is nothing to check.
    if (FCheckKind != ckRadioButtons || FItems->Count() == 0 || Value >= FItems->Count())
        return;
    SetState(std::max(Value, 0), cbChecked);
}

void TKxCheckListBox::ApplyState(TCheckBoxState Value, bool EnabledOnly)
{
    // Radio lists ignore this. Every other item gets its own SetState call, so OnStateChange fires
    // once for each item that changes.
    if (FCheckKind == ckRadioButtons)
        return;
    const int Count = FItems->Count();
    for (int i = 0; i < Count; ++i)
        if (!EnabledOnly || ItemEnabled(i))
            SetState(i, Value);
}

bool TKxCheckListBox::AllowGrayed() const
{
    // A radio list never allows gray, whatever FAllowGrayed holds.
    return FAllowGrayed && (FCheckKind == ckCheckBoxes || FCheckKind == ckCheckMarks);
}

void TKxCheckListBox::SetAllowGrayed(bool Value)
{
    if (FAllowGrayed == Value)
        return;
    FAllowGrayed = Value;
    Invalidate();
}

void TKxCheckListBox::SetCheckKind(TCheckKind Value)
{
    if (FCheckKind == Value)
        return;
    FCheckKind = Value;
    Invalidate();
    // Switching to radio buttons makes exactly one item checked.
    UpdateCheckStates();
}

void TKxCheckListBox::UpdateCheckStates()
{
    if (FCheckKind != ckRadioButtons || FItems->Count() == 0)
        return;
    // The flag makes SetState run even for an item that is already checked, so the other checks
    // are still cleared. Example: items 1 and 3 checked when the kind turns to radio: CheckedIndex
    // gives 1, and SetState(1) unchecks 3. With none checked, item 0 is checked. The catch resets
    // the flag before rethrowing.
    FInUpdateStates = true;
    try {
        SetState(std::max(CheckedIndex(), 0), cbChecked);
    } catch (...) {
        FInUpdateStates = false;
        throw;
    }
    FInUpdateStates = false;
}

void TKxCheckListBox::InvalidateCheck(int /*Index*/)
{
    // The control repaints as a whole from its backing image.
    Invalidate();
}

void TKxCheckListBox::ToggleClickCheck(int Index)
{
    // Disabled items and indexes out of range do nothing and fire no event.
    if (Index < 0 || Index >= FItems->Count() || !ItemEnabled(Index))
        return;
    // The cycle is unchecked, then grayed (when allowed) or checked, then unchecked again; grayed
    // goes to checked. ClickCheck fires even if SetState refused the change, as for the checked
    // radio item.
    switch (State(Index)) {
    case cbUnchecked:
        SetState(Index, AllowGrayed() ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(Index, cbUnchecked);
        break;
    case cbGrayed:
        SetState(Index, cbChecked);
        break;
    }
    ClickCheck();
}

void TKxCheckListBox::KeyPress(char& Key)
{
    TKxCustomListBox::KeyPress(Key);
    switch (Key) {
    // Space toggles the current item and is consumed.
    case ' ':
        ToggleClickCheck(ItemIndex());
        Key = 0;
        break;
    case '+':
    case '-':
        // Plus and minus check or clear every enabled item, which does nothing in a radio list,
        // but ClickCheck still fires and the key is passed on.
        ApplyState(Key == '+' ? cbChecked : cbUnchecked, true);
        ClickCheck();
        break;
    default:
        break;
    }
}

void TKxCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TKxCustomListBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    // Only presses on an existing item, within the check strip at its left, toggle the check.
    const int Index = ItemAtPos(TPoint(X, Y), true);
    if (Index < 0)
        return;
    const TRect R = ItemRect(Index);
    if (X >= R.Left && X < R.Left + CheckWidth())
        ToggleClickCheck(Index);
}

void TKxCheckListBox::ClickCheck()
{
    if (OnClickCheck)
        OnClickCheck(this);
}

void TKxCheckListBox::ChangeItemState(int Index)
{
    if (OnStateChange)
        OnStateChange(this, Index);
}

int TKxCheckListBox::GetItemHeight()
{
    // Besides the standard style, a fixed owner-drawn list without a draw event is drawn by this
    // class, so the window's own row height applies there too.
    if (HandleAllocated() &&
        (Style() == lbStandard || (Style() == lbOwnerDrawFixed && !FOnDrawItem))) {
        TRect R;
        if (Perform(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&R)) != LB_ERR)
            return R.Height();
    }
    return TKxCustomListBox::GetItemHeight();
}

void TKxCheckListBox::ResetItemHeight()
{
    if (!HandleAllocated() ||
        !(Style() == lbStandard || (Style() == lbOwnerDrawFixed && !FOnDrawItem)))
        return;
    FCanvas->Font()->Assign(Font());
    // The row is as tall as the larger of the text height and a cell, and for the fixed
    // owner-drawn style at least the base height. Example: text 13 and cell 16 give 16.
    int Height = std::max(FCanvas->TextHeight("Wg"), FCellHeight);
    if (Style() == lbOwnerDrawFixed)
        Height = std::max(Height, TKxCustomListBox::GetItemHeight());
    Perform(LB_SETITEMHEIGHT, 0, MAKELPARAM(Height, 0));
    // When all rows fit, the vertical scroll range is removed. Example: 5 rows of 16 are 80, which
    // fits in a client height of 97.
    if (FItems->Count() * Height <= ClientHeight())
        SetScrollRange(Handle(), SB_VERT, 0, 0, true);
}

void TKxCheckListBox::CMFontChanged(TMessage& Message)
{
    TKxCustomListBox::Dispatch(Message);
    // A new font changes the text height, so the row height is recomputed.
    ResetItemHeight();
}

int TKxCheckListBox::GetItemWidth(int Index)
{
    // Widths include the check strip, so the horizontal extent leaves room for it.
    return TKxCustomListBox::GetItemWidth(Index) + CheckWidth();
}

void TKxCheckListBox::CNDrawItem(TMessage& Message)
{
    DRAWITEMSTRUCT& Draw = *TWMDrawItem(Message).DrawItemStruct;
    // The rectangle is narrowed through the message's own pointer, so the base's highlight,
    // DrawItem call and focus rectangle cover only the text part; DrawItem recovers the strip by
    // subtracting the width again.
    Draw.rcItem.Left += CheckWidth();
    TKxCustomListBox::CNDrawItem(Message);
}

void TKxCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
    if (Index < FItems->Count()) {
        // The strip just left of the text (the platform knows no right-to-left reading).
        const TRect Strip(Rect.Left - CheckWidth(), Rect.Top, Rect.Left, Rect.Bottom);
        DrawCheck(Strip, this->State(Index), ItemEnabled(Index));
        if (!ItemEnabled(Index))
            FCanvas->Font()->SetColor(State.Contains(odSelected) ? clInactiveCaptionText
                                                                 : clGrayText);
    }
    if (Style() == lbStandard && FOnDrawItem) {
        // A plain list draws its text itself, whatever the event says.
        const TDrawItemEvent Saved = FOnDrawItem;
        // The event is hidden only for the base call and restored afterwards, even when drawing
        // throws.
        FOnDrawItem = TDrawItemEvent();
        try {
            TKxCustomListBox::DrawItem(Index, Rect, State);
        } catch (...) {
            FOnDrawItem = Saved;
            throw;
        }
        FOnDrawItem = Saved;
        return;
    }
    TKxCustomListBox::DrawItem(Index, Rect, State);
}

void TKxCheckListBox::DrawCheck(const TRect& R, TCheckBoxState AState, bool Enabled)
{
    // Cell index = kind * 6 + 3 when disabled + state. Example: a disabled checked radio is 6 + 3
    // + 1 = 10, which is column 4, row 1, so source (64, 16)-(80, 32) with 16-pixel cells.
    const int Cell = int(FCheckKind) * 6 + (Enabled ? 0 : 3) + int(AState);
    const TRect Source((Cell % 6) * FCellWidth, (Cell / 6) * FCellHeight,
                       (Cell % 6 + 1) * FCellWidth, (Cell / 6 + 1) * FCellHeight);
    FDrawBitmap->Canvas()->CopyRect(TRect(0, 0, FCellWidth, FCellHeight),
                                    KXCtrls::CheckBitmap()->Canvas(), Source);
    const int X = R.Left + (R.Width() - FCellWidth) / 2;
    const int Y = R.Top + (R.Height() - FCellHeight) / 2;
    const TColor Saved = FCanvas->Brush()->Color();
    FCanvas->Brush()->SetColor(Color());
    // The cell is copied into a scratch bitmap and then centred in R. BrushCopy replaces its
    // see-through colour with the brush, set to the control colour. The old brush is restored for
    // the text that follows.
    FCanvas->BrushCopy(TRect(X, Y, X + FCellWidth, Y + FCellHeight), FDrawBitmap.get(),
                       TRect(0, 0, FCellWidth, FCellHeight), FDrawBitmap->TransparentColor());
    FCanvas->Brush()->SetColor(Saved);
}

void TKxCheckListBox::SetItems(TStrings* Value)
{
    FItems->BeginUpdate();
    try {
        FItems->Assign(Value);
        // When the source is another check list's strings, states and enabled flags are copied
        // too, up to the shorter of the two lists. BeginUpdate and EndUpdate stay balanced even
        // when Assign throws.
        if (auto* Other = dynamic_cast<TCheckListBoxStrings*>(Value)) {
            auto* Box = static_cast<TKxCheckListBox*>(Other->ListBox());
            const int Count = std::min(Box->Items()->Count(), FItems->Count());
            for (int i = 0; i < Count; ++i) {
                TCheckListBoxItem* const Item = ItemObject(i, true);
                Item->State = Box->State(i);
                Item->Enabled = Box->ItemEnabled(i);
            }
        }
    } catch (...) {
        FItems->EndUpdate();
        throw;
    }
    FItems->EndUpdate();
}

void TKxCheckListBox::InternalSaveStates(TIniObject IniFile, const AnsiString& Section)
{
    // The section is cleared first, so no stale entries outlive a shorter list. Only Count and one
    // state per position are written; the text is not, and restoring matches by position.
    IniEraseSection(IniFile, Section);
    const int Count = FItems->Count();
    IniWriteInteger(IniFile, Section, "Count", Count);
    for (int i = 0; i < Count; ++i)
        IniWriteInteger(IniFile, Section, "Item" + AnsiString(i), int(State(i)));
}

void TKxCheckListBox::InternalRestoreStates(TIniObject IniFile, const AnsiString& Section)
{
    // At most as many entries as both the stored count and the current list hold are read; stored
    // values outside 0 to 2 become unchecked.
    const int Count = std::min(IniReadInteger(IniFile, Section, "Count", 0), FItems->Count());
    for (int i = 0; i < Count; ++i) {
        const int Stored = IniReadInteger(IniFile, Section, "Item" + AnsiString(i), 0);
        const TCheckBoxState Value =
            Stored >= 0 && Stored <= int(cbGrayed) ? TCheckBoxState(Stored) : cbUnchecked;
        if (FCheckKind != ckRadioButtons) {
            SetState(i, Value);
            continue;
        }
        // A radio item cannot be unchecked directly, so the one checked now would stop the
        // walk before the stored choice: the first stored check decides.
        if (Value == cbChecked) {
            // When no stored entry is checked, the radio list keeps its current check.
            SetState(i, cbChecked);
            break;
        }
    }
}

void TKxCheckListBox::SaveStates(TIniFile* IniFile)
{
    // The file and registry variants use the default section alone, without the link's root
    // section.
    InternalSaveStates(IniFile, GetDefaultSection(this));
}

void TKxCheckListBox::RestoreStates(TIniFile* IniFile)
{
    InternalRestoreStates(IniFile, GetDefaultSection(this));
}

void TKxCheckListBox::SaveStatesReg(TRegIniFile* IniFile)
{
    InternalSaveStates(IniFile, GetDefaultSection(this));
}

void TKxCheckListBox::RestoreStatesReg(TRegIniFile* IniFile)
{
    InternalRestoreStates(IniFile, GetDefaultSection(this));
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// Written as InternalVersion; it decides how the values of "Strings" are laid out when read.
constexpr int DesignDataVersion = 202;

bool DesignFlag(const TDesignValue& Value)
{
    // Accepts only the identifiers True and False, in any letter case; anything else throws
    // EReadError.
    if (Value.Kind != TDesignValue::Ident || !(SameText(Value.Text, "True")
                                               || SameText(Value.Text, "False")))
        throw EReadError("Invalid property value");
    return SameText(Value.Text, "True");
}

TCheckBoxState DesignState(const TDesignValue& Value)
{
    // Only the integers 0, 1 and 2 are valid states.
    if (Value.Kind != TDesignValue::Integer || Value.IntValue < 0 || Value.IntValue > 2)
        throw EReadError("Invalid property value");
    return TCheckBoxState(Value.IntValue);
}

// The items of a design's "Strings": text, state, enabled flag each (from version 202);
// before that text, checked, enabled, and above version 0 a state that overrides checked.
std::vector<TKxCheckListBox::TDesignItem> DesignItems(int Version, const TDesignValue& Value)
{
    if (Value.Kind != TDesignValue::List)
        throw EReadError("Invalid property value");
    const std::vector<TDesignValue>& Values = Value.Items;
    // Version 202 and later give 3 values per item, 1 to 201 give 4, and 0 or less gives 3. A
    // count that is not a multiple throws: 7 values at 3 per item fail.
    const std::size_t Fields = Version >= DesignDataVersion ? 3 : Version > 0 ? 4 : 3;
    if (Values.size() % Fields != 0)
        throw EReadError("Invalid property value");
    std::vector<TKxCheckListBox::TDesignItem> Items;
    for (std::size_t i = 0; i < Values.size(); i += Fields) {
        if (Values[i].Kind != TDesignValue::String)
            throw EReadError("Invalid property value");
        TKxCheckListBox::TDesignItem Item{Values[i].Text};
        if (Version >= DesignDataVersion) {
            Item.State = DesignState(Values[i + 1]);
            Item.Enabled = DesignFlag(Values[i + 2]);
        } else {
            Item.State = DesignFlag(Values[i + 1]) ? cbChecked : cbUnchecked;
            Item.Enabled = DesignFlag(Values[i + 2]);
            if (Fields == 4)
                Item.State = DesignState(Values[i + 3]);
        }
        Items.push_back(Item);
    }
    return Items;
}

TDesignValue DesignItemsValue(TKxCheckListBox* Box)
{
    TDesignValue List;
    List.Kind = TDesignValue::List;
    // Each item is written in the current layout: its text, its state, then True or False for
    // enabled.
    for (int i = 0; i < Box->Items()->Count(); ++i) {
        TDesignValue Text;
        Text.Kind = TDesignValue::String;
        Text.Text = Box->Items()->Strings(i);
        TDesignValue State;
        State.IntValue = Box->State(i);
        TDesignValue Enabled;
        Enabled.Kind = TDesignValue::Ident;
        Enabled.Text = Box->ItemEnabled(i) ? "True" : "False";
        List.Items.insert(List.Items.end(), {Text, State, Enabled});
    }
    return List;
}

bool RegisterCheckListDesignData()
{
    RegisterDefinedProperty<TKxCheckListBox>(
        "InternalVersion",
        [](TKxCheckListBox* Box, const TDesignValue& Value) {
            if (Value.Kind != TDesignValue::Integer)
                throw EReadError("Invalid property value");
            Box->SetInternalVersion(int(Value.IntValue));
        },
        [](TKxCheckListBox*, TDesignValue& Value) {
            // Always writes the current version, so saved data is read back in the three-value
            // layout.
            Value.IntValue = DesignDataVersion;
            return true;
        });
    RegisterDefinedProperty<TKxCheckListBox>(
        "Strings",
        [](TKxCheckListBox* Box, const TDesignValue& Value) {
            // Parsed by the version the box holds at that moment, which the InternalVersion
            // property sets.
            Box->SetDesignItems(DesignItems(Box->InternalVersion(), Value));
        },
        [](TKxCheckListBox* Box, TDesignValue& Value) {
            Value = DesignItemsValue(Box);
            // Returns false for an empty list, so "Strings" is written only when there are items.
            return Box->Items()->Count() > 0;
        });
    return true;
}

// Runs once at static initialisation; && evaluates the registrations in order and stops at the
// first one that returns false.
const bool ListBoxesRegistered =
    RegisterEnum<TCheckKind>("TCheckKind", {"ckCheckBoxes", "ckRadioButtons", "ckCheckMarks"}) &&
    RegisterClass<TTextListBox, TCustomListBox>() &&
    RegisterClass<TKxCustomListBox, TWinControl>([](TProperties<TKxCustomListBox>& P) {
        P.Add("AutoScroll", &TKxCustomListBox::AutoScroll, &TKxCustomListBox::SetAutoScroll);
        P.Add("BorderStyle", &TKxCustomListBox::BorderStyle, &TKxCustomListBox::SetBorderStyle);
        P.Add("Columns", &TKxCustomListBox::Columns, &TKxCustomListBox::SetColumns);
        P.Add("ExtendedSelect", &TKxCustomListBox::ExtendedSelect,
              &TKxCustomListBox::SetExtendedSelect);
        P.Add("GraySelection", &TKxCustomListBox::GraySelection,
              &TKxCustomListBox::SetGraySelection);
        P.Add("IntegralHeight", &TKxCustomListBox::IntegralHeight,
              &TKxCustomListBox::SetIntegralHeight);
        P.Add("ItemHeight", &TKxCustomListBox::ItemHeight, &TKxCustomListBox::SetItemHeight);
        P.Add("Items", &TKxCustomListBox::Items, &TKxCustomListBox::SetItemsProperty);
        P.Add("MultiSelect", &TKxCustomListBox::MultiSelect, &TKxCustomListBox::SetMultiSelect);
        P.Add("Sorted", &TKxCustomListBox::Sorted, &TKxCustomListBox::SetSorted);
        P.Add("Style", &TKxCustomListBox::Style, &TKxCustomListBox::SetStyle);
        P.Add("TabWidth", &TKxCustomListBox::TabWidth, &TKxCustomListBox::SetTabWidth);
        P.Add("OnDrawItem", &TKxCustomListBox::OnDrawItem, &TKxCustomListBox::SetOnDrawItem);
        P.Add("OnGetItemWidth", &TKxCustomListBox::OnGetItemWidth,
              &TKxCustomListBox::SetOnGetItemWidth);
        // Only a getter is registered for OnMeasureItem, as for OnClickCheck and OnStateChange
        // below.
        P.Add("OnMeasureItem", &TKxCustomListBox::OnMeasureItem);
    }) &&
    RegisterCheckListDesignData() &&
    RegisterClass<TKxCheckListBox, TKxCustomListBox>([](TProperties<TKxCheckListBox>& P) {
        P.Add("AllowGrayed", &TKxCheckListBox::AllowGrayed, &TKxCheckListBox::SetAllowGrayed);
        P.Add("CheckKind", &TKxCheckListBox::CheckKind, &TKxCheckListBox::SetCheckKind);
        P.Add("CheckedIndex", &TKxCheckListBox::CheckedIndex, &TKxCheckListBox::SetCheckedIndex);
        P.Add("IniStorage", &TKxCheckListBox::IniStorage, &TKxCheckListBox::SetIniStorage);
        P.Add("OnClickCheck", &TKxCheckListBox::OnClickCheck);
        P.Add("OnStateChange", &TKxCheckListBox::OnStateChange);
    });

} // namespace
