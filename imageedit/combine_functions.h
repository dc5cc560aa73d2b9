// imageedit/combine_functions.h
//
// The property ids of the functions that merge a picture read from a file into the bitmap
// (combine 1100, underlay 1110), shared with their dialogs and the tests. Values are 32-bit
// integers unless the comment says otherwise.
#pragma once

#include "platform/win32/kernel/kernel.h"

constexpr WORD PID_COMBINE_X = 37; // 1100, destination pixels
constexpr WORD PID_COMBINE_Y = 38;
constexpr WORD PID_COMBINE_WIDTH = 39; // 1100, 0: the bitmap's width
constexpr WORD PID_COMBINE_HEIGHT = 40; // 1100, 0: the bitmap's height
constexpr WORD PID_COMBINE_FILE = 41; // 1100, text: the source picture's path
constexpr WORD PID_COMBINE_SOURCE_X = 43; // 1100, source pixels
constexpr WORD PID_COMBINE_SOURCE_Y = 44;
constexpr WORD PID_COMBINE_SOURCE = 45; // 1100, KIT_CB_SRC_* treatment of the source
constexpr WORD PID_COMBINE_DESTINATION = 46; // 1100, KIT_CB_DST_*
constexpr WORD PID_COMBINE_OPERATION = 47; // 1100, KIT_CB_OP_*
constexpr WORD PID_COMBINE_RESULT = 48; // 1100, KIT_CB_RES_*
constexpr WORD PID_UNDERLAY_FILE = 49; // 1110, text: the underlay picture's path
constexpr WORD PID_UNDERLAY_TYPE = 50; // 1110: 0 tile, 1 stretch
constexpr WORD PID_UNDERLAY_EMBOSS = 60; // 1110, boolean; the emboss keeps ids 18 and 19
