#include "kx/Apputils.h"

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <cctype>
#include <climits>
#include <string>

TOnGetDefaultIniName OnGetDefaultIniName = nullptr;
AnsiString DefCompanyName;
bool RegUseAppTitle = false;

AnsiString GetDefaultSection(TComponent* Component)
{
    if (!Component)
        return AnsiString();
    if (dynamic_cast<TCustomForm*>(Component))
        return Component->ClassName();
    if (auto* Control = dynamic_cast<TControl*>(Component)) {
        if (TCustomForm* Form = GetParentForm(Control))
            return Form->ClassName() + Control->Name();
        if (Control->Parent())
            return Control->Parent()->Name() + Control->Name();
    }
    if (dynamic_cast<TCustomForm*>(Component->Owner()))
        return Format("%s.%s", {Component->Owner()->ClassName(), Component->Name()});
    return AnsiString();
}

AnsiString GetDefaultIniName()
{
    if (OnGetDefaultIniName)
        return OnGetDefaultIniName();
    return ChangeFileExt(Application->ExeName(), ".INI");
}

AnsiString GetDefaultIniRegKey()
{
    AnsiString Key = "Software\\";
    if (!DefCompanyName.IsEmpty())
        Key += DefCompanyName + "\\";
    if (RegUseAppTitle && !Application->Title().IsEmpty())
        return Key + Application->Title();
    return Key + ChangeFileExt(ExtractFileName(Application->ExeName()), "");
}

namespace {

constexpr int MaxIniLine = 4096;

void CheckLineLength(const AnsiString& Str)
{
    if (Str.Length() > MaxIniLine)
        throw Exception("Line too long");
}

enum TMaskKind { mkPlain, mkInteger, mkOther };

// What the mask's conversions ask for: none, exactly one integer, or anything else.
TMaskKind MaskKind(const std::string& Mask)
{
    int Integers = 0;
    for (std::size_t i = 0; i < Mask.size(); ++i) {
        if (Mask[i] != '%')
            continue;
        if (++i < Mask.size() && Mask[i] == '%')
            continue;
        std::size_t Start = i;
        while (i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i])))
            ++i;
        if (i < Mask.size() && Mask[i] == ':')
            return mkOther; // an argument index: the name would not follow the counter
        i = Start;
        if (i < Mask.size() && Mask[i] == '-')
            ++i;
        while (i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i])))
            ++i;
        if (i < Mask.size() && Mask[i] == '.')
            for (++i; i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i]));)
                ++i;
        if (i >= Mask.size())
            return mkOther;
        const char Type = static_cast<char>(std::tolower(static_cast<unsigned char>(Mask[i])));
        if (Type != 'd' && Type != 'u' && Type != 'x')
            return mkOther;
        ++Integers;
    }
    return Integers == 0 ? mkPlain : Integers == 1 ? mkInteger : mkOther;
}

bool NameTaken(const AnsiString& Name)
{
    return FileExists(Name) || DirectoryExists(Name);
}

} // namespace

AnsiString StrToIniStr(const AnsiString& Str)
{
    CheckLineLength(Str);
    const std::string Text = Str.c_str();
    std::string Result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (C != '\r' && C != '\n') {
            Result += C;
            continue;
        }
        const char Next = i + 1 < Text.size() ? Text[i + 1] : 0;
        if ((Next == '\r' || Next == '\n') && Next != C)
            ++i; // CR LF or LF CR: one break
        Result += "\\n";
    }
    return AnsiString(Result);
}

AnsiString IniStrToStr(const AnsiString& Str)
{
    CheckLineLength(Str);
    const std::string Text = Str.c_str();
    std::string Result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\' && i + 1 < Text.size() && Text[i + 1] == 'n') {
            Result += "\r\n";
            ++i;
        } else {
            Result += Text[i];
        }
    }
    return AnsiString(Result);
}

AnsiString GetUniqueFileNameInDir(const AnsiString& Path, const AnsiString& FileNameMask)
{
    const AnsiString Folder = IncludeTrailingPathDelimiter(Path);
    switch (MaskKind(FileNameMask.c_str())) {
    case mkPlain: {
        const AnsiString Name = Folder + Format(FileNameMask, {});
        return NameTaken(Name) ? AnsiString() : Name;
    }
    case mkInteger:
        for (int i = 0; i < INT_MAX; ++i) {
            const AnsiString Name = Folder + Format(FileNameMask, {i});
            if (!NameTaken(Name))
                return Name;
        }
        return AnsiString();
    default:
        return AnsiString();
    }
}
