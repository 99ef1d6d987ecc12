/*
 * Exercises the list box, text list box and check list box controls on a shown form. Each test
 * builds its controls with the fixture's Make, which leaves the form owning them, so no test frees
 * them itself. Tests drive the controls through their item lists, properties, synthetic mouse and
 * key input, or raw list messages. Results are read back from properties, list messages, scroll
 * ranges or painted pixels. Saved check states are compared against ini text, the registry and
 * form placement, where section names join the form's class name with the box's name. Two tests
 * render pictures into a folder named by an environment variable.
 */
#include "kx/KXCtrls.h"

#include "kx/Placemnt.h"

#include "platform/FormDesign.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Windows.h"

#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the form a class name of its own; saved sections start with it, as in
// "TForm1CheckListBox1".
class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent* AOwner) : TForm(AOwner) {}
};

// Each test gets a fresh 400 by 300 shown form, and every control it makes lives on that form.
class KxListBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The form has no owner and is held by the unique_ptr, so ending the test frees it and
        // with it every control made by Make.
        Form = std::make_unique<TForm1>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    // Creates a T owned and parented by the form, names it and places it at (10, 10), 200 by 100
    // unless told otherwise. The name also keys the sections that check states are saved under.
    template <class T>
    T* Make(const char* Name, int Width = 200, int Height = 100)
    {
        auto* Box = new T(Form.get());
        Box->SetName(Name);
        Box->SetParent(Form.get());
        Box->SetBounds(10, 10, Width, Height);
        return Box;
    }

    // Returns a handler that adds one to Counter per call. It holds a reference, so Counter must
    // outlive every event the control may still raise.
    TNotifyEvent Count(int& Counter)
    {
        return TNotifyEvent([&Counter](TObject*) { ++Counter; });
    }

    std::unique_ptr<TForm1> Form;
};

// Paints Control into an off-screen bitmap of its own size and returns the pixel at (X, Y) as
// plain RGB, so system colours compare by value.
TColor PixelOf(TControl* Control, int X, int Y)
{
    TBitmap Shot;
    Shot.SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Shot.Canvas(), 0, 0);
    return ColorToRGB(Shot.Canvas()->Pixels(X, Y));
}

// The width the list scrolls over horizontally, as the list itself reports it.
int HorizontalExtent(TKxCustomListBox* Box)
{
    return int(Box->SendListMessage(LB_GETHORIZONTALEXTENT));
}

// Only the maximum of the horizontal scroll range is returned; the tests read 0 as no bar showing.
int HorizontalRange(TKxCustomListBox* Box)
{
    int Min = 0;
    int Max = 0;
    GetScrollRange(Box->Handle(), SB_HORZ, &Min, &Max);
    return Max;
}

} // namespace

TEST_F(KxListBoxTest, ItemsComeBackWholeAndObjectsCheckTheIndex)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    // A 6000-character item checks that long text comes back unchanged.
    const AnsiString Long(std::string(6000, 'w').c_str());
    Box->Items()->Add("a");
    // -1 cast to a pointer is item data like any other, not an error marker.
    Box->Items()->AddObject(Long, reinterpret_cast<TObject*>(-1));

    EXPECT_EQ(Box->Items()->Strings(1), Long);
    EXPECT_EQ(Box->Items()->Objects(1), reinterpret_cast<TObject*>(-1)); // data, not an error
    EXPECT_EQ(Box->Items()->Objects(0), nullptr);
    // One before the first item and one past the last: Objects must raise EStringListError naming
    // the index, and Strings must raise too.
    for (const int Index : {-1, 2}) {
        SCOPED_TRACE(Index);
        try {
            Box->Items()->Objects(Index);
            ADD_FAILURE() << "no error";
        } catch (const EStringListError& E) {
            EXPECT_EQ(E.Message(), Format("List index out of bounds (%d)", {Index}));
        }
        EXPECT_THROW(Box->Items()->Strings(Index), EStringListError);
    }
}

