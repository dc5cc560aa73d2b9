// resources/corvan/frame_menus.cpp
//
// The "&Run" menu: the windows a frame opens, and the recent albums, images and folders whose
// popups are filled as they open.
#include "resources/corvan/frame_menus.h"

#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

constexpr MenuTemplateItem kRunMenu[] = {
    { MF_POPUP | MF_END, 0, "&Run" },
    { MF_STRING, 32913, "&Album Manager" },
    { MF_STRING, 32917, "&Explorer" },
    { MF_STRING, 32914, "Global &Search" },
    { MF_STRING, 36750, "&Wallpaper Changer" },
    { MF_STRING, 32915, "&Zoom" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_POPUP, 0, "A&lbums" },
    { MF_STRING | MF_END, 33000, "Recent" },
    { MF_POPUP, 0, "&Images" },
    { MF_STRING | MF_END, 33100, "Recent" },
    { MF_POPUP | MF_END, 0, "&Folders" },
    { MF_STRING | MF_END, 33200, "Recent" },
};

const glimmora::user::MenuResource kMenus[] = {
    { IDR_RUN_MENU, kRunMenu, std::size(kRunMenu) },
};

} // namespace

BOOL RegisterFrameMenus(HINSTANCE module)
{
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus));
}
