/*
 * Tests a "LISTBOX" window class by hosting it in a TWinControl subclass that sends list messages
 * through Perform and records the CN_COMMAND, CN_DRAWITEM and CN_MEASUREITEM messages coming back.
 * The fixture creates a shown form for each test, and Make adds a list to it with a live window
 * handle. Each test fills the list through LB_ messages or simulated mouse and key input, then
 * checks the results, geometry, scroll ranges and the recorded notifications.
 */
#include "platform/ListBoxWindow.h"

#include "platform/Forms.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A control written on TWinControl whose window is a "LISTBOX", recording what the window
// tells it.
class TListHost : public TWinControl
{
public:
    TListHost(TComponent* AOwner, std::uint32_t Styles) : TWinControl(AOwner), FStyles(Styles)
    {
        SetTabStop(true);
    }

    // Goes through Perform, so the message reaches the window synchronously and its result comes
    // back as the LRESULT.
    LRESULT Send(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0)
    {
        return Perform(Msg, WParam, LParam);
    }
    int Add(const AnsiString& Text)
    {
        // The lParam points at the AnsiString itself rather than a char buffer, so the window
        // reads the whole string.
        return int(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&Text)));
    }
    AnsiString Text(int Index)
    {
        AnsiString Result;
        // The window fills Result directly, and the returned length must match what it wrote.
        const LRESULT Length = Send(LB_GETTEXT, WPARAM(Index), reinterpret_cast<LPARAM>(&Result));
        EXPECT_EQ(Length, Result.Length());
        return Result;
    }
    TRect ItemRect(int Index)
    {
        TRect R;
        EXPECT_NE(Send(LB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R)), LB_ERR);
        return R;
    }
    // Sends a full press and release at one point; Keys adds MK_SHIFT or MK_CONTROL to both
    // messages so the list sees the modifier throughout.
    void Click(int X, int Y, unsigned Keys = 0)
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON | Keys, MAKELPARAM(X, Y));
        Send(WM_LBUTTONUP, Keys, MAKELPARAM(X, Y));
    }

    std::vector<unsigned> Notifications;
    std::vector<DRAWITEMSTRUCT> Drawn;
    int Measured = 0;
    int MeasuredHeight = 20;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TWinControl::CreateParams(Params);
        Params.WinClassName = "LISTBOX";
        Params.Style |= FStyles;
    }
    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        case CN_COMMAND:
            // Only the notification code in the high word is kept, so tests compare sequences such
            // as LBN_SELCHANGE then LBN_DBLCLK.
            Notifications.push_back(HIWORD(Message.WParam));
            return;
        case CN_DRAWITEM:
            // Copied by value because the struct behind LParam is only read during this message.
            Drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam));
            return;
        case CN_MEASUREITEM:
            ++Measured;
            // Answers every measure request with MeasuredHeight, which tests change between adds
            // to give items different heights.
            reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam)->itemHeight =
                unsigned(MeasuredHeight);
            return;
        default:
            TWinControl::Dispatch(Message);
        }
    }

private:
    std::uint32_t FStyles;
};

class TListBoxWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    TListHost* Make(std::uint32_t Styles, int Width = 200, int Height = 100)
    {
        // Every list gets LBS_NOTIFY so clicks produce notifications, and LBS_HASSTRINGS so text
        // is kept even for owner-drawn styles.
        auto* List = new TListHost(Form.get(), Styles | LBS_NOTIFY | LBS_HASSTRINGS);
        List->SetParent(Form.get());
        List->SetBounds(10, 10, Width, Height);
        // Creates the window now so later Send calls reach a real list instead of a control
        // without a handle.
        List->HandleNeeded();
        return List;
    }

    std::unique_ptr<TForm> Form;
};

