// album/thumbnails/thumbnail_maker.cpp
//
// One item: stored copy, else decode, fit, take. A list: a shared index hands the items to
// the workers in the list's order; each finished item is marked in its slot, and the calling
// thread walks the slots in order, storing and reporting each as soon as it and all before it
// are done. Lock order: the storage's lock before an item's (the storage takes the item's
// lock when it reads or writes its thumbnail); the maker never calls the storage while it
// holds an item's lock.
#include "album/thumbnails/thumbnail_maker.h"

#include "album/album_storage.h"
#include "album/thumbnails/shared_thumbnail_cache.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<const ThumbnailImageSource*> g_imageSource { nullptr };

constexpr LONG kSizeCodes[] = { 64, 80, 96, 100, 112, 128, 200 };
// Thumbnails written between two commits of the storage.
constexpr int kCommitEvery = 100;

bool Landscape(LONG width, LONG height)
{
    return width > height;
}

} // namespace

void SetThumbnailImageSource(const ThumbnailImageSource* source)
{
    g_imageSource.store(source);
}

const ThumbnailImageSource* GetThumbnailImageSource()
{
    return g_imageSource.load();
}

LONG ThumbnailSizeFromCode(DWORD code)
{
    return code < std::size(kSizeCodes) ? kSizeCodes[code] : 64;
}

DWORD ThumbnailCodeFromSize(LONG pixels)
{
    for (DWORD code = 0; code < std::size(kSizeCodes); ++code) {
        if (kSizeCodes[code] == pixels)
            return code;
    }
    return 0;
}

CThumbnailMaker::CThumbnailMaker(
    CAlbumStorage* storage, const Settings& settings, ThumbnailImageLoader loader)
    : m_storage(storage)
    , m_settings(settings)
    , m_loader(std::move(loader))
{
    if (!m_loader) {
        m_loader = [](LPCTSTR path, CImageFileInfo* info, LONG cx, LONG cy, BOOL allowPreview,
                       HANDLE stopEvent, CBaseItem* item) -> KitBitmapPtr {
            const ThumbnailImageSource* source = GetThumbnailImageSource();
            return source ? source->loadImage(path, info, cx, cy, allowPreview, stopEvent, item)
                          : nullptr;
        };
    }
}

int CThumbnailMaker::GetWorkerCount() const
{
    if (m_workers > 0)
        return m_workers;
    return std::max(1u, std::thread::hardware_concurrency());
}

BOOL CThumbnailMaker::Fit(KitBitmap* bitmap, BOOL grayscale, const CImageAdjust& adjust) const
{
    RECT frame = { 0, 0, m_settings.cx - 1, m_settings.cy - 1 };
    RECT fitted {};
    FitRectToFrame(&fitted, &frame, bitmap->Width, bitmap->Height, FIT_HCENTER | FIT_VCENTER);
    const LONG width = std::max<LONG>(1, fitted.right - fitted.left);
    const LONG height = std::max<LONG>(1, fitted.bottom - fitted.top);
    int result = KIT_SUCCESS;
    if (m_settings.quality) {
        // A grey picture stays grey: resampling its palette indices would mix them.
        if (bitmap->BitsPerPixel <= 8 && grayscale)
            result = KitGrayscaleBitmap(bitmap);
        if (result == KIT_SUCCESS && (width != bitmap->Width || height != bitmap->Height))
            result = KitResampleBitmap(bitmap, width, height);
    } else if (width != bitmap->Width || height != bitmap->Height) {
        result = KitSizeBitmap(bitmap, width, height, KIT_SIZE_NORMAL);
    }
    if (result == KIT_SUCCESS && bitmap->BitsPerPixel != 24)
        result = KitColorResBitmap(bitmap, bitmap, 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0);
    if (result != KIT_SUCCESS)
        return FALSE;
    if (!adjust.IsEmpty())
        adjust.Apply(bitmap);
    return TRUE;
}

BOOL CThumbnailMaker::FitAndTake(
    CImageItem* item, KitBitmap* bitmap, BOOL fromPreview, const CImageFileInfo* info)
{
    // The pixel work runs on a copy of what it reads of the item and without the item's lock:
    // the windows paint the item under that lock and must not wait for a resample.
    BOOL grayscale = FALSE;
    CImageAdjust adjust;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        grayscale = (info && info->filled ? info->grayscale : item->m_fileInfo.grayscale) == 1;
        adjust = item->m_adjust;
    }
    const BOOL fitted = Fit(bitmap, grayscale, adjust);
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    if (info && info->filled)
        item->m_fileInfo = *info;
    if (!fitted) {
        FreeThumbnailBitmap(bitmap);
        item->m_madeThumbnail = 0; // the next attempt tries again
        return FALSE;
    }
    item->SetThumbnailBitmap(bitmap);
    item->m_fromPreview = fromPreview ? 1 : 0;
    item->m_madeThumbnail = 1;
    item->m_thumbFailed = 0;
    if (!fromPreview) {
        item->m_thumbWidth = static_cast<DWORD>(m_settings.cx);
        item->m_thumbHeight = static_cast<DWORD>(m_settings.cy);
        item->m_thumbCompression = m_settings.compression;
        item->m_thumbQuality = m_settings.quality;
        item->m_thumbDirty = 1;
        item->m_dirty = 1;
    }
    return TRUE;
}

