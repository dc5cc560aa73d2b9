// The calling thread's kit page.
#include "imagefile/kit_page.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KitPage, IsPerThreadAndRestored)
{
    EXPECT_EQ(GetKitPage(), 0);
    {
        KitPageScope scope(3);
        EXPECT_EQ(GetKitPage(), 3);
        EXPECT_EQ(CurrentKitLoadOptions().Page, 3);
        // The second thread runs while the scope holds page 3 here, and is joined before the scope
        // ends, so its 0 proves separation.
        std::thread other([] { EXPECT_EQ(GetKitPage(), 0); });
        other.join();
    }
    EXPECT_EQ(GetKitPage(), 0);
}

} // namespace
