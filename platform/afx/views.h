// platform/afx/views.h
//
// The kinds of views the product builds on: CScrollView (a view larger than its window,
// scrolled with the window's own bars), CFormView (a scrolling view made from a dialog
// template, with data exchange), and CCtrlView with CListView and CTreeView (a view that is
// a control, the control's class reached through GetListCtrl/GetTreeCtrl).
//
// Mapping modes: MM_TEXT only (one logical unit is one pixel); sizes are pixels.
#pragma once

#include "platform/afx/controls.h"
#include "platform/afx/view.h"

#ifndef MM_TEXT
#define MM_TEXT 1
#endif

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault; // {0, 0}: a tenth of the total a page, a tenth of it a line

    // The document's size and the steps of a page and a line; FALSE for a mapping mode other
    // than MM_TEXT or a negative size.
    BOOL SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
        const SIZE& sizeLine = sizeDefault);
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    SIZE GetTotalSize() const { return m_totalLog; }
    POINT GetScrollPosition() const { return GetDeviceScrollPosition(); }
    POINT GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT pt);
    // The client area's size with no bar shown, and the size left of it with the bars that a
    // document of total pixels would need (a bar takes room from the other direction).
    SIZE GetRoomWithoutBars() const;
    SIZE GetViewSizeFor(SIZE total) const;

    // nScrollCode: LOBYTE the horizontal SB_ code, HIBYTE the vertical one (0xFF: none).
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    // Moves the position by sizeScroll, kept in range; FALSE when nothing moved.
    virtual BOOL OnScrollBy(SIZE sizeScroll, BOOL bDoScroll = TRUE);
    void OnPrepareDC(HDC hDC) override;

    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

protected:
    // Shows the bars the window's size needs, in its frame, and gives them their ranges and
    // pages; a dimension that fits loses its bar and scrolls back to 0.
    void UpdateBars();
    int m_nMapMode = 0;
    BOOL m_updatingBars = FALSE; // the bars' own WM_SIZE comes back into UpdateBars
    SIZE m_totalLog {};
    SIZE m_totalDev {};
    SIZE m_pageDev {};
    SIZE m_lineDev {};
    DECLARE_MESSAGE_MAP()
};

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(LPCDLGTEMPLATE lpTemplate);

    // Made from the template as a child of the frame, joined to the context's document.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
        CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr) override;
    // Fills the controls (UpdateData(FALSE)).
    void OnInitialUpdate() override;
    void OnDraw(HDC hDC) override;
    // Keys in the form: the frames' accelerators first, then the dialog keys (Tab, arrows,
    // mnemonics, Enter, Esc) over the form's controls and those of the pages it holds.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDTemplate = 0;
    LPCDLGTEMPLATE m_lpTemplate = nullptr;
};

class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)
public:
    CCtrlView(LPCTSTR lpszClass, DWORD dwStyle);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(HDC hDC) override;
    // The control paints itself.
    void OnPaint();

    CString m_strClass;
    DWORD m_dwDefaultStyle = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CListView : public CCtrlView {
    DECLARE_DYNCREATE(CListView)
public:
    CListView();
    ~CListView() override;
    CListCtrl& GetListCtrl() const;

private:
    mutable CListCtrl m_ctrl; // the control's messages through this view's window
};

class CTreeView : public CCtrlView {
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView();
    ~CTreeView() override;
    CTreeCtrl& GetTreeCtrl() const;

private:
    mutable CTreeCtrl m_ctrl;
};
