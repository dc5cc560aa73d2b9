// tests/platform/win32/user/edit_test.cpp
//
// The single-line edit control driven through automation: typing and its EN_UPDATE /
// EN_CHANGE pairs, the keyboard's moves and selections, the clipboard and undo, the limit,
// number, password, read-only and upper-case kinds, WM_SETTEXT and selections set by
// message, focus notices with the caret, and what it paints; the clipboard on its own.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Each fixture test builds an Edit as the child of a logging parent window, acts on it through
// automation or plain messages, drains the queue, and then compares text, selection and the
// notices the parent received. The message log is shared by the whole program, so it is emptied
// before the part under test; what it then holds comes from the test's own actions. Text offsets
// are in bytes. The clipboard test at the end uses no window and opens the clipboard with a null
// owner.
constexpr int kEditId = 42;

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages an earlier test left in the shared log would otherwise be read as this
        // parent's.
        MessageLog::Get().Clear();
        // The window is given the address of m_behaviour, so that member must outlive it. TearDown
        // destroys the window before the fixture's members go.
        m_parent = CreateTestWindow("EditTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
            10, 10, 300, 100, nullptr, 0, &m_behaviour);
    }
    // Child windows are destroyed with their parent, so a test need not destroy the edits it made.
    void TearDown() override { DestroyWindow(m_parent); }
    HWND Make(DWORD style, const char* text = "")
    {
        // For a child window the menu argument carries its id. That id returns in the low word of
        // WM_COMMAND's wParam, where Notices looks for it.
        HWND edit = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10,
            10, 200, 22, m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr,
            nullptr);
        // Drain first, clear second: a message from creation still in the queue would otherwise
        // reach the log after it was emptied and be counted as a result of the test.
        glimmora::test::DispatchQueued();
        MessageLog::Get().Clear();
        return edit;
    }
    // The EN_* codes the parent was sent, in order.
    std::vector<int> Notices(HWND edit)
    {
        std::vector<int> codes;
        // WM_COMMAND from a control has its handle in lParam, its id in wParam's low word and the
        // notice code in the high word. Reading does not empty the log, so a later call returns
        // the earlier codes again with the new ones after them.
        for (const auto& m : MessageLog::Get().Only({ WM_COMMAND }, m_parent)) {
            if (reinterpret_cast<HWND>(m.lParam) == edit && LOWORD(m.wParam) == kEditId)
                codes.push_back(HIWORD(m.wParam));
        }
        return codes;
    }
    static std::pair<DWORD, DWORD> Selection(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        // The two ends are taken through the pointers because the packed return value has just 16
        // bits for each.
        SendMessage(
            edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return { start, end };
    }
    static std::string ClipboardText()
    {
        std::string text;
        // The marker text keeps a clipboard that could not be opened apart from one that holds no
        // text, which gives an empty string.
        if (!OpenClipboard(nullptr))
            return "(not open)";
        HANDLE block = GetClipboardData(CF_TEXT);
        // The block belongs to the clipboard, so its text is copied out before the clipboard is
        // closed, and the block is unlocked but not freed.
        if (auto* p = static_cast<const char*>(GlobalLock(block))) {
            text = p;
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }
    TestWindow m_behaviour;
    HWND m_parent = nullptr;
};

TEST_F(EditTest, TypingNotifiesUpdateThenChangeForEachCharacter)
{
    HWND edit = Make(ES_AUTOHSCROLL);
    // Taking the focus is what puts EN_SETFOCUS at the head of the list expected below.
    SetFocus(edit);
    ASSERT_TRUE(automation::Type(edit, "ab"));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::WindowText(edit), "ab");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD> { 2, 2 }));
    EXPECT_EQ(Notices(edit),
        (std::vector<int> { EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE }));
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    // The log still holds the typing notices, so the new one is looked for at the end of the list.
    SetFocus(m_parent);
    EXPECT_EQ(Notices(edit).back(), EN_KILLFOCUS);
}

