// tests/platform/win32/user/frame_test.cpp
//
// The frame the layer draws around top-level windows on the headless display: the client
// area inside caption, borders, menu bar and scroll bars; the part each point of the frame
// is; what the caption buttons and the window's scroll bars do; a menu bar changing the
// client area; and the frame's colours on the window's surface.
#include "tests/platform/win32/user/test_window.h"

#include "platform/display/surface.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The tests make framed windows and compare the frame's geometry, hit codes, messages and pixels
// with values derived mainly from the window rectangle, the client origin and the system metrics.
// Mouse input is sent straight to the window as non-client messages, and the shared message log
// shows what it set off, so it is emptied just before the action under test. Two tests save the
// window as a picture and read its pixels, with coordinates counted from the window's corner and
// not the screen's. The fixture remembers each window it makes and destroys those still alive at
// the end.
constexpr DWORD kScrolled = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;

// The pop-ups become part of the bar and are destroyed with it. A window destroyed with the bar
// attached takes the bar along; a bar detached before that is the caller's to destroy.
HMENU MakeBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 100, "&Open...");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, 200, "&Zoom");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    return bar;
}

class FrameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test may have closed its window already, so each handle is checked first. The log is
        // cleared after this loop, so the messages of destruction don't reach the next test.
        for (HWND w : m_windows)
            if (IsWindow(w))
                DestroyWindow(w);
        MessageLog::Get().Clear();
    }
    // The default position is away from the screen's origin, so mixing up screen and client
    // coordinates shows as a wrong result.
    HWND Make(DWORD style, bool menu, int x = 40, int y = 30, int w = 320, int h = 240)
    {
        HWND hwnd = CreateTestWindow("FrameTest", "Framed", style, x, y, w, h);
        if (menu)
            SetMenu(hwnd, MakeBar());
        m_windows.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> m_windows;
};

TEST_F(FrameTest, TheClientAreaIsTheWindowLessItsFrame)
{
    struct Case {
        DWORD style;
        bool menu;
    };
    const Case kCases[] = {
        { WS_OVERLAPPEDWINDOW, false },
        { WS_OVERLAPPEDWINDOW, true },
        { kScrolled, true },
        { WS_POPUP, false },
        { WS_POPUP | WS_BORDER, false },
        { WS_POPUP | WS_CAPTION | WS_SYSMENU, false },
        { WS_POPUP | WS_DLGFRAME, true },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style << " menu " << c.menu);
        HWND w = Make(c.style, c.menu);
        RECT window {};
        RECT client {};
        GetWindowRect(w, &window);
        GetClientRect(w, &client);
        // The client rectangle starts at 0,0, so after the adjustment its left and top are the
        // frame's thickness as negative numbers. With a frame 4 wide on the left, expected.left is
        // -4 and the client origin lies at window.left + 4.
        RECT expected = client;
        ASSERT_TRUE(AdjustWindowRect(&expected, c.style, c.menu));
        EXPECT_EQ(expected.right - expected.left, window.right - window.left);
        EXPECT_EQ(expected.bottom - expected.top, window.bottom - window.top);
        POINT origin { 0, 0 };
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, window.left - expected.left);
        EXPECT_EQ(origin.y, window.top - expected.top);
        // Converting there and back must return to 0,0, which ties the two conversions to the same
        // origin.
        POINT back = origin;
        ScreenToClient(w, &back);
        EXPECT_EQ(back.x, 0);
        EXPECT_EQ(back.y, 0);
        const bool plainPopup = c.style == WS_POPUP && !c.menu;
        // Any difference in width or height between window and client counts as a frame.
        const bool framed = client.right != window.right - window.left
            || client.bottom != window.bottom - window.top;
        EXPECT_EQ(framed, !plainPopup) << "only a bare pop-up has no frame";
        EXPECT_EQ(HTCLIENT,
            SendMessage(w, WM_NCHITTEST, 0,
                MAKELPARAM(origin.x + client.right / 2, origin.y + client.bottom / 2)));
    }
}

