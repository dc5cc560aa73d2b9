// tests/core/imaging_progress_test.cpp
//
// Progress routing: each thread's reports reach its own callback mapped into its range; the
// kit's callback points at the router while any thread is registered.
#include "core/imaging_progress.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

int g_lastValue = 0;
DWORD g_lastUser = 0;
int Record(int value, DWORD user)
{
    g_lastValue = value;
    g_lastUser = user;
    return 7;
}

int KitDefault(int)
{
    return 0;
}

} // namespace

TEST(ImagingProgress, RangeMapping)
{
    SetKitStatusCallback(&KitDefault);
    ASSERT_TRUE(RegisterImagingProgress(&Record, 42, FALSE));
    struct Case {
        int min, max, percent, expected;
    };
    const Case cases[] = {
        { 0, 100, 33, 33 },
        { 20, 40, 50, 30 },
        { 0, 3, 50, 2 }, // (3*50+50)/100 = 2
        { 0, 3, 49, 1 },
        { 100, 0, 25, 76 }, // a falling range: (-100*25+50)/100 = -24 (toward zero), + 100
        { -10, 10, 0, -10 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetImagingProgressRange(c.min, c.max));
        EXPECT_EQ(ReportImagingProgress(c.percent), 7);
        EXPECT_EQ(g_lastValue, c.expected) << c.min << ".." << c.max << " at " << c.percent;
        EXPECT_EQ(g_lastUser, 42u);
    }
    EXPECT_TRUE(UnregisterImagingProgress());
    EXPECT_EQ(GetKitStatusCallback(), &KitDefault);
}

TEST(ImagingProgress, RegistrationRules)
{
    SetKitStatusCallback(&KitDefault);
    EXPECT_FALSE(RegisterImagingProgress(nullptr, 0, TRUE));
    EXPECT_FALSE(UnregisterImagingProgress());
    EXPECT_FALSE(SetImagingProgressRange(0, 1));
    EXPECT_FALSE(HasImagingProgress());
    g_lastValue = -1;
    EXPECT_EQ(ReportImagingProgress(50), -100); // nobody registered on this thread
    EXPECT_EQ(g_lastValue, -1);

    ASSERT_TRUE(RegisterImagingProgress(&Record, 1, FALSE));
    EXPECT_FALSE(RegisterImagingProgress(&Record, 2, FALSE));
    EXPECT_TRUE(RegisterImagingProgress(&Record, 3, TRUE)); // replaces, range back to 0..100
    EXPECT_EQ(ReportImagingProgress(10), 7);
    EXPECT_EQ(g_lastUser, 3u);
    EXPECT_EQ(GetKitStatusCallback(), &ReportImagingProgress);

    // A second thread registers; the first leaves: the kit stays with the router until the
    // second leaves too.
    std::promise<void> registered, firstLeft;
    std::thread other([&] {
        EXPECT_TRUE(RegisterImagingProgress(&Record, 9, FALSE));
        registered.set_value();
        firstLeft.get_future().wait();
        EXPECT_EQ(GetKitStatusCallback(), &ReportImagingProgress);
        EXPECT_EQ(ReportImagingProgress(50), 7);
        EXPECT_EQ(g_lastUser, 9u);
        EXPECT_TRUE(UnregisterImagingProgress());
    });
    registered.get_future().wait();
    EXPECT_TRUE(UnregisterImagingProgress());
    EXPECT_EQ(ReportImagingProgress(10), -100);
    firstLeft.set_value();
    other.join();
    EXPECT_EQ(GetKitStatusCallback(), &KitDefault);
}
