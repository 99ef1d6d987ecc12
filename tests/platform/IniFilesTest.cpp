#include "platform/IniFiles.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tests/support/DiskPassThrough.h"
#include "tests/support/MemoryDisk.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestUtil::ReadFile;
using TestUtil::WriteFile;

namespace {

std::vector<std::string> Texts(const TStrings& List)
{
    std::vector<std::string> Result;
    for (int i = 0; i < List.Count(); ++i)
        Result.push_back(List.Strings(i).StdString());
    return Result;
}

// A fresh parse of what is on disk, bypassing every cache.
std::string ReadFresh(const std::string& Path, const char* Section, const char* Key)
{
    return TIniBuffer(ReadFile(Path)).ReadString(Section, Key, "<none>").StdString();
}

// What a process that never opened the file reads (journal replay included).
std::string ReadInNewProcess(const std::string& Path, const char* Section, const char* Key)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return "<no pipe>";
    const pid_t Reader = fork();
    if (Reader == 0) {
        close(Pipe[0]);
        const std::string Value =
            TIniFile(Path.c_str()).ReadString(Section, Key, "<none>").StdString();
        _exit(write(Pipe[1], Value.data(), Value.size()) == ssize_t(Value.size()) ? 0 : 1);
    }
    close(Pipe[1]);
    std::string Value;
    char Buffer[256];
    for (ssize_t Done; (Done = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Value.append(Buffer, static_cast<std::size_t>(Done));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Reader, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Value : "<reader failed>";
}

std::string MessageOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& Error) {
        return Error.Message().StdString();
    }
    return "<no exception>";
}

} // namespace

TEST(TIniFile, ReadsValuesByTheProfileRules)
{
    struct TRow
    {
        const char* Name;
        std::string File;
        const char* Section;
        const char* Key;
        const char* Expected; // with the default "dflt"
    };
    const TRow Rows[] = {
        {"names ignore case", "[Setup]\r\nPort=COM1\r\n", "SETUP", "port", "COM1"},
        {"Polish letters fold (1250 on disk)",
         "[Messages]\r\nB\xB3\xB9" "d otwarcia portu !!!=Port error\r\n", "messages",
         "BŁĄD OTWARCIA PORTU !!!", "Port error"},
        {"Polish letters fold (UTF-8 on disk)", "[Zaż]\r\nŻółć=1\r\n", "ZAŻ", "żÓŁĆ", "1"},
        {"first of duplicate sections", "[a]\nk=1\n[A]\nk=2\nj=3\n", "a", "j", "dflt"},
        {"first of duplicate keys", "[a]\nk=1\nK=2\n", "a", "k", "1"},
        {"blanks around names and value", "[ \ta\t ]\n \t k \t= \t v  x \t\n", "a", "k", "v  x"},
        {"double quotes stripped", "[a]\nk=  \"  v  \"  \n", "a", "k", "  v  "},
        {"single quotes stripped", "[a]\nk='x'\n", "a", "k", "x"},
        {"unmatched quotes kept", "[a]\nk=\"x'\n", "a", "k", "\"x'"},
        {"lone quote kept", "[a]\nk=\"\n", "a", "k", "\""},
        {"empty quotes", "[a]\nk=\"\"\n", "a", "k", ""},
        {"inner quotes kept", "[a]\nk=\"a\"b\"\n", "a", "k", "a\"b"},
        {"comment lines never match", "[a]\n;k=1\nk=2\n", "a", "k", "2"},
        {"key starting with ; is a comment", "[a]\n;k=1\n", "a", ";k", "dflt"},
        {"semicolon in value is text", "[a]\nk=x ; y\n", "a", "k", "x ; y"},
        {"empty value is not the default", "[a]\nk=\n", "a", "k", ""},
        {"missing key", "[a]\nk=1\n", "a", "z", "dflt"},
        {"missing section", "[a]\nk=1\n", "b", "k", "dflt"},
        {"line without = is no key", "[a]\nk\n", "a", "k", "dflt"},
        {"empty key never found", "[a]\n=v\n", "a", "", "dflt"},
        {"arguments lose outer spaces", "[a]\nk=1\n", "  a ", " k  ", "1"},
        {"nameless section", "[]\nk=1\n", "", "k", "1"},
        {"text before the first header", "k=0\n[a]\nk=1\n", "", "k", "dflt"},
        {"header without ]", "[abc\nk=1\n", "abc", "k", "1"},
        {"text after ] ignored", "[abc] x=y\nk=1\n", "abc", "k", "1"},
        {"CR-only lines", "[a]\rk=1\rj=2\r", "a", "j", "2"},
        {"first = ends the key", "[a]\nk=v=w\n", "a", "k", "v=w"},
        {"UTF-8 mark skipped", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "1"},
        {"invalid UTF-8 read as 1250", "[a]\nk=\xA3\xF3" "d\x9F\n", "a", "k", "Łódź"},
    };
    int FileNo = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const std::string Name = "r" + std::to_string(++FileNo) + ".ini";
        WriteFile(Name, Row.File);

        EXPECT_EQ(TIniFile(Name.c_str()).ReadString(Row.Section, Row.Key, "dflt").StdString(),
                  Row.Expected);
    }
}

TEST(TIniFile, ReadsDefaultsFromMissingFileWithTrailingSpacesDropped)
{
    TIniFile Ini("missing.ini");

    EXPECT_EQ(Ini.ReadString("a", "k", "  d  ").StdString(), "  d");
    EXPECT_EQ(Ini.ReadInteger("a", "k", 7), 7);
    EXPECT_TRUE(Ini.SectionNames().empty());
    EXPECT_FALSE(Ini.SectionExists("a"));
    EXPECT_FALSE(std::filesystem::exists("missing.ini"));
}

TEST(TIniFile, ReadsIntegersBoolsAndFloats)
{
    WriteFile("n.ini", "[n]\ndec=-42\nhex=0x1F\nHEX=$20\nbad=12a\nempty=\n"
                       "t=1\nf=0\nfloat=38425,4274305556\npoint=1.5\n");
    TIniFile Ini("n.ini");

    EXPECT_EQ(Ini.ReadInteger("n", "dec", 0), -42);
    EXPECT_EQ(Ini.ReadInteger("n", "hex", 0), 31);
    EXPECT_EQ(Ini.ReadInteger("n", "bad", 5), 5);
    EXPECT_EQ(Ini.ReadInteger("n", "empty", 5), 5);
    EXPECT_TRUE(Ini.ReadBool("n", "t", false));
    EXPECT_FALSE(Ini.ReadBool("n", "f", true));
    EXPECT_TRUE(Ini.ReadBool("n", "missing", true));
    EXPECT_DOUBLE_EQ(Ini.ReadFloat("n", "float", 0), 38425.4274305556);
    EXPECT_DOUBLE_EQ(Ini.ReadFloat("n", "point", -1), -1); // not the decimal comma
    EXPECT_DOUBLE_EQ(Ini.ReadFloat("n", "empty", 2.5), 2.5);
}

