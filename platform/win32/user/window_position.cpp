// platform/win32/user/window_position.cpp
//
// Show states, rectangles, moving and sizing with their messages, Z order, placement and
// coordinate mapping. The client area is the window less the insets of its frame
// (nonclient.cpp).
#include "platform/win32/user/foreign_window.h"
#include "platform/win32/user/internal/foreign.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace glimmora::user {

void EnsureSurfaceLocked(Window& root)
{
    int width = std::max<int>(root.rect.right - root.rect.left, 1);
    int height = std::max<int>(root.rect.bottom - root.rect.top, 1);
    if (!root.surface) {
        root.surface = std::make_shared<display::Surface>(width, height);
        return;
    }
    {
        auto lock = root.surface->Lock();
        root.surface->Resize(width, height);
    }
    if (root.base) {
        auto lock = root.base->Lock();
        root.base->Resize(width, height);
    }
}

namespace {

void MoveInZOrder(std::vector<HWND>& list, HWND h, HWND after)
{
    auto it = std::find(list.begin(), list.end(), h);
    if (it == list.end())
        return;
    list.erase(it);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        list.insert(list.begin(), h);
    } else if (after == HWND_BOTTOM) {
        list.push_back(h);
    } else {
        auto pos = std::find(list.begin(), list.end(), after);
        list.insert(pos == list.end() ? list.end() : pos + 1, h);
    }
}

// Keeps top-most windows above the others in the top-level list.
void SortTopMostLocked()
{
    std::stable_partition(UserState().topLevel.begin(), UserState().topLevel.end(), [](HWND h) {
        auto w = FindLocked(h);
        return w && (w->exStyle & WS_EX_TOPMOST);
    });
}

// The display's show-state bits of a top-level window. A window without a frame that covers
// its whole monitor is a full-screen one (slideshows go full screen that way).
unsigned ShowStateLocked(const Window& w, bool framed)
{
    unsigned state = 0;
    if (w.style & WS_MINIMIZE)
        state |= display::kStateMinimized;
    // A window minimised from maximised is both, as the window manager keeps it.
    if ((w.style & WS_MAXIMIZE)
        || ((w.style & WS_MINIMIZE) && (w.placementFlags & WPF_RESTORETOMAXIMIZED)))
        state |= display::kStateMaximized;
    if (w.exStyle & WS_EX_TOPMOST)
        state |= display::kStateTopMost;
    // An owned window shown while its owner is disabled is a modal dialog (or message box)
    // of that owner: the window manager keeps it over the owner and hands it the focus.
    if (w.owner) {
        auto owner = FindLocked(w.owner);
        if (owner && !IsEnabledLocked(*owner))
            state |= display::kStateModal;
    }
    if (!framed && !(w.style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        display::Monitor m = MonitorOfRect(w.rect);
        if (w.rect.left <= m.left && w.rect.top <= m.top && w.rect.right >= m.right
            && w.rect.bottom >= m.bottom)
            state |= display::kStateFullScreen;
    }
    return state;
}

void AnnounceLocked(Window& w)
{
    if (w.parent || w.messageOnly)
        return;
    // A shown window has its surface from the start: the display takes its size from it.
    if (IsVisibleLocked(w))
        EnsureSurfaceLocked(w);
    // Windows of the platform's kind with a caption get the window manager's frame; popups
    // without one (menus, tips, full-screen shows) draw all of themselves.
    bool framed = !(w.style & WS_POPUP) || (w.style & WS_CAPTION) == WS_CAPTION;
    // A dialog's frame has no sizing border nor minimise and maximise buttons unless its
    // style asks for them.
    unsigned frame = 0;
    if (w.style & WS_THICKFRAME)
        frame |= display::kFrameResize;
    if (w.style & WS_MINIMIZEBOX)
        frame |= display::kFrameMinimize;
    if (w.style & WS_MAXIMIZEBOX)
        frame |= display::kFrameMaximize;
    if (w.style & WS_SYSMENU)
        frame |= display::kFrameClose;
    display::CurrentDisplay().WindowKind(
        HandleToDword(w.hwnd), framed, frame, w.owner ? HandleToDword(w.owner) : 0);
    // Pop-up menus and drop-down lists (tool windows without a frame) float over the rest and
    // leave the focus where it is.
    display::CurrentDisplay().WindowFloats(
        HandleToDword(w.hwnd), !framed && (w.exStyle & WS_EX_TOOLWINDOW));
    // A window shown minimised or maximised from the start (placed before it was shown) is
    // restored to its normal place, which its rectangle does not give.
    if (w.style & (WS_MINIMIZE | WS_MAXIMIZE))
        display::CurrentDisplay().WindowNormalPlace(
            HandleToDword(w.hwnd), w.normal.left, w.normal.top, w.normal.right, w.normal.bottom);
    display::CurrentDisplay().WindowState(HandleToDword(w.hwnd), ShowStateLocked(w, framed));
    display::CurrentDisplay().WindowShown(
        HandleToDword(w.hwnd), w.surface, w.rect.left, w.rect.top, IsVisibleLocked(w));
}

} // namespace

BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS pos { hwnd, after, x, y, cx, cy, flags };
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hwnd);
        if (!w)
            return FALSE;
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->rect.right - w->rect.left;
            pos.cy = w->rect.bottom - w->rect.top;
        }
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool moved = false;
    bool sized = false;
    bool shown = false;
    bool hidden = false;
    HWND layerRoot = nullptr; // a layered child's: what it covered and covers is composed
    RECT layerBefore {};
    RECT layerAfter {};
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return FALSE;
        LayerPlaceLocked(w, &layerRoot, &layerBefore);
        pos.cx = std::max(pos.cx, 0);
        pos.cy = std::max(pos.cy, 0);
        RECT old = w->rect;
        bool wasVisible = IsVisibleLocked(*w);
        RECT next { pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy };
        moved = next.left != old.left || next.top != old.top;
        sized = (next.right - next.left) != (old.right - old.left)
            || (next.bottom - next.top) != (old.bottom - old.top);
        w->rect = next;
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            w->normal = next;
        if (pos.flags & SWP_SHOWWINDOW) {
            shown = !(w->style & WS_VISIBLE);
            w->style |= WS_VISIBLE;
        }
        if (pos.flags & SWP_HIDEWINDOW) {
            hidden = (w->style & WS_VISIBLE) != 0;
            w->style &= ~WS_VISIBLE;
        }
        if (!(pos.flags & SWP_NOZORDER)) {
            if (pos.hwndInsertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            if (w->parent) {
                if (auto parent = FindLocked(w->parent))
                    MoveInZOrder(parent->children, hwnd, pos.hwndInsertAfter);
            } else {
                MoveInZOrder(UserState().topLevel, hwnd, pos.hwndInsertAfter);
                SortTopMostLocked();
            }
        }
        if (!w->parent && w->surface && sized)
            EnsureSurfaceLocked(*w);
        if (w->parent && sized)
            ResizeLayerLocked(*w);
        if (layerRoot)
            LayerPlaceLocked(w, &layerRoot, &layerAfter);
        bool visible = IsVisibleLocked(*w);
        if (!(pos.flags & SWP_NOREDRAW) && (visible && (moved || sized || shown)))
            InvalidateLocked(*w, nullptr, true);
        if (w->parent && (wasVisible && (moved || sized || hidden))) {
            // What the window covered shows its parent again.
            if (auto parent = FindLocked(w->parent))
                InvalidateLocked(*parent, &old, true);
        }
        AnnounceLocked(*w);
    }
    if (layerRoot && (moved || sized || shown || hidden)) {
        LayerAreaChanged(layerRoot, layerBefore);
        LayerAreaChanged(layerRoot, layerAfter);
    }
    if (sized || (pos.flags & SWP_FRAMECHANGED))
        RecalcNonClient(hwnd);
    if (shown)
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (hidden)
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    pos.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

} // namespace glimmora::user

using namespace glimmora::user;

