// platform/ole/compound_file_read.cpp
//
// Reading a compound file into an element tree. Nothing read is trusted: see compound_file.cpp.
//
// Opening checks the whole file at once, from its tables and directory alone: every entry
// reachable from the root (its type, its name, where its children are), every chain (no loop,
// no sector past the file, none in two chains), sizes against the file. What it keeps is
// those tables and, of each directory entry, only what finding the others takes (class
// Directory): its links to its siblings and children, its type and a hash of its name. The
// directory itself is read through a buffer of a megabyte and not kept (memory new to a
// process is dear to touch, and an album of 100,000 items has a directory of 25 MB); an
// entry's 128 bytes are read again when its element is made. The elements themselves (an
// entry, its name, its list of sectors, a node in its parent's map) are made when a storage's
// children are first asked for: by name, one at a time (Entry::FindOwn), or all of a
// storage's at once (Entry::children()). Opening an album and reading a few of its streams
// makes a few dozen. Before the tree is written into the file, Settle makes the rest, reads
// the directory whole once more, and the directory's tables become the layout that a commit
// in place changes.
//
// A file opened for reading only may be read on demand instead (LoadOnDemand), for an open
// that reads a few elements of a large file (a search of an album of 100,000 items reads a
// thousand records): opening walks the chains of the directory, the mini stream and the mini
// FAT, through the FAT sectors they need, and reads the root's entry. A lookup by name
// descends its storage's red-black tree, reading and checking the entries on the way; a
// listing reads and checks the whole tree of that storage; making a stream walks its chain
// through the FAT or mini FAT sectors it needs. Each chain walked claims its sectors and each
// entry is made once, so streams that share a sector and storages reached from two places are
// damage found when the second is reached. Damage found after the open throws FileFault.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/thread_heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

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

namespace {

std::uint32_t HashName(const char16_t* name, std::size_t n)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<std::uint64_t>(name[i]);
        h *= 1099511628211ull;
    }
    h ^= n;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Whether p points into the size bytes from block (null never does).
bool InBlock(const void* p, const BYTE* block, std::size_t size)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    return at >= start && at - start < size;
}

} // namespace

[[noreturn]] static void Damaged()
{
    throw FileFault { STG_E_DOCFILECORRUPT };
}

const BYTE* Directory::Record(std::uint32_t id) const
{
    GLIMMORA_ASSERT(m_live && id < entries);
    if (onDemand) {
        const std::size_t k = id / (sectorSize / kEntrySize);
        // The slot of the last record first: a descent reads each entry twice running, and
        // the entries of the tree's top, in the few groups most used, one after the other.
        std::size_t slot = m_lastSlot;
        if (slot >= m_slotFirst.size() || k - m_slotFirst[slot] >= m_slotCount[slot]) {
            slot = 0;
            while (slot < m_slotFirst.size() && k - m_slotFirst[slot] >= m_slotCount[slot])
                ++slot; // an empty slot holds no sector: its count is 0
            if (slot == m_slotFirst.size())
                slot = ReadGroup(k);
            m_lastSlot = slot;
        }
        m_slotUsed[slot] = ++m_uses;
        return m_groupPool + (slot * m_groupSectors + k - m_slotFirst[slot]) * sectorSize
            + std::size_t { id % (sectorSize / kEntrySize) } * kEntrySize;
    }
    if (!whole.empty())
        return whole.data() + std::size_t { id } * kEntrySize;
    const std::uint32_t first = id / kBlockEntries * kBlockEntries;
    Block* block = &m_blocks[0];
    for (Block& b : m_blocks) {
        if (b.first == first) {
            block = &b;
            break;
        }
        if (b.used < block->used)
            block = &b;
    }
    if (block->first != first) {
        block->first = kNoStream;
        auto file = image.lock();
        const std::uint32_t perSector = sectorSize / kEntrySize;
        const std::size_t from = first / perSector;
        const std::size_t count
            = std::min<std::size_t>(kBlockEntries / perSector, dirChain.size() - from);
        if (!file || count == 0)
            throw std::bad_alloc();
        block->bytes.resize(std::size_t { kBlockEntries } * kEntrySize);
        if (FAILED(ReadSectorList(
                file->fd, sectorSize, dirChain.data() + from, count, block->bytes.data())))
            throw std::bad_alloc();
        block->first = first;
    }
    block->used = ++m_uses;
    return block->bytes.data() + std::size_t { id - first } * kEntrySize;
}

std::size_t Directory::ReadGroup(std::size_t k) const
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    if (!m_groupPool) {
        m_groupSectors = std::max<std::size_t>(1, kGroupBytes / sectorSize);
        m_groupPool = Carve(kGroupSlots * m_groupSectors * sectorSize);
        // The slots fill one after the other as groups are read: made present together.
        MakeResident(m_groupPool, kGroupSlots * m_groupSectors * sectorSize);
        m_slotFirst.assign(kGroupSlots, kNone);
        m_slotCount.assign(kGroupSlots, 0);
        m_slotUsed.assign(kGroupSlots, 0);
    }
    std::size_t slot = 0;
    for (std::size_t i = 1; i < kGroupSlots; ++i)
        if (m_slotUsed[i] < m_slotUsed[slot])
            slot = i;
    const std::size_t slotBytes = m_groupSectors * sectorSize;
    BYTE* at = m_groupPool + slot * slotBytes;
    m_slotFirst[slot] = kNone;
    m_slotCount[slot] = 0; // holds nothing until the read below succeeds
    std::size_t first = k;
    std::size_t count = 1;
    if (m_dirBytesRead >= kReadSingly) {
        first = k / m_groupSectors * m_groupSectors;
        count = std::min(m_groupSectors, dirChain.size() - first);
    }
    auto file = image.lock();
    if (!file || FAILED(ReadSectorList(file->fd, sectorSize, &dirChain[first], count, at)))
        throw FileFault { STG_E_READFAULT };
    m_dirBytesRead += count * sectorSize;
    m_slotFirst[slot] = first;
    m_slotCount[slot] = count;
    return slot;
}

BYTE* Directory::Carve(std::size_t bytes) const
{
    if (m_slabs.empty() || m_slabUsed + bytes > m_slabs.back().size()) {
        const std::size_t size = std::max(bytes, m_slabs.size() < kSmallSlabs ? kSlab : kLargeSlab);
        m_slabs.emplace_back();
        m_slabs.back().resize(size);
        m_slabUsed = 0;
    }
    BYTE* at = m_slabs.back().data() + m_slabUsed;
    m_slabUsed += bytes;
    return at;
}

