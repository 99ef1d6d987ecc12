/*
 * Tests the standard controls on a shown form: check boxes, radio buttons, edits and memos, combo
 * boxes, list boxes, labels and buttons. The fixture makes a fresh 400 by 300 form for each test.
 * Make puts a named control on it, and Record builds handlers that append Name.Event to Events.
 * Most tests act by code or by simulated input (ClickControl, DoubleClickControl, PressKey,
 * Perform with mouse messages), then compare Events and the control's properties. Many pin down
 * which changes raise events: code-made changes to check boxes, radio buttons and edits do,
 * code-made choices in combo and list boxes do not.
 */
#include "platform/StdCtrls.h"
#include "platform/ExtCtrls.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A shown form to put controls on; every event lands in Events as "<name>.<event>".
class StdCtrlsFixture : public testing::Test
{
protected:
    // The form is owned by the fixture and shown before any control is made, so its controls can
    // take focus and input.
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    // Makes a control owned by the form and placed on it, named so Record can report it; width and
    // height stay at the control's defaults.
    template <class T>
    T* Make(const char* Name, int Left = 10, int Top = 10)
    {
        auto* Control = new T(Form.get());
        Control->SetName(Name);
        Control->SetParent(Form.get());
        Control->SetLeft(Left);
        Control->SetTop(Top);
        return Control;
    }

    // Event is kept as a pointer, so callers pass string literals that outlive the handler; Sender
    // is cast to TComponent only to read its name.
    TNotifyEvent Record(const char* Event)
    {
        return TNotifyEvent([this, Event](TObject* Sender) {
            Events.push_back(static_cast<TComponent*>(Sender)->Name() + "." + Event);
        });
    }

    std::unique_ptr<TForm> Form;
    std::vector<AnsiString> Events;
};

// Separate suite names for each control over the one fixture.
typedef StdCtrlsFixture TCheckBoxTest;
typedef StdCtrlsFixture TRadioButtonTest;
typedef StdCtrlsFixture TCustomEditTest;
typedef StdCtrlsFixture TComboBoxTest;
typedef StdCtrlsFixture TListBoxTest;
typedef StdCtrlsFixture TLabelTest;
typedef StdCtrlsFixture TButtonTest;

// Copies a string list into a vector so whole lists can be compared in one expectation.
std::vector<AnsiString> ItemsOf(TStrings* Items)
{
    std::vector<AnsiString> Result;
    for (int i = 0; i < Items->Count(); ++i)
        Result.push_back(Items->Strings(i));
    return Result;
}

} // namespace

// ---- Check boxes and radio buttons --------------------------------------------------------------

TEST_F(TCheckBoxTest, RaisesOnClickOncePerRealChangeByCodeOrUser)
{
    auto* Box = Make<TCheckBox>("Box");
    Box->OnClick = Record("Click");

    Box->SetChecked(true);
    Box->SetChecked(true);     // no change
    Box->SetState(cbChecked);  // no change
    ClickControl(Box, 5, 8);   // the user unticks it
    Box->SetChecked(false);    // no change

    // Two clicks: ticking by code and the user's untick, while repeats of the current state by
    // either setter raise nothing.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"Box.Click", "Box.Click"}));
    EXPECT_FALSE(Box->Checked());
}

TEST_F(TCheckBoxTest, UserClicksCycleThroughGrayedOnlyWhenAllowed)
{
    auto* Box = Make<TCheckBox>("Box");
    std::vector<TCheckBoxState> Seen;
    // Without AllowGrayed, clicks alternate between checked and unchecked.
    for (int i = 0; i < 3; ++i) {
        ClickControl(Box, 5, 8);
        Seen.push_back(Box->State());
    }
    Box->SetAllowGrayed(true);
    for (int i = 0; i < 3; ++i) {
        ClickControl(Box, 5, 8);
        Seen.push_back(Box->State());
    }

    // Once grayed is allowed, a click moves checked to unchecked, unchecked to grayed, and grayed
    // back to checked.
    EXPECT_EQ(Seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked, cbUnchecked,
                                                  cbGrayed, cbChecked}));
}

TEST_F(TCheckBoxTest, ReleaseOutsideOrDisabledDoesNothing)
{
    auto* Box = Make<TCheckBox>("Box");
    Box->OnClick = Record("Click");

    // Pressing inside, dragging to x 500 and releasing there is a cancelled click, so nothing
    // toggles.
    Box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Box->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));
    Box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    Box->SetEnabled(false);
    ClickControl(Box, 5, 8);

    EXPECT_TRUE(Events.empty());
    EXPECT_FALSE(Box->Checked());
}

TEST_F(TRadioButtonTest, CheckingUnchecksSiblingsOfTheSameParentOnly)
{
    auto* A = Make<TRadioButton>("A", 10, 10);
    auto* B = Make<TRadioButton>("B", 10, 30);
    auto* Group = Make<TGroupBox>("Group", 150, 10);
    auto* C = new TRadioButton(Form.get());
    C->SetName("C");
    C->SetParent(Group);
    for (TRadioButton* Radio : {A, B, C})
        Radio->OnClick = Record("Click");

    // A and B share the form as parent while C sits in the group box, so checking C leaves A
    // checked and checking B unchecks A.
    A->SetChecked(true);
    C->SetChecked(true);
    B->SetChecked(true);
    B->SetChecked(false); // unchecking raises nothing
    A->SetChecked(true);
    ClickControl(A, 5, 8); // already checked: no click

    // Clicks come from A, C, B and A again; B's uncheck and the user's click on the already
    // checked A raise nothing.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"A.Click", "C.Click", "B.Click", "A.Click"}));
    EXPECT_TRUE(A->Checked());
    EXPECT_FALSE(B->Checked());
    EXPECT_TRUE(C->Checked());
}

