/*
 * Tests the combo, date, file and directory edits by driving them as a user would, with clicks,
 * key presses, dropped files and scripted dialogs, and checking text, change events and placement.
 * PopupOrigin is tested on its own as pure arithmetic. ToolEditTest fixes the clock, the screen
 * size and the date format, and swaps the global calendar services, restoring each of them in
 * TearDown. FileEditTest works in a fresh temporary folder holding three files, one with a blank
 * in its name, and answers every dialog through TScriptedDialogs. Some tests also render the form
 * to a PNG and read pixels back from it.
 */
#include "kx/ToolEdit.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The instant FixedClock returns. SetUp sets it to 10:30 on 2004-11-23, so every date test sees
// that day as today.
TDateTime ClockValue = 0;

// Installed through SetNowFunction so "today" and keys that write today give fixed results.
// TearDown passes nullptr to remove it.
TDateTime FixedClock()
{
    return ClockValue;
}

// A popup holding a text: what the tests drop down under a combo edit.
class TTextPopup : public TPopupWindow
{
public:
    // The fixed 120 x 80 size lets the placement test compute the origin: right-aligned under a
    // 150-wide edit, its left edge is the edit's left + 150 - 120.
    explicit TTextPopup(TComponent* AOwner) : TPopupWindow(AOwner) { SetBounds(0, 0, 120, 80); }

    // The combo reads this when the popup closes accepting, so setting Value before closing
    // chooses what the edit receives.
    Variant GetValue() override { return Variant(Value); }
    // Received keeps exactly what the edit handed over, so a test can see that an empty text
    // arrives as null. A null also shows as the text "null" in Value.
    void SetValue(const Variant& V) override
    {
        Received = V;
        Value = V.IsNull() ? AnsiString("null") : V.AsString();
    }

    AnsiString Value;
    Variant Received;
};

// A combo edit that owns a text popup, as a descendant would.
class TTestComboEdit : public TComboEdit
{
public:
    // The popup is owned by the edit, so it is freed with it. Routing its OnCloseUp to
    // PopupCloseUp sends every close through the edit's accept or cancel path, and SetPopup makes
    // it the edit's drop-down.
    explicit TTestComboEdit(TComponent* AOwner) : TComboEdit(AOwner)
    {
        TextPopup = new TTextPopup(this);
        TextPopup->OnCloseUp = TCloseUpEvent(this, &TTestComboEdit::PopupCloseUp);
        SetPopup(TextPopup);
    }

    // Tests reach the concrete popup through this pointer to set Value or read Received.
    TTextPopup* TextPopup;
};

// A drop-down "calendar" for the date edit: it holds a date; a click on it accepts.
class TDatePopup : public TPopupWindow
{
public:
    // 187 x 124 is the same size the PopupOrigin rows and the on-screen placement test assume.
    explicit TDatePopup(TComponent* AOwner) : TPopupWindow(AOwner) { SetBounds(0, 0, 187, 124); }

    Variant GetValue() override { return Variant::FromDate(Value); }
    void SetValue(const Variant& V) override { Value = V.AsDate(); }
    // VK_ADD moves the popup's own date one day on. The tests use this to show that, while the
    // popup is down, the key reaches the popup and does not step the edit's text.
    void KeyDown(Word& Key, TShiftState /*Shift*/) override
    {
        if (Key == VK_ADD)
            Value += 1;
    }

    TDateTime Value = 0;
};

class ToolEditTest : public testing::Test
{
protected:
    // The services are saved before any test swaps them. The form is shown at (100, 100) so screen
    // positions can be computed. Other is a second edit on the same form, a place to click outside
    // the popup.
    void SetUp() override
    {
        SavedServices = ToolEdit::GetCalendarServices();
        SetTestScreenSize(1024, 768);
        ClockValue = EncodeDate(2004, 11, 23) + EncodeTime(10, 30, 0, 0);
        SetNowFunction(FixedClock);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        Other = new TEdit(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 200, 100, 21);
    }

    // The form and every edit it owns go first, so none outlives the calendar services or the
    // clock it was made with. Then the services, the clock, the default format settings and the
    // screen size are put back for the next test.
    void TearDown() override
    {
        Form.reset();
        ToolEdit::SetCalendarServices(SavedServices);
        SetNowFunction(nullptr);
        FormatSettings = TFormatSettings();
        SetTestScreenSize(0, 0);
    }

    // The 150 x 21 bounds at (20, 20) are the numbers the placement assertions rely on. Every
    // OnChange is counted in Changes.
    TTestComboEdit* MakeCombo()
    {
        auto* Edit = new TTestComboEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(20, 20, 150, 21);
        Edit->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        return Edit;
    }

    // Same geometry as MakeCombo. The year digits are set before any date is written, because they
    // decide the format and the mask.
    TDateEdit* MakeDateEdit(TYearDigits Digits = dyFour)
    {
        auto* Edit = new TDateEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(20, 20, 150, 21);
        Edit->SetYearDigits(Digits);
        Edit->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        return Edit;
    }

    // Date edits made from now on drop a TDatePopup down.
    static void UseDatePopup()
    {
        // Only CreatePopupCalendar is filled in. SetUp's saved copy is restored in TearDown, so
        // the swap lasts one test.
        ToolEdit::TCalendarServices Services;
        Services.CreatePopupCalendar = [](TComponent* AOwner) -> TPopupWindow* {
            return new TDatePopup(AOwner);
        };
        ToolEdit::SetCalendarServices(Services);
    }

    // (5, 5) lies inside the button, so the click reaches the button and not the edit's text area.
    static void ClickButton(TCustomComboEdit* Edit) { ClickControl(Edit->Button(), 5, 5); }

    ToolEdit::TCalendarServices SavedServices;
    std::unique_ptr<TForm> Form;
    TEdit* Other = nullptr;
    // The number of OnChange events raised by edits made with MakeCombo or MakeDateEdit. Tests
    // reset it to 0 wherever earlier setup would have raised some.
    int Changes = 0;
};

} // namespace

