// tests/platform/win32/user/mouse_activate_test.cpp
//
// A press of a mouse button, as the display reports it or automation clicks, first asks the
// window under the pointer whether it activates (WM_MOUSEACTIVATE, passed up to the parents
// by the default procedure); the answer decides whether the top-level window is activated and
// whether the press is still delivered. A press a program posts asks nothing.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"

#include "platform/display/input_sink_store.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace display = glimmora::display;

namespace {

constexpr const char* kMouseActivateClass = "MouseActivateTestWindow";

// A press and release of a button at a screen point, reported to root as the display
// reports the mouse.
void ReportPressAt(HWND root, POINT screen, display::MouseButton button)
{
    auto sink = display::InstalledInputSink();
    ASSERT_TRUE(sink->mouseButton) << "no input sink: no window was made yet";
    RECT r {};
    GetWindowRect(root, &r);
    static std::uint32_t time = 1000;
    time += 2000; // never a double click
    sink->mouseButton(
        HandleToDword(root), button, true, screen.x - r.left, screen.y - r.top, 0, time);
    sink->mouseButton(
        HandleToDword(root), button, false, screen.x - r.left, screen.y - r.top, 0, time + 50);
}

POINT CentreOf(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

const std::vector<UINT> kActivationKinds = { WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP,
    WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_NCLBUTTONDOWN };

class MouseActivateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Get().Clear();
        // Another top-level window is active, so that activation by the press shows.
        m_other = CreateTestWindow(
            kMouseActivateClass, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 10, 200, 150);
        m_frame = CreateTestWindow(kMouseActivateClass, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
            10, 10, 320, 240, nullptr, 0, &m_frameBehaviour);
        m_pane = CreateTestWindow(kMouseActivateClass, "Pane", WS_CHILD | WS_VISIBLE, 20, 20, 200,
            120, m_frame, 1, &m_paneBehaviour);
        m_inner = CreateTestWindow(
            kMouseActivateClass, "Inner", WS_CHILD | WS_VISIBLE, 10, 10, 80, 50, m_pane, 2);
        ASSERT_TRUE(m_other && m_frame && m_pane && m_inner);
        SetForegroundWindow(m_other);
        DispatchQueued();
        ASSERT_EQ(GetActiveWindow(), m_other);
        MessageLog::Get().Clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_frame);
        DestroyWindow(m_other);
        DispatchQueued();
    }

    // The frame answers WM_MOUSEACTIVATE with answer (nothing: the default procedure's).
    void FrameAnswers(std::optional<LRESULT> answer)
    {
        m_frameBehaviour.handler
            = [answer](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_MOUSEACTIVATE)
                return answer;
            return std::nullopt;
        };
    }

    std::vector<LoggedMessage> Logged() { return MessageLog::Get().Only(kActivationKinds); }

    TestWindow m_frameBehaviour;
    TestWindow m_paneBehaviour;
    HWND m_other = nullptr;
    HWND m_frame = nullptr;
    HWND m_pane = nullptr;
    HWND m_inner = nullptr;
};

// Each button: the window under the pointer asks first, its parents next (the default
// procedure passes the question up), all with the top-level window, the hit-test code and the
// press; then the press arrives, and the top-level window is active.
TEST_F(MouseActivateTest, EachButtonAsksTheWindowUnderThePointerThenItsParentsBeforeThePress)
{
    struct Case {
        const char* what;
        display::MouseButton button;
        UINT press;
        UINT release;
    };
    const Case kCases[] = {
        { "left", display::MouseButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP },
        { "right", display::MouseButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP },
        { "middle", display::MouseButton::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetForegroundWindow(m_other);
        DispatchQueued();
        MessageLog::Get().Clear();
        ReportPressAt(m_frame, CentreOf(m_inner), c.button);
        DispatchQueued();
        auto log = Logged();
        ASSERT_EQ(log.size(), 5u);
        const HWND asked[] = { m_inner, m_pane, m_frame };
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(log[i].message, static_cast<UINT>(WM_MOUSEACTIVATE)) << i;
            EXPECT_EQ(log[i].hwnd, asked[i]) << i;
            EXPECT_EQ(reinterpret_cast<HWND>(log[i].wParam), m_frame) << i;
            EXPECT_EQ(LOWORD(log[i].lParam), HTCLIENT) << i;
            EXPECT_EQ(HIWORD(log[i].lParam), c.press) << i;
        }
        EXPECT_EQ(log[3].message, c.press);
        EXPECT_EQ(log[3].hwnd, m_inner);
        EXPECT_EQ(log[4].message, c.release);
        EXPECT_EQ(GetActiveWindow(), m_frame);
    }
}

