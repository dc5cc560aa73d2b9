// platform/afx/view.h
//
// CView: a child window of a frame that shows a document. It joins its document when its
// window is created (from the frame's creation context) and leaves it when the object goes;
// WM_INITIALUPDATE reaches OnInitialUpdate, which by default asks OnUpdate to show everything.
// Commands go to the view, then to its document. A plain CView shows nothing.
#pragma once

#include "platform/afx/wnd.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class COleDataObject;

// What a frame hands its views while it is created.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    class CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

class CView : public CWnd {
    DECLARE_DYNCREATE(CView)
public:
    CView() = default;
    ~CView() override; // leaves the document

    CDocument* GetDocument() const { return m_pDocument; }

    virtual void OnInitialUpdate();
    // lHint/pHint: what changed, as the document's sender put it.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnDraw(HDC hDC);
    // Sets up the device context before OnDraw (scrolling views move its origin).
    virtual void OnPrepareDC(HDC hDC);

    // Drag and drop through a COleDropTarget registered on the view (effects are DROPEFFECT_*
    // values, points client coordinates). By default nothing is taken; OnDropEx answers
    // (DWORD)-1 so that OnDrop is called, and OnDragScroll DROPEFFECT_SCROLL so that the
    // target scrolls the view near its edges.
    virtual DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, POINT point);
    virtual DWORD OnDropEx(
        COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList, POINT point);
    virtual DWORD OnDragScroll(DWORD dwKeyState, POINT point);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override; // deletes the view

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnPaint();
    // A press in the view (or a window in it) makes it its frame's active view, unless the
    // frame answers that the press must not activate.
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

    CDocument* m_pDocument = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};
