// tests/mosaic/grid_commands_test.cpp
//
// The grids' context menus and the commands they reach, in the windows the product opens:
// each kind of window shows its own menu on a right click over an item or over empty space,
// every item of it reaches a handler, and an item that is greyed is greyed by a rule that is
// named here; the transfers to recent folders and albums, Cut and Paste between two albums,
// mail through the desktop's mail program, the parking window's clearing and the album's main
// item, each with what happens on an empty selection, a file that is gone or an album that
// cannot be changed.
#include "album/album_document.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "core/clipboard_formats.h"
#include "core/data_folders.h"
#include "core/dialogs/options_dialog.h"
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "core/mail_sending.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "explorer/explorer_services.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_context_menus.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// A window's first appearance on a loaded machine may take long: its bound is only against a
// hang.
constexpr DWORD kWindowGuardMs = 90000;

int Rows(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
}

POINT CellCentre(HWND grid, int index)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

void Click(HWND grid, POINT at, bool right, WPARAM keys = 0)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessage(grid, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
        (right ? MK_RBUTTON : MK_LBUTTON) | keys, where);
    PostMessage(grid, right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, where);
}

// Selects the rows by clicks (Ctrl held from the second on), each handled before the next.
void SelectRows(MasterOnTestThread& app, HWND grid, const std::vector<int>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        Click(grid, CellCentre(grid, rows[i]), false, i ? MK_CONTROL : 0);
        app.PumpUntil([&] {
            return SendMessage(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(rows[i]), LVIS_SELECTED)
                && SendMessage(grid, LVM_GETSELECTEDCOUNT, 0, 0) == static_cast<LRESULT>(i + 1);
        });
    }
}

std::string MenuText(HMENU menu, int position)
{
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

std::vector<std::string> Texts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        out.push_back(MenuText(menu, i));
    return out;
}

// What a context menu showed, read on the frame's thread while it was open. Its popups are
// opened as a person opens them (the frame fills and updates them).
struct MenuLook {
    std::vector<std::string> shown; // the first level's texts
    std::vector<std::string> resource; // the same level of the menu resource
    std::map<UINT, bool> enabled; // every command of every level
    std::map<UINT, bool> checked;
    std::map<UINT, std::string> text;
    std::vector<UINT> withoutHandler;
    std::vector<std::vector<std::string>> popups; // each sub-popup's texts, in order
};

void ReadLevel(HWND frame, CFrameWnd* target, HMENU menu, MenuLook& look, bool top)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
            look.popups.push_back(Texts(sub));
            ReadLevel(frame, target, sub, look, false);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        look.enabled[id] = !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED);
        look.checked[id]
            = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
        look.text[id] = MenuText(menu, i);
        int info = 0;
        if (!target || !target->OnCmdMsg(id, CN_COMMAND, nullptr, &info))
            look.withoutHandler.push_back(id);
    }
    (void)top;
}

// Opens the grid's context menu by act (a click, a key) and reads it; choose (may be empty)
// names the command to pick from it, 0 to dismiss. False when no menu came.
bool LookAtMenu(MasterOnTestThread& app, HWND frame, UINT resourceId,
    const std::function<void()>& act, MenuLook& look,
    std::function<UINT(const MenuLook&)> choose = nullptr)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    automation::ClearMenuResponders();
    automation::PushMenuResponder([&, done](HMENU menu) {
        auto* target = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(frame));
        look.shown = Texts(menu);
        HMENU fresh = LoadMenu(FrameResourceModule(), MAKEINTRESOURCE(resourceId));
        if (fresh) {
            look.resource = Texts(GetSubMenu(fresh, 0));
            DestroyMenu(fresh);
        }
        ReadLevel(frame, target, menu, look, true);
        *done = true;
        return choose ? choose(look) : 0u;
    });
    act();
    const bool came = app.PumpUntil([&] { return done->load(); }, 30000);
    automation::ClearMenuResponders();
    return came;
}

std::set<UINT> Disabled(const MenuLook& look)
{
    std::set<UINT> out;
    for (const auto& [id, on] : look.enabled)
        if (!on)
            out.insert(id);
    return out;
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Items for the album files made before the windows open: full paths, no data.
void LinkPhotos(const std::string& album, const std::string& folder, int count)
{
    std::vector<ComPtr<CImageItem>> held;
    CPtrArray items; // held's
    for (int i = 0; i < count; ++i) {
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        char name[32];
        std::snprintf(name, sizeof name, "photo %02d.jpg", i);
        item->m_path = (folder + "/" + name).c_str();
        items.Add(item.Get());
        held.push_back(std::move(item));
    }
    EXPECT_TRUE(LinkItemsToAlbumFile(album.c_str(), items, nullptr, nullptr));
}

// The stored paths of an album file's items, read through a document of its own.
std::vector<std::string> AlbumPaths(const std::string& album)
{
    std::vector<std::string> out;
    const auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->SetPathName(album.c_str(), FALSE);
    if (doc->OpenStorage(album.c_str(), TRUE)) {
        doc->LoadDocData();
        doc->LoadStoredItems();
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            out.push_back(item->m_path.GetString());
        }
        doc->ReleaseStorage();
    }
    std::sort(out.begin(), out.end());
    return out;
}

