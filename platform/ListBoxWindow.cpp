/*
 * Emulates a list-box control inside a system window: TListBoxWindow holds the items, the
 * selection marks, the scroll position and the style bits, answers LB_* messages in ListMessage,
 * and handles painting, mouse, keys, wheel and scroll messages in WindowProc. Geometry is
 * recomputed from the current client rect on each use: Bars decides which scroll bars show,
 * ItemArea subtracts them, and RectOf, ItemFromPoint and LastTopIndex build on that. Each visible
 * state change ends in Changed, which invalidates the control unless WM_SETREDRAW turned redraw
 * off. Owner-draw styles pass measuring and drawing to the control through CN_MEASUREITEM and
 * CN_DRAWITEM; PaintListScrollBar draws the bars.
 */
#include "platform/ListBoxWindow.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Thickness of a scroll bar in pixels, cut from the client area when a bar shows; also the length
// of each arrow button, halved when the bar is too short.
constexpr int BarExtent = 16;
// Upper bound of every item height, whether standard, measured by the owner or set by
// LB_SETITEMHEIGHT.
constexpr int MaxItemHeight = 255;

// Division that rounds toward minus infinity for a positive B: FloorDiv(-1, 4) is -((1 + 3) / 4) =
// -1, where -1 / 4 would give 0.
int FloorDiv(int A, int B)
{
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

// Per-list state; the index marks FCurSel, FCaret and FAnchor use -1 for no item.
class TListBoxWindow : public TSystemWindow
{
public:
    explicit TListBoxWindow(TWinControl* Control);

    void Created() override;
    bool WindowProc(TMessage& Message) override;
    bool SetScrollRange(int Bar, int MinPos, int MaxPos, bool Redraw) override;
    bool GetScrollRange(int Bar, int& MinPos, int& MaxPos) const override;

private:
    // Selected is read only in the multiple-selection styles; a single-selection list uses FCurSel
    // instead.
    struct TItem
    {
        AnsiString Text;
        std::uintptr_t Data = 0;
        bool Selected = false;
        int Height = 0; // variable owner-draw style only
    };

    bool Has(std::uint32_t Style) const { return (FStyle & Style) != 0; }
    // Multiple and extended selection share the per-item Selected flags and FCaret; only the
    // extended style ranges from FAnchor on clicks.
    bool MultiSel() const { return Has(LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool MultiColumn() const { return Has(LBS_MULTICOLUMN); }
    bool OwnerDraw() const { return Has(LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Valid(int Index) const { return Index >= 0 && Index < Count(); }

    // ---- Geometry
    int HeightOf(int Index) const;
    int StandardItemHeight() const;
    void Bars(bool& Vertical, bool& Horizontal) const;
    TRect ItemArea() const;
    int RowsPerColumn() const;
    int VisibleColumns() const;
    int ColumnCount() const;
    TRect RectOf(int Index) const;
    int ItemFromPoint(const TPoint& Pos) const;
    int LastTopIndex() const;
    void SetTop(int Value);
    void MakeVisible(int Index);
    void SetHorizontalPos(int Value);

    // ---- Content
    LRESULT InsertItem(int Index, const AnsiString& Text);
    LRESULT DeleteItem(int Index);
    void Reset();
    void ContentChanged();
    int Measure(int Index);

    // ---- Selection
    int FocusIndex() const { return MultiSel() ? FCaret : FCurSel; }
    void SelectOnly(int Index);
    void SelectRange(int First, int Last, bool Value);
    void ClickItem(int Index, bool Shift, bool Ctrl, bool Dragging);
    void MoveFocus(int Target, bool Shift);
    void Notify(unsigned Code);

    // ---- Messages
    bool ListMessage(TMessage& Message);
    bool MouseMessage(TMessage& Message);
    bool KeyDown(TMessage& Message);
    void Scroll(int Bar, unsigned Request, int Position);
    void ScrollBarPress(const TPoint& Pos, bool VerticalBar);

    // ---- Drawing
    void Paint(TCanvas* Canvas);
    void PaintItem(TCanvas* Canvas, int Index, const TRect& Rect);
    void Changed();

    std::uint32_t FStyle = 0;
    std::vector<TItem> FItems;
    int FCurSel = -1;     // single selection
    int FCaret = -1;      // the item with the focus in a multiple selection
    int FAnchor = -1;     // where a range of an extended selection starts
    // Index of the first shown item; in a multi-column list SetTop keeps it a multiple of
    // RowsPerColumn, the first item of the leftmost visible column.
    int FTop = 0;
    int FItemHeight = 0;  // fixed height (all items but the variable style's)
    int FColumnWidth = 0;
    std::vector<int> FTabStops; // dialog units
    // Width in pixels set by LB_SETHORIZONTALEXTENT; a single-column list scrolls sideways only
    // when this exceeds the item area.
    int FExtent = 0;
    int FHorzPos = 0;     // pixels, or columns of a multi-column list
    // Cleared by WM_SETREDRAW with wParam 0 so that Changed stops invalidating.
    bool FRedraw = true;
    // Set when SetScrollRange gives the vertical bar an empty range; every content change clears
    // it again.
    bool FVertHidden = false;
    // True from a press on an item until the button is released; moves with the left button held
    // then drag the selection.
    bool FTracking = false;
};

// The style is read once here; FStyle never changes afterwards.
TListBoxWindow::TListBoxWindow(TWinControl* Control)
    : TSystemWindow(Control), FStyle(Control->WindowParams().Style)
{
    const std::uint32_t ExStyle = Control->WindowParams().ExStyle;
    // Border inset: 2 pixels for WS_EX_CLIENTEDGE, else 1 for WS_BORDER, else 0.
    SetNonClientInset((ExStyle & WS_EX_CLIENTEDGE) ? 2 : Has(WS_BORDER) ? 1 : 0);
}

void TListBoxWindow::Created()
{
    // The font height comes first so that Measure(0) passes it to the owner as the default height
    // it may keep.
    FItemHeight = StandardItemHeight();
    if (Has(LBS_OWNERDRAWFIXED))
        FItemHeight = Measure(0);
    Changed();
}

int TListBoxWindow::StandardItemHeight() const
{
    // Sets the control canvas font as a side effect; "Wg" makes both ascender and descender count.
    TCanvas* const Canvas = ControlCanvas();
    Canvas->Font()->Assign(Control()->Font());
    return std::clamp(Canvas->TextHeight("Wg"), 1, MaxItemHeight);
}

// The owner's height for an item (the fixed style asks once, for item 0).
int TListBoxWindow::Measure(int Index)
{
    // The owner gets the current FItemHeight and the client width as defaults and may overwrite
    // itemHeight; the result is clamped to 1..255, so an answer of 0 becomes 1.
    MEASUREITEMSTRUCT Measure;
    Measure.CtlType = ODT_LISTBOX;
    Measure.itemID = unsigned(Index);
    Measure.itemHeight = unsigned(FItemHeight);
    Measure.itemWidth = unsigned(std::max(Control()->ClientWidth(), 0));
    if (Valid(Index))
        Measure.itemData = FItems[std::size_t(Index)].Data;
    Control()->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Measure));
    return std::clamp(int(Measure.itemHeight), 1, MaxItemHeight);
}

// ---- Geometry -----------------------------------------------------------------------------------

int TListBoxWindow::HeightOf(int Index) const
{
    // Only the variable owner-draw style keeps heights per item; other styles, and an invalid
    // index here, use FItemHeight.
    if (Has(LBS_OWNERDRAWVARIABLE) && Valid(Index))
        return FItems[std::size_t(Index)].Height;
    return FItemHeight;
}


// The horizontal bar is decided first from the full client, then tried again once a vertical bar
// narrows the width; the vertical decision is not redone after that. A multi-column list never
// gets a vertical bar, nor does one whose range was emptied through SetScrollRange.
void TListBoxWindow::Bars(bool& Vertical, bool& Horizontal) const
{
    const TRect Client = Control()->ClientRect();
    // Stops summing once the total passes Limit, since the caller only compares it with Limit.
    const auto AllItemsHeight = [this](int Limit) {
        int Height = 0;
        for (int i = 0; i < Count() && Height <= Limit; ++i)
            Height += HeightOf(i);
        return Height;
    };
    const auto HorizontalNeeded = [&](int Width, int Height) {
        if (!Has(WS_HSCROLL))
            return false;
        if (!MultiColumn())
            return FExtent > Width;
        // Rows per column from the given height, then columns by rounding up: height 100 and items
        // 16 high give 6 rows, so 20 items need 4 columns, whose total width is compared with
        // Width.
        const int Rows = std::max(Height / std::max(FItemHeight, 1), 1);
        const int Columns = (Count() + Rows - 1) / Rows;
        return Columns * std::max(FColumnWidth, 1) > Width;
    };
    Vertical = false;
    Horizontal = HorizontalNeeded(Client.Width(), Client.Height());
    if (Has(WS_VSCROLL) && !MultiColumn() && !FVertHidden) {
        // Example: client 100 high, no horizontal bar, six items 20 high sum to 120 > 100, so the
        // vertical bar shows.
        const int Height = Client.Height() - (Horizontal ? BarExtent : 0);
        Vertical = AllItemsHeight(Height) > Height;
        // The vertical bar takes BarExtent of width, which may push FExtent or the columns past
        // it.
        if (Vertical && !Horizontal)
            Horizontal = HorizontalNeeded(Client.Width() - BarExtent, Client.Height());
    }
}

// The client rect at origin 0,0 less the bar strips on the right and bottom, never negative in
// size; Bars runs again on each call.
TRect TListBoxWindow::ItemArea() const
{
    bool Vertical = false;
    bool Horizontal = false;
    Bars(Vertical, Horizontal);
    const TRect Client = Control()->ClientRect();
    return TRect(0, 0, std::max(Client.Width() - (Vertical ? BarExtent : 0), 0),
                 std::max(Client.Height() - (Horizontal ? BarExtent : 0), 0));
}

int TListBoxWindow::RowsPerColumn() const
{
    // At least one row, even when the area is shorter than an item.
    return std::max(ItemArea().Height() / std::max(FItemHeight, 1), 1);
}

int TListBoxWindow::VisibleColumns() const
{
    return std::max(ItemArea().Width() / std::max(FColumnWidth, 1), 1);
}

int TListBoxWindow::ColumnCount() const
{
    const int Rows = RowsPerColumn();
    // Rounded up; 0 for an empty list.
    return (Count() + Rows - 1) / Rows;
}

TRect TListBoxWindow::RectOf(int Index) const
{
    // Column counts from the column holding FTop, row within the column: with 5 rows, FTop 10 and
    // Index 13 the column is 2 - 2 = 0 and the row 3, so the rect starts at 3 * FItemHeight.
    if (MultiColumn()) {
        const int Rows = RowsPerColumn();
        const int Width = std::max(FColumnWidth, 1);
        const int Column = FloorDiv(Index, Rows) - FloorDiv(FTop, Rows);
        const int Row = Index - FloorDiv(Index, Rows) * Rows;
        return TRect(Column * Width, Row * FItemHeight, (Column + 1) * Width,
                     (Row + 1) * FItemHeight);
    }
    // Single column: Y sums the heights from FTop, negative for items above it; the width spans
    // the item area or FExtent, whichever is wider, shifted left by FHorzPos.
    int Y = 0;
    if (Index >= FTop) {
        for (int i = FTop; i < Index; ++i)
            Y += HeightOf(i);
    } else {
        for (int i = Index; i < FTop; ++i)
            Y -= HeightOf(i);
    }
    const TRect Area = ItemArea();
    return TRect(-FHorzPos, Y, std::max(Area.Right, FExtent) - FHorzPos, Y + HeightOf(Index));
}

int TListBoxWindow::ItemFromPoint(const TPoint& Pos) const
{
    const TRect Area = ItemArea();
    // Points over a scroll bar or outside the client give -1.
    if (!Area.Contains(Pos))
        return -1;
    for (int i = std::max(FTop, 0); i < Count(); ++i) {
        const TRect R = RectOf(i);
        if (R.Contains(Pos))
            return i;
        // A single-column scan stops at the first item starting below the area; a multi-column
        // scan runs to the end.
        if (!MultiColumn() && R.Top >= Area.Bottom)
            break;
    }
    return -1;
}

// The top index that shows the last item at the bottom.
int TListBoxWindow::LastTopIndex() const
{
    if (MultiColumn()) {
        const int Rows = RowsPerColumn();
        // The first item of the column that leaves the last VisibleColumns columns in view: 4
        // columns, 3 visible, 5 rows give 5.
        return std::max(ColumnCount() - VisibleColumns(), 0) * Rows;
    }
    const int Height = ItemArea().Height();
    int Fill = 0;
    int First = Count();
    // Walks back from the end while items still fit: items 20 high in an area 50 high fit two (40,
    // a third would make 60), so First is Count - 2.
    while (First > 0 && Fill + HeightOf(First - 1) <= Height)
        Fill += HeightOf(--First);
    // The clamp keeps a valid top when even the last item is taller than the area, and gives 0 for
    // an empty list.
    return std::min(First, std::max(Count() - 1, 0));
}

void TListBoxWindow::SetTop(int Value)
{
    // A multi-column top snaps down to the start of its column before clamping.
    if (MultiColumn())
        Value = FloorDiv(std::max(Value, 0), RowsPerColumn()) * RowsPerColumn();
    Value = std::clamp(Value, 0, LastTopIndex());
    // Invalidates only when the top really moves.
    if (Value == FTop)
        return;
    FTop = Value;
    Changed();
}

void TListBoxWindow::MakeVisible(int Index)
{
    // Scrolls the least needed: an item above the top becomes the top.
    if (!Valid(Index))
        return;
    if (Index < FTop) {
        SetTop(Index);
        return;
    }
    const TRect Area = ItemArea();
    if (MultiColumn()) {
        const int Rows = RowsPerColumn();
        const int Column = Index / Rows - FTop / Rows;
        // An item right of the visible columns makes its column the rightmost visible one.
        if (Column >= VisibleColumns())
            SetTop((Index / Rows - VisibleColumns() + 1) * Rows);
        return;
    }
    // Advances the top one item at a time until the item's bottom fits; stops when SetTop can no
    // longer advance at LastTopIndex.
    while (FTop < Index && RectOf(Index).Bottom > Area.Bottom) {
        const int Before = FTop;
        SetTop(FTop + 1);
        if (FTop == Before)
            break;
    }
}

void TListBoxWindow::SetHorizontalPos(int Value)
{
    // The limit is in columns for a multi-column list, there setting FTop and leaving FHorzPos
    // alone, and in pixels of FExtent beyond the area width otherwise.
    const int Limit = MultiColumn() ? std::max(ColumnCount() - VisibleColumns(), 0)
                                    : std::max(FExtent - ItemArea().Width(), 0);
    Value = std::clamp(Value, 0, Limit);
    if (MultiColumn()) {
        SetTop(Value * RowsPerColumn());
        return;
    }
    if (Value == FHorzPos)
        return;
    FHorzPos = Value;
    Changed();
}

bool TListBoxWindow::SetScrollRange(int Bar, int MinPos, int MaxPos, bool Redraw)
{
    // Only SB_VERT and SB_HORZ are accepted.
    if (Bar != SB_VERT && Bar != SB_HORZ)
        return false;
    // The list computes its ranges itself; an empty range hides the vertical bar.
    if (Bar == SB_VERT)
        FVertHidden = MinPos == MaxPos;
    // Apart from hiding the vertical bar, the given range only triggers a redraw when asked.
    if (Redraw)
        Changed();
    return true;
}

bool TListBoxWindow::GetScrollRange(int Bar, int& MinPos, int& MaxPos) const
{
    bool Vertical = false;
    bool Horizontal = false;
    Bars(Vertical, Horizontal);
    MinPos = 0;
    MaxPos = 0;
    // Ranges start at 0: the vertical maximum is LastTopIndex, the horizontal one the columns or
    // pixels past the visible part; a bar not shown reports 0..0.
    if (Bar == SB_VERT && Vertical)
        MaxPos = LastTopIndex();
    else if (Bar == SB_HORZ && Horizontal)
        MaxPos = MultiColumn() ? ColumnCount() - VisibleColumns()
                               : FExtent - ItemArea().Width();
    else
        return Bar == SB_VERT || Bar == SB_HORZ;
    MaxPos = std::max(MaxPos, 0);
    return true;
}

// ---- Content ------------------------------------------------------------------------------------

LRESULT TListBoxWindow::InsertItem(int Index, const AnsiString& Text)
{
    // Index may equal Count to append.
    if (Index < 0 || Index > Count())
        return LB_ERR;
    TItem Item;
    Item.Text = Text;
    Item.Height = FItemHeight;
    FItems.insert(FItems.begin() + Index, Item);
    // Marks at or after the insert point shift by one so they keep naming the same item; -1 stays
    // -1.
    for (int* Mark : {&FCurSel, &FCaret, &FAnchor})
        if (*Mark >= Index)
            ++*Mark;
    // Measured after the marks shift so the owner sees the new item at its index; its data is
    // still 0 here.
    if (Has(LBS_OWNERDRAWVARIABLE))
        FItems[std::size_t(Index)].Height = Measure(Index);
    ContentChanged();
    return Index;
}

LRESULT TListBoxWindow::DeleteItem(int Index)
{
    if (!Valid(Index))
        return LB_ERR;
    FItems.erase(FItems.begin() + Index);
    // Removing the selected item clears the selection.
    if (FCurSel == Index)
        FCurSel = -1;
    else if (FCurSel > Index)
        --FCurSel;
    // Caret and anchor past the removed item shift back; one on the removed item keeps its index,
    // now the next item, unless it was the last, then it moves to the new last, or to -1 when the
    // list is empty.
    for (int* Mark : {&FCaret, &FAnchor})
        if (*Mark > Index || *Mark >= Count())
            --*Mark;
    ContentChanged();
    // The number of items left.
    return Count();
}

void TListBoxWindow::Reset()
{
    FItems.clear();
    FCurSel = -1;
    FCaret = -1;
    FAnchor = -1;
    FTop = 0;
    // A single-column list keeps its horizontal position; ContentChanged then clamps FTop.
    FHorzPos = MultiColumn() ? 0 : FHorzPos;
    ContentChanged();
}

void TListBoxWindow::ContentChanged()
{
    // New content shows the vertical bar again and clamps the top to the new LastTopIndex.
    FVertHidden = false;
    FTop = std::clamp(FTop, 0, LastTopIndex());
    Changed();
}

// ---- Selection ----------------------------------------------------------------------------------

void TListBoxWindow::SelectOnly(int Index)
{
    // Index -1 clears every item.
    for (int i = 0; i < Count(); ++i)
        FItems[std::size_t(i)].Selected = i == Index;
}

void TListBoxWindow::SelectRange(int First, int Last, bool Value)
{
    // The ends may come in either order and are cut to the existing items.
    if (First > Last)
        std::swap(First, Last);
    for (int i = std::max(First, 0); i <= std::min(Last, Count() - 1); ++i)
        FItems[std::size_t(i)].Selected = Value;
}

// Index must be a valid item, as it is read from FItems directly.
void TListBoxWindow::ClickItem(int Index, bool Shift, bool Ctrl, bool Dragging)
{
    if (!MultiSel()) {
        // Clicking the selected item of a single-selection list changes nothing and sends no
        // notification.
        if (Index == FCurSel)
            return;
        FCurSel = Index;
    } else if (Has(LBS_EXTENDEDSEL)) {
        // Shift or a drag selects from the anchor to Index, keeping earlier selections only with
        // Ctrl; without an anchor the range starts at the clicked item.
        if (Dragging || Shift) {
            if (FAnchor < 0)
                FAnchor = Index;
            if (!Ctrl)
                SelectOnly(-1);
            SelectRange(FAnchor, Index, true);
        } else if (Ctrl) {
            FItems[std::size_t(Index)].Selected = !FItems[std::size_t(Index)].Selected;
            FAnchor = Index;
        } else {
            SelectOnly(Index);
            FAnchor = Index;
        }
        FCaret = Index;
    } else {
        if (Dragging)
            return;
        FItems[std::size_t(Index)].Selected = !FItems[std::size_t(Index)].Selected;
        FCaret = Index;
    }
    // Each path that gets here scrolls to the item, redraws and sends LBN_SELCHANGE.
    MakeVisible(Index);
    Changed();
    Notify(LBN_SELCHANGE);
}

void TListBoxWindow::MoveFocus(int Target, bool Shift)
{
    // Requires at least one item; KeyDown checks this before calling.
    Target = std::clamp(Target, 0, Count() - 1);
    if (Has(LBS_MULTIPLESEL)) {
        // Keys move the focus only; the space bar selects.
        FCaret = Target;
        MakeVisible(Target);
        Changed();
        return;
    }
    // Single selection ignores a move onto the selected item; the extended style still goes
    // through ClickItem, so Shift ranges from the anchor and a plain move selects only the target.
    if (Target == FocusIndex() && !MultiSel())
        return;
    ClickItem(Target, Shift, false, false);
}

void TListBoxWindow::Notify(unsigned Code)
{
    // Notifications go out only with LBS_NOTIFY: the code in the high word of wParam, the
    // control's handle in lParam.
    if (!Has(LBS_NOTIFY))
        return;
    Control()->Perform(CN_COMMAND, MAKEWPARAM(0, int(Code)),
                       static_cast<LPARAM>(Control()->Handle()));
}

// ---- Messages -----------------------------------------------------------------------------------

bool TListBoxWindow::WindowProc(TMessage& Message)
{
    // Every message numbered from LB_ADDSTRING to LB_GETITEMHEIGHT is answered by ListMessage;
    // returning false elsewhere leaves the message to default handling.
    if (Message.Msg >= LB_ADDSTRING && Message.Msg <= LB_GETITEMHEIGHT)
        return ListMessage(Message);
    switch (Message.Msg) {
    case WM_PAINT: {
        // wParam may carry a canvas to paint into; otherwise the control's own canvas is used.
        TCanvas* const Target = reinterpret_cast<TCanvas*>(Message.WParam);
        Paint(Target ? Target : ControlCanvas());
        Message.Result = 0;
        return true;
    }
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case WM_SETREDRAW:
        FRedraw = Message.WParam != 0;
        Changed();
        return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(Message.WParam),
               std::int16_t(HIWORD(Message.WParam)));
        Message.Result = 0;
        return true;
    case WM_MOUSEWHEEL: {
        const TWMMouseWheel Wheel(Message);
        // Three lines per 120 of delta, a positive delta scrolling up: 120 gives -3; a
        // multi-column list moves one column per message.
        const int Lines = -Wheel.WheelDelta * 3 / 120;
        if (MultiColumn())
            SetHorizontalPos(FTop / RowsPerColumn() + (Lines > 0 ? 1 : -1));
        else
            SetTop(FTop + Lines);
        Message.Result = 1;
        return true;
    }
    case WM_KEYDOWN:
        return KeyDown(Message);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return MouseMessage(Message);
    case CM_FONTCHANGED:
        // Owner-draw heights belong to the owner, so only standard lists remeasure on a font
        // change.
        if (!OwnerDraw()) {
            FItemHeight = StandardItemHeight();
            ContentChanged();
        }
        return false;
    case WM_SIZE:
        // A resize changes the rows and the item width, so the top and the horizontal position are
        // clamped again.
        FTop = std::clamp(FTop, 0, LastTopIndex());
        SetHorizontalPos(FHorzPos);
        Changed();
        return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
        Changed();
        return false;
    default:
        return false;
    }
}

bool TListBoxWindow::ListMessage(TMessage& Message)
{
    // wParam is the item index for most requests; strings travel as AnsiString pointers in lParam.
    const int Index = int(std::intptr_t(Message.WParam));
    LRESULT& Result = Message.Result;
    switch (Message.Msg) {
    case LB_ADDSTRING: {
        const AnsiString& Text = *reinterpret_cast<const AnsiString*>(Message.LParam);
        int Place = Count();
        if (Has(LBS_SORT)) {
            // After the items that sort equal, as the list-box order keeps them.
            const auto After = std::upper_bound(FItems.begin(), FItems.end(), Text,
                                                [](const AnsiString& Value, const TItem& Item) {
                                                    return AnsiCompareText(Value, Item.Text) < 0;
                                                });
            Place = int(After - FItems.begin());
        }
        Result = InsertItem(Place, Text);
        return true;
    }
    case LB_INSERTSTRING:
        // -1 appends; no sorting applies here, even with LBS_SORT.
        Result = InsertItem(Index == -1 ? Count() : Index,
                            *reinterpret_cast<const AnsiString*>(Message.LParam));
        return true;
    case LB_DELETESTRING:
        Result = DeleteItem(Index);
        return true;
    case LB_RESETCONTENT:
        Reset();
        Result = 0;
        return true;
    case LB_SETSEL: {
        const int Item = int(Message.LParam);
        // lParam names the item, -1 meaning all items; wParam nonzero selects, zero deselects.
        if (!MultiSel() || (Item != -1 && !Valid(Item))) {
            Result = LB_ERR;
            return true;
        }
        if (Item == -1)
            SelectRange(0, Count() - 1, Message.WParam != 0);
        else
            FItems[std::size_t(Item)].Selected = Message.WParam != 0;
        if (Item >= 0) {
            // A range the user extends with Shift starts here.
            FCaret = Item;
            FAnchor = Item;
        }
        Changed();
        Result = 0;
        return true;
    }
    case LB_SETCURSEL:
        if (MultiSel()) {
            Result = LB_ERR;
            return true;
        }
        // An invalid index clears the selection and returns LB_ERR; MakeVisible ignores -1.
        FCurSel = Valid(Index) ? Index : -1;
        MakeVisible(FCurSel);
        Changed();
        Result = FCurSel >= 0 ? FCurSel : LB_ERR;
        return true;
    case LB_GETSEL:
        Result = !Valid(Index) ? LB_ERR
                 : MultiSel()  ? LRESULT(FItems[std::size_t(Index)].Selected)
                               : LRESULT(Index == FCurSel);
        return true;
    case LB_GETCURSEL:
        // A multiple-selection list reports its caret, which may be -1.
        Result = MultiSel() ? FCaret : (FCurSel >= 0 ? FCurSel : LB_ERR);
        return true;
    case LB_GETTEXT:
        if (!Valid(Index)) {
            Result = LB_ERR;
            return true;
        }
        *reinterpret_cast<AnsiString*>(Message.LParam) = FItems[std::size_t(Index)].Text;
        Result = FItems[std::size_t(Index)].Text.Length();
        return true;
    case LB_GETTEXTLEN:
        Result = Valid(Index) ? FItems[std::size_t(Index)].Text.Length() : LB_ERR;
        return true;
    case LB_GETCOUNT:
        Result = Count();
        return true;
    case LB_GETTOPINDEX:
        Result = FTop;
        return true;
    case LB_SETTOPINDEX:
        // Index 0 is accepted on an empty list.
        if (!Valid(Index) && !(Index == 0 && Count() == 0)) {
            Result = LB_ERR;
            return true;
        }
        SetTop(Index);
        Result = 0;
        return true;
    case LB_GETSELCOUNT:
        Result = MultiSel() ? std::count_if(FItems.begin(), FItems.end(),
                                            [](const TItem& Item) { return Item.Selected; })
                            : LB_ERR;
        return true;
    case LB_GETSELITEMS: {
        if (!MultiSel()) {
            Result = LB_ERR;
            return true;
        }
        int* const Out = reinterpret_cast<int*>(Message.LParam);
        int Found = 0;
        // wParam is the buffer's capacity; at most that many selected indices are written,
        // ascending.
        for (int i = 0; i < Count() && Found < Index; ++i)
            if (FItems[std::size_t(i)].Selected)
                Out[Found++] = i;
        Result = Found;
        return true;
    }
    case LB_SETTABSTOPS: {
        const int* const Stops = reinterpret_cast<const int*>(Message.LParam);
        // wParam is the stop count, lParam the stops in dialog units; a negative count stores
        // none.
        FTabStops.assign(Stops, Stops + std::max(Index, 0));
        Changed();
        Result = 1;
        return true;
    }
    case LB_GETHORIZONTALEXTENT:
        Result = FExtent;
        return true;
    case LB_SETHORIZONTALEXTENT:
        // The extent comes from wParam, negatives taken as 0; the horizontal position is clamped
        // to it.
        FExtent = std::max(Index, 0);
        if (!MultiColumn())
            SetHorizontalPos(FHorzPos);
        Changed();
        Result = 0;
        return true;
    case LB_SETCOLUMNWIDTH:
        FColumnWidth = std::max(Index, 0);
        Changed();
        Result = 0;
        return true;
    case LB_GETITEMRECT:
        // Index 0 is accepted on an empty list, giving the rect where a first item would go.
        if (!Valid(Index) && !(Index == 0 && Count() == 0)) {
            Result = LB_ERR;
            return true;
        }
        *reinterpret_cast<TRect*>(Message.LParam) = RectOf(Index);
        Result = 1;
        return true;
    case LB_GETITEMDATA:
        Result = Valid(Index) ? LRESULT(FItems[std::size_t(Index)].Data) : LB_ERR;
        return true;
    case LB_SETITEMDATA:
        if (!Valid(Index)) {
            Result = LB_ERR;
            return true;
        }
        FItems[std::size_t(Index)].Data = std::uintptr_t(Message.LParam);
        Result = 0;
        return true;
    case LB_SELITEMRANGE:
        if (!MultiSel()) {
            Result = LB_ERR;
            return true;
        }
        // The low and high words of lParam are the range ends, in either order.
        SelectRange(LOWORD(Message.LParam), HIWORD(Message.LParam), Message.WParam != 0);
        Changed();
        Result = 0;
        return true;
    case LB_SETANCHORINDEX:
    case LB_SETCARETINDEX:
        if (!Valid(Index)) {
            Result = LB_ERR;
            return true;
        }
        (Message.Msg == LB_SETANCHORINDEX ? FAnchor : FCaret) = Index;
        if (Message.Msg == LB_SETCARETINDEX)
            MakeVisible(Index);
        Changed();
        Result = 0;
        return true;
    case LB_GETANCHORINDEX:
        Result = FAnchor;
        return true;
    case LB_GETCARETINDEX:
        Result = MultiSel() ? FCaret : FCurSel;
        return true;
    case LB_SETITEMHEIGHT: {
        // Only the low word of lParam counts; the variable style sets one item's height, others
        // set the fixed height.
        const int Height = int(LOWORD(Message.LParam));
        if (Height < 1 || Height > MaxItemHeight) {
            Result = LB_ERR;
            return true;
        }
        if (Has(LBS_OWNERDRAWVARIABLE)) {
            if (!Valid(Index)) {
                Result = LB_ERR;
                return true;
            }
            FItems[std::size_t(Index)].Height = Height;
        } else {
            FItemHeight = Height;
        }
        ContentChanged();
        Result = 0;
        return true;
    }
    case LB_GETITEMHEIGHT:
        Result = Has(LBS_OWNERDRAWVARIABLE) ? (Valid(Index) ? HeightOf(Index) : LB_ERR)
                                            : FItemHeight;
        return true;
    default:
        Result = LB_ERR;
        return true;
    }
}

bool TListBoxWindow::MouseMessage(TMessage& Message)
{
    // A release ends tracking, a move drags, and a press or double click hits a bar or an item.
    const TWMMouse Mouse(Message);
    const TPoint Pos = Mouse.Pos();
    const bool Shift = (Mouse.Keys & MK_SHIFT) != 0;
    const bool Ctrl = (Mouse.Keys & MK_CONTROL) != 0;
    switch (Message.Msg) {
    case WM_LBUTTONUP:
        FTracking = false;
        return false;
    case WM_MOUSEMOVE: {
        if (!FTracking || !(Mouse.Keys & MK_LBUTTON))
            return false;
        const TRect Area = ItemArea();
        // The point is clamped into the item area, so dragging past an edge picks the edge item.
        const TPoint Inside(std::clamp(Pos.X, 0, std::max(Area.Right - 1, 0)),
                            std::clamp(Pos.Y, 0, std::max(Area.Bottom - 1, 0)));
        const int Index = ItemFromPoint(Inside);
        if (Index >= 0 && Index != FocusIndex())
            ClickItem(Index, Shift, Ctrl, true);
        return false;
    }
    default:
        break;
    }
    const TRect Area = ItemArea();
    const TRect Client = Control()->ClientRect();
    if (Client.Contains(Pos) && !Area.Contains(Pos)) {
        // It counts as the vertical bar when right of the area and above its bottom; the corner
        // square counts as the horizontal bar.
        ScrollBarPress(Pos, Pos.X >= Area.Right && Pos.Y < Area.Bottom);
        Message.Result = 0;
        return true;
    }
    if (Control()->CanFocus() && !Control()->Focused())
        Control()->SetFocus();
    const int Index = ItemFromPoint(Pos);
    // A press on empty space below the items takes the focus but changes no selection.
    if (Index < 0)
        return true;
    FTracking = true;
    const bool DoubleClick = Message.Msg == WM_LBUTTONDBLCLK;
    // Double-clicking the focused item only notifies, so the multiple style does not toggle it a
    // second time.
    if (!DoubleClick || Index != FocusIndex())
        ClickItem(Index, Shift, Ctrl, false);
    if (DoubleClick)
        Notify(LBN_DBLCLK);
    return true;
}

bool TListBoxWindow::KeyDown(TMessage& Message)
{
    const TWMKey Key(Message);
    if (Count() == 0)
        return false;
    const bool Shift = KeyDataToShiftState(Key.KeyData).Contains(ssShift);
    // With no focus yet, moves count from item 0.
    const int Current = std::max(FocusIndex(), 0);
    // A page is the rows of all visible columns, or the whole rows of a single column.
    const int Page = MultiColumn() ? RowsPerColumn() * VisibleColumns()
                                   : std::max(ItemArea().Height() / std::max(FItemHeight, 1), 1);
    const int Step = MultiColumn() ? RowsPerColumn() : 1;
    switch (Key.CharCode) {
    case VK_UP:
        // Without a focus, Up and Down both go to item 0.
        MoveFocus(FocusIndex() < 0 ? 0 : Current - 1, Shift);
        break;
    case VK_DOWN:
        MoveFocus(FocusIndex() < 0 ? 0 : Current + 1, Shift);
        break;
    case VK_LEFT:
        if (MultiColumn())
            MoveFocus(Current - Step, Shift);
        else
            SetHorizontalPos(FHorzPos - std::max(FItemHeight / 2, 1));
        break;
    case VK_RIGHT:
        if (MultiColumn())
            MoveFocus(Current + Step, Shift);
        else
            SetHorizontalPos(FHorzPos + std::max(FItemHeight / 2, 1));
        break;
    case VK_HOME:
        MoveFocus(0, Shift);
        break;
    case VK_END:
        MoveFocus(Count() - 1, Shift);
        break;
    case VK_PRIOR:
        // Paging moves one item less than a page so one item stays in view: 10 rows move 9.
        MoveFocus(Current - std::max(Page - 1, 1), Shift);
        break;
    case VK_NEXT:
        MoveFocus(Current + std::max(Page - 1, 1), Shift);
        break;
    case VK_SPACE:
        // Only the multiple style toggles the caret item with the space bar.
        if (!Has(LBS_MULTIPLESEL) || !Valid(FCaret))
            return false;
        FItems[std::size_t(FCaret)].Selected = !FItems[std::size_t(FCaret)].Selected;
        Changed();
        Notify(LBN_SELCHANGE);
        break;
    default:
        return false;
    }
    Message.Result = 0;
    return true;
}

void TListBoxWindow::Scroll(int Bar, unsigned Request, int Position)
{
    const bool Vertical = Bar == SB_VERT;
    // Units: items vertically, columns for a multi-column list, pixels otherwise, one line being
    // half an item height.
    const int Line = Vertical ? 1 : (MultiColumn() ? 1 : std::max(FItemHeight / 2, 1));
    // A vertical page keeps one row in view: an area 100 high with items 20 high pages by 4.
    const int Page = Vertical ? std::max(ItemArea().Height() / std::max(FItemHeight, 1) - 1, 1)
                              : (MultiColumn() ? VisibleColumns()
                                               : std::max(ItemArea().Width() - Line, Line));
    const int Now = Vertical ? FTop : (MultiColumn() ? FTop / RowsPerColumn() : FHorzPos);
    int Target = Now;
    switch (Request) {
    case SB_LINEUP:
        Target = Now - Line;
        break;
    case SB_LINEDOWN:
        Target = Now + Line;
        break;
    case SB_PAGEUP:
        Target = Now - Page;
        break;
    case SB_PAGEDOWN:
        Target = Now + Page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        Target = Position;
        break;
    case SB_TOP:
        Target = 0;
        break;
    case SB_BOTTOM:
        // A value far past any range; SetTop and SetHorizontalPos clamp it to the end.
        Target = 1 << 30;
        break;
    default:
        return;
    }
    if (Vertical)
        SetTop(std::max(Target, 0));
    else
        SetHorizontalPos(Target);
}

// Turns a click on a bar into a scroll request: a button at either end steps one line, the track
// between pages.
void TListBoxWindow::ScrollBarPress(const TPoint& Pos, bool VerticalBar)
{
    const TRect Area = ItemArea();
    const int Along = VerticalBar ? Pos.Y : Pos.X;
    const int Length = VerticalBar ? Area.Height() : Area.Width();
    const int Button = std::min(BarExtent, Length / 2);
    unsigned Request = Along < Button ? SB_LINEUP
                       : Along >= Length - Button ? SB_LINEDOWN
                                                  : SB_PAGEDOWN;
    if (Request == SB_PAGEDOWN) {
        int Min = 0;
        int Max = 0;
        GetScrollRange(VerticalBar ? SB_VERT : SB_HORZ, Min, Max);
        const int Now = VerticalBar ? FTop : (MultiColumn() ? FTop / RowsPerColumn() : FHorzPos);
        // The point on the track proportional to the position: Length 200, Button 16, Now 5 and
        // Max 10 give 16 + 168 * 5 / 10 = 100, so a press at 90 pages up.
        const int ThumbMiddle =
            Button + (Length - 2 * Button) * (Max > 0 ? Now : 0) / std::max(Max, 1);
        if (Along < ThumbMiddle)
            Request = SB_PAGEUP;
    }
    // Position is unused by line and page requests.
    Scroll(VerticalBar ? SB_VERT : SB_HORZ, Request, 0);
}

// ---- Drawing ------------------------------------------------------------------------------------

void TListBoxWindow::Changed()
{
    if (FRedraw)
        Control()->Invalidate();
}

// Fills the whole client, paints the visible items, then the bars and the square where they meet.
void TListBoxWindow::Paint(TCanvas* Canvas)
{
    const TRect Area = ItemArea();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Control()->Color());
    Canvas->FillRect(Control()->ClientRect());
    for (int i = FTop; i < Count(); ++i) {
        const TRect R = RectOf(i);
        // Items run down then right, so the first one starting below or right of the area ends the
        // loop.
        if (R.Top >= Area.Bottom || R.Left >= Area.Right)
            break;
        PaintItem(Canvas, i, R);
    }
    bool Vertical = false;
    bool Horizontal = false;
    Bars(Vertical, Horizontal);
    int Min = 0;
    int Max = 0;
    if (Vertical) {
        GetScrollRange(SB_VERT, Min, Max);
        // The vertical page is the number of whole rows in the area.
        PaintListScrollBar(Canvas, TRect(Area.Right, 0, Area.Right + BarExtent, Area.Bottom),
                           true, FTop, std::max(Area.Height() / std::max(FItemHeight, 1), 1),
                           Max);
    }
    if (Horizontal) {
        GetScrollRange(SB_HORZ, Min, Max);
        const bool Columns = MultiColumn();
        PaintListScrollBar(Canvas, TRect(0, Area.Bottom, Area.Right, Area.Bottom + BarExtent),
                           false, Columns ? FTop / RowsPerColumn() : FHorzPos,
                           Columns ? VisibleColumns() : Area.Width(), Max);
    }
    if (Vertical && Horizontal) {
        Canvas->Brush()->SetColor(clBtnFace);
        Canvas->FillRect(TRect(Area.Right, Area.Bottom, Area.Right + BarExtent,
                               Area.Bottom + BarExtent));
    }
}

void TListBoxWindow::PaintItem(TCanvas* Canvas, int Index, const TRect& Rect)
{
    const TItem& Item = FItems[std::size_t(Index)];
    const bool Selected = MultiSel() ? Item.Selected : Index == FCurSel;
    const bool Focus = Index == FocusIndex() && Control()->Focused();
    // Owner draw passes all drawing to the control; hDC carries the canvas pointer.
    if (OwnerDraw()) {
        DRAWITEMSTRUCT Draw;
        Draw.CtlType = ODT_LISTBOX;
        Draw.itemID = unsigned(Index);
        Draw.itemAction = ODA_DRAWENTIRE;
        Draw.itemState = (Selected ? ODS_SELECTED : 0) | (Focus ? ODS_FOCUS : 0) |
                         (Control()->Enabled() ? 0 : ODS_DISABLED);
        Draw.hwndItem = Control()->Handle();
        Draw.hDC = Canvas;
        Draw.rcItem = Rect;
        Draw.itemData = Item.Data;
        Control()->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Draw));
        return;
    }
    Canvas->Font()->Assign(Control()->Font());
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Selected ? clHighlight : Control()->Color());
    if (Selected)
        Canvas->Font()->SetColor(clHighlightText);
    else if (!Control()->Enabled())
        Canvas->Font()->SetColor(clGrayText);
    Canvas->FillRect(Rect);
    if (Has(LBS_USETABSTOPS)) {
        // Tab stops are dialog units: a quarter of the width of "0".
        const int Unit = Canvas->TextWidth("0");
        std::vector<int> Stops;
        for (const int Stop : FTabStops)
            Stops.push_back(Stop * Unit / 4);
        // Without stops set, one stop every 32 dialog units, 8 widths of "0".
        if (FTabStops.empty())
            Stops.push_back(32 * Unit / 4);
        // Text starts 2 pixels in from the item's left, which is also the origin of the tab stops.
        TabbedTextOut(Canvas, Rect.Left + 2, Rect.Top, Item.Text, int(Stops.size()),
                      Stops.data(), Rect.Left + 2);
    } else {
        Canvas->TextOut(Rect.Left + 2, Rect.Top, Item.Text);
    }
    if (Focus)
        DrawFocusRect(Canvas, Rect);
}

} // namespace

