#pragma once

// Settings and record files in the Windows profile format ([section] / key=value), read and
// written with the Windows private-profile rules, crash-safe and without size limits.

#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStrings;
class TIniImage;
struct stat; // the parsed form of a file's bytes, defined in IniFiles.cpp

// One file in the profile format. The object touches no file until a member is called; every
// call sees the file as it is on disk at that moment (a process-wide cache of parsed files,
// checked against the file's identity, size and modification time, keeps that cheap). Every
// write reaches the file before it returns and raises "Unable to write to <FileName>" when it
// cannot; UpdateFile (or the end of the object) makes the writes durable.
class TIniFile
{
public:
    explicit TIniFile(const AnsiString& FileName);
    ~TIniFile(); // makes pending writes durable, never throws
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // The name as given: relative names are relative to the working directory at each call.
    const AnsiString& FileName() const { return FFileName; }

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default) const;
    // Decimal or hexadecimal ("0x1F", "$1F"); anything else gives Default.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const;
    bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
    // A number with the fixed DecimalSeparator; anything else gives Default.
    double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const;

    void WriteString(const AnsiString& Section, const AnsiString& Ident,
                     const AnsiString& Value);
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
    void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value);

    // Clear Strings, then add the key names of Section / the section names, in file order.
    void ReadSection(const AnsiString& Section, TStrings* Strings) const;
    void ReadSections(TStrings* Strings) const;
    // Clears Strings, then adds "key=value" for every key of Section.
    void ReadSectionValues(const AnsiString& Section, TStrings* Strings) const;
    // True when Section has at least one key.
    bool SectionExists(const AnsiString& Section) const;
    bool ValueExists(const AnsiString& Section, const AnsiString& Ident) const;

    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    // Makes every write so far durable (file, and folder for a new file); raises
    // "Unable to write to <FileName>" when the system reports a failure.
    void UpdateFile();

    // The same, as plain lists (what the list members above add).
    std::vector<AnsiString> SectionNames() const;
    std::vector<AnsiString> KeyNames(const AnsiString& Section) const;

private:
    class TFileHandle;

    template <class TEdit>
    void Write(const TEdit& Edit);
    template <class TEdit>
    void CreateWith(const TEdit& Edit);
    bool OpenForWrite(const struct stat& Status);
    [[noreturn]] void RaiseWriteError() const;
    bool MakeDurable();

    AnsiString FFileName;
    std::string FPath; // FFileName with '\' taken as '/'
    std::unique_ptr<TFileHandle> FHandle;
};

// The same rules on bytes in memory, with no file: the parser's fuzz target and tests drive
// the parsing and editing through this. Bytes() is always the image the edits left, which
// TIniFile writes to disk as the tail from FirstChangedByte().
class TIniBuffer
{
public:
    explicit TIniBuffer(std::string_view Bytes);
    ~TIniBuffer();
    TIniBuffer(const TIniBuffer&) = delete;
    TIniBuffer& operator=(const TIniBuffer&) = delete;

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default) const;
    std::vector<AnsiString> SectionNames() const;
    std::vector<AnsiString> KeyNames(const AnsiString& Section) const;

    void WriteString(const AnsiString& Section, const AnsiString& Ident,
                     const AnsiString& Value);
    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);

    // The bytes as the last edit left them (built by splicing each edit's tail in).
    const std::string& Bytes() const { return FBytes; }
    // The bytes serialised from the parsed image (always equal to Bytes()).
    std::string ImageBytes() const;
    // Offset of the first byte the last edit changed (Bytes().size() when none).
    std::uint64_t FirstChangedByte() const { return FFirstChanged; }
    // True when the image is written in UTF-8 (false: Windows-1250).
    bool IsUtf8() const;

private:
    template <class TEdit>
    void Apply(const TEdit& Edit);

    std::unique_ptr<TIniImage> FImage;
    std::string FBytes;
    std::uint64_t FFirstChanged = 0;
};
