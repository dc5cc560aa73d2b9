// tests/corvan/explorer_grid_desktop_test.cpp
//
// The explorer's grid on a person's desktop (Xvfb with openbox, xdotool as the mouse and keys):
// the grid's styles after a filter, its keys (select all, delete, paste), its tips and the
// status bar's counts, and a folder of clips (their thumbnails and tips, one played in the image
// window), driven the way a person meets them. Every wait is bounded.
#include "core/settings.h"
#include "platform/media/media.h"
#include "platform/win32/comctl/comctl.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/movie_clips.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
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

namespace {

// The text of the tip that shows, once one does; empty when none came.
std::string ShownTipText()
{
    std::string text;
    WaitUntil(
        [&] {
            for (HWND h : AllTopWindows()) {
                if (!IsWindowVisible(h) || automation::WindowClassName(h) != TOOLTIPS_CLASS)
                    continue;
                TOOLINFO tool {};
                tool.cbSize = sizeof tool;
                if (!SendMessage(h, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&tool)))
                    continue;
                char buffer[1024] = {};
                tool.lpszText = buffer;
                SendMessage(h, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&tool));
                text = buffer;
                return !text.empty();
            }
            return false;
        },
        kWaitLimit);
    return text;
}

// The text of a status pane of the frame's status bar.
std::string StatusPaneText(HWND frame, int pane)
{
    const HWND status = automation::FindWindowByClass(STATUSCLASSNAME, frame);
    char text[256] = {};
    if (status)
        SendMessage(status, SB_GETTEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
    return text;
}

// A question box of the frame that shows, or null when none came.
HWND ShownQuestion(HWND frame)
{
    HWND question = nullptr;
    WaitUntil(
        [&] {
            for (HWND h : ShownTopWindows())
                if (GetWindow(h, GW_OWNER) == frame && automation::WindowClassName(h) == "#32770")
                    question = h;
            return question != nullptr;
        },
        kWaitLimit);
    return question;
}

// Whether any child of the window shows the text.
bool ShowsText(HWND window, const std::string& part)
{
    struct Search {
        const std::string* part;
        bool found;
    } search { &part, false };
    EnumChildWindows(
        window,
        [](HWND h, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            s->found = automation::WindowText(h).find(*s->part) != std::string::npos;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// The pointer rests on a thumbnail: its tip is the tip template's, every field filled: the
// colour resolution between the dimensions and the closing bracket, the format on a line of
// its own.
TEST_F(ExplorerGridOnDesktopTest, TheThumbnailTipFillsEveryFieldOfItsTemplate)
{
    Start();
    const POINT at = RowOnScreen(m_grid, 0);
    ASSERT_TRUE(Desk().MoveTo(at.x - 2, at.y));
    ASSERT_TRUE(Desk().MoveTo(at.x, at.y));
    const std::string tip = ShownTipText();
    ASSERT_FALSE(tip.empty()) << "no tip";
    EXPECT_NE(tip.find("photo 0.jpg (320 x 240 pixels 24 bits per pixel"), std::string::npos)
        << tip;
    EXPECT_EQ(tip.find("pixels )"), std::string::npos) << tip;
    const size_t lineBreak = tip.find('\n');
    ASSERT_NE(lineBreak, std::string::npos) << "no format line: " << tip;
    EXPECT_NE(tip.find("JPEG", lineBreak), std::string::npos) << tip;
}

// The status bar counts the folder's pictures as soon as it shows them, and the selected ones
// as a click and Ctrl+A in the grid change them; Ctrl+A selects every picture.
TEST_F(ExplorerGridOnDesktopTest, TheStatusBarCountsThePicturesAndCtrlASelectsThemAll)
{
    Start();
    const std::string total = "Total " + std::to_string(kPhotos);
    EXPECT_TRUE(WaitUntil([&] { return StatusPaneText(m_frame, 1) == total; }, kWaitLimit))
        << "'" << StatusPaneText(m_frame, 1) << "'";
    ClickRow(1);
    EXPECT_TRUE(WaitUntil([&] { return StatusPaneText(m_frame, 2) == "Sel 1"; }, kWaitLimit))
        << "'" << StatusPaneText(m_frame, 2) << "'";
    ASSERT_TRUE(Desk().Key("ctrl+a"));
    EXPECT_TRUE(WaitUntil(
        [&] { return SendMessage(m_grid, LVM_GETSELECTEDCOUNT, 0, 0) == kPhotos; }, kWaitLimit))
        << "Ctrl+A selected " << SendMessage(m_grid, LVM_GETSELECTEDCOUNT, 0, 0);
    const std::string all = "Sel " + std::to_string(kPhotos);
    EXPECT_TRUE(WaitUntil([&] { return StatusPaneText(m_frame, 2) == all; }, kWaitLimit))
        << "'" << StatusPaneText(m_frame, 2) << "'";
}

// Del on a picture asks first; No keeps it, Yes deletes it and the grid lets its row go at once.
TEST_F(ExplorerGridOnDesktopTest, DeleteAsksFirstAndTheGridDropsTheDeletedPicture)
{
    // Deleted for good, so that no test fills a trash.
    WriteSettingDword("General", "UseRB", 0);
    Start();
    const std::string victim = m_folder + "/photo 1.jpg";
    ClickRow(1);
    ASSERT_TRUE(Desk().Key("Delete"));
    HWND question = ShownQuestion(m_frame);
    ASSERT_NE(question, nullptr) << "Del asked nothing";
    EXPECT_TRUE(ShowsText(question, "photo 1.jpg"));
    ASSERT_TRUE(Desk().Key("n")); // No
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }, kWaitLimit));
    EXPECT_TRUE(fs::exists(victim)) << "No deleted the picture";

    ASSERT_TRUE(Desk().Key("Delete"));
    question = ShownQuestion(m_frame);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(Desk().Key("Return")); // Yes, the default
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(victim); }, kWaitLimit));
    EXPECT_TRUE(WaitUntil([&] { return GridOf(m_frame, kPhotos - 1) != nullptr; }, kWaitLimit))
        << "the grid kept the deleted picture";
}