HRESULT Directory::ReadAll(ByteBuffer& out) const
{
    if (!whole.empty()) {
        out = whole;
        return S_OK;
    }
    auto file = image.lock();
    if (!file)
        return STG_E_READFAULT;
    out.resize(dirChain.size() * sectorSize);
    return ReadSectorList(file->fd, sectorSize, dirChain.data(), dirChain.size(), out.data());
}

std::size_t Directory::FoldedName(std::uint32_t id, char16_t* out) const
{
    return RecordName(Record(id), out, true);
}

bool Directory::ChildOrder(std::uint32_t storage, std::vector<std::uint32_t>& order) const
{
    // The same walk as the check's (Reader::CheckTree), so that the same one of two entries
    // of one name comes first; bounded by the directory's size whatever the file holds.
    order.clear();
    std::vector<std::uint32_t> siblings { LinksOf(storage).child };
    // On demand nothing below the storage was checked: each entry reached once, as a child.
    std::vector<bool> reached(onDemand ? entries : 0, false);
    while (!siblings.empty()) {
        const std::uint32_t s = siblings.back();
        siblings.pop_back();
        if (s == kNoStream)
            continue;
        if (s >= entries || order.size() >= entries)
            return false;
        if (onDemand) {
            if (reached[s])
                return false;
            reached[s] = true;
            CheckChild(s);
        }
        order.push_back(s);
        const Links l = LinksOf(s);
        siblings.push_back(l.left);
        siblings.push_back(l.right);
    }
    return true;
}

Directory::Links Directory::LinksOf(std::uint32_t id) const
{
    if (!onDemand)
        return links[id];
    const BYTE* rec = Record(id);
    return { byte_order::LoadLE32(rec + 68), byte_order::LoadLE32(rec + 72),
        byte_order::LoadLE32(rec + 76) };
}

std::uint32_t Directory::HashOf(std::uint32_t id) const
{
    if (!onDemand)
        return hashes[id];
    char16_t name[32];
    return HashName(name, FoldedName(id, name));
}

const BYTE* Directory::CheckChild(std::uint32_t id) const
{
    if (id >= entries)
        Damaged();
    const BYTE* rec = Record(id);
    const std::uint16_t nameBytes = byte_order::LoadLE16(rec + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0 || (rec[66] != 1 && rec[66] != 2))
        Damaged();
    return rec;
}

std::uint32_t Directory::FindInIndex(std::uint32_t storage, const std::u16string& key)
{
    const std::vector<Key>& index = IndexOf(storage);
    const std::uint32_t hash = HashName(key.data(), key.size());
    auto at = std::lower_bound(
        index.begin(), index.end(), hash, [](const Key& k, std::uint32_t h) { return k.hash < h; });
    char16_t name[32];
    for (; at != index.end() && at->hash == hash; ++at) {
        const std::size_t n = FoldedName(at->id, name);
        if (n == key.size() && std::equal(name, name + n, key.data()))
            return at->id;
    }
    return kNoStream;
}

std::uint32_t Directory::Descend(std::uint32_t storage, const std::u16string& key)
{
    bool ascii = std::all_of(key.begin(), key.end(), [](char16_t c) { return c < 0x80; });
    std::uint32_t cur = LinksOf(storage).child;
    // A tree that loops is damage; one merely unbalanced may be as deep as the directory.
    for (std::uint32_t steps = 0; cur != kNoStream; ++steps) {
        if (steps >= entries)
            Damaged();
        const BYTE* rec = CheckChild(cur);
        char16_t name[32];
        const std::size_t n = RecordName(rec, name, true);
        int order = n == key.size() ? 0 : (key.size() < n ? -1 : 1);
        for (std::size_t i = 0; i < n && order == 0; ++i)
            if (key[i] != name[i])
                order = key[i] < name[i] ? -1 : 1;
        if (order == 0)
            return cur;
        ascii = ascii && std::all_of(name, name + n, [](char16_t c) { return c < 0x80; });
        cur = byte_order::LoadLE32(rec + (order < 0 ? 68 : 72));
    }
    if (ascii)
        return kNoStream;
    return FindInIndex(storage, key);
}

void Directory::SetTables(std::vector<std::uint32_t> fatSectors, std::vector<bool> owned)
{
    m_fatSectors = std::move(fatSectors);
    m_fatRead.clear();
    m_fatRead.resize(m_fatSectors.size());
    ForgetTableSlots(false);
    m_owned = std::move(owned);
}

void Directory::ResetEntries()
{
    m_slotFirst.assign(m_slotFirst.size(), static_cast<std::size_t>(-1));
    m_slotCount.assign(m_slotCount.size(), 0);
    m_slotUsed.assign(m_slotUsed.size(), 0);
    m_dirBytesRead = 0;
    m_made.assign(entries, false);
}

void Directory::SetMiniTable(std::vector<std::uint32_t> miniFatSectors, std::uint32_t units)
{
    m_miniFatSectors = std::move(miniFatSectors);
    m_miniFatRead.clear();
    m_miniFatRead.resize(m_miniFatSectors.size());
    ForgetTableSlots(true);
    miniUnits = units;
    m_ownedMini.assign(units, false);
}

const std::uint32_t* Directory::TableSector(bool mini, std::size_t k) const
{
    auto& table = mini ? m_miniFatRead : m_fatRead;
    const std::vector<std::uint32_t>& where = mini ? m_miniFatSectors : m_fatSectors;
    const std::size_t per = sectorSize / 4;
    const std::size_t most = std::max<std::size_t>(1, 16384 / sectorSize);
    const std::size_t slotBytes = most * sectorSize;
    if (!table[k]) {
        // The sectors not read yet that follow in the file, up to 16 KB, in one call: a long
        // chain's table sectors mostly lie one after the other.
        std::size_t n = 1;
        while (n < most && k + n < where.size() && !table[k + n] && where[k + n] == where[k] + n)
            ++n;
        if (!m_tablePool) {
            m_tablePool = Carve(kTableSlots * slotBytes);
            MakeResident(m_tablePool, kTableSlots * slotBytes); // as the directory's slots
            m_tableSlots.assign(kTableSlots, TableSlot());
        }
        std::size_t slot = 0;
        for (std::size_t j = 1; j < kTableSlots; ++j)
            if (m_tableSlots[j].used < m_tableSlots[slot].used)
                slot = j;
        BYTE* bytes = m_tablePool + slot * slotBytes;
        TableSlot& taken = m_tableSlots[slot];
        if (taken.first != static_cast<std::size_t>(-1)) {
            auto& held = taken.mini ? m_miniFatRead : m_fatRead;
            for (std::size_t j = 0; j < taken.count; ++j) {
                std::uint32_t*& sector = held[taken.first + j];
                if (InBlock(sector, bytes, slotBytes))
                    sector = nullptr;
            }
            taken.first = static_cast<std::size_t>(-1);
        }
        auto file = image.lock();
        if (!file || FAILED(ReadSectorList(file->fd, sectorSize, where.data() + k, n, bytes)))
            throw FileFault { STG_E_READFAULT };
        // Decoded where they were read (sector sizes keep the slots aligned).
        auto* entries = reinterpret_cast<std::uint32_t*>(bytes);
        for (std::size_t e = 0; e < n * per; ++e)
            entries[e] = byte_order::LoadLE32(bytes + e * 4);
        for (std::size_t j = 0; j < n; ++j)
            table[k + j] = entries + j * per;
        taken.mini = mini;
        taken.first = k;
        taken.count = n;
    }
    const std::uint32_t* entries = table[k];
    const auto at = static_cast<std::size_t>(reinterpret_cast<const BYTE*>(entries) - m_tablePool);
    m_tableSlots[at / slotBytes].used = ++m_uses;
    return entries;
}

