// platform/ole/internal/compound_file_directory.h
//
// The directory a tree read from a file makes its elements from (class Directory), shared by
// the reader that checks a file and makes it (compound_file_read.cpp), the reading of its
// entries and the index of a storage's children by name (compound_file_directory.cpp), the
// reading of its tables as they are needed (compound_file_on_demand.cpp) and the children made
// from it and handed over to commits (compound_file_children.cpp). Private to the folder.
#pragma once

#include "platform/ole/internal/compound_file_parts.h"
#include "platform/ole/storage.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace glimmora::cfb {

// What a tree read from a file makes its elements from: the tables as the file was opened with
// them and what the check of its directory kept of each entry, all checked then (see
// Reader::CheckTree), and for each storage an index of its children by name, made when it is
// first looked in. Owned by the storages still to be read (Entry::m_unread) and by their file
// (FileImage::unread), which Settle gives its tables to when the tree is about to be written.
// Used under the lock of the file's storages, as the elements it makes are.
class Directory {
public:
    std::weak_ptr<FileImage> image; // the contents made read from it, the records read again
    std::uint32_t sectorSize = 512;
    std::uint32_t sectors = 0;
    std::uint32_t miniUnits = 0;
    int version = 3;
    std::uint64_t generation = 0;
    std::vector<std::uint32_t> dirChain; // the directory's sectors
    // The directory's bytes, when it is small enough to be read in one go (see
    // Reader::ForEachRecord): then kept, and never read again.
    ByteBuffer whole;
    std::uint32_t entries = 0;
    // Of every entry, by directory id: its left and right siblings and its first child, its
    // type (kBadName when its name's length is out of bounds) and the hash of its upper-cased
    // name (HashName).
    struct Links {
        std::uint32_t left, right, child;
    };
    static constexpr BYTE kBadName = 0xFF;
    std::vector<Links, UninitializedAllocator<Links>> links;
    ByteBuffer types;
    std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>> hashes;
    SectorTable fat;
    SectorTable miniFat;
    // How many entries the tree of each storage's children holds (a damaged file may hold
    // more of them than names): by the storage's directory id.
    std::unordered_map<std::uint32_t, std::uint32_t> childCount;
    // The layout for commits in place, without its fat, miniFat, dir and dirChain (which
    // are above, or read by Settle); null when the file cannot take such commits.
    std::unique_ptr<Layout> layout;

    // The 128 bytes of entry id, read from the file (a block of entries at a time, kept until
    // the next block is read): valid until the next call. Throws std::bad_alloc when the file
    // cannot be read any more, which callers already meet as memory running out; a read of
    // what opening read moments before fails only when the disk does.
    const BYTE* Record(std::uint32_t id) const;
    // Reads the directory's sectors whole into out (the layout's copy).
    HRESULT ReadAll(ByteBuffer& out) const;
    // The upper-cased name of entry id into out (room for 32 characters); its length.
    std::size_t FoldedName(std::uint32_t id, char16_t* out) const;
    // The directory ids of storage's children in the order the reader first reaches them
    // (which of two of one name counts), or false when its tree is not what the check at
    // opening found (which only a bug of ours can make so).
    bool ChildOrder(std::uint32_t storage, std::vector<std::uint32_t>& order) const;
    // The children of a storage by name: the first of each name in that order.
    struct Key {
        std::uint32_t hash;
        std::uint32_t id;
    };
    // reach, when given, is the storage's ChildOrder as the caller has it already.
    const std::vector<Key>& IndexOf(
        std::uint32_t storage, const std::vector<std::uint32_t>* reach = nullptr);
    // Leaves out of order those entries whose names an earlier one has: first by hash and
    // order, then by name where hashes agree. keys holds (hash, id) in reach order.
    void KeepFirstOfEachName(std::vector<Key>& keys) const;
    // How many children IndexOf has left out for a name an earlier sibling has.
    std::uint32_t droppedNames = 0;
    // The directory id of storage's child of folded name key, or kNoStream.
    std::uint32_t Lookup(std::uint32_t storage, const std::u16string& key);
    // A new element for entry id, with its place in the file; a storage's children are made
    // from this directory when asked for.
    // parent: the storage whose child it is (kNoStream for the root).
    std::shared_ptr<Entry> Make(std::uint32_t id, const std::shared_ptr<Directory>& self,
        std::uint32_t parent = kNoStream) const;
    // Whether it can still be read from (Settle has not taken its tables).
    bool Live() const { return m_live; }
    void Retire() { m_live = false; }

