// tests/platform/imaging/kit_file_test.cpp
//
// The kit's files: every written format and depth saved and read back (information and
// pixels), files on disk with their safe replacement, JPEG scaled decoding against a full
// decode, the row callback, multi-page TIFF by page argument (also from two threads),
// comments, EXIF orientation and stamp, loads at an offset of an open file.
#include "tests/platform/imaging/kit_test_util.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <dirent.h>
#include <thread>
#include <tiffio.h>
#include <unistd.h>

namespace glimmora::test {
namespace {

// One row drives one save and load: bits sets both the source pattern's depth and the depth of the
// save, loadedBits is checked against the information as well as the loaded bitmap, and tolerance
// bounds the single worst channel rather than an average.
struct RoundTrip {
    int format;
    int bits; // saved at
    int loadedBits; // native depth when read back
    int tolerance; // largest channel difference allowed
    int infoFormat; // what the information calls it
};

// The depth that comes back can differ from the saved one: PNG and TIFF written at 32 bits are
// expected back at 24, while BMP and TGA keep their 32. The CMYK row may differ by one level,
// since its colours are converted to another colour space and back; the other rows must match
// exactly.
const RoundTrip kRoundTrips[] = {
    // format                       saved  loaded  tolerance  reported
    { KIT_FMT_BMP, 1, 1, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP, 4, 4, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP, 8, 8, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP, 16, 16, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP, 24, 24, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP, 32, 32, 0, KIT_FMT_BMP },
    { KIT_FMT_BMP_RLE, 4, 4, 0, KIT_FMT_BMP_RLE },
    { KIT_FMT_OS2, 8, 8, 0, KIT_FMT_OS2 },
    { KIT_FMT_OS2, 24, 24, 0, KIT_FMT_OS2 },
    { KIT_FMT_OS2_2, 4, 4, 0, KIT_FMT_OS2_2 },
    { KIT_FMT_BMP_RLE, 8, 8, 0, KIT_FMT_BMP_RLE },
    { KIT_FMT_PCX, 1, 1, 0, KIT_FMT_PCX },
    { KIT_FMT_PCX, 4, 4, 0, KIT_FMT_PCX },
    { KIT_FMT_PCX, 8, 8, 0, KIT_FMT_PCX },
    { KIT_FMT_PCX, 24, 24, 0, KIT_FMT_PCX },
    { KIT_FMT_TGA, 8, 8, 0, KIT_FMT_TGA },
    { KIT_FMT_TGA, 16, 16, 0, KIT_FMT_TGA },
    { KIT_FMT_TGA, 24, 24, 0, KIT_FMT_TGA },
    { KIT_FMT_TGA, 32, 32, 0, KIT_FMT_TGA },
    { KIT_FMT_PNG, 1, 1, 0, KIT_FMT_PNG },
    { KIT_FMT_PNG, 4, 4, 0, KIT_FMT_PNG },
    { KIT_FMT_PNG, 8, 8, 0, KIT_FMT_PNG },
    { KIT_FMT_PNG, 24, 24, 0, KIT_FMT_PNG },
    { KIT_FMT_PNG, 32, 24, 0, KIT_FMT_PNG },
    { KIT_FMT_TIF, 1, 1, 0, KIT_FMT_TIF },
    { KIT_FMT_TIF, 4, 4, 0, KIT_FMT_TIF },
    { KIT_FMT_TIF, 8, 8, 0, KIT_FMT_TIF },
    { KIT_FMT_TIF, 24, 24, 0, KIT_FMT_TIF },
    { KIT_FMT_TIF, 32, 24, 0, KIT_FMT_TIF },
    { KIT_FMT_TIF_PACK, 8, 8, 0, KIT_FMT_TIF_PACK },
    { KIT_FMT_TIF_PACK, 24, 24, 0, KIT_FMT_TIF_PACK },
    { KIT_FMT_TIFLZW, 4, 4, 0, KIT_FMT_TIFLZW },
    { KIT_FMT_TIFLZW, 24, 24, 0, KIT_FMT_TIFLZW },
    { KIT_FMT_TIF_CMYK, 24, 24, 1, KIT_FMT_TIF_CMYK },
    { KIT_FMT_CCITT, 1, 1, 0, KIT_FMT_CCITT },
    { KIT_FMT_CCITT_GROUP3_1DIM, 1, 1, 0, KIT_FMT_CCITT_GROUP3_1DIM },
    { KIT_FMT_CCITT_GROUP3_2DIM, 1, 1, 0, KIT_FMT_CCITT_GROUP3_2DIM },
    { KIT_FMT_CCITT_GROUP4, 1, 1, 0, KIT_FMT_CCITT_GROUP4 },
    { KIT_FMT_WIN_ICO, 1, 1, 0, KIT_FMT_WIN_ICO },
    { KIT_FMT_WIN_ICO, 4, 4, 0, KIT_FMT_WIN_ICO },
    { KIT_FMT_WIN_ICO, 8, 8, 0, KIT_FMT_WIN_ICO },
    { KIT_FMT_WIN_ICO, 24, 24, 0, KIT_FMT_WIN_ICO },
    { KIT_FMT_WIN_CUR, 1, 1, 0, KIT_FMT_WIN_CUR },
    { KIT_FMT_PNM, 1, 1, 0, KIT_FMT_PNM },
    { KIT_FMT_PNM, 24, 24, 0, KIT_FMT_PNM },
};

TEST(KitFile, EveryWrittenFormatAndDepthReadsBack)
{
    // A new format or depth needs just a new table row. The trace names the row, because a failure
    // inside the loop would otherwise show the same line for each of them.
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " bits " + std::to_string(c.bits));
        Bitmap src;
        // 13 by 7 is chosen so that rows don't end on a round boundary: at 1 bit a row fills 13 of
        // 16 bits, at 4 bits six and a half bytes, and at 24 bits 39 bytes, which a BMP pads to
        // 40. Mistakes in padding or row length show up as differing pixels.
        MakePattern(src.get(), 13, 7, c.bits, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT);
        src->XResolution = 150;
        src->YResolution = 150;
        std::vector<BYTE> bytes = SaveToMemory(src.get(), c.format, c.bits);
        ASSERT_FALSE(bytes.empty());
        KitFileInfo info {};
        ASSERT_EQ(
            KitFileInformationMemory(bytes.data(), bytes.size(), &info, nullptr), KIT_SUCCESS);
        EXPECT_EQ(info.Format, c.infoFormat);
        EXPECT_EQ(info.Width, 13);
        EXPECT_EQ(info.Height, 7);
        EXPECT_EQ(info.BitsPerPixel, c.loadedBits);
        EXPECT_EQ(info.TotalPages, 1);
        EXPECT_EQ(info.SizeDisk, bytes.size());
        Bitmap back;
        // Depth 0 asks for the file's own depth, so the bitmap must agree with what the
        // information reported just before.
        ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), back.get(), 0, KIT_ORDER_BGR, 0,
                      nullptr, nullptr, nullptr, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(back->BitsPerPixel, c.loadedBits);
        EXPECT_LE(MaxDifference(src.get(), back.get()), c.tolerance);
    }
}

