// platform/ole/compound_file_commit_tables.cpp
//
// Where the tables of a commit in place go. A planner leaves the new FAT, mini FAT and
// directory as entries that differ from the file's; here every table sector that differs is
// moved to a sector the file as it stands does not use, and the FAT and the DIFAT grow until
// they cover every sector. The sectors a table sector leaves are freed in the new FAT only, so
// the file's own tables stay as they are on the disk, and only the header, which names the
// first sectors of the directory and the mini FAT, the first 109 FAT sectors and the DIFAT's
// first sector, points at the new version. Moving a sector changes FAT entries (its new place,
// its old one, the link to it), which may change another FAT sector in turn; that one moves
// too, once. A FAT sector past the header's 109 is named in a DIFAT sector, which moves with
// every DIFAT sector before it: each names the next. So such a FAT sector moves only when an
// entry both versions read changes in it (a link of a chain both hold); one whose changes are
// all in entries of sectors the commit takes (free in the file) or frees (read by the new
// version no more) stays where it lies, written with the taken ones before the header and
// with the freed ones after it: at every moment each version reads in it what it wrote. Its
// DIFAT sector changes then only in slots past the file's FAT count, which that version does
// not read either.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace glimmora::cfb {

namespace {

constexpr std::size_t kPerFatSector = kPage / 4;
constexpr std::size_t kPerDifatSector = kPerFatSector - 1;
// Free sectors below the DIFAT's reach a commit keeps beyond what its own tables take there
// (the header's FAT sectors, the DIFAT's, the directory and mini FAT sectors it moves), and
// how many it moves out when that is not there: a batch costs its copy once, spread over the
// many commits that use the room it made.
constexpr std::uint32_t kRoomMargin = 64;
constexpr std::uint32_t kRoomBatch = 8192;
// The last positions of a table's chain, where it grows and changes most: never moved out.
constexpr std::size_t kHotEnd = 16;

} // namespace

void StoreTablePlaces(Layout& layout)
{
    BYTE* h = layout.header;
    byte_order::StoreLE32(h + 48, layout.dirChain.empty() ? kEndOfChain : layout.dirChain[0]);
    byte_order::StoreLE32(h + 44, static_cast<std::uint32_t>(layout.fatSectors.size()));
    byte_order::StoreLE32(
        h + 60, layout.miniFatChain.empty() ? kEndOfChain : layout.miniFatChain[0]);
    byte_order::StoreLE32(h + 64, static_cast<std::uint32_t>(layout.miniFatChain.size()));
    byte_order::StoreLE32(
        h + 68, layout.difatSectors.empty() ? kEndOfChain : layout.difatSectors[0]);
    byte_order::StoreLE32(h + 72, static_cast<std::uint32_t>(layout.difatSectors.size()));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i)
        byte_order::StoreLE32(
            h + 76 + 4 * i, i < layout.fatSectors.size() ? layout.fatSectors[i] : kFreeSect);
}

std::vector<BYTE> DifatBytes(
    const std::vector<std::uint32_t>& fatSectors, const std::vector<std::uint32_t>& difat)
{
    std::vector<BYTE> out(difat.size() * kPage);
    for (std::size_t d = 0; d < difat.size(); ++d) {
        BYTE* b = out.data() + d * kPage;
        for (std::size_t k = 0; k < kPerDifatSector; ++k) {
            const std::size_t n = kHeaderFatSlots + d * kPerDifatSector + k;
            byte_order::StoreLE32(b + 4 * k, n < fatSectors.size() ? fatSectors[n] : kFreeSect);
        }
        byte_order::StoreLE32(b + 508, d + 1 < difat.size() ? difat[d + 1] : kEndOfChain);
    }
    return out;
}

std::uint32_t InPlace::FatAt(std::uint32_t i) const
{
    if (m_fast)
        return Table(m_fatSet, m_old.fat, i);
    return i < m_new.fat.size() ? m_new.fat[i] : kFreeSect;
}

void InPlace::SetFat(std::uint32_t i, std::uint32_t v)
{
    if (m_fast) {
        m_fatSet[i] = v;
    } else {
        if (m_new.fat.size() <= i)
            m_new.fat.resize(std::size_t { i } + 1, kFreeSect);
        m_new.fat[i] = v;
    }
    m_dirtyFat.insert(i / kPerFatSector);
}

std::size_t InPlace::FatEntries() const
{
    if (!m_fast)
        return m_new.fat.size();
    return std::max<std::size_t>(
        m_old.fat.size(), m_fatSet.empty() ? 0 : std::size_t { m_fatSet.rbegin()->first } + 1);
}

