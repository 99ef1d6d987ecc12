/*
 * Reads a version block out of a named ELF section of a file and looks values up in it.
 * ReadVersionBlock opens the file through TFile and lets FindElfSection find the section through
 * the section header table. It then reads the section's bytes, checks the root node with ReadRoot
 * and trims the block to the root's length. VerQueryValue walks a backslash-separated path from
 * the root through FindChild, which parses each sibling with ReadNode. Within checks every node
 * part against its parent's end. MakeVersionBlock turns the header's constexpr writer into a
 * string.
 */
#include "platform/VersionInfo.h"

#include "platform/SysUtils.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint16_t Le16(const unsigned char* P)
{
    // Builds the value from the bytes in little-endian order whatever the host order is: bytes
    // 0x34, 0x12 give 0x1234.
    return std::uint16_t(P[0] | (P[1] << 8));
}

std::uint32_t Le32(const unsigned char* P)
{
    return std::uint32_t(Le16(P)) | (std::uint32_t(Le16(P + 2)) << 16);
}

std::uint64_t Le64(const unsigned char* P)
{
    return std::uint64_t(Le32(P)) | (std::uint64_t(Le32(P + 4)) << 32);
}

// Offset + Count inside Limit, without overflow.
bool Within(std::uint64_t Offset, std::uint64_t Count, std::uint64_t Limit)
{
    // Offset is checked first so that Limit - Offset cannot wrap: Offset 10, Count 5, Limit 12
    // gives 5 <= 2, false.
    return Offset <= Limit && Count <= Limit - Offset;
}

// ---- The block --------------------------------------------------------------------------

// One node of a version block, its parts located and checked against its parent.
struct TNode
{
    std::size_t Start = 0;
    std::size_t End = 0;        // Start + wLength
    std::uint16_t ValueLength = 0;
    std::uint16_t Type = 0;
    std::u16string Key;
    // Value, ValueBytes and Children are byte offsets and counts inside the block. ValueBytes is
    // derived from ValueLength and Type.
    std::size_t Value = 0;      // offset of the value
    std::size_t ValueBytes = 0;
    std::size_t Children = 0;   // offset of the first child
};

constexpr std::size_t Aligned(std::size_t Offset)
{
    // Rounds up to a multiple of 4: 13 gives 16, 16 stays 16.
    return (Offset + 3) & ~std::size_t(3);
}

bool ReadNode(const unsigned char* Block, std::size_t Start, std::size_t Limit, TNode& Node)
{
    // The node header is three 16-bit words: length, value length and type.
    if (!Within(Start, 6, Limit))
        return false;
    const std::uint16_t Length = Le16(Block + Start);
    // A length below 6 is rejected. A zero-length node would set Child.End to its own start, so
    // FindChild would read the same node forever.
    if (Length < 6 || !Within(Start, Length, Limit))
        return false;
    Node.Start = Start;
    Node.End = Start + Length;
    Node.ValueLength = Le16(Block + Start + 2);
    Node.Type = Le16(Block + Start + 4);
    Node.Key.clear();
    std::size_t At = Start + 6;
    // The key is read one UTF-16 unit at a time up to its terminator. A key whose terminator lies
    // outside the node makes the node invalid.
    for (;;) {
        if (!Within(At, 2, Node.End))
            return false;
        const char16_t Unit = Le16(Block + At);
        At += 2;
        if (Unit == 0)
            break;
        Node.Key += Unit;
    }
    Node.Value = Aligned(At);
    // Text values count UTF-16 units; the fixed info and the translations count bytes.
    Node.ValueBytes = Node.Type == 1 ? std::size_t(Node.ValueLength) * 2 : Node.ValueLength;
    if (Node.ValueBytes == 0) {
        // Aligning past the key may step beyond End, so an empty value is clamped to End.
        Node.Value = std::min(Node.Value, Node.End);
        Node.Children = Node.Value;
        return true;
    }
    if (!Within(Node.Value, Node.ValueBytes, Node.End))
        return false;
    // Children start at the next 4-byte boundary after the value and never past the node's end.
    Node.Children = std::min(Aligned(Node.Value + Node.ValueBytes), Node.End);
    return true;
}

bool SameKey(const std::u16string& Key, std::string_view Name)
{
    if (Key.size() != Name.size())
        return false;
    for (std::size_t I = 0; I < Key.size(); ++I) {
        // Only ASCII units are upper-cased. Other units must match exactly, so "stringfileinfo"
        // matches "StringFileInfo".
        const char16_t A = Key[I] < 128 ? char16_t(std::toupper(int(Key[I]))) : Key[I];
        const char16_t B = char16_t(std::toupper(static_cast<unsigned char>(Name[I])));
        if (A != B)
            return false;
    }
    return true;
}

