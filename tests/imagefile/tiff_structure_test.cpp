// tests/imagefile/tiff_structure_test.cpp
//
// The TIFF structure reader on files made by ImageMagick and by code.
#include "imagefile/metadata/tiff_structure.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace glimmora::test;

// Copies the global memory block into a string and leaves the handle to the caller. A null handle
// gives an empty string, so callers check the return code before they read header fields. The
// length is whatever GlobalSize reports, and the dibSize comparison further down relies on that
// being the exact DIB size.
std::string Bytes(HGLOBAL dib)
{
    if (!dib)
        return "";
    const char* p = static_cast<const char*>(GlobalLock(dib));
    std::string s(p, GlobalSize(dib));
    GlobalUnlock(dib);
    return s;
}

struct Decoded {
    int rc;
    std::string bytes;
};

// Copies the DIB before freeing it, so no test has to own the handle. The handle starts as null: a
// load that sets nothing yields empty bytes and nothing is freed.
Decoded Load(const std::string& path, int page = 0, BOOL thumb = FALSE)
{
    HGLOBAL dib = nullptr;
    int rc = LoadTiffPage(path.c_str(), &dib, page, thumb, nullptr, nullptr);
    Decoded d { rc, Bytes(dib) };
    if (dib)
        GlobalFree(dib);
    return d;
}

// Reads four bytes of the BITMAPINFOHEADER at a byte offset: 4 is the width, 8 the height, 32 the
// number of palette entries used. At 14 the bit count fills only the low 16 bits and the
// compression field begins above it, hence the 0xFFFF masks in the tests. The string must hold at
// least at + 4 bytes, as nothing is checked here.
DWORD HeaderWord(const std::string& dib, int at)
{
    DWORD v = 0;
    std::memcpy(&v, dib.data() + at, 4);
    return v;
}

// Appends the output path as the last argument, where convert expects it. A failed run is recorded
// but the path is still returned, so the load that follows fails as well.
std::string Convert(const std::string& name, std::vector<std::string> args)
{
    std::string path = HomePath(name);
    args.push_back(path);
    EXPECT_TRUE(RunConvert(args)) << name;
    return path;
}

TEST(TiffStructure, LzwWithPredictorMatchesItsUncompressedTwin)
{
    std::string lzw = Convert("lzw.tif",
        { "-size", "23x17", "gradient:red-blue", "-compress", "lzw", "-define",
            "tiff:predictor=2" });
    // The twin is made from the LZW file rather than from a second gradient, so both files hold
    // the same pixels and any difference comes from the decoding.
    std::string plain = Convert("plain.tif", { lzw, "-compress", "none" });
    Decoded a = Load(lzw), b = Load(plain);
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(HeaderWord(a.bytes, 4), 23u);
    EXPECT_EQ(HeaderWord(a.bytes, 8), 17u);
    EXPECT_EQ(HeaderWord(a.bytes, 14) & 0xFFFF, 24u);
    // The top picture row is the last DIB row: red, in blue-green-red order.
    size_t row = (23 * 3 + 3) & ~3u;
    // A 23-pixel row takes 69 bytes, padded to 72. A 24-bit DIB has no palette, so the pixels
    // start at 40 and the last of the 17 rows starts at 40 + 72 * 16 = 1192.
    const BYTE* top = reinterpret_cast<const BYTE*>(a.bytes.data()) + 40 + row * 16;
    EXPECT_LT(top[0], 10);
    EXPECT_GT(top[2], 245);
}

