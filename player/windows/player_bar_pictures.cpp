// player/windows/player_bar_pictures.cpp
//
// The player's tool-bar pictures (see player_bar_pictures.h). The desktop's theme is asked
// first, as every bar of the desktop does; a machine without any theme still gets buttons that
// can be told apart: plain dark marks of the usual media shapes.
#include "player/windows/player_bar_pictures.h"

#include "player/windows/player_commands.h"

#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSide = kPlayerBarPicture;
constexpr DWORD kClear = 0x00FF00FFu;
constexpr DWORD kInk = 0x00303030u;

// One picture drawn in its cell of the strip.
class Cell {
public:
    Cell(std::vector<DWORD>& strip, int width, int index)
        : m_strip(strip)
        , m_width(width)
        , m_left(index * kSide)
    {
    }
    void Put(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kSide && y < kSide)
            m_strip[static_cast<size_t>(y * m_width + m_left + x)] = kInk;
    }
    void Box(int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Put(x, y);
    }
    // A triangle with its point at tipX, its base at baseX, centred on the middle row.
    void Triangle(int baseX, int tipX)
    {
        const int length = std::abs(tipX - baseX);
        const int step = tipX > baseX ? 1 : -1;
        for (int i = 0; i <= length; ++i) {
            const int half = (length - i) * 6 / std::max(length, 1);
            for (int y = kSide / 2 - half; y <= kSide / 2 + half - 1; ++y)
                Put(baseX + i * step, y);
        }
    }

private:
    std::vector<DWORD>& m_strip;
    int m_width;
    int m_left;
};

void Draw(Cell& cell, UINT command)
{
    switch (command) {
    case ID_PLAYER_PREVIOUS:
        cell.Box(4, 4, 6, 16);
        cell.Triangle(15, 6);
        break;
    case ID_PLAYER_PAUSE:
        cell.Box(5, 4, 8, 16);
        cell.Box(12, 4, 15, 16);
        break;
    case ID_PLAYER_NEXT:
        cell.Box(14, 4, 16, 16);
        cell.Triangle(5, 14);
        break;
    case ID_PLAYER_RESTART:
        cell.Box(3, 4, 5, 16);
        cell.Triangle(11, 5);
        cell.Triangle(17, 11);
        break;
    case ID_PLAYER_CAPTIONS: // a line of text under a picture's frame
        cell.Box(3, 3, 17, 4);
        cell.Box(3, 3, 4, 12);
        cell.Box(16, 3, 17, 12);
        cell.Box(3, 11, 17, 12);
        cell.Box(5, 14, 15, 16);
        break;
    case ID_PLAYER_THUMBNAILS: // four small pictures
        cell.Box(3, 3, 9, 9);
        cell.Box(11, 3, 17, 9);
        cell.Box(3, 11, 9, 17);
        cell.Box(11, 11, 17, 17);
        break;
    case ID_PLAYER_MUTE: // a speaker with a cross
        cell.Box(3, 8, 6, 12);
        cell.Triangle(10, 5);
        for (int i = 0; i < 5; ++i) {
            cell.Put(12 + i, 8 + i - 1);
            cell.Put(16 - i, 8 + i - 1);
        }
        break;
    case ID_PLAYER_SETUP: // a ring with teeth
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int dx = 2 * x - 19, dy = 2 * y - 19, d = dx * dx + dy * dy;
                if ((d >= 36 && d <= 121) || (d <= 196 && (std::abs(dx) <= 2 || std::abs(dy) <= 2)))
                    cell.Put(x, y);
            }
        break;
    default: // Exit: a cross
        for (int i = 0; i < 12; ++i) {
            cell.Box(4 + i, 4 + i, 6 + i, 5 + i);
            cell.Box(14 - i, 4 + i, 16 - i, 5 + i);
        }
        break;
    }
}

} // namespace

std::vector<DWORD> MakePlayerBarPictures()
{
    using glimmora::comctl::IconLookup;
    int images = 0;
    for (size_t i = 0; i < kPlayerToolBarCount; ++i)
        images += kPlayerToolBar[i].id ? 1 : 0;
    const int width = kSide * std::max(images, 1);
    std::vector<DWORD> strip(static_cast<size_t>(width) * kSide, kClear);
    IconLookup icons(glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::uint32_t faceRgb = RGB(GetBValue(face), GetGValue(face), GetRValue(face));
    int index = 0;
    for (size_t i = 0; i < kPlayerToolBarCount; ++i) {
        const PlayerCommand& button = kPlayerToolBar[i];
        if (!button.id)
            continue;
        std::vector<std::uint32_t> icon;
        const std::string name = button.text;
        if (icons.Load(name, kSide, &icon) || icons.Load(name + "-symbolic", kSide, &icon)) {
            glimmora::comctl::PutIconOverFace(icon, kSide, faceRgb, kClear,
                reinterpret_cast<std::uint32_t*>(&strip[static_cast<size_t>(index * kSide)]),
                width);
        } else {
            Cell cell(strip, width, index);
            Draw(cell, button.id);
        }
        ++index;
    }
    return strip;
}
