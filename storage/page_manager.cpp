// storage/page_manager.cpp
//
// Page buffers, the page cache and the allocation bitmap. Writes go to the file at once, a
// whole page per write (bitmap words alone when nothing else in their page changed), so the
// file on disk always holds what the pages say; the cache only saves reads. Read-only files
// are mapped but their pages are read with one call per page or per run of consecutive pages
// (a first touch of the mapping faults, which costs more than the read); such pages are
// read-only like the mapping and never cached.
#include "storage/internal/page_manager.h"

#include "storage/internal/stg_error.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>

// --- CPageBuffer -------------------------------------------------------------------------------

CPageBuffer::CPageBuffer(ULONGLONG number, DWORD pageSize)
    : m_number(number)
    , m_size(pageSize)
    , m_own(new BYTE[pageSize]())
    , m_data(m_own.get())
{
}

// A page cut out of a buffer it shares with the other pages of one LoadRun. Holding run keeps the
// whole buffer alive as long as one of those pages lives. m_own stays null, which is what makes
// MutableData refuse such a page.
CPageBuffer::CPageBuffer(ULONGLONG number, DWORD pageSize, std::shared_ptr<BYTE[]> run, BYTE* at)
    : m_number(number)
    , m_size(pageSize)
    , m_run(std::move(run))
    , m_data(at)
{
}

CPageBuffer::~CPageBuffer()
{
    // The owner counts dirty pages one by one, so a page that dies dirty has to be taken off the
    // count. DropPages clears m_owner first on pages that outlive the manager, so they do not call
    // into it here.
    if (m_dirty && m_owner)
        m_owner->PageCleaned(); // its change is gone with it
}

BYTE* CPageBuffer::MutableData()
{
    if (!m_own)
        ThrowStg(E_FAIL);
    // The page counts as dirty as soon as the pointer is handed out, before the caller has written
    // a byte. Code that fills the buffer from the file therefore has to call SetDirty(false)
    // afterwards.
    SetDirty(true);
    return m_data;
}

void CPageBuffer::SetDirty(bool dirty)
{
    // Only a real change of the flag is reported. Two writes to one page in a row must add one to
    // the owner's count, not two, or the count would never get back to 0.
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    if (!m_owner)
        return;
    if (dirty)
        m_owner->PageDirtied();
    else
        m_owner->PageCleaned();
}

ULONGLONG CPageBuffer::ReadU64(DWORD at) const
{
    // Copied bytewise because the offset need not be aligned for the type.
    ULONGLONG v;
    std::memcpy(&v, m_data + at, 8);
    return v;
}

DWORD CPageBuffer::ReadU32(DWORD at) const
{
    DWORD v;
    std::memcpy(&v, m_data + at, 4);
    return v;
}

void CPageBuffer::WriteU64(DWORD at, ULONGLONG v)
{
    std::memcpy(MutableData() + at, &v, 8);
}

void CPageBuffer::WriteU32(DWORD at, DWORD v)
{
    std::memcpy(MutableData() + at, &v, 4);
}

ULONGLONG CPageBuffer::Previous() const
{
    // The page's own fields fill its last 24 bytes: previous page, next page, used bytes, flags.
    // With a 4096-byte page they lie at 4072, 4080, 4088 and 4092. A page number of 0 means no
    // neighbour.
    return ReadU64(m_size - 24);
}

ULONGLONG CPageBuffer::Next() const
{
    return ReadU64(m_size - 16);
}

DWORD CPageBuffer::Used() const
{
    const DWORD used = ReadU32(m_size - 8);
    // The stored length comes from the file and may be larger than the page can hold; capping it
    // keeps readers that trust Used() inside the data area.
    return used > Capacity() ? Capacity() : used;
}

DWORD CPageBuffer::Flags() const
{
    return ReadU32(m_size - 4);
}

void CPageBuffer::SetPrevious(ULONGLONG number)
{
    WriteU64(m_size - 24, number);
}

void CPageBuffer::SetNext(ULONGLONG number)
{
    WriteU64(m_size - 16, number);
}

void CPageBuffer::SetUsed(DWORD used)
{
    WriteU32(m_size - 8, used);
}

void CPageBuffer::SetAllocated(bool allocated)
{
    // Bit 0 marks the page as allocated and the other flag bits are kept. Both directions empty
    // the page but leave its links alone; FreeChain relies on that when it reads Next() after the
    // page has been freed.
    WriteU32(m_size - 4, allocated ? (Flags() | 1u) : (Flags() & ~1u));
    SetUsed(0);
}

void CPageBuffer::WriteData(DWORD pos, const void* data, DWORD n)
{
    // Written as a subtraction because pos + n could overflow. With a capacity of 4000 and pos
    // 3990, at most 10 bytes are accepted.
    if (pos > Capacity() || n > Capacity() - pos)
        ThrowStg(E_FAIL);
    std::memcpy(MutableData() + pos, data, n);
    // The length only grows here: with 100 bytes used, 20 bytes written at 90 make it 110, while
    // 20 bytes at 10 leave it at 100.
    if (pos + n > ReadU32(m_size - 8))
        SetUsed(pos + n);
}

