// platform/ole/compound_file.cpp
//
// Reading a compound file into an element tree, and writing a tree as a new file. The
// reader trusts nothing: every sector number is checked against the file, every chain is
// walked at most as far as the file has sectors, every directory entry may be reached only
// once, and sizes beyond the file are refused, so a damaged file costs at most its own size
// in memory and ends in STG_E_DOCFILECORRUPT.
#include "platform/ole/internal/compound_file.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace glimmora::cfb {

namespace {

const BYTE kSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderFatSlots = 109;

std::uint16_t Get16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const BYTE* p)
{
    return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
void Put16(BYTE* p, std::uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put64(BYTE* p, std::uint64_t v)
{
    Put32(p, static_cast<std::uint32_t>(v));
    Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Simple upper-casing for the scripts names are usually written in (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic); other characters compare as they stand.
char16_t Upper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs: upper case even, lower case odd, except in 0x139-0x148 and 0x179-0x17E.
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool lower = shifted ? (c % 2 == 0) : (c % 2 == 1);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        return lower ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

HRESULT ErrnoToResult(int error, HRESULT fallback)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return STG_E_MEDIUMFULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return STG_E_ACCESSDENIED;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        return fallback;
    }
}

} // namespace

// --- FileImage, Content -----------------------------------------------------------------------

FileImage::~FileImage()
{
    if (fd >= 0)
        os::Close(fd);
}

std::shared_ptr<Content> Content::InMemory(std::vector<std::uint8_t> bytes)
{
    auto c = std::make_shared<Content>();
    c->m_bytes = std::move(bytes);
    c->m_size = c->m_bytes.size();
    return c;
}

std::shared_ptr<Content> Content::OnDisk(std::shared_ptr<FileImage> image,
    std::vector<std::uint32_t> units, bool mini, std::uint64_t size)
{
    auto c = std::make_shared<Content>();
    c->m_image = std::move(image);
    c->m_units = std::move(units);
    c->m_mini = mini;
    c->m_size = size;
    return c;
}

HRESULT Content::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    auto* out = static_cast<BYTE*>(buffer);
    if (!m_image) {
        if (n)
            std::memcpy(out, m_bytes.data() + offset, n);
        return S_OK;
    }
    const std::uint64_t ss = m_image->sectorSize;
    const std::uint64_t unit = m_mini ? kMiniSectorSize : ss;
    auto unitOffset = [&](std::size_t k) -> std::uint64_t {
        if (!m_mini)
            return (static_cast<std::uint64_t>(m_units[k]) + 1) * ss;
        const std::uint64_t miniOffset = static_cast<std::uint64_t>(m_units[k]) * unit;
        const std::uint32_t sector = m_image->miniStreamSectors[miniOffset / ss];
        return (static_cast<std::uint64_t>(sector) + 1) * ss + miniOffset % ss;
    };
    while (n > 0) {
        const std::size_t u = static_cast<std::size_t>(offset / unit);
        const std::uint64_t within = offset % unit;
        const std::uint64_t fileOffset = unitOffset(u) + within;
        // Units that lie one after the other in the file are read in one call.
        std::size_t last = u;
        std::uint64_t span = unit - within;
        std::uint64_t lastOffset = fileOffset - within;
        while (span < n && last + 1 < m_units.size()) {
            const std::uint64_t next = unitOffset(last + 1);
            if (next != lastOffset + unit)
                break;
            ++last;
            lastOffset = next;
            span += unit;
        }
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, span));
        ssize_t got = 0;
        if (fileOffset < m_image->fileSize) {
            got = os::PReadAll(m_image->fd, out, chunk, static_cast<off_t>(fileOffset));
            if (got < 0)
                return STG_E_READFAULT;
        }
        // A last sector cut short by the writer reads as zeros.
        if (static_cast<std::size_t>(got) < chunk)
            std::memset(out + got, 0, chunk - static_cast<std::size_t>(got));
        out += chunk;
        offset += chunk;
        n -= chunk;
    }
    return S_OK;
}

HRESULT Content::Clone(std::shared_ptr<Content>& out) const
{
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_size));
        const HRESULT hr = ReadAt(0, bytes.data(), bytes.size());
        if (FAILED(hr))
            return hr;
        out = InMemory(std::move(bytes));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// --- Entry --------------------------------------------------------------------------------------

std::shared_ptr<Entry> Entry::Find(const std::u16string& childName) const
{
    auto it = children.find(FoldName(childName));
    return it == children.end() ? nullptr : it->second;
}

