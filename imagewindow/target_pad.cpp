// imagewindow/target_pad.cpp
//
// The targeting pad: its window beside the view, the picture and the view's rectangle painted
// into it, and the drag of the rectangle that scrolls the view.
#include "imagewindow/target_pad.h"

#include "core/dialogs/dialog_functions.h"
#include "core/picture_frame.h"
#include "imagefile/bitmap_helpers.h"
#include "imagewindow/image_view.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>

namespace {

// Shows a small copy of the view's displayed picture with a rectangle over the visible part, and
// turns a drag of that rectangle into scrolling. MapViewRect scales view coordinates down to the
// pad, and DragTo scales the rectangle's corner back up. Outside a drag the rectangle is computed
// afresh from the view; while m_tracking is set, m_dragRect replaces it. Show with track places
// the window under the pointer and goes straight into BeginDrag, after which EndDrag closes the
// window or puts it back.
constexpr char kPadClass[] = "CorvaTargetWnd";
constexpr int kPadSide = 100;
constexpr DWORD kPadStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPadExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE;

LRESULT CALLBACK PadClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

SIZE ClientSize(HWND hWnd)
{
    RECT r {};
    ::GetClientRect(hWnd, &r);
    return SIZE { r.right - r.left, r.bottom - r.top };
}

} // namespace

CTargetWnd::CTargetWnd(CImageView* view)
    : m_view(view)
{
}

CTargetWnd::~CTargetWnd()
{
    // After ForgetView the pointer is null, so a pad that outlives its view does not call into it.
    if (m_view)
        m_view->ForgetTargetPad(this);
}

void CTargetWnd::PostNcDestroy()
{
    // The object frees itself along with its window, so a pad that gets a window must come from
    // new, and no member may be touched after this.
    delete this;
}

RECT CTargetWnd::MapViewRect(SIZE zoomed, SIZE pad, POINT scroll, SIZE client)
{
    // Guards the divisions below. Worked example: zoomed 800 x 600, pad 100 x 75, scroll (200,
    // 150) and client 400 x 300 give (25, 19) - (75, 56), as MulDiv rounds 18.75 up and 56.25
    // down.
    if (zoomed.cx <= 0 || zoomed.cy <= 0)
        return RECT {};
    return RECT { MulDiv(scroll.x, pad.cx, zoomed.cx), MulDiv(scroll.y, pad.cy, zoomed.cy),
        MulDiv(scroll.x + client.cx, pad.cx, zoomed.cx),
        MulDiv(scroll.y + client.cy, pad.cy, zoomed.cy) };
}

RECT CTargetWnd::GetViewRect() const
{
    if (!m_hWnd || !m_view)
        return RECT {};
    return MapViewRect(m_view->GetZoomedSize(), ClientSize(m_hWnd), m_view->GetScrollPosition(),
        ClientSize(m_view->m_hWnd));
}

