// platform/afx/win_thread.h
//
// CWinThread: a thread with a message loop (a user-interface thread) or a plain worker, and
// CWinApp, the one application object, which is the user-interface thread of the thread that
// runs it. A user-interface thread runs InitInstance; when that fails it runs ExitInstance at
// once, else Run (the message loop with idle processing) until WM_QUIT, whose Run ends with
// ExitInstance. The thread object then deletes itself (m_bAutoDelete).
//
//   created (suspended) --ResumeThread--> InitInstance --FALSE--> ExitInstance --> Delete
//                                              | TRUE
//                                              v
//                                     Run: pump / OnIdle ... WM_QUIT --> ExitInstance --> Delete
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/wnd.h"
#include "platform/win32/kernel/kernel.h"

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override; // closes the thread handle

    // Starts the thread (dwCreateFlags CREATE_SUSPENDED: it waits for ResumeThread).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
        LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    // lCount counts the idle calls since the last message; TRUE asks for more idle time.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Deletes the object when m_bAutoDelete.
    virtual void Delete();
    virtual CWnd* GetMainWnd();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur {};
    // A worker's function and parameter (AfxBeginThread with a function).
    UINT (*m_pfnThreadProc)(LPVOID) = nullptr;
    LPVOID m_pThreadParams = nullptr;

    // The thread routine of every thread this class starts.
    static DWORD ThreadEntry(LPVOID pParam);
};

// The thread object of the calling thread (the application on its own thread), or null.
CWinThread* AfxGetThread();
// Makes pThread the calling thread's object (the application does it on the host's thread).
void AfxSetThread(CWinThread* pThread);
// Creates a user-interface thread of the class (dwCreateFlags CREATE_SUSPENDED: not yet
// resumed); null when the object or the thread cannot be made.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
    UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// A worker thread running pfnThreadProc(pParam).
CWinThread* AfxBeginThread(UINT (*pfnThreadProc)(LPVOID), LPVOID pParam,
    int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0, DWORD dwCreateFlags = 0,
    LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread's loop with nExitCode (posts WM_QUIT).
void AfxPostQuitMessage(int nExitCode);

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // The framework's own start on the calling thread: makes this object the thread's.
    BOOL AfxWinInit(LPCTSTR lpCmdLine);

    // Replaces the help-file path (the previous string is freed).
    void SetHelpFilePath(LPCTSTR lpszPath);
    // Shows the application's help: nCmd HELP_CONTEXT the topic dwData, HELP_FINDER the
    // contents, HELP_CONTEXTPOPUP the pop-up text of context id dwData. The framework has no
    // help of its own; an application that has some says so here.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr; // owned
    CString m_strCmdLine; // what the host passed
    LPTSTR m_lpCmdLine = nullptr; // points into m_strCmdLine
    HINSTANCE m_hInstance = nullptr;
};

// The one application object of the process.
CWinApp* AfxGetApp();
