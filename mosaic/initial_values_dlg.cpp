// mosaic/initial_values_dlg.cpp
#include "mosaic/initial_values_dlg.h"

#include "album/document_settings.h"
#include "core/dialogs/dialog_functions.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/comctl/comctl.h"

namespace {

// Edits one caller-owned ItemInitialValues record. OnInitDialog fills the three controls from the
// record, and OnOK reads them back and replaces the record's contents, so leaving by Cancel
// changes nothing in it. A category's id travels as the row's item data, which takes OnOK from a
// checked row back to the id.
constexpr UINT kInitialValuesDlgHelpContext = 28020;

// The check box is the row's state image, held in bits 12 to 15 of the item state: image 1 is
// unchecked, image 2 checked, so a checked row reads 2 << 12 = 0x2000.
BOOL IsRowChecked(const CListCtrl& list, int row)
{
    const UINT state = static_cast<UINT>(list.SendMessage(
        LVM_GETITEMSTATE, static_cast<WPARAM>(row), static_cast<LPARAM>(LVIS_STATEIMAGEMASK)));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void CheckRow(CListCtrl& list, int row, BOOL on)
{
    // The mask limits the write to the state image bits, so the row's selection and focus stay as
    // they are.
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace

CInitialValuesDlg::CInitialValuesDlg(ItemInitialValues* values, CWnd* parent)
    : m_values(values)
{
    InitModalIndirect(FindSharedDialog(IDD_INITIAL_VALUES), parent);
    m_nIDHelp = kInitialValuesDlgHelpContext;
}

BOOL CInitialValuesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The field list is made in the template's place: it sets up its columns as it is made.
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_INIT_FIELDS);
    RECT place {};
    GetChildRect(m_hWnd, placeholder, &place);
    // Style and rectangle must be read before the placeholder is destroyed. The new list then
    // takes over its id.
    const DWORD style = static_cast<DWORD>(::GetWindowLong(placeholder, GWL_STYLE));
    ::DestroyWindow(placeholder);
    m_fields.Create(style, place, this, IDC_INIT_FIELDS);
    m_categories.SubclassWindow(::GetDlgItem(m_hWnd, IDC_INIT_CATEGORIES));
    // Without a record the lists stay empty, and OnOK makes the same test before it writes.
    if (!m_values)
        return TRUE;

    // 1. Every (name, value) pair of the record, in the map's order.
    int row = 0;
    for (POSITION pos = m_values->fieldValues.GetStartPosition(); pos;) {
        CString name, value;
        m_values->fieldValues.GetNextAssoc(pos, name, value);
        m_fields.InsertItem(row, name);
        m_fields.SetItemText(row, 1, value);
        ++row;
    }
    m_fields.ShowEditor(TRUE);

    // 2. The album's categories in display order, checked where the record chose them.
    m_categories.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT client {};
    m_categories.GetClientRect(&client);
    m_categories.InsertColumn(0, "", LVCFMT_LEFT, client.right - client.left);
    row = 0;
    for (INT_PTR i = 0; i < m_values->categoryNames.GetSize(); ++i) {
        // The map keeps the id in a pointer-sized value. A name without an entry gets no row, so
        // row is counted apart from i: if the second of three names is missing, the third (i = 2)
        // lands in row 1.
        void* idValue = nullptr;
        if (!m_values->categoryMap.Lookup(m_values->categoryNames[i], idValue))
            continue;
        const DWORD id = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(idValue));
        m_categories.InsertItem(row, m_values->categoryNames[i]);
        m_categories.SetItemData(row, id);
        BOOL chosen = FALSE;
        for (INT_PTR c = 0; c < m_values->categoryIds.GetSize() && !chosen; ++c)
            chosen = m_values->categoryIds[c] == id;
        CheckRow(m_categories, row, chosen);
        ++row;
    }

    // 3. The keywords.
    ::SetDlgItemText(m_hWnd, IDC_INIT_KEYWORDS, m_values->keywords);
    return TRUE;
}

void CInitialValuesDlg::OnOK()
{
    if (m_values) {
        CString keywords;
        // The length leaves out the terminating zero, hence the + 1: five characters need a buffer
        // of six.
        const int length = ::GetWindowTextLength(::GetDlgItem(m_hWnd, IDC_INIT_KEYWORDS));
        ::GetDlgItemText(m_hWnd, IDC_INIT_KEYWORDS, keywords.GetBuffer(length + 1), length + 1);
        keywords.ReleaseBuffer();
        m_values->keywords = keywords;

        // A value typed into the box and not yet confirmed is kept.
        m_fields.TransferEditText(TRUE);
        // The map is rebuilt from the rows. SetAt replaces an existing key, so of two rows with
        // the same name the later one wins.
        m_values->fieldValues.RemoveAll();
        for (int row = 0; row < m_fields.GetItemCount(); ++row)
            m_values->fieldValues.SetAt(m_fields.GetItemText(row, 0), m_fields.GetItemText(row, 1));

        // Both arrays are filled in step, so one index means the same category in both. An id that
        // got no row in OnInitDialog is not carried over.
        m_values->categoryIds.RemoveAll();
        m_values->chosenCategories.RemoveAll();
        for (int row = 0; row < m_categories.GetItemCount(); ++row) {
            if (!IsRowChecked(m_categories, row))
                continue;
            m_values->categoryIds.Add(static_cast<DWORD>(m_categories.GetItemData(row)));
            m_values->chosenCategories.Add(m_categories.GetItemText(row, 0));
        }
    }
    CDialog::OnOK();
}

BOOL RunInitialValuesDialog(HWND owner, ItemInitialValues* values)
{
    if (!values)
        return FALSE;
    CInitialValuesDlg dialog(values, CWnd::FromHandle(owner));
    return dialog.DoModal() == IDOK;
}
