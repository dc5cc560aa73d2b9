// Per-thread routing of imaging progress.
#include "core/imaging_progress.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

int g_lastValue = -1;
DWORD g_lastData = 0;

int Record(int value, DWORD data)
{
    g_lastValue = value;
    g_lastData = data;
    return 1;
}

int Stop(int, DWORD)
{
    return 0;
}

TEST(ImagingProgress, MapsReportsIntoTheThreadsRange)
{
    ASSERT_TRUE(RegisterImagingProgress(Record, 7, FALSE));
    EXPECT_TRUE(HasImagingProgress());
    EXPECT_EQ(ReportImagingProgress(33), 1);
    EXPECT_EQ(g_lastValue, 33);
    EXPECT_EQ(g_lastData, 7u);
    ASSERT_TRUE(SetImagingProgressRange(20, 40));
    ReportImagingProgress(50);
    EXPECT_EQ(g_lastValue, 30);
    ReportImagingProgress(1); // (20 * 1 + 50) / 100 + 20
    EXPECT_EQ(g_lastValue, 20);
    EXPECT_TRUE(UnregisterImagingProgress());
    EXPECT_FALSE(HasImagingProgress());
}

TEST(ImagingProgress, RegistrationRules)
{
    EXPECT_FALSE(RegisterImagingProgress(nullptr, 0, TRUE));
    EXPECT_FALSE(UnregisterImagingProgress());
    EXPECT_FALSE(SetImagingProgressRange(0, 10));
    ASSERT_TRUE(RegisterImagingProgress(Record, 1, FALSE));
    EXPECT_FALSE(RegisterImagingProgress(Stop, 2, FALSE));
    EXPECT_EQ(ReportImagingProgress(10), 1); // still the first callback
    ASSERT_TRUE(RegisterImagingProgress(Stop, 2, TRUE));
    EXPECT_EQ(ReportImagingProgress(10), 0);
    EXPECT_TRUE(UnregisterImagingProgress());
}

TEST(ImagingProgress, UnregisteredThreadGetsMinus100AndNoCallback)
{
    ASSERT_TRUE(RegisterImagingProgress(Record, 1, FALSE));
    g_lastValue = -1;
    int result = 0;
    std::thread other([&] { result = ReportImagingProgress(50); });
    other.join();
    EXPECT_EQ(result, -100);
    EXPECT_EQ(g_lastValue, -1);
    UnregisterImagingProgress();
}

TEST(ImagingProgress, KitCallbackStaysUntilTheLastThreadUnregisters)
{
    const KitStatusCallbackFunc before = GetInstalledKitStatusCallbackForTesting();
    ASSERT_TRUE(RegisterImagingProgress(Record, 1, FALSE));
    const KitStatusCallbackFunc router = GetInstalledKitStatusCallbackForTesting();
    EXPECT_NE(router, before);

    std::promise<void> secondRegistered, firstLeft;
    std::thread second([&] {
        EXPECT_TRUE(RegisterImagingProgress(Record, 2, FALSE));
        secondRegistered.set_value();
        firstLeft.get_future().wait();
        EXPECT_EQ(GetInstalledKitStatusCallbackForTesting(), router);
        EXPECT_TRUE(UnregisterImagingProgress());
    });
    secondRegistered.get_future().wait();
    EXPECT_TRUE(UnregisterImagingProgress());
    // The router forwards the kit's reports to the reporting thread: this one has left.
    EXPECT_EQ(router(40), -100);
    firstLeft.set_value();
    second.join();
    EXPECT_EQ(GetInstalledKitStatusCallbackForTesting(), before);
}

} // namespace
