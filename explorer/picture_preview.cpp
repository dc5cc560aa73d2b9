// explorer/picture_preview.cpp
//
// Loading and painting a dialog's picture preview.
#include "explorer/picture_preview.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_paint.h"

#include <algorithm>

// Holds one picture at a time, scaled when it is loaded so that painting needs no resize. Load
// drops the former picture before anything can fail, so each failure leaves the preview empty.
// Draw then paints only the face and the frame.
CPicturePreview::~CPicturePreview()
{
    Clear();
}

void CPicturePreview::Clear()
{
    m_bitmap.Reset();
}

BOOL CPicturePreview::Load(LPCTSTR path, int page, LONG width, LONG height, BOOL fit)
{
    Clear();
    if (!path || !*path || width <= 0 || height <= 0)
        return FALSE;
    KitBitmapPtr picture = LoadImageFilePage(path, page, nullptr);
    if (!picture)
        return FALSE;
    const LONG pw = picture->Width, ph = picture->Height;
    if (fit && pw > 0 && ph > 0) {
        // The width is tried first, then the height. A 400x300 picture in a 200x100 box gives
        // 200x150, which is too high, so it becomes 133x100. Smaller pictures are enlarged the
        // same way.
        LONG w = width, h = ph * width / pw;
        if (h > height) {
            h = height;
            w = pw * height / ph;
        }
        // A resize that fails leaves no preview rather than a wrong one.
        if (KitSizeBitmap(
                picture.Get(), std::max<LONG>(1, w), std::max<LONG>(1, h), KIT_SIZE_RESAMPLE)
            != KIT_SUCCESS)
            return FALSE;
    }
    m_bitmap = std::move(picture);
    return TRUE;
}

void CPicturePreview::Draw(HDC hdc, const RECT& rect) const
{
    ::FillRect(hdc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    ::FrameRect(hdc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    if (!m_bitmap)
        return;
    const RECT inside { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 };
    const LONG w = m_bitmap->Width, h = m_bitmap->Height;
    // A picture larger than the box starts at its left or top edge instead of at a negative
    // offset.
    const LONG x = inside.left + std::max<LONG>(0, (inside.right - inside.left - w) / 2);
    const LONG y = inside.top + std::max<LONG>(0, (inside.bottom - inside.top - h) / 2);
    const RECT dst { x, y, x + w, y + h };
    KitPaintDC(hdc, m_bitmap.Get(), nullptr, nullptr, &dst, &inside, SRCCOPY);
}
