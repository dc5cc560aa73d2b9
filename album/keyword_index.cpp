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

BOOL CKeywordIndex::StartKeywordIndex()
{
    CAlbumStorage* storage = m_doc.GetAlbumStorage();
    if (storage && !m_loaded) {
        std::lock_guard<std::mutex> guard(m_setLock);
        storage->LoadKeywords(m_keywords);
        m_loaded = TRUE;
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
    ResetEvent(m_rebuiltEvent);
    SetEvent(m_rebuildEvent);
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
        Rebuild();
        SetEvent(m_rebuiltEvent);
    }
}

void CKeywordIndex::Rebuild()
{
    {
        std::lock_guard<std::mutex> guard(m_setLock);
        m_keywords.RemoveAll();
    }
    // A set of words: the items' order is nothing to it.
    m_doc.ForEachItemKeywords([&](const CString& text) {
        SplitKeywords(text, [&](const CString& word) {
            std::lock_guard<std::mutex> guard(m_setLock);
            m_keywords[word] = nullptr;
        });
    });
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
    // Changes the thread had not come to yet are read now, so the list written is whole.
    if (m_loaded && WaitForSingleObject(m_rebuildEvent, 0) == WAIT_OBJECT_0)
        Rebuild();
    std::lock_guard<std::mutex> guard(m_setLock);
    return storage->SaveKeywords(m_keywords);
}

void CKeywordIndex::ItemsChanged()
{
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
    m_loaded = FALSE;
}
