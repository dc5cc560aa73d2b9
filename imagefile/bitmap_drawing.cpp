// imagefile/bitmap_drawing.cpp
//
// The fitted paint used by previews, dialogs and the colour picker.
#include "imagefile/bitmap_drawing.h"

#include "platform/imaging/kit_paint.h"
#include "platform/win32/user/user.h"

// Fits a bitmap into a frame, paints it through the kit and can fill the border left around it.
// DrawBitmapInRect and, through it, DrawPreviewOrCross end in DrawBitmapFitted, which puts the
// palette and brush it selects back before returning.
int DrawBitmapFitted(
    const KitBitmap* bitmap, HDC hdc, const RECT* frame, RECT* placed, DWORD flags, HBRUSH brush)
{
    if (!bitmap || !hdc || !frame)
        return -2;
    RECT rect = *frame;
    FitRectToFrame(&rect, frame, bitmap->Width, bitmap->Height, flags);

    HPALETTE palette = KitCreatePaintPalette(hdc, bitmap);
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
    }
    int result = KitPaintDC(hdc, bitmap, nullptr, nullptr, &rect, nullptr, SRCCOPY) == KIT_SUCCESS
        ? 1
        : -1;
    // The old palette goes back first, because GDI cannot properly delete a palette that is still
    // selected into a DC.
    if (palette) {
        if (oldPalette)
            SelectPalette(hdc, oldPalette, FALSE);
        DeleteObject(palette);
    }
    // Set even when painting failed, as the fitted rectangle is known by then.
    if (placed)
        *placed = rect;

    if (result == 1 && brush && !(flags & FIT_FRAME)) {
        HGDIOBJ oldBrush = SelectObject(hdc, brush);
        if (oldBrush) {
            FillRectFrame(hdc, frame, &rect);
            SelectObject(hdc, oldBrush);
        }
    }
    return result;
}

int DrawBitmapInRect(const KitBitmap* bitmap, HDC hdc, const RECT* frame, RECT* placed, DWORD flags)
{
    return DrawBitmapFitted(bitmap, hdc, frame, placed, flags, nullptr);
}

void DrawPreviewOrCross(const KitBitmap* preview, HDC hdc, const RECT& frame)
{
    if (preview) {
        DrawBitmapInRect(preview, hdc, &frame, nullptr, FIT_HCENTER | FIT_VCENTER);
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, frame.left, frame.top, nullptr);
    LineTo(hdc, frame.right, frame.bottom);
    // LineTo leaves out its end point, hence the shifts by one. In a frame from 0,0 to 10,10 the
    // first line ends on pixel 9,9 and this one runs from 9,0 to 0,9.
    MoveToEx(hdc, frame.right - 1, frame.top, nullptr);
    LineTo(hdc, frame.left - 1, frame.bottom);
    SelectObject(hdc, old);
    DeleteObject(pen);
}
