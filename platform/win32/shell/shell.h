// platform/win32/shell/shell.h
//
// The shell layer: what the product uses of shell32, over GIO and the XDG conventions.
// Other folders include this header only.
#pragma once

#include "platform/win32/shell/change_notify.h"
#include "platform/win32/shell/desktop_associations.h"
#include "platform/win32/shell/desktop_wallpaper.h"
#include "platform/win32/shell/drop_files.h"
#include "platform/win32/shell/file_info.h"
#include "platform/win32/shell/file_operation.h"
#include "platform/win32/shell/folder_browser.h"
#include "platform/win32/shell/item_id_list.h"
#include "platform/win32/shell/notify_icon.h"
#include "platform/win32/shell/shell_execute.h"
#include "platform/win32/shell/shell_link.h"
#include "platform/win32/shell/user_folders.h"
