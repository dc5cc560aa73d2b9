// resources/corvan/batch_pictures.cpp
//
// The pictures of the scenario trees (bitmap 531): a scenario, a profile, a step, the three
// groups of steps and the two categories of the available functions, drawn in code as 16 x 16
// character maps (one character a pixel, '.' transparent) so that the art stays readable in
// the source. The strip is made once and kept.
#include "resources/corvan/batch_dialogs.h"

#include <array>
#include <mutex>
#include <vector>

namespace {

constexpr int kSide = kScenarioImageSide;
using Map = std::array<const char*, kSide>;

DWORD ColourOf(char c)
{
    switch (c) {
    case 'k':
        return 0x404040; // outlines
    case 'w':
        return 0xFFFFFF;
    case 'l':
        return 0xB8B8B8; // text lines
    case 'b':
        return 0x2B6CC4; // blue
    case 's':
        return 0xA8D4F4; // sky
    case 'g':
        return 0x4E9A06; // green
    case 'y':
        return 0xE8BE5A; // folder
    case 'Y':
        return 0xF6DC8C; // folder, lit
    case 'o':
        return 0xCE5C00; // orange
    default:
        return kScenarioPictureTransparent;
    }
}

// In the order of the strip's indexes.
const Map kPictures[kScenarioImageCount] = {
    // scenario: a page of steps
    Map { "..kkkkkkkkkk....", "..kwwwwwwwwkk...", "..kwbbwllllwkk..", "..kwbbwwwwwwwk..",
        "..kwwwwwwwwwwk..", "..kwbbwllllllk..", "..kwbbwwwwwwwk..", "..kwwwwwwwwwwk..",
        "..kwbbwllllllk..", "..kwbbwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwbbwllllllk..",
        "..kwbbwwwwwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................" },
    // profile: a card with a slider
    Map { "................", "................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.",
        ".kwllllllwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwkkkkkkkkkkwk.", ".kwwwwbbwwwwwwk.",
        ".kwwwwbbwwwwwwk.", ".kwkkkkkkkkkkwk.", ".kwwwwwwwwbbwwk.", ".kwwwwwwwwbbwwk.",
        ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................", "................" },
    // step: a cog
    Map { "................", "......kkkk......", "...kk.kbbk.kk...", "..kbbkkbbkkbbk..",
        "..kbbbbbbbbbbk..", "...kbbbkkbbbk...", ".kkkbbk..kbbkkk.", ".kbbbbk..kbbbbk.",
        ".kbbbbk..kbbbbk.", ".kkkbbk..kbbkkk.", "...kbbbkkbbbk...", "..kbbbbbbbbbbk..",
        "..kbbkkbbkkbbk..", "...kk.kbbk.kk...", "......kkkk......", "................" },
    // for every image: one photo
    Map { "................", "................", "................", ".kkkkkkkkkkkkkk.",
        ".kssssssssssssk.", ".kssssssswwsssk.", ".kssssssswwsssk.", ".ksssssssssssssk",
        ".ksssgsssssssssk", ".kssgggsssgsssk.", ".ksgggggsgggssk.", ".kgggggggggggggk",
        ".kkkkkkkkkkkkkk.", "................", "................", "................" },
    // for all images: a stack of photos
    Map { "................", "....kkkkkkkkkkk.", "....kwwwwwwwwwk.", "..kkkkkkkkkkkwk.",
        "..kwwwwwwwwwkwk.", "kkkkkkkkkkkkwwk.", "kssssssssssskkk.", "ksssssssswwskk..",
        "ksssssssswwsk...", "ksssgssssssk....", "kssgggsssgsk....", "ksgggggsgggk....",
        "kgggggggggggk...", "kkkkkkkkkkkkk...", "................", "................" },
    // for results: a written file with a check mark
    Map { "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwllllwwkwk...", "..kwwwwwwwkkkk..",
        "..kwllllllllwk..", "..kwwwwwwwwwwk..", "..kwllllllllwk..", "..kwwwwwwwwwgg..",
        "..kwllllllwwgg..", "..kwwwwwwwwgg...", "..kwlgglwwgg....", "..kwwwggwgg.....",
        "..kwwwwggg......", "..kkkkkkg.......", "................", "................" },
    // image processing: a photo and a brush
    Map { "............kk..", "...........kook.", "..........kook..", ".kkkkkkkkkookk..",
        ".ksssssssoookk..", ".kssssssoookssk.", ".ksssssskkksssk.", ".kssssskkssssssk",
        ".ksssgskssssssk.", ".kssgggsssgsssk.", ".ksgggggsgggssk.", ".kgggggggggggk..",
        ".kkkkkkkkkkkkkk.", "................", "................", "................" },
    // file processing: a folder
    Map { "................", "................", ".kkkkk..........", "kyyyyyk.........",
        "kyyyyyykkkkkkkk.", "kyyyyyyyyyyyyyk.", "kyyykkkkkkkkkkkk", "kyykYYYYYYYYYYYk",
        "kyykYYYYYYYYYYk.", "kykYYYYYYYYYYYk.", "kykYYYYYYYYYYk..", "kkYYYYYYYYYYYk..",
        "kkYYYYYYYYYYYk..", "kkkkkkkkkkkkk...", "................", "................" },
};

} // namespace

const DWORD* ScenarioTreePicturePixels()
{
    static std::once_flag once;
    static std::vector<DWORD> strip;
    std::call_once(once, [] {
        constexpr int kWidth = kSide * kScenarioImageCount;
        strip.assign(static_cast<size_t>(kWidth * kSide), kScenarioPictureTransparent);
        for (int picture = 0; picture < kScenarioImageCount; ++picture)
            for (int y = 0; y < kSide; ++y) {
                const char* row = kPictures[picture][static_cast<size_t>(y)];
                for (int x = 0; x < kSide && row[x]; ++x)
                    strip[static_cast<size_t>(y * kWidth + picture * kSide + x)] = ColourOf(row[x]);
            }
    });
    return strip.data();
}
