// tests/mosaic/mosaic_view_test.cpp
//
// The thumbnail grid over a folder mosaic document: cells laid out by the thumbnail size and
// the window width, scrolling and the focus kept in sight, selection by click, Shift+click,
// Ctrl+click and the arrow keys reported once to the other views, the reaction to the
// document's hints, the worker filling the cells in sight first, and the grid's look.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/album_storage.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "core/registered_messages.h"
#include "platform/afx/frame_wnd.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace mosaic_test;

namespace {

TEST_F(MosaicViewTest, CellsFollowTheThumbnailSizeAndTheWindowWidth)
{
    MakeDocument(40);
    OpenView(700, 500);
    ASSERT_EQ(view->GetItemCount(), 40);
    EXPECT_EQ(NameAt(0), "picture 000.jpg") << "sorted by name by default";
    EXPECT_EQ(NameAt(39), "picture 039.jpg");

    // The cell holds the thumbnail with its margins, and never reaches 258 pixels high.
    EXPECT_GE(view->m_cxBox, 80);
    EXPECT_GT(view->m_cyCell, view->m_cyBox + view->m_cyText);
    RECT client {};
    ListArea(&client);
    RECT first {}, second {};
    ASSERT_TRUE(view->GetItemRect(0, &first));
    ASSERT_TRUE(view->GetItemRect(1, &second));
    EXPECT_GE(first.right - first.left, view->m_cxCell);
    const int pitch = second.left - first.left;
    ASSERT_GT(pitch, 0);
    const int perRow = static_cast<int>(client.right) / pitch;
    RECT below {};
    ASSERT_TRUE(view->GetItemRect(perRow, &below));
    EXPECT_EQ(below.left, first.left) << "item " << perRow << " starts the second row";
    EXPECT_GT(below.top, first.top);
    RECT last {};
    ASSERT_TRUE(view->GetItemRect(perRow - 1, &last));
    EXPECT_EQ(last.top, first.top);

    // A wider window takes more cells in a row.
    frame->MoveWindow(0, 0, 1100, 500);
    Pump(10);
    ListArea(&client);
    const int widerRow = static_cast<int>(client.right) / pitch;

    EXPECT_GT(widerRow, perRow);
    RECT after {};
    ASSERT_TRUE(view->GetItemRect(widerRow - 1, &after));
    EXPECT_EQ(after.top, first.top);

    // kHintQueryCellSize answers the cell size (with room for scroll bars in the width).
    DWORD_PTR size = doc->QueryView(view, kHintQueryCellSize, 0);
    EXPECT_GE(static_cast<int>(LOWORD(size)), view->m_cxCell);
    EXPECT_EQ(static_cast<int>(HIWORD(size)), view->m_cyCell);
}

TEST_F(MosaicViewTest, LargeThumbnailsShrinkTheBoxUntilTheCellFits)
{
    MakeDocument(3);
    doc->GetSettings().sizeCX = 300;
    doc->GetSettings().sizeCY = 300;
    OpenView(900, 700);
    EXPECT_LE(view->m_cyCell, 257);
    EXPECT_GT(view->m_cyCell, 257 - 10) << "shrunk in steps of 10, no further than needed";
    EXPECT_EQ(view->m_cxBox - view->m_cyBox,
        view->m_nMarginLeft + view->m_nMarginRight - view->m_nMarginTop - view->m_nMarginBottom);

    // Numbers off: no text height in the top margin.
    const int withNumber = view->m_nMarginTop;
    doc->m_layout.GetPane(1)->showThumbNumber = 0;
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    EXPECT_EQ(view->m_nMarginTop, withNumber - view->m_cyText);
}

TEST_F(MosaicViewTest, ColoursFollowTheThumbnailStyle)
{
    MakeDocument(2);
    OpenView(500, 300);
    // Document colours: 0 background, 1 text, 2 selected text, 3 number, 4 grid.
    const COLORREF mine[]
        = { RGB(10, 20, 30), RGB(200, 210, 220), RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9) };
    for (int i = 0; i < 5; ++i)
        doc->SetColor(i, mine[i]);
    struct Case {
        DWORD style;
        bool documentColours;
    };
    for (Case c : { Case { 0, true }, Case { 4, true }, Case { 5, true }, Case { 1, false },
             Case { 2, false }, Case { 6, false }, Case { 7, false } }) {
        SCOPED_TRACE(c.style);
        doc->m_layout.GetPane(1)->thumbStyle = c.style;
        doc->Notify(nullptr, kHintDisplayChanged, 0);
        EXPECT_EQ(view->m_clrBk == mine[0], c.documentColours);
        EXPECT_EQ(view->m_clrText == mine[1], c.documentColours);
        EXPECT_EQ(view->m_clrGrid == mine[4], c.documentColours);
    }
    // Style 3 is green on black whatever the document says.
    doc->m_layout.GetPane(1)->thumbStyle = 3;
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    EXPECT_EQ(view->m_clrBk, RGB(0, 0, 0));
    EXPECT_EQ(view->m_clrText, RGB(0, 127, 0));
    EXPECT_EQ(view->m_clrNumber, RGB(0, 255, 0));
    // One colour not set: every document colour gives way to the system's.
    doc->SetColor(2, static_cast<DWORD>(-1));
    doc->m_layout.GetPane(1)->thumbStyle = 5;
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    EXPECT_EQ(view->m_clrBk, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(view->m_clrText, GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(MosaicViewTest, ClicksAndArrowKeysSelectAndAreReportedOnce)
{
    MakeDocument(30);
    OpenView(700, 500);
    ::SetFocus(view->m_hWnd);
    log->codes.clear();

    ClickWith(2, 0);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    ClickWith(5, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 3, 4, 5 }));
    ClickWith(8, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 3, 4, 5, 8 }));
    ClickWith(3, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 4, 5, 8 }));
    EXPECT_EQ(view->GetFocusedItem(), 3);

    // A burst of changes reaches the other views as one report, after the timer. The burst is
    // queued whole before the queue is served, so that a slow machine cannot let the timer fall
    // between two of its clicks.
    ASSERT_TRUE(PumpUntil([&] { return log->Count(kHintSelectionReport) > 0; }));
    Pump(150);
    log->codes.clear();
    auto postClick = [&](int index, WPARAM keys) {
        const POINT p = CentreOf(index);
        PostMessage(list->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        PostMessage(list->m_hWnd, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    };
    postClick(2, 0);
    postClick(5, MK_SHIFT);
    postClick(8, MK_CONTROL);
    postClick(3, MK_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return log->Count(kHintSelectionReport) > 0; }));
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 4, 5, 8 }));
    Pump(150);
    EXPECT_EQ(log->Count(kHintSelectionReport), 1);
    ASSERT_EQ(log->lastSelection.size(), 4u);
    EXPECT_EQ(log->lastSelection[0], view->GetItemData(2));
    EXPECT_EQ(log->lastFocus, view->GetItemData(3));
    EXPECT_EQ(doc->GetCurrentItem(), view->GetItemData(3));

    // Arrow keys move the focus and the selection; Shift extends it.
    ClickWith(0, 0);
    automation::PressKeys(frame->m_hWnd, 0, VK_RIGHT);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(Selected(), (std::vector<int> { 1 }));
    automation::PressKeys(frame->m_hWnd, MOD_SHIFT, VK_RIGHT);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(Selected(), (std::vector<int> { 1, 2 }));
    RECT first {}, second {};
    view->GetItemRect(0, &first);
    view->GetItemRect(1, &second);
    RECT client {};
    ListArea(&client);
    const int perRow = static_cast<int>(client.right) / static_cast<int>(second.left - first.left);
    automation::PressKeys(frame->m_hWnd, 0, VK_DOWN);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(view->GetFocusedItem(), 2 + perRow);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 + perRow }));
}

