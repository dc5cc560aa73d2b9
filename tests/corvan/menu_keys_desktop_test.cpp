// tests/corvan/menu_keys_desktop_test.cpp
//
// The keys the menus show, on a person's desktop (Xvfb with openbox, xdotool as the keys):
// in the Explorer, the album window and the image window, each menu item whose text shows a
// key (the text after the tab) is taken at its word. With a picture chosen, as a person has
// one, the key is pressed where the person is (the grid, the picture) and its command must
// reach the window, as choosing the item would. The commands are caught at the window and go
// no further, so that none of them changes anything. Every wait is bounded.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "platform/win32/comctl/comctl.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// ---- the commands a window gets --------------------------------------------------------------

// The commands caught at one frame: its procedure is replaced by one that keeps the ids of
// the commands that reach it and passes them no further.
struct CaughtCommands {
    std::mutex lock;
    std::set<UINT> caught;
};

std::mutex g_framesLock;
std::map<HWND, std::pair<WNDPROC, CaughtCommands*>> g_frames;

LRESULT CALLBACK CatchingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = nullptr;
    CaughtCommands* commands = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_framesLock);
        auto it = g_frames.find(hwnd);
        if (it != g_frames.end()) {
            previous = it->second.first;
            commands = it->second.second;
        }
    }
    if (message == WM_COMMAND && lParam == 0 && commands) {
        std::lock_guard<std::mutex> guard(commands->lock);
        commands->caught.insert(LOWORD(wParam));
        return 0;
    }
    return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam)
                    : DefWindowProc(hwnd, message, wParam, lParam);
}

void CatchCommands(HWND frame, CaughtCommands* commands)
{
    std::lock_guard<std::mutex> guard(g_framesLock);
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CatchingProc)));
    g_frames[frame] = { previous, commands };
}

void StopCatching(HWND frame)
{
    std::lock_guard<std::mutex> guard(g_framesLock);
    auto it = g_frames.find(frame);
    if (it == g_frames.end())
        return;
    if (IsWindow(frame))
        SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.first));
    g_frames.erase(it);
}

// ---- the keys the menus show -----------------------------------------------------------------

struct ShownKey {
    std::string path; // the item's texts from the bar down, for the messages
    std::string keys; // as the menu shows them ("Ctrl+P")
    UINT command;
};

std::string ItemText(HMENU menu, int position)
{
    char text[160] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// Every enabled item of the menu and its popups that shows keys; each popup is updated by the
// frame as it would be when it opens.
void CollectKeys(HWND frame, HMENU menu, const std::string& path, std::vector<ShownKey>* out)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const std::string text = ItemText(menu, i);
        if (HMENU sub = GetSubMenu(menu, i)) {
            SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
            CollectKeys(frame, sub, path + text + " > ", out);
            continue;
        }
        const size_t tab = text.find('\t');
        const UINT id = GetMenuItemID(menu, i);
        if (tab == std::string::npos || id == 0 || id == static_cast<UINT>(-1))
            continue;
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)
            continue; // offered nothing now: its key does nothing either
        out->push_back({ path + text.substr(0, tab), text.substr(tab + 1), id });
    }
}

// The keys as xdotool names them: "Ctrl+Shift+F4" is "ctrl+shift+F4".
std::string XdotoolKeys(const std::string& shown)
{
    static const std::map<std::string, std::string> kNames = { { "Del", "Delete" },
        { "Ins", "Insert" }, { "Space", "space" }, { "Backspace", "BackSpace" },
        { "Enter", "Return" }, { "Esc", "Escape" }, { "PgUp", "Prior" }, { "PgDn", "Next" },
        { "+", "plus" }, { "-", "minus" }, { "*", "asterisk" }, { "/", "slash" } };
    std::string out;
    std::string rest = shown;
    for (const char* modifier : { "Ctrl+", "Shift+", "Alt+" }) {
        const std::string m = modifier;
        if (rest.size() > m.size() && rest.compare(0, m.size(), m) == 0) {
            std::string lower = m;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += lower;
            rest = rest.substr(m.size());
        }
    }
    const auto named = kNames.find(rest);
    if (named != kNames.end())
        return out + named->second;
    if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0])))
        return out + static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    return out + rest;
}

// ---- the windows ------------------------------------------------------------------------------

int RowsOf(HWND hwnd)
{
    return automation::WindowClassName(hwnd) == WC_LISTVIEW
        ? static_cast<int>(SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0))
        : -1;
}

