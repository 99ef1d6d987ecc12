#pragma once

// The class library's grid unit: a painted grid of cells with fixed (heading) rows and
// columns, one current cell that keys and the mouse move, and a hook that may refuse a cell.
//
// Cells are laid out from the top-left: column c takes ColWidths(c) pixels, then a grid line
// of GridLineWidth pixels when the options show lines there (goFixedVertLine between fixed
// columns, goVertLine between the others; rows likewise). The grid does not scroll: its cells
// sit from (0, 0) and those beyond the client area are not shown.

#include "platform/Controls.h"
#include "platform/StdCtrls.h" // TScrollStyle

#include <vector>

enum TGridOption {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
    goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs,
    goRowSelect, goAlwaysShowEditor, goThumbTracking
};
typedef Set<TGridOption, goFixedVertLine, goThumbTracking> TGridOptions;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
typedef Set<TGridDrawStateItem, gdSelected, gdFixed> TGridDrawState;

struct TGridCoord
{
    int X = 0;
    int Y = 0;
};

class TCustomGrid : public TCustomControl
{
public:
    explicit TCustomGrid(TComponent* AOwner);
    ~TCustomGrid() override;

    // ---- Shape. Counts are at least 1 and keep one non-fixed row and column; the fixed
    // counts stay below them (EInvalidGridOperation "Fixed column count must be less than
    // column count" / "... row ..." otherwise).
    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int Value);
    int RowCount() const { return static_cast<int>(FRowHeights.size()); }
    void SetRowCount(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    // Setting a default size resets every column's (row's) own size to it.
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(const TGridOptions& Value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

    // ---- The current cell. Moving it asks SelectCell first; a refused cell leaves it.
    int Col() const { return FCurrent.X; }
    void SetCol(int Value);
    int Row() const { return FCurrent.Y; }
    void SetRow(int Value);
    // The non-fixed cells shown first (the grid does not scroll: always the first ones).
    int LeftCol() const { return FFixedCols; }
    int TopRow() const { return FFixedRows; }

    // ---- Geometry
    // The cell's rectangle in client coordinates, without its grid lines; empty for a cell
    // outside the grid or the client area.
    TRect CellRect(int ACol, int ARow) const;
    // The cell under the client point; (-1, -1) when there is none.
    TGridCoord MouseCoord(int X, int Y) const;
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;

    void Paint() override;

protected:
    // Draws the text or picture of one cell; the background is already filled (fixed colour,
    // highlight or Color) and the canvas font set (highlight text colour when selected).
    virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
    // May the cell become the current one? True here.
    virtual bool SelectCell(int ACol, int ARow);
    // Moves the current cell when SelectCell allows, then runs Click. EInvalidGridOperation
    // "Grid index out of range" for a cell outside the grid.
    void MoveColRow(int ACol, int ARow);
    void InvalidateCell(int ACol, int ARow);
    void InvalidateGrid() { Invalidate(); }
    // Width (height) of the line after a column (row): 0 when the options hide it.
    int VertLineAfter(int ACol) const;
    int HorzLineAfter(int ARow) const;

    void CreateParams(TCreateParams& Params) override;
    // Takes the frame that CreateParams asks for; a descendant that changes the styles calls
    // it at the end of its constructor.
    void ApplyBorder();
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    void WMGetDlgCode(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode)
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    TRect CellBounds(int ACol, int ARow) const; // wherever the cell lies
    bool InView(const TRect& Cell) const;
    void MoveCurrent(int ACol, int ARow);
    void ClampCurrent();

    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                          goRangeSelect};
    TColor FFixedColor = clBtnFace;
    TScrollStyle FScrollBars = ssBoth;
    TBorderStyle FBorderStyle = bsSingle;
    TGridCoord FCurrent{1, 1};
    bool FSelecting = false; // the left button went down on a cell and is held
};

class EInvalidGridOperation : public Exception
{
public:
    using Exception::Exception;
};
