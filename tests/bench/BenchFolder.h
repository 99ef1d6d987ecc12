#pragma once

// What the store's benchmarks share: numbers as section names write them, and a working
// folder of their own.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace Bench {

// At least three digits, as card and treatment numbers are written ("007", "1000").
inline std::string Padded(int Number)
{
    const std::string Digits = std::to_string(Number);
    return Digits.size() >= 3 ? Digits : std::string(3 - Digits.size(), '0') + Digits;
}

// A new temporary folder with an empty data/ in it, made current; removed with the object.
class TDataFolder
{
public:
    explicit TDataFolder(const std::string& Prefix)
    {
        std::string Template =
            (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
        if (!mkdtemp(Template.data()))
            std::abort();
        FPath = Template;
        std::filesystem::create_directory(FPath + "/data");
        if (chdir(FPath.c_str()) != 0)
            std::abort();
    }

    ~TDataFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }

    TDataFolder(const TDataFolder&) = delete;
    TDataFolder& operator=(const TDataFolder&) = delete;

private:
    std::string FPath;
};

} // namespace Bench
