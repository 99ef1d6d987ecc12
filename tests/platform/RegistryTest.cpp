/*
 * Tests the registry layer, which keeps each root key in an INI file named after the root and
 * stores each key path as a section. SetUp points XDG_CONFIG_HOME into the test's work directory
 * and TearDown clears it, so the paths built by Root match what is written. TRegIniFile opens one
 * key and works on values in its subkeys. TRegistry picks a root, opens a key and works on that
 * key's values.
 */
#include "platform/Registry.h"

#include "platform/Classes.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestUtil::ReadFile;
using TestUtil::WorkDir;

namespace {

class RegistryTest : public testing::Test
{
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    static std::string Root(const char* Name)
    {
        return WorkDir() + "/config/vonterax/registry/" + Name + ".ini";
    }

    static std::vector<std::string> Names(const std::function<void(TStrings*)>& Read)
    {
        // Runs a reader that fills a TStringList and copies its entries into std::string values
        // that gtest can compare and print.
        const auto List = std::make_unique<TStringList>();
        Read(List.get());
        std::vector<std::string> Result;
        for (int i = 0; i < List->Count(); ++i)
            Result.push_back(List->Strings(i).c_str());
        return Result;
    }
};

TEST_F(RegistryTest, WritesGoToTheRootFileUnderTheKeyPath)
{
    TRegIniFile Reg("Software\\Vonterax");
    Reg.WriteInteger("Form1", "Left", 10);
    Reg.WriteBool("Form1", "Maximized", true);
    Reg.WriteBool("Form1", "Hidden", false);
    Reg.WriteString("Form1\\Grid", "Width", "99");

    // Each key path becomes a section named by its full path, and booleans are stored as 1 and 0.
    const std::string File = ReadFile(Root("HKEY_CURRENT_USER"));
    EXPECT_NE(File.find("[Software\\Vonterax\\Form1]"), std::string::npos) << File;
    EXPECT_NE(File.find("Left=10"), std::string::npos);
    EXPECT_NE(File.find("Maximized=1"), std::string::npos);
    EXPECT_NE(File.find("Hidden=0"), std::string::npos);
    EXPECT_NE(File.find("[Software\\Vonterax\\Form1\\Grid]"), std::string::npos);

    // A differently cased path with leading and trailing backslashes opens the same key, and
    // subkey names match regardless of case.
    const TRegIniFile Again("\\software\\VONTERAX\\");
    EXPECT_EQ(Again.ReadInteger("FORM1", "Left", 0), 10);
    EXPECT_TRUE(Again.ReadBool("Form1", "Maximized", false));
    EXPECT_FALSE(Again.ReadBool("Form1", "Hidden", true));
    EXPECT_EQ(Again.ReadString("Form1\\Grid", "Width", ""), "99");
}

TEST_F(RegistryTest, ReadingCreatesNothing)
{
    // Reading from a key that was never written leaves nothing on disk, not even the config
    // directory.
    const TRegIniFile Reg("Software\\Nobody");
    EXPECT_EQ(Reg.ReadString("Form1", "Left", "none"), "none");
    EXPECT_EQ(Reg.ReadInteger("Form1", "Left", 7), 7);
    EXPECT_TRUE(Names([&](TStrings* S) { Reg.ReadSections(S); }).empty());
    EXPECT_FALSE(Reg.KeyExists("Form1"));
    EXPECT_FALSE(std::filesystem::exists(WorkDir() + "/config"));
}

TEST_F(RegistryTest, SubkeysAreListedByPrefixAndErasedWithTheirKey)
{
    TRegIniFile Reg("Software\\Vonterax");
    Reg.WriteString("Form1", "A", "1");
    Reg.WriteString("form1\\Sub", "B", "2");
    Reg.WriteString("Form10", "C", "3");
    Reg.WriteString("Form2\\Deep\\Er", "D", "4");

    // Subkeys are listed once each by their first segment: 'form1\Sub' adds nothing beside
    // 'Form1', and 'Form2\Deep\Er' gives 'Form2'.
    EXPECT_EQ(Names([&](TStrings* S) { Reg.ReadSections(S); }),
              (std::vector<std::string>{"Form1", "Form10", "Form2"}));
    EXPECT_TRUE(Reg.KeyExists("FORM1\\sub"));
    EXPECT_TRUE(Reg.KeyExists("Form2")); // only a key under it holds values
    // Matching is by whole segments, so 'Form' is no key even though 'Form1' and 'Form10' start
    // with it.
    EXPECT_FALSE(Reg.KeyExists("Form"));

    // Erasing a section also removes its subkeys, but leaves 'Form10', which only shares the
    // prefix.
    Reg.EraseSection("Form1");
    EXPECT_FALSE(Reg.KeyExists("Form1"));
    EXPECT_FALSE(Reg.KeyExists("Form1\\Sub"));
    EXPECT_EQ(Reg.ReadString("Form10", "C", ""), "3");
    EXPECT_EQ(Names([&](TStrings* S) { Reg.ReadSections(S); }),
              (std::vector<std::string>{"Form10", "Form2"}));

    Reg.DeleteKey("Form10", "C");
    EXPECT_EQ(Reg.ReadString("Form10", "C", "gone"), "gone");
}

TEST_F(RegistryTest, EachRootHasItsOwnFile)
{
    TRegistry Machine;
    Machine.SetRootKey(HKEY_LOCAL_MACHINE);
    // OpenKey with false fails on a missing key; with true it creates the key and opens it.
    EXPECT_FALSE(Machine.OpenKey("Software\\Vonterax", false));
    ASSERT_TRUE(Machine.OpenKey("Software\\Vonterax", true));
    Machine.WriteString("Path", "/opt/vonterax");
    EXPECT_TRUE(Machine.ValueExists("Path"));
    EXPECT_EQ(Names([&](TStrings* S) { Machine.GetValueNames(S); }),
              (std::vector<std::string>{"Path"}));

    EXPECT_TRUE(std::filesystem::exists(Root("HKEY_LOCAL_MACHINE")));
    EXPECT_FALSE(std::filesystem::exists(Root("HKEY_CURRENT_USER")));
    TRegistry User;
    // A second TRegistry, on its default root, sees nothing of the key written under
    // HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(User.KeyExists("\\Software\\Vonterax"));

    Machine.CloseKey();
    // DeleteKey removes the key with everything below it, and returns false once nothing is left
    // to delete.
    EXPECT_TRUE(Machine.DeleteKey("Software"));
    EXPECT_FALSE(Machine.KeyExists("Software\\Vonterax"));
    EXPECT_FALSE(Machine.DeleteKey("Software"));
}

} // namespace