HWND FrameWithTitle(MasterOnTestThread& app, const std::string& part)
{
    for (HWND frame : app.Frames())
        if (automation::WindowText(frame).find(part) != std::string::npos)
            return frame;
    return nullptr;
}

// With GLIMMORA_KEEP_GRID_MENU_PNG naming a folder: the frame is saved there with the grid's
// context menu open over the cell, as a person sees it (name.png).
void SaveWithContextMenu(
    MasterOnTestThread& app, HWND frame, HWND grid, int cell, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_GRID_MENU_PNG");
    if (!keep)
        return;
    struct Shot {
        std::string frame, popup;
        RECT popupRect {};
        std::atomic<bool> saved { false };
    };
    auto shot = std::make_shared<Shot>();
    shot->frame = HomePath(name + "-frame.png");
    shot->popup = HomePath(name + "-popup.png");
    automation::ClearMenuResponders();
    automation::PushPopupInputResponder([frame, shot](HWND popup) {
        UpdateWindow(popup);
        GetWindowRect(popup, &shot->popupRect);
        shot->saved = automation::SaveWindowPng(frame, shot->frame)
            && automation::SaveWindowPng(popup, shot->popup);
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    Click(grid, CellCentre(grid, cell), true);
    EXPECT_TRUE(app.PumpUntil([&] { return shot->saved.load(); }, 5000));
    automation::ClearMenuResponders();
    auto picture = glimmora::display::LoadPng(shot->frame);
    auto popup = glimmora::display::LoadPng(shot->popup);
    if (!picture || !popup)
        return;
    RECT window {};
    GetWindowRect(frame, &window);
    for (int y = 0; y < popup->Height(); ++y)
        for (int x = 0; x < popup->Width(); ++x) {
            const int px = shot->popupRect.left - window.left + x;
            const int py = shot->popupRect.top - window.top + y;
            if (px >= 0 && py >= 0 && px < picture->Width() && py < picture->Height())
                picture->SetPixel(px, py, popup->Pixel(x, y));
        }
    picture->SavePng(std::string(keep) + "/" + name + ".png");
    popup->SavePng(std::string(keep) + "/" + name + "-alone.png");
}

// The rules that grey an item of a context menu over one selected photo in these tests.
enum class Rule {
    NoPresentation, // no slideshow layer has installed the presentations
    NothingToPaste, // the clipboard is empty
    NoAlbumListed, // "&Link To" with no registered album
    NoSound, // the item has no sound
    AlreadyParked, // the parking window's items are parked
    NoItemDialogs, // the image-file layer has not installed the item dialogs here
};

TEST(GridContextMenus, EachWindowShowsItsMenuAndEveryItemReachesAHandlerOrANamedRule)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    SetMosaicPresentationHooks(nullptr);
    const std::string folder = HomePath("Menus");
    MakePhotoFolder(folder, 3);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Menus.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    EmptyTheClipboard();

    MasterOnTestThread app;
    LinkPhotos(album, folder, 2);
    StartMosaicWindow(folder.c_str(), nullptr);
    StartAlbumWindow(album.c_str(), nullptr);
    StartParkingWindow();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 3; }, kWindowGuardMs));
    app.Barrier();
    const HWND parkFrame = FrameWithTitle(app, "Parking");
    const HWND albumFrame = FrameWithTitle(app, "Menus.kda") ? FrameWithTitle(app, "Menus.kda")
                                                             : FrameWithTitle(app, "Menus ");
    HWND folderFrame = nullptr;
    for (HWND f : app.Frames())
        if (f != parkFrame && f != albumFrame)
            folderFrame = f;
    ASSERT_NE(parkFrame, nullptr);
    ASSERT_NE(albumFrame, nullptr);
    ASSERT_NE(folderFrame, nullptr);
    // The parking window gets one photo through the album's own link command.
    const HWND albumGrid = FirstPane(albumFrame);
    ASSERT_TRUE(app.PumpUntil([&] { return Rows(albumGrid) == 2; }));
    SelectRows(app, albumGrid, { 0 });
    SendMessage(albumFrame, WM_COMMAND, ID_LINK_TO_PARKING, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return Rows(FirstPane(parkFrame)) == 1; }, kWindowGuardMs));

    struct Kind {
        const char* name;
        HWND frame;
        UINT menu;
        std::map<UINT, Rule> greyed; // over one selected photo
    };
    const std::map<UINT, Rule> shared = {
        { 33416, Rule::NoItemDialogs }, // Properties
        { ID_SLIDESHOW, Rule::NoPresentation },
        { ID_FULL_SCREEN, Rule::NoPresentation },
        { ID_EDIT_PASTE, Rule::NothingToPaste },
        { ID_LINK_TO_FIRST, Rule::NoAlbumListed },
        { ID_PLAY_SOUND, Rule::NoSound },
    };
    auto with = [&](std::map<UINT, Rule> more) {
        more.insert(shared.begin(), shared.end());
        return more;
    };
    const Kind kinds[] = {
        { "folder", folderFrame, IDR_FOLDER_CONTEXT_MENU, shared },
        // The album's photo 00 went to the parking window: it stays the album's.
        { "album", albumFrame, IDR_ALBUM_CONTEXT_MENU, shared },
        // The parking window's photo is already parked.
        { "parking", parkFrame, IDR_PARKING_CONTEXT_MENU,
            with({ { ID_LINK_TO_PARKING, Rule::AlreadyParked } }) },
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const HWND grid = FirstPane(kind.frame);
        ASSERT_TRUE(app.PumpUntil([&] { return Rows(grid) > 0; }));
        SelectRows(app, grid, { 0 });
        MenuLook over;
        ASSERT_TRUE(LookAtMenu(
            app, kind.frame, kind.menu, [&] { Click(grid, CellCentre(grid, 0), true); }, over));
        EXPECT_EQ(over.shown, over.resource) << "the menu of its resource";
        EXPECT_TRUE(over.withoutHandler.empty()) << over.withoutHandler.front();
        for (UINT id : Disabled(over))
            EXPECT_TRUE(kind.greyed.count(id) || IsPendingCommand(id)
                || (id == ID_MAIN_ITEM && over.checked[id])) // it is the main item already
                << over.text[id] << " (" << id << ") is greyed by no named rule";
        for (const auto& [id, rule] : kind.greyed)
            if (over.enabled.count(id))
                EXPECT_FALSE(over.enabled[id]) << over.text[id] << " (" << id << ")";
        // The popups were filled as they opened: the recent folders' Browse, the albums' link.
        bool linkFilled = false;
        for (const auto& popup : over.popups)
            linkFilled = linkFilled
                || (popup.size() == 3 && popup[0] == "[No registered  editable albums]"
                    && popup[2] == "Parking window|Ctrl+Shift+P");
        EXPECT_TRUE(linkFilled);

        SaveWithContextMenu(app, kind.frame, grid, 0, std::string(kind.name) + "-context-menu");
        // Over empty space: nothing is selected, the menu still comes and its item commands
        // are greyed.
        RECT client {};
        GetClientRect(grid, &client);
        MenuLook empty;
        ASSERT_TRUE(LookAtMenu(
            app, kind.frame, kind.menu,
            [&] {
                Click(grid, POINT { client.right - 5, client.bottom - 5 }, true);
            },
            empty));
        EXPECT_EQ(empty.shown, over.shown);
        for (UINT id :
            { ID_FILE_OPEN, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE, ID_SEND, ID_COPY_TO_BROWSE,
                ID_MOVE_TO_BROWSE, ID_PLAY_SOUND, ID_ATTACH_SOUND, ID_OPEN_SOURCE_FOLDER })
            if (empty.enabled.count(id))
                EXPECT_FALSE(empty.enabled[id]) << empty.text[id] << " on no selection";
    }
    // The album family opens an item's folder; a folder is the item's folder already.
    MenuLook look;
    const HWND folderGrid = FirstPane(folderFrame);
    SelectRows(app, folderGrid, { 1 });
    ASSERT_TRUE(LookAtMenu(
        app, folderFrame, IDR_FOLDER_CONTEXT_MENU,
        [&] { PostMessage(folderGrid, WM_KEYDOWN, VK_APPS, 1); }, look));
    EXPECT_EQ(look.enabled.count(ID_OPEN_SOURCE_FOLDER), 0u);
    EXPECT_TRUE(look.enabled[ID_EDIT_COPY]) << "the menu key acts on the selection";

    // A command picked from the menu reaches the grid: Copy puts the photo's file there.
    SelectRows(app, folderGrid, { 2 });
    ASSERT_TRUE(LookAtMenu(
        app, folderFrame, IDR_FOLDER_CONTEXT_MENU,
        [&] { Click(folderGrid, CellCentre(folderGrid, 2), true); }, look,
        [](const MenuLook&) { return ID_EDIT_COPY; }));
    // The grid's thread may still hold the clipboard open while it puts the formats.
    ASSERT_TRUE(app.PumpUntil([] {
        if (!OpenClipboard(nullptr))
            return false;
        if (IsClipboardFormatAvailable(CF_HDROP))
            return true;
        CloseClipboard();
        return false;
    }));
    CStringArray copied;
    CollectFilesFromHDrop(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)), copied);
    CloseClipboard();
    ASSERT_EQ(copied.GetSize(), 1);
    EXPECT_EQ(std::string(copied[0]), folder + "/photo 02.jpg");
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Whether the item of the command in the popup of the frame's menu bar reached by the texts is
// greyed, the popup opened as a click opens it; -1 when it is not there.
int Greyed(HWND frame, const std::vector<std::string>& path, UINT id)
{
    HMENU menu = GetMenu(frame);
    for (const std::string& text : path) {
        HMENU next = nullptr;
        for (int i = 0; menu && i < GetMenuItemCount(menu) && !next; ++i)
            if (MenuText(menu, i) == text) {
                next = GetSubMenu(menu, i);
                SendMessage(
                    frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(next), MAKELPARAM(i, 0));
            }
        menu = next;
    }
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
        if (GetMenuItemID(menu, i) == id)
            return (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) ? 1 : 0;
    return -1;
}

