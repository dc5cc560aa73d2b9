// mosaic/item_commands.cpp
//
// The mosaic views' commands on their rows and items: selecting (all, inverted, stepping,
// flagged rows), opening by the default action (also the double click), the shell's verbs,
// refreshing thumbnails, deleting files to the trash and renaming in place. The commands
// whose work belongs to parts of the program not built yet are kept in one table, present
// in the menus and disabled by the views' update routing.
#include "album/album_document.h"
#include "album/mosaic_document.h"
#include "album/mosaic_frame.h"
#include "core/default_actions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/frame/base_frame.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/shell_commands.h"
#include "core/string_resources.h"
#include "mosaic/drop_target.h"
#include "mosaic/item_transfers.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/frame_wnd.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// The handlers take rows from the list's selection, focus or caret, turn them into CImageItem
// records and let the document resolve a stored path before a file is touched. A row may have no
// item, so the pointer is tested before use. Code that changes many rows sets m_bFilling meanwhile
// and reports the selection once at the end. Deleting and renaming run between the document's
// BeginUpdate and EndUpdate. Work that resets thumbnails or replaces the view stops the thumbnail
// worker first.
constexpr int kMediaKindMovie = 2;

} // namespace

BOOL IsPendingCommand(UINT id)
{
    return IsBatchCommandAwaitingItsLayer(id);
}

// The order decides who gets a command: the batch commands come first, pending ones end here, and
// the rest go on to CCtrlView. Returning TRUE stops the routing, so a pending id is not offered to
// further targets.
BOOL CMosaicBaseView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (RouteBatchCommand(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && IsPendingCommand(nID)) {
        // With pHandlerInfo set, the caller is asking whether a handler exists and wants nothing
        // run, so the answer is given without touching pExtra.
        if (pHandlerInfo)
            return TRUE;
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
        return TRUE; // a command that gets here anyway does nothing
    }
    return CCtrlView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

std::vector<int> CMosaicBaseView::GetSelectedRows()
{
    // The buffer is sized by the selected count and then cut to the number of rows actually
    // written. No selection gives an empty vector.
    std::vector<int> rows(static_cast<size_t>(GetSelectedCount()));
    rows.resize(static_cast<size_t>(GetSelectedItems(static_cast<int>(rows.size()), rows.data())));
    return rows;
}

// Paths are appended to out, which is not cleared first. Rows without an item are skipped, so an
// index in out need not match the same index in GetSelectedRows.
void CMosaicBaseView::GetSelectedPaths(CStringArray& out)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    for (int row : GetSelectedRows())
        if (CImageItem* item = GetItemData(row)) {
            CString path;
            doc->ResolveItemPath(path, item->m_path);
            out.Add(path);
        }
}

HWND CMosaicBaseView::GetOwnerWindow()
{
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->m_hWnd : m_hWnd;
}

// ---- enable rules
// --------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateHasCaret(CCmdUI* pCmdUI)
{
    // The caret can be -1 or lie outside the rows, so both ends are tested.
    pCmdUI->Enable(GetCaretIndex() >= 0 && GetCaretIndex() < GetItemCount());
}

void CMosaicBaseView::OnUpdateHasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() > 0);
}

void CMosaicBaseView::OnUpdateOneSelected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() == 1);
}

// The common condition for deleting and renaming: a document with a storage that may be written.
// OnBeginLabelEdit asks it again, because the label editor can open without going through the
// menu.
BOOL CMosaicBaseView::CanChangeItems()
{
    CMosaicDoc* doc = GetMosaicDoc();
    return doc && doc->GetStorage() && !doc->IsStorageReadOnly();
}

// ---- selecting
// -----------------------------------------------------------------------------------

