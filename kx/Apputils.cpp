#include "kx/Apputils.h"

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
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

// ---- Typed access on either storage ----------------------------------------------------------

namespace {

// The same calls on both storages; a null one reads defaults and writes nothing.
template <class TStorage>
AnsiString ReadStringOf(TStorage* Ini, const AnsiString& Section, const AnsiString& Ident,
                        const AnsiString& Default)
{
    return Ini ? Ini->ReadString(Section, Ident, Default) : Default;
}

template <class TStorage>
int ReadIntegerOf(TStorage* Ini, const AnsiString& Section, const AnsiString& Ident, int Default)
{
    return Ini ? Ini->ReadInteger(Section, Ident, Default) : Default;
}

template <class TStorage>
bool ReadBoolOf(TStorage* Ini, const AnsiString& Section, const AnsiString& Ident, bool Default)
{
    return Ini ? Ini->ReadBool(Section, Ident, Default) : Default;
}

bool QuotedOnBothEnds(const AnsiString& Value)
{
    if (Value.Length() < 2)
        return false;
    const char32_t First = Value[1];
    return (First == U'"' || First == U'\'') && Value[Value.Length()] == First;
}

} // namespace

AnsiString IniReadString(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                         const AnsiString& Default)
{
    return ReadStringOf(Ini, Section, Ident, Default);
}

AnsiString IniReadString(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                         const AnsiString& Default)
{
    return ReadStringOf(Ini, Section, Ident, Default);
}

void IniWriteString(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                    const AnsiString& Value)
{
    if (Ini)
        Ini->WriteString(Section, Ident, QuotedOnBothEnds(Value) ? "\"" + Value + "\"" : Value);
}

void IniWriteString(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                    const AnsiString& Value)
{
    if (Ini)
        Ini->WriteString(Section, Ident, Value);
}

int IniReadInteger(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                   int Default)
{
    return ReadIntegerOf(Ini, Section, Ident, Default);
}

int IniReadInteger(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                   int Default)
{
    return ReadIntegerOf(Ini, Section, Ident, Default);
}

void IniWriteInteger(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                     int Value)
{
    if (Ini)
        Ini->WriteInteger(Section, Ident, Value);
}

void IniWriteInteger(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                     int Value)
{
    if (Ini)
        Ini->WriteInteger(Section, Ident, Value);
}

bool IniReadBool(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                 bool Default)
{
    return ReadBoolOf(Ini, Section, Ident, Default);
}

bool IniReadBool(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                 bool Default)
{
    return ReadBoolOf(Ini, Section, Ident, Default);
}

void IniWriteBool(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident, bool Value)
{
    if (Ini)
        Ini->WriteBool(Section, Ident, Value);
}

void IniWriteBool(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident,
                  bool Value)
{
    if (Ini)
        Ini->WriteBool(Section, Ident, Value);
}

void IniEraseSection(TIniFile* Ini, const AnsiString& Section)
{
    if (Ini)
        Ini->EraseSection(Section);
}

void IniEraseSection(TRegIniFile* Ini, const AnsiString& Section)
{
    if (Ini)
        Ini->EraseSection(Section);
}

void IniDeleteKey(TIniFile* Ini, const AnsiString& Section, const AnsiString& Ident)
{
    if (Ini)
        Ini->DeleteKey(Section, Ident);
}

void IniDeleteKey(TRegIniFile* Ini, const AnsiString& Section, const AnsiString& Ident)
{
    if (Ini)
        Ini->DeleteKey(Section, Ident);
}

void IniReadSections(TIniFile* Ini, TStrings* Strings)
{
    if (Ini)
        Ini->ReadSections(Strings);
    else
        Strings->Clear();
}

void IniReadSections(TRegIniFile* Ini, TStrings* Strings)
{
    if (Ini)
        Ini->ReadSections(Strings);
    else
        Strings->Clear();
}
