// tests/platform/imaging/kit_color_manage_test.cpp
//
// The kit's colour management: pictures tagged with Display P3 and Adobe RGB profiles by
// ImageMagick load in the colours lcms2 itself converts them to; the stored numbers when
// asked for or when management is off; damaged profiles cost nothing; a screen with a profile
// of its own gets its colours and saves give sRGB back; an untagged picture never maps lcms2.
#include "tests/support/color_profiles.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include "platform/display/display.h"
#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using glimmora::test::ColorBlockColors;
using glimmora::test::HomePath;
using glimmora::test::kColorBlock;
using glimmora::test::StoredBlockColors;
using glimmora::test::TestLcms;
using glimmora::test::WriteTaggedColorBlocks;

// The colour at the middle of each block of a kit bitmap, as RGB triplets.
std::vector<std::uint8_t> BlockColors(const KitBitmap& b)
{
    std::vector<std::uint8_t> out;
    const int blocks = int(ColorBlockColors().size() / 3);
    // A bitmap too narrow for all the blocks gives a shorter list, which Near then reports as a
    // size mismatch instead of reading past the last column.
    for (int i = 0; i < blocks && b.Width >= (i + 1) * kColorBlock; ++i) {
        // KitGetPixelColor takes the row first and then the column. The middle of a block is
        // farthest from its edges, where JPEG compression can mix neighbouring colours.
        const COLORREF c = KitGetPixelColor(&b, kColorBlock / 2, i * kColorBlock + kColorBlock / 2);
        out.push_back(GetRValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetBValue(c));
    }
    return out;
}

// Loads a file as 24-bit and samples its blocks. A failed load returns an empty list, and Near
// refuses empty lists, so it cannot pass for a match.
std::vector<std::uint8_t> LoadedBlockColors(const std::string& path, int target = KIT_COLOR_DEFAULT)
{
    KitBitmap b {};
    KitLoadOptions options {};
    options.ColorTarget = target;
    if (KitLoadFile(path.c_str(), &b, 24, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr, nullptr,
            &options, nullptr)
        != KIT_SUCCESS)
        return {};
    std::vector<std::uint8_t> out = BlockColors(b);
    // The colours are copied out before the bitmap is freed, so the caller owns nothing but the
    // list.
    KitFreeBitmap(&b);
    return out;
}

// Every channel of a within most levels of b's.
::testing::AssertionResult Near(
    const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int most)
{
    // Two empty lists count as a failure, because they would mean that nothing was loaded or
    // compared.
    if (a.size() != b.size() || a.empty())
        return ::testing::AssertionFailure() << a.size() << " channels against " << b.size();
    // Stops at the first channel that is too far off. Index 7, for example, is reported as block
    // 2, channel 1.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > most)
            return ::testing::AssertionFailure() << "block " << i / 3 << " channel " << i % 3
                                                 << ": " << int(a[i]) << " against " << int(b[i]);
    return ::testing::AssertionSuccess();
}

// How far apart two colour lists are at most (a conversion that changes nothing is no test).
int Farthest(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int most = 0;
    // Compares the common length only; an empty list gives 0, which fails the callers' "more than
    // 10" check.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void PutFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Fixture for the tests that need ImageMagick and lcms2 as references. They change the management
// switch and the headless screen's profile, which outlive a single test, so TearDown puts both
// back.
class KitColorManagement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, while TearDown still runs.
        if (!glimmora::test::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        if (!TestLcms::Get())
            GTEST_SKIP() << "lcms2 is not installed";
    }
    void TearDown() override
    {
        // Restores the defaults even when an ASSERT ended the test half way. The kit is told to
        // forget the screen profile after the profile has been changed, the same order as in the
        // screen test.
        KitSetColorManagement(TRUE);
        glimmora::display::SetHeadlessScreenProfile({});
        KitForgetScreenProfile();
    }
};

