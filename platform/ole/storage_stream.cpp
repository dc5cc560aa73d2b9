// platform/ole/storage_stream.cpp
//
// The stream objects of a storage.
#include "platform/ole/internal/storage_objects.h"

#include "platform/ole/internal/compound_file.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora::stg {

// --- CStream -------------------------------------------------------------------------------------

CStream::CStream(std::shared_ptr<FileCtx> file, CStorage* parent,
    std::shared_ptr<OpenElement> shared, DWORD mode, ULONGLONG pos)
    : m_file(std::move(file))
    , m_parent(parent)
    , m_parentGen(parent->Generation())
    , m_shared(std::move(shared))
    , m_mode(mode)
    , m_pos(pos)
{
}

// The shared element is let go in the body, under the file's lock, because members are destroyed
// only after the body ends, when the lock is free again. m_file is still held here, so the mutex
// outlives the guard.
CStream::~CStream()
{
    {
        std::lock_guard guard(m_file->mu);
        m_shared.reset();
    }
}

// Callers hold the file's lock. The parent's generation was noted at construction, so a stream
// whose parent has since moved on to another generation is dead even while the parent itself
// lives.
bool CStream::Alive() const
{
    return !m_shared->entry->gone && m_parent->Alive() && m_parent->Generation() == m_parentGen;
}

HRESULT CStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    // Cleared before the first check, so that each early return reports zero bytes.
    if (pcbRead)
        *pcbRead = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    const Content* c = m_shared->entry->content.get();
    const ULONGLONG size = c ? c->Size() : 0;
    // A position at or past the end is no error: it gives S_OK and zero bytes. An entry without
    // content has size 0 and leaves here, so c is not null below.
    if (m_pos >= size || cb == 0)
        return S_OK;
    // With 10 bytes in the stream, position 8 and cb 5, n is 2: a short read that still succeeds.
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - m_pos));
    const HRESULT hr = c->ReadAt(m_pos, pv, n);
    if (FAILED(hr))
        return hr;
    m_pos += n;
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

// Sets the length for Write and SetSize, which hold the lock and mark the file and the parent as
// changed themselves.
HRESULT CStream::Resize(Entry& e, ULONGLONG size)
{
    if (size > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    HRESULT hr;
    Content* c = e.MutableContent(hr);
    if (!c)
        return hr;
    const std::uint64_t before = c->Size();
    try {
        c->Bytes().resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    c->SyncSize();
    // Growing from 10 to 16 notes 6 bytes from offset 10; a shrink has no new bytes to note.
    if (size > before)
        c->NoteWritten(before, size - before);
    return S_OK;
}

HRESULT CStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!CanWrite(m_mode))
        return STG_E_ACCESSDENIED;
    if (cb == 0)
        return S_OK;
    Entry& e = *m_shared->entry;
    const ULONGLONG end = m_pos + cb;
    HRESULT hr;
    // With 10 bytes, position 12 and cb 4, end is 16. Resize then notes 10 to 16 as written, which
    // takes in the gap at 10 and 11 that the copy below does not reach.
    if (end > (e.content ? e.content->Size() : 0)) {
        hr = Resize(e, end);
        if (FAILED(hr))
            return hr;
    }
    // A write that stays inside the current size has not been through Resize, so the writable
    // content is asked for here in either case.
    Content* c = e.MutableContent(hr);
    if (!c)
        return hr;
    std::memcpy(c->Bytes().data() + m_pos, pv, cb);
    c->NoteWritten(m_pos, cb);
    m_pos = end;
    m_file->dirty = true;
    m_parent->MarkChanged(&e);
    // Raised before the call to Spill, so that the count already includes this write.
    m_file->unsaved += cb;
    m_file->Spill();
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    // The limit passed on is kMaxStreamSize, not the size, so the position may lie past the end.
    // Read then gives nothing, and Write grows the stream up to it.
    const ULONGLONG size = m_shared->entry->content ? m_shared->entry->content->Size() : 0;
    return glimmora::ole::SeekPosition(
        dlibMove, dwOrigin, size, kMaxStreamSize, m_pos, plibNewPosition);
}

HRESULT CStream::SetSize(ULARGE_INTEGER libNewSize)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!CanWrite(m_mode))
        return STG_E_ACCESSDENIED;
    Entry& e = *m_shared->entry;
    // Setting the size it already has leaves the file unmarked. The position is not moved by any
    // resize, so after a shrink it can lie past the end.
    if (e.content && e.content->Size() == libNewSize.QuadPart)
        return S_OK;
    const HRESULT hr = Resize(e, libNewSize.QuadPart);
    if (SUCCEEDED(hr)) {
        m_file->dirty = true;
        m_parent->MarkChanged(&e);
    }
    return hr;
}

HRESULT CStream::CopyTo(
    IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    // No lock is held across the whole copy; this stream's Read takes it call by call, so others
    // can change the file between chunks.
    return glimmora::ole::CopyStream(this, pstm, cb, pcbRead, pcbWritten);
}

// Writes go straight to the shared entry, so nothing is held back for a commit; the call only
// tells whether the stream is still alive.
HRESULT CStream::Commit(DWORD)
{
    std::lock_guard guard(m_file->mu);
    return Alive() ? S_OK : STG_E_REVERTED;
}

// Nothing is undone, since the stream keeps no earlier state of its own.
HRESULT CStream::Revert()
{
    std::lock_guard guard(m_file->mu);
    return Alive() ? S_OK : STG_E_REVERTED;
}

HRESULT CStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    // Fields not set below, such as atime and clsid, stay zero, and so does pwcsName under
    // STATFLAG_NONAME.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    const Entry& e = *m_shared->entry;
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        pstatstg->pwcsName = TaskString(e.name);
        if (!pstatstg->pwcsName)
            return STG_E_INSUFFICIENTMEMORY;
    }
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = e.content ? e.content->Size() : 0;
    pstatstg->mtime = e.mtime;
    pstatstg->ctime = e.ctime;
    pstatstg->grfMode = m_mode;
    pstatstg->grfStateBits = e.stateBits;
    return S_OK;
}

HRESULT CStream::Clone(IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::lock_guard guard(m_file->mu);
    // The constructor notes the parent's current generation, so without this check a clone of a
    // dead stream could pass for a live one. The clone shares the entry but moves its own
    // position.
    if (!Alive())
        return STG_E_REVERTED;
    *ppstm = new (std::nothrow) CStream(m_file, m_parent.Get(), m_shared, m_mode, m_pos);
    return *ppstm ? S_OK : E_OUTOFMEMORY;
}

} // namespace glimmora::stg