// An album of more rows than a 16-bit number counts, scrolled to its end: the album keeps
// the pane's top item in its stream "WINDOW", and opened again the pane stands where it stood,
// not 65,536 rows higher.
TEST_F(MosaicViewTest, APaneScrolledPastRow65535OpensAgainWhereItStood)
{
    constexpr int kItems = 70000;
    MakeDocument(kItems);
    OpenView(600, 400);
    view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    view->SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
    const int top = view->GetTopIndex();
    ASSERT_GT(top, 0xFFFF);
    EXPECT_EQ(doc->GetPaneTopItem(1), static_cast<DWORD>(top));

    const std::string path = glimmora::test::HomePath("Tall.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    CString released;
    {
        auto* album = new CAlbumStorage;
        ASSERT_TRUE(album->Open(path.c_str(), TRUE, TRUE, FALSE));
        EXPECT_TRUE(album->SaveWindowLayout(doc->GetWindowLayout()));
        album->Release(released);
    }
    Close();

    MakeDocument(kItems);
    {
        auto* album = new CAlbumStorage;
        ASSERT_TRUE(album->Open(path.c_str(), TRUE, TRUE, TRUE));
        EXPECT_TRUE(album->LoadWindowLayout(doc->GetWindowLayout()));
        album->Release(released);
    }
    EXPECT_EQ(doc->GetPaneTopItem(1), static_cast<DWORD>(top));
    OpenView(600, 400);
    RECT cell {}, client {};
    ASSERT_TRUE(view->GetItemRect(top, &cell));
    view->GetClientRect(&client);
    EXPECT_TRUE(cell.top >= client.top && cell.top < client.bottom)
        << "row " << top << " in sight; the view stands at " << view->GetTopIndex();
}

TEST_F(MosaicViewTest, ScrollingAndTheFocusKeptInSight)
{
    MakeDocument(300);
    OpenView(600, 400);
    ::SetFocus(view->m_hWnd);
    EXPECT_EQ(view->GetTopIndex(), 0);

    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    view->SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
    const int top = view->GetTopIndex();
    EXPECT_GT(top, 0);
    EXPECT_EQ(doc->m_layout.GetPane(1)->topItem, static_cast<DWORD>(top))
        << "the pane remembers where the view stands";

    auto focusInSight = [&] {
        RECT r {}, client {};
        view->GetClientRect(&client);
        const int focus = view->GetFocusedItem();
        return focus >= 0 && view->GetItemRect(focus, &r) && r.top >= client.top
            && r.bottom <= client.bottom;
    };
    automation::PressKeys(frame->m_hWnd, 0, VK_END);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(view->GetFocusedItem(), 299);
    EXPECT_TRUE(focusInSight());
    automation::PressKeys(frame->m_hWnd, 0, VK_HOME);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(view->GetTopIndex(), 0);
    EXPECT_TRUE(focusInSight());

    // kHintShowFocus brings the focused item back into sight after a scroll elsewhere.
    view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_FALSE(focusInSight());
    doc->Notify(nullptr, kHintShowFocus, 0);
    EXPECT_TRUE(focusInSight());
}

TEST_F(MosaicViewTest, DocumentHintsAddRemoveChangeAndReorderItems)
{
    MakeDocument(10);
    OpenView(700, 500);

    // Added: shown first.
    const auto added = ComPtr<CImageItem>::Adopt(new CImageItem); // the test's reference
    added->m_path = "new arrival.jpg";
    doc->MapItem(added.Get());
    doc->Notify(nullptr, kHintItemAdded, reinterpret_cast<DWORD_PTR>(added.Get()));
    ASSERT_EQ(view->GetItemCount(), 11);
    EXPECT_EQ(view->GetItemData(0), added.Get());

    // Removed: its row goes and lets go of the item; the focus moves to a neighbour.
    view->SelectOnly(0);
    doc->Notify(nullptr, kHintItemRemoved, reinterpret_cast<DWORD_PTR>(added.Get()));
    EXPECT_EQ(view->GetItemCount(), 10);
    EXPECT_EQ(view->FindItemIndex(added.Get()), -1);
    view->StopThumbnailWorker();
    EXPECT_EQ(added->GetRefCount(), 2) << "the test and the document: the row let go";
    EXPECT_EQ(view->GetFocusedItem(), 0);
    doc->UnmapItem(added->m_path);

    // Removing an item the view does not show changes nothing.
    CImageItem stranger;
    doc->Notify(nullptr, kHintItemRemoved, reinterpret_cast<DWORD_PTR>(&stranger));
    EXPECT_EQ(view->GetItemCount(), 10);

    // Changed: the item's cell is repainted.
    UpdateWindow(view->m_hWnd);
    CImageItem* third = view->GetItemData(3);
    doc->Notify(nullptr, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(third));
    RECT update {}, cell {};
    EXPECT_TRUE(GetUpdateRect(view->m_hWnd, &update, FALSE));
    view->GetItemRect(3, &cell);
    RECT both {};
    EXPECT_TRUE(IntersectRect(&both, &update, &cell));
    UpdateWindow(view->m_hWnd);
    CPtrArray changed;
    changed.Add(view->GetItemData(4));
    changed.Add(nullptr);
    doc->Notify(nullptr, kHintItemsChanged, reinterpret_cast<DWORD_PTR>(&changed));
    EXPECT_TRUE(GetUpdateRect(view->m_hWnd, &update, FALSE));
    UpdateWindow(view->m_hWnd);

    // Reordered: a view sorted by the custom order follows it; one sorted by name does not.
    CString firstByName = NameAt(0);
    doc->Notify(nullptr, kHintCustomOrderChanged, 0);
    EXPECT_EQ(NameAt(0), firstByName);
    view->SelectOnly(2);
    CImageItem* kept = view->GetItemData(2);
    view->SortBy(1);
    EXPECT_EQ(NameAt(0), "picture 009.jpg");
    EXPECT_EQ(view->GetItemData(view->GetFocusedItem()), kept) << "the focus stays on its item";
    EXPECT_TRUE(view->IsItemSelected(view->FindItemIndex(kept)));
    view->GetItemData(0)->m_orderPosition = 100; // moves to the end
    doc->Notify(nullptr, kHintCustomOrderChanged, 0);
    EXPECT_EQ(NameAt(0), "picture 008.jpg");
    EXPECT_EQ(NameAt(9), "picture 009.jpg");
    EXPECT_EQ(doc->QueryView(view, kHintQuerySortKey, 0), 1u);

    // Thumbnail ready: the item's cell is repainted, and metadata read is passed on.
    UpdateWindow(view->m_hWnd);
    log->codes.clear();
    view->SendMessage(WM_CORVA_UPDATE_THUMB, 5, 1);
    EXPECT_TRUE(GetUpdateRect(view->m_hWnd, &update, FALSE));
    EXPECT_EQ(log->Count(kHintMetadataRead), 1);

    // Queries answer through the hint.
    EXPECT_EQ(doc->QueryView(view, kHintQueryCount, 0), 10u);
    EXPECT_EQ(doc->QueryView(view, kHintQueryViewStyle, 0), 0u);
    EXPECT_EQ(doc->QueryView(view, kHintQueryPane, 0), 1u);

    // The document's batch suspends and restarts the worker; a hint of the view's own is
    // ignored.
    doc->BeginUpdate();
    doc->EndUpdate();
    const int before = view->GetItemCount();
    ViewHint own { kHintReloadStarts, 0 };
    view->OnUpdate(view, reinterpret_cast<LPARAM>(&own), nullptr);
    EXPECT_EQ(view->GetItemCount(), before);
    doc->Notify(nullptr, kHintReloadStarts, 0);
    EXPECT_EQ(view->GetItemCount(), 0);
}

TEST_F(MosaicViewTest, ASecondPaneFollowsTheSelection)
{
    MakeDocument(12);
    OpenView(600, 400);
    CFrameWnd* other = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CMosaic);
    context.m_pCurrentDoc = doc.Get();
    const RECT at { 0, 0, 600, 400 };
    ASSERT_TRUE(other->Create(
        nullptr, "Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context));
    auto* second = dynamic_cast<CMosaic*>(
        CWnd::FromHandlePermanent(GetDlgItem(other->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(second, nullptr);
    ViewHint pane { kHintSetPane, 2 };
    second->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&pane), nullptr);
    ViewHint fill { kHintReloadFinished, 0 };
    second->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&fill), nullptr);
    ASSERT_EQ(second->GetItemCount(), 12);

    ClickWith(3, 0);
    ClickWith(7, MK_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return second->GetSelectedCount() == 2; }));
    EXPECT_TRUE(second->IsItemSelected(second->FindItemIndex(list->GetItemData(3))));
    EXPECT_TRUE(second->IsItemSelected(second->FindItemIndex(list->GetItemData(7))));
    EXPECT_EQ(list->GetSelectedCount(), 2) << "the follower's own report does not come back";

    ViewHint stop { kHintStopViewWork, 0 };
    second->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&stop), nullptr);
    other->DestroyWindow();
}

