// album/park_document.cpp
//
// CParkDoc: the parking window's album. See park_document.h.
#include "album/park_document.h"

#include "core/string_resources.h"
#include "platform/afx/collections.h"

// Adapts the album document to the parking window. Fixed view values are laid over the loaded
// settings, and the custom field names are rebuilt from the items whenever a caller asks for them.
IMPLEMENT_DYNCREATE(CParkDoc, CAlbumDoc)

namespace {

constexpr DWORD kParkingLayout = 0x10000; // one pane

} // namespace

void CParkDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    // One parking window per process: the frame pointer finds it, the open-window list not.
    (void)bAddToMRU;
    CMosaicDoc::SetPathName(lpszPathName, FALSE);
    // The title is set only once a frame exists to show it.
    if (GetFrame())
        UpdateTitle(LoadResString(59959));
}

void CParkDoc::UpdateTitle(LPCTSTR name)
{
    SetTitle(name ? name : "");
}

const CMosaicDoc::KindSettings& CParkDoc::GetKindSettings() const
{
    static const KindSettings kParking { "Parking", kParkingLayout, { 0, 0, 0, 0 } };
    return kParking;
}

void CParkDoc::LoadSettings()
{
    CMosaicDoc::LoadSettings();
    CWindowLayout& layout = GetWindowLayout();
    // Set after the base class has loaded, so these values win over any stored layout.
    layout.layoutMosaic = kParkingLayout;
    for (PaneRecord& pane : layout.panes)
        pane.viewStyle = 0;
    layout.panes[0].sortKey = 1;
}

void CParkDoc::GetFieldMasks(FieldMaskSet** out, CStringArray* names)
{
    CAlbumDoc::GetFieldMasks(out);
    // Without a names array only the masks are filled, and the document's own list stays as it
    // was.
    if (!names)
        return;
    CStringArray& own = GetSettings().customFieldNames;
    {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        // The map serves purely as a set; the array keeps the order of first sight. Items carrying
        // "Date, Location" and "Date, Camera" give "Date, Location, Camera".
        CMapStringToPtr seen;
        CStringArray ordered;
        ForEachItem([&](CImageItem* item) {
            const CStringArray& carried = item->m_fields.carriedCustomFieldNames;
            for (INT_PTR i = 0; i < carried.GetSize(); ++i) {
                void* unused = nullptr;
                if (!seen.Lookup(carried[i], unused)) {
                    seen.SetAt(carried[i], nullptr);
                    ordered.Add(carried[i]);
                }
            }
        });
        own.RemoveAll();
        own.Append(ordered);
    }
    names->RemoveAll();
    names->Append(own);
}
