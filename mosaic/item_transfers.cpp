// mosaic/item_transfers.cpp
//
// The transfers of a document's items that the grid and the full-screen view share
// (item_transfers.h).
#include "mosaic/item_transfers.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "core/file_operations.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/string_resources.h"
#include "core/view_hints.h"
#include "mosaic/drop_target.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"

#include <mutex>

namespace {

constexpr UINT kCopyToTitle = 59552; // "Copy selected files to:"
constexpr UINT kMoveToTitle = 59504; // "Move selected files to:"
constexpr UINT kDeleteLinkedFilesQuestion = 57360;

// Copies or moves the items' files into folder, under the one lock of the library's file
// transfers, and lets the folder's document take over what the items carry. Consumes the
// items' references. TRUE when every file arrived.
BOOL CopyOrMoveItemsToFolder(
    HWND owner, CPtrArray& items, LPCTSTR folder, CCorvaDoc* doc, BOOL move)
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
    }
    ReleaseItems(items);
    items.RemoveAll();
    EnterCriticalSection(&FileDropLock());
    CMapStringToString renames;
    const int result = PerformFileOperation(
        owner, move ? kFileOpMove : kFileOpCopy, sources, folder, &renames, 0);
    ApplyRenamesToItems<CImageItem>(renames, arriving, FALSE);
    if (result != 1)
        KeepTransferredItems<CImageItem>(arriving, folder, FALSE);
    // The folder's mosaic (open or not) keeps the items' adjustments and fields.
    if (auto* mosaic = dynamic_cast<CMosaicDoc*>(doc))
        mosaic->TransferItemData(
            arriving, folder, FALSE, kUpdateAdjustments | kUpdateFields, FALSE);
    else
        ReleaseItems(arriving);
    LeaveCriticalSection(&FileDropLock());
    return result == 1;
}

// The copy or move of command id; with a move, TRUE only when the folder chooser was
// cancelled, with a copy TRUE when every file arrived.
BOOL TransferItemsToRecentFolder(HWND owner, CPtrArray& items, CCorvaDoc* doc, UINT id, BOOL move)
{
    if (!doc || items.GetSize() == 0) {
        ReleaseItems(items);
        return FALSE;
    }
    const BOOL browse = id == ID_COPY_TO_BROWSE || id == ID_MOVE_TO_BROWSE;
    const int list = move ? kRecentMoveFolders : kRecentCopyFolders;
    const CString folder = browse
        ? BrowseForFolderPath(owner, LoadResString(move ? kMoveToTitle : kCopyToTitle), TRUE)
        : GetRecentMenuPath(list, id);
    if (folder.IsEmpty()) {
        ReleaseItems(items);
        return move && browse;
    }
    UpdateRecentList(list, folder, FALSE);
    if (move)
        doc->Notify(nullptr, kHintFilesBusy, 0);
    const BOOL arrived = CopyOrMoveItemsToFolder(owner, items, folder, doc, move);
    if (move)
        doc->Notify(nullptr, kHintFilesFree, 0);
    return move ? FALSE : arrived;
}

} // namespace

BOOL CopyItemsToRecentFolder(HWND owner, CPtrArray& items, CCorvaDoc* doc, UINT id)
{
    return TransferItemsToRecentFolder(owner, items, doc, id, FALSE);
}

BOOL MoveItemsToRecentFolder(HWND owner, CPtrArray& items, CCorvaDoc* doc, UINT id)
{
    return TransferItemsToRecentFolder(owner, items, doc, id, TRUE);
}

void LinkDocumentItemsToAlbum(
    HWND owner, CCorvaDoc* doc, const AlbumCommandMap& commands, const CPtrArray& items, UINT id)
{
    if (!doc || items.GetSize() == 0)
        return;
    // Items of a folder are names in it; an album's carry their categories and field names
    // so that the target album can map them.
    auto* mosaic = dynamic_cast<CMosaicDoc*>(doc);
    const BOOL album = doc->IsAlbum();
    const CString folder = album || !mosaic ? CString() : doc->GetPathName();
    const BOOL ownNames
        = mosaic && album && !mosaic->ItemsCarryNames() && !IsSearchResultDocument(mosaic);
    if (ownNames)
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_fields.carriedCategoryNames.RemoveAll();
            mosaic->ExportCategoryNames(item, item->m_fields.carriedCategoryNames);
            mosaic->ExportFieldNames(item);
        }
    LinkItemsToAlbum(owner, folder, commands, items, id);
    if (ownNames)
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->m_fields.carriedCategoryNames.RemoveAll();
            item->m_fields.carriedCustomFieldNames.RemoveAll();
        }
}

int AskDeleteLinkedFiles(HWND owner, CCorvaDoc* doc)
{
    if (doc && doc->IsParkingDocument())
        return IDNO;
    if (!doc || !doc->IsAlbum())
        return IDYES;
    return AppMessageBox(owner, LoadResString(kDeleteLinkedFilesQuestion),
        MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
}

BOOL DeleteItemFiles(HWND owner, CCorvaDoc* doc, const CStringArray& paths)
{
    if (doc)
        doc->Notify(nullptr, kHintFilesBusy, 0);
    const BOOL ran = PerformFileOperation(owner, kFileOpDelete, paths, nullptr, nullptr, 0) == 1;
    // A delete that did not run gives the files back at once.
    if (!ran && doc)
        doc->Notify(nullptr, kHintFilesFree, 0);
    return ran;
}
