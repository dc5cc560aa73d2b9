// tests/platform/win32/user/window_test.cpp
//
// Windows: classes, the messages of creation and destruction and their order, long values
// and subclassing, text, relations and lookup, show states, places and placement, enabling,
// and the creation hook.
#include "tests/platform/win32/user/test_window.h"

#include <gtest/gtest.h>

#include <thread>

using namespace glimmora::test;

namespace {

// Reduces a log to window and message pairs, so a whole expected order can be compared in one
// check. The wParam and lParam values are dropped here and checked one by one where they matter.
std::vector<std::pair<HWND, UINT>> Sequence(const std::vector<LoggedMessage>& log)
{
    std::vector<std::pair<HWND, UINT>> out;
    for (const auto& m : log)
        out.emplace_back(m.hwnd, m.message);
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    // The log is one object shared by the tests, so whatever earlier windows left in it, their
    // destruction messages included, has to go before a test counts or orders anything.
    void SetUp() override { MessageLog::Get().Clear(); }
};

TEST_F(WindowTest, ClassesRegisterOnceAndAnswerTheirValues)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "CorvaMasterWindow";
    // With eight-byte LONG_PTR values, offsets 0 and 8 fit in these 16 bytes and offset 16 is the
    // first one past the end. The long-value checks further down use exactly those limits.
    wc.cbWndExtra = 16;
    ATOM atom = RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    // A second registration of the same name answers 0 and leaves the first class as it was. The
    // last error is read at once, before another call can replace it.
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASS got {};
    ASSERT_TRUE(GetClassInfo(nullptr, "corvamasterwindow", &got)); // case is ignored
    EXPECT_EQ(got.cbWndExtra, 16);
    EXPECT_STREQ(got.lpszClassName, "CorvaMasterWindow");
    // MAKEINTATOM passes the atom in place of the class name, so creation by atom is covered here
    // and creation by name at the end of the test.
    HWND w = CreateWindowEx(0, MAKEINTATOM(atom), nullptr, WS_THICKFRAME, 0, 0, 10, 10, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    char name[64];
    // The returned length leaves out the terminator: "CorvaMasterWindow" has 17 characters.
    EXPECT_EQ(GetClassName(w, name, sizeof name), 17);
    EXPECT_STREQ(name, "CorvaMasterWindow");
    EXPECT_FALSE(UnregisterClass("CorvaMasterWindow", nullptr)); // a window still uses it
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    // The extra bytes are the window's own.
    EXPECT_EQ(SetWindowLongPtr(w, 8, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 0x1234);
    // A read at offset 16 would run past the extra bytes, so it answers 0. Zero is also a
    // legitimate stored value, and only the last error tells the two apart.
    EXPECT_EQ(GetWindowLongPtr(w, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The window has to go first: the same UnregisterClass call was refused above while it
    // existed.
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("CorvaMasterWindow", nullptr));
    EXPECT_EQ(CreateWindowEx(0, "CorvaMasterWindow", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr,
                  nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrder)
{
    HWND parent = CreateTestWindow("CreateParent", "parent", 0, 0, 0, 100, 100);
    // Drops the parent's own creation messages, which would otherwise stand in front of the
    // child's.
    MessageLog::Get().Clear();
    HWND child
        = CreateTestWindow("CreateChild", "child", WS_CHILD | WS_VISIBLE, 5, 6, 30, 40, parent, 12);
    ASSERT_NE(child, nullptr);
    auto log = MessageLog::Get().Only(
        { WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW });
    // The child gets its first size and place after WM_CREATE, and only then is the parent told of
    // it. WM_SHOWWINDOW comes last and is sent because the child is created with WS_VISIBLE.
    std::vector<std::pair<HWND, UINT>> expected { { child, WM_NCCREATE }, { child, WM_CREATE },
        { child, WM_SIZE }, { child, WM_MOVE }, { parent, WM_PARENTNOTIFY },
        { child, WM_SHOWWINDOW } };
    EXPECT_EQ(Sequence(log), expected);
    // The indexes follow the order just compared: 2 is WM_SIZE, 3 WM_MOVE and 4 WM_PARENTNOTIFY.
    // The child has no border, so its client size is the full 30 x 40.
    EXPECT_EQ(log[2].lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(log[3].lParam, MAKELPARAM(5, 6));
    // The low word says what happened to the child and the high word carries its identifier, 12.
    EXPECT_EQ(log[4].wParam, MAKEWPARAM(WM_CREATE, 12));
    EXPECT_EQ(GetDlgItem(parent, 12), child);
    EXPECT_EQ(GetDlgCtrlID(child), 12);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsChild(parent, child));
    DestroyWindow(parent);
}

TEST_F(WindowTest, CreationRefusedByTheWindowFails)
{
    // One way for a window to refuse its creation: the message at which it refuses and the answer
    // that means refusal for that message.
    struct Case {
        UINT refuse;
        LRESULT answer;
        std::vector<UINT> after; // what the window got after the refusal
    };
    // The refusing answers differ: FALSE for WM_NCCREATE, -1 for WM_CREATE. A window refused at
    // WM_NCCREATE never reached WM_CREATE, so it gets no WM_DESTROY to match, only WM_NCDESTROY.
    const Case cases[] = {
        { WM_NCCREATE, FALSE, { WM_NCDESTROY } },
        { WM_CREATE, -1, { WM_DESTROY, WM_NCDESTROY } },
    };
    for (const Case& c : cases) {
        MessageLog::Get().Clear();
        TestWindow behaviour;
        // Answers just the message under test and returns nullopt for the others. Capturing c by
        // reference is sound because the window is created and torn down within this pass of the
        // loop.
        behaviour.handler = [&c](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            return m == c.refuse ? std::optional<LRESULT>(c.answer) : std::nullopt;
        };
        HWND w = CreateTestWindow("RefusingWindow", "no", 0, 0, 0, 10, 10, nullptr, 0, &behaviour);
        EXPECT_EQ(w, nullptr);
        // The failed creation returned no handle to filter by, so the messages are picked by
        // number alone. That works because the log was cleared at the start of this case.
        std::vector<UINT> after;
        for (const auto& m : MessageLog::Get().Only({ WM_DESTROY, WM_NCDESTROY }))
            after.push_back(m.message);
        EXPECT_EQ(after, c.after) << "refusing message " << c.refuse;
    }
}

TEST_F(WindowTest, DestructionSendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    // The tree under test: p has the children c1 and c2, c1 has the child g, and owned is a popup
    // that belongs to p without being its child.
    HWND p = CreateTestWindow("Tree", "p", 0, 0, 0, 100, 100);
    HWND c1 = CreateTestWindow("Tree", "c1", WS_CHILD, 0, 0, 50, 50, p, 1);
    HWND g = CreateTestWindow("Tree", "g", WS_CHILD, 0, 0, 10, 10, c1, 3);
    HWND c2 = CreateTestWindow("Tree", "c2", WS_CHILD, 50, 0, 50, 50, p, 2);
    HWND owned = CreateTestWindow("Tree", "owned", WS_POPUP, 0, 0, 10, 10, p);
    // For a WS_POPUP window the parent argument of the creation call names the owner.
    EXPECT_EQ(GetWindow(owned, GW_OWNER), p);
    MessageLog::Get().Clear();
    ASSERT_TRUE(DestroyWindow(p));
    // The owned popup is finished completely before p starts. WM_DESTROY then runs down the tree,
    // each parent before its children: p, c1, g, c2. WM_NCDESTROY runs back up: g, c1, c2, p, so a
    // window gets it only after its children have.
    std::vector<std::pair<HWND, UINT>> expected { { owned, WM_DESTROY }, { owned, WM_NCDESTROY },
        { p, WM_DESTROY }, { c1, WM_DESTROY }, { g, WM_DESTROY }, { c2, WM_DESTROY },
        { g, WM_NCDESTROY }, { c1, WM_NCDESTROY }, { c2, WM_NCDESTROY }, { p, WM_NCDESTROY } };
    EXPECT_EQ(Sequence(MessageLog::Get().Only({ WM_DESTROY, WM_NCDESTROY })), expected);
    for (HWND h : { p, c1, g, c2, owned })
        EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAWindow)
{
    HWND w = CreateTestWindow("Owned", "mine", 0, 0, 0, 10, 10);
    // Starts as TRUE so that the check for FALSE can pass only if the thread really stored a
    // failure.
    BOOL result = TRUE;
    DWORD error = 0;
    std::thread other([&] {
        result = DestroyWindow(w);
        // The last error belongs to the calling thread, so it must be read in here; the test's own
        // thread would see a different value.
        error = GetLastError();
    });
    // Both results are written by the other thread and may be read only after the join.
    other.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(w));
    DestroyWindow(w);
}

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The procedure that SubclassProc passes its messages to. It has to be global because a window
// procedure receives no context of its own. It stays null until SetWindowLongPtr has returned, so
// no message may be sent to the window before that.
WNDPROC g_previous = nullptr;

// Adds 1000 to the old procedure's answer to WM_APP, so one number proves that both ran: 7 from
// the handler becomes 1007. The other messages pass through unchanged.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP)
        return 1000 + CallWindowProc(g_previous, hwnd, msg, wParam, lParam);
    return CallWindowProc(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndChainsToTheOldOne)
{
    TestWindow behaviour;
    behaviour.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return m == WM_APP ? std::optional<LRESULT>(7) : std::nullopt;
    };
    HWND w = CreateTestWindow("Subclassed", "s", 0, 0, 0, 10, 10, nullptr, 0, &behaviour);
    // SetWindowLongPtr returns the value it replaced, which is the procedure to chain to.
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(g_previous, TestWindowProc);
    EXPECT_EQ(SendMessage(w, WM_APP, 0, 0), 1007);
    // Puts the old procedure back. The plain 7 that follows shows that SubclassProc has left the
    // chain.
    SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    EXPECT_EQ(SendMessage(w, WM_APP, 0, 0), 7);
    DestroyWindow(w);
}

TEST_F(WindowTest, TextGoesThroughTheWindowProcedure)
{
    HWND w = CreateTestWindow("Texted", "first", 0, 0, 0, 10, 10);
    // Six bytes hold "first" and its terminator exactly. The longer title below is cut to five
    // characters, because the terminator keeps its place.
    char buffer[6];
    EXPECT_EQ(GetWindowText(w, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "first");
    ASSERT_TRUE(SetWindowText(w, "a longer title"));
    EXPECT_EQ(MessageLog::Get().Count(w, WM_SETTEXT), 1u);
    EXPECT_EQ(GetWindowTextLength(w), 14);
    EXPECT_EQ(GetWindowText(w, buffer, sizeof buffer), 5); // cut to the buffer
    EXPECT_STREQ(buffer, "a lon");
    std::string seen;
    std::thread other([&] {
        char b[64];
        GetWindowText(w, b, sizeof b); // another thread reads without a message
        seen = b;
    });
    other.join();
    EXPECT_EQ(seen, "a longer title");
    // The two messages come from the two GetWindowText calls on this thread. The read from the
    // other thread added none, although it got the full title.
    EXPECT_EQ(MessageLog::Get().Count(w, WM_GETTEXT), 2u);
    DestroyWindow(w);
}

TEST_F(WindowTest, FindWindowAndEnumWindowsSeeTopLevelWindowsOnly)
{
    // None of the three windows has WS_VISIBLE, so the searches and the enumeration must work on
    // hidden windows too.
    HWND a = CreateTestWindow("CorvaFindMe", "Alpha", 0, 0, 0, 10, 10);
    HWND b = CreateTestWindow("CorvaFindMe", "Beta", 0, 0, 0, 10, 10);
    HWND child = CreateTestWindow("CorvaFindMe", "Gamma", WS_CHILD, 0, 0, 5, 5, a, 4);
    EXPECT_EQ(FindWindow("CorvaFindMe", "Alpha"), a);
    // Class names match in any case, unlike titles.
    EXPECT_EQ(FindWindow("corvafindme", "Beta"), b);
    // A null class name matches windows of any class; at the end of the test a null title does the
    // same for titles.
    EXPECT_EQ(FindWindow(nullptr, "Beta"), b);
    EXPECT_EQ(FindWindow("CorvaFindMe", "Gamma"), nullptr); // children are not top-level
    EXPECT_EQ(FindWindow("CorvaFindMe", "alpha"), nullptr); // titles are compared exactly
    // FindWindowEx searches the direct children of the window given first, so it finds the child
    // that FindWindow passes over.
    EXPECT_EQ(FindWindowEx(a, nullptr, nullptr, "Gamma"), child);
    // The comparison below is exact, so a top-level window left behind by another test in the same
    // process would make it fail.
    std::vector<HWND> seen;
    // The callback is a plain function pointer and can capture nothing, so the vector travels
    // through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // The newest window is on top.
    EXPECT_EQ(seen, (std::vector<HWND> { b, a }));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_LT(reinterpret_cast<UINT_PTR>(a), 0x80000000u); // fits a DWORD
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(FindWindow("CorvaFindMe", nullptr), nullptr);
}

TEST_F(WindowTest, ShowStatesPlacesAndPlacement)
{
    HWND w = CreateTestWindow("Placed", "placed", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
    EXPECT_FALSE(IsWindowVisible(w));
    // The return value tells whether the window was visible before the call, not whether the call
    // worked, hence FALSE for a first showing.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    // The client area is the window less the frame the layer draws around it.
    RECT frame { 0, 0, 0, 0 };
    // Growing an empty client rectangle leaves just the frame: left and top become minus its
    // thickness on those sides, right and bottom its thickness on the others. The child's position
    // near the end of the test uses left and top again.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    EXPECT_GT(frameHeight, frameWidth) << "a caption above the client area";
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 300 - frameWidth);
    EXPECT_EQ(r.bottom, 200 - frameHeight);

    MessageLog::Get().Clear();
    MoveWindow(w, 30, 40, 400, 250, TRUE);
    auto sizes = MessageLog::Get().Only({ WM_SIZE, WM_MOVE }, w);
    ASSERT_EQ(sizes.size(), 2u);
    // Here the move is reported before the size, the other way round from creation.
    EXPECT_EQ(sizes[0].message, WM_MOVE);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(sizes[1].lParam, MAKELPARAM(400 - frameWidth, 250 - frameHeight))
        << "WM_SIZE gives the client area";

    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    WINDOWPLACEMENT wp {};
    // The length must be set before the structure is used. It stays set for the later calls, which
    // reuse the same variable.
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 30); // the restored place is kept
    // The left edge 30 plus the width 400 given to MoveWindow, not the maximised width.
    EXPECT_EQ(wp.rcNormalPosition.right, 430);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    // The flag remembers that the window was maximised when it was minimised, which is why
    // SW_RESTORE brings it back maximised and not to its normal place.
    EXPECT_EQ(wp.flags & WPF_RESTORETOMAXIMIZED, WPF_RESTORETOMAXIMIZED);
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(w)); // back to maximised, as it was

    // Asking for the normal state with the flag cleared ends the maximised state, and the window
    // takes the rectangle given here, 100 wide and 200 high.
    wp.showCmd = SW_SHOWNORMAL;
    wp.flags = 0;
    wp.rcNormalPosition = RECT { 5, 6, 105, 206 };
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 206);

    HWND child = CreateTestWindow("Placed", "c", WS_CHILD | WS_VISIBLE, 7, 8, 10, 10, w, 1);
    GetWindowRect(child, &r);
    // The child's 7, 8 count from the parent's client corner. frame.left is negative, so
    // subtracting it steps over the frame: with a left frame of 4 the child would stand at 5 + 4 +
    // 7 = 16.
    EXPECT_EQ(r.left, 5 - frame.left + 7); // screen coordinates, inside the parent's frame
    EXPECT_EQ(r.top, 6 - frame.top + 8);
    POINT pt { r.left, r.top };
    ScreenToClient(child, &pt);
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)); // a hidden parent hides its children
    // Hiding the parent leaves the child's own WS_VISIBLE bit set. IsWindowVisible answers FALSE
    // because it looks at the ancestors as well, so the child shows again with its parent.
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(w);
}

