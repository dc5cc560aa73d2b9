// tests/slideshow/changer/changer_desktop_test.cpp
//
// The changer window and the real tray program on a desktop as a person has it (a private
// Xvfb with openbox, which keeps no wallpaper settings of its own: the picture goes on the root
// window). The person chooses a profile and how its pictures are shown, saves it and presses
// Start Changer while the window stays open: the tray program shows the profile's first
// picture at once, centred or stretched as chosen, the profile is on the disk before the
// album program ends, and a profile whose files are all missing is told once in the window.
#include "core/data_folders.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "slideshow/changer/wpc_document.h"
#include "slideshow/changer/wpc_view.h"
#include "tests/changer/changer_profile.h"
#include "tests/core/master_test_support.h"
#include "tests/support/build_folders.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

constexpr int kEvents = 234; // the engine page's list of events

struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

// The root window's background as the wallpaper setter published it; 0xFFFFFFFF for a point
// it does not cover (or none published).
uint32_t RootPixel(Display* x, int left, int top)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_XROOTPMAP_ID", False), 0, 1,
            False, XA_PIXMAP, &type, &format, &count, &after, &data)
            == Success
        && data && count == 1)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    if (!pixmap)
        return 0xFFFFFFFFu;
    XImage* image = XGetImage(x, pixmap, left, top, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<uint32_t>(pixel & 0xFFFFFFu);
}

// Whether the changer's named mutex is free for the taking (the tray program holds it while
// it runs an engine); asked from a thread of its own.
bool ChangerMutexHeld()
{
    bool held = false;
    std::thread([&held] {
        HANDLE mutex = CreateMutex(nullptr, FALSE, kChangerSyncMutex);
        const DWORD got = WaitForSingleObject(mutex, 0);
        held = got == WAIT_TIMEOUT;
        if (got == WAIT_OBJECT_0)
            ReleaseMutex(mutex);
        CloseHandle(mutex);
    }).join();
    return held;
}

// The pictures of the list and the engine's state as another program reads the profile's file now:
// from a copy, as the file itself is held by the window that has it open.
struct OnDisk {
    std::vector<std::string> pictures; // in the list's order
    bool engineState = false;
};
OnDisk ReadProfileOnDisk(const std::string& profile)
{
    OnDisk found;
    const std::string copy = HomePath("profile-copy.kdw");
    if (!CopyFile(profile.c_str(), copy.c_str(), FALSE))
        return found;
    auto* storage = new CAlbumStorage;
    if (storage->Open(copy.c_str(), TRUE, TRUE, TRUE)) {
        CDWordArray ids;
        if (storage->LoadItemIds(ids))
            for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                if (auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[i], nullptr)))
                    found.pictures.push_back(std::string(item->m_path));
        BYTE* data = nullptr;
        DWORD size = 0;
        found.engineState = storage->ReadRootBlob("ChangerEngine", &data, &size) && size > 0;
        delete[] data;
    } else {
        storage->AddRef(); // one that did not open ends through its release too
    }
    CString ignored;
    storage->Release(ignored);
    DeleteFile(copy.c_str());
    return found;
}

class ChangerOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopSession& desktop = DesktopSession::Get();
        if (!desktop.Running())
            GTEST_SKIP() << desktop.Why();
        if (!fs::exists(BuiltFile("Corvachg")))
            GTEST_SKIP() << "the tray program is not built: " << BuiltFile("Corvachg");
        // A session as openbox's own start leaves it: no desktop named, no session bus; the
        // tray program, started by its name, is found beside the built programs.
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("GSETTINGS_BACKEND");
        const char* path = std::getenv("PATH");
        setenv("PATH", (BuiltFolder() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        m_x = XOpenDisplay(desktop.Name().c_str());
        ASSERT_NE(m_x, nullptr);
        RegisterMosaicWindowKinds();
        RegisterChangerWindowKind();
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        // The uninstaller's way to end the tray program.
        if (HWND tray = FindWindow(kChangerHostClass, nullptr))
            SendMessage(tray, RegisterWindowMessage("WM_CORVACHG_NOTIFY"), 12345, 0);
        if (m_x)
            XCloseDisplay(m_x);
    }

    // The changer window, once its page lists the events.
    static HWND OpenChanger(MasterOnTestThread& app)
    {
        StartWallpaperChanger(nullptr, nullptr);
        HWND found = nullptr;
        app.PumpUntil([&] {
            for (HWND frame : app.Frames())
                if (automation::WindowText(frame).find("Wallpaper Changer") != std::string::npos) {
                    HWND list = automation::FindWindowByControlId(frame, kEvents);
                    if (list && SendMessage(list, LVM_GETITEMCOUNT, 0, 0) > 0)
                        found = frame;
                }
            return found != nullptr;
        });
        app.Barrier();
        return found;
    }

    // What a person does in the window: the profile chosen from the list, how its pictures
    // show, Save, then Start Changer.
    static void ChooseSaveAndStart(
        MasterOnTestThread& app, HWND changer, const char* profile, const char* display)
    {
        const HWND profiles = automation::FindWindowByControlId(changer, IDC_WPC_PROFILE);
        const auto names = automation::ListItems(profiles);
        const auto at = std::find(names.begin(), names.end(), profile);
        ASSERT_NE(at, names.end()) << profile;
        automation::Select(profiles, static_cast<int>(at - names.begin()));
        ASSERT_TRUE(app.PumpUntil([&] {
            return automation::WindowText(changer).find(std::string("- ") + profile)
                != std::string::npos;
        }));
        app.Barrier();
        const HWND shown = automation::FindWindowByControlId(changer, IDC_WPC_DISPLAY);
        const auto modes = automation::ListItems(shown);
        const auto mode = std::find(modes.begin(), modes.end(), display);
        ASSERT_NE(mode, modes.end()) << display;
        automation::Select(shown, static_cast<int>(mode - modes.begin()));
        app.Barrier();
        automation::Click(automation::FindWindowByControlId(changer, IDC_WPC_SAVE));
        app.Barrier();
        automation::Click(automation::FindWindowByControlId(changer, IDC_WPC_START));
        app.Barrier();
    }

    Display* m_x = nullptr;
};

} // namespace

