// tests/slideshow/changer/changer_window_test.cpp
//
// The wallpaper changer window as a person reaches it: Run > Wallpaper Changer of the first
// window opens it on the current profile with the engine's settings page below the profile
// box; the page's edits (an action chosen, the periodic schedule set in its dialog) reach the
// profile when the window closes and come back when it opens again; a schedule of absurd
// minutes is refused with a message; a calendar event added through its dialog is kept with
// the profile and deleted after a question; a damaged profile is told and falls back to the
// default events, the desktop's wallpaper untouched throughout. The tray program's host gives
// the engine up while the window is open and runs it again when the window closes.
#include "album/album_storage.h"
#include "core/album_list.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"
#include "slideshow/changer/wpc_document.h"
#include "slideshow/changer/wpc_view.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// The page's controls.
constexpr int kEvents = 234;
constexpr int kAdd = 235;
constexpr int kConfigure = 236;
constexpr int kDelete = 237;
constexpr int kAction = 239;
constexpr int kImage = 242;
// The periodic event's dialog.
constexpr int kEveryMinutes = 206;
constexpr int kMinutes = 210;
// A calendar event's dialog.
constexpr int kYearly = 232;
constexpr int kDescription = 233;

// Every wallpaper the changer would set: none may be set while the window only edits.
struct Desktop {
    std::vector<std::string> writes;
};
class RecordingBackend final : public glimmora::shell::DesktopWallpaperBackend {
public:
    explicit RecordingBackend(Desktop& desktop)
        : m_desktop(desktop)
    {
    }
    const char* Name() const override { return "recording"; }
    bool Read(std::string& picture) override
    {
        picture = "/home/me/sea.png";
        return true;
    }
    bool Write(const glimmora::shell::DesktopWallpaper& wallpaper) override
    {
        m_desktop.writes.push_back(wallpaper.picture);
        return true;
    }

private:
    Desktop& m_desktop;
};

struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

std::string RowText(HWND list, int row, int column = 0)
{
    char text[260] = {};
    LVITEM item {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

int RowCount(HWND list)
{
    return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

void SelectRow(HWND list, int row)
{
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

class ChangerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Run at startup" writes the desktop's autostart entry: into a folder of the test's,
        // until the windows have gone at the end.
        setenv("XDG_CONFIG_HOME", HomePath("xdg-config").c_str(), 1);
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<RecordingBackend>(m_desktop));
        RegisterMosaicWindowKinds();
        RegisterChangerWindowKind();
        automation::ClearShownMessageBoxes();
        automation::ClearMessageBoxResponders();
        automation::ClearDialogResponders();
        automation::ClearShownDialogs();
    }
    void TearDown() override
    {
        // A test skipped before it opened anything has no window whose end would end the
        // master: waiting for that would only run out the guard. The master's own end closes
        // it then.
        if (!IsSkipped())
            m_app.CloseAllAndWaitForEnd();
        static Desktop idle;
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<RecordingBackend>(idle));
        unsetenv("XDG_CONFIG_HOME");
    }
    // The changer frame among the registered windows, once its page has its rows.
    HWND WaitForChanger()
    {
        HWND found = nullptr;
        m_app.PumpUntil([&] {
            for (HWND frame : m_app.Frames())
                if (automation::WindowText(frame).find("Wallpaper Changer") != std::string::npos) {
                    HWND list = automation::FindWindowByControlId(frame, kEvents);
                    if (list && RowCount(list) > 0)
                        found = frame;
                }
            return found != nullptr;
        });
        m_app.Barrier();
        return found;
    }
    HWND OpenChanger()
    {
        StartWallpaperChanger(nullptr, nullptr);
        return WaitForChanger();
    }
    void CloseAndWait(HWND frame)
    {
        PostMessage(frame, WM_CLOSE, 0, 0);
        m_app.PumpUntil([&] { return !IsWindow(frame); });
        m_app.Barrier();
    }
    // Closes the changer and opens it again, as a person who wants it back does. The master
    // ends the application after the last window's thread: with the changer the only window,
    // the new window's thread must be counted in before the old one's ends, and the opening
    // raced that end (on a busy machine the old thread ended first, the master closed and
    // nothing opened). The test counts itself in across the gap, as another open window would,
    // and opens again only once the old thread has ended, so that every run takes that order.
    HWND CloseAndOpenAgain(HWND frame)
    {
        const LONG others = m_app.master->GetLiveThreads() - 1;
        m_app.master->AddThread();
        CloseAndWait(frame);
        m_app.PumpUntil([&] { return m_app.master->GetLiveThreads() == others + 1; });
        const HWND again = OpenChanger();
        m_app.master->RemoveThread();
        return again;
    }

    ImageFiles m_files;
    MasterOnTestThread m_app;
    Desktop m_desktop;
};

} // namespace

