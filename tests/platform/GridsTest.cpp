/*
 * Exercises the grid through a probe subclass that vetoes selection in one column, keeps the last
 * draw state it got for each cell and counts clicks. The fixture has one fixed row and one fixed
 * column, so each test starts with the current cell at column 1, row 1. The tests check cell
 * geometry and hit testing, the limits on fixed counts, keyboard moves, vetoed selections, and the
 * states and colours that painting uses.
 */
#include "platform/Grids.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// A grid that refuses one column and records what it was asked to draw and each click.
class TProbeGrid : public TCustomGrid
{
public:
    explicit TProbeGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

    // -1 matches no column, so by default every selection is left to the base class.
    int RefusedCol = -1;
    int Clicks = 0;
    // StateOf reads this map through operator[], so a cell that was never drawn reads as an empty
    // state.
    std::map<std::pair<int, int>, TGridDrawState> Drawn;

    TGridDrawState StateOf(int ACol, int ARow) { return Drawn[{ACol, ARow}]; }

    using TCustomGrid::MouseToCell;

protected:
    bool SelectCell(int ACol, int ARow) override
    {
        return ACol != RefusedCol && TCustomGrid::SelectCell(ACol, ARow);
    }
    void DrawCell(int ACol, int ARow, const TRect&, TGridDrawState AState) override
    {
        Drawn[{ACol, ARow}] = AState;
    }
    void Click() override
    {
        ++Clicks;
        TCustomGrid::Click();
    }
};

// 4 x 3 cells of 20 x 10 with 1-pixel lines, one fixed row and column, no frame.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        Form->Show();
        Grid = new TProbeGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBorderStyle(bsNone);
        Grid->SetColCount(4);
        Grid->SetRowCount(3);
        Grid->SetDefaultColWidth(20);
        Grid->SetDefaultRowHeight(10);
        Grid->SetBounds(0, 0, 200, 100);
    }

    std::unique_ptr<TForm> Form;
    TProbeGrid* Grid = nullptr;
};

TEST_F(GridFixture, CellsAndPointsMeetAtTheGridLines)
{
    EXPECT_EQ(Grid->CellRect(0, 0), TRect(0, 0, 20, 10));
    // Each column step is 20 pixels plus a 1-pixel line, so column 2 starts at 2 * 21 = 42 and row
    // 1 at 11. Column 4 is past ColCount, so the rect is empty.
    EXPECT_EQ(Grid->CellRect(2, 1), TRect(42, 11, 62, 21));
    EXPECT_EQ(Grid->CellRect(4, 0), TRect());

    struct TRow { int X; int Y; int Col; int Row; };
    // Hit testing uses the 21 and 11 pixel steps: (83, 32) falls in column 3, row 2, but (84, 33)
    // is past both counts and gives -1, -1. Each axis is judged on its own, as (-1, 5) shows.
    const TRow Rows[] = {
        {0, 0, 0, 0},    {19, 9, 0, 0},  {20, 10, 0, 0}, // the line belongs to the cell before
        {21, 11, 1, 1},  {83, 32, 3, 2}, {84, 33, -1, -1}, {-1, 5, -1, 0},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.X) + "," + std::to_string(Row.Y));
        int Col = 99;
        int R = 99;
        // Col and R start at 99 so that a result the call never set would show.
        Grid->MouseToCell(Row.X, Row.Y, Col, R);
        EXPECT_EQ(Col, Row.Col);
        EXPECT_EQ(R, Row.Row);
    }

    // Without lines the cells touch; a frame takes the client area in.
    Grid->SetOptions(TGridOptions());
    // With no line options the steps are just 20 and 10, so column 2 starts at 40.
    EXPECT_EQ(Grid->CellRect(2, 1), TRect(40, 10, 60, 20));
    Grid->SetBorderStyle(bsSingle);
    // A 3D single border takes 2 pixels from each side of the 200-pixel width, and a flat one
    // takes 1 pixel.
    EXPECT_EQ(Grid->ClientWidth(), 196);
    Grid->SetCtl3D(false);
    EXPECT_EQ(Grid->ClientWidth(), 198);
}

TEST_F(GridFixture, FixedCountsStayBelowTheCounts)
{
    // A fixed count must stay between 0 and count - 1.
    EXPECT_THROW(Grid->SetFixedCols(4), EInvalidGridOperation);
    EXPECT_THROW(Grid->SetFixedRows(-1), EInvalidGridOperation);
    Grid->SetCol(3);
    Grid->SetColCount(2); // the current cell follows into the grid
    EXPECT_EQ(Grid->Col(), 1);
    Grid->SetColCount(1); // a single column cannot be fixed
    EXPECT_EQ(Grid->FixedCols(), 0);
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_THROW(Grid->SetRow(7), EInvalidGridOperation);
}

