// mosaic/list_notifications.cpp
//
// What the list-view mosaics do with the notices their control sends back to them: a change
// of an item's state (the document's current item follows the focus at once, the other views
// hear of the selection after a short timer so that a burst costs one report), the right
// click (the context menu), Return (open), and a row going away (its item released).
#include "mosaic/mosaic_base_view.h"

#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_context_menus.h"

#include <cstring>

namespace {

// The context menus of the document kinds.
constexpr UINT kFolderContextMenu = 211;
constexpr UINT kSearchContextMenu = 434;
constexpr UINT kAlbumContextMenu = 325;
constexpr UINT kParkingContextMenu = 736;

} // namespace

// A search result is an album of the explorer's, a layer above this one: known by its class.
BOOL IsSearchResultDocument(const CObject* doc)
{
    for (const CRuntimeClass* c = doc ? doc->GetRuntimeClass() : nullptr; c; c = c->m_pBaseClass)
        if (std::strcmp(c->m_lpszClassName, "CSearchDoc") == 0)
            return TRUE;
    return FALSE;
}

void CMosaicBaseView::OnItemChanged(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(pNotify);
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !(nm->uChanged & LVIF_STATE))
        return;
    const bool focused = (nm->uNewState & LVIS_FOCUSED) && !(nm->uOldState & LVIS_FOCUSED);
    NoteSelectionChange(focused ? nm->iItem : -1);
    if (m_nSelTimer || m_bSyncing || IsReloading())
        return;
    // Without a timer each change is told on its own: the other views drop a deselected item.
    CImageItem* item = nm->iItem >= 0 ? GetItemData(nm->iItem) : nullptr;
    if (item && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)) {
        if (!(nm->uNewState & LVIS_SELECTED))
            doc->Notify(this, kHintSyncDeselect, reinterpret_cast<DWORD_PTR>(item));
        UpdateStatusBar();
    }
}

void CMosaicBaseView::NoteSelectionChange(int focusedRow)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    if (focusedRow >= 0) {
        CImageItem* item = GetItemData(focusedRow);
        if (item && item != doc->GetCurrentItem() && !IsReloading()) {
            // The rows show their new state before the other views take up the item: a view
            // that shows its picture reads the file first, and the person waits on the click.
            UpdateWindow();
            doc->SetCurrentItem(item);
            doc->Notify(this, kHintCurrentItem, reinterpret_cast<DWORD_PTR>(item));
        }
    }
    if (m_bSyncing || IsReloading())
        return;
    // A burst of changes (the arrow keys held, a drag selection, select all) is reported
    // once: every change starts the timer again.
    if (m_nSelTimer)
        KillTimer(kSelectionTimer);
    m_nSelTicks = 0;
    m_nSelTimer = SetTimer(kSelectionTimer, 50, nullptr);
}

void CMosaicBaseView::OnItemDeleted(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(pNotify);
    if (auto* item = reinterpret_cast<CImageItem*>(nm->lParam))
        ReleaseRowItem(item);
}

void CMosaicBaseView::ReleaseRowItem(CImageItem* item)
{
    const auto rowReference = ComPtr<CImageItem>::Adopt(item); // ends with the row
    if (CMosaicDoc* doc = GetMosaicDoc())
        if (doc->GetCurrentItem() == item && !doc->ContainsItem(item))
            doc->SetCurrentItem(nullptr);
}

void CMosaicBaseView::OnRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    POINT at {};
    ::GetCursorPos(&at);
    ::ScreenToClient(m_hWnd, &at);
    ShowContextMenu(at);
}

void CMosaicBaseView::OnReturn(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return;
    OpenSelectedItems();
}

void CMosaicBaseView::ShowContextMenu(POINT client)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !m_hWnd)
        return;
    UINT id = kFolderContextMenu;
    if (doc->IsParkingDocument())
        id = kParkingContextMenu;
    else if (IsSearchResultDocument(doc))
        id = kSearchContextMenu;
    else if (doc->IsAlbum())
        id = kAlbumContextMenu;
    CWinApp* app = AfxGetApp();
    const HINSTANCE module = app ? app->m_hInstance : nullptr;
    RegisterMosaicContextMenus(module);
    HMENU menu = ::LoadMenu(module, MAKEINTRESOURCE(id));
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        // The commands go to the frame, and may ask where the menu was opened.
        m_ptContextMenu = client;
        POINT screen = client;
        ::ClientToScreen(m_hWnd, &screen);
        CFrameWnd* frame = GetParentFrame();
        // The frame hands the menu's commands to its active view: the one clicked, as a
        // click on it makes it.
        if (frame && frame->GetActiveView() != this)
            frame->SetActiveView(this);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
            frame ? frame->m_hWnd : m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}
