// explorer/favorites_dialogs.cpp
//
// The favourites' add, run and organise dialogs. Edits in the organiser live in its own list
// until "&Save"; Cancel leaves "Fav.dat" as it was.
#include "explorer/favorites_dialogs.h"

#include "core/dialogs/dialog_functions.h"
#include "core/options.h"
#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/explorer_dialogs.h"

namespace {

// Runs three modal dialogs over the favourites. The add dialog turns its radio buttons into one
// kind. The other two share a base that loads the list on opening, keeps row i of the control
// showing m_list[i] and reports selection changes through OnSelectionChanged. The run dialog notes
// the chosen row for its caller, while the organiser edits the entries in place and writes them
// out in OnOK. Code that reorders or removes entries must refill the control, or rows and entries
// no longer match.
constexpr DWORD kMenuSizeMin = 1;
constexpr DWORD kMenuSizeMax = 100;

// An entry whose text cannot be had gives an empty row instead of being left out, so row numbers
// still serve as indexes into the list.
CString ListText(FavoriteEntry* entry)
{
    CString text;
    if (FAILED(GetFavoriteText(entry, &text)))
        text.Empty();
    return text;
}

// Changes one row in place, which keeps the selection that FillControl would lose. LVM_SETITEMTEXT
// takes the row from WPARAM and reads the text without writing to it, hence the const_cast.
void SetRowText(HWND list, int row, const CString& text)
{
    LVITEM item {};
    item.iSubItem = 0;
    item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
    ::SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void Beep()
{
    ::MessageBeep(MB_ICONEXCLAMATION);
}

LPCTSTR KindText(DWORD kind)
{
    switch (kind) {
    case kFavoriteFile:
        return "File";
    case kFavoriteFolder:
        return "Folder";
    case kFavoriteAlbum:
        return "Album";
    default:
        return "";
    }
}

} // namespace

// ---- Add to Favorites --------------------------------------------------------------------------

CAddFavoritesDlg::CAddFavoritesDlg(CWnd* parent, DWORD kinds, BYTE comment)
    : CDialog(IDD_ADD_FAVORITES, parent)
    , m_comment(comment)
    , m_kinds(kinds)
{
}

INT_PTR CAddFavoritesDlg::DoModal()
{
    // The template is supplied from memory, so it has to be set before the base class creates the
    // window.
    InitModalIndirect(FindExplorerDialog(IDD_ADD_FAVORITES), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CAddFavoritesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const struct {
        int id;
        DWORD kind;
    } kRadios[] = { { IDC_FAV_ADD_ALBUMS, kFavoriteAlbum },
        { IDC_FAV_ADD_FOLDERS, kFavoriteFolder }, { IDC_FAV_ADD_FILES, kFavoriteFile } };
    for (const auto& radio : kRadios)
        ::EnableWindow(::GetDlgItem(m_hWnd, radio.id), (m_kinds & radio.kind) != 0);
    // The first kind present in the order file, folder, album is preselected: with album and file
    // paths the dialog opens on files.
    const int checked = (m_kinds & kFavoriteFile) ? IDC_FAV_ADD_FILES
        : (m_kinds & kFavoriteFolder)             ? IDC_FAV_ADD_FOLDERS
        : (m_kinds & kFavoriteAlbum)              ? IDC_FAV_ADD_ALBUMS
                                                  : 0;
    if (checked)
        ::CheckDlgButton(m_hWnd, checked, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_FAV_ADD_COMMENT, m_comment ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FAV_ADD_COMMENT), (m_kinds & kFavoriteFile) != 0);
    return TRUE;
}

void CAddFavoritesDlg::OnOK()
{
    // The buttons are read before the base class ends the dialog; the caller then works from the
    // members, which outlive the window.
    m_kind = ::IsDlgButtonChecked(m_hWnd, IDC_FAV_ADD_ALBUMS) ? kFavoriteAlbum
        : ::IsDlgButtonChecked(m_hWnd, IDC_FAV_ADD_FOLDERS)   ? kFavoriteFolder
        : ::IsDlgButtonChecked(m_hWnd, IDC_FAV_ADD_FILES)     ? kFavoriteFile
                                                              : 0;
    m_comment = ::IsDlgButtonChecked(m_hWnd, IDC_FAV_ADD_COMMENT) ? 1 : 0;
    CDialog::OnOK();
}

DWORD RunAddToFavoritesDialog(HWND owner, DWORD kinds, BYTE* comment)
{
    CAddFavoritesDlg dialog(CWnd::FromHandle(owner), kinds, comment ? *comment : 1);
    // OK without a checked kind counts as Cancel, and *comment then keeps its value. A null
    // comment starts the dialog with the box on.
    if (dialog.DoModal() != IDOK || !dialog.m_kind)
        return 0;
    if (comment)
        *comment = dialog.m_comment;
    return dialog.m_kind;
}

// ---- the list both list dialogs show ------------------------------------------------------------

CFavoritesListDlg::CFavoritesListDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent)
    , m_templateId(templateId)
{
}

