// tests/mosaic/frame_keys_test.cpp
//
// The thumbnail windows' keys: the accelerators read off the menus' key texts (every key a
// menu shows is in its window's table, for that item's command, and no key stands for two
// commands), and in a real folder window a key pressed on the frame reaching its command,
// except while a row's label is being edited.
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_menus.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

struct ShownKey {
    std::string text;
    UINT command;
};

// Every command item of the menu and its popups, with its text.
void CollectItems(HMENU menu, std::vector<ShownKey>* out)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            CollectItems(sub, out);
            continue;
        }
        char text[160] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
            out->push_back({ text, id });
    }
}

bool SameKeys(const ACCEL& a, const ACCEL& b)
{
    return a.fVirt == b.fVirt && a.key == b.key;
}

TEST(FrameKeys, MenuTextsReadAsKeys)
{
    struct Case {
        const char* text;
        BOOL read;
        BYTE fVirt;
        WORD key;
    };
    const Case cases[] = {
        { "&Image...\tCtrl+P", TRUE, FVIRTKEY | FCONTROL, 'P' },
        { "F&ind Previous\tShift+F4", TRUE, FVIRTKEY | FSHIFT, VK_F4 },
        { "&Delete\tDel", TRUE, FVIRTKEY, VK_DELETE },
        { "&Next Image\tSpace", TRUE, FVIRTKEY, VK_SPACE },
        { "Last\tF12", TRUE, FVIRTKEY, VK_F12 },
        { "Both\tCtrl+Shift+Z", TRUE, FVIRTKEY | FCONTROL | FSHIFT, 'Z' },
        { "Zoom &In\t+", TRUE, FVIRTKEY, VK_ADD },
        { "Rotate 90\xC2\xB0 Left\tCtrl+L", TRUE, FVIRTKEY | FCONTROL, 'L' },
        { "No keys", FALSE, 0, 0 },
        { "Empty\t", FALSE, 0, 0 },
        { "Modifier only\tCtrl+", FALSE, 0, 0 },
        { "Twice\tCtrl+Ctrl+A", FALSE, 0, 0 },
        { "No such key\tF13", FALSE, 0, 0 },
        { "No such key\tF0", FALSE, 0, 0 },
        { "Lower case\tCtrl+p", FALSE, 0, 0 },
        { "Unknown\tBogus", FALSE, 0, 0 },
    };
    for (const Case& c : cases) {
        ACCEL accel { 0xEE, 0xEEEE, 0xEEEE };
        EXPECT_EQ(MenuTextAccelerator(c.text, 1234, &accel), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(accel.fVirt, c.fVirt) << c.text;
            EXPECT_EQ(accel.key, c.key) << c.text;
            EXPECT_EQ(accel.cmd, 1234) << c.text;
        } else {
            EXPECT_EQ(accel.key, 0xEEEE) << "left alone: " << c.text;
        }
    }
    ACCEL accel {};
    EXPECT_FALSE(MenuTextAccelerator(nullptr, 1, &accel));
    EXPECT_FALSE(MenuTextAccelerator("x\tCtrl+A", 1, nullptr));
    EXPECT_FALSE(MenuTextAccelerator("x\tCtrl+A", 0x10000, &accel)) << "no command id past a WORD";
}

