/*
 * Exercises the spin edit and its spin button on a shown form: value text for each value type,
 * reading text back with MinValue as the fallback, clamping, stepping and its events, key
 * filtering, focus loss, button layout, diagonal hit testing, auto-repeat, painting, glyphs and
 * registration by name. The fixture routes the platform beep to a counter and counts OnChange,
 * OnTopClick and OnBottomClick for every edit MakeEdit builds, so each test asserts on those
 * counts. Mouse input is sent with Perform, and the repeat timer is driven by calling TimerExpired
 * directly, so no real time has to pass.
 */
#include "kx/KXSpin.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"

#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Refusals are counted here instead of sounding. SetUp zeroes it and installs CountBeep, and
// TearDown removes the hook again.
int Beeps = 0;

void CountBeep()
{
    ++Beeps;
}

class KXSpinTest : public testing::Test
{
protected:
    // The form is shown so that the edits get windows, focus and key messages.
    void SetUp() override
    {
        Beeps = 0;
        SetBeepFunction(CountBeep);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 320, 200);
        Form->Show();
    }

    // The form goes first. It is the owner passed to every control made here, so it goes before
    // the beep hook is removed. FormatSettings is reset so that a separator changed in one test
    // cannot reach the next.
    void TearDown() override
    {
        Form.reset();
        SetBeepFunction(nullptr);
        FormatSettings = TFormatSettings();
    }

    // Builds a 121 x 21 edit with the given range and type. The setters run before the handlers
    // are assigned, and Changes is zeroed last, so each new edit starts from a zero change count.
    // TopClicks and BottomClicks keep adding up across the edits of one test.
    TKxSpinEdit* MakeEdit(double Min, double Max, TValueType Type = vtInt)
    {
        auto* Edit = new TKxSpinEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 121, 21);
        Edit->SetValueType(Type);
        Edit->SetMinValue(Min);
        Edit->SetMaxValue(Max);
        Edit->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        Edit->OnTopClick = TNotifyEvent([this](TObject*) { ++TopClicks; });
        Edit->OnBottomClick = TNotifyEvent([this](TObject*) { ++BottomClicks; });
        Changes = 0;
        return Edit;
    }

    std::unique_ptr<TForm> Form;
    int Changes = 0;
    int TopClicks = 0;
    int BottomClicks = 0;
};

// Paints the control into an off-screen bitmap of its own size and reads one pixel, so colours are
// checked as drawn rather than from a screen capture.
TColor PixelOf(TControl* Control, int X, int Y)
{
    TBitmap Shot;
    Shot.SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Shot.Canvas(), 0, 0);
    return Shot.Canvas()->Pixels(X, Y);
}

// Perform hands the press straight to the control's message handler. MAKELPARAM packs X into the
// low word and Y into the high word.
void PressAt(TControl* Control, int X, int Y)
{
    Control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
}

void ReleaseAt(TControl* Control, int X, int Y)
{
    Control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
}

} // namespace

// Each row sets the type and a value, then checks the text; the range 0..0 means nothing is
// clamped. 2.5 gives 2, 3.5 gives 4 and hex 26.5 gives 1A. -1 in hex shows as the 32-bit two's
// complement. Floats show two decimals with a comma, so -0.125 gives -0,13. Values beyond the int
// range saturate, and NaN writes 0.
TEST_F(KXSpinTest, SetValueWritesTheValueTypeRoundingHalvesToEven)
{
    struct TRow { TValueType Type; double Value; const char* Text; };
    const TRow Rows[] = {
        {vtInt, 2.5, "2"},          {vtInt, 3.5, "4"},           {vtInt, -2.5, "-2"},
        {vtInt, 7.49, "7"},         {vtHex, 255, "FF"},          {vtHex, 0, "0"},
        {vtHex, 26.5, "1A"},        {vtHex, -1, "FFFFFFFF"},     {vtFloat, 1.5, "1,50"},
        {vtFloat, -0.125, "-0,13"},
        // No integer text beyond 32 bits: it would not read back.
        {vtInt, 1e20, "2147483647"}, {vtInt, -1e20, "-2147483648"}, {vtInt, NAN, "0"},
    };

    auto* Edit = MakeEdit(0, 0);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Type) + " " + std::to_string(Row.Value));
        Edit->SetValueType(Row.Type);
        Edit->SetValue(Row.Value);
        EXPECT_EQ(Edit->Text(), Row.Text);
    }
}

