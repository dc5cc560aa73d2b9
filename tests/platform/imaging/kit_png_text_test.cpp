// tests/platform/imaging/kit_png_text_test.cpp
//
// PNG files whose text chunks are damaged or oversized: a compressed text chunk once made
// libpng ask for gigabytes while it read the picture. The files are built here chunk by
// chunk, each with a correct CRC, so that libpng reaches the text chunk instead of stopping
// at a checksum; the picture must load whole every time.
#include "tests/platform/imaging/kit_test_util.h"

#include <sys/resource.h>
#include <zlib.h>

namespace glimmora::test {
namespace {

constexpr LONG kWidth = 5, kHeight = 3;

COLORREF PixelAt(LONG x, LONG y)
{
    return RGB(40 * x + 10, 70 * y + 20, 200 - 30 * x);
}

void PutU32(std::vector<BYTE>& out, uint32_t v)
{
    out.push_back(BYTE(v >> 24));
    out.push_back(BYTE(v >> 16));
    out.push_back(BYTE(v >> 8));
    out.push_back(BYTE(v));
}

void PutChunk(std::vector<BYTE>& out, const char type[4], const std::vector<BYTE>& data)
{
    PutU32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    PutU32(out, uint32_t(crc));
}

std::vector<BYTE> Deflate(const std::vector<BYTE>& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<BYTE> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The most memory this process has held so far, in bytes.
long long PeakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

std::vector<BYTE> KitPngTextBytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

// keyword, NUL, then the chunk's own header bytes and the (compressed) text.
std::vector<BYTE> TextChunkData(const std::string& head, const std::vector<BYTE>& text)
{
    std::vector<BYTE> data = KitPngTextBytes(head);
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

// A 24-bit RGB PNG of kWidth x kHeight with the given chunks between IHDR and IDAT.
std::vector<BYTE> PngWith(const std::vector<std::pair<std::string, std::vector<BYTE>>>& extra)
{
    std::vector<BYTE> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<BYTE> header;
    PutU32(header, kWidth);
    PutU32(header, kHeight);
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter, plain
    PutChunk(png, "IHDR", header);
    for (const auto& [type, data] : extra)
        PutChunk(png, type.c_str(), data);
    std::vector<BYTE> rows;
    for (LONG y = 0; y < kHeight; ++y) {
        rows.push_back(0); // filter: none
        for (LONG x = 0; x < kWidth; ++x) {
            const COLORREF c = PixelAt(x, y);
            rows.insert(rows.end(), { GetRValue(c), GetGValue(c), GetBValue(c) });
        }
    }
    PutChunk(png, "IDAT", Deflate(rows));
    PutChunk(png, "IEND", {});
    return png;
}

TEST(KitPngText, DamagedOrHugeTextChunksNeitherStopNorSwellTheLoad)
{
    // Each compressed chunk swells to almost 8 MB (the most libpng keeps of one chunk), and a
    // file repeats it: libpng kept every one, gigabytes in all, before loads skipped them.
    constexpr size_t kCopies = 64;
    const std::vector<BYTE> swelling = Deflate(std::vector<BYTE>((8u << 20) - 64, 'A'));
    std::vector<BYTE> cut = swelling;
    cut.resize(cut.size() / 2);
    std::vector<BYTE> garbled = Deflate(KitPngTextBytes("a short and proper comment"));
    for (size_t i = 2; i < garbled.size(); i += 3)
        garbled[i] ^= 0x5A;

    const struct {
        const char* what;
        const char* type;
        std::vector<BYTE> data;
    } cases[] = {
        { "compressed text that swells", "zTXt",
            TextChunkData(std::string("Comment\0\0", 9), swelling) },
        { "compressed text cut short", "zTXt", TextChunkData(std::string("Comment\0\0", 9), cut) },
        { "compressed text garbled", "zTXt",
            TextChunkData(std::string("Comment\0\0", 9), garbled) },
        { "unknown compression method", "zTXt",
            TextChunkData(std::string("Comment\0\x07", 9), swelling) },
        { "international text that swells", "iTXt",
            TextChunkData(std::string("Comment\0\1\0en\0\0", 13), swelling) },
        { "plain text without its keyword end", "tEXt",
            KitPngTextBytes("Comment without a terminator") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> png = PngWith(
            std::vector<std::pair<std::string, std::vector<BYTE>>>(kCopies, { c.type, c.data }));
        const long long peakBefore = PeakMemory();
        KitFileInfo info {};
        EXPECT_EQ(KitFileInformationMemory(png.data(), png.size(), &info, nullptr), KIT_SUCCESS);
        Bitmap b;
        ASSERT_EQ(KitLoadMemory(png.data(), png.size(), b.get(), 24, KIT_ORDER_BGR, 0, nullptr,
                      nullptr, nullptr, nullptr),
            KIT_SUCCESS);
        ASSERT_EQ(b->Width, kWidth);
        ASSERT_EQ(b->Height, kHeight);
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                EXPECT_EQ(KitGetPixelColor(b.get(), y, x), PixelAt(x, y)) << x << "," << y;
        // Kept, the texts would take half a gigabyte and more.
        EXPECT_LT(PeakMemory() - peakBefore, 128ll << 20);
    }
}

// Keyed text chunks written with a PNG (as a shared thumbnail carries its file's URI and time)
// come back by keyword, from a tEXt or an uncompressed iTXt chunk; a keyword PNG cannot hold
// is refused before anything is written.
TEST(KitPngText, KeyedTextsGoOutAndComeBack)
{
    Bitmap b;
    MakeSmooth(b.get(), 6, 4);
    const KitPngText texts[] = {
        { "Thumb::URI", "file:///home/me/caf%C3%A9.jpg" },
        { "Thumb::MTime", "1766052000" },
        { "Empty", "" },
    };
    KitSaveOptions options {};
    options.Texts = texts;
    options.TextCount = 3;
    BYTE* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(KitSaveMemory(&data, &size, b.get(), KIT_FMT_PNG, 24, 0, &options), KIT_SUCCESS);
    const std::vector<BYTE> png(data, data + size);
    KitFreeMemory(data);
    char value[64];
    for (const KitPngText& t : texts) {
        const int n = KitReadPngTextMemory(png.data(), png.size(), t.Key, value, sizeof value);
        EXPECT_EQ(std::string(value, size_t(std::max(n, 0))), t.Text) << t.Key;
    }
    EXPECT_EQ(KitReadPngTextMemory(png.data(), png.size(), "Thumb::Size", value, sizeof value), 0);
    EXPECT_EQ(KitReadPngTextMemory(png.data(), png.size(), "Thumb::URI", value, 7), 7);
    const std::string jpeg(1000, 'x');
    EXPECT_EQ(KitReadPngTextMemory(reinterpret_cast<const BYTE*>(jpeg.data()), jpeg.size(),
                  "Thumb::URI", value, sizeof value),
        KIT_ERROR_FILE_FORMAT);

    // An iTXt chunk written by another program reads the same.
    const std::vector<BYTE> international = PngWith(
        { { "iTXt", KitPngTextBytes(std::string("Thumb::URI\0\0\0\0\0file:///a.jpg", 28)) } });
    const int n = KitReadPngTextMemory(
        international.data(), international.size(), "Thumb::URI", value, sizeof value);
    EXPECT_EQ(std::string(value, size_t(std::max(n, 0))), "file:///a.jpg");

    const std::string tooLong(80, 'k');
    for (const char* key : { "", tooLong.c_str() }) {
        const KitPngText bad[] = { { key, "v" } };
        options.Texts = bad;
        options.TextCount = 1;
        EXPECT_EQ(KitSaveMemory(&data, &size, b.get(), KIT_FMT_PNG, 24, 0, &options),
            KIT_ERROR_INV_PARAMETER);
    }
}

} // namespace
} // namespace glimmora::test