TEST(TiffStructure, KindsMadeByImageMagick)
{
    // A zero in dibBits or paletteEntries means that the value is not checked, as for palette.tif,
    // whose depth is left open. The other rows fix how deeper kinds are reduced: 16-bit grey
    // becomes 8 bits with 256 entries, while CMYK, 16-bit RGB and RGBA become 24 bits.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        DWORD dibBits;
        DWORD paletteEntries;
    };
    const Case cases[] = {
        { "grey16.tif",
            { "-size", "9x4", "gradient:white-black", "-colorspace", "gray", "-depth", "16",
                "-compress", "lzw" },
            8, 256 },
        { "grey8.tif",
            { "-size", "9x4", "gradient:white-black", "-colorspace", "gray", "-depth", "8",
                "-compress", "none" },
            8, 256 },
        { "palette.tif",
            { "-size", "9x4", "gradient:red-blue", "-type", "palette", "-compress", "lzw" }, 0, 0 },
        { "cmyk.tif",
            { "-size", "9x4", "gradient:red-blue", "-colorspace", "cmyk", "-depth", "8",
                "-compress", "lzw" },
            24, 0 },
        { "bilevel.tif",
            { "-size", "9x4", "pattern:checkerboard", "-type", "bilevel", "-depth", "1",
                "-compress", "none" },
            1, 2 },
        { "rgb16.tif", { "-size", "9x4", "gradient:red-blue", "-depth", "16", "-compress", "none" },
            24, 0 },
        { "rgba.tif", { "-size", "9x4", "gradient:red-none", "-depth", "8", "-compress", "lzw" },
            24, 0 },
    };
    for (const Case& c : cases) {
        std::string path = Convert(c.name, c.args);
        Decoded d = Load(path);
        // Must stop the test on failure, because HeaderWord would otherwise read from an empty
        // string.
        ASSERT_EQ(d.rc, 0) << c.name;
        if (c.dibBits)
            EXPECT_EQ(HeaderWord(d.bytes, 14) & 0xFFFF, c.dibBits) << c.name;
        if (c.paletteEntries)
            EXPECT_EQ(HeaderWord(d.bytes, 32), c.paletteEntries) << c.name;
        TiffPageInfo info;
        EXPECT_GE(ReadTiffInfo(path.c_str(), &info, 0), 0) << c.name;
        EXPECT_EQ(info.width, 9u);
        EXPECT_EQ(info.height, 4u);
        EXPECT_EQ(info.pages, 1u);
        // The announced size must equal the block really allocated. For a 24-bit case, 9 pixels
        // take 27 bytes, padded to 28, so 28 * 4 + 40 = 152.
        EXPECT_EQ(info.dibSize, d.bytes.size()) << c.name;
    }
}

// Replaces all entries of the IFD, so text tags added earlier are lost and must be added again
// after each call. The image is uncompressed RGB in a single strip of w * h * 3 bytes at dataAt.
// The pixels are only returned; the caller has to place them at that offset. Reduced images are
// filled with 0x40 and main ones with 0x80, which lets a test tell which was decoded.
std::string SmallRgb(TiffBuilder& b, int ifd, DWORD w, DWORD h, DWORD subfile, DWORD dataAt)
{
    b.ifds[ifd].entries = { b.Long(254, { subfile }), b.Long(256, { w }), b.Long(257, { h }),
        b.Short(258, { 8, 8, 8 }), b.Short(259, { 1 }), b.Short(262, { 2 }),
        b.Long(273, { dataAt }), b.Short(277, { 3 }), b.Long(278, { h }),
        b.Long(279, { w * h * 3 }) };
    return std::string(w * h * 3, char(subfile ? 0x40 : 0x80));
}

