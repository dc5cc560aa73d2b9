// platform/win32/user/paint.cpp
//
// Invalid areas, WM_PAINT's DCs and window DCs. A DC over a window draws on its top-level
// window's surface at the window's offset, clipped to the window and its ancestors (and, in
// BeginPaint, to the invalid area). The screen's DC draws on a surface of its own, on which
// ComposeScreen lays the windows, or CaptureScreen puts the display's own picture, when asked.
#include "platform/win32/user/internal/user_internal.h"
#include "platform/win32/user/screen_picture.h"

#include "platform/display/display.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glimmora::user {

namespace {

// Children paint over their parent on the one surface: what the parent repaints under them
// must be painted again by them. The parent repaints the whole rectangle that holds its areas
// to update, so a child lying between two of them is painted again too.
void InvalidateChildrenUnderLocked(Window& w, const RECT& repainted, bool erase)
{
    for (HWND c : w.children) {
        auto child = FindLocked(c);
        if (!child)
            continue;
        RECT inChild { repainted.left - child->rect.left - child->nc.left,
            repainted.top - child->rect.top - child->nc.top,
            repainted.right - child->rect.left - child->nc.left,
            repainted.bottom - child->rect.top - child->nc.top };
        // Its frame (scroll bars) lies under what the parent repaints too.
        const bool frame = child->nc.left || child->nc.top || child->nc.right || child->nc.bottom;
        if (frame && repainted.left < child->rect.right && repainted.right > child->rect.left
            && repainted.top < child->rect.bottom && repainted.bottom > child->rect.top) {
            child->ncDirty = true;
            child->internalPaint = true;
            if (auto q = QueueOfLocked(*child); q && IsVisibleLocked(*child))
                PaintPendingLocked(*q);
        }
        InvalidateLocked(*child, &inChild, erase);
    }
}

} // namespace

void InvalidateLocked(Window& w, const RECT* rect, bool erase)
{
    SIZE size = ClientSizeLocked(w);
    RECT client { 0, 0, size.cx, size.cy };
    if (!rect)
        w.ncDirty = true;
    RECT add = client;
    if (rect) {
        add = RECT { std::max(rect->left, client.left), std::max(rect->top, client.top),
            std::min(rect->right, client.right), std::min(rect->bottom, client.bottom) };
    }
    if (add.right <= add.left || add.bottom <= add.top)
        return;
    if (w.updatePending) {
        w.update = RECT { std::min(w.update.left, add.left), std::min(w.update.top, add.top),
            std::max(w.update.right, add.right), std::max(w.update.bottom, add.bottom) };
    } else {
        w.update = add;
        w.updatePending = true;
    }
    w.erase = w.erase || erase;
    InvalidateChildrenUnderLocked(w, w.update, w.erase);
    // A visible window with an update region is all a look at every window would find: a
    // tree or list updating its rows one by one would otherwise look at every window of the
    // process for each row.
    if (auto q = QueueOfLocked(w)) {
        if (IsVisibleLocked(w))
            PaintPendingLocked(*q);
        else
            PaintChangedLocked(*q);
    }
}

RECT VisibleInRootLocked(const std::shared_ptr<Window>& w)
{
    POINT offset = OffsetInRootLocked(*w);
    SIZE size = ClientSizeLocked(*w);
    RECT r { offset.x, offset.y, offset.x + size.cx, offset.y + size.cy };
    auto p = w->parent ? FindLocked(w->parent) : nullptr;
    while (p) {
        POINT po = OffsetInRootLocked(*p);
        SIZE ps = ClientSizeLocked(*p);
        r = glimmora::gdi::ClipIntersection(r, RECT { po.x, po.y, po.x + ps.cx, po.y + ps.cy });
        p = p->parent ? FindLocked(p->parent) : nullptr;
    }
    return r;
}

} // namespace glimmora::user

using namespace glimmora::user;

