// tests/player/engine/image_loader_test.cpp
//
// The asynchronous loader with a recording poster in place of window messages: windows
// sharing a request, late comers told at once, eviction of the oldest idle picture,
// preloads into the idle cache, failed decodes, progress steps and cancelling.
#include "player/engine/image_loader.h"

#include "player/engine/image_decoders.h"
#include "player/engine/item_path.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using glimmora::test::HomePath;

// Drives a CImageLoader through a fixture that records each post under a lock, so a test can wait
// for work that ends on its own time. A test writes picture files into the test home, starts a
// load, waits for the posts to a window, reads the outcome with GetNotification and gives its
// share back with ReleaseRequest. A picture obtained this way stays in use until UnlockImage makes
// it idle, and eviction concerns idle pictures. Window handles are invented numbers that are only
// compared.
HWND Window(int n)
{
    // Window(1) is 0x101. The base keeps the small numbers used here away from null, which
    // LoadImage refuses as a window.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x100 + n));
}

struct DiskOpener : IItemStreamSource {
    HRESULT OpenItemStream(LPCSTR path, IPageStream** stream) override
    {
        // Counted before the open, so an attempt that fails counts too.
        ++opened;
        ComPtr<IPageStream> made;
        HRESULT hr = OpenFileStream(path, made.GetAddressOf());
        // OpenFileStream can hand out a stream even when it fails; the ComPtr releases it here and
        // the caller's pointer stays as it was.
        if (FAILED(hr))
            return hr;
        *stream = made.Detach();
        return S_OK;
    }
    // Tells a fresh load from a shared or cached one: two windows joining one request leave it at
    // 1, a preloaded picture leaves it at 0.
    int opened = 0;
};

// gtest builds a new fixture for each test, so posts, cache and request ids start afresh. The
// preload tests rely on this when they expect id 1.
class ImageLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // gtest runs the suite setup again when tests are repeated in one process; the flag keeps
        // the decoder registration to a single run.
        static std::once_flag once;
        std::call_once(once, [] { RegisterImageDecoders(); });
    }

    void SetUp() override
    {
        // The poster only records. The lock is needed because a post may arrive while the test
        // thread is counting in WaitForPosts.
        m_loader.SetPoster([this](HWND window, UINT message, DWORD id) {
            EXPECT_EQ(message, GetImageLoadNotifyMessage());
            std::lock_guard<std::mutex> hold(m_lock);
            m_posts.push_back({ window, id });
            m_changed.notify_all();
        });
    }

    // A picture file of the given size; its file part names it.
    EntityFileInfo Picture(const std::string& name, LONG width = 16, LONG height = 16)
    {
        KitBitmap b {};
        KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT);
        // Fills the pixels with a repeating pattern: the product is cut to a byte, so byte 8 is
        // 248 and byte 9 is 279 - 256 = 23.
        for (size_t i = 0; i < b.Size; ++i)
            b.Data[i] = static_cast<BYTE>(i * 31);
        EntityFileInfo file;
        file.path = HomePath(name).c_str();
        // EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function.
        EXPECT_EQ(KitSaveFile(file.path, &b, KIT_FMT_JFIF, 24, 0, 0, nullptr), KIT_SUCCESS);
        KitFreeBitmap(&b);
        return file;
    }

    // The file exists and begins like a JPEG, so opening it succeeds and the failure has to come
    // from decoding.
    EntityFileInfo Junk(const std::string& name)
    {
        EntityFileInfo file;
        file.path = HomePath(name).c_str();
        glimmora::test::WriteFileBytes(file.path.GetString(), "\xFF\xD8 not really a picture");
        return file;
    }

    // Waits until the window has been told about the id `count` times in all.
    bool WaitForPosts(HWND window, DWORD id, size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The predicate recounts the whole list, so posts that came before the call count as well
        // and no wake-up can be missed. Progress posts count like final ones; after 20 seconds the
        // result is false.
        return m_changed.wait_for(hold, std::chrono::seconds(20), [&] {
            size_t seen = 0;
            for (const auto& post : m_posts)
                seen += post.window == window && post.id == id;
            return seen >= count;
        });
    }

    // The final notification of the request for the window (progress ones are skipped).
    LoadNotification Final(HWND window, DWORD id)
    {
        LoadNotification n;
        EXPECT_TRUE(WaitForPosts(window, id, 1));
        // The first post may be mere progress, so the state is polled until it leaves E_PENDING.
        // If that never happens, the caller gets the last state read and the test is marked
        // failed.
        EXPECT_TRUE(glimmora::test::WaitUntil(
            [&] { return m_loader.GetNotification(id, window, &n) && n.status != E_PENDING; }));
        return n;
    }

    // S_OK brings the picture itself, E_PENDING an id to wait on. The previous picture in the
    // ComPtr is released first, so one variable can serve several calls.
    HRESULT Load(const EntityFileInfo& file, HWND window, DWORD& id, ComPtr<IPlayerImage>& image)
    {
        return m_loader.LoadImage(&m_opener, file, window, &id, image.ReleaseAndGetAddressOf());
    }

    // Load, wait, hand the picture back, release: the file ends up in use once.
    void LoadFully(const EntityFileInfo& file, HWND window)
    {
        DWORD id = 0;
        ComPtr<IPlayerImage> image;
        HRESULT hr = Load(file, window, id, image);
        if (hr == S_OK)
            return;
        // ASSERT leaves only this helper, not the test that called it. Both ways out leave one use
        // on the file, so one UnlockImage balances either.
        ASSERT_EQ(hr, E_PENDING);
        LoadNotification n = Final(window, id);
        ASSERT_EQ(n.status, S_OK);
        m_loader.ReleaseRequest(id, window, n.image.Get());
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    struct Post {
        HWND window;
        DWORD id;
    };
    std::vector<Post> m_posts;
    DiskOpener m_opener;
    // Declared last and so destroyed first, while the lock, the post list and the opener that it
    // may use still exist.
    CImageLoader m_loader;
};

