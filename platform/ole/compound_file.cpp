// platform/ole/compound_file.cpp
//
// Reading a compound file into an element tree, writing a tree as a new file, and committing
// a tree into the file it was read from in place, with a rollback journal beside it. The
// reader trusts nothing: every sector number is checked against the file, every chain is
// walked at most as far as the file has sectors, every directory entry may be reached only
// once, and sizes beyond the file are refused, so a damaged file costs at most its own size
// in memory and ends in STG_E_DOCFILECORRUPT.
#include "platform/ole/internal/compound_file.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <sys/stat.h>
#include <unordered_set>

namespace glimmora::cfb {

namespace {

const BYTE kSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderFatSlots = 109;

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

std::uint64_t NewGeneration()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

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
    c->m_image->onDisk.push_back(c);
    if (!c->m_units.empty()) {
        auto& readers = c->m_image->byStart[(std::uint64_t { mini } << 32) | c->m_units[0]];
        readers.erase(std::remove_if(readers.begin(), readers.end(),
                          [](const std::weak_ptr<const Content>& w) { return w.expired(); }),
            readers.end());
        readers.push_back(c);
    }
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
    std::shared_ptr<const std::vector<std::uint32_t>> miniSectors;
    if (m_mini)
        miniSectors = m_image->MiniStreamSectors();
    auto unitOffset = [&](std::size_t k) -> std::uint64_t {
        if (!m_mini)
            return (static_cast<std::uint64_t>(m_units[k]) + 1) * ss;
        const std::uint64_t miniOffset = static_cast<std::uint64_t>(m_units[k]) * unit;
        const std::uint32_t sector = (*miniSectors)[miniOffset / ss];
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

std::shared_ptr<Entry> Entry::Find(const std::u16string& childName)
{
    std::u16string key = FoldName(childName);
    auto it = children.find(key);
    if (it != children.end())
        return it->second; // null: gone from this tree
    if (!shadow)
        return nullptr;
    auto b = shadow->children.find(key);
    if (b == shadow->children.end())
        return nullptr;
    auto copy = DeepCopy(*b->second);
    children.emplace(std::move(key), copy);
    return copy;
}

bool Entry::Add(std::shared_ptr<Entry> child)
{
    std::u16string key = FoldName(child->name);
    auto it = children.find(key);
    if (it != children.end()) {
        if (it->second)
            return false;
        it->second = std::move(child); // in place of one that went
        dirtyKeys.insert(it->first);
        return true;
    }
    if (shadow && shadow->children.count(key))
        return false;
    dirtyKeys.insert(key);
    children.emplace(std::move(key), std::move(child));
    return true;
}

namespace {

// Takes child out of the children (it must be this tree's), leaving a gap over the shadow.
bool Unlink(Entry& parent, const std::shared_ptr<Entry>& child)
{
    auto it = parent.children.find(FoldName(child->name));
    if (it == parent.children.end() || it->second != child)
        return false;
    if (parent.shadow && parent.shadow->children.count(it->first))
        it->second = nullptr;
    else
        parent.children.erase(it);
    return true;
}

} // namespace

void Entry::Remove(const std::shared_ptr<Entry>& child)
{
    if (Unlink(*this, child))
        MarkGone(*child);
}

void Entry::Rename(const std::shared_ptr<Entry>& child, const std::u16string& newName)
{
    auto keep = child;
    if (!Unlink(*this, keep))
        return;
    keep->name = newName;
    keep->dirty = true;
    Add(std::move(keep));
}

std::shared_ptr<Entry> MakeOverlay(const std::shared_ptr<Entry>& base)
{
    auto w = std::make_shared<Entry>();
    w->name = base->name;
    w->type = base->type;
    w->clsid = base->clsid;
    w->stateBits = base->stateBits;
    w->ctime = base->ctime;
    w->mtime = base->mtime;
    w->diskId = base->diskId;
    w->diskGen = base->diskGen;
    w->diskChildren = base->diskChildren;
    w->dirty = base->dirty;
    w->shadow = base;
    return w;
}

void CommitOverlay(Entry& work)
{
    Entry& base = *work.shadow;
    // Copies of the elements still open first: past them nothing allocates, so a commit
    // that runs out of memory changes nothing.
    Entry::Children staged;
    for (const auto& [key, c] : work.children)
        if (c && c->open)
            staged.emplace(key, DeepCopy(*c));
    for (auto it = work.children.begin(); it != work.children.end();) {
        base.dirtyKeys.insert(it->first);
        auto old = base.children.find(it->first);
        if (old != base.children.end()) {
            MarkGone(*old->second);
            base.children.erase(old);
        }
        if (!it->second) {
            it = work.children.erase(it);
        } else if (it->second->open) {
            base.children.insert(staged.extract(it->first));
            ++it;
        } else {
            auto node = work.children.extract(it++);
            base.children.insert(std::move(node));
        }
    }
}

void Content::DeriveFrom(std::shared_ptr<const Content> from)
{
    if (!from || from->IsInMemory() || from->IsMini() || from->Size() != m_size)
        return;
    m_written.assign(from->Units().size(), false);
    m_from = std::move(from);
}

void Content::NoteWritten(std::uint64_t offset, std::uint64_t n)
{
    if (!m_from || n == 0)
        return;
    const std::uint64_t ss = m_from->Image()->sectorSize;
    for (std::uint64_t k = offset / ss; k <= (offset + n - 1) / ss && k < m_written.size(); ++k)
        m_written[static_cast<std::size_t>(k)] = true;
}

Content* Entry::MutableContent(HRESULT& hr)
{
    hr = S_OK;
    dirty = true;
    if (!content)
        content = Content::InMemory();
    if (!content->IsInMemory() || content.use_count() > 1) {
        std::shared_ptr<Content> copy;
        hr = content->Clone(copy);
        if (FAILED(hr))
            return nullptr;
        copy->DeriveFrom(content);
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
    copy->diskId = e.diskId;
    copy->diskGen = e.diskGen;
    copy->diskChildren = e.diskChildren;
    copy->dirty = e.dirty;
    if (!e.shadow)
        copy->dirtyKeys = e.dirtyKeys;
    e.ForEachChild([&](const std::u16string& key, const std::shared_ptr<Entry>& c) {
        copy->children.emplace_hint(copy->children.end(), key, DeepCopy(*c));
    });
    return copy;
}

void ForgetPlace(Entry& e)
{
    e.diskId = kNoStream;
    e.diskGen = 0;
    e.dirty = true;
    e.dirtyKeys.clear();
    for (auto& [key, c] : e.children)
        ForgetPlace(*c);
}

void MarkGone(Entry& e)
{
    e.gone = true;
    for (auto& [key, c] : e.children)
        if (c)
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
    m_fat.resize(static_cast<std::size_t>(fatCount) * (m_ss / 4));
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        if (!Claim(fatSectors[i]))
            return STG_E_DOCFILECORRUPT;
        HRESULT hr = ReadSector(fatSectors[i], sector.data());
        if (FAILED(hr))
            return hr;
        for (std::uint32_t k = 0; k < m_ss / 4; ++k)
            m_fat[i * (m_ss / 4) + k] = byte_order::LoadLE32(sector.data() + 4 * k);
    }

    HRESULT hr = ReadDirectory();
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
        m_miniFat.resize(chain.size() * (m_ss / 4));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            hr = ReadSector(chain[i], sector.data());
            if (FAILED(hr))
                return hr;
            for (std::uint32_t k = 0; k < m_ss / 4; ++k)
                m_miniFat[i * (m_ss / 4) + k] = byte_order::LoadLE32(sector.data() + 4 * k);
        }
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
            if (parent->children.emplace(FoldName(child->name), std::move(child)).second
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
    HRESULT PutFatLike(const std::vector<std::uint32_t>& table, std::size_t sectors);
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
        m_dir[id].child = BalancedTree(m_dir, ids);
    }
}

HRESULT Writer::PutFatLike(const std::vector<std::uint32_t>& table, std::size_t sectors)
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
    std::vector<BYTE> dirBytes(static_cast<std::size_t>(dirSectors) * ss);
    for (std::size_t i = 0; SUCCEEDED(hr) && i < static_cast<std::size_t>(dirSectors) * 4; ++i) {
        BYTE* rec = dirBytes.data() + i * kEntrySize;
        EncodeRecord(rec, i, i < m_dir.size() ? &m_dir[i] : nullptr);
        hr = m_out.Put(rec, kEntrySize);
    }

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
        e.diskChildren = static_cast<std::uint32_t>(e.children.size());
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

// --- Commits in place, and their rollback journal -------------------------------------------
//
// A commit in place writes new stream bytes, new mini sectors and new table sectors only
// where the file as it stands has nothing (sectors its FAT calls free, mini sectors its mini
// FAT calls free, or past the end), so until the tables change the old version is whole.
// The table sectors that differ (FAT, DIFAT, mini FAT, directory) and the header are then
// overwritten where they are, after their old bytes are safe in the journal beside the file:
//
//   1. the journal is written and flushed (and its folder, the first time it is made);
//   2. new bytes go to free space; 3. changed table sectors, then the header, in place;
//   4. the file is flushed: the commit is done; 5. the journal's magic is cleared.
//
// Two flushes per commit: the journal's and the file's. The clearing is not flushed, so a
// crash may leave the journal of a finished commit in force; the journal therefore also
// holds where the commit writes and a checksum of all it writes, and an open that finds the
// file holding every one of those bytes knows the commit was done (and flushed: the bytes
// it reads after a crash are the ones on the disk) and only removes the journal. The
// journal file stays beside the file between commits, cleared, and goes when the file is
// let go: making and removing a file per commit would cost two folder flushes and the file
// system's own metadata commits, several times what the commit writes.
//
// A crash before 4 leaves a journal in force whose commit the file does not hold whole: the
// next open (any process, under the file's exclusive flock, which a committer holds from 1
// to 5) writes the old bytes back and cuts the file to its old length. A journal that is
// cut short, cleared or fails a checksum was never in force (nothing was overwritten before
// it was complete and flushed) and is removed.
//
// The journal is the file's while the two stay together: copied or moved with it (a backup,
// another folder, another disk), it is honoured there too. Whether a journal in force was
// written for the file beside it is told by content: every page it names holds either its
// old bytes or the ones the commit writes there. A journal written for a file that has since
// been replaced by another fails that test and is left alone, never applied and never taken
// for a stale one: only a journal that fits, once its commit is undone or found done, and a
// journal not in force, are removed.
//
// Journal layout (little-endian):
//
//   offset        size  field
//   0             8     magic "GLCFBJ03" ("GLCFBJ02": no page checksums after the ranges;
//                       "GLCFBJ01": neither those nor written ranges, always rolled back)
//   8             4     page size: 512
//   12            4     entry count n
//   16            8     the file's length before the commit
//   24            8     the file's device number  } where the journal was written; the file
//   32            8     the file's inode number   } there needs no check of its pages
//   40            4     CRC-32 of bytes 0..39
//   44            4     written range count m (zero in "GLCFBJ01")
//   48 + 524 k    8     entry k: the file offset of the page
//                 512   entry k: the page's bytes before the commit
//                 4     entry k: CRC-32 of its offset and bytes
//   R = 48 + 524 n      (GLCFBJ02 and GLCFBJ03:)
//   R + 16 r      8     range r: the file offset the commit writes at
//                 8     range r: how many bytes it writes there
//   P = R + 16 m        (GLCFBJ03 only:)
//   P + 4 k       4     CRC-32 of page k's bytes after the commit
//   P + 4 n       4     CRC-32 of the bytes of all ranges, in range order, after the commit
//                       (at P in GLCFBJ02)
//   then          4     "JEND"
//                 4     CRC-32 of every byte before it
//
// In force exactly when it holds all of that and every checksum holds; bytes past that are
// left from a longer journal of an earlier commit.

namespace {

constexpr std::size_t kPage = 512;
constexpr std::size_t kJournalHead = 48;
constexpr std::size_t kJournalEntry = 8 + kPage + 4;
constexpr std::size_t kJournalRange = 16;
const char kJournalMagic[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '3' };
const char kJournalMagicV2[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '2' };
const char kJournalMagicV1[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '1' };

// CRC-32 (the zlib one), eight bytes a step: a commit sums all it writes.
std::uint32_t Crc32(const BYTE* p, std::size_t n, std::uint32_t crc = 0)
{
    static const auto tables = [] {
        std::vector<std::array<std::uint32_t, 256>> t(8);
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (std::size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    const auto& t = tables;
    crc = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t lo = crc ^ byte_order::LoadLE32(p);
        const std::uint32_t hi = byte_order::LoadLE32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; ++p, --n)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct JournalPage {
    std::uint64_t offset;
    std::vector<BYTE> bytes; // kPage
    std::uint32_t newCrc = 0; // of the bytes the commit writes there
};

// What a journal in force says: the old pages, and (from "GLCFBJ02") where the commit writes
// and the checksum of those bytes, by which an open tells a finished commit.
struct JournalText {
    std::uint64_t length = 0, dev = 0, ino = 0;
    std::vector<JournalPage> pages;
    bool hasRanges = false;
    bool hasPageCrcs = false; // JournalPage::newCrc holds
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges; // offset, bytes
    std::uint32_t rangesCrc = 0;
};

// Checks a journal's bytes; true with what it says when it is in force.
bool ParseJournal(const std::vector<BYTE>& j, JournalText& out)
{
    if (j.size() < kJournalHead + 8)
        return false;
    const bool v3 = std::memcmp(j.data(), kJournalMagic, 8) == 0;
    const bool v2 = v3 || std::memcmp(j.data(), kJournalMagicV2, 8) == 0;
    if (!v2 && std::memcmp(j.data(), kJournalMagicV1, 8) != 0)
        return false;
    if (byte_order::LoadLE32(j.data() + 8) != kPage
        || Crc32(j.data(), 40) != byte_order::LoadLE32(j.data() + 40))
        return false;
    const std::uint64_t n = byte_order::LoadLE32(j.data() + 12);
    const std::uint64_t m = v2 ? byte_order::LoadLE32(j.data() + 44) : 0;
    const std::uint64_t rangesAt = kJournalHead + n * kJournalEntry;
    const std::uint64_t pageCrcsAt = rangesAt + m * kJournalRange;
    const std::uint64_t size = (v2 ? pageCrcsAt + (v3 ? 4 * n : 0) + 4 : rangesAt) + 8;
    if (j.size() < size)
        return false;
    const BYTE* tail = j.data() + size - 8;
    if (std::memcmp(tail, "JEND", 4) != 0
        || Crc32(j.data(), size - 4) != byte_order::LoadLE32(tail + 4))
        return false;
    out.length = byte_order::LoadLE64(j.data() + 16);
    out.dev = byte_order::LoadLE64(j.data() + 24);
    out.ino = byte_order::LoadLE64(j.data() + 32);
    out.pages.clear();
    for (std::uint64_t k = 0; k < n; ++k) {
        const BYTE* e = j.data() + kJournalHead + k * kJournalEntry;
        if (Crc32(e, 8 + kPage) != byte_order::LoadLE32(e + 8 + kPage))
            return false;
        const std::uint64_t offset = byte_order::LoadLE64(e);
        if (offset % kPage != 0 || offset + kPage > out.length)
            return false;
        out.pages.push_back({ offset, std::vector<BYTE>(e + 8, e + 8 + kPage) });
    }
    out.hasRanges = v2;
    out.ranges.clear();
    for (std::uint64_t r = 0; r < m; ++r) {
        const BYTE* e = j.data() + rangesAt + r * kJournalRange;
        out.ranges.emplace_back(byte_order::LoadLE64(e), byte_order::LoadLE64(e + 8));
    }
    out.hasPageCrcs = v3;
    if (v3)
        for (std::uint64_t k = 0; k < n; ++k)
            out.pages[k].newCrc = byte_order::LoadLE32(j.data() + pageCrcsAt + 4 * k);
    out.rangesCrc = v2 ? byte_order::LoadLE32(j.data() + pageCrcsAt + (v3 ? 4 * n : 0)) : 0;
    return true;
}

// Whether the journal was written for this file, told by content: each page it names holds
// its old bytes or the commit's new ones. A copy of the file that travelled with its journal
// fits; a file that replaced the one the journal was written for does not.
bool JournalFitsFile(int fd, const JournalText& j)
{
    if (!j.hasPageCrcs)
        return false;
    std::vector<BYTE> page(kPage);
    for (const JournalPage& p : j.pages) {
        if (os::PReadAll(fd, page.data(), kPage, static_cast<off_t>(p.offset))
            != static_cast<ssize_t>(kPage))
            return false;
        const std::uint32_t crc = Crc32(page.data(), kPage);
        if (crc != p.newCrc && crc != Crc32(p.bytes.data(), kPage))
            return false;
    }
    return true;
}

// Whether the file holds every byte the journal's commit wrote: the commit was done.
bool CommitFinished(int fd, const JournalText& j)
{
    if (!j.hasRanges)
        return false;
    struct stat st { };
    if (os::Fstat(fd, &st) != 0 || st.st_size < 0)
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<BYTE> buffer;
    std::uint32_t crc = 0;
    for (const auto& [offset, n] : j.ranges) {
        if (offset > size || n > size - offset)
            return false;
        for (std::uint64_t done = 0; done < n;) {
            const std::size_t step
                = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1 << 20));
            buffer.resize(step);
            if (os::PReadAll(fd, buffer.data(), step, static_cast<off_t>(offset + done))
                != static_cast<ssize_t>(step))
                return false;
            crc = Crc32(buffer.data(), step, crc);
            done += step;
        }
    }
    return crc == j.rangesCrc;
}

// Puts the old pages back, cuts the file to its old length and flushes it.
bool ApplyJournal(int fd, std::uint64_t length, const std::vector<JournalPage>& pages)
{
    for (const JournalPage& p : pages)
        if (os::PWriteAll(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset))
            != static_cast<ssize_t>(p.bytes.size()))
            return false;
    return os::Ftruncate(fd, static_cast<off_t>(length)) == 0 && os::Fsync(fd) == 0;
}

bool RemoveJournal(const std::string& journalPath)
{
    if (os::Unlink(journalPath.c_str()) != 0 && errno != ENOENT)
        return false;
    os::FlushFolder(journalPath);
    return true;
}

// The planner and writer of one commit in place. Two planners: the full one pairs every
// element with the file's entries and lays out every table anew (any change: removals,
// renames, a file read from another writer); the one for changes (fast) visits only the
// elements marked dirty, pairs them by the directory ids they keep, and changes single
// table entries, so that what a commit computes and writes follows what changed, not what
// the file holds. It declines (unplanned) whatever is not additions and changes of
// elements it can place, and the full planner takes over.
class InPlace {
public:
    InPlace(Entry& root, const std::shared_ptr<FileImage>& image, bool fast)
        : m_root(root)
        , m_image(image)
        , m_old(*image->layout)
        , m_fast(fast)
    {
    }
    HRESULT Run(const std::string& journalPath, bool& declined);
    bool Unplanned() const { return m_unplanned; }

private:
    struct Node {
        Entry* entry;
        std::uint32_t oldId; // kNoStream: new
        std::uint32_t parent; // index into m_nodes; the root has none
    };
    struct NewStream {
        Entry* entry;
        std::shared_ptr<Content> content;
        std::vector<std::uint32_t> units;
        bool mini;
        std::vector<bool> kept; // regular sectors left as the file has them (same bytes)
    };
    struct Piece {
        std::uint64_t offset;
        std::vector<BYTE> bytes;
    };

