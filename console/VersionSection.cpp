// The program's version information in the section the version reader looks for. Linked into
// the program and its test programs (not into the console library: it must sit in the
// executable file itself). The numbers come from the build.

#include "platform/VersionInfo.h"

#include <iterator>

namespace {

constexpr TVersionString Strings[] = {
    {"FileDescription", "Vonterax-3"},
    {"FileVersion", VONTERAX_VERSION},
    {"InternalName", "vonterax"},
    {"OriginalFilename", "vonterax"},
    {"ProductName", "Vonterax"},
    {"ProductVersion", VONTERAX_VERSION},
};

constexpr TVersionBlockSpec Spec{
    {VONTERAX_VERSION_MAJOR, VONTERAX_VERSION_MINOR, VONTERAX_VERSION_PATCH,
     VONTERAX_VERSION_TWEAK},
    {VONTERAX_VERSION_MAJOR, VONTERAX_VERSION_MINOR, VONTERAX_VERSION_PATCH,
     VONTERAX_VERSION_TWEAK},
    0x0415, 0x04E2, Strings, std::size(Strings)};

struct TSection
{
    unsigned char Bytes[VersionBlockSize(Spec)];
};

constexpr TSection MakeSection()
{
    TSection Section{};
    WriteVersionBlock(Spec, Section.Bytes);
    return Section;
}

[[gnu::section(".vonterax_version"), gnu::used]] const TSection VersionSection = MakeSection();

} // namespace
