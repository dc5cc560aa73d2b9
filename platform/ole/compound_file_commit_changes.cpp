// platform/ole/compound_file_commit_changes.cpp
//
// The planner of commits in place for changes: it visits only the elements marked dirty and
// changes single table entries.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

namespace glimmora::cfb {

const BYTE* InPlace::OldSectorRec(std::uint32_t id) const
{
    const std::uint32_t k = id / (kPage / kEntrySize);
    auto it = m_oldSectors.find(k);
    if (it == m_oldSectors.end()) {
        std::array<BYTE, kPage> bytes;
        if (k >= m_old.dirChain.size())
            throw std::bad_alloc(); // no entry of the file: met as the reader meets it
        const ssize_t got = os::PReadAll(m_image->fd, bytes.data(), kPage,
            static_cast<off_t>((std::uint64_t { m_old.dirChain[k] } + 1) * kPage));
        if (got < 0)
            throw std::bad_alloc();
        // What lies past the end of the file reads as zeros, as opening read it.
        std::memset(bytes.data() + got, 0, kPage - static_cast<std::size_t>(got));
        it = m_oldSectors.emplace(k, bytes).first;
    }
    return it->second.data() + std::size_t { id % (kPage / kEntrySize) } * kEntrySize;
}

const BYTE* InPlace::Rec(std::uint32_t id) const
{
    auto it = m_recSet.find(id);
    if (it != m_recSet.end())
        return it->second.data();
    if (id < OldEntries())
        return OldRec(id);
    static const auto unused = [] {
        std::array<BYTE, kEntrySize> r {};
        EncodeRecord(r.data(), 1, nullptr);
        return r;
    }();
    return unused.data();
}

BYTE* InPlace::MutRec(std::uint32_t id)
{
    auto it = m_recSet.find(id);
    if (it == m_recSet.end()) {
        std::array<BYTE, kEntrySize> r;
        std::memcpy(r.data(), Rec(id), kEntrySize);
        it = m_recSet.emplace(id, r).first;
    }
    return it->second.data();
}

std::u16string InPlace::NameOf(std::uint32_t id) const
{
    char16_t name[32];
    return std::u16string(name, RecordName(Rec(id), name, false));
}

// Record id as e's own fields say, its links and colour as they stand.
void InPlace::PutRecord(std::uint32_t id, const Entry& e, std::uint32_t start, std::uint64_t size)
{
    const BYTE* cur = Rec(id);
    DirRecord r { const_cast<Entry*>(&e), byte_order::LoadLE32(cur + 68),
        byte_order::LoadLE32(cur + 72), byte_order::LoadLE32(cur + 76), cur[67] == 0, start, size };
    BYTE bytes[kEntrySize];
    EncodeRecord(bytes, id, &r);
    if (std::memcmp(bytes, cur, kEntrySize) != 0)
        std::memcpy(MutRec(id), bytes, kEntrySize);
}

// The entry of that name in the file's tree below top (names compared as the format orders
// them), or kNoStream.
std::uint32_t InPlace::FindOld(std::uint32_t top, const std::u16string& name) const
{
    std::uint32_t cur = top;
    for (std::uint32_t steps = 0; cur != kNoStream && cur < OldEntries() && steps <= OldEntries();
         ++steps) {
        const int c = CompareNames(name, NameOf(cur));
        if (c == 0)
            return cur;
        cur = byte_order::LoadLE32(Rec(cur) + (c < 0 ? 68 : 72));
    }
    return kNoStream;
}

// A red-black insertion of x below top, over directory entries; only the entries on its
// path change.
void InPlace::InsertRec(std::uint32_t& top, std::uint32_t x)
{
    auto left = [&](std::uint32_t i) { return byte_order::LoadLE32(Rec(i) + 68); };
    auto right = [&](std::uint32_t i) { return byte_order::LoadLE32(Rec(i) + 72); };
    auto red = [&](std::uint32_t i) { return Rec(i)[67] == 0; };
    auto setLeft
        = [&](std::uint32_t i, std::uint32_t v) { byte_order::StoreLE32(MutRec(i) + 68, v); };
    auto setRight
        = [&](std::uint32_t i, std::uint32_t v) { byte_order::StoreLE32(MutRec(i) + 72, v); };
    auto setRed = [&](std::uint32_t i, bool r) { MutRec(i)[67] = r ? 0 : 1; };
    const std::u16string name = NameOf(x);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        return CompareNames(a == x ? name : NameOf(a), b == x ? name : NameOf(b)) < 0;
    };
    std::vector<std::uint32_t> path;
    for (std::uint32_t cur = top; cur != kNoStream && path.size() <= m_idEnd;) {
        path.push_back(cur);
        cur = less(x, cur) ? left(cur) : right(cur);
    }
    setLeft(x, kNoStream);
    setRight(x, kNoStream);
    setRed(x, true);
    if (path.empty()) {
        top = x;
        setRed(x, false);
        return;
    }
    if (less(x, path.back()))
        setLeft(path.back(), x);
    else
        setRight(path.back(), x);
    path.push_back(x);
    std::size_t k = path.size() - 1;
    while (k >= 2 && red(path[k - 1])) {
        const std::uint32_t p = path[k - 1], g = path[k - 2];
        const bool parentLeft = left(g) == p;
        const std::uint32_t uncle = parentLeft ? right(g) : left(g);
        if (uncle != kNoStream && red(uncle)) {
            setRed(p, false);
            setRed(uncle, false);
            setRed(g, true);
            k -= 2;
            continue;
        }
        const std::uint32_t n = path[k];
        std::uint32_t top2 = p;
        if (parentLeft && right(p) == n) {
            setRight(p, left(n));
            setLeft(n, p);
            setLeft(g, n);
            top2 = n;
        } else if (!parentLeft && left(p) == n) {
            setLeft(p, right(n));
            setRight(n, p);
            setRight(g, n);
            top2 = n;
        }
        if (parentLeft) {
            setLeft(g, right(top2));
            setRight(top2, g);
        } else {
            setRight(g, left(top2));
            setLeft(top2, g);
        }
        setRed(top2, false);
        setRed(g, true);
        if (k >= 3) {
            const std::uint32_t gg = path[k - 3];
            if (left(gg) == g)
                setLeft(gg, top2);
            else
                setRight(gg, top2);
        } else {
            top = top2;
        }
        break;
    }
    if (red(top))
        setRed(top, false);
}

