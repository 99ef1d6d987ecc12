// Shared main of every test program: offscreen toolkit, and a fresh temporary working
// directory for each test, removed again when the test passed.

#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class TFreshWorkDir : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo& /*Info*/) override
    {
        FStartDir = std::filesystem::current_path();
        std::string Template = (std::filesystem::temp_directory_path() / "vonterax-XXXXXX").string();
        if (!mkdtemp(Template.data()))
            std::abort();
        FDir = Template;
        std::filesystem::current_path(FDir);
        // A form with a single-instance guard claims its lock here (the folder is 0700), not
        // in the user's runtime folder, where a console or a parallel run of this test meets it.
        setenv("XDG_RUNTIME_DIR", Template.c_str(), 1);
    }

    void OnTestEnd(const testing::TestInfo& Info) override
    {
        std::filesystem::current_path(FStartDir);
        std::error_code Ignored;
        if (Info.result()->Passed())
            std::filesystem::remove_all(FDir, Ignored);
        else
            std::fprintf(stderr, "kept the working directory of the failed test: %s\n",
                         FDir.c_str());
    }

private:
    std::filesystem::path FStartDir;
    std::filesystem::path FDir;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartTestHost(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshWorkDir);
    return RUN_ALL_TESTS();
}
