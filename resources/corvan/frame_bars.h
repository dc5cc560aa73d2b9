// resources/corvan/frame_bars.h
//
// The tool-bar resources of the document frames: each window kind's main bar (by the kind's
// resource id), the File list bar (142), the Image bar of the browsing windows (6) and of the
// image window (396 viewing, 530 editing). Buttons carry the commands of the menus and views;
// their 16 x 16 pictures come from the desktop's icon theme by each command's standard icon name,
// and are drawn in code for a command with no such name or when no theme has it in colour.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

#include <vector>

enum : UINT {
    IDR_FILE_LIST_BAR = 142,
    IDR_BROWSE_IMAGE_BAR = 6,
};

// Registers the frames' tool-bar resources under module (LoadToolBar finds them); idempotent.
BOOL RegisterFrameBarResources(HINSTANCE module);

// The resource ids of the frames' tool bars, the Image bars of the image window included.
const UINT* GetFrameBarIds(size_t* count);

// The side of a button's picture.
constexpr int kBarPictureSide = 16;

// The freedesktop icon names of a command's picture, tried in order (the second may be null).
struct BarIconNames {
    UINT command;
    const char* names[2];
};

// How a bar's pictures are made: their side (kBarPictureSide or more; a picture drawn in code
// sits in the middle of a larger one) and the icon names of its commands.
struct BarPictureSet {
    int side;
    const BarIconNames* names;
    size_t nameCount;
};

// The frames' bars: kBarPictureSide, the frames' commands' names.
BarPictureSet FrameBarPictureSet();

// The pictures of a bar's buttons (separators have none) side by side in one strip of
// 0x00RRGGBB pixels, magenta where the button shows through: each the full-colour picture of its
// command's icon names in icons (null: none looked up), else drawn, else the names' monochrome
// ("-symbolic") form. The desktop's form looks in the user's theme, then Tango, Adwaita and
// hicolor.
std::vector<DWORD> MakeToolBarPictures(
    const UINT* items, size_t count, glimmora::comctl::IconLookup* icons);
std::vector<DWORD> MakeDesktopToolBarPictures(const UINT* items, size_t count);
// The same for a bar of another set: set.side squared pictures, by set's names.
std::vector<DWORD> MakeToolBarPictures(
    const UINT* items, size_t count, glimmora::comctl::IconLookup* icons, const BarPictureSet& set);
std::vector<DWORD> MakeDesktopToolBarPictures(
    const UINT* items, size_t count, const BarPictureSet& set);

// The picture drawn in code for command (kBarPictureSide squared pixels, magenta where clear);
// FALSE when none is drawn for it.
BOOL DrawBarPicture(UINT command, DWORD* pixels);