TEST(PopupOrigin, PlacesThePopupWithinTheScreen)
{
    struct TRow
    {
        const char* Case;
        TPoint Edit;
        TPopupAlign Align;
        TPoint Expected;
    };
    // Edit 150 x 21, popup 187 x 124, screen 800 x 600.
    const TRow Rows[] = {
        {"right-aligned under the edit", {300, 100}, epaRight, {263, 121}},
        {"right-aligned would pass the left edge", {20, 100}, epaRight, {20, 121}},
        {"left-aligned under the edit", {300, 100}, epaLeft, {300, 121}},
        {"left-aligned would pass the right edge", {700, 100}, epaLeft, {613, 121}},
        {"right-aligned pushed back from the right edge", {700, 100}, epaRight, {613, 121}},
        {"above the edit near the bottom", {300, 500}, epaRight, {263, 376}},
        {"never above the screen's top", {300, 100}, epaRight, {263, 121}},
        {"pushed to the left edge", {-50, 100}, epaLeft, {0, 121}},
    };
    // The rows use an edit 150 x 21 and a popup 187 x 124 on an 800 x 600 screen. Right-aligned at
    // (300, 100) gives x = 300 + 150 - 187 = 263 and y = 100 + 21 = 121. Right-aligned at x = 20
    // would start at -17, so the popup is left-aligned at 20 instead. At x = 700, both alignments
    // end past 800 and are pulled back to 800 - 187 = 613. At y = 500, 521 + 124 passes 600, so
    // the popup goes above the edit at 500 - 124 = 376.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Case);
        // In the last case the screen is 150 high and the edit is at y = 60. Below ends at 81 +
        // 124 = 205 and above starts at 60 - 124 = -64, so neither fits and y is clamped to 0.
        EXPECT_EQ(PopupOrigin(Row.Edit, 150, 21, 187, 124, 800, 600, Row.Align), Row.Expected);
    }
    // A screen too short for either side: the popup stays on it at the top.
    EXPECT_EQ(PopupOrigin({300, 60}, 150, 21, 187, 124, 800, 150, epaRight), TPoint(263, 0));
}

TEST_F(ToolEditTest, ButtonDropsThePopupDownUnderTheEditAndClosesItAccepting)
{
    auto* Edit = MakeCombo();
    Edit->SetText("abc");
    int ButtonClicks = 0;
    Edit->OnButtonClick = TNotifyEvent([&](TObject*) { ++ButtonClicks; });

    ClickButton(Edit);

    ASSERT_TRUE(Edit->PopupVisible());
    EXPECT_TRUE(Edit->TextPopup->Showing());
    // Dropping the popup hands it the edit's current text.
    EXPECT_EQ(Edit->TextPopup->Received.AsString(), "abc");
    const TPoint EditOrigin = Form->ClientToScreen(TPoint(20, 20));
    // Right-aligned, the 120-wide popup starts at the edit's screen left + 150 - 120 and just
    // under the 21-high edit. ClientOrigin adds 1 on each axis for the popup's border.
    EXPECT_EQ(Edit->TextPopup->ClientOrigin(),
              TPoint(EditOrigin.X + 150 - 120 + 1, EditOrigin.Y + 21 + 1)); // inside its border
    // Focus stays in the edit while the popup is down, so the edit keeps receiving keys such as
    // Esc and Enter.
    EXPECT_TRUE(Edit->Focused());

    Edit->TextPopup->Value = "chosen";
    ClickButton(Edit); // closes, accepting, and does not open again

    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_FALSE(Edit->TextPopup->Visible());
    EXPECT_EQ(Edit->Text(), "chosen");
    // An accepted value marks the edit modified, as typing would.
    EXPECT_TRUE(Edit->Modified());
    EXPECT_EQ(Changes, 2); // the text set by code, then the accepted value: one each
    // Only the opening click raised OnButtonClick; the click that closed the popup did not.
    EXPECT_EQ(ButtonClicks, 1);
}

TEST_F(ToolEditTest, EscCancelsEnterAcceptsAndAnEmptyTextGoesAsNull)
{
    auto* Edit = MakeCombo();

    ClickButton(Edit);
    // The edit's text was empty, so the popup received a null and not an empty string.
    EXPECT_TRUE(Edit->TextPopup->Received.IsNull());
    Edit->TextPopup->Value = "x";
    // Esc closes without reading the popup, so Value "x" is dropped and the text stays empty.
    PressKey(Edit, VK_ESCAPE, {}, "\x1b");
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_EQ(Edit->Text(), "");

    PressKey(Edit, VK_DOWN, TShiftState{ssAlt}); // the click key
    ASSERT_TRUE(Edit->PopupVisible());
    Edit->TextPopup->Value = "y";
    PressKey(Edit, VK_RETURN, {}, "\r");
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_EQ(Edit->Text(), "y");
    // One change in all: the Enter acceptance raised one, and the Esc cancel raised none.
    EXPECT_EQ(Changes, 1);
}

TEST_F(ToolEditTest, PopupClosesOnItsReleaseAndOnPressesElsewhere)
{
    auto* Edit = MakeCombo();

    ClickButton(Edit);
    Edit->TextPopup->Value = "inside";
    // A click released on the popup itself closes it accepting its value.
    ClickControl(Edit->TextPopup, 10, 10);
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_EQ(Edit->Text(), "inside");

    ClickButton(Edit);
    Edit->TextPopup->Value = "dropped";
    ClickControl(Other, 5, 5); // a press on another control cancels
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_EQ(Edit->Text(), "inside");

    ClickButton(Edit);
    ClickControl(Edit, 5, 5); // a press in the edit cancels too
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_EQ(Edit->Text(), "inside");
}

TEST_F(ToolEditTest, ReadOnlyHiddenButtonAndDisabledEditingRefuseThePopup)
{
    auto* Edit = MakeCombo();
    Edit->SetReadOnly(true);
    // With the edit read-only, neither the button nor the click key opens the popup.
    ClickButton(Edit);
    PressKey(Edit, VK_DOWN, TShiftState{ssAlt});
    EXPECT_FALSE(Edit->PopupVisible());

    Edit->SetReadOnly(false);
    // A button width of 1 hides the box holding the button, and the click key is refused as well.
    Edit->SetButtonWidth(1);
    PressKey(Edit, VK_DOWN, TShiftState{ssAlt});
    EXPECT_FALSE(Edit->PopupVisible());
    EXPECT_FALSE(Edit->Button()->Parent()->Visible());

    Edit->SetButtonWidth(21);
    Edit->SetText("ab");
    ClickButton(Edit);
    ASSERT_TRUE(Edit->PopupVisible());
    // Typing is refused while the popup is down.
    PressKey(Edit, 'Z', {}, "Z"); // the edit is read-only while its popup is down
    EXPECT_EQ(Edit->Text(), "ab");
    // After Esc closes the popup, the caret is put at the end so the typed Z appends.
    PressKey(Edit, VK_ESCAPE, {}, "\x1b");
    Edit->SetSelStart(2);
    PressKey(Edit, 'Z', {}, "Z");
    EXPECT_EQ(Edit->Text(), "abZ");
}

