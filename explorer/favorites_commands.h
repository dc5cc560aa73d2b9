// explorer/favorites_commands.h
//
// What the frames' favourites commands do with this layer's dialogs and file: adding the
// active document's chosen albums, folders or files, and running a favourite chosen in the
// "Favorites" dialog. Installed as frame hooks when the library starts.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

class CCorvaDoc;

// "&Add...": the kinds that have paths go to the add dialog; each path of the chosen kind
// becomes a favourite (an album named as its file names it; a file described by its comment
// when the dialog's box is on).
void AddFavoritesFromDocument(HWND owner, CCorvaDoc* doc);
// "More...": the favourite chosen in the dialog, resolved; S_OK with its kind and path to
// open, S_FALSE when none was chosen (or the shell left it), a failure when it cannot be run.
// A link that resolving moved is stored back at its place.
HRESULT ChooseFavoriteToRun(HWND owner, DWORD* kind, CString* path);
void OrganizeFavorites(HWND owner);