TEST_F(TRadioButtonTest, UserClickChecksAndClicksOnce)
{
    auto* A = Make<TRadioButton>("A", 10, 10);
    auto* B = Make<TRadioButton>("B", 10, 30);
    A->SetChecked(true);
    B->OnClick = Record("Click");
    A->OnClick = Record("Click");

    // The user checking B unchecks A without raising A's OnClick, so only B reports.
    ClickControl(B, 5, 8);

    EXPECT_EQ(Events, (std::vector<AnsiString>{"B.Click"}));
    EXPECT_FALSE(A->Checked());
}

// ---- Edits ----------------------------------------------------------------------------------

TEST_F(TCustomEditTest, OnChangeOnEveryRealChangeAndModifiedOnlyForTheUser)
{
    auto* Edit = Make<TEdit>("Edit");
    Edit->OnChange = Record("Change");

    // Setting the same text twice counts as one change, and code changes leave Modified false.
    Edit->SetText("abc");
    Edit->SetText("abc");
    const bool ModifiedAfterCode = Edit->Modified();
    PressKey(Edit, VK_END);
    PressKey(Edit, 'D', TShiftState(), "d");

    EXPECT_FALSE(ModifiedAfterCode);
    // The second change is the typed d, which alone sets Modified.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"Edit.Change", "Edit.Change"}));
    EXPECT_EQ(Edit->Text(), AnsiString("abcd"));
    EXPECT_TRUE(Edit->Modified());
}

TEST_F(TCustomEditTest, AnOnChangeRaisingWhileTheUserTypesIsReportedAndTypingGoesOn)
{
    std::vector<AnsiString> Reported;
    // OnException is swapped for a collector and put back before the checks; the collector refers
    // to the local vector, so leaving it installed would outlive the vector.
    const TExceptionEvent OldOnException = Application->OnException;
    Application->OnException = TExceptionEvent(
        [&](TObject* Sender, Exception* E) {
            Reported.push_back(static_cast<TComponent*>(Sender)->Name() + ": " + E->Message());
        });
    const TNotifyEvent Raise([](TObject*) { throw Exception("Nieprawidłowa wartość"); });
    auto* Edit = Make<TEdit>("Edit");
    auto* Memo = Make<TMemo>("Memo", 10, 40);
    auto* Combo = Make<TComboBox>("Combo", 10, 100);
    Edit->OnChange = Raise;
    Memo->OnChange = Raise;
    Combo->OnChange = Raise;

    // Each control gets two typed keys, so its handler throws twice; each throw goes to
    // OnException and the key is still inserted, giving ab.
    for (TWinControl* Control : std::vector<TWinControl*>{Edit, Memo, Combo}) {
        SCOPED_TRACE(Control->Name().c_str());
        Control->SetFocus();
        EXPECT_NO_THROW(PressKey(Control, 'A', TShiftState(), "a"));
        EXPECT_NO_THROW(PressKey(Control, 'B', TShiftState(), "b"));
        EXPECT_EQ(Control->Text(), AnsiString("ab"));
    }
    Application->OnException = OldOnException;

    EXPECT_EQ(Reported, (std::vector<AnsiString>{
                            "Edit: Nieprawidłowa wartość", "Edit: Nieprawidłowa wartość",
                            "Memo: Nieprawidłowa wartość", "Memo: Nieprawidłowa wartość",
                            "Combo: Nieprawidłowa wartość", "Combo: Nieprawidłowa wartość"}));
    // A change made by code lets the handler's exception reach the code.
    EXPECT_THROW(Edit->SetText("c"), Exception);
    EXPECT_THROW(Memo->SetText("c"), Exception);
}

TEST_F(TCustomEditTest, TextSetByCodePutsTheCaretAtTheStart)
{
    auto* Edit = Make<TEdit>("Edit");
    auto* Memo = Make<TMemo>("Memo", 10, 40);
    for (TCustomEdit* Control : std::vector<TCustomEdit*>{Edit, Memo}) {
        SCOPED_TRACE(Control->Name().c_str());
        Control->SetFocus();
        // A key code of 0 with text sends the character alone; typing first moves the caret off
        // the start, so the checks prove SetText resets it.
        PressKey(Control, 0, TShiftState(), "x");
        Control->SetText("ąbc");
        EXPECT_EQ(Control->SelStart(), 0);
        EXPECT_EQ(Control->SelLength(), 0);
        PressKey(Control, 0, TShiftState(), "y");
        // The y lands in front of the assigned text because the caret was put at 0 with no
        // selection.
        EXPECT_EQ(Control->Text(), AnsiString("yąbc"));
    }
}

