// tests/platform/afx/tool_bar_test.cpp
//
// CToolBar in a frame: buttons from a toolbar resource, their styles and texts, clicks and
// drop-downs reaching the frame, idle updates, the bar's share of the frame and docking on
// other sides; and how a frame with a menu bar, toolbar, status bar and two splitter panes
// looks, compared with the picture kept in tests/data.
#include "platform/afx/dock_state.h"
#include "platform/afx/splitter.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/views.h"
#include "platform/afx/win_thread.h"
#include "platform/display/surface.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/platform/afx/album_list_view.h"
#include "tests/support/build_folders.h"
#include "tests/support/picture_compare.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::afx::ToolBarResource;

namespace {

// One application object serves the whole file. A test that needs idle updates puts its frame in
// m_pMainWnd and clears it again before destroying the frame, so the next test starts with no main
// window.
CWinApp theToolApp("tools");

constexpr UINT IDR_MAINFRAME = 128;
// Used by no registered resource, so loading a bar with this id must fail.
constexpr UINT IDR_MISSING = 129;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_VIEW_SLIDES = 0x8301;
constexpr UINT ID_VIEW_ZOOM = 0x8302;
constexpr UINT ID_ALBUM_COUNT = 0x8303;

// The tests address buttons by their place here: 0 Open, 1 Save, 2 the gap, 3 Slides, 4 Zoom. The
// gap uses up an index but no picture, so Slides at index 3 shows picture 2 and Zoom at index 4
// shows picture 3. Reordering this list breaks the index numbers used throughout.
const UINT kButtons[] = { ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_VIEW_SLIDES, ID_VIEW_ZOOM };
// Side of a button picture in pixels. Several checks take kImage + 7, that is 23, as a button's
// size, and 3 * 23 = 69 as the width a single column of buttons must stay under.
constexpr int kImage = 16;

// Four 16 x 16 pictures drawn in code: a folder, a disk, a slide and a magnifier.
const std::vector<DWORD>& ButtonImages()
{
    // Built once and kept for the whole run, because the resource row in SetUp holds a bare
    // pointer to these pixels.
    static const std::vector<DWORD> pixels = [] {
        const int width = kImage * 4;
        // The four pictures lie side by side in one strip of 64 x 16, 1024 values in all. Pixels
        // that no picture draws keep this fill value.
        std::vector<DWORD> p(static_cast<size_t>(width * kImage), 0x00FF00FFu);
        // Writes one pixel of one picture. The strip is stored row by row, so put(2, 5, 3) lands
        // at 3 * 64 + 2 * 16 + 5 = 229. The range check keeps a drawing from spilling into the
        // picture next to it.
        auto put = [&](int image, int x, int y, DWORD rgb) {
            if (x >= 0 && x < kImage && y >= 0 && y < kImage)
                p[static_cast<size_t>(y * width + image * kImage + x)] = rgb;
        };
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x) {
                // folder: a tab and a body
                if ((y >= 3 && y <= 4 && x >= 1 && x <= 6)
                    || (y >= 5 && y <= 13 && x >= 1 && x <= 14))
                    put(0, x, y,
                        (y == 5 || x == 1 || x == 14 || y == 13) ? 0x00A07800u : 0x00F0C850u);
                // disk: a blue square with a white label
                if (x >= 2 && x <= 13 && y >= 2 && y <= 13)
                    put(1, x, y,
                        (x >= 4 && x <= 11 && y >= 3 && y <= 7) ? 0x00FFFFFFu : 0x002850B4u);
                // slide: a frame, sky and a hill
                if (x >= 1 && x <= 14 && y >= 3 && y <= 12) {
                    // The frame is tested first, so it wins over the inside. The division is in
                    // whole numbers: at x = 7 the green needs y > 10 and fills row 11 alone, while
                    // at x = 13 it needs y > 10 - 36 / 8 = 6 and starts at row 7.
                    DWORD c = (x == 1 || x == 14 || y == 3 || y == 12) ? 0x00505050u
                        : (y > 8 - (x - 7) * (x - 7) / 8 + 2)          ? 0x0030A040u
                                                                       : 0x0080C8F0u;
                    put(2, x, y, c);
                }
                // magnifier: a ring and a handle
                int dx = x - 6, dy = y - 6;
                // Squared distance from the centre at (6, 6), which avoids a square root. For
                // example (10, 6) gives 16 and is on the ring, (9, 6) gives 9 and is glass, and
                // (11, 6) gives 25 and is left as background.
                int d = dx * dx + dy * dy;
                if (d >= 12 && d <= 22)
                    put(3, x, y, 0x00303030u);
                else if (d < 12)
                    put(3, x, y, 0x00D8ECFFu);
                // Two pixels thick along the diagonal. It begins at x = 9, where (9, 9) and (9, 8)
                // are already on the ring, so ring and handle join without a gap.
                if (x >= 9 && x <= 14 && (y == x || y == x - 1))
                    put(3, x, y, 0x00303030u);
            }
        return p;
    }();
    return pixels;
}

// The frame most tests here are built on. Its command handlers write to log, and its update
// handlers read zoomOn and slidesEnabled, so a test steers the buttons by setting a field and
// running OnIdle, then reads log to see what arrived. Frames are made with new and ended with
// DestroyWindow; no test deletes one or uses it after that.
class CToolFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    bool zoomOn = false;
    bool slidesEnabled = true;
    // One entry per handled command, in the order they came: "open", "slides", or "drop " followed
    // by the button's command id.
    std::vector<std::string> log;

    // Runs while Create is still going on, so a frame that Make returns already has its bars. It
    // is not virtual: a derived frame lists ON_WM_CREATE in its own message map and decides itself
    // which base version to call. Returning -1 makes the creation fail, and Make then gives back
    // nullptr.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!m_wndToolBar.CreateEx(
                this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS)
            || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        // Pane 0 has no command id and carries the message text. Pane 1 is given a fixed width of
        // 110 below, so the text lengths do not move it in the kept picture.
        static const UINT indicators[] = { ID_SEPARATOR, ID_ALBUM_COUNT };
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2))
            return -1;
        m_wndStatusBar.SetPaneInfo(1, ID_ALBUM_COUNT, SBPS_NORMAL, 110);
        m_wndStatusBar.SetPaneText(0, "Ready");
        m_wndStatusBar.SetPaneText(1, "4 albums");
        // The bars did not exist yet when the base OnCreate ran, so the frame is laid out once
        // more to give them their edges and the view what remains.
        RecalcLayout();
        return 0;
    }
    void OnOpen() { log.push_back("open"); }
    void OnSlides() { log.push_back("slides"); }
    // Asked for on an idle update, not when the field changes: after setting slidesEnabled a test
    // has to call OnIdle before the button shows it.
    void OnUpdateSlides(CCmdUI* pCmdUI) { pCmdUI->Enable(slidesEnabled); }
    void OnUpdateZoom(CCmdUI* pCmdUI) { pCmdUI->SetCheck(zoomOn ? 1 : 0); }
    // The cast holds because a toolbar sends TBN_DROPDOWN with an NMTOOLBAR, whose iItem is the
    // command id and not the button's index. For Zoom, 0x8302, the log entry is "drop 33538".
    void OnZoomDropDown(NMHDR* pNotify, LRESULT* pResult)
    {
        log.push_back("drop " + std::to_string(reinterpret_cast<NMTOOLBAR*>(pNotify)->iItem));
        *pResult = TBDDRET_DEFAULT;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
// Open and Slides have command handlers, Zoom has only an update handler and Save has neither,
// which the idle tests rely on. The drop-down entry matches the control id AFX_IDW_TOOLBAR, so a
// bar made with another id does not reach OnZoomDropDown.
BEGIN_MESSAGE_MAP(CToolFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_OPEN, OnOpen)
ON_COMMAND(ID_VIEW_SLIDES, OnSlides)
ON_UPDATE_COMMAND_UI(ID_VIEW_SLIDES, OnUpdateSlides)
ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM, OnUpdateZoom)
ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnZoomDropDown)
END_MESSAGE_MAP()

