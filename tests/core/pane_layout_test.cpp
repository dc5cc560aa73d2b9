// tests/core/pane_layout_test.cpp
//
// The pane layouts: the splitter tree of every layout code fills each pane exactly once, the
// division table, and frames built from a document: one pane straight in the frame with a
// client edge, slots 1 and 4 of the two-column layout, four columns at a half and two quarters,
// a left pane beside three stacked ones, unknown codes and styles, the frame chrome gathered
// from the views, exchanging one pane's view, and saving the splitter sizes back.
#include "core/corva_doc.h"
#include "core/frame/base_frame.h"
#include "core/frame/pane_layout.h"
#include "core/registered_messages.h"

#include "platform/afx/afx.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// MFC keeps one application object per module, and it has to exist before a frame is created, so
// it is a global built before the tests run.
CWinApp thePanesApp("panes");

// Each probe view answers the slot it is told and adds its view style to the frame chrome.
class CProbeView : public CView {
public:
    void OnDraw(HDC) override { }
    void OnUpdate(CView* sender, LPARAM lHint, CObject* hint) override
    {
        // lHint carries a pointer to a ViewHint. A plain update passes 0 there, which arrives as
        // null and goes on to the base class.
        auto* record = reinterpret_cast<ViewHint*>(lHint);
        if (!record) {
            CView::OnUpdate(sender, lHint, hint);
            return;
        }
        // The slot stays 0 until this hint arrives, and ViewOfSlot relies on it to tell the views
        // apart.
        if (record->code == kHintSetPane)
            slot = static_cast<DWORD>(record->param);
        if (record->code == kHintDisplayChanged)
            ++layoutHints;
        // The views write into one shared FrameChrome in turn, so they append to the lists rather
        // than assign. The length of statusPanes then tells how many views were asked. The menu id
        // is 100 plus the style, so style 4 gives 104. The |= keeps imageBar set when a view of
        // another style is asked after the style 4 one.
        if (record->code == kHintFrameChrome) {
            auto* chrome = reinterpret_cast<FrameChrome*>(record->param);
            chrome->statusPanes.push_back(Style());
            chrome->menuIds.push_back(100 + Style());
            chrome->imageBar |= Style() == 4;
        }
    }
    // Counts the call without passing it to CView, whose own version would send a further
    // OnUpdate.
    void OnInitialUpdate() override { ++initialUpdates; }
    virtual UINT Style() const = 0;
    DWORD slot = 0;
    int initialUpdates = 0;
    int layoutHints = 0;
};

// Classes of the names the view styles 0, 3, 4 and 6 make.
class CMosaic : public CProbeView {
    DECLARE_DYNCREATE(CMosaic)
    UINT Style() const override { return 0; }
};
// The base named here is CView because CProbeView declares no runtime class information that the
// macro could refer to. The class name has to equal the text GetViewClassName(0) returns, since
// the views are made by name.
IMPLEMENT_DYNCREATE(CMosaic, CView)
class CMosaicList : public CProbeView {
    DECLARE_DYNCREATE(CMosaicList)
    UINT Style() const override { return 3; }
};
IMPLEMENT_DYNCREATE(CMosaicList, CView)
class CImageView : public CProbeView {
    DECLARE_DYNCREATE(CImageView)
    UINT Style() const override { return 4; }
};
IMPLEMENT_DYNCREATE(CImageView, CView)
class CDirView : public CProbeView {
    DECLARE_DYNCREATE(CDirView)
    UINT Style() const override { return 6; }
};
IMPLEMENT_DYNCREATE(CDirView, CView)

class CPanesFrame : public CBaseFrame {
public:
    // Keeps copies, because the tests look at the chrome after the layout call has returned.
    void ApplyFrameChrome(const FrameChrome& chrome) override
    {
        statusPanes = chrome.statusPanes;
        menuIds = chrome.menuIds;
        imageBar = chrome.imageBar;
    }
    // The test's thread goes on after the frame.
    void PostNcDestroy() override { CFrameWnd::PostNcDestroy(); }
    std::vector<UINT> statusPanes;
    std::vector<UINT> menuIds;
    BOOL imageBar = FALSE;
};

