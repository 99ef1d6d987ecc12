/*
 * Exercises the FileUtil routines and TKxFileOperator against the real file system, working with
 * relative paths in the test's current directory. The tests cover path helpers, file name limits,
 * literal handling of wildcard characters, block copying with progress reports, and clearing,
 * deleting, copying or moving folders without following symbolic links. They also cover refusing
 * to copy a folder into itself, shell links written as desktop entries, and the folder browse
 * dialog. TScriptedDialogs stands in for the dialog service: it records each dialog shown and
 * gives scripted answers. XDG_DATA_HOME is pointed into the work folder, so the trash and the
 * desktop entries stay inside it.
 */
#include "kx/FileUtil.h"

#include "kx/Kxprgrss.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileUtil;
using TestUtil::ReadFile;
using TestUtil::WriteFile;

namespace {

// A progress control that records every position written to it.
class TRecordingBar : public TProgressBar
{
public:
    using TProgressBar::TProgressBar;
    // Getter of the published Position property: it reads the position back from the control.
    int Recorded() const { return Position(); }
    // Setter of the published Position: it keeps each written value in order and then passes it
    // on, so the bar's own state still follows.
    void Record(int Value)
    {
        Values.push_back(Value);
        SetPosition(Value);
    }
    std::vector<int> Values;
};

// Runs at load time through a namespace-scope constant. It publishes Position with Record as its
// setter, so a write made through the property system lands in Values. The copy test compares that
// list.
const bool RecordingBarRegistered =
    RegisterClass<TRecordingBar, TProgressBar>([](TProperties<TRecordingBar>& P) {
        P.Add("Position", &TRecordingBar::Recorded, &TRecordingBar::Record);
    });

// lstat examines the link itself rather than its target, so a dangling or looping link still
// counts. A missing path gives false.
bool IsLink(const std::string& Path)
{
    struct stat Info{};
    return ::lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

} // namespace

// NormalDir adds one slash except to an empty path. RemoveBackSlash takes off a single trailing
// slash and leaves the root alone. The Windows folders have no counterpart here and come back
// empty.
TEST(FileUtil, PathRoutines)
{
    struct TRow { const char* Call; AnsiString Actual; AnsiString Expected; };
    const TRow Rows[] = {
        {"NormalDir empty", NormalDir(""), ""},
        {"NormalDir letter", NormalDir("c"), "c/"},
        {"NormalDir root", NormalDir("/"), "/"},
        {"NormalDir with slash", NormalDir("/tmp/"), "/tmp/"},
        {"RemoveBackSlash", RemoveBackSlash("/tmp/"), "/tmp"},
        {"RemoveBackSlash root", RemoveBackSlash("/"), "/"},
        {"RemoveBackSlash one only", RemoveBackSlash("a//"), "a/"},
        {"GetWindowsDir", GetWindowsDir(), ""},
        {"GetSystemDir", GetSystemDir(), ""},
        {"ShortToLongFileName missing", ShortToLongFileName("no-such-file"), ""},
    };
    // SCOPED_TRACE labels any failure with the row's call, since every row uses the same EXPECT.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Call);
        EXPECT_EQ(Row.Actual, Row.Expected);
    }

