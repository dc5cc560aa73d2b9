// tests/core/application_test.cpp
//
// The application's protocols with real threads and windows: requests dispatched to window
// threads (checked through the automation API and the open-window list), reuse of open
// windows, broadcasts through the master window with their pending counts, the boss key,
// volume changes, the end of the application after the last window thread, and the start
// entry's failure paths.
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/settings.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/frame_icons.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>

using namespace glimmora::test;
namespace automation = glimmora::automation;

BEGIN_MESSAGE_MAP(Receiver::CReceiverWnd, CWnd)
ON_REGISTERED_MESSAGE(WM_CORVA_BROADCAST_NOTIFICATION, OnBroadcast)
END_MESSAGE_MAP()

namespace {

// The processors the program was started on, read before any C++ static object of the program
// (the application object among them) is made.
cpu_set_t g_startedOn;
bool g_startedOnRead = false;

__attribute__((constructor(101))) void ReadStartingProcessors()
{
    CPU_ZERO(&g_startedOn);
    g_startedOnRead = sched_getaffinity(0, sizeof g_startedOn, &g_startedOn) == 0;
}

struct Files {
    std::string folder, album, album2, image, image2;
};

Files MakeFiles()
{
    Files f;
    f.folder = HomePath("Pics");
    std::filesystem::create_directories(f.folder);
    f.album = HomePath("Pics/Trip.kda");
    f.album2 = HomePath("Pics/Home.kda");
    f.image = HomePath("Pics/A.jpg");
    f.image2 = HomePath("Pics/B.jpg");
    for (const std::string* p : { &f.album, &f.album2, &f.image, &f.image2 })
        WriteFileBytes(*p, "x");
    return f;
}

std::multiset<std::string> Titles(const std::vector<HWND>& windows)
{
    std::multiset<std::string> out;
    for (HWND h : windows)
        out.insert(automation::WindowText(h));
    return out;
}

std::string Base(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Dispatches a command line to real threads; returns the titles of the windows that came up
// once `expected` windows have registered.
std::multiset<std::string> RunRequest(MasterOnTestThread& app, const std::string& line,
    size_t expected, const std::function<void()>& whileOpen = {})
{
    COpenRequest request;
    AfxParseCommandLine(("corva " + line).c_str(), request);
    request.Dispatch();
    EXPECT_TRUE(app.PumpUntil([&] { return app.Registered().size() >= expected; }));
    app.Barrier();
    std::multiset<std::string> titles = Titles(app.Registered());
    for (HWND h : app.Registered())
        EXPECT_TRUE(automation::IsVisible(h)) << automation::WindowText(h);
    if (whileOpen)
        whileOpen();
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    // Nothing came up late: every window that ever registered was counted.
    EXPECT_EQ(app.everRegistered.size(), expected) << line;
    return titles;
}

} // namespace

TEST(Dispatch, AlbumQuotedAndBareOpensOneWindow)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    ASSERT_NE(app.master, nullptr);
    auto titles = RunRequest(app, "\"-album:\\\"" + f.album + "\\\"\" \"" + f.album + "\"", 1,
        [&] { EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, f.album.c_str())); });
    EXPECT_EQ(titles, std::multiset<std::string> { "Glimmora Trip.kda" });
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, f.album.c_str()));
}

TEST(Dispatch, TwoImagesOpenTwoWindowsEvenInSingleMode)
{
    Files f = MakeFiles();
    g_Single = TRUE; // several images together never share a window
    MasterOnTestThread app;
    auto titles = RunRequest(app, "-image:" + f.image + " -image:" + f.image2, 2, [&] {
        EXPECT_TRUE(IsDocumentOpen(kOpenKindImage, f.image.c_str()));
        EXPECT_TRUE(IsDocumentOpen(kOpenKindImage, f.image2.c_str()));
    });
    EXPECT_EQ(titles, (std::multiset<std::string> { "Glimmora A.jpg", "Glimmora B.jpg" }));
    g_Single = FALSE;
}

TEST(Dispatch, SingleModeShowsTheNextImageInTheOpenWindow)
{
    Files f = MakeFiles();
    g_Single = TRUE;
    MasterOnTestThread app;
    COpenRequest first;
    first.m_imagePaths.Add(f.image.c_str());
    first.Dispatch();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    app.Barrier();
    HWND window = app.Registered()[0];
    EXPECT_EQ(automation::WindowText(window), "Glimmora A.jpg");

    // Through the master window, as another window would ask.
    RequestOpenWindow(kOpenImage, f.image2.c_str(), nullptr, 0);
    app.Barrier(); // the hand-over is a sent notification, served before this send returns
    EXPECT_EQ(automation::WindowText(window), "Glimmora B.jpg");
    EXPECT_TRUE(IsDocumentOpen(kOpenKindImage, f.image2.c_str()));
    EXPECT_FALSE(IsDocumentOpen(kOpenKindImage, f.image.c_str()));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(app.everRegistered.size(), 1u);
    g_Single = FALSE;
}

