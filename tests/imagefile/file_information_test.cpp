// Image file information: reading, size correction, the outdated test, the texts.
#include "imagefile/file_information.h"

#include "core/settings.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_handlers.h"
#include "imagefile/image_loading.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// These tests check how a picture file is described: the size correction for unequal resolutions,
// the ranges of the settings, the record read from a file, and the texts made from that record.
// Tests that need a file save a small bitmap in the temporary home and read it back through
// GetImageFileInfo. Settings written with WriteSettingDword affect the calls after them, so the
// order of writes and checks matters. Several tests reuse one CImageFileInfo on purpose, to show
// that a new read replaces what the last one left.
TEST(FileInformation, CorrectAspectSize)
{
    struct Case {
        DWORD mode;
        DWORD w, h;
        LONG xdpi, ydpi;
        DWORD ew, eh;
        BOOL changed;
    };
    // Mode 0 changes nothing. At 200 x 100 dpi, mode 1 shrinks the finer axis (50 x 100) and mode
    // 2 stretches the coarser one (100 x 200). Mode 3 shares the factor 2 between both axes: 100 /
    // 1.414 = 71 and 100 * 1.414 = 141. Mode 4 keeps the width and fits the height, mode 5 keeps
    // the height and fits the width. Equal resolutions, or one of 0, leave the size as it is. In
    // the last case 3 * 300 / 200 = 4.5 becomes 5.
    const Case kCases[] = {
        { 0, 100, 100, 200, 100, 100, 100, FALSE }, { 2, 100, 100, 100, 100, 100, 100, FALSE },
        { 2, 100, 100, 0, 100, 100, 100, FALSE }, { 1, 100, 100, 200, 100, 50, 100, TRUE },
        { 1, 100, 100, 100, 200, 100, 50, TRUE }, { 2, 100, 100, 200, 100, 100, 200, TRUE },
        { 2, 100, 100, 100, 200, 200, 100, TRUE }, { 3, 100, 100, 200, 100, 71, 141, TRUE },
        { 3, 100, 100, 100, 200, 141, 71, TRUE }, { 4, 100, 100, 200, 100, 100, 200, TRUE },
        { 4, 100, 100, 100, 200, 100, 50, TRUE }, { 5, 100, 100, 200, 100, 50, 100, TRUE },
        { 5, 100, 100, 100, 200, 200, 100, TRUE },
        { 2, 3, 3, 300, 200, 3, 5, TRUE }, // 4.5 rounds away from zero
    };
    for (const Case& c : kCases) {
        // Starting from 0 shows that the size is written even when the function returns FALSE: the
        // unchanged cases still expect 100 x 100.
        DWORD w = 0, h = 0;
        EXPECT_EQ(CorrectAspectSize(c.mode, c.w, c.h, c.xdpi, c.ydpi, &w, &h), c.changed)
            << c.mode << " " << c.xdpi << "x" << c.ydpi;
        EXPECT_EQ(w, c.ew) << c.mode << " " << c.xdpi << "x" << c.ydpi;
        EXPECT_EQ(h, c.eh) << c.mode << " " << c.xdpi << "x" << c.ydpi;
    }
}

TEST(FileInformation, ColorDepthTexts)
{
    struct Case {
        DWORD bits;
        BOOL gray;
        const char* text;
    };
    // The gray flag changes the wording at 1 and 2 bits. At 16 bits the text speaks of high color
    // even with the flag set, and 48 bits gets the bare count with no remark in brackets.
    const Case kCases[] = {
        { 1, TRUE, "1 bit per pixel (2-colors image, black & white)" },
        { 1, FALSE, "1 bit per pixel (2-colors image, bitonal)" },
        { 2, TRUE, "2 bits per pixel (GrayScale)" },
        { 2, FALSE, "2 bits per pixel (4 colors)" },
        { 4, TRUE, "4 bits per pixel (16 colors, GrayScale)" },
        { 8, FALSE, "8 bits per pixel (256 colors, indexed palette)" },
        { 12, FALSE, "12 bits per pixel (4096 colors)" },
        { 16, TRUE, "16 bits per pixel (High color, 32K/64K colors)" },
        { 24, FALSE, "24 bits per pixel (True color, 16.7M colors)" },
        { 32, FALSE, "32 bits per pixel (True color, extended)" },
        { 48, FALSE, "48 bits per pixel" },
    };
    for (const Case& c : kCases) {
        CString text;
        FormatColorDepthText(text, c.bits, c.gray);
        EXPECT_EQ(text, c.text);
    }
}

