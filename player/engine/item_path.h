// player/engine/item_path.h
//
// Item paths: the text address of a slide's image or sound. Either a container item,
// "kdx:" + "db:" + the path stored in the show + "?" + record query
// (kdx:db:a.jpg?00000000000000a3), or a file on disk (an absolute path, or the show's folder joined
// with a stored relative path). "kdx:" is matched case-sensitively at the very start, "db:" only
// right behind it. A record query is [name "&"] id, the id as 16 lowercase hexadecimal digits.
//
// Paths stored in a show are outside data: IsContainedStoredPath says whether one stays in
// the show's folder (no "..", no absolute or drive-rooted path); the show opening refuses the
// others. Stored paths may use '\' (as written on other systems) or '/' between names; both
// separate here, and joins on disk use '/'.
//
// CFileStream: a read-only stream over a disk file answering the engine's IPageStream, so a
// picture on disk is read exactly as one inside the container.
#pragma once

#include "storage/kdstg.h"

#include "platform/ole/com_ptr.h"

#include "platform/afx/cstring.h"

#include <vector>

// Outputs are left unchanged for absent parts; null outputs are allowed.
void SplitItemPath(
    LPCSTR itemPath, CString* scheme, CString* subScheme, CString* pathPart, CString* query);
// root (scheme or folder), sub-scheme, folder, name, query; each may be null. With a root
// other than "kdx:" and a folder, the name is joined with exactly one separator.
CString MakeItemPath(LPCSTR root, LPCSTR subScheme, LPCSTR folder, LPCSTR name, LPCSTR query);
void GetItemFileName(LPCSTR itemPath, CString& name);
void GetItemFolder(LPCSTR itemPath, CString& folder);
BOOL GetItemPathOrName(LPCSTR itemPath, BOOL full, CString& text);
// An id of 0 produces nothing; with a name the output becomes name + "&" first.
void MakeRecordQuery(LPCSTR name, ULONGLONG id, CString& out);
// TRUE for a container item whose query is [name "&"] hexadecimal id.
BOOL ParseRecordQuery(LPCSTR itemPath, CString* name, ULONGLONG* id);
void SplitQuery(LPCSTR query, std::vector<CString>& parts);

// TRUE when the item's file name ends in the extension of a movie a camera or phone writes
// (MP4, MOV, M4V, 3GP, Matroska, WebM, AVI, MPEG, Ogg video): such a slide plays its clip
// rather than showing a picture.
BOOL IsMovieItemPath(LPCSTR itemPath);

// A stored path that names something inside the show's folder: not empty, not absolute
// (no leading separator, no drive letter), and no ".." among its names.
BOOL IsContainedStoredPath(LPCSTR stored);
// A stored folder name (S_GENERAL's "images", "sounds"): empty, or one contained path.
BOOL IsContainedFolderName(LPCSTR folder);
// The stored path with '\' turned into '/'.
CString StoredPathToDisk(LPCSTR stored);

HRESULT CreateFileStream(IPageStream** stream);
// The stream is stored in *stream at once, also when the file cannot be opened (the
// HRESULT of the open's error then; the caller releases the stream without a file).
HRESULT OpenFileStream(LPCSTR path, IPageStream** stream);
