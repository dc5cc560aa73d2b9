// tests/platform/win32/comctl/bar_controls_test.cpp
//
// The bar controls: progress bars (range, position, steps), trackbars (keyboard, clicks and
// drags, and the WM_HSCROLL / WM_VSCROLL codes they send in order), up-down controls (the
// parent's say in each step, the buddy's text) and status bars (parts, texts, simple mode,
// placing themselves along the parent).
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

// A window can be created only from a registered class, so the common control classes are
// registered before every test body. Repeating this for each test does no harm.
class BarControls : public ::testing::Test {
protected:
    void SetUp() override { InitCommonControls(); }
};

TEST_F(BarControls, InitCommonControlsExChecksItsRecord)
{
    INITCOMMONCONTROLSEX icc { sizeof icc, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS };
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    EXPECT_TRUE(InitCommonControlsEx(&icc)); // again: harmless
    // The record's first member must hold its size. 3 is not the size of the structure, so the
    // record is refused even though its flags are valid.
    INITCOMMONCONTROLSEX bad { 3, ICC_BAR_CLASSES };
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    WNDCLASS wc {};
    // The list goes beyond the bar and progress classes requested above. SetUp has already called
    // InitCommonControls, so this lookup does not rest on those two flags alone.
    for (const char* cls : { PROGRESS_CLASS, TRACKBAR_CLASS, UPDOWN_CLASS, STATUSCLASSNAME,
             WC_HEADER, WC_LISTVIEW, WC_TABCONTROL, WC_TREEVIEW })
        EXPECT_TRUE(GetClassInfo(nullptr, cls, &wc)) << cls;
}

