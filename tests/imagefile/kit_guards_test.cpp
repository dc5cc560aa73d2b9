// The guarded kit loads: the kit's own codes come through, the thread's page is passed, and
// the plain load's raw fax path lasts only as long as the load.
#include "imagefile/kit_guards.h"
#include "imagefile/kit_page.h"
#include "imagefile/raw_fax_params.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// The page is not an argument: the same call on the same one-picture BMP succeeds on the default
// page and gives KIT_ERROR_PAGE_NOT_FOUND once a scope sets page 2, so the guard must take it from
// the thread.
TEST(KitGuards, LoadsPassTheThreadsPage)
{
    BitmapPtr picture = MakeBitmap(4, 3, RGB(10, 20, 30));
    const std::string path = HomePath("one.bmp");
    SaveBitmap(path, picture.get(), KIT_FMT_BMP);
    {
        KitBitmap bitmap = {};
        EXPECT_EQ(GuardedLoadFile(
                      path.c_str(), &bitmap, 0, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(bitmap.Width, 4);
        // KIT_LOAD_ALLOCATE made the load allocate the pixels, so they are freed here; the refused
        // load below must leave nothing to free.
        KitFreeBitmap(&bitmap);
    }
    KitPageScope scope(2);
    KitBitmap bitmap = {};
    EXPECT_EQ(GuardedLoadFile(
                  path.c_str(), &bitmap, 0, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr, nullptr),
        KIT_ERROR_PAGE_NOT_FOUND);
    EXPECT_FALSE(bitmap.Allocated);
}

TEST(KitGuards, PlainLoadForgetsItsFaxPathAlsoOnFailure)
{
    KitBitmap fax = {};
    fax.Width = 1728;
    fax.Height = 1100;
    const std::string path = HomePath("missing.fax");
    ASSERT_EQ(RememberRawFaxParams(path.c_str(), 66, &fax), 0);
    KitBitmap bitmap = {};
    const int rc = GuardedLoadFilePlain(path.c_str(), &bitmap, 0, KIT_ORDER_BGR);
    // The code must be one of the kit's own for the missing file, not the guard's result for a
    // caught exception.
    EXPECT_LT(rc, KIT_FAILURE);
    EXPECT_NE(rc, kResultException);
    EXPECT_FALSE(bitmap.Allocated);
    RawFaxParams params = {};
    // A return of 1 with the words still zero means the failed load left no parameters behind.
    EXPECT_EQ(SupplyRawFaxParams(nullptr, &params), 1);
    EXPECT_EQ(params.words[0], 0u);
    RememberRawFaxParams(path.c_str(), 3, &fax);
}

} // namespace
