// platform/win32/user/mouse_tracking.cpp
//
// TrackMouseEvent: the calling thread's one tracked window, the leave notice when a mouse
// message of another window is taken, and the hover notice from a thread timer restarted
// whenever the pointer moves out of the hover rectangle.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/mouse_input.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"

#include <cstdlib>

namespace {

constexpr DWORD kDefaultHoverMs = 400;
constexpr int kHoverSlop = 2; // half the hover rectangle's side, in pixels

// One record per thread holds both the request (hwnd, flags, hoverMs, timer, hoverAt) and what the
// last mouse message told (the last... fields). The second half is kept up to date even while
// nothing is tracked, since TrackMouseEvent judges by it whether the pointer is over the window.
struct Tracking {
    HWND hwnd = nullptr;
    DWORD flags = 0; // TME_HOVER | TME_LEAVE | TME_NONCLIENT still wanted
    DWORD hoverMs = kDefaultHoverMs;
    UINT_PTR timer = 0;
    POINT hoverAt {}; // where the hover time started, client coordinates
    HWND lastWindow = nullptr; // the window of the last mouse message taken
    bool lastNonClient = false;
    POINT lastPoint {}; // of the last mouse message taken
};

thread_local Tracking t_tracking;

// WM_NCMOUSEMOVE up to WM_NCXBUTTONDBLCLK.
bool IsNonClientMouse(UINT message)
{
    return message >= WM_NCMOUSEMOVE && message <= WM_NCMOUSEMOVE + 0x0Du;
}
bool IsClientMouse(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// Ends only the hover half of a request; a wanted TME_LEAVE and the tracked window stay.
void StopHover()
{
    if (t_tracking.timer)
        KillTimer(nullptr, t_tracking.timer);
    t_tracking.timer = 0;
    t_tracking.flags &= ~TME_HOVER;
}

// The timer would fire again, so StopHover ends it after one notice. What the notice needs is
// copied first, because StopHover clears TME_HOVER.
void HoverDue(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hwnd = t_tracking.hwnd;
    bool wanted = (t_tracking.flags & TME_HOVER) != 0;
    POINT at = t_tracking.hoverAt;
    bool nonClient = (t_tracking.flags & TME_NONCLIENT) != 0;
    StopHover();
    if (wanted && hwnd && IsWindow(hwnd))
        PostMessage(hwnd, nonClient ? WM_NCMOUSEHOVER : WM_MOUSEHOVER, 0, MAKELPARAM(at.x, at.y));
}

// With a null window SetTimer picks a new id, so a timer still running must be killed first or it
// would fire as well.
void StartHover()
{
    if (t_tracking.timer)
        KillTimer(nullptr, t_tracking.timer);
    t_tracking.timer = SetTimer(nullptr, 0, t_tracking.hoverMs, HoverDue);
}

// Posts the leave notice and drops the whole request, a pending hover included.
void Leave()
{
    HWND hwnd = t_tracking.hwnd;
    bool nonClient = (t_tracking.flags & TME_NONCLIENT) != 0;
    if (hwnd && IsWindow(hwnd))
        PostMessage(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    StopHover();
    t_tracking.flags = 0;
    t_tracking.hwnd = nullptr;
}

// Whether the pointer, as the last mouse message told, is over the part of hwnd tracked.
bool PointerOver(HWND hwnd, bool nonClient)
{
    return t_tracking.lastWindow == hwnd && t_tracking.lastNonClient == nonClient;
}

} // namespace

namespace glimmora::user {

void NoteMouseMessage(const MSG& msg)
{
    const bool nonClient = IsNonClientMouse(msg.message);
    if (!nonClient && !IsClientMouse(msg.message))
        return;
    t_tracking.lastWindow = msg.hwnd;
    t_tracking.lastNonClient = nonClient;
    // The casts to short keep the sign: a captured mouse left of the window gives 0xFFFB, which is
    // -5 and not 65531.
    t_tracking.lastPoint
        = POINT { static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)) };
    if (!t_tracking.hwnd || !t_tracking.flags)
        return;
    const bool trackedNonClient = (t_tracking.flags & TME_NONCLIENT) != 0;
    // Crossing between client area and frame of the same window counts as leaving, too.
    if (msg.hwnd != t_tracking.hwnd || nonClient != trackedNonClient) {
        if (t_tracking.flags & TME_LEAVE)
            Leave();
        else
            StopHover();
        return;
    }
    // Small movement does not restart the hover time: started at (50, 50), a move to (52, 49)
    // keeps the timer running, a move to (53, 50) starts it anew from there.
    if ((t_tracking.flags & TME_HOVER)
        && (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE)) {
        POINT p = t_tracking.lastPoint;
        if (std::abs(p.x - t_tracking.hoverAt.x) > kHoverSlop
            || std::abs(p.y - t_tracking.hoverAt.y) > kHoverSlop) {
            t_tracking.hoverAt = p;
            StartHover();
        }
    }
}

} // namespace glimmora::user

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack)
{
    if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TRACKMOUSEEVENT& e = *lpEventTrack;
    if (e.dwFlags & TME_QUERY) {
        e.hwndTrack = t_tracking.flags ? t_tracking.hwnd : nullptr;
        e.dwFlags = t_tracking.hwnd ? t_tracking.flags : 0;
        e.dwHoverTime = t_tracking.hoverMs;
        return TRUE;
    }
    // The record is per thread, so a window of another thread could not be followed from here.
    if (!IsWindow(e.hwndTrack)
        || GetWindowThreadProcessId(e.hwndTrack, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const DWORD wanted = e.dwFlags & (TME_HOVER | TME_LEAVE);
    const bool nonClient = (e.dwFlags & TME_NONCLIENT) != 0;
    // Takes back only the kinds named in dwFlags; the window is forgotten once neither is left.
    // Cancelling for a window that is not tracked changes nothing and still succeeds.
    if (e.dwFlags & TME_CANCEL) {
        if (t_tracking.hwnd == e.hwndTrack) {
            if (wanted & TME_HOVER)
                StopHover();
            t_tracking.flags &= ~wanted;
            if (!(t_tracking.flags & (TME_HOVER | TME_LEAVE)))
                t_tracking.hwnd = nullptr;
        }
        return TRUE;
    }
    // Judged by the last mouse message taken, not by the cursor's position, so before the first
    // one no window counts as under the pointer.
    if (!PointerOver(e.hwndTrack, nonClient)) {
        // Not over it now: the leave is due at once, and no hover can come.
        if (wanted & TME_LEAVE)
            PostMessage(e.hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    // A request for a new window replaces the old one, whose window gets no notice.
    if (t_tracking.hwnd != e.hwndTrack) {
        StopHover();
        t_tracking.flags = 0;
    }
    t_tracking.hwnd = e.hwndTrack;
    // Requests for the same window add up: TME_HOVER after TME_LEAVE leaves both wanted.
    // TME_NONCLIENT follows the latest request alone.
    t_tracking.flags
        = (t_tracking.flags & (TME_HOVER | TME_LEAVE)) | wanted | (nonClient ? TME_NONCLIENT : 0);
    t_tracking.hoverMs
        = (e.dwHoverTime == HOVER_DEFAULT || e.dwHoverTime == 0) ? kDefaultHoverMs : e.dwHoverTime;
    if (wanted & TME_HOVER) {
        t_tracking.hoverAt = t_tracking.lastPoint;
        StartHover();
    }
    return TRUE;
}

BOOL DragDetect(HWND hwnd, POINT pt)
{
    if (!IsWindow(hwnd))
        return FALSE;
    const int cx = GetSystemMetrics(SM_CXDRAG);
    const int cy = GetSystemMetrics(SM_CYDRAG);
    // PtInRect leaves out the right and bottom edges, hence the + 1: with cx 4 and pt.x 100, x
    // from 96 to 104 is still a click and 105 a drag.
    const RECT still { pt.x - cx, pt.y - cy, pt.x + cx + 1, pt.y + cy + 1 };
    HWND previous = SetCapture(hwnd);
    BOOL dragging = FALSE;
    for (;;) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Headless nobody can move the mouse any more: the press was a click.
            if (!glimmora::user::PersonSeesWindows())
                break;
            WaitMessage();
            continue;
        }
        // The quit message was taken out of the queue here, so it is posted again for the caller's
        // own loop.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN
            || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE))
            break;
        if (msg.message == WM_MOUSEMOVE) {
            // The point is relative to the window that got the message, while the square is in
            // screen coordinates.
            POINT at { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
            ClientToScreen(msg.hwnd, &at);
            if (!PtInRect(&still, at)) {
                dragging = TRUE;
                break;
            }
            continue;
        }
        // Other mouse messages are dropped, so no window acts on them before the drag is decided.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A message dispatched in the loop may have moved the capture elsewhere; then it is left
    // alone.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (previous && IsWindow(previous))
        SetCapture(previous);
    return dragging;
}
