/*
 * Reads a file's version resource into a buffer once per file name and answers questions about it.
 * ReadVersionInfo fills FBuffer and sets FValid, and every lookup goes through Query, which fails
 * while FValid is false. Translation supplies the first language and code-page pair, which picks
 * the enum values and builds the path for string values; those strings come back as UTF-16 and are
 * converted to UTF-8. Free helpers turn a TLongVersion into dotted text and back, and compare a
 * module's version with a new one.
 */
#include "kx/Kxverinf.h"

#include "kx/FileUtil.h"
#include "platform/SysUtils.h"

#include <cstring>

namespace {

// The table is indexed by TVersionLanguage: the position of a match is the enum value, and the
// static_assert ties the table's length to vlUnknown.
constexpr Word LanguageIds[] = {
    0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408, 0x0409, 0x040A, 0x040B,
    0x040C, 0x040D, 0x040E, 0x040F, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416,
    0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421,
    0x0804, 0x0807, 0x0809, 0x080A, 0x080C, 0x0810, 0x0813, 0x0814, 0x0816, 0x081A, 0x0C0C,
    0x100C};
static_assert(std::size(LanguageIds) == vlUnknown);

// The table is indexed by TVersionCharSet in the same way, with its length tied to vcsUnknown.
constexpr Word CodePages[] = {0, 932, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254, 1255, 1256};
static_assert(std::size(CodePages) == vcsUnknown);

// For example, Ms 0x00020005 and Ls 0x00030007 give Major 2, Minor 5, Release 3 and Build 7.
TLongVersion FromPair(DWORD Ms, DWORD Ls)
{
    TLongVersion Version;
    Version.Minor = Word(Ms & 0xFFFF);
    Version.Major = Word(Ms >> 16);
    Version.Build = Word(Ls & 0xFFFF);
    Version.Release = Word(Ls >> 16);
    return Version;
}

// Units counts 16-bit units, read little-endian. A high surrogate followed by a low one is
// combined, so D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The first NUL ends the
// text.
AnsiString FromUtf16(const void* Buffer, UINT Units)
{
    const auto* Bytes = static_cast<const unsigned char*>(Buffer);
    std::string Out;
    for (UINT I = 0; I < Units; ++I) {
        char32_t Ch = char32_t(Bytes[2 * I] | (Bytes[2 * I + 1] << 8));
        if (Ch >= 0xD800 && Ch < 0xDC00 && I + 1 < Units) {
            const char32_t Low = char32_t(Bytes[2 * I + 2] | (Bytes[2 * I + 3] << 8));
            if (Low >= 0xDC00 && Low < 0xE000) {
                Ch = 0x10000 + ((Ch - 0xD800) << 10) + (Low - 0xDC00);
                ++I;
            }
        }
        if (Ch == 0)
            break;
        AppendUtf8(Out, Ch);
    }
    return AnsiString(std::move(Out));
}

} // namespace

TVersionInfo::TVersionInfo(const AnsiString& AFileName) : FFileName(AFileName)
{
    ReadVersionInfo();
}

void TVersionInfo::SetFileName(const AnsiString& Value)
{
    FBuffer.clear();
    FFileName = Value;
    ReadVersionInfo();
}

// FValid is cleared first, so a file with no version resource, where the size is 0, leaves every
// query failing.
void TVersionInfo::ReadVersionInfo()
{
    FValid = false;
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSize(FFileName, &Handle);
    if (Size == 0)
        return;
    FBuffer.assign(Size, '\0');
    FValid = GetFileVersionInfo(FFileName, Handle, Size, FBuffer.data());
}

bool TVersionInfo::Query(const AnsiString& Path, const void*& Buffer, UINT& Len) const
{
    return FValid && VerQueryValue(FBuffer.data(), FBuffer.size(), Path, &Buffer, &Len);
}

// Only the first DWORD of the translation table is used: its low word is the language id and its
// high word the code page.
const DWORD* TVersionInfo::Translation() const
{
    const void* Buffer = nullptr;
    UINT Len = 0;
    if (!Query("\\VarFileInfo\\Translation", Buffer, Len) || Len < sizeof(DWORD))
        return nullptr;
    return static_cast<const DWORD*>(Buffer);
}

AnsiString TVersionInfo::TranslationString() const
{
    const DWORD* Value = Translation();
    if (!Value)
        return "";
    // For example, 0x12340056 gives "0056" followed by "1234".
    return IntToHex(int(*Value & 0xFFFF), 4) + IntToHex(int(*Value >> 16), 4);
}