// MinValue is 5, so every row that cannot be read yields 5: letters, empty text, integers beyond
// 32 bits, a $ prefix in hex, and floats with a dot or outside the double range. -2,5E1 reads as
// -25, below MinValue, so reading the text does not clamp to the range.
TEST_F(KXSpinTest, TextThatDoesNotReadGivesMinValue)
{
    struct TRow { TValueType Type; const char* Text; double Value; };
    const TRow Rows[] = {
        {vtInt, "7", 7},           {vtInt, "abc", 5},         {vtInt, "", 5},
        {vtInt, "99999999999", 5}, {vtInt, "-99999999999", 5}, {vtInt, "2147483647", 2147483647},
        {vtHex, "FF", 255},        {vtHex, "ff", 255},         {vtHex, "$FF", 5},
        {vtHex, "1FFFFFFFF", 5},   {vtHex, "xyz", 5},          {vtFloat, "1,5", 1.5},
        {vtFloat, "1.5", 5},       {vtFloat, "1e999", 5},      {vtFloat, "-2,5E1", -25},
    };

    auto* Edit = MakeEdit(5, 9);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        Edit->SetValueType(Row.Type);
        Edit->SetText(Row.Text);
        EXPECT_DOUBLE_EQ(Edit->Value(), Row.Value);
    }
    // 1e300 fits a double but not an int, so AsInteger saturates at the int maximum.
    Edit->SetValueType(vtFloat);
    Edit->SetText("1e300");
    EXPECT_EQ(Edit->AsInteger(), 2147483647);
}

// With MinValue equal to MaxValue (both 0 here) there is no range, so 12345 stays. A range of
// 0..23 clamps 30 to 23 and -1 to 0.
TEST_F(KXSpinTest, RangeClampsUnlessMinEqualsMax)
{
    auto* Free = MakeEdit(0, 0);
    auto* Hours = MakeEdit(0, 23);

    Free->SetValue(12345);
    Hours->SetValue(30);
    const AnsiString High = Hours->Text();
    Hours->SetValue(-1);

    EXPECT_EQ(Free->Text(), "12345");
    EXPECT_EQ(High, "23");
    EXPECT_EQ(Hours->Text(), "0");
}

// From 22, one up-step reaches 23, fires OnChange and marks the edit Modified. The next step at
// the bound leaves the text and the change count alone but still fires OnTopClick, which makes
// TopClicks 2. Stepping down from 0 behaves the same way.
TEST_F(KXSpinTest, SteppingAtTheBoundKeepsTheTextWithoutOnChange)
{
    auto* Edit = MakeEdit(0, 23);
    Edit->SetValue(22);
    Changes = 0;

    Edit->UpClick(Edit);
    const int ChangesToTop = Changes;
    const bool Modified = Edit->Modified();
    Edit->UpClick(Edit);

    EXPECT_EQ(ChangesToTop, 1);
    EXPECT_TRUE(Modified);
    EXPECT_EQ(Edit->Text(), "23");
    EXPECT_EQ(Changes, 1); // the second step changed nothing
    EXPECT_EQ(TopClicks, 2);

    Edit->SetValue(0);
    Changes = 0;
    Edit->DownClick(Edit);
    EXPECT_EQ(Edit->Text(), "0");
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(BottomClicks, 1);
}

// A read-only edit refuses each step with one beep. It fires neither OnChange nor either click
// event, so both counters stay 0.
TEST_F(KXSpinTest, ReadOnlyStepOnlyBeeps)
{
    auto* Edit = MakeEdit(0, 23);
    Edit->SetValue(5);
    Edit->SetReadOnly(true);
    Changes = 0;

    Edit->UpClick(Edit);
    Edit->DownClick(Edit);

    EXPECT_EQ(Edit->Text(), "5");
    EXPECT_EQ(Beeps, 2);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(TopClicks + BottomClicks, 0);
}

