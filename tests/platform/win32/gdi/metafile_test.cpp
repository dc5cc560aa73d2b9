// tests/platform/win32/gdi/metafile_test.cpp
//
// Metafile playback: an enhanced metafile of known shapes (mapping, world transform, a
// filled path, a stretched bottom-up DIB, a clip undone by a restored state) and a placeable
// Windows metafile, each played onto a white bitmap and looked at pixel by pixel; damaged
// and endless metafiles end in failure without harm.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "tests/support/metafile_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

struct PlayCanvas {
    glimmora::gdi::MemoryBitmap bitmap;
    PlayCanvas(LONG w, LONG h)
    {
        EXPECT_TRUE(bitmap.Create(w, h));
        for (LONG i = 0; i < w * h; ++i)
            bitmap.Bits()[i] = 0xFFFFFF;
    }
    COLORREF At(int x, int y) const { return GetPixel(bitmap.Dc(), x, y); }
};

HENHMETAFILE Enhanced(const std::string& bytes)
{
    return SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
}

TEST(Metafile, EnhancedMetafileDrawsItsShapesWhereTheyBelong)
{
    PlayCanvas canvas(192, 96);
    PlayCanvas large(400, 200);
    const size_t objects = glimmora::gdi::LiveObjectCount();
    HENHMETAFILE emf = Enhanced(EnhancedMetafileBytes());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header {};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(header), &header), sizeof(header));
    EXPECT_EQ(header.rclFrame.right, 5080);
    EXPECT_EQ(header.nHandles, 3);

    const RECT frame { 0, 0, 192, 96 };
    ASSERT_TRUE(PlayEnhMetaFile(canvas.bitmap.Dc(), emf, &frame));
    struct Probe {
        const char* what;
        int x, y;
        COLORREF colour;
    };
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0),
                   blue = RGB(0, 0, 255), black = RGB(0, 0, 0);
    const Probe probes[] = {
        { "red rectangle, inside", 11, 11, red },
        { "red rectangle, far corner", 68, 48, red },
        { "left of the red rectangle", 8, 30, white },
        { "below the red rectangle", 40, 52, white },
        { "blue rectangle, moved by the world transform", 120, 30, blue },
        { "where the blue one was drawn", 20, 30, red },
        { "left of the moved one", 95, 30, white },
        { "path triangle", 100, 70, green },
        { "beside the triangle's tip", 90, 88, white },
        { "bitmap, top left", 155, 65, red },
        { "bitmap, top right", 165, 65, green },
        { "bitmap, bottom left", 155, 75, blue },
        { "bitmap, bottom right", 165, 75, black },
        { "beside the bitmap", 175, 70, white },
        { "inside the clip", 185, 50, black },
        { "above the clip", 185, 20, white },
        { "below the clip", 185, 80, white },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.what;

    // Onto a rectangle twice the size, elsewhere: the drawing follows it.
    const RECT twice { 8, 4, 392, 196 };
    ASSERT_TRUE(PlayEnhMetaFile(large.bitmap.Dc(), emf, &twice));
    EXPECT_EQ(large.At(8 + 240, 4 + 60), blue);
    EXPECT_EQ(large.At(8 + 200, 4 + 140), green);
    EXPECT_EQ(large.At(4, 30), white);

    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(glimmora::gdi::LiveObjectCount(), objects) << "playback left objects behind";
}

