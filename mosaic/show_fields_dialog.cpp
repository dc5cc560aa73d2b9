// mosaic/show_fields_dialog.cpp
//
// The show-fields dialog over one use of a document's field masks: the check list of fields in
// their order, moving and checking them, and the metadata subsets merged in or taken out; and
// the views' "Fields..." command that runs it for the report list's columns.
#include "mosaic/show_fields_dialog.h"

#include "album/mosaic_document.h"
#include "core/options.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

#include <algorithm>

namespace {

constexpr UINT kShowFieldsDialogHelpContext = 4000;
// The subsets the combo offers, in combo order.
const LPCTSTR kSubsetNames[] = { "JPEG/GIF subset", "TIFF subset", "Exif subset" };

// The use's own setter of the in-this-use flag.
void SetUseField(FieldMaskSet& masks, int use, int field, BOOL on)
{
    switch (use) {
    case kUseShow:
        masks.SetShowField(field, on);
        break;
    case kUseEdit:
        masks.SetEditField(field, on);
        break;
    case kUseList:
        masks.SetListField(field, on);
        break;
    case kUsePrint:
        masks.SetPrintField(field, on);
        break;
    case kUsePublishing:
        masks.SetPublishingField(field, on);
        break;
    case kUseSlideShow:
        masks.SetSlideShowField(field, on);
        break;
    case kUseFullScreen:
        masks.SetFullScreenField(field, on);
        break;
    case kUseExport:
        masks.SetExportField(field, on);
        break;
    case kUseTools:
        masks.SetToolsField(field, on);
        break;
    case kUseCustom:
        masks.SetCustomField(field, on);
        break;
    case kUseExif:
        masks.SetExifField(field, on);
        break;
    default:
        break;
    }
}

BOOL IsMetadataField(int field)
{
    return field < -1;
}

// Every field's name comes from the catalogue (metadata names through the image-file layer).
CString FieldName(int field, const IFieldDocument* document)
{
    CString name;
    GetFieldName(field, document, name);
    return name;
}

} // namespace

DWORD ExifSubsetFormat(int subset)
{
    static const DWORD kFormats[] = { 10, 3, 96 };
    return subset >= 0 && subset < 3 ? kFormats[subset] : 0;
}

std::vector<int> ExifSubsetFields(int subset)
{
    std::vector<int> fields;
    const DWORD format = ExifSubsetFormat(subset);
    const MetadataFieldSource* source = GetMetadataFieldSource();
    if (!format || !source || !source->listGroup)
        return fields;
    std::vector<std::pair<int, CString>> group;
    source->listGroup(format, group);
    for (const auto& [id, name] : group)
        if (id >= 0 && !name.IsEmpty())
            fields.push_back(MetaFieldIndex(id)); // the rule is its own inverse
    return fields;
}

CShowFieldsDlg::CShowFieldsDlg(
    CWnd* parent, int use, FieldMaskSet* masks, const IFieldDocument* document)
    : m_use(use)
    , m_masks(masks)
    , m_document(document)
{
    InitModalIndirect(FindMosaicDialog(IDD_SHOW_FIELDS), parent);
    m_nIDHelp = kShowFieldsDialogHelpContext;
}

// ---- the list ----------------------------------------------------------------------------------

int CShowFieldsDlg::Count() const
{
    return static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_GETITEMCOUNT, 0, 0));
}

int CShowFieldsDlg::AddEntry(int field, BOOL checked)
{
    return InsertEntry(Count(), field, checked);
}

