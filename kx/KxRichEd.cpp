/*
 * Implements a rich edit control on top of TRichMemo, along with the objects that expose its
 * formatting and text. TKxTextAttributes and TKxParaAttributes keep no format of their own: each
 * getter reads a TRtfCharFormat or TRtfParaFormat from the edit, and each setter sends one back,
 * converting points to twentieths of a point on the way. TRichEditStrings presents paragraphs as
 * lines and moves the whole text through streams and files, choosing rich or plain form, a
 * converter and a character encoding. The edit adds selection helpers, a chunked, optionally
 * case-folded search driven by the find and replace dialogs, link clicks, clipboard saving on
 * destruction, and plain/rich switching by a round trip through a stream.
 */
#include "kx/KxRichEd.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

Byte RichEditVersion = 3;
// Bytes handed to a converter per call when loading or saving; a value below 1 is used as 1.
int RichEditStreamChunk = 2048;

namespace {

// One file extension's converter class and stream form; WithFileFormat picks the first entry whose
// Extension equals a file's lowercased extension without its dot.
struct TConversionFormat
{
    TConversionClass Class;
    AnsiString Extension;
    // Selects sfPlainText rather than sfRichText for files of this extension.
    bool PlainText = false;
};

// Newest registrations first, then "txt" and "rtf".
std::vector<TConversionFormat>& ConversionFormats()
{
    // Built on the first call. RegisterConversionFormat inserts at the front, so a later
    // registration for an extension already listed wins over earlier ones and over these two
    // entries.
    static std::vector<TConversionFormat> Formats{
        {ConversionClassOf<TConversion>(), "txt", true},
        {ConversionClassOf<TConversion>(), "rtf", false},
    };
    return Formats;
}

// A message with only Msg set, used to ask CanEdit whether a replacement is allowed.
TMessage EditMessage(Cardinal Msg)
{
    TMessage Message;
    Message.Msg = Msg;
    return Message;
}

constexpr const char* SFailedToLoadStream = "Failed to Load Stream";
constexpr const char* SFailedToSaveStream = "Failed to Save Stream";

// The characters of Text (a paragraph break one character), upper-cased when Fold.
std::u32string Characters(const AnsiString& Text, bool Fold)
{
    std::u32string Result;
    const std::string& Bytes = Text.StdString();
    for (std::size_t Offset = 0; Offset < Bytes.size();) {
        const char32_t Ch = NextUtf8Char(Bytes, Offset);
        // An LF directly after a CR is skipped, so "a\r\nb" yields three characters; an LF
        // standing alone is kept.
        if (Ch == U'\n' && !Result.empty() && Result.back() == U'\r')
            continue;
        Result.push_back(Fold ? UpCaseChar(Ch) : Ch);
    }
    return Result;
}

// Letters, digits and the underscore make words; anything else parts them.
bool IsWordChar(char32_t Ch)
{
    // Any character whose upper and lower case forms differ counts as a letter, so letters outside
    // ASCII join words too; spaces and punctuation do not.
    return (Ch >= U'0' && Ch <= U'9') || Ch == U'_' || UpCaseChar(Ch) != LowCaseChar(Ch)
           || (Ch >= U'A' && Ch <= U'Z') || (Ch >= U'a' && Ch <= U'z');
}

std::uint32_t ColorToRgbValue(TColor Color)
{
    // Only the low 24 bits of the converted value are kept.
    return std::uint32_t(ColorToRGB(Color)) & 0xFFFFFF;
}

} // namespace

// ---- TKxTextAttributes --------------------------------------------------------------------

TKxTextAttributes::TKxTextAttributes(TKxCustomRichEdit* RichEdit, TKxAttributeType AttributeType)
    : FRichEdit(RichEdit), FType(AttributeType)
{
}

TRtfCharFormat TKxTextAttributes::Get(unsigned* Consistent) const
{
    // Default text maps to rsDefault, selected text to rsSelection and every other type to rsWord;
    // Apply uses the same mapping, so one object's getters and setters address the same text.
    const TRichScope Scope = FType == atDefaultText ? rsDefault
                             : FType == atSelected  ? rsSelection
                                                    : rsWord;
    // Assign and ConsistentAttributes pass Consistent and read it back as a mask of rcm bits.
    return FRichEdit->CharFormat(Scope, Consistent);
}

void TKxTextAttributes::Apply(const TRtfCharFormat& Format, unsigned Mask)
{
    const TRichScope Scope = FType == atDefaultText ? rsDefault
                             : FType == atSelected  ? rsSelection
                                                    : rsWord;
    FRichEdit->SetCharFormat(Scope, Format, Mask);
}

void TKxTextAttributes::AssignFont(TFont* Font)
{
    TRtfCharFormat Format;
    // Pitch codes are 2 variable, 1 fixed and 0 default, the same as Pitch and SetPitch use; the
    // pitch has no rcm bit of its own and is sent under rcmFace.
    Format.Pitch = Font->Pitch() == fpVariable ? 2 : Font->Pitch() == fpFixed ? 1 : 0;
    // Points to twentieths of a point: a 10-point font is sent as 200.
    Format.Size = Font->Size() * 20;
    const TFontStyles Style = Font->Style();
    Format.Bold = Style.Contains(fsBold);
    Format.Italic = Style.Contains(fsItalic);
    Format.Underline = Style.Contains(fsUnderline) ? 1 : 0;
    Format.StrikeOut = Style.Contains(fsStrikeOut);
    // Face names are cut to their first 31 characters.
    Format.Face = Font->Name().SubString(1, 31).StdString();
    // Window text color and clDefault both become automatic color, sent as 0 with AutoColor set,
    // instead of a fixed RGB value.
    Format.AutoColor = Font->Color() == clWindowText || Font->Color() == clDefault;
    Format.Color = Format.AutoColor ? 0 : ColorToRgbValue(Font->Color());
    Format.Charset = Font->Charset();
    // Only the masked fields are applied; back color, offset, protection and the like keep their
    // current values in the scope.
    Apply(Format, rcmSize | rcmColor | rcmFace | rcmBold | rcmItalic | rcmUnderline
                      | rcmStrikeOut | rcmCharset);
}

void TKxTextAttributes::Assign(TPersistent* Source)
{
    if (auto* Font = dynamic_cast<TFont*>(Source)) {
        AssignFont(Font);
    } else if (auto* Other = dynamic_cast<TKxTextAttributes*>(Source)) {
        // Starts with every bit. Get narrows it to what the source's scope holds uniformly, so
        // only those attributes are copied and mixed ones stay as they are here.
        unsigned Consistent = rcmAll;
        const TRtfCharFormat Format = Other->Get(&Consistent);
        Apply(Format, Consistent);
    } else {
        TPersistent::Assign(Source);
    }
}

void TKxTextAttributes::AssignTo(TPersistent* Dest)
{
    auto* Font = dynamic_cast<TFont*>(Dest);
    if (!Font) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Each getter reads the format again, and the font receives one property at a time.
    Font->SetColor(Color());
    Font->SetName(Name());
    Font->SetCharset(Charset());
    Font->SetStyle(Style());
    Font->SetSize(Size());
    Font->SetPitch(Pitch());
}

void TKxTextAttributes::SetCharset(int Value)
{
    TRtfCharFormat Format;
    // Out-of-range values are pinned: 300 is sent as 255, and -1 as 0.
    Format.Charset = std::clamp(Value, 0, 255);
    Apply(Format, rcmCharset);
}

TColor TKxTextAttributes::Color() const
{
    const TRtfCharFormat Format = Get();
    // Automatic color reads back as clWindowText, so SetColor(clDefault) followed by Color gives
    // clWindowText.
    return Format.AutoColor ? clWindowText : TColor(Format.Color);
}

void TKxTextAttributes::SetColor(TColor Value)
{
    TRtfCharFormat Format;
    Format.AutoColor = Value == clWindowText || Value == clDefault;
    Format.Color = Format.AutoColor ? 0 : ColorToRgbValue(Value);
    Apply(Format, rcmColor);
}

TColor TKxTextAttributes::BackColor() const
{
    const TRtfCharFormat Format = Get();
    // Automatic back color reads back as clWindow, the counterpart of SetBackColor's test.
    return Format.AutoBackColor ? clWindow : TColor(Format.BackColor);
}

void TKxTextAttributes::SetBackColor(TColor Value)
{
    TRtfCharFormat Format;
    Format.AutoBackColor = Value == clWindow || Value == clDefault;
    Format.BackColor = Format.AutoBackColor ? 0 : ColorToRgbValue(Value);
    Apply(Format, rcmBackColor);
}

