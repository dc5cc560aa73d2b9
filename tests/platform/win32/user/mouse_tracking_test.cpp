// tests/platform/win32/user/mouse_tracking_test.cpp
//
// TrackMouseEvent: the leave notice when the pointer's next message is another window's or
// the frame's, the hover notice after the pointer rests, one notice per request, the query,
// cancelling, and bad requests.
#include "tests/platform/win32/user/test_window.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimmora::test;

namespace {

class MouseTrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Get().Clear();
        m_hot = CreateTestWindow("TrackTest", "hot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
            150, nullptr, 0, &m_behaviour);
        m_other = CreateTestWindow(
            "TrackTest", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 220, 0, 200, 150);
        ASSERT_NE(m_hot, nullptr);
        ASSERT_NE(m_other, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_hot);
        DestroyWindow(m_other);
    }

    // Moves the pointer over a window as the display would report it, and runs the queue.
    void MoveOver(HWND hwnd, int x, int y)
    {
        PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    size_t Count(HWND hwnd, UINT message) { return MessageLog::Get().Count(hwnd, message); }

    TestWindow m_behaviour;
    HWND m_hot = nullptr;
    HWND m_other = nullptr;
};

TRACKMOUSEEVENT Request(HWND hwnd, DWORD flags, DWORD hoverMs = HOVER_DEFAULT)
{
    return TRACKMOUSEEVENT { sizeof(TRACKMOUSEEVENT), flags, hwnd, hoverMs };
}

TEST_F(MouseTrackingTest, LeaveComesOnceWhenThePointerMovesToAnotherWindow)
{
    // The window asks on each move, as windows do.
    m_behaviour.handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT e = Request(hwnd, TME_LEAVE);
            TrackMouseEvent(&e);
        }
        return std::nullopt;
    };
    MoveOver(m_hot, 10, 10);
    MoveOver(m_hot, 20, 12);
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 0u);
    TRACKMOUSEEVENT query = Request(nullptr, TME_QUERY);
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, m_hot);
    EXPECT_EQ(query.dwFlags & TME_LEAVE, static_cast<DWORD>(TME_LEAVE));

    MoveOver(m_other, 5, 5);
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 1u);
    MoveOver(m_other, 6, 6);
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 1u); // one notice per request
    query = Request(nullptr, TME_QUERY);
    TrackMouseEvent(&query);
    EXPECT_EQ(query.hwndTrack, nullptr);

    // Onto the frame of the window counts as leaving its client area.
    MoveOver(m_hot, 30, 30);
    PostMessage(m_hot, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(40, 5));
    PumpUntil([&] { return Count(m_hot, WM_MOUSELEAVE) == 2; });
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 2u);
}

TEST_F(MouseTrackingTest, HoverComesAfterThePointerRests)
{
    MoveOver(m_hot, 50, 40);
    TRACKMOUSEEVENT e = Request(m_hot, TME_HOVER | TME_LEAVE, 30);
    ASSERT_TRUE(TrackMouseEvent(&e));
    ASSERT_TRUE(PumpUntil([&] { return Count(m_hot, WM_MOUSEHOVER) == 1; }, 5000));
    auto hovers = MessageLog::Get().Only({ WM_MOUSEHOVER }, m_hot);
    EXPECT_EQ(LOWORD(hovers[0].lParam), 50);
    EXPECT_EQ(HIWORD(hovers[0].lParam), 40);
    // The hover was the one notice asked for; the leave is still wanted.
    TRACKMOUSEEVENT query = Request(nullptr, TME_QUERY);
    TrackMouseEvent(&query);
    EXPECT_EQ(query.dwFlags & (TME_HOVER | TME_LEAVE), static_cast<DWORD>(TME_LEAVE));
    MoveOver(m_other, 1, 1);
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 1u);
    EXPECT_EQ(Count(m_hot, WM_MOUSEHOVER), 1u);
}

TEST_F(MouseTrackingTest, CancelledTrackingAndAPointerElsewhere)
{
    MoveOver(m_hot, 10, 10);
    TRACKMOUSEEVENT e = Request(m_hot, TME_LEAVE);
    ASSERT_TRUE(TrackMouseEvent(&e));
    TRACKMOUSEEVENT cancel = Request(m_hot, TME_LEAVE | TME_CANCEL);
    ASSERT_TRUE(TrackMouseEvent(&cancel));
    MoveOver(m_other, 3, 3);
    EXPECT_EQ(Count(m_hot, WM_MOUSELEAVE), 0u);

    // Asked while the pointer is over another window: the leave is due at once.
    TRACKMOUSEEVENT away = Request(m_hot, TME_LEAVE);
    ASSERT_TRUE(TrackMouseEvent(&away));
    ASSERT_TRUE(PumpUntil([&] { return Count(m_hot, WM_MOUSELEAVE) == 1; }, 2000));
}

TEST_F(MouseTrackingTest, BadRequestsFail)
{
    TRACKMOUSEEVENT e = Request(m_hot, TME_LEAVE);
    e.cbSize = 4;
    EXPECT_FALSE(TrackMouseEvent(&e));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    TRACKMOUSEEVENT none = Request(nullptr, TME_LEAVE);
    EXPECT_FALSE(TrackMouseEvent(&none));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    HWND gone = CreateTestWindow("TrackTest", "gone", WS_OVERLAPPED, 0, 0, 10, 10);
    DestroyWindow(gone);
    TRACKMOUSEEVENT stale = Request(gone, TME_HOVER);
    EXPECT_FALSE(TrackMouseEvent(&stale));
}

} // namespace

// DragDetect after a press at a client point: the mouse leaving the small square around it
// with the button held is a drag; the button coming up first, Esc, or (headless) nothing
// more to come is a click. The mouse messages it looked at are taken from the queue.
TEST_F(MouseTrackingTest, DragDetectTellsADragFromAClick)
{
    const int slop = GetSystemMetrics(SM_CXDRAG);
    ASSERT_GT(slop, 0);
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, POINT>> queued; // client points of m_hot
        BOOL drag;
    };
    const Case cases[] = {
        { "moved away", { { WM_MOUSEMOVE, { 50 + slop + 1, 50 } } }, TRUE },
        { "moved within, then away",
            { { WM_MOUSEMOVE, { 50 + slop, 50 - slop } }, { WM_MOUSEMOVE, { 50, 50 + slop + 3 } } },
            TRUE },
        { "let go", { { WM_LBUTTONUP, { 50, 50 } } }, FALSE },
        { "moved within, let go", { { WM_MOUSEMOVE, { 51, 51 } }, { WM_LBUTTONUP, { 51, 51 } } },
            FALSE },
        { "Esc", { { WM_KEYDOWN, { VK_ESCAPE, 0 } } }, FALSE },
        { "nothing more", {}, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [message, p] : c.queued) {
            if (message == WM_KEYDOWN)
                PostMessage(m_hot, message, static_cast<WPARAM>(p.x), 0);
            else
                PostMessage(
                    m_hot, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
        POINT at { 50, 50 };
        ClientToScreen(m_hot, &at);
        EXPECT_EQ(DragDetect(m_hot, at), c.drag);
        EXPECT_NE(GetCapture(), m_hot) << "the capture is given back";
        MSG left;
        EXPECT_FALSE(PeekMessage(&left, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    }
    EXPECT_FALSE(DragDetect(nullptr, POINT { 0, 0 }));
}