TEST_F(MosaicViewTest, FullScreenReturnSelectsTheFirstItemToo)
{
    // Back from full screen on the first picture: it is selected like any other.
    MakeDocument(5);
    OpenView(700, 500);
    struct {
        int index;
        DWORD value;
    } back { 0, 0 };
    log->codes.clear();
    doc->Notify(nullptr, kHintFullScreenReturn, reinterpret_cast<DWORD_PTR>(&back));
    EXPECT_EQ(Selected(), (std::vector<int> { 0 }));
    EXPECT_EQ(view->GetFocusedItem(), 0);
    EXPECT_EQ(log->Count(kHintFilesFree), 1);
    back.index = 5; // past the end: nothing selected, still the closing hint
    doc->Notify(nullptr, kHintFullScreenReturn, reinterpret_cast<DWORD_PTR>(&back));
    EXPECT_EQ(Selected(), (std::vector<int> { 0 }));
    EXPECT_EQ(log->Count(kHintFilesFree), 2);
}

// The loader of the worker test: records the order of the files asked for.
std::mutex g_loadLock;
std::vector<std::string> g_loaded;

KitBitmapPtr RecordingLoader(
    LPCTSTR path, CImageFileInfo*, LONG cx, LONG cy, BOOL, HANDLE, CBaseItem*)
{
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        g_loaded.push_back(path);
    }
    return KitBitmapPtr::Adopt(SolidBitmap(cx, cy * 3 / 4, RGB(40, 120, 200)));
}

