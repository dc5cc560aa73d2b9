// tests/platform/win32/user/button_static_test.cpp
//
// Buttons and statics on their own: what a click does to each kind of button and the order
// of the parent's messages, the check and state messages, Space, owner drawing, and what
// statics and buttons paint (flat-style colours, alignment, the mnemonic underline).
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Puts real button and static controls on a visible parent window and checks what they send to it,
// what state they report and which pixels they paint. Make creates a control, runs the queue and
// empties the log, so that a test sees only what its own actions cause. Input tests then click or
// press keys, dispatch what is queued and read the parent's WM_COMMANDs or the control's state.
// Painting tests force an update and compare single pixels, or the columns found by InkColumns,
// with system colours. A test can give m_behaviour a handler to act in the parent's place.
class ButtonStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Get().Clear();
        m_parent = CreateTestWindow("ButtonTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
            20, 20, 300, 200, nullptr, 0, &m_behaviour);
    }
    void TearDown() override { DestroyWindow(m_parent); }
    HWND Make(const char* cls, const char* text, DWORD style, int id, int x = 10, int y = 10,
        int w = 120, int h = 24)
    {
        // The id is widened to pointer size before the cast, because a child window takes its
        // control id through the menu parameter.
        HWND control = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
            m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        glimmora::test::DispatchQueued();
        MessageLog::Get().Clear();
        return control;
    }
    // WM_COMMAND notifications the parent got, as (id, code).
    std::vector<std::pair<int, int>> Commands()
    {
        // The log is read but not emptied, so the list grows over a test until Make or the test
        // itself clears it. Codes other than BN_CLICKED are listed too, so an unexpected
        // notification breaks an exact comparison.
        std::vector<std::pair<int, int>> out;
        for (const auto& m : MessageLog::Get().Only({ WM_COMMAND }, m_parent))
            out.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        return out;
    }
    // The parent window refers to this object. As a member it outlives TearDown, which destroys
    // the window.
    TestWindow m_behaviour;
    HWND m_parent = nullptr;
};

TEST_F(ButtonStaticTest, AClickChangesEachKindOfButtonBeforeTellingTheParent)
{
    struct Case {
        const char* what;
        DWORD style;
        std::vector<UINT> checks; // BM_GETCHECK after each of three clicks
    };
    // Each button starts unchecked. The automatic check box goes 0, 1, 0, 1 and the three-state
    // one 0, 1, 2, 0, while a radio button already checked is not unchecked by clicking it again.
    const Case kCases[] = {
        { "push", BS_PUSHBUTTON, { 0, 0, 0 } },
        { "check box: the parent decides", BS_CHECKBOX, { 0, 0, 0 } },
        { "automatic check box", BS_AUTOCHECKBOX, { BST_CHECKED, 0, BST_CHECKED } },
        { "automatic three-state", BS_AUTO3STATE, { BST_CHECKED, BST_INDETERMINATE, 0 } },
        { "automatic radio stays checked", BS_AUTORADIOBUTTON,
            { BST_CHECKED, BST_CHECKED, BST_CHECKED } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HWND button = Make("Button", c.what, c.style, 5);
        // 99 is no check state, so a first click that never reaches the parent fails the
        // comparison.
        UINT checkAtClick = 99;
        // Asks for the state from inside the parent's WM_COMMAND, so it records what the parent
        // would see at that moment. On the second click of the automatic check box this must be 0;
        // a notification sent before the change would still read 1.
        m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_COMMAND)
                checkAtClick = static_cast<UINT>(SendMessage(button, BM_GETCHECK, 0, 0));
            return std::nullopt;
        };
        for (UINT expected : c.checks) {
            ASSERT_TRUE(automation::Click(button));
            glimmora::test::DispatchQueued();
            EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
            EXPECT_EQ(checkAtClick, expected) << "the check changes before BN_CLICKED";
        }
        EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>(3, { 5, BN_CLICKED })));
        EXPECT_EQ(GetFocus(), button) << "a click gives the focus";
        // The handler refers to locals of this round of the loop, so it is taken out before they
        // go and before the button's destruction can send the parent anything.
        m_behaviour.handler = nullptr;
        DestroyWindow(button);
    }
}