// A sector the file as it stands does not use (nor a content still read from it).
std::uint32_t InPlace::NewSector()
{
    const std::uint32_t s = m_fast ? TakeSector() : AllocSector();
    if (!m_tooLarge)
        m_dirtyFat.insert(s / kPerFatSector);
    return s;
}

// Free in the new FAT; the file's own still has it in use until the header changes.
void InPlace::FreeSector(std::uint32_t s)
{
    SetFat(s, kFreeSect);
    if (m_fast)
        m_lowSector = std::min(m_lowSector, s);
}

void InPlace::Move(std::vector<std::uint32_t>& chain, std::size_t k, bool out)
{
    const std::uint32_t from = chain[k];
    const std::uint32_t to = out ? TakeSector(true) : NewSector();
    if (m_tooLarge)
        return;
    SetFat(to, k + 1 < chain.size() ? chain[k + 1] : kEndOfChain);
    if (k > 0)
        SetFat(chain[k - 1], to);
    FreeSector(from);
    chain[k] = to;
}

InPlace::FatChange InPlace::FatSectorChange(std::size_t k) const
{
    FatChange change = FatChange::None;
    for (std::size_t j = 0; j < kPerFatSector; ++j) {
        const std::size_t i = k * kPerFatSector + j;
        const std::uint32_t before = i < m_old.fat.size() ? m_old.fat[i] : kFreeSect;
        const std::uint32_t now = FatAt(static_cast<std::uint32_t>(i));
        if (now == before)
            continue;
        if (before != kFreeSect && now != kFreeSect)
            return FatChange::Read;
        // A sector taken that links past the FAT the file's header counts: readers that check
        // every entry of that FAT against its length would refuse the file until the header
        // is written.
        if (now >= m_old.fat.size() && now < kDifSect)
            return FatChange::Read;
        change = FatChange::Unread;
    }
    return change;
}

bool InPlace::DifatSectorMoves(std::size_t d) const
{
    auto slot = [](const std::vector<std::uint32_t>& list, std::size_t n, std::uint32_t none) {
        return n < list.size() ? list[n] : none;
    };
    // Slots past the file's FAT sector count are read by no one while the header names that
    // count: filled in where they lie.
    for (std::size_t j = 0; j < kPerDifatSector; ++j) {
        const std::size_t n = kHeaderFatSlots + d * kPerDifatSector + j;
        if (n < m_old.fatSectors.size() && m_new.fatSectors[n] != m_old.fatSectors[n])
            return true;
    }
    return slot(m_new.difatSectors, d + 1, kEndOfChain)
        != slot(m_old.difatSectors, d + 1, kEndOfChain);
}

bool InPlace::PlaceTables(
    const std::vector<std::size_t>& dirMoves, const std::vector<std::size_t>& miniFatMoves)
{
    for (std::size_t k : dirMoves)
        Move(m_new.dirChain, k);
    for (std::size_t k : miniFatMoves)
        Move(m_new.miniFatChain, k);
    const std::size_t oldFat = m_old.fatSectors.size();
    std::vector<bool> movedFat(oldFat, false);
    std::size_t movedDifat = 0; // always a start of the DIFAT's chain
    for (bool again = true; again && !m_tooLarge;) {
        again = false;
        // FAT and DIFAT sectors until the FAT covers every sector, its own included.
        while (!m_tooLarge) {
            if (m_new.fatSectors.size() < (FatEntries() + kPerFatSector - 1) / kPerFatSector) {
                const std::uint32_t s = NewSector();
                SetFat(s, kFatSect);
                m_new.fatSectors.push_back(s);
                again = true;
                continue;
            }
            const std::size_t n = m_new.fatSectors.size();
            const std::size_t needDifat = n > kHeaderFatSlots
                ? (n - kHeaderFatSlots + kPerDifatSector - 1) / kPerDifatSector
                : 0;
            if (m_new.difatSectors.size() < needDifat) {
                const std::uint32_t s = NewSector();
                SetFat(s, kDifSect);
                m_new.difatSectors.push_back(s);
                again = true;
                continue;
            }
            break;
        }
        // The file's FAT sectors whose entries changed, until none is left. One the DIFAT
        // lists stays where it lies while no entry the old version reads changes in it: moving
        // it would move every DIFAT sector up to the one that names it.
        while (!m_dirtyFat.empty() && !m_tooLarge) {
            const std::size_t k = *m_dirtyFat.begin();
            m_dirtyFat.erase(m_dirtyFat.begin());
            if (k >= oldFat || movedFat[k])
                continue;
            const FatChange change = FatSectorChange(k);
            m_inPlaceFat.erase(k);
            if (change == FatChange::None)
                continue;
            if (change == FatChange::Unread && k >= kHeaderFatSlots) {
                m_inPlaceFat.insert(k);
                continue;
            }
            const std::uint32_t to = NewSector();
            if (m_tooLarge)
                break;
            SetFat(to, kFatSect);
            FreeSector(m_new.fatSectors[k]);
            m_new.fatSectors[k] = to;
            movedFat[k] = true;
            again = true;
        }
        // The file's DIFAT sectors up to the last one that moves (each names the next).
        std::size_t reach = movedDifat;
        for (std::size_t d = m_old.difatSectors.size(); d > movedDifat && reach == movedDifat; --d)
            if (DifatSectorMoves(d - 1))
                reach = d;
        for (; movedDifat < reach && !m_tooLarge; ++movedDifat) {
            const std::uint32_t to = NewSector();
            if (m_tooLarge)
                break;
            SetFat(to, kDifSect);
            FreeSector(m_new.difatSectors[movedDifat]);
            m_new.difatSectors[movedDifat] = to;
            again = true;
        }
    }
    if (m_tooLarge)
        return false;
    if (!m_fast)
        m_new.fat.resize(m_new.fatSectors.size() * kPerFatSector, kFreeSect);
    StoreTablePlaces(m_new);
    return true;
}