TEST_F(MosaicViewTest, TheWorkerFillsTheCellsInSightFirst)
{
    static const ThumbnailImageSource source { RecordingLoader };
    const ThumbnailImageSource* previous = GetThumbnailImageSource();
    SetThumbnailImageSource(&source);
    g_loaded.clear();

    MakeDocument(200);
    // Scroll before the first fill: the worker starts at the pane's saved top. One decoding
    // worker, so that the loads come in the order the items are handed out.
    doc->m_layout.GetPane(1)->topItem = 120;
    decodeWorkers = 1;
    OpenView(600, 400);
    const int top = view->GetTopIndex();
    ASSERT_GT(top, 100);
    auto all = [&] {
        for (int i = 0; i < view->GetItemCount(); ++i)
            if (!HasPicture(view->GetItemData(i)))
                return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(all));
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        ASSERT_EQ(g_loaded.size(), 200u) << "each thumbnail made once";
        EXPECT_NE(g_loaded[0].find(NameAt(top).GetString()), std::string::npos)
            << "the first cell in sight comes first";
        EXPECT_NE(g_loaded[199 - top + 1].find("picture 000.jpg"), std::string::npos)
            << "then to the end and round to the first item";
    }
    // Every cell got painted after its thumbnail came.
    ASSERT_TRUE(PumpUntil([&] { return view->IsWorkerIdle(); }));

    // A scroll starts the passes again from the new top, over the same queue.
    CMosaicBaseView::WorkLog work;
    InitializeCriticalSection(&work.lock);
    view->SetWorkLog(&work);
    view->SendMessage(WM_VSCROLL, SB_TOP, 0);
    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    view->SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
    const int newTop = view->GetTopIndex();
    ASSERT_GT(newTop, 0);
    auto logged = [&] {
        EnterCriticalSection(&work.lock);
        const size_t n = work.indexes.size();
        LeaveCriticalSection(&work.lock);
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return logged() >= 400; }));
    ASSERT_TRUE(PumpUntil([&] { return view->IsWorkerIdle(); }));
    view->SetWorkLog(nullptr);
    ASSERT_FALSE(work.indexes.empty());
    EXPECT_EQ(work.indexes.front(), newTop);
    EXPECT_EQ(work.indexes.size(), 400u) << "two passes over every row";
    DeleteCriticalSection(&work.lock);

    // A start while the worker is idle runs again; a stop ends the thread.
    view->StartThumbnailWorker();
    view->StopThumbnailWorker();
    EXPECT_FALSE(view->IsWorkerIdle());
    SetThumbnailImageSource(previous);
}

