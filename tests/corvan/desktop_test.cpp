// tests/corvan/desktop_test.cpp
//
// The product on a person's desktop: the main library started as the host starts it, on a
// private Xvfb managed by openbox, with xdotool as the person's mouse and keys. The image
// window of a photo larger than the screen shows its title bar and, at its actual size, scroll
// bars that scroll; keys for the pictures work after a menu closed with Esc; a tool-bar button
// shows its tip and its status-bar line. Every wait is bounded.
#include "core/start_entry.h"
#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// After the test framework, whose names X's macros would otherwise replace.
#include "tests/support/desktop_frames.h"

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

DesktopSession& Desk()
{
    return DesktopSession::Get();
}

std::vector<HWND> AllTopWindows()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::vector<HWND> ShownTopWindows()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (IsWindowVisible(hwnd) && !automation::WindowText(hwnd).empty())
                reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND ShownWindowTitled(const std::string& text)
{
    for (HWND hwnd : ShownTopWindows())
        if (automation::WindowText(hwnd).find(text) != std::string::npos)
            return hwnd;
    return nullptr;
}

// Photos of width x height in a folder, each of its own colour.
void MakePhotos(const std::string& folder, int count, int width, int height)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(40 + 60 * i, 160 - 30 * i, 90 + 40 * i));
        const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
        ASSERT_EQ(
            KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// The product started with a command line, as the host starts it; its windows are closed
// and its end awaited when the test ends.
class Product {
public:
    explicit Product(const std::string& commandLine)
        : m_commandLine(commandLine)
    {
        m_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] {
            kdxStartCorvan(m_commandLine.c_str());
            SetEvent(m_done);
        });
    }
    ~Product()
    {
        for (int i = 0; i < 8; ++i)
            automation::PushMessageBoxAnswer(IDNO);
        const bool ended = WaitUntil([&] {
            if (WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0)
                return true;
            for (HWND hwnd : ShownTopWindows())
                PostMessage(hwnd, WM_CLOSE, 0, 0);
            WaitForSingleObject(m_done, 200);
            return WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0;
        });
        automation::ClearMessageBoxResponders();
        EXPECT_TRUE(ended) << "the product did not end once its windows were closed";
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
        CloseHandle(m_done);
    }

private:
    std::string m_commandLine;
    HANDLE m_done = nullptr;
    std::thread m_thread;
};

// The X window of the program's window titled text once the manager shows it; 0 if none came.
unsigned long OnScreen(const std::string& text)
{
    unsigned long xid = 0;
    WaitUntil(
        [&] {
            const auto ids = Desk().WindowsTitled(text);
            xid = ids.empty() ? 0 : ids.front();
            return xid != 0;
        },
        kWaitLimit);
    return xid;
}

// The image window's picture: its view, the frame's first pane.
HWND PictureView(HWND frame)
{
    constexpr int kFirstPane = 0xE900;
    return automation::FindWindowByControlId(frame, kFirstPane);
}

class ProductOnDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_photos = fs::canonical(HomePath("")).string() + "/Photos";
    }
    std::string m_photos;
};

} // namespace

// A photo of 1600 x 1200 on a screen of 1280 x 1024: the window made to fit it keeps its title
// bar on the screen; at its actual size the picture is larger than the view, which shows scroll
// bars, and a click on the vertical bar's lower arrow scrolls the picture.
TEST_F(ProductOnDesktopTest, TheImageWindowOfALargePhotoFitsTheScreenAndScrolls)
{
    MakePhotos(m_photos, 1, 1600, 1200);
    Product product("corva -nologo \"" + m_photos + "/photo 0.jpg\"");
    const unsigned long xid = OnScreen("photo 0.jpg");
    ASSERT_NE(xid, 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = ShownWindowTitled("photo 0.jpg")) != nullptr; },
        kWaitLimit));
    DesktopFrames frames(Desk().Name());
    ScreenFrame outer {};
    ASSERT_TRUE(WaitUntil([&] { return frames.FrameOf(xid, &outer); }, kWaitLimit));
    EXPECT_GE(outer.top, 0) << "the title bar is above the screen";
    EXPECT_GE(outer.left, 0);
    EXPECT_LE(outer.bottom, Desk().Height());

    // View > Actual Size, once the picture is there to be shown so.
    constexpr UINT kActualSize = 36547;
    ASSERT_TRUE(WaitUntil(
        [&] { return automation::ChooseMenuCommand(frame, kActualSize); }, kWaitLimit));
    HWND view = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            view = PictureView(frame);
            return view
                && (GetWindowLong(view, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))
                == (WS_HSCROLL | WS_VSCROLL);
        },
        kWaitLimit))
        << "no scroll bars at the actual size";
    // The lower arrow of the vertical bar: the bar's bottom square, above the corner.
    RECT viewRect {};
    GetWindowRect(view, &viewRect);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int before = GetScrollPos(view, SB_VERT);
    ASSERT_TRUE(Desk().Click(viewRect.right - bar / 2, viewRect.bottom - bar - bar / 2));
    EXPECT_TRUE(WaitUntil([&] { return GetScrollPos(view, SB_VERT) > before; }, kWaitLimit))
        << "the picture did not scroll";
}

