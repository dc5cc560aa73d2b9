// tests/platform/win32/user/message_box_test.cpp
//
// Message boxes through the automation interface: responders answer in order and see what
// was shown; with none, every button set answers with its default button and one stderr line.
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace automation = glimmora::automation;

TEST(MessageBox, RespondersAnswerInOrderAndSeeTheBox)
{
    HWND owner = DwordToHandle<HWND>(0x42);
    std::string seen_text, seen_caption;
    UINT seen_type = 0;
    HWND seen_owner = nullptr;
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

    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].result, IDNO);
    EXPECT_TRUE(shown[0].answered_by_responder);
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(shown[1].caption, "Error"); // a null caption reads "Error"
    automation::ClearShownMessageBoxes();
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST(MessageBox, HeadlessAnswersWithTheDefaultButton)
{
    struct Case {
        UINT type;
        int expected;
    };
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
    automation::ClearShownMessageBoxes();
    for (const auto& c : kCases) {
        EXPECT_EQ(automation::DefaultMessageBoxButton(c.type), c.expected) << std::hex << c.type;
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected) << std::hex << c.type;
    }
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), std::size(kCases));
    EXPECT_FALSE(shown[0].answered_by_responder);
}

TEST(MessageBox, HeadlessWritesOneStderrLine)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        MessageBox(nullptr, "Line one\nLine two", "Glimmora ", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(automation::LastMessageBoxWasUnanswered());
    EXPECT_EQ(err, "[message box] Glimmora : Line one\\nLine two -> IDNO (headless default)\n");

    // A box answered by a responder is not reported.
    automation::PushMessageBoxAnswer(IDOK);
    testing::internal::CaptureStderr();
    MessageBox(nullptr, "quiet", "c", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MessageBox, BoxesFromManyThreadsAreAllAnsweredAndRecorded)
{
    automation::ClearShownMessageBoxes();
    constexpr int kThreads = 8, kPerThread = 25;
    for (int i = 0; i < kThreads * kPerThread / 2; ++i)
        automation::PushMessageBoxAnswer(IDCANCEL);
    std::atomic<int> cancels { 0 }, oks { 0 };
    std::vector<std::thread> threads;
    testing::internal::CaptureStderr();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                int r = MessageBox(nullptr, "worker", "c", MB_OKCANCEL);
                (r == IDCANCEL ? cancels : oks)++;
            }
        });
    for (auto& th : threads)
        th.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cancels.load(), kThreads * kPerThread / 2);
    EXPECT_EQ(oks.load(), kThreads * kPerThread / 2);
    EXPECT_EQ(automation::ShownMessageBoxes().size(), size_t(kThreads * kPerThread));
}

TEST(MessageBox, BeepsAreRecorded)
{
    automation::ClearPlayedBeeps();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
    EXPECT_EQ(automation::PlayedBeeps(), (std::vector<UINT> { MB_ICONEXCLAMATION, 0xFFFFFFFFu }));
    automation::ClearPlayedBeeps();
    EXPECT_TRUE(automation::PlayedBeeps().empty());
}
