// tests/album/mosaic_document_test.cpp
//
// The mosaic document of a folder: the item map's references, keys that keep their case,
// the stored order with two items on one position, update batches and reloads as the views
// see them, an emptied folder's mosaic file, a mosaic map naming a file that is gone, items
// changed in another document, and the items the views offer when paths are collected.
#include "album/album_document.h"
#include "album/mosaic_document.h"

#include "core/file_functions.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/ui_threads.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using glimmora::test::CHintRecorder;
using glimmora::test::HomePath;
using glimmora::test::MasterHere;
using glimmora::test::WriteFileBytes;

namespace {

CImageItem* NewItem(const char* path, DWORD position = 0)
{
    auto* item = new CImageItem;
    item->m_path = path;
    item->m_orderPosition = position;
    return item;
}

class FolderMosaicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = HomePath("photos");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    CMosaicDoc* Open()
    {
        auto* doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        EXPECT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        return doc;
    }
    static void Close(CMosaicDoc* doc)
    {
        doc->CloseContents();
        doc->Release();
    }
    static CString WorkingFile(CMosaicDoc* doc)
    {
        CString working, path;
        DWORD serial = 0;
        doc->GetStorage()->GetStorageFileInfo(working, path, serial);
        return working;
    }

    MasterHere here;
    std::string folder;
};

// A view that offers one chosen item when the document collects them.
class CChoosingView : public CHintRecorder {
public:
    void OnUpdate(CView* sender, LPARAM lHint, CObject* hintObject) override
    {
        CHintRecorder::OnUpdate(sender, lHint, hintObject);
        const auto* hint = reinterpret_cast<const ViewHint*>(lHint);
        if (hint->code == kHintCollectChosenItems && chosen) {
            chosen->AddRef();
            reinterpret_cast<CPtrArray*>(hint->param)->Add(chosen);
        }
    }
    CImageItem* chosen = nullptr;
};

} // namespace

TEST(MosaicDoc, TheMapHoldsOneReferencePerEntry)
{
    auto* doc = new CMosaicDoc;
    doc->SetPathName("/pictures", FALSE);
    ItemRef<CImageItem> first(NewItem("a.jpg"));
    ItemRef<CImageItem> second(NewItem("a.jpg"));
    doc->MapItem(first.get());
    EXPECT_EQ(first->GetRefCount(), 2);
    doc->MapItem(first.get()); // the same item again: no change
    EXPECT_EQ(first->GetRefCount(), 2);
    doc->MapItem(second.get()); // another item under the key replaces it
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    EXPECT_TRUE(doc->ContainsItem(second.get()));
    EXPECT_FALSE(doc->ContainsItem(first.get()));
    doc->UnmapItem("a.jpg");
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(doc->GetItemCount(), 0);
    doc->Release();
}

TEST(MosaicDoc, KeysKeepTheirCaseAndAFullPathFindsItsFileName)
{
    auto* doc = new CMosaicDoc;
    doc->SetPathName("/pictures/Trip", FALSE);
    EXPECT_STREQ(doc->GetPathName(), "/pictures/Trip"); // the path keeps its case
    ItemRef<CImageItem> item(NewItem("Beach.JPG"));
    doc->MapItem(item.get());
    ItemRef<CBaseItem> found(doc->FindItem("/pictures/Trip/Beach.JPG"));
    EXPECT_EQ(found.get(), item.get());
    EXPECT_EQ(ItemRef<CBaseItem>(doc->FindItem("/pictures/Trip/beach.jpg")), nullptr);
    CString resolved;
    doc->ResolveItemPath(resolved, "Beach.JPG");
    EXPECT_STREQ(resolved, "/pictures/Trip/Beach.JPG");
    doc->ResolveItemPath(resolved, "/other/x.jpg");
    EXPECT_STREQ(resolved, "/other/x.jpg");
    doc->Release();
}

TEST(MosaicDoc, BatchesAndReloadsAsTheViewsSeeThem)
{
    auto* doc = new CMosaicDoc;
    CHintRecorder view;
    doc->AddView(&view);
    EXPECT_FALSE(doc->IsUpdateEnabled());
    doc->BeginUpdate();
    EXPECT_FALSE(doc->IsUpdateEnabled());
    doc->EndUpdate();
    EXPECT_TRUE(doc->IsUpdateEnabled());
    EXPECT_EQ(view.codes, (std::vector<DWORD> { kHintBeginUpdate, kHintEndUpdate }));

    view.codes.clear();
    ItemRef<CImageItem> item(NewItem("a.jpg"));
    doc->MapItem(item.get());
    doc->Reload(FALSE, 0, FALSE); // no path: the items go, nothing is read
    EXPECT_EQ(view.codes, (std::vector<DWORD> { kHintStopViewWork, kHintReloadStarts }));
    EXPECT_EQ(doc->GetItemCount(), 0);
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_EQ(doc->GetRefCount(), 1);
    doc->RemoveView(&view);
    doc->Release();
}

