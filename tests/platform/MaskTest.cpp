/*
 * Tests the edit-mask format and the masked edit that uses it. The table-driven tests check how a
 * mask string is parsed, how plain text is laid into the mask and read back, which character each
 * position takes, how the caret moves past literals, and which required position is missing. The
 * fixture tests put a TMaskEdit on a shown form and drive it through PressKey, so characters
 * arrive as typed keys. They count OnChange calls to see which edits change the value.
 */
#include "platform/Mask.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives the masks below '-' as date separator and ':' as time separator, so a '/' in a mask shows
// as '-' in the expected edit text.
TEditMaskFormat Format(const char* Mask)
{
    return TEditMaskFormat(Mask, U'-', U':');
}

} // namespace

TEST(TEditMaskFormat, ParsesFieldsAndDirectives)
{
    struct TRow
    {
        const char* Mask;
        const char* Empty;
        bool SaveLiterals;
        bool Reversed;
    };
    // Traced through the first row: '!' sets Reversed, ';1' saves literals and the third field
    // makes the blank a space, giving four spaces, '-', two spaces, '-', two spaces. Escaped ';'
    // and '\' are literals, not field separators. '>', '<' and '<>' take no position, so
    // '>LL<ll<>cc' has six. An unescaped '_' shows as a space. A missing or empty second field
    // leaves literals saved, and a missing third field leaves '_' as the blank.
    const TRow Rows[] = {
        {"!9999/99/99;1; ", "    -  -  ", true, true},
        {"00:00", "__:__", true, false},
        {"000;0;*", "***", false, false},
        {"\\(999\\)_000;1;_", "(___) ___", true, false},
        {"\\;0\\\\;0", ";_\\", false, false},
        {">LL<ll<>cc", "______", true, false},
        {"99;", "__", true, false},
        {"", "", true, false},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Mask);
        const TEditMaskFormat Mask = Format(Row.Mask);
        EXPECT_EQ(Mask.EmptyEditText(), AnsiString(Row.Empty));
        EXPECT_EQ(Mask.SaveLiterals(), Row.SaveLiterals);
        EXPECT_EQ(Mask.Reversed(), Row.Reversed);
    }
}

TEST(TEditMaskFormat, DateSeparatorAndTimeSeparatorComeFromTheCaller)
{
    // Both separators come from the constructor arguments even in blank text, while the space in
    // the mask stays a plain literal space.
    const TEditMaskFormat Mask("99/99 99:99", U'.', U'h');

    EXPECT_EQ(Mask.EmptyEditText(), AnsiString("__.__ __h__"));
}

TEST(TEditMaskFormat, LaysTextIntoTheMaskAndReadsItBack)
{
    struct TRow
    {
        const char* Mask;
        const char* Text;
        const char* EditText;
        const char* TextBack;
    };
    // When literals are not saved, reading back drops the blanks at the unfilled end, so '12___'
    // and '___12' both give '12', but an inner blank reads as a space ('1_3__' gives '1 3'). A '_'
    // that an 'A' position refuses leaves the blank, which reads back as a space, and '<>' turns
    // case changing off.
    const TRow Rows[] = {
        // the date edit's mask: literals saved, blank is a space, filled from the right
        {"!9999/99/99;1; ", "2004-11-23", "2004-11-23", "2004-11-23"},
        {"!9999/99/99;1; ", "", "    -  -  ", "    -  -  "},
        {"!9999/99/99;1; ", "11-23", "    -11-23", "    -11-23"},
        // literals not saved: the text holds only the entered characters
        {"00/00;0;_", "1234", "12-34", "1234"},
        {"99999;0;_", "12", "12___", "12"},
        {"!99999;0;_", "12", "___12", "12"},
        {"99999;0;_", "1 3", "1_3__", "1 3"},
        // unfit characters leave a blank, case directives apply
        {"000;1;_", "1a3", "1_3", "1 3"},
        {">LL<ll", "abCD", "ABcd", "ABcd"},
        {"<>LL", "aB", "aB", "aB"},
        {"LL", "Łź", "Łź", "Łź"},
        {">ll", "żą", "ŻĄ", "ŻĄ"},
        {"#99", "-42", "-42", "-42"},
        {"AAA", "a1_", "a1_", "a1 "},
        {"ccc", "a b", "a b", "a b"},
        // longer text than mask is cut
        {"99;0;_", "12345", "12", "12"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Mask) + " / " + Row.Text);
        const TEditMaskFormat Mask = Format(Row.Mask);
        const AnsiString EditText = Mask.EditTextFromText(Row.Text);
        EXPECT_EQ(EditText, AnsiString(Row.EditText));
        EXPECT_EQ(Mask.TextFromEditText(EditText), AnsiString(Row.TextBack));
    }
}