TEST_F(ButtonStaticTest, AutomaticRadioButtonsUncheckTheRestOfTheirGroup)
{
    // WS_GROUP starts a group that runs in creation order up to the next control with WS_GROUP. A,
    // B and C are one group, and the last button begins another.
    HWND a = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10);
    HWND b = Make("Button", "B", BS_AUTORADIOBUTTON, 2, 10, 40);
    HWND c = Make("Button", "C", BS_AUTORADIOBUTTON, 3, 10, 70);
    HWND other = Make("Button", "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100);
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    // Both clicks wait in the queue and run in order: A is checked first, then C takes the check
    // away from it. B has never been checked.
    automation::Click(a);
    automation::Click(c);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::CheckState(a), 0);
    EXPECT_EQ(automation::CheckState(b), 0);
    EXPECT_EQ(automation::CheckState(c), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(automation::CheckState(other), static_cast<int>(BST_CHECKED)) << "another group";
    // The checked radio button is its group's tab stop.
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(automation::CheckState(m_parent), -1) << "not a button";
}

TEST_F(ButtonStaticTest, StateMessagesSpaceAndDisabledButtons)
{
    HWND button = Make("Button", "Press", BS_PUSHBUTTON, 9);
    // The focus is part of the button's state, so BST_FOCUS stays in the expected values while
    // BST_PUSHED comes and goes.
    SetFocus(button);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
    SendMessage(button, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS | BST_PUSHED));
    SendMessage(button, BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(Commands().empty()) << "BM_SETSTATE does not click";
    automation::PressKeys(button, 0, VK_SPACE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>> { { 9, BN_CLICKED } }));
    // BM_CLICK is sent, so the parent has been told by the time it returns and no dispatch is
    // needed. The count of two includes the click made with Space.
    SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands().size(), 2u);
    SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), 0) << "a push button has no check";

    EnableWindow(button, FALSE);
    // Drops the two earlier clicks, so that an empty list at the end covers just the disabled
    // button, which is tried by message and by posted mouse input.
    MessageLog::Get().Clear();
    SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_FALSE(automation::Click(button));
    glimmora::test::DispatchQueued();
    EXPECT_TRUE(Commands().empty());

    HWND check = Make("Button", "Check", BS_CHECKBOX, 10);
    SendMessage(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED))
        << "only three-state boxes are indeterminate";
    HWND three = Make("Button", "Three", BS_3STATE, 11);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE));
}

TEST_F(ButtonStaticTest, OwnerDrawnButtonsAreDrawnByTheParent)
{
    std::vector<DRAWITEMSTRUCT> drawn;
    m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // The structure is valid only during the message, so it is copied. The device context
            // in the copy must not be used later.
            drawn.push_back(*dis);
            FillRect(dis->hDC, &dis->rcItem, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return TRUE;
        }
        return std::nullopt;
    };
    // The handler is installed before the button exists, because Make runs the queue and the
    // button may already paint there.
    HWND button = Make("Button", "Own", BS_OWNERDRAW, 12, 10, 10, 60, 20);
    UpdateWindow(button);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(drawn.back().CtlID, 12u);
    EXPECT_EQ(drawn.back().hwndItem, button);
    EXPECT_EQ(drawn.back().rcItem.right, 60);
    EXPECT_EQ(drawn.back().itemState & ODS_SELECTED, 0u);
    HDC dc = GetDC(button);
    // The middle of a 60 by 20 button. Black here shows that the parent's drawing landed in the
    // button's own client area.
    EXPECT_EQ(GetPixel(dc, 30, 10), RGB(0, 0, 0));
    ReleaseDC(button, dc);
    // The change of state has to make the button need repainting, or UpdateWindow would do nothing
    // and the last record would still lack ODS_SELECTED.
    SendMessage(button, BM_SETSTATE, TRUE, 0);
    UpdateWindow(button);
    EXPECT_TRUE(drawn.back().itemState & ODS_SELECTED);
}

// The columns of a control's client area that hold any pixel of the given colour.
std::pair<int, int> InkColumns(HWND hwnd, COLORREF ink)
{
    RECT r {};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    // With no matching pixel the result is the width and -1, so a last column below zero means no
    // ink. Only exact matches count, which leaves out pixels blended at the edges of letters.
    int first = r.right;
    int last = -1;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (GetPixel(dc, x, y) == ink) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ReleaseDC(hwnd, dc);
    return { first, last };
}

