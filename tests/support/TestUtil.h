#pragma once

#include <chrono>
#include <functional>
#include <string>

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

} // namespace TestUtil
