// album/mosaic_files.h
//
// Folder mosaic files: where the item records, thumbnails and settings of a plain folder of
// images are kept. They live in the Data folder, never in the image folders; the mosaic map
// "$MOSAICS.MAP" (a plain file) ties each folder to its file, and a hidden empty marker
// "<title>.kdl" in the folder ties it to the file again when the folder's path changes.
//
// "$MOSAICS.MAP": DWORD version (0x10009; below 0x10002 the older form) + CMapStringToString.
//   current key  "<folder>|<volume serial as %lx>"  value "<title>.kdm"
//   older key    "<folder>:<volume serial decimal>" value a path ending in the file's name
// Folder paths keep their case in the keys (the file system compares them with case).
//
// A mosaic file is never shared by two folders: a new name is one that no file in the Data
// folder and no map entry has yet, and a marker whose file the map gives to another folder
// that still exists (a folder copied with its marker) is not followed.
#pragma once

#include "platform/afx/collections.h"

inline constexpr const char* kMosaicMapName = "$MOSAICS.MAP";

void MakeMosaicMapKey(CString& key, LPCTSTR folder, DWORD serial);
// The mosaic file name the folder's first marker names; name is left as it was otherwise.
void FindFolderMarker(LPCTSTR folder, CString& name);
// The full path of the folder's mosaic file (see above); for an album the path unchanged.
// An empty result: the map could be neither opened nor created.
void ResolveMosaicFile(LPCTSTR folder, DWORD serial, BOOL album, CString& out);
void DeleteFolderMarker(LPCTSTR mosaicFile, LPCTSTR folder);
void ForgetFolderMosaic(
    LPCTSTR mosaicFile, LPCTSTR folder, DWORD serial, const CStringArray& subfolders);

// The map as read: FALSE when the file could not be opened (or, with create, made). A map of
// the older form (or one whose version could not be read) is converted, and *changed (when
// given) is set; a damaged map keeps the entries read before the damage.
BOOL ReadMosaicMap(CMapStringToString& map, BOOL create, BOOL* changed);
BOOL WriteMosaicMap(const CMapStringToString& map);
