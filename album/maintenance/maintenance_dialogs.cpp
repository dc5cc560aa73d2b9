// album/maintenance/maintenance_dialogs.cpp
//
// Backup, CD package, restore and merge dialogs: check boxes bound to the option record's
// flags, path combos with their histories, browse buttons, and the groups that follow
// their check boxes.
#include "album/maintenance/maintenance_dialogs.h"

#include "core/album_list.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/look_alike_search.h"
#include "core/string_resources.h"
#include "resources/corvan/album_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <cstring>

namespace {

constexpr UINT kMaintenanceDialogsBrowseIcon = 320;
constexpr UINT kNoBackupNameText = 59875;
constexpr UINT kPackageFolderTitle = 59768;
constexpr UINT kRestoreImagesTitle = 59767;
constexpr UINT kRestoreSoundsTitle = 59802;
constexpr UINT kConflictItemText = 59763;
constexpr UINT kConflictCurrentText = 59764;
constexpr UINT kConflictNewText = 59765;
constexpr UINT kTakeIcon = 356;
constexpr UINT kBrowseTip = 59489;
constexpr UINT kNoStartFolderText = 59442;
// One section holds the histories of all the path combos here; the name passed with each, such as
// BackupFiles, keeps them apart.
constexpr const char* kMaintenanceDialogsSection = "Album";
// File dialog filters are pairs of label and pattern, each ended by a zero byte, with an empty
// string closing the list. They must stay plain character data: turning one into a CString would
// cut it at the first zero.
constexpr const char* kBackupFilter = "Album backup files (*.kdb)\0*.kdb\0All files (*.*)\0*.*\0\0";
constexpr const char* kAlbumFilter = "Album files (*.kda)\0*.kda\0All files (*.*)\0*.*\0\0";

BOOL MaintenanceDialogsIsChecked(HWND dialog, int id)
{
    // A box in the third, greyed state counts as off.
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED ? TRUE : FALSE;
}

void MaintenanceDialogsCheck(HWND dialog, int id, DWORD on)
{
    ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The history, then the preset: its entry selected (added when missing); an empty preset
// selects the first entry.
void FillPathCombo(HWND dialog, int id, LPCTSTR history, const CString& preset)
{
    HWND combo = ::GetDlgItem(dialog, id);
    // The history has to be loaded first, because the preset is looked up in it.
    LoadComboHistory(combo, kMaintenanceDialogsSection, history, TRUE);
    // With an empty history there is no entry 0, and the combo is left without a selection.
    if (preset.IsEmpty()) {
        ::SendMessage(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    // The search ignores case and gives a negative value when nothing matches; the preset then
    // goes in at the top. With the entries A and B, preset B selects index 1, while preset C is
    // inserted at index 0 and selected there.
    LRESULT at = ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(preset)));
    if (at < 0)
        at = ::SendMessage(
            combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(preset)));
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

CString AskForFile(
    HWND owner, const CString& start, const char* filter, const char* extension, BOOL save)
{
    char path[MAX_PATH] = {};
    // The zeroed buffer and the limit of MAX_PATH - 1 keep the copy terminated, as strncpy adds no
    // zero when it runs out of room. A longer start text is cut at 259 characters.
    std::strncpy(path, start, MAX_PATH - 1);
    OPENFILENAME request {};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.lpstrFile = path;
    request.nMaxFile = MAX_PATH;
    request.lpstrDefExt = extension;
    // Saving asks before an existing file is replaced; opening accepts just files that exist.
    request.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileName(&request) : GetOpenFileName(&request);
    // FALSE stands for a cancel and for a failure of the file dialog alike, so the caller sees an
    // empty path in both cases.
    return chosen ? CString(path) : CString();
}

void BrowseFileInto(HWND dialog, int id, const char* filter, const char* extension, BOOL save)
{
    // The file dialog starts from the control's present text. After a cancel both that text and
    // the focus stay where they were.
    const CString chosen
        = AskForFile(dialog, GetDlgItemString(dialog, id), filter, extension, save);
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(dialog, id, chosen);
        ::SetFocus(::GetDlgItem(dialog, id));
    }
}

// The control's text without surrounding blanks; FALSE when nothing is left, the user told
// (messageId, stop icon) and the control focused, so that the dialog stays.
BOOL TakeRequiredText(HWND dialog, int id, UINT messageId, CString& text)
{
    text = GetDlgItemString(dialog, id);
    text.Trim();
    if (!text.IsEmpty())
        return TRUE;
    AppMessageBox(dialog, LoadResString(messageId), MB_OK | MB_ICONSTOP);
    ::SetFocus(::GetDlgItem(dialog, id));
    return FALSE;
}

void BrowseFolderInto(HWND dialog, int id, UINT titleId)
{
    // An empty result means no folder was chosen, and the typed text is kept. Unlike
    // BrowseFileInto, this passes no start location.
    const CString chosen = BrowseForFolderPath(dialog, LoadResString(titleId));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(dialog, id, chosen);
        ::SetFocus(::GetDlgItem(dialog, id));
    }
}

} // namespace