TEST_F(KXSpinTest, IntegerTypesRoundTheIncrement)
{
    auto* Edit = MakeEdit(0, 0, vtFloat);
    Edit->SetIncrement(0.4);
    Edit->SetValueType(vtInt);
    EXPECT_DOUBLE_EQ(Edit->Increment(), 1);

    Edit->SetValueType(vtFloat);
    Edit->SetIncrement(2.6);
    Edit->SetValue(1.25);
    Edit->SetValueType(vtHex);
    EXPECT_DOUBLE_EQ(Edit->Increment(), 3);
    EXPECT_EQ(Edit->Text(), "1");
}

// Accepted and Refused list the keys one by one, with control characters written as escapes. A
// float takes one comma and one exponent letter: with 1,5 the comma is refused, and with 1e5 both
// e and E are refused. Hex accepts a to f in either case but not g or x.
TEST_F(KXSpinTest, KeyFilterFollowsTheValueType)
{
    struct TRow
    {
        TValueType Type;
        const char* Text;
        bool EditorEnabled;
        const char* Accepted;
        const char* Refused;
    };
    const TRow Rows[] = {
        {vtInt, "1", true, "0123456789+-\b\r\x1b", "aAfFeE,.x "},
        {vtHex, "1", true, "09afAF+-\b", "gGxX,. "},
        {vtFloat, "1", true, "09,eE+-\b", ".aAfx "},
        {vtFloat, "1,5", true, "09eE", ","},
        {vtFloat, "1e5", true, "09,", "eE"},
        // With the editor disabled only control characters other than backspace pass.
        {vtInt, "1", false, "\r\x1b", "09+-\b."},
    };

    auto* Edit = MakeEdit(0, 0);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Text) + (Row.EditorEnabled ? "" : " disabled"));
        Edit->SetValueType(Row.Type);
        Edit->SetText(Row.Text);
        Edit->SetEditorEnabled(Row.EditorEnabled);
        // Streaming the key's code into the failure message identifies a control character that
        // would otherwise print as nothing.
        for (const char* Key = Row.Accepted; *Key; ++Key)
            EXPECT_TRUE(Edit->IsValidChar(*Key)) << int(*Key);
        for (const char* Key = Row.Refused; *Key; ++Key)
            EXPECT_FALSE(Edit->IsValidChar(*Key)) << int(*Key);
    }
}

// Keys travel through the window as key messages, and VK_END puts the caret after 1 so that 2 is
// appended. The letter beeps once and is dropped. The up arrow steps 12 to 13 and fires
// OnTopClick, and two down arrows then reach 11.
TEST_F(KXSpinTest, TypingThroughTheWindowIsFilteredAndArrowsStep)
{
    auto* Edit = MakeEdit(0, 23);
    Edit->SetFocus();
    Edit->SetText("1");
    PressKey(Edit, VK_END);

    PressKey(Edit, 'A', TShiftState(), "a");
    const int BeepsAfterLetter = Beeps;
    PressKey(Edit, '2', TShiftState(), "2");
    const AnsiString Typed = Edit->Text();
    PressKey(Edit, VK_UP);
    const AnsiString Stepped = Edit->Text();
    PressKey(Edit, VK_DOWN);
    PressKey(Edit, VK_DOWN);

    EXPECT_EQ(BeepsAfterLetter, 1);
    EXPECT_EQ(Typed, "12");
    EXPECT_EQ(Stepped, "13");
    EXPECT_EQ(Edit->Text(), "11");
    EXPECT_EQ(TopClicks, 1);
    EXPECT_EQ(BottomClicks, 2);
}