namespace {

// A DC over w's client area clipped further to `area` (client coordinates; null: all).
HDC MakeWindowDC(HWND hwnd, const RECT* area)
{
    std::shared_ptr<glimmora::display::Surface> surface;
    POINT origin {};
    RECT clip {};
    RECT inRoot {};
    HWND root = nullptr;
    bool composed = false;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hwnd);
        if (!w)
            return nullptr;
        auto top = RootLocked(w);
        root = top->hwnd;
        EnsureSurfaceLocked(*top);
        surface = top->surface;
        origin = OffsetInRootLocked(*w);
        clip = VisibleInRootLocked(w);
        if (area) {
            RECT a = *area;
            OffsetRect(&a, origin.x, origin.y);
            clip = glimmora::gdi::ClipIntersection(clip, a);
        }
        inRoot = clip;
        if (auto layer = LayerOfLocked(w)) {
            // A layered child and what it holds paint its own pixels, which lie at its
            // window's place; the root's surface is composed when the DC goes.
            const POINT at = OffsetInRootLocked(*layer);
            const POINT place { at.x - layer->nc.left, at.y - layer->nc.top };
            surface = layer->layer;
            origin.x -= place.x;
            origin.y -= place.y;
            OffsetRect(&clip, -place.x, -place.y);
            clip = glimmora::gdi::ClipIntersection(
                clip, RECT { 0, 0, surface->Width(), surface->Height() });
            composed = true;
        } else if (top->base) {
            // Under layered children: what the other windows paint lies under them.
            surface = top->base;
            composed = true;
        }
    }
    if (composed)
        return glimmora::gdi::CreateSurfaceDC(
            surface, origin, clip, hwnd, [root, inRoot](HDC) { ComposeLayers(root, inRoot); });
    return glimmora::gdi::CreateSurfaceDC(surface, origin, clip, hwnd, [root, clip](HDC) {
        glimmora::display::CurrentDisplay().SurfaceChanged(
            HandleToDword(root), clip.left, clip.top, clip.right, clip.bottom);
    });
}

constexpr std::uint32_t kDesktopColour = 0x003A6EA5u;

// The screen's DC draws on a surface nobody shows.
std::shared_ptr<glimmora::display::Surface> ScreenSurface()
{
    static auto* surface = new std::shared_ptr<glimmora::display::Surface>(
        std::make_shared<glimmora::display::Surface>(
            glimmora::display::CurrentDisplay().ScreenWidth(),
            glimmora::display::CurrentDisplay().ScreenHeight(), kDesktopColour));
    return *surface;
}