void CPageBuffer::Reset()
{
    // Clears the trailer too, so links, length and flags are gone and the page is left dirty.
    std::memset(MutableData(), 0, m_size);
}

// --- CAllocationBitmap ---------------------------------------------------------------------------

void CAllocationBitmap::Init(DWORD pageSize, ULONGLONG firstPage, DWORD count)
{
    // The words fill the data area only; the trailer holds no allocation bits. One word describes
    // 32 pages.
    m_wordsPerPage = (pageSize - KDSTG_TRAILER_SIZE) / 4;
    m_words.assign(static_cast<size_t>(count) * m_wordsPerPage, 0);
    m_pages.clear();
    m_hint = 0;
    m_words[0] |= 1u; // page 1
    for (DWORD k = 0; k < count; ++k) {
        PagePtr page = m_manager.NewPage(firstPage + k);
        if (!m_pages.empty()) {
            m_pages.back()->SetNext(page->Number());
            page->SetPrevious(m_pages.back()->Number());
        }
        m_pages.push_back(page);
        // Bit n stands for page n + 1. The bitmap's pages mark themselves as used: with firstPage
        // 2 and count 2 they are pages 2 and 3, so bits 1 and 2 are set. The words stay in memory
        // until Flush copies them into the pages.
        const ULONGLONG n = page->Number() - 1;
        m_words[n / 32] |= 1u << (n % 32);
    }
}

void CAllocationBitmap::Load(DWORD pageSize, ULONGLONG firstPage)
{
    m_wordsPerPage = (pageSize - KDSTG_TRAILER_SIZE) / 4;
    m_pages.clear();
    m_words.clear();
    m_hint = 0;
    if (firstPage == 0)
        ThrowStg(E_FAIL); // every file has a bitmap
    // A sound chain cannot have more pages than the file, so reaching this limit proves a loop.
    // LoadPage itself rejects a link that points outside the file.
    const ULONGLONG limit = m_manager.PageLimit();
    for (ULONGLONG n = firstPage; n != 0; n = m_pages.back()->Next()) {
        if (m_pages.size() >= limit)
            ThrowStg(E_FAIL); // the chain runs in a circle
        PagePtr page = m_manager.LoadPage(n);
        const size_t at = m_words.size();
        m_words.resize(at + m_wordsPerPage);
        std::memcpy(m_words.data() + at, page->Data(), static_cast<size_t>(m_wordsPerPage) * 4);
        m_pages.push_back(std::move(page));
    }
}

void CAllocationBitmap::Flush()
{
    for (size_t k = 0; k < m_pages.size(); ++k) {
        CPageBuffer& page = *m_pages[k];
        page.WriteData(0, m_words.data() + k * m_wordsPerPage, m_wordsPerPage * 4);
        // When the words do not fill the data area exactly, the page is still recorded as full.
        if (page.Capacity() > m_wordsPerPage * 4)
            page.SetUsed(page.Capacity());
    }
    for (const PagePtr& page : m_pages)
        m_manager.WritePage(*page);
}

void CAllocationBitmap::Release()
{
    m_pages.clear();
    m_words.clear();
}

bool CAllocationBitmap::IsUsed(ULONGLONG page) const
{
    // Pages beyond the bitmap's reach count as unused, and so does page 0, which does not exist.
    // Page 33 is bit 0 of word 1.
    if (page == 0 || page > Described())
        return false;
    return (m_words[(page - 1) / 32] >> ((page - 1) % 32)) & 1u;
}

bool CAllocationBitmap::MarkUsed(ULONGLONG page)
{
    if (page == 0)
        return false;
    // Grows by one bitmap page at most, so a page still out of reach after that is refused. The
    // bit changes in memory only; the caller has to call WriteBack to get it to the file.
    if (page > Described())
        Grow();
    if (page > Described())
        return false;
    m_words[(page - 1) / 32] |= 1u << ((page - 1) % 32);
    return true;
}

bool CAllocationBitmap::Free(ULONGLONG page)
{
    if (page == 0 || page > Described())
        return false;
    // Like MarkUsed this changes memory only, and it needs a WriteBack to reach the file. Freeing
    // a page that is already free changes nothing and still returns true.
    m_words[(page - 1) / 32] &= ~(1u << ((page - 1) % 32));
    return true;
}