TEST_F(ToolEditTest, HeightIsRaisedToTheMinimumAndTheButtonSitsInsideTheFrame)
{
    auto* Edit = MakeCombo();
    Edit->SetHeight(5);
    // 5 is below the edit's minimum height, so the edit comes out taller than asked.
    EXPECT_GT(Edit->Height(), 5);

    Edit->SetHeight(25);
    const TControl* Box = Edit->Button()->Parent();
    // The button's box sits 2 pixels in from the top and right. With a height of 25, the button is
    // 25 - 4 = 21 high at x = 150 - 21 - 2 = 127.
    EXPECT_EQ(Box->BoundsRect(), Bounds(150 - 21 - 2, 2, 21, 21));
    EXPECT_EQ(Edit->Button()->Height(), 21);
}

TEST_F(ToolEditTest, ButtonSitsAtTheRightEdgeOfTheDesignsWidth)
{
    // The design's width arrives while loading; the button must follow it to the right edge.
    auto* Loaded = new TForm(Form.get());
    // The width of 100 arrives while the design loads, after the edit was made with its own
    // default width.
    Loaded->LoadDesignText("object DateForm: TForm\n"
                           "  object DateEdit1: TDateEdit\n"
                           "    Left = 20\n"
                           "    Top = 20\n"
                           "    Width = 100\n"
                           "    Height = 21\n"
                           "  end\n"
                           "end\n",
                           "DateForm.form");
    auto* Edit = dynamic_cast<TDateEdit*>(Loaded->FindComponent("DateEdit1"));
    ASSERT_NE(Edit, nullptr);
    // The box follows the loaded width to x = 100 - 21 - 2 = 77, and a height of 21 leaves a
    // button 21 - 4 = 17 high.
    EXPECT_EQ(Edit->Button()->Parent()->BoundsRect(), Bounds(100 - 21 - 2, 2, 21, 17));
}

TEST_F(ToolEditTest, GlyphKindsGiveTheirGlyphsAndWidths)
{
    auto* Edit = MakeCombo();
    // A plain combo edit starts with a 21-wide button.
    EXPECT_EQ(Edit->ButtonWidth(), 21);

    Edit->SetGlyphKind(gkDropDown);
    // The drop-down kind sets its own button width of 17 and a single 7-wide glyph.
    EXPECT_EQ(Edit->ButtonWidth(), 17);
    EXPECT_EQ(Edit->Glyph()->Width(), 7);
    EXPECT_EQ(Edit->NumGlyphs(), 1);

    Edit->SetButtonWidth(26);
    Edit->SetGlyphKind(gkEllipsis);
    TBitmap* const Dots = Edit->Glyph();
    ASSERT_EQ(Dots->Width(), 20);
    // Three 2 x 2 dots 3 pixels apart, centred: x = 4, 9, 14 on row 1 and 2.
    for (int X = 0; X < 20; ++X) {
        const bool Dot = (X >= 4 && X < 6) || (X >= 9 && X < 11) || (X >= 14 && X < 16);
        SCOPED_TRACE(X);
        // Dot pixels are black (RGB 0) on row 1. Row 0 is checked to hold no black at all, so the
        // dots start on row 1.
        EXPECT_EQ(ColorToRGB(Dots->Canvas()->Pixels(X, 1)) == 0, Dot);
        EXPECT_NE(ColorToRGB(Dots->Canvas()->Pixels(X, 0)), 0);
    }
}

TEST_F(ToolEditTest, DateFormatMaskAndTextFollowYearDigitsAndDateOrder)
{
    struct TRow
    {
        const char* Case;
        const char* ShortDateFormat;
        char Separator;
        TYearDigits Digits;
        const char* Format;
        const char* Mask;
        const char* Text;
    };
    const TRow Rows[] = {
        {"four digits", "yyyy-mm-dd", '-', dyFour, "YYYY/MM/DD", "!9999/99/99;1; ",
         "2004-11-23"},
        {"two digits", "yyyy-mm-dd", '-', dyTwo, "YY/MM/DD", "!99/99/99;1; ", "04-11-23"},
        {"day first", "dd.mm.yyyy", '.', dyFour, "DD/MM/YYYY", "!99/99/9999;1; ",
         "23.11.2004"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Case);
        // The settings are set before the edit is made. Each row's edit is deleted at the end of
        // the row, so the next row starts from a new edit.
        FormatSettings.ShortDateFormat = Row.ShortDateFormat;
        FormatSettings.DateSeparator = Row.Separator;
        auto* Edit = MakeDateEdit(Row.Digits);

        Edit->SetDate(EncodeDate(2004, 11, 23));

        // DateFormat always writes '/' between its parts, in the order ShortDateFormat gives. The
        // year has as many Y as the year digits.
        EXPECT_EQ(Edit->DateFormat(), Row.Format);
        EXPECT_EQ(Edit->EditMask(), Row.Mask);
        // The shown text uses FormatSettings.DateSeparator and the chosen year digits: 2004
        // becomes 04 with dyTwo.
        EXPECT_EQ(Edit->Text(), Row.Text);
        EXPECT_EQ(Edit->Date(), EncodeDate(2004, 11, 23));
        delete Edit;
    }
}

TEST_F(ToolEditTest, ChangedDateOrderRebuildsMaskAndKeepsTheDate)
{
    auto* Edit = MakeDateEdit();
    Edit->SetDate(EncodeDate(2004, 2, 29));

    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    FormatSettings.DateSeparator = '.';
    // DateFormatChanged reaches edits that already exist. This one rebuilds its mask in day-first
    // order and rewrites 29 Feb in the new layout without losing the date.
    DateFormatChanged();

    EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
    EXPECT_EQ(Edit->Text(), "29.02.2004");
    EXPECT_EQ(Edit->Date(), EncodeDate(2004, 2, 29));
}