// With the editor disabled, Delete, Backspace, typing, Ctrl+V and Ctrl+X all leave 123 and fire no
// OnChange. EXPECT_GE requires only that at least three of these six refusals beep.
TEST_F(KXSpinTest, DisabledEditorRefusesDeleteBackspaceAndPaste)
{
    auto* Edit = MakeEdit(0, 0);
    Edit->SetFocus();
    Edit->SetText("123");
    Edit->SetEditorEnabled(false);
    PressKey(Edit, VK_HOME);
    Changes = 0;

    PressKey(Edit, VK_DELETE);
    PressKey(Edit, VK_END);
    PressKey(Edit, VK_BACK, TShiftState(), "\b");
    PressKey(Edit, '4', TShiftState(), "4");
    PressKey(Edit, 'V', TShiftState{ssCtrl});
    PressKey(Edit, 'X', TShiftState{ssCtrl});

    EXPECT_EQ(Edit->Text(), "123");
    EXPECT_GE(Beeps, 3);
    EXPECT_EQ(Changes, 0);
}

// While focused, the edit accepts 99 although the range ends at 23; moving the focus elsewhere
// clamps it. WaitFor polls, so the clamp may land after SetFocus has returned.
TEST_F(KXSpinTest, LeavingTheEditClampsAnOutOfRangeNumber)
{
    auto* Edit = MakeEdit(0, 23);
    auto* Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 50, 80, 21);
    Edit->SetFocus();
    Edit->SetText("");
    PressKey(Edit, '9', TShiftState(), "9");
    PressKey(Edit, '9', TShiftState(), "9");
    const AnsiString Typed = Edit->Text();

    Other->SetFocus();

    EXPECT_EQ(Typed, "99");
    EXPECT_TRUE(TestUtil::WaitFor([&] { return Edit->Text() == "23"; }));
}

// The 121 x 21 edit holds the diagonal button in an 18 x 18 holder at (101,1), whose right and
// bottom edges stop 2 pixels short of the edit's. The button fills that holder. Switching to
// bkStandard removes the button and adds a 15 x 17 up-down at (104,2).
TEST_F(KXSpinTest, ButtonSitsInsideTheFrameAndTheTextStaysClearOfIt)
{
    auto* Edit = MakeEdit(0, 0);

    ASSERT_NE(Edit->Button(), nullptr);
    EXPECT_EQ(Edit->ButtonKind(), bkDiagonal);
    EXPECT_EQ(Edit->Button()->Parent()->BoundsRect(), TRect(101, 1, 119, 19));
    EXPECT_EQ(Edit->Button()->BoundsRect(), TRect(0, 0, 18, 18));

    Edit->SetButtonKind(bkStandard);

    EXPECT_EQ(Edit->Button(), nullptr);
    ASSERT_NE(Edit->UpDown(), nullptr);
    EXPECT_EQ(Edit->UpDown()->BoundsRect(), TRect(104, 2, 119, 19));

    Edit->SetHeight(5); // below the font's height: raised
    EXPECT_GT(Edit->Height(), 5);
}

// Clicks near the top and bottom of the up-down each step once, so two ups and one down take 10 to
// 11. The up-down's own Position stays 0 throughout.
TEST_F(KXSpinTest, UpDownClicksStepOnceEach)
{
    auto* Edit = MakeEdit(0, 23);
    Edit->SetButtonKind(bkStandard);
    Edit->SetValue(10);
    TKxUpDown* UpDown = Edit->UpDown();

    ClickControl(UpDown, 5, 2);
    ClickControl(UpDown, 5, 2);
    ClickControl(UpDown, 5, UpDown->Height() - 2);

    EXPECT_EQ(Edit->Text(), "11");
    EXPECT_EQ(UpDown->Position(), 0);
    EXPECT_EQ(TopClicks, 2);
    EXPECT_EQ(BottomClicks, 1);
}

