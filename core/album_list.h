// core/album_list.h
//
// The list of known albums, "albums.sav" in the Data folder (hidden and system; written
// through a temporary file). Layout: DWORD count N, then N entries, each
//   DWORD version (0x10009, skipped when read), string album name, string album file path,
//   FILETIME creation time (low part first), DWORD file size, DWORD volume serial,
//   DWORD removable, DWORD CD, DWORD network.
// Album paths keep their case and are compared as the file system compares them: two paths
// name one album when their texts are equal or they lead to the same file.
#pragma once

#include "core/broadcast_codes.h"
#include "platform/afx/collections.h"
#include "platform/win32/user/user.h"

class CArchive;

class CAlbumListEntry {
public:
    void Serialize(CArchive& ar);

    CString name;
    CString path;
    FILETIME created {};
    DWORD size = 0;
    DWORD serial = 0;
    DWORD removable = 0;
    DWORD cdrom = 0;
    DWORD network = 0;
};

// Appends the file's entries (new CAlbumListEntry objects the caller deletes); a missing
// file appends nothing, a damaged one what could be read.
void LoadAlbumList(CPtrArray& entries);
// TRUE when the whole list was written; the file is marked hidden and system in any case.
BOOL SaveAlbumList(const CPtrArray& entries);
// Adds an album (its name read from its settings) unless a listed path names the same album;
// the result of the save, FALSE when it was listed.
BOOL AddAlbumToList(LPCTSTR albumPath);
// How the album layer reads an album's name through the master window, from the storage it
// shares (an album open in a window is held there, and no one else can open its file); FALSE
// when no master window lent it.
using AlbumNameReader = BOOL (*)(LPCTSTR albumPath, CString& name);
void SetAlbumNameReader(AlbumNameReader reader);
// One album when the texts are equal or both name the same existing file (paths are told
// apart by case, as the file system does).
BOOL SameAlbumPath(LPCTSTR listed, LPCTSTR path);
// The album name stored in an album file's "Settings" stream; empty when it cannot be read.
CString ReadAlbumName(LPCTSTR albumPath);

// The link-to-album commands of the views: command id -> the album path it links to.
using AlbumCommandMap = CMap<DWORD, DWORD, CString, LPCTSTR>;
constexpr DWORD kCommandLinkToParking = 37117;

// Adds the album to the list and tells every window (kBroadcastAlbumConnected); an album listed
// already is reported to the user ("... is already connected ...") and answers FALSE.
BOOL ConnectAlbum(HWND owner, LPCTSTR albumPath);
// The album path of a link command; empty when the map has none.
CString GetAlbumPathForCommand(const AlbumCommandMap& commands, DWORD commandId);
// Rebuilds the "&Link To" popup: every item but the first goes, then the listed albums that
// are on no CD and no network drive take the ids from 36000 (the first replaces the first
// item), each shown by its name ("[Noname]" without one; with the option ShowPath "|[" path
// "]" follows), and the map is refilled with id -> path. Without such an album the first item
// is the greyed "[No registered  editable albums]" and the answer is FALSE. A separator and
// the parking window's item end the popup.
BOOL FillLinkToAlbumMenu(HMENU popup, AlbumCommandMap& commands);