TEST_F(ImageLoaderTest, WindowsShareARequestAndLateComersAreToldAtOnce)
{
    const EntityFileInfo file = Picture("a.jpg");
    DWORD id1 = 0, id2 = 0, id3 = 0;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Load(file, Window(1), id1, image), E_PENDING);
    // Window 1 has not released the request yet, so window 2 joins it whether or not decoding is
    // over, and the file is opened once.
    ASSERT_EQ(Load(file, Window(2), id2, image), E_PENDING);
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(m_opener.opened, 1);

    LoadNotification n1 = Final(Window(1), id1);
    LoadNotification n2 = Final(Window(2), id1);
    ASSERT_EQ(n1.status, S_OK);
    ASSERT_TRUE(n1.image);
    EXPECT_EQ(n1.image.Get(), n2.image.Get());
    EXPECT_EQ(n1.percent, 100u);
    m_loader.ReleaseRequest(id1, Window(1), n1.image.Get());

    // The request still serves window 2, so a newcomer joins it and hears the end at once.
    ASSERT_EQ(Load(file, Window(3), id3, image), E_PENDING);
    EXPECT_EQ(id3, id1);
    EXPECT_EQ(Final(Window(3), id1).status, S_OK);
    m_loader.ReleaseRequest(id1, Window(2), n2.image.Get());
    // The last of the three windows lets go, which ends the request. The next load finds the
    // picture in the cache and the old id is no longer known.
    m_loader.ReleaseRequest(id1, Window(3), nullptr);

    ASSERT_EQ(Load(file, Window(4), id3, image), S_OK);
    EXPECT_EQ(image.Get(), n1.image.Get());
    LoadNotification none;
    EXPECT_FALSE(m_loader.GetNotification(id1, Window(1), &none));
}