bool FindChild(const unsigned char* Block, const TNode& Parent, std::string_view Name,
               TNode& Child)
{
    std::size_t At = Parent.Children;
    // Siblings start at the 4-aligned offset after the previous one ends. A malformed sibling ends
    // the search with false rather than being skipped.
    while (Aligned(At) < Parent.End) {
        At = Aligned(At);
        if (!ReadNode(Block, At, Parent.End, Child))
            return false;
        if (SameKey(Child.Key, Name))
            return true;
        At = Child.End;
    }
    return false;
}

// The root node of a block; it must be the one the layout names.
bool ReadRoot(const unsigned char* Block, std::size_t Size, TNode& Root)
{
    return ReadNode(Block, 0, Size, Root) && SameKey(Root.Key, "VS_VERSION_INFO");
}

// ---- Files ------------------------------------------------------------------------------

class TFile
{
public:
    explicit TFile(const AnsiString& Name) : FHandle(::open(Name.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat Info{};
        // Directories, devices and other non-regular files are closed and treated as not open.
        if (FHandle >= 0 && (::fstat(FHandle, &Info) != 0 || !S_ISREG(Info.st_mode))) {
            ::close(FHandle);
            FHandle = -1;
        }
        FSize = FHandle >= 0 ? std::uint64_t(Info.st_size) : 0;
    }
    ~TFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsOpen() const { return FHandle >= 0; }
    std::uint64_t Size() const { return FSize; }
    bool ReadAt(std::uint64_t Offset, std::size_t Count, void* Out) const
    {
        std::size_t Done = 0;
        // pread may return fewer bytes than asked, so it loops. End of file (0) or an error gives
        // false.
        while (Done < Count) {
            const ssize_t Got = ::pread(FHandle, static_cast<char*>(Out) + Done, Count - Done,
                                        off_t(Offset + Done));
            if (Got <= 0)
                return false;
            Done += std::size_t(Got);
        }
        return true;
    }

private:
    int FHandle;
    std::uint64_t FSize = 0;
};

// The file's version block, checked; empty when it has none.
std::string ReadVersionBlock(const AnsiString& FileName)
{
    const TFile File(FileName);
    if (!File.IsOpen())
        return "";
    const TReadAt ReadAt = [&File](std::uint64_t Offset, std::size_t Count, void* Out) {
        return File.ReadAt(Offset, Count, Out);
    };
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    // The block needs at least the 6-byte root header. Its 16-bit length field cannot describe
    // more than 0xFFFF bytes.
    if (!FindElfSection(ReadAt, File.Size(), VersionSectionName, Offset, Size) || Size < 6 ||
        Size > 0xFFFF)
        return "";
    std::string Block(std::size_t(Size), '\0');
    if (!File.ReadAt(Offset, Block.size(), Block.data()))
        return "";
    TNode Root;
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Block.data());
    if (!ReadRoot(Bytes, Block.size(), Root))
        return "";
    // Section bytes past the root's length, such as padding, are dropped, so the reported size
    // equals the root's length.
    Block.resize(Root.End);
    return Block;
}

} // namespace

// ---- ELF --------------------------------------------------------------------------------------

