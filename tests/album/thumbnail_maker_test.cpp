// tests/album/thumbnail_maker_test.cpp
//
// The thumbnail maker: several workers decoding at once with the results handed over in the
// document's order, the thumbnails written to a folder mosaic's storage, and a second opening
// that reads them back without decoding. Decoding is a stand-in loader that paints each file
// in a colour of its own and counts its calls.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "album/thumbnails/thumbnail_saver.h"

#include "platform/imaging/kit.h"
#include "tests/album/mosaic_storage.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using album_test::OpenMosaic;
using album_test::Release;
using glimmora::test::HomePath;
using glimmora::test::WaitUntil;

namespace {

// ColorOf depends on this staying small: 10 * 23 = 230 still fits a colour byte, while an index of
// 26 would give 260 in red and -5 in green.
constexpr int kItems = 24;

// Neighbouring indexes differ by 10 in red and green and by far more in blue, so even the
// tolerance of 12 used for JPEG tells them apart. Index 7 gives red 70, green 185 and blue 259 %
// 256 = 3. Valid for indexes 0 to 25.
COLORREF ColorOf(int index)
{
    return RGB(10 * index, 255 - 10 * index, (index * 37) % 256);
}

int IndexOf(LPCTSTR path)
{
    // The number in the file name ("bad_p07.jpg", "/x/p12.jpg").
    const char* name = std::strrchr(path, '/');
    // The folder is cut off first, since digits in a directory name would otherwise be taken for
    // the index. A name without digits gives -1.
    name = name ? name + 1 : path;
    while (*name && !(*name >= '0' && *name <= '9'))
        ++name;
    return *name ? std::atoi(name) : -1;
}

// The stand-in decoder: a 400 x 300 picture in the file's colour; "bad" files give nothing.
// The first two calls wait (with a generous limit) until both are under way, which shows two
// workers decoding at the same time; earlier files take longer, so they finish out of order.
class StandInLoader {
public:
    // The returned function keeps a pointer to this object, so the StandInLoader must outlive each
    // maker that uses it.
    ThumbnailImageLoader Loader()
    {
        return [this](LPCTSTR path, CImageFileInfo* info, LONG, LONG, BOOL, HANDLE, CBaseItem*) {
            return Load(path, info);
        };
    }
    KitBitmapPtr Load(LPCTSTR path, CImageFileInfo* info)
    {
        // fetch_add returns the count before this call, so exactly the calls numbered 0 and 1 take
        // the meeting below.
        const int order = calls.fetch_add(1);
        const int now = ++inFlight;
        int seen = peak.load();
        // Raises peak to now without a lock. A failed exchange reloads seen with the current peak,
        // so the loop ends as soon as another thread has recorded the same or a higher number.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
        if (order < 2) {
            std::unique_lock<std::mutex> guard(m_lock);
            ++m_waiting;
            m_met.notify_all();
            // m_waiting is not lowered again, so the second arrival releases both. With a single
            // worker the first call gives up after 20 seconds and goes on, and the test then fails
            // on peak instead of hanging.
            m_met.wait_for(guard, std::chrono::seconds(20), [&] { return m_waiting >= 2; });
        }
        const int index = IndexOf(path);
        // Within each run of five files the earlier one sleeps longer: indexes 0 to 4 give 24 % 5
        // = 4, then 3, 2, 1 and 0 milliseconds. Without this the files might happen to finish in
        // order and the ordering check would prove little.
        std::this_thread::sleep_for(std::chrono::milliseconds((kItems - index) % 5));
        KitBitmapPtr bitmap;
        // The whole path is searched, so a folder with "bad" in its name would make its files fail
        // too. A bad file returns an empty pointer and leaves info untouched.
        if (std::strstr(path, "bad") == nullptr) {
            bitmap = KitBitmapPtr::New();
            KitCreateBitmap(bitmap.Get(), KIT_MEMORY_CONVENTIONAL, 400, 300, 24, KIT_ORDER_BGR,
                nullptr, KIT_VIEW_TOP_LEFT);
            KitFillBitmap(bitmap.Get(), ColorOf(index));
            info->width = 400;
            info->height = 300;
        }
        // Lowered after the picture is painted, so that peak counts calls whose decoding really
        // overlapped.
        --inFlight;
        return bitmap;
    }

