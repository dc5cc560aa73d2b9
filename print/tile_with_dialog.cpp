// print/tile_with_dialog.cpp
//
// "Tile with the window": the candidate windows come from EnumWindows, which lists this
// program's top-level windows, those of its other processes and, on a desktop, the other
// programs' windows the window manager keeps. Each is inserted at the top of the list, so the
// list shows them in the reverse of the enumeration's order.
#include "print/tile_with_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/print_dialogs.h"

#include <strings.h>

namespace {

// The conversion wraps modulo 2^32, so -124672 becomes 4294842624 in the unsigned help id.
constexpr UINT kDialogHelpId = static_cast<UINT>(-124672);
constexpr DWORD kListHelpId = 6401;
constexpr DWORD kSideHelpId = 6402;

// Serves the help ids alone. The number in m_side comes from DDX_Radio's walk over the radio
// group, so reordering this array does not change what a side means.
const int kSideRadios[] = { IDC_TILE_LEFT, IDC_TILE_TOP, IDC_TILE_RIGHT, IDC_TILE_BOTTOM };

// A window's small icon: its own, else its class's; null when it has neither.
HICON SmallIconOf(HWND window)
{
    auto icon = reinterpret_cast<HICON>(::SendMessage(window, WM_GETICON, ICON_SMALL, 0));
    if (!icon)
        icon = reinterpret_cast<HICON>(::GetClassLongPtr(window, GCLP_HICONSM));
    return icon;
}

} // namespace

BEGIN_MESSAGE_MAP(CTileWithDlg, CContextHelpDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TILE_WINDOWS, OnWindowsChanged)
END_MESSAGE_MAP()

CTileWithDlg::CTileWithDlg(CWnd* owner)
    : m_owner(owner)
{
    m_pParentWnd = owner;
    m_nIDHelp = kDialogHelpId;
    // The list starts empty and must exist before the enumeration, because AddTileCandidate adds
    // icons to it.
    m_icons.Create(16, 16, ILC_MASK | ILC_COLOR32, 0, 0);
}

CTileWithDlg::~CTileWithDlg() = default;

INT_PTR CTileWithDlg::DoModal()
{
    // The template has to be in place before CDialog::DoModal, which builds the window from it.
    InitModalIndirect(FindPrintDialog(IDD_TILE_WITH), m_pParentWnd);
    return CDialog::DoModal();
}

void CTileWithDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TILE_WINDOWS, m_windows);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Radio(pDX, IDC_TILE_LEFT, m_side);
    // Runs on the way out of the dialog only. GetNextItem gives -1 when no row is selected, and
    // m_picked then stays null.
    if (pDX->m_bSaveAndValidate) {
        const int selected = m_windows.GetNextItem(-1, LVNI_SELECTED);
        if (selected >= 0)
            m_picked = reinterpret_cast<HWND>(m_windows.GetItemData(selected));
    }
}

BOOL CTileWithDlg::OnInitDialog()
{
    // The base call runs the first data exchange, which binds m_windows and m_ok; the lines below
    // use both.
    CDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_TILE_WINDOWS, kListHelpId);
    for (int radio : kSideRadios)
        SetItemHelpId(m_hWnd, radio, kSideHelpId);
    m_windows.SetImageList(&m_icons, LVSIL_SMALL);
    m_windows.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    RECT client {};
    ::GetClientRect(m_windows.m_hWnd, &client);
    // One column without a heading, as wide as the list's client area, so that a row's title has
    // the full width.
    m_windows.InsertColumn(0, "", LVCFMT_LEFT, client.right - client.left);
    ::EnumWindows(&CTileWithDlg::AddTileCandidate, reinterpret_cast<LPARAM>(this));
    // No row has been selected by the code above, so this leaves OK disabled until the user picks
    // one.
    UpdateOk();
    return TRUE;
}

BOOL CALLBACK CTileWithDlg::AddTileCandidate(HWND window, LPARAM dialog)
{
    auto* self = reinterpret_cast<CTileWithDlg*>(dialog);
    if (!self || !::IsWindow(window) || !::IsWindowVisible(window))
        return TRUE;
    if (self->m_owner && window == self->m_owner->GetSafeHwnd())
        return TRUE;
    RECT r {};
    if (!::GetWindowRect(window, &r) || r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    char title[512] = {};
    // Titles longer than 511 characters are cut to fit with their NUL.
    if (::GetWindowText(window, title, sizeof title) <= 0 || !title[0])
        return TRUE;
    // The comparison ignores case, so "Program Manager" is skipped as well.
    if (strcasecmp(title, "Program manager") == 0)
        return TRUE;
    int image = 0;
    if (HICON icon = SmallIconOf(window)) {
        const int added = ImageList_AddIcon(self->m_icons.GetSafeHandle(), icon);
        if (added >= 0)
            image = added;
    }
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = title;
    item.iImage = image;
    // The row carries its window handle; DoDataExchange reads it back with GetItemData.
    item.lParam = reinterpret_cast<LPARAM>(window);
    self->m_windows.InsertItem(&item);
    return TRUE;
}

void CTileWithDlg::OnWindowsChanged(NMHDR*, LRESULT* result)
{
    UpdateOk();
    *result = 0;
}

void CTileWithDlg::UpdateOk()
{
    // List notifications can arrive before m_ok is bound, since DoDataExchange binds the list
    // first.
    if (m_ok.m_hWnd)
        m_ok.EnableWindow(m_windows.GetSelectedCount() > 0);
}

BOOL ChooseTileWithWindow(CWnd* frame, HWND* picked, DWORD* side)
{
    if (!picked || !side)
        return FALSE;
    CTileWithDlg dialog(frame);
    // DDX_Radio reports -1 when no radio button is checked, hence the lower bound. The caller's
    // variables are written only after all these tests pass.
    if (dialog.DoModal() != IDOK || !dialog.m_picked || dialog.m_side < 0 || dialog.m_side > 3)
        return FALSE;
    *picked = dialog.m_picked;
    *side = static_cast<DWORD>(dialog.m_side);
    return TRUE;
}
