// tests/core/frame_bars_test.cpp
//
// The frame base's bars and placement: which bars each kind gets and how they are docked on
// one row, the status panes and their texts, the pane-8 icon stack, the views' wishes for the
// bars and the "&Toolbar" command, the dock state through the settings and the window layout
// record across a restart of the frame (docked, floating, hidden), the "WindowPos" value,
// placements off every screen coming back onto the work area, Always on Top and the edge-docked
// window's hit test; and how a frame with its menu, bars, status bar and split panes looks.
#include "core/corva_doc.h"
#include "core/frame/base_frame.h"
#include "core/frame/pane_layout.h"
#include "core/frame/window_layout.h"
#include "core/settings.h"

#include "platform/afx/afx.h"
#include "platform/afx/dock_state.h"
#include "platform/afx/win_thread.h"
#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/frame_bars.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// The framework keeps one application object per program, and constructing it at namespace scope
// makes AfxGetApp return it before a test body runs. The tests near the end read m_hInstance from
// it to find the bar resources.
CWinApp theBarsApp("bars");

// The view the one-pane layout makes: it asks for status panes 1, 2 and 5 and for both bars.
class CMosaic : public CView {
    // No test constructs this view itself; it comes out of the pane layout, so it needs a runtime
    // class and a default constructor.
    DECLARE_DYNCREATE(CMosaic)
public:
    void OnDraw(HDC dc) override
    {
        RECT r {};
        GetClientRect(&r);
        ::FillRect(dc, &r, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    void OnUpdate(CView* sender, LPARAM lHint, CObject* hint) override
    {
        // lHint carries the address of a ViewHint as an integer. Zero means a plain update and
        // goes on to CView; a record with any other code than kHintFrameChrome is dropped here
        // without a redraw.
        auto* record = reinterpret_cast<ViewHint*>(lHint);
        if (record && record->code == kHintFrameChrome) {
            auto* chrome = reinterpret_cast<FrameChrome*>(record->param);
            // Views add to the list rather than replace it, so with two panes each id turns up
            // twice, and the frame has to cope with repeats and with ids out of order. The two bar
            // flags are overwritten instead, so the last view asked decides.
            chrome->statusPanes.insert(chrome->statusPanes.end(), { 5, 1, 2 });
            chrome->imageBar = wantsBars;
            chrome->fileListBar = wantsBars;
            return;
        }
        if (!record)
            CView::OnUpdate(sender, lHint, hint);
    }
    // Shared by every instance because the views do not exist yet when a test makes its choice.
    // The value outlives a test, so a test that depends on it sets it first.
    static inline BOOL wantsBars = TRUE;
};
IMPLEMENT_DYNCREATE(CMosaic, CView)

// A frame of a kind, with the bars of a resource id.
class CBarsFrame : public CBaseFrame {
public:
    // Both values must be in place before Create, since OnCreate builds the bars from m_resource
    // while the window is still being made.
    CBarsFrame(UINT resource, DWORD kind)
        : m_resource(resource)
        , m_kind(kind)
    {
    }
    DWORD GetWindowKind() const override { return m_kind; }
    UINT GetTitleStringId() const override { return 59558; }
    UINT GetResourceId() const override { return m_resource; }
    // The bars are made before the base class handles the message. Returning -1 makes the window's
    // creation fail, so Create returns false and Make hands back null instead of a frame without
    // bars.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (!CreateBars(m_resource))
            return -1;
        return CBaseFrame::OnCreate(lpcs);
    }
    // The test's thread goes on after the frame.
    void PostNcDestroy() override { CFrameWnd::PostNcDestroy(); }
    using CBaseFrame::m_layoutChanged;

    // Where the window stood, and whether maximised, the first time it was shown.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_SHOWWINDOW arrives before the window appears, so what is noted here is the place it
        // comes up at, not one it is moved to afterwards. m_shown keeps later hides and shows from
        // overwriting that first reading.
        if (message == WM_SHOWWINDOW && wParam && !m_shown) {
            m_shown = TRUE;
            ::GetWindowRect(m_hWnd, &m_firstShownAt);
            m_firstShownZoomed = ::IsZoomed(m_hWnd);
        }
        return CBaseFrame::WindowProc(message, wParam, lParam);
    }
    BOOL m_shown = FALSE;
    RECT m_firstShownAt {};
    BOOL m_firstShownZoomed = FALSE;

protected:
    DECLARE_MESSAGE_MAP()

private:
    UINT m_resource;
    DWORD m_kind;
};
// OnCreate is not virtual, so it is reached through this map; messages without an entry go on to
// the map of CBaseFrame.
BEGIN_MESSAGE_MAP(CBarsFrame, CBaseFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

RECT InFrame(CWnd* frame, const CWnd& child)
{
    RECT r {};
    child.GetWindowRect(&r);
    // Both corners move from screen to client coordinates, so a bar on the top row has top 0 and
    // one at the left edge has left 0, wherever the frame stands.
    frame->ScreenToClient(&r);
    return r;
}

RECT WindowRect(HWND hwnd)
{
    RECT r {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

RECT WorkArea()
{
    // This is the primary screen without its taskbar. It is read from the system so that the
    // expectations follow whatever screen the test runs on.
    RECT work {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

class FrameBarsTest : public ::testing::Test {
protected:
    // The document is a member of the fixture, so the framework must not delete it when its last
    // view goes.
    void SetUp() override { doc.m_bAutoDelete = FALSE; }
    void TearDown() override
    {
        // Close has already taken its frames off the list, so those left here are the ones a test
        // did not close, including after a failed ASSERT.
        for (CBarsFrame* frame : frames)
            if (frame->GetSafeHwnd())
                frame->DestroyWindow();
        glimmora::test::DispatchQueued();
        // Temporary CWnd wrappers, such as the one GetDlgItem can hand out, would otherwise stay
        // mapped to handles of windows that are gone.
        CWnd::DeleteTempMap();
    }
    // Passing 0 for visible leaves the frame hidden, so that a test can watch its first show. A
    // frame whose creation failed is never listed, and the caller gets null, which it must check.
    CBarsFrame* Make(
        UINT resource, DWORD kind, RECT at = RECT { 60, 50, 760, 550 }, DWORD visible = WS_VISIBLE)
    {
        auto* frame = new CBarsFrame(resource, kind);
        if (!frame->Create(nullptr, "bars", WS_OVERLAPPEDWINDOW | visible, at))
            return nullptr;
        frames.push_back(frame);
        return frame;
    }
    // The frame with the document's one pane, the way a window of a kind comes up.
    CBarsFrame* MakeWithPane(UINT resource, DWORD kind)
    {
        CBarsFrame* frame = Make(resource, kind);
        if (!frame)
            return nullptr;
        // This value gives one pane; the picture test at the end uses 0x20000 for two side by
        // side.
        doc.m_layout.layoutMosaic = 0x10000;
        // The frame keeps this pointer and writes through it, so the record has to outlive the
        // frame or be taken away from it first.
        frame->SetWindowLayoutRecord(&doc.m_layout);
        CPaneLayout layout(frame, &doc);
        if (!layout.Build())
            return nullptr;
        POSITION pos = doc.GetFirstViewPosition();
        // A document without views gives a null position, and the frame then simply has no active
        // view. FALSE leaves out the notification to the view.
        frame->SetActiveView(pos ? doc.GetNextView(pos) : nullptr, FALSE);
        frame->RecalcLayout();
        return frame;
    }
    void Close(CBarsFrame* frame)
    {
        // The frame leaves the list before its window is destroyed, because an MFC frame deletes
        // itself in PostNcDestroy and TearDown would otherwise touch freed memory.
        std::erase(frames, frame);
        frame->DestroyWindow();
        glimmora::test::DispatchQueued();
    }

    // Destroyed only after TearDown has run, so frames that point at its m_layout are gone by
    // then.
    CCorvaDoc doc;
    std::vector<CBarsFrame*> frames;
};

TEST_F(FrameBarsTest, EachKindGetsItsBarsDockedOnOneRow)
{
    struct Case {
        UINT resource;
        DWORD kind;
        bool main, fileList, image;
        // Beside means the same top and no gap: the left edge of the second bar equals the right
        // edge of the first.
        bool fileListBesideMain, imageBesideFileList;
    };
    const Case cases[] = {
        { 210, 2, true, true, true, true, true }, // mosaic
        { 2, 1, true, true, true, true, true }, // explorer
        { 601, 8, true, false, true, false, false }, // wallpaper changer
        { 729, 9, true, false, false, false, false }, // parking
        { 4, 6, true, false, true, false, false }, // search
        { 0, 10, false, true, true, false, false }, // no main bar
    };
    // Each row gets a new frame and closes it at the end, so no bar or dock position carries over
    // from one resource to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        CBarsFrame* frame = Make(c.resource, c.kind);
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame->GetStatusBar().GetSafeHwnd(), nullptr);
        EXPECT_EQ(frame->GetStatusBar().GetDlgCtrlID(), 59393);
        EXPECT_EQ(frame->GetMainBar().GetSafeHwnd() != nullptr, c.main);
        EXPECT_EQ(frame->GetFileListBar().GetSafeHwnd() != nullptr, c.fileList);
        EXPECT_EQ(frame->GetImageBar().GetSafeHwnd() != nullptr, c.image);
        if (c.main) {
            EXPECT_EQ(frame->GetMainBar().GetDlgCtrlID(), 59392);
            EXPECT_EQ(InFrame(frame, frame->GetMainBar()).top, 0);
        }
        if (c.fileListBesideMain) {
            const RECT main = InFrame(frame, frame->GetMainBar());
            const RECT list = InFrame(frame, frame->GetFileListBar());
            EXPECT_EQ(list.top, main.top);
            EXPECT_EQ(list.left, main.right);
        }
        if (c.imageBesideFileList) {
            const RECT list = InFrame(frame, frame->GetFileListBar());
            const RECT image = InFrame(frame, frame->GetImageBar());
            EXPECT_EQ(image.top, list.top);
            EXPECT_EQ(image.left, list.right);
        }
        // The test goes by the expected position and not by which bars exist: resource 0 has a
        // File List bar as well, yet its Image bar still starts at the left edge.
        if (c.image && !c.imageBesideFileList)
            EXPECT_EQ(InFrame(frame, frame->GetImageBar()).left, 0) << "a row of its own";
        if (c.image) {
            CToolBar& image = frame->GetImageBar();
            // CommandToIndex gives -1 for a command that is not on the bar, so the index is
            // asserted before it is used to read a style.
            const int zoom = image.CommandToIndex(33419);
            ASSERT_GE(zoom, 0);
            EXPECT_TRUE(image.GetButtonStyle(zoom) & TBBS_DROPDOWN);
        }
        if (c.fileList) {
            CToolBar& list = frame->GetFileListBar();
            for (UINT command : { 33432u, 36769u }) {
                const int index = list.CommandToIndex(command);
                ASSERT_GE(index, 0);
                EXPECT_TRUE(list.GetButtonStyle(index) & TBBS_DROPDOWN) << command;
            }
        }
        if (c.resource == 601) {
            const int sort = frame->GetMainBar().CommandToIndex(33432);
            ASSERT_GE(sort, 0);
            EXPECT_TRUE(frame->GetMainBar().GetButtonStyle(sort) & TBBS_DROPDOWN);
        }
        // A point on a button names its command; a button's rectangle comes back.
        CToolBar& first = c.main ? frame->GetMainBar() : frame->GetFileListBar();
        // The rectangle and the point lookup have to use the same coordinates, so the centre of
        // the first button must lead back to its own command. A point far outside the bars gives
        // 0. Frames without a main bar use the File List bar for this.
        RECT button {};
        ASSERT_TRUE(frame->GetToolBarButtonRect(first.GetItemID(0), &button));
        EXPECT_EQ(frame->CommandFromToolBarPoint(
                      POINT { (button.left + button.right) / 2, (button.top + button.bottom) / 2 }),
            first.GetItemID(0));
        EXPECT_EQ(frame->CommandFromToolBarPoint(POINT { -500, -500 }), 0u);
        Close(frame);
    }
}

TEST_F(FrameBarsTest, StatusPanesShowTheirValues)
{
    CBarsFrame* frame = Make(210, 2);
    ASSERT_NE(frame, nullptr);
    // Nine ids go in, out of order, with 1 twice and 99 unknown. Dropping the repeat and the
    // unknown one leaves seven, and pane 0 in front makes eight. They come out in ascending order,
    // so index 1 is pane 1 and, as pane 2 was not asked for, index 7 is pane 8.
    frame->SetStatusPanes({ 8, 3, 1, 5, 4, 6, 7, 1, 99 });
    CStatusBar& bar = frame->GetStatusBar();
    ASSERT_EQ(bar.GetCount(), 8) << "pane 0 and each known pane once";
    EXPECT_EQ(bar.GetItemID(0), 0u);
    EXPECT_TRUE(bar.GetPaneStyle(0) & SBPS_STRETCH);
    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(width, 140);
    bar.GetPaneInfo(7, id, style, width);
    EXPECT_EQ(id, 8u);
    EXPECT_EQ(width, 16);

    const HICON search = frame->GetStatusPaneIcon(1);
    (void)search;
    struct Case {
        UINT pane;
        // What the two values mean depends on the pane. Pane 6 packs two 16-bit numbers into each,
        // so MAKELONG(640, 480) reads as 640x480; pane 3 takes the address of a path in a and
        // shows its last part.
        DWORD_PTR a, b;
        const char* text;
    };
    // For pane 1, a is the total and b the number found: 25 and 4 give "4 found from 25", and a
    // total of 0 drops out, leaving "Found 7". kStatusTotalOnly in b says there is no found count,
    // and with a total of 0 the pane is then blank.
    const Case cases[] = {
        { 1, 0, kStatusTotalOnly, "" },
        { 1, 25, kStatusTotalOnly, "Total 25" },
        { 1, 25, 4, "4 found from 25" },
        { 1, 0, 7, "Found 7" },
        { 4, 3, 10, "3/10" },
        { 4, 3, 0, "" },
        { 5, 1234, 0, "1,234 bytes" },
        { 6, MAKELONG(640, 480), MAKELONG(2, 5), "640x480\t\t[2/5]" },
        { 6, MAKELONG(640, 480), MAKELONG(0, 1), "640x480" },
        { 7, 50, 0, "50%" },
        { 7, 0, 0, "" },
        { 3, reinterpret_cast<DWORD_PTR>("/photos/2026/lake.jpg"), 0, "lake.jpg" },
    };
    for (const Case& c : cases) {
        frame->SetStatusPane(c.pane, c.a, c.b);
        const CString text = bar.GetPaneText(bar.CommandToIndex(c.pane));
        // How the digits are grouped can differ by locale, so the check for pane 5 asks only that
        // the word is there with something in front of it.
        if (c.pane == 5)
            EXPECT_TRUE(text.Find("bytes") > 0) << text.GetString();
        else
            EXPECT_EQ(text, c.text) << c.pane;
    }
    // The last row of the table left "lake.jpg" in pane 3, so there is a text to clear.
    frame->ClearStatusPane(3);
    EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(3)), "");
    // A pane the bar does not show is left alone.
    frame->SetStatusPane(2, 5, 0);
    EXPECT_EQ(bar.CommandToIndex(2), -1);

    // Pane 8: the newest icon of the stack shows.
    const HICON first = reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x111));
    const HICON second = reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x222));
    // For pane 8, a is a key and b the icon; an icon of 0 removes the entry with that key. Keys 1
    // and 2 go in and the second icon shows; taking out 2 brings back the first, and taking out 1
    // leaves none.
    frame->SetStatusPane(8, 1, reinterpret_cast<DWORD_PTR>(first));
    frame->SetStatusPane(8, 2, reinterpret_cast<DWORD_PTR>(second));
    EXPECT_EQ(frame->GetStatusPaneIcon(8), second);
    frame->SetStatusPane(8, 2, 0);
    EXPECT_EQ(frame->GetStatusPaneIcon(8), first);
    frame->SetStatusPane(8, 1, 0);
    EXPECT_EQ(frame->GetStatusPaneIcon(8), nullptr);
    // A removal below the newest keeps the newest showing.
    frame->SetStatusPane(8, 1, reinterpret_cast<DWORD_PTR>(first));
    frame->SetStatusPane(8, 2, reinterpret_cast<DWORD_PTR>(second));
    frame->SetStatusPane(8, 1, 0);
    EXPECT_EQ(frame->GetStatusPaneIcon(8), second);

    // A frame without a status bar takes the calls and does nothing.
    CBaseFrame plain;
    // This frame was never created, so it has no window and no panes. It can live on the stack
    // because no window destruction will ever delete it.
    plain.SetStatusPanes({ 1 });
    plain.SetStatusPane(1, 3, kStatusTotalOnly);
    plain.ClearStatusPane(3);
}

