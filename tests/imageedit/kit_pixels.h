// tests/imageedit/kit_pixels.h
//
// Comparing two kit bitmaps pixel by pixel for the image function tests: the same size, the
// same depth and the same colour at every pixel.
#pragma once

#include "platform/imaging/kit.h"

inline bool SamePixels(const KitBitmap& a, const KitBitmap& b)
{
    if (a.Width != b.Width || a.Height != b.Height || a.BitsPerPixel != b.BitsPerPixel)
        return false;
    for (LONG y = 0; y < a.Height; ++y)
        for (LONG x = 0; x < a.Width; ++x)
            if (KitGetPixelColor(&a, y, x) != KitGetPixelColor(&b, y, x))
                return false;
    return true;
}

// The same for pointers: a missing picture is never the same as another.
inline bool SamePixels(const KitBitmap* a, const KitBitmap* b)
{
    return a && b && SamePixels(*a, *b);
}
