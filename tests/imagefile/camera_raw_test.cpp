// Camera raw files through LibRaw: small DNG files made here (a CFA sensor picture whose left
// half is bright and right half dark, with or without an embedded JPEG preview), named as the
// makers' raw files the rows accept.
#include "imagefile/formats/camera_raw.h"

#include "album/item_records.h"
#include "core/crw_develop_settings.h"
#include "core/options.h"
#include "core/settings.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
#include "imagefile/kit_results.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace glimmora::test;

// The tests write tiny DNG files byte by byte, give them the extensions of several makers, and
// load them through the general loader and the handlers of single formats. Entry helpers describe
// TIFF tags, BuildTiff turns them into a file with correct offsets, and MakeDng and MakeLossyDng
// choose the tags for a sensor picture or a JPEG tile. Both kinds have a bright left and a dark
// right half, so comparing one point in each half shows whether real pixels were decoded. Results
// that come back as a global DIB handle go through ReadDib, and its caller still has to free the
// handle.
constexpr LONG kRawWidth = 64;
constexpr LONG kRawHeight = 48;

// Low byte first, zero bytes included: 52000 is 0xCB20 and becomes 20 CB.
std::string Le16(WORD v)
{
    return std::string { char(v & 0xFF), char(v >> 8) };
}

// Low word first, so the four bytes are little-endian as a whole.
std::string Le32(DWORD v)
{
    return Le16(WORD(v & 0xFFFF)) + Le16(WORD(v >> 16));
}

// One 12-byte directory entry before its offset is known. The count is in elements of the type,
// not in bytes: nine SRATIONALs have count 9 but take 72 bytes.
struct Entry {
    WORD tag;
    WORD type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 10 SRATIONAL
    DWORD count;
    std::string value; // stored bytes; ignored when blob >= 0
    int blob = -1; // a LONG holding the offset of blobs[blob]
};

// Up to two values fit into the entry itself; three make six bytes, which BuildTiff stores behind
// the directories.
Entry Short(WORD tag, std::vector<WORD> values)
{
    std::string b;
    for (WORD v : values)
        b += Le16(v);
    return { tag, 3, DWORD(values.size()), b };
}

Entry Long(WORD tag, DWORD value)
{
    return { tag, 4, 1, Le32(value) };
}

// The count includes the terminating zero, as TIFF asks for ASCII values.
Entry Ascii(WORD tag, const std::string& text)
{
    return { tag, 2, DWORD(text.size() + 1), text + '\0' };
}

Entry Bytes(WORD tag, std::vector<BYTE> values)
{
    return { tag, 1, DWORD(values.size()), std::string(values.begin(), values.end()) };
}

// IFDs (entries sorted by tag) chained in order, their long values behind them, then the blobs.
std::string BuildTiff(
    const std::vector<std::vector<Entry>>& ifds, const std::vector<std::string>& blobs)
{
    std::vector<DWORD> ifdOffsets;
    // The first directory starts right behind the 8-byte TIFF header.
    DWORD at = 8;
    for (const auto& entries : ifds) {
        ifdOffsets.push_back(at);
        // Two bytes for the number of entries, 12 for each entry and 4 for the offset of the next
        // directory. With the 21 entries of MakeDng that is 258, so the values of a file without a
        // preview start at 266.
        at += 2 + 12 * DWORD(entries.size()) + 4;
    }
    // Values over four bytes do not fit into an entry and are gathered here, padded to an even
    // length because TIFF wants offsets on word boundaries. The order must be that of the writing
    // loop below, which hands out the offsets.
    std::string values;
    for (const auto& entries : ifds)
        for (const Entry& e : entries)
            if (e.blob < 0 && e.value.size() > 4)
                values += e.value + (e.value.size() % 2 ? std::string(1, '\0') : "");
    DWORD next = at;
    // The blobs follow the last value, so their offsets can be settled before a single entry is
    // written.
    DWORD blobAt = at + DWORD(values.size());
    std::vector<DWORD> blobOffsets;
    for (const std::string& b : blobs) {
        blobOffsets.push_back(blobAt);
        blobAt += DWORD(b.size());
    }
    // "II" marks little-endian order, 42 is TIFF's fixed number and 8 is the offset of the first
    // directory.
    std::string out = "II" + Le16(42) + Le32(8);
    for (size_t k = 0; k < ifds.size(); ++k) {
        out += Le16(WORD(ifds[k].size()));
        for (const Entry& e : ifds[k]) {
            out += Le16(e.tag) + Le16(e.type) + Le32(e.count);
            if (e.blob >= 0) {
                out += Le32(blobOffsets[size_t(e.blob)]);
            } else if (e.value.size() > 4) {
                out += Le32(next);
                // Advances by the same padded size that was used when the values were gathered; a
                // difference would shift each later offset.
                next += DWORD(e.value.size() + e.value.size() % 2);
            } else {
                // Short values sit at the front of the four-byte field with zeros behind them: a
                // SHORT of 1 is 01 00 00 00.
                out += e.value + std::string(4 - e.value.size(), '\0');
            }
        }
        // An offset of 0 ends the chain of directories.
        out += Le32(k + 1 < ifds.size() ? ifdOffsets[k + 1] : 0);
    }
    // Values first, then blobs, as the offsets computed above assume.
    out += values;
    for (const std::string& b : blobs)
        out += b;
    return out;
}