TEST_F(KxListBoxTest, ItemRectAroundTheEnds)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    const int Height = Box->ItemHeight();
    // Even an empty list reports a full-width first row for index 0; other indexes give an empty
    // rect.
    EXPECT_EQ(Box->ItemRect(0), TRect(0, 0, Box->ClientWidth(), Height)); // empty list
    EXPECT_EQ(Box->ItemRect(-1), TRect());
    EXPECT_EQ(Box->ItemRect(1), TRect());

    Box->Items()->Add("a");
    Box->Items()->Add("b");
    struct TRow { int Index; TRect Expected; };
    // Rows of ItemHeight stack from the top, so index i spans i * Height to (i + 1) * Height; for
    // example index 1 spans Height to 2 * Height. The slot just past the last item still has a
    // rect, while anything further or negative is empty.
    const TRow Rows[] = {
        {0, TRect(0, 0, Box->ClientWidth(), Height)},
        {1, TRect(0, Height, Box->ClientWidth(), 2 * Height)},
        {2, TRect(0, 2 * Height, Box->ClientWidth(), 3 * Height)}, // one past the end
        {3, TRect()},
        {-1, TRect()},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Index);
        EXPECT_EQ(Box->ItemRect(Row.Index), Row.Expected);
    }
}

TEST_F(KxListBoxTest, ItemAtPosInsideBelowAndOutside)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    Box->Items()->SetText("a\nb\nc");
    const int Height = Box->ItemHeight();

    // y = Height + 1 lies in row 1. Below the three items the result is -1 when only existing
    // items count, and 3, the item count, otherwise. Left of the client area, or at ClientHeight
    // just below it, the result is -1 either way.
    EXPECT_EQ(Box->ItemAtPos(TPoint(5, Height + 1), true), 1);
    EXPECT_EQ(Box->ItemAtPos(TPoint(5, 3 * Height + 5), true), -1);
    EXPECT_EQ(Box->ItemAtPos(TPoint(5, 3 * Height + 5), false), 3);
    EXPECT_EQ(Box->ItemAtPos(TPoint(-1, 1), false), -1);
    EXPECT_EQ(Box->ItemAtPos(TPoint(5, Box->ClientHeight()), false), -1);
}

TEST_F(KxListBoxTest, TwoColumnsOfAListTwoHundredWideAre99Wide)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1", 200, 100);
    Box->SetColumns(2);
    for (int i = 0; i < 12; ++i)
        Box->Items()->Add(AnsiString(i));

    // With two columns, a box 200 pixels wide gives columns 99 wide. The item at index Rows, the
    // first that no longer fits in column one, starts at x = 99.
    EXPECT_EQ(Box->ItemRect(0).Width(), 99);
    // Rows is the number of whole rows that fit in the client height; the guard leaves it 0 when
    // the first rect is empty.
    const int Rows = Box->ItemRect(0).Height() > 0 ? Box->ClientHeight() / Box->ItemHeight() : 0;
    ASSERT_GT(Rows, 0);
    EXPECT_EQ(Box->ItemRect(Rows).Left, 99);
    EXPECT_FALSE(Box->AutoScroll()); // columns scroll by themselves

    Box->SetColumns(3); // no re-creation between column counts
    // Three columns are expected (200 + 3 - 3) / 3 = 66 wide, and all 12 items remain.
    EXPECT_EQ(Box->ItemRect(0).Width(), (200 + 3 - 3) / 3);
    EXPECT_EQ(Box->Items()->Count(), 12);
}

TEST_F(KxListBoxTest, HorizontalExtentFollowsTheWidestItem)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1", 120, 100);
    Box->SetAutoScroll(true);
    TCanvas* const C = Box->Canvas();
    const AnsiString Wide = "a line far wider than the list box is";

    Box->Items()->Add("short");
    // The extent is the widest item's width plus that of one 'x'. "short" alone fits in 120
    // pixels, so the scroll range stays 0.
    EXPECT_EQ(HorizontalExtent(Box), C->TextWidth("shortx"));
    EXPECT_EQ(HorizontalRange(Box), 0);

    Box->Items()->Add(Wide);
    EXPECT_EQ(HorizontalExtent(Box), C->TextWidth(Wide + "x"));
    EXPECT_GT(HorizontalRange(Box), 0); // the bar appears

    // Deleting the wide item shrinks the extent back to "short" plus 'x', and clearing the list
    // drops it to 0.
    Box->Items()->Delete(1);
    EXPECT_EQ(HorizontalExtent(Box), C->TextWidth("shortx"));
    EXPECT_EQ(HorizontalRange(Box), 0);

    Box->Items()->Add(Wide);
    Box->Items()->Clear();
    EXPECT_EQ(HorizontalExtent(Box), 0);

    // With AutoScroll off, even a wide item sets no extent.
    Box->SetAutoScroll(false);
    Box->Items()->Add(Wide);
    EXPECT_EQ(HorizontalExtent(Box), 0);
}

