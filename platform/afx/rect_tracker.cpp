// platform/afx/rect_tracker.cpp
//
// CRectTracker: hit testing, handles, drawing and the drag loop.
#include "platform/afx/rect_tracker.h"

#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// Hit tests, draws and drags a rectangle that may be stored inverted, with left beyond right or
// top below bottom. Handles are numbered 0 to 3 for the corners clockwise from top left, 4 to 7
// for the top, right, bottom and left middles, and hitMiddle for the body; the tables below are
// indexed in that order. Track and TrackRubberBand both end in TrackHandle, which runs its own
// message loop, updates m_rect at each step and puts the old value back on cancel.
void Normalize(RECT& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

bool Inside(const RECT& r, POINT p)
{
    // Right and bottom edges are outside: from 10 to 20 the points 10 to 19 count, and an empty
    // rectangle contains nothing.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// An inverted frame one pixel wide: drawing it twice leaves the window as it was.
void InvertFrame(HDC hdc, const RECT& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    PatBlt(hdc, r.left, r.top, w, 1, DSTINVERT);
    if (h > 1)
        PatBlt(hdc, r.left, r.bottom - 1, w, 1, DSTINVERT);
    // Each pixel must be inverted once, or it would cancel itself out. The corners belong to the
    // horizontal strips, so the sides start one row lower and are h - 2 long; the tests for h and
    // w keep a one-pixel-wide frame from being drawn twice.
    if (h > 2) {
        PatBlt(hdc, r.left, r.top + 1, 1, h - 2, DSTINVERT);
        if (w > 1)
            PatBlt(hdc, r.right - 1, r.top + 1, 1, h - 2, DSTINVERT);
    }
}

} // namespace

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle)
    : m_nStyle(nStyle)
{
    if (lpSrcRect)
        m_rect = *lpSrcRect;
}

int CRectTracker::GetHandleSize(LPCRECT lpRect) const
{
    const RECT& r = lpRect ? *lpRect : m_rect;
    int size = m_nHandleSize;
    if (!(m_nStyle & resizeOutside)) {
        // Inside handles shrink so that they never overlap on a small rectangle.
        int w = std::abs(r.right - r.left);
        int h = std::abs(r.bottom - r.top);
        // A configured size of 8 on a 10 by 6 rectangle gives 3, so two handles fit along the
        // short side. The lower limit of 1 keeps a handle on an empty rectangle.
        size = std::min(size, std::max(1, std::min(w, h) / 2));
    }
    return size;
}

UINT CRectTracker::GetHandleMask() const
{
    // Bit i stands for handle i, so 0x50 is handles 4 and 6 and 0xA0 is 5 and 7. A middle handle
    // needs a side longer than three handle sizes: with size 6, a width of 18 has none and 19 has
    // them.
    UINT mask = 0x0F; // the corners
    RECT r = m_rect;
    Normalize(r);
    const int size = m_nHandleSize * 3;
    if (r.right - r.left > size)
        mask |= 0x50; // top and bottom middles
    if (r.bottom - r.top > size)
        mask |= 0xA0; // right and left middles
    return mask;
}

void CRectTracker::GetHandleRect(int nHandle, RECT* pHandleRect) const
{
    // nHandle must be 0 to 7, since it indexes the tables directly; hitMiddle has no handle
    // rectangle.
    RECT r = m_rect;
    Normalize(r);
    const int size = GetHandleSize(&r);
    const bool outside = (m_nStyle & resizeOutside) != 0;
    // The left, centre or right column and the top, middle or bottom row of each handle.
    static const int kColumn[8] = { 0, 2, 2, 0, 1, 2, 1, 0 };
    static const int kRow[8] = { 0, 0, 2, 2, 0, 1, 2, 1 };
    // Gives the handle's low coordinate on one axis. From 0 to 100 with size 6, the far handle
    // starts at 94 inside or 100 outside, and the centre one at 47.
    auto place = [&](int which, LONG lo, LONG hi) {
        if (which == 0)
            return outside ? lo - size : lo;
        if (which == 2)
            return outside ? hi : hi - size;
        return (lo + hi - size) / 2;
    };
    LONG x = place(kColumn[nHandle], r.left, r.right);
    LONG y = place(kRow[nHandle], r.top, r.bottom);
    *pHandleRect = RECT { x, y, x + size, y + size };
}

