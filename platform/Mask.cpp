/*
 * Converts between a plain value and the text a masked edit shows, and drives a masked edit
 * control with that logic. TEditMaskFormat parses the mask once into one TPosition per character
 * of the edit text; every conversion then works on UTF-32 code points from ToChars, so a string
 * index is also a mask position. TCustomMaskEdit rebuilds its TEditMaskFormat from FEditMask
 * whenever the mask changes. Its key handlers turn typing, Delete and Backspace into TypeChar and
 * Erase, which rebuild the whole edit text and pass it to SetTextByUser. Leaving the control runs
 * ValidateEdit, which may throw.
 */
#include "platform/Mask.h"

#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

namespace {

// Splits the UTF-8 bytes into code points, so one mask position matches one element even for
// multi-byte characters.
std::u32string ToChars(const AnsiString& Text)
{
    std::u32string Chars;
    const std::string& Bytes = Text.StdString();
    std::size_t Offset = 0;
    while (Offset < Bytes.size())
        Chars.push_back(NextUtf8Char(Bytes, Offset));
    return Chars;
}

AnsiString FromChars(const std::u32string& Chars)
{
    std::string Bytes;
    for (const char32_t Ch : Chars)
        AppendUtf8(Bytes, Ch);
    return AnsiString(std::move(Bytes));
}

bool IsDigitChar(char32_t Ch)
{
    return Ch >= U'0' && Ch <= U'9';
}

} // namespace

// A character counts as a letter when case mapping changes it; ß has no single-character upper
// case, so it is listed on its own.
bool IsLetterChar(char32_t Ch)
{
    return UpCaseChar(Ch) != Ch || LowCaseChar(Ch) != Ch || Ch == U'\u00DF';
}

// ---- TEditMaskFormat ----------------------------------------------------------------------

TEditMaskFormat::TEditMaskFormat(const AnsiString& EditMask, char32_t DateSeparator,
                                 char32_t TimeSeparator)
{
    Parse(ToChars(EditMask), DateSeparator, TimeSeparator);
}

TEditMaskFormat::TEditMaskFormat(const AnsiString& EditMask)
    : TEditMaskFormat(EditMask, FormatSettings.DateSeparator, FormatSettings.TimeSeparator)
{
}

void TEditMaskFormat::Parse(const std::u32string& Mask, char32_t DateSeparator,
                            char32_t TimeSeparator)
{
    // The fields are counted from the end: a ';' inside the mask itself must be escaped.
    std::vector<std::size_t> Separators;
    // A backslash skips the next character, so an escaped ';' is never taken as a field separator.
    for (std::size_t i = 0; i < Mask.size(); ++i) {
        if (Mask[i] == U'\\')
            ++i;
        else if (Mask[i] == U';')
            Separators.push_back(i);
    }
    std::size_t MaskEnd = Mask.size();
    // With two or more separators, only the last two start the save and blank fields. For
    // "(999);0;*" the separators are at 5 and 7, so the mask ends at 5, literals are not saved
    // ('0' at 6) and the blank character is '*'.
    if (Separators.size() >= 2) {
        const std::size_t SaveField = Separators[Separators.size() - 2];
        const std::size_t BlankField = Separators.back();
        MaskEnd = SaveField;
        FSaveLiterals = !(SaveField + 1 < BlankField && Mask[SaveField + 1] == U'0');
        // An empty blank field keeps the default '_'.
        if (BlankField + 1 < Mask.size())
            FBlankChar = Mask[BlankField + 1];
    } else if (Separators.size() == 1) {
        MaskEnd = Separators[0];
        FSaveLiterals = !(MaskEnd + 1 < Mask.size() && Mask[MaskEnd + 1] == U'0');
    }

    // A case directive stays in force for every later position until another directive changes it.
    TCaseMode Case = TCaseMode::Keep;
    for (std::size_t i = 0; i < MaskEnd; ++i) {
        const char32_t Ch = Mask[i];
        TPosition Position;
        Position.Case = Case;
        switch (Ch) {
        // Directives produce no position, so they do not count toward Length().
        case U'!':
            FReversed = true;
            continue;
        case U'>':
            Case = TCaseMode::Upper;
            continue;
        case U'<':
            // The pair "<>" resets the case and is consumed as one directive.
            if (i + 1 < MaskEnd && Mask[i + 1] == U'>') {
                Case = TCaseMode::Keep;
                ++i;
            } else {
                Case = TCaseMode::Lower;
            }
            continue;
        case U'\\':
            if (++i >= MaskEnd)
                continue; // a trailing backslash escapes nothing
            Position.Literal = Mask[i];
            break;
        case U'0':
        case U'9':
            Position.Kind = TSlotKind::Digit;
            Position.Required = Ch == U'0';
            break;
        case U'#':
            Position.Kind = TSlotKind::DigitOrSign;
            break;
        case U'L':
        case U'l':
            Position.Kind = TSlotKind::Letter;
            Position.Required = Ch == U'L';
            break;
        case U'A':
        case U'a':
            Position.Kind = TSlotKind::AlphaNumeric;
            Position.Required = Ch == U'A';
            break;
        case U'C':
        case U'c':
            Position.Kind = TSlotKind::AnyChar;
            Position.Required = Ch == U'C';
            break;
        // The separators are fixed when the mask is parsed, so later changes to the locale
        // settings do not affect an existing format.
        case U'/':
            Position.Literal = DateSeparator;
            break;
        case U':':
            Position.Literal = TimeSeparator;
            break;
        case U'_':
            Position.Literal = U' ';
            break;
        default:
            Position.Literal = Ch;
            break;
        }
        FPositions.push_back(Position);
    }
}

