// album/keyword_index.h
//
// The album's keyword index: every keyword its items use, kept in the album file
// ("Keywords_List") and rebuilt by a background thread, which fills keyword pick lists.
// A keywords text is split at blanks and each part at commas; words keep their case, so
// "Sea" and "sea" are two keywords.
//
// The set is whole while it holds exactly the words of the mapped items: the document tells
// the index of each item it maps (a new item's words are added there and then, which reading
// an album of 100,000 items does while each record is fresh in memory) and of any other
// change (an item written, removed, replaced by a record with other keywords), which leaves
// the set to a rebuild from every item. While the set is whole, nothing is rebuilt at the
// start of the document's index or at its close: adding files to a large album costs the
// close the new items' words, not a walk over every item.
//
// Threads: the album window's thread starts, stops, fills lists and saves; the index thread
// rebuilds; the document tells of mapped items under its own lock, from any thread.
// m_setLock guards the set and whether it is whole; m_threadLock serialises start and stop of
// the thread. The thread reads the items through the document's walk and each item's keywords
// under the item's own lock (document lock, then the item's, then the set's).
#pragma once

#include "album/maintenance/album_maintenance_doc.h"
#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <mutex>
#include <string_view>

// Calls add for each non-empty word of a keywords text, in order. The word handed to add is
// one string reused for every word of the text: each word is copied once, not grown a byte at
// a time (a rebuild splits the keywords of every item of the album).
template <class Add> void SplitKeywords(const CString& text, Add add)
{
    const std::string_view all = text.View();
    CString word;
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != ' ' && all[i] != ',' && all[i] != '\t')
            continue;
        if (i > start) {
            word = all.substr(start, i - start);
            add(word);
        }
        start = i + 1;
    }
}

class CKeywordIndex {
public:
    explicit CKeywordIndex(IAlbumMaintenanceDoc& doc);
    CKeywordIndex(const CKeywordIndex&) = delete;
    CKeywordIndex& operator=(const CKeywordIndex&) = delete;
    ~CKeywordIndex(); // stops the thread

    // Loads the stored list once (when the album has a storage), starts the thread when none
    // runs, and asks it to rebuild. With setIsCurrent (the document has just read its items,
    // each told through ItemMapped), a set that is whole is kept as it is: nothing loaded,
    // nothing rebuilt. FALSE when the thread could not be started.
    BOOL StartKeywordIndex(BOOL setIsCurrent = FALSE);
    void StopKeywordIndex();
    // Adds every keyword to a list box (LB_ADDSTRING), in the set's order.
    void FillKeywordList(HWND listBox);
    void GetKeywords(CStringArray& out);
    // An item's keywords may have changed, or items went: the set is no longer whole, and a
    // running thread rebuilds it (requests that come while it rebuilds give one more
    // rebuild).
    void ItemsChanged();
    // The document mapped item, in place of replaced (null when the key was free): its words
    // join the set. The set stays whole unless replaced had other keywords or is the item
    // itself (mapped again, its keywords may have changed since). Called under the document
    // lock.
    void ItemMapped(CImageItem* item, CImageItem* replaced);
    // The document let every item go: the set is emptied, and whole.
    void MapEmptied();
    // At close: stops the thread and writes the set into the album file, rebuilt first when
    // it is not whole and a change is owed.
    BOOL SaveKeywords();
    // After the album was closed: the set emptied (no longer whole while the items are still
    // mapped), the next start loads the stored list again (the album manager's document shows
    // one album after another).
    void Forget();
    // Rebuilds the set from the items in the calling thread (the thread's own work).
    void Rebuild();
    // TRUE once a rebuild finished since the last StartKeywordIndex, or the start found the set
    // whole (tests wait on it).
    BOOL WaitForRebuild(DWORD timeoutMs);
    // Whether the set holds exactly the mapped items' words (tests).
    BOOL IsWhole();

private:
    static constexpr DWORD kQuietMs = 200; // no request for this long: the rebuild runs

    static DWORD WINAPI ThreadMain(LPVOID self);
    void EnterWord(const CString& word); // under m_setLock
    DWORD Run();

    IAlbumMaintenanceDoc& m_doc;
    std::mutex m_setLock; // m_keywords
    CMapStringToPtr m_keywords; // keyword -> null; case kept
    // m_keywords holds the words of the mapped items and no other: a document with no items
    // has none.
    BOOL m_whole = TRUE;
    BOOL m_loaded = FALSE;
    std::mutex m_threadLock; // m_thread start and stop
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr; // auto-reset
    HANDLE m_rebuildEvent = nullptr; // auto-reset
    HANDLE m_rebuiltEvent = nullptr; // manual: a rebuild finished
};
