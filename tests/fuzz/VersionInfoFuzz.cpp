// fuzz-links: platform
// The version reader on untrusted files: the ELF section finder over the whole input, then the
// block parser over the section found and over the input itself.

#include "platform/VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TReadAt ReadAt = [&](std::uint64_t Offset, std::size_t Count, void* Out) {
        if (Offset > Size || Count > Size - Offset)
            return false;
        std::memcpy(Out, Data + Offset, Count);
        return true;
    };
    static const char* const Paths[] = {"\\", "\\VarFileInfo\\Translation",
                                        "\\StringFileInfo\\041504E2\\FileVersion",
                                        "\\StringFileInfo", "\\\\x\\"};
    const auto Query = [](const std::uint8_t* Block, std::size_t BlockSize) {
        for (const char* Path : Paths) {
            const void* Value = nullptr;
            UINT Len = 0;
            if (VerQueryValue(Block, BlockSize, Path, &Value, &Len)) {
                // Touch the whole value: it must lie inside the block.
                volatile std::uint8_t Sum = 0;
                const auto* Bytes = static_cast<const std::uint8_t*>(Value);
                for (UINT I = 0; I < Len; ++I)
                    Sum = Sum + Bytes[I];
            }
        }
    };
    std::uint64_t Offset = 0;
    std::uint64_t SectionSize = 0;
    if (FindElfSection(ReadAt, Size, VersionSectionName, Offset, SectionSize))
        Query(Data + Offset, std::size_t(SectionSize));
    Query(Data, Size);
    return 0;
}
