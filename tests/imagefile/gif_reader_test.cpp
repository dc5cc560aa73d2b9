// The GIF reader: frames, positions, delays and loop counts against gifsicle --info, pixels of
// frames made by our writer and of a compressed file from ImageMagick, composing of the first
// frame, comments, and cut files.
#include "imagefile/formats/gif_reader.h"

#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace glimmora::test;

// Three bytes per colour in red, green, blue order: black, red, green and blue at indices 0 to 3.
const std::vector<uint8_t> kTable4 = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };

// Reads the three bytes of entry i, so Table4(2) starts at byte 6 and gives green, RGB(0, 255, 0).
// The index isn't checked and must be 0 to 3.
COLORREF Table4(int i)
{
    return RGB(kTable4[size_t(3 * i)], kTable4[size_t(3 * i + 1)], kTable4[size_t(3 * i + 2)]);
}

// Makes a test frame with its control block switched on, even for a delay of 0. The delay is in
// hundredths of a second, the unit ToolFrame uses as well.
GifFrameSpec Frame(
    uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint16_t delay, int colours = 4)
{
    GifFrameSpec f = MakeGifFrame(left, top, width, height, colours);
    f.control = true;
    f.delay = delay;
    return f;
}

struct ToolFrame {
    int width, height, left, top;
    int delay; // hundredths, -1 when none
};

// What gifsicle --info says of the file: frame sizes, positions and delays, and the loop count.
std::vector<ToolFrame> GifsicleFrames(const std::string& path, int* loop)
{
    int status = -1;
    const std::string out = RunProgram("gifsicle", { "--info", path }, &status);
    EXPECT_EQ(status, 0) << "gifsicle (scripts/deps.sh installs it)";
    std::vector<ToolFrame> frames;
    // The position part is optional, so groups 3 and 4 may not match; the frame is then taken to
    // be at 0,0.
    static const std::regex image(R"(\+ image #\d+ (\d+)x(\d+)(?: at (\d+),(\d+))?)");
    static const std::regex delay(R"(delay ([0-9.]+)s)");
    static const std::regex loopCount(R"(loop count (\d+|forever))");
    std::smatch m;
    size_t at = 0;
    std::string rest = out;
    while (std::regex_search(rest, m, image)) {
        // All numbers are taken out of m before rest is replaced below, because the matches point
        // into the old string.
        ToolFrame f { std::stoi(m[1]), std::stoi(m[2]), m[3].matched ? std::stoi(m[3]) : 0,
            m[4].matched ? std::stoi(m[4]) : 0, -1 };
        rest = m.suffix();
        // For the last frame this is npos, and substr then takes all the remaining text.
        const size_t next = rest.find("+ image");
        std::smatch d;
        // The delay is searched for only up to the next image, otherwise a frame without one would
        // take the delay of the frame after it.
        const std::string block = rest.substr(0, next);
        // The tool prints seconds. Adding 0.5 before the cut to int rounds the product, as 0.29 *
        // 100 can come out just under 29 and would otherwise become 28.
        if (std::regex_search(block, d, delay))
            f.delay = int(std::stod(d[1]) * 100 + 0.5);
        frames.push_back(f);
    }
    (void)at;
    *loop = -1;
    // The result is -1 without a loop count, 0 for "forever", and the number itself otherwise.
    if (std::regex_search(out, m, loopCount))
        *loop = m[1] == "forever" ? 0 : std::stoi(m[1]);
    return frames;
}

