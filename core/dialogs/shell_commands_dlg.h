// core/dialogs/shell_commands_dlg.h
//
// "Customize shell commands": the user's list of programs to open a file with (see
// core/shell_commands.h), edited in place and saved on OK only.
#pragma once

#include "core/dialogs/help_dialog.h"
#include "core/shell_commands.h"

class CShellCommandsDlg : public CHelpDialog {
public:
    explicit CShellCommandsDlg(CWnd* parent = nullptr);
    ~CShellCommandsDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnSelectionChanged();
    void OnNameChanged();
    void OnCommandLineChanged();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnBrowse();

    DECLARE_MESSAGE_MAP()

private:
    ShellCommand* Selected() const;
    void Select(int index);
    void FillList();
    void MoveSelected(int by);

    CPtrArray m_commands; // ShellCommand*, owned
    BOOL m_filling = FALSE; // the edits are being filled from the selection, not edited
};

// Runs the dialog modally; the dialog's result.
INT_PTR ShowShellCommandsDialog(HWND owner);