TEST_F(EditTest, KeysMoveSelectDeleteAndUseTheClipboard)
{
    HWND edit = Make(ES_AUTOHSCROLL, "hello world");
    SetFocus(edit);
    // The caret starts at the end, 11 being the length of "hello world", so that the first step,
    // Home, has somewhere to move from.
    SendMessage(edit, EM_SETSEL, 11, 11);
    struct Step {
        UINT modifiers;
        UINT key;
        const char* text;
        DWORD start;
        DWORD end;
    };
    // The rows form one session: each starts from the text, selection, undo state and clipboard
    // the row before it left, so they can't be reordered. For example, Ctrl+Right goes from 0 to
    // 6, past "hello " to the next word, Shift+Ctrl+Right extends to 11, and Delete then removes
    // "world" and leaves the caret at 6. The undo after the cut leaves the caret at 0, which is
    // why the last letter lands in front.
    const Step kSteps[] = {
        { 0, VK_HOME, "hello world", 0, 0 },
        { MOD_SHIFT, VK_RIGHT, "hello world", 0, 1 },
        { MOD_SHIFT, VK_END, "hello world", 0, 11 },
        { 0, VK_LEFT, "hello world", 0, 0 }, // a selection collapses to its start
        { MOD_CONTROL, VK_RIGHT, "hello world", 6, 6 }, // a word at a time
        { MOD_SHIFT | MOD_CONTROL, VK_RIGHT, "hello world", 6, 11 },
        { 0, VK_DELETE, "hello ", 6, 6 },
        { 0, VK_BACK, "hello", 5, 5 },
        { 0, VK_BACK, "hell", 4, 4 },
        { MOD_CONTROL, 'Z', "hello", 5, 5 }, // undo
        { MOD_CONTROL, 'A', "hello", 0, 5 },
        { MOD_CONTROL, 'C', "hello", 0, 5 },
        { 0, VK_END, "hello", 5, 5 },
        { MOD_CONTROL, 'V', "hellohello", 10, 10 },
        { MOD_SHIFT, VK_HOME, "hellohello", 0, 10 },
        { MOD_CONTROL, 'X', "", 0, 0 },
        { MOD_CONTROL, 'Z', "hellohello", 0, 0 },
        { 0, 'A', "ahellohello", 1, 1 },
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(testing::Message() << s.key << " -> " << s.text);
        ASSERT_TRUE(automation::PressKeys(edit, s.modifiers, s.key));
        glimmora::test::DispatchQueued();
        EXPECT_EQ(automation::WindowText(edit), s.text);
        auto [start, end] = Selection(edit);
        // The ends are put in order before comparing, so a selection made backwards, as by
        // Shift+Home, is judged by its extent alone.
        EXPECT_EQ(std::min(start, end), s.start);
        EXPECT_EQ(std::max(start, end), s.end);
    }
    // The cut replaced the "hello" copied earlier, and undoing the cut restored the edit's text
    // without touching the clipboard.
    EXPECT_EQ(ClipboardText(), "hellohello");
}

TEST_F(EditTest, KindsAndTheLimitFilterWhatIsTyped)
{
    struct Case {
        const char* what;
        DWORD style;
        UINT limit; // 0: the default
        const char* typed;
        const char* expected;
        bool maxText; // EN_MAXTEXT was sent
    };
    // Refused characters are skipped and typing goes on: "12a3.4" loses the letter and the point
    // and gives "1234". With a limit of 4, "abcdef" stops at "abcd", and the refused "e" and "f"
    // are what raise EN_MAXTEXT.
    const Case kCases[] = {
        { "plain", 0, 0, "Photo 1", "Photo 1", false },
        { "number only", ES_NUMBER, 0, "12a3.4", "1234", false },
        { "limit", 0, 4, "abcdef", "abcd", true },
        { "read only", ES_READONLY, 0, "xy", "", false },
        { "upper case", ES_UPPERCASE, 0, "aBc", "ABC", false },
        { "password keeps the text", ES_PASSWORD, 0, "pw", "pw", false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HWND edit = Make(c.style);
        // Zero must not be sent here: EM_LIMITTEXT with 0 raises the limit to its maximum instead
        // of keeping the default.
        if (c.limit)
            SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        SetFocus(edit);
        automation::Type(edit, c.typed);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(automation::WindowText(edit), c.expected);
        auto notices = Notices(edit);
        // The check asks whether the notice came at all, not how often, since more than one
        // character can be refused.
        EXPECT_EQ(std::count(notices.begin(), notices.end(), EN_MAXTEXT) > 0, c.maxText);
        DestroyWindow(edit);
    }
    // A password is never copied; a read-only edit still takes EM_REPLACESEL.
    HWND secret = Make(ES_PASSWORD, "hidden");
    EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
    // Text left on the clipboard by earlier steps or tests would make the format check below fail,
    // whatever WM_COPY did.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    // Everything is selected first, so that the copy is refused for the password style and not for
    // want of a selection.
    SendMessage(secret, EM_SETSEL, 0, -1);
    SendMessage(secret, WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    HWND fixed = Make(ES_READONLY, "fixed");
    // The caret goes to offset 5, the end of "fixed", so the replacement has nothing to remove and
    // is simply added there.
    SendMessage(fixed, EM_SETSEL, 5, 5);
    SendMessage(fixed, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(" text"));
    EXPECT_EQ(automation::WindowText(fixed), "fixed text");
}

TEST_F(EditTest, SetTextAndSelectionsByMessage)
{
    HWND edit = Make(0);
    // The part before the newline is 13 bytes: "caf" is 0 to 2, the two bytes of "é" are 3 and 4,
    // and " au lait" is 5 to 12. The offsets and lengths below count on this layout.
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("caf\xC3\xA9 au lait\nsecond line"));
    EXPECT_EQ(Notices(edit), (std::vector<int> { EN_UPDATE, EN_CHANGE }));
    EXPECT_EQ(automation::WindowText(edit), "caf\xC3\xA9 au lait") << "one line only";
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD> { 0, 0 }));
    struct Case {
        int start;
        int end;
        DWORD wantStart;
        DWORD wantEnd;
    };
    // The last row depends on the one before it: dropping the selection keeps the caret at 3,
    // where the third row put it.
    const Case kCases[] = {
        { 2, -1, 2, 13 }, // -1 runs to the end
        { 0, 100, 0, 13 }, // past the end stops there
        { 4, 4, 3, 3 }, // inside "é": moved to its start
        { -1, 0, 3, 3 }, // -1 drops the selection and keeps the caret
    };
    for (const Case& c : kCases) {
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD> { c.wantStart, c.wantEnd }))
            << c.start << "," << c.end;
    }
    // GETTEXT into a short buffer stops before a split character.
    char buffer[5];
    // Five bytes leave room for four and the terminator. The fourth would be the first half of
    // "é", so the copy ends after three.
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "caf");
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 13);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessage(edit, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    EXPECT_FALSE(SendMessage(edit, EM_UNDO, 0, 0)) << "nothing to undo after WM_SETTEXT";
}

