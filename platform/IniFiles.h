#pragma once

// Settings and record files in the Windows profile format ([section] / key=value), read and
// written with the Windows private-profile rules, safe against crashes and power loss, and
// without size limits.

#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStrings;
class TIniImage; // the parsed form of a file's bytes, defined in IniFiles.cpp
struct TIniCacheEntry;

// What a file is on disk: identity, size, modification and change times.
struct TFileStatus
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0; // since the epoch
    std::int64_t ChangedNs = 0;  // the status change time, which no program can set
    bool Regular = false;
};

// Every file operation the profile files make goes through one of these: the disk by default,
// or a stand-in that a test uses to cut the power at any operation. Descriptors are the
// access's own small numbers; every call reports failure instead of raising.
class TFileAccess
{
public:
    // CreateNew: read-write, fails when the name exists; the new file is for its owner alone.
    enum class TOpen { Read, Write, CreateNew };
    // Refuse: a symbolic link at the name is not followed, and the open fails.
    enum class TLinks { Follow, Refuse };

    TFileAccess() = default;
    virtual ~TFileAccess(); // forgets what was cached through it
    TFileAccess(const TFileAccess&) = delete;
    TFileAccess& operator=(const TFileAccess&) = delete;

    // -1 when it cannot, and for anything but a regular file (opening one never waits).
    virtual int Open(const std::string& Path, TOpen Mode, TLinks Links) = 0;
    virtual void Close(int File) = 0;
    virtual bool Status(const std::string& Path, TFileStatus& Status) = 0;
    virtual bool StatusOf(int File, TFileStatus& Status) = 0;
    // Bytes read (fewer only at the end), or -1.
    virtual std::int64_t Read(int File, std::uint64_t Offset, char* Buffer, std::size_t Size) = 0;
    virtual bool Write(int File, std::uint64_t Offset, std::string_view Bytes) = 0; // all of it
    virtual bool Truncate(int File, std::uint64_t Size) = 0;
    // Sets the file's modification time (ns since the epoch).
    virtual bool SetModified(int File, std::int64_t ModifiedNs) = 0;
    // Makes what was written to the file (its bytes and size) survive a power loss.
    virtual bool Sync(int File) = 0;
    // Makes the names created or removed in the folder survive a power loss.
    virtual bool SyncFolder(const std::string& Folder) = 0;
    // Removes the name Path (a link as a link); false when something stays there. Removed
    // tells whether there was anything to remove.
    virtual bool Remove(const std::string& Path, bool& Removed) = 0;
};

// The disk, for stand-ins that pass most calls on to it.
TFileAccess& DiskAccess();

// The access that TIniFile objects created from now on use; nullptr restores the disk. Each
// access has its own cache, so a stand-in starts as a freshly started program would.
void SetFileAccess(TFileAccess* Access);

// Deletes the profile file FileName (named as for TIniFile) and its journal, each name
// removed as it stands (a link as a link, never what it points to), durably, and forgets
// what the process holds of the file: writes not yet flushed to it are dropped. True when
// nothing of it remains; false when something stays, a folder at the name for one.
bool DeleteIniFile(const AnsiString& FileName);

// One key and its new value, for TIniFile::WriteStrings.
struct TIniKeyValue
{
    AnsiString Ident;
    AnsiString Value;
};

// One file in the profile format. The object touches no file until a member is called.
//
// The writes one object makes between two UpdateFile calls (or up to its end) form one batch.
// Inside the program every read sees every write at once, from any object on the same file
// (a process-wide cache of parsed files holds them); other programs see a batch when it is
// flushed. A batch is all or nothing after a crash or a power loss: UpdateFile (or the end of
// the object) writes it to a journal beside the file as one record with a commit mark, makes
// that durable, then writes the file and makes it durable, two flushes to the disk whatever
// the number of keys, and clears the journal: it keeps no data that the file holds (or that
// a dropped batch held). A write the system refuses raises "Unable to write to <FileName>" from
// the call that finds it (the write or UpdateFile); the whole batch is then dropped and the
// file stays as it was before it. The journal is used only when it is a regular file of its
// own, never through a link: any other journal refuses each batch at its first write, while
// the file still reads as it stands (nothing is replayed from such a journal).
//
// Each object checks the file against the cache (identity, size, modification and change
// times) at its first call and again when it is used 100 ms later, so a file changed by
// another program is seen by the next object; a file whose modification time lies within a
// coarse clock tick of the moment it was read is compared byte for byte when checked again.
// A flush leaves the file a modification time just before the one its write got, which no
// later write gets, so that a same-size rewrite within the same clock tick is seen too.
class TIniFile
{
public:
    explicit TIniFile(const AnsiString& FileName);
    ~TIniFile(); // flushes this object's batch, never throws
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

    // CR, LF and NUL in Value are written as blanks; a value that reading would trim or
    // unquote is written in quotes, so that it reads back as written.
    void WriteString(const AnsiString& Section, const AnsiString& Ident,
                     const AnsiString& Value);
    // Several keys of one section, in this order: the file afterwards holds what one
    // WriteString call per key would leave, made as one edit.
    void WriteStrings(const AnsiString& Section, const std::vector<TIniKeyValue>& Values);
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
    // Makes the pending writes to the file durable as one batch (with the folder for a new
    // file); raises "Unable to write to <FileName>" when the system refuses, the batch then
    // dropped whole.
    void UpdateFile();

    // The same, as plain lists (what the list members above add).
    std::vector<AnsiString> SectionNames() const;
    std::vector<AnsiString> KeyNames(const AnsiString& Section) const;
    // The sections SectionExists finds, in file order: one pass for a question about many.
    std::vector<AnsiString> SectionsWithKeys() const;

private:
    // False when the edit left the work to single-key edits (nothing was changed then).
    template <class TEdit>
    bool Write(const TEdit& Edit);
    const TIniCacheEntry* ForRead(std::unique_ptr<TIniCacheEntry>& Uncached) const;
    TIniCacheEntry* Checked(std::unique_ptr<TIniCacheEntry>& Uncached) const;
    bool OpenForWrite(const TIniCacheEntry& Entry);
    [[noreturn]] void RaiseWriteError() const;
    bool Flush();

    TFileAccess* FAccess;
    AnsiString FFileName;
    std::string FPath; // FFileName with '\' taken as '/', absolute
    std::string FKey;  // the cache's key: access and path
    int FFile = -1;    // open for writing on the file FFileDevice/FFileInode
    std::uint64_t FFileDevice = 0;
    std::uint64_t FFileInode = 0;
    // The cache entry this object checked last, and when (steady clock, ns).
    mutable std::uint64_t FChecked = 0;
    mutable std::int64_t FCheckedAt = 0;
    // The entry this object's pending writes went to (0: none since the last flush).
    std::uint64_t FBatch = 0;
};

// The same rules on bytes in memory, with no file: the parser's fuzz target and tests drive
// the parsing and editing through this. Bytes() is always the image the edits left; a flush
// of the same edits rewrites the file from FirstChangedByte().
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
    // As TIniFile::WriteStrings; FirstChangedByte() is then the first byte any key changed.
    void WriteStrings(const AnsiString& Section, const std::vector<TIniKeyValue>& Values);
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
    // False when the edit left the work to single-key edits (nothing was changed then).
    template <class TEdit>
    bool Apply(const TEdit& Edit);

    std::unique_ptr<TIniImage> FImage;
    std::string FBytes;
    std::uint64_t FFirstChanged = 0;
};
