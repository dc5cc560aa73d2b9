// resources/corvan/folder_tree_menu.cpp
//
// The folder tree's context menu: the folder's mosaic or slideshow, an album made from it,
// new, deleted and renamed folders, paste, the parent folder and a rebuild of the tree.
#include "resources/corvan/folder_tree_menu.h"

#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

constexpr MenuTemplateItem kFolderTreeMenu[] = {
    { MF_POPUP | MF_END, 0, "DirView" },
    { MF_STRING, 32772, "&Mosaic" },
    { MF_STRING, 32810, "&Slideshow" },
    { MF_STRING, 36542, "Create &Album by Folder..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32781, "&Create New Folder" },
    { MF_STRING, 32783, "&Delete Folder" },
    { MF_STRING, 32784, "Re&name Folder" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 57637, "&Paste" },
    { MF_STRING, 36424, "&Up One Level" },
    { MF_STRING | MF_END, 33417, "&Refresh" },
};

const glimmora::user::MenuResource kMenus[] = {
    { IDR_FOLDER_TREE_MENU, kFolderTreeMenu, std::size(kFolderTreeMenu) },
};

} // namespace

BOOL RegisterFolderTreeMenu(HINSTANCE module)
{
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus));
}
