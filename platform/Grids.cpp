/*
 * Implements the grid control. Column widths and row heights live in two vectors, and their sizes
 * are the column and row counts. Every geometry query walks those vectors from the top-left and
 * adds the line width that VertLineAfter or HorzLineAfter gives after each column or row. The
 * setters keep the fixed counts below the totals and pull the current cell back into the non-fixed
 * area through ClampCurrent before repainting. Keys, mouse presses and SetCol/SetRow all end in
 * MoveCurrent, which asks SelectCell, repaints and runs Click. Paint fills each visible cell, lets
 * DrawCell draw its content, and then paints the lines after it.
 */
#include "platform/Grids.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <algorithm>

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
    // No csClickEvents: a grid clicks when its current cell moves, not on every release.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
    FColor = clWindow;
    // Five columns and five rows to start, with one fixed of each from the field defaults, so
    // FCurrent's (1, 1) is the first non-fixed cell.
    FColWidths.assign(5, FDefaultColWidth);
    FRowHeights.assign(5, FDefaultRowHeight);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    // Runs last because ApplyBorder reads FBorderStyle through CreateParams. Inside this
    // constructor the virtual call reaches this class's CreateParams, which is why a descendant
    // that changes the styles calls ApplyBorder again.
    ApplyBorder();
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::SetColCount(int Value)
{
    // A count below 1 becomes 1. An unchanged count returns before anything is touched or
    // repainted.
    Value = std::max(Value, 1);
    if (Value == ColCount())
        return;
    // The fixed count shrinks first so that one non-fixed column remains: going from 5 columns to
    // 1 takes FixedCols from 1 to 0.
    FFixedCols = std::min(FFixedCols, Value - 1);
    // Added columns get the current default width. Existing widths are kept, and widths past the
    // new count are dropped.
    FColWidths.resize(Value, FDefaultColWidth);
    // The current column may now lie past the end, or inside the fixed area if FixedCols shrank.
    ClampCurrent();
    Invalidate();
}

void TCustomGrid::SetRowCount(int Value)
{
    Value = std::max(Value, 1);
    if (Value == RowCount())
        return;
    // Same rule as for columns: at least one non-fixed row always remains.
    FFixedRows = std::min(FFixedRows, Value - 1);
    FRowHeights.resize(Value, FDefaultRowHeight);
    ClampCurrent();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int Value)
{
    if (Value == FFixedCols)
        return;
    // A negative count, or one that leaves no non-fixed column, throws and leaves the grid
    // unchanged.
    if (Value < 0 || Value >= ColCount())
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    FFixedCols = Value;
    // Growing the fixed area moves the current cell out of it without SelectCell or Click. With
    // FixedCols 3 and current column 1, the current column becomes 3.
    ClampCurrent();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int Value)
{
    if (Value == FFixedRows)
        return;
    if (Value < 0 || Value >= RowCount())
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    FFixedRows = Value;
    ClampCurrent();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int Value)
{
    if (Value == FDefaultColWidth)
        return;
    // Negative values become 0. The comparison uses the raw value, so passing -5 while the default
    // is already 0 still resets every width.
    FDefaultColWidth = std::max(Value, 0);
    // Overwrites every per-column width, including those set through SetColWidths.
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value)
{
    if (Value == FDefaultRowHeight)
        return;
    FDefaultRowHeight = std::max(Value, 0);
    std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
    Invalidate();
}

int TCustomGrid::ColWidths(int Index) const
{
    // An out-of-range index reads the default instead of throwing, unlike the setter.
    return Index >= 0 && Index < ColCount() ? FColWidths[Index] : FDefaultColWidth;
}

void TCustomGrid::SetColWidths(int Index, int Value)
{
    if (Index < 0 || Index >= ColCount())
        throw EInvalidGridOperation("Grid index out of range");
    // A negative width is stored as 0, which makes the column invisible but keeps its line.
    FColWidths[Index] = std::max(Value, 0);
    Invalidate();
}

int TCustomGrid::RowHeights(int Index) const
{
    return Index >= 0 && Index < RowCount() ? FRowHeights[Index] : FDefaultRowHeight;
}

