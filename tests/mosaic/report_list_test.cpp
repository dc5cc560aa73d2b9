// tests/mosaic/report_list_test.cpp
//
// The report list over a folder mosaic: the name column first and the report-list fields
// after it, texts given when a row shows, a column click sorting by its field and a second
// click turning the direction, and the column widths kept in the settings.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/field_mask_set.h"
#include "core/settings.h"
#include "mosaic/report_list.h"
#include "platform/display/surface.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace mosaic_test;

namespace {

class ReportListTest : public MosaicViewTest {
protected:
    CMosaicList* Report() { return dynamic_cast<CMosaicList*>(list); }
    void ClickColumn(int column)
    {
        NMLISTVIEW nm {};
        nm.hdr.hwndFrom = list->m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list->m_hWnd));
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        frame->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    int ColumnOfField(int field)
    {
        for (int c = 0; c < Report()->GetColumnCount(); ++c)
            if (Report()->GetColumnFieldId(c) == field)
                return c;
        return -1;
    }
};

TEST_F(ReportListTest, ColumnsTextsAndSortingByAColumn)
{
    MakeDocument(5);
    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // GetAllItems's reference
        const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        const int n = atoi(item->m_path.GetString() + 8);
        item->m_fileSize = static_cast<DWORD>((5 - n) * 2048); // the reverse of the names
    }
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    ASSERT_NE(Report(), nullptr);
    EXPECT_EQ(list->GetViewStyle(), 3u);
    ASSERT_EQ(list->GetItemCount(), 5);
    ASSERT_GE(Report()->GetColumnCount(), 1);
    EXPECT_EQ(Report()->GetColumnFieldId(0), 0) << "the name comes first";
    for (int c = 1; c < Report()->GetColumnCount(); ++c)
        EXPECT_NE(Report()->GetColumnFieldId(c), 0) << "and only once";
    EXPECT_EQ(Report()->GetCellText(0, 0), "picture 000.jpg");
    EXPECT_EQ(Report()->GetCellText(0, 99), "");
    EXPECT_EQ(Report()->GetCellText(99, 0), "");

    // The control asks the view for the text of a row it shows.
    char buffer[64] = {};
    NMLVDISPINFO info {};
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.code = LVN_GETDISPINFO;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = 2;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    frame->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(buffer, "picture 002.jpg");

    // A click on the name column turns the direction (the list is sorted by name already).
    ClickColumn(0);
    EXPECT_EQ(NameAt(0), "picture 004.jpg");
    EXPECT_TRUE(list->GetSortDescending());
    ClickColumn(0);
    EXPECT_EQ(NameAt(0), "picture 000.jpg");
    EXPECT_FALSE(list->GetSortDescending());
    EXPECT_EQ(CMosaicList::SortKeyOfField(1), 3u);
    EXPECT_EQ(CMosaicList::SortKeyOfField(12), 18u);
    list->SortBy(CMosaicList::SortKeyOfField(1));
    EXPECT_EQ(NameAt(0), "picture 004.jpg") << "the smallest file first";
    const int size = ColumnOfField(1);
    if (size > 0)
        EXPECT_FALSE(Report()->GetCellText(0, size).IsEmpty());
}

TEST_F(ReportListTest, ColumnWidthsAreKeptInTheSettings)
{
    MakeDocument(2);
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    ASSERT_NE(Report(), nullptr);
    list->SendMessage(LVM_SETCOLUMNWIDTH, 0, 177);
    Close();
    EXPECT_EQ(ReadSettingDword("Mosaic", "Column0", 0), 177u);

    // A new list takes the width back.
    MakeDocument(2);
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    EXPECT_EQ(list->SendMessage(LVM_GETCOLUMNWIDTH, 0, 0), 177);
}

TEST_F(ReportListTest, ASortKeepsTheSidewaysScrollWhereItWas)
{
    // The position comes back by the difference, not added to where the list stands.
    MakeDocument(6);
    OpenView(400, 300, RUNTIME_CLASS(CMosaicList));
    list->SendMessage(LVM_SETCOLUMNWIDTH, 0, 1500);
    list->SendMessage(LVM_SCROLL, 240, 0);
    POINT before {};
    list->SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&before));
    ASSERT_GT(before.x, 0);
    list->SortBy(3);
    list->SortBy(2);
    POINT after {};
    list->SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.x, before.x);
}

