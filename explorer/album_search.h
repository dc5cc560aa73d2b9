// explorer/album_search.h
//
// The search of an album's items against a criteria record, as the search window's worker
// runs it on each album it is given: every item is tested, its path shown as progress, and
// each match handed over as a new CSearchItem to the waiting results the window takes in.
// The queues are shared with the window's thread under their own locks; the notices to the
// window never wait for that thread, which may itself be waiting for the worker to end.
#pragma once

#include "explorer/search_params.h"
#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>

class CMosaicDoc;

// The status bits of an album search.
inline constexpr DWORD kAlbumSearchCancelled = 0x80000000u;
inline constexpr DWORD kAlbumSearchFailed = 0xC0000000u;

// What the search shares with the window. The queued paths hold at most one path: the window
// shows only the path it takes, and a window slower than the search must not make the list
// grow with every item. A path is queued only when the window has taken the last one
// (pathWanted, set by the taker), so a search of 100,000 items in memory pays a lock for its
// progress a few times per screen refresh, not once per item. Notices (codes 1 and 5) are sent
// only when a queue goes from empty to filled, so the window is never flooded with notices it
// would answer with nothing.
struct SearchShared {
    HWND frame = nullptr; // receives WM_CORVA_SEARCH_ACTION; may be null
    std::atomic<DWORD>* cancel = nullptr;
    CStringArray* queuedPaths = nullptr; // guarded by pathsLock
    CPtrArray* waitingResults = nullptr; // CSearchItem*, one reference each; resultsLock
    CRITICAL_SECTION* pathsLock = nullptr;
    CRITICAL_SECTION* resultsLock = nullptr;
    std::atomic<bool>* pathWanted = nullptr; // null: every path is queued

    BOOL IsCancelled() const { return cancel && cancel->load(std::memory_order_relaxed) != 0; }
    // TRUE when a path would be queued now (the window took the last one).
    BOOL WantsPath() const { return !pathWanted || pathWanted->load(std::memory_order_relaxed); }
    // Queues the path for the progress display; code 1 when the queue was empty.
    void QueuePath(LPCTSTR path) const;
    // Takes one reference of item; code (2 or 5) when the waiting list was empty.
    void HandOver(CBaseItem* item, WPARAM code) const;
};

// Searches items (CImageItem*, of doc) with the criteria; matches are handed over with the
// album's path as their found-in string. The criteria's custom field names and category names
// are turned into the album's indexes and ids first, and the text is prepared. Returns the
// status: 0, or kAlbumSearchCancelled when the cancel flag stopped it.
DWORD SearchAlbumItems(CMosaicDoc* doc, const CPtrArray& items, CSearchParams& criteria,
    const SearchShared& shared, LPCTSTR albumPath);
// The same where items holds a reference of each item, given back (its entry set to null) as
// soon as the item is tested: an album read for the search alone then frees each record as
// it goes, and the copies handed over take the memory it leaves. Entries a cancel left
// unreached keep their references.
DWORD SearchAndReleaseAlbumItems(CMosaicDoc* doc, CPtrArray& items, CSearchParams& criteria,
    const SearchShared& shared, LPCTSTR albumPath);

// The criteria's custom field names as indexes of the document's custom fields and its
// category names as the document's category ids (names the document lacks are left out).
void PrepareCriteriaForDocument(CSearchParams& criteria, CMosaicDoc* doc);
