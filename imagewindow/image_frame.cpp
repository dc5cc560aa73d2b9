// imagewindow/image_frame.cpp
//
// The image window's frame: reuse by other windows through its registered messages, and the
// close guard while one of its dialogs is open.
#include "imagewindow/image_frame.h"

#include "core/registered_messages.h"
#include "imagewindow/image_doc.h"
#include "platform/afx/view.h"
#include "platform/win32/user/user.h"

#include <memory>

IMPLEMENT_DYNCREATE(CImageFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CImageFrame, CBaseFrame)
ON_WM_CLOSE()
ON_WM_QUERYENDSESSION()
ON_WM_SETFOCUS()
ON_REGISTERED_MESSAGE(WM_CORVA_OPENIMAGE, OnOpenImage)
ON_REGISTERED_MESSAGE(WM_CORVA_EDITIMAGE, OnEditImage)
ON_REGISTERED_MESSAGE(WM_CORVA_IMAGE_CONTINUE, OnImageContinue)
END_MESSAGE_MAP()

CImageDoc* CImageFrame::GetImageDoc()
{
    return dynamic_cast<CImageDoc*>(GetActiveDocument());
}

BOOL CImageFrame::IsOwnLastPopup()
{
    return ::IsWindowEnabled(m_hWnd);
}

void CImageFrame::OnClose()
{
    if (!IsOwnLastPopup())
        return;
    // A view with unsaved edits may keep the window open.
    if (CImageDoc* doc = GetImageDoc()) {
        BOOL canClose = TRUE;
        doc->Notify(nullptr, kHintCanLeave, reinterpret_cast<DWORD_PTR>(&canClose));
        if (!canClose)
            return;
    }
    CBaseFrame::OnClose();
}

BOOL CImageFrame::OnQueryEndSession()
{
    BOOL canEnd = TRUE;
    if (CImageDoc* doc = GetImageDoc())
        doc->Notify(nullptr, kHintCanLeave, reinterpret_cast<DWORD_PTR>(&canEnd));
    return canEnd;
}

void CImageFrame::OnSetFocus(CWnd* pOldWnd)
{
    CFrameWnd::OnSetFocus(pOldWnd);
    if (CView* view = GetActiveView())
        ::SetFocus(view->m_hWnd);
}

LRESULT CImageFrame::OnOpenImage(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<CString[]> pair(reinterpret_cast<CString*>(lParam));
    if (!pair)
        return 0;
    if (!IsOwnLastPopup()) {
        // The open dialog keeps the window; the request only brings the dialog forward.
        if (HWND popup = ::GetActiveWindow())
            ::SetForegroundWindow(popup);
        return 0;
    }
    if (CImageDoc* doc = GetImageDoc()) {
        doc->ExecuteAction(kActionDropList);
        doc->OpenImage(pair[0], pair[1], wParam == 0);
    }
    return 0;
}

LRESULT CImageFrame::OnEditImage(WPARAM, LPARAM)
{
    if (CImageDoc* doc = GetImageDoc())
        doc->RequestEdit(TRUE);
    return 0;
}

LRESULT CImageFrame::OnImageContinue(WPARAM, LPARAM)
{
    if (CImageDoc* doc = GetImageDoc())
        doc->ContinueInDirection();
    return 0;
}