TEST_F(ToolEditTest, BlankOrInvalidTextReadsAsTheDefault)
{
    auto* Edit = MakeDateEdit();
    const TDateTime Today = EncodeDate(2004, 11, 23);
    struct TRow
    {
        const char* Text;
        bool DefaultToday;
        TDateTime Expected;
    };
    const TRow Rows[] = {
        {"", false, 0},
        {"    -  -  ", false, 0},
        {"    -  -  ", true, Today},
        {"    -11-23", false, 0}, // no year is no date (never 1999)
        {"2004-13-01", true, Today},
        {"2004-02-29", false, EncodeDate(2004, 2, 29)},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        Edit->SetDefaultToday(Row.DefaultToday);
        Edit->SetText(Row.Text);
        // A blank or partly blank mask, or a month of 13, reads as 0 (no date). With DefaultToday
        // it reads as today, 2004-11-23, instead. A full valid text reads as its date.
        EXPECT_EQ(Edit->Date(), Row.Expected);
    }
}

TEST_F(ToolEditTest, SetDateWritesTheDefaultForNoDateAndTellsModified)
{
    auto* Edit = MakeDateEdit();
    Edit->SetDate(EncodeDate(2004, 11, 23));
    // The first SetDate raises one change and marks the edit modified.
    EXPECT_TRUE(Edit->Modified());
    EXPECT_EQ(Changes, 1);

    Edit->SetDate(EncodeDate(2004, 11, 23));
    // Setting the same date again raises no change, and Modified reads false.
    EXPECT_FALSE(Edit->Modified());
    EXPECT_EQ(Changes, 1);

    Edit->SetDate(0);
    // A date of 0 is "no date": the edit then stores no text and Date reads 0.
    EXPECT_FALSE(Edit->TextStored());
    EXPECT_EQ(Edit->Date(), 0);

    Edit->SetDefaultToday(true);
    Edit->SetDate(3000000); // beyond the year 9999
    // With DefaultToday, a date out of range writes today's text instead.
    EXPECT_EQ(Edit->Text(), "2004-11-23");
}

TEST_F(ToolEditTest, CheckValidDateRaisesTheExactErrorAndKeepsGoodDates)
{
    auto* Edit = MakeDateEdit();
    Edit->SetText("2004-13-01");
    try {
        Edit->CheckValidDate();
        FAIL() << "no error";
    } catch (const EConvertError& E) {
        // The message quotes the text as it stands in the edit.
        EXPECT_STREQ(E.what(), "'2004-13-01' is not a valid date");
    }

    Changes = 0;
    Edit->SetText("2004-02-29");
    // SetText itself raises a change, so the count is reset after it. This shows that checking a
    // good date raises none.
    Changes = 0;
    EXPECT_NO_THROW(Edit->CheckValidDate());
    EXPECT_EQ(Changes, 0);
    Edit->SetText("    -  -  ");
    // A blank date passes the check; only a filled-in invalid date raises.
    EXPECT_NO_THROW(Edit->CheckValidDate());
}

TEST_F(ToolEditTest, KeysStepTheDateAndWriteToday)
{
    auto* Edit = MakeDateEdit();
    Edit->SetFocus();
    Edit->SetDate(EncodeDate(2004, 2, 28));

    // Keypad plus steps one day, across the leap day: 28 Feb → 29 Feb, and two minuses go back to
    // 27 Feb.
    PressKey(Edit, VK_ADD, {}, "+");
    EXPECT_EQ(Edit->Text(), "2004-02-29");
    PressKey(Edit, VK_SUBTRACT, {}, "-");
    PressKey(Edit, VK_SUBTRACT, {}, "-");
    EXPECT_EQ(Edit->Text(), "2004-02-27");

    // 't' writes today from the fixed clock.
    PressKey(Edit, 'T', {}, "t");
    EXPECT_EQ(Edit->Text(), "2004-11-23");

    Edit->SetDate(0);
    PressKey(Edit, VK_ADD, {}, "+"); // from an empty edit: tomorrow
    EXPECT_EQ(Edit->Text(), "2004-11-24");

    Edit->SetReadOnly(true);
    PressKey(Edit, 'T', {}, "t");
    PressKey(Edit, VK_ADD, {}, "+");
    // A read-only edit ignores both the today key and the step keys, so the text stays 2004-11-24.
    EXPECT_EQ(Edit->Text(), "2004-11-24");
}

TEST_F(ToolEditTest, MainKeyboardPlusAndMinusAreTypedOnlyTheKeypadsStep)
{
    auto* Edit = MakeDateEdit();
    Edit->SetFocus();
    Edit->SetSelStart(0);

    // Typed as a user types it, the separators included.
    for (const char Key : std::string("2026-11-30")) {
        // A typed '-' arrives as the main keyboard's minus key; digits are sent with their own
        // character codes.
        const Word Code = Key == '-' ? VK_OEM_MINUS : Word(Key);
        PressKey(Edit, Code, {}, std::string(1, Key));
    }
    EXPECT_EQ(Edit->Text(), "2026-11-30");
    // Typing walks over the separators without leaving any text selected.
    EXPECT_EQ(Edit->SelLength(), 0);

    Edit->SetSelStart(4);
    PressKey(Edit, VK_OEM_PLUS, {ssShift}, "+");
    PressKey(Edit, VK_OEM_MINUS, {}, "-");
    // The main keyboard's plus (with Shift) and minus do not step the date: the text is still
    // 2026-11-30.
    EXPECT_EQ(Edit->Text(), "2026-11-30");

    PressKey(Edit, VK_ADD, {}, "+");
    // The keypad keys step, across a month end: 30 Nov → 1 Dec, then back two days to 29 Nov.
    EXPECT_EQ(Edit->Text(), "2026-12-01");
    PressKey(Edit, VK_SUBTRACT, {}, "-");
    PressKey(Edit, VK_SUBTRACT, {}, "-");
    EXPECT_EQ(Edit->Text(), "2026-11-29");
}

TEST_F(ToolEditTest, KeypadStepsStopAtTheEndsOfTheCalendar)
{
    struct TRow
    {
        const char* Text;
        Word Key;
        const char* Expected;
    };
    const TRow Rows[] = {
        {"9999-12-31", VK_ADD, "9999-12-31"},
        {"9999-12-30", VK_ADD, "9999-12-31"},
        {"0001-01-01", VK_SUBTRACT, "0001-01-01"},
        {"0001-01-02", VK_SUBTRACT, "0001-01-01"},
        {"1899-12-31", VK_SUBTRACT, "1899-12-31"}, // the day before is "no date"
    };
    auto* Edit = MakeDateEdit();
    Edit->SetFocus();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        Edit->SetText(Row.Text);

        PressKey(Edit, Row.Key, {}, Row.Key == VK_ADD ? "+" : "-");

        // Steps stop at 9999-12-31 and 0001-01-01 rather than leaving the range, and never go from
        // 1899-12-31 to the day before.
        EXPECT_EQ(Edit->Text(), Row.Expected);
    }
}

