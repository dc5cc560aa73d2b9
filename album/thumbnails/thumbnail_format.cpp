// album/thumbnails/thumbnail_format.cpp
//
// Writing and reading the item records of the "GlimmoraThumbnailFormat" block.
#include "album/thumbnails/thumbnail_format.h"

#include "album/internal/archive_helpers.h"
#include "core/path_functions.h"

#include <cstring>

namespace {

// Moves path to newRoot when it lies under root (compared exactly, as stored).
void MoveToRoot(CString& path, const CString& root, LPCTSTR newRoot)
{
    // An empty root or a missing newRoot leaves the path as it was stored.
    if (!root.IsEmpty() && newRoot && *newRoot && GetPathRoot(path) == root)
        ReplacePathRoot(path, newRoot);
}

} // namespace

// The whole record stream is built in memory first, so the global block is allocated at its exact
// length and any exception while writing yields NULL with nothing to free. The caller owns the
// returned block.
HGLOBAL MakeThumbnailFormatData(const CPtrArray& items, const ThumbnailFormatSource& source)
{
    std::vector<BYTE> bytes;
    try {
        bytes = album_archive::StoreToBytes([&](CArchive& ar) {
            ar << kRecordVersion;
            ar << source.folder;
            ar << static_cast<DWORD>(source.album ? 1 : 0);
            ar << static_cast<DWORD>(items.GetSize());
            ar << source.itemRoot;
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                auto* item = static_cast<CImageItem*>(items[i]);
                // Held for the whole record, so source.names also runs under this item's lock.
                std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                // The qualified name bypasses virtual dispatch: a derived item writes just the
                // CImageItem part, which the reader loads with the same qualified call.
                item->CImageItem::Serialize(ar);
                if (!source.album)
                    continue;
                // The album part has a version of its own, apart from the one that opens the
                // block.
                ar << kRecordVersion;
                item->m_fields.carriedCategoryNames.Serialize(ar);
                item->m_fields.carriedCustomFieldNames.Serialize(ar);
                CStringArray categories, fields;
                if (source.names) {
                    source.names(*item, categories, fields);
                } else {
                    // Without a callback the carried names are written twice, since the reader
                    // expects the second pair whichever way it was filled.
                    categories.Copy(item->m_fields.carriedCategoryNames);
                    fields.Copy(item->m_fields.carriedCustomFieldNames);
                }
                categories.Serialize(ar);
                fields.Serialize(ar);
            }
            ar << source.albumPath;
        });
    } catch (...) {
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes.size());
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

DWORD ReadThumbnailFormatData(HGLOBAL data, CPtrArray& items, CStringArray& paths, CString& folder,
    CString& itemRoot, const IItemCreator& receiver, LPCTSTR receiverRoot, CString& albumPath,
    BOOL* whole)
{
    if (whole)
        *whole = FALSE;
    std::vector<BYTE> bytes;
    if (const SIZE_T size = data ? GlobalSize(data) : 0) {
        if (const auto* at = static_cast<const BYTE*>(GlobalLock(data))) {
            // Parsing works on a private copy, so the block is unlocked before any record is read.
            // GlobalSize may exceed the size asked for; the item count, not the end of the data,
            // ends the loop.
            bytes.assign(at, at + size);
            GlobalUnlock(data);
        }
    }
    DWORD album = 0;
    auto read = [&](CArchive& ar) {
        DWORD version = 0, flag = 0, count = 0;
        ar >> version >> folder >> flag >> count >> itemRoot;
        album = flag;
        // Must precede the loop, because folder items build their paths from the moved folder.
        MoveToRoot(folder, itemRoot, receiverRoot);
        for (DWORD i = 0; i < count; ++i) {
            auto item = ComPtr<CImageItem>::Adopt(receiver.CreateItem());
            if (!item)
                return;
            item->CImageItem::Serialize(ar);
            if (flag) {
                // The album part the record carries, then the names for this receiver.
                if (album_archive::ReadDword(ar) >= 0x10008) {
                    item->m_fields.carriedCategoryNames.Serialize(ar);
                    item->m_fields.carriedCustomFieldNames.Serialize(ar);
                }
                // Loading replaces an array's contents, so the receiver's names win over the
                // carried pair read just before.
                if (version > 0x10007) {
                    item->m_fields.carriedCategoryNames.Serialize(ar);
                    item->m_fields.carriedCustomFieldNames.Serialize(ar);
                }
                MoveToRoot(item->m_path, itemRoot, receiverRoot);
            } else {
                // With folder "/a/b", a record naming "c.jpg" becomes "/a/b/c.jpg".
                item->m_path = CombinePath(folder, GetFileName(item->m_path));
            }
            paths.Add(item->m_path);
            // Until Detach the smart pointer owns the item and releases it if reading its record
            // throws.
            items.Add(item.Detach());
        }
        if (version >= 0x10002)
            ar >> albumPath;
        if (whole)
            *whole = TRUE;
    };
    try {
        album_archive::LoadFromBytes(bytes.data(), bytes.size(), read);
    } catch (...) {
        // Out of memory on a damaged count or length: what was read stays.
    }
    // A folder block gives 0 just as an unreadable one does; items and *whole tell them apart.
    return items.GetSize() || album ? album : 0;
}