TEST_F(KxListBoxTest, TextListBoxExtentGrowsAndShrinksWithTheWidestItem)
{
    auto* Box = Make<TTextListBox>("ListBox1", 120, 100);
    TCanvas* const C = Box->Canvas();
    // The canvas takes the box's font so that its TextWidth measures as the list does.
    C->Font()->Assign(Box->Font());
    const AnsiString Wide = "a line far wider than the list box is";
    // Reads the extent through Perform, since the HorizontalExtent helper takes a
    // TKxCustomListBox.
    const auto Extent = [Box] { return int(Box->Perform(LB_GETHORIZONTALEXTENT)); };

    Box->Items()->Add("short");
    EXPECT_EQ(Extent(), C->TextWidth("shortx"));
    EXPECT_EQ(Box->ItemRect(0).Right, Box->ClientWidth()); // no bar yet

    Box->Items()->Add(Wide);
    EXPECT_EQ(Extent(), C->TextWidth(Wide + "x"));
    // Once the extent exceeds the width, a page to the right moves item rects left of 0.
    Box->Perform(WM_HSCROLL, SB_PAGERIGHT);
    EXPECT_LT(Box->ItemRect(0).Left, 0); // scrolled across

    // Deleting the wide item restores the extent and scrolls the list back to x 0.
    Box->Items()->Delete(1);
    EXPECT_EQ(Extent(), C->TextWidth("shortx"));
    EXPECT_EQ(Box->ItemRect(0).Left, 0);
    Box->Items()->Clear();
    EXPECT_EQ(Extent(), 0);
}

TEST_F(KxListBoxTest, UserSelectionClicksAndCodeDoesNot)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    Box->Items()->SetText("a\nb\nc");
    int Clicks = 0;
    int DoubleClicks = 0;
    Box->OnClick = Count(Clicks);
    Box->OnDblClick = Count(DoubleClicks);

    // Setting ItemIndex in code fires no OnClick. A mouse click on row 1 selects it and fires
    // exactly one.
    Box->SetItemIndex(2);
    EXPECT_EQ(Clicks, 0);
    ClickControl(Box, 5, Box->ItemHeight() + 3);
    EXPECT_EQ(Box->ItemIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    DoubleClickControl(Box, 5, Box->ItemHeight() + 3);
    EXPECT_EQ(DoubleClicks, 1);

    // In a single-select list, deselecting the current item leaves ItemIndex at -1.
    Box->SetSelected(1, false);
    EXPECT_EQ(Box->ItemIndex(), -1);
}

TEST_F(KxListBoxTest, MultiSelectRaisesForABadIndex)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    Box->SetMultiSelect(true);
    Box->Items()->SetText("a\nb\nc");

    Box->SetSelected(0, true);
    Box->SetSelected(2, true);
    EXPECT_EQ(Box->SelCount(), 2);
    EXPECT_TRUE(Box->Selected(2));
    // Index 3 is one past the three items and raises EStringListError.
    EXPECT_THROW(Box->SetSelected(3, true), EStringListError);
}

TEST_F(KxListBoxTest, ReCreatedWindowKeepsItemsDataAndPlace)
{
    // At 40 pixels high the box shows fewer rows than its six items, so the selected item 4 lies
    // below the first rows.
    auto* Box = Make<TKxCustomListBox>("ListBox1", 200, 40);
    Box->Items()->SetText("c\nb\na\nd\ne\nf");
    // Item data 42 on "b" checks that data survives along with the text.
    Box->Items()->SetObjects(1, reinterpret_cast<TObject*>(42));
    Box->SetItemIndex(4);

    // The border change is the step that text, item data and selection must survive.
    Box->SetBorderStyle(bsNone);

    // Text reads back with CRLF line ends, including a trailing one.
    EXPECT_EQ(Box->Items()->Text(), "c\r\nb\r\na\r\nd\r\ne\r\nf\r\n");
    EXPECT_EQ(Box->Items()->Objects(1), reinterpret_cast<TObject*>(42));
    EXPECT_EQ(Box->ItemIndex(), 4);

    // Turning Sorted on afterwards reorders the kept items, bringing "a" first.
    Box->SetSorted(true);
    EXPECT_EQ(Box->Items()->Strings(0), "a");
}