TEST_F(TCustomEditTest, KeyPressFilterDecidesWhatIsInserted)
{
    auto* Edit = Make<TEdit>("Edit");
    // Digits pass, '-' becomes '/', anything else is replaced by a control character.
    Edit->OnKeyPress = TKeyPressEvent([](TObject*, char& Key) {
        // Backspace (8) passes unchanged. Traced: 1 passes, x and ą fall outside 0..9 and become
        // 12, which is not inserted, - becomes /, 2 passes, and the backspace removes the 2,
        // leaving 1/.
        if (Key == '-')
            Key = '/';
        else if (Key != 8 && (Key < '0' || Key > '9'))
            Key = 12;
    });

    for (const char* Typed : {"1", "x", "-", "ą", "2"})
        PressKey(Edit, 0, TShiftState(), Typed);
    PressKey(Edit, VK_BACK, TShiftState(), "\b");

    EXPECT_EQ(Edit->Text(), AnsiString("1/"));
}

TEST_F(TCustomEditTest, MaxLengthLimitsTypingNotCode)
{
    auto* Edit = Make<TEdit>("Edit");
    // With MaxLength 3, assigning abcdef by code keeps all six characters and the typed x is
    // refused; from ab, c fills the third place and d is refused.
    Edit->SetMaxLength(3);

    Edit->SetText("abcdef");
    PressKey(Edit, VK_END);
    PressKey(Edit, 0, TShiftState(), "x");
    const AnsiString AfterCode = Edit->Text();
    Edit->SetText("ab");
    PressKey(Edit, VK_END);
    for (const char* Typed : {"c", "d"})
        PressKey(Edit, 0, TShiftState(), Typed);

    EXPECT_EQ(AfterCode, AnsiString("abcdef"));
    EXPECT_EQ(Edit->Text(), AnsiString("abc"));
}

TEST_F(TCustomEditTest, CharCaseFoldsTypedAndAssignedPolishText)
{
    auto* Edit = Make<TEdit>("Edit");
    Edit->SetCharCase(ecUpperCase);

    // Assigned and typed text are both folded to upper case, Polish letters included: łódź becomes
    // ŁÓDŹ and a typed ż becomes Ż.
    Edit->SetText("łódź ");
    PressKey(Edit, VK_END);
    PressKey(Edit, 0, TShiftState(), "ż");

    EXPECT_EQ(Edit->Text(), AnsiString("ŁÓDŹ Ż"));
}

TEST_F(TCustomEditTest, SelectionCountsCharacters)
{
    auto* Edit = Make<TEdit>("Edit");
    Edit->SetText("zażółć");

    // Positions count characters, not bytes, so start 2 and length 3 select żół.
    Edit->SetSelStart(2);
    Edit->SetSelLength(3);
    const AnsiString Selected = Edit->SelText();
    Edit->SetSelText("X");

    EXPECT_EQ(Selected, AnsiString("żół"));
    // Replacing the selection leaves zaXć, puts the caret after the X at 3, and sets Modified.
    EXPECT_EQ(Edit->Text(), AnsiString("zaXć"));
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_TRUE(Edit->Modified());
}

TEST_F(TCustomEditTest, MemoLinesAreTheTextSplitAtLineBreaks)
{
    auto* Memo = Make<TMemo>("Memo");

    Memo->Lines()->Add("first");
    Memo->Lines()->Add("drugi ąę");
    Memo->Lines()->SetStrings(0, "1st");

    EXPECT_EQ(Memo->Text(), AnsiString("1st\r\ndrugi ąę\r\n"));
    EXPECT_EQ(Memo->Lines()->Count(), 2);
    // CommaText quotes an item that holds a space.
    EXPECT_EQ(Memo->Lines()->CommaText(), AnsiString("1st,\"drugi ąę\""));
}

// ---- Combo boxes --------------------------------------------------------------------------------

TEST_F(TComboBoxTest, OnChangeOnlyForTheUsersChoice)
{
    auto* Combo = Make<TComboBox>("Combo");
    Combo->SetStyle(csDropDownList);
    Combo->OnChange = Record("Change");
    for (const char* Item : {"polski", "english", "deutsch"})
        Combo->Items()->Add(Item);

    Combo->SetItemIndex(1);
    const AnsiString ByCode = Combo->Text();
    // SetText picks the matching item, giving index 2, and SetItemIndex(-1) clears the text; none
    // of these code changes raises OnChange.
    Combo->SetText("deutsch");
    const int ByText = Combo->ItemIndex();
    Combo->SetItemIndex(-1);

    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(ByCode, AnsiString("english"));
    EXPECT_EQ(ByText, 2);
    EXPECT_EQ(Combo->Text(), AnsiString(""));
}

TEST_F(TComboBoxTest, DropDownStyleKeepsTypedTextAndClearsWithMinusOne)
{
    auto* Combo = Make<TComboBox>("Combo");
    Combo->Items()->Add("/dev/ttyS0");
    Combo->Items()->Add("/dev/ttyUSB0");

    // In the editable style a text matching an item selects it, and any other text is kept with
    // index -1.
    Combo->SetText("/dev/ttyUSB0");
    const int Matched = Combo->ItemIndex();
    Combo->SetText("other");
    const int Unmatched = Combo->ItemIndex();
    Combo->SetItemIndex(0);
    const AnsiString Chosen = Combo->Text();
    Combo->SetItemIndex(-1);

    EXPECT_EQ(Matched, 1);
    EXPECT_EQ(Unmatched, -1);
    EXPECT_EQ(Chosen, AnsiString("/dev/ttyS0"));
    EXPECT_EQ(Combo->Text(), AnsiString(""));
}

