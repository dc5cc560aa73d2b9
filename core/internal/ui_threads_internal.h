// core/internal/ui_threads_internal.h
//
// What the files of the user-interface threads share among themselves and nobody else: the
// process-wide lists with their locks, the path comparison they use, the magnifier's window
// and thread, and the suspended start of a thread. core/frame/ui_threads.h is their public face.
#pragma once

#include "core/frame/ui_threads.h"
#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ui_threads_internal {

// ---- process-wide lists and pointers ------------------------------------------------------------

struct Lists {
    Lists()
    {
        InitializeCriticalSection(&openLock);
        InitializeCriticalSection(&openingLock);
        InitializeCriticalSection(&albumManLock);
        InitializeCriticalSection(&parkLock);
    }
    CRITICAL_SECTION openLock; // the open-window list
    std::vector<std::unique_ptr<OpenDocumentEntry>> open;
    CRITICAL_SECTION openingLock; // the opening list
    CStringArray opening;
    CRITICAL_SECTION albumManLock;
    CFrameWnd* albumManFrame = nullptr;
    CRITICAL_SECTION parkLock;
    CFrameWnd* parkFrame = nullptr;
};

// Made on first use and never freed: threads may still use it while the process ends.
Lists& SharedLists();

// Paths are compared as the file system compares them: with their case.
BOOL SamePath(LPCTSTR a, LPCTSTR b);

// The one magnifier window, or null.
std::atomic<HWND>& MagnifierWindow();

// Starts a thread of the class suspended, lets fill set its fields, and resumes it.
template <class T, class Fill> void StartThread(CRuntimeClass* threadClass, Fill fill)
{
    CWinThread* thread = AfxBeginThread(threadClass, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return;
    fill(static_cast<T*>(thread));
    thread->ResumeThread();
}

} // namespace ui_threads_internal

// The magnifier: at most one at a time, its window noted in MagnifierWindow().
class CMagnifierThread : public CBaseThread {
    DECLARE_DYNCREATE(CMagnifierThread)
public:
    BOOL InitInstance() override;
};