TVersionLanguage TVersionInfo::VersionLanguage() const
{
    const DWORD* Value = Translation();
    if (Value) {
        for (int Index = 0; Index < vlUnknown; ++Index) {
            if (LanguageIds[Index] == (*Value & 0xFFFF))
                return TVersionLanguage(Index);
        }
    }
    return vlUnknown;
}

TVersionCharSet TVersionInfo::VersionCharSet() const
{
    const DWORD* Value = Translation();
    if (Value) {
        for (int Index = 0; Index < vcsUnknown; ++Index) {
            if (CodePages[Index] == (*Value >> 16))
                return TVersionCharSet(Index);
        }
    }
    return vcsUnknown;
}

const VS_FIXEDFILEINFO* TVersionInfo::FixedFileInfo() const
{
    const void* Buffer = nullptr;
    UINT Len = 0;
    if (!Query("\\", Buffer, Len) || Len < sizeof(VS_FIXEDFILEINFO))
        return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(Buffer);
}

TLongVersion TVersionInfo::FileLongVersion() const
{
    const VS_FIXEDFILEINFO* Info = FixedFileInfo();
    return Info ? FromPair(Info->dwFileVersionMS, Info->dwFileVersionLS) : TLongVersion();
}

TLongVersion TVersionInfo::ProductLongVersion() const
{
    const VS_FIXEDFILEINFO* Info = FixedFileInfo();
    return Info ? FromPair(Info->dwProductVersionMS, Info->dwProductVersionLS) : TLongVersion();
}

// Only the high DWORD is returned, so callers such as OkToWriteModule compare Major and Minor
// only.
DWORD TVersionInfo::VersionNum() const
{
    const VS_FIXEDFILEINFO* Info = FixedFileInfo();
    return Info ? Info->dwFileVersionMS : 0;
}

TDateTime TVersionInfo::VerFileDate() const
{
    return FileExists(FFileName) ? FileUtil::FileDateTime(FFileName) : 0;
}

// The path uses the first translation, for example "\StringFileInfo\00561234\FileVersion".
AnsiString TVersionInfo::GetVerValue(const AnsiString& Name) const
{
    if (!FValid)
        return "";
    const void* Buffer = nullptr;
    UINT Len = 0;
    if (!Query("\\StringFileInfo\\" + TranslationString() + "\\" + Name, Buffer, Len))
        return "";
    return FromUtf16(Buffer, Len);
}

// When the resource has no FileVersion string, the dotted form of the fixed numbers is returned
// instead.
AnsiString TVersionInfo::FileVersion() const
{
    const AnsiString Text = GetVerValue("FileVersion");
    if (Text.IsEmpty() && FValid)
        return Kxverinf::LongVersionToString(FileLongVersion());
    return Text;
}

AnsiString TVersionInfo::ProductVersion() const
{
    const AnsiString Text = GetVerValue("ProductVersion");
    if (Text.IsEmpty() && FValid)
        return Kxverinf::LongVersionToString(ProductLongVersion());
    return Text;
}

namespace Kxverinf {

AnsiString LongVersionToString(const TLongVersion& Version)
{
    return Format("%d.%d.%d.%d", {int(Version.Major), int(Version.Minor), int(Version.Release),
                                  int(Version.Build)});
}

TLongVersion StringToLongVersion(const AnsiString& Str)
{
    AnsiString Rest = Str;
    Word Parts[4] = {};
    for (Word& Part : Parts) {
        int At = Rest.Pos(".");
        if (At == 0)
            At = Rest.Pos(",");
        AnsiString Text = Rest;
        if (At > 0) {
            Text = Rest.SubString(1, At - 1);
            Rest = Rest.SubString(At + 1, Rest.Length());
        }
        Part = Text.IsEmpty() ? 0 : Word(StrToInt(Text));
    }
    TLongVersion Version;
    Version.Major = Parts[0];
    Version.Minor = Parts[1];
    Version.Release = Parts[2];
    Version.Build = Parts[3];
    return Version;
}

AnsiString AppFileName()
{
    return ParamStr(0);
}

std::unique_ptr<TVersionInfo> AppVerInfo()
{
    return std::make_unique<TVersionInfo>(AppFileName());
}

// This returns true when the module has no readable version or its major and minor are below
// NewVer. For example, 0x00020005 against 0x00020006 gives true.
bool OkToWriteModule(const AnsiString& ModuleName, DWORD NewVer)
{
    const TVersionInfo Info(ModuleName);
    return !(Info.Valid() && Info.VersionNum() >= NewVer);
}

} // namespace Kxverinf
