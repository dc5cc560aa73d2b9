// core/base_frame.h
//
// CBaseFrame: what every document frame of the library does for the application as a whole.
// It registers with the master window when it is created and unregisters when it goes, so
// broadcasts reach it; it acknowledges every broadcast record once it has read it; it hides
// and shows itself for the boss key; and as the main window of its user-interface thread it
// ends that thread's message loop when it is destroyed. Menus, bars, layout and the shared
// commands of the frames join it with the frame work.
#pragma once

#include "platform/afx/frame_wnd.h"

struct BroadcastRecord;

class CBaseFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CBaseFrame)
public:
    CBaseFrame() = default;
    ~CBaseFrame() override = default;

    // A broadcast arrived (code 3 and above); the record is acknowledged after this returns.
    virtual void OnBroadcast(DWORD code, const BroadcastRecord& record);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    LRESULT OnBroadcastNotification(WPARAM wParam, LPARAM lParam);
    LRESULT OnBossKey(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;

protected:
    DECLARE_MESSAGE_MAP()

    BOOL m_bossWasVisible = FALSE; // visible when the boss key hid it
};
