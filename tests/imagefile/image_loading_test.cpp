// LoadImageFileEx: reader choice, cached descriptions, EXIF orientation, quick thumbnails.
#include "imagefile/image_loading.h"

#include "core/options.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/kit_page.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using namespace glimmora::test;

// Block centres lie 8 pixels from the block edges, which keeps the sampled points away from the
// colour bleeding JPEG causes at the borders. The whole picture is 48 x 32.
constexpr LONG kBlock = 16;

// The stored pixel that EXIF orientation o shows at (x, y) of the upright picture.
POINT StoredPixel(int o, LONG x, LONG y, LONG W, LONG H)
{
    // W and H are the stored size, not the upright one. Orientations 5 to 8 swap the axes: for 6
    // with 48 x 32, the upright corner (0, 0) comes from stored (0, 31), the bottom left. Other
    // numbers count as 1, which maps each pixel to itself.
    switch (o) {
    case 2:
        return { W - 1 - x, y };
    case 3:
        return { W - 1 - x, H - 1 - y };
    case 4:
        return { x, H - 1 - y };
    case 5:
        return { y, x };
    case 6:
        return { y, H - 1 - x };
    case 7:
        return { W - 1 - y, H - 1 - x };
    case 8:
        return { W - 1 - y, x };
    default:
        return { x, y };
    }
}

// Checks the centre of every block of the upright picture against the stored block picture.
void ExpectUpright(const KitBitmap* bitmap, int orientation, int tolerance)
{
    const LONG W = 3 * kBlock, H = 2 * kBlock;
    // Orientations 5 to 8 exchange width and height, so the 48 x 32 picture must come back as 32 x
    // 48. The size is asserted first, so the pixel loop does not run on a picture of the wrong
    // shape.
    const bool turned = orientation >= 5;
    ASSERT_EQ(bitmap->Width, turned ? H : W) << orientation;
    ASSERT_EQ(bitmap->Height, turned ? W : H) << orientation;
    // Starts half a block in and steps a whole block, so x takes 8, 24, 40 in the unturned
    // picture: one sample for each block.
    for (LONG y = kBlock / 2; y < bitmap->Height; y += kBlock) {
        for (LONG x = kBlock / 2; x < bitmap->Width; x += kBlock) {
            // Walks the upright result and asks which stored pixel should be there. This is
            // computed apart from the code under test, so an error in the turning cannot cancel
            // itself out.
            const POINT stored = StoredPixel(orientation, x, y, W, H);
            const COLORREF expected = BlockColor(stored.x / kBlock, stored.y / kBlock);
            EXPECT_TRUE(NearColor(KitGetPixelColor(bitmap, y, x), expected, tolerance))
                << "orientation " << orientation << " at " << x << "," << y;
        }
    }
}

TEST(ExifOrientation, ApplyAndUndoOnBothRowOrders)
{
    // Both row orders are run because the rows lie in memory in opposite directions while the
    // picture seen through the kit is the same.
    for (int view : { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            BitmapPtr picture = MakeBlockPicture(kBlock, view);
            ApplyExifOrientation(picture.get(), orientation);
            ExpectUpright(picture.get(), orientation, 0);
            // The return value tells whether anything was turned back: 1 for orientations 2 to 8,
            // 0 for orientation 1. Afterwards the picture must match the stored one exactly, hence
            // tolerance 0.
            EXPECT_EQ(UndoExifOrientation(picture.get(), orientation), orientation >= 2 ? 1 : 0);
            ExpectUpright(picture.get(), 1, 0);
        }
    }
    // A null bitmap and an orientation outside 1 to 8 are both answered with 0 and no change
    // reported.
    EXPECT_EQ(UndoExifOrientation(nullptr, 6), 0);
    EXPECT_EQ(UndoExifOrientation(MakeBlockPicture(2).get(), 9), 0);
}

class LoadImage : public ::testing::Test {
protected:
    // g_Orientation is global and some tests switch it off. Setting it back here also covers a
    // test that left early through a failed ASSERT.
    void TearDown() override { g_Orientation = TRUE; }

    std::string SaveJpeg(const char* name, int orientation)
    {
        BitmapPtr picture = MakeBlockPicture(kBlock);
        const std::string path = HomePath(name);
        SaveBitmap(path, picture.get(), KIT_FMT_JFIF);
        // With 0 the file gets no orientation segment at all, which differs from a segment that
        // says 1.
        if (orientation)
            AddJpegOrientation(path, orientation);
        return path;
    }
};