TEST(TiffStructure, ReducedImageMakesOnePageWithThumbnail)
{
    TiffBuilder b(false);
    int second = b.AddIfd();
    // Chains the IFDs. The second has subfile type 1, a reduced-resolution image, so the reader
    // takes it as a thumbnail and not as a page.
    b.ifds[0].next = second;
    SmallRgb(b, 0, 4, 4, 0, 0);
    SmallRgb(b, second, 2, 2, 1, 0);
    DWORD at = DWORD(b.Build().size());
    std::string big = SmallRgb(b, 0, 4, 4, 0, at);
    std::string small = SmallRgb(b, second, 2, 2, 1, at + DWORD(big.size()));
    b.ifds[second].entries.push_back(b.Ascii(315, "ignored"));
    b.ifds[0].entries.push_back(b.Ascii(305, "Soft"));
    b.ifds[0].entries.push_back(b.Ascii(315, "Arty"));
    std::string tiff = b.Build();
    // The text tags moved the data: lay out again with the real offsets.
    at = DWORD(tiff.size());
    // Both calls reset their IFD's entries, which is why the three text tags follow once more. The
    // structure must keep the length just measured, or the offsets would miss the pixels. The big
    // strip is 4 * 4 * 3 = 48 bytes, so the small one begins at at + 48.
    SmallRgb(b, 0, 4, 4, 0, at);
    SmallRgb(b, second, 2, 2, 1, at + DWORD(big.size()));
    b.ifds[0].entries.push_back(b.Ascii(305, "Soft"));
    b.ifds[0].entries.push_back(b.Ascii(315, "Arty"));
    b.ifds[second].entries.push_back(b.Ascii(315, "ignored"));
    // The strips must follow in this order, since the second offset counts the length of the
    // first.
    tiff = b.Build() + big + small;
    std::string path = HomePath("pages.tif");
    WriteFileBytes(path, tiff);

    TiffPageInfo info;
    ASSERT_EQ(ReadTiffInfo(path.c_str(), &info, 0), 0);
    EXPECT_EQ(info.pages, 1u);
    EXPECT_EQ(info.thumbnail, 1u);
    EXPECT_EQ(info.width, 4u);
    Decoded thumb = Load(path, 0, TRUE);
    ASSERT_EQ(thumb.rc, 0);
    EXPECT_EQ(HeaderWord(thumb.bytes, 4), 2u);
    // 0x40 is the fill of the reduced image; 0x80 here would mean that the main image was decoded.
    EXPECT_EQ(BYTE(thumb.bytes[40]), 0x40);
    // The thumbnail's IFD cannot be reached as a second page.
    EXPECT_EQ(Load(path, 1).rc, -17);

    TiffTextTags tags;
    ASSERT_EQ(ReadTiffTextTags(path.c_str(), &tags, 0), 0);
    // Only the two texts of page 0 count; the Artist text of the second IFD is left out. Artist
    // comes first although Software was written first and has the lower tag number.
    ASSERT_EQ(tags.count, 2u);
    EXPECT_STREQ(tags.tags[0].name, "Artist");
    EXPECT_STREQ(tags.tags[0].value, "Arty");
    EXPECT_STREQ(tags.tags[1].name, "Software");
    EXPECT_EQ(FreeTiffTextTags(&tags), 0);
    TiffTextTags wrong;
    // A count set by hand, not by ReadTiffTextTags, is refused with -16.
    wrong.count = 3;
    EXPECT_EQ(FreeTiffTextTags(&wrong), -16);
}

// The braces build the string from two characters, so zero bytes are kept: 42 becomes 2A 00.
std::string TiffStructureLe16(WORD v)
{
    return std::string { char(v), char(v >> 8) };
}
std::string TiffStructureLe32(DWORD v)
{
    return TiffStructureLe16(WORD(v)) + TiffStructureLe16(WORD(v >> 16));
}
// One 12-byte IFD entry. The value is always written as 32 bits; for a SHORT this still works,
// because little-endian order puts its two bytes first in the field.
std::string TiffStructureEntry(WORD tag, WORD type, DWORD count, DWORD value)
{
    return TiffStructureLe16(tag) + TiffStructureLe16(type) + TiffStructureLe32(count)
        + TiffStructureLe32(value);
}

// A one-IFD RGB file whose entries are given; the pixel bytes follow at offset 200.
std::string OneIfd(const std::vector<std::string>& entries, DWORD next = 0)
{
    std::string s = "II" + TiffStructureLe16(42) + TiffStructureLe32(8)
        + TiffStructureLe16(WORD(entries.size()));
    for (const std::string& e : entries)
        s += e;
    s += TiffStructureLe32(next);
    // Pads up to the fixed pixel offset. Header, count, entries and next pointer take 14 + 12 * n
    // bytes, so at most 15 entries fit; a longer list would be cut here.
    s.resize(200, '\0');
    return s + std::string(48, '\x7F');
}

