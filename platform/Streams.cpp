// The streams of the class library's Classes unit.

#include "platform/Classes.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A zero Count never calls Read. Any shorter result, including Read's -1, throws EReadError, so
// callers get all Count bytes or an exception.
void TStream::ReadBuffer(void* Buffer, int Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(SReadError);
}

// A short count from Write, such as a full disk after some bytes, becomes EWriteError.
void TStream::WriteBuffer(const void* Buffer, int Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(SWriteError);
}

// Seeks to the end and back, so the position is unchanged. With the position at 10 and an end of
// 50, it returns 50 and leaves the position at 10.
Int64 TStream::Size()
{
    const Int64 Here = Seek(0, soCurrent);
    const Int64 End = Seek(0, soEnd);
    Seek(Here, soBeginning);
    return End;
}

// Copies Count bytes from Source's current position in chunks. Count 0 means all of Source,
// rewound first. The result always equals Count, since a short read or write throws.
Int64 TStream::CopyFrom(TStream* Source, Int64 Count)
{
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    // The buffer holds at most 65537 bytes and is smaller for short copies, so copying 10 bytes
    // allocates 11.
    std::vector<char> Buffer(std::size_t(std::min<Int64>(Count, 65536)) + 1);
    Int64 Left = Count;
    while (Left > 0) {
        // For Count 100000 the loop copies 65537 bytes, then 34463.
        const int Chunk = static_cast<int>(std::min<Int64>(Left, Int64(Buffer.size())));
        Source->ReadBuffer(Buffer.data(), Chunk);
        WriteBuffer(Buffer.data(), Chunk);
        Left -= Chunk;
    }
    return Count;
}

// fmCreate creates or truncates the file for reading and writing. Other modes open an existing
// file with the access in Mode's low two bits; sharing flags such as fmShareDenyWrite never reach
// open.
TFileStream::TFileStream(const AnsiString& FileName, Word Mode) : FFileName(FileName)
{
    if (Mode == fmCreate) {
        FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(SFCreateError, {ExpandFileName(FileName)});
        return;
    }
    // Any low-bit value but fmOpenWrite or fmOpenReadWrite opens read-only.
    const int Access = (Mode & 3) == fmOpenWrite ? O_WRONLY
                       : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    FHandle = ::open(FileName.c_str(), Access | O_CLOEXEC);
    struct stat Info{};
    // A directory can open read-only, so fstat rejects it here and it is reported like a missing
    // file.
    if (FHandle >= 0 && (::fstat(FHandle, &Info) != 0 || S_ISDIR(Info.st_mode))) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (FHandle < 0)
        throw EFOpenError(SFOpenError, {ExpandFileName(FileName)});
}

TFileStream::~TFileStream()
{
    CloseHandle();
}

// Marks the stream closed before close runs, so a second call or the destructor does nothing.
// Returns false only for a close error other than EINTR.
bool TFileStream::CloseHandle()
{
    if (FHandle < 0)
        return true;
    const int Handle = FHandle;
    FHandle = -1;
    // After EINTR the handle is already closed on Linux: closing again could close another.
    return ::close(Handle) == 0 || errno == EINTR;
}

// Regular files and new names get a hidden temporary beside the target, which Commit renames over
// it. Anything else is truncated and written in place, with Temporary left empty.
TSaveFileStream::TOpened TSaveFileStream::Open(const AnsiString& FileName)
{
    const auto CreateError = [&] {
        return EFCreateError(SFCreateError, {ExpandFileName(FileName)});
    };
    std::string Target = FileName.StdString();
    // Written where it stands, as before: a device, a pipe, or a link to nothing (whose
    // target the write creates); only a regular file, or none, is replaced by a new one.
    const auto InPlace = [&] {
        const int Handle = ::open(Target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (Handle < 0)
            throw CreateError();
        return TOpened{Handle, Target, ""};
    };
    struct stat Old{};
    // lstat reports the link itself, so a symbolic link is caught before its target's type is
    // checked.
    bool Exists = ::lstat(Target.c_str(), &Old) == 0;
    if (Exists && S_ISLNK(Old.st_mode)) {
        // The file the link points to is replaced, not the link.
        char* Resolved = ::realpath(Target.c_str(), nullptr);
        if (!Resolved)
            return InPlace();
        Target = Resolved;
        std::free(Resolved);
        Exists = ::stat(Target.c_str(), &Old) == 0;
    }
    if (Exists && S_ISDIR(Old.st_mode))
        throw CreateError();
    if (Exists && !S_ISREG(Old.st_mode))
        return InPlace();
    // rename replaces only within one file system, so the temporary goes in the target's folder.
    // Folder is empty for a bare name.
    const std::size_t Slash = Target.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "" : Target.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
    // The process id and a counter shared by all threads give distinct names. O_EXCL still refuses
    // a leftover file, and the loop then tries the next number, up to 100 times.
    static std::atomic<unsigned> Counter{0};
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Temporary = Folder + "." + Name + ".save-" +
                                      std::to_string(::getpid()) + "-" +
                                      std::to_string(Counter.fetch_add(1));
        // 0666 less the umask, as a new file gets; an old file's own permissions after.
        const int Handle = ::open(Temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Handle >= 0) {
            if (Exists)
                ::fchmod(Handle, Old.st_mode & 07777);
            return {Handle, Target, Temporary};
        }
        // Any error other than a name clash, such as a folder without write permission, falls back
        // to writing in place.
        if (errno != EEXIST)
            break;
    }
    // A folder that takes no new file (but may let the file itself be written).
    return InPlace();
}