TEST_F(BarControls, ProgressClampsStepsAndWraps)
{
    ControlHost host;
    HWND pb = host.Create(PROGRESS_CLASS, 0, 10, 10, 200, 20);
    ASSERT_NE(pb, nullptr);
    // The return value is the range before the change, low end in the low word: the default of 0
    // to 100.
    EXPECT_EQ(SendMessage(pb, PBM_SETRANGE, 0, MAKELPARAM(10, 50)), MAKELONG(0, 100));
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 10); // clamped into the new range
    // Setting a position returns the previous one, 10. The 70 is held at the top of the range, as
    // the next read shows.
    EXPECT_EQ(SendMessage(pb, PBM_SETPOS, 70, 0), 10);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 50);
    // The step is signed although it travels in a WPARAM: 50 - 15 = 35. The result is again the
    // position before the move.
    EXPECT_EQ(SendMessage(pb, PBM_DELTAPOS, static_cast<WPARAM>(-15), 0), 50);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 35);
    EXPECT_EQ(SendMessage(pb, PBM_SETSTEP, 10, 0), 10);
    SendMessage(pb, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 45);
    SendMessage(pb, PBM_STEPIT, 0, 0); // 55 is past the end: starts over from the low end
    // The overshoot is carried over rather than dropped: 55 is 5 past 50, so the bar lands on 10 +
    // 5 = 15.
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 15);
    PBRANGE r {};
    // wParam selects which end is returned, TRUE for the low one and FALSE for the high one. The
    // record receives both in either case.
    EXPECT_EQ(SendMessage(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
    EXPECT_EQ(r.iHigh, 50);
    // 100000 does not fit the 16-bit halves used by PBM_SETRANGE, so the 32-bit message passes
    // each end in a parameter of its own.
    SendMessage(pb, PBM_SETRANGE32, 0, 100000);
    EXPECT_EQ(SendMessage(pb, PBM_GETRANGE, FALSE, 0), 100000);
}

TEST_F(BarControls, TrackbarKeysMoveAndReportInOrder)
{
    ControlHost host;
    HWND tb = host.Create(TRACKBAR_CLASS, TBS_AUTOTICKS, 10, 10, 220, 30);
    SendMessage(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
    SendMessage(tb, TBM_SETPAGESIZE, 0, 4);
    // The keys are only queued here and take effect in DispatchQueued. The position goes 0, 1, 5
    // (a page of 4), 10, 10 and back to 0.
    PostKey(tb, VK_RIGHT);
    PostKey(tb, VK_NEXT);
    PostKey(tb, VK_END);
    PostKey(tb, VK_RIGHT); // at the end already: reported, position unchanged
    PostKey(tb, VK_HOME);
    glimmora::test::DispatchQueued();
    std::vector<UINT> codes;
    for (const auto& e : host.Scrolls()) {
        EXPECT_EQ(e.message, WM_HSCROLL);
        EXPECT_EQ(e.from, tb);
        codes.push_back(e.code);
    }
    // Every key gives its own code followed by TB_ENDTRACK, so five keys make ten entries,
    // including the VK_RIGHT that could not move.
    std::vector<UINT> expected { TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK, TB_BOTTOM,
        TB_ENDTRACK, TB_LINEDOWN, TB_ENDTRACK, TB_TOP, TB_ENDTRACK };
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 0);
    SendMessage(tb, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 10); // clamped
    // Tick marks must lie within the range of 0 to 10, so 11 is refused.
    EXPECT_FALSE(SendMessage(tb, TBM_SETTIC, 0, 11));
    EXPECT_TRUE(SendMessage(tb, TBM_SETTIC, 0, 5));
    EXPECT_EQ(SendMessage(tb, TBM_GETTIC, 0, 0), 5);
    // TBM_GETTIC finds just the mark set by hand, so index 1 is already past the end although
    // TBM_GETNUMTICS counts more.
    EXPECT_EQ(SendMessage(tb, TBM_GETTIC, 1, 0), -1);
    // The automatic marks are those at 1 to 9. The mark set at 5 is counted on top of the
    // automatic one at the same place, making 12.
    EXPECT_EQ(SendMessage(tb, TBM_GETNUMTICS, 0, 0), 1 + 2 + 9); // set, ends, auto
}

TEST_F(BarControls, TrackbarDragTracksThenReportsThePosition)
{
    ControlHost host;
    HWND tb = host.Create(TRACKBAR_CLASS, TBS_VERT, 10, 10, 30, 220);
    SendMessage(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    RECT thumb {}, channel {};
    SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Grabbing the thumb at its centre leaves no offset between mouse and thumb, so moving to the
    // middle of the channel gives exactly 50.
    int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    PostMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessage(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, (channel.top + channel.bottom) / 2));
    PostMessage(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, channel.bottom + 50));
    PostMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(x, channel.bottom + 50));
    glimmora::test::DispatchQueued();
    auto s = host.Scrolls();
    // Pressing the button on the thumb reports nothing by itself. The two moves give one
    // TB_THUMBTRACK each, and the release gives TB_THUMBPOSITION and then TB_ENDTRACK.
    ASSERT_EQ(s.size(), 4u);
    for (const auto& e : s)
        EXPECT_EQ(e.message, WM_VSCROLL);
    EXPECT_EQ(s[0].code, static_cast<UINT>(TB_THUMBTRACK));
    EXPECT_EQ(s[0].pos, 50);
    EXPECT_EQ(s[1].code, static_cast<UINT>(TB_THUMBTRACK));
    EXPECT_EQ(s[1].pos, 100); // past the end: held at the maximum
    EXPECT_EQ(s[2].code, static_cast<UINT>(TB_THUMBPOSITION));
    EXPECT_EQ(s[2].pos, 100);
    EXPECT_EQ(s[3].code, static_cast<UINT>(TB_ENDTRACK));

    // A click in the channel above the thumb pages toward it.
    host.events.clear();
    PostMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, channel.top + 2));
    PostMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(x, channel.top + 2));
    glimmora::test::DispatchQueued();
    ASSERT_EQ(host.Scrolls().size(), 2u);
    EXPECT_EQ(host.Scrolls()[0].code, static_cast<UINT>(TB_PAGEUP));
    // No page size was set, and the default for a range of 100 is 20. The drag left the thumb at
    // 100, so one page up gives 80.
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 80);
}

// A plain window whose text is kept by DefWindowProc: the up-down's buddy.
HWND MakeBuddy(HWND parent)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ComctlTestBuddy";
    RegisterClass(&wc);
    return CreateWindowEx(0, "ComctlTestBuddy", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
}

