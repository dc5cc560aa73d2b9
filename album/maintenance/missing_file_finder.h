// album/maintenance/missing_file_finder.h
//
// Finding again the files of an album's items that other programs moved or renamed. The
// person names the folders to look in; every file below them is a candidate for an item whose
// file is missing when
//
//   - its size is the one the item recorded (a file of another size is another picture, or the
//     same picture changed since), and
//   - one more thing agrees: its name, its last-write time (a move keeps it), the EXIF date
//     the item read from the old file, or its content, compared through a thumbnail made of
//     it against the thumbnail the album stored for the item.
//
// An item without a recorded size matches by name alone. Of several candidates the one that
// agrees on most wins; a file is given to one item only, and never to an item when another
// item of the album already holds it.
#pragma once

#include "album/maintenance/album_maintenance_doc.h"

#include <vector>

// What a candidate agreed on (the "Matched by" of the finder's list).
inline constexpr DWORD kMatchName = 0x1;
inline constexpr DWORD kMatchSize = 0x2;
inline constexpr DWORD kMatchTime = 0x4;
inline constexpr DWORD kMatchExifDate = 0x8;
inline constexpr DWORD kMatchContent = 0x10;

struct MissingFile {
    ComPtr<CImageItem> item;
    CString missingPath; // where the album looks for the file (the resolved path)
    CString foundPath; // the best candidate; empty while none was found
    DWORD matchedBy = 0; // kMatch* bits of foundPath
};

// The items whose files are missing, in album order.
void ListMissingFiles(IAlbumMaintenanceDoc& doc, std::vector<MissingFile>& out);

// Looks below each folder (and its subfolders when asked) for the files of the entries that
// have none found yet. progress (may be null) shows each folder and can stop the search.
// Returns how many entries gained a file.
int FindMissingFiles(IAlbumMaintenanceDoc& doc, const CStringArray& folders, BOOL subfolders,
    std::vector<MissingFile>& entries, IMaintenanceProgress* progress = nullptr);

// The words of a kMatch* set, joined with ", " ("name, size, date taken").
CString DescribeMatch(DWORD matchedBy);

// Relinks each accepted entry that has a file found (fields and thumbnail kept). Returns how
// many items were relinked; the views are told when any was.
int RelinkFoundFiles(IAlbumMaintenanceDoc& doc, const std::vector<MissingFile>& entries,
    const std::vector<bool>& accepted);
