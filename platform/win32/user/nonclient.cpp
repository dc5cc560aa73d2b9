// platform/win32/user/nonclient.cpp
//
// The frame of top-level windows drawn by the layer in the plain flat style: borders,
// caption with its buttons, menu bar and the window's own scroll bars. WM_NCCALCSIZE gives
// the client area inside them, WM_NCHITTEST names the part under a point, WM_NCPAINT draws
// them and the non-client button messages carry out what the caption buttons and scroll
// bars are for. Where the display frames a window itself (the X window manager) the layer
// leaves out the caption and borders, so a window never shows two captions.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace glimmora::user {

namespace {

// Whether the display puts a frame of its own around a top-level window of this style; the
// same test the display is told through WindowKind (window_position.cpp).
bool DisplayFrames(DWORD style)
{
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be compared; a plain
    // test would take a popup with only a border for one with a caption.
    bool framedKind = !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION;
    return framedKind && display::CurrentDisplay().FramesWindows();
}

// The parts of a frame, in window coordinates of a window width x height.
struct FrameLayout {
    // The thickness of each part in pixels; 0 means the part is absent, and its rectangle is then
    // empty so that no point falls inside it.
    int border = 0;
    int caption = 0;
    int menu = 0;
    int vscroll = 0;
    int hscroll = 0;
    RECT window {};
    RECT captionRect {};
    RECT menuRect {};
    RECT client {};
    RECT vscrollRect {};
    RECT hscrollRect {};
    RECT closeButton {};
    RECT maxButton {};
    RECT minButton {};
    RECT sysMenu {};
};

// The one place where the frame is measured: WM_NCCALCSIZE, hit testing, painting and
// AdjustWindowRectEx all go through it, so a part changed here moves in all of them together. A
// child gets no border, caption or menu, and scroll bars only with childBars; otherwise its client
// area is the whole window.
FrameLayout LayoutFor(
    DWORD style, bool child, bool hasMenu, int width, int height, bool childBars = false)
{
    FrameLayout f;
    f.window = RECT { 0, 0, width, height };
    if (child && childBars) {
        if (style & WS_VSCROLL)
            f.vscroll = GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            f.hscroll = GetSystemMetrics(SM_CYHSCROLL);
    } else if (!child) {
        bool own = !DisplayFrames(style);
        if (own) {
            // The widest frame wins: a window with a caption has the WS_DLGFRAME and WS_BORDER
            // bits set as well, so WS_THICKFRAME has to be tested first.
            if (style & WS_THICKFRAME)
                f.border = GetSystemMetrics(SM_CXFRAME);
            else if (style & WS_DLGFRAME)
                f.border = GetSystemMetrics(SM_CXDLGFRAME);
            else if (style & WS_BORDER)
                f.border = GetSystemMetrics(SM_CXBORDER);
            if ((style & WS_CAPTION) == WS_CAPTION)
                f.caption = GetSystemMetrics(SM_CYCAPTION);
        }
        // The menu bar is laid out even when the display frames the window, since only border and
        // caption are left to the display.
        if (hasMenu)
            f.menu = GetSystemMetrics(SM_CYMENU);
        if (style & WS_VSCROLL)
            f.vscroll = GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            f.hscroll = GetSystemMetrics(SM_CYHSCROLL);
    }
    const int b = f.border;
    f.captionRect = RECT { b, b, width - b, b + f.caption };
    f.menuRect = RECT { b, b + f.caption, width - b, b + f.caption + f.menu };
    // The lower limits keep the client area from turning inside out in a tiny window: with width 6
    // and border 4 the right edge would be 2, left of the left edge 4, and is held at 4, giving an
    // empty area.
    f.client = RECT { b, f.menuRect.bottom, std::max<int>(width - b - f.vscroll, b),
        std::max<int>(height - b - f.hscroll, f.menuRect.bottom) };
    f.vscrollRect
        = RECT { f.client.right, f.client.top, f.client.right + f.vscroll, f.client.bottom };
    f.hscrollRect
        = RECT { f.client.left, f.client.bottom, f.client.right, f.client.bottom + f.hscroll };
    if (f.caption) {
        // Buttons are squares with 2 pixels free above and below, placed from the right. In a
        // window 200 wide with border 4 and caption 20 the size is 16: close spans x 178 to 194,
        // maximise 160 to 176, minimise 142 to 158.
        const int size = f.caption - 4;
        RECT r { f.captionRect.right - 2 - size, f.captionRect.top + 2, f.captionRect.right - 2,
            f.captionRect.top + 2 + size };
        if (style & WS_SYSMENU) {
            f.closeButton = r;
            OffsetRect(&r, -(size + 2), 0);
            // r moves on only when a button takes its place, so without WS_MAXIMIZEBOX the
            // minimise button stands next to the close button.
            if (style & WS_MAXIMIZEBOX) {
                f.maxButton = r;
                OffsetRect(&r, -(size + 2), 0);
            }
            if (style & WS_MINIMIZEBOX)
                f.minButton = r;
            f.sysMenu = RECT { f.captionRect.left + 2, f.captionRect.top + 2,
                f.captionRect.left + 2 + size, f.captionRect.top + 2 + size };
        }
    }
    return f;
}

// A copy of what the frame code needs from a window, taken in one go under the lock. The code can
// then draw and send messages without holding it, but the copy does not follow later changes.
struct WindowFacts {
    DWORD style = 0;
    bool child = false;
    bool framed = false; // WM_NCCALCSIZE left some frame around the client area
    bool frameBars = false; // a child whose frame shows its scroll bars
    HMENU menu = nullptr;
    RECT rect {}; // on the screen
    bool active = false;
    std::string text;
    SCROLLINFO scroll[2] {};
    int menuHot = -1;
};

// Returns false, with facts untouched, when the window no longer exists.
bool FactsOf(HWND hwnd, WindowFacts* facts)
{
    auto lock = Lock();
    auto w = FindLocked(hwnd);
    if (!w)
        return false;
    facts->style = w->style;
    facts->child = w->parent != nullptr || (w->style & WS_CHILD);
    facts->framed = w->nc.left || w->nc.top || w->nc.right || w->nc.bottom;
    facts->frameBars = w->frameBars;
    facts->menu = w->menu;
    facts->rect = w->rect;
    // A child's rect is relative to its parent, so the parent's place in its root and the root's
    // place on the screen are added.
    if (w->parent) {
        if (auto parent = FindLocked(w->parent)) {
            const POINT offset = OffsetInRootLocked(*parent);
            const auto root = RootLocked(parent);
            OffsetRect(&facts->rect, offset.x + root->rect.left, offset.y + root->rect.top);
        }
    }
    // The queue may be gone already; the window then counts as inactive.
    if (auto q = w->queue.lock())
        facts->active = q->active == hwnd;
    facts->text = w->text;
    facts->scroll[0] = w->scroll[0];
    facts->scroll[1] = w->scroll[1];
    facts->menuHot = w->menuHot;
    return true;
}

FrameLayout LayoutOf(const WindowFacts& facts)
{
    // A menu handle may outlive its menu, so IsMenu decides whether there is a bar.
    return LayoutFor(facts.style, facts.child, facts.menu && IsMenu(facts.menu),
        facts.rect.right - facts.rect.left, facts.rect.bottom - facts.rect.top, facts.frameBars);
}

// Whether the layer draws and answers for the window's frame: every top-level window's, and a
// child's whose frame shows its scroll bars.
bool LayerFrames(const WindowFacts& facts)
{
    return facts.framed && (!facts.child || facts.frameBars);
}

// Left and top edges belong to the rectangle, right and bottom do not, so neighbouring parts never
// both claim a point and an empty rectangle claims none.
bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Goes from the outside in; the client area is tested early because all other parts lie around it.
// Where the layer draws no border, b is 0 and the border test matches nothing.
LRESULT HitTest(const WindowFacts& facts, POINT screen)
{
    FrameLayout f = LayoutOf(facts);
    POINT p { screen.x - facts.rect.left, screen.y - facts.rect.top };
    if (!Inside(f.window, p))
        return HTNOWHERE;
    if (Inside(f.client, p))
        return HTCLIENT;
    const int b = f.border;
    const bool sizing = (facts.style & WS_THICKFRAME) != 0;
    const int width = f.window.right;
    const int height = f.window.bottom;
    if (p.x < b || p.y < b || p.x >= width - b || p.y >= height - b) {
        if (!sizing)
            return HTBORDER;
        // The corners reach further along the edges than the border is thick, so they are easy to
        // grab. With border 4 and caption height 20 a corner is 24 long: the point (10, 2) gives
        // HTTOPLEFT, (30, 2) gives HTTOP.
        const int corner = b + GetSystemMetrics(SM_CYCAPTION);
        bool left = p.x < corner;
        bool right = p.x >= width - corner;
        bool top = p.y < corner;
        bool bottom = p.y >= height - corner;
        if (p.y < b)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= height - b)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < b)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (Inside(f.captionRect, p)) {
        // The buttons lie within the caption, so they are asked before HTCAPTION is given. Absent
        // buttons have empty rectangles and never match.
        if (Inside(f.closeButton, p))
            return HTCLOSE;
        if (Inside(f.maxButton, p))
            return HTMAXBUTTON;
        if (Inside(f.minButton, p))
            return HTMINBUTTON;
        if (Inside(f.sysMenu, p))
            return HTSYSMENU;
        return HTCAPTION;
    }
    if (Inside(f.menuRect, p))
        return HTMENU;
    if (Inside(f.vscrollRect, p))
        return HTVSCROLL;
    if (Inside(f.hscrollRect, p))
        return HTHSCROLL;
    return HTNOWHERE; // the corner between two scroll bars
}

