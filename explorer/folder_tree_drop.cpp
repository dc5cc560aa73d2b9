// explorer/folder_tree_drop.cpp
//
// Files and mosaic items dropped onto a folder of the tree: the effect a drag shows, the
// highlighted target, and the transfer through the file operation with the items' data
// carried into the target folder's mosaic. The whole transfer runs under the process-wide
// file drop lock, which every way out gives back.
#include "explorer/folder_tree_drop.h"

#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "album/thumbnails/thumbnail_format.h"
#include "core/file_operations.h"
#include "core/path_functions.h"
#include "explorer/folder_tree_view.h"
#include "mosaic/drop_target.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/user/user.h"

namespace {

// The document that makes the dropped items' records.
class DropItemCreator : public IItemCreator {
public:
    explicit DropItemCreator(CMosaicDoc* doc)
        : m_doc(doc)
    {
    }
    CImageItem* CreateItem() const override { return m_doc ? m_doc->CreateItem() : new CImageItem; }

private:
    CMosaicDoc* m_doc;
};

// The paths a CF_HDROP block names, as dropped (folders not opened).
void ListDroppedPaths(HGLOBAL drop, CStringArray& out)
{
    auto hdrop = reinterpret_cast<HDROP>(drop);
    const UINT count = DragQueryFile(hdrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFile(hdrop, i, path, sizeof path))
            out.Add(path);
    }
}

// The one path of a "FileName" block, bounded by the block.
void ListFileNamePath(HGLOBAL block, CStringArray& out)
{
    const SIZE_T size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return;
    SIZE_T length = 0;
    while (length < size && bytes[length])
        ++length;
    if (length > 0)
        out.Add(CString(bytes, static_cast<int>(length)));
    GlobalUnlock(block);
}

// Copies (effect with copy) or moves the files into target through the file operation; the
// items take the names the files were given there, and only the items whose files arrived
// stay in the list, whatever the operation reported. FALSE when it reported a failure.
BOOL TransferFiles(HWND owner, DWORD effect, const CStringArray& files, LPCTSTR target,
    CPtrArray& items, BOOL byPath)
{
    const UINT operation = (effect & kTreeDropCopy) ? kFileOpCopy : kFileOpMove;
    CMapStringToString renames;
    const int done = PerformFileOperation(owner, operation, files, target, &renames, 0);
    ApplyRenamesToItems<CImageItem>(renames, items, byPath);
    KeepTransferredItems<CImageItem>(items, target, byPath);
    return done != 2;
}

// Carries the items' data into the target folder's mosaic (the document's update batch then
// ends); without a document the items are only let go.
void CarryItems(CMosaicDoc* doc, CPtrArray& items, LPCTSTR target)
{
    if (!doc) {
        ReleaseItems(items);
        items.RemoveAll();
        return;
    }
    doc->TransferItemData(items, target, FALSE, static_cast<DWORD>(-1), FALSE);
    doc->EndUpdate();
}

} // namespace

BOOL IsVirtualFileDrop(const DropData& data)
{
    return data.fileGroupDescriptor && !data.hDrop && !data.thumbnails && !data.fileName;
}

BOOL DropsFolderIntoItself(const CStringArray& dropped, LPCTSTR target)
{
    const CString into = target ? target : "";
    for (INT_PTR i = 0; i < dropped.GetSize(); ++i) {
        CString folder = dropped[i];
        while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/')
            folder = folder.Left(folder.GetLength() - 1);
        const DWORD attributes = GetFileAttributes(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (into == folder
            || (into.GetLength() > folder.GetLength() && into.Left(folder.GetLength()) == folder
                && (into[folder.GetLength()] == '/' || folder == "/")))
            return TRUE;
    }
    return FALSE;
}

// ---- the drag ----------------------------------------------------------------------------------

DWORD CDirView::OnDragEnter(const DropData& data, DWORD keyState, POINT)
{
    if (IsVirtualFileDrop(data))
        return kTreeDropCopy;
    return (keyState & MK_CONTROL) ? kTreeDropCopy : kTreeDropMove;
}

DWORD CDirView::OnDragOver(const DropData& data, DWORD keyState, POINT point)
{
    const DWORD effect = OnDragEnter(data, keyState, point);
    if (effect == kTreeDropNone)
        return effect;
    TVHITTESTINFO hit {};
    hit.pt = point;
    if (auto item = reinterpret_cast<HTREEITEM>(
            ::SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)))) {
        ::SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
        m_dropTarget = item;
    }
    return effect;
}

