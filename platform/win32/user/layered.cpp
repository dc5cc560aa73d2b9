// platform/win32/user/layered.cpp
//
// Layered windows. A top-level window's opacity is the display's (a compositor's) business.
// A layered child is composed here, on its top-level window's surface:
//
//   root->base     what every window of the root paints, except layered children and
//                  what they hold; made when the first child becomes layered
//   child->layer   what the layered child and its descendants paint (its whole window)
//   root->surface  base, with each visible layered child blended over it at its place,
//                  the bottom one first: what the display shows and automation reads
//
// A layered child does not clip what lies under it: the base always holds that, so hiding
// or moving the child shows it again without a paint, and a repaint under the child is
// blended again when its DC goes. Composition reads the pixels it needs under each
// surface's own lock in turn and writes the surface last, so no two surface locks are held
// at once.
#include "platform/win32/user/internal/user_internal.h"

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

// Shown as a layer: a child with WS_EX_LAYERED whose attributes were set.
bool IsLayerLocked(const Window& w)
{
    return w.parent && w.layered && (w.exStyle & WS_EX_LAYERED) && w.layer;
}

// The window's whole rectangle on its root's surface.
RECT WindowInRootLocked(const Window& w)
{
    const POINT at = OffsetInRootLocked(w);
    return RECT { at.x - w.nc.left, at.y - w.nc.top,
        at.x - w.nc.left + (w.rect.right - w.rect.left),
        at.y - w.nc.top + (w.rect.bottom - w.rect.top) };
}

struct LayerPiece {
    std::shared_ptr<display::Surface> pixels;
    POINT place; // the layer's top left on the root's surface
    RECT visible; // root coordinates, cut by the ancestors
    DWORD flags;
    unsigned alpha;
    std::uint32_t key; // 0x00RRGGBB
};

// The layered children under w, the bottom one first (lock held). A layer's descendants are
// part of its pixels.
void CollectLayersLocked(const Window& w, std::vector<LayerPiece>& out)
{
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto child = FindLocked(*it);
        if (!child || !(child->style & WS_VISIBLE))
            continue;
        if (!IsLayerLocked(*child)) {
            CollectLayersLocked(*child, out);
            continue;
        }
        const RECT whole = WindowInRootLocked(*child);
        RECT visible = whole;
        auto p = FindLocked(child->parent);
        while (p) {
            const POINT po = OffsetInRootLocked(*p);
            const SIZE ps = ClientSizeLocked(*p);
            visible
                = gdi::ClipIntersection(visible, RECT { po.x, po.y, po.x + ps.cx, po.y + ps.cy });
            p = p->parent ? FindLocked(p->parent) : nullptr;
        }
        const COLORREF key = child->layerKey;
        out.push_back(LayerPiece { child->layer, POINT { whole.left, whole.top }, visible,
            child->layerFlags, (child->layerFlags & LWA_ALPHA) ? child->layerAlpha : 255u,
            (static_cast<std::uint32_t>(GetRValue(key)) << 16)
                | (static_cast<std::uint32_t>(GetGValue(key)) << 8) | GetBValue(key) });
    }
}

} // namespace

std::shared_ptr<Window> LayerOfLocked(const std::shared_ptr<Window>& w)
{
    std::shared_ptr<Window> found;
    for (auto p = w; p && p->parent; p = FindLocked(p->parent))
        if (IsLayerLocked(*p))
            found = p;
    return found;
}