TEST(TIniFile, ListsSectionsAndKeysInFileOrder)
{
    WriteFile("l.ini", "junk=1\n[zabieg_002]\nb=1\n;c=2\nbare\na=3\nb=4\n=5\n"
                       "[only]\n;x=1\nbare\n[]\nk=1\n[zabieg_001]\nx=1\n[ZABIEG_002]\nq=1\n");
    TIniFile Ini("l.ini");
    auto Sections = std::make_unique<TStringList>();
    auto Keys = std::make_unique<TStringList>();
    auto Values = std::make_unique<TStringList>();
    Sections->Add("stale");

    Ini.ReadSections(Sections.get());
    Ini.ReadSection("Zabieg_002", Keys.get());
    Ini.ReadSectionValues("zabieg_002", Values.get());

    EXPECT_EQ(Texts(*Sections), (std::vector<std::string>{"zabieg_002", "only", "zabieg_001",
                                                          "ZABIEG_002"}));
    EXPECT_EQ(Texts(*Keys), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(Texts(*Values), (std::vector<std::string>{"b=1", "a=3", "b=1"}));
    EXPECT_TRUE(Ini.SectionExists("ZABIEG_001"));
    EXPECT_FALSE(Ini.SectionExists("only")); // comments and bare names are no keys
    std::vector<std::string> WithKeys;
    for (const AnsiString& Name : Ini.SectionsWithKeys())
        WithKeys.push_back(Name.StdString());
    EXPECT_EQ(WithKeys, (std::vector<std::string>{"zabieg_002", "zabieg_001", "ZABIEG_002"}));
    EXPECT_TRUE(Ini.ValueExists("zabieg_002", "A"));
    EXPECT_FALSE(Ini.ValueExists("zabieg_002", "bare"));
    EXPECT_FALSE(Ini.ValueExists("zabieg_002", "q"));
}

TEST(TIniFile, ListsEveryNameOfALargeFileWhole)
{
    std::string File;
    for (int i = 1; i <= 3000; ++i)
        File += "[zabieg_" + std::to_string(i) + "]\r\nlcz=0100\r\n";
    File += "[long]\r\nnote=" + std::string(70000, 'x') + "\r\n";
    WriteFile("big.ini", File);
    TIniFile Ini("big.ini");

    const std::vector<AnsiString> Names = Ini.SectionNames();

    ASSERT_EQ(Names.size(), 3001u);
    EXPECT_EQ(Names[2999].StdString(), "zabieg_3000");
    EXPECT_EQ(Ini.ReadString("long", "note", "").Length(), 70000);
}

TEST(TIniFile, WritesWithTheProfileRules)
{
    struct TRow
    {
        const char* Name;
        std::optional<std::string> Before; // none: no file
        std::function<void(TIniFile&)> Act;
        std::string After;
    };
    const TRow Rows[] = {
        {"new file", std::nullopt, [](TIniFile& I) { I.WriteString("Setup", "Port", "COM1"); },
         "[Setup]\r\nPort=COM1\r\n"},
        {"new keys in call order", std::nullopt,
         [](TIniFile& I) {
             I.WriteString("s", "b", "1");
             I.WriteString("s", "a", "2");
             I.WriteString("t", "c", "3");
             I.WriteString("s", "d", "4");
         },
         "[s]\r\nb=1\r\na=2\r\nd=4\r\n[t]\r\nc=3\r\n"},
        {"replaced in place, spelling kept", "[Setup]\nPort=COM1\nTime=8\n",
         [](TIniFile& I) { I.WriteString("SETUP", "port", "/dev/ttyUSB0"); },
         "[Setup]\nPort=/dev/ttyUSB0\r\nTime=8\n"},
        {"indented key rewritten", "[a]\n  k = 1 \nj=2\n",
         [](TIniFile& I) { I.WriteString("a", "K", "5"); }, "[a]\nk=5\r\nj=2\n"},
        {"first duplicate changed", "[a]\nk=1\n[a]\nk=2\n",
         [](TIniFile& I) { I.WriteString("a", "k", "3"); }, "[a]\nk=3\r\n[a]\nk=2\n"},
        {"new key after the last entry", "[a]\r\nx=1\r\nbare\r\n\r\n;c\r\n[b]\r\ny=2\r\n",
         [](TIniFile& I) { I.WriteString("a", "z", "3"); },
         "[a]\r\nx=1\r\nbare\r\nz=3\r\n\r\n;c\r\n[b]\r\ny=2\r\n"},
        {"new key into an empty section", "[a]\n[b]\n",
         [](TIniFile& I) { I.WriteString("a", "k", "1"); }, "[a]\nk=1\r\n[b]\n"},
        {"new section at the end, last line ended first", "[a]\nx=1",
         [](TIniFile& I) { I.WriteString("b", "y", "2"); }, "[a]\nx=1\r\n[b]\r\ny=2\r\n"},
        {"new key after an unended last line", "[a]\nx=1",
         [](TIniFile& I) { I.WriteString("a", "y", "2"); }, "[a]\nx=1\r\ny=2\r\n"},
        {"text before the first header kept", std::string("\0junk\n[a]\n", 10),
         [](TIniFile& I) { I.WriteString("a", "k", "1"); },
         std::string("\0junk\n[a]\nk=1\r\n", 15)},
        {"names lose outer spaces, value kept whole in quotes", std::nullopt,
         [](TIniFile& I) { I.WriteString(" a ", " k ", "  v  "); }, "[a]\r\nk=\"  v  \"\r\n"},
        {"CR, LF and NUL become blanks", std::nullopt,
         [](TIniFile& I) {
             I.WriteString("a", "k", AnsiString(std::string("x\r\n[evil]\r\ny=1\0z", 16)));
         },
         "[a]\r\nk=x  [evil]  y=1 z\r\n"},
        {"line breaks first, last and side by side; names trimmed after", std::nullopt,
         [](TIniFile& I) {
             I.WriteString("a\n", "\rk\n", AnsiString(std::string("\r\0v\n\nw\0", 7)));
         },
         "[a]\r\nk=\"  v  w \"\r\n"},
        {"non-ASCII names fold past an ASCII start", "[Zabieg żółty]\r\nPrądŁódź=1\r\n",
         [](TIniFile& I) { I.WriteString("ZABIEG ŻÓŁTY", "prądłÓdŹ", "2"); },
         "[Zabieg żółty]\r\nPrądŁódź=2\r\n"},
        {"numbers", std::nullopt,
         [](TIniFile& I) {
             I.WriteInteger("n", "i", -12);
             I.WriteBool("n", "t", true);
             I.WriteBool("n", "f", false);
             I.WriteFloat("n", "val", 38425.4274305556);
             I.WriteFloat("n", "day", 38425);
             I.WriteFloat("n", "half", -0.5);
         },
         "[n]\r\ni=-12\r\nt=1\r\nf=0\r\nval=38425,4274305556\r\nday=38425\r\nhalf=-0,5\r\n"},
        {"erase keeps comments and other sections", "[a]\nx=1\n[b]\ny=2\n;c\n\nbare\nz=3\n[c]\nw=4\n",
         [](TIniFile& I) { I.EraseSection("B"); }, "[a]\nx=1\n;c\n[c]\nw=4\n"},
        {"erase of an absent section", "[a]\nx=1\n", [](TIniFile& I) { I.EraseSection("b"); },
         "[a]\nx=1\n"},
        {"erase of the last section", "[a]\nx=1\n[b]\ny=2\n",
         [](TIniFile& I) { I.EraseSection("b"); }, "[a]\nx=1\n"},
        {"delete key, last one leaves the header", "[a]\nx=1\nY=2\n[b]\n",
         [](TIniFile& I) {
             I.DeleteKey("a", "y");
             I.DeleteKey("a", "x");
             I.DeleteKey("a", "none");
         },
         "[a]\n[b]\n"},
    };
    int FileNo = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const std::string Name = "w" + std::to_string(++FileNo) + ".ini";
        if (Row.Before)
            WriteFile(Name, *Row.Before);
        TIniFile Ini(Name.c_str());

        Row.Act(Ini);
        Ini.UpdateFile();

        EXPECT_EQ(ReadFile(Name), Row.After);
        EXPECT_EQ(TIniBuffer(Row.After).ImageBytes(), Row.After); // parsing keeps every byte
    }
}

