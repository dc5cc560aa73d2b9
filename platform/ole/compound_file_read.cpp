// platform/ole/compound_file_read.cpp
//
// Reading a compound file into an element tree. Nothing read is trusted: see compound_file.cpp.
//
// Opening checks the whole file at once, from its tables and directory alone: every entry
// reachable from the root (its type, its name, where its children are), every entry in use
// reachable (a file whose directory was written over in part is refused, not read as what it
// seems), every chain (no loop, no sector past the file, none in two chains), the header's
// count of mini FAT sectors against their chain, sizes against the file. Two kinds of damage
// reading passes over are noted instead (FileImage::damage), because a commit would go
// through them: a stream's chain that links on past its size (into itself or another chain,
// which a commit would free with it) and two children of one name in a storage (all but the
// first are never reached). The opens that can write refuse such a file. Both checks are
// linear: one look at the link after each chain's last sector, and the index of names each
// storage's children get anyway. What it keeps is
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
//
// Here: the opening and its checks (class Reader), both ways. The directory the elements are
// made from is compound_file_directory.cpp, its tables read on demand
// compound_file_on_demand.cpp, the children made from it and Settle compound_file_children.cpp.
#include "platform/ole/internal/compound_file_directory.h"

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

namespace {

class Reader {
public:
    Reader(const std::shared_ptr<FileImage>& image, bool onDemand, bool trim)
        : m_image(image)
        , m_onDemand(onDemand)
        , m_trim(trim)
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
    // Checks that every entry in use is one the root's tree links to (below storages that
    // CheckTree passed over too). A directory written over in part (a commit of an earlier
    // version cut short, its journal lost) leaves entries nothing reaches, and the entries that
    // are reached then may not be what was written with them: an album's list of items naming
    // records that are not there, its counter of ids below the ids in use.
    HRESULT CheckEveryEntryLinked();
    // Whether the header's count of mini FAT sectors is the length of their chain (a header
    // of one version over the tables of another disagrees).
    bool MiniFatCountHolds(std::size_t chainLength) const
    {
        return byte_order::LoadLE32(m_header + 64) == chainLength;
    }
    // Where a stream's chain starts and its size (version 3 writers may leave rubbish in the
    // high half of the size, which is not read), as the directory's one reading found them.
    struct Chain {
        std::uint32_t start;
        std::uint32_t sizeLow, sizeHigh; // halves: twelve bytes an entry, not sixteen
        std::uint64_t size() const { return std::uint64_t { sizeHigh } << 32 | sizeLow; }
    };
    // Checks a stream's chain: exactly as long as its size needs (no loop, no sector claimed
    // before) and ending there; a chain that links on past its size is damage a reader passes
    // over (kDamageChainRunsOn).
    HRESULT CheckStream(const Chain& chain);
    // Cuts off the file's sectors past those the FAT describes (see Load's trim).
    HRESULT TrimUndescribed();

