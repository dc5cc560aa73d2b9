// explorer/categories_panel.cpp
//
// The categories panel: a check list of the album's categories over the values of field 11,
// and the buttons that edit the album's category list.
#include "explorer/categories_panel.h"

#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "core/dialogs/small_dialogs.h"
#include "core/frame/master_frame.h"
#include "core/string_resources.h"
#include "explorer/data_doc.h"
#include "explorer/internal/mosaic_entry_document.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"
#include <algorithm>

namespace {

constexpr int kFieldCategories = 11;

HWND Item(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

} // namespace

CCategoriesPanel::CCategoriesPanel() = default;

// The document, the adapter and the values are in place before CreateIndirect, because
// OnInitDialog runs inside that call and already uses m_doc and m_values. The result is FALSE when
// the dialog template is not found or the window cannot be made.
BOOL CCategoriesPanel::CreatePanel(CWnd* parent, CMosaicDoc* doc)
{
    m_doc = doc;
    m_adapter = std::make_unique<CMosaicEntryDocument>(doc);
    m_values
        = std::make_unique<CEntryFormValues>(*m_adapter, std::vector<int> { kFieldCategories });
    const DLGTEMPLATE* dialog = FindSearchDialog(IDD_CATEGORIES_PANEL);
    return dialog && CreateIndirect(dialog, parent);
}

BOOL CCategoriesPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    PrepareCategoryList(Item(m_hWnd, IDC_PANEL_LIST));
    // The data window edits one record of its album; the album's lock is not its business.
    if (m_doc->IsDataDocument()) {
        ::ShowWindow(Item(m_hWnd, IDC_PANEL_LOCK), SW_HIDE);
        ::EnableWindow(Item(m_hWnd, IDC_PANEL_LOCK), FALSE);
    }
    FillRows();
    ShowValues();
    UpdateButtons();
    // FALSE tells the dialog manager that it must not set the focus itself, so creating the panel
    // does not pull the focus into it.
    return FALSE;
}

void CCategoriesPanel::FillRows()
{
    // The list sends LVN_ITEMCHANGED for changes made by code as well as by the user, so m_loading
    // is up while rows are put in.
    m_loading = TRUE;
    m_rows = m_values->GetCategoryRows();
    FillCategoryList(Item(m_hWnd, IDC_PANEL_LIST));
    m_loading = FALSE;
}

void CCategoriesPanel::ShowValues()
{
    // The checks live only in the list control, so without a window there is nothing to show.
    if (!m_hWnd)
        return;
    m_loading = TRUE;
    ShowCategoryChecks(Item(m_hWnd, IDC_PANEL_LIST));
    m_loading = FALSE;
}

// The order matters: edits are saved first when asked, then m_values is refilled, then FillRows
// copies its rows into m_rows and the list, and only then can ShowValues set checks on them.
void CCategoriesPanel::Rebuild(BOOL saveFirst)
{
    if (saveFirst)
        m_values->TransferData(TRUE, FALSE);
    m_values->RefillCategories();
    FillRows();
    ShowValues();
    UpdateButtons();
}

