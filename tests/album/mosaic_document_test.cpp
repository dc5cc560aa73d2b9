// tests/album/mosaic_document_test.cpp
//
// The mosaic document of a folder: the item map's references, keys that keep their case,
// the stored order with two items on one position, update batches and reloads as the views
// see them, an emptied folder's mosaic file, a mosaic map naming a file that is gone, items
// changed in another document, the items the views offer when paths are collected, the folder
// watch and rescans as the document runs them, thumbnails kept in the mosaic file, saved
// orders and results with their menus, the sort menu, the pane properties, items relinked or
// carried to another folder, and the vocabulary that travels with items.
#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "album/thumbnails/thumbnail_maker.h"

#include "core/file_functions.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "platform/afx/frame_wnd.h"
#include "tests/album/jpeg_files.h"
#include "tests/album/master_here.h"
#include "tests/album/test_thumbnail.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using album_test::JpegFiles;
using glimmora::test::CHintRecorder;
using glimmora::test::HomePath;
using glimmora::test::MasterHere;
using glimmora::test::RunInChild;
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
    // An item of a file that is in the folder (the document follows its folder).
    CImageItem* FileItem(const char* name, DWORD position = 0)
    {
        WriteFileBytes(folder + "/" + name, name);
        return NewItem(name, position);
    }
    CMosaicDoc* Open()
    {
        auto* doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        EXPECT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        return doc;
    }
    // Takes the test's reference to the document.
    static void Close(CMosaicDoc* doc)
    {
        doc->CloseContents();
        ComPtr<CMosaicDoc>::Adopt(doc).Reset();
    }
    static CString WorkingFile(CMosaicDoc* doc)
    {
        CString working, path;
        DWORD serial = 0;
        doc->GetStorage()->GetStorageFileInfo(working, path, serial);
        return working;
    }

    JpegFiles jpegs;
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
        if (hint->code == kHintCollectChosenItems && chosen)
            reinterpret_cast<CPtrArray*>(hint->param)->Add(ComPtr<CImageItem>(chosen).Detach());
    }
    CImageItem* chosen = nullptr;
};

} // namespace

TEST(MosaicDoc, TheMapHoldsOneReferencePerEntry)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->SetPathName("/pictures", FALSE);
    auto first = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    auto second = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    doc->MapItem(first.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
    doc->MapItem(first.Get()); // the same item again: no change
    EXPECT_EQ(first->GetRefCount(), 2);
    doc->MapItem(second.Get()); // another item under the key replaces it
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    EXPECT_TRUE(doc->ContainsItem(second.Get()));
    EXPECT_FALSE(doc->ContainsItem(first.Get()));
    doc->UnmapItem("a.jpg");
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(doc->GetItemCount(), 0);
    doc.Reset();
}

TEST(MosaicDoc, KeysKeepTheirCaseAndAFullPathFindsItsFileName)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->SetPathName("/pictures/Trip", FALSE);
    EXPECT_STREQ(doc->GetPathName(), "/pictures/Trip"); // the path keeps its case
    auto item = ComPtr<CImageItem>::Adopt(NewItem("Beach.JPG"));
    doc->MapItem(item.Get());
    auto found = ComPtr<CBaseItem>::Adopt(doc->FindItem("/pictures/Trip/Beach.JPG"));
    EXPECT_EQ(found.Get(), item.Get());
    EXPECT_EQ(ComPtr<CBaseItem>::Adopt(doc->FindItem("/pictures/Trip/beach.jpg")), nullptr);
    CString resolved;
    doc->ResolveItemPath(resolved, "Beach.JPG");
    EXPECT_STREQ(resolved, "/pictures/Trip/Beach.JPG");
    doc->ResolveItemPath(resolved, "/other/x.jpg");
    EXPECT_STREQ(resolved, "/other/x.jpg");
    doc.Reset();
}

TEST(MosaicDoc, BatchesAndReloadsAsTheViewsSeeThem)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    CHintRecorder view;
    doc->AddView(&view);
    EXPECT_FALSE(doc->IsUpdateEnabled());
    doc->BeginUpdate();
    EXPECT_FALSE(doc->IsUpdateEnabled());
    doc->EndUpdate();
    EXPECT_TRUE(doc->IsUpdateEnabled());
    EXPECT_EQ(view.codes, (std::vector<DWORD> { kHintBeginUpdate, kHintEndUpdate }));

    view.codes.clear();
    auto item = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    doc->MapItem(item.Get());
    doc->Reload(FALSE, 0, FALSE); // no path: the items go, nothing is read
    EXPECT_EQ(view.codes, (std::vector<DWORD> { kHintStopViewWork, kHintReloadStarts }));
    EXPECT_EQ(doc->GetItemCount(), 0);
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_EQ(doc->GetRefCount(), 1);
    doc->RemoveView(&view);
    doc.Reset();
}