TEST_F(FrameBarsTest, TheViewsChooseTheBarsAndToolbarShowsOrHidesThem)
{
    // Set before the frame is made, because the views are asked for their wishes while
    // MakeWithPane builds the layout.
    CMosaic::wantsBars = FALSE;
    CBarsFrame* frame = MakeWithPane(210, 2);
    ASSERT_NE(frame, nullptr);
    CStatusBar& status = frame->GetStatusBar();
    EXPECT_EQ(status.GetCount(), 4) << "the message pane and panes 1, 2 and 5";
    // The bars exist but are hidden, and the main bar shows regardless, since the views have no
    // say over it.
    EXPECT_FALSE(frame->GetImageBar().IsWindowVisible());
    EXPECT_FALSE(frame->GetFileListBar().IsWindowVisible());
    EXPECT_TRUE(frame->GetMainBar().IsWindowVisible());

    CMosaic::wantsBars = TRUE;
    FrameChrome chrome;
    // The views write their wishes into the local chrome through its address, and ApplyFrameChrome
    // then carries them to the bars.
    doc.SendHintToEachView(reinterpret_cast<DWORD_PTR>(&chrome));
    frame->ApplyFrameChrome(chrome);
    EXPECT_TRUE(frame->GetImageBar().IsWindowVisible());
    EXPECT_TRUE(frame->GetFileListBar().IsWindowVisible());

    // "&Toolbar": all hidden while one shows, all shown while none does.
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS);
    EXPECT_FALSE(frame->GetMainBar().IsWindowVisible());
    EXPECT_FALSE(frame->GetImageBar().IsWindowVisible());
    EXPECT_FALSE(frame->GetFileListBar().IsWindowVisible());
    const RECT view = InFrame(frame, *frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(view.top, 0) << "the pane takes the bars' room";
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS);
    EXPECT_TRUE(frame->GetMainBar().IsWindowVisible());
    EXPECT_TRUE(frame->GetFileListBar().IsWindowVisible());

    // Without a document nothing happens.
    frame->SetActiveView(nullptr, FALSE);
    // A frame finds its document through the active view, which has just been cleared. The bars
    // are showing, so a command that still worked would hide them.
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS);
    EXPECT_TRUE(frame->GetMainBar().IsWindowVisible());
}

