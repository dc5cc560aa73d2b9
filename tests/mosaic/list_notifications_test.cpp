// tests/mosaic/list_notifications_test.cpp
//
// What reaches the document and the frame when a person works a mosaic view: Return (alone,
// not with Shift, Ctrl or Alt) and a double click open the selected items, a right click,
// the menu key and Shift+F10 bring the context menu, the focus moving over rows tells the other
// views of each new current item but of the selection once, and a row that goes gives back its
// item. The cases run over the grid, the report list and the columns alike where each has the
// notice.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "mosaic/columnar_view.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/report_list.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mosaic_test;

namespace {

class ListNotificationsTest : public MosaicViewTest {
protected:
    // Items of album files that are not there: opening one says so in a message box, which is
    // how a test sees that something was opened without a master window.
    void OpenWith(CRuntimeClass* viewClass)
    {
        MakeDocument(12);
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            item->m_albumFile = 1;
        }
        OpenView(640, 420, viewClass);
        ::SetFocus(list->m_hWnd);
    }

    // Opened items (the boxes shown) and menus tracked after one act. The act's input is
    // waited for until it has been handled and what it should bring has come (expected), so
    // that more than that is seen too.
    struct Outcome {
        size_t opened = 0;
        int menus = 0;
    };
    Outcome Run(const std::function<void()>& act, const Outcome& expected)
    {
        Outcome out;
        automation::ClearShownMessageBoxes();
        for (int i = 0; i < 4; ++i)
            automation::PushMessageBoxAnswer(IDOK);
        automation::PushMenuResponder([&](HMENU) {
            ++out.menus;
            return 0u;
        });
        act();
        EXPECT_TRUE(HandleInput([&] {
            return automation::ShownMessageBoxes().size() >= expected.opened
                && out.menus >= expected.menus;
        }));
        out.opened = automation::ShownMessageBoxes().size();
        automation::ClearMessageBoxResponders();
        automation::ClearMenuResponders();
        return out;
    }

public:
    void Press(UINT modifiers, UINT vk) { automation::PressKeys(frame->m_hWnd, modifiers, vk); }
    void PostAt(UINT message, WPARAM keys, int index)
    {
        const POINT p = CentreOf(index);
        PostMessage(list->m_hWnd, message, keys, MAKELPARAM(p.x, p.y));
    }
};

struct Case {
    const char* what;
    std::function<void(ListNotificationsTest&)> act;
    bool listViewsOnly; // a notice the list box does not send
    size_t opened;
    int menus;
};

TEST_F(ListNotificationsTest, EachActReachesTheDocumentOrTheFrameAsItShould)
{
    const Case cases[] = {
        { "Return", [](ListNotificationsTest& t) { t.Press(0, VK_RETURN); }, true, 1, 0 },
        { "Ctrl+Return", [](ListNotificationsTest& t) { t.Press(MOD_CONTROL, VK_RETURN); }, true, 0,
            0 },
        { "Shift+Return", [](ListNotificationsTest& t) { t.Press(MOD_SHIFT, VK_RETURN); }, true, 0,
            0 },
        { "Alt+Return", [](ListNotificationsTest& t) { t.Press(MOD_ALT, VK_RETURN); }, true, 0, 0 },
        { "double click",
            [](ListNotificationsTest& t) {
                t.PostAt(WM_LBUTTONDOWN, MK_LBUTTON, 2);
                t.PostAt(WM_LBUTTONUP, 0, 2);
                t.PostAt(WM_LBUTTONDBLCLK, MK_LBUTTON, 2);
                t.PostAt(WM_LBUTTONUP, 0, 2);
            },
            false, 1, 0 },
        { "right click",
            [](ListNotificationsTest& t) {
                t.PostAt(WM_RBUTTONDOWN, MK_RBUTTON, 2);
                t.PostAt(WM_RBUTTONUP, 0, 2);
            },
            false, 0, 1 },
        { "menu key", [](ListNotificationsTest& t) { t.Press(0, VK_APPS); }, false, 0, 1 },
        { "Shift+F10", [](ListNotificationsTest& t) { t.Press(MOD_SHIFT, VK_F10); }, false, 0, 1 },
        { "F10 alone", [](ListNotificationsTest& t) { t.Press(0, VK_F10); }, false, 0, 0 },
    };
    CRuntimeClass* const kinds[]
        = { RUNTIME_CLASS(CMosaic), RUNTIME_CLASS(CMosaicList), RUNTIME_CLASS(CMosaicColumnar) };
    for (CRuntimeClass* kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind->m_lpszClassName) + ": " + c.what);
            const bool listBox = kind == RUNTIME_CLASS(CMosaicColumnar);
            OpenWith(kind);
            ClickWith(2, 0);
            ASSERT_EQ(Selected(), (std::vector<int> { 2 }));
            const Outcome expected { c.listViewsOnly && listBox ? 0u : c.opened, c.menus };
            const Outcome out = Run([&] { c.act(*this); }, expected);
            EXPECT_EQ(out.opened, expected.opened);
            EXPECT_EQ(out.menus, expected.menus);
            EXPECT_EQ(Selected(), (std::vector<int> { 2 })) << "the selection stays";
            Close();
        }
    }
}

