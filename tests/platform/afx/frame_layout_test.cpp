// tests/platform/afx/frame_layout_test.cpp
//
// Frames with control bars: the bars take their edges and the view fills the rest at the
// right pixels after WM_SIZE; status panes share the bar's width and are updated at idle
// time through CCmdUI; a bar made from a dialog template sends its commands to the frame and
// has its controls enabled by the frame's update handlers.
#include "platform/afx/control_bars.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/splitter.h"
#include "platform/afx/views.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/platform/afx/album_list_view.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// One application object serves all the tests, so what a test leaves in it is seen by the next. No
// message loop runs here: a test that needs idle work sets m_pMainWnd and calls OnIdle itself.
CWinApp theLayoutApp("layout");

constexpr UINT ID_INDICATOR_COUNT = 0x8101;
// No entry in the frame's message map handles this id. The idle test relies on that to show that
// an unanswered pane keeps its text.
constexpr UINT ID_INDICATOR_ZOOM = 0x8102;
constexpr UINT IDC_RUN = 0x8201;
constexpr UINT IDC_STOP = 0x8202;

class CLayoutView : public CView {
    DECLARE_DYNCREATE(CLayoutView)
};
IMPLEMENT_DYNCREATE(CLayoutView, CView)

const DLGITEMTEMPLATE kBarItems[] = {
    { "Button", "Run", static_cast<WORD>(IDC_RUN), WS_VISIBLE | BS_PUSHBUTTON, 0, 2, 2, 40, 14 },
    { "Button", "Stop", static_cast<WORD>(IDC_STOP), WS_VISIBLE | BS_PUSHBUTTON, 0, 46, 2, 40, 14 },
};
// The sizes are dialog units, which scale with the font, so 18 is not the bar's height in pixels.
// The layout test therefore reads the height from m_sizeDefault. WS_CHILD is needed because the
// dialog lives inside the frame.
const DLGTEMPLATE kBarTemplate = { WS_CHILD | DS_SETFONT, 0, nullptr, 8, "Sans", 0, 0, 200, 18,
    kBarItems, static_cast<WORD>(std::size(kBarItems)) };

class CLayoutFrame : public CFrameWnd {
public:
    CStatusBar m_wndStatusBar;
    CDialogBar m_wndDialogBar;
    // Both update handlers read this only when an update runs, so a new value shows after the next
    // OnIdle, not at once.
    int m_nCount = 0;
    // Must be set before Create, since OnCreate reads it while Create is still running.
    bool m_bBar = true;
    std::vector<std::string> log;

    // Returning -1 makes window creation fail, which MakeFrame reports as a null frame. The base
    // handler goes first because it creates the client view from the create context; the bars are
    // added afterwards.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT indicators[]
            = { ID_SEPARATOR, ID_INDICATOR_COUNT, ID_INDICATOR_ZOOM, ID_INDICATOR_CAPS };
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
            return -1;
        // The fixed widths add up to 100 + 60 + 40 = 200, and the layout test expects pane 0 to
        // end exactly 200 pixels before the right edge. Change a width here and that test must
        // change too.
        m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_COUNT, SBPS_NORMAL, 100);
        m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_ZOOM, SBPS_NORMAL, 60);
        m_wndStatusBar.SetPaneInfo(3, ID_INDICATOR_CAPS, SBPS_NORMAL, 40);
        m_wndStatusBar.SetPaneText(3, "CAP");
        if (m_bBar
            && !m_wndDialogBar.Create(
                this, &kBarTemplate, WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR))
            return -1;
        // The view was placed before the bars existed, so the layout has to run again to make room
        // for them.
        RecalcLayout();
        return 0;
    }
    void OnUpdateCount(CCmdUI* pCmdUI)
    {
        CString text;
        text.Format("%d pictures", m_nCount);
        pCmdUI->SetText(text);
    }
    void OnRun() { log.push_back("run"); }
    // With m_nCount at 0 the Run button is disabled; with 12 it is enabled.
    void OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nCount > 0); }