// ---- backup -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBackupDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CBackupDlg::CBackupDlg(CWnd* parent, CBackupOptions* options, BOOL nothingSelected)
    : m_options(options)
    , m_nothingSelected(nothingSelected)
{
    // The options record is kept by pointer, read in OnInitDialog and written in OnOK, so it must
    // outlive the dialog.
    InitModalIndirect(FindAlbumDialog(IDD_BACKUP_ALBUM), parent);
}

BOOL CBackupDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetButtonIcon(m_hWnd, IDC_ALBUM_BROWSE, kMaintenanceDialogsBrowseIcon, 16, 16);
    FillPathCombo(m_hWnd, IDC_MAINT_FILE, "BackupFiles", m_options->GetTargetPath());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_SELECTED_ONLY, m_options->GetSelectedOnly());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_IMAGES, m_options->GetImages());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_THUMBNAILS, m_options->GetThumbnails());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_CATEGORIES, m_options->GetCategories());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_SOUNDS, m_options->GetSounds());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MAINT_SELECTED_ONLY), !m_nothingSelected);
    return TRUE;
}

void CBackupDlg::OnBrowse()
{
    BrowseFileInto(m_hWnd, IDC_MAINT_FILE, kBackupFilter, "kdb", TRUE);
}

void CBackupDlg::OnOK()
{
    CString name;
    // Tested before anything is stored: with no name the dialog stays open and the options keep
    // their old values.
    if (!TakeRequiredText(m_hWnd, IDC_MAINT_FILE, kNoBackupNameText, name))
        return;
    m_options->SetSelectedOnly(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_SELECTED_ONLY));
    m_options->SetImages(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_IMAGES));
    m_options->SetThumbnails(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_THUMBNAILS));
    m_options->SetCategories(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_CATEGORIES));
    m_options->SetSounds(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_SOUNDS));
    // A name without an extension is a backup file.
    const int slash = name.ReverseFind('/');
    if (name.Mid(slash + 1).Find('.') < 0)
        name += ".kdb";
    m_options->SetTargetPath(name);
    ::SetDlgItemText(m_hWnd, IDC_MAINT_FILE, name);
    // The control was given the completed name first, so the history gets the same path as the
    // options record, added extension included.
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_FILE), kMaintenanceDialogsSection, "BackupFiles");
    EndDialog(IDOK);
}

// ---- CD package -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrepareCDDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_MAINT_IMAGES, OnChoice)
ON_BN_CLICKED(IDC_MAINT_SOUNDS, OnChoice)
END_MESSAGE_MAP()

CPrepareCDDlg::CPrepareCDDlg(CWnd* parent, CBackupOptions* options, BOOL nothingSelected)
    : m_options(options)
    , m_nothingSelected(nothingSelected)
{
    InitModalIndirect(FindAlbumDialog(IDD_PREPARE_CD), parent);
}

BOOL CPrepareCDDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetButtonIcon(m_hWnd, IDC_ALBUM_BROWSE, kMaintenanceDialogsBrowseIcon, 16, 16);
    FillPathCombo(m_hWnd, IDC_MAINT_FILE, "CDSaveFiles", m_options->GetTargetPath());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_SELECTED_ONLY, m_options->GetSelectedOnly());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_THUMBNAILS, m_options->GetThumbnails());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_IMAGES, m_options->GetImages());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_CATEGORIES, m_options->GetCategories());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_SOUNDS, m_options->GetSounds());
    ::SetDlgItemText(m_hWnd, IDC_MAINT_IMAGE_DUP, m_options->GetImageDupName());
    ::SetDlgItemText(m_hWnd, IDC_MAINT_CD_SOUND_DUP, m_options->GetSoundDupName());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MAINT_SELECTED_ONLY), !m_nothingSelected);
    // Setting a check box from code sends no click message, so the dependent fields are brought
    // into line once by hand.
    OnChoice();
    return TRUE;
}

