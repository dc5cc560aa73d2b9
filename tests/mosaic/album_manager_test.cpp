// tests/mosaic/album_manager_test.cpp
//
// The album manager as a person reaches it: Run > Album Manager in the first window opens the
// manager (not a plain placeholder), which lists the connected albums with the state of each
// (present, missing, damaged); opening a row opens the album's window, the label edit renames
// the album in its file and in its open window, Disconnect without keeping the files sends the
// album to the trash, and an album connected elsewhere gains a row. Rows dragged with the
// mouse merge albums and leave for other windows; album files dropped in are connected; Send To
// > Album hands the album file to the mail program. Also the layout the manager corrects so
// that its list is always shown.
#include "album/album_man_doc.h"
#include "album/album_storage_sharing.h"
#include "core/album_list.h"
#include "core/clipboard_formats.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/mail_sending.h"
#include "core/options.h"
#include "mosaic/album_man_view.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"
#include "resources/corvan/album_manager_resources.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The manager's album list: the list control whose last column is "File".
HWND FindAlbumList(HWND frame)
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (automation::WindowClassName(hwnd) != WC_LISTVIEW)
                return TRUE;
            char text[64] = {};
            LVCOLUMN column {};
            column.mask = LVCF_TEXT;
            column.pszText = text;
            column.cchTextMax = sizeof text;
            if (SendMessage(hwnd, LVM_GETCOLUMN, 3, reinterpret_cast<LPARAM>(&column))
                && std::string(text).rfind("File", 0) == 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int Rows(HWND list)
{
    return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

std::string CellText(HWND list, int row, int column)
{
    char text[512] = {};
    LVITEM item {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The row whose file column shows path, or -1.
int RowOf(HWND list, const std::string& path)
{
    for (int row = 0; row < Rows(list); ++row)
        if (CellText(list, row, 3) == path)
            return row;
    return -1;
}

void FocusRow(HWND list, int row)
{
    LVITEM item {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The test's home gets its own trash, and deletes go there without a question.
struct TrashHere {
    TrashHere()
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("XDG_DATA_HOME", HomePath("xdg").c_str(), 1);
        useRB = g_UseRB;
        noConfirm = g_NoConfirm;
        g_UseRB = TRUE;
        g_NoConfirm = TRUE;
    }
    ~TrashHere()
    {
        g_UseRB = useRB;
        g_NoConfirm = noConfirm;
        if (had)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    bool had = false;
    std::string saved;
    BOOL useRB = FALSE, noConfirm = FALSE;
};

TEST(AlbumManager, RunMenuOpensTheManagerWhichOpensRenamesAndTrashesAlbums)
{
    RegisterMosaicWindowKinds();
    TrashHere trash;
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string lake = HomePath("Albums/Lake.kda");
    const std::string city = HomePath("Albums/City.kda");
    const std::string damaged = HomePath("Albums/Torn.kda");
    const std::string gone = HomePath("Albums/Gone.kda");
    ASSERT_TRUE(MakeEmptyAlbum(lake));
    ASSERT_TRUE(MakeEmptyAlbum(city));
    // A file that only claims to be an album: the header of a compound file, then noise.
    std::string torn = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    torn += std::string(3000, '\x5A');
    WriteFileBytes(damaged, torn);
    const std::string folder = HomePath("Photos");
    MakePhotoFolder(folder, 2);

    MasterOnTestThread app;
    // The names live in the album files, which are reached through the master window.
    ASSERT_TRUE(SetAlbumNameInFile(lake.c_str(), "Lake"));
    ASSERT_TRUE(SetAlbumNameInFile(city.c_str(), "City"));
    for (const std::string& path : { lake, city, damaged, gone })
        ASSERT_TRUE(AddAlbumToList(path.c_str())) << path;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND first = app.Frames()[0];

    // Run > Album Manager, as the menu bar gives it.
    ASSERT_TRUE(automation::ChooseMenuCommand(first, ID_RUN_ALBUM_MANAGER));
    // The window comes up on its own thread; it is the manager once its list is filled.
    ASSERT_TRUE(app.PumpUntil([&] {
        return app.Frames().size() == 2 && GetAlbumManagerFrame()
            && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 4;
    }));
    app.Barrier();
    CFrameWnd* managerFrame = GetAlbumManagerFrame();
    ASSERT_NE(managerFrame, nullptr);
    const HWND manager = managerFrame->m_hWnd;
    EXPECT_NE(dynamic_cast<CAlbumManFrame*>(managerFrame), nullptr) << "not the placeholder";
    EXPECT_EQ(automation::WindowText(manager).find("Album Manager") != std::string::npos, true)
        << automation::WindowText(manager);
    const HWND list = FindAlbumList(manager);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Rows(list), 4);

    // Each album shows as what it is; the damaged and the missing one say so.
    const int lakeRow = RowOf(list, lake), tornRow = RowOf(list, damaged);
    const int goneRow = RowOf(list, gone);
    ASSERT_GE(lakeRow, 0);
    ASSERT_GE(tornRow, 0);
    ASSERT_GE(goneRow, 0);
    EXPECT_EQ(CellText(list, lakeRow, 0), "Lake");
    const auto size = std::filesystem::file_size(lake);
    EXPECT_EQ(CellText(list, lakeRow, 2),
        size >= 1024 ? std::to_string(size / 1024) + " KB" : std::to_string(size) + " bytes");
    EXPECT_NE(CellText(list, tornRow, 1).find("Damaged"), std::string::npos);
    EXPECT_NE(CellText(list, goneRow, 1).find("Missing"), std::string::npos);
    // The dates show whole, with their times ("12/17/2026 9:46 PM").
    EXPECT_TRUE(glimmora::test::ColumnShowsEachRow(list, 1))
        << CellText(list, lakeRow, 1) << " in " << SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0)
        << " pixels";
    // Sorted by name: "(no name)" of the two without one first, then City, then Lake.
    EXPECT_EQ(CellText(list, 2, 0), "City");
    EXPECT_EQ(CellText(list, 3, 0), "Lake");

    // The window opens on the first album that can be shown.
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(manager).find("Album Manager - City") != std::string::npos;
    })) << automation::WindowText(manager);
    // The document follows the focused row: the window shows that album; a damaged album
    // focused leaves the window showing none, and nothing falls over.
    FocusRow(list, lakeRow);
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(manager).find("Album Manager - Lake") != std::string::npos;
    })) << automation::WindowText(manager);
    FocusRow(list, tornRow);
    EXPECT_TRUE(app.PumpUntil([&] {
        const std::string title = automation::WindowText(manager);
        return title.find("Lake") == std::string::npos
            && title.find("Album Manager") != std::string::npos;
    })) << automation::WindowText(manager);
    EXPECT_EQ(CellText(list, tornRow, 0), "(no name)");

    // Open: the album's own window.
    FocusRow(list, lakeRow);
    SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_OPEN, 0);
    ASSERT_TRUE(app.PumpUntil(
        [&] { return IsDocumentOpen(kOpenKindMosaic, lake.c_str()) && app.Frames().size() == 3; }));
    app.Barrier();
    HWND albumWindow = nullptr;
    for (HWND frame : app.Frames())
        if (frame != manager && frame != first)
            albumWindow = frame;
    ASSERT_NE(albumWindow, nullptr);

    // Rename in place: the file, the list and the album's open window take the name.
    FocusRow(list, lakeRow);
    SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_RENAME, 0);
    const HWND edit = automation::FindWindowByClass("Edit", list);
    ASSERT_NE(edit, nullptr) << "no label editor over the row";
    automation::SetText(edit, "Lake Geneva");
    automation::PressKey(edit, VK_RETURN);
    EXPECT_TRUE(app.PumpUntil([&] {
        CString name;
        return ReadAlbumName(lake.c_str(), name) && name == "Lake Geneva";
    }));
    EXPECT_EQ(CellText(list, RowOf(list, lake), 0), "Lake Geneva");
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(albumWindow).find("Lake Geneva") != std::string::npos;
    })) << automation::WindowText(albumWindow);
    {
        CPtrArray entries;
        LoadAlbumList(entries);
        bool listed = false;
        for (void* p : entries) {
            auto* entry = static_cast<CAlbumListEntry*>(p);
            listed |= entry->path == lake.c_str() && entry->name == "Lake Geneva";
            delete entry;
        }
        EXPECT_TRUE(listed) << "the albums list keeps the new name";
    }

    // An album made elsewhere and connected there gains a row here.
    const std::string harbour = HomePath("Elsewhere/Harbour.kda");
    std::filesystem::create_directories(HomePath("Elsewhere"));
    ASSERT_TRUE(MakeEmptyAlbum(harbour));
    ASSERT_TRUE(ConnectAlbum(first, harbour.c_str()));
    EXPECT_TRUE(app.PumpUntil([&] { return RowOf(list, harbour) >= 0; }));
    EXPECT_EQ(Rows(list), 5);
    // An album renamed elsewhere (its setup) shows its new name here.
    auto* renamed = new BroadcastRecord;
    renamed->strings.Add(city.c_str());
    renamed->strings.Add("Old Town");
    ASSERT_TRUE(PostBroadcast(10, first, renamed));
    EXPECT_TRUE(app.PumpUntil([&] { return CellText(list, RowOf(list, city), 0) == "Old Town"; }));

    // Disconnect, not keeping the file: the album goes to the trash, its window closes and
    // its row and list entry go.
    FocusRow(list, RowOf(list, lake));
    app.Barrier();
    automation::PushDialogResponder([](HWND dialog) {
        const HWND keep = GetDlgItem(dialog, IDC_DISCONNECT_KEEP_FILES);
        EXPECT_EQ(automation::CheckState(keep), BST_CHECKED) << "files are kept unless asked";
        automation::Click(keep);
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_DISCONNECT, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return !std::filesystem::exists(lake); }));
    EXPECT_TRUE(std::filesystem::exists(HomePath("xdg/Trash/files/Lake.kda")));
    EXPECT_EQ(RowOf(list, lake), -1);
    EXPECT_EQ(Rows(list), 4);
    EXPECT_TRUE(app.PumpUntil([&] { return !IsWindow(albumWindow); }))
        << "the trashed album's window stays open";
    {
        CPtrArray entries;
        LoadAlbumList(entries);
        EXPECT_EQ(entries.GetSize(), 4);
        for (void* p : entries) {
            EXPECT_NE(static_cast<CAlbumListEntry*>(p)->path, lake.c_str());
            delete static_cast<CAlbumListEntry*>(p);
        }
    }

    // Asked for again: the same manager, no second window.
    SendMessage(first, WM_COMMAND, ID_RUN_ALBUM_MANAGER, 0);
    app.Barrier();
    app.PumpUntil([] { return false; }, 200);
    EXPECT_EQ(app.Frames().size(), 2u);

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(GetAlbumManagerFrame(), nullptr);
}