TEST_F(EditTest, PaintsItsSelectionAndTheCaretWhenFocused)
{
    HWND edit = Make(0, "selected");
    SetFocus(edit);
    POINT caret {};
    ASSERT_TRUE(GetCaretPos(&caret));
    SendMessage(edit, EM_SETSEL, 0, -1);
    UpdateWindow(edit);
    glimmora::test::DispatchQueued();
    HDC dc = GetDC(edit);
    // Counts over the control's outer size of 200 x 22. GetPixel gives CLR_INVALID for points
    // outside the client area, which matches no system colour.
    auto count = [dc](COLORREF colour) {
        int n = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 200; ++x)
                n += GetPixel(dc, x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(GetSysColor(COLOR_HIGHLIGHT)), 50);
    // The caret: a dark line at the caret's position once nothing is selected.
    SendMessage(edit, EM_SETSEL, 3, 3);
    UpdateWindow(edit);
    glimmora::test::DispatchQueued();
    // The caret moved with the selection, so its position is read again before the pixel under it
    // is looked up.
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_EQ(count(GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_EQ(GetPixel(dc, caret.x, caret.y + 3), GetSysColor(COLOR_WINDOWTEXT));
    ReleaseDC(edit, dc);
    SetFocus(m_parent);
    EXPECT_FALSE(GetCaretPos(&caret)) << "the caret goes with the focus";
    SetFocus(edit);
    EXPECT_TRUE(GetCaretPos(&caret));
    DestroyWindow(edit);
    EXPECT_FALSE(GetCaretPos(&caret)) << "and with a focused edit that is destroyed";
}

TEST_F(EditTest, MultiLineEditsBreakWrapMoveByLinesAndScroll)
{
    // Made directly because Make fixes the height at 22, too low for several lines. ES_AUTOHSCROLL
    // is left out so that long lines wrap.
    HWND edit = CreateWindowEx(0, "Edit", "",
        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 10, 10, 200, 50, m_parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    SetFocus(edit);
    automation::Type(edit, "one\ntwo words");
    glimmora::test::DispatchQueued();
    // The typed newline is stored as two bytes, so "one" is 0 to 2, the break is 3 and 4, and the
    // second line runs from 5 to its end at 14.
    EXPECT_EQ(automation::WindowText(edit), "one\r\ntwo words");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 7, 0), 1);
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 7, 0), 9);
    struct Step {
        UINT modifiers;
        UINT key;
        DWORD caret;
    };
    // The caret starts at 14, where typing left it, and each row goes on from the last. Down from
    // the end of "one" keeps column 3, so it lands at 5 + 3 = 8.
    const Step kSteps[] = {
        { 0, VK_HOME, 5 }, // the start of the caret's line
        { 0, VK_UP, 0 },
        { 0, VK_END, 3 },
        { 0, VK_DOWN, 8 }, // as far across as it was
        { 0, VK_END, 14 },
        { MOD_CONTROL, VK_HOME, 0 },
        { 0, VK_RIGHT, 1 },
        { 0, VK_END, 3 },
        { 0, VK_RIGHT, 5 }, // the line break is one step
        { 0, VK_LEFT, 3 },
    };
    for (const Step& step : kSteps) {
        automation::PressKeys(edit, step.modifiers, step.key);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(Selection(edit).second, step.caret) << step.key;
    }
    // From the start of the second line, Backspace must take both bytes of the break; removing one
    // would leave a stray half.
    SendMessage(edit, EM_SETSEL, 5, 5);
    automation::PressKeys(edit, 0, VK_BACK);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::WindowText(edit), "onetwo words") << "Backspace joins the lines";

    // Without ES_AUTOHSCROLL long text wraps at spaces; the lines hold all of it, in order.
    const std::string text
        = "a rather long line of words that cannot fit across this box, so it "
          "goes on below, and on again, more lines than the box can show at once";
    SetWindowText(edit, text.c_str());
    const LRESULT lines = SendMessage(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 4);
    std::string joined;
    for (LRESULT i = 0; i < lines; ++i) {
        // EM_GETLINE reads the buffer's capacity from its first WORD, so that is written before
        // each call. The text comes back without a terminator, so the returned count sets how much
        // is appended.
        char buffer[80] {};
        *reinterpret_cast<WORD*>(buffer) = sizeof buffer - 1;
        LRESULT n = SendMessage(
            edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        joined.append(buffer, static_cast<size_t>(n));
    }
    // Equality also means that the spaces at which lines wrap stay part of a line and are not
    // dropped.
    EXPECT_EQ(joined, text);
    // The caret at the end of more lines than fit scrolls them up.
    automation::PressKeys(edit, MOD_CONTROL, VK_END);
    glimmora::test::DispatchQueued();
    EXPECT_GT(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // In a dialog Enter stays with the edit only with ES_WANTRETURN.
    MSG enter { edit, WM_KEYDOWN, VK_RETURN, 0, 0, {} };
    EXPECT_TRUE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter))
        & DLGC_WANTALLKEYS);
    // The style is changed on the living window, so the edit has to consult it when asked, not
    // remember it from creation.
    SetWindowLong(
        edit, GWL_STYLE, GetWindowLong(edit, GWL_STYLE) & ~static_cast<LONG>(ES_WANTRETURN));
    EXPECT_FALSE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter))
        & DLGC_WANTALLKEYS);
}