protected:
    DECLARE_MESSAGE_MAP()
};
// OnCreate is reached through this map and not as a virtual override. Without ON_WM_CREATE only
// the base handler would run and the frame would have no bars.
BEGIN_MESSAGE_MAP(CLayoutFrame, CFrameWnd)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(ID_INDICATOR_COUNT, OnUpdateCount)
ON_COMMAND(IDC_RUN, OnRun)
ON_UPDATE_COMMAND_UI(IDC_RUN, OnUpdateRun)
END_MESSAGE_MAP()

RECT ChildRect(const CWnd& parent, HWND child)
{
    // GetWindowRect answers in screen coordinates, so the result is converted to the parent's
    // client area. The parent may be the frame or a splitter, and expected rectangles must be
    // written in that same parent's coordinates.
    RECT r {};
    GetWindowRect(child, &r);
    parent.ScreenToClient(&r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

class FrameLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { theLayoutApp.AfxWinInit("layout"); }
    // Temporary CWnd wrappers made for bare handles are normally dropped by idle processing, which
    // most of these tests never run. Clearing them here keeps one test's wrappers from meeting
    // window handles of the next.
    void TearDown() override { CWnd::DeleteTempMap(); }

    // Returns null if creation fails, so callers check before use. Tests end a frame with
    // DestroyWindow and never delete it, because MFC frame windows delete themselves once their
    // window is gone.
    CLayoutFrame* MakeFrame(bool withBar)
    {
        auto* frame = new CLayoutFrame;
        frame->m_bBar = withBar;
        CCreateContext context;
        // The frame creates its view from this runtime class, which is why CLayoutView needs the
        // DYNCREATE macros. The context is a local and has to last only until Create returns.
        context.m_pNewViewClass = RUNTIME_CLASS(CLayoutView);
        const RECT at { 0, 0, 640, 480 };
        if (!frame->Create(nullptr, "Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr,
                nullptr, 0, &context))
            return nullptr;
        return frame;
    }
};

TEST_F(FrameLayoutTest, BarsTakeTheirEdgesAndTheViewFillsTheRest)
{
    CLayoutFrame* frame = MakeFrame(true);
    ASSERT_NE(frame, nullptr);
    HWND view = GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST);
    ASSERT_NE(view, nullptr);
    // The sizes shrink and then grow, so leftovers of an earlier layout would show. No messages
    // are pumped after MoveWindow: the layout must be complete when it returns.
    for (SIZE size : { SIZE { 640, 480 }, SIZE { 300, 200 }, SIZE { 1000, 700 } }) {
        frame->MoveWindow(0, 0, size.cx, size.cy);
        RECT client {};
        frame->GetClientRect(&client);
        SCOPED_TRACE(Show(client));
        const RECT status = ChildRect(*frame, frame->m_wndStatusBar.m_hWnd);
        const RECT bar = ChildRect(*frame, frame->m_wndDialogBar.m_hWnd);
        const RECT pane = ChildRect(*frame, view);
        // The height is taken from the bar itself, so the check below pins the bar to the bottom
        // edge and the full width without fixing a pixel height.
        const LONG statusHeight = status.bottom - status.top;
        const LONG barHeight = frame->m_wndDialogBar.m_sizeDefault.cy;
        EXPECT_GT(statusHeight, 0);
        EXPECT_GT(barHeight, 0);
        EXPECT_TRUE(
            SameRect(status, RECT { 0, client.bottom - statusHeight, client.right, client.bottom }))
            << Show(status);
        EXPECT_TRUE(SameRect(bar, RECT { 0, 0, client.right, barHeight })) << Show(bar);
        EXPECT_TRUE(
            SameRect(pane, RECT { 0, barHeight, client.right, client.bottom - statusHeight }))
            << Show(pane);

        // Panes: fixed widths from the right, the first one takes what is left.
        RECT p0 {}, p1 {}, p3 {};
        frame->m_wndStatusBar.GetItemRect(0, &p0);
        frame->m_wndStatusBar.GetItemRect(1, &p1);
        frame->m_wndStatusBar.GetItemRect(3, &p3);
        // Right edges are compared because they follow directly from the pane widths. In a client
        // area 632 wide, pane 0 ends at 432, pane 1 at 532, pane 2 at 592 and pane 3 at 632.
        EXPECT_EQ(p1.right, p0.right + 100) << Show(p1); // parts are inset by their borders
        EXPECT_EQ(p0.right, client.right - 200) << Show(p0);
        EXPECT_EQ(p3.right, client.right) << Show(p3);
    }

    // A hidden bar gives its space back.
    frame->m_wndDialogBar.ShowWindow(SW_HIDE);
    // The test asks for the layout explicitly after hiding the bar; the view's top edge must then
    // move from barHeight to 0.
    frame->RecalcLayout();
    RECT client {};
    frame->GetClientRect(&client);
    EXPECT_EQ(ChildRect(*frame, view).top, 0);
    frame->DestroyWindow();
}

