// explorer/album_search.cpp
//
// The per-item tests of an album search and the hand-over of its matches. The item order is
// the order the caller collected; the tests run cheapest first (path, time and size, text,
// categories) and the sample comparison, which loads the picture, last.
#include "explorer/album_search.h"

#include "album/mosaic_document.h"
#include "core/registered_messages.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/win32/user/user.h"

namespace {

CSearchItem* CopyAsResult(const CImageItem& item, LPCTSTR foundIn)
{
    auto* result = new CSearchItem;
    result->CopyFrom(item);
    result->m_foundIn = foundIn ? foundIn : "";
    std::lock_guard<std::recursive_mutex> guard(item.m_lock);
    if (item.GetThumbnailBitmap())
        result->SetThumbnailBitmap(
            CopyBitmap(item.GetThumbnailBitmap()).Detach()); // the item's own
    else
        result->m_encodedThumb = item.m_encodedThumb;
    return result;
}

} // namespace

void SearchShared::QueuePath(LPCTSTR path) const
{
    if (pathWanted && !pathWanted->exchange(false, std::memory_order_relaxed))
        return;
    BOOL wasEmpty = FALSE;
    EnterCriticalSection(pathsLock);
    wasEmpty = queuedPaths->GetSize() == 0;
    if (wasEmpty)
        queuedPaths->Add(path);
    else
        queuedPaths->SetAt(queuedPaths->GetSize() - 1, path);
    LeaveCriticalSection(pathsLock);
    if (wasEmpty && frame)
        SendNotifyMessage(frame, WM_CORVA_SEARCH_ACTION, 1, 0);
}

void SearchShared::HandOver(CBaseItem* item, WPARAM code) const
{
    EnterCriticalSection(resultsLock);
    const BOOL wasEmpty = waitingResults->GetSize() == 0;
    waitingResults->Add(item);
    LeaveCriticalSection(resultsLock);
    if (wasEmpty && frame)
        SendNotifyMessage(frame, WM_CORVA_SEARCH_ACTION, code, 0);
}

void PrepareCriteriaForDocument(CSearchParams& criteria, CMosaicDoc* doc)
{
    if (!doc)
        return;
    if (criteria.m_customFieldNames.GetSize() > 0) {
        const CStringArray& names = doc->GetCustomFieldNames();
        criteria.m_chosenCustomFields.RemoveAll();
        for (INT_PTR i = 0; i < criteria.m_customFieldNames.GetSize(); ++i)
            for (INT_PTR j = 0; j < names.GetSize(); ++j)
                if (names[j].CompareNoCase(criteria.m_customFieldNames[i]) == 0) {
                    criteria.m_chosenCustomFields.Add(static_cast<DWORD>(j));
                    break;
                }
    }
    criteria.m_preparedCategoryIds.RemoveAll();
    CMapStringToPtr& map = doc->GetCategoryMap();
    for (INT_PTR i = 0; i < criteria.m_categoryNames.GetSize(); ++i) {
        const CString& wanted = criteria.m_categoryNames[i];
        for (POSITION pos = map.GetStartPosition(); pos;) {
            CString name;
            void* id = nullptr;
            map.GetNextAssoc(pos, name, id);
            if (name.CompareNoCase(wanted) == 0) {
                criteria.m_preparedCategoryIds.Add(
                    static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(id)));
                break;
            }
        }
    }
}

namespace {

// TRUE when the name and folder tests of the criteria pass every path ("*.*" and no folder
// patterns, or attributes off): the item's path need not be made for them.
BOOL PathsAlwaysPass(const CSearchParams& c)
{
    if (!c.m_useAttributes)
        return TRUE;
    const CString& names = c.m_namePatterns;
    return c.m_folderPatterns.IsEmpty() && (names.IsEmpty() || names == "*.*" || names == "*");
}

// Whether item passes every test of the criteria; path is the item's resolved path once made.
BOOL MatchesAll(CMosaicDoc* doc, CImageItem* item, CSearchParams& criteria,
    const SearchShared& shared, BOOL readMetadata, BOOL testPaths, CString& path)
{
    // The resolved path is made only for what uses it.
    BOOL resolved = FALSE;
    auto resolvedPath = [&]() -> const CString& {
        if (!resolved) {
            if (doc)
                doc->ResolveItemPath(path, item->m_path);
            else
                path = item->m_path;
            resolved = TRUE;
        }
        return path;
    };
    if (shared.WantsPath())
        shared.QueuePath(resolvedPath());
    if (testPaths && !criteria.MatchPathNames(resolvedPath()))
        return FALSE;
    if (!criteria.MatchFileTimeAndSize(item->m_fileTime, item->m_fileSize))
        return FALSE;
    if (criteria.m_useText) {
        if (readMetadata && item->GetMetadataState() == 0)
            item->ReadMetadata(resolvedPath(), doc);
        if (!criteria.MatchText(item, TRUE))
            return FALSE;
    }
    if (!criteria.MatchCategories(item))
        return FALSE;
    return !criteria.m_useLooksLike || criteria.MatchSimilarImage(resolvedPath(), item);
}

// The search of items; owned, when given, is items itself, whose references go as tested.
DWORD SearchItems(CMosaicDoc* doc, const CPtrArray& items, CSearchParams& criteria,
    const SearchShared& shared, LPCTSTR albumPath, CPtrArray* owned)
{
    PrepareCriteriaForDocument(criteria, doc);
    criteria.ReleasePrepared();
    criteria.PrepareText();
    const BOOL readMetadata = criteria.m_useText && criteria.m_exifFields;
    const BOOL testPaths = !PathsAlwaysPass(criteria);
    DWORD status = 0;
    CString path;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (shared.IsCancelled()) {
            status |= kAlbumSearchCancelled;
            break;
        }
        auto* item = static_cast<CImageItem*>(items[i]);
        if (!item)
            continue;
        if (MatchesAll(doc, item, criteria, shared, readMetadata, testPaths, path))
            shared.HandOver(CopyAsResult(*item, albumPath), 5);
        if (owned) {
            owned->SetAt(i, nullptr);
            item->Release();
        }
    }
    return status;
}

} // namespace

DWORD SearchAlbumItems(CMosaicDoc* doc, const CPtrArray& items, CSearchParams& criteria,
    const SearchShared& shared, LPCTSTR albumPath)
{
    return SearchItems(doc, items, criteria, shared, albumPath, nullptr);
}

DWORD SearchAndReleaseAlbumItems(CMosaicDoc* doc, CPtrArray& items, CSearchParams& criteria,
    const SearchShared& shared, LPCTSTR albumPath)
{
    return SearchItems(doc, items, criteria, shared, albumPath, &items);
}
