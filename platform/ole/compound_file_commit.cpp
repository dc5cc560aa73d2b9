// platform/ole/compound_file_commit.cpp
//
// The planner and writer of one commit in place: the full planner, the writing of what it
// planned, and the commit's run.
//
// A commit in place never changes what the file as it stands reads: new stream bytes go to
// sectors its FAT calls free (or past its end), new mini streams to mini sectors its mini FAT
// calls free, and every table sector that changes (FAT, DIFAT, mini FAT, directory) to a
// sector free in the file, but for FAT and DIFAT sectors past the header's that change only
// where the file's version reads nothing (compound_file_commit_tables.cpp). Only the header
// names where the tables begin, so it is written last, once the rest is on the disk:
//
//   1. the new sectors are written and flushed: the old version is still whole, and any
//      reader (another program, a copy, a backup) reads it; a crash here leaves it so;
//   2. the header is written (one sector, written whole) and flushed: the new version is;
//   3. the FAT entries of the sectors freed, where they lie, not waited for.
//
// Nothing needs rolling back after a crash, and no journal is written; the sectors a crash
// left written are free in the file, or held by FAT entries no chain reaches, which the next
// open calls free; the next commit writes over them. Journals left by
// earlier versions, which overwrote tables in place, are still rolled back at the open
// (compound_file_journal.cpp). A header that cannot be written puts the old one back; one
// whose fate is not known leaves the file to be written anew at the next commit.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace glimmora::cfb {

namespace {

// StgCommitCounts, for the whole process.
std::atomic<std::uint64_t> g_commits { 0 };
std::atomic<std::uint64_t> g_sectorsWritten { 0 };
std::atomic<std::uint64_t> g_sectorsCopied { 0 };

} // namespace

bool InPlace::OldChildren(std::uint32_t id, const Entry::Children& children,
    std::vector<std::pair<const Entry*, std::uint32_t>>& out, std::uint32_t& entries) const
{
    out.clear();
    entries = 0;
    // In order, the file's names come sorted as the children's keys do, so one pass over
    // both pairs them; a tree out of order (another writer, damage) is searched by name.
    std::vector<std::uint32_t> stack;
    std::u16string name, prev;
    bool sorted = true;
    auto next = children.begin();
    std::uint32_t cur = byte_order::LoadLE32(OldRec(id) + 76);
    while (cur != kNoStream || !stack.empty()) {
        while (cur != kNoStream) {
            if (cur >= OldEntries() || ++entries > OldEntries())
                return false;
            stack.push_back(cur);
            cur = byte_order::LoadLE32(OldRec(cur) + 68);
        }
        cur = stack.back();
        stack.pop_back();
        const BYTE* rec = OldRec(cur);
        char16_t folded[32];
        name.assign(folded, RecordName(rec, folded, true));
        if (sorted && !prev.empty() && !FoldedLess()(prev, name))
            sorted = false;
        if (sorted) {
            while (next != children.end() && FoldedLess()(next->first, name))
                ++next;
            if (next != children.end() && next->first == name)
                out.emplace_back(next->second.get(), cur);
        } else {
            auto it = children.find(name);
            if (it != children.end())
                out.emplace_back(it->second.get(), cur);
        }
        prev = name;
        cur = byte_order::LoadLE32(rec + 72);
    }
    // By element, the first pairing of each first.
    std::stable_sort(out.begin(), out.end(),
        [](const auto& a, const auto& b) { return std::less<const Entry*>()(a.first, b.first); });
    return true;
}

std::uint32_t InPlace::AllocSector()
{
    while (m_cursor < m_old.fat.size() && m_old.fat[m_cursor] != kFreeSect)
        ++m_cursor;
    std::uint32_t s;
    if (m_cursor < m_old.fat.size())
        s = m_cursor++;
    else
        s = m_end++;
    if (s >= kMaxRegSect - 1) {
        m_tooLarge = true;
        return 0;
    }
    if (m_new.fat.size() <= s)
        m_new.fat.resize(std::size_t { s } + 1, kFreeSect);
    if (m_allocated.size() <= s)
        m_allocated.resize(std::size_t { s } + 1, false);
    m_allocated[s] = true;
    m_new.fat[s] = kEndOfChain;
    m_new.sectors = std::max(m_new.sectors, s + 1);
    return s;
}

