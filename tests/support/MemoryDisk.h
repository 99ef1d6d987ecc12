/*
 * Models a file system in memory so that tests can check crash safety. Each path maps to a
 * numbered node that holds its synced bytes, its current bytes and the list of changes made since
 * the last sync. Open hands out handle numbers that FFiles maps to nodes, and reads, writes and
 * syncs reach a node through that map. Names live in two maps: FNames as they are now, and
 * FDurableNames as the last SyncFolder or Put left them. Open with CreateNew, Write, Truncate,
 * Sync, SyncFolder and Remove call BeforeChange before their effect, so a test can take Cut there
 * and see the disk a crash at that moment would leave.
 */
#pragma once

#include "platform/IniFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace TestUtil {

// A disk in memory, without links. Bytes written to a file are only "written" until a Sync
// of that file; names made or removed in a folder only until a SyncFolder of it. Cut() gives
// the disk as it is after the power failed now: every unsynced change dropped, or (Tear) all
// dropped but the last write, which got to the disk up to its first sector boundary (whole
// when it lies in one sector): a disk that wrote it before anything written earlier.
class TMemoryDisk : public TFileAccess
{
public:
    enum class TLoss { Drop, Tear };

    void AddFolder(const std::string& Folder) { FFolders.insert(Folder); }

    // Makes a file that is durable at once, both its bytes and its name, as if it had been synced
    // before the test began; it checks no folder, so Path's folder need not be added.
    void Put(const std::string& Path, const std::string& Bytes)
    {
        const int Node = NewNode();
        FNodes[Node].Durable = FNodes[Node].Current = Bytes;
        FNames[Path] = FDurableNames[Path] = Node;
    }

    // The file's current bytes ("" when missing).
    std::string Get(const std::string& Path) const
    {
        const auto Found = FNames.find(Path);
        return Found == FNames.end() ? std::string() : FNodes.at(Found->second).Current;
    }

    // Builds the disk a restart would see: only names in FDurableNames survive, each with its
    // node's Durable bytes, and nodes without a durable name are gone. The clock and node counter
    // carry over, so later nodes get new numbers and stamps keep rising; open handles,
    // BeforeChange, a frozen clock and file times (back to 0) do not.
    std::unique_ptr<TMemoryDisk> Cut(TLoss Loss) const
    {
        auto After = std::make_unique<TMemoryDisk>();
        After->FFolders = FFolders;
        After->FClock = FClock;
        After->FNextNode = FNextNode;
        for (const auto& [Path, Node] : FDurableNames) {
            const TNode& Old = FNodes.at(Node);
            TNode& New = After->FNodes[Node];
            New.Current = Old.Durable;
            // Under Tear, only the change whose Sequence equals FLastWrite is replayed, and
            // Truncate never sets FLastWrite, so it is always a write; once that write was synced,
            // Unsynced is empty and nothing is added.
            if (Loss == TLoss::Tear)
                for (const TChange& Change : Old.Unsynced)
                    if (Change.Sequence == FLastWrite)
                        Apply(New.Current, Change, true);
            // The copy starts fully synced, so a Cut of After gives the same bytes again.
            New.Durable = New.Current;
            After->FNames[Path] = After->FDurableNames[Path] = Node;
        }
        return After;
    }

    // Called before every change (the power may fail just before it).
    std::function<void()> BeforeChange;

    // From now on every change is stamped Ns, as a coarse clock stamps the changes within
    // one tick alike.
    void FreezeClock(std::int64_t Ns) { FFrozenAt = Ns; }

