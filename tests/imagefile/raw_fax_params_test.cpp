// The raw fax parameter cache: by path, by thread, across renames.
#include "imagefile/raw_fax_params.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RawFaxParams, FollowThePathAndTheThread)
{
    KitBitmap bitmap = {};
    bitmap.Width = 1728;
    bitmap.Height = 2200;
    bitmap.XResolution = 204;
    bitmap.YResolution = 196;
    EXPECT_EQ(RememberRawFaxParams("", 66, &bitmap), static_cast<HRESULT>(0x80070057));
    EXPECT_EQ(RememberRawFaxParams("/a/Page.FAX", 67, nullptr), static_cast<HRESULT>(0x80070057));
    ASSERT_EQ(RememberRawFaxParams("/a/Page.FAX", 67, &bitmap), 0);

    RawFaxParams params = {};
    SetRawFaxLoadPath("/a/page.fax");
    EXPECT_EQ(SupplyRawFaxParams(nullptr, &params), 1);
    const DWORD expected[8] = { 67, 1728, 2200, 1, 204, 196, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(params.words[i], expected[i]) << i;

    // Another thread has no current path: nothing is supplied there.
    std::thread other([] {
        RawFaxParams none = {};
        EXPECT_EQ(SupplyRawFaxParams(nullptr, &none), 1);
        EXPECT_EQ(none.words[0], 0u);
    });
    other.join();

    // Renamed by the save dialog: the params move to the new name.
    EXPECT_EQ(RenameRawFaxParams("/a/page.fax", "/a/PAGE.fax"), 1);
    EXPECT_EQ(RenameRawFaxParams("/a/page.fax", "/b/final.fax"), 0);
    RawFaxParams moved = {};
    SupplyRawFaxParams(nullptr, &moved);
    EXPECT_EQ(moved.words[0], 0u);
    SetRawFaxLoadPath("/b/final.fax");
    SupplyRawFaxParams(nullptr, &moved);
    EXPECT_EQ(moved.words[1], 1728u);

    // Saved again as TIFF: forgotten.
    RememberRawFaxParams("/b/final.fax", 3, &bitmap);
    RawFaxParams gone = {};
    SupplyRawFaxParams(nullptr, &gone);
    EXPECT_EQ(gone.words[0], 0u);
    SetRawFaxLoadPath(nullptr);
}

} // namespace