class CPlainView : public CView {
    // Lets the frame make the view from its runtime class, which is how Make hands it over in the
    // create context.
    DECLARE_DYNCREATE(CPlainView)
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

RECT ToolBarChildRect(const CWnd& parent, HWND child)
{
    // GetWindowRect answers in screen coordinates. They are turned into the parent's client
    // coordinates, so a bar at the frame's upper left corner reads 0,0 wherever the frame stands.
    // The child need not be a direct one: bars inside a rebar or a floating window are measured
    // against the frame in the same way.
    RECT r {};
    GetWindowRect(child, &r);
    parent.ScreenToClient(&r);
    return r;
}

class ToolBarTest : public ::testing::Test {
protected:
    // The application is initialised first because the toolbar resource is registered under its
    // instance handle. This runs before every test, so the same row is registered again each time.
    void SetUp() override
    {
        theToolApp.AfxWinInit("tools");
        // Static, like the arrays it points to, so the row and its pointers stay valid after SetUp
        // returns. IDR_MISSING is left out on purpose.
        static const ToolBarResource rows[] = { { IDR_MAINFRAME, kImage, kImage, kButtons,
            std::size(kButtons), ButtonImages().data() } };
        glimmora::afx::RegisterToolBarResources(theToolApp.m_hInstance, rows, std::size(rows));
    }
    // Frees the temporary CWnd objects that calls such as GetDlgItem hand out. Pointers to them
    // must not be kept from one test to the next.
    void TearDown() override { CWnd::DeleteTempMap(); }

    // Makes a visible frame of the given class with a CPlainView as its client, unless the class
    // builds its own client in OnCreateClient. The result is nullptr when Create fails, so callers
    // assert on it before touching any member.
    template <typename Frame> Frame* Make(const char* title, RECT at)
    {
        auto* frame = new Frame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
        if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr,
                0, &context))
            return nullptr;
        return frame;
    }
};

// Also covers what must survive: a text set on one button stays when another button's style
// changes, and a failed load leaves the old buttons in place.
TEST_F(ToolBarTest, ButtonsComeFromTheResourceAndKeepTheirStylesAndTexts)
{
    CToolFrame* frame = Make<CToolFrame>("Tools", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    CToolBar& bar = frame->m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), static_cast<int>(std::size(kButtons)));
    for (int i = 0; i < bar.GetCount(); ++i)
        EXPECT_EQ(bar.GetItemID(i), kButtons[i]);
    EXPECT_EQ(bar.CommandToIndex(ID_VIEW_SLIDES), 3);
    // An id that no button has gives -1, not an index that could be used by mistake.
    EXPECT_EQ(bar.CommandToIndex(0x9999), -1);
    EXPECT_EQ(bar.GetButtonStyle(2), static_cast<UINT>(TBBS_SEPARATOR));
    UINT id = 0, style = 0;
    int image = -1;
    bar.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(id, ID_VIEW_SLIDES);
    EXPECT_EQ(image, 2); // the separator takes no image
    EXPECT_EQ(style, static_cast<UINT>(TBBS_BUTTON));

    ASSERT_TRUE(bar.SetButtonText(0, "Open"));
    EXPECT_STREQ(bar.GetButtonText(0).GetString(), "Open");
    bar.SetButtonStyle(4, TBBS_CHECKBOX);
    EXPECT_STREQ(bar.GetButtonText(0).GetString(), "Open"); // kept through other changes
    EXPECT_EQ(bar.GetButtonStyle(4), static_cast<UINT>(TBBS_CHECKBOX));
    // The disabled state travels with the style here. It must show both in the control, through
    // TB_ISBUTTONENABLED, and in the style read back.
    bar.SetButtonStyle(1, TBBS_BUTTON | TBBS_DISABLED);
    EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, ID_FILE_SAVE, 0));
    EXPECT_EQ(bar.GetButtonStyle(1), static_cast<UINT>(TBBS_BUTTON | TBBS_DISABLED));
    EXPECT_FALSE(bar.LoadToolBar(IDR_MISSING));
    EXPECT_EQ(bar.GetCount(), static_cast<int>(std::size(kButtons))); // left as it was
    frame->DestroyWindow();
}

// The main window has to be set for this one, since the idle update starts from the application's
// main window.
TEST_F(ToolBarTest, ClicksDropDownsAndIdleUpdatesGoThroughTheFrame)
{
    CToolFrame* frame = Make<CToolFrame>("Tools", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    theToolApp.m_pMainWnd = frame;
    CToolBar& bar = frame->m_wndToolBar;
    // The style is changed before the rectangles are read, because the drop-down arrow is part of
    // the button and its place is counted from the button's right edge.
    bar.SetButtonStyle(4, TBBS_DROPDOWN);

    RECT open {}, zoom {};
    bar.GetItemRect(0, &open);
    bar.GetItemRect(4, &zoom);
    automation::ClickAt(bar.m_hWnd, (open.left + open.right) / 2, (open.top + open.bottom) / 2);
    // Runs what the click left in the queue, so the log is complete before the next step.
    glimmora::test::DispatchQueued();
    automation::ClickAt(bar.m_hWnd, zoom.right - 3, (zoom.top + zoom.bottom) / 2); // the arrow
    glimmora::test::DispatchQueued();
    EXPECT_EQ(
        frame->log, (std::vector<std::string> { "open", "drop " + std::to_string(ID_VIEW_ZOOM) }));

    // Both fields change together and one OnIdle carries them to the bar: Slides becomes disabled
    // and Zoom checked, even though Zoom is a drop-down button at this point.
    frame->slidesEnabled = false;
    frame->zoomOn = true;
    theToolApp.OnIdle(0);
    EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, ID_VIEW_SLIDES, 0));
    EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONCHECKED, ID_VIEW_ZOOM, 0));
    // Save has no handler: nobody would run it, so it is disabled.
    EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, ID_FILE_SAVE, 0));
    RECT slides {};
    bar.GetItemRect(3, &slides);
    automation::ClickAt(
        bar.m_hWnd, (slides.left + slides.right) / 2, (slides.top + slides.bottom) / 2);
    glimmora::test::DispatchQueued();
    // Still the two entries from the clicks above. A third would be "slides", from the disabled
    // button.
    EXPECT_EQ(frame->log.size(), 2u); // a disabled button does nothing
    // Clear the pointer before the frame goes: the application object outlives it and must not
    // point at a destroyed window.
    theToolApp.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

// A window that is no frame, with a bar of its own: it answers its commands' updates itself
// and brings them to its bar when the idle update reaches it.
class CCommandPopup : public CWnd {
public:
    CToolBar m_bar;
    BOOL zoomOn = FALSE;
    BOOL slidesEnabled = TRUE;
    int idles = 0;