TEST_F(LoadImage, JpegComesBackUprightForEveryOrientation)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path
            = SaveJpeg(("o" + std::to_string(orientation) + ".jpg").c_str(), orientation);
        // A fresh record for each file, so nothing described for the previous orientation can be
        // taken for this one.
        CImageFileInfo info;
        KitBitmapPtr bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(bitmap, nullptr) << orientation;
        EXPECT_EQ(info.orientation, orientation);
        EXPECT_EQ(info.width, 48u); // the description keeps the stored size
        // The tolerance of 40 a channel absorbs JPEG loss. It still tells the blocks apart, since
        // any two of the six colours differ by more than that in at least one channel.
        ExpectUpright(bitmap.Get(), orientation, 40);

        // Without a record the picture is turned upright all the same.
        bitmap = LoadImageFile(path.c_str(), nullptr);
        ASSERT_NE(bitmap, nullptr);
        ExpectUpright(bitmap.Get(), orientation, 40);
    }
}

TEST_F(LoadImage, StoredOrderWhenAskedOrSwitchedOff)
{
    const std::string path = SaveJpeg("six.jpg", 6);
    CImageFileInfo info;
    // The last argument asks for the stored order, so a file tagged 6 must look like orientation
    // 1: still 48 x 32 and not turned.
    KitBitmapPtr kept
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, TRUE);
    ASSERT_NE(kept, nullptr);
    ExpectUpright(kept.Get(), 1, 40);
    // The same result has to come from the global switch even though the call itself passes FALSE.
    g_Orientation = FALSE;
    KitBitmapPtr off
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(off, nullptr);
    ExpectUpright(off.Get(), 1, 40);
}

TEST_F(LoadImage, TiffComesBackUprightOnlyWithAutomaticOrientation)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path = HomePath("t" + std::to_string(orientation) + ".tif");
        // The temporary bitmap lives until the end of this statement, long enough for the writer
        // to read its pixels.
        WriteTiffWithOrientation(path, MakeBlockPicture(kBlock).get(), orientation);
        CImageFileInfo info;
        KitBitmapPtr upright
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(upright, nullptr) << orientation;
        EXPECT_EQ(info.orientation, orientation);
        // The TIFF is uncompressed, so the colours must match exactly, unlike in the JPEG test.
        ExpectUpright(upright.Get(), orientation, 0);
        KitBitmapPtr stored
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, TRUE);
        ASSERT_NE(stored, nullptr);
        ExpectUpright(stored.Get(), 1, 0);
    }
    g_Orientation = FALSE;
    // Reads the file the loop above wrote for orientation 6; it has to stay on disk until here.
    const std::string path = HomePath("t6.tif");
    KitBitmapPtr off = LoadImageFile(path.c_str(), nullptr);
    ASSERT_NE(off, nullptr);
    ExpectUpright(off.Get(), 1, 0);
}

TEST_F(LoadImage, CachedRecordIsUsedUnlessOutdated)
{
    const std::string path = SaveJpeg("cached.jpg", 0);
    CImageFileInfo info;
    // Fills the record from the file first, so that only the fields changed below differ from a
    // true description.
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    // A current record is trusted: the picture is stretched to its recorded size.
    info.width = 96;
    // The file holds 48 x 32, so 96 x 64 can only come from the record. A width of 96 in the
    // result shows that the loader did not describe the file again.
    info.height = 64;
    KitBitmapPtr bitmap
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width, 96);
    // The stamp test below expects 0 when the grayscale test is skipped, so 2 shows that it ran on
    // this coloured picture.
    EXPECT_EQ(info.grayscale, 2u);
    // Read under another correction mode with unequal resolutions: read again, written back.
    info.xResolution = 100;
    info.yResolution = 200;
    info.correctionMode = 5;
    // The altered mode and resolutions make the record outdated, so the false 96 x 64 has to give
    // way to the real 48 x 32, both in the bitmap and in the record.
    bitmap = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width, 48);
    EXPECT_EQ(info.width, 48u);
    EXPECT_EQ(info.correctionMode, 2u);
}

TEST_F(LoadImage, FailuresReturnNullAndClearTheRecord)
{
    CImageFileInfo info;
    // The record is made to look filled beforehand, so the check for 0 below proves that the
    // failed load cleared it, not that it started out empty.
    info.filled = 1;
    info.format = 10;
    info.width = 5;
    info.xResolution = 1;
    info.correctionMode = 9; // outdated: read again
    EXPECT_EQ(LoadImageFileEx("", &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE), nullptr);
    EXPECT_EQ(LoadImageFileEx(HomePath("none.jpg").c_str(), &info, FALSE, FALSE, nullptr, nullptr,
                  nullptr, FALSE),
        nullptr);
    EXPECT_EQ(info.filled, 0u);
    // Six bytes are the GIF signature alone, with no screen size or frame after it, so the file is
    // recognisable but has no picture to give.
    WriteFileBytes(HomePath("animated.gif"), "GIF89a");
    EXPECT_EQ(LoadImageFile(HomePath("animated.gif").c_str(), nullptr), nullptr);
    // A failed load must not leave another page selected for whoever loads next.
    EXPECT_EQ(GetKitPage(), 0);
}

