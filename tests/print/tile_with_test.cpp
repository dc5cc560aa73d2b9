// tests/print/tile_with_test.cpp
//
// "Tile with the window": the windows the dialog lists (hidden, empty, untitled ones, the
// owner and the desktop's "Program manager" left out), the icons it shows them with, OK only
// while one is chosen; and a thumbnail window's "Tile With..." docking the window on the side
// chosen and giving the chosen window the rest of the work area.
#include "album/mosaic_frame.h"
#include "core/frame/ui_threads.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "print/print_services.h"
#include "print/tile_with_dialog.h"
#include "resources/corvan/print_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

const char* const kPlainClass = "TileTestPlain";
const char* const kIconClass = "TileTestWithClassIcon";

HICON SolidIcon(COLORREF colour)
{
    const DWORD argb
        = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    return glimmora::user::CreateIconFromPixels(16, 16, std::vector<DWORD>(16 * 16, argb));
}

// The two window classes of the tests: one with a small icon of its own, one without.
void RegisterClasses()
{
    static HICON classIcon = SolidIcon(RGB(0, 0, 200));
    for (const char* name : { kPlainClass, kIconClass }) {
        WNDCLASSEX wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = name;
        wc.hIconSm = name == kIconClass ? classIcon : nullptr;
        RegisterClassEx(&wc);
    }
}

HWND MakeWindow(const char* cls, const char* title, int width, int height, bool visible)
{
    return CreateWindowEx(0, cls, title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 40, 40,
        width, height, nullptr, nullptr, nullptr, nullptr);
}

struct Listed {
    std::string title;
    int image = -1;
    HWND window = nullptr;
};

std::vector<Listed> ListedWindows(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_TILE_WINDOWS);
    std::vector<Listed> out;
    const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[512] = {};
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        out.push_back({ text, item.iImage, reinterpret_cast<HWND>(item.lParam) });
    }
    return out;
}

// Selects the listed window of that title as a click would.
bool SelectListed(HWND dialog, const std::string& title)
{
    const std::vector<Listed> listed = ListedWindows(dialog);
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i].title == title) {
            LVITEM state {};
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessage(GetDlgItem(dialog, IDC_TILE_WINDOWS), LVM_SETITEMSTATE, i,
                reinterpret_cast<LPARAM>(&state));
            return true;
        }
    return false;
}