TEST_F(TComboBoxTest, OpenListSaysMoreThanTheNarrowBoxAndIsWideEnoughForIt)
{
    auto* Combo = Make<TComboBox>("Combo");
    Combo->SetStyle(csDropDownList);
    Combo->SetWidth(71);
    Combo->OnChange = Record("Change");
    Combo->Items()->Add("ttyS0");
    Combo->Items()->Add("ttyUSB0");
    // DroppedWidth before any list text: at least the box's 71 pixels, but narrower than the long
    // text measured by a label in the combo's font.
    const int Plain = Combo->DroppedWidth();
    const AnsiString Long = "ttyUSB0  (FTDI FT232R USB UART A50285BI)";
    auto* Measure = Make<TLabel>("Measure");
    Measure->Font()->Assign(Combo->Font());
    Measure->SetCaption(Long);

    // The list text changes only what the open list shows for item 1; Text and Items keep the
    // short ttyUSB0.
    Combo->SetItemListText(1, Long);
    Combo->SetItemIndex(1);

    EXPECT_LT(Plain, Measure->Width());
    EXPECT_EQ(Combo->Text(), AnsiString("ttyUSB0"));
    EXPECT_EQ(Combo->Items()->Strings(1), AnsiString("ttyUSB0"));
    EXPECT_EQ(Combo->ItemListText(1), Long);
    EXPECT_EQ(Combo->ItemListText(0), AnsiString());
    EXPECT_GE(Combo->DroppedWidth(), Measure->Width());
    EXPECT_GE(Plain, Combo->Width());

    // A list text belongs to its item: it moves with insertions and goes with a new text.
    Combo->Items()->Insert(0, "COM1");
    // Inserting COM1 at 0 moves the list text with its item from 1 to 2.
    EXPECT_EQ(Combo->ItemListText(2), Long);
    Combo->Items()->SetStrings(2, "ttyUSB1");
    // Replacing the item's string drops its list text.
    EXPECT_EQ(Combo->ItemListText(2), AnsiString());
    // Index 3 is past the three items, so the setter throws.
    EXPECT_THROW(Combo->SetItemListText(3, "x"), EStringListError);
    EXPECT_TRUE(Events.empty());
}

// ---- List boxes ---------------------------------------------------------------------------------

TEST_F(TListBoxTest, SortedItemsFollowTheListBoxRules)
{
    auto* List = Make<TListBox>("List");
    List->SetVisible(false); // the store's scratch lists are hidden
    List->SetSorted(true);

    // Ala and ala compare equal and keep their order, so Ala is item 0 when SetStrings replaces it
    // in place without re-sorting, and Insert puts its item at 1 as asked. Letters compare
    // case-insensitively, ć sorts after c, ź and ż after plain z words, and digits compare as
    // text.
    for (const char* Item : {"zabieg_010", "Zabieg_002", "zabieg_001", "źle", "żaba", "zebra",
                             "ćma", "cma", "Ala", "ala"})
        List->Items()->Add(Item);
    List->Items()->SetStrings(0, "zzz replaced in place");
    List->Items()->Insert(1, "inserted at 1");

    EXPECT_EQ(ItemsOf(List->Items()),
              (std::vector<AnsiString>{"zzz replaced in place", "inserted at 1", "ala", "cma",
                                       "ćma", "zabieg_001", "Zabieg_002", "zabieg_010", "zebra",
                                       "źle", "żaba"}));
}

TEST_F(TListBoxTest, EqualItemsKeepTheirOrderAndAddReturnsThePlace)
{
    auto* List = Make<TListBox>("List");
    List->SetSorted(true);

    // Add returns the sorted place: 002 b goes to 0, 001 a goes in front of it at 0, and 002 B,
    // equal to 002 b apart from case, goes after it at 2.
    const int First = List->Items()->Add("002 b");
    const int Second = List->Items()->Add("001 a");
    const int Third = List->Items()->Add("002 B");

    EXPECT_EQ(First, 0);
    EXPECT_EQ(Second, 0);
    EXPECT_EQ(Third, 2);
    EXPECT_EQ(ItemsOf(List->Items()), (std::vector<AnsiString>{"001 a", "002 b", "002 B"}));
}

TEST_F(TListBoxTest, SortingAnUnsortedListSortsWhatItHolds)
{
    auto* List = Make<TListBox>("List");
    for (const char* Item : {"b", "A", "a"})
        List->Items()->Add(Item);

    // Turning sorting on sorts the held items, and the equal A and a keep their order.
    List->SetSorted(true);

    EXPECT_EQ(ItemsOf(List->Items()), (std::vector<AnsiString>{"A", "a", "b"}));
}

