// platform/ole/compound_file_read.cpp
//
// Reading a compound file into an element tree. Nothing read is trusted: see compound_file.cpp.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace glimmora::cfb {

namespace {

class Reader {
public:
    explicit Reader(const std::shared_ptr<FileImage>& image)
        : m_image(image)
    {
    }

    HRESULT Run(std::shared_ptr<Entry>& root);

private:
    HRESULT ReadSector(std::uint32_t sector, BYTE* out);
    // Reads the sectors of a list into out, one sector after another; sectors that follow
    // each other in the file are read in one call (a directory of 200,000 entries is 50,000
    // sectors, written in a few runs).
    HRESULT ReadSectors(const std::vector<std::uint32_t>& sectors, BYTE* out);
    // A table of sector numbers (the FAT, the mini FAT) held in the sectors given.
    HRESULT ReadTable(const std::vector<std::uint32_t>& sectors, std::vector<std::uint32_t>& table);
    // The chain from start through the FAT (or the mini FAT). need == 0 walks to the end of
    // the chain; otherwise exactly need links. Every sector belongs to one chain at most,
    // so a loop, or two chains joined, is found the moment a sector comes round again.
    HRESULT Walk(bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>& out);
    bool Claim(std::uint32_t sector)
    {
        if (sector >= m_sectors || m_owned[sector])
            return false;
        m_owned[sector] = true;
        return true;
    }
    HRESULT ReadDirectory();
    HRESULT BuildTree(std::shared_ptr<Entry>& root);
    HRESULT MakeEntry(std::uint32_t id, std::shared_ptr<Entry>& out);