ULONGLONG CAllocationBitmap::Search(DWORD count)
{
    // Finds count consecutive free pages, marks them used in memory and returns the first page's
    // number, or 0 when there is no such run. The scan starts at the word of the last hit, not at
    // word 0.
    const size_t words = m_words.size();
    if (count == 0)
        return 0;
    if (count == 1) {
        for (size_t w = m_hint; w < words; ++w) {
            const DWORD word = m_words[w];
            // A full word must be skipped before the next step, because __builtin_ctz is undefined
            // for 0.
            if (word == 0xFFFFFFFFu)
                continue;
            // The lowest zero bit is the first free page of this word. For word 0x7 in w = 0 that
            // is bit 3, so page 4 is returned.
            const DWORD b = static_cast<DWORD>(__builtin_ctz(~word));
            m_words[w] |= 1u << b;
            m_hint = static_cast<DWORD>(w);
            return 32 * static_cast<ULONGLONG>(w) + b + 1;
        }
        return 0;
    }
    // The run is carried over from one word to the next, so it may cross word borders; a used bit
    // or a full word starts it again.
    DWORD run = 0;
    for (size_t w = m_hint; w < words; ++w) {
        const DWORD word = m_words[w];
        if (word == 0xFFFFFFFFu) {
            run = 0;
            continue;
        }
        for (DWORD b = 0; b < 32; ++b) {
            if ((word >> b) & 1u) {
                run = 0;
                continue;
            }
            if (++run < count)
                continue;
            const ULONGLONG last = 32 * static_cast<ULONGLONG>(w) + b; // bit index
            // Example with count 3: bits 30 and 31 of word 0 and bit 0 of word 1 are free. The run
            // is complete at last = 32, first is 30, and the pages handed out are 31 to 33.
            const ULONGLONG first = last + 1 - count;
            for (ULONGLONG i = first; i <= last; ++i)
                m_words[i / 32] |= 1u << (i % 32);
            m_hint = static_cast<DWORD>(w);
            return first + 1;
        }
    }
    return 0;
}

bool CAllocationBitmap::Grow()
{
    if (m_pages.empty())
        return false;
    // The new bitmap page is the first page beyond the present reach, which makes it the first
    // page it describes itself.
    const ULONGLONG number = Described() + 1;
    PagePtr page = m_manager.NewPage(number);
    CPageBuffer& last = *m_pages.back();
    last.SetNext(number);
    page->SetPrevious(last.Number());
    m_pages.push_back(page);
    // The words must be there before MarkUsed is called; otherwise number would still be out of
    // reach and MarkUsed would call Grow again without end.
    m_words.resize(m_words.size() + m_wordsPerPage, 0);
    if (!MarkUsed(number))
        return false;
    m_manager.WritePage(*page);
    WriteBack(number, 1);
    m_manager.WritePage(*page);
    // The old last page goes out after the new one, so the link to the new page reaches the file
    // only once that page is there.
    m_manager.WritePage(last);
    return true;
}

ULONGLONG CAllocationBitmap::Allocate(DWORD count)
{
    ULONGLONG first = Search(count);
    if (first == 0) {
        // A grown bitmap adds one page's worth of free pages, the first of them its own page:
        // a longer run cannot be had, and growing for it would change the file for nothing.
        if (count >= static_cast<ULONGLONG>(m_wordsPerPage) * 32)
            return 0;
        if (!Grow())
            return 0;
        first = Search(count);
        if (first == 0)
            return 0;
    }
    // Search has marked the run in memory only; this sends the changed words to the file, or notes
    // them while a deferral is open.
    WriteBack(first, count);
    return first;
}

void CAllocationBitmap::WriteWords(size_t w, size_t n)
{
    const size_t k = w / m_wordsPerPage;
    // The words must all lie in one bitmap page, because they are written as one piece of it. With
    // 1000 words per page, w = 1003 is word 3 of page index 1, at byte 12.
    if (n == 0 || k >= m_pages.size() || (w + n - 1) / m_wordsPerPage != k)
        ThrowStg(E_FAIL);
    CPageBuffer& page = *m_pages[k];
    const DWORD pos = static_cast<DWORD>(w % m_wordsPerPage) * 4;
    const DWORD bytes = static_cast<DWORD>(n) * 4;
    // Both values must be taken before WriteData, which marks the page dirty and may raise its
    // length.
    const DWORD usedBefore = page.Used();
    const bool dirtyBefore = page.IsDirty();
    page.WriteData(pos, &m_words[w], bytes);
    // The words go to the file at once; the whole page only when more of it changed.
    if (dirtyBefore || page.Used() != usedBefore)
        m_manager.WritePage(page);
    else {
        // The rest of the page already equals the file here, so after this write the whole page
        // does and may be marked clean. If the write throws, the page stays dirty and the next
        // attempt writes all of it.
        m_manager.WritePagePart(page, pos, bytes);
        page.SetDirty(false);
    }
}

void CAllocationBitmap::WriteDirty()
{
    // Words whose write failed earlier get another chance.
    std::vector<size_t> words;
    words.swap(m_deferred);
    for (size_t w : words)
        if (w < m_words.size())
            StgGuard([&] {
                WriteWord(w);
                return S_OK;
            });
    for (const PagePtr& page : m_pages)
        m_manager.WritePageIfDirty(*page);
}

