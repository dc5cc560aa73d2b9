// platform/afx/document.h
//
// CDocument: the data behind one or more views. It keeps its views in a list, tells them about
// changes (UpdateAllViews), routes commands to its template after itself, and closes by
// destroying its frames (OnCloseDocument), deleting itself afterwards when m_bAutoDelete.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/collections.h"

#include <vector>

class CView;
class CDocTemplate;
class CFrameWnd;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override; // leaves its template

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // ---- views --------------------------------------------------------------------------
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    INT_PTR GetViewCount() const { return static_cast<INT_PTR>(m_viewList.size()); }
    // Calls OnUpdate of every view but pSender, in the order they were added.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    virtual void OnChangedViewList(); // closes the document when the last view goes
    virtual void UpdateFrameCounts();

    // ---- life ---------------------------------------------------------------------------
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd* pFrame);

    // The document's own table, then its template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = TRUE; // deleted when its last view goes or it closes
    BOOL m_bEmbedded = FALSE;

protected:
    friend class CDocTemplate;
    std::vector<CView*> m_viewList;
};
