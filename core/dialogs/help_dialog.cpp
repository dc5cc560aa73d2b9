// core/dialogs/help_dialog.cpp
//
// Help pages, the help-aware dialog base, and the window kinds' help topics.
#include "core/dialogs/help_dialog.h"

#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"

#include "platform/win32/shell/shell.h"

#include <sys/stat.h>

namespace {

bool IsFile(const CString& path)
{
    struct stat info { };
    return !path.IsEmpty() && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

CString GetHelpFolder()
{
    CString fallback = GetLibraryFolder();
    fallback = CombinePath(fallback.IsEmpty() ? CString(".") : fallback, "help");
    return ReadSettingString("General", "HelpFolder", fallback);
}

CString FindHelpPage(DWORD topic, CString* missing)
{
    const CString folder = GetHelpFolder();
    CString name;
    if (topic != kHelpContents) {
        name.Format("%lu.htm", static_cast<unsigned long>(topic));
        const CString page = CombinePath(folder, name);
        if (IsFile(page))
            return page;
    }
    // A topic without its own page falls back to the contents.
    const CString contents = CombinePath(folder, "index.htm");
    if (IsFile(contents))
        return contents;
    if (missing)
        *missing = contents;
    return CString();
}

BOOL ShowHelpTopic(HWND owner, DWORD topic)
{
    CString missing;
    const CString page = FindHelpPage(topic, &missing);
    if (page.IsEmpty()) {
        AppMessageBox(owner, FormatResString(kHelpNotInstalledText, missing), MB_ICONEXCLAMATION);
        return FALSE;
    }
    const HINSTANCE result = ::ShellExecute(owner, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        AppMessageBox(owner, FormatResString(59736, page), MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

DWORD HelpTopicForWindowKind(DWORD kind)
{
    // kind, topic
    static const DWORD kTopics[][2] = {
        { 1, 600 },
        { 2, 800 },
        { 3, 300 },
        { 4, 700 },
        { 5, 400 },
        { 6, 900 },
        { 7, 500 },
        { 8, 25000 },
        { 9, 28302 },
        { 10, 1000 },
    };
    for (const auto& row : kTopics)
        if (row[0] == kind)
            return row[1];
    return 100;
}

// ---- CHelpDialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHelpDialog, CDialog)
ON_COMMAND(ID_HELP, OnDialogHelpTopic)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

void CHelpDialog::OnDialogHelpTopic()
{
    ShowHelpTopic(m_hWnd, kDialogHelpBase + m_nIDHelp);
}

LRESULT CHelpDialog::OnHelpInfo(WPARAM, LPARAM)
{
    OnDialogHelpTopic();
    return TRUE;
}