// The loader of the decoding test: which thread loaded each file, slowly enough that the
// decoding workers overlap; every seventh picture does not decode.
std::map<std::string, std::thread::id> g_loadedBy;
std::set<std::thread::id> g_loadThreads;

KitBitmapPtr ThreadRecordingLoader(
    LPCTSTR path, CImageFileInfo*, LONG cx, LONG cy, BOOL, HANDLE, CBaseItem*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const int n = std::atoi(path + std::strlen("picture "));
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        g_loaded.push_back(path);
        g_loadedBy[path] = std::this_thread::get_id();
        g_loadThreads.insert(std::this_thread::get_id());
    }
    return n % 7 == 3 ? nullptr
                      : KitBitmapPtr::Adopt(SolidBitmap(cx, cy * 3 / 4, RGB(200, 120, 40)));
}

TEST_F(MosaicViewTest, TheFoldersThumbnailsAreDecodedOnSeveralWorkersAndTakenInOrder)
{
    static const ThumbnailImageSource source { ThreadRecordingLoader };
    const ThumbnailImageSource* previous = GetThumbnailImageSource();
    SetThumbnailImageSource(&source);
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        g_loaded.clear();
        g_loadedBy.clear();
        g_loadThreads.clear();
    }
    constexpr int kItems = 60;
    MakeDocument(kItems);
    doc->m_layout.GetPane(1)->topItem = 25;
    CMosaicBaseView::WorkLog work;
    InitializeCriticalSection(&work.lock);
    decodeWorkers = 4;
    workLog = &work;
    OpenView(600, 400);
    const int top = view->GetTopIndex();
    ASSERT_GT(top, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->IsWorkerIdle(); }));
    view->SetWorkLog(nullptr);

    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        EXPECT_EQ(g_loaded.size(), static_cast<size_t>(kItems)) << "each file decoded once";
        EXPECT_GT(g_loadThreads.size(), 1u) << "the files were decoded on more than one thread";
        EXPECT_EQ(g_loadThreads.count(std::this_thread::get_id()), 0u)
            << "never on the interface thread";
    }
    // The results came in the queue's order: from the top round to the row before it.
    ASSERT_GE(work.indexes.size(), static_cast<size_t>(kItems));
    for (int k = 0; k < kItems; ++k)
        ASSERT_EQ(work.indexes[static_cast<size_t>(k)], (top + k) % kItems) << "result " << k;
    DeleteCriticalSection(&work.lock);

    // A picture that does not decode is marked for the placeholder; the others have theirs,
    // each in its own row.
    for (int i = 0; i < kItems; ++i) {
        CImageItem* item = view->GetItemData(i);
        ASSERT_NE(item, nullptr);
        const int n = std::atoi(item->m_path.GetString() + std::strlen("picture "));
        if (n % 7 == 3) {
            EXPECT_FALSE(HasPicture(item)) << item->m_path.GetString();
            EXPECT_EQ(item->m_thumbFailed, 1u) << item->m_path.GetString();
        } else {
            EXPECT_TRUE(HasPicture(item)) << item->m_path.GetString();
            EXPECT_EQ(item->m_thumbFailed, 0u) << item->m_path.GetString();
        }
    }
    doc->Notify(nullptr, kHintStopViewWork, 0);
    SetThumbnailImageSource(previous);
}