TEST(Dispatch, DataWithImageOpensADataWindow)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    auto titles = RunRequest(app, "-data -image:" + f.image, 1, [&] {
        EXPECT_TRUE(IsDocumentOpen(kOpenKindData, f.image.c_str()));
        EXPECT_FALSE(IsDocumentOpen(kOpenKindImage, f.image.c_str()));
    });
    EXPECT_EQ(titles, std::multiset<std::string> { "Glimmora A.jpg" });
}

TEST(Dispatch, ChangerOpensForTheFirstAlbumOnly)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    auto titles = RunRequest(app, "-wpc -album:" + f.album + " -album:" + f.album2, 1, [&] {
        EXPECT_TRUE(IsDocumentOpen(kOpenKindChanger, f.album.c_str()));
        EXPECT_FALSE(IsDocumentOpen(kOpenKindChanger, f.album2.c_str()));
        EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, f.album2.c_str()));
    });
    EXPECT_EQ(titles, std::multiset<std::string> { "Glimmora Trip.kda" });
}

TEST(Dispatch, DataAloneOpensTheDefaultExplorer)
{
    MasterOnTestThread app;
    const char* home = getenv("HOME");
    const std::string folder = home && *home ? home : "/";
    auto titles = RunRequest(app, "-data", 1);
    EXPECT_EQ(titles, std::multiset<std::string> { "Glimmora " + Base(folder) });
}

// The magnifier's window as its layer makes it: a frame on the thread the core started for it,
// registered with the master like every frame.
CFrameWnd* MakePlainMagnifier(BOOL minimized)
{
    auto* frame = new CBaseFrame;
    if (!frame->Create(nullptr, "Magnifier", WS_OVERLAPPEDWINDOW))
        return nullptr; // a failed Create deleted the frame
    frame->ShowWindow(minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    return frame;
}

TEST(Dispatch, EveryKindAtOnce)
{
    Files f = MakeFiles();
    SetMagnifierFrameMaker(&MakePlainMagnifier);
    MasterOnTestThread app;
    // explorer, mosaic, album, image, album manager, search, magnifier
    auto titles = RunRequest(app,
        "-explorer:" + f.folder + " -mosaic:" + f.folder + " -album:" + f.album
            + " -image:" + f.image + " -albumman -search -zoom",
        7);
    EXPECT_EQ(titles.count("Glimmora Pics"), 2u);
    EXPECT_EQ(titles.count("Glimmora Trip.kda"), 1u);
    EXPECT_EQ(titles.count("Glimmora A.jpg"), 1u);
    EXPECT_EQ(titles.count("Magnifier"), 1u);
    SetMagnifierFrameMaker(nullptr);
}

TEST(Dispatch, MissingAlbumOpensNothingAndTheOpenAlbumIsReused)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    COpenRequest r;
    r.m_albumPaths.Add(f.album.c_str());
    r.Dispatch();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    app.Barrier();
    StartAlbumWindow(HomePath("Pics/none.kda").c_str(), nullptr);
    StartAlbumWindow(f.album.c_str(), nullptr); // brought to the front, no thread
    EXPECT_EQ(app.master->GetLiveThreads(), 1);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(app.everRegistered.size(), 1u);
}

TEST(Dispatch, AnOpenedAlbumComesFirstInTheRecentAlbums)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    ClearRecentList(kRecentAlbums);
    UpdateRecentList(kRecentAlbums, "/older.kda", FALSE);
    StartAlbumWindow(f.album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    app.Barrier();
    CStringArray recent;
    GetRecentList(kRecentAlbums, recent);
    ASSERT_EQ(recent.GetSize(), 2);
    EXPECT_STREQ(recent[0], f.album.c_str());
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    ClearRecentList(kRecentAlbums);
}

