#pragma once

// Path and file routines, the folder dialog, file operations and shell links of the KX library.
//
// On Linux: paths are POSIX ("/" only, no drives: NormalDir("c") is "c/", "/" is kept);
// names are taken literally ("*" and "?" are name characters), so sizes and dates come from
// stat; the temporary folder is $TMPDIR, else "/tmp/"; there are no Windows or system folders
// (""), no 8.3 names (long = short = the name); FileLock is an advisory fcntl lock. Shell links
// are desktop entries "<folder>/<name>.desktop" in the XDG folders that stand for the desktop,
// the programs menu and start-up; other folder ids fail. BrowseComputer finds no network.

#include "platform/Classes.h"
#include "platform/System.h"

#include <initializer_list>
#include <memory>

class TControl;

// Shell folder ids that shell links may go to.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_STARTUP = 0x0007;

namespace FileUtil {

// "" stays ""; a name ending in "/" is unchanged; anything else gets "/".
AnsiString NormalDir(const AnsiString& DirName);
// One trailing "/" removed, except from "/" itself.
AnsiString RemoveBackSlash(const AnsiString& DirName);
bool DirExists(const AnsiString& Name);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const AnsiString& Dir);

// CopyFileEx without overwriting read-only files.
void CopyFile(const AnsiString& FileName, const AnsiString& DestName, TControl* ProgressControl);
// Copies in blocks of 8192 bytes into DestName, or into the folder DestName under the source's
// name; the target takes the source's date. A registered progress control follows the bytes.
// Raises EFOpenError "Cannot open file %s" (source), EFCreateError "Cannot create file %s"
// (target, also when it is the source itself: checked before anything is truncated),
// EReadError / EWriteError; a failed copy leaves no partial target behind.
void CopyFileEx(const AnsiString& FileName, const AnsiString& DestName, bool OverwriteReadOnly,
                bool ShellDialog, TControl* ProgressControl);
// Renames; across file systems (or when renaming fails) copies and deletes the source.
void MoveFile(const AnsiString& FileName, const AnsiString& DestName);
void MoveFileEx(const AnsiString& FileName, const AnsiString& DestName, bool ShellDialog);
// -1 when missing or a folder.
Int64 GetFileSize(const AnsiString& FileName);
// NullDate (0) when the file is missing.
TDateTime FileDateTime(const AnsiString& FileName);
bool HasAttr(const AnsiString& FileName, int Attr);
// Deletes the files matching the mask ("*", "?"); stops at the first failure.
bool DeleteFiles(const AnsiString& FileMask);
bool DeleteFilesEx(std::initializer_list<AnsiString> FileMasks);
// Empties the folder: every entry but "." and ".." (hidden ones too); links are removed, never
// followed. With Delete the folder itself goes too. True only when all of it succeeded. A link
// to a folder is not emptied: with Delete the link itself is removed, else false.
bool ClearDir(const AnsiString& Path, bool Delete);
AnsiString GetTempDir();
AnsiString GetWindowsDir();
AnsiString GetSystemDir();
// False only for what no name can hold here: empty, a NUL, a name over 255 bytes, a path
// over 4095 bytes.
bool ValidFileName(const AnsiString& FileName);
// 0 or the error code.
int FileLock(int Handle, int Offset, int LockSize);
int FileLock(int Handle, Int64 Offset, Int64 LockSize);
int FileUnlock(int Handle, int Offset, int LockSize);
int FileUnlock(int Handle, Int64 Offset, Int64 LockSize);
AnsiString ShortToLongFileName(const AnsiString& ShortName);
AnsiString LongToShortFileName(const AnsiString& LongName);
AnsiString ShortToLongPath(const AnsiString& ShortName);
AnsiString LongToShortPath(const AnsiString& LongName);
// True when the link was written.
bool CreateFileLink(const AnsiString& FileName, const AnsiString& DisplayName, int Folder);
bool DeleteFileLink(const AnsiString& DisplayName, int Folder);
// The folder dialog; true and Folder set when one was chosen.
bool BrowseDirectory(AnsiString& AFolderName, const AnsiString& DlgText, int AHelpContext);
bool BrowseComputer(AnsiString& ComputerName, const AnsiString& DlgText, int AHelpContext);

} // namespace FileUtil

