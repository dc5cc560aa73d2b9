// platform/ole/compound_file_directory.cpp
//
// The directory of a file read into a tree: its entries read again as elements are made (a
// block of entries at a time, or on demand a group of its sectors into a few slots), the
// index of a storage's children by name (the first of each name, in the order the check at
// opening reached them) and the lookups through it, and the elements made from its entries.
// What opening checked is in compound_file_read.cpp; the tables read on demand and the
// elements made that way in compound_file_on_demand.cpp.
#include "platform/ole/internal/compound_file_directory.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/thread_heap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace glimmora::cfb {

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
        droppedNames += static_cast<std::uint32_t>(ids.size() - keys.size());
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

std::shared_ptr<Entry> Directory::EntryOfRecord(std::uint32_t id, const BYTE* rec,
    const std::shared_ptr<Directory>& self, std::uint64_t* size) const
{
    auto e = std::make_shared<Entry>();
    e->diskId = id;
    e->diskGen = generation;
    ReadFields(rec, *e);
    *size = 0;
    if (e->type == STGTY_STORAGE) {
        auto count = childCount.find(id);
        e->diskChildren = count == childCount.end() ? 0 : count->second;
        if (byte_order::LoadLE32(rec + 76) != kNoStream)
            e->SetUnread(self);
        return e;
    }
    // Version 3 writers may leave rubbish in the high half of the size.
    *size = version == 3 ? byte_order::LoadLE32(rec + 120) : byte_order::LoadLE64(rec + 120);
    if (*size == 0)
        e->content = Content::InMemory();
    return e;
}

std::shared_ptr<Entry> Directory::Make(
    std::uint32_t id, const std::shared_ptr<Directory>& self, std::uint32_t parent) const
{
    if (onDemand)
        return MakeOnDemand(id, self, parent);
    const BYTE* rec = Record(id);
    std::uint64_t size = 0;
    auto e = EntryOfRecord(id, rec, self, &size);
    if (e->type == STGTY_STORAGE || size == 0)
        return e;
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

} // namespace glimmora::cfb