BOOL CThumbnailMaker::Make(
    CImageItem* item, LPCTSTR path, HANDLE stopEvent, BOOL allowPreview, BOOL* made)
{
    *made = FALSE;
    // The item lock is never held while the storage is called: the storage takes an item's
    // lock under its own when it writes that item's thumbnail (the saver thread does), so
    // the other order could deadlock. Two threads making one item's thumbnail at once both
    // decode; the last one's picture stays.
    BOOL same = FALSE;
    BOOL albumFile = FALSE;
    BOOL remaking = FALSE;
    DWORD id = 0;
    CImageFileInfo info;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (item->m_madeThumbnail)
            return TRUE;
        same = item->m_thumbWidth == static_cast<DWORD>(m_settings.cx)
            && item->m_thumbHeight == static_cast<DWORD>(m_settings.cy)
            && item->m_thumbCompression == m_settings.compression
            && item->m_thumbQuality == m_settings.quality;
        albumFile = item->m_albumFile != 0;
        id = item->m_id;
        info = item->m_fileInfo;
        // A picture shown already that is to be made again (new thumbnail settings, a file
        // changed here) comes from the file itself, not from a copy of the old one.
        remaking = item->GetThumbnailBitmap() != nullptr && !item->m_fromPreview;
    }
    // The stored copy, when the storage has one that decodes.
    auto takeStored = [&]() -> BOOL {
        if (!m_storage || id == 0 || !m_storage->LoadThumbnail(item))
            return FALSE;
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (!item->GetThumbnailBitmap())
            return FALSE;
        item->m_madeThumbnail = 1;
        return TRUE;
    };
    if (same && m_storage && id != 0) {
        item->SetThumbnailBitmap(nullptr);
        if (takeStored())
            return TRUE;
    }

    // The file to decode: an album stands for itself by its picture item's file.
    CString source = path;
    if (albumFile) {
        item->GetAlbumCoverPath(source, path);
        if (source.IsEmpty()) {
            KitBitmap* cover = LoadAlbumCoverThumbnail(path);
            if (cover)
                return FitAndTake(item, cover, TRUE, nullptr);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_madeThumbnail = 1;
            item->m_thumbFailed = 1;
            return TRUE;
        }
    }
    const BOOL preview = allowPreview;
    CBaseItem* owner = albumFile ? nullptr : item; // a cover picture is another item's file
    const ThumbnailImageSource* grabber = GetThumbnailImageSource();
    const BOOL movie
        = grabber && grabber->isMovie && grabber->loadMovieFrame && grabber->isMovie(source);
    // The desktop's cache first: a thumbnail made of this very file (by this program or
    // another) saves the decode. What is decoded then covers the cache's size class, so that
    // the thumbnail written there is as large as the class says. A movie's frame is taken by
    // the grabber, which also tells its size and length for the tips.
    const BOOL shared = m_settings.sharedCache && !albumFile && !movie;
    const CSharedThumbnailCache cache(m_settings.cx, m_settings.cy);
    LONG wantedX = m_settings.cx, wantedY = m_settings.cy;
    if (shared && !remaking) {
        KitBitmap* cached = nullptr;
        switch (cache.Find(std::string(source), &cached)) {
        case CSharedThumbnailCache::kHit:
            *made = FitAndTake(item, cached, FALSE, nullptr);
            return TRUE;
        case CSharedThumbnailCache::kFailed: {
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_thumbFailed = 1;
            item->m_madeThumbnail = 1;
            return TRUE;
        }
        case CSharedThumbnailCache::kMiss:
            break;
        }
    }
    if (shared)
        wantedX = wantedY = std::max({ cache.Pixels(), m_settings.cx, m_settings.cy });
    KitBitmapPtr bitmap;
    if (movie) {
        bitmap = grabber->loadMovieFrame(source, &info, m_settings.moviePosition);
        // A movie without a frame is still described: its size and length for the tips.
        if (!bitmap && info.filled) {
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_fileInfo = info;
        }
    } else {
        bitmap = m_loader(source, &info, wantedX, wantedY, preview, stopEvent, owner);
    }
    BOOL fromPreview = FALSE;
    if (bitmap && preview && !movie) {
        const LONG w = static_cast<LONG>(info.width);
        const LONG h = static_cast<LONG>(info.height);
        // A file without an embedded stamp was decoded at a reduced scale, not previewed: that
        // picture is the thumbnail to keep, and decoding the file again would add nothing.
        const BOOL hasStamp = (info.flags & CImageFileInfo::kFlagHasStamp) != 0;
        fromPreview = hasStamp && w > 0 && h > 0 && (bitmap->Width != w || bitmap->Height != h);
        // A preview not turned like the image would show the picture on its side.
        if (fromPreview && Landscape(bitmap->Width, bitmap->Height) != Landscape(w, h)) {
            bitmap = m_loader(source, &info, wantedX, wantedY, FALSE, stopEvent, owner);
            fromPreview = FALSE;
        }
    }
    // An embedded preview is smaller than the picture and not always of its proportions: only
    // a picture decoded from the file itself goes to the desktop's cache.
    if (bitmap && shared && !fromPreview)
        cache.Store(std::string(source), bitmap.Get(), static_cast<LONG>(info.width),
            static_cast<LONG>(info.height));
    if (bitmap) {
        *made = FitAndTake(item, bitmap.Detach(), fromPreview, &info) && !fromPreview;
        return TRUE;
    }
    // Nothing decoded (a damaged file, a stop): the picture shown, or else an older stored
    // one, is better than none.
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (item->GetThumbnailBitmap()) {
            item->m_madeThumbnail = 1;
            return TRUE;
        }
    }
    if (takeStored())
        return TRUE;
    if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
        return FALSE; // stopped, not failed: the next pass tries again
    if (shared)
        cache.StoreFailure(std::string(source));
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    item->m_thumbFailed = 1;
    item->m_madeThumbnail = 1;
    return TRUE;
}

