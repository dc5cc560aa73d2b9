// tests/mosaic/mosaic_window_support.h
//
// What the window tests of the grid share: a folder of generated photos (solid colours, one
// per file, in name order), an empty album file, and the check that a cell of a saved grid
// shows its photo's colour at its centre.
#pragma once

#include "album/album_storage.h"
#include "imagefile/image_file_services.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace glimmora::test {

// The image-file layer as the main library's start installs it: the picture types and the
// thumbnail decoder.
struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

inline COLORREF PhotoColour(int i)
{
    static const COLORREF kColours[]
        = { RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200), RGB(230, 190, 40),
              RGB(150, 60, 170), RGB(40, 170, 170), RGB(240, 130, 40), RGB(90, 50, 20) };
    return kColours[i % 8];
}

// count photos "photo NN.jpg" of 320 x 240 in folder (three digits, "photo NNN.jpg", from a
// hundred photos on); returns their colours in name order.
inline std::vector<COLORREF> MakePhotoFolder(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder);
    std::vector<COLORREF> colours;
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, PhotoColour(i));
        char name[64];
        std::snprintf(name, sizeof name, count > 100 ? "/photo %03d.jpg" : "/photo %02d.jpg", i);
        EXPECT_EQ(KitSaveFile((folder + name).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
        colours.push_back(PhotoColour(i));
    }
    return colours;
}

inline bool MakeEmptyAlbum(const std::string& path)
{
    return CreateAlbumFile(nullptr, path.c_str()) != FALSE;
}

inline bool Near(std::uint32_t pixel, COLORREF colour)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - GetRValue(colour)) < 30 && std::abs(g - GetGValue(colour)) < 30
        && std::abs(b - GetBValue(colour)) < 30;
}

// The cell of item index in the grid's saved picture shows colour at the centre of its box.
inline bool CellShows(
    HWND grid, const glimmora::display::Surface& picture, int index, COLORREF colour)
{
    RECT r {};
    r.left = LVIR_BOUNDS;
    if (!SendMessage(
            grid, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    const int x = (r.left + r.right) / 2, y = r.top + (r.bottom - r.top) * 2 / 5;
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
        return false;
    return Near(picture.Pixel(x, y), colour);
}

// The view of a frame's first pane; splitters hold it under the same id further down.
inline HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

} // namespace glimmora::test
