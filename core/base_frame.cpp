// core/base_frame.cpp
//
// CBaseFrame: registration with the master window, broadcasts, the boss key, and the end of
// the frame's thread.
#include "core/base_frame.h"

#include "core/corva_doc.h"
#include "core/master_frame.h"
#include "core/registered_messages.h"
#include "core/ui_threads.h"

IMPLEMENT_DYNCREATE(CBaseFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CBaseFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(WM_CORVA_BROADCAST_NOTIFICATION, OnBroadcastNotification)
ON_REGISTERED_MESSAGE(WM_CORVA_BOSSKEY, OnBossKey)
END_MESSAGE_MAP()

int CBaseFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    RegisterWindow(m_hWnd);
    return 0;
}

void CBaseFrame::OnDestroy()
{
    UnregisterWindow(m_hWnd);
    ForgetSingleFrame(this);
    CFrameWnd::OnDestroy();
}

void CBaseFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    (void)code;
    (void)record;
}

LRESULT CBaseFrame::OnBroadcastNotification(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<BroadcastRecord*>(lParam);
    if (!record)
        return 0;
    OnBroadcast(static_cast<DWORD>(wParam), *record);
    record->MarkReceived(); // the record may be freed from here on
    return 0;
}

LRESULT CBaseFrame::OnBossKey(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    if (lParam) {
        m_bossWasVisible = IsWindowVisible();
        if (doc)
            doc->Notify(nullptr, kHintBossHide, 0);
        ShowWindow(SW_HIDE);
    } else {
        if (m_bossWasVisible)
            ShowWindow(SW_SHOW);
        if (doc)
            doc->Notify(nullptr, kHintBossShow, 0);
    }
    return 0;
}

void CBaseFrame::PostNcDestroy()
{
    // The library lives in another program's process, so the framework leaves the thread's
    // loop running when its main window goes; the frame ends it.
    PostQuitMessage(0);
    CFrameWnd::PostNcDestroy();
}