void CMosaicBaseView::OnSelectAll()
{
    // Focus changes on the way are not announced one by one.
    m_bFilling = TRUE;
    // Row -1 stands for all rows, so one call selects the whole list.
    SetItemSelected(-1, TRUE);
    m_bFilling = FALSE;
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnInvertSelection()
{
    SendMessage(WM_SETREDRAW, FALSE, 0);
    m_bFilling = TRUE;
    // The first visible row is remembered so that it can be brought back into view after the loop.
    const int top = GetTopIndex();
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        SetItemSelected(i, !IsItemSelected(i));
    // Nothing left selected: the focused row lets go of its mark too, or the selection report
    // would select it again.
    if (const int focus = GetFocusedItem(); focus >= 0 && GetSelectedCount() == 0) {
        // The state member stays 0 while the mask names LVIS_FOCUSED, which clears that one bit
        // and leaves the others.
        LVITEM lvi {};
        lvi.stateMask = LVIS_FOCUSED;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(focus), reinterpret_cast<LPARAM>(&lvi));
    }
    if (top >= 0)
        EnsureVisible(top);
    m_bFilling = FALSE;
    SendMessage(WM_SETREDRAW, TRUE, 0);
    // Changes made while redrawing was off were not painted, so the whole view is marked for
    // painting.
    Invalidate();
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnNextImage()
{
    const int f = GetFocusedItem();
    // There is no wrapping: with 5 rows, focus on row 3 moves to row 4, while on row 4 the test 5
    // < 5 fails and nothing moves. The selection is reported in both cases.
    if (f >= 0 && f + 1 < GetItemCount()) {
        SelectOnly(f + 1);
        SetFocusedItem(f + 1, FALSE);
    }
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnPreviousImage()
{
    const int f = GetFocusedItem();
    if (f >= 1) {
        SelectOnly(f - 1);
        SetFocusedItem(f - 1, FALSE);
    }
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnUpdateNextImage(CCmdUI* pCmdUI)
{
    const int f = GetFocusedItem();
    pCmdUI->Enable(GetItemCount() >= 2 && f >= 0 && f + 1 < GetItemCount());
}

void CMosaicBaseView::OnUpdatePreviousImage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetFocusedItem() >= 1);
}

void CMosaicBaseView::OnCurrentItem()
{
    ScrollIntoView(GetCaretIndex());
}

void CMosaicBaseView::OnSelectFlagged(UINT nID)
{
    // The old selection is dropped first, so that only flagged rows end up selected.
    SetItemSelected(-1, FALSE);
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        // One handler serves two commands: ID_SELECT_BOOKMARKED goes by the bookmark, any other id
        // routed here by the broken-link mark.
        const DWORD flag = nID == ID_SELECT_BOOKMARKED ? item->m_bookmark : item->m_brokenLink;
        if (flag)
            SetItemSelected(i, TRUE);
    }
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnUpdateFindBrokenLink(CCmdUI* pCmdUI)
{
    const int focused = GetFocusedItem();
    // The range test comes before GetItemData, so a focus of -1 is never looked up.
    CImageItem* item = GetSelectedCount() == 1 && focused >= 0 && focused < GetItemCount()
        ? GetItemData(focused)
        : nullptr;
    pCmdUI->Enable(item && item->m_brokenLink);
}

void CMosaicBaseView::OnFindBrokenLink()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int focused = GetFocusedItem();
    CImageItem* item
        = doc && focused >= 0 && focused < GetItemCount() ? GetItemData(focused) : nullptr;
    if (!item)
        return;
    // The extra reference keeps the item alive through Resolve, which gets an owner window and may
    // show a dialog. The item is still written to afterwards.
    const ComPtr<CImageItem> keep(item);
    CString path;
    doc->ResolveItemPath(path, item->m_path);
    ComPtr<CShellLink> link;
    if (FAILED(CShellLink::Create(link.GetAddressOf())))
        return;
    char found[MAX_PATH] = {};
    // The stored path goes into a temporary shell link so that the shell searches for the moved
    // target. Resolve must return exactly S_OK, since SUCCEEDED would also let S_FALSE through. If
    // one step fails, the item keeps its path.
    if (SUCCEEDED(link->SetPath(path)) && link->Resolve(GetOwnerWindow(), SLR_ANY_MATCH) == S_OK
        && SUCCEEDED(link->GetPath(found, MAX_PATH)) && found[0]) {
        item->SetPath(found);
        doc->OnItemPathChanged(item);
    }
}

