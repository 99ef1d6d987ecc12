// fuzz-links: kx platform
// Any bytes as a date text, read against the default date formats or a format taken from the
// input: the reading routines must give their default or a valid whole date, agree with each
// other, and raise nothing but the invalid-date error with the text in its message. The same
// text typed into a date edit must read as no date or a valid one, and only its check may
// raise, with the edit's text in the message.

#include "kx/Dateutil.h"
#include "kx/ToolEdit.h"

#include "platform/SysUtils.h"
#include "platform/TestHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Year 0: no reading can give it, so a default result is told from a read date.
constexpr TDateTime Default = -700000.5;

[[noreturn]] void Fail(const char* What, const std::string& Format, const std::string& Text)
{
    std::fprintf(stderr, "%s: format '%s', text '%s'\n", What, Format.c_str(), Text.c_str());
    std::abort();
}

bool IsReadDate(TDateTime Value)
{
    return Value == Dateutil::NullDate || (Dateutil::ValidDate(Value) && Value == std::trunc(Value));
}

// First byte: bits 0-1 the short date format, bit 2 two-digit years, bits 3-4 the date
// separator, bit 7 a format from the input (up to the first line end) instead of the default.
void Split(const std::string& Input, std::string& Format, std::string& Text)
{
    static const char* const ShortFormats[] = {"yyyy-mm-dd", "dd.mm.yyyy", "m/d/yy", "ee/m/d"};
    static const char Separators[] = {'-', '.', '/', ' '};
    const unsigned char Selector = Input.empty() ? 0 : static_cast<unsigned char>(Input[0]);
    const std::string Rest = Input.empty() ? std::string() : Input.substr(1);

    FormatSettings = TFormatSettings();
    FormatSettings.ShortDateFormat = ShortFormats[Selector & 3];
    FormatSettings.DateSeparator = static_cast<unsigned char>(Separators[(Selector >> 3) & 3]);
    if (Selector & 0x80) {
        const std::size_t LineEnd = Rest.find('\n');
        Format = Rest.substr(0, LineEnd);
        Text = LineEnd == std::string::npos ? std::string() : Rest.substr(LineEnd + 1);
    } else {
        Format = Dateutil::DefDateFormat((Selector & 4) == 0).StdString();
        Text = Rest;
    }
}

// The date edit in the settings Split chose: two-digit years with bit 2 of the selector.
void CheckDateEdit(bool TwoDigitYears, const std::string& Format, const std::string& Text)
{
    static TDateEdit* const Edit = new TDateEdit(nullptr);
    Edit->SetYearDigits(TwoDigitYears ? dyTwo : dyFour);
    Edit->UpdateMask();
    Edit->SetText(AnsiString(Text));

    const TDateTime Read = Edit->Date();
    if (!IsReadDate(Read))
        Fail("the date edit read no valid date", Format, Text);
    if (Edit->TextStored() &&
        Read != Dateutil::StrToDateFmtDef(Edit->DateFormat(), Edit->Text(), Dateutil::NullDate))
        Fail("the date edit disagrees with its format", Format, Text);
    const AnsiString Shown = Edit->Text();
    try {
        Edit->CheckValidDate();
    } catch (const EConvertError& Error) {
        if (Error.Message() != "'" + Shown + "' is not a valid date")
            Fail("wrong message from the date edit", Format, Text);
    }
}

} // namespace

// libFuzzer runs: the date edit needs the toolkit (the corpus replay starts it itself).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTestHost(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string Format;
    std::string Text;
    Split(std::string(reinterpret_cast<const char*>(Data), Size), Format, Text);

    const AnsiString DateFormat(Format);
    const AnsiString DateText(Text);
    const TDateTime WithDefault = Dateutil::StrToDateFmtDef(DateFormat, DateText, Default);
    if (WithDefault != std::trunc(Default) && !IsReadDate(WithDefault))
        Fail("neither the default nor a date", Format, Text);

    const AnsiString Expected = "'" + DateText + "' is not a valid date";
    try {
        const TDateTime Strict = Dateutil::StrToDateFmt(DateFormat, DateText);
        if (Strict != WithDefault)
            Fail("the two readings differ", Format, Text);
    } catch (const EConvertError& Error) {
        if (WithDefault != std::trunc(Default))
            Fail("raised for a text that reads", Format, Text);
        if (Error.Message() != Expected)
            Fail("wrong message", Format, Text);
    }
    const bool TwoDigitYears = Size > 0 && (Data[0] & 4) != 0;
    CheckDateEdit(TwoDigitYears, Format, Text);
    return 0;
}