// A DNG of the maker with an RGGB sensor: left half bright, right half dark; with a JPEG
// preview of previewWidth x 24 pixels when previewWidth is not 0.
std::string MakeDng(const std::string& make, LONG previewWidth)
{
    std::string pixels;
    // One 16-bit sample per sensor cell, 64 * 48 * 2 = 6144 bytes. The level depends only on the
    // column, so red, green and blue cells of one half are equally bright.
    for (LONG y = 0; y < kRawHeight; ++y)
        for (LONG x = 0; x < kRawWidth; ++x)
            pixels += Le16(x < kRawWidth / 2 ? 52000 : 3000);
    std::vector<std::string> blobs = { pixels };
    // The 3 x 3 identity matrix as nine fractions over 1; indexes 0, 4 and 8 are the diagonal.
    std::string identity;
    for (int i = 0; i < 9; ++i)
        identity += Le32(i % 4 == 0 ? 1 : 0) + Le32(1);
    // Tags must rise within a directory and BuildTiff does not sort them, so a new entry has to go
    // in at its numeric place. Tag 273, the strip's offset, points at blob 0, the sensor samples.
    std::vector<Entry> entries = {
        Long(254, 0),
        Long(256, kRawWidth),
        Long(257, kRawHeight),
        Short(258, { 16 }),
        Short(259, { 1 }),
        Short(262, { 32803 }),
        Ascii(271, make),
        Ascii(272, "Test Body"),
        { 273, 4, 1, "", 0 },
        Short(274, { 1 }),
        Short(277, { 1 }),
        Long(278, kRawHeight),
        Long(279, DWORD(pixels.size())),
        Short(284, { 1 }),
    };
    // These tags are all above 284, so appending them keeps the order. The pattern 0, 1, 1, 2 is
    // red, green, green, blue, and both sample levels lie below the white level of 65535.
    for (const Entry& e : std::vector<Entry> { Short(33421, { 2, 2 }), Bytes(33422, { 0, 1, 1, 2 }),
             Bytes(50706, { 1, 4, 0, 0 }), Ascii(50708, make + " Test Body"), Long(50717, 65535),
             { 50721, 10, 9, identity }, Short(50778, { 21 }) })
        entries.push_back(e);
    std::vector<std::vector<Entry>> ifds = { entries };
    if (previewWidth) {
        // A second IFD holding the preview as an old-style JPEG strip.
        const std::string jpeg = HomePath("preview.jpg");
        // The preview's green is unlike the grey sensor picture, so a test can tell which of the
        // two it was given.
        SaveBitmap(jpeg, MakeBitmap(previewWidth, 24, RGB(20, 200, 40)).get(), KIT_FMT_JFIF);
        // Must become blob 1, behind the samples: tag 513 below refers to it by that index, and
        // tag 514 takes its length from there.
        blobs.push_back(ReadFileBytes(jpeg));
        ifds.push_back({ Long(254, 1), Long(256, DWORD(previewWidth)), Long(257, 24),
            Short(258, { 8, 8, 8 }), Short(259, { 6 }), Short(262, { 6 }), Short(277, { 3 }),
            { 513, 4, 1, "", 1 }, Long(514, DWORD(blobs[1].size())) });
    }
    return BuildTiff(ifds, blobs);
}

