// imagefile/bitmap_drawing.h
//
// Painting a bitmap into a rectangle of a device context, fitted by the frame flags of
// core/picture_frame.h, with the kit's painting palette selected while it paints and,
// optionally, the rest of the frame filled with a brush.
#pragma once

#include "core/picture_frame.h"
#include "platform/imaging/kit_bitmap.h"

// 1 painted; -1 the kit could not paint; -2 no bitmap, DC or frame. placed (when given)
// receives the rectangle the picture took. With a brush and without FIT_FRAME in flags, the
// frame outside the picture is filled with it after a successful paint.
int DrawBitmapFitted(
    const KitBitmap* bitmap, HDC hdc, const RECT* frame, RECT* placed, DWORD flags, HBRUSH brush);
// DrawBitmapFitted without a brush.
int DrawBitmapInRect(
    const KitBitmap* bitmap, HDC hdc, const RECT* frame, RECT* placed, DWORD flags);
// A dialog's preview box: the picture centred in frame, or with none a cross of the shadow
// colour over the box, the sign that there is nothing to show.
void DrawPreviewOrCross(const KitBitmap* preview, HDC hdc, const RECT& frame);
