// mosaic/mosaic_commands.h
//
// Command ids of the mosaic views' command map that the views answer themselves: sorting,
// bookmarks, the filtered panes, rescanning and export, and the picture-stepping commands the wheel
// posts.
#pragma once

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
constexpr UINT ID_NEXT_IMAGE = 32981;
constexpr UINT ID_PREVIOUS_IMAGE = 32982;
