// show/player_image.h
//
// IPlayerImage: every picture the player draws, whether a decoded slide (CDibImage, a packed
// DIB in a movable global block) or a surface a transition draws into (CSurfaceImage, a GDI
// memory surface the transition owns). Views draw both through the same calls; the main
// library's presentations draw the transitions' surfaces through them too (transitions.h).
//
// A CDibImage is shared by the loader's workers, its cache and every view that shows it, so
// it separates readers from writers:
//   readers (GetInfo, Draw, DrawStretched) enter the data lock only to count themselves in,
//     then work without any lock; the idle event is signalled exactly when none is counted;
//   writers (Attach, Free, LockBits) hold the data lock, which keeps new readers out, and
//     wait for the idle event, which lets running readers finish. LockBits keeps the data lock
//     until UnlockBits, on the same thread.
// Lock order: data lock, then reader lock.
#pragma once

#include "platform/ole/unknown.h"
#include "platform/win32/gdi/gdi.h"

// What a picture is: its format (a slide's, as the show stores it), size and depth.
struct EntityImageInfo {
    DWORD format = 0;
    DWORD width = 0;
    DWORD height = 0;
    DWORD bitsPerPixel = 0;
    DWORD byteSize = 0; // of the decoded picture, filled by the decoders
};

struct IPlayerImage : IUnknown {
    // {format, width, |height|, bits per pixel, bytes of the packed DIB}; FALSE when empty.
    STDMETHOD_(BOOL, GetInfo)(EntityImageInfo* info) PURE;
    // TRUE when LockBits can hand out pixels.
    STDMETHOD_(BOOL, HasBits)() PURE;
    // The whole picture from (sx, sy) stretched into the rectangle.
    STDMETHOD_(BOOL, Draw)(HDC hdc, int x, int y, int cx, int cy, int sx, int sy) PURE;
    // Source rectangle in picture coordinates (top-left origin) into the destination.
    STDMETHOD_(BOOL, DrawStretched)
    (HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy) PURE;
    // A surface's drawing context between GetDC and ReleaseDC; E_NOTIMPL for a DIB.
    STDMETHOD(GetDC)(HDC* hdc) PURE;
    STDMETHOD_(void, ReleaseDC)(HDC hdc) PURE;
    // The header and the first pixel row of a DIB; E_FAIL while a lock is outstanding.
    STDMETHOD(LockBits)(BITMAPINFOHEADER** header, BYTE** bits) PURE;
    STDMETHOD_(void, UnlockBits)() PURE;

protected:
    virtual ~IPlayerImage() = default;
};

// The largest picture the player takes, by side and by bytes of a packed DIB: a slide is
// outside data, and no size from a file reaches an allocation above these.
inline constexpr LONG kMaxPlayerImageSide = 32768;
inline constexpr ULONGLONG kMaxPlayerImageBytes = 512ull << 20;

// The bytes of a packed DIB of this size and depth (header, grey table for 8 bits, rows);
// 0 for a size or depth out of range.
ULONGLONG PackedDibSize(LONG width, LONG height, WORD bitsPerPixel);

// A DIB image owning dib (a packed DIB in a movable global block), or, for a null dib, a
// blank one of info's size and depth (8 bits with the grey table). E_INVALIDARG for a null
// out pointer; E_FAIL, dib still the caller's, for a block that is not a packed DIB whose
// rows lie inside it, or a blank size out of range.
HRESULT CreateDibImage(HGLOBAL dib, const EntityImageInfo& info, IPlayerImage** image);

// An image over a transition's memory surface: a memory DC with a 32-bit bitmap of size
// selected. The surface stays the caller's and must outlive the image; with owner, the object
// that keeps the surface, the image holds a reference to it for as long as it lives.
HRESULT CreateSurfaceImage(HDC surface, SIZE size, IPlayerImage** image, IUnknown* owner = nullptr);
