// album/create_albums_dlg.h
//
// "Create albums": the choices for making one album per folder of a folder tree: the start
// folder and filter (with their histories, section "AlbumMan", ScanPath and ScanFilter),
// whether subfolders are included and thumbnails saved, and whether the new albums go into
// one chosen folder (made after asking when it does not exist) or each into its own folder,
// and, through "Custom fields...", the custom field names the new albums get (the caller's
// list, edited in place). The dialog only fills its members; the album manager acts on them
// after Start.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

class CCreateAlbumsDlg : public CContextHelpDialog {
public:
    CCreateAlbumsDlg(CWnd* parent, CStringArray* customFieldNames);

    CStringArray* m_customFieldNames; // the caller's; the new albums' custom fields
    CString m_startFolder;
    CString m_destination; // the Albums data folder at first
    BOOL m_putIntoFolder = FALSE;
    BOOL m_includeSubfolders = TRUE;
    BOOL m_saveThumbnails = TRUE;
    CString m_filter;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPutIntoFolder();
    void OnBrowseStart();
    void OnBrowseDestination();
    // "Custom fields...": the field names the new albums get, in the custom fields dialog.
    void OnCustomFields();
    void EnableDestination();

    DECLARE_MESSAGE_MAP()
};
