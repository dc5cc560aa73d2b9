// platform/ole/compound_file.cpp
//
// Reading a compound file into an element tree, writing a tree as a new file, and committing
// a tree into the file it was read from in place, where the file has nothing, its header
// written last (and rolling back the journal an earlier version's commit left). The
// reader trusts nothing: every sector number is checked against the file, every chain is
// walked at most as far as the file has sectors, every directory entry may be reached only
// once, and sizes beyond the file are refused, so a damaged file costs at most its own size
// in memory and ends in STG_E_DOCFILECORRUPT.
//
// This file holds the element tree (contents, entries, names) and the read of a list of
// sectors that opening and reading on demand share; reading, writing, commits in place and
// the journal of earlier versions have files of their own beside it.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace glimmora::cfb {

std::size_t RecordName(const BYTE* rec, char16_t* out, bool folded)
{
    const std::uint16_t bytes = std::min<std::uint16_t>(byte_order::LoadLE16(rec + 64), 64);
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const char16_t c = static_cast<char16_t>(byte_order::LoadLE16(rec + i));
        if (c == 0)
            break;
        out[n++] = folded ? Upper(c) : c;
    }
    return n;
}

void ReadFields(const BYTE* rec, Entry& e)
{
    e.dirty = false;
    e.type = rec[66] == 2 ? STGTY_STREAM : STGTY_STORAGE; // 1, or 5 for the root
    char16_t name[32];
    e.name.assign(name, RecordName(rec, name, false));
    e.clsid.Data1 = byte_order::LoadLE32(rec + 80);
    e.clsid.Data2 = byte_order::LoadLE16(rec + 84);
    e.clsid.Data3 = byte_order::LoadLE16(rec + 86);
    std::memcpy(e.clsid.Data4, rec + 88, 8);
    e.stateBits = byte_order::LoadLE32(rec + 96);
    e.ctime.dwLowDateTime = byte_order::LoadLE32(rec + 100);
    e.ctime.dwHighDateTime = byte_order::LoadLE32(rec + 104);
    e.mtime.dwLowDateTime = byte_order::LoadLE32(rec + 108);
    e.mtime.dwHighDateTime = byte_order::LoadLE32(rec + 112);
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

HRESULT ReadSectorList(
    int fd, std::uint32_t ss, const std::uint32_t* sectors, std::size_t count, BYTE* out)
{
    constexpr std::size_t kMaxRun = 2048; // a megabyte at 512 bytes a sector
    for (std::size_t i = 0; i < count;) {
        std::size_t run = 1;
        while (i + run < count && run < kMaxRun && sectors[i + run] == sectors[i] + run)
            ++run;
        const std::size_t bytes = run * ss;
        const std::uint64_t offset = (static_cast<std::uint64_t>(sectors[i]) + 1) * ss;
        BYTE* at = out + i * ss;
        const ssize_t got = os::PReadAll(fd, at, bytes, static_cast<off_t>(offset));
        if (got < 0)
            return STG_E_READFAULT;
        std::memset(at + got, 0, bytes - static_cast<std::size_t>(got));
        i += run;
    }
    return S_OK;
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

// --- FileImage, Content -----------------------------------------------------------------------

std::uint64_t NewGeneration()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

namespace {

constexpr std::size_t kLargePage = std::size_t { 2 } << 20;

// A table's mapping ends at the page after its last byte, not at the large page's end: the
// large pages the block holds whole are large, the rest of the last one small pages. A large
// page is zeroed whole when first touched, and memory new to the process is dear to touch (a
// directory's links of 2.4 MB took two large pages, 4 MB zeroed).
std::size_t TableMapping(std::size_t bytes)
{
    static const std::size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t { 4096 };
    }();
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocateTable(std::size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    if (bytes > std::size_t(-1) / 2)
        throw std::bad_alloc();
    // Mapped a large page more than asked, and cut to a block that starts on a large page's
    // boundary: only such a block can be held in large pages from its first byte.
    const std::size_t size = TableMapping(bytes);
    void* raw = mmap(
        nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (start > at)
        munmap(raw, start - at);
    if (start + size < at + size + kLargePage)
        munmap(reinterpret_cast<void*>(start + size), at + kLargePage - start);
    auto* block = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE); // a hint: without large pages the block still serves
#endif
    return block;
}

void FreeTable(void* p, std::size_t bytes)
{
    if (!p)
        return;
    if (bytes < kLargePage)
        ::operator delete(p);
    else
        munmap(p, TableMapping(bytes));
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
    if (c->m_image->byStartMade)
        c->m_image->IndexByStart(c);
    return c;
}

void FileImage::IndexByStart(const std::shared_ptr<const Content>& c)
{
    if (c->Units().empty())
        return;
    auto& readers = byStart[(std::uint64_t { c->IsMini() } << 32) | c->Units()[0]];
    readers.erase(std::remove_if(readers.begin(), readers.end(),
                      [](const std::weak_ptr<const Content>& w) { return w.expired(); }),
        readers.end());
    readers.push_back(c);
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
    std::shared_ptr<Entry> own;
    if (FindOwn(key, own))
        return own; // null: gone from this tree
    std::shared_ptr<Entry> base;
    if (!shadow || !shadow->FindOwn(key, base) || !base)
        return nullptr;
    auto copy = DeepCopy(*base);
    m_children.emplace(std::move(key), copy);
    return copy;
}

bool Entry::Add(std::shared_ptr<Entry> child)
{
    // A child still only in the file is made first, so that a name is never taken twice;
    // the others need not be: the new one is put beside them.
    std::u16string key = FoldName(child->name);
    std::shared_ptr<Entry> existing;
    if (FindOwn(key, existing)) {
        if (existing)
            return false;
        m_children[key] = std::move(child); // in place of one that went
        dirtyKeys.insert(key);
        return true;
    }
    if (shadow && shadow->FindOwn(key, existing))
        return false;
    dirtyKeys.insert(key);
    m_children.emplace(std::move(key), std::move(child));
    return true;
}

namespace {

// Takes child out of the children (it must be this tree's), leaving a gap over the shadow.
// The child is made (whoever holds it found it), so its storage's other children need not be:
// the storage keeps the file's child of that name from being made again.
bool Unlink(Entry& parent, const std::shared_ptr<Entry>& child)
{
    Entry::Children& children = parent.ReadSoFar();
    auto it = children.find(FoldName(child->name));
    if (it == children.end() || it->second != child)
        return false;
    std::shared_ptr<Entry> base;
    if (parent.shadow && parent.shadow->FindOwn(it->first, base))
        it->second = nullptr;
    else
        parent.TakeOut(it->first);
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
    for (const auto& [key, c] : work.children())
        if (c && c->open)
            staged.emplace(key, DeepCopy(*c));
    for (auto it = work.children().begin(); it != work.children().end();) {
        base.dirtyKeys.insert(it->first);
        auto old = base.children().find(it->first);
        if (old != base.children().end()) {
            MarkGone(*old->second);
            base.children().erase(old);
        }
        if (!it->second) {
            it = work.children().erase(it);
        } else if (it->second->open) {
            base.children().insert(staged.extract(it->first));
            ++it;
        } else {
            auto node = work.children().extract(it++);
            base.children().insert(std::move(node));
        }
    }
}

void Content::DeriveFrom(std::shared_ptr<const Content> from)
{
    if (!from || from->IsInMemory() || from->IsMini() || from->Size() != m_size)
        return;
    auto derived = std::make_unique<Derivation>();
    derived->written.assign(from->Units().size(), false);
    derived->from = std::move(from);
    m_derived = std::move(derived);
}

void Content::NoteWritten(std::uint64_t offset, std::uint64_t n)
{
    if (!m_derived || n == 0)
        return;
    std::vector<bool>& written = m_derived->written;
    const std::uint64_t ss = m_derived->from->Image()->sectorSize;
    for (std::uint64_t k = offset / ss; k <= (offset + n - 1) / ss && k < written.size(); ++k)
        written[static_cast<std::size_t>(k)] = true;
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
        copy->children().emplace_hint(copy->children().end(), key, DeepCopy(*c));
    });
    return copy;
}

void ForgetPlace(Entry& e)
{
    e.diskId = kNoStream;
    e.diskGen = 0;
    e.dirty = true;
    e.dirtyKeys.clear();
    for (auto& [key, c] : e.children())
        ForgetPlace(*c);
}

void MarkGone(Entry& e)
{
    // Children still only in the file have no object that could hold them.
    e.gone = true;
    for (auto& [key, c] : e.ReadSoFar())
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

} // namespace glimmora::cfb
