// tests/platform/imaging/kit_bitmap_test.cpp
//
// The bitmap record in memory: lifetime, DIB exchange, rows, palettes, depth changes,
// geometry and processing, checked pixel by pixel on small asymmetric pictures at every
// depth and in both stored row orders.
#include "tests/platform/imaging/kit_test_util.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <functional>

namespace glimmora::test {
namespace {

// Bits per pixel: 1, 4 and 8 are palette depths, 16, 24 and 32 hold the colour itself.
// DepthChangesUpwardKeepEveryColour compares two entries with <, so these must stay real bit
// counts.
const int kDepths[] = { 1, 4, 8, 16, 24, 32 };
const int kViews[] = { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT };

// Init describes the record and Allocate gives it memory, so the two report different faults: a
// bad depth fails in Init, while a width of 0 passes Init and fails in Allocate.
TEST(KitBitmap, InitRoundsDepthsAndAllocateChecksSizes)
{
    Bitmap b;
    const struct {
        int asked, got;
    } kCases[]
        = { { 1, 1 }, { 2, 4 }, { 3, 4 }, { 5, 8 }, { 8, 8 }, { 15, 16 }, { 24, 24 }, { 32, 32 } };
    for (const auto& c : kCases) {
        // One record is described again and again with nothing allocated in between, so no pixels
        // are lost when the next Init overwrites it.
        ASSERT_EQ(KitInitBitmap(b.get(), 3, 2, c.asked), KIT_SUCCESS);
        EXPECT_EQ(b->BitsPerPixel, c.got) << c.asked;
        // Rows are padded to four bytes: 3 pixels at 24 bits need 9 bytes and take 12.
        EXPECT_EQ(b->BytesPerLine % 4, 0);
    }
    EXPECT_EQ(KitInitBitmap(b.get(), 3, 2, 0), KIT_ERROR_BITS_PER_PIXEL);
    EXPECT_EQ(KitInitBitmap(b.get(), 3, 2, 33), KIT_ERROR_BITS_PER_PIXEL);
    ASSERT_EQ(KitInitBitmap(b.get(), 0, 2, 24), KIT_SUCCESS);
    EXPECT_EQ(KitAllocateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL), KIT_ERROR_INV_RANGE);
    // 200000 pixels at 4 bytes make a line of 800000 bytes, and 200000 lines make 160,000,000,000
    // bytes. That does not fit 32 bits, so the size has to be refused rather than wrapped to a
    // small one.
    ASSERT_EQ(KitInitBitmap(b.get(), 200000, 200000, 32), KIT_SUCCESS);
    EXPECT_EQ(KitAllocateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL), KIT_ERROR_INV_RANGE);
    ASSERT_EQ(KitInitBitmap(b.get(), 7, 3, 1), KIT_SUCCESS);
    ASSERT_EQ(KitAllocateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL), KIT_SUCCESS);
    // Seven pixels at 1 bit fit one byte, which the padding raises to 4.
    EXPECT_EQ(b->BytesPerLine, 4);
    // A record that already holds pixels refuses a second allocation, which would otherwise lose
    // the first block.
    EXPECT_EQ(KitAllocateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL), KIT_ERROR_INV_BITMAP);
}

TEST(KitBitmap, CopyIsIndependentAndMoveEmptiesTheSource)
{
    Bitmap a, b, c;
    MakePattern(a.get(), 5, 3, 24);
    ASSERT_EQ(KitCopyBitmap(b.get(), a.get()), KIT_SUCCESS);
    EXPECT_NE(a->Data, b->Data);
    EXPECT_EQ(MaxDifference(a.get(), b.get()), 0);
    // Writing to the copy and reading the source shows that the two do not share pixels, which
    // equal contents alone would not.
    KitPutPixelColor(b.get(), 0, 0, 0x123456);
    EXPECT_NE(KitGetPixelColor(a.get(), 0, 0), 0x123456u);
    // The target already holds a 2x2 picture at 8 bits, so this copy goes over a record in use,
    // where the one into b filled an empty record.
    MakePattern(c.get(), 2, 2, 8);
    ASSERT_EQ(KitCopyBitmapInto(c.get(), a.get()), KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(a.get(), c.get()), 0);
    // The target b still holds its earlier copy when c moves in. Afterwards c must be wholly
    // empty, or both records would free the same pixels.
    ASSERT_EQ(KitMoveBitmap(b.get(), c.get()), KIT_SUCCESS);
    EXPECT_FALSE(c->Allocated);
    EXPECT_EQ(c->Data, nullptr);
    EXPECT_EQ(MaxDifference(a.get(), b.get()), 0);
    // Freeing leaves the record empty, so the second call finds nothing to free. The empty b then
    // serves as an invalid source for the copy below.
    KitFreeBitmap(b.get());
    KitFreeBitmap(b.get());
    EXPECT_EQ(b->Data, nullptr);
    EXPECT_EQ(KitCopyBitmap(c.get(), b.get()), KIT_ERROR_INV_BITMAP);
}