// Several keys written at once leave the bytes (and the encoding later writes see) that one
// write per key leaves, wherever the section and the keys stand and whatever they hold.
TEST(TIniFile, WriteStringsLeavesWhatSingleWritesLeave)
{
    const std::optional<std::string> Files[] = {
        std::nullopt,
        "[z]\r\nx=1\r\n",                                    // no such section yet
        "[a]\r\nprad1=1,2\r\nczas1=0001\r\n;c=d\r\nbare\r\n\r\n[b]\r\ny=2\r\n",
        "[a]\nx=1\rK=2\n[a]\nk=3\n",                          // other line ends, duplicates
        "[a]\r\nx=1",                                          // last line without its end
        "[a]\r\nn=\xA3\xF3" "d\x9F\r\nx=1\r\n[b]\r\n",     // Windows-1250 in the section
        "[b]\r\nn=\xB9\r\n[a]\r\nx=1\r\n",                  // ... in another one
        "[b]\r\nn=\xD3\xA3\xB9\r\n[a]\r\nn=\xB9\r\n",      // only the section's byte breaks UTF-8
        "\xEF\xBB\xBF[a]\r\nn=\xC5\x81\r\nx=1\r\n",           // UTF-8 with its mark
        "[a]\nX=1\ny=2\n;tail\n\n[b]\nz=3\n",                 // comments after the entries
        "[a]\r\n;only\r\n",                                   // no entry yet
        "[a]",                                                 // a header without its line end
        "[a]\r\nx=1\r\n;c",                                    // a comment ends the file
    };
    const std::vector<std::vector<TIniKeyValue>> Batches = {
        {{"x", "10"}, {"new", "1"}, {"lcz", "0012"}, {"srd", "0312"}},
        {{"k", "1"}, {"K", "2"}, {"", "e1"}, {"", "e2"}, {" new ", " v "}},
        {{"x", "a\r\n[evil]"}, {"\t[h", "header-like"}, {"y", "after"}},
        {{"n", "plain"}, {"x", "2"}},                        // drops the section's non-ASCII
        {{"x", "\xC5\x81\xC3\xB3" "d\xC5\xBA"}, {"y", "\xCE\xA9"}}, // Łódź, then what 1250 lacks
        {},
        // Lines whose names are not the keys as given, and comments among the new lines.
        {{"x\t", "1"}, {"X", "2"}, {"\ty", "3"}, {"Y", "4"}, {";c", "5"}, {"z", "6"},
         {";c", "7"}, {"\t", "8"}, {"z", "9"}},
        {{"new", "1"}, {"x", "2"}, {"NEW", "3"}, {"x", "4"}},      // new, then replaced twice
    };
    int FileNo = 0;
    for (const std::optional<std::string>& File : Files) {
        for (const std::vector<TIniKeyValue>& Batch : Batches) {
            SCOPED_TRACE(File.value_or("<no file>") + " / batch of " +
                         std::to_string(Batch.size()));
            const std::string One = "one" + std::to_string(++FileNo) + ".ini";
            const std::string Many = "many" + std::to_string(FileNo) + ".ini";
            if (File) {
                WriteFile(One, *File);
                WriteFile(Many, *File);
            }
            {
                TIniFile Ini(One.c_str());
                for (const TIniKeyValue& Write : Batch)
                    Ini.WriteString("a", Write.Ident, Write.Value);
                Ini.WriteString("a", "then", "\xC4\x85"); // ą: shows the encoding kept
                Ini.UpdateFile();
            }
            {
                TIniFile Ini(Many.c_str());
                Ini.WriteStrings("a", Batch);
                Ini.UpdateFile();
                // What the edit parsed is what a fresh parse of the bytes finds.
                const TIniBuffer Fresh(ReadFile(Many));
                EXPECT_EQ(Ini.KeyNames("a"), Fresh.KeyNames("a"));
                for (const AnsiString& Key : Fresh.KeyNames("a"))
                    EXPECT_EQ(Ini.ReadString("a", Key, "?"), Fresh.ReadString("a", Key, "?"));
                Ini.WriteString("a", "then", "\xC4\x85");
                Ini.UpdateFile();
            }
            EXPECT_EQ(ReadFile(Many), ReadFile(One));
        }
    }
}

