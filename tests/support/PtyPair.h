#pragma once

#include "platform/Serial.h"

#include <chrono>
#include <string>

namespace TestUtil {

// A pseudo-terminal pair: the port under test opens the slave by its path, the test plays the
// device on the master.
class TPtyPair
{
public:
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    const std::string& Path() const { return FPath; }
    // Writes Bytes to the port side whole (a failed or short write fails the test).
    void Send(const std::string& Bytes);
    // What the port side sent within Wait (echo would show here).
    std::string Received(std::chrono::milliseconds Wait);
    // The device goes away: the port sees a hang-up.
    void CloseMaster();
    // The terminal's settings, read through a second descriptor as any other program would.
    TLineAttrs LineAttrs() const;

private:
    int FMaster = -1;
    std::string FPath;
};

// Every byte value once, 0 to 255: what a transparent line must carry unchanged.
std::string AllBytes();

} // namespace TestUtil