TEST(FileInformation, SettingsAreClamped)
{
    // Nothing has been written yet, so these are the defaults. They have to be read before the
    // first write below.
    EXPECT_EQ(GetWpgResolution(), 96u);
    EXPECT_EQ(GetResolutionCorrection(), 2u);
    WriteSettingDword("Image", "WPGResolution", 0);
    EXPECT_EQ(GetWpgResolution(), 96u);
    // Too large a resolution is cut to an upper limit, and the limits differ: 5000 gives 1200 for
    // WPG but 1440 for WMF.
    WriteSettingDword("Image", "WPGResolution", 5000);
    EXPECT_EQ(GetWpgResolution(), 1200u);
    WriteSettingDword("Image", "WMFResolution", 5000);
    EXPECT_EQ(GetWmfResolution(), 1440u);
    // Out-of-range choices are not cut to the nearest valid one: 6 gives 3 here, and a correction
    // mode of 9 gives 2, the default seen above.
    WriteSettingDword("Image", "PCDResolution", 6);
    EXPECT_EQ(GetPcdResolution(), 3u);
    WriteSettingDword("Image", "ResolutionCorrect", 9);
    EXPECT_EQ(GetResolutionCorrection(), 2u);
}

TEST(FileInformation, PickPcdResolution)
{
    // The flags say which size indexes the file holds, here 0, 2 and 5. An index that is present
    // is taken as asked. For the missing 3, TRUE looks upward first and finds 5, while FALSE goes
    // down to 2.
    const BOOL some[6] = { TRUE, FALSE, TRUE, FALSE, FALSE, TRUE };
    EXPECT_EQ(PickPcdResolution(some, 2, TRUE), 2);
    EXPECT_EQ(PickPcdResolution(some, 3, TRUE), 5); // nearest larger
    EXPECT_EQ(PickPcdResolution(some, 3, FALSE), 2);
    const BOOL small[6] = { TRUE, TRUE, FALSE, FALSE, FALSE, FALSE };
    EXPECT_EQ(PickPcdResolution(small, 3, TRUE), 1); // else nearest smaller
    const BOOL none[6] = {};
    // With no size present the answer is 3, whatever was asked for.
    EXPECT_EQ(PickPcdResolution(none, 1, TRUE), 3);
    // The portrait form, 512 wide and 768 high, is recognised as index 3; a size that matches none
    // gives -1.
    EXPECT_EQ(FindPcdSizeIndex(512, 768), 3);
    EXPECT_EQ(FindPcdSizeIndex(512, 512), -1);
}

TEST(FileInformation, NonSquareBmpIsCorrectedAndOutdatedAfterTheSettingChanges)
{
    // The default correction mode, 2, stretches the axis of lower resolution: 100 rows * 200 / 100
    // dpi = 200 rows, with the width left at 100.
    BitmapPtr bitmap = MakeBitmap(100, 100, RGB(10, 20, 30));
    bitmap->XResolution = 200;
    bitmap->YResolution = 100;
    const std::string path = HomePath("wide.bmp");
    SaveBitmap(path, bitmap.get(), KIT_FMT_BMP);

    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, 6u);
    EXPECT_EQ(info.width, 100u);
    EXPECT_EQ(info.height, 200u);
    EXPECT_EQ(info.xResolution, 200u);
    EXPECT_EQ(info.flags & CImageFileInfo::kFlagSizeCorrected, CImageFileInfo::kFlagSizeCorrected);
    // The size in bytes follows the corrected picture: 100 pixels of 3 bytes make 300 a row, times
    // 200 rows is 60000.
    EXPECT_EQ(info.imageSize, 300u * 200u);
    EXPECT_EQ(info.correctionMode, 2u);
    EXPECT_EQ(info.filled, 1u);
    EXPECT_FALSE(IsFileInfoOutdated(&info));
    // The file is untouched; the changed setting alone makes the record outdated. Reading again
    // into the same record has to bring back 100 rows and clear the flag.
    WriteSettingDword("Image", "ResolutionCorrect", 0);
    EXPECT_TRUE(IsFileInfoOutdated(&info));
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.height, 100u);
    EXPECT_EQ(info.flags & CImageFileInfo::kFlagSizeCorrected, 0u);
}

