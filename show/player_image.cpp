// show/player_image.cpp
//
// CDibImage (a packed DIB with readers and writers kept apart) and CSurfaceImage (a
// transition's memory surface). Every surface of the GDI layer is 32-bit, so pictures are
// always drawn on the halftone path: averaged when shrunk, which is what a slide needs.
#include "show/player_image.h"

#include "core/color_functions.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// DIB rows are padded to whole 4-byte units. Five pixels of 24 bits are 120 bits, and (120 + 31) /
// 32 = 4 units, or 16 bytes. The product is formed in 64 bits so that a large width cannot wrap.
ULONGLONG RowBytes(LONG width, WORD bits)
{
    return ((static_cast<ULONGLONG>(bits) * static_cast<ULONGLONG>(width) + 31) / 32) * 4;
}

bool IsDibDepth(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The colour-table entries and the pixel bytes of a header, when the header describes a
// picture the player draws and the whole of it lies in `available` bytes.
bool MeasureDib(const BITMAPINFOHEADER& h, SIZE_T available, DWORD& colors, ULONGLONG& pixels)
{
    // Only the plain 40-byte header with uncompressed pixels passes, because the row formula and
    // the fixed 40 in the total below hold for nothing else.
    if (h.biSize != 40 || h.biPlanes != 1 || !IsDibDepth(h.biBitCount) || h.biCompression != BI_RGB)
        return false;
    // A negative height marks a top-down picture and is accepted. The lower bound is tested before
    // labs is applied, which keeps out the one value that has no positive counterpart.
    if (h.biWidth <= 0 || h.biWidth > kMaxPlayerImageSide || h.biHeight == 0
        || h.biHeight < -kMaxPlayerImageSide || h.biHeight > kMaxPlayerImageSide)
        return false;
    colors = GetDibColorCount(&h);
    // A palette may not hold more entries than its depth can index: a 4-bit picture with 17
    // colours is refused.
    if (colors > 256 || (h.biBitCount <= 8 && colors > (1u << h.biBitCount)))
        return false;
    pixels = RowBytes(h.biWidth, h.biBitCount) * static_cast<ULONGLONG>(std::labs(h.biHeight));
    // A 100x50 picture of 24 bits without a table has rows of 300 bytes, so it needs 40 + 15000 =
    // 15040 bytes. The block may be larger than that, but not smaller.
    const ULONGLONG total = 40 + 4ull * colors + pixels;
    return total <= kMaxPlayerImageBytes && total <= available;
}

// An image starts empty and gets its block through Attach. That block has either passed IsDrawable
// or come from MakeBlank, so the reading and drawing methods use its header without checking it
// again. Whoever writes through LockBits must therefore leave the header's size, depth and colour
// count alone.
class CDibImage final : public CRefCounted<Implements<IPlayerImage>> {
public:
    CDibImage()
    {
        InitializeCriticalSection(&m_data);
        InitializeCriticalSection(&m_readers);
        // The event starts signalled because no reader is counted yet. Being manual-reset, it
        // stays signalled through any number of writers until a reader resets it.
        m_idle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    }

    // Takes dib (or makes a blank picture for a null one). FALSE, dib still the caller's,
    // when it is not a packed DIB the player can draw.
    BOOL Attach(HGLOBAL dib, const EntityImageInfo& info)
    {
        if (!dib) {
            dib = MakeBlank(info);
            if (!dib)
                return FALSE;
        } else if (!IsDrawable(dib)) {
            return FALSE;
        }
        // The new block is checked or built before the lock is taken, so a refusal leaves the
        // current picture in place and readers are held up only for the swap.
        BeginWrite();
        FreeLocked();
        m_dib = dib;
        m_format = info.format;
        EndWrite();
        return TRUE;
    }

    STDMETHODIMP_(BOOL) GetInfo(EntityImageInfo* info) override
    {
        if (!info)
            return FALSE;
        BeginRead();
        BOOL ok = FALSE;
        if (const auto* h
            = m_dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(m_dib)) : nullptr) {
            DWORD colors = 0;
            ULONGLONG pixels = 0;
            // Called for its two counts, since the block was checked when it was attached. The
            // byte size reported comes from them and not from GlobalSize, which may round up.
            MeasureDib(*h, GlobalSize(m_dib), colors, pixels);
            *info = EntityImageInfo { m_format, static_cast<DWORD>(h->biWidth),
                static_cast<DWORD>(std::labs(h->biHeight)), h->biBitCount,
                static_cast<DWORD>(40 + 4ull * colors + pixels) };
            GlobalUnlock(m_dib);
            ok = TRUE;
        }
        EndRead();
        return ok;
    }

    STDMETHODIMP_(BOOL) HasBits() override { return TRUE; }

    STDMETHODIMP_(BOOL) Draw(HDC hdc, int x, int y, int cx, int cy, int sx, int sy) override
    {
        EntityImageInfo info;
        if (!GetInfo(&info))
            return FALSE;
        // The source runs from (sx, sy) to the right and bottom edges: sx = 40 in a picture 640
        // wide leaves 600 columns.
        return DrawStretched(hdc, x, y, cx, cy, sx, sy, static_cast<int>(info.width) - sx,
            static_cast<int>(info.height) - sy);
    }

    // Runs as a counted reader, so several threads can draw the picture at once while a writer
    // waits. Callers give sy from the top. For a bottom-up picture of 100 rows, rows 10 to 39 (sy
    // 10, scy 30) become source y 100 - 10 - 30 = 60; a top-down one passes sy unchanged.
    STDMETHODIMP_(BOOL)
    DrawStretched(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy) override
    {
        BeginRead();
        BOOL drawn = FALSE;
        if (auto* h = m_dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(m_dib)) : nullptr) {
            const BYTE* bits
                = reinterpret_cast<const BYTE*>(h) + h->biSize + 4 * GetDibColorCount(h);
            // StretchDIBits counts the source rows of a bottom-up picture from its lower
            // left corner.
            const int stretchY = h->biHeight > 0 ? h->biHeight - sy - scy : sy;
            const int oldMode = SetStretchBltMode(hdc, HALFTONE);
            drawn = StretchDIBits(hdc, x, y, cx, cy, sx, stretchY, scx, scy, bits,
                        reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY)
                != 0;
            // The context belongs to the caller, so its former stretch mode is put back; 0 means
            // the mode could not be set and there is nothing to restore.
            if (oldMode)
                SetStretchBltMode(hdc, oldMode);
            GlobalUnlock(m_dib);
        }
        EndRead();
        return drawn;
    }

    STDMETHODIMP GetDC(HDC*) override { return E_NOTIMPL; }
    STDMETHODIMP_(void) ReleaseDC(HDC) override { }

    STDMETHODIMP LockBits(BITMAPINFOHEADER** header, BYTE** bits) override
    {
        if (!header || !bits)
            return E_INVALIDARG;
        // The data lock is re-entrant: a second lock from the thread that holds the first
        // gets in and finds the flag; another thread waits for UnlockBits.
        EnterCriticalSection(&m_data);
        if (m_locked) {
            // Gives back only the second entry. The first one stays, to be left by the UnlockBits
            // that matches the successful lock.
            LeaveCriticalSection(&m_data);
            return E_FAIL;
        }
        // The data lock is already held here, so no new reader can be counted in while the running
        // ones finish.
        WaitForSingleObject(m_idle, INFINITE);
        auto* h = m_dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(m_dib)) : nullptr;
        if (!h) {
            // A caller that gets a failure has no reason to call UnlockBits, so the lock must be
            // left here or other threads would wait for good.
            LeaveCriticalSection(&m_data);
            return E_FAIL;
        }
        *header = h;
        *bits = reinterpret_cast<BYTE*>(h) + h->biSize + 4 * GetDibColorCount(h);
        m_locked = true;
        return S_OK; // the data lock is kept until UnlockBits
    }

    // Must run on the thread that called LockBits, because a critical section belongs to the
    // thread that entered it. Without an outstanding lock it does nothing.
    STDMETHODIMP_(void) UnlockBits() override
    {
        if (!m_locked)
            return;
        GlobalUnlock(m_dib);
        // Cleared while the data lock is still held, so the next thread to enter finds the flag
        // already down.
        m_locked = false;
        LeaveCriticalSection(&m_data);
    }

