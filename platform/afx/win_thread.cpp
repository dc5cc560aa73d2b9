// platform/afx/win_thread.cpp
//
// CWinThread and CWinApp: starting threads, the message loop with idle processing, and the
// end of a thread.
#include "platform/afx/win_thread.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/internal/thread_state.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <vector>

// Runs threads as objects: a CWinThread made by AfxBeginThread is started suspended, given its
// priority and then resumed, and ThreadEntry takes it through either a plain worker function or
// InitInstance, Run and ExitInstance. Run alternates idle work with PumpMessage, which offers a
// message to the target window and its parents before dispatching it. The object of the running
// thread is kept in per-thread state, so AfxGetThread answers for the calling thread, while the
// application object is kept in a process-wide pointer. AfxWinInit ties an application object to
// the thread that calls it.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_pApp = nullptr; // the one application object
}

CWinThread* AfxGetThread()
{
    return AfxGetThreadState()->m_pCurrentWinThread;
}

void AfxSetThread(CWinThread* pThread)
{
    AfxGetThreadState()->m_pCurrentWinThread = pThread;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

void AfxPostQuitMessage(int nExitCode)
{
    PostQuitMessage(nExitCode);
}

CWinThread::CWinThread() = default;

CWinThread::~CWinThread()
{
    // The handle stays null when no thread was started for the object, and then there is nothing
    // to close.
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES attrs)
{
    DWORD id = 0;
    // Of the caller's flags only CREATE_SUSPENDED gets through. A thread started with it cannot
    // enter ThreadEntry before ResumeThread, so the handle and the id are stored before the object
    // is used there.
    m_hThread = ::CreateThread(
        attrs, nStackSize, &CWinThread::ThreadEntry, this, dwCreateFlags & CREATE_SUSPENDED, &id);
    if (!m_hThread)
        return FALSE;
    m_nThreadID = id;
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

DWORD CWinThread::ThreadEntry(LPVOID pParam)
{
    CWinThread* pThread = static_cast<CWinThread*>(pParam);
    // Set before any of the object's own code runs, so that AfxGetThread works in the worker
    // function and in InitInstance.
    AfxSetThread(pThread);
    int nResult = 0;
    try {
        // A worker function replaces the whole InitInstance, Run and ExitInstance sequence.
        // ExitInstance is called here only when InitInstance fails, because Run calls it itself.
        if (pThread->m_pfnThreadProc)
            nResult = static_cast<int>(pThread->m_pfnThreadProc(pThread->m_pThreadParams));
        else if (!pThread->InitInstance())
            nResult = pThread->ExitInstance();
        else
            nResult = pThread->Run();
    } catch (CException* e) {
        // The handler owns the exception object and must release it. The -1 becomes the thread's
        // exit code 0xFFFFFFFF.
        e->Delete();
        nResult = -1;
    } catch (...) {
        nResult = -1;
    }
    CWnd::DeleteTempMap();
    AfxSetThread(nullptr);
    // Comes last because it may free pThread; after it only the local nResult is used.
    pThread->Delete();
    return static_cast<DWORD>(nResult);
}

BOOL CWinThread::InitInstance()
{
    return FALSE; // a user-interface thread overrides it
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Painting and timers recur by themselves; idle work after each would never stop.
    return pMsg->message != WM_PAINT && pMsg->message != WM_TIMER;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd) {
        // A thread message: this object's own table.
        LRESULT ignored;
        return DispatchMessageRow(pMsg->message, pMsg->wParam, pMsg->lParam, &ignored);
    }
    // Asking the parents too lets a form or frame see keys meant for its controls. Windows without
    // a permanent object on this thread are passed over, and the first TRUE keeps the message from
    // being dispatched.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (p && p->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    const BOOL got = ::GetMessage(&m_msgCur, nullptr, 0, 0);
    if (got <= 0)
        return FALSE; // WM_QUIT (or no queue)
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // The first idle call after a message (count 0) sends the command updates and asks for more;
    // the second (count 1) drops the temporary objects and answers FALSE, which lets Run block in
    // GetMessage.
    if (lCount <= 0) {
        // Command updates of the main window's bars and panes.
        if (m_pMainWnd && m_pMainWnd->m_hWnd && ::IsWindowVisible(m_pMainWnd->m_hWnd)) {
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE); // a frame's floating bars
        }
        // The thread's other windows on the screen that the framework holds hear it too (a
        // full-screen presentation over the main window updates its buttons, another frame
        // its floating bars); their own children are theirs to update.
        std::vector<HWND> others;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND hwnd, LPARAM list) -> BOOL {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&others));
        // The handles are collected first and messaged afterwards, so a handler that creates or
        // destroys windows does not disturb the enumeration.
        for (HWND hwnd : others) {
            if ((m_pMainWnd && hwnd == m_pMainWnd->m_hWnd) || !::IsWindowVisible(hwnd))
                continue;
            if (CWnd* other = CWnd::FromHandlePermanent(hwnd))
                other->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        }
        return TRUE;
    }
    CWnd::DeleteTempMap();
    return FALSE;
}

int CWinThread::Run()
{
    // Starting as TRUE gives an empty queue its idle pass before the first message arrives.
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG peek;
    for (;;) {
        while (bIdle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            // A paint or timer message leaves bIdle as it was, so a running timer does not repeat
            // the command updates at each tick.
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

int CWinThread::ExitInstance()
{
    // After WM_QUIT this is the code given to PostQuitMessage. With no message pumped yet, the
    // zero-initialised m_msgCur gives 0.
    return static_cast<int>(m_msgCur.wParam);
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

namespace {

// Both AfxBeginThread forms: the thread starts suspended so that its priority is set before
// it runs, and is resumed unless the caller asked for it suspended.
CWinThread* StartThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
    LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        // ThreadEntry will not run, so the deletion it would have done happens here.
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    // Once resumed, a thread with m_bAutoDelete set can finish and delete its object at any time.
    // A caller that keeps the pointer asks for CREATE_SUSPENDED and clears m_bAutoDelete before
    // resuming.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

} // namespace

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize,
    DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThreadClass)
        return nullptr;
    CObject* object = pThreadClass->CreateObject();
    // A null object and one of another kind both come out null here, and the delete below accepts
    // either.
    CWinThread* pThread = dynamic_cast<CWinThread*>(object);
    if (!pThread) {
        delete object;
        return nullptr;
    }
    return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(UINT (*pfnThreadProc)(LPVOID), LPVOID pParam, int nPriority,
    UINT nStackSize, DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    CWinThread* pThread = new CWinThread;
    pThread->m_pfnThreadProc = pfnThreadProc;
    pThread->m_pThreadParams = pParam;
    return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

// ---- CWinApp ----------------------------------------------------------------------------------

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(lpszAppName)
{
    g_pApp = this;
    m_bAutoDelete = FALSE; // a static object
}

CWinApp::~CWinApp()
{
    // The path was made by strdup, so it goes back through free.
    free(const_cast<char*>(m_pszHelpFilePath));
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::WinHelp(DWORD_PTR, UINT) { }

void CWinApp::SetHelpFilePath(LPCTSTR lpszPath)
{
    free(const_cast<char*>(m_pszHelpFilePath));
    m_pszHelpFilePath = lpszPath ? strdup(lpszPath) : nullptr;
}

BOOL CWinApp::AfxWinInit(LPCTSTR lpCmdLine)
{
    AfxSetThread(this);
    m_nThreadID = GetCurrentThreadId();
    m_strCmdLine = lpCmdLine;
    m_lpCmdLine = const_cast<LPTSTR>(m_strCmdLine.GetString());
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    return CWinThread::Run();
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}
