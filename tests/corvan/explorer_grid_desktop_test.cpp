// tests/corvan/explorer_grid_desktop_test.cpp
//
// The explorer's grid on a person's desktop (Xvfb with openbox, xdotool as the mouse and keys):
// the grid's styles after a filter, its keys (select all, delete, paste), its tips and the
// status bar's counts, driven the way a person meets them. Every wait is bounded.
#include "core/settings.h"
#include "platform/win32/comctl/comctl.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// How many rows a list view or list box holds; -1 for other windows.
int RowsOf(HWND hwnd)
{
    const std::string kind = automation::WindowClassName(hwnd);
    if (kind == WC_LISTVIEW)
        return static_cast<int>(SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0));
    if (kind == "ListBox")
        return static_cast<int>(SendMessage(hwnd, LB_GETCOUNT, 0, 0));
    return -1;
}

// The explorer's grid: the visible list of the frame's panes holding that many rows (the data
// pane's lists lie in its dialogs).
HWND GridOf(HWND frame, int rows)
{
    struct Search {
        int rows;
        HWND found;
    } search { rows, nullptr };
    EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(hwnd) && automation::WindowClassName(GetParent(hwnd)) != "#32770"
                && RowsOf(hwnd) == s->rows) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Which style's view the grid is, by the control each style is made of.
char StyleOf(HWND grid)
{
    const LONG style = GetWindowLong(grid, GWL_STYLE);
    if (automation::WindowClassName(grid) == "ListBox")
        return (style & LBS_MULTICOLUMN) ? 'h' : 'd';
    return (style & LVS_TYPEMASK) == LVS_REPORT || (style & LVS_TYPEMASK) == LVS_LIST ? 'f' : 't';
}

// The centre of a row of the grid on the screen.
POINT RowOnScreen(HWND grid, int row)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    ClientToScreen(grid, &at);
    return at;
}

// How many pixels of the window's place on the screen are dark (text, lines, pictures): none
// on a pane that drew nothing.
int DarkPixelsOf(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    const std::string crop = std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+"
        + std::to_string(r.top);
    std::string rgb;
    if (RunToolForData({ FindTool("import"), "-display", Desk().Name(), "-window", "root", "-crop",
                           crop, "-depth", "8", "rgb:-" },
            &rgb)
        != 0)
        return -1;
    int dark = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.data() + i);
        if (p[0] < 100 && p[1] < 100 && p[2] < 100)
            ++dark;
    }
    return dark;
}

class ExplorerGridOnDesktopTest : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_folder = fs::canonical(HomePath("")).string() + "/Photos";
        MakePhotos(m_folder, kPhotos, 320, 240);
    }
    // The product started on the folder, its explorer on the screen and its grid filled.
    void Start()
    {
        m_product = std::make_unique<Product>("corva -nologo \"" + m_folder + "\"");
        ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
        ASSERT_TRUE(
            WaitUntil([&] { return (m_frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; },
                kWaitLimit));
        ASSERT_TRUE(
            WaitUntil([&] { return (m_grid = GridOf(m_frame, kPhotos)) != nullptr; }, kWaitLimit));
    }
    void ClickRow(int row)
    {
        const POINT at = RowOnScreen(m_grid, row);
        ASSERT_TRUE(Desk().Click(at.x, at.y));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return SendMessage(
                           m_grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED)
                    != 0;
            },
            kWaitLimit));
    }
    // Keys typed one after another, each after the menu the one before opened.
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(Desk().Key(key));
    }

    std::string m_folder;
    std::unique_ptr<Product> m_product;
    HWND m_frame = nullptr;
    HWND m_grid = nullptr;
};

} // namespace

// View > Show Selected Only, then View > Show Found Only to have every picture back, then each
// style of View > Style: every style the grid takes shows the pictures.
TEST_F(ExplorerGridOnDesktopTest, EveryStyleDrawsTheGridAfterAFilterWasTakenOff)
{
    Start();
    ClickRow(0);
    Keys({ "alt+v", "s" }); // Show Selected Only
    ASSERT_TRUE(WaitUntil([&] { return GridOf(m_frame, 1) != nullptr; }, kWaitLimit));
    Keys({ "alt+v", "f" }); // Show Found Only, ticked by the filter: off again
    ASSERT_TRUE(
        WaitUntil([&] { return (m_grid = GridOf(m_frame, kPhotos)) != nullptr; }, kWaitLimit));
    // File List, Data List, Thumbnails Horz, Thumbnails Vert: each a new view of the pane.
    for (const char style : { 'f', 'd', 'h', 't' }) {
        Keys({ "alt+v", "e", std::string(1, style) });
        ASSERT_TRUE(WaitUntil(
            [&] {
                m_grid = GridOf(m_frame, kPhotos);
                return m_grid && StyleOf(m_grid) == style;
            },
            kWaitLimit))
            << "style " << style << " made no new view";
        EXPECT_TRUE(WaitUntil([&] { return DarkPixelsOf(m_grid) > 50; }, kWaitLimit))
            << "style " << style << ": the grid drew nothing";
    }
}