TEST_F(ToolEditTest, AcceptedCalendarDateRaisesOneChangeAndTheSameDateNone)
{
    UseDatePopup();
    auto* Edit = MakeDateEdit();
    Edit->SetDate(EncodeDate(2004, 11, 23));
    // SetDate raised one change, so the count starts again from 0 before the calendar is used.
    Changes = 0;
    ASSERT_EQ(Edit->CalendarStyle(), csPopup);
    // The cast holds because UseDatePopup made the services build a TDatePopup for this edit.
    auto* Popup = static_cast<TDatePopup*>(Edit->Popup());

    ClickButton(Edit);
    ASSERT_TRUE(Edit->PopupVisible());
    EXPECT_EQ(Popup->Value, EncodeDate(2004, 11, 23));
    ClickControl(Popup, 20, 40);
    // Accepting the same date as before raises no change.
    EXPECT_EQ(Changes, 0);

    ClickButton(Edit);
    PressKey(Edit, VK_ADD, {}, "+"); // the calendar's key while it is down
    // While the popup is down, the keypad plus stepped the popup's date, not the edit's text.
    EXPECT_EQ(Edit->Text(), "2004-11-23");
    ClickControl(Popup, 20, 40);
    // The click accepts the stepped date: 23 Nov + 1 = 24 Nov, and one change is raised.
    EXPECT_EQ(Edit->Text(), "2004-11-24");
    EXPECT_EQ(Changes, 1);

    Edit->SetText("    -  -  ");
    ClickButton(Edit); // a blank text opens on today
    // The blank text opens the calendar on today from the fixed clock.
    EXPECT_EQ(Popup->Value, EncodeDate(2004, 11, 23));
    PressKey(Edit, VK_ESCAPE, {}, "\x1b");
}

TEST_F(ToolEditTest, AcceptDateHandlerMayChangeOrRefuse)
{
    UseDatePopup();
    auto* Edit = MakeDateEdit();
    bool Refuse = true;
    // The handler refuses while Refuse is true, and always moves the date a week on.
    Edit->OnAcceptDate = TExecDateDialog([&](TObject*, TDateTime& D, bool& Action) {
        Action = !Refuse;
        D += 7;
    });

    ClickButton(Edit);
    PressKey(Edit, VK_RETURN, {}, "\r");
    // Refused: nothing is written, so the blank edit still stores no text.
    EXPECT_FALSE(Edit->TextStored());

    Refuse = false;
    ClickButton(Edit);
    PressKey(Edit, VK_RETURN, {}, "\r");
    // Accepted: the blank edit opened on today, 2004-11-23, and the handler's 7 days give
    // 2004-11-30.
    EXPECT_EQ(Edit->Text(), "2004-11-30");
}

TEST_F(ToolEditTest, PopupWorksOnAModalForm)
{
    UseDatePopup();
    TForm Dialog(nullptr);
    Dialog.SetBounds(200, 200, 300, 200);
    auto* Edit = new TDateEdit(&Dialog);
    Edit->SetParent(&Dialog);
    Edit->SetBounds(10, 10, 150, 21);
    Edit->SetYearDigits(dyFour);
    Edit->SetDate(EncodeDate(2004, 2, 28));
    bool Dropped = false;

    // The posted action drives the popup from inside ShowModal's loop and ends the loop with mrOk.
    // The results are checked after ShowModal returns.
    PostTestAction([&] {
        ClickButton(Edit);
        Dropped = Edit->PopupVisible() && Edit->Popup()->Showing();
        PressKey(Edit, VK_ADD, {}, "+");
        ClickControl(Edit->Popup(), 30, 50);
        Dialog.SetModalResult(mrOk);
    });
    Dialog.ShowModal();

    EXPECT_TRUE(Dropped);
    // The popup's date was stepped from 28 Feb to 29 Feb and accepted by the click.
    EXPECT_EQ(Edit->Text(), "2004-02-29");
}

TEST_F(ToolEditTest, PopupIsAWindowOfItsOwnPlacedWhollyOnTheScreen)
{
    UseDatePopup();
    struct TRow
    {
        const char* Case;
        TRect FormBounds;
        TPopupAlign Align;
    };
    // Forms smaller than the 187 x 124 popup, near the edges of a 1024 x 768 screen.
    const TRow Rows[] = {
        {"bottom right, right-aligned", {880, 660, 1020, 760}, epaRight},
        {"bottom right, left-aligned", {880, 660, 1020, 760}, epaLeft},
        {"top left", {0, 0, 140, 100}, epaRight},
        {"top right", {900, 0, 1024, 100}, epaLeft},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Case);
        // Each row makes its own small form. The form is destroyed at the end of the row, together
        // with its edit and popup.
        TForm Small(nullptr);
        Small.SetBoundsRect(Row.FormBounds);
        Small.Show();
        auto* Edit = new TDateEdit(&Small);
        Edit->SetParent(&Small);
        Edit->SetBounds(10, 10, 100, 21);
        Edit->SetPopupAlign(Row.Align);

        ClickButton(Edit);

        ASSERT_TRUE(Edit->PopupVisible());
        const TRect Popup = Edit->Popup()->BoundsRect();
        // The popup keeps its full size even though its form is smaller than the popup.
        EXPECT_EQ(Popup.Width(), 187);
        EXPECT_EQ(Popup.Height(), 124);
        EXPECT_GE(Popup.Left, 0);
        EXPECT_GE(Popup.Top, 0);
        EXPECT_LE(Popup.Right, 1024);
        EXPECT_LE(Popup.Bottom, 768);
        // Not cut off where its form ends: the screen shows all of it where it was placed.
        EXPECT_EQ(ShownScreenRect(Edit->Popup()), Popup);
        // Under the edit, or above it where the screen ends.
        const int EditTop = Small.ClientToScreen(TPoint(10, 10)).Y;
        EXPECT_TRUE(Popup.Top == EditTop + 21 || Popup.Bottom == EditTop) << Popup.Top;
        PressKey(Edit, VK_ESCAPE, {}, "\x1b");
        EXPECT_FALSE(Edit->Popup()->Showing());
    }
}