TEST_F(FolderMosaicTest, TwoItemsOnOnePositionKeepOneAndTheOtherGoesLast)
{
    CMosaicDoc* doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    auto a = ComPtr<CImageItem>::Adopt(FileItem("a.jpg", 0));
    auto b = ComPtr<CImageItem>::Adopt(FileItem("b.jpg", 0));
    auto c = ComPtr<CImageItem>::Adopt(FileItem("c.jpg", 1));
    for (CImageItem* item : { a.Get(), b.Get(), c.Get() }) {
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
    auto item = ComPtr<CImageItem>::Adopt(FileItem("a.jpg"));
    item->m_fields.comments = "kept";
    doc->MapItem(item.Get());
    const CString working = WorkingFile(doc);
    Close(doc);
    ASSERT_TRUE(IsExistingFile(working));

    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 1);
    doc->UnmapItem("a.jpg");
    ASSERT_EQ(unlink((folder + "/a.jpg").c_str()), 0); // the folder is emptied too
    Close(doc);
    EXPECT_FALSE(IsExistingFile(working));
}

TEST_F(FolderMosaicTest, AMosaicMapNamingAFileThatIsGoneStartsAfreshWithoutLosingNewItems)
{
    CMosaicDoc* doc = Open();
    auto item = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    doc->MapItem(item.Get());
    const CString working = WorkingFile(doc);
    Close(doc);
    ASSERT_EQ(unlink(working), 0); // the map still names it

    doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    EXPECT_EQ(doc->GetItemCount(), 0);
    auto fresh = ComPtr<CImageItem>::Adopt(FileItem("b.jpg"));
    fresh->m_fields.comments = "new note";
    doc->MapItem(fresh.Get());
    Close(doc);

    doc = Open();
    auto back = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem("b.jpg")));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->m_fields.comments, "new note");
    Close(doc);
}

TEST_F(FolderMosaicTest, AnItemChangedElsewhereReachesTheDocument)
{
    CMosaicDoc* doc = Open();
    auto item = ComPtr<CImageItem>::Adopt(FileItem("a.jpg"));
    doc->MapItem(item.Get());
    ASSERT_TRUE(doc->StoreItem(item.Get()));

    // The same file turned in an image window.
    auto changed = ComPtr<CImageItem>::Adopt(NewItem((folder + "/a.jpg").c_str()));
    changed->m_adjust.m_dwRotation = 90;
    changed->m_fields.comments = "not taken";
    doc->UpdateItem(changed.Get(), nullptr, kUpdateAdjustments);
    EXPECT_EQ(item->m_adjust.m_dwRotation, 90u);
    EXPECT_TRUE(item->m_fields.comments.IsEmpty());

    // A file the document did not have yet comes in under its file name.
    auto other = ComPtr<CImageItem>::Adopt(NewItem((folder + "/b.jpg").c_str()));
    other->m_fields.comments = "b";
    doc->UpdateItem(other.Get(), nullptr, kUpdateFields);
    auto added = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem("b.jpg")));
    ASSERT_TRUE(added);
    EXPECT_STREQ(added->m_path, "b.jpg");
    EXPECT_NE(added->m_id, 0u);
    Close(doc);

    doc = Open();
    auto turned = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem("a.jpg")));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->m_adjust.m_dwRotation, 90u);
    Close(doc);
}

TEST_F(FolderMosaicTest, CollectingPathsAsksTheViews)
{
    CMosaicDoc* doc = Open();
    CChoosingView view;
    doc->AddView(&view);
    auto item = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    view.chosen = item.Get();
    CStringArray own, paths;
    CPtrArray items;
    doc->CollectPaths(&own, &items, &paths);
    ASSERT_EQ(own.GetSize(), 1);
    EXPECT_STREQ(own[0], folder.c_str());
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_STREQ(paths[0], (folder + "/a.jpg").c_str());
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(item->GetRefCount(), 2); // the caller's reference
    ReleaseItems(items);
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
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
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
    doc.Reset();
}