// Describes one 8-bit grey sample per pixel, with a strip of w * h bytes at 200. OneIfd supplies
// 48 pixel bytes, so w * h must stay within 48 for a readable file.
std::vector<std::string> Rgb(DWORD w, DWORD h)
{
    return { TiffStructureEntry(256, 4, 1, w), TiffStructureEntry(257, 4, 1, h),
        TiffStructureEntry(258, 3, 1, 8), TiffStructureEntry(262, 3, 1, 1),
        TiffStructureEntry(273, 4, 1, 200), TiffStructureEntry(279, 4, 1, w * h) };
}

TEST(TiffStructure, DamagedAndUnsupportedFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
        int rc;
    };
    // Takes the list by value and appends, so the added tag may stand out of ascending order, such
    // as 259 after 279.
    auto with = [](std::vector<std::string> e, const std::string& extra) {
        e.push_back(extra);
        return e;
    };
    // Several values are chosen to wrap in 32 bits. A strip at 200 with 0xFFFFFFF0 bytes would
    // seem to end at 184, inside the 248-byte file, and 0x10000 * 0x10000 would give 0. Garbage
    // LZW data and a broken chain behind a good IFD still load with 0.
    const Case cases[] = {
        { "byte-order mark AB", "AB" + TiffStructureLe16(42) + TiffStructureLe32(8), -8 },
        { "IFD0 offset 4", "II" + TiffStructureLe16(42) + TiffStructureLe32(4), -1 },
        { "IFD0 past the end", "II" + TiffStructureLe16(42) + TiffStructureLe32(0x7FFFFFF0), -1 },
        { "header cut", "II", -1 },
        { "planar 2", OneIfd(with(Rgb(4, 4), TiffStructureEntry(284, 3, 1, 2))), -256 },
        { "JPEG compression", OneIfd(with(Rgb(4, 4), TiffStructureEntry(259, 3, 1, 7))), -256 },
        { "no photometric",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(273, 4, 1, 200) }),
            -9 },
        { "zero width",
            OneIfd(with({ TiffStructureEntry(256, 4, 1, 0), TiffStructureEntry(257, 4, 1, 4),
                            TiffStructureEntry(262, 3, 1, 1) },
                TiffStructureEntry(273, 4, 1, 200))),
            -8 },
        { "rows per strip 0", OneIfd(with(Rgb(4, 4), TiffStructureEntry(278, 4, 1, 0))), -8 },
        { "strip past the end",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 1, 0x7FFFFFF0),
                TiffStructureEntry(279, 4, 1, 16) }),
            -1 },
        { "strip count overruns",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 1, 200),
                TiffStructureEntry(279, 4, 1, 0xFFFFFFF0) }),
            -1 },
        { "zero byte count",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 1, 200),
                TiffStructureEntry(279, 4, 1, 0) }),
            -8 },
        { "absurd size",
            OneIfd({ TiffStructureEntry(256, 4, 1, 0x10000), TiffStructureEntry(257, 4, 1, 0x10000),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 1, 200),
                TiffStructureEntry(279, 4, 1, 16) }),
            -2 },
        { "absurd strip offsets count",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 0x40000000, 200) }),
            -8 },
        { "palette without map",
            OneIfd(with({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                            TiffStructureEntry(262, 3, 1, 3), TiffStructureEntry(258, 3, 1, 8) },
                TiffStructureEntry(273, 4, 1, 200))),
            -9 },
        { "garbage LZW", OneIfd(with(Rgb(4, 4), TiffStructureEntry(259, 3, 1, 5))), 0 },
        { "chain loops to itself", OneIfd(Rgb(4, 4), 8), 0 },
        { "chain cut", OneIfd(Rgb(4, 4), 0x7FFFFF00), 0 },
        { "bits per sample count", OneIfd(with(Rgb(4, 4), TiffStructureEntry(277, 3, 1, 3))), -8 },
        // Found by the fuzzer: without bits per sample, the sample count sized a list of
        // 1.7 billion depths.
        { "samples per pixel as a huge LONG",
            OneIfd({ TiffStructureEntry(256, 4, 1, 4), TiffStructureEntry(257, 4, 1, 4),
                TiffStructureEntry(262, 3, 1, 1), TiffStructureEntry(273, 4, 1, 200),
                TiffStructureEntry(277, 4, 1, 0x64656553) }),
            -8 },
    };
    for (const Case& c : cases) {
        std::string path = HomePath("bad.tif");
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(Load(path).rc, c.rc) << c.what;
        TiffPageInfo info;
        // The results are not checked: for these files the information and text readers only have
        // to return.
        ReadTiffInfo(path.c_str(), &info, 0);
        TiffTextTags tags;
        ReadTiffTextTags(path.c_str(), &tags, 0);
        FreeTiffTextTags(&tags);
    }
    // A chain cut after a readable IFD is reported as 16 and still described.
    std::string cut = HomePath("cut.tif");
    WriteFileBytes(cut, OneIfd(Rgb(4, 4), 0x7FFFFF00));
    TiffPageInfo info;
    // The same bytes load with 0 in the table above; only the information reader reports the
    // broken chain.
    EXPECT_EQ(ReadTiffInfo(cut.c_str(), &info, 0), 16);
    EXPECT_EQ(info.width, 4u);
    HGLOBAL dib = nullptr;
    EXPECT_EQ(LoadTiffPage(HomePath("none.tif").c_str(), &dib, 0, FALSE, nullptr, nullptr), -7);
    EXPECT_EQ(LoadTiffPage("", &dib, 0, FALSE, nullptr, nullptr), -16);
    EXPECT_EQ(LoadTiffPage("x", nullptr, 0, FALSE, nullptr, nullptr), -16);
}

