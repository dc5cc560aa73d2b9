// platform/afx/document.cpp
//
// CDocument: views, updates, closing.
#include "platform/afx/document.h"

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"

#include <algorithm>

// Keeps a document's view list and each view's m_pDocument in step, and ties the document's
// lifetime to that list. AddView and RemoveView change both sides, then call OnChangedViewList,
// which refreshes the frame titles or, once the list is empty and m_bAutoDelete is set, closes the
// document. Closing may end in "delete this", so a caller of RemoveView or OnCloseDocument must
// not assume the document still exists afterwards. The new, open and save methods here only reset
// state and touch no file.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // Cleared directly, not through RemoveView: that would reach OnChangedViewList and could
    // delete the document a second time.
    for (CView* v : m_viewList)
        v->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    (void)bAddToMRU;
    m_strPathName = lpszPathName;
    // The title is the file name part of the path.
    CString title(lpszPathName);
    // "docs/a.txt" gives 4 and the title "a.txt"; without a slash the result is -1 and the whole
    // string is the title.
    const int slash = title.ReverseFind('/');
    SetTitle(slash >= 0 ? title.Mid(slash + 1) : title);
}

void CDocument::AddView(CView* pView)
{
    // A view is listed at most once, so the single erase in RemoveView is enough.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    // A position is the index plus one, so that the first view is not a null position.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<UINT_PTR>(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    // A null position wraps round to the largest size_t here and is rejected below. With two
    // views, position 1 returns index 0 and becomes 2; position 2 returns index 1 and becomes
    // null.
    const size_t i = reinterpret_cast<UINT_PTR>(rPosition) - 1;
    if (!rPosition || i >= m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* v = m_viewList[i];
    rPosition = i + 1 < m_viewList.size() ? reinterpret_cast<POSITION>(static_cast<UINT_PTR>(i + 2))
                                          : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: a view may leave the list while it updates.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views) {
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList()
{
    // While OnCloseDocument runs the flag is FALSE, so emptying the list there does not start a
    // second close.
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    for (CView* v : m_viewList) {
        if (!v->m_hWnd)
            continue;
        if (CFrameWnd* frame = v->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    (void)lpszPathName;
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    (void)lpszPathName;
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames removes the views; the document must not delete itself on the way.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // The front is read afresh on each pass, since destroying one frame may remove several views.
    while (!m_viewList.empty()) {
        CView* v = m_viewList.front();
        CFrameWnd* frame = v->m_hWnd ? v->GetParentFrame() : nullptr;
        if (frame) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        }
        // Only the pointer is compared, because v may have been deleted along with its frame.
        if (!m_viewList.empty() && m_viewList.front() == v)
            RemoveView(v); // a view without a frame (or one that survived) lets go here
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents() { }

BOOL CDocument::SaveModified()
{
    return TRUE;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    (void)pFrame;
    // An override of SaveModified that returns FALSE also refuses the frame's closing.
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd* pFrame)
{
    (void)pFrame;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