// Appends the items in row order, filtered by the three flags. The movie test needs a resolved
// path, so without a document skipMovies has no effect.
void CMosaicBaseView::CollectItems(
    CPtrArray* out, BOOL selectedOnly, BOOL skipAlbumFiles, BOOL skipMovies)
{
    if (!out)
        return;
    CMosaicDoc* doc = GetMosaicDoc();
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        const BOOL selected = IsItemSelected(i);
        if (selectedOnly && !selected)
            continue;
        CImageItem* item = GetItemData(i);
        if (!item || (skipAlbumFiles && item->m_albumFile))
            continue;
        if (skipMovies && doc) {
            // The image-file layer tells movies apart; without it every file is a picture.
            CString path;
            doc->ResolveItemPath(path, item->m_path);
            if (GetFileMediaKind(path) == kMediaKindMovie)
                continue;
        }
        // Noted only when the whole list is walked, so that the receiver can still tell which
        // items were selected. With selectedOnly that holds for every item in the list anyway, and
        // the old mark is left alone.
        if (!selectedOnly)
            item->m_savedSelection = selected;
        // ComPtr adds a reference and Detach leaves it counted, so whoever empties the list must
        // release each pointer. Dropping the array alone would leak the items.
        out->Add(ComPtr<CImageItem>(item).Detach()); // the list hands out references
    }
}

// ---- thumbnails
// ----------------------------------------------------------------------------------

void CMosaicBaseView::OnRefreshThumbnail()
{
    // The worker is stopped before the items are reset and started again after the last one. The
    // selected rows are read in between.
    StopThumbnailWorker();
    const std::vector<int> rows = GetSelectedRows();
    for (int row : rows) {
        CImageItem* item = GetItemData(row);
        if (!item)
            continue;
        {
            // The lock covers the whole group of fields, so another holder of m_lock never sees a
            // half-reset item, such as one with its bitmap gone but m_madeThumbnail still set. The
            // block ends before InvalidateItem, which runs without the lock.
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->SetThumbnailBitmap(nullptr);
            item->m_encodedThumb.clear();
            item->m_madeThumbnail = 0;
            item->m_thumbFailed = 0;
            item->m_viewMark = 0;
        }
        InvalidateItem(row);
    }
    StartThumbnailWorker();
}

// ---- opening
// -------------------------------------------------------------------------------------

void CMosaicBaseView::OpenSelectedItems()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    const std::vector<int> rows = GetSelectedRows();
    // Read once before the loop, so the same action applies to the whole selection.
    const DWORD action = GetDefaultAction(1);
    CString storage;
    // The image and data windows are given the storage path only when it is an album file. For
    // other documents they get an empty string.
    if (doc->GetStoragePath(storage) && !IsAlbumFile(storage))
        storage.Empty();
    for (int row : rows) {
        CImageItem* item = GetItemData(row);
        if (!item)
            continue;
        CString path;
        doc->ResolveItemPath(path, item->m_path);
        // An album opens as an album whatever the default action is. A missing one is reported,
        // and the loop goes on with the next row.
        if (item->m_albumFile || IsAlbumFile(path)) {
            if (IsExistingFile(path))
                RequestOpenWindow(kOpenAlbum, path, nullptr, 0);
            else
                AppMessageBox(GetOwnerWindow(), FormatResString(59539, path), MB_ICONSTOP);
            continue;
        }
        // With three rows selected, each image request carries kImageFlagSeveral. With one row the
        // flag is 0.
        const DWORD several = rows.size() > 1 ? kImageFlagSeveral : 0;
        switch (action) {
        case 0:
            RequestOpenWindow(kOpenImage, path, storage, several);
            break;
        case 1:
            RequestOpenWindow(kOpenImage, path, storage, kImageFlagEdit | several);
            break;
        case kActionForm:
            RequestOpenWindow(kOpenData, path, storage, 0);
            break;
        case kActionShellOpen:
        case kActionShellExplore:
            RunShellCommand(GetOwnerWindow(), static_cast<int>(action), path, nullptr);
            break;
        default:
            if (action >= kActionUserCommand)
                RunShellCommand(GetOwnerWindow(), static_cast<int>(action), path, nullptr);
            // Full screen and the properties sheet come with their own windows; 4 and 6 do
            // nothing here.
            break;
        }
    }
}

void CMosaicBaseView::OnFileOpen()
{
    OpenSelectedItems();
}

void CMosaicBaseView::OnDoubleClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // The action runs on the whole selection, not just on the row under the mouse.
    if (GetSelectedCount() > 0)
        OpenSelectedItems();
}

void CMosaicBaseView::OnGetItemName(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNotify);
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0)
        return;
    // The row's lParam is its CImageItem pointer. A null one gives an empty name.
    auto* item = reinterpret_cast<CImageItem*>(info->item.lParam);
    const CString name = item ? GetFileName(item->m_path) : CString();
    // One place is kept for the terminating zero: with cchTextMax = 10, room is 9, so a name of 12
    // characters is cut to 9 and the zero goes to index 9.
    const int room = info->item.cchTextMax - 1;
    const int n = name.GetLength() < room ? name.GetLength() : room;
    memcpy(info->item.pszText, name.GetString(), static_cast<size_t>(n));
    info->item.pszText[n] = '\0';
}

