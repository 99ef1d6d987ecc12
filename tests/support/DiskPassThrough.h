/*
 * Each TFileAccess call is forwarded to the object DiskAccess() gave at construction, with its
 * arguments and result unchanged. An override in a test subclass can still do the real work
 * through the protected Disk member, before or after its own counting or refusal.
 */
#pragma once

#include "platform/IniFiles.h"

#include <string>

namespace TestUtil {

// The disk as the profile files use it, every call passed on: tests override the calls they
// want to stop or count.
class TDiskPassThrough : public TFileAccess
{
public:
    int Open(const std::string& Path, TOpen Mode, TLinks Links) override
    {
        return Disk.Open(Path, Mode, Links);
    }
    void Close(int File) override { Disk.Close(File); }
    bool Status(const std::string& Path, TFileStatus& Status) override
    {
        return Disk.Status(Path, Status);
    }
    bool StatusOf(int File, TFileStatus& Status) override { return Disk.StatusOf(File, Status); }
    std::int64_t Read(int File, std::uint64_t Offset, char* Buffer, std::size_t Size) override
    {
        return Disk.Read(File, Offset, Buffer, Size);
    }
    bool Write(int File, std::uint64_t Offset, std::string_view Bytes) override
    {
        return Disk.Write(File, Offset, Bytes);
    }
    bool Truncate(int File, std::uint64_t Size) override { return Disk.Truncate(File, Size); }
    bool SetModified(int File, std::int64_t ModifiedNs) override
    {
        return Disk.SetModified(File, ModifiedNs);
    }
    bool Sync(int File) override { return Disk.Sync(File); }
    bool SyncFolder(const std::string& Folder) override { return Disk.SyncFolder(Folder); }
    bool Remove(const std::string& Path, bool& Removed) override
    {
        return Disk.Remove(Path, Removed);
    }

protected:
    // Bound once, when the object is built. Being a reference, it keeps naming that same access
    // object for the object's whole life.
    TFileAccess& Disk = DiskAccess();
};

} // namespace TestUtil
