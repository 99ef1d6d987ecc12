/*
 * Checks reading version information from a block stored in a named ELF section. Helpers build a
 * minimal 64-bit ELF image around a block produced by MakeVersionBlock, and the tests read it back
 * through TVersionInfo. They cover fixed and string versions, translation, language and code page,
 * and what every unreadable or truncated input returns. Lower-level checks cover version strings,
 * VerQueryValue on cut blocks, and objects built by the system toolchain.
 */
#include "kx/Kxverinf.h"

#include "platform/SysUtils.h"
#include "platform/VersionInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

using namespace Kxverinf;
using TestUtil::ReadFile;
using TestUtil::WriteFile;

namespace {

// Writes the Bytes lowest bytes of Value little-endian; for example, Value 0x0102 with Bytes 2
// gives 0x02 and then 0x01.
void Put(std::string& Out, std::size_t At, std::uint64_t Value, int Bytes)
{
    for (int I = 0; I < Bytes; ++I)
        Out[At + std::size_t(I)] = char((Value >> (8 * I)) & 0xFF);
}

// A small 64-bit ELF file: header, the section's bytes, the name table, three section headers.
std::string ElfWithSection(const std::string& SectionName, const std::string& Contents)
{
    // The name table starts with the empty name at offset 0, then the section's name at offset 1,
    // then ".shstrtab" at SectionName.size() + 2. For a five-character name that is offset 7,
    // which matches what section 2 is given below.
    const std::string Names = std::string("\0", 1) + SectionName + '\0' + ".shstrtab" + '\0';
    const std::size_t DataAt = 64;
    const std::size_t NamesAt = DataAt + Contents.size();
    // Rounds the section header table up to a multiple of 8; for example, names ending at 77 put
    // the table at 80.
    const std::size_t TableAt = (NamesAt + Names.size() + 7) & ~std::size_t(7);
    // Room for three 64-bit section headers. Entry 0 is left all zero, as ELF requires of its null
    // section.
    std::string Elf(TableAt + 3 * 64, '\0');
    std::memcpy(Elf.data(), "\x7F" "ELF\x02\x01\x01", 7);
    Put(Elf, 0x10, 1, 2);           // relocatable
    Put(Elf, 0x12, 62, 2);          // x86-64
    Put(Elf, 0x14, 1, 4);
    // ELF64 header fields: the offset of the section header table, the header and entry sizes of
    // 64, three entries, and index 2 for the section that holds the names.
    Put(Elf, 0x28, TableAt, 8);
    Put(Elf, 0x34, 64, 2);
    Put(Elf, 0x3A, 64, 2);
    Put(Elf, 0x3C, 3, 2);
    Put(Elf, 0x3E, 2, 2);
    Elf.replace(DataAt, Contents.size(), Contents);
    Elf.replace(NamesAt, Names.size(), Names);
    const auto Section = [&](int Index, std::uint32_t Name, std::uint32_t Type, std::size_t At,
                             std::size_t Size) {
        const std::size_t Entry = TableAt + std::size_t(Index) * 64;
        Put(Elf, Entry, Name, 4);
        Put(Elf, Entry + 4, Type, 4);
        Put(Elf, Entry + 0x18, At, 8);
        Put(Elf, Entry + 0x20, Size, 8);
    };
    // Section 1 holds the contents as plain data (type 1), and section 2 is the string table (type
    // 3) holding the names.
    Section(1, 1, 1, DataAt, Contents.size());
    Section(2, std::uint32_t(SectionName.size() + 2), 3, NamesAt, Names.size());
    return Elf;
}

std::string FixtureBlock(std::uint16_t Language, std::uint16_t CodePage, bool WithFileVersion)
{
    static const TVersionString All[] = {{"CompanyName", "Przychodnia Łódź"},
                                         {"FileVersion", "9.8.7.6"}};
    TVersionBlockSpec Spec;
    Spec.FileVersion = {1, 2, 3, 4};
    Spec.ProductVersion = {5, 6, 7, 8};
    Spec.Language = Language;
    Spec.CodePage = CodePage;
    Spec.Strings = All;
    Spec.StringCount = WithFileVersion ? 2 : 1;
    return MakeVersionBlock(Spec);
}

} // namespace

