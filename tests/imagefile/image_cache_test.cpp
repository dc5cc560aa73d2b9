// The image cache: which files, least-recently-used eviction, changed files, prefetching, and
// the cache the main library's start makes and its end frees.
#include "imagefile/image_cache.h"

#include "core/file_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_services.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace glimmora::test;

// Exercises the image cache through its public functions, on a cache that SetUp makes new and
// TearDown frees, so no entry passes from one test to the next. Jpeg writes a real picture file,
// Add offers an 8 x 8 bitmap under that file's path, and Paths reads back the cached names, newest
// first. Whether an entry is taken depends on the file or its description, not on the bitmap
// handed in, which is why such small bitmaps will do. The prefetch tests work with a loader
// thread, so they wait on events before they look at results. The last test stands outside the
// fixture because it must begin with no cache.
class ImageCache : public ::testing::Test {
protected:
    void SetUp() override { CreateImageCache(); }
    void TearDown() override { DestroyImageCache(); }

    // A JPEG of width x height pixels (128 x 128 decodes to 49,152 bytes).
    std::string Jpeg(const std::string& name, LONG width = 128, LONG height = 128,
        COLORREF color = RGB(90, 40, 200))
    {
        // Calling this again with the same name overwrites the file, which is how a changed file
        // is made. The picture lies directly in the test home, so its last path component
        // identifies it in Paths.
        const std::string path = HomePath(name);
        SaveBitmap(path, MakeBitmap(width, height, color).get(), KIT_FMT_JFIF);
        return path;
    }

    // With no description passed, the cache has to learn the format and decoded size from the file
    // itself. The file must therefore exist first, and the answer tells whether the bitmap was
    // newly stored.
    BOOL Add(const std::string& path)
    {
        BitmapPtr bitmap = MakeBitmap(8, 8, RGB(1, 2, 3));
        return AddImageToCache(path.c_str(), nullptr, bitmap.get());
    }

    // Keeps the cache's own order, newest first. The folder is cut off after the last slash; a
    // path without one would stay whole, since npos + 1 is 0.
    std::vector<std::string> Paths()
    {
        CStringArray paths;
        GetImageCachePathsForTesting(paths);
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i)
            names.push_back(paths[i].StdString().substr(paths[i].StdString().rfind('/') + 1));
        return names;
    }
};

TEST_F(ImageCache, FifthImageEvictsTheLeastRecentlyUsed)
{
    ASSERT_TRUE(IsImageCacheEnabled());
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg" })
        Jpeg(name);
    // Four entries fill the cache; the order is now 4, 3, 2, 1.
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" })
        ASSERT_TRUE(Add(HomePath(name))) << name;
    KitBitmapPtr copy;
    // A hit counts as a use: 4, 3, 2, 1 becomes 1, 4, 3, 2. Adding the fifth file then drops 2
    // from the end, not 1, although 1 was added first.
    ASSERT_TRUE(GetCachedImage(
        HomePath("1.jpg").c_str(), copy.ReleaseAndGetAddressOf())); // 1 becomes the newest
    EXPECT_EQ(copy->Width, 8);
    ASSERT_TRUE(Add(HomePath("5.jpg")));
    EXPECT_EQ(Paths(), (std::vector<std::string> { "5.jpg", "1.jpg", "4.jpg", "3.jpg" }));
    EXPECT_FALSE(GetCachedImage(HomePath("2.jpg").c_str(), copy.ReleaseAndGetAddressOf()));
    EXPECT_EQ(copy, nullptr);
}