void TCustomGrid::SetRowHeights(int Index, int Value)
{
    if (Index < 0 || Index >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    FRowHeights[Index] = std::max(Value, 0);
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value)
{
    // Clamped before comparing, so -3 and 0 count as the same value.
    Value = std::max(Value, 0);
    if (Value == FGridLineWidth)
        return;
    FGridLineWidth = Value;
    Invalidate();
}

void TCustomGrid::SetOptions(const TGridOptions& Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value)
{
    if (Value == FFixedColor)
        return;
    FFixedColor = Value;
    Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // A border change goes through ApplyBorder, which recreates the window and may resize the
    // client area.
    ApplyBorder();
}

void TCustomGrid::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // A single border gives a 3-D control the client edge (inset 2 in ApplyBorder) and a flat
    // control the thin border (inset 1).
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomGrid::ApplyBorder()
{
    // The frame follows what CreateParams asks for, so a descendant that changes the styles
    // gets its own frame once it calls this after its construction.
    TCreateParams Params;
    CreateParams(Params);
    // The client edge wins when both styles are set.
    const int Inset = (Params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (Params.Style & WS_BORDER) ? 1 : 0;
    // The client rectangle is taken before and after the frame change so that a difference can be
    // reported.
    const TRect Before = ClientRect();
    SetNonClientInset(Inset);
    RecreateWnd();
    const TRect After = ClientRect();
    // The message carries the new client size, taken from the rectangle's right and bottom.
    if (Before != After) // a frame changes the client area as a resize does
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(After.Right, After.Bottom));
}

void TCustomGrid::SetCol(int Value)
{
    // An unchanged column does nothing, so SelectCell and Click are skipped. Any other value goes
    // through MoveColRow's range check.
    if (Value != FCurrent.X)
        MoveColRow(Value, FCurrent.Y);
}

void TCustomGrid::SetRow(int Value)
{
    if (Value != FCurrent.Y)
        MoveColRow(FCurrent.X, Value);
}

void TCustomGrid::ClampCurrent()
{
    // std::clamp needs the low bound to be no more than the high one. The setters keep FFixedCols
    // at most ColCount() - 1, so the range is never empty.
    FCurrent.X = std::clamp(FCurrent.X, FFixedCols, ColCount() - 1);
    FCurrent.Y = std::clamp(FCurrent.Y, FFixedRows, RowCount() - 1);
}

void TCustomGrid::MoveColRow(int ACol, int ARow)
{
    // Fixed cells pass this check, so a program can put the current cell on a heading. Keys and
    // the mouse never do this.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    MoveCurrent(ACol, ARow);
}

void TCustomGrid::MoveCurrent(int ACol, int ARow)
{
    // A refused cell leaves FCurrent as it was, repaints nothing and skips Click.
    if (!SelectCell(ACol, ARow))
        return;
    InvalidateCell(FCurrent.X, FCurrent.Y);
    FCurrent = TGridCoord{ACol, ARow};
    InvalidateCell(ACol, ARow);
    // No comparison happens here, so pressing the mouse on the current cell runs Click again.
    Click();
}

bool TCustomGrid::SelectCell(int /*ACol*/, int /*ARow*/)
{
    return true;
}

void TCustomGrid::DrawCell(int /*ACol*/, int /*ARow*/, const TRect& /*ARect*/,
                           TGridDrawState /*AState*/)
{
}

int TCustomGrid::VertLineAfter(int /*ACol*/) const
{
    // The column argument is ignored: every column gets one width whenever either vertical option
    // is on. Fixed and normal columns therefore keep the same spacing, and Paint fills a hidden
    // line with the cell's colour.
    const bool Lines = FOptions.Contains(goVertLine) || FOptions.Contains(goFixedVertLine);
    return Lines ? FGridLineWidth : 0;
}

int TCustomGrid::HorzLineAfter(int /*ARow*/) const
{
    const bool Lines = FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine);
    return Lines ? FGridLineWidth : 0;
}

TRect TCustomGrid::CellBounds(int ACol, int ARow) const
{
    // Sums the widths and lines of all earlier columns. With widths of 64 and a 1-pixel line,
    // column 2 starts at 64+1+64+1 = 130.
    int Left = 0;
    for (int C = 0; C < ACol; ++C)
        Left += FColWidths[C] + VertLineAfter(C);
    int Top = 0;
    for (int R = 0; R < ARow; ++R)
        Top += FRowHeights[R] + HorzLineAfter(R);
    // Reads the vectors without a range check, so the indexes must already be valid.
    return TRect(Left, Top, Left + FColWidths[ACol], Top + FRowHeights[ARow]);
}

