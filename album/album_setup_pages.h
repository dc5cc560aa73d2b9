// album/album_setup_pages.h
//
// The pages with which the user sets up one album: its general data (name, folders,
// thumbnails, labels in sorting), its categories, its custom fields and its synchronised
// folders, and the modal form of the synchronise settings that the Synchronize command runs.
// The categories and custom fields pages also serve the new-album wizard in their wizard
// forms. Each page works on copies and writes the caller's records only when its data are
// saved; the album document applies the records after the sheet's OK.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

#include <memory>

class ItemInitialValues;
class SyncSettings;

// "General" (239): the album's name, folders and thumbnail and label choices.
class CAlbumGeneralPage : public CContextHelpPage {
public:
    CAlbumGeneralPage();

    BOOL m_removeThumbnails = FALSE; // the user asked to drop the stored thumbnails
    BOOL m_categoriesOnDrop = FALSE;
    CString m_albumName;
    CString m_defaultFolder;
    CString m_albumPath;
    BOOL m_saveThumbs = TRUE;
    CString m_soundFolder;
    int m_labelUsage; // 0 don't use, 1 instead of file names, 2 group labeled items

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSaveThumbs();
    void OnBrowseDrop();
    void OnBrowseSound();

    DECLARE_MESSAGE_MAP()
};

// A page of the new-album wizard paints its picture into the frame control 1306 (the
// setup sheet's pages have none).
class CWizardPicturePage : public CContextHelpPage {
public:
    using CContextHelpPage::CContextHelpPage;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A one-column list of names that the user adds to, deletes from, renames in place and
// reorders; each row keeps an id. The categories and custom fields pages are two uses.
class CNameListPage : public CWizardPicturePage {
public:
    CNameListPage(UINT templateId, int listId, int deleteId, BOOL wizard);

    BOOL IsModified() const { return m_modified; }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // In the wizard Finish may come on any page: the page's rows are taken as on leaving it.
    BOOL OnWizardFinish() override;

protected:
    virtual void FillRows() = 0;
    virtual CString NewRowName() = 0;
    virtual DWORD NewRowId() = 0;
    // Where New puts its row when nothing is selected: the end, or the top.
    virtual BOOL NewRowAtTop() { return FALSE; }

    HWND List() const { return ::GetDlgItem(m_hWnd, m_listId); }
    int SelectedRow() const;
    void SelectRow(int row);
    void InsertRow(int at, LPCTSTR text, DWORD id);
    int RowCount() const;
    CString RowText(int row) const;
    DWORD RowId(int row) const;
    void UpdateButtons();

    void OnNew();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void MoveSelected(int step);

    int m_listId;
    int m_deleteId;
    BOOL m_wizard;
    BOOL m_modified = FALSE;

    DECLARE_MESSAGE_MAP()
};

// "Categories" (240; 743 in the wizard): the album's category names and their ids.
class CAlbumCategoriesPage : public CNameListPage {
public:
    // map and names are the album's (or the wizard's), written when the page saves;
    // initialValues, in the wizard, gets the same lists.
    CAlbumCategoriesPage(CMapStringToPtr* map, CStringArray* names,
        ItemInitialValues* initialValues = nullptr, BOOL wizard = FALSE);

    void OnOK() override;
    BOOL OnKillActive() override;
    BOOL OnSetActive() override;
    void Save();

protected:
    void FillRows() override;
    CString NewRowName() override;
    DWORD NewRowId() override { return ++m_largestId; }
    void OnCopy();
    void OnPaste();

    CMapStringToPtr* m_map;
    CStringArray* m_names;
    ItemInitialValues* m_initialValues;
    DWORD m_largestId = 0;

    DECLARE_MESSAGE_MAP()
};

// "Custom fields" (241; 288 in the wizard): the album's custom field names. After a save in
// the setup form, m_positions holds, in row order, each row's position in the list the page
// started from (new rows count on past its end), so the sheet can carry the items' values.
// With dialog set it is the modal "Custom fields" (445), run with DoModal: its OK saves the
// rows and ends with IDOK; its Cancel, Escape and the close box end with IDCANCEL.
class CCustomFieldsPage : public CNameListPage {
public:
    // initialValues: the wizard's record, whose field values "Initial values..." edits (the
    // button is the wizard page's only, and only with a first scan to give them to).
    CCustomFieldsPage(CStringArray* names, BOOL wizard = FALSE, BOOL dialog = FALSE,
        ItemInitialValues* initialValues = nullptr);

    void OnOK() override;
    BOOL OnKillActive() override;
    BOOL OnSetActive() override;
    void Save();

    CDWordArray m_positions;

protected:
    void FillRows() override;
    CString NewRowName() override;
    DWORD NewRowId() override { return m_nextRowId++; }
    BOOL NewRowAtTop() override { return TRUE; }
    // The rows saved as a field template, or a template's names taken as the rows; both
    // choose in the name chooser, where templates can also be deleted.
    void OnSaveTemplate();
    void OnLoadTemplate();
    void FillFromNames(const CStringArray& names);
    void OnInitialValues();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CStringArray* m_names;
    ItemInitialValues* m_initialValues; // not owned; the wizard's
    DWORD m_nextRowId = 0;
    BOOL m_dialog; // the modal form

    DECLARE_MESSAGE_MAP()
};

// The synchronised folders and their choices: the sheet's "Synchronize" page (758) and the
// Synchronize command's dialog (759), which lacks the folder buttons and the watch choices.
class CAlbumSyncForm {
public:
    explicit CAlbumSyncForm(SyncSettings* settings);
    ~CAlbumSyncForm();

    // The controls from the settings' copy; the copy back to the settings, FALSE (the user
    // told) when Monitoring would watch more folders than a watch can.
    void Show(HWND dialog, BOOL page);
    BOOL Save(HWND dialog, BOOL page);
    void AddFolder(HWND dialog);
    void RemoveFolder(HWND dialog);
    void UpdatePeriod(HWND dialog);
    // "Initial values...": edits the form's copy, which Save hands to the settings.
    void EditInitialValues(HWND dialog);

    SyncSettings* m_settings;
    std::unique_ptr<ItemInitialValues> m_initialValues; // the copy, from Show on
};

class CAlbumSyncPage : public CContextHelpPage {
public:
    explicit CAlbumSyncPage(SyncSettings* settings);

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;

protected:
    void OnAdd() { m_form.AddFolder(m_hWnd); }
    void OnRemove() { m_form.RemoveFolder(m_hWnd); }
    void OnPeriodic() { m_form.UpdatePeriod(m_hWnd); }
    void OnInitialValues() { m_form.EditInitialValues(m_hWnd); }

    CAlbumSyncForm m_form;
    BOOL m_checked = FALSE; // the values passed their check on leaving the page

    DECLARE_MESSAGE_MAP()
};

class CAlbumSyncDlg : public CContextHelpDialog {
public:
    CAlbumSyncDlg(CWnd* parent, SyncSettings* settings);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnInitialValues() { m_form.EditInitialValues(m_hWnd); }

    CAlbumSyncForm m_form;

    DECLARE_MESSAGE_MAP()
};
