// tests/platform/win32/user/accelerator_test.cpp
//
// Accelerator tables: made from arrays and from a module's resources, copied, destroyed,
// and TranslateAccelerator matching virtual keys with their modifiers and characters, in a
// message loop fed through automation.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Drives accelerator tables through their life: built from an array or loaded from a module's
// resources, matched against key messages, copied and destroyed. The first test presses keys
// through automation, runs its own message loop and reads the resulting WM_COMMAND from the shared
// MessageLog, which has to be cleared before each check so that earlier commands are not counted.
// The second registers a resource table and follows its handle.
enum : WORD { kOpen = 100, kSave, kSaveAs, kHelp, kPlus };

// The order matters below: the copy test expects kSave in the second place, and the resource test
// uses just the first two entries.
const ACCEL kTable[] = {
    { FVIRTKEY | FCONTROL, 'O', kOpen }, { FVIRTKEY | FCONTROL, 'S', kSave },
    { FVIRTKEY | FCONTROL | FSHIFT, 'S', kSaveAs }, { FVIRTKEY, VK_F1, kHelp },
    { 0, '+', kPlus }, // a character, as typed
};

TEST(Accelerator, KeysWithTheirModifiersBecomeCommands)
{
    TestWindow behaviour;
    HWND frame = CreateTestWindow("AccelFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
        200, 100, nullptr, 0, &behaviour);
    HACCEL table = CreateAcceleratorTable(kTable, static_cast<int>(std::size(kTable)));
    ASSERT_NE(table, nullptr);
    SetFocus(frame);
    struct Step {
        UINT modifiers;
        UINT key;
        int command; // 0: none
    };
    const Step kSteps[] = {
        { MOD_CONTROL, 'O', kOpen },
        { MOD_CONTROL, 'S', kSave },
        { MOD_CONTROL | MOD_SHIFT, 'S', kSaveAs },
        { 0, VK_F1, kHelp },
        { MOD_SHIFT, VK_F1, 0 }, // the modifiers must match exactly
        { 0, 'S', 0 },
        { MOD_ALT, 'O', 0 },
    };
    for (const Step& s : kSteps) {
        // The log and the message queue both start empty for each step, as the loop below runs
        // until PeekMessage finds nothing more.
        MessageLog::Get().Clear();
        automation::PressKeys(frame, s.modifiers, s.key);
        MSG msg;
        int translated = 0;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAccelerator(frame, table, &msg)) {
                ++translated;
                // A translated message must go no further, or the window would receive the key as
                // well as the command.
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        auto commands = MessageLog::Get().Only({ WM_COMMAND }, frame);
        if (s.command) {
            ASSERT_EQ(commands.size(), 1u) << s.key;
            // The 1 in the high word marks a command that came from an accelerator. For kSave,
            // 101, the value is 0x10065.
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(s.command, 1));
            EXPECT_EQ(translated, 1);
        } else {
            EXPECT_TRUE(commands.empty()) << s.key;
        }
    }
    // A character entry matches the typed character.
    MSG plus { frame, WM_CHAR, '+', 0, 0, {} };
    MessageLog::Get().Clear();
    EXPECT_TRUE(TranslateAccelerator(frame, table, &plus));
    EXPECT_EQ(MessageLog::Get().Only({ WM_COMMAND }, frame).at(0).wParam, MAKEWPARAM(kPlus, 1));
    // A disabled window gets no command, but the key is taken.
    EnableWindow(frame, FALSE);
    MessageLog::Get().Clear();
    EXPECT_TRUE(TranslateAccelerator(frame, table, &plus));
    EXPECT_TRUE(MessageLog::Get().Only({ WM_COMMAND }, frame).empty());

    ACCEL copy[8] {};
    // Without a buffer the call returns the number of entries, 5. With one it copies at most the
    // count given, 2 of 5 on the next line.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 5);
    EXPECT_EQ(CopyAcceleratorTable(table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, kSave);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    // The window is still disabled, but that alone gave TRUE above, so the FALSE here comes from
    // the destroyed table.
    EXPECT_FALSE(TranslateAccelerator(frame, table, &plus)) << "a destroyed table matches nothing";
    EXPECT_EQ(CreateAcceleratorTable(nullptr, 3), nullptr);
    EXPECT_EQ(CreateAcceleratorTable(kTable, 0), nullptr);
    DestroyWindow(frame);
}

TEST(Accelerator, ResourceTablesLoadByModuleAndId)
{
    const glimmora::user::AcceleratorResource rows[] = { { 128, kTable, 2 } };
    // The module handle is just a made-up number that serves as a key for the registered tables.
    auto module = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x7000));
    ASSERT_TRUE(glimmora::user::RegisterAcceleratorResources(module, rows, 1));
    HACCEL first = LoadAccelerators(module, MAKEINTRESOURCE(128));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadAccelerators(module, MAKEINTRESOURCE(128)), first) << "one table per resource";
    // A null module finds the table too, while an unknown number or a name below gives null.
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(128)), first);
    EXPECT_EQ(CopyAcceleratorTable(first, nullptr, 0), 2);
    EXPECT_EQ(LoadAccelerators(module, MAKEINTRESOURCE(129)), nullptr);
    EXPECT_EQ(LoadAccelerators(module, "NAMED"), nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(first));
    // The handle from before is valid again or still, unlike a table made from an array, where a
    // second destroy fails.
    EXPECT_EQ(LoadAccelerators(module, MAKEINTRESOURCE(128)), first)
        << "a resource outlives Destroy";
}

} // namespace