TEST(KitBitmap, DibRoundTripAtEveryDepthAndRowOrder)
{
    for (int bits : kDepths)
        for (int view : kViews) {
            Bitmap a, b;
            // The pattern is stored red first, while a DIB keeps its 24-bit pixels blue first, so
            // the round trip has to reorder channels and still compare equal.
            MakePattern(a.get(), 7, 5, bits, KIT_ORDER_RGB, view);
            HGLOBAL dib = KitConvertToDIB(a.get());
            ASSERT_NE(dib, nullptr);
            auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            EXPECT_EQ(header->biSize, 40u);
            // A positive height means the DIB's rows run bottom-up. It is expected for both views,
            // so a top-left picture must have its rows turned on the way out.
            EXPECT_EQ(header->biHeight, 5);
            EXPECT_EQ(header->biBitCount, bits);
            GlobalUnlock(dib);
            // No GlobalFree follows: a change that succeeds takes the handle over, while the
            // refused one in the next test leaves it with the caller.
            ASSERT_EQ(KitChangeFromDIB(b.get(), dib), KIT_SUCCESS) << bits;
            EXPECT_EQ(MaxDifference(a.get(), b.get()), 0) << bits << " view " << view;
        }
}

TEST(KitBitmap, DibFromBadBytesIsRefusedAndLeftToTheCaller)
{
    Bitmap b;
    // A header with no pixels behind it: size 40, 5 x 5, one plane, 24 bits, all little-endian.
    // Its rows would take 16 bytes each, 80 in all, so a full DIB needs 120 bytes and these 40 are
    // too few.
    BYTE junk[40] = { 40, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 24, 0 };
    EXPECT_EQ(KitConvertFromDIB(b.get(), junk, sizeof(junk)), KIT_ERROR_FILE_READ);
    // The same bytes again as a global handle, the form KitChangeFromDIB takes. Movable memory has
    // to be locked to get an address to copy to.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(junk));
    std::memcpy(GlobalLock(h), junk, sizeof(junk));
    GlobalUnlock(h);
    EXPECT_EQ(KitChangeFromDIB(b.get(), h), KIT_ERROR_FILE_READ);
    EXPECT_EQ(GlobalSize(h), sizeof(junk)); // still the caller's
    GlobalFree(h);
}