    // CreateNew fails when the name exists or its folder was never added; any other mode fails
    // only for a missing name. Handles start at 3 and are not reused within one disk.
    int Open(const std::string& Path, TOpen Mode, TLinks /*Links*/) override
    {
        auto Found = FNames.find(Path);
        if (Mode == TOpen::CreateNew) {
            if (Found != FNames.end() || !FFolders.count(FolderOf(Path)))
                return -1;
            // The change is counted before the name appears, so a Cut taken inside BeforeChange
            // here has no trace of the new file.
            Change();
            // The name goes into FNames only; it survives a Cut after a SyncFolder of its folder.
            Found = FNames.emplace(Path, NewNode()).first;
        }
        if (Found == FNames.end())
            return -1;
        FFiles[++FNextFile] = Found->second;
        return FNextFile;
    }

    // Drops the handle only; bytes written through it stay pending on the node.
    void Close(int File) override { FFiles.erase(File); }

    bool Status(const std::string& Path, TFileStatus& Status) override
    {
        const auto Found = FNames.find(Path);
        return Found != FNames.end() && Describe(Found->second, Status);
    }

    bool StatusOf(int File, TFileStatus& Status) override
    {
        const auto Found = FFiles.find(File);
        return Found != FFiles.end() && Describe(Found->second, Status);
    }

    // Reads the current bytes, not the durable ones: with 10 bytes, Offset 8 and Size 5 give 2
    // bytes, and an offset at or past the end gives 0.
    std::int64_t Read(int File, std::uint64_t Offset, char* Buffer, std::size_t Size) override
    {
        const std::string& Bytes = FNodes[FFiles.at(File)].Current;
        if (Offset >= Bytes.size())
            return 0;
        const std::size_t Count = std::min<std::size_t>(Size, Bytes.size() - Offset);
        Bytes.copy(Buffer, Count, static_cast<std::size_t>(Offset));
        return static_cast<std::int64_t>(Count);
    }

    // Applies the bytes to Current at once and also records them as an unsynced change tagged with
    // this change's number, which becomes FLastWrite for Tear.
    bool Write(int File, std::uint64_t Offset, std::string_view Bytes) override
    {
        Change();
        TNode& Node = FNodes[FFiles.at(File)];
        const TChange Write{FChanges, false, Offset, std::string(Bytes)};
        Apply(Node.Current, Write, false);
        Node.Unsynced.push_back(Write);
        Node.Modified = Node.Changed = Now();
        FLastWrite = FChanges;
        return true;
    }

    // A truncation, growing with zeros or shrinking, stays pending until Sync like a write, but it
    // is never the torn last write.
    bool Truncate(int File, std::uint64_t Size) override
    {
        Change();
        TNode& Node = FNodes[FFiles.at(File)];
        const TChange Cut{FChanges, true, Size, std::string()};
        Apply(Node.Current, Cut, false);
        Node.Unsynced.push_back(Cut);
        Node.Modified = Node.Changed = Now();
        return true;
    }

    // Changes no bytes and calls no BeforeChange; the times it sets are not kept across a Cut.
    bool SetModified(int File, std::int64_t ModifiedNs) override
    {
        TNode& Node = FNodes[FFiles.at(File)];
        Node.Modified = ModifiedNs;
        Node.Changed = Now();
        return true;
    }

    // Makes the node's bytes durable but not its name: a new file also needs a SyncFolder of its
    // folder to survive a Cut.
    bool Sync(int File) override
    {
        Change();
        TNode& Node = FNodes[FFiles.at(File)];
        Node.Durable = Node.Current;
        Node.Unsynced.clear();
        return true;
    }

    // Replaces every durable name whose folder is exactly Folder with the current names there, so
    // created names appear and removed ones vanish; names in subfolders are untouched.
    bool SyncFolder(const std::string& Folder) override
    {
        Change();
        for (auto It = FDurableNames.begin(); It != FDurableNames.end();)
            It = FolderOf(It->first) == Folder ? FDurableNames.erase(It) : std::next(It);
        for (const auto& [Path, Node] : FNames)
            if (FolderOf(Path) == Folder)
                FDurableNames[Path] = Node;
        return true;
    }