TEST_F(FolderMosaicTest, TwoItemsOnOnePositionKeepOneAndTheOtherGoesLast)
{
    CMosaicDoc* doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    ItemRef<CImageItem> a(NewItem("a.jpg", 0)), b(NewItem("b.jpg", 0)), c(NewItem("c.jpg", 1));
    for (CImageItem* item : { a.get(), b.get(), c.get() }) {
        ASSERT_TRUE(doc->StoreItem(item));
        doc->MapItem(item);
    }
    doc->SaveItemOrder();
    CDWordArray ids;
    ASSERT_TRUE(doc->GetStorage()->LoadItemIds(ids));
    ASSERT_EQ(ids.GetSize(), 5); // n + 1 places, then the one that found its place taken
    EXPECT_EQ(ids[1], c->m_id);
    EXPECT_EQ(ids[2], 0u);
    EXPECT_EQ(ids[3], 0u);
    EXPECT_TRUE(
        (ids[0] == a->m_id && ids[4] == b->m_id) || (ids[0] == b->m_id && ids[4] == a->m_id));
    Close(doc);

    // Loading skips the empty places and keeps all three.
    doc = Open();
    EXPECT_EQ(doc->GetItemCount(), 3);
    Close(doc);
}

TEST_F(FolderMosaicTest, AnEmptiedFolderGivesUpItsMosaicFile)
{
    CMosaicDoc* doc = Open();
    ItemRef<CImageItem> item(NewItem("a.jpg"));
    item->m_fields.comments = "kept";
    doc->MapItem(item.get());
    const CString working = WorkingFile(doc);
    Close(doc);
    ASSERT_TRUE(IsExistingFile(working));

    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 1);
    doc->UnmapItem("a.jpg");
    Close(doc);
    EXPECT_FALSE(IsExistingFile(working));
}

TEST_F(FolderMosaicTest, AMosaicMapNamingAFileThatIsGoneStartsAfreshWithoutLosingNewItems)
{
    CMosaicDoc* doc = Open();
    ItemRef<CImageItem> item(NewItem("a.jpg"));
    doc->MapItem(item.get());
    const CString working = WorkingFile(doc);
    Close(doc);
    ASSERT_EQ(unlink(working), 0); // the map still names it

    doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    EXPECT_EQ(doc->GetItemCount(), 0);
    ItemRef<CImageItem> fresh(NewItem("b.jpg"));
    fresh->m_fields.comments = "new note";
    doc->MapItem(fresh.get());
    Close(doc);

    doc = Open();
    ItemRef<CImageItem> back(static_cast<CImageItem*>(doc->FindItem("b.jpg")));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->m_fields.comments, "new note");
    Close(doc);
}

TEST_F(FolderMosaicTest, AnItemChangedElsewhereReachesTheDocument)
{
    CMosaicDoc* doc = Open();
    ItemRef<CImageItem> item(NewItem("a.jpg"));
    doc->MapItem(item.get());
    ASSERT_TRUE(doc->StoreItem(item.get()));

    // The same file turned in an image window.
    ItemRef<CImageItem> changed(NewItem((folder + "/a.jpg").c_str()));
    changed->m_adjust.m_dwRotation = 90;
    changed->m_fields.comments = "not taken";
    doc->UpdateItem(changed.get(), nullptr, kUpdateAdjustments);
    EXPECT_EQ(item->m_adjust.m_dwRotation, 90u);
    EXPECT_TRUE(item->m_fields.comments.IsEmpty());

    // A file the document did not have yet comes in under its file name.
    ItemRef<CImageItem> other(NewItem((folder + "/b.jpg").c_str()));
    other->m_fields.comments = "b";
    doc->UpdateItem(other.get(), nullptr, kUpdateFields);
    ItemRef<CImageItem> added(static_cast<CImageItem*>(doc->FindItem("b.jpg")));
    ASSERT_TRUE(added);
    EXPECT_STREQ(added->m_path, "b.jpg");
    EXPECT_NE(added->m_id, 0u);
    Close(doc);

    doc = Open();
    ItemRef<CImageItem> turned(static_cast<CImageItem*>(doc->FindItem("a.jpg")));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->m_adjust.m_dwRotation, 90u);
    Close(doc);
}

TEST_F(FolderMosaicTest, CollectingPathsAsksTheViews)
{
    CMosaicDoc* doc = Open();
    CChoosingView view;
    doc->AddView(&view);
    ItemRef<CImageItem> item(NewItem("a.jpg"));
    view.chosen = item.get();
    CStringArray own, paths;
    CPtrArray items;
    doc->CollectPaths(&own, &items, &paths);
    ASSERT_EQ(own.GetSize(), 1);
    EXPECT_STREQ(own[0], folder.c_str());
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_STREQ(paths[0], (folder + "/a.jpg").c_str());
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(item->GetRefCount(), 2); // the caller's reference
    static_cast<CImageItem*>(items[0])->Release();
    doc->CollectPaths(nullptr, nullptr, &paths);
    EXPECT_EQ(item->GetRefCount(), 1);
    doc->RemoveView(&view);
    Close(doc);
}