    // Read on demand (LoadOnDemand): links, types, hashes, fat and miniFat stay empty; an
    // entry is read and checked when a descent or a listing reaches it, a table sector when a
    // chain walked first needs it, and every chain walked claims its sectors, so that two
    // chains that share one are found out as the second is walked. Damage throws FileFault.
    bool onDemand = false;
    // The FAT's sectors as the header and the DIFAT name them, and the sectors claimed so far.
    void SetTables(std::vector<std::uint32_t> fatSectors, std::vector<bool> owned);
    // After dirChain and entries are set: no entry read or made yet.
    void ResetEntries();
    // The mini FAT's sectors, and how many mini sectors the mini stream holds.
    void SetMiniTable(std::vector<std::uint32_t> miniFatSectors, std::uint32_t units);
    // The chain from start through the FAT (or the mini FAT), as Reader::Walk walks it; its
    // sectors are claimed, or none of them when it fails (STG_E_DOCFILECORRUPT; a table that
    // cannot be read throws FileFault).
    HRESULT WalkOnDemand(
        bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>& out) const;

private:
    // On demand: what finding children by name and making elements read and check.
    Links LinksOf(std::uint32_t id) const;
    std::uint32_t HashOf(std::uint32_t id) const;
    // Throws FileFault when entry id cannot be a child: out of range, of no known type, or
    // with a name whose length is out of bounds.
    // Its 128 bytes otherwise, as Record gives them.
    const BYTE* CheckChild(std::uint32_t id) const;
    // The child of folded name key, by the descent of the storage's red-black tree; names
    // outside ASCII, which other writers may order by other case rules, are looked up in the
    // storage's whole index when the descent misses.
    std::uint32_t Descend(std::uint32_t storage, const std::u16string& key);
    // The child of folded name key, through the hashes of the storage's whole index.
    std::uint32_t FindInIndex(std::uint32_t storage, const std::u16string& key);
    // The entries of table sector k of the FAT (or the mini FAT), read when first needed:
    // valid until the next call.
    const std::uint32_t* TableSector(bool mini, std::size_t k) const;
    std::shared_ptr<Entry> MakeOnDemand(
        std::uint32_t id, const std::shared_ptr<Directory>& self, std::uint32_t parent) const;
    // The entry of record rec with its fields: a storage with its child count, left unread
    // where it has children; a stream with its size in *size, an empty one with its content.
    std::shared_ptr<Entry> EntryOfRecord(std::uint32_t id, const BYTE* rec,
        const std::shared_ptr<Directory>& self, std::uint64_t* size) const;

    // Entries read again a block at a time: making the elements of a storage's children in
    // the order of their ids, or finding them one by one in that order, reads each block once.
    // A few blocks are kept, the least recently used given up first, so that finding children
    // of two storages in turn (an album's item and its thumbnail) reads each block once too.
    static constexpr std::uint32_t kBlockEntries = 512;
    struct Block {
        ByteBuffer bytes;
        std::uint32_t first = kNoStream;
        std::uint64_t used = 0;
    };
    mutable Block m_blocks[4];
    mutable std::uint64_t m_uses = 0;
    bool m_live = true;
    std::unordered_map<std::uint32_t, std::vector<Key>> m_index;