    // Drops the current name only: the node and any durable name stay, so a Cut before SyncFolder
    // brings the file back, and open handles keep working. A missing name sets Removed to false
    // and still returns true.
    bool Remove(const std::string& Path, bool& Removed) override
    {
        Change();
        Removed = FNames.erase(Path) > 0;
        return true;
    }

private:
    // One pending write or truncation; Sequence is the value of FChanges when it was made.
    struct TChange
    {
        int Sequence = 0;
        bool Truncate = false;
        std::uint64_t At = 0; // offset, or the new size
        std::string Bytes;
    };

    // A file's content apart from its names: reads see Current, a Cut keeps Durable, and Unsynced
    // lists the changes between the two in order.
    struct TNode
    {
        std::string Durable;
        std::string Current;
        std::vector<TChange> Unsynced;
        std::int64_t Modified = 0;
        std::int64_t Changed = 0;
    };

    static constexpr std::size_t Sector = 512;

    // Everything before the last '/': "a/b/c" gives "a/b". A path without '/' gives itself,
    // because rfind yields npos and substr then takes the whole string.
    static std::string FolderOf(const std::string& Path)
    {
        return Path.substr(0, Path.rfind('/'));
    }

    // Torn keeps a write only up to the first sector boundary after its offset: At 500 with 30
    // bytes gives Boundary 512 and keeps 12; At 512 gives Boundary 1024 and keeps all 30.
    static void Apply(std::string& Bytes, const TChange& Change, bool Torn)
    {
        if (Change.Truncate) {
            Bytes.resize(static_cast<std::size_t>(Change.At), '\0');
            return;
        }
        std::size_t Size = Change.Bytes.size();
        const std::size_t Boundary = (static_cast<std::size_t>(Change.At) / Sector + 1) * Sector;
        if (Torn && Boundary < Change.At + Size)
            Size = Boundary - static_cast<std::size_t>(Change.At);
        // An empty write changes nothing, not even the size.
        if (Size == 0)
            return;
        const std::size_t At = static_cast<std::size_t>(Change.At);
        // A write past the end first pads the gap with zeros.
        if (Bytes.size() < At + Size)
            Bytes.resize(At + Size, '\0');
        Bytes.replace(At, Size, Change.Bytes, 0, Size);
    }

    int NewNode()
    {
        // Node numbers start at 1 and rise, also across Cut, which copies FNextNode.
        FNodes[++FNextNode] = TNode();
        return FNextNode;
    }

    // Every file reports device 1, a regular type and its node number as inode, so a file keeps
    // its inode across a Cut and a newly created one gets a new inode.
    bool Describe(int Node, TFileStatus& Status) const
    {
        const TNode& Found = FNodes.at(Node);
        Status.Device = 1;
        Status.Inode = static_cast<std::uint64_t>(Node);
        Status.Size = Found.Current.size();
        Status.ModifiedNs = Found.Modified;
        Status.ChangedNs = Found.Changed;
        Status.Regular = true;
        return true;
    }

    // A running clock advances by one on each stamp, so every change is later than the one before;
    // frozen, every stamp equals FFrozenAt, and FreezeClock(0) lets it run again.
    std::int64_t Now() { return FFrozenAt ? FFrozenAt : ++FClock; }

    void Change()
    {
        // The counter rises before the hook runs, so inside BeforeChange FChanges already holds
        // the number the coming change will carry.
        ++FChanges;
        if (BeforeChange)
            BeforeChange();
    }

    std::set<std::string> FFolders;
    std::map<int, TNode> FNodes;
    std::map<std::string, int> FNames;
    // Only names in this map survive a Cut.
    std::map<std::string, int> FDurableNames;
    // Open handles, each mapped to its node number.
    std::map<int, int> FFiles;
    int FNextNode = 0;
    int FNextFile = 2;
    int FChanges = 0;
    // -1 means no write yet, so Tear before the first write keeps no more than Drop does.
    int FLastWrite = -1;
    std::int64_t FClock = 0;
    std::int64_t FFrozenAt = 0; // 0: the clock runs
};

} // namespace TestUtil
