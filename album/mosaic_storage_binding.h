// album/mosaic_storage_binding.h
//
// CMosaicStorageBinding: the album storage a mosaic document (mosaic_document.h) works on,
// and how it came: borrowed from the master window's shared storages (the usual case; the
// master keeps one storage per album file or folder for every window that shows it) or
// opened as the document's own (a process without a master window: the screen saver's
// settings). It remembers why the last open got nothing, and gives back what it holds the way
// it came. The document keeps what it does with the storage (loading, saving, thumbnails).
#pragma once

#include "album/album_storage.h"

class CCorvaDoc;

class CMosaicStorageBinding {
public:
    CMosaicStorageBinding() = default;
    CMosaicStorageBinding(const CMosaicStorageBinding&) = delete;
    CMosaicStorageBinding& operator=(const CMosaicStorageBinding&) = delete;

    // Borrows the path's shared storage for document (which must hold none); FALSE when none
    // came (GetOpenResult says why).
    BOOL Borrow(LPCTSTR path, BOOL isAlbum, DWORD noMarker, CCorvaDoc* document, BOOL readOnly);
    // Opens the path's storage as the document's own, lent to no other document; FALSE when
    // it cannot be opened (GetOpenResult says why).
    BOOL OpenOwn(LPCTSTR path, BOOL isAlbum, DWORD noMarker, BOOL readOnly);
    // Gives back the storage held, the way it came; document (may be null) is the one that
    // borrowed it. Nothing without a storage.
    void GiveBack(CCorvaDoc* document);

    CAlbumStorage* Get() const { return m_storage; }
    // Why the last Borrow or OpenOwn got nothing (S_OK after one that worked).
    HRESULT GetOpenResult() const { return m_openResult; }
    // Whether the document's own load borrows for reading only.
    BOOL GetOpenReadOnly() const { return m_openReadOnly; }
    void SetOpenReadOnly(BOOL readOnly) { m_openReadOnly = readOnly; }

    // The pointer as the mosaic family's documents read it by name (CMosaicDoc::m_pStorage).
    CAlbumStorage*& Pointer() { return m_storage; }

private:
    CAlbumStorage* m_storage = nullptr;
    BOOL m_own = FALSE; // m_storage was opened by OpenOwn, not borrowed
    BOOL m_openReadOnly = FALSE;
    HRESULT m_openResult = S_OK;
};