char32_t TEditMaskFormat::Accept(int Index, char32_t Ch) const
{
    // Control characters and out-of-range indexes are always refused.
    if (Index < 0 || Index >= Length() || Ch < U' ')
        return 0;
    const TPosition& Slot = FPositions[Index];
    bool Fits = false;
    switch (Slot.Kind) {
    case TSlotKind::Literal:
        return 0;
    case TSlotKind::Digit:
        Fits = IsDigitChar(Ch);
        break;
    case TSlotKind::DigitOrSign:
        Fits = IsDigitChar(Ch) || Ch == U'+' || Ch == U'-';
        break;
    case TSlotKind::Letter:
        Fits = IsLetterChar(Ch);
        break;
    case TSlotKind::AlphaNumeric:
        Fits = IsLetterChar(Ch) || IsDigitChar(Ch);
        break;
    case TSlotKind::AnyChar:
        Fits = true;
        break;
    }
    if (!Fits)
        return Ch == U' ' && !Slot.Required ? FBlankChar : 0;
    if (Slot.Case == TCaseMode::Upper)
        return UpCaseChar(Ch);
    if (Slot.Case == TCaseMode::Lower)
        return LowCaseChar(Ch);
    return Ch;
}

AnsiString TEditMaskFormat::EmptyEditText() const
{
    return FromChars(Fit(std::u32string(), false));
}

// Lays Text into the slots from the left or, when reversed, from the right. With mask "!999" and
// Text "42", slot 2 gets '2', slot 1 gets '4' and slot 0 stays blank, giving "_42".
std::u32string TEditMaskFormat::Fit(const std::u32string& Text, bool LiteralsInText) const
{
    const int Count = Length();
    std::u32string Out(Count, FBlankChar);
    const int TextLength = static_cast<int>(Text.size());
    const int Step = FReversed ? -1 : 1;
    int i = FReversed ? Count - 1 : 0;
    int j = FReversed ? TextLength - 1 : 0;
    for (; i >= 0 && i < Count; i += Step) {
        const TPosition& Slot = FPositions[i];
        const bool HaveChar = j >= 0 && j < TextLength;
        if (Slot.Kind == TSlotKind::Literal) {
            Out[i] = Slot.Literal;
            // A literal takes a text character only when LiteralsInText is set and the character
            // matches it; otherwise the text stays at the same character for the next slot.
            if (LiteralsInText && HaveChar && Text[j] == Slot.Literal)
                j += Step;
            continue;
        }
        if (!HaveChar)
            continue;
        const char32_t Taken = Accept(i, Text[j]);
        if (Taken)
            Out[i] = Taken;
        // A refused character is still consumed, and its slot is left blank.
        j += Step;
    }
    return Out;
}

AnsiString TEditMaskFormat::EditTextFromText(const AnsiString& Text) const
{
    if (!IsMasked())
        return Text;
    return FromChars(Fit(ToChars(Text), FSaveLiterals));
}

