// mosaic/saved_orders.cpp
//
// The named things a pane can be set to from the Data menu: custom orders saved under a name
// and applied again, search results saved under a name and shown again, and sorting by any
// information field of the "Other Field" list. The entries of those lists carry their meaning
// in their text, which the handlers read back from the frame's menu; the names live in the
// document's storage (nothing is listed, read or written without one).
#include "album/document_helpers.h"
#include "album/field_mask_set.h"
#include "album/name_chooser_dialog.h"
#include "core/frame/master_frame.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/user/user.h"

#include <unordered_map>
#include <vector>

namespace {

// The captions of the two choosers.
constexpr LPCTSTR kSaveOrderTitle = "Save custom order";
constexpr LPCTSTR kSaveResultsTitle = "Save Search Results";

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

// The names of before that after no longer holds (compared lower-cased), lower-cased as the
// storage keys them.
std::vector<CString> NamesDropped(const CStringArray& before, const CStringArray& after)
{
    std::vector<CString> dropped;
    for (INT_PTR i = 0; i < before.GetSize(); ++i) {
        const CString name = Lower(before[i]);
        BOOL kept = FALSE;
        for (INT_PTR j = 0; j < after.GetSize() && !kept; ++j)
            kept = Lower(after[j]) == name;
        if (!kept)
            dropped.push_back(name);
    }
    return dropped;
}

} // namespace

CString CMosaicBaseView::GetMenuEntryText(UINT id)
{
    CString text;
    CFrameWnd* frame = GetParentFrame();
    HMENU menu = frame ? ::GetMenu(frame->m_hWnd) : nullptr;
    if (!menu)
        return text;
    const int length = ::GetMenuString(menu, id, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0)
        return text;
    std::vector<char> buffer(static_cast<size_t>(length) * 2 + 2, '\0');
    ::GetMenuString(menu, id, buffer.data(), static_cast<int>(buffer.size()), MF_BYCOMMAND);
    text = buffer.data();
    return text;
}

std::vector<DWORD> CMosaicBaseView::GetShownItemIds()
{
    // A folder's items get their ids when they are first stored, which the background save
    // may not have done yet: such a row is stored now, or a list saved from it would name
    // nothing in its place.
    CMosaicDoc* doc = GetMosaicDoc();
    std::vector<DWORD> ids;
    BOOL stored = FALSE;
    const int n = GetItemCount();
    ids.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        if (item->m_id == 0 && doc && doc->StoreItem(static_cast<CBaseItem*>(item)))
            stored = TRUE;
        ids.push_back(item->m_id);
    }
    if (stored)
        doc->SaveItemOrder(); // the list that makes the new records the document's own
    return ids;
}

void CMosaicBaseView::PostPathBroadcast(DWORD code, LPCTSTR path)
{
    HWND frame = GetOwnerWindow();
    if (!frame || !path)
        return;
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    if (!PostBroadcast(code, frame, record))
        delete record;
}

void CMosaicBaseView::PostFolderReloadBroadcast()
{
    if (CMosaicDoc* doc = GetMosaicDoc())
        PostPathBroadcast(kBroadcastFolderReload, doc->GetPathName());
}

// ---- saved item orders ------------------------------------------------------------------------

void CMosaicBaseView::OnSaveOrder()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !doc->GetStorage() || GetSortKey() != 1)
        return;
    CStringArray before;
    doc->ListSavedOrders(before);
    CStringArray names;
    names.Copy(before);
    CNameChooserDialog dialog(&names, kSaveOrderTitle, GetParentFrame());
    if (dialog.DoModal() != CNameChooserDialog::kSave)
        return;
    if (!dialog.m_chosen.IsEmpty()) {
        const std::vector<DWORD> shown = GetShownItemIds();
        CDWordArray ids;
        for (DWORD id : shown)
            ids.Add(id);
        if (doc->SaveSavedOrder(dialog.m_chosen, ids))
            doc->SetCurrentOrderName(dialog.m_chosen);
    }
    for (const CString& name : NamesDropped(before, names)) {
        doc->DeleteSavedOrder(name);
        if (Lower(doc->GetCurrentOrderName()) == name)
            doc->SetCurrentOrderName("");
    }
    PostFolderReloadBroadcast();
}

void CMosaicBaseView::OnUpdateSaveOrder(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    pCmdUI->Enable(doc && doc->GetStorage() && GetSortKey() == 1);
}

