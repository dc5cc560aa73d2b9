// platform/ole/compound_file_write.cpp
//
// Writing an element tree as a new compound file, and the directory records it and the
// commits in place encode.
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

// The most sectors a new file keeps free at its start (4 MB): about as many adds of an item to
// an album of any size as sectors, before the tables' growth has filled them. The fewest
// (512 KB): what a commit in place takes there for its tables (the header's FAT sectors, the
// DIFAT's, the sectors it moves) several times over, so that the first commits after the file
// was written copy no cold sectors out of the way to make that room.
constexpr std::uint64_t kRoomMost = 8192;
constexpr std::uint64_t kRoomLeast = 1024;

// Sequential output in large pieces.
class Output {
public:
    explicit Output(int fd)
        : m_fd(fd)
    {
        m_buffer.reserve(kBuffer);
    }

    HRESULT Put(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const BYTE*>(data);
        while (n > 0) {
            const std::size_t room = kBuffer - m_buffer.size();
            const std::size_t take = std::min(room, n);
            m_buffer.insert(m_buffer.end(), p, p + take);
            p += take;
            n -= take;
            if (m_buffer.size() == kBuffer) {
                const HRESULT hr = Flush();
                if (FAILED(hr))
                    return hr;
            }
        }
        return S_OK;
    }
    HRESULT Zeros(std::size_t n)
    {
        static const BYTE zeros[512] = {};
        while (n > 0) {
            const std::size_t take = std::min(n, sizeof zeros);
            const HRESULT hr = Put(zeros, take);
            if (FAILED(hr))
                return hr;
            n -= take;
        }
        return S_OK;
    }
    HRESULT Flush()
    {
        if (m_buffer.empty())
            return S_OK;
        if (os::WriteAll(m_fd, m_buffer.data(), m_buffer.size())
            != static_cast<ssize_t>(m_buffer.size()))
            return ErrnoToResult(errno, STG_E_WRITEFAULT);
        m_written += m_buffer.size();
        m_buffer.clear();
        return S_OK;
    }
    std::uint64_t Written() const { return m_written + m_buffer.size(); }

private:
    static constexpr std::size_t kBuffer = 256 * 1024;
    int m_fd;
    std::vector<BYTE> m_buffer;
    std::uint64_t m_written = 0;
};

} // namespace

// The 128 bytes of directory entry i (r null: an unused entry).
void EncodeRecord(BYTE* rec, std::size_t i, const DirRecord* r)
{
    std::memset(rec, 0, kEntrySize);
    byte_order::StoreLE32(rec + 68, kNoStream);
    byte_order::StoreLE32(rec + 72, kNoStream);
    byte_order::StoreLE32(rec + 76, kNoStream);
    if (!r)
        return;
    const Entry& e = *r->entry;
    static const std::u16string kRootName = u"Root Entry";
    const std::u16string& name = i == 0 ? kRootName : e.name;
    for (std::size_t k = 0; k < name.size() && k < kMaxNameChars; ++k)
        byte_order::StoreLE16(rec + 2 * k, name[k]);
    byte_order::StoreLE16(
        rec + 64, static_cast<std::uint32_t>(2 * (std::min(name.size(), kMaxNameChars) + 1)));
    rec[66] = i == 0 ? 5 : (e.type == STGTY_STORAGE ? 1 : 2);
    rec[67] = r->red ? 0 : 1;
    byte_order::StoreLE32(rec + 68, r->left);
    byte_order::StoreLE32(rec + 72, r->right);
    byte_order::StoreLE32(rec + 76, r->child);
    if (e.type == STGTY_STORAGE) {
        byte_order::StoreLE32(rec + 80, e.clsid.Data1);
        byte_order::StoreLE16(rec + 84, e.clsid.Data2);
        byte_order::StoreLE16(rec + 86, e.clsid.Data3);
        std::memcpy(rec + 88, e.clsid.Data4, 8);
        byte_order::StoreLE32(rec + 96, e.stateBits);
        if (i != 0) {
            byte_order::StoreLE32(rec + 100, e.ctime.dwLowDateTime);
            byte_order::StoreLE32(rec + 104, e.ctime.dwHighDateTime);
        }
        byte_order::StoreLE32(rec + 108, e.mtime.dwLowDateTime);
        byte_order::StoreLE32(rec + 112, e.mtime.dwHighDateTime);
    } else {
        byte_order::StoreLE32(rec + 96, e.stateBits);
    }
    byte_order::StoreLE32(rec + 116, e.type == STGTY_STREAM || i == 0 ? r->start : 0);
    byte_order::StoreLE64(rec + 120, e.type == STGTY_STREAM || i == 0 ? r->size : 0);
}

