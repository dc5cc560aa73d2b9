// core/frame/frame_dialog_commands.cpp
//
// The frames' commands that open the shared small dialogs and the help: "Check for
// &Update...", Shell > "&Customize...", and the help menu's topics and contents.
#include "core/dialogs/check_update_dlg.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/shell_commands_dlg.h"
#include "core/frame/base_frame.h"
#include "core/string_resources.h"

void CBaseFrame::OnCheckForUpdate()
{
    CCheckUpdateDlg dialog(this);
    dialog.DoModal();
}

void CBaseFrame::OnCustomizeShellCommands()
{
    ShowShellCommandsDialog(m_hWnd);
}

DWORD CBaseFrame::HelpTopicOfCommand(UINT id) const
{
    switch (id) {
    case ID_HELP_TOPIC:
        return HelpTopicForWindowKind(GetWindowKind());
    case ID_HELP_HOW_TO:
        return 107;
    case ID_HELP_KEYBOARD:
        return 104;
    default:
        return kHelpContents;
    }
}

LRESULT CBaseFrame::OnHelpRequest(WPARAM, LPARAM)
{
    OnHelpCommand(ID_HELP_TOPIC);
    return TRUE;
}

void CBaseFrame::OnHelpCommand(UINT id)
{
    CString missing;
    const CString page = FindHelpPage(HelpTopicOfCommand(id), &missing);
    if (page.IsEmpty()) {
        AppMessageBox(m_hWnd, FormatResString(kHelpNotInstalledText, missing), MB_ICONEXCLAMATION);
        return;
    }
    OpenAddress(page);
}
