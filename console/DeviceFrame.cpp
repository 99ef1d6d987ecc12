/*
 * Buffers the port's bytes and cuts them into fixed-size frames, each starting at the sync text
 * "7X". It also decodes the frame's current byte. `Append` adds bytes, and `TakeFrame` repeatedly
 * resyncs and copies out one frame. `FStart` marks how far the buffer has been consumed, and
 * `Append` compacts the buffer before it grows.
 */
#include "console/DeviceFrame.h"

#include <algorithm>

namespace DeviceFrame {

void TAssembler::Append(const char* Bytes, int Count)
{
    // Bytes already taken are dropped here, so the buffer holds only unread data.
    if (FStart > 0) {
        FBuffer.erase(0, FStart);
        FStart = 0;
    }
    if (Count > 0)
        FBuffer.append(Bytes, static_cast<std::size_t>(Count));
}

bool TAssembler::TakeFrame(TFrame& Frame)
{
    SkipToSync();
    // After resyncing, `FStart` sits on "7X" or near the end, and a short remainder stays for the
    // next Append.
    if (FBuffer.size() - FStart < Frame.size())
        return false;
    std::copy_n(FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart), Frame.size(),
                Frame.begin());
    FStart += Frame.size();
    return true;
}

void TAssembler::Clear()
{
    FBuffer.clear();
    FStart = 0;
}

void TAssembler::SkipToSync()
{
    const std::size_t Sync = FBuffer.find("7X", FStart);
    if (Sync != std::string::npos) {
        FStart = Sync;
        return;
    }
    // A "7" at the very end may be the first half of the next sync.
    FStart = FBuffer.size();
    // For example, with "ab7" in the buffer, `FStart` becomes 2 and keeps the "7".
    if (FStart > 0 && FBuffer.back() == '7')
        --FStart;
}

int DecodeCurrent(unsigned char Code)
{
    if (Code < 0x80)
        return Code * 100;
    // For example, 0x85 gives Steps 10, which decodes to 10 x 3 + 3 x 1 = 33, that is 0.33 mA.
    // 0x10 gives 1600, that is 16.00 mA.
    const int Steps = (Code - 0x80) * 2;
    return 10 * (Steps / 3) + 3 * (Steps % 3);
}

bool CurrentInRange(unsigned char Code)
{
    // Whole codes pass up to 62 (6200). Fine codes pass up to 0xDD (Steps 186, giving 620); 0xFF
    // decodes to 846 and fails.
    return DecodeCurrent(Code) <= (Code < 0x80 ? 6200 : 620);
}

} // namespace DeviceFrame