void CPrepareCDDlg::OnChoice()
{
    // The box comes first, then the controls that follow its state, then a 0 that ends the list. A
    // control added to the group goes before the 0.
    EnableDlgItemsByCheck(
        m_hWnd, IDC_MAINT_IMAGES, IDC_MAINT_IMAGE_DUP_LABEL, IDC_MAINT_IMAGE_DUP, 0);
    EnableDlgItemsByCheck(
        m_hWnd, IDC_MAINT_SOUNDS, IDC_MAINT_SOUND_DUP_LABEL, IDC_MAINT_CD_SOUND_DUP, 0);
}

void CPrepareCDDlg::OnBrowse()
{
    // The target of a package is a folder, although it shares its control id and its option field
    // with the file name of a backup.
    BrowseFolderInto(m_hWnd, IDC_MAINT_FILE, kPackageFolderTitle);
}

void CPrepareCDDlg::OnOK()
{
    m_options->SetSelectedOnly(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_SELECTED_ONLY));
    m_options->SetThumbnails(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_THUMBNAILS));
    m_options->SetImages(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_IMAGES));
    m_options->SetCategories(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_CATEGORIES));
    m_options->SetSounds(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_SOUNDS));
    m_options->SetTargetPath(GetDlgItemString(m_hWnd, IDC_MAINT_FILE));
    // The two duplicate names are stored even when their box is off and the field is disabled, so
    // they appear again when the dialog is next opened on the same record.
    m_options->SetImageDupName(GetDlgItemString(m_hWnd, IDC_MAINT_IMAGE_DUP));
    m_options->SetSoundDupName(GetDlgItemString(m_hWnd, IDC_MAINT_CD_SOUND_DUP));
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_FILE), kMaintenanceDialogsSection, "CDSaveFiles");
    EndDialog(IDOK);
}

// ---- restore ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRestoreDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_MAINT_IMAGE_BROWSE, OnBrowseImages)
ON_BN_CLICKED(IDC_MAINT_SOUND_BROWSE, OnBrowseSounds)
ON_BN_CLICKED(IDC_MAINT_IMAGES, OnChoice)
ON_BN_CLICKED(IDC_MAINT_SOUNDS, OnChoice)
END_MESSAGE_MAP()

CRestoreDlg::CRestoreDlg(CWnd* parent, CRestoreOptions* options)
    : m_options(options)
{
    InitModalIndirect(FindAlbumDialog(IDD_RESTORE_ALBUM), parent);
}

BOOL CRestoreDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    for (int id : { IDC_ALBUM_BROWSE, IDC_MAINT_IMAGE_BROWSE, IDC_MAINT_SOUND_BROWSE })
        SetButtonIcon(m_hWnd, id, kMaintenanceDialogsBrowseIcon, 16, 16);
    // Each of the three combos has its own history and its own preset. OnOK saves under the same
    // three history names, so a name changed here must be changed there too, or the saved entries
    // would not be offered again.
    FillPathCombo(m_hWnd, IDC_MAINT_FILE, "RestoreFiles", m_options->GetSourceFile());
    FillPathCombo(m_hWnd, IDC_MAINT_IMAGE_FOLDER, "RestoreImages", m_options->GetImageFolder());
    FillPathCombo(m_hWnd, IDC_MAINT_SOUND_FOLDER, "RestoreSounds", m_options->GetSoundFolder());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_DATA, m_options->GetData());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_THUMBNAILS, m_options->GetThumbnails());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_CATEGORIES, m_options->GetCategories());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_IMAGES, m_options->GetImages());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_SOUNDS, m_options->GetSounds());
    ::SetDlgItemText(m_hWnd, IDC_MAINT_IMAGE_DUP, m_options->GetImageDupName());
    ::SetDlgItemText(m_hWnd, IDC_MAINT_SOUND_DUP, m_options->GetSoundDupName());
    OnChoice();
    return TRUE;
}