TEST(AlbumManager, DisconnectKeepingTheFilesLeavesThemWhereTheyAre)
{
    RegisterMosaicWindowKinds();
    TrashHere trash;
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string one = HomePath("Albums/One.kda"), two = HomePath("Albums/Two.kda");
    ASSERT_TRUE(MakeEmptyAlbum(one));
    ASSERT_TRUE(MakeEmptyAlbum(two));
    ASSERT_TRUE(AddAlbumToList(one.c_str()));
    ASSERT_TRUE(AddAlbumToList(two.c_str()));

    MasterOnTestThread app;
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil([&] {
        return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 2;
    }));
    app.Barrier();
    const HWND manager = app.Frames()[0];
    const HWND list = FindAlbumList(manager);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Rows(list), 2);

    // Check all, keep the files.
    automation::PushDialogResponder([](HWND dialog) {
        automation::Click(GetDlgItem(dialog, IDC_DISCONNECT_CHECK_ALL));
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_DISCONNECT, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(list) == 0; }));
    EXPECT_TRUE(std::filesystem::exists(one));
    EXPECT_TRUE(std::filesystem::exists(two));
    CPtrArray entries;
    LoadAlbumList(entries);
    EXPECT_EQ(entries.GetSize(), 0);
    for (void* p : entries)
        delete static_cast<CAlbumListEntry*>(p);
    // With the list empty there is nothing to disconnect.
    EXPECT_FALSE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_DISCONNECT));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumManager, CompactTellsWhetherTheAlbumFileWasMadeSmaller)
{
    RegisterMosaicWindowKinds();
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string good = HomePath("Albums/Good.kda"), locked = HomePath("Albums/Locked.kda");
    const std::string gone = HomePath("Albums/Gone.kda");
    ASSERT_TRUE(MakeEmptyAlbum(good));
    ASSERT_TRUE(MakeEmptyAlbum(locked));

    MasterOnTestThread app;
    ASSERT_TRUE(SetAlbumNameInFile(good.c_str(), "Good"));
    ASSERT_TRUE(SetAlbumNameInFile(locked.c_str(), "Locked"));
    std::filesystem::permissions(locked,
        std::filesystem::perms::owner_write | std::filesystem::perms::group_write
            | std::filesystem::perms::others_write,
        std::filesystem::perm_options::remove);
    for (const std::string& path : { good, locked, gone })
        ASSERT_TRUE(AddAlbumToList(path.c_str()));
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil([&] {
        return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 3;
    }));
    app.Barrier();
    const HWND manager = GetAlbumManagerFrame()->m_hWnd;
    const HWND list = FindAlbumList(manager);

    struct Case {
        const std::string& path;
        const char* title; // what the window shows once the row is focused
        const char* told;
    };
    const Case cases[] = {
        { good, "Good", "Successfully compacted." },
        { locked, "Locked", "is read only" },
        { gone, "", "Cannot open the album" },
    };
    for (const Case& c : cases) {
        FocusRow(list, RowOf(list, c.path));
        EXPECT_TRUE(app.PumpUntil([&] {
            return automation::WindowText(manager).find(c.title) != std::string::npos;
        })) << c.path;
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_COMPACT, 0);
        const auto boxes = automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.path;
        EXPECT_NE(boxes[0].text.find(c.told), std::string::npos) << boxes[0].text;
    }
    // The compacted album still opens, with its name.
    CString name;
    EXPECT_TRUE(ReadAlbumName(good.c_str(), name));
    EXPECT_EQ(std::string(name), "Good");
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumManager, CreateAlbumsMakesOneAlbumPerFolderWithPictures)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string trip = HomePath("Trip");
    MakePhotoFolder(trip, 2);
    MakePhotoFolder(trip + "/Day1", 1);
    // A folder without pictures gets no album; its subfolder does.
    std::filesystem::create_directories(trip + "/Notes/Sub");
    WriteFileBytes(trip + "/Notes/readme.txt", "not a picture");
    MakePhotoFolder(trip + "/Notes/Sub", 1);

    MasterOnTestThread app;
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil(
        [&] { return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd); }));
    app.Barrier();
    const HWND manager = GetAlbumManagerFrame()->m_hWnd;
    const HWND list = FindAlbumList(manager);
    ASSERT_EQ(Rows(list), 0);

    // Start with no start folder is refused and the dialog stays; then the folder is given.
    bool refused = false;
    std::string offeredFields;
    automation::PushDialogResponder([&](HWND dialog) {
        automation::PushMessageBoxAnswer(IDOK);
        // Start pressed at once, before anything is typed.
        const HWND start = GetDlgItem(dialog, IDOK);
        SendMessage(
            dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(start));
        refused = IsWindow(dialog) && automation::ShownMessageBoxes().size() == 1;
        automation::SetText(GetDlgItem(dialog, IDC_CREATE_START_FOLDER), trip);
        // The new albums' custom fields: the usual two offered, "Location" taken out.
        automation::PushDialogResponder([&](HWND fields) {
            offeredFields = automation::WindowText(fields);
            const HWND rows = GetDlgItem(fields, IDC_ALBUM_FIELD_LIST);
            for (int row = 0; row < Rows(rows); ++row)
                offeredFields += "|" + CellText(rows, row, 0);
            FocusRow(rows, 1);
            SendMessage(fields, WM_COMMAND, MAKEWPARAM(IDC_ALBUM_FIELD_DELETE, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(fields, IDC_ALBUM_FIELD_DELETE)));
            SendMessage(fields, WM_COMMAND, MAKEWPARAM(IDC_ALBUM_FIELD_OK, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(fields, IDC_ALBUM_FIELD_OK)));
        });
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_CREATE_CUSTOM_FIELDS, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_CREATE_CUSTOM_FIELDS)));
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    automation::ClearShownMessageBoxes();
    ASSERT_TRUE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_CREATE));
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(list) == 3; })) << Rows(list);
    EXPECT_TRUE(refused);
    EXPECT_EQ(offeredFields, "Custom fields|Date|Location");
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("start folder"), std::string::npos) << boxes[0].text;

    const std::string made[]
        = { trip + "/Trip.kda", trip + "/Day1/Day1.kda", trip + "/Notes/Sub/Sub.kda" };
    for (const std::string& path : made) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GE(RowOf(list, path), 0) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(trip + "/Notes/Notes.kda"));
    // Each album is named after its path and holds its folder's pictures.
    CString name;
    ASSERT_TRUE(ReadAlbumName((trip + "/Day1/Day1.kda").c_str(), name));
    std::string expected = trip + "/Day1/Day1";
    std::replace(expected.begin(), expected.end(), '/', '_');
    EXPECT_EQ(std::string(name), expected);
    const std::pair<std::string, int> counts[] = { { made[0], 2 }, { made[1], 1 }, { made[2], 1 } };
    for (const auto& [path, items] : counts) {
        const auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        album->SetPathName(path.c_str(), FALSE);
        ASSERT_TRUE(album->LoadContents()) << path;
        album->LoadStoredItems();
        EXPECT_EQ(album->GetItemCount(), items) << path;
        ASSERT_EQ(album->GetSettings().customFieldNames.GetSize(), 1) << path;
        EXPECT_EQ(album->GetSettings().customFieldNames[0], "Date") << path;
        album->CloseContents();
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumManager, CreatedAlbumsAreNamedAfterTheirFolders)
{
    struct Case {
        BOOL putIntoFolder;
        const char* folder;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        { FALSE, "/photos/2004", "/photos/2004/2004.kda", "_photos_2004_2004" },
        { FALSE, "/photos/2004/", "/photos/2004/2004.kda", "_photos_2004_2004" },
        { TRUE, "/photos/2004", "/albums/_photos_2004.kda", "_photos_2004" },
        { TRUE, "/mnt/c:/x", "/albums/_mnt_c__x.kda", "_mnt_c__x" },
    };
    for (const Case& c : cases) {
        AlbumCreation creation;
        creation.putIntoFolder = c.putIntoFolder;
        creation.destination = "/albums";
        CString path, name;
        GetCreatedAlbumPath(creation, c.folder, path, name);
        EXPECT_EQ(std::string(path), c.path) << c.folder;
        EXPECT_EQ(std::string(name), c.name) << c.folder;
    }
}

