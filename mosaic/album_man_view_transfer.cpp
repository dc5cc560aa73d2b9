// mosaic/album_man_view_transfer.cpp
//
// The album manager's album list (CAlbumManView, album_man_view.h) as a source and target of
// album files: copied to and pasted from the clipboard, dragged out of the list, and dropped
// on it from elsewhere, a dropped album file connected to the manager.
#include "mosaic/album_man_view.h"

#include "album/album_man_doc.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/create_albums_dlg.h"
#include "album/maintenance/maintenance_dialogs.h"
#include "core/clipboard_formats.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/display_texts.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/look_alike_search.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "mosaic/disconnect_albums_dlg.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "resources/corvan/album_manager_resources.h"

#include <cstring>
#include <dirent.h>
#include <memory>
#include <strings.h>
#include <vector>

// Moves album files between the list and other programs as CF_HDROP file lists. Copy and drag
// build such a list from the selected rows. Paste and a drop from outside unpack one and meet in
// ConnectAlbumFiles, which adds rows and saves them. A drag that starts here runs its whole loop
// inside OnBeginDrag with m_internalDrag set, and the drag-over and drop handlers read that flag
// to choose between connecting files and merging one album into another. m_dropRow remembers the
// highlighted row between those calls.
void CAlbumManView::OnCopy()
{
    CStringArray paths;
    int row = -1;
    while ((row = static_cast<int>(
                ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
        >= 0)
        if (const CAlbumListEntry* entry = EntryOf(row))
            paths.Add(entry->path);
    if (paths.GetSize() == 0 || !OpenClipboard(m_hWnd))
        return;
    SetClipboardDropEffect(1); // empties the clipboard first
    // The same paths go out twice: as a file list, which OnPaste reads, and below as text for
    // editors.
    PutClipboardBlock(CF_HDROP, MakeDropFilesHandle(paths));
    CString text;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        // The break goes before every path but the first, so two paths give "a\r\nb" with no
        // trailing line break.
        if (i)
            text += "\r\n";
        text += paths[i];
    }
    PutClipboardBlock(CF_TEXT, NewTextBlock(text));
    CloseClipboard();
}

void CAlbumManView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsClipboardFormatAvailable(CF_HDROP));
}

// The clipboard stays open only while the list is read, so other windows can use it while albums
// are being connected.
void CAlbumManView::OnPaste()
{
    CStringArray files;
    if (!OpenClipboard(m_hWnd))
        return;
    CollectFilesFromHDrop(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)), files);
    CloseClipboard();
    ConnectAlbumFiles(files);
}

void CAlbumManView::ConnectAlbumFiles(const CStringArray& files)
{
    // The tests run in order and stop at the first failure: a file that is no album, or already
    // has a row, never reaches ConnectAlbum, and a row is added only once connecting succeeds.
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        if (IsAlbumFile(files[i]) && RowOfPath(files[i]) < 0
            && ConnectAlbum(GetOwnerWindow(), files[i]))
            AddAlbum(files[i]);
    SaveRows();
    SortRows();
}

// ---- drag and drop ----------------------------------------------------------------------------

void CAlbumManView::OnBeginDrag(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CStringArray paths;
    // Row numbers are collected in ascending order beside the paths, because a move has to delete
    // these rows afterwards.
    std::vector<int> rows;
    int row = -1;
    while ((row = static_cast<int>(
                ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
        >= 0)
        if (const CAlbumListEntry* entry = EntryOf(row)) {
            paths.Add(entry->path);
            rows.push_back(row);
        }
    HGLOBAL files = paths.GetSize() > 0 ? MakeDropFilesHandle(paths) : nullptr;
    if (!files)
        return;
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, files);
    // DoDragDrop returns only when the drag is over, so the flag covers every drag callback this
    // view gets meanwhile.
    m_internalDrag = TRUE;
    const DROPEFFECT effect
        = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // The albums moved somewhere else are no longer where their rows say. The list file is
    // left alone: a rescan shows them missing until they are connected where they went.
    HighlightDropRow(-1);
    m_internalDrag = FALSE;
    if (effect & DROPEFFECT_MOVE) {
        const int focused = GetFocusedRow();
        // Deleting from the bottom keeps the remaining numbers valid: with rows 2 and 5, removing
        // 2 first would turn 5 into 4.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            ::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(*it), 0);
        // The panes follow the list to an album that still has its row.
        SelectAfterRemoval(focused);
    }
}

int CAlbumManView::RowAt(POINT point)
{
    LVHITTESTINFO hit {};
    hit.pt = point;
    const int row
        = static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return (hit.flags & LVHT_ONITEM) ? row : -1;
}

// Passing -1 only clears the old highlight. The early return avoids repainting on each mouse move
// within one row.
void CAlbumManView::HighlightDropRow(int row)
{
    if (row == m_dropRow)
        return;
    LVITEM state {};
    // The mask limits the change to the highlight bit, so selection and focus stay as they are.
    state.stateMask = LVIS_DROPHILITED;
    if (m_dropRow >= 0) {
        state.state = 0;
        ::SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(m_dropRow),
            reinterpret_cast<LPARAM>(&state));
    }
    m_dropRow = row;
    if (row >= 0) {
        state.state = LVIS_DROPHILITED;
        ::SendMessage(
            m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
}

DWORD CAlbumManView::OnDragEnter(COleDataObject* pDataObject, DWORD, POINT)
{
    if (m_internalDrag || !pDataObject)
        return DROPEFFECT_NONE;
    return pDataObject->IsDataAvailable(CF_HDROP) ? DROPEFFECT_LINK : DROPEFFECT_NONE;
}

DWORD CAlbumManView::OnDragOver(COleDataObject* pDataObject, DWORD, POINT point)
{
    if (m_internalDrag) {
        HighlightDropRow(RowAt(point));
        return DROPEFFECT_COPY;
    }
    if (pDataObject && pDataObject->IsDataAvailable(CF_HDROP))
        return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

void CAlbumManView::OnDragLeave()
{
    HighlightDropRow(-1);
}

DWORD CAlbumManView::OnDropEx(COleDataObject* pDataObject, DWORD, DWORD, POINT point)
{
    // OLE sends no drag-leave after a drop, so the highlight has to be cleared here.
    HighlightDropRow(-1);
    CStringArray files;
    if (HGLOBAL block = pDataObject ? pDataObject->GetGlobalData(CF_HDROP) : nullptr) {
        CollectFilesFromHDrop(block, files);
        GlobalFree(block);
    }
    if (!m_internalDrag) {
        ConnectAlbumFiles(files);
        return DROPEFFECT_NONE;
    }
    // A row dropped on another: the album under the pointer is shown and takes the dropped
    // album's items in.
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const int row = RowAt(point);
        const CAlbumListEntry* target = row >= 0 ? EntryOf(row) : nullptr;
        // Skips a drop on empty space and an album dropped on itself, compared without regard to
        // case.
        if (!target || target->path.CompareNoCase(files[i]) == 0 || !IsAlbumFile(files[i]))
            continue;
        FocusRow(row);
        ShowFocusedAlbum();
        CAlbumManDoc* doc = GetManagerDoc();
        // Merges only if the manager now really shows the target; otherwise the items would go
        // into another album.
        if (doc && doc->GetPathName().CompareNoCase(target->path) == 0)
            doc->MergeAlbumFile(files[i]);
    }
    // With no move reported, OnBeginDrag keeps the dragged rows after a merge.
    return DROPEFFECT_NONE;
}
