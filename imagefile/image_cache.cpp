// imagefile/image_cache.cpp
//
// CImageCache: entries most recently used first, at most four and at most a quarter of the
// physical memory of decoded pixels. Locks: the list lock guards the entries; the pending lock
// guards the pending item and is held by the loader for a whole decode; the thread lock only
// serialises enabling and disabling. The loader takes the list lock only after releasing the
// pending lock, so the two are never held together. A prefetch raises the abort flag before
// it asks for the pending lock, so the running decode gives up at its next progress call.
#include "imagefile/image_cache.h"

#include "core/file_functions.h"
#include "core/settings.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/image_loading.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Entries are handled through unique_ptr, so reordering the list moves pointers only, and a
// reference to *item stays valid meanwhile. The item's fileSize and fileTime are what Lookup
// compares with the file on disk.
struct ImageCacheEntry {
    std::unique_ptr<ImageCacheItem> item;
    SharedBitmap bitmap; // read only: views may hold it too
};

// Frees the record unless its one owner took it back (TakeOrCopySharedBitmap).
struct SharedBitmapDeleter {
    // Set through std::get_deleter on the copy kept inside the shared_ptr's control block, just
    // before the last reference is reset.
    bool released = false;
    void operator()(const KitBitmap* bitmap) const
    {
        if (!released)
            FreeBitmap(const_cast<KitBitmap*>(bitmap));
    }
};

