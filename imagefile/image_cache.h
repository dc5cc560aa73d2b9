// imagefile/image_cache.h
//
// The last few full-size images the library decoded, so that reopening an image window or
// stepping back in a slideshow does not decode the file again. One process-wide cache: callers
// hand it copies of what they decoded and ask it for copies before decoding, and name files
// they will need soon, which a low-priority loader thread decodes into it. Only files that are
// expensive to decode and big enough to matter are kept. Nothing is written to disk; the only
// setting is "EnableCache" of section "Image".
//
// An entry's picture is shared, never written: a view that shows it holds a reference instead
// of a copy (a 24 MP photo is 72 MB of pixels), and makes its own copy only when it is about to
// change the picture. Dropping an entry only drops the cache's reference; the pixels live as
// long as someone shows them.
#pragma once

#include "core/image_file_info.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <functional>
#include <memory>

// What the cache keeps of an image item: its path, the file's last-write time and size as the
// item found them, and its description.
struct ImageCacheItem {
    CString path;
    FILETIME fileTime = {};
    DWORD fileSize = 0;
    CImageFileInfo info;
};

// A decoded picture several owners read at once and nobody writes to; the last owner frees it.
using SharedBitmap = std::shared_ptr<const KitBitmap>;
// Takes over owned; null gives an empty reference.
SharedBitmap ShareBitmap(KitBitmapPtr owned);
// The picture as the caller's own to change: the record itself when shared holds the only
// reference and came from ShareBitmap, else a copy. shared is emptied on success; null (and
// shared kept) when shared is empty or there is no memory for the copy.
KitBitmapPtr TakeOrCopySharedBitmap(SharedBitmap& shared);

// Each does nothing, or returns FALSE, while the cache does not exist.
void CreateImageCache();
void DestroyImageCache();
// A reference to the entry's picture (no copy) when a current entry exists.
BOOL GetCachedImage(LPCTSTR path, SharedBitmap* bitmap);
// A new bitmap (the caller frees it) when a current entry exists: for callers that change it.
BOOL GetCachedImage(LPCTSTR path, KitBitmap** bitmap);
// Keeps a reference to bitmap when the file may be cached; TRUE when a new entry was stored.
// item may be null. Whoever shares the picture must not write to it from now on.
BOOL AddImageToCache(LPCTSTR path, const ImageCacheItem* item, const SharedBitmap& bitmap);
// Stores a copy of bitmap when the file may be cached; TRUE when a new entry was stored. item
// may be null; the caller keeps its bitmap in every case.
BOOL AddImageToCache(LPCTSTR path, const ImageCacheItem* item, const KitBitmap* bitmap);
// Names a file to decode in the background; a newer request replaces an unfinished one.
void PrefetchImage(LPCTSTR path, const ImageCacheItem* item);
void RemoveFromImageCache(LPCTSTR path);
void RemoveCdRomImagesFromCache();
void ClearImageCache();
BOOL IsImageCacheEnabled();
// Enables or disables the cache and stores the choice.
void EnableImageCache(BOOL enable);

// --- For tests -----------------------------------------------------------------------------------
// The decoder the loader thread uses (LoadImageFileEx by default): (item, callback, data).
using ImageCacheDecoder = std::function<KitBitmapPtr(ImageCacheItem& item, KitLoadCallback, void*)>;
void SetImageCacheDecoderForTesting(ImageCacheDecoder decoder);
// Called on the loader thread after each load with the path and whether an entry was stored.
void SetImageCacheLoadObserverForTesting(
    std::function<void(const CString& path, BOOL stored)> observer);
// Paths of the entries, most recently used first.
void GetImageCachePathsForTesting(CStringArray& paths);