// The first entry at or after cursor that table (the file's FAT or mini FAT) calls free, that
// this commit has not taken, and that no held content reads; past the table, end onwards.
// Held ones passed over are noted in low, for the next search to start there.
std::uint32_t InPlace::TakeFree(const SectorTable& table,
    std::map<std::uint32_t, std::uint32_t>& set, const std::unordered_set<std::uint32_t>& held,
    std::uint32_t& cursor, std::uint32_t& end, std::uint32_t& low)
{
    std::uint32_t s;
    for (;;) {
        if (cursor >= table.size()) {
            s = end++;
            break;
        }
        s = cursor++;
        if (table[s] != kFreeSect || set.count(s))
            continue;
        if (held.count(s)) {
            low = std::min(low, s);
            continue;
        }
        break;
    }
    set[s] = kEndOfChain;
    return s;
}

// A sector free in the file as it stands, and read by no content that is still held.
std::uint32_t InPlace::TakeSector(bool fresh)
{
    std::uint32_t s;
    if (fresh && m_old.fatSectors.size() > kHeaderFatSlots) {
        m_highCursor = std::max(m_highCursor, std::max(kHeaderCovered, m_old.freeHighHint));
        s = TakeFree(m_old.fat, m_fatSet, m_heldSectors, m_highCursor, m_end, m_lowHigh);
    } else {
        s = TakeFree(m_old.fat, m_fatSet, m_heldSectors, m_cursor, m_end, m_lowSector);
    }
    if (s >= kMaxRegSect - 1) {
        m_tooLarge = true;
        return 0;
    }
    m_new.sectors = std::max(m_new.sectors, s + 1);
    return s;
}

std::uint32_t InPlace::TakeMini()
{
    const std::uint32_t m
        = TakeFree(m_old.miniFat, m_miniFatSet, m_heldMini, m_miniCursor, m_miniEnd, m_lowMini);
    m_topMini = std::max(m_topMini, m + 1);
    return m;
}

// A directory entry no element uses, or one past the end.
std::uint32_t InPlace::TakeId()
{
    while (m_idCursor < OldEntries() && (OldUsed(m_idCursor) || m_recSet.count(m_idCursor)))
        ++m_idCursor;
    return m_idCursor < OldEntries() ? m_idCursor++ : m_idEnd++;
}