private:
    // An outstanding LockBits is undone first so that its hold on the data lock does not remain.
    // Then the block is freed as any writer would free it, and the event and the critical sections
    // go last because the steps before still use them.
    ~CDibImage() override
    {
        UnlockBits();
        BeginWrite();
        FreeLocked();
        EndWrite();
        CloseHandle(m_idle);
        DeleteCriticalSection(&m_readers);
        DeleteCriticalSection(&m_data);
    }

    static bool IsDrawable(HGLOBAL dib)
    {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        if (!h)
            return false;
        DWORD colors = 0;
        ULONGLONG pixels = 0;
        const SIZE_T size = GlobalSize(dib);
        // The size test must come first: MeasureDib reads the header's fields, and a block shorter
        // than 40 bytes does not hold them all.
        const bool ok = size >= 40 && MeasureDib(*h, size, colors, pixels);
        GlobalUnlock(dib);
        return ok;
    }

    // Returns an unlocked block the caller owns, or null. A width or height too big for LONG turns
    // negative in the cast and is refused by PackedDibSize.
    static HGLOBAL MakeBlank(const EntityImageInfo& info)
    {
        const LONG width = static_cast<LONG>(info.width);
        const LONG height = static_cast<LONG>(info.height);
        const ULONGLONG size = PackedDibSize(width, height, static_cast<WORD>(info.bitsPerPixel));
        // The depth was cut to 16 bits for the call above, where 65544 would pass as 8, so the
        // full value is tested here as well.
        if (size == 0 || info.bitsPerPixel > 32)
            return nullptr;
        // Zeroed memory provides the blank pixels and the header fields that are not set below.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
        if (!block)
            return nullptr;
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        h->biSize = 40;
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(info.bitsPerPixel);
        h->biCompression = BI_RGB;
        // Entry i is the grey of brightness i, so a pixel's value is its brightness. The 256
        // entries fill the 1024 bytes PackedDibSize adds for this depth.
        if (info.bitsPerPixel == 8) {
            h->biClrUsed = 256;
            auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
            for (int i = 0; i < 256; ++i)
                table[i] = RGBQUAD { BYTE(i), BYTE(i), BYTE(i), 0 };
        }
        GlobalUnlock(block);
        return block;
    }

    // The count is raised while the data lock is held, so a reader cannot slip in between a
    // writer's entry and its wait. Each call needs one EndRead.
    void BeginRead()
    {
        EnterCriticalSection(&m_data);
        EnterCriticalSection(&m_readers);
        // Only the step from 0 to 1 resets the event; later readers find it reset already.
        if (m_readerCount++ == 0)
            ResetEvent(m_idle);
        LeaveCriticalSection(&m_readers);
        LeaveCriticalSection(&m_data);
    }

    // Takes the reader lock alone. A waiting writer holds the data lock until the last reader is
    // gone, so entering that lock here would deadlock.
    void EndRead()
    {
        EnterCriticalSection(&m_readers);
        GLIMMORA_ASSERT(m_readerCount > 0);
        if (--m_readerCount == 0)
            SetEvent(m_idle);
        LeaveCriticalSection(&m_readers);
    }

    // Returns with the data lock held and no reader counted; EndWrite must follow on the same
    // thread.
    void BeginWrite()
    {
        EnterCriticalSection(&m_data);
        WaitForSingleObject(m_idle, INFINITE);
    }

    void EndWrite() { LeaveCriticalSection(&m_data); }

    // The caller must be inside BeginWrite and EndWrite. Clearing the handle makes the picture
    // read as empty and a second call harmless.
    void FreeLocked()
    {
        if (m_dib)
            GlobalFree(m_dib);
        m_dib = nullptr;
        m_format = 0;
    }

    DWORD m_format = 0; // of the entity the picture was decoded from; 0 when empty
    HGLOBAL m_dib = nullptr; // the packed DIB, owned
    bool m_locked = false; // a LockBits is outstanding (data lock held)
    HANDLE m_idle = nullptr; // manual-reset, signalled when m_readerCount is 0
    CRITICAL_SECTION m_readers {}; // guards m_readerCount
    CRITICAL_SECTION m_data {}; // held by writers, and briefly by readers counting in
    LONG m_readerCount = 0;
};

