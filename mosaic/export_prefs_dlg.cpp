// mosaic/export_prefs_dlg.cpp
//
// The export preferences: two check boxes and the export field list, edited with the show
// fields dialog on a copy made in the document's mode.
#include "mosaic/export_prefs_dlg.h"

#include "mosaic/show_fields_dialog.h"
#include "resources/corvan/filter_dialogs.h"

// Carries the caller's choices through the dialog: members set before DoModal become check boxes
// in OnInitDialog, and OnOK reads them back. The field list is edited on m_working throughout.
BEGIN_MESSAGE_MAP(CExportPrefsDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_EXPORT_DATA_FIELDS, OnDataFields)
END_MESSAGE_MAP()

CExportPrefsDlg::CExportPrefsDlg(
    FieldMaskSet* masks, const IFieldDocument* document, BOOL album, CWnd* parent)
    : m_masks(masks)
    , m_document(document)
    , m_working(album ? 1 : 0)
{
    // Without masks the working copy stays as constructed, and OnInitDialog disables the fields
    // button.
    if (masks)
        m_working.Copy(*masks);
    InitModalIndirect(FindFilterDialog(IDD_EXPORT_PREFS), parent);
}

BOOL CExportPrefsDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    ::CheckDlgButton(m_hWnd, IDC_EXPORT_SELECTED_ONLY,
        m_selectionAvailable && m_selectedOnly ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EXPORT_SELECTED_ONLY), m_selectionAvailable);
    ::CheckDlgButton(m_hWnd, IDC_EXPORT_FULL_PATH, m_fullPath ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EXPORT_DATA_FIELDS), m_masks != nullptr);
    return TRUE;
}

void CExportPrefsDlg::OnDataFields()
{
    // Nothing reaches m_masks here, so changes made in the fields dialog still depend on OnOK.
    ShowFieldsDialog(this, kUseExport, &m_working, m_document);
}

void CExportPrefsDlg::OnOK()
{
    // Without a selection the result is FALSE, whatever the caller had put into m_selectedOnly.
    m_selectedOnly = m_selectionAvailable
        && ::IsDlgButtonChecked(m_hWnd, IDC_EXPORT_SELECTED_ONLY) == BST_CHECKED;
    m_fullPath = ::IsDlgButtonChecked(m_hWnd, IDC_EXPORT_FULL_PATH) == BST_CHECKED;
    if (m_masks)
        m_masks->Copy(m_working);
    EndDialog(IDOK);
}