    const BYTE* OldRec(std::uint32_t id) const
    {
        return m_old.dir.data() + std::size_t { id } * kEntrySize;
    }
    std::uint32_t OldEntries() const
    {
        return static_cast<std::uint32_t>(m_old.dir.size() / kEntrySize);
    }
    // The entries of a storage's children in the file paired with the elements of the same
    // names among children (sorted by element), and how many entries its tree holds (more
    // than the names when a damaged file repeats one).
    bool OldChildren(std::uint32_t id, const Entry::Children& children,
        std::vector<std::pair<const Entry*, std::uint32_t>>& out, std::uint32_t& entries) const;
    std::uint32_t AllocSector();
    std::uint32_t AllocMini();
    bool Less(std::uint32_t a, std::uint32_t b) const
    {
        return CompareNames(m_dir[a].entry->name, m_dir[b].entry->name) < 0;
    }
    void Insert(std::uint32_t& top, std::uint32_t x);
    void FreeChain(std::vector<std::uint32_t>& table, const std::vector<std::uint32_t>& oldTable,
        std::uint32_t start, std::uint64_t links);
    bool Plan();
    void Extend(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start);
    void AddTableSectors(const std::vector<std::uint32_t>& chain, std::size_t oldCount,
        const BYTE* newBytes, const BYTE* oldBytes);
    void AddTableSectors(const std::vector<std::uint32_t>& chain, std::size_t oldCount,
        const std::vector<std::uint32_t>& now, const std::vector<std::uint32_t>& before);
    void AddSector(std::uint32_t sector, const BYTE* bytes, bool inPlace);
    bool Overwrites() const;
    // Hands every byte the commit writes, in the order written, to put(offset, bytes, n):
    // new stream bytes and new table sectors (free space), then the table sectors changed in
    // place, then the header when it changed.
    using Put = std::function<HRESULT(std::uint64_t, const BYTE*, std::size_t)>;
    HRESULT WriteStreams(const Put& put);
    HRESULT WriteAll(const Put& put, bool headerChanged);
    HRESULT Rollback(
        int journal, const std::string& journalPath, const std::vector<JournalPage>& pages);