TEST_F(ToolEditTest, DateEditIsRegisteredWithItsDefaults)
{
    // The edit is made by class name, as a loaded design would make it, and is owned by the test's
    // form.
    auto* Edit = dynamic_cast<TDateEdit*>(FindClass("TDateEdit")->Create(Form.get()));
    ASSERT_NE(Edit, nullptr);

    EXPECT_EQ(GetEnumProp(Edit, "GlyphKind"), "gkDefault");
    EXPECT_EQ(GetOrdProp(Edit, "NumGlyphs"), 2);
    EXPECT_EQ(GetOrdProp(Edit, "ClickKey"), 32808);
    EXPECT_EQ(GetEnumProp(Edit, "StartOfWeek"), "Mon");
    EXPECT_EQ(GetOrdProp(Edit, "WeekendColor"), 255);
    EXPECT_EQ(Edit->Glyph()->Width(), 28);
    EXPECT_EQ(Edit->Glyph()->Height(), 12);
    SetOrdProp(Edit, "PopupColor", 16776176);
    EXPECT_EQ(Edit->PopupColor(), TColor(16776176));
    SetOrdProp(Edit, "BlanksChar", 5);
    // Writing 5 through the property system leaves BlanksChar a space.
    EXPECT_EQ(Edit->BlanksChar(), ' ');
    // TComboEdit is registered too, not only its descendants.
    EXPECT_NE(FindClass("TComboEdit"), nullptr);
}

TEST_F(ToolEditTest, RenderCombosAndTheDroppedDownCalendarToPng)
{
    if (!ToolEdit::GetCalendarServices().CreatePopupCalendar)
        UseDatePopup(); // a plain popup where the month calendar is not linked in
    Form->SetBounds(100, 100, 400, 260);
    auto* Ellipsis = MakeCombo();
    Ellipsis->SetBounds(20, 20, 150, 21);
    Ellipsis->SetGlyphKind(gkEllipsis);
    Ellipsis->SetText("ellipsis");
    auto* DropDown = MakeCombo();
    DropDown->SetBounds(20, 50, 150, 21);
    DropDown->SetGlyphKind(gkDropDown);
    DropDown->SetText("drop-down");
    auto* Disabled = MakeDateEdit();
    Disabled->SetBounds(200, 20, 150, 21);
    Disabled->SetDate(EncodeDate(2004, 11, 23));
    Disabled->SetEnabled(false);
    auto* Edit = MakeDateEdit();
    Edit->SetBounds(200, 50, 150, 21);
    Edit->SetDate(EncodeDate(2004, 11, 23));
    ASSERT_EQ(Edit->CalendarStyle(), csPopup);
    ClickButton(Edit);
    ASSERT_TRUE(Edit->PopupVisible());

    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    // Screenshots go to the folder named by VONTERAX_SCREENSHOTS, or to the current folder when it
    // is unset or empty.
    const AnsiString Path = AnsiString(Dir && *Dir ? Dir : ".") + "/kx-combo-and-date-edits.png";
    ASSERT_TRUE(RenderToPng(Form.get(), Path));
    // The popup hangs under the edit, right-aligned with it, on top of the form.
    TBitmap Shot;
    Shot.LoadFromFile(Path);
    // A popup right-aligned with the edit at x = 200 and 150 wide starts at 200 + 150 - 187 = 163.
    // The pixel there must be the popup's frame, drawn over the form.
    EXPECT_EQ(ColorToRGB(Shot.Canvas()->Pixels(200 + 150 - 187, 100)), ColorToRGB(clWindowFrame));
}

// ---- File and directory edits -----------------------------------------------------------------

namespace {

class FileEditTest : public testing::Test
{
protected:
    // mkdtemp gives each run its own folder; an ASSERT here stops the test before its body runs.
    // The three files include one with a blank in its name, for the quoting checks.
    void SetUp() override
    {
        SetTestScreenSize(1024, 768);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        char Template[] = "/tmp/fileeditXXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Dir = Template;
        for (const char* Name : {"a.txt", "b c.txt", "d.txt"})
            TestUtil::WriteFile(Dir + "/" + Name, "x");
    }

    void TearDown() override
    {
        Form.reset();
        // The temporary folder and its files are removed after the form, so nothing in the form
        // still points into it.
        std::filesystem::remove_all(Dir);
        SetTestScreenSize(0, 0);
    }