std::string Text(HWND h)
{
    char buf[64] {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

TEST_F(BarControls, UpDownAsksTheParentThenStepsAndWritesTheBuddy)
{
    ControlHost host;
    HWND buddy = MakeBuddy(host.hwnd);
    HWND ud = host.Create(UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 20);
    // The up-down messages put the upper limit in the low word and the lower limit in the high
    // word. MAKELONG(0, 100) therefore means upper 0 and lower 100.
    EXPECT_EQ(SendMessage(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)); // the default runs down
    SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), buddy);
    // Both rectangles are in screen coordinates, so their edges can be compared directly.
    RECT br {}, ur {};
    GetWindowRect(buddy, &br);
    GetWindowRect(ud, &ur);
    EXPECT_EQ(br.right, ur.left); // placed at the buddy's right edge
    SendMessage(ud, UDM_SETRANGE32, 0, 5000);
    SendMessage(ud, UDM_SETPOS32, 0, 1233);
    // UDS_SETBUDDYINT makes the control write its position into the buddy, with a thousands
    // separator by default.
    EXPECT_EQ(Text(buddy), "1,233");

    RECT c {};
    GetClientRect(ud, &c);
    PostMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, 2)); // the up half
    // The release follows the press at once, so the button makes one step and does not begin to
    // repeat.
    PostMessage(ud, WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, 2));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Text(buddy), "1,234");
    // The order matters: UDN_DELTAPOS comes while the step can still be refused, SB_THUMBPOSITION
    // carries the new position, and SB_ENDSCROLL follows the release.
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[0].message, WM_NOTIFY);
    EXPECT_EQ(host.events[0].code, UDN_DELTAPOS);
    EXPECT_EQ(host.events[1].message, WM_VSCROLL);
    EXPECT_EQ(host.events[1].code, static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(host.events[1].pos, 1234);
    EXPECT_EQ(host.events[2].code, static_cast<UINT>(SB_ENDSCROLL));

    // The parent refuses the next step: nothing changes, nothing more is reported.
    host.events.clear();
    // Returning nonzero refuses the step. iPos is still the position before it and iDelta the
    // proposed change, -1 for the lower half. NMHDR is the first member of NMUPDOWN, which is what
    // allows the cast.
    host.onNotify = [](NMHDR* h) -> std::optional<LRESULT> {
        auto* nm = reinterpret_cast<NMUPDOWN*>(h);
        EXPECT_EQ(nm->iPos, 1234);
        EXPECT_EQ(nm->iDelta, -1);
        return 1;
    };
    PostMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, c.bottom - 2));
    PostMessage(ud, WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, c.bottom - 2));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Text(buddy), "1,234");
    EXPECT_EQ(host.NotifyCodes().size(), 1u);

    // The buddy's text is read back; text that is no number is reported as an error.
    SetWindowText(buddy, "42");
    // The low word is the position and a nonzero high word signals an error, so MAKELONG(42, 0) is
    // a clean read of the text.
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS, 0, 0), MAKELONG(42, 0));
    SetWindowText(buddy, "forty");
    EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0);
    BOOL error = FALSE;
    // When the text cannot be read, the last good position, 42, is returned and the failure is
    // given through the BOOL.
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
    EXPECT_TRUE(error);
}

TEST_F(BarControls, UpDownWrapsOrStopsAtTheEnds)
{
    ControlHost host;
    struct Case {
        DWORD style;
        int expectAfterUp;
    };
    // Both cases start at the upper limit and press the up key: without UDS_WRAP the position
    // stays at 3, with it the position goes round to the lower limit 0.
    for (const Case& c : { Case { 0, 3 }, Case { UDS_WRAP, 0 } }) {
        // UDS_ARROWKEYS is needed for the control to act on the posted VK_UP.
        HWND ud = host.Create(UPDOWN_CLASS, c.style | UDS_ARROWKEYS, 0, 0, 16, 20);
        SendMessage(ud, UDM_SETRANGE, 0, MAKELONG(3, 0)); // upper 3, lower 0
        SendMessage(ud, UDM_SETPOS, 0, MAKELONG(3, 0));
        PostKey(ud, VK_UP);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(LOWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), c.expectAfterUp) << c.style;
        DestroyWindow(ud);
    }
}