// The document is a member and the frame lives on the heap. Both work on the same layout record,
// doc.m_layout: the tests write styles and sizes into it, building reads it and stores starting
// sizes, and the frame saves its splitters back to it.
class PaneLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A CDocument with this flag set deletes itself when its last view goes. This one is a
        // fixture member and has to survive rebuilding and the end of the frame.
        doc.m_bAutoDelete = FALSE;
        frame = new CPanesFrame;
        const RECT rect { 0, 0, 800, 600 };
        ASSERT_TRUE(frame->Create(nullptr, "panes", WS_OVERLAPPEDWINDOW, rect));
        // SaveSplitterLayout writes to this record, so the frame must know it before a test saves.
        frame->SetWindowLayoutRecord(&doc.m_layout);
    }
    void TearDown() override
    {
        frame->DestroyWindow(); // deletes the frame
        // MFC normally frees its temporary CWnd wrappers in the idle part of the message loop. No
        // loop runs here, so they are dropped by hand.
        CWnd::DeleteTempMap();
    }
    // The parameters carry the slot numbers, which are the bits 1, 2, 4 and 8 and not 1 to 4.
    void SetStyles(DWORD s1, DWORD s2, DWORD s4, DWORD s8)
    {
        doc.m_layout.GetPane(1)->viewStyle = s1;
        doc.m_layout.GetPane(2)->viewStyle = s2;
        doc.m_layout.GetPane(4)->viewStyle = s4;
        doc.m_layout.GetPane(8)->viewStyle = s8;
    }
    // The high word of the code is the number of panes and the low word picks the arrangement:
    // 0x20000 is two columns, 0x20001 two rows. The CPaneLayout is a local, while the views and
    // splitters it made stay with the frame and document.
    BOOL Build(DWORD code)
    {
        doc.m_layout.layoutMosaic = code;
        CPaneLayout layout(frame, &doc);
        return layout.Build();
    }
    // The view of the slot, found through the document's views.
    CProbeView* ViewOfSlot(DWORD slot)
    {
        // GetNextView moves pos on and sets it to null after the last view, which ends the loop.
        POSITION pos = doc.GetFirstViewPosition();
        while (pos) {
            auto* view = dynamic_cast<CProbeView*>(doc.GetNextView(pos));
            if (view && view->slot == slot)
                return view;
        }
        return nullptr;
    }
    // Converts to the frame's client coordinates, so that views sitting in different nested
    // splitters can be compared with one another.
    RECT ClientRectIn(CWnd* wnd) const
    {
        RECT r {};
        wnd->GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }
    RECT FrameClient() const
    {
        RECT r {};
        frame->GetClientRect(&r);
        return r;
    }

    CCorvaDoc doc;
    CPanesFrame* frame = nullptr;
};