TEST_F(ChangerWindowTest, RunMenuOfTheFirstWindowOpensTheChangerWithItsPage)
{
    const std::string folder = HomePath("photos");
    fs::create_directories(folder);
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_app.Frames().size() >= 1; }));
    m_app.Barrier();
    const HWND first = m_app.Frames()[0];
    ASSERT_TRUE(automation::ChooseMenuPath(first, { "Run", "Wallpaper Changer" }));
    const HWND changer = WaitForChanger();
    ASSERT_NE(changer, nullptr);
    EXPECT_EQ(
        automation::WindowText(changer).find("Wallpaper Changer - Default") != std::string::npos,
        true)
        << automation::WindowText(changer);

    // The form, not a stand-in: the profile list names the current profile, and the engine's
    // page lies below the profile box, inside the form.
    const HWND profiles = automation::FindWindowByControlId(changer, IDC_WPC_PROFILE);
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(automation::ListItems(profiles), std::vector<std::string> { "Default" });
    EXPECT_FALSE(automation::IsEnabled(automation::FindWindowByControlId(changer, IDC_WPC_DELETE)));
    const HWND list = automation::FindWindowByControlId(changer, kEvents);
    const HWND page = GetParent(list);
    const HWND box = automation::FindWindowByControlId(changer, IDC_WPC_PROFILE_GROUP);
    EXPECT_EQ(GetParent(page), GetParent(box));
    RECT boxRect {}, pageRect {};
    GetWindowRect(box, &boxRect);
    GetWindowRect(page, &pageRect);
    EXPECT_GT(pageRect.top, boxRect.bottom - 1);
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 60 minute(s)");
    EXPECT_EQ(RowText(list, 0, 2), "Periodic");

    // A second request brings the same window to the front.
    StartWallpaperChanger(nullptr, nullptr);
    m_app.Barrier();
    int changers = 0;
    for (HWND frame : m_app.Frames())
        changers += automation::WindowText(frame).find("Wallpaper Changer") != std::string::npos;
    EXPECT_EQ(changers, 1);

    // Closing saves the profile with the engine's state and names it the current one.
    CloseAndWait(changer);
    const std::string profile = GetWpcFolder().GetString() + std::string("/Default.kdw");
    EXPECT_EQ(std::string(ReadSettingString(kChangerSection, "CurWPCFile", "")), profile);
    auto storage = ComPtr<IStorage>::Adopt(OpenStorageFileEx(profile.c_str(), STG_MODE_READONLY));
    ASSERT_TRUE(storage);
    auto state = ComPtr<IStream>::Adopt(
        OpenStorageStreamEx(storage.Get(), "ChangerEngine", STG_MODE_READONLY));
    EXPECT_TRUE(state) << "the engine's state is kept in the profile";
    EXPECT_TRUE(fs::exists(GetWpcFolder().GetString() + std::string("/Global.sav")));
    EXPECT_TRUE(m_desktop.writes.empty()) << "the window only edits: no wallpaper is set";
}

