// tests/mosaic/drag_drop_test.cpp
//
// Thumbnails dragged between the views of two documents, with the mouse as the display posts
// it: a button pressed on a cell and moved starts the drag, the pointer goes over the other
// view with the keys held and the button is let go there. Between two folders Shift moves the
// file and Ctrl copies it; the view the drag started in takes nothing back; Escape leaves
// everything as it was. In the custom order a drag inside a view rearranges the rows, and the
// order is the document's: other windows show it and it is stored. Records dragged between
// albums arrive with their data; a damaged record block from elsewhere changes nothing.
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_view_fixture.h"
#include "tests/support/temp_home.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/thumbnails/thumbnail_format.h"
#include "core/clipboard_formats.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "mosaic/columnar_view.h"
#include "mosaic/drag_source.h"
#include "mosaic/drop_target.h"
#include "platform/afx/ole_drag_drop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace mosaic_test;
using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::MasterOnTestThread;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

BOOL KnownImageTypes(LPCTSTR extension, CString& name)
{
    if (CString(extension).CompareNoCase("jpg") != 0)
        return FALSE;
    name = "JPEG";
    return TRUE;
}

// A folder mosaic over a folder of the home with the named files, shown in a frame at x.
struct FolderPane {
    std::string folder;
    ComPtr<CMosaicDoc> doc;
    CFrameWnd* frame = nullptr;
    CMosaicBaseView* view = nullptr;
    bool stored = false;

    void Open(const std::string& name, std::initializer_list<const char*> files, int x,
        CRuntimeClass* viewClass = RUNTIME_CLASS(CMosaic))
    {
        folder = HomePath(name);
        ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
        doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
        doc->SetPathName(folder.c_str(), FALSE);
        doc->GetSettings().sizeCX = 60;
        doc->GetSettings().sizeCY = 60;
        for (const char* file : files) {
            WriteFileBytes(folder + "/" + file, "not really a picture");
            const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = file;
            doc->MapItem(item.Get());
        }
        Show(name, x, viewClass);
    }
    // A document that has borrowed its storage and read its items, shown in a frame at x; the
    // pane closes its contents (saving them) when it closes. Takes the caller's reference.
    void OpenLoaded(CMosaicDoc* loaded, const std::string& name, int x)
    {
        doc = ComPtr<CMosaicDoc>::Adopt(loaded);
        stored = true;
        doc->GetSettings().sizeCX = 60;
        doc->GetSettings().sizeCY = 60;
        Show(name, x, RUNTIME_CLASS(CMosaic));
    }
    void Show(const std::string& name, int x, CRuntimeClass* viewClass)
    {
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc.Get();
        const RECT at { x, 0, x + 300, 260 };
        ASSERT_TRUE(frame->Create(nullptr, name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, at,
            nullptr, nullptr, 0, &context));
        view = dynamic_cast<CMosaicBaseView*>(
            CWnd::FromHandlePermanent(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
        ASSERT_NE(view, nullptr);
        frame->SetActiveView(view);
        doc->Notify(nullptr, kHintSetPane, 1);
        view->OnInitialUpdate();
        doc->Notify(nullptr, kHintReloadFinished, 0);
        Pump(20);
    }
    void Close()
    {
        if (view)
            doc->Notify(nullptr, kHintStopViewWork, 0);
        if (stored && doc)
            doc->CloseContents();
        stored = false;
        if (frame)
            frame->DestroyWindow();
        doc.Reset();
        frame = nullptr;
        view = nullptr;
    }
    // The rows' stored paths, top to bottom.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < view->GetItemCount(); ++i)
            rows.push_back(view->GetItemData(i)->m_path.GetString());
        return rows;
    }
    POINT ScreenPoint(int x, int y) const
    {
        POINT p { x, y };
        ClientToScreen(view->m_hWnd, &p);
        return p;
    }
    POINT CellCentre(int index) const
    {
        RECT r {};
        EXPECT_TRUE(view->GetItemRect(index, &r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
};

class MosaicDragDropTest : public ::testing::Test {
protected:
    void SetUp() override { SetImageTypeNameResolver(&KnownImageTypes); }
    void TearDown() override
    {
        a.Close();
        b.Close();
        Pump(10);
        master.reset();
        SetFileOperationEngine(nullptr);
        SetImageTypeNameResolver(nullptr);
    }

    // Presses the button on a's cell and moves it (the list starts the drag), then moves
    // over the screen point with the keys and lets the button go there; the drag runs while
    // the messages are pumped.
    void DragFirstCellTo(POINT screen, DWORD keys, bool escape = false)
    {
        DragCellTo(a, 0, screen, keys, 0, escape);
    }
    // The same from a pane's cell; pressKeys are held while the button goes down (Shift
    // stretches the selection from the anchor to the cell first).
    void DragCellTo(
        FolderPane& pane, int index, POINT screen, DWORD keys, DWORD pressKeys, bool escape = false)
    {
        const POINT cell = pane.CellCentre(index);
        const HWND from = pane.view->m_hWnd;
        PostMessage(from, WM_LBUTTONDOWN, MK_LBUTTON | pressKeys, MAKELPARAM(cell.x, cell.y));
        PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cell.x + 12, cell.y + 12));
        POINT over = screen;
        ScreenToClient(from, &over);
        PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(over.x, over.y));
        if (escape)
            PostMessage(from, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(from, WM_LBUTTONUP, keys, MAKELPARAM(over.x, over.y));
        Pump(50);
    }

    // The master window lends the documents that keep their items their storages.
    std::optional<MasterOnTestThread> master;
    FolderPane a, b;
};

TEST_F(MosaicDragDropTest, ShiftMovesTheFileIntoTheOtherFolder)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0);
    b.Open("b", {}, 400);
    ASSERT_EQ(a.view->GetItemCount(), 2);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_SHIFT);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_FALSE(a.doc->IsDragSource());
    EXPECT_FALSE(a.view->m_bDragging);
    // The folder it came to shows it, selected.
    ASSERT_EQ(b.view->GetItemCount(), 1);
    EXPECT_TRUE(b.view->IsItemSelected(0));
}

