// album/name_chooser_dialog.h
//
// CNameChooserDialog, the chooser of a name from a list (dialog 333): the saved item orders and
// the saved search results of a document, and the custom field templates, are named and
// pruned here. The list is a copy the
// dialog edits (Delete takes the selected name out; a name chosen that is not in it goes in);
// the caller compares it with the names it began with to learn which ones to delete. Ends with
// 1253 (OK: the chosen name may be empty) or 1254 (Cancel, Escape, the close box).
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

class CNameChooserDialog : public CDialog {
public:
    static constexpr int kSave = 1253;
    static constexpr int kCancel = 1254;

    // names: edited in place on OK only. title: the window's caption. noNew: only names of
    // the list are offered (the New button goes and Delete takes its place).
    CNameChooserDialog(
        CStringArray* names, LPCTSTR title, CWnd* parent = nullptr, BOOL noNew = FALSE);

    // The name typed or picked, trimmed; read after kSave.
    CString m_chosen;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

    void FillList();
    void TakeAndEnd();

    CStringArray* m_pNames;
    CStringArray m_work; // the list as the dialog shows it
    CString m_title;
    BOOL m_noNew;
};
