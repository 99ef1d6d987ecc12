/*
 * Keeps a registry-like store in INI files, one per root key in a per-user config folder. Each key
 * is a section named by its backslash path from the root, and each value is an entry in that
 * section. TRegistry tracks a current key path, which relative key names and value calls use; a
 * key exists through its own section or those of its sub keys. TRegIniFile opens a key once and
 * treats paths under it as sections. Every read and write opens the INI file afresh.
 */
#include "platform/Registry.h"

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <cstdlib>
#include <string>

namespace {

// "\a\\b\" and "a\b" are the same key.
AnsiString Normalized(const AnsiString& Path)
{
    std::string Result;
    std::string Part;
    const std::string Text = Path.c_str();
    // Runs one past the end so the last part is added too; empty parts from leading, trailing or
    // doubled backslashes are dropped.
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != '\\') {
            Part += Text[i];
            continue;
        }
        if (!Part.empty())
            Result += (Result.empty() ? "" : "\\") + Part;
        Part.clear();
    }
    return AnsiString(Result);
}

bool SameKey(const AnsiString& A, const AnsiString& B)
{
    // Key names compare without regard to case.
    return AnsiUpperCase(A) == AnsiUpperCase(B);
}

// Whether Path lies under Parent (the empty parent is the root); Rest gets what follows.
bool IsUnder(const AnsiString& Path, const AnsiString& Parent, AnsiString& Rest)
{
    if (Parent.IsEmpty()) {
        Rest = Path;
        return !Path.IsEmpty();
    }
    // AnsiString indices start at 1. For Parent "a" and Path "a\b\c", character 2 must be the
    // backslash and Rest becomes "b\c"; "ab" is not under "a".
    if (Path.Length() <= Parent.Length() + 1 || Path[Parent.Length() + 1] != '\\' ||
        !SameKey(Path.SubString(1, Parent.Length()), Parent))
        return false;
    Rest = Path.SubString(Parent.Length() + 2, Path.Length());
    return true;
}

const char* RootName(HKEY Root)
{
    switch (Root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    // Any other root, HKEY_CURRENT_USER included, uses the current user's file.
    default: return "HKEY_CURRENT_USER";
    }
}

} // namespace

AnsiString RegistryFolder()
{
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    const char* Home = std::getenv("HOME");
    // Uses XDG_CONFIG_HOME when set and not empty, else HOME's .config; without HOME the path
    // starts at /.config.
    const std::string Base = Config && *Config ? Config : std::string(Home ? Home : "") + "/.config";
    return AnsiString(Base + "/vonterax/registry");
}

// ---- TRegistry -------------------------------------------------------------------------------

void TRegistry::SetRootKey(HKEY Value)
{
    FRootKey = Value;
    // Paths belong to a root, so changing the root closes the open key.
    FCurrentPath = AnsiString();
}

AnsiString TRegistry::FileName() const
{
    return RegistryFolder() + "/" + RootName(FRootKey) + ".ini";
}

AnsiString TRegistry::FullPath(const AnsiString& Key) const
{
    // A leading backslash makes Key absolute; otherwise it is appended to the current key, so an
    // empty Key gives the current key itself.
    if (!Key.IsEmpty() && Key[1] == '\\')
        return Normalized(Key);
    return Normalized(FCurrentPath + "\\" + Key);
}

void TRegistry::PrepareWrite() const
{
    // The folder is made before any write; if that fails, the Exception names the file.
    if (!ForceDirectories(RegistryFolder()))
        throw Exception("Unable to write to " + FileName());
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate)
{
    const AnsiString Path = FullPath(Key);
    // The root always opens. With CanCreate nothing is written: the key exists only once a value
    // is written under it. The added backslash makes KeyExists treat Path as absolute.
    if (!CanCreate && !Path.IsEmpty() && !KeyExists("\\" + Path))
        return false;
    FCurrentPath = Path;
    return true;
}

void TRegistry::CloseKey()
{
    FCurrentPath = AnsiString();
}

bool TRegistry::KeyExists(const AnsiString& Key) const
{
    const AnsiString Path = FullPath(Key);
    const TIniFile Ini(FileName());
    for (const AnsiString& Section : Ini.SectionNames()) {
        AnsiString Rest;
        // A key with only sub keys also exists, through their sections.
        if (SameKey(Section, Path) || IsUnder(Section, Path, Rest))
            return true;
    }
    return false;
}

