// tests/platform/afx/framework_windows_test.cpp
//
// The framework's window classes over the window layer: command routing through view,
// document, template, frame and application; command updates that stop a command; the order of
// calls when a template opens and a frame closes; default processing and subclassing; and the
// life of user-interface threads.
#include "platform/afx/controls.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the order of framework calls by having handlers and lifecycle overrides append short
// entries to one shared log, which a test clears just before the step it measures and then
// compares. Commands are sent to the frame, and the log names the object that answered.
// MakeTemplate supplies the template that creates document, frame and view, and FrameOf finds the
// window to send to. The thread test has its own static log and events, because its entries come
// from another thread.
std::vector<std::string> g_log;

class CTestApp : public CWinApp {
public:
    void OnFive() { g_log.push_back("app 5"); }
    void OnFour() { g_log.push_back("app 4"); }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(4, OnFour)
ON_COMMAND(5, OnFive)
END_MESSAGE_MAP()
CTestApp theTestApp;

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    ~CTestDoc() override { g_log.push_back("doc deleted"); }
    BOOL OnNewDocument() override
    {
        g_log.push_back("new document");
        return CDocument::OnNewDocument();
    }
    // Reads nothing and skips the base call, so the paths need not exist. The path and title a
    // test finds on the document are therefore set outside this method, and only "/fails" makes
    // the open fail.
    BOOL OnOpenDocument(LPCTSTR path) override
    {
        g_log.push_back(std::string("open document ") + path);
        return CString(path) != "/fails";
    }
    void OnCloseDocument() override
    {
        g_log.push_back("close document");
        CDocument::OnCloseDocument();
    }
    void OnTwo() { g_log.push_back("doc 2"); }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(2, OnTwo)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        g_log.push_back("view create");
        return CView::OnCreate(lpcs);
    }
    void OnInitialUpdate() override
    {
        g_log.push_back("initial update");
        CView::OnInitialUpdate();
    }
    // Logs before the base call, because the base deletes the view and nothing of it may be used
    // afterwards.
    void PostNcDestroy() override
    {
        g_log.push_back("view gone");
        CView::PostNcDestroy();
    }
    void OnOne() { g_log.push_back("view 1"); }
    // Answers for id 7 although the view has no command handler for it: the only one is
    // CTestFrame::OnSeven, which this update keeps from running.
    void OnUpdateSeven(CCmdUI* ui) { ui->Enable(FALSE); }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_WM_CREATE()
ON_COMMAND(1, OnOne)
ON_UPDATE_COMMAND_UI(7, OnUpdateSeven)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CTestFrame)
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        g_log.push_back("frame create");
        return CFrameWnd::OnCreate(lpcs);
    }
    void PostNcDestroy() override
    {
        g_log.push_back("frame gone");
        CFrameWnd::PostNcDestroy();
    }
    void OnTwo() { g_log.push_back("frame 2"); }
    void OnFour() { g_log.push_back("frame 4"); }
    void OnSeven() { g_log.push_back("frame 7"); }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(2, OnTwo)
ON_COMMAND(4, OnFour)
ON_COMMAND(7, OnSeven)
END_MESSAGE_MAP()

class CTestTemplate : public CSingleDocTemplate {
public:
    using CSingleDocTemplate::CSingleDocTemplate;
    void OnThree() { g_log.push_back("template 3"); }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestTemplate, CSingleDocTemplate)
ON_COMMAND(3, OnThree)
END_MESSAGE_MAP()

CTestTemplate* MakeTemplate()
{
    // The template is not added to the application, so each test deletes the one it gets, after
    // the frame is destroyed.
    return new CTestTemplate(
        1, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView));
}

// Goes from the document to its first view and on to that view's parent frame, so it needs an open
// document with a view attached.
HWND FrameOf(CDocument* doc)
{
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    return view->GetParentFrame()->m_hWnd;
}

} // namespace

TEST(FrameworkWindows, OpeningAndClosingOrder)
{
    theTestApp.AfxWinInit("test");
    CTestTemplate* tmpl = MakeTemplate();
    g_log.clear();
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // The frame makes the view while it is itself being created, and the document is filled before
    // the initial update, so OnInitialUpdate can rely on its contents.
    EXPECT_EQ(g_log,
        (std::vector<std::string> {
            "frame create", "view create", "new document", "initial update" }));
    HWND frame = FrameOf(doc);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(theTestApp.m_pMainWnd->m_hWnd, frame);

    g_log.clear();
    SendMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(g_log,
        (std::vector<std::string> { "close document", "view gone", "frame gone", "doc deleted" }));
    EXPECT_EQ(theTestApp.m_pMainWnd, nullptr);

    g_log.clear();
    doc = tmpl->OpenDocumentFile("/some/file.x");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(g_log,
        (std::vector<std::string> {
            "frame create", "view create", "open document /some/file.x", "initial update" }));
    EXPECT_EQ(doc->GetPathName(), CString("/some/file.x"));
    EXPECT_EQ(doc->GetTitle(), CString("file.x"));
    // The frame must go before the next open, or the single-document template would reuse this
    // document instead of building a new one.
    DestroyWindow(FrameOf(doc));

    g_log.clear();
    // CTestDoc refuses this path only after the frame and view exist, so they must be taken down
    // again. The searches below check that this happened, not in which order.
    EXPECT_EQ(tmpl->OpenDocumentFile("/fails"), nullptr);
    // The failed document went with its frame.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "doc deleted"), g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "frame gone"), g_log.end());
    EXPECT_EQ(tmpl->m_pOnlyDoc, nullptr);
    delete tmpl;
}

