// tests/show/player_image_test.cpp
//
// Player images: blank pictures, packed DIBs drawn the right way up, the bit lock, refusing
// blocks that are not drawable DIBs, readers held off while the bits are locked, and the
// transition surface's single drawing context.
#include "show/player_image.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A memory DC with its own bitmap selected, to draw into and read pixels back from. The destructor
// selects the old object back first, since GDI does not delete a bitmap that is still selected
// into a DC.
struct MemoryDc {
    MemoryDc(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// A 2 x 2 24-bit packed DIB; height > 0 stores the rows bottom-up. Picture rows: top red,
// green; bottom blue, white.
HGLOBAL TwoByTwo(LONG height)
{
    // 40 bytes of header and two rows of 8: two pixels of 3 bytes make 6, padded to a multiple of
    // 4. The zeroed memory leaves biCompression and biClrUsed at 0, so the block is uncompressed
    // and has no colour table.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 16);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    h->biSize = 40;
    h->biWidth = 2;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    BYTE* rows = reinterpret_cast<BYTE*>(h + 1);
    const BYTE top[8] = { 0, 0, 255, 0, 255, 0, 0, 0 }; // BGR red, green
    const BYTE bottom[8] = { 255, 0, 0, 255, 255, 255, 0, 0 }; // blue, white
    std::memcpy(rows, height > 0 ? bottom : top, 8);
    std::memcpy(rows + 8, height > 0 ? top : bottom, 8);
    GlobalUnlock(block);
    return block;
}

TEST(PlayerImage, BlankPictureHasTheAskedSizeAndGreyTable)
{
    ComPtr<IPlayerImage> image;
    // The byte size goes in as 0 and is worked out by the image.
    EntityImageInfo info { 10, 3, 2, 8, 0 };
    ASSERT_EQ(CreateDibImage(nullptr, info, image.GetAddressOf()), S_OK);
    EntityImageInfo out;
    ASSERT_TRUE(image->GetInfo(&out));
    EXPECT_EQ(out.format, 10u);
    EXPECT_EQ(out.width, 3u);
    EXPECT_EQ(out.height, 2u);
    EXPECT_EQ(out.bitsPerPixel, 8u);
    // Header, 256 table entries of 4 bytes, and two rows of 3 bytes padded to 4: 1072 in all.
    EXPECT_EQ(out.byteSize, 40u + 1024u + 4u * 2u);

    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(image->LockBits(&header, &bits), S_OK);
    const auto* table = reinterpret_cast<const RGBQUAD*>(header + 1);
    EXPECT_EQ(table[200].rgbRed, 200);
    EXPECT_EQ(bits, reinterpret_cast<BYTE*>(header) + 40 + 1024);
    // The lock is not counted: a second LockBits fails at once, even on the same thread, until
    // UnlockBits.
    EXPECT_EQ(image->LockBits(&header, &bits), E_FAIL);
    image->UnlockBits();
    EXPECT_EQ(image->LockBits(&header, &bits), S_OK);
    image->UnlockBits();
    EXPECT_EQ(image->LockBits(nullptr, &bits), E_INVALIDARG);
}

TEST(PlayerImage, BottomUpAndTopDownDrawTheSameWayUp)
{
    for (LONG height : { 2, -2 }) {
        ComPtr<IPlayerImage> image;
        // The block is not freed here, as a successful call takes it over; a refused one leaves it
        // with the caller.
        ASSERT_EQ(
            CreateDibImage(TwoByTwo(height), EntityImageInfo { 6 }, image.GetAddressOf()), S_OK);
        EntityImageInfo info;
        ASSERT_TRUE(image->GetInfo(&info));
        // The height is reported without its sign, so -2 also reads as 2.
        EXPECT_EQ(info.height, 2u) << height;

        MemoryDc dc(4, 4);
        // Doubled in size, each source pixel covers a 2 x 2 square, so every corner of the target
        // shows a different one.
        ASSERT_TRUE(image->DrawStretched(dc.dc, 0, 0, 4, 4, 0, 0, 2, 2));
        EXPECT_EQ(GetPixel(dc.dc, 0, 0), RGB(255, 0, 0)) << height;
        EXPECT_EQ(GetPixel(dc.dc, 3, 0), RGB(0, 255, 0)) << height;
        EXPECT_EQ(GetPixel(dc.dc, 0, 3), RGB(0, 0, 255)) << height;
        EXPECT_EQ(GetPixel(dc.dc, 3, 3), RGB(255, 255, 255)) << height;

        // Only the bottom row of the picture, from the source's top-left origin.
        MemoryDc row(2, 1);
        ASSERT_TRUE(image->DrawStretched(row.dc, 0, 0, 2, 1, 0, 1, 2, 1));
        // Source row 1 counts from the top whichever way the rows are stored; counted from the
        // bottom, this pixel would be red.
        EXPECT_EQ(GetPixel(row.dc, 0, 0), RGB(0, 0, 255)) << height;
        EXPECT_TRUE(image->Draw(row.dc, 0, 0, 2, 1, 0, 0));
    }
}

TEST(PlayerImage, BlocksThatAreNotDrawableDibsAreRefused)
{
    // Each case spoils one field of a block that is otherwise accepted, so the refusal can only
    // come from that field. 3000 rows of 8 bytes, for example, need 24000 bytes where 16 were
    // asked for.
    struct Case {
        const char* what;
        void (*spoil)(BITMAPINFOHEADER*);
    };
    const Case cases[] = {
        { "rows beyond the block", [](BITMAPINFOHEADER* h) { h->biHeight = 3000; } },
        { "a larger header", [](BITMAPINFOHEADER* h) { h->biSize = 108; } },
        { "a depth no DIB has", [](BITMAPINFOHEADER* h) { h->biBitCount = 7; } },
        { "compressed", [](BITMAPINFOHEADER* h) { h->biCompression = 1; } },
        { "too many colours", [](BITMAPINFOHEADER* h) { h->biClrUsed = 257; } },
        { "no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; } },
    };
    for (const Case& c : cases) {
        HGLOBAL block = TwoByTwo(2);
        c.spoil(static_cast<BITMAPINFOHEADER*>(GlobalLock(block)));
        GlobalUnlock(block);
        ComPtr<IPlayerImage> image;
        EXPECT_EQ(CreateDibImage(block, EntityImageInfo {}, image.GetAddressOf()), E_FAIL)
            << c.what;
        EXPECT_FALSE(image) << c.what;
        EXPECT_EQ(GlobalFree(block), nullptr) << c.what; // still the caller's
    }
    ComPtr<IPlayerImage> image;
    // 100000 x 100000 pixels of 3 bytes are 30,000,000,000 bytes, more than a 32-bit size can
    // hold.
    EXPECT_EQ(
        CreateDibImage(nullptr, EntityImageInfo { 0, 100000, 100000, 24, 0 }, image.GetAddressOf()),
        E_FAIL);
    EXPECT_EQ(CreateDibImage(nullptr, EntityImageInfo { 0, 4, 4, 24, 0 }, nullptr), E_INVALIDARG);
}

TEST(PlayerImage, ReadersWaitWhileTheBitsAreLocked)
{
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(CreateDibImage(TwoByTwo(2), EntityImageInfo { 6 }, image.GetAddressOf()), S_OK);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(image->LockBits(&header, &bits), S_OK);
    std::atomic<bool> unlocked { false };
    std::atomic<bool> readerSawUnlocked { false };
    // GetInfo has to block here until the bits are unlocked; if it returned early, the flag would
    // still read false.
    std::thread reader([&] {
        EntityImageInfo info;
        image->GetInfo(&info);
        readerSawUnlocked = unlocked.load();
    });
    // Gives the reader time to reach GetInfo while the lock is held. A reader that starts later
    // finds the flag set, so a slow machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before UnlockBits, or a reader woken by the unlock could still load false.
    unlocked = true;
    image->UnlockBits();
    reader.join();
    EXPECT_TRUE(readerSawUnlocked);
}

TEST(PlayerImage, SurfaceHandsOutOneDrawingContext)
{
    // Declared before the image, so it is destroyed after it and the DC outlives the image that
    // hands it out.
    MemoryDc surface(8, 6);
    ComPtr<IPlayerImage> image;
    ASSERT_EQ(CreateSurfaceImage(surface.dc, SIZE { 8, 6 }, image.GetAddressOf()), S_OK);
    EXPECT_FALSE(image->HasBits());
    EntityImageInfo info;
    ASSERT_TRUE(image->GetInfo(&info));
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 6u);
    HDC dc = nullptr;
    EXPECT_EQ(image->GetDC(&dc), S_OK);
    EXPECT_EQ(dc, surface.dc);
    // The context is lent to one holder at a time: a second GetDC fails until ReleaseDC.
    EXPECT_EQ(image->GetDC(&dc), E_FAIL);
    image->ReleaseDC(dc);
    EXPECT_EQ(image->GetDC(&dc), S_OK);
    image->ReleaseDC(dc);
    BITMAPINFOHEADER* header;
    BYTE* bits;
    EXPECT_EQ(image->LockBits(&header, &bits), E_NOTIMPL);
}

} // namespace