// A lossy DNG, as cameras and converters write one: a linear RGB picture of one 64 x 48 tile
// of baseline JPEG, its left half bright and its right half dark. The decoder hands the tile's
// bytes to libjpeg through the stream it reads the file by.
std::string MakeLossyDng(const std::string& make)
{
    auto picture = MakeBitmap(kRawWidth, kRawHeight, RGB(30, 30, 30));
    // Only the left half is repainted. The edge at column 32 falls on a JPEG block boundary, so
    // compression does not blur one half into the other.
    for (LONG y = 0; y < kRawHeight; ++y)
        for (LONG x = 0; x < kRawWidth / 2; ++x)
            KitPutPixelColor(picture.get(), y, x, RGB(230, 230, 230));
    const std::string jpeg = HomePath("tile.jpg");
    SaveBitmap(jpeg, picture.get(), KIT_FMT_JFIF);
    const std::vector<std::string> blobs = { ReadFileBytes(jpeg) };
    // The tile tags 322 to 325 take the place of the strip tags. The tile is as large as the
    // picture, so one offset and one length are enough. Three 8-bit samples per pixel go with a
    // white level of 255, and the entries are again listed in rising order.
    std::vector<Entry> entries = {
        Long(254, 0),
        Long(256, kRawWidth),
        Long(257, kRawHeight),
        Short(258, { 8, 8, 8 }),
        Short(259, { 34892 }),
        Short(262, { 34892 }),
        Ascii(271, make),
        Ascii(272, "Test Body"),
        Short(274, { 1 }),
        Short(277, { 3 }),
        Short(284, { 1 }),
        Long(322, kRawWidth),
        Long(323, kRawHeight),
        { 324, 4, 1, "", 0 },
        Long(325, DWORD(blobs[0].size())),
        Bytes(50706, { 1, 4, 0, 0 }),
        Ascii(50708, make + " Test Body"),
        Long(50717, 255),
    };
    return BuildTiff({ entries }, blobs);
}

struct DibDeleter {
    void operator()(void* dib) const { GlobalFree(dib); }
};

// Width, height and the colours at the quarter points of the left and right halves.
struct DibPicture {
    LONG width = 0, height = 0;
    COLORREF left = 0, right = 0;
};

// Leaves the handle to the caller. A failed conversion is reported as a test failure and the
// colours stay 0.
DibPicture ReadDib(HGLOBAL dib)
{
    DibPicture p;
    KitBitmap b = {};
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function with a result cannot
    // do, and the handle still has to be unlocked.
    EXPECT_EQ(KitConvertFromDIB(&b, bytes, GlobalSize(dib)), KIT_SUCCESS);
    GlobalUnlock(dib);
    p.width = b.Width;
    p.height = b.Height;
    if (b.Data) {
        // Half the height and a quarter of the width, well away from the edge between the halves:
        // columns 16 and 48 in a picture 64 wide.
        p.left = KitGetPixelColor(&b, b.Height / 2, b.Width / 4);
        p.right = KitGetPixelColor(&b, b.Height / 2, 3 * b.Width / 4);
    }
    KitFreeBitmap(&b);
    return p;
}