void CRestoreDlg::OnChoice()
{
    // The folder combo, its label, the browse button and the duplicate name are switched as one
    // group by the images box, and the sounds box has a matching group. The data, thumbnail and
    // category boxes have no dependent controls, so their clicks are not routed here.
    EnableDlgItemsByCheck(m_hWnd, IDC_MAINT_IMAGES, IDC_MAINT_IMAGE_FOLDER,
        IDC_MAINT_IMAGE_FOLDER_LABEL, IDC_MAINT_IMAGE_BROWSE, IDC_MAINT_IMAGE_DUP_LABEL,
        IDC_MAINT_IMAGE_DUP, 0);
    EnableDlgItemsByCheck(m_hWnd, IDC_MAINT_SOUNDS, IDC_MAINT_SOUND_FOLDER,
        IDC_MAINT_SOUND_FOLDER_LABEL, IDC_MAINT_SOUND_BROWSE, IDC_MAINT_SOUND_DUP_LABEL,
        IDC_MAINT_SOUND_DUP, 0);
}

void CRestoreDlg::OnBrowse()
{
    // FALSE asks for an open dialog, since a backup to be restored must already exist.
    BrowseFileInto(m_hWnd, IDC_MAINT_FILE, kBackupFilter, "kdb", FALSE);
}

void CRestoreDlg::OnBrowseImages()
{
    BrowseFolderInto(m_hWnd, IDC_MAINT_IMAGE_FOLDER, kRestoreImagesTitle);
}

void CRestoreDlg::OnBrowseSounds()
{
    BrowseFolderInto(m_hWnd, IDC_MAINT_SOUND_FOLDER, kRestoreSoundsTitle);
}

void CRestoreDlg::OnOK()
{
    // Folders and duplicate names are stored whether or not their box is ticked; the flags that go
    // with them are stored separately further down.
    m_options->SetSourceFile(GetDlgItemString(m_hWnd, IDC_MAINT_FILE));
    m_options->SetImageFolder(GetDlgItemString(m_hWnd, IDC_MAINT_IMAGE_FOLDER));
    m_options->SetSoundFolder(GetDlgItemString(m_hWnd, IDC_MAINT_SOUND_FOLDER));
    m_options->SetImageDupName(GetDlgItemString(m_hWnd, IDC_MAINT_IMAGE_DUP));
    m_options->SetSoundDupName(GetDlgItemString(m_hWnd, IDC_MAINT_SOUND_DUP));
    m_options->SetData(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_DATA));
    m_options->SetThumbnails(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_THUMBNAILS));
    m_options->SetCategories(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_CATEGORIES));
    m_options->SetImages(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_IMAGES));
    m_options->SetSounds(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_SOUNDS));
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_FILE), kMaintenanceDialogsSection, "RestoreFiles");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_IMAGE_FOLDER), kMaintenanceDialogsSection, "RestoreImages");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_SOUND_FOLDER), kMaintenanceDialogsSection, "RestoreSounds");
    EndDialog(IDOK);
}

// ---- merge ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMergeAlbumDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_MERGE_FROM_MANAGER, OnChoice)
ON_BN_CLICKED(IDC_MERGE_EXTERNAL, OnChoice)
END_MESSAGE_MAP()

CMergeAlbumDlg::CMergeAlbumDlg(CWnd* parent, CRestoreOptions* options, LPCTSTR albumPath)
    : m_options(options)
    , m_albumPath(albumPath ? albumPath : "")
{
    InitModalIndirect(FindAlbumDialog(IDD_MERGE_ALBUM), parent);
}

