// tests/mosaic/mosaic_windows_test.cpp
//
// The folder, album and parking windows as the product opens them: the core's window thread
// makes the real document, frame and grid; the grid fills with the folder's photos (a file
// that fails to decode keeps the placeholder); the parking window exists once; the frames'
// dock rectangles and Layout cycle; a docked window stores its undocked layout on close; a
// folder given on the command line opens a window whose grid shows its photos; thumbnails
// dragged from one album's window into another's are copied or moved there.
#include "album/album_frame.h"
#include "album/mosaic_document.h"
#include "core/clipboard_formats.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "explorer/explorer_services.h"
#include "explorer/record_list.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The grid, painted and saved to shot as the screen shows it, has its first count cells in
// their photos' colours.
bool GridShowsPhotos(
    HWND grid, const std::string& shot, const std::vector<COLORREF>& colours, int count)
{
    UpdateWindow(grid);
    auto picture
        = automation::SaveWindowPng(grid, shot) ? glimmora::display::LoadPng(shot) : nullptr;
    if (!picture)
        return false;
    for (int i = 0; i < count; ++i)
        if (!CellShows(grid, *picture, i, colours[static_cast<size_t>(i)]))
            return false;
    return true;
}

TEST(MosaicWindow, AFolderOpensItsGridAndTheThumbnailsFillIn)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 14);
    // A picture whose bytes are no JPEG, and one the reader may not open.
    WriteFileBytes(folder + "/photo 90 broken.jpg", std::string(600, '\x5A'));
    WriteFileBytes(folder + "/photo 91 locked.jpg", std::string(600, '\x11'));
    std::filesystem::permissions(folder + "/photo 91 locked.jpg", std::filesystem::perms::none);

    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    EXPECT_TRUE(automation::IsVisible(frame));
    EXPECT_NE(automation::WindowText(frame).find("Photos"), std::string::npos)
        << automation::WindowText(frame);
    EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));

    const HWND grid = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0), 16);

    // The cells in sight show their photos once the worker has made them.
    const std::string shot = HomePath("grid.png");
    EXPECT_TRUE(app.PumpUntil(Sparingly([&] { return GridShowsPhotos(grid, shot, colours, 4); })))
        << "the first row never showed its photos";
    // The two files that give no picture keep the placeholder's empty box.
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    for (int i = 14; i < 16; ++i)
        for (int k = 0; k < 8; ++k)
            EXPECT_FALSE(CellShows(grid, *picture, i, PhotoColour(k))) << i;

    // Opening the same folder again brings the window to the front: no second window.
    StartMosaicWindow(folder.c_str(), nullptr);
    app.Barrier();
    EXPECT_EQ(app.Frames().size(), 1u);

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, folder.c_str()));
    std::filesystem::permissions(
        folder + "/photo 91 locked.jpg", std::filesystem::perms::owner_all);
}

// Clicks a cell of a grid on another thread (with the keys, MK_*), as the mouse does.
void ClickCell(HWND grid, int index, WPARAM keys, bool twice = false)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMessage(grid, WM_LBUTTONUP, keys, at);
    if (twice) {
        PostMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, at);
        PostMessage(grid, WM_LBUTTONUP, keys, at);
    }
    SendMessage(grid, WM_NULL, 0, 0); // the clicks are handled once this returns
}

int FocusedRow(HWND grid)
{
    return static_cast<int>(
        SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

int SelectedCount(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETSELECTEDCOUNT, 0, 0));
}

