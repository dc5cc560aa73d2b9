// platform/afx/frame_wnd.cpp
//
// CFrameWnd: creation with the first view, activation, command routing, layout, title and
// closing.
#include "platform/afx/frame_wnd.h"

#include "platform/afx/control_bars.h"

#include "platform/afx/document.h"
#include "platform/afx/win_thread.h"

// Runs a window that hosts a view, ties it to the view's document and shows prompts in a status
// bar. LoadFrame calls Create, and WM_CREATE, arriving inside that call, builds the view and lays
// it out; InitialUpdateFrame then picks the active view, has the views initialised and can show
// the window. From then on commands, the title and closing reach the document through
// m_pViewActive. Destruction drops that pointer, takes the floating windows down and ends with the
// object deleting itself, so a frame must be created with new.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = { CW_USEDEFAULT, CW_USEDEFAULT, 0, 0 };

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
END_MESSAGE_MAP()

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        AfxEndDeferRegisterClass();
        cs.lpszClass = afxWndFrameOrView;
    }
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
    const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
    CCreateContext* pContext)
{
    (void)lpszMenuName;
    m_strTitle = lpszWindowName;
    // Kept unmasked because OnUpdateFrameTitle later tests FWS_ADDTOTITLE, which is removed from
    // the style given to CreateEx.
    m_dwStyleAtCreate = dwStyle;
    // With rectDefault, right minus left would be 0 minus CW_USEDEFAULT, which overflows an int,
    // so the default is passed on as it is. A rectangle from 10 to 310 gives a width of 300.
    const BOOL useDefault = rect.left == CW_USEDEFAULT;
    const int cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    m_pCreateContext = pContext;
    const BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName,
        dwStyle & ~FWS_ADDTOTITLE & ~FWS_PREFIXTITLE, rect.left, rect.top, cx, cy,
        pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext);
    m_pCreateContext = nullptr;
    return ok;
}

CFrameWnd::~CFrameWnd()
{
    // LoadImage was called without LR_SHARED, so the frame owns the icons; WM_SETICON does not
    // pass ownership to the window.
    if (m_hIconBig)
        ::DestroyIcon(m_hIconBig);
    if (m_hIconSmall)
        ::DestroyIcon(m_hIconSmall);
}