void CMosaicBaseView::OnEditImage()
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetItemData(GetCaretIndex());
    if (!doc || !item)
        return;
    CString path, source;
    doc->ResolveItemPath(path, item->m_path);
    // This passes the document's source path as it is, unlike OpenSelectedItems, which passes the
    // storage path and empties it unless it is an album file.
    doc->GetSourcePath(source);
    RequestOpenWindow(kOpenImage, path, source, kImageFlagEdit);
}

void CMosaicBaseView::OnUpdateEditImage(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetCaretIndex()) : nullptr;
    BOOL enable = FALSE;
    if (doc && item) {
        CString path;
        doc->ResolveItemPath(path, item->m_path);
        // Editing opens the path in an image window, so the command stays disabled for an album
        // file.
        enable = !IsAlbumFile(path);
    }
    pCmdUI->Enable(enable);
}

void CMosaicBaseView::OnForm()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CString storage;
    // The windows are requested even when the document has no storage path, and then get an empty
    // string.
    if (!doc->GetStoragePath(storage))
        storage.Empty();
    CStringArray paths;
    GetSelectedPaths(paths);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        RequestOpenWindow(kOpenData, paths[i], storage, 0);
}

void CMosaicBaseView::OnShellCommand(UINT nID)
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetItemData(GetFocusedItem());
    if (!doc || !item || GetSelectedCount() != 1)
        return;
    int action = 0;
    // Open and explore have ids of their own. For the others the id minus 36463 is the action
    // number, so id 36473 would give action 10. Menu ids and action numbers must therefore keep
    // this fixed distance.
    if (nID == ID_SHELL_OPEN)
        action = static_cast<int>(kActionShellOpen);
    else if (nID == ID_SHELL_EXPLORE)
        action = static_cast<int>(kActionShellExplore);
    else
        action = static_cast<int>(nID) - 36463;
    CString path;
    doc->ResolveItemPath(path, item->m_path);
    RunShellCommand(GetOwnerWindow(), action, path, nullptr);
}

// ---- deleting
// --------------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateEditDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() > 0 && CanChangeItems());
}

void CMosaicBaseView::OnEditDelete()
{
    DeleteSelectedItems();
}

void CMosaicBaseView::DeleteSelectedItems()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int n = GetSelectedCount();
    if (!doc || n == 0)
        return;
    const HWND owner = GetOwnerWindow();
    // Cancel leaves everything as it is, Yes deletes the files and then removes the rows, and any
    // other answer removes just the rows.
    const int answer = AskDeleteLinkedFiles(owner, doc);
    if (answer == IDCANCEL)
        return;
    // Rows and paths are read after the question is answered, so they match the selection at that
    // moment. The paths must also be collected before RemoveItemsFromAlbum, which takes away the
    // rows they come from.
    const std::vector<int> rows = GetSelectedRows();
    doc->BeginUpdate();
    CStringArray paths;
    GetSelectedPaths(paths);
    if (answer == IDYES)
        DeleteItemFiles(owner, doc, paths);
    RemoveItemsFromAlbum(rows);
    doc->EndUpdate();
    doc->SetLayoutModified();
    OnSelectionChanged(TRUE);
}

// Takes rows out of the view and their items out of the album without touching the files. For a
// document that is not an album it returns at once. The rows must be ascending and free of
// duplicates, because the index arithmetic in the loop depends on it.
void CMosaicBaseView::RemoveItemsFromAlbum(const std::vector<int>& rows)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !doc->IsAlbum() || rows.empty())
        return;
    m_bFilling = TRUE;
    SendMessage(WM_SETREDRAW, FALSE, 0);
    int removed = 0;
    for (int row : rows) {
        // Each removal moves the later rows up by one, so the count removed so far is subtracted:
        // rows 2, 5 and 6 are deleted at 2, 4 and 4.
        const int at = row - removed;
        if (CImageItem* item = GetItemData(at)) {
            // The path is copied so that RemoveItem gets a string that does not live inside the
            // item being removed. The notice goes out before the row is deleted, while the pointer
            // it carries is still valid.
            const CString stored = item->m_path;
            doc->Notify(this, kHintItemRemoved, reinterpret_cast<DWORD_PTR>(item));
            DeleteItem(at);
            doc->RemoveItem(stored);
        } else {
            DeleteItem(at);
        }
        ++removed;
    }
    SendMessage(WM_SETREDRAW, TRUE, 0);
    m_bFilling = FALSE;
    const int count = GetItemCount();
    // The selection goes to the row that moved into the first gap, or else to the last row: taking
    // rows 3 and 4 out of five leaves three, 3 < 3 fails, and row 2 is selected. An emptied list
    // selects nothing.
    if (count > 0)
        SelectOnly(rows[0] < count ? rows[0] : count - 1);
    doc->SaveItemOrder();
    if (auto* album = dynamic_cast<CAlbumDoc*>(doc); album && !doc->IsParkingDocument())
        album->PostBroadcast(kBroadcastAlbumChanged, doc->GetPathName());
}

