// slideshow/setup/hatch_tracker.cpp
//
// The captions page's tracker: the rule that keeps the rectangle in its area, and its
// one-colour drawing.
#include "slideshow/setup/hatch_tracker.h"

#include "core/registered_messages.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <utility>

CHatchTracker::CHatchTracker() = default;

CHatchTracker::~CHatchTracker() = default;

// Takes the size from old, not from the new rectangle, whenever a correction is needed, so an edge
// dragged too far shifts the rectangle instead of stretching it.
void CHatchTracker::OnChangedRect(const RECT& old)
{
    RECT& r = m_rect;
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int oldWidth = old.right - old.left, oldHeight = old.bottom - old.top;
    if (r.left >= 0 && r.top >= 0 && width <= m_areaWidth && height <= m_areaHeight) {
        if (r.right > m_areaWidth || r.bottom > m_areaHeight) {
            // Pushed past the right or bottom edge: it keeps its size and ends at the edge.
            const int right = std::min<int>(r.right, m_areaWidth);
            const int bottom = std::min<int>(r.bottom, m_areaHeight);
            // In an area 100 wide, a rectangle 30 wide dragged to 90..120 gets right = 100 and
            // left = 70.
            r = RECT { right - oldWidth, bottom - oldHeight, right, bottom };
        }
    } else {
        // Reached when an edge is negative or the size exceeds the area. A negative edge becomes 0
        // and the other falls back to its old position: old (5,10) dragged to (-3,12) gives
        // (0,10).
        const int left = r.left < 0 ? 0 : old.left;
        const int top = r.top < 0 ? 0 : old.top;
        r = RECT { left, top, left + oldWidth, top + oldHeight };
    }
    // Sent last, so the owner reads the corrected rectangle through the pointer.
    if (m_owner)
        ::SendMessage(m_owner, WM_CORVA_TRACKING, 0, reinterpret_cast<LPARAM>(&m_rect));
}

void CHatchTracker::Draw(HDC dc, BOOL dark) const
{
    if (!dc)
        return;
    const COLORREF ink = dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const int saved = SaveDC(dc);
    // With pixel units and zero origins, m_rect counts in device pixels whatever mapping the
    // caller had set; RestoreDC brings that back.
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    RECT r = m_rect;
    // The outline below grows by one pixel outwards, which needs left <= right and top <= bottom.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_COPYPEN);
    // Rectangle leaves out its right and bottom edge, so 10..20 is outlined at columns 9 and 20,
    // just outside the filled 10..19.
    Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    // The pen has to be out of the DC before DeleteObject can free it.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (m_nStyle & hatchInside) {
        HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, ink);
        // Keeps the picture visible between the hatch lines.
        SetBkMode(dc, TRANSPARENT);
        FillRect(dc, &r, hatch);
        DeleteObject(hatch);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        HBRUSH handle = CreateSolidBrush(ink);
        const UINT mask = GetHandleMask();
        // Bit i of the mask stands for handle i.
        for (int i = 0; i < 8; ++i)
            if (mask & (1u << i)) {
                RECT h {};
                GetHandleRect(i, &h);
                FillRect(dc, &h, handle);
            }
        DeleteObject(handle);
    }
    RestoreDC(dc, saved);
}
