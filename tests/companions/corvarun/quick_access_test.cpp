// tests/companions/corvarun/quick_access_test.cpp
//
// Quick access as a person meets it: its icon's menu starts the album program in each mode
// and on a recent album, picture or folder, each path one argument of the program (seen by a
// stand-in program that writes down the arguments it got); the album submenu shows only the
// albums the album list holds, whatever the letter case of the recent path; damaged recent
// values are left out; a missing album program is said, not passed over; "Run at startup"
// twice leaves everything as it was; a second start ends at once and the uninstaller's close
// request ends the program.
#include "companions/corvarun/quick_access.h"
#include "filters/settings.h"

#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "tests/support/build_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::PumpUntil;
using glimmora::test::ReadFileBytes;

namespace {

// The stand-in album program: writes its arguments (after the program), one per line with
// a NUL after each, into the file named by its role's argument.
int RecordArguments(const std::string& output)
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t first = text.find('\0');
    std::ofstream out(output + ".new", std::ios::binary);
    out << (first == std::string::npos ? std::string() : text.substr(first + 1));
    out.close();
    return std::rename((output + ".new").c_str(), output.c_str()) == 0 ? 0 : 1;
}
GLIMMORA_CHILD_ROLE(record_host_arguments, RecordArguments);

std::vector<std::string> SplitNul(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return parts;
}

std::string SelfPath()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

// Quick access's window with the stand-in as its album program; every start writes the
// arguments to a file of its own.
class QuickAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", HomePath("xdg-config").c_str(), 1);
        SetHostProgram(SelfPath());
        SetAlbumListSource([this](std::vector<KnownAlbum>& albums) {
            albums = m_albums;
            return m_albumsReadable;
        });
        m_window = CreateQuickAccessWindow();
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        unsetenv("GLIMMORA_CHILD_ROLE");
        unsetenv("GLIMMORA_CHILD_ARG");
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        MSG msg {};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        SetAlbumListSource({});
        SetHostProgram("corva");
        unsetenv("XDG_CONFIG_HOME");
    }

    // Runs start() and returns the arguments the album program was started with.
    std::vector<std::string> ArgumentsOfStart(const std::function<void()>& start)
    {
        const std::string output = HomePath("arguments-" + std::to_string(++m_starts));
        setenv("GLIMMORA_CHILD_ROLE", "record_host_arguments", 1);
        setenv("GLIMMORA_CHILD_ARG", output.c_str(), 1);
        start();
        EXPECT_TRUE(PumpUntil([&] { return access(output.c_str(), F_OK) == 0; }))
            << "the album program was not started";
        unsetenv("GLIMMORA_CHILD_ROLE");
        unsetenv("GLIMMORA_CHILD_ARG");
        return SplitNul(ReadFileBytes(output));
    }

    std::vector<std::string> ItemTexts(HMENU menu)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[512] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            texts.emplace_back(text);
        }
        return texts;
    }

    HWND m_window = nullptr;
    std::vector<KnownAlbum> m_albums;
    bool m_albumsReadable = true;
    int m_starts = 0;
};

} // namespace

TEST_F(QuickAccessTest, EachCommandStartsTheAlbumProgramWithItsPathAsOneArgument)
{
    // Paths a command line would split or a shell would read: blanks, quotes, a dollar sign.
    const std::string picture = "/photos/summer 2006/\"best\" $HOME.jpg";
    const std::string folder = "/photos/a folder; rm -rf ~";
    const std::string album = "/albums/Holiday 'A'.kda";
    WriteSettingString("Image LRU", "3", picture.c_str());
    WriteSettingString("Folder LRU", "0", folder.c_str());
    WriteSettingString("Album LRU", "9", album.c_str());
    m_albums = { { "Holiday", album } };
    for (UINT base : { ID_QA_ALBUMS, ID_QA_IMAGES, ID_QA_FOLDERS }) {
        HMENU submenu = CreatePopupMenu();
        FillRecentSubmenu(submenu, base);
        DestroyMenu(submenu);
    }
    struct Case {
        UINT command;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        { ID_QA_ALBUM_MANAGER, { "-albumman" } },
        { ID_QA_EXPLORER, { "-explorer" } },
        { ID_QA_SEARCH, { "-search" } },
        { ID_QA_WALLPAPER, { "-wpc" } },
        { ID_QA_ZOOM, { "-zoom" } },
        { ID_QA_IMAGES + 3, { "-image:" + picture } },
        { ID_QA_FOLDERS + 0, { "-explorer:" + folder } },
        { ID_QA_ALBUMS + 9, { "-album:" + album } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ArgumentsOfStart([&] { SendMessage(m_window, WM_COMMAND, c.command, 0); }),
            c.arguments);
    }
    // A double click on the icon starts it without arguments.
    EXPECT_EQ(ArgumentsOfStart([&] {
        ASSERT_TRUE(automation::ClickNotifyIcon(m_window, kQuickAccessIconId, false, true));
    }),
        std::vector<std::string> {});
    // An empty slot starts nothing.
    std::vector<std::string> arguments;
    EXPECT_FALSE(HostArgumentsFor(ID_QA_IMAGES + 4, arguments));
}

