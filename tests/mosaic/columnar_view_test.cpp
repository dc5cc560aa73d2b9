// tests/mosaic/columnar_view_test.cpp
//
// The columnar view over a folder mosaic: cells running down columns that scroll sideways,
// the row height and column width following the thumbnail size, selection by click,
// Shift/Ctrl click and the keys across the columns reported at once, the right button's
// selection rules and context menu, the references the rows hold, the drop position while a
// drag scrolls, the cells painted in every thumbnail style, and a folder of real photos.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/thumbnails/thumbnail_maker.h"
#include "core/path_functions.h"
#include "mosaic/columnar_view.h"
#include "mosaic/mosaic_commands.h"

#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

using namespace mosaic_test;

namespace {

COLORREF PixelColour(const glimmora::display::Surface& s, LONG x, LONG y)
{
    const std::uint32_t p = s.Pixel(static_cast<int>(x), static_cast<int>(y));
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Near(COLORREF a, COLORREF b, int by = 24)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= by
        && std::abs(GetGValue(a) - GetGValue(b)) <= by
        && std::abs(GetBValue(a) - GetBValue(b)) <= by;
}

// The thumbnail maker's source of pictures: the file decoded by the kit, as it is.
KitBitmapPtr KitDecoder(LPCTSTR path, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*)
{
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    if (KitLoadBitmap(path, bitmap.Get(), 24, KIT_ORDER_BGR) != KIT_SUCCESS) {
        return nullptr;
    }
    return bitmap;
}

class ColumnarViewTest : public MosaicViewTest {
protected:
    void OpenColumns(int cx, int cy)
    {
        OpenView(cx, cy, RUNTIME_CLASS(CMosaicColumnar));
        columns = dynamic_cast<CMosaicColumnar*>(list);
        ASSERT_NE(columns, nullptr);
    }

    // The rows of one column: those sharing the first visible row's left edge.
    int RowsPerColumn()
    {
        const int top = columns->GetTopIndex();
        RECT first {}, r {};
        columns->GetItemRect(top, &first);
        int rows = 0;
        while (top + rows < columns->GetItemCount() && columns->GetItemRect(top + rows, &r)
            && r.left == first.left)
            ++rows;
        return rows;
    }

    void Key(UINT modifiers, UINT vk)
    {
        automation::PressKeys(frame->m_hWnd, modifiers, vk);
        ASSERT_TRUE(HandleInput());
    }

    std::shared_ptr<glimmora::display::Surface> Shot(const std::string& name)
    {
        UpdateWindow(frame->m_hWnd);
        Pump(20);
        const std::string path = glimmora::test::HomePath(name);
        EXPECT_TRUE(automation::SaveWindowPng(columns->m_hWnd, path));
        if (const char* keep = std::getenv("GLIMMORA_KEEP_COLUMNAR_PNG")) {
            // Where a person looks at the columns in every style.
            std::string copy = std::string(keep) + "/" + name;
            if (auto picture = glimmora::display::LoadPng(path))
                picture->SavePng(copy);
        }
        return glimmora::display::LoadPng(path);
    }

    CMosaicColumnar* columns = nullptr;
};

TEST_F(ColumnarViewTest, CellsRunDownColumnsThatScrollSideways)
{
    MakeDocument(60);
    OpenColumns(520, 400);
    ASSERT_EQ(columns->GetItemCount(), 60);
    EXPECT_EQ(columns->GetViewStyle(), 1u);
    EXPECT_EQ(NameAt(0), "picture 000.jpg");

    // Each row is one cell; a column is as many whole cells as fit above the scroll bar.
    RECT client {}, first {}, second {};
    columns->GetClientRect(&client);
    ASSERT_TRUE(columns->GetItemRect(0, &first));
    ASSERT_TRUE(columns->GetItemRect(1, &second));
    const POINT origin { first.left, first.top }; // inside the view's border
    EXPECT_LE(origin.x, 1);
    EXPECT_LE(origin.y, 1);
    EXPECT_EQ(first.right - first.left, columns->m_cxCell);
    EXPECT_EQ(first.bottom - first.top, columns->m_cyCell);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.bottom);
    const int rows = RowsPerColumn();
    EXPECT_EQ(
        rows, (client.bottom - 2 * origin.y - GetSystemMetrics(SM_CYHSCROLL)) / columns->m_cyCell);
    RECT next {};
    ASSERT_TRUE(columns->GetItemRect(rows, &next));
    EXPECT_EQ(next.left, origin.x + columns->m_cxCell)
        << "row " << rows << " starts the second column";
    EXPECT_EQ(next.top, origin.y);
    const int visibleColumns = (client.right - 2 * origin.x) / columns->m_cxCell;
    EXPECT_EQ(columns->GetLastVisibleIndex(), std::min(60, (visibleColumns + 1) * rows) - 1)
        << "a column cut at the right edge shows too";