TEST(PaneLayoutTables, EveryPaneOfEverySplitterIsFilledOnce)
{
    for (DWORD code : GetLayoutCodes()) {
        const LayoutSplitters* row = FindLayoutSplitters(code);
        ASSERT_NE(row, nullptr);
        const DWORD panes = HIWORD(code);
        // (level, pane code) -> how often a slot or a nested splitter fills it
        std::map<std::pair<LONG, LONG>, int> filled;
        // Maps a level to its rows and columns, where 0 rows mean the level is not used. Looking
        // up a level outside 1 to 3 adds a 0 by 0 entry, so the bounds checks below fail for it.
        std::map<LONG, std::pair<LONG, LONG>> shape = { { 1, { row->rows1, row->cols1 } },
            { 2, { row->rows2, row->cols2 } }, { 3, { row->rows3, row->cols3 } } };
        // A second splitter hangs in level 1, but the third names its parent level in the row.
        if (row->rows2 > 0)
            ++filled[{ 1, row->pane2 }];
        if (row->rows3 > 0)
            ++filled[{ row->level3Parent, row->pane3 }];
        int slots = 0;
        // A slot entry is row, column and level; a negative level marks a slot this layout does
        // not show.
        for (const auto& slot : row->slot) {
            if (slot[2] < 0)
                continue;
            ++slots;
            ASSERT_LT(slot[0], shape[slot[2]].first) << std::hex << code;
            ASSERT_LT(slot[1], shape[slot[2]].second) << std::hex << code;
            // The pane code is 16 * row + column, so row 1, column 0 is 16. pane2 and pane3 are
            // counted under the same coding, so a slot and a nested splitter in one pane would
            // give a count of 2.
            ++filled[{ slot[2], 16 * slot[0] + slot[1] }];
        }
        // The one-pane layout has no slot entries, because its view goes straight into the frame.
        EXPECT_EQ(static_cast<DWORD>(slots), panes > 1 ? panes : 0) << std::hex << code;
        int cells = 0;
        for (const auto& [level, size] : shape)
            if (size.first > 0)
                cells += size.first * size.second;
        // As many distinct panes as cells, with a count of 1 for each, means no gap and no
        // overlap. Four columns from three splitters of two cells give 6 cells: 4 slots and 2
        // nested splitters.
        EXPECT_EQ(static_cast<int>(filled.size()), cells) << std::hex << code;
        for (const auto& [where, count] : filled) {
            EXPECT_EQ(count, 1) << std::hex << code;
            EXPECT_GT(shape[where.first].first, 0) << std::hex << code;
        }
        // Every level used has its divisors.
        int w = 0, h = 0;
        GetSplitterDivisions(code, 3, w, h);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
    }
    EXPECT_EQ(FindLayoutSplitters(0x50000), nullptr);
    // 7 is a marker: an unknown code and a level above 3 must both leave the outputs as they were.
    int w = 7, h = 7;
    GetSplitterDivisions(0x50000, 1, w, h);
    GetSplitterDivisions(0x40002, 4, w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 7);
    // Divisors apply to the client size: 4 and 1 make the first pane of level 2 a quarter wide and
    // the full height.
    GetSplitterDivisions(0x40002, 2, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_STREQ(GetViewClassName(0), "CMosaic");
    EXPECT_STREQ(GetViewClassName(9), "CWPCView");
    EXPECT_EQ(GetViewClassName(10), nullptr);
}

TEST_F(PaneLayoutTest, OnePaneIsAViewInTheFrameWithAClientEdge)
{
    SetStyles(4, 0, 0, 0);
    ASSERT_TRUE(Build(0x10000));
    EXPECT_EQ(frame->GetSplitter(1), nullptr);
    ASSERT_EQ(doc.GetViewCount(), 1);
    CProbeView* view = ViewOfSlot(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Style(), 4u);
    // A frame gives the client area left over by its bars to the child with this id, so a lone
    // view needs it to be sized.
    EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(::GetWindowLong(view->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(frame->statusPanes, std::vector<UINT>({ 4 }));
    EXPECT_EQ(frame->menuIds, std::vector<UINT>({ 104 }));
    EXPECT_TRUE(frame->imageBar);
}

TEST_F(PaneLayoutTest, TwoColumnsAreSlotsOneAndFour)
{
    // Slots 2 and 8 get styles as well, though two columns do not show them. Slot 4 has style 0,
    // so the Style check below would notice if it had taken slot 2's 4.
    SetStyles(6, 4, 0, 3);
    ASSERT_TRUE(Build(0x20000));
    CPaneSplitter* level1 = frame->GetSplitter(1);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(frame->GetSplitter(2), nullptr);
    EXPECT_EQ(level1->GetColumnCount(), 2);
    EXPECT_EQ(doc.GetViewCount(), 2);
    EXPECT_EQ(ViewOfSlot(2), nullptr);
    ASSERT_NE(ViewOfSlot(1), nullptr);
    ASSERT_NE(ViewOfSlot(4), nullptr);
    EXPECT_EQ(level1->GetPane(0, 0), ViewOfSlot(1));
    EXPECT_EQ(level1->GetPane(0, 1), ViewOfSlot(4));
    EXPECT_EQ(ViewOfSlot(4)->Style(), 0u);
    // No saved size: the first column starts at half of the client.
    int cx = 0, minimum = 0;
    level1->GetColumnInfo(0, cx, minimum);
    EXPECT_EQ(cx, (FrameClient().right) / 2);
    EXPECT_EQ(minimum, 10);
}

TEST_F(PaneLayoutTest, FourColumnsStartAtAHalfAndTwoQuarters)
{
    SetStyles(0, 3, 6, 4);
    ASSERT_TRUE(Build(0x40002));
    const LONG width = FrameClient().right;
    ASSERT_NE(frame->GetSplitter(3), nullptr);
    // The array holds a width and a height per level, at 2 * (level - 1) and the index after it.
    // Widths are therefore at 0, 2 and 4, and heights at 1, 3 and 5. Building stores the starting
    // sizes here when none were saved.
    EXPECT_EQ(doc.m_layout.splitter[0], width / 2);
    EXPECT_EQ(doc.m_layout.splitter[2], width / 4);
    EXPECT_EQ(doc.m_layout.splitter[4], width / 4);
    // Left to right: slots 1, 2, 4, 8.
    LONG lastLeft = -1;
    for (DWORD slot : { 1u, 2u, 4u, 8u }) {
        CProbeView* view = ViewOfSlot(slot);
        ASSERT_NE(view, nullptr) << slot;
        const RECT r = ClientRectIn(view);
        EXPECT_GT(r.left, lastLeft) << slot;
        lastLeft = r.left;
    }
    // The nested splitters sit in the panes of level 1.
    EXPECT_EQ(frame->GetSplitter(2)->GetParent(), frame->GetSplitter(1));
    // A splitter finds its panes by control id, so a nested one must carry the id of the pane it
    // fills, here row 0, column 1.
    EXPECT_EQ(frame->GetSplitter(3)->GetDlgCtrlID(), frame->GetSplitter(1)->IdFromRowCol(0, 1));
}

TEST_F(PaneLayoutTest, LeftPaneBesideThreeStacked)
{
    SetStyles(0, 3, 6, 4);
    ASSERT_TRUE(Build(0x40004));
    const LONG height = FrameClient().bottom;
    EXPECT_EQ(doc.m_layout.splitter[3], height / 3);
    EXPECT_EQ(doc.m_layout.splitter[5], height / 3);
    const RECT left = ClientRectIn(ViewOfSlot(1));
    LONG lastTop = -1;
    // From top to bottom the slots are 4, 2, 8, which is not their numeric order.
    for (DWORD slot : { 4u, 2u, 8u }) {
        const RECT r = ClientRectIn(ViewOfSlot(slot));
        // The splitter bar lies between the left pane and the stack, so the edges need not touch.
        EXPECT_GE(r.left, left.right) << slot;
        EXPECT_GT(r.top, lastTop) << slot;
        lastTop = r.top;
    }
    // The chrome comes from every view.
    EXPECT_EQ(frame->statusPanes.size(), 4u);
}

TEST_F(PaneLayoutTest, SavedSizesAreKeptAndReadBack)
{
    // A size other than 0 is taken as saved and wins over the default half of the client.
    doc.m_layout.splitter[0] = 123;
    doc.m_layout.splitter[1] = 50;
    SetStyles(0, 0, 3, 0);
    ASSERT_TRUE(Build(0x20000));
    int cx = 0, minimum = 0;
    frame->GetSplitter(1)->GetColumnInfo(0, cx, minimum);
    EXPECT_EQ(cx, 123);
    // Both values are spoiled first, so the checks can pass only if saving writes them: 123 is
    // read from the live splitter and 77 gives way to -1.
    doc.m_layout.splitter[0] = 0;
    doc.m_layout.splitter[2] = 77;
    frame->SaveSplitterLayout();
    EXPECT_EQ(doc.m_layout.splitter[0], 123);
    EXPECT_EQ(doc.m_layout.splitter[2], -1); // no level 2
}

TEST_F(PaneLayoutTest, UnknownCodesAndStylesMakeNoView)
{
    EXPECT_FALSE(Build(0x50000));
    EXPECT_EQ(doc.GetViewCount(), 0);
    EXPECT_EQ(frame->GetSplitter(1), nullptr);
    // A first slot whose style names no class (or a class not linked in) has no view.
    SetStyles(12, 0, 0, 0);
    EXPECT_FALSE(Build(0x10000));
    SetStyles(9, 0, 0, 0);
    EXPECT_FALSE(Build(0x20000));
    // A later slot outside the table takes the class of the slot before it, shown or not.
    SetStyles(3, 6, 12, 0);
    ASSERT_TRUE(Build(0x20000));
    EXPECT_EQ(ViewOfSlot(4)->Style(), 6u);
}

TEST_F(PaneLayoutTest, RebuildingReplacesViewsAndSplitters)
{
    SetStyles(0, 3, 6, 4);
    ASSERT_TRUE(Build(0x40000));
    EXPECT_EQ(doc.GetViewCount(), 4);
    // Going from four panes to two rows also has to remove the nested splitters and take the old
    // views out of the document.
    doc.m_layout.layoutMosaic = 0x20001;
    CPaneLayout layout(frame, &doc);
    ASSERT_TRUE(layout.Rebuild());
    EXPECT_EQ(doc.GetViewCount(), 2);
    EXPECT_EQ(frame->GetSplitter(2), nullptr);
    EXPECT_EQ(frame->GetSplitter(1)->GetRowCount(), 2);
    for (DWORD slot : { 1u, 2u }) {
        // The counters start at 0 in a new view, so 1 means a single initial update and a single
        // layout hint during the rebuild.
        EXPECT_EQ(ViewOfSlot(slot)->initialUpdates, 1);
        EXPECT_EQ(ViewOfSlot(slot)->layoutHints, 1);
    }
    EXPECT_EQ(frame->GetActiveView(), ViewOfSlot(1));
}

TEST_F(PaneLayoutTest, ChangingOnePaneKeepsTheOthersAndTheActiveView)
{
    SetStyles(0, 3, 6, 0);
    ASSERT_TRUE(Build(0x30000));
    CProbeView* keep = ViewOfSlot(1);
    CProbeView* old = ViewOfSlot(2);
    frame->SetActiveView(old);
    // The view to be replaced is both the active and the mosaic view, so both references have to
    // move to its successor.
    frame->SetMosaicView(old);
    doc.m_layout.GetPane(2)->viewStyle = 4;
    // The old view is gone after this call, so its pointer must not be used again; the test looks
    // the slot up afresh.
    CPaneLayout(frame, &doc).ChangeView(old, 2);
    CProbeView* now = ViewOfSlot(2);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Style(), 4u);
    EXPECT_EQ(now->initialUpdates, 1);
    EXPECT_EQ(now->layoutHints, 1);
    EXPECT_EQ(ViewOfSlot(1), keep);
    EXPECT_EQ(doc.GetViewCount(), 3);
    EXPECT_EQ(frame->GetActiveView(), now);
    EXPECT_EQ(frame->GetMosaicView(), now);
    EXPECT_EQ(frame->GetSplitter(2)->GetPane(1, 0), now);
    // Styles 0, 3 and 6 leave imageBar FALSE. It turns TRUE because the chrome is gathered again
    // with the new style 4 view.
    EXPECT_TRUE(frame->imageBar);

    // A style that makes no view leaves the pane empty.
    doc.m_layout.GetPane(2)->viewStyle = 11;
    CPaneLayout(frame, &doc).ChangeView(now, 2);
    EXPECT_EQ(ViewOfSlot(2), nullptr);
    EXPECT_EQ(frame->GetSplitter(2)->GetPane(1, 0), nullptr);
}

TEST_F(PaneLayoutTest, SplitterAsksAControlForItsOwnBrush)
{
    SetStyles(0, 0, 3, 0);
    ASSERT_TRUE(Build(0x20000));
    CPaneSplitter* splitter = frame->GetSplitter(1);
    // Static, because the member function of a local struct cannot use the automatic variables of
    // the function around it.
    static HBRUSH answer = nullptr;
    answer = ::CreateSolidBrush(RGB(10, 20, 30));
    struct Own {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
        {
            if (m == WM_CORVA_GET_CTLCOLOR)
                return reinterpret_cast<LRESULT>(answer);
            // Creation messages must reach DefWindowProc: a 0 answer to WM_NCCREATE would make
            // CreateWindowEx fail.
            return ::DefWindowProc(h, m, w, l);
        }
    };
    WNDCLASS wc {};
    wc.lpfnWndProc = &Own::Proc;
    wc.lpszClassName = "PaneBrushProbe";
    ::RegisterClass(&wc);
    HWND control = ::CreateWindowEx(0, "PaneBrushProbe", "", WS_CHILD, 0, 0, 10, 10,
        splitter->GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    // Sent as a static control would send it to its parent, with its own handle in lParam. The
    // splitter uses that handle to ask the control for a brush.
    EXPECT_EQ(::SendMessage(
                  splitter->GetSafeHwnd(), WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(control)),
        reinterpret_cast<LRESULT>(answer));
    // A control without a brush of its own gets the default answer.
    HWND plain = ::CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 10, 10, splitter->GetSafeHwnd(),
        nullptr, nullptr, nullptr);
    EXPECT_NE(::SendMessage(
                  splitter->GetSafeHwnd(), WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(plain)),
        reinterpret_cast<LRESULT>(answer));
    ::DestroyWindow(control);
    ::DestroyWindow(plain);
    ::DeleteObject(answer);
}

} // namespace
