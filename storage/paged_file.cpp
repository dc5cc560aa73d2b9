// storage/paged_file.cpp
//
// Paged files, views and the element registry. A stream's bytes are the used bytes of its
// pages in chain order; writing fills each page's data area before going on to the next
// page, appending pages at the end of the chain. Every walk along the chain counts its hops
// and the bytes it passes, so a damaged chain that runs in a circle ends in E_FAIL instead
// of an endless loop.
#include "storage/internal/paged_file.h"

#include "storage/internal/file_factory.h"

#include <algorithm>
#include <cstring>

const IID IID_IStgPage
    = { 0x5A1C8D10, 0x7E2B, 0x4F4C, { 0x9C, 0x1D, 0x3B, 0x6E, 0x2A, 0x9F, 0x0D, 0x41 } };

// --- CPagedFile ------------------------------------------------------------------------------

CPagedFile::CPagedFile(RegistryPtr registry, ULONGLONG firstPage)
    : m_registry(std::move(registry))
    , m_firstPage(firstPage)
{
}

CPagedFile::~CPagedFile()
{
    auto lock = m_registry->Lock();
    m_cur.reset();
    m_registry->Forget(this);
}

CPageManager& CPagedFile::Pages() const
{
    return m_registry->Pages();
}

void CPagedFile::Hop(ULONGLONG& hops) const
{
    if (++hops > Pages().PageLimit())
        ThrowStg(E_FAIL);
}

void CPagedFile::Start()
{
    if (m_destroyed)
        ThrowStg(E_FAIL);
    if (!m_cur) {
        m_cur = Pages().LoadPage(m_firstPage);
        m_inPage = 0;
        m_position = 0;
    }
}

void CPagedFile::WriteLeftPage(const PagePtr& page)
{
    if (m_batch)
        m_batch->push_back(page);
    else
        Pages().WritePage(*page);
}

void CPagedFile::MoveTo(PagePtr page)
{
    if (m_cur && m_cur->IsDirty())
        WriteLeftPage(m_cur);
    m_cur = std::move(page);
}

void CPagedFile::RestoreState(const State& state)
{
    m_cur = state.page;
    m_inPage = state.inPage;
    m_position = state.position;
}

DWORD CPagedFile::ReadBytes(void* buffer, DWORD count)
{
    Start();
    BYTE* out = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    ULONGLONG hops = 0;
    // In a mapped file the pages still to come are read ahead in one call while the chain
    // runs through consecutive pages; a chain that jumps goes back to one page at a time.
    bool runs = Pages().ReadsRuns();
    std::vector<PagePtr> run;
    size_t inRun = 0;
    while (done < count) {
        const DWORD used = m_cur->Used();
        if (m_inPage < used) {
            const DWORD n = std::min(count - done, used - m_inPage);
            std::memcpy(out + done, m_cur->Data() + m_inPage, n);
            m_inPage += n;
            m_position += n;
            done += n;
            continue;
        }
        const ULONGLONG next = m_cur->Next();
        if (next == 0)
            break;
        Hop(hops);
        PagePtr page;
        if (inRun < run.size() && run[inRun]->Number() == next)
            page = run[inRun++];
        else {
            if (inRun < run.size())
                runs = false; // the chain left the run
            run.clear();
            inRun = 0;
            const DWORD capacity = m_cur->Capacity();
            if (runs && count - done > capacity) {
                // At most 64 pages and 4 MB: the page a view stops on keeps its run alive.
                const DWORD most = std::clamp<DWORD>((4u << 20) / m_cur->PageSize(), 1, 64);
                const DWORD pages = std::min<DWORD>((count - done + capacity - 1) / capacity, most);
                run = Pages().LoadRun(next, pages);
                page = run[inRun++];
            } else
                page = Pages().LoadPage(next);
        }
        MoveTo(std::move(page));
        m_inPage = 0;
    }
    // No chain holds more bytes than the container: more means it runs in a circle.
    if (m_position > Pages().PageLimit() * static_cast<ULONGLONG>(m_cur->Capacity()))
        ThrowStg(E_FAIL);
    return done;
}

