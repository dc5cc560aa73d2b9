// platform/afx/frame_wnd.h
//
// CFrameWnd: a top-level window that holds a document's views. It creates its first view
// from the creation context (OnCreateClient), keeps one view active, routes commands to the
// active view (and through it to the document) before itself and the application, fills its
// client area with the view (RecalcLayout), names itself after its document, and closes by
// closing the document when it is the document's last frame. Control bars along its edges
// (control_bars.h) take their space before the view.
#pragma once

#include "platform/afx/view.h"

#include <vector>

class CDocument;

#define FWS_ADDTOTITLE 0x00008000u
#define FWS_PREFIXTITLE 0x00004000u
// WM_SETMESSAGESTRING's command for "what the status line showed between prompts".
#define AFX_IDS_IDLEMESSAGE 0xE001u

class CControlBar;
class CDockState;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    static const RECT rectDefault;

    BOOL IsFrameWndKind() const override { return TRUE; }

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
        DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
        CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
        CCreateContext* pContext = nullptr);
    virtual BOOL LoadFrame(UINT nIDResource,
        DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* pParentWnd = nullptr,
        CCreateContext* pContext = nullptr);

    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The sides (CBRS_ALIGN_*) bars may dock on; and docking a bar on one of them
    // (AFX_IDW_DOCKBAR_*; 0: the first side both the bar and the frame allow).
    void EnableDocking(DWORD dwDockStyle);
    // lpRect (screen): the bar joins the row of the docked bar that rectangle's top left
    // corner falls on, after it; without one it starts a row of its own. A floating bar comes
    // back into the frame.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    // The bar in a small window of its own with its top left corner at point (screen), laid
    // out for a side of dwStyle's (CBRS_ALIGN_TOP: a row of buttons).
    void FloatControlBar(
        CControlBar* pBar, POINT point, DWORD dwStyle = 0x2000u /* CBRS_ALIGN_TOP */);
    // Shows or hides a bar (and the window it floats in); bDelay is taken as FALSE.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The frame's bar of that id, docked or floating; NULL when none.
    CControlBar* GetControlBar(UINT nID) const;
    DWORD m_dwDockStyle = 0;
    std::vector<HWND> m_floatFrames; // the windows its floating bars live in
    // The bars' sides, visibility and places (dock_state.h), taken and given back.
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The active view (and its document), the frame itself, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override; // deletes the frame

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    // The status bar's Caps Lock, Num Lock and Scroll Lock panes.
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    // ---- what a command says of itself ---------------------------------------------------
    // A command's string: the status line's sentence, then after "\n" its tip ("Shows the
    // next picture in the folder\nNext Image"). The platform keeps no string tables: a frame
    // that has them answers; none by default.
    virtual CString GetCommandString(UINT nID) const;
    // The status line's part of it (before "\n"); empty when the command has none.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The tip's part (after "\n"); empty when the command has none.
    CString GetToolTipString(UINT nID) const;
    // The status bar's first pane shows lpszText while a menu item or a tool-bar button is
    // pointed at; NULL gives it back what it showed before.
    void SetMessageText(LPCTSTR lpszText);
    // WM_SETMESSAGESTRING: wParam the command whose sentence to show (0 or AFX_IDS_IDLEMESSAGE:
    // back to what the pane showed), lParam a text to show instead when not null.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // WM_MENUSELECT: the item's sentence while it is selected; a closing menu gives the pane
    // back.
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);

    UINT m_nIDHelp = 0;
    UINT m_nIDResource = 0;
    HICON m_hIconBig = nullptr; // loaded from m_nIDResource by LoadFrame
    HICON m_hIconSmall = nullptr;
    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    DWORD m_dwStyleAtCreate = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bShowingPrompt = FALSE; // the first pane shows a command's sentence
    CString m_strPaneBeforePrompt; // what it showed before, given back after
    // A frame is a top-level window: CWnd's child-window form (with a control id) stays out
    // of the frame's interface, but is named here so the frame's own Create does not hide it
    // by accident.
    using CWnd::Create;

    CCreateContext* m_pCreateContext = nullptr; // during Create only
};