TEST(KitBitmap, RowsAreInPictureOrderWhateverThePerspective)
{
    for (int view : kViews) {
        Bitmap b;
        MakePattern(b.get(), 4, 3, 24, KIT_ORDER_BGR, view);
        BYTE row[16] = {};
        // The row calls return the number of bytes handled: 4 pixels of 3 bytes give 12.
        ASSERT_EQ(KitGetBitmapRow(b.get(), row, 0, 12), 12);
        // Row 0 is the top of the picture in both views, so the same pattern colour is expected
        // whether that row is stored first or last.
        COLORREF c = PatternColor(24, 0, 0);
        EXPECT_EQ(row[0], GetBValue(c));
        EXPECT_EQ(row[2], GetRValue(c));
        const BYTE put[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        ASSERT_EQ(KitPutBitmapRow(b.get(), put, 2, sizeof(put)), 12);
        // The pixel calls take the row before the column. Row 2, column 1 covers the bytes 4, 5,
        // 6, read as blue, green, red, hence RGB(6, 5, 4).
        EXPECT_EQ(KitGetPixelColor(b.get(), 2, 1), RGB(6, 5, 4));
        // The column counts pixels and the last argument counts bytes: column 3 starts at byte 9
        // of the row, where the value 10 was put.
        EXPECT_EQ(KitGetBitmapRowCol(b.get(), row, 2, 3, 3), 3);
        EXPECT_EQ(row[0], 10);
        // With a height of 3 the last row is 2, so row 3 is the first one refused.
        EXPECT_EQ(KitGetBitmapRow(b.get(), row, 3, 12), KIT_ERROR_INV_PARAMETER);
    }
}

// Putting a pixel changes that pixel alone at every depth: the other bytes of its row stay
// as they were, even an index of a palette colour repeated in the palette and the fourth
// byte of 32-bit pixels; the pixel reads back as put (its nearest colour at low depths).
TEST(KitBitmap, PuttingAPixelChangesThatPixelAlone)
{
    for (int bits : { 1, 4, 8, 16, 24, 32 })
        for (int order : { KIT_ORDER_BGR, KIT_ORDER_RGB }) {
            SCOPED_TRACE(testing::Message() << bits << " bits, order " << order);
            Bitmap b;
            MakePattern(b.get(), 13, 3, bits, order);
            if (bits == 8) { // entry 9 repeats entry 3; pixels use both
                RGBQUAD pal[256];
                ASSERT_EQ(KitGetBitmapColors(b.get(), 0, 256, pal), KIT_SUCCESS);
                pal[9] = pal[3];
                ASSERT_EQ(KitPutBitmapColors(b.get(), 0, 256, pal), KIT_SUCCESS);
            }
            // Raw bytes are overwritten, row padding included, so that stray writes show. At 8
            // bits every fifth byte becomes 9 at an even offset and 3 at an odd one, which puts
            // both twin entries in use; at 1 and 4 bits every fifth byte changes, and from 16 bits
            // up all of them do.
            for (size_t i = 0; i < b->Size; ++i)
                if (bits >= 16 || i % 5 == 0)
                    b->Data[i] = BYTE(bits == 8 ? (i % 2 ? 3 : 9) : i * 29 + 7);
            // Taken after the overwriting and before the put, so any byte that differs later was
            // changed by the put.
            const std::vector<BYTE> before(b->Data, b->Data + b->Size);
            // The complement of a neighbour's colour on the same row: every bit differs from that
            // pixel's.
            const COLORREF want = KitGetPixelColor(b.get(), 1, 4) ^ 0xFFFFFF;
            ASSERT_EQ(KitPutPixelColor(b.get(), 1, 6, want), KIT_SUCCESS);
            // At 16 bits a channel keeps its top five bits, and reading repeats the upper three of
            // them in the low end: 0xCD is stored as 0xC8 and reads back as 0xC8 | 0x06 = 0xCE.
            // Below 16 bits the nearest palette colour is used, so no exact value is expected.
            if (bits >= 16)
                EXPECT_EQ(KitGetPixelColor(b.get(), 1, 6),
                    bits == 16 ? (want & 0xF8F8F8) | ((want & 0xE0E0E0) >> 5) : want);
            // The bytes that hold column 6, with last one past the end: byte 0 at 1 bit, byte 3 at
            // 4 bits, bytes 18 to 20 at 24 bits. The added 7 rounds a part byte up.
            const size_t first = size_t(6) * size_t(bits) / 8,
                         last = (size_t(7) * size_t(bits) + 7) / 8;
            for (size_t i = 0; i < b->Size; ++i) {
                // The offset is split into stored line and place in the line, so the padding at
                // the end of each line is compared too.
                const size_t line = i / size_t(b->BytesPerLine), at = i % size_t(b->BytesPerLine);
                if (line == 1 && at >= first && at < last)
                    continue;
                ASSERT_EQ(b->Data[i], before[i]) << "byte " << i;
            }
        }
}

TEST(KitBitmap, PalettesAreBoundedByTheDepth)
{
    Bitmap b;
    MakePattern(b.get(), 4, 4, 4);
    RGBQUAD pal[256];
    EXPECT_EQ(KitGetBitmapColors(b.get(), 0, 16, pal), KIT_SUCCESS);
    // Four bits give 16 entries, and the check is on start plus count: 0 + 17 and 10 + 7 both
    // reach 17 and are refused, while 15 + 1 below just fits.
    EXPECT_EQ(KitGetBitmapColors(b.get(), 0, 17, pal), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitGetBitmapColors(b.get(), 10, 7, pal), KIT_ERROR_INV_PARAMETER);
    // RGBQUAD lists blue, green, red, so the third value is the red read back from entry 15.
    pal[0] = RGBQUAD { 1, 2, 3, 0 };
    EXPECT_EQ(KitPutBitmapColors(b.get(), 15, 1, pal), KIT_SUCCESS);
    EXPECT_EQ(b->Palette[15].rgbRed, 3);
    Bitmap t;
    MakePattern(t.get(), 2, 2, 24);
    // A 24-bit picture has no palette, so even one entry is too many.
    EXPECT_EQ(KitGetBitmapColors(t.get(), 0, 1, pal), KIT_ERROR_INV_PARAMETER);
}

// Where each operation takes the pixel at output (x, y) from, in a w x h source.
struct Geometry {
    const char* name;
    // Works on the bitmap in place and returns the kit's result code.
    std::function<int(KitBitmap*)> run;
    // True for quarter turns, where the result is h wide and w high.
    bool swapsSides;
    // Returns the source column, then the source row. The w and h passed in are the source's
    // sides, not those of the result.
    std::function<std::pair<LONG, LONG>(LONG x, LONG y, LONG w, LONG h)> from;
};

// Each operation is checked backwards: for every pixel of the result, from names the source pixel
// it must equal. Walking the result this way leaves no output pixel unchecked.
TEST(KitBitmap, GeometryMovesEveryPixelWhereItBelongs)
{
    const Geometry kOps[] = {
        { "flip", KitFlipBitmap, false,
            [](LONG x, LONG y, LONG, LONG h) {
                return std::pair { x, h - 1 - y };
            } },
        { "mirror", KitReverseBitmap, false,
            [](LONG x, LONG y, LONG w, LONG) {
                return std::pair { w - 1 - x, y };
            } },
        { "rotate 90", [](KitBitmap* b) { return KitRotateBitmap(b, 9000, KIT_ROTATE_RESIZE, 0); },
            true,
            [](LONG x, LONG y, LONG, LONG h) {
                // Angles are in hundredths of a degree and positive ones turn clockwise: with h =
                // 3, output (0, 0) comes from source (0, 2), so the bottom-left corner goes to the
                // top left.
                return std::pair { y, h - 1 - x };
            } },
        { "rotate 180",
            [](KitBitmap* b) { return KitRotateBitmap(b, 18000, KIT_ROTATE_RESIZE, 0); }, false,
            [](LONG x, LONG y, LONG w, LONG h) {
                return std::pair { w - 1 - x, h - 1 - y };
            } },
        { "rotate 270",
            [](KitBitmap* b) { return KitRotateBitmap(b, 27000, KIT_ROTATE_RESIZE, 0); }, true,
            [](LONG x, LONG y, LONG w, LONG) {
                // With w = 11, output (0, 0) comes from source (10, 0): the top-right corner goes
                // to the top left. The turn by -90 below must give the same mapping.
                return std::pair { w - 1 - y, x };
            } },
        { "rotate -90",
            [](KitBitmap* b) { return KitRotateBitmap(b, -9000, KIT_ROTATE_RESIZE, 0); }, true,
            [](LONG x, LONG y, LONG w, LONG) {
                return std::pair { w - 1 - y, x };
            } },
    };
    // Unequal sides expose a result whose width and height were not exchanged. Eleven pixels also
    // end inside a byte at 1 and 4 bits, where a mirror or turn cannot simply move whole bytes.
    const LONG w = 11, h = 3;
    for (const auto& op : kOps)
        for (int bits : kDepths)
            for (int view : kViews) {
                Bitmap src, b;
                MakePattern(src.get(), w, h, bits, KIT_ORDER_BGR, view);
                // The operations overwrite their bitmap, so an untouched source is kept to compare
                // with.
                ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
                ASSERT_EQ(op.run(b.get()), KIT_SUCCESS) << op.name;
                ASSERT_EQ(b->Width, op.swapsSides ? h : w) << op.name;
                ASSERT_EQ(b->Height, op.swapsSides ? w : h) << op.name;
                for (LONG y = 0; y < b->Height; ++y)
                    for (LONG x = 0; x < b->Width; ++x) {
                        auto [sx, sy] = op.from(x, y, w, h);
                        // The pixel calls take the row first, so y comes before x and sy before
                        // sx, the reverse of the order from returns.
                        ASSERT_EQ(
                            KitGetPixelColor(b.get(), y, x), KitGetPixelColor(src.get(), sy, sx))
                            << op.name << " bits " << bits << " view " << view << " at " << x << ","
                            << y;
                    }
            }
}

TEST(KitBitmap, RotationKeepsTheCanvasWithoutResize)
{
    Bitmap b;
    MakePattern(b.get(), 6, 2, 24);
    // Turned by 90 degrees the picture is 2 wide and 6 high, which cannot cover a canvas 6 wide.
    // The corner is left to the fill colour.
    ASSERT_EQ(KitRotateBitmap(b.get(), 9000, 0, RGB(1, 2, 3)), KIT_SUCCESS);
    EXPECT_EQ(b->Width, 6);
    EXPECT_EQ(b->Height, 2);
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(1, 2, 3));
}