BOOL CTargetWnd::Show(BOOL track)
{
    if (!RegisterWndClass(kPadClass, nullptr, PadClassProc) || !m_view)
        return FALSE;
    // Set again only after a successful creation for a drag, so that EndDrag returns an already
    // open pad to its place instead of closing it.
    m_madeForDrag = FALSE;
    if (!m_hWnd) {
        const KitBitmapPtr picture = m_view->CopyDisplayBitmap();
        const LONG w = picture ? picture->Width : kPadSide;
        const LONG h = picture ? picture->Height : kPadSide;
        const RECT box { 0, 0, kPadSide, kPadSide };
        RECT client {};
        FitRectToFrame(&client, &box, w, h, 0);
        RECT window = client;
        // The outer rectangle may start at negative coordinates, which the offset below subtracts
        // out. With window (-5, -25, 105, 80) and a view ending at (800, 600), the shift is (807,
        // 520): the pad starts 2 pixels right of the view, with bottoms level at 600.
        AdjustWindowRectEx(&window, kPadStyle, FALSE, kPadExStyle);
        RECT viewRect {};
        ::GetWindowRect(m_view->m_hWnd, &viewRect);
        OffsetRect(&window, viewRect.right + 2 - window.left, viewRect.bottom - window.bottom);
        FitRectToWorkArea(&window, FALSE);
        if (!CreateEx(kPadExStyle, kPadClass, "Targeting pad", kPadStyle, window.left, window.top,
                window.right - window.left, window.bottom - window.top, m_view->m_hWnd, nullptr,
                nullptr))
            return FALSE;
        m_madeForDrag = track;
    }
    ::GetWindowRect(m_hWnd, &m_placeBefore);
    // The place is recorded before the move below, since EndDrag restores it.
    m_popped = track;
    if (track) {
        // The middle of the view's rectangle under the pointer.
        POINT cursor {};
        ::GetCursorPos(&cursor);
        // The rectangle is in client coordinates, so its middle is converted to the screen before
        // the window is shifted by pointer minus middle. Window left 802, middle 850 and pointer
        // 500 give a new left of 452.
        const RECT r = GetViewRect();
        POINT middle { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        ::ClientToScreen(m_hWnd, &middle);
        ::SetWindowPos(m_hWnd, nullptr, m_placeBefore.left + cursor.x - middle.x,
            m_placeBefore.top + cursor.y - middle.y, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(m_hWnd, track ? SW_SHOW : SW_SHOWNA);
    ::UpdateWindow(m_hWnd);
    // The pointer is read again relative to the moved window. If it misses the rectangle, for
    // instance because that is empty, BeginDrag ends the pop-up at once and Show still returns
    // TRUE.
    if (track) {
        POINT cursor {};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(m_hWnd, &cursor);
        BeginDrag(cursor);
    }
    return TRUE;
}

void CTargetWnd::Refresh()
{
    // During a drag DragTo does its own repainting, so a change the view reports meanwhile is
    // ignored here.
    if (m_hWnd && !m_tracking)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTargetWnd::Paint()
{
    PAINTSTRUCT ps {};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    KitBitmapPtr picture = m_view ? m_view->CopyDisplayBitmap() : nullptr;
    RECT shown {};
    if (picture) {
        FitRectToFrame(&shown, &client, picture->Width, picture->Height, FIT_HCENTER | FIT_VCENTER);
        KitPaintDC(dc, picture.Get(), nullptr, nullptr, &shown, nullptr, SRCCOPY);
        picture.Reset();
        // System colour brushes belong to the system: this one is deselected afterwards but not
        // deleted.
        HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
        FillRectFrame(dc, &client, &shown);
        SelectObject(dc, old);
    } else {
        ::FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    // A drag draws its own rectangle, so rounding in the scroll position cannot make it jump under
    // the pointer.
    const RECT r = m_tracking ? m_dragRect : GetViewRect();
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // XOR with yellow inverts red and green: black turns yellow and white turns blue. The picture
    // is painted first each time, so an earlier outline is not cancelled out.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    // Rectangle leaves out the right and bottom edges, hence the extra pixel.
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ::EndPaint(m_hWnd, &ps);
}

void CTargetWnd::BeginDrag(POINT point)
{
    const RECT r = GetViewRect();
    // A press beside the rectangle is ignored in a lasting pad, but a pop-up has no other use and
    // ends.
    if (!PtInRect(&r, point)) {
        if (m_popped)
            EndDrag();
        return;
    }
    m_tracking = TRUE;
    m_dragRect = r;
    m_grip = POINT { point.x - r.left, point.y - r.top };
    ::SetCapture(m_hWnd);
}

void CTargetWnd::DragTo(POINT point)
{
    if (!m_tracking || !m_view)
        return;
    // The rectangle stays inside the pad.
    const SIZE pad = ClientSize(m_hWnd);
    const LONG w = m_dragRect.right - m_dragRect.left;
    const LONG h = m_dragRect.bottom - m_dragRect.top;
    // The inner max keeps the upper bound from going below 0, which clamp requires. In a pad 100
    // wide, a rectangle 50 wide may start at 0..50, and one 120 wide stays at 0.
    const LONG left = std::clamp<LONG>(point.x - m_grip.x, 0, std::max<LONG>(pad.cx - w, 0));
    const LONG top = std::clamp<LONG>(point.y - m_grip.y, 0, std::max<LONG>(pad.cy - h, 0));
    if (left == m_dragRect.left && top == m_dragRect.top)
        return;
    m_dragRect = RECT { left, top, left + w, top + h };
    if (pad.cx > 0 && pad.cy > 0) {
        // The inverse of MapViewRect: left 25 in a pad 100 wide scrolls a picture 800 wide to 200,
        // so one pad pixel moves the view by 8.
        const SIZE zoomed = m_view->GetZoomedSize();
        m_view->ScrollViewTo(
            POINT { MulDiv(left, zoomed.cx, pad.cx), MulDiv(top, zoomed.cy, pad.cy) });
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CTargetWnd::EndDrag()
{
    const BOOL wasTracking = m_tracking;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
    // once and its handler would otherwise enter EndDrag again.
    m_tracking = FALSE;
    if (wasTracking && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_popped) {
        m_popped = FALSE;
        // The close is posted, not sent, so the window and this object survive until the running
        // handler or Show has returned.
        if (m_madeForDrag) {
            ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
            return;
        }
        ::SetWindowPos(m_hWnd, nullptr, m_placeBefore.left, m_placeBefore.top, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CTargetWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers the client area
    case WM_LBUTTONDOWN:
        // The signed macros matter: with the mouse captured, coordinates left of or above the pad
        // are negative.
        BeginDrag(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_MOUSEMOVE:
        DragTo(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (m_tracking)
            EndDrag();
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the drag too, as no button-up would arrive
        // here.
        if (m_tracking && reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndDrag();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && !m_tracking) {
            POINT p {};
            ::GetCursorPos(&p);
            ::ScreenToClient(m_hWnd, &p);
            const RECT r = GetViewRect();
            ::SetCursor(::LoadCursor(nullptr, PtInRect(&r, p) ? IDC_SIZEALL : IDC_ARROW));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