TEST_F(ChangerOnDesktop, StartChangerShowsTheSavedProfileAtOnceInItsModeAndTellsAFailureOnce)
{
    ImageFiles files;
    MasterOnTestThread app;
    const DesktopSession& desktop = DesktopSession::Get();
    const int centreX = desktop.Width() / 2, centreY = desktop.Height() / 2;

    struct Case {
        const char* profile;
        std::vector<std::string> album;
        const char* display;
        uint32_t centre; // the root window's middle, where the first picture lies either way
        uint32_t corner; // its corner: black beside a centred picture, covered by a stretched one
    };
    std::vector<std::string> centred, stretched;
    for (int i = 0; i < 3; ++i) {
        centred.push_back(changer_test::WritePhoto(i));
        stretched.push_back(changer_test::WritePhoto(3 + i));
    }
    const Case cases[] = {
        { "Centred", centred, "Center", changer_test::PhotoColour(0), 0x000000u },
        { "Stretched", stretched, "Stretch", changer_test::PhotoColour(3),
            changer_test::PhotoColour(3) },
    };
    for (const Case& c : cases)
        changer_test::MakeProfileAt(WpcProfilePath(c.profile).GetString(), c.album);
    changer_test::MakeProfileAt(
        WpcProfilePath("Missing").GetString(), { HomePath("gone 1.jpg"), HomePath("gone 2.jpg") });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const HWND changer = OpenChanger(app);
        ASSERT_NE(changer, nullptr);
        ChooseSaveAndStart(app, changer, c.profile, c.display);
        // The tray program runs the saved profile while the window stays open; the periodic
        // event of a profile that never showed a picture fires as its engine starts.
        EXPECT_TRUE(app.PumpUntil([&] { return RootPixel(m_x, centreX, centreY) == c.centre; }))
            << std::hex << RootPixel(m_x, centreX, centreY);
        EXPECT_EQ(RootPixel(m_x, 2, 2), c.corner) << std::hex << RootPixel(m_x, 2, 2);
        EXPECT_TRUE(IsWindow(changer));
        EXPECT_TRUE(ChangerMutexHeld()) << "the tray program holds the engine";

        // The profile as the window saved it is on the disk while the album program runs.
        const OnDisk onDisk = ReadProfileOnDisk(WpcProfilePath(c.profile).GetString());
        EXPECT_EQ(onDisk.pictures, c.album);
        EXPECT_TRUE(onDisk.engineState);
        PostMessage(changer, WM_CLOSE, 0, 0);
        ASSERT_TRUE(app.PumpUntil([&] { return !IsWindow(changer); }));
        app.Barrier();
    }
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());

    // A profile whose files are all gone: the window says why, once.
    automation::PushMessageBoxAnswer(IDOK);
    automation::PushMessageBoxAnswer(IDOK);
    const HWND changer = OpenChanger(app);
    ASSERT_NE(changer, nullptr);
    ChooseSaveAndStart(app, changer, "Missing", "Center");
    ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    app.Barrier();
    const auto told = automation::ShownMessageBoxes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("No picture of the wallpaper changer's album could be shown"),
        std::string::npos)
        << told[0].text;
    EXPECT_EQ(RootPixel(m_x, centreX, centreY), changer_test::PhotoColour(3))
        << "the wallpaper is left as it was";
    automation::ClearMessageBoxResponders();
}