// The search starts before the first row (-1) and gives the first selected one, or -1 when none
// is; callers test for a negative row.
int CCategoriesPanel::GetSelectedRow() const
{
    return static_cast<int>(::SendMessage(
        Item(m_hWnd, IDC_PANEL_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// row must be the index of an existing row: the list view takes -1 to mean all rows. The state
// mask limits the change to selection and focus, so the row's check stays as it is.
void CCategoriesPanel::SelectRow(int row)
{
    HWND list = Item(m_hWnd, IDC_PANEL_LIST);
    LVITEM item {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    UpdateButtons();
}

BOOL CCategoriesPanel::IsLocked() const
{
    return ::SendMessage(Item(m_hWnd, IDC_PANEL_LOCK), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The lock also disables the list, so neither the checks nor the category list can be changed
// while it is on. Add needs only an open lock; the other four buttons need a selected row as well.
void CCategoriesPanel::UpdateButtons()
{
    const BOOL locked = IsLocked();
    const BOOL selected = GetSelectedRow() >= 0;
    ::EnableWindow(Item(m_hWnd, IDC_PANEL_LIST), !locked);
    ::EnableWindow(Item(m_hWnd, IDC_PANEL_ADD), !locked);
    for (int id : { IDC_PANEL_DELETE, IDC_PANEL_RENAME, IDC_PANEL_UP, IDC_PANEL_DOWN })
        ::EnableWindow(Item(m_hWnd, id), !locked && selected);
}

// An empty name, which is what AskName gives on Cancel, is refused here.
BOOL CCategoriesPanel::AddCategory(LPCTSTR name)
{
    if (!name || !*name || IsLocked())
        return FALSE;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].first.CompareNoCase(name) == 0) {
            SelectRow(static_cast<int>(i));
            return FALSE;
        }
    // The new id is one above the highest in use, so it cannot match that of a present row: ids 1,
    // 2 and 5 give 6, and an empty list gives 1. Gaps are not filled.
    DWORD highest = 0;
    for (const auto& row : m_rows)
        highest = std::max(highest, row.second);
    m_rows.emplace_back(name, highest + 1);
    CommitCategories(1);
    SelectRow(static_cast<int>(m_rows.size()) - 1);
    return TRUE;
}

BOOL CCategoriesPanel::RenameSelected(LPCTSTR name)
{
    const int row = GetSelectedRow();
    if (row < 0 || !name || !*name || IsLocked())
        return FALSE;
    // Only the name changes; the row keeps its id and its place. The commit refills the list, so
    // the selection is set again from the saved index.
    m_rows[static_cast<size_t>(row)].first = name;
    CommitCategories(1);
    SelectRow(row);
    return TRUE;
}

BOOL CCategoriesPanel::DeleteSelected()
{
    const int row = GetSelectedRow();
    if (row < 0 || IsLocked())
        return FALSE;
    const CString question = FormatResString(59954, m_rows[static_cast<size_t>(row)].first);
    if (::MessageBox(m_hWnd, question, "Glimmora", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return FALSE;
    m_rows.erase(m_rows.begin() + row);
    CommitCategories(0);
    // The selection stays at the same index, or moves to the new last row: deleting row 2 of three
    // leaves two rows and selects min(2, 1) = 1. With no rows left SelectRow is skipped, hence the
    // separate UpdateButtons.
    if (!m_rows.empty())
        SelectRow(std::min(row, static_cast<int>(m_rows.size()) - 1));
    UpdateButtons();
    return TRUE;
}

BOOL CCategoriesPanel::MoveSelected(int step)
{
    const int row = GetSelectedRow();
    const int target = row + step;
    // row needs its own test: with nothing selected it is -1, and a step of 1 would give target 0,
    // a valid index.
    if (row < 0 || IsLocked() || target < 0 || target >= static_cast<int>(m_rows.size()))
        return FALSE;
    // Name and id move together, so a move changes only the order of the rows.
    std::swap(m_rows[static_cast<size_t>(row)], m_rows[static_cast<size_t>(target)]);
    CommitCategories(1);
    SelectRow(target);
    return TRUE;
}

void CCategoriesPanel::CommitCategories(DWORD param)
{
    // The two arrays run in parallel, entry i of both being row i. They are filled before Notify,
    // whose refill replaces m_rows.
    CStringArray names;
    CDWordArray ids;
    for (const auto& row : m_rows) {
        names.Add(row.first);
        ids.Add(row.second);
    }
    m_loading = TRUE;
    CString album;
    // A data document passes the list on to its source album and names that album in the
    // broadcast; any other document is the album itself.
    if (auto* data = dynamic_cast<CDataDoc*>(m_doc)) {
        data->SetSourceCategories(names, ids);
        album = data->GetSource();
    } else {
        m_doc->SetCategories(names, ids);
        album = m_doc->GetPathName();
    }
    // Every page refills its rows (this panel too) from the document's new list.
    m_doc->Notify(nullptr, kHintCategoriesChanged, param);
    m_loading = FALSE;
    auto* record = new BroadcastRecord;
    record->strings.Add(album);
    // A posted record no longer belongs to this method; only when posting fails is it still ours
    // to delete.
    if (!PostBroadcast(kBroadcastCategoriesChanged, FrameOf(m_doc), record))
        delete record;
}

CString CCategoriesPanel::AskName(LPCTSTR initial)
{
    CEnterNameDlg dialog(this, LoadResString(59953), nullptr, 27800, FALSE);
    dialog.m_name = initial;
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.m_name;
}

BOOL CCategoriesPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PANEL_ADD:
        AddCategory(AskName(""));
        return TRUE;
    case IDC_PANEL_RENAME:
        // The row is tested before the prompt, so no name is asked for when nothing is selected.
        if (const int row = GetSelectedRow(); row >= 0)
            RenameSelected(AskName(m_rows[static_cast<size_t>(row)].first));
        return TRUE;
    case IDC_PANEL_DELETE:
        DeleteSelected();
        return TRUE;
    case IDC_PANEL_UP:
        MoveSelected(-1);
        return TRUE;
    case IDC_PANEL_DOWN:
        MoveSelected(1);
        return TRUE;
    case IDC_PANEL_LOCK:
        UpdateButtons();
        return TRUE;
    default:
        break;
    }
    return CDataEntryPage::OnCommand(wParam, lParam);
}

BOOL CCategoriesPanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_PANEL_LIST && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        TakeCategoryCheck(change);
        // The XOR leaves only the state bits that changed. A check going from 0x1000 to 0x2000
        // gives 0x3000, without the selection bit, so ticking a box does not update the buttons.
        if ((change->uChanged & LVIF_STATE)
            && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            UpdateButtons();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CCategoriesPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        Layout();
    return CDataEntryPage::WindowProc(message, wParam, lParam);
}

// The Add button's size serves all the buttons except Rename, which keeps its own width. With a
// client height of 200 and buttons 24 by 20, the list is 176 high and the buttons stand at y =
// 178: Lock at x = 2, Up at 28, Down at 52, Add at 84, Rename at 116. Without the lock, Up starts
// at 2.
void CCategoriesPanel::Layout()
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    RECT add {};
    ::GetWindowRect(Item(m_hWnd, IDC_PANEL_ADD), &add);
    const int w = add.right - add.left;
    const int h = add.bottom - add.top;
    // The bound at 0 keeps the list's height from going negative in a panel lower than its
    // buttons.
    const int listHeight = std::max<int>(0, client.bottom - (h + 4));
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_LIST), 0, 0, client.right, listHeight, TRUE);
    const int y = listHeight + 2;
    const BOOL lock = !m_doc->IsDataDocument();
    if (lock)
        ::MoveWindow(Item(m_hWnd, IDC_PANEL_LOCK), 2, y, w, h, TRUE);
    int x = lock ? w + 4 : 2;
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_UP), x, y, w, h, TRUE);
    x += w;
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_DOWN), x, y, w, h, TRUE);
    x += w + 8;
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_ADD), x, y, w, h, TRUE);
    x += w + 8;
    RECT rename {};
    ::GetWindowRect(Item(m_hWnd, IDC_PANEL_RENAME), &rename);
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_RENAME), x, y, rename.right - rename.left, h, TRUE);
    x += rename.right - rename.left + 8;
    ::MoveWindow(Item(m_hWnd, IDC_PANEL_DELETE), x, y, w, h, TRUE);
}
