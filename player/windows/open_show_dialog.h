// player/windows/open_show_dialog.h
//
// Choosing the show to play when the player is started without one: the show packages
// ("*.kds") of a folder (by default the program's own), each named by its one-line summary.
// None readable: nothing to choose; exactly one: that one, without asking; several: the user
// picks one in a modal dialog, whose Path line follows the selection.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/user/user.h"

#include <vector>

inline constexpr int kOpenShowDialogId = 221;
inline constexpr int kOpenShowListId = 1057;
inline constexpr int kOpenShowPathId = 1058;

struct ShowChoice {
    CString summary;
    CString path;
};

// The readable shows of folder (null or empty: the program's folder), in the order the
// folder lists them; files that are no show are left out.
std::vector<ShowChoice> FindShowChoices(LPCSTR folder);

// TRUE with a path when a show was chosen, TRUE with count 0 and path untouched when there
// was none to choose; FALSE when the user cancelled.
BOOL OpenShowDialog(HWND owner, LPCSTR folder, CString& path, int& count);