    // On demand. Directory sectors are read one at a time at first; once kReadSingly bytes
    // were, in groups of 16 KB (kGroupBytes) of the directory's chain: a search of 100,000
    // items descends the tree a thousand times, some twenty entries each, and read one sector
    // a call that was five thousand system calls, each dearer than copying 16 KB, while a few
    // lookups still read a few sectors. They go into a few slots that the least recently used
    // give up; lookups in the order of the names pass each entry's group in one stretch, so
    // few groups are read twice. Sixteen slots (and eight of tables) hold what a search keeps
    // using; every slot more cost the faults of its pages, dearer than the groups read again. Table
    // sectors are read in runs of up to 16 KB into slots of their own the same way (a search reads
    // a run of the mini FAT for every few records; kept, they were megabytes of memory new to the
    // process). Both go into slabs, never zeroed (the read fills what is used). The first slabs are
    // small; once a few are full they are of a megabyte, mapped apart from the heap: small blocks
    // new to a thread's heap grew it a page at a time, a system call each. Not large pages: a large
    // page is zeroed whole when first touched, which cost more than the faults of the pages a
    // search touches.
    static constexpr std::size_t kGroupBytes = 16 * 1024;
    static constexpr std::size_t kGroupSlots = 16;
    static constexpr std::size_t kReadSingly = 128 * 1024;
    // Reads sector k of the directory's chain, or the group that holds it, into a slot: which.
    // A sector is found by looking through the slots, not in a table by sector (a table of
    // the directory's 50,000 sectors was 400 KB of memory new to each opening).
    std::size_t ReadGroup(std::size_t k) const;
    mutable BYTE* m_groupPool = nullptr; // kGroupSlots slots of a group, when first needed
    mutable std::size_t m_groupSectors = 1; // directory sectors a group
    mutable std::size_t m_dirBytesRead = 0;
    // By slot: the first sector it holds (or none), how many, and when last used.
    mutable std::vector<std::size_t> m_slotFirst, m_slotCount;
    mutable std::vector<std::uint64_t> m_slotUsed;
    mutable std::size_t m_lastSlot = 0; // of the last record asked for (a hint, checked)
    static constexpr std::size_t kTableSlots = 8;
    struct TableSlot {
        bool mini = false;
        std::size_t first = static_cast<std::size_t>(-1); // its first table sector, or none
        std::size_t count = 0;
        std::uint64_t used = 0;
    };
    mutable BYTE* m_tablePool = nullptr; // kTableSlots slots of 16 KB, when first needed
    mutable std::vector<TableSlot> m_tableSlots;
    // The slots of the FAT (or of the mini FAT) hold nothing: its table was set anew.
    void ForgetTableSlots(bool mini) const;
    static constexpr std::size_t kSlab = 64 * 1024;
    static constexpr std::size_t kLargeSlab = std::size_t { 1 } << 20;
    static constexpr std::size_t kSmallSlabs = 4;
    // bytes of slab memory, valid while this directory lives.
    BYTE* Carve(std::size_t bytes) const;
    mutable std::vector<ByteBuffer> m_slabs;
    mutable std::size_t m_slabUsed = 0;
    std::vector<std::uint32_t> m_fatSectors, m_miniFatSectors;
    // By table sector: its entries once read (in a slab), or null. Apart, not one table of the
    // whole size: a large file's FAT is megabytes, and each page of it first touched is dear.
    mutable std::vector<std::uint32_t*> m_fatRead, m_miniFatRead;
    mutable std::vector<bool> m_owned, m_ownedMini; // sectors some chain walked holds
    mutable std::vector<bool> m_made; // entries made into elements: each at most once
    mutable std::unordered_map<std::uint32_t, unsigned> m_depth; // storages made: their depth
};

// The hash of a folded name the directory keeps of each entry: FNV-1a, folded to 32 bits.
std::uint32_t HashName(const char16_t* name, std::size_t n);

// What reading a part of the file on demand meets when that part is damaged.
[[noreturn]] inline void Damaged()
{
    throw FileFault { STG_E_DOCFILECORRUPT };
}

} // namespace glimmora::cfb
