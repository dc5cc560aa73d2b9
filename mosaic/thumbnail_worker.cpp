// mosaic/thumbnail_worker.cpp
//
// The thumbnail worker of a mosaic view: one background thread per view that walks a private
// queue of the view's items, starting at the item at the top of the view, and does the slow
// work for each (thumbnails, file information, metadata). It makes two passes (the second
// replaces thumbnails made from small embedded previews), then sleeps until the view starts it
// again. It never touches the control: it posts WM_CORVA_UPDATE_THUMB for each changed item.
//
// Lock order: m_workerLock before m_queueLock. The worker holds m_queueLock for one item's
// work, so a view that refills its queue waits at most for that one item.
#include "mosaic/mosaic_base_view.h"

#include "core/registered_messages.h"
#include "platform/afx/win_thread.h"

void CMosaicBaseView::ClearQueue()
{
    if (m_hWorkerThread) {
        // Make the worker leave its pass and wait until it is idle.
        ResetEvent(m_hStopEvent);
        SetEvent(m_hAbandonEvent);
        WaitForSingleObject(m_hIdleEvent, INFINITE);
        ResetEvent(m_hAbandonEvent);
    }
    EnterCriticalSection(&m_queueLock);
    m_nQueueStart = 0;
    EmptyQueue();
    LeaveCriticalSection(&m_queueLock);
}

void CMosaicBaseView::EmptyQueue()
{
    for (INT_PTR i = 0; i < m_workQueue.GetSize(); ++i)
        if (auto* item = static_cast<CImageItem*>(m_workQueue[i]))
            item->Release();
    m_workQueue.RemoveAll();
    m_bQueueReset = TRUE;
}

void CMosaicBaseView::FinishItemWork(CImageItem* item, int index, LPCTSTR path, BOOL changed)
{
    // The metadata once; an item whose metadata came is stored and the other views told.
    CMosaicDoc* doc = GetMosaicDoc();
    BOOL meta = FALSE;
    if (doc && item->GetMetadataState() == 0) {
        meta = item->ReadMetadata(path, doc);
        if (meta) {
            doc->StoreItem(item);
            changed = TRUE;
        }
    }
    if (changed)
        PostMessage(WM_CORVA_UPDATE_THUMB, static_cast<WPARAM>(index), meta ? 1 : 0);
}

void CMosaicBaseView::TakeWorkerSettings()
{
    // The worker makes thumbnails to the settings of the last filling or restart: the
    // document's own may change meanwhile on this thread (a new size is followed by a refill).
    if (CMosaicDoc* doc = GetMosaicDoc()) {
        m_workerThumbCX = doc->GetSettings().sizeCX;
        m_workerThumbCY = doc->GetSettings().sizeCY;
        m_workerCompression = doc->GetSettings().compression;
    }
}

