// slideshow/presentation/present_pointer.cpp
//
// The mouse over the presentation (present_pointer.h): the pointer a slideshow hides and
// brings back, clicks that move on or go back, the drag of a picture larger than its pane,
// the zoom rectangle, the wheel, and the cursor each of them shows.
#include "slideshow/presentation/present_pointer.h"

#include "slideshow/presentation/present_frame.h"

#include "core/options.h"
#include "resources/corvan/cursor_pictures.h"

#include "platform/afx/rect_tracker.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A rubber band that never leaves its bounds (the picture on show) while it is drawn.
class CBoundedTracker : public CRectTracker {
public:
    explicit CBoundedTracker(const RECT& bounds)
        : CRectTracker(&bounds, dottedLine)
        , m_bounds(bounds)
    {
    }
    void AdjustRect(int handle, LPRECT rect) override
    {
        CRectTracker::AdjustRect(handle, rect);
        rect->left = std::clamp(rect->left, m_bounds.left, m_bounds.right);
        rect->right = std::clamp(rect->right, m_bounds.left, m_bounds.right);
        rect->top = std::clamp(rect->top, m_bounds.top, m_bounds.bottom);
        rect->bottom = std::clamp(rect->bottom, m_bounds.top, m_bounds.bottom);
    }

private:
    RECT m_bounds;
};

} // namespace

CPresentPointer::CPresentPointer(CPresentFrame& frame)
    : m_frame(frame)
{
}

CPresentPointer::~CPresentPointer() = default;

BOOL CPresentPointer::ControlHeld()
{
    return GetKeyState(VK_CONTROL) < 0;
}

CSlideShowPlayer& CPresentPointer::Player() const
{
    return m_frame.GetPlayer();
}

void CPresentPointer::OnLeftButtonDown(POINT point)
{
    if (Player().IsSlideshow()) {
        Player().GoNext();
        return;
    }
    const int index = m_frame.PaneFromPoint(point);
    // A click on an empty pane does nothing; else the pane becomes the current one.
    if (index < 0 || !Player().SetCurrentPane(index))
        return;
    const CPaneImage* pane = Player().GetCurrentPaneImage();
    const RECT cell = m_frame.GetPaneRect(index);
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (pane->Exceeds(client) && !ControlHeld()) {
        // A picture larger than its pane is dragged around; a click without a drag moves on.
        RemoveZoomTracker();
        m_panning = TRUE;
        m_panMoved = FALSE;
        m_panFrom = point;
        ::SetCapture(m_frame.m_hWnd);
        ::SetCursor(LibraryCursor(kCursorHand));
        return;
    }
    if (!pane->Exceeds(client) && TrackZoomRect(point, index))
        return;
    PlainClick();
}

const CRectTracker* CPresentPointer::GetZoomTracker()
{
    const CPaneImage* pane = Player().GetPane(m_zoomPane);
    if (m_zoomTracker && (!pane || pane->GetVersion() != m_zoomVersion || Player().IsStopped()))
        RemoveZoomTracker();
    return m_zoomTracker.get();
}

void CPresentPointer::RemoveZoomTracker()
{
    if (!m_zoomTracker)
        return;
    m_zoomTracker.reset();
    m_zoomPane = -1;
    const RECT show = m_frame.GetShowRect();
    ::InvalidateRect(m_frame.m_hWnd, &show, FALSE);
}

BOOL CPresentPointer::TrackZoomRect(POINT point, int index)
{
    CPaneImage* pane = Player().GetPane(index);
    const RECT cell = m_frame.GetPaneRect(index);
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    RECT image = pane ? pane->GetImageRect(client) : RECT {};
    OffsetRect(&image, cell.left, cell.top);
    IntersectRect(&image, &image, &cell);
    const CRectTracker* kept = GetZoomTracker();
    const BOOL existed = kept && m_zoomPane == index;
    const RECT before = existed ? kept->m_rect : RECT {};
    if (!PtInRect(&image, point)) {
        RemoveZoomTracker();
        return TRUE;
    }
    auto tracker = std::make_unique<CBoundedTracker>(image);
    if (tracker->TrackRubberBand(&m_frame, point, TRUE)) {
        // Drawn backwards or upwards, it is the same rectangle.
        RECT& drawn = tracker->m_rect;
        if (drawn.left > drawn.right)
            std::swap(drawn.left, drawn.right);
        if (drawn.top > drawn.bottom)
            std::swap(drawn.top, drawn.bottom);
        RemoveZoomTracker();
        m_zoomTracker = std::move(tracker);
        m_zoomPane = index;
        m_zoomVersion = pane->GetVersion();
        const RECT show = m_frame.GetShowRect();
        ::InvalidateRect(m_frame.m_hWnd, &show, FALSE);
        return TRUE;
    }
    // A click: the rectangle goes, and a click inside it zooms to it first.
    RemoveZoomTracker();
    if (!existed)
        return FALSE;
    if (PtInRect(&before, point)) {
        RECT inCell = before;
        OffsetRect(&inCell, -cell.left, -cell.top);
        pane->ZoomToRect(inCell, client);
        m_frame.RepaintCurrentPane();
    }
    return TRUE;
}