    std::shared_ptr<FileImage> m_image;
    std::uint32_t m_ss = 512;
    std::uint32_t m_sectors = 0; // whole or partial sectors after the header
    int m_version = 3;
    BYTE m_header[512] {};
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<bool> m_owned; // sectors already in some chain (or FAT, DIFAT)
    std::vector<bool> m_ownedMini; // the same for mini sectors
    std::uint32_t m_miniUnits = 0; // mini sectors the mini stream holds
    ByteBuffer m_dir; // filled whole by the read, never zeroed first
    std::uint32_t m_entries = 0;
    std::uint64_t m_generation = NewGeneration(); // of the layout this reader keeps
    std::vector<std::uint32_t> m_fatSectors, m_difatSectors, m_miniFatChain, m_dirChain;
    std::vector<std::uint32_t> m_miniStream;
    std::uint64_t m_miniSize = 0;
    void KeepLayout();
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

HRESULT Reader::ReadSectors(const std::vector<std::uint32_t>& sectors, BYTE* out)
{
    constexpr std::size_t kMaxRun = 2048; // a megabyte at 512 bytes a sector
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t run = 1;
        while (i + run < sectors.size() && run < kMaxRun && sectors[i + run] == sectors[i] + run)
            ++run;
        const std::size_t bytes = run * m_ss;
        const std::uint64_t offset = (static_cast<std::uint64_t>(sectors[i]) + 1) * m_ss;
        BYTE* at = out + i * m_ss;
        const ssize_t got = os::PReadAll(m_image->fd, at, bytes, static_cast<off_t>(offset));
        if (got < 0)
            return STG_E_READFAULT;
        std::memset(at + got, 0, bytes - static_cast<std::size_t>(got));
        i += run;
    }
    return S_OK;
}

HRESULT Reader::ReadTable(
    const std::vector<std::uint32_t>& sectors, std::vector<std::uint32_t>& table)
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
    bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>& out)
{
    const std::vector<std::uint32_t>& table = mini ? m_miniFat : m_fat;
    std::vector<bool>& owned = mini ? m_ownedMini : m_owned;
    const std::uint32_t count = mini ? m_miniUnits : m_sectors;
    out.clear();
    if (need)
        out.reserve(need);
    std::uint32_t cur = start;
    while (need == 0 || out.size() < need) {
        if (cur == kEndOfChain) {
            if (need)
                return STG_E_DOCFILECORRUPT; // shorter than its size says
            return S_OK;
        }
        if (cur >= count || cur >= table.size() || owned[cur])
            return STG_E_DOCFILECORRUPT;
        owned[cur] = true;
        out.push_back(cur);
        cur = table[cur];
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
    HRESULT hr = ReadTable(fatSectors, m_fat);
    if (FAILED(hr))
        return hr;

    hr = ReadDirectory();
    if (FAILED(hr))
        return hr;

    // The mini stream (the root entry's stream) and the mini FAT.
    const BYTE* rootRec = m_dir.data();
    if (rootRec[66] != 5)
        return STG_E_DOCFILECORRUPT;
    std::uint64_t miniSize = m_version == 3 ? byte_order::LoadLE32(rootRec + 120)
                                            : byte_order::LoadLE64(rootRec + 120);
    if (miniSize > static_cast<std::uint64_t>(m_sectors) * m_ss)
        return STG_E_DOCFILECORRUPT;
    if (miniSize > 0) {
        hr = Walk(false, byte_order::LoadLE32(rootRec + 116),
            static_cast<std::size_t>((miniSize + m_ss - 1) / m_ss), m_miniStream);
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
        hr = Walk(false, miniFatStart, 0, chain);
        if (FAILED(hr))
            return hr;
        m_miniFatChain = chain;
        hr = ReadTable(chain, m_miniFat);
        if (FAILED(hr))
            return hr;
    }
    m_fatSectors = std::move(fatSectors);
    hr = BuildTree(root);
    if (SUCCEEDED(hr))
        KeepLayout();
    return hr;
}

// Keeps the tables for commits in place, unless the file is one those cannot take: version 4,
// or sectors in use that the tables call free (a commit would take them for free space).
void Reader::KeepLayout()
{
    m_image->layout.reset();
    if (m_version != 3)
        return;
    for (std::uint32_t s : m_fatSectors)
        if (s >= m_fat.size() || m_fat[s] != kFatSect)
            return;
    for (std::uint32_t s : m_difatSectors)
        if (s >= m_fat.size() || m_fat[s] != kDifSect)
            return;
    // A chain is walked only as far as its size needs, so its last link may say free.
    for (std::size_t s = 0; s < m_owned.size(); ++s)
        if (m_owned[s] && (s >= m_fat.size() || m_fat[s] == kFreeSect))
            return;
    for (std::size_t m = 0; m < m_ownedMini.size(); ++m)
        if (m_ownedMini[m] && (m >= m_miniFat.size() || m_miniFat[m] == kFreeSect))
            return;
    auto layout = std::make_unique<Layout>();
    layout->generation = m_generation;
    std::memcpy(layout->header, m_header, sizeof layout->header);
    layout->sectors = m_sectors;
    layout->fat = std::move(m_fat);
    layout->fatSectors = std::move(m_fatSectors);
    layout->difatSectors = std::move(m_difatSectors);
    layout->miniFat = std::move(m_miniFat);
    layout->miniFatChain = std::move(m_miniFatChain);
    layout->dir = std::move(m_dir);
    layout->dirChain = std::move(m_dirChain);
    layout->miniStreamChain = std::move(m_miniStream);
    layout->miniStreamSize = m_miniSize;
    m_image->layout = std::move(layout);
}

HRESULT Reader::ReadDirectory()
{
    std::vector<std::uint32_t> chain;
    HRESULT hr = Walk(false, byte_order::LoadLE32(m_header + 48), 0, chain);
    if (FAILED(hr))
        return hr;
    if (chain.empty())
        return STG_E_DOCFILECORRUPT;
    m_dirChain = chain;
    m_dir.resize(chain.size() * m_ss);
    hr = ReadSectors(chain, m_dir.data());
    if (FAILED(hr))
        return hr;
    m_entries = static_cast<std::uint32_t>(m_dir.size() / kEntrySize);
    return S_OK;
}

HRESULT Reader::MakeEntry(std::uint32_t id, std::shared_ptr<Entry>& out)
{
    const BYTE* rec = m_dir.data() + static_cast<std::size_t>(id) * kEntrySize;
    auto e = std::make_shared<Entry>();
    e->diskId = id;
    e->diskGen = m_generation;
    e->dirty = false;
    const BYTE type = rec[66];
    if (type == 5 && id == 0)
        e->type = STGTY_STORAGE;
    else if (type == 1)
        e->type = STGTY_STORAGE;
    else if (type == 2)
        e->type = STGTY_STREAM;
    else
        return STG_E_DOCFILECORRUPT;
    const std::uint16_t nameBytes = byte_order::LoadLE16(rec + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0)
        return STG_E_DOCFILECORRUPT;
    for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = static_cast<char16_t>(byte_order::LoadLE16(rec + i));
        if (c == 0)
            break;
        e->name.push_back(c);
    }
    std::memcpy(&e->clsid.Data1, rec + 80, 4);
    e->clsid.Data1 = byte_order::LoadLE32(rec + 80);
    e->clsid.Data2 = byte_order::LoadLE16(rec + 84);
    e->clsid.Data3 = byte_order::LoadLE16(rec + 86);
    std::memcpy(e->clsid.Data4, rec + 88, 8);
    e->stateBits = byte_order::LoadLE32(rec + 96);
    e->ctime.dwLowDateTime = byte_order::LoadLE32(rec + 100);
    e->ctime.dwHighDateTime = byte_order::LoadLE32(rec + 104);
    e->mtime.dwLowDateTime = byte_order::LoadLE32(rec + 108);
    e->mtime.dwHighDateTime = byte_order::LoadLE32(rec + 112);
    if (e->type == STGTY_STREAM) {
        // Version 3 writers may leave rubbish in the high half of the size.
        const std::uint64_t size
            = m_version == 3 ? byte_order::LoadLE32(rec + 120) : byte_order::LoadLE64(rec + 120);
        const std::uint32_t start = byte_order::LoadLE32(rec + 116);
        std::vector<std::uint32_t> units;
        if (size == 0) {
            e->content = Content::InMemory();
        } else if (size < kMiniCutoff) {
            const std::size_t need = static_cast<std::size_t>((size + 63) / 64);
            if (need > m_miniUnits)
                return STG_E_DOCFILECORRUPT;
            HRESULT hr = Walk(true, start, need, units);
            if (FAILED(hr))
                return hr;
            e->content = Content::OnDisk(m_image, std::move(units), true, size);
        } else {
            if (size > static_cast<std::uint64_t>(m_sectors) * m_ss)
                return STG_E_DOCFILECORRUPT;
            HRESULT hr
                = Walk(false, start, static_cast<std::size_t>((size + m_ss - 1) / m_ss), units);
            if (FAILED(hr))
                return hr;
            e->content = Content::OnDisk(m_image, std::move(units), false, size);
        }
    }
    out = std::move(e);
    return S_OK;
}