void CPagedFile::ReadExact(void* buffer, DWORD count)
{
    if (ReadBytes(buffer, count) != count)
        ThrowStg(E_FAIL);
}

void CPagedFile::AppendPage()
{
    PagePtr page = Pages().AllocateChain(1);
    m_cur->SetNext(page->Number());
    page->SetPrevious(m_cur->Number());
    WriteLeftPage(m_cur);
    // The new page is written when the stream leaves it or ends on it (it stays dirty in
    // the cache until then): one write per page instead of two.
    m_cur = std::move(page);
    m_inPage = 0;
    m_registry->Touch(m_firstPage);
}

DWORD CPagedFile::AppendFullPages(const BYTE* in, DWORD remaining)
{
    const DWORD size = m_cur->PageSize();
    const DWORD cap = m_cur->Capacity();
    const DWORD full = remaining == 0 ? 0 : (remaining - 1) / cap;
    if (full == 0)
        return 0;
    // The pages come out as they would one by one (the same numbers in the same order, the
    // same trailers: previous, next, used, flags 1), but each byte is copied once, into a
    // run buffer of at most 4 MB that the thread keeps.
    const DWORD most = std::clamp<DWORD>((4u << 20) / size, 1, 1024);
    thread_local std::vector<BYTE> run;
    if (run.size() < static_cast<size_t>(most) * size)
        run.resize(static_cast<size_t>(most) * size);
    ULONGLONG number = Pages().AllocateUncached();
    if (number == 0)
        ThrowStg(E_FAIL);
    m_cur->SetNext(number);
    ULONGLONG previous = m_cur->Number();
    ULONGLONG runFirst = number;
    DWORD inRun = 0;
    if (number == previous + 1 && !m_cur->IsMapped()) {
        // The full page before them leads the first run (the write leaves it clean).
        std::memcpy(run.data(), m_cur->Data(), size);
        runFirst = previous;
        inRun = 1;
    } else {
        WriteLeftPage(m_cur);
    }
    PagePtr last;
    for (DWORD k = 0; k < full; ++k) {
        ULONGLONG next = 0;
        if (k + 1 < full) {
            next = Pages().AllocateUncached();
            if (next == 0)
                ThrowStg(E_FAIL);
        } else {
            last = Pages().AllocateChain(1);
            next = last->Number();
        }
        // A page that does not follow the run (a bitmap page came between) starts a new one.
        if (inRun > 0 && (inRun == most || number != runFirst + inRun)) {
            Pages().WriteFreshRun(runFirst, run.data(), inRun);
            inRun = 0;
        }
        if (inRun == 0)
            runFirst = number;
        BYTE* page = run.data() + static_cast<size_t>(inRun) * size;
        std::memcpy(page, in + static_cast<size_t>(k) * cap, cap);
        const DWORD flags = 1;
        std::memcpy(page + size - 24, &previous, 8);
        std::memcpy(page + size - 16, &next, 8);
        std::memcpy(page + size - 8, &cap, 4);
        std::memcpy(page + size - 4, &flags, 4);
        ++inRun;
        previous = number;
        number = next;
    }
    Pages().WriteFreshRun(runFirst, run.data(), inRun);
    last->SetPrevious(previous);
    m_cur = std::move(last);
    m_inPage = 0;
    m_position += static_cast<ULONGLONG>(full) * cap;
    return full * cap;
}