// ---- renaming
// ------------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateRename(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() == 1 && CanChangeItems());
}

void CMosaicBaseView::OnRename()
{
    RenameSelectedItem(nullptr);
}

void CMosaicBaseView::EditSelectedItemName()
{
    const int caret = GetCaretIndex();
    CImageItem* item = GetItemData(caret);
    if (GetSelectedCount() != 1 || !item)
        return;
    // In place: the label editor opens over the cell with the item's file name.
    const HWND edit
        = reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(caret), 0));
    // LVM_EDITLABEL sends its begin notification before it returns, so OnBeginLabelEdit has
    // already decided here. A refusal gives a null handle.
    if (edit)
        ::SetWindowText(edit, GetFileName(item->m_path));
}

void CMosaicBaseView::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    // Only a row that may be renamed opens the editor.
    *pResult = (GetSelectedCount() == 1 && CanChangeItems()) ? 0 : 1;
    // The frame's keys would take Del, F2 or Ctrl+C from the edit: they wait until it ends.
    auto* frame = dynamic_cast<CBaseFrame*>(GetParentFrame());
    // If a table is already saved, the frame's own is null by now, and saving that would lose the
    // real one.
    if (*pResult == 0 && frame && !m_hSavedAccel) {
        m_hSavedAccel = frame->m_hAccelTable;
        frame->m_hAccelTable = nullptr;
    }
}

void CMosaicBaseView::OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(pNotify);
    *pResult = 0; // the grid's rows show the item's own name, never the edited text
    // The accelerators are put back before the early return below, so a cancelled edit restores
    // them too.
    if (auto* frame = dynamic_cast<CBaseFrame*>(GetParentFrame()); frame && m_hSavedAccel)
        frame->m_hAccelTable = m_hSavedAccel;
    m_hSavedAccel = nullptr;
    // A null text means the edit was cancelled. An emptied one is treated the same way.
    if (!info->item.pszText || !*info->item.pszText)
        return;
    RenameSelectedItem(info->item.pszText);
}