TEST_F(FrameLayoutTest, StatusPanesAndBarControlsUpdateAtIdleTime)
{
    CLayoutFrame* frame = MakeFrame(true);
    ASSERT_NE(frame, nullptr);
    // Idle updates start from the application's main window, so the frame must be installed here
    // before OnIdle can reach its panes and buttons.
    theLayoutApp.m_pMainWnd = frame;
    HWND run = GetDlgItem(frame->m_wndDialogBar.m_hWnd, IDC_RUN);
    HWND stop = GetDlgItem(frame->m_wndDialogBar.m_hWnd, IDC_STOP);

    frame->m_nCount = 0;
    // Count 0 is the idle pass in which MFC updates the user interface; higher counts are for
    // other clean-up.
    theLayoutApp.OnIdle(0);
    CStatusBar& status = frame->m_wndStatusBar;
    EXPECT_EQ(status.GetPaneText(1), "0 pictures");
    EXPECT_EQ(status.CommandToIndex(ID_INDICATOR_COUNT), 1);
    EXPECT_EQ(status.CommandToIndex(0x9999), -1);
    // What the control shows, as a person would read it.
    CStatusBarCtrl ctrl;
    // The wrapper only borrows the bar's handle, to read the text the control itself holds and not
    // the copy kept by CStatusBar. It has to be cleared again before ctrl goes out of scope,
    // because a CWnd destructor destroys a window it still holds.
    ctrl.m_hWnd = status.m_hWnd;
    EXPECT_EQ(ctrl.GetText(1), "0 pictures");
    // Nobody answers the zoom pane: it keeps its text and stays enabled.
    status.SetPaneText(2, "100%");
    theLayoutApp.OnIdle(0);
    EXPECT_EQ(ctrl.GetText(2), "100%");
    // Caps Lock is off: its pane is disabled and shows nothing, though it keeps its text.
    EXPECT_TRUE(status.GetPaneStyle(3) & SBPS_DISABLED);
    EXPECT_EQ(ctrl.GetText(3), "");
    EXPECT_EQ(status.GetPaneText(3), "CAP");
    // Run has an update that says no; Stop has no handler at all.
    EXPECT_FALSE(IsWindowEnabled(run));
    // The zoom pane and Stop both lack a handler but end differently: an unanswered pane is left
    // alone, while an unanswered button is disabled, since its command would go nowhere.
    EXPECT_FALSE(IsWindowEnabled(stop));

    frame->m_nCount = 12;
    theLayoutApp.OnIdle(0);
    EXPECT_EQ(ctrl.GetText(1), "12 pictures");
    EXPECT_TRUE(IsWindowEnabled(run));
    ctrl.m_hWnd = nullptr;

    // The bar's button reaches the frame's message map.
    automation::Click(run);
    MSG msg;
    // PeekMessage empties the queue without waiting when nothing is left, so the log is read only
    // after everything the click queued has been dispatched.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(frame->log, std::vector<std::string> { "run" });
    frame->DestroyWindow();
    // Destroying the main window must also clear the application's pointer, or a later OnIdle
    // would work on a dead frame.
    EXPECT_EQ(theLayoutApp.m_pMainWnd, nullptr);
}