TEST(FrameKeys, EachThumbnailWindowsTableHoldsTheKeysItsMenuShows)
{
    static int moduleTag;
    const auto module = reinterpret_cast<HINSTANCE>(&moduleTag);
    ASSERT_TRUE(RegisterMosaicMenus(module));
    for (UINT id : { IDR_MOSAIC_MENU, IDR_ALBUM_MENU, IDR_PARKING_MENU }) {
        HMENU menu = LoadMenu(module, MAKEINTRESOURCE(id));
        ASSERT_NE(menu, nullptr) << id;
        std::vector<ShownKey> items;
        CollectItems(menu, &items);
        HACCEL table = LoadAccelerators(module, MAKEINTRESOURCE(id));
        ASSERT_NE(table, nullptr) << id;
        std::vector<ACCEL> entries(static_cast<size_t>(CopyAcceleratorTable(table, nullptr, 0)));
        CopyAcceleratorTable(table, entries.data(), static_cast<int>(entries.size()));

        size_t shown = 0;
        for (const ShownKey& item : items) {
            if (item.text.find('\t') == std::string::npos)
                continue;
            ++shown;
            ACCEL expected {};
            ASSERT_TRUE(MenuTextAccelerator(item.text.c_str(), item.command, &expected))
                << "a key text the table cannot hold: " << item.text;
            bool found = false;
            for (const ACCEL& entry : entries)
                found = found || (SameKeys(entry, expected) && entry.cmd == expected.cmd);
            EXPECT_TRUE(found) << id << ": " << item.text;
        }
        EXPECT_GT(shown, 0u) << id;
        EXPECT_EQ(entries.size(), shown) << id << ": only the keys a menu shows";
        for (size_t i = 0; i < entries.size(); ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
                EXPECT_FALSE(SameKeys(entries[i], entries[j]))
                    << id << ": one key for commands " << entries[i].cmd << " and "
                    << entries[j].cmd;
        DestroyMenu(menu);
    }
}

void SelectOnly(HWND grid, int row)
{
    LVITEM none {};
    none.stateMask = LVIS_SELECTED;
    SendMessage(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    LVITEM one {};
    one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    one.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&one));
}

TEST(FrameKeys, AKeyPressedOnTheFolderWindowReachesItsCommandExceptDuringALabelEdit)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Keys");
    MakePhotoFolder(folder, 3);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND thumbnails = FirstPane(frame);
    ASSERT_TRUE(
        app.PumpUntil([&] { return SendMessage(thumbnails, LVM_GETITEMCOUNT, 0, 0) == 3; }));

    // F2 means nothing to the grid itself: only the frame's table makes it Rename, which the
    // thumbnails ask for in the "Rename file" dialog.
    SelectOnly(thumbnails, 1);
    std::atomic<bool> asked { false };
    automation::PushDialogResponder([&](HWND dialog) {
        asked = automation::WindowText(dialog) == "Rename file";
        ::EndDialog(dialog, IDCANCEL);
    });
    ASSERT_TRUE(automation::PressKeys(frame, 0, VK_F2));
    ASSERT_TRUE(app.PumpUntil([&] { return asked.load(); })) << "F2 reached Rename";

    // The file list renames in place: its label edit takes the keys.
    SendMessage(frame, WM_COMMAND, ID_STYLE_LAST, 0);
    const HWND grid = FirstPane(frame);
    ASSERT_TRUE(app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 3; }));
    const auto editControl
        = [&] { return reinterpret_cast<HWND>(SendMessage(grid, LVM_GETEDITCONTROL, 0, 0)); };
    const auto selectedCount = [&] { return SendMessage(grid, LVM_GETSELECTEDCOUNT, 0, 0); };
    SelectOnly(grid, 1);
    ASSERT_EQ(editControl(), nullptr);
    ASSERT_TRUE(automation::PressKeys(frame, 0, VK_F2));
    ASSERT_TRUE(app.PumpUntil([&] { return editControl() != nullptr; })) << "F2 reached Rename";

    // While the label is edited the keys belong to the edit: Ctrl+A there selects its text,
    // not every row. The keys are posted: once Escape has closed the edit, Ctrl+A before it
    // has been handled too.
    ASSERT_TRUE(automation::PressKeys(editControl(), MOD_CONTROL, 'A'));
    ASSERT_TRUE(automation::PressKeys(editControl(), 0, VK_ESCAPE));
    ASSERT_TRUE(app.PumpUntil([&] { return editControl() == nullptr; }));
    EXPECT_EQ(selectedCount(), 1) << "the frame's table is aside during the edit";

    // The edit over, the frame has its keys back: F2 renames again, and Ctrl+A selects all.
    ASSERT_TRUE(automation::PressKeys(frame, 0, VK_F2));
    EXPECT_TRUE(app.PumpUntil([&] { return editControl() != nullptr; })) << "the table came back";
    if (HWND edit = editControl())
        automation::PressKeys(edit, 0, VK_ESCAPE);
    ASSERT_TRUE(app.PumpUntil([&] { return editControl() == nullptr; }));
    ASSERT_TRUE(automation::PressKeys(frame, MOD_CONTROL, 'A'));
    EXPECT_TRUE(app.PumpUntil([&] { return selectedCount() == 3; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
