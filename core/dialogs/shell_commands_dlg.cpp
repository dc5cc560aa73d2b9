// core/dialogs/shell_commands_dlg.cpp
//
// The shell commands dialog: a list of names, the name and command line of the selected
// command in two edits, add, remove, move up and down, and a program chooser.
#include "core/dialogs/shell_commands_dlg.h"

#include "core/string_resources.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/afx/common_dialogs.h"
#include "platform/win32/user/user.h"

#include <strings.h>

namespace {

constexpr UINT kEnterValueText = 59726;
constexpr UINT kNameExistsText = 59727;

} // namespace

// The edits send EN_CHANGE for text set by code as well as for typing, so both change handlers
// depend on m_filling to tell the two apart.
BEGIN_MESSAGE_MAP(CShellCommandsDlg, CHelpDialog)
ON_LBN_SELCHANGE(IDC_SHELL_LIST, OnSelectionChanged)
ON_EN_CHANGE(IDC_SHELL_NAME, OnNameChanged)
ON_EN_CHANGE(IDC_SHELL_COMMAND_LINE, OnCommandLineChanged)
ON_BN_CLICKED(IDC_SHELL_ADD, OnAdd)
ON_BN_CLICKED(IDC_SHELL_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_SHELL_UP, OnUp)
ON_BN_CLICKED(IDC_SHELL_DOWN, OnDown)
ON_BN_CLICKED(IDC_SHELL_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CShellCommandsDlg::CShellCommandsDlg(CWnd* parent)
{
    InitModalIndirect(FindSharedDialog(IDD_SHELL_COMMANDS), parent);
    m_nIDHelp = 10600 - kDialogHelpBase; // the topic is the base plus the help id
}

CShellCommandsDlg::~CShellCommandsDlg()
{
    // The list owns its records. Edits go straight into them, so leaving without OK drops the
    // changes here and nothing is saved.
    FreeShellCommands(m_commands);
}

BOOL CShellCommandsDlg::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    LoadShellCommands(&m_commands);
    FillList();
    // With no commands the selection fails, Selected() gives null and both edits are blanked.
    Select(0);
    return TRUE;
}

// An entry's position in the box is its index in m_commands, which every handler relies on, so the
// box must not sort its strings.
void CShellCommandsDlg::FillList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SHELL_LIST);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (INT_PTR i = 0; i < m_commands.GetSize(); ++i) {
        const auto* command = static_cast<ShellCommand*>(m_commands[i]);
        ::SendMessage(
            list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(command->name)));
    }
}

ShellCommand* CShellCommandsDlg::Selected() const
{
    const auto index
        = static_cast<INT_PTR>(::SendDlgItemMessage(m_hWnd, IDC_SHELL_LIST, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, which ends here as null.
    if (index < 0 || index >= m_commands.GetSize())
        return nullptr;
    return static_cast<ShellCommand*>(m_commands[index]);
}

void CShellCommandsDlg::Select(int index)
{
    ::SendDlgItemMessage(m_hWnd, IDC_SHELL_LIST, LB_SETCURSEL, index, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the edits have to be refreshed by hand.
    OnSelectionChanged();
}

void CShellCommandsDlg::OnSelectionChanged()
{
    const ShellCommand* command = Selected();
    // Held while the edits are filled; otherwise their change notifications would be taken for
    // typing and written back into the record.
    m_filling = TRUE;
    SetDlgItemText(IDC_SHELL_NAME, command ? static_cast<LPCTSTR>(command->name) : "");
    SetDlgItemText(
        IDC_SHELL_COMMAND_LINE, command ? static_cast<LPCTSTR>(command->commandLine) : "");
    m_filling = FALSE;
}

void CShellCommandsDlg::OnNameChanged()
{
    ShellCommand* command = Selected();
    if (m_filling || !command)
        return;
    GetDlgItemText(IDC_SHELL_NAME, command->name);
    // The entry shows the new name and stays selected.
    const auto index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_SHELL_LIST, LB_GETCURSEL, 0, 0));
    // A list box cannot change an entry's text in place, so the entry is deleted and inserted
    // again at the same index. That loses the selection, which is then restored without touching
    // the edits, so typing goes on undisturbed.
    HWND list = ::GetDlgItem(m_hWnd, IDC_SHELL_LIST);
    ::SendMessage(list, LB_DELETESTRING, index, 0);
    ::SendMessage(list, LB_INSERTSTRING, index,
        reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(command->name)));
    ::SendMessage(list, LB_SETCURSEL, index, 0);
}

