// core/frame/open_documents.cpp
//
// The lists that keep the user-interface threads from showing one document twice: the
// open-window list (every document window by kind and path, with its frame), the opening list
// (the paths whose windows are being made) and the single frames (album manager, parking).
// Each has its own critical section; see core/frame/ui_threads.h for who holds which when.
#include "core/frame/ui_threads.h"

#include "core/internal/ui_threads_internal.h"

namespace ui_threads_internal {

Lists& SharedLists()
{
    static Lists* lists = new Lists; // threads may still use it while the process ends
    return *lists;
}

BOOL SamePath(LPCTSTR a, LPCTSTR b)
{
    return CString(a) == CString(b);
}

std::atomic<HWND>& MagnifierWindow()
{
    static std::atomic<HWND> window { nullptr };
    return window;
}

} // namespace ui_threads_internal

using ui_threads_internal::MagnifierWindow;
using ui_threads_internal::SamePath;
using ui_threads_internal::SharedLists;

// ---- the open-window list -----------------------------------------------------------------------

void AddOpenDocument(DWORD kind, LPCTSTR path, HWND frame)
{
    auto entry = std::make_unique<OpenDocumentEntry>(OpenDocumentEntry { kind, path, frame });
    EnterCriticalSection(&SharedLists().openLock);
    SharedLists().open.push_back(std::move(entry));
    LeaveCriticalSection(&SharedLists().openLock);
}

void RemoveOpenDocument(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&SharedLists().openLock);
    auto& open = SharedLists().open;
    for (auto it = open.begin(); it != open.end(); ++it) {
        if ((*it)->kind == kind && SamePath((*it)->path, path)) {
            open.erase(it);
            break;
        }
    }
    LeaveCriticalSection(&SharedLists().openLock);
}

HWND ActivateOpenDocument(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&SharedLists().openLock);
    for (const auto& e : SharedLists().open) {
        if (e->kind != kind || (path && !SamePath(e->path, path)))
            continue;
        // Asynchronous: the window's thread may itself be waiting for this lock (closing its
        // document), and a synchronous send to it from here would never be answered.
        if (IsIconic(e->frame))
            ShowWindowAsync(e->frame, SW_RESTORE);
        SetForegroundWindow(e->frame);
        return e->frame;
    }
    return nullptr;
}

void UnlockOpenDocuments()
{
    LeaveCriticalSection(&SharedLists().openLock);
}

void CloseOpenDocuments(DWORD kind)
{
    std::vector<HWND> frames;
    EnterCriticalSection(&SharedLists().openLock);
    for (const auto& e : SharedLists().open) {
        if (e->kind == kind)
            frames.push_back(e->frame);
    }
    LeaveCriticalSection(&SharedLists().openLock);
    for (HWND h : frames)
        PostMessage(h, WM_CLOSE, 0, 0);
}

BOOL IsDocumentOpen(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&SharedLists().openLock);
    BOOL found = FALSE;
    for (const auto& e : SharedLists().open)
        found = found || (e->kind == kind && SamePath(e->path, path));
    LeaveCriticalSection(&SharedLists().openLock);
    return found;
}

// ---- the opening list ---------------------------------------------------------------------------

BOOL BeginOpening(LPCTSTR path)
{
    if (!path || !*path)
        return TRUE;
    EnterCriticalSection(&SharedLists().openingLock);
    BOOL added = TRUE;
    for (INT_PTR i = 0; i < SharedLists().opening.GetSize() && added; ++i)
        added = !SamePath(SharedLists().opening[i], path);
    if (added)
        SharedLists().opening.Add(path);
    LeaveCriticalSection(&SharedLists().openingLock);
    return added;
}

void EndOpening(LPCTSTR path)
{
    if (!path || !*path)
        return;
    EnterCriticalSection(&SharedLists().openingLock);
    for (INT_PTR i = 0; i < SharedLists().opening.GetSize(); ++i) {
        if (SamePath(SharedLists().opening[i], path)) {
            SharedLists().opening.RemoveAt(i);
            break;
        }
    }
    LeaveCriticalSection(&SharedLists().openingLock);
}

// ---- single frames ----------------------------------------------------------------------------

CFrameWnd* GetAlbumManagerFrame()
{
    EnterCriticalSection(&SharedLists().albumManLock);
    CFrameWnd* f = SharedLists().albumManFrame;
    LeaveCriticalSection(&SharedLists().albumManLock);
    return f;
}

CFrameWnd* GetParkingFrame()
{
    EnterCriticalSection(&SharedLists().parkLock);
    CFrameWnd* f = SharedLists().parkFrame;
    LeaveCriticalSection(&SharedLists().parkLock);
    return f;
}

void ForgetSingleFrame(CFrameWnd* frame)
{
    EnterCriticalSection(&SharedLists().albumManLock);
    if (SharedLists().albumManFrame == frame)
        SharedLists().albumManFrame = nullptr;
    LeaveCriticalSection(&SharedLists().albumManLock);
    EnterCriticalSection(&SharedLists().parkLock);
    if (SharedLists().parkFrame == frame)
        SharedLists().parkFrame = nullptr;
    LeaveCriticalSection(&SharedLists().parkLock);
    HWND h = frame->m_hWnd;
    MagnifierWindow().compare_exchange_strong(h, nullptr);
}