TEST_F(ImageLoaderTest, OldestIdlePictureIsEvictedFirst)
{
    std::vector<EntityFileInfo> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(Picture("p" + std::to_string(i) + ".jpg"));
        LoadFully(files.back(), Window(1));
    }
    // All four are in use until here. Unlocking in order makes p0 the oldest idle picture, and the
    // fourth unlock pushes it out.
    for (const EntityFileInfo& file : files)
        m_loader.UnlockImage(file);
    DWORD id = 0;
    ComPtr<IPlayerImage> image;
    // A hit puts the picture back in use and starts no load, so these checks do not disturb each
    // other. p0 comes last because asking for it starts a new request.
    for (int i = 3; i >= 1; --i) {
        EXPECT_EQ(Load(files[i], Window(1), id, image), S_OK) << i;
        EXPECT_TRUE(image) << i;
    }
    EXPECT_EQ(Load(files[0], Window(1), id, image), E_PENDING);
    m_loader.CancelAll();
}

TEST_F(ImageLoaderTest, PreloadFillsTheIdleCacheAndACachedFileOnlyMovesBack)
{
    m_loader.SetNotifyWindow(Window(9));
    const EntityFileInfo next = Picture("next.jpg");
    ComPtr<IPageStream> stream;
    ASSERT_EQ(OpenFileStream(next.path, stream.GetAddressOf()), S_OK);
    m_loader.PreloadImage(stream.Get(), next);
    // PreloadImage returns no id, so the test relies on the first request of a new loader being
    // number 1.
    const DWORD preloadId = 1;
    LoadNotification n = Final(Window(9), preloadId);
    ASSERT_EQ(n.status, S_OK);
    m_loader.ReleaseRequest(preloadId, Window(9), n.image.Get());
    DWORD id = 0;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Load(next, Window(1), id, image), S_OK);
    EXPECT_EQ(image.Get(), n.image.Get());
    // The preload read from the stream passed in, and the later load was a cache hit, so the
    // opener was never asked.
    EXPECT_EQ(m_opener.opened, 0);
    m_loader.UnlockImage(next);

    // Idle: next (oldest), b, c. A preload of next moves it behind c, so d evicts b.
    const EntityFileInfo b = Picture("b.jpg"), c = Picture("c.jpg"), d = Picture("d.jpg");
    for (const EntityFileInfo* f : { &b, &c }) {
        LoadFully(*f, Window(1));
        m_loader.UnlockImage(*f);
    }
    m_loader.PreloadImage(stream.Get(), next);
    LoadFully(d, Window(1));
    // Only this unlock makes d the fourth idle picture. The order is then b, c, next, d, and b
    // goes.
    m_loader.UnlockImage(d);
    EXPECT_EQ(Load(next, Window(1), id, image), S_OK);
    EXPECT_EQ(Load(c, Window(1), id, image), S_OK);
    EXPECT_EQ(Load(b, Window(1), id, image), E_PENDING);
    m_loader.CancelAll();
}

TEST_F(ImageLoaderTest, TakingACachedPictureStartsNothing)
{
    m_loader.SetNotifyWindow(Window(9));
    const EntityFileInfo next = Picture("next.jpg");
    ComPtr<IPlayerImage> image;
    EXPECT_EQ(m_loader.TakeCachedImage(next, nullptr), E_INVALIDARG);
    // Nothing there yet: nothing is opened or started.
    EXPECT_EQ(m_loader.TakeCachedImage(next, image.GetAddressOf()), S_FALSE);
    EXPECT_EQ(image.Get(), nullptr);
    ComPtr<IPageStream> stream;
    ASSERT_EQ(OpenFileStream(next.path, stream.GetAddressOf()), S_OK);
    m_loader.PreloadImage(stream.Get(), next);
    const DWORD preloadId = 1;
    LoadNotification n = Final(Window(9), preloadId);
    ASSERT_EQ(n.status, S_OK);
    m_loader.ReleaseRequest(preloadId, Window(9), n.image.Get());
    ASSERT_EQ(m_loader.TakeCachedImage(next, image.GetAddressOf()), S_OK);
    EXPECT_EQ(image.Get(), n.image.Get());
    EXPECT_EQ(m_opener.opened, 0);
    // Taken, it stays while the idle pictures come and go; unlocked, it is idle again.
    const EntityFileInfo b = Picture("b.jpg"), c = Picture("c.jpg"), d = Picture("d.jpg");
    // Three more idle pictures would push next out if it were idle too; being taken keeps it off
    // that list.
    for (const EntityFileInfo* f : { &b, &c, &d }) {
        LoadFully(*f, Window(1));
        m_loader.UnlockImage(*f);
    }
    ComPtr<IPlayerImage> again;
    EXPECT_EQ(m_loader.TakeCachedImage(next, again.GetAddressOf()), S_OK);
    // Two successful takes need two unlocks. After the second the idle order is b, c, d, next, so
    // b is evicted.
    m_loader.UnlockImage(next);
    m_loader.UnlockImage(next);
    EXPECT_EQ(m_loader.TakeCachedImage(b, again.ReleaseAndGetAddressOf()), S_FALSE); // evicted
    m_loader.CancelAll();
}