int CShowFieldsDlg::InsertEntry(int at, int field, BOOL checked)
{
    const CString name = FieldName(field, m_document);
    if (name.IsEmpty())
        return -1;
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPSTR>(name.GetString());
    item.lParam = field;
    m_filling = TRUE;
    const int row = static_cast<int>(::SendDlgItemMessage(
        m_hWnd, IDC_FIELDS_LIST, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    SetChecked(row, checked);
    m_filling = FALSE;
    return row;
}

int CShowFieldsDlg::FieldAt(int row) const
{
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(item.lParam);
}

BOOL CShowFieldsDlg::IsChecked(int row) const
{
    const LRESULT state = ::SendDlgItemMessage(
        m_hWnd, IDC_FIELDS_LIST, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void CShowFieldsDlg::SetChecked(int row, BOOL checked)
{
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked || IsLocked(row) ? 2 : 1);
    ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
        reinterpret_cast<LPARAM>(&item));
}

int CShowFieldsDlg::Selected() const
{
    return static_cast<int>(::SendDlgItemMessage(
        m_hWnd, IDC_FIELDS_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CShowFieldsDlg::Select(int row)
{
    LVITEM item {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
        reinterpret_cast<LPARAM>(&item));
    ::SendDlgItemMessage(
        m_hWnd, IDC_FIELDS_LIST, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// ---- set-up and OK -----------------------------------------------------------------------------

BOOL CShowFieldsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIELDS_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH;
    RECT r {};
    ::GetClientRect(list, &r);
    column.cx = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL) - 4;
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));

    m_nameLocked = m_use == kUseShow || m_use == kUseList;
    CDWordArray fields;
    m_masks->GetFieldList(m_use, fields, m_document);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const int field = static_cast<int>(fields[i]);
        AddEntry(field, m_masks->IsField(m_use, field));
    }

    HWND subsets = ::GetDlgItem(m_hWnd, IDC_FIELDS_SUBSET);
    for (LPCTSTR name : kSubsetNames)
        ::SendMessage(subsets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    const DWORD showExif = m_use == kUseCustom ? 0 : m_masks->GetShowExif(m_use);
    m_subset = showExif <= 3 ? static_cast<int>(showExif) : 0;
    ::CheckDlgButton(m_hWnd, IDC_FIELDS_SHOW_EXIF, m_subset ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_FIELDS_EXIF_IN_LIST, g_ExifInList ? BST_CHECKED : BST_UNCHECKED);
    if (m_use != kUseEdit)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_EXIF_IN_LIST), SW_HIDE);
    if (m_use == kUseCustom || m_use == kUseExif)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_SHOW_EXIF), SW_HIDE);
    if (m_use == kUseCustom)
        ::ShowWindow(subsets, SW_HIDE);
    ApplyExifCheck();
    if (Count() > 0)
        Select(0);
    UpdateMoveButtons();
    EnableToolTips(TRUE);
    return TRUE;
}

void CShowFieldsDlg::OnOK()
{
    CDWordArray order;
    for (int row = 0; row < Count(); ++row)
        order.Add(static_cast<DWORD>(FieldAt(row)));
    m_masks->SetFieldList(m_use, order, m_document);
    for (int row = 0; row < Count(); ++row)
        SetUseField(*m_masks, m_use, FieldAt(row), IsChecked(row));
    const BOOL showExif = ::IsDlgButtonChecked(m_hWnd, IDC_FIELDS_SHOW_EXIF) == BST_CHECKED;
    if (m_use != kUseCustom)
        m_masks->SetShowExif(m_use, showExif ? static_cast<DWORD>(m_subset) : 0);
    if (m_use == kUseEdit)
        g_ExifInList = ::IsDlgButtonChecked(m_hWnd, IDC_FIELDS_EXIF_IN_LIST) == BST_CHECKED;
    CDialog::OnOK();
}

// ---- metadata subsets --------------------------------------------------------------------------

void CShowFieldsDlg::RemoveMetadataEntries(const std::vector<int>* keep)
{
    for (int row = Count() - 1; row >= 0; --row) {
        const int field = FieldAt(row);
        if (!IsMetadataField(field))
            continue;
        if (keep && std::find(keep->begin(), keep->end(), field) != keep->end())
            continue;
        ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    }
}