TEST_F(MosaicDragDropTest, CtrlCopiesAndEscapeLeavesBothFoldersAlone)
{
    a.Open("a", { "beach.jpg" }, 0);
    b.Open("b", {}, 400);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_CONTROL, true);
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> {}));
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_CONTROL);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_EQ(a.view->GetItemCount(), 1);
}

TEST_F(MosaicDragDropTest, TheViewItStartedInTakesNothingBack)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0);
    b.Open("b", {}, 400);
    // Dropped back on the view it came from, in the name order: nothing moves.
    DragFirstCellTo(a.ScreenPoint(200, 200), 0);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "beach.jpg", "dune.jpg" }));
    EXPECT_EQ(a.view->GetItemCount(), 2);
}

} // namespace

// The columns drag their rows out the same way: pressed on a row and moved away.
TEST_F(MosaicDragDropTest, TheColumnsDragTheirRowsOutToo)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0, RUNTIME_CLASS(CMosaicColumnar));
    b.Open("b", {}, 400);
    ASSERT_EQ(a.view->GetItemCount(), 2);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_SHIFT);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_FALSE(a.view->m_bDragging);
    // A press let go where it was is a click: nothing is dragged.
    const POINT cell = a.CellCentre(0);
    PostMessage(a.view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
    PostMessage(a.view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(cell.x, cell.y));
    Pump(20);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_TRUE(a.view->IsItemSelected(0));
}

namespace {

// The view's client point inside the cell of a row, or below every row for -1.
POINT DropPointOn(const FolderPane& pane, int row)
{
    if (row >= 0)
        return pane.ScreenPoint(pane.CellCentre(row).x, pane.CellCentre(row).y);
    RECT client {};
    GetClientRect(pane.view->m_hWnd, &client);
    return pane.ScreenPoint(client.right - 8, client.bottom - 8);
}

} // namespace