// Writes one after another into a section: each must find the lines the earlier ones left
// (line ends of every kind, comments with '=', bare names, blank and non-ASCII lines), and do
// what it does to the same bytes parsed afresh.
TEST(TIniBuffer, SuccessiveWritesToASectionMatchAFreshParse)
{
    const std::string Files[] = {
        "[a]\r\nx=1\r\n;c=d\r\nbare\r\n\r\ny=2\r\n[b]\r\nz=3\r\n",
        "[a]\nx=1\rbare\r;c=d\n\ny = 2 \n;tail\n",
        "[a]\r\nn=\xA3\xF3" "d\x9F\r\nx=1\r\n[b]\r\n",     // Windows-1250
        "\xEF\xBB\xBF[a]\r\nn=\xC5\x81\r\nx=1\r\n", // UTF-8 with its mark
        "[a]\r\n  x=1\r\n[a]\r\nx=9\r\n",
    };
    const std::vector<std::pair<std::string, std::string>> Writes = {
        {"x", "10"}, {"new", "1"}, {"x", ""}, {"y", "a longer value than before"},
        {"\t[h", "header-like"}, {"new", "2"}, {"n", "\xC5\x81\xC3\xB3" "d\xC5\xBA"}, // Łódź
        {"x", "Ω"}, {"bare", "3"}, {"new", "3"}};
    for (const std::string& File : Files) {
        SCOPED_TRACE(File);
        TIniBuffer Ini(File);
        for (const auto& [Key, Value] : Writes) {
            SCOPED_TRACE(Key);
            TIniBuffer Fresh(Ini.Bytes());
            Fresh.WriteString("a", Key.c_str(), Value.c_str());
            Ini.WriteString("a", Key.c_str(), Value.c_str());

            EXPECT_EQ(Ini.Bytes(), Fresh.Bytes());
            EXPECT_EQ(Ini.FirstChangedByte(), Fresh.FirstChangedByte());
            EXPECT_EQ(Ini.ImageBytes(), Ini.Bytes());
            EXPECT_EQ(Ini.KeyNames("a"), Fresh.KeyNames("a"));
            for (const AnsiString& Name : Fresh.KeyNames("a"))
                EXPECT_EQ(Ini.ReadString("a", Name, "?"), Fresh.ReadString("a", Name, "?"));
        }
    }
}

TEST(TIniFile, EraseAndDeleteNeverCreateAFile)
{
    TIniFile Ini("none.ini");

    Ini.EraseSection("a");
    Ini.DeleteKey("a", "k");
    Ini.UpdateFile();

    EXPECT_FALSE(std::filesystem::exists("none.ini"));
}

TEST(TIniFile, KeepsWindows1250AndUtf8Files)
{
    struct TRow
    {
        const char* Name;
        const char* Before; // nullptr: no file
        const char* Value;  // written to [p] m
        std::string After;
    };
    const TRow Rows[] = {
        {"new file in Windows-1250", nullptr, "Łódź", "[p]\r\nm=\xA3\xF3" "d\x9F\r\n"},
        {"ASCII file becomes Windows-1250", "[p]\r\nm=x\r\n", "Żółć",
         "[p]\r\nm=\xAF\xF3\xB3\xE6\r\n"},
        {"Windows-1250 file stays", "[p]\r\nn=\xB9\r\n", "ę", "[p]\r\nn=\xB9\r\nm=\xEA\r\n"},
        {"UTF-8 file stays UTF-8", "[p]\r\nn=ą\r\n", "Łódź", "[p]\r\nn=ą\r\nm=Łódź\r\n"},
        {"UTF-8 mark kept", "\xEF\xBB\xBF[p]\r\n", "ł", "\xEF\xBB\xBF[p]\r\nm=ł\r\n"},
        {"text 1250 cannot hold turns the file to UTF-8", "[p]\r\nn=\xA3\xF3" "d\x9F\r\n",
         "Ω€", "[p]\r\nn=Łódź\r\nm=Ω€\r\n"},
        {"1250 bytes that would read as UTF-8 are written as UTF-8", nullptr, "PÓŁNOC",
         "[p]\r\nm=PÓŁNOC\r\n"},
    };
    int FileNo = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const std::string Name = "e" + std::to_string(++FileNo) + ".ini";
        if (Row.Before)
            WriteFile(Name, Row.Before);

        TIniFile(Name.c_str()).WriteString("p", "m", Row.Value);

        EXPECT_EQ(ReadFile(Name), Row.After);
        EXPECT_EQ(ReadFresh(Name, "P", "M"), Row.Value);
        EXPECT_EQ(TIniFile(Name.c_str()).ReadString("p", "m", "").StdString(), Row.Value);
    }
}

TEST(TIniFile, SeesChangesMadeFromOutside)
{
    WriteFile("lang.lng", "[Messages]\nWyjście=Exit\n");
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "").StdString(), "Exit");

    WriteFile("lang.lng", "[Messages]\nWyjście=Quit now\n"); // another size
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "").StdString(), "Quit now");

    WriteFile("lang.lng", "[Messages]\nWyjście=Leave it\n"); // same size, the editor's time
    const struct timespec Times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "lang.lng", Times, 0), 0);
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "").StdString(), "Leave it");

    // Same size and the same stamp, as a coarse clock gives two writes within one tick.
    WriteFile("lang.lng", "[Messages]\nWyjście=Go away!\n");
    struct stat Written;
    ASSERT_EQ(stat("lang.lng", &Written), 0);
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "").StdString(), "Go away!");
    WriteFile("lang.lng", "[Messages]\nWyjście=Get out!\n");
    const struct timespec Same[2] = {Written.st_atim, Written.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "lang.lng", Same, 0), 0);
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "").StdString(), "Get out!");

    WriteFile("other.lng", "[Messages]\nWyjście=Replaced\n");
    std::filesystem::rename("other.lng", "lang.lng");
    TIniFile Ini("./lang.lng");
    EXPECT_EQ(Ini.ReadString("Messages", "Wyjście", "").StdString(), "Replaced");

    std::filesystem::remove("lang.lng");
    EXPECT_EQ(TIniFile("lang.lng").ReadString("Messages", "Wyjście", "gone").StdString(), "gone");
}

// Every object sees every write at once; the file (what other programs see) gets the batch at
// the flush, or at the end of the object.
TEST(TIniFile, SharesWritesAtOnceAndWritesTheFileAtTheFlush)
{
    std::filesystem::create_directory("data");
    TIniFile First("data/dane_001.ini");
    TIniFile Second(".\\data\\dane_001.ini");

    First.WriteString("zabieg_001", "lcz", "0005");
    Second.WriteString("zabieg_001", "lcz", "0006");
    First.WriteString("zabieg_001", "srd", "0151");

    EXPECT_EQ(Second.ReadString("zabieg_001", "srd", "").StdString(), "0151");
    // Every spelling of the name is the same file.
    const std::string Absolute = (std::filesystem::current_path() / "data/dane_001.ini").string();
    for (const std::string& Name :
         {std::string("./data/dane_001.ini"), std::string("././data/dane_001.ini"),
          std::string("data/./dane_001.ini"), std::string("data//dane_001.ini"),
          std::string("data/../data/dane_001.ini"), std::string(".\\data/dane_001.ini"),
          Absolute})
        EXPECT_EQ(TIniFile(Name.c_str()).ReadString("zabieg_001", "srd", "").StdString(), "0151")
            << Name;
    EXPECT_EQ(TIniFile("data/dane_001.ini").ReadString("zabieg_001", "lcz", "").StdString(),
              "0006");
    EXPECT_EQ(ReadFile("data/dane_001.ini"), "");
    First.UpdateFile();
    EXPECT_EQ(ReadFile("data/dane_001.ini"), "[zabieg_001]\r\nlcz=0006\r\nsrd=0151\r\n");

    {
        TIniFile Other("data/dane_001.ini");
        Other.WriteString("zabieg_001", "lcz", "0007");
        Other.EraseSection("nowhere");
        EXPECT_EQ(ReadFresh("data/dane_001.ini", "zabieg_001", "lcz"), "0006");
    }
    EXPECT_EQ(ReadFile("data/dane_001.ini"), "[zabieg_001]\r\nlcz=0007\r\nsrd=0151\r\n");
}

