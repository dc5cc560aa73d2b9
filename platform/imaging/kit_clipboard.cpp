// platform/imaging/kit_clipboard.cpp
//
// The clipboard through the window layer: a picture is a packed DIB block, read with the
// kit's DIB reader (which checks every size it is given) and written with its DIB writer.
#include "platform/imaging/kit_clipboard.h"

#include "platform/imaging/kit_codes.h"
#include "platform/win32/kernel/kernel.h"

namespace {

// The clipboard kept open for the scope; opened() is false when another window holds it.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner)
        : m_open(::OpenClipboard(owner) != FALSE)
    {
    }
    ~OpenedClipboard()
    {
        if (m_open)
            ::CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool opened() const { return m_open; }

private:
    bool m_open;
};

} // namespace

BOOL KitClipboardReady()
{
    return ::IsClipboardFormatAvailable(CF_DIB) || ::IsClipboardFormatAvailable(CF_DIBV5);
}

int KitPasteFromClipboard(HWND owner, KitBitmap* bitmap)
{
    if (!bitmap)
        return KIT_ERROR_INV_PARAMETER;
    OpenedClipboard clipboard(owner);
    if (!clipboard.opened())
        return KIT_ERROR_INV_PARAMETER;
    HANDLE block = ::GetClipboardData(CF_DIB);
    if (!block)
        block = ::GetClipboardData(CF_DIBV5);
    if (!block)
        return KIT_ERROR_IMAGE_EMPTY;
    const SIZE_T size = GlobalSize(block);
    const void* dib = GlobalLock(block);
    if (!dib || size == 0)
        return KIT_ERROR_IMAGE_EMPTY;
    const int result = KitConvertFromDIB(bitmap, dib, static_cast<size_t>(size));
    GlobalUnlock(block);
    return result;
}

int KitCopyToClipboard(HWND owner, const KitBitmap* bitmap)
{
    if (!bitmap || !bitmap->Allocated)
        return KIT_ERROR_INV_BITMAP;
    HGLOBAL dib = KitConvertToDIB(bitmap);
    if (!dib)
        return KIT_ERROR_NO_MEMORY;
    OpenedClipboard clipboard(owner);
    if (!clipboard.opened()) {
        GlobalFree(dib);
        return KIT_ERROR_INV_PARAMETER;
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_DIB, dib)) {
        GlobalFree(dib);
        return KIT_ERROR_NO_MEMORY;
    }
    return KIT_SUCCESS;
}
