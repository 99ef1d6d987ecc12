#include "tests/support/TestUtil.h"

#include "platform/TestHost.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace TestUtil {

std::string WorkDir()
{
    char Buffer[4096];
    return getcwd(Buffer, sizeof Buffer) ? std::string(Buffer) : std::string();
}

std::string SourceDir()
{
    const char* Dir = std::getenv("VONTERAX_SOURCE_DIR");
    return Dir ? Dir : ".";
}

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout)
{
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= Deadline)
            return Condition();
        PumpTestEvents(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WriteFile(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Bytes;
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

} // namespace TestUtil
