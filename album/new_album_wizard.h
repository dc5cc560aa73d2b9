// album/new_album_wizard.h
//
// The new-album wizard: the location page (where the album file goes and what it is called),
// the general-properties page (folders and the first folder scan), then the wizard forms of
// the categories and custom fields pages. RunNewAlbumWizard (CAlbumDoc) runs them on a
// document; CreateNewAlbum makes the album file the wizard describes, fills it from the
// chosen folder and lists it with the albums.
#pragma once

#include "album/album_setup_pages.h"
#include "core/dialogs/base_sheet.h"
#include "platform/afx/cstring.h"

class ItemInitialValues;

class CNewAlbumCreatePage : public CWizardPicturePage {
public:
    CNewAlbumCreatePage(LPCTSTR name, BOOL lastPage);

    BOOL m_lastPage;
    CString m_folder; // where the album file is created
    CString m_albumName;
    CString m_path; // folder + name + ".kda", once the values passed

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The checks of leaving the page; FALSE (the user told, the control focused) keeps it.
    BOOL TakeValues();
    void OnBrowse();

    DECLARE_MESSAGE_MAP()
};

class CNewAlbumGeneralPage : public CWizardPicturePage {
public:
    explicit CNewAlbumGeneralPage(ItemInitialValues* initialValues);

    BOOL m_goingBack = FALSE;
    ItemInitialValues* m_initialValues; // not owned; may be null
    BOOL m_categoryPerSubfolder = FALSE;
    BOOL m_includeSubfolders = TRUE;
    CString m_dropFolder;
    CString m_scanFolder;
    BOOL m_saveThumbs = TRUE;
    CString m_filter;
    CString m_soundFolder;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnIncludeSubfolders();
    void OnBrowseDrop();
    void OnBrowseScan();
    void OnBrowseSound();

    DECLARE_MESSAGE_MAP()
};

// What the wizard asks to be scanned into the new album (folder empty: nothing).
struct NewAlbumScan {
    CString folder;
    BOOL includeSubfolders = TRUE;
    CString filter;
};

// The whole of a new album: the wizard on a fresh document (custom fields "Date" and
// "Location" to start from); on Finish the album file is made, a folder to fill it from
// becomes one of its synchronised folders and is scanned, and the album joins the album
// list. TRUE and the album's path when one was made.
BOOL CreateNewAlbum(HWND owner, CString& albumPath);

// A new album that keeps the folder in step: the same wizard with the folder's name as the
// album's and the folder as the one to fill it from (the person may still change both). TRUE
// and the album's path when one was made.
BOOL CreateAlbumFromFolder(HWND frame, LPCTSTR folder, CString* albumPath);

// A new album file joins the album list (unless listed already); "Unable to create album!"
// and FALSE when it cannot.
BOOL ConnectNewAlbum(HWND owner, LPCTSTR path);

// Restore into a new album: the wizard's location page alone, the restore dialog (a backup
// and what to take from it), then a new album file at that place filled from the backup,
// which keeps the name given in the wizard. The album joins the album list only when the
// restore succeeded; otherwise the new file is deleted. Nothing is made when the person
// cancels either dialog. TRUE and the album's path when one was made.
BOOL RestoreIntoNewAlbum(HWND owner, CString& albumPath);
