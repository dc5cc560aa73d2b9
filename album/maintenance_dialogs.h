// album/maintenance_dialogs.h
//
// The dialogs that drive the album maintenance runs: backup (616), CD package (622), restore
// (617) and merge (624). Each is constructed with its option record, run modally, and writes
// the record (and its path histories, section "Album") only on OK.
#pragma once

#include "album/maintenance_options.h"
#include "core/base_sheet.h"

class CBackupDlg : public CContextHelpDialog {
public:
    CBackupDlg(CWnd* parent, CBackupOptions* options, BOOL nothingSelected);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnBrowse();

    CBackupOptions* m_options;
    BOOL m_nothingSelected;

    DECLARE_MESSAGE_MAP()
};

class CPrepareCDDlg : public CContextHelpDialog {
public:
    CPrepareCDDlg(CWnd* parent, CBackupOptions* options, BOOL nothingSelected);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnBrowse();
    void OnChoice();

    CBackupOptions* m_options;
    BOOL m_nothingSelected;

    DECLARE_MESSAGE_MAP()
};

class CRestoreDlg : public CContextHelpDialog {
public:
    CRestoreDlg(CWnd* parent, CRestoreOptions* options);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnBrowse();
    void OnBrowseImages();
    void OnBrowseSounds();
    void OnChoice();

    CRestoreOptions* m_options;

    DECLARE_MESSAGE_MAP()
};

class CMergeAlbumDlg : public CContextHelpDialog {
public:
    CMergeAlbumDlg(CWnd* parent, CRestoreOptions* options, LPCTSTR albumPath);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnBrowse();
    void OnChoice();

    CRestoreOptions* m_options;
    CString m_albumPath;
    CStringArray m_listedPaths; // the list's entries, by their index

    DECLARE_MESSAGE_MAP()
};