void CDirView::OnDragLeave()
{
    ::SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    m_dropTarget = nullptr;
}

DWORD CDirView::OnDragScroll(DWORD keyState, POINT point)
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    int line = -1;
    if (point.y <= client.top + 2)
        line = SB_LINEUP;
    else if (point.y >= client.bottom - 2)
        line = SB_LINEDOWN;
    if (line >= 0) {
        ::SendMessage(m_hWnd, WM_VSCROLL, static_cast<WPARAM>(line), 0);
        ::SendMessage(m_hWnd, WM_VSCROLL, SB_ENDSCROLL, 0);
    }
    return (keyState & MK_CONTROL) ? kTreeDropCopy : kTreeDropMove;
}

BOOL CDirView::OnDrop(const DropData& data, DWORD effect, POINT)
{
    auto target
        = reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
    const CString path = GetItemPath(target);
    BOOL result = FALSE;
    if (!path.IsEmpty())
        result = HandleDropData(data, effect, path);
    OnDragLeave();
    return result;
}

LRESULT CDirView::OnDropFilesMessage(WPARAM wParam, LPARAM)
{
    auto drop = reinterpret_cast<HDROP>(wParam);
    if (!drop)
        return 0;
    POINT point {};
    DragQueryPoint(drop, &point);
    DropData data;
    data.hDrop = reinterpret_cast<HGLOBAL>(wParam);
    const DWORD keys = (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0)
        | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    const DWORD effect = OnDragOver(data, keys, point);
    OnDrop(data, effect, point);
    DragFinish(drop);
    return 0;
}

// ---- the transfer ------------------------------------------------------------------------------

BOOL CDirView::HandleDropData(const DropData& data, DWORD effect, LPCTSTR target)
{
    EnterCriticalSection(&FileDropLock());
    BOOL result = FALSE;
    if (data.thumbnails) {
        result = DropThumbnailItems(data.thumbnails, effect, target);
        LeaveCriticalSection(&FileDropLock());
        return result;
    }
    CStringArray files;
    BOOL transfer = TRUE;
    BOOL refused = FALSE;
    if (data.hDrop) {
        CStringArray dropped;
        ListDroppedPaths(data.hDrop, dropped);
        refused = DropsFolderIntoItself(dropped, target);
        if (!refused)
            CollectFilesFromHDrop(data.hDrop, files);
    } else if (data.fileGroupDescriptor) {
        CStringArray names;
        BOOL absolute = FALSE;
        if (!SaveDroppedFileContents(data.fileGroupDescriptor, names, target, &absolute,
                data.contents, GetOwnerFrame())) {
            refused = TRUE;
        } else if (absolute) {
            refused = DropsFolderIntoItself(names, target);
            if (!refused)
                files.Copy(names);
        } else {
            // The files were written into the target: only their records follow.
            transfer = FALSE;
            for (INT_PTR i = 0; i < names.GetSize(); ++i)
                files.Add(CombinePath(target, names[i]));
        }
    } else if (data.fileName) {
        CStringArray dropped;
        ListFileNamePath(data.fileName, dropped);
        refused = DropsFolderIntoItself(dropped, target);
        if (!refused)
            CollectFilesFromFileName(data.fileName, files);
    }
    if (!refused && files.GetSize() > 0) {
        HGLOBAL url = data.url ? data.url : data.html;
        const int urlKind = data.url ? 1 : data.html ? 2 : 0;
        result = DropFiles(files, url, urlKind, effect, target, transfer);
    }
    LeaveCriticalSection(&FileDropLock());
    return result;
}

