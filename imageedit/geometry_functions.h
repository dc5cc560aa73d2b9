// imageedit/geometry_functions.h
//
// The property ids of the functions that change how colours are represented (1200..1220)
// and of the geometry functions (1400..1511), and the angle arithmetic they share with their
// dialogs. Values are 32-bit integers unless the comment says otherwise.
#pragma once

#include "platform/win32/kernel/kernel.h"

constexpr WORD PID_SYMMETRY_ROTATION = 61; // 1490: 0 none, 1 clockwise, 2 half, 3 counter
constexpr WORD PID_SYMMETRY_FLIP_VERTICALLY = 62; // 1490, boolean
constexpr WORD PID_SYMMETRY_FLIP_HORIZONTALLY = 63; // 1490, boolean
constexpr WORD PID_SKEW_ANGLE = 64; // 1500, hundredths of a degree
constexpr WORD PID_SKEW_HORIZONTAL = 65; // 1500, boolean
constexpr WORD PID_SKEW_BACKGROUND = 66; // 1500, COLORREF
constexpr WORD PID_ROTATE_ANGLE = 67; // 1450, hundredths of a degree
constexpr WORD PID_ROTATE_RESIZE = 68; // 1450, boolean
constexpr WORD PID_ROTATE_BACKGROUND = 69; // 1450, COLORREF
constexpr WORD PID_HALFTONE_TYPE = 70; // 1200: 1 view, 0 print
constexpr WORD PID_HALFTONE_ANGLE = 71; // 1200, hundredths of a degree
constexpr WORD PID_COLORRES_BITS = 72; // 1220, 16-bit
constexpr WORD PID_COLORRES_PALETTE = 73; // 1220, 16-bit, COLORRES_PALETTE_*
constexpr WORD PID_COLORRES_DITHER = 74; // 1220, 16-bit, COLORRES_DITHER_*
constexpr WORD PID_AUTOTRIM_THRESHOLD = 75; // 1420
constexpr WORD PID_EXPAND_LEFT = 76; // 1510, pixels
constexpr WORD PID_EXPAND_TOP = 77;
constexpr WORD PID_EXPAND_RIGHT = 78;
constexpr WORD PID_EXPAND_BOTTOM = 79;
constexpr WORD PID_EXPAND_COLOR = 80; // 1510, COLORREF
constexpr WORD PID_RESIZE_WIDTH = 83; // 1400
constexpr WORD PID_RESIZE_HEIGHT = 84;
constexpr WORD PID_RESIZE_ASPECT = 85; // 0 none, 1 by width, 2 by height
constexpr WORD PID_RESIZE_PERCENT = 86; // boolean
constexpr WORD PID_RESIZE_RESAMPLE = 87; // boolean
constexpr WORD PID_CROP_LEFT = 88; // 1410
constexpr WORD PID_CROP_RIGHT = 89;
constexpr WORD PID_CROP_TOP = 90;
constexpr WORD PID_CROP_BOTTOM = 91;
constexpr WORD PID_CROP_PERCENT = 92; // boolean
constexpr WORD PID_CROP_CLEAR_OUTSIDE = 96; // 1491, boolean
constexpr WORD PID_EXTRACT_X_FROM = 146; // 1511
constexpr WORD PID_EXTRACT_X_TO = 147;
constexpr WORD PID_EXTRACT_Y_FROM = 148;
constexpr WORD PID_EXTRACT_Y_TO = 149;
constexpr WORD PID_EXTRACT_X_FROM_PERCENT = 150; // booleans, one per value above
constexpr WORD PID_EXTRACT_X_TO_PERCENT = 151;
constexpr WORD PID_EXTRACT_Y_FROM_PERCENT = 152;
constexpr WORD PID_EXTRACT_Y_TO_PERCENT = 153;
constexpr WORD PID_EXTRACT_X_MODE = 154; // 0 from-to, 1 from + width, 2 back from the end,
constexpr WORD PID_EXTRACT_Y_MODE = 155; // 3 centred; others the whole side

constexpr int COLORRES_PALETTE_FIXED = 1;
constexpr int COLORRES_PALETTE_OPTIMIZED = 2;
constexpr int COLORRES_PALETTE_NETSCAPE = 4;
constexpr int COLORRES_PALETTE_GRAYSCALE = 8;
constexpr int COLORRES_PALETTE_BLACK_WHITE = 0x1008;
constexpr int COLORRES_DITHER_NONE = 0;
constexpr int COLORRES_DITHER_FLOYD_STEINBERG = 1; // 1..8: error diffusion kinds
constexpr int COLORRES_DITHER_HALFTONE_PRINT = 0x8000; // bit 15: a halftone pattern
constexpr int COLORRES_DITHER_HALFTONE_VIEW = 0x8001;

// An angle in hundredths of a degree brought into -36000..36000 by whole double turns:
// 36001 acts as -35999 and 100000 as 28000.
int NormalizeTurn(int hundredths);
// a * b / c rounded half away from zero in 64 bits; 0 for c = 0.
int ScaleRounded(int a, int b, int c);