    // The caller's TMPDIR is saved and put back afterwards, so the test leaves the process
    // environment as it found it.
    const char* Saved = std::getenv("TMPDIR");
    ::setenv("TMPDIR", "/var/tmp", 1);
    // GetTempDir takes TMPDIR and adds the trailing slash. With the variable unset it falls back
    // to /tmp/.
    EXPECT_EQ(GetTempDir(), "/var/tmp/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDir(), "/tmp/");
    if (Saved)
        ::setenv("TMPDIR", Saved, 1);
}

// Only what this file system cannot hold is refused; Windows' reserved characters are legal.
TEST(FileUtil, ValidFileNameRefusesOnlyWhatLinuxCannotHold)
{
    // Linux's limit is 255 bytes per name component and 4096 bytes per path. The rows test one
    // byte under and over each limit, in the last part and in a folder part. The last row is 4096
    // slashes plus "a", 4097 bytes.
    const std::string Longest(255, 'x');
    struct TRow { const char* Name; std::string FileName; bool Valid; };
    const TRow Rows[] = {
        {"plain", "dane_001.ini", true},
        {"brackets and blanks", "report [final].txt", true},
        {"windows-reserved", "a|b<c>\"d\"", true},
        {"backslash", "x/a\\b", true},
        {"folder", "/tmp/", true},
        {"longest name", "/tmp/" + Longest, true},
        {"empty", "", false},
        {"nul", std::string("a\0b", 3), false},
        {"name too long", "/tmp/" + Longest + "y", false},
        {"folder name too long", Longest + "y/a", false},
        {"path too long", std::string(4096, '/') + "a", false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // The explicit length-3 std::string keeps the embedded NUL, which a C string would cut
        // off.
        EXPECT_EQ(ValidFileName(AnsiString(Row.FileName)), Row.Valid);
    }
}

// Outside DeleteFiles, "*" and "?" are plain name characters. DeleteFiles treats its argument as a
// pattern: "a*b*" matches both "a*b?" and "axxb1" but not keep.txt.
TEST(FileUtil, NamesAndSizesAreTakenLiterally)
{
    WriteFile("a*b?", "12345");
    WriteFile("axxb1", "1");
    EXPECT_EQ(GetFileSize("a*b?"), 5);
    // -1 marks both a missing file and a folder, so a size of 0 still means an empty file.
    EXPECT_EQ(GetFileSize("missing"), -1);
    EXPECT_EQ(GetFileSize("."), -1);
    EXPECT_EQ(ShortToLongFileName("a*b?"), "a*b?");
    EXPECT_NE(FileUtil::FileDateTime("a*b?"), 0.0);
    EXPECT_EQ(FileUtil::FileDateTime("missing"), 0.0);

    // The trailing slash is accepted, and every missing level is created.
    EXPECT_TRUE(FileUtil::ForceDirectories("x/y/z/"));
    EXPECT_TRUE(DirExists("x/y/z"));
    EXPECT_TRUE(FileUtil::ForceDirectories("x/y"));     // already there: success
    // Creation fails because "a*b?" is a regular file and cannot hold "c".
    EXPECT_FALSE(FileUtil::ForceDirectories("a*b?/c")); // a file is in the way

    WriteFile("keep.txt", "k");
    EXPECT_TRUE(DeleteFiles("a*b*"));
    EXPECT_FALSE(FileExists("a*b?"));
    EXPECT_FALSE(FileExists("axxb1"));
    EXPECT_TRUE(FileExists("keep.txt"));
}

// A copy of exactly 8192 bytes is one full block, which shows how the progress reports line up
// with the reads.
TEST(FileUtil, CopiesInFullBlocksAndKeepsTheDate)
{
    // char(I * 7) gives a repeating byte pattern, so a shifted, dropped or repeated block shows up
    // in the comparison.
    const std::string Bytes = [] {
        std::string B(8192, '\0');
        for (std::size_t I = 0; I < B.size(); ++I)
            B[I] = char(I * 7);
        return B;
    }();
    WriteFile("src.bin", Bytes);
    // atime and mtime are both set to 1000000000 seconds, which the copy's mtime must match.
    const timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, "src.bin", Times, 0);
    TRecordingBar Bar(nullptr);

    CopyFile("src.bin", "dst.bin", &Bar);

    EXPECT_EQ(ReadFile("dst.bin"), Bytes);
    // One full block, one empty read, then back to 0.
    EXPECT_EQ(Bar.Values, (std::vector<int>{0, 8192, 8192, 0}));
    EXPECT_EQ(Bar.Max(), 8192);
    struct stat Info{};
    ::stat("dst.bin", &Info);
    EXPECT_EQ(Info.st_mtim.tv_sec, 1000000000);
}

// The content is multi-byte UTF-8, so the copy must keep the bytes unchanged.
TEST(FileUtil, CopiesIntoAFolderButNeverOntoItself)
{
    WriteFile("note.txt", "treść");
    FileUtil::ForceDirectories("archive");

    // A folder as target means the file goes into it under its own name.
    CopyFile("note.txt", "archive", nullptr);
    EXPECT_EQ(ReadFile("archive/note.txt"), "treść");

    ::link("note.txt", "same.txt"); // another name of the same file
    // The three targets are the same name, the same file under a dotted path, and a hard link.
    // Refusal therefore has to compare file identity, not the spelling of the name.
    for (const char* Target : {"note.txt", "./note.txt", "same.txt"}) {
        SCOPED_TRACE(Target);
        try {
            CopyFileEx("note.txt", Target, true, false, nullptr);
            FAIL() << "copied onto itself";
        } catch (const EFCreateError& E) {
            // The message carries the absolute form of the target as ExpandFileName gives it.
            EXPECT_EQ(E.Message(), "Cannot create file " + ExpandFileName(Target));
        }
        // Checked after every refusal: a self-copy that got as far as creating the target would
        // have truncated the source.
        EXPECT_EQ(ReadFile("note.txt"), "treść");
    }
    // A missing source fails on opening, with EFOpenError rather than EFCreateError.
    EXPECT_THROW(CopyFile("missing", "x", nullptr), EFOpenError);
}

TEST(FileUtil, FailedCopyLeavesNoPartialTarget)
{
    // Reading this file fails at once (nothing is mapped at address 0).
    EXPECT_THROW(CopyFile("/proc/self/mem", "out.bin", nullptr), EReadError);
    EXPECT_FALSE(FileExists("out.bin"));
}

// Clearing must delete the link box/link itself and never descend into ../outside. Hidden
// dot-files must go too.
TEST(FileUtil, ClearDirRemovesHiddenFilesAndLinksWithoutFollowing)
{
    FileUtil::ForceDirectories("outside");
    WriteFile("outside/precious.txt", "keep");
    FileUtil::ForceDirectories("box/sub");
    WriteFile("box/.hidden", "h");
    WriteFile("box/sub/file", "f");
    ::symlink("../outside", "box/link");
    ASSERT_TRUE(IsLink("box/link"));

    // With false the folder is emptied but kept.
    EXPECT_TRUE(ClearDir("box", false));
    EXPECT_TRUE(DirExists("box"));
    EXPECT_FALSE(FileExists("box/.hidden"));
    EXPECT_FALSE(IsLink("box/link"));
    EXPECT_EQ(ReadFile("outside/precious.txt"), "keep");

    WriteFile("box/sub/again", "a");
    // With true the folder itself is removed as well.
    EXPECT_TRUE(ClearDir("box", true));
    EXPECT_FALSE(DirExists("box"));
    // ClearDir gives false for a path that is gone or is a plain file.
    EXPECT_FALSE(ClearDir("box", true));
    EXPECT_FALSE(ClearDir("outside/precious.txt", true));
}

namespace {

// A folder with content outside the test's box and a link "link" to it.
class FileLinkTest : public testing::Test
{
protected:
    // "outside" holds files at two depths. "link" is a relative symlink to it, made in the current
    // folder.
    void SetUp() override
    {
        FileUtil::ForceDirectories("outside/sub");
        WriteFile("outside/precious.txt", "keep");
        WriteFile("outside/sub/deep.txt", "deep");
        // ASSERT in SetUp stops the test before a body that depends on the link can run.
        ASSERT_EQ(::symlink("outside", "link"), 0);
    }