BOOL CFrameWnd::LoadFrame(
    UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    m_nIDHelp = nIDResource;
    // The empty name becomes m_strTitle, so unless that is set later the title shows the
    // document's name without a suffix.
    if (!Create(nullptr, "", dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext))
        return FALSE;
    // The resource's icon, where the module has one, in the two sizes the desktop shows.
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    if (nIDResource) {
        m_hIconBig = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(nIDResource),
            IMAGE_ICON, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
        m_hIconSmall = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(nIDResource),
            IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
        if (m_hIconBig)
            SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconBig));
        if (m_hIconSmall)
            SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));
    }
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    // CreateView gives the view an empty rectangle and it gets its size here, so this must follow
    // OnCreateClient.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    (void)lpcs;
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    // The class is known only at run time, so the object may not be a window; it is then deleted
    // here, as no window destruction will do it. A null from CreateObject takes the same path, and
    // deleting null does nothing.
    CWnd* pView = dynamic_cast<CWnd*>(object);
    if (!pView) {
        delete object;
        return nullptr;
    }
    const RECT zero = { 0, 0, 0, 0 };
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, zero, this, nID, pContext))
        return nullptr; // the view deleted itself
    return pView;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // A view already active is kept. One found here is set without notification because
    // WM_INITIALUPDATE has not reached it yet; OnActivateView follows once the frame is shown.
    if (!m_pViewActive) {
        CWnd* first = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        // A splitter holds the first pane under the same id: the view is further down.
        while (first && !first->IsKindOf(RUNTIME_CLASS(CView)))
            first = first->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (first)
            SetActiveView(static_cast<CView*>(first), FALSE);
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (bMakeVisible) {
        ActivateFrame(-1);
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
        nCmdShow = ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::RecalcLayout(BOOL bNotify)
{
    (void)bNotify;
    // The bars take their edges first; the view (or splitter) fills what is left.
    AfxRepositionBars(this, 0, 0xFFFF, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int key = 0;
    switch (pCmdUI->m_nID) {
    case ID_INDICATOR_CAPS:
        key = VK_CAPITAL;
        break;
    case ID_INDICATOR_NUM:
        key = VK_NUMLOCK;
        break;
    case ID_INDICATOR_SCRL:
        key = VK_SCROLL;
        break;
    default:
        pCmdUI->ContinueRouting();
        return;
    }
    // The low bit of GetKeyState is the toggle state, while the high bit says the key is down. The
    // indicator is thus enabled as long as Caps Lock is on, not just while it is pressed.
    pCmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!bAddToTitle || !(m_dwStyleAtCreate & FWS_ADDTOTITLE))
        return;
    // A document without a title of its own leaves the text to whoever set it.
    CDocument* pDoc = GetActiveDocument();
    if (!pDoc || pDoc->GetTitle().IsEmpty())
        return;
    // A document "Report" with m_strTitle "Editor" gives "Report - Editor".
    SetWindowText(m_strTitle.IsEmpty() ? pDoc->GetTitle() : pDoc->GetTitle() + " - " + m_strTitle);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Stored before the notifications, so a handler that asks for the active document gets the new
    // one. The old view is told first.
    m_pViewActive = pViewNew;
    if (bNotify && old)
        old->OnActivateView(FALSE, pViewNew, old);
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // The first taker ends the search: active view, then this frame, then the application. A
    // command the view handles therefore hides the frame's handler for the same id.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose()
{
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && !pDoc->CanCloseFrame(this))
        return;
    if (pDoc && pDoc->m_bAutoDelete) {
        // The document's last frame: closing the document destroys the frame.
        BOOL other = FALSE;
        POSITION pos = pDoc->GetFirstViewPosition();
        while (pos) {
            // GetNextView advances pos, which ends the loop. With two frames on one document,
            // closing the first finds the other's view and destroys just that frame; closing the
            // second closes the document.
            CView* v = pDoc->GetNextView(pos);
            if (v && v->m_hWnd && v->GetParentFrame() != this)
                other = TRUE;
        }
        if (!other) {
            // The frame may be gone after this call, so no member may be used before the return.
            pDoc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // Child windows are destroyed after the parent's WM_DESTROY, so commands arriving in between
    // must not be routed to a view that is going away.
    m_pViewActive = nullptr;
    // The floating bars' windows go with the frame (they delete themselves).
    const std::vector<HWND> floating = std::move(m_floatFrames);
    m_floatFrames.clear();
    // The list was moved to a local, so a floating window that changes m_floatFrames while being
    // destroyed cannot upset this loop. IsWindow skips a handle that is already gone.
    for (HWND h : floating)
        if (::IsWindow(h))
            ::DestroyWindow(h);
    CWnd::OnDestroy();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimised window has no client area to divide; the WM_SIZE sent on restoring lays it out
    // again.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // The bars floating in windows of their own are not among the frame's descendants.
    const std::vector<HWND> floating = m_floatFrames;
    // Works on a copy because an update handler could change the list. A window that is gone or
    // has no permanent CWnd is skipped.
    for (HWND h : floating)
        if (CWnd* wnd = ::IsWindow(h) ? CWnd::FromHandlePermanent(h) : nullptr)
            wnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE, TRUE);
    return 0;
}

void CFrameWnd::PostNcDestroy()
{
    delete this;
}

// ---- what a command says of itself -----------------------------------------------------------

CString CFrameWnd::GetCommandString(UINT) const
{
    // GetMessageString takes the part of this text before the first newline as the prompt, and
    // GetToolTipString the part after it as the tooltip. The empty string returned here makes both
    // empty.
    return CString();
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    const CString full = GetCommandString(nID);
    const int bar = full.Find('\n');
    rMessage = bar < 0 ? full : full.Left(bar);
}

CString CFrameWnd::GetToolTipString(UINT nID) const
{
    const CString full = GetCommandString(nID);
    const int bar = full.Find('\n');
    return bar < 0 ? CString() : full.Mid(bar + 1);
}

// A text starts or replaces a prompt, and null ends it. If the pane says "12 items" and the
// prompts "Open" and "Save" follow, just the first one saves the pane, so null brings back "12
// items" and not "Open". Null without a prompt showing changes nothing. An empty but non-null text
// still counts as a prompt and blanks the pane.
void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    CWnd* found = GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
    auto* bar = dynamic_cast<CStatusBar*>(found);
    if (!bar || !bar->m_hWnd || bar->GetCount() == 0)
        return;
    if (lpszText) {
        // What the pane says between prompts (a view's count, a path) comes back after them.
        if (!m_bShowingPrompt)
            m_strPaneBeforePrompt = bar->GetPaneText(0);
        m_bShowingPrompt = TRUE;
        bar->SetPaneText(0, lpszText);
    } else if (m_bShowingPrompt) {
        m_bShowingPrompt = FALSE;
        bar->SetPaneText(0, m_strPaneBeforePrompt);
    }
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // A text in lParam wins over the id in wParam.
    if (lParam) {
        SetMessageText(reinterpret_cast<LPCTSTR>(lParam));
        return 0;
    }
    const UINT nID = static_cast<UINT>(wParam);
    if (nID == 0 || nID == AFX_IDS_IDLEMESSAGE) {
        SetMessageText(nullptr);
        return 0;
    }
    CString message;
    GetMessageString(nID, message);
    SetMessageText(message);
    return 0;
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    // For a sub-menu the low word is a position, not a command id, so the flags must be checked
    // before it is used to look up a text.
    const UINT item = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    if (flags == 0xFFFF && !lParam) {
        SetMessageText(nullptr); // the menu closed
        return 0;
    }
    // A sub-menu, a separator or a system command says nothing of its own.
    if ((flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU)) || item == 0) {
        SetMessageText(nullptr);
        return 0;
    }
    OnSetMessageString(item, 0);
    return 0;
}