// The factory that hands out the list-box window for a control.
std::unique_ptr<TSystemWindow> CreateListBoxWindow(TWinControl* Control)
{
    return std::make_unique<TListBoxWindow>(Control);
}

void PaintListScrollBar(TCanvas* Canvas, const TRect& Bar, bool Vertical, int Pos, int Page,
                        int Range)
{
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clScrollBar);
    Canvas->FillRect(Bar);
    const int Length = Vertical ? Bar.Height() : Bar.Width();
    const int Button = std::min(BarExtent, Length / 2);
    const auto Part = [&](int From, int To) {
        return Vertical ? TRect(Bar.Left, Bar.Top + From, Bar.Right, Bar.Top + To)
                        : TRect(Bar.Left + From, Bar.Top, Bar.Left + To, Bar.Bottom);
    };
    const int Track = Length - 2 * Button;
    // The thumb length is the page's share of page plus range, at least 8: track 168, page 10,
    // range 30 give 168 * 10 / 40 = 42; position 15 then puts it at 16 + 126 * 15 / 30 = 79.
    const int Thumb = std::max(Track * Page / std::max(Page + Range, 1), 8);
    const int ThumbAt = Button + (Track - Thumb) * std::clamp(Pos, 0, Range) / std::max(Range, 1);
    std::vector<TRect> Faces = {Part(0, Button), Part(Length - Button, Length)};
    // The thumb shows only when the track is longer than 8 pixels and there is something to
    // scroll.
    if (Track > 8 && Range > 0)
        Faces.push_back(Part(ThumbAt, ThumbAt + Thumb));
    for (TRect Face : Faces) {
        Canvas->Brush()->SetColor(clBtnFace);
        Canvas->FillRect(Face);
        DrawEdge(Canvas, Face, EDGE_RAISED, BF_RECT);
    }
}

