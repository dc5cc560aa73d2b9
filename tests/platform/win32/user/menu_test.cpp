// tests/platform/win32/user/menu_test.cpp
//
// Menus: building and querying items by command and position, item information, menu
// tables of modules, window menu bars and their lifetime, pop-up menus answered by an
// automation responder, and choosing a menu-bar command through automation.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The ids run from 100 to 106, and 999 is used below as one that no item has. Small and Large must
// stay next to each other, as they form the range of the radio check.
enum : UINT {
    kMenuOpen = 100,
    kMenuSave,
    kMenuClose,
    kMenuRecent1,
    kRecent2,
    kMenuSmall,
    kMenuLarge
};

// File: Open, Save (grayed), separator, Recent > (one, two), Close.
HMENU MenuMakeBar(HMENU* file = nullptr, HMENU* recent = nullptr)
{
    // The caller owns the bar and must destroy it or give it to a window. The two optional out
    // handles are for looking only: those menus belong to the bar.
    HMENU bar = CreateMenu();
    HMENU f = CreatePopupMenu();
    HMENU r = CreatePopupMenu();
    AppendMenu(r, MF_STRING, kMenuRecent1, "1 lake.kda");
    AppendMenu(r, MF_STRING, kRecent2, "2 garden.kda");
    AppendMenu(f, MF_STRING, kMenuOpen, "&Open...");
    AppendMenu(f, MF_STRING | MF_GRAYED, kMenuSave, "&Save");
    AppendMenu(f, MF_SEPARATOR, 0, nullptr);
    AppendMenu(f, MF_POPUP, reinterpret_cast<UINT_PTR>(r), "&Recent");
    AppendMenu(f, MF_STRING, kMenuClose, "&Close");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(f), "&File");
    if (file)
        *file = f;
    if (recent)
        *recent = r;
    return bar;
}

