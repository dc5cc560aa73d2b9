// tests/album/document_helpers_test.cpp
//
// Items and documents outside a window: a changed item written back to its album (open in a
// window or not), the item record of a listed and of an unlisted file, listing an album's
// files, and sorting and restricting item lists.
#include "album/document_helpers.h"

#include "core/settings.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using glimmora::test::HomePath;
using glimmora::test::MasterHere;
using glimmora::test::WriteFileBytes;

namespace {

class DocumentHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        albumPath = HomePath("album.kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
        CAlbumDoc* doc = OpenAlbum();
        CStringArray paths;
        paths.Add("/p/a.jpg");
        paths.Add("/p/b.jpg");
        ASSERT_TRUE(doc->AddFiles(paths, nullptr));
        auto a = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem("/p/a.jpg")));
        a->m_fields.comments = "seen from the hill";
        a->m_dirty = 1;
        CloseAlbum(doc);
    }
    CAlbumDoc* OpenAlbum()
    {
        CAlbumDoc* doc = NewAlbumDoc();
        doc->SetPathName(albumPath.c_str(), FALSE);
        EXPECT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        return doc;
    }
    // Takes the test's reference to the document.
    static void CloseAlbum(CAlbumDoc* doc)
    {
        doc->CloseContents();
        ComPtr<CAlbumDoc>::Adopt(doc).Reset();
    }
    static CImageItem* Item(const char* path, DWORD size = 0, const char* label = "")
    {
        auto* item = new CImageItem;
        item->m_path = path;
        item->m_fileSize = size;
        item->m_fields.thumbLabel = label;
        return item;
    }
    static std::vector<std::string> Paths(const CPtrArray& items)
    {
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            out.emplace_back(static_cast<CImageItem*>(items[i])->m_path);
        return out;
    }

    MasterHere here;
    std::string albumPath;
};

} // namespace

TEST_F(DocumentHelpersTest, AChangedItemIsWrittenBackToItsAlbum)
{
    // No window shows the album: a document made for the call stores the change.
    auto imageDoc = ComPtr<CCorvaDoc>::Adopt(new CCorvaDoc);
    auto turned = ComPtr<CImageItem>::Adopt(Item("/p/a.jpg"));
    turned->m_adjust.m_dwRotation = 180;
    imageDoc->UpdateItem(turned.Get(), albumPath.c_str(), kUpdateAdjustments);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0); // given back
    CAlbumDoc* doc = OpenAlbum();
    auto stored = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem("/p/a.jpg")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_adjust.m_dwRotation, 180u);

    // A window shows it: that document's own item changes.
    turned->m_adjust.m_dwRotation = 90;
    imageDoc->UpdateItem(turned.Get(), albumPath.c_str(), kUpdateAdjustments);
    EXPECT_EQ(stored->m_adjust.m_dwRotation, 90u);
    CloseAlbum(doc);
    imageDoc.Reset();
}

TEST_F(DocumentHelpersTest, ItemRecordsOfListedAndUnlistedFiles)
{
    auto listed = ComPtr<CImageItem>::Adopt(GetItemForFile("/p/a.jpg", albumPath.c_str(), nullptr));
    ASSERT_TRUE(listed);
    EXPECT_STREQ(listed->m_path, "/p/a.jpg");
    EXPECT_STREQ(listed->m_fields.comments, "seen from the hill");

    const std::string loose = HomePath("loose.jpg");
    WriteFileBytes(loose, "123456");
    auto fresh = ComPtr<CImageItem>::Adopt(GetItemForFile(loose.c_str(), nullptr, nullptr));
    ASSERT_TRUE(fresh);
    EXPECT_STREQ(fresh->m_path, loose.c_str());
    EXPECT_EQ(fresh->m_fileSize, 6u);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0);

    CStringArray files;
    ListDocumentFiles(TRUE, albumPath.c_str(), files);
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_TRUE((files[0] == "/p/a.jpg" && files[1] == "/p/b.jpg")
        || (files[0] == "/p/b.jpg" && files[1] == "/p/a.jpg"));
}

TEST_F(DocumentHelpersTest, SortingKeysDirectionsAndLabels)
{
    CPtrArray items;
    items.Add(Item("/p/c.jpg", 10));
    items.Add(Item("/p/a.jpg", 30, "zebra"));
    items.Add(Item("/p/b.jpg", 10));

    // Sequence numbers stay ascending even when descending is asked for.
    SortItems(items, kSortSequence, TRUE, FALSE, nullptr);
    SortItems(items, kSortSequence, FALSE, TRUE, nullptr);
    EXPECT_EQ(Paths(items), (std::vector<std::string> { "/p/c.jpg", "/p/a.jpg", "/p/b.jpg" }));

    // Equal sizes fall back to the names.
    WriteSettingDword("General", "LabelUsageInSort", 0);
    SortItems(items, kSortSize, FALSE, FALSE, nullptr);
    EXPECT_EQ(Paths(items), (std::vector<std::string> { "/p/b.jpg", "/p/c.jpg", "/p/a.jpg" }));

    // Labelled items first going up, last going down.
    WriteSettingDword("General", "LabelUsageInSort", 2);
    SortItems(items, kSortName, FALSE, FALSE, nullptr);
    EXPECT_EQ(Paths(items).front(), "/p/a.jpg");
    SortItems(items, kSortName, FALSE, TRUE, nullptr);
    EXPECT_EQ(Paths(items).back(), "/p/a.jpg");

    // Restricting to a list of ids releases the others.
    static_cast<CImageItem*>(items[0])->m_id = 7;
    CDWordArray keep;
    keep.Add(7);
    FilterAndSortItems(items, kSortName, FALSE, FALSE, TRUE, &keep, nullptr);
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(static_cast<CImageItem*>(items[0])->m_id, 7u);
    ReleaseItems(items);
}