    // Atomic because several workers change them at once; the tests read them after the run.
    std::atomic<int> calls { 0 };
    std::atomic<int> inFlight { 0 };
    std::atomic<int> peak { 0 };

private:
    std::mutex m_lock;
    std::condition_variable m_met;
    int m_waiting = 0;
};

bool CloseColor(COLORREF a, COLORREF b, int tolerance)
{
    // The channel values are promoted to int before the subtraction, so a darker first colour
    // gives a negative difference and not a wrapped byte.
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance
        && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance
        && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void ThumbnailMakerReleaseAll(CPtrArray& items)
{
    ReleaseItems(items);
    items.RemoveAll();
}

// Has no lock: the maker is expected to call the handler on the thread that called MakeThumbnails.
// onCallerThread stays false after the first call from elsewhere.
struct Delivery {
    std::vector<INT_PTR> order;
    bool onCallerThread = true;
};

// Takes the thread id when the recorder is built, so build it on the thread that runs the maker.
// The handler refers to delivery, which must outlive the run.
CThumbnailMaker::ResultHandler Recorder(Delivery& delivery)
{
    const std::thread::id caller = std::this_thread::get_id();
    return [&delivery, caller](INT_PTR index, CImageItem*) {
        delivery.order.push_back(index);
        delivery.onCallerThread = delivery.onCallerThread && std::this_thread::get_id() == caller;
    };
}

// The expected delivery order 0 to n - 1; Sequence(3) is 0, 1, 2.
std::vector<INT_PTR> Sequence(INT_PTR n)
{
    std::vector<INT_PTR> out;
    for (INT_PTR i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

TEST(ThumbnailMaker, WorkersDeliverInDocumentOrderAndSecondOpeningReadsThemBack)
{
    const std::string folder = HomePath("Photos");
    std::filesystem::create_directories(folder);
    CThumbnailMaker::Settings settings;
    settings.cx = settings.cy = 80;

    // Declared outside the block because the ids are the link between the first opening and the
    // second.
    CDWordArray ids;
    {
        CAlbumStorage* storage = OpenMosaic(folder);
        CPtrArray items;
        char name[32];
        for (int i = 0; i < kItems; ++i) {
            auto* item = new CImageItem;
            // Item 7 becomes "bad_p07.jpg", a failure in the middle of the list, where a skipped
            // result would shift the ones after it.
            std::snprintf(name, sizeof(name), i == 7 ? "bad_p%02d.jpg" : "p%02d.jpg", i);
            item->m_path = name;
            items.Add(item);
        }
        StandInLoader loader;
        CThumbnailMaker maker(storage, settings, loader.Loader());
        maker.SetWorkerCount(4);
        Delivery delivery;
        const INT_PTR withPicture
            = maker.MakeThumbnails(items, folder.c_str(), Recorder(delivery), nullptr);

        // The return value counts items with a picture, 24 - 1 = 23, while the handler is called
        // for all 24, the failed one included.
        EXPECT_EQ(withPicture, kItems - 1);
        EXPECT_EQ(delivery.order, Sequence(kItems));
        EXPECT_TRUE(delivery.onCallerThread);
        EXPECT_GE(loader.peak.load(), 2);
        // One call per item also means that the failed file was not tried a second time.
        EXPECT_EQ(loader.calls.load(), kItems);
        for (int i = 0; i < kItems; ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            // Made means dealt with: the failed item carries the mark as well, and m_thumbFailed
            // tells it apart.
            EXPECT_EQ(item->m_madeThumbnail, 1u) << i;
            if (i == 7) {
                EXPECT_EQ(item->GetThumbnailBitmap(), nullptr);
                EXPECT_EQ(item->m_thumbFailed, 1u);
                continue;
            }
            KitBitmap* bitmap = item->GetThumbnailBitmap();
            ASSERT_NE(bitmap, nullptr) << i;
            // Fitted into the frame's inner 79 x 79, proportions kept, never enlarged.
            EXPECT_EQ(bitmap->Width, 79);
            // 400 x 300 scaled to a width of 79 gives 79 * 300 / 400 = 59.25, so 59 rows.
            EXPECT_EQ(bitmap->Height, 59);
            EXPECT_EQ(bitmap->BitsPerPixel, 24);
            // Each item holds its own file's picture: no result went to another item.
            EXPECT_TRUE(CloseColor(KitGetPixelColor(bitmap, 30, 40), ColorOf(i), 1)) << i;
            EXPECT_NE(item->m_id, 0u);
            // The item records the 80 of the frame asked for, not the 79 of the bitmap.
            EXPECT_EQ(item->m_thumbWidth, 80u);
            // The failed item left the loop above, so ids holds 23 entries.
            ids.Add(item->m_id);
        }
        // Items and storage are let go before the second opening, so what is found there must come
        // from the file.
        ThumbnailMakerReleaseAll(items);
        Release(storage);
    }

    // Second opening: the records and their thumbnails come from the storage; nothing is
    // decoded.
    CAlbumStorage* storage = OpenMosaic(folder);
    CPtrArray items;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CImageItem* item = storage->LoadItem(ids[i], nullptr);
        ASSERT_NE(item, nullptr);
        items.Add(item);
    }
    // A fresh loader whose count starts at zero, so a single decode in this run would show.
    StandInLoader loader;
    CThumbnailMaker maker(storage, settings, loader.Loader());
    Delivery delivery;
    EXPECT_EQ(
        maker.MakeThumbnails(items, folder.c_str(), Recorder(delivery), nullptr), items.GetSize());
    EXPECT_EQ(loader.calls.load(), 0);
    EXPECT_EQ(delivery.order, Sequence(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        KitBitmap* bitmap = item->GetThumbnailBitmap();
        ASSERT_NE(bitmap, nullptr);
        // Position and file number no longer match, because item 7 was left out: position 7 holds
        // p08.jpg. The number therefore comes from the name.
        const int index = IndexOf(item->m_path);
        // Stored as JPEG: close to the colour, not exact.
        EXPECT_TRUE(CloseColor(KitGetPixelColor(bitmap, 30, 40), ColorOf(index), 12)) << index;
    }

    // Thumbnails at another size are made again from the files.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        static_cast<CImageItem*>(items[i])->m_madeThumbnail = 0;
    settings.cx = settings.cy = 128;
    // Shares the loader above, whose count is still 0, so the 23 calls expected below all belong
    // to this run. It also runs without a result handler.
    CThumbnailMaker bigger(storage, settings, loader.Loader());
    EXPECT_EQ(bigger.MakeThumbnails(items, folder.c_str(), nullptr, nullptr), items.GetSize());
    EXPECT_EQ(loader.calls.load(), items.GetSize());
    ThumbnailMakerReleaseAll(items);
    Release(storage);
}

TEST(ThumbnailMaker, StopEventEndsTheRunEarly)
{
    CPtrArray items;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CImageItem;
        item->m_path.Format("p%02d.jpg", i);
        items.Add(item);
    }
    // Manual reset and signalled from the start, so the event stays set however many threads look
    // at it.
    HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    StandInLoader loader;
    CThumbnailMaker maker(nullptr, CThumbnailMaker::Settings(), loader.Loader());
    Delivery delivery;
    EXPECT_EQ(maker.MakeThumbnails(items, "/nowhere", Recorder(delivery), stop), 0);
    // Stopping means that undone items are not handed over at all, rather than delivered without a
    // picture.
    EXPECT_TRUE(delivery.order.empty());
    EXPECT_EQ(loader.calls.load(), 0);
    CloseHandle(stop);
    ThumbnailMakerReleaseAll(items);
}

TEST(ThumbnailMaker, TheChooserPassesItemsByOrMakesThemWholeAndFullPathsStand)
{
    // Items passed by are handed over in their place untouched; the others are made, with
    // embedded previews allowed only where the choice leaves the settings' word standing.
    struct Row {
        CThumbnailMaker::ItemChoice choice;
        // Not looked at for kPassBy, since such an item must not reach the loader.
        bool previewAsked;
    };
    const Row rows[] = { { CThumbnailMaker::kMake, true }, { CThumbnailMaker::kPassBy, false },
        { CThumbnailMaker::kMakeWhole, false } };
    constexpr int kRows = static_cast<int>(std::size(rows));
    // The workers call the loader at the same time. Both vectors grow under one lock, so that the
    // same position in each belongs to the same call.
    std::mutex lock;
    std::vector<std::string> asked;
    std::vector<BOOL> previews;
    ThumbnailImageLoader loader = [&](LPCTSTR path, CImageFileInfo*, LONG, LONG, BOOL allowPreview,
                                      HANDLE, CBaseItem*) -> KitBitmapPtr {
        std::lock_guard<std::mutex> guard(lock);
        asked.push_back(path);
        previews.push_back(allowPreview);
        KitBitmapPtr bitmap = KitBitmapPtr::New();
        KitCreateBitmap(bitmap.Get(), KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT);
        return bitmap;
    };
    CPtrArray items;
    // Nine items: the choice repeats every three and the kind of path every two, so each choice
    // meets both a bare name and a full path.
    for (int i = 0; i < 3 * kRows; ++i) {
        auto* item = new CImageItem;
        // Every other item names its own folder, as an album's items do.
        if (i % 2)
            item->m_path.Format("/elsewhere/p%02d.jpg", i);
        else
            item->m_path.Format("p%02d.jpg", i);
        items.Add(item);
    }
    CThumbnailMaker::Settings settings;
    // Previews are allowed in general, so a FALSE seen by the loader for kMakeWhole can come only
    // from the choice.
    settings.allowPreview = TRUE;
    CThumbnailMaker maker(nullptr, settings, loader);
    maker.SetWorkerCount(3);
    maker.SetItemChooser([&](INT_PTR index, CImageItem*) { return rows[index % kRows].choice; });
    Delivery delivery;
    maker.MakeThumbnails(items, "/photos", Recorder(delivery), nullptr);
    EXPECT_EQ(delivery.order, Sequence(items.GetSize()));

    for (int i = 0; i < items.GetSize(); ++i) {
        const Row& row = rows[i % kRows];
        auto* item = static_cast<CImageItem*>(items[i]);
        // Bare names are joined to the folder and full paths stand: item 2 is "/photos/p02.jpg",
        // item 3 "/elsewhere/p03.jpg".
        const std::string path = (i % 2 ? "" : "/photos/") + std::string(item->m_path);
        // The calls are recorded in the order the workers made them, so an item's call has to be
        // looked up by path.
        const auto at = std::find(asked.begin(), asked.end(), path);
        if (row.choice == CThumbnailMaker::kPassBy) {
            EXPECT_EQ(at, asked.end()) << path;
            EXPECT_EQ(item->GetThumbnailBitmap(), nullptr) << path;
            continue;
        }
        ASSERT_NE(at, asked.end()) << path;
        EXPECT_EQ(previews[static_cast<size_t>(at - asked.begin())] != FALSE, row.previewAsked)
            << path;
        EXPECT_NE(item->GetThumbnailBitmap(), nullptr) << path;
    }
    ThumbnailMakerReleaseAll(items);
}

TEST(ThumbnailMaker, OnlyAFileWithAStampGivesAPreviewThumbnail)
{
    // The loader decodes a 6000 x 4000 file at a reduced scale either way; only a file that
    // has an embedded stamp may have been previewed, and only such a thumbnail is not kept.
    for (const bool stamp : { false, true }) {
        ThumbnailImageLoader loader = [&](LPCTSTR, CImageFileInfo* info, LONG, LONG, BOOL, HANDLE,
                                          CBaseItem*) -> KitBitmapPtr {
            info->filled = 1;
            info->width = 6000;
            info->height = 4000;
            // The flag is the one difference between the two rounds. The bitmap is 750 x 500, an
            // eighth of the stated size, both times, so the reduced size alone must not count as a
            // preview.
            info->flags = stamp ? CImageFileInfo::kFlagHasStamp : 0;
            KitBitmapPtr bitmap = KitBitmapPtr::New();
            KitCreateBitmap(bitmap.Get(), KIT_MEMORY_CONVENTIONAL, 750, 500, 24, KIT_ORDER_BGR,
                nullptr, KIT_VIEW_TOP_LEFT);
            return bitmap;
        };
        CThumbnailMaker::Settings settings;
        settings.allowPreview = TRUE;
        CThumbnailMaker maker(nullptr, settings, loader);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = "big.jpg";
        EXPECT_TRUE(maker.MakeThumbnail(item.Get(), "/photos/big.jpg", nullptr));
        EXPECT_NE(item->GetThumbnailBitmap(), nullptr);
        EXPECT_EQ(item->m_fromPreview, stamp ? 1u : 0u) << "stamp " << stamp;
        // The dirty mark goes with a thumbnail worth storing; one made from a preview must come
        // out without it.
        EXPECT_EQ(item->m_thumbDirty, stamp ? 0u : 1u) << "stamp " << stamp;
    }
}

TEST(ThumbnailMaker, OneItemWithoutStorageAndWithoutLoader)
{
    // The maker below is given no loader, so the shared image source is cleared to leave it
    // nothing to decode with.
    SetThumbnailImageSource(nullptr);
    CThumbnailMaker maker(nullptr, CThumbnailMaker::Settings());
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_path = "x.jpg";
    // TRUE although there is no picture: the failure is recorded on the item. The null item at the
    // end is what gives FALSE.
    EXPECT_TRUE(maker.MakeThumbnail(item.Get(), "/nowhere/x.jpg", nullptr));
    EXPECT_EQ(item->m_thumbFailed, 1u);
    EXPECT_EQ(item->GetThumbnailBitmap(), nullptr);
    EXPECT_FALSE(maker.MakeThumbnail(nullptr, "/nowhere/x.jpg", nullptr));
}

// A stored item with a one-colour thumbnail.
CImageItem* StoredItem(CAlbumStorage* storage, int index)
{
    auto* item = new CImageItem;
    item->m_path.Format("p%03d.jpg", index);
    // Stored before the bitmap is set, so the record exists without a thumbnail, and the tests
    // read m_id after this.
    EXPECT_TRUE(storage->StoreItem(item));
    auto* bitmap = new KitBitmap {};
    KitCreateBitmap(
        bitmap, KIT_MEMORY_CONVENTIONAL, 32, 24, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    // The remainder keeps the index within the range of ColorOf; index 251 uses colour 1.
    KitFillBitmap(bitmap, ColorOf(index % 25));
    item->SetThumbnailBitmap(bitmap);
    return item;
}

TEST(ThumbnailSaver, WritesTheQueueButNeverPreviews)
{
    const std::string folder = HomePath("Photos");
    std::filesystem::create_directories(folder);
    constexpr int kQueued = 250; // more than two commits' worth
    CDWordArray ids;
    DWORD previewId = 0;
    {
        CAlbumStorage* storage = OpenMosaic(folder);
        CThumbnailSaver saver(storage, nullptr);
        ASSERT_TRUE(saver.StartThumbnailSaver());
        EXPECT_TRUE(saver.IsRunning());
        for (int i = 0; i < kQueued; ++i) {
            // The local reference ends with each turn while the save may still be waiting, so the
            // queue has to keep what it needs itself.
            auto item = ComPtr<CImageItem>::Adopt(StoredItem(storage, i));
            saver.QueueThumbnailSave(item.Get());
            ids.Add(item->m_id);
        }
        auto preview = ComPtr<CImageItem>::Adopt(StoredItem(storage, kQueued));
        // Set before queueing, because the saver may look at the item as soon as it is in the
        // queue.
        preview->m_fromPreview = 1;
        previewId = preview->m_id;
        saver.QueueThumbnailSave(preview.Get());
        EXPECT_TRUE(WaitUntil([&] { return saver.GetQueueLength() == 0; }));
        // Queued while stopped: written by the stop's flush.
        saver.StopThumbnailSaver();
        auto late = ComPtr<CImageItem>::Adopt(StoredItem(storage, kQueued + 1));
        saver.QueueThumbnailSave(late.Get());
        ids.Add(late->m_id);
        // The saver is already stopped; this second call is there for its flush, without which the
        // late item would stay in the queue.
        saver.StopThumbnailSaver();
        EXPECT_EQ(saver.GetQueueLength(), 0);
        Release(storage);
    }
    CAlbumStorage* storage = OpenMosaic(folder);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[i], nullptr));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(storage->LoadThumbnail(item.Get())) << i;
    }
    BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(storage->ReadThumbnailData(previewId, &data, &size));
    // The reader allocates the buffer and the caller frees it. The pointer starts as null, so this
    // does no harm when nothing was read.
    delete[] data;
    Release(storage);
}

TEST(ThumbnailSaver, IdleSaverPurgesStreamsNoItemOwns)
{
    const std::string folder = HomePath("Photos");
    std::filesystem::create_directories(folder);
    CAlbumStorage* storage = OpenMosaic(folder);
    auto kept = ComPtr<CImageItem>::Adopt(StoredItem(storage, 1));
    auto orphan = ComPtr<CImageItem>::Adopt(StoredItem(storage, 2));
    // Both thumbnails are written first, so the purge has one stream to keep and one to remove.
    ASSERT_TRUE(storage->SaveThumbnail(kept.Get(), TRUE));
    ASSERT_TRUE(storage->SaveThumbnail(orphan.Get(), TRUE));
    const DWORD keptId = kept->m_id, orphanId = orphan->m_id;
    {
        // Stands for the document's list of ids in use. The orphan's id is left out, which is what
        // marks its stream for removal.
        CThumbnailSaver saver(storage, [&](CDWordArray& ids, HANDLE) {
            ids.Add(keptId);
            return TRUE;
        });
        // A short idle time, so that the purge comes well within the wait below.
        saver.SetPurgeIdleTime(20);
        ASSERT_TRUE(saver.StartThumbnailSaver());
        EXPECT_TRUE(WaitUntil([&] { return saver.GetPurgeCount() > 0; }));
    }
    // The saver's scope has ended, so the storage is read after its work is over.
    BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_TRUE(storage->ReadThumbnailData(keptId, &data, &size));
    delete[] data;
    // Cleared after the delete, or a failed read that leaves the pointer alone would have the same
    // buffer freed twice.
    data = nullptr;
    EXPECT_FALSE(storage->ReadThumbnailData(orphanId, &data, &size));
    delete[] data;
    Release(storage);
}

TEST(ThumbnailSaver, ResetMarksPicturesForRemakingAndKeepsThem)
{
    CPtrArray items;
    auto* shown = new CImageItem;
    auto* bitmap = new KitBitmap {};
    KitCreateBitmap(
        bitmap, KIT_MEMORY_CONVENTIONAL, 8, 8, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    shown->SetThumbnailBitmap(bitmap);
    shown->m_madeThumbnail = 1;
    shown->m_thumbQuality = 1;
    // Marked as made but without a picture, the case that the reset must pass over.
    auto* failed = new CImageItem;
    failed->m_madeThumbnail = 1;
    failed->m_thumbFailed = 1;
    items.Add(shown);
    items.Add(failed);
    ResetThumbnails(items);
    EXPECT_EQ(shown->m_madeThumbnail, 0u);
    EXPECT_EQ(shown->m_thumbQuality, 255u);
    // The same pointer, so the old picture can be shown until the new one is made.
    EXPECT_EQ(shown->GetThumbnailBitmap(), bitmap);
    EXPECT_EQ(failed->m_madeThumbnail, 1u);
    ThumbnailMakerReleaseAll(items);
}

TEST(ThumbnailMaker, SizeCodes)
{
    // Each code must survive the trip to a size and back, which also means that no two of the
    // seven codes share a size.
    for (DWORD code = 0; code <= 6; ++code)
        EXPECT_EQ(ThumbnailCodeFromSize(ThumbnailSizeFromCode(code)), code);
    // The first code past the list and the largest DWORD both fall back to 64.
    EXPECT_EQ(ThumbnailSizeFromCode(7), 64);
    EXPECT_EQ(ThumbnailSizeFromCode(0xFFFFFFFF), 64);
    // A size that is not in the list gives code 0 rather than the nearest one.
    EXPECT_EQ(ThumbnailCodeFromSize(81), 0u);
    EXPECT_LT(ThumbnailSizeFromCode(0), ThumbnailSizeFromCode(6));
}

} // namespace
