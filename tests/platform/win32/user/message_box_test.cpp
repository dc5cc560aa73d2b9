// tests/platform/win32/user/message_box_test.cpp
//
// Message boxes through the automation interface: responders answer in order and see what
// was shown; with none, every button set answers with its default button and one stderr line.
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace automation = glimmora::automation;

// The scripted answers form a queue and each box shown here takes the entry at its front. The
// lambda, pushed first, answers the first box with IDNO. The fixed IDYES answers the second, which
// leaves nothing pending.
TEST(MessageBox, RespondersAnswerInOrderAndSeeTheBox)
{
    // A handle built from a bare number is enough, because the test only compares it with the
    // owner the responder saw.
    HWND owner = DwordToHandle<HWND>(0x42);
    std::string seen_text, seen_caption;
    UINT seen_type = 0;
    HWND seen_owner = nullptr;
    // The lambda captures the locals by reference and runs inside the MessageBox call below, so
    // they have to be declared before it and still be alive then.
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        seen_owner = box.owner;
        seen_text = box.text;
        seen_caption = box.caption;
        seen_type = box.type;
        return IDNO;
    });
    automation::PushMessageBoxAnswer(IDYES);

    EXPECT_EQ(MessageBox(owner, "Delete?\nReally", "Title", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen_owner, owner);
    EXPECT_EQ(seen_text, "Delete?\nReally");
    EXPECT_EQ(seen_caption, "Title");
    EXPECT_EQ(seen_type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(MessageBox(nullptr, "second", nullptr, MB_YESNO), IDYES);
    EXPECT_EQ(automation::PendingMessageBoxResponders(), 0u);
    EXPECT_FALSE(automation::LastMessageBoxWasUnanswered());

    // The list keeps boxes in the order they were shown, with the answer each one got. The exact
    // count of two relies on the list being empty when the test starts.
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].result, IDNO);
    EXPECT_TRUE(shown[0].answered_by_responder);
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(shown[1].caption, "Error"); // a null caption reads "Error"
    automation::ClearShownMessageBoxes();
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

// No responder is queued here, so each answer comes from the button set and the MB_DEFBUTTON flag
// alone.
TEST(MessageBox, HeadlessAnswersWithTheDefaultButton)
{
    struct Case {
        UINT type;
        int expected;
    };
    // Example: MB_YESNOCANCEL offers Yes, No, Cancel, so MB_DEFBUTTON3 picks the third, IDCANCEL.
    // MB_DEFBUTTON4 points past the end and falls back to the first, IDYES.
    const Case kCases[] = {
        { MB_OK, IDOK }, { MB_OK | MB_DEFBUTTON2, IDOK }, // past the last button: the first
        { MB_OKCANCEL, IDOK }, { MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL },
        { MB_ABORTRETRYIGNORE, IDABORT }, { MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE },
        { MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL }, { MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES },
        { MB_YESNO | MB_ICONWARNING, IDYES }, { MB_YESNO | MB_DEFBUTTON2, IDNO },
        { MB_RETRYCANCEL, IDRETRY }, { MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL },
        { MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN },
        { MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE },
        { 0x0000000Fu, 0 }, // no such button set
    };
    // Records left by earlier tests would upset both the size check and the look at entry 0 below.
    automation::ClearShownMessageBoxes();
    for (const auto& c : kCases) {
        // The lookup function and the real call must agree for every row. The type is printed in
        // hexadecimal so that a failing row can be found in the table.
        EXPECT_EQ(automation::DefaultMessageBoxButton(c.type), c.expected) << std::hex << c.type;
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected) << std::hex << c.type;
    }
    auto shown = automation::ShownMessageBoxes();
    // The row with the unknown button set is counted too: a box that answers 0 is still recorded.
    ASSERT_EQ(shown.size(), std::size(kCases));
    EXPECT_FALSE(shown[0].answered_by_responder);
}

TEST(MessageBox, HeadlessWritesOneStderrLine)
{
    // Capturing must begin before the box is shown. GetCapturedStderr ends the capture, which is
    // why the second half of the test starts a new one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        MessageBox(nullptr, "Line one\nLine two", "Glimmora ", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(automation::LastMessageBoxWasUnanswered());
    // The line break in the text comes out as a backslash and an n, which keeps the report on one
    // line. The caption is written unchanged, so its trailing space shows up before the colon.
    EXPECT_EQ(err, "[message box] Glimmora : Line one\\nLine two -> IDNO (headless default)\n");

    // A box answered by a responder is not reported.
    automation::PushMessageBoxAnswer(IDOK);
    testing::internal::CaptureStderr();
    MessageBox(nullptr, "quiet", "c", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Half of the 8 * 25 = 200 boxes find a scripted answer, and the other 100 fall back to the
// default. An entry handed out twice or lost under contention would shift the two totals.
TEST(MessageBox, BoxesFromManyThreadsAreAllAnsweredAndRecorded)
{
    automation::ClearShownMessageBoxes();
    constexpr int kThreads = 8, kPerThread = 25;
    // IDCANCEL is chosen because the default of MB_OKCANCEL is IDOK, so the result alone tells a
    // scripted answer from a headless one.
    for (int i = 0; i < kThreads * kPerThread / 2; ++i)
        automation::PushMessageBoxAnswer(IDCANCEL);
    std::atomic<int> cancels { 0 }, oks { 0 };
    std::vector<std::thread> threads;
    // The boxes without a responder each write a line to stderr. The capture spans the whole life
    // of the threads to keep those lines out of the test output.
    testing::internal::CaptureStderr();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                int r = MessageBox(nullptr, "worker", "c", MB_OKCANCEL);
                (r == IDCANCEL ? cancels : oks)++;
            }
        });
    // The totals and the record list are final only once every worker has been joined.
    for (auto& th : threads)
        th.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cancels.load(), kThreads * kPerThread / 2);
    EXPECT_EQ(oks.load(), kThreads * kPerThread / 2);
    EXPECT_EQ(automation::ShownMessageBoxes().size(), size_t(kThreads * kPerThread));
}

