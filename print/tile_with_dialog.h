// print/tile_with_dialog.h
//
// CTileWithDlg: "Tile with the window", behind the thumbnail windows' "Tile With...". It lists
// the other visible, titled top-level windows of the desktop (this program's and other
// programs', through the window layer's EnumWindows) with their small icons, and asks on which
// side of the screen the program's window is to stand. The frame then docks itself there and
// gives the rest of the work area to the window picked.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"

class CTileWithDlg : public CContextHelpDialog {
public:
    // owner: the frame that opens the dialog; it is never listed.
    explicit CTileWithDlg(CWnd* owner);
    ~CTileWithDlg() override;

    INT_PTR DoModal() override;

    // The window picked (null until OK) and the side of the program's window: 0 left, 1 top,
    // 2 right, 3 bottom.
    HWND m_picked = nullptr;
    int m_side = 0;

    // The enumeration's callback (lParam: the dialog): lists the window unless it is hidden,
    // the owner, smaller than a pixel either way, untitled or the desktop's "Program manager";
    // always goes on.
    static BOOL CALLBACK AddTileCandidate(HWND window, LPARAM dialog);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnWindowsChanged(NMHDR* header, LRESULT* result);
    // OK only while a window is selected.
    void UpdateOk();

    CImageList m_icons; // 16 x 16, masked; the list's small icons
    CWnd* m_owner = nullptr;
    CListCtrl m_windows;
    CButton m_ok;

    DECLARE_MESSAGE_MAP()
};

// Runs the dialog over the frame; TRUE with the window picked and the side on OK.
BOOL ChooseTileWithWindow(CWnd* frame, HWND* picked, DWORD* side);