TEST_F(BarControls, ProgressMarqueeSweepsWhileOn)
{
    ControlHost host(300, 100, true);
    HWND plain = host.Create(PROGRESS_CLASS, 0, 10, 10, 200, 20, 1);
    EXPECT_FALSE(SendMessage(plain, PBM_SETMARQUEE, TRUE, 0)); // only with PBS_MARQUEE
    HWND pb = host.Create(PROGRESS_CLASS, PBS_MARQUEE, 10, 40, 200, 20, 2);
    ASSERT_TRUE(SendMessage(pb, PBM_SETMARQUEE, TRUE, 5));
    // Where the block is: the first highlighted column along the middle row.
    auto blockAt = [&] {
        // Any pending paint has to be carried out before the pixels are read, or the scan would
        // see the previous frame. Row 10 is the middle of the 20-pixel-high bar, and -1 means no
        // highlighted pixel was found.
        UpdateWindow(pb);
        HDC dc = GetDC(pb);
        int at = -1;
        for (int x = 0; x < 200 && at < 0; ++x)
            if (GetPixel(dc, x, 10) == GetSysColor(COLOR_HIGHLIGHT))
                at = x;
        ReleaseDC(pb, dc);
        return at;
    };
    int first = blockAt();
    EXPECT_TRUE(PumpUntil([&] {
        int now = blockAt();
        // A frame without a visible block gives -1 and does not count as movement.
        return now >= 0 && now != first;
    }));
    SendMessage(pb, PBM_SETMARQUEE, FALSE, 0);
    // The repaint is forced so that the scan does not find a block left from the last frame of the
    // sweep.
    InvalidateRect(pb, nullptr, FALSE);
    EXPECT_EQ(blockAt(), -1); // stopped: no block
}

TEST_F(BarControls, UpDownRepeatsWhileHeldWithItsAccelerations)
{
    ControlHost host;
    HWND ud = host.Create(UPDOWN_CLASS, 0, 0, 0, 16, 40);
    SendMessage(ud, UDM_SETRANGE32, 0, 1000);
    // One entry starting at 0 seconds makes every repeated step 3 from the beginning.
    UDACCEL accel[] = { { 0, 3 } };
    ASSERT_TRUE(SendMessage(ud, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(accel)));
    UDACCEL back[4] {};
    // There is room for four entries, but the return value is the number in use, 1.
    EXPECT_EQ(SendMessage(ud, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(back)), 1);
    EXPECT_EQ(back[0].nInc, 3u);
    // An empty table is refused, and the steps of 3 stay in force, as the rest of the test relies
    // on.
    EXPECT_FALSE(SendMessage(ud, UDM_SETACCEL, 0, reinterpret_cast<LPARAM>(accel)));
    PostMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));
    // The button is not released yet, so the steps come from the control's repeat while PumpUntil
    // runs the message loop.
    EXPECT_TRUE(
        PumpUntil([&] { return SendMessage(ud, UDM_GETPOS32, 0, 0) >= 9; })); // three steps of 3
    PostMessage(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
    glimmora::test::DispatchQueued();
    int held = static_cast<int>(SendMessage(ud, UDM_GETPOS32, 0, 0));
    // Starting at 0 with steps of 3, the position stays a multiple of 3. This holds below the
    // limit only, since 1000 itself is not a multiple of 3.
    EXPECT_EQ(held % 3, 0);
    EXPECT_EQ(host.Scrolls().back().code, static_cast<UINT>(SB_ENDSCROLL));
    // The pause gives a repeat timer that was still running time to fire, and the position must
    // not have changed after it.
    Sleep(250); // released: no step comes any more
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), held);
}

