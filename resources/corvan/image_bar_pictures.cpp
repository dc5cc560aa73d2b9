// resources/corvan/image_bar_pictures.cpp
//
// The pictures of the Image bar's buttons, drawn as 16 x 16 character maps (one character a
// pixel, '.' transparent) and turned into the 32-bit strips toolbars take, one picture per
// button in the bar's order. The maps keep the art readable and reviewable in the source.
#include "resources/corvan/image_window_resources.h"

#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int kSide = 16;
// What toolbars take as the transparent colour of a strip.
constexpr DWORD kTransparent = 0x00FF00FF;

struct Picture {
    UINT command;
    std::array<const char*, kSide> rows;
};

DWORD ColourOf(char c)
{
    switch (c) {
    case 'k':
        return 0x404040; // outlines and type
    case 'b':
        return 0x2B6CC4; // arrows and signs
    case 'l':
        return 0xA8D4F4; // sky
    case 'w':
        return 0xFFFFFF;
    case 'g':
        return 0x6AA84F; // hills, label lines
    case 'y':
        return 0xF2C12E;
    case 'o':
        return 0xC88A10; // the pencil's shaded side
    case 't':
        return 0xE8D0A8; // bare wood
    case 'r':
        return 0xE06070; // eraser
    default:
        return kTransparent;
    }
}

const Picture kPictures[] = {
    { 32982, // Previous Image
        {
            "................",
            "................",
            ".......b........",
            "......bb........",
            ".....bbb........",
            "....bbbbbbbbbb..",
            "...bbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "...bbbbbbbbbbb..",
            "....bbbbbbbbbb..",
            ".....bbb........",
            "......bb........",
            ".......b........",
            "................",
            "................",
        } },
    { 32981, // Next Image
        {
            "................",
            "................",
            "........b.......",
            "........bb......",
            "........bbb.....",
            "..bbbbbbbbbb....",
            "..bbbbbbbbbbb...",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbb...",
            "..bbbbbbbbbb....",
            "........bbb.....",
            "........bb......",
            "........b.......",
            "................",
            "................",
        } },
    { 33418, // Zoom In
        {
            "................",
            "....kkkkk.......",
            "..kkwwwwwkk.....",
            "..kwwwwwwwk.....",
            ".kwwwwbwwwwk....",
            ".kwwwwbwwwwk....",
            ".kwwbbbbbwwk....",
            ".kwwwwbwwwwk....",
            ".kwwwwbwwwwk....",
            "..kwwwwwwwk.....",
            "..kkwwwwwkk.....",
            "....kkkkk.kk....",
            "..........kkk...",
            "...........kkk..",
            "............kkk.",
            ".............k..",
        } },
    { 33419, // Zoom Out
        {
            "................",
            "....kkkkk.......",
            "..kkwwwwwkk.....",
            "..kwwwwwwwk.....",
            ".kwwwwwwwwwk....",
            ".kwwwwwwwwwk....",
            ".kwwbbbbbwwk....",
            ".kwwwwwwwwwk....",
            ".kwwwwwwwwwk....",
            "..kwwwwwwwk.....",
            "..kkwwwwwkk.....",
            "....kkkkk.kk....",
            "..........kkk...",
            "...........kkk..",
            "............kkk.",
            ".............k..",
        } },
    { 36546, // Best Fit
        {
            "bbb..........bbb",
            "bb............bb",
            "b..............b",
            "................",
            "...kkkkkkkkkk...",
            "...kllllllylk...",
            "...klllllyyyk...",
            "...klgggglylk...",
            "...kggggggllk...",
            "...kggggggglk...",
            "...kggggggggk...",
            "...kkkkkkkkkk...",
            "................",
            "b..............b",
            "bb............bb",
            "bbb..........bbb",
        } },
    { 36547, // Actual Size
        {
            "................",
            "................",
            "................",
            "................",
            "...kk.......kk..",
            "..kkk..kk..kkk..",
            ".k.kk..kk.k.kk..",
            "...kk.......kk..",
            "...kk.......kk..",
            "...kk..kk...kk..",
            "...kk..kk...kk..",
            "...kk.......kk..",
            "................",
            "................",
            "................",
            "................",
        } },
    { 36450, // Edit Mode
        {
            "..............r.",
            ".............rrr",
            "............rrr.",
            "...........oyr..",
            "..........oyo...",
            ".........oyo....",
            "........oyo.....",
            ".......oyo......",
            "......oyo.......",
            ".....oyo........",
            "....oyo.........",
            "...oyo..........",
            "..tyo...........",
            ".tkt............",
            ".ktt............",
            "................",
        } },
    { 57603, // Save
        {
            "................",
            ".kkkkkkkkkkkkk..",
            ".kbbgggggbbgbbk.",
            ".kbbgggggbbgbbk.",
            ".kbbgggggbbgbbk.",
            ".kbbggggggggbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwggggggggwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwggggggggwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kkkkkkkkkkkkkk.",
            "................",
        } },
    { 36539, // Undo
        {
            "................",
            "................",
            "................",
            "................",
            "......bbbbb.....",
            ".....bbbbbbb....",
            "....bbb...bbb...",
            ".bbbbbbbb..bbb..",
            "..bbbbbb....bb..",
            "...bbbb.....bb..",
            "....bb......bb..",
            "...........bbb..",
            "..........bbb...",
            ".........bbb....",
            ".........bb.....",
            "................",
        } },
    { 36453, // Redo/Repeat
        {
            "................",
            "................",
            "................",
            "................",
            ".....bbbbb......",
            "....bbbbbbb.....",
            "...bbb...bbb....",
            "..bbb..bbbbbbbb.",
            "..bb....bbbbbb..",
            "..bb.....bbbb...",
            "..bb......bb....",
            "..bbb...........",
            "...bbb..........",
            "....bbb.........",
            ".....bb.........",
            "................",
        } },
};

struct Strip {
    std::vector<DWORD> pixels;
    int count = 0;
};

// Builds the strip of a bar: each button's picture side by side, blank where a command has no
// picture (nothing should be missing, but a blank keeps every later button on its own image).
Strip MakeStrip(const UINT* buttons, size_t count)
{
    Strip strip;
    std::vector<const Picture*> order;
    for (size_t i = 0; i < count; ++i) {
        if (buttons[i] == 0)
            continue;
        const Picture* found = nullptr;
        for (const Picture& p : kPictures)
            if (p.command == buttons[i])
                found = &p;
        order.push_back(found);
    }
    strip.count = static_cast<int>(order.size());
    const size_t width = static_cast<size_t>(kSide) * order.size();
    strip.pixels.assign(width * kSide, kTransparent);
    for (size_t k = 0; k < order.size(); ++k) {
        if (!order[k])
            continue;
        for (int y = 0; y < kSide; ++y) {
            const char* row = order[k]->rows[static_cast<size_t>(y)];
            for (int x = 0; x < kSide && row[x]; ++x)
                strip.pixels[static_cast<size_t>(y) * width + k * kSide + static_cast<size_t>(x)]
                    = ColourOf(row[x]);
        }
    }
    return strip;
}

} // namespace

const DWORD* FindImageBarPictures(UINT id, int* cx, int* cy, int* count)
{
    static std::mutex lock;
    static std::map<UINT, Strip> strips;
    size_t buttons = 0;
    const UINT* items = FindImageBarButtons(id, &buttons);
    if (!items)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    auto it = strips.find(id);
    if (it == strips.end())
        it = strips.emplace(id, MakeStrip(items, buttons)).first;
    *cx = kSide;
    *cy = kSide;
    *count = it->second.count;
    return it->second.pixels.data();
}
