// tests/platform/imaging/kit_clipboard_test.cpp
//
// The kit's clipboard: a copied picture pastes back the same at every depth, an empty
// clipboard or one with only text has no picture, and a damaged picture block is refused
// without a half-made bitmap.
#include "platform/imaging/kit_clipboard.h"

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/imaging/kit_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using glimmora::test::Bitmap;

// Puts bytes on the clipboard as a block of format, after emptying it.
void PutBlock(UINT format, const void* bytes, size_t size)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
}

TEST(KitClipboard, ACopiedPicturePastesBackTheSame)
{
    for (int bits : { 1, 8, 24, 32 }) {
        Bitmap original;
        glimmora::test::MakePattern(original.get(), 13, 7, bits);
        ASSERT_EQ(KitCopyToClipboard(nullptr, original.get()), KIT_SUCCESS) << bits;
        EXPECT_TRUE(KitClipboardReady()) << bits;
        Bitmap pasted;
        ASSERT_EQ(KitPasteFromClipboard(nullptr, pasted.get()), KIT_SUCCESS) << bits;
        EXPECT_EQ(glimmora::test::MaxDifference(original.get(), pasted.get()), 0) << bits;
    }
}

TEST(KitClipboard, NoPictureAndADamagedOneAreRefused)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Bitmap none;
    EXPECT_FALSE(KitClipboardReady());
    EXPECT_EQ(KitPasteFromClipboard(nullptr, none.get()), KIT_ERROR_IMAGE_EMPTY);
    EXPECT_FALSE(none->Allocated);

    const char text[] = "not a picture";
    PutBlock(CF_TEXT, text, sizeof text);
    EXPECT_FALSE(KitClipboardReady());
    EXPECT_EQ(KitPasteFromClipboard(nullptr, none.get()), KIT_ERROR_IMAGE_EMPTY);

    // A header that promises a 4000 x 4000 picture over twelve bytes of rows.
    struct {
        BITMAPINFOHEADER header;
        BYTE rows[12];
    } damaged {};
    damaged.header.biSize = sizeof(BITMAPINFOHEADER);
    damaged.header.biWidth = 4000;
    damaged.header.biHeight = 4000;
    damaged.header.biPlanes = 1;
    damaged.header.biBitCount = 24;
    PutBlock(CF_DIB, &damaged, sizeof damaged);
    EXPECT_TRUE(KitClipboardReady());
    Bitmap refused;
    EXPECT_LT(KitPasteFromClipboard(nullptr, refused.get()), 0);
    EXPECT_FALSE(refused->Allocated);

    EXPECT_EQ(KitPasteFromClipboard(nullptr, nullptr), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitCopyToClipboard(nullptr, none.get()), KIT_ERROR_INV_BITMAP);
}

} // namespace