TEST_F(LoadImage, PageIsSetBackAfterTheLoad)
{
    const std::string path = SaveJpeg("page.jpg", 0);
    // The page is shared state that outlives a load, so the test starts from a known value.
    SetKitPage(0);
    KitBitmapPtr bitmap = LoadImageFilePage(path.c_str(), 0, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetKitPage(), 0);
    // Failure is the harder case: the page asked for was 2, and it must be back at 0 although no
    // picture came out.
    EXPECT_EQ(LoadImageFilePage(path.c_str(), 2, nullptr), nullptr); // a JPEG has one page
    EXPECT_EQ(GetKitPage(), 0);
}

TEST_F(LoadImage, DamagedFilesGiveNoPictureOrAWholeOne)
{
    // Orientation 6 puts the 36-byte Exif segment at offsets 2 to 37, which is what the small
    // offsets in the table refer to.
    const std::string good = SaveJpeg("good.jpg", 6);
    const std::string bytes = ReadFileBytes(good);
    struct Damage {
        const char* what;
        size_t keep;
        size_t flip; // offset of a byte to invert, or 0
    };
    // Keeping 20 bytes cuts inside the Exif segment. Offset 24 is the low byte of the tag's type,
    // so SHORT (3) becomes 0xFC. Offset 5 is the low byte of the segment length, so 34 (0x22)
    // becomes 221 (0xDD) and the segment claims to reach far into the data that follows.
    const Damage kCases[] = {
        { "empty", 0, 0 },
        { "SOI only", 2, 0 },
        { "inside the orientation segment", 20, 0 },
        { "before the frame header", 60, 0 },
        { "half the data", bytes.size() / 2, 0 },
        { "no end marker", bytes.size() - 2, 0 },
        { "broken orientation entry", bytes.size(), 24 },
        { "broken segment length", bytes.size(), 5 },
    };
    for (const Damage& d : kCases) {
        std::string damaged = bytes.substr(0, d.keep);
        // Inverting the byte guarantees a change whatever it held. The bounds check matters when a
        // case both shortens the file and flips a byte.
        if (d.flip && d.flip < damaged.size())
            damaged[d.flip] = static_cast<char>(~damaged[d.flip]);
        const std::string path = HomePath("damaged.jpg");
        WriteFileBytes(path, damaged);
        CImageFileInfo info;
        KitBitmapPtr bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        // Decoders may fill in for missing data, so a picture is allowed here; it must then have a
        // size and pixels.
        if (bitmap) {
            EXPECT_GT(bitmap->Width, 0) << d.what;
            EXPECT_NE(bitmap->Data, nullptr) << d.what;
        } else {
            // The record is cleared exactly when the file could not even be described.
            EXPECT_EQ(info.filled == 0, GetImageFileInfo(path.c_str(), &info) < 1) << d.what;
        }
    }
}

// Watches the kit's row bands and stops the load once the band holding `stopRow` arrives
// (never, when stopRow is negative).
struct RowWatch {
    // Stays negative for a plain watch, which then lets the load run to its end.
    LONG stopRow = -1;
    int calls = 0;
    // Counted apart from the decision to stop, so a test can prove that the loader really gave up
    // after the first refusal.
    int callsAfterStop = 0;
    LONG rowsSeen = 0; // one past the last row reported
    bool stopped = false;
};

// Expects data to point to a RowWatch that outlives the load; the tests pass the address of a
// local.
int WatchRows(KitFileInfo*, KitBitmap*, BYTE*, DWORD, LONG row, LONG lines, void* data)
{
    auto* watch = static_cast<RowWatch*>(data);
    ++watch->calls;
    // After the stop this answers success again, so a loader that carried on would run through and
    // show up in callsAfterStop.
    if (watch->stopped) {
        ++watch->callsAfterStop;
        return KIT_SUCCESS;
    }
    // Takes the end of the latest band, which equals the rows seen so far as long as the bands
    // arrive from top to bottom.
    watch->rowsSeen = row + lines;
    // The band's end is exclusive. With stopRow 100, a band of rows 96 to 103 ends at 104 and
    // stops the load, while one ending at exactly 100 does not.
    if (watch->stopRow >= 0 && watch->stopRow < row + lines) {
        watch->stopped = true;
        return 0; // any answer but KIT_SUCCESS stops the load
    }
    return KIT_SUCCESS;
}

TEST_F(LoadImage, ThumbnailComesFromTheStampWithoutResize)
{
    const std::string path = HomePath("stamped.jpg");
    // The image is red and its stamp green, so the colour of the result tells which of the two was
    // decoded.
    SaveBitmap(path, MakeBitmap(640, 480, RGB(220, 30, 30)).get(), KIT_FMT_JFIF);
    AddJpegStamp(path, MakeBitmap(160, 120, RGB(30, 200, 30)).get());

    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.flags & CImageFileInfo::kFlagHasStamp, CImageFileInfo::kFlagHasStamp);
    KitBitmapPtr thumbnail
        = LoadImageFileEx(path.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(info.fromStamp, 1u);
    EXPECT_EQ(thumbnail->Width, 160); // not stretched to the recorded 640 x 480
    // Row before column: this is the centre of the 160 x 120 stamp, not a point at x 60.
    EXPECT_TRUE(NearColor(KitGetPixelColor(thumbnail.Get(), 60, 80), RGB(30, 200, 30), 30));
    EXPECT_EQ(info.grayscale, 0u); // no grayscale test after a stamp

    // Reuses the record the thumbnail load just marked, so the check below also shows that
    // fromStamp goes back to 0 for a full load.
    KitBitmapPtr full
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(info.fromStamp, 0u);
    EXPECT_EQ(full->Width, 640);
    EXPECT_TRUE(NearColor(KitGetPixelColor(full.Get(), 240, 320), RGB(220, 30, 30), 30));
}