    // Answers only real update requests, those that bring a CCmdUI and no handler info; with
    // handler info the caller merely asks who would handle the command. TRUE means answered.
    // Everything else goes to the base class, so Save stays without an answer, which the test
    // below depends on.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override
    {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra && !pHandlerInfo) {
            auto* update = static_cast<CCmdUI*>(pExtra);
            if (nID == ID_VIEW_ZOOM) {
                update->SetCheck(zoomOn ? 1 : 0);
                return TRUE;
            }
            if (nID == ID_VIEW_SLIDES) {
                update->Enable(slidesEnabled);
                return TRUE;
            }
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    // A plain window has no frame code to pass the idle update to its bar, so it does that here.
    // The FALSE tells UpdateButtons not to disable buttons whose command nobody answers, unlike
    // the frame's own bar, where Save goes grey. idles counts the updates that arrive, so a test
    // can tell a skipped window from an unchanged one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_IDLEUPDATECMDUI) {
            ++idles;
            m_bar.UpdateButtons(this, FALSE);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ToolBarTest, TheIdleUpdateReachesTheBarOfAWindowBesideTheMainOne)
{
    CToolFrame* frame = Make<CToolFrame>("Tools", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    theToolApp.m_pMainWnd = frame;
    // Lives on the stack, so its window must be destroyed before the test returns.
    CCommandPopup popup;
    // It has no owner and stands at x = 600, clear of the frame that ends at 500. The idle update
    // therefore cannot reach it as a child of the main window.
    ASSERT_TRUE(popup.CreateEx(0, AfxRegisterWndClass(0), "Buttons", WS_POPUP | WS_VISIBLE, 600, 0,
        300, 60, nullptr, nullptr));
    ASSERT_TRUE(popup.m_bar.CreateEx(&popup));
    // The buttons are set from ids alone, without the resource. The separator is still in the
    // list, so Zoom's index is looked up by command on the next line.
    ASSERT_TRUE(popup.m_bar.SetButtons(kButtons, static_cast<int>(std::size(kButtons))));
    popup.m_bar.SetButtonStyle(popup.m_bar.CommandToIndex(ID_VIEW_ZOOM), TBBS_CHECKBOX);
    popup.zoomOn = TRUE;
    popup.slidesEnabled = FALSE;
    theToolApp.OnIdle(0);
    EXPECT_EQ(popup.idles, 1);
    EXPECT_TRUE(popup.m_bar.SendMessage(TB_ISBUTTONCHECKED, ID_VIEW_ZOOM, 0));
    EXPECT_FALSE(popup.m_bar.SendMessage(TB_ISBUTTONENABLED, ID_VIEW_SLIDES, 0));
    // Nobody answers Save here, and the window does not disable what nobody answers.
    EXPECT_TRUE(popup.m_bar.SendMessage(TB_ISBUTTONENABLED, ID_FILE_SAVE, 0));
    // The main frame's own bar went on as before.
    EXPECT_TRUE(frame->m_wndToolBar.SendMessage(TB_ISBUTTONENABLED, ID_VIEW_SLIDES, 0));
    // Hidden, the window is left alone.
    popup.ShowWindow(SW_HIDE);
    // The field changes while the window is hidden. If the update still came, the count would rise
    // to 2 and the button would lose its check.
    popup.zoomOn = FALSE;
    theToolApp.OnIdle(0);
    EXPECT_EQ(popup.idles, 1);
    EXPECT_TRUE(popup.m_bar.SendMessage(TB_ISBUTTONCHECKED, ID_VIEW_ZOOM, 0));
    popup.DestroyWindow();
    theToolApp.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

// Docking needs the side to be allowed twice, by the bar and by the frame. The test opens the two
// permissions one after the other and measures both bar and view, since whatever the bar gives up
// the view must take.
TEST_F(ToolBarTest, TheBarTakesItsEdgeAndDocksWhereBothAllow)
{
    CToolFrame* frame = Make<CToolFrame>("Tools", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    CToolBar& bar = frame->m_wndToolBar;
    HWND view = GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST);
    RECT client {};
    frame->GetClientRect(&client);
    RECT top = ToolBarChildRect(*frame, bar.m_hWnd);
    EXPECT_EQ(top.left, 0);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.right, client.right);
    EXPECT_GT(top.bottom, kImage);
    EXPECT_EQ(ToolBarChildRect(*frame, view).top, top.bottom);

    // The frame allows no side yet: docking leaves the bar where it is.
    bar.EnableDocking(CBRS_ALIGN_ANY);
    // The bar accepts every side by now but the frame has not been asked yet, so the bar must
    // still span the full width at the top.
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(ToolBarChildRect(*frame, bar.m_hWnd).right, client.right);

    // Right and bottom are left out, which makes the later attempt to dock on the right fail and
    // leave the bar in its left column.
    frame->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    RECT left = ToolBarChildRect(*frame, bar.m_hWnd);
    RECT pane = ToolBarChildRect(*frame, view);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.top, 0);
    // The limit is 69 pixels. A row of five buttons would be wider, so this tells a column from a
    // row that was merely moved.
    EXPECT_LT(left.right - left.left, 3 * (kImage + 7)); // one button across
    EXPECT_EQ(pane.left, left.right);
    EXPECT_EQ(pane.top, 0);
    RECT first {}, last {};
    bar.GetItemRect(0, &first);
    bar.GetItemRect(4, &last);
    EXPECT_GT(last.top, first.bottom - 1); // the buttons stand in a column

    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT); // the frame refuses the right
    EXPECT_EQ(ToolBarChildRect(*frame, bar.m_hWnd).left, 0);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(ToolBarChildRect(*frame, bar.m_hWnd).right, client.right);
    // Only the last button is read again. first is still the rectangle from the column, so this
    // check also needs the first button's top to be the same in both shapes.
    bar.GetItemRect(4, &last);
    EXPECT_EQ(last.top, first.top); // back in a row
    frame->DestroyWindow();
}

