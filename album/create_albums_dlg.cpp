// album/create_albums_dlg.cpp
//
// The "Create albums" dialog. See create_albums_dlg.h.
#include "album/create_albums_dlg.h"
#include "album/album_setup_pages.h"
#include "album/scan_folder_dlg.h"

#include "core/data_folders.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/string_resources.h"
#include "resources/corvan/album_manager_resources.h"

#include "platform/win32/shell/shell.h"

namespace {

// Asks which folder to scan, with which filter, and where the new albums go. OnInitDialog fills
// the combo boxes and then lets the base class move the members into the controls; OnOK has
// DoDataExchange read and check them, and closes the dialog only when that succeeds. The results
// stay in the members for the caller, while the custom field names are edited through the caller's
// own array. The browse buttons only change a control's text, so their choice reaches the members
// on OK.
constexpr const char* kCreateAlbumsDlgHistorySection = "AlbumMan";
constexpr UINT kStartBrowseTitle = 59440;
constexpr UINT kDestinationBrowseTitle = 59441;
constexpr UINT kNoStartFolder = 59442;
constexpr UINT kNoDestination = 59443;

// The folder browser's choice into the control, which takes the focus; nothing on Cancel.
void CreateAlbumsDlgBrowseInto(HWND dialog, int control, UINT titleId)
{
    const CString path = BrowseForFolderPath(dialog, LoadResString(titleId));
    if (path.IsEmpty())
        return;
    ::SetDlgItemText(dialog, control, path);
    ::SetFocus(::GetDlgItem(dialog, control));
}

CString ControlText(HWND dialog, int control)
{
    // Holds up to 4095 characters and the closing null; longer text is cut. Trimming makes a text
    // of blanks count as empty in the checks of DoDataExchange.
    char text[4096] = {};
    ::GetDlgItemText(dialog, control, text, sizeof text);
    CString out = text;
    out.Trim();
    return out;
}

} // namespace

BEGIN_MESSAGE_MAP(CCreateAlbumsDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_CREATE_PUT_INTO_FOLDER, OnPutIntoFolder)
ON_BN_CLICKED(IDC_CREATE_START_BROWSE, OnBrowseStart)
ON_BN_CLICKED(IDC_CREATE_DESTINATION_BROWSE, OnBrowseDestination)
ON_BN_CLICKED(IDC_CREATE_CUSTOM_FIELDS, OnCustomFields)
END_MESSAGE_MAP()

CCreateAlbumsDlg::CCreateAlbumsDlg(CWnd* parent, CStringArray* customFieldNames)
    : m_customFieldNames(customFieldNames)
    , m_destination(GetAlbumsFolder())
{
    // Only names the template and the parent; the window and its controls exist from DoModal on,
    // so control set-up waits for OnInitDialog.
    InitModalIndirect(FindAlbumManagerDialog(IDD_CREATE_ALBUMS), parent);
    m_nIDHelp = 2600;
}

BOOL CCreateAlbumsDlg::OnInitDialog()
{
    HWND filter = ::GetDlgItem(m_hWnd, IDC_CREATE_FILTER);
    // The histories come before the base class call, which runs DoDataExchange and through it
    // picks the start folder in the combo box; the list has to be filled by then.
    LoadScanHistories(::GetDlgItem(m_hWnd, IDC_CREATE_START_FOLDER), filter, m_filter);
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_CREATE_START_FOLDER, 2601);
    SetItemHelpId(m_hWnd, IDC_CREATE_START_BROWSE, 2605);
    SetItemHelpId(m_hWnd, IDC_CREATE_FILTER, 2606);
    SetItemHelpId(m_hWnd, IDC_CREATE_SUBFOLDERS, 2602);
    SetItemHelpId(m_hWnd, IDC_CREATE_SAVE_THUMBNAILS, 2206);
    SetItemHelpId(m_hWnd, IDC_CREATE_CUSTOM_FIELDS, 2603);
    SetItemHelpId(m_hWnd, IDC_CREATE_PUT_INTO_FOLDER, 2604);
    SetItemHelpId(m_hWnd, IDC_CREATE_DESTINATION, 2604);
    SetItemHelpId(m_hWnd, IDC_CREATE_DESTINATION_BROWSE, 2605);
    // The first filter of the history is shown at the start. An empty list has no entry 0 to
    // select and is left alone.
    if (::SendMessage(filter, CB_GETCOUNT, 0, 0) > 0)
        ::SendMessage(filter, CB_SETCURSEL, 0, 0);
    // Must follow the base class call, which sets the check box that this reads.
    EnableDestination();
    return TRUE;
}

void CCreateAlbumsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_CREATE_SUBFOLDERS, m_includeSubfolders);
    DDX_Check(pDX, IDC_CREATE_SAVE_THUMBNAILS, m_saveThumbnails);
    DDX_Check(pDX, IDC_CREATE_PUT_INTO_FOLDER, m_putIntoFolder);
    // On the way to the controls, the filter is left out: LoadScanHistories and the selection in
    // OnInitDialog have set it already.
    if (!pDX->m_bSaveAndValidate) {
        SelectOrSetComboText(::GetDlgItem(m_hWnd, IDC_CREATE_START_FOLDER), m_startFolder);
        ::SetDlgItemText(m_hWnd, IDC_CREATE_DESTINATION, m_destination);
        return;
    }
    // All three texts are stored before any check, so the members hold what was typed even if the
    // check then fails.
    m_startFolder = ControlText(m_hWnd, IDC_CREATE_START_FOLDER);
    m_filter = ControlText(m_hWnd, IDC_CREATE_FILTER);
    m_destination = ControlText(m_hWnd, IDC_CREATE_DESTINATION);
    if (m_startFolder.IsEmpty()) {
        // PrepareCtrl notes the control that gets the focus back, so it comes before Fail.
        // UpdateData then returns FALSE and OnOK leaves the dialog open.
        pDX->PrepareCtrl(IDC_CREATE_START_FOLDER);
        AppMessageBox(m_hWnd, LoadResString(kNoStartFolder), MB_OK | MB_ICONSTOP);
        pDX->Fail();
        return;
    }
    // Without the check mark the destination is neither checked nor created, and an empty one is
    // accepted.
    if (!m_putIntoFolder)
        return;
    if (m_destination.IsEmpty()) {
        pDX->PrepareCtrl(IDC_CREATE_DESTINATION);
        AppMessageBox(m_hWnd, LoadResString(kNoDestination), MB_OK | MB_ICONSTOP);
        pDX->Fail();
        return;
    }
    // A destination that is not there yet is made, after asking; errors are told there.
    if (!CreateFolderPath(m_hWnd, m_destination, TRUE, TRUE)) {
        pDX->PrepareCtrl(IDC_CREATE_DESTINATION);
        pDX->Fail();
    }
}

void CCreateAlbumsDlg::OnOK()
{
    // The histories are saved only after the entries passed, so a refused folder is not
    // remembered. It happens before EndDialog, while the combo boxes can still be read.
    if (!UpdateData(TRUE))
        return;
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_CREATE_FILTER), kCreateAlbumsDlgHistorySection, "ScanFilter");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_CREATE_START_FOLDER), kCreateAlbumsDlgHistorySection, "ScanPath");
    EndDialog(IDOK);
}

// Follows the check box, both at the start and on every click, so the destination can be edited
// only when it will be used.
void CCreateAlbumsDlg::EnableDestination()
{
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_CREATE_PUT_INTO_FOLDER) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CREATE_DESTINATION), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CREATE_DESTINATION_BROWSE), on);
}

void CCreateAlbumsDlg::OnPutIntoFolder()
{
    EnableDestination();
}

void CCreateAlbumsDlg::OnBrowseStart()
{
    CreateAlbumsDlgBrowseInto(m_hWnd, IDC_CREATE_START_FOLDER, kStartBrowseTitle);
}

void CCreateAlbumsDlg::OnBrowseDestination()
{
    CreateAlbumsDlgBrowseInto(m_hWnd, IDC_CREATE_DESTINATION, kDestinationBrowseTitle);
}

void CCreateAlbumsDlg::OnCustomFields()
{
    // A caller that passed no array gets no field editor. Otherwise the page receives that array
    // itself, not a copy.
    if (!m_customFieldNames)
        return;
    CCustomFieldsPage fields(m_customFieldNames, FALSE, TRUE);
    // Set before DoModal, which takes the owner window from it, so the page opens over this
    // dialog.
    fields.m_pParentWnd = this;
    fields.DoModal();
}