void DrawCaptionButton(HDC hdc, const RECT& r, int kind, COLORREF face, COLORREF ink)
{
    FillSolid(hdc, r, face);
    const int w = r.right - r.left;
    // A quarter of the width is left free on each side, at least 3 pixels: a button of 16 gets a
    // sign of 8.
    const int pad = std::max(w / 4, 3);
    RECT g { r.left + pad, r.top + pad, r.right - pad, r.bottom - pad };
    if (kind == 0) { // close: a cross of two-pixel strokes
        // One row per step: the two strokes start at the upper corners and run inwards, crossing
        // in the middle.
        for (int i = 0; i < g.right - g.left; ++i) {
            RECT a { g.left + i, g.top + i, g.left + i + 2, g.top + i + 1 };
            RECT c { g.right - i - 2, g.top + i, g.right - i, g.top + i + 1 };
            FillSolid(hdc, a, ink);
            FillSolid(hdc, c, ink);
        }
    } else if (kind == 1) { // maximise: a box with a heavy top
        FrameSolid(hdc, g, ink);
        FillSolid(hdc, RECT { g.left, g.top, g.right, g.top + 2 }, ink);
    } else if (kind == 2) { // restore: two boxes
        RECT back { g.left + 2, g.top, g.right, g.bottom - 2 };
        RECT front { g.left, g.top + 2, g.right - 2, g.bottom };
        FrameSolid(hdc, back, ink);
        // Filling the front box hides the part of the back box that lies behind it.
        FillSolid(hdc, front, face);
        FrameSolid(hdc, front, ink);
    } else { // minimise: a bar at the bottom
        FillSolid(hdc, RECT { g.left, g.bottom - 2, g.right, g.bottom }, ink);
    }
}

} // namespace

