// explorer/search_doc.cpp
//
// The search document: its worker (folders, then albums), the hand-over of results to the
// window's thread, the replaced album operations, and saving the results as a new album.
#include "explorer/search_doc.h"

#include "album/mosaic_find.h"

#include "album/keyword_item_index.h"

#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/document_helpers.h"
#include "album/maintenance/path_repair.h"
#include "core/album_list.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/thread_heap.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>
#include <vector>

IMPLEMENT_DYNCREATE(CSearchDoc, CAlbumDoc)

BEGIN_MESSAGE_MAP(CSearchDoc, CAlbumDoc)
ON_COMMAND(kCommandSaveResults, OnSaveResults)
ON_UPDATE_COMMAND_UI(kCommandSaveResults, OnUpdateSaveResults)
ON_UPDATE_COMMAND_UI(ID_FIND_NEW, OnUpdateNewSearch)
END_MESSAGE_MAP()

void CSearchDoc::OnUpdateSaveResults(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemCount() > 0);
}

void CSearchDoc::OnUpdateNewSearch(CCmdUI* pCmdUI)
{
    // The window's own form starts every new search.
    pCmdUI->Enable(FALSE);
}

namespace {

// Calls f on each ';'-separated piece that is not empty.
template <class F> void ForEachPiece(const CString& list, F f)
{
    int start = 0;
    while (start <= list.GetLength()) {
        int end = list.Find(';', start);
        if (end < 0)
            end = list.GetLength();
        if (end > start)
            f(list.Mid(start, end - start));
        start = end + 1;
    }
}

// What a search of albums reserves of its worker's heap before it starts (see RunSearch).
constexpr std::size_t kSearchHeapReserve = 4u << 20;
// What a record read for a search takes of the worker's heap until the album is closed: the
// item, the storage's element of its stream and, for a match, the copy for the window, which
// takes what the tested records free (about 2 KB in an album of 100,000 items searched for
// 1,000 matches); and the most a search makes resident ahead of them, within the reserve.
constexpr std::size_t kSearchHeapPerRecord = 2u << 10;
constexpr std::size_t kSearchHeapResident = kSearchHeapReserve;

// An album opened for one search only. Its item map is sized for the album's items before
// they are loaded: a map left at its first size makes loading 100,000 items quadratic.
class CSearchedAlbum : public CAlbumDoc {
public:
    BOOL Load(LPCTSTR path, const CSearchParams* criteria)
    {
        if (!OpenStorage(path, TRUE))
            return FALSE;
        LoadDocData();
        CDWordArray ids;
        if (!m_pStorage->LoadItemIds(ids))
            m_pStorage->ListItemIds(ids);
        // The path first: the items follow the album's own root as they are loaded.
        CDocument::SetPathName(path, FALSE);
        // An album that synchronises on opening may change its items first: it is read whole.
        KeywordItemsQuery query;
        if (criteria && !(m_settings.sync && m_settings.sync->onAlbumStart)
            && criteria->GetKeywordItemsQuery(query)) {
            m_readForKeywords = TRUE;
            LoadItemsForKeywords(ids, query);
            m_keywordIndexStale = (!m_keywordIndexKnew && !m_pStorage->HasStoredKeywordItems())
                || m_pStorage->StoredKeywordItemsOld();
            return TRUE;
        }
        if (m_items.GetCount() == 0)
            m_items.InitHashTable(static_cast<UINT>(ids.GetSize() + ids.GetSize() / 4) | 1);
        Rescan(0, TRUE);
        return TRUE;
    }
    // The album's keyword index was stale or missing (the search read items it did not know),
    // or stored in the old form, which is read whole.
    BOOL KeywordIndexStale() const { return m_keywordIndexStale; }