void ComposeLayers(HWND root, RECT rect)
{
    std::shared_ptr<display::Surface> base;
    std::shared_ptr<display::Surface> shown;
    std::vector<LayerPiece> pieces;
    {
        auto lock = Lock();
        auto w = FindLocked(root);
        if (!w || w->parent || !w->surface)
            return;
        shown = w->surface;
        base = w->base;
        CollectLayersLocked(*w, pieces);
    }
    if (!base) {
        display::CurrentDisplay().SurfaceChanged(
            HandleToDword(root), rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
    int width = 0;
    int height = 0;
    {
        auto lock = base->Lock();
        width = base->Width();
        height = base->Height();
    }
    rect = gdi::ClipIntersection(rect, RECT { 0, 0, width, height });
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int w = rect.right - rect.left;
    std::vector<std::uint32_t> pixels(size_t(w) * size_t(rect.bottom - rect.top));
    auto at = [&](int x, int y) -> std::uint32_t& {
        return pixels[size_t(y - rect.top) * size_t(w) + size_t(x - rect.left)];
    };
    {
        auto lock = base->Lock();
        if (base->Width() != width || base->Height() != height)
            return; // resized meanwhile: the resize composes again
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(
                &at(rect.left, y), base->Row(y) + rect.left, sizeof(std::uint32_t) * size_t(w));
    }
    for (const LayerPiece& piece : pieces) {
        auto lock = piece.pixels->Lock();
        RECT part = gdi::ClipIntersection(rect, piece.visible);
        part = gdi::ClipIntersection(part,
            RECT { piece.place.x, piece.place.y, piece.place.x + piece.pixels->Width(),
                piece.place.y + piece.pixels->Height() });
        const bool keyed = (piece.flags & LWA_COLORKEY) != 0;
        for (int y = part.top; y < part.bottom; ++y) {
            const std::uint32_t* row = piece.pixels->Row(y - piece.place.y) - piece.place.x;
            for (int x = part.left; x < part.right; ++x) {
                const std::uint32_t over = row[x] & 0x00FFFFFFu;
                if (keyed && over == piece.key)
                    continue;
                at(x, y) = gdi::BlendPixel(at(x, y), over, piece.alpha);
            }
        }
    }
    {
        auto lock = shown->Lock();
        if (shown->Width() != width || shown->Height() != height)
            return;
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(
                shown->Row(y) + rect.left, &at(rect.left, y), sizeof(std::uint32_t) * size_t(w));
    }
    display::CurrentDisplay().SurfaceChanged(
        HandleToDword(root), rect.left, rect.top, rect.right, rect.bottom);
}

bool LayerPlaceLocked(const std::shared_ptr<Window>& w, HWND* root, RECT* rect)
{
    if (!IsLayerLocked(*w))
        return false;
    *root = RootLocked(w)->hwnd;
    *rect = WindowInRootLocked(*w);
    return true;
}

void ResizeLayerLocked(Window& w)
{
    if (!w.layer)
        return;
    const int width = std::max<int>(w.rect.right - w.rect.left, 1);
    const int height = std::max<int>(w.rect.bottom - w.rect.top, 1);
    auto lock = w.layer->Lock();
    w.layer->Resize(width, height);
}

void LayerAreaChanged(HWND root, RECT rect)
{
    if (root && rect.right > rect.left && rect.bottom > rect.top)
        ComposeLayers(root, rect);
}

} // namespace glimmora::user

using namespace glimmora::user;

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags)
{
    HWND root = nullptr;
    RECT area {};
    bool topLevel = false;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hwnd);
        if (!w)
            return FALSE;
        if (!(w->exStyle & WS_EX_LAYERED) || (dwFlags & ~(LWA_COLORKEY | LWA_ALPHA))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        w->layered = true;
        w->layerFlags = dwFlags;
        w->layerAlpha = bAlpha;
        w->layerKey = crKey;
        topLevel = !w->parent;
        if (!topLevel) {
            auto top = RootLocked(w);
            root = top->hwnd;
            EnsureSurfaceLocked(*top);
            if (!top->base) {
                // From now on the root's windows paint under the layers; what they painted
                // so far is the first of it.
                auto surfaceLock = top->surface->Lock();
                const int width = top->surface->Width();
                const int height = top->surface->Height();
                top->base = std::make_shared<glimmora::display::Surface>(width, height);
                for (int y = 0; y < height; ++y)
                    std::memcpy(top->base->Row(y), top->surface->Row(y),
                        sizeof(std::uint32_t) * size_t(width));
            }
            const LONG width = std::max<LONG>(w->rect.right - w->rect.left, 1);
            const LONG height = std::max<LONG>(w->rect.bottom - w->rect.top, 1);
            if (!w->layer) {
                w->layer = std::make_shared<glimmora::display::Surface>(width, height);
                // It shows nothing of its own until it paints.
                InvalidateLocked(*w, nullptr, true);
            }
            area = WindowInRootLocked(*w);
        }
    }
    if (topLevel) {
        glimmora::display::CurrentDisplay().WindowOpacity(
            HandleToDword(hwnd), (dwFlags & LWA_ALPHA) ? bAlpha : 255u);
        return TRUE;
    }
    LayerAreaChanged(root, area);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hwnd);
    if (!w)
        return FALSE;
    if (!w->layered || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcrKey)
        *pcrKey = w->layerKey;
    if (pbAlpha)
        *pbAlpha = w->layerAlpha;
    if (pdwFlags)
        *pdwFlags = w->layerFlags;
    return TRUE;
}