// The menu bar's items laid out from the left of the bar (window coordinates).
std::vector<RECT> MenuBarItemRects(HDC hdc, HMENU menu, const RECT& bar)
{
    std::vector<RECT> rects;
    int x = bar.left + 2;
    // GetMenuItemCount gives -1 for a handle that is no menu; the loop below then makes no
    // rectangles.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < std::max(count, 0); ++i) {
        char text[256] {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        RECT m { 0, 0, 0, 0 };
        // Measures with the font selected in hdc, so callers must select the control font first.
        // Painting and hit testing both do, which keeps the rectangles and the drawn texts
        // together.
        DrawText(hdc, text, -1, &m, DT_SINGLELINE | DT_CALCRECT);
        // The 16 pixels are 8 on each side of the text, which WM_NCPAINT centres: a text 30 wide
        // gets an item 46 wide.
        int width = (m.right - m.left) + 16;
        rects.push_back(RECT { x, bar.top, x + width, bar.bottom });
        x += width;
    }
    return rects;
}

namespace {

// The menu-bar items in window coordinates (empty without a bar).
std::vector<RECT> BarRects(HWND hwnd, RECT* window)
{
    WindowFacts facts;
    if (!FactsOf(hwnd, &facts) || facts.child || !facts.menu || !IsMenu(facts.menu))
        return {};
    *window = facts.rect;
    FrameLayout f = LayoutOf(facts);
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, ControlFont(nullptr));
    auto rects = MenuBarItemRects(hdc, facts.menu, f.menuRect);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return rects;
}

} // namespace

