// platform/afx/internal/thread_state.h
//
// What the framework keeps per thread: the thread object running here, the window objects of
// this thread's windows (permanent and temporary), the window waiting to be attached by the
// creation hook, and the message being handled (for CWnd::Default). Internal to platform/afx.
#pragma once

#include "platform/afx/wnd.h"

#include <unordered_map>

class CWinThread;

struct AFX_THREAD_STATE {
    // A thread that ends without an idle turn (a worker that only asked for a window object of
    // another thread's window) gives its temporary objects back here.
    ~AFX_THREAD_STATE();

    CWinThread* m_pCurrentWinThread = nullptr;
    std::unordered_map<HWND, CWnd*> m_permanentMap;
    std::unordered_map<HWND, CWnd*> m_temporaryMap;
    CWnd* m_pWndInit = nullptr; // attached by the hook to the next window created
    HHOOK m_hHookOldCbtFilter = nullptr;
    MSG m_lastSentMsg {}; // the message being handled
};

AFX_THREAD_STATE* AfxGetThreadState();
