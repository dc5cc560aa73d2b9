// tests/core/scrolling_wnd_test.cpp
//
// The scrolling window driven through its messages: default page and line sizes, the bars'
// ranges and the clamped position, scroll codes, the wheel in both modes (lines, the page
// limit downwards, none upwards, Ctrl and Shift), centring of a small total, scale to fit, and
// the drawing's origin.
#include "core/frame/scrolling_wnd.h"

#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Drives a scrolling window through real messages and compares its positions, limits and painting
// with exact numbers. The fixture shows a host window, Make puts a probe child of a known size
// into it, and a test then sets the scroll sizes, sends messages and reads the result through Pos.
// Sizes come first, because the limits follow from the total less the client area. The probe's
// OnDraw records what the DC looked like at the last paint, so drawing checks must force a paint
// before they read it.
class CProbeWnd : public CScrollingWnd {
public:
    explicit CProbeWnd(BOOL noScrollBars)
        : CScrollingWnd(noScrollBars)
    {
    }
    void OnDraw(HDC hdc) override
    {
        ++draws;
        ::GetViewportOrgEx(hdc, &origin);
        // The conversion has to happen here, while the DC still carries the mapping set up for
        // this paint.
        POINT pt { 100, 100 };
        ::LPtoDP(hdc, &pt, 1);
        mapped = pt;
    }
    // Lets a test choose the answer the base class gets when it asks whether to repaint straight
    // after a scroll.
    BOOL RedrawAfterScroll() override { return redraw; }
    int draws = 0;
    POINT origin {};
    POINT mapped {};
    BOOL redraw = FALSE;
};

class ScrollingWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0,
            600, 400, nullptr, nullptr));
        parent.ShowWindow(SW_SHOW); // only a visible window is painted
    }
    void TearDown() override
    {
        // The probe's window goes before its object is deleted, and both go before the parent. The
        // pointer stays null in a test that made no probe.
        if (probe && probe->GetSafeHwnd())
            probe->DestroyWindow();
        delete probe;
        parent.DestroyWindow();
        // No message loop idles in these tests to clear MFC's temporary window objects, so they
        // are dropped by hand.
        CWnd::DeleteTempMap();
    }
    // Call it once per test: the fixture keeps one pointer, and TearDown deletes only that probe.
    CProbeWnd& Make(
        BOOL noScrollBars, DWORD style = WS_HSCROLL | WS_VSCROLL, int cx = 200, int cy = 100)
    {
        probe = new CProbeWnd(noScrollBars);
        const RECT rect { 0, 0, cx, cy };
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(probe->Create(
            AfxRegisterWndClass(0), "scroll", WS_CHILD | WS_VISIBLE | style, rect, &parent, 100));
        return *probe;
    }
    static WPARAM Wheel(short delta, UINT keys = 0)
    {
        // The cast keeps the sign bits in the high word: -120 travels as 0xFF88 and reads back as
        // -120 when taken as a short.
        return MAKEWPARAM(keys, static_cast<WORD>(delta));
    }
    POINT Pos() const
    {
        // Asks the class, not the system's scroll bar; without bars the two differ, as a later
        // test shows with 70 against 0.
        return POINT { probe->GetScrollPos(SB_HORZ), probe->GetScrollPos(SB_VERT) };
    }

    CWnd parent;
    CProbeWnd* probe = nullptr;
};

TEST_F(ScrollingWndTest, ZeroPageAndLineAreTenthsOfTheTotalAndOfThePage)
{
    CProbeWnd& w = Make(FALSE);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    // A tenth of 1000 is a page of 100, and a tenth of that is a line of 10.
    EXPECT_EQ(w.GetPageSize().cx, 100);
    EXPECT_EQ(w.GetPageSize().cy, 50);
    EXPECT_EQ(w.GetLineSize().cx, 10);
    EXPECT_EQ(w.GetLineSize().cy, 5);
    // A metric mode counts in device units, positive although y grows upwards there.
    w.SetScrollSizes(MM_LOMETRIC, SIZE { 254, -254 });
    // 254 tenths of a millimetre are one inch, which is 96 pixels at 96 dpi.
    EXPECT_EQ(w.GetDeviceTotalSize().cx, 96);
    EXPECT_EQ(w.GetDeviceTotalSize().cy, 96);
}