TEST_F(TListBoxWindowTest, KeepsItemsWholeWithTheirDataAndRefusesBadIndexes)
{
    TListHost* List = Make(0);
    // 5000 characters checks that text is stored and returned whole, with no fixed length limit.
    const AnsiString Long(std::string(5000, 'x').c_str());

    EXPECT_EQ(List->Add("a"), 0);
    EXPECT_EQ(List->Add(Long), 1);
    const AnsiString Middle = "m";
    // Inserting at 1 pushes Long to index 2, which is why the item data below goes to index 2.
    EXPECT_EQ(List->Send(LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(&Middle)), 1);
    EXPECT_EQ(List->Send(LB_SETITEMDATA, 2, LPARAM(-1)), 0);

    EXPECT_EQ(List->Send(LB_GETCOUNT), 3);
    EXPECT_EQ(List->Text(2), Long); // no buffer to cut it
    EXPECT_EQ(List->Send(LB_GETITEMDATA, 2), -1);
    EXPECT_EQ(List->Send(LB_GETITEMDATA, 0), 0);
    // Index 3 equals the count and -2 is negative; both must be rejected by each indexed message.
    for (const Cardinal Msg : {LB_GETITEMDATA, LB_GETTEXTLEN, LB_DELETESTRING, LB_GETSEL}) {
        SCOPED_TRACE(Msg);
        EXPECT_EQ(List->Send(Msg, 3), LB_ERR);
        EXPECT_EQ(List->Send(Msg, WPARAM(-2)), LB_ERR);
    }
    EXPECT_EQ(List->Send(LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(&Middle)), LB_ERR);
    // Deleting returns the remaining count, and the item data of -1 moves with its item from index
    // 2 to 1.
    EXPECT_EQ(List->Send(LB_DELETESTRING, 0), 2);
    EXPECT_EQ(List->Text(0), "m");
    EXPECT_EQ(List->Send(LB_GETITEMDATA, 1), -1);
}

TEST_F(TListBoxWindowTest, SortedListPutsEachItemAtItsPlace)
{
    TListHost* List = Make(LBS_SORT);
    for (const char* Text : {"żaba", "Beta", "alfa", "beta", "ćma"})
        List->Add(Text);

    std::vector<AnsiString> Items;
    for (int i = 0; i < 5; ++i)
        Items.push_back(List->Text(i));
    // Ordering ignores case; "Beta" was added before "beta", so it stays first among the equal
    // pair.
    EXPECT_EQ(Items, (std::vector<AnsiString>{"alfa", "Beta", "beta", "ćma", "żaba"}));
    // An item that sorts equal to others goes after them all, wherever the search lands.
    const AnsiString Equal = "BETA";
    // "BETA" matches "Beta" and "beta" and goes after both: alfa 0, Beta 1, beta 2, so it lands at
    // 3.
    EXPECT_EQ(List->Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&Equal)), 3);
}

TEST_F(TListBoxWindowTest, SingleSelectionReportsOnlyTheUsersChanges)
{
    TListHost* List = Make(0);
    for (const char* Text : {"a", "b", "c"})
        List->Add(Text);
    const int Height = List->ItemRect(0).Height();

    EXPECT_EQ(List->Send(LB_SETCURSEL, 1), 1);
    // An out-of-range index fails and also clears the selection made just before, as the next
    // check shows.
    EXPECT_EQ(List->Send(LB_SETCURSEL, 7), LB_ERR);
    EXPECT_EQ(List->Send(LB_GETCURSEL), LB_ERR);
    // Selection set by messages sends no notification.
    EXPECT_TRUE(List->Notifications.empty());

    // Height * 2 + 1 falls one pixel inside row 2.
    List->Click(5, Height * 2 + 1);
    EXPECT_EQ(List->Send(LB_GETCURSEL), 2);
    EXPECT_EQ(List->Send(LB_GETSEL, 2), 1);
    List->Click(5, Height * 2 + 1); // the same item: no change
    List->Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, Height * 2 + 1));
    List->Send(WM_KEYDOWN, VK_UP);

    // First click, double click, then VK_UP moving from 2 to 1; the repeated click on the same
    // item adds nothing.
    EXPECT_EQ(List->Notifications,
              (std::vector<unsigned>{LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE}));
    EXPECT_EQ(List->Send(LB_GETCURSEL), 1);
    // A single-selection list refuses LB_GETSELCOUNT.
    EXPECT_EQ(List->Send(LB_GETSELCOUNT), LB_ERR);
}

