// fuzz-links: platform
// Any bytes as RTF: reading must not fail, and an accepted document survives writing and
// reading back unchanged, with the second writing equal to the first.

#include "platform/Rtf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TRtfDocument Document;
    if (!ReadRtf(Bytes, Document))
        return 0;

    const std::string Written = WriteRtf(Document);
    TRtfDocument Again;
    if (!ReadRtf(Written, Again) || !(Again == Document) || WriteRtf(Again) != Written)
        std::abort();
    return 0;
}