void CAllocationBitmap::WriteBack(ULONGLONG page, DWORD count)
{
    if (page == 0 || count == 0)
        return;
    // Pages 30 to 34 (page 30, count 5) are bits 29 to 33 and so touch words 0 and 1.
    const size_t firstWord = (page - 1) / 32;
    const size_t lastWord = (page - 1 + count - 1) / 32;
    for (size_t w = firstWord; w <= lastWord && w < m_words.size(); ++w) {
        if (m_deferDepth > 0) {
            // Comparing with the last entry catches the common repeat, neighbouring pages freed
            // one after another; Finish sorts out the remaining duplicates.
            if (m_deferred.empty() || m_deferred.back() != w)
                m_deferred.push_back(w);
        } else {
            WriteWord(w);
        }
    }
}

void CAllocationBitmap::Deferral::Finish()
{
    // Set first, so that the destructor does not run Finish a second time when a write below
    // throws.
    m_finished = true;
    // Deferrals can be nested; only the outermost one writes.
    if (--m_bitmap.m_deferDepth > 0)
        return;
    std::vector<size_t> words;
    words.swap(m_bitmap.m_deferred);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    const size_t perPage = m_bitmap.m_wordsPerPage;
    // Words 5, 6, 7 and 9 become two writes, one of three words and one of a single word. A run
    // also ends at the border of a bitmap page, as WriteWords requires.
    for (size_t i = 0; i < words.size();) {
        // A run of neighbouring words of one bitmap page.
        size_t j = i + 1;
        while (j < words.size() && words[j] == words[j - 1] + 1
            && words[j] / perPage == words[i] / perPage)
            ++j;
        try {
            m_bitmap.WriteWords(words[i], j - i);
        } catch (...) {
            // Keep the rest for a later attempt; the failure is the caller's.
            m_bitmap.m_deferred.assign(words.begin() + static_cast<long>(j), words.end());
            throw;
        }
        i = j;
    }
}

CAllocationBitmap::Deferral::~Deferral()
{
    // Reached without Finish when an exception leaves the scope. The words are still written, but
    // a failure has to be swallowed here, so code that needs to know about it must call Finish
    // itself.
    if (m_finished)
        return;
    try {
        Finish();
    } catch (...) {
    }
}

// --- CPageManager: states ------------------------------------------------------------------------

#if GLIMMORA_ASSERTIONS
bool CPageManager::AssertPagerState(bool thorough) const
{
    const bool open = m_file && m_file->IsOpen();
    const bool nothingHeld = m_lru.empty() && m_index.empty() && m_live.empty();
    switch (m_state) {
    case PagerState::Closed:
        return !open && nothingHeld && m_dirtyPages == 0;
    case PagerState::Reader:
        // Pages of a read-only file are handed out without being cached or tracked, so the manager
        // must hold none.
        return open && m_readOnly && nothingHeld && m_dirtyPages == 0;
    case PagerState::WriterClean:
    case PagerState::WriterDirty:
    case PagerState::Writing:
    case PagerState::Error:
        break;
    }
    if (!open || m_readOnly)
        return false;
    if (m_state == PagerState::WriterClean && m_dirtyPages != 0)
        return false;
    if (m_state == PagerState::WriterDirty && m_dirtyPages == 0)
        return false;
    if (m_state == PagerState::Writing && m_beforeWrite != PagerState::WriterClean
        && m_beforeWrite != PagerState::WriterDirty && m_beforeWrite != PagerState::Error)
        return false;
    if (m_lru.size() != m_index.size() || m_lru.size() > KDSTG_PAGE_CACHE_LIMIT)
        return false;
    // The checks up to here are cheap; the rest walks all tracked pages.
    if (!thorough)
        return true;
    for (const PagePtr& page : m_lru) {
        auto at = m_index.find(page->Number());
        auto live = m_live.find(page->Number());
        if (page->m_owner != this || at == m_index.end() || at->second->get() != page.get()
            || live == m_live.end() || live->second.lock() != page)
            return false;
    }
    // Counted over m_live rather than the cache, since a page pushed out of the cache can still be
    // held, and be dirty, elsewhere.
    ULONGLONG dirty = 0;
    for (const auto& [number, weak] : m_live) {
        const PagePtr page = weak.lock();
        if (!page)
            continue;
        if (page->Number() != number || page->m_owner != this)
            return false;
        if (page->IsDirty())
            ++dirty;
    }
    return dirty == m_dirtyPages;
}
#endif

void CPageManager::Opened()
{
    GLIMMORA_ASSERT(m_state == PagerState::Closed);
    m_state = m_readOnly ? PagerState::Reader : PagerState::WriterClean;
    GLIMMORA_ASSERT(AssertPagerState(true));
}

void CPageManager::PageDirtied()
{
    GLIMMORA_ASSERT(m_state != PagerState::Closed && m_state != PagerState::Reader);
    ++m_dirtyPages;
    // Error and Writing are left as they are: the first must not be hidden by a new change, and
    // the second is settled when the WriteScope ends.
    if (m_state == PagerState::WriterClean)
        m_state = PagerState::WriterDirty;
}