TEST(Master, CloseFromOutsideLeavesTheApplicationRunning)
{
    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    SendMessage(app.master->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_NE(GetMasterFrame(), nullptr);
    EXPECT_TRUE(IsWindow(app.master->m_hWnd));
    EXPECT_TRUE(app.master->IsRunning());
    EXPECT_EQ(app.master->GetLiveThreads(), 1);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(Master, ThreadsStartedAfterTheEndDoNotCount)
{
    MasterOnTestThread app;
    SendMessage(app.master->m_hWnd, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(app.master->IsRunning());
    EXPECT_EQ(GetMasterWindow(), nullptr);
    EXPECT_FALSE(RegisterWindow(app.master->m_hWnd));
    auto* record = new BroadcastRecord;
    EXPECT_FALSE(PostBroadcast(5, nullptr, record));
    delete record;
    StartExplorerWindow(nullptr, nullptr);
    EXPECT_EQ(app.master->GetLiveThreads(), 0);
    app.master->DestroyWindow();
    app.PumpUntil([] { return false; });
    EXPECT_TRUE(app.quit);
}

TEST(Broadcast, ReachesEveryRegisteredWindowButTheSender)
{
    MasterOnTestThread app;
    Receiver r1, r2, r3;
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 3; }));

    auto* first = new BroadcastRecord;
    first->strings.Add("/x");
    ASSERT_TRUE(PostBroadcast(30, r1.hwnd, first));
    ASSERT_TRUE(app.WaitFor({ r2.GotEvent(), r3.GotEvent() }));
    EXPECT_EQ(first->GetPending(), 0u);
    ASSERT_EQ(app.master->m_registry.records.GetSize(), 1);
    EXPECT_EQ(app.master->m_registry.records[0], first); // held until a later broadcast

    auto* second = new BroadcastRecord;
    ASSERT_TRUE(PostBroadcast(31, nullptr, second));
    ASSERT_TRUE(app.WaitFor({ r1.GotEvent(), r2.GotEvent(), r3.GotEvent() }));
    // The first record was freed when the second was relayed.
    ASSERT_EQ(app.master->m_registry.records.GetSize(), 1);
    EXPECT_EQ(app.master->m_registry.records[0], second);
    EXPECT_EQ(r1.Codes(), std::vector<DWORD> { 31 });
    EXPECT_EQ(r2.Codes(), (std::vector<DWORD> { 30, 31 }));
    EXPECT_EQ(r3.Codes(), (std::vector<DWORD> { 30, 31 }));
}

TEST(Broadcast, OnlyTheSenderRegisteredAndDeadWindows)
{
    MasterOnTestThread app;
    HWND dead = nullptr;
    {
        Receiver gone;
        dead = gone.hwnd;
    } // unregisters itself, but register its dead handle again to be skipped
    Receiver only;
    RegisterWindow(dead);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 2; }));
    auto* record = new BroadcastRecord;
    PostBroadcast(40, only.hwnd, record);
    ASSERT_TRUE(app.PumpUntil([&] { return app.master->m_registry.records.GetSize() == 1; }));
    EXPECT_EQ(record->GetPending(), 0u); // nothing posted
    auto* next = new BroadcastRecord;
    PostBroadcast(41, nullptr, next);
    ASSERT_TRUE(app.WaitFor({ only.GotEvent() })); // received by the live one
    ASSERT_TRUE(app.PumpUntil([&] {
        return app.master->m_registry.records.GetSize() == 1
            && app.master->m_registry.records[0] == next;
    }));
    EXPECT_EQ(only.Codes(), std::vector<DWORD> { 41 });
}

// Broadcasts still queued when the master window goes are freed with it (the leak check of
// the AddressSanitizer run found them lost), and posts after that fail, so their senders
// keep and free their records.
TEST(Broadcast, RecordsQueuedWhenTheMasterGoesAreFreed)
{
    MasterOnTestThread app;
    for (DWORD code : { 50u, 51u }) {
        auto* queued = new BroadcastRecord;
        queued->strings.Add("/album.kda");
        ASSERT_TRUE(PostBroadcast(code, nullptr, queued));
    }
    app.master->DestroyWindow(); // before the master's loop reads them
    auto* late = new BroadcastRecord;
    EXPECT_FALSE(PostBroadcast(52, nullptr, late));
    delete late;
    app.PumpUntil([] { return false; });
    EXPECT_TRUE(app.quit);
}