TEST(MosaicDoc, EachKindReadsItsOwnSectionAndConvertsTheOldSize)
{
    WriteSettingDword("Mosaic", "Size", 2); // an old size code
    WriteSettingDword("Mosaic", "ColorBk", 0x00FF00);
    auto mosaic = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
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
    mosaic.Reset();

    WriteSettingDword("Album", "Size", 150); // a size in pixels
    auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    album->LoadSettings();
    EXPECT_EQ(album->GetSettings().sizeCX, 150u);
    EXPECT_EQ(album->GetLayoutMosaic(), 0x30000u);
    EXPECT_EQ(album->GetViewStyle(2), 4u);
    EXPECT_EQ(album->GetViewStyle(4), 5u);
    EXPECT_EQ(ReadSettingDword("Mosaic", "SizeCX", 0), 120u); // the other kind's untouched
    album.Reset();
}

TEST(MosaicDocNames, AFolderWhoseNameIsNotUtf8KeepsItsItems)
{
    JpegFiles jpegs;
    MasterHere here;
    const std::string folder = HomePath("f\xF6to-\xFF");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string name = "b\xE4r.jpg";
    WriteFileBytes(folder + "/" + name, "x");
    for (int round = 0; round < 2; ++round) {
        auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
        doc->SetPathName(folder.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        if (round == 0) {
            auto item = ComPtr<CImageItem>::Adopt(NewItem(name.c_str()));
            item->m_fields.comments = "kept";
            doc->MapItem(item.Get());
        } else {
            auto back
                = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem(name.c_str())));
            ASSERT_TRUE(back);
            EXPECT_STREQ(back->m_fields.comments, "kept");
            CString resolved;
            doc->ResolveItemPath(resolved, back->m_path);
            EXPECT_EQ(std::string(resolved), folder + "/" + name);
        }
        doc->CloseContents();
        doc.Reset();
    }
}

TEST_F(FolderMosaicTest, TheWindowIsListedWhileItsDocumentIsOpen)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->SetPathName(folder.c_str(), TRUE);
    EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));
    ASSERT_TRUE(doc->LoadContents());
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    EXPECT_EQ(masks, &doc->GetSettings().fieldMasks);
    doc->CloseContents();
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));
    doc.Reset();
}

namespace {

// A mosaic frame as the folder watch sees it: it counts the watch's notices and answers each
// the way the mosaic frame does, through its document.
class CNoticeFrame : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CORVA_MONITORING_NOTIFY) {
            ++notices;
            if (doc)
                doc->OnFolderChangeNotice();
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    CMosaicDoc* doc = nullptr;
    int notices = 0;
};

// A folder mosaic document shown in a frame with one recording view.
struct FramedMosaic {
    explicit FramedMosaic(const std::string& folder)
    {
        frame = new CNoticeFrame;
        EXPECT_TRUE(frame->Create(nullptr, "Mosaic"));
        view = new CHintRecorder;
        const RECT at { 0, 0, 100, 100 };
        EXPECT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, at, frame, 0xE900));
        doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        doc->AddView(view);
        frame->doc = doc;
        EXPECT_TRUE(doc->LoadContents());
        doc->Rescan(0, FALSE);
    }
    ~FramedMosaic()
    {
        frame->doc = nullptr;
        doc->CloseContents();
        frame->DestroyWindow(); // the view goes with it and leaves the document
        ComPtr<CMosaicDoc>::Adopt(doc).Reset(); // the reference made in the constructor
    }
    CNoticeFrame* frame;
    CHintRecorder* view;
    CMosaicDoc* doc;
};

// Image loading counted, every picture a 200 x 150 gradient.
std::atomic<int> g_loads { 0 };
KitBitmapPtr LoadGradient(LPCTSTR, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*)
{
    ++g_loads;
    return KitBitmapPtr::Adopt(album_test::MakeThumbnailBitmap(200, 150));
}
const ThumbnailImageSource kGradients { &LoadGradient };

} // namespace