void CPageManager::PageCleaned()
{
    GLIMMORA_ASSERT(m_dirtyPages > 0);
    --m_dirtyPages;
    // Error ends once no dirty page is left, because then nothing remains to be written. During
    // Writing the state is left to the WriteScope.
    if (m_dirtyPages == 0 && (m_state == PagerState::WriterDirty || m_state == PagerState::Error))
        m_state = PagerState::WriterClean;
}

// Brackets one write to the file. The state is Writing while it lives, and its destructor picks
// the next state from whether Done was called. An exception skips Done and so leads to Error
// without a catch block. Scopes must not be nested, as the constructor asserts.
class CPageManager::WriteScope {
public:
    explicit WriteScope(CPageManager& manager)
        : m_manager(manager)
    {
        GLIMMORA_ASSERT(m_manager.m_state == PagerState::WriterClean
            || m_manager.m_state == PagerState::WriterDirty
            || m_manager.m_state == PagerState::Error);
        m_manager.m_beforeWrite = m_manager.m_state;
        m_manager.m_state = PagerState::Writing;
        GLIMMORA_ASSERT(m_manager.AssertPagerState());
    }
    ~WriteScope()
    {
        CPageManager& m = m_manager;
        GLIMMORA_ASSERT(m.m_state == PagerState::Writing);
        if (!m_done)
            m.m_state = PagerState::Error;
        else if (m.m_beforeWrite == PagerState::Error && m.m_dirtyPages > 0)
            m.m_state = PagerState::Error; // the page that failed is still to be written
        else
            m.m_state = m.m_dirtyPages > 0 ? PagerState::WriterDirty : PagerState::WriterClean;
        GLIMMORA_ASSERT(m.AssertPagerState(m.m_state == PagerState::Error));
    }
    void Done() { m_done = true; }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    CPageManager& m_manager;
    bool m_done = false;
};

void CPageManager::DropPages()
{
    // Nothing is written here: unsaved changes in the dropped pages are lost. Pages that die in
    // these clears still report to PageCleaned, so the count may be zeroed only after them.
    m_bitmap.Release();
    m_lru.clear();
    m_index.clear();
    // Pages still held elsewhere outlive the manager's interest in them.
    for (auto& [number, weak] : m_live)
        if (PagePtr page = weak.lock())
            page->m_owner = nullptr;
    m_live.clear();
    m_dirtyPages = 0;
}

// --- CPageManager ------------------------------------------------------------------------------

HRESULT CPageManager::OpenForCreate(const char* path, DWORD* detail)
{
    GLIMMORA_ASSERT(m_state == PagerState::Closed);
    m_readOnly = false;
    m_file = std::make_unique<CWin32File>(0);
    const HRESULT hr = m_file->Create(path, GENERIC_READ | GENERIC_WRITE, detail);
    if (SUCCEEDED(hr))
        Opened();
    return hr;
}

HRESULT CPageManager::OpenExisting(const char* path, DWORD access, DWORD baseOffset, DWORD* detail)
{
    GLIMMORA_ASSERT(m_state == PagerState::Closed);
    // Any access other than exactly GENERIC_READ makes the manager a writer.
    m_readOnly = access == GENERIC_READ;
    if (m_readOnly) {
        m_file = std::make_unique<CMappedFile>(baseOffset);
        // Kept apart from the caller's detail, so that a failed mapping leaves no trace there when
        // the plain file then opens.
        DWORD mapDetail = 0;
        const HRESULT hr = m_file->Open(path, access, &mapDetail);
        if (SUCCEEDED(hr)) {
            Opened();
            return hr;
        }
        if (mapDetail != ERROR_NOT_ENOUGH_MEMORY) {
            if (detail)
                *detail = mapDetail;
            return hr;
        }
        // Too big to map: read through the plain file into buffers of our own.
    }
    m_file = std::make_unique<CWin32File>(baseOffset);
    HRESULT hr = m_file->Open(path, access, detail);
    if (SUCCEEDED(hr) && m_file->ContainerSize() == 0) {
        // Nothing lies at or beyond the base offset.
        if (detail)
            *detail = KDSTG_DETAIL_CANNOT_START;
        m_file->Close();
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr))
        Opened();
    return hr;
}

HRESULT CPageManager::ReadFileHeader(BYTE header[16], BYTE block[92], DWORD* detail)
{
    if (!m_file || !m_file->IsOpen())
        return E_FAIL;
    BYTE local[108] = {};
    void* buffer = local;
    const HRESULT hr = m_file->ReadAt(0, &buffer, sizeof local, detail);
    if (FAILED(hr))
        return hr;
    // ReadAt gets the address of the pointer and may change it, so the bytes are taken through
    // buffer and not from local. The two parts, 16 and 92 bytes, make up the 108 read; no page
    // size is needed yet.
    std::memcpy(header, buffer, 16);
    std::memcpy(block, static_cast<BYTE*>(buffer) + 16, 92);
    return S_OK;
}