AnsiString TEditMaskFormat::NormalizeEditText(const AnsiString& EditText) const
{
    if (!IsMasked())
        return EditText;
    // Unlike Fit, this pairs input and slot by index, so a character typed over a literal position
    // is dropped, not shifted to the next slot.
    const std::u32string In = ToChars(EditText);
    std::u32string Out(Length(), FBlankChar);
    for (int i = 0; i < Length(); ++i) {
        if (IsLiteral(i)) {
            Out[i] = FPositions[i].Literal;
        } else if (i < static_cast<int>(In.size())) {
            const char32_t Taken = Accept(i, In[i]);
            if (Taken)
                Out[i] = Taken;
        }
    }
    return FromChars(Out);
}

AnsiString TEditMaskFormat::TextFromEditText(const AnsiString& EditText) const
{
    if (!IsMasked())
        return EditText;
    const std::u32string Edit = ToChars(NormalizeEditText(EditText));
    std::u32string Out;
    for (int i = 0; i < Length(); ++i) {
        const bool Literal = IsLiteral(i);
        if (Literal && !FSaveLiterals)
            continue;
        // Blanks read as spaces. With "(999);0;_" and edit text "(12_)", the literals are skipped
        // and Out becomes "12 ".
        Out.push_back(!Literal && Edit[i] == FBlankChar ? U' ' : Edit[i]);
    }
    // Trimming then drops the trailing space, giving "12". An all-blank value yields npos and
    // clears Out in both directions.
    if (!FSaveLiterals) {
        // What was left unfilled at the optional end is not part of the value.
        if (FReversed)
            Out.erase(0, std::min(Out.size(), Out.find_first_not_of(U' ')));
        else
            Out.erase(Out.find_last_not_of(U' ') + 1);
    }
    return FromChars(Out);
}

int TEditMaskFormat::NextInput(int Index) const
{
    // A negative Index starts the search at 0.
    for (int i = std::max(Index, 0); i < Length(); ++i)
        if (!IsLiteral(i))
            return i;
    return -1;
}

int TEditMaskFormat::PreviousInput(int Index) const
{
    // Index larger than Length() is clamped, so the search starts at the last position.
    for (int i = std::min(Index, Length()) - 1; i >= 0; --i)
        if (!IsLiteral(i))
            return i;
    return -1;
}

int TEditMaskFormat::FirstMissing(const AnsiString& EditText) const
{
    const std::u32string Edit = ToChars(NormalizeEditText(EditText));
    for (int i = 0; i < Length(); ++i)
        if (FPositions[i].Required && Edit[i] == FBlankChar)
            return i;
    return -1;
}

// ---- TCustomMaskEdit ------------------------------------------------------------------------

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner), FMask("")
{
}

TCustomMaskEdit::~TCustomMaskEdit() = default;

void TCustomMaskEdit::SetEditMask(const AnsiString& Value)
{
    if (Value == FEditMask)
        return;
    // The plain text is read through the old mask before FMask is replaced.
    const AnsiString Plain = GetText();
    FEditMask = Value;
    FMask = TEditMaskFormat(Value);
    // Masked text is limited to the mask length; 0 removes the limit.
    SetMaxLength(FMask.IsMasked() ? FMask.Length() : 0);
    FText = FMask.EditTextFromText(Plain);
    // Changing the mask is not a user change, so ValidateEdit will not complain until the user
    // edits again.
    FModified = false;
    ApplyWidgetText();
    Invalidate();
}

void TCustomMaskEdit::SetEditText(const AnsiString& Value)
{
    const AnsiString Normal = FMask.NormalizeEditText(Value);
    // An unchanged normalized text does not call SetTextBuf again.
    if (Normal == FText)
        return;
    TCustomEdit::SetTextBuf(Normal);
}

AnsiString TCustomMaskEdit::GetText() const
{
    return FMask.IsMasked() ? FMask.TextFromEditText(FText) : FText;
}

void TCustomMaskEdit::SetTextBuf(const AnsiString& Value)
{
    TCustomEdit::SetTextBuf(FMask.IsMasked() ? FMask.EditTextFromText(Value) : Value);
}

AnsiString TCustomMaskEdit::AdjustUserText(const AnsiString& Value) const
{
    // Pasted or cut text is laid position by position into the mask.
    return FMask.IsMasked() ? FMask.NormalizeEditText(Value) : Value;
}