BOOL CMergeAlbumDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetButtonIcon(m_hWnd, IDC_ALBUM_BROWSE, kMaintenanceDialogsBrowseIcon, 16, 16);
    HWND list = ::GetDlgItem(m_hWnd, IDC_MERGE_ALBUMS);
    CPtrArray entries;
    LoadAlbumList(entries);
    int chosen = -1;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(entries[i]);
        // The album passed to the constructor is left out, compared without regard to case, so
        // that it cannot be picked from the list as a source for itself.
        if (entry->path.CompareNoCase(m_albumPath) != 0) {
            const CString shown = entry->name.IsEmpty() ? entry->path : entry->name;
            ::SendMessage(
                list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(shown)));
            // chosen is the row this entry is about to take. With the album itself first, then B
            // and C, and C as the present source, B gets row 0 and chosen becomes 1.
            if (entry->path == m_options->GetSourceFile())
                chosen = static_cast<int>(m_listedPaths.GetSize());
            // m_listedPaths[n] belongs to row n of the list box, and OnOK relies on that. Both
            // must be appended to in the same pass, and a list box that sorted its rows would
            // break the pairing.
            m_listedPaths.Add(entry->path);
        }
        // The pointer array does not free what it points to, so each entry is deleted here, the
        // one left out of the list included.
        delete entry;
    }
    // A source already found in the list is not offered in the file combo as well; the empty
    // preset makes the combo select its first history entry instead.
    FillPathCombo(
        m_hWnd, IDC_MAINT_FILE, "MergeFiles", chosen < 0 ? m_options->GetSourceFile() : "");
    if (chosen >= 0)
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    // A source that matches no listed album opens the dialog on the external file choice.
    const BOOL external = chosen < 0;
    MaintenanceDialogsCheck(m_hWnd, IDC_MERGE_FROM_MANAGER, !external);
    MaintenanceDialogsCheck(m_hWnd, IDC_MERGE_EXTERNAL, external);
    MaintenanceDialogsCheck(m_hWnd, IDC_MERGE_CATEGORIES, m_options->GetCategories());
    MaintenanceDialogsCheck(m_hWnd, IDC_MAINT_THUMBNAILS, m_options->GetThumbnails());
    OnChoice();
    return TRUE;
}

void CMergeAlbumDlg::OnChoice()
{
    // The two ways of naming a source exclude each other: either the album list is enabled, or the
    // file combo with its browse button.
    const BOOL external = MaintenanceDialogsIsChecked(m_hWnd, IDC_MERGE_EXTERNAL);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MERGE_ALBUMS), !external);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MAINT_FILE), external);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ALBUM_BROWSE), external);
}

void CMergeAlbumDlg::OnBrowse()
{
    BrowseFileInto(m_hWnd, IDC_MAINT_FILE, kAlbumFilter, "kda", FALSE);
}

void CMergeAlbumDlg::OnOK()
{
    m_options->SetCategories(MaintenanceDialogsIsChecked(m_hWnd, IDC_MERGE_CATEGORIES));
    m_options->SetThumbnails(MaintenanceDialogsIsChecked(m_hWnd, IDC_MAINT_THUMBNAILS));
    if (MaintenanceDialogsIsChecked(m_hWnd, IDC_MERGE_EXTERNAL)) {
        m_options->SetSourceFile(GetDlgItemString(m_hWnd, IDC_MAINT_FILE));
    } else {
        const int at
            = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_MERGE_ALBUMS, LB_GETCURSEL, 0, 0));
        // Without a selected row LB_GETCURSEL gives LB_ERR, which is -1. The test then fails and
        // the record keeps the source file it had.
        if (at >= 0 && at < m_listedPaths.GetSize())
            m_options->SetSourceFile(m_listedPaths[at]);
    }
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_MAINT_FILE), kMaintenanceDialogsSection, "MergeFiles");
    EndDialog(IDOK);
}

// ---- data conflict ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDataConflictDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_CONFLICT_TAKE_CURRENT, OnTakeCurrent)
ON_BN_CLICKED(IDC_CONFLICT_TAKE_NEW, OnTakeNew)
ON_BN_CLICKED(IDC_CONFLICT_LEAVE, OnLeave)
END_MESSAGE_MAP()

CDataConflictDlg::CDataConflictDlg(
    CWnd* parent, LPCTSTR itemPath, LPCTSTR targetField, LPCTSTR sourceField)
    : m_itemPath(itemPath ? itemPath : "")
    , m_targetField(targetField ? targetField : "")
    , m_sourceField(sourceField ? sourceField : "")
{
    InitModalIndirect(FindAlbumDialog(IDD_DATA_CONFLICT), parent);
}

