/*
 * Builds the pictures and files that image tests load back. Bitmaps are created by MakeBitmap,
 * painted row by row in MakePicture and owned by a BitmapPtr; the tests then save them through the
 * kit. Orientation tags and embedded thumbnails are spliced into a JPEG already on disk, so
 * SaveBitmap has to run before either of the JPEG helpers. The TIFF is laid out by hand instead,
 * with offsets computed up front, so the test decides each byte the loader will read.
 */
#include "image_fixtures.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace glimmora::test {
namespace {

// Little-endian numbers for the TIFF structures the fixtures write.
void AppendLe16(std::string& s, unsigned v)
{
    // Writes the low byte first: 274 (0x0112) becomes 0x12, 0x01. A value above 65535 would lose
    // its upper bits, so AppendLe32 splits its number before calling this.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void AppendLe32(std::string& s, unsigned v)
{
    AppendLe16(s, v & 0xFFFF);
    AppendLe16(s, v >> 16);
}

} // namespace

// The kit frees what it allocated for the record, then delete releases the record itself, which
// came from new. Swapping the two would hand the kit a dangling pointer.
void KitBitmapDeleter::operator()(KitBitmap* bitmap) const
{
    KitFreeBitmap(bitmap);
    delete bitmap;
}

BitmapPtr MakeBitmap(LONG width, LONG height, COLORREF color, int view)
{
    // The braces zero the record before the kit sees it. The checks below are EXPECT, since ASSERT
    // returns without a value and cannot be used in a function that returns a bitmap.
    BitmapPtr bitmap(new KitBitmap {});
    EXPECT_EQ(KitCreateBitmap(bitmap.get(), KIT_MEMORY_CONVENTIONAL, width, height, 24,
                  KIT_ORDER_BGR, nullptr, view),
        KIT_SUCCESS);
    EXPECT_EQ(KitFillBitmap(bitmap.get(), color), KIT_SUCCESS);
    return bitmap;
}

BitmapPtr MakePicture(
    LONG width, LONG height, const std::function<COLORREF(LONG x, LONG y)>& color, int view)
{
    BitmapPtr bitmap = MakeBitmap(width, height, RGB(0, 0, 0), view);
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const COLORREF c = color(x, y);
            // Blue goes first to match the KIT_ORDER_BGR the bitmap was created with. The row
            // buffer is tightly packed, 3 bytes a pixel, without padding.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
        KitPutBitmapRow(bitmap.get(), row.data(), y, row.size());
    }
    return bitmap;
}

COLORREF BlockColor(int column, int row)
{
    static const COLORREF kColors[2][3] = {
        { RGB(230, 30, 30), RGB(30, 200, 30), RGB(30, 30, 230) },
        { RGB(240, 240, 40), RGB(20, 20, 20), RGB(240, 240, 240) },
    };
    // Indexed row first, although the parameters come column first. Nothing checks the range:
    // column must be 0 to 2 and row 0 or 1.
    return kColors[row][column];
}

BitmapPtr MakeBlockPicture(LONG block, int view)
{
    // Integer division maps a pixel to its block: with block 16, pixel (40, 20) gives column 2,
    // row 1, the near-white one.
    return MakePicture(
        3 * block, 2 * block, [block](LONG x, LONG y) { return BlockColor(x / block, y / block); },
        view);
}

