// platform/win32/shell/file_icons.cpp
//
// The file-type icons: each is drawn once at 32 x 32 (straight-alpha 0xAARRGGBB pixels), made
// known to the user layer as an icon resource of this layer's own module handle, and loaded
// from there at the size asked for, so every caller gets an icon of its own to destroy.
#include "platform/win32/shell/internal/file_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace glimmora::shell {
namespace {

constexpr int kSide = 32;
constexpr int kIconCount = 16; // the indexes of ShellIconIndexForIconName: 0 .. 15
constexpr UINT kFirstIconId = 1;

// The module the icons are registered under: an address of this layer's, never a real one.
HINSTANCE IconModule()
{
    static const char anchor = 0;
    return reinterpret_cast<HINSTANCE>(const_cast<char*>(&anchor));
}

constexpr DWORD Argb(BYTE r, BYTE g, BYTE b, BYTE a = 255)
{
    return (DWORD(a) << 24) | (DWORD(r) << 16) | (DWORD(g) << 8) | b;
}

constexpr DWORD kOutline = Argb(96, 96, 96);
constexpr DWORD kPaper = Argb(255, 255, 255);
constexpr DWORD kFold = Argb(210, 210, 210);
constexpr DWORD kFolder = Argb(238, 190, 70);
constexpr DWORD kFolderDark = Argb(196, 148, 40);

struct Canvas {
    std::array<DWORD, kSide * kSide> px {};

    void Put(int x, int y, DWORD c)
    {
        if (x >= 0 && y >= 0 && x < kSide && y < kSide)
            px[size_t(y) * kSide + size_t(x)] = c;
    }
    // [x0, x1) x [y0, y1)
    void Fill(int x0, int y0, int x1, int y1, DWORD c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, DWORD fill, DWORD line)
    {
        Fill(x0, y0, x1, y1, line);
        Fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    }
    void Disc(double cx, double cy, double r, DWORD c)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                    Put(x, y, c);
    }
    // A triangle standing on [x0, x1) at row y1 with its top at (apex, y0).
    void Peak(int x0, int x1, int apex, int y0, int y1, DWORD c)
    {
        for (int y = y0; y < y1; ++y) {
            const double t = double(y - y0 + 1) / double(y1 - y0);
            const int left = int(std::lround(apex - (apex - x0) * t));
            const int right = int(std::lround(apex + (x1 - apex) * t));
            Fill(left, y, right, y + 1, c);
        }
    }
};

// A sheet of paper with its top right corner folded: what every file type stands on.
void Page(Canvas& c)
{
    c.Frame(5, 1, 27, 31, kPaper, kOutline);
    for (int i = 0; i < 7; ++i) {
        c.Fill(27 - 7 + i, 1 + i, 27, 2 + i, Argb(0, 0, 0, 0)); // cut away
        c.Put(27 - 7 + i, 1 + i, kOutline);
    }
    c.Fill(20, 1, 21, 8, kOutline);
    c.Fill(20, 7, 27, 8, kOutline);
    for (int y = 2; y < 7; ++y)
        c.Fill(21, y, 19 + y, y + 1, kFold);
}

void Lines(Canvas& c, DWORD colour, int first)
{
    for (int y = first; y < 28; y += 3)
        c.Fill(8, y, y % 2 ? 21 : 24, y + 1, colour);
}

void Folder(Canvas& c, bool open)
{
    c.Frame(2, 6, 14, 10, kFolderDark, kOutline); // the tab
    c.Frame(2, 9, 30, 27, kFolderDark, kOutline);
    if (open) {
        c.Frame(5, 12, 28, 14, kPaper, kOutline); // a sheet inside
        for (int y = 14; y < 27; ++y) // the front leans out
            c.Fill(2 + (27 - y) / 3, y, 31 - (27 - y) / 4, y + 1, kFolder);
        c.Fill(2, 26, 31, 27, kOutline);
    } else {
        c.Frame(2, 12, 30, 27, kFolder, kOutline);
    }
}

void Monitor(Canvas& c, int x0, int y0, int scale)
{
    const int w = 13 * scale, h = 10 * scale;
    c.Frame(x0, y0, x0 + w, y0 + h, Argb(60, 60, 70), kOutline);
    c.Fill(x0 + 2, y0 + 2, x0 + w - 2, y0 + h - 2, Argb(90, 150, 220));
    c.Fill(x0 + w / 2 - scale, y0 + h, x0 + w / 2 + scale, y0 + h + 2 * scale, kOutline);
    c.Fill(x0 + w / 2 - 3 * scale, y0 + h + 2 * scale, x0 + w / 2 + 3 * scale, y0 + h + 3 * scale,
        kOutline);
}

