// resources/corvan/frame_icons.cpp
//
// The icon of the program's windows: a photo print (a white border around a sky, a sun and
// two hills), drawn here at each size the desktop asks for rather than stored as pixels, with
// every pixel sampled 4 x 4 times so edges stay smooth at 16 pixels too. Every window kind's
// resource id carries it, so a frame finds its icon under its own id.
#include "resources/corvan/frame_icons.h"

#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r, g, b, a;
};

// The picture at a point of the unit square (0..1 both ways, y down).
Colour PhotoAt(double x, double y)
{
    const Colour none { 0, 0, 0, 0 };
    // The print: a square with rounded corners, its border white, a grey edge outside.
    const double inset = 0.04;
    const double radius = 0.08;
    const double dx = std::max({ inset + radius - x, x - (1 - inset - radius), 0.0 });
    const double dy = std::max({ inset + radius - y, y - (1 - inset - radius), 0.0 });
    const double corner = std::hypot(dx, dy);
    if (corner > radius)
        return none;
    if (corner > radius - 0.035)
        return { 0.45, 0.47, 0.50, 1 };
    const double border = 0.14;
    if (x < border || x > 1 - border || y < border || y > 1 - border)
        return { 1, 1, 1, 1 };
    // The picture: hills in front of the sun in front of the sky.
    const double front = 0.80 - 0.07 * std::sin((x - 0.1) * 7.0);
    if (y > front)
        return { 0.27, 0.58, 0.25, 1 };
    const double back = 0.66 - 0.10 * std::cos((x - 0.55) * 5.0);
    if (y > back)
        return { 0.45, 0.72, 0.33, 1 };
    if (std::hypot(x - 0.66, y - 0.36) < 0.11)
        return { 0.98, 0.80, 0.20, 1 };
    const double t = (y - border) / (1 - 2 * border);
    return { 0.36 + 0.30 * t, 0.62 + 0.22 * t, 0.92 + 0.05 * t, 1 };
}

std::vector<DWORD> DrawPhoto(int side)
{
    std::vector<DWORD> out(static_cast<size_t>(side) * side);
    constexpr int kSamples = 4;
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c = PhotoAt(
                        (px + (sx + 0.5) / kSamples) / side, (py + (sy + 0.5) / kSamples) / side);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            DWORD pixel = 0;
            if (a > 0) {
                auto channel = [&](double v) {
                    return static_cast<DWORD>(std::clamp(v / a * 255.0 + 0.5, 0.0, 255.0));
                };
                const DWORD alpha = static_cast<DWORD>(
                    std::clamp(a / (kSamples * kSamples) * 255.0 + 0.5, 0.0, 255.0));
                pixel = (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
            }
            out[static_cast<size_t>(py) * side + px] = pixel;
        }
    return out;
}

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
    made.emplace_back(side, DrawPhoto(side));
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
