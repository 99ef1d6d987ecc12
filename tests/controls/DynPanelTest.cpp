/*
 * Tests TDynPanel, a panel with a top strip that folds it to a short height and unfolds it again,
 * and that can be dragged up and down as part of a column. The tests drive panels by sending raw
 * mouse messages with Perform. TColumn builds a form with panels stacked at the same Left. Folding
 * shifts the panels below it in that column, and dragging moves the whole column, clamped to the
 * parent's client height. The last test reaches the panel through its published properties by
 * name.
 */
#include "controls/DynPanel.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Cursor index the panel shows when dragging is allowed; the first test checks that
// Screen->Cursors(1) is registered.
constexpr TCursor crOpenHand = 1;

// Coordinates are in the control's client space. The left-button flag is set for presses and moves
// and cleared for the release.
void Mouse(TControl* Control, Cardinal Msg, int X, int Y)
{
    Control->Perform(Msg, Msg == WM_LBUTTONUP ? 0u : unsigned(MK_LBUTTON), MAKELPARAM(X, Y));
}

// A form with a column of panels at Left 10, Width 161: tops and heights given.
struct TColumn
{
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    std::vector<TDynPanel*> Panels;

    // Client height is set after the bounds, so it, not the 100 from SetBounds, decides whether a
    // column reaches outside.
    TColumn(int ClientHeight, std::initializer_list<std::pair<int, int>> TopsAndHeights)
    {
        Form->SetBounds(0, 0, 400, 100);
        Form->SetClientHeight(ClientHeight);
        for (const auto& [Top, Height] : TopsAndHeights) {
            auto* Panel = new TDynPanel(Form.get());
            Panel->SetParent(Form.get());
            Panel->SetBounds(10, Top, 161, Height);
            Panels.push_back(Panel);
        }
    }

    std::vector<int> Tops() const
    {
        std::vector<int> Result;
        for (TDynPanel* Panel : Panels)
            Result.push_back(Panel->Top());
        return Result;
    }
};

} // namespace

TEST(TDynPanel, StartsExpandedWithItsCaptionStrip)
{
    auto Panel = std::make_unique<TDynPanel>(nullptr);

    EXPECT_EQ(Panel->Width(), 161);
    EXPECT_EQ(Panel->Height(), 81);
    EXPECT_TRUE(Panel->Expand());
    EXPECT_EQ(Panel->SavedHeight(), 81);
    EXPECT_EQ(Panel->ButtonCaption(), "Shrink/Expand");
    EXPECT_EQ(Panel->ButtonColor(), cl3DLight);
    EXPECT_EQ(Panel->BevelOuter(), bvLowered);
    EXPECT_EQ(Panel->BevelInner(), bvRaised);
    TPanel* Strip = Panel->Button();
    EXPECT_EQ(Strip->Height(), 16);
    EXPECT_EQ(Strip->Align(), alTop);
    EXPECT_EQ(Strip->Caption(), "Shrink/Expand");
    EXPECT_EQ(Strip->BevelOuter(), bvLowered);
    EXPECT_NE(Screen->Cursors(1), 0);
    EXPECT_NE(Screen->Cursors(2), 0);
}

TEST(TDynPanel, FoldingMovesThePanelsBelowInTheSameColumn)
{
    // The second panel touches the first one's bottom edge exactly.
    TColumn Column(600, {{0, 153}, {153, 81}, {240, 50}});
    auto* Elsewhere = new TDynPanel(Column.Form.get());
    Elsewhere->SetParent(Column.Form.get());
    Elsewhere->SetBounds(200, 200, 161, 81);
    TDynPanel* First = Column.Panels[0];

    // A press on the strip folds the panel from 153 to 19, shifting everything below in the column
    // by 134: 153 becomes 19 and 240 becomes 106. The third panel moves even though it doesn't
    // touch the second. Elsewhere, at another Left, stays put.
    Mouse(First->Button(), WM_LBUTTONDOWN, 20, 5);

    EXPECT_FALSE(First->Expand());
    EXPECT_EQ(First->Height(), 19);
    EXPECT_EQ(First->Button()->BevelOuter(), bvRaised);
    EXPECT_EQ(Column.Tops(), (std::vector<int>{0, 19, 106}));
    EXPECT_EQ(Elsewhere->Top(), 200);

    // Unfolding restores the saved height of 153 and moves the column back.
    First->SetExpand(true);
    EXPECT_EQ(First->Height(), 153);
    EXPECT_EQ(Column.Tops(), (std::vector<int>{0, 153, 240}));
}

TEST(TDynPanel, AColumnInsideItsParentCannotBeDragged)
{
    // The column spans 0 to 200 and fits the 300 client height, so no drag happens.
    TColumn Column(300, {{0, 100}, {100, 100}});
    TDynPanel* First = Column.Panels[0];

    EXPECT_FALSE(First->DragAllowed());
    EXPECT_EQ(First->Cursor(), crDefault);
    Mouse(First, WM_LBUTTONDOWN, 40, 50);
    Mouse(First, WM_MOUSEMOVE, 40, 10);
    Mouse(First, WM_LBUTTONUP, 40, 10);
    EXPECT_EQ(Column.Tops(), (std::vector<int>{0, 100}));
}