TEST_F(FolderMosaicTest, FilesCopiedIntoTheFolderComeInOnOneNotice)
{
    WriteFileBytes(folder + "/old.jpg", "old");
    FramedMosaic shown(folder);
    CMosaicDoc* doc = shown.doc;
    ASSERT_TRUE(doc->IsMonitoring());
    EXPECT_EQ(doc->GetItemCount(), 1); // the refill at opening
    shown.view->codes.clear();

    for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "notes.txt" })
        WriteFileBytes(folder + "/" + name, name);
    ASSERT_TRUE(here.Pump([&] { return shown.frame->notices > 0; }));
    // One notice for the burst: the watch waits for the folder to settle.
    here.Pump([] { return false; }, 1500);
    EXPECT_EQ(shown.frame->notices, 1);
    EXPECT_EQ(doc->GetItemCount(), 4);
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" }) {
        auto item = ComPtr<CImageItem>::Adopt(doc->FindItem(name));
        ASSERT_TRUE(item) << name;
        EXPECT_NE(item->m_id, 0u) << name; // written at once
    }
    EXPECT_TRUE(shown.view->Saw(kHintFolderContentsChanged));
    EXPECT_TRUE(doc->IsLayoutModified());

    // While the views move files themselves, no notice comes.
    doc->SetMonitorNotify(FALSE);
    WriteFileBytes(folder + "/d.jpg", "d");
    here.Pump([] { return false; }, 1200);
    EXPECT_EQ(shown.frame->notices, 1);
    doc->SetMonitorNotify(TRUE);

    // A file deleted: the next notice drops its item.
    ASSERT_EQ(unlink((folder + "/a.jpg").c_str()), 0);
    ASSERT_TRUE(here.Pump([&] { return shown.frame->notices > 1; }));
    EXPECT_EQ(ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg")), nullptr);
    EXPECT_TRUE(ComPtr<CImageItem>::Adopt(doc->FindItem("d.jpg")));

    doc->StopMonitoring();
    EXPECT_FALSE(doc->IsMonitoring());
}

TEST_F(FolderMosaicTest, AFolderOutOfReachKeepsItsItems)
{
    for (const char* name : { "a.jpg", "b.jpg" })
        WriteFileBytes(folder + "/" + name, name);
    CMosaicDoc* doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 2);
    {
        auto a = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
        a->m_fields.comments = "remember me";
        doc->StoreItem(a.Get());
    }

    const std::string away = HomePath("away");
    ASSERT_EQ(rename(folder.c_str(), away.c_str()), 0);
    EXPECT_FALSE(doc->RefillFromFolder(0, FALSE));
    EXPECT_FALSE(doc->OnFolderChangeNotice());
    EXPECT_EQ(doc->GetItemCount(), 2);
    doc->Rescan(0, TRUE);
    EXPECT_EQ(doc->GetItemCount(), 2);
    ASSERT_EQ(rename(away.c_str(), folder.c_str()), 0);
    Close(doc);

    doc = Open();
    EXPECT_EQ(doc->GetItemCount(), 2);
    auto back = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->m_fields.comments, "remember me");
    Close(doc);
}

TEST_F(FolderMosaicTest, ASecondOpeningReadsTheStoredThumbnails)
{
    SetThumbnailImageSource(&kGradients);
    g_loads = 0;
    WriteFileBytes(folder + "/a.jpg", "a");
    CMosaicDoc* doc = Open();
    {
        auto item = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
        ASSERT_TRUE(item);
        EXPECT_TRUE(doc->MakeThumbnail(item.Get(), 80, 80, FALSE, nullptr, FALSE));
        EXPECT_EQ(g_loads, 1);
        EXPECT_LE(item->m_thumbWidth, 80u);
    }
    Close(doc);

    doc = Open();
    {
        auto item = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
        ASSERT_TRUE(item);
        EXPECT_TRUE(doc->MakeThumbnail(item.Get(), 80, 80, FALSE, nullptr, FALSE));
        EXPECT_EQ(g_loads, 1); // the stored copy, the file untouched
        EXPECT_TRUE(item->HasThumbnail());

        // New thumbnail settings: the picture stays shown until it is made again.
        doc->MarkThumbnailsForRemaking();
        EXPECT_TRUE(item->HasThumbnail());
        EXPECT_EQ(item->m_madeThumbnail, 0u);
        EXPECT_TRUE(doc->MakeThumbnail(item.Get(), 80, 80, FALSE, nullptr, FALSE));
        EXPECT_EQ(g_loads, 2);
    }
    Close(doc);
    SetThumbnailImageSource(nullptr);
}

namespace {

std::vector<std::pair<UINT, std::string>> MenuItems(HMENU menu)
{
    std::vector<std::pair<UINT, std::string>> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = {};
        const UINT id = GetMenuItemID(menu, i);
        GetMenuString(menu, id, text, sizeof text, MF_BYCOMMAND);
        items.emplace_back(id, text);
    }
    return items;
}