// In the custom order a drag inside the view (the grid or the columns) rearranges it: the
// dragged rows go, in their order, in front of the row they are dropped on (behind the last
// row below every row); nothing is copied or taken out, and the positions follow the rows.
TEST_F(MosaicDragDropTest, RowsDraggedInTheCustomOrderMoveToWhereTheyAreDropped)
{
    struct Case {
        std::vector<int> dragged; // rows selected: the last one is pressed, Shift from the first
        int onto; // -1: below every row
        std::vector<int> expected; // the rows before the drag, in their new order
    };
    const Case cases[] = {
        { { 0 }, 2, { 1, 0, 2, 3 } },
        { { 3 }, 1, { 0, 3, 1, 2 } },
        { { 1 }, -1, { 0, 2, 3, 1 } },
        { { 2 }, 2, { 0, 1, 2, 3 } },
        { { 0, 1 }, 3, { 2, 0, 1, 3 } },
        { { 2, 3 }, 0, { 2, 3, 0, 1 } },
    };
    int round = 0;
    for (CRuntimeClass* viewClass : { RUNTIME_CLASS(CMosaic), RUNTIME_CLASS(CMosaicColumnar) })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(viewClass->m_lpszClassName) + " " + std::to_string(round));
            a.Open("reorder" + std::to_string(round++),
                { "beach.jpg", "cliff.jpg", "dune.jpg", "estuary.jpg" }, 0, viewClass);
            a.view->SortByKey(1);
            a.doc->SetCurrentOrderName("Summer");
            const std::vector<std::string> before = a.Rows();
            ASSERT_EQ(before.size(), 4u);
            const std::set<std::string> files = FilesIn(a.folder);

            const int pressed = c.dragged.back();
            // A click on the first row: the selection, and the anchor a Shift press stretches from.
            const POINT first = a.CellCentre(c.dragged.front());
            PostMessage(a.view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x, first.y));
            PostMessage(a.view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(first.x, first.y));
            Pump(20);
            DragCellTo(
                a, pressed, DropPointOn(a, c.onto), 0, pressed == c.dragged.front() ? 0 : MK_SHIFT);

            std::vector<std::string> expected;
            for (int row : c.expected)
                expected.push_back(before[static_cast<size_t>(row)]);
            EXPECT_EQ(a.Rows(), expected);
            EXPECT_EQ(FilesIn(a.folder), files);
            EXPECT_EQ(a.view->GetItemCount(), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(a.view->GetItemData(i)->m_orderPosition, static_cast<DWORD>(i + 1)) << i;
            // The moved rows are the selection; the order is no longer the one saved by name.
            std::set<std::string> selected;
            for (int i = 0; i < 4; ++i)
                if (a.view->IsItemSelected(i))
                    selected.insert(a.Rows()[static_cast<size_t>(i)]);
            std::set<std::string> dragged;
            for (int row : c.dragged)
                dragged.insert(before[static_cast<size_t>(row)]);
            EXPECT_EQ(selected, dragged);
            EXPECT_TRUE(a.doc->GetCurrentOrderName().IsEmpty());
            EXPECT_FALSE(a.view->m_bDragging);
            a.Close();
        }
}

// The new order is the document's: a second window on it shows the same order, and the
// order stored with the folder's items comes back when the folder is opened again.
TEST_F(MosaicDragDropTest, AReorderedFolderShowsItsOrderElsewhereAndKeepsIt)
{
    master.emplace();
    const std::string folder = HomePath("Shore");
    ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
    for (const char* name : { "beach.jpg", "cliff.jpg", "dune.jpg" })
        WriteFileBytes(folder + "/" + name, "not really a picture");
    auto load = [&] {
        auto* doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        EXPECT_TRUE(doc->LoadContents());
        doc->Rescan(0, TRUE);
        return doc;
    };
    a.OpenLoaded(load(), "Shore", 0);
    a.view->SortByKey(1);
    // The same document in a second frame, also in the custom order.
    b.doc = a.doc; // a reference of its own
    b.Show("Shore again", 400, RUNTIME_CLASS(CMosaic));
    b.view->SortByKey(1);
    ASSERT_EQ(a.Rows(), b.Rows());
    const std::vector<std::string> before = a.Rows();

    DragCellTo(a, 2, DropPointOn(a, 0), 0, 0);
    const std::vector<std::string> expected { before[2], before[0], before[1] };
    ASSERT_EQ(a.Rows(), expected);
    EXPECT_EQ(b.Rows(), expected);

    b.Close();
    a.Close();
    a.OpenLoaded(load(), "Shore", 0);
    EXPECT_EQ(a.view->GetSortKey(), 1u);
    EXPECT_EQ(a.Rows(), expected);
}

