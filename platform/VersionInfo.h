#pragma once

// Version resources. ELF files have none, so the build writes a block in the Windows layout
// (VS_VERSIONINFO: the fixed file info, a string table per translation, the translation list)
// into an ELF section of the program, ".vonterax_version"; the three functions of the system's
// version library read it from any file. Every length and offset is checked: a file without
// the section, or with a block that does not hold together, has no version information.
//
// The block is made by a constexpr writer, so that the program can carry it as initialised
// data and tests can make fixture blocks with the same code.

#include "platform/System.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

typedef std::uint32_t DWORD;
typedef unsigned UINT;

inline constexpr const char* VersionSectionName = ".vonterax_version";

// VS_FIXEDFILEINFO.
struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The size of the version information of FileName (0 when it has none). Handle is set to 0.
DWORD GetFileVersionInfoSize(const AnsiString& FileName, DWORD* Handle);
// Copies at most Len bytes of the block into Data; false when the file has none.
bool GetFileVersionInfo(const AnsiString& FileName, DWORD Handle, DWORD Len, void* Data);
// Looks up SubBlock in a block of Size bytes: "\" gives the fixed info (Len = its bytes),
// "\VarFileInfo\Translation" the translations (bytes), "\StringFileInfo\<lang><cp>\<name>" a
// string value as UTF-16 (Len = its characters without the terminator). Keys compare without
// regard to case. False when there is no such entry or the block does not hold together.
bool VerQueryValue(const void* Block, std::size_t Size, const AnsiString& SubBlock,
                   const void** Buffer, UINT* Len);

// Finds a section of an ELF file (32 or 64 bits, little-endian) that ReadAt reads from (offset,
// count, destination; false when it cannot); FileSize bounds every offset. False when the file
// is no such ELF file or has no section of that name with contents.
typedef std::function<bool(std::uint64_t Offset, std::size_t Count, void* Out)> TReadAt;
bool FindElfSection(const TReadAt& ReadAt, std::uint64_t FileSize, std::string_view Name,
                    std::uint64_t& Offset, std::uint64_t& Size);

// ---- The writer ---------------------------------------------------------------------------------

struct TVersionString
{
    const char* Name;
    const char* Value; // UTF-8
};

// What a version block holds. Versions are the four words major, minor, release, build.
struct TVersionBlockSpec
{
    std::array<std::uint16_t, 4> FileVersion{};
    std::array<std::uint16_t, 4> ProductVersion{};
    std::uint16_t Language = 0x0415;
    std::uint16_t CodePage = 0x04E2;
    const TVersionString* Strings = nullptr;
    std::size_t StringCount = 0;
};

namespace VersionBlockDetail {

// Writes into Out when given, else only counts; Pos is the byte position.
struct TEmitter
{
    unsigned char* Out = nullptr;
    std::size_t Pos = 0;