TEST(TIniFile, RaisesUnableToWriteWhenTheFileCannotBeWritten)
{
    WriteFile("plain.txt", "x");
    std::filesystem::create_directory("folder.ini");
    for (const char* Name : {"nofolder/dane_001.ini", "plain.txt/x.ini", "folder.ini", "",
                             "/proc/vonterax.ini", "/proc/version"}) {
        SCOPED_TRACE(Name);
        TIniFile Ini(Name);

        EXPECT_EQ(MessageOf([&] {
                      Ini.WriteString("a", "k", "v");
                      Ini.UpdateFile();
                  }),
                  std::string("Unable to write to ") + Name);
        EXPECT_EQ(Ini.ReadString("a", "k", "d").StdString(), "d");
    }
    EXPECT_FALSE(std::filesystem::exists("nofolder"));
}

// A full disk (here: the file-size limit) must leave the file as it was, the failed batch
// dropped whole: not in the cache, and never coming back from the journal.
TEST(TIniFile, FailedBatchLeavesTheFileAsItWas)
{
    const std::string Before =
        "[zabieg_001]\r\ngdz=" + std::string(600, 'x') + "\r\nprad1=1\r\nlcz=0100\r\n";
    WriteFile("full.ini", Before);
    TIniFile Ini("full.ini");
    EXPECT_EQ(Ini.ReadString("zabieg_001", "lcz", "").StdString(), "0100");

    struct rlimit Old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = Old;
    Limit.rlim_cur = Before.size() + 4; // room for the journal, not for the longer file
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
    const std::string Message = MessageOf([&] {
        Ini.WriteString("zabieg_001", "lcz", "0101");
        Ini.WriteString("zabieg_001", "prad1", "1,2,3,4,5,6,7,8,9,10");
        Ini.UpdateFile();
    });
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_EQ(Message, "Unable to write to full.ini");
    EXPECT_EQ(ReadFile("full.ini"), Before);
    EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("full.ini.jnl"))); // nor the dropped batch
    EXPECT_EQ(Ini.ReadString("zabieg_001", "lcz", "").StdString(), "0100");
    EXPECT_EQ(ReadInNewProcess("full.ini", "zabieg_001", "lcz"), "0100");
    Ini.WriteString("zabieg_001", "srd", "0151");
    Ini.UpdateFile();
    EXPECT_EQ(ReadFresh("full.ini", "zabieg_001", "srd"), "0151");
    EXPECT_EQ(ReadFresh("full.ini", "zabieg_001", "prad1"), "1");
}

namespace {

// The disk, until the first write to the file itself (not its journal): there the program dies.
class TDiesAtTheFileWrite : public TestUtil::TDiskPassThrough
{
public:
    explicit TDiesAtTheFileWrite(std::string Name) : FName(std::move(Name)) {}

    int Open(const std::string& Path, TOpen Mode, TLinks Links) override
    {
        const int File = Disk.Open(Path, Mode, Links);
        if (File >= 0 && Path.size() >= FName.size() &&
            Path.compare(Path.size() - FName.size(), FName.size(), FName) == 0)
            FFiles.push_back(File);
        return File;
    }
    bool Write(int File, std::uint64_t Offset, std::string_view Bytes) override
    {
        if (std::find(FFiles.begin(), FFiles.end(), File) != FFiles.end())
            _exit(0);
        return Disk.Write(File, Offset, Bytes);
    }

private:
    std::string FName;
    std::vector<int> FFiles;
};

} // namespace

// A writer that died after its batch was committed but before the file got it: a later
// process finishes the batch from the journal, even over a file cut short, and again and again
// without harm; a record cut short is ignored.
TEST(TIniFile, NextOpenReplaysACommittedBatchAndIgnoresABrokenOne)
{
    struct TRow
    {
        const char* Name;
        std::function<void()> Damage;
        const char* Lcz; // what a new process reads
    };
    const TRow Rows[] = {
        {"batch replayed over a torn file",
         [] { std::filesystem::resize_file("j.ini", 20); }, "0200"},
        {"batch replayed over an untouched file", [] {}, "0200"},
        {"broken record ignored",
         [] {
             std::filesystem::resize_file("j.ini.jnl",
                                          std::filesystem::file_size("j.ini.jnl") - 1);
         },
         "0100"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        WriteFile("j.ini", "[zabieg_001]\r\nlcz=0100\r\nsrd=0100\r\n");
        std::filesystem::remove("j.ini.jnl");
        const pid_t Writer = fork();
        if (Writer == 0) {
            TDiesAtTheFileWrite Dying("/j.ini");
            SetFileAccess(&Dying);
            TIniFile Ini("j.ini");
            Ini.WriteString("zabieg_001", "lcz", "0200");
            Ini.WriteString("zabieg_001", "srd", "0200");
            Ini.UpdateFile();
            _exit(1); // the flush should have died
        }
        int Status = 0;
        waitpid(Writer, &Status, 0);
        ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        ASSERT_EQ(ReadFresh("j.ini", "zabieg_001", "lcz"), "0100");
        Row.Damage();

        for (int Open = 1; Open <= 2; ++Open) {
            EXPECT_EQ(ReadInNewProcess("j.ini", "zabieg_001", "lcz"), Row.Lcz);
            EXPECT_EQ(ReadInNewProcess("j.ini", "zabieg_001", "srd"), Row.Lcz);
            EXPECT_EQ(ReadFresh("j.ini", "zabieg_001", "lcz"), Row.Lcz);
            // What the record carried is in the file now, or of no use: it is gone.
            EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("j.ini.jnl")));
        }
    }
}