namespace {
// A view that answers the paste query with a fixed answer and counts the times it was asked.
class CPasteView : public CHintRecorder {
public:
    explicit CPasteView(DWORD answer)
        : m_answer(answer)
    {
    }
    void OnUpdate(CView* sender, LPARAM lHint, CObject* hintObject) override
    {
        CHintRecorder::OnUpdate(sender, lHint, hintObject);
        auto* hint = reinterpret_cast<ViewHint*>(lHint);
        if (hint->code == kHintQueryPaste)
            hint->param = m_answer;
    }
    DWORD m_answer;
};
} // namespace

TEST(MosaicDoc, PasteGoesToTheFirstViewThatTakesItAndOptionsRemakeThumbnails)
{
    auto* doc = new CMosaicDoc;
    CPasteView refuses(0), takes(1), never(1);
    doc->AddView(&refuses);
    doc->AddView(&takes);
    doc->AddView(&never);
    doc->Paste();
    EXPECT_TRUE(refuses.Saw(kHintQueryPaste));
    EXPECT_TRUE(takes.Saw(kHintQueryPaste));
    EXPECT_FALSE(never.Saw(kHintQueryPaste));

    doc->OnOptionsChanged(0); // nothing about thumbnails changed
    EXPECT_FALSE(refuses.Saw(kHintDisplayChanged));
    doc->OnOptionsChanged(1);
    EXPECT_TRUE(refuses.Saw(kHintDisplayChanged));
    refuses.codes.clear();
    const DWORD hq = g_HQThumbs;
    g_HQThumbs = hq ? 0 : 1;
    doc->OnOptionsChanged(0);
    EXPECT_TRUE(refuses.Saw(kHintDisplayChanged));
    g_HQThumbs = hq;
    for (CView* v :
        { static_cast<CView*>(&refuses), static_cast<CView*>(&takes), static_cast<CView*>(&never) })
        doc->RemoveView(v);
    doc->Release();
}

TEST(MosaicDoc, EachKindReadsItsOwnSectionAndConvertsTheOldSize)
{
    WriteSettingDword("Mosaic", "Size", 2); // an old size code
    WriteSettingDword("Mosaic", "ColorBk", 0x00FF00);
    auto* mosaic = new CMosaicDoc;
    mosaic->LoadSettings();
    EXPECT_EQ(mosaic->GetSettings().sizeCX, OldThumbnailSize(2));
    EXPECT_EQ(mosaic->GetSettings().sizeCY, OldThumbnailSize(2));
    EXPECT_EQ(ReadSettingDword("Mosaic", "Size", 0), 0u); // deleted once converted
    EXPECT_EQ(mosaic->GetColor(0), 0x00FF00u);
    EXPECT_EQ(mosaic->GetColor(4), 0xFFFFFFFFu);
    EXPECT_EQ(mosaic->GetLayoutMosaic(), 0x10000u);
    mosaic->GetSettings().sizeCX = 120;
    mosaic->SaveSettings();
    EXPECT_EQ(ReadSettingDword("Mosaic", "SizeCX", 0), 120u);
    mosaic->Release();

    WriteSettingDword("Album", "Size", 150); // a size in pixels
    auto* album = NewAlbumDoc();
    album->LoadSettings();
    EXPECT_EQ(album->GetSettings().sizeCX, 150u);
    EXPECT_EQ(album->GetLayoutMosaic(), 0x30000u);
    EXPECT_EQ(album->GetViewStyle(2), 4u);
    EXPECT_EQ(album->GetViewStyle(4), 5u);
    EXPECT_EQ(ReadSettingDword("Mosaic", "SizeCX", 0), 120u); // the other kind's untouched
    album->Release();
}

TEST(MosaicDocNames, AFolderWhoseNameIsNotUtf8KeepsItsItems)
{
    MasterHere here;
    const std::string folder = HomePath("f\xF6to-\xFF");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string name = "b\xE4r.jpg";
    WriteFileBytes(folder + "/" + name, "x");
    for (int round = 0; round < 2; ++round) {
        auto* doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        if (round == 0) {
            ItemRef<CImageItem> item(NewItem(name.c_str()));
            item->m_fields.comments = "kept";
            doc->MapItem(item.get());
        } else {
            ItemRef<CImageItem> back(static_cast<CImageItem*>(doc->FindItem(name.c_str())));
            ASSERT_TRUE(back);
            EXPECT_STREQ(back->m_fields.comments, "kept");
            CString resolved;
            doc->ResolveItemPath(resolved, back->m_path);
            EXPECT_EQ(std::string(resolved), folder + "/" + name);
        }
        doc->CloseContents();
        doc->Release();
    }
}

TEST_F(FolderMosaicTest, TheWindowIsListedWhileItsDocumentIsOpen)
{
    auto* doc = new CMosaicDoc;
    doc->SetPathName(folder.c_str(), TRUE);
    EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));
    ASSERT_TRUE(doc->LoadContents());
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    EXPECT_EQ(masks, &doc->GetSettings().fieldMasks);
    doc->CloseContents();
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));
    doc->Release();
}
