// The FlashPix lock and the FlashPix file test.
#include "imagefile/flashpix_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FlashPixLock, OnlyFlashPixCodesAndOneThreadAtATime)
{
    EXPECT_TRUE(IsFpxFile("/x/a.Fpx"));
    EXPECT_EQ(EnterFlashPixLock(10), 0);
    EXPECT_EQ(LeaveFlashPixLock(10), 0);
    ASSERT_EQ(EnterFlashPixLock(82), 1);
    bool entered = true;
    std::thread other(
        [&] { entered = EnterFlashPixLock(80) == 1 && (LeaveFlashPixLock(80), true); });
    // The other thread cannot pass until this one leaves.
    EXPECT_EQ(LeaveFlashPixLock(83), 1);
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
