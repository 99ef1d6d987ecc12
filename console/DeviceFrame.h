#pragma once

// The device's status frames: cutting the byte stream into frames and decoding the current byte.

#include <array>
#include <cstddef>
#include <string>

namespace DeviceFrame {

// The device's status frame: "7X", mode/range/polarity/display/limit, keys/stop/tick/BIOS,
// current code, set minutes.
inline constexpr int Size = 6;
typedef std::array<unsigned char, Size> TFrame;

// Cuts a byte stream into frames: bytes before the sync characters "7X" are dropped and a
// partial frame waits for the bytes that complete it (a port often splits a frame in two).
class TAssembler
{
public:
    void Append(const char* Bytes, int Count);
    // Takes the next complete frame out; false when none is complete yet.
    bool TakeFrame(TFrame& Frame);
    void Clear();
    // Bytes kept for a frame not yet complete.
    int Pending() const { return static_cast<int>(FBuffer.size() - FStart); }

private:
    void SkipToSync();

    std::string FBuffer;
    std::size_t FStart = 0; // bytes before it are taken
};

// Current in 0.01 mA of a current byte: codes below 0x80 count whole milliamperes, the others
// the fine coding (n = (code - 0x80) x 2: 10 x (n div 3) + 3 x (n mod 3)).
int DecodeCurrent(unsigned char Code);
// Whether the current of Code lies within its coding's limit: 62.00 mA whole, 6.20 mA fine.
bool CurrentInRange(unsigned char Code);

} // namespace DeviceFrame