TEST(AlbumManager, TheStoredLayoutAlwaysShowsTheAlbumList)
{
    struct Case {
        DWORD code;
        DWORD styles[4];
        DWORD wantCode;
        DWORD wantStyles[4];
    };
    const Case cases[] = {
        // one pane: two, the list beside the thumbnails
        { 0x10000, { 0, 0, 0, 0 }, 0x20000, { 7, 0, 1, 0 } },
        // three panes with the list among them: unchanged
        { 0x30000, { 4, 7, 0, 5 }, 0x30000, { 4, 7, 0, 5 } },
        // three panes without it: the first becomes the list
        { 0x30002, { 4, 0, 5, 7 }, 0x30002, { 7, 0, 5, 7 } },
        // two panes, first and third: the third counts
        { 0x20000, { 0, 4, 7, 0 }, 0x20000, { 0, 4, 7, 0 } },
        { 0x20000, { 0, 7, 4, 0 }, 0x20000, { 7, 7, 4, 0 } },
        // two panes, first and second
        { 0x20001, { 0, 7, 0, 0 }, 0x20001, { 0, 7, 0, 0 } },
        // four panes, and a code past the known ones
        { 0x40003, { 0, 1, 2, 3 }, 0x40003, { 7, 1, 2, 3 } },
        { 0x4000E, { 0, 7, 2, 3 }, 0x4000E, { 7, 7, 2, 3 } },
        // a code no layout has
        { 0x12345, { 0, 0, 0, 0 }, 0x12345, { 7, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        CWindowLayout layout;
        layout.layoutMosaic = c.code;
        for (int i = 0; i < 4; ++i)
            layout.panes[i].viewStyle = c.styles[i];
        CorrectAlbumManagerLayout(layout);
        EXPECT_EQ(layout.layoutMosaic, c.wantCode) << std::hex << c.code;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layout.panes[i].viewStyle, c.wantStyles[i]) << std::hex << c.code << " " << i;
    }
}

} // namespace