std::uint32_t InPlace::AllocMini()
{
    while (m_miniCursor < m_old.miniFat.size() && m_old.miniFat[m_miniCursor] != kFreeSect)
        ++m_miniCursor;
    const std::uint32_t m = m_miniCursor < m_old.miniFat.size() ? m_miniCursor++ : m_miniEnd++;
    if (m_new.miniFat.size() <= m)
        m_new.miniFat.resize(std::size_t { m } + 1, kFreeSect);
    if (m_allocatedMini.size() <= m)
        m_allocatedMini.resize(std::size_t { m } + 1, false);
    m_allocatedMini[m] = true;
    m_new.miniFat[m] = kEndOfChain;
    return m;
}

void InPlace::FreeChain(
    SectorTable& table, const SectorTable& oldTable, std::uint32_t start, std::uint64_t links)
{
    std::uint32_t cur = start;
    for (std::uint64_t i = 0; i < links && cur < oldTable.size(); ++i) {
        const std::uint32_t next = oldTable[cur];
        table[cur] = kFreeSect;
        cur = next;
    }
}

// A red-black insertion of x below top; only the entries on its path change.
void InPlace::Insert(std::uint32_t& top, std::uint32_t x)
{
    std::vector<std::uint32_t> path;
    for (std::uint32_t cur = top; cur != kNoStream;) {
        path.push_back(cur);
        cur = Less(x, cur) ? m_dir[cur].left : m_dir[cur].right;
    }
    m_dir[x].left = m_dir[x].right = kNoStream;
    m_dir[x].red = true;
    if (path.empty()) {
        top = x;
        m_dir[x].red = false;
        return;
    }
    (Less(x, path.back()) ? m_dir[path.back()].left : m_dir[path.back()].right) = x;
    path.push_back(x);
    std::size_t k = path.size() - 1;
    while (k >= 2 && m_dir[path[k - 1]].red) {
        const std::uint32_t p = path[k - 1], g = path[k - 2];
        const bool parentLeft = m_dir[g].left == p;
        const std::uint32_t uncle = parentLeft ? m_dir[g].right : m_dir[g].left;
        if (uncle != kNoStream && m_dir[uncle].red) {
            m_dir[p].red = false;
            m_dir[uncle].red = false;
            m_dir[g].red = true;
            k -= 2;
            continue;
        }
        const std::uint32_t n = path[k];
        std::uint32_t top2 = p;
        if (parentLeft && m_dir[p].right == n) {
            m_dir[p].right = m_dir[n].left;
            m_dir[n].left = p;
            m_dir[g].left = n;
            top2 = n;
        } else if (!parentLeft && m_dir[p].left == n) {
            m_dir[p].left = m_dir[n].right;
            m_dir[n].right = p;
            m_dir[g].right = n;
            top2 = n;
        }
        if (parentLeft) {
            m_dir[g].left = m_dir[top2].right;
            m_dir[top2].right = g;
        } else {
            m_dir[g].right = m_dir[top2].left;
            m_dir[top2].left = g;
        }
        m_dir[top2].red = false;
        m_dir[g].red = true;
        if (k >= 3) {
            const std::uint32_t gg = path[k - 3];
            (m_dir[gg].left == g ? m_dir[gg].left : m_dir[gg].right) = top2;
        } else {
            top = top2;
        }
        break;
    }
    m_dir[top].red = false;
}

// Lengthens a chain of regular sectors to need sectors, linking the new ones in the FAT.
void InPlace::Extend(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start)
{
    while (chain.size() < need && !m_tooLarge) {
        const std::uint32_t s = AllocSector();
        if (chain.empty()) {
            if (start)
                *start = s;
        } else {
            m_new.fat[chain.back()] = s;
        }
        chain.push_back(s);
    }
}

