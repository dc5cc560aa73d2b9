// tests/platform/win32/user/automation_test.cpp
//
// Automation: finding windows, reading their state, posted clicks and typing, selection,
// hot keys pressed through the display, and the modal-dialog hook.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <thread>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Drives windows made by the test through the automation functions and checks the outcome in the
// message log and in the functions' own results. Clicks and typing are posted, so a test calls
// one, lets Drain run the thread's queue, and only then reads the log. Hot keys are taken off the
// queue by hand instead, so that the receiving window of each message can be seen. The dialog test
// calls the hook the way a modal dialog would, without showing one. The log outlives a single test
// and is therefore emptied before each.
class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override { MessageLog::Get().Clear(); }

    // Runs everything queued for this thread and returns the message numbers in the order they
    // were removed. TranslateMessage has to come before the dispatch: it queues the WM_CHAR for a
    // key press, which the same loop then picks up. An empty result means that nothing had been
    // posted.
    static std::vector<UINT> Drain()
    {
        std::vector<UINT> got;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            got.push_back(msg.message);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return got;
    }
};

TEST_F(AutomationTest, FindsWindowsByClassTitleAndControlId)
{
    HWND frame = CreateTestWindow("AutoFrame", "Album - Holidays", WS_VISIBLE, 0, 0, 200, 100);
    HWND pane
        = CreateTestWindow("AutoPane", "pane", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, 59648);
    // The button is a grandchild of the frame, so the searches below that start at the frame find
    // it only by going deeper than direct children. It is disabled and lacks WS_VISIBLE for the
    // state checks at the end.
    HWND button
        = CreateTestWindow("AutoButton", "OK", WS_CHILD | WS_DISABLED, 0, 0, 20, 10, pane, 1);
    EXPECT_EQ(automation::FindWindowByClass("AutoFrame"), frame);
    EXPECT_EQ(automation::FindWindowByTitle("Album - Holidays"), frame);
    EXPECT_EQ(automation::FindWindowByClass("AutoButton", frame), button);
    EXPECT_EQ(automation::FindWindowByTitle("OK", frame), button);
    EXPECT_EQ(automation::FindWindowByControlId(frame, 1), button);
    EXPECT_EQ(automation::FindWindowByControlId(frame, 2), nullptr);
    EXPECT_EQ(automation::WindowText(button), "OK");
    EXPECT_EQ(automation::WindowClassName(pane), "AutoPane");
    EXPECT_TRUE(automation::IsVisible(pane));
    EXPECT_FALSE(automation::IsVisible(button));
    EXPECT_FALSE(automation::IsEnabled(button));
    DestroyWindow(frame);
}

TEST_F(AutomationTest, ClicksAndTypingArePostedAndDisabledWindowsRefuseThem)
{
    HWND w = CreateTestWindow("AutoInput", "input", WS_VISIBLE, 0, 0, 40, 20);
    // Creating and showing a window can leave messages of its own behind. They are run and the log
    // is emptied, so that what is counted later comes from automation alone.
    Drain();
    MessageLog::Get().Clear();
    ASSERT_TRUE(automation::Click(w));
    auto clicks = MessageLog::Get().Only({ WM_LBUTTONDOWN, WM_LBUTTONUP }, w);
    EXPECT_TRUE(clicks.empty()); // posted: nothing happens before the loop runs
    Drain();
    clicks = MessageLog::Get().Only({ WM_LBUTTONDOWN, WM_LBUTTONUP }, w);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].message, WM_LBUTTONDOWN);
    // The window is 40 by 20 and the click lands at 20, 10, the middle of it.
    EXPECT_EQ(clicks[0].lParam, MAKELPARAM(20, 10));

    // The text is UTF-8: the two bytes C3 A9 are the one character U+00E9, so four bytes make
    // three characters.
    ASSERT_TRUE(automation::Type(w, "aB\xC3\xA9")); // a, B, e-acute
    Drain();
    std::vector<WPARAM> chars;
    for (const auto& m : MessageLog::Get().Only({ WM_CHAR }, w))
        chars.push_back(m.wParam);
    // TranslateMessage in the loop adds no second WM_CHAR for automation's key presses.
    EXPECT_EQ(chars, (std::vector<WPARAM> { 'a', 'B', 0xE9 }));
    // Three characters but two key presses, so a character can arrive as WM_CHAR without a
    // WM_KEYDOWN of its own.
    EXPECT_EQ(MessageLog::Get().Count(w, WM_KEYDOWN), 2u);

    // A refusal has to show twice: in the return value, and in a queue that stays empty because
    // nothing was posted.
    EnableWindow(w, FALSE);
    EXPECT_FALSE(automation::Click(w));
    EXPECT_FALSE(automation::Type(w, "x"));
    EXPECT_TRUE(Drain().empty());
    DestroyWindow(w);
}