TEST(KitFile, JpegKeepsItsSubsamplingCodeAndLooksLikeTheOriginal)
{
    // Each subsampling has its own format code, and the information must work it out again from
    // the file's contents. The last two columns are the expected report, the first two what the
    // save is given.
    const struct {
        int format, bits, infoFormat, infoBits;
    } kCases[] = {
        { KIT_FMT_JFIF, 24, KIT_FMT_JFIF, 24 },
        { KIT_FMT_JFIF_422, 24, KIT_FMT_JFIF_422, 24 },
        { KIT_FMT_JFIF_411, 24, KIT_FMT_JFIF_411, 24 },
        { KIT_FMT_EXIF_JPEG, 24, KIT_FMT_EXIF_JPEG, 24 },
        { KIT_FMT_EXIF_JPEG_411, 24, KIT_FMT_EXIF_JPEG_411, 24 },
        { KIT_FMT_JFIF, 8, KIT_FMT_JFIF, 8 },
        { KIT_FMT_JTIF, 24, KIT_FMT_JTIF, 24 },
    };
    Bitmap src;
    MakeSmooth(src.get(), 64, 48);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        std::vector<BYTE> bytes = SaveToMemory(src.get(), c.format, c.bits, -2);
        KitFileInfo info {};
        ASSERT_EQ(
            KitFileInformationMemory(bytes.data(), bytes.size(), &info, nullptr), KIT_SUCCESS);
        EXPECT_EQ(info.Format, c.infoFormat);
        EXPECT_EQ(info.BitsPerPixel, c.infoBits);
        EXPECT_EQ(info.ViewPerspective, KIT_VIEW_TOP_LEFT);
        Bitmap back;
        // The load asks for 24 bits even where the file holds 8, so the grey case goes through the
        // depth conversion too.
        ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), back.get(), 24, KIT_ORDER_RGB, 0,
                      nullptr, nullptr, nullptr, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(back->Order, KIT_ORDER_RGB);
        // JPEG is lossy, so the mean difference is bounded and not the largest one, which a few
        // pixels could exceed. The 8-bit file is left out because a grey JPEG stores no colour to
        // compare.
        if (c.bits == 24) {
            EXPECT_LT(MeanDifference(src.get(), back.get()), 3.0);
        }
    }
}

TEST(KitFile, LoadConvertsToTheAskedDepthAndOrder)
{
    Bitmap src;
    MakePattern(src.get(), 9, 5, 24);
    std::vector<BYTE> bytes = SaveToMemory(src.get(), KIT_FMT_BMP, 24);
    // At 1 to 16 bits the conversion may lose colour, so there the test looks at the depth alone.
    // 24 and 32 bits can hold each source value, so the pixels must be identical in both channel
    // orders.
    for (int bits : { 1, 4, 8, 16, 24, 32 })
        for (int order : { KIT_ORDER_RGB, KIT_ORDER_BGR }) {
            Bitmap b;
            ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), b.get(), bits, order, 0, nullptr,
                          nullptr, nullptr, nullptr),
                KIT_SUCCESS);
            EXPECT_EQ(b->BitsPerPixel, bits);
            if (bits >= 24) {
                EXPECT_EQ(b->Order, order);
                EXPECT_EQ(MaxDifference(src.get(), b.get()), 0);
            }
        }
    // 33 is no bitmap depth, and the load must refuse it by its own code although the file itself
    // is good.
    Bitmap b;
    EXPECT_EQ(KitLoadMemory(bytes.data(), bytes.size(), b.get(), 33, 0, 0, nullptr, nullptr,
                  nullptr, nullptr),
        KIT_ERROR_BITS_PER_PIXEL);
}