void Directory::ForgetTableSlots(bool mini) const
{
    for (TableSlot& slot : m_tableSlots)
        if (slot.mini == mini)
            slot = TableSlot();
}

HRESULT Directory::WalkOnDemand(
    bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>& out) const
{
    std::vector<bool>& owned = mini ? m_ownedMini : m_owned;
    const std::uint32_t count = mini ? miniUnits : sectors;
    const std::size_t tableSize = (mini ? m_miniFatRead : m_fatRead).size() * (sectorSize / 4);
    out.clear();
    if (need) {
        // Filled whole at once (the mini stream's chain of an album of 100,000 items is
        // 300 KB): its pages made present together, not a fault each as the walk reaches them.
        out.reserve(std::min<std::size_t>(need, count));
        MakeResident(out.data(), out.capacity() * sizeof(std::uint32_t));
    }
    // A chain runs through one table sector for a while (an album's directory of 50,000
    // sectors, through 400): looked up as the chain enters a sector, not at every step.
    const unsigned shift = sectorSize == 4096 ? 10 : 7; // entries a table sector: 1 << shift
    const std::uint32_t* held = nullptr;
    std::size_t heldAt = static_cast<std::size_t>(-1);
    HRESULT hr = S_OK;
    try {
        std::uint32_t cur = start;
        while (need == 0 || out.size() < need) {
            if (cur == kEndOfChain) {
                if (need)
                    hr = STG_E_DOCFILECORRUPT; // shorter than its size says
                break;
            }
            if (cur >= count || cur >= tableSize || owned[cur]) {
                hr = STG_E_DOCFILECORRUPT;
                break;
            }
            owned[cur] = true;
            if (out.size() == out.capacity()) {
                // A chain of unknown length (the directory's, 50,000 sectors in an album of
                // 100,000 items) grows here: its new room made present at once.
                std::vector<std::uint32_t> bigger;
                bigger.reserve(
                    std::min<std::size_t>(count, std::max<std::size_t>(1024, 2 * out.size())));
                MakeResident(bigger.data(), bigger.capacity() * sizeof(std::uint32_t));
                bigger.assign(out.begin(), out.end());
                out.swap(bigger);
            }
            out.push_back(cur);
            if (need && out.size() == need)
                break;
            if (cur >> shift != heldAt) {
                heldAt = cur >> shift;
                held = TableSector(mini, heldAt);
            }
            cur = held[cur & ((1u << shift) - 1)];
        }
    } catch (...) {
        for (std::uint32_t u : out)
            owned[u] = false;
        throw;
    }
    if (FAILED(hr))
        for (std::uint32_t u : out)
            owned[u] = false;
    return hr;
}