void CMosaicBaseView::ApplySavedOrder(LPCTSTR name)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !name || !*name)
        return;
    CDWordArray order;
    doc->LoadSavedOrder(name, order);
    doc->SetCurrentOrderName(name);
    if (order.GetSize() > 0) {
        // The items the order names take their place in it; the others follow, in the order
        // they stand in now.
        CPtrArray items;
        CollectItems(&items, FALSE, FALSE, FALSE);
        std::unordered_map<DWORD, DWORD> placeOf;
        for (INT_PTR k = order.GetSize(); k-- > 0;) // the first place wins for a repeated id
            if (order[k] != 0)
                placeOf[order[k]] = static_cast<DWORD>(k);
        std::vector<bool> placed(static_cast<size_t>(items.GetSize()));
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            const auto found = item->m_id != 0 ? placeOf.find(item->m_id) : placeOf.end();
            if (found != placeOf.end()) {
                item->m_orderPosition = found->second;
                placed[static_cast<size_t>(i)] = true;
            }
        }
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            if (!placed[static_cast<size_t>(i)])
                item->m_orderPosition = static_cast<DWORD>(order.GetSize() + i);
        }
        ReleaseItems(items);
    }
    doc->GetSettings().settingsChanged = 1;
    doc->SetPaneSortField(m_nPane, 0);
    SortBy(1);
}

void CMosaicBaseView::OnSavedOrder(UINT nID)
{
    if (nID == ID_SAVED_ORDER_NONE)
        return;
    ApplySavedOrder(GetMenuEntryText(nID));
}

void CMosaicBaseView::OnUpdateSavedOrder(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    pCmdUI->Enable(pCmdUI->m_nID != ID_SAVED_ORDER_NONE);
    const CString current = doc ? doc->GetCurrentOrderName() : CString();
    pCmdUI->SetCheck(pCmdUI->m_nID != ID_SAVED_ORDER_NONE && !current.IsEmpty()
                && GetMenuEntryText(pCmdUI->m_nID) == current
            ? 1
            : 0);
}

// ---- sorting by another field -----------------------------------------------------------------

void CMosaicBaseView::SortByFieldName(LPCTSTR name)
{
    CMosaicDoc* doc = GetMosaicDoc();
    FieldMaskSet* masks = nullptr;
    if (doc)
        doc->GetFieldMasks(&masks);
    if (!masks || !name)
        return;
    CDWordArray fields;
    masks->GetFieldList(2, fields, doc);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        CString fieldName;
        GetFieldName(static_cast<int>(fields[i]), doc, fieldName);
        if (fieldName == name) {
            SortByKey(static_cast<DWORD>(static_cast<int>(fields[i]) + 6));
            return;
        }
    }
}

void CMosaicBaseView::OnSortOtherField(UINT nID)
{
    SortByFieldName(GetMenuEntryText(nID));
}

void CMosaicBaseView::OnUpdateSortOtherField(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// ---- saved search results ---------------------------------------------------------------------

BOOL CMosaicBaseView::CanSaveSearchResults()
{
    CMosaicDoc* doc = GetMosaicDoc();
    return doc && doc->GetStorage() && !doc->IsStorageReadOnly() && IsFilteredView();
}

void CMosaicBaseView::OnSaveSearchResults()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!CanSaveSearchResults())
        return;
    CStringArray before;
    doc->ListSavedResults(before);
    CStringArray names;
    names.Copy(before);
    CNameChooserDialog dialog(&names, kSaveResultsTitle, GetParentFrame());
    if (dialog.DoModal() != CNameChooserDialog::kSave)
        return;
    if (!dialog.m_chosen.IsEmpty()) {
        CDWordArray ids;
        for (DWORD id : GetShownItemIds())
            ids.Add(id);
        doc->SetFoundList(ids);
        if (doc->SaveSavedResults(dialog.m_chosen, ids, doc->GetSettings().searchCriteria))
            doc->SetCurrentResultsName(dialog.m_chosen);
    }
    for (const CString& name : NamesDropped(before, names)) {
        doc->DeleteSavedResults(name);
        if (Lower(doc->GetCurrentResultsName()) == name)
            doc->SetCurrentResultsName("");
    }
}

void CMosaicBaseView::OnUpdateSaveSearchResults(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSaveSearchResults());
}

void CMosaicBaseView::ShowSavedResults(LPCTSTR name)
{
    CMosaicDoc* doc = GetMosaicDoc();
    PaneRecord* pane = GetPaneRecord();
    if (!doc || !pane || !name || !*name)
        return;
    CDWordArray ids;
    if (!doc->LoadSavedResults(name, ids, doc->GetSettings().searchCriteria))
        return;
    doc->SetFoundList(ids);
    doc->SetCurrentResultsName(name);
    // The pane shows the set; marked as a search result once it is filled.
    pane->foundFilterA = 1;
    pane->foundFilterB = 0;
    doc->GetSettings().foundFilterA = 1;
    Refill(TRUE);
    pane->foundFilterB = 1;
    UpdateStatusBar();
}

void CMosaicBaseView::OnSavedResults(UINT nID)
{
    if (nID == ID_SAVED_RESULTS_NONE)
        return;
    ShowSavedResults(GetMenuEntryText(nID));
}

void CMosaicBaseView::OnUpdateSavedResults(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    pCmdUI->Enable(pCmdUI->m_nID != ID_SAVED_RESULTS_NONE);
    const CString current = doc ? doc->GetCurrentResultsName() : CString();
    pCmdUI->SetCheck(pCmdUI->m_nID != ID_SAVED_RESULTS_NONE && !current.IsEmpty()
                && GetMenuEntryText(pCmdUI->m_nID) == current
            ? 1
            : 0);
}