// Passes drawing straight on to a memory surface it does not own. There are no pixels to lock, so
// LockBits is refused and the surface is lent out through GetDC instead.
class CSurfaceImage final : public CRefCounted<Implements<IPlayerImage>> {
public:
    CSurfaceImage(HDC surface, SIZE size, IUnknown* owner)
        : m_surface(surface)
        , m_size(size)
        , m_owner(owner)
    {
    }

    STDMETHODIMP_(BOOL) GetInfo(EntityImageInfo* info) override
    {
        if (!info || !m_surface)
            return FALSE;
        *info = EntityImageInfo {};
        // Only the size is known here; format, depth and byte size stay 0.
        info->width = static_cast<DWORD>(m_size.cx);
        info->height = static_cast<DWORD>(m_size.cy);
        return TRUE;
    }
    STDMETHODIMP_(BOOL) HasBits() override { return FALSE; }
    STDMETHODIMP_(BOOL) Draw(HDC hdc, int x, int y, int cx, int cy, int sx, int sy) override
    {
        // Copies pixel for pixel: cx and cy serve as source and destination size, so unlike the
        // DIB image's Draw nothing is stretched.
        return m_surface && BitBlt(hdc, x, y, cx, cy, m_surface, sx, sy, SRCCOPY);
    }
    STDMETHODIMP_(BOOL)
    DrawStretched(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy) override
    {
        if (!m_surface)
            return FALSE;
        // This mode drops surplus rows and columns instead of averaging them as the DIB image's
        // HALFTONE does.
        const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
        const BOOL drawn = StretchBlt(hdc, x, y, cx, cy, m_surface, sx, sy, scx, scy, SRCCOPY);
        if (oldMode)
            SetStretchBltMode(hdc, oldMode);
        return drawn;
    }
    STDMETHODIMP GetDC(HDC* hdc) override
    {
        if (!hdc)
            return E_INVALIDARG;
        // The surface is lent to one user at a time; a second GetDC fails until ReleaseDC clears
        // the flag.
        if (!m_surface || m_dcOut)
            return E_FAIL;
        m_dcOut = true;
        *hdc = m_surface;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseDC(HDC) override { m_dcOut = false; }
    STDMETHODIMP LockBits(BITMAPINFOHEADER**, BYTE**) override { return E_NOTIMPL; }
    STDMETHODIMP_(void) UnlockBits() override { }

private:
    HDC m_surface; // the transition's, not owned
    SIZE m_size;
    ComPtr<IUnknown> m_owner; // keeps m_surface alive where the creator gave one
    bool m_dcOut = false; // GetDC handed the surface out and ReleaseDC has not come
};

} // namespace

