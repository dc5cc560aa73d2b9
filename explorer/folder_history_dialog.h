// explorer/folder_history_dialog.h
//
// CFolderHistoryDlg: the "History" dialog of a folder tree, every visited folder oldest first
// with the current one selected; OK or a double click chooses one, which the tree then selects.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

class CFolderHistoryDlg : public CDialog {
public:
    CFolderHistoryDlg(const CStringArray* history, INT_PTR position, CWnd* parent);
    INT_PTR DoModal() override;

    CString m_chosen; // after OK: the selected entry, empty for none

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    const CStringArray* m_pHistory;
    INT_PTR m_position;
};
