// mosaic/saved_orders.cpp
//
// The named things a pane can be set to from the Data menu: custom orders saved under a name
// and applied again, search results saved under a name and shown again, and sorting by any
// information field of the "Other Field" list. The entries of those lists carry their meaning
// in their text, which the handlers read back from the frame's menu; the names live in the
// document's storage (nothing is listed, read or written without one).
#include "album/field_mask_set.h"
#include "album/name_chooser_dialog.h"
#include "core/frame/master_frame.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/user/user.h"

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
    std::vector<DWORD> ids;
    const int n = GetItemCount();
    ids.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i))
            ids.push_back(item->m_id);
    return ids;
}

void CMosaicBaseView::PostFolderReloadBroadcast()
{
    CMosaicDoc* doc = GetMosaicDoc();
    HWND frame = GetOwnerWindow();
    if (!doc || !frame)
        return;
    auto* record = new BroadcastRecord;
    record->strings.Add(doc->GetPathName());
    if (!PostBroadcast(kBroadcastFolderReload, frame, record))
        delete record;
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
        std::vector<CImageItem*> rest;
        int matched = 0;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            INT_PTR at = -1;
            for (INT_PTR k = 0; k < order.GetSize() && at < 0; ++k)
                if (order[k] == item->m_id && item->m_id != 0)
                    at = k;
            if (at >= 0) {
                item->m_orderPosition = static_cast<DWORD>(at) & 0xFFFF;
                ++matched;
            } else {
                item->m_orderPosition = 0xFFFF;
            }
        }
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            if (item->m_orderPosition == 0xFFFF)
                item->m_orderPosition = static_cast<DWORD>(matched + i + 1) & 0xFFFF;
            item->Release();
        }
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