void TKxTextAttributes::SetName(const AnsiString& Value)
{
    // Starts from the current format so that the pitch, which goes under rcmFace with the name, is
    // sent back unchanged.
    TRtfCharFormat Format = Get();
    Format.Face = Value.SubString(1, 31).StdString();
    Apply(Format, rcmFace);
}

TFontStyles TKxTextAttributes::Style() const
{
    const TRtfCharFormat Format = Get();
    TFontStyles Result;
    if (Format.Bold)
        Result << fsBold;
    if (Format.Italic)
        Result << fsItalic;
    // Any nonzero underline code counts as fsUnderline.
    if (Format.Underline != 0)
        Result << fsUnderline;
    if (Format.StrikeOut)
        Result << fsStrikeOut;
    return Result;
}

void TKxTextAttributes::SetStyle(const TFontStyles& Value)
{
    TRtfCharFormat Format;
    Format.Bold = Value.Contains(fsBold);
    Format.Italic = Value.Contains(fsItalic);
    Format.Underline = Value.Contains(fsUnderline) ? 1 : 0;
    Format.StrikeOut = Value.Contains(fsStrikeOut);
    Apply(Format, rcmBold | rcmItalic | rcmUnderline | rcmStrikeOut);
}

TUnderlineType TKxTextAttributes::UnderlineType() const
{
    // The stored underline code is cast straight to TUnderlineType; Style reads 0 as no underline.
    return TUnderlineType(Get().Underline);
}

void TKxTextAttributes::SetUnderlineType(TUnderlineType Value)
{
    TRtfCharFormat Format;
    Format.Underline = int(Value);
    // Sent with rcmUnderlineType as well as rcmUnderline; SetStyle and AssignFont send only
    // rcmUnderline.
    Apply(Format, rcmUnderline | rcmUnderlineType);
}

void TKxTextAttributes::SetOffset(int Value)
{
    TRtfCharFormat Format;
    // Points to twentieths: an offset of 3 is sent as 60, and a negative offset keeps its sign.
    Format.Offset = Value * 20;
    Apply(Format, rcmOffset);
}

void TKxTextAttributes::SetSize(int Value)
{
    TRtfCharFormat Format;
    Format.Size = Value * 20;
    Apply(Format, rcmSize);
}

int TKxTextAttributes::Height() const
{
    // Points to pixels at the screen's resolution: a 12-point size at 96 pixels per inch gives 16.
    return MulDiv(Size(), FRichEdit->ScreenPixelsPerInch(), 72);
}

void TKxTextAttributes::SetHeight(int Value)
{
    // The inverse, rounded by MulDiv: 16 pixels at 96 per inch sets 12 points.
    SetSize(MulDiv(Value, 72, FRichEdit->ScreenPixelsPerInch()));
}

TFontPitch TKxTextAttributes::Pitch() const
{
    const int Pitch = Get().Pitch;
    return Pitch == 1 ? fpFixed : Pitch == 2 ? fpVariable : fpDefault;
}

// The pitch travels with the face name, which is sent again unchanged.
void TKxTextAttributes::SetPitch(TFontPitch Value)
{
    TRtfCharFormat Format = Get();
    Format.Pitch = Value == fpFixed ? 1 : Value == fpVariable ? 2 : 0;
    Apply(Format, rcmFace);
}

void TKxTextAttributes::SetProtected(bool Value)
{
    TRtfCharFormat Format;
    Format.Protected = Value;
    Apply(Format, rcmProtected);
}

void TKxTextAttributes::SetLink(bool Value)
{
    // A link made by hand points at its own text.
    TRtfCharFormat Format;
    if (Value) {
        const AnsiString Target = FRichEdit->SelText();
        // An empty selection gives a single space rather than an empty target. When Value is
        // false, the record's default Link is applied under rcmLink.
        Format.Link = Target.IsEmpty() ? std::string(1, ' ') : Target.StdString();
    }
    Apply(Format, rcmLink);
}

void TKxTextAttributes::SetHidden(bool Value)
{
    TRtfCharFormat Format;
    Format.Hidden = Value;
    Apply(Format, rcmHidden);
}

void TKxTextAttributes::SetSubscriptStyle(TSubscriptStyle Value)
{
    TRtfCharFormat Format;
    Format.Subscript = int(Value);
    Apply(Format, rcmSubscript);
}

void TKxTextAttributes::SetDisabled(bool Value)
{
    TRtfCharFormat Format;
    Format.Disabled = Value;
    Apply(Format, rcmDisabled);
}

void TKxTextAttributes::SetRevAuthorIndex(int Value)
{
    TRtfCharFormat Format;
    Format.RevAuthor = std::clamp(Value, 0, 255); // a byte in the format record
    Apply(Format, rcmRevAuthor);
}

TKxConsistentAttributes TKxTextAttributes::ConsistentAttributes() const
{
    TKxConsistentAttributes Result;
    // Default text reports no consistent attributes at all.
    if (FType == atDefaultText)
        return Result;
    unsigned Mask = 0;
    Get(&Mask);
    // caWeight shares rcmBold with caBold, so both are reported together or not at all.
    const std::pair<unsigned, TKxConsistentAttribute> Map[] = {
        {rcmBold, caBold}, {rcmColor, caColor}, {rcmFace, caFace}, {rcmItalic, caItalic},
        {rcmSize, caSize}, {rcmStrikeOut, caStrikeOut}, {rcmUnderline, caUnderline},
        {rcmProtected, caProtected}, {rcmOffset, caOffset}, {rcmHidden, caHidden},
        {rcmLink, caLink}, {rcmBackColor, caBackColor}, {rcmBold, caWeight},
        {rcmSubscript, caSubscript}, {rcmDisabled, caDisabled}, {rcmRevAuthor, caRevAuthor}};
    for (const auto& [Bit, Attribute] : Map)
        if (Mask & Bit)
            Result << Attribute;
    return Result;
}

// ---- TKxParaAttributes --------------------------------------------------------------------

TRtfParaFormat TKxParaAttributes::Get() const
{
    // Every paragraph setter reads the whole record here and sends it back whole, with no mask, so
    // fields it does not touch keep their values.
    return FRichEdit->ParaFormat();
}

void TKxParaAttributes::Apply(const TRtfParaFormat& Format)
{
    FRichEdit->SetParaFormat(Format);
}

void TKxParaAttributes::Assign(TPersistent* Source)
{
    // Sends the other object's whole paragraph record to this edit.
    if (auto* Other = dynamic_cast<TKxParaAttributes*>(Source))
        Apply(Other->Get());
    else
        TPersistent::Assign(Source);
}

TParaAlignment TKxParaAttributes::Alignment() const
{
    const int Alignment = Get().Alignment;
    // Stored alignment is one-based: 1 gives the enum's first value and 3 its third; 0, or
    // anything above 4, reads as paLeftJustify.
    return Alignment >= 1 && Alignment <= 4 ? TParaAlignment(Alignment - 1) : paLeftJustify;
}

void TKxParaAttributes::SetAlignment(TParaAlignment Value)
{
    TRtfParaFormat Format = Get();
    // Stores the enum value plus one, the reverse of Alignment.
    Format.Alignment = int(Value) + 1;
    Apply(Format);
}

void TKxParaAttributes::SetNumbering(TKxNumbering Value)
{
    // Turning numbering off sets LeftIndent to 0. Turning it on raises a LeftIndent below 10 to 10
    // and keeps a larger one.
    if (Value == nsNone)
        SetLeftIndent(0);
    else if (LeftIndent() < 10)
        SetLeftIndent(10);
    // Read again after SetLeftIndent has applied its own record; an older copy would send the
    // previous indents back.
    TRtfParaFormat Format = Get();
    Format.Numbering = int(Value);
    Apply(Format);
}

void TKxParaAttributes::SetNumberingStyle(TKxNumberingStyle Value)
{
    TRtfParaFormat Format = Get();
    Format.NumberingStyle = int(Value);
    Apply(Format);
}

void TKxParaAttributes::SetNumberingTab(int Value)
{
    TRtfParaFormat Format = Get();
    // Points to twentieths: 18 becomes 360.
    Format.NumberingTab = Value * 20;
    Apply(Format);
}

// The model keeps RTF's indents: LeftIndent for the following lines, FirstIndent of the first
// line relative to them. The properties are the first line's start and the offset of the rest.
int TKxParaAttributes::FirstIndent() const
{
    const TRtfParaFormat Format = Get();
    // With LeftIndent 300 and FirstIndent -100 stored, the first line starts at (300 - 100) / 20 =
    // 10 points.
    return (Format.LeftIndent + Format.FirstIndent) / 20;
}