TEST(TEditMaskFormat, EditTextIsTakenPositionally)
{
    const TEditMaskFormat Mask = Format("00/00;0;_");

    // Characters go to positions by index, not by kind. In '1x/4' the refused 'x' leaves a blank,
    // the '/' meets the literal and shows '-', and the missing fifth position is blank. In
    // '12345678' the '3' falls on the literal and is lost, and everything past five positions is
    // cut.
    EXPECT_EQ(Mask.NormalizeEditText("1x/4"), AnsiString("1_-4_"));
    EXPECT_EQ(Mask.NormalizeEditText("12345678"), AnsiString("12-45"));
}

TEST(TEditMaskFormat, AcceptsTypedCharactersByPositionKind)
{
    // Only mask characters that take a place are counted: '>' and '<' take none, so index 4 is the
    // 'a' after '>', index 5 the 'C' after '<', and the escaped 9 at index 7 is a literal.
    const TEditMaskFormat Mask = Format("0#Ll>a<Cc\\9");
    struct TRow
    {
        int Index;
        char32_t Typed;
        char32_t Taken; // 0 = refused
    };
    // Accept returns the character to store, possibly with its case changed, or 0. A space in the
    // '#' position becomes the blank '_', while 'c' stores the space itself.
    const TRow Rows[] = {
        {0, U'7', U'7'},  {0, U'x', 0},      {0, U' ', 0},        // required digit
        {1, U'+', U'+'},  {1, U'-', U'-'},   {1, U' ', U'_'},     // optional digit or sign
        {2, U'ś', U'ś'},  {2, U'1', 0},      {2, U' ', 0},        // required letter
        {3, U'×', 0},     {3, U'ß', U'ß'},                        // × is no letter, ß is
        {4, U'q', U'Q'},  {4, U'5', U'5'},   {4, U'.', 0},        // upper-cased alphanumeric
        {5, U'Ó', U'ó'},  {5, U'?', U'?'},   {5, U'\t', 0},       // any printable character
        {6, U' ', U' '},                                          // optional any takes a blank
        {7, U'9', 0},                                             // a literal position
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Index);
        EXPECT_EQ(Mask.Accept(Row.Index, Row.Typed), Row.Taken);
    }
}

TEST(TEditMaskFormat, FindsInputPositionsAroundLiterals)
{
    const TEditMaskFormat Mask = Format("(99) 99");

    // PreviousInput looks strictly before the index: from 5, itself an input, it skips the space
    // and ')' to reach 2. Both return -1 when no input is left, as past the end at 7 or before 1,
    // where only '(' remains.
    EXPECT_EQ(Mask.NextInput(0), 1);
    EXPECT_EQ(Mask.NextInput(3), 5);
    EXPECT_EQ(Mask.NextInput(7), -1);
    EXPECT_EQ(Mask.PreviousInput(5), 2);
    EXPECT_EQ(Mask.PreviousInput(1), -1);
}

TEST(TEditMaskFormat, ReportsTheFirstMissingRequiredPosition)
{
    const TEditMaskFormat Mask = Format("99-000;1;_");

    // The '9' positions may stay blank. In the second case the first required position, 3, is
    // filled, so the blank at 4 is reported. Empty text counts as all blank, giving 3. The date
    // mask has no required position, so its blank text passes.
    EXPECT_EQ(Mask.FirstMissing("__-123"), -1);
    EXPECT_EQ(Mask.FirstMissing("12-1_3"), 4);
    EXPECT_EQ(Mask.FirstMissing(""), 3);
    EXPECT_EQ(Format("!9999/99/99;1; ").FirstMissing("    -  -  "), -1);
}

// ---- The masked edit ----------------------------------------------------------------------------