bool TCustomGrid::InView(const TRect& Cell) const
{
    const TRect Client = ClientRect();
    // Only the left and top edges are compared. A cell that starts inside the client area counts
    // as visible even when it runs past the edge, and one starting exactly at Right does not.
    return Cell.Left < Client.Right && Cell.Top < Client.Bottom;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
        return TRect();
    const TRect Cell = CellBounds(ACol, ARow);
    // A cell past the client area gives an empty rectangle, not its layout position.
    return InView(Cell) ? Cell : TRect();
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const
{
    // A grid line belongs to the cell before it.
    TGridCoord Cell{-1, -1};
    // Each axis is resolved on its own. A point left of the grid or past the last line keeps -1 on
    // that axis only, so (-1, row) is possible. With widths of 64 and a 1-pixel line, X 64 gives
    // column 0 and X 65 gives column 1.
    for (int C = 0, Left = 0; C < ColCount() && X >= 0; ++C) {
        const int Next = Left + FColWidths[C] + VertLineAfter(C);
        if (X < Next) {
            Cell.X = C;
            break;
        }
        Left = Next;
    }
    for (int R = 0, Top = 0; R < RowCount() && Y >= 0; ++R) {
        const int Next = Top + FRowHeights[R] + HorzLineAfter(R);
        if (Y < Next) {
            Cell.Y = R;
            break;
        }
        Top = Next;
    }
    return Cell;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    const TGridCoord Cell = MouseCoord(X, Y);
    ACol = Cell.X;
    ARow = Cell.Y;
}

void TCustomGrid::InvalidateCell(int /*ACol*/, int /*ARow*/)
{
    // The backing image is painted whole; one cell costs as much as the grid.
    Invalidate();
}

void TCustomGrid::Paint()
{
    TCanvas* const C = Canvas();
    const TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    // Clears the whole client area first, so the space beyond the last cell shows Color.
    C->FillRect(Client);
    const bool HasFocus = Focused();
    for (int Row = 0; Row < RowCount(); ++Row) {
        for (int Col = 0; Col < ColCount(); ++Col) {
            const TRect R = CellBounds(Col, Row);
            // Rows are walked in full, but cells that start outside the client area are skipped.
            if (!InView(R))
                continue;
            const bool Fixed = Col < FFixedCols || Row < FFixedRows;
            TGridDrawState State;
            TColor Back = Color();
            // Resets the font for each cell because a selected cell changes its colour and
            // DrawCell may change more.
            C->Font()->Assign(Font());
            // Fixed takes precedence: a current cell placed on a heading through MoveColRow draws
            // as fixed, without focus or selection.
            if (Fixed) {
                State << gdFixed;
                Back = FFixedColor;
            } else if (Col == FCurrent.X && Row == FCurrent.Y) {
                if (HasFocus)
                    State << gdFocused;
                // Without focus the current cell shows as selected. With focus it shows as
                // selected only under goDrawFocusSelected, and otherwise gets just the focus
                // rectangle.
                if (!HasFocus || FOptions.Contains(goDrawFocusSelected)) {
                    State << gdSelected;
                    Back = clHighlight;
                    C->Font()->SetColor(clHighlightText);
                }
            }
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Back);
            // Fills the background before DrawCell, as DrawCell's contract expects.
            C->FillRect(R);
            DrawCell(Col, Row, R, State);
            // The raised edge appears only for a 3-D control with both fixed line options on.
            if (Fixed && Ctl3D() && FOptions.Contains(goFixedVertLine) &&
                FOptions.Contains(goFixedHorzLine)) {
                TRect Edge = R;
                Frame3D(C, Edge, clBtnHighlight, clBtnShadow, 1);
            }
            // The focus rectangle is drawn after DrawCell, so the content cannot cover it.
            if (State.Contains(gdFocused))
                C->DrawFocusRect(R);

            // The lines right of and under the cell, in the cell's colour where the options
            // hide them, so the layout stays the same in every region.
            const int VLine = VertLineAfter(Col);
            const int HLine = HorzLineAfter(Row);
            const bool ShowV = FOptions.Contains(Fixed ? goFixedVertLine : goVertLine);
            const bool ShowH = FOptions.Contains(Fixed ? goFixedHorzLine : goHorzLine);
            const TColor LineColor = Fixed ? clBlack : clSilver;
            const TColor Plain = Fixed ? FFixedColor : Color();
            if (VLine > 0) {
                C->Brush()->SetColor(ShowV ? LineColor : Plain);
                C->FillRect(TRect(R.Right, R.Top, R.Right + VLine, R.Bottom));
            }
            if (HLine > 0) {
                C->Brush()->SetColor(ShowH ? LineColor : Plain);
                // The horizontal line runs VLine further right and covers the corner where both
                // lines meet, in the row line's colour.
                C->FillRect(TRect(R.Left, R.Bottom, R.Right + VLine, R.Bottom + HLine));
            }
        }
    }
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift)
{
    // The inherited handler runs first. A Key it sets to 0 means the key is consumed and the grid
    // does not navigate.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const bool Ctrl = Shift.Contains(ssCtrl);
    TGridCoord Target = FCurrent;
    switch (Key) {
    case VK_UP:
        --Target.Y;
        break;
    case VK_DOWN:
        ++Target.Y;
        break;
    case VK_LEFT:
        --Target.X;
        break;
    case VK_RIGHT:
        ++Target.X;
        break;
    case VK_PRIOR: // every row is in view: a page up reaches the first one
        Target.Y = FFixedRows;
        break;
    case VK_NEXT:
        Target.Y = RowCount() - 1;
        break;
    case VK_HOME:
        Target.X = FFixedCols;
        if (Ctrl)
            Target.Y = FFixedRows;
        break;
    case VK_END:
        Target.X = ColCount() - 1;
        if (Ctrl)
            Target.Y = RowCount() - 1;
        break;
    case VK_TAB:
        // Tab navigates only with goTabs and without Ctrl. Otherwise the key is left alone, and
        // WMGetDlgCode likewise asks for tab only under goTabs.
        if (!FOptions.Contains(goTabs) || Ctrl)
            return;
        if (Shift.Contains(ssShift)) {
            // Shift+Tab wraps from the first non-fixed column to the last column of the row above.
            // With 5 columns and 1 fixed, (1, 2) goes to (4, 2) and then (4, 1).
            if (--Target.X < FFixedCols) {
                Target.X = ColCount() - 1;
                --Target.Y;
            }
        } else if (++Target.X >= ColCount()) {
            // Tab wraps to the first non-fixed column of the next row. On the last of 5 rows, (4,
            // 4) gives (1, 5), and the clamp below brings it back to (1, 4).
            Target.X = FFixedCols;
            ++Target.Y;
        }
        break;
    default:
        return;
    }
    // The clamp stops arrows at the edges. An arrow pressed at an edge clamps back to the current
    // cell, and the comparison below then skips MoveCurrent.
    Target.X = std::clamp(Target.X, FFixedCols, ColCount() - 1);
    Target.Y = std::clamp(Target.Y, FFixedRows, RowCount() - 1);
    if (Target.X != FCurrent.X || Target.Y != FCurrent.Y)
        MoveCurrent(Target.X, Target.Y);
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (CanFocus()) {
            // When focus does not arrive, the capture is released and the press goes no further,
            // not even to the inherited handler.
            SetFocus();
            if (!Focused()) {
                SetMouseCapture(false);
                return;
            }
        }
        const TGridCoord Cell = MouseCoord(X, Y);
        // Presses on headings or outside the cells (-1) neither move the current cell nor start a
        // drag.
        if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows) {
            // Set before MoveCurrent, so a drag continues even when SelectCell refuses the first
            // cell.
            FSelecting = true;
            MoveCurrent(Cell.X, Cell.Y);
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    // Dragging follows the pointer over non-fixed cells and calls MoveCurrent only when the cell
    // changes, so Click runs once for each cell entered.
    if (FSelecting && Shift.Contains(ssLeft)) {
        const TGridCoord Cell = MouseCoord(X, Y);
        if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows &&
            (Cell.X != FCurrent.X || Cell.Y != FCurrent.Y))
            MoveCurrent(Cell.X, Cell.Y);
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft)
        FSelecting = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::WMGetDlgCode(TMessage& Message)
{
    // Arrows are always wanted. Tab is wanted only with goTabs, matching KeyDown.
    Message.Result = DLGC_WANTARROWS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
}

