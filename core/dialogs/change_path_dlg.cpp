// core/dialogs/change_path_dlg.cpp
//
// The change-path dialog: two option groups enabled by their check boxes, root combos filled
// from the mount table, folder browsers for a network root and for the replacement folder.
#include "core/dialogs/change_path_dlg.h"

#include "core/dialogs/dialog_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/shell/shell.h"

#include <cstring>
#include <mntent.h>

namespace {

constexpr UINT kNoNewDriveText = 59576;
constexpr UINT kSelectFolderTitle = 59939;

// A file system files can live on: a device, a network share (host:/path, //host/share) or
// the root; not the kernel's own (proc, sysfs, tmpfs and the like).
bool HoldsFiles(const mntent& entry)
{
    // Three tests, any one is enough. "/dev/sda1" and "//host/share" pass by the leading slash,
    // "host:/path" by the colon. A root whose source is a bare word such as "overlay" passes only
    // by the last test, while "tmpfs" on "/run" fails all three and is left out.
    return entry.mnt_fsname[0] == '/' || std::strchr(entry.mnt_fsname, ':') != nullptr
        || std::strcmp(entry.mnt_dir, "/") == 0;
}

void FillRoots(HWND combo)
{
    CStringArray roots;
    ListDriveRoots(roots);
    for (INT_PTR i = 0; i < roots.GetSize(); ++i)
        ::SendMessage(
            combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(roots[i])));
}

// A folder from the folder browser, or empty when cancelled.
} // namespace

// Clears roots and puts "/" in before the mount table is opened, so the list holds at least that
// entry even when the table cannot be read.
void ListDriveRoots(CStringArray& roots)
{
    roots.RemoveAll();
    roots.Add("/");
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table)
        return;
    mntent entry {};
    // getmntent_r places the strings of entry in this buffer and overwrites them on the next call,
    // so entry is good only within one turn of the loop. The array keeps its own copy of each
    // folder.
    char buffer[4096];
    while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
        if (!HoldsFiles(entry) || std::strcmp(entry.mnt_dir, "/") == 0)
            continue;
        // Several mounts can sit on the same folder. The list shows it once, at the place of its
        // first appearance.
        bool seen = false;
        for (INT_PTR i = 0; i < roots.GetSize() && !seen; ++i)
            seen = roots[i] == entry.mnt_dir;
        if (!seen)
            roots.Add(entry.mnt_dir);
    }
    endmntent(table);
}

BEGIN_MESSAGE_MAP(CChangePathDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_RELINK_DRIVE, OnOptionClicked)
ON_BN_CLICKED(IDC_RELINK_FOLDER, OnOptionClicked)
ON_BN_CLICKED(IDC_RELINK_INITIAL_NETWORK, OnInitialNetwork)
ON_BN_CLICKED(IDC_RELINK_NEW_NETWORK, OnNewNetwork)
ON_BN_CLICKED(IDC_RELINK_BROWSE, OnBrowseFolder)
END_MESSAGE_MAP()

CChangePathDlg::CChangePathDlg(CWnd* parent)
{
    InitModalIndirect(FindSharedDialog(IDD_CHANGE_PATH), parent);
    m_nIDHelp = 6600;
}

BOOL CChangePathDlg::OnInitDialog()
{
    // The combos get their entries before the base call, because the data exchange that runs there
    // picks the entry matching m_initialDrive or m_newDrive.
    FillRoots(::GetDlgItem(m_hWnd, IDC_RELINK_INITIAL));
    FillRoots(::GetDlgItem(m_hWnd, IDC_RELINK_NEW));
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_RELINK_INITIAL, 6601);
    SetItemHelpId(m_hWnd, IDC_RELINK_NEW, 6602);
    SetItemHelpId(m_hWnd, IDC_RELINK_INITIAL_NETWORK, 6603);
    SetItemHelpId(m_hWnd, IDC_RELINK_NEW_NETWORK, 6603);
    // Comes after the base call: by then the check boxes show m_replaceDrive and m_replaceFolder,
    // and the groups are enabled from the boxes.
    EnableGroups();
    return TRUE;
}

void CChangePathDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_RELINK_DRIVE, m_replaceDrive);
    DDX_Check(pDX, IDC_RELINK_FOLDER, m_replaceFolder);
    DDX_Check(pDX, IDC_RELINK_IMAGES, m_images);
    DDX_Check(pDX, IDC_RELINK_SOUNDS, m_soundFiles);
    DDX_Check(pDX, IDC_RELINK_MUSIC, m_musicFiles);
    DDX_Text(pDX, IDC_RELINK_FIND, m_findWhat);
    DDX_Text(pDX, IDC_RELINK_REPLACE, m_replaceWith);
    DDX_Radio(pDX, IDC_RELINK_ALL, m_scope);
    HWND initial = ::GetDlgItem(m_hWnd, IDC_RELINK_INITIAL);
    HWND fresh = ::GetDlgItem(m_hWnd, IDC_RELINK_NEW);
    // Loading ends here. What follows runs only when the dialog is read back, on OK.
    if (!pDX->m_bSaveAndValidate) {
        SelectOrSetComboText(initial, m_initialDrive);
        SelectOrSetComboText(fresh, m_newDrive);
        return;
    }
    // Both combos are read through this one buffer, so a root longer than MAX_PATH - 1 characters
    // is cut.
    char text[MAX_PATH] = {};
    ::GetWindowText(initial, text, sizeof text);
    m_initialDrive = text;
    ::GetWindowText(fresh, text, sizeof text);
    m_newDrive = text;
    // Trimmed before the check below, so a new root made only of blanks counts as empty and is
    // refused.
    m_initialDrive.TrimRight();
    m_newDrive.TrimRight();
    // Only the new root is required, and only when its group is ticked; an empty initial root
    // passes. Fail throws out of the exchange, which keeps the dialog open with the focus on the
    // combo. The members above already hold the new values at that point.
    if (m_replaceDrive && m_newDrive.IsEmpty()) {
        pDX->PrepareCtrl(IDC_RELINK_NEW);
        AppMessageBox(m_hWnd, LoadResString(kNoNewDriveText), MB_OK | MB_ICONSTOP);
        pDX->Fail();
    }
}

// Works from the check boxes in the window, not from the members, which lag behind until the next
// exchange. The 0 at the end of each call closes the list of control ids.
void CChangePathDlg::EnableGroups()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_RELINK_DRIVE, IDC_RELINK_INITIAL_LABEL, IDC_RELINK_INITIAL,
        IDC_RELINK_INITIAL_NETWORK, IDC_RELINK_NEW_LABEL, IDC_RELINK_NEW, IDC_RELINK_NEW_NETWORK,
        0);
    EnableDlgItemsByCheck(m_hWnd, IDC_RELINK_FOLDER, IDC_RELINK_FIND_LABEL, IDC_RELINK_FIND,
        IDC_RELINK_REPLACE_LABEL, IDC_RELINK_REPLACE, IDC_RELINK_BROWSE, 0);
}

void CChangePathDlg::OnOptionClicked()
{
    EnableGroups();
}

void CChangePathDlg::OnInitialNetwork()
{
    // Cancelling gives an empty path and leaves the typed root as it was. A chosen folder goes
    // into the combo's text only; m_initialDrive follows when the dialog is read back.
    const CString folder = BrowseForFolderPath(m_hWnd, nullptr);
    if (!folder.IsEmpty())
        ::SetDlgItemText(m_hWnd, IDC_RELINK_INITIAL, folder);
}

void CChangePathDlg::OnNewNetwork()
{
    const CString folder = BrowseForFolderPath(m_hWnd, nullptr);
    if (!folder.IsEmpty())
        ::SetDlgItemText(m_hWnd, IDC_RELINK_NEW, folder);
}

void CChangePathDlg::OnBrowseFolder()
{
    const CString folder = BrowseForFolderPath(m_hWnd, LoadResString(kSelectFolderTitle));
    if (folder.IsEmpty())
        return;
    // Only the part below the root goes into the replacement field, since the root is the business
    // of the other group.
    CString rest;
    GetPathWithoutRoot(folder, rest);
    ::SetDlgItemText(m_hWnd, IDC_RELINK_REPLACE, rest);
}