void TKxParaAttributes::SetFirstIndent(int Value)
{
    TRtfParaFormat Format = Get();
    // The stored gap between the first line and the rest is kept and only LeftIndent moves, so the
    // first line lands at Value points and LeftIndent() reads as before.
    const int Offset = -Format.FirstIndent;
    Format.LeftIndent = Value * 20 + Offset;
    Apply(Format);
}

int TKxParaAttributes::LeftIndent() const
{
    // Minus the stored FirstIndent: -100 reads as 5 points.
    return -Get().FirstIndent / 20;
}

void TKxParaAttributes::SetLeftIndent(int Value)
{
    TRtfParaFormat Format = Get();
    // The first line's start stays put. With Start 200 and Value 5, FirstIndent becomes -100 and
    // LeftIndent 300, so FirstIndent() still reads 10.
    const int Start = Format.LeftIndent + Format.FirstIndent;
    Format.FirstIndent = -Value * 20;
    Format.LeftIndent = Start + Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetRightIndent(int Value)
{
    TRtfParaFormat Format = Get();
    Format.RightIndent = Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetSpaceBefore(int Value)
{
    TRtfParaFormat Format = Get();
    Format.SpaceBefore = Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetSpaceAfter(int Value)
{
    TRtfParaFormat Format = Get();
    Format.SpaceAfter = Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetLineSpacing(int Value)
{
    TRtfParaFormat Format = Get();
    Format.LineSpacing = Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetLineSpacingRule(TLineSpacingRule Value)
{
    TRtfParaFormat Format = Get();
    Format.LineSpacingRule = int(Value);
    Apply(Format);
}

int TKxParaAttributes::Tab(int Index) const
{
    const TRtfParaFormat Format = Get();
    // An index outside the stored stops reads as 0.
    return Index >= 0 && Index < int(Format.Tabs.size()) ? Format.Tabs[std::size_t(Index)] / 20
                                                           : 0;
}

void TKxParaAttributes::SetTab(int Index, int Value)
{
    // At most 32 stops, at indexes 0 to 31; any other index is ignored.
    if (Index < 0 || Index > 31)
        return;
    TRtfParaFormat Format = Get();
    if (Index >= int(Format.Tabs.size()))
        Format.Tabs.resize(std::size_t(Index) + 1, 0);
    Format.Tabs[std::size_t(Index)] = Value * 20;
    Apply(Format);
}

void TKxParaAttributes::SetTabCount(int Value)
{
    TRtfParaFormat Format = Get();
    // Clamped to 0..32. Growing adds zero stops; shrinking drops the last ones.
    Format.Tabs.resize(std::size_t(std::clamp(Value, 0, 32)), 0);
    Apply(Format);
}

void TKxParaAttributes::SetHeadingStyle(THeadingStyle Value)
{
    TRtfParaFormat Format = Get();
    Format.HeadingStyle = std::clamp(Value, -32768, 32767); // a 16-bit word in the record
    Apply(Format);
}

TParaTableStyle TKxParaAttributes::TableStyle() const
{
    const int Style = Get().TableStyle;
    // Stored codes 0..3 map straight to the enum; any other value reads as tsNone.
    return Style >= 0 && Style <= 3 ? TParaTableStyle(Style) : TParaTableStyle::tsNone;
}

void TKxParaAttributes::SetTableStyle(TParaTableStyle Value)
{
    TRtfParaFormat Format = Get();
    Format.TableStyle = int(Value);
    Apply(Format);
}

// ---- TOEMConversion -----------------------------------------------------------------------

int TOEMConversion::ConvertReadStream(TStream* Stream, char* Buffer, int BufSize)
{
    // A scratch buffer of the requested size; a negative request gives an empty buffer.
    std::string Oem(std::size_t(std::max(BufSize, 0)), '\0');
    const int Count = TConversion::ConvertReadStream(Stream, Oem.data(), BufSize);
    // Zero or a negative result is passed on untouched, leaving Buffer as it was.
    if (Count <= 0)
        return Count;
    Oem.resize(std::size_t(Count));
    std::string Ansi;
    TryToWindows1250(OemToChar(Oem), Ansi); // one byte for each byte: 852 and 1250 share
    // No more than Count bytes go back into Buffer, and Count, the number of raw bytes read, is
    // the result.
    std::copy_n(Ansi.data(), std::min<std::size_t>(Ansi.size(), std::size_t(Count)), Buffer);
    return Count;
}

int TOEMConversion::ConvertWriteStream(TStream* Stream, const char* Buffer, int BufSize)
{
    const std::string Oem = CharToOem(FromWindows1250(std::string_view(Buffer,
                                                                       std::size_t(BufSize))));
    // Returns what the base wrote of the converted bytes. Because conversion keeps one byte for
    // each byte, SaveToStream can compare the result with the length it passed.
    return TConversion::ConvertWriteStream(Stream, Oem.data(), int(Oem.size()));
}

// ---- TRichEditStrings ---------------------------------------------------------------------

TRichEditStrings::TRichEditStrings(TKxCustomRichEdit* RichEdit) : FRichEdit(RichEdit) {}

TRichEditStrings::~TRichEditStrings() = default;

int TRichEditStrings::GetCount() const
{
    const int Count = FRichEdit->ParagraphCount();
    // An empty paragraph after the last break is not a line: "a\rb\r" holds three paragraphs but
    // counts as two lines.
    return Count > 0 && FRichEdit->ParagraphLength(Count - 1) == 0 ? Count - 1 : Count;
}

AnsiString TRichEditStrings::Get(int Index) const
{
    const int Start = FRichEdit->ParagraphStart(Index);
    // A negative start marks an index with no paragraph, which reads as an empty string.
    if (Start < 0)
        return "";
    return FRichEdit->TextRange(Start, Start + FRichEdit->ParagraphLength(Index));
}

// Replaces Start..End with Text as Lines does: not undoable, and the inserted text is not
// selected.
void TRichEditStrings::ReplaceLines(int Start, int End, const AnsiString& Text)
{
    // The range is selected first because ReplaceSelection works on the selection.
    FRichEdit->SetSelection(Start, End, false);
    // FLinesUpdating is set only around the replacement and is cleared on both the normal and the
    // exception path.
    FRichEdit->FLinesUpdating = true;
    try {
        FRichEdit->ReplaceSelection(Text, false);
    } catch (...) {
        FRichEdit->FLinesUpdating = false;
        throw;
    }
    FRichEdit->FLinesUpdating = false;
}

void TRichEditStrings::Put(int Index, const AnsiString& S)
{
    const int Start = FRichEdit->ParagraphStart(Index);
    if (Start < 0)
        return;
    ReplaceLines(Start, Start + FRichEdit->ParagraphLength(Index), S);
}

void TRichEditStrings::Insert(int Index, const AnsiString& S)
{
    if (Index < 0)
        return;
    // At an existing paragraph, the line goes in front of it with its own break. Past the end, it
    // goes after the last paragraph's text with the break before it.
    int Start = FRichEdit->ParagraphStart(Index);
    AnsiString Text;
    if (Start >= 0) {
        Text = S + "\r";
    } else {
        Start = FRichEdit->ParagraphStart(Index - 1);
        const int Length = FRichEdit->ParagraphLength(Index - 1);
        // Nothing is inserted when paragraph Index - 1 is missing or empty. For the text "a",
        // Insert(1, "b") adds "\rb" at 1, giving "a\rb".
        if (Start < 0 || Length == 0)
            return;
        Start += Length;
        Text = "\r" + S;
    }
    ReplaceLines(Start, Start, Text);
}

void TRichEditStrings::Delete(int Index)
{
    const int Start = FRichEdit->ParagraphStart(Index);
    if (Start < 0)
        return;
    const int Next = FRichEdit->ParagraphStart(Index + 1);
    // Removes up to the next paragraph's start, taking the line's break with it; the last
    // paragraph has no next one, so only its text goes.
    ReplaceLines(Start, Next >= 0 ? Next : Start + FRichEdit->ParagraphLength(Index), "");
}

void TRichEditStrings::Clear()
{
    // Goes through the edit's own Clear, which also closes objects and resets Modified.
    FRichEdit->Clear();
}

void TRichEditStrings::SetTextStr(const AnsiString& Value)
{
    const bool Notify = FRichEdit->ChangeNotifications();
    // The base splits Value and adds it line by line; change notifications stay off for that and
    // are restored even when it throws.
    FRichEdit->SetChangeNotifications(false);
    try {
        TStrings::SetTextStr(Value);
    } catch (...) {
        FRichEdit->SetChangeNotifications(Notify);
        throw;
    }
    FRichEdit->SetChangeNotifications(Notify);
}

// The lines an update changes are laid out and reported once, when it ends.
void TRichEditStrings::SetUpdateState(bool Updating)
{
    if (Updating) {
        // The edit groups the changes until the matching end call; the repaint follows only at the
        // end.
        FRichEdit->BeginEditGroup();
        return;
    }
    FRichEdit->EndEditGroup();
    FRichEdit->Invalidate();
}

void TRichEditStrings::AddStrings(TStrings* Strings)
{
    // The selection moves with every added line, so the handler is muted for the run and put back
    // on both paths.
    const TNotifyEvent Kept = FRichEdit->OnSelectionChange;
    FRichEdit->OnSelectionChange = TNotifyEvent();
    try {
        TStrings::AddStrings(Strings);
    } catch (...) {
        FRichEdit->OnSelectionChange = Kept;
        throw;
    }
    FRichEdit->OnSelectionChange = Kept;
}

bool TRichEditStrings::PlainType(bool /*Saving*/) const
{
    // Saving makes no difference here: sfPlainText is always plain, sfRichText never is, and
    // sfDefault follows the edit's PlainText.
    return FFormat == sfPlainText || (FFormat == sfDefault && FRichEdit->PlainText());
}

// One load in one form; false when the bytes do not load in it or the converter failed.
bool TRichEditStrings::StreamIn(TStream* Stream, TConversion* Converter, bool Plain)
{
    std::string Bytes;
    try {
        const int Chunk = std::max(1, RichEditStreamChunk);
        std::string Block(std::size_t(Chunk), '\0');
        bool CarriedCr = false; // a CR that ended a chunk: the next chunk decides its LF
        for (;;) {
            const int Count = Converter->ConvertReadStream(Stream, Block.data(), Chunk);
            if (Count <= 0)
                break;
            // UTF-16 holds zero bytes beside each CR and LF: its breaks are read after
            // decoding, as every other text's are.
            if (!Plain || FMode.Contains(smUnicode)) {
                // Rich text and UTF-16 go through as raw bytes; only plain single-byte text has
                // its breaks normalised below.
                Bytes.append(Block.data(), std::size_t(Count));
                continue;
            }
            std::string_view Read(Block.data(), std::size_t(Count));
            // The CR held back from the previous chunk becomes a break, and an LF opening this
            // chunk belonged to it and is dropped: chunks "a\r" and "\nb" give "a\r\nb", not two
            // breaks.
            if (CarriedCr) {
                Bytes += "\r\n";
                if (Read.front() == '\n')
                    Read.remove_prefix(1);
                CarriedCr = false;
            }
            // A CR ending the chunk is held back, since the LF that may pair with it is in the
            // next chunk.
            if (!Read.empty() && Read.back() == '\r') {
                Read.remove_suffix(1);
                CarriedCr = true;
            }
            for (std::size_t i = 0; i < Read.size(); ++i) {
                // Each CR, LF and CR LF becomes one CR LF: "a\nb\rc" gives "a\r\nb\r\nc".
                if (Read[i] == '\r' || Read[i] == '\n') {
                    Bytes += "\r\n";
                    if (Read[i] == '\r' && i + 1 < Read.size() && Read[i + 1] == '\n')
                        ++i;
                } else {
                    Bytes += Read[i];
                }
            }
        }
        // A CR held back at the end of the stream still ends a line.
        if (CarriedCr)
            Bytes += "\r\n";
    } catch (const Exception&) {
        // A converter exception fails this attempt before the edit has been touched.
        return false;
    }

    const bool Whole = !FMode.Contains(smSelection);
    // A whole load replaces the text. In selection mode the text is kept and the loaded part goes
    // in at the selection.
    if (Whole)
        FRichEdit->ClearText();
    if (!Plain) {
        TRtfDocument Document;
        // Bytes that do not read as RTF fail here, which lets LoadFromStream try them as plain
        // text.
        if (!ReadRtf(Bytes, Document))
            return false;
        FRichEdit->InsertDocument(Document, !Whole); // into the selection: as a paste
        // A whole load leaves the edit unmodified; a selection load keeps what Modified reports
        // after the insert.
        FRichEdit->SetModified(FRichEdit->Modified() && !Whole); // a whole text set by code
        return true;
    }
    AnsiString Text;
    if (FMode.Contains(smUnicode)) {
        std::string Utf8;
        // Little-endian UTF-16: each pair of bytes is one code unit, low byte first, and an odd
        // last byte is ignored.
        for (std::size_t i = 0; i + 1 < Bytes.size(); i += 2) {
            char32_t Unit = char32_t(static_cast<unsigned char>(Bytes[i]))
                            | char32_t(static_cast<unsigned char>(Bytes[i + 1])) << 8;
            // A high surrogate followed by a low one forms one code point: D800 then DC00 gives
            // 0x10000. A high surrogate without its partner is passed on alone to AppendUtf8.
            if (Unit >= 0xD800 && Unit < 0xDC00 && i + 3 < Bytes.size()) {
                const char32_t Low = char32_t(static_cast<unsigned char>(Bytes[i + 2]))
                                     | char32_t(static_cast<unsigned char>(Bytes[i + 3])) << 8;
                if (Low >= 0xDC00 && Low < 0xE000) {
                    Unit = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(Utf8, Unit);
        }
        Text = AnsiString(std::move(Utf8));
    } else if (Bytes.starts_with("\xEF\xBB\xBF")) {
        // A UTF-8 byte order mark is dropped, and the rest is taken as UTF-8.
        Text = AnsiString(Bytes.substr(3));
    } else {
        // Bytes that use the high bit and form valid UTF-8 are kept as UTF-8. Pure ASCII and
        // everything else are decoded as Windows-1250, in which ASCII reads the same.
        const bool Ascii = std::all_of(Bytes.begin(), Bytes.end(),
                                       [](char Ch) { return static_cast<unsigned char>(Ch) < 0x80; });
        Text = !Ascii && IsValidUtf8(Bytes) ? AnsiString(Bytes) : FromWindows1250(Bytes);
    }
    // Plain text goes in at the selection: at the start of the emptied text for a whole load, or
    // over the selected text in selection mode.
    FRichEdit->ReplaceSelection(Text, false);
    FRichEdit->SetModified(FRichEdit->Modified() && !Whole);
    return true;
}

void TRichEditStrings::LoadFromStream(TStream* Stream)
{
    std::unique_ptr<TConversion> Default;
    TConversion* Converter = FConverter.get();
    if (!Converter) {
        // Without a converter of its own, a default one is made for this call and freed when the
        // call ends.
        Default = FRichEdit->DefaultConverter().Create();
        Converter = Default.get();
    }
    // Remembered so that the second form is read from the same bytes.
    const Int64 Position = Stream->Position();
    const bool Plain = PlainType(false);
    if (!StreamIn(Stream, Converter, Plain)) {
        // The other form, from the same place and with nothing left of the first attempt.
        Stream->SetPosition(Position);
        if (!StreamIn(Stream, Converter, !Plain))
            throw EOutOfResources(SFailedToLoadStream);
    }
    // The caret goes to the start of the text after each successful load.
    FRichEdit->SetSelection(0, 0, true);
}

void TRichEditStrings::SaveToStream(TStream* Stream)
{
    std::unique_ptr<TConversion> Default;
    TConversion* Converter = FConverter.get();
    if (!Converter) {
        Default = FRichEdit->DefaultConverter().Create();
        Converter = Default.get();
    }
    const bool Selection = FMode.Contains(smSelection);
    std::string Bytes;
    // Rich text is written from the edit's document, or only from the selection's part of it in
    // selection mode.
    if (!PlainType(true)) {
        Bytes = WriteRtf(FRichEdit->Document(Selection));
    } else {
        int Start = 0;
        int End = FRichEdit->TextLength();
        if (Selection)
            FRichEdit->GetSelection(Start, End);
        const AnsiString Range = FRichEdit->TextRange(Start, End);
        std::string Text;
        for (const char Ch : Range.StdString())
            Text += Ch == '\r' ? std::string("\r\n") : std::string(1, Ch);
        if (FMode.Contains(smUnicode)) {
            for (std::size_t Offset = 0; Offset < Text.size();) {
                char32_t Ch = NextUtf8Char(Text, Offset);
                auto Put = [&](char32_t Unit) {
                    Bytes += char(Unit & 0xFF);
                    Bytes += char((Unit >> 8) & 0xFF);
                };
                // Code points above 0xFFFF become a surrogate pair: 0x10000 is written as D800
                // then DC00, each unit low byte first.
                if (Ch > 0xFFFF) {
                    Ch -= 0x10000;
                    Put(0xD800 + (Ch >> 10));
                    Put(0xDC00 + (Ch & 0x3FF));
                } else {
                    Put(Ch);
                }
            }
        } else if (!TryToWindows1250(AnsiString(Text), Bytes)) {
            Bytes = Text; // no character is lost: what 1250 cannot hold is saved as UTF-8
        }
    }
    const int Chunk = std::max(1, RichEditStreamChunk);
    try {
        for (std::size_t Done = 0; Done < Bytes.size();) {
            const int Count = int(std::min<std::size_t>(std::size_t(Chunk), Bytes.size() - Done));
            // A short write counts as a failure, as does any exception from the converter; both
            // surface as EOutOfResources with the save message.
            if (Converter->ConvertWriteStream(Stream, Bytes.data() + Done, Count) != Count)
                throw EOutOfResources(SFailedToSaveStream);
            Done += std::size_t(Count);
        }
    } catch (const Exception&) {
        throw EOutOfResources(SFailedToSaveStream);
    }
}

template <typename F> void TRichEditStrings::WithFileFormat(const AnsiString& FileName, F Action)
{
    const TRichStreamFormat Kept = FFormat;
    // The extension without its dot, lowercased: "Notes.RTF" gives "rtf", and a name without an
    // extension gives nothing to match.
    const AnsiString Extension = LowerCase(ExtractFileExt(FileName)).SubString(2, FileName.Length());
    const std::vector<TConversionFormat>& Formats = ConversionFormats();
    const auto Found = std::find_if(Formats.begin(), Formats.end(),
                                    [&](const TConversionFormat& Format) {
                                        return Format.Extension == Extension;
                                    });
    if (Found != Formats.end()) {
        // Each file through its own extension's converter, not the one a former file left.
        if (!FConverter || typeid(*FConverter) != *Found->Class.Type)
            FConverter = Found->Class.Create();
        // The registered form overrides FFormat for this file only; it is put back after Action.
        FFormat = Found->PlainText ? sfPlainText : sfRichText;
    } else {
        // With an unknown extension there is no converter, so the edit's default one is used and
        // FFormat stays as it was set.
        FConverter.reset();
    }
    try {
        Action();
    } catch (...) {
        FFormat = Kept;
        throw;
    }
    // Only the format is restored; the converter chosen here stays for later streams.
    FFormat = Kept;
}

void TRichEditStrings::LoadFromFile(const AnsiString& FileName)
{
    WithFileFormat(FileName, [&] {
        // Opened for reading; other openers may still read the file but not write it.
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(&Stream);
    });
}

void TRichEditStrings::SaveToFile(const AnsiString& FileName)
{
    WithFileFormat(FileName, [&] {
        TSaveFileStream Stream(FileName); // a failed save leaves the old file whole
        SaveToStream(&Stream);
        // The new content takes the file's place only when Commit is reached, after SaveToStream
        // has returned.
        Stream.Commit();
    });
}

// ---- TKxCustomRichEdit --------------------------------------------------------------------

TKxCustomRichEdit::TKxCustomRichEdit(TComponent* AOwner)
    : TRichMemo(AOwner),
      FSelAttributes(std::make_unique<TKxTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TKxTextAttributes>(this, atDefaultText)),
      FWordAttributes(std::make_unique<TKxTextAttributes>(this, atWord)),
      FParagraph(std::make_unique<TKxParaAttributes>(this)),
      FLines(std::make_unique<TRichEditStrings>(this))
{
    SetTabStop(true);
    SetBounds(0, 0, 185, 89);
    SetScrollBars(ssBoth);
    // The default attributes start from the control's font, and CMFontChanged keeps them following
    // it.
    FDefAttributes->AssignFont(Font());
}

void TKxCustomRichEdit::BeforeDestruction()
{
    // Asked here while the object is still whole; FClipboardAsked then turns the destructor's call
    // into a no-op.
    AskSaveClipboard();
    TRichMemo::BeforeDestruction();
}

TKxCustomRichEdit::~TKxCustomRichEdit()
{
    AskSaveClipboard(); // an edit freed without delete (one on the stack) asks here
    // The dialogs outlive this part of the edit as its components: they must not call back.
    FLastFindDialog = nullptr;
    // FReplaceDialog is passed as a TFindDialog, so both dialogs lose OnFind and OnClose in the
    // same loop.
    for (TFindDialog* Dialog : {FFindDialog, static_cast<TFindDialog*>(FReplaceDialog)})
        if (Dialog) {
            Dialog->OnFind = TNotifyEvent();
            Dialog->OnClose = TNotifyEvent();
        }
    if (FReplaceDialog)
        FReplaceDialog->OnReplace = TNotifyEvent();
}

void TKxCustomRichEdit::CreateParams(TCreateParams& Params)
{
    TRichMemo::CreateParams(Params);
    // These styles take effect only when the window is created, which is why the two setters below
    // recreate it.
    if (!FHideScrollBars)
        Params.Style |= ES_DISABLENOSCROLL;
    if (FSelectionBar)
        Params.Style |= ES_SELECTIONBAR;
}

// The text lives as long as the edit: a new window keeps it, and Modified with it.
void TKxCustomRichEdit::SetHideScrollBars(bool Value)
{
    if (Value == FHideScrollBars)
        return;
    FHideScrollBars = Value;
    RecreateWnd();
}

void TKxCustomRichEdit::SetSelectionBar(bool Value)
{
    if (Value == FSelectionBar)
        return;
    FSelectionBar = Value;
    RecreateWnd();
}

void TKxCustomRichEdit::Clear()
{
    // Objects are closed, the text is emptied and the edit is marked unmodified, in that order.
    CloseObjects();
    ClearText();
    SetModified(false);
}

void TKxCustomRichEdit::SetUndoLimit(int Value)
{
    if (Value == FUndoLimit)
        return;
    FUndoLimit = Value;
    // Any nonzero limit turns undo on and 0 turns it off; beyond that, the number is only stored.
    SetUndoEnabled(Value != 0);
}

bool TKxCustomRichEdit::PasteSpecialDialog()
{
    // With nothing to paste, no dialog is shown and the result is false.
    if (!GetCanPaste())
        return false;
    TDialogRequest Request;
    Request.Kind = TDialogKind::Choice;
    Request.Caption = "Paste Special";
    Request.Text = "As:";
    std::vector<TRichPasteFormat> Formats;
    for (const auto& [Format, Name] : {std::pair{rpfRichText, "Rich Text Format"},
                                       std::pair{rpfPlainText, "Unformatted text"}})
        if (CanPasteFormat(Format)) {
            Formats.push_back(Format);
            Request.Items.emplace_back(Name);
        }
    const TDialogAnswer Answer = DialogService()->Show(Request);
    // Cancel, or an index outside the list, pastes nothing.
    if (Answer.Result != IDOK || Answer.Index < 0 || Answer.Index >= int(Formats.size()))
        return false;
    PasteFormat(Formats[std::size_t(Answer.Index)]);
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    SetSelection(Start, End, true);
    return true;
}

void TKxCustomRichEdit::Print(const AnsiString& Caption)
{
    TPrinter* const Job = Printer();
    Job->SetTitle(Caption);
    Job->BeginDoc();
    // An empty or inverted FPageRect means the printer's whole page.
    const bool Whole = FPageRect.Right <= FPageRect.Left || FPageRect.Bottom <= FPageRect.Top;
    try {
        PrintPages(Job, Whole ? TRect(0, 0, Job->PageWidth(), Job->PageHeight()) : FPageRect);
    } catch (...) {
        // On failure the job is aborted rather than ended, and the exception passes on; EndDoc
        // runs only after PrintPages has returned.
        Job->Abort();
        throw;
    }
    Job->EndDoc();
}

int TKxCustomRichEdit::SelStart() const
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    return Start;
}

void TKxCustomRichEdit::SetSelStart(int Value)
{
    // Moves the caret and leaves nothing selected.
    SetSelection(Value, Value, false);
}

int TKxCustomRichEdit::SelLength() const
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    return End - Start;
}

void TKxCustomRichEdit::SetSelLength(int Value)
{
    const int Start = SelStart();
    SetSelection(Start, Start + Value, true);
}

AnsiString TKxCustomRichEdit::SelText() const
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    return TextRange(Start, End);
}

int TKxCustomRichEdit::GetSelTextBuf(char* Buffer, int BufSize) const
{
    if (!Buffer || BufSize <= 0)
        return 0;
    // At most BufSize - 1 characters, leaving room for the NUL; their bytes can still be more than
    // that.
    const AnsiString Text = SelText().SubString(1, BufSize - 1);
    // Whole characters that fit the buffer with the NUL.
    std::string Bytes = Text.StdString();
    // Drops whole UTF-8 characters from the end, stepping back over continuation bytes to the lead
    // byte. With BufSize 4 and "abé" (four bytes), both bytes of é go and "ab" remains.
    while (int(Bytes.size()) > BufSize - 1) {
        std::size_t Cut = Bytes.size() - 1;
        while (Cut > 0 && (static_cast<unsigned char>(Bytes[Cut]) & 0xC0) == 0x80)
            --Cut;
        Bytes.resize(Cut);
    }
    std::copy(Bytes.begin(), Bytes.end(), Buffer);
    Buffer[Bytes.size()] = '\0';
    // Returns the number of characters copied, not bytes: 2 in that example.
    return AnsiString(Bytes).Length();
}

int TKxCustomRichEdit::FindText(const AnsiString& SearchStr, int StartPos, int Length,
                                const TRichSearchTypes& Options)
{
    // Without stMatchCase, the needle is folded to upper case here and the text in FindIn, so both
    // sides compare folded.
    const std::u32string Want = Characters(SearchStr, !Options.Contains(stMatchCase));
    const int Needle = int(Want.size());
    // An empty search text never matches.
    if (Needle == 0)
        return -1;
    // The sign of Length is ignored; direction comes only from stBackward.
    const int Span = Length < 0 ? -Length : Length;
    const bool Backward = Options.Contains(stBackward);
    // Forward: matches inside StartPos..StartPos + Span. Backward: matches that start from
    // StartPos down to StartPos - Span + 1.
    const int Low = std::max(0, Backward ? StartPos - Span + 1 : StartPos);
    // Forward from 10 over 50 characters with a three-character needle in a 1000-character text:
    // Low 10, High 60, so hits may start at 10 through 57.
    const int High = std::min(TextLength(), Backward ? StartPos + Needle : StartPos + Span);
    if (High - Low < Needle)
        return -1;
    // The text is read in growing pieces from where the search starts, so a hit close by
    // costs little however long the range (replace-all searches again after every hit).
    const int First = Low;
    const int Last = High - Needle;
    int Found = -1;
    // Pieces of 256, 512, 1024 starts, and so on, capped at 1 << 24: starts 0..997 are searched as
    // 0..255, 256..767 and 768..997, stopping at the first hit. Backward, the pieces run down from
    // Last.
    for (int Done = 0, Size = 256; Found < 0 && Done <= Last - First;
         Size = std::min(Size * 2, 1 << 24)) {
        const int From = Backward ? std::max(First, Last - Done - Size + 1) : First + Done;
        const int To = Backward ? Last - Done : std::min(Last, First + Done + Size - 1);
        Found = FindIn(Want, From, To, Options);
        Done += To - From + 1;
    }
    // A hit is selected only when stSetSelection asks for it.
    if (Found >= 0 && Options.Contains(stSetSelection))
        SetSelection(Found, Found + Needle, true);
    return Found;
}

int TKxCustomRichEdit::FindIn(const std::u32string& Want, int From, int To,
                              const TRichSearchTypes& Options) const
{
    const int Needle = int(Want.size());
    // One character more on each side: whether a hit is a whole word.
    const int Offset = std::max(0, From - 1);
    // The range reaches the needle's end at the last start To plus one character, so the character
    // after a hit at To can be tested.
    std::u32string Text = Characters(TextRange(Offset, To + Needle + 1), false);
    auto IsDelimiter = [&](int Index) { // into Text; the ends of the text count as one
        return Index < 0 || Index >= int(Text.size()) || !IsWordChar(Text[std::size_t(Index)]);
    };
    const std::u32string& Hay = Text;
    std::u32string Folded;
    if (!Options.Contains(stMatchCase)) {
        Folded.resize(Text.size());
        // Folded like the needle, so a case-insensitive comparison works character by character.
        std::transform(Text.begin(), Text.end(), Folded.begin(), UpCaseChar);
    }
    const std::u32string& Compared = Options.Contains(stMatchCase) ? Hay : Folded;
    auto MatchAt = [&](int Start) {
        const int Index = Start - Offset;
        // A start whose needle would run past the text read fails.
        if (Index < 0 || Index + Needle > int(Compared.size())
            || Compared.compare(std::size_t(Index), std::size_t(Needle), Want) != 0)
            return false;
        // A whole-word search also needs a non-word character, or an end of the text read, on both
        // sides of the hit.
        return !Options.Contains(stWholeWord)
               || (IsDelimiter(Index - 1) && IsDelimiter(Index + Needle));
    };
    if (Options.Contains(stBackward)) {
        // Backward, the highest matching start is returned; forward, the lowest.
        for (int Start = To; Start >= From; --Start)
            if (MatchAt(Start))
                return Start;
    } else {
        for (int Start = From; Start <= To; ++Start)
            if (MatchAt(Start))
                return Start;
    }
    return -1;
}

TPoint TKxCustomRichEdit::GetCharPos(int CharIndex) const
{
    return CharPos(CharIndex);
}

TPoint TKxCustomRichEdit::GetCaretPos() const
{
    const int Start = SelStart();
    // X is the caret's offset from its line's first character, and Y is the line.
    const int Line = LineFromChar(Start);
    return TPoint(Start - GetLineIndex(Line), Line);
}

TRichSelectionType TKxCustomRichEdit::GetSelectionType() const
{
    TRichSelectionType Result;
    const int Length = SelLength();
    // stText for any selected text, plus stMultiChar for two or more characters; an empty
    // selection gives the empty set.
    if (Length > 0)
        Result << stText;
    if (Length > 1)
        Result << stMultiChar;
    return Result;
}

AnsiString TKxCustomRichEdit::WordAtCursor() const
{
    const std::u32string Text = Characters(GetTextRange(0, TextLength()), false);
    const int Length = int(Text.size());
    // The caret is pinned to the text's length.
    const int Caret = std::clamp(SelStart(), 0, Length);
    auto Delimiter = [&](int Index) {
        return Index < 0 || Index >= Length || !IsWordChar(Text[std::size_t(Index)]);
    };
    // In "foo  bar" with the caret at 4, among the blanks, Start backs up to 3 and then to 0 while
    // End stays at 4; the trimmed range gives "foo".
    int Start = Caret;
    if (Delimiter(Start)) // the word before the blanks the caret stands in
        while (Start > 0 && Delimiter(Start - 1))
            --Start;
    while (Start > 0 && !Delimiter(Start - 1))
        --Start;
    while (Start < Length && Delimiter(Start)) // never past the end of the text
        ++Start;
    int End = Caret;
    while (End < Length && !Delimiter(End))
        ++End;
    // Trim drops the blanks that a caret between words leaves in the range.
    return Trim(GetTextRange(Start, End));
}

TFindDialog* TKxCustomRichEdit::FindDialog(const AnsiString& SearchStr)
{
    // Made once, owned by the edit, and reused by later calls.
    if (!FFindDialog)
        FFindDialog = new TFindDialog(this);
    if (FReplaceDialog)
        FFindDialog->SetFindText(FReplaceDialog->FindText());
    SetupFindDialog(FFindDialog, SearchStr, "");
    FFindDialog->Execute();
    return FFindDialog;
}

TReplaceDialog* TKxCustomRichEdit::ReplaceDialog(const AnsiString& SearchStr,
                                                 const AnsiString& ReplaceStr)
{
    if (!FReplaceDialog)
        FReplaceDialog = new TReplaceDialog(this);
    if (FFindDialog)
        FReplaceDialog->SetFindText(FFindDialog->FindText());
    SetupFindDialog(FReplaceDialog, SearchStr, ReplaceStr);
    FReplaceDialog->Execute();
    return FReplaceDialog;
}

void TKxCustomRichEdit::SetupFindDialog(TFindDialog* Dialog, const AnsiString& SearchStr,
                                        const AnsiString& ReplaceStr)
{
    // An empty SearchStr or ReplaceStr leaves the text the dialog already holds; the handlers are
    // wired on every call.
    if (!SearchStr.IsEmpty())
        Dialog->SetFindText(SearchStr);
    Dialog->OnFind = TNotifyEvent(this, &TKxCustomRichEdit::FindDialogFind);
    Dialog->OnClose = TNotifyEvent(this, &TKxCustomRichEdit::FindDialogClose);
    if (auto* Replace = dynamic_cast<TReplaceDialog*>(Dialog)) {
        if (!ReplaceStr.IsEmpty())
            Replace->SetReplaceText(ReplaceStr);
        Replace->OnReplace = TNotifyEvent(this, &TKxCustomRichEdit::ReplaceDialogReplace);
    }
}

bool TKxCustomRichEdit::GetCanFindNext() const
{
    return FLastFindDialog && !FLastFindDialog->FindText().IsEmpty();
}

bool TKxCustomRichEdit::FindNext()
{
    // Repeats the last dialog's search with its options; a miss is reported through
    // OnTextNotFound, and the dialog is not moved.
    return GetCanFindNext() && FindEditText(FLastFindDialog, false, true);
}

bool TKxCustomRichEdit::FindEditText(TFindDialog* Dialog, bool AdjustPos, bool Events)
{
    TRichSearchTypes Types;
    Types << stSetSelection;
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    const TFindOptions Options = Dialog->Options();
    // Downward from the selection's end to the end of the text: with a text 100 long and selection
    // 10..13, starts 13 through 100 are searched.
    int StartPos = End;
    int Length = TextLength() - StartPos + 1;
    if (!Options.Contains(frDown)) {
        // Upwards from just before the selection: a hit that starts where the selection
        // starts is the one found last, and finding it again would never move on.
        Types << stBackward;
        StartPos = Start - 1;
        // A length of StartPos + 1 reaches back to position 0: with selection 10..13, starts 9
        // down to 0 are tried.
        Length = StartPos + 1;
    }
    if (Options.Contains(frMatchCase))
        Types << stMatchCase;
    if (Options.Contains(frWholeWord))
        Types << stWholeWord;
    const bool Found = FindText(Dialog->FindText(), StartPos, Length, Types) >= 0;
    // Only a non-empty search becomes the one FindNext repeats.
    if (!Dialog->FindText().IsEmpty())
        FLastFindDialog = Dialog;
    // Moving the dialog and reporting a miss are each optional, so replace-all can search
    // silently.
    if (Found && AdjustPos)
        AdjustFindDialogPosition(Dialog);
    else if (!Found && Events)
        TextNotFound(Dialog);
    return Found;
}

void TKxCustomRichEdit::AdjustFindDialogPosition(TFindDialog* Dialog)
{
    // A dialog that is not showing is never moved.
    if (!Dialog->Showing())
        return;
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    const TPoint TopLeft = ClientToScreen(GetCharPos(Start));
    TPoint BottomRight = ClientToScreen(GetCharPos(End));
    // The lower corner is taken 20 pixels below the selection's end.
    BottomRight.Y += 20;
    const TRect Window = Dialog->WindowRect();
    auto Inside = [&Window](const TPoint& Point) {
        return Point.X >= Window.Left && Point.X < Window.Right && Point.Y >= Window.Top
               && Point.Y < Window.Bottom;
    };
    // Only a dialog covering either corner is moved.
    if (!Inside(TopLeft) && !Inside(BottomRight))
        return;
    const int Height = Window.Bottom - Window.Top;
    TPoint Position(Window.Left, TopLeft.Y - Height - 20); // room above the selection
    // For a dialog 150 high and a selection top at 100, above would be -70; so when the screen is
    // taller than 250, the dialog goes to 140, below the selection.
    if (Height + 20 >= TopLeft.Y && Screen->Height() > TopLeft.Y + Height)
        Position.Y = TopLeft.Y + 40;
    Dialog->SetPosition(Position);
}

bool TKxCustomRichEdit::SelectionIsHit(TFindDialog* Dialog)
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    const int Needle = int(Characters(Dialog->FindText(), false).size());
    // A selection whose length differs from the needle's cannot be the hit.
    if (Needle == 0 || End - Start != Needle)
        return false;
    TRichSearchTypes Types;
    if (Dialog->Options().Contains(frMatchCase))
        Types << stMatchCase;
    if (Dialog->Options().Contains(frWholeWord))
        Types << stWholeWord;
    // A forward search over exactly the needle's length from Start can find a hit only at Start,
    // so a result equal to Start means the selection is a hit.
    return FindText(Dialog->FindText(), Start, Needle, Types) == Start;
}

bool TKxCustomRichEdit::ReplaceFoundText(const AnsiString& Text)
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    const int Added = int(Characters(Text, false).size());
    // Refused on a read-only edit, on protected text, or when the result would pass MaxLength:
    // with MaxLength 100, a text of 98, a selection of 2 and a five-character replacement, 101 is
    // refused.
    if (ReadOnly() || !CanEdit(Start, End, EditMessage(EM_REPLACESEL))
        || (MaxLength() > 0 && TextLength() - (End - Start) + Added > MaxLength()))
        return false;
    ReplaceSelection(Text, true);
    int After = 0;
    // After the replacement the caret stands at the inserted text's end, read here into After.
    GetSelection(After, End);
    SetSelection(Start, After, true); // the inserted text, so the next search starts after it
    return true;
}

void TKxCustomRichEdit::FindDialogFind(TObject* Sender)
{
    FindEditText(static_cast<TFindDialog*>(Sender), true, true);
}

void TKxCustomRichEdit::FindDialogClose(TObject* Sender)
{
    CloseFindDialog(static_cast<TFindDialog*>(Sender));
}

void TKxCustomRichEdit::ReplaceDialogReplace(TObject* Sender)
{
    auto* Dialog = static_cast<TReplaceDialog*>(Sender);
    const AnsiString Replacement = Dialog->ReplaceText();
    if (!Dialog->Options().Contains(frReplaceAll)) {
        // The hit on show (after Find Next) is the one to change; then the next is shown.
        if (SelectionIsHit(Dialog)) {
            // The next hit is searched for even when the replacement was refused.
            ReplaceFoundText(Replacement);
            FindEditText(Dialog, true, true);
        } else if (FindEditText(Dialog, true, true)) {
            // When the selection was not a hit, the next one is found and replaced at once.
            ReplaceFoundText(Replacement);
        }
        return;
    }
    // One change and one selection change for the whole run, and only when text changed.
    int Count = 0;
    bool Found = false;
    // Handlers and notifications are muted for the run. Finish restores them on both paths and
    // reports once if anything was replaced.
    const TNotifyEvent KeptSelectionChange = OnSelectionChange;
    const bool KeptNotify = ChangeNotifications();
    OnSelectionChange = TNotifyEvent();
    SetChangeNotifications(false);
    auto Finish = [&] {
        SetChangeNotifications(KeptNotify);
        OnSelectionChange = KeptSelectionChange;
        if (Count > 0) {
            Change();
            SelectionChange();
        }
    };
    try {
        // One undo step, and the text is laid out once rather than after every hit.
        GroupEdits([&] {
            // Each search starts from the current selection. A refused replacement leaves the hit
            // selected, so the loop still moves past it.
            while (FindEditText(Dialog, false, false)) {
                Found = true;
                if (ReplaceFoundText(Replacement))
                    ++Count;
            }
        });
        // A miss is reported only when nothing was found at all; the final failing search of the
        // loop stays silent.
        if (!Found)
            TextNotFound(Dialog);
        else
            AdjustFindDialogPosition(Dialog);
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

void TKxCustomRichEdit::LinkMouse(Cardinal Msg, int StartPos, int EndPos)
{
    // Right-button messages map to mbRight; every other message counts as the left button.
    const TMouseButton Button = Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONUP ? mbRight : mbLeft;
    if (Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN) {
        // Every press counts, also one beside any link, so that a release on a link clicks
        // only when that same link was pressed.
        FClickStart = StartPos;
        FClickEnd = EndPos;
        FClickButton = Button;
        return;
    }
    // A release clicks only on the same link range that was pressed, with the same button; a
    // StartPos below 0 never clicks.
    const bool Clicked = StartPos >= 0 && Button == FClickButton && StartPos == FClickStart
                         && EndPos == FClickEnd;
    // Reset after every release, so a later release with no recorded press never clicks.
    FClickStart = -1;
    FClickEnd = -1;
    if (Clicked)
        URLClick(GetTextRange(StartPos, EndPos), Button);
}

void TKxCustomRichEdit::URLClick(const AnsiString& URLText, TMouseButton Button)
{
    if (OnURLClick)
        OnURLClick(this, URLText, Button);
}

void TKxCustomRichEdit::TextNotFound(TFindDialog* Dialog)
{
    if (OnTextNotFound)
        OnTextNotFound(this, Dialog->FindText());
}

void TKxCustomRichEdit::CloseFindDialog(TFindDialog* Dialog)
{
    if (OnCloseFindDialog)
        OnCloseFindDialog(this, Dialog);
}

void TKxCustomRichEdit::RichTextChanged()
{
    Change();
}

void TKxCustomRichEdit::RichSelectionChanged()
{
    SelectionChange();
}

void TKxCustomRichEdit::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

bool TKxCustomRichEdit::ProtectChange(const TMessage& Message, int StartPos, int EndPos)
{
    // A change to protected text is refused unless a handler sets AllowChange.
    bool AllowChange = false;
    // When OnProtectChangeEx is set, it is used instead of OnProtectChange and receives a copy of
    // the message with Result cleared.
    if (OnProtectChangeEx) {
        TMessage Asked = Message;
        Asked.Result = 0;
        OnProtectChangeEx(this, Asked, StartPos, EndPos, AllowChange);
    } else if (OnProtectChange) {
        OnProtectChange(this, StartPos, EndPos, AllowChange);
    }
    return AllowChange;
}

void TKxCustomRichEdit::RequestSize(const TRect& Rect)
{
    if (OnResizeRequest)
        OnResizeRequest(this, Rect);
}

void TKxCustomRichEdit::AskSaveClipboard()
{
    // Asked once: whichever of BeforeDestruction and the destructor comes first sets
    // FClipboardAsked.
    if (FClipboardAsked)
        return;
    FClipboardAsked = true;
    const int Chars = OwnedClipboardChars();
    // A negative count means the clipboard holds nothing of this edit.
    if (Chars < 0)
        return;
    // Asked while whoever handles it is whole: the edit freed alone, or with the form it sits
    // on (a form frees its controls first, whole); not by an owner that frees it from its
    // destructor, marked as going before and no longer its owner.
    const bool HolderWhole =
        !ComponentState().Contains(csDestroying) || (Parent() && Parent()->Destroying());
    // When the holder is whole and OnSaveClipboard sets Save to false, the clipboard is released;
    // otherwise it is left as it is.
    if (HolderWhole && !SaveClipboard(0, Chars))
        ReleaseClipboard();
}

bool TKxCustomRichEdit::SaveClipboard(int NumObj, int NumChars)
{
    // With no handler set, the clipboard content is kept.
    bool Save = true;
    if (OnSaveClipboard)
        OnSaveClipboard(this, NumObj, NumChars, Save);
    return Save;
}

void TKxCustomRichEdit::SetUIActive(bool Active)
{
    if (Active && CanFocus())
        SetFocus();
}

void TKxCustomRichEdit::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    // The old menu stops sending free notifications and the new one starts, so Notification clears
    // FPopupMenu if the menu is freed first.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TKxCustomRichEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TRichMemo::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TKxCustomRichEdit::WMContextMenu(TMessage& Message)
{
    TPopupMenu* const Menu = GetPopupMenu();
    // Without a menu, or with AutoPopup off, the memo handles the message.
    if (!Menu || !Menu->AutoPopup()) {
        TRichMemo::Dispatch(Message);
        return;
    }
    Menu->SetPopupComponent(this);
    // The menu opens at the coordinates packed in LParam, and Result 1 marks the message handled.
    Menu->Popup(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    Message.Result = 1;
}

void TKxCustomRichEdit::SetPlainText(bool Value)
{
    if (Value == FPlainText)
        return;
    // Through a stream, as the text would be saved: plain text keeps every character.
    const TRichStreamFormat KeptFormat = FLines->Format();
    const TRichStreamModes KeptMode = FLines->Mode();
    const bool Notify = ChangeNotifications();
    auto Restore = [&] {
        FLines->SetFormat(KeptFormat);
        FLines->SetMode(KeptMode);
        SetChangeNotifications(Notify);
    };
    try {
        TMemoryStream Stream;
        FLines->SetFormat(Value ? sfPlainText : sfRichText);
        // Going plain saves as UTF-16 so that no character is lost; going rich saves RTF with no
        // stream mode.
        FLines->SetMode(Value ? TRichStreamModes{smUnicode} : TRichStreamModes());
        FLines->SaveToStream(&Stream);
        Stream.SetPosition(0);
        // Clearing and switching mode send no change notifications; they are back on before the
        // load, which reports the new text.
        SetChangeNotifications(false);
        ClearText();
        SetPlainTextMode(Value);
        // FPlainText changes only after the save has succeeded, so a failed save leaves it as it
        // was.
        FPlainText = Value;
        SetChangeNotifications(Notify);
        FLines->LoadFromStream(&Stream);
    } catch (...) {
        // The previous stream format, mode and notification state come back on both paths.
        Restore();
        throw;
    }
    Restore();
}

void TKxCustomRichEdit::RegisterConversionFormat(TConversionClass ConversionClass,
                                                 const AnsiString& FileExtension,
                                                 bool PlainText)
{
    std::vector<TConversionFormat>& Formats = ConversionFormats();
    // Lowercased so that file names match in any case; WithFileFormat compares extensions without
    // their dot.
    Formats.insert(Formats.begin(), {ConversionClass, LowerCase(FileExtension), PlainText});
}

void TKxCustomRichEdit::CMFontChanged(TMessage& Message)
{
    TRichMemo::CMFontChanged(Message);
    // Runs after the memo has applied the new font, so the default attributes take the font as it
    // now is.
    FDefAttributes->AssignFont(Font());
}

namespace {

// Runs at static initialization: enum names for streaming, then TKxRichEdit's properties and
// events under TCustomMemo. The && chain stops at the first registration that returns false.
const bool RichEditRegistered =
    RegisterEnum<TRichStreamFormat>("TRichStreamFormat",
                                    {"sfDefault", "sfRichText", "sfPlainText"}) &&
    RegisterEnum<TRichStreamMode>("TRichStreamMode",
                                  {"smSelection", "smPlainRtf", "smNoObjects", "smUnicode"}) &&
    RegisterEnum<TRichLangOption>("TRichLangOption",
                                  {"rlAutoKeyboard", "rlAutoFont", "rlImeCancelComplete",
                                   "rlImeAlwaysSendNotify"}) &&
    RegisterClass<TKxRichEdit, TCustomMemo>([](TProperties<TKxRichEdit>& P) {
        // The rich edit's own Lines, in place of the memo's.
        P.Add("Lines", &TKxRichEdit::Lines, &TKxRichEdit::SetLines);
        P.Add("AutoURLDetect", &TKxRichEdit::AutoURLDetect, &TKxRichEdit::SetAutoURLDetect);
        P.Add("AutoVerbMenu", &TKxRichEdit::AutoVerbMenu, &TKxRichEdit::SetAutoVerbMenu);
        P.Add("AllowObjects", &TKxRichEdit::AllowObjects, &TKxRichEdit::SetAllowObjects);
        P.Add("AllowInPlace", &TKxRichEdit::AllowInPlace, &TKxRichEdit::SetAllowInPlace);
        P.Add("HideScrollBars", &TKxRichEdit::HideScrollBars, &TKxRichEdit::SetHideScrollBars);
        P.Add("Title", &TKxRichEdit::Title, &TKxRichEdit::SetTitle);
        P.Add("LangOptions", &TKxRichEdit::LangOptions, &TKxRichEdit::SetLangOptions);
        P.Add("PlainText", &TKxRichEdit::PlainText, &TKxRichEdit::SetPlainText);
        P.Add("PopupMenu", &TKxRichEdit::PopupMenu, &TKxRichEdit::SetPopupMenu);
        P.Add("SelectionBar", &TKxRichEdit::SelectionBar, &TKxRichEdit::SetSelectionBar);
        P.Add("StreamFormat", &TKxRichEdit::StreamFormat, &TKxRichEdit::SetStreamFormat);
        P.Add("StreamMode", &TKxRichEdit::StreamMode, &TKxRichEdit::SetStreamMode);
        P.Add("UndoLimit", &TKxRichEdit::UndoLimit, &TKxRichEdit::SetUndoLimit);
        P.Add("WordSelection", &TKxRichEdit::WordSelection, &TKxRichEdit::SetWordSelection);
        P.Add("OnProtectChange", &TKxRichEdit::OnProtectChange);
        P.Add("OnProtectChangeEx", &TKxRichEdit::OnProtectChangeEx);
        P.Add("OnResizeRequest", &TKxRichEdit::OnResizeRequest);
        P.Add("OnSaveClipboard", &TKxRichEdit::OnSaveClipboard);
        P.Add("OnSelectionChange", &TKxRichEdit::OnSelectionChange);
        P.Add("OnTextNotFound", &TKxRichEdit::OnTextNotFound);
        P.Add("OnCloseFindDialog", &TKxRichEdit::OnCloseFindDialog);
        P.Add("OnURLClick", &TKxRichEdit::OnURLClick);
    });

} // namespace
