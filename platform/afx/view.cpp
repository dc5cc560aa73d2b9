// platform/afx/view.cpp
//
// CView: joining the document, the initial update, command routing to the document.
#include "platform/afx/view.h"

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"

// A view joins its document in OnCreate, from the creation context passed to the window, and
// leaves it in its destructor. WM_PAINT runs OnPrepareDC and then OnDraw on the same device
// context, so an origin set by the first applies to the second. OnUpdate draws nothing itself: it
// invalidates the window and leaves the work to the next WM_PAINT. PostNcDestroy deletes the
// object, so a view has to be allocated with new.
IMPLEMENT_DYNCREATE(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        AfxEndDeferRegisterClass();
        cs.lpszClass = afxWndFrameOrView;
    }
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The cast is unchecked: whoever creates the window must pass a CCreateContext or null here.
    // With null, or a context without a document, the view is still created and simply has none.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint()
{
    PAINTSTRUCT ps {};
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (hdc) {
        OnPrepareDC(hdc);
        OnDraw(hdc);
    }
    EndPaint(m_hWnd, &ps);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int answer = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)
        return answer;
    if (CFrameWnd* frame = GetParentFrame()) {
        HWND focus = ::GetFocus();
        // Focus on a child of the view counts as being in the view, so a click does not pull it
        // away from that control through this branch.
        if (frame->GetActiveView() == this && focus != m_hWnd && !::IsChild(m_hWnd, focus))
            OnActivateView(TRUE, this, this); // already active: the focus comes back to it
        else
            frame->SetActiveView(this);
    }
    return answer;
}

void CView::OnDraw(HDC hDC)
{
    (void)hDC;
}

void CView::OnPrepareDC(HDC hDC)
{
    (void)hDC;
}

DWORD CView::OnDragEnter(COleDataObject*, DWORD, POINT)
{
    return 0; // DROPEFFECT_NONE
}

DWORD CView::OnDragOver(COleDataObject*, DWORD, POINT)
{
    return 0;
}

void CView::OnDragLeave() { }

BOOL CView::OnDrop(COleDataObject*, DWORD, POINT)
{
    return FALSE;
}

DWORD CView::OnDropEx(COleDataObject*, DWORD, DWORD, POINT)
{
    return static_cast<DWORD>(-1);
}

DWORD CView::OnDragScroll(DWORD, POINT)
{
    return 0x80000000u; // DROPEFFECT_SCROLL: the drop target's edge scrolling
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    (void)lHint;
    (void)pHint;
    // An update may come before the window exists or after it has gone; there is then nothing to
    // repaint.
    if (m_hWnd)
        Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    (void)pActivateView;
    (void)pDeactiveView;
    if (bActivate && m_hWnd)
        ::SetFocus(m_hWnd);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // A command handled by the view or its base class never reaches the document.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy()
{
    delete this;
}