// The first visible list of the frame's panes with rows.
HWND GridOf(HWND frame)
{
    HWND found = nullptr;
    EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (IsWindowVisible(hwnd) && automation::WindowClassName(GetParent(hwnd)) != "#32770"
                && RowsOf(hwnd) > 0) {
                *reinterpret_cast<HWND*>(lParam) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

POINT RowOnScreen(HWND grid, int row)
{
    RECT r {};
    r.left = LVIR_ICON;
    SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    ClientToScreen(grid, &at);
    return at;
}

// The middle of the window on the screen.
POINT MiddleOnScreen(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

class MenuKeysOnDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_home = fs::canonical(HomePath("")).string();
        MakePhotos(m_home + "/Photos", 3, 320, 240);
    }
    void TearDown() override
    {
        for (HWND frame : m_caught)
            StopCatching(frame);
    }

    // Presses each key the frame's menus show where the person is (clicked before) and lists
    // the keys whose command did not reach the frame.
    std::vector<std::string> KeysThatDoNotArrive(HWND frame)
    {
        std::vector<ShownKey> keys;
        CollectKeys(frame, GetMenu(frame), "", &keys);
        EXPECT_GT(keys.size(), 3u) << automation::WindowText(frame);
        m_commands.push_back(std::make_unique<CaughtCommands>());
        CaughtCommands* commands = m_commands.back().get();
        CatchCommands(frame, commands);
        m_caught.push_back(frame);
        std::vector<std::string> missing;
        for (const ShownKey& key : keys) {
            {
                std::lock_guard<std::mutex> guard(commands->lock);
                commands->caught.clear();
            }
            EXPECT_TRUE(Desk().Key(XdotoolKeys(key.keys)));
            const bool arrived = WaitUntil(
                [&] {
                    std::lock_guard<std::mutex> guard(commands->lock);
                    return commands->caught.count(key.command) > 0;
                },
                WaitLimit { std::chrono::seconds(3) });
            if (!arrived)
                missing.push_back(key.path + " (" + key.keys + ")");
        }
        return missing;
    }

    std::string m_home;
    std::vector<HWND> m_caught;
    std::vector<std::unique_ptr<CaughtCommands>> m_commands; // as long as the frames use them
};

} // namespace

TEST_F(MenuKeysOnDesktopTest, EveryKeyAMenuShowsReachesItsCommand)
{
    const std::string photos = m_home + "/Photos";
    const std::string album = m_home + "/Trip.kda";
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    ASSERT_TRUE(AddAlbumToList(album.c_str()));
    Product product("corva -nologo \"" + photos + "\"");
    ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
    // The album gets two of the photos through the running program.
    {
        std::vector<ComPtr<CImageItem>> held;
        CPtrArray items; // held's
        for (int i = 0; i < 2; ++i) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = (photos + "/photo " + std::to_string(i) + ".jpg").c_str();
            items.Add(item.Get());
            held.push_back(std::move(item));
        }
        ASSERT_TRUE(LinkItemsToAlbumFile(album.c_str(), items, nullptr, nullptr));
    }
    // Each window is opened in turn, as starting the program again with the file opens it in
    // the one running, and comes to the front: the person works in it there.
    struct Window {
        const char* name;
        std::string opens; // the file a second start opens; empty: the first window
        const char* title;
        bool picture; // the person is at the picture, not at a grid's thumbnail
    };
    const Window windows[] = {
        { "Explorer", "", "Glimmora Explorer", false },
        { "album window", album, "Glimmora Album", false },
        { "image window", photos + "/photo 2.jpg", "Image - ", true },
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        if (!window.opens.empty()) {
            const std::string again = "corva -nologo \"" + window.opens + "\"";
            std::thread([&] { kdxStartCorvan(again.c_str()); }).join();
        }
        ASSERT_NE(OnScreen(window.title), 0u);
        HWND frame = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] { return (frame = ShownWindowTitled(window.title)) != nullptr; }, kWaitLimit));
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == frame; }, kWaitLimit));
        if (window.picture) {
            const POINT where = MiddleOnScreen(frame);
            EXPECT_TRUE(Desk().Click(where.x, where.y));
        } else {
            // A thumbnail chosen by a click, once the person sees it chosen (clicked again,
            // slower than a double click, while the window just brought to the front takes
            // no click yet).
            HWND grid = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (grid = GridOf(frame)) != nullptr; }, kWaitLimit));
            const POINT where = RowOnScreen(grid, 0);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    EXPECT_TRUE(Desk().Click(where.x, where.y));
                    return WaitUntil(
                        [&] { return SendMessage(grid, LVM_GETITEMSTATE, 0, LVIS_SELECTED) != 0; },
                        WaitLimit { std::chrono::seconds(1) });
                },
                kWaitLimit));
        }
        const std::vector<std::string> missing = KeysThatDoNotArrive(frame);
        std::string list;
        for (const std::string& key : missing)
            list += "\n  " + key;
        EXPECT_TRUE(missing.empty()) << "keys that reach nothing:" << list;
    }
}