TEST_F(KxListBoxTest, GraySelectionPaintsAnUnfocusedSelectionOnButtonFace)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    Box->SetBorderStyle(bsNone);
    // No border and owner-drawn fixed rows, so painted pixels line up with the item rects.
    Box->SetStyle(lbOwnerDrawFixed);
    Box->Items()->SetText("a\nb");
    Box->SetItemIndex(0);
    // X is 10 pixels from the right edge, past the one-letter text, so only the row background is
    // sampled.
    const int X = Box->ClientWidth() - 10; // right of the text

    // The box is never focused. With GraySelection off the selected row still paints in
    // clHighlight, and with it on in clBtnFace, while unselected row 1 stays clWindow.
    EXPECT_EQ(PixelOf(Box, X, 3), ColorToRGB(clHighlight));
    Box->SetGraySelection(true);
    EXPECT_EQ(PixelOf(Box, X, 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelOf(Box, X, Box->ItemHeight() + 3), ColorToRGB(clWindow));
}

TEST_F(KxListBoxTest, AutomaticDragTakesAMultipleSelectionAlong)
{
    auto* Box = Make<TKxCustomListBox>("ListBox1");
    Box->SetMultiSelect(true);
    Box->Items()->SetText("a\nb\nc\nd");
    Box->SetDragMode(dmAutomatic);
    Box->SetSelected(0, true);
    Box->SetSelected(1, true);
    const int Height = Box->ItemHeight();
    // Press sends a left-button down at x 5, 2 pixels below the top of row Index, with Keys added
    // to MK_LBUTTON.
    const auto Press = [&](int Index, unsigned Keys) {
        Box->Perform(WM_LBUTTONDOWN, MK_LBUTTON | Keys, MAKELPARAM(5, Index * Height + 2));
    };

    Press(1, 0); // on the selection: a drag of both, the selection kept
    EXPECT_TRUE(Box->Dragging());
    EXPECT_EQ(Box->SelCount(), 2);
    // EndDrag(false) cancels each drag so that the next step starts from rest.
    Box->EndDrag(false);

    Press(3, MK_SHIFT); // extending: a selection, no drag
    EXPECT_FALSE(Box->Dragging());
    EXPECT_EQ(Box->SelCount(), 3);
    // Releases the button so that no press stays held for the single-select step.
    Box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 3 * Height + 2));

    Box->SetMultiSelect(false);
    Press(2, 0); // a single selection selects, then drags
    EXPECT_EQ(Box->ItemIndex(), 2);
    EXPECT_TRUE(Box->Dragging());
    Box->EndDrag(false);
}

// ---- TKxCheckListBox ----------------------------------------------------------------------------

typedef KxListBoxTest KxCheckListBoxTest;

TEST_F(KxCheckListBoxTest, SavesThreeStatesUnderItsSection)
{
    // Items 0 and 2 are set to checked and grayed; item 1 stays unchecked.
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->SetAllowGrayed(true);
    Box->Items()->SetText("a\nb\nc");
    Box->SetState(0, cbChecked);
    Box->SetState(2, cbGrayed);

    {
        // The block ends the ini object before the file is read back.
        TIniFile Ini("./states.ini");
        Box->SaveStates(&Ini);
    }

    // The section is the form class plus the box name. It holds Count and one Item<i> per item
    // with the state's number: unchecked 0, checked 1, grayed 2.
    EXPECT_EQ(TestUtil::ReadFile("states.ini"),
              "[TForm1CheckListBox1]\r\nCount=3\r\nItem0=1\r\nItem1=0\r\nItem2=2\r\n");
}

