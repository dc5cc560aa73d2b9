// explorer/search_frame.cpp
//
// The search window's frame: the form in the left pane, the result mosaic in the right one,
// the progress in the first pane of the status bar.
#include "explorer/search_frame.h"

#include "core/corva_doc.h"
#include "core/frame/master_frame.h"
#include "core/registered_messages.h"
#include "explorer/search_doc.h"
#include "explorer/search_view.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_view.h"
#include "platform/win32/user/user.h"

IMPLEMENT_DYNCREATE(CSearchFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CSearchFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_REGISTERED_MESSAGE(WM_CORVA_SEARCH_ACTION, OnSearchAction)
END_MESSAGE_MAP()

CSearchDoc* CSearchFrame::GetSearchDoc()
{
    return dynamic_cast<CSearchDoc*>(GetActiveDocument());
}

BOOL CSearchFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CBaseFrame::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~WS_VISIBLE;
    return TRUE;
}

int CSearchFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CBaseFrame::OnCreate(lpcs) == -1)
        return -1;
    // The message pane shows the folder being searched; the counts follow the results.
    if (!CreateStatusBar())
        return -1;
    SetStatusPanes({ 1, 2 });
    BuildFrameMenu({});
    m_hAccelTable = ::LoadAccelerators(FrameResourceModule(), MAKEINTRESOURCE(GetResourceId()));
    RecalcLayout();
    return 0;
}

BOOL CSearchFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // The form's pane is fitted to the form once the form knows its size (kHintQueryFormSize).
    if (!m_wndSplitter.CreateStatic(this, 1, 2)
        || !m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CSearchView), SIZE { 560, 200 }, pContext)
        || !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CMosaic), SIZE { 200, 200 }, pContext))
        return FALSE;
    // The results' thumbnails are the window's mosaic view: the frame's commands act on them.
    SetMosaicView(dynamic_cast<CView*>(m_wndSplitter.GetPane(0, 1)));
    // Each view learns its pane: the form is pane 1, the result mosaic pane 2.
    for (int col = 0; col < 2; ++col)
        if (auto* view = dynamic_cast<CView*>(m_wndSplitter.GetPane(0, col))) {
            ViewHint hint { kHintSetPane, static_cast<DWORD_PTR>(col == 0 ? 1 : 2) };
            view->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&hint), nullptr);
        }
    return TRUE;
}

void CSearchFrame::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CBaseFrame::InitialUpdateFrame(pDoc, bMakeVisible);
    FitFormPane();
}

void CSearchFrame::FitFormPane()
{
    auto* form = dynamic_cast<CSearchView*>(m_wndSplitter.GetPane(0, 0));
    if (!form)
        return;
    RECT size {};
    ViewHint hint { kHintQueryFormSize, reinterpret_cast<DWORD_PTR>(&size) };
    form->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&hint), nullptr);
    if (size.right - size.left <= 0)
        return;
    m_wndSplitter.SetColumnInfo(0, size.right - size.left + 4, 10);
    m_wndSplitter.RecalcLayout();
    // The panes changed size after the controls were laid out: all of it is drawn anew.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CSearchFrame::OnUpdateFrameTitle(BOOL)
{
    SetWindowText("Search");
}

void CSearchFrame::OnClose()
{
    if (CSearchDoc* doc = GetSearchDoc())
        doc->QuerySaveResults();
    CBaseFrame::OnClose();
}

LRESULT CSearchFrame::OnSearchAction(WPARAM wParam, LPARAM lParam)
{
    CSearchDoc* doc = GetSearchDoc();
    if (!doc)
        return 0;
    switch (wParam) {
    case kSearchActionPath:
        GetStatusBar().SetPaneText(0, doc->TakeQueuedPath(), TRUE);
        GetStatusBar().UpdateWindow();
        break;
    case kSearchActionFolderResults:
    case kSearchActionAlbumResults:
        doc->FlushResults();
        break;
    case kSearchActionState:
        doc->Notify(nullptr, kHintSearchState, static_cast<DWORD_PTR>(lParam));
        break;
    case kSearchActionFinished:
        GetStatusBar().SetPaneText(0, "", TRUE);
        GetStatusBar().UpdateWindow();
        doc->StopSearch();
        doc->FlushResults();
        doc->EndResultsBatch();
        doc->Notify(nullptr, kHintSearchState, 1);
        doc->Notify(nullptr, kHintItemsRefreshed, 0);
        doc->Notify(nullptr, kHintAlbumSettingsChanged, 0);
        break;
    default:
        break;
    }
    return 0;
}

void CSearchFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    CSearchDoc* doc = GetSearchDoc();
    if (doc) {
        switch (code) {
        case kBroadcastAlbumRenamed:
            if (record.strings.GetSize() >= 2) {
                CStringArray pair;
                pair.Add(record.strings[0]);
                pair.Add(record.strings[1]);
                doc->Notify(nullptr, kHintSearchAlbumRenamed, reinterpret_cast<DWORD_PTR>(&pair));
            }
            break;
        case kBroadcastAlbumConnected:
            if (record.strings.GetSize() >= 1)
                doc->Notify(nullptr, kHintAlbumListAdd,
                    reinterpret_cast<DWORD_PTR>(static_cast<LPCTSTR>(record.strings[0])));
            break;
        case kBroadcastAlbumRemoved:
            if (record.strings.GetSize() >= 1)
                doc->Notify(nullptr, kHintAlbumRemoved,
                    reinterpret_cast<DWORD_PTR>(static_cast<LPCTSTR>(record.strings[0])));
            break;
        default:
            break;
        }
    }
    if (code != kBroadcastItemChanged)
        CBaseFrame::OnBroadcast(code, record);
}