bool InPlace::Plan()
{
    m_new = m_old;
    // This planner frees sectors and entries anywhere: the searches start over.
    m_new.freeSectorHint = 0;
    m_new.freeMiniHint = 0;
    m_new.freeIdHint = 1;
    m_new.freeHighHint = 0;
    // Past the FAT nothing is in use (a chain ends below it): a commit cut short may have
    // left sectors there, which the next one writes over.
    m_end = static_cast<std::uint32_t>(m_old.fat.size());
    m_miniEnd = std::max<std::uint32_t>(static_cast<std::uint32_t>(m_old.miniFat.size()),
        static_cast<std::uint32_t>((m_old.miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize));
    const std::uint32_t oldEntries = OldEntries();
    if (oldEntries == 0)
        return false;

    // Which elements are the ones already in the file: same name, same kind, same parent.
    std::vector<bool> claimed(oldEntries, false);
    claimed[0] = true;
    m_nodes.push_back({ &m_root, 0, kNoStream });
    std::vector<std::pair<const Entry*, std::uint32_t>> old;
    std::vector<std::uint32_t> oldChildCount(1, 0);
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node n = m_nodes[i];
        if (n.entry->type != STGTY_STORAGE && i != 0)
            continue;
        old.clear();
        std::uint32_t entries = 0;
        if (n.oldId != kNoStream && !OldChildren(n.oldId, n.entry->children(), old, entries))
            return false;
        oldChildCount.resize(m_nodes.size() + n.entry->children().size(), 0);
        oldChildCount[i] = entries;
        for (const auto& [key, c] : n.entry->children()) {
            std::uint32_t id = kNoStream;
            auto it = std::lower_bound(
                old.begin(), old.end(), c.get(), [](const auto& pair, const Entry* e) {
                    return std::less<const Entry*>()(pair.first, e);
                });
            if (it != old.end() && it->first == c.get() && !claimed[it->second]) {
                const BYTE type = OldRec(it->second)[66];
                if ((type == 1 && c->type == STGTY_STORAGE)
                    || (type == 2 && c->type == STGTY_STREAM))
                    id = it->second;
            }
            if (id != kNoStream)
                claimed[id] = true;
            m_nodes.push_back({ c.get(), id, static_cast<std::uint32_t>(i) });
        }
    }

    // New elements take the ids nobody holds any more, then ids past the end.
    std::vector<std::uint32_t> ids(m_nodes.size());
    std::uint32_t freeId = 1, next = oldEntries;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].oldId != kNoStream) {
            ids[i] = m_nodes[i].oldId;
            continue;
        }
        while (freeId < oldEntries && claimed[freeId])
            ++freeId;
        ids[i] = freeId < oldEntries ? freeId++ : next++;
    }
    m_dir.assign(std::max(oldEntries, next), DirRecord {});
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_dir[ids[i]].entry = m_nodes[i].entry;

    // Trees of children: an unchanged set keeps its tree and takes new children by red-black
    // insertion; a storage that lost children (or is new) gets a balanced tree.
    std::vector<std::vector<std::uint32_t>> children(m_nodes.size());
    for (std::size_t i = 1; i < m_nodes.size(); ++i)
        children[m_nodes[i].parent].push_back(static_cast<std::uint32_t>(i));
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].entry->type != STGTY_STORAGE && i != 0)
            continue;
        DirRecord& r = m_dir[ids[i]];
        std::size_t keptCount = 0;
        for (std::uint32_t c : children[i])
            keptCount += m_nodes[c].oldId != kNoStream ? 1 : 0;
        if (m_nodes[i].oldId != kNoStream && keptCount == oldChildCount[i]) {
            r.child = keptCount ? byte_order::LoadLE32(OldRec(m_nodes[i].oldId) + 76) : kNoStream;
            for (std::uint32_t c : children[i]) {
                if (m_nodes[c].oldId == kNoStream)
                    continue;
                const BYTE* rec = OldRec(m_nodes[c].oldId);
                DirRecord& cr = m_dir[m_nodes[c].oldId];
                cr.left = byte_order::LoadLE32(rec + 68);
                cr.right = byte_order::LoadLE32(rec + 72);
                cr.red = rec[67] == 0;
            }
            for (std::uint32_t c : children[i])
                if (m_nodes[c].oldId == kNoStream)
                    Insert(r.child, ids[c]);
        } else {
            std::vector<std::uint32_t> sorted;
            for (std::uint32_t c : children[i])
                sorted.push_back(ids[c]);
            r.child = BalancedTree(m_dir, sorted);
        }
    }

    // Streams: one that still lies where the file's entry for it says stays there.
    m_keptOld.assign(oldEntries, false);
    std::unordered_set<const Content*> keptSet;
    keptSet.reserve(m_nodes.size());
    for (std::size_t i = 1; i < m_nodes.size(); ++i) {
        Entry* e = m_nodes[i].entry;
        if (e->type != STGTY_STREAM)
            continue;
        DirRecord& r = m_dir[ids[i]];
        const std::shared_ptr<Content> c = e->content;
        r.size = c ? c->Size() : 0;
        m_liveBytes += r.size;
        if (r.size == 0)
            continue;
        const std::uint32_t o = m_nodes[i].oldId;
        if (o != kNoStream && c->Image() == m_image.get() && !c->Units().empty()
            && byte_order::LoadLE32(OldRec(o) + 116) == c->Units()[0]
            && byte_order::LoadLE32(OldRec(o) + 120) == r.size
            && c->IsMini() == (r.size < kMiniCutoff) && keptSet.insert(c.get()).second) {
            r.start = c->Units()[0];
            m_keptOld[o] = true;
            m_kept.push_back(c.get());
            continue;
        }
        NewStream ns { e, c, {}, r.size < kMiniCutoff, {} };
        m_newBytes += r.size;
        const std::uint64_t unit = ns.mini ? kMiniSectorSize : kPage;
        const std::uint64_t count = (r.size + unit - 1) / unit;
        for (std::uint64_t k = 0; k < count && !m_tooLarge; ++k) {
            const std::uint32_t u = ns.mini ? AllocMini() : AllocSector();
            if (!ns.units.empty())
                (ns.mini ? m_new.miniFat : m_new.fat)[ns.units.back()] = u;
            ns.units.push_back(u);
        }
        if (m_tooLarge)
            return false;
        r.start = ns.units[0];
        m_streams.push_back(std::move(ns));
    }
    std::sort(m_kept.begin(), m_kept.end());
    // The old places of streams that moved or went: only of entries the tree reaches, as
    // the reader checked those chains (an entry nothing reaches may point anywhere).
    std::vector<bool> reached(oldEntries, false);
    std::vector<std::uint32_t> stack { byte_order::LoadLE32(OldRec(0) + 76) };
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (id == kNoStream || id >= oldEntries || reached[id])
            continue;
        reached[id] = true;
        const BYTE* rec = OldRec(id);
        stack.push_back(byte_order::LoadLE32(rec + 68));
        stack.push_back(byte_order::LoadLE32(rec + 72));
        if (rec[66] == 1)
            stack.push_back(byte_order::LoadLE32(rec + 76));
    }
    for (std::uint32_t o = 1; o < oldEntries; ++o) {
        const BYTE* rec = OldRec(o);
        if (rec[66] != 2 || m_keptOld[o] || !reached[o])
            continue;
        const std::uint64_t size = byte_order::LoadLE32(rec + 120);
        if (size == 0)
            continue;
        if (size < kMiniCutoff)
            FreeChain(
                m_new.miniFat, m_old.miniFat, byte_order::LoadLE32(rec + 116), (size + 63) / 64);
        else
            FreeChain(
                m_new.fat, m_old.fat, byte_order::LoadLE32(rec + 116), (size + kPage - 1) / kPage);
        m_freedStarts.emplace_back(byte_order::LoadLE32(rec + 116), size < kMiniCutoff);
    }

    // The mini stream grows to hold the mini sectors in use; its table to whole sectors.
    std::uint32_t miniStart
        = m_old.miniStreamChain.empty() ? kEndOfChain : m_old.miniStreamChain[0];
    std::uint64_t miniUsed = 0;
    for (std::size_t m = m_new.miniFat.size(); m > 0; --m)
        if (m_new.miniFat[m - 1] != kFreeSect) {
            miniUsed = m;
            break;
        }
    m_new.miniStreamSize
        = std::max<std::uint64_t>(m_old.miniStreamSize, miniUsed * kMiniSectorSize);
    Extend(m_new.miniStreamChain,
        static_cast<std::size_t>((m_new.miniStreamSize + kPage - 1) / kPage), &miniStart);
    m_new.miniFat.resize((m_new.miniFat.size() + 127) / 128 * 128, kFreeSect);
    Extend(m_new.miniFatChain, m_new.miniFat.size() / 128, nullptr);
    m_dir[0].start = miniStart;
    m_dir[0].size = m_new.miniStreamSize;

    // The directory: every entry encoded, the chain as long as they need.
    const std::size_t dirSectors = (m_dir.size() + 3) / 4;
    Extend(m_new.dirChain, dirSectors, nullptr);
    m_new.dir.assign(dirSectors * kPage, 0);
    for (std::size_t i = 0; i < dirSectors * 4; ++i)
        EncodeRecord(m_new.dir.data() + i * kEntrySize, i,
            i < m_dir.size() && m_dir[i].entry ? &m_dir[i] : nullptr);
    if (m_tooLarge)
        return false;

    // The table sectors the file has that this commit changes move (PlaceTables).
    std::vector<std::size_t> dirMoves, miniFatMoves;
    for (std::size_t k = 0; k < m_old.dirChain.size(); ++k)
        if (std::memcmp(m_new.dir.data() + k * kPage, m_old.dir.data() + k * kPage, kPage) != 0)
            dirMoves.push_back(k);
    for (std::size_t k = 0; k < m_old.miniFatChain.size(); ++k)
        if (!std::equal(m_old.miniFat.begin() + static_cast<std::ptrdiff_t>(k * 128),
                m_old.miniFat.begin() + static_cast<std::ptrdiff_t>(k * 128 + 128),
                m_new.miniFat.begin() + static_cast<std::ptrdiff_t>(k * 128)))
            miniFatMoves.push_back(k);
    for (std::size_t k = 0; k < m_old.fatSectors.size(); ++k)
        m_dirtyFat.insert(k);
    return PlaceTables(dirMoves, miniFatMoves);
}

