// tests/mosaic/frame_menus_test.cpp
//
// The thumbnail windows' menu bars as the product opens them: each kind's menus with the
// "&Run" menu before the help menu, items enabled by whoever answers them (the views, the
// document, the frame) and greyed where nothing does, the popups filled as they open, a
// command chosen through the keyboard reaching its view, the panes made from the document's
// layout code, Customize rebuilding them; and the windows with a menu open saved as pictures.
#include "album/album_frame.h"
#include "album/mosaic_document.h"
#include "core/frame/base_frame.h"
#include "core/frame/frame_hooks.h"
#include "core/frame/ui_threads.h"
#include "mosaic/customize_dialog.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

std::string ItemText(HMENU menu, int position)
{
    char text[128] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

std::vector<std::string> BarTexts(HWND frame)
{
    std::vector<std::string> out;
    HMENU bar = GetMenu(frame);
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
        out.push_back(ItemText(bar, i));
    return out;
}

// The popup reached from the bar by item texts, each opened as a click would open it (the
// frame fills and updates it); null when a text is not there.
HMENU FrameMenusOpenPopup(HWND frame, const std::vector<std::string>& path)
{
    HMENU menu = GetMenu(frame);
    for (const std::string& text : path) {
        HMENU next = nullptr;
        int index = -1;
        for (int i = 0; menu && i < GetMenuItemCount(menu) && !next; ++i)
            if (ItemText(menu, i) == text) {
                next = GetSubMenu(menu, i);
                index = i;
            }
        if (!next)
            return nullptr;
        SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(next), MAKELPARAM(index, 0));
        menu = next;
    }
    return menu;
}

int PositionOf(HMENU popup, UINT id)
{
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == id)
            return i;
    return -1;
}

// Whether the item of the command is greyed; -1 when the popup does not have it.
int Grayed(HMENU popup, UINT id)
{
    const int at = PositionOf(popup, id);
    if (at < 0)
        return -1;
    return (GetMenuState(popup, static_cast<UINT>(at), MF_BYPOSITION) & MF_GRAYED) ? 1 : 0;
}

// Whether the windows are to be looked at: GLIMMORA_KEEP_FRAME_MENU_PNG names a folder.
bool LookingAtMenus()
{
    return std::getenv("GLIMMORA_KEEP_FRAME_MENU_PNG") != nullptr;
}

