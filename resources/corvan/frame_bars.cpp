// resources/corvan/frame_bars.cpp
//
// The frames' tool-bar resources as tables, with a picture per button drawn in code: a tile in
// a colour of the command's group and a mark of the command's kind.
#include "resources/corvan/frame_bars.h"

#include "platform/afx/tool_bar.h"
#include "resources/corvan/image_window_resources.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

using glimmora::afx::ToolBarResource;

namespace {

constexpr int kImage = 16;
constexpr DWORD kClear = 0x00FF00FFu; // shows the button's face

// Commands of the "&Run" menu that every kind's main bar carries.
#define RUN_BUTTONS 32913, 32917, 32914, 32915

const UINT kExplorerBar[] = { 37147, 37146, 0, 36217, 0, 32810, 0, RUN_BUTTONS };
const UINT kAlbumManagerBar[] = { 36217, 0, RUN_BUTTONS };
const UINT kSearchBar[] = { 36217, 0, RUN_BUTTONS };
const UINT kMosaicBar[] = { 36217, 0, 32810, 0, RUN_BUTTONS };
const UINT kAlbumBar[] = { 36217, 0, 32810, 37112, 0, RUN_BUTTONS };
const UINT kDataBar[] = { 32982, 32981, 0, RUN_BUTTONS };
const UINT kWallpaperBar[] = { 33432, 0, RUN_BUTTONS, 36750 };
const UINT kParkingBar[] = { 36217, 0, RUN_BUTTONS };
const UINT kFileListBar[] = { 57635, 57634, 57637, 0, 32783, 32832, 0, 33432, 33447, 0, 36769 };
const UINT kBrowseImageBar[] = { 32982, 32981, 0, 33419, 36540, 0, 36769, 36772, 0, 32810 };

struct BarTable {
    UINT id;
    const UINT* items;
    size_t count;
};

// The colour of a command's group and the mark of its kind.
struct Look {
    DWORD tile;
    int mark; // 0 arrow left, 1 arrow right, 2 cross, 3 sheet, 4 circle, 5 bars
};

Look LookOf(UINT command)
{
    switch (command) {
    case 37147:
    case 32982:
        return { 0x002868C8u, 0 };
    case 37146:
    case 32981:
        return { 0x002868C8u, 1 };
    case 32783:
        return { 0x00C83C28u, 2 };
    case 57635:
    case 57634:
    case 57637:
    case 32832:
        return { 0x00707070u, 3 };
    case 36769:
    case 36772:
    case 36217:
        return { 0x0030A040u, 4 };
    case 33419:
    case 36540:
    case 32915:
        return { 0x00D09020u, 4 };
    default:
        return { 0x00506EA0u + (command % 7) * 0x00100800u, 5 };
    }
}

void DrawButton(std::vector<DWORD>& strip, int width, int index, UINT command)
{
    const Look look = LookOf(command);
    auto put = [&](int x, int y, DWORD rgb) {
        if (x >= 0 && x < kImage && y >= 0 && y < kImage)
            strip[static_cast<size_t>(y * width + index * kImage + x)] = rgb;
    };
    for (int y = 1; y < kImage - 1; ++y)
        for (int x = 1; x < kImage - 1; ++x) {
            const bool corner = (x == 1 || x == kImage - 2) && (y == 1 || y == kImage - 2);
            if (!corner)
                put(x, y, look.tile);
        }
    const DWORD ink = 0x00FFFFFFu;
    for (int i = 0; i < 8; ++i) {
        switch (look.mark) {
        case 0: // arrow pointing left
            put(4 + i, 7, ink);
            put(4 + i, 8, ink);
            if (i < 4) {
                put(4 + i, 7 - i, ink);
                put(4 + i, 8 + i, ink);
            }
            break;
        case 1: // arrow pointing right
            put(4 + i, 7, ink);
            put(4 + i, 8, ink);
            if (i < 4) {
                put(11 - i, 7 - i, ink);
                put(11 - i, 8 + i, ink);
            }
            break;
        case 2: // cross
            put(4 + i, 4 + i, ink);
            put(11 - i, 4 + i, ink);
            break;
        case 3: // a sheet
            put(5, 4 + i, ink);
            put(10, 4 + i, ink);
            put(5 + i * 5 / 7, 4, ink);
            put(5 + i * 5 / 7, 11, ink);
            break;
        case 4: { // a ring
            static const int ring[8][2] = { { 7, 4 }, { 10, 5 }, { 11, 8 }, { 10, 10 }, { 7, 11 },
                { 5, 10 }, { 4, 7 }, { 5, 5 } };
            put(ring[i][0], ring[i][1], ink);
            put(ring[i][0] + 1, ring[i][1], ink);
            break;
        }
        default: // three bars
            put(4 + i, 5, ink);
            put(4 + i, 8, ink);
            put(4 + i, 11, ink);
            break;
        }
    }
}

} // namespace

BOOL RegisterFrameBarResources(HINSTANCE module)
{
    static std::once_flag once;
    static std::vector<ToolBarResource> rows;
    static std::vector<std::vector<DWORD>> strips;
    std::call_once(once, [] {
        std::vector<BarTable> tables = {
            { 2, kExplorerBar, std::size(kExplorerBar) },
            { 3, kAlbumManagerBar, std::size(kAlbumManagerBar) },
            { 4, kSearchBar, std::size(kSearchBar) },
            { 210, kMosaicBar, std::size(kMosaicBar) },
            { 222, kAlbumBar, std::size(kAlbumBar) },
            { 414, kDataBar, std::size(kDataBar) },
            { 601, kWallpaperBar, std::size(kWallpaperBar) },
            { 729, kParkingBar, std::size(kParkingBar) },
            { IDR_FILE_LIST_BAR, kFileListBar, std::size(kFileListBar) },
            { IDR_BROWSE_IMAGE_BAR, kBrowseImageBar, std::size(kBrowseImageBar) },
        };
        for (UINT id : { UINT(IDR_IMAGE_BAR), UINT(IDR_IMAGE_EDITOR) }) {
            size_t count = 0;
            if (const UINT* items = FindImageBarButtons(id, &count))
                tables.push_back({ id, items, count });
        }
        strips.reserve(tables.size());
        for (const BarTable& t : tables) {
            int images = 0;
            for (size_t i = 0; i < t.count; ++i)
                images += t.items[i] != 0 ? 1 : 0;
            const int width = kImage * std::max(images, 1);
            std::vector<DWORD> strip(static_cast<size_t>(width * kImage), kClear);
            int index = 0;
            for (size_t i = 0; i < t.count; ++i)
                if (t.items[i] != 0)
                    DrawButton(strip, width, index++, t.items[i]);
            strips.push_back(std::move(strip));
            rows.push_back({ t.id, kImage, kImage, t.items, t.count, strips.back().data() });
        }
    });
    return glimmora::afx::RegisterToolBarResources(module, rows.data(), rows.size());
}
