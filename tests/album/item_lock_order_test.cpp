// tests/album/item_lock_order_test.cpp
//
// The order of an item's lock and its storage's lock. A view's thumbnail worker stores the
// thumbnails it makes on its own thread: the storage's lock, then the item's (the storage
// reads the item under its own lock). The window's thread, changing a stored item, must
// never call the storage while it holds the item's lock, or the two threads can each hold
// the lock the other waits for. ThreadSanitizer reports a reversed order as a potential
// deadlock even when the threads never meet.
#include "album/mosaic_document.h"
#include "album/thumbnails/thumbnail_maker.h"

#include "core/path_functions.h"
#include "tests/album/jpeg_files.h"
#include "tests/album/master_here.h"
#include "tests/album/test_thumbnail.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>

using glimmora::test::HomePath;
using glimmora::test::MasterHere;
using glimmora::test::WriteFileBytes;

namespace {

class ItemLockOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = HomePath("photos");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFileBytes(folder + "/a.jpg", "not really a picture");
        doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        ASSERT_NE(doc->GetStorage(), nullptr);
        item.Attach(static_cast<CImageItem*>(doc->FindItem("a.jpg")));
        ASSERT_TRUE(item);
        ASSERT_TRUE(doc->StoreItem(item.Get()));
        ASSERT_NE(item->m_id, 0u);
    }
    void TearDown() override
    {
        item.Reset();
        if (doc) {
            doc->CloseContents();
            ComPtr<CMosaicDoc>::Adopt(doc).Reset(); // the reference made in SetUp
        }
    }

    // The item's thumbnail made and stored on a thread of its own, as a view's worker does.
    void MakeThumbnailOnAWorker()
    {
        CThumbnailMaker::Settings settings;
        settings.cx = settings.cy = 80;
        CThumbnailMaker maker(doc->GetStorage(), settings,
            [](LPCTSTR, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*) {
                return KitBitmapPtr::Adopt(album_test::MakeThumbnailBitmap(120, 90));
            });
        const CString path = CombinePath(folder.c_str(), "a.jpg");
        BOOL made = FALSE;
        std::thread worker([&] { made = maker.MakeThumbnail(item.Get(), path, nullptr); });
        worker.join();
        ASSERT_TRUE(made);
    }

    // Whether the storage holds a thumbnail of the item (read into a copy).
    bool StoredThumbnail()
    {
        auto probe = ComPtr<CImageItem>::Adopt(new CImageItem);
        probe->m_id = item->m_id;
        return doc->GetStorage()->LoadThumbnail(probe.Get()) != FALSE;
    }

    album_test::JpegFiles jpegs;
    MasterHere here;
    std::string folder;
    CMosaicDoc* doc = nullptr;
    ComPtr<CImageItem> item;
};

TEST_F(ItemLockOrderTest, AnItemTurnedElsewhereLosesBothThumbnailsOutsideItsLock)
{
    MakeThumbnailOnAWorker();
    ASSERT_NE(item->GetThumbnailBitmap(), nullptr);
    ASSERT_TRUE(StoredThumbnail());

    // The same file turned in an image window: the shown and the stored thumbnail both go.
    auto changed = ComPtr<CImageItem>::Adopt(new CImageItem);
    changed->m_path = CombinePath(folder.c_str(), "a.jpg");
    changed->m_adjust.m_dwRotation = 90;
    doc->UpdateItem(changed.Get(), nullptr, kUpdateAdjustments);
    EXPECT_EQ(item->m_adjust.m_dwRotation, 90u);
    EXPECT_EQ(item->GetThumbnailBitmap(), nullptr);
    EXPECT_EQ(item->m_madeThumbnail, 0u);
    EXPECT_FALSE(StoredThumbnail());

    // Made again afterwards, as the view's worker does next.
    MakeThumbnailOnAWorker();
    EXPECT_TRUE(StoredThumbnail());
}

} // namespace