HWND OpenFolderWindow(MasterOnTestThread& app, const std::string& folder, int rows)
{
    const size_t before = app.Frames().size();
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    if (!app.PumpUntil([&] { return Rows(FirstPane(frame)) == rows; }, kWindowGuardMs))
        return nullptr;
    return frame;
}

HWND OpenAlbumWindow(MasterOnTestThread& app, const std::string& album, int rows)
{
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    for (HWND frame : app.Frames())
        if (IsWindow(frame)
            && automation::WindowText(frame).find(fs::path(album).stem().string())
                != std::string::npos
            && app.PumpUntil([&] { return Rows(FirstPane(frame)) == rows; }, kWindowGuardMs))
            return frame;
    return nullptr;
}

TEST(GridTransfers, CopyAndMoveToAFolderPickedThenToTheRecentOne)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Source"), target = HomePath("Target");
    MakePhotoFolder(folder, 3);
    fs::create_directories(target);
    ClearRecentList(kRecentCopyFolders);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);

    // Copy To > Browse...: the folder browser asks, the file is copied, the folder is recent.
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(GetDlgItem(dialog, IDC_BROWSE_TITLE));
        automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), target);
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    SelectRows(app, grid, { 0 });
    MenuLook look;
    ASSERT_TRUE(LookAtMenu(
        app, frame, IDR_FOLDER_CONTEXT_MENU, [&] { Click(grid, CellCentre(grid, 0), true); }, look,
        [](const MenuLook&) { return ID_COPY_TO_BROWSE; }));
    EXPECT_TRUE(app.PumpUntil([&] { return fs::exists(target + "/photo 00.jpg"); }));
    EXPECT_EQ(title, "Copy selected files to:");
    EXPECT_TRUE(fs::exists(folder + "/photo 00.jpg")) << "a copy leaves the source";
    CStringArray recent;
    GetRecentList(kRecentCopyFolders, recent);
    ASSERT_GE(recent.GetSize(), 1);
    EXPECT_EQ(std::string(recent[0]), target);

    // The next menu offers the folder by its name in front of Browse..., in both popups.
    SelectRows(app, grid, { 1 });
    ASSERT_TRUE(LookAtMenu(
        app, frame, IDR_FOLDER_CONTEXT_MENU, [&] { Click(grid, CellCentre(grid, 1), true); }, look,
        [](const MenuLook&) { return ID_COPY_TO_FIRST; }));
    // The folder's name, and its path in the menu's second column.
    EXPECT_EQ(look.text[ID_COPY_TO_FIRST].rfind("Target", 0), 0u) << look.text[ID_COPY_TO_FIRST];
    EXPECT_EQ(look.text[ID_MOVE_TO_FIRST], look.text[ID_COPY_TO_FIRST]);
    EXPECT_TRUE(app.PumpUntil([&] { return fs::exists(target + "/photo 01.jpg"); }));

    // Move To the recent folder: the file leaves, the grid follows its folder.
    SelectRows(app, grid, { 2 });
    look = MenuLook {};
    ASSERT_TRUE(LookAtMenu(
        app, frame, IDR_FOLDER_CONTEXT_MENU, [&] { Click(grid, CellCentre(grid, 2), true); }, look,
        [](const MenuLook&) { return ID_MOVE_TO_FIRST; }));
    EXPECT_TRUE(app.PumpUntil([&] { return fs::exists(target + "/photo 02.jpg"); }));
    EXPECT_FALSE(fs::exists(folder + "/photo 02.jpg"));
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(grid) == 2; }));
    GetRecentList(kRecentMoveFolders, recent);
    EXPECT_EQ(recent.GetSize(), 1) << "the folder stays once, at the top";

    // A cancelled browser changes nothing.
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(GetDlgItem(dialog, IDCANCEL)); });
    SelectRows(app, grid, { 0 });
    SendMessage(frame, WM_COMMAND, ID_MOVE_TO_BROWSE, 0);
    EXPECT_TRUE(fs::exists(folder + "/photo 00.jpg"));
    EXPECT_EQ(automation::ClearDialogResponders(), 0u);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(GridTransfers, LinkToARegisteredAlbumRecordsTheFilesWhereTheyAre)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Linked");
    MakePhotoFolder(folder, 3);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Trip.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    ASSERT_TRUE(AddAlbumToList(album.c_str()));
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);
    SelectRows(app, grid, { 0, 2 });
    MenuLook look;
    ASSERT_TRUE(LookAtMenu(
        app, frame, IDR_FOLDER_CONTEXT_MENU, [&] { Click(grid, CellCentre(grid, 2), true); }, look,
        [](const MenuLook&) { return ID_LINK_TO_FIRST; }));
    EXPECT_TRUE(look.enabled[ID_LINK_TO_FIRST]);
    EXPECT_TRUE(look.enabled[ID_LINK_TO_PARKING]);
    // The album records the files where they are: full paths, nothing copied.
    const std::vector<std::string> expected { folder + "/photo 00.jpg", folder + "/photo 02.jpg" };
    EXPECT_TRUE(app.PumpUntil([&] { return AlbumPaths(album) == expected; }));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(HomePath("Albums")), fs::directory_iterator {}), 1);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(GridClipboard, CutFromOneAlbumAndPastedIntoAnotherLeavesTheFirst)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakePhotoFolder(folder, 3);
    fs::create_directories(HomePath("Albums"));
    const std::string first = HomePath("Albums/First.kda"), second = HomePath("Albums/Second.kda");
    ASSERT_TRUE(MakeEmptyAlbum(first));
    ASSERT_TRUE(MakeEmptyAlbum(second));
    EmptyTheClipboard();
    MasterOnTestThread app;
    LinkPhotos(first, folder, 3);
    const HWND from = OpenAlbumWindow(app, first, 3);
    const HWND to = OpenAlbumWindow(app, second, 0);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const HWND source = FirstPane(from), target = FirstPane(to);

    // Nothing selected: nothing to cut.
    RECT client {};
    GetClientRect(source, &client);
    Click(source, POINT { client.right - 5, client.bottom - 5 }, false);
    ASSERT_TRUE(
        app.PumpUntil([&] { return SendMessage(source, LVM_GETSELECTEDCOUNT, 0, 0) == 0; }));
    EXPECT_EQ(Greyed(from, { "&Edit" }, ID_EDIT_CUT), 1);

    SelectRows(app, source, { 0, 1 });
    EXPECT_EQ(Greyed(from, { "&Edit" }, ID_EDIT_CUT), 0);
    SendMessage(from, WM_COMMAND, ID_EDIT_CUT, 0);
    // The records travel, the files do not: a shell window would move them out of the album.
    EXPECT_EQ(GetClipboardDropEffect(), 2u);
    EXPECT_TRUE(IsClipboardFormatAvailable(g_cfThumbnailFormat));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

    SendMessage(to, WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(target) == 2; }));
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(source) == 1; })) << "the cut rows go";
    EXPECT_EQ(AlbumPaths(first), (std::vector<std::string> { folder + "/photo 02.jpg" }));
    EXPECT_EQ(AlbumPaths(second),
        (std::vector<std::string> { folder + "/photo 00.jpg", folder + "/photo 01.jpg" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fs::exists(folder + "/photo 0" + std::to_string(i) + ".jpg")) << "no file lost";
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(GridTips, TheItemUnderThePointerShowsTheToolTipTemplateExpanded)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Tips");
    MakePhotoFolder(folder, 2);
    const CString savedTemplate = g_ToolTipTemplate;
    const BOOL savedShow = g_ShowTT;
    g_ShowTT = TRUE;
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 2);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);

    // The default template: the name, the dimensions and the size the thumbnails' fields
    // give; no comments leave no empty line.
    g_ToolTipTemplate = kDefaultToolTipTemplate;
    const std::string first = GridTipAt(grid, 0);
    EXPECT_EQ(first.rfind("photo 00.jpg (320 x 240", 0), 0u) << first;
    EXPECT_NE(first.find("bytes"), std::string::npos) << first;
    EXPECT_NE(first.back(), '\n') << first;
    // The tool follows the pointer to the next row, and a changed template is used.
    g_ToolTipTemplate = "<Name>|<Name without Extension>";
    EXPECT_EQ(GridTipAt(grid, 1), "photo 01.jpg|photo 01");
    // Beside the rows there is nothing to tell.
    EXPECT_EQ(GridTipAt(grid, -1), "");
    // With tips off the grid has no tip window.
    g_ShowTT = FALSE;
    EXPECT_EQ(GridTipAt(grid, 0), "(no tip)");

    g_ShowTT = savedShow;
    g_ToolTipTemplate = savedTemplate;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(GridMail, SendHandsTheFilesToTheMailProgramAsArgumentsAndStopsAtAMissingOne)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    // A mail program that writes down the arguments it was given, one a line.
    const std::string program = HomePath("bin/fake-mail");
    fs::create_directories(HomePath("bin"));
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    SetMailProgram(program.c_str());
    const std::string folder = HomePath("Mail");
    MakePhotoFolder(folder, 2);
    // A name a shell would read as a command.
    const std::string odd = folder + "/photo 01 $(touch hacked); x.jpg";
    fs::rename(folder + "/photo 01.jpg", odd);

    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 2);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);
    SelectRows(app, grid, { 0, 1 });
    SendMessage(frame, WM_COMMAND, ID_SEND, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return Lines(program + ".args").size() == 4; }));
    EXPECT_EQ(Lines(program + ".args"),
        (std::vector<std::string> { "--attach", folder + "/photo 00.jpg", "--attach", odd }));
    EXPECT_FALSE(fs::exists(HomePath("hacked"))) << "the name was never a command";
    EXPECT_FALSE(fs::exists(folder + "/hacked"));

    // An album item whose file is gone: told, and nothing is sent.
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Gone.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    LinkPhotos(album, folder, 1);
    fs::remove(folder + "/photo 00.jpg");
    fs::remove(program + ".args");
    const HWND albumFrame = OpenAlbumWindow(app, album, 1);
    ASSERT_NE(albumFrame, nullptr);
    SelectRows(app, FirstPane(albumFrame), { 0 });
    automation::ClearShownMessageBoxes();
    SendMessage(albumFrame, WM_COMMAND, ID_SEND, 0);
    auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open " + folder + "/photo 00.jpg!");
    EXPECT_FALSE(fs::exists(program + ".args"));

    // No mail program on the desktop: said so. The folder's window first drops the photo
    // that went, so the row sent is one whose file is there.
    SetMailProgram("no-such-mail-program-here");
    ASSERT_TRUE(app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    SelectRows(app, grid, { 0 });
    automation::ClearShownMessageBoxes();
    SendMessage(frame, WM_COMMAND, ID_SEND, 0);
    boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to load mail system support!");
    SetMailProgram(nullptr);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(GridAlbumCommands, MainItemSourceFolderAndClearingTheParkingWindow)
{
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Kept");
    MakePhotoFolder(folder, 2);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Kept.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    LinkPhotos(album, folder, 2);
    const HWND frame = OpenAlbumWindow(app, album, 2);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);

    // Main Item: the row that is not the main item yet becomes it; then it is checked and
    // greyed, and the album's picture item is that item.
    int row = -1;
    for (int i = 0; i < 2 && row < 0; ++i) {
        SelectRows(app, grid, { i });
        if (Greyed(frame, { "&File" }, ID_MAIN_ITEM) == 0)
            row = i;
    }
    ASSERT_GE(row, 0);
    SendMessage(frame, WM_COMMAND, ID_MAIN_ITEM, 0);
    EXPECT_EQ(Greyed(frame, { "&File" }, ID_MAIN_ITEM), 1);
    SelectRows(app, grid, { 1 - row });
    EXPECT_EQ(Greyed(frame, { "&File" }, ID_MAIN_ITEM), 0) << "the other row may become it";
    SelectRows(app, grid, { row, 1 - row });
    EXPECT_EQ(Greyed(frame, { "&File" }, ID_MAIN_ITEM), 1) << "one row only";

    // Open Source Folder: the explorer opens at the item's folder.
    SelectRows(app, grid, { 0 });
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "File", "Open Source Folder" }));
    HWND explorer = nullptr;
    EXPECT_TRUE(app.PumpUntil(
        [&] { return (explorer = FrameWithTitle(app, "Explorer")) != nullptr; }, kWindowGuardMs));
    EXPECT_NE(automation::WindowText(explorer).find(folder), std::string::npos)
        << automation::WindowText(explorer);
    // ... with the item's file alone selected there.
    const HWND files = explorer ? automation::FindWindowByClass(WC_LISTVIEW, explorer) : nullptr;
    EXPECT_TRUE(
        app.PumpUntil([&] { return files && SendMessage(files, LVM_GETSELECTEDCOUNT, 0, 0) == 1; },
            kWindowGuardMs));

    // Link to parking window: the parking window opens with the item; Clear Parking drops
    // every record there and keeps every file.
    SelectRows(app, grid, { 0, 1 });
    SendMessage(frame, WM_COMMAND, ID_LINK_TO_PARKING, 0);
    HWND parking = nullptr;
    EXPECT_TRUE(app.PumpUntil(
        [&] {
            parking = FrameWithTitle(app, "Parking");
            return parking && Rows(FirstPane(parking)) == 2;
        },
        kWindowGuardMs));
    ASSERT_NE(parking, nullptr);
    EXPECT_EQ(Greyed(parking, { "&Tools" }, ID_CLEAR_PARKING), 0);
    SendMessage(parking, WM_COMMAND, ID_CLEAR_PARKING, 0);
    EXPECT_EQ(Rows(FirstPane(parking)), 0);
    EXPECT_TRUE(fs::exists(folder + "/photo 00.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/photo 01.jpg"));
    EXPECT_EQ(Rows(grid), 2) << "the album keeps its items";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_TRUE(AlbumPaths(CombinePath(GetConfigFolder(), "parking.kdr").GetString()).empty());
}

