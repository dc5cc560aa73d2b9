// album/keyword_index.cpp
//
// The keyword index thread and its set; see keyword_index.h.
#include "album/keyword_index.h"

#include "album/album_storage.h"

CKeywordIndex::CKeywordIndex(IAlbumMaintenanceDoc& doc)
    : m_doc(doc)
{
    m_stopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_rebuildEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_rebuiltEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CKeywordIndex::~CKeywordIndex()
{
    StopKeywordIndex();
    CloseHandle(m_stopEvent);
    CloseHandle(m_rebuildEvent);
    CloseHandle(m_rebuiltEvent);
}

BOOL CKeywordIndex::StartKeywordIndex(BOOL setIsCurrent)
{
    CAlbumStorage* storage = m_doc.GetAlbumStorage();
    BOOL rebuild = TRUE;
    {
        std::lock_guard<std::mutex> guard(m_setLock);
        if (setIsCurrent && m_whole) {
            // The items' own words: the stored list, which another program may have left
            // behind its items, is not needed.
            rebuild = FALSE;
            m_loaded = TRUE;
        } else {
            m_whole = FALSE;
            if (storage && !m_loaded) {
                storage->LoadKeywords(m_keywords);
                m_loaded = TRUE;
            }
        }
    }
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!m_thread) {
        HANDLE thread = CreateThread(nullptr, 0, ThreadMain, this, CREATE_SUSPENDED, nullptr);
        if (!thread)
            return FALSE;
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
        m_thread = thread;
        ResumeThread(thread);
    }
    if (rebuild) {
        ResetEvent(m_rebuiltEvent);
        SetEvent(m_rebuildEvent);
    } else {
        SetEvent(m_rebuiltEvent);
    }
    return TRUE;
}

void CKeywordIndex::StopKeywordIndex()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!m_thread)
        return;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD WINAPI CKeywordIndex::ThreadMain(LPVOID self)
{
    return static_cast<CKeywordIndex*>(self)->Run();
}

DWORD CKeywordIndex::Run()
{
    const HANDLE handles[2] = { m_stopEvent, m_rebuildEvent };
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0 + 1)
            return 0;
        // A burst of item changes (an import, a folder scan: one request per item) gives one
        // rebuild once it is over; a rebuild per request would read every item each time.
        while ((r = WaitForMultipleObjects(2, handles, FALSE, kQuietMs)) == WAIT_OBJECT_0 + 1) { }
        if (r != static_cast<DWORD>(WAIT_TIMEOUT)) {
            SetEvent(m_rebuildEvent); // still owed: SaveKeywords does it
            return 0;
        }
        if (!IsWhole())
            Rebuild();
        SetEvent(m_rebuiltEvent);
    }
}

void CKeywordIndex::Rebuild()
{
    {
        std::lock_guard<std::mutex> guard(m_setLock);
        m_keywords.RemoveAll();
        // Whole once the walk below is over, unless a change comes meanwhile: that change
        // clears the mark again and asks for another rebuild. An item mapped meanwhile has
        // its words entered twice, which a set does not mind.
        m_whole = TRUE;
    }
    // A set of words: the items' order is nothing to it. Items often come in runs with the
    // same keywords (a folder added with one set of values), and a text like the one before
    // adds nothing. The lock is taken once per text, not per word: a pick list filled meanwhile
    // still sees the set grow.
    CString previous;
    BOOL first = TRUE;
    m_doc.ForEachItemKeywords([&](const CString& text) {
        if (!first && text == previous)
            return;
        first = FALSE;
        previous = text;
        std::lock_guard<std::mutex> guard(m_setLock);
        SplitKeywords(text, [&](const CString& word) { EnterWord(word); });
    });
}

void CKeywordIndex::EnterWord(const CString& word)
{
    // The pick list sorts what it is given and the file is written in byte order: the set's
    // own order matters to nobody, and its table grows with it. Left at its first 17
    // buckets, every word of every item read was looked for along a chain of a seventeenth
    // of the set.
    const UINT size = m_keywords.GetHashTableSize();
    if (m_keywords.GetCount() >= static_cast<INT_PTR>(size))
        m_keywords.InitHashTable(size * 2 + 1);
    m_keywords[word] = nullptr;
}

namespace {

CString KeywordsOf(const CImageItem* item)
{
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    return item->m_fields.keywords;
}

} // namespace

void CKeywordIndex::ItemMapped(CImageItem* item, CImageItem* replaced)
{
    if (!item)
        return;
    const CString text = KeywordsOf(item);
    // The replaced item's words may be nobody else's: only a set rebuilt from the items
    // knows whether they stay. The same item mapped again may carry other words than when
    // its words were entered.
    const BOOL keepsWhole = !replaced || (replaced != item && KeywordsOf(replaced) == text);
    if (keepsWhole && text.IsEmpty())
        return;
    std::lock_guard<std::mutex> guard(m_setLock);
    if (!keepsWhole)
        m_whole = FALSE;
    SplitKeywords(text, [&](const CString& word) { EnterWord(word); });
}

void CKeywordIndex::MapEmptied()
{
    std::lock_guard<std::mutex> guard(m_setLock);
    m_keywords.RemoveAll();
    m_whole = TRUE;
}

BOOL CKeywordIndex::IsWhole()
{
    std::lock_guard<std::mutex> guard(m_setLock);
    return m_whole;
}

BOOL CKeywordIndex::WaitForRebuild(DWORD timeoutMs)
{
    return WaitForSingleObject(m_rebuiltEvent, timeoutMs) == WAIT_OBJECT_0;
}

void CKeywordIndex::GetKeywords(CStringArray& out)
{
    std::lock_guard<std::mutex> guard(m_setLock);
    for (POSITION pos = m_keywords.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        m_keywords.GetNextAssoc(pos, key, value);
        if (!key.IsEmpty())
            out.Add(key);
    }
}

void CKeywordIndex::FillKeywordList(HWND listBox)
{
    CStringArray words;
    GetKeywords(words);
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(words[i])));
}

BOOL CKeywordIndex::SaveKeywords()
{
    StopKeywordIndex();
    CAlbumStorage* storage = m_doc.GetAlbumStorage();
    if (!storage)
        return FALSE;
    // Changes the thread had not come to yet are read now, so the list written is whole; a
    // set that is whole already has them.
    if (m_loaded && !IsWhole() && WaitForSingleObject(m_rebuildEvent, 0) == WAIT_OBJECT_0)
        Rebuild();
    std::lock_guard<std::mutex> guard(m_setLock);
    return storage->SaveKeywords(m_keywords);
}

void CKeywordIndex::ItemsChanged()
{
    {
        std::lock_guard<std::mutex> guard(m_setLock);
        m_whole = FALSE;
    }
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!m_thread)
        return;
    ResetEvent(m_rebuiltEvent);
    SetEvent(m_rebuildEvent);
}

void CKeywordIndex::Forget()
{
    StopKeywordIndex();
    std::lock_guard<std::mutex> guard(m_setLock);
    m_keywords.RemoveAll();
    m_whole = FALSE;
    m_loaded = FALSE;
}
