// explorer/search_doc.h
//
// CSearchDoc: the document of the search window, an album-like collection of result items
// that lives only in memory until the user saves it as an album. A search runs on a worker
// thread over the folders and albums its criteria name; the worker queues what it finds and
// tells the frame through WM_CORVA_SEARCH_ACTION, and the frame's thread takes the results
// into the document (FlushResults). The worker never waits for the window's thread, because
// StopSearch, on that thread, waits for the worker without a time limit.
//
// States:
//
//     idle --StartSearch--> searching --cancel flag set--> stopping
//       ^                      |                              |
//       +----StopSearch--------+------------------------------+
//            (joins the worker, closes its handle)
//
// In idle no worker handle is held; in searching and stopping it is. Only the window's
// thread calls StartSearch and StopSearch.
//
// Notices of WM_CORVA_SEARCH_ACTION (wParam; lParam):
//   1 (0)      a path waits in the queued paths for the progress display
//   2 (0)      results found in folders wait
//   3 (0 / 1)  the search started / ended
//   4 (1)      the search is finished: the frame calls StopSearch
//   5 (0)      results found in albums wait
#pragma once

#include "album/album_document.h"
#include "core/view_hints.h"
#include "explorer/album_search.h"
#include "explorer/search_params.h"

#include <atomic>

// Codes of WM_CORVA_SEARCH_ACTION.
inline constexpr WPARAM kSearchActionPath = 1;
inline constexpr WPARAM kSearchActionFolderResults = 2;
inline constexpr WPARAM kSearchActionState = 3;
inline constexpr WPARAM kSearchActionFinished = 4;
inline constexpr WPARAM kSearchActionAlbumResults = 5;

// "Sa&ve As..." of the search window keeps the results as an album.
inline constexpr UINT kCommandSaveResults = 33415;

class CSearchDoc : public CAlbumDoc {
    DECLARE_DYNCREATE(CSearchDoc)
public:
    CSearchDoc();
    ~CSearchDoc() override;

    // ---- the search ----------------------------------------------------------------------
    // Starts the worker on the criteria (kept, not owned; nobody changes them while the
    // search runs). Nothing happens while a worker runs.
    void StartSearch(CSearchParams* criteria);
    // Sets the cancel flag, waits for the worker to end, and sends code 3 with 1.
    void StopSearch();
    BOOL IsSearching() const { return m_hWorker != nullptr; }
    // Waits for the worker to end by itself (the search stays as it is); TRUE when it ended or
    // none runs.
    BOOL WaitForSearch(DWORD timeoutMs);
    // The worker's handle while one runs (signalled when it ends), for a caller that waits for
    // it and for messages at once; null when none runs. The document keeps it.
    HANDLE GetWorkerHandle() const { return m_hWorker; }
    // The window that receives the notices when the document has no frame (a search run
    // without a window); a frame, when there is one, takes precedence.
    void SetNotifyWindow(HWND hwnd) { m_hNotifyWnd = hwnd; }
    // The worker's whole run; public so that a search can run on the caller's thread.
    void RunSearch();
    // One folder (and, with include subfolders, its subfolders depth first).
    void SearchFolder(CSearchParams* criteria, LPCTSTR folder);
    // One album; FALSE when its search reported a failure (an album that cannot be opened
    // counts as searched).
    BOOL SearchAlbum(LPCTSTR path);

    // ---- results ---------------------------------------------------------------------------
    // Releases every item and starts a batch of item changes (kHintBeginUpdate) that the next
    // result or the end of the next search ends; kHintReloadStarts.
    void ClearResults();
    // Takes the waiting results into the document.
    void FlushResults();
    // Ends the batch of item changes that ClearResults or the first result began.
    void EndResultsBatch();
    // The first queued path (empty when none); the queue is emptied.
    CString TakeQueuedPath();
    // A name is appended when no name of the list equals it, case ignored.
    void MergeFieldNames(const CStringArray& names);
    BOOL HasUnsavedResults() const { return m_resultsUnsaved != 0; }
    // On closing the frame: offers to save unsaved results as an album.
    void QuerySaveResults();
    // "Save &Results...": asks for the new album's file and saves the results into it.
    void OnSaveResults();
    // Enabled while the document holds results.
    void OnUpdateSaveResults(CCmdUI* pCmdUI);
    void OnUpdateNewSearch(CCmdUI* pCmdUI);
    // Saves the results as a new album at albumPath (the album file is made) and connects it
    // to the album list; FALSE, with the results unchanged, when the file could not be made.
    BOOL SaveResultsAsAlbum(LPCTSTR albumPath);
    // "Search_results_ " and the local time as %m_%d_%Y_%H_%M.
    static CString MakeResultsAlbumName();
    // The views prepare a looks-like search (kHintPrepareSimilarSearch).
    void StartSimilarSearch(LPCTSTR location, LPCTSTR sample, DWORD page);

    // ---- item sources ---------------------------------------------------------------------
    // The item's found-in album, else the folder of its file; TRUE when not empty.
    BOOL GetItemStoragePath(CBaseItem* item, CString& out);
    BOOL HasSource(CBaseItem* item, BOOL inAlbum);
    void OpenItemSource(CBaseItem* item, BOOL inAlbum);

    // ---- CAlbumDoc operations the search document replaces ---------------------------------
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void UpdateTitle(LPCTSTR name) override;
    CString GetTitleName() override { return "Global Search"; }
    CImageItem* CreateItem() override { return new CSearchItem; }
    CImageItem* CreateItem() const override { return new CSearchItem; }
    BOOL ItemsCarryNames() override { return TRUE; }
    BOOL StoreItem(CImageItem* item) override;
    void ResolveItemPath(CString& out, LPCTSTR path) override { out = path ? path : ""; }
    BOOL LoadContents() override { return TRUE; }
    void CloseContents() override;
    void LoadSettings() override;
    void SaveSettings() override;

protected:
    DECLARE_MESSAGE_MAP()

    const KindSettings& GetKindSettings() const override;
    // Gives the item its id, maps it and tells the views, inside a batch of item changes.
    void AddResultItem(CImageItem* item);
    HWND NotifyTarget();
    void Send(WPARAM code, LPARAM value);

private:
    static DWORD WINAPI WorkerMain(LPVOID param);
    void SearchFolderPattern(
        CSearchParams* criteria, const CString& folder, const CString& pattern);

    CSearchParams* m_pCriteria = nullptr; // not owned
    std::atomic<DWORD> m_cancel { 0 };
    DWORD m_resultsUnsaved = 1;
    HANDLE m_hWorker = nullptr;
    CPtrArray m_waitingResults; // CSearchItem*, one reference each; m_resultsLock
    CRITICAL_SECTION m_resultsLock;
    DWORD m_nextItemId = 1;
    CStringArray m_queuedPaths; // m_pathsLock
    CRITICAL_SECTION m_pathsLock;
    std::atomic<bool> m_pathWanted { true }; // the window took the last queued path
    HWND m_hFrame = nullptr; // taken when a search starts
    HWND m_hNotifyWnd = nullptr;
    BOOL m_batchOpen = FALSE; // a batch of item changes begun by ClearResults or a result
};