TEST(Master, VolumeChangesSettleIntoOneBroadcast)
{
    MasterOnTestThread app;
    Receiver r;
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    DEV_BROADCAST_HDR volume { sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0 };
    DEV_BROADCAST_HDR port { sizeof(DEV_BROADCAST_HDR), 3, 0 };
    SendMessage(
        app.master->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    SendMessage(app.master->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
        reinterpret_cast<LPARAM>(&volume));
    SendMessage(
        app.master->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port));
    ASSERT_TRUE(app.WaitFor({ r.GotEvent() }));
    // A marker broadcast after the timer: the receiver gets its messages in order.
    PostBroadcast(50, nullptr, new BroadcastRecord);
    ASSERT_TRUE(app.WaitFor({ r.GotEvent() }));
    EXPECT_EQ(r.Codes(), (std::vector<DWORD> { kBroadcastVolumesChanged, 50 }));
}

TEST(Master, BossKeyHidesAndShowsTheWindowsOfThisProcess)
{
    RegisterFrameIcons(nullptr);
    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    StartSearchWindow(nullptr, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 2; }));
    app.Barrier();
    for (int round = 0; round < 2; ++round) {
        const bool hide = round == 0;
        ASSERT_TRUE(automation::InjectHotKey(MOD_CONTROL, VK_F12));
        ASSERT_TRUE(app.PumpUntil([&] { return app.master->IsBossHidden() == hide; }));
        EXPECT_EQ(app.master->IsBossIconShown(), hide);
        // While hidden, the program's icon in the notification area, at 16 pixels.
        const auto icons = automation::NotifyIcons();
        const auto boss = std::find_if(icons.begin(), icons.end(),
            [&](const auto& i) { return i.owner == app.master->m_hWnd && i.id == kBossIconId; });
        EXPECT_EQ(boss != icons.end(), hide);
        if (boss != icons.end()) {
            EXPECT_EQ(boss->width, 16);
            EXPECT_EQ(boss->callbackMessage, 0u) << "it answers no click";
        }
        for (HWND h : app.Registered())
            EXPECT_EQ(automation::IsVisible(h), !hide);
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(Tiling, ThreeImageWindowsSideBySideAndOneBeeps)
{
    Files f = MakeFiles();
    WriteFileBytes(HomePath("Pics/C.jpg"), "x");
    MasterOnTestThread app;
    COpenRequest r;
    AfxParseCommandLine(
        ("corva -image:" + f.image + " -image:" + f.image2 + " -image:" + HomePath("Pics/C.jpg"))
            .c_str(),
        r);
    r.Dispatch();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 3; }));
    app.Barrier();
    TileOpenDocuments(kOpenKindImage, nullptr, FALSE);
    std::set<LONG> tops, lefts;
    for (HWND h : app.Registered()) {
        RECT rc {};
        GetWindowRect(h, &rc);
        tops.insert(rc.top);
        lefts.insert(rc.left);
    }
    EXPECT_EQ(tops.size(), 1u);
    EXPECT_EQ(lefts.size(), 3u);
    automation::ClearPlayedBeeps();
    TileOpenDocuments(kOpenKindData, nullptr, FALSE);
    EXPECT_EQ(automation::PlayedBeeps(), std::vector<UINT> { MB_ICONEXCLAMATION });
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(StartEntry, EventCannotBeCreated)
{
    // Another kind of object holds the name.
    HANDLE squatter = CreateMutex(nullptr, FALSE, "CorvaWorldWideEvent");
    ASSERT_NE(squatter, nullptr);
    automation::ClearShownMessageBoxes();
    EXPECT_EQ(kdxStartCorvan("corva"), -2);
    auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Critical error: -2");
    EXPECT_EQ(boxes[0].caption, "Glimmora");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), CString("(none)"));
    CloseHandle(squatter);
}

TEST(StartEntry, MasterFrameCannotBeCreated)
{
    // The class name is taken, so the master's class cannot be registered.
    WNDCLASS wc {};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "CorvaMasterWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
    automation::ClearShownMessageBoxes();
    EXPECT_EQ(kdxStartCorvan("corva"), -4);
    auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Critical error: -4");
    EXPECT_EQ(boxes[0].caption, "Glimmora");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    // The settings were loaded and saved back.
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), GetLibraryFolder());
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 100u);
    UnregisterClass("CorvaMasterWindow", nullptr);
    // The event went with the failed start: the next start is a first instance again.
    HANDLE again = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
}

// The application object is made as the library loads; every worker of the process then
// shares the processors the process keeps.
TEST(StartEntry, TheApplicationKeepsEveryProcessorItWasStartedOn)
{
    ASSERT_TRUE(g_startedOnRead);
    if (CPU_COUNT(&g_startedOn) < 2)
        GTEST_SKIP() << "started on one processor";
    cpu_set_t now;
    CPU_ZERO(&now);
    ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
    EXPECT_TRUE(CPU_EQUAL(&now, &g_startedOn))
        << CPU_COUNT(&now) << " of the " << CPU_COUNT(&g_startedOn) << " processors kept";
}