namespace {

// The work area of the monitor the window is on (most of it, or nearest), where it maximises.
RECT WorkArea(HWND hWnd)
{
    RECT r {};
    GetWindowRect(hWnd, &r);
    glimmora::display::Monitor m = MonitorOfRect(r);
    return RECT { m.workLeft, m.workTop, m.workRight, m.workBottom };
}

// A window coming back from minimised gets WM_SIZE with its size even where its rectangle
// stayed the same (minimised windows keep their place here), as owners lay out again on it.
void ResizedFromMinimized(HWND hWnd, WPARAM kind, const RECT& asked)
{
    RECT now {};
    GetWindowRect(hWnd, &now);
    if (now.right - now.left != asked.right - asked.left
        || now.bottom - now.top != asked.bottom - asked.top)
        return; // sized: SetWindowPos sent it
    RECT client {};
    GetClientRect(hWnd, &client);
    SendMessage(hWnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
}

// Changes the minimised and maximised bits; sends WM_SIZE itself for minimising.
BOOL ApplyShow(HWND hWnd, int nCmdShow)
{
    bool wasVisible = false;
    DWORD style = 0;
    RECT normal {};
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        style = w->style;
        normal = w->normal;
    }
    auto setStyle = [&](DWORD set, DWORD clear) {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd)) {
            w->style = (w->style & ~clear) | set;
            AnnounceLocked(*w);
        }
    };
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    switch (nCmdShow) {
    case SW_HIDE:
        if (wasVisible)
            SetWindowPosImpl(
                hWnd, nullptr, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
        bool wasMinimized = (style & WS_MINIMIZE) != 0;
        // Before the style, which the display is told with it.
        if (!wasMinimized) {
            auto lock = Lock();
            if (auto w = FindLocked(hWnd))
                w->placementFlags = (style & WS_MAXIMIZE) ? WPF_RESTORETOMAXIMIZED : 0;
        }
        setStyle(WS_MINIMIZE, WS_MAXIMIZE);
        if (nCmdShow != SW_MINIMIZE && nCmdShow != SW_FORCEMINIMIZE)
            SetWindowPosImpl(
                hWnd, nullptr, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        if (!wasMinimized)
            SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    }
    case SW_MAXIMIZE: {
        setStyle(WS_MAXIMIZE, WS_MINIMIZE);
        RECT area = WorkArea(hWnd);
        SetWindowPosImpl(hWnd, nullptr, area.left, area.top, area.right - area.left,
            area.bottom - area.top, keep | SWP_SHOWWINDOW);
        if (style & WS_MINIMIZE)
            ResizedFromMinimized(hWnd, SIZE_MAXIMIZED, area);
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: {
        bool toMax = false;
        if (nCmdShow == SW_RESTORE && (style & WS_MINIMIZE)) {
            auto lock = Lock();
            if (auto w = FindLocked(hWnd))
                toMax = (w->placementFlags & WPF_RESTORETOMAXIMIZED) != 0;
        }
        if (toMax)
            return ApplyShow(hWnd, SW_MAXIMIZE);
        setStyle(0, WS_MINIMIZE | WS_MAXIMIZE);
        SetWindowPosImpl(hWnd, nullptr, normal.left, normal.top, normal.right - normal.left,
            normal.bottom - normal.top, keep | SWP_SHOWWINDOW);
        if (style & WS_MINIMIZE)
            ResizedFromMinimized(hWnd, SIZE_RESTORED, normal);
        break;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        SetWindowPosImpl(
            hWnd, nullptr, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return wasVisible ? TRUE : FALSE;
}

} // namespace

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    BOOL wasVisible = ApplyShow(hWnd, nCmdShow);
    if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE
        && nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_MINIMIZE && IsWindow(hWnd)) {
        DWORD thread = GetWindowThreadProcessId(hWnd, nullptr);
        if (thread == GetCurrentThreadId() && !(GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD))
            SetActiveWindow(hWnd);
    }
    return wasVisible;
}

void glimmora::user::ShowStateFromDisplay(HWND root, unsigned state)
{
    const bool minimized = (state & display::kStateMinimized) != 0;
    const bool maximized = (state & display::kStateMaximized) != 0;
    WPARAM kind = SIZE_RESTORED;
    LPARAM size = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(root);
        if (!w || w->parent)
            return;
        DWORD next = minimized ? WS_MINIMIZE : maximized ? WS_MAXIMIZE : 0;
        if ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) == next)
            return;
        if (minimized && !(w->style & WS_MINIMIZE))
            w->placementFlags
                = (maximized || (w->style & WS_MAXIMIZE)) ? WPF_RESTORETOMAXIMIZED : 0;
        w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | next;
        // The display has this state already; telling it again changes nothing there.
        AnnounceLocked(*w);
        kind = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        if (!minimized) {
            SIZE client = ClientSizeLocked(*w);
            size = MAKELPARAM(client.cx, client.cy);
        }
    }
    // The place and size the window manager gives come as their own reports.
    SendMessage(root, WM_SIZE, kind, size);
}

