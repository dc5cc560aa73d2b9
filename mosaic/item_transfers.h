// mosaic/item_transfers.h
//
// What the grid and the full-screen view of its pictures do alike with a document's items:
// copy or move their files to a folder of the recent lists (or one the user picks), link
// them into an album or the parking window, and delete them -- in an album after asking
// whether the linked files go too. The grid collects its selected rows, the full-screen view
// its current picture; both hand the items here.
#pragma once

#include "core/album_list.h"

#include "platform/afx/collections.h"
#include "platform/win32/user/user.h"

class CCorvaDoc;

// Copies the items' files to the folder of command id (36400 "&Browse..." asks for one, the
// others are the copy-to list's folders, 36300 on), which then heads the list; the folder's
// own document takes over the items' adjustments and fields. Consumes the items' references,
// also when nothing is done (no document, no folder chosen). TRUE when every file arrived.
BOOL CopyItemsToRecentFolder(HWND owner, CPtrArray& items, CCorvaDoc* doc, UINT id);
// The same for a move (33401 asks, the move-to list's folders are 33300 on); the document's
// views leave the files alone meanwhile. TRUE only when the user cancelled the folder
// chooser.
BOOL MoveItemsToRecentFolder(HWND owner, CPtrArray& items, CCorvaDoc* doc, UINT id);

// Links the items into the album of command id (the map's, from FillLinkToAlbumMenu) or the
// parking window (37117). Items of a folder are names in it; items of an album carry the
// album's category and custom field names for the time of the call, so that the target can
// map them. The items keep their references.
void LinkDocumentItemsToAlbum(
    HWND owner, CCorvaDoc* doc, const AlbumCommandMap& commands, const CPtrArray& items, UINT id);

// Whether deleting items of doc takes their files: a folder's items are their files (IDYES);
// the parking album never deletes files (IDNO); an ordinary album asks "Would you like to
// delete linked files too?" (IDYES, IDNO, or IDCANCEL to keep everything).
int AskDeleteLinkedFiles(HWND owner, CCorvaDoc* doc);
// Deletes the files through the shell (to the trash where the options say so, asking where
// they say so) while doc's views leave them alone. TRUE when the operation ran.
BOOL DeleteItemFiles(HWND owner, CCorvaDoc* doc, const CStringArray& paths);
