// tests/platform/imaging/kit_damage_test.cpp
//
// Damaged files of every format the kit reads: cut short, or with bytes changed. Each gives
// a kit error code or a whole, consistent bitmap; never a crash or a read outside the
// buffer (the tests run under AddressSanitizer, and every buffer below is exactly sized).
#include "tests/platform/imaging/kit_test_util.h"

#include <random>

namespace glimmora::test {
namespace {

struct Sample {
    const char* name;
    int format;
    int bits;
};

const Sample kSamples[] = {
    { "bmp", KIT_FMT_BMP, 24 },
    { "bmp rle", KIT_FMT_BMP_RLE, 8 },
    { "pcx", KIT_FMT_PCX, 24 },
    { "pcx 1", KIT_FMT_PCX, 1 },
    { "tga", KIT_FMT_TGA, 24 },
    { "png", KIT_FMT_PNG, 24 },
    { "png 4", KIT_FMT_PNG, 4 },
    { "tiff", KIT_FMT_TIF, 24 },
    { "tiff lzw", KIT_FMT_TIFLZW, 8 },
    { "tiff g4", KIT_FMT_CCITT_GROUP4, 1 },
    { "ico", KIT_FMT_WIN_ICO, 8 },
    { "pnm", KIT_FMT_PNM, 24 },
    { "jpeg", KIT_FMT_JFIF, 24 },
    { "jpeg 8", KIT_FMT_JFIF, 8 },
};

std::vector<BYTE> SampleBytes(const Sample& s)
{
    Bitmap b;
    MakeSmooth(b.get(), 40, 30);
    if (s.bits != 24) {
        EXPECT_EQ(
            KitColorResBitmap(b.get(), b.get(), s.bits, KIT_CRF_OPTIMIZED_PALETTE, nullptr, 0),
            KIT_SUCCESS);
    }
    return SaveToMemory(b.get(), s.format, s.bits, 0);
}

// Loads bytes from an exactly sized heap copy; a success must be a whole bitmap.
int LoadCopy(const std::vector<BYTE>& bytes)
{
    std::unique_ptr<BYTE[]> copy(new BYTE[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    KitFileInfo info {};
    KitFileInformationMemory(copy.get(), bytes.size(), &info, nullptr);
    Bitmap b;
    int rc = KitLoadMemory(
        copy.get(), bytes.size(), b.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (rc == KIT_SUCCESS) {
        EXPECT_TRUE(b->Allocated);
        EXPECT_GE(b->Size, size_t(b->BytesPerLine) * size_t(b->Height));
    } else {
        EXPECT_LT(rc, KIT_SUCCESS);
        EXPECT_FALSE(b->Allocated);
    }
    Bitmap stamp;
    KitLoadStampMemory(copy.get(), bytes.size(), stamp.get(), 0, 0);
    KitReadOrientationMemory(copy.get(), bytes.size());
    return rc;
}

TEST(KitDamage, TruncatedFilesGiveAnErrorCode)
{
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        const std::vector<BYTE> whole = SampleBytes(s);
        ASSERT_EQ(LoadCopy(whole), KIT_SUCCESS);
        for (size_t keep : { size_t(0), size_t(1), size_t(2), size_t(8), size_t(17),
                 whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4 }) {
            std::vector<BYTE> cut(whole.begin(), whole.begin() + std::min(keep, whole.size()));
            EXPECT_LT(LoadCopy(cut), KIT_SUCCESS) << "kept " << keep << " of " << whole.size();
        }
    }
}

TEST(KitDamage, CorruptedBytesNeverCrash)
{
    std::mt19937 random(1234);
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        const std::vector<BYTE> whole = SampleBytes(s);
        for (int round = 0; round < 150; ++round) {
            std::vector<BYTE> bad = whole;
            // Mostly the headers, where a changed byte changes the meaning of the rest.
            const size_t span = round % 3 == 0 ? bad.size() : std::min<size_t>(bad.size(), 160);
            for (int k = 0; k < 1 + round % 4; ++k)
                bad[random() % span] = BYTE(random());
            LoadCopy(bad);
        }
    }
}

TEST(KitDamage, HostileHeadersAreRefusedBeforeAllocating)
{
    // BMP claiming 60000 x 60000 x 32 bits in 60 bytes.
    std::vector<BYTE> bmp = { 'B', 'M', 60, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0x60,
        0xEA, 0, 0, 0x60, 0xEA, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0 };
    bmp.resize(60, 0);
    EXPECT_LT(LoadCopy(bmp), KIT_SUCCESS);
    // PNM of 200000 x 200000.
    std::string pnm = "P6\n200000 200000\n255\n";
    EXPECT_LT(LoadCopy(std::vector<BYTE>(pnm.begin(), pnm.end())), KIT_SUCCESS);
    // ICO whose entry points past the end.
    std::vector<BYTE> ico
        = { 0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 8, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0 };
    EXPECT_LT(LoadCopy(ico), KIT_SUCCESS);
    // DCX whose page offset is past the end.
    std::vector<BYTE> dcx = { 0xB1, 0x68, 0xDE, 0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 };
    EXPECT_LT(LoadCopy(dcx), KIT_SUCCESS);
    // TIFF whose IFD chain loops on itself.
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0 };
    EXPECT_LT(LoadCopy(tiff), KIT_SUCCESS);
    EXPECT_EQ(KitReadOrientationMemory(tiff.data(), tiff.size()), 0);
}

} // namespace
} // namespace glimmora::test