    Entry& m_root;
    std::shared_ptr<FileImage> m_image;
    const Layout& m_old;
    Layout m_new;
    std::vector<Node> m_nodes;
    std::vector<DirRecord> m_dir; // by new id
    std::vector<bool> m_keptOld; // old ids whose stream stays where it is
    std::vector<const Content*> m_kept;
    std::vector<NewStream> m_streams;
    std::vector<bool> m_allocated, m_allocatedMini;
    std::uint32_t m_cursor = 0, m_end = 0, m_miniCursor = 0, m_miniEnd = 0;
    std::uint64_t m_newBytes = 0, m_liveBytes = 0;
    std::vector<Piece> m_fresh, m_inPlace;
    bool m_tooLarge = false;
    std::vector<std::pair<std::uint32_t, bool>> m_freedStarts; // chains freed: start, mini

    // The planner for changes: table entries and directory entries it changes, over those
    // of the file (which stay as they are until the commit is done).
    bool PlanChanges();
    bool VisitStorage(
        Entry& s, std::uint32_t sid, std::vector<std::pair<Entry*, std::uint32_t>>& pending);
    bool PlaceStream(Entry& e, std::uint32_t id, bool existed);
    std::uint32_t Table(const std::map<std::uint32_t, std::uint32_t>& set,
        const std::vector<std::uint32_t>& base, std::uint32_t i) const
    {
        auto it = set.find(i);
        if (it != set.end())
            return it->second;
        return i < base.size() ? base[i] : kFreeSect;
    }
    std::uint32_t TakeFree(const std::vector<std::uint32_t>& table,
        std::map<std::uint32_t, std::uint32_t>& set, const std::unordered_set<std::uint32_t>& held,
        std::uint32_t& cursor, std::uint32_t& end, std::uint32_t& low);
    std::uint32_t TakeSector();
    std::uint32_t TakeMini();
    std::uint32_t TakeId();
    void FreeOld(std::uint32_t start, std::uint64_t size);
    void Lengthen(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start);
    const BYTE* Rec(std::uint32_t id) const;
    BYTE* MutRec(std::uint32_t id);
    std::u16string NameOf(std::uint32_t id) const;
    void PutRecord(std::uint32_t id, const Entry& e, std::uint32_t start, std::uint64_t size);
    std::uint32_t FindOld(std::uint32_t top, const std::u16string& name) const;
    void InsertRec(std::uint32_t& top, std::uint32_t x);
    void AddChangedTableSectors();
    void ApplyChanges();
    void HoldFreed();