TSaveFileStream::TSaveFileStream(const AnsiString& FileName)
    : TSaveFileStream(FileName, Open(FileName))
{
}

// The delegating constructor lets Open run before the base is built; the base then closes the
// descriptor in CloseHandle.
TSaveFileStream::TSaveFileStream(const AnsiString& FileName, TOpened Opened)
    : TFileStream(Opened.Handle, FileName), FTarget(std::move(Opened.Target)),
      FTemporary(std::move(Opened.Temporary))
{
}

// Without Commit, the temporary is closed and deleted, so the old file stays untouched. In-place
// writes stay as written.
TSaveFileStream::~TSaveFileStream()
{
    if (!FDone && !FTemporary.empty()) {
        CloseHandle();
        ::unlink(FTemporary.c_str());
    }
}

// Call once after the last write; FDone makes later calls return at once. On any failure the
// temporary is deleted and the old file remains.
void TSaveFileStream::Commit()
{
    if (FDone)
        return;
    FDone = true;
    // The bytes on the disk before the name moves, so a crash leaves the old file or the new
    // one, never an empty one.
    const bool Written = (::fsync(Handle()) == 0 || errno == EINVAL) && CloseHandle();
    if (FTemporary.empty()) {
        if (!Written)
            throw EWriteError(SWriteError);
        return;
    }
    if (!Written) {
        ::unlink(FTemporary.c_str());
        throw EWriteError(SWriteError);
    }
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        ::unlink(FTemporary.c_str());
        throw EFCreateError(SFCreateError, {ExpandFileName(FileName())});
    }
}

// Retries interrupted calls until Count bytes or end of file. An error returns the bytes already
// read, or -1 if there were none.
int TFileStream::Read(void* Buffer, int Count)
{
    int Done = 0;
    while (Done < Count) {
        const ssize_t Got = ::read(FHandle, static_cast<char*>(Buffer) + Done,
                                   std::size_t(Count - Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return Done > 0 ? Done : -1;
        if (Got == 0)
            break;
        Done += static_cast<int>(Got);
    }
    return Done;
}

// An error or a zero-byte write stops the loop; the partial count it returns becomes an exception
// in WriteBuffer.
int TFileStream::Write(const void* Buffer, int Count)
{
    int Done = 0;
    while (Done < Count) {
        const ssize_t Put = ::write(FHandle, static_cast<const char*>(Buffer) + Done,
                                    std::size_t(Count - Done));
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            break;
        Done += static_cast<int>(Put);
    }
    return Done;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin)
{
    const int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    return Int64(::lseek(FHandle, off_t(Offset), Whence));
}

void TFileStream::SetSize(Int64 NewSize)
{
    if (::ftruncate(FHandle, off_t(NewSize)) != 0)
        throw EWriteError(SWriteError);
}

// With 10 bytes at position 7, a request for 5 returns 3.
int TMemoryStream::Read(void* Buffer, int Count)
{
    if (Count <= 0 || FPosition >= Int64(FData.size()))
        return 0;
    const int Done = static_cast<int>(std::min<Int64>(Count, Int64(FData.size()) - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, std::size_t(Done));
    FPosition += Done;
    return Done;
}

// A gap left by seeking past the end is filled with zero bytes by resize.
int TMemoryStream::Write(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    const std::size_t End = std::size_t(FPosition) + std::size_t(Count);
    if (End > FData.size())
        FData.resize(End);
    std::memcpy(FData.data() + FPosition, Buffer, std::size_t(Count));
    FPosition = Int64(End);
    return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin)
{
    const Int64 Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition
                                                                       : Int64(FData.size());
    // A seek before the start clamps to 0. A seek past the end is kept, and only a later Write
    // grows the data.
    FPosition = std::max<Int64>(0, Base + Offset);
    return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize)
{
    FData.resize(std::size_t(std::max<Int64>(0, NewSize)));
    FPosition = std::min(FPosition, Int64(FData.size()));
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

// Replaces the contents with all of Stream from its start, then rewinds.
void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    const Int64 Count = Stream->Size();
    FData.assign(std::size_t(Count), '\0');
    Stream->ReadBuffer(FData.data(), static_cast<int>(Count));
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream)
{
    Stream->WriteBuffer(FData.data(), static_cast<int>(FData.size()));
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName)
{
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&File);
}

// If SaveToStream throws, Commit never runs and the destructor discards the temporary, so the old
// file survives.
void TMemoryStream::SaveToFile(const AnsiString& FileName)
{
    TSaveFileStream File(FileName);
    SaveToStream(&File);
    File.Commit();
}