DWORD CPagedFile::WriteBytes(const void* buffer, DWORD count)
{
    if (m_registry->ReadOnly())
        ThrowStg(E_FAIL);
    Start();
    m_modified = true;
    m_registry->Touch(m_firstPage);
    CAllocationBitmap::Deferral deferral(Pages().Bitmap());
    struct Batch {
        CPagedFile& file;
        std::vector<PagePtr> pages;
        explicit Batch(CPagedFile& f)
            : file(f)
        {
            file.m_batch = &pages;
        }
        void Flush()
        {
            file.m_batch = nullptr;
            file.Pages().WritePages(pages);
        }
        ~Batch()
        {
            if (file.m_batch != &pages)
                return;
            file.m_batch = nullptr;
            try {
                file.Pages().WritePages(pages); // what can still be written
            } catch (...) {
            }
        }
    } batch(*this);
    const BYTE* in = static_cast<const BYTE*>(buffer);
    DWORD done = 0;
    ULONGLONG hops = 0;
    while (done < count) {
        const DWORD cap = m_cur->Capacity();
        if (m_inPage >= cap) {
            const ULONGLONG next = m_cur->Next();
            if (next) {
                Hop(hops);
                MoveTo(Pages().LoadPage(next));
                m_inPage = 0;
            } else if (count - done > cap) {
                done += AppendFullPages(in + done, count - done);
            } else {
                AppendPage();
            }
            continue;
        }
        const DWORD n = std::min(count - done, cap - m_inPage);
        m_cur->WriteData(m_inPage, in + done, n);
        m_inPage += n;
        m_position += n;
        done += n;
    }
    batch.Flush();
    deferral.Finish();
    return done;
}

void CPagedFile::Forward(ULONGLONG n)
{
    ULONGLONG hops = 0;
    while (n > 0) {
        const DWORD used = m_cur->Used();
        if (m_inPage < used) {
            const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(n, used - m_inPage));
            m_inPage += step;
            m_position += step;
            n -= step;
            continue;
        }
        const ULONGLONG next = m_cur->Next();
        if (next) {
            Hop(hops);
            MoveTo(Pages().LoadPage(next));
            m_inPage = 0;
            continue;
        }
        const DWORD cap = m_cur->Capacity();
        if (m_inPage < cap) {
            const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(n, cap - m_inPage));
            m_inPage += step;
            m_position += step;
            n -= step;
            continue;
        }
        if (m_registry->ReadOnly())
            return; // nothing to append to: stay at the end
        AppendPage();
    }
}

void CPagedFile::Backward(ULONGLONG n)
{
    ULONGLONG hops = 0;
    while (n > 0) {
        if (m_inPage >= n) {
            m_inPage -= static_cast<DWORD>(n);
            m_position = m_position >= n ? m_position - n : 0;
            return;
        }
        n -= m_inPage;
        m_position = m_position >= m_inPage ? m_position - m_inPage : 0;
        m_inPage = 0;
        const ULONGLONG prev = m_cur->Previous();
        if (prev == 0 || m_cur->Number() == m_firstPage) {
            m_position = 0; // clamp at the start of the stream
            return;
        }
        Hop(hops);
        MoveTo(Pages().LoadPage(prev));
        m_inPage = m_cur->Used();
    }
}

ULONGLONG CPagedFile::Size()
{
    ULONGLONG hops = 0;
    ULONGLONG size = 0;
    PagePtr page = Pages().LoadPage(m_firstPage);
    for (;;) {
        size += page->Used();
        const ULONGLONG next = page->Next();
        if (!next)
            return size;
        Hop(hops);
        page = Pages().LoadPage(next);
    }
}

ULONGLONG CPagedFile::SeekTo(LONGLONG offset, DWORD origin)
{
    if (m_destroyed)
        ThrowStg(E_FAIL);
    switch (origin) {
    case STREAM_SEEK_SET:
        MoveTo(Pages().LoadPage(m_firstPage));
        m_inPage = 0;
        m_position = 0;
        if (offset > 0)
            Forward(static_cast<ULONGLONG>(offset));
        break;
    case STREAM_SEEK_CUR:
        Start();
        if (offset > 0)
            Forward(static_cast<ULONGLONG>(offset));
        else if (offset < 0)
            Backward(static_cast<ULONGLONG>(-offset));
        break;
    case STREAM_SEEK_END: {
        ULONGLONG hops = 0;
        ULONGLONG size = 0;
        MoveTo(Pages().LoadPage(m_firstPage));
        for (;;) {
            size += m_cur->Used();
            const ULONGLONG next = m_cur->Next();
            if (!next)
                break;
            Hop(hops);
            MoveTo(Pages().LoadPage(next));
        }
        m_inPage = m_cur->Used();
        m_position = size;
        if (offset > 0)
            Forward(static_cast<ULONGLONG>(offset));
        else if (offset < 0)
            Backward(static_cast<ULONGLONG>(-offset));
        break;
    }
    default:
        ThrowStg(E_INVALIDARG);
    }
    return m_position;
}

