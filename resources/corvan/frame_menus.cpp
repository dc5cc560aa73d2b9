// resources/corvan/frame_menus.cpp
//
// The "&Run" menu: the windows a frame opens, and the recent albums, images and folders whose
// popups are filled as they open; and the tool-bar buttons' drop-down menus.
#include "resources/corvan/frame_menus.h"

#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/explorer_menus.h"
#include "resources/corvan/image_window_resources.h"
#include "resources/corvan/mosaic_menus.h"

#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

// MF_END closes the level its row stands on, and a popup's rows follow it directly. On "&Run" it
// ends the bar, on each "Recent" it ends that one-row popup, and on "&Folders" it ends the Run
// popup itself, so an entry added after Folders must take over that flag.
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

// The document replaces the placeholder with the folders it visited.
constexpr MenuTemplateItem kHistoryDropDown[] = {
    { MF_POPUP | MF_END, 0, "History" },
    { MF_END, 0, "(empty)" },
};

// MF_STRING is zero, so the last row with MF_END alone is still a text item.
constexpr MenuTemplateItem kSelectionDropDown[] = {
    { MF_POPUP | MF_END, 0, "Selection" },
    { MF_STRING, 36462, "&None" },
    { MF_STRING, 36463, "&Rectangle" },
    { MF_END, 36465, "&Ellipse" },
};

// \xC2\xB0 is the degree sign in UTF-8. A hex escape takes in every hex digit after it, so a
// letter from A to F or a digit must not follow directly. The text after \t only displays the
// shortcut and binds no key.
constexpr MenuTemplateItem kRotateDropDown[] = {
    { MF_POPUP | MF_END, 0, "Rotate" },
    { MF_STRING, 36769, "Rotate 90\xC2\xB0 &Right\tCtrl+R" },
    { MF_STRING, 36772, "Rotate 90\xC2\xB0 &Left\tCtrl+L" },
    { MF_END, 36775, "Rotate &180\xC2\xB0" },
};

const glimmora::user::MenuResource kMenus[] = {
    { IDR_RUN_MENU, kRunMenu, std::size(kRunMenu) },
    { IDR_HISTORY_DROPDOWN_MENU, kHistoryDropDown, std::size(kHistoryDropDown) },
    { IDR_SELECTION_DROPDOWN_MENU, kSelectionDropDown, std::size(kSelectionDropDown) },
    { IDR_ROTATE_DROPDOWN_MENU, kRotateDropDown, std::size(kRotateDropDown) },
};

} // namespace

BOOL RegisterFrameMenus(HINSTANCE module)
{
    // The chain stops at the first failure and returns FALSE; later sets are then not registered,
    // and the earlier ones are not withdrawn here.
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus))
        && RegisterMosaicMenus(module) && RegisterImageWindowResources(module)
        && RegisterExplorerMenus(module) && RegisterAlbumManagerMenus(module);
}