TEST_F(AutomationTest, PressedKeysAreTranslatedToCharacters)
{
    HWND w = CreateTestWindow("AutoKeys", "keys", WS_VISIBLE, 0, 0, 40, 20);
    Drain();
    MessageLog::Get().Clear();
    // 'Q' is a virtual key code here, not a character. With Shift up, TranslateMessage turns it
    // into a small 'q', so the case differs from what was passed in.
    ASSERT_TRUE(automation::PressKey(w, 'Q'));
    Drain();
    auto chars = MessageLog::Get().Only({ WM_CHAR }, w);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('q'));
    EXPECT_EQ(GetKeyState('Q') & 0x8000, 0); // released again
    DestroyWindow(w);
}

TEST_F(AutomationTest, SelectSetsTheSelectionAndNotifiesTheParent)
{
    // A start value that is neither the index 2 nor LB_ERR (-1), so a message that never arrives
    // cannot look like a result.
    int selected = -5;
    TestWindow list;
    // LB_SETCURSEL answers with the index it selected, so the handler echoes wParam; a negative
    // answer would mean failure to the caller.
    list.handler = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == LB_SETCURSEL) {
            selected = static_cast<int>(wp);
            return static_cast<LRESULT>(wp);
        }
        return std::nullopt;
    };
    HWND parent = CreateTestWindow("AutoDialog", "dialog", WS_VISIBLE, 0, 0, 100, 100);
    // A stand-in list class of the test's own ("ListBox" itself is the layer's control).
    RegisterTestClass("AutoListBox");
    // For a child window the menu parameter carries the control id. The behaviour goes in as the
    // creation parameter and has to live until the parent, and the box with it, is destroyed.
    HWND box = CreateWindowEx(0, "AutoListBox", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
        reinterpret_cast<HMENU>(1043), nullptr, &list);
    ASSERT_TRUE(automation::Select(box, 2));
    EXPECT_EQ(selected, 2);
    auto commands = MessageLog::Get().Only({ WM_COMMAND }, parent);
    ASSERT_EQ(commands.size(), 1u);
    // The handler above sends no notification, and a list box sends none for LB_SETCURSEL either,
    // so this WM_COMMAND comes from Select. The low word is the control id, the high word the
    // code.
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(1043, LBN_SELCHANGE));
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(box));
    DestroyWindow(parent);
}