BOOL CDataConflictDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetButtonIcon(m_hWnd, IDC_CONFLICT_TAKE_CURRENT, kTakeIcon, 16, 16);
    SetButtonIcon(m_hWnd, IDC_CONFLICT_TAKE_NEW, kTakeIcon, 16, 16);
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_ITEM, FormatResString(kConflictItemText, m_itemPath));
    ::SetDlgItemText(
        m_hWnd, IDC_CONFLICT_CURRENT_LABEL, FormatResString(kConflictCurrentText, m_targetField));
    ::SetDlgItemText(
        m_hWnd, IDC_CONFLICT_NEW_LABEL, FormatResString(kConflictNewText, m_sourceField));
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_CURRENT, m_current);
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_NEW, m_new);
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_TO_SAVE, m_current);
    // The position in this array is the mode number: 0 asks, 1 overwrites, 2 keeps. The order has
    // to agree with the kConflict constants that Take stores, or a chosen mode would come back as
    // a different one at the next conflict.
    const int modes[] = { IDC_CONFLICT_ASK, IDC_CONFLICT_OVERWRITE, IDC_CONFLICT_KEEP };
    for (int i = 0; i < 3; ++i)
        MaintenanceDialogsCheck(m_hWnd, modes[i], m_mode == i);
    return TRUE;
}

void CDataConflictDlg::Take()
{
    // The answer is copied into members because the controls are gone once DoModal returns. Asking
    // is the fallback when neither of the other two modes is marked.
    m_value = GetDlgItemString(m_hWnd, IDC_CONFLICT_TO_SAVE);
    m_mode = MaintenanceDialogsIsChecked(m_hWnd, IDC_CONFLICT_OVERWRITE)
        ? kConflictTakeNew
        : (MaintenanceDialogsIsChecked(m_hWnd, IDC_CONFLICT_KEEP) ? kConflictKeepCurrent
                                                                  : kConflictAsk);
}

void CDataConflictDlg::OnOK()
{
    Take();
    EndDialog(IDOK);
}

void CDataConflictDlg::OnLeave()
{
    // The current value stays, whatever was typed.
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_TO_SAVE, m_current);
    // Take reads the field, so the current value had to be put there first. Leave ends with its
    // own code, which lets ResolveConflict tell it from OK, and the chosen mode is still handed
    // on.
    Take();
    EndDialog(kConflictLeave);
}

// Fills the field to be saved and nothing more: the dialog stays open, the text can still be
// edited, and OK accepts it.
void CDataConflictDlg::OnTakeCurrent()
{
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_TO_SAVE, m_current);
}

void CDataConflictDlg::OnTakeNew()
{
    ::SetDlgItemText(m_hWnd, IDC_CONFLICT_TO_SAVE, m_new);
}

int CConflictDialogResolver::ResolveConflict(LPCTSTR itemPath, LPCTSTR targetField,
    LPCTSTR sourceField, LPCTSTR currentValue, LPCTSTR newValue, int& mode, CString& value)
{
    CDataConflictDlg dialog(CWnd::FromHandle(m_owner), itemPath, targetField, sourceField);
    // The two values and the mode are set before DoModal, because OnInitDialog copies them into
    // the controls.
    dialog.m_current = currentValue ? currentValue : "";
    dialog.m_new = newValue ? newValue : "";
    dialog.m_mode = mode;
    // The callback is optional. It gets FALSE before the question and TRUE after it, on a cancel
    // too, so the two calls stay paired.
    if (m_showProgress)
        m_showProgress(FALSE);
    const INT_PTR answer = dialog.DoModal();
    if (m_showProgress)
        m_showProgress(TRUE);
    // Any result but OK or Leave, a dialog that failed to open included, is reported as a cancel,
    // and mode and value keep what the caller had in them.
    if (answer != IDOK && answer != kConflictLeave)
        return IDCANCEL;
    // The mode goes back through the reference, so a caller that passes the same variable again
    // starts the next question with this choice.
    mode = dialog.m_mode;
    value = dialog.m_value;
    return static_cast<int>(answer);
}

// ---- fields mapping ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFieldsMappingDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_MAPPING_LINK, OnLink)
ON_BN_CLICKED(IDC_MAPPING_REMOVE, OnRemoveLink)
ON_BN_CLICKED(IDC_MAPPING_CLEAR, OnClearAll)
ON_BN_CLICKED(IDC_MAPPING_AUTO, OnAuto)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_MAPPING_SOURCES, OnSourceChanged)
END_MESSAGE_MAP()