TEST(Clipboard, HoldsBlocksByFormatForWhoeverOpensIt)
{
    // SetClipboardData needs movable memory, and the extra byte holds the terminator. A successful
    // call hands the block to the clipboard, so the blocks set below are not freed here.
    auto block = [](const char* text) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::strcpy(static_cast<char*>(GlobalLock(h)), text);
        GlobalUnlock(h);
        return h;
    };
    HGLOBAL orphan = block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, orphan), nullptr) << "not open";
    // The refused call left the block with its maker, who has to free it.
    GlobalFree(orphan);

    UINT custom = RegisterClipboardFormat("Glimmora Album Items");
    EXPECT_GE(custom, 0xC000u);
    // Names are matched without regard to case, so both spellings give one format.
    EXPECT_EQ(RegisterClipboardFormat("glimmora album items"), custom);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_NE(SetClipboardData(CF_TEXT, block("one")), nullptr);
    EXPECT_NE(SetClipboardData(custom, block("two")), nullptr);
    EXPECT_NE(SetClipboardData(CF_TEXT, block("three")), nullptr); // replaces "one"
    EXPECT_EQ(CountClipboardFormats(), 2);
    // Enumeration starts from 0 and ends with 0. CF_TEXT keeps its first place although its data
    // was replaced after the custom format was added.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), custom);
    EXPECT_EQ(EnumClipboardFormats(custom), 0u);
    // Another thread waits its turn.
    bool otherOpened = true;
    // The flag starts as true, so false proves that the thread's call ran and failed. The join
    // comes before the flag is read.
    std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
    EXPECT_FALSE(otherOpened);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    // The data outlives the closing of the clipboard and is there when it is opened again.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "three");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(custom));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(custom));
    CloseClipboard();
}

} // namespace