CFavoritesListDlg::~CFavoritesListDlg()
{
    // The list lives as long as the dialog object, not the window, so callers can read it between
    // DoModal and this point.
    ClearFavoriteList(&m_list);
}

INT_PTR CFavoritesListDlg::DoModal()
{
    InitModalIndirect(FindExplorerDialog(m_templateId), m_pParentWnd);
    return CDialog::DoModal();
}

HWND CFavoritesListDlg::ListWindow() const
{
    return ::GetDlgItem(m_hWnd, IDC_FAV_LIST);
}

BOOL CFavoritesListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = ListWindow();
    LVCOLUMN column {};
    // Only a width is given, so the column has no heading text. In report view a list control
    // shows no rows until it has a column.
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    // A damaged file shows nothing rather than the part read before the damage.
    if (FAILED(LoadFavorites(&m_list)))
        ClearFavoriteList(&m_list);
    // Rows go in before the autosize message that follows, because it measures the texts present;
    // the width of 100 is just a start.
    FillControl();
    ::SendMessage(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    return TRUE;
}

void CFavoritesListDlg::FillControl()
{
    // The selection goes with the old rows, so callers that want one must select a row again
    // afterwards.
    HWND list = ListWindow();
    ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i) {
        // The text has to stay alive until the insert message returns; the control then holds its
        // own copy.
        const CString text = ListText(static_cast<FavoriteEntry*>(m_list[i]));
        LVITEM item {};
        item.mask = LVIF_TEXT;
        // Each row is inserted at the end, so row and list index agree. A sorting style on the
        // control would break that.
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
        ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

int CFavoritesListDlg::GetSelectedIndex() const
{
    return ListViewSelectedRow(ListWindow());
}

void CFavoritesListDlg::SelectRow(int row)
{
    ListViewSelectRow(ListWindow(), row);
}

BOOL CFavoritesListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_FAV_LIST) {
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Moving the selection from row 2 to row 5 sends a notice for each of the two rows.
            // The selection is therefore asked from the control rather than taken from the notice,
            // and a handler may see -1 in between.
            if (change->uChanged & LVIF_STATE)
                OnSelectionChanged(GetSelectedIndex());
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnListDoubleClick();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// ---- Favorites ---------------------------------------------------------------------------------

CFavoritesDlg::CFavoritesDlg(CWnd* parent)
    : CFavoritesListDlg(IDD_FAVORITES, parent)
{
}

void CFavoritesDlg::OnSelectionChanged(int row)
{
    // The path stays empty for -1 or a row outside the list, which clears the field.
    CString path;
    if (row >= 0 && row < m_list.GetSize())
        GetFavoritePath(static_cast<FavoriteEntry*>(m_list[row]), &path);
    ::SetDlgItemText(m_hWnd, IDC_FAV_PATH, path);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), row >= 0);
}

void CFavoritesDlg::OnListDoubleClick()
{
    // A double click on the empty space below the rows also arrives here, with nothing selected.
    if (GetSelectedIndex() >= 0)
        OnOK();
}

void CFavoritesDlg::OnOK()
{
    // The row is read from the live control, so this must come before the base class ends the
    // dialog.
    m_chosen = GetSelectedIndex();
    CDialog::OnOK();
}

