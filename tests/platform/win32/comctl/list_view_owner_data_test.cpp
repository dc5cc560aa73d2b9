// tests/platform/win32/comctl/list_view_owner_data_test.cpp
//
// A report list of 100,000 owner-data items: the list keeps nothing per item, so every
// paint must ask the parent for exactly the rows that show (after a cache hint naming
// them). It opens, pages down to the end, selects by click, Shift+click and Ctrl+A, sorts
// (the parent reorders its data on a column click) and hit-tests, with the parent's data
// as the only copy of the items.
#include "tests/platform/win32/comctl/list_view_helpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace glimmora::test;

namespace {

constexpr int kItems = 100000;
constexpr int kColumns = 6;

class OwnerData : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        host.onNotify = [this](NMHDR* h) { return OnNotify(h); };
        lv = host.Create(
            WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 640, 400);
        ASSERT_NE(lv, nullptr);
        SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (int c = 0; c < kColumns; ++c)
            AddColumn(lv, c, ("Column " + std::to_string(c)).c_str(), 100);
        SendMessage(lv, LVM_SETITEMCOUNT, kItems, 0);
        UpdateWindow(host.hwnd);
        glimmora::test::DispatchQueued();
    }
    void TearDown() override { host.onNotify = nullptr; }

    // The parent's data: row r shows record r, or kItems - 1 - r once sorted descending.
    int Record(int row) const { return descending ? kItems - 1 - row : row; }

    std::optional<LRESULT> OnNotify(NMHDR* h)
    {
        switch (h->code) {
        case LVN_GETDISPINFO: {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
            asked.insert(di->item.iItem);
            ++askCount;
            if (di->item.mask & LVIF_TEXT)
                snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "r%d c%d",
                    Record(di->item.iItem), di->item.iSubItem);
            return 0;
        }
        case LVN_ODCACHEHINT: {
            auto* hint = reinterpret_cast<NMLVCACHEHINT*>(h);
            hints.emplace_back(hint->iFrom, hint->iTo);
            return 0;
        }
        case LVN_ODSTATECHANGED: {
            auto* od = reinterpret_cast<NMLVODSTATECHANGE*>(h);
            ranges.emplace_back(od->iFrom, od->iTo);
            return 0;
        }
        case LVN_ODFINDITEM: {
            auto* find = reinterpret_cast<NMLVFINDITEM*>(h);
            ++finds;
            int wanted = -1;
            if ((find->lvfi.flags & LVFI_STRING) && sscanf(find->lvfi.psz, "r%d", &wanted) == 1
                && wanted < kItems)
                return wanted > find->iStart ? wanted : -1;
            return -1;
        }
        case LVN_COLUMNCLICK:
            descending = !descending;
            SendMessage(lv, LVM_REDRAWITEMS, 0, kItems - 1);
            return 0;
        default:
            return std::nullopt;
        }
    }

    // Repaints and checks that only the visible rows were asked for.
    void ExpectPaintAsksOnlyVisibleRows()
    {
        asked.clear();
        askCount = 0;
        InvalidateRect(lv, nullptr, FALSE);
        UpdateWindow(lv);
        int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
        int page = static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
        ASSERT_FALSE(asked.empty());
        EXPECT_GE(*asked.begin(), top);
        EXPECT_LE(*asked.rbegin(), std::min(kItems - 1, top + page)); // whole rows and a cut one
        EXPECT_LE(askCount, (page + 1) * kColumns); // one request per cell, no more
        ASSERT_FALSE(hints.empty());
        EXPECT_EQ(hints.back().first, *asked.begin());
        EXPECT_EQ(hints.back().second, *asked.rbegin());
    }

    ControlHost host { 640, 400, true };
    HWND lv = nullptr;
    std::set<int> asked;
    int askCount = 0;
    std::vector<std::pair<int, int>> hints;
    std::vector<std::pair<int, int>> ranges;
    bool descending = false;
    int finds = 0;
};

