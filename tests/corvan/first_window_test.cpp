// tests/corvan/first_window_test.cpp
//
// The product as a person meets it: the main library started as the host starts it, with its
// first window as the only way in. One table holds the ways from there, through menus, tool
// bars and context menus, to everything the product offers; each way is followed until the
// thing it names is open (a window of that kind with its own frame, a dialog with its title,
// an editing step that shows in Undo). Every window kind met on the way comes with its menu
// bar, each item of which reaches a handler. The windows run on the threads the product gives
// them; the test only posts what a person's keys and clicks would post, and looks.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/support/temp_home.h"
#include "tests/support/tool_bar_buttons.h"
#include "tests/support/wait_until.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// How long a window, dialog or step may take to come (only against a hang).
constexpr WaitLimit kArrival = kWaitLimit;

// ---- the product's windows, as the screen shows them ------------------------------------------

std::vector<HWND> ShownTopWindows()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (IsWindowVisible(hwnd) && !automation::WindowText(hwnd).empty())
                reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::string ShownTitles()
{
    std::string out;
    for (HWND hwnd : ShownTopWindows())
        out += "\n  \"" + automation::WindowText(hwnd) + "\" (" + automation::WindowClassName(hwnd)
            + ")";
    return out;
}

// A shown top-level window whose title holds text and which is not among before; null when
// none came within the bound.
HWND AwaitNewWindow(const std::set<HWND>& before, const std::string& text)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND hwnd : ShownTopWindows())
                if (!before.count(hwnd)
                    && automation::WindowText(hwnd).find(text) != std::string::npos)
                    found = hwnd;
            return found != nullptr;
        },
        kArrival);
    return found;
}

// The first list view of a window (the grid of a thumbnail window, the manager's album list).
HWND FirstList(HWND frame)
{
    return automation::FindWindowByClass(WC_LISTVIEW, frame);
}

int Rows(HWND list)
{
    return list ? static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

POINT RowCentre(HWND list, int row)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// A click of the left or right button at a point of a window, as the display reports it.
void PostClick(HWND hwnd, POINT at, bool right)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessage(
        hwnd, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, where);
    PostMessage(hwnd, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, where);
}

// Clicks the first row of the window's list until it is the one selected row.
bool SelectFirstRow(HWND frame)
{
    HWND list = nullptr;
    if (!WaitUntil([&] { return Rows(list = FirstList(frame)) > 0; }))
        return false;
    PostClick(list, RowCentre(list, 0), false);
    return WaitUntil([&] {
        return SendMessage(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED)
            && SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1;
    });
}

bool ClickToolBarButton(HWND frame, UINT command)
{
    POINT centre {};
    HWND bar = ButtonCentre(frame, command, &centre);
    if (!bar)
        return false;
    PostClick(bar, centre, false);
    return true;
}

// ---- what a frame's menu bar holds, read on the frame's own thread ------------------------------

struct MenuItemLook {
    std::string path; // "File > Print > Image..."
    UINT id;
    bool enabled;
    bool handled; // a command handler of the frame, its view or its document answers it
};

struct FrameLook {
    std::string frameClass; // the run-time class of the frame object
    std::vector<std::string> bar; // the titles of the bar's menus
    std::vector<MenuItemLook> items;
};

std::string MenuItemText(HMENU menu, int position)
{
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    std::string plain;
    for (const char* c = text; *c && *c != '\t'; ++c)
        if (*c != '&')
            plain += *c;
    return plain;
}

void ReadPopup(
    HWND frame, CFrameWnd* target, HMENU popup, int index, const std::string& path, FrameLook& look)
{
    SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        const std::string here = path + " > " + MenuItemText(popup, i);
        if (HMENU sub = GetSubMenu(popup, i)) {
            ReadPopup(frame, target, sub, i, here, look);
            continue;
        }
        const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        const UINT id = GetMenuItemID(popup, i);
        if ((state & MF_SEPARATOR) || id == 0 || id == static_cast<UINT>(-1))
            continue;
        int info = 0; // asks whether a handler is there without running it
        const bool handled = target && target->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
        look.items.push_back({ here, id, !(state & (MF_GRAYED | MF_DISABLED)), handled });
    }
}