bool Entry::Add(std::shared_ptr<Entry> child)
{
    std::u16string key = FoldName(child->name);
    return children.emplace(std::move(key), std::move(child)).second;
}

void Entry::Remove(const std::shared_ptr<Entry>& child)
{
    auto it = children.find(FoldName(child->name));
    if (it == children.end() || it->second != child)
        return;
    MarkGone(*child);
    children.erase(it);
}

void Entry::Rename(const std::shared_ptr<Entry>& child, const std::u16string& newName)
{
    auto it = children.find(FoldName(child->name));
    if (it == children.end() || it->second != child)
        return;
    auto keep = it->second;
    children.erase(it);
    keep->name = newName;
    Add(std::move(keep));
}

Content* Entry::MutableContent(HRESULT& hr)
{
    hr = S_OK;
    if (!content)
        content = Content::InMemory();
    if (!content->IsInMemory() || content.use_count() > 1) {
        std::shared_ptr<Content> copy;
        hr = content->Clone(copy);
        if (FAILED(hr))
            return nullptr;
        content = std::move(copy);
    }
    // Copy on write keeps a transaction's base intact: the bytes about to change are seen
    // by this tree alone.
    GLIMMORA_ASSERT(content->IsInMemory() && content.use_count() == 1);
    return content.get();
}

std::shared_ptr<Entry> DeepCopy(const Entry& e)
{
    auto copy = std::make_shared<Entry>();
    copy->name = e.name;
    copy->type = e.type;
    copy->clsid = e.clsid;
    copy->stateBits = e.stateBits;
    copy->ctime = e.ctime;
    copy->mtime = e.mtime;
    copy->content = e.content;
    for (const auto& [key, c] : e.children)
        copy->children.emplace_hint(copy->children.end(), key, DeepCopy(*c));
    return copy;
}

void MarkGone(Entry& e)
{
    e.gone = true;
    for (auto& [key, c] : e.children)
        MarkGone(*c);
}

std::u16string FoldName(const std::u16string& name)
{
    std::u16string key(name);
    for (auto& c : key)
        c = Upper(c);
    return key;
}

int CompareNames(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = Upper(a[i]), y = Upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsValidName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxNameChars)
        return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

// --- Reading ------------------------------------------------------------------------------------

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
    std::vector<BYTE> m_dir;
    std::uint32_t m_entries = 0;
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

HRESULT Reader::Walk(
    bool mini, std::uint32_t start, std::size_t need, std::vector<std::uint32_t>& out)
{
    const std::vector<std::uint32_t>& table = mini ? m_miniFat : m_fat;
    std::vector<bool>& owned = mini ? m_ownedMini : m_owned;
    const std::uint32_t count = mini ? m_miniUnits : m_sectors;
    out.clear();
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
    const std::uint16_t major = Get16(m_header + 26);
    const std::uint16_t shift = Get16(m_header + 30);
    if (Get16(m_header + 28) != 0xFFFE || Get16(m_header + 32) != 6
        || Get32(m_header + 56) != kMiniCutoff)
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
    const std::uint32_t fatCount = Get32(m_header + 44);
    if (fatCount > m_sectors)
        return STG_E_DOCFILECORRUPT;
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < kHeaderFatSlots && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Get32(m_header + 76 + 4 * i));
    std::vector<BYTE> sector(m_ss);
    m_owned.assign(m_sectors, false);
    std::uint32_t difat = Get32(m_header + 68);
    const std::uint32_t perDifat = m_ss / 4 - 1;
    while (fatSectors.size() < fatCount) {
        if (!Claim(difat))
            return STG_E_DOCFILECORRUPT;
        HRESULT hr = ReadSector(difat, sector.data());
        if (FAILED(hr))
            return hr;
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(sector.data() + 4 * i));
        difat = Get32(sector.data() + 4 * perDifat);
    }
    m_fat.resize(static_cast<std::size_t>(fatCount) * (m_ss / 4));
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        if (!Claim(fatSectors[i]))
            return STG_E_DOCFILECORRUPT;
        HRESULT hr = ReadSector(fatSectors[i], sector.data());
        if (FAILED(hr))
            return hr;
        for (std::uint32_t k = 0; k < m_ss / 4; ++k)
            m_fat[i * (m_ss / 4) + k] = Get32(sector.data() + 4 * k);
    }

    HRESULT hr = ReadDirectory();
    if (FAILED(hr))
        return hr;

    // The mini stream (the root entry's stream) and the mini FAT.
    const BYTE* rootRec = m_dir.data();
    if (rootRec[66] != 5)
        return STG_E_DOCFILECORRUPT;
    std::uint64_t miniSize = m_version == 3 ? Get32(rootRec + 120) : Get64(rootRec + 120);
    if (miniSize > static_cast<std::uint64_t>(m_sectors) * m_ss)
        return STG_E_DOCFILECORRUPT;
    if (miniSize > 0) {
        hr = Walk(false, Get32(rootRec + 116),
            static_cast<std::size_t>((miniSize + m_ss - 1) / m_ss), m_image->miniStreamSectors);
        if (FAILED(hr))
            return hr;
    }
    m_miniUnits = static_cast<std::uint32_t>((miniSize + kMiniSectorSize - 1) / kMiniSectorSize);
    m_ownedMini.assign(m_miniUnits, false);
    const std::uint32_t miniFatStart = Get32(m_header + 60);
    if (Get32(m_header + 64) > 0 && miniFatStart != kEndOfChain) {
        std::vector<std::uint32_t> chain;
        hr = Walk(false, miniFatStart, 0, chain);
        if (FAILED(hr))
            return hr;
        m_miniFat.resize(chain.size() * (m_ss / 4));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            hr = ReadSector(chain[i], sector.data());
            if (FAILED(hr))
                return hr;
            for (std::uint32_t k = 0; k < m_ss / 4; ++k)
                m_miniFat[i * (m_ss / 4) + k] = Get32(sector.data() + 4 * k);
        }
    }
    return BuildTree(root);
}

