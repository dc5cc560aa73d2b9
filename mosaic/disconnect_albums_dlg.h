// mosaic/disconnect_albums_dlg.h
//
// "Disconnect Albums": the albums of the albums list with a check box each, the focused one
// checked at the start, and whether their files are kept. On OK the checked paths are appended
// to the caller's list, in row order; the album manager acts on them.
#pragma once

#include "core/album_list.h"
#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"

#include <memory>
#include <vector>

class CDisconnectAlbumsDlg : public CContextHelpDialog {
public:
    CDisconnectAlbumsDlg(CStringArray* out, LPCTSTR precheck, CWnd* parent);

    CStringArray* m_out; // not owned
    CString m_precheck; // the row of this path (compared without regard to case) starts checked
    BOOL m_keepFiles = FALSE;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCheckAll() { CheckAll(TRUE); }
    void OnClearAll() { CheckAll(FALSE); }
    void CheckAll(BOOL checked);

    // The entries the rows show, one each, in row order.
    std::vector<std::unique_ptr<CAlbumListEntry>> m_entries;

    DECLARE_MESSAGE_MAP()
};

// Whether row of a check-box list control is checked, and checking it.
BOOL IsListRowChecked(HWND list, int row);
void SetListRowChecked(HWND list, int row, BOOL checked);