TEST_F(FrameBarsTest, DockStateComesBackAfterARestart)
{
    CBarsFrame* frame = Make(210, 2);
    ASSERT_NE(frame, nullptr);
    // The three bars are put into three different states, one floating, one hidden and one in the
    // left dock, so that a single saved value has to carry all of them.
    frame->FloatControlBar(&frame->GetFileListBar(), POINT { 320, 260 });
    frame->ShowControlBar(&frame->GetImageBar(), FALSE, FALSE);
    frame->DockControlBar(&frame->GetMainBar(), AFX_IDW_DOCKBAR_LEFT);
    frame->SaveDockState("DockMosaic");
    Close(frame);

    CBarsFrame* again = Make(210, 2);
    ASSERT_NE(again, nullptr);
    // A new frame does not load a dock state by itself; without this check the floating bar found
    // below would prove nothing about LoadDockState.
    EXPECT_FALSE(again->GetFileListBar().IsFloating());
    again->LoadDockState("DockMosaic");
    ASSERT_TRUE(again->GetFileListBar().IsFloating());
    // A floating bar sits in a small frame window of its own, so its place is read in screen
    // coordinates, the same ones FloatControlBar was given.
    const RECT floating = WindowRect(again->GetFileListBar().GetFloatingFrame()->m_hWnd);
    EXPECT_EQ(floating.left, 320);
    EXPECT_EQ(floating.top, 260);
    EXPECT_FALSE(again->GetImageBar().IsWindowVisible());
    const RECT main = InFrame(again, again->GetMainBar());
    EXPECT_EQ(main.left, 0);
    EXPECT_LT(main.right - main.left, main.bottom - main.top) << "a column on the left";

    // A missing or damaged value leaves the bars as they are.
    again->LoadDockState("DockNowhere");
    EXPECT_TRUE(again->GetFileListBar().IsFloating());
    const BYTE junk[] = { 9, 9, 9 };
    // The bytes are written directly, since SaveDockState would store a well-formed value. A load
    // that applied part of them could show in the checks that follow: one bar must still float and
    // the main bar must still stand at the left.
    WriteSettingBinary("Docks", "DockBroken", junk, sizeof junk);
    again->LoadDockState("DockBroken");
    EXPECT_TRUE(again->GetFileListBar().IsFloating());
    EXPECT_EQ(InFrame(again, again->GetMainBar()).left, 0);
}

