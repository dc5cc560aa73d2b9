// album/park_document.h
//
// CParkDoc: the document of the parking window, an album ("parking.kdr" in the Config
// folder) where items wait on their way from one album or folder to another. It shows one
// pane with fixed view settings, keeps its settings under "Parking", is never entered in the
// open-window list (the parking frame pointer finds it) and carries the custom fields of
// every album its items came from.
#pragma once

#include "album/album_document.h"

class CParkDoc : public CAlbumDoc {
    DECLARE_DYNCREATE(CParkDoc)
public:
    CParkDoc() = default;
    ~CParkDoc() override = default;

    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    BOOL IsParkingDocument() override { return TRUE; }
    DWORD GetKindFamily() override { return 3; }
    using CAlbumDoc::GetFieldMasks;
    // The masks, and the custom field names rebuilt as the union of the names the items
    // brought from their albums.
    void GetFieldMasks(FieldMaskSet** out, CStringArray* names);
    void LoadSettings() override;
    void UpdateTitle(LPCTSTR name) override;

protected:
    const KindSettings& GetKindSettings() const override;
};
