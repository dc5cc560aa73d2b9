// imagewindow/image_load_job.h
//
// CImageLoadJob: the one background load of an image view. A thread decodes the file while
// the view shows a blank canvas of the file's size; at the end, under the bitmap lock, the
// picture replaces the canvas and the thread posts WM_CORVA_END_OF_LOADING_IMAGE with the
// generation it was started with. Every start and every stop moves the generation on, so the
// end message of a stopped or superseded load is recognised as stale and ignored.
//
//   idle --Start--> running --thread ends--> finished --Stop (joins)--> idle
//                      |                                   ^
//                      +--Stop: running flag cleared, the kit callback answers -29 --+
//
// Locks: the job lock serialises Start, Stop and the view's end-of-load handling; the bitmap
// lock guards the target bitmap's pixels and record. The UI thread never holds the bitmap lock
// while it waits for the thread in Stop.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/image_file_descriptor.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>

class CImageItem;

class CImageLoadJob {
public:
    CImageLoadJob();
    ~CImageLoadJob(); // stops a running load
    CImageLoadJob(const CImageLoadJob&) = delete;
    CImageLoadJob& operator=(const CImageLoadJob&) = delete;

    // Starts decoding path into bitmap (not owned; the view's display bitmap) and posts the
    // end message to window. item is referenced for its file description. mode 0 the kit
    // with its progress callback, 1 and 2 the program's own readers (all go through the one
    // image loader here). With notify, decoded rows are copied into the canvas as they come
    // (when the file's rows have the canvas's form) and WM_CORVA_UPDATE_IMAGE names them. FALSE for
    // a null item or bitmap, or when no thread was created.
    // file: the path's descriptor when the caller decided the file already; the job takes it
    // over (the caller's is left closed) and reads through its open file.
    // A bitmap record without pixels (the picture's size only) gets a blank canvas made on the
    // thread when notify is set; otherwise it stays without pixels until the picture arrives.
    BOOL Start(HWND window, LPCTSTR path, KitBitmap* bitmap, CImageItem* item, int page, DWORD mode,
        BOOL notify, ImageFileDescriptor* file = nullptr);
    // Clears the running flag, waits for the thread, forgets the target; a new generation.
    void Stop();

    BOOL IsRunning() const { return m_thread != nullptr; }
    LONG GetGeneration() const { return m_generation.load(); }
    // A new show of an item: messages of every earlier load are stale from now on.
    LONG NextGeneration() { return ++m_generation; }
    int GetResult() const { return m_result; }
    const CString& GetPath() const { return m_path; }

    void LockBitmap() { EnterCriticalSection(&m_bitmapLock); }
    void UnlockBitmap() { LeaveCriticalSection(&m_bitmapLock); }
    void LockJob() { EnterCriticalSection(&m_jobLock); }
    void UnlockJob() { LeaveCriticalSection(&m_jobLock); }

    BYTE m_failureReported = FALSE; // a failure of the current load has been reported

    // --- For tests: every thread start fails while set.
    static void SetThreadStartFailsForTesting(BOOL fail);

private:
    static DWORD ThreadMain(LPVOID param);
    static int ProgressCallback(KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD flags,
        LONG row, LONG lines, void* userData);
    void Run();

    std::atomic<LONG> m_generation { 1 };
    DWORD m_mode = 0;
    BOOL m_notify = FALSE;
    LONG m_lastRow = 0; // end of the rows last notified
    LONG m_previousRow = 0;
    std::atomic<BOOL> m_running { FALSE };
    HANDLE m_thread = nullptr;
    HWND m_window = nullptr;
    CString m_path;
    ImageFileDescriptor m_file; // the decided file, taken over from Start's caller, or empty
    int m_page = 0;
    int m_result = KIT_ERROR_USER_ABORT;
    LONG m_startGeneration = 0; // the generation the running thread posts
    KitBitmap* m_target = nullptr;
    ComPtr<CImageItem> m_item;
    CImageFileInfo m_info; // the item's description, copied at the start
    CRITICAL_SECTION m_bitmapLock;
    CRITICAL_SECTION m_jobLock;
};
