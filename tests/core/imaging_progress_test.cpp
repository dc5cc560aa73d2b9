// Per-thread routing of imaging progress.
#include "core/imaging_progress.h"

#include "platform/imaging/kit.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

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
    const KitStatusCallback before = KitGetStatusCallback();
    ASSERT_TRUE(RegisterImagingProgress(Record, 1, FALSE));
    const KitStatusCallback router = KitGetStatusCallback();
    EXPECT_NE(router, before);

    std::promise<void> secondRegistered, firstLeft;
    std::thread second([&] {
        EXPECT_TRUE(RegisterImagingProgress(Record, 2, FALSE));
        secondRegistered.set_value();
        firstLeft.get_future().wait();
        EXPECT_EQ(KitGetStatusCallback(), router);
        EXPECT_TRUE(UnregisterImagingProgress());
    });
    secondRegistered.get_future().wait();
    EXPECT_TRUE(UnregisterImagingProgress());
    // The router forwards the kit's reports to the reporting thread: this one has left.
    EXPECT_EQ(router(40), -100);
    firstLeft.set_value();
    second.join();
    EXPECT_EQ(KitGetStatusCallback(), before);
}

std::vector<int> g_seen;

int Collect(int value, DWORD)
{
    g_seen.push_back(value);
    return 1;
}

// A 64 x 300 bitmap file in the test's home, tall enough for several progress reports; its
// path, or empty when it could not be written.
std::string WriteTallBitmap(const char* name)
{
    KitBitmap picture {};
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, 64, 300, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return {};
    const std::string path = glimmora::test::TempHome() + "/" + name;
    const bool saved
        = KitSaveFile(path.c_str(), &picture, KIT_FMT_BMP, 24, 0, 0, nullptr) == KIT_SUCCESS;
    KitFreeBitmap(&picture);
    return saved ? path : std::string();
}

// A real load on a registered thread reaches the thread's callback through the kit, mapped
// into its range; a callback that says stop ends the load with the kit's abort code.
TEST(ImagingProgress, KitLoadsReportThroughTheRouter)
{
    const std::string path = WriteTallBitmap("progress.bmp");
    ASSERT_FALSE(path.empty());

    g_seen.clear();
    ASSERT_TRUE(RegisterImagingProgress(Collect, 0, FALSE));
    ASSERT_TRUE(SetImagingProgressRange(20, 40));
    KitBitmap loaded {};
    EXPECT_EQ(KitLoadBitmap(path.c_str(), &loaded, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    KitFreeBitmap(&loaded);
    ASSERT_FALSE(g_seen.empty());
    for (int value : g_seen) {
        EXPECT_GE(value, 20);
        EXPECT_LE(value, 40);
    }
    EXPECT_EQ(g_seen.back(), 40);

    ASSERT_TRUE(RegisterImagingProgress(Stop, 0, TRUE));
    KitBitmap stopped {};
    EXPECT_EQ(KitLoadBitmap(path.c_str(), &stopped, 24, KIT_ORDER_BGR), KIT_ERROR_USER_ABORT);
    KitFreeBitmap(&stopped);
    EXPECT_TRUE(UnregisterImagingProgress());
    EXPECT_EQ(KitGetStatusCallback(), nullptr);
}

// Batch workers load photos side by side while one of them shows progress: a registration
// that says stop is heard only by the loads of its own thread.
TEST(ImagingProgress, ALoadOnAnotherThreadIsNeitherHeardNorStopped)
{
    const std::string path = WriteTallBitmap("side.bmp");
    ASSERT_FALSE(path.empty());

    ASSERT_TRUE(RegisterImagingProgress(Stop, 0, FALSE));
    int result = 0;
    std::thread other([&] {
        KitBitmap loaded {};
        result = KitLoadBitmap(path.c_str(), &loaded, 24, KIT_ORDER_BGR);
        KitFreeBitmap(&loaded);
    });
    other.join();
    EXPECT_EQ(result, KIT_SUCCESS);
    KitBitmap mine {};
    EXPECT_EQ(KitLoadBitmap(path.c_str(), &mine, 24, KIT_ORDER_BGR), KIT_ERROR_USER_ABORT);
    KitFreeBitmap(&mine);

    // A thread that leaves puts back its own callback, whoever else is still registered.
    std::promise<void> otherRegistered, mainLeft;
    std::thread second([&] {
        EXPECT_TRUE(RegisterImagingProgress(Record, 2, FALSE));
        otherRegistered.set_value();
        mainLeft.get_future().wait();
        EXPECT_TRUE(UnregisterImagingProgress());
        EXPECT_EQ(KitGetStatusCallback(), nullptr);
    });
    otherRegistered.get_future().wait();
    EXPECT_TRUE(UnregisterImagingProgress());
    EXPECT_EQ(KitGetStatusCallback(), nullptr);
    KitBitmap after {};
    EXPECT_EQ(KitLoadBitmap(path.c_str(), &after, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    KitFreeBitmap(&after);
    mainLeft.set_value();
    second.join();
}

} // namespace
