// core/frame/window_reuse.cpp
//
// The starters of the document windows: each first looks for a window that already shows the
// document (the open-window list, the single frames, the magnifier) and brings it forward or
// hands it the new request; only when there is none does it start a thread of the kind.
#include "core/frame/ui_threads.h"

#include "core/file_functions.h"
#include "core/internal/ui_threads_internal.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/registered_messages.h"

using ui_threads_internal::MagnifierWindow;
using ui_threads_internal::SharedLists;
using ui_threads_internal::StartThread;

// ---- starters -----------------------------------------------------------------------------------

void CImageThread::Start(LPCTSTR path, LPCTSTR argument, DWORD flags, BOOL reuse)
{
    const BOOL single = g_Single && !(flags & kImageFlagSeveral);
    HWND open = ActivateOpenDocument(kOpenKindImage, single ? nullptr : path);
    if (!open) {
        StartThread<CImageThread>(RUNTIME_CLASS(CImageThread), [&](CImageThread* t) {
            t->m_path = path;
            t->m_argument = argument;
            t->m_imageFlags = flags;
        });
    } else if (single || reuse) {
        // The receiver frees the pair; when it cannot be handed over, it is freed here.
        auto* pair = new CString[2] { CString(path), single ? CString(argument) : CString() };
        if (!SendNotifyMessage(
                open, WM_CORVA_OPENIMAGE, single ? 0 : 1, reinterpret_cast<LPARAM>(pair)))
            delete[] pair;
        else if (single && (flags & kImageFlagEdit))
            SendNotifyMessage(open, WM_CORVA_EDITIMAGE, 0, 0);
    }
    UnlockOpenDocuments();
}

void StartMosaicWindow(LPCTSTR folder, LPCTSTR argument)
{
    if (!ActivateOpenDocument(kOpenKindMosaic, folder)) {
        StartThread<CMosaicThread>(RUNTIME_CLASS(CMosaicThread), [&](CMosaicThread* t) {
            t->m_path = folder;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartAlbumWindow(LPCTSTR path, LPCTSTR argument)
{
    if (!path || !IsExistingFile(path))
        return;
    if (!ActivateOpenDocument(kOpenKindMosaic, path)) {
        StartThread<CAlbumThread>(RUNTIME_CLASS(CAlbumThread), [&](CAlbumThread* t) {
            t->m_path = path;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartExplorerWindow(LPCTSTR folder, LPCTSTR argument)
{
    StartThread<CExplorerThread>(RUNTIME_CLASS(CExplorerThread), [&](CExplorerThread* t) {
        t->m_path = folder;
        t->m_argument = argument;
    });
}

void StartAlbumManager()
{
    EnterCriticalSection(&SharedLists().albumManLock);
    CFrameWnd* frame = SharedLists().albumManFrame;
    if (frame) {
        if (IsIconic(frame->m_hWnd))
            ShowWindow(frame->m_hWnd, SW_RESTORE);
        SetForegroundWindow(frame->m_hWnd);
    }
    LeaveCriticalSection(&SharedLists().albumManLock);
    if (!frame)
        StartThread<CAlbumManThread>(RUNTIME_CLASS(CAlbumManThread), [](CAlbumManThread*) {});
}

void StartSearchWindow(LPCTSTR text, LPCTSTR argument)
{
    StartThread<CSearchThread>(RUNTIME_CLASS(CSearchThread), [&](CSearchThread* t) {
        t->m_path = text;
        t->m_argument = argument;
    });
}

void StartDataWindow(LPCTSTR path, LPCTSTR argument)
{
    if (!ActivateOpenDocument(kOpenKindData, path)) {
        StartThread<CDataThread>(RUNTIME_CLASS(CDataThread), [&](CDataThread* t) {
            t->m_path = path;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartWallpaperChanger(LPCTSTR path, LPCTSTR argument)
{
    // One changer window at a time, whatever profile it shows: it holds the user's engine. An
    // empty path names the current profile, which the window's own start looks up.
    const CString document = path ? path : "";
    if (!ActivateOpenDocument(kOpenKindChanger, nullptr)) {
        StartThread<CWPCThread>(RUNTIME_CLASS(CWPCThread), [&](CWPCThread* t) {
            t->m_path = document;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartParkingWindow()
{
    EnterCriticalSection(&SharedLists().parkLock);
    CFrameWnd* frame = SharedLists().parkFrame;
    if (frame) {
        FLASHWINFO fi { sizeof(FLASHWINFO), frame->m_hWnd,
            FLASHW_CAPTION | FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0 };
        FlashWindowEx(&fi);
        ::SetTimer(frame->m_hWnd, 1, 400, nullptr);
    }
    LeaveCriticalSection(&SharedLists().parkLock);
    if (!frame)
        StartThread<CParkThread>(RUNTIME_CLASS(CParkThread), [](CParkThread*) {});
}

// ---- the magnifier ----------------------------------------------------------------------------

void ShowMagnifierWindow(CWnd* parent)
{
    (void)parent;
    HWND open = MagnifierWindow().load();
    if (open) {
        SetForegroundWindow(open);
        return;
    }
    StartThread<CMagnifierThread>(RUNTIME_CLASS(CMagnifierThread), [](CMagnifierThread*) {});
}

void CloseMagnifierWindow()
{
    HWND open = MagnifierWindow().exchange(nullptr);
    if (open)
        PostMessage(open, WM_CLOSE, 0, 0);
}