namespace {

// The centre of a row of the list, in the list's client points.
POINT RowCentre(HWND list, int row)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// Presses the button on a row of the list and moves it (the list starts the drag), then goes
// to the screen point and lets the button go there; the drag runs on the list's thread.
void DragRowTo(HWND list, int row, POINT screen)
{
    const POINT at = RowCentre(list, row);
    PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 12, at.y + 12));
    POINT over = screen;
    ScreenToClient(list, &over);
    PostMessage(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    PostMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
}

POINT ScreenPointOfRow(HWND list, int row)
{
    POINT p = RowCentre(list, row);
    ClientToScreen(list, &p);
    return p;
}

CAlbumManDoc* ManagerDoc()
{
    CFrameWnd* frame = GetAlbumManagerFrame();
    return frame ? dynamic_cast<CAlbumManDoc*>(frame->GetActiveDocument()) : nullptr;
}

std::vector<std::string> ListedAlbums()
{
    std::vector<std::string> out;
    CPtrArray entries;
    LoadAlbumList(entries);
    for (void* p : entries) {
        out.push_back(static_cast<CAlbumListEntry*>(p)->path.GetString());
        delete static_cast<CAlbumListEntry*>(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A window of the test's own thread that takes whatever is dropped on it with the effect
// it is told to answer.
class AnsweringTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT) override { return answer; }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, POINT) override { return answer; }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, POINT) override
    {
        if (HGLOBAL block = data->GetGlobalData(CF_HDROP)) {
            CollectFilesFromHDrop(block, dropped);
            GlobalFree(block);
        }
        return TRUE;
    }
    DROPEFFECT answer = DROPEFFECT_NONE;
    CStringArray dropped;
};

} // namespace