TEST_F(MosaicViewTest, ACoverChangeMakesTheAlbumsThumbnailAnew)
{
    static const ThumbnailImageSource source { RecordingLoader };
    const ThumbnailImageSource* previous = GetThumbnailImageSource();
    SetThumbnailImageSource(&source);
    MakeDocument(4);
    OpenView(600, 400);
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (!HasPicture(list->GetItemData(i)))
                return false;
        return true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return list->IsWorkerIdle(); }));
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        g_loaded.clear();
    }
    CImageItem* album = list->GetItemData(2);
    CString full;
    doc->ResolveItemPath(full, album->m_path);
    struct {
        LPCTSTR path;
        DWORD value;
    } cover { full, 7 };
    doc->Notify(nullptr, kHintAlbumCoverChanged, reinterpret_cast<DWORD_PTR>(&cover));
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> guard(g_loadLock);
        return !g_loaded.empty() && HasPicture(album);
    }));
    {
        std::lock_guard<std::mutex> guard(g_loadLock);
        EXPECT_EQ(g_loaded.size(), 1u) << "only that item is made again";
    }

    // A new title from another window shows on the items of that path.
    struct {
        LPCTSTR path;
        LPCTSTR text;
    } title { full, "Harbour at dusk" };
    doc->Notify(nullptr, kHintAlbumRenamed, reinterpret_cast<DWORD_PTR>(&title));
    EXPECT_STREQ(album->m_fields.thumbLabel, "Harbour at dusk");
    doc->Notify(nullptr, kHintStopViewWork, 0);
    SetThumbnailImageSource(previous);
}

