/*
 * File and folder helpers built on POSIX calls: copying (CopyInto, used by CopyFile, CopyFileEx
 * and CopyTree), moving, deleting by mask, clearing folders, byte-range locks through fcntl,
 * desktop-entry launchers and a folder dialog. Most entry points inspect names with lstat, so they
 * act on a symbolic link itself rather than on what it points to. TKxFileOperator holds
 * semicolon-separated source and destination lists and runs one operation over them through
 * DoItem, which uses CopyTree, RemoveTree and ClearDir. Copy progress goes to an optional control
 * through Kxprgrss. The registration at the end exposes the two components' properties and enums
 * by name.
 */
#include "kx/FileUtil.h"

#include "kx/Kxprgrss.h"
#include "kx/VCLUtils.h"
#include "platform/Dialogs.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileUtil {

namespace {

// Bytes per read; the copy loop also ends at the first read shorter than this.
constexpr int CopyBlockSize = 8192;

bool StatOf(const AnsiString& Name, struct stat& Info)
{
    // An empty name fails without a system call; stat follows links, so a link reports on its
    // target.
    return !Name.IsEmpty() && ::stat(Name.c_str(), &Info) == 0;
}

// The entry a name stands for: "link/" would make the system look through the link.
AnsiString EntryName(const AnsiString& Name)
{
    // A lone "/" is kept; "dir//" becomes "dir".
    std::string Entry = Name.StdString();
    while (Entry.size() > 1 && Entry.back() == '/')
        Entry.pop_back();
    return AnsiString(Entry);
}

bool IsSymLink(const AnsiString& Name)
{
    struct stat Info{};
    return ::lstat(EntryName(Name).c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

// The copy itself, with the target already decided.
void CopyInto(const AnsiString& FileName, const AnsiString& Target, bool OverwriteReadOnly,
              TControl* ProgressControl)
{
    // Opened before anything is created, so a missing source raises before the target exists.
    TFileStream Source(FileName, fmOpenRead | fmShareDenyWrite);
    struct stat SourceInfo{};
    ::fstat(Source.Handle(), &SourceInfo);
    struct stat TargetInfo{};
    const bool TargetExists = StatOf(Target, TargetInfo);
    // Creating the target would truncate the source when both are one file.
    if (TargetExists && TargetInfo.st_dev == SourceInfo.st_dev &&
        TargetInfo.st_ino == SourceInfo.st_ino)
        throw EFCreateError(Vclutils::ResStr(SFCreateError), {ExpandFileName(Target)});

    // Progress is counted in bytes.
    const Int64 Size = SourceInfo.st_size;
    if (ProgressControl) {
        Kxprgrss::SetProgressMin(ProgressControl, 0);
        Kxprgrss::SetProgressMax(ProgressControl, Size);
        Kxprgrss::SetProgressValue(ProgressControl, 0);
    }
    // Its result is not checked; a folder that cannot be made shows up as the create failing
    // below.
    FileUtil::ForceDirectories(ExtractFilePath(Target));
    // A read-only target is made writable only when the caller asks for it; otherwise fmCreate is
    // left to fail on it.
    if (OverwriteReadOnly && TargetExists && HasAttr(Target, faReadOnly))
        FileSetAttr(Target, 0);

    // fmCreate creates the target or truncates an existing one.
    std::unique_ptr<TFileStream> Dest = std::make_unique<TFileStream>(Target, fmCreate);
    try {
        std::vector<char> Buffer(CopyBlockSize);
        Int64 Copied = 0;
        int Got = 0;
        do {
            Got = Source.Read(Buffer.data(), CopyBlockSize);
            if (Got < 0)
                throw EReadError(Vclutils::ResStr(SReadError));
            Dest->WriteBuffer(Buffer.data(), Got);
            Copied += Got;
            if (ProgressControl)
                Kxprgrss::SetProgressValue(ProgressControl, Copied);
        } while (Got == CopyBlockSize);
        // Set after the last write, so the write cannot move the modification time again.
        const timespec Times[2] = {SourceInfo.st_atim, SourceInfo.st_mtim};
        ::futimens(Dest->Handle(), Times);
    } catch (...) {
        // Take the partial target out, but never a device or pipe the target named.
        struct stat Written{};
        const bool Regular = ::fstat(Dest->Handle(), &Written) == 0 && S_ISREG(Written.st_mode);
        // Closed before the unlink, and before the exception is rethrown unchanged.
        Dest.reset();
        if (Regular)
            ::unlink(Target.c_str());
        if (ProgressControl)
            Kxprgrss::SetProgressValue(ProgressControl, 0);
        throw;
    }
    Dest.reset();
    if (ProgressControl)
        Kxprgrss::SetProgressValue(ProgressControl, 0);
}

AnsiString CopyTarget(const AnsiString& FileName, const AnsiString& DestName)
{
    // Copying into an existing folder keeps the source's name: "a/b.txt" to the folder "dst" gives
    // "dst/b.txt".
    return DirExists(DestName) ? NormalDir(DestName) + ExtractFileName(FileName) : DestName;
}

// The files of a folder matching a mask ("*" any run, "?" one character).
bool MaskMatches(const std::string& Name, const std::string& Mask)
{
    // Star is the last "*" seen, and Mark is the name position up to which that star has matched
    // so far.
    std::size_t N = 0, M = 0, Star = std::string::npos, Mark = 0;
    while (N < Name.size()) {
        if (M < Mask.size() && (Mask[M] == '?' || Mask[M] == Name[N])) {
            ++N;
            ++M;
        } else if (M < Mask.size() && Mask[M] == '*') {
            Star = M++;
            Mark = N;
        } else if (Star != std::string::npos) {
            M = Star + 1;
            N = ++Mark;
        } else {
            return false;
        }
    }
    while (M < Mask.size() && Mask[M] == '*')
        ++M;
    return M == Mask.size() || Mask.substr(M) == ".*"; // "*.*" also takes names without a dot
}

bool RemoveTree(const AnsiString& Path)
{
    struct stat Info{};
    // lstat, so a link is unlinked below rather than followed.
    if (::lstat(Path.c_str(), &Info) != 0)
        return false;
    if (S_ISDIR(Info.st_mode))
        return ClearDir(Path, true);
    return ::unlink(Path.c_str()) == 0;
}

// A link is copied as a link (its text unchanged), never followed: a link to an outer folder
// would otherwise copy that folder, or never end.
bool CopyLink(const AnsiString& From, const AnsiString& To)
{
    std::vector<char> Text(PATH_MAX);
    const ssize_t Length = ::readlink(From.c_str(), Text.data(), Text.size());
    // An unreadable link, or text that fills the whole buffer, fails.
    if (Length < 0 || std::size_t(Length) >= Text.size())
        return false;
    struct stat Existing{};
    // An existing folder at To fails; any other entry there is removed first, and failing to
    // remove it fails too.
    if (::lstat(To.c_str(), &Existing) == 0 && (S_ISDIR(Existing.st_mode) || ::unlink(To.c_str())))
        return false;
    return ::symlink(std::string(Text.data(), std::size_t(Length)).c_str(), To.c_str()) == 0;
}

bool CopyTree(const AnsiString& From, const AnsiString& To)
{
    struct stat Info{};
    if (::lstat(From.c_str(), &Info) != 0)
        return false;
    if (S_ISLNK(Info.st_mode))
        return CopyLink(From, To);
    // Never write through a link that stands where the copy goes.
    if (IsSymLink(To) && (S_ISDIR(Info.st_mode) || ::unlink(To.c_str()) != 0))
        return false;
    if (!S_ISDIR(Info.st_mode)) {
        // Exceptions from CopyInto become false, so one bad file does not stop the rest of a tree
        // copy.
        try {
            CopyInto(From, To, true, nullptr);
            return true;
        } catch (const Exception&) {
            return false;
        }
    }
    if (!FileUtil::ForceDirectories(To))
        return false;
    DIR* Dir = ::opendir(From.c_str());
    if (!Dir)
        return false;
    bool Ok = true;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == "..")
            continue;
        // The call stands before "&& Ok", so it still runs after an earlier failure; each entry is
        // tried and Ok records whether all succeeded.
        Ok = CopyTree(NormalDir(From) + Name, NormalDir(To) + Name) && Ok;
    }
    ::closedir(Dir);
    return Ok;
}

// The real path of Name, or of its nearest existing folder when Name does not exist yet.
std::string RealPathOfExisting(const AnsiString& Name)
{
    AnsiString Path = ExpandFileName(Name);
    for (;;) {
        // realpath with a null buffer allocates the result, which must be released with free.
        if (char* Real = ::realpath(Path.c_str(), nullptr)) {
            const std::string Result = Real;
            ::free(Real);
            return Result;
        }
        const AnsiString Parent = ExtractFileDir(Path);
        // Stops at the top, where ExtractFileDir gives an empty name or the name itself.
        if (Parent.IsEmpty() || Parent == Path)
            return "";
        Path = Parent;
    }
}

// Whether Target is Folder or lies inside it, links resolved.
bool IsWithin(const AnsiString& Target, const AnsiString& Folder)
{
    const std::string Inner = RealPathOfExisting(Target);
    const std::string Outer = RealPathOfExisting(Folder);
    if (Inner.empty() || Outer.empty())
        return false;
    // The added "/" keeps "/a/bc" from counting as inside "/a/b"; the root holds everything.
    return Inner == Outer || Outer == "/" || Inner.rfind(Outer + "/", 0) == 0;
}

AnsiString DesktopEntryQuote(const AnsiString& Arg)
{
    std::string Out = "\"";
    for (const char C : Arg.StdString()) {
        // Inside a quoted Exec argument of a desktop entry, the double quote, backtick, dollar and
        // backslash are escaped with a backslash.
        if (C == '"' || C == '`' || C == '$' || C == '\\')
            Out += '\\';
        Out += C;
    }
    return AnsiString(Out + "\"");
}

AnsiString LinkFileName(const AnsiString& DisplayName, int Folder)
{
    const AnsiString Path = SpecialFolderPath(Folder);
    // A display name containing "/" is refused, so the launcher stays inside the special folder.
    if (Path.IsEmpty() || DisplayName.IsEmpty() || DisplayName.Pos("/") > 0)
        return "";
    return Path + "/" + DisplayName + ".desktop";
}

} // namespace

