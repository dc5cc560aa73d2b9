// platform/win32/shell/internal/trash.h
//
// The recycle bin is the FreeDesktop trash: a file on the home folder's file system goes to
// $XDG_DATA_HOME/Trash, one on another mount to that mount's $top/.Trash/$uid (when the
// administrator made a sticky .Trash) or $top/.Trash-$uid. Each trashed item is files/<name>
// with info/<name>.trashinfo beside it holding its original path (percent-encoded; relative
// to $top on other mounts) and deletion date.
//
// Our own code, not g_file_trash: GIO fixes the XDG folders at its first use in a process, so
// it could not follow a data folder that changes (tests point it into their own homes), and
// it gives no say over which trash a file on another mount lands in.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>

namespace glimmora::shell {

// Moves path (a file, a folder with its contents, or a link itself) into its trash. Returns
// ERROR_SUCCESS, or a Win32 error with nothing moved and no info file left behind:
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (the trash itself, a folder holding it, or a
// trash that cannot be made), or what the rename reported.
DWORD MoveToTrash(const std::string& path);

// The trash folder (holding files/ and info/) a path would be trashed into, or "" when none
// can be made.
std::string TrashFolderFor(const std::string& path);

// The Path= form of the FreeDesktop trash layout: bytes outside the URI's unreserved set and
// '/' become %XX.
std::string TrashPathEncode(const std::string& path);

} // namespace glimmora::shell
