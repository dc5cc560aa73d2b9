// tests/imagewindow/selection_tracker_test.cpp
//
// The selection tracker and the hot-zone list on a window of their own: the part of the
// rectangle each point hits, the rectangle a drag makes (resized, moved, inverted, kept
// inside the limits), the XOR feedback and handles taken away by drawing them again, the
// messages the list sends its owner for clicks, drags and cancels, and the plain-name check.
#include "core/registered_messages.h"
#include "core/start_entry.h"
#include "imagewindow/selection/selection_tracker.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

// Answers the list's queries from its own table of zones and records the drag results.
class COwnerWnd : public CFrameWnd {
public:
    std::map<DWORD, RECT> zones;
    RECT limits {};
    std::vector<RECT> results;
    int queries = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CORVA_HOTZONELIST)
            return CFrameWnd::WindowProc(message, wParam, lParam);
        ++queries;
        switch (wParam) {
        case kHotZoneResult:
            results.push_back(*reinterpret_cast<RECT*>(lParam));
            return 0;
        case kHotZoneQueryRect: {
            auto* query = reinterpret_cast<HotZoneQuery*>(lParam);
            auto it = zones.find(query->zoneId);
            if (it == zones.end())
                return 0;
            query->rect = it->second;
            return 1;
        }
        case kHotZoneQueryLimits:
            if (IsRectEmpty(&limits))
                return 0;
            *reinterpret_cast<RECT*>(lParam) = limits;
            return 1;
        default:
            return 0;
        }
    }
};

class SelectionTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("tracker");
        m_owner = new COwnerWnd;
        ASSERT_TRUE(m_owner->Create(
            nullptr, "Zones", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT { 0, 0, 320, 240 }));
        // A patterned background, so that an inverted pixel always shows.
        HDC dc = GetDC(m_owner->m_hWnd);
        for (int y = 0; y < 200; y += 10)
            for (int x = 0; x < 300; x += 10) {
                RECT cell { x, y, x + 10, y + 10 };
                HBRUSH brush = CreateSolidBrush(RGB(x % 256, y % 256, (x + y) % 256));
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        ReleaseDC(m_owner->m_hWnd, dc);
        m_list.SetOwner(m_owner->m_hWnd);
    }
    void TearDown() override
    {
        m_list.CancelDrag();
        m_list.RemoveAllZones();
        m_owner->DestroyWindow();
        CWnd::DeleteTempMap();
    }
    // The owner's client pixels, to compare before and after drawing.
    std::vector<COLORREF> Snapshot()
    {
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(m_owner->m_hWnd);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(m_owner->m_hWnd, dc);
        return pixels;
    }
    static int Differ(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    COwnerWnd* m_owner = nullptr;
    CHotZoneList m_list;
};

TEST_F(SelectionTrackerTest, HitTestFindsEachHandleAndTheBody)
{
    CSelectionTracker tracker;
    tracker.m_rect = RECT { 50, 40, 150, 120 };
    // Each handle is hit at its centre and at its square's corners.
    for (int i = kHitTopLeft; i <= kHitLeft; ++i) {
        RECT square {};
        tracker.GetHandleRect(i, &square);
        EXPECT_EQ(square.right - square.left, tracker.m_handleSize);
        EXPECT_EQ(
            tracker.HitTest((square.left + square.right) / 2, (square.top + square.bottom) / 2), i);
        EXPECT_EQ(tracker.HitTest(square.left, square.top), i);
        EXPECT_EQ(tracker.HitTest(square.right - 1, square.bottom - 1), i);
    }
    // Centres one pixel inside the corners (offset -1) and at the middle of the edges.
    RECT square {};
    tracker.GetHandleRect(kHitTopLeft, &square);
    EXPECT_EQ(Show(square), "48,38,54,44");
    tracker.GetHandleRect(kHitBottomRight, &square);
    EXPECT_EQ(Show(square), "147,117,153,123");
    tracker.GetHandleRect(kHitRight, &square);
    EXPECT_EQ(Show(square), "147,77,153,83");
    EXPECT_EQ(tracker.HitTest(100, 80), kHitInside);
    EXPECT_EQ(tracker.HitTest(30, 30), kHitNothing);
    EXPECT_EQ(tracker.HitTest(160, 80), kHitNothing);
    // The list answers nothing while it holds no zone.
    EXPECT_EQ(m_list.HitTest(100, 80), kHitNothing);
}

