// The format handler table and its dispatchers.
#include "imagefile/format_handlers.h"

#include "imagefile/format_tables.h"

#include <gtest/gtest.h>

namespace {

// Extension matching is checked twice: through four named predicates with known answers, then
// through each table row with paths that it must refuse.
TEST(FormatHandlers, AcceptTests)
{
    struct Case {
        const char* path;
        BOOL wpg, icon, tga, mrw;
    };
    // The mixed-case rows pin case-insensitive matching, and "/p/mrw" shows that a name ending in
    // the letters without a dot is no match.
    const Case kCases[] = {
        { "/p/a.wpg", TRUE, FALSE, FALSE, FALSE },
        { "/p/a.WPG", TRUE, FALSE, FALSE, FALSE },
        { "/p/a.ico", FALSE, TRUE, FALSE, FALSE },
        { "/p/a.Cur", FALSE, TRUE, FALSE, FALSE },
        { "/p/a.tga", FALSE, FALSE, TRUE, FALSE },
        { "/p/a.mrw", FALSE, FALSE, FALSE, TRUE },
        { "/p/mrw", FALSE, FALSE, FALSE, FALSE },
        { "", FALSE, FALSE, FALSE, FALSE },
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsWpgFile(c.path), c.wpg) << c.path;
        EXPECT_EQ(IsIconFile(c.path), c.icon) << c.path;
        EXPECT_EQ(IsTgaFile(c.path), c.tga) << c.path;
        EXPECT_EQ(IsMrwFile(c.path), c.mrw) << c.path;
    }
    EXPECT_FALSE(IsWpgFile(nullptr));
    // Every row has its accept test, and none takes a missing or empty path.
    int rows = 0;
    const ImageFormatHandler* table = GetFormatHandlerTable(&rows);
    // Without this check an empty table would skip the loop and pass unnoticed.
    ASSERT_GT(rows, 0);
    for (int i = 0; i < rows; ++i) {
        // A fatal assertion, because the next lines call through this pointer.
        ASSERT_NE(table[i].accepts, nullptr) << i;
        EXPECT_FALSE(table[i].accepts(nullptr)) << i;
        EXPECT_FALSE(table[i].accepts("")) << i;
        EXPECT_FALSE(table[i].accepts("/p/no-extension")) << i;
    }
    EXPECT_EQ(IsFormatHandlerFile("/p/a.nef"), 1);
    EXPECT_EQ(IsFormatHandlerFile("/p/a.jpg"), 0);
}

TEST(FormatHandlers, MediaKinds)
{
    // Starts non-null so that the nullptr check below proves the call wrote to it.
    HANDLE icon = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(GetCustomMediaKind("/p/a.crw", &icon), 0); // accepted, no media slot
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(GetCustomMediaKind("/p/a.mpeg", nullptr), 2);
    EXPECT_EQ(GetCustomMediaKind("/p/a.jpg", nullptr), 0);
    EXPECT_EQ(GetFormatMediaKind(8194), 2);
    // The two lookups below run after the rebuild, while 8194 is looked up before it.
    RebuildFileTypeTable();
    EXPECT_EQ(GetFormatMediaKind(59), 2);
    EXPECT_EQ(GetFormatMediaKind(10), 0);
}

TEST(FormatHandlers, DispatchersRefuseAndClear)
{
    CImageFileInfo info;
    // A non-zero start makes the later zero evidence that even a refused call clears the struct.
    info.width = 9;
    EXPECT_EQ(GetInfoWithFormatHandler("", &info), kHandlerInvalidArg);
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(info.page, 0u); // all 128 bytes zero
    // The same path with a valid struct reports a missing file below, so the null argument is what
    // decides here.
    EXPECT_EQ(GetInfoWithFormatHandler("/p/a.crw", nullptr), kHandlerInvalidArg);
    // The raw row's own answer for a file that is not there.
    EXPECT_EQ(GetInfoWithFormatHandler("/p/a.crw", &info),
        KitErrorHandlerResult(KIT_ERROR_FILE_NOT_FOUND));
    KitBitmap bitmap = {};
    EXPECT_EQ(LoadWithFormatHandler("/p/a.crw", nullptr, &info, nullptr, nullptr, nullptr),
        kHandlerInvalidArg);
    // The arguments are valid but no row accepts .jpg, so the result is the general failure, not
    // the invalid-argument code.
    EXPECT_EQ(
        LoadWithFormatHandler("/p/a.jpg", &bitmap, &info, nullptr, nullptr, nullptr), kHandlerFail);
    EXPECT_EQ(LoadThumbnailWithFormatHandler("/p/a.crw", &bitmap, nullptr, nullptr),
        KitErrorHandlerResult(KIT_ERROR_FILE_NOT_FOUND));
    // Rows are padded to four bytes: 10 pixels at 24 bits take 30 bytes, stored as 32, so 320 plus
    // 40 gives 360.
    EXPECT_EQ(OwnReaderImageSize(24, 10, 10, FALSE), 32u * 10 + 40);
    // At 8 bits, 10 bytes pad to 12, and 1024 more bytes bring the total to 1184.
    EXPECT_EQ(OwnReaderImageSize(8, 10, 10, TRUE), 12u * 10 + 40 + 1024);
}

} // namespace