TEST(KitFile, UnknownAndUnreadFormatsAnswerInvalidFormat)
{
    const std::string kSamples[] = { "GIF89a\x01\x00\x01\x00\x00\x00\x00", "8BPS\x00\x01",
        "plain text", std::string(64, '\0') };
    // Information and load must give the same answer for the same bytes: a GIF signature is
    // treated just like plain text or a run of zeros, as an unknown file and not as a damaged one.
    for (const std::string& s : kSamples) {
        KitFileInfo info {};
        Bitmap b;
        auto* d = reinterpret_cast<const BYTE*>(s.data());
        EXPECT_EQ(KitFileInformationMemory(d, s.size(), &info, nullptr), KIT_ERROR_FILE_FORMAT);
        EXPECT_EQ(KitLoadMemory(d, s.size(), b.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            KIT_ERROR_FILE_FORMAT);
    }
    Bitmap src;
    MakePattern(src.get(), 4, 4, 8);
    // Both stay at their starting values through the three refused saves below, so a caller has
    // nothing to free after a failure. The last check of the test depends on this null.
    BYTE* data = nullptr;
    size_t size = 0;
    // Three different refusals: a format that isn't written, a depth the format can't hold (Group
    // 4 fax is black and white, 8 bits are asked), and a quality factor of 256, which is out of
    // range.
    EXPECT_EQ(KitSaveMemory(&data, &size, src.get(), KIT_FMT_GIF, 8, 0, nullptr),
        KIT_ERROR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(KitSaveMemory(&data, &size, src.get(), KIT_FMT_CCITT_GROUP4, 8, 0, nullptr),
        KIT_ERROR_BITS_PER_PIXEL);
    EXPECT_EQ(
        KitSaveMemory(&data, &size, src.get(), KIT_FMT_JFIF, 24, 256, nullptr), KIT_ERROR_QFACTOR);
    EXPECT_EQ(data, nullptr);
}

TEST(KitFile, SavedFilesReplaceTheOldOneOnlyWhenComplete)
{
    const std::string path = HomePath("picture.png");
    Bitmap src;
    MakePattern(src.get(), 6, 4, 24);
    ASSERT_EQ(KitSaveFile(path.c_str(), src.get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    // The bytes of the good save are kept so that the failed save below can be compared with them
    // exactly, not just by size.
    const std::string before = ReadFileBytes(path);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.SizeDisk, before.size());
    // A save that fails leaves the file as it was and no temporary file beside it.
    EXPECT_EQ(KitSaveFile(path.c_str(), src.get(), KIT_FMT_CCITT_GROUP4, 24, 0, 0, nullptr),
        KIT_ERROR_BITS_PER_PIXEL);
    EXPECT_EQ(ReadFileBytes(path), before);
    // Names that begin with a dot are skipped, which drops the directory's own "." and ".."
    // entries. That leaves picture.png as the one entry expected.
    int entries = 0;
    DIR* dir = opendir(TempHome().c_str());
    while (dirent* e = readdir(dir))
        entries += e->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 1);
    Bitmap back;
    ASSERT_EQ(KitLoadBitmap(path.c_str(), back.get(), 0, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(src.get(), back.get()), 0);
    // The path errors are kept apart: a missing file is not found, an empty name is an invalid
    // name, and a save into a folder that doesn't exist is reported as not found instead of
    // creating the folder.
    EXPECT_EQ(
        KitLoadBitmap(HomePath("missing.png").c_str(), back.get(), 0, 0), KIT_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(KitFileInformation("", &info, nullptr), KIT_ERROR_INV_FILENAME);
    EXPECT_EQ(KitSaveFile(HomePath("no/such/folder/x.bmp").c_str(), src.get(), KIT_FMT_BMP, 24, 0,
                  0, nullptr),
        KIT_ERROR_FILE_NOT_FOUND);
}

// The information of a file is read from a short prefix first; a header that runs past it
// (application blocks before the frame header, a TIFF's directory at its end) is still found.
TEST(KitFile, InformationOfHeadersPastTheFirstPrefix)
{
    Bitmap src;
    MakePattern(src.get(), 40, 30, 24);
    const std::string plain = HomePath("plain.jpg");
    ASSERT_EQ(
        KitSaveFile(plain.c_str(), src.get(), KIT_FMT_EXIF_JPEG, 24, 0, 0, nullptr), KIT_SUCCESS);
    std::string bytes = ReadFileBytes(plain);
    for (size_t blocks : { 3u, 20u }) { // about 180 KB and 1.2 MB of blocks
        // The first two bytes are the JPEG's SOI marker, which has to stay in front. The padding
        // blocks go between it and the rest, which pushes the frame header with the width and
        // height far into the file.
        std::string padded = bytes.substr(0, 2);
        for (size_t i = 0; i < blocks; ++i) {
            padded += "\xFF\xED"; // an APP13 block of 60,000 bytes
            // The length is big-endian and counts its own two bytes but not the marker: 60000 is
            // 0xEA60, so EA then 60 is written, and 59,998 bytes of filler follow. A block takes
            // 60,002 bytes in all, three of them 180,006. A wrong length would make the reader
            // lose the next marker.
            padded += static_cast<char>(60000 >> 8);
            padded += static_cast<char>(60000 & 0xFF);
            padded += std::string(59998, 'x');
        }
        padded += bytes.substr(2);
        const std::string path = HomePath("padded" + std::to_string(blocks) + ".jpg");
        WriteFileBytes(path, padded);
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS) << blocks;
        EXPECT_EQ(info.Width, 40) << blocks;
        EXPECT_EQ(info.Height, 30) << blocks;
        // The size on disk must be that of the whole file, however little of it was read to find
        // the dimensions.
        EXPECT_EQ(info.SizeDisk, padded.size()) << blocks;
    }

    Bitmap big;
    MakePattern(big.get(), 200, 120, 24); // 72 KB of pixels, the directory after them
    const std::string tiff = HomePath("big.tif");
    ASSERT_EQ(KitSaveFile(tiff.c_str(), big.get(), KIT_FMT_TIF, 24, 0, 0, nullptr), KIT_SUCCESS);
    // Guards the test itself: if the file shrank, for instance through compression, its directory
    // could fall within a short first read and the case would no longer be exercised.
    ASSERT_GT(ReadFileBytes(tiff).size(), 64u << 10);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(tiff.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 200);
    EXPECT_EQ(info.Height, 120);
}

TEST(KitFile, ScaledJpegMatchesAFullDecodeResized)
{
    Bitmap src;
    MakeSmooth(src.get(), 640, 480);
    std::vector<BYTE> bytes = SaveToMemory(src.get(), KIT_FMT_JFIF_411, 24, -2);
    Bitmap full;
    ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), full.get(), 24, 0, 0, nullptr, nullptr,
                  nullptr, nullptr),
        KIT_SUCCESS);
    // A JPEG decoder can produce halves, quarters and eighths directly from its 8 by 8 blocks. The
    // wanted sizes here hit those steps exactly: 320 by 240, 160 by 120 and 80 by 60.
    for (int denom : { 2, 4, 8 }) {
        SCOPED_TRACE(denom);
        KitLoadOptions options {};
        options.WantedWidth = 640 / denom;
        options.WantedHeight = 480 / denom;
        KitFileInfo info {};
        Bitmap small, reference;
        ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), small.get(), 24, 0, 0, nullptr, nullptr,
                      &options, &info),
            KIT_SUCCESS);
        EXPECT_EQ(small->Width, 640 / denom);
        EXPECT_EQ(small->Height, 480 / denom);
        // The information filled in by a load describes the file, not the bitmap, so a scaled load
        // still reports 640. A caller that needs the decoded size has to take it from the bitmap.
        EXPECT_EQ(info.Width, 640); // the file's size
        // Resampling works in place, so each round shrinks a copy and leaves the full decode
        // intact for the next one.
        ASSERT_EQ(KitCopyBitmap(reference.get(), full.get()), KIT_SUCCESS);
        ASSERT_EQ(KitResampleBitmap(reference.get(), small->Width, small->Height), KIT_SUCCESS);
        // The decoder's scaling and the resampler filter differently, so the two pictures are
        // close but not equal; hence a bound on the mean.
        EXPECT_LT(MeanDifference(small.get(), reference.get()), 4.0);
    }
    // A wanted size larger than half the picture decodes it whole.
    KitLoadOptions options {};
    // Both sides must be covered by a scaled size. Half would be 320 by 240: enough for the 100
    // rows but short of the 400 columns, so the picture is decoded at its full 640 and is not
    // enlarged afterwards.
    options.WantedWidth = 400;
    options.WantedHeight = 100;
    Bitmap whole;
    ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), whole.get(), 24, 0, 0, nullptr, nullptr,
                  &options, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(whole->Width, 640);
}