    bool m_fast;
    bool m_unplanned = false;
    std::map<std::uint32_t, std::uint32_t> m_fatSet, m_miniFatSet;
    std::map<std::uint32_t, std::array<BYTE, kEntrySize>> m_recSet;
    std::vector<std::pair<Entry*, std::uint32_t>> m_visited;
    std::unordered_set<std::uint32_t> m_heldSectors, m_heldMini;
    std::uint32_t m_idCursor = 1, m_idEnd = 0;
    std::uint32_t m_lowSector = kFreeSect, m_lowMini = kFreeSect; // lowest freed or passed over
    std::uint32_t m_topMini = 0; // mini sectors in use after this commit
};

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
        name.clear();
        const std::uint16_t bytes = byte_order::LoadLE16(rec + 64);
        for (std::size_t i = 0; i + 1 < bytes && i < 64; i += 2) {
            const char16_t c = static_cast<char16_t>(byte_order::LoadLE16(rec + i));
            if (c == 0)
                break;
            name.push_back(Upper(c));
        }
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

void InPlace::FreeChain(std::vector<std::uint32_t>& table,
    const std::vector<std::uint32_t>& oldTable, std::uint32_t start, std::uint64_t links)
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
    m_end = std::max<std::uint32_t>(static_cast<std::uint32_t>(m_old.fat.size()), m_old.sectors);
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
        if (n.oldId != kNoStream && !OldChildren(n.oldId, n.entry->children, old, entries))
            return false;
        oldChildCount.resize(m_nodes.size() + n.entry->children.size(), 0);
        oldChildCount[i] = entries;
        for (const auto& [key, c] : n.entry->children) {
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
        NewStream ns { e, c, {}, r.size < kMiniCutoff };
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
    std::uint32_t miniFatStart = m_old.miniFatChain.empty() ? kEndOfChain : m_old.miniFatChain[0];
    Extend(m_new.miniFatChain, m_new.miniFat.size() / 128, &miniFatStart);
    m_dir[0].start = miniStart;
    m_dir[0].size = m_new.miniStreamSize;

    // The directory: every entry encoded, the chain as long as they need.
    const std::size_t dirSectors = (m_dir.size() + 3) / 4;
    Extend(m_new.dirChain, dirSectors, nullptr);
    m_new.dir.assign(dirSectors * kPage, 0);
    for (std::size_t i = 0; i < dirSectors * 4; ++i)
        EncodeRecord(m_new.dir.data() + i * kEntrySize, i,
            i < m_dir.size() && m_dir[i].entry ? &m_dir[i] : nullptr);

    // FAT and DIFAT sectors until the FAT covers every sector, its own included.
    while (!m_tooLarge) {
        const std::size_t needFat = (m_new.fat.size() + 127) / 128;
        if (m_new.fatSectors.size() < needFat) {
            const std::uint32_t s = AllocSector();
            m_new.fat[s] = kFatSect;
            m_new.fatSectors.push_back(s);
            continue;
        }
        const std::size_t n = m_new.fatSectors.size();
        const std::size_t needDifat = n > kHeaderFatSlots ? (n - kHeaderFatSlots + 126) / 127 : 0;
        if (m_new.difatSectors.size() < needDifat) {
            const std::uint32_t s = AllocSector();
            m_new.fat[s] = kDifSect;
            m_new.difatSectors.push_back(s);
            continue;
        }
        break;
    }
    if (m_tooLarge)
        return false;
    m_new.fat.resize(m_new.fatSectors.size() * 128, kFreeSect);

    // The header.
    BYTE* h = m_new.header;
    byte_order::StoreLE32(h + 44, static_cast<std::uint32_t>(m_new.fatSectors.size()));
    byte_order::StoreLE32(h + 60, miniFatStart);
    byte_order::StoreLE32(h + 64, static_cast<std::uint32_t>(m_new.miniFatChain.size()));
    byte_order::StoreLE32(h + 68, m_new.difatSectors.empty() ? kEndOfChain : m_new.difatSectors[0]);
    byte_order::StoreLE32(h + 72, static_cast<std::uint32_t>(m_new.difatSectors.size()));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i)
        byte_order::StoreLE32(
            h + 76 + 4 * i, i < m_new.fatSectors.size() ? m_new.fatSectors[i] : kFreeSect);
    return true;
}

void InPlace::AddSector(std::uint32_t sector, const BYTE* bytes, bool inPlace)
{
    Piece p { (std::uint64_t { sector } + 1) * kPage, std::vector<BYTE>(bytes, bytes + kPage) };
    (inPlace ? m_inPlace : m_fresh).push_back(std::move(p));
}

// FAT-like table sectors: compared as numbers, encoded only where written.
void InPlace::AddTableSectors(const std::vector<std::uint32_t>& chain, std::size_t oldCount,
    const std::vector<std::uint32_t>& now, const std::vector<std::uint32_t>& before)
{
    constexpr std::size_t per = kPage / 4;
    BYTE bytes[kPage];
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::uint32_t* n = now.data() + i * per;
        if (i < oldCount && std::equal(n, n + per, before.data() + i * per))
            continue;
        for (std::size_t k = 0; k < per; ++k)
            byte_order::StoreLE32(bytes + 4 * k, n[k]);
        AddSector(chain[i], bytes, i < oldCount);
    }
}

