// album/thumbnails/thumbnail_maker.h
//
// Thumbnails of a mosaic document's items. CThumbnailMaker makes the thumbnail of one item
// (MakeThumbnail: the stored copy when it was made with the current settings, else the image
// file decoded, fitted into the thumbnail frame and written back to the storage), and of a
// whole list of items at once (MakeThumbnails: one decoding worker per core, results handed
// to the caller in the list's order while later items are still being decoded).
//
// Decoding image files is the image-file layer's work, and that layer sits above the item
// records; it installs its loader here (SetThumbnailImageSource), and with it the frame
// grabber that makes a movie's thumbnail. A maker may also be given a loader of its own.
#pragma once

#include "album/item_records.h"
#include "platform/afx/collections.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"

#include <functional>

class CAlbumStorage;

// Loads the picture of path for a thumbnail of at most cx x cy: a new bitmap that may be larger
// than asked (decoded at a reduced scale), or null. info is the item's file information, read when
// it is not. allowPreview: an embedded preview may stand for the image. Loading stops early when
// stopEvent (may be null) is signalled. item is the item whose file it is (null for an album's
// cover picture): a raw picture is developed with the item's own settings when it has them.
using ThumbnailImageLoader = std::function<KitBitmapPtr(LPCTSTR path, CImageFileInfo* info, LONG cx,
    LONG cy, BOOL allowPreview, HANDLE stopEvent, CBaseItem* item)>;
struct ThumbnailImageSource {
    KitBitmapPtr (*loadImage)(LPCTSTR path, CImageFileInfo* info, LONG cx, LONG cy,
        BOOL allowPreview, HANDLE stopEvent, CBaseItem* item);
    // Whether path is a movie: its thumbnail is then a frame of it, never a decoded image.
    BOOL (*isMovie)(LPCTSTR path) = nullptr;
    // The frame of a movie at positionMs (0: the default place for its length) at the movie's
    // size, with info filled (a movie that gives no frame is still described); null when
    // there is none.
    KitBitmapPtr (*loadMovieFrame)(LPCTSTR path, CImageFileInfo* info, DWORD positionMs) = nullptr;
};
void SetThumbnailImageSource(const ThumbnailImageSource* source);
const ThumbnailImageSource* GetThumbnailImageSource();

// Thumbnail size codes of older settings: 0..6 = 64, 80, 96, 100, 112, 128, 200 pixels.
LONG ThumbnailSizeFromCode(DWORD code); // 64 for a code above 6
DWORD ThumbnailCodeFromSize(LONG pixels); // 0 for a size that is not in the list

class CThumbnailMaker {
public:
    struct Settings {
        LONG cx = 80; // the thumbnail frame (the document's SizeCX, SizeCY)
        LONG cy = 80;
        DWORD compression = 0; // the document's Compression
        DWORD quality = 1; // option HQThumbs then: resampled (not 0) or fast scaling
        BOOL allowPreview = FALSE; // with option InternalThumbs: embedded previews may serve
        // A folder's grid: the desktop's shared thumbnail cache (shared_thumbnail_cache.h)
        // serves before the picture is decoded, and takes what is decoded. Never for albums.
        BOOL sharedCache = FALSE;
        DWORD moviePosition = 0; // where a movie's frame is taken (ms); 0: by its length
    };

    // storage may be null (nothing is read or written then). An empty loader takes the
    // installed image source.
    CThumbnailMaker(CAlbumStorage* storage, const Settings& settings,
        ThumbnailImageLoader loader = ThumbnailImageLoader());

    // 0 (the default) = one per processor.
    void SetWorkerCount(int workers) { m_workers = workers; }
    int GetWorkerCount() const;

    // Makes sure the item has a thumbnail; path is the item's file (full path). TRUE when the
    // item was dealt with (it may have no picture: then its failed flag is set). A new
    // thumbnail is written to the storage with a commit.
    BOOL MakeThumbnail(CImageItem* item, LPCTSTR path, HANDLE stopEvent);

    // Every item of items (CImageItem*, the document's order) whose file is folder joined with
    // its path (folder empty, or a path naming its folder: the path is full). Decoding runs on the
    // workers; onResult (may be empty) gets (index, item) on the calling thread in the items'
    // order, each as soon as it and every item before it are done, and the new thumbnails are
    // written to the storage in that order, committed every 100 and at the end. Stops early when
    // stopEvent is signalled. Returns the number of items that have a picture.
    using ResultHandler = std::function<void(INT_PTR index, CImageItem* item)>;

    // What a list call does with one item, asked on the decoding worker just before: pass it
    // by (it still goes to onResult in its place), make its thumbnail with the settings, or
    // make it from the whole image whatever the settings say of embedded previews. Without a
    // chooser every item is made.
    enum ItemChoice { kPassBy, kMake, kMakeWhole };
    using ItemChooser = std::function<ItemChoice(INT_PTR index, CImageItem* item)>;
    void SetItemChooser(ItemChooser chooser) { m_chooser = std::move(chooser); }

    INT_PTR MakeThumbnails(
        const CPtrArray& items, LPCTSTR folder, const ResultHandler& onResult, HANDLE stopEvent);
    // The event that stops a decode under way in a list call (null: the list's stop event).
    // A caller that stops a list only to start another over the same items lets the decodes
    // in flight finish, so that stopping often does not stop every decode halfway.
    void SetDecodeStopEvent(HANDLE event) { m_decodeStopEvent = event; }

private:
    // The steps of MakeThumbnail without the storage write; TRUE in *made when a new
    // thumbnail was made (to be stored). allowPreview stands for the settings' own.
    BOOL Make(CImageItem* item, LPCTSTR path, HANDLE stopEvent, BOOL allowPreview, BOOL* made);
    // Fits the bitmap into the frame (grey kept grey, 24 bits, the adjustments applied); FALSE
    // when the kit failed.
    BOOL Fit(KitBitmap* bitmap, BOOL grayscale, const CImageAdjust& adjust) const;
    // Fits the bitmap without the item's lock, then gives it to the item (with info, when
    // filled, as its file information); the bitmap is freed on failure.
    BOOL FitAndTake(
        CImageItem* item, KitBitmap* bitmap, BOOL fromPreview, const CImageFileInfo* info);
    void Store(CImageItem* item, BOOL commit);

    CAlbumStorage* m_storage;
    Settings m_settings;
    ThumbnailImageLoader m_loader;
    int m_workers = 0;
    ItemChooser m_chooser;
    HANDLE m_decodeStopEvent = nullptr;
};