void CPagedFile::CommitHere()
{
    if (m_registry->ReadOnly())
        ThrowStg(E_FAIL);
    Start();
    const ULONGLONG next = m_cur->Next();
    if (next)
        Pages().FreeChain(next);
    m_cur->SetNext(0);
    m_cur->SetUsed(m_inPage);
    Pages().WritePage(*m_cur);
    m_registry->Touch(m_firstPage);
}

void CPagedFile::WriteCurrent()
{
    if (m_destroyed)
        ThrowStg(E_FAIL);
    PagePtr page = m_cur ? m_cur : Pages().LoadPage(m_firstPage);
    if (page->IsDirty())
        Pages().WritePage(*page);
}

void CPagedFile::Destroy()
{
    if (m_destroyed)
        return;
    m_cur.reset();
    m_registry->Touch(m_firstPage);
    Pages().FreeChain(m_firstPage);
    m_destroyed = true;
    m_registry->Forget(this);
}

void CPagedFile::WriteAtPosition(ULONGLONG position, const void* data, DWORD count)
{
    SeekTo(static_cast<LONGLONG>(position), STREAM_SEEK_SET);
    if (m_position != position || WriteBytes(data, count) != count)
        ThrowStg(E_FAIL);
}

void CPagedFile::PatchInMemory(ULONGLONG position, const void* data, DWORD count)
{
    const BYTE* in = static_cast<const BYTE*>(data);
    ULONGLONG hops = 0;
    m_registry->Touch(m_firstPage);
    PagePtr page = Pages().LoadPage(m_firstPage);
    while (position >= page->Used()) {
        position -= page->Used();
        if (!page->Next())
            ThrowStg(E_FAIL);
        Hop(hops);
        page = Pages().LoadPage(page->Next());
    }
    DWORD pos = static_cast<DWORD>(position);
    while (count > 0) {
        const DWORD n = std::min(count, page->Used() - pos);
        std::memcpy(page->MutableData() + pos, in, n);
        in += n;
        count -= n;
        pos = 0;
        if (count > 0) {
            if (!page->Next())
                ThrowStg(E_FAIL);
            Hop(hops);
            page = Pages().LoadPage(page->Next());
        }
    }
}

void CPagedFile::AddReaderCount()
{
    ++m_readers;
}

void CPagedFile::RemoveReaderCount()
{
    GLIMMORA_ASSERT(m_readers > 0); // every release of ours matches a reader
    if (m_readers > 0)
        --m_readers;
}

void CPagedFile::UnlockExclusiveCount()
{
    GLIMMORA_ASSERT(m_exclusive > 0); // every release of ours matches a hold
    if (m_exclusive > 0)
        --m_exclusive;
}

// IPageStream

STDMETHODIMP CPagedFile::Read(void* buffer, DWORD count, DWORD* read)
{
    if (!buffer && count)
        return E_POINTER;
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        const DWORD n = ReadBytes(buffer, count);
        if (read)
            *read = n;
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::Write(const void* buffer, DWORD count, DWORD* written)
{
    if (!buffer && count)
        return E_POINTER;
    auto lock = m_registry->Lock();
    const ULONGLONG before = m_position;
    const HRESULT hr = StgGuard([&] {
        WriteBytes(buffer, count);
        return S_OK;
    });
    if (written)
        *written = static_cast<DWORD>(m_position - before);
    return hr;
}

STDMETHODIMP CPagedFile::Seek(LONG offset, DWORD origin, DWORD* newPosition)
{
    if (origin > STREAM_SEEK_END)
        return E_INVALIDARG;
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        const ULONGLONG pos = SeekTo(offset, origin);
        if (newPosition)
            *newPosition = static_cast<DWORD>(pos);
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::Commit()
{
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        CommitHere();
        return S_OK;
    });
}

// IPagedFile

STDMETHODIMP_(DWORD) CPagedFile::IsModified()
{
    return m_modified ? 1 : 0;
}