namespace {

constexpr UINT kFieldColumnText = 59756;
constexpr UINT kExternalColumnText = 59757;

int ClientWidth(HWND list)
{
    RECT client {};
    ::GetClientRect(list, &client);
    return client.right - client.left;
}

} // namespace

CFieldsMappingDlg::CFieldsMappingDlg(CWnd* parent, const std::vector<CFieldListEntry>& sources,
    const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping)
    : m_sources(sources)
    , m_targets(targets)
    , m_mapping(mapping)
    , m_rows(mapping)
{
    // Links are edited in m_rows, a copy of the mapping. m_mapping takes it over in OnOK, so a
    // cancelled dialog leaves the mapping unchanged.
    InitModalIndirect(FindAlbumDialog(IDD_FIELDS_MAPPING), parent);
}

BOOL CFieldsMappingDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_MAPPING_LIST);
    HWND sources = ::GetDlgItem(m_hWnd, IDC_MAPPING_SOURCES);
    for (HWND h : { list, sources })
        ::SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
            LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const int half = ClientWidth(list) / 2;
    ListViewInsertColumn(list, 0, LoadResString(kFieldColumnText), half);
    ListViewInsertColumn(list, 1, LoadResString(kExternalColumnText), half);
    ListViewInsertColumn(sources, 0, LoadResString(kFieldColumnText), ClientWidth(sources));
    // Rows follow the order of m_sources and, in the other list, of m_rows. The handlers use a row
    // number directly as an index, so neither list may be reordered on its own.
    for (size_t i = 0; i < m_sources.size(); ++i)
        ListViewSetCell(sources, static_cast<int>(i), 0, m_sources[i].name);
    for (size_t i = 0; i < m_rows.size(); ++i)
        ShowRow(static_cast<int>(i));
    return TRUE;
}

void CFieldsMappingDlg::ShowRow(int row)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_MAPPING_LIST);
    const CFieldMapping& record = m_rows[static_cast<size_t>(row)];
    ListViewSetCell(list, row, 0, record.targetName);
    // The id decides: a row without a source field is shown blank even if its record still holds a
    // name.
    ListViewSetCell(list, row, 1,
        record.sourceId == CFieldMapping::kNoSourceField ? "" : LPCTSTR(record.sourceName));
}

void CFieldsMappingDlg::OnLink()
{
    const int row = ListViewSelectedRow(::GetDlgItem(m_hWnd, IDC_MAPPING_LIST));
    const int source = ListViewSelectedRow(::GetDlgItem(m_hWnd, IDC_MAPPING_SOURCES));
    // Both lists need a selected row, otherwise nothing happens. A row that was linked before is
    // simply linked anew, and one source may feed several rows, since the other rows are not
    // checked.
    if (row < 0 || source < 0 || row >= static_cast<int>(m_rows.size())
        || source >= static_cast<int>(m_sources.size()))
        return;
    // Name and id change together: ShowRow prints the name, while the tests for a link go by the
    // id.
    m_rows[static_cast<size_t>(row)].sourceName = m_sources[static_cast<size_t>(source)].name;
    m_rows[static_cast<size_t>(row)].sourceId = m_sources[static_cast<size_t>(source)].id;
    ShowRow(row);
}

void CFieldsMappingDlg::OnRemoveLink()
{
    const int row = ListViewSelectedRow(::GetDlgItem(m_hWnd, IDC_MAPPING_LIST));
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows[static_cast<size_t>(row)].sourceName.Empty();
    // Emptying the name alone would not unlink the row, because ShowRow and OnSourceChanged go by
    // this id.
    m_rows[static_cast<size_t>(row)].sourceId = CFieldMapping::kNoSourceField;
    ShowRow(row);
}

void CFieldsMappingDlg::OnClearAll()
{
    // Unlike OnRemoveLink this needs no selection. The rows themselves stay, each with its target
    // field and a blank source.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].sourceName.Empty();
        m_rows[i].sourceId = CFieldMapping::kNoSourceField;
        ShowRow(static_cast<int>(i));
    }
}