// Shared between a test and CountRows through the callback's data pointer. A negative stopAfter
// means run to the end; otherwise answer is returned as soon as rows reaches stopAfter.
struct Progress {
    LONG rows = 0;
    LONG stopAfter = -1;
    int answer = 0;
};

// Row callback that checks the order of delivery as it counts. A load may hand over several lines
// at a time, but each call must start at the row where the last one ended, with no gap, repeat or
// reversal.
int CountRows(
    KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD, LONG row, LONG lines, void* data)
{
    auto* p = static_cast<Progress*>(data);
    EXPECT_NE(info, nullptr);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_NE(rows, nullptr);
    // Compared before the count is raised: with 16 rows already seen, the next band has to start
    // at row 16.
    EXPECT_EQ(row, p->rows);
    p->rows += lines;
    // KIT_SUCCESS lets the load go on; any other value is meant to stop it. The comparison is "at
    // least", because a band of several lines can step over the exact row.
    return p->stopAfter >= 0 && p->rows >= p->stopAfter ? p->answer : KIT_SUCCESS;
}

TEST(KitFile, RowCallbackSeesEveryRowAndCanStopTheLoad)
{
    Bitmap src;
    MakeSmooth(src.get(), 40, 300);
    for (int format :
        { KIT_FMT_JFIF, KIT_FMT_PNG, KIT_FMT_TIF, KIT_FMT_BMP, KIT_FMT_PCX, KIT_FMT_TGA }) {
        SCOPED_TRACE(format);
        std::vector<BYTE> bytes = SaveToMemory(src.get(), format, 24);
        Progress all;
        Bitmap b;
        ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), b.get(), 0, 0, 0, CountRows, &all,
                      nullptr, nullptr),
            KIT_SUCCESS);
        // Together with the order check in the callback, a total of 300 proves that the rows were
        // each delivered exactly once.
        EXPECT_EQ(all.rows, 300);
        // Pairs of what the callback answers and what the load then returns. Positive or zero
        // answers other than KIT_SUCCESS become a user abort, so 0 does not mean "go on" here. A
        // negative answer is handed through unchanged, as -100 shows, which lets a callback report
        // its own error.
        const struct {
            int answer, result;
        } kStops[] = { { 0, KIT_ERROR_USER_ABORT }, { 2, KIT_ERROR_USER_ABORT },
            { KIT_ERROR_USER_ABORT, KIT_ERROR_USER_ABORT }, { -100, -100 } };
        for (const auto& s : kStops) {
            Progress stop;
            // One row is enough to trigger the answer, so the very first call stops the load
            // whatever the size of its band.
            stop.stopAfter = 1;
            stop.answer = s.answer;
            Bitmap c;
            EXPECT_EQ(KitLoadMemory(bytes.data(), bytes.size(), c.get(), 0, 0, 0, CountRows, &stop,
                          nullptr, nullptr),
                s.result);
            // A stopped load must leave no half-filled bitmap behind, even though the callback was
            // shown one while it ran.
            EXPECT_FALSE(c->Allocated);
        }
    }
}