// Writes one animation and checks it through page information, animation loading and comment
// reading, with gifsicle as the independent witness for sizes, positions, delays and loop count.
TEST(GifReader, FramesDelaysAndLoopMatchGifsicle)
{
    GifSpec spec;
    spec.width = 16;
    spec.height = 12;
    spec.globalTable = kTable4;
    spec.background = 2;
    spec.loop = 5;
    spec.comments = { "first", "second" };
    // Three different sizes, positions and delays, so that a mixed-up frame shows. The second
    // frame also gets a transparent index and a disposal method.
    spec.frames = { Frame(0, 0, 16, 12, 0), Frame(4, 2, 8, 6, 5), Frame(1, 1, 5, 3, 20) };
    spec.frames[1].transparent = 3;
    spec.frames[1].disposal = 2;
    const std::string path = HomePath("anim.gif");
    WriteFileBytes(path, WriteGif(spec));

    int loop = -1;
    const std::vector<ToolFrame> tool = GifsicleFrames(path, &loop);
    ASSERT_EQ(tool.size(), 3u);
    EXPECT_EQ(loop, 5);

    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, 2u);
    EXPECT_EQ(info.pageCount, tool.size());
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.flags & CImageFileInfo::kFlagAnimated, CImageFileInfo::kFlagAnimated);
    // Starts at 1 because the first page was read by GetImageFileInfo above.
    for (size_t i = 1; i < tool.size(); ++i) {
        CImageFileInfo page;
        ASSERT_EQ(ReadGifPageInfo(path.c_str(), int(i), &page), 1);
        EXPECT_EQ(page.width, DWORD(tool[i].width));
        EXPECT_EQ(page.height, DWORD(tool[i].height));
    }
    // Pages count from 0, so 3 is one past the last of three frames.
    EXPECT_EQ(ReadGifPageInfo(path.c_str(), 3, &info), -1);

    GifAnimationInfo animation;
    ASSERT_EQ(LoadGifAnimation(path.c_str(), &animation, 0), 1);
    EXPECT_EQ(animation.frameCount, 3);
    EXPECT_EQ(animation.loopCount, loop);
    EXPECT_EQ(animation.background, Table4(2));
    int count = 0;
    ASSERT_EQ(KitGetBitmapListCount(animation.animation, &count), KIT_SUCCESS);
    ASSERT_EQ(count, 3);
    // The delays 0, 5 and 20 hundredths should come back as 100, 100 and 200 thousandths. A frame
    // for which the tool shows no delay has -1 and ends at 100 too.
    for (int i = 0; i < count; ++i) {
        const KitBitmap* frame = KitGetBitmapListItem(animation.animation, i);
        ASSERT_NE(frame, nullptr);
        // Delays below a tenth of a second play as one tenth.
        EXPECT_EQ(frame->Delay, DWORD(10 * std::max(tool[size_t(i)].delay, 10))) << i;
        if (i > 0) {
            EXPECT_EQ(frame->Left, tool[size_t(i)].left) << i;
            EXPECT_EQ(frame->Top, tool[size_t(i)].top) << i;
            EXPECT_EQ(frame->Width, tool[size_t(i)].width) << i;
        }
    }
    EXPECT_EQ(KitGetBitmapListItem(animation.animation, 1)->Transparent, 3);
    EXPECT_EQ(KitGetBitmapListItem(animation.animation, 1)->Disposal, 2);
    // A frame without a transparent colour reports -1, since 0 is a valid index.
    EXPECT_EQ(KitGetBitmapListItem(animation.animation, 0)->Transparent, -1);
    KitDestroyBitmapList(animation.animation);

    // The two comment blocks become a single entry with id 3, joined by a line break; the general
    // metadata reader below must give the same text.
    CMetaTagList comments;
    ASSERT_EQ(ReadGifComments(path.c_str(), comments), S_OK);
    ASSERT_EQ(comments.GetCount(), 1);
    EXPECT_STREQ(comments.FindById(3)->text, "first\r\nsecond");
    CMetaTagList metadata;
    ASSERT_EQ(ReadImageMetadataEx(path.c_str(), DWORD(-1), metadata, FALSE, TRUE), S_OK);
    ASSERT_NE(metadata.FindById(3), nullptr);
    EXPECT_STREQ(metadata.FindById(3)->text, "first\r\nsecond");
}

// Loads a single frame as a picture and compares every screen pixel with the indices it was made
// from, for full and partial frames, interlaced and not.
TEST(GifReader, FramePixelsInterlacingAndComposing)
{
    struct Case {
        const char* what;
        uint16_t left, top, width, height;
        bool interlaced;
        std::vector<uint8_t> table;
    };
    // Two colours make a 1-bit picture, where several pixels share a byte.
    const std::vector<uint8_t> two = { 0, 0, 0, 255, 255, 255 };
    const Case kCases[] = {
        { "whole screen", 0, 0, 16, 12, false, kTable4 },
        { "interlaced 1-bit", 0, 0, 16, 12, true, two },
        { "odd left, composed", 3, 2, 7, 5, false, kTable4 },
        { "interlaced, composed", 1, 4, 10, 7, true, kTable4 },
    };
    for (const Case& c : kCases) {
        GifSpec spec;
        spec.width = 16;
        spec.height = 12;
        spec.globalTable = c.table;
        spec.background = 1;
        // The number of colours follows from the table: 12 bytes give 4 and 6 bytes give 2.
        spec.frames = { Frame(c.left, c.top, c.width, c.height, 0, int(c.table.size() / 3)) };
        const std::string path = HomePath("frame.gif");
        WriteFileBytes(path, WriteGif(spec));
        KitBitmapPtr bitmap = LoadImageFile(path.c_str(), nullptr);
        ASSERT_NE(bitmap, nullptr) << c.what;
        // The picture has the size of the screen even when the frame covers only part of it.
        ASSERT_EQ(bitmap->Width, 16) << c.what;
        ASSERT_EQ(bitmap->Height, 12) << c.what;
        for (LONG y = 0; y < 12; ++y)
            for (LONG x = 0; x < 16; ++x) {
                const bool inside
                    = x >= c.left && y >= c.top && x < c.left + c.width && y < c.top + c.height;
                // The indices are in plain top-to-bottom order, so an interlaced frame must come
                // back with its rows sorted. For the frame at 3,2 that is 7 wide, pixel 5,4 has
                // index number (4 - 2) * 7 + (5 - 3) = 16.
                const int index = inside
                    ? spec.frames[0].indices[size_t((y - c.top) * c.width + (x - c.left))]
                    : 1; // the background index
                const COLORREF expected = RGB(c.table[size_t(3 * index)],
                    c.table[size_t(3 * index + 1)], c.table[size_t(3 * index + 2)]);
                // KitGetPixelColor takes the row before the column.
                EXPECT_EQ(KitGetPixelColor(bitmap.Get(), y, x), expected)
                    << c.what << " at " << x << "," << y;
            }
    }
}