bool FindElfSection(const TReadAt& ReadAt, std::uint64_t FileSize, std::string_view Name,
                    std::uint64_t& Offset, std::uint64_t& Size)
{
    unsigned char Header[64] = {};
    // The 52 bytes of a 32-bit header are read first. The 64-bit header is read once the class is
    // known.
    if (!Within(0, 52, FileSize) || !ReadAt(0, 52, Header))
        return false;
    // Byte 4 is the class (1 for 32 bits, 2 for 64 bits). Byte 5 is the data encoding.
    if (std::memcmp(Header, "\x7F" "ELF", 4) != 0 || Header[5] != 1 /* little-endian */)
        return false;
    const bool Is64 = Header[4] == 2;
    if (!Is64 && Header[4] != 1)
        return false;
    if (Is64 && (!Within(0, 64, FileSize) || !ReadAt(0, 64, Header)))
        return false;

    // These are the header's section table offset, entry size, entry count and section-name table
    // index, at their offsets for each class.
    const std::uint64_t TableOffset = Is64 ? Le64(Header + 0x28) : Le32(Header + 0x20);
    const std::size_t EntrySize = Le16(Header + (Is64 ? 0x3A : 0x2E));
    std::uint64_t Count = Le16(Header + (Is64 ? 0x3C : 0x30));
    std::uint64_t NamesIndex = Le16(Header + (Is64 ? 0x3E : 0x32));
    const std::size_t MinEntry = Is64 ? 64 : 40;
    // The upper bound keeps the Entry buffer small for a corrupt header.
    if (TableOffset == 0 || EntrySize < MinEntry || EntrySize > 4096)
        return false;

    struct TSection
    {
        std::uint32_t NameOffset;
        std::uint32_t Type;
        std::uint64_t Offset;
        std::uint64_t Size;
        std::uint32_t Link;
    };
    std::vector<unsigned char> Entry(EntrySize);
    const auto ReadSection = [&](std::uint64_t Index, TSection& S) {
        // The bound keeps Index * EntrySize from overflowing. For FileSize 1000, TableOffset 800
        // and EntrySize 64 it allows index 3 at most, and Within then rejects that entry's
        // 992..1056.
        if (Index > (FileSize - std::min(FileSize, TableOffset)) / EntrySize)
            return false;
        const std::uint64_t At = TableOffset + Index * EntrySize;
        if (!Within(At, EntrySize, FileSize) || !ReadAt(At, EntrySize, Entry.data()))
            return false;
        const unsigned char* E = Entry.data();
        S.NameOffset = Le32(E);
        S.Type = Le32(E + 4);
        S.Offset = Is64 ? Le64(E + 0x18) : Le32(E + 0x10);
        S.Size = Is64 ? Le64(E + 0x20) : Le32(E + 0x14);
        S.Link = Le32(E + (Is64 ? 0x28 : 0x18));
        return true;
    };

    // Many sections: the real count and string-table index live in section 0.
    if (Count == 0 || NamesIndex == 0xFFFF) {
        TSection First{};
        if (!ReadSection(0, First))
            return false;
        if (Count == 0)
            Count = First.Size;
        if (NamesIndex == 0xFFFF)
            NamesIndex = First.Link;
    }
    if (Count == 0 || Count > (FileSize - std::min(FileSize, TableOffset)) / EntrySize ||
        NamesIndex >= Count)
        return false;
    TSection Names{};
    if (!ReadSection(NamesIndex, Names) || !Within(Names.Offset, Names.Size, FileSize))
        return false;

    // One byte beyond the name is read so that a match also needs the terminator:
    // ".vonterax_versionX" does not match.
    std::vector<char> Candidate(Name.size() + 1);
    for (std::uint64_t Index = 0; Index < Count; ++Index) {
        TSection S{};
        if (!ReadSection(Index, S))
            return false;
        // Names starting too near the end of the string table to hold Name and its terminator are
        // skipped.
        if (S.NameOffset >= Names.Size || Names.Size - S.NameOffset < Candidate.size())
            continue;
        if (!ReadAt(Names.Offset + S.NameOffset, Candidate.size(), Candidate.data()))
            return false;
        if (std::string_view(Candidate.data(), Name.size()) != Name ||
            Candidate[Name.size()] != '\0')
            continue;
        // Type 8 sections occupy no bytes in the file. A match without contents ends the search
        // with false.
        if (S.Type == 8 /* no bits in the file */ || !Within(S.Offset, S.Size, FileSize))
            return false;
        Offset = S.Offset;
        Size = S.Size;
        return true;
    }
    return false;
}

// ---- The version library ------------------------------------------------------------------------

DWORD GetFileVersionInfoSize(const AnsiString& FileName, DWORD* Handle)
{
    if (Handle)
        *Handle = 0;
    // The whole block is read and checked just to learn its size, and GetFileVersionInfo reads it
    // again.
    return DWORD(ReadVersionBlock(FileName).size());
}

bool GetFileVersionInfo(const AnsiString& FileName, DWORD /*Handle*/, DWORD Len, void* Data)
{
    const std::string Block = ReadVersionBlock(FileName);
    if (Block.empty() || !Data)
        return false;
    // A Len smaller than the block copies only a prefix and still returns true.
    std::memcpy(Data, Block.data(), std::min<std::size_t>(Len, Block.size()));
    return true;
}

bool VerQueryValue(const void* Block, std::size_t Size, const AnsiString& SubBlock,
                   const void** Buffer, UINT* Len)
{
    if (!Block || !Buffer || !Len)
        return false;
    const auto* Bytes = static_cast<const unsigned char*>(Block);
    TNode Node;
    if (!ReadRoot(Bytes, Size, Node))
        return false;
    const std::string& Path = SubBlock.StdString();
    std::size_t At = 0;
    // Backslashes are skipped, so "" and "\" both stay at the root, and repeated separators are
    // ignored. "\VarFileInfo\Translation" takes two steps.
    while (At < Path.size()) {
        if (Path[At] == '\\') {
            ++At;
            continue;
        }
        const std::size_t Next = std::min(Path.find('\\', At), Path.size());
        TNode Child;
        if (!FindChild(Bytes, Node, std::string_view(Path).substr(At, Next - At), Child))
            return false;
        Node = Child;
        At = Next;
    }
    // A node without a value, such as StringFileInfo itself, gives false.
    if (Node.ValueLength == 0)
        return false;
    *Buffer = Bytes + Node.Value;
    // A text value's length leaves its terminator out.
    *Len = Node.Type == 1 ? UINT(Node.ValueLength > 0 ? Node.ValueLength - 1 : 0)
                          : UINT(Node.ValueLength);
    return true;
}

std::string MakeVersionBlock(const TVersionBlockSpec& Spec)
{
    // The writer runs twice: once only counting bytes to size the string, and once writing into
    // it.
    std::string Bytes(VersionBlockSize(Spec), '\0');
    WriteVersionBlock(Spec, reinterpret_cast<unsigned char*>(Bytes.data()));
    return Bytes;
}