TEST(FrameworkWindows, CommandRoutingTable)
{
    theTestApp.AfxWinInit("test");
    CTestTemplate* tmpl = MakeTemplate();
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    HWND frame = FrameOf(doc);
    struct Case {
        UINT id;
        const char* handler; // null: nobody
    };
    // Ids 2 and 4 have two handlers each and so prove the order; 1, 3 and 5 have one and prove how
    // far a command travels; 6 has none.
    const Case cases[] = {
        { 1, "view 1" }, // the active view first
        { 2, "doc 2" }, // the document before the frame
        { 3, "template 3" }, // after the document, its template
        { 4, "frame 4" }, // the frame before the application
        { 5, "app 5" }, { 6, nullptr },
        { 7, nullptr }, // the view's update disables it: the frame's handler does not run
    };
    for (const Case& c : cases) {
        g_log.clear();
        SendMessage(frame, WM_COMMAND, c.id, 0);
        // Comparing the whole log also proves that nobody else ran: for id 2 it must be exactly
        // "doc 2", without "frame 2".
        EXPECT_EQ(
            g_log, c.handler ? std::vector<std::string> { c.handler } : std::vector<std::string> {})
            << c.id;
    }
    // The same through CCmdUI: an update answered or not.
    CCmdUI ui;
    // TRUE from DoUpdate means that some handler answered, not that the command is enabled: for 7
    // the view answers by disabling it.
    ui.m_nID = 7;
    EXPECT_TRUE(ui.DoUpdate(CWnd::FromHandlePermanent(frame), TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    CCmdUI none;
    none.m_nID = 6;
    EXPECT_FALSE(none.DoUpdate(CWnd::FromHandlePermanent(frame), TRUE));
    EXPECT_FALSE(none.m_bEnabled);
    DestroyWindow(frame);
    delete tmpl;
}

// A command chosen from a pop-up menu reaches the frame as WM_COMMAND and takes the same
// road as any command: view, document, template, frame, application.
TEST(FrameworkWindows, PopupMenuCommandsFollowTheRoutingOrder)
{
    theTestApp.AfxWinInit("test");
    CTestTemplate* tmpl = MakeTemplate();
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    HWND frame = FrameOf(doc);
    CWnd* frameWnd = CWnd::FromHandlePermanent(frame);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (UINT id : { 1u, 2u, 3u, 4u, 5u })
        menu.AppendMenu(MF_STRING, id, "item");
    const std::vector<std::string> expected
        = { "view 1", "doc 2", "template 3", "frame 4", "app 5" };
    for (UINT id = 1; id <= 5; ++id) {
        g_log.clear();
        // The responder plays the user and must be queued first, since TrackPopupMenu does not
        // return until a choice is made.
        glimmora::automation::PushMenuResponder([id](HMENU) { return id; });
        EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, frameWnd));
        MSG msg;
        // The choice is posted, not sent, so the handler runs only when the queue is emptied here.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        EXPECT_EQ(g_log, std::vector<std::string> { expected[id - 1] }) << id;
    }
    // With TPM_RETURNCMD the choice comes back and nothing runs.
    g_log.clear();
    glimmora::automation::PushMenuResponder([](HMENU) { return 4u; });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, frameWnd), 4);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_TRUE(g_log.empty());
    DestroyWindow(frame);
    delete tmpl;
}

namespace {

std::vector<UINT> g_oldProcMessages;
// Records only WM_USER and above, so that the system messages of closing and destruction do not
// disturb the comparison.
LRESULT OldProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg >= WM_USER)
        g_oldProcMessages.push_back(msg);
    return DefWindowProc(h, msg, w, l);
}

class CSubclassed : public CWnd {
public:
    // DefWindowProc gives 0 for WM_USER, so 42 shows that the message map answered.
    LRESULT OnUser(WPARAM, LPARAM) { return 42; }
    void OnClose()
    {
        g_log.push_back("close");
        CWnd::OnClose(); // the default processing destroys the window
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSubclassed, CWnd)
ON_MESSAGE(WM_USER, OnUser)
ON_WM_CLOSE()
END_MESSAGE_MAP()

} // namespace

