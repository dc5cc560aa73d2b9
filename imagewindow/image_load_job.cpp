// imagewindow/image_load_job.cpp
//
// The background load of an image view: the thread, its kit callback and the start and stop
// protocol (see image_load_job.h for the states and the locks).
#include "imagewindow/image_load_job.h"

#include "imagewindow/internal/image_view_parts.h"

#include "album/item_records.h"
#include "core/registered_messages.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <vector>

namespace {
std::atomic<BOOL> g_threadStartFails { FALSE };
std::atomic<HANDLE> g_holdBeforeDecode { nullptr };
} // namespace

// One load: everything its thread reads or writes. The job and the thread share it; the
// target and the job are reached only under the bitmap lock, and only while target is set
// (Stop clears it), so a run cut loose writes nothing of the view's.
struct CImageLoadJob::Run {
    std::shared_ptr<Gate> gate;
    std::atomic<BOOL> running { TRUE };
    CImageLoadJob* job = nullptr; // guarded by gate: null once cut loose
    KitBitmap* target = nullptr; // guarded by gate: null once cut loose
    HWND window = nullptr;
    CString path;
    ImageFileDescriptor file; // the decided file, taken over from Start's caller, or empty
    ComPtr<CImageItem> item;
    CImageFileInfo info; // the item's description, copied at the start
    DWORD mode = 0;
    BOOL notify = FALSE;
    BOOL quick = FALSE;
    LONG generation = 0; // the generation the thread posts
    LONG lastRow = 0; // end of the rows last notified
    LONG previousRow = 0;

    void Lock() { EnterCriticalSection(&gate->lock); }
    void Unlock() { LeaveCriticalSection(&gate->lock); }
};

void CImageLoadJob::SetThreadStartFailsForTesting(BOOL fail)
{
    g_threadStartFails = fail;
}

void CImageLoadJob::SetHoldBeforeDecodeForTesting(HANDLE event)
{
    g_holdBeforeDecode = event;
}

CImageLoadJob::CImageLoadJob()
    : m_bitmapLock(std::make_shared<Gate>())
{
    InitializeCriticalSection(&m_jobLock);
}

CImageLoadJob::~CImageLoadJob()
{
    Stop();
    ReapFinishedThreads(TRUE);
    DeleteCriticalSection(&m_jobLock);
}

BOOL CImageLoadJob::Start(HWND window, LPCTSTR path, KitBitmap* bitmap, CImageItem* item, int page,
    DWORD mode, BOOL notify, ImageFileDescriptor* file, BOOL quick)
{
    (void)page;
    if (!item || !bitmap || !path)
        return FALSE;
    Stop(); // one run per view: a start never leaves an earlier one writing
    LockJob();
    ReapFinishedThreads(FALSE);
    auto run = std::make_shared<Run>();
    run->gate = m_bitmapLock;
    run->job = this;
    run->target = bitmap;
    run->window = window;
    run->path = path;
    run->file = DescribesFile(file, path) ? std::move(*file) : ImageFileDescriptor();
    run->item = ComPtr<CImageItem>(item);
    run->info = item->m_fileInfo;
    run->mode = mode;
    run->notify = notify;
    run->quick = quick;
    m_path = path;
    m_result = KIT_ERROR_USER_ABORT;
    m_failureReported = FALSE;
    run->generation = NextGeneration();
    // The thread holds its own reference to the run, handed over through the parameter.
    auto* handOver = new std::shared_ptr<Run>(run);
    m_thread = g_threadStartFails
        ? nullptr
        : CreateThread(nullptr, 0, &CImageLoadJob::ThreadMain, handOver, 0, nullptr);
    const BOOL started = m_thread != nullptr;
    if (started) {
        m_run = std::move(run);
    } else {
        delete handOver;
        if (file && DescribesFile(&run->file, path))
            *file = std::move(run->file); // the caller reads the file itself
    }
    UnlockJob();
    return started;
}

void CImageLoadJob::Stop()
{
    LockJob();
    if (m_thread) {
        LockBitmap();
        m_run->running = FALSE;
        m_run->target = nullptr;
        m_run->job = nullptr;
        UnlockBitmap();
        m_run.reset();
        m_cutLoose.push_back(m_thread);
        m_thread = nullptr;
        m_path.Empty();
        // Whatever the thread posted on its way out belongs to a load nobody waits for now.
        NextGeneration();
    }
    ReapFinishedThreads(FALSE);
    UnlockJob();
}

void CImageLoadJob::ReapFinishedThreads(BOOL wait)
{
    std::vector<HANDLE> still;
    for (HANDLE thread : m_cutLoose) {
        if (WaitForSingleObject(thread, wait ? INFINITE : 0) == WAIT_OBJECT_0)
            CloseHandle(thread);
        else
            still.push_back(thread);
    }
    m_cutLoose.swap(still);
}