HRESULT RunFavoritesDialog(HWND owner, FavoriteEntry* out, int* index)
{
    if (!out)
        return E_INVALIDARG;
    CFavoritesDlg dialog(CWnd::FromHandle(owner));
    if (dialog.DoModal() != IDOK || dialog.m_chosen < 0
        || dialog.m_chosen >= dialog.GetList().GetSize())
        return 1;
    // An entry without a link can be listed and selected, but it has nothing to resolve and counts
    // as not chosen.
    auto* entry = static_cast<FavoriteEntry*>(dialog.GetList()[dialog.m_chosen]);
    if (!entry || !entry->link)
        return 1;
    // The entry belongs to the dialog's list and goes when this function returns, so kind and link
    // are handed over in the caller's own entry.
    out->kind = entry->kind;
    out->link = entry->link;
    if (index)
        *index = dialog.m_chosen;
    return 0;
}

// ---- Organize Favorites ------------------------------------------------------------------------

COrganizeFavoritesDlg::COrganizeFavoritesDlg(CWnd* parent)
    : CFavoritesListDlg(IDD_ORGANIZE_FAVORITES, parent)
    , m_menuSize(g_FavoritesInMenu)
{
}

BOOL COrganizeFavoritesDlg::OnInitDialog()
{
    // The base class loads and shows the list, and its CDialog part puts m_menuSize into the edit
    // through DoDataExchange.
    CFavoritesListDlg::OnInitDialog();
    ::SendDlgItemMessage(m_hWnd, IDC_FAV_MENU_SPIN, UDM_SETRANGE32, kMenuSizeMin, kMenuSizeMax);
    // No row has been selected yet, so the fields start empty.
    ShowFields(-1);
    return TRUE;
}

void COrganizeFavoritesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FAV_MENU_SIZE, m_menuSize);
    // The check must directly follow the exchange of the same control, since a failed check
    // returns the focus to the control exchanged last. 0 and 101 are refused, 1 and 100 pass.
    DDV_MinMaxDWord(pDX, m_menuSize, kMenuSizeMin, kMenuSizeMax);
}

void COrganizeFavoritesDlg::ShowFields(int row)
{
    CString name;
    CString path;
    LPCTSTR type = "";
    if (row >= 0 && row < m_list.GetSize()) {
        auto* entry = static_cast<FavoriteEntry*>(m_list[row]);
        name = ListText(entry);
        GetFavoritePath(entry, &path);
        type = KindText(entry->kind);
    }
    // Setting the Name edit sends EN_CHANGE before the call returns. Without the flag OnCommand
    // would take that for typing and write the text back into the selected entry's link.
    m_settingFields = TRUE;
    ::SetDlgItemText(m_hWnd, IDC_FAV_NAME, name);
    ::SetDlgItemText(m_hWnd, IDC_FAV_PATH, path);
    ::SetDlgItemText(m_hWnd, IDC_FAV_TYPE, type);
    m_settingFields = FALSE;
}

void COrganizeFavoritesDlg::OnSelectionChanged(int row)
{
    ShowFields(row);
}

BOOL COrganizeFavoritesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_FAV_NAME && HIWORD(wParam) == EN_CHANGE) {
        // Typing with no row selected, or while ShowFields fills the edit, changes no entry.
        const int row = GetSelectedIndex();
        if (m_settingFields || row < 0 || row >= m_list.GetSize())
            return TRUE;
        // The buffer holds 259 characters and the terminator; a longer name is cut.
        char text[MAX_PATH] = {};
        ::GetDlgItemText(m_hWnd, IDC_FAV_NAME, text, sizeof text);
        auto* entry = static_cast<FavoriteEntry*>(m_list[row]);
        // The row is redrawn from the entry, not from the typed text, so it shows what the link
        // now gives.
        if (entry->link && SUCCEEDED(entry->link->SetDescription(text)))
            SetRowText(ListWindow(), row, ListText(entry));
        return TRUE;
    }
    switch (id) {
    case IDC_FAV_UP:
        OnUp();
        return TRUE;
    case IDC_FAV_DOWN:
        OnDown();
        return TRUE;
    case IDC_FAV_DELETE:
        OnDelete();
        return TRUE;
    case IDC_FAV_DELETE_ALL:
        OnDeleteAll();
        return TRUE;
    case IDC_FAV_RESOLVE:
        OnResolve();
        return TRUE;
    default:
        break;
    }
    return CFavoritesListDlg::OnCommand(wParam, lParam);
}