TEST(FrameworkWindows, SubclassingAndDefaultProcessing)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = &OldProc;
    wc.lpszClassName = "OldProcClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND h = CreateWindowEx(
        0, "OldProcClass", "raw", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);

    // May live on the stack, because CWnd's PostNcDestroy, unlike that of a frame or view, does
    // not delete the object.
    CSubclassed wnd;
    ASSERT_TRUE(wnd.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &wnd);
    g_oldProcMessages.clear();
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 42);
    SendMessage(h, WM_USER + 1, 0, 0); // no row: the replaced procedure gets it
    EXPECT_EQ(g_oldProcMessages, std::vector<UINT> { WM_USER + 1 });

    // Puts OldProc back and drops the window from the handle map, so the WM_USER that gave 42
    // before now reaches OldProc.
    wnd.UnsubclassWindow();
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    g_oldProcMessages.clear();
    SendMessage(h, WM_USER, 0, 0);
    EXPECT_EQ(g_oldProcMessages, std::vector<UINT> { WM_USER });

    ASSERT_TRUE(wnd.SubclassWindow(h));
    g_log.clear();
    // OnClose logs and passes the message on; it reaches OldProc and then DefWindowProc, which
    // destroys the window.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_log, std::vector<std::string> { "close" });
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(wnd.m_hWnd, nullptr); // detached at WM_NCDESTROY
    UnregisterClass("OldProcClass", nullptr);
}

namespace {

// Keeps its results in static members because the thread object deletes itself when the thread
// ends. The test reads the final ones only after s_gone is signalled.
class CLifeThread : public CWinThread {
    DECLARE_DYNCREATE(CLifeThread)
public:
    static inline BOOL s_initResult = TRUE;
    static inline HANDLE s_gone = nullptr;
    static inline HANDLE s_running = nullptr;
    static inline std::vector<std::string> s_log;
    static inline UINT s_threadMessage = 0;

    BOOL InitInstance() override
    {
        s_log.push_back("init");
        if (!s_initResult)
            return FALSE;
        auto* frame = new CFrameWnd;
        frame->Create(nullptr, "life");
        m_pMainWnd = frame;
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        if (count == 0 && s_running)
            SetEvent(s_running); // the loop is up and has nothing to do
        return CWinThread::OnIdle(count);
    }
    // The base result is the exit code carried by WM_QUIT, 3 in the test, or 0 when the loop never
    // ran. The 7 returned here does not appear in the log.
    int ExitInstance() override
    {
        if (m_pMainWnd)
            m_pMainWnd->DestroyWindow(); // a window outliving its thread would be lost
        s_log.push_back("exit " + std::to_string(CWinThread::ExitInstance()));
        return 7;
    }
    void OnPing(WPARAM w, LPARAM) { s_threadMessage = static_cast<UINT>(w); }
    ~CLifeThread() override
    {
        // The entry must come before the event, because the test compares the log as soon as its
        // wait ends.
        s_log.push_back("deleted");
        SetEvent(s_gone);
    }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLifeThread, CWinThread)
BEGIN_MESSAGE_MAP(CLifeThread, CWinThread)
ON_THREAD_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

} // namespace

TEST(FrameworkWindows, UserInterfaceThreadLife)
{
    // Auto-reset events: a successful wait clears the signal, so s_gone serves both threads in
    // turn.
    CLifeThread::s_gone = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    CLifeThread::s_running = CreateEvent(nullptr, FALSE, FALSE, nullptr);

    // Created suspended: nothing runs until it is resumed.
    CLifeThread::s_log.clear();
    CWinThread* t
        = AfxBeginThread(RUNTIME_CLASS(CLifeThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CLifeThread::s_log.empty());
    // Copied while the thread is still suspended; once it has run to its end, t points to a
    // deleted object.
    const DWORD id = t->m_nThreadID;
    t->ResumeThread();
    // Posting to a thread fails until it has a message queue; an idle loop proves that it has one.
    ASSERT_EQ(WaitForSingleObject(CLifeThread::s_running, 10000), WAIT_OBJECT_0);
    PostThreadMessage(id, WM_APP + 1, 77, 0);
    PostThreadMessage(id, WM_QUIT, 3, 0);
    ASSERT_EQ(WaitForSingleObject(CLifeThread::s_gone, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(CLifeThread::s_threadMessage, 77u);
    EXPECT_EQ(CLifeThread::s_log, (std::vector<std::string> { "init", "exit 3", "deleted" }));

    // A failed start runs ExitInstance at once and never the loop.
    CLifeThread::s_log.clear();
    CLifeThread::s_initResult = FALSE;
    // The pointer is not null even though InitInstance fails, because that happens on the new
    // thread. It is not kept, as the object may already be deleted.
    ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(CLifeThread)), nullptr);
    ASSERT_EQ(WaitForSingleObject(CLifeThread::s_gone, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(CLifeThread::s_log, (std::vector<std::string> { "init", "exit 0", "deleted" }));
    CLifeThread::s_initResult = TRUE;
    CloseHandle(CLifeThread::s_gone);
    CloseHandle(CLifeThread::s_running);
}
