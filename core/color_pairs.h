// core/color_pairs.h
//
// The six process-wide colour-pair lists (numbered 1 to 6) that the slideshow and caption
// settings choose their colours from. They are loaded and saved with the options; a list
// that is still empty after loading gets one default pair, so a pair list is never empty
// while the options are loaded.
//
// The pairs are kept in the compound file "sldshow.sav" of the Config folder, one stream per
// list (lists 1 to 9; the slideshow settings keep lists 7 to 9 themselves):
//   1 "colorpair"  2 "colorpairshape"  3 "colopairborders"  4 "colorpairgradient"
//   5 "colortext"  6 "colorgradienttext"  7 "colorcsback"  8 "colorcstext"  9 "colorframe"
// Stream: DWORD version (0x10009, skipped when read), DWORD count, per pair first colour,
// second colour, id. A pair read back is ticked.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <vector>

// One pair, 16 bytes as it is exchanged with the pair controls.
struct ColorPair {
    COLORREF crFirst = 0x0000FF; // red
    COLORREF crSecond = 0xFF0000; // blue
    DWORD dwId = 0xFFFFFFFF; // creation tick count
    DWORD dwTicked = 1; // ticked in check mode
};
static_assert(sizeof(ColorPair) == 16, "a colour pair is four DWORDs");

using ColorPairList = std::vector<ColorPair>;

inline constexpr int kColorPairListCount = 6;

// g_ColorPairLists[0] is list 1. Plain process-wide data like the options: loaded and saved
// on the master thread while no window thread runs.
extern ColorPairList g_ColorPairLists[kColorPairListCount];

// List 1 to 6, or null for another number.
ColorPairList* GetColorPairList(int list);

// The pair an empty list gets after loading (id 0: the caller stamps it).
ColorPair DefaultColorPair(int list);

// Appends the stored pairs of list 1-9 to pairs (nothing for a missing file or stream, or
// another list number; a damaged stream gives the pairs read before the damage).
void LoadColorPairs(ColorPairList& pairs, int list);
// Replaces the list's stream (making the file when needed); FALSE when it was not written.
BOOL SaveColorPairs(const ColorPairList& pairs, int list);

// Reads the lists, then gives each empty list its default pair stamped with the current
// tick count.
void LoadColorPairLists();
// Writes the lists, then empties them; they must be loaded again before use.
void SaveColorPairLists();
