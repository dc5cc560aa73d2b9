// mosaic/item_dialog_commands.h
//
// The ids of the grid windows' commands that open a dialog on their items.
#pragma once

#include "platform/win32/kernel/kernel.h"

constexpr UINT ID_ITEM_SAVE_AS = 33415;
constexpr UINT ID_ITEM_PROPERTIES = 33416;
constexpr UINT ID_JPEG_TRANSFORMATIONS = 36770;
constexpr UINT ID_SET_FRAME_AS_THUMBNAIL = 37162;
constexpr UINT ID_EDIT_EXIF_FIELDS = 37160;
constexpr UINT ID_LOOKS_LIKE = 36431;
constexpr UINT ID_FILE_ATTRIBUTES = 36899;