TEST(TVersionInfo, ReadsAFixtureBlock)
{
    WriteFile("app", ElfWithSection(VersionSectionName, FixtureBlock(0x0415, 0x04E2, false)));

    const TVersionInfo Info("app");

    ASSERT_TRUE(Info.Valid());
    // Without a FileVersion string, the fixed file version is formatted instead.
    EXPECT_EQ(Info.FileVersion(), "1.2.3.4");     // no string: the fixed version
    EXPECT_EQ(Info.ProductVersion(), "5.6.7.8");
    EXPECT_EQ(Info.TranslationString(), "041504E2");
    EXPECT_EQ(Info.VersionLanguage(), vlPolish);
    EXPECT_EQ(Info.VersionCharSet(), vcsEasternEuropean);
    EXPECT_EQ(Info.CompanyName(), "Przychodnia Łódź");
    EXPECT_EQ(Info.Comments(), "");
    // The major and minor parts of the fixed file version are packed as 1 << 16 | 2.
    EXPECT_EQ(Info.VersionNum(), 0x00010002u);
    ASSERT_NE(Info.FixedFileInfo(), nullptr);
    EXPECT_EQ(Info.FixedFileInfo()->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(Info.FileLongVersion().Release, 3);
    EXPECT_NE(Info.VerFileDate(), 0.0);
    // A number one above the file's own is accepted and the file's own number is refused, so equal
    // numbers do not pass.
    EXPECT_TRUE(OkToWriteModule("app", 0x00010003));
    EXPECT_FALSE(OkToWriteModule("app", 0x00010002));

    // 1250 is 0x04E2, the same code page as the first file, so the character set matches. The
    // 0x0499 language has no known value and gives vlUnknown.
    WriteFile("app2", ElfWithSection(VersionSectionName, FixtureBlock(0x0499, 1250, true)));
    TVersionInfo Other("app2");
    EXPECT_EQ(Other.FileVersion(), "9.8.7.6");
    EXPECT_EQ(Other.VersionLanguage(), vlUnknown);
    EXPECT_EQ(Other.VersionCharSet(), vcsEasternEuropean);

    // SetFileName rereads the information from the new file.
    Other.SetFileName("app");
    EXPECT_EQ(Other.FileVersion(), "1.2.3.4");
}

TEST(TVersionInfo, FilesWithoutABlockAreNotValid)
{
    WriteFile("text.txt", "Vonterax 3.0.0.9\n");
    const std::string Self = ReadFile("/proc/self/exe");
    // Half of the test program itself is valid ELF at the start but lacks its section table.
    WriteFile("truncated", Self.substr(0, Self.size() / 2)); // the section table is at the end
    WriteFile("other", ElfWithSection(".data", FixtureBlock(0x0415, 0x04E2, true)));
    std::string Broken = FixtureBlock(0x0415, 0x04E2, true);
    // Changing the first byte of the block makes its root length larger than the section.
    Broken[0] = char(0xFF); // the root claims more than the section holds
    WriteFile("broken", ElfWithSection(VersionSectionName, Broken));

    // Every input that is unreadable, wrongly named, damaged, missing or a directory gives empty
    // text, null pointers and zeros rather than an error.
    for (const char* Name : {"text.txt", "truncated", "other", "broken", "missing", "."}) {
        SCOPED_TRACE(Name);
        const TVersionInfo Info(Name);
        EXPECT_FALSE(Info.Valid());
        EXPECT_EQ(Info.FileVersion(), "");
        EXPECT_EQ(Info.FixedFileInfo(), nullptr);
        EXPECT_EQ(Info.Translation(), nullptr);
        EXPECT_EQ(Info.VersionNum(), 0u);
        EXPECT_EQ(Info.VersionLanguage(), vlUnknown);
        EXPECT_EQ(Info.VersionCharSet(), vcsUnknown);
    }
}

TEST(TVersionInfo, TheBuildWritesTheProjectVersionIntoThisProgram)
{
    // AppVerInfo reads the running program itself, so the expected version and translation are
    // those put in by the build.
    const std::unique_ptr<TVersionInfo> Info = AppVerInfo();
    ASSERT_TRUE(Info->Valid());
    EXPECT_EQ(Info->FileVersion(), "3.0.0.9");
    EXPECT_EQ(Info->TranslationString(), "041504E2");
    EXPECT_EQ(LongVersionToString(Info->FileLongVersion()), "3.0.0.9");
}

TEST(Kxverinf, StringToLongVersion)
{
    struct TRow { const char* Text; const char* Expected; };
    const TRow Rows[] = {{"1.2.3.4", "1.2.3.4"}, {"1,2,3,4", "1.2.3.4"}, {"1.2", "1.2.2.2"},
                         {"", "0.0.0.0"}, {"7", "7.7.7.7"}, {"1..3.4", "1.0.3.4"},
                         {"3.0.0.9", "3.0.0.9"}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(LongVersionToString(StringToLongVersion(Row.Text)), Row.Expected);
    }
    EXPECT_THROW(StringToLongVersion("1.x"), EConvertError);
}

TEST(VerQueryValue, RefusesBlocksThatDoNotHoldTogether)
{
    const std::string Block = FixtureBlock(0x0415, 0x04E2, true);
    const void* Value = nullptr;
    UINT Len = 0;
    ASSERT_TRUE(VerQueryValue(Block.data(), Block.size(), "\\StringFileInfo\\041504e2\\FileVersion",
                              &Value, &Len));
    EXPECT_EQ(Len, 7u);
    // Every cut of the block is refused or still answers inside the cut.
    for (std::size_t Cut = 0; Cut < Block.size(); ++Cut) {
        SCOPED_TRACE(Cut);
        // For every shorter size of the same block, a lookup either fails or returns a value that
        // ends inside the given size.
        if (VerQueryValue(Block.data(), Cut, "\\VarFileInfo\\Translation", &Value, &Len)) {
            EXPECT_LE(static_cast<const char*>(Value) + Len, Block.data() + Cut);
        }
    }
    // No string table exists for that language and code page pair, so the lookup fails.
    EXPECT_FALSE(VerQueryValue(Block.data(), Block.size(), "\\StringFileInfo\\04150000\\x",
                               &Value, &Len));
}

// Objects made by the system's own compiler and objcopy, 64 and 32 bits (the fuzz seeds).
TEST(TVersionInfo, ReadsTheSectionFromToolchainObjects)
{
    const std::string Corpus = TestUtil::SourceDir() + "/tests/fuzz/corpus/VersionInfo/";
    // Both 64-bit and 32-bit objects carry the same block, and the truncated one is refused.
    for (const char* Name : {"elf64-with-block", "elf32-with-block"}) {
        SCOPED_TRACE(Name);
        const TVersionInfo Info((Corpus + Name).c_str());
        EXPECT_TRUE(Info.Valid());
        EXPECT_EQ(Info.FileVersion(), "3.0.0.9");
    }
    EXPECT_FALSE(TVersionInfo((Corpus + "elf64-truncated").c_str()).Valid());
}
