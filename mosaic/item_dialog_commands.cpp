// mosaic/item_dialog_commands.cpp
//
// The grid's commands that open a dialog on their items: Save As, Properties, JPEG
// Transformations, Edit Exif Fields, File Attributes, Looks Like, and Set Frame as Thumbnail.
// The dialogs live in layers above this one and are reached through the installed item
// dialogs (album/item_dialogs.h); a command whose dialog is not installed is disabled. After a file
// changed, the item shows what it holds now and other windows showing the file are told.
#include "mosaic/item_dialog_commands.h"
#include "album/document_helpers.h"
#include "album/item_dialogs.h"
#include "album/mosaic_document.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/user/user.h"

#include <mutex>

namespace {

constexpr UINT kStringInsertDisk = 59790;
constexpr UINT kStringUnableToOpen = 59461;
constexpr int kItemDialogCommandsMediaKindMovie = 2;

// The item is made to show its file anew: its thumbnail is made again, and its file's time,
// size and information are read now (the thumbnail's decoding would give back the picture's
// information alone, leaving the time and size the file had).
void ForgetItemPicture(CImageItem* item, const CString& path)
{
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        item->ForgetThumbnail();
        item->m_fileInfo.Clear();
    }
    item->ReadFileInfo(path);
}

} // namespace

CImageItem* CMosaicBaseView::GetCaretItemFile(CString& path)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int caret = GetCaretIndex();
    CImageItem* item = doc && caret >= 0 && caret < GetItemCount() ? GetItemData(caret) : nullptr;
    if (item)
        doc->ResolveItemPath(path, item->m_path);
    return item;
}

// ---- Properties ---------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateItemProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() == 1 && GetItemDialogHooks().showItemProperties);
}

void CMosaicBaseView::OnItemProperties()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const auto show = GetItemDialogHooks().showItemProperties;
    const std::vector<int> rows = GetSelectedRows();
    CImageItem* item = !rows.empty() ? GetItemData(rows[0]) : nullptr;
    if (!doc || !show || !item)
        return;
    CString path;
    doc->ResolveItemPath(path, item->m_path);
    if (!item->m_fileInfo.filled)
        item->ReadFileInfo(path);
    // The sheet works on a copy that carries the full path.
    auto copy = ComPtr<CImageItem>::Adopt(doc->CreateItem());
    copy->CopyFrom(*item);
    copy->CopyMetadata(*item);
    copy->m_path = path;
    DWORD page = 0;
    doc->Notify(nullptr, kHintQueryPage, reinterpret_cast<DWORD_PTR>(&page));
    show(GetOwnerWindow(), copy.Get(), doc, page);
}

// ---- Save As ------------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateItemSaveAs(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() == 1 && GetItemDialogHooks().saveItemAs);
}

void CMosaicBaseView::OnItemSaveAs()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const auto save = GetItemDialogHooks().saveItemAs;
    CString path;
    CImageItem* item = GetCaretItemFile(path);
    if (!doc || !save || !item || item->m_albumFile)
        return;
    const ComPtr<CImageItem> held(item);
    const HWND owner = GetOwnerWindow();
    CString label;
    item->GetVolumeLabel(label);
    if (PromptInsertVolume(
            owner, path, item->GetVolumeSerial(), label, MB_RETRYCANCEL, kStringInsertDisk)
        != 0)
        return;
    DWORD page = 0;
    doc->Notify(nullptr, kHintQueryPage, reinterpret_cast<DWORD_PTR>(&page));
    // The dialog works on a copy that carries the full path.
    auto copy = ComPtr<CImageItem>::Adopt(doc->CreateItem());
    copy->CopyFrom(*item);
    copy->CopyMetadata(*item);
    copy->m_path = path;
    if (save(owner, copy.Get(), page) == -2)
        AppMessageBox(owner, FormatResString(kStringUnableToOpen, path), MB_OK | MB_ICONSTOP);
}

// ---- JPEG Transformations ---------------------------------------------------------------------

void CMosaicBaseView::OnUpdateJpegTransformations(CCmdUI* pCmdUI)
{
    const ItemDialogHooks hooks = GetItemDialogHooks();
    CString path;
    CImageItem* item = GetCaretItemFile(path);
    BOOL enable = item && !item->m_albumFile && hooks.transformJpegFile && hooks.checkJpegTransform;
    if (enable && !item->m_fileInfo.filled)
        item->ReadFileInfo(path);
    pCmdUI->Enable(enable && hooks.checkJpegTransform(&item->m_fileInfo) == 0);
}