// A person opens the View menu with a click, closes it with Esc and presses End for the last
// picture of the folder.
TEST_F(ProductOnDesktopTest, AfterAMenuClosedWithEscEndShowsTheLastPicture)
{
    MakePhotos(m_photos, 3, 320, 240);
    Product product("corva -nologo \"" + m_photos + "/photo 0.jpg\"");
    ASSERT_NE(OnScreen("photo 0.jpg"), 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = ShownWindowTitled("photo 0.jpg")) != nullptr; },
        kWaitLimit));
    RECT view {};
    ASSERT_TRUE(GetMenuItemRect(frame, GetMenu(frame), 3, &view)); // File Edit Image View
    ASSERT_TRUE(Desk().Click((view.left + view.right) / 2, (view.top + view.bottom) / 2));
    ASSERT_TRUE(WaitUntil(
        [] { return automation::FindWindowByClass("#32768") != nullptr; }, kWaitLimit));
    ASSERT_TRUE(Desk().Key("Escape"));
    ASSERT_TRUE(WaitUntil(
        [] { return automation::FindWindowByClass("#32768") == nullptr; }, kWaitLimit));
    ASSERT_TRUE(Desk().Key("End"));
    EXPECT_TRUE(
        WaitUntil([&] { return automation::WindowText(frame).find("photo 2") != std::string::npos; },
            kWaitLimit))
        << automation::WindowText(frame);
}

// The pointer rests on the explorer's Global Search button: its tip shows, and the status bar
// says what the button does until the pointer leaves it.
TEST_F(ProductOnDesktopTest, AToolBarButtonShowsItsTipAndItsStatusLine)
{
    MakePhotos(m_photos, 1, 320, 240);
    WriteSettingString("Explorer", "LVDir", m_photos.c_str());
    Product product("corva -nologo");
    ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; }, kWaitLimit));
    constexpr UINT kGlobalSearch = 32914;
    HWND bar = nullptr;
    for (HWND h = automation::FindWindowByClass(TOOLBARCLASSNAME, frame); h && !bar;
         h = GetWindow(h, GW_HWNDNEXT))
        if (SendMessage(h, TB_COMMANDTOINDEX, kGlobalSearch, 0) >= 0)
            bar = h;
    ASSERT_NE(bar, nullptr);
    RECT button {};
    SendMessage(bar, TB_GETITEMRECT, SendMessage(bar, TB_COMMANDTOINDEX, kGlobalSearch, 0),
        reinterpret_cast<LPARAM>(&button));
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&button), 2);
    const int x = (button.left + button.right) / 2;
    const int y = (button.top + button.bottom) / 2;
    ASSERT_TRUE(Desk().MoveTo(x - 2, y));
    ASSERT_TRUE(Desk().MoveTo(x, y));
    const HWND status = automation::FindWindowByClass(STATUSCLASSNAME, frame);
    ASSERT_NE(status, nullptr);
    auto statusLine = [&] {
        char text[256] = {};
        SendMessage(status, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    EXPECT_TRUE(WaitUntil(
        [&] { return statusLine() == "Searches folders and albums for pictures"; }, kWaitLimit))
        << statusLine();
    // A tool without a text shows no tip at all: one showing has the button's.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HWND h : AllTopWindows())
                if (IsWindowVisible(h) && automation::WindowClassName(h) == TOOLTIPS_CLASS)
                    return true;
            return false;
        },
        kWaitLimit))
        << "no tip";
    ASSERT_TRUE(Desk().MoveTo(x, y + 300));
    EXPECT_TRUE(WaitUntil([&] { return statusLine() != "Searches folders and albums for pictures"; },
        kWaitLimit));
}