// The desktop window is the screen: its window and client rectangles are the screen's, and
// screen points are its client points.
TEST_F(WindowTest, TheDesktopWindowIsTheScreen)
{
    const RECT screen { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    // With an empty screen the zeroed rectangles below would compare equal without proving
    // anything.
    ASSERT_GT(screen.right, 0);
    RECT window {}, client {};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &window));
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &client));
    EXPECT_TRUE(EqualRect(&window, &screen));
    EXPECT_TRUE(EqualRect(&client, &screen));
    // A bare popup has no frame, so its client origin is its window corner and the screen point
    // 40, 50 maps to 0, 0.
    HWND w = CreateTestWindow("Placed", "placed", WS_POPUP, 40, 50, 100, 80);
    POINT corner { 40, 50 };
    MapWindowPoints(GetDesktopWindow(), w, &corner, 1);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    DestroyWindow(w);
}

// Disabling a window takes the focus from it and from its descendants, and leaves it where
// it is elsewhere; looking for a descendant once held the window table's lock twice.
TEST_F(WindowTest, DisablingAWindowTakesTheFocusFromItsDescendantsOnly)
{
    HWND parent = CreateTestWindow("FocusParent", "p", 0, 0, 0, 50, 50);
    HWND child = CreateTestWindow("FocusChild", "c", WS_CHILD, 0, 0, 10, 10, parent, 1);
    HWND other = CreateTestWindow("FocusOther", "o", 0, 0, 0, 10, 10);
    SetFocus(child);
    // This window is no relation of the focused child, so disabling it must leave the focus alone.
    EnableWindow(other, FALSE);
    EXPECT_EQ(GetFocus(), child);
    // The focus lies with the child and not with the window being disabled, so the ancestors of
    // the focused window have to be taken into account.
    EnableWindow(parent, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(other);
    DestroyWindow(parent);
}

TEST_F(WindowTest, EnableWindowReportsThePreviousStateAndSendsWmEnableOnChange)
{
    HWND w = CreateTestWindow("Enabled", "e", 0, 0, 0, 10, 10);
    // The return value is TRUE when the window was disabled before the call, so the first call on
    // an enabled window answers FALSE.
    EXPECT_FALSE(EnableWindow(w, FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, FALSE)); // was disabled; no change, no message
    EXPECT_TRUE(EnableWindow(w, TRUE));
    // Three calls but two changes of state: the second FALSE found the window already disabled and
    // sent nothing.
    auto log = MessageLog::Get().Only({ WM_ENABLE }, w);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(log[1].wParam, static_cast<WPARAM>(TRUE));
    DestroyWindow(w);
}

// Global, like the list of calls, because the hook procedure is a plain function pointer and
// cannot capture local state.
HHOOK g_hook = nullptr;
std::vector<std::pair<int, HWND>> g_hookCalls;

TEST_F(WindowTest, TheCreationHookSeesTheWindowBeforeItsFirstMessage)
{
    g_hookCalls.clear();
    // The hook is set for this thread only, and the null module goes with a procedure that lives
    // in the process itself.
    g_hook = SetWindowsHookEx(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            HWND h = reinterpret_cast<HWND>(wParam);
            // Records the call whatever its code, so an unexpected kind of hook call would show in
            // the exact comparison at the end.
            g_hookCalls.emplace_back(code, h);
            if (code == HCBT_CREATEWND) {
                EXPECT_EQ(MessageLog::Get().Only({}, h).size(), 0u);
            }
            // The answer matters as well as the passing on: a nonzero result for HCBT_CREATEWND
            // would stop the window from being created.
            return CallNextHookEx(g_hook, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    HWND w = CreateTestWindow("Hooked", "h", 0, 0, 0, 10, 10);
    DestroyWindow(w);
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // Created and destroyed after the hook is gone, so it must add nothing to the recorded calls.
    HWND after = CreateTestWindow("Hooked", "h", 0, 0, 0, 10, 10);
    DestroyWindow(after);
    EXPECT_EQ(g_hookCalls,
        (std::vector<std::pair<int, HWND>> { { HCBT_CREATEWND, w }, { HCBT_DESTROYWND, w } }));
    // The handle was given up by the first call, so a second removal has nothing to find.
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
}

TEST_F(WindowTest, ZOrderFollowsSetWindowPosAndForeground)
{
    HWND a = CreateTestWindow("Stacked", "a", 0, 0, 0, 10, 10);
    HWND b = CreateTestWindow("Stacked", "b", 0, 0, 0, 10, 10);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    // The two flags make the call ignore the zero coordinates and sizes, so only the stacking
    // order changes.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Going to the foreground raises a above the ordinary windows only; b was made top-most just
    // before and keeps its place over them.
    SetForegroundWindow(a);
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetTopWindow(nullptr), b); // a top-most window stays above
    EXPECT_TRUE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroyWindow(a);
    DestroyWindow(b);
}

} // namespace
