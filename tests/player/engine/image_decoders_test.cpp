// tests/player/engine/image_decoders_test.cpp
//
// The player's decoders over pictures the imaging kit writes: colour and grey JPEG in DIB
// order, narrow rows, cut-off files, bitmaps, the stream's starting position, progress and
// cancelling, refused input, and the format names of stored codes.
#include "player/engine/image_decoders.h"

#include "player/engine/item_path.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

using glimmora::test::HomePath;

// Encode makes the bytes of a picture, StreamOf puts bytes into a file and opens a stream on it,
// and Decode runs the player's decoder over that stream.
class ImageDecoders : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Suite set-up can run more than once in a process, for instance when the tests are
        // repeated; the static flag keeps registration to a single time.
        static std::once_flag once;
        std::call_once(once, [] { RegisterImageDecoders(); });
    }

    // A width x height picture, top half red and bottom half blue (grey: 200 over 50),
    // encoded by the kit in format.
    static std::vector<BYTE> Encode(LONG width, LONG height, int bits, int format)
    {
        KitBitmap b {};
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, width, height, bits, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        for (LONG y = 0; y < height; ++y) {
            // Steps by the kit's own row length, since a row may be longer than its pixels. Row 0
            // is the top because of the top-left view.
            BYTE* row = b.Data + y * b.BytesPerLine;
            const bool top = y < height / 2;
            for (LONG x = 0; x < width; ++x) {
                if (bits == 8) {
                    row[x] = top ? 200 : 50;
                } else {
                    // Blue is the first byte of a pixel and red the third, as KIT_ORDER_BGR asks.
                    row[3 * x] = top ? 0 : 255;
                    row[3 * x + 2] = top ? 255 : 0;
                }
            }
        }
        BYTE* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(KitSaveMemory(&data, &size, &b, format, bits, 0, nullptr), KIT_SUCCESS);
        // The bytes are copied out so that the kit's buffer can be given back to the kit here, and
        // the caller has nothing to free.
        std::vector<BYTE> bytes(data, data + size);
        KitFreeMemory(data);
        KitFreeBitmap(&b);
        return bytes;
    }

    // Each call overwrites the same picture.bin, so a stream from an earlier call should not be
    // read after a later one.
    static ComPtr<IPageStream> StreamOf(const std::vector<BYTE>& bytes)
    {
        const std::string path = HomePath("picture.bin");
        FILE* f = std::fopen(path.c_str(), "wb");
        // An empty vector may have a null data pointer. The file is still created, and the
        // empty-stream case depends on that.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ComPtr<IPageStream> stream;
        EXPECT_EQ(OpenFileStream(path.c_str(), stream.GetAddressOf()), S_OK);
        return stream;
    }

    static HRESULT Decode(const std::vector<BYTE>& bytes, EntityImageInfo& info,
        ComPtr<IPlayerImage>& image, ImageProgressCallback progress = nullptr,
        void* cookie = nullptr)
    {
        ComPtr<IPageStream> stream = StreamOf(bytes);
        // FALSE asks for the pixels as well as the information. The stream reference held here
        // ends with the function, while the image goes on to the caller.
        return DecodeImage(stream.Get(), FALSE, &info, progress, cookie, image.GetAddressOf());
    }
};

TEST_F(ImageDecoders, ColourJpegIsBottomUpBgr)
{
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(Encode(16, 16, 24, KIT_FMT_JFIF), info, image), S_OK);
    EXPECT_EQ(info.format, 10u);
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 16u);
    EXPECT_EQ(info.bitsPerPixel, 24u);
    // The size counts the 40-byte header and 16 rows of 16 x 3 = 48 bytes, 808 in all.
    EXPECT_EQ(info.byteSize, 40u + 16u * 48u);
    BITMAPINFOHEADER* h = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(image->LockBits(&h, &bits), S_OK);
    // A positive height marks a DIB whose rows are stored from the bottom up, which the pixel
    // checks below rely on.
    EXPECT_GT(h->biHeight, 0);
    EXPECT_EQ(h->biClrUsed, 0u);
    // The first stored row is the picture's bottom: blue, stored blue first.
    EXPECT_GT(bits[0], 200);
    // Limits instead of exact values, because JPEG does not keep colours exactly.
    EXPECT_LT(bits[2], 60);
    // Row 15 is the last one stored and therefore the top of the picture, which is red.
    const BYTE* last = bits + 15 * 48;
    EXPECT_LT(last[0], 60);
    EXPECT_GT(last[2], 200);
    image->UnlockBits();
}