TEST(StartEntry, HelpFilePath)
{
    EXPECT_EQ(
        MakeHelpFilePath("/opt/Glimmora/bin/libCorvan.so"), CString("/opt/Glimmora/bin/corva.hlp"));
    EXPECT_EQ(MakeHelpFilePath("/x/libOther.so"), CString("/x/libOther.so"));
}

TEST(RegisteredMessages, EachNameOnceWithTheSystemsNumber)
{
    size_t n = 0;
    const RegisteredMessageName* names = GetRegisteredMessageNames(&n);
    ASSERT_GT(n, 40u);
    // The variables were registered by static initializers, before this test had a home of
    // its own: the numbers to compare them with are those of the home they were given in.
    glimmora::test::StartingHomeScope startingHome;
    std::set<UINT> numbers;
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(*names[i].variable, RegisterWindowMessage(names[i].name)) << names[i].name;
        EXPECT_GE(*names[i].variable, 0xC000u) << names[i].name;
        numbers.insert(*names[i].variable);
    }
    EXPECT_EQ(numbers.size(), n);
}

TEST(Dispatch, SingleWindowsAreReused)
{
    MasterOnTestThread app;
    RequestOpenWindow(kOpenParking, nullptr, nullptr, 0); // through the master window
    RequestOpenWindow(kOpenAlbumManager, nullptr, nullptr, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 2; }));
    app.Barrier();
    EXPECT_NE(GetParkingFrame(), nullptr);
    EXPECT_NE(GetAlbumManagerFrame(), nullptr);
    const std::multiset<std::string> titles = Titles(app.Registered());
    EXPECT_EQ(titles.count("Glimmora parking.kdr"), 1u);

    // A second request brings the open window forward (the parking window flashes).
    RequestOpenWindow(kOpenParking, nullptr, nullptr, 0);
    RequestOpenWindow(kOpenAlbumManager, nullptr, nullptr, 0);
    EXPECT_EQ(app.master->GetLiveThreads(), 2);

    CloseOpenDocuments(kOpenKindImage); // none of that kind: nothing closes
    app.Barrier();
    EXPECT_EQ(app.Registered().size(), 2u);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(app.everRegistered.size(), 2u);
    EXPECT_EQ(GetParkingFrame(), nullptr);
    EXPECT_EQ(GetAlbumManagerFrame(), nullptr);
}

TEST(Dispatch, CloseOpenDocumentsClosesEveryWindowOfTheKind)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    CImageThread::Start(f.image.c_str(), nullptr, kImageFlagSeveral, FALSE);
    CImageThread::Start(f.image2.c_str(), nullptr, kImageFlagSeveral, FALSE);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 3; }));
    app.Barrier();
    CloseOpenDocuments(kOpenKindImage);
    // The two image windows unregister as they go; the explorer stays.
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    EXPECT_GE(app.master->GetLiveThreads(), 1);
    EXPECT_FALSE(IsDocumentOpen(kOpenKindImage, f.image.c_str()));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(Dispatch, CopyDataFromAnotherInstance)
{
    Files f = MakeFiles();
    MasterOnTestThread app;
    COpenRequest r;
    r.m_explorerPaths.Add(f.folder.c_str());
    r.m_mosaicPaths.Add(f.folder.c_str());
    CByteArray bytes;
    ASSERT_TRUE(r.StoreToBytes(bytes));
    // Cut inside the mosaic path: the explorer path was read and is dispatched.
    COPYDATASTRUCT cut { kOpenRequestCopyData, static_cast<DWORD>(bytes.GetSize() - 8),
        bytes.GetData() };
    COPYDATASTRUCT other { 148, static_cast<DWORD>(bytes.GetSize()), bytes.GetData() };
    COPYDATASTRUCT empty { kOpenRequestCopyData, 0, nullptr };
    SendMessage(app.master->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
    SendMessage(app.master->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
    SendMessage(app.master->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cut));
    ASSERT_TRUE(app.PumpUntil([&] { return app.Registered().size() == 1; }));
    app.Barrier();
    EXPECT_EQ(Titles(app.Registered()), std::multiset<std::string> { "Glimmora Pics" });
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, f.folder.c_str()));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(app.everRegistered.size(), 1u);
}