HRESULT Reader::BuildTree(std::shared_ptr<Entry>& root)
{
    // Every entry may be a stream read from this file.
    m_image->onDisk.reserve(m_image->onDisk.size() + m_entries);
    std::vector<bool> reached(m_entries, false);
    reached[0] = true;
    HRESULT hr = MakeEntry(0, root);
    if (FAILED(hr))
        return hr;
    // Storages still to fill: (directory id, entry). Explicit stacks: a damaged or merely
    // unbalanced tree may be as deep as the directory is long.
    struct Pending {
        std::uint32_t id;
        Entry* entry;
        unsigned depth;
    };
    std::vector<Pending> storages { { 0, root.get(), 0 } };
    std::vector<std::uint32_t> siblings;
    while (!storages.empty()) {
        const auto [id, parent, depth] = storages.back();
        storages.pop_back();
        siblings.assign(
            1, byte_order::LoadLE32(m_dir.data() + static_cast<std::size_t>(id) * kEntrySize + 76));
        while (!siblings.empty()) {
            const std::uint32_t s = siblings.back();
            siblings.pop_back();
            if (s == kNoStream)
                continue;
            if (s >= m_entries || reached[s])
                return STG_E_DOCFILECORRUPT; // out of range, or a cycle
            reached[s] = true;
            ++parent->diskChildren; // entries, which a damaged file may hold more of than names
            std::shared_ptr<Entry> child;
            hr = MakeEntry(s, child);
            if (FAILED(hr))
                return hr;
            const BYTE* rec = m_dir.data() + static_cast<std::size_t>(s) * kEntrySize;
            siblings.push_back(byte_order::LoadLE32(rec + 68));
            siblings.push_back(byte_order::LoadLE32(rec + 72));
            if (child->type == STGTY_STORAGE && depth >= kMaxDepth)
                return STG_E_DOCFILECORRUPT;
            // A second element of one name cannot be reached by name; the first one stays,
            // and a second storage's elements are not read at all (nothing would hold them).
            Entry* const kept = child.get();
            const bool isStorage = child->type == STGTY_STORAGE;
            if (parent->children().emplace(FoldName(child->name), std::move(child)).second
                && isStorage)
                storages.push_back({ s, kept, depth + 1 });
        }
    }
    return S_OK;
}

} // namespace

HRESULT Load(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root)
{
    try {
        Reader reader(image);
        std::shared_ptr<Entry> tree;
        const HRESULT hr = reader.Run(tree);
        if (SUCCEEDED(hr))
            root = std::move(tree);
        return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace glimmora::cfb
