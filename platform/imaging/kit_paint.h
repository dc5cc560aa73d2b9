// platform/imaging/kit_paint.h
//
// The kit's display role: painting a bitmap into a device context (any depth, either row
// order, scaled), the palette a caller selects before painting, and the display gamma that
// painting applies. The pixels go through the GDI layer's StretchDIBits; nothing here keeps
// state but the gamma.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"

// Paints the part src of bitmap (picture pixels from the top left; null: the whole bitmap)
// into dst (logical coordinates of hdc; null: the bitmap's size at 0,0), scaled to fit. A
// source clip (picture pixels) or destination clip (logical) restricts what is painted; null
// for none. rop is SRCCOPY, SRCAND, SRCPAINT or SRCINVERT. The source rectangle is clipped
// to the bitmap and the destination shrinks with it, so nothing outside the picture is drawn.
// KIT_SUCCESS; KIT_ERROR_INV_BITMAP; KIT_ERROR_INV_PARAMETER for a bad DC, rectangle or rop.
int KitPaintDC(HDC hdc, const KitBitmap* bitmap, const RECT* src, const RECT* srcClip,
    const RECT* dst, const RECT* dstClip, DWORD rop);

// A logical palette of an indexed bitmap's colours, for palette devices (the caller selects,
// realises and deletes it); null for 16 bits and more, or a bad bitmap.
HPALETTE KitCreatePaintPalette(HDC hdc, const KitBitmap* bitmap);

// Gamma applied to every painted colour, in hundredths: 100 is neutral, larger brightens
// the mid tones (out = 255 * (in / 255) ^ (100 / gamma)). Process-wide; 1..10000, else
// KIT_ERROR_INV_PARAMETER.
int KitSetDisplayGamma(UINT gamma);
UINT KitGetDisplayGamma();
