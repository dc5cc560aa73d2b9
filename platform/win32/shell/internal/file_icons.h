// platform/win32/shell/internal/file_icons.h
//
// The icons SHGetFileInfo hands out with SHGFI_ICON: one small picture per broad content type
// (the indexes of ShellIconIndexForIconName), drawn here in code, since no icon theme is read.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

namespace glimmora::shell {

// A new icon for the index (an unknown index gets the plain file's), at the system's small or
// large icon size; the caller destroys it. Null when no icon can be made.
HICON CreateFileTypeIcon(int index, bool small);

// The system image list of the small or large icons: every index's picture, made once for
// the process and never destroyed (its users draw from it; none of them owns it). Null when
// it cannot be made.
HIMAGELIST SystemImageList(bool small);

} // namespace glimmora::shell