TEST_F(SelectionTrackerTest, DragsResizeMoveAndStayInsideTheLimits)
{
    struct Case {
        const char* what;
        RECT rect;
        int hit;
        POINT to; // from (100, 100)
        RECT limits;
        BOOL moveOnly;
        const char* expected;
    };
    const RECT r { 60, 60, 140, 120 };
    const RECT none {};
    const Case cases[] = {
        { "new zone from a point", { 100, 100, 100, 100 }, kHitNothing, { 130, 150 }, none, FALSE,
            "100,100,130,150" },
        { "new zone drawn backwards", { 100, 100, 100, 100 }, kHitNothing, { 70, 80 }, none, FALSE,
            "70,80,100,100" },
        { "top-left corner", r, kHitTopLeft, { 90, 95 }, none, FALSE, "50,55,140,120" },
        { "right edge", r, kHitRight, { 120, 140 }, none, FALSE, "60,60,160,120" },
        { "bottom edge past the top", r, kHitBottom, { 100, 20 }, none, FALSE, "60,40,140,60" },
        { "body moves", r, kHitInside, { 110, 90 }, none, FALSE, "70,50,150,110" },
        { "move-only handle moves", r, kHitBottomRight, { 110, 90 }, none, TRUE, "70,50,150,110" },
        { "resize clamped", r, kHitBottomRight, { 300, 300 }, { 0, 0, 200, 150 }, FALSE,
            "60,60,200,150" },
        { "move pushed back inside", r, kHitInside, { 0, 100 }, { 20, 20, 200, 150 }, FALSE,
            "20,60,100,120" },
        { "larger than the limits: cut and placed inside", { 0, 0, 300, 300 }, kHitInside,
            { 150, 150 }, { 10, 10, 110, 90 }, FALSE, "10,10,110,90" },
    };
    for (const Case& c : cases) {
        CSelectionTracker tracker;
        tracker.m_rect = c.rect;
        tracker.m_moveOnly = c.moveOnly;
        tracker.SetLimits(IsRectEmpty(&c.limits) ? nullptr : &c.limits);
        RECT out {};
        tracker.DrawDragFeedback(nullptr, 100, 100, c.to.x, c.to.y, c.hit, &out);
        EXPECT_EQ(Show(out), c.expected) << c.what;
    }
}

TEST_F(SelectionTrackerTest, FeedbackAndHandlesAreTakenAwayByDrawingThemAgain)
{
    const auto before = Snapshot();
    HDC dc = GetDC(m_owner->m_hWnd);
    CSelectionTracker tracker;
    tracker.m_rect = RECT { 40, 30, 160, 110 };
    for (int shape : { kFeedbackRectangle, kFeedbackEllipse }) {
        tracker.m_shape = shape;
        tracker.DrawDragFeedback(dc, 0, 0, 20, 10, kHitInside, nullptr);
        EXPECT_GT(Differ(before, Snapshot()), 50) << "shape " << shape;
        tracker.DrawDragFeedback(dc, 0, 0, 20, 10, kHitInside, nullptr);
        EXPECT_EQ(Differ(before, Snapshot()), 0) << "shape " << shape;
    }
    tracker.DrawHandles(dc);
    const auto handles = Snapshot();
    EXPECT_GT(Differ(before, handles), 8 * 16);
    // Only the handle squares changed.
    HDC check = GetDC(m_owner->m_hWnd);
    EXPECT_EQ(GetPixel(check, 100, 70), before[70 * 300 + 100]);
    ReleaseDC(m_owner->m_hWnd, check);
    tracker.DrawHandles(dc);
    EXPECT_EQ(Differ(before, Snapshot()), 0);
    ReleaseDC(m_owner->m_hWnd, dc);
}

