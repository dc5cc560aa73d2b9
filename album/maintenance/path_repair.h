// album/maintenance/path_repair.h
//
// Repairing and checking the links of an album's items: rewriting the root or a folder name
// of the stored paths of items, sound annotations and slideshow music after files moved
// ("Change Image Path"), flagging items whose files are gone ("Detect Broken Links"), the
// empty placeholder item ("New Link") and opening an explorer window at an item's file.
//
// A "drive" here is a root path: the mount point (or any leading folder) the files lived
// under. It is replaced where it begins a path at a folder boundary, so a disc that is not
// mounted now still matches. Folder names are found ignoring case; the parts of a path that
// are not replaced keep their case, since the file system compares them exactly.
#pragma once

#include "album/maintenance/album_maintenance_doc.h"
#include "platform/win32/user/user.h"

// The relink options, section "Album".
struct CRelinkOptions {
    DWORD images = 1; // RelinkImage
    DWORD sounds = 0; // RelinkAudio
    DWORD music = 0; // RelinkSound
    DWORD replaceDrive = 1; // RelinkDrive
    DWORD replaceFolder = 0; // RelinkPath
    CString findWhat; // RelinkFindWhat
    CString replaceWith; // RelinkReplace

    void Load();
    void Save() const;
};

// What follows the root of a path (no leading '/'); a relative path as it stands; "" for
// an empty or null path.
CString StripPathRoot(LPCTSTR path);

// Replaces the first occurrence (ignoring case) of find in the folder part after the root.
// An empty find moves a file lying directly under the root into replacement. TRUE when the
// path changed.
BOOL ReplaceFolderInPath(CString& path, LPCTSTR find, LPCTSTR replacement);

// When path begins with oldRoot at a folder boundary, that beginning becomes newRoot.
BOOL ReplacePathPrefix(CString& path, LPCTSTR oldRoot, LPCTSTR newRoot);

// "Change Image Path" on the given items (all the album's items when items is null), with
// the initial and new root. Changed items are written at once; returns how many changed.
int ChangeImagePath(IAlbumMaintenanceDoc& doc, const CRelinkOptions& options,
    const CArray<CImageItem*, CImageItem*>* items, LPCTSTR initialRoot, LPCTSTR newRoot);

// Sets the broken-link flag of every item whose file is gone (flags are never cleared),
// showing each path on the progress and stopping when it is cancelled. Returns how many
// items were found missing; newlyOnly counts only flags that were not set before.
int MarkMissingFiles(
    IAlbumMaintenanceDoc& doc, IMaintenanceProgress* progress, LPCTSTR prefix, BOOL newlyOnly);

// Flags every item whose file is gone (flags are only ever set here); kHintRedrawAll when any was
// set. Returns the number flagged; with an owner, tells the user the count.
int DetectBrokenLinks(
    IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress = nullptr);

// A new placeholder item "Undefined<ticks>"; it is stored and announced (kHintNewLink). Returns
// the item with a reference for the caller, or null.
CImageItem* NewLink(IAlbumMaintenanceDoc& doc);

// Opens an explorer window at the item's file, asking for its disc first when it lies on a
// removable one. FALSE when nothing was opened. `path` is the item's path as its document
// resolves it (a read-only album's items lie under the root it was opened from); none: the
// item's own.
BOOL ShowItemInFolder(CImageItem* item, HWND owner, LPCTSTR path = nullptr);