TEST_F(ImageCache, LookupsShareOnePictureThatOutlivesItsEntry)
{
    const std::string path = Jpeg("shared.jpg");
    BitmapPtr decoded = MakeBitmap(128, 128, RGB(90, 40, 200));
    SharedBitmap stored = ShareBitmap(CopyBitmap(decoded.get()));
    ASSERT_TRUE(AddImageToCache(path.c_str(), nullptr, stored));
    SharedBitmap first;
    SharedBitmap second;
    ASSERT_TRUE(GetCachedImage(path.c_str(), &first));
    ASSERT_TRUE(GetCachedImage(path.c_str(), &second));
    EXPECT_EQ(first.get(), stored.get()); // no copy: the picture handed in
    EXPECT_EQ(second->Data, first->Data);
    // The four holders are stored, first, second and the cache's own entry.
    EXPECT_EQ(first.use_count(), 4);

    // Four newer files evict it: the holders' pixels stay.
    stored.reset();
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" }) {
        Jpeg(name);
        ASSERT_TRUE(Add(HomePath(name))) << name;
    }
    // Here the lookup is given the address of a pointer that still holds the picture, so a miss
    // has to clear it. With stored reset, the entry evicted and second cleared, first is the one
    // holder left.
    EXPECT_FALSE(GetCachedImage(path.c_str(), &second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(KitGetPixelColor(first.get(), 127, 127), RGB(90, 40, 200));

    // The last holder takes the record back without a copy; a shared one is copied.
    const KitBitmap* record = first.get();
    // With a count of 1 the record can change hands: the same address comes back and the shared
    // pointer is emptied.
    KitBitmapPtr own = TakeOrCopySharedBitmap(first);
    EXPECT_EQ(own, record);
    EXPECT_EQ(first, nullptr);
    SharedBitmap twice = ShareBitmap(std::move(own));
    SharedBitmap other = twice;
    // The variable other still holds the picture, so taking the record would pull it away from
    // that holder. The caller gets its own pixels instead, at another address.
    KitBitmapPtr copy = TakeOrCopySharedBitmap(twice);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Data, other->Data);
    EXPECT_EQ(KitGetPixelColor(copy.Get(), 0, 0), RGB(90, 40, 200));
}

TEST_F(ImageCache, SameFileTwiceKeepsOneEntry)
{
    const std::string a = Jpeg("a.jpg"), b = Jpeg("b.jpg");
    ASSERT_TRUE(Add(a));
    ASSERT_TRUE(Add(b));
    // FALSE means nothing new was stored, yet the call still counts as a use: the order goes from
    // b, a to a, b.
    EXPECT_FALSE(Add(a));
    EXPECT_EQ(Paths(), (std::vector<std::string> { "a.jpg", "b.jpg" }));
}

TEST_F(ImageCache, ChangedFileIsNotReturnedAndItsEntryIsReplaced)
{
    const std::string path = Jpeg("photo.jpg");
    ASSERT_TRUE(Add(path));
    Jpeg("photo.jpg", 160, 128, RGB(10, 250, 10)); // rewritten with another size
    KitBitmapPtr copy;
    EXPECT_FALSE(GetCachedImage(path.c_str(), copy.ReleaseAndGetAddressOf()));
    // The same path gives TRUE this time, unlike an unchanged file, because the old entry no
    // longer matches what is on disk. The new entry takes its place, so the count stays at one.
    EXPECT_TRUE(Add(path));
    EXPECT_EQ(Paths().size(), 1u);
    ASSERT_TRUE(GetCachedImage(path.c_str(), copy.ReleaseAndGetAddressOf()));
    RemoveFromImageCache(path.c_str());
    EXPECT_TRUE(Paths().empty());
}

TEST_F(ImageCache, FilesThatAreNeverCached)
{
    // 104 x 104 x 3 = 32,448 bytes decoded; 105 x 104 gives 32,864 once rows are padded.
    EXPECT_FALSE(Add(Jpeg("small.jpg", 104, 104)));
    // A row takes 108 x 3 = 324 bytes, already a multiple of four, and 104 rows make 33,696, just
    // above the limit of 32,768.
    EXPECT_TRUE(Add(Jpeg("enough.jpg", 108, 104)));
    const std::string bmp = HomePath("plain.bmp");
    // At 200 x 200 x 3 = 120,000 bytes this is large enough, so it is the format that rules it
    // out.
    SaveBitmap(bmp, MakeBitmap(200, 200, 0).get(), KIT_FMT_BMP);
    EXPECT_FALSE(Add(bmp));
    EXPECT_FALSE(Add(HomePath("missing.jpg")));
    // The extension alone is not enough: the content has to be a picture as well.
    WriteFileBytes(HomePath("fake.jpg"), "no picture");
    EXPECT_FALSE(Add(HomePath("fake.jpg")));
    BitmapPtr bitmap = MakeBitmap(8, 8, 0);
    EXPECT_FALSE(AddImageToCache("", nullptr, bitmap.get()));
    EXPECT_FALSE(AddImageToCache(bmp.c_str(), nullptr, nullptr));
}