TEST_F(ChangerWindowTest, ThePageRoundTripsItsSettingsAndRefusesAbsurdMinutes)
{
    HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);
    HWND list = automation::FindWindowByControlId(changer, kEvents);
    SelectRow(list, 0);
    m_app.Barrier();
    const HWND action = automation::FindWindowByControlId(changer, kAction);
    EXPECT_TRUE(automation::IsEnabled(action));
    EXPECT_FALSE(automation::IsEnabled(automation::FindWindowByControlId(changer, kImage)));

    // The picture controls come with the action that works on a picture.
    const auto actions = automation::ListItems(action);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[2], "Set the specified image as wallpaper");
    automation::Select(action, 2);
    m_app.Barrier();
    EXPECT_TRUE(automation::IsEnabled(automation::FindWindowByControlId(changer, kImage)));

    // Absurd minutes are refused with a message and the dialog stays; the message's answer
    // then cancels the dialog, which keeps the schedule.
    HWND periodic = nullptr;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord&) {
        PostMessage(periodic, WM_COMMAND, IDCANCEL, 0);
        return IDOK;
    });
    automation::PushDialogResponder([&](HWND dialog) {
        periodic = dialog;
        automation::Click(automation::FindWindowByControlId(dialog, kEveryMinutes));
        automation::SetText(automation::FindWindowByControlId(dialog, kMinutes), "999999");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    automation::Click(automation::FindWindowByControlId(changer, kConfigure));
    const auto ended = [](size_t count) {
        const auto shown = automation::ShownDialogs();
        return shown.size() >= count && shown[count - 1].result != 0;
    };
    ASSERT_TRUE(m_app.PumpUntil([&] { return ended(1); }));
    EXPECT_EQ(automation::ShownDialogs()[0].result, IDCANCEL);
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Enter a number of minutes from 1 to 7200.");
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 60 minute(s)");

    // A good interval is taken over and shown in the row.
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(automation::FindWindowByControlId(dialog, kMinutes), "15");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    automation::Click(automation::FindWindowByControlId(changer, kConfigure));
    ASSERT_TRUE(m_app.PumpUntil([&] { return ended(2); }));
    m_app.PumpUntil([&] { return RowText(list, 0) == "Periodic: Every 15 minute(s)"; });
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 15 minute(s)");

    // Closed and opened again: the schedule and the chosen action are the profile's.
    changer = CloseAndOpenAgain(changer);
    ASSERT_NE(changer, nullptr);
    list = automation::FindWindowByControlId(changer, kEvents);
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 15 minute(s)");
    SelectRow(list, 0);
    m_app.Barrier();
    const HWND chosen = automation::FindWindowByControlId(changer, kAction);
    EXPECT_EQ(SendMessage(chosen, CB_GETCURSEL, 0, 0), 2) << "Set the specified image as wallpaper";
    EXPECT_TRUE(automation::IsEnabled(automation::FindWindowByControlId(changer, kImage)));
    EXPECT_TRUE(m_desktop.writes.empty());
}

TEST_F(ChangerWindowTest, ADamagedProfileIsToldAndTheDefaultEventsAreShown)
{
    // A profile whose engine state claims more bindings than any file holds.
    const std::string profile = GetWpcFolder().GetString() + std::string("/Default.kdw");
    ASSERT_TRUE(CreateAlbumFile(nullptr, profile.c_str()));
    {
        auto storage
            = ComPtr<IStorage>::Adopt(OpenStorageFileEx(profile.c_str(), STG_MODE_EXCLUSIVE));
        ASSERT_TRUE(storage);
        auto stream = ComPtr<IStream>::Adopt(
            CreateStorageStreamEx(storage.Get(), "ChangerEngine", STG_MODE_EXCLUSIVE));
        ASSERT_TRUE(stream);
        const BYTE damaged[] = { 0x09, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x12, 0x34 };
        ASSERT_EQ(WriteStorageStream(stream.Get(), damaged, sizeof damaged), sizeof damaged);
        stream.Reset();
        CommitStorage(storage.Get());
    }
    automation::PushMessageBoxAnswer(IDOK);
    const HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);
    m_app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); });
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_NE(automation::ShownMessageBoxes()[0].text.find("damaged"), std::string::npos)
        << automation::ShownMessageBoxes()[0].text;
    const HWND list = automation::FindWindowByControlId(changer, kEvents);
    EXPECT_EQ(RowCount(list), 1);
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 60 minute(s)");
    EXPECT_TRUE(m_desktop.writes.empty());
}