TEST_F(FrameBarsTest, TheLayoutRecordKeepsPlacementAndBars)
{
    CBarsFrame* frame = Make(210, 2, RECT { 80, 70, 680, 520 });
    ASSERT_NE(frame, nullptr);
    CWindowLayout record;
    frame->SetWindowLayoutRecord(&record);
    // MoveWindow takes a width and a height, while the record holds edges in the order left, top,
    // right, bottom. A top of 90 and a height of 420 are therefore expected as a bottom of 510.
    frame->MoveWindow(120, 90, 640, 420);
    frame->ShowControlBar(&frame->GetFileListBar(), FALSE, FALSE);
    frame->CaptureWindowSettings();
    EXPECT_EQ(record.placement.normal[0], 120);
    EXPECT_EQ(record.placement.normal[3], 90 + 420);
    EXPECT_FALSE(record.dockState.IsEmpty());
    Close(frame);

    CBarsFrame* again = Make(210, 2);
    ASSERT_NE(again, nullptr);
    // The record comes in as an argument here, and this frame has not been given one of its own.
    again->ApplyWindowSettings(&record);
    const RECT r = WindowRect(again->m_hWnd);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_FALSE(again->GetFileListBar().IsWindowVisible());
    EXPECT_TRUE(again->GetImageBar().IsWindowVisible());
    EXPECT_EQ(InFrame(again, again->GetImageBar()).left, InFrame(again, again->GetMainBar()).right)
        << "the Image bar closes up behind the main bar";

    // A record without a placement takes where the window stands.
    CWindowLayout fresh;
    // Applying works in both directions: a record with no placement is filled from the window,
    // which still stands at 120.
    again->ApplyWindowSettings(&fresh);
    EXPECT_EQ(fresh.placement.normal[0], 120);
    // A window docked to a screen edge keeps its place.
    CWindowLayout docked;
    docked.layoutWin = 2;
    docked.placement = record.placement;
    // The left edge differs from the present 120, so the window would visibly jump to 10 if the
    // placement were used in spite of layoutWin.
    docked.placement.normal[0] = 10;
    again->ApplyWindowSettings(&docked);
    EXPECT_EQ(WindowRect(again->m_hWnd).left, 120);
}

