// mosaic/thumbnail_worker.cpp
//
// The thumbnail worker of a mosaic view: one background thread per view that walks a private
// queue of the view's items, starting at the item at the top of the view, and has the slow
// work for each done (thumbnails, file information, metadata). The decoding runs on the
// document's thumbnail maker, one decoding worker per core; the worker thread takes the
// results in the queue's order and finishes each (metadata, the view told). It makes two
// passes (the second replaces thumbnails made from small embedded previews), then sleeps
// until the view starts it again. It never touches the control: it posts
// WM_CORVA_UPDATE_THUMB for each changed item.
//
// Lock order: m_workerLock before m_queueLock; the worker thread never takes m_workerLock, and
// holds m_queueLock only to copy the queue. The window's thread never waits for the worker: a
// view that refills its queue or scrolls changes the queue under m_queueLock, counts the queue's
// rows on (m_nQueueRowsGeneration, when the rows changed) and sets the abandon event. The pass
// under way stops handing out items; its decodes in flight end on the decoding workers while
// the window goes on painting, and their results are not posted when the rows they name have
// changed meanwhile. The next pass resets the event when it takes the queue, under the same
// lock, so a change made after it took its copy always abandons it.
#include "mosaic/mosaic_base_view.h"

#include "album/document_helpers.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "platform/afx/win_thread.h"

#include <vector>

void CMosaicBaseView::ClearQueue()
{
    // The pass under way holds references of its own to its items: emptying the queue here
    // frees nothing it works on.
    EnterCriticalSection(&m_queueLock);
    m_nQueueStart = 0;
    EmptyQueue();
    ++m_nQueueRowsGeneration;
    SetEvent(m_hAbandonEvent);
    LeaveCriticalSection(&m_queueLock);
}

void CMosaicBaseView::EmptyQueue()
{
    m_workQueue.clear();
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
    if (changed && index >= 0)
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
        && m_workQueue.size() == static_cast<size_t>(m_hWnd ? GetItemCount() : 0)) {
        // The rows are the ones queued (a scroll): only the passes start again from the new
        // top, so that scrolling a long view does not walk every row. The rows stay valid, so
        // what the pass under way finishes is still shown.
        EnterCriticalSection(&m_queueLock);
        TakeWorkerSettings();
        m_nQueueStart = top;
        m_bQueueReset = TRUE;
        SetEvent(m_hAbandonEvent);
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
    m_workQueue.clear();
    m_workQueue.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_workQueue.push_back(ComPtr<CImageItem>(GetItemData(i)));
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
        SetEvent(m_hAbandonEvent);
        WaitForSingleObject(m_hWorkerThread, INFINITE);
        ResetEvent(m_hAbandonEvent);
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

BOOL CMosaicBaseView::RunWorkerPass()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return FALSE;
    // The pass's items from the queue's start round, each with a reference of its own.
    CPtrArray items;
    std::vector<int> rows;
    CThumbnailMaker::Settings settings;
    EnterCriticalSection(&m_queueLock);
    // Any change of the queue after this copy sets the event again and abandons this pass.
    ResetEvent(m_hAbandonEvent);
    const unsigned generation = m_nQueueRowsGeneration.load();
    const int count = static_cast<int>(m_workQueue.size());
    const int start = m_nQueueStart < count ? m_nQueueStart : 0;
    m_bQueueReset = FALSE;
    items.SetSize(0, count);
    rows.reserve(static_cast<size_t>(count));
    for (int done = 0; done < count; ++done) {
        const int i = (start + done) % count;
        if (CImageItem* item = m_workQueue[static_cast<size_t>(i)].Get()) {
            items.Add(ComPtr<CImageItem>(item).Detach()); // the pass's own reference
            rows.push_back(i);
        }
    }
    // The settings of the queue's filling, not the document's of this moment.
    settings.cx = static_cast<LONG>(m_workerThumbCX);
    settings.cy = static_cast<LONG>(m_workerThumbCY);
    settings.compression = m_workerCompression;
    settings.allowPreview = TRUE;
    // A folder's pictures are the desktop's too; an album keeps its own thumbnails.
    settings.sharedCache = g_SharedThumbnails && !doc->IsAlbumDocument();
    LeaveCriticalSection(&m_queueLock);

    // Each choice is written by the decoding worker that made it before the maker marks the
    // item done, and read here after the maker hands the item over.
    std::vector<BYTE> choices(rows.size(), kWorkNothing);
    CThumbnailMaker maker(doc->GetStorage(), settings);
    maker.SetWorkerCount(m_nDecodeWorkers.load());
    // A scroll or a refill abandons the pass between items; only the view's end stops a
    // decode halfway (a person scrolling steadily would otherwise stop every one of them).
    maker.SetDecodeStopEvent(m_hStopEvent);
    maker.SetItemChooser([&](INT_PTR at, CImageItem* item) {
        const WorkChoice choice = ChooseItemWork(item, rows[static_cast<size_t>(at)]);
        choices[static_cast<size_t>(at)] = choice;
        if (choice == kWorkMake)
            return CThumbnailMaker::kMake;
        return choice == kWorkMakeWhole ? CThumbnailMaker::kMakeWhole : CThumbnailMaker::kPassBy;
    });
    CString path;
    maker.MakeThumbnails(
        items, doc->GetDocumentFolder(),
        [&](INT_PTR at, CImageItem* item) {
            const int row = rows[static_cast<size_t>(at)];
            if (m_pWorkLog) {
                EnterCriticalSection(&m_pWorkLog->lock);
                m_pWorkLog->indexes.push_back(row);
                LeaveCriticalSection(&m_pWorkLog->lock);
            }
            const BYTE choice = choices[static_cast<size_t>(at)];
            // Rows refilled since the pass began: the row numbers name other items now.
            const BOOL rowsValid = m_nQueueRowsGeneration.load() == generation;
            if (choice == kWorkShow) {
                if (!rowsValid)
                    return;
                // Made already (by another pane or the stored copy): only this pane has not
                // shown it.
                PostMessage(WM_CORVA_UPDATE_THUMB, static_cast<WPARAM>(row), 0);
                return;
            }
            doc->ResolveItemPath(path, item->CopyPath());
            FinishItemWork(item, rowsValid ? row : -1, path, choice != kWorkNothing);
        },
        m_hAbandonEvent);
    ReleaseItems(items);
    return WaitForSingleObject(m_hAbandonEvent, 0) == WAIT_OBJECT_0;
}

UINT CMosaicBaseView::WorkerMain(LPVOID param)
{
    auto* view = static_cast<CMosaicBaseView*>(param);
    if (!view)
        return 0;
    BOOL repeat = TRUE;
    for (;;) {
        if (view->ThumbnailsWanted()) {
            const BOOL abandoned = view->RunWorkerPass();
            if (WaitForSingleObject(view->m_hStopEvent, 0) == WAIT_OBJECT_0) {
                view->m_bPassComplete = FALSE;
                return 0;
            }
            if (abandoned)
                repeat = FALSE;
            else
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