// A view that sorts by a given key.
class CSortingView : public CHintRecorder {
public:
    void OnUpdate(CView* sender, LPARAM lHint, CObject* hintObject) override
    {
        CHintRecorder::OnUpdate(sender, lHint, hintObject);
        auto* hint = reinterpret_cast<ViewHint*>(lHint);
        if (hint->code == kHintQuerySortKey)
            hint->param = sortKey;
    }
    DWORD sortKey = 0;
};

} // namespace

TEST_F(FolderMosaicTest, SavedOrdersAndResultsFillTheirMenus)
{
    CMosaicDoc* doc = Open();
    HMENU orders = CreatePopupMenu();
    doc->BuildSavedOrdersMenu(orders);
    auto items = MenuItems(orders);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, kCommandNoSavedOrder);
    EXPECT_EQ(items[0].second, "(No saved order)");
    EXPECT_TRUE(GetMenuState(orders, kCommandNoSavedOrder, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(orders);

    CDWordArray ids;
    ids.Add(3);
    ids.Add(1);
    ASSERT_TRUE(doc->SaveSavedOrder("Trip", ids));
    ASSERT_TRUE(doc->SaveSavedOrder("Best", ids));
    orders = CreatePopupMenu();
    doc->BuildSavedOrdersMenu(orders);
    items = MenuItems(orders);
    ASSERT_EQ(items.size(), 2u);
    std::set<std::string> names;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].first, kCommandSavedOrderFirst + i);
        names.insert(items[i].second);
    }
    EXPECT_EQ(names, (std::set<std::string> { "Trip", "Best" }));
    DestroyMenu(orders);
    CDWordArray back;
    ASSERT_TRUE(doc->LoadSavedOrder("Trip", back));
    EXPECT_EQ(std::vector<DWORD>(back.begin(), back.end()), (std::vector<DWORD> { 3, 1 }));
    EXPECT_TRUE(doc->DeleteSavedOrder("Trip"));

    HMENU results = CreatePopupMenu();
    doc->BuildSavedResultsMenu(results);
    items = MenuItems(results);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, kCommandNoSavedResults);
    EXPECT_EQ(items[0].second, "(no saved search results)");
    DestroyMenu(results);

    // The found list goes under the current saved-results name when there is one.
    doc->SetFoundList(ids);
    doc->SetCurrentResultsName("Sunsets");
    EXPECT_STREQ(doc->GetCurrentResultsName(), "Sunsets");
    doc->SaveFoundList();
    CStringArray saved;
    doc->ListSavedResults(saved);
    ASSERT_EQ(saved.GetSize(), 1);
    EXPECT_STREQ(saved[0], "Sunsets");
    CStoredBlob criteria;
    ASSERT_TRUE(doc->LoadSavedResults("Sunsets", back, criteria));
    EXPECT_EQ(back.GetSize(), 2);
    doc->SetCurrentResultsName("");
    ids.Add(7);
    doc->SetFoundList(ids);
    doc->SaveFoundList(); // stream "FOUND"
    CDWordArray found;
    ASSERT_TRUE(doc->GetStorage()->LoadFoundItems(found));
    EXPECT_EQ(found.GetSize(), 3);
    Close(doc);

    // A document without a storage lists nothing and stores nothing.
    auto bare = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    EXPECT_FALSE(bare->SaveSavedOrder("x", ids));
    bare->SaveFoundList();
    HMENU none = CreatePopupMenu();
    bare->BuildSavedOrdersMenu(none);
    EXPECT_EQ(GetMenuItemCount(none), 1);
    DestroyMenu(none);
    bare.Reset();
}

