// imageedit/filter_functions.h
//
// The property ids of the filter functions (810..900) and the custom filter's reduction of a
// 5 x 5 matrix with an empty outer ring to 3 x 3, shared with their dialogs and the tests.
// Values are 32-bit integers unless the comment says otherwise.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <vector>

constexpr WORD PID_NOISE_CHANNEL = 9; // 850: 0 all, 1 red, 2 green, 3 blue
constexpr WORD PID_MOSAIC_TILE = 13; // 810, pixels
constexpr WORD PID_AVERAGE_SIZE = 14; // 820, pixels
constexpr WORD PID_MEDIAN_SIZE = 15; // 830, pixels
constexpr WORD PID_SHARPNESS = 16; // 840, tenths of a percent
constexpr WORD PID_NOISE_RANGE = 17; // 850, tenths of a percent
constexpr WORD PID_EMBOSS_DIRECTION = 18; // 860, 0..7
constexpr WORD PID_EMBOSS_DEPTH = 19; // 860, tenths
constexpr WORD PID_OILIFY_SIZE = 20; // 870, pixels
constexpr WORD PID_SOLARIZE_THRESHOLD = 21; // 880, 0..255
constexpr WORD PID_PREDEFINED_FILTER = 22; // 890, 0..32
constexpr WORD PID_CUSTOM_DIVISOR = 23; // 900
constexpr WORD PID_CUSTOM_BIAS = 24; // 900
constexpr WORD PID_CUSTOM_SIZE = 25; // 900, n
constexpr WORD PID_CUSTOM_MATRIX = 26; // 900, n x n signed 32-bit coefficients, row by row

constexpr int kMaxCustomFilterSize = 11;

// The matrix a custom filter applies: a 5 x 5 matrix whose outer ring is all zero becomes its
// inner 3 x 3; others stay as they are. size is the side of `matrix`.
std::vector<long> EffectiveFilterMatrix(const std::vector<long>& matrix, int size, int* applied);