TEST_F(ImageCache, WhichDescriptionsAreCached)
{
    const std::string path = Jpeg("described.jpg");
    WIN32_FIND_DATA data = {};
    // The real size and time make each description agree with the file on disk, so that the rows
    // differ in nothing but the fields under test.
    ASSERT_TRUE(FindFileData(path.c_str(), &data));
    struct Case {
        const char* what;
        DWORD format, pageCount, imageSize;
        BOOL cached;
    };
    // The size limit is inclusive: 32,768 bytes are cached and 32,767 are not. The other sizes are
    // 128 x 128 x 3 = 49,152, so those rows are decided by format or page count.
    const Case kCases[] = {
        { "JPEG", 10, 1, 49152, TRUE },
        { "FlashPix", 81, 1, 49152, TRUE },
        { "Photoshop", 76, 1, 32768, TRUE },
        { "one byte too small", 10, 1, 32767, FALSE },
        { "two pages", 10, 2, 49152, FALSE },
        { "GIF", 2, 1, 49152, FALSE },
        { "BMP", 6, 1, 49152, FALSE },
        { "TIFF", 3, 1, 49152, FALSE },
        { "own WPG", 8196, 1, 49152, FALSE },
    };
    for (const Case& c : kCases) {
        ImageCacheItem item;
        item.fileSize = data.nFileSizeLow;
        item.fileTime = data.ftLastWriteTime;
        item.info.filled = 1;
        item.info.format = c.format;
        item.info.pageCount = c.pageCount;
        item.info.imageSize = c.imageSize;
        BitmapPtr bitmap = MakeBitmap(8, 8, 0);
        EXPECT_EQ(AddImageToCache(path.c_str(), &item, bitmap.get()), c.cached) << c.what;
        // All rows use one path. Without the clearing, a second good row would find the unchanged
        // file already cached and get FALSE.
        ClearImageCache();
    }
}

TEST_F(ImageCache, DisablingEmptiesItAndStoresTheChoice)
{
    ASSERT_TRUE(Add(Jpeg("a.jpg")));
    EnableImageCache(FALSE);
    EXPECT_FALSE(IsImageCacheEnabled());
    // The default of 7 is neither answer, so reading 0 here and 1 below shows that the value was
    // really written.
    EXPECT_EQ(ReadSettingDword("Image", "EnableCache", 7), 0u);
    EXPECT_TRUE(Paths().empty());
    EXPECT_FALSE(Add(HomePath("a.jpg")));
    KitBitmapPtr copy;
    EXPECT_FALSE(GetCachedImage(HomePath("a.jpg").c_str(), copy.ReleaseAndGetAddressOf()));
    EnableImageCache(TRUE);
    EXPECT_TRUE(IsImageCacheEnabled());
    EXPECT_EQ(ReadSettingDword("Image", "EnableCache", 7), 1u);
    EXPECT_TRUE(Add(HomePath("a.jpg")));

    // The stored setting is still 1 at this point, but without a cache the answer is FALSE.
    DestroyImageCache();
    EXPECT_FALSE(IsImageCacheEnabled());
    WriteSettingDword("Image", "EnableCache", 0);
    // A new cache takes its state from the stored setting, so it starts disabled.
    CreateImageCache();
    EXPECT_FALSE(IsImageCacheEnabled());
}

// The loader's decoder, replaced: "slow.jpg" works in small steps until it is told to give up;
// every other file decodes at once.
struct SlowDecoder {
    // The events are manual-reset: once set they stay set, so a wait that begins late still
    // succeeds.
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Nothing sets this one. Waiting on it for 1 ms serves as a short sleep.
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // There is no lock. The test reads the list after waiting for finished, which is set after the
    // last entry is added.
    std::vector<std::pair<std::string, BOOL>> loads; // written by the loader thread only

    ~SlowDecoder()
    {
        CloseHandle(started);
        CloseHandle(finished);
        CloseHandle(never);
    }