void CMosaicBaseView::OnJpegTransformations()
{
    const auto transform = GetItemDialogHooks().transformJpegFile;
    CString path;
    CImageItem* item = GetCaretItemFile(path);
    if (!transform || !item || item->m_albumFile
        || GetFileMediaKind(path) == kItemDialogCommandsMediaKindMovie)
        return;
    const HWND owner = GetOwnerWindow();
    CString label;
    item->GetVolumeLabel(label);
    if (PromptInsertVolume(
            owner, path, item->GetVolumeSerial(), label, MB_RETRYCANCEL, kStringInsertDisk)
        != 0)
        return;
    // The file went away since the grid was filled: say so rather than do nothing.
    if (!IsExistingFile(path)) {
        AppMessageBox(owner, FormatResString(kStringUnableToOpen, path), MB_OK | MB_ICONSTOP);
        return;
    }
    if (transform(owner, path) != 0)
        return;
    RefreshChangedItem(item, path);
}

void CMosaicBaseView::RefreshChangedItem(CImageItem* item, const CString& path)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    ForgetItemPicture(item, path);
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemData(row) == item)
            InvalidateItem(row);
    doc->Notify(nullptr, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(item));
    doc->BeginUpdate();
    doc->EndUpdate(); // the views' workers start again and read the new thumbnail
    StartThumbnailWorker();
    // Whatever the document, the file changed: a window or pane showing it reads it again.
    PostPathBroadcast(kBroadcastFileChanged, path);
}

// ---- Edit Exif Fields ---------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateEditExifFields(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() > 0 && GetItemDialogHooks().editExifFields);
}

void CMosaicBaseView::OnEditExifFields()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const auto edit = GetItemDialogHooks().editExifFields;
    if (!doc || !edit)
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, TRUE);
    if (items.GetSize() > 0) {
        StopThumbnailWorker();
        edit(GetOwnerWindow(), doc, &items);
        // The other windows were told; this one shows the files anew itself.
        for (int row : GetSelectedRows())
            InvalidateItem(row);
        StartThumbnailWorker();
    }
    ReleaseItems(items);
}

// ---- File Attributes ----------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateFileAttributes(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() > 0 && GetItemDialogHooks().showFileAttributes);
}

void CMosaicBaseView::OnFileAttributes()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const auto show = GetItemDialogHooks().showFileAttributes;
    if (!doc || !show)
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, FALSE);
    if (items.GetSize() > 0)
        show(GetOwnerWindow(), &items, doc);
    ReleaseItems(items);
}

// ---- Looks Like ---------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateLooksLike(CCmdUI* pCmdUI)
{
    CString path;
    CImageItem* item = GetSelectedCount() == 1 ? GetCaretItemFile(path) : nullptr;
    pCmdUI->Enable(item && !item->m_albumFile && !IsAlbumFile(path));
}

void CMosaicBaseView::OnLooksLike()
{
    CString path;
    CImageItem* item = GetSelectedCount() == 1 ? GetCaretItemFile(path) : nullptr;
    if (item && !item->m_albumFile)
        StartLookAlikeSearch(GetOwnerWindow(), path);
}

// ---- Set Frame as Thumbnail ---------------------------------------------------------------------

void CMosaicBaseView::OnSetFrameAsThumbnail()
{
    CMosaicDoc* doc = GetMosaicDoc();
    CString path;
    CImageItem* item = GetCaretItemFile(path);
    if (!doc || !item)
        return;
    CWaitCursor wait;
    // The view that plays the movie says where it stands.
    double seconds = 0;
    doc->Notify(nullptr, kHintMoviePosition, reinterpret_cast<DWORD_PTR>(&seconds));
    const DWORD milliseconds = seconds > 0 ? static_cast<DWORD>(seconds * 1000) : 0;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        item->SetThumbnailBitmap(nullptr);
        item->m_encodedThumb.clear();
        if (CAlbumStorage* storage = doc->GetStorage(); storage && !doc->IsStorageReadOnly())
            storage->DeleteThumbnail(item->m_id);
        item->m_viewMark = 0;
        item->m_madeThumbnail = 0;
        item->m_thumbFailed = 0;
        const SIZE size = doc->GetThumbnailSize();
        doc->MakeThumbnail(item, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), FALSE,
            m_hStopEvent, FALSE, milliseconds, 0);
    }
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemData(row) == item)
            InvalidateItem(row);
    doc->Notify(this, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(item));
}
