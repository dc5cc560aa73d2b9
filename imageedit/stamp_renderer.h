// imageedit/stamp_renderer.h
//
// CStampRenderer: puts a text or a small picture onto an image for the stamp function: at a
// corner, an edge, the centre or an absolute position, inside margins, turned by 90 degrees
// either way, blended at 50 percent or covering, with a transparent colour for pictures.
// Counted by CCounted, in the library's internal style (QueryInterface answers E_NOTIMPL).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/ole/ole.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/counted.h"

constexpr DWORD STAMP_BLEND_HALF = 128; // any other blend value covers

// Alignments: horizontal in the low word, vertical in the high word.
constexpr WORD STAMP_LEFT = 0;
constexpr WORD STAMP_TOP = 0;
constexpr WORD STAMP_CENTER = 1;
constexpr WORD STAMP_RIGHT = 2;
constexpr WORD STAMP_BOTTOM = 2;
constexpr WORD STAMP_ABSOLUTE = 3; // at (x, y); either word makes both absolute

// Eleven 32-bit values, stored in this order (44 bytes).
struct StampPlacement {
    LONG rotation = 0; // 0, -90 or 90 degrees
    DWORD blend = 0; // STAMP_BLEND_HALF: 50 percent
    DWORD alignment = 0; // horizontal | vertical << 16
    LONG x = 0; // absolute position
    LONG y = 0;
    LONG width = 0; // 0: the stamp's own
    LONG height = 0;
    LONG left = 0; // margins of aligned placement
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
static_assert(sizeof(StampPlacement) == 44, "a placement is eleven 32-bit values");

constexpr COLORREF STAMP_NO_COLOR = 0xFFFFFFFF;

struct StampText {
    LPCSTR text;
    COLORREF color;
    COLORREF background; // STAMP_NO_COLOR: none
    LOGFONT font; // used only when its face name is set
};

struct StampPicture {
    LPCSTR path;
    COLORREF transparent; // STAMP_NO_COLOR: none
};

// The rectangle of a stamp of width x height in the area (x0, y0)-(x1, y1).
RECT ComputeStampRect(
    LONG x0, LONG y0, LONG x1, LONG y1, LONG width, LONG height, const StampPlacement* placement);

class CStampRenderer final : public CCounted<CStampRenderer> {
public:
    HRESULT QueryInterface(REFIID, void**) { return E_NOTIMPL; }

    // E_INVALIDARG for a null argument; S_FALSE (nothing drawn) for an empty text or path;
    // E_FAIL when the stamp cannot be made or placed (the target is unchanged); S_OK. With
    // out given it receives a copy of the stamp as placed (free it with FreeBitmap).
    HRESULT DrawTextStamp(
        KitBitmap* target, const StampText* text, const StampPlacement* placement, KitBitmap** out);
    HRESULT DrawImageStamp(KitBitmap* target, const StampPicture* picture,
        const StampPlacement* placement, KitBitmap** out);
    // The common last step: the stamp (changed: made 24-bit, turned) onto the target.
    HRESULT PlaceStamp(KitBitmap* target, KitBitmap* stamp, COLORREF transparent,
        const StampPlacement* placement, KitBitmap** out);

private:
    friend HRESULT CreateStampRenderer(CStampRenderer** out);
    friend class CCounted<CStampRenderer>;
    CStampRenderer() = default;
    ~CStampRenderer() = default;
};

// E_INVALIDARG for a null out, E_OUTOFMEMORY, else S_OK with one reference.
HRESULT CreateStampRenderer(CStampRenderer** out);