namespace {

class TMaskEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The edit gets the form as owner and parent; the fixture keeps only a raw pointer to it.
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 100);
        Form->Show();
        Edit = new TMaskEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
    }

    void Type(const char* Text)
    {
        const AnsiString Chars(Text);
        // AnsiString indexes from 1. Each character goes through PressKey with key code 0, the way
        // a typed character arrives.
        for (int i = 1; i <= Chars.Length(); ++i)
            PressKey(Edit, 0, TShiftState(), AnsiString(Chars[i]));
    }

    std::unique_ptr<TForm> Form;
    TMaskEdit* Edit = nullptr;
    int Changes = 0;
};

} // namespace

TEST_F(TMaskEditTest, TypingFillsPositionsAndSkipsLiterals)
{
    Edit->SetEditMask("!9999/99/99;1; ");
    Edit->SetFocus();
    Edit->SetSelStart(0);

    // The refused 'x' and the '-' typed at a literal change nothing. The digits fill left to right
    // even though the mask is reversed.
    Type("2004x11-2");
    Type("3");

    EXPECT_EQ(Edit->EditText(), AnsiString("2004-11-23"));
    EXPECT_EQ(Edit->Text(), AnsiString("2004-11-23"));
    EXPECT_TRUE(Edit->Modified());
    EXPECT_EQ(Changes, 8); // one per accepted digit, none for the refused x or a separator
}

TEST_F(TMaskEditTest, BackspaceAndDeleteBlankPositionsAcrossLiterals)
{
    Edit->SetEditMask("00:00;1;_");
    Edit->SetText("12:34");
    Edit->SetFocus();
    Edit->SetSelStart(3);

    // From 3, just before '3', Backspace passes the ':' at 2 and blanks the '2' at 1, leaving the
    // caret there. Delete from 2, on the ':', blanks the '3' at 3.
    PressKey(Edit, VK_BACK, TShiftState(), "\b");
    const int AfterBackspace = Edit->SelStart();
    Edit->SetSelStart(2);
    PressKey(Edit, VK_DELETE);

    EXPECT_EQ(AfterBackspace, 1);
    EXPECT_EQ(Edit->EditText(), AnsiString("1_:_4"));
}

TEST_F(TMaskEditTest, TextFollowsTheMaskAndAMaskChangeKeepsTheValue)
{
    Edit->SetEditMask("000-000;0;_");
    Edit->SetText("123456");
    const AnsiString Shown = Edit->EditText();
    // Dropping the mask keeps the value as read through it, without the '-' that only the edit
    // text held.
    Edit->SetEditMask("");

    EXPECT_EQ(Shown, AnsiString("123-456"));
    EXPECT_EQ(Edit->Text(), AnsiString("123456"));
    EXPECT_FALSE(Edit->IsMasked());
}

TEST_F(TMaskEditTest, SettingTheTextItHasChangesNothing)
{
    // Its text is read through the mask; the edit text kept for the widget holds the literals.
    Edit->SetEditMask("000-000;0;_");
    Edit->SetText("123456");
    Edit->SetSelStart(2);
    const int Before = Changes;

    Edit->SetText("123456");

    EXPECT_EQ(Changes, Before);
    EXPECT_EQ(Edit->SelStart(), 2); // text set by code would put the caret at the start
    Edit->SetText("654321");
    EXPECT_EQ(Changes, Before + 1);
}

TEST_F(TMaskEditTest, ValidationNamesTheMissingPositionOnlyAfterUserChanges)
{
    Edit->SetEditMask("00-000;1;_");
    Edit->SetText("12-3");
    EXPECT_NO_THROW(Edit->ValidateEdit()); // set by code: not the user's fault

    Edit->SetFocus();
    Edit->SetSelStart(0);
    // Typing replaces '1' with '9', which is a user change. The blanks at 4 and 5 now fail
    // validation, and the caret is put on the first of them.
    Type("9");
    try {
        Edit->ValidateEdit();
        FAIL() << "no error";
    } catch (const EDBEditError& Error) {
        EXPECT_EQ(Error.Message(), AnsiString("Invalid input value.  Use escape key to abandon changes"));
    }
    EXPECT_EQ(Edit->SelStart(), 4);
}
