// fuzz-links: components platform
// Any bytes as a language file: translating a small form from it and looking up its messages
// must raise nothing but the conversion error of a bad integer, set exactly the values the
// file gives, split list values into trimmed items, and give every message back either
// translated or unchanged.

#include "components/Lang.h"

#include "platform/Application.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class TFuzzTarget : public TComponent
{
public:
    explicit TFuzzTarget(TComponent* AOwner)
        : TComponent(AOwner), FItems(std::make_unique<TStringList>())
    {
    }

    const AnsiString& Text() const { return FText; }
    void SetText(const AnsiString& Value) { FText = Value; }
    int Count() const { return FCount; }
    void SetCount(int Value) { FCount = Value; }
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    bool Flag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }

    void Reset()
    {
        FText = "tekst";
        FCount = 0;
        FItems->Clear();
        FFlag = false;
    }

private:
    AnsiString FText;
    int FCount = 0;
    std::unique_ptr<TStringList> FItems;
    bool FFlag = false;
};

const bool TargetRegistered =
    RegisterClass<TFuzzTarget, TComponent>([](TProperties<TFuzzTarget>& P) {
        P.Add("Text", &TFuzzTarget::Text, &TFuzzTarget::SetText);
        P.Add("Count", &TFuzzTarget::Count, &TFuzzTarget::SetCount);
        P.Add("Items", &TFuzzTarget::Items, &TFuzzTarget::SetItems);
        P.Add("Flag", &TFuzzTarget::Flag, &TFuzzTarget::SetFlag);
    });

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool IsTrimmed(const AnsiString& Text)
{
    return Text == Text.Trim();
}

std::size_t CountOf(const std::string& Text, const std::string& Separator)
{
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Separator); At != std::string::npos;
         At = Text.find(Separator, At + Separator.size()))
        ++Count;
    return Count;
}

struct TFixture
{
    TFixture()
    {
        Check(TargetRegistered && Application);
        // In memory when there is such a folder: two file writes per input.
        const std::filesystem::path Base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string Template = (Base / "langfuzz-XXXXXX").string();
        Check(mkdtemp(Template.data()) != nullptr);
        Folder = Template;
        Form1 = std::make_unique<TComponent>(Application);
        Form1->SetName("Form1");
        Target = new TFuzzTarget(Form1.get());
        Target->SetName("Target");
    }

    ~TFixture()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    std::filesystem::path Folder;
    std::unique_ptr<TComponent> Form1;
    TFuzzTarget* Target = nullptr;
    unsigned Runs = 0;
};

TFixture& Fixture()
{
    static TFixture Instance;
    return Instance;
}

// The paths of this form, each value checked against the file.
void CheckKnownPaths(TLanguage& Language, const TIniBuffer& Parsed, TFuzzTarget* Target)
{
    Language.Properties()->Clear();
    Language.Properties()->Add("Form1.Target.Text");
    Language.Properties()->Add("Form1.Target.Items");
    Language.Properties()->Add("Form1.Target.Flag");
    Language.Properties()->Add("Form1.Target.Count");
    Target->Reset();
    bool BadInteger = false;
    try {
        Language.Translate();
    } catch (const EConvertError&) {
        BadInteger = true;
    }

    const AnsiString Text = Parsed.ReadString("Translations", "Form1.Target.Text", "");
    Check(Target->Text() == (Text.IsEmpty() ? AnsiString("tekst") : Text));
    const AnsiString Items = Parsed.ReadString("Translations", "Form1.Target.Items", "");
    if (Items.IsEmpty()) {
        Check(Target->Items()->Count() == 0);
    } else {
        const std::size_t Separators = CountOf(Items.StdString(), ",");
        const std::size_t Count = static_cast<std::size_t>(Target->Items()->Count());
        Check(Count == Separators || Count == Separators + 1);
        for (int i = 0; i < Target->Items()->Count(); ++i)
            Check(IsTrimmed(Target->Items()->Strings(i)));
    }
    Check(!Target->Flag());
    const AnsiString Count = Parsed.ReadString("Translations", "Form1.Target.Count", "");
    int Value = 0;
    Check(BadInteger == (!Count.IsEmpty() && !TryStrToInt(Count, Value)));
    Check(Target->Count() == (BadInteger ? 0 : Value));
}

// A path to a component's name: renaming the fixture's components is not what a language
// file is for (the program's paths are fixed by its design).
bool NamesComponent(const AnsiString& Path)
{
    const std::string& Text = Path.StdString();
    const std::size_t Dot = Text.rfind('.');
    const AnsiString Last(Dot == std::string::npos ? Text : Text.substr(Dot + 1));
    return Last.Trim().UpperCase() == "NAME";
}

// Every path the file names, whatever it reaches: only a bad integer may raise.
void TranslateFilePaths(TLanguage& Language, const TIniBuffer& Parsed)
{
    Language.Properties()->Clear();
    const std::vector<AnsiString> Keys = Parsed.KeyNames("Translations");
    for (std::size_t i = 0; i < Keys.size() && i < 64; ++i)
        if (!NamesComponent(Keys[i]))
            Language.Properties()->Add(Keys[i]);
    try {
        Language.Translate();
    } catch (const EConvertError&) {
    }
}

void CheckMessages(const TLanguage& Language, const TIniBuffer& Parsed, std::string_view Bytes)
{
    const std::vector<AnsiString> Keys = Parsed.KeyNames("Messages");
    for (std::size_t i = 0; i < Keys.size() && i < 64; ++i) {
        const AnsiString Expected = Parsed.ReadString("Messages", Keys[i], "");
        const AnsiString Shown = Language.TranslateUserMessage(Keys[i]);
        Check(Shown == (Expected.IsEmpty() ? Keys[i] : Expected));
    }
    const AnsiString Text = FromWindows1250(Bytes.substr(0, 64));
    const AnsiString Shown = Language.TranslateUserMessage(Text);
    Check(!Shown.IsEmpty() || Text.IsEmpty());
}

// Writes Bytes as the language file, with a modification time of its own: a file of the same
// size written within one clock tick must not pass for the one read before.
void WriteFile(const std::filesystem::path& File, std::string_view Bytes, unsigned Stamp)
{
    {
        std::ofstream Out(File, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        Check(static_cast<bool>(Out));
    }
    const timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Stamp), 0}};
    Check(utimensat(AT_FDCWD, File.c_str(), Times, 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFixture& State = Fixture();
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const std::filesystem::path File = State.Folder / "lang.lng";
    WriteFile(File, Bytes, ++State.Runs);
    {
        const TIniBuffer Parsed(Bytes);
        TLanguage Language(nullptr);
        Language.SetLanguageFile(File.string());
        Language.SetSeparator(",");

        CheckKnownPaths(Language, Parsed, State.Target);
        TranslateFilePaths(Language, Parsed);
        CheckMessages(Language, Parsed, Bytes);
    }
    // The file read last stays parsed in the INI cache. Ending every input with the same empty
    // file there leaves nothing of this input behind (libFuzzer would take it for a leak and
    // scan the whole heap after each input).
    WriteFile(File, "", ++State.Runs);
    TIniFile(File.string()).ReadString("Translations", "x", "");
    return 0;
}