    // Sideways by a column: the pane remembers the new top, the first column goes out of sight.
    columns->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    columns->SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(columns->GetTopIndex(), rows);
    EXPECT_EQ(doc->m_layout.GetPane(1)->topItem, static_cast<DWORD>(rows));
    ASSERT_TRUE(columns->GetItemRect(0, &first));
    EXPECT_LE(first.right, origin.x);
    columns->SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(columns->GetTopIndex(), 0);
    columns->SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(columns->GetLastVisibleIndex(), 59) << "the last column stays at the right edge";
    EXPECT_EQ(columns->GetTopIndex() % rows, 0) << "the top is the first row of a column";

    // A row in sight keeps the view where it is; one out of sight comes into it.
    const int top = columns->GetTopIndex();
    columns->ScrollIntoView(59);
    EXPECT_EQ(columns->GetTopIndex(), top);
    columns->ScrollIntoView(1);
    EXPECT_EQ(columns->GetTopIndex(), 0);
    EXPECT_GE(columns->GetLastVisibleIndex(), 1);

    // A larger thumbnail changes the row height and the column width at once.
    const int cx = columns->m_cxCell, cy = columns->m_cyCell;
    doc->GetSettings().sizeCX = 160;
    doc->GetSettings().sizeCY = 160;
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    ASSERT_GT(columns->m_cxCell, cx);
    ASSERT_GT(columns->m_cyCell, cy);
    const int newTop = columns->GetTopIndex();
    ASSERT_TRUE(columns->GetItemRect(newTop, &first));
    EXPECT_EQ(first.bottom - first.top, columns->m_cyCell);
    EXPECT_EQ(first.right - first.left, columns->m_cxCell);
    const int newRows = RowsPerColumn();
    EXPECT_LT(newRows, rows);
    ASSERT_TRUE(columns->GetItemRect(newTop + newRows, &next));
    EXPECT_EQ(next.left - first.left, columns->m_cxCell);
}

TEST_F(ColumnarViewTest, MouseAndKeysSelectAcrossTheColumnsAndReportAtOnce)
{
    MakeDocument(60);
    OpenColumns(520, 400);
    ::SetFocus(columns->m_hWnd);
    const int rows = RowsPerColumn();
    ASSERT_GT(rows, 1);
    log->codes.clear();

    ClickWith(2, 0);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    EXPECT_EQ(log->Count(kHintSelectionReport), 1) << "reported at once, no timer";
    EXPECT_EQ(doc->GetCurrentItem(), columns->GetItemData(2));
    ClickWith(rows + 1, MK_SHIFT);
    std::vector<int> range;
    for (int i = 2; i <= rows + 1; ++i)
        range.push_back(i);
    EXPECT_EQ(Selected(), range) << "Shift+click reaches into the next column";
    ClickWith(3, MK_CONTROL);
    range.erase(range.begin() + 1);
    EXPECT_EQ(Selected(), range) << "Ctrl+click takes one row out";
    EXPECT_EQ(columns->GetFocusedItem(), 3);
    ASSERT_EQ(log->lastSelection.size(), range.size());
    EXPECT_EQ(log->lastFocus, columns->GetItemData(3));

    // A click without movement on a row of the selection leaves it selected alone.
    ClickWith(rows, 0);
    EXPECT_EQ(Selected(), (std::vector<int> { rows }));

    // The arrows: left and right go a column across, up and down a row.
    ClickWith(1, 0);
    Key(0, VK_RIGHT);
    EXPECT_EQ(Selected(), (std::vector<int> { 1 + rows }));
    Key(0, VK_DOWN);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 + rows }));
    Key(0, VK_LEFT);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    Key(0, VK_UP);
    EXPECT_EQ(columns->GetFocusedItem(), 1);
    EXPECT_EQ(doc->GetCurrentItem(), columns->GetItemData(1));
    Key(MOD_SHIFT, VK_RIGHT);
    range.clear();
    for (int i = 1; i <= 1 + rows; ++i)
        range.push_back(i);
    EXPECT_EQ(Selected(), range) << "Shift+arrow extends from the anchor";
    Key(MOD_CONTROL, VK_DOWN);
    EXPECT_EQ(columns->GetFocusedItem(), 2 + rows) << "Ctrl+arrow moves the caret only";
    EXPECT_EQ(Selected(), range);

    // Home and End, and Shift+End from the anchor; End scrolls the last column into sight.
    Key(0, VK_END);
    EXPECT_EQ(Selected(), (std::vector<int> { 59 }));
    EXPECT_GT(columns->GetTopIndex(), 0);
    EXPECT_EQ(columns->GetLastVisibleIndex(), 59);
    EXPECT_EQ(doc->m_layout.GetPane(1)->topItem, static_cast<DWORD>(columns->GetTopIndex()));
    Key(0, VK_HOME);
    EXPECT_EQ(Selected(), (std::vector<int> { 0 }));
    EXPECT_EQ(columns->GetTopIndex(), 0);
    Key(MOD_SHIFT, VK_END);
    EXPECT_EQ(static_cast<int>(Selected().size()), 60);
    EXPECT_EQ(log->lastSelection.size(), 60u);
}