// Frees the chain an entry of the file names (only as far as its size needs).
void InPlace::FreeOld(std::uint32_t start, std::uint64_t size)
{
    const bool mini = size < kMiniCutoff;
    const SectorTable& base = mini ? m_old.miniFat : m_old.fat;
    auto& set = mini ? m_miniFatSet : m_fatSet;
    std::uint32_t& low = mini ? m_lowMini : m_lowSector;
    const std::uint64_t links
        = (size + (mini ? kMiniSectorSize : kPage) - 1) / (mini ? kMiniSectorSize : kPage);
    std::uint32_t cur = start;
    for (std::uint64_t i = 0; i < links && cur < base.size(); ++i) {
        const std::uint32_t next = base[cur];
        set[cur] = kFreeSect;
        low = std::min(low, cur);
        cur = next;
    }
    m_freedStarts.emplace_back(start, mini);
}

// Lengthens a chain of regular sectors, linking the new ones.
void InPlace::Lengthen(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start)
{
    while (chain.size() < need && !m_tooLarge) {
        const std::uint32_t s = TakeSector();
        if (chain.empty()) {
            if (start)
                *start = s;
        } else {
            m_fatSet[chain.back()] = s;
        }
        chain.push_back(s);
    }
}

// A stream element: kept where it is when its content still reads from there, otherwise
// written anew (its old sectors freed).
bool InPlace::PlaceStream(Entry& e, std::uint32_t id, bool existed)
{
    const std::shared_ptr<Content>& c = e.content;
    const std::uint64_t size = c ? c->Size() : 0;
    if (size > 0xFFFFFFFFull)
        return false;
    std::uint32_t start = kEndOfChain;
    bool same = false;
    std::vector<std::uint32_t> oldUnits; // a regular stream rewritten in memory: its sectors
    if (existed) {
        const BYTE* old = OldRec(id);
        const std::uint32_t oldStart = byte_order::LoadLE32(old + 116);
        const std::uint64_t oldSize = byte_order::LoadLE32(old + 120);
        if (size == 0 && oldSize == 0) {
            same = true;
            start = oldStart;
        } else if (size > 0 && size == oldSize && c->Image() == m_image.get() && !c->Units().empty()
            && c->Units()[0] == oldStart && c->IsMini() == (size < kMiniCutoff)) {
            same = true;
            start = oldStart;
        } else if (oldSize >= kMiniCutoff && size >= kMiniCutoff && c->IsInMemory()) {
            std::uint32_t cur = oldStart;
            for (std::uint64_t k = 0; k < (oldSize + kPage - 1) / kPage && cur < m_old.fat.size();
                 ++k) {
                oldUnits.push_back(cur);
                cur = m_old.fat[cur];
            }
            // Freed below, but for the sectors kept where they are; contents still reading
            // the old chain are held from reuse all the same.
            m_freedStarts.emplace_back(oldStart, false);
        } else if (oldSize > 0) {
            FreeOld(oldStart, oldSize);
        }
    }
    if (!same && size > 0) {
        NewStream ns { &e, c, {}, size < kMiniCutoff, {} };
        const std::uint64_t unit = ns.mini ? kMiniSectorSize : kPage;
        const std::uint64_t count = (size + unit - 1) / unit;
        // Sectors whose bytes stay the same keep their place: a stream written anew with a
        // little changed (a list grown by one) writes what changed.
        if (!oldUnits.empty()) {
            const std::size_t n
                = static_cast<std::size_t>(std::min<std::uint64_t>(oldUnits.size(), size / kPage));
            // Compared a run of neighbouring sectors at a time: a read per sector made the
            // comparison cost more than the commit's writes.
            constexpr std::size_t kRun = 128;
            std::vector<BYTE> before(kRun * kPage), now(kRun * kPage);
            ns.kept.assign(static_cast<std::size_t>(count), false);
            // Sectors copied from where they lie and not written since are kept unread.
            auto same = [&](std::size_t k) { return c->SameAsFile(m_image.get(), k, oldUnits[k]); };
            for (std::size_t k = 0; k < n;) {
                if (same(k)) {
                    ns.kept[k++] = true;
                    continue;
                }
                std::size_t run = 1;
                while (k + run < n && run < kRun && oldUnits[k + run] == oldUnits[k] + run
                    && !same(k + run))
                    ++run;
                const off_t at = static_cast<off_t>((std::uint64_t { oldUnits[k] } + 1) * kPage);
                const std::size_t bytes = run * kPage;
                if (os::PReadAll(m_image->fd, before.data(), bytes, at)
                        != static_cast<ssize_t>(bytes)
                    || FAILED(c->ReadAt(std::uint64_t { k } * kPage, now.data(), bytes)))
                    break;
                for (std::size_t r = 0; r < run; ++r)
                    ns.kept[k + r]
                        = std::memcmp(before.data() + r * kPage, now.data() + r * kPage, kPage)
                        == 0;
                k += run;
            }
        }
        auto kept = [&](std::size_t k) { return k < ns.kept.size() && ns.kept[k]; };
        // A kept sector whose link changes where a DIFAT sector names its FAT sector is written
        // anew below, and so on back to one whose link costs no DIFAT sector: a list that grows
        // at its end is relinked there at every commit. Only as far as there is room below
        // (the tables this commit moves need theirs), and a step of it at a commit: the commits
        // after it go on from there. The lists of an album of 100,000 items, which the commits
        // that filled it left past that reach, were rewritten whole by the next commit that grew
        // them (1.2 MB for three lists at the close of an Add Files of 500 photos).
        if (!oldUnits.empty() && m_old.fatSectors.size() > kHeaderFatSlots) {
            constexpr std::uint32_t kForTables = 512;
            constexpr std::size_t kStep = 128;
            std::size_t moved = 0;
            for (std::size_t k = std::min<std::size_t>(ns.kept.size(), oldUnits.size());
                 k-- > 0 && m_roomBelow > kForTables && moved < kStep;) {
                const bool sameLink = k + 1 < count ? kept(k + 1) : k + 1 == oldUnits.size();
                if (kept(k) && !sameLink && oldUnits[k] >= kHeaderCovered) {
                    ns.kept[k] = false;
                    --m_roomBelow;
                    ++moved;
                }
            }
        }
        // A stream rewritten in part is likely rewritten again: its new sectors stay among the
        // ones the header's FAT sectors cover, where relinking and freeing them is cheap.
        const bool fresh = oldUnits.empty();
        for (std::uint64_t k = 0; k < count && !m_tooLarge; ++k) {
            if (kept(static_cast<std::size_t>(k))) {
                ns.units.push_back(oldUnits[k]);
            } else {
                ns.units.push_back(ns.mini ? TakeMini() : TakeSector(fresh));
                m_newBytes += unit;
            }
        }
        if (m_tooLarge)
            return false;
        // The old sectors not kept in their place are freed; of the kept ones, only those
        // whose next sector changed get a new link, so that a list grown by one changes a
        // few table entries, not one per sector.
        for (std::size_t k = 0; k < oldUnits.size(); ++k) {
            if (!kept(k)) {
                m_fatSet[oldUnits[k]] = kFreeSect;
                m_lowSector = std::min(m_lowSector, oldUnits[k]);
            }
        }
        auto& links = ns.mini ? m_miniFatSet : m_fatSet;
        for (std::size_t k = 0; k < ns.units.size(); ++k) {
            const std::uint32_t next = k + 1 < ns.units.size() ? ns.units[k + 1] : kEndOfChain;
            if (kept(k) && Table(m_fatSet, m_old.fat, ns.units[k]) == next)
                continue;
            links[ns.units[k]] = next;
        }
        start = ns.units[0];
        m_streams.push_back(std::move(ns));
    }
    PutRecord(id, e, start, size);
    return true;
}