    // Each edit is 250 wide at x = 20, and every OnDropFiles is counted in Drops. Top lets one
    // test stack two edits.
    template <class T>
    T* Make(int Top = 20)
    {
        auto* Edit = new T(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(20, Top, 250, 21);
        Edit->OnDropFiles = TNotifyEvent([this](TObject*) { ++Drops; });
        return Edit;
    }

    // Builds a full path inside the test's temporary folder.
    AnsiString Path(const char* Name) const { return AnsiString(Dir + "/" + Name); }

    std::unique_ptr<TForm> Form;
    std::string Dir;
    // Gives scripted answers to the edits' dialogs and records each request in Shown().
    TScriptedDialogs Dialogs;
    int Drops = 0;
};

} // namespace

TEST_F(FileEditTest, ButtonOpensTheDialogAtTheTextsFolderAndShowsTheChoiceQuoted)
{
    auto* Edit = Make<TFilenameEdit>();
    Edit->SetText(Path("a.txt"));
    Dialogs.AnswerFiles({Path("b c.txt")});

    Edit->DoClick();

    const TDialogRequest& Asked = Dialogs.Shown().at(0);
    EXPECT_EQ(Asked.Kind, TDialogKind::OpenFile);
    EXPECT_EQ(Asked.Caption, "Browse");
    // The dialog gets the filter in its own form, built from the registered default "All files
    // (*.*)|*.*".
    EXPECT_EQ(Asked.Filter, "All files (*.*) (*)");
    // The dialog opens in the folder of the name in the text, with a trailing slash, and gets the
    // whole name as its file name.
    EXPECT_EQ(Asked.Folder, AnsiString(Dir + "/"));
    EXPECT_EQ(Asked.FileName, Path("a.txt"));
    // The text shows the chosen name in quotes because it holds a blank; FileName gives it without
    // the quotes.
    EXPECT_EQ(Edit->Text(), "\"" + Path("b c.txt") + "\"");
    EXPECT_EQ(Edit->FileName(), Path("b c.txt"));
    EXPECT_EQ(Edit->LongName(), Path("b c.txt"));
    EXPECT_EQ(Edit->ShortName(), Path("b c.txt"));

    // Cancelled: the text stays.
    Dialogs.Answer(IDCANCEL);
    Edit->DoClick();
    EXPECT_EQ(Edit->FileName(), Path("b c.txt"));
}

TEST_F(FileEditTest, DialogEventsMayRefuseOrChangeTheName)
{
    auto* Edit = Make<TFilenameEdit>();
    Edit->SetText("start.txt");
    bool Refuse = true;
    AnsiString Before;
    Edit->OnBeforeDialog = TExecOpenDialogEvent([&](TObject*, AnsiString& Name, bool& Action) {
        Before = Name;
        Action = !Refuse;
    });
    Edit->DoClick();
    EXPECT_EQ(Before, "start.txt");
    // Refusing in OnBeforeDialog shows no dialog at all, and the handler saw the text as the name.
    EXPECT_TRUE(Dialogs.Shown().empty());

    Refuse = false;
    Edit->OnAfterDialog = TExecOpenDialogEvent([&](TObject*, AnsiString& Name, bool& Action) {
        EXPECT_TRUE(Action);
        // OnAfterDialog sees the dialog's success in Action and may replace the chosen name. d.txt
        // has no blank, so the text shows it unquoted.
        Name = Path("d.txt");
    });
    Dialogs.AnswerFiles({Path("a.txt")});
    Edit->DoClick();
    EXPECT_EQ(Edit->Text(), Path("d.txt"));
    // InitialDir follows the folder of the name that was chosen.
    EXPECT_EQ(Edit->InitialDir(), AnsiString(Dir + "/"));
}

TEST_F(FileEditTest, FileNameRefusesAnInvalidNameAndQuotesOneWithABlank)
{
    auto* Edit = Make<TFilenameEdit>();
    Edit->SetFileName("/tmp/my file.txt");
    EXPECT_EQ(Edit->Text(), "\"/tmp/my file.txt\"");
    EXPECT_EQ(Edit->FileName(), "/tmp/my file.txt");
    const AnsiString TooLong(std::string(256, 'x'));
    // A 256-character name part, with or without a folder, is refused with EComboEditError.
    EXPECT_THROW(Edit->SetFileName("/tmp/" + TooLong), EComboEditError);
    try {
        Edit->SetFileName(TooLong);
    } catch (const EComboEditError& E) {
        EXPECT_EQ(E.Message(), "Invalid file name - " + TooLong);
    }
    // An empty name clears the text and raises nothing.
    Edit->SetFileName("");
    EXPECT_EQ(Edit->Text(), "");
}

TEST_F(FileEditTest, ThreeDroppedFilesGiveTheFirstOrAllWithMultiSelect)
{
    auto* Single = Make<TFilenameEdit>(20);
    auto* Multi = Make<TFilenameEdit>(60);
    Multi->SetDialogOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect});
    const std::vector<AnsiString> Three{Path("a.txt"), Path("b c.txt"), Path("d.txt")};

    EXPECT_FALSE(DropFilesOnControl(Single, Three)); // AcceptFiles is off by default
    EXPECT_EQ(Drops, 0);
    Single->SetAcceptFiles(true);
    Multi->SetAcceptFiles(true);

    ASSERT_TRUE(DropFilesOnControl(Single, Three));
    EXPECT_EQ(Single->FileName(), Path("a.txt"));
    // Without multi-select, only the first of the dropped names is taken and DialogFiles stays
    // empty.
    EXPECT_EQ(Single->DialogFiles()->Count(), 0);
    ASSERT_TRUE(DropFilesOnControl(Multi, Three));
    EXPECT_EQ(Multi->FileName(), Path("a.txt"));
    // With multi-select, FileName is the first name and DialogFiles holds all three in the order
    // dropped.
    EXPECT_EQ(Multi->DialogFiles()->Count(), 3);
    EXPECT_EQ(Multi->DialogFiles()->Strings(1), Path("b c.txt"));
    // Only the two accepted drops raised OnDropFiles; the refused one did not.
    EXPECT_EQ(Drops, 2);

    // A second drop replaces the list; without multi-select the list goes.
    ASSERT_TRUE(DropFilesOnControl(Multi, {Path("d.txt")}));
    EXPECT_EQ(Multi->DialogFiles()->Count(), 1);
    // Turning multi-select off empties the list.
    Multi->SetDialogOptions(TOpenOptions{ofHideReadOnly});
    EXPECT_EQ(Multi->DialogFiles()->Count(), 0);

    Single->SetAcceptFiles(false);
    EXPECT_FALSE(DropFilesOnControl(Single, Three));
    // The single-name drop on Multi made it 3; a drop refused after switching AcceptFiles off adds
    // none.
    EXPECT_EQ(Drops, 3);
}

TEST_F(FileEditTest, DroppedNamesAreTakenWholeAndAcceptingSurvivesANewWindow)
{
    auto* Edit = Make<TFilenameEdit>();
    Edit->SetAcceptFiles(true);
    Edit->SetMaxLength(0);
    // Longer than Windows' 260, each name within what Linux holds.
    const AnsiString Long =
        AnsiString("/tmp/" + std::string(150, 'n') + "/" + std::string(150, 'n') + ".txt");

    // With MaxLength 0, the long name is taken whole.
    ASSERT_TRUE(DropFilesOnControl(Edit, {Long}));
    EXPECT_EQ(Edit->FileName(), Long);

    // Recreating the window gives the edit a new handle, and it must still take dropped files.
    Edit->RecreateWnd();
    Edit->HandleNeeded();
    EXPECT_TRUE(DropFilesOnControl(Edit, {Path("a.txt")}));
    EXPECT_EQ(Edit->FileName(), Path("a.txt"));
}

TEST_F(FileEditTest, DirectoryDialogStartsAtTheRootWhenThereIsNothingToStartFrom)
{
    auto* Edit = Make<TDirectoryEdit>();
    const struct
    {
        AnsiString Text;
        AnsiString InitialDir;
        AnsiString Expected;
    } Cases[] = {
        {"", "", "/"},
        {"", AnsiString(Dir), AnsiString(Dir)},
        {"/no/such/folder", AnsiString(Dir), "/"},
        {AnsiString(Dir), "", AnsiString(Dir)},
    };
    for (const auto& Case : Cases) {
        Edit->SetText(Case.Text);
        Edit->SetInitialDir(Case.InitialDir);
        Dialogs.Answer(IDCANCEL);
        Edit->DoClick();
        EXPECT_EQ(Dialogs.Shown().back().Kind, TDialogKind::Folder);
        // The dialog opens at the text's folder when it exists, and at InitialDir only when the
        // text is empty. A text naming a folder that does not exist goes to "/" even with
        // InitialDir set, and an empty text with no InitialDir also goes to "/".
        EXPECT_EQ(Dialogs.Shown().back().Folder, Case.Expected) << Case.Text.c_str();
        EXPECT_EQ(Edit->Text(), Case.Text); // cancelled: unchanged
    }
}

