// imageedit/color_functions.h
//
// The property ids of the colour, intensity and colour-setting functions (400..800) and the
// level arithmetic of Hue and Remap intensity, shared by the functions, their dialogs and
// the tests. Every parameter is a 32-bit integer unless its comment says otherwise.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <array>

constexpr WORD PID_BRIGHTNESS = 1; // 400, tenths of a percent
constexpr WORD PID_GAMMA = 2; // 410, hundredths
constexpr WORD PID_CONTRAST = 3; // 420, tenths of a percent
constexpr WORD PID_SATURATION = 4; // 470, tenths of a percent
constexpr WORD PID_CONTRAST_USE_HISTOGRAM = 5; // 420, boolean
constexpr WORD PID_INTENSITY_LOWEST = 6; // 450
constexpr WORD PID_INTENSITY_HIGHEST = 7; // 450
constexpr WORD PID_HUE = 8; // 480, degrees
constexpr WORD PID_REMAP_CHANNEL = 9; // 490: 0 all, 1 red, 2 green, 3 blue
constexpr WORD PID_REMAP_TABLE = 10; // 490, binary block of 256 bytes
constexpr WORD PID_FILL_COLOR = 11; // 600, COLORREF
constexpr WORD PID_POSTERIZE_LEVELS = 12; // 800
constexpr WORD PID_REMAP_OPERATION = 81; // 490, REMAP_*
constexpr WORD PID_REMAP_TEXT = 82; // 490, text
constexpr WORD PID_REMAP_VALUE = 95; // 490, tenths of a percent
constexpr WORD PID_WHITE_POINT_COLOR = 156; // 700, COLORREF
constexpr WORD PID_BLACK_POINT_COLOR = 157; // 701, COLORREF
constexpr WORD PID_GRAY_POINT_COLOR = 158; // 702, COLORREF
constexpr WORD PID_POINT_BALANCE_RGB = 159; // 700, 701, boolean
constexpr WORD PID_GRAY_BALANCE_INTENSITY = 160; // 702, boolean
constexpr WORD PID_GRAY_LEVEL = 161; // 702

constexpr int REMAP_CUSTOM = 0; // the table parameter as it stands
constexpr int REMAP_BRIGHTNESS = 1;
constexpr int REMAP_CONTRAST = 2; // around the channel's mean level
constexpr int REMAP_INVERT = 3;

// A hue in -180..180 degrees: whole turns dropped, so 200 acts as -160 and 540 as 180.
int NormalizeHue(int hue);
// The tables of Remap intensity for a value v in -1000..1000; contrast takes the channel's
// 256-level histogram. Both give the identity for v = 0.
std::array<BYTE, 256> BuildRemapBrightnessTable(int v);
std::array<BYTE, 256> BuildRemapContrastTable(int v, const DWORD counts[256]);