TEST(MosaicWindow, OpeningRenamingAndDeletingFromTheGrid)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Work");
    MakePhotoFolder(folder, 4);
    // The trash of this test's home, not the user's.
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", HomePath("xdg").c_str(), 1);
    const BOOL savedUseRB = g_UseRB, savedNoConfirm = g_NoConfirm;
    g_UseRB = TRUE;
    g_NoConfirm = TRUE;

    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND grid = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0), 4);

    // Typing a name's beginning moves to the row of that name.
    for (char ch : std::string("photo 03"))
        PostMessage(grid, WM_CHAR, static_cast<WPARAM>(ch), 0);
    EXPECT_TRUE(app.PumpUntil([&] { return FocusedRow(grid) == 3; }));

    // Rotating turns the file itself, without loss: 320 x 240 becomes 240 x 320.
    ASSERT_EQ(SelectedCount(grid), 1);
    SendMessage(frame, WM_COMMAND, ID_ROTATE_RIGHT, 0);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation((folder + "/photo 03.jpg").c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 240);
    EXPECT_EQ(info.Height, 320);

    // A double click opens the item's window through the core. The document is listed as open
    // on the window's own thread, a moment before its frame has reached the master.
    ClickCell(grid, 2, 0, true);
    EXPECT_TRUE(app.PumpUntil([&] {
        return IsDocumentOpen(kOpenKindImage, (folder + "/photo 02.jpg").c_str())
            && app.Frames().size() == 2u;
    })) << app.Frames().size()
        << " frames";

    // The image window is shown, and takes the foreground, on its own thread: only once it
    // stands may the grid's window be brought back, or the image window's coming would end the
    // label edit below by taking the focus from it.
    EXPECT_TRUE(app.PumpUntil([&] {
        for (HWND other : app.Frames())
            if (other != frame && IsWindowVisible(other))
                return true;
        return false;
    }));

    // F2's command asks for the name in the "Rename file" dialog; OK renames the file, keeping
    // its extension. The rotated file reaches the folder's watch a moment later and the grid
    // reads the folder again, which may come after Home: Home is pressed until the first row
    // is the one focused and selected.
    SetForegroundWindow(frame);
    ASSERT_TRUE(app.PumpUntil([&] { return GetForegroundWindow() == frame; }));
    ASSERT_TRUE(app.PumpUntil([&] {
        if (FocusedRow(grid) == 0 && SelectedCount(grid) == 1)
            return true;
        automation::PressKey(grid, VK_HOME);
        return false;
    }));
    std::string title, asked;
    bool wholeNameSelected = false;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        const HWND edit = GetDlgItem(dialog, IDC_NAME_EDIT);
        asked = automation::WindowText(edit);
        DWORD from = 0, to = 0;
        SendMessage(
            edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        wholeNameSelected = from == 0 && to == asked.size();
        automation::SetText(edit, "beach");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_RENAME, 0);
    EXPECT_EQ(title, "Rename file");
    EXPECT_EQ(asked, "photo 00.jpg");
    EXPECT_TRUE(wholeNameSelected);
    EXPECT_TRUE(app.PumpUntil([&] { return std::filesystem::exists(folder + "/beach.jpg"); }));
    EXPECT_FALSE(std::filesystem::exists(folder + "/photo 00.jpg"));

    // Delete sends the selected file to the trash; the folder's watch takes its row away.
    automation::PressKey(grid, VK_END);
    ASSERT_TRUE(app.PumpUntil([&] { return FocusedRow(grid) == 3; }));
    ASSERT_EQ(SelectedCount(grid), 1);
    SendMessage(frame, WM_COMMAND, ID_EDIT_DELETE, 0);
    auto count = [](const std::string& dir) {
        int n = 0;
        if (std::filesystem::exists(dir))
            for (auto& entry : std::filesystem::directory_iterator(dir))
                n += entry.is_regular_file();
        return n;
    };
    EXPECT_EQ(count(folder), 3);
    EXPECT_EQ(count(HomePath("xdg/Trash/files")), 1);
    EXPECT_TRUE(app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 3; }));

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    g_UseRB = savedUseRB;
    g_NoConfirm = savedNoConfirm;
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

HWND GridOf(HWND frame)
{
    return FirstPane(frame);
}

int RowCount(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
}

