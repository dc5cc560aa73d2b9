// imageedit/stamp_renderer.cpp
//
// The stamp renderer. A text stamp is drawn on a copy of the target (turned against the
// stamp's rotation, so the text reads along the turned picture), cut out with the picture
// under it and put back in place like a picture stamp; so a blended text stamp shows the
// text at half strength and leaves the picture between the letters as it was.
#include "imageedit/stamp_renderer.h"
#include "imageedit/internal/palette_keeper.h"

#include "core/picture_frame.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_effects.h"

#include <algorithm>
#include <memory>

namespace {

WORD StampRendererHorizontal(DWORD alignment)
{
    return LOWORD(alignment);
}
WORD Vertical(DWORD alignment)
{
    return HIWORD(alignment);
}

// Left and right (top and bottom) trade places.
WORD Opposite(WORD alignment)
{
    return alignment == STAMP_LEFT ? STAMP_RIGHT
        : alignment == STAMP_RIGHT ? STAMP_LEFT
                                   : alignment;
}

} // namespace

RECT ComputeStampRect(
    LONG x0, LONG y0, LONG x1, LONG y1, LONG width, LONG height, const StampPlacement* p)
{
    const LONG w = p->width ? p->width : width;
    const LONG h = p->height ? p->height : height;
    const WORD horizontal = StampRendererHorizontal(p->alignment),
               vertical = Vertical(p->alignment);
    if (horizontal == STAMP_ABSOLUTE || vertical == STAMP_ABSOLUTE)
        return RECT { x0 + p->x, y0 + p->y, x0 + p->x + w, y0 + p->y + h };
    const RECT area { x0 + p->left, y0 + p->top, x1 - p->right, y1 - p->bottom };
    const DWORD flags = (horizontal == STAMP_CENTER         ? FIT_HCENTER
                                : horizontal == STAMP_RIGHT ? FIT_RIGHT
                                                            : FIT_LEFT)
        | (vertical == STAMP_CENTER        ? FIT_VCENTER
                : vertical == STAMP_BOTTOM ? FIT_BOTTOM
                                           : FIT_TOP);
    RECT r { area.left, area.top, area.left, area.top };
    FitRectToFrame(&r, &area, int(w), int(h), flags);
    // The stamp keeps its size even where the area is too small for it.
    if (r.right - r.left < w)
        r.right = r.left + w;
    if (r.bottom - r.top < h)
        r.bottom = r.top + h;
    return r;
}