BOOL ShowWindowAsync(HWND hWnd, int nCmdShow)
{
    const DWORD owner = GetWindowThreadProcessId(hWnd, nullptr);
    if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (owner == GetCurrentThreadId())
        return ShowWindow(hWnd, nCmdShow);
    // ShowWindow sends WM_SHOWWINDOW and WM_SIZE; to another thread's window that would wait
    // for a thread that may itself be waiting for the caller. The owner carries it out.
    return PostMessage(hWnd, kShowWindowAsyncMessage, static_cast<WPARAM>(nCmdShow), 0);
}

BOOL IsIconic(HWND hWnd)
{
    return (GetWindowLong(hWnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd)
{
    return (GetWindowLong(hWnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == kDesktop) {
        // The desktop window is the screen.
        *lpRect = RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
        return TRUE;
    }
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd)) {
            RECT r = w->rect;
            POINT offset { 0, 0 };
            if (w->parent) {
                if (auto parent = FindLocked(w->parent)) {
                    auto root = RootLocked(parent);
                    offset = OffsetInRootLocked(*parent);
                    offset.x += root->rect.left;
                    offset.y += root->rect.top;
                }
            }
            OffsetRect(&r, offset.x, offset.y);
            *lpRect = r;
            return TRUE;
        }
    }
    if (IsForeignHandle(hWnd)) {
        glimmora::display::ForeignWindow foreign;
        if (QueryForeignWindow(hWnd, &foreign)) {
            *lpRect = RECT { foreign.left, foreign.top, foreign.right, foreign.bottom };
            return TRUE;
        }
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info)) {
        *lpRect = info.rect;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd)) {
            SIZE size = ClientSizeLocked(*w);
            *lpRect = RECT { 0, 0, size.cx, size.cy };
            return TRUE;
        }
    }
    RECT r {};
    if (!GetWindowRect(hWnd, &r))
        return FALSE;
    *lpRect = RECT { 0, 0, r.right - r.left, r.bottom - r.top };
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    // Another program's window is placed by its window manager; it paints itself.
    if (IsForeignHandle(hWnd))
        return PlaceForeignWindow(hWnd, X, Y, nWidth, nHeight) ? TRUE : FALSE;
    return SetWindowPosImpl(hWnd, nullptr, X, Y, nWidth, nHeight,
        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    return SetWindowPosImpl(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    if (!lpwndpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = w->placementFlags;
    lpwndpl->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
        : (w->style & WS_MAXIMIZE)              ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = w->minPos;
    lpwndpl->ptMaxPosition = w->maxPos;
    lpwndpl->rcNormalPosition = w->normal;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl)
{
    if (!lpwndpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool visible = false;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        visible = (w->style & WS_VISIBLE) != 0;
        const RECT& r = lpwndpl->rcNormalPosition;
        w->normal = RECT { r.left, r.top, std::max(r.right, r.left), std::max(r.bottom, r.top) };
        w->placementFlags = lpwndpl->flags & WPF_RESTORETOMAXIMIZED;
        if (lpwndpl->flags & WPF_SETMINPOSITION)
            w->minPos = lpwndpl->ptMinPosition;
        w->maxPos = lpwndpl->ptMaxPosition;
    }
    UINT show = lpwndpl->showCmd;
    if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE) {
        ApplyShow(hWnd, SW_SHOWMINIMIZED);
    } else if (show == SW_SHOWMAXIMIZED) {
        ApplyShow(hWnd, SW_MAXIMIZE);
    } else if (show == SW_HIDE) {
        ApplyShow(hWnd, SW_RESTORE);
        ApplyShow(hWnd, SW_HIDE);
    } else {
        ApplyShow(hWnd, SW_RESTORE);
        if (!visible && show != SW_SHOWNORMAL && show != SW_RESTORE && show != SW_SHOW)
            ApplyShow(hWnd, SW_HIDE);
    }
    return TRUE;
}

namespace {

// The screen point of a window's client origin.
bool ClientOrigin(HWND hWnd, POINT* origin)
{
    RECT r;
    if (!GetWindowRect(hWnd, &r))
        return false;
    *origin = POINT { r.left, r.top };
    auto lock = Lock();
    if (auto w = FindLocked(hWnd)) {
        origin->x += w->nc.left;
        origin->y += w->nc.top;
    }
    return true;
}

} // namespace

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    POINT origin;
    if (!lpPoint || !ClientOrigin(hWnd, &origin))
        return FALSE;
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    POINT origin;
    if (!lpPoint || !ClientOrigin(hWnd, &origin))
        return FALSE;
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    // Points are in client coordinates on both sides, so the frames (caption, borders, menu
    // bar) are part of the move; the desktop's client origin is the screen's.
    POINT from {};
    POINT to {};
    if (hWndFrom && hWndFrom != GetDesktopWindow() && !ClientOrigin(hWndFrom, &from))
        return 0;
    if (hWndTo && hWndTo != GetDesktopWindow() && !ClientOrigin(hWndTo, &to))
        return 0;
    int dx = from.x - to.x;
    int dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    auto lock = Lock();
    auto w = FindLocked(hWndParent);
    if (!w)
        return nullptr;
    const SIZE size = ClientSizeLocked(*w);
    RECT client { 0, 0, size.cx, size.cy };
    if (!PtInRect(&client, Point))
        return nullptr;
    for (HWND c : w->children) {
        auto child = FindLocked(c);
        if (child && PtInRect(&child->rect, Point))
            return c;
    }
    return hWndParent;
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags)
{
    std::vector<HWND> children;
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return nullptr;
        const SIZE size = ClientSizeLocked(*w);
        RECT client { 0, 0, size.cx, size.cy };
        if (!PtInRect(&client, pt))
            return nullptr;
        for (HWND c : w->children) {
            auto child = FindLocked(c);
            if (!child || !PtInRect(&child->rect, pt))
                continue;
            if ((flags & CWP_SKIPINVISIBLE) && !IsVisibleLocked(*child))
                continue;
            if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED))
                continue;
            children.push_back(c);
        }
    }
    if (!(flags & CWP_SKIPTRANSPARENT))
        return children.empty() ? hwnd : children.front();
    POINT screen = pt;
    ClientToScreen(hwnd, &screen);
    for (HWND c : children)
        if (SendMessage(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) != HTTRANSPARENT)
            return c;
    return hwnd;
}