// A design holds each item's state and enabled flag with its text, in the current form or in
// the older ones; what a box writes reads back the same.
TEST_F(KxCheckListBoxTest, ItemStatesComeFromADesignAndGoBackToIt)
{
    // The current form (version 202) lists text, state number and enabled flag per item; the older
    // form gives the state last, after two flags.
    struct TRow { const char* What; const char* Data; };
    const TRow Rows[] = {
        {"current", "InternalVersion = 202\n"
                    "Strings = ( 'one' 1 True 'tw''o' 2 False 'three' 0 True )\n"},
        {"with a state", "InternalVersion = 1\n"
                         "Strings = ( 'one' True True 1 'tw''o' False False 2 'three' False "
                         "True 0 )\n"},
    };
    // Wraps Data in a form text holding one TKxCheckListBox named Checks with AllowGrayed on, and
    // loads it. The returned form owns the box.
    auto Load = [](const AnsiString& Data) {
        auto Designed = std::make_unique<TForm>(nullptr);
        Designed->LoadDesignText("object Form1: TForm\n  object Checks: TKxCheckListBox\n"
                                 "    AllowGrayed = True\n" + Data + "  end\nend\n",
                                 "Checks.form");
        return Designed;
    };
    // Pairs each item's state with its enabled flag, in item order.
    auto StatesOf = [](TKxCheckListBox* Box) {
        std::vector<std::pair<TCheckBoxState, bool>> Result;
        for (int i = 0; i < Box->Items()->Count(); ++i)
            Result.emplace_back(Box->State(i), Box->ItemEnabled(i));
        return Result;
    };
    const std::vector<std::pair<TCheckBoxState, bool>> Expected = {
        {cbChecked, true}, {cbGrayed, false}, {cbUnchecked, true}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        const auto Designed = Load(Row.Data);
        auto* Box = static_cast<TKxCheckListBox*>(Designed->FindComponent("Checks"));
        ASSERT_NE(Box, nullptr);

        // A doubled quote in the design stands for one quote in the text.
        EXPECT_EQ(Box->Items()->CommaText(), "one,tw'o,three");
        EXPECT_EQ(StatesOf(Box), Expected);

        // Collects each defined property that chooses to write, laid out like the design text.
        // Both rows must come out in the current form.
        AnsiString Written;
        for (const TDefinedProperty& Defined : DefinedPropertiesOf(Box)) {
            TDesignValue Value;
            if (Defined.Write(Box, Value))
                Written += "    " + Defined.Name + " = " + DesignValueText(Value) + "\n";
        }
        EXPECT_EQ(Written, "    InternalVersion = 202\n    Strings = ( 'one' 1 True 'tw''o' 2 "
                           "False 'three' 0 True )\n");
        // Loading what was written yields the same states and flags again.
        const auto Again = Load(Written);
        EXPECT_EQ(StatesOf(static_cast<TKxCheckListBox*>(Again->FindComponent("Checks"))),
                  Expected);
    }
    // A state number outside the known states, 7 here, fails the load with EFormDesignError.
    EXPECT_THROW(Load("InternalVersion = 202\nStrings = ( 'one' 7 True )\n"),
                 EFormDesignError);
}

TEST_F(KxCheckListBoxTest, RestoresWhatFitsAndUnchecksStrangeStates)
{
    // The file claims nine items but the box has four, so only Item0 to Item3 apply. Since 7 and
    // -1 are no states, items 1 and 2, checked beforehand, end unchecked.
    TestUtil::WriteFile("states.ini",
                        "[TForm1CheckListBox1]\r\nCount=9\r\nItem0=2\r\nItem1=7\r\nItem2=-1\r\n"
                        "Item3=1\r\n");
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->Items()->SetText("a\nb\nc\nd");
    Box->SetState(1, cbChecked);
    Box->SetState(2, cbChecked);

    TIniFile Ini("./states.ini");
    Box->RestoreStates(&Ini);

    const std::vector<TCheckBoxState> States = {Box->State(0), Box->State(1), Box->State(2),
                                                Box->State(3)};
    EXPECT_EQ(States, (std::vector<TCheckBoxState>{cbGrayed, cbUnchecked, cbUnchecked,
                                                   cbChecked}));
}

