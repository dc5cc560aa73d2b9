// mosaic/clipboard_commands.cpp
//
// Copy and Paste of the mosaic views. Copy hands the selected items to other windows, other
// instances and the shell: the shell's drop-files list, the item records with their data, their
// paths as text and the kind of window they come from. Paste takes records or files from the
// clipboard into the view's document: a copy or move brings the files into the document's
// folder (an album's default folder), a link leaves them where they are, and an album records
// them as items.
#include "album/album_document.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "album/thumbnails/thumbnail_format.h"
#include "core/clipboard_formats.h"
#include "core/file_operations.h"
#include "core/path_functions.h"
#include "mosaic/drop_target.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/drag_drop.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <vector>

CRITICAL_SECTION& FileDropLock()
{
    static CRITICAL_SECTION* lock = [] {
        auto* made = new CRITICAL_SECTION;
        InitializeCriticalSection(made);
        return made;
    }();
    return *lock;
}

HGLOBAL CMosaicBaseView::MakeThumbnailFormatData(const std::vector<int>& rows)
{
    CMosaicDoc* doc = GetMosaicDoc();
    CPtrArray items;
    for (int row : rows)
        if (CImageItem* item = GetItemData(row))
            items.Add(item);
    if (!doc || items.GetSize() == 0)
        return nullptr;
    ThumbnailFormatSource source;
    source.album = doc->IsAlbum();
    if (source.album) {
        source.albumPath = doc->GetPathName();
        if (auto* album = dynamic_cast<CAlbumDoc*>(doc))
            source.itemRoot = album->GetCurrentRoot();
        // An album's items keep category ids and values by position: the receiver needs the
        // names, or it would lose both. Items gathered from many albums carry their own.
        if (!doc->ItemsCarryNames())
            source.names
                = [doc](const CImageItem& item, CStringArray& categories, CStringArray& fields) {
                      doc->ExportCategoryNames(&item, categories);
                      fields.Copy(doc->GetCustomFieldNames());
                  };
    } else {
        source.folder = doc->GetPathName();
    }
    return ::MakeThumbnailFormatData(items, source);
}

DWORD CMosaicBaseView::GetSourceKind()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return kSourceBaseDocument;
    if (doc->IsParkingDocument())
        return kSourceParkingAlbum;
    return doc->IsAlbum() ? kSourceAlbum : kSourceFolderMosaic;
}

BOOL CMosaicBaseView::CopySelectionToClipboard(BOOL cut)
{
    CMosaicDoc* doc = GetMosaicDoc();
    // The marks of an earlier Cut no longer stand, whatever this one puts.
    ClearCutMarks();
    if (!doc || GetSelectedCount() == 0)
        return FALSE;
    CStringArray paths;
    GetSelectedPaths(paths);
    if (paths.GetSize() == 0 || !OpenClipboard(m_hWnd))
        return FALSE;
    SetClipboardDropEffect(cut ? 2 : 1); // empties the clipboard first
    // A shell window would move the files of an album's cut items away from the album.
    if (!(cut && doc->IsAlbum()))
        PutClipboardBlock(CF_HDROP, MakeDropFilesHandle(paths));
    PutClipboardBlock(g_cfThumbnailFormat, MakeThumbnailFormatData(GetSelectedRows()));
    CString text;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        if (i)
            text += "\r\n";
        text += paths[i];
    }
    PutClipboardBlock(CF_TEXT, NewTextBlock(text));
    PutClipboardBlock(g_cfDataSourceType, MakeDataSourceTypeData(GetSourceKind()));
    CloseClipboard();
    return TRUE;
}

void CMosaicBaseView::OnEditCopy()
{
    CopySelectionToClipboard();
}

void CMosaicBaseView::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanChangeItems()
        && (IsClipboardFormatAvailable(CF_HDROP) || IsClipboardFormatAvailable(g_cfFileName)
            || IsClipboardFormatAvailable(g_cfThumbnailFormat)));
}

void CMosaicBaseView::OnEditPaste()
{
    PasteFromClipboard();
}