// A JPEG keeps its size whatever resolution it states: JFIF and Exif JPEGs, a ratio the
// correction would stretch by and one a hundredfold (an Exif JPEG so stretched showed at 1 %).
TEST(FileInformation, JpegsKeepTheirSizeWhateverTheirResolution)
{
    struct Case {
        int format;
        LONG xdpi, ydpi;
    };
    // Correction is on by default, so a JPEG wrongly treated like the BMP above would show: at 300
    // x 150 dpi its 48 rows would become 96, and at 300 x 3 dpi 4800.
    const Case cases[] = { { KIT_FMT_JFIF, 300, 150 }, { KIT_FMT_EXIF_JPEG, 300, 150 },
        { KIT_FMT_EXIF_JPEG, 300, 3 }, { KIT_FMT_EXIF_JPEG_411, 3, 300 } };
    for (const Case& c : cases) {
        BitmapPtr bitmap = MakeBitmap(64, 48, RGB(200, 100, 50));
        bitmap->XResolution = c.xdpi;
        bitmap->YResolution = c.ydpi;
        // The name comes from the format code, so the two KIT_FMT_EXIF_JPEG cases share one path
        // and the second is saved over the first.
        const std::string path = HomePath("photo" + std::to_string(c.format) + ".jpg");
        SaveBitmap(path, bitmap.get(), c.format);
        CImageFileInfo info;
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1) << c.format;
        ASSERT_EQ(info.format, static_cast<DWORD>(c.format));
        EXPECT_EQ(info.xResolution, static_cast<DWORD>(c.xdpi)) << c.format;
        EXPECT_EQ(info.yResolution, static_cast<DWORD>(c.ydpi)) << c.format;
        EXPECT_EQ(info.width, 64u) << c.format << " " << c.ydpi;
        EXPECT_EQ(info.height, 48u) << c.format << " " << c.ydpi;
        EXPECT_EQ(info.flags & CImageFileInfo::kFlagSizeCorrected, 0u);
        EXPECT_EQ(info.orientation, 0u);
        // Unequal resolutions without the corrected flag do not make a JPEG's record outdated,
        // although the correction setting is on.
        EXPECT_FALSE(IsFileInfoOutdated(&info));
        // The loaded picture has the file's size too.
        KitBitmapPtr loaded
            = LoadImageFileEx(path.c_str(), &info, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Width, 64);
        EXPECT_EQ(loaded->Height, 48);
    }
}

TEST(FileInformation, FailuresLeaveAClearedRecord)
{
    CImageFileInfo info;
    EXPECT_EQ(ReadImageFileInfo("x.jpg", nullptr, 1), -2);
    // Old values are planted first so that the clearing can be seen. The album file is not created
    // here: its name gets -1, with filled at 1 and format at 0. The garbage and missing files
    // below end with filled at 0 instead.
    info.format = 10;
    info.filled = 1;
    EXPECT_EQ(GetImageFileInfo(HomePath("album.KDA").c_str(), &info), -1);
    EXPECT_EQ(info.filled, 1u);
    EXPECT_EQ(info.format, 0u);
    EXPECT_EQ(info.page, 1u);

    WriteFileBytes(HomePath("garbage.jpg"), "not a picture at all");
    info.width = 5;
    // The check accepts 0 or a negative code, as just 1 means success; what matters is that the
    // old width of 5 is gone.
    EXPECT_LT(GetImageFileInfo(HomePath("garbage.jpg").c_str(), &info), 1);
    EXPECT_EQ(info.filled, 0u);
    EXPECT_EQ(info.width, 0u);
    EXPECT_LT(GetImageFileInfo(HomePath("missing.png").c_str(), &info), 1);
    EXPECT_EQ(info.filled, 0u);
    // An own format whose reader is not there: -1.
    WriteFileBytes(HomePath("raw.crw"), "II");
    EXPECT_LT(GetImageFileInfo(HomePath("raw.crw").c_str(), &info), 1);
}

TEST(FileInformation, IconsAreDescribedWithTheProgramsCodes)
{
    BitmapPtr bitmap = MakeBitmap(32, 32, RGB(1, 2, 3));
    SaveBitmap(HomePath("app.ico"), bitmap.get(), KIT_FMT_WIN_ICO);
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(HomePath("app.ico").c_str(), &info), 1);
    // The file is saved with KIT_FMT_WIN_ICO but reported under 8197, whereas the JPEGs above
    // report the very code they were saved with.
    EXPECT_EQ(info.format, 8197u);
    EXPECT_EQ(info.pageCount, 1u);
    EXPECT_EQ(info.kitValue, 2u);
    EXPECT_EQ(info.width, 32u);
}