TEST_F(QuickAccessTest, TheIconsMenuOpensARecentFolderThroughItsSubmenu)
{
    WriteSettingString("Folder LRU", "0", "/photos/2005");
    WriteSettingString("Folder LRU", "1", "/photos/2006 trip");
    // The menu as it opens: the table's rows, owner-drawn, their texts kept for finding them.
    std::vector<std::string> shown;
    bool ownerDrawn = true;
    automation::PushMenuResponder([&](HMENU menu) {
        shown = ItemTexts(menu);
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (!shown[static_cast<size_t>(i)].empty())
                ownerDrawn = ownerDrawn && (GetMenuState(menu, i, MF_BYPOSITION) & MF_OWNERDRAW);
        return 0u;
    });
    ASSERT_TRUE(automation::ClickNotifyIcon(m_window, kQuickAccessIconId, true));
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    const std::vector<std::string> top { "&Album Manager", "&Explorer", "&Search",
        "&Wallpaper Changer", "&Zoom", "", "A&lbums", "&Images", "&Folders", "", "&Run at startup",
        "", "&Close", "", "A&bout..." };
    EXPECT_EQ(shown, top);
    EXPECT_TRUE(ownerDrawn);

    // The way a person takes: down to "Folders", into it (the submenu is filled as it opens,
    // first item selected), down to the second folder, Enter.
    automation::PushPopupInputResponder([](HWND popup) {
        for (int i = 0; i < 8; ++i)
            PostMessage(popup, WM_KEYDOWN, VK_DOWN, 1);
        PostMessage(popup, WM_KEYDOWN, VK_RIGHT, 1);
        PostMessage(popup, WM_KEYDOWN, VK_DOWN, 1);
        PostMessage(popup, WM_KEYDOWN, VK_RETURN, 1);
    });
    const auto arguments = ArgumentsOfStart(
        [&] { ASSERT_TRUE(automation::ClickNotifyIcon(m_window, kQuickAccessIconId, true)); });
    EXPECT_EQ(arguments, std::vector<std::string> { "-explorer:/photos/2006 trip" });
}

