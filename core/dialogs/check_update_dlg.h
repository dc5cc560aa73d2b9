// core/dialogs/check_update_dlg.h
//
// "Check for update": asks the maker's web server (the address of the settings, see
// core/update_check.h) whether a newer version is offered and, when one is, opens its
// download page on the second press of the button.
#pragma once

#include "core/dialogs/help_dialog.h"

class CCheckUpdateDlg : public CHelpDialog {
public:
    explicit CCheckUpdateDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    BOOL m_updateFound = FALSE;

protected:
    void OnCheck();

    DECLARE_MESSAGE_MAP()
};