void CShowFieldsDlg::ApplyExifCheck()
{
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_FIELDS_SHOW_EXIF) == BST_CHECKED;
    if (on) {
        if (m_subset == 0)
            m_subset = 1;
        ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_SUBSET, CB_SETCURSEL, m_subset - 1, 0);
        MergeSubset();
    } else {
        RemoveMetadataEntries(nullptr);
        m_metadataRemoved = TRUE;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_SUBSET), on);
    if (m_use == kUseEdit)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_EXIF_IN_LIST), on);
    UpdateMoveButtons();
}

void CShowFieldsDlg::MergeSubset()
{
    const int s
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FIELDS_SUBSET, CB_GETCURSEL, 0, 0));
    if (s < 0)
        return;
    const std::vector<int> fields = ExifSubsetFields(s);
    if (s + 1 <= m_subset && !m_metadataRemoved) {
        RemoveMetadataEntries(&fields); // a smaller subset
    } else {
        std::vector<int> present;
        for (int row = 0; row < Count(); ++row)
            present.push_back(FieldAt(row));
        for (int field : fields)
            if (std::find(present.begin(), present.end(), field) == present.end())
                AddEntry(field, TRUE);
    }
    m_subset = s + 1;
    m_metadataRemoved = FALSE;
}

// ---- moving and checking -----------------------------------------------------------------------

void CShowFieldsDlg::Move(int by)
{
    const int from = Selected();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= Count())
        return;
    const int field = FieldAt(from);
    const BOOL checked = IsChecked(from);
    m_filling = TRUE;
    ::SendDlgItemMessage(m_hWnd, IDC_FIELDS_LIST, LVM_DELETEITEM, static_cast<WPARAM>(from), 0);
    m_filling = FALSE;
    const int row = InsertEntry(to, field, checked);
    Select(row);
    UpdateMoveButtons();
}

void CShowFieldsDlg::CheckAll(BOOL checked)
{
    for (int row = 0; row < Count(); ++row)
        if (!IsLocked(row))
            SetChecked(row, checked);
}

void CShowFieldsDlg::UpdateMoveButtons()
{
    const int row = Selected();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_UP), row > 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_DOWN), row >= 0 && row < Count() - 1);
}

BOOL CShowFieldsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_FIELDS_CHECK_ALL:
            CheckAll(TRUE);
            return TRUE;
        case IDC_FIELDS_CLEAR_ALL:
            CheckAll(FALSE);
            return TRUE;
        case IDC_FIELDS_UP:
            Move(-1);
            return TRUE;
        case IDC_FIELDS_DOWN:
            Move(1);
            return TRUE;
        case IDC_FIELDS_SHOW_EXIF:
            ApplyExifCheck();
            return TRUE;
        default:
            break;
        }
    }
    if (id == IDC_FIELDS_SUBSET && code == CBN_SELCHANGE) {
        MergeSubset();
        UpdateMoveButtons();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CShowFieldsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam == IDC_FIELDS_LIST && header->code == LVN_ITEMCHANGED && !m_filling) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The locked name field's box does not take a click.
        if (change->iItem >= 0 && IsLocked(change->iItem) && !IsChecked(change->iItem)) {
            m_filling = TRUE;
            SetChecked(change->iItem, TRUE);
            m_filling = FALSE;
        }
        UpdateMoveButtons();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL ShowFieldsDialog(CWnd* parent, int use, FieldMaskSet* masks, const IFieldDocument* document)
{
    if (!masks)
        return FALSE;
    CShowFieldsDlg dialog(parent, use, masks, document);
    return dialog.DoModal() == IDOK;
}

// ---- the views' "Fields..." --------------------------------------------------------------------

void CMosaicBaseView::OnUpdateFields(CCmdUI* pCmdUI)
{
    const DWORD style = GetViewStyle();
    pCmdUI->Enable(style == 2 || style == 3);
}

void CMosaicBaseView::OnFields()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    if (!ShowFieldsDialog(this, kUseList, masks, doc))
        return;
    doc->SetLayoutModified();
    doc->SaveFieldMasks();
    ReloadColumns();
}
