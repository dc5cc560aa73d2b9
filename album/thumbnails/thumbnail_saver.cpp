// album/thumbnails/thumbnail_saver.cpp
//
// The saver thread touches only the queue (under the queue lock) and the storage, whose own
// lock serialises its writes with the document's.
#include "album/thumbnails/thumbnail_saver.h"

#include "album/album_storage.h"
#include "platform/ole/com_ptr.h"

// Takes thumbnail writes off the threads that make the thumbnails. QueueThumbnailSave keeps a
// reference in a deque and raises the queue event; Run wakes and writes the items that TakeHead
// hands out one by one. FlushThumbnailQueue drains the same deque on its caller's thread, so items
// queued while no thread runs are written too. Construction only creates the events, and
// StartThumbnailSaver refuses to start if either is missing.
CThumbnailSaver::CThumbnailSaver(CAlbumStorage* storage, ItemIdCollector collectIds)
    : m_storage(storage)
    , m_collectIds(std::move(collectIds))
    , m_stopEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr))
    , m_queueEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

CThumbnailSaver::~CThumbnailSaver()
{
    StopThumbnailSaver();
    FlushThumbnailQueue();
    // Run waits on both events, so they may be closed only after the thread has been joined.
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    if (m_queueEvent)
        CloseHandle(m_queueEvent);
}

BOOL CThumbnailSaver::StartThumbnailSaver()
{
    std::lock_guard<std::mutex> guard(m_saverLock);
    if (m_thread)
        return TRUE;
    if (!m_stopEvent || !m_queueEvent)
        return FALSE;
    m_stopFlag.store(false);
    HANDLE thread
        = CreateThread(nullptr, 0, &CThumbnailSaver::SaverThread, this, CREATE_SUSPENDED, nullptr);
    if (!thread)
        return FALSE;
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    m_thread = thread;
    ResumeThread(thread);
    // Items queued before the start are written now.
    std::lock_guard<std::mutex> queue(m_queueLock);
    if (!m_queue.empty())
        SetEvent(m_queueEvent);
    return TRUE;
}

void CThumbnailSaver::StopThumbnailSaver()
{
    {
        std::lock_guard<std::mutex> guard(m_saverLock);
        if (m_thread) {
            m_stopFlag.store(true);
            // Whoever waits for it should not wait behind the lowest priority.
            SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
            SetEvent(m_stopEvent);
            // m_saverLock stays held during this wait, so Run must never take it.
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = nullptr;
            // A thread that left because of the flag may not have consumed the event; still
            // signalled, it would end the next thread at once.
            ResetEvent(m_stopEvent);
        }
    }
    FlushThumbnailQueue();
}

BOOL CThumbnailSaver::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_saverLock);
    return m_thread != nullptr;
}

INT_PTR CThumbnailSaver::GetQueueLength() const
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return static_cast<INT_PTR>(m_queue.size());
}

void CThumbnailSaver::QueueThumbnailSave(CImageItem* item)
{
    if (!item || item->m_fromPreview)
        return;
    ComPtr<CImageItem> held(item);
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(std::move(held));
    SetEvent(m_queueEvent);
}

ComPtr<CImageItem> CThumbnailSaver::TakeHead()
{
    // The lock covers just the removal, so queueing never waits for a storage write. Null items
    // are refused on entry, so a null result means an empty queue.
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    ComPtr<CImageItem> item = std::move(m_queue.front());
    m_queue.pop_front();
    return item;
}

void CThumbnailSaver::FlushThumbnailQueue()
{
    BOOL wrote = FALSE;
    while (const auto item = TakeHead()) {
        if (m_storage)
            m_storage->SaveThumbnail(item.Get(), FALSE);
        wrote = TRUE;
    }
    if (wrote && m_storage)
        m_storage->CommitIfTransacted();
}

void CThumbnailSaver::PurgeOrphanStreams(HANDLE stopEvent)
{
    if (!m_storage || m_storage->IsReadOnly() || !m_collectIds)
        return;
    CDWordArray ids;
    // An incomplete id list would make items in use look orphaned, so an abandoned walk ends the
    // purge.
    if (!m_collectIds(ids, stopEvent))
        return;
    m_storage->RemoveOrphanItems(ids, stopEvent);
    ++m_purges;
}

DWORD CThumbnailSaver::SaverThread(LPVOID param)
{
    static_cast<CThumbnailSaver*>(param)->Run();
    return 0;
}

void CThumbnailSaver::Run()
{
    const HANDLE handles[2] = { m_stopEvent, m_queueEvent };
    while (!m_stopFlag.load()) {
        const DWORD wait = WaitForMultipleObjects(2, handles, FALSE, m_idleMs);
        if (wait == WAIT_OBJECT_0 + 1) {
            // Reset before draining: an item queued meanwhile raises the event again, whereas a
            // reset afterwards could erase its signal.
            ResetEvent(m_queueEvent);
            int written = 0;
            while (const auto item = TakeHead()) {
                if (m_storage)
                    m_storage->SaveThumbnail(item.Get(), FALSE);
                // The count restarts at each wake-up: 250 items in one go commit after 100 and
                // 200, and the last 50 wait for a later commit, such as the one after the loop.
                if (++written % kCommitEvery == 0 && m_storage)
                    m_storage->CommitIfTransacted();
                if (m_stopFlag.load())
                    break;
            }
        } else if (wait == WAIT_TIMEOUT) {
            PurgeOrphanStreams(m_stopEvent);
        } else {
            break;
        }
    }
    if (m_storage)
        m_storage->CommitIfTransacted();
}

void ResetThumbnails(const CPtrArray& items)
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        if (!item)
            continue;
        // The bitmap check and both marks happen under one hold of the item's lock; items without
        // a bitmap are left as they are.
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (!item->GetThumbnailBitmap())
            continue;
        item->m_madeThumbnail = 0;
        item->m_thumbQuality = 255;
    }
}
