// The file loader's run over a block made by the test: the reply and its DIB for a clean
// load, and each exit code for a command line, request, block, file or picture it refuses.
#include "companions/kdfload/file_loader.h"

#include "imagefile/loader_request.h"
#include "platform/imaging/kit.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// A picture saved through the kit: 1 bit (fits a block sized for 1 bit) or 24.
std::string SavePicture(const std::string& name, int bits)
{
    KitBitmap bitmap {};
    EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // The pattern is 5 by 5 squares, white where x/5 + y/5 is odd, with the row passed before the
    // column. Using black and white alone means a save at 1 bit loses no colour.
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 40; ++x)
            KitPutPixelColor(
                &bitmap, y, x, (x / 5 + y / 5) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const std::string path = HomePath(name);
    // The bitmap in memory has 24 bits either way; bits sets just the depth in the file.
    EXPECT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_BMP, bits, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
    return path;
}

// The block of one request, as the client writes it.
class Block {
public:
    // The default size counts the pixels of a 40 by 30 picture at 1 bit: 40 bits are 5 bytes,
    // padded to 8 a row, so 30 rows take 240 bytes, which is 4 * 30 * 2.
    Block(DWORD id, const std::string& path, DWORD page = 1, DWORD size = 4 * 30 * 2 + 10232)
        : m_id(id)
    {
        // No file backs the mapping, so it starts zeroed and the loader can find it only by the
        // name made from id. The handle stays open until the destructor, since the name must still
        // exist when Run is called.
        m_mapping = CreateFileMapping(
            INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, LoaderMappingName(id).c_str());
        EXPECT_NE(m_mapping, nullptr);
        // A length of 0 maps the whole block, so the reply can be read through the same view.
        m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0));
        SetLoaderField(m_view, kLoaderHeaderSizeAt, kLoaderHeaderSize);
        SetLoaderField(m_view, kLoaderBlockSizeAt, size);
        SetLoaderField(m_view, kLoaderIdAt, id);
        SetLoaderText(m_view, kLoaderPathAt, kLoaderPathSize, path.c_str());
        SetLoaderField(m_view, kLoaderPageAt, page);
        SetLoaderField(m_view, kLoaderFlagsAt, 0x0C);
    }
    ~Block()
    {
        UnmapViewOfFile(m_view);
        CloseHandle(m_mapping);
    }
    BYTE* View() { return m_view; }
    int Run() { return RunFileLoader(std::string("\"KdFLoad.exe\" /MAPID:") + Hex()); }
    std::string Hex() const
    {
        char text[16];
        // The id is padded to eight digits, so 0x101 becomes 00000101.
        std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(m_id));
        return text;
    }

private:
    DWORD m_id;
    HANDLE m_mapping;
    BYTE* m_view;
};

TEST(FileLoader, WritesTheReplyAndTheDib)
{
    const std::string path = SavePicture("fax.bmp", 1);
    Block block(0x1234ABCD, path);
    ASSERT_EQ(block.Run(), kLoaderDone);
    const BYTE* reply = block.View();
    EXPECT_EQ(GetLoaderField(reply, kLoaderStatusAt), 1u);
    EXPECT_EQ(GetLoaderField(reply, kLoaderExceptionFlagAt), 0u);
    const DWORD length = GetLoaderField(reply, kLoaderDibLengthAt);
    // A DIB's BITMAPINFOHEADER alone is 40 bytes, so a longer reply has something after it.
    ASSERT_GT(length, 40u);
    KitBitmap loaded {};
    ASSERT_EQ(KitConvertFromDIB(&loaded, reply + kLoaderHeaderSize, length), KIT_SUCCESS);
    EXPECT_EQ(loaded.Width, 40);
    EXPECT_EQ(loaded.BitsPerPixel, 1);
    // Row 2, column 2 gives 0 + 0, a black square; column 7 gives 1 + 0, a white one. A picture
    // with swapped colours would fail here.
    EXPECT_EQ(KitGetPixelColor(&loaded, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(KitGetPixelColor(&loaded, 2, 7), RGB(255, 255, 255));
    KitFreeBitmap(&loaded);
    // The client's fields are left as they were.
    EXPECT_EQ(GetLoaderField(reply, kLoaderPageAt), 1u);
}

TEST(FileLoader, ExitCodes)
{
    EXPECT_EQ(RunFileLoader(""), kLoaderBadCommandLine);
    EXPECT_EQ(RunFileLoader("KdFLoad.exe"), kLoaderBadCommandLine);
    // An id of zero is refused like one that is not hexadecimal, before any block is looked for.
    EXPECT_EQ(RunFileLoader("KdFLoad.exe /mapid:00000000"), kLoaderBadCommandLine);
    EXPECT_EQ(RunFileLoader("KdFLoad.exe /mapid:xyz"), kLoaderBadCommandLine);
    EXPECT_EQ(RunFileLoader("KdFLoad.exe /mapid:00C0FFEE"), kLoaderNoBlock); // no such block

    const std::string picture = SavePicture("page.bmp", 1);
    {
        // These blocks live side by side, so each needs its own id and thus its own mapping name.
        Block noPage(0x101, picture, 0);
        EXPECT_EQ(noPage.Run(), kLoaderBadRequest);
        Block noPath(0x102, "");
        EXPECT_EQ(noPath.Run(), kLoaderBadRequest);
        Block otherId(0x103, picture);
        // The block is still found under the name for 0x103, but the id inside it no longer
        // matches.
        SetLoaderField(otherId.View(), kLoaderIdAt, 0x999);
        EXPECT_EQ(otherId.Run(), kLoaderBadRequest);
        Block smallHeader(0x104, picture);
        SetLoaderField(smallHeader.View(), kLoaderHeaderSizeAt, 100);
        EXPECT_EQ(smallHeader.Run(), kLoaderBadRequest);
    }
    WriteFileBytes(HomePath("damaged.bmp"), "BM this is no bitmap");
    Block damaged(0x105, HomePath("damaged.bmp"));
    EXPECT_EQ(damaged.Run(), kLoaderNoInformation);
    // A picture larger than the block holds.
    Block colour(0x106, SavePicture("colour.bmp", 24), 1, kLoaderHeaderSize + 1000);
    // At 24 bits a row takes 120 bytes, so 30 rows need 3600, while just 1000 follow the header.
    EXPECT_EQ(colour.Run(), kLoaderDibDoesNotFit);
    EXPECT_EQ(GetLoaderField(colour.View(), kLoaderStatusAt), 0u);
}

} // namespace