    std::shared_ptr<FileImage> m_image;
    bool m_onDemand;
    bool m_trim;
    std::uint32_t m_lastWalked = kEndOfChain; // the last sector (mini sector) Walk claimed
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
        m_lastWalked = cur;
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
        if (!MiniFatCountHolds(chain.size()))
            return STG_E_DOCFILECORRUPT;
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
    if (SUCCEEDED(hr))
        hr = CheckEveryEntryLinked();
    if (FAILED(hr))
        return hr;
    if (d.droppedNames > 0)
        m_image->damage |= kDamageDuplicateName;
    if (m_trim && m_image->damage == 0) {
        hr = TrimUndescribed();
        if (FAILED(hr))
            return hr;
    }
    if (LayoutKeepable()) {
        // Sectors the FAT holds that no chain reaches (a commit in place cut short leaves
        // them, its new sectors taken where the file's version reads nothing) are free for
        // the commits of this open; but for those a chain in use links on to past its size
        // (another writer's), which stay as they are.
        const auto owned = [&](std::size_t s) { return s < m_owned.size() && m_owned[s]; };
        std::vector<std::uint32_t> unreached;
        for (std::size_t s = 0; s < m_fat.size(); ++s)
            if (m_fat[s] != kFreeSect && !owned(s))
                unreached.push_back(static_cast<std::uint32_t>(s));
        if (!unreached.empty()) {
            std::vector<bool> linked(m_fat.size(), false);
            for (std::size_t s = 0; s < m_fat.size(); ++s) {
                if (!owned(s))
                    continue;
                for (std::uint32_t next = m_fat[s];
                     next < m_fat.size() && !owned(next) && !linked[next]; next = m_fat[next])
                    linked[next] = true;
            }
            for (std::uint32_t s : unreached)
                if (!linked[s])
                    m_fat[s] = kFreeSect;
        }
        d.layout = MakeLayout();
    }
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
            if (!MiniFatCountHolds(miniFatChain.size()))
                return STG_E_DOCFILECORRUPT;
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
        const HRESULT hr = Walk(true, start, need, nullptr);
        if (SUCCEEDED(hr) && m_lastWalked < m_miniFat.size()
            && m_miniFat[m_lastWalked] <= kMaxRegSect)
            m_image->damage |= kDamageChainRunsOn;
        return hr;
    }
    if (size > static_cast<std::uint64_t>(m_sectors) * m_ss)
        return STG_E_DOCFILECORRUPT;
    const HRESULT hr
        = Walk(false, start, static_cast<std::size_t>((size + m_ss - 1) / m_ss), nullptr);
    if (SUCCEEDED(hr) && m_lastWalked < m_fat.size() && m_fat[m_lastWalked] <= kMaxRegSect)
        m_image->damage |= kDamageChainRunsOn;
    return hr;
}

HRESULT Reader::TrimUndescribed()
{
    const std::uint32_t described
        = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_fat.size(), m_sectors));
    if (described >= m_sectors)
        return S_OK;
    // Nothing the file's version reads lies there (a table sector would, which the checks
    // above let pass only where the FAT does not call it one; it stays).
    for (std::uint32_t s = described; s < m_sectors; ++s)
        if (m_owned[s])
            return S_OK;
    const std::uint64_t size = (std::uint64_t { described } + 1) * m_ss;
    if (os::Ftruncate(m_image->fd, static_cast<off_t>(size)) != 0 || os::Fsync(m_image->fd) != 0)
        return STG_E_WRITEFAULT;
    m_image->fileSize = size;
    m_sectors = described;
    m_owned.resize(m_sectors);
    return S_OK;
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
        if (order.size() < 2 && !storageChild)
            continue;
        // Which storages count: the first child of each name (the index made for that is the
        // storage's own, kept for finding its children by name). A name given twice is
        // counted (Directory::droppedNames) in a storage of streams alone too.
        const std::vector<Directory::Key>& index = d.IndexOf(id, &order);
        if (!storageChild)
            continue;
        for (const Directory::Key& k : index)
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

HRESULT Reader::CheckEveryEntryLinked()
{
    Directory& d = *m_directory;
    std::vector<bool> linked(m_entries, false);
    linked[0] = true;
    std::vector<std::uint32_t> next { d.links[0].child };
    while (!next.empty()) {
        const std::uint32_t s = next.back();
        next.pop_back();
        if (s == kNoStream || s >= m_entries || linked[s])
            continue;
        linked[s] = true;
        next.push_back(d.links[s].left);
        next.push_back(d.links[s].right);
        if (d.types[s] == 1)
            next.push_back(d.links[s].child);
    }
    // In use: of an element's type (an unused entry's is 0; one of no known type is rubbish
    // that nothing reads). An entry whose name's length is out of bounds is told by its type.
    auto inUse = [](BYTE type) { return type == 1 || type == 2 || type == 5; };
    for (std::uint32_t id = 1; id < m_entries; ++id) {
        if (linked[id] || d.types[id] == 0)
            continue;
        if (inUse(d.types[id] == Directory::kBadName ? d.Record(id)[66] : d.types[id]))
            return STG_E_DOCFILECORRUPT;
    }
    return S_OK;
}

} // namespace

namespace {

HRESULT LoadWith(
    const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root, bool onDemand, bool trim)
{
    try {
        image->damage = 0;
        Reader reader(image, onDemand, trim);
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

HRESULT Load(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root, bool trim)
{
    return LoadWith(image, root, false, trim);
}

HRESULT LoadOnDemand(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root)
{
    return LoadWith(image, root, true, false);
}

} // namespace glimmora::cfb