void CFieldsMappingDlg::OnAuto()
{
    // The automatic mapping is built in m_rows, so m_mapping is still untouched until OK.
    BuildAutoMapping(m_sources, m_targets, m_rows);
    ::SendDlgItemMessage(m_hWnd, IDC_MAPPING_LIST, LVM_DELETEALLITEMS, 0, 0);
    // The list was emptied first because ShowRow fills rows but removes none: after a shorter
    // mapping, old rows would remain below the new ones.
    for (size_t i = 0; i < m_rows.size(); ++i)
        ShowRow(static_cast<int>(i));
}

void CFieldsMappingDlg::OnSourceChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    // The notice also comes when a row loses its selection or when the focus moves, and an item of
    // -1 stands for all rows at once. Those cases stop here, before iItem is used as an index.
    if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0
        || change->iItem >= static_cast<int>(m_sources.size()))
        return;
    // The mapping row fed by the chosen field is shown with it.
    const DWORD id = m_sources[static_cast<size_t>(change->iItem)].id;
    // When several rows use the field, the first one is selected. When none does, the selection in
    // the mapping list stays as it was.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].sourceId == id) {
            ListViewSelectRow(::GetDlgItem(m_hWnd, IDC_MAPPING_LIST), static_cast<int>(i));
            break;
        }
}

void CFieldsMappingDlg::OnOK()
{
    m_mapping = m_rows;
    EndDialog(IDOK);
}

BOOL CMappingDialogMapper::MapFields(const std::vector<CFieldListEntry>& sources,
    const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping)
{
    // After OK mapping holds the edited rows and the result is TRUE; otherwise it is as it was
    // passed in.
    CFieldsMappingDlg dialog(CWnd::FromHandle(m_owner), sources, targets, mapping);
    return dialog.DoModal() == IDOK;
}

// ---- select directory -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSelectDirDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CSelectDirDlg::CSelectDirDlg(CWnd* parent, LPCTSTR title)
    : m_title(title ? title : "")
{
    InitModalIndirect(FindAlbumDialog(IDD_SELECT_DIRECTORY), parent);
}

BOOL CSelectDirDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetWindowText(m_title);
    SetButtonIcon(m_hWnd, IDC_ALBUM_BROWSE, kMaintenanceDialogsBrowseIcon, 16, 16);
    const CString browseTip = LoadResString(kBrowseTip);
    const ControlTip tips[] = { { IDC_ALBUM_BROWSE, browseTip } };
    AddControlTips(m_hWnd, tips);
    SetItemHelpId(m_hWnd, IDC_SELECT_DIR_FOLDER, 2701);
    SetItemHelpId(m_hWnd, IDC_ALBUM_BROWSE, 2702);
    SetItemHelpId(m_hWnd, IDC_SELECT_DIR_SUBFOLDERS, 2703);
    ::SetDlgItemText(m_hWnd, IDC_SELECT_DIR_FOLDER, m_folder);
    // The folder and this box show what the members hold when the window opens; OnOK writes the
    // answer to the same two members.
    MaintenanceDialogsCheck(m_hWnd, IDC_SELECT_DIR_SUBFOLDERS, m_includeSubfolders);
    return TRUE;
}

void CSelectDirDlg::OnBrowse()
{
    // Starts from the folder now in the field and reuses the dialog's own title, unlike
    // BrowseFolderInto, which passes a title from the resources and no start folder.
    const CString chosen = BrowseForFolderPath(
        m_hWnd, m_title, FALSE, GetDlgItemString(m_hWnd, IDC_SELECT_DIR_FOLDER));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(m_hWnd, IDC_SELECT_DIR_FOLDER, chosen);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_SELECT_DIR_FOLDER));
    }
}

void CSelectDirDlg::OnOK()
{
    // No folder would leave the search to start wherever the program happens to be.
    CString folder;
    // The text goes into a local first, so a blank entry leaves m_folder as it was. What is stored
    // has its surrounding blanks removed.
    if (!TakeRequiredText(m_hWnd, IDC_SELECT_DIR_FOLDER, kNoStartFolderText, folder))
        return;
    m_folder = folder;
    m_includeSubfolders = MaintenanceDialogsIsChecked(m_hWnd, IDC_SELECT_DIR_SUBFOLDERS);
    EndDialog(IDOK);
}
