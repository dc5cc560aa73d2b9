// tests/imageedit/edited_image_saving_test.cpp
//
// Saving an edited picture into its own file: which pictures a format holds unchanged, a
// single picture replaced whole, one page of a multi-page file replaced with the others
// kept, the written page read back, and failures that leave the old file as it was.
#include "imageedit/edited_image_saving.h"
#include "tests/imageedit/function_test_util.h"

#include "imagefile/bitmap_helpers.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace function_test;

namespace {

// The tests write small pictures to files, pass an edited one to SaveEditedImage and read the
// result back from disk with ReloadSavedImage. The format and page count given here decide how the
// save proceeds: a count of 1 replaces the whole file, a higher one replaces only the given page.
// Pages count from 1, and a save succeeded only if it returns 1. The pictures are filled with one
// colour, so a single pixel tells which of them a page holds.
CImageFileInfo InfoOf(DWORD format, DWORD pages = 1)
{
    CImageFileInfo info;
    info.format = format;
    info.pageCount = pages;
    return info;
}

TEST(EditedImageSaving, WhichPicturesAFormatHoldsUnchanged)
{
    Bitmap rgb(4, 4, 24), rgba(4, 4, 32), greyPalette(4, 4, 8);
    Bitmap colourPalette(4, 4, 8);
    // RGBQUAD stores blue, green, red, so this is pure red. One such entry, put at index 5, is
    // enough to make the palette count as coloured.
    RGBQUAD red { 0, 0, 255, 0 };
    KitPutBitmapColors(&colourPalette.b, 5, 1, &red);
    struct Case {
        const char* what;
        const Bitmap& bitmap;
        CImageFileInfo info;
        bool want;
    };
    const Case cases[] = {
        { "24 bits into PNG", rgb, InfoOf(KIT_FMT_PNG), true },
        { "32 bits into PNG, which does not keep them", rgba, InfoOf(KIT_FMT_PNG), false },
        { "a grey palette where only grey is kept", greyPalette, InfoOf(16), true },
        { "a coloured palette where only grey is kept", colourPalette, InfoOf(16), false },
        { "a page of a multi-page TIFF", rgb, InfoOf(KIT_FMT_TIF, 3), true },
        { "a page of a PNG said to have several", rgb, InfoOf(KIT_FMT_PNG, 2), false },
        { "an unknown format", rgb, InfoOf(99999), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CanSaveInOwnFormat(&c.bitmap.b, c.info), c.want);
    }
}

class SavedFiles : public FilesTest {
protected:
    // Raw bytes and not pixels, so even a file rewritten with the same picture would be noticed.
    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// A failed reload gives 0xFFFFFFFF, which no RGB value equals because RGB leaves the top byte 0;
// the comparison then fails as it should. The pixel at row 1, column 1 needs a picture of at least
// 2 x 2.
COLORREF Reloaded(const std::string& path, int page)
{
    CImageFileInfo info;
    KitBitmapPtr b = ReloadSavedImage(path.c_str(), page, &info);
    if (!b)
        return 0xFFFFFFFF;
    const COLORREF c = KitGetPixelColor(b.Get(), 1, 1);
    return c;
}

TEST_F(SavedFiles, ASinglePictureIsReplacedWhole)
{
    const std::string path = PathOf("picture.png");
    Bitmap before(6, 4, 24, RGB(0, 0, 200));
    ASSERT_EQ(KitSaveFile(path.c_str(), &before.b, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    Bitmap edited(6, 4, 24, RGB(200, 10, 10));
    ASSERT_EQ(SaveEditedImage(path.c_str(), &edited.b, InfoOf(KIT_FMT_PNG), 1, nullptr), 1);
    EXPECT_EQ(Reloaded(path, 1), RGB(200, 10, 10));
    EXPECT_NE(access((path + ".saving").c_str(), F_OK), 0); // nothing left beside it
    CImageFileInfo info;
    KitBitmapPtr b = ReloadSavedImage(path.c_str(), 1, &info);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(info.format, DWORD(KIT_FMT_PNG));
    EXPECT_EQ(info.width, 6u);
}

TEST_F(SavedFiles, OnePageOfAMultiPageFileIsReplacedAndTheOthersStay)
{
    const std::string path = PathOf("pages.tif");
    const COLORREF colours[] = { RGB(10, 0, 0), RGB(0, 20, 0), RGB(0, 0, 30) };
    // The first save creates the file and the later ones append, so page n holds colours[n - 1].
    for (COLORREF c : colours) {
        Bitmap page(5, 5, 24, c);
        ASSERT_EQ(KitSaveFile(path.c_str(), &page.b, KIT_FMT_TIF, 24, 0, KIT_SAVE_APPEND, nullptr),
            KIT_SUCCESS);
    }
    Bitmap edited(5, 5, 24, RGB(99, 99, 99));
    // Page 2 has a neighbour on either side, so a page lost, moved or overwritten before or after
    // it would show.
    ASSERT_EQ(SaveEditedImage(path.c_str(), &edited.b, InfoOf(KIT_FMT_TIF, 3), 2, nullptr), 1);
    EXPECT_EQ(Reloaded(path, 1), colours[0]);
    EXPECT_EQ(Reloaded(path, 2), RGB(99, 99, 99));
    EXPECT_EQ(Reloaded(path, 3), colours[2]);
}

TEST_F(SavedFiles, AFailedSaveLeavesTheOldFile)
{
    const std::string path = PathOf("picture.png");
    Bitmap before(6, 4, 24, RGB(0, 0, 200));
    ASSERT_EQ(KitSaveFile(path.c_str(), &before.b, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    const std::string old = Bytes(path);
    // A depth the format does not keep, and a multi-page placement into a PNG.
    Bitmap rgba(6, 4, 32);
    EXPECT_NE(SaveEditedImage(path.c_str(), &rgba.b, InfoOf(KIT_FMT_PNG), 1, nullptr), 1);
    Bitmap rgb(6, 4, 24);
    EXPECT_NE(SaveEditedImage(path.c_str(), &rgb.b, InfoOf(KIT_FMT_PNG, 2), 2, nullptr), 1);
    // One comparison covers both refused saves, as neither may touch the file.
    EXPECT_EQ(Bytes(path), old);
    EXPECT_NE(access((path + ".saving").c_str(), F_OK), 0);
    // A folder that does not exist.
    EXPECT_NE(SaveEditedImage(
                  (m_folder + "/gone/x.png").c_str(), &rgb.b, InfoOf(KIT_FMT_PNG), 1, nullptr),
        1);
    // The info pointer may be null, and a file that cannot be read gives a null bitmap.
    EXPECT_EQ(ReloadSavedImage((m_folder + "/gone/x.png").c_str(), 1, nullptr), nullptr);
}

} // namespace
