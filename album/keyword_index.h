// album/keyword_index.h
//
// The album's keyword index: every keyword its items use, kept in the album file
// ("Keywords_List") and rebuilt by a background thread, which fills keyword pick lists.
// A keywords text is split at blanks and each part at commas; words keep their case, so
// "Sea" and "sea" are two keywords.
//
// Threads: the album window's thread starts, stops, fills lists and saves; the index thread
// rebuilds. m_setLock guards the set; m_threadLock serialises start and stop of the thread.
// The thread reads the items through the document's GetAllItems and each item's keywords
// under the item's own lock.
#pragma once

#include "album/maintenance/album_maintenance_doc.h"
#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <mutex>

// Calls add for each non-empty word of a keywords text, in order.
template <class Add> void SplitKeywords(const CString& text, Add add)
{
    CString word;
    auto flush = [&] {
        if (!word.IsEmpty())
            add(word);
        word.Empty();
    };
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t')
            flush();
        else
            word += c;
    }
    flush();
}

class CKeywordIndex {
public:
    explicit CKeywordIndex(IAlbumMaintenanceDoc& doc);
    CKeywordIndex(const CKeywordIndex&) = delete;
    CKeywordIndex& operator=(const CKeywordIndex&) = delete;
    ~CKeywordIndex(); // stops the thread

    // Loads the stored list once (when the album has a storage), starts the thread when none
    // runs, and asks it to rebuild. FALSE when the thread could not be started.
    BOOL StartKeywordIndex();
    void StopKeywordIndex();
    // Adds every keyword to a list box (LB_ADDSTRING), in the set's order.
    void FillKeywordList(HWND listBox);
    void GetKeywords(CStringArray& out);
    // An item's keywords may have changed: a running thread rebuilds the set (requests that
    // come while it rebuilds give one more rebuild). Nothing before StartKeywordIndex.
    void ItemsChanged();
    // At close: stops the thread and writes the set into the album file.
    BOOL SaveKeywords();
    // After the album was closed: the set emptied, the next start loads the stored list again
    // (the album manager's document shows one album after another).
    void Forget();
    // Rebuilds the set from the items in the calling thread (the thread's own work).
    void Rebuild();
    // TRUE once a rebuild finished since the last StartKeywordIndex (tests wait on it).
    BOOL WaitForRebuild(DWORD timeoutMs);

private:
    static constexpr DWORD kQuietMs = 200; // no request for this long: the rebuild runs

    static DWORD WINAPI ThreadMain(LPVOID self);
    DWORD Run();

    IAlbumMaintenanceDoc& m_doc;
    std::mutex m_setLock; // m_keywords
    CMapStringToPtr m_keywords; // keyword -> null; case kept
    BOOL m_loaded = FALSE;
    std::mutex m_threadLock; // m_thread start and stop
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr; // auto-reset
    HANDLE m_rebuildEvent = nullptr; // auto-reset
    HANDLE m_rebuiltEvent = nullptr; // manual: a rebuild finished
};