// A show's JPEG from a turned camera stands as its orientation tag says, in the information
// the player sizes its slide by and in the pixels.
TEST_F(ImageDecoders, ATurnedCamerasJpegStandsUpright)
{
    if (!glimmora::test::HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const std::string path = HomePath("turned.jpg");
    {
        const std::vector<BYTE> bytes = Encode(40, 20, 24, KIT_FMT_JFIF);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Stored 40 x 20, red over blue; turned a quarter clockwise: blue left of red, 20 x 40.
    ASSERT_EQ(glimmora::test::RunTool(
                  { "exiftool", "-n", "-overwrite_original", "-Orientation=6", path }),
        0);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<BYTE> turned;
    // The character is kept as an int so that a byte of 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        turned.push_back(static_cast<BYTE>(c));
    std::fclose(f);

    EntityImageInfo only;
    ComPtr<IPlayerImage> none;
    ComPtr<IPageStream> stream = StreamOf(turned);
    // TRUE asks for the information alone. The orientation must already be applied here, since no
    // pixels are decoded that could correct the size later.
    ASSERT_EQ(DecodeImage(stream.Get(), TRUE, &only, nullptr, nullptr, none.GetAddressOf()), S_OK);
    EXPECT_EQ(only.width, 20u);
    EXPECT_EQ(only.height, 40u);

    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(turned, info, image), S_OK);
    EXPECT_EQ(info.width, 20u);
    EXPECT_EQ(info.height, 40u);
    BITMAPINFOHEADER* h = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(image->LockBits(&h, &bits), S_OK);
    EXPECT_EQ(h->biWidth, 20);
    // Either row order is accepted. Every row is blue on the left and red on the right, so the
    // check on the middle row holds both ways.
    EXPECT_EQ(std::labs(h->biHeight), 40);
    const BYTE* middle = bits + 20 * 60; // a row half way up, 60 bytes a row
    // Columns 2 and 17 keep well away from the colour edge at column 10, where the compression
    // mixes the two colours.
    EXPECT_GT(middle[2 * 3], 200); // left: blue (stored blue first)
    EXPECT_LT(middle[2 * 3 + 2], 60);
    EXPECT_LT(middle[17 * 3], 60); // right: red
    EXPECT_GT(middle[17 * 3 + 2], 200);
    image->UnlockBits();
}

TEST_F(ImageDecoders, GreyJpegKeepsEightBitsWithTheGreyTable)
{
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(Encode(8, 8, 8, KIT_FMT_JFIF), info, image), S_OK);
    EXPECT_EQ(info.bitsPerPixel, 8u);
    BITMAPINFOHEADER* h = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(image->LockBits(&h, &bits), S_OK);
    // The colour table follows the header directly. In a grey table, entry i has the brightness i.
    const auto* table = reinterpret_cast<const RGBQUAD*>(h + 1);
    for (int i : { 0, 77, 255 })
        EXPECT_EQ(table[i].rgbBlue, i);
    EXPECT_LT(bits[0], 80); // the bottom (dark) row first
    image->UnlockBits();
}

TEST_F(ImageDecoders, NarrowRowsArePaddedToFourBytes)
{
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(Encode(1, 6, 24, KIT_FMT_JFIF), info, image), S_OK);
    EXPECT_EQ(info.width, 1u);
    // One pixel takes 3 bytes and is padded to 4, so six rows take 24 and the total is 64.
    EXPECT_EQ(info.byteSize, 40u + 4u * 6u);
}

TEST_F(ImageDecoders, CutOffJpegDecodesAtFullSize)
{
    std::vector<BYTE> jpeg = Encode(64, 64, 24, KIT_FMT_JFIF);
    size_t scan = 0; // the start-of-scan marker: the cut goes into the picture data
    // Starts after the two-byte file signature and stops at the first marker found.
    for (size_t i = 2; i + 1 < jpeg.size() && !scan; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_NE(scan, 0u);
    // Keeps everything before the marker and half of what follows: with the marker at 600 in a
    // file of 1000 bytes, 800 remain. The headers stay whole, so the full size is still known.
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(jpeg, info, image), S_OK);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 64u);
}

TEST_F(ImageDecoders, BitmapsDecodeAtTheirDepth)
{
    // A width of 5 gives rows of 5 or 15 bytes, so at both depths the decoder has to deal with row
    // padding.
    for (int bits : { 8, 24 }) {
        EntityImageInfo info;
        ComPtr<IPlayerImage> image;
        ASSERT_EQ(Decode(Encode(5, 4, bits, KIT_FMT_BMP), info, image), S_OK) << bits;
        EXPECT_EQ(info.format, 6u);
        EXPECT_EQ(info.bitsPerPixel, static_cast<DWORD>(bits));
        EXPECT_EQ(info.height, 4u);
    }
}

TEST_F(ImageDecoders, DecodingStartsAtTheStreamPosition)
{
    // Seven bytes that are no picture. A decoder that went back to the start of the stream would
    // find these and fail.
    std::vector<BYTE> bytes = { 'j', 'u', 'n', 'k', '!', '!', '!' };
    const std::vector<BYTE> jpeg = Encode(10, 6, 24, KIT_FMT_JFIF);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    ComPtr<IPageStream> stream = StreamOf(bytes);
    ASSERT_EQ(stream->Seek(7, STREAM_SEEK_SET, nullptr), S_OK);
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(
        DecodeImage(stream.Get(), FALSE, &info, nullptr, nullptr, image.GetAddressOf()), S_OK);
    EXPECT_EQ(info.width, 10u);

    // The first decode moved the stream, so the position has to be set again.
    ASSERT_EQ(stream->Seek(7, STREAM_SEEK_SET, nullptr), S_OK);
    EntityImageInfo only;
    ComPtr<IPlayerImage> none;
    EXPECT_EQ(DecodeImage(stream.Get(), TRUE, &only, nullptr, nullptr, none.GetAddressOf()), S_OK);
    EXPECT_EQ(only.height, 6u);
    // An information-only call succeeds without handing out an image.
    EXPECT_FALSE(none);
}