TEST_F(ChangerWindowTest, ProfilesAreMadeSwitchedToAndDeleted)
{
    const HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);
    const HWND profiles = automation::FindWindowByControlId(changer, IDC_WPC_PROFILE);
    const auto named = [](const char* name) {
        return [name](HWND dialog) {
            automation::SetText(automation::FindWindowByControlId(dialog, 1010), name);
            automation::Click(automation::FindWindowByControlId(dialog, IDOK));
        };
    };
    const auto titled = [&](const char* profile) {
        return automation::WindowText(changer)
            == std::string("Glimmora Wallpaper Changer - ") + profile;
    };

    // A new profile is made, listed and shown.
    automation::PushDialogResponder(named("Holiday"));
    automation::Click(automation::FindWindowByControlId(changer, IDC_WPC_NEW));
    ASSERT_TRUE(m_app.PumpUntil([&] { return titled("Holiday"); }));
    m_app.Barrier();
    EXPECT_EQ(automation::ListItems(profiles), (std::vector<std::string> { "Default", "Holiday" }));
    EXPECT_TRUE(automation::IsEnabled(automation::FindWindowByControlId(changer, IDC_WPC_DELETE)));
    EXPECT_NE(GetFileAttributes(WpcProfilePath("Holiday")), INVALID_FILE_ATTRIBUTES);

    // A name in use, in any case, is refused with a message; that profile stays chosen.
    automation::PushMessageBoxAnswer(IDOK);
    automation::PushDialogResponder(named("holiday"));
    automation::Click(automation::FindWindowByControlId(changer, IDC_WPC_NEW));
    ASSERT_TRUE(m_app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    m_app.Barrier();
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Profile \"holiday\" already exists!");
    EXPECT_EQ(automation::ListItems(profiles).size(), 2u);

    // Deleting it goes back to "Default" before its file is removed.
    automation::PushMessageBoxAnswer(IDYES);
    automation::Click(automation::FindWindowByControlId(changer, IDC_WPC_DELETE));
    ASSERT_TRUE(m_app.PumpUntil([&] { return titled("Default"); }));
    m_app.Barrier();
    EXPECT_EQ(automation::ListItems(profiles), std::vector<std::string> { "Default" });
    // The file goes just after the title changes, on the changer's thread.
    EXPECT_TRUE(m_app.PumpUntil(
        [] { return GetFileAttributes(WpcProfilePath("Holiday")) == INVALID_FILE_ATTRIBUTES; }));
    EXPECT_FALSE(automation::IsEnabled(automation::FindWindowByControlId(changer, IDC_WPC_DELETE)));
}

