// The fuzz targets' working folder: whatever an input does to it, a restore brings back exactly
// what was kept, also when the change comes within the same clock tick as the last restore
// (when file times alone cannot tell it apart).

#include "tests/support/FuzzWorkDir.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every entry below Root: a folder as "<folder>", a file as its bytes.
std::map<std::string, std::string> Contents(const fs::path& Root)
{
    std::map<std::string, std::string> Result;
    for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
        const std::string Name = fs::relative(Entry.path(), Root).string();
        Result[Name] = Entry.is_directory() ? "<folder>" : TestUtil::ReadFile(Entry.path());
    }
    return Result;
}

struct TChange
{
    const char* Name;
    std::function<void(const fs::path&)> Apply;
};

const TChange Changes[] = {
    {"same size rewritten", [](const fs::path& D) { TestUtil::WriteFile(D / "a.ini", "x=2\n"); }},
    {"appended", [](const fs::path& D) { TestUtil::WriteFile(D / "a.ini", "x=1\ny=2\n"); }},
    {"emptied", [](const fs::path& D) { TestUtil::WriteFile(D / "data/b.ini", ""); }},
    {"file removed", [](const fs::path& D) { fs::remove(D / "data/b.ini"); }},
    {"file made a folder",
     [](const fs::path& D) {
         fs::remove(D / "a.ini");
         fs::create_directories(D / "a.ini/inner");
     }},
    {"new file", [](const fs::path& D) { TestUtil::WriteFile(D / "new.txt", "n"); }},
    {"new file in kept folder",
     [](const fs::path& D) { TestUtil::WriteFile(D / "data/dane_000.ini", "[1]\n"); }},
    {"new folder",
     [](const fs::path& D) {
         fs::create_directories(D / "more/deeper");
         TestUtil::WriteFile(D / "more/deeper/f", "f");
     }},
    {"kept folder removed", [](const fs::path& D) { fs::remove_all(D / "data"); }},
    {"kept folder made a file",
     [](const fs::path& D) {
         fs::remove_all(D / "data/empty");
         TestUtil::WriteFile(D / "data/empty", "e");
     }},
    {"replaced by rename",
     [](const fs::path& D) {
         TestUtil::WriteFile(D / "other", "x=3\n");
         fs::rename(D / "other", D / "a.ini");
     }},
};

class TFuzzWorkDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path D = Dir.Path();
        TestUtil::WriteFile(D / "a.ini", "x=1\n");
        fs::create_directories(D / "data/empty");
        TestUtil::WriteFile(D / "data/b.ini", "[b]\nk=v\n");
        Kept = Contents(D);
        Dir.Keep();
    }

    TFuzzWorkDir Dir;
    std::map<std::string, std::string> Kept;
};

// Each change right after the keep or a restore (mostly within the same clock tick), and again
// after a pause, when the kept statuses are trusted and nothing is read unless its status moved.
TEST_F(TFuzzWorkDirTest, EveryChangeIsUndone)
{
    const fs::path D = Dir.Path();
    for (int Round = 0; Round < 2; ++Round) {
        for (const TChange& Change : Changes) {
            SCOPED_TRACE(std::string(Change.Name) + (Round ? ", after a pause" : ", at once"));
            if (Round)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Change.Apply(D);
            Dir.Restore();
            EXPECT_EQ(Contents(D), Kept);
            // Undone again when it comes right after the restore that undid it.
            Change.Apply(D);
            Dir.Restore();
            EXPECT_EQ(Contents(D), Kept);
        }
    }
}

} // namespace