// A balanced tree over ids[lo, hi) (in the format's order); nodes at depth >= redDepth are
// red, which makes every path hold the same number of black nodes. Returns its top.
std::uint32_t BalanceIds(std::vector<DirRecord>& dir, const std::vector<std::uint32_t>& ids,
    std::size_t lo, std::size_t hi, int depth, int redDepth)
{
    if (lo >= hi)
        return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    dir[ids[mid]].red = depth >= redDepth;
    const std::uint32_t left = BalanceIds(dir, ids, lo, mid, depth + 1, redDepth);
    const std::uint32_t right = BalanceIds(dir, ids, mid + 1, hi, depth + 1, redDepth);
    dir[ids[mid]].left = left;
    dir[ids[mid]].right = right;
    return ids[mid];
}

// The top of a balanced tree over ids, coloured as above.
std::uint32_t BalancedTree(std::vector<DirRecord>& dir, const std::vector<std::uint32_t>& ids)
{
    // A tree split at the middle has all its empty links at depth k or k + 1, where k
    // is the depth of the shallowest one: floor(log2(n + 1)).
    int k = 0;
    while ((std::size_t { 2 } << k) <= ids.size() + 1)
        ++k;
    return BalanceIds(dir, ids, 0, ids.size(), 0, k);
}

namespace {

class Writer {
public:
    Writer(int fd, Entry& root)
        : m_out(fd)
        , m_root(root)
    {
    }
    HRESULT Run(const std::shared_ptr<FileImage>& image);

private:
    void Flatten();
    HRESULT PutFatLike(const SectorTable& table, std::size_t sectors);
    HRESULT PutContent(const Content& c, std::uint64_t padTo);

    Output m_out;
    Entry& m_root;
    std::vector<DirRecord> m_dir;
};

void Writer::Flatten()
{
    m_dir.push_back(DirRecord { &m_root });
    std::vector<std::uint32_t> pending { 0 };
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        Entry* e = m_dir[id].entry;
        if (e->children().empty())
            continue;
        // The children come in the format's order already.
        std::vector<Entry*> sorted;
        sorted.reserve(e->children().size());
        for (auto& [key, c] : e->children())
            sorted.push_back(c.get());
        std::vector<std::uint32_t> ids;
        ids.reserve(sorted.size());
        for (Entry* c : sorted) {
            ids.push_back(static_cast<std::uint32_t>(m_dir.size()));
            m_dir.push_back(DirRecord { c });
            if (c->type == STGTY_STORAGE)
                pending.push_back(ids.back());
        }
        m_dir[id].child = BalancedTree(m_dir, ids);
    }
}

HRESULT Writer::PutFatLike(const SectorTable& table, std::size_t sectors)
{
    BYTE block[512];
    for (std::size_t s = 0; s < sectors; ++s) {
        for (std::size_t k = 0; k < 128; ++k) {
            const std::size_t i = s * 128 + k;
            byte_order::StoreLE32(block + 4 * k, i < table.size() ? table[i] : kFreeSect);
        }
        const HRESULT hr = m_out.Put(block, sizeof block);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Writer::PutContent(const Content& c, std::uint64_t padTo)
{
    std::vector<BYTE> chunk;
    const std::uint64_t size = c.Size();
    std::uint64_t done = 0;
    if (c.IsInMemory()) {
        const auto& bytes = const_cast<Content&>(c).Bytes();
        HRESULT hr = m_out.Put(bytes.data(), bytes.size());
        if (FAILED(hr))
            return hr;
        done = size;
    } else {
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 20)));
        while (done < size) {
            const std::size_t n
                = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, chunk.size()));
            HRESULT hr = c.ReadAt(done, chunk.data(), n);
            if (FAILED(hr))
                return hr;
            hr = m_out.Put(chunk.data(), n);
            if (FAILED(hr))
                return hr;
            done += n;
        }
    }
    return m_out.Zeros(static_cast<std::size_t>(padTo - size));
}