AnsiString NormalDir(const AnsiString& DirName)
{
    // An empty name stays empty rather than becoming "/".
    if (DirName.IsEmpty() || DirName[DirName.Length()] == U'/')
        return DirName;
    return DirName + "/";
}

AnsiString RemoveBackSlash(const AnsiString& DirName)
{
    const int Length = DirName.Length();
    // Only one slash is removed ("a//" gives "a/"), and "/" itself is kept.
    if (Length > 1 && DirName[Length] == U'/')
        return DirName.SubString(1, Length - 1);
    return DirName;
}

bool DirExists(const AnsiString& Name)
{
    struct stat Info{};
    return StatOf(Name, Info) && S_ISDIR(Info.st_mode);
}

bool ForceDirectories(const AnsiString& Name)
{
    const AnsiString Dir = RemoveBackSlash(Name);
    if (Dir.IsEmpty())
        return false;
    if (DirExists(Dir))
        return true;
    const AnsiString Parent = RemoveBackSlash(ExtractFilePath(Dir));
    // Parents are made first; Parent != Dir stops the recursion at the root.
    if (!Parent.IsEmpty() && Parent != Dir && !FileUtil::ForceDirectories(Parent))
        return false;
    // mkdir can fail because the folder appeared in the meantime, so existing counts as success;
    // mode 0777 is narrowed by the umask.
    return ::mkdir(Dir.c_str(), 0777) == 0 || DirExists(Dir);
}

