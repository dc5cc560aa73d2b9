// platform/ole/hglobal_stream.cpp
//
// CHGlobalStream: IStream over a movable global memory block. The block and the stream's
// logical size live in a SharedBlock that a stream and its clones hold together; its lock
// guards size and bytes, each stream's position is its own. The block is locked only for
// the copy in or out, so a caller may resize it between calls (GlobalSize then follows).
#include "platform/ole/hglobal_stream.h"
#include "platform/ole/ref_counted.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Implements a readable, writable stream whose storage is a global memory handle.
// CreateStreamOnHGlobal adopts or allocates the handle and wraps it in a SharedBlock, and Clone
// gives another stream the same block through the shared_ptr. Read, Write, SetSize and Stat take
// the block's lock for their whole access, while Seek takes it just to copy the size. Resize,
// called by Write and SetSize, is where the size changes once a stream exists.
constexpr ULONGLONG kMaxStream = 0x80000000u; // as large as a global block may grow

struct SharedBlock {
    std::mutex lock;
    // Set once, before the first stream is made, and not reassigned afterwards, which is why
    // Handle can read it without the lock.
    HGLOBAL hGlobal = nullptr;
    ULONGLONG size = 0;
    BOOL deleteOnRelease = FALSE;

    // Runs when the last stream sharing the block lets go of its shared_ptr, so no stream can
    // still be using the handle.
    ~SharedBlock()
    {
        if (deleteOnRelease && hGlobal)
            GlobalFree(hGlobal);
    }

    // With the lock held.
    HRESULT Resize(ULONGLONG newSize)
    {
        if (newSize > kMaxStream)
            return STG_E_MEDIUMFULL;
        if (newSize == size)
            return S_OK;
        // A movable block may change address but keeps its handle, so the result is tested and not
        // stored. On failure the old block and size stay as they were.
        if (!GlobalReAlloc(hGlobal, static_cast<SIZE_T>(newSize), GMEM_MOVEABLE))
            return STG_E_MEDIUMFULL;
        size = newSize;
        return S_OK;
    }
};

class CHGlobalStream final
    : public CRefCounted<Implements<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    CHGlobalStream(std::shared_ptr<SharedBlock> block, ULONGLONG position)
        : m_block(std::move(block))
        , m_pos(position)
    {
    }

    HGLOBAL Handle() const { return m_block->hGlobal; }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        std::lock_guard guard(m_block->lock);
        // A seek or another stream's SetSize can leave the position past the end. That reads as
        // zero bytes with S_OK, and the test also keeps the subtraction below from wrapping.
        if (m_pos >= m_block->size || cb == 0)
            return S_OK;
        // A read across the end is cut short and still succeeds: with size 10, position 8 and cb
        // 5, n is 2, and only pcbRead tells the caller so. The result is at most cb, so it fits a
        // ULONG.
        const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, m_block->size - m_pos));
        auto* base = static_cast<const BYTE*>(GlobalLock(m_block->hGlobal));
        if (!base)
            return STG_E_READFAULT;
        std::memcpy(pv, base + m_pos, n);
        GlobalUnlock(m_block->hGlobal);
        m_pos += n;
        if (pcbRead)
            *pcbRead = n;
        return S_OK;
    }

    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        if (cb == 0)
            return S_OK;
        std::lock_guard guard(m_block->lock);
        const ULONGLONG end = m_pos + cb;
        // Overwriting inside the block leaves the size alone. With size 10, position 8 and cb 5,
        // end is 13 and the block grows to 13 first.
        if (end > m_block->size) {
            // A position past the end leaves a gap; the block's growth zero-fills it.
            const HRESULT hr = m_block->Resize(end);
            if (FAILED(hr))
                return hr;
        }
        // Locked only after Resize, since reallocation may move the bytes and make an earlier
        // pointer stale.
        auto* base = static_cast<BYTE*>(GlobalLock(m_block->hGlobal));
        if (!base)
            return STG_E_WRITEFAULT;
        std::memcpy(base + m_pos, pv, cb);
        GlobalUnlock(m_block->hGlobal);
        // Moved only once the bytes are in place, so a failed write leaves the position where it
        // was.
        m_pos = end;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    STDMETHODIMP Seek(
        LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override
    {
        ULONGLONG size;
        {
            std::lock_guard guard(m_block->lock);
            size = m_block->size;
        }
        return glimmora::ole::SeekPosition(
            dlibMove, dwOrigin, size, kMaxStream, m_pos, plibNewPosition);
    }

    STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override
    {
        std::lock_guard guard(m_block->lock);
        // The position is not touched here, even when the new size falls below it; Read and Write
        // deal with a position past the end.
        return m_block->Resize(libNewSize.QuadPart);
    }

    STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
        ULARGE_INTEGER* pcbWritten) override
    {
        // No lock is held here, because Read takes it itself, and the target may be a clone whose
        // Write needs the same lock.
        return glimmora::ole::CopyStream(this, pstm, cb, pcbRead, pcbWritten);
    }

    // Writes go straight into the shared block, so there is nothing to commit and nothing kept to
    // revert to.
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD) override
    {
        if (!pstatstg)
            return STG_E_INVALIDPOINTER;
        // Clearing the record leaves the name pointer null, so the caller has no string to free,
        // whatever flag was passed.
        std::memset(pstatstg, 0, sizeof *pstatstg);
        pstatstg->type = STGTY_STREAM;
        std::lock_guard guard(m_block->lock);
        pstatstg->cbSize.QuadPart = m_block->size;
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    STDMETHODIMP Clone(IStream** ppstm) override
    {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        *ppstm = new CHGlobalStream(m_block, m_pos);
        return S_OK;
    }

private:
    std::shared_ptr<SharedBlock> m_block;
    ULONGLONG m_pos;
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    auto block = std::make_shared<SharedBlock>();
    if (!hGlobal) {
        // An empty block still gets a real handle, so that Resize has something to reallocate on
        // the first write.
        hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 0);
        if (!hGlobal)
            return E_OUTOFMEMORY;
    } else if (GlobalFlags(hGlobal) == GMEM_INVALID_HANDLE) {
        // The handle has not been stored in block yet, so the destructor frees nothing and the
        // caller still owns what was passed in.
        return E_INVALIDARG;
    }
    block->hGlobal = hGlobal;
    block->size = GlobalSize(hGlobal);
    block->deleteOnRelease = fDeleteOnRelease;
    *ppstm = new CHGlobalStream(std::move(block), 0);
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal)
{
    if (!phglobal)
        return E_INVALIDARG;
    *phglobal = nullptr;
    // The cast recognises this class alone and gives null for a null pstm too, so both cases end
    // in E_INVALIDARG.
    auto* own = dynamic_cast<CHGlobalStream*>(pstm);
    if (!own)
        return E_INVALIDARG;
    *phglobal = own->Handle();
    // No ownership passes to the caller: a block made with fDeleteOnRelease still goes with its
    // last stream.
    return S_OK;
}
