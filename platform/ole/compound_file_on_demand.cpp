// platform/ole/compound_file_on_demand.cpp
//
// A directory read on demand (LoadOnDemand): the FAT and mini FAT sectors read as a chain
// first needs them, in runs of up to 16 KB into a few slots; the chains walked through them,
// each claiming its sectors so that two chains that share one are found out as the second is
// walked; and the elements made from entries a descent or a listing reached and checked.
// Damage found here throws FileFault.
#include "platform/ole/internal/compound_file_directory.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/thread_heap.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace glimmora::cfb {

namespace {

// Whether p points into the size bytes from block (null never does).
bool InBlock(const void* p, const BYTE* block, std::size_t size)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    return at >= start && at - start < size;
}

} // namespace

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
    std::uint64_t size = 0;
    auto e = EntryOfRecord(id, rec, self, &size);
    if (e->type == STGTY_STORAGE) {
        m_depth[id] = depth;
        m_made[id] = true;
        return e;
    }
    if (size == 0) {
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

} // namespace glimmora::cfb
