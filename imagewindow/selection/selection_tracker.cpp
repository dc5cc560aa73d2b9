// imagewindow/selection/selection_tracker.cpp
//
// The selection tracker's geometry and XOR drawing, the hot-zone list's zones and its drag
// protocol with the owner window, and the plain-name check.
#include "imagewindow/selection/selection_tracker.h"

#include "core/registered_messages.h"

#include <algorithm>

namespace {

// Works out where a selection's handles lie, what a point hits and which rectangle a mouse drag
// gives, and runs the drag as a small state machine. The list asks the owner window for the zones'
// rectangles and stores their union in the tracker's m_rect, which hit tests, handle drawing and
// repaints read. A drag runs from BeginDrag through DragTo to EndDrag or CancelDrag. The feedback
// drawn last is erased by drawing it again at the same point, so m_current may move only after
// that. The finished rectangle goes to the owner as a message.
void Normalize(RECT& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

// Right and bottom are exclusive: { 10, 10, 50, 30 } holds (49, 29) but not (50, 30), and an empty
// rectangle holds no point.
bool Holds(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// ---- CSelectionTracker ------------------------------------------------------------------------

CSelectionTracker::CSelectionTracker()
{
    // Indexed by hit code, so the order must follow the kHit constants: opposite corners and
    // opposite edges share a cursor, and entry 8 (kHitInside) is the move cursor. These are shared
    // system cursors, so nothing has to destroy them.
    static const LPCSTR kCursorIds[10] = { IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW,
        IDC_SIZENS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL, IDC_SIZEALL };
    for (int i = 0; i < 10; ++i)
        m_cursors[i] = LoadCursor(nullptr, kCursorIds[i]);
}

// Finds the handle's centre first, then puts a square of m_handleSize around it. With m_rect { 10,
// 10, 50, 30 }, offset -1 and size 6, the top left centre is (11, 11) and its square { 8, 8, 14,
// 14 }; the bottom right centre is (50, 30) and its square { 47, 27, 53, 33 }.
void CSelectionTracker::GetHandleRect(int handle, RECT* out) const
{
    const RECT& r = m_rect;
    const int o = m_handleOffset;
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    POINT c {};
    switch (handle) {
    case kHitTopLeft:
        c = POINT { r.left - o, r.top - o };
        break;
    case kHitTopRight:
        c = POINT { r.right + 1 + o, r.top - o };
        break;
    case kHitBottomRight:
        c = POINT { r.right + 1 + o, r.bottom + 1 + o };
        break;
    case kHitBottomLeft:
        c = POINT { r.left - o, r.bottom + 1 + o };
        break;
    case kHitTop:
        c = POINT { r.left + w / 2, r.top - o };
        break;
    case kHitRight:
        c = POINT { r.right + 1 + o, r.top + h / 2 };
        break;
    case kHitBottom:
        c = POINT { r.left + w / 2, r.bottom + 1 + o };
        break;
    default:
        // Every code without a case of its own lands here, kHitLeft among them, so callers must
        // pass 0 to 7.
        c = POINT { r.left - o, r.top + h / 2 };
        break;
    }
    const int s = m_handleSize;
    *out = RECT { c.x - s / 2, c.y - s / 2, c.x - s / 2 + s, c.y - s / 2 + s };
}

int CSelectionTracker::HitTest(int x, int y) const
{
    // Handles go before the inside because they overlap the rectangle: by the default offset their
    // centres lie within it. Where the squares of a small zone overlap each other, the lower code
    // wins, so a corner beats an edge.
    for (int i = kHitTopLeft; i <= kHitLeft; ++i) {
        RECT handle {};
        GetHandleRect(i, &handle);
        if (Holds(handle, x, y))
            return i;
    }
    return Holds(m_rect, x, y) ? kHitInside : kHitNothing;
}

void CSelectionTracker::DrawHandles(HDC dc) const
{
    if (IsRectEmpty(&m_rect))
        return;
    // A white brush under R2_XORPEN inverts what is below, which is what lets a second call
    // restore it. The null pen leaves out the outline, and Rectangle then fills one pixel less
    // each way, so a handle of size 6 shows as 5 by 5.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    const int oldRop = SetROP2(dc, R2_XORPEN);
    for (int i = kHitTopLeft; i <= kHitLeft; ++i) {
        RECT handle {};
        GetHandleRect(i, &handle);
        Rectangle(dc, handle.left, handle.top, handle.right, handle.bottom);
    }
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// One side other than 0 is enough, so limits that start at the origin, such as { 0, 0, 100, 80 },
// count.
BOOL CSelectionTracker::HasLimits() const
{
    return m_limits.left || m_limits.top || m_limits.right || m_limits.bottom;
}

void CSelectionTracker::DrawDragFeedback(
    HDC dc, int startX, int startY, int curX, int curY, int hit, RECT* out) const
{
    const int dx = curX - startX;
    const int dy = curY - startY;
    RECT r = m_rect;
    // A move-only zone is shifted as a whole whichever handle was caught; otherwise the hit code
    // picks the sides that follow the mouse, and kHitInside falls to the default, a move.
    BOOL moved = m_moveOnly;
    if (!moved) {
        switch (hit) {
        case kHitNothing: // a new zone grows from a point
        case kHitBottomRight:
            r.right += dx;
            r.bottom += dy;
            break;
        case kHitTopLeft:
            r.left += dx;
            r.top += dy;
            break;
        case kHitTopRight:
            r.right += dx;
            r.top += dy;
            break;
        case kHitBottomLeft:
            r.left += dx;
            r.bottom += dy;
            break;
        case kHitTop:
            r.top += dy;
            break;
        case kHitRight:
            r.right += dx;
            break;
        case kHitBottom:
            r.bottom += dy;
            break;
        case kHitLeft:
            r.left += dx;
            break;
        default:
            moved = TRUE;
            break;
        }
    }
    if (moved)
        OffsetRect(&r, dx, dy);
    // A side dragged past its opposite turns the rectangle over. With left 10 and right 50,
    // pulling the right side by -45 gives right 5, and the swap makes it 5 to 10. The clamping and
    // drawing below rely on this order.
    Normalize(r);
    if (HasLimits()) {
        const RECT& l = m_limits;
        if (!moved) {
            // A resize cuts each side on its own, so the side that was not dragged stays put if it
            // was within the limits. The inner max keeps the upper bound from falling below the
            // lower one, which std::clamp does not allow.
            r.left = std::clamp(r.left, l.left, std::max(l.left, l.right));
            r.right = std::clamp(r.right, l.left, std::max(l.left, l.right));
            r.top = std::clamp(r.top, l.top, std::max(l.top, l.bottom));
            r.bottom = std::clamp(r.bottom, l.top, std::max(l.top, l.bottom));
        } else {
            // Cut to the limits' size first, then shifted back inside.
            r.right = r.left + std::min(r.right - r.left, l.right - l.left);
            // A move keeps its size where it fits. In limits 0 to 100, a zone moved to 80 to 120
            // keeps its width of 40 and is shifted by -20 to 60 to 100.
            r.bottom = r.top + std::min(r.bottom - r.top, l.bottom - l.top);
            if (r.left < l.left)
                OffsetRect(&r, l.left - r.left, 0);
            else if (r.right > l.right)
                OffsetRect(&r, l.right - r.right, 0);
            if (r.top < l.top)
                OffsetRect(&r, 0, l.top - r.top);
            else if (r.bottom > l.bottom)
                OffsetRect(&r, 0, l.bottom - r.bottom);
        }
    }
    // Handed out before the drawing checks, so a caller gets the rectangle even without a device
    // context or when it is empty.
    if (out)
        *out = r;
    if (!dc || IsRectEmpty(&r))
        return;
    if (m_shape != kFeedbackEllipse) {
        // DrawFocusRect draws in XOR by itself, so this branch needs no raster operation set and
        // the same call again erases it.
        DrawFocusRect(dc, &r);
        return;
    }
    // The ellipse has to set up the same erasable drawing by hand: white under XOR inverts, the
    // null brush leaves the inside alone, and the transparent background mode keeps the gaps
    // between the dots unpainted.
    HPEN pen = CreatePen(PS_DOT, 0, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int oldRop = SetROP2(dc, R2_XORPEN);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SetROP2(dc, oldRop);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // The pen may be deleted only once the old one is selected back into the device context.
    DeleteObject(pen);
}

BOOL CSelectionTracker::SetHitCursor(HWND window, UINT hitTestCode) const
{
    if (hitTestCode != HTCLIENT)
        return FALSE;
    POINT p {};
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    const int hit = HitTest(p.x, p.y);
    if (hit == kHitNothing)
        return FALSE;
    // A move-only zone shows the move cursor on its handles too, matching what DrawDragFeedback
    // does with them.
    SetCursor(m_cursors[m_moveOnly ? kHitInside : hit]);
    return TRUE;
}

// Works from the current m_rect, so a caller that changes the rectangle must call this before the
// change for the old handles and after it for the new ones. The extra pixel on each side gives the
// repaint a margin.
void CSelectionTracker::InvalidateHandles(HWND window) const
{
    for (int i = kHitTopLeft; i <= kHitLeft; ++i) {
        RECT handle {};
        GetHandleRect(i, &handle);
        InflateRect(&handle, 1, 1);
        InvalidateRect(window, &handle, TRUE);
    }
}

void CSelectionTracker::SetLimits(const RECT* limits)
{
    m_limits = limits ? *limits : RECT {};
}

// ---- CHotZoneList -----------------------------------------------------------------------------

CHotZoneList::CHotZoneList()
    : CPtrList(10)
{
}

// The list holds plain pointers and owns the zones behind them, so each is deleted before the
// entries go.
CHotZoneList::~CHotZoneList()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        delete static_cast<Zone*>(GetNext(pos));
    RemoveAll();
}

POSITION CHotZoneList::AddZone(POSITION after, DWORD zoneId, DWORD flags)
{
    if (zoneId == static_cast<DWORD>(-1))
        return nullptr;
    Zone* zone = new Zone { zoneId, flags, FALSE };
    const POSITION pos = after ? InsertAfter(after, zone) : AddHead(zone);
    // A new zone starts unselected, so this only asks the owner again about the zones already
    // selected.
    RecalcSelectionRect(nullptr);
    return pos;
}

BOOL CHotZoneList::SelectZone(DWORD zoneId)
{
    Zone* found = nullptr;
    for (POSITION pos = GetHeadPosition(); pos && !found;) {
        Zone* zone = static_cast<Zone*>(GetNext(pos));
        if (zone->id == zoneId)
            found = zone;
    }
    if (!found || found->selected)
        return FALSE;
    // The owner is asked before anything changes, so a zone it does not know leaves the old
    // selection as it was. The rectangle filled in here is not used; RecalcSelectionRect asks for
    // it again.
    HotZoneQuery query { zoneId, {} };
    if (!m_owner
        || !::SendMessage(
            m_owner, WM_CORVA_HOTZONELIST, kHotZoneQueryRect, reinterpret_cast<LPARAM>(&query)))
        return FALSE;
    for (POSITION pos = GetHeadPosition(); pos;) {
        Zone* zone = static_cast<Zone*>(GetNext(pos));
        if (zone->selected) {
            zone->selected = FALSE;
            // m_rect still surrounds the old selection here, so this repaints the old handles; the
            // call after RecalcSelectionRect repaints the new ones.
            m_tracker.InvalidateHandles(m_owner);
        }
    }
    found->selected = TRUE;
    m_tracker.m_moveOnly = (found->flags & kZoneMoveOnly) ? TRUE : FALSE;
    RecalcSelectionRect(nullptr);
    m_tracker.InvalidateHandles(m_owner);
    return TRUE;
}

BOOL CHotZoneList::GetCurrentZone(DWORD* zoneId) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const Zone* zone = static_cast<const Zone*>(GetNext(pos));
        if (zone->selected) {
            if (zoneId)
                *zoneId = zone->id;
            return TRUE;
        }
    }
    return FALSE;
}

void CHotZoneList::RemoveAllZones()
{
    BOOL hadSelection = FALSE;
    for (POSITION pos = GetHeadPosition(); pos;) {
        Zone* zone = static_cast<Zone*>(GetNext(pos));
        hadSelection = hadSelection || zone->selected;
        delete zone;
    }
    RemoveAll();
    // The handles are invalidated while m_rect still says where they were; clearing it first would
    // leave them on the screen.
    if (hadSelection && m_owner && IsWindow(m_owner))
        m_tracker.InvalidateHandles(m_owner);
    m_tracker.m_rect = RECT {};
}

BOOL CHotZoneList::RecalcSelectionRect(RECT* out)
{
    RECT all {};
    for (POSITION pos = GetHeadPosition(); pos;) {
        const Zone* zone = static_cast<const Zone*>(GetNext(pos));
        if (!zone->selected || !m_owner)
            continue;
        HotZoneQuery query { zone->id, {} };
        // A zone the owner does not know adds nothing. UnionRect passes over empty rectangles, so
        // the zeroed start does not pull the union to the origin: { 10, 10, 20, 20 } and { 30, 5,
        // 40, 15 } give { 10, 5, 40, 20 }.
        if (::SendMessage(
                m_owner, WM_CORVA_HOTZONELIST, kHotZoneQueryRect, reinterpret_cast<LPARAM>(&query)))
            UnionRect(&all, &all, &query.rect);
    }
    m_tracker.m_rect = all;
    if (out)
        *out = all;
    return !IsRectEmpty(&all);
}

int CHotZoneList::HitTest(int x, int y) const
{
    return IsEmpty() ? kHitNothing : m_tracker.HitTest(x, y);
}

void CHotZoneList::DrawHandles(HDC dc) const
{
    if (!IsEmpty())
        m_tracker.DrawHandles(dc);
}

BOOL CHotZoneList::BeginDrag(int x, int y, int newShape)
{
    // The limits are asked for afresh at each press, so they hold for this drag; an owner that
    // gives none clears those of the last one.
    RECT limits {};
    if (m_owner
        && ::SendMessage(
            m_owner, WM_CORVA_HOTZONELIST, kHotZoneQueryLimits, reinterpret_cast<LPARAM>(&limits)))
        m_tracker.SetLimits(&limits);
    else
        m_tracker.SetLimits(nullptr);
    const int hit = HitTest(x, y);
    if (hit == kHitNothing) {
        RemoveAllZones();
        if (newShape == -1)
            return FALSE;
        // The new zone starts as a point at the press, after RemoveAllZones has cleared m_rect.
        // The hit code stays kHitNothing, which moves the right and bottom sides with the mouse.
        // m_moveOnly must be cleared, as a zone selected earlier may have set it and the point
        // would then only be shifted.
        m_tracker.m_rect = RECT { x, y, x, y };
        m_tracker.m_shape = newShape;
        m_tracker.m_moveOnly = FALSE;
    }
    if (m_owner)
        SetCapture(m_owner);
    m_active = TRUE;
    m_dragging = FALSE;
    m_hit = hit;
    m_current = m_start = POINT { x, y };
    return TRUE;
}

// Draws or erases the feedback, depending on whether it is already on the screen at m_current. The
// rectangle reaches out even when there is no owner to draw on.
void CHotZoneList::DrawFeedback(RECT* out)
{
    HDC dc = m_owner ? GetDC(m_owner) : nullptr;
    m_tracker.DrawDragFeedback(dc, m_start.x, m_start.y, m_current.x, m_current.y, m_hit, out);
    if (dc)
        ReleaseDC(m_owner, dc);
}

BOOL CHotZoneList::DragTo(int x, int y)
{
    if (!m_active)
        return FALSE;
    if (!m_dragging) {
        // With the tolerance of 2, a mouse 2 pixels away is still a click and 3 pixels on either
        // axis start the drag. Once started, coming back near the start does not turn it into a
        // click again.
        if (std::abs(x - m_start.x) <= m_tolerance && std::abs(y - m_start.y) <= m_tolerance)
            return TRUE;
        m_dragging = TRUE;
    } else {
        DrawFeedback(nullptr); // takes the last one away
    }
    m_current = POINT { x, y };
    DrawFeedback(nullptr);
    return TRUE;
}

BOOL CHotZoneList::EndDrag(int x, int y)
{
    if (!m_active)
        return FALSE;
    // Inactive before the capture goes: losing it calls back into CancelDrag.
    m_active = FALSE;
    const BOOL dragged = m_dragging;
    m_dragging = FALSE;
    RECT result {};
    // One call both erases the feedback and yields the result. It uses the point of the last
    // DragTo, not x and y, because another point would leave the drawn shape behind.
    if (dragged)
        DrawFeedback(&result);
    m_end = POINT { x, y };
    if (m_owner && GetCapture() == m_owner)
        ReleaseCapture();
    if (!dragged)
        return TRUE; // a click
    // Gives the zone at least the tolerance in each direction: 40 to 41 becomes 40 to 42, so a
    // flat drag does not send an empty rectangle.
    result.right = std::max(result.right, result.left + m_tolerance);
    result.bottom = std::max(result.bottom, result.top + m_tolerance);
    if (m_owner)
        ::SendMessage(
            m_owner, WM_CORVA_HOTZONELIST, kHotZoneResult, reinterpret_cast<LPARAM>(&result));
    return TRUE;
}

BOOL CHotZoneList::CancelDrag()
{
    if (!m_active)
        return FALSE;
    // Cleared first, so that a call coming back through the lost capture finds no active drag and
    // returns at once. The feedback is erased only if a drag had begun to draw it.
    m_active = FALSE;
    if (m_dragging)
        DrawFeedback(nullptr);
    m_dragging = FALSE;
    if (m_owner && GetCapture() == m_owner)
        ReleaseCapture();
    return TRUE;
}

BOOL CHotZoneList::OnSetCursor(UINT hitTestCode)
{
    if (!m_owner)
        return FALSE;
    POINT p {};
    GetCursorPos(&p);
    ScreenToClient(m_owner, &p);
    if (HitTest(p.x, p.y) == kHitNothing)
        return FALSE;
    return m_tracker.SetHitCursor(m_owner, hitTestCode);
}

// ---- names ------------------------------------------------------------------------------------

BOOL IsValidNameText(LPCTSTR text)
{
    if (!text)
        return TRUE;
    // Read as unsigned bytes and stopped at the first one not allowed: "Zone_1 a" passes, "a-b"
    // fails at the hyphen.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        // The C locale's letters and digits only: a byte above 127 is neither.
        const bool alnum
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && c != ' ' && c != '_')
            return FALSE;
    }
    return TRUE;
}
