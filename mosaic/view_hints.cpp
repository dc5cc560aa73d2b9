// mosaic/view_hints.cpp
//
// How a mosaic view answers its document's view hints: fills and refills, items added,
// removed and changed, the worker started and stopped around the document's batches, queries
// that write their answer into the hint, and the selection taken over from another view.
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"

#include "core/frame/pane_layout.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "platform/afx/frame_wnd.h"

#include <algorithm>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// The record that the param of kHintItemMark points to. It is reached by a cast from an integer,
// so its layout must agree with the sender's; this view reads only the item.
struct WordItem {
    DWORD word;
    CImageItem* item;
};

// Returns a pointer into path, not a copy, so it lives only as long as that string. "/a/b.jpg"
// gives "b.jpg", a path without a slash comes back whole, and one that ends in a slash gives an
// empty string.
LPCTSTR NameOf(LPCTSTR path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

// lHint carries the address of the sender's ViewHint. It goes on by reference, so an answer that
// OnHint writes into the hint reaches the sender.
void CMosaicBaseView::OnUpdate(CView* pSender, LPARAM lHint, CObject*)
{
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    // The framework's own update (initial update without a hint) and a view's own hints.
    if (!hint || pSender == this)
        return;
    OnHint(pSender, *hint);
}

// Returns FALSE without a document or window and for codes it does not know. A known code gives
// TRUE even when its param was null or no row matched, so TRUE does not mean that something
// changed. The code alone decides which type param is cast to; a sender must pair the two
// correctly.
BOOL CMosaicBaseView::OnHint(CView*, ViewHint& hint)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !m_hWnd)
        return FALSE;
    PaneRecord* pane = GetPaneRecord();
    // A copy for reading. Answers to queries must be written to hint.param, since a change to this
    // copy would be lost.
    const DWORD_PTR param = hint.param;
    // True when this view is the frame's active one, or when there is no frame or no active view.
    // It keeps an inactive pane from moving its selection or scrolling on hints meant for the
    // active one.
    auto focusCurrent = [&]() {
        CFrameWnd* frame = GetParentFrame();
        return !frame || frame->GetActiveView() == this || frame->GetActiveView() == nullptr;
    };
    // The layout notice goes out before the metrics change. Without a pane record the number, the
    // name and the grid are all switched on.
    auto setupCells = [&]() {
        NotifyLayoutChanging();
        SetCellMetrics(static_cast<int>(doc->GetSettings().sizeCX),
            static_cast<int>(doc->GetSettings().sizeCY), pane ? pane->showThumbNumber != 0 : TRUE,
            pane ? pane->showThumbName != 0 : TRUE, pane ? pane->drawGrid != 0 : TRUE);
        CreateStateImages();
    };
    switch (hint.code) {
    case kHintCutItemsPasted:
        RemoveCutRows();
        break;
    case kHintRescan:
    case kHintFolderContentsChanged:
        OnRescan();
        break;
    // The order matters: colours and cell metrics are set before the rows are filled again, and
    // the view is scrolled before the worker starts, because the worker takes its queue from the
    // rows and begins at the top visible one.
    case kHintDisplayChanged: {
        ApplyColors();
        setupCells();
        Refill(FALSE);
        if (pane)
            EnsureVisible(static_cast<int>(pane->topItem));
        StartThumbnailWorker();
        OnSelectionChanged(TRUE);
        break;
    }
    case kHintReloadFinished: {
        setupCells();
        // If either filter is set, both become 1 before the refill: 0 and 3 turn into 1 and 1,
        // while 0 and 0 stay as they are.
        if (pane && (pane->foundFilterA || pane->foundFilterB))
            pane->foundFilterA = pane->foundFilterB = 1;
        const BOOL hadSelection = Refill(FALSE);
        // The reload may have left fewer rows than before, so the remembered top row is used only
        // if it still exists.
        if (pane && pane->topItem < static_cast<DWORD>(GetItemCount()))
            EnsureVisible(static_cast<int>(pane->topItem));
        if (!hadSelection) {
            doc->SetCurrentItem(nullptr);
            if (g_SelectFirstFile && GetItemCount() > 0) {
                SelectOnly(0);
            } else {
                SetItemSelected(-1, FALSE);
                // The state stays zero and the mask names only the focus bit, so index -1 takes
                // the focus off every row and touches no other state.
                LVITEM lvi {};
                lvi.stateMask = LVIS_FOCUSED;
                SendMessage(
                    LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lvi));
            }
            OnSelectionChanged(TRUE);
        }
        // The selection report waits while the document reloads; the counts are due now.
        UpdateStatusBar();
        StartThumbnailWorker();
        break;
    }
    case kHintItemMark:
        if (auto* wi = reinterpret_cast<WordItem*>(param))
            InvalidateItem(FindItemIndex(wi->item));
        break;
    case kHintItemsChanged:
        if (auto* items = reinterpret_cast<CPtrArray*>(param))
            for (INT_PTR i = 0; i < items->GetSize(); ++i)
                if (auto* item = static_cast<CImageItem*>(items->GetAt(i)))
                    ItemChanged(item);
        break;
    case kHintCategoriesChanged:
        if (param == 0)
            Refill(TRUE);
        break;
    case kHintCustomFieldsChanged:
        ReloadColumns();
        break;
    case kHintQueryPane:
        hint.param = m_nPane;
        break;
    case kHintQueryViewStyle:
        hint.param = GetViewStyle();
        break;
    case kHintSetPane:
        m_nPane = static_cast<DWORD>(param);
        break;
    case kHintFrameChrome:
        // The counts and the selection in the status bar, and the File list bar.
        if (auto* chrome = reinterpret_cast<FrameChrome*>(param)) {
            // Each pane number is added only if it is not listed yet, so a record that already
            // passed through another view gets no duplicates. An empty list becomes 2, 1; a list
            // holding 1 becomes 1, 2.
            for (UINT paneId : { 2u, 1u })
                if (std::find(chrome->statusPanes.begin(), chrome->statusPanes.end(), paneId)
                    == chrome->statusPanes.end())
                    chrome->statusPanes.push_back(paneId);
            chrome->fileListBar = !doc->IsWallpaperChangerDocument();
        }
        break;
    case kHintSelectionReport:
        if (doc->m_layout.syncSelection && param)
            TakeOverSelection(*reinterpret_cast<SelectionReport*>(param));
        break;
    case kHintReloadStarts:
        DeleteAllRows();
        UpdateStatusBar();
        break;
    // The suspension left the queue empty, so a view with rows does not match it and
    // StartThumbnailWorker queues them all afresh.
    case kHintEndUpdate:
        StartThumbnailWorker();
        break;
    // This empties the queue and abandons the pass but does not wait for the thread; an item in
    // hand may still be finished during the batch.
    case kHintBeginUpdate:
        SuspendThumbnailWorker();
        break;
    case kHintAlbumSettingsChanged:
        Refill(TRUE);
        UpdateStatusBar();
        break;
    case kHintCollectAllItems:
    case kHintCollectChosenItems: {
        auto* out = reinterpret_cast<CPtrArray*>(param);
        if (!out)
            break;
        const int n = GetItemCount();
        for (int i = 0; i < n; ++i)
            if (hint.code == kHintCollectAllItems || IsItemSelected(i))
                if (CImageItem* item = GetItemData(i))
                    out->Add(ComPtr<CImageItem>(item).Detach()); // the collector's reference
        break;
    }
    case kHintQueryCellSize: {
        SIZE cell {};
        GetCellSize(&cell);
        // Width in the low word, height in the high word, each cut to 16 bits: a cell of 100 by
        // 120 gives 120 * 65536 + 100 = 7864420.
        hint.param = MAKELONG(cell.cx, cell.cy);
        break;
    }
    case kHintFullScreenReturn:
        // Back from full screen: the item shown last gets the selection, the first one too.
        if (auto* iv = reinterpret_cast<FullScreenReturn*>(param)) {
            if (iv->index >= 0 && iv->index < GetItemCount()) {
                SetItemSelected(-1, FALSE);
                SetItemSelected(iv->index, TRUE);
                doc->SetCurrentItem(nullptr);
                SetFocusedItem(iv->index, TRUE);
                OnSelectionChanged(TRUE);
                doc->Notify(this, kHintShowPage, iv->value);
            }
            // Sent even when the index was out of range and the selection was left alone.
            doc->Notify(this, kHintFilesFree, 0);
        }
        break;
    case kHintItemAdded:
        if (auto* item = reinterpret_cast<CImageItem*>(param)) {
            InsertItemAt(0, item);
            UpdateStatusBar();
            // The queue is a copy of the rows, so the worker is started only after the new row is
            // in.
            StartThumbnailWorker();
        }
        break;
    case kHintSelectLast:
        if (focusCurrent() && GetItemCount() > 0) {
            SelectOnly(GetItemCount() - 1);
            OnSelectionChanged(TRUE);
        }
        break;
    // Unlike kHintSelectFirst this does not ask whether the view is active, and the selection is
    // reported even if no row was selected.
    case kHintFolderShown:
        doc->SetCurrentItem(nullptr);
        if (g_SelectFirstFile && GetItemCount() > 0)
            SelectOnly(0);
        OnSelectionChanged(TRUE);
        break;
    case kHintSelectFirst:
        if (focusCurrent() && GetItemCount() > 0) {
            SelectOnly(0);
            OnSelectionChanged(TRUE);
        }
        break;
    case kHintShowFocus:
        if (focusCurrent() && GetFocusedItem() >= 0)
            EnsureVisible(GetFocusedItem());
        break;
    case kHintQueryCount:
        hint.param = static_cast<DWORD_PTR>(GetItemCount());
        break;
    case kHintQueryFocusSelected: {
        const int focus = GetFocusedItem();
        // A focused row that is not selected also answers -1. The value is stored as an unsigned
        // integer, so the asker must cast it back to a signed type before testing it.
        hint.param = static_cast<DWORD_PTR>(focus >= 0 && IsItemSelected(focus) ? focus : -1);
        break;
    }
    case kHintSyncSelect:
    case kHintSyncDeselect: {
        // The flag is up only around the change, so code reached from SetItemSelected can tell a
        // mirrored selection from the user's own. Any new exit from this case must lower it again.
        m_bSyncing = TRUE;
        const int index = FindItemIndex(reinterpret_cast<CImageItem*>(param));
        if (index >= 0)
            SetItemSelected(index, hint.code == kHintSyncSelect);
        m_bSyncing = FALSE;
        break;
    }
    case kHintItemRemoved: {
        const int index = FindItemIndex(reinterpret_cast<CImageItem*>(param));
        if (index >= 0) {
            // The rest of the selection stays; the focus moves to a neighbour.
            const BOOL hadFocus = GetFocusedItem() == index;
            // Deleting a row renumbers those after it. Emptying the queue first raises the rows'
            // generation, so a result still under way is not posted to a row that now holds
            // another item.
            SuspendThumbnailWorker();
            DeleteItem(index);
            const int n = GetItemCount();
            // The item that moved up takes the focus, or the new last row if the last was deleted:
            // of five rows, deleting row 1 focuses row 1, deleting row 4 focuses min(4, 3) = 3.
            if (hadFocus && n > 0)
                SetFocusedItem(std::min(index, n - 1), TRUE);
            UpdateStatusBar();
            StartThumbnailWorker();
        }
        break;
    }
    case kHintStopViewWork:
        // Unlike a suspension this waits until the thread has ended. A later StartThumbnailWorker
        // creates a new one.
        StopThumbnailWorker();
        break;
    case kHintItemRedraw:
    case kHintItemRelinked:
        InvalidateItem(FindItemIndex(reinterpret_cast<CImageItem*>(param)));
        break;
    case kHintRedrawAll:
        Invalidate(TRUE);
        break;
    case kHintCustomOrderChanged:
        if (pane && pane->sortKey == 1 && !pane->foundFilterA && !pane->foundFilterB)
            Refill(TRUE);
        break;
    case kHintItemsRefreshed:
        UpdateStatusBar();
        break;
    case kHintFocusPath:
        if (auto* pv = reinterpret_cast<PathValue*>(param)) {
            // An album is searched by the items' whole stored paths, a folder by file names alone.
            // The name is kept in the member even if no row matches below.
            m_strFocusName = pv->path ? (doc->IsAlbum() ? pv->path : NameOf(pv->path)) : "";
            if (m_strFocusName.IsEmpty())
                break;
            int found = -1;
            const int n = GetItemCount();
            // The search runs on after a match, so if rows 2 and 5 both match, row 5 is taken.
            for (int i = 0; i < n; ++i)
                if (CImageItem* item = GetItemData(i)) {
                    LPCTSTR name = doc->IsAlbum() ? item->m_path.GetString()
                                                  : NameOf(item->m_path.GetString());
                    if (strcasecmp(name, m_strFocusName) == 0)
                        found = i;
                }
            if (found < 0)
                break;
            // A single selection moves to the found row. With several rows selected, or none, only
            // the focus moves and the selection is kept.
            if (GetSelectedCount() == 1) {
                doc->SetCurrentItem(nullptr);
                SelectOnly(found);
            } else {
                SetFocusedItem(found, TRUE);
            }
            ScrollIntoView(found);
            OnSelectionChanged(TRUE);
            doc->Notify(this, kHintShowPage, pv->value);
        }
        break;
    case kHintAlbumRenamed:
        // Another window gave an item a new title.
        if (auto* pt = reinterpret_cast<PathText*>(param); pt && pt->path) {
            const int n = GetItemCount();
            for (int i = 0; i < n; ++i)
                if (CImageItem* item = GetItemData(i)) {
                    CString full;
                    // Paths are resolved before comparing because the sender names the file by its
                    // full path. Every matching row is updated, and a null text empties the field.
                    doc->ResolveItemPath(full, item->m_path);
                    if (strcasecmp(full, pt->path) == 0) {
                        item->SetFieldText(10, pt->text ? pt->text : "");
                        InvalidateItem(i);
                    }
                }
        }
        break;
    case kHintAlbumCoverChanged:
        // An album's cover changed: the items showing that album make their thumbnail anew.
        if (auto* pv = reinterpret_cast<PathValue*>(param); pv && pv->path) {
            const int n = GetItemCount();
            BOOL any = FALSE;
            for (int i = 0; i < n; ++i) {
                CImageItem* item = GetItemData(i);
                CString full;
                if (item)
                    doc->ResolveItemPath(full, item->m_path);
                if (!item || strcasecmp(full, pv->path) != 0)
                    continue;
                {
                    // Decoding threads may use the item at the same time; the lock makes both
                    // changes one step for whoever else takes it.
                    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                    item->ForgetThumbnail();
                    item->m_thumbQuality = 255;
                }
                // The stored copy must go too, or the old picture could be loaded from it instead
                // of being made anew.
                if (CAlbumStorage* storage = doc->GetStorage())
                    storage->DeleteThumbnail(item->m_id);
                InvalidateItem(i);
                any = TRUE;
            }
            // Started once, after all matching items have been reset. If the rows are still the
            // ones queued, only the passes begin again.
            if (any)
                StartThumbnailWorker();
        }
        break;
    case kHintRedrawSelection:
        RedrawSelection();
        break;
    case kHintFocusItem:
        // Here param is the string itself, not the address of a record.
        if (auto* path = reinterpret_cast<LPCTSTR>(param)) {
            // A window opened at a folder is told the file's name alone.
            const BOOL nameOnly = strchr(path, '/') == nullptr;
            const int n = GetItemCount();
            for (int i = 0; i < n; ++i) {
                CImageItem* item = GetItemData(i);
                CString full;
                if (item)
                    doc->ResolveItemPath(full, item->m_path);
                if (item && strcasecmp(nameOnly ? GetFileName(full) : full, path) == 0) {
                    SelectOnly(i);
                    EnsureVisible(i);
                    if (CFrameWnd* frame = GetParentFrame())
                        frame->SetActiveView(this);
                    OnSelectionChanged(TRUE);
                    // EnsureVisible may have scrolled the view, so the worker starts again from
                    // the new top row.
                    StartThumbnailWorker();
                    break;
                }
            }
        }
        break;
    case kHintNewLink:
        if (auto* item = reinterpret_cast<CImageItem*>(param)) {
            SetItemSelected(-1, FALSE);
            const int index = InsertItemAt(0, item);
            if (index >= 0) {
                SelectOnly(index);
                OnSelectionChanged(TRUE);
            }
            UpdateStatusBar();
        }
        break;
    case kHintQuerySortKey:
        hint.param = pane ? pane->sortKey : 2;
        break;
    case kHintQueryFocusItem:
        // Without a focused item nothing is written, so the asker must set its pointer to null
        // beforehand.
        if (CImageItem* item = GetItemData(GetFocusedItem())) {
            if (auto** out = reinterpret_cast<CImageItem**>(param))
                *out = ComPtr<CImageItem>(item).Detach(); // the asker's reference
        }
        break;
    case kHintReannounceFocus:
        // The pointer is passed without a reference of its own, unlike the answer to
        // kHintQueryFocusItem.
        doc->Notify(
            this, kHintCurrentItem, reinterpret_cast<DWORD_PTR>(GetItemData(GetFocusedItem())));
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// The view names itself as sender, so its own OnUpdate ignores the notice should it come back.
void CMosaicBaseView::NotifyLayoutChanging()
{
    if (CMosaicDoc* doc = GetMosaicDoc())
        doc->Notify(this, kHintLayout, 0);
}
