/*
 * Tests shortcut encoding, popup menus and how menu items keep track of their parent. Popup runs
 * until a choice is made, so each popup test first posts an action with PostTestAction. That
 * action runs while the menu is open, checks Tracking and picks an item, or none, with
 * ChooseOpenMenuItem. When Popup returns, the chosen item's OnClick has already run.
 */
#include "platform/Menus.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TMenuItem* AddItem(TPopupMenu* Menu, const char* Caption, std::vector<AnsiString>& Clicked)
{
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption(Caption);
    // The handler captures the caller's vector by reference, so the vector must outlive every
    // click. It also checks that OnClick receives the item itself as Sender.
    Item->OnClick = TNotifyEvent([&Clicked, Item](TObject* Sender) {
        EXPECT_EQ(Sender, Item);
        Clicked.push_back(Item->Caption());
    });
    Menu->Items()->Add(Item);
    return Item;
}

} // namespace

TEST(ShortCut, AddsModifierBitsToTheKey)
{
    EXPECT_EQ(ShortCut(VK_DOWN, TShiftState{ssAlt}), 32808);
    EXPECT_EQ(ShortCut('A', TShiftState{ssShift, ssCtrl}), 'A' + scShift + scCtrl);

    Word Key = 0;
    TShiftState Shift;
    // ShortCutToKey splits the value back into the key and the modifier set that ShortCut joined.
    ShortCutToKey(32808, Key, Shift);
    EXPECT_EQ(Key, VK_DOWN);
    EXPECT_EQ(Shift, TShiftState{ssAlt});
}

TEST(TPopupMenu, PopupReturnsAfterTheChoiceAndRunsTheChosenItem)
{
    TForm Form(nullptr);
    Form.Show();
    TPopupMenu Menu(&Form);
    std::vector<AnsiString> Clicked;
    AddItem(&Menu, "One", Clicked);
    auto* Line = new TMenuItem(&Menu);
    Line->SetCaption("-");
    Menu.Items()->Add(Line);
    AddItem(&Menu, "Two", Clicked);
    int Popups = 0;
    Menu.OnPopup = TNotifyEvent([&](TObject*) { ++Popups; });

    bool SawTracking = false;
    PostTestAction([&] {
        SawTracking = Menu.Tracking();
        EXPECT_TRUE(ChooseOpenMenuItem(1)); // the line does not count
    });
    // Popup blocks until the posted action has chosen, and OnPopup runs once for this call.
    Menu.Popup(100, 100);

    EXPECT_TRUE(SawTracking);
    EXPECT_FALSE(Menu.Tracking());
    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(Clicked, std::vector<AnsiString>{"Two"});
}

TEST(TPopupMenu, EscapeClosesWithoutAChoice)
{
    TForm Form(nullptr);
    Form.Show();
    TPopupMenu Menu(&Form);
    std::vector<AnsiString> Clicked;
    AddItem(&Menu, "One", Clicked);

    // -1 closes the open menu as Escape would, without choosing anything.
    PostTestAction([] { EXPECT_TRUE(ChooseOpenMenuItem(-1)); });
    Menu.Popup(10, 10);

    EXPECT_TRUE(Clicked.empty());
    EXPECT_FALSE(ChooseOpenMenuItem(0)); // nothing open any more
}

TEST(TMenuItem, SubItemsMoveBetweenParentsAndBadIndexesRaise)
{
    TMenuItem Root(nullptr);
    TMenuItem Other(nullptr);
    auto* Item = new TMenuItem(nullptr);
    Root.Add(Item);
    // Adding Item to Other takes it out of Root, so it has exactly one parent.
    Other.Add(Item);

    EXPECT_EQ(Root.Count(), 0);
    EXPECT_EQ(Other.IndexOf(Item), 0);
    EXPECT_EQ(Item->Parent(), &Other);
    // An index past the end raises EListError.
    EXPECT_THROW(Other.Items(1), EListError);
    Other.Delete(0);
    EXPECT_EQ(Other.Count(), 0);
}