TEST_F(FrameTest, EveryPartOfTheFrameAnswersItsHitTest)
{
    HWND w = Make(kScrolled, true);
    RECT r {};
    GetWindowRect(w, &r);
    POINT client { 0, 0 };
    ClientToScreen(w, &client);
    RECT c {};
    GetClientRect(w, &c);
    // The points below are built from the same metrics as the frame, so the table holds for other
    // frame and caption sizes too.
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int midX = (r.left + r.right) / 2;
    const int midY = (r.top + r.bottom) / 2;
    const int captionY = r.top + frame + caption / 2;
    struct Case {
        const char* where;
        POINT at;
        LRESULT hit;
    };
    // Points are in screen coordinates, as WM_NCHITTEST takes them. A rectangle's right and bottom
    // lie just outside it, so the last column is r.right - 1. With the default place and size the
    // window spans 40 to 359 across, and the "outside" point is at 365.
    const Case kCases[] = {
        { "caption", { midX, captionY }, HTCAPTION },
        { "close button", { r.right - frame - 2 - caption / 3, captionY }, HTCLOSE },
        { "system menu", { r.left + frame + 2 + caption / 3, captionY }, HTSYSMENU },
        { "menu bar", { midX, client.y - GetSystemMetrics(SM_CYMENU) / 2 }, HTMENU },
        { "client", { client.x + c.right / 2, client.y + c.bottom / 2 }, HTCLIENT },
        { "vertical bar", { client.x + c.right + 2, client.y + c.bottom / 2 }, HTVSCROLL },
        { "horizontal bar", { client.x + c.right / 2, client.y + c.bottom + 2 }, HTHSCROLL },
        { "left border", { r.left + 1, midY }, HTLEFT },
        { "right border", { r.right - 1, midY }, HTRIGHT },
        { "top border", { midX, r.top }, HTTOP },
        { "bottom border", { midX, r.bottom - 1 }, HTBOTTOM },
        { "top left corner", { r.left, r.top }, HTTOPLEFT },
        { "bottom right corner", { r.right - 1, r.bottom - 1 }, HTBOTTOMRIGHT },
        { "outside", { r.right + 5, midY }, HTNOWHERE },
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.where);
        EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(k.at.x, k.at.y)), k.hit);
    }
    // A fixed frame is a border all round, and the buttons of the style are there.
    HWND fixed = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false);
    // From here r is the second window's rectangle; the caption height read earlier still applies.
    GetWindowRect(fixed, &r);
    EXPECT_EQ(SendMessage(fixed, WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top + 40)), HTBORDER);
    // A button's side is taken as the caption height less 4. The point below passes one whole
    // button, the close button, and goes half a button further left; the style has no maximise
    // box, so the minimise button is next.
    const int size = caption - 4;
    EXPECT_EQ(SendMessage(fixed, WM_NCHITTEST, 0,
                  MAKELPARAM(r.right - 3 * 2 - size - size / 2, r.top + 3 + caption / 2)),
        HTMINBUTTON);
}

TEST_F(FrameTest, CaptionButtonsSendSystemCommands)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, false);
    MessageLog::Get().Clear();
    // The hit code in wParam names the button and the position is left at 0. The command must
    // follow from the press alone, as no release is sent.
    SendMessage(w, WM_NCLBUTTONDOWN, HTMAXBUTTON, 0);
    EXPECT_TRUE(IsZoomed(w));
    SendMessage(w, WM_NCLBUTTONDOWN, HTMAXBUTTON, 0);
    EXPECT_FALSE(IsZoomed(w)) << "the same button restores";
    auto commands = MessageLog::Get().Only({ WM_SYSCOMMAND }, w);
    ASSERT_EQ(commands.size(), 2u);
    // The low four bits of a system command are reserved for the system, so they are masked off
    // before comparing.
    EXPECT_EQ(commands[0].wParam & 0xFFF0, SC_MAXIMIZE);
    EXPECT_EQ(commands[1].wParam & 0xFFF0, SC_RESTORE);

    SendMessage(w, WM_NCLBUTTONDOWN, HTCLOSE, 0);
    EXPECT_EQ(MessageLog::Get().Count(w, WM_CLOSE), 1u);
    EXPECT_FALSE(IsWindow(w)) << "SC_CLOSE closes through DefWindowProc";
}