TEST_F(KxCheckListBoxTest, RegistryKeepsTheSameKeys)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->Items()->SetText("a\nb");
    Box->SetState(1, cbChecked);
    {
        // The registry object is closed at the end of the block before reading back.
        TRegIniFile Reg("Software\\Vonterax\\Test");
        Box->SaveStatesReg(&Reg);
    }
    // Unchecking first shows that the restore, not a leftover, sets item 1.
    Box->SetState(1, cbUnchecked);

    TRegIniFile Reg("Software\\Vonterax\\Test");
    // Count is stored under the same section name as in an ini file.
    EXPECT_EQ(Reg.ReadInteger("TForm1CheckListBox1", "Count", -1), 2);
    Box->RestoreStatesReg(&Reg);
    EXPECT_TRUE(Box->Checked(1));
}

TEST_F(KxCheckListBoxTest, RadioItemsCheckOneAtATime)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->Items()->SetText("a\nb\nc");
    std::vector<int> Changed;
    // Changed records the index of each reported state change.
    Box->OnStateChange = TChangeStateEvent([&Changed](TObject*, int Index) {
        Changed.push_back(Index);
    });
    // Switching to radio buttons checks item 0 at once and reports it.
    Box->SetCheckKind(ckRadioButtons);
    EXPECT_EQ(Box->CheckedIndex(), 0); // a radio list always has one checked

    Box->SetChecked(2, true);
    EXPECT_FALSE(Box->Checked(0));
    EXPECT_EQ(Box->CheckedIndex(), 2);
    Box->SetState(2, cbUnchecked); // no unchecking a radio item
    EXPECT_TRUE(Box->Checked(2));
    Box->SetCheckedIndex(3); // past the end: nothing
    EXPECT_EQ(Box->CheckedIndex(), 2);
    // A negative index falls back to item 0.
    Box->SetCheckedIndex(-4);
    EXPECT_EQ(Box->CheckedIndex(), 0);
    // Three changes are reported: 0 on switching, then 2, then 0. The refused uncheck and the
    // out-of-range index report nothing.
    EXPECT_EQ(Changed, (std::vector<int>{0, 2, 0}));

    // The file checks both item 1 and item 2. The radio list keeps item 1 and leaves item 2
    // unchecked.
    TestUtil::WriteFile("radio.ini",
                        "[TForm1CheckListBox1]\r\nCount=3\r\nItem0=0\r\nItem1=1\r\nItem2=1\r\n");
    TIniFile Ini("./radio.ini");
    Box->RestoreStates(&Ini);
    EXPECT_EQ(Box->CheckedIndex(), 1); // stopped at the first check
    EXPECT_FALSE(Box->Checked(2));
}

TEST_F(KxCheckListBoxTest, ClicksOnTheCheckCycleThroughGrayedTextClicksOnlySelect)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->Items()->SetText("a\nb");
    Box->SetAllowGrayed(true);
    int Checks = 0;
    Box->OnClickCheck = Count(Checks);
    // Y lies in row 1, and InCheck is 3 pixels inside that row's left edge, within the check area.
    const int Y = Box->ItemHeight() + 3;
    const int InCheck = Box->ItemRect(1).Left + 3;

    std::vector<TCheckBoxState> Seen;
    // Each click on the check moves item 1 from unchecked through grayed and checked back to
    // unchecked, firing OnClickCheck every time.
    for (int i = 0; i < 3; ++i) {
        ClickControl(Box, InCheck, Y);
        Seen.push_back(Box->State(1));
    }
    EXPECT_EQ(Seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    EXPECT_EQ(Checks, 3);

    // A click at CheckWidth + 10 in row 0 lands on the text. It selects item 0 without changing
    // its state or firing OnClickCheck.
    ClickControl(Box, Box->CheckWidth() + 10, 3);
    EXPECT_EQ(Box->ItemIndex(), 0);
    EXPECT_EQ(Box->State(0), cbUnchecked);
    EXPECT_EQ(Checks, 3);

    // Radio buttons take no grayed state, so AllowGrayed turns off.
    Box->SetCheckKind(ckRadioButtons);
    EXPECT_FALSE(Box->AllowGrayed());
}