TEST(MosaicDoc, PanePropertiesMarkTheLayoutAndFeedTheFilterSettings)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    struct Property {
        DWORD (CMosaicDoc::*get)(DWORD);
        void (CMosaicDoc::*set)(DWORD, DWORD);
        DWORD DocumentSettings::*copy; // null: no settings copy
    };
    const Property properties[] = {
        { &CMosaicDoc::GetPaneSortField, &CMosaicDoc::SetPaneSortField,
            &DocumentSettings::lastSortKey },
        { &CMosaicDoc::GetPaneSortDescending, &CMosaicDoc::SetPaneSortDescending,
            &DocumentSettings::lastDescending },
        { &CMosaicDoc::GetPaneFoundFilterA, &CMosaicDoc::SetPaneFoundFilterA,
            &DocumentSettings::foundFilterA },
        { &CMosaicDoc::GetPaneFoundFilterB, &CMosaicDoc::SetPaneFoundFilterB,
            &DocumentSettings::foundFilterB },
        { &CMosaicDoc::GetPaneShowThumbNumber, &CMosaicDoc::SetPaneShowThumbNumber, nullptr },
        { &CMosaicDoc::GetPaneShowThumbName, &CMosaicDoc::SetPaneShowThumbName, nullptr },
        { &CMosaicDoc::GetPaneDrawGrid, &CMosaicDoc::SetPaneDrawGrid, nullptr },
        { &CMosaicDoc::GetPaneShowStates, &CMosaicDoc::SetPaneShowStates, nullptr },
        { &CMosaicDoc::GetPaneThumbStyle, &CMosaicDoc::SetPaneThumbStyle, nullptr },
        { &CMosaicDoc::GetPaneTopItem, &CMosaicDoc::SetPaneTopItem, nullptr },
    };
    DWORD value = 40;
    for (const Property& p : properties) {
        for (DWORD pane : { 1u, 2u, 4u, 8u }) {
            doc->GetWindowLayout().layoutChanged = 0;
            ++value;
            (doc.Get()->*p.set)(pane, value);
            EXPECT_EQ((doc.Get()->*p.get)(pane), value);
            EXPECT_TRUE(doc->IsLayoutModified());
            if (p.copy)
                EXPECT_EQ(doc->GetSettings().*p.copy, value);
        }
        // No such pane: nothing taken, nothing marked.
        doc->GetWindowLayout().layoutChanged = 0;
        (doc.Get()->*p.set)(3, 999);
        EXPECT_FALSE(doc->IsLayoutModified());
    }
    EXPECT_EQ(doc->GetPaneThumbStyle(3), 2u);
    EXPECT_EQ(doc->GetPaneSortField(16), 0u);
    doc->SetPaneTopItem(1, 0x12345);
    EXPECT_EQ(doc->GetPaneTopItem(1), 0x12345u);

    // Found filters: the document's restricts while flag A or B is set; a pane's by its B.
    CDWordArray ids;
    ids.Add(5);
    doc->SetFoundList(ids);
    doc->SetPaneFoundFilterA(2, 0);
    doc->SetPaneFoundFilterB(2, 0);
    CMosaicDoc::FoundFilter filter;
    doc->GetFoundItemsFilter(filter);
    EXPECT_EQ(filter.restrict, 0u);
    EXPECT_EQ(filter.list, nullptr);
    doc->SetPaneFoundFilterB(4, 1);
    doc->GetFoundItemsFilter(filter);
    EXPECT_EQ(filter.restrict, 1u);
    ASSERT_NE(filter.list, nullptr);
    EXPECT_EQ(filter.list->GetSize(), 1);
    doc->GetPaneFoundFilter(4, filter);
    EXPECT_EQ(filter.restrict, 1u);
    EXPECT_NE(filter.list, nullptr);
    doc->GetPaneFoundFilter(2, filter);
    EXPECT_EQ(filter.list, nullptr);

    // Data-entry widths of a folder mosaic live in the settings.
    doc->SetDataEntryLayout(2, 110, 260);
    doc->SetDataEntryLayout(4, 1, 1); // no such kind
    DWORD label = 0, data = 0;
    EXPECT_TRUE(doc->GetDataEntryLayout(2, label, data));
    EXPECT_EQ(label, 110u);
    EXPECT_EQ(data, 260u);
    EXPECT_EQ(ReadSettingDword("DlgItemData", "LabelCustomCX", 0), 110u);
    EXPECT_FALSE(doc->GetDataEntryLayout(4, label, data));

    doc->RequestRescan();
    doc.Reset();
}