TEST_F(FrameTest, ClicksOnTheWindowsScrollBarsScrollIt)
{
    HWND w = Make(kScrolled, false);
    // Range 0 to 100, page 10, position 0: the thumb is short and sits at the top, which leaves
    // most of the track below it free for the page click.
    SCROLLINFO si { sizeof si, SIF_ALL, 0, 100, 10, 0, 0 };
    SetScrollInfo(w, SB_VERT, &si, FALSE);
    POINT client { 0, 0 };
    ClientToScreen(w, &client);
    RECT c {};
    GetClientRect(w, &c);
    // Screen coordinates, as WM_NCLBUTTONDOWN takes them: the middle of the bar, which starts
    // where the client area ends.
    const int barX = client.x + c.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    struct Case {
        int y;
        WPARAM code;
    };
    // Three pixels from either end fall on the arrows. Three quarters of the way down is track
    // below the thumb, which means a page forward.
    const Case kCases[] = {
        { client.y + 3, SB_LINEUP },
        { client.y + c.bottom - 3, SB_LINEDOWN },
        { client.y + c.bottom * 3 / 4, SB_PAGEDOWN },
    };
    for (const Case& k : kCases) {
        MessageLog::Get().Clear();
        SendMessage(w, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(barX, k.y));
        auto scrolls = MessageLog::Get().Only({ WM_VSCROLL }, w);
        // One click gives its own code and then SB_ENDSCROLL, both already logged when the send
        // returns.
        ASSERT_EQ(scrolls.size(), 2u) << "at y " << k.y;
        EXPECT_EQ(LOWORD(scrolls[0].wParam), k.code);
        EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
    }
}

TEST_F(FrameTest, DraggingTheThumbTracksAndEndsWithThePosition)
{
    HWND w = Make(kScrolled | WS_VISIBLE, false);
    SCROLLINFO si { sizeof si, SIF_ALL, 0, 100, 10, 0, 0 };
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    POINT client { 0, 0 };
    ClientToScreen(w, &client);
    RECT c {};
    GetClientRect(w, &c);
    const int barX = c.right + GetSystemMetrics(SM_CXVSCROLL) / 2; // client coordinates
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    // The thumb sits just under the top arrow at position 0; the mouse moves with the
    // capture (client coordinates) down to the bottom and comes up there.
    const int pressY = arrow + 3;
    // The moves and the release are queued before the press, because the press runs the whole drag
    // before it returns; without a release waiting, the drag would have nothing to end it.
    for (int y = pressY + 20; y <= c.bottom; y += 20)
        PostMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(barX, y));
    // The button comes up 40 pixels below the client area, so the final position also shows that
    // the thumb is held within its range.
    PostMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(barX, c.bottom + 40));
    MessageLog::Get().Clear();
    // The press takes screen coordinates, unlike the queued moves, so the client origin is added.
    SendMessage(w, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(client.x + barX, client.y + pressY));
    auto scrolls = MessageLog::Get().Only({ WM_VSCROLL }, w);
    // At least two tracking messages, the final position and the end, so the comparison of
    // successive positions below has something to compare.
    ASSERT_GE(scrolls.size(), 4u);
    int last = -1;
    // All but the last two messages are tracking. Each position must be greater than the one
    // before, so a repeated position fails as well; starting from -1 lets the first one be 0.
    for (size_t i = 0; i + 2 < scrolls.size(); ++i) {
        EXPECT_EQ(LOWORD(scrolls[i].wParam), SB_THUMBTRACK);
        EXPECT_GT(static_cast<int>(HIWORD(scrolls[i].wParam)), last) << "moving down";
        last = HIWORD(scrolls[i].wParam);
    }
    const auto& position = scrolls[scrolls.size() - 2];
    EXPECT_EQ(LOWORD(position.wParam), SB_THUMBPOSITION);
    // With nMax 100 and a page of 10, the last page starts at 100 - 10 + 1 = 91 and shows 91 to
    // 100.
    EXPECT_EQ(HIWORD(position.wParam), 91) << "the last position: nMax - nPage + 1";
    EXPECT_EQ(LOWORD(scrolls.back().wParam), SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with the drag";
}