// Ctrl+C on a picture, then Ctrl+V in a folder that holds a file of that name: the person is
// asked what to do with it, and Cancel leaves that file as it was.
TEST_F(ExplorerGridOnDesktopTest, PastingOntoANameThatExistsAsks)
{
    const std::string other = m_folder + "/Other";
    MakePhotos(other, 1, 160, 120); // "photo 0.jpg" as in the folder above
    const auto before = fs::file_size(other + "/photo 0.jpg");
    Start();
    ClickRow(0);
    ASSERT_TRUE(Desk().Key("ctrl+c"));
    // To the subfolder by the folder tree's keys.
    const HWND tree = automation::FindWindowByClass(WC_TREEVIEW, m_frame);
    ASSERT_NE(tree, nullptr);
    RECT r {};
    *reinterpret_cast<HTREEITEM*>(&r)
        = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    ClientToScreen(tree, &at);
    ASSERT_TRUE(Desk().Click(at.x, at.y));
    ASSERT_TRUE(Desk().Key("Right"));
    ASSERT_TRUE(Desk().Key("Down"));
    ASSERT_TRUE(WaitUntil(
        [&] { return automation::WindowText(m_frame).find("/Other") != std::string::npos; },
        kWaitLimit))
        << automation::WindowText(m_frame);
    ASSERT_TRUE(WaitUntil([&] { return (m_grid = GridOf(m_frame, 1)) != nullptr; }, kWaitLimit));
    ClickRow(0);
    ASSERT_TRUE(Desk().Key("ctrl+v"));
    HWND conflict = nullptr;
    EXPECT_TRUE(
        WaitUntil([&] { return (conflict = ShownWindowTitled("File already exists")) != nullptr; },
            kWaitLimit))
        << "the paste asked nothing";
    if (conflict) {
        PostMessage(conflict, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(conflict); }, kWaitLimit));
    }
    EXPECT_EQ(fs::file_size(other + "/photo 0.jpg"), before);
}