// A failed query gives 0, from which ComputeLimits derives a budget of 0, and that means a
// disabled cache.
ULONGLONG TotalPhysicalMemory()
{
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

ULONGLONG FileTimeValue(const FILETIME& time)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 2 give 4294967298, so values compare in time order.
    return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Only letter case is ignored; two different spellings of one file, such as a relative and a full
// path, count as different files.
bool SamePath(const CString& a, LPCTSTR b)
{
    return a.CompareNoCase(b) == 0;
}

class CImageCache {
public:
    CImageCache();
    ~CImageCache();

    // Reads the atomic budget without a lock, so callers can test it before they touch the disk or
    // wait for the list lock.
    BOOL IsEnabled() const { return m_byteBudget != 0; }
    void Enable(BOOL enable);
    BOOL Lookup(LPCTSTR path, SharedBitmap* bitmap);
    // item is changed in place when its description is out of date, so callers pass a copy of
    // their own. Exactly one of bitmap and shared is given.
    BOOL AddIfCacheable(ImageCacheItem& item, const KitBitmap* bitmap, const SharedBitmap& shared);
    void Prefetch(const ImageCacheItem& item);
    void Remove(LPCTSTR path);
    void RemoveCdRom();
    void Clear(bool lock);
    void GetPaths(CStringArray& paths);

    ImageCacheDecoder decoder;
    std::function<void(const CString&, BOOL)> observer;

private:
    BOOL IsCacheable(const ImageCacheItem& item, bool prefetch) const;
    // Stores shared, or a copy of bitmap when shared is empty.
    BOOL Add(const ImageCacheItem& item, const KitBitmap* bitmap, SharedBitmap shared);
    void StartLoader();
    void StopLoader();
    static DWORD LoaderThread(LPVOID parameter);
    static int LoadProgress(KitFileInfo*, KitBitmap*, BYTE*, DWORD, LONG, LONG, void* data);
    void ComputeLimits();

    std::vector<std::unique_ptr<ImageCacheEntry>> m_entries; // most recently used first
    std::mutex m_listLock; // guards m_entries
    std::mutex m_threadLock; // serialises starting and stopping the loader
    std::mutex m_pendingLock; // guards m_pending; held by the loader for a whole decode
    ImageCacheItem m_pending;
    HANDLE m_thread = nullptr;
    HANDLE m_wakeEvent = nullptr; // auto-reset: one signal, one load
    // Atomic because the loader and the progress callback read these flags without taking a lock.
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_abort { false };
    std::atomic<DWORD> m_byteBudget { 0 }; // 0: disabled
    DWORD m_entryLimit = 0;
    DWORD m_imageLimit = 0;
};

CImageCache* g_imageCache = nullptr;
std::mutex g_imageCacheLock; // guards creating and destroying g_imageCache

CImageCache::CImageCache()
{
    if (ReadSettingDword("Image", "EnableCache", 1) != 0)
        Enable(TRUE);
}

// The loader must be gone first, since it uses the members. After that no other thread of the
// cache's own is left, so the entries are cleared without the list lock.
CImageCache::~CImageCache()
{
    StopLoader();
    Clear(false);
}

// With 8 GiB of memory the budget is 2 GiB and the largest single image about 819 MiB. With 32 GiB
// the quarter, 8 GiB, no longer fits a DWORD and is capped at 0xFFFFFFFF, while the tenth still
// fits.
void CImageCache::ComputeLimits()
{
    const ULONGLONG total = TotalPhysicalMemory();
    const ULONGLONG budget = total / 4;
    const ULONGLONG image = total / 10;
    m_imageLimit = image > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(image);
    m_entryLimit = 4;
    m_byteBudget = budget > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(budget);
}

void CImageCache::Enable(BOOL enable)
{
    // Enabling an enabled cache just recomputes the limits, because StartLoader returns at once
    // when the thread exists.
    if (enable) {
        ComputeLimits();
        StartLoader();
        return;
    }
    if (!IsEnabled())
        return;
    // The loader is stopped before the entries are cleared; otherwise a decode that is just
    // finishing could add its picture to the emptied list.
    StopLoader();
    Clear(true);
    m_byteBudget = 0;
    m_entryLimit = 0;
    m_imageLimit = 0;
}

void CImageCache::StartLoader()
{
    std::lock_guard guard(m_threadLock);
    if (m_thread)
        return;
    m_stop = false;
    m_abort = false;
    // Created before the thread, whose first action is to wait on it.
    m_wakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Started suspended so that the lower priority is in place before the loader runs its first
    // instruction.
    m_thread = CreateThread(nullptr, 0, LoaderThread, this, CREATE_SUSPENDED, nullptr);
    if (!m_thread) {
        CloseHandle(m_wakeEvent);
        m_wakeEvent = nullptr;
        return;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(m_thread);
}

// Waits for the loader to end, so the caller must hold neither the list lock nor the pending lock,
// which the loader may still need, and must not be on the loader thread itself, for example inside
// the observer.
void CImageCache::StopLoader()
{
    std::lock_guard guard(m_threadLock);
    if (!m_thread)
        return;
    // Both flags are set before the event: m_abort ends a decode at its next progress call, m_stop
    // ends the loop, and the signal wakes a loader that is idle.
    m_stop = true;
    m_abort = true;
    SetEvent(m_wakeEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    CloseHandle(m_wakeEvent);
    m_wakeEvent = nullptr;
}

// Decides from the description and the path alone. prefetch is true for background requests, which
// accept fewer formats than pictures that are already decoded.
BOOL CImageCache::IsCacheable(const ImageCacheItem& item, bool prefetch) const
{
    if (!IsEnabled() || item.path.IsEmpty())
        return FALSE;
    static const DWORD kCodes[]
        = { 5, 10, 11, 21, 22, 23, 24, 56, 75, 76, 98, 101, 8204, 8205, 8206 };
    const DWORD format = item.info.format;
    bool known = false;
    for (DWORD code : kCodes)
        known = known || code == format;
    // These four codes are kept when a caller hands in the finished picture, but are not decoded
    // ahead of need.
    if (format >= 80 && format <= 83)
        known = !prefetch;
    if (!known || item.info.pageCount > 1)
        return FALSE;
    // Both ends are inclusive: 32767 bytes is refused and 32768 accepted. The upper limit, a tenth
    // of memory, is below the budget of a quarter, so one image alone fits.
    if (item.info.imageSize < 32768 || item.info.imageSize > m_imageLimit)
        return FALSE;
    switch (GetPathDriveType(item.path)) {
    case DRIVE_NO_ROOT_DIR:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
        return TRUE;
    // Removable drives, RAM disks and unknown drive types end up here and are not cached.
    default:
        return FALSE;
    }
}

// Keeps at most one entry per path, which Lookup and Remove rely on. FALSE can also mean that an
// equally good entry was already there and has merely moved to the front.
BOOL CImageCache::Add(const ImageCacheItem& item, const KitBitmap* bitmap, SharedBitmap shared)
{
    std::lock_guard guard(m_listLock);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!SamePath(m_entries[i]->item->path, item.path))
            continue;
        const ImageCacheItem& cached = *m_entries[i]->item;
        // Same size and a write time that is not newer: the cached picture is still current, so it
        // is kept and the new one ignored. In any other case the old entry is dropped and replaced
        // below.
        if (cached.fileSize == item.fileSize
            && FileTimeValue(item.fileTime) <= FileTimeValue(cached.fileTime)) {
            auto entry = std::move(m_entries[i]);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            m_entries.insert(m_entries.begin(), std::move(entry));
            return FALSE;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Makes room for one more: with four entries the last is dropped, leaving three before the
    // insert. The empty test also ends the loop when the limit is 0.
    while (!m_entries.empty() && m_entries.size() >= m_entryLimit)
        m_entries.pop_back();
    // Summed in 64 bits, since several DWORD sizes together can exceed 32 bits.
    ULONGLONG sum = item.info.imageSize;
    for (const auto& entry : m_entries)
        sum += entry->item->info.imageSize;
    // The least recently used go first. With a budget of 2000 MB, entries of 800, 700 and 300 MB
    // and a new one of 500 MB, the sum is 2300; dropping the 300 gives 2000, which is not over the
    // budget, so the loop stops.
    while (sum > m_byteBudget && !m_entries.empty()) {
        sum -= m_entries.back()->item->info.imageSize;
        m_entries.pop_back();
    }
    auto entry = std::make_unique<ImageCacheEntry>();
    entry->item = std::make_unique<ImageCacheItem>(item);
    // A shared picture costs only a reference; the pixels are copied only when the caller gave a
    // plain bitmap.
    entry->bitmap = shared ? std::move(shared) : ShareBitmap(CopyBitmap(bitmap));
    if (!entry->bitmap)
        return FALSE;
    m_entries.insert(m_entries.begin(), std::move(entry));
    return TRUE;
}

// Checks the item against the file on disk first, because the caller may have filled it some time
// ago. The description is read again when it is missing or when the size or write time differs.
BOOL CImageCache::AddIfCacheable(
    ImageCacheItem& item, const KitBitmap* bitmap, const SharedBitmap& shared)
{
    WIN32_FIND_DATA data = {};
    const bool found = FindFileData(item.path, &data);
    const bool changed = !found || data.nFileSizeLow != item.fileSize
        || FileTimeValue(data.ftLastWriteTime) != FileTimeValue(item.fileTime);
    if (!item.info.filled || changed) {
        if (GetImageFileInfo(item.path, &item.info) < 1)
            return FALSE;
        // The description now belongs to the file as it is.
        if (found) {
            item.fileSize = data.nFileSizeLow;
            item.fileTime = data.ftLastWriteTime;
        }
    }
    if (!IsCacheable(item, false))
        return FALSE;
    return Add(item, bitmap, shared);
}

// A hit hands out another reference and moves the entry to the front. bitmap is emptied first, so
// it stays empty on a miss.
BOOL CImageCache::Lookup(LPCTSTR path, SharedBitmap* bitmap)
{
    if (!bitmap)
        return FALSE;
    bitmap->reset();
    if (!IsEnabled() || !path || !*path)
        return FALSE;
    // The disk is asked before the list lock is taken, so a slow drive does not hold up other
    // users of the list.
    WIN32_FIND_DATA data = {};
    if (!FindFileData(path, &data))
        return FALSE;
    std::lock_guard guard(m_listLock);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ImageCacheItem& item = *m_entries[i]->item;
        // An entry whose size differs or that is older than the file is skipped, not removed; Add
        // replaces it when the file is stored again.
        if (!SamePath(item.path, path) || item.fileSize != data.nFileSizeLow
            || FileTimeValue(item.fileTime) < FileTimeValue(data.ftLastWriteTime))
            continue;
        if (!m_entries[i]->bitmap)
            return FALSE;
        *bitmap = m_entries[i]->bitmap;
        if (i != 0) {
            auto entry = std::move(m_entries[i]);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            m_entries.insert(m_entries.begin(), std::move(entry));
        }
        return TRUE;
    }
    return FALSE;
}

void CImageCache::Prefetch(const ImageCacheItem& request)
{
    // A copy, since the description, size and time are refreshed below before the request is
    // stored.
    ImageCacheItem item = request;
    if (GetCustomMediaKind(item.path, nullptr) != 0)
        return;
    if (GetImageFileInfo(item.path, &item.info) <= 0)
        return;
    WIN32_FIND_DATA data = {};
    if (FindFileData(item.path, &data)) {
        item.fileSize = data.nFileSizeLow;
        item.fileTime = data.ftLastWriteTime;
    }
    if (!IsCacheable(item, true))
        return;
    m_abort = true;
    {
        std::lock_guard guard(m_pendingLock);
        m_pending = item;
        // Cleared only with the pending lock held: by then the interrupted decode has let go of
        // the lock, so it cannot miss the abort, and the next decode starts with the flag down.
        m_abort = false;
    }
    // Signalled after the request is stored, so that the woken loader finds it. Several signals
    // before it wakes count as one, and it then loads the latest request.
    if (m_wakeEvent)
        SetEvent(m_wakeEvent);
}

// Returning 0 asks the decoder to give up, 1 lets it go on. data is the cache that LoaderThread
// passed along.
int CImageCache::LoadProgress(KitFileInfo*, KitBitmap*, BYTE*, DWORD, LONG, LONG, void* data)
{
    return static_cast<CImageCache*>(data)->m_abort ? 0 : 1;
}

DWORD CImageCache::LoaderThread(LPVOID parameter)
{
    auto* cache = static_cast<CImageCache*>(parameter);
    ImageCacheItem work;
    for (;;) {
        WaitForSingleObject(cache->m_wakeEvent, INFINITE);
        if (cache->m_stop)
            break;
        KitBitmapPtr bitmap;
        {
            std::lock_guard guard(cache->m_pendingLock);
            // Copied so that Add and the observer can use the item after the lock is released,
            // when a new request may already overwrite m_pending.
            work = cache->m_pending;
            if (work.path.IsEmpty())
                continue;
            if (cache->decoder) {
                bitmap = cache->decoder(work, LoadProgress, cache);
            } else {
                bitmap = LoadImageFileEx(
                    work.path, &work.info, FALSE, TRUE, LoadProgress, cache, nullptr, FALSE);
            }
        }
        BOOL stored = FALSE;
        // No bitmap gives an empty reference, so nothing is stored and the observer is told FALSE.
        if (SharedBitmap shared = ShareBitmap(std::move(bitmap)))
            stored = cache->Add(work, nullptr, std::move(shared));
        if (cache->observer)
            cache->observer(work.path, stored);
    }
    return 0;
}

void CImageCache::Remove(LPCTSTR path)
{
    if (!IsEnabled() || !path || !*path)
        return;
    std::lock_guard guard(m_listLock);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Add keeps one entry per path, so the search can end at the first match. Views that still
        // hold the picture are not affected.
        if (SamePath(m_entries[i]->item->path, path)) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void CImageCache::RemoveCdRom()
{
    if (!IsEnabled())
        return;
    std::lock_guard guard(m_listLock);
    std::erase_if(m_entries,
        [](const auto& entry) { return GetPathDriveType(entry->item->path) == DRIVE_CDROM; });
}

void CImageCache::Clear(bool lock)
{
    if (lock) {
        std::lock_guard guard(m_listLock);
        m_entries.clear();
    } else {
        m_entries.clear();
    }
}

void CImageCache::GetPaths(CStringArray& paths)
{
    std::lock_guard guard(m_listLock);
    for (const auto& entry : m_entries)
        paths.Add(entry->item->path);
}

// The given path replaces the item's own. Without an item the size and time are 0, which normally
// differ from the file's, so AddIfCacheable reads the description itself.
ImageCacheItem ItemWithPath(LPCTSTR path, const ImageCacheItem* item)
{
    ImageCacheItem copy = item ? *item : ImageCacheItem();
    copy.path = path;
    return copy;
}

} // namespace

SharedBitmap ShareBitmap(KitBitmapPtr owned)
{
    if (!owned)
        return nullptr;
    // From here the deleter owns the record.
    return SharedBitmap(owned.Detach(), SharedBitmapDeleter());
}

KitBitmapPtr TakeOrCopySharedBitmap(SharedBitmap& shared)
{
    if (!shared)
        return nullptr;
    // No weak references are ever made: a sole owner stays the sole owner.
    auto* deleter = std::get_deleter<SharedBitmapDeleter>(shared);
    // Another owner, or a reference made with a different deleter, leads to the copy below, since
    // this record could not be taken out of it.
    if (deleter && shared.use_count() == 1) {
        // Must come before the reset, which runs the deleter: with the flag set it leaves the
        // record alone and only the reference bookkeeping goes away.
        deleter->released = true;
        // The deleter gave the record up: it is owned here again.
        KitBitmapPtr own = KitBitmapPtr::Adopt(const_cast<KitBitmap*>(shared.get()));
        shared.reset();
        return own;
    }
    KitBitmapPtr copy = CopyBitmap(shared.get());
    // shared is given up only once the copy exists, so a failed copy leaves the caller with the
    // picture it had.
    if (copy)
        shared.reset();
    return copy;
}

void CreateImageCache()
{
    std::lock_guard guard(g_imageCacheLock);
    if (!g_imageCache)
        g_imageCache = new CImageCache;
}

void DestroyImageCache()
{
    std::lock_guard guard(g_imageCacheLock);
    delete g_imageCache;
    g_imageCache = nullptr;
}

BOOL GetCachedImage(LPCTSTR path, SharedBitmap* bitmap)
{
    if (bitmap)
        bitmap->reset();
    return g_imageCache ? g_imageCache->Lookup(path, bitmap) : FALSE;
}

BOOL GetCachedImage(LPCTSTR path, KitBitmap** bitmap)
{
    if (bitmap)
        *bitmap = nullptr;
    // Keeps the pixels alive while they are copied, even if the entry is dropped meanwhile.
    SharedBitmap shared;
    if (!bitmap || !GetCachedImage(path, &shared))
        return FALSE;
    *bitmap = CopyBitmap(shared.get()).Detach(); // the caller frees it
    return *bitmap != nullptr;
}

BOOL AddImageToCache(LPCTSTR path, const ImageCacheItem* item, const SharedBitmap& bitmap)
{
    if (!g_imageCache || !g_imageCache->IsEnabled() || !path || !*path || !bitmap)
        return FALSE;
    ImageCacheItem copy = ItemWithPath(path, item);
    return g_imageCache->AddIfCacheable(copy, nullptr, bitmap);
}

BOOL AddImageToCache(LPCTSTR path, const ImageCacheItem* item, const KitBitmap* bitmap)
{
    if (!g_imageCache || !g_imageCache->IsEnabled() || !path || !*path || !bitmap)
        return FALSE;
    ImageCacheItem copy = ItemWithPath(path, item);
    return g_imageCache->AddIfCacheable(copy, bitmap, nullptr);
}

void PrefetchImage(LPCTSTR path, const ImageCacheItem* item)
{
    if (!g_imageCache || !g_imageCache->IsEnabled() || !path || !*path)
        return;
    g_imageCache->Prefetch(ItemWithPath(path, item));
}

void RemoveFromImageCache(LPCTSTR path)
{
    if (g_imageCache)
        g_imageCache->Remove(path);
}

void RemoveCdRomImagesFromCache()
{
    if (g_imageCache)
        g_imageCache->RemoveCdRom();
}

void ClearImageCache()
{
    if (g_imageCache)
        g_imageCache->Clear(true);
}

BOOL IsImageCacheEnabled()
{
    return g_imageCache && g_imageCache->IsEnabled();
}

void EnableImageCache(BOOL enable)
{
    // Without a cache the choice is not stored either.
    if (!g_imageCache)
        return;
    g_imageCache->Enable(enable);
    WriteSettingDword("Image", "EnableCache", enable ? 1 : 0);
}

void SetImageCacheDecoderForTesting(ImageCacheDecoder decoder)
{
    // Assigned without a lock, so it has to be set while the loader is idle; the same holds for
    // the observer below.
    if (g_imageCache)
        g_imageCache->decoder = std::move(decoder);
}

void SetImageCacheLoadObserverForTesting(
    std::function<void(const CString& path, BOOL stored)> observer)
{
    if (g_imageCache)
        g_imageCache->observer = std::move(observer);
}

void GetImageCachePathsForTesting(CStringArray& paths)
{
    if (g_imageCache)
        g_imageCache->GetPaths(paths);
}
