// A fuzz target's own working folder: what it holds once kept is brought back after every
// input. Most inputs change nothing in it, so a restore looks at each kept entry's status
// (inode, size, change and modification times) and reads or walks only what that shows as
// changed.
//
// A status is trusted only when its times lie before the file-system clock's tick in which it
// was taken: a later change then always shows as newer times, even one in the same tick as the
// last restore (the same rule a version-control index uses against "racy" entries).

#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

// The harness's own work between inputs is not the code under test: left out of coverage (and
// not inlined into what is), it adds no edges or comparisons to what the fuzzer sees.
#if defined(__clang__)
#define FUZZ_HARNESS_UNTRACED __attribute__((noinline, no_sanitize("coverage")))
#else
#define FUZZ_HARNESS_UNTRACED __attribute__((noinline)) // the corpus replay has no coverage
#endif

class TFuzzWorkDir
{
public:
    TFuzzWorkDir()
    {
        namespace fs = std::filesystem;
        // In memory when there is such a folder: the store makes every write durable.
        const fs::path Base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                           : fs::temp_directory_path();
        FPath = (Base / "vonterax-fuzz-XXXXXX").string();
        if (!mkdtemp(FPath.data()))
            std::abort();
        FCaller = fs::current_path();
    }

    ~TFuzzWorkDir()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }

    TFuzzWorkDir(const TFuzzWorkDir&) = delete;
    TFuzzWorkDir& operator=(const TFuzzWorkDir&) = delete;

    const std::string& Path() const { return FPath; }

    void Enter() const
    {
        if (chdir(FPath.c_str()) != 0)
            std::abort();
    }

    void Leave() const
    {
        if (chdir(FCaller.c_str()) != 0)
            std::abort();
    }

    // What the folder holds now is what Restore brings back.
    void Keep()
    {
        namespace fs = std::filesystem;
        FFolders.clear();
        FFiles.clear();
        FKept.clear();
        FFolders.push_back({FPath, {}});
        for (const auto& Entry : fs::recursive_directory_iterator(FPath)) {
            FKept.insert(Entry.path().string());
            if (Entry.is_directory()) {
                FFolders.push_back({Entry.path().string(), {}});
            } else {
                std::ifstream In(Entry.path(), std::ios::binary);
                FFiles[Entry.path().string()].Bytes =
                    std::string(std::istreambuf_iterator<char>(In), {});
            }
        }
        for (TFolder& Folder : FFolders)
            Folder.Status = StatusOf(Folder.Path);
        for (auto& [Path, File] : FFiles)
            File.Status = StatusOf(Path);
    }

    // Only what an input changed is undone: most inputs leave the folder as it was.
    FUZZ_HARNESS_UNTRACED void Restore()
    {
        namespace fs = std::filesystem;
        std::error_code Ignored;
        // Parents come before their children: a folder's strays go before its kept
        // sub-folders are looked at.
        for (const TFolder& Folder : FFolders) {
            if (Folder.Status.Unchanged(Folder.Path))
                continue; // the same entries as when kept
            struct stat Now;
            if (lstat(Folder.Path.c_str(), &Now) != 0 || !S_ISDIR(Now.st_mode)) {
                fs::remove_all(Folder.Path, Ignored);
                fs::create_directories(Folder.Path, Ignored);
                continue;
            }
            std::vector<fs::path> Extra;
            for (const auto& Entry : fs::directory_iterator(Folder.Path, Ignored))
                if (!FKept.count(Entry.path().string()))
                    Extra.push_back(Entry.path());
            for (const fs::path& Path : Extra)
                fs::remove_all(Path, Ignored);
        }
        for (auto& [Path, File] : FFiles) {
            if (File.Status.Unchanged(Path))
                continue;
            if (!HoldsBytes(Path, File.Bytes)) {
                fs::remove_all(Path, Ignored); // it may have become a folder
                std::ofstream(Path, std::ios::binary) << File.Bytes;
            }
            File.Status = StatusOf(Path);
        }
        // A folder's entries are the kept ones now, whatever its status says.
        for (TFolder& Folder : FFolders)
            if (!Folder.Status.Unchanged(Folder.Path))
                Folder.Status = StatusOf(Folder.Path);
    }

private:
    struct TStatus
    {
        bool Trusted = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        mode_t Mode = 0;
        off_t Size = 0;
        timespec Modified{};
        timespec Changed{};

        bool Unchanged(const std::string& Path) const
        {
            struct stat Now;
            return Trusted && lstat(Path.c_str(), &Now) == 0 && Now.st_dev == Device &&
                   Now.st_ino == Inode && Now.st_mode == Mode && Now.st_size == Size &&
                   Same(Now.st_mtim, Modified) && Same(Now.st_ctim, Changed);
        }
    };

    struct TFolder
    {
        std::string Path;
        TStatus Status;
    };

    struct TFile
    {
        std::string Bytes;
        TStatus Status;
    };

    static bool Same(const timespec& A, const timespec& B)
    {
        return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
    }

    static bool Before(const timespec& A, const timespec& B)
    {
        return A.tv_sec < B.tv_sec || (A.tv_sec == B.tv_sec && A.tv_nsec < B.tv_nsec);
    }

    // True when Path is a plain file of exactly these bytes (reading a folder would throw).
    static bool HoldsBytes(const std::string& Path, const std::string& Bytes)
    {
        struct stat Now;
        if (lstat(Path.c_str(), &Now) != 0 || !S_ISREG(Now.st_mode) ||
            static_cast<size_t>(Now.st_size) != Bytes.size())
            return false;
        std::ifstream In(Path, std::ios::binary);
        return In && std::string(std::istreambuf_iterator<char>(In), {}) == Bytes;
    }

    static TStatus StatusOf(const std::string& Path)
    {
        TStatus Status;
        struct stat Now;
        if (lstat(Path.c_str(), &Now) != 0)
            return Status; // not trusted: looked at in full next time
        // The clock file times are taken from, read after the status: times before its
        // tick cannot be given to a later change.
        timespec Clock;
        clock_gettime(CLOCK_REALTIME_COARSE, &Clock);
        Status.Trusted = Before(Now.st_mtim, Clock) && Before(Now.st_ctim, Clock);
        Status.Device = Now.st_dev;
        Status.Inode = Now.st_ino;
        Status.Mode = Now.st_mode;
        Status.Size = Now.st_size;
        Status.Modified = Now.st_mtim;
        Status.Changed = Now.st_ctim;
        return Status;
    }

    std::string FPath;
    std::filesystem::path FCaller;
    std::vector<TFolder> FFolders;           // the folder itself first, then parents before children
    std::map<std::string, TFile> FFiles;
    std::set<std::string> FKept;             // every kept path below the folder
};