TEST(TiffStructure, ProgressCanStopTheDecode)
{
    std::string path
        = Convert("tall.tif", { "-size", "8x200", "gradient:red-blue", "-compress", "none" });
    int calls = 0;
    HGLOBAL dib = nullptr;
    // Returning 1 continues and 0 stops. The first call must come below 30 percent and the second
    // at 30 or more for the count to be exactly 2.
    auto stop = [](int percent, void* data) {
        ++*static_cast<int*>(data);
        return percent < 30 ? 1 : 0;
    };
    EXPECT_EQ(LoadTiffPage(path.c_str(), &dib, 0, FALSE, stop, &calls), 0);
    EXPECT_EQ(calls, 2);
    // A stopped decode still returns 0 and hands over a bitmap, which the caller must free.
    EXPECT_NE(dib, nullptr);
    GlobalFree(dib);
}

TEST(TiffStructure, DibSizes)
{
    DWORD image = 0, entries = 0;
    // The arguments are depth, palette entries, width and height. Nine 1-bit pixels need 2 bytes,
    // padded to 4, so two rows take 8; a palette count of 0 means the full 2 entries, another 8
    // bytes.
    EXPECT_EQ(DibSizeForDepth(1, 0, 9, 2, &image, &entries), 8u + 8 + 40);
    EXPECT_EQ(entries, 2u);
    // Three bytes pad to 4, and the 16 entries asked for take 64 bytes instead of the full 1024.
    EXPECT_EQ(DibSizeForDepth(8, 16, 3, 1, &image, &entries), 4u + 64 + 40);
    EXPECT_EQ(DibSizeForDepth(24, 0, 3, 2, &image, &entries), 24u + 40);
    // A depth of 32 is not supported, which a size of 0 reports.
    EXPECT_EQ(DibSizeForDepth(32, 0, 3, 2, &image, &entries), 0u);
}

} // namespace
