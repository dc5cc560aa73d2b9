// core/picture_frame.h
//
// Placing a picture in a frame: the rectangle a picture of a given size takes in a frame
// (fitted, aligned), filling the ring of the frame around it, and mirroring a bitmap by the
// two flags the display adjustments and previews keep. Only kernel types here: the GDI
// layer's header stays out of the many files that include this one.
#pragma once

#include "platform/win32/kernel/kernel.h"

struct KitBitmap;

// Fit flags: alignment, enlarging, the frame itself.
constexpr DWORD FIT_LEFT = 0x0000;
constexpr DWORD FIT_HCENTER = 0x0001;
constexpr DWORD FIT_RIGHT = 0x0002;
constexpr DWORD FIT_TOP = 0x0000;
constexpr DWORD FIT_VCENTER = 0x0004;
constexpr DWORD FIT_BOTTOM = 0x0008;
constexpr DWORD FIT_ENLARGE = 0x1000; // a picture smaller than the frame is scaled up too
constexpr DWORD FIT_FRAME = 0x2000; // the result is the frame itself

// The rectangle a width x height picture takes in frame: kept at its size when it fits
// (unless FIT_ENLARGE), else scaled to fit keeping its proportions; aligned by the flags.
// 1, or -2 for a missing rectangle or a negative size.
int FitRectToFrame(RECT* out, const RECT* frame, int width, int height, DWORD flags);

// Fills the part of outer that lies outside inner with the DC's current brush (no outline).
// 1; -1 when drawing failed; -2 for a missing argument.
int FillRectFrame(HDC hdc, const RECT* outer, const RECT* inner);

// Both flags: a half turn; horizontal: left to right; vertical: top to bottom. The kit's
// result; 0 when neither flag is set; -2 for no bitmap.
int MirrorBitmap(KitBitmap* bitmap, BOOL horizontal, BOOL vertical);
