// imagewindow/image_load_job.cpp
//
// The background load of an image view: the thread, its kit callback and the start and stop
// protocol (see image_load_job.h for the states and the locks).
#include "imagewindow/image_load_job.h"

#include "album/item_records.h"
#include "core/registered_messages.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <vector>

namespace {
std::atomic<BOOL> g_threadStartFails { FALSE };
} // namespace

void CImageLoadJob::SetThreadStartFailsForTesting(BOOL fail)
{
    g_threadStartFails = fail;
}

CImageLoadJob::CImageLoadJob()
{
    InitializeCriticalSection(&m_bitmapLock);
    InitializeCriticalSection(&m_jobLock);
}

CImageLoadJob::~CImageLoadJob()
{
    Stop();
    DeleteCriticalSection(&m_jobLock);
    DeleteCriticalSection(&m_bitmapLock);
}

BOOL CImageLoadJob::Start(HWND window, LPCTSTR path, KitBitmap* bitmap, CImageItem* item, int page,
    DWORD mode, BOOL notify, ImageFileDescriptor* file)
{
    if (!item || !bitmap || !path)
        return FALSE;
    Stop(); // one thread per view: a start never leaves an earlier one running
    LockJob();
    m_running = TRUE;
    m_page = page;
    m_mode = mode;
    m_notify = notify;
    m_lastRow = m_previousRow = 0;
    m_window = window;
    m_path = path;
    m_file = DescribesFile(file, path) ? std::move(*file) : ImageFileDescriptor();
    m_target = bitmap;
    m_result = KIT_ERROR_USER_ABORT;
    m_item = ComPtr<CImageItem>(item);
    m_info = item->m_fileInfo;
    m_failureReported = FALSE;
    m_startGeneration = NextGeneration();
    m_thread = g_threadStartFails
        ? nullptr
        : CreateThread(nullptr, 0, &CImageLoadJob::ThreadMain, this, 0, nullptr);
    const BOOL started = m_thread != nullptr;
    if (!started) {
        m_running = FALSE;
        m_file = ImageFileDescriptor();
        m_item = nullptr;
        m_target = nullptr;
    }
    UnlockJob();
    return started;
}

void CImageLoadJob::Stop()
{
    LockJob();
    if (m_thread) {
        m_running = FALSE;
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_window = nullptr;
        m_path.Empty();
        m_file = ImageFileDescriptor();
        m_target = nullptr;
        m_item = nullptr;
        // Whatever the thread posted on its way out belongs to a load nobody waits for now.
        NextGeneration();
    }
    UnlockJob();
}

DWORD CImageLoadJob::ThreadMain(LPVOID param)
{
    static_cast<CImageLoadJob*>(param)->Run();
    return 0;
}

int CImageLoadJob::ProgressCallback(KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD flags,
    LONG row, LONG lines, void* userData)
{
    (void)rows;
    (void)flags;
    auto* job = static_cast<CImageLoadJob*>(userData);
    if (!job->m_running)
        return KIT_ERROR_USER_ABORT;
    if (!job->m_notify || !bitmap)
        return KIT_SUCCESS;
    const LONG end = row + lines;
    if (row < job->m_lastRow) // a new pass of a progressive file
        job->m_lastRow = job->m_previousRow = 0;
    // Plain bitmap files decode fast: a repaint every few rows would cost more than it shows.
    const int format = info ? info->Format : 0;
    const bool plain = format == 1 || format == 6 || format == 84 || format == 14 || format == 74
        || format == 91 || format == 92;
    const LONG step = plain ? 512 : 16;
    if (end - job->m_lastRow < step && end != bitmap->Height)
        return KIT_SUCCESS;
    job->m_previousRow = job->m_lastRow;
    job->m_lastRow = end;
    job->LockBitmap();
    KitBitmap* target = job->m_target;
    const bool sameForm = target && target->Data && bitmap->Data && target->Width == bitmap->Width
        && target->Height == bitmap->Height && target->BitsPerPixel == bitmap->BitsPerPixel
        && target->Order == bitmap->Order && target->BitsPerPixel >= 24;
    if (sameForm) {
        const size_t size = static_cast<size_t>(bitmap->BytesPerLine);
        std::vector<BYTE> buffer(size);
        for (LONG r = job->m_previousRow; r < end && r < bitmap->Height; ++r)
            if (KitGetBitmapRow(bitmap, buffer.data(), r, size) > 0)
                KitPutBitmapRow(target, buffer.data(), r, size);
    }
    job->UnlockBitmap();
    if (sameForm) {
        SendNotifyMessage(job->m_window, WM_CORVA_UPDATE_IMAGE,
            MAKELONG(static_cast<WORD>(job->m_previousRow), static_cast<WORD>(end)),
            job->m_startGeneration);
        Sleep(0);
    }
    return KIT_SUCCESS;
}

void CImageLoadJob::Run()
{
    const LONG generation = m_startGeneration;
    // A canvas the view only described gets its pixels here, off the window's thread, when
    // rows are to be painted into it as they come.
    if (m_notify) {
        LockBitmap();
        const bool described = m_target && !m_target->Data;
        const LONG width = described ? m_target->Width : 0;
        const LONG height = described ? m_target->Height : 0;
        UnlockBitmap();
        if (described) {
            KitBitmapPtr canvas = NewBitmap(width, height, 24, GetSysColor(COLOR_BTNFACE), nullptr);
            LockBitmap();
            if (canvas && m_running && !m_target->Data)
                KitMoveBitmap(m_target, canvas.Get());
            UnlockBitmap();
        }
    }
    // The picture is decoded beside the canvas and moved into it whole: the view keeps
    // painting the canvas meanwhile, and a stopped load leaves it untouched.
    CImageFileInfo info = m_info;
    KitBitmapPtr loaded = DescribesFile(&m_file, m_path)
        ? LoadImageFileEx(m_file, &info, FALSE, FALSE, &CImageLoadJob::ProgressCallback, this,
            m_item.Get(), FALSE)
        : LoadImageFileEx(m_path, &info, FALSE, FALSE, &CImageLoadJob::ProgressCallback, this,
            m_item.Get(), FALSE);
    LockBitmap();
    if (!m_running) {
        m_result = KIT_ERROR_USER_ABORT;
    } else if (!loaded) {
        m_result = KIT_ERROR_FILE_FORMAT;
    } else {
        m_result = KitMoveBitmap(m_target, loaded.Get()); // frees the canvas's pixels first
    }
    UnlockBitmap();
    loaded.Reset();
    SendNotifyMessage(m_window, WM_CORVA_END_OF_LOADING_IMAGE, m_notify, generation);
}
