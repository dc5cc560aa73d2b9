// core/path_functions.h
//
// Taking paths apart and putting them together, for every folder of the product. '/'
// separates; there are no drive letters: a path's root is the mount point of the file
// system that holds it, as the kernel layer's GetVolumePathName finds it in the mount table
// on every call (so a disk plugged in later is seen). A network mount (nfs, cifs, sshfs ...)
// is what a "\\server" root was: its root is its mount point too.
// Names are compared as the file system does (case kept); the product's own extensions
// (".kda", ".kdw", ".mid") are recognised ignoring case.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// --- Joining and splitting -------------------------------------------------------------------

// folder + '/' + name with exactly one '/' between them: one is dropped when the folder ends
// with '/' and the name begins with one, one is added when neither has it. An empty folder
// gives the name unchanged; a null name gives "".
CString CombinePath(LPCTSTR folder, LPCTSTR name);

// The last component ("title.ext"), or the title alone. A leading '.' is part of the title
// (".profile" has no extension).
CString GetFileName(LPCTSTR path, BOOL withoutExtension = FALSE);
// ".ext" of the last component, "" when none.
CString GetFileExtension(LPCTSTR path);
// The folder of a path without a trailing '/': "/photos/a.jpg" gives "/photos", "/a.jpg"
// gives "/" (the root keeps its '/'), "a.jpg" gives "".
CString GetFileFolder(LPCTSTR path);
// folder = GetFileFolder, name = GetFileName; a path naming an existing folder is all folder
// (trailing '/' removed) and no name.
void SplitFolderAndFileName(LPCTSTR path, CString& folder, CString& name);

// --- Roots -----------------------------------------------------------------------------------

// The mount point holding an absolute path ("/" at worst); "" for a relative or empty path.
CString GetPathRoot(LPCTSTR path);
// Moves a path to another root: an empty path becomes newRoot; an absolute path keeps what
// follows its root, joined to newRoot with CombinePath; a relative path is left unchanged.
void ReplacePathRoot(CString& path, LPCTSTR newRoot);
// What follows the root of an absolute path (no leading '/'), or what follows the first '/'
// of a relative one; out is left untouched when there is no '/' at all.
void GetPathWithoutRoot(LPCTSTR path, CString& out);
// TRUE for a path that begins with '/'.
BOOL IsAbsolutePath(LPCTSTR path);
// The canonical form (realpath): every link resolved, "." and ".." gone. FALSE and an empty
// out for an empty path or one that does not exist.
BOOL GetLongPathForm(LPCTSTR path, CString& out);

// --- Names -----------------------------------------------------------------------------------

// Replaces the extension (given with or without its dot) of a non-empty path; an empty
// extension removes it, together with a dot left at the end. FALSE for an empty path or a
// null extension.
BOOL SetFileExtension(CString& path, LPCTSTR extension);
// Turns folder/title.ext into the first free folder/titleNNNs.ext: NNN from 001 to 999, s
// first empty, then "a" to "y". FALSE, path unchanged, when every name is taken.
BOOL MakeUniqueFileName(CString& path);

BOOL IsAlbumFile(LPCTSTR path); // extension ".kda", any case

// The image format table belongs to the image-file layer above the core, which installs
// its lookup here (extension without the dot -> TRUE and the format's short name).
using ImageTypeNameResolver = BOOL (*)(LPCTSTR extension, CString& name);
void SetImageTypeNameResolver(ImageTypeNameResolver resolver);
// 1 and "album" for an album file, 1 and the format's short name (at most 16 characters)
// for an extension the image format table knows; -1 and "" otherwise (also for an empty path).
int GetFileTypeName(LPCTSTR path, CString* name);
// The media kind of a file (2 a movie) from the same layer's table; 0 when it is not installed.
using MediaKindResolver = int (*)(LPCTSTR path);
void SetMediaKindResolver(MediaKindResolver resolver);
int GetFileMediaKind(LPCTSTR path);
BOOL IsChangerDocumentFile(LPCTSTR path); // extension ".kdw", any case
BOOL IsParkingAlbumPath(LPCTSTR path); // contains "parking.kdr" (exact case)
// TRUE when both are MIDI files (".mid" or ".rmi", any case) or neither is; FALSE for null.
BOOL IsSameSoundType(LPCTSTR path1, LPCTSTR path2);

// The folder of the main library's own file, without a trailing '/' ("/" for the root);
// empty when the module cannot be found.
CString GetLibraryFolder();