void CopyFile(const AnsiString& FileName, const AnsiString& DestName, TControl* ProgressControl)
{
    // A read-only target is not made writable.
    CopyFileEx(FileName, DestName, false, false, ProgressControl);
}

void CopyFileEx(const AnsiString& FileName, const AnsiString& DestName, bool OverwriteReadOnly,
                bool /*ShellDialog*/, TControl* ProgressControl)
{
    CopyInto(FileName, CopyTarget(FileName, DestName), OverwriteReadOnly, ProgressControl);
}

void MoveFile(const AnsiString& FileName, const AnsiString& DestName)
{
    const AnsiString Target = ExpandFileName(DestName);
    // rename replaces an existing target of the same kind; on failure errno still holds its
    // reason.
    if (::rename(FileName.c_str(), Target.c_str()) == 0)
        return;
    // A missing source raises the rename's error.
    if (!FileExists(FileName))
        Vclutils::RaiseWin32Error(unsigned(errno));
    FileSetAttr(FileName, 0);
    // Across file systems the content is copied, then the original is deleted; when Target is a
    // folder the file keeps its name inside it.
    CopyFile(FileName, Target, nullptr);
    if (!DeleteFile(FileName))
        Vclutils::RaiseWin32Error(unsigned(GetLastError()));
}