TEST_F(KxCheckListBoxTest, KeysToggleAndApplyToEnabledItems)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->Items()->SetText("a\nb\nc");
    Box->SetItemEnabled(2, false);
    Box->SetItemIndex(1);
    // The box takes the focus so that the key presses reach it.
    Box->SetFocus();

    // Space toggles the current item, '+' checks every enabled item and '-' unchecks them, so
    // disabled item 2 stays unchecked throughout.
    PressKey(Box, VK_SPACE, TShiftState(), " ");
    EXPECT_TRUE(Box->Checked(1));
    PressKey(Box, VK_ADD, TShiftState(), "+");
    EXPECT_TRUE(Box->Checked(0));
    EXPECT_FALSE(Box->Checked(2)); // disabled
    PressKey(Box, VK_SUBTRACT, TShiftState(), "-");
    EXPECT_FALSE(Box->Checked(0));
    EXPECT_FALSE(Box->Checked(1));

    // Space on a disabled current item changes nothing.
    Box->SetItemIndex(2);
    PressKey(Box, VK_SPACE, TShiftState(), " ");
    EXPECT_FALSE(Box->Checked(2));
}

TEST_F(KxCheckListBoxTest, ReCreatedWindowKeepsStatesAndEnabledFlags)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    Box->SetAllowGrayed(true);
    Box->Items()->SetText("a\nb\nc");
    Box->Items()->SetObjects(0, reinterpret_cast<TObject*>(5));
    Box->SetState(0, cbGrayed);
    Box->SetState(2, cbChecked);
    Box->SetItemEnabled(1, false);

    // The border change is the step that states, enabled flags and item data must survive.
    Box->SetBorderStyle(bsNone);

    EXPECT_EQ(Box->State(0), cbGrayed);
    EXPECT_EQ(Box->State(1), cbUnchecked);
    EXPECT_EQ(Box->State(2), cbChecked);
    EXPECT_FALSE(Box->ItemEnabled(1));
    EXPECT_TRUE(Box->ItemEnabled(2));
    EXPECT_EQ(Box->Items()->Objects(0), reinterpret_cast<TObject*>(5));

    // Exchanging items 0 and 2 swaps their states with them.
    Box->Items()->Exchange(0, 2);
    EXPECT_EQ(Box->State(0), cbChecked);
    EXPECT_EQ(Box->State(2), cbGrayed);
    // Moving item 1, disabled and unchecked, to the front carries its flag along, and the checked
    // item shifts from 0 to 1.
    Box->Items()->Move(1, 0);
    EXPECT_FALSE(Box->ItemEnabled(0));
    EXPECT_EQ(Box->State(1), cbChecked);
}

TEST_F(KxCheckListBoxTest, DrawsEachCellOfTheCheckImages)
{
    auto* Box = Make<TKxCheckListBox>("CheckListBox1", 200, 200);
    Box->SetBorderStyle(bsNone);
    Box->SetColor(clAqua);
    Box->SetAllowGrayed(true);
    Box->Items()->SetText("a\nb\nc\nd\ne\nf");
    // Items 0 to 5 cycle unchecked, checked, grayed; the first three are enabled and the last
    // three disabled.
    const TCheckBoxState States[] = {cbUnchecked, cbChecked, cbGrayed};
    for (int i = 0; i < 6; ++i) {
        Box->SetState(i, States[i % 3]);
        Box->SetItemEnabled(i, i < 3);
    }
    // The shared check bitmap is read as six cells across and three rows down, and item i is
    // compared with cell i of the top row.
    TBitmap* const Images = KXCtrls::CheckBitmap();
    const int CellWidth = Images->Width() / 6;
    const int CellHeight = Images->Height() / 3;
    ASSERT_EQ(Images->Height() % 3, 0);
    // Pixels in the bitmap's transparent colour are expected to show the box's aqua background
    // instead.
    const TColor SeeThrough = ColorToRGB(Images->TransparentColor());

    TBitmap Shot;
    Shot.SetSize(Box->Width(), Box->Height());
    Box->PaintTo(Shot.Canvas(), 0, 0);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TRect Item = Box->ItemRect(i);
        // Each cell is expected centred horizontally in the CheckWidth check area and vertically
        // in its row.
        const int Left = Item.Left + (Box->CheckWidth() - CellWidth) / 2;
        const int Top = Item.Top + (Item.Height() - CellHeight) / 2;
        int Differences = 0;
        for (int Y = 0; Y < CellHeight; ++Y) {
            for (int X = 0; X < CellWidth; ++X) {
                TColor Expected = ColorToRGB(Images->Canvas()->Pixels(i * CellWidth + X, Y));
                if (Expected == SeeThrough)
                    Expected = ColorToRGB(clAqua);
                // Differences counts mismatching pixels, and any count above 0 fails that item.
                Differences += ColorToRGB(Shot.Canvas()->Pixels(Left + X, Top + Y)) != Expected;
            }
        }
        EXPECT_EQ(Differences, 0);
    }
}

