// core/color_pairs.cpp
//
// The process-wide colour-pair lists and their load/save around the options. The pairs are
// kept as streams of the compound file "sldshow.sav"; reading and writing those streams
// comes with the album-storage layer, which will fill the marked places below.
#include "core/color_pairs.h"

#include "platform/win32/kernel/kernel.h"

ColorPairList g_ColorPairLists[kColorPairListCount];

namespace {

// Default pair of each list when it is empty after loading.
//   list   first colour   second colour
const COLORREF kDefaultPairs[kColorPairListCount][2] = {
    { 0x0000FF, 0xFF0000 }, // 1
    { 0x00FFFF, 0xFF0000 }, // 2
    { 0xFFFF00, 0xFF0000 }, // 3
    { 0xFF0000, 0x0000FF }, // 4
    { 0x008000, 0xFFFFFF }, // 5
    { 0xFF0000, 0x0000FF }, // 6
};

} // namespace

ColorPairList* GetColorPairList(int list)
{
    if (list < 1 || list > kColorPairListCount)
        return nullptr;
    return &g_ColorPairLists[list - 1];
}

ColorPair DefaultColorPair(int list)
{
    ColorPair pair;
    if (list < 1 || list > kColorPairListCount)
        return pair;
    pair.crFirst = kDefaultPairs[list - 1][0];
    pair.crSecond = kDefaultPairs[list - 1][1];
    pair.dwId = 0;
    pair.dwTicked = 1;
    return pair;
}

void LoadColorPairLists()
{
    for (int list = 1; list <= kColorPairListCount; ++list) {
        ColorPairList& pairs = g_ColorPairLists[list - 1];
        // The stored pairs of "sldshow.sav" are appended here once the compound-file
        // streams exist (album-storage layer).
        if (pairs.empty()) {
            ColorPair pair = DefaultColorPair(list);
            pair.dwId = GetTickCount();
            pairs.push_back(pair);
        }
    }
}

void SaveColorPairLists()
{
    for (ColorPairList& pairs : g_ColorPairLists) {
        // Each list is written to its stream of "sldshow.sav" here once the compound-file
        // streams exist (album-storage layer).
        pairs.clear();
        pairs.shrink_to_fit();
    }
}