void CPresentPointer::PlainClick()
{
    // Where a double click closes the view, a click moves on only when no second click
    // follows it in the double-click time.
    if (g_FSCloseOnDblClk)
        ::SetTimer(m_frame.m_hWnd, kClickTimer, GetDoubleClickTime(), nullptr);
    else if (Player().GetPaneCount() == 1)
        Player().GoNext();
}

void CPresentPointer::PointerMoved(POINT screen, BOOL press, BOOL overSlides)
{
    const POINT last = Player().GetLastCursorPos();
    if (!press && screen.x == last.x && screen.y == last.y)
        return;
    Player().SetLastCursorPos(screen);
    Player().ShowMouseCursor(TRUE);
    if (overSlides)
        Player().TrackMouseHover(m_frame.m_hWnd);
}

BOOL CPresentPointer::OnSetCursor(HWND window, UINT hit, UINT mouseMessage)
{
    // The pad's band has no slides to rest over, but a mouse moved there is seen all the same.
    if (window != m_frame.m_hWnd && mouseMessage == WM_MOUSEMOVE) {
        POINT at {};
        ::GetCursorPos(&at);
        PointerMoved(at, FALSE, FALSE);
    }
    if (window != m_frame.m_hWnd || hit != HTCLIENT)
        return FALSE;
    if (m_panning) {
        ::SetCursor(LibraryCursor(kCursorHand));
        return TRUE;
    }
    if (const CRectTracker* tracker = GetZoomTracker()) {
        POINT at {};
        ::GetCursorPos(&at);
        ::ScreenToClient(m_frame.m_hWnd, &at);
        if (PtInRect(&tracker->m_rect, at)) {
            ::SetCursor(LibraryCursor(kCursorZoom));
            return TRUE;
        }
    }
    // While the pointer is gone no cursor is chosen for it.
    return Player().KeepsCursorHidden();
}

BOOL CPresentPointer::OnMouseMove(POINT point)
{
    if (!m_panning)
        return FALSE;
    CPaneImage* pane = Player().GetCurrentPaneImage();
    if (!pane)
        return TRUE;
    const RECT cell = m_frame.GetPaneRect(Player().GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    // The picture follows the cursor.
    if (pane->Scroll(m_panFrom.x - point.x, m_panFrom.y - point.y, client)) {
        m_panMoved = TRUE;
        m_frame.RepaintCurrentPane();
    }
    m_panFrom = point;
    return TRUE;
}

void CPresentPointer::OnLeftButtonUp()
{
    if (!m_panning)
        return;
    EndPanning();
    if (!m_panMoved)
        PlainClick();
}

void CPresentPointer::EndPanning()
{
    if (!m_panning)
        return;
    m_panning = FALSE;
    if (::GetCapture() == m_frame.m_hWnd)
        ::ReleaseCapture();
    // The hand goes with the button, not with the next move.
    ::SendMessage(m_frame.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_frame.m_hWnd),
        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void CPresentPointer::OnWheel(WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const WORD keys = LOWORD(wParam);
    CPaneImage* pane = Player().GetCurrentPaneImage();
    if (Player().IsSlideshow() || !pane || !pane->GetDisplayBitmap()) {
        Player().OnMouseWheel(delta);
        return;
    }
    const RECT cell = m_frame.GetPaneRect(Player().GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (keys & MK_CONTROL) {
        // Toward the user enlarges.
        pane->ZoomStep(delta < 0, client);
        m_frame.RepaintCurrentPane();
    } else if (keys & MK_SHIFT) {
        if (delta < 0)
            Player().NextScreen();
        else
            Player().PreviousScreen();
    } else if (pane->Exceeds(client)) {
        // A picture larger than its pane keeps the wheel: it scrolls.
        if (pane->Scroll(0, -delta, client))
            m_frame.RepaintCurrentPane();
    } else {
        Player().OnMouseWheel(delta);
    }
}