// One dirty storage: its own entry, its dirty and new children, new ones linked into its
// tree; dirty child storages go to pending.
bool InPlace::VisitStorage(
    Entry& s, std::uint32_t sid, std::vector<std::pair<Entry*, std::uint32_t>>& pending)
{
#if GLIMMORA_ASSERTIONS
    // Every child that changed was named to its storage (only a child made can have changed).
    for (const auto& [key, c] : s.ReadSoFar())
        GLIMMORA_ASSERT(!c->dirty || s.dirtyKeys.count(key));
#endif
    m_visited.emplace_back(&s, sid);
    std::uint32_t top = byte_order::LoadLE32(Rec(sid) + 76);
    std::uint32_t added = 0;
    std::vector<std::uint32_t> newIds;
    for (const std::u16string& key : s.dirtyKeys) {
        // A child that changed was made as it was reached: the others need not be.
        auto found = s.ReadSoFar().find(key);
        if (found == s.ReadSoFar().end())
            return false; // it went: the full planner rebuilds the tree
        Entry& c = *found->second;
        const BYTE wantType = c.type == STGTY_STORAGE ? 1 : 2;
        std::uint32_t id = kNoStream;
        bool existed = true;
        if (c.diskId != kNoStream) {
            if (c.diskGen != m_old.generation || c.diskId >= OldEntries() || c.diskId == 0)
                return false; // a place in another version of the file
            id = c.diskId;
            if (!c.dirty)
                continue;
            if (OldRec(id)[66] != wantType || NameOf(id) != c.name)
                return false; // renamed, or not what the file holds there
        } else {
            // A new element, or one that replaced the element of its name.
            id = FindOld(top, c.name);
            if (id != kNoStream) {
                if (OldRec(id)[66] != wantType || c.type == STGTY_STORAGE)
                    return false;
            } else {
                if (c.type == STGTY_STORAGE && !c.children().empty())
                    return false;
                id = TakeId();
                existed = false;
                ++added;
                BYTE* rec = MutRec(id);
                DirRecord r { &c };
                EncodeRecord(rec, id, &r);
                newIds.push_back(id);
            }
        }
        m_visited.emplace_back(&c, id);
        if (c.type == STGTY_STREAM) {
            if (!PlaceStream(c, id, existed))
                return false;
        } else if (existed) {
            m_visited.pop_back();
            pending.emplace_back(&c, id);
        }
    }
    // Every other child is where the file has it: none went, none was renamed away.
    if (s.ChildCount() != std::size_t { s.diskChildren } + added)
        return false;
    for (std::uint32_t id : newIds)
        InsertRec(top, id);
    if (&s != &m_root)
        PutRecord(sid, s, 0, 0);
    byte_order::StoreLE32(MutRec(sid) + 76, top);
    return true;
}