// Returns false and leaves *r alone when there is no bar or no such item; a negative index is
// refused before the cast to size_t would make it huge.
bool MenuBarItemScreenRect(HWND hwnd, int index, RECT* r)
{
    RECT window {};
    auto rects = BarRects(hwnd, &window);
    if (index < 0 || static_cast<size_t>(index) >= rects.size())
        return false;
    *r = rects[static_cast<size_t>(index)];
    OffsetRect(r, window.left, window.top);
    return true;
}

// Returns -1 for a point beside the items, also for one on the empty rest of the bar.
int MenuBarItemAt(HWND hwnd, POINT screen)
{
    RECT window {};
    auto rects = BarRects(hwnd, &window);
    POINT p { screen.x - window.left, screen.y - window.top };
    for (size_t i = 0; i < rects.size(); ++i)
        if (Inside(rects[i], p))
            return static_cast<int>(i);
    return -1;
}

// Marks the item drawn highlighted; -1 marks none. Setting the same item again costs no repaint.
void SetMenuBarHot(HWND hwnd, int index)
{
    bool visible = false;
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w || w->menuHot == index)
            return;
        w->menuHot = index;
        visible = IsVisibleLocked(*w);
    }
    // Sent after the lock is released, since the window procedure runs here and painting takes the
    // lock again in FactsOf. The wParam 1 stands for the whole frame.
    if (visible)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

// Asks the window procedure for the client area and stores the difference as the four insets in
// w->nc. A program that handles WM_NCCALCSIZE itself thus shapes its own frame.
void RecalcNonClient(HWND hwnd)
{
    RECT window {};
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return;
        window = w->rect;
    }
    NCCALCSIZE_PARAMS params {};
    params.rgrc[0] = window;
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params));
    RECT client = params.rgrc[0];
    auto lock = Lock();
    // The procedure ran without the lock and may have destroyed or moved the window, so it is
    // looked up again and the answer is used only for the rectangle it was asked for.
    auto w = FindLocked(hwnd);
    if (!w || w->rect.left != window.left || w->rect.top != window.top
        || w->rect.right != window.right || w->rect.bottom != window.bottom)
        return; // moved meanwhile: that move asks again
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Window (100, 100, 500, 400) with client (104, 124, 496, 396) gives the insets 4, 24, 4, 4.
    // The limits hold back an answer outside the window.
    RECT nc { std::clamp<LONG>(client.left - window.left, 0, width),
        std::clamp<LONG>(client.top - window.top, 0, height), 0, 0 };
    // Right and bottom are limited by what left and top have used, so the insets together never
    // exceed the window and the client size cannot become negative.
    nc.right = std::clamp<LONG>(window.right - client.right, 0, width - nc.left);
    nc.bottom = std::clamp<LONG>(window.bottom - client.bottom, 0, height - nc.top);
    w->nc = nc;
    w->ncDirty = true;
}

// For a change of style, menu or scroll bars without a move. clientBefore must be measured before
// that change, because WM_SIZE is sent only when the client size differs from it.
void RedrawFrame(HWND hwnd, SIZE clientBefore)
{
    RecalcNonClient(hwnd);
    SIZE after {};
    bool visible = false;
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return;
        after = ClientSizeLocked(*w);
        // Set here too, because RecalcNonClient returns without setting it when the window moved
        // during the question.
        w->ncDirty = true;
        visible = IsVisibleLocked(*w);
        if (visible)
            InvalidateLocked(*w, nullptr, true);
    }
    if (after.cx != clientBefore.cx || after.cy != clientBefore.cy)
        SendMessage(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
            MAKELPARAM(after.cx, after.cy));
}

// Turns *p from root window coordinates into client coordinates and returns whether the mouse
// message is one for the client area. *hit is written only when the window had to be asked; when
// the window is gone nothing is written and true is returned.
bool SurfaceToClient(HWND root, POINT* p, LRESULT* hit, POINT* screen)
{
    {
        auto lock = Lock();
        auto w = FindLocked(root);
        if (!w)
            return true;
        SIZE size = ClientSizeLocked(*w);
        POINT c { p->x - w->nc.left, p->y - w->nc.top };
        *screen = POINT { p->x + w->rect.left, p->y + w->rect.top };
        *p = c;
        // Points inside the client area are settled here, without sending WM_NCHITTEST for them.
        if (c.x >= 0 && c.y >= 0 && c.x < size.cx && c.y < size.cy)
            return true;
        // Without a frame a point just off the edge still belongs to the client area.
        if (w->nc.left == 0 && w->nc.top == 0 && w->nc.right == 0 && w->nc.bottom == 0)
            return true;
    }
    *hit = SendMessage(root, WM_NCHITTEST, 0, MAKELPARAM(screen->x, screen->y));
    // The window's own procedure has the last word: it may call a point of its frame HTCLIENT.
    return *hit == HTCLIENT;
}