TEST_F(LoadImage, CallbackCanStopTheLoad)
{
    constexpr LONG kHeight = 240;
    // Row 100 of 240 leaves rows on both sides, so the load can neither stop before the first band
    // nor finish by the time it is stopped.
    constexpr LONG kStopRow = 100;
    const std::string path = HomePath("stop.jpg");
    SaveBitmap(path, MakeBitmap(64, kHeight, RGB(40, 90, 200)).get(), KIT_FMT_JFIF);

    // Left alone, the callback sees every row and the picture loads.
    RowWatch all;
    // A null record is accepted here too; the callback's data pointer is handed on to WatchRows
    // untouched.
    KitBitmapPtr whole
        = LoadImageFileEx(path.c_str(), nullptr, FALSE, FALSE, WatchRows, &all, nullptr, FALSE);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Height, kHeight);
    EXPECT_EQ(all.rowsSeen, kHeight);

    // Stopped at a row, the load gives nothing, and the callback is not asked again.
    RowWatch stop;
    stop.stopRow = kStopRow;
    EXPECT_EQ(
        LoadImageFileEx(path.c_str(), nullptr, FALSE, FALSE, WatchRows, &stop, nullptr, FALSE),
        nullptr);
    EXPECT_TRUE(stop.stopped);
    // Strictly greater, because rowsSeen is one past the last row and the band must contain row
    // 100 itself.
    EXPECT_GT(stop.rowsSeen, kStopRow);
    EXPECT_LT(stop.rowsSeen, kHeight);
    EXPECT_EQ(stop.callsAfterStop, 0);
    EXPECT_LT(stop.calls, all.calls);

    // The kit call under the loader reports exactly that: stopped by its callback.
    RowWatch code;
    code.stopRow = kStopRow;
    // This call bypasses the loader, so the test supplies its own zeroed record. Allocated must be
    // false after the abort, which is why nothing is freed here.
    KitBitmap record {};
    EXPECT_EQ(KitLoadFile(path.c_str(), &record, 0, KIT_ORDER_BGR,
                  KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, WatchRows, &code, nullptr, nullptr),
        KIT_ERROR_USER_ABORT);
    // Stopping at the same band both times shows that the loader passes the callback through
    // without changing the row numbers.
    EXPECT_EQ(code.rowsSeen, stop.rowsSeen);
    EXPECT_EQ(code.callsAfterStop, 0);
    EXPECT_FALSE(record.Allocated);
}

// A smooth picture with some detail, large enough for the reduced JPEG scales.
BitmapPtr MakeLargePicture(LONG width, LONG height)
{
    // Red switches between 200 and 60 in squares of 64 pixels, giving hard edges, while green and
    // blue are ramps over height and width: row 600 of 1200 gives green 127. Both sizes must be
    // above 0, as they are divisors.
    return MakePicture(width, height, [=](LONG x, LONG y) {
        return RGB(((x / 64 + y / 64) % 2) ? 200 : 60, y * 255 / height, x * 255 / width);
    });
}

TEST_F(LoadImage, QuickJpegThumbnailMatchesAFullDecodeResized)
{
    const std::string path = HomePath("large.jpg");
    SaveBitmap(path, MakeLargePicture(1600, 1200).get(), KIT_FMT_JFIF);

    CImageFileInfo info;
    // An eighth of 1600 x 1200 is exactly 200 x 150, so a reduced decode can meet this size
    // without falling below it.
    const SIZE wanted = { 200, 150 };
    KitBitmapPtr thumbnail = LoadImageFileEx(
        path.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE, &wanted);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_LT(thumbnail->Width, 1600); // decoded at a reduced scale
    EXPECT_GE(thumbnail->Width, 200);
    EXPECT_GE(thumbnail->Height, 150);
    // No stamp was added to this file, so the flag also marks a picture decoded at a reduced
    // scale. The record still reports the full 1600.
    EXPECT_EQ(info.fromStamp, 1u);
    EXPECT_EQ(info.width, 1600u);
    // The reduced decode may be larger than asked for. Both pictures are brought to 200 x 150 with
    // the same method, so they can be compared pixel by pixel.
    ASSERT_EQ(KitSizeBitmap(thumbnail.Get(), 200, 150, KIT_SIZE_RESAMPLE), KIT_SUCCESS);

    KitBitmapPtr full
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Width, 1600);
    EXPECT_EQ(info.fromStamp, 0u);
    ASSERT_EQ(KitSizeBitmap(full.Get(), 200, 150, KIT_SIZE_RESAMPLE), KIT_SUCCESS);

    double total = 0;
    int worst = 0;
    for (LONG y = 0; y < 150; ++y) {
        for (LONG x = 0; x < 200; ++x) {
            const COLORREF a = KitGetPixelColor(thumbnail.Get(), y, x),
                           b = KitGetPixelColor(full.Get(), y, x);
            // The shifts pick red, green and blue out of a COLORREF. The cast to int comes before
            // the subtraction, so a difference can go below zero.
            for (int shift : { 0, 8, 16 }) {
                const int d = std::abs(
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                total += d;
                worst = std::max(worst, d);
            }
        }
    }
    // The mean is taken over 200 x 150 x 3 = 90,000 samples and must stay small. The single worst
    // sample gets far more room, since the edges of the squares are where two ways of shrinking
    // differ most.
    EXPECT_LT(total / (200.0 * 150 * 3), 3.0);
    EXPECT_LT(worst, 60);
}