void MoveFileEx(const AnsiString& FileName, const AnsiString& DestName, bool /*ShellDialog*/)
{
    MoveFile(FileName, DestName);
}

Int64 GetFileSize(const AnsiString& FileName)
{
    struct stat Info{};
    // A folder and a missing name both give -1.
    if (!StatOf(FileName, Info) || S_ISDIR(Info.st_mode))
        return -1;
    return Info.st_size;
}

TDateTime FileDateTime(const AnsiString& FileName)
{
    TDateTime Value = 0;
    // 0 when the file's time cannot be read.
    if (!::FileAge(FileName, Value))
        return 0;
    return Value;
}

bool HasAttr(const AnsiString& FileName, int Attr)
{
    const int Attributes = FileGetAttr(FileName);
    // Every bit of Attr must be set; -1 means the attributes could not be read.
    return Attributes != -1 && (Attributes & Attr) == Attr;
}

bool DeleteFiles(const AnsiString& FileMask)
{
    const AnsiString Expanded = ExpandFileName(FileMask);
    const AnsiString Folder = ExtractFilePath(Expanded);
    const std::string Mask = ExtractFileName(Expanded).StdString();
    DIR* Dir = ::opendir(Folder.IsEmpty() ? "." : Folder.c_str());
    if (!Dir)
        return false;
    // Matches are gathered first and deleted after the folder is closed, so deleting cannot
    // disturb readdir.
    std::vector<AnsiString> Matches;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == ".." || !MaskMatches(Name, Mask))
            continue;
        struct stat Info{};
        const AnsiString Path = Folder + Name;
        // Links that match are deleted themselves; folders are skipped.
        if (::lstat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode))
            Matches.push_back(Path);
    }
    ::closedir(Dir);
    for (const AnsiString& Path : Matches) {
        // Stops at the first failure, leaving the later matches in place; no match at all gives
        // true.
        if (::unlink(Path.c_str()) != 0)
            return false;
    }
    return true;
}

bool DeleteFilesEx(std::initializer_list<AnsiString> FileMasks)
{
    for (const AnsiString& Mask : FileMasks) {
        // Stops at the first mask that fails; later masks are not tried.
        if (!DeleteFiles(Mask))
            return false;
    }
    return true;
}

bool ClearDir(const AnsiString& Path, bool Delete)
{
    if (IsSymLink(Path)) // the link goes, what it points to stays
        return Delete && ::unlink(EntryName(Path).c_str()) == 0;
    if (!DirExists(Path))
        return false;
    DIR* Dir = ::opendir(Path.c_str());
    if (!Dir)
        return false;
    bool Ok = true;
    // Names are gathered before anything is removed, for the same reason as in DeleteFiles.
    std::vector<std::string> Names;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    ::closedir(Dir);
    for (const std::string& Name : Names) {
        const AnsiString Entry = NormalDir(Path) + Name;
        struct stat Info{};
        if (::lstat(Entry.c_str(), &Info) != 0) {
            Ok = false;
            continue;
        }
        if (S_ISDIR(Info.st_mode))
            Ok = ClearDir(Entry, Delete) && Ok;
        else
            Ok = ::unlink(Entry.c_str()) == 0 && Ok;
    }
    // The folder goes only when all its contents went, and the root is never removed.
    if (Delete && Ok && RemoveBackSlash(Path) != "/")
        Ok = ::rmdir(Path.c_str()) == 0;
    return Ok;
}