TEST(Metafile, PlaceableMetafileFillsTheRectangleItIsPlayedIn)
{
    const std::string bytes = WindowsMetafileBytes();
    HMETAFILE wmf
        = SetMetaFileBitsEx(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_NE(wmf, nullptr);
    RECT box {};
    UINT inch = 0;
    ASSERT_TRUE(glimmora::gdi::GetPlaceableMetaFileBox(wmf, &box, &inch));
    EXPECT_EQ(box.right, 2880);
    EXPECT_EQ(inch, 1440u);
    // 2880 x 1920 units onto 192 x 128 pixels: 15 units a pixel.
    PlayCanvas canvas(192, 128);
    const RECT whole { 0, 0, 192, 128 };
    ASSERT_TRUE(glimmora::gdi::PlayMetaFileInRect(canvas.bitmap.Dc(), wmf, &whole));
    EXPECT_EQ(canvas.At(50, 50), RGB(255, 0, 0)); // rectangle (13, 20)-(93, 100)
    EXPECT_EQ(canvas.At(150, 73), RGB(0, 0, 255)); // ellipse centred (147, 73)
    EXPECT_EQ(canvas.At(100, 10), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(118, 40), RGB(255, 255, 255)); // outside the ellipse's corner
    EXPECT_TRUE(DeleteMetaFile(wmf));
}

// Records beyond the first picture's: a blit that paints with the brush, a constant-alpha
// blend, an ellipse under a turning world transform (drawn as the polygon it becomes) and
// text in a font of the metafile's. One inch on a 96-dpi device, logical units are pixels.
TEST(Metafile, BlitsBlendsTurnedFiguresAndText)
{
    EmfWriter emf;
    emf.Record(39, { 1, 0, 0xFF0000, 0 }); // brush 1: solid blue
    emf.Record(37, { 1 });
    // BITBLT without a source: PATCOPY over (0, 0)-(32, 32).
    emf.Record(76, { 0, 0, 0, 0, 0, 0, 32, 32, 0x00F00021u, 0, 0, FloatBits(1), 0, 0, FloatBits(1),
                       0, 0, 0, 0, 0, 0, 0, 0 });
    // ALPHABLEND of a 1 x 1 black DIB over (40, 0)-(72, 32) at half strength.
    emf.Record(114, { 0, 0, 0, 0, 40, 0, 32, 32, 0x00800000u, 0, 0, FloatBits(1), 0, 0,
                        FloatBits(1), 0, 0, 0, 0, 108, 40, 148, 4, 1, 1, 40, 1, 1, 1 | (24u << 16),
                        0, 4, 0, 0, 0, 0, 0 });
    // An ellipse 20 wide and 40 tall, turned a quarter about its centre at (80, 60).
    emf.Record(35, { 0, FloatBits(1), FloatBits(-1), 0, FloatBits(80), FloatBits(60) });
    emf.Record(42, { uint32_t(-10), uint32_t(-20), 10, 20 });
    emf.Record(36, { 0, 0, 0, 0, 0, 0, 1 });
    // EXTCREATEFONTINDIRECTW 2: 20 pixels, "DejaVu Sans"; black text, no background.
    std::vector<uint32_t> font = { 2, uint32_t(-20), 0, 0, 0, 400, 0, 0 };
    const std::u16string face = u"DejaVu Sans";
    for (size_t k = 0; k < 32; k += 2)
        font.push_back(uint32_t(k < face.size() ? face[k] : 0)
            | uint32_t(k + 1 < face.size() ? face[k + 1] : 0) << 16);
    emf.Record(82, font);
    emf.Record(37, { 2 });
    emf.Record(18, { 1 }); // SETBKMODE TRANSPARENT
    emf.Record(84, { 0, 0, 0, 0, 1, 0, 0, 10, 60, 2, 76, 0, 0, 0, 0, 0, 0,
                       uint32_t(u'H') | uint32_t(u'i') << 16 });
    const std::string bytes = emf.Bytes(2540, 2540, 3);
    HENHMETAFILE h = Enhanced(bytes);
    ASSERT_NE(h, nullptr);
    PlayCanvas canvas(96, 96);
    const RECT frame { 0, 0, 96, 96 };
    ASSERT_TRUE(PlayEnhMetaFile(canvas.bitmap.Dc(), h, &frame));
    DeleteEnhMetaFile(h);
    EXPECT_EQ(canvas.At(10, 10), RGB(0, 0, 255)) << "blit with the brush";
    const COLORREF half = canvas.At(56, 16);
    EXPECT_NEAR(GetRValue(half), 128, 2) << "half-strength black on white";
    EXPECT_EQ(GetRValue(half), GetBValue(half));
    EXPECT_EQ(canvas.At(95, 60), RGB(0, 0, 255)) << "the turned ellipse's long side";
    EXPECT_EQ(canvas.At(80, 75), RGB(255, 255, 255)) << "beyond its short side";
    int ink = 0;
    for (int y = 55; y < 90; ++y)
        for (int x = 5; x < 40; ++x)
            ink += canvas.At(x, y) == RGB(0, 0, 0);
    EXPECT_GT(ink, 20) << "the text";
}

TEST(Metafile, DamagedAndEndlessMetafilesFailWithoutHarm)
{
    std::string emf = EnhancedMetafileBytes();
    // A record whose size runs past the end of the file.
    std::string cut = emf;
    cut[88 + 4] = char(0xF0);
    cut[88 + 5] = char(0xFF);
    // A hundred thousand fills of the whole picture stop at the bound on pixels drawn.
    EmfWriter endless;
    endless.Record(37, { 0x80000004u }); // BLACK_BRUSH
    for (int i = 0; i < 100000; ++i)
        endless.Record(43, { 0, 0, 192, 96 });
    const std::string many = endless.Bytes(5080, 2540, 1);
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        { "record past the end", cut, true },
        { "no header", emf.substr(88), false },
        { "header cut short", emf.substr(0, 60), false },
        { "endless fills", many, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HENHMETAFILE h = Enhanced(c.bytes);
        EXPECT_EQ(h != nullptr, c.opens);
        if (!h)
            continue;
        PlayCanvas canvas(192, 96);
        const RECT frame { 0, 0, 192, 96 };
        EXPECT_FALSE(PlayEnhMetaFile(canvas.bitmap.Dc(), h, &frame));
        DeleteEnhMetaFile(h);
    }
    // A Windows metafile whose header is not one.
    const std::string wrong(64, '\x07');
    EXPECT_EQ(SetMetaFileBitsEx(UINT(wrong.size()), reinterpret_cast<const BYTE*>(wrong.data())),
        nullptr);
}

} // namespace