TEST_F(FrameLayoutTest, BadIndicatorsAndPanesAreRefused)
{
    CLayoutFrame* frame = MakeFrame(false);
    ASSERT_NE(frame, nullptr);
    CStatusBar& status = frame->m_wndStatusBar;
    EXPECT_FALSE(status.SetIndicators(nullptr, 3));
    EXPECT_FALSE(status.SetIndicators(nullptr, -1));
    // The refused calls must leave the four panes from OnCreate in place.
    EXPECT_EQ(status.GetCount(), 4);
    EXPECT_FALSE(status.SetPaneText(9, "x"));
    EXPECT_FALSE(status.SetPaneText(-1, "x"));
    EXPECT_EQ(status.GetPaneText(9), "");
    status.SetPaneInfo(7, 1, 0, 10); // ignored
    // The outputs start at 1 so that the zero expected for a bad index can only come from
    // GetPaneInfo itself.
    UINT id = 1, style = 1;
    int width = 1;
    status.GetPaneInfo(7, id, style, width);
    EXPECT_EQ(id, 0u);
    CStatusBar second;
    EXPECT_FALSE(second.Create(nullptr));
    frame->DestroyWindow();
}

// ---- a frame with a status bar and a splitter of two views --------------------------------

class CPreviewView : public CScrollView {
    DECLARE_DYNCREATE(CPreviewView)
public:
    // In MM_TEXT one unit is one pixel, so the scrollable area is 800 by 600 pixels. This runs
    // when MakeSplitFrame calls InitialUpdateFrame.
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, SIZE { 800, 600 }); }
};
IMPLEMENT_DYNCREATE(CPreviewView, CScrollView)

class CSplitFrame : public CFrameWnd {
public:
    CSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    // Rows and columns must be set before Create, because OnCreateClient reads them during
    // creation. It fills exactly two panes, so only 1 by 2 and 2 by 1 fit.
    int m_nRows = 1;
    int m_nCols = 2;

    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // A static splitter has a fixed grid and needs a view in each cell. The view classes are
        // named here, so the frame can be created without a create context.
        if (!m_wndSplitter.CreateStatic(this, m_nRows, m_nCols))
            return FALSE;
        // Side by side, the 200 sets the first column's width; stacked, the 120 sets the first
        // row's height. The last pane takes whatever remains. The tests below repeat both numbers.
        const SIZE first { 200, 120 };
        if (m_nCols == 2)
            return m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CAlbumListView), first, pContext)
                && m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CPreviewView), first, pContext);
        return m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CAlbumListView), first, pContext)
            && m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CPreviewView), first, pContext);
    }
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base call creates the splitter through OnCreateClient, so the status bar comes
        // second and the RecalcLayout below fits the two together.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT indicators[] = { ID_SEPARATOR, ID_INDICATOR_COUNT };
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2))
            return -1;
        m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_COUNT, SBPS_NORMAL, 110);
        m_wndStatusBar.SetPaneText(0, "Ready");
        m_wndStatusBar.SetPaneText(1, "4 albums");
        RecalcLayout();
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSplitFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CSplitFrame* MakeSplitFrame(int rows, int cols)
{
    auto* frame = new CSplitFrame;
    frame->m_nRows = rows;
    frame->m_nCols = cols;
    const RECT at { 0, 0, 640, 420 };
    if (!frame->Create(nullptr, "Albums", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at))
        return nullptr;
    // There is no document, hence the null. The call sends each view its initial update and makes
    // the first pane the active view, which the tests take as their starting point.
    frame->InitialUpdateFrame(nullptr, TRUE);
    return frame;
}