    // Read through the keyword index: the few records that can match, each freed once
    // tested (SearchAndReleaseAlbumItems). They are read as the kind of the copies made of
    // the matches, so that a record freed leaves blocks of the sizes the next copy asks for.
    BOOL ReadForKeywords() const { return m_readForKeywords; }
    CImageItem* CreateItem() override
    {
        return m_readForKeywords ? new CSearchItem : CAlbumDoc::CreateItem();
    }
    CImageItem* CreateItem() const override
    {
        return m_readForKeywords ? new CSearchItem : CAlbumDoc::CreateItem();
    }

private:
    // Reads the items the keyword index names (those that can match, those it does not know,
    // and those that share a path with either) and maps them as a whole reading would: the
    // first place of an id in the list, the later of two items of one path. Records read
    // because the index did not know them teach it, so a second round adds the items that
    // share their paths.
    void LoadItemsForKeywords(const CDWordArray& ids, const KeywordItemsQuery& query)
    {
        m_currentRoot = GetPathRoot(m_strPathName);
        const size_t n = static_cast<size_t>(ids.GetSize());
        std::vector<BYTE> wanted;
        // The positions read in an earlier round: a few of a list that may be 100,000 long.
        std::unordered_set<size_t> taken;
        std::vector<std::pair<size_t, ComPtr<CImageItem>>> read; // list position, the item
        std::unordered_set<DWORD> seen;
        for (BOOL known = FALSE, first = TRUE; !known; first = FALSE) {
            known = m_pStorage->KeywordItemsToRead(ids, query, wanted);
            if (first) {
                m_keywordIndexKnew = known;
                // What the records about to be read will take of this thread's heap, made
                // resident at once rather than a fault a page as they are made.
                const auto toRead = static_cast<std::size_t>(
                    std::count(wanted.begin(), wanted.end(), BYTE { 1 }));
                const std::size_t heap
                    = std::min(toRead * kSearchHeapPerRecord, kSearchHeapResident);
                glimmora::ReserveThreadHeap(0, heap);
            }
            BOOL added = FALSE;
            seen.clear();
            for (size_t i = 0; i < n; ++i) {
                if (!wanted[i] || !seen.insert(ids[static_cast<INT_PTR>(i)]).second
                    || !taken.insert(i).second)
                    continue;
                added = TRUE;
                if (auto item = ComPtr<CImageItem>::Adopt(
                        m_pStorage->LoadItem(ids[static_cast<INT_PTR>(i)], this)))
                    read.emplace_back(i, std::move(item));
            }
            if (!added)
                break;
        }
        std::sort(read.begin(), read.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        m_items.InitHashTable(static_cast<UINT>(read.size() + read.size() / 4) | 1);
        for (const auto& [position, item] : read) {
            const DWORD id = ids[static_cast<INT_PTR>(position)];
            const BOOL idChanged = item->m_id != id;
            item->m_id = id;
            item->m_orderPosition = static_cast<DWORD>(position);
            MapItem(item.Get());
            item->m_dirty = idChanged ? 1 : 0;
        }
    }

    BOOL m_readForKeywords = FALSE;
    BOOL m_keywordIndexKnew = TRUE; // the first answer of the index knew every item
    BOOL m_keywordIndexStale = FALSE;
};

} // namespace

CSearchDoc::CSearchDoc()
{
    InitializeCriticalSection(&m_resultsLock);
    InitializeCriticalSection(&m_pathsLock);
}

CSearchDoc::~CSearchDoc()
{
    StopSearch();
    ReleaseItems(m_waitingResults);
    m_waitingResults.RemoveAll();
    DeleteCriticalSection(&m_resultsLock);
    DeleteCriticalSection(&m_pathsLock);
}

// ---- the search ------------------------------------------------------------------------------

HWND CSearchDoc::NotifyTarget()
{
    HWND frame = GetFrameWindow();
    return frame ? frame : m_hNotifyWnd;
}

void CSearchDoc::Send(WPARAM code, LPARAM value)
{
    if (m_hFrame)
        SendNotifyMessage(m_hFrame, WM_CORVA_SEARCH_ACTION, code, value);
}

void CSearchDoc::StartSearch(CSearchParams* criteria)
{
    m_pCriteria = criteria;
    m_cancel = 0;
    m_pathWanted = true;
    m_hFrame = NotifyTarget();
    if (m_hWorker)
        return;
    DWORD threadId = 0;
    HANDLE thread
        = CreateThread(nullptr, 0, &CSearchDoc::WorkerMain, this, CREATE_SUSPENDED, &threadId);
    if (!thread)
        return;
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &duplicate, 0, FALSE,
            DUPLICATE_SAME_ACCESS)) {
        duplicate = thread;
        thread = nullptr;
    }
    m_hWorker = duplicate;
    ResumeThread(m_hWorker);
    if (thread)
        CloseHandle(thread);
}

