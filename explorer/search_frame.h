// explorer/search_frame.h
//
// CSearchFrame: the frame of the search window, the search form beside the mosaic of its
// results. It turns the worker's WM_CORVA_SEARCH_ACTION notices into the progress text of the
// status bar, results taken into the document, and the views' idle and searching states, and
// offers to keep unsaved results when it closes.
#pragma once

#include "core/frame/base_frame.h"
#include "platform/afx/control_bars.h"
#include "platform/afx/splitter.h"

class CSearchDoc;

class CSearchFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CSearchFrame)
public:
    DWORD GetWindowKind() const override { return 6; }
    UINT GetResourceId() const override { return 4; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // After the views' set-up: the form's pane takes the form's width.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) override;
    void FitFormPane();
    void OnBroadcast(DWORD code, const BroadcastRecord& record) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    LRESULT OnSearchAction(WPARAM wParam, LPARAM lParam);

    CSearchDoc* GetSearchDoc();
    // "Sa&ve As..." saves the results whichever pane is active; "F&ile Attributes..." acts on
    // the chosen results (window_commands.cpp).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    CSplitterWnd& GetSplitter() { return m_wndSplitter; }

protected:
    CSplitterWnd m_wndSplitter;
    DWORD m_extra = 0;

    DECLARE_MESSAGE_MAP()
};