TEST_F(GridFixture, KeysMoveTheCurrentCellInsideTheNonFixedCells)
{
    struct TRow { Word Key; TShiftState Shift; int Col; int Row; };
    // Each row starts where the previous one ended, beginning at (1, 1). Moves stop at column 3
    // and row 2. Home and Ctrl+Home return to column 1, not the fixed column 0.
    const TRow Rows[] = {
        {VK_RIGHT, {}, 2, 1},     {VK_RIGHT, {}, 3, 1},         {VK_RIGHT, {}, 3, 1},
        {VK_DOWN, {}, 3, 2},      {VK_DOWN, {}, 3, 2},          {VK_HOME, {}, 1, 2},
        {VK_LEFT, {}, 1, 2},      {VK_UP, {}, 1, 1},            {VK_UP, {}, 1, 1},
        {VK_END, {ssCtrl}, 3, 2}, {VK_HOME, {ssCtrl}, 1, 1},    {VK_NEXT, {}, 1, 2},
        {VK_PRIOR, {}, 1, 1},
    };
    Grid->SetFocus();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Key));
        PressKey(Grid, Row.Key, Row.Shift);
        EXPECT_EQ(Grid->Col(), Row.Col);
        EXPECT_EQ(Grid->Row(), Row.Row);
    }
}

TEST_F(GridFixture, ARefusedCellKeepsTheCurrentOneAndClicksNothing)
{
    // The right arrow and a click at (50, 15), which is cell (2, 1), both hit the vetoed column.
    // Neither moves the current cell nor raises a Click.
    Grid->RefusedCol = 2;
    Grid->SetFocus();

    PressKey(Grid, VK_RIGHT);
    ClickControl(Grid, 50, 15);
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Clicks, 0);

    ClickControl(Grid, 70, 25); // column 3, row 2: one move, one click
    EXPECT_EQ(Grid->Col(), 3);
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Grid->Clicks, 1);

    ClickControl(Grid, 5, 5); // the fixed cells are never current
    EXPECT_EQ(Grid->Col(), 3);
    EXPECT_EQ(Grid->Clicks, 1);
}

TEST_F(GridFixture, DrawStatesAndColoursFollowFocusAndOptions)
{
    Grid->SetFixedColor(clYellow);
    Grid->Repaint();
    EXPECT_EQ(Grid->StateOf(0, 2), TGridDrawState{gdFixed});
    EXPECT_EQ(Grid->StateOf(2, 0), TGridDrawState{gdFixed});
    EXPECT_EQ(Grid->StateOf(1, 1), TGridDrawState{gdSelected}); // not focused: highlighted
    EXPECT_EQ(Grid->StateOf(2, 2), TGridDrawState());
    EXPECT_EQ(Grid->Canvas()->Pixels(5, 5), clYellow);
    EXPECT_EQ(Grid->Canvas()->Pixels(30, 15), ColorToRGB(clHighlight));
    EXPECT_EQ(Grid->Canvas()->Pixels(50, 15), ColorToRGB(clWindow));
    // x = 20 is the line beside fixed column 0. x = 41 is the line after column 1, which spans 21
    // to 40.
    EXPECT_EQ(Grid->Canvas()->Pixels(20, 5), clBlack);  // a fixed line
    EXPECT_EQ(Grid->Canvas()->Pixels(41, 15), clSilver); // a line between plain cells

    Grid->SetFocus();
    Grid->Repaint();
    EXPECT_EQ(Grid->StateOf(1, 1), TGridDrawState{gdFocused}); // focused: a focus frame only

    Grid->SetOptions(Grid->Options() << goDrawFocusSelected);
    Grid->Repaint();
    EXPECT_EQ(Grid->StateOf(1, 1), (TGridDrawState{gdFocused, gdSelected}));

    Grid->SetOptions(TGridOptions{goFixedHorzLine});
    Grid->Repaint();
    // With only goFixedHorzLine the columns touch, so x = 20 lies inside fixed cell (1, 0), while
    // y = 10 is the line kept under the fixed row.
    EXPECT_EQ(Grid->Canvas()->Pixels(20, 5), clYellow);       // hidden line: fixed colour
    EXPECT_EQ(Grid->Canvas()->Pixels(30, 10), clBlack);        // the line under the fixed row
    EXPECT_EQ(Grid->Canvas()->Pixels(60, 20), ColorToRGB(clWindow));
}

} // namespace
