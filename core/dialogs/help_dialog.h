// core/dialogs/help_dialog.h
//
// The help: its pages are files of one folder (section "General", value `HelpFolder`; by
// default the folder "help" beside the library), "<topic>.htm" per help context and
// "index.htm" for the contents, opened in the desktop's browser through the shell's "open"
// verb. A help that is not installed is said so, never passed over in silence. Also
// CHelpDialog, the dialog base whose F1 and "?" open the dialog's own topic.
#pragma once

#include "platform/afx/dialog.h"

inline constexpr UINT ID_HELP = 57670; // "&Help Topic", F1
inline constexpr DWORD kHelpContents = 0; // the topic of the contents and index
inline constexpr DWORD kDialogHelpBase = 0x20000; // a dialog's topic is this plus its help id
inline constexpr UINT kHelpNotInstalledText = 59991;

// The help folder of the settings.
CString GetHelpFolder();
// The page of a topic: "<topic>.htm", else the contents "index.htm" when the topic has no page
// of its own; empty when the help is not installed (*missing then names what was looked for).
CString FindHelpPage(DWORD topic, CString* missing = nullptr);
// Opens the page of a topic, or tells the user that the help is not installed; FALSE then.
BOOL ShowHelpTopic(HWND owner, DWORD topic);
// The help context of the frame kinds' "&Help Topic".
DWORD HelpTopicForWindowKind(DWORD kind);

class CHelpDialog : public CDialog {
public:
    CHelpDialog() = default;
    explicit CHelpDialog(UINT templateId, CWnd* parent = nullptr)
        : CDialog(templateId, parent)
    {
    }

protected:
    // F1: topic 0x20000 + the dialog's help id.
    void OnDialogHelpTopic();
    LRESULT OnHelpInfo(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};