// One menu is changed step by step, so each check depends on the edits before it and the order
// cannot be altered freely.
TEST(Menu, ItemsAreFoundByCommandAnywhereAndByPositionInTheirMenu)
{
    HMENU file = nullptr;
    HMENU recent = nullptr;
    HMENU bar = MenuMakeBar(&file, &recent);
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetSubMenu(file, 3), recent);
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(kMenuOpen));
    EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(-1)) << "a sub-menu has no command";
    EXPECT_EQ(GetMenuItemID(file, 9), static_cast<UINT>(-1));
    // Lookup by command starts at the bar and goes down into its pop-ups; lookup by position sees
    // only the menu it is given.
    EXPECT_EQ(GetMenuState(bar, kMenuSave, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // A pop-up's state has its item count in the high byte: two items give 0x200, and MF_POPUP
    // makes it 0x210.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (2 << 8)));
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    char text[32];
    // The result is the length without the closing null.
    EXPECT_EQ(GetMenuString(bar, kRecent2, text, sizeof text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(text, "2 garden.kda");

    // The return value is the state before the call, so enabling a grayed item gives MF_GRAYED and
    // graying it again gives MF_ENABLED. An id that is not found gives -1.
    EXPECT_EQ(EnableMenuItem(bar, kMenuSave, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, kMenuSave, MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(bar, kMenuOpen, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, kMenuOpen, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));

    // Insert before a command, modify, and take items out.
    EXPECT_TRUE(InsertMenu(bar, kMenuClose, MF_BYCOMMAND | MF_STRING, kMenuSmall, "Small"));
    // Position 4 was Close; the new item takes its place and moves Close to 5.
    EXPECT_EQ(GetMenuItemID(file, 4), static_cast<UINT>(kMenuSmall));
    EXPECT_TRUE(ModifyMenu(bar, kMenuSmall, MF_BYCOMMAND | MF_STRING, kMenuLarge, "Large"));
    EXPECT_EQ(GetMenuItemID(file, 4), static_cast<UINT>(kMenuLarge));
    // The change above also replaced the id, so nothing answers to Small any more.
    EXPECT_FALSE(ModifyMenu(bar, kMenuSmall, MF_BYCOMMAND, kMenuLarge, "x"));
    // By position, because a sub-menu item has no command to find it by.
    EXPECT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent)) << "RemoveMenu leaves the sub-menu to the caller";
    // Once detached, the sub-menu's items can no longer be reached from the bar.
    EXPECT_EQ(GetMenuState(bar, kMenuRecent1, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(InsertMenu(
        file, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    EXPECT_TRUE(DeleteMenu(file, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent)) << "DeleteMenu destroys it";
    // A destroyed menu's handle is refused as a sub-menu.
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "gone"));

    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)) << "sub-menus go with their menu";
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST(Menu, ItemInformationRadioChecksAndDefaults)
{
    HMENU menu = CreatePopupMenu();
    MENUITEMINFO info {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
    info.wID = kMenuSmall;
    // The field is not const because the same structure is also used for reading; inserting only
    // reads the text.
    info.dwTypeData = const_cast<char*>("Small");
    info.fState = MFS_CHECKED;
    info.dwItemData = 77;
    ASSERT_TRUE(InsertMenuItem(menu, 0, TRUE, &info));
    AppendMenu(menu, MF_STRING, kMenuLarge, "Large");
    MENUITEMINFO read {};
    read.cbSize = sizeof read;
    // Room for two characters and the null, so "Small" has to be cut.
    char text[3];
    read.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
    read.dwTypeData = text;
    // Goes in as the size of the buffer and comes back as the full length of the text, 5, which
    // tells a caller how much room it needs.
    read.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfo(menu, kMenuSmall, FALSE, &read));
    EXPECT_EQ(read.wID, static_cast<UINT>(kMenuSmall));
    EXPECT_EQ(read.fState, static_cast<UINT>(MFS_CHECKED));
    EXPECT_EQ(read.dwItemData, 77u);
    EXPECT_STREQ(text, "Sm") << "cut to the buffer";
    EXPECT_EQ(read.cch, 5u) << "the whole length";
    read.cbSize = 3;
    EXPECT_FALSE(GetMenuItemInfo(menu, kMenuSmall, FALSE, &read)) << "a wrong record size";

    // Checks Large and clears the rest of the range, including the check that Small was inserted
    // with.
    EXPECT_TRUE(CheckMenuRadioItem(menu, kMenuSmall, kMenuLarge, kMenuLarge, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(menu, kMenuSmall, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(
        GetMenuState(menu, kMenuLarge, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_TRUE(SetMenuDefaultItem(menu, kMenuLarge, FALSE));
    // The second argument picks the form of the answer: FALSE gives the id, TRUE the position,
    // here 1.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(kMenuLarge));
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 1u);
    DestroyMenu(menu);
}

TEST(Menu, TablesOfModulesLoadAsFreshMenus)
{
    using glimmora::user::MenuTemplateItem;
    // A flat list that nests by flags: MF_POPUP starts a level filled by the entries after it, and
    // MF_END marks the last entry of its level. So "1" ends Recent, Close ends File, and View,
    // itself the last entry of the bar, is followed by its only item.
    const MenuTemplateItem kTable[] = {
        { MF_POPUP, 0, "&File" },
        { MF_STRING, kMenuOpen, "&Open" },
        { MF_POPUP, 0, "&Recent" },
        { MF_END, kMenuRecent1, "1" },
        { MF_SEPARATOR, 0, nullptr },
        { MF_END, kMenuClose, "&Close" },
        { MF_POPUP | MF_END, 0, "&View" },
        { MF_END | MF_CHECKED, kMenuSmall, "&Small" },
    };
    // File's level has no entry with MF_END, so the table runs out while the pop-up is still open.
    const MenuTemplateItem kBroken[]
        = { { MF_POPUP, 0, "&File" }, { MF_STRING, kMenuOpen, "&Open" } };
    const glimmora::user::MenuResource rows[]
        = { { 200, kTable, std::size(kTable) }, { 201, kBroken, std::size(kBroken) } };
    // Serves here only as the key under which the tables are registered and loaded; nothing reads
    // through it.
    auto module = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x6000));
    ASSERT_TRUE(glimmora::user::RegisterMenuResources(module, rows, 2));
    HMENU bar = LoadMenu(module, MAKEINTRESOURCE(200));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    // Open, Recent, the separator and Close: the entry inside Recent is not counted.
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(file, 1)), 1);
    EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(kMenuClose));
    // MF_END belongs to the table and does not show up in the state of the loaded item.
    EXPECT_EQ(GetMenuState(bar, kMenuSmall, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    HMENU second = LoadMenu(module, MAKEINTRESOURCE(200));
    EXPECT_NE(second, bar) << "each load is a menu of its own";
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(201)), nullptr) << "a pop-up never ended";
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(202)), nullptr);
    // Neither loaded menu was given to a window, so the test has to destroy both.
    DestroyMenu(bar);
    DestroyMenu(second);
}