enum TBrowseKind { bfFolders, bfComputers };
enum TDialogPosition { dpDefault, dpScreenCenter };

// The folder dialog as a component.
class TBrowseFolderDlg : public TComponent
{
public:
    explicit TBrowseFolderDlg(TComponent* AOwner);

    bool Execute();

    TBrowseKind BrowseKind() const { return FBrowseKind; }
    void SetBrowseKind(TBrowseKind Value) { FBrowseKind = Value; }
    bool DesktopRoot() const { return FDesktopRoot; }
    void SetDesktopRoot(bool Value) { FDesktopRoot = Value; }
    AnsiString DialogText() const { return FDialogText; }
    void SetDialogText(const AnsiString& Value) { FDialogText = Value; }
    AnsiString FolderName() const { return FFolderName; }
    void SetFolderName(const AnsiString& Value) { FFolderName = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    TDialogPosition Position() const { return FPosition; }
    void SetPosition(TDialogPosition Value) { FPosition = Value; }
    AnsiString DisplayName() const { return FDisplayName; }

    // Before the dialog shows; when the chosen folder changes.
    TNotifyEvent OnInitialized;
    TNotifyEvent OnSelChanged;

private:
    TBrowseKind FBrowseKind = bfFolders;
    bool FDesktopRoot = true;
    AnsiString FDialogText;
    AnsiString FFolderName;
    int FHelpContext = 0;
    TDialogPosition FPosition = dpScreenCenter;
    AnsiString FDisplayName;
};

enum TFileOperation { foCopy, foDelete, foMove, foRename };
enum TFileOperFlag {
    flAllowUndo, flConfirmMouse, flFilesOnly, flMultiDest, flNoConfirmation, flNoConfirmMkDir,
    flRenameOnCollision, flSilent, flSimpleProgress, flNoErrorUI
};
typedef Set<TFileOperFlag, flAllowUndo, flNoErrorUI> TFileOperFlags;

// Copies, moves, renames or deletes files and folders. The names are the items of SourceFiles
// and DestFiles (";" and "|" are legal in names); Source and Destination set them from texts
// split at ";" and "|". An empty item refuses the whole operation. An undoable delete moves
// to the trash. Links are deleted, moved and copied as links, never followed. A folder is
// never copied or moved into itself: that item is refused with an error message.
class TKxFileOperator : public TComponent
{
public:
    explicit TKxFileOperator(TComponent* AOwner);
    ~TKxFileOperator() override;

    // True when every item was done.
    bool Execute();
    bool Aborted() const { return FAborted; }

    AnsiString Source() const;
    void SetSource(const AnsiString& Value);
    AnsiString Destination() const;
    void SetDestination(const AnsiString& Value);
    TStrings* SourceFiles() const { return FSourceFiles.get(); }
    TStrings* DestFiles() const { return FDestFiles.get(); }
    TFileOperation Operation() const { return FOperation; }
    void SetOperation(TFileOperation Value) { FOperation = Value; }
    TFileOperFlags Options() const { return FOptions; }
    void SetOptions(const TFileOperFlags& Value) { FOptions = Value; }
    AnsiString ProgressTitle() const { return FProgressTitle; }
    void SetProgressTitle(const AnsiString& Value) { FProgressTitle = Value; }

private:
    bool DoItem(const AnsiString& Name, const AnsiString& To);
    bool ConfirmReplace(const AnsiString& Target);
    // Shown unless flNoErrorUI is set.
    void ReportError(const AnsiString& Text);

    std::unique_ptr<TStringList> FSourceFiles;
    std::unique_ptr<TStringList> FDestFiles;
    TFileOperation FOperation = foCopy;
    TFileOperFlags FOptions{flAllowUndo, flNoConfirmMkDir};
    AnsiString FProgressTitle;
    bool FAborted = false;
};