void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const
{
    RECT r = m_rect;
    Normalize(r);
    // Outside handles and a hatched border reach beyond the rectangle by one handle size; the
    // other styles add nothing.
    int grow = (m_nStyle & (resizeOutside | hatchedBorder)) ? GetHandleSize(&r) : 0;
    InflateRect(&r, grow, grow);
    *lpTrueRect = r;
}

int CRectTracker::HitTest(POINT point) const
{
    RECT r = m_rect;
    Normalize(r);
    // Handles are tried before the body, because inside handles lie on top of it and would
    // otherwise never be hit.
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1u << i)))
                continue;
            RECT h {};
            GetHandleRect(i, &h);
            if (Inside(h, point))
                return i; // handles stand on the normalised rectangle
        }
    }
    // The grown rectangle is used, so the hatched border and the gaps between outside handles
    // count as the middle.
    RECT whole {};
    GetTrueRect(&whole);
    return Inside(whole, point) ? hitMiddle : hitNothing;
}

int CRectTracker::NormalizeHit(int nHandle) const
{
    // Misses and the middle are the same in any orientation and have no table entry.
    if (nHandle < 0 || nHandle == hitMiddle)
        return nHandle;
    const bool flipX = m_rect.right < m_rect.left;
    const bool flipY = m_rect.bottom < m_rect.top;
    static const int kFlipX[8] = { 1, 0, 3, 2, 4, 7, 6, 5 };
    static const int kFlipY[8] = { 3, 2, 1, 0, 6, 5, 4, 7 };
    // The flips are applied one after the other: with both axes inverted, handle 0 becomes 1 and
    // then 2, the opposite corner.
    if (flipX)
        nHandle = kFlipX[nHandle];
    if (flipY)
        nHandle = kFlipY[nHandle];
    return nHandle;
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const
{
    // FALSE means no cursor was set, so the caller can choose its own.
    if (nHitTest != HTCLIENT || !pWnd)
        return FALSE;
    POINT p {};
    GetCursorPos(&p);
    pWnd->ScreenToClient(&p);
    int hit = HitTest(p);
    if (hit < 0)
        return FALSE;
    // Indexed by the hit: opposite handles share an arrow, and the ninth entry serves hitMiddle.
    static const LPCSTR kCursors[9] = { IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW,
        IDC_SIZENS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL };
    ::SetCursor(LoadCursor(nullptr, kCursors[hit]));
    return TRUE;
}

void CRectTracker::Draw(HDC hdc) const
{
    if (!hdc)
        return;
    RECT r = m_rect;
    Normalize(r);
    const COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
    if (m_nStyle & (solidLine | dottedLine)) {
        HPEN pen = CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, ink);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        // The null brush keeps Rectangle from painting over what lies inside the outline.
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, r.left, r.top, r.right, r.bottom);
        // The old objects go back into the device context before the pen is deleted, since GDI
        // does not delete a pen that is still selected.
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
    if (m_nStyle & (hatchInside | hatchedBorder)) {
        HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, ink);
        int old = SetBkMode(hdc, TRANSPARENT);
        // With both hatch styles set, the inside wins and the border is not hatched.
        if (m_nStyle & hatchInside) {
            FillRect(hdc, &r, hatch);
        } else {
            RECT whole {};
            GetTrueRect(&whole);
            // Top and bottom strips take the corners and the side strips just the height between
            // them, so no area is hatched twice.
            RECT sides[4] = { { whole.left, whole.top, whole.right, r.top },
                { whole.left, r.bottom, whole.right, whole.bottom },
                { whole.left, r.top, r.left, r.bottom },
                { r.right, r.top, whole.right, r.bottom } };
            for (const RECT& s : sides)
                FillRect(hdc, &s, hatch);
        }
        SetBkMode(hdc, old);
        DeleteObject(hatch);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        // HitTest uses the same mask, so the handles drawn are the ones that can be hit.
        const UINT mask = GetHandleMask();
        HBRUSH handle = CreateSolidBrush(ink);
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1u << i)))
                continue;
            RECT h {};
            GetHandleRect(i, &h);
            FillRect(hdc, &h, handle);
        }
        DeleteObject(handle);
    }
}