void Directory::KeepFirstOfEachName(std::vector<Key>& keys) const
{
    // Stable: among equal hashes the order of reach stays. By the hash's bits, eleven a pass,
    // lowest first (a storage of an album holds 100,000 children, and this runs at every
    // opening): three passes leave the sorted keys in the spare block, and those kept are
    // written back into keys from there, with no third block.
    const std::size_t total = keys.size();
    const std::unique_ptr<Key[]> spare(new Key[total]); // filled by the first pass
    Key* from = keys.data();
    Key* to = spare.get();
    constexpr unsigned kBits = 11;
    constexpr std::uint32_t kMask = (1u << kBits) - 1;
    for (unsigned shift = 0; shift < 32; shift += kBits) {
        std::vector<std::size_t> counts(kMask + 2, 0);
        for (std::size_t i = 0; i < total; ++i)
            ++counts[((from[i].hash >> shift) & kMask) + 1];
        for (std::size_t b = 1; b < counts.size(); ++b)
            counts[b] += counts[b - 1];
        for (std::size_t i = 0; i < total; ++i)
            to[counts[(from[i].hash >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    static_assert((32 + kBits - 1) / kBits % 2 == 1, "an odd number of passes ends in spare");
    const Key* sorted = from;
    std::size_t kept = 0;
    // Entries whose hashes agree: each name read once (in the order of their ids, which the
    // directory's blocks are read in), then ordered by name and reach, the first of each
    // name kept. Comparing each with those before it would be quadratic in a file that
    // gives thousands of entries one name.
    struct Named {
        std::u16string name;
        std::size_t reach; // position among sorted
    };
    std::vector<Named> named;
    std::vector<std::size_t> byId;
    for (std::size_t i = 0; i < total;) {
        std::size_t end = i + 1;
        while (end < total && sorted[end].hash == sorted[i].hash)
            ++end;
        if (end == i + 1) { // a name of its own: nothing to compare, nothing to read
            keys[kept++] = sorted[i];
            i = end;
            continue;
        }
        byId.clear();
        for (std::size_t k = i; k < end; ++k)
            byId.push_back(k);
        std::sort(byId.begin(), byId.end(),
            [&](std::size_t x, std::size_t y) { return sorted[x].id < sorted[y].id; });
        named.clear();
        char16_t name[32];
        for (std::size_t k : byId)
            named.push_back({ std::u16string(name, FoldedName(sorted[k].id, name)), k });
        std::sort(named.begin(), named.end(), [](const Named& x, const Named& y) {
            return x.name != y.name ? x.name < y.name : x.reach < y.reach;
        });
        // The first of each name, back in the order of reach.
        byId.clear();
        for (std::size_t n = 0; n < named.size(); ++n)
            if (n == 0 || named[n].name != named[n - 1].name)
                byId.push_back(named[n].reach);
        std::sort(byId.begin(), byId.end());
        for (std::size_t k : byId)
            keys[kept++] = sorted[k];
        i = end;
    }
    keys.resize(kept);
}

const std::vector<Directory::Key>& Directory::IndexOf(
    std::uint32_t storage, const std::vector<std::uint32_t>* reach)
{
    auto it = m_index.find(storage);
    if (it != m_index.end())
        return it->second;
    std::vector<std::uint32_t> order;
    std::vector<Key> keys;
    if (reach || ChildOrder(storage, order)) {
        const std::vector<std::uint32_t>& ids = reach ? *reach : order;
        keys.reserve(ids.size());
        for (std::uint32_t id : ids)
            keys.push_back({ HashOf(id), id });
        KeepFirstOfEachName(keys);
        if (onDemand && !ids.empty())
            childCount[storage] = static_cast<std::uint32_t>(ids.size());
    } else if (onDemand) {
        Damaged(); // a loop, an entry out of range or reached twice
    } else {
        GLIMMORA_ASSERT(false); // checked at opening
    }
    return m_index.emplace(storage, std::move(keys)).first->second;
}

std::uint32_t Directory::Lookup(std::uint32_t storage, const std::u16string& key)
{
    if (key.size() > 32)
        return kNoStream;
    if (onDemand && m_index.find(storage) == m_index.end())
        return Descend(storage, key);
    return FindInIndex(storage, key);
}

std::shared_ptr<Entry> Directory::MakeOnDemand(
    std::uint32_t id, const std::shared_ptr<Directory>& self, std::uint32_t parent) const
{
    // The entry itself was checked by the descent or the listing that reached it (the root's
    // by opening); what is left is where it stands and, for a stream, its chain.
    if (m_made[id])
        Damaged(); // reached from a second place: a storage could hold itself
    const BYTE* rec = Record(id); // nothing below reads another entry
    unsigned depth = 0;
    if (parent != kNoStream) {
        auto above = m_depth.find(parent);
        depth = (above == m_depth.end() ? 0 : above->second) + 1;
        if (rec[66] == 1 && depth > kMaxDepth)
            Damaged();
    }
    auto e = std::make_shared<Entry>();
    e->diskId = id;
    e->diskGen = generation;
    ReadFields(rec, *e);
    if (e->type == STGTY_STORAGE) {
        auto count = childCount.find(id);
        e->diskChildren = count == childCount.end() ? 0 : count->second;
        if (byte_order::LoadLE32(rec + 76) != kNoStream)
            e->SetUnread(self);
        m_depth[id] = depth;
        m_made[id] = true;
        return e;
    }
    // Version 3 writers may leave rubbish in the high half of the size.
    const std::uint64_t size
        = version == 3 ? byte_order::LoadLE32(rec + 120) : byte_order::LoadLE64(rec + 120);
    if (size == 0) {
        e->content = Content::InMemory();
        m_made[id] = true;
        return e;
    }
    const bool mini = size < kMiniCutoff;
    const std::uint64_t unit = mini ? kMiniSectorSize : sectorSize;
    const std::uint64_t need = (size + unit - 1) / unit;
    if (need > (mini ? miniUnits : sectors))
        Damaged();
    std::vector<std::uint32_t> units;
    if (FAILED(WalkOnDemand(
            mini, byte_order::LoadLE32(rec + 116), static_cast<std::size_t>(need), units)))
        Damaged();
    auto file = image.lock();
    if (!file)
        throw FileFault { STG_E_READFAULT };
    e->content = Content::OnDisk(std::move(file), std::move(units), mini, size);
    m_made[id] = true;
    return e;
}

std::shared_ptr<Entry> Directory::Make(
    std::uint32_t id, const std::shared_ptr<Directory>& self, std::uint32_t parent) const
{
    if (onDemand)
        return MakeOnDemand(id, self, parent);
    const BYTE* rec = Record(id);
    auto e = std::make_shared<Entry>();
    e->diskId = id;
    e->diskGen = generation;
    ReadFields(rec, *e);
    if (e->type == STGTY_STORAGE) {
        auto count = childCount.find(id);
        e->diskChildren = count == childCount.end() ? 0 : count->second;
        if (byte_order::LoadLE32(rec + 76) != kNoStream)
            e->SetUnread(self);
        return e;
    }
    // Version 3 writers may leave rubbish in the high half of the size.
    const std::uint64_t size
        = version == 3 ? byte_order::LoadLE32(rec + 120) : byte_order::LoadLE64(rec + 120);
    if (size == 0) {
        e->content = Content::InMemory();
        return e;
    }
    // The chain was walked and found whole at opening; walking it again cannot go astray,
    // but stays bounded all the same.
    const bool mini = size < kMiniCutoff;
    const SectorTable& table = mini ? miniFat : fat;
    const std::uint32_t count = mini ? miniUnits : sectors;
    const std::uint64_t unit = mini ? kMiniSectorSize : sectorSize;
    const std::size_t need = static_cast<std::size_t>((size + unit - 1) / unit);
    std::vector<std::uint32_t> units;
    units.reserve(std::min<std::size_t>(need, count));
    std::uint32_t cur = byte_order::LoadLE32(rec + 116);
    while (units.size() < need && cur < count && cur < table.size()) {
        units.push_back(cur);
        cur = table[cur];
    }
    auto file = image.lock();
    if (units.size() != need || !file) {
        GLIMMORA_ASSERT(false); // checked at opening
        e->content = Content::InMemory();
        return e;
    }
    e->content = Content::OnDisk(std::move(file), std::move(units), mini, size);
    return e;
}

bool Entry::FindOwn(const std::u16string& key, std::shared_ptr<Entry>& child)
{
    auto it = m_children.find(key);
    if (it != m_children.end()) {
        child = it->second;
        return true;
    }
    if (!m_unread || !m_unread->Live() || m_takenOut.count(key))
        return false;
    GLIMMORA_ASSERT(diskGen == m_unread->generation);
    const std::uint32_t id = m_unread->Lookup(diskId, key);
    if (id == kNoStream)
        return false;
    child = m_unread->Make(id, m_unread, diskId);
    m_children.emplace(key, child);
    ++m_madeFromFile;
    return true;
}

std::size_t Entry::ChildCount()
{
    if (!m_unread || !m_unread->Live())
        return children().size();
    // The file's children not made yet are those of its index (the first of each name)
    // neither made one at a time nor taken out after that.
    return m_children.size() + (m_unread->IndexOf(diskId).size() - m_madeFromFile);
}

void Entry::TakeOut(const std::u16string& key)
{
    auto it = m_children.find(key);
    GLIMMORA_ASSERT(it != m_children.end());
    if (m_unread)
        m_takenOut.insert(it->first);
    m_children.erase(it);
}

void Entry::ReadChildren()
{
    std::shared_ptr<Directory> dir = m_unread;
    if (dir->Live()) {
        GLIMMORA_ASSERT(diskGen == dir->generation);
        // In the order of their ids, so that their entries are read from the file in order.
        std::vector<std::uint32_t> ids;
        const std::vector<Directory::Key>& index = dir->IndexOf(diskId);
        ids.reserve(index.size());
        for (const Directory::Key& k : index)
            ids.push_back(k.id);
        std::sort(ids.begin(), ids.end());
        char16_t name[32];
        for (std::uint32_t id : ids) {
            std::u16string key(name, dir->FoldedName(id, name));
            if (m_children.find(key) == m_children.end() && !m_takenOut.count(key))
                m_children.emplace(std::move(key), dir->Make(id, dir, diskId));
        }
    } else {
        // Settle made every child of the tree it was given before it took the tables; no
        // other tree can still be reading from them.
        GLIMMORA_ASSERT(false);
    }
    m_unread.reset();
    m_takenOut.clear();
    m_madeFromFile = 0;
}

HRESULT Settle(Entry& root, FileImage& image)
{
    // Every tree with children still to make reads from the directory its Load left here
    // (a copy elsewhere is made whole first): without one, root has none, and the walk
    // below, which costs what the tree holds, is not needed on every commit.
    if (!image.unread)
        return S_OK;
    try {
        std::vector<Entry*> storages { &root };
        while (!storages.empty()) {
            Entry* e = storages.back();
            storages.pop_back();
            for (auto& [key, c] : e->children())
                if (c && c->type == STGTY_STORAGE)
                    storages.push_back(c.get());
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    {
        Directory& dir = *image.unread;
        if (dir.layout) {
            // The directory as opening checked it: nothing has written the file since (a
            // commit in place is what comes next, and only after this).
            ByteBuffer bytes;
            try {
                if (!dir.whole.empty()) {
                    bytes = std::move(dir.whole);
                } else {
                    const HRESULT hr = dir.ReadAll(bytes);
                    if (FAILED(hr))
                        return hr;
                }
            } catch (const std::bad_alloc&) {
                return STG_E_INSUFFICIENTMEMORY;
            }
            dir.layout->fat = std::move(dir.fat);
            dir.layout->miniFat = std::move(dir.miniFat);
            dir.layout->dir = std::move(bytes);
            dir.layout->dirChain = std::move(dir.dirChain);
            image.layout = std::move(dir.layout);
        }
        dir.Retire();
        dir.fat = SectorTable();
        dir.miniFat = SectorTable();
        dir.dirChain = std::vector<std::uint32_t>();
        dir.links = decltype(dir.links)();
        dir.types = ByteBuffer();
        dir.hashes = decltype(dir.hashes)();
        dir.whole = ByteBuffer();
        image.unread.reset();
    }
    return S_OK;
}

bool SettleChanged(FileImage& image)
{
    if (!image.unread || !image.unread->Live() || !image.unread->layout)
        return false;
    Directory& dir = *image.unread;
    try {
        // The planner for changes makes none of the children it passes over: what changed
        // was made as it was reached (the storages above it too), the rest stays in the file.
        if (!dir.whole.empty()) {
            dir.layout->dir = dir.whole; // kept, for the rest of the tree if the commit is not done
            dir.layout->dirChain = std::move(dir.dirChain);
        } else {
            // The commit reads the few entries it changes or passes from the file again (the
            // directory keeps its chain to read them by).
            dir.layout->dirSource = &dir;
            dir.layout->dirChain = dir.dirChain;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    dir.layout->fat = std::move(dir.fat);
    dir.layout->miniFat = std::move(dir.miniFat);
    image.layout = std::move(dir.layout);
    return true;
}

bool DirectoryEntryUsed(const Directory& directory, std::uint32_t id)
{
    const BYTE type = directory.types[id];
    return type == Directory::kBadName ? directory.Record(id)[66] != 0 : type != 0;
}

void Unsettle(FileImage& image)
{
    Directory& dir = *image.unread;
    Layout& layout = *image.layout;
    dir.fat = std::move(layout.fat);
    dir.miniFat = std::move(layout.miniFat);
    dir.dirChain = std::move(layout.dirChain);
    layout.dir = ByteBuffer();
    layout.dirSource = nullptr;
    dir.layout = std::move(image.layout);
}

namespace {

class Reader {
public:
    Reader(const std::shared_ptr<FileImage>& image, bool onDemand)
        : m_image(image)
        , m_onDemand(onDemand)
    {
    }

    HRESULT Run(std::shared_ptr<Entry>& root);

private:
    // Opening on demand, from the FAT's sectors on: the chains of the directory, the mini
    // stream and the mini FAT, and the root's entry.
    HRESULT RunOnDemand(std::vector<std::uint32_t> fatSectors, std::shared_ptr<Entry>& root);
    HRESULT ReadSector(std::uint32_t sector, BYTE* out);
    HRESULT ReadSectors(const std::vector<std::uint32_t>& sectors, BYTE* out)
    {
        return ReadSectorList(m_image->fd, m_ss, sectors.data(), sectors.size(), out);
    }
    HRESULT ReadSectors(const std::uint32_t* sectors, std::size_t count, BYTE* out)
    {
        return ReadSectorList(m_image->fd, m_ss, sectors, count, out);
    }
    // A table of sector numbers (the FAT, the mini FAT) held in the sectors given.
    HRESULT ReadTable(const std::vector<std::uint32_t>& sectors, SectorTable& table);
    // The chain from start through the FAT (or the mini FAT). need == 0 walks to the end of
    // the chain; otherwise exactly need links. Every sector belongs to one chain at most,
    // so a loop, or two chains joined, is found the moment a sector comes round again.
    HRESULT Walk(bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>* out);
    bool Claim(std::uint32_t sector)
    {
        if (sector >= m_sectors || m_owned[sector])
            return false;
        m_owned[sector] = true;
        return true;
    }
    // Calls f(id, record) for every directory entry in the order of their ids, the
    // directory read a megabyte at a time into one buffer.
    template <typename F> HRESULT ForEachRecord(F&& f);
    // Reads the directory's chain and what the directory keeps of each entry (its links,
    // type and name's hash), where each entry's chain starts and its size, and the root's
    // entry: the one reading of the directory at opening.
    HRESULT ReadDirectory();
    // Checks every entry reachable from the root as the elements made from it will see it:
    // each reached once, of a known type, with a name that fits, storages at most kMaxDepth
    // deep; of two children of one name only the first counts, so the elements of a second
    // storage of a name are not looked at (nothing would reach them). Then the chains of the
    // streams reached, in the order of their ids.
    HRESULT CheckTree();
    // Where a stream's chain starts and its size (version 3 writers may leave rubbish in the
    // high half of the size, which is not read), as the directory's one reading found them.
    struct Chain {
        std::uint32_t start;
        std::uint32_t sizeLow, sizeHigh; // halves: twelve bytes an entry, not sixteen
        std::uint64_t size() const { return std::uint64_t { sizeHigh } << 32 | sizeLow; }
    };
    HRESULT CheckStream(const Chain& chain);

    std::shared_ptr<FileImage> m_image;
    bool m_onDemand;
    std::uint32_t m_ss = 512;
    std::uint32_t m_sectors = 0; // whole or partial sectors after the header
    int m_version = 3;
    BYTE m_header[512] {};
    BYTE m_rootRec[kEntrySize] {};
    SectorTable m_fat;
    SectorTable m_miniFat;
    std::vector<bool> m_owned; // sectors already in some chain (or FAT, DIFAT)
    std::vector<bool> m_ownedMini; // the same for mini sectors
    std::uint32_t m_miniUnits = 0; // mini sectors the mini stream holds
    std::uint32_t m_entries = 0;
    std::uint64_t m_generation = NewGeneration(); // of the layout this reader keeps
    std::vector<std::uint32_t> m_fatSectors, m_difatSectors, m_miniFatChain;
    std::vector<std::uint32_t> m_miniStream;
    std::uint64_t m_miniSize = 0;
    // Of every entry, by directory id: the directory is read once, and its streams' chains are
    // checked only after the tree has told which streams count.
    std::vector<Chain, UninitializedAllocator<Chain>> m_chains;
    std::shared_ptr<Directory> m_directory = std::make_shared<Directory>();
    // Whether commits in place can take the file's tables; the layout they keep.
    bool LayoutKeepable() const;
    std::unique_ptr<Layout> MakeLayout();
};

HRESULT Reader::ReadSector(std::uint32_t sector, BYTE* out)
{
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * m_ss;
    const ssize_t got = os::PReadAll(m_image->fd, out, m_ss, static_cast<off_t>(offset));
    if (got < 0)
        return STG_E_READFAULT;
    std::memset(out + got, 0, m_ss - static_cast<std::size_t>(got));
    return S_OK;
}

HRESULT Reader::ReadTable(const std::vector<std::uint32_t>& sectors, SectorTable& table)
{
    // Read into the table itself and put each entry in the host's order where it lies: a
    // FAT of a large file is megabytes, and a second buffer of its bytes as much again.
    table.resize(sectors.size() * (m_ss / 4));
    BYTE* bytes = reinterpret_cast<BYTE*>(table.data());
    const HRESULT hr = ReadSectors(sectors, bytes);
    if (FAILED(hr))
        return hr;
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = byte_order::LoadLE32(bytes + 4 * k);
    return S_OK;
}

HRESULT Reader::Walk(
    bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>* out)
{
    const SectorTable& table = mini ? m_miniFat : m_fat;
    std::vector<bool>& owned = mini ? m_ownedMini : m_owned;
    // A link leads on only below both the sectors there are and the table's end. Kept in
    // locals: opening a large file walks more than a million links.
    const std::uint32_t* links = table.data();
    const std::uint32_t bound = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({ mini ? m_miniUnits : m_sectors, table.size(), kEndOfChain }));
    const auto ownedAt = owned.begin();
    const std::size_t most = need ? need : std::numeric_limits<std::size_t>::max();
    if (out) {
        out->clear();
        if (need)
            out->reserve(std::min<std::size_t>(need, bound));
    }
    std::size_t walked = 0;
    std::uint32_t cur = start;
    for (; walked < most; ++walked) {
        if (cur >= bound || ownedAt[cur]) {
            if (cur == kEndOfChain && !need)
                return S_OK;
            return STG_E_DOCFILECORRUPT; // past the end, shorter than its size says, or a loop
        }
        ownedAt[cur] = true;
        if (out)
            out->push_back(cur);
        cur = links[cur];
    }
    return S_OK;
}

HRESULT Reader::Run(std::shared_ptr<Entry>& root)
{
    const std::uint64_t size = m_image->fileSize;
    const ssize_t got = os::PReadAll(m_image->fd, m_header, std::min<std::uint64_t>(size, 512), 0);
    if (got < 0)
        return STG_E_READFAULT;
    if (got < 8 || std::memcmp(m_header, kSignature, 8) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (got < 512)
        return STG_E_DOCFILECORRUPT;
    const std::uint16_t major = byte_order::LoadLE16(m_header + 26);
    const std::uint16_t shift = byte_order::LoadLE16(m_header + 30);
    if (byte_order::LoadLE16(m_header + 28) != 0xFFFE || byte_order::LoadLE16(m_header + 32) != 6
        || byte_order::LoadLE32(m_header + 56) != kMiniCutoff)
        return STG_E_DOCFILECORRUPT;
    if (major == 3 && shift == 9)
        m_version = 3;
    else if (major == 4 && shift == 12)
        m_version = 4;
    else
        return STG_E_DOCFILECORRUPT;
    m_ss = 1u << shift;
    m_image->sectorSize = m_ss;
    if (size < m_ss)
        return STG_E_DOCFILECORRUPT;
    m_sectors = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((size - m_ss + m_ss - 1) / m_ss, kMaxRegSect));

    // FAT sectors: 109 in the header, the rest along the DIFAT chain.
    const std::uint32_t fatCount = byte_order::LoadLE32(m_header + 44);
    if (fatCount > m_sectors)
        return STG_E_DOCFILECORRUPT;
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < kHeaderFatSlots && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(byte_order::LoadLE32(m_header + 76 + 4 * i));
    std::vector<BYTE> sector(m_ss);
    m_owned.assign(m_sectors, false);
    std::uint32_t difat = byte_order::LoadLE32(m_header + 68);
    const std::uint32_t perDifat = m_ss / 4 - 1;
    while (fatSectors.size() < fatCount) {
        if (!Claim(difat))
            return STG_E_DOCFILECORRUPT;
        m_difatSectors.push_back(difat);
        HRESULT hr = ReadSector(difat, sector.data());
        if (FAILED(hr))
            return hr;
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(byte_order::LoadLE32(sector.data() + 4 * i));
        difat = byte_order::LoadLE32(sector.data() + 4 * perDifat);
    }
    for (std::uint32_t s : fatSectors) {
        if (!Claim(s))
            return STG_E_DOCFILECORRUPT;
    }
    if (m_onDemand)
        return RunOnDemand(std::move(fatSectors), root);
    HRESULT hr = ReadTable(fatSectors, m_fat);
    if (FAILED(hr))
        return hr;

    hr = ReadDirectory();
    if (FAILED(hr))
        return hr;

    // The mini stream (the root entry's stream) and the mini FAT.
    const BYTE* rootRec = m_rootRec;
    if (rootRec[66] != 5)
        return STG_E_DOCFILECORRUPT;
    std::uint64_t miniSize = m_version == 3 ? byte_order::LoadLE32(rootRec + 120)
                                            : byte_order::LoadLE64(rootRec + 120);
    if (miniSize > static_cast<std::uint64_t>(m_sectors) * m_ss)
        return STG_E_DOCFILECORRUPT;
    if (miniSize > 0) {
        hr = Walk(false, byte_order::LoadLE32(rootRec + 116),
            static_cast<std::size_t>((miniSize + m_ss - 1) / m_ss), &m_miniStream);
        if (FAILED(hr))
            return hr;
    }
    m_image->SetMiniStreamSectors(m_miniStream);
    m_miniSize = miniSize;
    m_miniUnits = static_cast<std::uint32_t>((miniSize + kMiniSectorSize - 1) / kMiniSectorSize);
    m_ownedMini.assign(m_miniUnits, false);
    const std::uint32_t miniFatStart = byte_order::LoadLE32(m_header + 60);
    if (byte_order::LoadLE32(m_header + 64) > 0 && miniFatStart != kEndOfChain) {
        std::vector<std::uint32_t> chain;
        hr = Walk(false, miniFatStart, 0, &chain);
        if (FAILED(hr))
            return hr;
        m_miniFatChain = chain;
        hr = ReadTable(chain, m_miniFat);
        if (FAILED(hr))
            return hr;
    }
    m_fatSectors = std::move(fatSectors);
    Directory& d = *m_directory;
    d.image = m_image;
    d.sectorSize = m_ss;
    d.sectors = m_sectors;
    d.miniUnits = m_miniUnits;
    d.version = m_version;
    d.generation = m_generation;
    hr = CheckTree();
    if (FAILED(hr))
        return hr;
    d.layout = LayoutKeepable() ? MakeLayout() : nullptr;
    d.fat = std::move(m_fat);
    d.miniFat = std::move(m_miniFat);
    root = d.Make(0, m_directory);
    m_image->layout.reset();
    m_image->unread = m_directory;
    return S_OK;
}

HRESULT Reader::RunOnDemand(std::vector<std::uint32_t> fatSectors, std::shared_ptr<Entry>& root)
{
    Directory& d = *m_directory;
    d.onDemand = true;
    d.image = m_image;
    d.sectorSize = m_ss;
    d.sectors = m_sectors;
    d.version = m_version;
    d.generation = m_generation;
    // The directory's chain first, through the FAT's sectors as it needs them; then the mini
    // FAT's, whose sectors are known only after that.
    d.SetTables(std::move(fatSectors), std::move(m_owned));
    try {
        std::vector<std::uint32_t> chain;
        HRESULT hr = d.WalkOnDemand(false, byte_order::LoadLE32(m_header + 48), 0, chain);
        if (FAILED(hr))
            return hr;
        if (chain.empty())
            return STG_E_DOCFILECORRUPT;
        d.dirChain = std::move(chain);
        d.entries = static_cast<std::uint32_t>(d.dirChain.size() * m_ss / kEntrySize);
        d.ResetEntries();
        const BYTE* rootRec = d.Record(0);
        const std::uint16_t nameBytes = byte_order::LoadLE16(rootRec + 64);
        if (rootRec[66] != 5 || nameBytes > 64 || nameBytes % 2 != 0)
            return STG_E_DOCFILECORRUPT;
        const std::uint64_t miniSize = m_version == 3 ? byte_order::LoadLE32(rootRec + 120)
                                                      : byte_order::LoadLE64(rootRec + 120);
        if (miniSize > static_cast<std::uint64_t>(m_sectors) * m_ss)
            return STG_E_DOCFILECORRUPT;
        std::vector<std::uint32_t> miniStream;
        if (miniSize > 0) {
            hr = d.WalkOnDemand(false, byte_order::LoadLE32(rootRec + 116),
                static_cast<std::size_t>((miniSize + m_ss - 1) / m_ss), miniStream);
            if (FAILED(hr))
                return hr;
        }
        std::vector<std::uint32_t> miniFatChain;
        const std::uint32_t miniFatStart = byte_order::LoadLE32(m_header + 60);
        if (byte_order::LoadLE32(m_header + 64) > 0 && miniFatStart != kEndOfChain) {
            hr = d.WalkOnDemand(false, miniFatStart, 0, miniFatChain);
            if (FAILED(hr))
                return hr;
        }
        d.SetMiniTable(std::move(miniFatChain),
            static_cast<std::uint32_t>((miniSize + kMiniSectorSize - 1) / kMiniSectorSize));
        m_image->SetMiniStreamSectors(std::move(miniStream));
        root = d.Make(0, m_directory);
    } catch (const FileFault& fault) {
        return fault.result;
    }
    m_image->layout.reset();
    m_image->unread = m_directory;
    return S_OK;
}

// Whether commits in place can take the file's tables: not for version 4, nor when sectors
// in use are called free by the tables (a commit would take them for free space).
bool Reader::LayoutKeepable() const
{
    if (m_version != 3)
        return false;
    for (std::uint32_t s : m_fatSectors)
        if (s >= m_fat.size() || m_fat[s] != kFatSect)
            return false;
    for (std::uint32_t s : m_difatSectors)
        if (s >= m_fat.size() || m_fat[s] != kDifSect)
            return false;
    // A chain is walked only as far as its size needs, so its last link may say free. The
    // table is looked through first (free sectors are few, and a large file's owned sectors
    // are a million bits), the owned bits only where it says free or does not reach.
    auto ownedFree = [](const std::vector<bool>& owned, const SectorTable& table) {
        const std::size_t covered = std::min(owned.size(), table.size());
        for (std::size_t s = 0; s < covered; ++s)
            if (table[s] == kFreeSect && owned[s])
                return true;
        for (std::size_t s = covered; s < owned.size(); ++s)
            if (owned[s])
                return true;
        return false;
    };
    return !ownedFree(m_owned, m_fat) && !ownedFree(m_ownedMini, m_miniFat);
}

// The layout commits in place keep, but for the FAT, the mini FAT and the directory's bytes,
// which the directory keeps until Settle hands them over.
std::unique_ptr<Layout> Reader::MakeLayout()
{
    auto layout = std::make_unique<Layout>();
    layout->generation = m_generation;
    std::memcpy(layout->header, m_header, sizeof layout->header);
    layout->sectors = m_sectors;
    layout->fatSectors = std::move(m_fatSectors);
    layout->difatSectors = std::move(m_difatSectors);
    layout->miniFatChain = std::move(m_miniFatChain);
    layout->miniStreamChain = std::move(m_miniStream);
    layout->miniStreamSize = m_miniSize;
    return layout;
}

template <typename F> HRESULT Reader::ForEachRecord(F&& f)
{
    Directory& d = *m_directory;
    const std::vector<std::uint32_t>& chain = d.dirChain;
    const std::size_t perSector = m_ss / kEntrySize;
    auto each = [&](const BYTE* bytes, std::size_t sectors, std::size_t firstSector) {
        for (std::size_t k = 0; k < sectors * perSector; ++k) {
            const HRESULT hr = f(
                static_cast<std::uint32_t>(firstSector * perSector + k), bytes + k * kEntrySize);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    };
    // A directory of up to a megabyte is read once and kept: a larger one costs more to keep
    // (in memory new to the process) than to read again.
    const std::size_t perRead = std::max<std::size_t>(1, (std::size_t { 1 } << 20) / m_ss);
    if (chain.size() <= perRead) {
        if (d.whole.empty()) {
            d.whole.resize(chain.size() * m_ss);
            const HRESULT hr = ReadSectors(chain, d.whole.data());
            if (FAILED(hr)) {
                d.whole = ByteBuffer();
                return hr;
            }
        }
        return each(d.whole.data(), chain.size(), 0);
    }
    // A larger one a part at a time, each part small enough that what the read copies in is
    // still in the processor's cache when its entries are looked at, and little new memory.
    const std::size_t perPart = std::max<std::size_t>(1, (std::size_t { 64 } << 10) / m_ss);
    ByteBuffer buffer(perPart * m_ss);
    for (std::size_t at = 0; at < chain.size(); at += perPart) {
        const std::size_t n = std::min(perPart, chain.size() - at);
        HRESULT hr = ReadSectors(chain.data() + at, n, buffer.data());
        if (SUCCEEDED(hr))
            hr = each(buffer.data(), n, at);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Reader::ReadDirectory()
{
    Directory& d = *m_directory;
    HRESULT hr = Walk(false, byte_order::LoadLE32(m_header + 48), 0, &d.dirChain);
    if (FAILED(hr))
        return hr;
    if (d.dirChain.empty())
        return STG_E_DOCFILECORRUPT;
    m_entries = static_cast<std::uint32_t>(d.dirChain.size() * m_ss / kEntrySize);
    d.entries = m_entries;
    d.links.resize(m_entries);
    d.types.resize(m_entries);
    d.hashes.resize(m_entries);
    m_chains.resize(m_entries);
    return ForEachRecord([&](std::uint32_t id, const BYTE* rec) {
        if (id == 0)
            std::memcpy(m_rootRec, rec, kEntrySize);
        d.links[id] = { byte_order::LoadLE32(rec + 68), byte_order::LoadLE32(rec + 72),
            byte_order::LoadLE32(rec + 76) };
        const std::uint16_t nameBytes = byte_order::LoadLE16(rec + 64);
        d.types[id] = nameBytes > 64 || nameBytes % 2 != 0 ? Directory::kBadName : rec[66];
        char16_t name[32];
        d.hashes[id] = HashName(name, RecordName(rec, name, true));
        m_chains[id] = { byte_order::LoadLE32(rec + 116), byte_order::LoadLE32(rec + 120),
            m_version == 3 ? 0 : byte_order::LoadLE32(rec + 124) };
        return S_OK;
    });
}

HRESULT Reader::CheckStream(const Chain& chain)
{
    const std::uint64_t size = chain.size();
    const std::uint32_t start = chain.start;
    if (size == 0)
        return S_OK;
    if (size < kMiniCutoff) {
        const std::size_t need = static_cast<std::size_t>((size + 63) / 64);
        if (need > m_miniUnits)
            return STG_E_DOCFILECORRUPT;
        return Walk(true, start, need, nullptr);
    }
    if (size > static_cast<std::uint64_t>(m_sectors) * m_ss)
        return STG_E_DOCFILECORRUPT;
    return Walk(false, start, static_cast<std::size_t>((size + m_ss - 1) / m_ss), nullptr);
}

HRESULT Reader::CheckTree()
{
    Directory& d = *m_directory;
    // The root's type was checked with its mini stream; its name's length is checked here.
    if (d.types[0] == Directory::kBadName)
        return STG_E_DOCFILECORRUPT;
    std::vector<bool> reached(m_entries, false);
    reached[0] = true;
    bool streams = false;
    // Storages still to check: (directory id, depth). Explicit stacks: a damaged or merely
    // unbalanced tree may be as deep as the directory is long.
    std::vector<std::pair<std::uint32_t, unsigned>> storages { { 0, 0 } };
    std::vector<std::uint32_t> siblings;
    std::vector<std::uint32_t> order;
    while (!storages.empty()) {
        const auto [id, depth] = storages.back();
        storages.pop_back();
        siblings.assign(1, d.links[id].child);
        order.clear();
        bool storageChild = false;
        while (!siblings.empty()) {
            const std::uint32_t s = siblings.back();
            siblings.pop_back();
            if (s == kNoStream)
                continue;
            if (s >= m_entries || reached[s])
                return STG_E_DOCFILECORRUPT; // out of range, or a cycle
            reached[s] = true;
            // A known type (the root's only at the root) and a name that fits.
            const BYTE type = d.types[s];
            if (type != 1 && type != 2)
                return STG_E_DOCFILECORRUPT;
            siblings.push_back(d.links[s].left);
            siblings.push_back(d.links[s].right);
            if (type == 1) {
                if (depth >= kMaxDepth)
                    return STG_E_DOCFILECORRUPT;
                storageChild = true;
            } else {
                streams = true;
            }
            order.push_back(s);
        }
        if (!order.empty())
            d.childCount.emplace(id, static_cast<std::uint32_t>(order.size()));
        if (!storageChild)
            continue;
        // Which storages count: the first child of each name. The index made for that is
        // the storage's own, kept for finding its children by name.
        for (const Directory::Key& k : d.IndexOf(id, &order))
            if (d.types[k.id] == 1)
                storages.push_back({ k.id, depth + 1 });
    }
    if (!streams)
        return S_OK;
    // The chains of the streams reached: no two of them, nor a table, share a sector
    // whichever is walked first, so the order of the ids serves.
    for (std::uint32_t id = 0; id < m_entries; ++id) {
        if (reached[id] && d.types[id] == 2) {
            const HRESULT hr = CheckStream(m_chains[id]);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

} // namespace

namespace {

HRESULT LoadWith(
    const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root, bool onDemand)
{
    try {
        Reader reader(image, onDemand);
        std::shared_ptr<Entry> tree;
        const HRESULT hr = reader.Run(tree);
        if (SUCCEEDED(hr))
            root = std::move(tree);
        return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace

HRESULT Load(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root)
{
    return LoadWith(image, root, false);
}

HRESULT LoadOnDemand(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root)
{
    return LoadWith(image, root, true);
}

} // namespace glimmora::cfb
