// album/select_plugin_dlg.h
//
// The filter chooser (dialog 625 "Select plugin"): the filters of a list of class ids, each
// shown by the title its IKdxInfo gives, with its comments under the list. Filters that cannot
// be created in process are left out. The album's import and the views' export both choose
// their filter here.
#pragma once

#include "album/import_filter.h"
#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"

#include <vector>

class CSelectPluginDlg : public CContextHelpDialog {
public:
    CSelectPluginDlg(const CStringArray& classIds, LPCTSTR title, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The class id of the entry chosen on OK; empty before.
    const CString& GetChosenClassId() const { return m_chosen; }

protected:
    void OnSelectionChange();

    CStringArray m_classIds;
    CString m_title;
    std::vector<ImportFilterEntry> m_entries; // by list index
    CString m_chosen;

    DECLARE_MESSAGE_MAP()
};

// The filter of a list: none for an empty list, the one of a list of one, else the one the
// person picks in the chooser titled title. FALSE when there is none or the chooser was
// cancelled.
BOOL ChooseFilterClassId(
    CWnd* parent, const CStringArray& classIds, LPCTSTR title, CString& classId);
