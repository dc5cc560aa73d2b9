// album/thumbnails/thumbnail_cache_cleaning.h
//
// Cleaning the thumbnail cache of the Data folder (the Thumbnails page's "Clear"): the mosaic
// map loses the entries of folders that are gone, the mosaic files that hold nothing but what
// can be made again (records and thumbnails of plain folders) are deleted, and the files the
// user put work into (saved orders, a sequence-number order, item URLs or comments) lose only
// their thumbnails and are compacted.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// What a cleaning did, for the caller and tests.
struct ThumbnailCacheCleaning {
    int deleted = 0; // mosaic files deleted
    int kept = 0; // mosaic files kept without their thumbnails
    int leftAlone = 0; // mosaic files that could not be opened (in use, unreadable)
    int entriesRemoved = 0; // mosaic map entries removed
};

// Cleans the Data folder's thumbnail cache; works through what it can open and reports
// nothing to the user. The counts go to *done when given.
void CleanThumbnailCache(ThumbnailCacheCleaning* done = nullptr);

// The options dialog's "Clear": the same, under the wait cursor the page shows.
void CleanThumbnailCacheFromOptions(HWND owner);
