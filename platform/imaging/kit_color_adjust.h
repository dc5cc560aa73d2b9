// platform/imaging/kit_color_adjust.h
//
// The kit's colour adjustments: brightness, contrast, saturation and hue, gamma, the levels
// taken from the picture's histogram (equalise, stretch, contrast around the mean), intensity
// detection, posterize, clear and the remap of levels through a caller's table. Changes are in
// the units the product's image functions and display adjustments pass: brightness,
// contrast and saturation in tenths of a percent (-1000..1000), hue in degrees (-360..360);
// 0 leaves the bitmap as it is. Indexed bitmaps change their palette; 16, 24 and 32-bit
// bitmaps their pixels (the fourth byte of 32-bit pixels is kept).
#pragma once

#include "platform/imaging/kit_bitmap.h"

// Towards white (> 0) or black (< 0): 1000 makes every pixel white, -1000 black.
int KitChangeBitmapBrightness(KitBitmap* bitmap, int change);
// Spreads (> 0) or gathers (< 0) the levels around mid-grey: 1000 leaves only black and
// white, -1000 a flat grey.
int KitChangeBitmapContrast(KitBitmap* bitmap, int change);
// Away from (> 0) or towards (< 0) each pixel's grey level: -1000 gives greys, 1000 twice
// the colour.
int KitChangeBitmapSaturation(KitBitmap* bitmap, int change);
// Turns every colour around the colour wheel by angle degrees (red by 120 becomes green),
// keeping its brightest and darkest channel values; greys stay.
int KitChangeBitmapHue(KitBitmap* bitmap, int angle);

// Gamma in hundredths (10..1000): above 100 lightens the middle levels, 100 changes nothing.
int KitChangeBitmapGamma(KitBitmap* bitmap, int gamma);
// As KitChangeBitmapContrast, around the picture's mean grey level instead of mid-grey.
int KitChangeBitmapHistogramContrast(KitBitmap* bitmap, int change);
// Grey levels spread so that each holds about as many pixels.
int KitHistogramEqualizeBitmap(KitBitmap* bitmap);
// The lowest and highest level present become 0 and 255.
int KitStretchBitmapIntensity(KitBitmap* bitmap);
// Pixels with a grey level in [lowest, highest] (0..255) become white, the others black (all
// of them when lowest is above highest).
int KitIntensityDetectBitmap(KitBitmap* bitmap, int lowest, int highest);
// Each channel to `levels` (2..64) levels.
int KitPosterizeBitmap(KitBitmap* bitmap, int levels);
// Every stored bit 0.
int KitClearBitmap(KitBitmap* bitmap);
// Every level of the channel (KIT_CHANNEL_MASTER: all three) through table.
int KitRemapBitmapIntensity(KitBitmap* bitmap, const BYTE table[256], int channel);