namespace {

// A thumbnail of two colour bands, w x h.
KitBitmap* BandedThumbnail(LONG w, LONG h)
{
    auto* bitmap = new KitBitmap {};
    KitCreateBitmap(
        bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            KitPutPixelColor(bitmap, y, x, x < w / 2 ? RGB(200, 40, 40) : RGB(30, 60, 210));
    return bitmap;
}

bool SamePixels(const KitBitmap* a, const KitBitmap* b)
{
    if (!a || !b || a->Width != b->Width || a->Height != b->Height)
        return false;
    for (LONG y = 0; y < a->Height; ++y)
        for (LONG x = 0; x < a->Width; ++x) {
            const COLORREF p = KitGetPixelColor(a, y, x), q = KitGetPixelColor(b, y, x);
            // The stored thumbnail is compressed: a few levels apart is the same picture.
            if (std::abs(GetRValue(p) - GetRValue(q)) > 12
                || std::abs(GetGValue(p) - GetGValue(q)) > 12
                || std::abs(GetBValue(p) - GetBValue(q)) > 12)
                return false;
        }
    return true;
}

CAlbumDoc* LoadAlbum(const std::string& path)
{
    CAlbumDoc* doc = NewAlbumDoc();
    doc->SetPathName(path.c_str(), FALSE);
    EXPECT_TRUE(doc->LoadContents());
    doc->Rescan(0, TRUE);
    return doc;
}

void SetVocabulary(CMosaicDoc* doc, std::initializer_list<const char*> categories,
    std::initializer_list<DWORD> ids, std::initializer_list<const char*> fields)
{
    CStringArray names;
    CDWordArray numbers;
    for (const char* name : categories)
        names.Add(name);
    for (DWORD id : ids)
        numbers.Add(id);
    doc->SetCategories(names, numbers);
    doc->GetSettings().customFieldNames.RemoveAll();
    for (const char* field : fields)
        doc->GetSettings().customFieldNames.Add(field);
    doc->GetSettings().settingsChanged = 1;
}

} // namespace

// A record dragged or copied from one album to another arrives with its data: its fields, its
// categories and custom field values under the target's own ids and places (matched by name),
// and, for a link whose file is gone, the thumbnail the first album stored. All of it is in
// the second album's file afterwards.
TEST_F(MosaicDragDropTest, ARecordTakenFromOneAlbumToAnotherArrivesWithItsData)
{
    master.emplace();
    struct Way {
        const char* name;
        bool paste; // Copy in the first window, Paste in the second (a copy of the file)
    };
    int round = 0;
    for (const Way& way : { Way { "dragged, its file gone", false }, Way { "pasted", true } }) {
        SCOPED_TRACE(way.name);
        const std::string n = std::to_string(round++);
        const std::string photos = HomePath("Photos" + n);
        ASSERT_TRUE(CreateDirectory(photos.c_str(), nullptr));
        const std::string sea = photos + "/sea.jpg";
        WriteFileBytes(sea, "not really a picture");
        const std::string one = HomePath("One" + n + ".kda"), two = HomePath("Two" + n + ".kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, one.c_str()));
        ASSERT_TRUE(CreateAlbumFile(nullptr, two.c_str()));

        CAlbumDoc* source = LoadAlbum(one);
        SetVocabulary(source, { "Holidays", "Family" }, { 1, 2 }, { "Place", "Weather" });
        CStringArray added;
        added.Add(sea.c_str());
        ASSERT_TRUE(source->AddFiles(added, nullptr));
        std::unique_ptr<KitBitmap, void (*)(KitBitmap*)> picture(
            BandedThumbnail(24, 16), [](KitBitmap* b) {
                KitFreeBitmap(b);
                delete b;
            });
        {
            auto item = ComPtr<CImageItem>::Adopt(source->FindItem(sea.c_str()));
            ASSERT_TRUE(item);
            item->m_fields.keywords = "dawn; tide";
            item->m_fields.comments = "Taken from the pier";
            item->m_fields.categoryIds.RemoveAll();
            item->m_fields.categoryIds.Add(2);
            item->m_fields.customValues.RemoveAll();
            item->m_fields.customValues.Add("Brest");
            item->m_fields.customValues.Add("misty");
            ASSERT_TRUE(source->StoreItem(item.Get()));
            auto* copy = new KitBitmap {};
            KitCopyBitmap(copy, picture.get());
            item->SetThumbnailBitmap(copy);
            ASSERT_TRUE(source->GetStorage()->SaveThumbnail(item.Get(), TRUE));
        }
        // The file goes: the first album keeps its record and its thumbnail.
        if (!way.paste)
            ASSERT_TRUE(DeleteFile(sea.c_str()));

        CAlbumDoc* target = LoadAlbum(two);
        SetVocabulary(target, { "Family" }, { 7 }, { "Weather", "Place" });
        CString arrivesAt = sea.c_str();
        if (way.paste) {
            CString folder;
            target->GetDefaultFolder(folder);
            arrivesAt = CombinePath(folder, "sea.jpg");
        }
        a.OpenLoaded(source, "One", 0);
        b.OpenLoaded(target, "Two", 400);
        ASSERT_EQ(a.view->GetItemCount(), 1);

        if (way.paste) {
            a.view->SelectOnly(0);
            SendMessage(a.view->m_hWnd, WM_COMMAND, ID_EDIT_COPY, 0);
            SendMessage(b.view->m_hWnd, WM_COMMAND, ID_EDIT_PASTE, 0);
            EXPECT_TRUE(IsExistingFile(arrivesAt));
            EXPECT_TRUE(IsExistingFile(sea.c_str())) << "a copy leaves the source";
        } else {
            // No keys: an album links what is dropped on it.
            DragCellTo(a, 0, b.ScreenPoint(100, 100), 0, 0);
        }
        ASSERT_EQ(b.view->GetItemCount(), 1);
        EXPECT_EQ(a.view->GetItemCount(), 1);
        EXPECT_TRUE(b.view->IsItemSelected(0));
        b.Close();
        a.Close();

        const auto reopened = ComPtr<CAlbumDoc>::Adopt(LoadAlbum(two));
        auto item = ComPtr<CImageItem>::Adopt(reopened->FindItem(arrivesAt));
        ASSERT_TRUE(item);
        EXPECT_EQ(reopened->GetItemCount(), 1);
        EXPECT_EQ(item->m_fields.keywords, "dawn; tide");
        EXPECT_EQ(item->m_fields.comments, "Taken from the pier");
        ASSERT_EQ(item->m_fields.categoryIds.GetSize(), 1);
        EXPECT_EQ(item->m_fields.categoryIds[0], 7u);
        ASSERT_EQ(item->m_fields.customValues.GetSize(), 2);
        EXPECT_EQ(item->m_fields.customValues[0], "misty");
        EXPECT_EQ(item->m_fields.customValues[1], "Brest");
        if (!way.paste) {
            ASSERT_TRUE(reopened->GetStorage()->LoadThumbnail(item.Get()));
            EXPECT_TRUE(SamePixels(item->GetThumbnailBitmap(), picture.get()));
        }
        item.Reset();
        reopened->CloseContents();
    }
}

// Data another program drags over: files, or records as written, come in; a record block cut
// short or announcing more records than it holds changes nothing.
TEST_F(MosaicDragDropTest, DataFromAnotherProgramComesInUnlessItsRecordsAreDamaged)
{
    const std::string from = HomePath("From");
    ASSERT_TRUE(CreateDirectory(from.c_str(), nullptr));
    for (const char* name : { "gull.jpg", "tern.jpg" })
        WriteFileBytes(from + "/" + name, "not really a picture");
    std::string bytes;
    {
        std::vector<ComPtr<CImageItem>> held;
        CPtrArray items; // held's
        for (const char* name : { "gull.jpg", "tern.jpg" }) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = name;
            item->m_fields.keywords = name;
            items.Add(item.Get());
            held.push_back(std::move(item));
        }
        ThumbnailFormatSource source;
        source.folder = from.c_str();
        HGLOBAL block = MakeThumbnailFormatData(items, source);
        held.clear();
        ASSERT_NE(block, nullptr);
        bytes.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
    }
    std::string shortened = bytes.substr(0, bytes.size() - 20);
    std::string moreAnnounced = bytes;
    // version, the folder (one length byte and its text), the album flag, then the count
    const size_t countAt = 4 + 1 + std::strlen(from.c_str()) + 4;
    ASSERT_EQ(moreAnnounced[countAt], 2);
    moreAnnounced[countAt] = 3;

    struct Case {
        const char* name;
        const std::string* block; // the record block, or null: only the files (CF_HDROP)
        int rows;
    };
    const Case cases[] = { { "shortened", &shortened, 0 }, { "more announced", &moreAnnounced, 0 },
        { "whole", &bytes, 2 }, { "only the files", nullptr, 2 } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.Open("to" + std::to_string(round++), {}, 400);
        COleDataSource data;
        if (c.block) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.block->size());
            std::memcpy(GlobalLock(block), c.block->data(), c.block->size());
            GlobalUnlock(block);
            data.CacheGlobalData(static_cast<CLIPFORMAT>(g_cfThumbnailFormat), block);
            data.CacheGlobalData(static_cast<CLIPFORMAT>(g_cfDataSourceType),
                MakeDataSourceTypeData(kSourceFolderMosaic));
        } else {
            CStringArray files;
            files.Add((from + "/gull.jpg").c_str());
            files.Add((from + "/tern.jpg").c_str());
            data.CacheGlobalData(CF_HDROP, MakeDropFilesHandle(files));
        }
        // The pointer comes over the folder's view with Ctrl (a copy) and the button goes up.
        PostMessage(b.view->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(100, 100));
        PostMessage(b.view->m_hWnd, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(100, 100));
        data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        Pump(20);
        EXPECT_EQ(b.view->GetItemCount(), c.rows);
        EXPECT_EQ(b.doc->GetItemCount(), c.rows);
        EXPECT_EQ(FilesIn(b.folder).size(), static_cast<size_t>(c.rows));
        if (c.rows == 2 && c.block)
            EXPECT_EQ(b.view->GetItemData(0)->m_fields.keywords, "gull.jpg");
        EXPECT_EQ(FilesIn(from), (std::set<std::string> { "gull.jpg", "tern.jpg" }));
        b.Close();
    }
}