void Press(HWND dialog, int id)
{
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A radio button clicked: the others of its group go off.
void Tick(HWND dialog, int id)
{
    SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

TEST(TileWithDialog, ListsTheShownTitledWindowsWithTheirIconsAndReturnsThePickedOne)
{
    RegisterClasses();
    enum Icon { kNone, kOwn, kOfClass };
    struct Case {
        const char* title;
        bool visible;
        int width;
        int height;
        Icon icon;
        bool listed;
    };
    const Case kCases[] = {
        { "Notes", true, 300, 200, kOwn, true },
        { "Mail", true, 300, 200, kOfClass, true },
        { "Terminal", true, 300, 200, kNone, true },
        { "Hidden", false, 300, 200, kOwn, false },
        { "No width", true, 0, 200, kNone, false },
        { "No height", true, 300, 0, kNone, false },
        { "", true, 300, 200, kNone, false },
        { "PROGRAM manager", true, 300, 200, kNone, false },
    };
    HICON ownIcon = SolidIcon(RGB(200, 0, 0));
    std::map<std::string, HWND> made;
    std::vector<HWND> windows;
    for (const Case& c : kCases) {
        HWND w = MakeWindow(
            c.icon == kOfClass ? kIconClass : kPlainClass, c.title, c.width, c.height, c.visible);
        ASSERT_NE(w, nullptr) << c.title;
        if (c.icon == kOwn)
            SendMessage(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ownIcon));
        made[c.title] = w;
        windows.push_back(w);
    }
    HWND ownerWindow = MakeWindow(kPlainClass, "Thumbnails", 400, 300, true);
    windows.push_back(ownerWindow);
    CWnd owner;
    owner.Attach(ownerWindow);

    std::vector<Listed> listed;
    bool okAtFirst = true, okWhenChosen = false;
    int images = -1;
    automation::PushDialogResponder([&](HWND dialog) {
        listed = ListedWindows(dialog);
        HIMAGELIST small = reinterpret_cast<HIMAGELIST>(
            SendMessage(GetDlgItem(dialog, IDC_TILE_WINDOWS), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        images = ImageList_GetImageCount(small);
        okAtFirst = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(SelectListed(dialog, "Mail"));
        okWhenChosen = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        Tick(dialog, IDC_TILE_BOTTOM);
        Press(dialog, IDOK);
    });
    CTileWithDlg dialog(&owner);
    EXPECT_EQ(dialog.DoModal(), IDOK);

    std::map<std::string, Listed> byTitle;
    for (const Listed& l : listed)
        byTitle[l.title] = l;
    for (const Case& c : kCases)
        EXPECT_EQ(byTitle.count(c.title) == 1, c.listed) << "\"" << c.title << "\"";
    EXPECT_EQ(byTitle.count("Thumbnails"), 0u) << "the owner is not listed";
    EXPECT_EQ(byTitle["Mail"].window, made["Mail"]);
    // Each icon found is one image more; a window without one shows the first.
    EXPECT_EQ(images, 2);
    EXPECT_NE(byTitle["Notes"].image, byTitle["Mail"].image);
    EXPECT_EQ(byTitle["Terminal"].image, 0);
    // The list is the enumeration backwards.
    std::vector<HWND> enumerated;
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&enumerated));
    std::vector<HWND> expected;
    for (auto it = enumerated.rbegin(); it != enumerated.rend(); ++it)
        for (const Listed& l : listed)
            if (l.window == *it)
                expected.push_back(*it);
    std::vector<HWND> shown;
    for (const Listed& l : listed)
        shown.push_back(l.window);
    EXPECT_EQ(shown, expected);

    EXPECT_FALSE(okAtFirst);
    EXPECT_TRUE(okWhenChosen);
    EXPECT_EQ(dialog.m_picked, made["Mail"]);
    EXPECT_EQ(dialog.m_side, 3);

    owner.Detach();
    for (HWND w : windows)
        DestroyWindow(w);
    DestroyIcon(ownIcon);
}

TEST(TileWithDialog, CancelPicksNothing)
{
    RegisterClasses();
    HWND other = MakeWindow(kPlainClass, "Editor", 300, 200, true);
    automation::PushDialogResponder([](HWND dialog) {
        SelectListed(dialog, "Editor");
        Press(dialog, IDCANCEL);
    });
    HWND picked = nullptr;
    DWORD side = 7;
    EXPECT_FALSE(ChooseTileWithWindow(nullptr, &picked, &side));
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(side, 7u);
    DestroyWindow(other);
}

TEST(TileWithDialog, TheThumbnailWindowDocksAtTheBottomAndTheOtherTakesTheRest)
{
    using namespace glimmora::test;
    LoadPrintSettings(); // what the main library's start runs: the frames get the dialog
    RegisterMosaicWindowKinds();
    RegisterClasses();
    LoadImageFileSettings();
    const std::string folder = HomePath("Tiled");
    CreateDirectory(folder.c_str(), nullptr);
    for (int i = 0; i < 2; ++i)
        glimmora::display::Surface(64, 48, 0x3070A0u + 0x200000u * i)
            .SavePng(folder + "/photo" + std::to_string(i) + ".png");
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    HWND notes = MakeWindow(kPlainClass, "Notes beside", 400, 300, true);

    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];

    bool frameListed = true;
    automation::PushDialogResponder([&](HWND dialog) {
        frameListed = false;
        for (const Listed& l : ListedWindows(dialog))
            frameListed |= l.window == frame;
        EXPECT_TRUE(SelectListed(dialog, "Notes beside"));
        Tick(dialog, IDC_TILE_BOTTOM);
        Press(dialog, IDOK);
    });
    SendMessage(frame, WM_COMMAND, ID_TILE_WITH, 0);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_FALSE(frameListed);

    RECT docked {}, rest {};
    GetWindowRect(frame, &docked);
    GetWindowRect(notes, &rest);
    EXPECT_EQ(docked.left, work.left);
    EXPECT_EQ(docked.right, work.right);
    EXPECT_EQ(docked.bottom, work.bottom);
    EXPECT_LT(docked.bottom - docked.top, (work.bottom - work.top) / 2);
    EXPECT_EQ(rest.left, work.left);
    EXPECT_EQ(rest.top, work.top);
    EXPECT_EQ(rest.right, work.right);
    EXPECT_EQ(rest.bottom, work.bottom - (docked.bottom - docked.top));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    DestroyWindow(notes);
    UnloadImageFileSettings();
}

} // namespace