// Opens the frame's system menu (Alt+Space, on the frame's thread) and, while it is open,
// reads the menu bar there as a person opening each menu would see it.
FrameLook LookAtFrame(HWND frame)
{
    auto look = std::make_shared<FrameLook>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    automation::PushMenuResponder([frame, look, done](HMENU) -> UINT {
        if (done->load())
            return 0;
        CWnd* wnd = CWnd::FromHandlePermanent(frame);
        look->frameClass = wnd ? wnd->GetRuntimeClass()->m_lpszClassName : "";
        auto* target = dynamic_cast<CFrameWnd*>(wnd);
        HMENU bar = GetMenu(frame);
        SendMessage(frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
            look->bar.push_back(MenuItemText(bar, i));
            if (HMENU popup = GetSubMenu(bar, i))
                ReadPopup(frame, target, popup, i, MenuItemText(bar, i), *look);
        }
        *done = true;
        return 0;
    });
    // A system menu opened while other input waits in the frame's queue goes by that input
    // and, headless, is dismissed without asking: it is opened again until it asks.
    for (int attempt = 0; attempt < 20 && !done->load(); ++attempt) {
        PostMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        WaitUntil([&] { return done->load(); }, std::chrono::seconds(3));
    }
    automation::ClearMenuResponders();
    return *look;
}

// The text a menu-bar item shows once its menu has been opened (updated by the frame).
std::string ShownItemText(HWND frame, UINT id)
{
    HMENU bar = GetMenu(frame);
    std::function<std::string(HMENU, int)> find = [&](HMENU popup, int index) -> std::string {
        SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            if (HMENU sub = GetSubMenu(popup, i)) {
                std::string text = find(sub, i);
                if (!text.empty())
                    return text;
            } else if (GetMenuItemID(popup, i) == id) {
                char text[256] = {};
                GetMenuString(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                return text;
            }
        }
        return {};
    };
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
        if (HMENU popup = GetSubMenu(bar, i)) {
            std::string text = find(popup, i);
            if (!text.empty())
                return text;
        }
    return {};
}

// The command of the bar's item at the path of item texts ('&' and key text left out), each
// menu on the way opened as a person opens it (so that a menu filled on opening is there); 0
// when the path is not in the menus. The command is then chosen as a click chooses it: the
// keys of a menu walk posted from another thread could find the menu loop gone already.
UINT MenuPathCommand(HWND frame, const std::vector<std::string>& path)
{
    HMENU menu = GetMenu(frame);
    for (size_t step = 0; menu && step < path.size(); ++step) {
        int index = -1;
        for (int i = 0; i < GetMenuItemCount(menu) && index < 0; ++i)
            if (MenuItemText(menu, i) == path[step])
                index = i;
        if (index < 0)
            return 0;
        if (step + 1 == path.size())
            return GetSubMenu(menu, index) ? 0 : GetMenuItemID(menu, index);
        menu = GetSubMenu(menu, index);
        SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, 0));
    }
    return 0;
}

// A person's choice from the next pop-up menu: the enabled item at the path of item texts
// (none, and the menu dismissed, when it is not there or greyed; its texts are then printed).
void ChoosePopupPath(const std::vector<std::string>& path)
{
    automation::PushMenuResponder([path](HMENU menu) -> UINT {
        HMENU level = menu;
        for (size_t step = 0; step < path.size(); ++step) {
            int found = -1;
            for (int i = 0; i < GetMenuItemCount(level) && found < 0; ++i)
                if (MenuItemText(level, i) == path[step]
                    && !(GetMenuState(level, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED))
                    found = i;
            if (found < 0) {
                std::string texts;
                for (int i = 0; i < GetMenuItemCount(level); ++i)
                    texts += " \"" + MenuItemText(level, i) + "\"";
                std::printf("the pop-up menu had no enabled \"%s\":%s\n", path[step].c_str(),
                    texts.c_str());
                return 0;
            }
            HMENU sub = GetSubMenu(level, found);
            if (step + 1 == path.size())
                return sub ? 0 : GetMenuItemID(level, found);
            if (!sub)
                return 0;
            level = sub;
        }
        return 0;
    });
}

// ---- the product, started as the host starts it
// --------------------------------------------------

class Product {
public:
    // Started with "corva -nologo"; the first window is the explorer of the folder last
    // visited.
    explicit Product(const std::string& lastFolder)
    {
        WriteSettingString("Explorer", "LVDir", lastFolder.c_str());
        m_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] {
            m_result = kdxStartCorvan("corva -nologo");
            SetEvent(m_done);
        });
        first = AwaitNewWindow({}, "Glimmora Explorer - " + lastFolder);
    }
    ~Product()
    {
        // Closing every window ends the product, as closing them on a screen does; an edited
        // picture left behind is not saved.
        for (int i = 0; i < 8; ++i)
            automation::PushMessageBoxAnswer(IDNO);
        const bool ended = WaitUntil([&] {
            if (WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0)
                return true;
            for (HWND hwnd : ShownTopWindows())
                PostMessage(hwnd, WM_CLOSE, 0, 0);
            WaitForSingleObject(m_done, 200);
            return WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0;
        });
        automation::ClearMessageBoxResponders();
        EXPECT_TRUE(ended) << "the product did not end once its windows were closed:"
                           << ShownTitles();
        if (ended) {
            m_thread.join();
            EXPECT_EQ(m_result, 0);
        } else {
            m_thread.detach();
        }
        CloseHandle(m_done);
    }

    HWND first = nullptr;