// Takes the handlers, fields and log of CToolFrame but shows its buttons in a rebar band. Its
// message map chains to CToolFrame's, so the commands still find OnOpen and the update handlers.
class CReBarFrame : public CToolFrame {
public:
    CReBar m_wndReBar;
    CToolBar m_wndBandBar;
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // Calls CFrameWnd's version and skips CToolFrame's, so m_wndToolBar and m_wndStatusBar are
        // never created in this frame. Only the rebar takes space from the view.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // Order matters: the tool bar is made as a child of the frame and loaded with its buttons,
        // and AddBar comes last and makes the rebar its parent. Its id 0x8401 differs from the
        // default toolbar id.
        if (!m_wndReBar.Create(this)
            || !m_wndBandBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, RECT {}, 0x8401)
            || !m_wndBandBar.LoadToolBar(IDR_MAINFRAME)
            || !m_wndReBar.AddBar(&m_wndBandBar, "Tools"))
            return -1;
        RecalcLayout();
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReBarFrame, CToolFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(ToolBarTest, ReBarHoldsAToolBarWhoseButtonsStillReachTheFrame)
{
    CReBarFrame* frame = Make<CReBarFrame>("Bands", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    theToolApp.m_pMainWnd = frame;
    CReBar& rebar = frame->m_wndReBar;
    ASSERT_EQ(rebar.GetBandCount(), 1);
    EXPECT_EQ(GetParent(frame->m_wndBandBar.m_hWnd), rebar.m_hWnd);
    char text[16] {};
    // The caller says which parts it wants in fMask and lends the buffer for the text. cch is its
    // size, 16, which is enough for "Tools" and the closing zero.
    REBARBANDINFO info {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_TEXT | RBBIM_CHILDSIZE;
    info.lpText = text;
    info.cch = sizeof text;
    ASSERT_TRUE(rebar.GetBandInfo(0, &info));
    EXPECT_STREQ(text, "Tools");
    EXPECT_GE(info.cyMinChild, static_cast<UINT>(kImage + 7));

    RECT client {};
    frame->GetClientRect(&client);
    RECT bar = ToolBarChildRect(*frame, rebar.m_hWnd);
    HWND view = GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.right, client.right);
    // The height on screen must equal the height the rebar reports to the layout, otherwise the
    // view would overlap the bands or leave a gap.
    EXPECT_EQ(bar.bottom - bar.top, rebar.CalcFixedLayout(FALSE, TRUE).cy);
    EXPECT_GE(ToolBarChildRect(*frame, view).top,
        bar.bottom); // below the bands (and the frame's own bar)

    // The button's parent is the rebar, but its state and its clicks are still settled by the
    // frame's handlers.
    frame->slidesEnabled = false;
    theToolApp.OnIdle(0);
    EXPECT_FALSE(frame->m_wndBandBar.SendMessage(TB_ISBUTTONENABLED, ID_VIEW_SLIDES, 0));
    RECT open {};
    frame->m_wndBandBar.GetItemRect(0, &open);
    frame->log.clear();
    automation::ClickAt(
        frame->m_wndBandBar.m_hWnd, (open.left + open.right) / 2, (open.top + open.bottom) / 2);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(frame->log, (std::vector<std::string> { "open" }));
    theToolApp.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

// Turns a dock state into bytes, both to load it again later and to compare two states as a whole.
std::string Store(CDockState& state)
{
    CMemFile file;
    {
        // The archive buffers what it writes. It is closed inside its own block, so everything is
        // in the file before the length is taken.
        CArchive ar(&file, CArchive::store);
        state.Serialize(ar);
        ar.Close();
    }
    const auto n = static_cast<UINT>(file.GetLength());
    std::string bytes(n, '\0');
    // After writing, the file position is at the end; without going back the read would get
    // nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), n);
    return bytes;
}

// Loads bytes into state; the archive exception's cause, or -1 when none.
int Load(const std::string& bytes, CDockState& state)
{
    // The file reads straight from the caller's string, which must stay alive during the call. The
    // constructor wants a pointer it could write through, hence the cast, but the archive is
    // opened for loading.
    CMemFile file(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        state.Serialize(ar);
    } catch (CArchiveException* e) {
        // The exception is thrown as a pointer and Delete frees it, so the cause is copied out
        // first.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Goes through the whole life of a dock state: taken from a frame, stored, loaded, given back
// after the bars have moved, and refused when the bytes are damaged.
TEST_F(ToolBarTest, DockStateIsTakenStoredAndGivenBack)
{
    CToolFrame* frame = Make<CToolFrame>("Tools", RECT { 0, 0, 500, 300 });
    ASSERT_NE(frame, nullptr);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Two changes from the starting layout, a column on the left and a hidden status bar, so the
    // state has something to record that a new frame would not show.
    frame->DockControlBar(&frame->m_wndToolBar, AFX_IDW_DOCKBAR_LEFT);
    frame->m_wndStatusBar.ShowWindow(SW_HIDE);
    frame->RecalcLayout();

    CDockState taken;
    frame->GetDockState(taken);
    // One entry per bar, hidden ones included. The entries are then found by bar id, so the test
    // does not depend on their order.
    ASSERT_EQ(taken.m_arrBarInfo.size(), 2u);
    const CControlBarInfo* tools = nullptr;
    const CControlBarInfo* status = nullptr;
    for (const CControlBarInfo& info : taken.m_arrBarInfo) {
        if (info.m_nBarID == AFX_IDW_TOOLBAR)
            tools = &info;
        if (info.m_nBarID == AFX_IDW_STATUS_BAR)
            status = &info;
    }
    ASSERT_TRUE(tools && status);
    EXPECT_EQ(tools->m_uMRUDockID, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(tools->m_bVisible);
    EXPECT_FALSE(tools->m_bHorz);
    EXPECT_EQ(status->m_uMRUDockID, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_FALSE(status->m_bVisible);

    // Through the archive and back: the same state.
    const std::string bytes = Store(taken);
    CDockState loaded;
    ASSERT_EQ(Load(bytes, loaded), -1);
    // Asserted before the loop, which uses the same index in both lists.
    ASSERT_EQ(loaded.m_arrBarInfo.size(), taken.m_arrBarInfo.size());
    for (size_t i = 0; i < loaded.m_arrBarInfo.size(); ++i) {
        const CControlBarInfo& a = loaded.m_arrBarInfo[i];
        const CControlBarInfo& b = taken.m_arrBarInfo[i];
        EXPECT_EQ(a.m_nBarID, b.m_nBarID);
        EXPECT_EQ(a.m_bVisible, b.m_bVisible);
        EXPECT_EQ(a.m_uMRUDockID, b.m_uMRUDockID);
        EXPECT_EQ(a.m_pointPos.x, b.m_pointPos.x);
        EXPECT_EQ(a.m_pointPos.y, b.m_pointPos.y);
    }

    // The bars moved since; the state puts them back.
    frame->DockControlBar(&frame->m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    frame->m_wndStatusBar.ShowWindow(SW_SHOW);
    frame->SetDockState(loaded);
    RECT client {};
    frame->GetClientRect(&client);
    RECT bar = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
    EXPECT_EQ(bar.left, 0);
    // A bar docked at the top reaches client.right, so staying under half of it shows that the
    // column is back.
    EXPECT_LT(bar.right, client.right / 2);
    EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());

    // Damaged archives: another version, too many bars, cut short. Nothing is taken.
    std::string version = bytes;
    version[0] = 2;
    std::string many = bytes;
    many[4] = static_cast<char>(0xFF);
    many[5] = static_cast<char>(0xFF);
    const std::string cut = bytes.substr(0, bytes.size() - 3);
    struct Case {
        const std::string* bytes;
        int cause;
    };
    for (Case c : { Case { &version, CArchiveException::badSchema },
             Case { &many, CArchiveException::badSchema },
             Case { &cut, CArchiveException::endOfFile } }) {
        // Starts with the two good entries, so a load that empties or half fills the list before
        // failing is noticed by the count.
        CDockState kept;
        kept.m_arrBarInfo = loaded.m_arrBarInfo;
        EXPECT_EQ(Load(*c.bytes, kept), c.cause);
        EXPECT_EQ(kept.m_arrBarInfo.size(), loaded.m_arrBarInfo.size());
    }
    frame->DestroyWindow();
}

// ---- rows, floating and hiding ----------------------------------------------------------------

constexpr UINT kSecondBarId = 0xE806;

// A frame with two tool bars and a status bar, the way an application frame docks them: the
// second bar on the first one's row, to its right.
class CTwoBarFrame : public CToolFrame {
public:
    CToolBar m_wndSecond;
    // Builds on CToolFrame's version, which makes the first bar and the status bar, then adds and
    // docks the second.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CToolFrame::OnCreate(lpcs) == -1)
            return -1;
        if (!m_wndSecond.CreateEx(
                this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, RECT {}, kSecondBarId)
            || !m_wndSecond.LoadToolBar(IDR_MAINFRAME))
            return -1;
        m_wndSecond.SetWindowText("Second");
        EnableDocking(CBRS_ALIGN_ANY);
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        m_wndSecond.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        // Docking alone does not promise that the bar's window has moved yet. The layout runs now
        // so that the rectangle read next is the bar's real place.
        RecalcLayout();
        RECT beside {};
        m_wndToolBar.GetWindowRect(&beside);
        ::OffsetRect(&beside, 1, 0);
        // The rectangle is the first bar's own, shifted one pixel to the right. It overlaps that
        // bar's row, which selects the row, and lies slightly after it, which selects the order.
        // The layout then places the second bar exactly at the first one's right edge, not one
        // pixel along.
        DockControlBar(&m_wndSecond, AFX_IDW_DOCKBAR_TOP, &beside);
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTwoBarFrame, CToolFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(ToolBarTest, BarsShareARowFloatHideAndComeBackAfterARestart)
{
    CTwoBarFrame* frame = Make<CTwoBarFrame>("Rows", RECT { 40, 40, 640, 400 });
    ASSERT_NE(frame, nullptr);
    theToolApp.m_pMainWnd = frame;
    RECT first = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
    RECT second = ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd);
    EXPECT_EQ(second.top, first.top) << "one row";
    EXPECT_EQ(second.left, first.right) << "the second to the right of the first";
    EXPECT_LT(first.right, 300) << "the first keeps its own length";
    const RECT view = ToolBarChildRect(*frame, frame->GetDlgItem(AFX_IDW_PANE_FIRST)->m_hWnd);
    EXPECT_EQ(view.top, first.bottom) << "the row takes one bar's height";

    // Hiding the first moves the second to the row's start.
    frame->ShowControlBar(&frame->m_wndToolBar, FALSE, FALSE);
    EXPECT_EQ(ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd).left, 0);
    frame->ShowControlBar(&frame->m_wndToolBar, TRUE, FALSE);
    EXPECT_EQ(ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd).left, first.right);

    // Floating: a window of its own, the frame's space given back, clicks still reach the frame.
    frame->FloatControlBar(&frame->m_wndSecond, POINT { 300, 200 });
    ASSERT_TRUE(frame->m_wndSecond.IsFloating());
    CWnd* mini = frame->m_wndSecond.GetFloatingFrame();
    ASSERT_NE(mini, nullptr);
    // The handle is kept apart from the CWnd pointer. Docking the bar later destroys this window,
    // and IsWindow can still be asked about the handle while the pointer must not be used any
    // more.
    const HWND miniWindow = mini->m_hWnd;
    EXPECT_EQ(frame->GetControlBar(kSecondBarId), &frame->m_wndSecond);
    EXPECT_EQ(frame->m_wndSecond.GetDockingFrame(), frame);
    RECT floatRect {};
    mini->GetWindowRect(&floatRect);
    EXPECT_EQ(floatRect.left, 300);
    EXPECT_EQ(floatRect.top, 200);
    // The sum comes to second.right: the last bar on a row is stretched to the row's end, so once
    // alone the first reaches as far as the second did.
    EXPECT_EQ(ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd).right,
        first.right + (second.right - first.right))
        << "the first bar has its row to itself again";
    RECT open {};
    frame->m_wndSecond.GetItemRect(0, &open);
    frame->log.clear();
    // Taken just before the click, to compare with afterwards. Clicking a floating bar must not
    // take the activation away from the window the user works in.
    const HWND activeBefore = GetActiveWindow();
    automation::ClickAt(
        frame->m_wndSecond.m_hWnd, (open.left + open.right) / 2, (open.top + open.bottom) / 2);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(frame->log, (std::vector<std::string> { "open" }));
    // The press leaves the activation where it was: the bar's window never takes it.
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    EXPECT_NE(GetActiveWindow(), miniWindow);
    // Idle updates reach the floating bar through its frame.
    frame->slidesEnabled = false;
    theToolApp.OnIdle(0);
    EXPECT_FALSE(frame->m_wndSecond.SendMessage(TB_ISBUTTONENABLED, ID_VIEW_SLIDES, 0));
    frame->slidesEnabled = true;

    // Closing its window hides the bar; showing it brings both back.
    mini->SendMessage(WM_CLOSE);
    EXPECT_FALSE(frame->m_wndSecond.IsWindowVisible());
    EXPECT_FALSE(mini->IsWindowVisible());
    frame->ShowControlBar(&frame->m_wndSecond, TRUE, FALSE);
    EXPECT_TRUE(mini->IsWindowVisible());

    // The state of a floating second bar, a hidden status bar and the first docked at the top.
    frame->m_wndStatusBar.ShowWindow(SW_HIDE);
    CDockState floating;
    frame->GetDockState(floating);
    const std::string floatingBytes = Store(floating);
    // And of both docked on one row at the bottom.
    frame->DockControlBar(&frame->m_wndToolBar, AFX_IDW_DOCKBAR_BOTTOM);
    // Same steps as in CTwoBarFrame::OnCreate: lay out, read the first bar's place, shift it by
    // one pixel and dock the second bar on that row.
    frame->RecalcLayout();
    RECT under {};
    frame->m_wndToolBar.GetWindowRect(&under);
    ::OffsetRect(&under, 1, 0);
    frame->DockControlBar(&frame->m_wndSecond, AFX_IDW_DOCKBAR_BOTTOM, &under);
    EXPECT_FALSE(frame->m_wndSecond.IsFloating());
    EXPECT_FALSE(::IsWindow(miniWindow)) << "its window went";
    // Shown again before the second state is taken, so the two states differ in the status bar as
    // well as in where the bars are.
    frame->ShowControlBar(&frame->m_wndStatusBar, TRUE, FALSE);
    CDockState bottom;
    frame->GetDockState(bottom);
    const std::string bottomBytes = Store(bottom);
    theToolApp.m_pMainWnd = nullptr;
    frame->DestroyWindow();

    // A restart: a new frame given each stored state.
    struct Case {
        const std::string* bytes;
        bool floats;
    };
    // The new frame starts with both bars on the top row, so neither state matches what is already
    // there. The frame is not made the main window, as no idle update is needed here.
    for (Case c : { Case { &floatingBytes, true }, Case { &bottomBytes, false } }) {
        CTwoBarFrame* again = Make<CTwoBarFrame>("Rows again", RECT { 40, 40, 640, 400 });
        ASSERT_NE(again, nullptr);
        CDockState state;
        ASSERT_EQ(Load(*c.bytes, state), -1);
        again->SetDockState(state);
        EXPECT_EQ(again->m_wndSecond.IsFloating(), c.floats);
        RECT client {};
        again->GetClientRect(&client);
        const RECT one = ToolBarChildRect(*again, again->m_wndToolBar.m_hWnd);
        if (c.floats) {
            RECT place {};
            again->m_wndSecond.GetFloatingFrame()->GetWindowRect(&place);
            EXPECT_EQ(place.left, 300);
            EXPECT_EQ(place.top, 200);
            EXPECT_TRUE(again->m_wndSecond.IsWindowVisible());
            EXPECT_FALSE(again->m_wndStatusBar.IsWindowVisible());
            EXPECT_EQ(one.top, 0);
        } else {
            // Bars docked at the bottom stack above the status bar: the row ends where the status
            // bar begins, and the status bar ends at the client's edge.
            const RECT two = ToolBarChildRect(*again, again->m_wndSecond.m_hWnd);
            const RECT status = ToolBarChildRect(*again, again->m_wndStatusBar.m_hWnd);
            EXPECT_EQ(two.top, one.top) << "one row at the bottom";
            EXPECT_EQ(two.left, one.right);
            EXPECT_EQ(status.bottom, client.bottom) << "the status bar stays lowest";
            EXPECT_EQ(one.bottom, status.top);
        }
        again->DestroyWindow();
    }
}

// ---- moving bars with the mouse ----------------------------------------------------------------

// Two bars with grippers on one row at the top, as the application's frames dock theirs.
class CGripFrame : public CTwoBarFrame {
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The bars are already docked at this point. The gripper is added to the style docking
        // gave them, so their side is kept, and it takes room inside the bar, which is why the
        // layout runs again below.
        if (CTwoBarFrame::OnCreate(lpcs) == -1)
            return -1;
        for (CToolBar* bar : { &m_wndToolBar, &m_wndSecond }) {
            bar->SetBarStyle(bar->GetBarStyle() | CBRS_GRIPPER);
            bar->SetWindowText(bar == &m_wndToolBar ? "Tools" : "Second");
        }
        RecalcLayout();
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CGripFrame, CTwoBarFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A press on the gripper of a docked bar (or the caption of the window a floating one is in)
// that moves through screen points and then lets go, or is cancelled with Escape. The moves
// are queued before the press: the drag reads them as the mouse's.
void DragBar(
    CControlBar& bar, const std::vector<POINT>& path, bool cancel = false, HWND probe = nullptr)
{
    // A docked bar is dragged by its own window, a floating one by the window around it. The
    // choice is made before the drag, which may change it.
    const HWND pressed = bar.IsFloating() ? bar.GetFloatingFrame()->m_hWnd : bar.m_hWnd;
    const POINT from { 3, 4 }; // on the gripper in a row or a column, on the caption
    POINT last = from;
    for (POINT p : path) {
        // The path is in screen points but a mouse message carries client coordinates of the
        // window it goes to. The whole path is converted while that window still stands at its
        // starting place. With an empty path, last stays at the pressed point, which makes a plain
        // click.
        ScreenToClient(pressed, &p);
        PostMessage(pressed, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        last = p;
    }
    // Queued behind the moves and ahead of the release, so the probe runs while the outline stands
    // at the last point of the path.
    if (probe)
        PostMessage(probe, WM_APP, 0, 0);
    if (cancel)
        PostMessage(pressed, WM_KEYDOWN, VK_ESCAPE, 0);
    else
        PostMessage(pressed, WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
    // Sent, not posted: the call runs the whole drag, which takes the queued messages, and returns
    // when it is over. If no drag starts, the messages are still waiting and the next line clears
    // them.
    SendMessage(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    glimmora::test::DispatchQueued();
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

// The client area in screen coordinates, the kind DragBar's path is given in.
RECT ScreenClient(const CWnd& frame)
{
    RECT client {};
    frame.GetClientRect(&client);
    frame.ClientToScreen(&client);
    return client;
}

DWORD SideOf(const CControlBar& bar)
{
    // Exactly one side bit for a docked bar; 0 for a floating one, which is how the cases below
    // mark it.
    return bar.GetBarStyle() & CBRS_ALIGN_ANY;
}

TEST_F(ToolBarTest, AGripperDraggedDocksTheBarOnAnAllowedSideOrFloatsIt)
{
    CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
    ASSERT_NE(frame, nullptr);
    CToolBar& bar = frame->m_wndToolBar;
    const RECT c = ScreenClient(*frame);
    const LONG midX = (c.left + c.right) / 2;
    const LONG midY = (c.top + c.bottom) / 2;
    struct Case {
        const char* name;
        POINT to; // where the pointer lets go
        DWORD side; // 0: floating
    };
    // The cases run on one frame and build on each other: each drag starts where the one before
    // left the bar. So "top" starts from the bottom, and the last case starts from a floating
    // window and leaves the bar in the left column for the checks after the loop.
    const Case cases[] = {
        { "left", { c.left + 4, midY }, CBRS_ALIGN_LEFT },
        { "right", { c.right - 4, midY }, CBRS_ALIGN_RIGHT },
        { "bottom", { midX, c.bottom - 4 }, CBRS_ALIGN_BOTTOM },
        { "top, from the bottom", { midX - 100, c.top + 4 }, CBRS_ALIGN_TOP },
        { "the middle", { midX, midY }, 0 },
        { "left again, from floating", { c.left + 4, midY }, CBRS_ALIGN_LEFT },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Two moves per drag, the first 30 pixels off in both directions. Only the point where the
        // pointer lets go may decide the outcome.
        DragBar(bar, { POINT { k.to.x + 30, k.to.y + 30 }, k.to });
        EXPECT_EQ(bar.IsFloating(), k.side == 0);
        EXPECT_EQ(SideOf(bar), k.side);
        RECT client {};
        frame->GetClientRect(&client);
        const RECT r = ToolBarChildRect(*frame, bar.m_hWnd);
        const RECT view = ToolBarChildRect(*frame, frame->GetDlgItem(AFX_IDW_PANE_FIRST)->m_hWnd);
        const RECT status = ToolBarChildRect(*frame, frame->m_wndStatusBar.m_hWnd);
        switch (k.side) {
        case CBRS_ALIGN_LEFT:
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(view.left, r.right) << "the frame laid itself out again";
            EXPECT_LT(r.right - r.left, 3 * (kImage + 7)) << "one button across";
            break;
        case CBRS_ALIGN_RIGHT:
            EXPECT_EQ(r.right, client.right);
            EXPECT_EQ(view.right, r.left);
            break;
        case CBRS_ALIGN_BOTTOM:
            EXPECT_EQ(r.bottom, status.top) << "above the status bar";
            EXPECT_EQ(view.bottom, r.top);
            break;
        case CBRS_ALIGN_TOP: {
            EXPECT_EQ(r.top, 0);
            // The second bar has had the top row to itself since the first case, so the returning
            // bar lands after it, the reverse of the order the frame started with.
            const RECT second = ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd);
            EXPECT_EQ(second.top, r.top) << "dropped over the second bar: on its row";
            EXPECT_EQ(r.left, second.right) << "after it";
            break;
        }
        default: {
            // The window of its own stands where the outline was: held where it was pressed.
            RECT place {};
            bar.GetFloatingFrame()->GetWindowRect(&place);
            EXPECT_LE(place.left, k.to.x);
            EXPECT_LE(place.top, k.to.y);
            EXPECT_GT(place.right, k.to.x);
            EXPECT_GT(place.bottom, k.to.y);
            EXPECT_EQ(view.top, ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd).bottom)
                << "the row is the second bar's alone";
            break;
        }
        }
    }
    // Buttons in a column on the left, with the gripper above them.
    RECT first {}, second {};
    bar.GetItemRect(0, &first);
    bar.GetItemRect(1, &second);
    EXPECT_EQ(second.left, first.left);
    EXPECT_GE(second.top, first.bottom);
    EXPECT_GE(first.top, CToolBar::kGripperRoom);
    // Index 2 is the separator. In a column it must lie flat, wider than high, and the next button
    // starts where it ends.
    RECT gap {};
    bar.GetItemRect(2, &gap);
    EXPECT_GT(gap.right - gap.left, gap.bottom - gap.top) << "the gap lies across the column";
    RECT after {};
    bar.GetItemRect(3, &after);
    EXPECT_EQ(after.top, gap.bottom);
    // The gripper ends before the first button: a point at y = 2 is on it, while one 2 pixels into
    // the button is not and must not start a drag.
    EXPECT_TRUE(bar.OnGripper(POINT { 10, 2 }));
    EXPECT_FALSE(bar.OnGripper(POINT { 10, first.top + 2 }));
    frame->DestroyWindow();
}

// A window that, when it hears WM_APP in the middle of a drag, takes down the box the outline's
// visible strips make.
RECT g_outline {};
LRESULT CALLBACK OutlineProbe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProc(hwnd, message, wParam, lParam);
    g_outline = RECT {};
    // Walks the top-level windows of this class, each search going on from the last one found.
    // UnionRect ignores an empty rectangle, so starting from zeros gives exactly the box around
    // the visible strips.
    for (HWND strip = FindWindowEx(nullptr, nullptr, "AfxDockOutline", nullptr); strip;
         strip = FindWindowEx(nullptr, strip, "AfxDockOutline", nullptr)) {
        RECT r {};
        if (IsWindowVisible(strip) && GetWindowRect(strip, &r))
            UnionRect(&g_outline, &g_outline, &r);
    }
    return 0;
}

TEST_F(ToolBarTest, TheOutlineShowsTheDockedShapeNearASideAndTheWindowElsewhere)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = OutlineProbe;
    wc.lpszClassName = "ToolBarOutlineProbe";
    RegisterClass(&wc);
    // Never shown; it exists to receive the message in the middle of a drag.
    HWND probe = CreateWindowEx(
        0, "ToolBarOutlineProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
    ASSERT_NE(frame, nullptr);
    const RECT c = ScreenClient(*frame);
    const POINT left { c.left + 4, c.top + 150 };
    DragBar(frame->m_wndToolBar, { POINT { c.left + 40, c.top + 150 }, left }, false, probe);
    EXPECT_TRUE(PtInRect(&g_outline, left)) << RectText(g_outline);
    EXPECT_GT(g_outline.bottom - g_outline.top, g_outline.right - g_outline.left) << "a column";
    // After the drop the bar itself tells what the outline should have been. The width and the
    // left edge must agree; its length along the side is not compared.
    RECT column {};
    frame->m_wndToolBar.GetWindowRect(&column);
    EXPECT_EQ(g_outline.right - g_outline.left, column.right - column.left);
    EXPECT_EQ(g_outline.left, column.left) << "along the side";

    const POINT middle { (c.left + c.right) / 2, (c.top + c.bottom) / 2 };
    DragBar(frame->m_wndToolBar, { POINT { middle.x + 30, middle.y }, middle }, false, probe);
    ASSERT_TRUE(frame->m_wndToolBar.IsFloating());
    RECT window {};
    frame->m_wndToolBar.GetFloatingFrame()->GetWindowRect(&window);
    // For a floating bar the whole rectangle must match, not only the size.
    EXPECT_EQ(RectText(g_outline), RectText(window)) << "the window stands where the outline was";
    EXPECT_EQ(FindWindow("AfxDockOutline", nullptr), nullptr) << "the outline went";
    frame->DestroyWindow();
    DestroyWindow(probe);
}

TEST_F(ToolBarTest, SidesTheBarOrTheFrameRefuseFloatTheBarInstead)
{
    struct Case {
        const char* name;
        DWORD frameSides;
        DWORD barSides;
    };
    // The pointer lets go near the left side in both cases, and once the frame and once the bar
    // does not allow it. One refusal is enough to make the bar float.
    const Case cases[] = {
        { "the frame refuses the left", CBRS_ALIGN_TOP | CBRS_ALIGN_RIGHT, CBRS_ALIGN_ANY },
        { "the bar refuses the left", CBRS_ALIGN_ANY, CBRS_ALIGN_TOP },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
        ASSERT_NE(frame, nullptr);
        // Replaces the permission for all sides that the frame's own OnCreate gave, which is why
        // this comes after Make.
        frame->EnableDocking(k.frameSides);
        frame->m_wndToolBar.EnableDocking(k.barSides);
        const RECT c = ScreenClient(*frame);
        DragBar(frame->m_wndToolBar,
            { POINT { c.left + 40, c.top + 150 }, POINT { c.left + 4, c.top + 150 } });
        EXPECT_TRUE(frame->m_wndToolBar.IsFloating());
        EXPECT_EQ(SideOf(frame->m_wndToolBar), 0u);
        frame->DestroyWindow();
    }

    // A bar whose sides were never enabled does not move at all.
    CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
    ASSERT_NE(frame, nullptr);
    // No side at all is different from a refused side: the bar cannot float either. The drag goes
    // to the middle of the frame, where a bar with sides enabled would have become a window.
    frame->m_wndToolBar.EnableDocking(0);
    const RECT before = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
    const RECT c = ScreenClient(*frame);
    DragBar(frame->m_wndToolBar, { POINT { (c.left + c.right) / 2, (c.top + c.bottom) / 2 } });
    EXPECT_FALSE(frame->m_wndToolBar.IsFloating());
    const RECT after = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
    EXPECT_TRUE(EqualRect(&before, &after));
    frame->DestroyWindow();
}

TEST_F(ToolBarTest, EscapeOrASmallMoveLeavesTheBarsWhereTheyWere)
{
    CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
    ASSERT_NE(frame, nullptr);
    CDockState before;
    frame->GetDockState(before);
    const RECT c = ScreenClient(*frame);
    // Takes a new state and compares the stored bytes, so a change in any stored value of a bar is
    // noticed, not just a change of side.
    auto same = [&] {
        CDockState now;
        frame->GetDockState(now);
        return Store(now) == Store(before);
    };
    // To the left side, then Escape.
    DragBar(frame->m_wndToolBar,
        { POINT { c.left + 40, c.top + 150 }, POINT { c.left + 4, c.top + 150 } }, true);
    EXPECT_TRUE(same());
    // A cancelled drag must also give the mouse back, or later clicks would go to the bar.
    EXPECT_EQ(GetCapture(), nullptr);
    // A press let go where it was, and a jitter smaller than a drag.
    RECT grip {};
    // The press is at 3,4 inside the bar. A move to 4,5 is one pixel each way and too small to be
    // a drag, while the move to 20,5 further down is a real one that ends over the bar itself.
    frame->m_wndToolBar.GetWindowRect(&grip);
    DragBar(frame->m_wndToolBar, {});
    DragBar(frame->m_wndToolBar, { POINT { grip.left + 4, grip.top + 5 } });
    EXPECT_TRUE(same());
    // Let go over itself: it stays on its row.
    DragBar(frame->m_wndToolBar, { POINT { grip.left + 20, grip.top + 5 } });
    EXPECT_TRUE(same());
    // A floating bar's drag cancelled: its window stays where it was.
    frame->FloatControlBar(&frame->m_wndSecond, POINT { 300, 260 });
    // A new state to compare with, because floating the second bar has made the first one out of
    // date.
    CDockState floating;
    frame->GetDockState(floating);
    DragBar(frame->m_wndSecond, { POINT { c.left + 4, c.top + 150 } }, true);
    CDockState now;
    frame->GetDockState(now);
    EXPECT_EQ(Store(now), Store(floating));
    EXPECT_TRUE(frame->m_wndSecond.IsFloating());
    frame->DestroyWindow();
}

TEST_F(ToolBarTest, DoubleClicksFloatADockedBarAndDockItBackWhereItWas)
{
    CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        CToolBar* bar;
    };
    // Done for the first and for the second bar on the row, because returning to the old place
    // means the right order as well as the right side. The neighbour and the view are measured
    // too, since both move when a bar leaves.
    for (Case k : { Case { "first on its row", &frame->m_wndToolBar },
             Case { "second on its row", &frame->m_wndSecond } }) {
        SCOPED_TRACE(k.name);
        const RECT one = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
        const RECT two = ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd);
        const HWND viewWindow = frame->GetDlgItem(AFX_IDW_PANE_FIRST)->m_hWnd;
        const RECT view = ToolBarChildRect(*frame, viewWindow);
        k.bar->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
        ASSERT_TRUE(k.bar->IsFloating());
        // Only the handle is kept, as the window is destroyed when the bar docks.
        HWND mini = k.bar->GetFloatingFrame()->m_hWnd;
        // A double click on its window's caption (not the close box) docks it back.
        ::SendMessage(mini, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
        glimmora::test::DispatchQueued();
        EXPECT_FALSE(k.bar->IsFloating());
        EXPECT_FALSE(::IsWindow(mini));
        EXPECT_EQ(SideOf(*k.bar), static_cast<DWORD>(CBRS_ALIGN_TOP));
        const RECT oneAgain = ToolBarChildRect(*frame, frame->m_wndToolBar.m_hWnd);
        const RECT twoAgain = ToolBarChildRect(*frame, frame->m_wndSecond.m_hWnd);
        EXPECT_TRUE(EqualRect(&one, &oneAgain));
        EXPECT_TRUE(EqualRect(&two, &twoAgain));
        const RECT viewAgain = ToolBarChildRect(*frame, viewWindow);
        EXPECT_EQ(RectText(viewAgain), RectText(view));
    }
    // A floating bar docked by a double click floats again where it floated.
    frame->FloatControlBar(&frame->m_wndSecond, POINT { 320, 250 });
    ::SendMessage(frame->m_wndSecond.GetFloatingFrame()->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON,
        MAKELPARAM(3, 4));
    ASSERT_FALSE(frame->m_wndSecond.IsFloating());
    frame->m_wndSecond.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
    ASSERT_TRUE(frame->m_wndSecond.IsFloating());
    RECT place {};
    frame->m_wndSecond.GetFloatingFrame()->GetWindowRect(&place);
    EXPECT_EQ(place.left, 320);
    EXPECT_EQ(place.top, 250);
    // Its close box hides it.
    RECT box {};
    // The close box is at the right end of the caption, so the press is aimed 4 pixels in from the
    // client's right edge and 4 down.
    frame->m_wndSecond.GetFloatingFrame()->GetClientRect(&box);
    ::SendMessage(frame->m_wndSecond.GetFloatingFrame()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON,
        MAKELPARAM(box.right - 4, 4));
    glimmora::test::DispatchQueued();
    EXPECT_FALSE(frame->m_wndSecond.IsWindowVisible());
    frame->DestroyWindow();
}

TEST_F(ToolBarTest, TheStateAfterADragGivesTheSameLayoutBack)
{
    // The places of a frame's bars, its view and a floating bar's window.
    auto layout = [](CGripFrame& f) {
        // Writes the places into one string, so two frames are compared with a single check and a
        // failure prints both layouts. The frames must stand at the same screen place, because a
        // floating window is written in screen coordinates.
        std::string text;
        // The list type is spelled out because the pointers are of different classes and the
        // compiler could not settle on one by itself.
        for (CWnd* w : std::initializer_list<CWnd*> { &f.m_wndToolBar, &f.m_wndSecond,
                 &f.m_wndStatusBar, f.GetDlgItem(AFX_IDW_PANE_FIRST) })
            text += RectText(ToolBarChildRect(f, w->m_hWnd)) + " ";
        // GetFloatingFrame is null for a docked bar, so docked bars add nothing here.
        for (CToolBar* bar : { &f.m_wndToolBar, &f.m_wndSecond })
            if (CWnd* mini = bar->GetFloatingFrame()) {
                RECT place {};
                mini->GetWindowRect(&place);
                text += "floating " + RectText(place) + " ";
            }
        return text;
    };
    struct Case {
        const char* name;
        bool secondFloats; // else the second stays on the top row, over the first's column
        bool firstFloats; // the first, dragged from its column into a window of its own
    };
    for (Case k : { Case { "a column under a row", false, false },
             Case { "a column and a window", true, false },
             Case { "a window from a column", false, true } }) {
        SCOPED_TRACE(k.name);
        CGripFrame* frame = Make<CGripFrame>("Grip", RECT { 40, 40, 640, 440 });
        ASSERT_NE(frame, nullptr);
        const RECT c = ScreenClient(*frame);
        // Every case begins with the first bar dragged to the left column; the flags then say
        // which bar is pulled out into a window.
        DragBar(frame->m_wndToolBar,
            { POINT { c.left + 40, c.top + 150 }, POINT { c.left + 4, c.top + 150 } });
        ASSERT_EQ(SideOf(frame->m_wndToolBar), static_cast<DWORD>(CBRS_ALIGN_LEFT));
        if (k.secondFloats)
            DragBar(frame->m_wndSecond,
                { POINT { c.left + 300, c.top + 200 }, POINT { c.left + 320, c.top + 220 } });
        if (k.firstFloats)
            DragBar(frame->m_wndToolBar,
                { POINT { c.left + 300, c.top + 200 }, POINT { c.left + 320, c.top + 220 } });
        // If a drag did not do its part, the comparison below would test another layout than the
        // one named, so this stops the test.
        ASSERT_EQ(frame->m_wndSecond.IsFloating(), k.secondFloats);
        ASSERT_EQ(frame->m_wndToolBar.IsFloating(), k.firstFloats);
        CDockState state;
        frame->GetDockState(state);
        const std::string bytes = Store(state);
        // Taken before the frame is destroyed; from here on only the string and the stored bytes
        // are left of it.
        const std::string before = layout(*frame);
        frame->DestroyWindow();

        CGripFrame* again = Make<CGripFrame>("Grip again", RECT { 40, 40, 640, 440 });
        ASSERT_NE(again, nullptr);
        CDockState loaded;
        ASSERT_EQ(Load(bytes, loaded), -1);
        again->SetDockState(loaded);
        EXPECT_EQ(layout(*again), before);
        again->DestroyWindow();
    }
}

// ---- the look of a frame with its bars -----------------------------------------------------

class CFolderView : public CTreeView {
    DECLARE_DYNCREATE(CFolderView)
public:
    void OnInitialUpdate() override
    {
        CTreeCtrl& tree = GetTreeCtrl();
        // TVS_SHOWSELALWAYS keeps the selected item marked while the tree has no focus, so the
        // picture does not depend on which pane has it.
        tree.ModifyStyle(0, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        HTREEITEM pictures = tree.InsertItem("Pictures");
        tree.InsertItem("2025", pictures);
        HTREEITEM year = tree.InsertItem("2026", pictures);
        tree.InsertItem("Holidays", year);
        tree.InsertItem("Family", year);
        tree.InsertItem("Scans");
        // Expanding an item without children does nothing, so this comes after the children are
        // in.
        tree.Expand(pictures, TVE_EXPAND);
        tree.Expand(year, TVE_EXPAND);
        tree.SelectItem(year);
    }
};
IMPLEMENT_DYNCREATE(CFolderView, CTreeView)

class CLookFrame : public CToolFrame {
public:
    CSplitterWnd m_wndSplitter;
    // Called from CFrameWnd::OnCreate, so the panes exist before the bars are made. It ignores the
    // view class in the context and fills both panes of a 1 x 2 splitter itself. If one step fails
    // the rest is skipped, and the frame's creation fails with it.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        return m_wndSplitter.CreateStatic(this, 1, 2)
            && m_wndSplitter.CreateView(
                0, 0, RUNTIME_CLASS(CFolderView), SIZE { 170, 100 }, pContext)
            && m_wndSplitter.CreateView(
                0, 1, RUNTIME_CLASS(CAlbumListView), SIZE { 200, 100 }, pContext);
    }
};

// Sets up one fixed scene, saves it as a picture and compares it with the kept one. Changing a
// title, size or text here means making the kept picture again.
TEST_F(ToolBarTest, FrameWithMenuToolbarStatusBarAndPanesLooksAsKept)
{
    CLookFrame* frame = Make<CLookFrame>("Albums - Glimmora", RECT { 0, 0, 560, 360 });
    ASSERT_NE(frame, nullptr);
    HMENU bar = CreateMenu();
    // Only the five titles show in the picture; the single item in each menu just keeps it from
    // being empty.
    for (const char* title : { "&File", "&Edit", "&View", "&Album", "&Help" }) {
        HMENU popup = CreatePopupMenu();
        AppendMenu(popup, MF_STRING, ID_FILE_OPEN, "&Open...");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
    }
    SetMenu(frame->m_hWnd, bar);
    frame->m_wndToolBar.SetButtonStyle(4, TBBS_DROPDOWN);
    // Runs the views' OnInitialUpdate, which fills the tree; until then it is empty.
    frame->InitialUpdateFrame(nullptr, TRUE);
    // The menu bar was added after the frame was created and takes height from the client area, so
    // the bars and panes need new places.
    frame->RecalcLayout();
    // Run what is queued, paint what is still waiting, then run what the painting queued. A
    // picture taken earlier could miss parts of the window.
    glimmora::test::DispatchQueued();
    UpdateWindow(frame->m_hWnd);
    glimmora::test::DispatchQueued();

    const std::string shot = glimmora::test::HomePath("frame_bars.png");
    ASSERT_TRUE(automation::SaveWindowPng(frame->m_hWnd, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    // Written before the comparison, so a new picture can be had even when the kept one is missing
    // or no longer matches.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_FRAME_PNG"))
        picture->SavePng(keep); // how the expectation in tests/data is made again
    auto expected
        = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/frame_bars.png");
    ASSERT_NE(expected, nullptr) << "tests/data/frame_bars.png is missing";
    // The sizes must agree before pixels can be matched one to one.
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    // Less than one hundredth may differ, which leaves room for small drawing differences but not
    // for a bar or pane in the wrong place.
    EXPECT_LT(glimmora::test::DifferentShare(*picture, *expected), 0.01);
    frame->DestroyWindow();
}

} // namespace
