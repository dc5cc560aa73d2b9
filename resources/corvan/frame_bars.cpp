// resources/corvan/frame_bars.cpp
//
// The frames' tool-bar resources as tables, with a picture per button: the desktop icon theme's
// picture of the command's standard icon name, else one drawn in code (image_bar_pictures.cpp),
// else the theme's monochrome form of the name, else a tile in a colour of the command's group
// with a mark of the command's kind.
#include "resources/corvan/frame_bars.h"

#include "platform/afx/tool_bar.h"
#include "resources/corvan/image_window_resources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using glimmora::afx::ToolBarResource;

namespace {

constexpr int kImage = kBarPictureSide;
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

const UINT kFrameBarIds[] = { 2, 3, 4, 210, 222, 414, 601, 729, IDR_FILE_LIST_BAR,
    IDR_BROWSE_IMAGE_BAR, IDR_IMAGE_BAR, IDR_IMAGE_EDITOR };

// The freedesktop icon names of the frames' commands. A command missing here has no standard
// name and keeps its drawn picture.
const BarIconNames kIconNames[] = {
    { 37147, { "go-previous" } }, // Back
    { 37146, { "go-next" } }, // Forward
    { 32982, { "go-previous" } }, // Previous Image
    { 32981, { "go-next" } }, // Next Image
    { 36217, { "view-refresh" } }, // Rescan
    { 32810, { "media-playback-start" } }, // Slideshow
    { 32917, { "system-file-manager" } }, // Run > Explorer
    { 32914, { "system-search" } }, // Run > Global Search
    { 32915, { "zoom-in" } }, // Run > Zoom, the magnifier
    { 36750, { "preferences-desktop-wallpaper" } }, // Run > Wallpaper Changer
    { 57635, { "edit-cut" } }, { 57634, { "edit-copy" } }, { 57637, { "edit-paste" } },
    { 32783, { "edit-delete" } }, { 33432, { "view-sort-ascending" } }, // the sort order drop-down
    { 33447, { "view-grid", "view-list" } }, // the view style cycle
    { 36769, { "object-rotate-right" } }, { 36772, { "object-rotate-left" } },
    { 33418, { "zoom-in" } }, { 33419, { "zoom-out" } }, { 36546, { "zoom-fit-best" } },
    { 36547, { "zoom-original" } },
    { 36540, { "edit-select-all" } }, // the selection shapes drop-down
    { 36450, { "document-edit" } }, // Edit Mode
    { 57603, { "document-save" } }, { 36539, { "edit-undo" } }, { 36453, { "edit-redo" } },
    { 37112, { "document-print" } }, // Print > Photos
};

// The colour of a command's group and the mark of its kind.
struct Look {
    DWORD tile;
    int mark; // 0 arrow left, 1 arrow right, 2 cross, 3 sheet, 4 circle, 5 bars
};

// Tile colours far enough apart to tell at a glance.
constexpr DWORD kBlue = 0x002868C8u, kRed = 0x00C83C28u, kGrey = 0x00707070u, kGreen = 0x0030A040u,
                kOrange = 0x00D09020u, kPurple = 0x008040B0u, kTeal = 0x0020A0A0u,
                kPink = 0x00C04880u;

// Every two commands of one bar differ in colour or mark.
Look LookOf(UINT command)
{
    switch (command) {
    case 37147: // Back
    case 32982: // Previous Image
        return { kBlue, 0 };
    case 37146: // Forward
    case 32981: // Next Image
        return { kBlue, 1 };
    case 32783: // Delete
        return { kRed, 2 };
    case 57635: // Cut
        return { kGrey, 2 };
    case 57634: // Copy
        return { kGrey, 3 };
    case 57637: // Paste
        return { kOrange, 3 };
    case 33432: // Sort
        return { kPurple, 3 };
    case 33447: // View style
        return { kRed, 5 };
    case 36769: // Rotate right
        return { kGreen, 1 };
    case 36772: // Rotate left
        return { kGreen, 0 };
    case 36217: // Rescan
        return { kGreen, 4 };
    case 32914: // Global Search
        return { kBlue, 4 };
    case 33419: // Zoom Out
    case 36540: // Selection
    case 32915: // Zoom, the magnifier
        return { kOrange, 4 };
    case 32810: // Slideshow
        return { kPurple, 5 };
    case 32917: // Explorer
        return { kTeal, 5 };
    case 36750: // Wallpaper Changer
        return { kPink, 5 };
    case 37112: // Print Photos
        return { kGrey, 5 };
    // The presentation pad's commands, told apart on each of its two bars.
    case 36895: // Copy To
        return { kGrey, 3 };
    case 36896: // Move To
        return { kOrange, 1 };
    case 36897: // Link To
        return { kTeal, 4 };
    case 32910: // Effects
        return { kPink, 4 };
    case 36546: // Best Fit
        return { kOrange, 4 };
    case 32837: // Toggle Bookmark
        return { kPurple, 4 };
    case 36420: // Play Sound
    case 37140: // the show's Sound
        return { kBlue, 5 };
    case 32965: // Play Movie
        return { kPurple, 1 };
    case 36763: // Exit
        return { kGrey, 2 };
    case 37141: // File Info
        return { kBlue, 4 };
    case 37138: // Begin
        return { kTeal, 0 };
    case 37139: // End
        return { kTeal, 1 };
    case 36893: // Pause
        return { kPurple, 5 };
    default:
        return { 0x00506EA0u + (command % 7) * 0x00100800u, 5 };
    }
}

// A picture of kImage squared pixels in the middle of a button's side x side cell.
void PutCentred(std::vector<DWORD>& strip, int width, int index, int side, const DWORD* picture)
{
    const int margin = (side - kImage) / 2;
    for (int y = 0; y < kImage; ++y)
        std::memcpy(&strip[static_cast<size_t>((y + margin) * width + index * side + margin)],
            &picture[y * kImage], sizeof(DWORD) * kImage);
}

void DrawButton(std::vector<DWORD>& strip, int width, int index, int side, UINT command)
{
    const Look look = LookOf(command);
    DWORD tile[kImage * kImage];
    std::fill(std::begin(tile), std::end(tile), kClear);
    auto put = [&](int x, int y, DWORD rgb) {
        if (x >= 0 && x < kImage && y >= 0 && y < kImage)
            tile[y * kImage + x] = rgb;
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
    PutCentred(strip, width, index, side, tile);
}

// The theme's picture of one of the command's names (with suffix: "-symbolic" asks for the
// monochrome form); false when no theme has any of them.
bool PutIcon(std::vector<DWORD>& strip, int width, int index, const BarPictureSet& set,
    UINT command, const char* suffix, glimmora::comctl::IconLookup::Sizes sizes,
    glimmora::comctl::IconLookup& icons)
{
    for (size_t i = 0; i < set.nameCount; ++i) {
        const BarIconNames& row = set.names[i];
        if (row.command != command)
            continue;
        for (const char* name : row.names) {
            std::vector<std::uint32_t> icon;
            if (name && icons.Load(std::string(name) + suffix, set.side, &icon, sizes)) {
                const COLORREF face = GetSysColor(COLOR_BTNFACE);
                glimmora::comctl::PutIconOverFace(icon, set.side,
                    RGB(GetBValue(face), GetGValue(face), GetRValue(face)), kClear,
                    reinterpret_cast<std::uint32_t*>(&strip[static_cast<size_t>(index * set.side)]),
                    width);
                return true;
            }
        }
    }
    return false;
}

bool PutDrawn(std::vector<DWORD>& strip, int width, int index, int side, UINT command)
{
    DWORD drawn[kImage * kImage];
    if (!DrawBarPicture(command, drawn))
        return false;
    PutCentred(strip, width, index, side, drawn);
    return true;
}

// A theme's full-colour picture drawn for the bar's size first; then ours, drawn to be told
// apart from its neighbours on the bar, which reads better than a theme's picture scaled down
// from another size or its monochrome form; then those; then a tile.
void PutPicture(std::vector<DWORD>& strip, int width, int index, const BarPictureSet& set,
    UINT command, glimmora::comctl::IconLookup* icons)
{
    using Sizes = glimmora::comctl::IconLookup::Sizes;
    if (icons && PutIcon(strip, width, index, set, command, "", Sizes::MatchingOnly, *icons))
        return;
    if (PutDrawn(strip, width, index, set.side, command))
        return;
    if (icons
        && (PutIcon(strip, width, index, set, command, "", Sizes::Closest, *icons)
            || PutIcon(strip, width, index, set, command, "-symbolic", Sizes::Closest, *icons)))
        return;
    DrawButton(strip, width, index, set.side, command);
}

} // namespace

const UINT* GetFrameBarIds(size_t* count)
{
    *count = std::size(kFrameBarIds);
    return kFrameBarIds;
}

BarPictureSet FrameBarPictureSet()
{
    return { kImage, kIconNames, std::size(kIconNames) };
}

std::vector<DWORD> MakeToolBarPictures(
    const UINT* items, size_t count, glimmora::comctl::IconLookup* icons)
{
    return MakeToolBarPictures(items, count, icons, FrameBarPictureSet());
}

std::vector<DWORD> MakeToolBarPictures(
    const UINT* items, size_t count, glimmora::comctl::IconLookup* icons, const BarPictureSet& set)
{
    const int side = std::max(set.side, kImage);
    const BarPictureSet sized { side, set.names, set.nameCount };
    int images = 0;
    for (size_t i = 0; i < count; ++i)
        images += items[i] != 0 ? 1 : 0;
    const int width = side * std::max(images, 1);
    std::vector<DWORD> strip(static_cast<size_t>(width * side), kClear);
    int index = 0;
    for (size_t i = 0; i < count; ++i) {
        if (items[i] == 0)
            continue;
        PutPicture(strip, width, index++, sized, items[i], icons);
    }
    return strip;
}

std::vector<DWORD> MakeDesktopToolBarPictures(const UINT* items, size_t count)
{
    return MakeDesktopToolBarPictures(items, count, FrameBarPictureSet());
}

std::vector<DWORD> MakeDesktopToolBarPictures(
    const UINT* items, size_t count, const BarPictureSet& set)
{
    // One lookup for the process: it keeps the themes' indexes it has read.
    static std::mutex lock;
    static glimmora::comctl::IconLookup* icons = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!icons)
        icons = new glimmora::comctl::IconLookup(
            glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    return MakeToolBarPictures(items, count, icons, set);
}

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
            strips.push_back(MakeDesktopToolBarPictures(t.items, t.count));
            rows.push_back({ t.id, kImage, kImage, t.items, t.count, strips.back().data() });
        }
    });
    return glimmora::afx::RegisterToolBarResources(module, rows.data(), rows.size());
}