TEST_F(FrameBarsTest, TheFirstShowTakesTheStoredPlaceAndState)
{
    const RECT work = WorkArea();
    // Measured from the work area to keep the place on the screen, as a rectangle outside it would
    // be moved and no longer match.
    const RECT stored { work.left + 140, work.top + 90, work.left + 700, work.top + 470 };
    struct Case {
        const char* name;
        UINT showCmd;
        UINT flags;
        DWORD layoutWin;
        bool stored; // the record holds a place
        bool placed; // shown at the stored place
        bool zoomed;
    };
    const Case cases[] = {
        { "normal", SW_SHOWNORMAL, 0, 0, true, true, false },
        { "maximised", SW_SHOWMAXIMIZED, WPF_RESTORETOMAXIMIZED, 0, true, true, true },
        { "docked to a screen edge", SW_SHOWNORMAL, 0, 2, true, false, false },
        { "no stored place", SW_SHOWNORMAL, 0, 0, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWindowLayout record;
        record.layoutWin = c.layoutWin;
        // Without a stored place the record keeps its default placement, which has to count as
        // none.
        if (c.stored) {
            record.placement.showCmd = c.showCmd;
            record.placement.flags = c.flags;
            record.placement.normal[0] = stored.left;
            record.placement.normal[1] = stored.top;
            record.placement.normal[2] = stored.right;
            record.placement.normal[3] = stored.bottom;
        }
        const RECT first { 30, 30, 530, 430 };
        // Created hidden, so that ActivateFrame does the first show. The record is set in between,
        // since it must be known before the window appears.
        CBarsFrame* frame = Make(210, 2, first, 0);
        ASSERT_NE(frame, nullptr);
        ASSERT_FALSE(frame->IsWindowVisible());
        frame->SetWindowLayoutRecord(&record);
        // As the framework's initial update shows a frame.
        frame->ActivateFrame();
        ASSERT_TRUE(frame->m_shown);
        EXPECT_EQ(frame->m_firstShownZoomed != FALSE, c.zoomed);
        const RECT at = frame->m_firstShownAt;
        if (c.zoomed) {
            EXPECT_TRUE(::EqualRect(&at, &work)) << "maximised on the work area";
        } else {
            // A window docked to an edge and one without a stored place both have to come up where
            // Create put them.
            const RECT expected = c.placed ? stored : first;
            EXPECT_TRUE(::EqualRect(&at, &expected))
                << at.left << "," << at.top << "," << at.right << "," << at.bottom;
        }
        // Restored, it goes to its stored place.
        WINDOWPLACEMENT wp {};
        // GetWindowPlacement wants the size of the structure filled in beforehand. It gives the
        // restored rectangle even while the window is maximised, so the maximised row can be
        // checked without restoring it first.
        wp.length = sizeof wp;
        ASSERT_TRUE(::GetWindowPlacement(frame->m_hWnd, &wp));
        if (c.placed)
            EXPECT_TRUE(::EqualRect(&wp.rcNormalPosition, &stored));
        // Hidden and activated again (the boss key's way back), it stays where it was put.
        frame->ShowWindow(SW_RESTORE);
        // At 60, 70 with a size of 460 by 370 the edges are 60, 70, 520 and 440, the rectangle
        // expected below. If ActivateFrame used the record again, the window would go back to the
        // stored place.
        frame->MoveWindow(60, 70, 460, 370);
        frame->ShowWindow(SW_HIDE);
        frame->ActivateFrame();
        const RECT moved { 60, 70, 520, 440 };
        const RECT now = WindowRect(frame->m_hWnd);
        EXPECT_TRUE(::EqualRect(&now, &moved));
        Close(frame);
    }
}

TEST_F(FrameBarsTest, WindowPosRoundTripsAndComesBackOnScreen)
{
    CBarsFrame* frame = Make(0, 10, RECT { 100, 80, 500, 380 });
    ASSERT_NE(frame, nullptr);
    frame->SaveWindowPos("Zoom");
    // Ten numbers joined by colons, the last four being the window's left, top, right and bottom
    // edges as given to Make.
    EXPECT_EQ(ReadSettingString("Zoom", "WindowPos", ""), "0:1:-1:-1:-1:-1:100:80:500:380");
    frame->MoveWindow(10, 10, 200, 150);
    // The window was moved away first, so that loading has something to undo. With null for the
    // record, LoadWindowPos places the window itself.
    ASSERT_TRUE(frame->LoadWindowPos("Zoom", nullptr));
    EXPECT_EQ(WindowRect(frame->m_hWnd).left, 100);
    EXPECT_EQ(WindowRect(frame->m_hWnd).bottom, 380);
    WindowPlacementRecord out;
    ASSERT_TRUE(frame->LoadWindowPos("Zoom", &out));
    // The length is not among the ten saved numbers, so it has to be filled in while loading.
    EXPECT_EQ(out.length, 44u);
    EXPECT_EQ(out.normal[2], 500);

    // A maximised window leaves the saved place alone.
    frame->ShowWindow(SW_MAXIMIZE);
    frame->SaveWindowPos("Zoom");
    EXPECT_EQ(ReadSettingString("Zoom", "WindowPos", ""), "0:1:-1:-1:-1:-1:100:80:500:380");
    frame->ShowWindow(SW_RESTORE);

    // In turn: an empty value, too few numbers, eleven numbers instead of ten, and ten fields with
    // a letter in one of them.
    for (const char* bad : { "", "1:2:3", "0:1:0:0:0:0:1:2:3:4:5", "0:1:0:0:x:0:1:2:3:4" }) {
        WriteSettingString("Zoom", "WindowPos", bad);
        EXPECT_FALSE(frame->LoadWindowPos("Zoom", &out)) << bad;
    }

    // Saved on a screen that has gone: the same size, on the work area.
    const RECT work = WorkArea();
    // Both rectangles are 400 by 300, one beyond the right and bottom of the screen and one beyond
    // the left and top, so each side of the work area gets tested.
    for (const char* gone :
        { "0:1:0:0:0:0:9000:7000:9400:7300", "0:1:0:0:0:0:-5000:-4000:-4600:-3700" }) {
        WriteSettingString("Zoom", "WindowPos", gone);
        ASSERT_TRUE(frame->LoadWindowPos("Zoom", nullptr));
        const RECT r = WindowRect(frame->m_hWnd);
        EXPECT_EQ(r.right - r.left, 400) << gone;
        EXPECT_EQ(r.bottom - r.top, 300) << gone;
        EXPECT_GE(r.left, work.left) << gone;
        EXPECT_GE(r.top, work.top) << gone;
        EXPECT_LE(r.right, work.right) << gone;
        EXPECT_LE(r.bottom, work.bottom) << gone;
    }
    // Also through a layout record.
    CWindowLayout record;
    record.placement.showCmd = SW_SHOWNORMAL;
    const LONG far[4] = { 20000, 20000, 20500, 20400 };
    std::copy(std::begin(far), std::end(far), record.placement.normal);
    frame->ApplyWindowSettings(&record);
    const RECT r = WindowRect(frame->m_hWnd);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
}

TEST_F(FrameBarsTest, AlwaysOnTopAndTheEdgeDockedWindow)
{
    CBarsFrame* frame = Make(210, 2);
    ASSERT_NE(frame, nullptr);
    // Reads the style from the window itself, so it shows what the system was told and not what
    // the frame remembers.
    auto topmost
        = [&] { return (::GetWindowLong(frame->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    frame->SendMessage(WM_COMMAND, ID_ALWAYS_ON_TOP);
    EXPECT_TRUE(topmost());
    frame->SendMessage(WM_COMMAND, ID_ALWAYS_ON_TOP);
    EXPECT_FALSE(topmost());

    CWindowLayout record;
    frame->SetWindowLayoutRecord(&record);
    // The command worked above without a layout record; with one set, it must also store the
    // choice there and mark the layout as changed.
    frame->SendMessage(WM_COMMAND, ID_ALWAYS_ON_TOP);
    EXPECT_EQ(record.alwaysOnTop, 1u);
    EXPECT_TRUE(topmost());
    EXPECT_TRUE(frame->m_layoutChanged);

    // Docked to a screen edge: the caption does not move it, the borders do not size it.
    RECT r = WindowRect(frame->m_hWnd);
    // Hit tests take screen coordinates: the middle of the caption, 8 pixels below the top edge,
    // and a point one pixel inside the bottom right corner.
    const LPARAM caption = MAKELPARAM((r.left + r.right) / 2, r.top + 8);
    const LPARAM corner = MAKELPARAM(r.right - 1, r.bottom - 1);
    const LRESULT freeCaption = frame->SendMessage(WM_NCHITTEST, 0, caption);
    record.layoutWin = 2;
    // The comparison means something only if the point lies on the caption while the window is
    // free, so it is skipped otherwise. HTCLIENT in place of HTCAPTION keeps the system from
    // starting a move.
    if (freeCaption == HTCAPTION)
        EXPECT_EQ(frame->SendMessage(WM_NCHITTEST, 0, caption), HTCLIENT);
    const LRESULT sized = frame->SendMessage(WM_NCHITTEST, 0, corner);
    EXPECT_NE(sized, HTBOTTOMRIGHT);
    record.layoutWin = 0;
    // The record is a local, while the frame lives until TearDown, so the frame must let go of it
    // before the test returns.
    frame->SetWindowLayoutRecord(nullptr);
}

TEST_F(FrameBarsTest, TheBarsGiveTheMenusTheirPictures)
{
    // The painter looks the bars up by id, so they have to be registered before it loads them.
    ASSERT_TRUE(RegisterFrameBarResources(AfxGetApp()->m_hInstance));
    CMenuPainter painter;
    const UINT bars[] = { 210, IDR_FILE_LIST_BAR };
    painter.LoadToolBars(bars, 2);
    // Pictures are numbered on through the bars in the order given, and a command without a
    // picture gives -1. The numbers must survive a colour change.
    EXPECT_EQ(painter.ImageOf(36217), 0) << "the first button of the first bar";
    EXPECT_GE(painter.ImageOf(57635), 1);
    EXPECT_GE(painter.ImageOf(32783), 1);
    EXPECT_EQ(painter.ImageOf(4242), -1);
    painter.OnSysColorChange();
    EXPECT_EQ(painter.ImageOf(36217), 0);
    EXPECT_FALSE(painter.LoadToolBarImages(4242)) << "no such bar";
}

// Every button of every frame's bars says what it does: a tip, and a sentence for the status
// line, both from its command's string. The buttons that turn a picture's file on disk at one
// click say that they change the file.
TEST_F(FrameBarsTest, EveryButtonHasATipAndAStatusLine)
{
    const HINSTANCE module = AfxGetApp()->m_hInstance;
    ASSERT_TRUE(RegisterFrameBarResources(module));
    // The strings are found by command id, so the frame needs no window for this.
    CBaseFrame frame;
    size_t bars = 0;
    const UINT* ids = GetFrameBarIds(&bars);
    ASSERT_GT(bars, 0u);
    for (size_t b = 0; b < bars; ++b) {
        const auto* bar = glimmora::afx::FindToolBarResource(module, ids[b]);
        ASSERT_NE(bar, nullptr) << "bar " << ids[b];
        for (size_t i = 0; i < bar->count; ++i) {
            const UINT command = bar->items[i];
            // A separator has no command and so no text to look for.
            if (command == ID_SEPARATOR)
                continue;
            SCOPED_TRACE("bar " + std::to_string(ids[b]) + ", command " + std::to_string(command));
            CString sentence;
            frame.GetMessageString(command, sentence);
            const CString tip = frame.GetToolTipString(command);
            EXPECT_FALSE(sentence.IsEmpty()) << "no status-bar line";
            EXPECT_FALSE(tip.IsEmpty()) << "no tip";
            const bool turnsTheFile = command == 36769 || command == 36772;
            if (turnsTheFile) {
                EXPECT_NE(sentence.Find("file on disk"), -1) << static_cast<LPCTSTR>(sentence);
                EXPECT_NE(tip.Find("file on disk"), -1) << static_cast<LPCTSTR>(tip);
            }
        }
    }
}

// How a mosaic window looks with its menu, bars, status bar and two panes side by side.
TEST_F(FrameBarsTest, FrameWithMenuBarsStatusAndSplitPanesLooks)
{
    CMosaic::wantsBars = TRUE;
    CBarsFrame* frame = Make(210, 2, RECT { 0, 0, 760, 480 });
    ASSERT_NE(frame, nullptr);
    HMENU menu = ::CreateMenu();
    // The titles share one command id and have no submenus, as they are only there to be drawn.
    // Once SetMenu has attached the menu, it is destroyed with the window.
    for (const char* title : { "&File", "&Edit", "&View", "&Help" })
        ::AppendMenu(menu, MF_STRING, 1, title);
    ::SetMenu(frame->m_hWnd, menu);
    doc.m_layout.layoutMosaic = 0x20000;
    frame->SetWindowLayoutRecord(&doc.m_layout);
    CPaneLayout layout(frame, &doc);
    ASSERT_TRUE(layout.Build());
    POSITION pos = doc.GetFirstViewPosition();
    frame->SetActiveView(pos ? doc.GetNextView(pos) : nullptr, FALSE);
    // The views ask for panes 1, 2 and 5, and a value for a pane the bar does not have is dropped,
    // so the texts are set after the layout is built.
    frame->SetStatusPane(1, 12, kStatusTotalOnly);
    frame->SetStatusPane(2, 3, 0);
    frame->SetStatusPane(5, 48213, 0);
    frame->GetStatusBar().SetPaneText(0, "Ready");
    frame->RecalcLayout();
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::UpdateWindow(frame->m_hWnd);
    glimmora::test::DispatchQueued();
    // The variable names a path where the picture is kept for looking at; without it the picture
    // goes into the test's own home directory.
    const char* keep = std::getenv("GLIMMORA_KEEP_FRAME_BARS_PNG");
    const std::string shot = keep ? std::string(keep) : glimmora::test::HomePath("frame.png");
    ASSERT_TRUE(automation::SaveWindowPng(frame->m_hWnd, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    // The window is 760 wide, so a picture of just one of its two panes would fall well short of
    // this.
    EXPECT_GT(picture->Width(), 700);
}

} // namespace