HRESULT CreateStampRenderer(CStampRenderer** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CStampRenderer();
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStampRenderer::PlaceStamp(KitBitmap* target, KitBitmap* stamp, COLORREF transparent,
    const StampPlacement* placement, KitBitmap** out)
{
    if (!target || !stamp || !placement)
        return E_INVALIDARG;
    if (out)
        *out = nullptr;
    if (stamp->BitsPerPixel <= 8
        && KitColorResBitmap(stamp, stamp, 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0) != KIT_SUCCESS)
        return E_FAIL;
    // A target shallower than the stamp is drawn on at the stamp's depth and brought back.
    std::unique_ptr<CPaletteKeeper> keeper;
    if (target->BitsPerPixel < stamp->BitsPerPixel) {
        keeper = std::make_unique<CPaletteKeeper>(target);
        if (KitColorResBitmap(
                target, target, stamp->BitsPerPixel, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0)
            != KIT_SUCCESS)
            return E_FAIL;
    }
    KitBitmapPtr copy = out ? CopyBitmap(stamp) : nullptr;
    int rc = placement->rotation
        ? KitRotateBitmap(stamp, int(placement->rotation) * 100, KIT_ROTATE_RESIZE, 0)
        : KIT_SUCCESS;
    const RECT r = ComputeStampRect(
        0, 0, target->Width, target->Height, stamp->Width, stamp->Height, placement);
    // Pixels of the transparent colour keep the target's: the target as it was is put back
    // under them.
    KitScopedBitmap before;
    if (rc == KIT_SUCCESS && transparent != STAMP_NO_COLOR)
        rc = KitCopyBitmap(&before, target);
    const DWORD code
        = placement->blend == STAMP_BLEND_HALF ? KIT_CB_OP_AVERAGE : (KIT_CB_DST_0 | KIT_CB_OP_ADD);
    if (rc == KIT_SUCCESS)
        rc = KitCombineBitmap(
            target, r.left, r.top, r.right - r.left, r.bottom - r.top, stamp, 0, 0, code);
    if (rc == KIT_SUCCESS && before.Data) {
        const LONG right = std::min({ r.right, target->Width, r.left + stamp->Width });
        const LONG bottom = std::min({ r.bottom, target->Height, r.top + stamp->Height });
        for (LONG y = std::max<LONG>(r.top, 0); y < bottom; ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < right; ++x)
                if ((KitGetPixelColor(stamp, y - r.top, x - r.left) & 0xFFFFFF)
                    == (transparent & 0xFFFFFF))
                    KitPutPixelColor(target, y, x, KitGetPixelColor(&before, y, x));
    }
    if (keeper)
        keeper->Restore(target);
    if (rc != KIT_SUCCESS)
        return E_FAIL;
    if (out)
        *out = copy.Detach(); // the caller frees it
    return S_OK;
}

HRESULT CStampRenderer::DrawTextStamp(
    KitBitmap* target, const StampText* text, const StampPlacement* placement, KitBitmap** out)
{
    if (!target || !text || !placement)
        return E_INVALIDARG;
    if (out)
        *out = nullptr;
    if (!text->text || !*text->text)
        return S_FALSE;
    KitScopedBitmap copy;
    if (KitCopyBitmap(&copy, target) != KIT_SUCCESS)
        return E_FAIL;
    // The text is drawn along the picture turned against the rotation; the alignments turn
    // with it.
    StampPlacement work = *placement;
    if (placement->rotation) {
        if (KitRotateBitmap(&copy, -int(placement->rotation) * 100, KIT_ROTATE_RESIZE, 0)
            != KIT_SUCCESS)
            return E_FAIL;
        const WORD h = StampRendererHorizontal(placement->alignment),
                   v = Vertical(placement->alignment);
        const WORD nh = placement->rotation < 0 ? Opposite(v) : v;
        const WORD nv = placement->rotation < 0 ? h : Opposite(h);
        work.alignment = DWORD(nh) | DWORD(nv) << 16;
        work.rotation = 0;
    }
    HDC dc = KitGetBitmapDC(&copy);
    if (!dc)
        return E_FAIL;
    SetTextColor(dc, text->color);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = text->font.lfFaceName[0] ? CreateFontIndirect(&text->font) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT measured { 0, 0, 1, 1 };
    DrawText(dc, text->text, -1, &measured, DT_CALCRECT | DT_NOPREFIX | DT_CENTER);
    RECT r = ComputeStampRect(0, 0, copy.Width, copy.Height, measured.right - measured.left,
        measured.bottom - measured.top, &work);
    if (text->background != STAMP_NO_COLOR) {
        HBRUSH brush = CreateSolidBrush(text->background);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    const int drawn = DrawText(dc, text->text, -1, &r, DT_NOPREFIX | DT_CENTER);
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
    if (KitReleaseBitmapDC(&copy, dc) != KIT_SUCCESS || drawn < 1)
        return E_FAIL;
    // The text with the picture under it, as large as the part inside the picture.
    const RECT inside { std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
        std::min(r.right, copy.Width), std::min(r.bottom, copy.Height) };
    if (inside.right <= inside.left || inside.bottom <= inside.top)
        return S_FALSE;
    if (KitTrimBitmap(
            &copy, inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top)
        != KIT_SUCCESS)
        return E_FAIL;
    if (placement->rotation
        && KitRotateBitmap(&copy, int(placement->rotation) * 100, KIT_ROTATE_RESIZE, 0)
            != KIT_SUCCESS)
        return E_FAIL;
    // Back to where it was cut from, in the target's own coordinates.
    StampPlacement placed = *placement;
    placed.rotation = 0;
    placed.alignment = STAMP_ABSOLUTE | DWORD(STAMP_ABSOLUTE) << 16;
    placed.width = placed.height = 0;
    if (placement->rotation > 0) { // the copy was turned anticlockwise
        placed.x = target->Width - inside.bottom;
        placed.y = inside.left;
    } else if (placement->rotation < 0) { // clockwise
        placed.x = inside.top;
        placed.y = target->Height - inside.right;
    } else {
        placed.x = inside.left;
        placed.y = inside.top;
    }
    return PlaceStamp(target, &copy, STAMP_NO_COLOR, &placed, out);
}

HRESULT CStampRenderer::DrawImageStamp(KitBitmap* target, const StampPicture* picture,
    const StampPlacement* placement, KitBitmap** out)
{
    if (!target || !picture || !placement)
        return E_INVALIDARG;
    if (out)
        *out = nullptr;
    if (!picture->path || !*picture->path)
        return S_FALSE;
    const KitBitmapPtr stamp = LoadImageFile(picture->path, nullptr);
    if (!stamp)
        return E_FAIL;
    return PlaceStamp(target, stamp.Get(), picture->transparent, placement, out);
}
