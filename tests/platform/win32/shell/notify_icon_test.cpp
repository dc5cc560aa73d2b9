// tests/platform/win32/shell/notify_icon_test.cpp
//
// Notification-area icons: added once, changed and removed by window and id; clicks reach the
// window as its callback message with the id and the mouse message; a window's icons go with
// it; bad records refused.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

constexpr UINT kTrayMessage = WM_USER + 77;

std::vector<std::pair<WPARAM, LPARAM>> g_clicks;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kTrayMessage) {
        g_clicks.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeOwner()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "GlimmoraTrayOwner";
        registered = RegisterClassEx(&wc) != 0;
    }
    return CreateWindowEx(
        0, "GlimmoraTrayOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

HICON MakeIcon(DWORD colour)
{
    std::vector<DWORD> pixels(16 * 16, colour);
    std::vector<DWORD> mask(16 * 16, 0);
    HBITMAP c = CreateBitmap(16, 16, 1, 32, pixels.data());
    HBITMAP m = CreateBitmap(16, 16, 1, 32, mask.data());
    ICONINFO info { TRUE, 0, 0, m, c };
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(c);
    DeleteObject(m);
    return icon;
}

NOTIFYICONDATA Data(HWND owner, UINT id)
{
    NOTIFYICONDATA d {};
    d.cbSize = sizeof d;
    d.hWnd = owner;
    d.uID = id;
    return d;
}

} // namespace

TEST(NotifyIcon, AddedOnceChangedRemovedAndClicked)
{
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    HICON icon = MakeIcon(0xFF2060C0);
    NOTIFYICONDATA d = Data(owner, 7);
    d.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    d.hIcon = icon;
    d.uCallbackMessage = kTrayMessage;
    std::strcpy(d.szTip, "Glimmora");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d)) << "added twice";
    DestroyIcon(icon); // the icon's pixels were taken

    auto icons = automation::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].owner, owner);
    EXPECT_EQ(icons[0].id, 7u);
    EXPECT_EQ(icons[0].tip, "Glimmora");
    EXPECT_EQ(icons[0].width, 16);
    EXPECT_FALSE(icons[0].shown) << "headless: no tray";

    // A click, a right click and a double click, as the shell reports them.
    g_clicks.clear();
    ASSERT_TRUE(automation::ClickNotifyIcon(owner, 7));
    ASSERT_TRUE(automation::ClickNotifyIcon(owner, 7, true));
    ASSERT_TRUE(automation::ClickNotifyIcon(owner, 7, false, true));
    glimmora::test::DispatchQueued();
    const std::vector<std::pair<WPARAM, LPARAM>> expected { { 7, WM_LBUTTONDOWN },
        { 7, WM_LBUTTONUP }, { 7, WM_RBUTTONDOWN }, { 7, WM_RBUTTONUP }, { 7, WM_LBUTTONDOWN },
        { 7, WM_LBUTTONUP }, { 7, WM_LBUTTONDBLCLK }, { 7, WM_LBUTTONUP } };
    EXPECT_EQ(g_clicks, expected);

    // Changing only the tip keeps the rest; a tip filling its buffer ends at the buffer.
    NOTIFYICONDATA tip = Data(owner, 7);
    tip.uFlags = NIF_TIP;
    std::memset(tip.szTip, 'x', sizeof tip.szTip);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    icons = automation::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, std::string(sizeof tip.szTip, 'x'));
    EXPECT_EQ(icons[0].callbackMessage, kTrayMessage);
    EXPECT_EQ(icons[0].width, 16);

    NOTIFYICONDATA other = Data(owner, 8);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &other)) << "not there";
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &other));
    EXPECT_FALSE(automation::ClickNotifyIcon(owner, 8));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_TRUE(automation::NotifyIcons().empty());
    DestroyWindow(owner);
}

TEST(NotifyIcon, AWindowsIconsGoWithItAndBadRecordsAreRefused)
{
    HWND owner = MakeOwner();
    NOTIFYICONDATA a = Data(owner, 1);
    NOTIFYICONDATA b = Data(owner, 2);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &a));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &b));
    EXPECT_EQ(automation::NotifyIcons().size(), 2u);
    DestroyWindow(owner);
    EXPECT_TRUE(automation::NotifyIcons().empty());

    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
    NOTIFYICONDATA shortRecord = Data(MakeOwner(), 1);
    shortRecord.cbSize = 8;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &shortRecord));
    NOTIFYICONDATA noWindow = Data(nullptr, 1);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &noWindow));
    EXPECT_FALSE(Shell_NotifyIcon(9, &a)) << "an unknown request";
    DestroyWindow(shortRecord.hWnd);
}

// A balloon notice by an icon: kept for automation with its title, each one told, a text
// filling its buffer ending at the buffer; an empty text takes the notice down and adds none;
// an icon that is not there has none.
TEST(NotifyIcon, BalloonNoticesAreKeptWithTheirTitles)
{
    HWND owner = MakeOwner();
    NOTIFYICONDATA d = Data(owner, 3);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    const auto balloons = [&] {
        const auto icons = automation::NotifyIcons();
        return icons.empty() ? std::vector<std::string> {} : icons[0].balloons;
    };

    NOTIFYICONDATA notice = Data(owner, 3);
    notice.uFlags = NIF_INFO;
    notice.dwInfoFlags = NIIF_WARNING;
    std::strcpy(notice.szInfoTitle, "Changer");
    std::strcpy(notice.szInfo, "No picture could be shown.");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &notice));
    std::memset(notice.szInfo, 'y', sizeof notice.szInfo);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &notice));
    NOTIFYICONDATA down = Data(owner, 3);
    down.uFlags = NIF_INFO;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &down));
    EXPECT_EQ(balloons(),
        (std::vector<std::string> { "Changer\nNo picture could be shown.",
            "Changer\n" + std::string(sizeof notice.szInfo, 'y') }));
    EXPECT_FALSE(automation::NotifyIcons()[0].balloonShown) << "headless: no tray";

    NOTIFYICONDATA other = Data(owner, 4);
    other.uFlags = NIF_INFO;
    std::strcpy(other.szInfo, "nobody's");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &other));
    DestroyWindow(owner);
}
