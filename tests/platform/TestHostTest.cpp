#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

// Each test gets its own empty working directory, so files never leak between tests.
TEST(TestHost, GivesEachTestAnEmptyWorkingDirectory)
{
    EXPECT_TRUE(std::filesystem::is_empty(TestUtil::WorkDir()));
    TestUtil::WriteFile("left-behind.txt", "x");
}

TEST(TestHost, DoesNotCarryFilesOverFromAnotherTest)
{
    EXPECT_FALSE(std::filesystem::exists("left-behind.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(TestUtil::WorkDir()));
}
