// tests/platform/afx/rect_tracker_test.cpp
//
// CRectTracker: which part of the rectangle a point is on, moving and resizing it with a
// drag (the minimum size, a clipping window, the adjust and change hooks), cancelling with
// Esc, drawing a new one as a rubber band, and the window left as it was after the drag.
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rect_tracker.h"
#include "platform/afx/win_thread.h"
#include "platform/display/surface.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

CWinApp theTrackerApp("tracker");

std::string RectTrackerShow(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

class RectTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theTrackerApp.AfxWinInit("tracker");
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(
            nullptr, "Tracker", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT { 0, 0, 400, 300 }));
    }
    void TearDown() override
    {
        m_frame->DestroyWindow();
        CWnd::DeleteTempMap();
    }
    // Queues a drag's moves and its release (or a key) as the display would.
    void Queue(const std::vector<POINT>& moves, bool release = true)
    {
        for (POINT p : moves)
            PostMessage(m_frame->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        if (release && !moves.empty())
            PostMessage(
                m_frame->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(moves.back().x, moves.back().y));
    }
    CFrameWnd* m_frame = nullptr;
};

TEST_F(RectTrackerTest, HitTestFindsHandlesBodyAndOutside)
{
    const RECT r { 50, 50, 150, 120 };
    CRectTracker tracker(&r, CRectTracker::solidLine | CRectTracker::resizeInside);
    struct Case {
        POINT at;
        int hit;
    };
    const Case cases[] = { { { 51, 51 }, CRectTracker::hitTopLeft },
        { { 148, 51 }, CRectTracker::hitTopRight }, { { 148, 118 }, CRectTracker::hitBottomRight },
        { { 51, 118 }, CRectTracker::hitBottomLeft }, { { 100, 51 }, CRectTracker::hitTop },
        { { 148, 85 }, CRectTracker::hitRight }, { { 100, 118 }, CRectTracker::hitBottom },
        { { 51, 85 }, CRectTracker::hitLeft }, { { 100, 85 }, CRectTracker::hitMiddle },
        { { 10, 10 }, CRectTracker::hitNothing }, { { 150, 120 }, CRectTracker::hitNothing } };
    for (const Case& c : cases)
        EXPECT_EQ(tracker.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    // Handles outside the rectangle widen what it covers.
    CRectTracker outside(&r, CRectTracker::resizeOutside);
    EXPECT_EQ(outside.HitTest(POINT { 46, 46 }), CRectTracker::hitTopLeft);
    RECT whole {};
    outside.GetTrueRect(&whole);
    EXPECT_EQ(RectTrackerShow(whole), "44,44,156,126");
    // An inverted rectangle's handles stand for the mirrored ones.
    CRectTracker inverted;
    inverted.m_rect = RECT { 150, 120, 50, 50 };
    EXPECT_EQ(inverted.NormalizeHit(CRectTracker::hitTopLeft), CRectTracker::hitBottomRight);
    EXPECT_EQ(inverted.NormalizeHit(CRectTracker::hitLeft), CRectTracker::hitRight);
}

class SnappingTracker : public CRectTracker {
public:
    using CRectTracker::CRectTracker;
    int changes = 0;
    void AdjustRect(int, LPRECT r) override
    {
        r->right = r->left + (r->right - r->left) / 10 * 10;
        r->bottom = r->top + (r->bottom - r->top) / 10 * 10;
    }
    void OnChangedRect(const RECT&) override { ++changes; }
};

TEST_F(RectTrackerTest, DragMovesAndResizesWithinItsLimits)
{
    const RECT r { 50, 50, 150, 120 };
    CRectTracker tracker(&r, CRectTracker::resizeInside);
    Queue({ { 110, 95 }, { 120, 100 } });
    ASSERT_TRUE(tracker.Track(m_frame, POINT { 100, 85 }));
    EXPECT_EQ(RectTrackerShow(tracker.m_rect), "70,65,170,135");

    // Resizing from the bottom right below the minimum keeps the minimum.
    tracker.m_sizeMin = SIZE { 40, 30 };
    Queue({ { 100, 100 }, { 60, 60 } });
    ASSERT_TRUE(tracker.Track(m_frame, POINT { 168, 133 }));
    EXPECT_EQ(RectTrackerShow(tracker.m_rect), "70,65,110,95");

    // Moved against a clipping window, the rectangle stops at its edge.
    RECT client {};
    m_frame->GetClientRect(&client);
    Queue({ { 5000, 5000 } });
    ASSERT_TRUE(tracker.Track(m_frame, POINT { 90, 80 }, FALSE, m_frame));
    EXPECT_EQ(tracker.m_rect.right, client.right);
    EXPECT_EQ(tracker.m_rect.bottom, client.bottom);
    EXPECT_EQ(tracker.m_rect.right - tracker.m_rect.left, 40);

    // The hooks: sizes snapped to tens, each change told.
    SnappingTracker snapping(&r, CRectTracker::resizeInside);
    Queue({ { 155, 125 }, { 163, 137 } });
    ASSERT_TRUE(snapping.Track(m_frame, POINT { 148, 118 }));
    EXPECT_EQ(RectTrackerShow(snapping.m_rect), "50,50,160,130");
    EXPECT_EQ(snapping.changes, 1); // the first move snapped back to where it was
}

TEST_F(RectTrackerTest, EscapeCancelsAndPutsTheRectangleBack)
{
    const RECT r { 50, 50, 150, 120 };
    CRectTracker tracker(&r, CRectTracker::resizeInside);
    Queue({ { 130, 110 } }, false);
    PostMessage(m_frame->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(tracker.Track(m_frame, POINT { 100, 85 }));
    EXPECT_EQ(RectTrackerShow(tracker.m_rect), RectTrackerShow(r));
    EXPECT_EQ(GetCapture(), nullptr);
    // Nowhere near the rectangle: nothing to track.
    EXPECT_FALSE(tracker.Track(m_frame, POINT { 300, 250 }));
}

TEST_F(RectTrackerTest, RubberBandDrawsANewRectangleAndLeavesTheWindowClean)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    UpdateWindow(m_frame->m_hWnd);
    const std::string before = glimmora::test::HomePath("before.png");
    const std::string after = glimmora::test::HomePath("after.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame->m_hWnd, before));

    CRectTracker band;
    Queue({ { 30, 20 }, { 80, 60 } });
    ASSERT_TRUE(band.TrackRubberBand(m_frame, POINT { 10, 10 }));
    EXPECT_EQ(RectTrackerShow(band.m_rect), "10,10,80,60");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame->m_hWnd, after));
    auto a = glimmora::display::LoadPng(before);
    auto b = glimmora::display::LoadPng(after);
    ASSERT_TRUE(a && b);
    int different = 0;
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            different += a->Pixel(x, y) != b->Pixel(x, y);
    EXPECT_EQ(different, 0) << "the outline drawn while dragging was not taken away";

    // Drawn backwards: the rectangle comes out the right way round.
    Queue({ { 0, 0 } });
    ASSERT_TRUE(band.TrackRubberBand(m_frame, POINT { 40, 30 }));
    EXPECT_EQ(RectTrackerShow(band.m_rect), "0,0,40,30");
    // A click without a drag draws nothing.
    PostMessage(m_frame->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
    EXPECT_FALSE(band.TrackRubberBand(m_frame, POINT { 40, 30 }));
}

} // namespace