TEST_F(ChangerWindowTest, ACalendarEventIsAddedThroughItsDialogKeptAndDeleted)
{
    HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);
    HWND list = automation::FindWindowByControlId(changer, kEvents);

    // Cancel adds nothing.
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(automation::FindWindowByControlId(dialog, kDescription), "Nothing");
        automation::Click(automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    automation::Click(automation::FindWindowByControlId(changer, kAdd));
    // The dialog is listed as it shows, and the next click reaches the page only once it has
    // ended: a click while it is still up goes to a window the dialog keeps disabled.
    ASSERT_TRUE(m_app.PumpUntil([] {
        const auto shown = automation::ShownDialogs();
        return !shown.empty() && shown[0].result != 0;
    }));
    m_app.Barrier();
    EXPECT_EQ(automation::ShownDialogs()[0].title, "Calendar Event");
    EXPECT_EQ(RowCount(list), 1);

    // OK adds a yearly event with its description, selected, in the calendar's row.
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(automation::FindWindowByControlId(dialog, kDescription), "Birthday");
        automation::Click(automation::FindWindowByControlId(dialog, kYearly));
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    automation::Click(automation::FindWindowByControlId(changer, kAdd));
    ASSERT_TRUE(m_app.PumpUntil([&] { return RowCount(list) == 2; }));
    m_app.Barrier();
    EXPECT_EQ(RowText(list, 1, 1), "Birthday");
    EXPECT_EQ(RowText(list, 1, 2), "Calendar");
    EXPECT_TRUE(automation::IsEnabled(automation::FindWindowByControlId(changer, kDelete)));
    // The producer's column shows its header and names whole, with the cells' margins.
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(list, WM_GETFONT, 0, 0)));
    SIZE header {}, name {};
    GetTextExtentPoint32(dc, "Producer", 8, &header);
    GetTextExtentPoint32(dc, "Calendar", 8, &name);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    EXPECT_GE(SendMessage(list, LVM_GETCOLUMNWIDTH, 2, 0), std::max(header.cx, name.cx) + 16);

    // Kept with the profile: there again when the window opens again.
    changer = CloseAndOpenAgain(changer);
    ASSERT_NE(changer, nullptr);
    list = automation::FindWindowByControlId(changer, kEvents);
    ASSERT_EQ(RowCount(list), 2);
    EXPECT_EQ(RowText(list, 1, 1), "Birthday");

    // Deleted after the question is answered Yes; No keeps it.
    SelectRow(list, 1);
    m_app.Barrier();
    automation::PushMessageBoxAnswer(IDNO);
    automation::Click(automation::FindWindowByControlId(changer, kDelete));
    ASSERT_TRUE(m_app.PumpUntil([] { return automation::ShownMessageBoxes().size() == 1; }));
    m_app.Barrier();
    EXPECT_EQ(RowCount(list), 2);
    automation::PushMessageBoxAnswer(IDYES);
    automation::Click(automation::FindWindowByControlId(changer, kDelete));
    ASSERT_TRUE(m_app.PumpUntil([&] { return RowCount(list) == 1; }));
    EXPECT_EQ(RowText(list, 0), "Periodic: Every 60 minute(s)");
    EXPECT_TRUE(m_desktop.writes.empty());
}

// The window is where the person sets the changer up: when the desktop takes none of its
// pictures (the tray program found so, or no way to the desktop exists here at all) the window
// says so once as it opens, and the window's own work goes on.
TEST_F(ChangerWindowTest, TheWindowTellsWhenTheDesktopTakesNoPicture)
{
    // The session's variables come back as they were for the tests after this one.
    struct KeptSession {
        std::vector<std::pair<std::string, std::optional<std::string>>> kept;
        KeptSession()
        {
            for (const char* name : { "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
                     "XDG_RUNTIME_DIR" }) {
                const char* value = std::getenv(name);
                kept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            }
        }
        ~KeptSession()
        {
            for (const auto& [name, value] : kept)
                value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    } session;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string says;
    };
    const std::string recorded = "The wallpaper changer could not set the desktop's wallpaper: "
                                 "the desktop did not take the picture \"/x.bmp\".";
    const Case cases[] = {
        { "the tray program met a refusal",
            [&] { WriteSettingString(kChangerSection, "WallpaperProblem", recorded.c_str()); },
            recorded },
        { "no way to the desktop here",
            [] {
                DeleteSetting(kChangerSection, "WallpaperProblem");
                // A session without desktop settings, an X display or a bus; the window's
                // engine finds the same.
                unsetenv("DISPLAY");
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
                setenv("XDG_CURRENT_DESKTOP", "openbox", 1);
                setenv("XDG_RUNTIME_DIR", HomePath("").c_str(), 1);
                glimmora::shell::UseDesktopWallpaperBackend(nullptr);
            },
            "cannot set the desktop's wallpaper here" },
    };
    HWND changer = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        changer = changer ? CloseAndOpenAgain(changer) : OpenChanger();
        ASSERT_NE(changer, nullptr);
        ASSERT_TRUE(m_app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
        m_app.Barrier();
        const auto told = automation::ShownMessageBoxes();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].text.find(c.says), std::string::npos) << told[0].text;
        EXPECT_EQ(RowText(automation::FindWindowByControlId(changer, kEvents), 0),
            "Periodic: Every 60 minute(s)");
    }
    EXPECT_TRUE(m_desktop.writes.empty());
}