TEST_F(FileEditTest, DirectoryChoicesAndDropsReplaceOrAppendWithMultipleDirs)
{
    auto* Edit = Make<TDirectoryEdit>();
    Edit->SetAcceptFiles(true);
    Dialogs.AnswerFolder(AnsiString(Dir));
    Edit->DoClick();
    EXPECT_EQ(Edit->Text(), AnsiString(Dir));
    // The chosen folder becomes both the text and the InitialDir of the next dialog.
    EXPECT_EQ(Edit->InitialDir(), AnsiString(Dir));

    ASSERT_TRUE(DropFilesOnControl(Edit, {"/usr"}));
    // With a single folder, a drop replaces the text.
    EXPECT_EQ(Edit->Text(), "/usr");

    Edit->SetMultipleDirs(true);
    ASSERT_TRUE(DropFilesOnControl(Edit, {Path("a.txt"), "/var"}));
    // With MultipleDirs, each drop appends with ';'. A dropped file adds its folder, so a.txt adds
    // the temporary folder.
    EXPECT_EQ(Edit->Text(), AnsiString("/usr;" + Dir + ";/var"));
    Dialogs.AnswerFolder("/etc");
    Edit->DoClick();
    // A folder chosen in the dialog is appended the same way.
    EXPECT_EQ(Edit->Text(), AnsiString("/usr;" + Dir + ";/var;/etc"));

    Edit->SetText(";/usr;;/var;");
    // LongName and ShortName skip the empty entries between, before and after the ';' separators.
    EXPECT_EQ(Edit->LongName(), "/usr;/var");
    EXPECT_EQ(Edit->ShortName(), "/usr;/var");
}

TEST_F(FileEditTest, EditsAreRegisteredWithTheirDefaultsAndShowTheirGlyph)
{
    auto* File = dynamic_cast<TFilenameEdit*>(FindClass("TFilenameEdit")->Create(Form.get()));
    auto* Folder = dynamic_cast<TDirectoryEdit*>(FindClass("TDirectoryEdit")->Create(Form.get()));
    ASSERT_NE(File, nullptr);
    ASSERT_NE(Folder, nullptr);
    EXPECT_EQ(GetEnumProp(File, "GlyphKind"), "gkDefault");
    EXPECT_EQ(GetEnumProp(File, "DialogKind"), "dkOpen");
    EXPECT_EQ(GetStrProp(File, "DialogTitle"), "Browse");
    EXPECT_EQ(GetStrProp(File, "Filter"), "All files (*.*)|*.*");
    EXPECT_EQ(GetOrdProp(File, "FilterIndex"), 1);
    EXPECT_EQ(GetOrdProp(File, "AcceptFiles"), 0);
    // The directory edit's default dialog kind differs from the file edit's.
    EXPECT_EQ(GetEnumProp(Folder, "DialogKind"), "dkVCL");
    EXPECT_EQ(File->Glyph()->Width(), 14);
    EXPECT_EQ(File->Glyph()->Height(), 12);
    EXPECT_TRUE(File->OEMConvert());

    // A new dialog kind keeps the dialog's settings.
    File->SetFilter("Ini|*.ini");
    File->SetDialogTitle("Plik");
    // Changing DialogKind through the property system makes a save dialog, yet the filter and
    // title set before it carry over.
    SetEnumProp(File, "DialogKind", "dkSave");
    EXPECT_NE(dynamic_cast<TSaveDialog*>(File->Dialog()), nullptr);
    EXPECT_EQ(File->Filter(), "Ini|*.ini");
    EXPECT_EQ(File->DialogTitle(), "Plik");

    File->SetParent(Form.get());
    File->SetBounds(20, 20, 250, 21);
    File->SetFileName("/tmp/my file.txt");
    Folder->SetParent(Form.get());
    Folder->SetBounds(20, 60, 250, 21);
    Folder->SetText("/usr/share");
    // A disabled edit is added so the picture also shows the greyed glyph.
    auto* Off = Make<TFilenameEdit>(100);
    Off->SetEnabled(false);
    const char* const Shots = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString ShotFolder = Shots && *Shots ? Shots : ".";
    EXPECT_TRUE(RenderToPng(Form.get(), ShotFolder + "/kx-file-and-directory-edits.png"));
}

TEST_F(FileEditTest, DisabledEditGreysTheShapeOfItsGlyph)
{
    auto* Edit = Make<TFilenameEdit>();
    Edit->SetEnabled(false);
    const char* const Shots = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path = AnsiString(Shots && *Shots ? Shots : ".") + "/kx-file-edit-disabled.png";
    ASSERT_TRUE(RenderToPng(Form.get(), Path));
    TBitmap Shot;
    Shot.LoadFromFile(Path);

    // The 14 x 12 folder sits in the middle of the button; its background is see-through, so
    // only the folder's shape may come out in the shadow colour, never the whole square.
    const TPoint Button = Form->ScreenToClient(Edit->Button()->ClientToScreen(TPoint(0, 0)));
    // Centre of the button, in the form's client coordinates that the screenshot uses.
    const int MidX = Button.X + Edit->Button()->Width() / 2;
    const int MidY = Button.Y + Edit->Button()->Height() / 2;
    int Shadow = 0;
    // Counts the shadow-coloured pixels in a 16 x 14 square around the button's centre. More than
    // 40 shows the folder's shape was greyed; fewer than 14 x 12 = 168 shows the see-through
    // background was not greyed with it.
    for (int X = MidX - 8; X < MidX + 8; ++X)
        for (int Y = MidY - 7; Y < MidY + 7; ++Y)
            Shadow += ColorToRGB(Shot.Canvas()->Pixels(X, Y)) == ColorToRGB(clBtnShadow);
    EXPECT_GT(Shadow, 40);
    EXPECT_LT(Shadow, 14 * 12);
}
