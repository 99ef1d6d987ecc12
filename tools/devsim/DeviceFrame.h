#pragma once

// The treatment device's 6-byte status frame, as the simulator sends it. Header-only so that a
// test can check it against hand-built frames without linking the tool.

#include <array>
#include <cstdint>
#include <cstdlib>

namespace Devsim {

// How the current byte is coded: whole milliamperes (codes below 0x80) or the fine coding
// (0x80 and above, steps of about 0.067 mA). Auto picks fine in the 6 mA range.
enum class TCoding { Auto, Fine, Whole };

struct TDeviceState
{
    int Mode = 1;             // 1 NF, 2 O, 3 SVU, 4 S, 5 PS; 0, 6, 7 no mode
    bool HighRange = false;   // 60 mA range
    bool Reverse = false;     // reverse polarity
    bool ShowCurrent = true;  // the big display shows the current (else the time)
    bool Limit = false;       // current at its maximum
    bool MinusToggle = false; // flips on every press of "-"
    bool PlusToggle = false;  // flips on every press of "+"
    bool Stop = false;
    bool Tick = false;        // flips every second of the device's clock
    int Bios = 0;             // 0..7
    uint8_t CurrentCode = 0x80;
    uint8_t SetMinutes = 0;   // 0 = no time set
};

// Current in 0.01 mA of a current byte.
inline int DecodeCurrent(uint8_t Code)
{
    if (Code < 0x80)
        return Code * 100;
    const int Steps = (Code - 0x80) * 2;
    return 10 * (Steps / 3) + 3 * (Steps % 3);
}

// The fine code nearest to Current (0.01 mA).
inline uint8_t FineCode(int Current)
{
    int Best = 0x80;
    for (int Code = 0x80; Code <= 0xFF; ++Code)
        if (std::abs(DecodeCurrent(static_cast<uint8_t>(Code)) - Current) <
            std::abs(DecodeCurrent(static_cast<uint8_t>(Best)) - Current))
            Best = Code;
    return static_cast<uint8_t>(Best);
}

// The whole-milliampere code nearest to Current (0.01 mA).
inline uint8_t WholeCode(int Current)
{
    const int Code = (Current < 0 ? 0 : Current + 50) / 100;
    return static_cast<uint8_t>(Code > 0x7F ? 0x7F : Code);
}

inline uint8_t EncodeCurrent(int Current, bool HighRange, TCoding Coding)
{
    const bool Fine = Coding == TCoding::Fine || (Coding == TCoding::Auto && !HighRange);
    return Fine ? FineCode(Current) : WholeCode(Current);
}

inline std::array<uint8_t, 6> EncodeFrame(const TDeviceState& State)
{
    const uint8_t Byte2 = static_cast<uint8_t>((State.Mode & 7) | (State.HighRange ? 0x08 : 0) |
                                               (State.Reverse ? 0x10 : 0) |
                                               (State.ShowCurrent ? 0x20 : 0) |
                                               (State.Limit ? 0x40 : 0));
    const uint8_t Byte3 = static_cast<uint8_t>((State.MinusToggle ? 0x01 : 0) |
                                               (State.PlusToggle ? 0x02 : 0) |
                                               (State.Stop ? 0x04 : 0) | (State.Tick ? 0x08 : 0) |
                                               ((State.Bios & 7) << 5));
    return {0x37, 0x58, Byte2, Byte3, State.CurrentCode, State.SetMinutes};
}

} // namespace Devsim
