// resources/corvan/frame_icons.cpp
//
// The icon of the program's windows: the photo print of icon_drawing.h, drawn at each size
// the desktop asks for rather than stored as pixels (the desktop's icon files are drawn from
// the same function). Every window kind's resource id carries it, so a frame finds its icon
// under its own id.
#include "resources/corvan/frame_icons.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/icon_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The resource ids of the window kinds' templates (image, explorer, album manager, search,
// folder, album, data, wallpaper changer, parking), and of the notification-area icon shown
// while the boss key hides the windows.
constexpr UINT kFrameIds[] = { 6, 2, 3, 4, 210, 222, 414, 601, 729, 391 };

} // namespace

const DWORD* FrameIconPixels(int side)
{
    static std::mutex lock;
    static std::vector<std::pair<int, std::vector<DWORD>>> made;
    if (side <= 0 || side > 256)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [size, pixels] : made)
        if (size == side)
            return pixels.data();
    const std::vector<std::uint32_t> pixels = DrawProductIcon(ProductIcon::Program, side);
    made.emplace_back(side, std::vector<DWORD>(pixels.begin(), pixels.end()));
    return made.back().second.data();
}

BOOL RegisterFrameIcons(HINSTANCE module)
{
    constexpr int kSides[] = { 16, 32, 48 };
    std::vector<glimmora::user::IconResource> rows;
    for (UINT id : kFrameIds)
        for (int side : kSides)
            rows.push_back({ id, side, side, FrameIconPixels(side) });
    return glimmora::user::RegisterIconResources(module, rows.data(), rows.size());
}

namespace {

// icon id   the freedesktop names of its picture, tried in order
const struct {
    UINT id;
    const char* names[2];
} kDialogButtons[] = {
    // At 16 pixels the themes' document-open reads as a disk and document-save as an arrow
    // into a tray: an open folder and a floppy disk are what a person reads as Load and Save.
    { 320, { "folder-open", "document-open" } }, // Browse, Load scenario
    { 327, { "go-up" } }, // Move up
    { 328, { "go-down" } }, // Move down
    { 330, { "list-add" } }, // Add
    { 331, { "list-remove", "edit-delete" } }, // Delete
    { 332, { "media-floppy", "document-save" } }, // Save
    { 533, { "document-new" } }, // New scenario (save dialog)
    { 581, { "document-new" } }, // New scenario (editor)
    { 722, { "document-properties", "preferences-system" } }, // Import, export, delete
    { 355, { "go-up" } }, // Up
    { 356, { "go-down" } }, // Down, Take
    { 709, { "edit-copy" } }, // Copy
    { 710, { "edit-paste" } }, // Paste
};

} // namespace

BOOL RegisterDialogButtonIconsOnFirstUse(HINSTANCE module)
{
    UINT ids[std::size(kDialogButtons)];
    for (size_t i = 0; i < std::size(kDialogButtons); ++i)
        ids[i] = kDialogButtons[i].id;
    return glimmora::user::RegisterIconResourcesOnFirstUse(
        module, ids, std::size(ids), RegisterDialogButtonIcons);
}

BOOL RegisterDialogButtonIcons(HINSTANCE module)
{
    constexpr int kSide = 16;
    static std::once_flag once;
    static std::vector<std::vector<DWORD>> pictures;
    static std::vector<glimmora::user::IconResource> rows;
    std::call_once(once, [] {
        glimmora::comctl::IconLookup icons(
            glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
        pictures.reserve(std::size(kDialogButtons));
        for (const auto& button : kDialogButtons) {
            std::vector<std::uint32_t> pixels;
            for (const char* name : button.names)
                if (name && icons.Load(name, kSide, &pixels))
                    break;
            if (pixels.size() != static_cast<size_t>(kSide * kSide))
                continue;
            pictures.emplace_back(pixels.begin(), pixels.end());
            rows.push_back({ button.id, kSide, kSide, pictures.back().data() });
        }
    });
    return !rows.empty() && glimmora::user::RegisterIconResources(module, rows.data(), rows.size());
}