// On a 20 x 20 button every row fits one rule: where X + Y is at most 20 the point is in the top
// part, and above 20 in the bottom. (10,10) sums to 20 and is top; (10,11) sums to 21 and is
// bottom. (0,20), just below the button, still counts as top.
TEST_F(KXSpinTest, DiagonalDecidesThePart)
{
    auto* Button = new TKxSpinButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(0, 0, 20, 20);
    struct TRow { int X; int Y; TSpinButtonState Part; };
    const TRow Rows[] = {{0, 0, sbTopDown},     {0, 19, sbTopDown},   {0, 20, sbTopDown},
                         {10, 10, sbTopDown},   {10, 11, sbBottomDown}, {19, 1, sbTopDown},
                         {19, 2, sbBottomDown}, {5, 16, sbBottomDown}, {15, 4, sbTopDown}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.X) + "," + std::to_string(Row.Y));
        EXPECT_EQ(Button->PartAt(Row.X, Row.Y), Row.Part);
    }
}

// A press on the top part clicks once at once and starts the timer at 400 ms. Each tick clicks
// again and sets 100 ms, so two ticks make 3. Dragging onto the bottom part sets Down to
// sbNotDown, and a tick then adds nothing; after the release, ticks do nothing at all. A new press
// on the bottom part starts again at 400.
TEST_F(KXSpinTest, HeldPartRepeatsAfter400ThenEvery100Milliseconds)
{
    auto* Button = new TKxSpinButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(0, 0, 20, 20);
    int Top = 0;
    int Bottom = 0;
    Button->OnTopClick = TNotifyEvent([&](TObject*) { ++Top; });
    Button->OnBottomClick = TNotifyEvent([&](TObject*) { ++Bottom; });

    PressAt(Button, 3, 3);
    const int AtPress = Top;
    ASSERT_NE(Button->RepeatTimer(), nullptr);
    const unsigned FirstInterval = Button->RepeatTimer()->Interval();
    const bool Running = Button->RepeatTimer()->Enabled();
    // TimerExpired is called directly, so the test decides when each tick happens.
    Button->TimerExpired(nullptr);
    const unsigned NextInterval = Button->RepeatTimer()->Interval();
    Button->TimerExpired(nullptr);
    const int WhileHeld = Top;
    Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(17, 17)); // onto the other part
    const TSpinButtonState OverOther = Button->Down();
    Button->TimerExpired(nullptr);
    const int AfterMove = Top;
    Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 3));
    ReleaseAt(Button, 3, 3);
    Button->TimerExpired(nullptr);

    EXPECT_EQ(AtPress, 1);
    EXPECT_EQ(FirstInterval, 400u);
    EXPECT_TRUE(Running);
    EXPECT_EQ(NextInterval, 100u);
    EXPECT_EQ(WhileHeld, 3);
    EXPECT_EQ(OverOther, sbNotDown);
    EXPECT_EQ(AfterMove, 3);
    EXPECT_EQ(Top, 3); // released: the timer's ticks do nothing
    EXPECT_EQ(Bottom, 0);
    EXPECT_EQ(Button->Down(), sbNotDown);

    PressAt(Button, 17, 17);
    EXPECT_EQ(Bottom, 1);
    EXPECT_EQ(Button->RepeatTimer()->Interval(), 400u);
    ReleaseAt(Button, 17, 17);
}

// The pixels (X, 19 - X) lie on the diagonal from bottom-left to top-right and must be the frame
// colour, as must the left and right edges. (1,8) samples the top half's bevel and (18,12) the
// bottom half's. With the top held both read shadow, and with the bottom held both read highlight.
TEST_F(KXSpinTest, DiagonalButtonPaintsTheSplitAndShowsThePressedHalf)
{
    auto* Button = new TKxSpinButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(0, 0, 20, 20);

    const TColor Frame = ColorToRGB(clWindowFrame);
    for (const int X : {1, 5, 10, 15, 18}) {
        SCOPED_TRACE(X);
        EXPECT_EQ(ColorToRGB(PixelOf(Button, X, 19 - X)), Frame); // the diagonal
    }
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 0, 10)), Frame);
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 19, 10)), Frame);
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 1, 8)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 18, 12)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 6, 4)), ColorToRGB(clBlack)); // the up arrow
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 13, 15)), ColorToRGB(clBlack)); // the down arrow

    Button->SetDown(sbTopDown);
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 1, 8)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 18, 12)), ColorToRGB(clBtnShadow));
    Button->SetDown(sbBottomDown);
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 1, 8)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(ColorToRGB(PixelOf(Button, 18, 12)), ColorToRGB(clBtnHighlight));
}