TEST_F(MosaicViewTest, AnEmptyViewStartsAnIdleWorker)
{
    MakeDocument(0);
    OpenView(400, 300);
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_TRUE(PumpUntil([&] { return view->IsWorkerIdle(); }));
    doc->Notify(nullptr, kHintStopViewWork, 0);
    EXPECT_FALSE(view->IsWorkerIdle());
}

TEST_F(MosaicViewTest, TheGridLooksLikeACleanThumbnailGrid)
{
    MakeDocument(12);
    GiveThumbnails();
    OpenView(440, 420);
    doc->Notify(nullptr, kHintStopViewWork, 0); // the thumbnails are there already
    ::SetFocus(view->m_hWnd);
    ClickWith(1, 0);
    ClickWith(4, MK_CONTROL);
    ClickWith(5, MK_CONTROL);
    Pump(150);
    UpdateWindow(frame->m_hWnd);
    Pump(20);

    ExpectLooksAsKept(view->m_hWnd, "mosaic_grid.png");

    // Every other thumbnail style as a person last saw it: frames, colours, numbers.
    PaneRecord* pane = doc->m_layout.GetPane(1);
    const DWORD shown = pane->thumbStyle; // the default, above
    for (DWORD style = 0; style <= 7; ++style) {
        if (style == shown)
            continue;
        SCOPED_TRACE(style);
        pane->thumbStyle = style;
        doc->Notify(nullptr, kHintDisplayChanged, 0);
        doc->Notify(nullptr, kHintStopViewWork, 0);
        UpdateWindow(frame->m_hWnd);
        Pump(20);
        ExpectLooksAsKept(view->m_hWnd, "mosaic_grid_style_" + std::to_string(style) + ".png");
    }
}

} // namespace