void TCustomGrid::CMCtl3DChanged(TMessage& Message)
{
    // The inherited handling runs before the frame is rebuilt from CreateParams, which reads
    // Ctl3D.
    TCustomControl::Dispatch(Message);
    ApplyBorder();
}

namespace {

// Runs during static initialisation. The names follow the enum's declared order, and && registers
// the class only after RegisterEnum returned true.
const bool GridRegistered =
    RegisterEnum<TGridOption>("TGridOption",
                              {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                               "goRangeSelect", "goDrawFocusSelected", "goRowSizing",
                               "goColSizing", "goRowMoving", "goColMoving", "goEditing",
                               "goTabs", "goRowSelect", "goAlwaysShowEditor",
                               "goThumbTracking"}) &&
    RegisterClass<TCustomGrid, TCustomControl>([](TProperties<TCustomGrid>& P) {
        P.Add("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount);
        P.Add("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount);
        P.Add("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols);
        P.Add("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows);
        P.Add("DefaultColWidth", &TCustomGrid::DefaultColWidth,
              &TCustomGrid::SetDefaultColWidth);
        P.Add("DefaultRowHeight", &TCustomGrid::DefaultRowHeight,
              &TCustomGrid::SetDefaultRowHeight);
        P.Add("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth);
        P.Add("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions);
        P.Add("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor);
        P.Add("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars);
        P.Add("BorderStyle", &TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle);
    });

} // namespace
