// album/maintenance/maintenance_dialogs.h
//
// The dialogs that drive the album maintenance runs: backup (616), CD package (622), restore
// (617), merge (624), and the fields mapping (618) and data conflict question (621) of
// restore, merge and import; and the folder question of the album manager's search for
// albums, "Select directory" (284). Each is constructed with its option record, run modally,
// and writes the record (and its path histories, section "Album") only on OK.
#pragma once

#include "album/maintenance/album_restore.h"
#include "album/maintenance/maintenance_options.h"
#include "core/dialogs/base_sheet.h"

#include <functional>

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

// "Data conflict": an item the album has and the source has too, with different values in a
// mapped field. The caller sets the values and the mode; the result is IDOK ("Set": m_value
// and m_mode taken), kConflictLeave (the current value stays; m_mode taken) or IDCANCEL.
class CDataConflictDlg : public CContextHelpDialog {
public:
    CDataConflictDlg(CWnd* parent, LPCTSTR itemPath, LPCTSTR targetField, LPCTSTR sourceField);

    CString m_current;
    CString m_new;
    CString m_value; // the text under "Data to save:"
    int m_mode = kConflictAsk;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void Take();
    void OnTakeCurrent();
    void OnTakeNew();
    void OnLeave();

    CString m_itemPath;
    CString m_targetField;
    CString m_sourceField;

    DECLARE_MESSAGE_MAP()
};

// The conflicts of a run asked with the data conflict dialog, owned by the window given;
// showProgress, when given, hides the run's progress while the question is up.
class CConflictDialogResolver : public IDataConflictResolver {
public:
    explicit CConflictDialogResolver(HWND owner, std::function<void(BOOL)> showProgress = {})
        : m_owner(owner)
        , m_showProgress(std::move(showProgress))
    {
    }
    int ResolveConflict(LPCTSTR itemPath, LPCTSTR targetField, LPCTSTR sourceField,
        LPCTSTR currentValue, LPCTSTR newValue, int& mode, CString& value) override;

private:
    HWND m_owner;
    std::function<void(BOOL)> m_showProgress;
};

// "Fields Mapping": which field of the source feeds each field of the album. Opens on the
// mapping it is given (the automatic one); OK replaces it with the rows' records in order.
class CFieldsMappingDlg : public CContextHelpDialog {
public:
    CFieldsMappingDlg(CWnd* parent, const std::vector<CFieldListEntry>& sources,
        const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void ShowRow(int row);
    void OnLink();
    void OnRemoveLink();
    void OnClearAll();
    void OnAuto();
    void OnSourceChanged(NMHDR* pNMHDR, LRESULT* pResult);

    const std::vector<CFieldListEntry>& m_sources;
    const std::vector<CFieldListEntry>& m_targets;
    std::vector<CFieldMapping>& m_mapping;
    std::vector<CFieldMapping> m_rows;

    DECLARE_MESSAGE_MAP()
};

// The mapping of a run chosen in the fields mapping dialog, owned by the window given.
class CMappingDialogMapper : public IFieldsMapper {
public:
    explicit CMappingDialogMapper(HWND owner)
        : m_owner(owner)
    {
    }
    BOOL MapFields(const std::vector<CFieldListEntry>& sources,
        const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping) override;

private:
    HWND m_owner;
};

// "Select directory": a folder to start from (typed or browsed for) and whether its subfolders
// count. The window title is the caller's, and the folder browser takes it too.
class CSelectDirDlg : public CContextHelpDialog {
public:
    CSelectDirDlg(CWnd* parent, LPCTSTR title);

    CString m_folder; // empty at start; a folder on OK
    BOOL m_includeSubfolders = TRUE;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnBrowse();

    CString m_title;

    DECLARE_MESSAGE_MAP()
};