void CPageManager::Close()
{
    GLIMMORA_ASSERT(m_state != PagerState::Writing);
    // Dirty pages are dropped, not written; whoever wants them saved has to write them before
    // closing.
    DropPages();
    if (m_file)
        m_file->Close();
    m_state = PagerState::Closed;
    GLIMMORA_ASSERT(AssertPagerState(true));
}

void CPageManager::CloseAndDelete()
{
    GLIMMORA_ASSERT(m_state != PagerState::Writing);
    DropPages();
    if (m_file)
        m_file->CloseAndDelete();
    m_state = PagerState::Closed;
    GLIMMORA_ASSERT(AssertPagerState(true));
}

bool CPageManager::IsWritable() const
{
    return m_file && m_file->IsOpen() && !m_readOnly;
}

HRESULT CPageManager::FlushFile(DWORD* detail)
{
    if (!IsWritable())
        return E_FAIL;
    // Flushes the file alone; dirty pages in memory are not written by this.
    return m_file->Flush(detail);
}

ULONGLONG CPageManager::PageLimit() const
{
    if (!m_file || m_pageSize == 0)
        return 0;
    const ULONGLONG size = m_file->ContainerSize();
    if (m_readOnly)
        return size / m_pageSize; // only whole pages can be handed out
    // A started page counts as one: 10000 bytes with 4096-byte pages give 3 here but 2 for a
    // read-only file. If page 5 was already allocated the limit is 5, so that it can be loaded
    // before the file has grown to it.
    const ULONGLONG inFile = (size + m_pageSize - 1) / m_pageSize;
    return inFile > m_highestAllocated ? inFile : m_highestAllocated;
}

PagePtr CPageManager::FindLive(ULONGLONG number)
{
    auto it = m_index.find(number);
    if (it != m_index.end()) {
        // Moves the page to the front as the most recently used; splice keeps the iterator stored
        // in m_index valid.
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return *it->second;
    }
    // A page pushed out of the cache may still be held elsewhere. Returning that same object
    // matters: a second buffer for the page would not see the first one's changes.
    auto live = m_live.find(number);
    if (live != m_live.end()) {
        if (PagePtr page = live->second.lock())
            return page;
        m_live.erase(live);
    }
    return nullptr;
}

void CPageManager::Cache(const PagePtr& page)
{
    if (m_index.count(page->Number()))
        return;
    if (m_lru.size() >= KDSTG_PAGE_CACHE_LIMIT) {
        PagePtr old = std::move(m_lru.back());
        m_lru.pop_back();
        m_index.erase(old->Number());
        // Our own pointer is the only one left. If others hold the page, it is not written here
        // and stays in m_live, so FindLive can still return it. As this step may write, pages must
        // not be cached while a WriteScope is open.
        if (old.use_count() == 1) {
            // Nobody else holds it: its changes would be lost with it.
            if (old->IsDirty())
                WritePage(*old);
            m_live.erase(old->Number());
        }
    }
    m_lru.push_front(page);
    m_index[page->Number()] = m_lru.begin();
    m_live[page->Number()] = page;
    if (!page->m_owner) {
        // From here on the page tells us when it turns dirty or clean.
        page->m_owner = this;
        // A page made by NewPage was dirtied before it had an owner, so that change is counted
        // now.
        if (page->IsDirty())
            PageDirtied();
    }
    // Entries of pages that have died are swept out only now and then, which keeps the map bounded
    // without a search on each call.
    if (m_live.size() > 4 * KDSTG_PAGE_CACHE_LIMIT) {
        for (auto it = m_live.begin(); it != m_live.end();)
            it = it->second.expired() ? m_live.erase(it) : std::next(it);
    }
}

PagePtr CPageManager::LoadPage(ULONGLONG number)
{
    GLIMMORA_ASSERT(m_state != PagerState::Writing);
    if (!m_file || !m_file->IsOpen() || number == 0 || number > PageLimit())
        ThrowStg(E_FAIL);
    const ULONGLONG pos = (number - 1) * m_pageSize;
    if (m_readOnly) {
        // One read call costs far less than the fault of a first touch of the mapping.
        if (m_file->IsMapped())
            return LoadRun(number, 1).front();
        auto page = std::make_shared<CPageBuffer>(number, m_pageSize);
        void* buffer = page->MutableData();
        if (FAILED(m_file->ReadAt(pos, &buffer, m_pageSize, nullptr)))
            ThrowStg(E_FAIL);
        page->SetDirty(false);
        return page;
    }
    if (PagePtr page = FindLive(number)) {
        // Puts a page that was only held elsewhere back into the cache; for one already there this
        // does nothing.
        Cache(page);
        return page;
    }
    auto page = std::make_shared<CPageBuffer>(number, m_pageSize);
    void* buffer = page->MutableData();
    // A page not yet on disk (allocated and never written) reads as zeros.
    const ULONGLONG size = m_file->ContainerSize();
    if (pos < size) {
        // The last page of the file may be cut short: with 10000 bytes and 4096-byte pages, page 3
        // starts at 8192 and only 1808 bytes are read. The rest stays zero from the buffer's
        // construction.
        const DWORD n = static_cast<DWORD>(size - pos < m_pageSize ? size - pos : m_pageSize);
        m_file->ReadAt(pos, &buffer, n, nullptr);
    }
    // Must come before Cache, or the page just read would be counted as dirty.
    page->SetDirty(false);
    Cache(page);
    return page;
}