    KitBitmapPtr Decode(ImageCacheItem& item, KitLoadCallback callback, void* data)
    {
        if (item.path.Find("slow") >= 0) {
            SetEvent(started);
            // One step of work between progress calls; the guard ends a decode nobody stops.
            for (int step = 0; step < 20000; ++step) {
                // Any answer but 1 means give up. The null picture then reaches the observer as a
                // load that was not stored.
                if (callback(nullptr, nullptr, nullptr, 0, 0, step, data) != 1)
                    return nullptr;
                WaitForSingleObject(never, 1);
            }
        }
        // 16 x 16 differs from the 128 x 128 file, so a test can tell that this decoder supplied
        // the picture.
        return NewBitmap(16, 16, 24, RGB(5, 6, 7), nullptr);
    }
};

TEST_F(ImageCache, TwoQuickPrefetchesCacheOnlyTheSecond)
{
    const std::string slow = Jpeg("slow.jpg"), quick = Jpeg("quick.jpg");
    SlowDecoder decoder;
    SetImageCacheDecoderForTesting([&](ImageCacheItem& item, KitLoadCallback callback, void* data) {
        return decoder.Decode(item, callback, data);
    });
    SetImageCacheLoadObserverForTesting([&](const CString& path, BOOL stored) {
        // The entry is added before the event is set; the other way round, the test could read the
        // list too early.
        decoder.loads.emplace_back(path.StdString(), stored);
        if (path.Find("quick") >= 0)
            SetEvent(decoder.finished);
    });

    PrefetchImage(slow.c_str(), nullptr);
    // The slow decode must be running before the second request; otherwise it might be replaced
    // before it began, and nothing would be abandoned.
    ASSERT_EQ(WaitForSingleObject(decoder.started, 10000), WAIT_OBJECT_0);
    PrefetchImage(quick.c_str(), nullptr); // abandons the slow decode
    ASSERT_EQ(WaitForSingleObject(decoder.finished, 10000), WAIT_OBJECT_0);

    EXPECT_EQ(Paths(), (std::vector<std::string> { "quick.jpg" }));
    ASSERT_EQ(decoder.loads.size(), 2u);
    EXPECT_EQ(decoder.loads[0], std::make_pair(slow, FALSE));
    EXPECT_EQ(decoder.loads[1], std::make_pair(quick, TRUE));
    KitBitmapPtr copy;
    ASSERT_TRUE(GetCachedImage(quick.c_str(), copy.ReleaseAndGetAddressOf()));
    EXPECT_EQ(copy->Width, 16);
}

TEST_F(ImageCache, PrefetchDecodesWithTheRealLoader)
{
    const std::string path = Jpeg("next.jpg");
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    BOOL stored = FALSE;
    SetImageCacheLoadObserverForTesting([&](const CString&, BOOL s) {
        // Written before the event is set, so the test thread reads the final value after its
        // wait.
        stored = s;
        SetEvent(done);
    });
    PrefetchImage(path.c_str(), nullptr);
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(stored);
    KitBitmapPtr copy;
    ASSERT_TRUE(GetCachedImage(path.c_str(), copy.ReleaseAndGetAddressOf()));
    // A width of 128 and 24 bits show that the file itself was decoded.
    EXPECT_EQ(copy->Width, 128);
    EXPECT_EQ(copy->BitsPerPixel, 24);
    CloseHandle(done);

    // Files that are not worth it are not even handed to the loader.
    SaveBitmap(HomePath("plain.bmp"), MakeBitmap(200, 200, 0).get(), KIT_FMT_BMP);
    PrefetchImage(HomePath("plain.bmp").c_str(), nullptr);
    PrefetchImage(HomePath("clip.mpeg").c_str(), nullptr);
    EXPECT_EQ(Paths().size(), 1u);
}

} // namespace

// Uses no fixture, because SetUp would already have made a cache. Loading the settings creates it
// and saving them frees it.
TEST(ImageFileStart, TheSettingsMakeTheCacheAndTheEndFreesIt)
{
    // The loader is what the main library adds to its start; naming it links it in here.
    void (*volatile loader)() = &LoadImageFileSettings;
    ASSERT_NE(loader, nullptr);
    EnableImageCache(TRUE);
    EXPECT_FALSE(IsImageCacheEnabled()); // no cache before the start
    ASSERT_TRUE(LoadAllSettings());
    // The first call had no cache to act on. This one makes the result independent of the setting
    // that was loaded.
    EnableImageCache(TRUE);
    EXPECT_TRUE(IsImageCacheEnabled());
    SaveAllSettings();
    EXPECT_FALSE(IsImageCacheEnabled());
}