// The header's sort arrow of a column: HDF_SORTUP, HDF_SORTDOWN or 0.
int SortArrow(CMosaicBaseView* list, int column)
{
    HWND header = reinterpret_cast<HWND>(list->SendMessage(LVM_GETHEADER, 0, 0));
    HDITEM item {};
    item.mask = HDI_FORMAT;
    SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

TEST_F(ReportListTest, TheSortedColumnCarriesTheArrowOfItsDirection)
{
    MakeDocument(4);
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    ASSERT_NE(Report(), nullptr);
    const int size = ColumnOfField(1);
    ASSERT_GT(size, 0);
    list->SortByKey(2); // by name, ascending
    EXPECT_EQ(SortArrow(list, 0), HDF_SORTUP);
    EXPECT_EQ(SortArrow(list, size), 0);
    ClickColumn(size);
    const int first = list->GetSortDescending() ? HDF_SORTDOWN : HDF_SORTUP;
    EXPECT_EQ(SortArrow(list, size), first);
    EXPECT_EQ(SortArrow(list, 0), 0) << "the arrow moved";
    ClickColumn(size); // again: the other way round
    EXPECT_EQ(SortArrow(list, size), first == HDF_SORTUP ? HDF_SORTDOWN : HDF_SORTUP);
    list->SortByKey(1); // the custom order has no column
    for (int c = 0; c < Report()->GetColumnCount(); ++c)
        EXPECT_EQ(SortArrow(list, c), 0) << c;
}

TEST_F(ReportListTest, ADraggedHeaderOrderBecomesTheFieldListAndComesBack)
{
    MakeDocument(3);
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    ASSERT_NE(Report(), nullptr);
    const int count = Report()->GetColumnCount();
    ASSERT_GE(count, 3);
    // The name dragged behind the next column, as the header reports a drag.
    std::vector<int> order(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        order[static_cast<size_t>(c)] = c;
    std::swap(order[0], order[1]);
    list->SendMessage(
        LVM_SETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    NMHEADER nm {};
    nm.hdr.hwndFrom = reinterpret_cast<HWND>(list->SendMessage(LVM_GETHEADER, 0, 0));
    nm.hdr.code = HDN_ENDDRAG;
    list->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    Pump(20);

    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    ASSERT_NE(masks, nullptr);
    CDWordArray fields;
    masks->GetFieldList(2, fields, doc.Get());
    ASSERT_GE(fields.GetSize(), 2);
    EXPECT_EQ(fields[0], static_cast<DWORD>(Report()->GetColumnFieldId(1)));
    EXPECT_EQ(fields[1], 0u) << "the name second";

    // Built again, the columns stand in that order: the name is still column 0, shown second.
    Report()->RebuildColumns();
    std::vector<int> shown(static_cast<size_t>(count));
    list->SendMessage(
        LVM_GETCOLUMNORDERARRAY, shown.size(), reinterpret_cast<LPARAM>(shown.data()));
    EXPECT_EQ(Report()->GetColumnFieldId(0), 0);
    EXPECT_EQ(shown[1], 0);
}

TEST_F(ReportListTest, RowsAskForTheStatePictureOfTheirItemsStates)
{
    MakeDocument(3);
    OpenView(700, 400, RUNTIME_CLASS(CMosaicList));
    ASSERT_NE(Report(), nullptr);
    CImageItem* item = list->GetItemData(1);
    item->m_bookmark = 1;
    item->m_fields.sound = "/photos/note.wav";
    struct Case {
        int row;
        UINT state; // the state picture asked for
    };
    for (const Case& c : { Case { 1, INDEXTOSTATEIMAGEMASK(1 | 8) }, Case { 0, 0u } }) {
        NMLVDISPINFO info {};
        info.hdr.hwndFrom = list->m_hWnd;
        info.hdr.code = LVN_GETDISPINFO;
        info.item.mask = LVIF_STATE;
        info.item.iItem = c.row;
        info.item.stateMask = LVIS_STATEIMAGEMASK;
        frame->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.item.state & LVIS_STATEIMAGEMASK, c.state) << c.row;
    }
    EXPECT_NE(list->SendMessage(LVM_GETIMAGELIST, LVSIL_STATE, 0), 0) << "the pictures are there";
    // The cut mark of the selected rows, and taken off again.
    list->SelectOnly(2);
    list->MarkSelectedAsCut();
    EXPECT_EQ(list->SendMessage(LVM_GETITEMSTATE, 2, LVIS_CUT), static_cast<LRESULT>(LVIS_CUT));
    EXPECT_TRUE(list->GetItemData(2)->m_cutMark);
    list->ClearCutMarks();
    EXPECT_EQ(list->SendMessage(LVM_GETITEMSTATE, 2, LVIS_CUT), 0);
    EXPECT_FALSE(list->GetItemData(2)->m_cutMark);
}

} // namespace

namespace {

TEST_F(ReportListTest, TheReportLooksLikeACleanReport)
{
    MakeDocument(8);
    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // GetAllItems's reference
        const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        const int n = atoi(item->m_path.GetString() + 8);
        item->m_fileSize = static_cast<DWORD>((n + 1) * 3072);
    }
    OpenView(520, 260, RUNTIME_CLASS(CMosaicList));
    doc->Notify(nullptr, kHintStopViewWork, 0);
    ::SetFocus(list->m_hWnd);
    list->SelectOnly(2);
    list->SetItemSelected(4, TRUE);
    Pump(150);
    EXPECT_EQ(Selected(), (std::vector<int> { 2, 4 }));
    UpdateWindow(frame->m_hWnd);
    Pump(20);

    ExpectLooksAsKept(list->m_hWnd, "mosaic_report.png");
}

} // namespace