// The plain mean of the three channels without weights; RGB(20, 200, 40) gives 86.
int Luma(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

TEST(CameraRaw, EveryRowDescribesAndLoadsItsMakersFiles)
{
    struct Row {
        const char* name;
        const char* make; // as the camera writes it
        DWORD format;
    };
    const Row kRows[] = {
        { "a.cr2", "Canon", 8209 },
        { "a.crw", "Canon", 8204 },
        { "a.nef", "NIKON CORPORATION", 8206 },
        { "a.srf", "SONY", 8208 },
        { "a.raf", "FUJIFILM", 8210 },
    };
    for (const Row& r : kRows) {
        const std::string path = HomePath(r.name);
        WriteFileBytes(path, MakeDng(r.make, 0));
        CImageFileInfo info;
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1) << r.name;
        EXPECT_EQ(info.format, r.format) << r.name;
        // Describes the developed picture, not the sensor, which has a single 16-bit sample per
        // cell.
        EXPECT_EQ(info.bitsPerPixel, 24u);
        EXPECT_EQ(info.xResolution, 72u);
        EXPECT_EQ(info.kitValue, 2u);
        EXPECT_EQ(info.pageCount, 1u);
        KitBitmapPtr picture
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(picture, nullptr) << r.name;
        // The record and the picture agree, and the sensor's halves show.
        EXPECT_EQ(DWORD(picture->Width), info.width) << r.name;
        EXPECT_EQ(DWORD(picture->Height), info.height) << r.name;
        // The decoder may trim the borders of a sensor picture, so the width is only held to
        // within 8 of 64; the record and the picture must still agree exactly.
        EXPECT_NEAR(picture->Width, kRawWidth, 8);
        const COLORREF left
            = KitGetPixelColor(picture.Get(), picture->Height / 2, picture->Width / 4);
        const COLORREF right
            = KitGetPixelColor(picture.Get(), picture->Height / 2, 3 * picture->Width / 4);
        EXPECT_GT(Luma(left), Luma(right) + 60) << r.name;

        // Every row's thumbnail slot: the preview when the file has one; without one a half-size
        // decode, except for RAF, whose slot reads only the preview.
        const std::string previewed = HomePath(std::string("p") + r.name);
        WriteFileBytes(previewed, MakeDng(r.make, 40));
        KitBitmap thumbnail = {};
        ASSERT_GE(
            LoadThumbnailWithFormatHandler(previewed.c_str(), &thumbnail, nullptr, nullptr), 0)
            << r.name;
        // A width of 40 can only be the preview: half of a 64-wide sensor picture would be 32.
        EXPECT_EQ(thumbnail.Width, 40) << r.name;
        KitFreeBitmap(&thumbnail);
        const HRESULT half
            = LoadThumbnailWithFormatHandler(path.c_str(), &thumbnail, nullptr, nullptr);
        // A file without a preview succeeds through the half-size decode, except in the RAF row
        // (8210), which has to fail here.
        EXPECT_EQ(half >= 0, r.format != 8210) << r.name;
        if (half >= 0)
            EXPECT_EQ(thumbnail.Width, LONG(info.width + 1) / 2) << r.name;
        KitFreeBitmap(&thumbnail);
    }
}

TEST(CameraRaw, LossyDataIsDecodedThroughTheFileTheLoaderOpened)
{
    const std::string path = HomePath("lossy.nef");
    WriteFileBytes(path, MakeLossyDng("NIKON CORPORATION"));
    // Set up after the file is written, so that only the loader's own opens are counted.
    FileReadCounter counter(path);
    CImageFileInfo info;
    KitBitmapPtr picture
        = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(picture, nullptr);
    // The size is exact here, where the sensor pictures are allowed a margin.
    EXPECT_EQ(picture->Width, kRawWidth);
    EXPECT_EQ(picture->Height, kRawHeight);
    const COLORREF left = KitGetPixelColor(picture.Get(), picture->Height / 2, picture->Width / 4);
    const COLORREF right
        = KitGetPixelColor(picture.Get(), picture->Height / 2, 3 * picture->Width / 4);
    EXPECT_GT(Luma(left), Luma(right) + 60);
    // One open in total: the JPEG tile is read through the file that is already open for the rest.
    EXPECT_EQ(counter.Opens(), 1);
}