BOOL CMosaicBaseView::PasteFromClipboard()
{
    const DWORD effect = GetClipboardDropEffect();
    if (!OpenClipboard(m_hWnd))
        return FALSE;
    CStringArray paths;
    if (IsClipboardFormatAvailable(g_cfDataSourceType))
        m_nSourceKind
            = ReadDataSourceTypeData(static_cast<HGLOBAL>(GetClipboardData(g_cfDataSourceType)));
    else
        m_nSourceKind = kSourceBaseDocument;
    // The records are read after the clipboard is closed: another window may want it while
    // files are copied.
    HGLOBAL records = IsClipboardFormatAvailable(g_cfThumbnailFormat)
        ? OleDuplicateData(
            GetClipboardData(g_cfThumbnailFormat), static_cast<CLIPFORMAT>(g_cfThumbnailFormat), 0)
        : nullptr;
    const BOOL fileList = IsClipboardFormatAvailable(CF_HDROP);
    if (!records && fileList)
        CollectFilesFromHDrop(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)), paths);
    else if (!records && IsClipboardFormatAvailable(g_cfFileName))
        CollectFilesFromFileName(static_cast<HGLOBAL>(GetClipboardData(g_cfFileName)), paths);
    CloseClipboard();
    BOOL result = FALSE;
    if (records) {
        // In front of the caret row; at the end without one.
        POINT at { 0, 0 };
        RECT r {};
        if (const int caret = GetCaretIndex(); caret >= 0 && GetItemRect(caret, &r))
            at = POINT { r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 };
        EnterCriticalSection(&FileDropLock());
        result = InsertThumbnailData(records, at.x, at.y, effect, !fileList);
        LeaveCriticalSection(&FileDropLock());
        GlobalFree(records);
    } else {
        result = paths.GetSize() > 0 && InsertDroppedFiles(paths, effect);
    }
    OnSelectionChanged(TRUE);
    return result;
}

BOOL CMosaicBaseView::InsertDroppedFiles(const CStringArray& given, DWORD effect)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || given.GetSize() == 0)
        return FALSE;
    EnterCriticalSection(&FileDropLock());
    SetItemSelected(-1, FALSE);
    CString folder;
    doc->GetDefaultFolder(folder);
    CStringArray paths;
    paths.Copy(given);
    BOOL result = TRUE;
    const UINT operation = (effect & 1) ? kFileOpCopy : (effect & 2) ? kFileOpMove : 0;
    doc->BeginUpdate();
    const HWND owner = GetOwnerWindow();
    if (operation) {
        // Files already in the folder stay as they are; the others come into it.
        CStringArray outside;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i)
            if (GetFileFolder(paths[i]) != folder)
                outside.Add(paths[i]);
        CMapStringToString renames;
        if (outside.GetSize() > 0
            && PerformFileOperation(owner, operation, outside, folder, &renames, 1) != 1)
            result = FALSE;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
            CString name = GetFileName(paths[i]);
            CString renamed;
            if (renames.Lookup(paths[i], renamed))
                name = GetFileName(renamed);
            paths[i] = CombinePath(folder, name);
        }
    }
    // What is there now becomes the document's: an album records the files; a folder shows
    // what its watch finds in it.
    CStringArray existing;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        if (GetFileAttributes(paths[i]) != INVALID_FILE_ATTRIBUTES)
            existing.Add(paths[i]);
    if (auto* album = dynamic_cast<CAlbumDoc*>(doc)) {
        if (existing.GetSize() > 0 && album->AddFiles(existing, nullptr)) {
            // The new records get their rows here and in the document's other views.
            for (INT_PTR i = 0; i < existing.GetSize(); ++i) {
                const auto found = ComPtr<CBaseItem>::Adopt(album->FindItem(existing[i]));
                auto* item = dynamic_cast<CImageItem*>(found.Get());
                if (item && FindItemIndex(item) < 0) {
                    InsertItem(item);
                    doc->Notify(this, kHintItemAdded, reinterpret_cast<DWORD_PTR>(item));
                }
            }
            StartThumbnailWorker();
            album->SaveItemOrder();
            if (!doc->IsParkingDocument())
                album->PostBroadcast(kBroadcastAlbumChanged, doc->GetPathName());
        }
    } else if (operation && existing.GetSize() > 0) {
        doc->OnFolderChangeNotice();
    }
    // The pasted rows are the selection, the last one the caret.
    int last = -1;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        CString full;
        doc->ResolveItemPath(full, item->m_path);
        for (INT_PTR k = 0; k < existing.GetSize(); ++k)
            if (full == existing[k]) {
                SetItemSelected(i, TRUE);
                last = i;
                break;
            }
    }
    if (last >= 0)
        SetFocusedItem(last, FALSE);
    doc->EndUpdate();
    doc->SetLayoutModified();
    LeaveCriticalSection(&FileDropLock());
    return result;
}