    // Checked after each act, so a followed link shows up at once in the row that caused it.
    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(ReadFile("outside/precious.txt"), "keep");
        EXPECT_EQ(ReadFile("outside/sub/deep.txt"), "deep");
    }

    // Runs a one-item foDelete with the given options and returns Execute's result.
    static bool Delete(const AnsiString& Source, const TFileOperFlags& Options)
    {
        TKxFileOperator Operator(nullptr);
        Operator.SetOperation(foDelete);
        Operator.SetOptions(Options);
        Operator.SourceFiles()->Add(Source);
        return Operator.Execute();
    }
};

} // namespace

// Each row must remove only the link: with or without a trailing slash, through ClearDir or
// through the operator, deleted or sent to the trash.
TEST_F(FileLinkTest, ALinkToAFolderIsDeletedAsALinkNeverFollowed)
{
    const std::string Home = TestUtil::WorkDir();
    ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1); // the trash stays in the box
    struct TRow { const char* Name; std::function<bool()> Act; bool Result; bool LinkKept; };
    const TRow Rows[] = {
        {"ClearDir and delete", [] { return ClearDir("link", true); }, true, false},
        {"ClearDir and delete, slash", [] { return ClearDir("link/", true); }, true, false},
        {"ClearDir only", [] { return ClearDir("link", false); }, false, true},
        {"operator", [] { return Delete("link", TFileOperFlags{}); }, true, false},
        {"operator, slash", [] { return Delete("link/", TFileOperFlags{}); }, true, false},
        {"operator to the trash", [] { return Delete("link", TFileOperFlags{flAllowUndo}); },
         true, false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // The previous row may have removed the link, so it is made again for each row.
        if (!IsLink("link")) {
            ASSERT_EQ(::symlink("outside", "link"), 0);
        }

        // ClearDir without deleting refuses a link and keeps it, rather than emptying the folder
        // it points to.
        EXPECT_EQ(Row.Act(), Row.Result);

        EXPECT_EQ(IsLink("link"), Row.LinkKept);
        ExpectOutsideUntouched();
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FileLinkTest, LinksInsideAFolderAreNeverFollowed)
{
    // Both modes run on a fresh box, because the first pass removes it.
    for (const bool ToTrash : {false, true}) {
        SCOPED_TRACE(ToTrash ? "to the trash" : "deleted");
        const std::string Home = TestUtil::WorkDir();
        ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
        FileUtil::ForceDirectories("box/deeper");
        ::symlink("../outside", "box/out");
        ::symlink("../../outside", "box/deeper/out");
        ::symlink("..", "box/deeper/up"); // a loop back to the box

        // flAllowUndo sends the box to the trash under the redirected XDG_DATA_HOME. Without it
        // the box is deleted outright.
        EXPECT_TRUE(Delete("box", ToTrash ? TFileOperFlags{flAllowUndo} : TFileOperFlags{}));

        EXPECT_FALSE(DirExists("box"));
        ExpectOutsideUntouched();
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(FileLinkTest, CopiesLinksAsLinks)
{
    FileUtil::ForceDirectories("box/deeper");
    WriteFile("box/own.txt", "own");
    ::symlink("../outside", "box/out");
    ::symlink("..", "box/deeper/up"); // copied by following, this would never end
    // No operation is set, and the checks on copy/ show that Execute then copies.
    TKxFileOperator Operator(nullptr);
    Operator.SetOptions(TFileOperFlags{flNoConfirmation});
    Operator.SourceFiles()->Add("box");
    Operator.DestFiles()->Add("copy");

    EXPECT_TRUE(Operator.Execute());

    EXPECT_EQ(ReadFile("copy/own.txt"), "own");
    ASSERT_TRUE(IsLink("copy/out"));
    ASSERT_TRUE(IsLink("copy/deeper/up"));
    // readlink does not add a terminating NUL. The zeroed buffer and the size minus one keep one
    // in place for EXPECT_STREQ.
    char Target[64] = {};
    ASSERT_GT(::readlink("copy/out", Target, sizeof Target - 1), 0);
    EXPECT_STREQ(Target, "../outside");
    ExpectOutsideUntouched();
}

// A folder copied or moved into itself would grow without end: refused before anything moves.
TEST_F(FileLinkTest, CopyOrMoveOfAFolderIntoItselfIsRefused)
{
    // "alias" points at box, so "alias/sub" is box/sub under another name. The check must resolve
    // links, not just compare text.
    FileUtil::ForceDirectories("box/sub");
    WriteFile("box/own.txt", "own");
    ::symlink("box", "alias");
    struct TRow { const char* Name; TFileOperation Operation; const char* Dest; };
    const TRow Rows[] = {
        {"copy into a subfolder", foCopy, "box/sub"},
        {"copy onto itself", foCopy, "box"},
        {"copy through a link", foCopy, "alias/sub"},
        {"move into a subfolder", foMove, "box/sub"},
        {"rename into a subfolder", foRename, "box/sub/box2"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // A fresh dialog recorder for each row, so Shown() holds only this row's refusal.
        TScriptedDialogs Dialogs;
        TKxFileOperator Operator(nullptr);
        Operator.SetOperation(Row.Operation);
        Operator.SetOptions(TFileOperFlags{flNoConfirmation});
        Operator.SourceFiles()->Add("box");
        Operator.DestFiles()->Add(Row.Dest);

        // Refusal comes before any work: none of the possible results inside box exists, and
        // own.txt keeps its content.
        EXPECT_FALSE(Operator.Execute());

        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Text,
                  "Cannot copy or move the folder box into itself (" + AnsiString(Row.Dest) +
                      ").");
        EXPECT_FALSE(DirExists("box/sub/box"));
        EXPECT_FALSE(DirExists("box/box"));
        EXPECT_FALSE(DirExists("box/sub/box2"));
        EXPECT_EQ(ReadFile("box/own.txt"), "own");
    }

    // Without error dialogs the refusal is silent, the result the same.
    TScriptedDialogs Dialogs;
    TKxFileOperator Operator(nullptr);
    // flNoErrorUI suppresses the error dialog. Execute still gives false and nothing is copied.
    Operator.SetOptions(TFileOperFlags{flNoConfirmation, flNoErrorUI});
    Operator.SourceFiles()->Add("box");
    Operator.DestFiles()->Add("box/sub");
    EXPECT_FALSE(Operator.Execute());
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_FALSE(DirExists("box/sub/box"));
}

TEST(FileUtil, FileOperatorTakesNamesWithSeparatorsThroughItsLists)
{
    // ";" and "|" are the separators of the text form. Names added one by one through SourceFiles
    // are taken whole.
    WriteFile("a;b", "semicolon");
    WriteFile("c|d", "bar");
    FileUtil::ForceDirectories("target");
    TKxFileOperator Operator(nullptr);
    Operator.SourceFiles()->Add("a;b");
    Operator.SourceFiles()->Add("c|d");
    Operator.DestFiles()->Add("target");

    EXPECT_TRUE(Operator.Execute());
    EXPECT_EQ(ReadFile("target/a;b"), "semicolon");
    EXPECT_EQ(ReadFile("target/c|d"), "bar");

    // The text form splits at ";" and "|"; an empty item refuses everything.
    Operator.SetSource("a;;c");
    EXPECT_EQ(Operator.SourceFiles()->Count(), 3);
    EXPECT_FALSE(Operator.Execute());

    // An existing target is replaced only when the user agrees.
    TScriptedDialogs Dialogs;
    // The next question, whether to replace target/a;b, gets No. Execute then gives false with
    // Aborted set, and the old content stays.
    Dialogs.Answer(IDNO);
    WriteFile("target/a;b", "old");
    Operator.SourceFiles()->Clear();
    Operator.SourceFiles()->Add("a;b");
    EXPECT_FALSE(Operator.Execute());
    EXPECT_TRUE(Operator.Aborted());
    EXPECT_EQ(ReadFile("target/a;b"), "old");

    // The operator keeps its lists between runs, so "target" is still the destination.
    // flNoConfirmation replaces the existing file without asking, and the move removes the source.
    Operator.SetOperation(foMove);
    Operator.SetOptions(TFileOperFlags{flNoConfirmation});
    EXPECT_TRUE(Operator.Execute());
    EXPECT_EQ(ReadFile("target/a;b"), "semicolon");
    EXPECT_FALSE(FileExists("a;b"));

    // Empty options for a folder delete the whole tree.
    Operator.SetOperation(foDelete);
    Operator.SetOptions(TFileOperFlags{});
    Operator.SourceFiles()->Clear();
    Operator.SourceFiles()->Add("target");
    EXPECT_TRUE(Operator.Execute());
    EXPECT_FALSE(DirExists("target"));
}

TEST(FileUtil, ShellLinksAreDesktopEntries)
{
    const std::string Home = TestUtil::WorkDir();
    ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
    WriteFile("my app", "#!/bin/sh\n");

    // CSIDL_PROGRAMS maps to $XDG_DATA_HOME/applications. The entry is named after the link with
    // ".desktop".
    EXPECT_TRUE(CreateFileLink("my app", "Vonterax", CSIDL_PROGRAMS));
    const std::string Entry = ReadFile(Home + "/data/applications/Vonterax.desktop");
    EXPECT_NE(Entry.find("Type=Application"), std::string::npos);
    // Exec quotes the absolute path because the name holds a blank. Path is the program's folder.
    EXPECT_NE(Entry.find("Exec=\"" + Home + "/my app\""), std::string::npos);
    EXPECT_NE(Entry.find("Path=" + Home + "\n"), std::string::npos);
    EXPECT_TRUE(DeleteFileLink("Vonterax", CSIDL_PROGRAMS));
    // A second delete finds nothing and gives false.
    EXPECT_FALSE(DeleteFileLink("Vonterax", CSIDL_PROGRAMS));
    EXPECT_FALSE(CreateFileLink("my app", "Vonterax", 0x0005)); // no such folder here
    ::unsetenv("XDG_DATA_HOME");
}

TEST(FileUtil, BrowseDirectoryThroughTheDialogService)
{
    TScriptedDialogs Dialogs;
    // The scripted answer has a trailing slash. BrowseDirectory strips it.
    Dialogs.AnswerFolder("/srv/data/");
    AnsiString Folder = "/tmp";
    EXPECT_TRUE(BrowseDirectory(Folder, "Wybierz katalog", 0));
    EXPECT_EQ(Folder, "/srv/data");
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // The dialog starts at the folder passed in.
    EXPECT_EQ(Dialogs.Shown()[0].Folder, "/tmp");

    // On Cancel the function gives false and leaves Folder as it was.
    Dialogs.Answer(IDCANCEL);
    EXPECT_FALSE(BrowseDirectory(Folder, "Wybierz katalog", 0));
    EXPECT_EQ(Folder, "/srv/data");
    AnsiString Computer;
    // BrowseComputer gives false here even with nothing scripted.
    EXPECT_FALSE(BrowseComputer(Computer, "", 0));
}