void CMosaicBaseView::StartThumbnailWorker()
{
    EnterCriticalSection(&m_workerLock);
    const int top = m_hWnd ? GetTopIndex() : 0;
    if (m_hWorkerThread && m_nQueueRows == m_nRowsChanged
        && m_workQueue.GetSize() == (m_hWnd ? GetItemCount() : 0)) {
        // The rows are the ones queued (a scroll): only the passes start again from the new
        // top, so that scrolling a long view does not walk every row.
        ResetEvent(m_hStopEvent);
        SetEvent(m_hAbandonEvent);
        WaitForSingleObject(m_hIdleEvent, INFINITE);
        ResetEvent(m_hAbandonEvent);
        EnterCriticalSection(&m_queueLock);
        TakeWorkerSettings();
        m_nQueueStart = top;
        m_bQueueReset = TRUE;
        LeaveCriticalSection(&m_queueLock);
        SetEvent(m_hWakeEvent);
        LeaveCriticalSection(&m_workerLock);
        return;
    }
    ClearQueue();
    EnterCriticalSection(&m_queueLock);
    TakeWorkerSettings();
    m_nQueueStart = top;
    m_nQueueRows = m_nRowsChanged;
    const int count = m_hWnd ? GetItemCount() : 0;
    m_workQueue.SetSize(0, count);
    for (int i = 0; i < count; ++i) {
        CImageItem* item = GetItemData(i);
        if (item)
            item->AddRef();
        m_workQueue.Add(item);
    }
    m_bQueueReset = TRUE;
    LeaveCriticalSection(&m_queueLock);

    if (!m_hWorkerThread) {
        CWinThread* thread
            = AfxBeginThread(WorkerMain, this, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
        if (thread) {
            HANDLE self = GetCurrentProcess();
            if (!DuplicateHandle(self, thread->m_hThread, self, &m_hWorkerThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS))
                m_hWorkerThread = nullptr;
            thread->ResumeThread();
        }
    }
    SetEvent(m_hWakeEvent);
    LeaveCriticalSection(&m_workerLock);
}

void CMosaicBaseView::SuspendThumbnailWorker()
{
    EnterCriticalSection(&m_workerLock);
    ClearQueue();
    LeaveCriticalSection(&m_workerLock);
}

void CMosaicBaseView::StopThumbnailWorker()
{
    EnterCriticalSection(&m_workerLock);
    if (m_hWorkerThread) {
        // A worker starved by the interface thread finishes its item sooner at normal priority.
        SetThreadPriority(m_hWorkerThread, THREAD_PRIORITY_NORMAL);
        SetEvent(m_hStopEvent);
        WaitForSingleObject(m_hWorkerThread, INFINITE);
        CloseHandle(m_hWorkerThread);
        m_hWorkerThread = nullptr;
        ResetEvent(m_hStopEvent);
        ResetEvent(m_hIdleEvent);
    }
    EnterCriticalSection(&m_queueLock);
    EmptyQueue();
    LeaveCriticalSection(&m_queueLock);
    LeaveCriticalSection(&m_workerLock);
}

BOOL CMosaicBaseView::IsWorkerIdle() const
{
    return m_hWorkerThread && WaitForSingleObject(m_hIdleEvent, 0) == WAIT_OBJECT_0;
}

UINT CMosaicBaseView::WorkerMain(LPVOID param)
{
    auto* view = static_cast<CMosaicBaseView*>(param);
    if (!view)
        return 0;
    BOOL repeat = TRUE;
    for (;;) {
        // One pass over the queue, from the top of the view round to the item before it.
        if (view->ThumbnailsWanted()) {
            EnterCriticalSection(&view->m_queueLock);
            const int count = static_cast<int>(view->m_workQueue.GetSize());
            int i = view->m_nQueueStart < count ? view->m_nQueueStart : 0;
            view->m_bQueueReset = FALSE;
            LeaveCriticalSection(&view->m_queueLock);
            BOOL abandoned = FALSE;
            for (int done = 0; done < count; ++done) {
                EnterCriticalSection(&view->m_queueLock);
                // A reset (or a queue emptied between the wake and this pass) ends the pass.
                if (view->m_bQueueReset || i >= view->m_workQueue.GetSize()) {
                    LeaveCriticalSection(&view->m_queueLock);
                    break;
                }
                if (auto* item = static_cast<CImageItem*>(view->m_workQueue[i])) {
                    if (view->m_pWorkLog) {
                        EnterCriticalSection(&view->m_pWorkLog->lock);
                        view->m_pWorkLog->indexes.push_back(i);
                        LeaveCriticalSection(&view->m_pWorkLog->lock);
                    }
                    view->LoadItemThumbnail(item, i, &view->m_hStopEvent);
                }
                LeaveCriticalSection(&view->m_queueLock);
                if (WaitForSingleObject(view->m_hStopEvent, 0) == WAIT_OBJECT_0) {
                    view->m_bPassComplete = FALSE;
                    return 0;
                }
                if (WaitForSingleObject(view->m_hAbandonEvent, 0) == WAIT_OBJECT_0) {
                    repeat = FALSE;
                    abandoned = TRUE;
                    break;
                }
                i = (i + 1) % count;
            }
            if (!abandoned)
                view->m_bPassComplete = TRUE;
        }
        if (WaitForSingleObject(view->m_hStopEvent, 0) == WAIT_OBJECT_0)
            return 0;
        if (repeat) {
            repeat = FALSE;
            continue; // the second pass
        }
        SetEvent(view->m_hIdleEvent);
        HANDLE waits[2] = { view->m_hWakeEvent, view->m_hStopEvent };
        DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1)
            return 0;
        if (woke == WAIT_OBJECT_0) {
            ResetEvent(view->m_hIdleEvent);
            repeat = TRUE;
        }
    }
}
