// core/dialogs/help_dialog.h
//
// The help: its pages are HTML files of one folder (section "General", value `HelpFolder`; by
// default the folder "help" beside the library when built, share/glimmora/help when
// installed), opened in the desktop's browser through the shell's "open" verb, or in the
// program's own help window (help_window.h) on a desktop without a browser;
// resources/corvan/help_pages.h says which page answers which topic. A help that is not
// installed is said so, never passed over in silence. Also the context help of the library's
// dialogs: a dialog's own page (F1, the Help button) and the pop-up text of
// one control (Shift+F1 on it), and CHelpDialog, the dialog base whose help topic is
// 0x20000 + its help id.
#pragma once

#include "platform/afx/dialog.h"

inline constexpr DWORD kHelpContents = 0; // the topic of the contents and index
inline constexpr DWORD kDialogHelpBase = HID_BASE_RESOURCE; // + a template id: its dialog's topic
inline constexpr UINT kHelpNotInstalledText = 59991;
inline constexpr UINT kNoBrowserText = 59985;

// The help folder of the settings.
CString GetHelpFolder();
// The page of a topic, or of the dialog template kDialogHelpBase + its id; the contents
// "index.htm" for a topic without a page of its own; empty when the help is not installed
// (*missing then names what was looked for).
CString FindHelpPage(DWORD topic, CString* missing = nullptr);
// Opens the page of a topic, or tells the user that the help is not installed (or that the
// page could be shown nowhere); FALSE then.
BOOL ShowHelpTopic(HWND owner, DWORD topic);
// The same for a page given by its file name in the help folder.
BOOL ShowHelpPage(HWND owner, LPCSTR pageName);
// The help context of the frame kinds' "&Help Topic".
DWORD HelpTopicForWindowKind(DWORD kind);

// The topic a library dialog names by its help id: the number itself, or, kept as the topic
// less 0x20000 (a negative number), that topic; the template's topic for a help id that is
// only the template id the dialog was made from.
DWORD DialogHelpTopic(const CDialog& dialog);
// The page that answers for a dialog: its topic's, else its template's; null when neither
// has one (the window that opened the dialog then answers).
const char* DialogHelpPage(const CDialog& dialog);
// The dialog's page, as F1 asks for it; FALSE when the dialog has none (see above).
BOOL ShowDialogHelp(const CDialog& dialog);

// WM_HELP in a dialog: when the pointer (HELPINFO's MousePos) rests on the control asked
// about, or on a button other than a plain push button (a group box round it, a check box),
// shows that control's pop-up text and answers TRUE; FALSE otherwise, so that the dialog's
// own page answers. A dialog that is no library dialog object (a page of a sheet made from
// its template and procedure alone) names the template it was made from.
BOOL ShowControlHelp(
    HWND dialog, const HELPINFO* info, const DLGTEMPLATE* dialogTemplate = nullptr);
// The pop-up text of a control: the text of its context id, else its tool tip, else what it
// says of itself (a button's caption, the label before an edit or list); empty for none.
// dialogTemplate: the template of the control's dialog when that is no library dialog object.
CString ControlHelpText(HWND control, DWORD contextId, const DLGTEMPLATE* dialogTemplate = nullptr);
// A small window with the text by the screen point, until the next key or click.
HWND ShowHelpPopup(HWND owner, LPCSTR text, POINT at);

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
    LRESULT OnCommandHelp(WPARAM, LPARAM);
    LRESULT OnHelpInfo(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};