// The first parent that answers decides: the press is eaten by the EAT answers (its release
// still comes), and the top-level window stays inactive with the NOACTIVATE answers.
TEST_F(MouseActivateTest, TheAnswerDecidesActivationAndWhetherThePressIsDelivered)
{
    struct Case {
        LRESULT answer;
        bool activates;
        bool delivered;
    };
    const Case kCases[] = {
        { MA_ACTIVATE, true, true },
        { MA_ACTIVATEANDEAT, true, false },
        { MA_NOACTIVATE, false, true },
        { MA_NOACTIVATEANDEAT, false, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        FrameAnswers(c.answer);
        SetForegroundWindow(m_other);
        DispatchQueued();
        MessageLog::Get().Clear();
        ReportPressAt(m_frame, CentreOf(m_inner), display::MouseButton::Left);
        DispatchQueued();
        EXPECT_EQ(MessageLog::Get().Count(m_inner, WM_LBUTTONDOWN), c.delivered ? 1u : 0u);
        EXPECT_EQ(MessageLog::Get().Count(m_inner, WM_LBUTTONUP), 1u);
        EXPECT_EQ(GetActiveWindow(), c.activates ? m_frame : m_other);
    }
}

// A child that answers for itself is not overruled by its parents, which are not asked.
TEST_F(MouseActivateTest, AChildsOwnAnswerStopsTheQuestionGoingUp)
{
    m_paneBehaviour.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_MOUSEACTIVATE)
            return MA_NOACTIVATEANDEAT;
        return std::nullopt;
    };
    ReportPressAt(m_frame, CentreOf(m_inner), display::MouseButton::Left);
    DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(m_frame, WM_MOUSEACTIVATE), 0u);
    EXPECT_EQ(MessageLog::Get().Count(m_inner, WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(GetActiveWindow(), m_other);
}

// A press on the frame's caption asks the top-level window with the part pressed and the
// non-client press, before that press.
TEST_F(MouseActivateTest, ANonClientPressAsksWithThePartPressed)
{
    RECT r {};
    GetWindowRect(m_frame, &r);
    POINT caption { (r.left + r.right) / 2, r.top };
    while (caption.y < r.bottom
        && SendMessage(m_frame, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)) != HTCAPTION)
        ++caption.y;
    ASSERT_LT(caption.y, r.bottom) << "no caption found";
    ReportPressAt(m_frame, caption, display::MouseButton::Left);
    DispatchQueued();
    auto log = MessageLog::Get().Only({ WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN }, m_frame);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_MOUSEACTIVATE));
    EXPECT_EQ(reinterpret_cast<HWND>(log[0].wParam), m_frame);
    EXPECT_EQ(LOWORD(log[0].lParam), HTCAPTION);
    EXPECT_EQ(HIWORD(log[0].lParam), WM_NCLBUTTONDOWN);
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_NCLBUTTONDOWN));
    EXPECT_EQ(GetActiveWindow(), m_frame);
}

// Automation's click is the mouse's: it asks as well, before its press. A press a program
// posts is only a message: nothing is asked and nothing activated.
TEST_F(MouseActivateTest, AutomationClicksAskAndPostedPressesDoNot)
{
    ASSERT_TRUE(automation::ClickAt(m_inner, 5, 5));
    DispatchQueued();
    auto log = Logged();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_MOUSEACTIVATE));
    EXPECT_EQ(log[0].hwnd, m_inner);
    EXPECT_EQ(log[3].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GetActiveWindow(), m_frame);

    SetForegroundWindow(m_other);
    DispatchQueued();
    MessageLog::Get().Clear();
    PostMessage(m_inner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessage(m_inner, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(nullptr, WM_MOUSEACTIVATE), 0u);
    EXPECT_EQ(MessageLog::Get().Count(m_inner, WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(GetActiveWindow(), m_other);
}

// A window that has the mouse captured takes its presses without being asked.
TEST_F(MouseActivateTest, APressWhileAWindowHasTheCaptureAsksNothing)
{
    SetCapture(m_inner);
    ASSERT_TRUE(automation::ClickAt(m_inner, 5, 5));
    DispatchQueued();
    ReleaseCapture();
    EXPECT_EQ(MessageLog::Get().Count(nullptr, WM_MOUSEACTIVATE), 0u);
    EXPECT_EQ(MessageLog::Get().Count(m_inner, WM_LBUTTONDOWN), 1u);
}

} // namespace
