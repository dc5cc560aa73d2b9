// album/scan_folder_dlg.cpp
//
// The scan-folder dialog: folder and filter combos with their histories, a folder browser,
// and the subfolder, category and bookmark choices.
#include "album/scan_folder_dlg.h"

#include "album/document_settings.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/look_alike_search.h"
#include "core/options.h"
#include "core/string_resources.h"
#include "resources/corvan/shared_dialogs.h"

#include <atomic>

#include "platform/win32/shell/shell.h"

namespace {

// Runs the scan-folder dialog and holds the hook to the initial-values editor. The constructor
// seeds the bookmark choice from g_BookMarkNew, OnInitDialog fills the two combos, and
// DoDataExchange moves values between members and controls in both directions. OnOK goes on only
// if that exchange accepts the folder, then writes the bookmark choice and the histories back. The
// editor pointer is shared by the whole process and must be installed before the dialog opens,
// since its button is enabled or greyed only in OnInitDialog.
constexpr UINT kScanFolderDlgNoFolderText = 59442;
constexpr UINT kBrowseTitle = 59444;
constexpr const char* kScanFolderDlgHistorySection = "AlbumMan";

} // namespace

BEGIN_MESSAGE_MAP(CScanFolderDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_SCAN_SUBFOLDERS, OnIncludeSubfolders)
ON_BN_CLICKED(IDC_SCAN_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_SCAN_INITIAL_VALUES, OnInitialValues)
END_MESSAGE_MAP()

namespace {

std::atomic<InitialValuesEditor> g_initialValuesEditor { nullptr };

} // namespace

void SetInitialValuesEditor(InitialValuesEditor editor)
{
    g_initialValuesEditor = editor;
}

InitialValuesEditor GetInitialValuesEditor()
{
    return g_initialValuesEditor;
}

BOOL EditInitialValues(HWND owner, ItemInitialValues* values)
{
    // Read once, so the null check and the call below use the same pointer even if another thread
    // installs a different editor in between.
    const InitialValuesEditor edit = GetInitialValuesEditor();
    if (!values || !edit)
        return FALSE;
    // The editor works on this copy, so whatever it changed before a cancel does not reach the
    // caller's record.
    ItemInitialValues copy;
    copy.Copy(*values);
    if (!edit(owner, &copy))
        return FALSE;
    values->Copy(copy);
    return TRUE;
}

CScanFolderDlg::CScanFolderDlg(CWnd* parent, ItemInitialValues* initialValues)
    : m_initialValues(initialValues)
    , m_bookmarkNew(g_BookMarkNew)
{
    InitModalIndirect(FindSharedDialog(IDD_SCAN_FOLDER), parent);
    m_nIDHelp = 4900;
}

void LoadScanHistories(HWND folder, HWND filter, const CString& callersFilter)
{
    LoadComboHistory(folder, kScanFolderDlgHistorySection, "ScanPath", TRUE);
    LoadComboHistory(filter, kScanFolderDlgHistorySection, "ScanFilter", TRUE);
    // The search starts at -1 to cover the whole list and ignores case, so "*.JPG" is not added
    // when "*.jpg" is there. A failed search returns CB_ERR, which is negative. CB_INSERTSTRING
    // puts the text at index 0 without sorting.
    if (!callersFilter.IsEmpty()
        && ::SendMessage(filter, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(callersFilter)))
            < 0)
        ::SendMessage(filter, CB_INSERTSTRING, 0,
            reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(callersFilter)));
}

BOOL CScanFolderDlg::OnInitDialog()
{
    // The lists are filled before the base call, because MFC's dialog initialisation transfers the
    // members to the controls. SelectOrSetComboText then finds the histories already in place.
    LoadScanHistories(
        ::GetDlgItem(m_hWnd, IDC_SCAN_FOLDER), ::GetDlgItem(m_hWnd, IDC_SCAN_FILTER), m_filter);
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_SCAN_FOLDER, 4901);
    SetItemHelpId(m_hWnd, IDC_SCAN_BROWSE, 4902);
    SetItemHelpId(m_hWnd, IDC_SCAN_FILTER, 2606);
    SetItemHelpId(m_hWnd, IDC_SCAN_SUBFOLDERS, 4903);
    SetItemHelpId(m_hWnd, IDC_SCAN_CATEGORIES, 4904);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCAN_CATEGORIES), m_includeSubfolders);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCAN_INITIAL_VALUES),
        m_initialValues != nullptr && GetInitialValuesEditor() != nullptr);
    return TRUE;
}

void CScanFolderDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_SCAN_SUBFOLDERS, m_includeSubfolders);
    DDX_Check(pDX, IDC_SCAN_CATEGORIES, m_categoryPerSubfolder);
    DDX_Check(pDX, IDC_SCAN_BOOKMARK, m_bookmarkNew);
    HWND folder = ::GetDlgItem(m_hWnd, IDC_SCAN_FOLDER);
    HWND filter = ::GetDlgItem(m_hWnd, IDC_SCAN_FILTER);
    if (!pDX->m_bSaveAndValidate) {
        SelectOrSetComboText(folder, m_folder);
        SelectOrSetComboText(filter, m_filter);
        return;
    }
    // One buffer serves both combos in turn. GetWindowText cuts longer text to 4095 characters
    // plus the terminator.
    char text[4096] = {};
    ::GetWindowText(filter, text, sizeof text);
    m_filter = text;
    ::GetWindowText(folder, text, sizeof text);
    m_folder = text;
    // Trimmed before the test, so a folder of blanks counts as empty. The filter is taken as typed
    // and may be empty.
    m_folder.Trim();
    if (m_folder.IsEmpty()) {
        // PrepareCtrl names the control that gets the focus, and Fail leaves by an exception.
        // UpdateData catches it and returns FALSE, which makes OnOK keep the dialog open.
        pDX->PrepareCtrl(IDC_SCAN_FOLDER);
        AppMessageBox(m_hWnd, LoadResString(kScanFolderDlgNoFolderText), MB_OK | MB_ICONSTOP);
        pDX->Fail();
    }
}

void CScanFolderDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The category box is only greyed when subfolders are off and can still be ticked, so its
    // value is cleared here for the caller.
    if (!m_includeSubfolders)
        m_categoryPerSubfolder = FALSE;
    g_BookMarkNew = m_bookmarkNew;
    if (m_initialValues)
        m_initialValues->flag = m_bookmarkNew ? 1 : 0;
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_SCAN_FOLDER), kScanFolderDlgHistorySection, "ScanPath");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_SCAN_FILTER), kScanFolderDlgHistorySection, "ScanFilter");
    EndDialog(IDOK);
}

void CScanFolderDlg::OnIncludeSubfolders()
{
    // Asks the control directly: UpdateData(TRUE) would also run the folder check and complain
    // about an empty folder on a mere click.
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_SCAN_SUBFOLDERS) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCAN_CATEGORIES), on);
}

void CScanFolderDlg::OnBrowse()
{
    const CString path = BrowseForFolderPath(m_hWnd, LoadResString(kBrowseTitle));
    // An empty path leaves the folder already typed as it is.
    if (!path.IsEmpty())
        ::SetDlgItemText(m_hWnd, IDC_SCAN_FOLDER, path);
}

void CScanFolderDlg::OnInitialValues()
{
    EditInitialValues(m_hWnd, m_initialValues);
}
