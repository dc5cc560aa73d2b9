// album/album_storage_sharing.h
//
// Borrowing the one shared CAlbumStorage of an album file or folder from the master window
// (WM_CORVA_STORAGE_OPER, sent), and the small album operations built on it. Every sender
// does nothing and answers 0 or null while there is no master window.
//
// Each acquisition adds a reference to the storage and, when a document is given, one to the
// document; each release drops both. The storage's files close with the last release.
#pragma once

#include "album/album_storage.h"
#include "core/frame/master_frame.h"

class CCorvaDoc;

// Installs the album layer's storage operations in the master window (done by every sender;
// a master thread that is asked before any sender ran calls it itself).
void InstallSharedStorageOps();

// The shared storage of the path, or null; *openResult (optional) tells why nothing came (an
// album that does not exist: STG_E_FILENOTFOUND; held elsewhere or damaged: the engine's
// result; no master window: E_FAIL).
CAlbumStorage* OpenSharedStorage(LPCTSTR path, BOOL album, BOOL noMarker, CCorvaDoc* document,
    BOOL readOnly, HRESULT* openResult = nullptr);
void ReleaseSharedStorage(CAlbumStorage* storage, CCorvaDoc* document);
// A document that uses the path's storage (with a reference the caller releases), or null;
// with several users the first whose explorer flag equals bit 0 of kind.
CCorvaDoc* FindOpenAlbumDocument(LPCTSTR path, DWORD kind);
// Compacts the open storage of the path: non-zero when the file was compacted and opened
// again; 0 when it was not (the album then stays as it was) or the path is not open.
LRESULT CompactSharedStorage(LPCTSTR path);
// The number of documents that use the storage.
DWORD CountStorageUsers(CAlbumStorage* storage);

// The album's name and, as the result, the id of its picture item; -1 for a null storage.
DWORD GetStorageAlbumInfo(CAlbumStorage* storage, CString& name);
// The path of the item of that id; empty when there is none.
void GetItemPathById(CString& out, CAlbumStorage* storage, DWORD id);
// Each borrows the album for the call. FALSE when it cannot be borrowed (or written).
// RefreshKeywordItems: the album's keyword index learns every record and is written when the
// album closes (a search that met a stale or missing index leaves a true one behind).
BOOL RefreshKeywordItems(LPCTSTR albumPath);
BOOL SetAlbumNameInFile(LPCTSTR albumPath, LPCTSTR name);
BOOL ReadAlbumName(LPCTSTR albumPath, CString& name);
// which 0: the album's custom field names, 1: its category names, appended to list.
BOOL ReadAlbumNameList(LPCTSTR albumPath, int which, CString& name, CStringArray& list);