namespace {

class TCountingDisk : public TestUtil::TDiskPassThrough
{
public:
    bool Status(const std::string& Path, TFileStatus& Status) override
    {
        ++Checks;
        return Disk.Status(Path, Status);
    }
    int Open(const std::string& Path, TOpen Mode, TLinks Links) override
    {
        ++Opens;
        return Disk.Open(Path, Mode, Links);
    }

    int Checks = 0;
    int Opens = 0;
};

} // namespace

// One object looks at the file once, not once per key; a new object looks again; the file is
// read only when it changed.
TEST(TIniFile, ChecksTheFileOncePerObjectAndReadsItOnlyWhenChanged)
{
    std::string Text;
    for (int i = 1; i <= 50; ++i)
        Text += "[zabieg_" + std::to_string(100 + i) + "]\r\nlcz=0010\r\nsrd=0150\r\n";
    WriteFile("many.ini", Text);
    const struct timespec Old[2] = {{1000, 0}, {1000, 0}}; // long past: no clock-tick doubt
    ASSERT_EQ(utimensat(AT_FDCWD, "many.ini", Old, 0), 0);
    TCountingDisk Disk;
    SetFileAccess(&Disk);
    {
        const TIniFile Ini("many.ini");
        int Found = 0;
        for (const AnsiString& Section : Ini.SectionNames())
            Found += Ini.ReadString(Section, "lcz", "") == "0010" &&
                     Ini.SectionExists(Section) && Ini.ReadInteger(Section, "srd", 0) == 150;
        EXPECT_EQ(Found, 50);
        EXPECT_EQ(Disk.Checks, 1);
        EXPECT_EQ(Disk.Opens, 3); // the file, and its journal tried for writing and reading
    }
    EXPECT_EQ(TIniFile("many.ini").ReadString("zabieg_150", "srd", "").StdString(), "0150");
    EXPECT_EQ(Disk.Checks, 2);
    EXPECT_EQ(Disk.Opens, 3);
    SetFileAccess(nullptr);
}

namespace {

// The disk, but every file has inode number 7, as a deleted file's number goes to the next
// file made; the program dies at the first write to the named file.
class TReusedInodes : public TDiesAtTheFileWrite
{
public:
    using TDiesAtTheFileWrite::TDiesAtTheFileWrite;

    bool Status(const std::string& Path, TFileStatus& Status) override
    {
        return Disk.Status(Path, Status) && (Status.Inode = 7);
    }
    bool StatusOf(int File, TFileStatus& Status) override
    {
        return Disk.StatusOf(File, Status) && (Status.Inode = 7);
    }
};

} // namespace

// A record of a deleted file, committed but never applied, must not replay onto a new file
// of the same name that got the same inode number.
TEST(TIniFile, ARecordOfADeletedFileNeverReplaysOntoItsSuccessor)
{
    WriteFile("r.ini", "[zabieg_001]\r\nlcz=0100\r\n[zabieg_002]\r\nlcz=0200\r\n");
    const auto InChild = [](const char* DiesAt, const std::function<void()>& Action) {
        const pid_t Child = fork();
        if (Child == 0) {
            TReusedInodes Disk(DiesAt);
            SetFileAccess(&Disk);
            Action();
            _exit(0);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    };
    ASSERT_TRUE(InChild("/r.ini", [] {
        TIniFile Ini("r.ini");
        Ini.EraseSection("zabieg_001"); // the record holds the file from its first byte
        Ini.UpdateFile();               // dies before the file is written
    }));
    ASSERT_TRUE(std::filesystem::exists("r.ini.jnl"));
    std::filesystem::remove("r.ini");
    ASSERT_TRUE(InChild("/r.ini", [] {
        TIniFile Ini("r.ini");
        Ini.WriteString("nowy", "k", "v");
        _exit(0); // dies before the flush: the new file is still empty
    }));

    EXPECT_TRUE(InChild("/none", [] {
        const bool Empty = TIniFile("r.ini").SectionNames().empty();
        _exit(Empty ? 0 : 1);
    }));
    EXPECT_EQ(ReadFile("r.ini"), "");
    EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("r.ini.jnl"))); // nor the old file's record
}

// Patient records: the files the layer makes (the file and its journal) are for the
// console's user alone, whatever the umask; a file already there keeps the permissions its
// owner gave it.
TEST(TIniFile, MakesFilesForTheOwnerAloneAndKeepsThePermissionsOfOldOnes)
{
    std::filesystem::create_directory("data");
    WriteFile("data/pacjenci.ini", "[pacjent_001]\r\nnazw=Kowalski\r\n");
    ASSERT_EQ(chmod("data/pacjenci.ini", 0640), 0);
    const mode_t OldMask = umask(022);
    TIniFile("data/dane_001.ini").WriteString("zabieg_001", "lcz", "0100");
    TIniFile("data/pacjenci.ini").WriteString("pacjent_001", "imie", "Jan");
    umask(OldMask);

    struct TRow
    {
        const char* Path;
        mode_t Mode;
    };
    const TRow Rows[] = {{"data/dane_001.ini", 0600},
                         {"data/dane_001.ini.jnl", 0600},
                         {"data/pacjenci.ini", 0640},
                         {"data/pacjenci.ini.jnl", 0600}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Path);
        struct stat Info{};
        ASSERT_EQ(stat(Row.Path, &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, Row.Mode);
    }
}

