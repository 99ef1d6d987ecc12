#pragma once

// The registry, kept in INI files of our own: one file per root key in
// ${XDG_CONFIG_HOME:-~/.config}/vonterax/registry/<ROOT>.ini (every root belongs to the user).
// A key path is a section ("\"-separated, case-insensitive), its values are the section's keys;
// subkeys are the sections under its path. Reading never creates a file or a key.

#include "platform/System.h"

#include <cstdint>
#include <vector>

class TStrings;

typedef std::uintptr_t HKEY;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006;

// The folder that holds the root files.
AnsiString RegistryFolder();

class TRegistry
{
public:
    TRegistry() = default;
    virtual ~TRegistry() = default;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);
    // The open key's path without leading "\"; empty while none is open.
    AnsiString CurrentPath() const { return FCurrentPath; }

    // A path with a leading "\" starts at the root, otherwise at the open key. A key that does
    // not exist opens only with CanCreate; it exists once a value is written under it.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    bool OpenKeyReadOnly(const AnsiString& Key) { return OpenKey(Key, false); }
    void CloseKey();
    // A key exists when it or a key under it holds a value.
    bool KeyExists(const AnsiString& Key) const;
    // Deletes the key with every key under it.
    bool DeleteKey(const AnsiString& Key);

    bool ValueExists(const AnsiString& Name) const;
    bool DeleteValue(const AnsiString& Name);
    AnsiString ReadString(const AnsiString& Name) const;
    void WriteString(const AnsiString& Name, const AnsiString& Value);
    // The names of the keys directly under the open key / of its values.
    void GetKeyNames(TStrings* Strings) const;
    void GetValueNames(TStrings* Strings) const;

protected:
    AnsiString FileName() const;
    AnsiString FullPath(const AnsiString& Key) const;
    std::vector<AnsiString> SubKeyNames(const AnsiString& Path) const;
    void EraseTree(const AnsiString& Path);
    void PrepareWrite() const;

private:
    HKEY FRootKey = HKEY_CURRENT_USER;
    AnsiString FCurrentPath;
};

// The INI-style view of a key: sections are the keys under it, idents their values.
class TRegIniFile : public TRegistry
{
public:
    // Opens HKEY_CURRENT_USER\FileName.
    explicit TRegIniFile(const AnsiString& FileName);

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default) const;
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const;
    bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    // Stored as "1" and "0".
    void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);

    void ReadSection(const AnsiString& Section, TStrings* Strings) const;
    void ReadSections(TStrings* Strings) const;
    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);

private:
    AnsiString SectionPath(const AnsiString& Section) const;
};