TEST(Menu, WindowsKeepTheirMenuBarAndTakeItWithThem)
{
    HMENU bar = MenuMakeBar();
    RegisterTestClass("MenuFrame");
    // For a top-level window this argument is the menu bar, and the window owns it from here on.
    HWND frame = CreateWindowEx(0, "MenuFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
        nullptr, bar, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetMenu(frame), bar);
    // The same argument is the control id for a child window, which is why GetMenu has no menu to
    // give.
    HWND child = CreateWindowEx(0, "MenuFrame", "", WS_CHILD, 0, 0, 10, 10, frame,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr, nullptr);
    EXPECT_EQ(GetMenu(child), nullptr) << "a child's hMenu is its id";
    EXPECT_FALSE(SetMenu(child, bar));
    EXPECT_TRUE(DrawMenuBar(frame));
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar));

    HMENU kept = MenuMakeBar();
    HWND other = CreateWindowEx(0, "MenuFrame", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
        nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SetMenu(other, kept));
    // Detaching hands the bar back to the caller, who then has to destroy it.
    EXPECT_TRUE(SetMenu(other, nullptr));
    DestroyWindow(other);
    EXPECT_TRUE(IsMenu(kept)) << "SetMenu took it away before the window went";
    DestroyMenu(kept);
}

// The owner hears WM_INITMENUPOPUP before the responder is asked. That order is what lets the
// first choice succeed, since Save is grayed until the handler enables it.
TEST(Menu, PopupMenusAskTheOwnerToUpdateThenTheResponderToChoose)
{
    TestWindow behaviour;
    HWND owner = CreateTestWindow("MenuOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
        100, nullptr, 0, &behaviour);
    HMENU file = nullptr;
    HMENU bar = MenuMakeBar(&file);
    // The owner enables Save when asked, as a command-update handler would.
    behaviour.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP)
            EnableMenuItem(reinterpret_cast<HMENU>(wParam), kMenuSave, MF_ENABLED);
        return std::nullopt;
    };
    // Each pushed responder answers one menu; the later call that finds none left returns 0.
    automation::PushMenuResponder([&](HMENU menu) {
        EXPECT_EQ(menu, file);
        return static_cast<UINT>(kMenuSave);
    });
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 10, 0, owner, nullptr),
        static_cast<BOOL>(kMenuSave));
    auto order
        = MessageLog::Get().Only({ WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP }, owner);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1].message, WM_INITMENUPOPUP);

    // Without TPM_RETURNCMD the choice comes as WM_COMMAND; a grayed item cannot be chosen.
    MessageLog::Get().Clear();
    automation::PushMenuResponder([](HMENU) { return static_cast<UINT>(kRecent2); });
    // The result only says that the menu was shown. The command may still be in the queue, so it
    // is read before the log is checked.
    EXPECT_TRUE(TrackPopupMenu(file, 0, 10, 10, 0, owner, nullptr));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto commands = MessageLog::Get().Only({ WM_COMMAND }, owner);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), static_cast<WORD>(kRecent2));
    // With the handler still in place, opening the menu would enable Save again and undo the
    // graying on the next line.
    behaviour.handler = nullptr;
    EnableMenuItem(file, kMenuSave, MF_GRAYED);
    automation::PushMenuResponder([](HMENU) { return static_cast<UINT>(kMenuSave); });
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0) << "nobody answers";
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, owner, nullptr));

    // A menu-bar command chosen through automation.
    SetMenu(owner, bar);
    MessageLog::Get().Clear();
    EXPECT_TRUE(automation::ChooseMenuCommand(owner, kMenuRecent1));
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto seen = MessageLog::Get().Only({ WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND }, owner);
    // The chosen item lies in Recent, inside File, yet exactly one WM_INITMENUPOPUP is expected
    // before the command.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_INITMENU);
    EXPECT_EQ(seen[1].message, WM_INITMENUPOPUP);
    // A high word of 0 marks the command as coming from a menu.
    EXPECT_EQ(seen[2].wParam, MAKEWPARAM(kMenuRecent1, 0));
    EXPECT_FALSE(automation::ChooseMenuCommand(owner, kMenuSave)) << "grayed";
    EXPECT_FALSE(automation::ChooseMenuCommand(owner, 999));
    DestroyWindow(owner);
}

} // namespace