// Turns by angles that are not right angles: the canvas that holds the turned picture (or
// the old one), the fill where no picture is, the inside of a plain picture unchanged, and
// a turn there and back close to the original in the middle, at every depth.
TEST(KitBitmap, RotationByAnyAngle)
{
    struct Case {
        // In hundredths of a degree, so 4500 is 45 degrees.
        long angle;
        // KIT_ROTATE_RESIZE grows the canvas to hold the turned picture; 0 keeps the old 6 x 2.
        DWORD flags;
        LONG width, height;
    };
    // Sides are rounded up so that no edge is cut: 6.2 becomes 7 and 4.7 becomes 5. The case with
    // 36000 * 3 adds three full turns to 30 degrees and must give the same canvas as 30 alone.
    const Case cases[] = {
        { 4500, KIT_ROTATE_RESIZE, 6, 6 }, // (6 + 2) / sqrt 2 = 5.66
        { -4500, KIT_ROTATE_RESIZE, 6, 6 },
        { 3000, KIT_ROTATE_RESIZE, 7, 5 }, // 6 cos 30 + 2 sin 30 = 6.2; 6 sin 30 + 2 cos 30 = 4.7
        { 3000 + 36000 * 3, KIT_ROTATE_RESIZE, 7, 5 },
        { 13500, 0, 6, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Bitmap b;
        MakePattern(b.get(), 6, 2, 24);
        ASSERT_EQ(KitRotateBitmap(b.get(), int(c.angle), c.flags, RGB(1, 2, 3)), KIT_SUCCESS);
        EXPECT_EQ(b->Width, c.width);
        EXPECT_EQ(b->Height, c.height);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(1, 2, 3));
    }
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        Bitmap plain;
        ASSERT_EQ(KitCreateBitmap(plain.get(), KIT_MEMORY_CONVENTIONAL, 40, 30, bits, KIT_ORDER_RGB,
                      nullptr, KIT_VIEW_BOTTOM_LEFT),
            KIT_SUCCESS);
        ASSERT_EQ(KitFillBitmap(plain.get(), RGB(255, 255, 255)), KIT_SUCCESS);
        // The fill is black and the picture white, so the two checks below tell them apart at
        // every depth: the centre must stay pure white although it is mixed from neighbours, and
        // the corner must be fill.
        ASSERT_EQ(KitRotateBitmap(plain.get(), 1700, KIT_ROTATE_RESIZE, 0), KIT_SUCCESS);
        EXPECT_EQ(plain->BitsPerPixel, bits);
        EXPECT_EQ(
            KitGetPixelColor(plain.get(), plain->Height / 2, plain->Width / 2), RGB(255, 255, 255));
        EXPECT_EQ(KitGetPixelColor(plain.get(), 0, 0), RGB(0, 0, 0));
    }
    // There and back: the middle of a smooth picture comes back within a few levels.
    Bitmap smooth, turned;
    ASSERT_EQ(KitCreateBitmap(smooth.get(), KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // An even ramp, whose largest values 39 * 6 = 234 and 29 * 8 = 232 still fit a byte. A shift
    // by a whole pixel would change red by 6 or green by 8, more than the 3 levels allowed below.
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 40; ++x)
            KitPutPixelColor(smooth.get(), y, x, RGB(x * 6, y * 8, 100));
    ASSERT_EQ(KitCopyBitmap(turned.get(), smooth.get()), KIT_SUCCESS);
    // Without the resize flag both turns keep the 40 x 30 canvas, so a pixel can be compared at
    // its old coordinates.
    ASSERT_EQ(KitRotateBitmap(turned.get(), 700, 0, 0), KIT_SUCCESS);
    ASSERT_EQ(KitRotateBitmap(turned.get(), -700, 0, 0), KIT_SUCCESS);
    // The borders are left out because the first turn pushes the corners off the canvas and the
    // second brings fill back in their place.
    for (LONG y = 10; y < 20; ++y)
        for (LONG x = 12; x < 28; ++x) {
            const COLORREF a = KitGetPixelColor(smooth.get(), y, x);
            const COLORREF b = KitGetPixelColor(turned.get(), y, x);
            EXPECT_NEAR(GetRValue(a), GetRValue(b), 3) << x << "," << y;
            EXPECT_NEAR(GetGValue(a), GetGValue(b), 3) << x << "," << y;
        }
}