TEST_F(FolderMosaicTest, TheSortMenuListsNamedFieldsAndChecksTheActiveViewsField)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Mosaic"));
    auto* view = new CSortingView;
    const RECT at { 0, 0, 100, 100 };
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, at, frame, 0xE900));
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->AddView(view);
    frame->SetActiveView(view);

    CDWordArray fields;
    doc->GetSettings().fieldMasks.GetFieldList(2, fields, doc.Get());
    int chosen = -1;
    for (INT_PTR i = 0; i < fields.GetSize() && chosen < 0; ++i) {
        CString name;
        GetFieldName(static_cast<int>(fields[i]), doc.Get(), name);
        if (fields[i] > 3 && !name.IsEmpty())
            chosen = static_cast<int>(fields[i]);
    }
    ASSERT_GE(chosen, 0) << "the sort use names no field";
    view->sortKey = static_cast<DWORD>(chosen + 6);

    HMENU menu = CreatePopupMenu();
    doc->BuildSortMenu(menu);
    const auto items = MenuItems(menu);
    ASSERT_FALSE(items.empty());
    int checked = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].first, kCommandSortFieldFirst + i);
        EXPECT_FALSE(items[i].second.empty());
        if (GetMenuState(menu, items[i].first, MF_BYCOMMAND) & MF_CHECKED) {
            ++checked;
            CString name;
            GetFieldName(chosen, doc.Get(), name);
            EXPECT_EQ(items[i].second, std::string(name));
        }
    }
    EXPECT_EQ(checked, 1);
    DestroyMenu(menu);
    frame->DestroyWindow();
    doc.Reset();
}

TEST_F(FolderMosaicTest, AFileGivenAnotherItemsNameDropsThatItemFirst)
{
    for (const char* name : { "a.jpg", "b.jpg" })
        WriteFileBytes(folder + "/" + name, name);
    CMosaicDoc* doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 2);
    CHintRecorder view;
    doc->AddView(&view);
    auto a = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
    auto b = ComPtr<CImageItem>::Adopt(doc->FindItem("b.jpg"));
    ASSERT_TRUE(a && b);

    EXPECT_TRUE(doc->ConfirmReplaceLink("c.jpg", a.Get())); // no other item: no question
    ASSERT_EQ(rename((folder + "/a.jpg").c_str(), (folder + "/b.jpg").c_str()), 0);
    a->m_path = "b.jpg";
    doc->OnItemPathChanged(a.Get());
    EXPECT_EQ(doc->GetItemCount(), 1);
    EXPECT_EQ(ComPtr<CImageItem>::Adopt(doc->FindItem("b.jpg")).Get(), a.Get());
    EXPECT_EQ(b->GetRefCount(), 1); // the map let go of it
    const auto at = [&](DWORD code) {
        return std::find(view.codes.begin(), view.codes.end(), code) - view.codes.begin();
    };
    ASSERT_TRUE(view.Saw(kHintItemRemoved));
    EXPECT_LT(at(kHintItemRemoved), at(kHintItemRelinked));
    EXPECT_TRUE(view.Saw(kHintCurrentItem));
    EXPECT_EQ(a->m_brokenLink, 0u);

    a->m_path = "nowhere.jpg"; // linked to a file that is not there
    doc->OnItemPathChanged(a.Get());
    EXPECT_EQ(a->m_brokenLink, 1u);
    EXPECT_EQ(ComPtr<CImageItem>::Adopt(doc->FindItem("nowhere.jpg")).Get(), a.Get());

    doc->SetItemMark((folder + "/nowhere.jpg").c_str(), 1);
    EXPECT_EQ(a->m_bookmark, 1u);
    EXPECT_TRUE(view.Saw(kHintItemMark));
    doc->RemoveView(&view);
    Close(doc);
}

TEST_F(FolderMosaicTest, ItemDataFollowsFilesIntoAFolderNoWindowShows)
{
    WriteFileBytes(folder + "/a.jpg", "a");
    CMosaicDoc* doc = Open();
    auto a = ComPtr<CImageItem>::Adopt(doc->FindItem("a.jpg"));
    ASSERT_TRUE(a);
    a->m_fields.comments = "carried";
    const DWORD ownId = a->m_id;

    const std::string other = HomePath("other");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    WriteFileBytes(other + "/a.jpg", "a"); // the file was copied there
    CPtrArray items;
    items.Add(ComPtr<CImageItem>(a).Detach()); // the call takes this reference
    doc->TransferItemData(items, other.c_str(), FALSE, kUpdateFields, TRUE);
    EXPECT_EQ(a->GetRefCount(), 2); // the call's reference was consumed
    EXPECT_EQ(a->m_id, ownId); // the source's record is left as it was
    EXPECT_STREQ(a->m_path, "a.jpg");

    // To its own folder with skipSelf: nothing.
    items[0] = ComPtr<CImageItem>(a).Detach(); // a reference for this call too
    doc->TransferItemData(items, folder.c_str(), FALSE, kUpdateFields, TRUE);
    EXPECT_EQ(a->GetRefCount(), 2);
    Close(doc);

    auto target = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    target->SetPathName(other.c_str(), FALSE);
    ASSERT_TRUE(target->LoadContents());
    target->Rescan(0, TRUE);
    auto carried = ComPtr<CImageItem>::Adopt(target->FindItem("a.jpg"));
    ASSERT_TRUE(carried);
    EXPECT_STREQ(carried->m_fields.comments, "carried");
    target->CloseContents();
    target.Reset();
}