// File > Merge... with an album from the album list that another window has open: that
// window's album file is held by the master window for every window of the program, and the
// merge reads it from there. Its pictures come into the profile with what was typed for them;
// the album it came from stays as it was.
TEST_F(ChangerWindowTest, MergeTakesInTheAlbumOfTheListThatAnotherWindowHasOpen)
{
    const std::vector<std::string> pictures = { HomePath("sea.jpg"), HomePath("dunes.jpg") };
    const std::string album = HomePath("Trip.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    {
        auto* storage = new CAlbumStorage;
        ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
        CDWordArray ids;
        for (const std::string& picture : pictures) {
            auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
            item->m_path = picture.c_str();
            item->m_fields.keywords = ("kept with " + fs::path(picture).stem().string()).c_str();
            EXPECT_TRUE(storage->StoreItem(item.Get()));
            ids.Add(item->m_id);
        }
        EXPECT_TRUE(storage->SaveItemIds(ids));
        DocumentSettings settings(1);
        settings.albumName = "Trip";
        EXPECT_TRUE(storage->SaveSettings(settings));
        CString ignored;
        storage->Release(ignored);
    }
    ASSERT_TRUE(AddAlbumToList(album.c_str()));

    // The album in its own window, then the changer beside it.
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_app.Frames().size() == 1; }));
    ASSERT_TRUE(m_app.PumpUntil([&] { return IsDocumentOpen(kOpenKindMosaic, album.c_str()); }));
    m_app.Barrier();
    const HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);

    std::vector<std::string> offered;
    automation::PushDialogResponder([&](HWND dialog) {
        const HWND albums = automation::FindWindowByControlId(dialog, IDC_MERGE_ALBUMS);
        offered = automation::ListItems(albums);
        automation::Click(automation::FindWindowByControlId(dialog, IDC_MERGE_FROM_MANAGER));
        glimmora::test::DispatchQueued(); // the click enables the list
        automation::Select(albums, 0);
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    // The fields, mapped as offered.
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(automation::FindWindowByControlId(dialog, IDOK)); });
    automation::PushMessageBoxAnswer(IDOK);
    ASSERT_TRUE(automation::ChooseMenuPath(changer, { "File", "Merge..." }));
    ASSERT_TRUE(m_app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    m_app.Barrier();
    EXPECT_EQ(offered, std::vector<std::string> { "Trip" });
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Operation complete.");
    EXPECT_TRUE(m_app.CloseAllAndWaitForEnd());

    // The profile holds both pictures with their keywords; the album keeps its own.
    const std::string profile = WpcProfilePath("Default").GetString();
    for (const std::string& path : { profile, album }) {
        SCOPED_TRACE(path);
        auto* storage = new CAlbumStorage;
        const BOOL opened = storage->Open(path.c_str(), TRUE, FALSE, TRUE);
        EXPECT_TRUE(opened);
        CDWordArray ids;
        std::map<std::string, std::string> keywords;
        if (opened && storage->LoadItemIds(ids))
            for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                if (auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[i], nullptr)))
                    keywords[std::string(item->m_path)] = std::string(item->m_fields.keywords);
        EXPECT_EQ(keywords,
            (std::map<std::string, std::string> {
                { pictures[0], "kept with sea" }, { pictures[1], "kept with dunes" } }));
        if (!opened)
            storage->AddRef(); // a storage that did not open ends through its release too
        CString ignored;
        storage->Release(ignored);
    }
    EXPECT_TRUE(m_desktop.writes.empty());
}

namespace {

// Whether the changer's named mutex is held by someone (a thread of its own asks, as the
// window's thread may hold it itself).
bool ChangerMutexHeld()
{
    bool held = false;
    std::thread([&held] {
        HANDLE mutex = CreateMutex(nullptr, FALSE, "KDX_CHANGER_SYNC_MUTEX");
        const DWORD got = WaitForSingleObject(mutex, 0);
        held = got == WAIT_TIMEOUT;
        if (got == WAIT_OBJECT_0)
            ReleaseMutex(mutex);
        CloseHandle(mutex);
    }).join();
    return held;
}

} // namespace