void InPlace::AddSector(std::uint32_t sector, const BYTE* bytes)
{
    m_fresh.push_back(
        { (std::uint64_t { sector } + 1) * kPage, std::vector<BYTE>(bytes, bytes + kPage) });
}

// FAT-like table sectors: compared as numbers, encoded only where written. A sector left where
// the file has it is unchanged (PlaceTables moved every one that changed).
void InPlace::AddTableSectors(const std::vector<std::uint32_t>& chain,
    const std::vector<std::uint32_t>& oldChain, const SectorTable& now, const SectorTable& before,
    const std::set<std::size_t>* inPlace)
{
    constexpr std::size_t per = kPage / 4;
    BYTE bytes[kPage];
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::uint32_t* n = now.data() + i * per;
        if (i < oldChain.size() && chain[i] == oldChain[i]) {
            if (inPlace && inPlace->count(i))
                continue; // AddInPlaceFatSectors
            GLIMMORA_ASSERT(std::equal(n, n + per, before.data() + i * per));
            continue;
        }
        for (std::size_t k = 0; k < per; ++k)
            byte_order::StoreLE32(bytes + 4 * k, n[k]);
        AddSector(chain[i], bytes);
    }
}

// Table sectors of bytes, likewise.
void InPlace::AddTableSectors(const std::vector<std::uint32_t>& chain,
    const std::vector<std::uint32_t>& oldChain, const BYTE* newBytes, const BYTE* oldBytes)
{
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const BYTE* b = newBytes + i * kPage;
        if (i < oldChain.size() && chain[i] == oldChain[i]) {
            GLIMMORA_ASSERT(std::memcmp(b, oldBytes + i * kPage, kPage) == 0);
            continue;
        }
        AddSector(chain[i], b);
    }
}