void InPlace::AddInPlaceFatSectors()
{
    BYTE before[kPage], after[kPage];
    for (std::size_t k : m_inPlaceFat) {
        bool taken = false, freed = false;
        for (std::size_t j = 0; j < kPerFatSector; ++j) {
            const std::size_t i = k * kPerFatSector + j;
            const std::uint32_t old = m_old.fat[i];
            const std::uint32_t now = FatAt(static_cast<std::uint32_t>(i));
            // A freed sector keeps its old entry until the header no longer names the version
            // that reads it.
            const std::uint32_t first = old == kFreeSect ? now : old;
            taken = taken || first != old;
            freed = freed || now != first;
            byte_order::StoreLE32(before + 4 * j, first);
            byte_order::StoreLE32(after + 4 * j, now);
        }
        const std::uint64_t at = (std::uint64_t { m_old.fatSectors[k] } + 1) * kPage;
        if (taken)
            m_fresh.push_back({ at, std::vector<BYTE>(before, before + kPage) });
        if (freed)
            m_after.push_back({ at, std::vector<BYTE>(after, after + kPage) });
    }
}

void InPlace::MoveAheadOfChanges(std::vector<std::size_t>& moves,
    const std::vector<std::uint32_t>& chain, std::vector<std::size_t>& copied) const
{
    if (m_old.fatSectors.size() <= kHeaderFatSlots)
        return;
    const std::size_t changed = moves.size();
    for (std::size_t i = 0; i < changed; ++i) {
        const std::size_t k = moves[i];
        if (k == 0 || chain[k - 1] < kHeaderCovered || (i > 0 && moves[i - 1] == k - 1))
            continue;
        moves.push_back(k - 1);
        copied.push_back(k - 1);
    }
    std::sort(moves.begin(), moves.end());
}

std::uint32_t InPlace::RoomBelowDifat() const
{
    const auto top
        = static_cast<std::uint32_t>(std::min<std::size_t>(kHeaderCovered, m_old.fat.size()));
    // Counted over the table, then the few this commit took or holds taken off: a lookup per
    // free sector cost as much as the rest of a small commit.
    std::uint32_t room = 0;
    for (std::uint32_t s = 0; s < top; ++s)
        room += m_old.fat[s] == kFreeSect ? 1 : 0;
    for (auto it = m_fatSet.begin(); it != m_fatSet.end() && it->first < top; ++it)
        room -= m_old.fat[it->first] == kFreeSect ? 1 : 0;
    for (std::uint32_t s : m_heldSectors)
        room -= s < top && m_old.fat[s] == kFreeSect && !m_fatSet.count(s) ? 1 : 0;
    return room;
}

void InPlace::CopySector(std::uint32_t from, std::uint32_t to)
{
    std::vector<BYTE> bytes(kPage);
    const ssize_t got = os::PReadAll(
        m_image->fd, bytes.data(), kPage, static_cast<off_t>((std::uint64_t { from } + 1) * kPage));
    if (got < 0)
        throw std::bad_alloc(); // nothing written yet: the commit fails as a failed read does
    m_fresh.push_back({ (std::uint64_t { to } + 1) * kPage, std::move(bytes) });
}