TEST_F(AutomationTest, AnInjectedHotKeyReachesTheRegisteringWindowOrThread)
{
    HWND master = CreateTestWindow("CorvaMasterWindow", nullptr, WS_THICKFRAME, 0, 0, 10, 10);
    EXPECT_FALSE(automation::InjectHotKey(MOD_CONTROL, VK_F12)); // nobody holds it yet
    ASSERT_TRUE(RegisterHotKey(master, 2066, MOD_CONTROL, VK_F12));
    EXPECT_FALSE(RegisterHotKey(master, 2066, MOD_SHIFT, VK_F11)); // the id is taken
    EXPECT_FALSE(RegisterHotKey(master, 7, MOD_CONTROL, VK_F12)); // the keys are taken
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    // Without a window the hot key belongs to the calling thread, and its message arrives with a
    // null hwnd.
    ASSERT_TRUE(RegisterHotKey(nullptr, 5, MOD_ALT | MOD_SHIFT, 'P'));

    ASSERT_TRUE(automation::InjectHotKey(MOD_CONTROL, VK_F12));
    ASSERT_TRUE(automation::InjectHotKey(MOD_ALT | MOD_SHIFT, 'P'));
    EXPECT_FALSE(automation::InjectHotKey(MOD_CONTROL, VK_F11));
    MSG msg;
    // The filter lets only WM_HOTKEY through, and the two messages come out in the order of the
    // injections.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, master);
    EXPECT_EQ(msg.wParam, 2066u);
    // The low word holds the modifiers and the high word the key; the id given at registration
    // travels in wParam.
    EXPECT_EQ(msg.lParam, MAKELPARAM(MOD_CONTROL, VK_F12));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 5u);

    EXPECT_TRUE(UnregisterHotKey(master, 2066));
    EXPECT_FALSE(UnregisterHotKey(master, 2066));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_NOT_REGISTERED));
    EXPECT_FALSE(automation::InjectHotKey(MOD_CONTROL, VK_F12));
    EXPECT_TRUE(UnregisterHotKey(nullptr, 5));
    // A window that goes away gives its hot keys back, and so does a thread that ends.
    ASSERT_TRUE(RegisterHotKey(master, 1, MOD_CONTROL, VK_F12));
    DestroyWindow(master);
    EXPECT_FALSE(automation::InjectHotKey(MOD_CONTROL, VK_F12));
    // The thread ends while still holding the keys. The join makes sure it is gone before the next
    // line asks for them.
    std::thread([] { EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL, VK_F12)); }).join();
    EXPECT_FALSE(automation::InjectHotKey(MOD_CONTROL, VK_F12));
    // Registering again shows that the combination is really free, not just without a receiver. It
    // is then given back so that later tests in this process can use it.
    EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL, VK_F12));
    EXPECT_TRUE(UnregisterHotKey(nullptr, 9));
}

TEST_F(AutomationTest, ModalDialogsAreAnsweredByRespondersInOrderOrReportedAndCancelled)
{
    HWND first = CreateTestWindow("AutoModal", "Options", 0, 0, 0, 10, 10);
    HWND second = CreateTestWindow("AutoModal", "About", 0, 0, 0, 10, 10);
    std::vector<HWND> answered;
    // A responder serves one dialog: the first dialog uses it up, so the second finds none.
    automation::PushDialogResponder([&](HWND d) { answered.push_back(d); });
    EXPECT_EQ(automation::PendingDialogResponders(), 1u);
    EXPECT_TRUE(automation::AnswerModalDialog(first, 281));
    // The result is known only when the dialog ends, so it is added to the record that
    // AnswerModalDialog began for the same window.
    automation::ModalDialogEnded(first, IDOK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(automation::AnswerModalDialog(second, 100)); // nobody: the caller cancels
    std::string report = testing::internal::GetCapturedStderr();
    automation::ModalDialogEnded(second, IDCANCEL);
    EXPECT_NE(report.find("About"), std::string::npos);
    EXPECT_EQ(answered, (std::vector<HWND> { first }));
    auto shown = automation::ShownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Options");
    EXPECT_EQ(shown[0].templateId, 281);
    EXPECT_EQ(shown[0].result, IDOK);
    EXPECT_TRUE(shown[0].answered_by_responder);
    EXPECT_EQ(shown[1].result, IDCANCEL);
    EXPECT_FALSE(shown[1].answered_by_responder);
    // The records are kept outside the fixture, so they are cleared here rather than left for
    // another test to count.
    automation::ClearShownDialogs();
    EXPECT_TRUE(automation::ShownDialogs().empty());
    DestroyWindow(first);
    DestroyWindow(second);
}

} // namespace