TEST_F(ScrollingWndTest, BarsGetRangeAndPageAndScrollCodesStayInside)
{
    CProbeWnd& w = Make(FALSE);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    SCROLLINFO info { sizeof info, SIF_ALL, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(::GetScrollInfo(w.GetSafeHwnd(), SB_HORZ, &info));
    // The range is inclusive, so 1000 units end at 999. With a page of 200 the last position is
    // 999 - 200 + 1 = 800.
    EXPECT_EQ(info.nMax, 999);
    EXPECT_EQ(info.nPage, 200u);
    EXPECT_EQ(w.GetScrollLimit(SB_HORZ), 800);
    EXPECT_EQ(w.GetScrollLimit(SB_VERT), 400);

    struct Step {
        UINT msg;
        UINT code;
        UINT pos;
        POINT expected;
    };
    // Each step starts where the one before ended, so the order matters: a line of 5, then a page
    // of 50, gives 55. Both axes are compared to show that the other one stays put.
    const Step steps[] = {
        { WM_VSCROLL, SB_LINEDOWN, 0, { 0, 5 } },
        { WM_VSCROLL, SB_PAGEDOWN, 0, { 0, 55 } },
        { WM_HSCROLL, SB_THUMBTRACK, 300, { 300, 55 } },
        { WM_HSCROLL, SB_THUMBPOSITION, 10, { 300, 55 } }, // the end of a drag moves nothing
        { WM_HSCROLL, SB_ENDSCROLL, 0, { 300, 55 } },
        { WM_VSCROLL, SB_BOTTOM, 0, { 300, 400 } }, // the largest integer, clamped
        { WM_HSCROLL, SB_PAGEUP, 0, { 200, 400 } },
        { WM_HSCROLL, SB_TOP, 0, { 0, 400 } },
        { WM_VSCROLL, SB_LINEUP, 0, { 0, 395 } },
    };
    for (const Step& s : steps) {
        ::SendMessage(w.GetSafeHwnd(), s.msg, MAKEWPARAM(s.code, s.pos), 0);
        EXPECT_EQ(Pos().x, s.expected.x) << s.code;
        EXPECT_EQ(Pos().y, s.expected.y) << s.code;
    }
    // Another window's scroll-bar control is ignored.
    ::SendMessage(
        w.GetSafeHwnd(), WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(parent.GetSafeHwnd()));
    EXPECT_EQ(Pos().y, 395);

    // The window grows past the content's end: the position comes back.
    w.MoveWindow(0, 0, 900, 400);
    EXPECT_EQ(Pos().x, 0);
    // 500 high in a client of 400 leaves a limit of 100, so 395 is pulled back to 100.
    EXPECT_EQ(Pos().y, 100);
}

TEST_F(ScrollingWndTest, WithoutTheBarStylesNothingScrolls)
{
    CProbeWnd& w = Make(FALSE, 0);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    ::SendMessage(w.GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Pos().y, 0);
    EXPECT_EQ(::SendMessage(w.GetSafeHwnd(), WM_MOUSEWHEEL, Wheel(-120), 0), 0);
}

TEST_F(ScrollingWndTest, WheelScrollsLinesAPageAtMostDownwardsAndAnyAmountUpwards)
{
    // The numbers below count on three lines a notch, which with lines of 10 makes 30.
    ASSERT_EQ(CScrollingWnd::GetMouseScrollLines(), 3u);
    CProbeWnd& w = Make(FALSE, WS_VSCROLL, 200, 100);
    w.SetScrollSizes(MM_TEXT, SIZE { 200, 1000 }, SIZE { 0, 20 }, SIZE { 0, 10 });
    const HWND h = w.GetSafeHwnd();
    EXPECT_EQ(::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120), 0), 1);
    EXPECT_EQ(Pos().y, 20); // 30 limited to the page of 20
    w.SetScrollSizes(MM_TEXT, SIZE { 200, 1000 }, SIZE { 0, 100 }, SIZE { 0, 10 });
    ::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120), 0);
    // New sizes in bar mode keep the position: 20 + 30, as the page of 100 no longer limits the
    // step.
    EXPECT_EQ(Pos().y, 50);
    ::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120), 0);
    EXPECT_EQ(Pos().y, 80);
    w.SetScrollSizes(MM_TEXT, SIZE { 200, 1000 }, SIZE { 0, 20 }, SIZE { 0, 10 });
    ::SendMessage(h, WM_MOUSEWHEEL, Wheel(120), 0);
    EXPECT_EQ(Pos().y, 50); // upwards 30, whatever the page
    // With Ctrl or Shift the bar mode leaves the wheel to others.
    EXPECT_EQ(::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120, MK_CONTROL), 0), 0);
    EXPECT_EQ(::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120, MK_SHIFT), 0), 0);
    EXPECT_EQ(Pos().y, 50);
}

