#pragma once

// Reads a file's version information once and answers questions about it: the strings of the
// first translation, the fixed file and product versions, the translation's language and
// character set, and the file's date. A file without version information gives Valid false,
// empty strings, no fixed info, VersionNum 0 and vlUnknown / vcsUnknown; nothing is raised.

#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/VersionInfo.h"

#include <memory>
#include <string>

// Minor, major, build, release: the fixed info's (most, least significant) pair seen as words.
struct TLongVersion
{
    Word Minor = 0;
    Word Major = 0;
    Word Build = 0;
    Word Release = 0;
};

enum TVersionLanguage {
    vlArabic, vlBulgarian, vlCatalan, vlTraditionalChinese, vlCzech, vlDanish, vlGerman,
    vlGreek, vlUSEnglish, vlCastilianSpanish, vlFinnish, vlFrench, vlHebrew, vlHungarian,
    vlIcelandic, vlItalian, vlJapanese, vlKorean, vlDutch, vlNorwegianBokmel, vlPolish,
    vlBrazilianPortuguese, vlRhaetoRomanic, vlRomanian, vlRussian, vlCroatoSerbian, vlSlovak,
    vlAlbanian, vlSwedish, vlThai, vlTurkish, vlUrdu, vlBahasa, vlSimplifiedChinese,
    vlSwissGerman, vlUKEnglish, vlMexicanSpanish, vlBelgianFrench, vlSwissItalian,
    vlBelgianDutch, vlNorwegianNynorsk, vlPortuguese, vlSerboCroatian, vlCanadianFrench,
    vlSwissFrench, vlUnknown
};

enum TVersionCharSet {
    vcsASCII, vcsJapan, vcsKorea, vcsTaiwan, vcsUnicode, vcsEasternEuropean, vcsCyrillic,
    vcsMultilingual, vcsGreek, vcsTurkish, vcsHebrew, vcsArabic, vcsUnknown
};

class TVersionInfo : public TObject
{
public:
    explicit TVersionInfo(const AnsiString& AFileName);

    const AnsiString& FileName() const { return FFileName; }
    // Replaces the name and reads again.
    void SetFileName(const AnsiString& Value);
    bool Valid() const { return FValid; }

    // The first translation: low word language id, high word code page; null when none.
    const DWORD* Translation() const;
    // "041504E2" for Polish, code page 1250; "" when there is none.
    AnsiString TranslationString() const;
    TVersionLanguage VersionLanguage() const;
    TVersionCharSet VersionCharSet() const;
    // Null when not valid.
    const VS_FIXEDFILEINFO* FixedFileInfo() const;
    TLongVersion FileLongVersion() const;
    TLongVersion ProductLongVersion() const;
    // The file version's most significant double word, 0 when not valid.
    DWORD VersionNum() const;
    TDateTime VerFileDate() const;

    // The string value Name of the first translation, "" when absent or not valid.
    AnsiString GetVerValue(const AnsiString& Name) const;
    AnsiString Comments() const { return GetVerValue("Comments"); }
    AnsiString CompanyName() const { return GetVerValue("CompanyName"); }
    AnsiString FileDescription() const { return GetVerValue("FileDescription"); }
    // Falls back to the fixed file version ("1.2.3.4") when the string is empty.
    AnsiString FileVersion() const;
    AnsiString InternalName() const { return GetVerValue("InternalName"); }
    AnsiString LegalCopyright() const { return GetVerValue("LegalCopyright"); }
    AnsiString LegalTrademarks() const { return GetVerValue("LegalTrademarks"); }
    AnsiString OriginalFilename() const { return GetVerValue("OriginalFilename"); }
    AnsiString ProductVersion() const;
    AnsiString ProductName() const { return GetVerValue("ProductName"); }
    AnsiString SpecialBuild() const { return GetVerValue("SpecialBuild"); }
    AnsiString PrivateBuild() const { return GetVerValue("PrivateBuild"); }

private:
    void ReadVersionInfo();
    bool Query(const AnsiString& Path, const void*& Buffer, UINT& Len) const;

    AnsiString FFileName;
    bool FValid = false;
    std::string FBuffer;
};

namespace Kxverinf {

// "%d.%d.%d.%d" with major, minor, release, build.
AnsiString LongVersionToString(const TLongVersion& Version);
// "1.2.3.4" and "1,2,3,4" alike; fewer parts repeat the last one ("1.2" is 1.2.2.2); empty
// parts are 0; EConvertError for a part that is no number.
TLongVersion StringToLongVersion(const AnsiString& Str);
// The running program's file.
AnsiString AppFileName();
std::unique_ptr<TVersionInfo> AppVerInfo();
// False when the module has version information whose VersionNum is not below NewVer.
bool OkToWriteModule(const AnsiString& ModuleName, DWORD NewVer);

} // namespace Kxverinf