TEST(FileInformation, OutdatedByLoadSettings)
{
    // The records are filled by hand and no file exists, so the verdict rests on their fields and
    // the current settings. This one was loaded at 96 and goes out of date when the WMF setting
    // becomes 150.
    CImageFileInfo wmf;
    wmf.format = 15;
    wmf.filled = 1;
    wmf.loadResolution = 96;
    EXPECT_FALSE(IsFileInfoOutdated(&wmf));
    WriteSettingDword("Image", "WMFResolution", 150);
    EXPECT_TRUE(IsFileInfoOutdated(&wmf));

    // The other way round: the record says 150 while the WPG setting is still at its default of
    // 96, and becomes current once the setting matches.
    CImageFileInfo wpg;
    wpg.format = 8196;
    wpg.loadResolution = 150;
    wpg.xResolution = wpg.yResolution = 150;
    EXPECT_TRUE(IsFileInfoOutdated(&wpg));
    WriteSettingDword("Image", "WPGResolution", 150);
    EXPECT_FALSE(IsFileInfoOutdated(&wpg));

    // A Photo CD record is judged by its pixel size: 512 x 768 is size index 3, which stops
    // matching when 4 is chosen.
    CImageFileInfo pcd;
    pcd.format = 57;
    pcd.width = 512;
    pcd.height = 768;
    EXPECT_FALSE(IsFileInfoOutdated(&pcd));
    SetPcdResolution(4);
    EXPECT_TRUE(IsFileInfoOutdated(&pcd));
}

TEST(FileInformation, Texts)
{
    // One record serves the whole test, so a field keeps its value until a later step changes it:
    // the compression set for one format is still there when the next is formatted.
    CImageFileInfo info;
    info.format = 10;
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = 24;
    info.SetCompression("JPEG 4:4:4");
    info.xResolution = 300;
    info.yResolution = 300;
    info.imageSize = 921600;
    info.pageCount = 1;
    CString texts[kImageInfoTextCount];
    ASSERT_EQ(FormatImageInfoTexts(&info, texts), 1);
    EXPECT_EQ(texts[0], "JPEG File Interchange Format");
    // The format's own description comes first and the stored compression is added after
    // "compression: ".
    EXPECT_EQ(texts[1], "YUV 4:4:4/4:0:0 color space, compression: JPEG 4:4:4");
    EXPECT_EQ(texts[2], "640 x 480 pixels");
    EXPECT_EQ(texts[3], "640");
    EXPECT_EQ(texts[5], "24 bits per pixel (True color, 16.7M colors)");
    EXPECT_EQ(texts[6], "300 dpi");
    EXPECT_FALSE(texts[7].IsEmpty());
    EXPECT_EQ(texts[8], "1");
    EXPECT_TRUE(texts[9].IsEmpty());

    info.format = 6;
    info.xResolution = 0;
    info.yResolution = 72;
    info.SetCompression("RLE compressed");
    info.imageSize = 0;
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[0], "Windows bitmap (BMP)");
    EXPECT_EQ(texts[1], "Uncompressed"); // already speaks of compression
    EXPECT_EQ(texts[6], "") << "half a resolution is none: no made-up 96 for the other";
    EXPECT_TRUE(texts[7].IsEmpty());

    info.format = 75;
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[0], "Portable Network Graphics (PNG)");
    // This format has no description of its own to show. "RLE compressed" already contains the
    // word and stands as it is, while "Deflate" below gets "compression: " in front.
    EXPECT_EQ(texts[1], "RLE compressed");
    info.SetCompression("Deflate");
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[1], "compression: Deflate");
    info.format = 8204;
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[1], "Deflate");
    info.format = 3;
    FormatImageInfoTexts(&info, texts);
    // The format's description mentions compression, so the "Deflate" still stored in the record
    // is not added.
    EXPECT_EQ(texts[1], "No compression and RGB color space");

    info.format = 8194;
    // The length is in milliseconds: 65000 is 65 seconds, shown as 01:05.
    info.movieLength = 65000;
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[0], "Movie");
    EXPECT_EQ(texts[9], "01:05");
    info.format = 7777;
    FormatImageInfoTexts(&info, texts);
    EXPECT_EQ(texts[0], "Unknown format");
    // A null record gives -2, the same code ReadImageFileInfo returns for one.
    EXPECT_EQ(FormatImageInfoTexts(nullptr, texts), -2);
}

} // namespace