bool CPageManager::ReadsRuns() const
{
    return m_readOnly && m_file && m_file->IsOpen() && m_file->IsMapped();
}

std::vector<PagePtr> CPageManager::LoadRun(ULONGLONG number, DWORD count)
{
    if (!ReadsRuns() || number == 0 || number > PageLimit() || count == 0)
        ThrowStg(E_FAIL);
    // A run that goes past the end is shortened, not refused: with a limit of 10, five pages from
    // page 8 give three. Callers have to go by the size of the returned vector.
    const ULONGLONG fit = PageLimit() - number + 1;
    if (count > fit)
        count = static_cast<DWORD>(fit);
    const size_t bytes = static_cast<size_t>(count) * m_pageSize;
    std::shared_ptr<BYTE[]> run(new BYTE[bytes]);
    if (FAILED(m_file->CopyAt(
            (number - 1) * m_pageSize, run.get(), static_cast<DWORD>(bytes), nullptr)))
        ThrowStg(E_FAIL);
    std::vector<PagePtr> pages;
    pages.reserve(count);
    for (DWORD i = 0; i < count; ++i)
        pages.push_back(std::make_shared<CPageBuffer>(
            number + i, m_pageSize, run, run.get() + static_cast<size_t>(i) * m_pageSize));
    return pages;
}

PagePtr CPageManager::NewPage(ULONGLONG number)
{
    GLIMMORA_ASSERT(m_state != PagerState::Writing);
    if (m_readOnly || number == 0)
        ThrowStg(E_FAIL);
    // Raises PageLimit at once, so the page can be loaded before it has been written.
    if (number > m_highestAllocated)
        m_highestAllocated = number;
    PagePtr page = FindLive(number);
    // The existing object is reused and wiped, so whoever still holds it sees the fresh page and
    // not the old contents.
    if (page)
        page->Reset();
    else
        page = std::make_shared<CPageBuffer>(number, m_pageSize);
    page->SetAllocated(true);
    Cache(page);
    return page;
}

void CPageManager::WriteWhole(CPageBuffer& page)
{
    GLIMMORA_ASSERT(m_state == PagerState::Writing);
    DWORD detail = 0;
    if (FAILED(m_file->WriteAt((page.Number() - 1) * m_pageSize, page.Data(), m_pageSize, &detail)))
        ThrowStg(E_FAIL, detail);
    // Cleared only after the write succeeded; a page whose write failed stays dirty and can be
    // tried again.
    page.SetDirty(false);
}

void CPageManager::WritePage(CPageBuffer& page)
{
    if (!IsWritable() || page.IsMapped())
        ThrowStg(E_FAIL);
    WriteScope scope(*this);
    WriteWhole(page);
    scope.Done();
}

void CPageManager::WritePageIfDirty(CPageBuffer& page)
{
    if (page.IsDirty())
        WritePage(page);
}

void CPageManager::WritePages(const std::vector<PagePtr>& pages)
{
    if (!IsWritable())
        ThrowStg(E_FAIL);
    WriteScope scope(*this);
    // A run of pages goes to the file in one write through a buffer the thread keeps: a
    // fresh buffer for every run costs more in page faults and zero-filling than the copy.
    // Only a buffer of a usual size is kept, so one huge run does not stay in memory.
    constexpr size_t kKeptRunBytes = 16u << 20;
    thread_local std::vector<BYTE> run;
    struct Trim {
        ~Trim()
        {
            if (run.capacity() > kKeptRunBytes)
                std::vector<BYTE>().swap(run);
        }
    } trim;
    size_t i = 0;
    while (i < pages.size()) {
        if (!pages[i]->IsDirty() || pages[i]->IsMapped()) {
            ++i;
            continue;
        }
        // Neighbours in the list are joined when both are dirty and their numbers follow on: dirty
        // pages 7, 8 and 10 give one write for 7 and 8 and one for 10. An unsorted list still
        // works but needs more writes.
        size_t j = i + 1;
        while (j < pages.size() && pages[j]->IsDirty() && !pages[j]->IsMapped()
            && pages[j]->Number() == pages[j - 1]->Number() + 1)
            ++j;
        if (j - i == 1) {
            WriteWhole(*pages[i]);
        } else {
            const size_t bytes = (j - i) * static_cast<size_t>(m_pageSize);
            // The buffer only grows between runs; its old contents do no harm because exactly
            // bytes of it are filled and written.
            if (run.size() < bytes)
                run.resize(bytes);
            for (size_t k = i; k < j; ++k)
                std::memcpy(run.data() + (k - i) * m_pageSize, pages[k]->Data(), m_pageSize);
            DWORD detail = 0;
            if (FAILED(m_file->WriteAt((pages[i]->Number() - 1) * m_pageSize, run.data(),
                    static_cast<DWORD>(bytes), &detail)))
                ThrowStg(E_FAIL, detail);
            for (size_t k = i; k < j; ++k)
                pages[k]->SetDirty(false);
        }
        i = j;
    }
    scope.Done();
}

