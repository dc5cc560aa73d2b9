// imagewindow/image_load_job.h
//
// CImageLoadJob: the one background load of an image view. A thread decodes the file while
// the view shows a canvas of the file's size (blank, or a large JPEG's picture decoded small
// and spread over it, both made on the thread); at the end, under the bitmap lock, the picture
// replaces the canvas and the thread posts WM_CORVA_END_OF_LOADING_IMAGE with the generation
// it was started with. Every start and every stop moves the generation on, so the end message
// of a stopped or superseded load is recognised as stale and ignored.
//
//   idle --Start--> running --thread ends--> finished --Stop--> idle
//                      |                                   ^
//                      +--Stop: the run is cut loose ------+
//
// Stop never waits for the thread: a click on the next photo is answered at once. Under the
// bitmap lock it takes the target away from the run and clears its running flag (the kit
// callback then answers -29); from then on the thread touches only what the run owns (its
// file, its item reference, its decoded pictures) and the lock, which the run shares, and
// it ends by itself. The job's destructor waits for the threads it cut loose, so none
// outlives the view.
//
// Locks: the job lock serialises Start, Stop and the view's end-of-load handling; the bitmap
// lock guards the target bitmap's pixels and record and which run may write into it.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/image_file_descriptor.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <memory>
#include <vector>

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
    // A bitmap record without pixels (the picture's size only) gets its canvas made on the
    // thread: with quick, a large JPEG's picture decoded small and spread over it (the whole
    // picture named in one WM_CORVA_UPDATE_IMAGE); else, when notify is set, a blank one;
    // otherwise it stays without pixels until the picture arrives.
    BOOL Start(HWND window, LPCTSTR path, KitBitmap* bitmap, CImageItem* item, int page, DWORD mode,
        BOOL notify, ImageFileDescriptor* file = nullptr, BOOL quick = FALSE);
    // Cuts the running load loose without waiting for its thread: the target is forgotten
    // (the thread no longer writes into it), the thread stops at its next chance; a new
    // generation.
    void Stop();

    BOOL IsRunning() const { return m_thread != nullptr; }
    LONG GetGeneration() const { return m_generation.load(); }
    // A new show of an item: messages of every earlier load are stale from now on.
    LONG NextGeneration() { return ++m_generation; }
    int GetResult() const { return m_result; }
    const CString& GetPath() const { return m_path; }

    void LockBitmap() { EnterCriticalSection(&m_bitmapLock->lock); }
    void UnlockBitmap() { LeaveCriticalSection(&m_bitmapLock->lock); }
    void LockJob() { EnterCriticalSection(&m_jobLock); }
    void UnlockJob() { LeaveCriticalSection(&m_jobLock); }

    BYTE m_failureReported = FALSE; // a failure of the current load has been reported

    // --- For tests: every thread start fails while set.
    static void SetThreadStartFailsForTesting(BOOL fail);
    // --- For tests: while set, each thread waits (at most 30 seconds) for the event to be
    // signalled after making its canvas and before decoding the picture.
    static void SetHoldBeforeDecodeForTesting(HANDLE event);

private:
    struct Run;
    // The bitmap lock, shared with the runs, which may end after the job.
    struct Gate {
        Gate() { InitializeCriticalSection(&lock); }
        ~Gate() { DeleteCriticalSection(&lock); }
        Gate(const Gate&) = delete;
        Gate& operator=(const Gate&) = delete;
        CRITICAL_SECTION lock;
    };
    static DWORD ThreadMain(LPVOID param);
    static int ProgressCallback(KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD flags,
        LONG row, LONG lines, void* userData);
    static void Execute(Run& run);
    void ReapFinishedThreads(BOOL wait);

    std::atomic<LONG> m_generation { 1 };
    HANDLE m_thread = nullptr;
    std::shared_ptr<Run> m_run; // the current run, shared with its thread
    std::vector<HANDLE> m_cutLoose; // threads of stopped runs that may still be ending
    CString m_path;
    int m_result = KIT_ERROR_USER_ABORT; // written by the current run under the bitmap lock
    std::shared_ptr<Gate> m_bitmapLock;
    CRITICAL_SECTION m_jobLock;
};
