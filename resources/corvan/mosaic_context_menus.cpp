// resources/corvan/mosaic_context_menus.cpp
//
// The grids' context menus. They share their parts: opening and presenting, the clipboard
// and the transfers (the "Copy To", "Move To" and "Link To" popups are filled as they open),
// the changes to the files, the sound and mail commands and the properties. An album adds
// its main item, the album family the item's source folder, a search result the item's own
// album, the parking window its clearing; a search result changes no names.
#include "resources/corvan/mosaic_context_menus.h"

#include <array>
#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

template <size_t... N> constexpr auto Join(const MenuTemplateItem (&... parts)[N])
{
    std::array<MenuTemplateItem, (N + ...)> out {};
    size_t at = 0;
    (([&] {
        for (const MenuTemplateItem& item : parts)
            out[at++] = item;
    }()),
        ...);
    return out;
}

constexpr MenuTemplateItem kHead[] = {
    { MF_POPUP | MF_END, 0, "Mosaic" },
    { MF_STRING, 57601, "&Open" },
    { MF_STRING, 36637, "&Edit" },
};

constexpr MenuTemplateItem kSourceFolder[] = {
    { MF_STRING, 36414, "Open Source &Folder" },
};

constexpr MenuTemplateItem kItemAlbum[] = {
    { MF_STRING, 36415, "&Album" },
};

constexpr MenuTemplateItem kShellAndShow[] = {
    { MF_POPUP, 0, "S&hell" },
    { MF_STRING, 36559, "&Open" },
    { MF_STRING, 36767, "&Explore" },
    { MF_END, 36562, "&Customize..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32810, "&Slideshow" },
    { MF_STRING, 32949, "&Full Screen\tCtrl+F" },
    { MF_SEPARATOR, 0, nullptr },
};

constexpr MenuTemplateItem kCut[] = {
    { MF_STRING, 57635, "Cu&t\tCtrl+X" },
};

constexpr MenuTemplateItem kCopy[] = {
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
};

constexpr MenuTemplateItem kPaste[] = {
    { MF_STRING, 57637, "&Paste\tCtrl+V" },
};

// The recent folders come in front of "&Browse..."; the registered albums replace the first
// item of "&Link To" and the parking window follows them.
constexpr MenuTemplateItem kTransfers[] = {
    { MF_POPUP, 0, "Copy T&o" },
    { MF_END, 36400, "&Browse..." },
    { MF_POPUP, 0, "&Move To" },
    { MF_END, 33401, "&Browse..." },
    { MF_POPUP, 0, "&Link To" },
    { MF_END, 36000, "[No registered  editable albums]" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32783, "&Delete\tDel" },
};

constexpr MenuTemplateItem kRename[] = {
    { MF_STRING, 32784, "&Rename\tF2" },
};

constexpr MenuTemplateItem kMainItem[] = {
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33434, "&Main Item" },
};

constexpr MenuTemplateItem kClearParking[] = {
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 37118, "Clear Parking" },
};

constexpr MenuTemplateItem kPictures[] = {
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36769, "Rotate 90\xC2\xB0 Right\tCtrl+R" },
    { MF_STRING, 36772, "Rotate 90\xC2\xB0 Left\tCtrl+L" },
    { MF_STRING, 36221, "Refres&h Thumbnail\tShift+F5" },
};

constexpr MenuTemplateItem kTail[] = {
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36420, "&Play Sound\tCtrl+S" },
    { MF_STRING, 37163, "A&ttach Sound..." },
    { MF_STRING, 36421, "&Send..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING | MF_END, 33416, "&Properties" },
};

constexpr auto kFolderMenu
    = Join(kHead, kShellAndShow, kCut, kCopy, kPaste, kTransfers, kRename, kPictures, kTail);
constexpr auto kAlbumMenu = Join(kHead, kSourceFolder, kShellAndShow, kCut, kCopy, kPaste,
    kTransfers, kRename, kMainItem, kPictures, kTail);
constexpr auto kSearchMenu
    = Join(kHead, kSourceFolder, kItemAlbum, kShellAndShow, kCopy, kTransfers, kPictures, kTail);
constexpr auto kParkingMenu = Join(kHead, kSourceFolder, kShellAndShow, kCut, kCopy, kPaste,
    kTransfers, kClearParking, kPictures, kTail);

const glimmora::user::MenuResource kMenus[] = {
    { IDR_FOLDER_CONTEXT_MENU, kFolderMenu.data(), kFolderMenu.size() },
    { IDR_ALBUM_CONTEXT_MENU, kAlbumMenu.data(), kAlbumMenu.size() },
    { IDR_SEARCH_CONTEXT_MENU, kSearchMenu.data(), kSearchMenu.size() },
    { IDR_PARKING_CONTEXT_MENU, kParkingMenu.data(), kParkingMenu.size() },
};

} // namespace

BOOL RegisterMosaicContextMenus(HINSTANCE module)
{
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus));
}
