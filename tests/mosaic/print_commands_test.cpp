// tests/mosaic/print_commands_test.cpp
//
// The Print menu of the mosaic views: the commands stay disabled until a print layer hooks
// in, then follow the rows and the selection; each starts its job through the hook with the
// gathered entries (selection marks, full paths, album pictures, movies left out) and lets
// the items go after. The window closing while the job's dialog shows leaves the command a
// document it may still use.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "core/path_functions.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mosaic_test;

namespace {

constexpr const char* kFolder = "/tmp/mosaic-print-folder";

// What the hook was handed, copied while the call lasts.
struct RecordedEntry {
    CBaseItem* item;
    ULONG refs;
    BYTE selected;
    std::string path;
    std::string albumImagePath;
    DWORD page;
};
struct RecordedCall {
    int kind; // -1 images, else MosaicPrintJob
    HWND owner;
    CMosaicDoc* document;
    FieldMaskSet* masks;
    BYTE album;
    std::string title;
    bool hasTitle;
    std::vector<RecordedEntry> entries;
};
std::vector<RecordedCall> g_calls;
// What happens while the job's (modal) dialog would show, after the call is recorded.
std::function<void()> g_duringDialog;

HRESULT RecordItems(MosaicPrintJob job, HWND owner, const PrintEntryArray* entries,
    CMosaicDoc* document, FieldMaskSet* masks, BYTE album, LPCTSTR title)
{
    RecordedCall call { static_cast<int>(job), owner, document, masks, album, title ? title : "",
        title != nullptr, {} };
    for (const PrintEntry& e : *entries)
        call.entries.push_back(RecordedEntry { e.item, e.item->GetRefCount(), e.selected,
            e.path.GetString(), e.albumImagePath.GetString(), 0 });
    g_calls.push_back(call);
    if (g_duringDialog)
        g_duringDialog();
    return S_OK;
}

HRESULT RecordImages(HWND owner, const PrintImageRequestArray* entries, CMosaicDoc* document,
    FieldMaskSet* masks, BYTE album)
{
    RecordedCall call { -1, owner, document, masks, album, "", false, {} };
    for (const PrintImageRequest& e : *entries) {
        auto* item = static_cast<CImageItem*>(e.item);
        call.entries.push_back(RecordedEntry { e.item, e.item->GetRefCount(), 0,
            item->m_path.GetString(), e.albumImagePath.GetString(), e.page });
    }
    g_calls.push_back(call);
    if (g_duringDialog)
        g_duringDialog();
    return S_OK;
}

class MosaicPrintTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        g_calls.clear();
        const MosaicPrintHooks hooks { &RecordItems, &RecordImages };
        SetMosaicPrintHooks(&hooks);
    }
    void TearDown() override
    {
        g_duringDialog = nullptr;
        SetMosaicPrintHooks(nullptr);
        MosaicViewTest::TearDown();
    }
    void Open(int count)
    {
        MakeDocument(count);
        doc->SetPathName(kFolder, FALSE);
        OpenView(700, 500);
        // The thumbnail worker holds references of its own while it tries the (missing)
        // pictures; stopped, the reference counts below are the print commands' alone.
        doc->Notify(nullptr, kHintStopViewWork, 0);
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // The person closes the window: the document closes its frames and lets the window's
    // reference go, which here is the last one but the command's.
    void CloseTheWindow()
    {
        doc->Notify(nullptr, kHintStopViewWork, 0);
        doc->RemoveView(log);
        delete log;
        log = nullptr;
        CMosaicDoc* closing = doc.Detach(); // the window's reference, which closing lets go
        frame = nullptr;
        view = nullptr;
        list = nullptr;
        closing->OnCloseDocument();
    }
    BOOL Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, TRUE);
        return ui.m_bEnabled;
    }
    std::string FullPathAt(int row) { return CombinePath(kFolder, NameAt(row)).GetString(); }
};

const UINT kPrintCommands[] = { ID_PRINT_IMAGE, ID_PRINT_PHOTOS, ID_PRINT_THUMBNAILS };

