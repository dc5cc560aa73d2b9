// core/recent_lists.h
//
// The recent lists: the albums, images and folders the user opened last and the folders items
// were last moved or copied to, each at most 10 paths with the most recent first, kept in the
// registry sections "Album LRU", "Image LRU", "Folder LRU" and "MoveDir LRU" (string values
// "0" to "9"), and the recent-file menus built from them. Lists 3 (move menu) and 4 (copy
// menu) are one list. All lists and the menu map are shared by every window thread under
// one lock.
//
// Paths are compared as the file system compares them: with their case.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/user/user.h"

constexpr int kRecentAlbums = 0;
constexpr int kRecentImages = 1;
constexpr int kRecentFolders = 2;
constexpr int kRecentMoveFolders = 3;
constexpr int kRecentCopyFolders = 4;
constexpr int kRecentListSize = 10;
// The fixed "&Browse..." items that end the move and copy popups.
constexpr UINT kCommandMoveBrowse = 33401;
constexpr UINT kCommandCopyBrowse = 36400;

void LoadRecentLists();
void SaveRecentLists();
// Puts the path at the front of the list (an entry already there moves, keeping its text)
// or, with remove, takes it out; nothing for a null or empty path or another list number.
void UpdateRecentList(int list, LPCTSTR path, BOOL remove);
BOOL IsRecentListEmpty(int list);
void ClearRecentList(int list);
// A copy of the list and its first menu command id; FALSE (out empty, id 0) for another
// list number.
BOOL GetRecentList(int list, CStringArray& out, UINT* firstId = nullptr);
// Rebuilds the popup from the list: the entries before any fixed "&Browse..." item are
// replaced. Albums show their names from the album list (one that is not listed is left
// out); with the option ShowPath each text is followed by "|[" path "]".
void FillRecentMenu(int list, HMENU popup);
// The path behind a recent-menu command; empty when none.
CString GetRecentMenuPath(int list, UINT commandId);