// Many items added in one update are sorted in together; the list, its chosen item and what
// its owner is told end as when they are added one by one. A hook that replays each change
// on a copy must end with the list's items.
TEST_F(TListBoxTest, ItemsAddedInOneUpdateEndAsAddedOneByOne)
{
    struct TRow
    {
        const char* Name;
        std::vector<const char*> Before; // added one by one first
        int Chosen;                      // the item chosen then, -1 none
        std::vector<const char*> Added;  // added in one update
    };
    // In the second row the chosen item is d at index 1; the added D and d are equal to it and go
    // after it, so the original d must stay chosen.
    const TRow Rows[] = {
        {"into an empty list", {}, -1, {"zabieg_010", "zabieg_1000", "ZABIEG_002", "zabieg_002",
                                        "ćma", "cma", "zabieg_001", "żaba"}},
        {"between items, equal ones last", {"b", "d", "f"}, 1, {"e", "B", "a", "D", "g", "d"}},
        {"runs in file order", {"pacjent_050"}, 0,
         {"pacjent_001", "pacjent_999", "pacjent_1000", "pacjent_1001", "pacjent_100",
          "pacjent_101", "pacjent_010"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // One copy per hooked list, rebuilt only from chAdded notices and their indexes.
        std::vector<std::vector<AnsiString>> Replayed(2);
        std::vector<std::unique_ptr<TListItems>> Lists;
        for (std::size_t List = 0; List < 2; ++List) {
            Lists.push_back(std::make_unique<TListItems>(
                [&Replayed, &Lists, List](TListItems::TChange Change, int Index) {
                    if (Change == TListItems::chAdded)
                        Replayed[List].insert(Replayed[List].begin() + Index,
                                              Lists[List]->Strings(Index));
                }));
            Lists.back()->SetSorted(true);
        }
        auto* Box = Make<TListBox>("Box");
        Box->SetSorted(true);
        // Both hooked lists and the box get the same first items one by one.
        TStrings* const Targets[] = {Lists[0].get(), Lists[1].get(), Box->Items()};
        for (TStrings* Target : Targets)
            for (const char* Item : Row.Before)
                Target->Add(Item);
        Box->SetItemIndex(Row.Chosen);
        const AnsiString Chosen =
            Row.Chosen < 0 ? AnsiString() : Box->Items()->Strings(Row.Chosen);

        // Lists[0] is the reference: the added items go in one by one.
        for (const char* Item : Row.Added)
            Lists[0]->Add(Item);
        for (TStrings* Target : {static_cast<TStrings*>(Lists[1].get()), Box->Items()}) {
            Target->BeginUpdate();
            for (const char* Item : Row.Added)
                EXPECT_EQ(Target->Add(Item), -1); // its place is not known yet
            Target->EndUpdate();
        }

        const std::vector<AnsiString> OneByOne = ItemsOf(Lists[0].get());
        EXPECT_EQ(ItemsOf(Lists[1].get()), OneByOne);
        EXPECT_EQ(ItemsOf(Box->Items()), OneByOne);
        EXPECT_EQ(Replayed[0], OneByOne);
        EXPECT_EQ(Replayed[1], OneByOne);
        EXPECT_EQ(Box->ItemIndex() < 0 ? AnsiString() : Box->Items()->Strings(Box->ItemIndex()),
                  Chosen);
        // Frees this row's box before the next row makes another named Box.
        delete Box;
    }
}

// Whatever reads or changes the list by index during the update finds it sorted.
TEST_F(TListBoxTest, ItemsAddedInAnUpdateAreSortedForAnyoneReadingMeanwhile)
{
    TListItems Items(nullptr);
    Items.SetSorted(true);
    TObject Tagged;

    Items.BeginUpdate();
    // Reading index 0 inside the update already gives a, so added items are sorted in before any
    // read.
    Items.Add("c");
    Items.AddObject("a", &Tagged);
    const AnsiString First = Items.Strings(0);
    Items.Add("b");
    // IndexOf ignores case: B is found at 1, between a and c.
    const int Found = Items.IndexOf("B");
    // Deleting index 0 removes a, the sorted first item, not c, the first added.
    Items.Delete(0);
    Items.Add("0");
    Items.EndUpdate();

    EXPECT_EQ(First, "a");
    EXPECT_EQ(Found, 1);
    EXPECT_EQ(ItemsOf(&Items), (std::vector<AnsiString>{"0", "b", "c"}));
    Items.BeginUpdate();
    Items.AddObject("a", &Tagged);
    Items.EndUpdate();
    // In a second update, a with its object sorts to index 1 after 0, and the object moves with
    // it.
    EXPECT_EQ(Items.Objects(1), &Tagged);
}

TEST_F(TListBoxTest, ItemIndexByCodeRaisesNothingAndFollowsItsItem)
{
    auto* List = Make<TListBox>("List");
    List->OnClick = Record("Click");
    for (const char* Item : {"a", "b", "c"})
        List->Items()->Add(Item);

    // The chosen b moves from 1 to 2 when an item is inserted before it, and back to 1 when that
    // item is deleted. Deleting b itself leaves nothing chosen, and the out-of-range 7 also leaves
    // -1.
    List->SetItemIndex(1);
    List->Items()->Insert(0, "first");
    const int AfterInsert = List->ItemIndex();
    List->Items()->Delete(0);
    const int AfterDeleteBefore = List->ItemIndex();
    List->Items()->Delete(1);
    const int AfterDeletingIt = List->ItemIndex();
    List->SetItemIndex(7);

    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(AfterInsert, 2);
    EXPECT_EQ(AfterDeleteBefore, 1);
    EXPECT_EQ(AfterDeletingIt, -1);
    EXPECT_EQ(List->ItemIndex(), -1);
}

TEST_F(TListBoxTest, UserClickSelectsAndRaisesOnClickDoubleClickOnDblClick)
{
    auto* List = Make<TListBox>("List");
    List->OnClick = Record("Click");
    List->OnDblClick = Record("DblClick");
    for (const char* Item : {"a", "b", "c"})
        List->Items()->Add(Item);
    // Clicks aim one pixel into the second item's rectangle.
    const TRect Second = List->ItemRect(1);

    ClickControl(List, 5, Second.Top + 1);
    const int Clicked = List->ItemIndex();
    DoubleClickControl(List, 5, Second.Top + 1);
    ClickControl(List, 5, List->ItemRect(2).Bottom + 20); // below the items

    EXPECT_EQ(Clicked, 1);
    // A double-click reports a click first, and a click below the last item raises nothing and
    // keeps item 1.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"List.Click", "List.Click", "List.DblClick"}));
    EXPECT_EQ(List->ItemIndex(), 1);
}

TEST_F(TListBoxTest, KeysMoveTheSelectionAsTheUser)
{
    auto* List = Make<TListBox>("List");
    List->OnClick = Record("Click");
    for (int i = 0; i < 30; ++i)
        List->Items()->Add(AnsiString(i));
    List->SetFocus();

    // Down from no selection selects, End moves to the last item 29, and a second End raises
    // nothing, so two clicks are recorded.
    PressKey(List, VK_DOWN);
    PressKey(List, VK_END);
    PressKey(List, VK_END); // already there: nothing

    EXPECT_EQ(List->ItemIndex(), 29);
    EXPECT_EQ(Events.size(), 2u);
    // Reaching item 29 scrolls the list so its bottom edge lies inside the client area.
    EXPECT_GT(List->TopIndex(), 0); // scrolled to show the last item
    EXPECT_LE(List->ItemRect(29).Bottom, List->ClientHeight());
}

TEST_F(TComboBoxTest, ArrowKeysChangeTheSelectionAndKeepTheFocus)
{
    auto* Combo = Make<TComboBox>("Combo");
    Combo->SetStyle(csDropDownList);
    Combo->OnChange = Record("Change");
    auto* List = Make<TListBox>("List", 10, 60);
    List->OnClick = Record("Click");
    for (const char* Item : {"polski", "english", "deutsch"}) {
        Combo->Items()->Add(Item);
        List->Items()->Add(Item);
    }
    Make<TEdit>("Next", 200, 10); // where the focus would go
    Combo->SetItemIndex(0);
    List->SetItemIndex(0);

    struct TRow { TWinControl* Control; const char* Event; };
    // Down, Down, Up from item 0 goes 1, 2, 1 with one event per key, and neither control passes
    // the focus on to the edit.
    for (const TRow& Row : {TRow{Combo, "Combo.Change"}, TRow{List, "List.Click"}}) {
        SCOPED_TRACE(Row.Event);
        Events.clear();
        Row.Control->SetFocus();
        PressKey(Row.Control, VK_DOWN);
        PressKey(Row.Control, VK_DOWN);
        PressKey(Row.Control, VK_UP);
        EXPECT_TRUE(Row.Control->Focused());
        EXPECT_EQ(Events, (std::vector<AnsiString>{Row.Event, Row.Event, Row.Event}));
    }
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(List->ItemIndex(), 1);
}

TEST_F(TListBoxTest, OwnerDrawnStylesAskForHeightsAndDrawing)
{
    auto* List = Make<TListBox>("List");
    List->SetStyle(lbOwnerDrawVariable);
    std::vector<int> Drawn;
    // Heights are 10 plus the index: 10, 11 and 12, so item 2 starts at 10 + 11 = 21 and ends at
    // 21 + 12 = 33.
    List->OnMeasureItem = TMeasureItemEvent([](TWinControl*, int Index, int& Height) {
        Height = 10 + Index;
    });
    List->OnDrawItem = TDrawItemEvent([&Drawn](TWinControl*, int Index, TRect, TOwnerDrawState) {
        Drawn.push_back(Index);
    });
    for (const char* Item : {"a", "b", "c"})
        List->Items()->Add(Item);

    // Repainting draws each item through OnDrawItem in index order.
    List->Repaint();

    EXPECT_EQ(Drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(List->ItemRect(2), TRect(0, 21, List->ClientWidth(), 33));
}

// ---- Labels -------------------------------------------------------------------------------------

TEST_F(TLabelTest, AutoSizeTakesTheTextExtentAndRightAlignedKeepsItsRightEdge)
{
    auto* Label = Make<TLabel>("Label", 100, 10);
    auto* Right = Make<TLabel>("Right", 100, 40);
    Right->SetAlignment(taRightJustify);
    // A bitmap canvas with the label's font gives the text size the label should take.
    TBitmap Measure;
    Measure.SetSize(10, 10);
    Measure.Canvas()->Font()->Assign(Label->Font());

    Label->SetCaption("Brak transmisji !");
    Right->SetCaption("60");
    // The right edge with caption 60; the wider 600 must grow the label to the left and keep this
    // edge.
    const int RightEdge = Right->Left() + Right->Width();
    Right->SetCaption("600");

    EXPECT_EQ(Label->Width(), Measure.Canvas()->TextWidth("Brak transmisji !"));
    EXPECT_EQ(Label->Height(), Measure.Canvas()->TextHeight("Brak transmisji !"));
    EXPECT_EQ(Right->Left() + Right->Width(), RightEdge);
    EXPECT_GT(Right->Width(), Measure.Canvas()->TextWidth("60"));
}

TEST_F(TLabelTest, AccelCharactersAreDrawnNotCountedUnlessShown)
{
    auto* Label = Make<TLabel>("Label");
    auto* Plain = Make<TLabel>("Plain", 10, 40);
    Plain->SetShowAccelChar(false);

    // With accelerators shown, && draws a single ampersand, so A&&B is narrower than on Plain,
    // which draws both.
    Label->SetCaption("A&&B");
    Plain->SetCaption("A&&B");

    EXPECT_LT(Label->Width(), Plain->Width());
}

// Alt+letter from the focused edit reaches the accelerators of the form, as the system's key
// handling would: a label focuses its FocusControl, a button is clicked, a check box focused
// and toggled, a radio button focused and checked. The letter is never typed.
TEST_F(TLabelTest, AltLetterFromAnEditReachesTheFormsAccelerators)
{
    auto* Edit = Make<TEdit>("Edit", 10, 10);
    // The label sits inside a panel, so its accelerator must be found inside a nested container.
    auto* Panel = Make<TPanel>("Panel", 10, 40);
    Panel->SetBounds(10, 40, 300, 200);
    auto* Label = new TLabel(Form.get());
    Label->SetParent(Panel);
    Label->SetCaption("&Name");
    auto* Target = new TEdit(Form.get());
    Target->SetName("Target");
    Target->SetParent(Panel);
    Target->SetTop(30);
    // The label takes no focus itself; its accelerator moves the focus to Target.
    Label->SetFocusControl(Target);
    auto* Button = Make<TButton>("Button", 200, 10);
    Button->SetCaption("&Save");
    Button->OnClick = Record("Click");
    auto* Check = Make<TCheckBox>("Check", 10, 250);
    Check->SetCaption("&Print");
    auto* Radio = Make<TRadioButton>("Radio", 200, 250);
    Radio->SetCaption("&Yes");

    struct TRow { Word Key; const char* Typed; TWinControl* Focused; const char* Result; };
    const TRow Rows[] = {
        {'N', "n", Target, "label focuses its control"},
        {'S', "s", Edit, "button clicked"},
        {'P', "p", Check, "check box toggled"},
        {'Y', "y", Radio, "radio button checked"},
        {'Q', "q", Edit, "no accelerator: nothing"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Result);
        // Edit gets abc and the focus again before each row, so a typed letter would show in its
        // text.
        Edit->SetText("abc");
        Edit->SetFocus();

        PressKey(Edit, Row.Key, TShiftState{ssAlt}, Row.Typed);

        EXPECT_EQ(Edit->Text(), "abc");
        EXPECT_TRUE(Row.Focused->Focused());
    }
    // After all rows: one button click, the check box ticked from unchecked, and the radio button
    // checked.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"Button.Click"}));
    EXPECT_TRUE(Check->Checked());
    EXPECT_TRUE(Radio->Checked());
}

TEST_F(TLabelTest, AcceleratorFocusesTheFocusControlUntilItIsFreed)
{
    auto* Label = Make<TLabel>("Label");
    auto* Text = Make<TStaticText>("Text", 10, 40);

    const auto Check = [this](auto* Caption) {
        SCOPED_TRACE(Caption->Name().c_str());
        auto* Edit = Make<TEdit>("Edit", 10, 100);
        Caption->SetCaption("&Port");
        Caption->SetFocusControl(Edit);

        // x matches no accelerator and returns 0; p matches &Port regardless of case, returns 1
        // and focuses the edit.
        EXPECT_EQ(Caption->Perform(CM_DIALOGCHAR, 'x'), 0);
        EXPECT_FALSE(Edit->Focused());
        EXPECT_EQ(Caption->Perform(CM_DIALOGCHAR, 'p'), 1);
        EXPECT_TRUE(Edit->Focused());

        // Freeing the edit clears FocusControl, so the accelerator no longer handles p.
        delete Edit;
        EXPECT_EQ(Caption->FocusControl(), nullptr);
        EXPECT_EQ(Caption->Perform(CM_DIALOGCHAR, 'p'), 0);
    };
    // Runs the same steps for a label and a static text, and each run makes its own edit.
    Check(Label);
    Check(Text);
}

TEST_F(TListBoxTest, ScrollBarArrowsAndTrackScrollByRowAndPage)
{
    auto* List = Make<TListBox>("List");
    List->SetBorderStyle(bsNone);
    // Ten-pixel rows in a 100-pixel borderless box show ten of the fifty items, so a page is ten
    // rows.
    List->SetItemHeight(10);
    List->SetHeight(100);
    for (int i = 0; i < 50; ++i)
        List->Items()->Add(IntToStr(i));
    // Two pixels in from the right client edge lands on the scroll bar.
    const int BarX = List->ClientWidth() - 2;
    const auto Press = [List, BarX](int Y) {
        List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(BarX, Y));
        List->Perform(WM_LBUTTONUP, 0, MAKELPARAM(BarX, Y));
    };

    Press(95);  // the lower arrow
    EXPECT_EQ(List->TopIndex(), 1);
    Press(80);  // the track below the thumb
    EXPECT_EQ(List->TopIndex(), 11);
    Press(20);  // the track above the thumb
    EXPECT_EQ(List->TopIndex(), 1);
    Press(5);   // the upper arrow
    EXPECT_EQ(List->TopIndex(), 0);
    // Presses on the scroll bar only scroll and never select an item.
    EXPECT_EQ(List->ItemIndex(), -1);
}

TEST_F(TLabelTest, CaptionIsPublishedForTheTranslator)
{
    auto* Label = Make<TLabel>("Label");
    auto* Text = Make<TStaticText>("Text");
    auto* Box = Make<TGroupBox>("Box");

    // Sets Caption by name through the published properties, as a translator would, for three
    // different control classes.
    for (TControl* Control : std::initializer_list<TControl*>{Label, Text, Box})
        SetStrProp(Control, "Caption", "Język");

    EXPECT_EQ(Label->Caption(), AnsiString("Język"));
    EXPECT_EQ(Text->Caption(), AnsiString("Język"));
    EXPECT_EQ(Box->Caption(), AnsiString("Język"));
    // Items of TListBox is published too, as a class-typed property.
    EXPECT_EQ(GetPropInfo(FindClass("TListBox"), "Items")->Kind(), tkClass);
}

// ---- Buttons ------------------------------------------------------------------------------------

namespace {

// A button painted by its owner, as the coloured button of the dashboard is.
class TOwnerDrawButton : public TButton
{
public:
    // A TButton whose window style asks for owner drawing; it records each draw request and fills
    // the given rectangle red.
    explicit TOwnerDrawButton(TComponent* AOwner) : TButton(AOwner) {}

    std::vector<DRAWITEMSTRUCT> Requests;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TButton::CreateParams(Params);
        // BS_OWNERDRAW makes the button send draw requests instead of painting itself.
        Params.Style |= BS_OWNERDRAW;
    }

    // Routes CN_DRAWITEM to CNDrawItem, and other messages go to TButton.
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem)
    END_MESSAGE_MAP(TButton)

private:
    void CNDrawItem(TMessage& Message)
    {
        // LParam carries the draw request, copied into Requests so the test can inspect it after
        // the message.
        const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
        Requests.push_back(*Item);
        Item->hDC->Brush()->SetColor(clRed);
        Item->hDC->FillRect(Item->rcItem);
    }
};

} // namespace