void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd*, HDC hdc, CWnd*)
{
    if (!lpRect || !hdc)
        return;
    RECT r = *lpRect;
    Normalize(r);
    // Inverting serves for drawing and erasing alike: TrackHandle calls this a second time with
    // the same rectangle to remove the frame.
    InvertFrame(hdc, r);
}

// Called for each pointer step after the minimum size and the clipping; whatever it leaves in the
// rectangle becomes m_rect without another check.
void CRectTracker::AdjustRect(int, LPRECT) { }

// Receives the previous rectangle once m_rect holds the new one and the frame is redrawn; steps
// that change nothing do not call it.
void CRectTracker::OnChangedRect(const RECT&) { }

BOOL CRectTracker::Track(CWnd* pWnd, POINT point, BOOL bAllowInvert, CWnd* pWndClipTo)
{
    int hit = HitTest(point);
    if (hit < 0 || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    m_bAllowInvert = bAllowInvert;
    return TrackHandle(hit, pWnd, point, pWndClipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, POINT point, BOOL bAllowInvert)
{
    if (!pWnd || !pWnd->m_hWnd)
        return FALSE;
    m_bAllowInvert = bAllowInvert;
    // Starts from an empty rectangle at the pointer, dragged by its bottom right corner. The
    // former m_rect is not kept, so a cancelled drag leaves this empty one.
    m_rect = RECT { point.x, point.y, point.x, point.y };
    if (!TrackHandle(hitBottomRight, pWnd, point, nullptr))
        return FALSE;
    Normalize(m_rect);
    // A click without a drag, or a drag along one axis only, leaves no area and gives FALSE.
    return m_rect.right > m_rect.left && m_rect.bottom > m_rect.top;
}

BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, POINT point, CWnd* pWndClipTo)
{
    const RECT saved = m_rect;
    // Which edges follow the pointer: left, top, right, bottom.
    static const bool kMoves[9][4]
        = { { 1, 1, 0, 0 }, { 0, 1, 1, 0 }, { 0, 0, 1, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 0 },
              { 0, 0, 1, 0 }, { 0, 0, 0, 1 }, { 1, 0, 0, 0 }, { 1, 1, 1, 1 } };
    RECT start = m_rect;
    if (!m_bAllowInvert || nHandle == hitMiddle)
        Normalize(start);
    const bool* moves = kMoves[nHandle];
    RECT clip {};
    if (pWndClipTo) {
        pWndClipTo->GetClientRect(&clip);
        // The clip rectangle goes through screen coordinates into those of pWnd, which the mouse
        // messages use.
        if (pWndClipTo != pWnd) {
            pWndClipTo->ClientToScreen(&clip);
            pWnd->ScreenToClient(&clip);
        }
    }
    HWND hwnd = pWnd->m_hWnd;
    HDC hdc = GetDC(hwnd);
    RECT shown {};
    bool drawn = false;
    // Erases the frame last drawn, then draws the new one; null just erases. The copy in shown is
    // needed because m_rect has already changed by then.
    auto show = [&](const RECT* r) {
        if (drawn)
            DrawTrackerRect(&shown, pWndClipTo, hdc, pWnd);
        drawn = r != nullptr;
        if (r) {
            shown = *r;
            DrawTrackerRect(&shown, pWndClipTo, hdc, pWnd);
        }
    };
    auto follow = [&](POINT p) {
        const LONG dx = p.x - point.x;
        const LONG dy = p.y - point.y;
        // Each step is worked out from the start rectangle and the whole pointer offset, so limits
        // applied in one step do not build up in the next.
        RECT next = start;
        if (moves[0])
            next.left += dx;
        if (moves[1])
            next.top += dy;
        if (moves[2])
            next.right += dx;
        if (moves[3])
            next.bottom += dy;
        // With left at 10 and a minimum of 20, pulling the right edge to 15 gives 30. When
        // inverting is allowed and the edge has crossed to 5, the minimum is not applied.
        if (nHandle != hitMiddle) {
            // The minimum size, kept on the side the pointer moves.
            if (moves[2] && next.right - next.left < m_sizeMin.cx
                && (!m_bAllowInvert || next.right >= next.left))
                next.right = next.left + m_sizeMin.cx;
            if (moves[0] && next.right - next.left < m_sizeMin.cx
                && (!m_bAllowInvert || next.right >= next.left))
                next.left = next.right - m_sizeMin.cx;
            if (moves[3] && next.bottom - next.top < m_sizeMin.cy
                && (!m_bAllowInvert || next.bottom >= next.top))
                next.bottom = next.top + m_sizeMin.cy;
            if (moves[1] && next.bottom - next.top < m_sizeMin.cy
                && (!m_bAllowInvert || next.bottom >= next.top))
                next.top = next.bottom - m_sizeMin.cy;
        }
        if (pWndClipTo) {
            if (nHandle == hitMiddle) {
                const LONG w = next.right - next.left;
                const LONG h = next.bottom - next.top;
                // Moving keeps the size: in a clip from 0 to 100, a width of 30 at 90 is put back
                // to 70. The max keeps the upper bound from falling below the lower one, so a
                // rectangle wider than the clip stays at its left edge.
                next.left = std::clamp(next.left, clip.left, std::max(clip.left, clip.right - w));
                next.top = std::clamp(next.top, clip.top, std::max(clip.top, clip.bottom - h));
                next.right = next.left + w;
                next.bottom = next.top + h;
            } else {
                next.left = std::clamp(next.left, clip.left, clip.right);
                next.right = std::clamp(next.right, clip.left, clip.right);
                next.top = std::clamp(next.top, clip.top, clip.bottom);
                next.bottom = std::clamp(next.bottom, clip.top, clip.bottom);
            }
        }
        AdjustRect(nHandle, &next);
        const RECT old = m_rect;
        m_rect = next;
        // An unchanged rectangle is skipped, which avoids needless redrawing and calls to
        // OnChangedRect.
        if (std::memcmp(&old, &next, sizeof next) != 0) {
            show(&m_rect);
            OnChangedRect(old);
        }
    };

    const bool headless = std::strcmp(glimmora::user::DisplayName(), "headless") == 0;
    // Capture keeps mouse messages coming while the pointer is outside the window; losing it ends
    // the loop as a cancel.
    SetCapture(hwnd);
    BOOL accepted = FALSE;
    for (;;) {
        MSG msg {};
        // On the headless display nobody holds the button: what is queued is the whole drag.
        if (headless && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            accepted = TRUE;
            break;
        }
        if (GetCapture() != hwnd)
            break; // capture taken away: cancelled
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // WM_QUIT is posted again so that the outer message loop sees it too; the drag counts
            // as cancelled.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
            // The casts keep the sign: with capture the pointer can be left of or above the
            // window, and 0xFFFB must read as -5, not 65531. The button-up point is followed as
            // well, before the drag is accepted.
            follow(POINT {
                static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)) });
            if (msg.message == WM_LBUTTONUP) {
                accepted = TRUE;
                break;
            }
            continue;
        }
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN)
            break;
        // Other messages still reach their windows, so painting goes on during the drag.
        DispatchMessage(&msg);
    }
    // The last frame is erased while the device context is still held, whether the drag was
    // accepted or not.
    show(nullptr);
    ReleaseDC(hwnd, hdc);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!accepted) {
        m_rect = saved;
        return FALSE;
    }
    if (!m_bAllowInvert)
        Normalize(m_rect);
    return TRUE;
}