BOOL CDirView::DropFiles(
    CStringArray& files, HGLOBAL url, int urlKind, DWORD effect, LPCTSTR target, BOOL transfer)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (doc)
        doc->BeginUpdate();
    CString source;
    if (urlKind == 1)
        ReadUrlData(source, url);
    else if (urlKind == 2)
        ReadHtmlSourceUrl(source, url);
    CPtrArray items;
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        // The record keeps the file's time and size, by which its arrival is checked.
        CImageItem* item = CMosaicDoc::NewItemForFile(files[i], FALSE);
        item->m_path = GetFileName(files[i]);
        if (!source.IsEmpty())
            item->m_fields.url = source;
        items.Add(item);
    }
    BOOL result = TRUE;
    if (transfer && (effect & (kTreeDropCopy | kTreeDropMove)))
        result = TransferFiles(GetOwnerFrame(), effect, files, target, items, FALSE);
    CarryItems(doc, items, target);
    return result;
}

BOOL CDirView::DropThumbnailItems(HGLOBAL thumbnails, DWORD effect, LPCTSTR target)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (doc)
        doc->BeginUpdate();
    CPtrArray items;
    CStringArray files;
    CString folder, itemRoot, albumPath;
    const DropItemCreator creator(doc);
    const DWORD album = ReadThumbnailFormatData(
        thumbnails, items, files, folder, itemRoot, creator, target, albumPath);
    BOOL result = items.GetSize() > 0;
    if (result && DropsFolderIntoItself(files, target))
        result = FALSE;
    if (result) {
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(items[i]);
            item->m_path = GetFileName(item->m_path);
            item->SetVolumeSerial(0);
            item->SetVolumeLabel("");
        }
        if (effect & (kTreeDropCopy | kTreeDropMove))
            result = TransferFiles(
                GetOwnerFrame(), effect, files, target, items, album ? TRUE : FALSE);
    } else {
        ReleaseItems(items);
        items.RemoveAll();
    }
    // The items whose files arrived carry their data along.
    CarryItems(doc, items, target);
    return result;
}

// ---- drags of the program's own -----------------------------------------------------------------

namespace {

// The dragged data's blocks in the forms a drop onto the tree reads; each a copy the holder
// frees. Virtual files' contents do not travel this way: a descriptor alone is refused.
struct TakenDropData {
    DropData data;
    explicit TakenDropData(COleDataObject* object)
    {
        if (!object)
            return;
        auto take = [&](UINT format) -> HGLOBAL {
            if (!format)
                return nullptr;
            const auto cf = static_cast<CLIPFORMAT>(format);
            return object->IsDataAvailable(cf) ? object->GetGlobalData(cf) : nullptr;
        };
        data.hDrop = take(CF_HDROP);
        data.url = take(g_cfUniformResourceLocator);
        data.html = take(g_cfHtmlFormat);
        data.thumbnails = take(g_cfThumbnailFormat);
        data.fileGroupDescriptor = take(g_cfFileGroupDescriptor);
        data.fileName = take(g_cfFileName);
    }
    ~TakenDropData()
    {
        for (HGLOBAL block : { data.hDrop, data.url, data.html, data.thumbnails,
                 data.fileGroupDescriptor, data.fileName })
            if (block)
                GlobalFree(block);
    }
    TakenDropData(const TakenDropData&) = delete;
    TakenDropData& operator=(const TakenDropData&) = delete;
};

} // namespace

DWORD CDirView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    const TakenDropData taken(pDataObject);
    return OnDragEnter(taken.data, dwKeyState, point);
}

DWORD CDirView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    const TakenDropData taken(pDataObject);
    return OnDragOver(taken.data, dwKeyState, point);
}

BOOL CDirView::OnDrop(COleDataObject* pDataObject, DWORD dropEffect, POINT point)
{
    const TakenDropData taken(pDataObject);
    return OnDrop(taken.data, dropEffect, point);
}