TEST_F(TButtonTest, OwnerDrawnButtonGetsTheCanvasStateAndRectangle)
{
    auto* Button = Make<TOwnerDrawButton>("Button");
    Button->SetBounds(10, 10, 91, 33);

    // The first repaint comes with the button up and the second while the mouse holds it down, so
    // only the second request carries ODS_SELECTED.
    Button->Repaint();
    Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Button->Repaint();
    Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

    ASSERT_EQ(Button->Requests.size(), 2u);
    EXPECT_EQ(Button->Requests[0].CtlType, unsigned(ODT_BUTTON));
    // The rectangle is the button's own 91 by 33 area from its origin.
    EXPECT_EQ(Button->Requests[0].rcItem, TRect(0, 0, 91, 33));
    EXPECT_EQ(Button->Requests[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(Button->Requests[1].itemState & ODS_SELECTED, unsigned(ODS_SELECTED));
    TBitmap Shot;
    Shot.SetSize(200, 100);
    Button->PaintTo(Shot.Canvas(), 0, 0);
    // Pixel (45, 16) lies inside that rectangle, so the snapshot must show the red fill.
    EXPECT_EQ(Shot.Canvas()->Pixels(45, 16), clRed);
}

TEST_F(TButtonTest, ClickSetsTheFormsModalResultAndEnterClicksTheDefault)
{
    auto* Ok = Make<TButton>("Ok", 10, 10);
    auto* Cancel = Make<TButton>("Cancel", 100, 10);
    auto* Edit = Make<TEdit>("Edit", 10, 60);
    // Ok is the default with result 1, and Cancel is the cancel button with result 2.
    Ok->SetModalResult(1);
    Ok->SetDefault(true);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(2);
    Ok->OnClick = Record("Click");
    Cancel->OnClick = Record("Click");

    Edit->SetFocus();
    // Enter in the edit clicks Ok and sets the form's result to 1; Escape then clicks Cancel and
    // sets 2.
    PressKey(Edit, VK_RETURN, TShiftState(), "\r");
    const TModalResult AfterEnter = Form->ModalResult();
    PressKey(Edit, VK_ESCAPE, TShiftState(), "\x1b");

    EXPECT_EQ(AfterEnter, 1);
    EXPECT_EQ(Form->ModalResult(), 2);
    EXPECT_EQ(Events, (std::vector<AnsiString>{"Ok.Click", "Cancel.Click"}));
}

TEST_F(TButtonTest, SpaceBarClicksTheFocusedButton)
{
    auto* Button = Make<TButton>("Button");
    Button->OnClick = Record("Click");
    Button->SetFocus();

    // Space on the focused button clicks it once.
    PressKey(Button, VK_SPACE, TShiftState(), " ");

    EXPECT_EQ(Events, (std::vector<AnsiString>{"Button.Click"}));
}
