// fuzz-links: platform
// Random bytes from a client of the single-instance socket, in deliveries of any size: the
// frame reader must agree with a plain decoding of the whole stream and never read past the
// frame or take one longer than the limit.
//
// Input: the first byte sets the size of every delivery (0 means 1).

#include "platform/InstanceLock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const std::size_t Piece = Data[0] == 0 ? 1 : Data[0];
    const std::string Stream(reinterpret_cast<const char*>(Data + 1), Size - 1);

    TCommandLineFrameReader Reader;
    std::size_t Used = 0;
    while (Used < Stream.size() && Reader.State() == TCommandLineFrameReader::frNeedMore) {
        const std::size_t Count = std::min(Piece, Stream.size() - Used);
        const std::size_t Took = Reader.Feed(Stream.data() + Used, Count);
        if (Took == 0 || Took > Count)
            std::abort();
        Used += Took;
    }

    TCommandLineFrameReader::TState Expected = TCommandLineFrameReader::frNeedMore;
    std::uint32_t Length = 0;
    if (Stream.size() >= 4) {
        for (int i = 3; i >= 0; --i)
            Length = Length << 8 | static_cast<unsigned char>(Stream[static_cast<std::size_t>(i)]);
        if (Length > TCommandLineFrameReader::MaxLength)
            Expected = TCommandLineFrameReader::frBad;
        else if (Stream.size() - 4 >= Length)
            Expected = TCommandLineFrameReader::frComplete;
    }
    if (Reader.State() != Expected)
        std::abort();
    if (Expected == TCommandLineFrameReader::frComplete &&
        (Used != 4 + Length || Reader.Text() != Stream.substr(4, Length)))
        std::abort();
    if (Expected == TCommandLineFrameReader::frBad && Used != 4)
        std::abort();
    return 0;
}
