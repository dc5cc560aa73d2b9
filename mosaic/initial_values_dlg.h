// mosaic/initial_values_dlg.h
//
// "Initial values": the keywords, categories and custom field values that items added to an
// album receive. The dialog edits an ItemInitialValues record in place: the keywords in an
// edit, the album's categories as a list with check boxes, the custom fields in a two-column
// list whose data cells are edited in place.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "mosaic/edit_list_view.h"
#include "platform/afx/dialog.h"

class ItemInitialValues;

class CInitialValuesDlg : public CContextHelpDialog {
public:
    CInitialValuesDlg(ItemInitialValues* values, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    ItemInitialValues* m_values; // not owned
    CEditListView m_fields;
    CListCtrl m_categories;
    CString m_keywords;
};

// Runs the dialog on values over owner: TRUE after OK (the editor the scan-folder dialog and
// the album pages call).
BOOL RunInitialValuesDialog(HWND owner, ItemInitialValues* values);