void CThumbnailMaker::Store(CImageItem* item, BOOL commit)
{
    if (!m_storage || m_storage->IsReadOnly())
        return;
    if (item->m_id == 0) {
        const DWORD id = m_storage->NewItemId();
        if (id == 0 || id == static_cast<DWORD>(-1))
            return;
        item->m_id = id;
    }
    m_storage->WriteItem(item, FALSE);
    m_storage->SaveThumbnail(item, FALSE);
    if (commit)
        m_storage->CommitIfTransacted();
}

BOOL CThumbnailMaker::MakeThumbnail(CImageItem* item, LPCTSTR path, HANDLE stopEvent)
{
    if (!item || !path)
        return FALSE;
    BOOL made = FALSE;
    const BOOL done = Make(item, path, stopEvent, m_settings.allowPreview, &made);
    if (made)
        Store(item, TRUE);
    return done;
}

INT_PTR CThumbnailMaker::MakeThumbnails(
    const CPtrArray& items, LPCTSTR folder, const ResultHandler& onResult, HANDLE stopEvent)
{
    const INT_PTR count = items.GetSize();
    if (count == 0)
        return 0;
    std::vector<CString> paths(static_cast<size_t>(count));
    for (INT_PTR i = 0; i < count; ++i) {
        const auto* item = static_cast<const CImageItem*>(items[i]);
        // A view's worker calls this while the window's thread may rename the item.
        const CString stored = item->CopyPath();
        // A path that names its folder (an album's items) is full already.
        const BOOL full = stored.Find('/') >= 0;
        paths[i] = folder && *folder && !full ? CombinePath(folder, stored) : stored;
    }

    enum : BYTE { kPending, kDone, kMade };
    std::vector<BYTE> state(static_cast<size_t>(count), kPending); // under lock
    std::mutex lock;
    std::condition_variable changed;
    int running = 0; // workers still running, under lock
    std::atomic<INT_PTR> next { 0 };
    std::atomic<bool> stopping { false };

    auto work = [&] {
        for (;;) {
            if (stopping.load())
                break;
            if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
                stopping.store(true);
                break;
            }
            const INT_PTR i = next.fetch_add(1);
            if (i >= count)
                break;
            auto* item = static_cast<CImageItem*>(items[i]);
            BOOL made = FALSE;
            const ItemChoice choice = m_chooser ? m_chooser(i, item) : kMake;
            if (choice != kPassBy)
                Make(item, paths[i], m_decodeStopEvent ? m_decodeStopEvent : stopEvent,
                    choice == kMake && m_settings.allowPreview, &made);
            std::lock_guard<std::mutex> guard(lock);
            state[i] = made ? kMade : kDone;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> guard(lock);
        --running;
        changed.notify_all();
    };

    const int workers = static_cast<int>(std::min<INT_PTR>(GetWorkerCount(), count));
    std::vector<std::thread> threads;
    running = workers;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back(work);

    INT_PTR withPicture = 0;
    int sinceCommit = 0;
    for (INT_PTR i = 0; i < count; ++i) {
        BYTE s = kPending;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return state[i] != kPending || running == 0; });
            s = state[i];
        }
        if (s == kPending)
            break; // stopped before this item
        auto* item = static_cast<CImageItem*>(items[i]);
        if (s == kMade) {
            Store(item, FALSE);
            if (++sinceCommit == kCommitEvery) {
                if (m_storage)
                    m_storage->CommitIfTransacted();
                sinceCommit = 0;
            }
        }
        if (item->GetThumbnailBitmap())
            ++withPicture;
        if (onResult)
            onResult(i, item);
    }
    stopping.store(true);
    for (std::thread& t : threads)
        t.join();
    if (m_storage && sinceCommit)
        m_storage->CommitIfTransacted();
    return withPicture;
}