    constexpr void Byte(unsigned Value)
    {
        if (Out)
            Out[Pos] = static_cast<unsigned char>(Value);
        ++Pos;
    }
    constexpr void Word(unsigned Value)
    {
        Byte(Value & 0xFF);
        Byte((Value >> 8) & 0xFF);
    }
    constexpr void Dword(std::uint32_t Value)
    {
        Word(Value & 0xFFFF);
        Word(Value >> 16);
    }
    constexpr void Align()
    {
        while (Pos % 4 != 0)
            Byte(0);
    }
    constexpr void PatchWord(std::size_t At, unsigned Value)
    {
        if (Out) {
            Out[At] = static_cast<unsigned char>(Value & 0xFF);
            Out[At + 1] = static_cast<unsigned char>((Value >> 8) & 0xFF);
        }
    }
};

// UTF-8 to UTF-16 units (surrogate pairs for the astral planes); returns the unit count.
constexpr std::size_t Utf16(TEmitter& E, const char* Text)
{
    std::size_t Units = 0;
    for (std::size_t I = 0; Text[I] != 0;) {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        char32_t Ch = Lead;
        int More = 0;
        if (Lead >= 0xF0) { Ch = Lead & 0x07; More = 3; }
        else if (Lead >= 0xE0) { Ch = Lead & 0x0F; More = 2; }
        else if (Lead >= 0xC0) { Ch = Lead & 0x1F; More = 1; }
        ++I;
        for (; More > 0 && Text[I] != 0; --More, ++I)
            Ch = (Ch << 6) | (static_cast<unsigned char>(Text[I]) & 0x3F);
        if (Ch >= 0x10000) {
            E.Word(0xD800 + ((Ch - 0x10000) >> 10));
            E.Word(0xDC00 + ((Ch - 0x10000) & 0x3FF));
            Units += 2;
        } else {
            E.Word(static_cast<unsigned>(Ch));
            ++Units;
        }
    }
    E.Word(0);
    return Units + 1;
}

// A node header; returns where its length goes.
constexpr std::size_t BeginNode(TEmitter& E, unsigned ValueLength, unsigned Type, const char* Key)
{
    const std::size_t Start = E.Pos;
    E.Word(0);
    E.Word(ValueLength);
    E.Word(Type);
    Utf16(E, Key);
    E.Align();
    return Start;
}

constexpr void EndNode(TEmitter& E, std::size_t Start)
{
    E.PatchWord(Start, static_cast<unsigned>(E.Pos - Start));
}

constexpr char HexDigit(unsigned Value)
{
    return static_cast<char>(Value < 10 ? '0' + Value : 'A' + Value - 10);
}

constexpr void Emit(TEmitter& E, const TVersionBlockSpec& Spec)
{
    const auto Ms = [](const std::array<std::uint16_t, 4>& V) {
        return (std::uint32_t(V[0]) << 16) | V[1];
    };
    const auto Ls = [](const std::array<std::uint16_t, 4>& V) {
        return (std::uint32_t(V[2]) << 16) | V[3];
    };
    const std::size_t Root = BeginNode(E, sizeof(VS_FIXEDFILEINFO), 0, "VS_VERSION_INFO");
    const DWORD Fixed[13] = {0xFEEF04BD, 0x00010000, Ms(Spec.FileVersion), Ls(Spec.FileVersion),
                             Ms(Spec.ProductVersion), Ls(Spec.ProductVersion), 0x3F, 0,
                             0x00040004, 0x00000001, 0, 0, 0};
    for (const DWORD Value : Fixed)
        E.Dword(Value);
    E.Align();

    const std::size_t StringInfo = BeginNode(E, 0, 1, "StringFileInfo");
    char TableKey[9] = {};
    const std::uint32_t Translation = (std::uint32_t(Spec.Language) << 16) | Spec.CodePage;
    for (int Digit = 0; Digit < 8; ++Digit)
        TableKey[Digit] = HexDigit((Translation >> (28 - 4 * Digit)) & 0xF);
    const std::size_t Table = BeginNode(E, 0, 1, TableKey);
    for (std::size_t Index = 0; Index < Spec.StringCount; ++Index) {
        const TVersionString& S = Spec.Strings[Index];
        const std::size_t Entry = BeginNode(E, 0, 1, S.Name);
        const std::size_t Units = Utf16(E, S.Value);
        E.PatchWord(Entry + 2, static_cast<unsigned>(Units));
        E.Align();
        EndNode(E, Entry);
    }
    EndNode(E, Table);
    EndNode(E, StringInfo);

    const std::size_t VarInfo = BeginNode(E, 0, 1, "VarFileInfo");
    const std::size_t Var = BeginNode(E, 4, 0, "Translation");
    E.Word(Spec.Language);
    E.Word(Spec.CodePage);
    EndNode(E, Var);
    EndNode(E, VarInfo);
    EndNode(E, Root);
}

} // namespace VersionBlockDetail

constexpr std::size_t VersionBlockSize(const TVersionBlockSpec& Spec)
{
    VersionBlockDetail::TEmitter Counter;
    VersionBlockDetail::Emit(Counter, Spec);
    return Counter.Pos;
}

constexpr void WriteVersionBlock(const TVersionBlockSpec& Spec, unsigned char* Out)
{
    VersionBlockDetail::TEmitter Writer{Out, 0};
    VersionBlockDetail::Emit(Writer, Spec);
}

// The block as bytes (fixtures, tools).
std::string MakeVersionBlock(const TVersionBlockSpec& Spec);