AnsiString GetTempDir()
{
    const AnsiString Dir = GetEnvironmentVariable("TMPDIR");
    // The result always ends in "/".
    return Dir.IsEmpty() ? AnsiString("/tmp/") : NormalDir(Dir);
}

AnsiString GetWindowsDir()
{
    // Empty: there is no such folder here.
    return "";
}

AnsiString GetSystemDir()
{
    return "";
}

bool ValidFileName(const AnsiString& FileName)
{
    // Every byte but NUL may stand in a name here; "/" only separates names.
    const std::string& Path = FileName.StdString();
    // Checked in bytes: the whole path must fit PATH_MAX and may hold no NUL.
    if (Path.empty() || Path.size() >= PATH_MAX || Path.find('\0') != std::string::npos)
        return false;
    std::size_t Start = 0;
    // Each "/"-separated part must fit NAME_MAX; the loop runs once past the last slash, so "a/"
    // checks an empty last part and stops once Start passes the end.
    while (Start <= Path.size()) {
        const std::size_t Slash = std::min(Path.find('/', Start), Path.size());
        if (Slash - Start > NAME_MAX)
            return false;
        Start = Slash + 1;
    }
    return true;
}

namespace {

int RangeLock(int Handle, Int64 Offset, Int64 Size, short Type)
{
    struct flock Lock{};
    Lock.l_type = Type;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = off_t(Offset);
    Lock.l_len = off_t(Size);
    // F_SETLK does not wait: a conflicting lock gives the errno value at once, and 0 means
    // success. A Size of 0 reaches to the end of the file.
    return ::fcntl(Handle, F_SETLK, &Lock) == 0 ? 0 : errno;
}

} // namespace

int FileLock(int Handle, int Offset, int LockSize)
{
    return RangeLock(Handle, Offset, LockSize, F_WRLCK);
}

int FileLock(int Handle, Int64 Offset, Int64 LockSize)
{
    return RangeLock(Handle, Offset, LockSize, F_WRLCK);
}

int FileUnlock(int Handle, int Offset, int LockSize)
{
    return RangeLock(Handle, Offset, LockSize, F_UNLCK);
}

int FileUnlock(int Handle, Int64 Offset, Int64 LockSize)
{
    return RangeLock(Handle, Offset, LockSize, F_UNLCK);
}

AnsiString ShortToLongFileName(const AnsiString& ShortName)
{
    struct stat Info{};
    // There are no short names here: a name that exists comes back unchanged, and any other name
    // gives "". The three functions below return the same.
    return StatOf(ShortName, Info) ? ShortName : AnsiString();
}

AnsiString LongToShortFileName(const AnsiString& LongName)
{
    return ShortToLongFileName(LongName);
}

AnsiString ShortToLongPath(const AnsiString& ShortName)
{
    return ShortToLongFileName(ShortName);
}

AnsiString LongToShortPath(const AnsiString& LongName)
{
    return ShortToLongFileName(LongName);
}

bool CreateFileLink(const AnsiString& FileName, const AnsiString& DisplayName, int Folder)
{
    const AnsiString Link = LinkFileName(DisplayName, Folder);
    // Fails without writing when the folder is unknown, the name contains "/", or the folder
    // cannot be made.
    if (Link.IsEmpty() || !FileUtil::ForceDirectories(ExtractFilePath(Link)))
        return false;
    const AnsiString Target = ExpandFileName(FileName);
    // A launcher that runs the target by its full path, with the target's folder as its working
    // folder.
    const AnsiString Entry = "[Desktop Entry]\nType=Application\nName=" + DisplayName +
                             "\nExec=" + DesktopEntryQuote(Target) +
                             "\nPath=" + ExtractFileDir(Target) + "\n";
    try {
        TFileStream Stream(Link, fmCreate);
        Stream.WriteBuffer(Entry.c_str(), Entry.ByteLength());
    } catch (const Exception&) {
        ::unlink(Link.c_str());
        return false;
    }
    ::chmod(Link.c_str(), 0755); // launchers must be executable to be trusted
    return true;
}