private:
    HANDLE m_done = nullptr;
    int m_result = -1;
    std::thread m_thread;
};

void MakePhotos(const std::string& folder, int count)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(40 + 60 * i, 160 - 30 * i, 90 + 40 * i));
        const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
        ASSERT_EQ(
            KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

} // namespace

// ---- the table of ways
// ---------------------------------------------------------------------------

namespace {

enum class By { Menu, ToolBar, ContextMenu };
enum class Arrives { Window, Dialog, ItemText };

// The image editor's Undo and Redo/Repeat items.
constexpr UINT kUndo = 36539;
constexpr UINT kRedo = 36453;

// One way in: from a window met before, by the bar's menus (path of item texts), a tool-bar
// button (command) or the context menu of the window's first list row (path of item texts),
// to a new window whose title holds `shows` (remembered under `name`), a modal dialog whose
// title holds `shows`, or the menu item `command` of the window showing `shows`. Rows that
// act on an item select the first row of the window's list first.
struct Way {
    const char* name;
    const char* from;
    By by;
    std::vector<std::string> path;
    UINT command;
    Arrives arrives;
    const char* shows;
    bool selectFirst;
};

} // namespace

TEST(FirstWindow, EveryPartOfTheProductIsReachedFromTheFirstWindow)
{
    const std::string photos = fs::canonical(HomePath("")).string() + "/Photos";
    MakePhotos(photos, 3);
    const std::string album = fs::canonical(HomePath("")).string() + "/Trip.kda";
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    ASSERT_TRUE(AddAlbumToList(album.c_str()));

    Product product(photos);
    ASSERT_NE(product.first, nullptr) << "the first window did not come:" << ShownTitles();
    // The album holds two of the photos (its storage is reached through the running master).
    {
        std::vector<ComPtr<CImageItem>> held;
        CPtrArray items; // held's
        for (int i = 0; i < 2; ++i) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = (photos + "/photo " + std::to_string(i) + ".jpg").c_str();
            items.Add(item.Get());
            held.push_back(std::move(item));
        }
        EXPECT_TRUE(LinkItemsToAlbumFile(album.c_str(), items, nullptr, nullptr));
    }
    std::map<std::string, HWND> met { { "explorer", product.first } };

    const Way ways[] = {
        // name, from, by, path, command, arrives, shows, selectFirst
        { "folder", "explorer", By::Menu, { "File", "Mosaic" }, 0, Arrives::Window,
            "Glimmora Mosaic - ", false },
        { "album manager", "explorer", By::Menu, { "Run", "Album Manager" }, 0, Arrives::Window,
            "Album Manager", false },
        { "album", "album manager", By::ContextMenu, { "Open Album" }, 0, Arrives::Window,
            "Glimmora Album - ", true },
        { "search", "explorer", By::ToolBar, {}, 32914, Arrives::Window, "Global Search", false },
        { "data", "folder", By::Menu, { "File", "Form..." }, 0, Arrives::Window, "Data Form - ",
            true },
        { "image", "explorer", By::ContextMenu, { "Open" }, 0, Arrives::Window, "Image - ", true },
        { "edit mode", "image", By::Menu, { "View", "Edit Mode" }, kUndo, Arrives::ItemText,
            "Undo\tCtrl+Z", false },
        { "an editing function", "image", By::Menu, { "Color", "Invert" }, kUndo, Arrives::ItemText,
            "Undo (Invert)\tCtrl+Z", false },
        { "its undo", "image", By::Menu, { "Edit", "Undo (Invert)" }, kRedo, Arrives::ItemText,
            "Redo (Invert)\tCtrl+Y", false },
        { "parking", "folder", By::Menu, { "Tools", "Link to parking window" }, 0, Arrives::Window,
            "Parking", true },
        { "slideshow", "folder", By::ToolBar, {}, 32810, Arrives::Window, "Slideshow", true },
        { "batch wizard", "folder", By::Menu, { "Tools", "Batch Scenarios", "Convert Wizard" }, 0,
            Arrives::Dialog, "Convert format", true },
        { "scenario editor", "folder", By::Menu,
            { "Tools", "Batch Scenarios", "Scenario Editor..." }, 0, Arrives::Dialog,
            "Batch process ", false },
        { "printing", "folder", By::Menu, { "File", "Print", "Image..." }, 0, Arrives::Dialog,
            "Print image", true },
        { "HTML gallery", "explorer", By::Menu, { "Tools", "Batch Scenarios", "HTML Generator" }, 0,
            Arrives::Dialog, "HTML Generator", true },
        { "options", "explorer", By::Menu, { "Tools", "Preferences..." }, 0, Arrives::Dialog,
            "Preferences", false },
        { "wallpaper changer", "explorer", By::Menu, { "Run", "Wallpaper Changer" }, 0,
            Arrives::Window, "Wallpaper Changer", false },
        { "about", "explorer", By::Menu, { "Help", "About Glimmora..." }, 0, Arrives::Dialog,
            "About Glimmora", false },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(met.count(way.from)) << way.from << " was not reached before";
        const HWND from = met[way.from];
        if (way.selectFirst)
            ASSERT_TRUE(SelectFirstRow(from));
        std::set<HWND> before;
        for (HWND hwnd : ShownTopWindows())
            before.insert(hwnd);
        automation::ClearShownDialogs();
        switch (way.by) {
        case By::Menu:
            // As a person waits for the item to be offered (the picture loaded, the folder
            // read) before choosing it.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return automation::ChooseMenuCommand(from, MenuPathCommand(from, way.path));
                },
                kArrival))
                << "not in the menus of " << automation::WindowText(from) << " or greyed";
            break;
        case By::ToolBar:
            ASSERT_TRUE(ClickToolBarButton(from, way.command))
                << "no button " << way.command << " on the bars of "
                << automation::WindowText(from);
            break;
        case By::ContextMenu: {
            HWND list = FirstList(from);
            ASSERT_NE(list, nullptr);
            ChoosePopupPath(way.path);
            PostClick(list, RowCentre(list, 0), true);
            break;
        }
        }
        switch (way.arrives) {
        case Arrives::Window: {
            const HWND window = AwaitNewWindow(before, way.shows);
            ASSERT_NE(window, nullptr) << "no window \"" << way.shows << "\":" << ShownTitles();
            met[way.name] = window;
            break;
        }
        case Arrives::Dialog:
            EXPECT_TRUE(WaitUntil(
                [&] {
                    for (const auto& shown : automation::ShownDialogs())
                        if (shown.title.find(way.shows) != std::string::npos)
                            return true;
                    return false;
                },
                kArrival))
                << "no dialog \"" << way.shows << "\"";
            break;
        case Arrives::ItemText:
            EXPECT_TRUE(
                WaitUntil([&] { return ShownItemText(from, way.command) == way.shows; }, kArrival))
                << ShownItemText(from, way.command);
            break;
        }
    }

    // Every window kind met on the way is its own kind's window (no stand-in), with its menu
    // bar, and every item the bar shows reaches a handler; a window with rows has its first
    // row selected, the image window its picture in the editor.
    const char* kinds[] = { "explorer", "folder", "album", "album manager", "parking", "search",
        "data", "image", "wallpaper changer" };
    const bool listGreyed = std::getenv("GLIMMORA_LIST_DISABLED") != nullptr;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(met.count(kind));
        const HWND list = FirstList(met[kind]);
        if (Rows(list) > 0 && SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0)
            EXPECT_TRUE(SelectFirstRow(met[kind]));
        const FrameLook look = LookAtFrame(met[kind]);
        EXPECT_NE(look.frameClass, "") << "the frame of no kind";
        EXPECT_NE(look.frameClass, "CKindFrame") << "a stand-in opened";
        EXPECT_GT(look.bar.size(), 2u) << "no menu bar";
        EXPECT_GT(look.items.size(), 10u);
        for (const MenuItemLook& item : look.items) {
            EXPECT_TRUE(item.handled) << item.path << " (" << item.id << ") has no handler";
            if (listGreyed && !item.enabled)
                std::printf("%s (%s): %s (%u) greyed\n", kind, look.frameClass.c_str(),
                    item.path.c_str(), item.id);
        }
    }
}
