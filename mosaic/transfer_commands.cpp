// mosaic/transfer_commands.cpp
//
// The grid's transfers of its selected items: "Copy To" and "Move To" a folder of the recent
// list or one the user picks (the folder then heads the list), and "Link To" an album of the
// album list or the parking window. The popups are filled when their first item is asked for
// its state, that is, as they open. Movies never travel this way.
//
// The transfers themselves are shared with the full-screen view (item_transfers.h).
#include "album/document_helpers.h"
#include "core/album_list.h"
#include "core/recent_lists.h"
#include "mosaic/item_transfers.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/user/user.h"

namespace {

BOOL IsCopyCommand(UINT id)
{
    return id >= ID_COPY_TO_FIRST && id <= ID_COPY_TO_BROWSE;
}

} // namespace

void CMosaicBaseView::OnUpdateTransfer(CCmdUI* pCmdUI)
{
    const BOOL copy = IsCopyCommand(pCmdUI->m_nID);
    // The popup's first item is asked first: the popup is filled from the recent list then.
    if (pCmdUI->m_hMenu && pCmdUI->m_nIndex == 0)
        FillRecentMenu(copy ? kRecentCopyFolders : kRecentMoveFolders, pCmdUI->m_hMenu);
    // A move takes the files out of the document's folder or album: it must be one that may
    // change.
    pCmdUI->Enable(GetSelectedCount() > 0 && (copy || CanChangeItems()));
}

void CMosaicBaseView::OnCopyTo(UINT nID)
{
    TransferSelectedItems(nID, FALSE);
}

void CMosaicBaseView::OnMoveTo(UINT nID)
{
    TransferSelectedItems(nID, TRUE);
}

void CMosaicBaseView::TransferSelectedItems(UINT nID, BOOL move)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || (move && !CanChangeItems()))
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, TRUE);
    if (items.GetSize() == 0)
        return;
    if (move)
        MoveItemsToRecentFolder(GetOwnerWindow(), items, doc, nID);
    else
        CopyItemsToRecentFolder(GetOwnerWindow(), items, doc, nID);
}

void CMosaicBaseView::OnUpdateLinkTo(CCmdUI* pCmdUI)
{
    BOOL listed = TRUE;
    if (pCmdUI->m_hMenu && pCmdUI->m_nIndex == 0)
        listed = FillLinkToAlbumMenu(pCmdUI->m_hMenu, m_linkCommands);
    pCmdUI->Enable(listed && GetSelectedCount() > 0);
}

void CMosaicBaseView::OnLinkTo(UINT nID)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, TRUE);
    if (items.GetSize() == 0)
        return;
    LinkDocumentItemsToAlbum(GetOwnerWindow(), doc, m_linkCommands, items, nID);
    ReleaseItems(items);
}
