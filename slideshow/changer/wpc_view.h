// slideshow/changer/wpc_view.h
//
// CWPCView: the form of the changer window (form 610). The profile list with its new, delete
// and save buttons, the display and start-at-logon options of the engine, the button that
// starts the tray program, and below the profile box the engine's own settings page, whose
// picture requests the form answers for the document.
#pragma once

#include "platform/afx/views.h"

class CWPCDoc;

enum : UINT {
    IDD_WPC_FORM = 610,
};
enum : WORD {
    IDC_WPC_SAVE = 1252,
    IDC_WPC_NEW = 1972,
    IDC_WPC_DELETE = 1973,
    IDC_WPC_PROFILE = 2192,
    IDC_WPC_RUN_AT_STARTUP = 2266,
    IDC_WPC_DISPLAY = 2267,
    IDC_WPC_PROFILE_GROUP = 2271,
    IDC_WPC_START = 2272,
};

class CWPCView : public CFormView {
    DECLARE_DYNCREATE(CWPCView)
public:
    CWPCView();

    CWPCDoc* GetWPCDoc() const;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    // 1: the engine's bindings onto the page; 2: the page's into the engine.
    void ExchangePage(ULONG direction);
    void CreateEnginePage();
    void ShowOptions();

    void OnDisplayChanged();
    void OnRunAtStartup();
    void OnStartChanger();
    void OnNewProfile();
    void OnDeleteProfile();
    void OnSaveProfile();
    void OnProfileChanged();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    CString SelectedProfile() const;
    void FillProfiles();
    void SelectProfile(LPCTSTR name);

    DWORD m_pane = 0; // the pane of the frame's layout the form occupies
};