// What was typed is read back: outer blanks, tabs and quotes of a value survive a save, from
// the same process, from a fresh cache and from the bytes on disk; only line breaks and NUL
// still become blanks.
TEST(TIniFile, ReadsBackEveryValueAsWritten)
{
    struct TRow
    {
        std::string Value;
        std::string Read; // what comes back
    };
    const TRow Rows[] = {
        {"  lead", "  lead"},       {"trail  ", "trail  "},     {"\ttab", "\ttab"},
        {"\"quoted\"", "\"quoted\""}, {"'single'", "'single'"}, {"\"", "\""},
        {"a\"b", "a\"b"},           {"", ""},                   {"plain text", "plain text"},
        {"\"a'", "\"a'"},           {"\"\"", "\"\""},           {"   ", "   "},
        {" \"x\" ", " \"x\" "},     {"'", "'"},                 {"\v", "\v"},
        {"x\r\n", "x  "},           {std::string("\0y", 2), " y"},
    };
    std::vector<TIniKeyValue> Batch;
    {
        TIniFile Ini("q.ini");
        for (std::size_t i = 0; i < std::size(Rows); ++i) {
            const AnsiString Key = ("k" + std::to_string(i)).c_str();
            Ini.WriteString("one by one", Key, AnsiString(Rows[i].Value));
            Batch.push_back({Key, AnsiString(Rows[i].Value)});
        }
        Ini.WriteString("batch", "first", "1");
        Ini.WriteStrings("batch", Batch); // the section is there: one edit for all
        Ini.UpdateFile();
    }
    TIniBuffer Edited("");
    for (const TIniKeyValue& Write : Batch)
        Edited.WriteString("a", Write.Ident, Write.Value);

    const TIniFile Cached("q.ini");
    TestUtil::TDiskPassThrough Fresh; // a cache of its own: the file is parsed again
    SetFileAccess(&Fresh);
    const TIniFile Reread("q.ini");
    const TIniBuffer OnDisk(ReadFile("q.ini"));
    for (std::size_t i = 0; i < std::size(Rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const AnsiString Key = ("k" + std::to_string(i)).c_str();
        for (const char* Section : {"one by one", "batch"}) {
            SCOPED_TRACE(Section);
            EXPECT_EQ(Cached.ReadString(Section, Key, "?").StdString(), Rows[i].Read);
            EXPECT_EQ(Reread.ReadString(Section, Key, "?").StdString(), Rows[i].Read);
            EXPECT_EQ(OnDisk.ReadString(Section, Key, "?").StdString(), Rows[i].Read);
        }
        EXPECT_EQ(TIniBuffer(Edited.Bytes()).ReadString("a", Key, "?").StdString(),
                  Rows[i].Read);
    }
    SetFileAccess(nullptr);
}

// A journal that is not a plain file of its own (a link, a pipe, a device, a folder) is never
// written or read: the link's target stays as it was, nothing hangs or fills the memory, the
// file still reads, and the write that needs the journal raises as a refused write does,
// leaving the file as it was.
TEST(TIniFile, RefusesAJournalThatIsNotAFileOfItsOwn)
{
    std::filesystem::create_directory("data");
    const std::string Outside = std::filesystem::current_path().string() + "/outside.txt";
    WriteFile(Outside, "not the console's\n");
    struct TRow
    {
        const char* Name;
        std::function<void(const std::string& Journal)> Make;
    };
    const auto Link = [](const std::string& Target) {
        return [Target](const std::string& J) { ASSERT_EQ(symlink(Target.c_str(), J.c_str()), 0); };
    };
    const TRow Rows[] = {
        {"link to a file elsewhere", Link(Outside)},
        {"link to nothing", Link("../made.txt")},
        {"link to an endless device", Link("/dev/zero")},
        {"pipe", [](const std::string& J) { ASSERT_EQ(mkfifo(J.c_str(), 0600), 0); }},
        {"folder", [](const std::string& J) { ASSERT_TRUE(std::filesystem::create_directory(J)); }},
    };
    int FileNo = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const std::string Name = "data/c" + std::to_string(++FileNo) + ".ini";
        const std::string Before = "[a]\r\nk=1\r\n";
        WriteFile(Name, Before);
        Row.Make(Name + ".jnl");
        struct stat Journal{};
        ASSERT_EQ(lstat((Name + ".jnl").c_str(), &Journal), 0);

        EXPECT_EQ(ReadInNewProcess(Name, "a", "k"), "1");
        TIniFile Ini(Name.c_str());
        EXPECT_EQ(Ini.ReadString("a", "k", "").StdString(), "1");
        // The write itself raises: a batch flushed only at the object's end would fail unseen.
        EXPECT_EQ(MessageOf([&] { Ini.WriteString("a", "k", "2"); }),
                  "Unable to write to " + Name);
        EXPECT_EQ(MessageOf([&] { Ini.UpdateFile(); }), "<no exception>");
        EXPECT_EQ(MessageOf([&] { Ini.WriteString("b", "k", "2"); }),
                  "Unable to write to " + Name);

        EXPECT_EQ(Ini.ReadString("a", "k", "").StdString(), "1");
        EXPECT_EQ(ReadFile(Name), Before);
        struct stat After{};
        ASSERT_EQ(lstat((Name + ".jnl").c_str(), &After), 0);
        EXPECT_EQ(After.st_mode, Journal.st_mode);
        EXPECT_EQ(After.st_ino, Journal.st_ino);
    }
    EXPECT_EQ(ReadFile(Outside), "not the console's\n");
    EXPECT_FALSE(std::filesystem::exists("made.txt"));
}

// A journal keeps no data once the file holds what it carried: no treatment samples and no
// note of a card deleted since live on beside the file.
TEST(TIniFile, ClearsTheJournalOnceTheFileHoldsTheBatch)
{
    std::filesystem::create_directory("data");
    const std::string Note = "alergia na lateks, " + std::string(400, 'x');
    {
        TIniFile Ini("data/pacjenci.ini");
        Ini.WriteString("pacjent_001", "nazw", "Kowalski");
        Ini.WriteString("pacjent_001", "n0", Note.c_str());
        Ini.UpdateFile();
        Ini.WriteString("pacjent_002", "nazw", "Nowak");
        Ini.UpdateFile();
        EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("data/pacjenci.ini.jnl")));
        Ini.EraseSection("pacjent_001");
        Ini.UpdateFile();
    }
    {
        TIniFile Ini("data/dane_001.ini");
        Ini.WriteString("zabieg_001", "prad1", "310,312,0311");
        Ini.WriteString("zabieg_001", "czas1", "0001,0002,0100");
    }

    EXPECT_EQ(ReadFile("data/pacjenci.ini"), "[pacjent_002]\r\nnazw=Nowak\r\n");
    EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("data/pacjenci.ini.jnl")));
    EXPECT_EQ(ReadFile("data/dane_001.ini"),
              "[zabieg_001]\r\nprad1=310,312,0311\r\nczas1=0001,0002,0100\r\n");
    EXPECT_TRUE(TestUtil::HoldsNoData(ReadFile("data/dane_001.ini.jnl")));
}

// Deleting a file takes its journal and what the process holds of it along: nothing of a
// deleted patient's records stays beside it, and no batch still pending brings it back.
TEST(DeleteIniFile, RemovesTheFileItsJournalAndWhatIsHeldOfIt)
{
    std::filesystem::create_directory("data");
    TIniFile Pending("data/dane_001.ini");
    Pending.WriteString("zabieg_001", "lcz", "0100");
    Pending.UpdateFile();
    Pending.WriteString("zabieg_001", "srd", "0151"); // not flushed yet
    ASSERT_EQ(TestUtil::FilesIn("data"),
              (std::vector<std::string>{"dane_001.ini", "dane_001.ini.jnl"}));

    EXPECT_TRUE(DeleteIniFile(".\\data\\dane_001.ini"));

    EXPECT_EQ(TestUtil::FilesIn("data"), std::vector<std::string>{});
    EXPECT_EQ(MessageOf([&] { Pending.UpdateFile(); }), "Unable to write to data/dane_001.ini");
    EXPECT_EQ(TIniFile("data/dane_001.ini").ReadString("zabieg_001", "lcz", "gone").StdString(),
              "gone");
    EXPECT_EQ(TestUtil::FilesIn("data"), std::vector<std::string>{});
    EXPECT_TRUE(DeleteIniFile("data/dane_001.ini")); // nothing there: nothing remains
    EXPECT_TRUE(DeleteIniFile("nofolder/dane_001.ini"));
}