TEST(KitBitmap, DepthChangesUpwardKeepEveryColour)
{
    for (int from : kDepths)
        for (int to : kDepths) {
            // Equal depths are run as well, except 32 to 32, so 32 is a target here and not a
            // source.
            if (to < from || (from == 32 && to == 32))
                continue;
            if ((from == 16 && to < 16) || (from <= 8 && to == 16))
                continue; // 16 bits hold 5-bit steps only
            Bitmap a, b;
            MakePattern(a.get(), 9, 4, from, KIT_ORDER_RGB, KIT_VIEW_BOTTOM_LEFT);
            ASSERT_EQ(KitColorResBitmap(a.get(), b.get(), to, 0, nullptr, 0), KIT_SUCCESS);
            EXPECT_EQ(b->BitsPerPixel, to);
            EXPECT_EQ(MaxDifference(a.get(), b.get()), 0) << from << " -> " << to;
        }
}

TEST(KitBitmap, DepthChangesDownwardFindThePalette)
{
    // A 24-bit picture of at most 16 colours fits 4 and 8 bits exactly, with or without dither.
    for (DWORD dither : { KIT_CRF_NO_DITHERING, KIT_CRF_FLOYD_STEIN_DITHERING })
        for (int to : { 4, 8 }) {
            Bitmap a, b;
            MakePattern(a.get(), 13, 7, 4);
            // The same record is source and target, so the call has to finish reading the 4-bit
            // pixels before it replaces them.
            ASSERT_EQ(KitColorResBitmap(a.get(), a.get(), 24, 0, nullptr, 0), KIT_SUCCESS);
            ASSERT_EQ(KitColorResBitmap(
                          a.get(), b.get(), to, KIT_CRF_OPTIMIZED_PALETTE | dither, nullptr, 0),
                KIT_SUCCESS);
            // With every colour in the palette there is no error for the dither to spread, so both
            // settings must be exact.
            EXPECT_EQ(MaxDifference(a.get(), b.get()), 0) << to;
        }
    // Many colours into 8 bits: close, not exact.
    Bitmap smooth, eight;
    // 64 x 64 gives 4096 pixels for at most 256 palette entries, so the check is on the mean
    // difference and not on the largest.
    MakeSmooth(smooth.get(), 64, 64);
    ASSERT_EQ(
        KitColorResBitmap(smooth.get(), eight.get(), 8, KIT_CRF_OPTIMIZED_PALETTE, nullptr, 0),
        KIT_SUCCESS);
    EXPECT_LT(MeanDifference(smooth.get(), eight.get()), 8.0);
    // A user palette of two colours.
    RGBQUAD two[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
    Bitmap mono;
    ASSERT_EQ(KitColorResBitmap(smooth.get(), mono.get(), 1,
                  KIT_CRF_USER_PALETTE | KIT_CRF_FLOYD_STEIN_DITHERING, two, 2),
        KIT_SUCCESS);
    EXPECT_EQ(mono->BitsPerPixel, 1);
    // One bit holds two entries, so a count of 3 must be refused before the palette is read: the
    // array has no third entry.
    EXPECT_EQ(KitColorResBitmap(smooth.get(), mono.get(), 1, KIT_CRF_USER_PALETTE, two, 3),
        KIT_ERROR_INV_PARAMETER);
}

TEST(KitBitmap, GreyConversionUsesLuminance)
{
    Bitmap b;
    MakePattern(b.get(), 5, 3, 24);
    // Read before the conversion, which works in place and drops the colour.
    const COLORREF c = KitGetPixelColor(b.get(), 1, 2);
    ASSERT_EQ(KitGrayscaleBitmap(b.get()), KIT_SUCCESS);
    EXPECT_EQ(b->BitsPerPixel, 8);
    // The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their sum and 128
    // rounds to nearest. White stays white: (255 * 256 + 128) >> 8 = 255.
    const int expected = (GetRValue(c) * 77 + GetGValue(c) * 150 + GetBValue(c) * 29 + 128) >> 8;
    EXPECT_EQ(GetRValue(KitGetPixelColor(b.get(), 1, 2)), expected);
}

TEST(KitBitmap, ResizeNearestAndResampled)
{
    Bitmap a;
    MakePattern(a.get(), 4, 2, 24);
    Bitmap big;
    ASSERT_EQ(KitCopyBitmap(big.get(), a.get()), KIT_SUCCESS);
    ASSERT_EQ(KitSizeBitmap(big.get(), 8, 4, KIT_SIZE_NORMAL), KIT_SUCCESS);
    // Doubling by the nearest pixel repeats each one: columns 4 and 5 both come from column 2.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 8; ++x)
            EXPECT_EQ(KitGetPixelColor(big.get(), y, x), KitGetPixelColor(a.get(), y / 2, x / 2));
    // Halving averages each 2x2 block.
    Bitmap half;
    // The doubled picture consists of 2x2 blocks of one colour, so their averages are exact and
    // the original must come back without any rounding difference.
    ASSERT_EQ(KitCopyBitmap(half.get(), big.get()), KIT_SUCCESS);
    ASSERT_EQ(KitResampleBitmap(half.get(), 4, 2), KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(half.get(), a.get()), 0);
    // A flat picture stays flat at any size, in colour and in 8-bit grey.
    for (int bits : { 8, 24, 32 }) {
        Bitmap flat;
        ASSERT_EQ(KitCreateBitmap(
                      flat.get(), 1, 37, 23, bits, KIT_ORDER_BGR, nullptr, KIT_VIEW_BOTTOM_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(flat.get(), bits == 8 ? RGB(90, 90, 90) : RGB(200, 100, 50));
        // Narrower and taller at once, by ratios that are not whole numbers, 37 to 11 and 23 to
        // 50. Weights that did not add up to one would shift the flat colour.
        ASSERT_EQ(KitResampleBitmap(flat.get(), 11, 50), KIT_SUCCESS);
        for (LONG y = 0; y < 50; y += 7)
            for (LONG x = 0; x < 11; x += 3)
                EXPECT_EQ(KitGetPixelColor(flat.get(), y, x),
                    bits == 8 ? RGB(90, 90, 90) : RGB(200, 100, 50))
                    << bits;
    }
    // Indexed and 16-bit pictures resize too, keeping their depth.
    for (int bits : { 1, 4, 16 }) {
        Bitmap p;
        MakePattern(p.get(), 10, 6, bits);
        ASSERT_EQ(KitSizeBitmap(p.get(), 5, 3, KIT_SIZE_RESAMPLE), KIT_SUCCESS);
        EXPECT_EQ(p->BitsPerPixel, bits);
        EXPECT_EQ(p->Width, 5);
    }
    EXPECT_EQ(KitSizeBitmap(a.get(), 0, 3, 0), KIT_ERROR_INV_RANGE);
}

TEST(KitBitmap, TrimAndCombineClip)
{
    Bitmap a;
    MakePattern(a.get(), 9, 5, 4);
    Bitmap t;
    ASSERT_EQ(KitCopyBitmap(t.get(), a.get()), KIT_SUCCESS);
    // Left 3, top 1, width 5, height 3: columns 3 to 7 and rows 1 to 3 of the source. At 4 bits
    // column 3 starts in the middle of a byte, so the pixels have to be shifted and not just
    // copied.
    ASSERT_EQ(KitTrimBitmap(t.get(), 3, 1, 5, 3), KIT_SUCCESS);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(KitGetPixelColor(t.get(), y, x), KitGetPixelColor(a.get(), y + 1, x + 3));
    // The trimmed picture is now 5 wide, and 3 + 5 = 8 runs past it.
    EXPECT_EQ(KitTrimBitmap(t.get(), 3, 0, 5, 3), KIT_ERROR_INV_RANGE);

    Bitmap canvas;
    ASSERT_EQ(
        KitCreateBitmap(canvas.get(), 1, 6, 4, 24, KIT_ORDER_RGB, nullptr, KIT_VIEW_BOTTOM_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(canvas.get(), RGB(9, 9, 9));
    // Half outside on the left and bottom: only the overlap is written, from 4 bits to 24.
    ASSERT_EQ(
        KitCombineBitmap(canvas.get(), -2, 2, 9, 5, a.get(), 0, 0, KIT_CB_OP_COPY), KIT_SUCCESS);
    // Row 0 lies above the pasted area, which starts at row 2, so it keeps the fill.
    EXPECT_EQ(KitGetPixelColor(canvas.get(), 0, 0), RGB(9, 9, 9));
    // A start at column -2 drops the first two source columns: canvas column 0 takes source column
    // 2 and column 5 takes column 7. Rows 2 and 3 take source rows 0 and 1.
    EXPECT_EQ(KitGetPixelColor(canvas.get(), 2, 0), KitGetPixelColor(a.get(), 0, 2));
    EXPECT_EQ(KitGetPixelColor(canvas.get(), 3, 5), KitGetPixelColor(a.get(), 1, 7));
    EXPECT_EQ(KitCombineBitmap(canvas.get(), 0, 0, 1, 1, a.get(), 0, 0, 0x9999),
        KIT_ERROR_FEATURE_NOT_SUPPORTED);
}

// A picture large enough to be counted in bands on several threads: each channel's counts are
// the counts of its pixels one by one, and the same on one thread.
TEST(KitBitmap, HistogramCountedInBandsAddsUpEveryRow)
{
    Bitmap b;
    ASSERT_EQ(
        KitCreateBitmap(b.get(), 1, 611, 457, 24, KIT_ORDER_RGB, nullptr, KIT_VIEW_BOTTOM_LEFT),
        KIT_SUCCESS);
    // A row is 611 * 3 = 1833 bytes, padded to 1836. The padding is filled too, so counting it as
    // pixels would spoil the totals, and the i / 977 term keeps the pattern from repeating evenly.
    for (size_t i = 0; i < b->Size; ++i)
        b->Data[i] = BYTE((i * 13 + i / 977) & 0xFF);
    for (int channel :
        { KIT_CHANNEL_MASTER, KIT_CHANNEL_RED, KIT_CHANNEL_GREEN, KIT_CHANNEL_BLUE }) {
        SCOPED_TRACE(channel);
        DWORD expected[256] = {};
        for (LONG y = 0; y < b->Height; ++y)
            for (LONG x = 0; x < b->Width; ++x) {
                const COLORREF c = KitGetPixelColor(b.get(), y, x);
                const unsigned r = GetRValue(c), g = GetGValue(c), bl = GetBValue(c);
                // The master channel counts luminance, with the same weights and rounding as the
                // grey conversion above.
                ++expected[channel == KIT_CHANNEL_RED  ? r
                        : channel == KIT_CHANNEL_GREEN ? g
                        : channel == KIT_CHANNEL_BLUE
                        ? bl
                        : (r * 77u + g * 150u + bl * 29u + 128u) >> 8];
            }
        for (int threads : { 4, 1 }) {
            // The call returns the previous setting. It is put back before the assertion, since a
            // failed ASSERT leaves the test at once and would pass the changed thread count on to
            // later tests.
            const int before = KitSetProcessingThreads(threads);
            DWORD counts[256];
            const int rc = KitGetBitmapHistogram(b.get(), counts, channel);
            KitSetProcessingThreads(before);
            ASSERT_EQ(rc, KIT_SUCCESS);
            EXPECT_TRUE(std::equal(counts, counts + 256, expected)) << threads << " threads";
        }
    }
}

TEST(KitBitmap, HistogramInvertColourCountAndFill)
{
    Bitmap b;
    ASSERT_EQ(KitCreateBitmap(b.get(), 1, 4, 4, 8, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    ASSERT_EQ(KitFillBitmap(b.get(), RGB(0, 0, 0)), KIT_SUCCESS);
    KitPutPixelColor(b.get(), 1, 1, RGB(255, 255, 255));
    DWORD counts[256];
    ASSERT_EQ(KitGetBitmapHistogram(b.get(), counts, KIT_CHANNEL_MASTER), KIT_SUCCESS);
    // Sixteen pixels, one of them white, leave 15 black. After the inversion below those 15 are
    // counted at 255.
    EXPECT_EQ(counts[0], 15u);
    EXPECT_EQ(counts[255], 1u);
    UINT used = 0;
    ASSERT_EQ(KitGetColorCount(b.get(), &used), KIT_SUCCESS);
    EXPECT_EQ(used, 2u);
    ASSERT_EQ(KitInvertBitmap(b.get()), KIT_SUCCESS);
    ASSERT_EQ(KitGetBitmapHistogram(b.get(), counts, KIT_CHANNEL_RED), KIT_SUCCESS);
    EXPECT_EQ(counts[255], 15u);
    EXPECT_EQ(KitGetBitmapHistogram(b.get(), counts, 7), KIT_ERROR_INV_PARAMETER);
    for (int bits : kDepths) {
        Bitmap p, q;
        MakePattern(p.get(), 5, 3, bits);
        ASSERT_EQ(KitCopyBitmap(q.get(), p.get()), KIT_SUCCESS);
        ASSERT_EQ(KitInvertBitmap(q.get()), KIT_SUCCESS);
        COLORREF a = KitGetPixelColor(p.get(), 2, 4), c = KitGetPixelColor(q.get(), 2, 4);
        // A channel and its inverse add up to 255, at 16 bits too: five-bit 25 reads as 206, its
        // inverse 6 as 49.
        EXPECT_EQ(GetRValue(a) + GetRValue(c), 255) << bits;
        // Inverting twice must restore the whole picture, which covers the pixels and channels the
        // single check above does not look at.
        ASSERT_EQ(KitInvertBitmap(q.get()), KIT_SUCCESS);
        EXPECT_EQ(MaxDifference(p.get(), q.get()), 0) << bits;
    }
}

TEST(KitBitmap, ViewPerspectiveChangeKeepsThePicture)
{
    // The picture starts bottom-left, so one pass changes the stored row order and the other asks
    // for the view it already has. The picture must read the same after both.
    for (int to : kViews) {
        Bitmap a, b;
        MakePattern(a.get(), 5, 4, 8, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT);
        ASSERT_EQ(KitCopyBitmap(b.get(), a.get()), KIT_SUCCESS);
        ASSERT_EQ(KitChangeViewPerspective(b.get(), to), KIT_SUCCESS);
        EXPECT_EQ(b->ViewPerspective, to);
        EXPECT_EQ(MaxDifference(a.get(), b.get()), 0) << to;
    }
    Bitmap c;
    MakePattern(c.get(), 2, 2, 8);
    EXPECT_EQ(KitChangeViewPerspective(c.get(), 4), KIT_ERROR_INV_PARAMETER);
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

TEST(KitBitmapList, ItemsMoveInAndAreFreedWithTheList)
{
    HKITBITMAPLIST list = nullptr;
    ASSERT_EQ(KitCreateBitmapList(&list), KIT_SUCCESS);
    for (LONG w : { 3, 5, 7 }) {
        KitBitmap frame {};
        // A plain record does not free itself. The insert below takes its pixels and empties it,
        // so nothing is left to free at the end of each pass.
        MakePattern(&frame, w, 2, 8);
        frame.Delay = DWORD(w * 10);
        // Position -1 appends and 0 inserts at the front, so the widths 3, 5, 7 end up in the
        // order 7, 3, 5.
        ASSERT_EQ(KitInsertBitmapListItem(list, w == 7 ? 0 : -1, &frame), KIT_SUCCESS);
        EXPECT_EQ(frame.Data, nullptr);
    }
    int count = 0;
    ASSERT_EQ(KitGetBitmapListCount(list, &count), KIT_SUCCESS);
    EXPECT_EQ(count, 3);
    // The items are read in place and stay the list's own, so they are not freed here. An index
    // past the end gives null.
    EXPECT_EQ(KitGetBitmapListItem(list, 0)->Width, 7);
    EXPECT_EQ(KitGetBitmapListItem(list, 2)->Delay, 50u);
    EXPECT_EQ(KitGetBitmapListItem(list, 3), nullptr);
    KitBitmap empty {};
    EXPECT_EQ(KitInsertBitmapListItem(list, -1, &empty), KIT_ERROR_INV_BITMAP);
    // The arguments are a start and a count: 1 + 3 goes past the three items and is refused. The
    // next call removes the first two, widths 7 and 3, and leaves 5 at the front.
    EXPECT_EQ(KitDeleteBitmapListItems(list, 1, 3), KIT_ERROR_INV_PARAMETER);
    ASSERT_EQ(KitDeleteBitmapListItems(list, 0, 2), KIT_SUCCESS);
    EXPECT_EQ(KitGetBitmapListItem(list, 0)->Width, 5);
    KitDestroyBitmapList(list);
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

TEST(KitOperations, DeclaredParametersAreCheckedBeforeRunning)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GT(count, 5u);
    for (size_t i = 0; i < count; ++i) {
        // Every operation runs with its defaults on a picture big enough for them.
        Bitmap b;
        // A new picture for each operation, so that one does not run on what the last one left.
        MakePattern(b.get(), 120, 110, 24);
        // A null list with a count of 0 asks for the declared defaults, which is why each default
        // must lie within its own limits.
        EXPECT_EQ(KitRunOperation(all[i].Name, b.get(), nullptr, 0), KIT_SUCCESS) << all[i].Name;
        for (int p = 0; p < all[i].ParameterCount; ++p) {
            const KitParameter& param = all[i].Parameters[p];
            EXPECT_LE(param.Minimum, param.Default) << all[i].Name << " " << param.Name;
            EXPECT_LE(param.Default, param.Maximum) << all[i].Name << " " << param.Name;
        }
    }
    Bitmap b;
    MakePattern(b.get(), 6, 4, 24);
    // Values go in the order the operation declares them, with the width first.
    const long size[] = { 3, 2, 0 };
    ASSERT_EQ(KitRunOperation("resize", b.get(), size, 3), KIT_SUCCESS);
    EXPECT_EQ(b->Width, 3);
    // The width here is 0. KitSizeBitmap itself answers a zero width with KIT_ERROR_INV_RANGE, so
    // KIT_ERROR_INV_PARAMETER shows that the declared limits stopped the call first.
    const long tooWide[] = { 0, 2, 0 };
    EXPECT_EQ(KitRunOperation("resize", b.get(), tooWide, 3), KIT_ERROR_INV_PARAMETER);
    // Two values for an operation that takes three: a partial list is refused and not filled up
    // with defaults. The unknown name below gets the same code.
    EXPECT_EQ(KitRunOperation("resize", b.get(), size, 2), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitRunOperation("sharpen", b.get(), nullptr, 0), KIT_ERROR_INV_PARAMETER);
    KitBitmap empty {};
    // The name is known and the defaults are valid, so the error can come from the empty record
    // alone.
    EXPECT_EQ(KitRunOperation("flip", &empty, nullptr, 0), KIT_ERROR_INV_BITMAP);
}

} // namespace
} // namespace glimmora::test