TEST_F(SelectionTrackerTest, TheListReportsDragsToItsOwnerButNotClicks)
{
    // A click: nothing goes to the owner; the drawn feedback never appeared.
    const auto before = Snapshot();
    ASSERT_TRUE(m_list.BeginDrag(50, 50, kFeedbackRectangle));
    EXPECT_EQ(GetCapture(), m_owner->m_hWnd);
    EXPECT_TRUE(m_list.DragTo(52, 48));
    EXPECT_EQ(Differ(before, Snapshot()), 0);
    EXPECT_TRUE(m_list.EndDrag(52, 48));
    EXPECT_TRUE(m_owner->results.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(m_list.EndDrag(52, 48)) << "no drag is active any more";
    EXPECT_FALSE(m_list.DragTo(60, 60));

    // A drag: the feedback follows the mouse, is gone at the end, and the owner gets it.
    ASSERT_TRUE(m_list.BeginDrag(50, 50, kFeedbackRectangle));
    EXPECT_TRUE(m_list.DragTo(90, 70));
    EXPECT_GT(Differ(before, Snapshot()), 0);
    EXPECT_TRUE(m_list.DragTo(120, 90));
    EXPECT_TRUE(m_list.EndDrag(120, 90));
    EXPECT_EQ(Differ(before, Snapshot()), 0);
    ASSERT_EQ(m_owner->results.size(), 1u);
    EXPECT_EQ(Show(m_owner->results[0]), "50,50,120,90");

    // Out beyond the tolerance and back: a 1 x 1 zone is reported as 2 x 2.
    ASSERT_TRUE(m_list.BeginDrag(10, 10, kFeedbackEllipse));
    m_list.DragTo(30, 30);
    m_list.DragTo(11, 11);
    m_list.EndDrag(11, 11);
    ASSERT_EQ(m_owner->results.size(), 2u);
    EXPECT_EQ(Show(m_owner->results[1]), "10,10,12,12");

    // The owner's limits hold the drag in.
    m_owner->limits = RECT { 0, 0, 100, 80 };
    ASSERT_TRUE(m_list.BeginDrag(50, 50, kFeedbackRectangle));
    m_list.DragTo(200, 200);
    m_list.EndDrag(200, 200);
    ASSERT_EQ(m_owner->results.size(), 3u);
    EXPECT_EQ(Show(m_owner->results[2]), "50,50,100,80");

    // Cancelled: no result, the feedback gone, the capture given back.
    m_owner->limits = RECT {};
    ASSERT_TRUE(m_list.BeginDrag(50, 50, kFeedbackRectangle));
    m_list.DragTo(150, 120);
    EXPECT_TRUE(m_list.CancelDrag());
    EXPECT_FALSE(m_list.CancelDrag());
    EXPECT_EQ(Differ(before, Snapshot()), 0);
    EXPECT_EQ(m_owner->results.size(), 3u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SelectionTrackerTest, ZonesAreSelectedMovedAndRemovedThroughTheOwner)
{
    m_owner->zones[0] = RECT { 40, 40, 120, 100 };
    m_owner->zones[7] = RECT { 150, 60, 200, 120 };
    EXPECT_EQ(m_list.AddZone(nullptr, static_cast<DWORD>(-1), 0), nullptr);
    POSITION first = m_list.AddZone(nullptr, 0, 0);
    ASSERT_NE(first, nullptr);
    m_list.AddZone(first, 7, kZoneMoveOnly);
    m_list.AddZone(nullptr, 9, 0); // the owner does not know it
    EXPECT_EQ(m_list.GetCount(), 3);
    DWORD current = 0;
    EXPECT_FALSE(m_list.GetCurrentZone(&current)) << "added zones start unselected";
    EXPECT_FALSE(m_list.SelectZone(9));
    EXPECT_FALSE(m_list.SelectZone(42));
    ASSERT_TRUE(m_list.SelectZone(0));
    EXPECT_FALSE(m_list.SelectZone(0)) << "already the selected one";
    EXPECT_TRUE(m_list.GetCurrentZone(&current));
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(Show(m_list.GetTracker().m_rect), "40,40,120,100");
    EXPECT_FALSE(m_list.GetTracker().m_moveOnly);

    // Dragging the body moves it; the owner stores the result and the tracker follows.
    ASSERT_TRUE(m_list.BeginDrag(80, 70, kFeedbackRectangle));
    m_list.DragTo(90, 80);
    m_list.EndDrag(90, 80);
    ASSERT_EQ(m_owner->results.size(), 1u);
    EXPECT_EQ(Show(m_owner->results[0]), "50,50,130,110");
    m_owner->zones[0] = m_owner->results[0];
    EXPECT_TRUE(m_list.RecalcSelectionRect(nullptr));
    EXPECT_EQ(m_list.HitTest(129, 109), kHitBottomRight);

    // A move-only zone: its handles move it as well.
    ASSERT_TRUE(m_list.SelectZone(7));
    EXPECT_TRUE(m_list.GetTracker().m_moveOnly);
    EXPECT_EQ(Show(m_list.GetTracker().m_rect), "150,60,200,120");
    RECT handle {};
    m_list.GetTracker().GetHandleRect(kHitBottomRight, &handle);
    ASSERT_TRUE(m_list.BeginDrag(handle.left + 3, handle.top + 3, kFeedbackRectangle));
    m_list.DragTo(handle.left - 7, handle.top + 3);
    m_list.EndDrag(handle.left - 7, handle.top + 3);
    ASSERT_EQ(m_owner->results.size(), 2u);
    EXPECT_EQ(Show(m_owner->results[1]), "140,60,190,120");

    // A press on nothing removes every zone; with no shape to draw nothing starts.
    EXPECT_FALSE(m_list.BeginDrag(5, 5, -1));
    EXPECT_TRUE(m_list.IsEmpty());
    EXPECT_TRUE(IsRectEmpty(&m_list.GetTracker().m_rect));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(NameTextTest, LettersDigitsBlanksAndUnderscoresOnly)
{
    const struct {
        const char* text;
        BOOL valid;
    } cases[] = {
        { "", TRUE },
        { "Summer 2024_final", TRUE },
        { "abc_XYZ 09", TRUE },
        { "two-words", FALSE },
        { "dot.", FALSE },
        { "tab\there", FALSE },
        { "caf\xC3\xA9", FALSE },
        { "slash/", FALSE },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNameText(c.text), c.valid) << c.text;
    EXPECT_TRUE(IsValidNameText(nullptr));
}

} // namespace