// The default glyphs measure 6 x 6. A 4 x 3 bitmap replaces the up glyph, and nullptr brings the
// default back.
TEST_F(KXSpinTest, GlyphsAreTheSixPixelResourcesUntilReplaced)
{
    auto* Button = new TKxSpinButton(Form.get());
    TBitmap Own;
    Own.SetSize(4, 3);

    const int DefaultWidth = Button->UpGlyph()->Width();
    const int DefaultHeight = Button->DownGlyph()->Height();
    Button->SetUpGlyph(&Own);
    const int OwnWidth = Button->UpGlyph()->Width();
    Button->SetUpGlyph(nullptr);

    EXPECT_EQ(DefaultWidth, 6);
    EXPECT_EQ(DefaultHeight, 6);
    EXPECT_EQ(OwnWidth, 4);
    EXPECT_EQ(Button->UpGlyph()->Width(), 6);
}

// Creates the edit by class name and sets its properties by name through RTTI. ButtonKind is set
// first, and Value after ValueType, so 255 shows as FF and the up-down exists. The loop only
// checks that each property is published.
TEST_F(KXSpinTest, ClassesAndPropertiesAreRegisteredByName)
{
    TComponent* Created = FindClass("TKxSpinEdit")->Create(Form.get());
    auto* Edit = dynamic_cast<TKxSpinEdit*>(Created);
    ASSERT_NE(Edit, nullptr);

    SetEnumProp(Edit, "ButtonKind", "bkStandard");
    SetEnumProp(Edit, "ValueType", "vtHex");
    SetFloatProp(Edit, "Value", 255);
    SetOrdProp(Edit, "EditorEnabled", 0);

    EXPECT_NE(Edit->UpDown(), nullptr);
    EXPECT_EQ(Edit->Text(), "FF");
    EXPECT_FALSE(Edit->EditorEnabled());
    for (const char* Name : {"Alignment", "ArrowKeys", "Decimal", "Increment", "MaxValue",
                             "MinValue", "OnTopClick", "OnBottomClick", "OnChange", "AutoSelect",
                             "MaxLength", "ReadOnly"}) {
        SCOPED_TRACE(Name);
        EXPECT_NE(GetPropInfo(Edit, Name), nullptr);
    }
    ASSERT_NE(FindClass("TKxSpinButton"), nullptr);
    for (const char* Name : {"UpGlyph", "DownGlyph", "FocusControl", "OnTopClick"})
        EXPECT_NE(GetPropInfo(FindClass("TKxSpinButton")->Create(Form.get()), Name), nullptr);
    EXPECT_NE(FindClass("TKxUpDown"), nullptr);
}

// Builds four edits stacked 40 pixels apart: diagonal, standard with a negative value, float with
// its top half held, and disabled. The PNG is written to the folder named by the screenshot
// environment variable, or to the current folder, then loaded back to compare its width with the
// form's client width.
TEST_F(KXSpinTest, RenderBothButtonKindsToPng)
{
    auto* Diagonal = MakeEdit(0, 23);
    Diagonal->SetValue(12);
    auto* Standard = MakeEdit(-30, 30);
    Standard->SetTop(50);
    Standard->SetButtonKind(bkStandard);
    Standard->SetValue(-7);
    auto* Float = MakeEdit(0, 0, vtFloat);
    Float->SetTop(90);
    Float->SetValue(1.5);
    Float->Button()->SetDown(sbTopDown);
    auto* Disabled = MakeEdit(0, 0);
    Disabled->SetTop(130);
    Disabled->SetEnabled(false);

    const char* Dir = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path = AnsiString(Dir && *Dir ? Dir : ".") + "/kx-spin-edits.png";
    ASSERT_TRUE(RenderToPng(Form.get(), Path));
    TBitmap Shot;
    Shot.LoadFromFile(Path);
    EXPECT_EQ(Shot.Width(), Form->ClientWidth());
}
