// album/maintenance/followed_renames.h
//
// Album items follow the files the program moved or renamed (core/file_rename_journal.h): an
// open album as the broadcast comes, a closed one from the rename journal when it is next
// opened or read again. An item follows a rename only while its file is missing at its own
// path, so a new file that later took the old name keeps the items that are really its own,
// and a rename applied twice changes nothing the second time. A folder's rename moves every
// item below it.
#pragma once

#include "album/maintenance/album_maintenance_doc.h"

// The items at oldPath, or below it when it is a folder, whose files are missing there take the
// place under newPath (fields, thumbnail and order kept; each item written). Returns how many
// items changed; the views are told when any did.
int FollowFileRename(IAlbumMaintenanceDoc& doc, LPCTSTR oldPath, LPCTSTR newPath);

// The journal's entries this album has not applied yet, in order; the album is then noted as
// having seen them. Returns how many items changed.
int FollowRecordedRenames(IAlbumMaintenanceDoc& doc);