void SaveBitmap(const std::string& path, const KitBitmap* bitmap, int format, int bits)
{
    ASSERT_EQ(KitSaveFile(path.c_str(), bitmap, format, bits, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS)
        << path;
}

void AddJpegOrientation(const std::string& path, int orientation)
{
    std::string bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    ASSERT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    // The length counts itself but not the marker: 2 + 6 + 8 + 2 + 12 + 4 = 34. It is big-endian,
    // as JPEG wants, while the TIFF part after the identifier is little-endian.
    const unsigned char segment[] = {
        0xFF, 0xE1, 0x00, 0x22, // APP1, length 34
        'E', 'x', 'i', 'f', 0, 0, // identifier
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, // little-endian TIFF header, IFD at 8
        0x01, 0x00, // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, // tag 274, SHORT, count 1
        static_cast<unsigned char>(orientation), 0x00, 0x00, 0x00, // the value
        0x00, 0x00, 0x00, 0x00, // no next IFD
    };
    bytes.insert(2, reinterpret_cast<const char*>(segment), sizeof(segment));
    WriteFileBytes(path, bytes);
}

void AddJpegStamp(const std::string& path, const KitBitmap* stamp)
{
    BYTE* encoded = nullptr;
    size_t encodedSize = 0;
    ASSERT_EQ(
        KitSaveMemory(&encoded, &encodedSize, stamp, KIT_FMT_JFIF, 24, 0, nullptr), KIT_SUCCESS);
    // Copied out first, because the kit's buffer is released on the next line.
    const std::string jpeg(reinterpret_cast<const char*>(encoded), encodedSize);
    KitFreeMemory(encoded);

    std::string tiff;
    auto entry = [&](unsigned tag, unsigned type, unsigned value) {
        AppendLe16(tiff, tag);
        AppendLe16(tiff, type);
        AppendLe32(tiff, 1);
        AppendLe32(tiff, value);
    };
    tiff += "II";
    AppendLe16(tiff, 42);
    AppendLe32(tiff, 8);
    AppendLe16(tiff, 1); // IFD0: orientation 1
    entry(274, 3, 1);
    // IFD0 starts at 8 and takes 2 + 12 + 4 bytes, so IFD1 starts at 26. With two entries IFD1
    // takes 30 bytes, which puts the JPEG at 56, the value given to tag 513.
    AppendLe32(tiff, 26); // IFD1 follows
    AppendLe16(tiff, 2); // IFD1: where the stamp is
    entry(513, 4, 56);
    entry(514, 4, static_cast<unsigned>(jpeg.size()));
    AppendLe32(tiff, 0);
    tiff += jpeg;
    // The segment length is a 16-bit field that also covers its own 2 bytes and the 6 of the
    // identifier, so a larger stamp could not be described.
    ASSERT_LT(tiff.size() + 8, 65536u);

    const size_t length = 2 + 6 + tiff.size();
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    // The explicit count keeps both zero bytes; built from the bare literal, the string would end
    // after "Exif".
    segment += std::string("Exif\0\0", 6);
    segment += tiff;
    std::string bytes = ReadFileBytes(path);
    bytes.insert(2, segment);
    WriteFileBytes(path, bytes);
}

void WriteTiffWithOrientation(const std::string& path, const KitBitmap* bitmap, int orientation)
{
    const LONG width = bitmap->Width, height = bitmap->Height;
    std::string pixels;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const COLORREF c = KitGetPixelColor(bitmap, y, x);
            pixels += static_cast<char>(GetRValue(c));
            pixels += static_cast<char>(GetGValue(c));
            pixels += static_cast<char>(GetBValue(c));
        }
    }
    std::string out;
    struct Entry {
        unsigned tag, type, count, value;
    };
    const unsigned kEntries = 11;
    // With 11 entries the directory takes 2 + 132 + 4 = 138 bytes, so the bit depths sit at 146
    // and the pixels at 152. Adding an entry means raising kEntries, and tags must stay in
    // ascending order.
    const unsigned ifdSize = 2 + kEntries * 12 + 4;
    const unsigned bitsOffset = 8 + ifdSize;
    const unsigned pixelOffset = bitsOffset + 6;
    const Entry entries[kEntries] = {
        { 256, 3, 1, static_cast<unsigned>(width) },
        { 257, 3, 1, static_cast<unsigned>(height) },
        { 258, 3, 3, bitsOffset },
        { 259, 3, 1, 1 },
        { 262, 3, 1, 2 },
        { 273, 4, 1, pixelOffset },
        { 274, 3, 1, static_cast<unsigned>(orientation) },
        { 277, 3, 1, 3 },
        { 278, 3, 1, static_cast<unsigned>(height) },
        { 279, 4, 1, static_cast<unsigned>(pixels.size()) },
        { 284, 3, 1, 1 },
    };
    out += "II";
    AppendLe16(out, 42);
    AppendLe32(out, 8);
    AppendLe16(out, kEntries);
    for (const Entry& e : entries) {
        AppendLe16(out, e.tag);
        AppendLe16(out, e.type);
        AppendLe32(out, e.count);
        // A single SHORT sits in the first half of the 4-byte value field. The three bit depths
        // need 6 bytes, so that entry holds an offset instead.
        if (e.type == 3 && e.count == 1) {
            AppendLe16(out, e.value);
            AppendLe16(out, 0);
        } else {
            AppendLe32(out, e.value);
        }
    }
    AppendLe32(out, 0);
    AppendLe16(out, 8);
    AppendLe16(out, 8);
    AppendLe16(out, 8);
    out += pixels;
    WriteFileBytes(path, out);
}

bool NearColor(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance
        && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance
        && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

} // namespace glimmora::test
