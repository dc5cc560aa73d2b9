// mosaic/mosaic_commands.h
//
// Command ids of the mosaic views' command map that the views answer themselves: sorting,
// bookmarks, the filtered panes, rescanning and export, and the picture-stepping commands the wheel
// posts.
#pragma once

#include "core/base_frame.h"
#include "platform/win32/kernel/kernel.h"

constexpr UINT ID_SORT_CUSTOM = 32776;
constexpr UINT ID_SORT_NAME = 32777;
constexpr UINT ID_SORT_SIZE = 32778;
constexpr UINT ID_SORT_DATE = 32779;
constexpr UINT ID_SORT_ASCENDING = 32780;
constexpr UINT ID_SORT_TYPE = 32813;
constexpr UINT ID_SORT_MODE_CYCLE = 33432;
constexpr UINT ID_SAVE_ORDER = 33445;
constexpr UINT ID_SHOW_SELECTED_ONLY = 32836;
constexpr UINT ID_BOOKMARK_TOGGLE = 32837;
constexpr UINT ID_BOOKMARK_CLEAR_ALL = 32838;
constexpr UINT ID_BOOKMARK_NEXT = 32839;
constexpr UINT ID_BOOKMARK_PREVIOUS = 32840;
constexpr UINT ID_SHOW_FOUND_ONLY = 32905;
constexpr UINT ID_RESCAN = 36217;
constexpr UINT ID_EXPORT = 36646;
constexpr UINT ID_PRINT_IMAGE = 33436;
constexpr UINT ID_PRINT_PHOTOS = 37112;
constexpr UINT ID_PRINT_THUMBNAILS = 33437;
constexpr UINT ID_NEXT_IMAGE = 32981;
constexpr UINT ID_PREVIOUS_IMAGE = 32982;

// The rest of the views' command map (edit, open, shell, selection and tool commands).
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_INVERT_SELECTION = 32782;
constexpr UINT ID_EDIT_DELETE = 32783;
constexpr UINT ID_RENAME = 32784;
constexpr UINT ID_RENAME_BUTTON = 32832;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_EDIT_IMAGE = 36637;
constexpr UINT ID_FORM = 36208;
// ID_SHELL_OPEN and the user's shell commands' range are the frame's (core/base_frame.h).
constexpr UINT ID_SHELL_EXPLORE = 36767;
constexpr UINT ID_SHELL_CUSTOMIZE = 36562;
constexpr UINT ID_CURRENT_ITEM = 36222;
constexpr UINT ID_REFRESH_THUMBNAIL = 36221;
constexpr UINT ID_SELECT_BOOKMARKED = 36529;
constexpr UINT ID_SELECT_BROKEN_LINKS = 36760;
constexpr UINT ID_CUSTOMIZE_PANE = 32826;
constexpr UINT ID_FIELDS = 32969;
constexpr UINT ID_STYLE_FIRST = 33448; // thumbnails vertical, horizontal, data list, file list
constexpr UINT ID_STYLE_LAST = 33451;
constexpr UINT ID_ROTATE_RIGHT = 36769;
constexpr UINT ID_ROTATE_LEFT = 36772;
constexpr UINT ID_ROTATE_180 = 36775;

// A command of the menus whose work is done by a part of the program that is not there yet:
// present, and disabled by its update handler. first..last is an id range.
struct PendingCommand {
    UINT first;
    UINT last;
};
// The table, ending with {0, 0}.
const PendingCommand* GetPendingCommands();
BOOL IsPendingCommand(UINT id);