namespace {

// The mean red and blue of the middle of a row's thumbnail as the screen shows it: a box a
// third of the thumbnail's place wide and a fifth high, well inside the picture of a 4:3 clip.
bool ThumbnailMiddleOnScreen(HWND grid, int row, FrameMean& mean)
{
    RECT r {};
    r.left = LVIR_ICON;
    if (!SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT centre { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    ClientToScreen(grid, &centre);
    const int width = std::max(3, static_cast<int>(r.right - r.left) / 3);
    const int height = std::max(3, static_cast<int>(r.bottom - r.top) / 5);
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+"
        + std::to_string(centre.x - width / 2) + "+" + std::to_string(centre.y - height / 2);
    std::string ppm;
    if (RunToolForData({ FindTool("import"), "-display", Desk().Name(), "-window", "root", "-crop",
                           crop, "-depth", "8", "ppm:-" },
            &ppm)
        != 0)
        return false;
    return MeanOfPpm(ppm, mean);
}

// The same middle of ffmpeg's own frame (a box a third of the picture's width wide and of its
// height high, around its centre).
bool FrameMiddleByFfmpeg(const std::string& clip, double seconds, FrameMean& mean)
{
    // Beside the folder the grid shows, not in it.
    const std::string ppm = HomePath(fs::path(clip).filename().string() + ".middle.ppm");
    if (RunTool(
            { "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", clip, "-ss", std::to_string(seconds),
                "-frames:v", "1", "-vf", "crop=iw/3:ih*4/15", "-c:v", "ppm", ppm })
        != 0)
        return false;
    return MeanOfPpm(ReadFileBytes(ppm), mean);
}

} // namespace

// A folder of clips with movies switched on: each clip's thumbnail in the grid is its frame
// one second in, its tip tells its size and length, and a double-click shows it in the image
// window, where Ctrl+M plays it to its end.
TEST_F(ExplorerGridOnDesktopTest, ClipsShowTheirFrameOneSecondInAndPlayInTheImageWindow)
{
    if (!HaveClipEncoder("libx264") || !HaveClipEncoder("libvpx-vp9"))
        GTEST_SKIP() << "ffmpeg with libx264 and libvpx-vp9 is not there to make the clips";
    m_folder = fs::canonical(HomePath("")).string() + "/Clips";
    fs::create_directories(m_folder);
    // In the grid's order (by name).
    const std::vector<std::pair<std::string, std::string>> clips = {
        { m_folder + "/a.mp4", "libx264" },
        { m_folder + "/b.mov", "libx264" },
        { m_folder + "/c.m4v", "libx264" },
        { m_folder + "/d.3gp", "libx264" },
        { m_folder + "/e.mkv", "libvpx-vp9" },
        { m_folder + "/f.webm", "libvpx-vp9" },
    };
    ASSERT_TRUE(MakeMovieClips(clips, 2));
    WriteSettingDword("Image", "DisableMovies", 0);
    const int count = static_cast<int>(clips.size());
    m_product = std::make_unique<Product>("corva -nologo \"" + m_folder + "\"");
    ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
    ASSERT_TRUE(WaitUntil(
        [&] { return (m_frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; }, kWaitLimit));
    ASSERT_TRUE(WaitUntil([&] { return (m_grid = GridOf(m_frame, count)) != nullptr; }, kWaitLimit))
        << "the grid does not list the clips";

    for (int row = 0; row < count; ++row) {
        SCOPED_TRACE(clips[row].first);
        FrameMean atOne, atStart;
        ASSERT_TRUE(FrameMiddleByFfmpeg(clips[row].first, 1.0, atOne));
        ASSERT_TRUE(FrameMiddleByFfmpeg(clips[row].first, 0.0, atStart));
        ASSERT_GT(std::abs(atOne.blue - atStart.blue), 60) << "the clip's frames tell no time";
        FrameMean shown;
        // The thumbnail comes once the grid's worker has made it.
        const bool same = WaitUntil(
            [&] {
                return ThumbnailMiddleOnScreen(m_grid, row, shown)
                    && std::abs(shown.red - atOne.red) < 20
                    && std::abs(shown.blue - atOne.blue) < 20;
            },
            kWaitLimit);
        EXPECT_TRUE(same) << "the grid shows " << shown.red << "," << shown.blue
                          << "; ffmpeg's frame at 1 s " << atOne.red << "," << atOne.blue;
    }

    // The tip of the first clip: its size and its length.
    const POINT at = RowOnScreen(m_grid, 0);
    ASSERT_TRUE(Desk().MoveTo(at.x - 2, at.y));
    ASSERT_TRUE(Desk().MoveTo(at.x, at.y));
    const std::string tip = ShownTipText();
    EXPECT_NE(tip.find("a.mp4 (160 x 120 pixels 00:02)"), std::string::npos) << tip;
    EXPECT_NE(tip.find("Movie"), std::string::npos) << tip;

    // A double-click shows it in the image window, stopped at the start; Ctrl+M plays it.
    ASSERT_TRUE(Desk().DoubleClick(at.x, at.y));
    HWND player = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND top : ShownTopWindows())
                if (top != m_frame
                    && (player = automation::FindWindowByClass("GlimmoraMediaPlayer", top)))
                    return true;
            return false;
        },
        kWaitLimit))
        << "no image window played the clip";
    EXPECT_NEAR(static_cast<double>(SendMessage(player, MPM_GETDURATION, 0, 0)), 2000.0, 100.0);
    ASSERT_TRUE(Desk().Key("ctrl+m"));
    EXPECT_TRUE(WaitUntil(
        [&] { return SendMessage(player, MPM_GETCURRENTPOSITION, 0, 0) > 300; }, kWaitLimit))
        << "the clip does not play";
    EXPECT_TRUE(WaitUntil(
        [&] { return SendMessage(player, MPM_GETPLAYSTATE, 0, 0) == mpStopped; }, kWaitLimit))
        << "the clip does not reach its end";
}

// Alt+F opens the File menu over the folder tree, Esc closes it (the menu bar keeps its mark
// until a second Esc): the tree shows its folders again at once, in both steps, each time.
TEST_F(ExplorerGridOnDesktopTest, TheFolderTreeStillShowsItsFoldersAfterTheFileMenuWasOpenedByKeys)
{
    Start();
    const HWND tree = automation::FindWindowByClass(WC_TREEVIEW, m_frame);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return DarkPixelsOf(tree) > 50; }, kWaitLimit));
    const int before = DarkPixelsOf(tree);
    const auto menuShown = [] { return automation::FindWindowByClass("#32768") != nullptr; };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Keys({ "alt+f" });
        ASSERT_TRUE(WaitUntil(menuShown, kWaitLimit));
        Keys({ "Escape" });
        ASSERT_TRUE(WaitUntil([&] { return !menuShown(); }, kWaitLimit));
        // What the menu covered is the tree's again.
        EXPECT_TRUE(WaitUntil([&] { return DarkPixelsOf(tree) >= before * 9 / 10; }, kWaitLimit))
            << "the tree drew blank with the menu bar marked";
        Keys({ "Escape" });
        usleep(300000);
        EXPECT_GE(DarkPixelsOf(tree), before * 9 / 10) << "the tree drew blank after the menu bar";
    }
}