TEST(TDynPanel, DraggingAColumnStopsAtTheParentsEdges)
{
    // The column spans 0 to 300 in a client 200 high, so only the second panel reaches outside.
    TColumn Column(200, {{0, 150}, {150, 150}});
    TDynPanel* First = Column.Panels[0];
    // Each panel knows whether it reaches outside; any of the column drags the whole column.
    EXPECT_FALSE(First->DragAllowed());
    EXPECT_TRUE(Column.Panels[1]->DragAllowed());
    EXPECT_EQ(Column.Panels[1]->Cursor(), crOpenHand);

    // Dragging follows the pointer's change since the press. Moving from 100 to -200 would put the
    // top at -300; it is clamped to -100, so the bottom, -100 plus 300, lands at 200.
    Mouse(First, WM_LBUTTONDOWN, 40, 100);
    Mouse(First, WM_MOUSEMOVE, 40, 60); // up by 40
    EXPECT_EQ(Column.Tops(), (std::vector<int>{-40, 110}));
    // Now that it reaches above 0, the first panel reports drag allowed itself.
    EXPECT_TRUE(First->DragAllowed());
    Mouse(First, WM_MOUSEMOVE, 40, -200); // far up: the column's bottom stops at 200
    EXPECT_EQ(Column.Tops(), (std::vector<int>{-100, 50}));
    Mouse(First, WM_MOUSEMOVE, 40, 600); // far down: the column's top stops at 0
    EXPECT_EQ(Column.Tops(), (std::vector<int>{0, 150}));
    Mouse(First, WM_LBUTTONUP, 40, 600);
}

TEST(TDynPanel, TheClosedHandLastsOnlyWhileTheButtonIsDown)
{
    TColumn Column(200, {{0, 150}, {150, 150}});
    TDynPanel* Second = Column.Panels[1];

    // Cursor 2 is the closed hand. SetCursor(0) returns the cursor that was in use.
    Mouse(Second, WM_LBUTTONDOWN, 40, 100);
    EXPECT_EQ(SetCursor(0), Screen->Cursors(2));
    Mouse(Second, WM_LBUTTONUP, 40, 100);
    EXPECT_EQ(SetCursor(0), Screen->Cursors(crOpenHand));
}

TEST(TDynPanel, WithoutTheStripAPressAtTheTopStartsADrag)
{
    TColumn Column(200, {{0, 150}, {150, 150}});
    TDynPanel* First = Column.Panels[0];
    // With the strip hidden and zero high, y 2 falls on the panel body, so the press drags the
    // column up 10 without folding it.
    First->SetCollapsable(false);
    EXPECT_FALSE(First->Button()->Visible());
    EXPECT_EQ(First->Button()->Height(), 0);

    Mouse(First, WM_LBUTTONDOWN, 40, 2);
    Mouse(First, WM_MOUSEMOVE, 40, -8);
    Mouse(First, WM_LBUTTONUP, 40, -8);

    EXPECT_TRUE(First->Expand());
    EXPECT_EQ(Column.Tops(), (std::vector<int>{-10, 140}));
}

TEST(TDynPanel, APanelInsideAnotherPassesPressesAndMovesOnToIt)
{
    TColumn Column(200, {{0, 150}, {150, 150}});
    TDynPanel* Outer = Column.Panels[0];
    // Owned by the form but parented to Outer, at 5,30 inside it.
    auto* Inner = new TDynPanel(Column.Form.get());
    Inner->SetParent(Outer);
    Inner->SetBounds(5, 30, 100, 60);
    Outer->SetCursor(crOpenHand);

    // Moving the inner panel's pointer up 30 shifts the outer column by 30, while Inner keeps its
    // place relative to Outer.
    Mouse(Inner, WM_LBUTTONDOWN, 20, 40);
    Mouse(Inner, WM_MOUSEMOVE, 20, 10);
    Mouse(Inner, WM_LBUTTONUP, 20, 10);

    // The outer column moved by the inner panel's mouse; the inner one took its cursor.
    EXPECT_EQ(Column.Tops(), (std::vector<int>{-30, 120}));
    EXPECT_EQ(Inner->Top(), 30);
    EXPECT_EQ(Inner->Cursor(), crOpenHand);
}

TEST(TDynPanel, PublishesItsButtonPropertiesByName)
{
    auto Panel = std::make_unique<TDynPanel>(nullptr);

    // Setting these through property names reaches the strip: caption and colour change, and
    // Expand 0 folds the panel.
    SetStrProp(Panel.get(), "ButtonCaption", "KARTOTEKA");
    SetOrdProp(Panel.get(), "ButtonColor", clAqua);
    SetOrdProp(Panel.get(), "Expand", 0);

    EXPECT_EQ(Panel->Button()->Caption(), "KARTOTEKA");
    EXPECT_EQ(Panel->Button()->Color(), clAqua);
    EXPECT_FALSE(Panel->Expand());
    EXPECT_TRUE(IsPublishedProp(Panel.get(), "Collapsable"));
    EXPECT_TRUE(IsPublishedProp(Panel.get(), "Dragable"));
    // The class is registered under its name.
    EXPECT_TRUE(GetClass("TDynPanel"));
}