// A folder of three hundred photos: the cells fill in as the worker makes the thumbnails, End
// takes the view to the last row, whose cells then show their photos too, and Home back.
TEST(MosaicWindow, AFolderOfThreeHundredPhotosFillsInToItsEnd)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Many");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 300);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND grid = GridOf(frame);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(RowCount(grid), 300);
    const std::string shot = HomePath("many.png");
    EXPECT_TRUE(app.PumpUntil(Sparingly([&] { return GridShowsPhotos(grid, shot, colours, 4); })))
        << "the first row never showed its photos";

    SetFocus(grid);
    PostMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    PostMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
    PostMessage(grid, WM_KEYDOWN, VK_END, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return FocusedRow(grid) == 299; }));
    auto lastShow = [&] {
        UpdateWindow(grid);
        auto picture
            = automation::SaveWindowPng(grid, shot) ? glimmora::display::LoadPng(shot) : nullptr;
        if (!picture)
            return false;
        for (int i = 296; i < 300; ++i)
            if (!CellShows(grid, *picture, i, colours[static_cast<size_t>(i)]))
                return false;
        return true;
    };
    EXPECT_TRUE(app.PumpUntil(Sparingly(lastShow))) << "the last row never showed its photos";
    PostMessage(grid, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return FocusedRow(grid) == 0; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The folder's window and the album's, opened in that order, each frame told apart by its title.
void OpenFolderAndAlbum(MasterOnTestThread& app, const std::string& folder,
    const std::string& album, HWND* folderFrame, HWND* albumFrame)
{
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 2; }));
    app.Barrier();
    *folderFrame = app.Frames()[0];
    *albumFrame = app.Frames()[1];
    if (automation::WindowText(*folderFrame).find("Album") != std::string::npos)
        std::swap(*folderFrame, *albumFrame);
}

// Files on the clipboard offered for linking, as a file manager offers them.
void OfferForLinking(const std::vector<std::string>& files)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardDropEffect(4);
    CStringArray paths;
    for (const std::string& file : files)
        paths.Add(file.c_str());
    SetClipboardData(CF_HDROP, MakeDropFilesHandle(paths));
    CloseClipboard();
}

TEST(MosaicWindow, ThumbnailsCopiedInOneWindowPasteIntoAnAlbumInAnother)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Source");
    MakePhotoFolder(folder, 3);
    const std::string album = HomePath("Albums/Trip.kda");
    std::filesystem::create_directories(HomePath("Albums"));
    ASSERT_TRUE(MakeEmptyAlbum(album));

    MasterOnTestThread app;
    HWND folderFrame = nullptr, albumFrame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFolderAndAlbum(app, folder, album, &folderFrame, &albumFrame));
    const HWND source = GridOf(folderFrame), target = GridOf(albumFrame);
    ASSERT_EQ(RowCount(source), 3);
    ASSERT_EQ(RowCount(target), 0);

    // Copy: the files, their paths as text and the kind of window they come from.
    SendMessage(folderFrame, WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    SendMessage(folderFrame, WM_COMMAND, ID_EDIT_COPY, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    CStringArray copied;
    CollectFilesFromHDrop(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)), copied);
    EXPECT_EQ(ReadDataSourceTypeData(static_cast<HGLOBAL>(GetClipboardData(g_cfDataSourceType))),
        kSourceFolderMosaic);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
    ASSERT_EQ(copied.GetSize(), 3);
    EXPECT_EQ(std::string(copied[0]), folder + "/photo 00.jpg");

    // Paste into the album: copied into its folder, recorded as its items.
    SendMessage(albumFrame, WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(target) == 3; }));
    EXPECT_TRUE(std::filesystem::exists(HomePath("Albums/photo 01.jpg")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/photo 01.jpg")) << "a copy leaves the source";

    // Files from outside the program, offered for linking: recorded where they are.
    const std::string outside = HomePath("Elsewhere");
    MakePhotoFolder(outside, 1);
    ASSERT_NO_FATAL_FAILURE(OfferForLinking({ outside + "/photo 00.jpg" }));
    SendMessage(albumFrame, WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(target) == 4; }));
    // Linked, not copied: the album's folder holds the album and the three copies only.
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(HomePath("Albums")))
        files += entry.is_regular_file() && entry.path().extension() != ".kdr";
    EXPECT_EQ(files, 4);

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Drags the grid's cell to a point of the other grid with the keys held, as the mouse does:
// pressed on the cell and moved (the grid starts the drag on its thread), moved over the other
// grid and let go there.
void DragCell(HWND from, int index, HWND to, POINT at, WPARAM keys)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(from, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const POINT cell { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    PostMessage(from, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
    PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cell.x + 12, cell.y + 12));
    POINT over = at;
    MapWindowPoints(to, from, &over, 1);
    PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(over.x, over.y));
    PostMessage(from, WM_LBUTTONUP, keys, MAKELPARAM(over.x, over.y));
}

