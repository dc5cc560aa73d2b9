// album/mosaic_storage_binding.cpp
//
// The storage a mosaic document works on, borrowed or its own (mosaic_storage_binding.h).
#include "album/mosaic_storage_binding.h"

#include "album/album_storage_sharing.h"

BOOL CMosaicStorageBinding::Borrow(
    LPCTSTR path, BOOL isAlbum, DWORD noMarker, CCorvaDoc* document, BOOL readOnly)
{
    m_storage = OpenSharedStorage(path, isAlbum, noMarker, document, readOnly, &m_openResult);
    return m_storage != nullptr;
}

BOOL CMosaicStorageBinding::OpenOwn(LPCTSTR path, BOOL isAlbum, DWORD noMarker, BOOL readOnly)
{
    m_openResult = E_FAIL;
    if (!path || !*path)
        return FALSE;
    auto* storage = new CAlbumStorage;
    if (!storage->Open(path, isAlbum, noMarker, readOnly)) {
        m_openResult = FAILED(storage->GetOpenResult()) ? storage->GetOpenResult() : E_FAIL;
        // A storage that did not open has no reference yet; it ends through its own release
        // (CAlbumStorage's count, which hands back the path, is not one ComPtr holds).
        storage->AddRef();
        CString ignored;
        storage->Release(ignored);
        return FALSE;
    }
    m_openResult = S_OK;
    m_storage = storage;
    m_own = TRUE;
    return TRUE;
}

void CMosaicStorageBinding::GiveBack(CCorvaDoc* document)
{
    if (!m_storage)
        return;
    CAlbumStorage* storage = m_storage;
    m_storage = nullptr;
    if (m_own) {
        m_own = FALSE;
        CString path;
        storage->Release(path);
        return;
    }
    ReleaseSharedStorage(storage, document);
}