// What the presentations were handed, as the slideshow layer would get it.
struct Shown {
    std::vector<std::string> paths;
    int start = -1;
    std::vector<int> selected;
    int shows = 0, fullScreens = 0;
};
Shown g_shown;
std::mutex g_shownLock;

void TakeShown(PresentationRequest& request, bool full)
{
    std::lock_guard<std::mutex> guard(g_shownLock);
    g_shown.paths.clear();
    for (INT_PTR i = 0; i < request.items->GetSize(); ++i) {
        // the request's reference
        const auto item
            = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(request.items->GetAt(i)));
        g_shown.paths.push_back(item->m_path.GetString());
    }
    delete request.items;
    g_shown.start = request.start;
    g_shown.selected = request.selected;
    (full ? g_shown.fullScreens : g_shown.shows)++;
}

TEST(GridPresentations, WithoutTheSlideshowLayerTheyAreGreyedWithItTheyGetCopies)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    SetMosaicPresentationHooks(nullptr);
    const std::string folder = HomePath("Show");
    MakePhotoFolder(folder, 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);
    for (UINT id : { ID_SLIDESHOW, ID_FULL_SCREEN, ID_SLIDESHOW_SETUP })
        EXPECT_EQ(Greyed(frame, { "&View" }, id), 1) << id;

    MosaicPresentationHooks hooks {};
    hooks.startShow = [](PresentationRequest& r) {
        TakeShown(r, false);
        return TRUE;
    };
    hooks.startFullScreen = [](PresentationRequest& r) {
        TakeShown(r, true);
        return TRUE;
    };
    hooks.editSlideshowSettings = [](CMosaicDoc*, HWND, BOOL) { return TRUE; };
    SetMosaicPresentationHooks(&hooks);
    for (UINT id : { ID_SLIDESHOW, ID_FULL_SCREEN, ID_SLIDESHOW_SETUP })
        EXPECT_EQ(Greyed(frame, { "&View" }, id), 0) << id;

    // One selected: every item, with full paths; two selected: those two.
    SelectRows(app, grid, { 1 });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    {
        std::lock_guard<std::mutex> guard(g_shownLock);
        EXPECT_EQ(g_shown.shows, 1);
        EXPECT_EQ(g_shown.paths,
            (std::vector<std::string> {
                folder + "/photo 00.jpg", folder + "/photo 01.jpg", folder + "/photo 02.jpg" }));
        EXPECT_EQ(g_shown.start, 0);
    }
    SelectRows(app, grid, { 0, 2 });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    {
        std::lock_guard<std::mutex> guard(g_shownLock);
        EXPECT_EQ(g_shown.shows, 2) << "the setup starts the show";
        EXPECT_EQ(g_shown.paths,
            (std::vector<std::string> { folder + "/photo 00.jpg", folder + "/photo 02.jpg" }));
    }
    // Full screen: every item, starting at the focused one, with the selection.
    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    {
        std::lock_guard<std::mutex> guard(g_shownLock);
        EXPECT_EQ(g_shown.fullScreens, 1);
        EXPECT_EQ(g_shown.paths.size(), 3u);
        EXPECT_EQ(g_shown.start, 2);
        EXPECT_EQ(g_shown.selected, (std::vector<int> { 0, 2 }));
    }
    SetMosaicPresentationHooks(nullptr);

    // The tool bar's style button steps the pane through the styles.
    const HWND before = FirstPane(frame);
    SendMessage(frame, WM_COMMAND, ID_VIEW_STYLE_CYCLE, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return FirstPane(frame) && FirstPane(frame) != before; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Whether the command's item in the popup is checked (the popup opened as a click opens it).
bool Checked(HWND frame, const std::vector<std::string>& path, UINT id)
{
    Greyed(frame, path, id);
    HMENU menu = GetMenu(frame);
    for (const std::string& text : path)
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
            if (MenuText(menu, i) == text) {
                menu = GetSubMenu(menu, i);
                break;
            }
    return menu && (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED);
}

// A WAV file of silence: 8 kHz, 8 bits, mono.
void WriteSilence(const std::string& path, double seconds)
{
    const uint32_t samples = static_cast<uint32_t>(8000 * seconds);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    out.write("data", 4);
    u32(samples);
    out << std::string(samples, '\x80');
}

TEST(GridSounds, AttachedSoundPlaysAndStopsAndAReadOnlyAlbumTakesNone)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Sounds");
    MakePhotoFolder(folder, 2);
    const std::string sound = folder + "/long.wav";
    WriteSilence(sound, 20);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Sounds.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    {
        MasterOnTestThread app;
        LinkPhotos(album, folder, 2);
        const HWND frame = OpenAlbumWindow(app, album, 2);
        ASSERT_NE(frame, nullptr);
        const HWND grid = FirstPane(frame);
        SelectRows(app, grid, { 0 });
        EXPECT_EQ(Greyed(frame, { "&File" }, ID_PLAY_SOUND), 1) << "no sound yet";

        // Attach Sound: the chooser of sound files; the item keeps the path.
        automation::PushDialogResponder([&](HWND chooser) {
            automation::SetText(GetDlgItem(chooser, edt1), sound);
            automation::Click(GetDlgItem(chooser, IDOK));
        });
        SendMessage(frame, WM_COMMAND, ID_ATTACH_SOUND, 0);
        EXPECT_EQ(automation::ClearDialogResponders(), 0u);
        EXPECT_EQ(Greyed(frame, { "&File" }, ID_PLAY_SOUND), 0);

        // Play: checked while it plays; the command again stops it.
        automation::ClearShownMessageBoxes();
        SendMessage(frame, WM_COMMAND, ID_PLAY_SOUND, 0);
        EXPECT_TRUE(automation::ShownMessageBoxes().empty());
        EXPECT_TRUE(app.PumpUntil([&] { return Checked(frame, { "&File" }, ID_PLAY_SOUND); }));
        SendMessage(frame, WM_COMMAND, ID_PLAY_SOUND, 0);
        EXPECT_FALSE(Checked(frame, { "&File" }, ID_PLAY_SOUND));

        // A sound whose file is gone is told, not played.
        fs::remove(sound);
        automation::ClearShownMessageBoxes();
        SendMessage(frame, WM_COMMAND, ID_PLAY_SOUND, 0);
        const auto boxes = automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Unable to open " + sound + "!");
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    // The album opened again, its file read-only: nothing that would change it is offered.
    fs::permissions(album, fs::perms::owner_read | fs::perms::group_read);
    MasterOnTestThread app;
    const HWND again = OpenAlbumWindow(app, album, 2);
    ASSERT_NE(again, nullptr);
    SelectRows(app, FirstPane(again), { 1 });
    EXPECT_EQ(Greyed(again, { "&Edit" }, ID_EDIT_COPY), 0);
    for (UINT id : { ID_EDIT_CUT, ID_EDIT_DELETE, ID_RENAME })
        EXPECT_EQ(Greyed(again, { "&Edit" }, id), 1) << id;
    EXPECT_EQ(Greyed(again, { "&Edit", "&Move To" }, ID_MOVE_TO_BROWSE), 1);
    EXPECT_EQ(Greyed(again, { "&Edit", "Copy T&o" }, ID_COPY_TO_BROWSE), 0);
    for (UINT id : { ID_ATTACH_SOUND, ID_MAIN_ITEM })
        EXPECT_EQ(Greyed(again, { "&File" }, id), 1) << id;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace

namespace {

TEST(GridBrokenLinks, FindBrokenLinkFollowsAMovedFileOrAsksForOneRenamed)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Trip");
    MakePhotoFolder(folder, 4);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Trip.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    LinkPhotos(album, folder, 4);
    const HWND frame = OpenAlbumWindow(app, album, 4);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);

    // One file moved two folders down, one renamed, one gone for good; the fourth stays.
    fs::create_directories(folder + "/sorted/best");
    const std::string moved = folder + "/sorted/best/photo 00.jpg";
    const std::string renamed = folder + "/beach.jpg";
    fs::rename(folder + "/photo 00.jpg", moved);
    fs::rename(folder + "/photo 01.jpg", renamed);
    fs::remove(folder + "/photo 02.jpg");
    automation::PushMessageBoxAnswer(IDOK);
    SendMessage(frame, WM_COMMAND, 36544, 0); // Detect Broken Links
    automation::ClearMessageBoxResponders();

    // The rows stand in name order; a relinked row keeps its place or goes to the front.
    const auto find = [&](int row, const std::string& name) {
        SelectRows(app, grid, { row });
        EXPECT_EQ(Greyed(frame, { "&Data" }, ID_FIND_BROKEN_LINK), 0) << name;
        SendMessage(frame, WM_COMMAND, ID_FIND_BROKEN_LINK, 0);
    };
    SelectRows(app, grid, { 3 });
    EXPECT_EQ(Greyed(frame, { "&Data" }, ID_FIND_BROKEN_LINK), 1) << "its file is there";

    // Found by its name below the folder it was in: nobody is asked.
    automation::ClearShownDialogs();
    find(0, "photo 00.jpg");
    EXPECT_TRUE(automation::ShownDialogs().empty());
    EXPECT_EQ(Greyed(frame, { "&Data" }, ID_FIND_BROKEN_LINK), 1) << "no longer broken";

    // Renamed: the person points at it in the file chooser.
    std::string asked;
    automation::PushDialogResponder([&](HWND chooser) {
        asked = automation::WindowText(chooser);
        automation::SetText(GetDlgItem(chooser, edt1), renamed);
        automation::Click(GetDlgItem(chooser, IDOK));
    });
    find(1, "photo 01.jpg");
    EXPECT_EQ(automation::ClearDialogResponders(), 0u);
    EXPECT_NE(asked.find("photo 01.jpg"), std::string::npos) << asked;

    // Gone, and the chooser cancelled: the item keeps its path and its mark.
    automation::PushDialogResponder(
        [&](HWND chooser) { automation::Click(GetDlgItem(chooser, IDCANCEL)); });
    find(2, "photo 02.jpg");
    EXPECT_EQ(automation::ClearDialogResponders(), 0u);
    EXPECT_EQ(Greyed(frame, { "&Data" }, ID_FIND_BROKEN_LINK), 0);
    const std::vector<std::string> expected { renamed, folder + "/photo 02.jpg",
        folder + "/photo 03.jpg", moved };
    EXPECT_TRUE(app.PumpUntil([&] { return AlbumPaths(album) == expected; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