TEST_F(ImageDecoders, ProgressRisesToTheEndAndFalseCancels)
{
    // The callback's state, passed through the cookie because a plain function pointer captures
    // nothing. Setting stop makes the callback answer FALSE.
    struct Seen {
        std::vector<int> percents;
        bool stop = false;
    };
    auto note = [](int percent, void* cookie) -> BOOL {
        auto* seen = static_cast<Seen*>(cookie);
        seen->percents.push_back(percent);
        return !seen->stop;
    };
    const std::vector<BYTE> jpeg = Encode(32, 64, 24, KIT_FMT_JFIF);
    Seen seen;
    EntityImageInfo info;
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(Decode(jpeg, info, image, note, &seen), S_OK);
    ASSERT_FALSE(seen.percents.empty());
    // Equal neighbours pass this check, so the same percentage may be reported twice, but it may
    // never fall.
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
    EXPECT_EQ(seen.percents.back(), 100);

    Seen stopper;
    stopper.stop = true;
    ComPtr<IPlayerImage> stopped;
    // Cancelling is reported as E_POINTER, with no image handed out.
    EXPECT_EQ(Decode(jpeg, info, stopped, note, &stopper), E_POINTER);
    EXPECT_FALSE(stopped);
    // The first FALSE must end the work: the callback is not called again.
    EXPECT_EQ(stopper.percents.size(), 1u);
}

TEST_F(ImageDecoders, HostileOrForeignStreamsAreRefused)
{
    std::vector<BYTE> hugeBmp = Encode(4, 4, 24, KIT_FMT_BMP);
    hugeBmp[18] = 0xFF; // width 0x00FFFF04 .. and a height to match
    // The width is stored low byte first. It was 4, and its bytes now read FF 00 7F 00, which is
    // 0x007F00FF or 8323327 pixels; the next two lines change the height's bytes in the same
    // places.
    hugeBmp[20] = 0x7F;
    hugeBmp[22] = 0xFF;
    hugeBmp[24] = 0x7F;
    std::vector<BYTE> bigJpeg = Encode(8, 8, 24, KIT_FMT_JFIF);
    for (size_t i = 2; i + 8 < bigJpeg.size(); ++i)
        if (bigJpeg[i] == 0xFF && bigJpeg[i + 1] == 0xC0) { // SOF0: height, width at +5, +7
            // Both dimensions are stored high byte first and become 0xFFF0, so the file claims
            // 65520 x 65520 pixels over the data of an 8 x 8 picture.
            bigJpeg[i + 5] = 0xFF;
            bigJpeg[i + 6] = 0xF0;
            bigJpeg[i + 7] = 0xFF;
            bigJpeg[i + 8] = 0xF0;
            break;
        }
    // Just the eight signature bytes of a PNG file, with no picture behind them.
    const std::vector<BYTE> png = { 0x89, 'P', 'N', 'G', 13, 10, 26, 10 };
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        { "empty", {} },
        { "one byte", { 0xFF } },
        { "another format", png },
        { "a bitmap signature and nothing else", { 'B', 'M', 0, 0 } },
        { "a JPEG signature and junk", { 0xFF, 0xD8, 1, 2, 3, 4, 5 } },
        { "a bitmap claiming a huge picture", hugeBmp },
        { "a JPEG claiming a huge picture", bigJpeg },
    };
    for (const Case& c : cases) {
        EntityImageInfo info;
        ComPtr<IPlayerImage> image;
        EXPECT_TRUE(FAILED(Decode(c.bytes, info, image))) << c.what;
        EXPECT_FALSE(image) << c.what;
    }
    // With every pointer null, the arguments have to be checked before any of them is used.
    EXPECT_EQ(DecodeImage(nullptr, FALSE, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ImageDecoders, StoredFormatCodesHaveDisplayNames)
{
    CString longName, shortName;
    DWORD capability = 0;
    EXPECT_TRUE(GetImageFormatNames(98, &capability, &longName, &shortName));
    EXPECT_EQ(capability, DECODER_CAN_READ);
    EXPECT_STREQ(longName, "JPEG 4:2:2 compressed Exif file");
    EXPECT_STREQ(shortName, "Exif");
    // The outputs are optional: null is passed here for the ones that are not wanted.
    EXPECT_TRUE(GetImageFormatNames(6, nullptr, nullptr, &shortName));
    EXPECT_STREQ(shortName, "Windows Bitmap");
    // An unknown code answers FALSE but still writes both names. shortName held "Windows Bitmap"
    // until now, so the check below shows that it is overwritten and not left alone.
    EXPECT_FALSE(GetImageFormatNames(77, nullptr, &longName, &shortName));
    EXPECT_STREQ(longName, "Unknown");
    EXPECT_STREQ(shortName, "Unknown");
}

} // namespace