HRESULT Writer::Run(const std::shared_ptr<FileImage>& image)
{
    constexpr std::uint32_t ss = 512;
    Flatten();

    // Sector plan: big streams, mini stream, mini FAT, directory, FAT, DIFAT (a large file:
    // free sectors, mini FAT, directory, mini stream, big streams, FAT, DIFAT).
    SectorTable fat;
    SectorTable miniFat;
    auto chain = [](SectorTable& table, std::uint32_t start, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
            table.push_back(i + 1 < n ? start + i + 1 : kEndOfChain);
    };
    std::vector<std::uint32_t> bigStreams, miniStreams;
    std::uint64_t bigSectors = 0;
    for (std::uint32_t id = 1; id < m_dir.size(); ++id) {
        DirRecord& r = m_dir[id];
        if (r.entry->type != STGTY_STREAM || !r.entry->content || r.entry->content->Size() == 0)
            continue;
        r.size = r.entry->content->Size();
        if (r.size >= kMiniCutoff) {
            bigSectors += (r.size + ss - 1) / ss;
            bigStreams.push_back(id);
        } else {
            const std::uint32_t n = static_cast<std::uint32_t>((r.size + 63) / 64);
            r.start = static_cast<std::uint32_t>(miniFat.size());
            chain(miniFat, r.start, n);
            miniStreams.push_back(id);
        }
    }
    const std::uint64_t miniStreamSize = static_cast<std::uint64_t>(miniFat.size()) * 64;
    const std::uint32_t miniStreamSectors
        = static_cast<std::uint32_t>((miniStreamSize + ss - 1) / ss);
    const std::uint32_t miniFatSectors = static_cast<std::uint32_t>((miniFat.size() + 127) / 128);
    const std::uint32_t dirSectors = static_cast<std::uint32_t>((m_dir.size() + 3) / 4);
    // A file whose FAT outgrows the header's 109 sectors begins with free sectors and then its
    // tables, the mini FAT, the directory and the mini stream, before the big streams. Commits in
    // place put the sectors they rewrite in the free ones, and relink the tables' sectors,
    // close to where the header's own FAT sectors cover them: changing an entry a DIFAT sector
    // covers moves every DIFAT sector up to that one (each names the next).
    const std::uint64_t tableSectors
        = std::uint64_t { miniStreamSectors } + miniFatSectors + dirSectors;
    const bool tablesFirst = (bigSectors + tableSectors) / 128 > kHeaderFatSlots;
    const std::uint64_t room
        = tablesFirst ? std::clamp<std::uint64_t>(tableSectors / 8, kRoomLeast, kRoomMost) : 0;
    if (room + bigSectors + tableSectors >= kMaxRegSect)
        return STG_E_DOCFILETOOLARGE;
    fat.assign(static_cast<std::size_t>(room), kFreeSect);
    std::uint32_t miniStreamStart = kEndOfChain, miniFatStart = kEndOfChain, dirStart = 0;
    // Tables first: the mini FAT, the directory, the mini stream (which only ever changes at its
    // end); else the mini stream, the mini FAT, the directory.
    auto placeMiniStream = [&] {
        if (miniStreamSectors) {
            miniStreamStart = static_cast<std::uint32_t>(fat.size());
            chain(fat, miniStreamStart, miniStreamSectors);
        }
    };
    auto placeTables = [&] {
        if (!tablesFirst)
            placeMiniStream();
        if (miniFatSectors) {
            miniFatStart = static_cast<std::uint32_t>(fat.size());
            chain(fat, miniFatStart, miniFatSectors);
        }
        dirStart = static_cast<std::uint32_t>(fat.size());
        chain(fat, dirStart, dirSectors);
        if (tablesFirst)
            placeMiniStream();
    };
    auto placeBig = [&] {
        for (std::uint32_t id : bigStreams) {
            DirRecord& r = m_dir[id];
            r.start = static_cast<std::uint32_t>(fat.size());
            chain(fat, r.start, static_cast<std::uint32_t>((r.size + ss - 1) / ss));
        }
    };
    if (tablesFirst) {
        placeTables();
        placeBig();
    } else {
        placeBig();
        placeTables();
    }
    m_dir[0].start = miniStreamStart;
    m_dir[0].size = miniStreamSize;

    const std::uint64_t used = fat.size();
    std::uint64_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const std::uint64_t total = used + fatSectors + difatSectors;
        const std::uint64_t needFat = (total + 127) / 128;
        const std::uint64_t needDifat
            = needFat > kHeaderFatSlots ? (needFat - kHeaderFatSlots + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    if (used + fatSectors + difatSectors >= kMaxRegSect)
        return STG_E_DOCFILETOOLARGE;
    const std::uint32_t fatStart = static_cast<std::uint32_t>(used);
    const std::uint32_t difatStart = static_cast<std::uint32_t>(used + fatSectors);
    for (std::uint64_t i = 0; i < fatSectors; ++i)
        fat.push_back(kFatSect);
    for (std::uint64_t i = 0; i < difatSectors; ++i)
        fat.push_back(kDifSect);

    // Header.
    BYTE header[512] = {};
    std::memcpy(header, kSignature, 8);
    byte_order::StoreLE16(header + 24, 0x003E);
    byte_order::StoreLE16(header + 26, 3);
    byte_order::StoreLE16(header + 28, 0xFFFE);
    byte_order::StoreLE16(header + 30, 9);
    byte_order::StoreLE16(header + 32, 6);
    byte_order::StoreLE32(header + 44, static_cast<std::uint32_t>(fatSectors));
    byte_order::StoreLE32(header + 48, dirStart);
    byte_order::StoreLE32(header + 56, static_cast<std::uint32_t>(kMiniCutoff));
    byte_order::StoreLE32(header + 60, miniFatStart);
    byte_order::StoreLE32(header + 64, miniFatSectors);
    byte_order::StoreLE32(header + 68, difatSectors ? difatStart : kEndOfChain);
    byte_order::StoreLE32(header + 72, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i)
        byte_order::StoreLE32(header + 76 + 4 * i,
            i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : kFreeSect);
    HRESULT hr = m_out.Put(header, sizeof header);
    if (SUCCEEDED(hr))
        hr = m_out.Zeros(static_cast<std::size_t>(room * ss));

    ByteBuffer dirBytes(static_cast<std::size_t>(dirSectors) * ss, 0);
    auto putMiniStream = [&] {
        HRESULT result = S_OK;
        for (std::size_t i = 0; SUCCEEDED(result) && i < miniStreams.size(); ++i) {
            const DirRecord& r = m_dir[miniStreams[i]];
            result = PutContent(*r.entry->content, (r.size + 63) / 64 * 64);
        }
        if (SUCCEEDED(result))
            result = m_out.Zeros(static_cast<std::size_t>(
                static_cast<std::uint64_t>(miniStreamSectors) * ss - miniStreamSize));
        return result;
    };
    auto putTables = [&] {
        HRESULT result = tablesFirst ? S_OK : putMiniStream();
        if (SUCCEEDED(result))
            result = PutFatLike(miniFat, miniFatSectors);
        for (std::size_t i = 0; SUCCEEDED(result) && i < std::size_t { dirSectors } * 4; ++i) {
            BYTE* rec = dirBytes.data() + i * kEntrySize;
            EncodeRecord(rec, i, i < m_dir.size() ? &m_dir[i] : nullptr);
            result = m_out.Put(rec, kEntrySize);
        }
        if (SUCCEEDED(result) && tablesFirst)
            result = putMiniStream();
        return result;
    };
    auto putBig = [&] {
        HRESULT result = S_OK;
        for (std::size_t i = 0; SUCCEEDED(result) && i < bigStreams.size(); ++i) {
            const DirRecord& r = m_dir[bigStreams[i]];
            result = PutContent(*r.entry->content, (r.size + ss - 1) / ss * ss);
        }
        return result;
    };
    if (SUCCEEDED(hr))
        hr = tablesFirst ? putTables() : putBig();
    if (SUCCEEDED(hr))
        hr = tablesFirst ? putBig() : putTables();

    // FAT, then DIFAT (entries past the header's 109, 127 per sector and a link).
    if (SUCCEEDED(hr))
        hr = PutFatLike(fat, static_cast<std::size_t>(fatSectors));
    for (std::uint64_t d = 0; SUCCEEDED(hr) && d < difatSectors; ++d) {
        BYTE block[512];
        for (std::uint32_t k = 0; k < 127; ++k) {
            const std::uint64_t n = kHeaderFatSlots + d * 127 + k;
            byte_order::StoreLE32(block + 4 * k,
                n < fatSectors ? fatStart + static_cast<std::uint32_t>(n) : kFreeSect);
        }
        byte_order::StoreLE32(block + 508,
            d + 1 < difatSectors ? difatStart + static_cast<std::uint32_t>(d + 1) : kEndOfChain);
        hr = m_out.Put(block, sizeof block);
    }
    if (SUCCEEDED(hr))
        hr = m_out.Flush();
    if (FAILED(hr))
        return hr;

    // The file now holds every stream: read them from there from now on.
    image->sectorSize = ss;
    image->fileSize = m_out.Written();
    auto layout = std::make_unique<Layout>();
    std::memcpy(layout->header, header, sizeof header);
    layout->sectors = static_cast<std::uint32_t>(fat.size());
    layout->fat = std::move(fat);
    layout->fat.resize(static_cast<std::size_t>(fatSectors) * 128, kFreeSect);
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        layout->fatSectors.push_back(fatStart + i);
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        layout->difatSectors.push_back(difatStart + i);
    layout->miniFat = std::move(miniFat);
    layout->miniFat.resize(static_cast<std::size_t>(miniFatSectors) * 128, kFreeSect);
    for (std::uint32_t i = 0; i < miniFatSectors; ++i)
        layout->miniFatChain.push_back(miniFatStart + i);
    layout->dir = std::move(dirBytes);
    for (std::uint32_t i = 0; i < dirSectors; ++i)
        layout->dirChain.push_back(dirStart + i);
    for (std::uint32_t i = 0; i < miniStreamSectors; ++i)
        layout->miniStreamChain.push_back(miniStreamStart + i);
    layout->miniStreamSize = miniStreamSize;
    layout->generation = NewGeneration();
    for (std::uint32_t id = 0; id < m_dir.size(); ++id) {
        Entry& e = *m_dir[id].entry;
        e.diskId = id;
        e.diskGen = layout->generation;
        e.diskChildren = static_cast<std::uint32_t>(e.children().size());
        e.dirty = false;
        e.dirtyKeys.clear();
    }
    image->SetMiniStreamSectors(layout->miniStreamChain);
    image->layout = std::move(layout);
    for (std::uint32_t id : bigStreams) {
        DirRecord& r = m_dir[id];
        std::vector<std::uint32_t> units(static_cast<std::size_t>((r.size + ss - 1) / ss));
        for (std::size_t k = 0; k < units.size(); ++k)
            units[k] = r.start + static_cast<std::uint32_t>(k);
        r.entry->content = Content::OnDisk(image, std::move(units), false, r.size);
    }
    for (std::uint32_t id : miniStreams) {
        DirRecord& r = m_dir[id];
        std::vector<std::uint32_t> units(static_cast<std::size_t>((r.size + 63) / 64));
        for (std::size_t k = 0; k < units.size(); ++k)
            units[k] = r.start + static_cast<std::uint32_t>(k);
        r.entry->content = Content::OnDisk(image, std::move(units), true, r.size);
    }
    return S_OK;
}

} // namespace

HRESULT Write(int fd, Entry& root, const std::shared_ptr<FileImage>& image)
{
    try {
        Writer writer(fd, root);
        return writer.Run(image);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace glimmora::cfb