TEST(DeleteIniFile, RemovesLinksAsLinksAndLeavesWhatIsNoFile)
{
    std::filesystem::create_directory("data");
    WriteFile("outside.txt", "not the console's\n");
    WriteFile("data/dane_002.ini", "[zabieg_001]\r\nlcz=0100\r\n");
    ASSERT_EQ(symlink("../outside.txt", "data/dane_002.ini.jnl"), 0);
    std::filesystem::create_directories("data/dane_003.ini");

    EXPECT_TRUE(DeleteIniFile("data/dane_002.ini"));
    EXPECT_FALSE(DeleteIniFile("data/dane_003.ini"));

    EXPECT_EQ(TestUtil::FilesIn("data"), std::vector<std::string>{"dane_003.ini"});
    EXPECT_EQ(ReadFile("outside.txt"), "not the console's\n");
}

TEST(DeleteIniFile, TheDeletionOutlivesAPowerLoss)
{
    const std::string Folder = std::filesystem::current_path().string() + "/data";
    TestUtil::TMemoryDisk Disk;
    Disk.AddFolder(Folder);
    Disk.Put(Folder + "/dane_001.ini", "[zabieg_001]\r\nlcz=0100\r\n");
    Disk.Put(Folder + "/dane_001.ini.jnl", "");
    SetFileAccess(&Disk);

    EXPECT_TRUE(DeleteIniFile("data/dane_001.ini"));

    SetFileAccess(nullptr);
    const auto After = Disk.Cut(TestUtil::TMemoryDisk::TLoss::Drop);
    TFileStatus Status;
    EXPECT_FALSE(After->Status(Folder + "/dane_001.ini", Status));
    EXPECT_FALSE(After->Status(Folder + "/dane_001.ini.jnl", Status));
}

namespace {

// True when this system stamps two changes of a file apart however close they come (change
// times fine enough once they were looked at), as the kernels from 6.13 on do.
bool ChangesAreStampedApart()
{
    WriteFile("probe", "a");
    struct stat First{};
    struct stat Second{};
    const bool Seen = stat("probe", &First) == 0;
    WriteFile("probe", "b");
    const bool Apart = Seen && stat("probe", &Second) == 0 &&
                       (First.st_ctim.tv_sec != Second.st_ctim.tv_sec ||
                        First.st_ctim.tv_nsec != Second.st_ctim.tv_nsec);
    std::filesystem::remove("probe");
    return Apart;
}

} // namespace

// Another program rewrites the file at the same size right after our flush and sets its time
// back to the stamp the flush left: the next object reads the other program's bytes, and the
// next write keeps them.
TEST(TIniFile, SeesASameSizeRewriteRightAfterItsOwnFlush)
{
    if (!ChangesAreStampedApart())
        GTEST_SKIP() << "this system stamps changes within one clock tick alike";
    WriteFile("c.ini", "[a]\r\nj=0\r\nk=one\r\n");
    {
        TIniFile Ini("c.ini");
        Ini.WriteString("a", "k", "two");
        Ini.UpdateFile();
    }
    struct stat Flushed{};
    ASSERT_EQ(stat("c.ini", &Flushed), 0);

    WriteFile("c.ini", "[a]\r\nj=0\r\nk=six\r\n");
    const struct timespec Same[2] = {Flushed.st_atim, Flushed.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "c.ini", Same, 0), 0);

    EXPECT_EQ(TIniFile("c.ini").ReadString("a", "k", "").StdString(), "six");
    TIniFile("c.ini").WriteString("a", "j", "1");
    EXPECT_EQ(ReadFile("c.ini"), "[a]\r\nj=1\r\nk=six\r\n");
}

// The same on a file system whose clock stamps every change within a tick alike, where the
// other program's rewrite gets the very stamp of our own write without anyone setting it.
TEST(TIniFile, SeesASameSizeRewriteWithinTheClockTickOfItsOwnFlush)
{
    const std::string Folder = std::filesystem::current_path().string();
    const std::string Path = Folder + "/c.ini";
    TestUtil::TMemoryDisk Disk;
    Disk.AddFolder(Folder);
    Disk.Put(Path, "[a]\r\nj=0\r\nk=one\r\n");
    Disk.FreezeClock(1'700'000'000'123'456'789);
    SetFileAccess(&Disk);
    {
        TIniFile Ini("c.ini");
        Ini.WriteString("a", "k", "two");
        Ini.UpdateFile();
    }

    const int Other = Disk.Open(Path, TFileAccess::TOpen::Write, TFileAccess::TLinks::Follow);
    ASSERT_GE(Other, 0);
    ASSERT_TRUE(Disk.Write(Other, 0, "[a]\r\nj=0\r\nk=six\r\n"));
    Disk.Close(Other);

    EXPECT_EQ(TIniFile("c.ini").ReadString("a", "k", "").StdString(), "six");
    TIniFile("c.ini").WriteString("a", "j", "1");
    EXPECT_EQ(Disk.Get(Path), "[a]\r\nj=1\r\nk=six\r\n");
    SetFileAccess(nullptr);
}

// A journal that turns into a link after it served a flush is not followed either: the batch
// then under way is refused, and every later one at its first write.
TEST(TIniFile, RefusesAJournalThatBecomesALinkLater)
{
    const std::string Outside = std::filesystem::current_path().string() + "/outside.txt";
    WriteFile(Outside, "not the console's\n");
    WriteFile("s.ini", "[a]\r\nk=1\r\n");
    TIniFile Ini("s.ini");
    Ini.WriteString("a", "k", "2");
    Ini.UpdateFile();
    std::filesystem::remove("s.ini.jnl");
    ASSERT_EQ(symlink(Outside.c_str(), "s.ini.jnl"), 0);

    EXPECT_EQ(MessageOf([&] {
                  Ini.WriteString("a", "k", "3");
                  Ini.UpdateFile();
              }),
              "Unable to write to s.ini");
    EXPECT_EQ(MessageOf([&] { Ini.WriteString("a", "k", "4"); }), "Unable to write to s.ini");

    EXPECT_EQ(ReadFile("s.ini"), "[a]\r\nk=2\r\n");
    EXPECT_EQ(Ini.ReadString("a", "k", "").StdString(), "2");
    EXPECT_EQ(ReadFile(Outside), "not the console's\n");
}
