// fuzz-links: platform
// Any bytes as an INI file, in memory (no file is written): parsing must keep every byte,
// reads must not fail, and after each edit the spliced bytes must equal the image and parse
// back to the same sections with the written value readable. A write to an image that earlier
// edits changed must do what it does to the same bytes parsed afresh, and several keys written
// at once what one write per key does.

#include "platform/IniFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

// The spliced bytes are the image, and a fresh parse of them lists the same names and reads
// the same values.
void CheckConsistent(const TIniBuffer& Ini, const AnsiString& Section)
{
    Check(Ini.Bytes() == Ini.ImageBytes());
    const TIniBuffer Again(Ini.Bytes());
    Check(Again.SectionNames() == Ini.SectionNames());
    const std::vector<AnsiString> Keys = Ini.KeyNames(Section);
    Check(Again.KeyNames(Section) == Keys);
    for (const AnsiString& Key : Keys)
        Check(Again.ReadString(Section, Key, "?") == Ini.ReadString(Section, Key, "?"));
}

void WriteChecked(TIniBuffer& Ini, const AnsiString& Section, const AnsiString& Key,
                  const AnsiString& Value)
{
    TIniBuffer Fresh(Ini.Bytes());
    Fresh.WriteString(Section, Key, Value);
    Ini.WriteString(Section, Key, Value);
    Check(Ini.Bytes() == Fresh.Bytes());
    Check(Ini.FirstChangedByte() == Fresh.FirstChangedByte());
    CheckConsistent(Ini, Section);
}

// Several keys written at once leave what one write per key leaves, and change no byte before
// the first one they report changed.
void WriteStringsChecked(TIniBuffer& Ini, const AnsiString& Section,
                         const std::vector<TIniKeyValue>& Values)
{
    TIniBuffer Single(Ini.Bytes());
    for (const TIniKeyValue& Value : Values)
        Single.WriteString(Section, Value.Ident, Value.Value);
    const std::string Before = Ini.Bytes();
    Ini.WriteStrings(Section, Values);
    Check(Ini.Bytes() == Single.Bytes());
    const std::string& After = Ini.Bytes();
    const std::size_t Room = std::min(Before.size(), After.size());
    const std::size_t Same =
        std::mismatch(Before.begin(), Before.begin() + Room, After.begin()).first - Before.begin();
    Check(Ini.FirstChangedByte() <= Same);
    CheckConsistent(Ini, Section);
}

// Arguments lose only their outer spaces while names in the file lose tabs too, so a name
// with control characters need not read back under the same argument.
bool Plain(const AnsiString& Name)
{
    for (const char Ch : Name.StdString())
        if (static_cast<unsigned char>(Ch) < 0x20)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TIniBuffer Ini(Bytes);
    Check(Ini.ImageBytes() == Bytes);

    const std::vector<AnsiString> Sections = Ini.SectionNames();
    for (std::size_t i = 0; i < Sections.size() && i < 64; ++i)
        for (const AnsiString& Key : Ini.KeyNames(Sections[i]))
            Ini.ReadString(Sections[i], Key, "");

    AnsiString Section = "fz";
    for (const AnsiString& Name : Sections)
        if (Plain(Name)) {
            Section = Name;
            break;
        }
    const std::vector<AnsiString> Keys = Ini.KeyNames(Section);
    const AnsiString Key = Keys.empty() || !Plain(Keys.back()) ? AnsiString("k") : Keys.back();
    const AnsiString Value = "v" + std::to_string(Size);

    if (!Sections.empty() && !Ini.KeyNames(Sections.front()).empty()) {
        WriteChecked(Ini, Sections.front(), Ini.KeyNames(Sections.front()).front(), Value);
    }
    WriteChecked(Ini, Section, Key, Value);
    Check(TIniBuffer(Ini.Bytes()).ReadString(Section, Key, "") == Value);
    // Lines of the same section edited one after another: longer, new, shorter.
    WriteChecked(Ini, Section, Key, Value + "," + Value);
    WriteChecked(Ini, Section, "k2", "w");
    WriteChecked(Ini, Section, Key, "");
    WriteChecked(Ini, Section, Key, Value);
    // The same as one batch, with a new key written twice under two spellings.
    const std::vector<AnsiString> Now = Ini.KeyNames(Section);
    WriteStringsChecked(Ini, Section,
                        {{Now.empty() ? AnsiString("k") : Now.front(), Value + "," + Value},
                         {"k3", "w"},
                         {Key, ""},
                         {"K3", Value},
                         {Key, Value}});

    // A character Windows-1250 cannot hold: the whole file may turn to UTF-8.
    WriteChecked(Ini, Section, "omega", "Ω");
    Check(TIniBuffer(Ini.Bytes()).ReadString(Section, "omega", "") == "Ω");
    Check(TIniBuffer(Ini.Bytes()).ReadString(Section, Key, "") == Value);

    Ini.DeleteKey(Section, Key);
    CheckConsistent(Ini, Section);
    if (Sections.size() > 1) {
        Ini.EraseSection(Sections[1]);
        CheckConsistent(Ini, Section);
    }
    Ini.EraseSection(Section);
    CheckConsistent(Ini, Section);
    return 0;
}