bool InPlace::PlanChanges()
{
    if (m_old.generation == 0 || m_root.diskGen != m_old.generation || m_root.diskId != 0)
        return false;
    const std::uint32_t oldEntries = OldEntries();
    if (oldEntries == 0 || OldRec(0)[66] != 5)
        return false;
    std::memcpy(m_new.header, m_old.header, kPage);
    m_new.sectors = m_old.sectors;
    m_new.fatSectors = m_old.fatSectors;
    m_new.difatSectors = m_old.difatSectors;
    m_new.miniFatChain = m_old.miniFatChain;
    m_new.dirChain = m_old.dirChain;
    m_new.miniStreamChain = m_old.miniStreamChain;
    m_new.miniStreamSize = m_old.miniStreamSize;
    m_end = static_cast<std::uint32_t>(m_old.fat.size()); // nothing past the FAT is in use
    m_miniEnd = std::max<std::uint32_t>(static_cast<std::uint32_t>(m_old.miniFat.size()),
        static_cast<std::uint32_t>((m_old.miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize));
    m_topMini = static_cast<std::uint32_t>(
        (m_old.miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize);
    m_cursor = m_old.freeSectorHint;
    m_miniCursor = m_old.freeMiniHint;
    m_lowSector = m_lowMini = kFreeSect; // the lowest freed or passed over, if any
    m_idCursor = std::max<std::uint32_t>(1, m_old.freeIdHint);
    m_idEnd = oldEntries;
    // Chains freed earlier that a content still reads stay out of reach.
    auto& held = m_image->held;
    held.erase(std::remove_if(held.begin(), held.end(),
                   [](const FileImage::Held& h) { return h.content.expired(); }),
        held.end());
    for (const FileImage::Held& h : held)
        for (std::uint32_t u : h.units)
            (h.mini ? m_heldMini : m_heldSectors).insert(u);

    if (m_old.fatSectors.size() > kHeaderFatSlots)
        m_roomBelow = RoomBelowDifat();
    std::vector<std::pair<Entry*, std::uint32_t>> pending { { &m_root, 0 } };
    while (!pending.empty()) {
        const auto [e, id] = pending.back();
        pending.pop_back();
        if (!e->dirty)
            continue;
        if (!VisitStorage(*e, id, pending) || m_tooLarge)
            return false;
    }

    // The mini stream grows to hold the mini sectors in use; its table to whole sectors.
    std::uint32_t miniStart
        = m_old.miniStreamChain.empty() ? kEndOfChain : m_old.miniStreamChain[0];
    m_new.miniStreamSize = std::max<std::uint64_t>(
        m_old.miniStreamSize, std::uint64_t { m_topMini } * kMiniSectorSize);
    Lengthen(m_new.miniStreamChain,
        static_cast<std::size_t>((m_new.miniStreamSize + kPage - 1) / kPage), &miniStart);
    const std::size_t miniFatEntries = std::max<std::size_t>(m_old.miniFat.size(),
        m_miniFatSet.empty() ? 0 : std::size_t { m_miniFatSet.rbegin()->first } + 1);
    Lengthen(m_new.miniFatChain, (miniFatEntries + 127) / 128, nullptr);
    PutRecord(
        0, m_root, m_new.miniStreamChain.empty() ? kEndOfChain : miniStart, m_new.miniStreamSize);
    Lengthen(m_new.dirChain, (std::size_t { m_idEnd } + 3) / 4, nullptr);
    if (m_tooLarge)
        return false;

    // The table sectors the file has that this commit changes move (PlaceTables).
    std::vector<std::size_t> dirMoves, miniFatMoves;
    for (const auto& [id, rec] : m_recSet) {
        const std::size_t k = id / 4;
        if (k >= m_old.dirChain.size() || (!dirMoves.empty() && dirMoves.back() == k))
            continue;
        for (std::uint32_t j = 0; j < 4; ++j) {
            const auto at = static_cast<std::uint32_t>(k * 4 + j);
            if (std::memcmp(Rec(at), OldRec(at), kEntrySize) != 0) {
                dirMoves.push_back(k);
                break;
            }
        }
    }
    for (const auto& [i, v] : m_miniFatSet) {
        const std::size_t k = i / 128;
        if (k >= m_old.miniFatChain.size() || (!miniFatMoves.empty() && miniFatMoves.back() == k))
            continue;
        if (v != m_old.miniFat[i])
            miniFatMoves.push_back(k);
    }
    MoveAheadOfChanges(dirMoves, m_old.dirChain, m_dirCopied);
    MoveAheadOfChanges(miniFatMoves, m_old.miniFatChain, m_miniFatCopied);
    MakeRoomBelowDifat(dirMoves, miniFatMoves);
    for (const auto& [i, v] : m_fatSet)
        m_dirtyFat.insert(i / 128);
    return PlaceTables(dirMoves, miniFatMoves);
}

// The table sectors this commit writes: those holding a changed entry (each moved by
// PlaceTables where the file has nothing), and new ones.
void InPlace::AddChangedTableSectors()
{
    constexpr std::size_t per = kPage / 4;
    BYTE bytes[kPage];
    auto fatLike
        = [&](const std::map<std::uint32_t, std::uint32_t>& set, const SectorTable& base,
              const std::vector<std::uint32_t>& chain, const std::vector<std::uint32_t>& oldChain,
              const std::vector<std::size_t>& movedOut) {
              std::vector<std::size_t> pages(movedOut);
              for (const auto& [i, v] : set)
                  if (pages.empty() || pages.back() != i / per)
                      pages.push_back(i / per);
              for (std::size_t k = oldChain.size(); k < chain.size(); ++k)
                  pages.push_back(k);
              std::sort(pages.begin(), pages.end());
              pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
              for (std::size_t k : pages) {
                  if (k >= chain.size())
                      continue;
                  for (std::size_t j = 0; j < per; ++j)
                      byte_order::StoreLE32(
                          bytes + 4 * j, Table(set, base, static_cast<std::uint32_t>(k * per + j)));
                  if (k < oldChain.size() && chain[k] == oldChain[k]) {
                      if (&set == &m_fatSet && m_inPlaceFat.count(k))
                          continue; // AddInPlaceFatSectors
                      for (std::size_t j = 0; j < per; ++j)
                          GLIMMORA_ASSERT(byte_order::LoadLE32(bytes + 4 * j) == base[k * per + j]);
                      continue;
                  }
                  AddSector(chain[k], bytes);
              }
          };
    fatLike(m_fatSet, m_old.fat, m_new.fatSectors, m_old.fatSectors, {});
    fatLike(m_miniFatSet, m_old.miniFat, m_new.miniFatChain, m_old.miniFatChain, m_miniFatCopied);
    std::vector<std::size_t> pages(m_dirCopied);
    for (const auto& [id, rec] : m_recSet)
        if (pages.empty() || pages.back() != id / 4)
            pages.push_back(id / 4);
    for (std::size_t k = m_old.dirChain.size(); k < m_new.dirChain.size(); ++k)
        pages.push_back(k);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (std::size_t k : pages) {
        if (k < m_old.dirChain.size() && m_new.dirChain[k] == m_old.dirChain[k])
            continue; // unchanged: PlaceTables moved every directory sector that changed
        for (std::uint32_t j = 0; j < 4; ++j)
            std::memcpy(
                bytes + j * kEntrySize, Rec(static_cast<std::uint32_t>(k * 4 + j)), kEntrySize);
        AddSector(m_new.dirChain[k], bytes);
    }
}

// After the commit: the file's tables take the changes, and the elements their places.
void InPlace::ApplyChanges()
{
    Layout& l = *m_image->layout;
    l.fat.resize(m_new.fatSectors.size() * 128, kFreeSect);
    for (const auto& [i, v] : m_fatSet)
        l.fat[i] = v;
    l.miniFat.resize(m_new.miniFatChain.size() * 128, kFreeSect);
    for (const auto& [i, v] : m_miniFatSet)
        l.miniFat[i] = v;
    const std::size_t oldBytes = l.dir.size();
    l.dir.resize(m_new.dirChain.size() * kPage);
    for (std::size_t at = oldBytes; at < l.dir.size(); at += kEntrySize)
        EncodeRecord(l.dir.data() + at, 1, nullptr);
    for (const auto& [id, rec] : m_recSet)
        std::memcpy(l.dir.data() + std::size_t { id } * kEntrySize, rec.data(), kEntrySize);
    std::memcpy(l.header, m_new.header, kPage);
    l.sectors = std::max(l.sectors, m_new.sectors);
    l.fatSectors = std::move(m_new.fatSectors);
    l.difatSectors = std::move(m_new.difatSectors);
    l.miniFatChain = std::move(m_new.miniFatChain);
    l.dirChain = std::move(m_new.dirChain);
    l.miniStreamChain = std::move(m_new.miniStreamChain);
    l.miniStreamSize = m_new.miniStreamSize;
    l.freeSectorHint = std::min(m_cursor, m_lowSector);
    std::uint32_t high = std::min(m_lowHigh,
        m_highCursor >= kHeaderCovered ? m_highCursor : std::max(kHeaderCovered, l.freeHighHint));
    for (auto it = m_fatSet.lower_bound(kHeaderCovered); it != m_fatSet.end(); ++it)
        if (it->second == kFreeSect) {
            high = std::min(high, it->first);
            break;
        }
    if (m_lowSector >= kHeaderCovered)
        high = std::min(high, m_lowSector);
    l.freeHighHint = high;
    l.freeMiniHint = std::min(m_miniCursor, m_lowMini);
    l.freeIdHint = m_idCursor;
    for (const auto& [e, id] : m_visited) {
        e->diskId = id;
        e->diskGen = l.generation;
        e->diskChildren = static_cast<std::uint32_t>(e->children().size());
        e->dirty = false;
        e->dirtyKeys.clear();
    }
}

// Chains this commit freed that a content still reads are held back from reuse.
void InPlace::HoldFreed()
{
    if (!m_freedStarts.empty() && !m_image->byStartMade) {
        for (const auto& w : m_image->onDisk)
            if (auto c = w.lock())
                m_image->IndexByStart(c);
        m_image->byStartMade = true;
    }
    for (const auto& [start, mini] : m_freedStarts) {
        auto it = m_image->byStart.find((std::uint64_t { mini } << 32) | start);
        if (it == m_image->byStart.end())
            continue;
        for (const auto& w : it->second)
            if (auto c = w.lock())
                m_image->held.push_back({ c, c->Units(), mini });
        m_image->byStart.erase(it);
    }
}

} // namespace glimmora::cfb
