// tests/platform/afx/ole_drag_drop_test.cpp
//
// The framework's drag and drop between two frames' views, driven by posted mouse messages:
// a view with a registered COleDropTarget hears the drag in client points and takes the data
// a COleDataSource offers; an answer the source does not allow is mapped to one it does; a view
// with scroll bars scrolls while the pointer rests near its edge; the standard drop source's
// rules.
#include "platform/afx/frame_wnd.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/afx/view.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Plays whole drags without a user: a test posts the input messages first and then calls Drag,
// because DoDragDrop reads the queue in its own loop and returns only when the drag has ended.
// CDropView logs what its drop target reports and replies with its answer field, and the test
// reads the results afterwards. The text travels as a global block made by Block and read back by
// Text, which frees the block, so its handle must not be used again.
std::string Text(HGLOBAL block)
{
    if (!block)
        return "(none)";
    std::string s(static_cast<const char*>(GlobalLock(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    return s;
}

HGLOBAL Block(const char* s)
{
    // One byte more than the length, for the terminator Text relies on: 11 bytes for "garden.jpg".
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
    std::memcpy(GlobalLock(block), s, std::strlen(s) + 1);
    GlobalUnlock(block);
    return block;
}

class CDropView : public CView {
    DECLARE_DYNCREATE(CDropView)
public:
    DWORD OnDragEnter(COleDataObject* data, DWORD keys, POINT point) override
    {
        log.push_back("enter " + At(point));
        offered = data->IsDataAvailable(CF_TEXT) && !data->IsDataAvailable(CF_HDROP);
        return answer;
    }
    DWORD OnDragOver(COleDataObject*, DWORD, POINT point) override
    {
        log.push_back("over " + At(point));
        return answer;
    }
    void OnDragLeave() override { log.push_back("leave"); }
    BOOL OnDrop(COleDataObject* data, DWORD effect, POINT point) override
    {
        log.push_back("drop " + std::to_string(effect) + " " + At(point));
        // GetGlobalData hands over a block the receiver must free, which Text does.
        dropped = Text(data->GetGlobalData(CF_TEXT));
        return TRUE;
    }
    void OnDraw(HDC) override { }
    // Returns without scrolling, so only the request is recorded; the low word is the scroll code,
    // 1 for SB_LINEDOWN.
    LRESULT OnVScroll(WPARAM code, LPARAM)
    {
        log.push_back("vscroll " + std::to_string(LOWORD(code)));
        return 0;
    }

    static std::string At(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    DWORD answer = DROPEFFECT_COPY;
    std::vector<std::string> log;
    bool offered = false;
    std::string dropped;
    COleDropTarget target;

    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDropView, CView)
BEGIN_MESSAGE_MAP(CDropView, CView)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
END_MESSAGE_MAP()

// The view of a frame at x, with its client area's origin on the screen.
struct Pane {
    CFrameWnd* frame = nullptr;
    CDropView* view = nullptr;
    POINT origin {};
};

Pane MakePane(int x, DWORD viewStyle)
{
    Pane pane;
    pane.frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CDropView);
    // Frames at 0 and 400 cover 0 to 250 and 400 to 650, so no point lies over both views.
    const RECT at { x, 0, x + 250, 200 };
    if (!pane.frame->Create(
            nullptr, "Drops", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context))
        return pane;
    // A view created through the context gets AFX_IDW_PANE_FIRST as its id. If it is missing or of
    // another class, view stays null and SetUp stops the test.
    pane.view = dynamic_cast<CDropView*>(
        CWnd::FromHandlePermanent(GetDlgItem(pane.frame->m_hWnd, AFX_IDW_PANE_FIRST)));
    if (pane.view) {
        ::SetWindowLong(pane.view->m_hWnd, GWL_STYLE,
            ::GetWindowLong(pane.view->m_hWnd, GWL_STYLE) | viewStyle);
        ::ClientToScreen(pane.view->m_hWnd, &pane.origin);
    }
    return pane;
}

class OleDragDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        from = MakePane(0, 0);
        to = MakePane(400, WS_VSCROLL);
        ASSERT_TRUE(from.view && to.view);
        ASSERT_TRUE(to.view->target.Register(to.view));
        ASSERT_FALSE(to.view->target.Register(to.view)); // once
    }
    void TearDown() override
    {
        // The delay is shared by all drop targets and one test sets it to 0.
        COleDropTarget::nScrollDelay = 50;
        for (Pane* p : { &from, &to })
            if (p->frame)
                p->frame->DestroyWindow();
        // Empties the queue so that a leftover message cannot reach the next test's drag.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }

    // A mouse message to the source view at a point of the target view's client area.
    void Mouse(UINT message, int x, int y, DWORD keys)
    {
        // The source view receives the messages for the whole drag, so the point goes from the
        // target's client area to the screen and into the source's points. With frames 400 apart
        // and alike, 40,50 in the target becomes 440,50.
        POINT p { to.origin.x + x, to.origin.y + y };
        ::ScreenToClient(from.view->m_hWnd, &p);
        ::PostMessage(from.view->m_hWnd, message, keys, MAKELPARAM(p.x, p.y));
    }

    DROPEFFECT Drag(DWORD effects)
    {
        COleDataSource source;
        source.CacheGlobalData(CF_TEXT, Block("garden.jpg"));
        return source.DoDragDrop(effects);
    }

    Pane from, to;
};

TEST_F(OleDragDropTest, TheViewHearsTheDragInItsOwnPointsAndTakesTheData)
{
    Mouse(WM_MOUSEMOVE, 40, 50, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 60, 70, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 60, 70, 0);
    // The first move is the enter, the second an over, the release the drop; the view's default
    // answer gives copy, logged as "drop 1".
    EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_TRUE(to.view->offered);
    EXPECT_EQ(to.view->dropped, "garden.jpg");
    ASSERT_FALSE(to.view->log.empty());
    EXPECT_EQ(to.view->log.front(), "enter 40,50");
    EXPECT_EQ(to.view->log.back(), "drop 1 60,70");
    EXPECT_TRUE(from.view->log.empty()); // no target there
}

TEST_F(OleDragDropTest, AnAnswerTheSourceDoesNotAllowBecomesOneItDoes)
{
    struct Case {
        const char* what;
        DWORD answer;
        DWORD allowed;
        DROPEFFECT expected;
    };
    // With move and link both allowed, a copy the source rules out turns into the move; it becomes
    // a link when nothing else is left.
    const Case kCases[] = {
        { "copy allowed", DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY },
        { "copy becomes a move", DROPEFFECT_COPY, DROPEFFECT_MOVE | DROPEFFECT_LINK,
            DROPEFFECT_MOVE },
        { "move becomes a copy", DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_COPY },
        { "copy becomes a link", DROPEFFECT_COPY, DROPEFFECT_LINK, DROPEFFECT_LINK },
        { "a link is never put in place", DROPEFFECT_LINK, DROPEFFECT_COPY, DROPEFFECT_NONE },
        { "the view refuses", DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_NONE },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        to.view->answer = c.answer;
        to.view->log.clear();
        to.view->dropped.clear();
        Mouse(WM_MOUSEMOVE, 40, 50, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 40, 50, 0);
        EXPECT_EQ(Drag(c.allowed), c.expected);
        // DROPEFFECT_NONE is 0, so the expected effect also says whether OnDrop ran; without it
        // dropped stays as cleared above.
        EXPECT_EQ(to.view->dropped, c.expected ? "garden.jpg" : "");
    }
}

TEST_F(OleDragDropTest, AViewWithScrollBarsScrollsNearItsEdge)
{
    COleDropTarget::nScrollDelay = 0;
    RECT client {};
    ::GetClientRect(to.view->m_hWnd, &client);
    Mouse(WM_MOUSEMOVE, 40, 50, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 40, client.bottom - 3, MK_LBUTTON); // within the inset
    Mouse(WM_MOUSEMOVE, 40, 50, MK_LBUTTON); // back
    PostMessage(from.view->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Drag(DROPEFFECT_COPY), DROPEFFECT_NONE);
    // Entering the edge zone scrolls one line and tells the view the drag has left; coming back is
    // a new enter. Escape causes the last leave, and no drop.
    EXPECT_EQ(to.view->log,
        (std::vector<std::string> {
            "enter 40,50", "vscroll 1", "leave", "enter 40,50", "over 40,50", "leave" }));
}

TEST(OleDropSourceTest, EscapeCancelsAndTheButtonLetGoDrops)
{
    struct Case {
        BOOL escape;
        DWORD keys;
        SCODE expected;
    };
    // A drag goes on with exactly one mouse button down, left or right; with none it drops, with
    // both it cancels. Escape wins even while the button is held. MK_SHIFT does not count as a
    // button.
    const Case kCases[] = {
        { FALSE, MK_LBUTTON, S_OK },
        { FALSE, MK_RBUTTON | MK_CONTROL, S_OK },
        { FALSE, MK_SHIFT, DRAGDROP_S_DROP },
        { TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL },
        { FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL },
    };
    COleDropSource source;
    for (const Case& c : kCases)
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.expected) << c.keys;
    EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

} // namespace