// A click in a pane makes it the frame's active view (and gives it the focus), whichever
// pane was active; a click on a control bar, which is no view, leaves the active view as it
// was.
TEST_F(FrameLayoutTest, AClickOnAViewMakesItActiveAndAClickOnABarDoesNot)
{
    CSplitFrame* frame = MakeSplitFrame(1, 2);
    ASSERT_NE(frame, nullptr);
    glimmora::test::DispatchQueued();
    auto* list = dynamic_cast<CView*>(frame->m_wndSplitter.GetPane(0, 0));
    auto* preview = dynamic_cast<CView*>(frame->m_wndSplitter.GetPane(0, 1));
    ASSERT_TRUE(list && preview);
    ASSERT_EQ(frame->GetActiveView(), list);
    struct Step {
        const char* what;
        HWND clicked;
        CView* active; // the active view after the click
    };
    // Each step starts from the state left by the one before, so the order matters: the status bar
    // is clicked once while each of the two views is active.
    const Step kSteps[] = {
        { "the second pane", preview->m_hWnd, preview },
        { "the status bar", frame->m_wndStatusBar.m_hWnd, preview },
        { "the first pane", list->m_hWnd, list },
        { "the status bar again", frame->m_wndStatusBar.m_hWnd, list },
        { "the second pane again", preview->m_hWnd, preview },
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(automation::Click(step.clicked));
        glimmora::test::DispatchQueued();
        EXPECT_EQ(frame->GetActiveView(), step.active);
        HWND focus = GetFocus();
        // The focus may be on the view's own window or on a window inside it; both count.
        EXPECT_TRUE(focus == step.active->m_hWnd || IsChild(step.active->m_hWnd, focus));
    }
    frame->DestroyWindow();
}

TEST_F(FrameLayoutTest, SplitterPanesSitAtTheirPixelsAfterResizing)
{
    struct Case {
        int rows;
        int cols;
    };
    // The same checks run for two columns and for two rows. Only the axis along which the panes
    // are divided differs, and extent, ideal and gap are chosen for that axis.
    for (const Case c : { Case { 1, 2 }, Case { 2, 1 } }) {
        CSplitFrame* frame = MakeSplitFrame(c.rows, c.cols);
        ASSERT_NE(frame, nullptr);
        CSplitterWnd& split = frame->m_wndSplitter;
        // The first pane is the frame's active view.
        EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
        const bool columns = c.cols == 2;
        const int gap = columns ? split.m_cxSplitter : split.m_cySplitter;
        for (SIZE size : { SIZE { 640, 420 }, SIZE { 500, 300 }, SIZE { 150, 100 } }) {
            frame->MoveWindow(0, 0, size.cx, size.cy);
            RECT client {};
            frame->GetClientRect(&client);
            const RECT status = ChildRect(*frame, frame->m_wndStatusBar.m_hWnd);
            const LONG bottom = status.top;
            SCOPED_TRACE(Show(client));
            EXPECT_TRUE(
                SameRect(ChildRect(*frame, split.m_hWnd), RECT { 0, 0, client.right, bottom }));
            const RECT first = ChildRect(split, split.GetPane(0, 0)->m_hWnd);
            const RECT second
                = ChildRect(split, split.GetPane(columns ? 0 : 1, columns ? 1 : 0)->m_hWnd);
            const LONG extent = columns ? client.right : bottom;
            const LONG ideal = columns ? 200 : 120;
            // The first pane keeps its ideal size until the window is too small for it. In a
            // client area 142 wide, firstSize is min(200, 142) = 142 and secondStart is min(142,
            // 142 + gap) = 142, so the second pane is empty but never starts beyond the edge.
            const LONG firstSize = std::min(ideal, extent);
            const LONG secondStart = std::min(extent, firstSize + gap);
            if (columns) {
                EXPECT_TRUE(SameRect(first, RECT { 0, 0, firstSize, bottom })) << Show(first);
                EXPECT_TRUE(SameRect(second, RECT { secondStart, 0, extent, bottom }))
                    << Show(second);
            } else {
                EXPECT_TRUE(SameRect(first, RECT { 0, 0, client.right, firstSize })) << Show(first);
                EXPECT_TRUE(SameRect(second, RECT { 0, secondStart, client.right, extent }))
                    << Show(second);
            }
        }
        frame->DestroyWindow();
    }
}

