#pragma once

// The masked edit. Its mask language is pure logic (TEditMaskFormat): parsing a mask, turning
// a plain text into the edit text shown in the box and back, checking typed characters and
// whether every required position is filled; the control only drives it.
//
// Mask characters: 0 required digit, 9 optional digit, # optional digit or sign, L/l required/
// optional letter, A/a alphanumeric, C/c any character, ! optional positions are filled from
// the right (leading blanks), > upper case, < lower case, <> no case change, \ next character
// literal, / and : the date and time separators, _ a blank literal; any other character is a
// literal. Fields after ';': "0" = literals are not part of Text, then the blank character.

#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/System.h"

#include <string>
#include <vector>

class TEditMaskFormat
{
public:
    enum class TSlotKind { Literal, Digit, DigitOrSign, Letter, AlphaNumeric, AnyChar };
    enum class TCaseMode { Keep, Upper, Lower };

    struct TPosition
    {
        TSlotKind Kind = TSlotKind::Literal;
        bool Required = false;
        TCaseMode Case = TCaseMode::Keep;
        char32_t Literal = U' ';
    };

    // DateSeparator and TimeSeparator stand for '/' and ':' in the mask.
    TEditMaskFormat(const AnsiString& EditMask, char32_t DateSeparator, char32_t TimeSeparator);
    // With the separators of FormatSettings.
    explicit TEditMaskFormat(const AnsiString& EditMask);

    bool IsMasked() const { return !FPositions.empty(); }
    // Number of characters of the edit text.
    int Length() const { return static_cast<int>(FPositions.size()); }
    bool SaveLiterals() const { return FSaveLiterals; }
    char32_t BlankChar() const { return FBlankChar; }
    bool Reversed() const { return FReversed; }
    // 0-based.
    const TPosition& Position(int Index) const { return FPositions.at(Index); }
    bool IsLiteral(int Index) const { return Position(Index).Kind == TSlotKind::Literal; }

    // The edit text of an empty box: literals in place, blanks elsewhere.
    AnsiString EmptyEditText() const;
    // A plain text (as assigned to Text) laid into the mask; unfit characters become blanks.
    AnsiString EditTextFromText(const AnsiString& Text) const;
    // Any text laid position by position into the mask (as assigned to EditText).
    AnsiString NormalizeEditText(const AnsiString& EditText) const;
    // The Text of an edit text: blanks read as spaces; without saved literals only the
    // entered positions, with the unfilled ones at the optional end dropped.
    AnsiString TextFromEditText(const AnsiString& EditText) const;

    // The character that position Index takes for a typed Ch (case applied), or 0 when the
    // position refuses it. A blank typed into an optional position gives the blank character.
    char32_t Accept(int Index, char32_t Ch) const;
    // First input position at or after Index / before Index; -1 when there is none.
    int NextInput(int Index) const;
    int PreviousInput(int Index) const;
    // 0-based index of the first required position left blank, -1 when the text is complete.
    int FirstMissing(const AnsiString& EditText) const;

private:
    void Parse(const std::u32string& Mask, char32_t DateSeparator, char32_t TimeSeparator);
    std::u32string Fit(const std::u32string& Text, bool LiteralsInText) const;

    std::vector<TPosition> FPositions;
    bool FSaveLiterals = true;
    bool FReversed = false;
    char32_t FBlankChar = U'_';
};

// Windows-1250 letters: the characters with a case partner, and ß.
bool IsLetterChar(char32_t Ch);

// The error of a masked edit left with a required position blank.
class EDBEditError : public Exception
{
public:
    using Exception::Exception;
};

inline constexpr const char* SMaskEditErr =
    "Invalid input value.  Use escape key to abandon changes";

// An edit whose text follows an edit mask. EditText is what the box shows (literals in place,
// blanks for what is not typed); Text is EditText without the blanks, and without the
// literals when the mask does not save them. Typing fills one position after the other,
// skipping literals; characters a position refuses are not inserted. Without a mask it is
// a plain edit.
class TCustomMaskEdit : public TCustomEdit
{
public:
    explicit TCustomMaskEdit(TComponent* AOwner);
    ~TCustomMaskEdit() override;

    AnsiString EditMask() const { return FEditMask; }
    // Keeps the text: it is laid into the new mask.
    void SetEditMask(const AnsiString& Value);
    bool IsMasked() const { return FMask.IsMasked(); }
    const TEditMaskFormat& MaskFormat() const { return FMask; }
    AnsiString EditText() const { return FText; }
    void SetEditText(const AnsiString& Value);
    // Raises EDBEditError (the cursor on the first blank required position) when the user
    // changed the text and a required position is blank.
    virtual void ValidateEdit();

protected:
    AnsiString GetText() const override;
    void SetTextBuf(const AnsiString& Value) override;
    AnsiString AdjustUserText(const AnsiString& Value) const override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_EXIT, CMExit)
    END_MESSAGE_MAP(TCustomEdit)

private:
    void CMExit(TMessage& Message);
    // Blanks the input positions of the selection; returns the first position.
    int ClearSelection(std::u32string& Chars);
    void TypeChar(char32_t Ch);
    void Erase(bool Backwards);

    AnsiString FEditMask;
    TEditMaskFormat FMask;
};

class TMaskEdit : public TCustomMaskEdit
{
public:
    explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};