TEST_F(QuickAccessTest, AlbumSubmenuShowsListedAlbumsOnlyWithOrWithoutTheirPath)
{
    m_albums = { { "Holiday", "/albums/holiday.kda" }, { "Work & play", "/albums/work.kda" } };
    WriteSettingString("Album LRU", "0", "/ALBUMS/Holiday.KDA"); // another spelling
    WriteSettingString("Album LRU", "1", "/albums/gone.kda"); // no longer in the list
    WriteSettingString("Album LRU", "2", "/albums/work.kda");
    HMENU submenu = CreatePopupMenu();

    FillRecentSubmenu(submenu, ID_QA_ALBUMS);
    EXPECT_EQ(ItemTexts(submenu),
        (std::vector<std::string> {
            "Holiday\b[/ALBUMS/Holiday.KDA]", "Work && play\b[/albums/work.kda]" }));
    EXPECT_EQ(GetMenuItemID(submenu, 0), ID_QA_ALBUMS + 0);
    EXPECT_EQ(GetMenuItemID(submenu, 1), ID_QA_ALBUMS + 2);
    std::vector<std::string> arguments;
    ASSERT_TRUE(HostArgumentsFor(ID_QA_ALBUMS + 0, arguments));
    EXPECT_EQ(arguments, std::vector<std::string> { "-album:/ALBUMS/Holiday.KDA" })
        << "the recent path's own spelling is opened";
    EXPECT_FALSE(HostArgumentsFor(ID_QA_ALBUMS + 1, arguments));

    WriteSettingDword("General", "ShowPath", 0);
    FillRecentSubmenu(submenu, ID_QA_ALBUMS);
    EXPECT_EQ(ItemTexts(submenu), (std::vector<std::string> { "Holiday", "Work && play" }));

    // Without the main library's list no album can be shown.
    m_albumsReadable = false;
    FillRecentSubmenu(submenu, ID_QA_ALBUMS);
    EXPECT_EQ(ItemTexts(submenu), std::vector<std::string> { "[Empty]" });
    EXPECT_TRUE(GetMenuState(submenu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(HostArgumentsFor(ID_QA_ALBUMS + 0, arguments)) << "the table was emptied";
    DestroyMenu(submenu);
}

// The album list as the album program keeps it ("albums.sav"): count, then per album its
// version, name, path (each text with its one-byte length), creation time and four numbers.
void WriteAlbumList(const std::vector<KnownAlbum>& albums)
{
    auto dword = [](std::string& out, DWORD v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto text = [](std::string& out, const std::string& t) {
        out += static_cast<char>(t.size());
        out += t;
    };
    std::string bytes;
    dword(bytes, static_cast<DWORD>(albums.size()));
    for (const KnownAlbum& album : albums) {
        dword(bytes, 0x10009);
        text(bytes, album.name);
        text(bytes, album.path);
        bytes.append(8 + 5 * 4, '\0');
    }
    mkdir(HomePath("data").c_str(), 0700);
    mkdir(HomePath("data/Data").c_str(), 0700);
    glimmora::test::WriteFileBytes(HomePath("data/Data/albums.sav"), bytes);
}

TEST_F(QuickAccessTest, TheMainLibraryGivesTheKnownAlbumsAndTheSubmenuShowsThem)
{
    const std::string longName(250, 'n');
    WriteAlbumList({ { "Holiday", "/albums/holiday.kda" }, { longName, "/albums/long.kda" } });
    WriteSettingString("General", "Path", glimmora::test::BuiltFolder().c_str());
    std::vector<KnownAlbum> albums;
    ASSERT_TRUE(ReadAlbumsFromMainLibrary(albums));
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0].name, "Holiday");
    EXPECT_EQ(albums[0].path, "/albums/holiday.kda");
    EXPECT_EQ(albums[1].name, longName);

    SetAlbumListSource({}); // the main library, as the program reads it
    WriteSettingString("Album LRU", "0", "/albums/holiday.kda");
    HMENU submenu = CreatePopupMenu();
    FillRecentSubmenu(submenu, ID_QA_ALBUMS);
    EXPECT_EQ(ItemTexts(submenu), std::vector<std::string> { "Holiday\b[/albums/holiday.kda]" });

    // Without the library (or with a file that offers no entry points) no album shows.
    WriteSettingString("General", "Path", HomePath("nowhere").c_str());
    EXPECT_FALSE(ReadAlbumsFromMainLibrary(albums));
    FillRecentSubmenu(submenu, ID_QA_ALBUMS);
    EXPECT_EQ(ItemTexts(submenu), std::vector<std::string> { "[Empty]" });
    DestroyMenu(submenu);
}

TEST_F(QuickAccessTest, DamagedRecentValuesAreLeftOutAndTheRestStillOpens)
{
    HKEY section = OpenSettingsSection("Image LRU");
    ASSERT_NE(section, nullptr);
    const BYTE binary[] = { 0xFF, 0x01, 0x2F, 0x00, 0x41 };
    RegSetValueEx(section, "0", 0, REG_BINARY, binary, sizeof binary);
    RegCloseKey(section);
    WriteSettingString("Image LRU", "1", "relative/picture.jpg");
    WriteSettingString("Image LRU", "2", "/photos/two\nlines.jpg");
    WriteSettingString("Image LRU", "4", std::string(5000, 'x').insert(0, "/").c_str());
    WriteSettingString("Image LRU", "5", "/photos/good.jpg");
    HMENU submenu = CreatePopupMenu();

    testing::internal::CaptureStderr();
    FillRecentSubmenu(submenu, ID_QA_IMAGES);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ItemTexts(submenu), std::vector<std::string> { "/photos/good.jpg" });
    EXPECT_EQ(GetMenuItemID(submenu, 0), ID_QA_IMAGES + 5);
    for (const char* slot : { "Image LRU\\0", "Image LRU\\1", "Image LRU\\2", "Image LRU\\4" })
        EXPECT_NE(said.find(slot), std::string::npos) << slot << " not reported in:\n" << said;

    WriteSettingString("Image LRU", "5", nullptr);
    FillRecentSubmenu(submenu, ID_QA_IMAGES);
    EXPECT_EQ(ItemTexts(submenu), std::vector<std::string> { "[Empty]" });
    EXPECT_TRUE(GetMenuState(submenu, 0, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(submenu);
}

TEST_F(QuickAccessTest, AMissingAlbumProgramIsSaidInAMessage)
{
    SetHostProgram("glimmora-no-such-album-program");
    automation::MessageBoxRecord box {};
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& shown) {
        box = shown;
        return IDOK;
    });
    testing::internal::CaptureStderr();
    SendMessage(m_window, WM_COMMAND, ID_QA_SEARCH, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(box.caption, kQuickAccessTitle);
    EXPECT_NE(box.text.find("\"glimmora-no-such-album-program\" was not found"), std::string::npos)
        << box.text;
    EXPECT_NE(said.find("\"glimmora-no-such-album-program\" was not found"), std::string::npos)
        << said;
}

TEST_F(QuickAccessTest, RunAtStartupTwiceLeavesEverythingAsItWas)
{
    const std::string entry = QuickAccessAutostartPath();
    ASSERT_EQ(entry, HomePath("xdg-config/autostart/glimmora-quickaccess.desktop"));
    EXPECT_FALSE(IsRunAtStartup());

    SendMessage(m_window, WM_COMMAND, ID_QA_RUN_AT_STARTUP, 0);
    EXPECT_TRUE(IsRunAtStartup());
    const std::string text = ReadFileBytes(entry);
    EXPECT_NE(text.find("Exec=\"" + SelfPath() + "\""), std::string::npos) << text;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  0, KEY_READ, &run),
        ERROR_SUCCESS);
    char value[4096] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(
        RegQueryValueEx(run, "CorvaRun", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
        ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_EQ(std::string(value), SelfPath());

    SendMessage(m_window, WM_COMMAND, ID_QA_RUN_AT_STARTUP, 0);
    EXPECT_FALSE(IsRunAtStartup());
    EXPECT_NE(access(entry.c_str(), F_OK), 0) << "the autostart entry stays after turning off";
}

TEST_F(QuickAccessTest, AboutShowsOneBoxAtATime)
{
    std::string title, buildDate;
    automation::ClearShownDialogs();
    automation::PushDialogResponder([&](HWND box) {
        char text[128] = {};
        GetWindowText(box, text, sizeof text);
        title = text;
        GetDlgItemText(box, 1045, text, sizeof text);
        buildDate = text;
        // A second request while it is open brings this one forward instead of a second box.
        SendMessage(m_window, WM_COMMAND, ID_QA_ABOUT, 0);
        EndDialog(box, IDOK);
    });
    SendMessage(m_window, WM_COMMAND, ID_QA_ABOUT, 0);
    EXPECT_EQ(title, "About Glimmora Quick Access");
    EXPECT_EQ(buildDate, "Build date: Mar 10 2007");
    EXPECT_EQ(automation::ShownDialogs().size(), 1u);
}

TEST_F(QuickAccessTest, ASecondStartEndsAtOnceAndTheUninstallersRequestEndsIt)
{
    EXPECT_EQ(RunQuickAccess(), 0) << "a second quick access ends at once";
    EXPECT_EQ(FindWindow(kQuickAccessClass, nullptr), m_window);
    EXPECT_EQ(automation::NotifyIcons().size(), 1u) << "without a second icon";

    SendMessage(m_window, RegisterWindowMessage("WM_CORVARUN_NOTIFY"), kEndQuickAccess, 0);
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_TRUE(automation::NotifyIcons().empty());
}