namespace {

// Alt went down with no other key since: its release enters the menu bar.
thread_local bool t_altAlone = false;

HWND RootOf(HWND hwnd)
{
    // GetAncestor gives null for a window that is gone; the handle itself is then used.
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root ? root : hwnd;
}

} // namespace

namespace {

// Follows the mouse with the capture while the thumb of a window's own bar is dragged:
// SB_THUMBTRACK as it moves, SB_THUMBPOSITION and SB_ENDSCROLL when the button comes up. On
// the headless display the drag ends with the input there is.
void DragThumb(HWND hwnd, const RECT& bar, bool vertical, const SCROLLINFO& si, POINT press,
    const RECT& window)
{
    const UINT scrollMsg = vertical ? WM_VSCROLL : WM_HSCROLL;
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    auto along = [&](POINT p) { return vertical ? p.y - bar.top : p.x - bar.left; };
    // Where the thumb starts: the first offset that stands for the current position.
    int thumbStart = 0;
    while (thumbStart < length && ScrollBarPosAt(bar, vertical, si, thumbStart) < si.nPos)
        ++thumbStart;
    // The distance from the thumb's start to the press, kept for the whole drag so the thumb does
    // not jump to the pointer. With the bar's top at 40, a press at y 70 and a thumb starting at
    // 20, grab is 10; moving to y 75 asks for offset 25.
    const int grab = along(press) - thumbStart;
    const bool headless = std::strcmp(DisplayName(), "headless") == 0;
    int pos = si.nPos;
    SetCapture(hwnd);
    for (;;) {
        MSG msg {};
        // GetMessage would wait forever when no more input can come, so the queue is looked at
        // first.
        if (headless && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // Posted again so that the program's own loop sees the quit message, too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
            // With the capture the pointer may be outside the window, so the coordinates can be
            // negative and need the sign. They go from client to screen to window coordinates, the
            // ones bar is given in.
            POINT p { static_cast<short>(LOWORD(msg.lParam)),
                static_cast<short>(HIWORD(msg.lParam)) };
            ClientToScreen(hwnd, &p);
            p.x -= window.left;
            p.y -= window.top;
            int next = ScrollBarPosAt(bar, vertical, si, along(p) - grab);
            if (msg.message == WM_LBUTTONUP) {
                pos = next;
                break;
            }
            // The program hears of a move only when it changes the position, not for each pixel.
            if (next != pos) {
                pos = next;
                SendMessage(hwnd, scrollMsg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
            }
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        DispatchMessage(&msg);
    }
    // The program may have given the capture to another window while handling a message.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // Both are sent however the loop ended, so the program always gets an end to the scrolling.
    // The position shares wParam with the code and so has 16 bits.
    SendMessage(hwnd, scrollMsg, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
    SendMessage(hwnd, scrollMsg, SB_ENDSCROLL, 0);
}

} // namespace

// The default handling of frame messages. True means the message is dealt with and *result is its
// answer; false leaves it to the caller. Commands and repaints are sent to the window instead of
// being carried out directly, so its own procedure can step in.
bool DefNonClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
        if (wParam == VK_MENU) {
            // Bit 30 of lParam tells that the key was down already, so a held Alt key does not set
            // the mark again after another key has cleared it.
            if (!(lParam & (LPARAM(1) << 30)))
                t_altAlone = true; // a first press, not a repeat
            return true;
        }
        t_altAlone = false;
        // F10 comes as WM_SYSKEYDOWN even without Alt and enters the menu bar like a lone Alt.
        if (wParam == VK_F10 && msg == WM_SYSKEYDOWN) {
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return msg == WM_SYSKEYDOWN;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        if (wParam == VK_MENU && t_altAlone) {
            t_altAlone = false;
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return msg == WM_SYSKEYUP;
    case WM_SYSCHAR:
        // Alt with a letter has used up the Alt press, so its release must not enter the menu bar
        // again. The letter travels in lParam, where the SC_KEYMENU case below reads it.
        t_altAlone = false;
        SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return true;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are used by the system in WM_SYSCOMMAND and must be masked
        // off before comparing.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            // Alt+Space opens the system menu; any other character, or 0 for a lone Alt or F10,
            // goes to the menu bar if there is one.
            if (lParam == ' ')
                SystemMenuLoop(hwnd);
            else if (GetMenu(hwnd))
                MenuBarLoop(hwnd, -1, false, static_cast<char>(lParam));
            return true;
        }
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) {
            // The point comes in screen coordinates from WM_NCLBUTTONDOWN; a press beside the
            // items opens nothing.
            POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
            int index = MenuBarItemAt(hwnd, at);
            if (index >= 0)
                MenuBarLoop(hwnd, index, true, 0);
            return true;
        }
        return false;
    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        WindowFacts facts;
        if (!params || !FactsOf(hwnd, &facts))
            return true;
        // lParam points to a lone RECT or to NCCALCSIZE_PARAMS depending on wParam. rgrc[0] comes
        // first in the record, so this reads the proposed window rectangle in both cases.
        RECT& r = params->rgrc[0];
        // Laid out from the proposed size, not the window's present one, and then moved back to
        // where the proposed rectangle lies.
        FrameLayout f = LayoutFor(facts.style, facts.child, facts.menu && IsMenu(facts.menu),
            r.right - r.left, r.bottom - r.top, facts.frameBars);
        RECT client = f.client;
        OffsetRect(&client, r.left, r.top);
        r = client;
        return true;
    }
    case WM_NCHITTEST: {
        WindowFacts facts;
        // A window without a frame of the layer's is client area throughout.
        if (!FactsOf(hwnd, &facts) || !LayerFrames(facts)) {
            *result = HTCLIENT;
            return true;
        }
        *result = HitTest(facts,
            POINT { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) });
        return true;
    }
    case WM_NCPAINT: {
        WindowFacts facts;
        if (!FactsOf(hwnd, &facts) || !LayerFrames(facts))
            return true;
        FrameLayout f = LayoutOf(facts);
        if (EqualRect(&f.client, &f.window))
            return true;
        // The origin of a window DC is the window's upper left corner, so the layout's rectangles
        // can be used as they are.
        HDC hdc = GetWindowDC(hwnd);
        if (!hdc)
            return true;
        const int b = f.border;
        const RECT& w = f.window;
        if (b > 0) {
            COLORREF edge = GetSysColor(facts.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
            FrameSolid(hdc, w, edge, b);
            // Drawn over the outermost pixel of the border just painted, as a thin dark outline.
            FrameSolid(hdc, w, GetSysColor(COLOR_3DSHADOW), 1);
        }
        HGDIOBJ oldFont = SelectObject(hdc, ControlFont(nullptr));
        SetBkMode(hdc, TRANSPARENT);
        if (f.caption) {
            COLORREF face = GetSysColor(facts.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            COLORREF ink
                = GetSysColor(facts.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
            FillSolid(hdc, f.captionRect, face);
            RECT title = f.captionRect;
            title.left += 6;
            // The title ends 4 pixels before the leftmost button. Minimise stands furthest left,
            // then maximise, then close, so the first one present decides.
            if (!IsRectEmpty(&f.minButton))
                title.right = f.minButton.left - 4;
            else if (!IsRectEmpty(&f.maxButton))
                title.right = f.maxButton.left - 4;
            else if (!IsRectEmpty(&f.closeButton))
                title.right = f.closeButton.left - 4;
            SetTextColor(hdc, ink);
            // DT_NOPREFIX shows an ampersand in a title as it is; the menu texts below leave it
            // out, so there it marks the access key.
            DrawText(hdc, facts.text.c_str(), -1, &title,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (!IsRectEmpty(&f.closeButton))
                DrawCaptionButton(hdc, f.closeButton, 0, face, ink);
            if (!IsRectEmpty(&f.maxButton))
                DrawCaptionButton(hdc, f.maxButton, (facts.style & WS_MAXIMIZE) ? 2 : 1, face, ink);
            if (!IsRectEmpty(&f.minButton))
                DrawCaptionButton(hdc, f.minButton, 3, face, ink);
        }
        if (f.menu) {
            FillSolid(hdc, f.menuRect, GetSysColor(COLOR_MENU));
            FillSolid(hdc,
                RECT {
                    f.menuRect.left, f.menuRect.bottom - 1, f.menuRect.right, f.menuRect.bottom },
                GetSysColor(COLOR_3DSHADOW));
            auto rects = MenuBarItemRects(hdc, facts.menu, f.menuRect);
            for (size_t i = 0; i < rects.size(); ++i) {
                char text[256] {};
                GetMenuString(facts.menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                UINT state = GetMenuState(facts.menu, static_cast<UINT>(i), MF_BYPOSITION);
                // GetMenuState answers -1 when there is no such item; with all bits set that would
                // otherwise read as grey.
                bool grey = state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
                SetTextColor(hdc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
                RECT r = rects[i];
                // Keeps the highlight off the dark line drawn along the bottom of the bar.
                r.bottom -= 1;
                // Comes after the choice of the text colour, so the highlighted item gets the
                // highlight's colour even when it is grey.
                if (static_cast<int>(i) == facts.menuHot) {
                    FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
                    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                }
                DrawText(hdc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            }
        }
        if (f.vscroll)
            DrawScrollBar(hdc, f.vscrollRect, true, facts.scroll[SB_VERT], true);
        if (f.hscroll)
            DrawScrollBar(hdc, f.hscrollRect, false, facts.scroll[SB_HORZ], true);
        // Neither bar covers the square where they meet, so it is filled here.
        if (f.vscroll && f.hscroll)
            FillSolid(hdc,
                RECT { f.vscrollRect.left, f.hscrollRect.top, f.vscrollRect.right,
                    f.hscrollRect.bottom },
                GetSysColor(COLOR_3DFACE));
        SelectObject(hdc, oldFont);
        ReleaseDC(hwnd, hdc);
        return true;
    }
    case WM_NCACTIVATE: {
        WindowFacts facts;
        // The colours come from the queue's active window as FactsOf reads it, not from wParam.
        if (FactsOf(hwnd, &facts) && facts.framed && !facts.child && IsWindowVisible(hwnd))
            SendMessage(hwnd, WM_NCPAINT, 1, 0);
        *result = TRUE;
        return true;
    }
    case WM_NCLBUTTONDOWN: {
        switch (wParam) {
        case HTMENU:
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
            break;
        case HTSYSMENU:
            SystemMenuLoop(hwnd);
            break;
        case HTCLOSE:
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            break;
        case HTMAXBUTTON:
            // The same button does both, as its drawn sign shows.
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            break;
        case HTMINBUTTON:
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
            break;
        case HTVSCROLL:
        case HTHSCROLL: {
            WindowFacts facts;
            if (!FactsOf(hwnd, &facts))
                break;
            FrameLayout f = LayoutOf(facts);
            const bool vertical = wParam == HTVSCROLL;
            // From screen to window coordinates, in which the layout gives the bars.
            POINT p { static_cast<short>(LOWORD(lParam)) - facts.rect.left,
                static_cast<short>(HIWORD(lParam)) - facts.rect.top };
            const SCROLLINFO& si = facts.scroll[vertical ? SB_VERT : SB_HORZ];
            const RECT& bar = vertical ? f.vscrollRect : f.hscrollRect;
            int code = ScrollBarHit(bar, vertical, si, p);
            UINT scrollMsg = vertical ? WM_VSCROLL : WM_HSCROLL;
            // The thumb is followed in a loop of its own, which sends its own SB_ENDSCROLL; arrows
            // and the track make one step per press.
            if (code == SB_THUMBTRACK) {
                DragThumb(hwnd, bar, vertical, si, p, facts.rect);
                break;
            }
            // Nothing of the bar that scrolls was hit.
            if (code < 0)
                break;
            SendMessage(hwnd, scrollMsg, static_cast<WPARAM>(code), 0);
            SendMessage(hwnd, scrollMsg, SB_ENDSCROLL, 0);
            break;
        }
        default:
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace glimmora::user

using namespace glimmora::user;

// Grows a wanted client rectangle to the window around it, by the same layout WM_NCCALCSIZE uses.
// With border 4 and caption 20, (0, 0, 300, 200) becomes (-4, -24, 304, 204). Where the display
// frames the window, border and caption add nothing.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    (void)dwExStyle;
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The insets do not depend on the size: lay out a window large enough for every part.
    FrameLayout f = LayoutFor(dwStyle, (dwStyle & WS_CHILD) != 0, bMenu != FALSE, 1000, 1000);
    lpRect->left -= f.client.left;
    lpRect->top -= f.client.top;
    lpRect->right += f.window.right - f.client.right;
    lpRect->bottom += f.window.bottom - f.client.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}