bool DeleteFileLink(const AnsiString& DisplayName, int Folder)
{
    const AnsiString Link = LinkFileName(DisplayName, Folder);
    // Only the launcher file goes; the program it starts is untouched.
    return !Link.IsEmpty() && ::unlink(Link.c_str()) == 0;
}

bool BrowseDirectory(AnsiString& AFolderName, const AnsiString& DlgText, int AHelpContext)
{
    TBrowseFolderDlg Dialog(nullptr);
    Dialog.SetDialogText(DlgText);
    Dialog.SetFolderName(AFolderName);
    Dialog.SetHelpContext(AHelpContext);
    if (!Dialog.Execute())
        return false;
    // AFolderName changes only when the dialog is confirmed.
    AFolderName = Dialog.FolderName();
    return true;
}

bool BrowseComputer(AnsiString& /*ComputerName*/, const AnsiString& /*DlgText*/,
                    int /*AHelpContext*/)
{
    // Always false; ComputerName is left as it was.
    return false;
}

} // namespace FileUtil

// ---- TBrowseFolderDlg ---------------------------------------------------------------------------

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* AOwner) : TComponent(AOwner)
{
}

bool TBrowseFolderDlg::Execute()
{
    // The computer kind never opens and fires no event.
    if (FBrowseKind == bfComputers)
        return false;
    // Fires before the dialog is shown.
    if (OnInitialized)
        OnInitialized(this);
    AnsiString Folder = FFolderName;
    // A copy goes to the dialog, so cancelling leaves FFolderName as it was.
    if (!SelectFolder(FDialogText, Folder))
        return false;
    // The trailing slash is removed before comparing, so picking the same folder does not count as
    // a change.
    const AnsiString Chosen = FileUtil::RemoveBackSlash(Folder);
    const bool Changed = Chosen != FFolderName;
    FFolderName = Chosen;
    FDisplayName = ExtractFileName(Chosen);
    if (Changed && OnSelChanged)
        OnSelChanged(this);
    return true;
}

// ---- TKxFileOperator ----------------------------------------------------------------------------

namespace {

void SplitNames(const AnsiString& Text, TStrings* List)
{
    List->Clear();
    std::string Item;
    for (const char C : Text.StdString()) {
        // ";" and "|" both separate names.
        if (C == ';' || C == '|') {
            List->Add(AnsiString(Item));
            Item.clear();
        } else {
            Item += C;
        }
    }
    // An empty text gives an empty list, while "a;" gives "a" and "", and that empty name makes
    // Execute refuse.
    if (!Item.empty() || !Text.IsEmpty())
        List->Add(AnsiString(Item));
}

AnsiString JoinNames(TStrings* List)
{
    AnsiString Text;
    for (int Index = 0; Index < List->Count(); ++Index)
        Text += (Index ? ";" : "") + List->Strings(Index);
    return Text;
}

// "name (2).ext", "name (3).ext" ...: the first that does not exist.
AnsiString FreeName(const AnsiString& Target)
{
    const AnsiString Ext = ExtractFileExt(Target);
    const AnsiString Stem = Target.SubString(1, Target.Length() - Ext.Length());
    // lstat, so a dangling link counts as taken; "notes.txt" gives "notes (2).txt", then "notes
    // (3).txt".
    for (int Number = 2;; ++Number) {
        const AnsiString Candidate = Stem + " (" + IntToStr(Number) + ")" + Ext;
        struct stat Info{};
        if (::lstat(Candidate.c_str(), &Info) != 0)
            return Candidate;
    }
}

} // namespace