HRESULT Reader::ReadDirectory()
{
    std::vector<std::uint32_t> chain;
    HRESULT hr = Walk(false, Get32(m_header + 48), 0, chain);
    if (FAILED(hr))
        return hr;
    if (chain.empty())
        return STG_E_DOCFILECORRUPT;
    m_dir.resize(chain.size() * m_ss);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        hr = ReadSector(chain[i], m_dir.data() + i * m_ss);
        if (FAILED(hr))
            return hr;
    }
    m_entries = static_cast<std::uint32_t>(m_dir.size() / kEntrySize);
    return S_OK;
}

HRESULT Reader::MakeEntry(std::uint32_t id, std::shared_ptr<Entry>& out)
{
    const BYTE* rec = m_dir.data() + static_cast<std::size_t>(id) * kEntrySize;
    auto e = std::make_shared<Entry>();
    const BYTE type = rec[66];
    if (type == 5 && id == 0)
        e->type = STGTY_STORAGE;
    else if (type == 1)
        e->type = STGTY_STORAGE;
    else if (type == 2)
        e->type = STGTY_STREAM;
    else
        return STG_E_DOCFILECORRUPT;
    const std::uint16_t nameBytes = Get16(rec + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0)
        return STG_E_DOCFILECORRUPT;
    for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = static_cast<char16_t>(Get16(rec + i));
        if (c == 0)
            break;
        e->name.push_back(c);
    }
    std::memcpy(&e->clsid.Data1, rec + 80, 4);
    e->clsid.Data1 = Get32(rec + 80);
    e->clsid.Data2 = Get16(rec + 84);
    e->clsid.Data3 = Get16(rec + 86);
    std::memcpy(e->clsid.Data4, rec + 88, 8);
    e->stateBits = Get32(rec + 96);
    e->ctime.dwLowDateTime = Get32(rec + 100);
    e->ctime.dwHighDateTime = Get32(rec + 104);
    e->mtime.dwLowDateTime = Get32(rec + 108);
    e->mtime.dwHighDateTime = Get32(rec + 112);
    if (e->type == STGTY_STREAM) {
        // Version 3 writers may leave rubbish in the high half of the size.
        const std::uint64_t size = m_version == 3 ? Get32(rec + 120) : Get64(rec + 120);
        const std::uint32_t start = Get32(rec + 116);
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
        siblings.assign(1, Get32(m_dir.data() + static_cast<std::size_t>(id) * kEntrySize + 76));
        while (!siblings.empty()) {
            const std::uint32_t s = siblings.back();
            siblings.pop_back();
            if (s == kNoStream)
                continue;
            if (s >= m_entries || reached[s])
                return STG_E_DOCFILECORRUPT; // out of range, or a cycle
            reached[s] = true;
            std::shared_ptr<Entry> child;
            hr = MakeEntry(s, child);
            if (FAILED(hr))
                return hr;
            const BYTE* rec = m_dir.data() + static_cast<std::size_t>(s) * kEntrySize;
            siblings.push_back(Get32(rec + 68));
            siblings.push_back(Get32(rec + 72));
            if (child->type == STGTY_STORAGE) {
                if (depth >= kMaxDepth)
                    return STG_E_DOCFILECORRUPT;
                storages.push_back({ s, child.get(), depth + 1 });
            }
            // A second element of one name cannot be reached by name; the first one stays.
            parent->Add(std::move(child));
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

// --- Writing ------------------------------------------------------------------------------------

namespace {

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

struct DirRecord {
    Entry* entry = nullptr;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    bool red = false;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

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
    // Builds a balanced tree over ids[lo, hi) and returns its top; nodes at depth >= redDepth
    // are red, which makes every path hold the same number of black nodes.
    std::uint32_t Balance(const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi,
        int depth, int redDepth);
    HRESULT PutFatLike(const std::vector<std::uint32_t>& table, std::size_t sectors);
    HRESULT PutContent(const Content& c, std::uint64_t padTo);

    Output m_out;
    Entry& m_root;
    std::vector<DirRecord> m_dir;
};

std::uint32_t Writer::Balance(
    const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi, int depth, int redDepth)
{
    if (lo >= hi)
        return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    DirRecord& r = m_dir[ids[mid]];
    r.red = depth >= redDepth;
    const std::uint32_t left = Balance(ids, lo, mid, depth + 1, redDepth);
    const std::uint32_t right = Balance(ids, mid + 1, hi, depth + 1, redDepth);
    m_dir[ids[mid]].left = left;
    m_dir[ids[mid]].right = right;
    return ids[mid];
}

void Writer::Flatten()
{
    m_dir.push_back(DirRecord { &m_root });
    std::vector<std::uint32_t> pending { 0 };
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        Entry* e = m_dir[id].entry;
        if (e->children.empty())
            continue;
        // The children come in the format's order already.
        std::vector<Entry*> sorted;
        sorted.reserve(e->children.size());
        for (auto& [key, c] : e->children)
            sorted.push_back(c.get());
        std::vector<std::uint32_t> ids;
        ids.reserve(sorted.size());
        for (Entry* c : sorted) {
            ids.push_back(static_cast<std::uint32_t>(m_dir.size()));
            m_dir.push_back(DirRecord { c });
            if (c->type == STGTY_STORAGE)
                pending.push_back(ids.back());
        }
        // A tree split at the middle has all its empty links at depth k or k + 1, where k
        // is the depth of the shallowest one: floor(log2(n + 1)).
        int k = 0;
        while ((std::size_t { 2 } << k) <= sorted.size() + 1)
            ++k;
        m_dir[id].child = Balance(ids, 0, ids.size(), 0, k);
    }
}

HRESULT Writer::PutFatLike(const std::vector<std::uint32_t>& table, std::size_t sectors)
{
    BYTE block[512];
    for (std::size_t s = 0; s < sectors; ++s) {
        for (std::size_t k = 0; k < 128; ++k) {
            const std::size_t i = s * 128 + k;
            Put32(block + 4 * k, i < table.size() ? table[i] : kFreeSect);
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

    // Sector plan: big streams, mini stream, mini FAT, directory, FAT, DIFAT.
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    auto chain = [](std::vector<std::uint32_t>& table, std::uint32_t start, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
            table.push_back(i + 1 < n ? start + i + 1 : kEndOfChain);
    };
    std::vector<std::uint32_t> bigStreams, miniStreams;
    for (std::uint32_t id = 1; id < m_dir.size(); ++id) {
        DirRecord& r = m_dir[id];
        if (r.entry->type != STGTY_STREAM || !r.entry->content || r.entry->content->Size() == 0)
            continue;
        r.size = r.entry->content->Size();
        if (r.size >= kMiniCutoff) {
            const std::uint64_t n = (r.size + ss - 1) / ss;
            if (fat.size() + n >= kMaxRegSect)
                return STG_E_DOCFILETOOLARGE;
            r.start = static_cast<std::uint32_t>(fat.size());
            chain(fat, r.start, static_cast<std::uint32_t>(n));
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
    const std::uint32_t miniStreamStart
        = miniStreamSectors ? static_cast<std::uint32_t>(fat.size()) : kEndOfChain;
    chain(fat, static_cast<std::uint32_t>(fat.size()), miniStreamSectors);
    const std::uint32_t miniFatSectors = static_cast<std::uint32_t>((miniFat.size() + 127) / 128);
    const std::uint32_t miniFatStart
        = miniFatSectors ? static_cast<std::uint32_t>(fat.size()) : kEndOfChain;
    chain(fat, static_cast<std::uint32_t>(fat.size()), miniFatSectors);
    const std::uint32_t dirSectors = static_cast<std::uint32_t>((m_dir.size() + 3) / 4);
    const std::uint32_t dirStart = static_cast<std::uint32_t>(fat.size());
    chain(fat, dirStart, dirSectors);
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
    Put16(header + 24, 0x003E);
    Put16(header + 26, 3);
    Put16(header + 28, 0xFFFE);
    Put16(header + 30, 9);
    Put16(header + 32, 6);
    Put32(header + 44, static_cast<std::uint32_t>(fatSectors));
    Put32(header + 48, dirStart);
    Put32(header + 56, static_cast<std::uint32_t>(kMiniCutoff));
    Put32(header + 60, miniFatStart);
    Put32(header + 64, miniFatSectors);
    Put32(header + 68, difatSectors ? difatStart : kEndOfChain);
    Put32(header + 72, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i)
        Put32(header + 76 + 4 * i,
            i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : kFreeSect);
    HRESULT hr = m_out.Put(header, sizeof header);

    // Streams.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < bigStreams.size(); ++i) {
        const DirRecord& r = m_dir[bigStreams[i]];
        hr = PutContent(*r.entry->content, (r.size + ss - 1) / ss * ss);
    }
    for (std::size_t i = 0; SUCCEEDED(hr) && i < miniStreams.size(); ++i) {
        const DirRecord& r = m_dir[miniStreams[i]];
        hr = PutContent(*r.entry->content, (r.size + 63) / 64 * 64);
    }
    if (SUCCEEDED(hr))
        hr = m_out.Zeros(static_cast<std::size_t>(
            static_cast<std::uint64_t>(miniStreamSectors) * ss - miniStreamSize));
    if (SUCCEEDED(hr))
        hr = PutFatLike(miniFat, miniFatSectors);

    // Directory.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < static_cast<std::size_t>(dirSectors) * 4; ++i) {
        BYTE rec[kEntrySize] = {};
        Put32(rec + 68, kNoStream);
        Put32(rec + 72, kNoStream);
        Put32(rec + 76, kNoStream);
        if (i < m_dir.size()) {
            const DirRecord& r = m_dir[i];
            const Entry& e = *r.entry;
            const std::u16string name = i == 0 ? std::u16string(u"Root Entry") : e.name;
            for (std::size_t k = 0; k < name.size() && k < kMaxNameChars; ++k)
                Put16(rec + 2 * k, name[k]);
            Put16(rec + 64,
                static_cast<std::uint32_t>(2 * (std::min(name.size(), kMaxNameChars) + 1)));
            rec[66] = i == 0 ? 5 : (e.type == STGTY_STORAGE ? 1 : 2);
            rec[67] = r.red ? 0 : 1;
            Put32(rec + 68, r.left);
            Put32(rec + 72, r.right);
            Put32(rec + 76, r.child);
            if (e.type == STGTY_STORAGE) {
                Put32(rec + 80, e.clsid.Data1);
                Put16(rec + 84, e.clsid.Data2);
                Put16(rec + 86, e.clsid.Data3);
                std::memcpy(rec + 88, e.clsid.Data4, 8);
                Put32(rec + 96, e.stateBits);
                if (i != 0) {
                    Put32(rec + 100, e.ctime.dwLowDateTime);
                    Put32(rec + 104, e.ctime.dwHighDateTime);
                }
                Put32(rec + 108, e.mtime.dwLowDateTime);
                Put32(rec + 112, e.mtime.dwHighDateTime);
            } else {
                Put32(rec + 96, e.stateBits);
            }
            Put32(rec + 116, e.type == STGTY_STREAM || i == 0 ? r.start : 0);
            Put64(rec + 120, e.type == STGTY_STREAM || i == 0 ? r.size : 0);
        }
        hr = m_out.Put(rec, sizeof rec);
    }

    // FAT, then DIFAT (entries past the header's 109, 127 per sector and a link).
    if (SUCCEEDED(hr))
        hr = PutFatLike(fat, static_cast<std::size_t>(fatSectors));
    for (std::uint64_t d = 0; SUCCEEDED(hr) && d < difatSectors; ++d) {
        BYTE block[512];
        for (std::uint32_t k = 0; k < 127; ++k) {
            const std::uint64_t n = kHeaderFatSlots + d * 127 + k;
            Put32(block + 4 * k,
                n < fatSectors ? fatStart + static_cast<std::uint32_t>(n) : kFreeSect);
        }
        Put32(block + 508,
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
    image->miniStreamSectors.clear();
    for (std::uint32_t i = 0; i < miniStreamSectors; ++i)
        image->miniStreamSectors.push_back(miniStreamStart + i);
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