TEST_F(FrameLayoutTest, DraggingTheSplitBarMovesIt)
{
    CSplitFrame* frame = MakeSplitFrame(1, 2);
    ASSERT_NE(frame, nullptr);
    CSplitterWnd& split = frame->m_wndSplitter;
    // Press on the bar, move, release 100 pixels to the right.
    const int barMiddle = 200 + split.m_cxSplitter / 2;
    // The whole drag is queued before anything is dispatched. The column changes by the distance
    // the pointer travelled, not to the pointer's position: pressed at the bar's middle and
    // released 100 further on, it goes from 200 to 300.
    PostMessage(split.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barMiddle, 50));
    PostMessage(split.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(barMiddle + 60, 50));
    PostMessage(split.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(barMiddle + 100, 50));
    glimmora::test::DispatchQueued();
    int cur = 0, min = 0;
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 300);
    EXPECT_EQ(ChildRect(split, split.GetPane(0, 1)->m_hWnd).left, 300 + split.m_cxSplitter);
    // The mouse must be released when the drag ends, or later clicks would still go to the
    // splitter.
    EXPECT_EQ(GetCapture(), nullptr);
    // A press inside a pane is no drag.
    PostMessage(split.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 50));
    // The press at 20 lies inside the first column, so moving 100 pixels before the release must
    // leave the width at 300.
    PostMessage(split.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 50));
    glimmora::test::DispatchQueued();
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 300);
    // Dragged below its minimum, the column closes.
    split.SetColumnInfo(0, 300, 50);
    // The bar now starts at 300, so 302 hits it. Releasing at 30 is a move of 272 to the left,
    // which would leave 300 - 272 = 28. That is below the minimum of 50, so the width becomes 0.
    PostMessage(split.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(302, 50));
    PostMessage(split.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 50));
    glimmora::test::DispatchQueued();
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 0);
    EXPECT_EQ(split.GetPane(3, 3), nullptr);
    // The cell already holds a view, so creating another there is refused.
    EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(CPreviewView), SIZE {}, nullptr));
    frame->DestroyWindow();
}

class CDynamicFrame : public CFrameWnd {
public:
    CSplitterWnd m_wndSplitter;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // The grid may grow to two rows and two columns, with 50 by 40 as the smallest pane. The
        // context supplies the view class for the first pane and for those added by later splits.
        return m_wndSplitter.Create(this, 2, 2, SIZE { 50, 40 }, pContext);
    }
};