void TCustomMaskEdit::ValidateEdit()
{
    // Only text the user has modified is checked; programmatic text may leave required positions
    // blank.
    if (!FMask.IsMasked() || !Modified())
        return;
    const int Missing = FMask.FirstMissing(FText);
    if (Missing < 0)
        return;
    if (CanFocus())
        SetFocus();
    SetSelStart(Missing);
    // The selection is moved before the throw, so the cursor is already on the missing position
    // when the error is shown.
    throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::CMExit(TMessage& Message)
{
    ValidateEdit();
    // If ValidateEdit throws, the exit message is not passed on.
    TCustomEdit::Dispatch(Message);
}

int TCustomMaskEdit::ClearSelection(std::u32string& Chars)
{
    const int Start = SelStart();
    // The selection end is clamped to the mask length, because Chars holds only that many
    // positions.
    const int End = std::min(Start + SelLength(), FMask.Length());
    for (int i = Start; i < End; ++i)
        if (!FMask.IsLiteral(i))
            Chars[i] = FMask.BlankChar();
    return Start;
}

void TCustomMaskEdit::TypeChar(char32_t Ch)
{
    std::u32string Chars = ToChars(FText);
    // Padding to the mask length lets the index writes below stay in range even when FText is
    // shorter.
    Chars.resize(FMask.Length(), FMask.BlankChar());
    const int Pos = ClearSelection(Chars);
    // Typing the literal that sits at the cursor moves past it without changing any slot.
    if (Pos < FMask.Length() && FMask.IsLiteral(Pos) && FMask.Position(Pos).Literal == Ch) {
        SetTextByUser(FromChars(Chars));
        SetSelStart(Pos + 1); // typing a separator steps over it
        return;
    }
    // Any other character goes to the first input slot at or after the cursor, skipping literals.
    const int Slot = FMask.NextInput(Pos);
    const char32_t Taken = Slot < 0 ? 0 : FMask.Accept(Slot, Ch);
    if (!Taken)
        return;
    Chars[Slot] = Taken;
    SetTextByUser(FromChars(Chars));
    const int Next = FMask.NextInput(Slot + 1);
    // After the last input slot the cursor goes just past it.
    SetSelStart(Next < 0 ? Slot + 1 : Next);
}

void TCustomMaskEdit::Erase(bool Backwards)
{
    std::u32string Chars = ToChars(FText);
    Chars.resize(FMask.Length(), FMask.BlankChar());
    int Pos = SelStart();
    if (SelLength() > 0) {
        Pos = ClearSelection(Chars);
    } else {
        // Backspace blanks the input slot before the cursor and Delete blanks the one at it;
        // literals are skipped in both directions.
        const int Slot = Backwards ? FMask.PreviousInput(Pos) : FMask.NextInput(Pos);
        if (Slot < 0)
            return;
        Chars[Slot] = FMask.BlankChar();
        // Backspace moves the cursor onto the blanked slot; Delete leaves it in place.
        Pos = Backwards ? Slot : Pos;
    }
    SetTextByUser(FromChars(Chars));
    SetSelStart(Pos);
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomEdit::KeyDown(Key, Shift);
    if (!FMask.IsMasked() || Key != VK_DELETE || ReadOnly())
        return;
    Erase(false);
    // Setting Key to 0 keeps the base class from deleting the character itself.
    Key = 0;
}

void TCustomMaskEdit::KeyPress(char& Key)
{
    if (!FMask.IsMasked()) {
        TCustomEdit::KeyPress(Key);
        return;
    }
    // TCustomEdit::KeyPress is skipped so that the base edit does not insert the character itself,
    // while the OnKeyPress handling of TWinControl still runs.
    TWinControl::KeyPress(Key);
    const unsigned char Code = static_cast<unsigned char>(Key);
    if (Code == 0 || (Code < 32 && Code != 8))
        return; // control keys (copy, paste) go to the box
    if (!ReadOnly()) {
        if (Code == 8)
            Erase(true);
        else
            TypeChar(FromWindows1250(std::string(1, Key))[1]);
    }
    Key = 0; // the mask, not the box, decides what is inserted
}

namespace {

// The registration runs once, when the static is initialized; because of &&, TMaskEdit is
// registered only if the first call returns true.
const bool MaskEditRegistered =
    RegisterClass<TCustomMaskEdit, TCustomEdit>([](TProperties<TCustomMaskEdit>& P) {
        P.Add("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask);
    }) &&
    RegisterClass<TMaskEdit, TCustomMaskEdit>();

} // namespace