// A null name asks for one in a dialog, while the label editor passes its text directly. TRUE
// means that the file itself was renamed. A cancelled, refused or unchanged name and a failed file
// operation give FALSE.
BOOL CMosaicBaseView::RenameSelectedItem(LPCTSTR name)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int caret = GetCaretIndex();
    CImageItem* item = GetItemData(caret);
    if (!doc || !item || GetSelectedCount() != 1)
        return FALSE;
    CString asked;
    if (!name) {
        // The item's name as the document keeps it; the row may go while the dialog is up
        // (a folder watch reloads), so the rename runs only on the row it was asked for.
        const ComPtr<CImageItem> kept(item);
        CRenameFileDlg dialog(CWnd::FromHandle(GetOwnerWindow()));
        dialog.m_fileName = GetFileName(item->m_path);
        // Comparing pointers is enough here because kept holds the item: its address cannot be
        // reused for another one while the dialog is up.
        if (dialog.DoModal() != IDOK || GetItemData(GetCaretIndex()) != item
            || GetSelectedCount() != 1)
            return FALSE;
        asked = dialog.m_fileName;
        // name now points into asked, which is declared outside this block so that the text
        // outlives the dialog.
        name = asked;
    }
    // This also ensures that newName has a last character to look at below.
    if (!*name)
        return FALSE;
    // A name is a name: no folder may come with it.
    if (strchr(name, '/'))
        return FALSE;
    CString oldPath;
    doc->ResolveItemPath(oldPath, item->m_path);
    CString newName = name;
    // A name typed without an extension takes the old one, so b for a.jpg becomes b.jpg. If the
    // extension is a bare dot, the dot is dropped and the file ends up without one.
    const CString extension = GetFileExtension(name);
    if (extension.IsEmpty() && newName[newName.GetLength() - 1] != '.')
        newName += GetFileExtension(oldPath);
    else if (extension == ".")
        newName = newName.Left(newName.GetLength() - 1);
    // Tested after the extension step, because dropping a dot can leave an empty name. The two dot
    // names stand for folders.
    if (newName.IsEmpty() || newName == "." || newName == "..")
        return FALSE;
    const CString newPath = CombinePath(GetFileFolder(oldPath), newName);
    if (newPath == oldPath)
        return FALSE;
    // From here on there must be no early return: monitoring and the update bracket are ended at
    // the bottom for success and failure alike. Monitoring stops before the file changes, so that
    // the document's watch does not react to this rename.
    doc->BeginUpdate();
    doc->StopMonitoring();
    doc->Notify(nullptr, kHintFilesBusy, 0);
    const HWND owner = GetOwnerWindow();
    const BOOL done
        = PerformFileOperationOne(owner, kFileOpRename, oldPath, newPath, nullptr, 0) == 1;
    if (!done) {
        doc->Notify(nullptr, kHintFilesFree, 0);
    } else {
        doc->SetCurrentItem(nullptr);
        const ComPtr<CImageItem> keep(item); // unmapped, the record has only the row's reference
        // The map finds items by path, so the item must leave it under the old path before SetPath
        // and enter it again under the new one. The other way round, the old key would no longer
        // be at hand.
        doc->UnmapItem(item->m_path);
        // An album stores the full path, other documents just the file name. ResolveItemPath makes
        // the full path from either.
        item->SetPath(doc->IsAlbum() ? newPath : newName);
        doc->MapItem(item); // marks the record changed
        RedrawItem(caret, FALSE);
        doc->WriteItem(item);
        doc->Notify(this, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(item));
        SetFocusedItem(caret, FALSE);
    }
    doc->SetLayoutModified();
    doc->StartMonitoring();
    doc->EndUpdate();
    OnSelectionChanged(TRUE);
    return done;
}

// ---- view styles
// -----------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateViewStyle(CCmdUI* pCmdUI)
{
    // The style commands have consecutive ids, so the distance from the first one is the style
    // number. OnViewStyle computes it the same way.
    const DWORD style = pCmdUI->m_nID - ID_STYLE_FIRST;
    pCmdUI->Enable(GetMosaicViewClass(style) != nullptr
        && dynamic_cast<CMosaicFrame*>(GetParentFrame()) != nullptr);
    pCmdUI->SetRadio(GetViewStyle() == style);
}

void CMosaicBaseView::OnViewStyle(UINT nID)
{
    const DWORD style = nID - ID_STYLE_FIRST;
    auto* frame = dynamic_cast<CMosaicFrame*>(GetParentFrame());
    CMosaicDoc* doc = GetMosaicDoc();
    PaneRecord* pane = GetPaneRecord();
    // Choosing the current style again does nothing, and everything else is checked before the
    // worker is stopped or the pane record changed.
    if (!frame || !doc || style == GetViewStyle() || !GetMosaicViewClass(style))
        return;
    StopThumbnailWorker();
    SelectionSnapshot snapshot;
    // The selection must be saved while this view still exists. The snapshot is a local object, so
    // it outlasts the swap.
    snapshot.Save(this);
    doc->SetCurrentItem(nullptr);
    // The pane record gets the new style before the swap, so the old value is kept for the case
    // that the swap fails.
    const DWORD previous = pane ? pane->viewStyle : 0;
    if (pane)
        pane->viewStyle = style;
    doc->SetLayoutModified();
    // This view goes with the old pane: nothing of it may be touched after the swap. The
    // new view is the one made for this pane, which need not be the active one.
    CView* made = nullptr;
    if (!frame->ReplacePaneView(this, style, &made)) {
        if (pane)
            pane->viewStyle = previous;
        // After a failed swap this view lives on, so the worker stopped above has to run again.
        StartThumbnailWorker();
        return;
    }
    // Only local variables are used from here on. If the new view is of another class, the
    // selection is not restored.
    if (auto* view = dynamic_cast<CMosaicBaseView*>(made))
        snapshot.Restore(view);
}