// The tray program, the real one beside the album program: it holds the mutex exactly while
// it holds an engine. It lets the engine go when the window opens (the window then holds the
// mutex: it opened) and takes it again when the window closes.
TEST_F(ChangerWindowTest, TheTrayProgramGivesTheEngineToTheWindowAndRunsItAgainAfter)
{
    char self[MAX_PATH] = {};
    GetModuleFileName(nullptr, self, MAX_PATH);
    const std::string program = fs::path(self).parent_path().parent_path() / "bin" / "Corvachg";
    if (!fs::exists(program))
        GTEST_SKIP() << "the tray program is not built beside the tests: " << program;
    // No desktop of the machine's is touched: its settings stay in the program's memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    PROCESS_INFORMATION tray {};
    const BOOL started = glimmora::CreateProcessArgv({ program }, &tray);
    unsetenv("GSETTINGS_BACKEND");
    ASSERT_TRUE(started);
    ASSERT_TRUE(m_app.PumpUntil([] {
        return FindWindow("CorvaChangerMainWnd", nullptr) && ChangerMutexHeld();
    })) << "the tray program runs its engine";

    const HWND changer = OpenChanger();
    EXPECT_NE(changer, nullptr) << "the tray program let the engine go";
    if (changer)
        CloseAndWait(changer);
    EXPECT_TRUE(m_app.PumpUntil([] { return ChangerMutexHeld(); }))
        << "the tray program took the engine again";

    // The uninstaller's way to end it.
    SendMessage(FindWindow("CorvaChangerMainWnd", nullptr),
        RegisterWindowMessage("WM_CORVACHG_NOTIFY"), 12345, 0);
    EXPECT_EQ(WaitForSingleObject(tray.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(tray.hThread);
    CloseHandle(tray.hProcess);
}

// "Run at startup" on the form: the desktop starts programs at login from their autostart
// entries, so the box writes one beside the Run value and takes both away when cleared.
TEST_F(ChangerWindowTest, RunAtStartupWritesTheDesktopsAutostartEntryAndTakesItAway)
{
    const std::string config = HomePath("xdg-config"); // the fixture's
    const std::string entry = config + "/autostart/glimmora-changer.desktop";
    const auto runValue = [] {
        HKEY run = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                KEY_READ, &run)
            != ERROR_SUCCESS)
            return std::string();
        char text[MAX_PATH] = {};
        DWORD size = sizeof text - 1;
        const bool found = RegQueryValueEx(run, "CorvaChg", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(text), &size)
            == ERROR_SUCCESS;
        RegCloseKey(run);
        return found ? std::string(text) : std::string();
    };
    const auto readEntry = [&] {
        std::ifstream in(entry);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    HWND changer = OpenChanger();
    ASSERT_NE(changer, nullptr);
    HWND box = automation::FindWindowByControlId(changer, IDC_WPC_RUN_AT_STARTUP);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(fs::exists(entry));

    automation::Click(box);
    m_app.PumpUntil([&] { return !runValue().empty(); });
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    const std::string program = runValue();
    ASSERT_FALSE(program.empty()) << "the Run value is written";
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "Corvachg");
    const std::string text = readEntry();
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;

    // Kept with the profile: the window opened again shows the box checked, the entry stays.
    changer = CloseAndOpenAgain(changer);
    ASSERT_NE(changer, nullptr);
    box = automation::FindWindowByControlId(changer, IDC_WPC_RUN_AT_STARTUP);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(fs::exists(entry));

    automation::Click(box);
    m_app.PumpUntil([&] { return runValue().empty(); });
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(runValue(), "");
    EXPECT_FALSE(fs::exists(entry)) << "the autostart entry goes with the option";
    CloseAndWait(changer);
}