// Opens the bar's menu of a mnemonic as Alt and the letter do and saves the window with the
// menu open, as a person sees it, into the folder GLIMMORA_KEEP_FRAME_MENU_PNG names.
bool SaveWithMenuOpen(MasterOnTestThread& app, HWND frame, char mnemonic, const std::string& name)
{
    struct Shot {
        std::string frame, popup;
        RECT popupRect {};
        std::atomic<bool> saved { false };
    };
    auto shot = std::make_shared<Shot>();
    shot->frame = HomePath(name + "-frame.png");
    shot->popup = HomePath(name + "-popup.png");
    // A menu that opens while the window has other messages waiting reads them instead of
    // asking the responder, and closes when they run out: then it is opened again.
    for (int attempt = 0; attempt < 10 && !shot->saved; ++attempt) {
        automation::ClearMenuResponders();
        automation::PushPopupInputResponder([frame, shot](HWND popup) {
            UpdateWindow(popup);
            GetWindowRect(popup, &shot->popupRect);
            shot->saved = automation::SaveWindowPng(frame, shot->frame)
                && automation::SaveWindowPng(popup, shot->popup);
            PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        PostMessage(frame, WM_SYSCHAR, static_cast<WPARAM>(mnemonic), 1 | (LPARAM(1) << 29));
        app.PumpUntil([&] { return shot->saved.load(); });
    }
    automation::ClearMenuResponders();
    if (!shot->saved)
        return false;
    auto picture = glimmora::display::LoadPng(shot->frame);
    auto popup = glimmora::display::LoadPng(shot->popup);
    if (!picture || !popup)
        return false;
    RECT window {};
    GetWindowRect(frame, &window);
    for (int y = 0; y < popup->Height(); ++y)
        for (int x = 0; x < popup->Width(); ++x) {
            const int px = shot->popupRect.left - window.left + x;
            const int py = shot->popupRect.top - window.top + y;
            if (px >= 0 && py >= 0 && px < picture->Width() && py < picture->Height())
                picture->SetPixel(px, py, popup->Pixel(x, y));
        }
    return picture->SavePng(
        std::string(std::getenv("GLIMMORA_KEEP_FRAME_MENU_PNG")) + "/" + name + ".png");
}

TEST(FrameMenus, TheFolderWindowsMenusEnableWhatIsAnsweredAndReachTheViews)
{
    const bool look = LookingAtMenus();
    RegisterMosaicWindowKinds();
    // The favourites' dialogs belong to the explorer's layer, which this test leaves out: an
    // earlier test of the process that loaded it leaves its hooks behind.
    InstallFrameCommandHooks(nullptr);
    ImageFiles imageFiles; // also the file types dialog of the menus
    const std::string folder = HomePath("Menus");
    MakePhotoFolder(folder, 4);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    ASSERT_TRUE(
        app.PumpUntil([&] { return SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 4; }));

    EXPECT_EQ(BarTexts(frame),
        (std::vector<std::string> {
            "&File", "&Edit", "&View", "&Data", "Fav&orites", "&Tools", "&Run", "&Help" }));
    // One pane: the grid straight in the frame, with its client edge.
    const HWND grid = FirstPane(frame);
    EXPECT_EQ(GetParent(grid), frame);
    EXPECT_TRUE(GetWindowLong(grid, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    struct Case {
        std::vector<std::string> popup;
        UINT id;
        int grayed;
    };
    const Case cases[] = {
        { { "&File" }, ID_FRAME_CLOSE_WINDOW, 0 }, // the frame's
        { { "&File" }, 33415, 1 }, // Save As: its dialog is not here
        { { "&File", "Ac&quire" }, 36443, 0 }, // one scan, from the image-file layer
        { { "&File", "Ac&quire" }, 33441, 0 }, // the scanner chooser
        { { "&File", "Ac&quire" }, 33439, 1 }, // the acquisition wizard is not here
        { { "&File", "Ac&quire" }, 37137, 1 },
        { { "&Edit" }, ID_EDIT_SELECT_ALL, 0 }, // the view's, with rows
        { { "&Edit" }, ID_EDIT_CUT, 1 },
        { { "&View" }, ID_VIEW_TOOLBARS, 0 },
        { { "&View", "Styl&e" }, ID_STYLE_LAST, 0 },
        { { "&View", "Styl&e" }, ID_STYLE_FIRST, 0 },
        { { "&View", "&Layout" }, ID_DOCK_LEFT, 0 },
        { { "&Data", "&Sort" }, ID_SORT_NAME, 0 },
        { { "&Data", "&Sort", "Select Custom O&rder" }, ID_SAVED_ORDER_NONE, 1 },
        { { "&Data", "Search &Results" }, ID_SAVED_RESULTS_NONE, 1 },
        { { "Fav&orites" }, ID_FAVORITES_ADD, 1 },
        { { "&Tools", "&Customize" }, ID_CUSTOMIZE_PANE, 0 },
        { { "&Tools" }, ID_FILE_TYPES, 0 },
        { { "&Tools" }, ID_PREFERENCES, 0 }, // the options dialog
        { { "&Run" }, ID_RUN_EXPLORER, 0 },
        { { "&Help" }, ID_APP_ABOUT_BOX, 0 },
        { { "&Help" }, ID_HELP_TOPIC, 0 },
        { { "&Help" }, ID_CHECK_FOR_UPDATE, 0 },
    };
    for (const Case& c : cases) {
        HMENU popup = FrameMenusOpenPopup(frame, c.popup);
        ASSERT_NE(popup, nullptr) << c.popup.back();
        EXPECT_EQ(Grayed(popup, c.id), c.grayed) << c.popup.back() << " " << c.id;
    }
    // The fields to sort by come from the document as the popup opens.
    HMENU fields = FrameMenusOpenPopup(frame, { "&Data", "&Sort", "Other &Field" });
    ASSERT_NE(fields, nullptr);
    EXPECT_GT(GetMenuItemCount(fields), 0);
    EXPECT_EQ(GetMenuItemID(fields, 0), static_cast<UINT>(ID_SORT_FIELD_FIRST));
    HMENU orders = FrameMenusOpenPopup(frame, { "&Data", "&Sort", "Select Custom O&rder" });
    EXPECT_EQ(GetMenuItemCount(orders), 1) << "opening twice lists the placeholder once";

    if (look) {
        EXPECT_TRUE(SaveWithMenuOpen(app, frame, 'd', "folder-data"));
        EXPECT_TRUE(SaveWithMenuOpen(app, frame, 't', "folder-tools"));
    }

    // A command chosen through the keyboard reaches the view: the grid becomes the file list.
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "View", "Style", "File List" }));
    EXPECT_TRUE(app.PumpUntil([&] {
        const HWND pane = FirstPane(frame);
        return pane && pane != grid
            && (GetWindowLong(pane, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
    }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(FrameMenus, AlbumAndParkingWindowsHaveTheirOwnMenusAndTheAlbumsPanes)
{
    const bool look = LookingAtMenus();
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string album = HomePath("Albums/Menus.kda");
    std::filesystem::create_directories(HomePath("Albums"));
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    StartParkingWindow();
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 2; }));
    app.Barrier();
    HWND albumFrame = app.Frames()[0], parkFrame = app.Frames()[1];
    if (automation::WindowText(albumFrame).find("Parking") != std::string::npos)
        std::swap(albumFrame, parkFrame);

    // The album's layout puts its grid in the first pane of nested splitters.
    const HWND grid = FirstPane(albumFrame);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(automation::WindowClassName(grid), WC_LISTVIEW);
    EXPECT_NE(GetParent(grid), albumFrame);
    EXPECT_NE(GetParent(GetParent(grid)), albumFrame);

    // Only an album keeps backups and a main item; only the parking window clears itself.
    HMENU albumFile = FrameMenusOpenPopup(albumFrame, { "&File" });
    HMENU parkFile = FrameMenusOpenPopup(parkFrame, { "&File" });
    EXPECT_EQ(Grayed(albumFile, 36641), 0); // Backup
    EXPECT_EQ(Grayed(parkFile, 36641), -1);
    EXPECT_EQ(Grayed(FrameMenusOpenPopup(parkFrame, { "&Tools" }), 37118), 0);
    EXPECT_EQ(Grayed(FrameMenusOpenPopup(albumFrame, { "&Tools" }), 37118), -1);
    for (HWND frame : { albumFrame, parkFrame }) {
        const auto texts = BarTexts(frame);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], "&Run");
        EXPECT_EQ(texts.back(), "&Help");
    }

    // Acquiring names the devices a person knows, not the other platform's interfaces
    // behind them; each item keeps its command and a letter of its own.
    struct AcquireItem {
        UINT id;
        const char* text;
    };
    const AcquireItem acquire[] = {
        { 36443, "From Sca&nner..." },
        { 33439, "From Scanner &Batch..." },
        { 33441, "&Select Scanner..." },
        { 37137, "&From Camera..." },
        { 36880, "From &Clipboard" },
    };
    HMENU acquirePopup = FrameMenusOpenPopup(albumFrame, { "&File", "Ac&quire" });
    ASSERT_NE(acquirePopup, nullptr);
    std::string letters;
    for (const AcquireItem& item : acquire) {
        const int at = PositionOf(acquirePopup, item.id);
        ASSERT_GE(at, 0) << item.text;
        const std::string text = ItemText(acquirePopup, at);
        EXPECT_EQ(text, item.text);
        const size_t amp = text.find('&');
        ASSERT_NE(amp, std::string::npos) << text;
        const char letter = static_cast<char>(std::tolower(text[amp + 1]));
        EXPECT_EQ(letters.find(letter), std::string::npos) << text << ": a letter twice";
        letters += letter;
    }
    const std::function<void(HMENU)> noForeignNames = [&](HMENU menu) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const std::string text = ItemText(menu, i);
            for (const char* word : { "TWAIN", "WIA", "DirectX" })
                EXPECT_EQ(text.find(word), std::string::npos) << text;
            if (HMENU sub = GetSubMenu(menu, i))
                noForeignNames(sub);
        }
    };
    noForeignNames(GetMenu(albumFrame));
    noForeignNames(GetMenu(parkFrame));
    if (look) {
        EXPECT_TRUE(SaveWithMenuOpen(app, albumFrame, 'f', "album-file"));
        EXPECT_TRUE(SaveWithMenuOpen(app, parkFrame, 'v', "parking-view"));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// What the test's Customize dialog does to the values it is shown.
CustomizeValues::Pane g_paneFourAsked;
INT_PTR ChangePaneFour(CWnd*, CustomizeValues& values)
{
    values.panes[2] = g_paneFourAsked; // pane bit 4
    return IDOK;
}

TEST(FrameMenus, CustomizeFromTheToolsMenuRebuildsOrExchangesThePanes)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Customize");
    MakePhotoFolder(folder, 2);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    EXPECT_EQ(
        Grayed(FrameMenusOpenPopup(frame, { "&Tools", "&Customize" }), kCommandCustomizeMosaic), 0);

    // The dialog asked for two panes: the window is split, a view in each pane.
    automation::PushDialogResponder([](HWND dialog) {
        if (auto* customize = dynamic_cast<CCustomizeDlg*>(CWnd::FromHandlePermanent(dialog)))
            customize->SetPaneCount(2);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "Tools", "Customize", "Customize..." }));
    // The window's thread rebuilds its panes meanwhile: between the old view going and the
    // splitter's coming there is no first pane at all, which is no split yet.
    ASSERT_TRUE(app.PumpUntil([&] {
        const HWND pane = FirstPane(frame);
        return pane && GetParent(pane) != frame;
    }));
    const HWND first = FirstPane(frame);
    EXPECT_EQ(automation::WindowClassName(first), WC_LISTVIEW);
    EXPECT_TRUE(app.PumpUntil([&] { return SendMessage(first, LVM_GETITEMCOUNT, 0, 0) == 2; }));

    // Same layout, another style for pane 4: only that pane's view is exchanged.
    SetCustomizeDialogHook(&ChangePaneFour);
    g_paneFourAsked.viewStyle = 3; // the file list
    // Two panes side by side: pane 4 is the splitter's second column.
    auto paneFour = [&] {
        const HWND splitter = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
        return splitter ? automation::FindWindowByControlId(splitter, AFX_IDW_PANE_FIRST + 1)
                        : nullptr;
    };
    const HWND before = paneFour();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "Tools", "Customize", "Customize..." }));
    EXPECT_TRUE(app.PumpUntil([&] {
        const HWND now = paneFour();
        return now && now != before && automation::WindowClassName(now) == WC_LISTVIEW
            && (GetWindowLong(now, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
    }));
    EXPECT_EQ(FirstPane(frame), first) << "pane 1 keeps its view";
    SetCustomizeDialogHook(&RunCustomizeDialog);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
