// imagefile/resize_and_border.h
//
// The steps that turn a picture into a framed thumbnail from one ResizeParams record: resize to
// a target size, a 3D border drawn into the pixels (flat, faded, or a frame with a soft
// shadow), and padding to the exact target size. Drawing the border through a device context
// is the GDI layer's; everything here works on the bitmap's pixels.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// Sixteen 32-bit values, in this order (stored by batch scenarios).
struct ResizeParams {
    DWORD highQuality = 1; // resampled resize instead of the fast one
    DWORD height = 100; // target height
    DWORD width = 100; // target width
    DWORD fitSide = 0; // 0 none, 1 the width decides, 2 the height decides
    DWORD keepAspect = 1;
    DWORD allowGrow = 0;
    DWORD padToSize = 0;
    COLORREF fillColor = 0xFFFFFF; // padding and frame
    DWORD borderKind = 5; // 4 flat, 5 faded, 6 frame with a soft shadow, 7 faded; else none
    DWORD lightCorner = 0; // 0 top left, 1 top right, 2 bottom right, 3 bottom left
    DWORD borderSize = 10; // percent of the smaller side
    LONG litVertical = 500; // per mille
    LONG litHorizontal = 250;
    LONG shadowVertical = -500; // also the shadow strength of kind 6
    LONG shadowHorizontal = -250;
    DWORD frameKeepsSize = 0; // kind 6: frame around the picture instead of shrinking it first
};

// The size of a w x h picture fitted into a x b, shrinking only and keeping proportions.
SIZE FitSizeToFrame(LONG w, LONG h, LONG a, LONG b);

void ResizeBitmapToFit(KitBitmap* bitmap, const ResizeParams& params);
void Apply3DBorder(KitBitmap* bitmap, const ResizeParams& params, BOOL reportProgress);
int Draw3DBorder(KitBitmap* bitmap, int kind, int width, int lightCorner, LONG shadowVertical,
    LONG shadowHorizontal, LONG litVertical, LONG litHorizontal, COLORREF color,
    BOOL reportProgress, BOOL frameKeepsSize);
void ExpandCanvas(KitBitmap* bitmap, const ResizeParams& params);
int EdgeShade(LONG shade, int width, int position, int kind);
int RemapLightCorner(int viewPerspective, int corner);
void DrawSoftShadow(KitBitmap* bitmap, int corner, int width, LONG shade, BOOL reportProgress);