void InPlace::MakeRoomBelowDifat(
    const std::vector<std::size_t>& dirMoves, const std::vector<std::size_t>& miniFatMoves)
{
    if (!m_fast || m_old.fatSectors.size() <= kHeaderFatSlots || m_tooLarge)
        return;
    // What the rest of this commit takes there at most: the table sectors it moves, every
    // FAT sector the header names, the DIFAT's sectors.
    const std::size_t need = dirMoves.size() + miniFatMoves.size() + kHeaderFatSlots
        + m_old.difatSectors.size() + kRoomMargin;
    if (RoomBelowDifat() >= need)
        return;
    const auto top
        = static_cast<std::uint32_t>(std::min<std::size_t>(kHeaderCovered, m_old.fat.size()));

    // What each sector of the region is, for moving it out.
    enum : BYTE { kStays, kStream, kDir, kMiniFat, kMini };
    std::vector<BYTE> kind(top, kStream);
    std::vector<std::uint32_t> position(top, 0);
    auto table = [&](const std::vector<std::uint32_t>& chain, const std::vector<std::uint32_t>& old,
                     BYTE what, std::size_t firstOut, const std::vector<std::size_t>& moving) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            if (chain[k] >= top)
                continue;
            // Nor a sector ahead of one this commit changes: relinked at every change of it.
            const bool out = k >= firstOut && k + kHotEnd < chain.size() && k < old.size()
                && chain[k] == old[k] && !std::binary_search(moving.begin(), moving.end(), k)
                && !std::binary_search(moving.begin(), moving.end(), k + 1);
            kind[chain[k]] = out ? what : kStays;
            position[chain[k]] = static_cast<std::uint32_t>(k);
        }
    };
    table(m_new.dirChain, m_old.dirChain, kDir, 0, dirMoves);
    table(m_new.miniFatChain, m_old.miniFatChain, kMiniFat, 0, miniFatMoves);
    // The mini stream's sectors this commit writes mini sectors into stay; so does its first,
    // which the root's entry names.
    std::vector<std::size_t> miniWritten;
    for (const NewStream& ns : m_streams)
        if (ns.mini)
            for (std::uint32_t u : ns.units)
                miniWritten.push_back(std::uint64_t { u } * kMiniSectorSize / kPage);
    std::sort(miniWritten.begin(), miniWritten.end());
    table(m_new.miniStreamChain, m_old.miniStreamChain, kMini, 1, miniWritten);
    // Sectors still read through a content, or that this commit writes or relinks.
    auto stays = [&](std::uint32_t s) {
        if (s < top)
            kind[s] = kStays;
    };
    for (const auto& weak : m_image->onDisk)
        if (const auto c = weak.lock(); c && !c->IsMini())
            for (std::uint32_t u : c->Units())
                stays(u);
    for (const NewStream& ns : m_streams)
        if (!ns.mini)
            for (std::uint32_t u : ns.units)
                stays(u);
    for (const auto& [s, v] : m_fatSet)
        stays(s);
    // A stream's sector moves only with the sector before it in the region, whose link then
    // changes where no DIFAT sector is concerned; a stream's first sector has none.
    std::vector<std::uint32_t> before(top, kFreeSect);
    for (std::uint32_t s = 0; s < top; ++s) {
        const std::uint32_t next = FatAt(s);
        if (next < top)
            before[next] = s;
    }
    std::vector<std::uint32_t> movedTo(top, kFreeSect);
    auto now = [&](std::uint32_t s) { return s < top && movedTo[s] != kFreeSect ? movedTo[s] : s; };
    // Streams' sectors first: a table's sector moved out may yet change, and its move then
    // relinks the one before it, out of the region too.
    std::uint32_t moved = 0;
    for (std::uint32_t i = 0; i < 2 * top && moved < kRoomBatch && !m_tooLarge; ++i) {
        const std::uint32_t s = i % top;
        const BYTE what = kind[s];
        if (what == kStays || (what == kStream) != (i < top))
            continue;
        if (what != kStream) {
            auto& chain = what == kDir ? m_new.dirChain
                : what == kMiniFat     ? m_new.miniFatChain
                                       : m_new.miniStreamChain;
            const std::size_t k = position[s];
            // The sector before it is relinked: below the DIFAT's reach, or taken now.
            if (k > 0 && chain[k - 1] >= top && chain[k - 1] < m_old.fat.size()
                && m_old.fat[chain[k - 1]] != kFreeSect)
                continue;
            Move(chain, k, true);
            if (m_tooLarge)
                break;
            if (what == kMini)
                CopySector(s, chain[k]);
            else
                (what == kDir ? m_dirCopied : m_miniFatCopied).push_back(k);
        } else {
            const std::uint32_t next = FatAt(s);
            if (before[s] == kFreeSect || kind[before[s]] == kStays || next == kFreeSect
                || (next > kMaxRegSect && next != kEndOfChain))
                continue;
            const std::uint32_t to = TakeSector(true);
            if (m_tooLarge)
                break;
            SetFat(to, next);
            SetFat(now(before[s]), to);
            FreeSector(s);
            movedTo[s] = to;
            CopySector(s, to);
        }
        ++moved;
    }
    m_roomMoved = moved;
}

} // namespace glimmora::cfb