std::array<DWORD, kSide * kSide> Draw(int index)
{
    Canvas c;
    switch (index) {
    case 1: // text
        Page(c);
        Lines(c, Argb(120, 120, 120), 11);
        break;
    case 2: // a program: a window
        c.Frame(2, 5, 30, 27, Argb(235, 235, 235), kOutline);
        c.Fill(3, 6, 29, 11, Argb(40, 90, 180));
        c.Fill(24, 7, 27, 10, Argb(230, 230, 230));
        break;
    case 3:
    case 4:
        Folder(c, index == 4);
        break;
    case 5: // pictures: a landscape
        Page(c);
        c.Frame(7, 10, 25, 26, Argb(120, 185, 240), kOutline);
        c.Disc(20, 14.5, 2.5, Argb(250, 210, 40));
        c.Peak(8, 24, 14, 15, 25, Argb(60, 150, 60));
        break;
    case 6: // video: a film strip
        Page(c);
        c.Fill(8, 10, 24, 27, Argb(40, 40, 40));
        for (int y = 11; y < 26; y += 3) {
            c.Fill(9, y, 11, y + 2, kPaper);
            c.Fill(21, y, 23, y + 2, kPaper);
        }
        c.Fill(12, 12, 20, 25, Argb(90, 150, 220));
        break;
    case 7: // sound: a note
        Page(c);
        c.Disc(12.5, 23.5, 3.2, Argb(40, 40, 40));
        c.Fill(15, 11, 17, 24, Argb(40, 40, 40));
        c.Fill(15, 11, 22, 14, Argb(40, 40, 40));
        break;
    case 8: // an archive: a box
        c.Frame(4, 8, 28, 28, Argb(190, 140, 80), kOutline);
        c.Frame(3, 5, 29, 10, Argb(210, 160, 95), kOutline);
        c.Fill(14, 5, 18, 28, Argb(150, 105, 55));
        break;
    case 9: // a document
        Page(c);
        Lines(c, Argb(50, 90, 190), 11);
        break;
    case 10: // a spreadsheet
        Page(c);
        c.Frame(8, 11, 24, 27, kPaper, Argb(40, 140, 60));
        for (int x = 13; x < 24; x += 5)
            c.Fill(x, 11, x + 1, 27, Argb(40, 140, 60));
        for (int y = 15; y < 27; y += 4)
            c.Fill(8, y, 24, y + 1, Argb(40, 140, 60));
        break;
    case 11: // a presentation
        Page(c);
        c.Frame(8, 12, 24, 23, Argb(240, 140, 50), kOutline);
        c.Fill(10, 25, 22, 26, Argb(120, 120, 120));
        break;
    case 12: // a web page: a globe
        Page(c);
        c.Disc(16, 19, 7, Argb(50, 110, 200));
        c.Fill(9, 18, 23, 19, kPaper);
        c.Fill(15, 12, 16, 26, kPaper);
        break;
    case 13: // a font: a letter A
        Page(c);
        c.Peak(8, 24, 16, 11, 27, Argb(40, 40, 40));
        c.Peak(12, 20, 16, 17, 27, kPaper);
        c.Fill(12, 22, 20, 24, Argb(40, 40, 40));
        break;
    case 14: // the computer
        Monitor(c, 3, 4, 2);
        break;
    case 15: // the network: two computers joined
        Monitor(c, 1, 2, 1);
        Monitor(c, 18, 16, 1);
        c.Fill(7, 15, 9, 24, kOutline);
        c.Fill(7, 22, 18, 24, kOutline);
        break;
    default: // any other file
        Page(c);
        break;
    }
    return c.px;
}

// Draws the icons and registers them, once.
void RegisterIcons()
{
    static std::once_flag once;
    static std::vector<std::array<DWORD, kSide * kSide>> pictures;
    static std::vector<glimmora::user::IconResource> rows;
    std::call_once(once, [] {
        pictures.reserve(kIconCount);
        for (int i = 0; i < kIconCount; ++i)
            pictures.push_back(Draw(i));
        for (int i = 0; i < kIconCount; ++i)
            rows.push_back({ kFirstIconId + UINT(i), kSide, kSide, pictures[size_t(i)].data() });
        glimmora::user::RegisterIconResources(IconModule(), rows.data(), rows.size());
    });
}

} // namespace

HICON CreateFileTypeIcon(int index, bool small)
{
    RegisterIcons();
    if (index < 0 || index >= kIconCount)
        index = 0;
    const int side = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    return static_cast<HICON>(LoadImage(IconModule(), MAKEINTRESOURCE(kFirstIconId + UINT(index)),
        IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
}

HIMAGELIST SystemImageList(bool small)
{
    static std::once_flag once[2];
    static HIMAGELIST lists[2] = {};
    const size_t which = small ? 0 : 1;
    std::call_once(once[which], [small, which] {
        const int side = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
        HIMAGELIST list = ImageList_Create(side, side, ILC_COLOR32 | ILC_MASK, kIconCount, 0);
        for (int i = 0; list && i < kIconCount; ++i) {
            HICON icon = CreateFileTypeIcon(i, small);
            // The indexes must stay those of ShellIconIndexForIconName: an icon that cannot be
            // made leaves no list rather than one whose images are out of place.
            const bool added = icon && ImageList_AddIcon(list, icon) == i;
            if (icon)
                DestroyIcon(icon);
            if (!added) {
                ImageList_Destroy(list);
                list = nullptr;
            }
        }
        lists[which] = list;
    });
    return lists[which];
}

} // namespace glimmora::shell