TEST_F(ButtonStaticTest, StaticsAlignTheirTextAndDrawFramesInFlatColours)
{
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    HWND left = Make("Static", "Text", SS_LEFT, 1, 10, 10, 200, 20);
    HWND centre = Make("Static", "Text", SS_CENTER, 2, 10, 40, 200, 20);
    HWND right = Make("Static", "Text", SS_RIGHT, 3, 10, 70, 200, 20);
    UpdateWindow(m_parent);
    glimmora::test::DispatchQueued();
    auto [l0, l1] = InkColumns(left, ink);
    auto [c0, c1] = InkColumns(centre, ink);
    auto [r0, r1] = InkColumns(right, ink);
    // Without this check, text that was not painted at all would give -1 and pass the next line's
    // neighbours by accident or fail them obscurely.
    ASSERT_GE(l1, 0);
    EXPECT_LT(l0, 3);
    // The control is 200 wide, so centred text has its middle near column 100. The tolerance
    // allows for blank space at the sides of the letters.
    EXPECT_NEAR((c0 + c1) / 2, 100, 3);
    EXPECT_GT(r1, 196);
    EXPECT_EQ(l1 - l0, r1 - r0) << "the same text, only moved";

    // The underline of "&Name" lies under the N only; SS_NOPREFIX shows the '&' instead.
    HWND prefixed = Make("Static", "&Name", SS_LEFT, 4, 10, 100, 200, 20);
    HWND literal = Make("Static", "&Name", SS_LEFT | SS_NOPREFIX, 5, 10, 130, 200, 20);
    UpdateWindow(m_parent);
    glimmora::test::DispatchQueued();
    // Both texts start at the left, so the one that also shows the '&' must end further right.
    EXPECT_LT(InkColumns(prefixed, ink).second, InkColumns(literal, ink).second);

    // The text is empty, so any colour found comes from the frame style alone.
    HWND frame = Make("Static", "", SS_GRAYFRAME, 6, 220, 10, 40, 40);
    HWND etched = Make("Static", "", SS_ETCHEDHORZ, 7, 220, 60, 40, 2);
    UpdateWindow(m_parent);
    glimmora::test::DispatchQueued();
    HDC dc = GetDC(frame);
    EXPECT_EQ(GetPixel(dc, 0, 20), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 20, 20), GetSysColor(COLOR_3DFACE))
        << "the parent's default colour inside";
    ReleaseDC(frame, dc);
    HDC line = GetDC(etched);
    // The etched line is two pixels high: the upper row is shadow and the lower one highlight.
    EXPECT_EQ(GetPixel(line, 10, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(line, 10, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    ReleaseDC(etched, line);
    EXPECT_EQ(SendMessage(frame, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
}

TEST_F(ButtonStaticTest, TheDefaultPushButtonWearsTheHighlightFrame)
{
    HWND plain = Make("Button", "Plain", BS_PUSHBUTTON, 1, 10, 10, 80, 24);
    HWND def = Make("Button", "Default", BS_DEFPUSHBUTTON, 2, 100, 10, 80, 24);
    UpdateWindow(m_parent);
    glimmora::test::DispatchQueued();
    HDC a = GetDC(plain);
    HDC b = GetDC(def);
    // Column 0 halfway down the 24-pixel height is the left edge of the frame, clear of the text.
    EXPECT_EQ(GetPixel(a, 0, 12), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(b, 0, 12), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(b, 1, 12), GetSysColor(COLOR_HIGHLIGHT)) << "two pixels wide";
    EXPECT_EQ(GetPixel(a, 40, 2), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(plain, a);
    ReleaseDC(def, b);
    // A dialog reads these codes to tell which push button is the default one and which could
    // become it.
    EXPECT_EQ(SendMessage(def, WM_GETDLGCODE, 0, 0),
        static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
    EXPECT_EQ(SendMessage(plain, WM_GETDLGCODE, 0, 0),
        static_cast<LRESULT>(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
}

} // namespace