// A row dragged onto another row merges its album into that one: the album under the pointer
// becomes the one shown and the merge dialog comes with the dragged album chosen; both rows
// stay. Dropped on its own row, or below the rows, nothing happens.
TEST(AlbumManagerDragDrop, ARowDroppedOnAnotherMergesItsAlbumIntoThatOne)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string beach = HomePath("Albums/Beach.kda"), trips = HomePath("Albums/Trips.kda");
    ASSERT_TRUE(MakeEmptyAlbum(beach));
    ASSERT_TRUE(MakeEmptyAlbum(trips));
    const std::string folder = HomePath("Shore");
    MakePhotoFolder(folder, 2);

    MasterOnTestThread app;
    ASSERT_TRUE(SetAlbumNameInFile(beach.c_str(), "Beach"));
    ASSERT_TRUE(SetAlbumNameInFile(trips.c_str(), "Trips"));
    {
        std::vector<ComPtr<CImageItem>> held;
        CPtrArray items; // held's
        for (const char* name : { "photo 00.jpg", "photo 01.jpg" }) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = (folder + "/" + name).c_str();
            items.Add(item.Get());
            held.push_back(std::move(item));
        }
        ASSERT_TRUE(LinkItemsToAlbumFile(beach.c_str(), items, nullptr, nullptr));
    }
    ASSERT_TRUE(AddAlbumToList(beach.c_str()));
    ASSERT_TRUE(AddAlbumToList(trips.c_str()));
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil([&] {
        return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 2;
    }));
    app.Barrier();
    const HWND manager = GetAlbumManagerFrame()->m_hWnd;
    const HWND list = FindAlbumList(manager);
    ASSERT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(manager).find("Album Manager - Beach") != std::string::npos;
    }));

    // Onto its own row, and below every row: no dialog, nothing merged.
    int dialogs = 0;
    automation::PushDialogResponder([&](HWND dialog) {
        ++dialogs;
        automation::Click(GetDlgItem(dialog, IDCANCEL));
    });
    DragRowTo(list, RowOf(list, beach), ScreenPointOfRow(list, RowOf(list, beach)));
    RECT client {};
    GetClientRect(list, &client);
    POINT below { client.right / 2, client.bottom - 4 };
    ClientToScreen(list, &below);
    DragRowTo(list, RowOf(list, beach), below);
    app.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(dialogs, 0);
    automation::ClearDialogResponders();

    // Onto the other row: the merge dialog offers the dragged album; OK merges it.
    std::string offered;
    automation::PushDialogResponder([&](HWND dialog) {
        offered = automation::WindowText(dialog);
        const HWND albums = GetDlgItem(dialog, IDC_MERGE_ALBUMS);
        const int at = static_cast<int>(SendMessage(albums, LB_GETCURSEL, 0, 0));
        char text[256] = {};
        if (at >= 0)
            SendMessage(
                albums, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        offered += std::string("|") + text;
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    // The fields of the two albums are mapped as offered.
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(GetDlgItem(dialog, IDOK)); });
    DragRowTo(list, RowOf(list, beach), ScreenPointOfRow(list, RowOf(list, trips)));
    EXPECT_TRUE(app.PumpUntil([&] {
        CAlbumManDoc* doc = ManagerDoc();
        return doc && doc->GetPathName() == trips.c_str() && doc->GetItemCount() == 2;
    }));
    EXPECT_NE(offered.find("|Beach"), std::string::npos) << offered;
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(manager).find("Album Manager - Trips") != std::string::npos;
    })) << automation::WindowText(manager);
    // Nothing was taken from where the drag started.
    EXPECT_EQ(Rows(list), 2);
    EXPECT_EQ(ListedAlbums(), (std::vector<std::string> { beach, trips }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Album files dragged in from elsewhere are connected, each once; other files are passed
// over, and the source is told nothing was taken. A row dragged out to a window that moves
// it loses its row; one that copies it keeps it.
TEST(AlbumManagerDragDrop, AlbumFilesFromElsewhereAreConnectedAndRowsMovedAwayGo)
{
    RegisterMosaicWindowKinds();
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string one = HomePath("Albums/One.kda");
    const std::string lake = HomePath("Elsewhere/Lake Side $(x); 'q'.kda");
    const std::string river = HomePath("Elsewhere/River.KDA");
    std::filesystem::create_directories(HomePath("Elsewhere"));
    for (const std::string& path : { one, lake, river })
        ASSERT_TRUE(MakeEmptyAlbum(path)) << path;
    WriteFileBytes(HomePath("Elsewhere/note.jpg"), "not an album");

    MasterOnTestThread app;
    ASSERT_TRUE(AddAlbumToList(one.c_str()));
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil([&] {
        return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 1;
    }));
    app.Barrier();
    const HWND manager = GetAlbumManagerFrame()->m_hWnd;
    const HWND list = FindAlbumList(manager);

    // The drag comes from a window of this thread, as from another program's.
    const HWND source = CreateWindowEx(
        0, "Static", "source", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    CStringArray files;
    for (const std::string& path : { lake, HomePath("Elsewhere/note.jpg"), one, river })
        files.Add(path.c_str());
    COleDataSource data;
    data.CacheGlobalData(CF_HDROP, MakeDropFilesHandle(files));
    POINT over = ScreenPointOfRow(list, 0);
    ScreenToClient(source, &over);
    PostMessage(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    PostMessage(source, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
    EXPECT_EQ(
        data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK), DROPEFFECT_NONE);
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(list) == 3; })) << Rows(list);
    EXPECT_GE(RowOf(list, lake), 0);
    EXPECT_GE(RowOf(list, river), 0);
    std::vector<std::string> expected { one, lake, river };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedAlbums(), expected);

    // Out to a window beside the manager: a copy keeps the row, a move takes it away (the
    // albums list is left as it was until the list is read again).
    MoveWindow(manager, 0, 0, 640, 480, TRUE);
    app.Barrier();
    RECT frame {};
    GetWindowRect(manager, &frame);
    const HWND other = CreateWindowEx(0, "Static", "target", WS_POPUP | WS_VISIBLE,
        frame.right + 40, frame.top, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    AnsweringTarget target;
    CWnd otherWnd;
    otherWnd.Attach(other);
    ASSERT_TRUE(target.Register(&otherWnd));
    const POINT inside { frame.right + 140, frame.top + 100 };
    for (DROPEFFECT answer : { DROPEFFECT_COPY, DROPEFFECT_MOVE }) {
        target.answer = answer;
        target.dropped.RemoveAll();
        DragRowTo(list, RowOf(list, river), inside);
        EXPECT_TRUE(app.PumpUntil([&] { return target.dropped.GetSize() == 1; })) << answer;
        if (target.dropped.GetSize() == 1)
            EXPECT_EQ(std::string(target.dropped[0]), river);
        EXPECT_TRUE(app.PumpUntil([&] {
            return (RowOf(list, river) >= 0) == (answer == DROPEFFECT_COPY);
        })) << answer;
    }
    EXPECT_EQ(Rows(list), 2);
    EXPECT_EQ(ListedAlbums(), expected);
    target.Revoke();
    otherWnd.Detach();
    DestroyWindow(other);
    DestroyWindow(source);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

namespace {

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A stand-in "xdg-email" first on PATH that writes down its arguments, one a line.
struct MailProgramHere {
    MailProgramHere()
    {
        std::filesystem::create_directories(HomePath("bin"));
        std::ofstream script(HomePath("bin/xdg-email"));
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
        script.close();
        std::filesystem::permissions(HomePath("bin/xdg-email"), std::filesystem::perms::owner_all);
        const char* old = std::getenv("PATH");
        saved = old ? old : "";
        setenv("PATH", (HomePath("bin") + ":" + saved).c_str(), 1);
        SetMailProgram(nullptr);
    }
    ~MailProgramHere() { setenv("PATH", saved.c_str(), 1); }
    std::string Args() const { return HomePath("bin/xdg-email.args"); }
    std::string saved;
};

} // namespace

// Send To > Album hands the album file to the desktop's mail program, from the manager (the
// selected row's album; not offered for a missing one) and from the album's own window (a
// file gone since it opened is told). The name reaches the program as it is, never through
// a shell.
TEST(AlbumManagerMail, SendToAlbumAttachesTheAlbumFileAsItIs)
{
    RegisterMosaicWindowKinds();
    MailProgramHere mail;
    std::filesystem::create_directories(HomePath("Albums"));
    const std::string odd = HomePath("Albums/-Trip \"one\" 'two'; $(touch hacked) `x`.kda");
    const std::string gone = HomePath("Albums/Gone.kda");
    ASSERT_TRUE(MakeEmptyAlbum(odd));

    MasterOnTestThread app;
    ASSERT_TRUE(SetAlbumNameInFile(odd.c_str(), "Trip"));
    ASSERT_TRUE(AddAlbumToList(odd.c_str()));
    ASSERT_TRUE(AddAlbumToList(gone.c_str()));
    StartAlbumManager();
    ASSERT_TRUE(app.PumpUntil([&] {
        return GetAlbumManagerFrame() && FindAlbumList(GetAlbumManagerFrame()->m_hWnd)
            && Rows(FindAlbumList(GetAlbumManagerFrame()->m_hWnd)) == 2;
    }));
    app.Barrier();
    const HWND manager = GetAlbumManagerFrame()->m_hWnd;
    const HWND list = FindAlbumList(manager);

    FocusRow(list, RowOf(list, gone));
    app.Barrier();
    EXPECT_FALSE(automation::ChooseMenuCommand(manager, kCommandSendAlbum)) << "a missing album";
    FocusRow(list, RowOf(list, odd));
    EXPECT_TRUE(app.PumpUntil(
        [&] { return automation::WindowText(manager).find("Trip") != std::string::npos; }));
    ASSERT_TRUE(automation::ChooseMenuPath(manager, { "File", "Send To", "Album" }));
    EXPECT_TRUE(app.PumpUntil([&] { return FileLines(mail.Args()).size() == 2; }));
    EXPECT_EQ(FileLines(mail.Args()), (std::vector<std::string> { "--attach", odd }));
    EXPECT_FALSE(std::filesystem::exists(HomePath("hacked")));
    EXPECT_FALSE(std::filesystem::exists(HomePath("Albums/hacked")));

    // From the album's own window.
    std::filesystem::remove(mail.Args());
    SendMessage(manager, WM_COMMAND, ID_ALBUM_MAN_OPEN, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 2; }));
    app.Barrier();
    HWND album = nullptr;
    for (HWND frame : app.Frames())
        if (frame != manager)
            album = frame;
    ASSERT_NE(album, nullptr);
    ASSERT_TRUE(automation::ChooseMenuPath(album, { "File", "Send To", "Album" }));
    EXPECT_TRUE(app.PumpUntil([&] { return FileLines(mail.Args()).size() == 2; }));
    EXPECT_EQ(FileLines(mail.Args()), (std::vector<std::string> { "--attach", odd }));

    // The file taken away while the window is open: said so, nothing sent.
    std::filesystem::remove(mail.Args());
    std::filesystem::rename(odd, HomePath("Albums/Moved.kda"));
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    ASSERT_TRUE(automation::ChooseMenuPath(album, { "File", "Send To", "Album" }));
    EXPECT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Cannot open the album"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(std::filesystem::exists(mail.Args()));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