// Builds the file by one overwriting save and two appending ones. The pages differ in width, depth
// and compression (8 by 5 at 24 bits, 12 by 3 at 8 bits, 4 by 9 at 24 bits with LZW), so a
// mixed-up page is noticed by its width alone. The checks are EXPECT because gtest's ASSERT macros
// can't be used in a function that returns a value.
std::vector<BYTE> ThreePageTiff(const std::string& path)
{
    const LONG sizes[3][2] = { { 8, 5 }, { 12, 3 }, { 4, 9 } };
    for (int i = 0; i < 3; ++i) {
        Bitmap page;
        MakePattern(page.get(), sizes[i][0], sizes[i][1], i == 1 ? 8 : 24);
        EXPECT_EQ(KitSaveFile(path.c_str(), page.get(), i == 2 ? KIT_FMT_TIFLZW : KIT_FMT_TIF, 0, 0,
                      i ? KIT_SAVE_APPEND : KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
    }
    std::string s = ReadFileBytes(path);
    return std::vector<BYTE>(s.begin(), s.end());
}

TEST(KitFile, TiffPagesByArgumentAlsoFromTwoThreads)
{
    const std::string path = HomePath("pages.tif");
    ThreePageTiff(path);
    const LONG widths[] = { 8, 12, 4 };
    // Pages count from 1, hence the page - 1 when looking up the width.
    for (int page = 1; page <= 3; ++page) {
        KitLoadOptions options {};
        options.Page = page;
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformation(path.c_str(), &info, &options), KIT_SUCCESS);
        EXPECT_EQ(info.TotalPages, 3);
        EXPECT_EQ(info.PageNumber, page);
        EXPECT_EQ(info.Width, widths[page - 1]);
        Bitmap b, expected;
        ASSERT_EQ(KitLoadFile(path.c_str(), b.get(), 0, 0, 0, nullptr, nullptr, &options, nullptr),
            KIT_SUCCESS);
        // The pattern depends only on its arguments, so the page can be drawn again here instead
        // of being kept; page 2 is the one stored at 8 bits.
        MakePattern(expected.get(), widths[page - 1], b->Height, page == 2 ? 8 : 24);
        EXPECT_EQ(MaxDifference(b.get(), expected.get()), 0);
    }
    KitLoadOptions beyond {};
    // One past the last page is an error of its own and does not fall back to the first or last
    // page.
    beyond.Page = 4;
    Bitmap none;
    EXPECT_EQ(KitLoadFile(path.c_str(), none.get(), 0, 0, 0, nullptr, nullptr, &beyond, nullptr),
        KIT_ERROR_PAGE_NOT_FOUND);

    // The page is the caller's: two threads asking for different pages never see the other's.
    std::atomic<int> wrong { 0 };
    // Failures are counted in an atomic and checked after the join. A wrong page shows as a wrong
    // width, 8 against 4. The bitmap is a plain KitBitmap, so each round has to free it itself,
    // after a failed load too.
    auto worker = [&](int page) {
        KitLoadOptions options {};
        options.Page = page;
        for (int i = 0; i < 40; ++i) {
            KitBitmap b {};
            if (KitLoadFile(path.c_str(), &b, 0, 0, 0, nullptr, nullptr, &options, nullptr)
                    != KIT_SUCCESS
                || b.Width != widths[page - 1])
                ++wrong;
            KitFreeBitmap(&b);
        }
    };
    std::thread a(worker, 1), c(worker, 3);
    // Both joins must come before the count is read and before the function ends, because the
    // workers use its local variables by reference.
    a.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(KitFile, TiffPagesInsertReplaceAndDelete)
{
    const std::string path = HomePath("edit.tif");
    ThreePageTiff(path);
    Bitmap extra;
    MakePattern(extra.get(), 20, 2, 24);
    // The last value is the page the new one becomes; the old page 2 and those after it move back
    // by one. The widths go from 8, 12, 4 to 8, 20, 12, 4.
    KitSaveOptions insert { KIT_ESO_INSERT_PAGE, 0, 2 };
    ASSERT_EQ(KitSaveFile(path.c_str(), extra.get(), KIT_FMT_TIF, 24, 0, 0, &insert), KIT_SUCCESS);
    // Gives width and page count from one reading, so each step below checks both that the right
    // page changed and that no page was lost or added.
    auto widthOf = [&](int page) {
        KitLoadOptions o {};
        o.Page = page;
        KitFileInfo info {};
        EXPECT_EQ(KitFileInformation(path.c_str(), &info, &o), KIT_SUCCESS);
        return std::pair { info.Width, info.TotalPages };
    };
    EXPECT_EQ(widthOf(2), std::pair(LONG(20), 4));
    EXPECT_EQ(widthOf(3), std::pair(LONG(12), 4));
    // Replacing leaves the count at 4 and gives the widths 20, 20, 12, 4.
    KitSaveOptions replace { KIT_ESO_REPLACE_PAGE, 0, 1 };
    ASSERT_EQ(KitSaveFile(path.c_str(), extra.get(), KIT_FMT_TIF, 24, 0, 0, &replace), KIT_SUCCESS);
    EXPECT_EQ(widthOf(1), std::pair(LONG(20), 4));
    // Pages 1 and 2 are both 20 wide by now, so the width stays the same after the deletion and
    // the count going from 4 to 3 is what shows it. The page numbers close up behind the deleted
    // page.
    ASSERT_EQ(KitDeletePage(path.c_str(), 1), KIT_SUCCESS);
    EXPECT_EQ(widthOf(1), std::pair(LONG(20), 3));
    EXPECT_EQ(KitDeletePage(path.c_str(), 9), KIT_ERROR_PAGE_NOT_FOUND);
    const std::string single = HomePath("one.tif");
    ASSERT_EQ(
        KitSaveFile(single.c_str(), extra.get(), KIT_FMT_TIF, 24, 0, 0, nullptr), KIT_SUCCESS);
    // A TIFF needs at least one page, so deleting the only one is refused instead of leaving an
    // empty file.
    EXPECT_EQ(KitDeletePage(single.c_str(), 1), KIT_ERROR_DELETE_LAST_PAGE);
}

TEST(KitFile, CommentsGoIntoTheNextSavesOfTheThread)
{
    const std::string description = "A lake at dawn";
    const std::string artist = "Somebody";
    // Comments are state of the calling thread, not an argument of the save, and apply to its
    // saves until cleared. This one is passed with its closing zero, the next without; both must
    // read back with a length that leaves the zero out.
    ASSERT_EQ(KitSetComment(
                  3, reinterpret_cast<const BYTE*>(description.c_str()), description.size() + 1),
        KIT_SUCCESS);
    ASSERT_EQ(
        KitSetComment(0, reinterpret_cast<const BYTE*>(artist.data()), artist.size()), KIT_SUCCESS);
    EXPECT_EQ(
        KitSetComment(150, reinterpret_cast<const BYTE*>("x"), 1), KIT_ERROR_FEATURE_NOT_SUPPORTED);
    Bitmap src;
    MakePattern(src.get(), 8, 8, 24);
    for (int format : { KIT_FMT_JFIF, KIT_FMT_EXIF_JPEG, KIT_FMT_PNG, KIT_FMT_TIF }) {
        SCOPED_TRACE(format);
        // The name has no extension, so reading the comment has to recognise the format by the
        // file's contents.
        const std::string path = HomePath("c" + std::to_string(format));
        ASSERT_EQ(KitSaveFile(path.c_str(), src.get(), format, 24, 0, 0, nullptr), KIT_SUCCESS);
        BYTE buffer[256] = {};
        EXPECT_EQ(KitReadComment(path.c_str(), 3, buffer, sizeof(buffer), nullptr),
            int(description.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), description);
        // The second text is shorter than the first (8 characters against 14), so without
        // clearing, the remains of the first could be taken for part of it.
        std::memset(buffer, 0, sizeof(buffer));
        EXPECT_EQ(
            KitReadComment(path.c_str(), 0, buffer, sizeof(buffer), nullptr), int(artist.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), artist);
        EXPECT_EQ(KitReadComment(path.c_str(), 0, buffer, 3, nullptr), 3); // cut to the buffer
        // A comment that was never set reads as length 0, not as an error.
        EXPECT_EQ(KitReadComment(path.c_str(), 6, buffer, sizeof(buffer), nullptr), 0);
    }
    // A JPEG's comments are read from the segments before its picture, not from the whole
    // file: one far larger than the kit reads at once (here followed by 3 GiB of nothing, a
    // sparse file) gives them all the same.
    {
        const std::string path = HomePath("huge.jpg");
        ASSERT_EQ(
            KitSaveFile(path.c_str(), src.get(), KIT_FMT_JFIF, 24, 0, 0, nullptr), KIT_SUCCESS);
        // Truncate makes the file longer here and fills it with a hole that takes up no disk
        // space. The cast comes before the shift because 3 << 30 doesn't fit a 32-bit int.
        ASSERT_EQ(truncate(path.c_str(), off_t(3) << 30), 0);
        BYTE buffer[256] = {};
        EXPECT_EQ(KitReadComment(path.c_str(), 3, buffer, sizeof(buffer), nullptr),
            int(description.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), description);
        unlink(path.c_str());
    }
    // Another thread's saves carry none of them.
    std::thread([&] {
        const std::string path = HomePath("other.png");
        EXPECT_EQ(
            KitSaveFile(path.c_str(), src.get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
        BYTE buffer[64];
        EXPECT_EQ(KitReadComment(path.c_str(), 3, buffer, sizeof(buffer), nullptr), 0);
    }).join();
    // A null text of length 0 clears the comment. Without this the state would outlive the test
    // and end up in files that later tests save on the same thread.
    KitSetComment(3, nullptr, 0);
    KitSetComment(0, nullptr, 0);
    const std::string path = HomePath("cleared.png");
    ASSERT_EQ(KitSaveFile(path.c_str(), src.get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    BYTE buffer[64];
    EXPECT_EQ(KitReadComment(path.c_str(), 3, buffer, sizeof(buffer), nullptr), 0);
}

// APP1 "Exif" with IFD0 {Orientation} and IFD1 {JPEGInterchangeFormat, Length} followed by
// the thumbnail, put right after the SOI of a JPEG.
std::vector<BYTE> WithExif(
    const std::vector<BYTE>& jpeg, int orientation, const std::vector<BYTE>& thumbnail)
{
    // The TIFF block starts with its header: "II" for little-endian, the number 42, and 8 as the
    // offset of the first directory. Offsets inside the block count from this first byte, not from
    // the start of the JPEG, which is why it is built in a vector of its own.
    std::vector<BYTE> t = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint32_t v) {
        t.push_back(BYTE(v));
        t.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            t.push_back(BYTE(v >> (8 * i)));
    };
    // IFD0 has one entry: tag 274 (orientation), type 3 (16-bit), count 1. The value field is
    // always four bytes wide, so the two-byte value is followed by two bytes of filler; leaving
    // them out would shift everything after.
    u16(1);
    u16(274);
    u16(3);
    u32(1);
    u16(uint32_t(orientation));
    u16(0);
    // Header 8, entry count 2, one entry of 12 and the link of 4 put IFD1 at offset 26. Writing it
    // as the link to the next directory is what makes the thumbnail's directory reachable.
    const uint32_t ifd1 = 8 + 2 + 12 + 4;
    u32(ifd1);
    u16(2);
    // IFD1 has two entries: 26 + 2 + 24 + 4 puts the thumbnail at offset 56, directly after the
    // directory. An added entry has to be counted here and in the number written above.
    const uint32_t thumbAt = ifd1 + 2 + 24 + 4;
    u16(513);
    u16(4);
    u32(1);
    u32(thumbAt);
    u16(514);
    u16(4);
    u32(1);
    u32(uint32_t(thumbnail.size()));
    // A zero link ends the chain of directories. It is also part of the 56 bytes counted before
    // the thumbnail.
    u32(0);
    t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    std::vector<BYTE> app1 = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    app1.insert(app1.end(), t.begin(), t.end());
    // The segment length leaves out the two marker bytes but includes itself, and is big-endian
    // although the TIFF block is little-endian. It comes to 64 plus the thumbnail's size, so a
    // thumbnail over 65,471 bytes would not fit the 16 bits.
    const size_t len = app1.size() - 2;
    app1[2] = BYTE(len >> 8);
    app1[3] = BYTE(len);
    std::vector<BYTE> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(KitFile, ExifOrientationStampAndTags)
{
    Bitmap big, thumb;
    MakeSmooth(big.get(), 96, 64);
    MakeSmooth(thumb.get(), 24, 16);
    std::vector<BYTE> jpeg = WithExif(
        SaveToMemory(big.get(), KIT_FMT_JFIF, 24), 6, SaveToMemory(thumb.get(), KIT_FMT_JFIF, 24));
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformationMemory(jpeg.data(), jpeg.size(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Orientation, 6);
    EXPECT_TRUE(info.Flags & KIT_FILEINFO_HAS_STAMP);
    EXPECT_EQ(info.Format, KIT_FMT_EXIF_JPEG); // 4:4:4 with EXIF
    EXPECT_EQ(info.Width, 96); // JPEG loads come in stored order
    // Both readings of the orientation, through the information and directly, must agree. For a
    // JPEG the caller has to do the turning, as the size above is still the unturned one.
    EXPECT_EQ(KitReadOrientationMemory(jpeg.data(), jpeg.size()), 6);
    Bitmap stamp;
    ASSERT_EQ(
        KitLoadStampMemory(jpeg.data(), jpeg.size(), stamp.get(), 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(stamp->Width, 24);
    EXPECT_EQ(stamp->Height, 16);
    const std::string path = HomePath("exif.jpg");
    WriteFileBytes(path, std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(KitReadOrientation(path.c_str()), 6);
    WORD type = 0;
    DWORD count = 0;
    WORD value = 0;
    // The result is the number of value bytes, 2 for a single 16-bit value, while type and count
    // describe the tag as stored in the file.
    EXPECT_EQ(KitReadTag(path.c_str(), 274, &type, &count, reinterpret_cast<BYTE*>(&value),
                  sizeof(value), nullptr),
        2);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(
        KitReadTag(path.c_str(), 999, &type, &count, nullptr, 0, nullptr), KIT_ERROR_BAD_TIFF_TAG);
    Bitmap none;
    std::vector<BYTE> plain = SaveToMemory(big.get(), KIT_FMT_JFIF, 24);
    EXPECT_EQ(
        KitLoadStampMemory(plain.data(), plain.size(), none.get(), 24, 0), KIT_ERROR_NO_STAMP);
    // A file without EXIF answers 0, which lies outside the valid orientations 1 to 8 and so can
    // be told from an upright 1.
    EXPECT_EQ(KitReadOrientationMemory(plain.data(), plain.size()), 0);
    // A stamp pointer past the block is no stamp.
    std::vector<BYTE> broken = WithExif(plain, 1, std::vector<BYTE>(4, 0));
    // The sum walks to byte 60 of the file: SOI 2, segment head 10, TIFF header 8, IFD0 18, IFD1's
    // count 2, its first entry 12, and 8 into the second entry, where the length starts. The
    // length goes from 4 to 240, so the thumbnail would end at 296 in a block of 60 bytes. The
    // picture itself must still be readable.
    broken[2 + 10 + 8 + 2 + 12 + 4 + 2 + 12 + 8] = 0xF0; // thumbnail length 0xF0...
    ASSERT_EQ(KitFileInformationMemory(broken.data(), broken.size(), &info, nullptr), KIT_SUCCESS);
    EXPECT_FALSE(info.Flags & KIT_FILEINFO_HAS_STAMP);
}

TEST(KitFile, TiffComesBackUprightWithTheUprightSize)
{
    // Written with libtiff directly: the kit writes no orientation of its own.
    const std::string path = HomePath("turned.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const uint32_t w = 5, h = 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Orientation 6 means the stored picture has to be turned a quarter clockwise to stand
    // upright. With sides of 5 and 3, a load that forgot to turn can't pass the size checks.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP); // 6
    for (uint32_t y = 0; y < h; ++y) {
        BYTE row[15];
        for (uint32_t x = 0; x < w; ++x) {
            // Red tells the stored column and green the stored row, so each pixel's colour says
            // where it came from.
            row[3 * x] = BYTE(x * 40);
            row[3 * x + 1] = BYTE(y * 80);
            row[3 * x + 2] = 7;
        }
        TIFFWriteScanline(tif, row, y, 0);
    }
    TIFFClose(tif);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Orientation, 6);
    // Unlike a JPEG's, a TIFF's reported size is already the turned one, and it has to match the
    // bitmap loaded below.
    EXPECT_EQ(info.Width, 3);
    EXPECT_EQ(info.Height, 5);
    Bitmap b;
    ASSERT_EQ(KitLoadBitmap(path.c_str(), b.get(), 24, KIT_ORDER_BGR), KIT_SUCCESS);
    ASSERT_EQ(b->Width, 3);
    ASSERT_EQ(b->Height, 5);
    // Turned clockwise: the stored top-left pixel is now top-right, the stored top row the right
    // column.
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 2), RGB(0, 0, 7));
    // The arguments are row, then column. A stored pixel at column x and row y lands in row x,
    // column 2 - y: column 4 of the top row, with red 4 * 40 = 160, ends up at the bottom of the
    // right column.
    EXPECT_EQ(KitGetPixelColor(b.get(), 4, 2), RGB(160, 0, 7));
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(0, 160, 7));
    // The tag is still reported as stored although the load has already applied it. A caller that
    // turned a loaded TIFF by this value would turn it twice.
    EXPECT_EQ(KitReadOrientation(path.c_str()), 6);
}

TEST(KitFile, LoadAndSaveAtAnOffsetOfAnOpenFile)
{
    Bitmap src;
    MakePattern(src.get(), 7, 7, 8);
    std::vector<BYTE> png = SaveToMemory(src.get(), KIT_FMT_PNG, 8);
    const std::string path = HomePath("container.bin");
    // The picture sits between 100 bytes of filler and a trailer, so a load that ignored the
    // offset would start on filler and find no format.
    WriteFileBytes(path, std::string(100, 'x') + std::string(png.begin(), png.end()) + "trailer");
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Bitmap b;
    ASSERT_EQ(KitLoadFileOffset(file, 100, DWORD(png.size()), b.get(), 0, 0, 0, nullptr, nullptr,
                  nullptr, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(src.get(), b.get()), 0);
    // Offset 50 is inside the file but falls on filler, so the format is unknown. An offset of 1
    // MiB lies past the end and is reported as a failed seek instead.
    EXPECT_EQ(KitLoadFileOffset(file, 50, 0, b.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        KIT_ERROR_FILE_FORMAT);
    EXPECT_EQ(
        KitLoadFileOffset(file, 1 << 20, 0, b.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        KIT_ERROR_FILE_SEEK);
    DWORD written = 0;
    // Writes over the container from byte 10 on and so destroys the PNG at 100; the loads of the
    // PNG have to come first. The 256-entry palette of an 8-bit BMP alone takes 1,024 bytes, hence
    // the bound on the written size.
    ASSERT_EQ(
        KitSaveFileOffset(file, 10, &written, src.get(), KIT_FMT_BMP, 8, 0, nullptr), KIT_SUCCESS);
    EXPECT_GT(written, 1000u);
    Bitmap again;
    // The size returned by the save is the length to give to the load, since the file may hold
    // other bytes around the picture.
    ASSERT_EQ(KitLoadFileOffset(
                  file, 10, written, again.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(src.get(), again.get()), 0);
    CloseHandle(file);
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

TEST(KitFile, JpegSavesCarryAStampWhenAsked)
{
    Bitmap src;
    MakeSmooth(src.get(), 400, 200);
    for (int format : { KIT_FMT_JFIF, KIT_FMT_EXIF_JPEG_411 }) {
        SCOPED_TRACE(format);
        KitSaveOptions options {};
        options.Flags = KIT_ESO_STAMP;
        // The stamp's sides are a box to fit into, not its final size. 400 by 200 shrinks by a
        // factor of 5 to 80 by 40, keeping its proportions, as checked below.
        options.StampWidth = 80;
        options.StampHeight = 80;
        BYTE* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(KitSaveMemory(&data, &size, src.get(), format, 24, 0, &options), KIT_SUCCESS);
        // The save hands over a buffer that the caller must release with KitFreeMemory. Copying
        // and freeing it right away means that a failing ASSERT further down can't leak it.
        std::vector<BYTE> bytes(data, data + size);
        KitFreeMemory(data);
        KitFileInfo info {};
        ASSERT_EQ(
            KitFileInformationMemory(bytes.data(), bytes.size(), &info, nullptr), KIT_SUCCESS);
        EXPECT_TRUE(info.Flags & KIT_FILEINFO_HAS_STAMP);
        Bitmap stamp;
        ASSERT_EQ(KitLoadStampMemory(bytes.data(), bytes.size(), stamp.get(), 24, KIT_ORDER_BGR),
            KIT_SUCCESS);
        EXPECT_EQ(stamp->Width, 80);
        EXPECT_EQ(stamp->Height, 40);
        Bitmap whole;
        ASSERT_EQ(KitLoadMemory(bytes.data(), bytes.size(), whole.get(), 0, 0, 0, nullptr, nullptr,
                      nullptr, nullptr),
            KIT_SUCCESS);
        // The stamp is an extra picture in the file; an ordinary load must still return the main
        // one at full size.
        EXPECT_EQ(whole->Width, 400);
    }
}

} // namespace
} // namespace glimmora::test