namespace {

// The explorer's file engine stands in: a copy whose name is taken gets " (2)" before its
// extension, and the engine tells the new name.
int CopyBesideEngine(HWND, UINT operation, const CStringArray& sources, LPCTSTR destination,
    CMapStringToString* renames, DWORD)
{
    if (operation != kFileOpCopy)
        return 2;
    for (INT_PTR i = 0; i < sources.GetSize(); ++i) {
        CString target = CombinePath(destination, GetFileName(sources[i]));
        if (IsExistingFile(target)) {
            const int dot = target.ReverseFind('.');
            target = target.Left(dot) + " (2)" + target.Mid(dot);
            if (renames)
                renames->SetAt(sources[i], target);
        }
        if (!CopyFile(sources[i], target, TRUE))
            return 2;
    }
    return 1;
}

} // namespace

// Ctrl held inside the view the drag started in: no reorder but a copy of the file beside it,
// under a new name, shown as a row of its own.
TEST_F(MosaicDragDropTest, CtrlInsideItsOwnViewCopiesTheFileBesideIt)
{
    SetFileOperationEngine(&CopyBesideEngine);
    a.Open("own", { "beach.jpg", "dune.jpg" }, 0);
    a.view->SortByKey(1);
    DragCellTo(a, 0, DropPointOn(a, 1), MK_CONTROL, 0);
    const std::set<std::string> files = FilesIn(a.folder);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.count("beach.jpg") && files.count("dune.jpg"));
    EXPECT_TRUE(files.count("beach (2).jpg"));
    EXPECT_EQ(a.view->GetItemCount(), 3);
    EXPECT_EQ(a.doc->GetItemCount(), 3);
}

// Records pasted back into the folder their files lie in: the files stay as they are (never
// copied over themselves), and the rows stay one a file.
TEST_F(MosaicDragDropTest, RecordsPastedWhereTheirFilesLieLeaveThemAlone)
{
    a.Open("here", { "beach.jpg", "dune.jpg" }, 0);
    WriteFileBytes(a.folder + "/beach.jpg", "the beach, as it was taken");
    // Even with the option that overwrites a file of the same name without asking.
    const DWORD collision = g_OnCollision;
    g_OnCollision = 0;
    a.view->SelectOnly(0);
    SendMessage(a.view->m_hWnd, WM_COMMAND, ID_EDIT_COPY, 0);
    SendMessage(a.view->m_hWnd, WM_COMMAND, ID_EDIT_PASTE, 0);
    Pump(20);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "beach.jpg", "dune.jpg" }));
    EXPECT_EQ(ReadFileBytes(a.folder + "/beach.jpg"), "the beach, as it was taken");
    EXPECT_EQ(a.view->GetItemCount(), 2);
    EXPECT_EQ(a.doc->GetItemCount(), 2);
    g_OnCollision = collision;
}