TEST_F(ColumnarViewTest, TheRightButtonKeepsASelectionAndOpensTheContextMenu)
{
    int menus = 0;
    auto answerMenu = [&] {
        automation::PushMenuResponder([&](HMENU menu) {
            ++menus;
            EXPECT_EQ(GetMenuItemID(menu, 0), ID_FILE_OPEN) << "the folder's context menu";
            return 0u;
        });
    };

    MakeDocument(30);
    OpenColumns(520, 400);
    ::SetFocus(columns->m_hWnd);
    ClickWith(1, 0);
    ClickWith(4, MK_SHIFT);
    log->codes.clear();
    auto rightClick = [&](int index) {
        const POINT p = CentreOf(index);
        PostMessage(columns->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
        PostMessage(columns->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        ASSERT_TRUE(HandleInput());
    };

    answerMenu();
    rightClick(3);
    EXPECT_EQ(Selected(), (std::vector<int> { 1, 2, 3, 4 })) << "the selection stays";
    EXPECT_EQ(columns->GetFocusedItem(), 3);
    EXPECT_EQ(menus, 1) << "the menu follows on button-up";
    EXPECT_EQ(log->Count(kHintSelectionReport), 1);
    EXPECT_EQ(columns->m_ptContextMenu.x, CentreOf(3).x);

    answerMenu();
    rightClick(3);
    EXPECT_EQ(log->Count(kHintSelectionReport), 1) << "the caret did not move: nothing to tell";
    EXPECT_EQ(menus, 2);

    answerMenu();
    rightClick(9);
    EXPECT_EQ(Selected(), (std::vector<int> { 9 })) << "an unselected row is selected alone";
    EXPECT_EQ(menus, 3);
    EXPECT_EQ(log->lastSelection.size(), 1u);
    automation::ClearMenuResponders();
}

TEST_F(ColumnarViewTest, RowsHoldOneReferenceOnTheirItems)
{
    MakeDocument(5);
    OpenColumns(400, 300);
    // The thumbnail worker holds an item while it makes its thumbnail: counts are read
    // once it has nothing left to do.
    const auto settled = [&] { return PumpUntil([&] { return columns->IsWorkerIdle(); }); };
    CImageItem* row = columns->GetItemData(2);
    ASSERT_NE(row, nullptr);
    const ComPtr<CImageItem> item(row); // the test's own: the count is read after the view goes
    ASSERT_TRUE(settled());
    const LONG shown = item->GetRefCount();

    // A second row of the same item takes one more; deleting a row gives one back.
    ASSERT_EQ(columns->InsertItemAt(0, item.Get()), 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(item->GetRefCount(), shown + 1);
    EXPECT_EQ(columns->DeleteItem(0), 5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(item->GetRefCount(), shown);

    // Replacing a row's item moves the reference; a row out of range takes none.
    CImageItem* other = columns->GetItemData(3);
    const LONG otherShown = other->GetRefCount();
    ASSERT_EQ(columns->SetItemData(3, item.Get()), 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(item->GetRefCount(), shown + 1);
    EXPECT_EQ(other->GetRefCount(), otherShown - 1);
    EXPECT_EQ(columns->SetItemData(50, item.Get()), -1);
    EXPECT_EQ(item->GetRefCount(), shown + 1);
    EXPECT_EQ(columns->GetItemData(50), nullptr) << "a missing row reads as no item";

    // Closing the view lets go of every row.
    Close();
    EXPECT_EQ(item->GetRefCount(), 1);
}

TEST_F(ColumnarViewTest, ChosenAloneARowAnchorsShiftClicksAndStaleInsertsAppend)
{
    MakeDocument(8);
    OpenColumns(520, 400);
    ::SetFocus(columns->m_hWnd);

    // Chosen alone by the program, the row is the caret and where Shift+click stretches from.
    ClickWith(6, 0);
    ASSERT_EQ(columns->SelectOnly(2), 0);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    EXPECT_EQ(columns->GetFocusedItem(), 2);
    ClickWith(4, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ(columns->SelectOnly(50), -1) << "no such row";

    // An insert position past the rows appends rather than losing the item.
    CImageItem* item = columns->GetItemData(0);
    ASSERT_NE(item, nullptr);
    for (int at : { 99, -5 }) {
        const int count = columns->GetItemCount();
        EXPECT_EQ(columns->InsertItemAt(at, item), count) << at;
        EXPECT_EQ(columns->GetItemData(count), item) << at;
    }
    int index = 0;
    EXPECT_EQ(columns->ItemFromPoint(POINT { 519, 399 }, &index), nullptr);
    EXPECT_EQ(index, -1) << "a point past the rows names no row";
}

TEST(ColumnarViewWithoutWindow, HasNoRows)
{
    CMosaicColumnar view;
    RECT r { 1, 2, 3, 4 };
    EXPECT_EQ(view.GetItemCount(), 0);
    EXPECT_EQ(view.GetItemData(0), nullptr);
    EXPECT_EQ(view.GetFocusedItem(), -1);
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_FALSE(view.GetItemRect(0, &r));
    EXPECT_FALSE(view.DeleteAllItems());
}

TEST_F(ColumnarViewTest, TheDropGoesBeforeTheRowUnderThePointAfterADragScroll)
{
    MakeDocument(60);
    OpenColumns(520, 400);
    const int rows = RowsPerColumn();
    RECT client {};
    columns->GetClientRect(&client);

    // A drag from elsewhere: the drop goes before something, nothing is counted.
    columns->m_nDragScrollColumns = 3;
    columns->HitTestDropPosition(FALSE, 10, 10);
    EXPECT_TRUE(columns->m_bInsertBefore);
    EXPECT_EQ(columns->m_nDragScrollColumns, 0);

    // A drag out of this view: the row under the point, or the end past the last row.
    const POINT centre = CentreOf(rows + 1);
    columns->HitTestDropPosition(TRUE, centre.x, centre.y);
    EXPECT_EQ(columns->m_nDropIndex, rows + 1);

    // Near the right edge the view scrolls one column at a time, and counts it.
    EXPECT_FALSE(columns->DragScroll(0, POINT { client.right / 2, 20 }));
    EXPECT_TRUE(columns->DragScroll(0, POINT { client.right - 2, 20 }));
    EXPECT_EQ(columns->GetTopIndex(), rows);
    EXPECT_EQ(columns->m_nDragScrollColumns, 1);
    EXPECT_TRUE(columns->DragScroll(0, POINT { client.right - 1, 20 }));
    EXPECT_EQ(columns->m_nDragScrollColumns, 2);
    const POINT after = CentreOf(3 * rows);
    columns->HitTestDropPosition(TRUE, after.x, after.y);
    EXPECT_EQ(columns->m_nDropIndex, 3 * rows) << "the row the drop is over, as it stands now";
    EXPECT_EQ(columns->m_nDragScrollColumns, 0);
    EXPECT_TRUE(columns->DragScroll(0, POINT { 1, 20 }));
    EXPECT_EQ(columns->GetTopIndex(), rows);
    EXPECT_EQ(columns->m_nDragScrollColumns, -1);

    columns->SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    columns->HitTestDropPosition(TRUE, client.right - 3, client.bottom - 25);
    EXPECT_EQ(columns->m_nDropIndex, 60) << "below the last row of the last column";
}

TEST_F(ColumnarViewTest, CellsShowTheirThumbnailsInEveryStyle)
{
    MakeDocument(12);
    GiveThumbnails();
    OpenColumns(440, 330);
    doc->Notify(nullptr, kHintStopViewWork, 0);
    ::SetFocus(columns->m_hWnd);
    frame->SetActiveView(columns);
    ClickWith(1, 0);
    ClickWith(4, MK_CONTROL);
    PaneRecord* pane = doc->m_layout.GetPane(1);
    for (DWORD style = 0; style <= 7; ++style) {
        SCOPED_TRACE(style);
        pane->thumbStyle = style;
        doc->Notify(nullptr, kHintDisplayChanged, 0);
        doc->Notify(nullptr, kHintStopViewWork, 0);
        char name[32];
        std::snprintf(name, sizeof name, "columnar_style_%u.png", style);
        auto picture = Shot(name);
        ASSERT_NE(picture, nullptr);
        for (int i : { 0, 2, 5, 7 }) {
            SCOPED_TRACE(i);
            RECT cell {};
            ASSERT_TRUE(columns->GetItemRect(i, &cell));
            if (cell.right > picture->Width() || cell.bottom > picture->Height())
                continue;
            // The picture sits in the box above the caption, whatever the frame style.
            const LONG x = cell.left + 2 + columns->m_cxBox / 2;
            const LONG y = cell.top + 2 + columns->m_nMarginTop
                + (columns->m_cyBox - columns->m_nMarginTop - columns->m_nMarginBottom) / 2;
            const int n = atoi(NameAt(i).GetString() + 8);
            EXPECT_TRUE(Near(PixelColour(*picture, x, y), kItemColours[n % 12]))
                << "cell " << i << " at " << x << "," << y;
        }
        // Below the last whole row the view's own background.
        RECT last {};
        ASSERT_TRUE(columns->GetItemRect(RowsPerColumn() - 1, &last));
        ASSERT_LT(last.bottom + 2, picture->Height() - GetSystemMetrics(SM_CYHSCROLL));
        EXPECT_EQ(PixelColour(*picture, last.left + 5, last.bottom + 2), columns->m_clrBk);
        // A selected cell is ringed in the selection colour.
        RECT sel {};
        ASSERT_TRUE(columns->GetItemRect(4, &sel));
        int ring = 0;
        for (LONG x = sel.left; x < sel.right; ++x)
            for (LONG y = sel.top; y < sel.bottom; ++y)
                ring += PixelColour(*picture, x, y) == columns->m_clrSelActive;
        EXPECT_GT(ring, 50) << "the selection shows";
        // And the whole view as a person last saw it in this style (the default below).
        if (style != 2)
            ExpectLooksAsKept(
                columns->m_hWnd, "mosaic_columnar_style_" + std::to_string(style) + ".png");
    }

    // The default style looks as it did when a person last checked it.
    pane->thumbStyle = 2;
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    doc->Notify(nullptr, kHintStopViewWork, 0);
    UpdateWindow(frame->m_hWnd);
    Pump(20);
    ExpectLooksAsKept(columns->m_hWnd, "mosaic_columnar.png");
}

TEST_F(ColumnarViewTest, AFolderOfPhotosFillsTheColumns)
{
    const std::string folder = glimmora::test::HomePath("photos");
    ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
    for (int i = 0; i < 12; ++i) {
        KitBitmap* picture = SolidBitmap(i % 2 ? 120 : 160, i % 2 ? 160 : 120, kItemColours[i]);
        ASSERT_NE(picture, nullptr);
        char name[64];
        std::snprintf(name, sizeof name, "%s/photo %02d.jpg", folder.c_str(), i);
        EXPECT_EQ(KitSaveFile(name, picture, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(picture);
        delete picture;
    }
    // The image-file layer names the picture types; here only JPEG is one.
    SetImageTypeNameResolver([](LPCTSTR extension, CString& name) {
        name = "JPEG";
        return strcasecmp(extension, "jpg") == 0 ? TRUE : FALSE;
    });
    doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->GetSettings().sizeCX = 80;
    doc->GetSettings().sizeCY = 80;
    doc->SetPathName(folder.c_str(), FALSE);
    doc->LoadContents();
    doc->Rescan(0, FALSE);
    SetImageTypeNameResolver(nullptr);
    static const ThumbnailImageSource source { KitDecoder };
    const ThumbnailImageSource* previous = GetThumbnailImageSource();
    SetThumbnailImageSource(&source);
    OpenColumns(440, 330);
    ASSERT_EQ(columns->GetItemCount(), 12);
    auto all = [&] {
        for (int i = 0; i < columns->GetItemCount(); ++i)
            if (!HasPicture(columns->GetItemData(i)))
                return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(all));
    ASSERT_TRUE(PumpUntil([&] { return columns->IsWorkerIdle(); }));
    Pump(50);
    auto picture = Shot("columnar_photos.png");
    ASSERT_NE(picture, nullptr);
    for (int i : { 0, 1, 3, 6 }) {
        RECT cell {};
        ASSERT_TRUE(columns->GetItemRect(i, &cell));
        const LONG x = cell.left + 2 + columns->m_cxBox / 2;
        const LONG y = cell.top + 2 + columns->m_nMarginTop
            + (columns->m_cyBox - columns->m_nMarginTop - columns->m_nMarginBottom) / 2;
        CString name = NameAt(i);
        const int n = atoi(strrchr(name.GetString(), ' ') + 1);
        EXPECT_TRUE(Near(PixelColour(*picture, x, y), kItemColours[n], 40)) << name.GetString();
    }
    Close();
    SetThumbnailImageSource(previous);
}

} // namespace