void CPageManager::WritePagePart(CPageBuffer& page, DWORD pos, DWORD n)
{
    if (!IsWritable() || page.IsMapped())
        ThrowStg(E_FAIL);
    WriteScope scope(*this);
    DWORD detail = 0;
    if (FAILED(
            m_file->WriteAt((page.Number() - 1) * m_pageSize + pos, page.Data() + pos, n, &detail)))
        ThrowStg(E_FAIL, detail);
    // The dirty flag is left alone, since only the caller knows whether the rest of the page
    // matches the file.
    scope.Done();
}

PagePtr CPageManager::NextPage(const CPageBuffer& page)
{
    const ULONGLONG next = page.Next();
    return next ? LoadPage(next) : nullptr;
}

ULONGLONG CPageManager::AllocatePages(DWORD count)
{
    if (m_readOnly || count == 0)
        return 0;
    const ULONGLONG first = m_bitmap.Allocate(count);
    if (first == 0)
        return 0;
    // Makes zeroed, dirty pages marked as allocated. They are not written here, except those the
    // cache pushes out on the way.
    for (DWORD i = 0; i < count; ++i)
        NewPage(first + i);
    return first;
}

PagePtr CPageManager::AllocateChain(DWORD count)
{
    const ULONGLONG first = AllocatePages(count);
    if (first == 0)
        ThrowStg(E_FAIL);
    // Pages come from the cache, or from the file if a long chain has already pushed them out.
    // With first = 10 and count = 3 the links become 10, 11, 12; the caller has to write them.
    PagePtr head = LoadPage(first);
    PagePtr prev = head;
    for (DWORD i = 1; i < count; ++i) {
        PagePtr page = LoadPage(first + i);
        prev->SetNext(page->Number());
        page->SetPrevious(prev->Number());
        prev = page;
    }
    return head;
}

ULONGLONG CPageManager::AllocateUncached()
{
    if (m_readOnly)
        return 0;
    const ULONGLONG number = m_bitmap.Allocate(1);
    // NewPage, which normally raises this, is not called here: no buffer exists for the page, and
    // the caller must supply its contents, for instance through WriteFreshRun.
    if (number > m_highestAllocated)
        m_highestAllocated = number;
    return number;
}

void CPageManager::WriteFreshRun(ULONGLONG first, const BYTE* data, DWORD count)
{
    // The byte count must fit a DWORD: with 4096-byte pages at most 1048575 pages go in one call.
    // The data has to hold whole pages, trailers included.
    if (!IsWritable() || first == 0 || !data || count == 0 || count > 0xFFFFFFFFu / m_pageSize)
        ThrowStg(E_FAIL);
    {
        WriteScope scope(*this);
        DWORD detail = 0;
        if (FAILED(m_file->WriteAt((first - 1) * m_pageSize, data, count * m_pageSize, &detail)))
            ThrowStg(E_FAIL, detail);
        scope.Done();
    }
    // The write went past the cache, so buffers of these pages that are still alive get the new
    // contents too. This comes after the write, so a failed one leaves them unchanged.
    for (DWORD i = 0; i < count; ++i) {
        auto live = m_live.find(first + i);
        if (live == m_live.end())
            continue;
        PagePtr page = live->second.lock();
        if (!page) {
            m_live.erase(live);
            continue;
        }
        std::memcpy(page->MutableData(), data + static_cast<size_t>(i) * m_pageSize, m_pageSize);
        page->SetDirty(false);
    }
}

void CPageManager::FreeChain(ULONGLONG firstPage)
{
    // Collects the bitmap words of the whole chain, so that neighbouring pages share a write
    // instead of causing one each.
    CAllocationBitmap::Deferral deferral(m_bitmap);
    const ULONGLONG limit = PageLimit();
    ULONGLONG hops = 0;
    for (ULONGLONG n = firstPage; n != 0;) {
        // More steps than there are pages means that the chain leads back into itself.
        if (++hops > limit)
            ThrowStg(E_FAIL); // a loop
        PagePtr page = LoadPage(n);
        if (!m_bitmap.Free(n))
            ThrowStg(E_FAIL);
        m_bitmap.WriteBack(n, 1);
        page->SetAllocated(false);
        WritePage(*page);
        n = page->Next();
    }
    // Called here so that a failed bitmap write throws to the caller; the destructor would swallow
    // it.
    deferral.Finish();
}