// A view beside the grid that shows the new current item's picture reads its file first; the
// rows have shown their new state by then, so a click or a key shows at once.
TEST_F(ListNotificationsTest, TheRowsShowTheirNewStateBeforeTheOtherViewsHearOfTheItem)
{
    MakeDocument(12);
    OpenView(640, 420);
    ::SetFocus(list->m_hWnd);
    int told = 0, paintedFirst = 0;
    log->onHint = [&](DWORD code) {
        if (code != kHintCurrentItem)
            return;
        ++told;
        RECT pending {};
        paintedFirst += !GetUpdateRect(list->m_hWnd, &pending, FALSE);
    };
    ClickWith(3, 0);
    ClickWith(5, 0);
    automation::PressKeys(frame->m_hWnd, 0, VK_RIGHT);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(told, 3);
    EXPECT_EQ(paintedFirst, told);
    log->onHint = nullptr;
}

TEST_F(ListNotificationsTest, TheFocusIsToldAtEachRowAndTheSelectionOnce)
{
    MakeDocument(30);
    OpenView(700, 500);
    ::SetFocus(list->m_hWnd);
    ClickWith(0, 0);
    Pump(200);
    log->codes.clear();
    for (int i = 0; i < 10; ++i)
        automation::PressKeys(frame->m_hWnd, 0, VK_RIGHT);
    ASSERT_TRUE(HandleInput());
    EXPECT_EQ(log->Count(kHintCurrentItem), 10) << "each new current item at once";
    EXPECT_EQ(doc->GetCurrentItem(), list->GetItemData(10));
    ASSERT_TRUE(PumpUntil([&] { return log->Count(kHintSelectionReport) > 0; }));
    Pump(200);
    EXPECT_EQ(log->Count(kHintSelectionReport), 1) << "the burst reported once";
    EXPECT_EQ(log->lastFocus, list->GetItemData(10));
    ASSERT_EQ(log->lastSelection.size(), 1u);
}

TEST_F(ListNotificationsTest, ARowThatGoesGivesBackItsItem)
{
    for (CRuntimeClass* kind :
        { RUNTIME_CLASS(CMosaic), RUNTIME_CLASS(CMosaicList), RUNTIME_CLASS(CMosaicColumnar) }) {
        SCOPED_TRACE(kind->m_lpszClassName);
        MakeDocument(4);
        OpenView(500, 300, kind);
        CImageItem* item = list->GetItemData(1);
        ASSERT_NE(item, nullptr);
        doc->SetCurrentItem(item);
        ComPtr<CImageItem> own(item); // the test's own: the count is read after the row goes
        // The thumbnail worker holds items while it works: counts are read once it is idle.
        const auto settled = [&] { return PumpUntil([&] { return list->IsWorkerIdle(); }); };
        ASSERT_TRUE(settled());
        const LONG held = item->GetRefCount();
        // The document lets the item go (one reference), then the row goes with its own; the
        // document's current item goes with the row.
        doc->UnmapItem(item->m_path);
        doc->SetCurrentItem(item); // still pointing at it, as during a removal
        EXPECT_EQ(list->DeleteItem(1), 3);
        EXPECT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->FindItemIndex(item), -1);
        ASSERT_TRUE(settled());
        EXPECT_EQ(item->GetRefCount(), held - 2);
        EXPECT_EQ(doc->GetCurrentItem(), nullptr);
        own.Reset();
        Close();
    }
}

} // namespace
