// SaveImageFile, the save options and the pages of multi-page files: round trips over the save
// table, fixed sizes, resolutions, stamps, metadata, and saves that fail without harm.
#include "imagefile/image_saving.h"

#include "image_fixtures.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/afx/archive.h"
#include "platform/afx/file.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <optional>
#include <regex>
#include <set>

namespace {

using namespace glimmora::test;

constexpr LONG kSide = 32; // also the cursor size, so no row resizes the test picture
constexpr LONG kCell = 8;

// The picture a depth can hold exactly: black and white cells for 1 bit, grey levels where the
// row stores grey at 8 bits, else eight colours whose channels survive 5-5-5 too.
COLORREF CellColor(LONG x, LONG y, DWORD bits, bool grey)
{
    // The 32-pixel side holds four 8-pixel cells across and four down, so cells are numbered 0 to
    // 15 row by row. Pixel (12, 20) lies in column 1 of row 2, which gives cell 1 + 4 * 2 = 9.
    const int cell = int((x / kCell) + 4 * (y / kCell));
    // The row number cell / 4 is added because a row has an even number of cells. Without it every
    // row would start with the same colour and give stripes. Cell 0 gives 0 and is black, while
    // cell 4 just below it gives 4 + 1 = 5 and is white.
    if (bits == 1)
        return (cell + cell / 4) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    if (grey) {
        // Levels run from 0 to 224 in steps of 32 and repeat after eight cells, so cell 9 gets 32
        // * 1 = 32. The steps are wide enough to tell neighbours apart when small rounding errors
        // are allowed.
        const BYTE level = BYTE(32 * (cell % 8));
        return RGB(level, level, level);
    }
    // Channels are multiples of 8, so dropping the low three bits loses nothing: 248 is 31 * 8 and
    // 128 is 16 * 8. With only eight colours the picture also fits a small palette.
    static const COLORREF kColors[]
        = { RGB(248, 0, 0), RGB(0, 248, 0), RGB(0, 0, 248), RGB(248, 248, 0), RGB(0, 248, 248),
              RGB(248, 0, 248), RGB(128, 128, 128), RGB(248, 128, 0) };
    return kColors[cell % 8];
}

// Saving tests draw their input here and later compare the loaded pixels with CellColor again.
// Both calls must get the same bits and grey, or the expected colours are those of another
// picture.
BitmapPtr MakeCells(DWORD bits, bool grey)
{
    return MakePicture(kSide, kSide, [&](LONG x, LONG y) { return CellColor(x, y, bits, grey); });
}

// Lists the temporary home so that a test can compare the folder before and after a save and
// notice a leftover file. A set makes the comparison independent of the order readdir returns. The
// entries "." and ".." stay in, which does no harm as they are in both lists. A folder that cannot
// be opened gives an empty set.
std::set<std::string> FolderNames()
{
    std::set<std::string> names;
    if (DIR* dir = opendir(TempHome().c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "config") // the settings, made on first use
                names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

// Checks how a requested depth is turned into one the row can store: for code 3, 12 bits goes up
// to 16, and 48, above what is offered, comes down to 32.
TEST(SaveOptions, SelectFormatPicksTheDepthAndThePalette)
{
    CImageSaveOptions options;
    // Starts as TRUE so that the later EXPECT_FALSE proves SelectFormat wrote the flag. The calls
    // with nullptr show that the output is optional.
    BOOL lossy = TRUE;
    options.SelectFormat(3, 12, &lossy);
    EXPECT_EQ(options.m_format, 3u);
    EXPECT_EQ(options.m_bitsPerPixel, 16);
    EXPECT_FALSE(lossy);
    options.SelectFormat(3, 48, nullptr);
    EXPECT_EQ(options.m_bitsPerPixel, 32);
    options.SelectFormat(3, 1, nullptr);
    EXPECT_EQ(options.m_paletteType, kPaletteBlackAndWhite);

    options.SelectFormat(10, 8, &lossy); // JPEG at 8 bits stores grey only
    EXPECT_TRUE(lossy);
    EXPECT_TRUE(options.IsGrayOnlyAtEightBits());
    options.SelectFormat(25, 1, &lossy); // a bitonal row at 1 bit
    EXPECT_TRUE(lossy);

    // A row without savable depths gives its group's first savable row; no code the list's
    // first group.
    options.SelectFormat(17, 24, nullptr); // LZW TIFF is read-only
    // Stops the test here, because the next lines read through this pointer.
    ASSERT_NE(options.m_codeRow, nullptr);
    EXPECT_EQ(options.m_codeRow->group, 6u);
    EXPECT_NE(options.m_codeRow->depths, 0u);
    options.SelectFormat(0, 24, nullptr);
    EXPECT_EQ(options.GetGroupIndex(), 0);
    EXPECT_EQ(options.m_group, options.GetFormatList()->GetAt(0)->group->id);

    CString extension;
    // The same object is reused for a second code, so the extension must follow the current
    // selection and not stay at the one found first.
    options.SelectFormat(98, 24, nullptr);
    options.GetDefaultExtension(extension);
    EXPECT_STREQ(extension, "jpg");
    options.SelectFormat(75, 24, nullptr);
    options.GetDefaultExtension(extension);
    EXPECT_STREQ(extension, "png");
}

TEST(SaveOptions, MultiPageListHoldsOnlyMultiPageGroupsAndSerializeRoundTrips)
{
    CImageSaveOptions multi(TRUE);
    ASSERT_GT(multi.GetFormatList()->GetCount(), 0);
    // A group offered in the list must have at least one code row that can be saved, otherwise
    // choosing it would leave nothing to write.
    for (int i = 0; i < multi.GetFormatList()->GetCount(); ++i) {
        const DWORD group = multi.GetFormatList()->GetAt(i)->group->id;
        const FormatCodeRow* row = FindFirstSavableCodeRow(group);
        ASSERT_NE(row, nullptr);
    }

    CImageSaveOptions options;
    options.SelectFormat(10, 24, nullptr);
    // These values have to differ from the defaults of a new object, or the checks after loading
    // could pass without anything being read. The negative factor also shows that the sign
    // survives.
    options.m_qFactor = 40;
    options.m_kitQFactor = -5;
    options.m_progressive = 3;
    options.m_saveWithStamp = 1;
    CMemFile file;
    {
        // The inner scope ends the storing archive before the file is rewound, so whatever it
        // still buffers has reached the file when the second archive starts to read.
        CArchive ar(&file, CArchive::store);
        options.Serialize(ar);
    }
    file.SeekToBegin();
    CImageSaveOptions back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.m_format, 10u);
    EXPECT_EQ(back.m_group, options.m_group);
    EXPECT_EQ(back.m_qFactor, 40);
    EXPECT_EQ(back.m_kitQFactor, -5);
    EXPECT_EQ(back.m_progressive, 3);
    EXPECT_EQ(back.m_saveWithStamp, 1u);
    // Compares addresses, not contents: loading has to find the same entry of the code table
    // again.
    EXPECT_EQ(back.m_codeRow, options.m_codeRow);

    // The values pass from one object to another that has never seen them, so they must have been
    // kept outside both.
    options.StoreDefaults();
    CImageSaveOptions loaded;
    loaded.LoadDefaults();
    EXPECT_EQ(loaded.m_qFactor, 40);
    EXPECT_EQ(loaded.m_progressive, 3);
}

// Walks the whole code table and tries the depths 1 to 32 that a row claims to save. Rows the kit
// can write must come back with the right size and colours. The others must be refused without
// leaving a file.
TEST(SaveImage, EveryDepthOfEveryWritableRowRoundTrips)
{
    int count = 0;
    const FormatCodeRow* rows = GetFormatCodeTable(&count);
    int saved = 0;
    for (int i = 0; i < count; ++i) {
        const FormatCodeRow& row = rows[i];
        for (DWORD bits = 1; bits <= 32; ++bits) {
            if (!row.CanSaveDepth(bits))
                continue;
            const bool grey = bits == 8 && (row.flags & kFormatGray8Only);
            BitmapPtr picture = MakeCells(bits, grey);
            CImageSaveOptions options;
            // The row is selected by code alone, and depth and palette are set afterwards. That
            // tests exactly the depth of this loop pass, with no rounding to another one by
            // SelectFormat.
            options.SelectFormatCode(row.code);
            options.m_bitsPerPixel = WORD(bits);
            options.m_paletteType = bits == 1 ? kPaletteBlackAndWhite : kPaletteOptimized;
            // Code and depth are both part of the name, so no pass overwrites the file of another.
            // Code 75 at 24 bits with the extension png becomes r75-24.png.
            const std::string path = HomePath("r" + std::to_string(row.code) + "-"
                + std::to_string(bits) + "." + (row.extension ? row.extension : "img"));
            const int result = SaveImageFile(
                path.c_str(), picture.get(), &options, nullptr, nullptr, nullptr, nullptr, nullptr);
            const std::string what
                = "code " + std::to_string(row.code) + " at " + std::to_string(bits) + " bits";
            // The table may list a row as savable although the kit has no writer for it. Such a
            // save must return -64, and the file name must not appear in the folder.
            if (!KitIsSaveFormat(int(row.code))) {
                EXPECT_EQ(result, -64) << what;
                EXPECT_FALSE(FolderNames().count(path.substr(path.rfind('/') + 1))) << what;
                continue;
            }
            ASSERT_EQ(result, 1) << what;
            ++saved;
            // The icon and cursor rows are read through their own extensions.
            std::string readPath = path;
            if (row.group == 20 || row.group == 21) {
                readPath = path + (row.group == 20 ? ".ico" : ".cur");
                std::rename(path.c_str(), readPath.c_str());
            }
            KitBitmapPtr loaded = LoadImageFile(readPath.c_str(), nullptr);
            ASSERT_NE(loaded, nullptr) << what;
            ASSERT_EQ(loaded->Width, kSide) << what;
            ASSERT_EQ(loaded->Height, kSide) << what;
            // Even a lossless row may store only five bits per channel. 248 is then kept as 31,
            // which a reader may expand to 248 or to 255, a difference of 7 that a tolerance of 8
            // still accepts. Other kinds of row get 48 for their coding errors.
            const int tolerance = row.kind == kFormatKindLossless ? 8 : 48;
            // Samples the middle of the 16 cells, at 4, 12, 20 and 28 in both directions, away
            // from the edges where lossy coding mixes neighbouring colours. KitGetPixelColor takes
            // the row first, so y comes before x there, unlike in CellColor.
            for (LONG y = kCell / 2; y < kSide; y += kCell)
                for (LONG x = kCell / 2; x < kSide; x += kCell)
                    EXPECT_TRUE(NearColor(KitGetPixelColor(loaded.Get(), y, x),
                        CellColor(x, y, bits, grey), tolerance))
                        << what << " at " << x << "," << y;
        }
    }
    // Without this the test would also pass if no row had been written at all.
    EXPECT_GT(saved, 0);
}

// Missing arguments give -2, whether path, picture or options are absent, and an empty path counts
// as missing. A target in a folder that does not exist gives -16, so callers can tell the two
// apart.
TEST(SaveImage, MissingArgumentsAndUnwritableTargets)
{
    BitmapPtr picture = MakeCells(24, false);
    CImageSaveOptions options;
    options.SelectFormat(6, 24, nullptr);
    EXPECT_EQ(SaveImageFile(
                  nullptr, picture.get(), &options, nullptr, nullptr, nullptr, nullptr, nullptr),
        -2);
    EXPECT_EQ(
        SaveImageFile("", picture.get(), &options, nullptr, nullptr, nullptr, nullptr, nullptr),
        -2);
    EXPECT_EQ(SaveImageFile(HomePath("a.bmp").c_str(), nullptr, &options, nullptr, nullptr, nullptr,
                  nullptr, nullptr),
        -2);
    EXPECT_EQ(SaveImageFile(HomePath("a.bmp").c_str(), picture.get(), nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr),
        -2);
    EXPECT_EQ(SaveImageFile(HomePath("no/such/folder/a.bmp").c_str(), picture.get(), &options,
                  nullptr, nullptr, nullptr, nullptr, nullptr),
        -16);
    EXPECT_EQ(SaveBitmapAsBmp(nullptr, HomePath("a.bmp").c_str()), -2);
    // SaveBitmapAsBmp takes no options, so the file itself is asked for its format and depth: code
    // 6 at 24 bits, the depth of the picture.
    ASSERT_EQ(SaveBitmapAsBmp(picture.get(), HomePath("plain.bmp").c_str()), 1);
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(HomePath("plain.bmp").c_str(), &info), 1);
    EXPECT_EQ(info.format, 6u);
    EXPECT_EQ(info.bitsPerPixel, 24u);
}

// A save that fails at any step leaves the old file byte for byte, and no temporary file.
TEST(SaveImage, FailingSaveLeavesTheOriginalUntouched)
{
    const std::string path = HomePath("keep.png");
    BitmapPtr original = MakeCells(24, false);
    CImageSaveOptions png;
    png.SelectFormat(75, 24, nullptr);
    ASSERT_EQ(SaveImageFile(
                  path.c_str(), original.get(), &png, nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
    // Both snapshots are taken after the good save, so the folder list already contains keep.png.
    // From here on neither the bytes nor the list may change.
    const std::string before = ReadFileBytes(path);
    const std::set<std::string> names = FolderNames();
    // Has other colours than the original, so a save that got through by mistake would show up in
    // the file's bytes.
    BitmapPtr other = MakeBitmap(kSide, kSide, RGB(1, 2, 3));

    using glimmora::os::Call;
    // One way for a save to fail. Call::Count stands for no injected error: the request itself
    // must be refused. With another call, the occurrence numbered nth fails with EIO. The format
    // and mode choose the path through SaveImageFile.
    struct Case {
        const char* what;
        Call call;
        unsigned nth;
        DWORD format;
        int mode;
    };
    const Case kCases[] = {
        { "the kit cannot write the format", Call::Count, 0, 76, kPlaceNewFile },
        { "the picture cannot be written", Call::Write, 1, 75, kPlaceNewFile },
        { "the file cannot be flushed", Call::Fsync, 1, 75, kPlaceNewFile },
        { "the rename fails", Call::Rename, 1, 75, kPlaceNewFile },
        { "a page cannot be added to a PNG", Call::Count, 0, 75, kPlaceAppend },
        { "nor to a PNG named as a TIFF", Call::Count, 0, 3, kPlaceInsert },
        { "the multi-page rewrite fails", Call::Rename, 1, 3, kPlaceAppend },
    };
    for (const Case& c : kCases) {
        // Held in an optional so that the injected failure exists only for cases that need one and
        // can be ended early by reset.
        std::optional<glimmora::os::ScopedFailure> failure;
        if (c.call != Call::Count)
            failure.emplace(c.call, c.nth, EIO);
        CImageSaveOptions options;
        options.SelectFormatCode(c.format);
        const PagePlacement place = { c.mode, 1 };
        // Accepts any result but 1, because the cases fail at different steps and need not share
        // an error code.
        EXPECT_NE(SaveImageFile(path.c_str(), other.get(), &options, nullptr, nullptr, &place,
                      nullptr, nullptr),
            1)
            << c.what;
        // The injection must end before the checks, so that reading the file and the folder back
        // runs without it.
        failure.reset();
        EXPECT_EQ(ReadFileBytes(path), before) << c.what;
        EXPECT_EQ(FolderNames(), names) << c.what;
    }
}

TEST(SaveImage, FixedSizesResolutionAndStamps)
{
    struct Size {
        DWORD format;
        LONG width, height;
        LONG savedWidth, savedHeight;
        const char* name;
    };
    // Icons are fitted into 255 x 255 with their proportions kept: 510 x 340 is halved to 255 x
    // 170, and 100 x 340 is scaled by 0.75 to 75 x 255. The 40 x 40 cursor becomes 32 x 32. The
    // BMP row shows that other formats keep their size.
    const Size kSizes[] = {
        { 91, 510, 340, 255, 170, "big.ico" },
        { 91, 100, 340, 75, 255, "tall.ico" },
        { 92, 40, 40, 32, 32, "arrow.cur" },
        { 6, 510, 340, 510, 340, "same.bmp" },
    };
    for (const Size& s : kSizes) {
        BitmapPtr picture = MakeBitmap(s.width, s.height, RGB(0, 0, 0));
        CImageSaveOptions options;
        options.SelectFormat(s.format, 1, nullptr);
        const std::string path = HomePath(s.name);
        ASSERT_EQ(SaveImageFile(path.c_str(), picture.get(), &options, nullptr, nullptr, nullptr,
                      nullptr, nullptr),
            1)
            << s.name;
        EXPECT_EQ(picture->Width, s.width); // the caller's bitmap is not changed
        CImageFileInfo info;
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1) << s.name;
        EXPECT_EQ(info.width, DWORD(s.savedWidth)) << s.name;
        EXPECT_EQ(info.height, DWORD(s.savedHeight)) << s.name;
    }

    // Unequal resolutions are written as the larger; the bitmap keeps its own.
    BitmapPtr picture = MakeBitmap(64, 48, RGB(10, 20, 30));
    picture->XResolution = 200;
    picture->YResolution = 100;
    CImageSaveOptions bmp;
    bmp.SelectFormat(6, 24, nullptr);
    const std::string path = HomePath("dpi.bmp");
    ASSERT_EQ(SaveImageFile(
                  path.c_str(), picture.get(), &bmp, nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(picture->XResolution, 200);
    EXPECT_EQ(picture->YResolution, 100);
    KitFileInfo kit = {};
    ASSERT_EQ(KitFileInformation(path.c_str(), &kit, nullptr), KIT_SUCCESS);
    EXPECT_EQ(kit.XResolution, 200);
    EXPECT_EQ(kit.YResolution, 200);
    // A size passed by the caller is written as it stands. 300 x 150 stays unequal, unlike the
    // bitmap's own 200 x 100 above, which was levelled to 200 x 200.
    const SIZE wanted = { 300, 150 };
    ASSERT_EQ(SaveImageFile(
                  path.c_str(), picture.get(), &bmp, nullptr, nullptr, nullptr, &wanted, nullptr),
        1);
    ASSERT_EQ(KitFileInformation(path.c_str(), &kit, nullptr), KIT_SUCCESS);
    EXPECT_EQ(kit.XResolution, 300);
    EXPECT_EQ(kit.YResolution, 150);

    // Stamps: fitted into 96 x 96, or 160 x 120 for Exif JPEG.
    BitmapPtr photo = MakeBitmap(640, 480, RGB(200, 40, 40));
    for (DWORD format : { 10u, 98u }) {
        CImageSaveOptions jpeg;
        jpeg.SelectFormat(format, 24, nullptr);
        jpeg.m_saveWithStamp = 1;
        const std::string stamped = HomePath("stamp" + std::to_string(format) + ".jpg");
        ASSERT_EQ(SaveImageFile(stamped.c_str(), photo.get(), &jpeg, nullptr, nullptr, nullptr,
                      nullptr, nullptr),
            1);
        KitBitmap stamp = {};
        ASSERT_EQ(KitLoadStamp(stamped.c_str(), &stamp, 24, KIT_ORDER_BGR), KIT_SUCCESS);
        // The 640 x 480 photo keeps its 4:3 shape. Fitting it into 96 x 96 scales by 0.15 and
        // gives 96 x 72, while 160 x 120 is an exact quarter and fills the box.
        EXPECT_EQ(stamp.Width, format == 98 ? 160 : 96);
        EXPECT_EQ(stamp.Height, format == 98 ? 120 : 72);
        // The pixels belong to this plain struct, which has no owner object to release them, so
        // each pass of the loop frees its own stamp.
        KitFreeBitmap(&stamp);
    }
}

TEST(SaveImage, TurnsReducesAndWritesOrientationAndFileTime)
{
    BitmapPtr picture = MakeBlockPicture(8); // 24 x 16
    CImageSaveOptions tiff;
    tiff.SelectFormat(3, 1, nullptr);
    // Both dithering settings must end in a true 1-bit file. The same options object is reused,
    // and only this field and the file name change.
    for (WORD dithering : { WORD(1), WORD(0x8000) }) {
        tiff.m_dithering = dithering;
        const std::string path = HomePath("bw" + std::to_string(dithering) + ".tif");
        const RotateFlipOptions turn = { 1, FALSE, FALSE };
        ASSERT_EQ(SaveImageFile(path.c_str(), picture.get(), &tiff, &turn, nullptr, nullptr,
                      nullptr, nullptr),
            1);
        KitBitmap back = {};
        ASSERT_EQ(KitLoadBitmap(path.c_str(), &back, 0, KIT_ORDER_BGR), KIT_SUCCESS);
        EXPECT_EQ(back.BitsPerPixel, 1);
        EXPECT_EQ(back.Width, 16); // turned a quarter
        EXPECT_EQ(back.Height, 24);
        // The depth alone does not prove the colours, since a 1-bit palette can hold any two. So
        // all pixels are read through the palette and must be pure black or white.
        for (LONG y = 0; y < back.Height; ++y)
            for (LONG x = 0; x < back.Width; ++x) {
                const COLORREF c = KitGetPixelColor(&back, y, x);
                EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255));
            }
        KitFreeBitmap(&back);
    }

    CMetaTagList metadata;
    MetaFieldRecord& orientation = metadata.AddTail();
    orientation.id = 184;
    orientation.type = 3;
    // The value is stored as two bytes, low byte first: 6 + 0 * 256 = 6, the number
    // KitReadOrientation must find in the saved file.
    orientation.data = { 6, 0 };
    CImageSaveOptions jpeg;
    jpeg.SelectFormat(98, 24, nullptr);
    FILETIME when = {};
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 17 is the day
    // of the month. Seconds and milliseconds are zero, so a file system that keeps only coarse
    // times can still return the exact value.
    SYSTEMTIME st = { 2020, 5, 0, 17, 10, 30, 0, 0 };
    ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
    const std::string path = HomePath("turned.jpg");
    ASSERT_EQ(SaveImageFile(
                  path.c_str(), picture.get(), &jpeg, nullptr, &metadata, nullptr, nullptr, &when),
        1);
    EXPECT_EQ(KitReadOrientation(path.c_str()), 6);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, when.dwHighDateTime);
}

// Page count and sizes as libtiff's own tiffinfo reports them.
std::vector<std::pair<int, int>> TiffInfoPages(const std::string& path)
{
    // Starts as a failure value, so a program that never ran cannot be taken for one that
    // succeeded.
    int status = -1;
    const std::string out = RunProgram("tiffinfo", { path }, &status);
    // EXPECT is used because the ASSERT macros return without a value and so only compile in void
    // functions. After a failure the function goes on and returns what it could parse.
    EXPECT_EQ(status, 0) << "tiffinfo (libtiff-tools, scripts/deps.sh installs it)";
    std::vector<std::pair<int, int>> pages;
    static const std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
    // Matches come in the order of the text, so the vector keeps the page order of the report. The
    // default-constructed iterator marks the end, and groups 1 and 2 are width and height.
    for (std::sregex_iterator it(out.begin(), out.end(), size), end; it != end; ++it)
        pages.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return pages;
}

// Builds a file and changes it page by page, checking the order with an outside program. The pages
// have different widths, so the list of sizes shows which page went where. Each step works on the
// result of the one before, so the steps cannot be reordered.
TEST(ImagePages, MultiPageTiffBuiltPageByPage)
{
    const std::string path = HomePath("pages.tif");
    CImageSaveOptions tiff;
    tiff.SelectFormat(3, 24, nullptr);
    const PagePlacement append = { kPlaceAppend, 0 };
    // The first append finds no file and has to create it; the next three add to its end.
    for (LONG width : { 10, 20, 30, 40 })
        ASSERT_EQ(SaveImageFile(path.c_str(), MakeBitmap(width, 8, RGB(0, 0, 0)).get(), &tiff,
                      nullptr, nullptr, &append, nullptr, nullptr),
            1);
    using Pages = std::vector<std::pair<int, int>>;
    EXPECT_EQ(TiffInfoPages(path), (Pages { { 10, 8 }, { 20, 8 }, { 30, 8 }, { 40, 8 } }));

    EXPECT_TRUE(CanAppendImagePages(path.c_str()));
    // Pages count from 1, and insertion goes in front of an existing page. With four pages, 4 is
    // the last valid position and 5 is refused; adding at the end is the work of AppendImagePages.
    EXPECT_TRUE(CanInsertImagePages(path.c_str(), 4));
    EXPECT_FALSE(CanInsertImagePages(path.c_str(), 5));
    EXPECT_TRUE(CanDeleteImagePage(path.c_str(), 4));
    EXPECT_FALSE(CanDeleteImagePage(path.c_str(), 5));

    // Replacing page 2 with a three-page source: page 2 replaced, pages 3 and 4 inserted.
    const std::string source = HomePath("source.tif");
    for (LONG width : { 51, 52, 53 })
        ASSERT_EQ(SaveImageFile(source.c_str(), MakeBitmap(width, 8, RGB(9, 9, 9)).get(), &tiff,
                      nullptr, nullptr, &append, nullptr, nullptr),
            1);
    ASSERT_TRUE(CanReplaceImagePages(path.c_str(), 2));
    // The source page -1 takes all pages of the source. 51 takes the place of 20, then 52 and 53
    // push 30 and 40 back, which makes six pages.
    ASSERT_EQ(ReplaceImagePages(path.c_str(), 2, source.c_str(), -1, nullptr), 1);
    EXPECT_EQ(TiffInfoPages(path),
        (Pages { { 10, 8 }, { 51, 8 }, { 52, 8 }, { 53, 8 }, { 30, 8 }, { 40, 8 } }));

    // Deleting page 1 drops 10 and leaves 51, 52, 53, 30, 40. Source page 3, which is 53, then
    // goes in front, and source page 1, which is 51, goes to the end.
    ASSERT_EQ(DeleteImagePage(path.c_str(), 1), 1);
    ASSERT_EQ(InsertImagePages(path.c_str(), 1, source.c_str(), 3, nullptr), 1);
    ASSERT_EQ(AppendImagePages(path.c_str(), source.c_str(), 1, nullptr), 1);
    EXPECT_EQ(TiffInfoPages(path),
        (Pages { { 53, 8 }, { 51, 8 }, { 52, 8 }, { 53, 8 }, { 30, 8 }, { 40, 8 }, { 51, 8 } }));

    ASSERT_TRUE(CanMoveImagePage(path.c_str(), 2, TRUE));
    // TRUE moves a page one place towards the end, FALSE one place towards the front. Page 2
    // changes places with page 3, so 51, 52 becomes 52, 51; then page 7 changes places with page
    // 6, so 40, 51 becomes 51, 40.
    ASSERT_EQ(MoveImagePage(path.c_str(), 2, TRUE), 1);
    ASSERT_EQ(MoveImagePage(path.c_str(), 7, FALSE), 1);
    EXPECT_EQ(TiffInfoPages(path),
        (Pages { { 53, 8 }, { 52, 8 }, { 51, 8 }, { 53, 8 }, { 30, 8 }, { 51, 8 }, { 40, 8 } }));
    // The last page has no place after it and the first none before it, so both moves are refused.
    EXPECT_FALSE(CanMoveImagePage(path.c_str(), 7, TRUE));
    EXPECT_FALSE(CanMoveImagePage(path.c_str(), 1, FALSE));

    // Single-page formats and missing files refuse page work.
    const std::string png = HomePath("one.png");
    CImageSaveOptions pngOptions;
    pngOptions.SelectFormat(75, 24, nullptr);
    ASSERT_EQ(SaveImageFile(png.c_str(), MakeBitmap(4, 4, 0).get(), &pngOptions, nullptr, nullptr,
                  nullptr, nullptr, nullptr),
        1);
    EXPECT_FALSE(CanAppendImagePages(png.c_str()));
    EXPECT_FALSE(CanDeleteImagePage(png.c_str(), 1));
    // The call is made although the query above said no: the operation must refuse by itself with
    // -64 and not rely on callers asking first.
    EXPECT_EQ(DeleteImagePage(png.c_str(), 1), -64);
    EXPECT_FALSE(CanAppendImagePages(HomePath("none.tif").c_str()));
    // The target accepts pages, but the source has only three, so asking for page 9 must fail as
    // well.
    EXPECT_EQ(AppendImagePages(path.c_str(), source.c_str(), 9, nullptr), -64);
}

} // namespace