TEST_F(OwnerData, OpensAndPagesDownToTheEndAskingOnlyForVisibleRows)
{
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), kItems);
    ExpectPaintAsksOnlyVisibleRows();
    EXPECT_EQ(*asked.begin(), 0);

    PostClick(lv, ItemCentre(lv, 0));
    glimmora::test::DispatchQueued();
    int page = static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(page, 5);
    // Page Down in batches: the list repaints once a batch, when its queue runs empty, as it
    // would under a held key.
    int pages = 0;
    int lastTop = -1;
    for (;;) {
        for (int k = 0; k < 400; ++k)
            PostKeyWith(lv, VK_NEXT);
        glimmora::test::DispatchQueued();
        pages += 400;
        ExpectPaintAsksOnlyVisibleRows();
        int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
        if (top == lastTop || pages > kItems)
            break;
        lastTop = top;
    }
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), kItems - 1);
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), kItems - page);
    EXPECT_EQ(SelectedCount(lv), 1);
    EXPECT_LE(lastTop, kItems - page);
    ExpectPaintAsksOnlyVisibleRows();
    EXPECT_EQ(*asked.rbegin(), kItems - 1);
}

TEST_F(OwnerData, SelectsByClickShiftClickAndCtrlA)
{
    PostClick(lv, ItemCentre(lv, 3));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 1);
    SendMessage(lv, LVM_ENSUREVISIBLE, 50000, FALSE);
    int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
    PostClick(lv, ItemCentre(lv, top + 2), MK_SHIFT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), top + 2 - 3 + 1);
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), std::make_pair(3, top + 2)); // one notice for the range
    EXPECT_EQ(ItemState(lv, top + 2), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, 3, LVNI_SELECTED), 4);

    PostKeyWith(lv, 'A', { VK_CONTROL });
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), kItems);
    EXPECT_EQ(ranges.back(), std::make_pair(0, kItems - 1));

    // A plain click drops the lot in one notice (item -1) and selects one.
    int minusOne = 0;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_ITEMCHANGED && reinterpret_cast<NMLISTVIEW*>(h)->iItem == -1)
            ++minusOne;
        return OnNotify(h);
    };
    PostClick(lv, ItemCentre(lv, top));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(minusOne, 1);
    EXPECT_EQ(SelectedCount(lv), 1);
    // A shrinking count drops what is past it.
    SendMessage(lv, LVM_SETITEMCOUNT, static_cast<WPARAM>(top), 0);
    EXPECT_EQ(SelectedCount(lv), 0);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
}

TEST_F(OwnerData, ColumnClickSortsTheParentsDataAndRowsFollow)
{
    EXPECT_EQ(ItemText(lv, 0, 2), "r0 c2");
    HWND header = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETHEADER, 0, 0));
    PostClick(header, POINT { 150, 5 });
    glimmora::test::DispatchQueued();
    EXPECT_TRUE(descending);
    EXPECT_EQ(ItemText(lv, 0, 2), "r99999 c2");
    ExpectPaintAsksOnlyVisibleRows();
    // The list keeps no copies: LVM_SORTITEMS has nothing to sort.
    EXPECT_FALSE(SendMessage(lv, LVM_SORTITEMS, 0, 0));
}

TEST_F(OwnerData, HitTestsAndBadIndexes)
{
    SendMessage(lv, LVM_ENSUREVISIBLE, 77777, FALSE);
    int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
    EXPECT_LE(top, 77777);
    EXPECT_GT(top + static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0)), 77777);
    POINT pt = ItemCentre(lv, 77777, 4);
    LVHITTESTINFO hit {};
    hit.pt = pt;
    EXPECT_EQ(SendMessage(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 77777);
    EXPECT_EQ(hit.iSubItem, 4);
    EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 77777);

    for (int bad : { -1, kItems, kItems + 5 }) {
        EXPECT_EQ(ItemText(lv, bad), "") << bad;
        EXPECT_FALSE(SetState(lv, bad == -1 ? kItems : bad, LVIS_SELECTED, LVIS_SELECTED));
        RECT r { LVIR_BOUNDS, 0, 0, 0 };
        EXPECT_FALSE(SendMessage(
            lv, LVM_GETITEMRECT, static_cast<WPARAM>(bad), reinterpret_cast<LPARAM>(&r)));
        EXPECT_FALSE(SendMessage(lv, LVM_ENSUREVISIBLE, static_cast<WPARAM>(bad), FALSE));
    }
    EXPECT_EQ(ItemText(lv, 10, kColumns), ""); // a sub-item past the columns

    // Searching is the parent's: it holds the data.
    LVFINDINFO find {};
    find.flags = LVFI_STRING;
    find.psz = "r4242";
    EXPECT_EQ(
        SendMessage(lv, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
        4242);
    EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 5000, reinterpret_cast<LPARAM>(&find)), -1);
    EXPECT_EQ(finds, 2);
    EXPECT_EQ(SelectedCount(lv), 0);
    EXPECT_FALSE(SendMessage(lv, LVM_SETITEMCOUNT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), kItems);
}

} // namespace
