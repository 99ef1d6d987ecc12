#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace TestUtil {

// The working directory of the running test: fresh and empty when the test starts.
std::string WorkDir();

// The repository's root (for fixtures checked in beside the tests).
std::string SourceDir();

// Pumps the event loop until Condition holds or Timeout passes; returns the condition's value.
bool WaitFor(const std::function<bool()>& Condition,
             std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000));

// Writes Bytes to Path exactly (binary), replacing the file.
void WriteFile(const std::string& Path, const std::string& Bytes);

// Reads the whole file at Path as bytes ("" when it is missing).
std::string ReadFile(const std::string& Path);

// While it lives, no file of this process grows past Bytes: a write beyond fails as it would
// on a full disk.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(unsigned long long Bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    unsigned long long FKept;
    void (*FKeptSignal)(int);
};

// True when Bytes hold no data: nothing, or zero bytes only.
bool HoldsNoData(const std::string& Bytes);

// The names in Folder, without "." and "..", sorted.
std::vector<std::string> FilesIn(const std::string& Folder);

} // namespace TestUtil
