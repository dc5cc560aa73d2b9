// imagewindow/histogram_dialog.h
//
// "Histogram of intensity values": a bar chart of the 256 levels of one channel of the picture
// on screen (all channels, red, green, blue), the channel's statistics, the values of the level
// under the mouse, a colour ramp under the chart, and the counts copied as text. The
// statistics and the bar heights are plain functions so they can be checked on their own.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"

struct HistogramChannel {
    DWORD counts[256] {};
    DWORD total = 0; // pixels of the picture
    DWORD cumulative[256] {};
    double mean = 0;
    double deviation = 0; // 0 for fewer than two pixels
    DWORD median = 0; // the first level whose cumulative count reaches (total + 1) / 2
    DWORD maximum = 0; // the largest count
};

HistogramChannel ComputeHistogramChannel(const DWORD counts[256], DWORD total);
// The bars of a chart height pixels high. Normalised, the rare very high peaks are cut so the
// rest stay readable: the scale is the mean count plus one standard deviation of the counts,
// unless 16 levels or more reach it.
void ComputeHistogramBars(
    const HistogramChannel& channel, int height, BOOL normalise, int bars[256]);
// The counts as text: 256 lines "level<TAB>count<CR><LF>".
CString FormatHistogramCounts(const HistogramChannel& channel);

// Runs the dialog for bitmap; 1 after it closed, 0 for a null bitmap.
int ShowHistogramDialog(HWND parent, const KitBitmap* bitmap);