DWORD CImageLoadJob::ThreadMain(LPVOID param)
{
    std::unique_ptr<std::shared_ptr<Run>> run(static_cast<std::shared_ptr<Run>*>(param));
    Execute(**run);
    return 0;
}

int CImageLoadJob::ProgressCallback(KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD flags,
    LONG row, LONG lines, void* userData)
{
    (void)rows;
    (void)flags;
    auto* run = static_cast<Run*>(userData);
    if (!run->running)
        return KIT_ERROR_USER_ABORT;
    if (!run->notify || !bitmap)
        return KIT_SUCCESS;
    const LONG end = row + lines;
    if (row < run->lastRow) // a new pass of a progressive file
        run->lastRow = run->previousRow = 0;
    // Plain bitmap files decode fast: a repaint every few rows would cost more than it shows.
    const int format = info ? info->Format : 0;
    const bool plain = format == 1 || format == 6 || format == 84 || format == 14 || format == 74
        || format == 91 || format == 92;
    const LONG step = plain ? 512 : 16;
    if (end - run->lastRow < step && end != bitmap->Height)
        return KIT_SUCCESS;
    run->previousRow = run->lastRow;
    run->lastRow = end;
    run->Lock();
    KitBitmap* target = run->target;
    const bool sameForm = target && target->Data && bitmap->Data && target->Width == bitmap->Width
        && target->Height == bitmap->Height && target->BitsPerPixel == bitmap->BitsPerPixel
        && target->Order == bitmap->Order && target->BitsPerPixel >= 24;
    if (sameForm) {
        const size_t size = static_cast<size_t>(bitmap->BytesPerLine);
        std::vector<BYTE> buffer(size);
        for (LONG r = run->previousRow; r < end && r < bitmap->Height; ++r)
            if (KitGetBitmapRow(bitmap, buffer.data(), r, size) > 0)
                KitPutBitmapRow(target, buffer.data(), r, size);
    }
    run->Unlock();
    if (sameForm) {
        SendNotifyMessage(run->window, WM_CORVA_UPDATE_IMAGE,
            MAKELONG(static_cast<WORD>(run->previousRow), static_cast<WORD>(end)), run->generation);
        Sleep(0);
    }
    return KIT_SUCCESS;
}

void CImageLoadJob::Execute(Run& run)
{
    // A canvas the view only described gets its pixels here, off the window's thread: a large
    // JPEG's picture decoded small and spread over it, else blank when rows are to be painted
    // into it as they come.
    run.Lock();
    const bool described = run.target && !run.target->Data;
    const KitBitmap shape = described ? *run.target : KitBitmap {};
    run.Unlock();
    if (described && (run.quick || run.notify)) {
        KitBitmapPtr canvas;
        BOOL whole = FALSE;
        if (run.quick) {
            canvas = image_view_parts::QuickCanvas(run.path, run.info, shape, &run.file);
            whole = canvas != nullptr;
        }
        if (!canvas && run.notify)
            canvas = NewBitmap(shape.Width, shape.Height, 24, GetSysColor(COLOR_BTNFACE), nullptr);
        run.Lock();
        const bool moved = canvas && run.target && !run.target->Data
            && KitMoveBitmap(run.target, canvas.Get()) == KIT_SUCCESS;
        run.Unlock();
        if (moved && whole)
            SendNotifyMessage(run.window, WM_CORVA_UPDATE_IMAGE,
                MAKELONG(0, static_cast<WORD>(std::min<LONG>(shape.Height, 0xFFFF))),
                run.generation);
    }
    // The picture is decoded beside the canvas and moved into it whole: the view keeps
    // painting the canvas meanwhile, and a stopped load leaves it untouched.
    if (HANDLE hold = g_holdBeforeDecode.load())
        WaitForSingleObject(hold, 30000);
    CImageFileInfo info = run.info;
    KitBitmapPtr loaded;
    if (run.running)
        loaded = DescribesFile(&run.file, run.path)
            ? LoadImageFileEx(run.file, &info, FALSE, FALSE, &CImageLoadJob::ProgressCallback,
                &run, run.item.Get(), FALSE)
            : LoadImageFileEx(run.path, &info, FALSE, FALSE, &CImageLoadJob::ProgressCallback,
                &run, run.item.Get(), FALSE);
    run.Lock();
    const bool current = run.job != nullptr;
    if (current) {
        if (!run.running) {
            run.job->m_result = KIT_ERROR_USER_ABORT;
        } else if (!loaded) {
            run.job->m_result = KIT_ERROR_FILE_FORMAT;
        } else {
            run.job->m_result = KitMoveBitmap(run.target, loaded.Get()); // frees the canvas first
        }
    }
    run.Unlock();
    loaded.Reset();
    if (current)
        SendNotifyMessage(run.window, WM_CORVA_END_OF_LOADING_IMAGE, run.notify, run.generation);
}
