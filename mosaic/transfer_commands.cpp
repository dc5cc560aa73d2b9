// mosaic/transfer_commands.cpp
//
// The grid's transfers of its selected items: "Copy To" and "Move To" a folder of the recent
// list or one the user picks (the folder then heads the list), and "Link To" an album of the
// album list or the parking window. The popups are filled when their first item is asked for
// its state, that is, as they open. Movies never travel this way.
#include "album/album_document.h"
#include "album/document_helpers.h"
#include "core/album_list.h"
#include "core/file_operations.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/string_resources.h"
#include "mosaic/drop_target.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

namespace {

constexpr UINT kCopyToTitle = 59552; // "Copy selected files to:"
constexpr UINT kMoveToTitle = 59504; // "Move selected files to:"

// The folder the user picks, empty when cancelled.
CString BrowseForTarget(HWND owner, UINT title)
{
    const CString text = LoadResString(title);
    char name[MAX_PATH] = {};
    BROWSEINFO info {};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = text;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
    if (!chosen)
        return CString();
    char path[MAX_PATH] = {};
    const BOOL resolved = SHGetPathFromIDList(chosen, path);
    ILFree(chosen);
    return resolved ? CString(path) : CString();
}

// Copies or moves the items' files into folder, under the one lock of the library's file
// transfers, and lets the folder's document take over what the items carry. Consumes the
// items' references. TRUE when every file arrived.
BOOL CopyOrMoveItemsToFolder(
    HWND owner, CPtrArray& items, LPCTSTR folder, CMosaicDoc* doc, BOOL move)
{
    CStringArray sources;
    CPtrArray arriving; // new items named by their files' names, one reference each
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        CString source;
        if (doc->IsAlbum())
            source = item->m_path;
        else
            doc->ResolveItemPath(source, item->m_path);
        sources.Add(source);
        auto* copy = new CImageItem;
        {
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            copy->CopyFrom(*item);
        }
        copy->m_path = GetFileName(source);
        arriving.Add(copy);
        item->Release();
    }
    items.RemoveAll();
    EnterCriticalSection(&FileDropLock());
    CMapStringToString renames;
    const int result = PerformFileOperation(
        owner, move ? kFileOpMove : kFileOpCopy, sources, folder, &renames, 0);
    ApplyRenamesToItems<CImageItem>(renames, arriving, FALSE);
    if (result != 1)
        KeepTransferredItems<CImageItem>(arriving, folder, FALSE);
    // The folder's mosaic (open or not) keeps the items' adjustments and fields.
    doc->TransferItemData(arriving, folder, FALSE, kUpdateAdjustments | kUpdateFields, FALSE);
    LeaveCriticalSection(&FileDropLock());
    return result == 1;
}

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
    const HWND owner = GetOwnerWindow();
    const int list = move ? kRecentMoveFolders : kRecentCopyFolders;
    const CString folder = nID == ID_COPY_TO_BROWSE || nID == ID_MOVE_TO_BROWSE
        ? BrowseForTarget(owner, move ? kMoveToTitle : kCopyToTitle)
        : GetRecentMenuPath(list, nID);
    if (folder.IsEmpty()) {
        ReleaseItems(items);
        return;
    }
    UpdateRecentList(list, folder, FALSE);
    if (move)
        doc->Notify(nullptr, kHintFilesBusy, 0);
    CopyOrMoveItemsToFolder(owner, items, folder, doc, move);
    if (move)
        doc->Notify(nullptr, kHintFilesFree, 0);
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
    // Items of a folder are names in it; an album's carry their categories and field names
    // so that the target album can map them.
    const BOOL album = doc->IsAlbum();
    const CString folder = album ? CString() : doc->GetPathName();
    const BOOL ownNames = album && !doc->ItemsCarryNames() && !IsSearchResultDocument(doc);
    if (ownNames)
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_fields.carriedCategoryNames.RemoveAll();
            doc->ExportCategoryNames(item, item->m_fields.carriedCategoryNames);
            doc->ExportFieldNames(item);
        }
    LinkItemsToAlbum(GetOwnerWindow(), folder, m_linkCommands, items, nID);
    if (ownNames)
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_fields.carriedCategoryNames.RemoveAll();
            item->m_fields.carriedCustomFieldNames.RemoveAll();
        }
    ReleaseItems(items);
}