std::vector<AnsiString> TRegistry::SubKeyNames(const AnsiString& Path) const
{
    std::vector<AnsiString> Names;
    const TIniFile Ini(FileName());
    for (const AnsiString& Section : Ini.SectionNames()) {
        AnsiString Rest;
        if (!IsUnder(Section, Path, Rest))
            continue;
        const int Slash = Rest.Pos("\\");
        // Only the first part after Path names a sub key. Names repeated in another case are
        // listed once, with the first spelling, in section order.
        const AnsiString Name = Slash > 0 ? Rest.SubString(1, Slash - 1) : Rest;
        bool Known = false;
        for (const AnsiString& Other : Names)
            Known = Known || SameKey(Other, Name);
        if (!Known)
            Names.push_back(Name);
    }
    return Names;
}

void TRegistry::EraseTree(const AnsiString& Path)
{
    // No file means no key to erase.
    if (!FileExists(FileName()))
        return;
    TIniFile Ini(FileName());
    for (const AnsiString& Section : Ini.SectionNames()) {
        AnsiString Rest;
        // Removes the key's own section and those of all its sub keys at any depth.
        if (SameKey(Section, Path) || IsUnder(Section, Path, Rest))
            Ini.EraseSection(Section);
    }
}

bool TRegistry::DeleteKey(const AnsiString& Key)
{
    const AnsiString Path = FullPath(Key);
    // The root can't be deleted, and neither can a key that doesn't exist.
    if (Path.IsEmpty() || !KeyExists("\\" + Path))
        return false;
    EraseTree(Path);
    return true;
}

bool TRegistry::ValueExists(const AnsiString& Name) const
{
    return TIniFile(FileName()).ValueExists(FCurrentPath, Name);
}

bool TRegistry::DeleteValue(const AnsiString& Name)
{
    if (!ValueExists(Name))
        return false;
    TIniFile(FileName()).DeleteKey(FCurrentPath, Name);
    return true;
}

AnsiString TRegistry::ReadString(const AnsiString& Name) const
{
    // A missing value reads as an empty string.
    return TIniFile(FileName()).ReadString(FCurrentPath, Name, AnsiString());
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value)
{
    PrepareWrite();
    TIniFile(FileName()).WriteString(FCurrentPath, Name, Value);
}

void TRegistry::GetKeyNames(TStrings* Strings) const
{
    // Cleared first, so Strings holds only the current key's sub keys.
    Strings->Clear();
    for (const AnsiString& Name : SubKeyNames(FCurrentPath))
        Strings->Add(Name);
}

void TRegistry::GetValueNames(TStrings* Strings) const
{
    TIniFile(FileName()).ReadSection(FCurrentPath, Strings);
}

// ---- TRegIniFile -----------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const AnsiString& FileName)
{
    // Opened relative to the root, since the current path is still empty; with CanCreate the key
    // need not exist yet.
    OpenKey(FileName, true);
}

AnsiString TRegIniFile::SectionPath(const AnsiString& Section) const
{
    // Sections are paths relative to the opened key unless they start with a backslash.
    return FullPath(Section);
}

AnsiString TRegIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                   const AnsiString& Default) const
{
    return TIniFile(FileName()).ReadString(SectionPath(Section), Ident, Default);
}

int TRegIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident,
                             int Default) const
{
    return TIniFile(FileName()).ReadInteger(SectionPath(Section), Ident, Default);
}

bool TRegIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident,
                           bool Default) const
{
    // Stored as an integer, so any nonzero value reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                              const AnsiString& Value)
{
    PrepareWrite();
    TIniFile(FileName()).WriteString(SectionPath(Section), Ident, Value);
}

void TRegIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value)
{
    // Integers are stored as decimal text.
    WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value)
{
    // Written as "1" or "0", which ReadBool reads back through ReadInteger.
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) const
{
    TIniFile(FileName()).ReadSection(SectionPath(Section), Strings);
}

void TRegIniFile::ReadSections(TStrings* Strings) const
{
    // The sections are the opened key's sub keys.
    GetKeyNames(Strings);
}

void TRegIniFile::EraseSection(const AnsiString& Section)
{
    // Erases the section together with every section under it.
    EraseTree(SectionPath(Section));
}

void TRegIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    // Nothing is deleted when the file doesn't exist.
    if (FileExists(FileName()))
        TIniFile(FileName()).DeleteKey(SectionPath(Section), Ident);
}