// Whether some content still read from this file lies where this commit writes.
bool InPlace::Overwrites() const
{
    for (const auto& weak : m_image->onDisk) {
        const std::shared_ptr<const Content> c = weak.lock();
        if (!c || std::binary_search(m_kept.begin(), m_kept.end(), c.get()))
            continue;
        const std::vector<bool>& taken = c->IsMini() ? m_allocatedMini : m_allocated;
        for (std::uint32_t u : c->Units())
            if (u < taken.size() && taken[u])
                return true;
    }
    return false;
}

HRESULT InPlace::WriteStreams(const Put& put)
{
    // Regular streams: runs of consecutive sectors in one call each.
    std::vector<BYTE> chunk;
    for (const NewStream& ns : m_streams) {
        if (ns.mini)
            continue;
        const std::uint64_t size = ns.content->Size();
        auto kept = [&](std::size_t k) { return k < ns.kept.size() && ns.kept[k]; };
        std::size_t k = 0;
        while (k < ns.units.size()) {
            if (kept(k)) {
                ++k;
                continue;
            }
            std::size_t run = 1;
            while (k + run < ns.units.size() && ns.units[k + run] == ns.units[k] + run
                && !kept(k + run) && run < 2048)
                ++run;
            const std::uint64_t from = std::uint64_t { k } * kPage;
            const std::uint64_t n = std::min<std::uint64_t>(size - from, run * kPage);
            chunk.assign(run * kPage, 0);
            HRESULT hr = ns.content->ReadAt(from, chunk.data(), static_cast<std::size_t>(n));
            if (SUCCEEDED(hr))
                hr = put((std::uint64_t { ns.units[k] } + 1) * kPage, chunk.data(), chunk.size());
            if (FAILED(hr))
                return hr;
            k += run;
        }
    }
    // Mini sectors: into the sectors the mini stream just gained, or 64 bytes at a time.
    std::map<std::uint32_t, std::vector<BYTE>> grown;
    for (std::size_t i = m_old.miniStreamChain.size(); i < m_new.miniStreamChain.size(); ++i)
        grown[static_cast<std::uint32_t>(i)].assign(kPage, 0);
    std::vector<Piece> pieces;
    BYTE unit[kMiniSectorSize];
    for (const NewStream& ns : m_streams) {
        if (!ns.mini)
            continue;
        const std::uint64_t size = ns.content->Size();
        for (std::size_t k = 0; k < ns.units.size(); ++k) {
            std::memset(unit, 0, sizeof unit);
            const std::uint64_t from = std::uint64_t { k } * kMiniSectorSize;
            HRESULT hr = ns.content->ReadAt(from, unit,
                static_cast<std::size_t>(std::min<std::uint64_t>(size - from, kMiniSectorSize)));
            if (FAILED(hr))
                return hr;
            const std::uint64_t at = std::uint64_t { ns.units[k] } * kMiniSectorSize;
            const std::uint32_t index = static_cast<std::uint32_t>(at / kPage);
            auto g = grown.find(index);
            if (g != grown.end()) {
                std::memcpy(g->second.data() + at % kPage, unit, sizeof unit);
            } else {
                pieces.push_back(
                    { (std::uint64_t { m_new.miniStreamChain[index] } + 1) * kPage + at % kPage,
                        std::vector<BYTE>(unit, unit + sizeof unit) });
            }
        }
    }
    for (auto& [index, bytes] : grown)
        pieces.push_back(
            { (std::uint64_t { m_new.miniStreamChain[index] } + 1) * kPage, std::move(bytes) });
    for (const Piece& p : m_fresh)
        pieces.push_back(p);
    // In file order, pieces that meet written in one call.
    std::sort(pieces.begin(), pieces.end(),
        [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < pieces.size();) {
        std::vector<BYTE> run = std::move(pieces[i].bytes);
        const std::uint64_t at = pieces[i].offset;
        std::size_t j = i + 1;
        while (
            j < pieces.size() && pieces[j].offset == at + run.size() && run.size() < (1u << 20)) {
            run.insert(run.end(), pieces[j].bytes.begin(), pieces[j].bytes.end());
            ++j;
        }
        const HRESULT hr = put(at, run.data(), run.size());
        if (FAILED(hr))
            return hr;
        i = j;
    }
    return S_OK;
}

HRESULT InPlace::WriteCommit()
{
    const int fd = m_image->fd;
    auto put = [fd](std::uint64_t at, const BYTE* bytes, std::size_t n) {
        g_sectorsWritten += (n + kPage - 1) / kPage;
        return os::PWriteAll(fd, bytes, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n)
            ? S_OK
            : ErrnoToResult(errno, STG_E_WRITEFAULT);
    };
    bool wrote = false;
    HRESULT hr = WriteStreams([&](std::uint64_t at, const BYTE* bytes, std::size_t n) {
        wrote = true;
        return put(at, bytes, n);
    });
    // The header reaches the disk after what it points at, never before.
    if (SUCCEEDED(hr) && wrote && os::Fdatasync(fd) != 0)
        hr = STG_E_WRITEFAULT;
    if (FAILED(hr))
        return hr;
    if (std::memcmp(m_new.header, m_old.header, kPage) != 0) {
        hr = put(0, m_new.header, kPage);
        if (SUCCEEDED(hr) && os::Fdatasync(fd) != 0)
            hr = STG_E_WRITEFAULT;
        if (FAILED(hr)) {
            // Whether the new header is on the disk is not known: the old one goes back. A
            // file that cannot even be told that may hold either version, and takes no more
            // commits in place (the tables this open knows may not be the file's).
            if (FAILED(put(0, m_old.header, kPage)) || os::Fdatasync(fd) != 0)
                m_unsure = true;
            return hr;
        }
    }
    // The sectors this commit freed are read by no version the header names any more. Until
    // their entries say so the file only holds them needlessly (a crash here leaves that, and
    // the next open takes them back), so these writes are not waited for, and one that fails
    // fails nothing: the tables this open keeps call them free all the same.
    for (const Piece& p : m_after)
        (void)put(p.offset, p.bytes.data(), p.bytes.size());
    return S_OK;
}

HRESULT InPlace::Run(bool& declined)
{
    declined = true;
    if (m_fast) {
        if (!PlanChanges()) {
            m_unplanned = true;
            return S_OK;
        }
        // Mostly new beside the file: a fresh file costs about the same.
        if (m_newBytes * 2 >= m_image->fileSize && m_newBytes > 0)
            return S_OK;
        AddChangedTableSectors();
    } else {
        if (!Plan())
            return S_OK;
        // Mostly new: a fresh file costs about the same and leaves no holes. Mostly free
        // after the commit: a fresh file gives the space back.
        if (m_newBytes * 2 >= m_liveBytes && m_newBytes > 0)
            return S_OK;
        std::uint64_t freeSectors = 0;
        for (std::size_t i = 0; i < m_new.sectors && i < m_new.fat.size(); ++i)
            freeSectors += m_new.fat[i] == kFreeSect ? 1 : 0;
        if (freeSectors * 2 > m_new.sectors)
            return S_OK;
        if (Overwrites())
            return S_OK;
        AddTableSectors(m_new.fatSectors, m_old.fatSectors, m_new.fat, m_old.fat, &m_inPlaceFat);
        AddTableSectors(m_new.miniFatChain, m_old.miniFatChain, m_new.miniFat, m_old.miniFat);
        AddTableSectors(m_new.dirChain, m_old.dirChain, m_new.dir.data(), m_old.dir.data());
    }
    AddInPlaceFatSectors();
    // DIFAT sectors that stay where they lie changed only in slots past the file's FAT count
    // (DifatSectorMoves), which its version does not read.
    const std::vector<BYTE> newDifat = DifatBytes(m_new.fatSectors, m_new.difatSectors);
    const std::vector<BYTE> oldDifat = DifatBytes(m_old.fatSectors, m_old.difatSectors);
    for (std::size_t d = 0; d < m_new.difatSectors.size(); ++d) {
        const BYTE* b = newDifat.data() + d * kPage;
        if (d < m_old.difatSectors.size() && m_new.difatSectors[d] == m_old.difatSectors[d]
            && std::memcmp(b, oldDifat.data() + d * kPage, kPage) == 0)
            continue;
        AddSector(m_new.difatSectors[d], b);
    }
    declined = false;
    HRESULT hr = WriteCommit();
    if (FAILED(hr))
        return hr;
    ++g_commits;
    g_sectorsCopied += m_roomMoved;
    // The tree goes after its last commit and nothing commits through the image again: the
    // elements' new places, the tables' new entries and the chains this commit freed would
    // be learnt for nobody (an album of 100,000 items spent most of its close on that).
    if (m_last)
        return S_OK;

    // The file is the new version: streams written read from it from now on.
    struct stat after { };
    const std::uint64_t end = (std::uint64_t { m_new.sectors } + 1) * kPage;
    m_image->fileSize = os::Fstat(m_image->fd, &after) == 0
        ? static_cast<std::uint64_t>(after.st_size)
        : std::max<std::uint64_t>(m_image->fileSize, end);
    m_image->SetMiniStreamSectors(m_new.miniStreamChain);
    // Cleared of expired contents when it has doubled since, so that a commit costs no more
    // than its share of that.
    if (!m_fast || m_image->onDisk.size() > 2 * m_image->onDiskKept + 1024) {
        std::vector<std::weak_ptr<const Content>> live;
        for (auto& w : m_image->onDisk)
            if (!w.expired())
                live.push_back(std::move(w));
        m_image->onDisk = std::move(live);
        m_image->onDiskKept = m_image->onDisk.size();
        for (auto it = m_image->byStart.begin(); it != m_image->byStart.end();) {
            auto& readers = it->second;
            readers.erase(std::remove_if(readers.begin(), readers.end(),
                              [](const std::weak_ptr<const Content>& w) { return w.expired(); }),
                readers.end());
            it = readers.empty() ? m_image->byStart.erase(it) : std::next(it);
        }
    }
    for (NewStream& ns : m_streams)
        ns.entry->content
            = Content::OnDisk(m_image, std::move(ns.units), ns.mini, ns.content->Size());
    HoldFreed();
    if (m_fast) {
        ApplyChanges();
        return S_OK;
    }
    m_new.generation = NewGeneration();
    for (std::uint32_t id = 0; id < m_dir.size(); ++id) {
        Entry* e = m_dir[id].entry;
        if (!e)
            continue;
        e->diskId = id;
        e->diskGen = m_new.generation;
        e->diskChildren = static_cast<std::uint32_t>(e->children().size());
        e->dirty = false;
        e->dirtyKeys.clear();
    }
    *m_image->layout = std::move(m_new);
    return S_OK;
}

HRESULT CommitInPlace(
    Entry& root, const std::shared_ptr<FileImage>& image, bool& declined, bool last)
{
    declined = true;
    if (!image->layout || image->sectorSize != kPage)
        return S_OK;
    HRESULT hr = S_OK;
    bool unsure = false;
    try {
        InPlace changes(root, image, true, last);
        hr = changes.Run(declined);
        unsure = changes.Unsure();
        // A tree with children still to make (SettleChanged) is planned for changes only.
        if (changes.Unplanned() && !image->unread) {
            InPlace commit(root, image, false, last);
            hr = commit.Run(declined);
            unsure = commit.Unsure();
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out planning (nothing written) or learning what was written (the file
        // may hold the new version already): either way the tables this open knows may no
        // longer be the file's.
        declined = false;
        unsure = true;
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    if (unsure)
        image->layout.reset(); // the next commit writes the file anew
    return hr;
}

} // namespace glimmora::cfb

void StgGetCommitCounts(StgCommitCounts* pCounts)
{
    if (!pCounts)
        return;
    pCounts->commits = glimmora::cfb::g_commits.load();
    pCounts->sectorsWritten = glimmora::cfb::g_sectorsWritten.load();
    pCounts->sectorsCopied = glimmora::cfb::g_sectorsCopied.load();
}