TEST(MessageBox, BeepsAreRecorded)
{
    // The check below compares the whole list, so beeps from earlier tests have to go first.
    automation::ClearPlayedBeeps();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
    // The values are kept in call order and exactly as passed, 0xFFFFFFFF included.
    EXPECT_EQ(automation::PlayedBeeps(), (std::vector<UINT> { MB_ICONEXCLAMATION, 0xFFFFFFFFu }));
    automation::ClearPlayedBeeps();
    EXPECT_TRUE(automation::PlayedBeeps().empty());
}

// --- What a person at a screen meets --------------------------------------------------------

namespace {

// Acts as if someone sat at the screen for one test.
struct PersonAtScreen {
    PersonAtScreen() { automation::SimulatePersonAtScreen(true); }
    // A destructor does the reset because it also runs when a failed ASSERT leaves the test early.
    // The switch is global, so later headless tests would otherwise meet a box that waits for a
    // person.
    ~PersonAtScreen()
    {
        automation::SimulatePersonAtScreen(false);
        automation::ClearShownDialogs(); // other tests count the dialogs they show
        automation::ClearShownMessageBoxes();
    }
};

// A missing or hidden button is reported with its id, but the check is not fatal: the caller still
// receives the handle, which may be null.
HWND ButtonOf(HWND box, int id)
{
    HWND b = automation::FindWindowByControlId(box, id);
    EXPECT_TRUE(b && automation::IsVisible(b)) << id;
    return b;
}

RECT RectIn(HWND box, HWND child)
{
    RECT r {};
    GetWindowRect(child, &r);
    // A null source window means screen coordinates, so this turns the rectangle into client
    // coordinates of the box. A RECT has the layout of two POINTs, hence the count of 2.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

// The box is a dialog with the set's buttons; Enter takes the default button, Esc answers
// Cancel, or OK where OK is the only button, and is refused where the person must choose.
TEST(MessageBoxOnScreen, KeysAndClicksAnswerAsAPersonExpects)
{
    PersonAtScreen person;
    enum class Act { Enter, Escape, ClickNo };
    struct Case {
        UINT type;
        Act act;
        int expected; // 0: the box stays, and Yes is clicked after
        std::vector<int> buttons;
    };
    const Case kCases[] = {
        { MB_OK | MB_ICONINFORMATION, Act::Escape, IDOK, { IDOK } },
        { MB_OK, Act::Enter, IDOK, { IDOK } },
        { MB_OKCANCEL | MB_ICONEXCLAMATION, Act::Escape, IDCANCEL, { IDOK, IDCANCEL } },
        { MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, Act::Enter, IDNO, { IDYES, IDNO } },
        { MB_YESNO, Act::Escape, 0, { IDYES, IDNO } },
        { MB_YESNOCANCEL | MB_ICONHAND, Act::ClickNo, IDNO, { IDYES, IDNO, IDCANCEL } },
        { MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, Act::Enter, IDIGNORE,
            { IDABORT, IDRETRY, IDIGNORE } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        bool stayed = false;
        // With a person simulated, MessageBox opens a real dialog, so the script goes into the
        // dialog queue and not the message box queue. It runs while MessageBox is still waiting,
        // and what it presses or clicks decides the answer.
        automation::PushDialogResponder([&](HWND box) {
            EXPECT_EQ(automation::WindowText(box), "Question");
            for (int id : c.buttons)
                ButtonOf(box, id);
            // Keys go to the control that has the focus, as they would from a keyboard, so the
            // dialog itself has to turn them into an answer.
            HWND focus = automation::FocusedWindow();
            switch (c.act) {
            case Act::Enter:
                automation::PressKey(focus, VK_RETURN);
                break;
            case Act::Escape:
                automation::PressKey(focus, VK_ESCAPE);
                break;
            case Act::ClickNo:
                automation::Click(ButtonOf(box, IDNO));
                break;
            }
            // Esc must leave a Yes/No box open. The click on Yes then ends it, since the modal
            // call would otherwise keep waiting.
            if (c.expected == 0) {
                stayed = IsWindowVisible(box) != FALSE;
                automation::Click(ButtonOf(box, IDYES));
            }
        });
        const int answer = MessageBox(nullptr, "Keep the change?", "Question", c.type);
        // A row that expects 0 ends through the extra click: MB_YESNO with Escape therefore
        // returns IDYES.
        EXPECT_EQ(answer, c.expected ? c.expected : IDYES);
        EXPECT_FALSE(automation::LastMessageBoxWasUnanswered());
        if (c.expected == 0)
            EXPECT_TRUE(stayed);
    }
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
}

// A long text wraps to a readable width; the sign, the text and the buttons do not overlap and
// the box fits on the work area.
TEST(MessageBoxOnScreen, LongTextWrapsAndNothingOverlaps)
{
    PersonAtScreen person;
    std::string text = "The picture could not be saved because the folder is read-only.";
    for (int i = 0; i < 4; ++i)
        text += " Choose another folder, or ask the owner of this one to let you write in it.";
    text += "\nNothing was changed.";
    const std::string shot = glimmora::test::HomePath("message_box.png");
    bool saved = false;
    automation::PushDialogResponder([&](HWND box) {
        HWND label = automation::FindWindowByText(box, text.c_str());
        ASSERT_TRUE(label);
        const RECT t = RectIn(box, label);
        // MapDialogRect converts dialog units to pixels using the font of the box, so the limits
        // follow the font. Eight vertical units are one character height, so the text must be
        // taller than three of them.
        RECT units { 0, 0, 230, 8 };
        MapDialogRect(box, &units);
        EXPECT_LE(t.right - t.left, units.right);
        EXPECT_GT(t.bottom - t.top, 3 * units.bottom); // wrapped over several lines
        const RECT yes = RectIn(box, ButtonOf(box, IDYES));
        const RECT no = RectIn(box, ButtonOf(box, IDNO));
        // The buttons start below the text and share one row, with Yes to the left of No. Touching
        // edges are accepted.
        EXPECT_GE(yes.top, t.bottom);
        EXPECT_LE(yes.right, no.left);
        EXPECT_EQ(yes.top, no.top);
        EXPECT_GT(t.left, GetSystemMetrics(SM_CXICON)); // beside the sign
        RECT client {};
        GetClientRect(box, &client);
        EXPECT_LE(no.right, client.right);
        EXPECT_LE(no.bottom, client.bottom);
        // The frame and the work area are both in screen coordinates, unlike the rectangles above,
        // which are relative to the client area of the box.
        RECT frame {}, work {};
        GetWindowRect(box, &frame);
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.right, work.right);
        EXPECT_LE(frame.bottom, work.bottom);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(box);
        saved = automation::SaveWindowPng(box, shot);
        // The click answers the box, so every measurement and the picture have to come before it.
        automation::Click(ButtonOf(box, IDNO));
    });
    EXPECT_EQ(MessageBox(nullptr, text.c_str(), "Saving", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_TRUE(saved);
}

// A modal dialog nobody scripted waits for the person instead of cancelling itself at once.
TEST(MessageBoxOnScreen, AnUnscriptedModalDialogWaitsForThePerson)
{
    PersonAtScreen person;
    static const DLGITEMTEMPLATE kItems[] = {
        { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14 },
    };
    static const DLGTEMPLATE kDialog { WS_POPUP | WS_CAPTION | DS_SETFONT, 0, "Waiting", 8, "Sans",
        0, 0, 80, 40, kItems, 1 };
    // The "person" answers a little later, from a timer of the dialog's own thread.
    static bool clicked;
    // The timer callback must convert to a plain function pointer and cannot capture, so the flag
    // is static. A static keeps its value when the test is repeated in one process, hence the
    // reset.
    clicked = false;
    // Without a window, the callback runs when the dialog's modal loop dispatches the timer
    // message. The timer repeats, so a tick that comes too early does nothing and a later one
    // tries again.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = automation::FindWindowByTitle("Waiting");
        // Only once the dialog was left to the person (its modal loop runs).
        if (box && !clicked && IsWindowVisible(box) && !automation::ShownDialogs().empty()) {
            // Set before the click, so a further tick cannot click a second time.
            clicked = true;
            automation::Click(automation::FindWindowByControlId(box, IDOK));
        }
    });
    // The call returns only after EndDialog, and its result is the value given there. The click
    // from the timer leads to that through WM_COMMAND.
    const INT_PTR result = DialogBoxIndirectParam(
        nullptr, &kDialog, nullptr,
        [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
            if (m == WM_COMMAND && LOWORD(w) == IDOK) {
                EndDialog(d, IDOK);
                return TRUE;
            }
            // TRUE for WM_INITDIALOG lets the dialog place the initial focus. FALSE for the rest
            // leaves them to the default handling.
            return m == WM_INITDIALOG;
        },
        0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, IDOK);
    auto shown = automation::ShownDialogs();
    ASSERT_FALSE(shown.empty());
    // The click came from the timer and not from a queued responder, so the record must not claim
    // a scripted answer.
    EXPECT_FALSE(shown.back().answered_by_responder);
}