TEST_F(KitColorManagement, TaggedPicturesLoadInTheScreensColoursOrAsStored)
{
    const std::vector<std::uint8_t> p3 = glimmora::test::DisplayP3Profile();
    const std::vector<std::uint8_t> adobe = glimmora::test::AdobeRgbProfile();
    ASSERT_FALSE(p3.empty());
    ASSERT_FALSE(adobe.empty());
    // Full quality and 1x1 sampling keep the JPEG colours at full resolution, so a tolerance of 2
    // levels is enough. TIFF is tried both uncompressed and with LZW.
    const struct {
        const char* name;
        const std::vector<std::uint8_t>* profile;
        std::vector<std::string> options;
    } cases[] = {
        { "p3.jpg", &p3, { "-quality", "100", "-sampling-factor", "1x1" } },
        { "p3.png", &p3, {} },
        { "adobe.tif", &adobe, { "-compress", "none" } },
        { "adobe-lzw.tif", &adobe, { "-compress", "lzw" } },
        { "adobe.jpg", &adobe, { "-quality", "100", "-sampling-factor", "1x1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        ASSERT_TRUE(WriteTaggedColorBlocks(path, *c.profile, c.options));
        std::vector<std::uint8_t> found;
        const std::vector<std::uint8_t> bytes = FileBytes(path);
        // The profile has to come back byte for byte; this shows that the expected colours below
        // are computed from the profile the file really carries.
        ASSERT_EQ(KitReadColorProfileMemory(bytes.data(), bytes.size(), &found), KIT_SUCCESS);
        EXPECT_EQ(found, *c.profile);
        const std::vector<std::uint8_t> stored = StoredBlockColors(path);
        const std::vector<std::uint8_t> srgb = TestLcms::Get()->Convert(*c.profile, stored);
        // Stored and converted colours must differ by more than 10 levels. Otherwise the checks
        // with a tolerance of 2 could not tell a conversion from none.
        ASSERT_GT(Farthest(stored, srgb), 10);
        // With no screen profile set, the default target and an explicit sRGB target must give the
        // same colours.
        EXPECT_TRUE(Near(LoadedBlockColors(path), srgb, 2));
        EXPECT_TRUE(Near(LoadedBlockColors(path, KIT_COLOR_SRGB), srgb, 2));
        EXPECT_TRUE(Near(LoadedBlockColors(path, KIT_COLOR_STORED), stored, 2));
        // Switching management off changes the default target to the stored numbers, but a load
        // that names KIT_COLOR_SCREEN is still converted.
        KitSetColorManagement(FALSE);
        EXPECT_TRUE(Near(LoadedBlockColors(path), stored, 2));
        EXPECT_TRUE(Near(LoadedBlockColors(path, KIT_COLOR_SCREEN), srgb, 2));
        // Switched on again here because the next case starts with a default load that expects
        // conversion.
        KitSetColorManagement(TRUE);
    }
}

TEST_F(KitColorManagement, ADamagedProfileLeavesTheStoredNumbers)
{
    const std::string good = HomePath("good.jpg");
    ASSERT_TRUE(WriteTaggedColorBlocks(good, glimmora::test::DisplayP3Profile(),
        { "-quality", "100", "-sampling-factor", "1x1" }));
    const std::vector<std::uint8_t> original = FileBytes(good);
    const std::vector<std::uint8_t> stored = StoredBlockColors(good);
    const std::string marker("ICC_PROFILE");
    const auto at = std::search(original.begin(), original.end(), marker.begin(), marker.end());
    ASSERT_NE(at, original.end());
    // In a JPEG, the marker text and its zero byte take 12 bytes, followed by the segment's number
    // and the segment count. The profile therefore starts at 12 + 2 = 14, and the last two cases
    // change the count at head - 1 and the number at head - 2.
    const size_t head = size_t(at - original.begin()) + 14; // the profile's first byte
    const struct {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>& bytes, size_t head);
    } cases[] = {
        { "no profile signature",
            [](std::vector<std::uint8_t>& b, size_t h) {
                // Bytes 36 to 39 of an ICC header hold the signature that marks the data as a
                // profile.
                std::fill_n(b.begin() + long(h) + 36, 4, 0);
            } },
        { "a tag table past the end",
            [](std::vector<std::uint8_t>& b, size_t h) {
                // The tag count follows the 128-byte ICC header; four 0xFF bytes make it
                // 4294967295 tags.
                std::fill_n(b.begin() + long(h) + 128, 4, 0xFF);
            } },
        { "random numbers",
            [](std::vector<std::uint8_t>& b, size_t h) {
                // Overwrites the whole header and the start of the tag table. The numbers follow a
                // fixed rule (11, 48, 85 and so on), so each run damages the file alike.
                for (size_t i = 0; i < 200; ++i)
                    b[h + i] = std::uint8_t(i * 37 + 11);
            } },
        { "one of two segments", [](std::vector<std::uint8_t>& b, size_t h) { b[h - 1] = 2; } },
        { "segment zero", [](std::vector<std::uint8_t>& b, size_t h) { b[h - 2] = 0; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the undamaged bytes, so one kind of damage does not add to the
        // next.
        std::vector<std::uint8_t> bytes = original;
        c.damage(bytes, head);
        const std::string path = HomePath("damaged.jpg");
        PutFileBytes(path, bytes);
        // The picture itself must still load: an empty list would fail here just as converted
        // colours would.
        EXPECT_TRUE(Near(LoadedBlockColors(path), stored, 2));
    }
}

TEST_F(KitColorManagement, AScreenWithAProfileGetsItsColoursAndSavesGiveSrgbBack)
{
    const std::vector<std::uint8_t> p3 = glimmora::test::DisplayP3Profile();
    // An untagged picture (sRGB) written by ImageMagick, and read back as it stores it.
    const std::string plain = HomePath("plain.png");
    ASSERT_TRUE(glimmora::test::WriteColorBlocksPpm(plain + ".ppm"));
    // The PPM source carries no profile, so the PNG made from it is untagged.
    ASSERT_EQ(glimmora::test::RunTool({ "convert", plain + ".ppm", plain }), 0);
    const std::vector<std::uint8_t> stored = StoredBlockColors(plain);

    // The new profile is set first and the kit then told to forget the old one, so that the next
    // query sees p3.
    ASSERT_TRUE(glimmora::display::SetHeadlessScreenProfile(p3));
    KitForgetScreenProfile();
    EXPECT_TRUE(KitScreenHasColorProfile());
    // The reverse of the tagged pictures: here the file's colours are converted to the screen's
    // profile.
    const std::vector<std::uint8_t> onScreen = TestLcms::Get()->Convert({}, stored, p3);
    ASSERT_GT(Farthest(stored, onScreen), 10);
    EXPECT_TRUE(Near(LoadedBlockColors(plain), onScreen, 2));
    // Pages are sRGB whatever the screen.
    EXPECT_TRUE(Near(LoadedBlockColors(plain, KIT_COLOR_SRGB), stored, 0));

    // A save of the shown picture gives the file sRGB numbers and no profile.
    KitBitmap shown {};
    // Loaded without options, so the default target applies and the bitmap holds screen colours.
    ASSERT_EQ(KitLoadFile(plain.c_str(), &shown, 24, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr,
                  nullptr, nullptr, nullptr),
        KIT_SUCCESS);
    const std::string saved = HomePath("saved.png");
    // The save must convert to sRGB on its way out without touching the bitmap, which is why the
    // bitmap is compared with the screen colours right afterwards.
    ASSERT_EQ(KitSaveFile(saved.c_str(), &shown, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    // The picture itself keeps the screen's colours; a page takes it back to sRGB.
    EXPECT_TRUE(Near(BlockColors(shown), onScreen, 2));
    // Converts the bitmap in place. It has to come after the save; otherwise the file would not
    // have been written from screen colours.
    ASSERT_EQ(KitScreenToSrgb(&shown), KIT_SUCCESS);
    EXPECT_TRUE(Near(BlockColors(shown), stored, 2));
    KitFreeBitmap(&shown);
    EXPECT_TRUE(Near(StoredBlockColors(saved), stored, 2));
    // Starts with one byte, so the check for an empty result passes only if the call really
    // cleared the list.
    std::vector<std::uint8_t> profile { 1 };
    const std::vector<std::uint8_t> bytes = FileBytes(saved);
    ASSERT_EQ(KitReadColorProfileMemory(bytes.data(), bytes.size(), &profile), KIT_SUCCESS);
    EXPECT_TRUE(profile.empty());

    // Off, the screen's profile changes nothing either way.
    KitSetColorManagement(FALSE);
    // The screen's profile is still set at this point; the switch alone makes the kit report none.
    EXPECT_FALSE(KitScreenHasColorProfile());
    EXPECT_TRUE(Near(LoadedBlockColors(plain), stored, 0));
}

// Alone in its suite, so that its process has loaded nothing before it.
TEST(KitColorLibrary, UntaggedPicturesNeverMapLcms)
{
    // On Linux, /proc/self/maps lists the files mapped into the process, shared libraries
    // included, so a loaded lcms2 shows up by name.
    auto mapsLcms = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("liblcms2") != std::string::npos)
                return true;
        return false;
    };
    // If another test had already mapped the library in this process, the final check would say
    // nothing about these loads.
    ASSERT_FALSE(mapsLcms()) << "mapped before any picture was loaded";
    KitBitmap picture {};
    ASSERT_EQ(KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, 32, 24, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    for (int format : { KIT_FMT_JFIF, KIT_FMT_PNG, KIT_FMT_TIF }) {
        // The extension is just the format's number, so the file name does not say what kind of
        // picture it holds.
        const std::string path = HomePath("plain." + std::to_string(format));
        ASSERT_EQ(KitSaveFile(path.c_str(), &picture, format, 24, 0, 0, nullptr), KIT_SUCCESS);
        KitBitmap loaded {};
        ASSERT_EQ(KitLoadFile(path.c_str(), &loaded, 24, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr,
                      nullptr, nullptr, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&loaded);
    }
    KitFreeBitmap(&picture);
    EXPECT_FALSE(mapsLcms());
}

} // namespace
