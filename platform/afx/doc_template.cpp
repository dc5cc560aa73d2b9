// platform/afx/doc_template.cpp
//
// Document templates: making documents and frames, and the single-document template.
#include "platform/afx/doc_template.h"

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"

// Builds a document and its frame from runtime classes and keeps the link between a document and
// its template. OpenDocumentFile drives the sequence: CreateNewDocument makes and registers the
// document, CreateNewFrame hands it on in a CCreateContext, and the initial update comes last,
// once the document has its contents. In the single-document template m_pOnlyDoc and the
// document's m_pDocTemplate point at each other, so adding, removing and destruction must keep
// both in step.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
    CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource)
    , m_pDocClass(pDocClass)
    , m_pFrameClass(pFrameClass)
    , m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A document since added to another template keeps that newer link.
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    // The cast gives null both when no object was made and when it is of another class; deleting a
    // null object does nothing, so one branch serves both.
    CDocument* pDoc = dynamic_cast<CDocument*>(object);
    if (!pDoc) {
        delete object;
        return nullptr;
    }
    // Virtual: for a CSingleDocTemplate this also sets m_pOnlyDoc.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    (void)pOther;
    // Lives on the stack, so its address is good only until LoadFrame returns.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass)
        return nullptr;
    CObject* object = m_pFrameClass->CreateObject();
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(object);
    if (!pFrame) {
        delete object;
        return nullptr;
    }
    // A frame that fails has deleted itself (PostNcDestroy) once its window existed.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
    CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A document that outlives its template (a shared one) must not call back into it.
    if (m_pOnlyDoc && m_pOnlyDoc->m_pDocTemplate == this)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The 1 is a non-null marker, not an address: it must never be dereferenced.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<UINT_PTR>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    // A walk starting at position 1 yields m_pOnlyDoc and leaves rPos null, so it ends after one
    // step.
    CDocument* pDoc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return pDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc)
        return nullptr;
    const BOOL autoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    // Restored before the open is tried, because the failure path there depends on the document's
    // own setting.
    pDoc->m_bAutoDelete = autoDelete;
    if (!pFrame) {
        delete pDoc;
        return nullptr;
    }
    // Only a null path means a new document; an empty string still goes to OnOpenDocument.
    const BOOL opened = lpszPathName ? pDoc->OnOpenDocument(lpszPathName) : pDoc->OnNewDocument();
    if (!opened) {
        pFrame->DestroyWindow(); // takes the view and, auto-deleted, the document
        return nullptr;
    }
    if (lpszPathName)
        pDoc->SetPathName(lpszPathName);
    CWinThread* pThread = AfxGetThread();
    // Fills an empty slot only, so a thread that already has a main window keeps it.
    if (pThread && !pThread->m_pMainWnd)
        pThread->m_pMainWnd = pFrame;
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