// Table sectors: the ones the file had are written where they differ, new ones always.
void InPlace::AddTableSectors(const std::vector<std::uint32_t>& chain, std::size_t oldCount,
    const BYTE* newBytes, const BYTE* oldBytes)
{
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const BYTE* b = newBytes + i * kPage;
        if (i < oldCount && std::memcmp(b, oldBytes + i * kPage, kPage) == 0)
            continue;
        AddSector(chain[i], b, i < oldCount);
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

HRESULT InPlace::WriteAll(const Put& put, bool headerChanged)
{
    HRESULT hr = WriteStreams(put);
    for (std::size_t i = 0; SUCCEEDED(hr) && i < m_inPlace.size(); ++i)
        hr = put(m_inPlace[i].offset, m_inPlace[i].bytes.data(), m_inPlace[i].bytes.size());
    if (SUCCEEDED(hr) && headerChanged)
        hr = put(0, m_new.header, kPage);
    return hr;
}

// --- The planner for changes -----------------------------------------------------------------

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
    const BYTE* rec = Rec(id);
    std::u16string name;
    const std::uint16_t bytes = byte_order::LoadLE16(rec + 64);
    for (std::size_t i = 0; i + 1 < bytes && i < 64; i += 2) {
        const char16_t c = static_cast<char16_t>(byte_order::LoadLE16(rec + i));
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name;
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
std::uint32_t InPlace::TakeFree(const std::vector<std::uint32_t>& table,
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
std::uint32_t InPlace::TakeSector()
{
    const std::uint32_t s
        = TakeFree(m_old.fat, m_fatSet, m_heldSectors, m_cursor, m_end, m_lowSector);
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
    while (m_idCursor < OldEntries() && (OldRec(m_idCursor)[66] != 0 || m_recSet.count(m_idCursor)))
        ++m_idCursor;
    return m_idCursor < OldEntries() ? m_idCursor++ : m_idEnd++;
}

// Frees the chain an entry of the file names (only as far as its size needs).
void InPlace::FreeOld(std::uint32_t start, std::uint64_t size)
{
    const bool mini = size < kMiniCutoff;
    const std::vector<std::uint32_t>& base = mini ? m_old.miniFat : m_old.fat;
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
        for (std::uint64_t k = 0; k < count && !m_tooLarge; ++k) {
            if (kept(static_cast<std::size_t>(k))) {
                ns.units.push_back(oldUnits[k]);
            } else {
                ns.units.push_back(ns.mini ? TakeMini() : TakeSector());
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
    // Every child that changed was named to its storage.
    for (const auto& [key, c] : s.children)
        GLIMMORA_ASSERT(!c->dirty || s.dirtyKeys.count(key));
#endif
    m_visited.emplace_back(&s, sid);
    std::uint32_t top = byte_order::LoadLE32(Rec(sid) + 76);
    std::uint32_t added = 0;
    std::vector<std::uint32_t> newIds;
    for (const std::u16string& key : s.dirtyKeys) {
        auto found = s.children.find(key);
        if (found == s.children.end())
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
                if (c.type == STGTY_STORAGE && !c.children.empty())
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
    if (s.children.size() != std::size_t { s.diskChildren } + added)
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
    m_end = std::max<std::uint32_t>(static_cast<std::uint32_t>(m_old.fat.size()), m_old.sectors);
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
    std::uint32_t miniFatStart = m_old.miniFatChain.empty() ? kEndOfChain : m_old.miniFatChain[0];
    Lengthen(m_new.miniFatChain, (miniFatEntries + 127) / 128, &miniFatStart);
    PutRecord(
        0, m_root, m_new.miniStreamChain.empty() ? kEndOfChain : miniStart, m_new.miniStreamSize);
    Lengthen(m_new.dirChain, (std::size_t { m_idEnd } + 3) / 4, nullptr);

    // FAT and DIFAT sectors until the FAT covers every sector, its own included.
    while (!m_tooLarge) {
        const std::size_t fatEntries = std::max<std::size_t>(
            m_old.fat.size(), m_fatSet.empty() ? 0 : std::size_t { m_fatSet.rbegin()->first } + 1);
        if (m_new.fatSectors.size() < (fatEntries + 127) / 128) {
            const std::uint32_t s = TakeSector();
            m_fatSet[s] = kFatSect;
            m_new.fatSectors.push_back(s);
            continue;
        }
        const std::size_t n = m_new.fatSectors.size();
        const std::size_t needDifat = n > kHeaderFatSlots ? (n - kHeaderFatSlots + 126) / 127 : 0;
        if (m_new.difatSectors.size() < needDifat) {
            const std::uint32_t s = TakeSector();
            m_fatSet[s] = kDifSect;
            m_new.difatSectors.push_back(s);
            continue;
        }
        break;
    }
    if (m_tooLarge)
        return false;

    BYTE* h = m_new.header;
    byte_order::StoreLE32(h + 44, static_cast<std::uint32_t>(m_new.fatSectors.size()));
    byte_order::StoreLE32(h + 60, miniFatStart);
    byte_order::StoreLE32(h + 64, static_cast<std::uint32_t>(m_new.miniFatChain.size()));
    byte_order::StoreLE32(h + 68, m_new.difatSectors.empty() ? kEndOfChain : m_new.difatSectors[0]);
    byte_order::StoreLE32(h + 72, static_cast<std::uint32_t>(m_new.difatSectors.size()));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i)
        byte_order::StoreLE32(
            h + 76 + 4 * i, i < m_new.fatSectors.size() ? m_new.fatSectors[i] : kFreeSect);
    return true;
}

// The table sectors this commit changes: those holding a changed entry, and new ones.
void InPlace::AddChangedTableSectors()
{
    constexpr std::size_t per = kPage / 4;
    BYTE bytes[kPage];
    auto fatLike = [&](const std::map<std::uint32_t, std::uint32_t>& set,
                       const std::vector<std::uint32_t>& base,
                       const std::vector<std::uint32_t>& chain, std::size_t oldCount) {
        std::vector<std::size_t> pages;
        for (const auto& [i, v] : set)
            if (pages.empty() || pages.back() != i / per)
                pages.push_back(i / per);
        for (std::size_t k = oldCount; k < chain.size(); ++k)
            pages.push_back(k);
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        for (std::size_t k : pages) {
            if (k >= chain.size())
                continue;
            for (std::size_t j = 0; j < per; ++j)
                byte_order::StoreLE32(
                    bytes + 4 * j, Table(set, base, static_cast<std::uint32_t>(k * per + j)));
            if (k < oldCount && k * per + per <= base.size()) {
                bool same = true;
                for (std::size_t j = 0; j < per && same; ++j)
                    same = byte_order::LoadLE32(bytes + 4 * j) == base[k * per + j];
                if (same)
                    continue;
            }
            AddSector(chain[k], bytes, k < oldCount);
        }
    };
    fatLike(m_fatSet, m_old.fat, m_new.fatSectors, m_old.fatSectors.size());
    fatLike(m_miniFatSet, m_old.miniFat, m_new.miniFatChain, m_old.miniFatChain.size());
    std::vector<std::size_t> pages;
    for (const auto& [id, rec] : m_recSet)
        if (pages.empty() || pages.back() != id / 4)
            pages.push_back(id / 4);
    for (std::size_t k = m_old.dirChain.size(); k < m_new.dirChain.size(); ++k)
        pages.push_back(k);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (std::size_t k : pages) {
        for (std::uint32_t j = 0; j < 4; ++j)
            std::memcpy(
                bytes + j * kEntrySize, Rec(static_cast<std::uint32_t>(k * 4 + j)), kEntrySize);
        const bool inPlace = k < m_old.dirChain.size();
        if (inPlace && std::memcmp(bytes, m_old.dir.data() + k * kPage, kPage) == 0)
            continue;
        AddSector(m_new.dirChain[k], bytes, inPlace);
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
    l.freeMiniHint = std::min(m_miniCursor, m_lowMini);
    l.freeIdHint = m_idCursor;
    for (const auto& [e, id] : m_visited) {
        e->diskId = id;
        e->diskGen = l.generation;
        e->diskChildren = static_cast<std::uint32_t>(e->children.size());
        e->dirty = false;
        e->dirtyKeys.clear();
    }
}

// Chains this commit freed that a content still reads are held back from reuse.
void InPlace::HoldFreed()
{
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

HRESULT InPlace::Rollback(
    int, const std::string& journalPath, const std::vector<JournalPage>& pages)
{
    if (!ApplyJournal(m_image->fd, m_image->fileSize, pages))
        return STG_E_WRITEFAULT; // the journal stays; the next open rolls back
    RemoveJournal(journalPath);
    m_image->journalDev = m_image->journalIno = 0;
    return S_OK;
}

std::vector<BYTE> DifatBytes(
    const std::vector<std::uint32_t>& fatSectors, const std::vector<std::uint32_t>& difat)
{
    std::vector<BYTE> out(difat.size() * kPage);
    for (std::size_t d = 0; d < difat.size(); ++d) {
        BYTE* b = out.data() + d * kPage;
        for (std::size_t k = 0; k < 127; ++k) {
            const std::size_t n = kHeaderFatSlots + d * 127 + k;
            byte_order::StoreLE32(b + 4 * k, n < fatSectors.size() ? fatSectors[n] : kFreeSect);
        }
        byte_order::StoreLE32(b + 508, d + 1 < difat.size() ? difat[d + 1] : kEndOfChain);
    }
    return out;
}

HRESULT InPlace::Run(const std::string& journalPath, bool& declined)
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
        AddTableSectors(m_new.fatSectors, m_old.fatSectors.size(), m_new.fat, m_old.fat);
        AddTableSectors(
            m_new.miniFatChain, m_old.miniFatChain.size(), m_new.miniFat, m_old.miniFat);
        AddTableSectors(m_new.dirChain, m_old.dirChain.size(), m_new.dir.data(), m_old.dir.data());
    }
    const std::vector<BYTE> newDifat = DifatBytes(m_new.fatSectors, m_new.difatSectors);
    const std::vector<BYTE> oldDifat = DifatBytes(m_old.fatSectors, m_old.difatSectors);
    AddTableSectors(
        m_new.difatSectors, m_old.difatSectors.size(), newDifat.data(), oldDifat.data());
    const bool headerChanged = std::memcmp(m_new.header, m_old.header, kPage) != 0;
    declined = false;

    // 1. The journal: the old bytes of every page overwritten in place.
    const int fd = m_image->fd;
    struct stat st { };
    if (os::Fstat(fd, &st) != 0)
        return STG_E_READFAULT;
    std::vector<JournalPage> pages;
    if (headerChanged)
        pages.push_back({ 0, {} });
    for (const Piece& p : m_inPlace)
        pages.push_back({ p.offset, {} });
    for (JournalPage& p : pages) {
        p.bytes.assign(kPage, 0);
        if (os::PReadAll(fd, p.bytes.data(), kPage, static_cast<off_t>(p.offset)) < 0)
            return STG_E_READFAULT;
    }
    // Where the commit writes and the checksum of all it writes, for an open to tell a
    // finished commit by, and each overwritten page as it will be, for an open to tell the
    // file the journal was written for; the bytes are gathered as they will be written, then
    // dropped.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint32_t written = 0;
    std::vector<std::vector<BYTE>> newPages;
    for (const JournalPage& p : pages)
        newPages.push_back(p.bytes);
    HRESULT hr = WriteAll(
        [&](std::uint64_t at, const BYTE* bytes, std::size_t n) {
            if (!ranges.empty() && ranges.back().first + ranges.back().second == at)
                ranges.back().second += n;
            else
                ranges.emplace_back(at, n);
            written = Crc32(bytes, n, written);
            for (std::size_t k = 0; k < pages.size(); ++k) {
                const std::uint64_t from = std::max<std::uint64_t>(at, pages[k].offset);
                const std::uint64_t to = std::min<std::uint64_t>(at + n, pages[k].offset + kPage);
                if (from < to)
                    std::memcpy(newPages[k].data() + (from - pages[k].offset), bytes + (from - at),
                        static_cast<std::size_t>(to - from));
            }
            return S_OK;
        },
        headerChanged);
    if (FAILED(hr))
        return hr;
    std::vector<BYTE> journal(kJournalHead);
    std::memcpy(journal.data(), kJournalMagic, 8);
    byte_order::StoreLE32(journal.data() + 8, kPage);
    byte_order::StoreLE32(journal.data() + 12, static_cast<std::uint32_t>(pages.size()));
    byte_order::StoreLE64(journal.data() + 16, m_image->fileSize);
    byte_order::StoreLE64(journal.data() + 24, static_cast<std::uint64_t>(st.st_dev));
    byte_order::StoreLE64(journal.data() + 32, static_cast<std::uint64_t>(st.st_ino));
    byte_order::StoreLE32(journal.data() + 40, Crc32(journal.data(), 40));
    byte_order::StoreLE32(journal.data() + 44, static_cast<std::uint32_t>(ranges.size()));
    for (JournalPage& p : pages) {
        BYTE e[kJournalEntry];
        byte_order::StoreLE64(e, p.offset);
        std::memcpy(e + 8, p.bytes.data(), kPage);
        byte_order::StoreLE32(e + 8 + kPage, Crc32(e, 8 + kPage));
        journal.insert(journal.end(), e, e + sizeof e);
    }
    for (const auto& [at, n] : ranges) {
        BYTE r[kJournalRange];
        byte_order::StoreLE64(r, at);
        byte_order::StoreLE64(r + 8, n);
        journal.insert(journal.end(), r, r + sizeof r);
    }
    for (const std::vector<BYTE>& page : newPages) {
        journal.insert(journal.end(), 4, 0);
        byte_order::StoreLE32(journal.data() + journal.size() - 4, Crc32(page.data(), kPage));
    }
    journal.insert(journal.end(), 4, 0);
    byte_order::StoreLE32(journal.data() + journal.size() - 4, written);
    journal.insert(journal.end(), { 'J', 'E', 'N', 'D', 0, 0, 0, 0 });
    byte_order::StoreLE32(
        journal.data() + journal.size() - 4, Crc32(journal.data(), journal.size() - 4));
    // The journal kept from the last commit is reused; one made now needs its name flushed.
    bool made = true;
    int jfd = os::Open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (jfd < 0 && errno == EEXIST) {
        made = false;
        jfd = os::Open(journalPath.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (jfd < 0)
        return ErrnoToResult(errno, STG_E_CANTSAVE);
    struct stat js { };
    hr = os::Fstat(jfd, &js) == 0 ? S_OK : STG_E_READFAULT;
    const bool kept = !made && static_cast<std::uint64_t>(js.st_dev) == m_image->journalDev
        && static_cast<std::uint64_t>(js.st_ino) == m_image->journalIno;
    auto dropJournal = [&]() {
        os::Close(jfd);
        os::Unlink(journalPath.c_str()); // nothing was overwritten yet
        m_image->journalDev = m_image->journalIno = 0;
    };
    if (SUCCEEDED(hr)
        && os::PWriteAll(jfd, journal.data(), journal.size(), 0)
            != static_cast<ssize_t>(journal.size()))
        hr = ErrnoToResult(errno, STG_E_WRITEFAULT);
    if (SUCCEEDED(hr) && os::Fdatasync(jfd) != 0)
        hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) {
        dropJournal();
        return hr;
    }
    // A journal whose name may not survive a crash protects nothing: where the folder cannot
    // be flushed (not readable, say), the commit writes a new file instead.
    if (!kept) {
        if (!os::FlushFolder(journalPath)) {
            dropJournal();
            declined = true;
            return S_OK;
        }
        m_image->journalDev = static_cast<std::uint64_t>(js.st_dev);
        m_image->journalIno = static_cast<std::uint64_t>(js.st_ino);
    }

    // 2. New bytes into free space; 3. tables, then the header, in place; 4. flush.
    hr = WriteAll(
        [&](std::uint64_t at, const BYTE* bytes, std::size_t n) {
            return os::PWriteAll(fd, bytes, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n)
                ? S_OK
                : ErrnoToResult(errno, STG_E_WRITEFAULT);
        },
        headerChanged);
    if (SUCCEEDED(hr) && os::Fsync(fd) != 0)
        hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) {
        os::Close(jfd);
        Rollback(fd, journalPath, pages);
        return hr;
    }
    // 5. The commit is done. The journal is cleared, unflushed: one that stays in force
    // describes a commit the file holds whole, which an open tells and keeps. One that cannot
    // even be cleared goes at the next commit or open, and is made anew.
    static const BYTE kCleared[sizeof kJournalMagic] = {};
    if (os::PWriteAll(jfd, kCleared, sizeof kCleared, 0) != static_cast<ssize_t>(sizeof kCleared))
        m_image->journalDev = m_image->journalIno = 0;
    os::Close(jfd);

    // The file is the new version: streams written read from it from now on.
    struct stat after { };
    const std::uint64_t end = (std::uint64_t { m_new.sectors } + 1) * kPage;
    m_image->fileSize = os::Fstat(fd, &after) == 0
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
        e->diskChildren = static_cast<std::uint32_t>(e->children.size());
        e->dirty = false;
        e->dirtyKeys.clear();
    }
    *m_image->layout = std::move(m_new);
    return S_OK;
}

} // namespace

HRESULT CommitInPlace(Entry& root, const std::shared_ptr<FileImage>& image,
    const std::string& journalPath, bool& declined)
{
    declined = true;
    if (!image->layout || image->sectorSize != kPage)
        return S_OK;
    try {
        HRESULT hr = RecoverJournal(image->fd, journalPath, image.get());
        if (FAILED(hr)) {
            declined = false;
            return hr;
        }
        InPlace changes(root, image, true);
        hr = changes.Run(journalPath, declined);
        if (!changes.Unplanned())
            return hr;
        InPlace commit(root, image, false);
        return commit.Run(journalPath, declined);
    } catch (const std::bad_alloc&) {
        // Out of memory before the journal: nothing was written. After it: undo what was.
        declined = false;
        RecoverJournal(image->fd, journalPath, image.get());
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT RecoverJournal(int fd, const std::string& journalPath, FileImage* own)
{
    try {
        struct stat js { };
        if (os::Stat(journalPath.c_str(), &js) != 0)
            return S_OK;
        const int jfd = os::Open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (jfd < 0)
            return errno == ENOENT ? S_OK : STG_E_ACCESSDENIED;
        std::vector<BYTE> j;
        struct stat st { };
        bool readOk = os::Fstat(jfd, &st) == 0 && st.st_size >= 0
            && static_cast<std::uint64_t>(st.st_size) < (std::uint64_t { 1 } << 31);
        if (readOk) {
            j.resize(static_cast<std::size_t>(st.st_size));
            readOk = os::PReadAll(jfd, j.data(), j.size(), 0) == static_cast<ssize_t>(j.size());
        }
        os::Close(jfd);
        if (!readOk)
            return STG_E_READFAULT;
        JournalText text;
        struct stat fs { };
        if (os::Fstat(fd, &fs) != 0)
            return STG_E_READFAULT;
        if (ParseJournal(j, text)) {
            const bool written = text.dev == static_cast<std::uint64_t>(fs.st_dev)
                && text.ino == static_cast<std::uint64_t>(fs.st_ino);
            // Written for a file that has been replaced since: this one owes it nothing, and
            // the file it was written for may still turn up with it.
            if (!written && !JournalFitsFile(fd, text))
                return S_OK;
            // A commit the file holds whole was done: only its journal goes.
            if (!CommitFinished(fd, text) && !ApplyJournal(fd, text.length, text.pages))
                return STG_E_WRITEFAULT;
        } else if (own && own->journalIno != 0
            && static_cast<std::uint64_t>(js.st_dev) == own->journalDev
            && static_cast<std::uint64_t>(js.st_ino) == own->journalIno) {
            return S_OK; // kept, cleared, for the next commit
        }
        if (own && static_cast<std::uint64_t>(js.st_ino) == own->journalIno) {
            own->journalDev = 0;
            own->journalIno = 0;
        }
        return RemoveJournal(journalPath) ? S_OK : STG_E_ACCESSDENIED;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

void DropKeptJournal(FileImage& image, const std::string& journalPath)
{
    if (image.journalIno == 0)
        return;
    struct stat js { };
    if (os::Stat(journalPath.c_str(), &js) == 0
        && static_cast<std::uint64_t>(js.st_dev) == image.journalDev
        && static_cast<std::uint64_t>(js.st_ino) == image.journalIno)
        os::Unlink(journalPath.c_str()); // cleared: a crash that keeps it loses nothing
    image.journalDev = image.journalIno = 0;
}

} // namespace glimmora::cfb
