// Kit error texts, the raw fax cache, extensions and the FlashPix lock.
#include "imagefile/kit_guards.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KitGuards, ErrorTexts)
{
    // Every code gets a text: a known one, or "Unknown error" with 0.
    for (int code = -400; code <= 10; ++code) {
        CString text = "left over";
        const int found = GetKitErrorText(code, text);
        if (found) {
            EXPECT_EQ(found, 1) << code;
            EXPECT_FALSE(text.IsEmpty()) << code;
            EXPECT_NE(text, "Unknown error") << code;
        } else {
            EXPECT_EQ(text, "Unknown error") << code;
        }
    }
    // The program's own failures and a stopped load are explained.
    for (int code : { kResultMissingArguments, kResultNoReader, kResultLoaderArguments,
             kResultCannotCreate, kResultSaveFailed, KIT_ERROR_USER_ABORT, KIT_SUCCESS }) {
        CString text;
        EXPECT_EQ(GetKitErrorText(code, text), 1) << code;
    }
    // Two bands of codes share one text each, up to their ends.
    const struct {
        int code;
        int found;
        const char* text;
    } kBands[] = {
        { -30, 1, "Internal error" },
        { -62, 1, "Internal error" },
        { -101, 1, "FlashPix error" },
        { -134, 1, "FlashPix error" },
        { -135, 0, "Unknown error" },
    };
    for (const auto& c : kBands) {
        CString text;
        EXPECT_EQ(GetKitErrorText(c.code, text), c.found) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(KitGuards, RawFaxParamsFollowThePathAndTheThread)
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

TEST(KitGuards, ExtensionsAndFlashPixLock)
{
    EXPECT_TRUE(HasExtension("/x/photo.JPG", ".jpg"));
    EXPECT_FALSE(HasExtension("/x.d/photo", ".d"));
    EXPECT_FALSE(HasExtension("", ".jpg"));
    EXPECT_FALSE(HasExtension(nullptr, ".jpg"));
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

TEST(KitGuards, KitPageIsPerThreadAndRestored)
{
    EXPECT_EQ(GetKitPage(), 0);
    {
        KitPageScope scope(3);
        EXPECT_EQ(GetKitPage(), 3);
        EXPECT_EQ(CurrentKitLoadOptions().Page, 3);
        std::thread other([] { EXPECT_EQ(GetKitPage(), 0); });
        other.join();
    }
    EXPECT_EQ(GetKitPage(), 0);
}

} // namespace