TEST_F(FrameTest, AMenuBarTakesItsRowFromTheClientArea)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, false);
    RECT before {};
    GetClientRect(w, &before);
    // Creating the window may log sizes of its own; after this, exactly one WM_SIZE is expected,
    // from the menu.
    MessageLog::Get().Clear();
    HMENU bar = MakeBar();
    ASSERT_TRUE(SetMenu(w, bar));
    RECT after {};
    GetClientRect(w, &after);
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(after.right, before.right);
    auto sizes = MessageLog::Get().Only({ WM_SIZE }, w);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(after.right, after.bottom));
    // This detaches the bar without destroying it, so the window won't free it later and the test
    // has to.
    SetMenu(w, nullptr);
    GetClientRect(w, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    DestroyMenu(bar);
}

TEST_F(FrameTest, TheFrameIsDrawnInTheSystemColours)
{
    HWND w = Make(kScrolled | WS_VISIBLE, true);
    // The caption is compared with the active colour, so the window has to be active before it is
    // painted.
    SetActiveWindow(w);
    UpdateWindow(w);
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's picture.
    const std::string shot = (std::filesystem::temp_directory_path()
        / ("glimmora_frame_" + std::to_string(getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(automation::SaveWindowPng(w, shot));
    auto picture = glimmora::display::LoadPng(shot);
    // Removed before the picture is checked, so a failed load leaves no file behind.
    std::filesystem::remove(shot);
    ASSERT_NE(picture, nullptr);
    RECT r {};
    GetWindowRect(w, &r);
    ASSERT_EQ(picture->Width(), r.right - r.left) << "the picture is the whole window";
    // A COLORREF has red in its lowest byte, while the picture's pixels have it above green and
    // blue, so 0x00332211 becomes 0x112233.
    auto rgb = [](COLORREF c) {
        return static_cast<std::uint32_t>(
            (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    POINT client { 0, 0 };
    ClientToScreen(w, &client);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    // Just after the title's start would be text: look at the caption's blank middle right.
    const int captionY = frame + GetSystemMetrics(SM_CYCAPTION) - 2;
    EXPECT_EQ(
        picture->Pixel((r.right - r.left) / 2, captionY), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    // The client origin is on the screen, so r.top is taken off to get a picture row; three rows
    // above the client area lies the menu bar. The column read there is near the right end, clear
    // of the two menu titles.
    const int menuY = client.y - r.top - 3;
    EXPECT_EQ(picture->Pixel(r.right - r.left - frame - 4, menuY), rgb(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(picture->Pixel(0, (r.bottom - r.top) / 2), rgb(GetSysColor(COLOR_3DSHADOW)));
}

TEST_F(FrameTest, ANewTitleShowsInTheCaptionAtOnce)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, false);
    UpdateWindow(w);
    const std::string shot = (std::filesystem::temp_directory_path()
        / ("glimmora_title_" + std::to_string(getpid()) + ".png"))
                                 .string();
    // The caption's band of pixels as the window's picture has it now.
    auto caption = [&] {
        // The band stays empty when the picture can't be saved or loaded, and the assertion on the
        // first band catches that.
        std::vector<std::uint32_t> band;
        if (!automation::SaveWindowPng(w, shot))
            return band;
        auto picture = glimmora::display::LoadPng(shot);
        std::filesystem::remove(shot);
        const int top = GetSystemMetrics(SM_CYFRAME);
        // Takes the caption's rows over the full width of the window, side borders included.
        for (int y = top; picture && y < top + GetSystemMetrics(SM_CYCAPTION); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                band.push_back(picture->Pixel(x, y));
        return band;
    };
    const auto before = caption();
    ASSERT_FALSE(before.empty());
    SetWindowText(w, "Another title, long enough to reach the middle of the caption");
    // Nothing asks for a repaint between the new title and this second picture, so setting the
    // text has to be enough.
    EXPECT_NE(caption(), before) << "the caption still shows the old title";
}

} // namespace