TEST_F(LoadImage, ThumbnailImageTakesTheEmbeddedStampOnlyWhenPreviewsMayServe)
{
    const std::string path = HomePath("stamped.jpg");
    SaveBitmap(path, MakeLargePicture(1600, 1200).get(), KIT_FMT_JFIF);
    // The stamp is smaller than the 200 x 150 frame on purpose: when previews may serve it is
    // handed out as it is, at 40 pixels wide, while the record keeps the width of the real image.
    AddJpegStamp(path, MakeBitmap(40, 30, RGB(255, 0, 0)).get());

    CImageFileInfo info;
    KitBitmapPtr preview = LoadThumbnailImage(path.c_str(), &info, 200, 150, TRUE, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Width, 40);
    EXPECT_EQ(info.width, 1600u);

    // Without previews: the image itself at a reduced scale, never below the frame.
    KitBitmapPtr scaled = LoadThumbnailImage(path.c_str(), &info, 200, 150, FALSE, nullptr);
    ASSERT_NE(scaled, nullptr);
    EXPECT_LT(scaled->Width, 1600);
    EXPECT_GE(scaled->Width, 200);
    EXPECT_NE(info.flags & CImageFileInfo::kFlagHasStamp, 0u); // the file still has one

    // A signalled stop event ends the load; a missing file gives nothing.
    HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // A fresh record, so the stopped load cannot lean on the description gathered above. The event
    // is manual-reset and created signalled, so it stays set however often it is looked at.
    CImageFileInfo fresh;
    EXPECT_EQ(LoadThumbnailImage(path.c_str(), &fresh, 200, 150, FALSE, stop), nullptr);
    CloseHandle(stop);
    EXPECT_EQ(LoadThumbnailImage(HomePath("none.jpg").c_str(), &fresh, 200, 150, FALSE, nullptr),
        nullptr);
}

TEST(IsTiffFamily, Codes)
{
    EXPECT_TRUE(IsTiffFamilyFormat(3));
    EXPECT_TRUE(IsTiffFamilyFormat(29));
    EXPECT_TRUE(IsTiffFamilyFormat(96));
    // 96 and 97 are inside the family and 98 is just past it, which pins the upper edge.
    EXPECT_TRUE(IsTiffFamilyFormat(97));
    EXPECT_FALSE(IsTiffFamilyFormat(98));
    EXPECT_FALSE(IsTiffFamilyFormat(10));
    EXPECT_FALSE(IsTiffFamilyFormat(11)); // JPEG in TIFF is a group of its own
}