TEST(MosaicWindow, ThumbnailsDraggedIntoAnotherAlbumsWindowAreCopiedOrMovedThere)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Source");
    MakePhotoFolder(folder, 3);
    const std::string one = HomePath("One/One.kda"), two = HomePath("Two/Two.kda");
    std::filesystem::create_directories(HomePath("One"));
    std::filesystem::create_directories(HomePath("Two"));
    ASSERT_TRUE(MakeEmptyAlbum(one));
    ASSERT_TRUE(MakeEmptyAlbum(two));

    MasterOnTestThread app;
    StartAlbumWindow(one.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    StartAlbumWindow(two.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 2; }));
    app.Barrier();
    HWND oneFrame = app.Frames()[0], twoFrame = app.Frames()[1];
    if (automation::WindowText(oneFrame).find("Two") != std::string::npos)
        std::swap(oneFrame, twoFrame);
    // Side by side, so that the pointer over the second grid is over nothing else.
    SetWindowPos(oneFrame, nullptr, 0, 0, 420, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(twoFrame, nullptr, 460, 0, 420, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    app.Barrier();
    const HWND source = GridOf(oneFrame), target = GridOf(twoFrame);

    // The first album links the three photos where they are.
    ASSERT_NO_FATAL_FAILURE(OfferForLinking(
        { folder + "/photo 00.jpg", folder + "/photo 01.jpg", folder + "/photo 02.jpg" }));
    SendMessage(oneFrame, WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return RowCount(source) == 3; }));
    ASSERT_EQ(RowCount(target), 0);

    // Ctrl: a copy comes into the second album's folder and becomes its item; the first keeps
    // its row and the photo stays where it was.
    DragCell(source, 0, target, POINT { 100, 100 }, MK_CONTROL);
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(target) == 1; }));
    EXPECT_TRUE(std::filesystem::exists(HomePath("Two/photo 00.jpg")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/photo 00.jpg"));
    EXPECT_EQ(RowCount(source), 3);

    // Shift: the photo moves there, and the first album lets go of its row.
    DragCell(source, 2, target, POINT { 100, 100 }, MK_SHIFT);
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(target) == 2 && RowCount(source) == 2; }));
    EXPECT_TRUE(std::filesystem::exists(HomePath("Two/photo 02.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/photo 02.jpg"));

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(MosaicWindow, TheStyleCommandsSwapTheGridTheColumnsAndTheReportKeepingTheSelection)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Styles");
    MakePhotoFolder(folder, 5);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND grid = GridOf(frame);
    for (char ch : std::string("photo 02"))
        PostMessage(grid, WM_CHAR, static_cast<WPARAM>(ch), 0);
    ASSERT_TRUE(app.PumpUntil([&] { return FocusedRow(grid) == 2; }));

    SendMessage(frame, WM_COMMAND, ID_STYLE_LAST, 0); // the file list
    const HWND report = GridOf(frame);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(IsWindow(grid)) << "the grid gave its place to the report";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(report, GWL_STYLE)) & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(RowCount(report), 5);
    EXPECT_EQ(SelectedCount(report), 1);
    EXPECT_EQ(FocusedRow(report), 2);

    SendMessage(frame, WM_COMMAND, ID_STYLE_FIRST, 0); // back to the thumbnails
    const HWND again = GridOf(frame);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(again, GWL_STYLE)) & LVS_TYPEMASK, LVS_ICON);
    EXPECT_EQ(FocusedRow(again), 2);

    SendMessage(frame, WM_COMMAND, ID_STYLE_FIRST + 1, 0); // the columns
    const HWND columns = GridOf(frame);
    ASSERT_NE(columns, nullptr);
    EXPECT_FALSE(IsWindow(again));
    EXPECT_EQ(automation::WindowClassName(columns), "ListBox");
    EXPECT_TRUE(GetWindowLong(columns, GWL_STYLE) & LBS_MULTICOLUMN);
    EXPECT_EQ(SendMessage(columns, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(columns, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(columns, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessage(columns, LB_GETSEL, 2, 0), 1);

    // A style without its view here changes nothing.
    SendMessage(frame, WM_COMMAND, ID_STYLE_FIRST + 2, 0);
    EXPECT_EQ(GridOf(frame), columns);

    // The data list shows the same rows as records, with the same choice.
    RegisterDataListView();
    SendMessage(frame, WM_COMMAND, ID_STYLE_FIRST + 2, 0);
    const HWND list = GridOf(frame);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindow(columns));
    EXPECT_EQ(automation::WindowClassName(list), "ListBox");
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 1);
    // The keys move the choice in the list, and the grid comes back with it.
    automation::PressKey(list, VK_DOWN);
    ASSERT_TRUE(app.PumpUntil([&] { return SendMessage(list, LB_GETSEL, 3, 0) == 1; }));
    app.PumpUntil([] { return false; }, 200);
    SendMessage(frame, WM_COMMAND, ID_STYLE_FIRST, 0);
    EXPECT_EQ(FocusedRow(GridOf(frame)), 3);

    // The file list, whose rows show the names, renames in place: F2's command opens the
    // editor over the chosen row's name, and Enter renames the file.
    SendMessage(frame, WM_COMMAND, ID_STYLE_LAST, 0);
    const HWND files = GridOf(frame);
    ASSERT_EQ(FocusedRow(files), 3);
    SendMessage(frame, WM_COMMAND, ID_RENAME, 0);
    const HWND edit = automation::FindWindowByClass("Edit", files);
    ASSERT_NE(edit, nullptr) << "no label editor over the row";
    EXPECT_EQ(automation::WindowText(edit), "photo 03.jpg");
    automation::SetText(edit, "harbour");
    automation::PressKey(edit, VK_RETURN);
    EXPECT_TRUE(app.PumpUntil([&] { return std::filesystem::exists(folder + "/harbour.jpg"); }));
    EXPECT_FALSE(std::filesystem::exists(folder + "/photo 03.jpg"));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(MosaicWindow, FilesThatVanishWhileTheWorkerReadsThemLeaveTheirRows)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Vanishing");
    MakePhotoFolder(folder, 24);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    // While the worker makes the thumbnails, half the files go.
    for (int i = 0; i < 24; i += 2) {
        char name[64];
        std::snprintf(name, sizeof name, "/photo %02d.jpg", i);
        std::filesystem::remove(folder + name);
    }
    app.Barrier();
    const HWND grid = GridOf(app.Frames()[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(grid) == 12; }))
        << "the folder's watch takes the rows of the files that went";
    // The rows left show their photos: the worker went on past the files it lost.
    const std::string shot = HomePath("vanishing.png");
    EXPECT_TRUE(app.PumpUntil([&] {
        UpdateWindow(grid);
        auto picture
            = automation::SaveWindowPng(grid, shot) ? glimmora::display::LoadPng(shot) : nullptr;
        return picture && CellShows(grid, *picture, 0, PhotoColour(1));
    }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(MosaicWindow, AFolderOnTheCommandLineOpensAWindowThatShowsItsPhotos)
{
    // A plain folder path asks for the explorer window: its start must give a real grid, not
    // the core's empty placeholder frame.
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Holiday");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 6);

    MasterOnTestThread app;
    COpenRequest request;
    request.ParseParam(folder.c_str(), FALSE, TRUE);
    request.Dispatch();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    EXPECT_TRUE(automation::IsVisible(frame));

    // The explorer's grid shares the window with the folder tree and the other panes.
    const HWND grid = automation::FindWindowByClass(WC_LISTVIEW, frame);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(automation::IsVisible(grid));
    RECT client {}, pane {};
    GetClientRect(frame, &client);
    GetClientRect(grid, &pane);
    EXPECT_GT(pane.right - pane.left, (client.right - client.left) / 3);
    EXPECT_GT(pane.bottom - pane.top, (client.bottom - client.top) / 3);
    // The grid fills when the folder tree has chosen the folder.
    EXPECT_TRUE(app.PumpUntil([&] { return RowCount(grid) == 6; })) << RowCount(grid);

    // Seen as the screen shows it: the frame's picture has the photos in the grid's cells.
    const std::string shot = HomePath("command-line.png");
    EXPECT_TRUE(app.PumpUntil(Sparingly([&] { return GridShowsPhotos(grid, shot, colours, 6); })))
        << "the grid never showed the folder's photos";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(MosaicWindow, TheParkingWindowExistsOnceAndMakesItsAlbum)
{
    RegisterMosaicWindowKinds();
    std::filesystem::create_directories(glimmora::DataHome() + "/Config");
    MasterOnTestThread app;
    StartParkingWindow();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    EXPECT_NE(automation::WindowText(frame).find("Parking"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(glimmora::DataHome() + "/Config/parking.kdr"));
    EXPECT_NE(GetParkingFrame(), nullptr);

    // Asked for again: the same window, flashing for a moment.
    StartParkingWindow();
    app.Barrier();
    EXPECT_EQ(app.Frames().size(), 1u);

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(GetParkingFrame(), nullptr);
}

TEST(MosaicWindow, AnAlbumOpensInAnAlbumFrame)
{
    RegisterMosaicWindowKinds();
    const std::string album = HomePath("Trip.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    EXPECT_NE(automation::WindowText(frame).find("Album"), std::string::npos)
        << automation::WindowText(frame);
    EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, album.c_str()));
    EXPECT_NE(automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST), nullptr);

    // The album file deleted elsewhere: the broadcast closes the window.
    std::filesystem::remove(album);
    BroadcastRecord record;
    record.strings.Add(album.c_str());
    SendMessage(frame, WM_CORVA_BROADCAST_NOTIFICATION, 16, reinterpret_cast<LPARAM>(&record));
    EXPECT_TRUE(app.PumpUntil([&] { return app.quit; }));
}

TEST(MosaicFrameDocking, DockRectanglesHugTheirEdge)
{
    const RECT work { 0, 0, 1600, 1000 };
    struct Case {
        DWORD position;
        bool left, top, right, bottom; // the edge of the work area the rectangle keeps
    };
    const Case cases[] = {
        { 1, true, true, true, false },
        { 2, false, true, true, true },
        { 3, true, false, true, true },
        { 4, true, true, false, true },
    };
    for (const Case& c : cases) {
        RECT r {};
        ASSERT_TRUE(ComputeDockRect(c.position, work, 120, 100, 0, &r)) << c.position;
        EXPECT_EQ(r.left == work.left, c.left) << c.position;
        EXPECT_EQ(r.top == work.top, c.top) << c.position;
        EXPECT_EQ(r.right == work.right, c.right) << c.position;
        EXPECT_EQ(r.bottom == work.bottom, c.bottom) << c.position;
        // The strip holds a cell and no more than a window's frame around it.
        const LONG across = (c.position % 2) ? r.bottom - r.top : r.right - r.left;
        EXPECT_GT(across, c.position % 2 ? 100 : 120) << c.position;
        EXPECT_LT(across, 400) << c.position;
    }
    RECT r {};
    EXPECT_FALSE(ComputeDockRect(0, work, 120, 100, 0, &r));
    EXPECT_FALSE(ComputeDockRect(5, work, 120, 100, 0, &r));
    // The right strip is never narrower than the smallest window.
    ASSERT_TRUE(ComputeDockRect(2, work, 1, 100, 0, &r));
    EXPECT_GE(r.right - r.left, GetSystemMetrics(SM_CXMIN));
}

TEST(MosaicFrameDocking, TheLayoutButtonCyclesCustomLeftTopRightBottom)
{
    DWORD position = 0;
    std::vector<DWORD> seen;
    for (int i = 0; i < 5; ++i) {
        position = NextDockPosition(position);
        seen.push_back(position);
    }
    EXPECT_EQ(seen, (std::vector<DWORD> { 4, 1, 2, 3, 0 }));
}

TEST(MosaicWindow, ADockedWindowStoresItsUndockedLayoutAndDocksAgain)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Docked");
    MakePhotoFolder(folder, 3);
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT docked {};
    {
        MasterOnTestThread app;
        StartMosaicWindow(folder.c_str(), nullptr);
        ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
        app.Barrier();
        const HWND frame = app.Frames()[0];
        SendMessage(frame, WM_COMMAND, ID_DOCK_LEFT, 0);
        GetWindowRect(frame, &docked);
        EXPECT_EQ(docked.left, work.left);
        EXPECT_EQ(docked.top, work.top);
        EXPECT_EQ(docked.bottom, work.bottom);
        EXPECT_LT(docked.right - docked.left, (work.right - work.left) / 2);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    // Opened again, the window comes up docked at the left.
    MasterOnTestThread again;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(again.PumpUntil([&] { return again.Registered().size() == 1; }));
    again.Barrier();
    RECT reopened {};
    GetWindowRect(again.Registered()[0], &reopened);
    EXPECT_EQ(reopened.left, work.left);
    EXPECT_EQ(reopened.right, docked.right);
    EXPECT_TRUE(again.CloseAllAndWaitForEnd());
}

} // namespace

namespace {

// How far the photo's colour runs across and down through the point of the cell that
// CellShows looks at: a landscape thumbnail is wider than tall, a portrait one taller.
SIZE ThumbnailRuns(HWND grid, const std::string& shot, int index, COLORREF colour)
{
    UpdateWindow(grid);
    auto picture
        = automation::SaveWindowPng(grid, shot) ? glimmora::display::LoadPng(shot) : nullptr;
    RECT r {};
    r.left = LVIR_BOUNDS;
    if (!picture
        || !SendMessage(
            grid, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return SIZE {};
    const int x = (r.left + r.right) / 2, y = r.top + (r.bottom - r.top) * 2 / 5;
    auto shows = [&](int px, int py) {
        return px >= r.left && px < r.right && py >= r.top && py < r.bottom && px >= 0 && py >= 0
            && px < picture->Width() && py < picture->Height()
            && Near(picture->Pixel(px, py), colour);
    };
    if (!shows(x, y))
        return SIZE {};
    SIZE runs { 1, 1 };
    for (int px = x - 1; shows(px, y); --px)
        ++runs.cx;
    for (int px = x + 1; shows(px, y); ++px)
        ++runs.cx;
    for (int py = y - 1; shows(x, py); --py)
        ++runs.cy;
    for (int py = y + 1; shows(x, py); ++py)
        ++runs.cy;
    return runs;
}

} // namespace

// A photo turned in a folder's window turns in an album's window that holds it too, and stays
// turned when the album is opened again: the album's stored thumbnail is made anew.
TEST(MosaicWindow, APhotoTurnedInTheFolderWindowTurnsInTheAlbumThatHoldsIt)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Source");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 2);
    const std::string album = HomePath("Albums/Trip.kda");
    std::filesystem::create_directories(HomePath("Albums"));
    ASSERT_TRUE(MakeEmptyAlbum(album));
    const std::string shot = HomePath("album.png");

    {
        MasterOnTestThread app;
        HWND folderFrame = nullptr, albumFrame = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            OpenFolderAndAlbum(app, folder, album, &folderFrame, &albumFrame));
        const HWND source = GridOf(folderFrame), target = GridOf(albumFrame);
        ASSERT_TRUE(app.PumpUntil([&] { return RowCount(source) == 2; }));

        // The album links the two photos where they are, and shows them landscape.
        ASSERT_NO_FATAL_FAILURE(
            OfferForLinking({ folder + "/photo 00.jpg", folder + "/photo 01.jpg" }));
        SendMessage(albumFrame, WM_COMMAND, ID_EDIT_PASTE, 0);
        ASSERT_TRUE(app.PumpUntil([&] { return RowCount(target) == 2; }));
        SIZE runs {};
        ASSERT_TRUE(app.PumpUntil(Sparingly([&] {
            runs = ThumbnailRuns(target, shot, 0, colours[0]);
            return runs.cx > runs.cy && runs.cy > 0;
        }))) << runs.cx
             << " x " << runs.cy;

        // Turned in the folder's window: the album's row turns too.
        LVITEM state {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(
            source, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(source, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SendMessage(folderFrame, WM_COMMAND, ID_ROTATE_RIGHT, 0);
        EXPECT_TRUE(app.PumpUntil(Sparingly([&] {
            runs = ThumbnailRuns(target, shot, 0, colours[0]);
            return runs.cy > runs.cx;
        }))) << "the album still shows "
             << runs.cx << " x " << runs.cy;
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }

    // Opened again, the album shows what its file holds now.
    MasterOnTestThread app;
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND target = GridOf(app.Frames()[0]);
    ASSERT_TRUE(app.PumpUntil([&] { return RowCount(target) == 2; }));
    SIZE runs {};
    EXPECT_TRUE(app.PumpUntil(Sparingly([&] {
        runs = ThumbnailRuns(target, shot, 0, colours[0]);
        return runs.cy > runs.cx;
    }))) << "reopened, the album shows "
         << runs.cx << " x " << runs.cy;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