void COrganizeFavoritesDlg::Move(int delta)
{
    const int row = GetSelectedIndex();
    const int to = row + delta;
    // The test on row is needed besides those on to: with nothing selected, moving down gives row
    // -1 and to 0, which would pass as a valid target.
    if (row < 0 || to < 0 || to >= m_list.GetSize()) {
        Beep();
        return;
    }
    // Only the two pointers change places; the entries stay where they are in memory, and the
    // refilled control is then given the selection at the new row.
    void* moved = m_list[row];
    m_list[row] = m_list[to];
    m_list[to] = moved;
    FillControl();
    SelectRow(to);
}

void COrganizeFavoritesDlg::OnUp()
{
    Move(-1);
}

void COrganizeFavoritesDlg::OnDown()
{
    Move(1);
}

void COrganizeFavoritesDlg::OnDelete()
{
    const int row = GetSelectedIndex();
    if (row < 0) {
        Beep();
        return;
    }
    if (AppMessageBox(
            m_hWnd, "Would you like to delete the selected item(s)?", MB_YESNO | MB_ICONEXCLAMATION)
        != IDYES)
        return;
    // The array holds bare pointers, so the entry is deleted separately from its slot, and the
    // control is refilled before a row is read again.
    delete static_cast<FavoriteEntry*>(m_list[row]);
    m_list.RemoveAt(row);
    FillControl();
    // The size is already the reduced one. Deleting row 0 of 3 selects the new row 0, deleting row
    // 2 of 3 selects row 1, and deleting the sole row gives -1, so the fields are cleared.
    const int next = row < m_list.GetSize() ? row : row - 1;
    if (next >= 0)
        SelectRow(next);
    else
        ShowFields(-1);
}

void COrganizeFavoritesDlg::OnDeleteAll()
{
    if (m_list.GetSize() == 0) {
        Beep();
        return;
    }
    if (AppMessageBox(m_hWnd, "Would you like to delete ALL items?", MB_YESNO | MB_ICONEXCLAMATION)
        != IDYES)
        return;
    // With no rows left there is nothing to select, so the fields are cleared directly instead of
    // through a selection change.
    ClearFavoriteList(&m_list);
    FillControl();
    ShowFields(-1);
}

void COrganizeFavoritesDlg::OnResolve()
{
    const int row = GetSelectedIndex();
    if (row < 0) {
        Beep();
        return;
    }
    auto* entry = static_cast<FavoriteEntry*>(m_list[row]);
    CString oldPath;
    // The old path is taken before resolving because ResolveFavorite works on the entry itself,
    // and the path is needed to undo the change.
    GetFavoritePath(entry, &oldPath);
    CString newPath;
    BYTE changed = 0;
    // S_FALSE is also treated as not resolved, which a SUCCEEDED test would let through.
    if (ResolveFavorite(m_hWnd, entry, &newPath, &changed) != S_OK) {
        AppMessageBox(m_hWnd, "Unable to resolve the item!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A path that differs only in upper and lower case is the same file on Windows, so the user is
    // not asked about it.
    if (!changed || newPath.CompareNoCase(oldPath) == 0) {
        AppMessageBox(
            m_hWnd, "The item was successfully resolved to " + newPath, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString question = "The item %1 was probably changed to %2. Would you like to change the item?";
    question.Replace("%1", oldPath);
    question.Replace("%2", newPath);
    // By now the entry holds the new path: Yes merely refreshes what is shown, and No puts the old
    // path back into the link.
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        SetRowText(ListWindow(), row, ListText(entry));
        ShowFields(row);
    } else {
        entry->link->SetPath(oldPath);
    }
}

void COrganizeFavoritesDlg::OnOK()
{
    SaveFavorites(&m_list);
    if (!UpdateData(TRUE))
        return;
    // Reached only with a size that passed the 1 to 100 check; the dialog ends directly because
    // the base OnOK would exchange the data a second time.
    g_FavoritesInMenu = m_menuSize;
    EndDialog(IDOK);
}

HRESULT RunOrganizeFavoritesDialog(HWND owner)
{
    COrganizeFavoritesDlg dialog(CWnd::FromHandle(owner));
    // OK and Cancel give the same return value; the results are the saved list and
    // g_FavoritesInMenu.
    dialog.DoModal();
    return 0;
}