// Lays the visible top-level windows of this process over the desktop colour, the bottom one
// first. Each window's surface is read under its own lock, the screen's under its.
void ComposeOnto(glimmora::display::Surface& screen)
{
    struct Layer {
        std::shared_ptr<glimmora::display::Surface> surface;
        RECT rect;
    };
    std::vector<Layer> layers;
    {
        auto lock = Lock();
        const auto& order = UserState().topLevel; // top first
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto w = FindLocked(*it);
            if (w && w->surface && (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE))
                layers.push_back({ w->surface, w->rect });
        }
    }
    // Composed apart and copied in at the end: no window's lock is taken while the screen's
    // is held, whatever order a blit between the two takes them in.
    const int screenWidth = screen.Width();
    const int screenHeight = screen.Height();
    std::vector<std::uint32_t> pixels(size_t(screenWidth) * size_t(screenHeight), kDesktopColour);
    for (const Layer& layer : layers) {
        auto lock = layer.surface->Lock();
        const int width = std::min<int>(layer.surface->Width(), layer.rect.right - layer.rect.left);
        const int height
            = std::min<int>(layer.surface->Height(), layer.rect.bottom - layer.rect.top);
        const int left = std::max<int>(0, -layer.rect.left);
        const int right = std::min<int>(width, screenWidth - layer.rect.left);
        if (right <= left)
            continue;
        for (int y = std::max<int>(0, -layer.rect.top);
             y < height && layer.rect.top + y < screenHeight; ++y)
            std::memcpy(&pixels[size_t(layer.rect.top + y) * size_t(screenWidth)
                            + size_t(layer.rect.left + left)],
                layer.surface->Row(y) + left, sizeof(std::uint32_t) * size_t(right - left));
    }
    auto screenLock = screen.Lock();
    if (screen.Width() != screenWidth || screen.Height() != screenHeight)
        return;
    for (int y = 0; y < screenHeight; ++y)
        std::memcpy(screen.Row(y), &pixels[size_t(y) * size_t(screenWidth)],
            sizeof(std::uint32_t) * size_t(screenWidth));
}

} // namespace

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!lpPaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT update {};
    bool erase = false;
    bool frame = false;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return nullptr;
        frame = w->ncDirty && (w->nc.left || w->nc.top || w->nc.right || w->nc.bottom);
        w->ncDirty = false;
    }
    // The frame first, as the platform does: a paint that finds it out of date draws it.
    if (frame)
        SendMessage(hWnd, WM_NCPAINT, 1, 0);
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return nullptr;
        if (w->updatePending)
            update = w->update;
        erase = w->erase;
        // A child may have painted since this window became invalid (a paint asked for the
        // child alone, as UpdateWindow does): this paint covers it again, so it paints again.
        if (w->updatePending)
            InvalidateChildrenUnderLocked(*w, update, erase);
        w->updatePending = false;
        w->internalPaint = false;
        w->erase = false;
        w->update = RECT {};
        if (auto q = QueueOfLocked(*w))
            PaintChangedLocked(*q);
    }
    *lpPaint = PAINTSTRUCT {};
    HDC dc = MakeWindowDC(hWnd, &update);
    lpPaint->hdc = dc;
    lpPaint->rcPaint = update;
    lpPaint->fErase = FALSE;
    if (erase && dc)
        lpPaint->fErase
            = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint || !lpPaint->hdc)
        return FALSE;
    // The caret goes over what the window painted, as the platform's XOR caret would.
    DrawCaretOnPaint(hWnd, lpPaint->hdc);
    return glimmora::gdi::ReleaseSurfaceDC(lpPaint->hdc);
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    auto lock = Lock();
    if (!hWnd) {
        for (HWND h : UserState().topLevel) {
            if (auto w = FindLocked(h))
                InvalidateLocked(*w, nullptr, true);
        }
        return TRUE;
    }
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    InvalidateLocked(*w, lpRect, bErase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    // The invalid area is kept as one rectangle: validating part of it keeps all of it
    // unless the part covers it.
    if (!lpRect
        || (lpRect->left <= w->update.left && lpRect->top <= w->update.top
            && lpRect->right >= w->update.right && lpRect->bottom >= w->update.bottom)) {
        w->updatePending = false;
        w->erase = false;
        w->update = RECT {};
    }
    if (auto q = QueueOfLocked(*w))
        PaintChangedLocked(*q);
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase)
{
    (void)bErase;
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w)
        return FALSE;
    if (lpRect)
        *lpRect = w->updatePending ? w->update : RECT {};
    return w->updatePending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd)
{
    std::vector<HWND> order;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        // The window, then its children, each painted now if it has something to paint.
        std::vector<std::shared_ptr<Window>> stack { w };
        while (!stack.empty()) {
            auto current = stack.back();
            stack.pop_back();
            order.push_back(current->hwnd);
            for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
                if (auto child = FindLocked(*it))
                    stack.push_back(child);
            }
        }
    }
    for (HWND h : order) {
        bool paint = false;
        {
            auto lock = Lock();
            auto w = FindLocked(h);
            paint = w && (w->updatePending || w->internalPaint) && IsVisibleLocked(*w);
        }
        if (paint)
            SendMessage(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags)
{
    if (hrgnUpdate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        if (flags & RDW_INVALIDATE)
            InvalidateLocked(*w, lprcUpdate, (flags & RDW_ERASE) != 0);
        if (flags & RDW_INTERNALPAINT)
            w->internalPaint = true;
        if (flags & RDW_VALIDATE) {
            w->updatePending = false;
            w->erase = false;
        }
        if (flags & RDW_NOINTERNALPAINT)
            w->internalPaint = false;
        if (auto q = QueueOfLocked(*w))
            PaintChangedLocked(*q);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hWnd);
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    if (!hWnd) {
        auto surface = ScreenSurface();
        return glimmora::gdi::CreateSurfaceDC(
            surface, POINT { 0, 0 }, RECT { 0, 0, surface->Width(), surface->Height() }, nullptr);
    }
    return MakeWindowDC(hWnd, nullptr);
}

HDC GetWindowDC(HWND hWnd)
{
    std::shared_ptr<glimmora::display::Surface> surface;
    POINT origin {};
    RECT clip {};
    bool composed = false;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (w && w->parent && (w->nc.left || w->nc.top || w->nc.right || w->nc.bottom)) {
            // A child's frame (its scroll bars) lies around its client area on the root's
            // surface, within what the parent shows.
            auto top = RootLocked(w);
            EnsureSurfaceLocked(*top);
            surface = top->base ? top->base : top->surface;
            composed = top->base != nullptr;
            const POINT client = OffsetInRootLocked(*w);
            origin = POINT { client.x - w->nc.left, client.y - w->nc.top };
            clip = RECT { origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                origin.y + (w->rect.bottom - w->rect.top) };
            if (auto parent = FindLocked(w->parent))
                clip = glimmora::gdi::ClipIntersection(clip, VisibleInRootLocked(parent));
            const HWND root = top->hwnd;
            lock.unlock();
            if (composed)
                return glimmora::gdi::CreateSurfaceDC(
                    surface, origin, clip, hWnd, [root, clip](HDC) { ComposeLayers(root, clip); });
            return glimmora::gdi::CreateSurfaceDC(surface, origin, clip, hWnd, [root, clip](HDC) {
                glimmora::display::CurrentDisplay().SurfaceChanged(
                    HandleToDword(root), clip.left, clip.top, clip.right, clip.bottom);
            });
        }
        if (!w || w->parent)
            return GetDC(hWnd); // a child without a frame: its window is its client area
        EnsureSurfaceLocked(*w);
        surface = w->surface;
        clip = RECT { 0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top };
        composed = w->base != nullptr;
        if (composed)
            surface = w->base;
    }
    if (composed)
        return glimmora::gdi::CreateSurfaceDC(
            surface, origin, clip, hWnd, [hWnd, clip](HDC) { ComposeLayers(hWnd, clip); });
    return glimmora::gdi::CreateSurfaceDC(surface, origin, clip, hWnd, [hWnd, clip](HDC) {
        glimmora::display::CurrentDisplay().SurfaceChanged(
            HandleToDword(hWnd), clip.left, clip.top, clip.right, clip.bottom);
    });
}