void CSearchDoc::StopSearch()
{
    m_cancel = 1;
    if (m_hWorker) {
        WaitForSingleObject(m_hWorker, INFINITE);
        CloseHandle(m_hWorker);
        m_hWorker = nullptr;
    }
    Send(kSearchActionState, 1);
}

BOOL CSearchDoc::WaitForSearch(DWORD timeoutMs)
{
    return !m_hWorker || WaitForSingleObject(m_hWorker, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CSearchDoc::WorkerMain(LPVOID param)
{
    static_cast<CSearchDoc*>(param)->RunSearch();
    return 0;
}

void CSearchDoc::RunSearch()
{
    CSearchParams* criteria = m_pCriteria;
    if (!criteria) {
        Send(kSearchActionFinished, 1);
        return;
    }
    Send(kSearchActionState, 0);
    if (m_cancel)
        return;
    if (criteria->m_useLooksLike)
        criteria->PrepareSimilarImage();
    criteria->PrepareText();
    if (criteria->m_searchFolders)
        ForEachPiece(criteria->m_folders, [&](const CString& folder) {
            if (!m_cancel)
                SearchFolder(criteria, folder);
        });
    if (!m_cancel && criteria->m_searchAlbums) {
        // An album's search makes a few objects of every item it reads and every match
        // (records, copies for the window, storage elements): some kilobytes each, megabytes
        // for a thousand matches, which this thread's heap would grow to a page at a time.
        glimmora::ReserveThreadHeap(kSearchHeapReserve);
        CStringArray albums;
        albums.Copy(criteria->m_albumPaths);
        for (INT_PTR i = 0; i < albums.GetSize() && !m_cancel; ++i)
            if (!SearchAlbum(albums[i]))
                break;
    }
    if (criteria->m_useLooksLike)
        criteria->ReleaseSimilarImage();
    criteria->ReleasePrepared();
    Send(kSearchActionPath, 0);
    if (!m_cancel) {
        Send(kSearchActionState, 1);
        Send(kSearchActionFinished, 1);
    }
}

void CSearchDoc::SearchFolder(CSearchParams* criteria, LPCTSTR folder)
{
    if (!criteria || !folder || !*folder)
        return;
    if (criteria->m_namePatterns.IsEmpty() || !criteria->m_useAttributes)
        criteria->m_namePatterns = "*.*";
    const CString patterns = criteria->m_namePatterns;
    ForEachPiece(patterns, [&](const CString& pattern) {
        if (!m_cancel)
            SearchFolderPattern(criteria, folder, pattern);
    });
    if (!criteria->m_includeSubfolders || m_cancel)
        return;
    CStringArray subfolders;
    GetSubfolders(folder, subfolders);
    for (INT_PTR i = 0; i < subfolders.GetSize() && !m_cancel; ++i)
        SearchFolder(criteria, subfolders[i]);
}

void CSearchDoc::SearchFolderPattern(
    CSearchParams* criteria, const CString& folder, const CString& pattern)
{
    SearchShared shared { m_hFrame, &m_cancel, &m_queuedPaths, &m_waitingResults, &m_pathsLock,
        &m_resultsLock, &m_pathWanted };
    WIN32_FIND_DATA entry {};
    HANDLE find = FindFirstFile(CombinePath(folder, pattern), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (m_cancel)
            break;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (entry.cAlternateFileName[0] && !criteria->MatchFileName(entry.cFileName))
            continue;
        const CString path = CombinePath(folder, entry.cFileName);
        if (GetFileTypeName(path, nullptr) == -1)
            continue;
        shared.QueuePath(path);
        if (m_cancel)
            break;
        if (!criteria->MatchFindData(entry))
            continue;
        if (m_cancel || !criteria->MatchSimilarImage(path, nullptr))
            continue;
        auto item = ComPtr<CImageItem>::Adopt(::GetItemForFile(path, nullptr, nullptr));
        if (!item)
            continue;
        if (criteria->m_useText) {
            if (criteria->m_exifFields && item->GetMetadataState() == 0)
                item->ReadMetadata(path, this);
            if (!criteria->MatchText(item.Get(), FALSE))
                continue;
        }
        auto* result = new CSearchItem;
        result->CopyFrom(*item);
        result->m_path = path;
        shared.HandOver(result, kSearchActionFolderResults);
    } while (FindNextFile(find, &entry));
    FindClose(find);
}

BOOL CSearchDoc::SearchAlbum(LPCTSTR path)
{
    if (!m_pCriteria || !path || !*path)
        return TRUE;
    const auto album = ComPtr<CSearchedAlbum>::Adopt(new CSearchedAlbum);
    DWORD status = 0;
    if (album->Load(path, m_pCriteria)) {
        CPtrArray items;
        CArray<CImageItem*, CImageItem*> ordered;
        album->GetAllItems(ordered);
        for (INT_PTR i = 0; i < ordered.GetSize(); ++i)
            items.Add(ordered[i]);
        SearchShared shared { m_hFrame, &m_cancel, &m_queuedPaths, &m_waitingResults, &m_pathsLock,
            &m_resultsLock, &m_pathWanted };
        if (album->ReadForKeywords()) {
            // The list holds the only references: each record is freed once tested, and the
            // copies of the matches reuse its memory instead of memory new to the process
            // (whose pages cost a fault each when first touched).
            album->ReleaseAllItems();
            status = SearchAndReleaseAlbumItems(album.Get(), items, *m_pCriteria, shared, path);
        } else {
            status = SearchAlbumItems(album.Get(), items, *m_pCriteria, shared, path);
        }
        ReleaseItems(items); // those a cancel left, or all
        album->ReleaseStorage();
        // Read-only here, the album gets an index that knows every item from a writable
        // borrowing of its own, once: the next search reads only what can match.
        if (album->KeywordIndexStale() && !m_cancel)
            RefreshKeywordItems(path);
    }
    return (status & kAlbumSearchFailed) == 0;
}

// ---- results ---------------------------------------------------------------------------------

void CSearchDoc::AddResultItem(CImageItem* item)
{
    if (!m_batchOpen) {
        BeginUpdate();
        m_batchOpen = TRUE;
    }
    StoreItem(item);
    MapItem(item);
    m_resultsUnsaved = 1;
    Notify(nullptr, kHintItemAdded, reinterpret_cast<DWORD_PTR>(item));
}

void CSearchDoc::ClearResults()
{
    if (!m_batchOpen) {
        BeginUpdate();
        m_batchOpen = TRUE;
    }
    ReleaseAllItems();
    m_settings.customFieldNames.RemoveAll();
    Notify(nullptr, kHintReloadStarts, 0);
}

void CSearchDoc::FlushResults()
{
    CPtrArray taken;
    EnterCriticalSection(&m_resultsLock);
    taken.Copy(m_waitingResults);
    m_waitingResults.RemoveAll();
    LeaveCriticalSection(&m_resultsLock);
    for (INT_PTR i = 0; i < taken.GetSize(); ++i) {
        auto waiting = ComPtr<CSearchItem>::Adopt(static_cast<CSearchItem*>(taken[i]));
        auto item = ComPtr<CSearchItem>::Adopt(new CSearchItem);
        item->CopyFrom(*waiting);
        item->m_foundIn = waiting->m_foundIn;
        if (waiting->GetThumbnailBitmap())
            item->SetThumbnailBitmap(
                CopyBitmap(waiting->GetThumbnailBitmap()).Detach()); // the item's own
        else
            item->m_encodedThumb = waiting->m_encodedThumb;
        MergeFieldNames(waiting->m_fields.carriedCustomFieldNames);
        if (item->m_fileInfo.filled == 0)
            item->ReadFileInfo(item->m_path);
        AddResultItem(item.Get());
    }
    if (taken.GetSize() > 0 && !IsSearching())
        EndResultsBatch();
}

void CSearchDoc::EndResultsBatch()
{
    if (!m_batchOpen)
        return;
    m_batchOpen = FALSE;
    EndUpdate();
}

CString CSearchDoc::TakeQueuedPath()
{
    CString path;
    EnterCriticalSection(&m_pathsLock);
    if (m_queuedPaths.GetSize() > 0)
        path = m_queuedPaths[0];
    m_queuedPaths.RemoveAll();
    LeaveCriticalSection(&m_pathsLock);
    m_pathWanted = true;
    return path;
}

void CSearchDoc::MergeFieldNames(const CStringArray& names)
{
    CStringArray& own = m_settings.customFieldNames;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        BOOL known = FALSE;
        for (INT_PTR j = 0; !known && j < own.GetSize(); ++j)
            known = own[j].CompareNoCase(names[i]) == 0;
        if (!known)
            own.Add(names[i]);
    }
}

void CSearchDoc::QuerySaveResults()
{
    if (GetItemCount() == 0 || !m_resultsUnsaved)
        return;
    if (AppMessageBox(GetFrameWindow(),
            "Would you like to save search results as a new permanent album?",
            MB_YESNO | MB_ICONQUESTION)
        == IDYES)
        OnSaveResults();
}

CString CSearchDoc::MakeResultsAlbumName()
{
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    strftime(stamp, sizeof stamp, "%m_%d_%Y_%H_%M", &local);
    return CString("Search_results_ ") + stamp;
}

void CSearchDoc::OnSaveResults()
{
    const CString offered = CombinePath(GetAlbumsFolder(), MakeResultsAlbumName() + ".kda");
    CFileDialog chooser(FALSE, "kda", offered, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        "Albums (*.kda)|*.kda||", CWnd::FromHandle(GetFrameWindow()));
    if (chooser.DoModal() != IDOK)
        return;
    SaveResultsAsAlbum(chooser.GetPathName());
}

BOOL CSearchDoc::SaveResultsAsAlbum(LPCTSTR albumPath)
{
    if (!albumPath || !*albumPath)
        return FALSE;
    BeginUpdate();
    SaveSettings();
    CArray<CImageItem*, CImageItem*> items;
    GetAllItems(items);
    std::vector<ComPtr<CImageItem>> held; // the references GetAllItems handed out
    held.reserve(static_cast<size_t>(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        held.push_back(ComPtr<CImageItem>::Adopt(items[i]));
    // Carried category names become this album's ids, new names one above the largest id.
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        CImageItem* item = items[i];
        const CStringArray& carried = item->m_fields.carriedCategoryNames;
        for (INT_PTR c = 0; c < carried.GetSize(); ++c) {
            void* id = nullptr;
            if (!m_categoryMap.Lookup(carried[c], id)) {
                const DWORD next = GetMaxCategoryId() + 1;
                m_categoryMap.SetAt(
                    carried[c], reinterpret_cast<void*>(static_cast<DWORD_PTR>(next)));
                m_categoryNames.Add(carried[c]);
            }
        }
        item->ResolveCategoryNames(m_categoryMap);
        item->m_fields.carriedCategoryNames.RemoveAll();
        item->m_fields.carriedCustomFieldNames.RemoveAll();
    }
    if (m_settings.customFieldNames.GetSize() == 0)
        ForEachPiece(LoadResString(59415),
            [&](const CString& name) { m_settings.customFieldNames.Add(name); });
    m_resultsUnsaved = 0;
    BOOL saved = FALSE;
    if (CreateAlbumFile(GetFrameWindow(), albumPath) && OpenStorage(albumPath, FALSE)) {
        saved = SaveDocData();
        CDWordArray order;
        m_pStorage->LoadItemIds(order);
        DWORD position = static_cast<DWORD>(order.GetSize());
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            CImageItem* item = items[i];
            // The in-memory ids of the results mean nothing to the new album: it gives its own.
            item->m_id = 0;
            item->m_orderPosition = position++;
            item->m_dirty = 1;
            if (!m_pStorage->StoreItem(item)) {
                saved = FALSE;
                continue;
            }
            if (item->HasThumbnail())
                m_pStorage->SaveThumbnail(item, TRUE);
            order.Add(item->m_id);
        }
        if (!m_pStorage->SaveItemIds(order))
            saved = FALSE;
        m_pStorage->SaveCategories(m_categoryMap, m_categoryNames);
        CMosaicDoc::ReleaseStorage();
        if (ConnectAlbum(GetFrameWindow(), albumPath))
            RequestOpenWindow(kOpenAlbum, albumPath, nullptr, 0);
    }
    held.clear();
    LoadSettings();
    EndUpdate();
    return saved;
}

void CSearchDoc::StartSimilarSearch(LPCTSTR location, LPCTSTR sample, DWORD page)
{
    auto* pair = new CStringArray;
    pair->Add(location ? location : "");
    CString withPage;
    withPage.Format("%s|%u", sample ? sample : "", page);
    pair->Add(withPage);
    Notify(nullptr, kHintPrepareSimilarSearch, reinterpret_cast<DWORD_PTR>(pair));
    delete pair;
}

// ---- item sources ----------------------------------------------------------------------------

BOOL CSearchDoc::GetItemStoragePath(CBaseItem* item, CString& out)
{
    out.Empty();
    if (!item)
        return FALSE;
    auto* found = dynamic_cast<CSearchItem*>(item);
    if (found && !found->m_foundIn.IsEmpty())
        out = found->m_foundIn;
    else
        out = GetFileFolder(item->m_path);
    return !out.IsEmpty();
}

BOOL CSearchDoc::HasSource(CBaseItem* item, BOOL inAlbum)
{
    if (!item)
        return FALSE;
    auto* found = dynamic_cast<CSearchItem*>(item);
    return !inAlbum || (found && !found->m_foundIn.IsEmpty());
}

void CSearchDoc::OpenItemSource(CBaseItem* item, BOOL inAlbum)
{
    auto* found = dynamic_cast<CSearchItem*>(item);
    if (!found)
        return;
    if (inAlbum) {
        if (!found->m_foundIn.IsEmpty())
            RequestOpenWindow(kOpenAlbum, found->m_foundIn, found->m_path, 0);
        return;
    }
    ::ShowItemInFolder(found, GetFrameWindow());
}

// ---- replaced operations ---------------------------------------------------------------------

BOOL CSearchDoc::OnNewDocument()
{
    if (!CAlbumDoc::OnNewDocument())
        return FALSE;
    // The thumbnail size and colours the result mosaic shows come with the settings.
    LoadSettings();
    return TRUE;
}

void CSearchDoc::OnCloseDocument()
{
    StopSearch();
    SaveSettings();
    CAlbumDoc::OnCloseDocument();
}

void CSearchDoc::SetPathName(LPCTSTR lpszPathName, BOOL /*bAddToMRU*/)
{
    m_strPathName = lpszPathName ? lpszPathName : "";
    if (GetFrame())
        UpdateTitle(nullptr);
}

void CSearchDoc::UpdateTitle(LPCTSTR /*name*/)
{
    SetTitle("Global Search");
}

BOOL CSearchDoc::StoreItem(CImageItem* item)
{
    if (!item)
        return FALSE;
    item->m_id = m_nextItemId++;
    return TRUE;
}

void CSearchDoc::CloseContents()
{
    StopSearch();
    ReleaseAllItems();
}

const CMosaicDoc::KindSettings& CSearchDoc::GetKindSettings() const
{
    static const KindSettings kSearch { "GlobalSearch", 0x20001, { 8, 1, 1, 1 } };
    return kSearch;
}

void CSearchDoc::LoadSettings()
{
    CMosaicDoc::LoadSettings();
}

void CSearchDoc::SaveSettings()
{
    const KindSettings& kind = GetKindSettings();
    SaveWindowLayout(kind.section);
    SaveThumbnailSettings();
    static const LPCTSTR kColorNames[5]
        = { "ColorBk", "ColorText", "ColorSelText", "ColorNumber", "ColorGrid" };
    for (int i = 0; i < 5; ++i)
        WriteSettingDword(kind.section, kColorNames[i], GetColor(i));
}