STDMETHODIMP_(ULONGLONG) CPagedFile::GetFirstPageNumber()
{
    return m_firstPage;
}

STDMETHODIMP CPagedFile::LoadFirstPage(IStgPage** page)
{
    if (!page)
        return E_POINTER;
    *page = nullptr;
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        if (m_firstPage == 0 || m_destroyed)
            return E_FAIL;
        *page = new CStgPage(m_registry, Pages().LoadPage(m_firstPage));
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::AddReader()
{
    auto lock = m_registry->Lock();
    AddReaderCount();
    return S_OK;
}

STDMETHODIMP CPagedFile::RemoveReader()
{
    auto lock = m_registry->Lock();
    // A caller's release that no reader matches must not drive the count negative.
    if (m_readers > 0)
        --m_readers;
    return S_OK;
}

STDMETHODIMP CPagedFile::LockExclusive()
{
    auto lock = m_registry->Lock();
    LockExclusiveCount();
    return S_OK;
}

STDMETHODIMP CPagedFile::UnlockExclusive()
{
    auto lock = m_registry->Lock();
    if (m_exclusive > 0)
        --m_exclusive;
    return S_OK;
}

STDMETHODIMP CPagedFile::Unregister()
{
    return S_OK; // a paged file leaves the registry when its last reference goes
}

STDMETHODIMP CPagedFile::WriteCurrentPage()
{
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        WriteCurrent();
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::WriteAt(DWORD position, DWORD count, const void* data, DWORD* written)
{
    if (!data && count)
        return E_POINTER;
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        SeekTo(position, STREAM_SEEK_SET);
        const DWORD n = WriteBytes(data, count);
        if (written)
            *written = n;
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::DestroyChain()
{
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        Destroy();
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::SetFirstPage(IStgPage* page)
{
    if (!page)
        return E_POINTER;
    // Only a page of this file, handed out by LoadFirstPage.
    auto* own = dynamic_cast<CStgPage*>(page);
    if (!own || own->Registry() != m_registry)
        return E_INVALIDARG;
    auto lock = m_registry->Lock();
    if (m_destroyed)
        return E_FAIL;
    const ULONGLONG to = own->Page()->Number();
    if (to == m_firstPage)
        return S_OK;
    // One object per chain: a chain another paged file stands for is not taken over.
    if (!m_registry->Restart(this, to))
        return E_FAIL;
    return StgGuard([&] {
        // The page just left behind keeps what was written into it.
        if (m_cur)
            WriteCurrent();
        m_firstPage = to;
        m_cur = nullptr;
        m_inPage = 0;
        m_position = 0;
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::TouchFirstPage()
{
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        if (m_firstPage)
            Pages().LoadPage(m_firstPage);
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::GetPositionState(ULONGLONG* page, DWORD* positionInPage, DWORD* position)
{
    auto lock = m_registry->Lock();
    if (page)
        *page = m_cur ? m_cur->Number() : m_firstPage;
    if (positionInPage)
        *positionInPage = m_cur ? m_inPage : 0;
    if (position)
        *position = m_cur ? static_cast<DWORD>(m_position) : 0;
    return S_OK;
}

STDMETHODIMP CPagedFile::SetPositionState(ULONGLONG page, DWORD positionInPage, DWORD position)
{
    auto lock = m_registry->Lock();
    return StgGuard([&] {
        if (page == 0) {
            m_cur.reset();
            m_inPage = 0;
            m_position = 0;
            return S_OK;
        }
        // Only a page of this chain: a position on another chain's page would send the next
        // write there.
        PagePtr p = Pages().LoadPage(m_firstPage);
        ULONGLONG hops = 0;
        while (p->Number() != page) {
            if (p->Next() == 0)
                return E_INVALIDARG;
            Hop(hops);
            p = Pages().LoadPage(p->Next());
        }
        if (positionInPage > p->Capacity())
            return E_INVALIDARG;
        MoveTo(std::move(p));
        m_inPage = positionInPage;
        m_position = position;
        return S_OK;
    });
}

STDMETHODIMP CPagedFile::EnterStream()
{
    m_registry->Mutex().lock(); // held until LeaveStream
    return S_OK;
}

STDMETHODIMP CPagedFile::LeaveStream()
{
    m_registry->Mutex().unlock();
    return S_OK;
}

STDMETHODIMP CPagedFile::SetCaching(DWORD)
{
    return S_OK; // every page of a writable file is shared through the cache
}

STDMETHODIMP CPagedFile::EnterModify()
{
    return S_OK;
}

STDMETHODIMP CPagedFile::LockWriterGate()
{
    return S_OK;
}

STDMETHODIMP CPagedFile::LeaveModify()
{
    return S_OK;
}

// --- CPageStreamView --------------------------------------------------------------------------

CPageStreamView::CPageStreamView(CPagedFile* file, bool readOnly)
    : m_file(ComPtr<CPagedFile>(file))
    , m_readOnly(readOnly)
{
}

CPageStreamView::~CPageStreamView()
{
    RegistryPtr registry = m_file->Registry();
    auto lock = registry->Lock();
    if (m_readOnly)
        m_file->RemoveReaderCount();
    else
        m_file->UnlockExclusiveCount();
    m_state = {}; // its page goes under the lock, like the paged file
    m_file.Reset();
}

// Each call works on the paged file at the view's own position and keeps where it ended;
// the paged file stays where the last view left it (a stream's Commit ends it there).
template <class Op> HRESULT CPageStreamView::Run(Op&& op)
{
    RegistryPtr registry = m_file->Registry();
    auto lock = registry->Lock();
    return StgGuard([&] {
        m_file->RestoreState(m_state);
        HRESULT hr = op();
        m_state = m_file->SaveState();
        return hr;
    });
}

STDMETHODIMP CPageStreamView::Read(void* buffer, DWORD count, DWORD* read)
{
    if (!buffer && count)
        return E_POINTER;
    DWORD n = 0;
    const HRESULT hr = Run([&] {
        n = m_file->ReadBytes(buffer, count);
        return S_OK;
    });
    if (read)
        *read = n;
    return hr;
}

STDMETHODIMP CPageStreamView::Write(const void* buffer, DWORD count, DWORD* written)
{
    if (m_readOnly)
        return E_FAIL;
    if (!buffer && count)
        return E_POINTER;
    const ULONGLONG before = m_state.page ? m_state.position : 0;
    const HRESULT hr = Run([&] {
        m_file->WriteBytes(buffer, count);
        return S_OK;
    });
    if (written)
        *written = static_cast<DWORD>(m_state.position - before);
    return hr;
}

STDMETHODIMP CPageStreamView::Seek(LONG offset, DWORD origin, DWORD* newPosition)
{
    if (origin > STREAM_SEEK_END)
        return E_INVALIDARG;
    return Run([&] {
        const ULONGLONG pos = m_file->SeekTo(offset, origin);
        if (newPosition)
            *newPosition = static_cast<DWORD>(pos);
        return S_OK;
    });
}

STDMETHODIMP CPageStreamView::Commit()
{
    if (m_readOnly)
        return E_FAIL;
    return Run([&] {
        m_file->CommitHere();
        return S_OK;
    });
}

// --- CElementRegistry -------------------------------------------------------------------------

CElementRegistry::CElementRegistry(std::shared_ptr<CStgFileFactory> factory, CPageManager& pages)
    : m_factory(std::move(factory))
    , m_pages(pages)
{
}

CElementRegistry::~CElementRegistry() = default;

#if GLIMMORA_ASSERTIONS
bool CElementRegistry::AssertRegistryState() const
{
    for (const auto& [first, file] : m_files) {
        if (!file || file->FirstPage() != first || file->Registry().get() != this
            || file->Destroyed() || file->Readers() < 0 || file->ExclusiveHolds() < 0)
            return false;
    }
    return true;
}
#endif

void CElementRegistry::Forget(CPagedFile* file)
{
    auto it = m_files.find(file->FirstPage());
    if (it != m_files.end() && it->second == file)
        m_files.erase(it);
    // A chain is forgotten when destroyed, and again when its object goes.
    GLIMMORA_ASSERT(m_files.count(file->FirstPage()) == 0 || m_files[file->FirstPage()] != file);
}

bool CElementRegistry::Restart(CPagedFile* file, ULONGLONG to)
{
    auto there = m_files.find(to);
    if (there != m_files.end() && there->second != file)
        return false;
    auto it = m_files.find(file->FirstPage());
    if (it != m_files.end() && it->second == file) {
        m_files.erase(it);
        m_files[to] = file;
    }
    Touch(file->FirstPage());
    Touch(to);
    return true;
}

ComPtr<CPagedFile> CElementRegistry::Open(ULONGLONG firstPage)
{
    auto it = m_files.find(firstPage);
    if (it != m_files.end()) {
        GLIMMORA_ASSERT(!it->second->Destroyed());
        return ComPtr<CPagedFile>(it->second);
    }
    m_pages.LoadPage(firstPage); // fails for 0 and pages outside the container
    auto file = ComPtr<CPagedFile>::Adopt(new CPagedFile(shared_from_this(), firstPage));
    m_files[firstPage] = file.Get();
    GLIMMORA_ASSERT(AssertRegistryState());
    return file;
}

ComPtr<CPagedFile> CElementRegistry::OpenShared(ULONGLONG firstPage, bool writerGate)
{
    ComPtr<CPagedFile> file = Open(firstPage);
    if (!writerGate)
        file->AddReaderCount();
    file->SeekTo(0, STREAM_SEEK_SET);
    return file;
}

ComPtr<CPagedFile> CElementRegistry::OpenExclusive(ULONGLONG firstPage)
{
    ComPtr<CPagedFile> file = Open(firstPage);
    file->LockExclusiveCount();
    file->SeekTo(0, STREAM_SEEK_SET);
    return file;
}

ComPtr<CPagedFile> CElementRegistry::OpenExclusiveByPage(ULONGLONG firstPage)
{
    ComPtr<CPagedFile> file = Open(firstPage);
    file->LockExclusiveCount();
    file->SeekTo(0, STREAM_SEEK_SET);
    return file;
}

ComPtr<CPagedFile> CElementRegistry::CreateElement(DWORD count)
{
    PagePtr first = m_pages.AllocateChain(count);
    // A page the bitmap called free has no chain object: that one was destroyed and forgotten.
    GLIMMORA_ASSERT(m_files.count(first->Number()) == 0);
    auto file = ComPtr<CPagedFile>::Adopt(new CPagedFile(shared_from_this(), first->Number()));
    m_files[first->Number()] = file.Get();
    file->LockExclusiveCount();
    GLIMMORA_ASSERT(AssertRegistryState());
    return file;
}

void CElementRegistry::CloseAndDestroy(CPagedFile& file)
{
    GLIMMORA_ASSERT(file.Registry().get() == this);
    file.Destroy();
    file.UnlockExclusiveCount();
    GLIMMORA_ASSERT(!IsRegistered(file.FirstPage()) || m_files[file.FirstPage()] != &file);
}

void CElementRegistry::ReleaseShared(ComPtr<CPagedFile>& file)
{
    if (file)
        file->RemoveReaderCount();
    file.Reset();
}

void CElementRegistry::ReleaseExclusive(ComPtr<CPagedFile>& file)
{
    if (file)
        file->UnlockExclusiveCount();
    file.Reset();
}

ULONGLONG CElementRegistry::NewElementId()
{
    return m_factory->NewElementId();
}

CPagedFile* AsPagedFile(IUnknown* object, const CElementRegistry* registry)
{
    if (!object)
        return nullptr;
    ComPtr<IPagedFile> paged;
    if (FAILED(
            object->QueryInterface(IID_IPagedFile, reinterpret_cast<void**>(paged.GetAddressOf())))
        || !paged)
        return nullptr;
    // Our paged files are the only objects answering IPagedFile. The caller's reference keeps
    // the file alive once ours goes.
    CPagedFile* file = static_cast<CPagedFile*>(paged.Get());
    if (file->Registry().get() != registry)
        return nullptr;
    return file;
}