// Both lists are owned by the operator and freed with it.
TKxFileOperator::TKxFileOperator(TComponent* AOwner)
    : TComponent(AOwner), FSourceFiles(std::make_unique<TStringList>()),
      FDestFiles(std::make_unique<TStringList>())
{
}

TKxFileOperator::~TKxFileOperator() = default;

AnsiString TKxFileOperator::Source() const
{
    return JoinNames(FSourceFiles.get());
}

void TKxFileOperator::SetSource(const AnsiString& Value)
{
    SplitNames(Value, FSourceFiles.get());
}

AnsiString TKxFileOperator::Destination() const
{
    return JoinNames(FDestFiles.get());
}

void TKxFileOperator::SetDestination(const AnsiString& Value)
{
    SplitNames(Value, FDestFiles.get());
}

void TKxFileOperator::ReportError(const AnsiString& Text)
{
    // With flNoErrorUI set, errors are only reflected in the results.
    if (!FOptions.Contains(flNoErrorUI))
        Vclutils::MsgBox(Vclutils::ResStr("Error"), Text, MB_OK | MB_ICONSTOP);
}

bool TKxFileOperator::ConfirmReplace(const AnsiString& Target)
{
    // flNoConfirmation replaces without asking.
    if (FOptions.Contains(flNoConfirmation))
        return true;
    const int Answer = Vclutils::MsgBox(
        Vclutils::ResStr("Confirm File Replace"),
        Format(Vclutils::ResStr("Replace the existing file %s?"), {Target}), MB_YESNO);
    // Any answer but Yes refuses.
    return Answer == IDYES;
}

bool TKxFileOperator::DoItem(const AnsiString& Name, const AnsiString& To)
{
    // A link named with a trailing "/" is still the link, not the folder it points to.
    const AnsiString From = FileUtil::EntryName(Name);
    struct stat Info{};
    if (::lstat(From.c_str(), &Info) != 0)
        return false;
    // flFilesOnly skips folders without failing for copy, move and rename; delete still removes
    // them.
    if (FOptions.Contains(flFilesOnly) && S_ISDIR(Info.st_mode) && FOperation != foDelete)
        return true;
    if (FOperation == foDelete) {
        // With flAllowUndo, deleting moves to the trash instead of removing.
        if (FOptions.Contains(flAllowUndo))
            return MoveToTrash(From);
        if (S_ISDIR(Info.st_mode))
            return FileUtil::ClearDir(From, true);
        return ::unlink(From.c_str()) == 0;
    }
    AnsiString Target = To;
    // Rename takes the destination literally; the other operations put the item inside an existing
    // folder.
    if (FOperation != foRename && FileUtil::DirExists(To))
        Target = FileUtil::NormalDir(To) + ExtractFileName(From);
    // Refuses, for example, copying "/a" into "/a/sub"; links are resolved first, so going through
    // a link is caught as well.
    if (S_ISDIR(Info.st_mode) && FileUtil::IsWithin(Target, From)) {
        ReportError(Format(Vclutils::ResStr("Cannot copy or move the folder %s into itself (%s)."),
                           {Name, To}));
        return false;
    }
    struct stat TargetInfo{};
    if (::lstat(Target.c_str(), &TargetInfo) == 0) {
        // Source and target are the same file (same device and inode): nothing is done, and the
        // item fails.
        if (TargetInfo.st_dev == Info.st_dev && TargetInfo.st_ino == Info.st_ino)
            return false;
        if (FOptions.Contains(flRenameOnCollision)) {
            Target = FreeName(Target);
        } else if (!ConfirmReplace(Target)) {
            // Refusing one replacement ends the whole run; Execute stops before the next item.
            FAborted = true;
            return false;
        }
    }
    if (FOperation == foCopy)
        return FileUtil::CopyTree(From, Target);
    // Used for both move and rename; rename replaces a target of the same kind.
    if (::rename(From.c_str(), Target.c_str()) == 0)
        return true;
    // Across file systems: copy, then remove the original only when the copy is whole.
    return errno == EXDEV && FileUtil::CopyTree(From, Target) && FileUtil::RemoveTree(From);
}