void CShellCommandsDlg::OnCommandLineChanged()
{
    ShellCommand* command = Selected();
    if (m_filling || !command)
        return;
    GetDlgItemText(IDC_SHELL_COMMAND_LINE, command->commandLine);
}

void CShellCommandsDlg::OnAdd()
{
    if (m_commands.GetSize() >= kMaxShellCommands) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // The new record has no command line yet, so OnOK refuses it until one is entered.
    auto* command = new ShellCommand;
    command->name = "New name";
    m_commands.Add(command);
    FillList();
    Select(static_cast<int>(m_commands.GetSize() - 1));
}

void CShellCommandsDlg::OnRemove()
{
    const auto index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_SHELL_LIST, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= m_commands.GetSize()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Removing the array element drops only the pointer, so the record is freed first.
    delete static_cast<ShellCommand*>(m_commands[index]);
    m_commands.RemoveAt(index);
    FillList();
    // The next command takes the selection, or the previous one if the last was removed: of three,
    // removing index 2 selects 1. Removing the sole command gives -1, which clears the selection
    // and the edits.
    Select(index < m_commands.GetSize() ? index : index - 1);
}

void CShellCommandsDlg::MoveSelected(int by)
{
    const auto index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_SHELL_LIST, LB_GETCURSEL, 0, 0));
    const int other = index + by;
    // The index needs its own test: with no selection, -1 moved down by 1 gives 0, which looks
    // like a valid target.
    if (index < 0 || other < 0 || other >= m_commands.GetSize()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    void* moved = m_commands[index];
    m_commands[index] = m_commands[other];
    m_commands[other] = moved;
    FillList();
    Select(other);
}

void CShellCommandsDlg::OnUp()
{
    MoveSelected(-1);
}

void CShellCommandsDlg::OnDown()
{
    MoveSelected(1);
}

void CShellCommandsDlg::OnBrowse()
{
    ShellCommand* command = Selected();
    if (!command) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Programs on this system carry no extension: "All Files" is the chooser's first filter.
    CFileDialog chooser(TRUE, nullptr, nullptr,
        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
        "All Files (*)|*|Shell scripts (*.sh)|*.sh||", this);
    chooser.GetOFN().lpstrInitialDir = "/usr/bin";
    if (chooser.DoModal() != IDOK)
        return;
    // The chosen path replaces the whole command line, including any arguments typed before.
    command->commandLine = chooser.GetPathName();
    OnSelectionChanged();
}

void CShellCommandsDlg::OnOK()
{
    // Checks the commands in order and stops at the first bad one, selecting it so that the edits
    // show it, and leaves the dialog open.
    for (INT_PTR i = 0; i < m_commands.GetSize(); ++i) {
        const auto* command = static_cast<ShellCommand*>(m_commands[i]);
        const BOOL noName = command->name.IsEmpty();
        if (noName || command->commandLine.IsEmpty()) {
            Select(static_cast<int>(i));
            ::SetFocus(::GetDlgItem(m_hWnd, noName ? IDC_SHELL_NAME : IDC_SHELL_COMMAND_LINE));
            AppMessageBox(m_hWnd, LoadResString(kEnterValueText), MB_ICONEXCLAMATION);
            return;
        }
        // Comparing with earlier entries alone covers each pair once. Case is ignored: with "View"
        // at 0 and "view" at 2, the check stops at i = 2, j = 0 and the later one is selected for
        // renaming.
        for (INT_PTR j = 0; j < i; ++j) {
            const auto* earlier = static_cast<ShellCommand*>(m_commands[j]);
            if (strcasecmp(earlier->name, command->name) == 0) {
                Select(static_cast<int>(i));
                ::SetFocus(::GetDlgItem(m_hWnd, IDC_SHELL_NAME));
                AppMessageBox(m_hWnd, LoadResString(kNameExistsText), MB_ICONEXCLAMATION);
                return;
            }
        }
    }
    // Reached only when every command has passed, so a refused list is never partly written.
    SaveShellCommands(&m_commands);
    EndDialog(IDOK);
}

INT_PTR ShowShellCommandsDialog(HWND owner)
{
    CShellCommandsDlg dialog(CWnd::FromHandle(owner));
    return dialog.DoModal();
}
