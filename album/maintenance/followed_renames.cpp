// album/maintenance/followed_renames.cpp
//
// Applying recorded renames to an album's items.
#include "album/maintenance/followed_renames.h"

#include "core/file_functions.h"
#include "core/file_rename_journal.h"

#include <vector>

void IAlbumMaintenanceDoc::RelinkItem(CImageItem* item, LPCTSTR newPath)
{
    if (!item || !newPath || !*newPath)
        return;
    const CString oldPath = item->CopyPath();
    item->SetPath(newPath);
    RemapItem(item, oldPath);
    CString resolved;
    ResolveItemPath(newPath, resolved);
    {
        std::lock_guard<std::recursive_mutex> lock(item->m_lock);
        item->m_brokenLink = IsExistingFile(resolved) ? 0 : 1;
    }
    WriteItem(item);
}

int FollowFileRename(IAlbumMaintenanceDoc& doc, LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!oldPath || !newPath || !*oldPath || !*newPath)
        return 0;
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    // Renamed first, announced after: a relink re-announces the item to the views, and the
    // views may read the item map while the loop runs.
    std::vector<ComPtr<CImageItem>> moved;
    std::vector<CString> targets;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(items[i]); // GetAllItems's reference
        if (!item)
            continue;
        const CString stored = item->CopyPath();
        const CString after = PathAfterRename(stored, oldPath, newPath);
        if (after.IsEmpty())
            continue;
        CString resolved;
        doc.ResolveItemPath(stored, resolved);
        if (IsExistingFile(resolved))
            continue; // a file at the old place is the item's own
        moved.push_back(item);
        targets.push_back(after);
    }
    for (size_t i = 0; i < moved.size(); ++i)
        doc.RelinkItem(moved[i].Get(), targets[i]);
    if (!moved.empty())
        doc.Notify(nullptr, kHintDisplayChanged, 0);
    return static_cast<int>(moved.size());
}

int FollowRecordedRenames(IAlbumMaintenanceDoc& doc)
{
    const CString album = doc.GetPathName();
    if (album.IsEmpty())
        return 0;
    std::vector<FileRenameEntry> entries;
    if (!ReadFileRenames(GetSeenFileRename(album), entries) || entries.empty())
        return 0;
    int changed = 0;
    for (const FileRenameEntry& entry : entries)
        changed += FollowFileRename(doc, entry.oldPath, entry.newPath);
    SetSeenFileRename(album, entries.back().number);
    return changed;
}
