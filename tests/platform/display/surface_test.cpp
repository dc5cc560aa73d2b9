// tests/platform/display/surface_test.cpp
//
// Surfaces: resizing keeps what was drawn, pixels move into outside memory and back, PNG files
// round-trip pixel for pixel, and a damaged or missing file is refused without harm.
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

using glimmora::display::LoadPng;
using glimmora::display::Surface;
using namespace glimmora::test;

namespace {

TEST(SurfaceTest, ResizeKeepsThePixelsAtTheTopLeft)
{
    Surface s(4, 3, 0x000000);
    s.SetPixel(1, 1, 0x123456);
    s.SetPixel(3, 2, 0xABCDEF);
    s.Resize(2, 5, 0xFFFFFF);
    EXPECT_EQ(s.Width(), 2);
    EXPECT_EQ(s.Height(), 5);
    EXPECT_EQ(s.Pixel(1, 1), 0x123456u);
    EXPECT_EQ(s.Pixel(0, 4), 0xFFFFFFu);
    EXPECT_EQ(s.Pixel(3, 2), 0xFFFFFFFFu); // outside
    s.FillRect(-5, -5, 100, 2, 0x00FF00);
    EXPECT_EQ(s.Pixel(1, 1), 0x00FF00u);
    EXPECT_EQ(s.Pixel(1, 2), 0x000000u);
}

// Memory outside the surface, as a display gives it: a vector that reports when it is let go.
struct OutsideMemory final : glimmora::display::SurfaceMemory {
    explicit OutsideMemory(size_t pixels, bool* gone)
        : words(pixels, 0xDEADBEEFu)
        , released(gone)
    {
    }
    ~OutsideMemory() override { *released = true; }
    std::uint32_t* Pixels() override { return words.data(); }
    size_t Size() const override { return words.size(); }
    std::vector<std::uint32_t> words;
    bool* released;
};

// Pixels moved into outside memory keep what is on the surface and are drawn there; memory
// too small is refused; a resize and bottom-up rows take them back into the surface's own,
// with what they show, and let the memory go.
TEST(SurfaceTest, PixelsMoveIntoOutsideMemoryAndBack)
{
    bool gone = false;
    Surface s(3, 2, 0x000000);
    s.SetPixel(2, 1, 0x123456);
    EXPECT_FALSE(s.UseMemory(std::make_shared<OutsideMemory>(5, &gone))) << "too small";
    EXPECT_EQ(s.OutsideMemory(), nullptr);
    auto memory = std::make_shared<OutsideMemory>(6, &gone);
    ASSERT_TRUE(s.UseMemory(memory));
    EXPECT_EQ(s.OutsideMemory(), memory.get());
    EXPECT_EQ(s.Memory(), memory->Pixels());
    EXPECT_EQ(memory->words[5], 0x123456u) << "what was on the surface came along";
    s.SetPixel(0, 1, 0xABCDEF);
    EXPECT_EQ(memory->words[3], 0xABCDEFu) << "drawn where the memory is";
    s.Resize(3, 2); // the same size: nothing moves
    EXPECT_EQ(s.OutsideMemory(), memory.get());

    struct Back {
        const char* what;
        std::function<void(Surface&)> take;
        std::uint32_t at01; // Pixel(0, 1) afterwards
    };
    const Back cases[] = {
        { "resized", [](Surface& t) { t.Resize(4, 2, 0xFFFFFF); }, 0xABCDEFu },
        { "bottom-up", [](Surface& t) { t.StoreBottomUp(); }, 0xABCDEFu },
    };
    for (const Back& c : cases) {
        bool released = false;
        Surface t(3, 2, 0x000000);
        t.SetPixel(0, 1, 0xABCDEF);
        auto outside = std::make_shared<OutsideMemory>(6, &released);
        ASSERT_TRUE(t.UseMemory(outside));
        outside = nullptr; // the surface holds it now
        EXPECT_FALSE(released) << c.what;
        c.take(t);
        EXPECT_TRUE(released) << c.what;
        EXPECT_EQ(t.OutsideMemory(), nullptr) << c.what;
        EXPECT_EQ(t.Pixel(0, 1), c.at01) << c.what;
        EXPECT_EQ(t.Pixel(2, 0), 0x000000u) << c.what;
        t.SetPixel(1, 0, 0x010203);
        EXPECT_EQ(t.Pixel(1, 0), 0x010203u) << c.what;
    }
}

TEST(SurfaceTest, PngRoundTripsEveryPixel)
{
    Surface s(17, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            s.SetPixel(x, y, static_cast<std::uint32_t>((x * 15) << 16 | (y * 28) << 8 | (x ^ y)));
    std::string path = HomePath("surface.png");
    ASSERT_TRUE(s.SavePng(path));
    auto back = LoadPng(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Width(), 17);
    ASSERT_EQ(back->Height(), 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_EQ(back->Pixel(x, y), s.Pixel(x, y)) << x << "," << y;
}

TEST(SurfaceTest, DamagedOrMissingFilesAreRefused)
{
    Surface s(8, 8, 0x336699);
    std::string path = HomePath("good.png");
    ASSERT_TRUE(s.SavePng(path));
    std::string bytes = ReadFileBytes(path);
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        { "empty", "" },
        { "signature only", bytes.substr(0, 8) },
        { "cut in the data", bytes.substr(0, bytes.size() / 2) },
        { "not a png", std::string(100, 'x') },
    };
    for (const Case& c : cases) {
        std::string damaged = HomePath(std::string(c.name) + ".png");
        WriteFileBytes(damaged, c.contents);
        EXPECT_EQ(LoadPng(damaged), nullptr) << c.name;
    }
    EXPECT_EQ(LoadPng(HomePath("missing.png")), nullptr);
}

TEST(SurfaceTest, AFailedSaveLeavesWhatWasThereAndNoTemporary)
{
    Surface s(2, 2, 0x000000);
    EXPECT_FALSE(s.SavePng(HomePath("no such folder/picture.png")));
    // A folder in the way of the file cannot be replaced by it.
    std::string folder = HomePath("pictures");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string inside = folder + "/picture.png";
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    WriteFileBytes(inside + "/keep", "kept");
    EXPECT_FALSE(s.SavePng(inside));
    EXPECT_EQ(ReadFileBytes(inside + "/keep"), "kept");
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u); // no temporary file left beside it
}

TEST(DisplayTest, TheHeadlessDisplayReportsKeysOnlyToItsSink)
{
    auto& display = glimmora::display::CurrentDisplay();
    EXPECT_STREQ(display.Name(), "headless");
    EXPECT_GT(display.ScreenWidth(), 0);
    unsigned seenMods = 0;
    unsigned seenKey = 0;
    glimmora::display::InputSink sink;
    sink.keyPressed = [&](unsigned m, unsigned k) {
        seenMods = m;
        seenKey = k;
    };
    display.SetInputSink(sink);
    EXPECT_TRUE(glimmora::display::ReportKeyPress(2, 0x7B));
    EXPECT_EQ(seenMods, 2u);
    EXPECT_EQ(seenKey, 0x7Bu);
    display.SetInputSink({});
    EXPECT_FALSE(glimmora::display::ReportKeyPress(2, 0x7B));
}

} // namespace
