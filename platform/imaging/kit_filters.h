// platform/imaging/kit_filters.h
//
// The kit's neighbourhood filters: mosaic, average, median, oil paint, sharpen, emboss,
// added noise, solarize and the convolution with a caller's matrix. Indexed pictures keep
// their palette (each result takes the nearest entry); the fourth byte of 32-bit pixels is
// kept. Each but the convolution is an operation of the table (kit_operations.h).
#pragma once

#include "platform/imaging/kit_bitmap.h"

constexpr int KIT_MAX_FILTER_DIMENSION = 11;

// Each pixel channel becomes sum(coefficient x neighbour) / Divisor + Bias, clamped to 0..255;
// the Dimension x Dimension matrix (row by row) is centred on the pixel, edges repeat.
struct KitSpatialFilter {
    long Divisor; // not 0
    long Bias; // -255..255
    int Dimension; // 1..KIT_MAX_FILTER_DIMENSION
    const long* Coefficients; // Dimension * Dimension
};

// Tiles of tile x tile pixels (2..64) take their average colour.
int KitMosaicBitmap(KitBitmap* bitmap, int tile);
// Each pixel the average, median, or the colour of the most frequent grey level of its
// size x size neighbourhood (3..11).
int KitAverageFilterBitmap(KitBitmap* bitmap, int size);
int KitMedianFilterBitmap(KitBitmap* bitmap, int size);
int KitOilPaintBitmap(KitBitmap* bitmap, int size);
// Away from (> 0) or towards (< 0) the 3 x 3 average, in tenths of a percent (-1000..1000).
int KitSharpenBitmap(KitBitmap* bitmap, int change);
// Grey relief lit from direction 0..7 (north, then clockwise in eighths), depth 0..1000 tenths.
int KitEmbossBitmap(KitBitmap* bitmap, int direction, int depth);
// Noise of range 0..1000 tenths of a percent of full scale on channel KIT_CHANNEL_*; the same
// noise at every call.
int KitAddNoiseBitmap(KitBitmap* bitmap, int range, int channel);
// Levels at or above threshold (0..255) are inverted.
int KitSolarizeBitmap(KitBitmap* bitmap, int threshold);
int KitSpatialFilterBitmap(KitBitmap* bitmap, const KitSpatialFilter* filter);

// The kit's predefined 3 x 3 filters, numbers 0..KIT_PREDEFINED_FILTER_COUNT - 1:
//   0..7 emboss and 8..15 compass gradient, each lit from north, then clockwise in eighths;
//   16..19 Laplacian (four-neighbour, eight-neighbour, weighted, diagonal);
//   20, 21 Sobel and 22, 23 Prewitt (horizontal edges, vertical edges);
//   24..26 shift and difference (diagonal, horizontal, vertical);
//   27..30 line segments (horizontal, vertical, left to right, right to left);
//   31 sharpen; 32 smooth.
constexpr int KIT_PREDEFINED_FILTER_COUNT = 33;
// Null for a number outside the list.
const KitSpatialFilter* KitPredefinedFilter(int number);