int ReleaseDC(HWND hWnd, HDC hDC)
{
    (void)hWnd;
    return glimmora::gdi::ReleaseSurfaceDC(hDC) ? 1 : 0;
}

HWND WindowFromDC(HDC hDC)
{
    return glimmora::gdi::SurfaceDCWindow(hDC);
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc)
{
    if (!hDC || !lprc)
        return FALSE;
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    // One pixel in two along the edge, counted round the frame so that the corners keep the
    // rhythm; each pixel is inverted once, however small the rectangle.
    auto invert = [&](LONG x, LONG y) { PatBlt(hDC, x, y, 1, 1, DSTINVERT); };
    long long step = 0;
    for (LONG x = r.left; x < r.right; ++x, ++step)
        if (step % 2 == 0)
            invert(x, r.top);
    for (LONG y = r.top + 1; y < r.bottom; ++y, ++step)
        if (step % 2 == 0)
            invert(r.right - 1, y);
    if (r.bottom - 1 > r.top)
        for (LONG x = r.right - 2; x >= r.left; --x, ++step)
            if (step % 2 == 0)
                invert(x, r.bottom - 1);
    if (r.right - 1 > r.left)
        for (LONG y = r.bottom - 2; y > r.top; --y, ++step)
            if (step % 2 == 0)
                invert(r.left, y);
    return TRUE;
}

namespace glimmora::user {

void ComposeScreen()
{
    ComposeOnto(*ScreenSurface());
}

void CaptureScreen(const RECT& area)
{
    auto screen = ScreenSurface();
    RECT on {};
    const RECT whole { 0, 0, screen->Width(), screen->Height() };
    if (IntersectRect(&on, &area, &whole)) {
        const int width = on.right - on.left, height = on.bottom - on.top;
        std::vector<std::uint32_t> pixels(size_t(width) * size_t(height));
        if (glimmora::display::CurrentDisplay().ScreenArea(
                on.left, on.top, width, height, pixels.data())) {
            auto lock = screen->Lock();
            for (int y = 0; y < height; ++y)
                std::memcpy(screen->Row(on.top + y) + on.left, &pixels[size_t(y) * size_t(width)],
                    sizeof(std::uint32_t) * size_t(width));
            return;
        }
    }
    ComposeOnto(*screen);
}

COLORREF ScreenPixel(POINT p)
{
    std::uint32_t rgb = 0;
    if (glimmora::display::CurrentDisplay().ScreenPixel(p.x, p.y, &rgb))
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    ComposeScreen();
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return color;
}

BOOL CaptureScreenMouse(HWND window)
{
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root || !IsWindowVisible(root))
        return FALSE;
    return glimmora::display::CurrentDisplay().PointerGrabbed(HandleToDword(root)) ? TRUE : FALSE;
}

void ReleaseScreenMouse()
{
    glimmora::display::CurrentDisplay().PointerReleased();
}

} // namespace glimmora::user
