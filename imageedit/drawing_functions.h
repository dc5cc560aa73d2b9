// imageedit/drawing_functions.h
//
// The property ids of the functions that draw onto the picture (3D border 1000, red eye
// reduction 1010, draw text 1020), shared with their dialogs and the tests. Values are 32-bit
// integers unless the comment says otherwise.
#pragma once

#include "platform/win32/kernel/kernel.h"

constexpr WORD PID_REDEYE_COLOR_FROM = 29; // 1010, COLORREF, kept for the dialog
constexpr WORD PID_REDEYE_COLOR_TO = 30; // 1010, COLORREF, kept for the dialog
constexpr WORD PID_REDEYE_THRESHOLD = 31; // 1010, hue units a grown pupil may be from red
constexpr WORD PID_TEXT_TEXT = 32; // 1020, text
constexpr WORD PID_TEXT_FONT = 33; // 1020, binary: LOGFONT (60 bytes) then COLORREF
constexpr WORD PID_TEXT_AUTOFIT = 34; // 1020, boolean, the dialog's alone
constexpr WORD PID_TEXT_X = 35; // 1020, pixels
constexpr WORD PID_TEXT_Y = 36;
constexpr WORD PID_TEXT_HALIGN = 93; // 1020: 0 left, 1 centre, 2 right
constexpr WORD PID_TEXT_VALIGN = 94; // 1020: 0 top, 1 centre, 2 bottom
constexpr WORD PID_BORDER_STYLE = 97; // 1000, the style list's index
constexpr WORD PID_BORDER_LIGHT = 98; // 1000, light source 0..3
constexpr WORD PID_BORDER_WIDTH = 99; // 1000, percent of the picture
constexpr WORD PID_BORDER_LIT = 100; // 1000, intensity change of the lit edge
constexpr WORD PID_BORDER_HALF_LIT = 101;
constexpr WORD PID_BORDER_SHADOW = 102;
constexpr WORD PID_BORDER_HALF_SHADOW = 103;
constexpr WORD PID_BORDER_BACKGROUND = 104; // 1000, COLORREF

// The font block of draw text.
constexpr DWORD kTextFontBlockSize = 64;