TEST_F(KxCheckListBoxTest, FormPlacementSavesAndRestoresTheChecks)
{
    // The placement is owned by the form and writes form.ini in the working folder.
    auto* Placement = new TFormPlacement(Form.get());
    Placement->SetIniFileName("./form.ini");
    auto* Box = Make<TKxCheckListBox>("CheckListBox1");
    // Linking the box to the placement puts its checks into the placement's save and restore.
    Box->SetIniStorage(Placement);
    Box->Items()->SetText("a\nb");
    Box->SetChecked(1, true);

    Placement->SaveFormPlacement();
    // Unchecking after the save shows that the restore brings the check back.
    Box->SetChecked(1, false);
    {
        TIniFile Ini("./form.ini");
        // Under a placement, the box's section sits below the form's own section, joined by a
        // backslash, and Item1 holds 1 for checked.
        EXPECT_EQ(Ini.ReadInteger("TForm1\\TForm1CheckListBox1", "Count", -1), 2);
        EXPECT_EQ(Ini.ReadInteger("TForm1\\TForm1CheckListBox1", "Item1", -1), 1);
    }
    Placement->RestoreFormPlacement();

    EXPECT_TRUE(Box->Checked(1));
    EXPECT_EQ(Box->IniStorage(), Placement);
}

TEST_F(KxCheckListBoxTest, RendersTheListBoxesForReview)
{
    // Widens the form so that all the boxes fit in one picture.
    Form->SetBounds(0, 0, 520, 260);
    auto* Wide = Make<TKxCustomListBox>("ListBox1", 150, 100);
    Wide->SetAutoScroll(true);
    Wide->SetGraySelection(true);
    Wide->SetStyle(lbOwnerDrawFixed);
    Wide->Items()->SetText("first\nsecond item, wider than the list\nthird");
    Wide->SetItemIndex(1);
    auto* Columns = Make<TKxCustomListBox>("ListBox2", 200, 100);
    Columns->SetLeft(170);
    Columns->SetColumns(2);
    for (int i = 0; i < 14; ++i)
        Columns->Items()->Add("item " + AnsiString(i));
    Columns->SetItemIndex(5);
    auto* Text = Make<TTextListBox>("ListBox3", 120, 100);
    Text->SetLeft(380);
    Text->Items()->SetText("plain\na text list box line too long to show\nthird");
    // Scrolls the text list one line so that the picture shows it scrolled.
    Text->Perform(WM_HSCROLL, SB_LINERIGHT);
    const TCheckKind Kinds[] = {ckCheckBoxes, ckRadioButtons, ckCheckMarks};
    for (int k = 0; k < 3; ++k) {
        // Three check list boxes sit side by side under the list boxes, one per check kind. Each
        // has the same five items, covering checked, unchecked and grayed items, enabled and
        // disabled.
        auto* Checks = Make<TKxCheckListBox>(("CheckListBox" + AnsiString(k + 1)).c_str(), 160,
                                             120);
        Checks->SetBounds(10 + k * 170, 120, 160, 120);
        Checks->SetAllowGrayed(true);
        Checks->Items()->SetText("unchecked\nchecked\ngrayed\noff, disabled\non, disabled");
        Checks->SetCheckKind(Kinds[k]);
        Checks->SetState(1, cbChecked);
        Checks->SetState(2, cbGrayed);
        Checks->SetState(4, cbChecked);
        Checks->SetItemEnabled(3, false);
        Checks->SetItemEnabled(4, false);
        Checks->SetItemIndex(k == 1 ? 4 : 0);
    }

    // The picture goes to the folder the environment variable names, or to the working folder when
    // it is unset or empty.
    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path = AnsiString(Dir && *Dir ? Dir : ".") + "/kx-list-boxes.png";
    ASSERT_TRUE(RenderToPng(Form.get(), Path));
}