// Reducing to 256 colours changes the picture, so the loaded GIF is compared with ImageMagick's
// own decode of the same file and not with the source pixels.
TEST(GifReader, CompressedFileFromImageMagickDecodesAsItsSource)
{
    // Gives more than 256 different colours, so the palette has to be filled by reduction. The
    // largest channel values are 240, 240 and 200, which fit a byte.
    BitmapPtr picture = MakePicture(61, 37, [](LONG x, LONG y) {
        return RGB(BYTE((x / 4) * 16), BYTE((y / 3) * 20), BYTE(((x + y) % 5) * 50));
    });
    const std::string png = HomePath("source.png");
    SaveBitmap(png, picture.get(), KIT_FMT_PNG);
    const std::string gif = HomePath("made.gif");
    ASSERT_TRUE(RunConvert({ png, "+dither", "-colors", "256", gif }));
    KitBitmapPtr loaded = LoadImageFile(gif.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    // The same picture through ImageMagick's own decoder, as PNG.
    const std::string back = HomePath("back.png");
    ASSERT_TRUE(RunConvert({ gif, back }));
    KitBitmap reference = {};
    ASSERT_EQ(KitLoadBitmap(back.c_str(), &reference, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    ASSERT_EQ(loaded->Width, reference.Width);
    ASSERT_EQ(loaded->Height, reference.Height);
    for (LONG y = 0; y < loaded->Height; ++y)
        for (LONG x = 0; x < loaded->Width; ++x)
            ASSERT_EQ(KitGetPixelColor(loaded.Get(), y, x), KitGetPixelColor(&reference, y, x))
                << x << "," << y;
    KitFreeBitmap(&reference);
}

TEST(GifReader, CutAndBrokenFiles)
{
    GifSpec spec;
    spec.width = 8;
    spec.height = 8;
    spec.globalTable = kTable4;
    spec.frames = { Frame(0, 0, 8, 8, 0), Frame(0, 0, 8, 8, 0), Frame(0, 0, 8, 8, 0) };
    const std::string whole = WriteGif(spec);
    // One object is used for all the reads below, so each Read has to replace what the one before
    // it left behind.
    GifFile file;
    ASSERT_EQ(
        file.Read(reinterpret_cast<const BYTE*>(whole.data()), whole.size(), kGifLoadAll, -1), 1);
    EXPECT_EQ(file.CountFrames(), 3);
    // Cut anywhere: the frames read so far, each decodable or refused, never a read past the end.
    for (size_t keep = 0; keep < whole.size(); ++keep) {
        const int result
            = file.Read(reinterpret_cast<const BYTE*>(whole.data()), keep, kGifLoadAll, -1);
        // A result below 1 means the cut was refused, and there are no frames to try.
        if (result < 1)
            continue;
        // DecodeFrame may return null for a frame whose data is cut; a handle it does return
        // belongs to the caller and is freed here.
        for (int i = 0; i < file.CountFrames(); ++i)
            if (HGLOBAL dib = file.DecodeFrame(i))
                GlobalFree(dib);
    }
    // Keeps the 6-byte signature, the 7-byte screen descriptor and the 12-byte colour table, then
    // adds the trailer: a well-formed GIF of 26 bytes without any image, which must be refused.
    const std::string noImage = whole.substr(0, 13 + kTable4.size()) + ";";
    EXPECT_EQ(file.Read(reinterpret_cast<const BYTE*>(noImage.data()), noImage.size(), 0, -1), -1);
    // The signature is compared with its case, so "gIF" isn't accepted.
    std::string lower = whole;
    lower[0] = 'g';
    EXPECT_EQ(file.Read(reinterpret_cast<const BYTE*>(lower.data()), lower.size(), 0, -1), -1);
    EXPECT_EQ(LoadGifFrame("", 0, nullptr), -8);
    // The same missing file gives a file format error with a bitmap and -2 without one, so the
    // null bitmap is what decides the second answer.
    KitBitmap bitmap = {};
    EXPECT_EQ(LoadGifFrame(HomePath("none.gif").c_str(), 0, &bitmap), KIT_ERROR_FILE_FORMAT);
    EXPECT_EQ(LoadGifFrame(HomePath("none.gif").c_str(), 0, nullptr), -2);

    // A NETSCAPE count of 256 reads as 0 (only its low byte), 5 as 5.
    for (int loop : { 256, 5 }) {
        spec.loop = loop;
        const std::string looped = WriteGif(spec);
        ASSERT_EQ(file.Read(reinterpret_cast<const BYTE*>(looped.data()), looped.size(), 0, -1), 1);
        EXPECT_EQ(file.LoopCount(), loop & 0xFF);
    }
}

} // namespace
