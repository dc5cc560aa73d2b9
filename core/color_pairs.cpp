// core/color_pairs.cpp
//
// The process-wide colour-pair lists and their load/save around the options, as streams of
// the compound file "sldshow.sav".
#include "core/color_pairs.h"

#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "platform/afx/archive.h"
#include "platform/win32/kernel/kernel.h"

// Holds the six colour-pair lists in memory and moves them to and from one compound file, a stream
// per list. LoadColorPairLists fills the array, and SaveColorPairLists writes it and empties it,
// so the two must alternate. Each transfer opens the file anew and stacks a CArchive on a
// CStreamFile on the list's stream. LoadColorPairs and SaveColorPairs also take lists 7 to 9,
// whose pairs live in a vector of the caller.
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

// Must equal the number of names in kPairStreams. It exceeds kColorPairListCount, so code that
// indexes g_ColorPairLists or kDefaultPairs has to use the smaller limit.
constexpr int kStoredPairLists = 9;
constexpr DWORD kPairStreamVersion = 0x10009;

// Stream of each list number 1 to 9.
const char* const kPairStreams[kStoredPairLists] = {
    "colorpair",
    "colorpairshape",
    "colopairborders",
    "colorpairgradient",
    "colortext",
    "colorgradienttext",
    "colorcsback",
    "colorcstext",
    "colorframe",
};

CString PairFilePath()
{
    return CombinePath(GetConfigFolder(), "sldshow.sav");
}

} // namespace

void LoadColorPairs(ColorPairList& pairs, int list)
{
    if (list < 1 || list > kStoredPairLists)
        return;
    // A file that can't be opened gives a null storage, which OpenStorageStreamEx turns into a
    // null stream, so one test below covers both.
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(PairFilePath(), STG_MODE_EXCLUSIVE));
    auto stream = ComPtr<IStream>::Adopt(
        OpenStorageStreamEx(file.Get(), kPairStreams[list - 1], STG_MODE_READONLY));
    if (stream) {
        CStreamFile in(stream.Get());
        try {
            CArchive ar(&in, CArchive::load);
            DWORD version = 0, count = 0;
            ar >> version >> count;
            // A count larger than the stored data ends in the archive's end-of-file exception. Two
            // pairs take 8 + 2 * 12 = 32 bytes, as dwTicked is not stored.
            for (DWORD i = 0; i < count; ++i) {
                ColorPair pair;
                ar >> pair.crFirst >> pair.crSecond >> pair.dwId;
                pair.dwTicked = 1;
                pairs.push_back(pair);
            }
            ar.Close();
        } catch (CException* e) {
            e->Delete(); // the pairs read so far are used
        }
        in.Detach();
    }
}

BOOL SaveColorPairs(const ColorPairList& pairs, int list)
{
    if (list < 1 || list > kStoredPairLists)
        return FALSE;
    const CString path = PairFilePath();
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path, STG_MODE_EXCLUSIVE));
    // Creating replaces an existing file, so it is done only when none is there. A file that is
    // merely locked or unreadable keeps its other lists, and the save fails.
    if (!file && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        file.Attach(CreateStorageFileEx(path, STG_MODE_EXCLUSIVE));
    auto stream
        = ComPtr<IStream>::Adopt(CreateStorageStreamEx(file.Get(), kPairStreams[list - 1], 0));
    BOOL ok = FALSE;
    if (stream) {
        CStreamFile out(stream.Get());
        try {
            CArchive ar(&out, CArchive::store);
            ar << kPairStreamVersion << static_cast<DWORD>(pairs.size());
            for (const ColorPair& pair : pairs)
                ar << pair.crFirst << pair.crSecond << pair.dwId;
            ar.Close();
            // Set only after Close, which writes out the archive's buffer and can still throw.
            ok = TRUE;
        } catch (CException* e) {
            e->Delete();
        }
        out.Close();
        out.Detach();
        stream.Reset(); // the stream is closed before the file commits
        ok = ok && CommitStorage(file.Get());
    }
    return ok;
}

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
        // This appends, so the list has to be empty beforehand or its pairs would be doubled.
        LoadColorPairs(pairs, list);
        if (pairs.empty()) {
            ColorPair pair = DefaultColorPair(list);
            pair.dwId = GetTickCount();
            pairs.push_back(pair);
        }
    }
}

void SaveColorPairLists()
{
    for (int list = 1; list <= kColorPairListCount; ++list) {
        ColorPairList& pairs = g_ColorPairLists[list - 1];
        SaveColorPairs(pairs, list);
        pairs.clear();
        // clear() alone would keep the vector's memory.
        pairs.shrink_to_fit();
    }
}