TEST_F(FrameLayoutTest, DynamicSplitterSplitsIntoViewsOfItsClassAndJoinsWhenDragged)
{
    auto* frame = new CDynamicFrame;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CAlbumListView);
    const RECT at { 0, 0, 600, 400 };
    ASSERT_TRUE(frame->Create(
        nullptr, "Dynamic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context));
    frame->InitialUpdateFrame(nullptr, TRUE);
    CSplitterWnd& split = frame->m_wndSplitter;
    ASSERT_TRUE(split.IsDynamic());
    EXPECT_EQ(split.GetColumnCount(), 1);
    EXPECT_FALSE(split.SplitColumn(-5));

    ASSERT_TRUE(split.SplitColumn(250));
    EXPECT_FALSE(split.SplitColumn(100)); // two columns at most
    // Splitting the rows while there are two columns adds a pane under each, which gives the four
    // views checked below.
    ASSERT_TRUE(split.SplitRow(150));
    EXPECT_EQ(split.GetRowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            auto* view = dynamic_cast<CAlbumListView*>(split.GetPane(row, col));
            ASSERT_NE(view, nullptr) << row << col;
            // Each new pane had its initial update: the albums are listed.
            EXPECT_EQ(view->GetListCtrl().GetItemCount(), 4);
        }
    }
    RECT client {};
    split.GetClientRect(&client);
    EXPECT_TRUE(SameRect(ChildRect(split, split.GetPane(1, 1)->m_hWnd),
        RECT { 250 + split.m_cxSplitter, 150 + split.m_cySplitter, client.right, client.bottom }));

    // Dragging the column bar to the left edge removes the first column; the second takes
    // its place and its ids.
    CWnd* survivor = split.GetPane(0, 1);
    const int barMiddle = 250 + split.m_cxSplitter / 2;
    PostMessage(split.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barMiddle, 50));
    // The move would leave the first column about 10 pixels wide, under the minimum of 50. A
    // dynamic splitter then removes the column, where the static one above only closes it to 0.
    PostMessage(split.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 50));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(split.GetColumnCount(), 1);
    EXPECT_EQ(split.GetPane(0, 0), survivor);
    EXPECT_EQ(survivor->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    // The frame's active view must be the surviving pane and not a view that went away with its
    // column.
    EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
    // Dragging the row bar to the bottom edge removes the last row.
    const int rowBar = 150 + split.m_cySplitter / 2;
    PostMessage(split.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, rowBar));
    // Released 5 pixels above the bottom edge, the bar leaves the second row less than its minimum
    // of 40, so that row is the one removed.
    PostMessage(split.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, client.bottom - 5));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_TRUE(SameRect(ChildRect(split, split.GetPane(0, 0)->m_hWnd), client));
    split.DeleteColumn(0); // the last pane stays
    EXPECT_NE(split.GetPane(0, 0), nullptr);
    frame->DestroyWindow();
}

// The frame as a person sees it: saved as PNG and read back, the list pane, the split bar,
// the preview pane and the status bar each show where the layout put them.
TEST_F(FrameLayoutTest, SplitFrameAsSavedLooksLaidOut)
{
    CSplitFrame* frame = MakeSplitFrame(1, 2);
    ASSERT_NE(frame, nullptr);
    // Painting has to be finished before the picture is saved, so the frame is updated and the
    // queue emptied first.
    frame->UpdateWindow();
    glimmora::test::DispatchQueued();
    const std::string path = glimmora::test::HomePath("split_frame.png");
    ASSERT_TRUE(automation::SaveWindowPng(frame->m_hWnd, path));
    auto image = glimmora::display::LoadPng(path);
    ASSERT_NE(image, nullptr);
    RECT client {};
    frame->GetClientRect(&client);
    const RECT status = ChildRect(*frame, frame->m_wndStatusBar.m_hWnd);
    // The picture is the whole window, frame included: client points move by the frame.
    RECT window {};
    frame->GetWindowRect(&window);
    POINT origin { 0, 0 };
    frame->ClientToScreen(&origin);
    // Takes client coordinates and adds the offset of the client area within the window. If the
    // client area begins 4 pixels right of and 24 below the window's corner, client point (100,
    // 50) is image pixel (104, 74).
    const auto pixel = [&](int x, int y) {
        return image->Pixel(x + origin.x - window.left, y + origin.y - window.top);
    };
    const int barMiddle = 200 + frame->m_wndSplitter.m_cxSplitter / 2;
    const int midY = static_cast<int>(status.top) / 2;
    const uint32_t white = 0xFFFFFFu;
    EXPECT_EQ(pixel(100, midY + 60), white); // the list below its rows
    EXPECT_EQ(pixel(400, midY), white); // the preview
    // The bar's colour is sampled from its middle and compared with other places, so the test does
    // not depend on a particular face colour.
    const uint32_t bar = pixel(barMiddle, midY);
    EXPECT_NE(bar, white);
    // The first pane covers x 0 to 199, so x 200 is the bar's outermost pixel column, where its
    // edge is drawn.
    EXPECT_NE(pixel(200, midY), bar); // the bar's shadow edge
    // The status bar's empty middle is the same face colour as the bar.
    EXPECT_EQ(pixel(300, static_cast<int>(status.bottom) - 4), bar);
    frame->DestroyWindow();
}

} // namespace
