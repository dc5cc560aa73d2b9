// resources/corvan/folder_tree_menu.h
//
// The folder tree's context menu (296): its first popup "DirView" holds the folder commands
// the tree, the document and the frame answer.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_FOLDER_TREE_MENU = 296,
};

// Registers the menu with the menu layer under module; idempotent.
BOOL RegisterFolderTreeMenu(HINSTANCE module);