// A 10x10 picture of 8 bits has rows of 12 bytes and takes 40 + 1024 + 120 = 1184. Heights must be
// positive here, though MeasureDib also accepts top-down pictures.
ULONGLONG PackedDibSize(LONG width, LONG height, WORD bitsPerPixel)
{
    if (!IsDibDepth(bitsPerPixel) || width <= 0 || height <= 0 || width > kMaxPlayerImageSide
        || height > kMaxPlayerImageSide)
        return 0;
    const ULONGLONG size = 40 + (bitsPerPixel == 8 ? 1024 : 0)
        + RowBytes(width, bitsPerPixel) * static_cast<ULONGLONG>(height);
    return size <= kMaxPlayerImageBytes ? size : 0;
}

HRESULT CreateDibImage(HGLOBAL dib, const EntityImageInfo& info, IPlayerImage** image)
{
    if (!image)
        return E_INVALIDARG;
    auto made = ComPtr<CDibImage>::Adopt(new (std::nothrow) CDibImage());
    if (!made)
        return E_OUTOFMEMORY;
    // Attach stores the block only on success, so destroying the new image after a refusal does
    // not free the caller's dib. The out pointer is not written in that case.
    if (!made->Attach(dib, info))
        return E_FAIL;
    *image = made.Detach();
    return S_OK;
}

HRESULT CreateSurfaceImage(HDC surface, SIZE size, IPlayerImage** image, IUnknown* owner)
{
    // Negative sizes are refused because GetInfo reports them as unsigned; zero is allowed.
    if (!surface || !image || size.cx < 0 || size.cy < 0)
        return E_INVALIDARG;
    return NewObject<CSurfaceImage>(image, surface, size, owner);
}