TEST_F(ImageLoaderTest, FailedDecodeReachesTheWindowAndLeavesNothingCached)
{
    const EntityFileInfo junk = Junk("junk.jpg");
    DWORD id = 0;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Load(junk, Window(1), id, image), E_PENDING);
    LoadNotification n = Final(Window(1), id);
    EXPECT_TRUE(FAILED(n.status));
    EXPECT_FALSE(n.image);
    m_loader.ReleaseRequest(id, Window(1), nullptr);
    DWORD again = 0;
    ASSERT_EQ(Load(junk, Window(1), again, image), E_PENDING);
    // A higher id shows that the second load is a new request and not a remembered failure.
    EXPECT_GT(again, id);
    m_loader.CancelAll();
}

TEST_F(ImageLoaderTest, ProgressComesInSteps)
{
    const EntityFileInfo big = Picture("big.jpg", 256, 1024);
    DWORD id = 0;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Load(big, Window(1), id, image), E_PENDING);
    std::vector<DWORD> percents;
    LoadNotification n;
    do {
        // Waits for one post more than the states read so far, so each round follows a new post. A
        // state may already be further on than the post that woke the test.
        ASSERT_TRUE(WaitForPosts(Window(1), id, percents.size() + 1));
        ASSERT_TRUE(m_loader.GetNotification(id, Window(1), &n));
        percents.push_back(n.percent);
    } while (n.status == E_PENDING);
    EXPECT_EQ(n.status, S_OK);
    ASSERT_GE(percents.size(), 2u);
    // Each reading must be at least 10 above the one before, except the final one, which may even
    // repeat it: 30, 40, 40 passes, 30, 35, 100 does not.
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1] + (i + 1 == percents.size() ? 0 : 10));
    m_loader.ReleaseRequest(id, Window(1), n.image.Get());
}

TEST_F(ImageLoaderTest, BadCallsAndCancelling)
{
    DWORD id = 0;
    ComPtr<IPlayerImage> image;
    const EntityFileInfo file = Picture("x.jpg");
    EXPECT_EQ(
        m_loader.LoadImage(nullptr, file, Window(1), &id, image.GetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(
        m_loader.LoadImage(&m_opener, file, nullptr, &id, image.GetAddressOf()), E_INVALIDARG);
    EntityFileInfo missing;
    missing.path = HomePath("missing.jpg").c_str();
    // A file that cannot be opened fails in the call itself, with no notification to wait for.
    EXPECT_TRUE(FAILED(Load(missing, Window(1), id, image)));
    LoadNotification n;
    EXPECT_FALSE(m_loader.GetNotification(77, Window(1), &n));

    ASSERT_EQ(Load(file, Window(1), id, image), E_PENDING);
    // Cancelling after the first post shows that CancelAll forgets a request that has already
    // reported.
    ASSERT_TRUE(WaitForPosts(Window(1), id, 1));
    m_loader.CancelAll();
    EXPECT_FALSE(m_loader.GetNotification(id, Window(1), &n));

    EXPECT_TRUE(m_loader.IsCacheEnabled());
    m_loader.EnableCache(FALSE);
    EXPECT_FALSE(m_loader.IsCacheEnabled());
    m_loader.EnableCache(TRUE);
    EXPECT_TRUE(m_loader.IsCacheEnabled());
}

} // namespace