TEST_F(BarControls, StatusBarOwnerDrawPartsAreDrawnByTheParent)
{
    ControlHost host(400, 200, true);
    HWND sb = host.Create(STATUSCLASSNAME, 0, 0, 0, 0, 0, 9);
    // An edge of -1 extends the last part to the right end of the bar.
    int edges[] = { 120, -1 };
    SendMessage(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    // The low byte of wParam is the part index, and the drawing type is combined with it. With
    // SBT_OWNERDRAW lParam is a plain value handed back to the parent, not a string pointer.
    SendMessage(sb, SB_SETTEXT, 1 | SBT_OWNERDRAW, 4242);
    EXPECT_EQ(SendMessage(sb, SB_GETTEXT, 1, 0), 4242); // the value, not a length
    UpdateWindow(host.hwnd);
    glimmora::test::DispatchQueued();
    bool drawn = false;
    for (const auto& e : host.events)
        if (e.message == WM_DRAWITEM) {
            // For WM_DRAWITEM the recorded code is the part index and pos is the value given with
            // SB_SETTEXT.
            EXPECT_EQ(e.code, 1u);
            EXPECT_EQ(e.from, sb);
            EXPECT_EQ(e.pos, 4242);
            drawn = true;
        }
    EXPECT_TRUE(drawn);
}

TEST_F(BarControls, StatusBarPlacesItselfAndKeepsPartTexts)
{
    ControlHost host(400, 300);
    // The position and size passed are all zero: the bar works out its own place from the parent.
    HWND sb = host.Create(STATUSCLASSNAME, SBARS_SIZEGRIP, 0, 0, 0, 0);
    RECT r {};
    GetWindowRect(sb, &r);
    EXPECT_EQ(r.right - r.left, 400);
    // GetWindowRect gives screen coordinates, so 300 matches the host's height only while its
    // client area begins at the top of the screen.
    EXPECT_EQ(r.bottom, 300); // along the bottom edge
    EXPECT_GT(r.bottom - r.top, 12);

    int edges[] = { 100, 250, -1 };
    ASSERT_TRUE(SendMessage(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
    EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Ready")));
    // Three parts have the indexes 0 to 2, so 3 is refused.
    EXPECT_FALSE(SendMessage(sb, SB_SETTEXT, 3, reinterpret_cast<LPARAM>("no such part")));
    char buf[32] {};
    LRESULT got = SendMessage(sb, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Ready");
    // The low word is the text's length without its terminator, and the high word is the drawing
    // type it was set with.
    EXPECT_EQ(LOWORD(got), 5);
    EXPECT_EQ(HIWORD(got), SBT_POPOUT);
    EXPECT_EQ(SendMessage(sb, SB_GETTEXTLENGTH, 1, 0), MAKELONG(5, SBT_POPOUT));
    int back[3] {};
    EXPECT_EQ(SendMessage(sb, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
    EXPECT_EQ(back[1], 250);
    RECT part {};
    ASSERT_TRUE(SendMessage(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
    // The part's rectangle starts after the previous part's edge at 100 and a gap, hence strictly
    // greater. Its right side may reach the edge at 250.
    EXPECT_GT(part.left, 100);
    EXPECT_LE(part.right, 250);
    EXPECT_FALSE(SendMessage(sb, SB_GETRECT, 5, reinterpret_cast<LPARAM>(&part)));
    EXPECT_FALSE(SendMessage(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));

    // Simple mode has its own text; the parts keep theirs.
    SendMessage(sb, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessage(sb, SB_ISSIMPLE, 0, 0));
    // SB_SIMPLEID addresses the simple-mode text instead of a part, so "Loading" must not replace
    // the "Ready" of part 1.
    SendMessage(sb, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("Loading"));
    SendMessage(sb, SB_SIMPLE, FALSE, 0);
    SendMessage(sb, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Ready");

    // The parent grows and forwards WM_SIZE: the bar follows.
    MoveWindow(host.hwnd, 0, 0, 600, 500, TRUE);
    // The parent is resized first because the bar fits itself to the parent's current size when
    // WM_SIZE arrives. Without the forwarded message it would keep its old place.
    SendMessage(sb, WM_SIZE, 0, MAKELPARAM(600, 500));
    GetWindowRect(sb, &r);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom, 500);
}

} // namespace