HWND glimmora::user::ChildUnderMouse(HWND parent, POINT p)
{
    std::vector<HWND> children;
    {
        auto lock = Lock();
        auto w = FindLocked(parent);
        if (!w)
            return nullptr;
        for (HWND c : w->children) {
            auto child = FindLocked(c);
            if (child && IsVisibleLocked(*child) && PtInRect(&child->rect, p))
                children.push_back(c);
        }
    }
    // Top first; a window of another thread is not asked (its answer would make this one wait).
    const DWORD self = GetCurrentThreadId();
    for (HWND c : children) {
        if (GetWindowThreadProcessId(c, nullptr) != self)
            return c;
        POINT screen = p;
        ClientToScreen(parent, &screen);
        if (SendMessage(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) != HTTRANSPARENT)
            return c;
    }
    return nullptr;
}

HWND WindowFromPoint(POINT Point)
{
    std::vector<HWND> tops;
    {
        auto lock = Lock();
        tops = UserState().topLevel;
    }
    for (HWND h : tops) {
        RECT r;
        if (!IsWindowVisible(h) || !GetWindowRect(h, &r) || !PtInRect(&r, Point))
            continue;
        HWND found = h;
        for (;;) {
            POINT p = Point;
            ScreenToClient(found, &p);
            HWND child = glimmora::user::ChildUnderMouse(found, p);
            if (!child)
                break;
            found = child;
        }
        return found;
    }
    return nullptr;
}

BOOL FlashWindowEx(PFLASHWINFO pfwi)
{
    if (!pfwi || !IsWindow(pfwi->hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Nothing to flash on the headless display; the answer is "was not active".
    return FALSE;
}

namespace glimmora::user {

bool ForeignWindowSize(unsigned long foreignId, int* width, int* height)
{
    return display::CurrentDisplay().ForeignWindowSize(foreignId, width, height);
}

bool ShowInsideForeignWindow(HWND hwnd, unsigned long foreignId)
{
    if (!IsWindow(hwnd) || GetParent(hwnd))
        return false;
    return display::CurrentDisplay().WindowInside(HandleToDword(hwnd), foreignId);
}

} // namespace glimmora::user
