// album/scan_folder_dlg.h
//
// "Scan folder for images": the folder, filter and choices of an album's folder scan. The
// caller fills the members, runs the dialog and reads them after Start; on Start the dialog
// also keeps the bookmark choice (the option BookMarkNew and the record's flag) and the
// folder and filter histories (section "AlbumMan", ScanPath and ScanFilter).
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"

class ItemInitialValues;

// The "Initial values" editor of a record (the dialog lives in a layer above this one, which
// installs it): TRUE when the user confirmed, the record then holding the new values. Null
// removes it; without one the dialogs that offer it grey their button.
using InitialValuesEditor = BOOL (*)(HWND owner, ItemInitialValues* values);
void SetInitialValuesEditor(InitialValuesEditor editor);
InitialValuesEditor GetInitialValuesEditor();
// The installed editor on a copy of values, which takes the copy back on OK only; FALSE
// without a record or an editor, and when the user cancelled.
BOOL EditInitialValues(HWND owner, ItemInitialValues* values);

// The folder and filter combo boxes of a scan (this dialog's and the album manager's "Create
// albums"): the histories both keep, with the caller's filter first when the history lacks it.
void LoadScanHistories(HWND folder, HWND filter, const CString& callersFilter);

class CScanFolderDlg : public CContextHelpDialog {
public:
    CScanFolderDlg(CWnd* parent, ItemInitialValues* initialValues);

    ItemInitialValues* m_initialValues; // not owned; may be null
    CString m_folder;
    BOOL m_categoryPerSubfolder = TRUE;
    BOOL m_includeSubfolders = TRUE;
    CString m_filter;
    BOOL m_bookmarkNew;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnIncludeSubfolders();
    void OnBrowse();
    // "Initial values": the editor on a copy of the record, copied back on OK.
    void OnInitialValues();

    DECLARE_MESSAGE_MAP()
};