TEST(CameraRaw, AnotherMakersFileOrAFileTheDecoderRefusesIsAKitError)
{
    // A Nikon picture named as a Canon file, and bytes that are no raw picture at all.
    WriteFileBytes(HomePath("nikon.cr2"), MakeDng("NIKON CORPORATION", 0));
    WriteFileBytes(HomePath("text.cr2"), std::string(4096, 'x'));
    // 300 bytes keep the whole directory, which ends at 266, but only 34 of the 128 value bytes;
    // the sensor samples would begin at 394.
    WriteFileBytes(HomePath("cut.nef"), MakeDng("NIKON CORPORATION", 0).substr(0, 300));
    for (const char* name : { "nikon.cr2", "text.cr2" }) {
        CImageFileInfo info;
        HGLOBAL dib = nullptr;
        EXPECT_EQ(GetCr2FileInfo(HomePath(name).c_str(), &info),
            KitErrorHandlerResult(KIT_ERROR_FILE_FORMAT))
            << name;
        // A refused file leaves the record marked as not filled.
        EXPECT_EQ(info.filled, 0u);
        EXPECT_LT(LoadCr2File(HomePath(name).c_str(), &dib, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_LT(LoadCr2Thumbnail(HomePath(name).c_str(), &dib, nullptr, nullptr), 0);
        // Neither failed call may leave a handle behind, as the caller would not know to free it.
        EXPECT_EQ(dib, nullptr);
    }
    CImageFileInfo info;
    // The general function returns the Kit error itself, while the handler above returns it
    // converted by KitErrorHandlerResult.
    EXPECT_EQ(GetImageFileInfo(HomePath("text.cr2").c_str(), &info), KIT_ERROR_FILE_FORMAT);
    CString text;
    EXPECT_EQ(GetKitErrorText(KIT_ERROR_FILE_FORMAT, text), 1);
    // A cut file may still be described from its header; its picture never loads.
    EXPECT_EQ(LoadImageFile(HomePath("cut.nef").c_str(), nullptr), nullptr);
    // The makers' own libraries are never needed, so their prompt never shows.
    EXPECT_EQ(PromptMissingRawModule(nullptr, HomePath("nikon.cr2").c_str()), 0);
    // Missing arguments give E_INVALIDARG, not the file format error of an unreadable picture;
    // these tests make no file called x.cr2.
    EXPECT_EQ(IdentifyRawFile(nullptr, &info, 8209, kRawMakerCanon), E_INVALIDARG);
    EXPECT_EQ(IdentifyRawFile("x.cr2", nullptr, 8209, kRawMakerCanon), E_INVALIDARG);
    EXPECT_EQ(LoadRawFileDib("x.cr2", nullptr, nullptr, nullptr, nullptr, 8209, "Canon", 0),
        E_INVALIDARG);
}

TEST(CameraRaw, ThumbnailsComeFromThePreviewElseFromAHalfSizeDecode)
{
    const std::string withPreview = HomePath("p.cr2");
    WriteFileBytes(withPreview, MakeDng("Canon", 40));
    HGLOBAL dib = nullptr;
    ASSERT_EQ(LoadCr2Thumbnail(withPreview.c_str(), &dib, nullptr, nullptr), S_OK);
    DibPicture preview = ReadDib(dib);
    GlobalFree(dib);
    EXPECT_EQ(preview.width, 40);
    EXPECT_EQ(preview.height, 24);
    // The preview has been through JPEG, so its colour is compared with a tolerance of 30.
    EXPECT_TRUE(NearColor(preview.left, RGB(20, 200, 40), 30));

    const std::string plain = HomePath("plain.cr2");
    WriteFileBytes(plain, MakeDng("Canon", 0));
    CImageFileInfo info;
    ASSERT_EQ(GetCr2FileInfo(plain.c_str(), &info), S_OK);
    ASSERT_EQ(LoadCr2Thumbnail(plain.c_str(), &dib, nullptr, nullptr), S_OK);
    DibPicture half = ReadDib(dib);
    GlobalFree(dib);
    // Measured against the described size, not the sensor constants, because the decoder may trim
    // the borders.
    EXPECT_EQ(half.width, LONG(info.width + 1) / 2);
    EXPECT_EQ(half.height, LONG(info.height + 1) / 2);
    EXPECT_GT(Luma(half.left), Luma(half.right) + 60);

    // The loader's thumbnail mode goes the same way.
    KitBitmapPtr quick = LoadImageFileEx(
        withPreview.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->Width, 40);
    EXPECT_EQ(info.fromStamp, 1u);
}

// Adds each reported percentage to the vector passed as data; returning 1 lets the load go on.
int CountProgress(int percent, void* data)
{
    auto* seen = static_cast<std::vector<int>*>(data);
    seen->push_back(percent);
    return 1;
}

// Returning 0 cancels the load at the first report.
int StopAtOnce(int, void*)
{
    return 0;
}

TEST(CameraRaw, OptionsProgressAndCancel)
{
    const std::string path = HomePath("opt.cr2");
    WriteFileBytes(path, MakeDng("Canon", 0));
    CImageFileInfo info;
    ASSERT_EQ(GetCr2FileInfo(path.c_str(), &info), S_OK);

    struct Case {
        const char* options;
        HRESULT result;
        bool swapped;
    };
    // The options follow dcraw's command line. With -t 5 the picture lies on its side, so width
    // and height swap, while -t 3 is a half turn and keeps them; -h halves the size. A value that
    // is no number, an unknown letter and a missing value each make the load fail.
    const Case kCases[] = {
        { "-q 3", S_OK, false },
        { "-q 3 -t 5", S_OK, true },
        { "-t 3", S_OK, false },
        { "-h", S_OK, false },
        { "-b bright", E_INVALIDARG, false },
        { "-x", E_INVALIDARG, false },
        { "-q", E_INVALIDARG, false },
    };
    for (const Case& c : kCases) {
        WriteSettingString("General\\RAWLoadParam", "CommandLineOptions", c.options);
        HGLOBAL dib = nullptr;
        EXPECT_EQ(LoadCr2File(path.c_str(), &dib, &info, nullptr, nullptr, nullptr), c.result)
            << c.options;
        // The refused options leave no handle, so there is nothing to measure or free.
        if (!dib)
            continue;
        const DibPicture p = ReadDib(dib);
        GlobalFree(dib);
        const LONG expectW
            = std::string(c.options) == "-h" ? LONG(info.width + 1) / 2 : LONG(info.width);
        const LONG expectH
            = std::string(c.options) == "-h" ? LONG(info.height + 1) / 2 : LONG(info.height);
        EXPECT_EQ(p.width, c.swapped ? expectH : expectW) << c.options;
        EXPECT_EQ(p.height, c.swapped ? expectW : expectH) << c.options;
    }
    // The last case left "-q" in the settings, which would make the loads below fail.
    WriteSettingString("General\\RAWLoadParam", "CommandLineOptions", "-q 3");

    std::vector<int> seen;
    HGLOBAL dib = nullptr;
    ASSERT_EQ(LoadCr2File(path.c_str(), &dib, &info, CountProgress, &seen, nullptr), S_OK);
    GlobalFree(dib);
    ASSERT_FALSE(seen.empty());
    // Progress starts at 2 and ends at 99, never falling in between; the same number may come
    // twice.
    EXPECT_EQ(seen.front(), 2);
    EXPECT_EQ(seen.back(), 99);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    dib = nullptr;
    EXPECT_LT(LoadCr2File(path.c_str(), &dib, &info, StopAtOnce, nullptr, nullptr), 0);
    EXPECT_EQ(dib, nullptr);

    // A lowered normal thread is normal again afterwards, also after a failure.
    WriteSettingDword("General\\RAWLoadParam", "LowThreadPriority", 1);
    // Cancelled on purpose: the priority must be restored on the failing way out too.
    EXPECT_LT(LoadCr2File(path.c_str(), &dib, &info, StopAtOnce, nullptr, nullptr), 0);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

// A Canon picture develops with its item's own settings, else with the global ones; the
// settings the decoder has a counterpart for change the picture, the others leave it alone.
TEST(CameraRaw, CanonPicturesDevelopWithTheItemsSettingsElseTheGlobalOnes)
{
    const std::string path = HomePath("dev.crw");
    WriteFileBytes(path, MakeDng("Canon", 0));
    CImageFileInfo info;
    ASSERT_EQ(GetCrwFileInfoWithDecoder(path.c_str(), &info), S_OK);
    auto savedGlobal = std::move(g_CanonLoadParam);
    // Puts the global settings back when the test ends, also when an ASSERT leaves it early.
    struct Restore {
        std::unique_ptr<CrwDevelopSettings>& slot;
        std::unique_ptr<CrwDevelopSettings> saved;
        ~Restore() { slot = std::move(saved); }
    } restore { g_CanonLoadParam, std::move(savedGlobal) };

    using Change = std::function<void(CrwDevelopSettings&)>;
    // Loads the file with new global settings, changed by global if it is given. The item has a
    // settings record of its own only when own is given. Nothing carries over from one case to the
    // next.
    auto load = [&](const Change& global, const Change* own) {
        g_CanonLoadParam = std::make_unique<CrwDevelopSettings>();
        if (global)
            global(*g_CanonLoadParam);
        const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        if (own) {
            item->m_pCrw = std::make_unique<CrwDevelopSettings>();
            (*own)(*item->m_pCrw);
        }
        HGLOBAL dib = nullptr;
        EXPECT_EQ(
            LoadCrwFileWithDecoder(path.c_str(), &dib, &info, nullptr, nullptr, item.Get()), S_OK);
        DibPicture p;
        if (dib)
            p = ReadDib(dib);
        // Reached with a null handle as well when the load failed; the sizes returned are then 0.
        GlobalFree(dib);
        return p;
    };
    const DibPicture standard = load(nullptr, nullptr);
    // Makes sure that the picture used as the measure was really loaded, since a failed load would
    // have width 0.
    ASSERT_EQ(standard.width, LONG(info.width));

    const Change linear = [](CrwDevelopSettings& s) {
        // The mask says which settings take effect; a value without its bit is ignored.
        s.m_dwApplyMask = kCrwApplyLinear;
        s.m_wLinear = 1;
    };
    const Change gain = [](CrwDevelopSettings& s) {
        s.m_dwApplyMask = kCrwApplyDigitalGain;
        s.m_nDigitalGain = 10;
    };
    // The same kind of values as above but with no bit in the mask, so they must not change the
    // picture.
    const Change nothingApplied = [](CrwDevelopSettings& s) {
        s.m_nDigitalGain = 10;
        s.m_wLinear = 1;
    };
    // Both bits are set here, yet the decoder has nothing that corresponds to them.
    const Change sepia = [](CrwDevelopSettings& s) {
        s.m_dwApplyMask = kCrwApplyPhotoEffect | kCrwApplyContrast;
        s.m_wPhotoEffect = 4;
        s.m_nContrast = 2;
    };
    struct Case {
        const char* what;
        Change global;
        const Change* own;
        int darkHalf; // -1 darker than the standard development, 0 alike, 1 brighter
    };
    // An item's record replaces the global settings as a whole. In the fourth case it applies
    // nothing and the global linear tone must not show through, so the result equals the standard
    // development.
    const Case kCases[] = {
        { "global linear tone", linear, nullptr, -1 },
        { "global digital gain", gain, nullptr, 1 },
        { "the item's linear tone over the global gain", gain, &linear, -1 },
        { "the item's record applying nothing", linear, &nothingApplied, 0 },
        { "settings without a counterpart", sepia, nullptr, 0 },
    };
    for (const Case& c : kCases) {
        const DibPicture p = load(c.global, c.own);
        // Measured in the dark half; the bright half only has to stay brighter than it. A real
        // change must exceed 8 levels, while a setting without effect must leave the colour
        // exactly equal.
        const int difference = Luma(p.right) - Luma(standard.right);
        if (c.darkHalf < 0)
            EXPECT_LT(difference, -8) << c.what;
        else if (c.darkHalf > 0)
            EXPECT_GT(difference, 8) << c.what;
        else
            EXPECT_EQ(p.right, standard.right) << c.what;
        EXPECT_GT(Luma(p.left), Luma(p.right)) << c.what;
    }
}

// A raw file decided by its name is read by the decoder through the loader's open file: the
// information and the pixels (or the preview) cost one open and one read of each byte.
TEST(CameraRaw, ALoadOpensTheFileOnceAndReadsEachByteOnce)
{
    struct Case {
        const char* name;
        LONG preview; // width of the embedded preview, 0 for none
        BOOL thumbnail;
    };
    const Case kCases[] = {
        { "full.nef", 0, FALSE },
        { "half.nef", 0, TRUE }, // no preview: a half-size decode
        { "preview.nef", 40, TRUE },
        { "full.cr2", 0, FALSE },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        // The maker has to match the extension, as a file of another maker is refused.
        const std::string bytes = MakeDng(
            std::string(c.name).find(".nef") != std::string::npos ? "NIKON CORPORATION" : "Canon",
            c.preview);
        WriteFileBytes(path, bytes);
        FileReadCounter counter(path);
        CImageFileInfo info;
        KitBitmapPtr picture = c.thumbnail
            ? LoadThumbnailImage(path.c_str(), &info, 20, 20, TRUE, nullptr)
            : LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NE(picture, nullptr);
        // The thumbnail is asked for at 20 x 20, yet the preview comes back at its own width of
        // 40.
        if (c.preview)
            EXPECT_EQ(picture->Width, c.preview);
        EXPECT_EQ(counter.Opens(), 1);
        // Shows that the counter saw the reads at all; otherwise the zero below would prove
        // nothing.
        EXPECT_GT(counter.BytesRead(), 0u);
        EXPECT_EQ(counter.BytesReadAgain(), 0u);
    }
}

} // namespace