TEST_F(MosaicPrintTest, WithoutAPrintLayerTheCommandsStayDisabledAndDoNothing)
{
    SetMosaicPrintHooks(nullptr);
    Open(3);
    view->SetItemSelected(0, TRUE);
    for (UINT id : kPrintCommands) {
        EXPECT_FALSE(Enabled(id)) << id;
        Command(id);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MosaicPrintTest, ImageNeedsASelectedRowThePageJobsNeedRows)
{
    Open(0);
    for (UINT id : kPrintCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    Close();

    Open(3);
    EXPECT_FALSE(Enabled(ID_PRINT_IMAGE));
    EXPECT_TRUE(Enabled(ID_PRINT_PHOTOS));
    EXPECT_TRUE(Enabled(ID_PRINT_THUMBNAILS));
    view->SetItemSelected(2, TRUE);
    for (UINT id : kPrintCommands)
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MosaicPrintTest, ThumbnailsAndPhotosGetEveryRowWithExactlyTheSelectedOnesMarked)
{
    const struct {
        UINT id;
        MosaicPrintJob job;
    } cases[] = { { ID_PRINT_THUMBNAILS, MosaicPrintJob::Thumbnails },
        { ID_PRINT_PHOTOS, MosaicPrintJob::Photos } };
    Open(5);
    view->SetItemSelected(1, TRUE);
    view->SetItemSelected(3, TRUE);
    for (const auto& c : cases) {
        g_calls.clear();
        Command(c.id);
        ASSERT_EQ(g_calls.size(), 1u) << c.id;
        const RecordedCall& call = g_calls[0];
        EXPECT_EQ(call.kind, static_cast<int>(c.job));
        EXPECT_EQ(call.document, doc.Get());
        FieldMaskSet* masks = nullptr;
        doc->GetFieldMasks(&masks);
        EXPECT_EQ(call.masks, masks);
        EXPECT_EQ(call.album, 0);
        EXPECT_TRUE(call.hasTitle);
        EXPECT_EQ(call.title, kFolder); // a folder mosaic is named by its folder
        ASSERT_EQ(call.entries.size(), static_cast<size_t>(view->GetItemCount()));
        for (size_t i = 0; i < call.entries.size(); ++i) {
            const RecordedEntry& e = call.entries[i];
            const int row = static_cast<int>(i);
            EXPECT_EQ(e.item, view->GetItemData(row));
            EXPECT_EQ(e.selected, (row == 1 || row == 3) ? 1 : 0) << row;
            EXPECT_EQ(e.path, FullPathAt(row));
            EXPECT_TRUE(e.albumImagePath.empty());
            // The entry holds a reference of its own while the job starts ...
            EXPECT_GT(e.refs, e.item->GetRefCount()) << row;
        }
    }
    // ... and the selection the view shows is left as it was.
    EXPECT_EQ(view->GetSelectedCount(), 2);
}

TEST_F(MosaicPrintTest, ImagePrintsCopiesOfTheSelectedItemsCarryingTheirFullPaths)
{
    Open(4);
    view->SetItemSelected(0, TRUE);
    view->SetItemSelected(2, TRUE);
    const LONG refsBefore = view->GetItemData(2)->GetRefCount();
    Command(ID_PRINT_IMAGE);
    ASSERT_EQ(g_calls.size(), 1u);
    const RecordedCall& call = g_calls[0];
    EXPECT_EQ(call.kind, -1);
    EXPECT_EQ(call.document, doc.Get());
    EXPECT_EQ(call.album, 0);
    ASSERT_EQ(call.entries.size(), 2u);
    const int rows[] = { 0, 2 };
    for (size_t i = 0; i < 2; ++i) {
        const RecordedEntry& e = call.entries[i];
        EXPECT_NE(e.item, view->GetItemData(rows[i])); // a copy, not the row's item
        EXPECT_EQ(e.path, FullPathAt(rows[i]));
        EXPECT_EQ(e.page, 0u);
        EXPECT_TRUE(e.albumImagePath.empty());
    }
    EXPECT_EQ(view->GetItemData(2)->GetRefCount(), refsBefore); // collected references let go
}

TEST_F(MosaicPrintTest, AnAlbumFileWhosePictureIsMissingGivesAnEmptyAlbumImagePath)
{
    Open(3);
    CImageItem* album = view->GetItemData(1);
    album->m_albumFile = 1;
    album->m_path = "holiday.kda";
    view->SetItemSelected(1, TRUE);

    Command(ID_PRINT_THUMBNAILS);
    ASSERT_EQ(g_calls.size(), 1u);
    ASSERT_EQ(g_calls[0].entries.size(), 3u); // album files stay among the entries
    const RecordedEntry& e = g_calls[0].entries[1];
    EXPECT_EQ(e.item, album);
    EXPECT_EQ(e.selected, 1);
    EXPECT_EQ(e.path, std::string(kFolder) + "/holiday.kda");
    EXPECT_TRUE(e.albumImagePath.empty());

    Command(ID_PRINT_IMAGE);
    ASSERT_EQ(g_calls.size(), 2u);
    ASSERT_EQ(g_calls[1].entries.size(), 1u);
    EXPECT_TRUE(g_calls[1].entries[0].albumImagePath.empty());
}

TEST_F(MosaicPrintTest, MoviesNeverReachAPrintJob)
{
    SetMediaKindResolver([](LPCTSTR path) {
        return std::string(path).find("picture 001") != std::string::npos ? 2 : 1;
    });
    Open(3);
    for (int row = 0; row < 3; ++row)
        view->SetItemSelected(row, TRUE);
    const std::string movie = FullPathAt(1);
    Command(ID_PRINT_PHOTOS);
    Command(ID_PRINT_IMAGE);
    SetMediaKindResolver(nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    for (const RecordedCall& call : g_calls) {
        EXPECT_EQ(call.entries.size(), 2u) << call.kind;
        for (const RecordedEntry& e : call.entries)
            EXPECT_NE(e.path, movie) << call.kind;
    }
}

TEST_F(MosaicPrintTest, TheWindowClosingWhileTheJobsDialogShowsLeavesTheCommandItsDocument)
{
    // A folder mosaic, whose field masks are written back after the dialog: the document is
    // used once the call returns.
    for (UINT id : kPrintCommands) {
        SCOPED_TRACE(id);
        Open(3);
        view->SetItemSelected(0, TRUE);
        const HWND window = view->m_hWnd;
        bool closed = false;
        g_duringDialog = [&] {
            CloseTheWindow();
            closed = true;
        };
        g_calls.clear();
        ::SendMessage(window, WM_COMMAND, id, 0);
        g_duringDialog = nullptr;
        EXPECT_TRUE(closed);
        EXPECT_EQ(g_calls.size(), 1u);
        EXPECT_FALSE(::IsWindow(window));
        Pump(10);
    }
}

} // namespace
