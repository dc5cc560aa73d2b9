// album/mosaic_found_lists.cpp
//
// A mosaic document's lists of items (CMosaicDoc, mosaic_document.h): the found list a search
// leaves and the filters that show it, the saved search results and item orders of the
// storage, and the menus that list the sort fields, the saved results and the saved orders.
#include "album/mosaic_document.h"

#include "album/document_helpers.h"

#include "core/settings.h"
#include "core/string_resources.h"

// ---- found items, saved results and orders ------------------------------------------------------

void CMosaicDoc::SetFoundList(const CDWordArray& ids)
{
    m_settings.foundItems.Copy(ids);
    m_writeFoundList = 1;
}

void CMosaicDoc::SaveFoundList()
{
    if (!m_pStorage || IsStorageReadOnly())
        return;
    if (!m_settings.currentResultsName.IsEmpty() && !IsBrowser()) {
        SaveSavedResults(
            m_settings.currentResultsName, m_settings.foundItems, m_settings.searchCriteria);
        return;
    }
    m_pStorage->SaveFoundItems(m_settings.foundItems);
}

void CMosaicDoc::GetFoundItemsFilter(FoundFilter& out)
{
    out.mode = 0;
    out.restrict = (m_settings.foundFilterA || m_settings.foundFilterB) ? 1 : 0;
    out.list = out.restrict ? &m_settings.foundItems : nullptr;
}

void CMosaicDoc::GetPaneFoundFilter(DWORD pane, FoundFilter& out)
{
    const PaneRecord* record = PaneOf(pane);
    out.mode = record ? record->foundFilterA : 0;
    out.restrict = record ? record->foundFilterB : 0;
    out.list = out.restrict ? &m_settings.foundItems : nullptr;
}

void CMosaicDoc::ListSavedResults(CStringArray& names)
{
    if (m_pStorage)
        m_pStorage->ListCustomFilters(names);
}

BOOL CMosaicDoc::LoadSavedResults(LPCTSTR name, CDWordArray& ids, CObject& criteria)
{
    return m_pStorage && m_pStorage->LoadCustomFilter(name, ids, criteria);
}

BOOL CMosaicDoc::SaveSavedResults(LPCTSTR name, const CDWordArray& ids, CObject& criteria)
{
    return m_pStorage && m_pStorage->SaveCustomFilter(name, ids, criteria);
}

BOOL CMosaicDoc::DeleteSavedResults(LPCTSTR name)
{
    return m_pStorage && m_pStorage->DeleteCustomFilter(name);
}

void CMosaicDoc::ListSavedOrders(CStringArray& names)
{
    if (m_pStorage)
        m_pStorage->ListCustomOrders(names);
}

BOOL CMosaicDoc::LoadSavedOrder(LPCTSTR name, CDWordArray& ids)
{
    return m_pStorage && m_pStorage->LoadCustomOrder(name, ids);
}

BOOL CMosaicDoc::SaveSavedOrder(LPCTSTR name, const CDWordArray& ids)
{
    return m_pStorage && m_pStorage->SaveCustomOrder(name, ids);
}

BOOL CMosaicDoc::DeleteSavedOrder(LPCTSTR name)
{
    return m_pStorage && m_pStorage->DeleteCustomOrder(name);
}

void CMosaicDoc::SetCurrentOrderName(LPCTSTR name)
{
    m_settings.currentOrderName = name ? name : "";
    m_settings.settingsChanged = 1;
}

void CMosaicDoc::SetCurrentResultsName(LPCTSTR name)
{
    m_settings.currentResultsName = name ? name : "";
    m_settings.settingsChanged = 1;
}

// ---- menus ------------------------------------------------------------------------------------

namespace {

// One item per name from firstId, or the one grayed item that says there are none.
void FillNameMenu(HMENU menu, const CStringArray& names, UINT firstId, UINT noneId, UINT noneText)
{
    if (!menu)
        return;
    if (names.GetSize() == 0) {
        AppendMenu(menu, MF_STRING | MF_GRAYED, noneId, LoadResString(noneText));
        return;
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        AppendMenu(menu, MF_STRING, firstId + static_cast<UINT>(i), names[i]);
}

} // namespace

void CMosaicDoc::BuildSortMenu(HMENU menu)
{
    if (!menu)
        return;
    // The field of the view the sort commands reach: the active view when it shows items,
    // else the grid. In the explorer the folder tree is mostly the active pane, and it has no
    // sort of its own.
    int sortedField = -1;
    if (CView* view = GetMosaicView())
        sortedField = SortKeyToFieldId(static_cast<DWORD>(QueryView(view, kHintQuerySortKey, 0)));
    CDWordArray fields;
    m_settings.fieldMasks.GetFieldList(2, fields, this);
    UINT id = kCommandSortFieldFirst;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const int field = static_cast<int>(fields[i]);
        if (field >= 0 && field <= 3)
            continue;
        CString name;
        GetFieldName(field, this, name);
        if (name.IsEmpty())
            continue;
        AppendMenu(menu, MF_STRING | (field == sortedField ? MF_CHECKED : 0), id++, name);
    }
}

void CMosaicDoc::BuildSavedResultsMenu(HMENU menu)
{
    CStringArray names;
    ListSavedResults(names);
    FillNameMenu(menu, names, kCommandSavedResultsFirst, kCommandNoSavedResults, 59910);
}

void CMosaicDoc::BuildSavedOrdersMenu(HMENU menu)
{
    CStringArray names;
    ListSavedOrders(names);
    FillNameMenu(menu, names, kCommandSavedOrderFirst, kCommandNoSavedOrder, 59909);
}