TEST(MosaicDoc, CategoriesAndCustomFieldsThatTravelWithItems)
{
    auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc(1));
    CStringArray defaults;
    CMosaicDoc::LoadDefaultCategoryNames(defaults);
    ASSERT_EQ(defaults.GetSize(), 2);
    EXPECT_STREQ(defaults[0], "Date");
    EXPECT_STREQ(defaults[1], "Location");

    CStringArray names;
    CDWordArray ids;
    for (auto [name, id] : { std::pair<const char*, DWORD> { "Sea", 4 }, { "Hills", 9 } }) {
        names.Add(name);
        ids.Add(id);
    }
    doc->SetCategories(names, ids);
    EXPECT_EQ(doc->GetMaxCategoryId(), 9u);
    ASSERT_EQ(doc->GetCategoryNames().GetSize(), 2);
    EXPECT_STREQ(doc->GetCategoryNames()[1], "Hills");

    ItemInitialValues record;
    record.chosenCategories.Add("Hills");
    record.chosenCategories.Add("Nowhere");
    doc->GetSettings().customFieldNames.Add("Place");
    doc->GetSettings().customFieldNames.Add("Who");
    doc->ExportFieldVocabulary(record);
    EXPECT_EQ(std::vector<DWORD>(record.categoryIds.begin(), record.categoryIds.end()),
        std::vector<DWORD> { 9 });
    EXPECT_EQ(record.fieldValues.GetCount(), 2);
    EXPECT_EQ(record.categoryNames.GetSize(), 2);

    auto item = ComPtr<CImageItem>::Adopt(NewItem("a.jpg"));
    item->m_fields.categoryIds.Add(4);
    item->m_fields.categoryIds.Add(77); // no such category
    CStringArray exported;
    doc->ExportCategoryNames(item.Get(), exported);
    ASSERT_EQ(exported.GetSize(), 1);
    EXPECT_STREQ(exported[0], "Sea");
    doc->ExportFieldNames(item.Get());
    EXPECT_EQ(item->m_fields.carriedCustomFieldNames.GetSize(), 2);

    CMapStringToString values;
    values.SetAt("who", "Ann");
    values.SetAt("Unknown", "x");
    CStringArray custom;
    doc->ImportCustomFieldValues(custom, values);
    ASSERT_EQ(custom.GetSize(), 2);
    EXPECT_TRUE(custom[0].IsEmpty());
    EXPECT_STREQ(custom[1], "Ann");
    CString name;
    EXPECT_TRUE(doc->GetCustomFieldName(name, 1));
    EXPECT_STREQ(name, "Who");
    EXPECT_FALSE(doc->GetCustomFieldName(name, 2));
    doc.Reset();
}

TEST_F(FolderMosaicTest, TheSortedFileListLeavesAlbumFilesOut)
{
    for (const char* name : { "c.jpg", "a.jpg", "b.jpg" })
        WriteFileBytes(folder + "/" + name, name);
    CMosaicDoc* doc = Open();
    auto album = ComPtr<CImageItem>::Adopt(NewItem("x.kda"));
    album->m_albumFile = 1;
    doc->MapItem(album.Get());
    doc->GetSettings().lastSortKey = kSortName;
    CStringArray files;
    doc->GetSortedFileList(files);
    std::vector<std::string> got(files.begin(), files.end());
    EXPECT_EQ(got,
        (std::vector<std::string> { folder + "/a.jpg", folder + "/b.jpg", folder + "/c.jpg" }));
    doc->UnmapItem("x.kda");

    CString text;
    doc->GetItemName(text, (folder + "/a.jpg").c_str());
    EXPECT_EQ(std::string(text), folder + "/a.jpg");
    doc->GetFolderForTransfer(text);
    EXPECT_EQ(std::string(text), folder);
    EXPECT_EQ(doc->GetThumbnailSize().cx, static_cast<LONG>(doc->GetSettings().sizeCX));
    auto fresh
        = ComPtr<CImageItem>::Adopt(CMosaicDoc::NewItemForFile((folder + "/a.jpg").c_str(), FALSE));
    EXPECT_EQ(fresh->m_fileSize, 5u);
    Close(doc);
}