TEST(CompanionThumbnail, OnlyForCameraRawAndNeverFromAThmFile)
{
    // Blocks of 4 pixels make the companion 12 x 8, the size checked and recorded further down.
    BitmapPtr picture = MakeBlockPicture(4);
    SaveBitmap(HomePath("shot.thm"), picture.get(), KIT_FMT_JFIF);
    KitBitmap target = {};
    // Each refusal has its own reason: the file is itself a .thm although the format code is a raw
    // one; format 10 is not camera raw although shot.thm exists; and other.mrw has no other.thm
    // beside it.
    EXPECT_EQ(LoadCompanionThumbnail(HomePath("shot.thm").c_str(), 8204, &target), -1);
    EXPECT_EQ(LoadCompanionThumbnail(HomePath("shot.jpg").c_str(), 10, &target), -1);
    EXPECT_EQ(LoadCompanionThumbnail(HomePath("other.mrw").c_str(), 8205, &target), -1);
    ASSERT_EQ(LoadCompanionThumbnail(HomePath("shot.mrw").c_str(), 8205, &target), 1);
    EXPECT_EQ(target.Width, 12);
    // The record lives on the stack, so only the kit's part is released, without the delete that
    // KitBitmapDeleter would add.
    KitFreeBitmap(&target);

    // In thumbnail mode the loader falls back to the companion when the raw reader declines.
    WriteFileBytes(HomePath("shot.crw"), "raw bytes");
    CImageFileInfo info;
    // Filled in by hand because the nine bytes in the file describe no picture. Width and height
    // match the companion, and 8204 is one of the raw codes used above.
    info.filled = 1;
    info.format = 8204;
    info.width = 12;
    info.height = 8;
    KitBitmapPtr thumbnail = LoadImageFileEx(
        HomePath("shot.crw").c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(info.fromStamp, 1u);
}

// A 32-bit picture with straight alpha: colour (x, y) at one of four alpha levels.
BitmapPtr MakeAlphaPicture(LONG width, LONG height)
{
    BitmapPtr picture(new KitBitmap {});
    // Created directly rather than through MakeBitmap, which makes 24-bit bitmaps with no room for
    // alpha.
    EXPECT_EQ(KitCreateBitmap(picture.get(), KIT_MEMORY_CONVENTIONAL, width, height, 32,
                  KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    picture->HasAlpha = TRUE;
    static const BYTE kAlpha[] = { 255, 200, 128, 64 };
    for (LONG y = 0; y < height; ++y) {
        // Steps by BytesPerLine, as a row may be padded. Row y of memory is row y of the picture
        // only because the bitmap was created with a top-left view.
        BYTE* row = picture->Data + size_t(y) * size_t(picture->BytesPerLine);
        for (LONG x = 0; x < width; ++x) {
            // At the 8 x 6 size used below, blue ends at 180 and green at 170. A much larger
            // picture would wrap around in a BYTE.
            row[4 * x] = BYTE(40 + 20 * x); // blue
            row[4 * x + 1] = BYTE(120 + 10 * y); // green
            row[4 * x + 2] = 220; // red
            // Alpha changes from pixel to pixel while the colours follow x and y alone, so
            // multiplying alpha in would show as a colour that no longer fits its position.
            row[4 * x + 3] = kAlpha[(x + y) % 4];
        }
    }
    return picture;
}

TEST_F(LoadImage, StraightAlphaKeepsTheStoredColours)
{
    const LONG W = 8, H = 6;
    BitmapPtr picture = MakeAlphaPicture(W, H);
    struct Case {
        const char* name;
        int format;
        const char* tiling; // tiffcp turns the TIFF into tiles of this size, or null
        int tolerance; // tiles go through libtiff's RGBA reader, which multiplies alpha in
    };
    const Case kCases[] = {
        { "a.tif", KIT_FMT_TIF, nullptr, 0 },
        { "lzw.tif", KIT_FMT_TIFLZW, nullptr, 0 },
        { "tiled.tif", KIT_FMT_TIF, "16", 4 },
        { "a.png", KIT_FMT_PNG, nullptr, 0 },
        { "a.bmp", KIT_FMT_BMP, nullptr, 0 },
        { "a.tga", KIT_FMT_TGA, nullptr, 0 },
        { "a.ico", KIT_FMT_WIN_ICO, nullptr, 0 },
    };
    for (const Case& c : kCases) {
        std::string path = HomePath(c.name);
        // Saved with 32 bits, so the alpha channel reaches the file.
        SaveBitmap(path, picture.get(), c.format, 32);
        if (c.tiling) {
            const std::string tiled = HomePath(std::string("t-") + c.name);
            // Starts at a failure value, so a run that leaves it untouched does not count as
            // success.
            int status = -1;
            // TIFF tile sides must be multiples of 16, so the 8 x 6 picture ends up in one padded
            // tile.
            RunProgram("tiffcp", { "-t", "-w", c.tiling, "-l", c.tiling, path, tiled }, &status);
            ASSERT_EQ(status, 0) << "tiffcp (libtiff-tools, scripts/deps.sh installs it)";
            path = tiled;
        }
        CImageFileInfo info;
        KitBitmapPtr loaded
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(loaded, nullptr) << c.name;
        ASSERT_EQ(loaded->Width, W);
        for (LONG y = 0; y < H; ++y)
            for (LONG x = 0; x < W; ++x)
                EXPECT_TRUE(NearColor(KitGetPixelColor(loaded.Get(), y, x),
                    KitGetPixelColor(picture.get(), y, x), c.tolerance))
                    << c.name << " at " << x << "," << y;
    }
}

// A little-endian RGBA TIFF of 16-bit samples with unassociated alpha, in one strip, written
// byte by byte: header, pixels, the BitsPerSample values, then the IFD.
std::string SixteenBitStraightAlphaTiff(
    LONG width, LONG height, const std::vector<std::array<WORD, 4>>& pixels)
{
    std::string out;
    auto u16 = [&](WORD v) { out += char(v & 0xFF), out += char(v >> 8); };
    auto u32 = [&](DWORD v) { u16(WORD(v & 0xFFFF)), u16(WORD(v >> 16)); };
    // Four samples of 2 bytes make 8 bytes a pixel. For 2 x 2 that is 32 bytes, so the bit depths
    // start at 40 and the IFD at 48. The pixel list must hold exactly width x height items, or
    // these offsets point to the wrong place.
    const DWORD pixelBytes = DWORD(width * height * 8);
    const DWORD bitsAt = 8 + pixelBytes;
    out += "II";
    u16(42);
    u32(bitsAt + 8); // the IFD
    for (const auto& p : pixels)
        for (WORD v : p)
            u16(v);
    // Four SHORTs take 8 bytes, too many for the value field, so tag 258 points here. They also
    // account for the 8 added to bitsAt in the header.
    for (int i = 0; i < 4; ++i)
        u16(16);
    struct Entry {
        WORD tag, type;
        DWORD count, value;
    };
    // Tags stand in ascending order as TIFF requires. The entry count is taken from the array, and
    // since the IFD comes last, adding an entry moves no offset.
    const Entry entries[] = {
        { 256, 4, 1, DWORD(width) }, { 257, 4, 1, DWORD(height) }, { 258, 3, 4, bitsAt },
        { 259, 3, 1, 1 }, // no compression
        { 262, 3, 1, 2 }, // RGB
        { 273, 4, 1, 8 }, { 277, 3, 1, 4 }, { 278, 4, 1, DWORD(height) }, { 279, 4, 1, pixelBytes },
        { 284, 3, 1, 1 }, { 338, 3, 1, 2 }, // the extra sample is unassociated alpha
    };
    u16(WORD(std::size(entries)));
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        if (e.type == 3 && e.count == 1) {
            u16(WORD(e.value));
            u16(0);
        } else {
            u32(e.value);
        }
    }
    u32(0);
    return out;
}

// A colour stored under a low alpha keeps its colour (alpha is not multiplied in), as 8-bit
// files do: blue with alpha 0 stays blue, not black.
TEST_F(LoadImage, SixteenBitStraightAlphaKeepsTheStoredColours)
{
    struct Pixel {
        std::array<WORD, 4> stored; // R, G, B, A
        COLORREF colour;
        BYTE alpha;
    };
    // Each 16-bit sample repeats one byte, such as 0x8080 for 128, so taking the high byte and
    // dividing by 257 give the same answer. The expected values do not depend on how the reader
    // narrows them.
    const Pixel kPixels[] = {
        { { 0, 0, 0xFFFF, 0 }, RGB(0, 0, 255), 0 },
        { { 0xFFFF, 0, 0, 0x0101 }, RGB(255, 0, 0), 1 },
        { { 0x8080, 0x4040, 0x2020, 0x8080 }, RGB(128, 64, 32), 128 },
        { { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF }, RGB(255, 255, 255), 255 },
    };
    std::vector<std::array<WORD, 4>> stored;
    for (const Pixel& p : kPixels)
        stored.push_back(p.stored);
    const std::string path = HomePath("straight16.tif");
    WriteFileBytes(path, SixteenBitStraightAlphaTiff(2, 2, stored));
    CImageFileInfo info;
    KitBitmapPtr loaded
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(loaded, nullptr);
    // Asserted before the loop, which reads a fourth byte for each pixel that a 24-bit bitmap
    // would not have.
    ASSERT_EQ(loaded->BitsPerPixel, 32);
    for (LONG i = 0; i < 4; ++i) {
        const LONG x = i % 2, y = i / 2;
        EXPECT_EQ(KitGetPixelColor(loaded.Get(), y, x), kPixels[i].colour) << i;
        // The kit's pixel call follows the view, but Data is raw memory. In a bottom-up bitmap of
        // height 2, picture row 0 lies in memory row 1.
        const LONG row = loaded->ViewPerspective == KIT_VIEW_TOP_LEFT ? y : loaded->Height - 1 - y;
        EXPECT_EQ(
            loaded->Data[size_t(row) * size_t(loaded->BytesPerLine) + 4 * x + 3], kPixels[i].alpha)
            << i;
    }
}

TEST_F(LoadImage, Force24GivesTwentyFourBitsForIconsCursorsAndGifs)
{
    BitmapPtr picture = MakeBlockPicture(8);
    for (const char* extension : { ".ico", ".cur", ".gif" }) {
        for (int bits : { 1, 4, 8, 32 }) {
            const std::string path = HomePath("i" + std::to_string(bits) + extension);
            if (std::string(extension) == ".gif") {
                // A GIF colour index has at most 8 bits, so the 32-bit case is left to the icon
                // and cursor.
                if (bits > 8)
                    continue;
                GifSpec gif; // a frame of 2^bits colours from the table's first entries
                gif.width = 24;
                gif.height = 16;
                // Red and blue wrap around in the byte, as 40 * 7 = 280 becomes 24, but 255 - i
                // differs for each entry, so no two colours are the same.
                for (int i = 0; i < (1 << bits); ++i)
                    gif.globalTable.insert(gif.globalTable.end(),
                        { uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3) });
                gif.frames = { MakeGifFrame(0, 0, 24, 16, 1 << bits) };
                WriteFileBytes(path, WriteGif(gif));
            } else {
                SaveBitmap(path, picture.get(),
                    std::string(extension) == ".ico" ? KIT_FMT_WIN_ICO : KIT_FMT_WIN_CUR, bits);
            }
            CImageFileInfo info;
            KitBitmapPtr native = LoadImageFileEx(
                path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
            ASSERT_NE(native, nullptr) << path;
            // Proves that the file really has the depth under test; otherwise the forced load
            // could pass without converting anything.
            EXPECT_EQ(native->BitsPerPixel, bits) << path;
            KitBitmapPtr forced = LoadImageFileEx(
                path.c_str(), &info, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE);
            ASSERT_NE(forced, nullptr) << path;
            EXPECT_EQ(forced->BitsPerPixel, 24) << path;
            ASSERT_EQ(forced->Width, native->Width);
            ASSERT_EQ(forced->Height, native->Height);
            // Samples every third pixel each way. The forced picture must match the native one
            // exactly, so widening to 24 bits may not shift a colour.
            for (LONG y = 0; y < forced->Height; y += 3)
                for (LONG x = 0; x < forced->Width; x += 3)
                    EXPECT_EQ(
                        KitGetPixelColor(forced.Get(), y, x), KitGetPixelColor(native.Get(), y, x))
                        << path << " at " << x << "," << y;
        }
    }
}

TEST_F(LoadImage, DamagedResolutionNeverSeparatesRecordAndPicture)
{
    BitmapPtr picture = MakeBlockPicture(100); // 300 x 200
    // Equal resolutions of 1 need no correction, and they let one changed header byte set the
    // ratio directly.
    picture->XResolution = 1;
    picture->YResolution = 1;
    const std::string path = HomePath("square.pcx");
    SaveBitmap(path, picture.get(), KIT_FMT_PCX, 8);
    std::string bytes = ReadFileBytes(path);
    struct Case {
        const char* what;
        size_t offset; // of the one changed byte of the header
        BYTE value;
        DWORD width, height; // of record and picture
    };
    // Bytes 12 and 13 hold the horizontal resolution, 14 and 15 the vertical one, low byte first.
    // A 3 at 12 makes the height 200 * 3 = 600, and a 2 at 14 the width 300 * 2 = 600. 0xFF in a
    // high byte gives 0xFF01 = 65,281, and the size then stays uncorrected.
    const Case kCases[] = {
        { "unchanged", 0, 0, 300, 200 },
        { "wide pixels within the limit", 12, 3, 300, 600 },
        { "tall pixels within the limit", 14, 2, 600, 200 },
        // 300 x 65,281 dpi against 1: a corrected width of 19.6 million pixels.
        { "tall pixels past the limit", 15, 0xFF, 300, 200 },
        { "wide pixels past the limit", 13, 0xFF, 300, 200 },
    };
    for (const Case& c : kCases) {
        std::string damaged = bytes;
        // Offset 0 stands for no change, so the first case loads the file as it was saved.
        if (c.offset)
            damaged[c.offset] = static_cast<char>(c.value);
        WriteFileBytes(path, damaged);
        CImageFileInfo described;
        // Described apart from the load, to show that a description alone already reports the size
        // the picture will have.
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &described), 1) << c.what;
        EXPECT_EQ(described.width, c.width) << c.what;
        EXPECT_EQ(described.height, c.height) << c.what;
        CImageFileInfo info;
        KitBitmapPtr loaded
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(loaded, nullptr) << c.what;
        // Record and picture are compared with each other as well as with the table, so a mismatch
        // shows even where one of them is right.
        EXPECT_EQ(static_cast<DWORD>(loaded->Width), info.width) << c.what;
        EXPECT_EQ(static_cast<DWORD>(loaded->Height), info.height) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
    }
}

// The record always describes the picture handed out, even when the stretch to a corrected
// size the kit could hold fails at the last moment (a record cached under the settings).
TEST_F(LoadImage, RecordFollowsThePictureWhenTheStretchFails)
{
    const std::string path = HomePath("plain.bmp");
    SaveBitmap(path, MakeBitmap(30, 20, RGB(9, 8, 7)).get(), KIT_FMT_BMP);
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    info.width = 30;
    info.height = 300000; // past the kit's side limit
    // The flag makes the height of 300,000 look like the result of a resolution correction, so the
    // loader accepts the record and tries the stretch.
    info.flags |= CImageFileInfo::kFlagSizeCorrected;
    KitBitmapPtr loaded
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(loaded, nullptr);
    // The stretch cannot be done, so the picture is kept at its stored 20 rows rather than lost.
    // The record then has to drop both the false height and the flag that explained it.
    EXPECT_EQ(loaded->Height, 20);
    EXPECT_EQ(info.height, 20u);
    EXPECT_EQ(info.flags & CImageFileInfo::kFlagSizeCorrected, 0u);
}

} // namespace
