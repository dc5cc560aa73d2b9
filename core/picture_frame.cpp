// core/picture_frame.cpp
//
// Fitting, the ring around a fitted picture, and mirroring. The ring is filled as the four
// bands of outer around inner, which covers exactly the pixels an outline-less polygon of
// the ring covers.
#include "core/picture_frame.h"

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>

int FitRectToFrame(RECT* out, const RECT* frame, int width, int height, DWORD flags)
{
    if (!out || !frame)
        return -2;
    // Decided before the size checks, so the picture's width and height play no part with this
    // flag.
    if (flags & FIT_FRAME) {
        *out = *frame;
        return 1;
    }
    // All frame values are read before out is written, so out and frame may be the same rectangle.
    const int W = frame->right - frame->left, H = frame->bottom - frame->top;
    if (width < 0 || height < 0 || W < 0 || H < 0)
        return -2;
    int w = width, h = height;
    if (!(width <= W && height <= H && !(flags & FIT_ENLARGE))) {
        // A side of 0 would be a divisor below. Such a picture becomes a line along the other
        // side, or a point when both are 0.
        if (width == 0) {
            w = 0;
            h = height == 0 ? 0 : H;
        } else if (height == 0) {
            w = W;
            h = 0;
        } else {
            int fillHeight = MulDiv(H, width, height); // the width that fills the height
            // MulDiv gives -1 on overflow, which goes to the width branch. In an 800 x 800 frame a
            // 3000 x 4000 picture gives 600 and becomes 600 x 800; a 4000 x 3000 one gives 1067
            // and becomes 800 x 600.
            if (fillHeight >= 0 && fillHeight <= W) {
                w = fillHeight;
                // Rounding may have brought the width down to exactly W, so the height is worked
                // out again: 10 x 300 in a 3 x 100 frame gives 3 x 90.
                h = fillHeight == W ? std::min(H, MulDiv(W, height, width)) : H;
            } else {
                w = W;
                h = MulDiv(W, height, width);
            }
        }
    }
    int x = frame->left, y = frame->top;
    // The size never exceeds the frame here, so the space shared out is not negative. Both bits of
    // a pair set together act like left or top.
    switch (flags & 3) {
    case 1:
        x += (W - w) / 2;
        break;
    case 2:
        x += W - w;
        break;
    }
    switch (flags & 12) {
    case 4:
        y += (H - h) / 2;
        break;
    case 8:
        y += H - h;
        break;
    }
    *out = RECT { x, y, x + w, y + h };
    return 1;
}

int FillRectFrame(HDC hdc, const RECT* outer, const RECT* inner)
{
    if (!hdc || !outer || !inner)
        return -2;
    // The brush still belongs to the DC and must not be deleted here.
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetCurrentObject(hdc, OBJ_BRUSH));
    if (!brush)
        return -1;
    // The inner rectangle as far as it lies in the outer one.
    RECT in { std::clamp(inner->left, outer->left, outer->right),
        std::clamp(inner->top, outer->top, outer->bottom),
        std::clamp(inner->right, outer->left, outer->right),
        std::clamp(inner->bottom, outer->top, outer->bottom) };
    // Only an inner rectangle with its sides swapped gets here; it becomes empty, and the bands
    // then cover all of outer.
    if (in.right < in.left)
        in.right = in.left;
    if (in.bottom < in.top)
        in.bottom = in.top;
    const RECT bands[] = {
        { outer->left, outer->top, outer->right, in.top }, // above
        { outer->left, in.bottom, outer->right, outer->bottom }, // below
        { outer->left, in.top, in.left, in.bottom }, // left
        { in.right, in.top, outer->right, in.bottom }, // right
    };
    for (const RECT& band : bands) {
        // An inner edge touching or outside the outer one leaves an empty band.
        if (band.right <= band.left || band.bottom <= band.top)
            continue;
        if (!FillRect(hdc, &band, brush))
            return -1;
    }
    return 1;
}

int MirrorBitmap(KitBitmap* bitmap, BOOL horizontal, BOOL vertical)
{
    if (!bitmap)
        return -2;
    // Mirroring both ways equals a half turn, so one kit call does it.
    if (horizontal && vertical)
        return KitRotateBitmap(bitmap, 18000, KIT_ROTATE_RESIZE, 0);
    if (horizontal)
        return KitReverseBitmap(bitmap);
    if (vertical)
        return KitFlipBitmap(bitmap);
    return 0;
}