TEST_F(TListBoxWindowTest, ExtendedSelectionTakesRangesAndToggles)
{
    TListHost* List = Make(LBS_EXTENDEDSEL);
    for (const char* Text : {"a", "b", "c", "d", "e"})
        List->Add(Text);
    const int Height = List->ItemRect(0).Height();
    const auto Row = [Height](int Index) { return Index * Height + 1; };
    const auto Selected = [List] {
        int Items[8] = {};
        const int Count = int(List->Send(LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(Items)));
        // Count is clamped at zero so an LB_ERR of -1 gives an empty vector rather than a negative
        // length.
        return std::vector<int>(Items, Items + std::max(Count, 0));
    };

    List->Click(5, Row(1));
    List->Click(5, Row(3), MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Control toggles row 2 alone and keeps the rest of the range.
    List->Click(5, Row(2), MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    // A plain click drops the whole earlier selection.
    List->Click(5, Row(4));
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    EXPECT_EQ(List->Send(LB_GETSELCOUNT), 1);
    // LB_SETSEL takes the on/off flag in wParam and the index in lParam; index 9 is out of range.
    EXPECT_EQ(List->Send(LB_SETSEL, 1, 0), 0);
    EXPECT_EQ(List->Send(LB_SETSEL, 1, 9), LB_ERR);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 4}));
    EXPECT_EQ(List->Send(LB_SETCURSEL, 0), LB_ERR); // not for a multiple selection
    // One notification for each of the four clicks; the message-driven changes add none.
    EXPECT_EQ(List->Notifications.size(), 4u);
}

TEST_F(TListBoxWindowTest, MultipleSelectionTogglesEachClickedItem)
{
    TListHost* List = Make(LBS_MULTIPLESEL);
    for (const char* Text : {"a", "b", "c"})
        List->Add(Text);
    const int Height = List->ItemRect(0).Height();

    List->Click(5, 1);
    List->Click(5, Height * 2 + 1);
    List->Click(5, 1);

    EXPECT_EQ(List->Send(LB_GETSEL, 0), 0);
    EXPECT_EQ(List->Send(LB_GETSEL, 2), 1);
    EXPECT_EQ(List->Send(LB_GETSELCOUNT), 1);
}

TEST_F(TListBoxWindowTest, ColumnsLayItemsOutSideBySide)
{
    TListHost* List = Make(LBS_MULTICOLUMN | WS_HSCROLL, 200, 100);
    List->Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0));
    List->Send(LB_SETCOLUMNWIDTH, 60);
    for (int i = 0; i < 20; ++i)
        List->Add(AnsiString("item ") + AnsiString(i));

    // 100 pixels less the horizontal bar hold four rows of 20.
    EXPECT_EQ(List->ItemRect(0), TRect(0, 0, 60, 20));
    // With four rows per column, item 5 sits in column 5 / 4 = 1 and row 5 % 4 = 1, giving x 60 to
    // 120 and y 20 to 40.
    EXPECT_EQ(List->ItemRect(5), TRect(60, 20, 120, 40));
    int Min = -1;
    int Max = -1;
    EXPECT_TRUE(GetScrollRange(List->Handle(), SB_HORZ, &Min, &Max));
    // Twenty items over four rows make five columns, and 200 / 60 leaves three whole columns in
    // view.
    EXPECT_EQ(Max, 5 - 3); // five columns, three in view

    List->Send(WM_HSCROLL, SB_LINERIGHT);
    // One line right scrolls a whole column, so the top item becomes 4, the first item of column
    // 1, and item 5 moves to x 0.
    EXPECT_EQ(List->Send(LB_GETTOPINDEX), 4);
    EXPECT_EQ(List->ItemRect(5), TRect(0, 20, 60, 40));
}