TEST_F(ScrollingWndTest, WithoutBarsPositionsAreKeptAndShiftTurnsTheWheelSideways)
{
    CProbeWnd& w = Make(TRUE, 0, 200, 100);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 }, SIZE { 100, 100 }, SIZE { 10, 10 });
    const HWND h = w.GetSafeHwnd();
    EXPECT_EQ(w.GetScrollLimit(SB_HORZ), 800);
    EXPECT_EQ(w.GetScrollLimit(SB_VERT), 400);
    ::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120), 0);
    EXPECT_EQ(Pos().y, 30);
    ::SendMessage(h, WM_MOUSEWHEEL, Wheel(-240, MK_SHIFT), 0);
    // Two notches are six lines of 10, sideways because of Shift.
    EXPECT_EQ(Pos().x, 60);
    EXPECT_EQ(::SendMessage(h, WM_MOUSEWHEEL, Wheel(-120, MK_CONTROL), 0), 0);
    EXPECT_EQ(Pos().y, 30);
    // SetScrollPos answers the previous value; the window keeps no bar range.
    EXPECT_EQ(w.SetScrollPos(SB_VERT, 70, FALSE), 30);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 70);
    EXPECT_EQ(::GetScrollPos(h, SB_VERT), 0);
    w.ScrollToPosition(POINT { 5000, -5 });
    EXPECT_EQ(Pos().x, 800);
    EXPECT_EQ(Pos().y, 0);
    // New sizes start again at the origin.
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    EXPECT_EQ(Pos().x, 0);
}

TEST_F(ScrollingWndTest, SmallContentIsCentredAndTheDrawingFollowsTheScroll)
{
    CProbeWnd& w = Make(TRUE, 0, 200, 100);
    w.SetCentre(TRUE);
    w.SetScrollSizes(MM_TEXT, SIZE { 51, 500 });
    const POINT device = w.GetDeviceScrollPosition();
    EXPECT_EQ(device.x, -74); // -(200 - 51) / 2, towards zero
    EXPECT_EQ(device.y, 0);
    w.SetScrollPos(SB_VERT, 40, FALSE);
    // The position was set without a redraw, so the window is invalidated and painted at once;
    // OnDraw has then run before the checks.
    w.Invalidate(TRUE);
    w.UpdateWindow();
    ASSERT_GT(w.draws, 0);
    // The origin is the device scroll position negated: 74 pixels of centring across, 40 scrolled
    // off the top.
    EXPECT_EQ(w.origin.x, 74);
    EXPECT_EQ(w.origin.y, -40);
}

TEST_F(ScrollingWndTest, ScaleToFitFillsTheClientAndFollowsItsSize)
{
    CProbeWnd& w = Make(FALSE, WS_HSCROLL | WS_VSCROLL, 200, 100);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    ::SendMessage(w.GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    w.SetScaleToFitSize(SIZE { 400, 400 });
    EXPECT_EQ(w.GetMapMode(), kScaleToFit);
    // The page down before made the position 50, so zero here shows that scaling resets it.
    EXPECT_EQ(Pos().y, 0);
    EXPECT_EQ(w.GetScrollPosition().x, 0);
    EXPECT_EQ(w.GetDeviceTotalSize().cx, 200);
    w.MoveWindow(0, 0, 300, 200);
    EXPECT_EQ(w.GetDeviceTotalSize().cx, 300);
    EXPECT_EQ(w.GetDeviceTotalSize().cy, 200);
    w.Invalidate(TRUE);
    w.UpdateWindow();
    ASSERT_GT(w.draws, 0);
    EXPECT_EQ(w.mapped.x, 75); // 100 of 400 logical units across 300 pixels
    EXPECT_EQ(w.mapped.y, 50);
    // Scroll codes do nothing while scaled.
    ::SendMessage(w.GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Pos().y, 0);
}

TEST_F(ScrollingWndTest, RedrawAfterScrollPaintsAtOnce)
{
    CProbeWnd& w = Make(FALSE);
    w.SetScrollSizes(MM_TEXT, SIZE { 1000, 500 });
    // Clears any pending paint first, so that a higher count afterwards comes from the scroll
    // itself.
    w.UpdateWindow();
    w.redraw = TRUE;
    const int before = w.draws;
    EXPECT_TRUE(w.OnScrollBy(SIZE { 0, 10 }, TRUE));
    EXPECT_GT(w.draws, before);
    // Ten units up are left, so the move is cut to 10 but still counts as a scroll; the next call
    // has nothing left to move and answers FALSE.
    EXPECT_TRUE(w.OnScrollBy(SIZE { 0, -100 }, TRUE));
    EXPECT_EQ(Pos().y, 0);
    EXPECT_FALSE(w.OnScrollBy(SIZE { 0, -1 }, TRUE)); // already at the top
}

} // namespace
