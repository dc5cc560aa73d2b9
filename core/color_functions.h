// core/color_functions.h
//
// Colour arithmetic the dialogs and image code share: hue, lightness and saturation on the
// 0-240 scale of the colour dialog, the custom colours kept in the settings, the colour
// count of a DIB header, and the common divisor used to reduce aspect ratios.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/kernel/kernel.h"

// The custom colours of the colour dialog: 16 COLORREF as the 64-byte binary setting
// General\CustomColors; all white when it is missing or short.
constexpr int kCustomColorCount = 16;
void LoadCustomColors(COLORREF colors[kCustomColorCount]);
void SaveCustomColors(const COLORREF colors[kCustomColorCount]);

// Integer conversion as the colour dialog shows it (0..240); grey gives hue 160.
void RgbToHls(COLORREF color, int* hue, int* lightness, int* saturation);

// The text colour readable on a face of that colour: white when the integer mean of red,
// green and blue is below 129, else black.
COLORREF ContrastTextColor(COLORREF face);

// biClrUsed when set (in a header of at least 40 bytes); else 2, 16 or 256 for 1, 4 or 8
// bits per pixel; else 0.
DWORD GetDibColorCount(const BITMAPINFOHEADER* header);

// Greatest common divisor; when one is 0 the other.
long Gcd(long a, long b);

// The system colour dialog as PickColor opens it: full, any colour, starting from *color,
// with the 16 custom colours to show and update. TRUE on OK with *color set.
using ColorChooserProc = BOOL (*)(HWND owner, COLORREF* color, COLORREF custom[kCustomColorCount]);
// The common-dialog layer installs its colour chooser here; until one is installed,
// PickColor answers FALSE (as a cancelled dialog) and changes nothing.
ColorChooserProc SetColorChooser(ColorChooserProc chooser);

// The colour dialog with the stored custom colours; on OK stores the colour and saves the
// custom colours. FALSE on cancel, leaving both unchanged.
BOOL PickColor(HWND owner, COLORREF* color);

// Picks a colour from the screen with cursor shown and the mouse captured by window: a left
// click writes the pixel under the pointer into *color (TRUE); Escape, a right or middle
// click, losing the capture or the program ending give FALSE and leave *color. The old cursor
// comes back and the capture is released.
BOOL PickScreenColor(HWND window, HCURSOR cursor, COLORREF* color);

struct KitBitmap;
// For a bitmap of at most 8 bits per pixel, the palette entry nearest to color (least sum of
// squared differences, the first of equal ones); other bitmaps give color unchanged.
COLORREF GetNearestPaletteColor(const KitBitmap* bitmap, COLORREF color);
// The mean of each channel's histogram, rounded half up; 0 when there is none.
COLORREF GetAverageColor(const KitBitmap* bitmap);