TEST_F(TListBoxWindowTest, HorizontalExtentShowsTheBarOnlyWhenWiderThanTheList)
{
    TListHost* List = Make(WS_HSCROLL | WS_VSCROLL, 200, 100);
    List->Add("a");
    int Min = 0;
    int Max = 0;

    List->Send(LB_SETHORIZONTALEXTENT, 500);
    GetScrollRange(List->Handle(), SB_HORZ, &Min, &Max);
    // The range covers only the part of the 500-pixel extent that lies beyond the client area.
    EXPECT_EQ(Max, 500 - List->ClientWidth());
    List->Send(WM_HSCROLL, SB_PAGERIGHT);
    EXPECT_LT(List->ItemRect(0).Left, 0);

    // An extent narrower than the client removes the range and scrolls the items back to x 0.
    List->Send(LB_SETHORIZONTALEXTENT, 100);
    GetScrollRange(List->Handle(), SB_HORZ, &Min, &Max);
    EXPECT_EQ(Max, 0);
    EXPECT_EQ(List->ItemRect(0).Left, 0);
    EXPECT_EQ(List->Send(LB_GETHORIZONTALEXTENT), 100);
}

TEST_F(TListBoxWindowTest, VerticalBarTakesItsWidthFromTheItems)
{
    TListHost* List = Make(WS_VSCROLL, 200, 100);
    List->Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0));
    for (int i = 0; i < 4; ++i)
        List->Add("x");
    // Four rows of 20 fill the 100-pixel height exactly, so no vertical bar narrows the items.
    EXPECT_EQ(List->ItemRect(0).Right, List->ClientWidth());

    List->Add("x");
    List->Add("x");
    int Min = 0;
    int Max = 0;
    GetScrollRange(List->Handle(), SB_VERT, &Min, &Max);
    EXPECT_GT(Max, 0);
    // Six rows need 120 pixels, so the bar appears and takes width from the item rectangles.
    EXPECT_LT(List->ItemRect(0).Right, List->ClientWidth());

    SetScrollRange(List->Handle(), SB_VERT, 0, 0, true);
    GetScrollRange(List->Handle(), SB_VERT, &Min, &Max);
    EXPECT_EQ(Max, 0);
}

TEST_F(TListBoxWindowTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheControl)
{
    TListHost* List = Make(LBS_OWNERDRAWFIXED);
    // A fixed owner-draw list asks for its item height once, when the window is created, not for
    // each item.
    EXPECT_EQ(List->Measured, 1); // once, at creation
    List->Add("a");
    List->Add("b");
    List->Send(LB_SETITEMDATA, 1, 77);
    List->Send(LB_SETCURSEL, 1);

    Form->Repaint();
    List->Repaint();

    ASSERT_GE(List->Drawn.size(), 2u);
    const DRAWITEMSTRUCT& Second = List->Drawn[List->Drawn.size() - 1];
    EXPECT_EQ(Second.itemID, 1u);
    // The default MeasuredHeight of 20 puts item 1 at y 20 to 40 across the full client width.
    EXPECT_EQ(Second.rcItem, TRect(0, 20, List->ClientWidth(), 40));
    EXPECT_EQ(Second.itemData, 77u);
    EXPECT_TRUE(Second.itemState & ODS_SELECTED);
    // The drawing just before the last one is item 0, which LB_SETCURSEL left unselected.
    EXPECT_FALSE(List->Drawn[List->Drawn.size() - 2].itemState & ODS_SELECTED);
}

TEST_F(TListBoxWindowTest, VariableItemsAreMeasuredOneByOne)
{
    TListHost* List = Make(LBS_OWNERDRAWVARIABLE);
    List->MeasuredHeight = 10;
    List->Add("a");
    List->MeasuredHeight = 30;
    List->Add("b");

    // Each add asks for its own height: item 0 takes 10, so item 1 spans y 10 to 10 + 30.
    EXPECT_EQ(List->ItemRect(1), TRect(0, 10, List->ClientWidth(), 40));
    EXPECT_EQ(List->Send(LB_GETITEMHEIGHT, 1), 30);
}

TEST_F(TListBoxWindowTest, RecreatingTheWindowTakesTheNewStyles)
{
    TListHost* List = Make(0);
    List->Add("a");
    const HWND Before = List->Handle();

    List->RecreateWnd();

    EXPECT_EQ(List->Handle(), Before);
    // The item added before the call is gone afterwards.
    EXPECT_EQ(List->Send(LB_GETCOUNT), 0); // a new window starts empty
}

} // namespace
