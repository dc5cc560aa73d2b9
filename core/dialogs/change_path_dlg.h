// core/dialogs/change_path_dlg.h
//
// "Change path to images": what an album's path repair is to rewrite. The caller fills the
// members, runs the dialog and reads them after OK; the dialog changes nothing else. A
// "drive" here is a root: a mount point the files lived under (or a network root).
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

class CChangePathDlg : public CContextHelpDialog {
public:
    explicit CChangePathDlg(CWnd* parent = nullptr);

    CString m_initialDrive;
    CString m_newDrive;
    BOOL m_soundFiles = FALSE;
    BOOL m_musicFiles = FALSE;
    BOOL m_images = FALSE;
    CString m_findWhat;
    CString m_replaceWith;
    BOOL m_replaceDrive = FALSE;
    BOOL m_replaceFolder = FALSE;
    int m_scope = -1; // 0 all images, 1 the selected ones

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOptionClicked();
    void OnInitialNetwork();
    void OnNewNetwork();
    void OnBrowseFolder();

    DECLARE_MESSAGE_MAP()

private:
    void EnableGroups();
};

// The roots files can lie under: the mount points of real and network file systems, "/"
// first, in the mount table's order.
void ListDriveRoots(CStringArray& roots);