bool TKxFileOperator::Execute()
{
    // Reset so a refusal in an earlier run does not stop this one.
    FAborted = false;
    const int Count = FSourceFiles->Count();
    if (Count == 0)
        return false;
    for (int Index = 0; Index < Count; ++Index) {
        // An empty name anywhere refuses the run before any item is touched.
        if (FSourceFiles->Strings(Index).IsEmpty())
            return false;
    }
    for (int Index = 0; Index < FDestFiles->Count(); ++Index) {
        if (FDestFiles->Strings(Index).IsEmpty())
            return false;
    }
    // One destination per source, paired by index; rename always pairs.
    const bool MultiDest = FOptions.Contains(flMultiDest) || FOperation == foRename;
    // Delete needs no destination; the others need at least one, and exactly one per source when
    // paired.
    if (FOperation != foDelete &&
        (FDestFiles->Count() == 0 || (MultiDest && FDestFiles->Count() != Count)))
        return false;

    bool Ok = true;
    for (int Index = 0; Index < Count && !FAborted; ++Index) {
        const AnsiString To = FOperation == foDelete ? AnsiString()
                              : MultiDest ? FDestFiles->Strings(Index) : FDestFiles->Strings(0);
        // DoItem runs before "&& Ok", so later items are still tried after a failure.
        Ok = DoItem(FSourceFiles->Strings(Index), To) && Ok;
    }
    return Ok && !FAborted;
}

namespace {

// Runs at static initialisation; the "&&" chain stops at the first registration that returns
// false.
const bool FileUtilRegistered =
    RegisterEnum<TBrowseKind>("TBrowseKind", {"bfFolders", "bfComputers"}) &&
    RegisterEnum<TDialogPosition>("TDialogPosition", {"dpDefault", "dpScreenCenter"}) &&
    RegisterClass<TBrowseFolderDlg, TComponent>([](TProperties<TBrowseFolderDlg>& P) {
        P.Add("BrowseKind", &TBrowseFolderDlg::BrowseKind, &TBrowseFolderDlg::SetBrowseKind);
        P.Add("DesktopRoot", &TBrowseFolderDlg::DesktopRoot, &TBrowseFolderDlg::SetDesktopRoot);
        P.Add("DialogText", &TBrowseFolderDlg::DialogText, &TBrowseFolderDlg::SetDialogText);
        P.Add("FolderName", &TBrowseFolderDlg::FolderName, &TBrowseFolderDlg::SetFolderName);
        P.Add("HelpContext", &TBrowseFolderDlg::HelpContext, &TBrowseFolderDlg::SetHelpContext);
        P.Add("Position", &TBrowseFolderDlg::Position, &TBrowseFolderDlg::SetPosition);
        P.Add("OnInitialized", &TBrowseFolderDlg::OnInitialized);
        P.Add("OnSelChanged", &TBrowseFolderDlg::OnSelChanged);
    }) &&
    RegisterEnum<TFileOperation>("TFileOperation", {"foCopy", "foDelete", "foMove", "foRename"}) &&
    RegisterEnum<TFileOperFlag>("TFileOperFlag",
                                {"flAllowUndo", "flConfirmMouse", "flFilesOnly", "flMultiDest",
                                 "flNoConfirmation", "flNoConfirmMkDir", "flRenameOnCollision",
                                 "flSilent", "flSimpleProgress", "flNoErrorUI"}) &&
    RegisterClass<TKxFileOperator, TComponent>([](TProperties<TKxFileOperator>& P) {
        P.Add("Destination", &TKxFileOperator::Destination, &TKxFileOperator::SetDestination);
        P.Add("Operation", &TKxFileOperator::Operation, &TKxFileOperator::SetOperation);
        P.Add("Options", &TKxFileOperator::Options, &TKxFileOperator::SetOptions);
        P.Add("ProgressTitle", &TKxFileOperator::ProgressTitle,
              &TKxFileOperator::SetProgressTitle);
        P.Add("Source", &TKxFileOperator::Source, &TKxFileOperator::SetSource);
    });

} // namespace
