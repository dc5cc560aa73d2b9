// core/mail_sending.cpp
//
// SendFilesByMail over xdg-email. The composer usually keeps running after xdg-email has
// handed it the message, so xdg-email itself is waited for only a short while: a failure it
// reports in that time is told, one that comes later is the composer's own business.
#include "core/mail_sending.h"

#include "core/string_resources.h"
#include "platform/win32/kernel/kernel.h"

#include <mutex>
#include <string>

namespace {

constexpr UINT kMailSupportMissing = 59569; // "Unable to load mail system support!"
constexpr UINT kMailFailed = 59571; // "Failed to send email!"
constexpr DWORD kMailStartWait = 5000; // ms xdg-email is given to report

// xdg-email's exit codes that are not the user's own doing.
LPCTSTR MailFailureText(DWORD code)
{
    switch (code) {
    case 1:
        return "The mail program did not understand the request.";
    case 2:
        return "One of the files does not exist.";
    case 3:
        return "No mail program is set up on this desktop.";
    case 5:
        return "A file may not be read.";
    default:
        return "The mail program could not open a new message.";
    }
}

std::mutex g_programLock;
CString g_program = "xdg-email"; // guarded by g_programLock

CString MailProgram()
{
    std::lock_guard<std::mutex> guard(g_programLock);
    return g_program;
}

} // namespace

void SetMailProgram(LPCTSTR program)
{
    std::lock_guard<std::mutex> guard(g_programLock);
    g_program = program && *program ? program : "xdg-email";
}

std::vector<std::string> BuildMailArgv(LPCTSTR program, const CStringArray& paths)
{
    std::vector<std::string> argv { program ? program : "xdg-email" };
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        argv.emplace_back("--attach");
        argv.emplace_back(paths[i].GetString());
    }
    return argv;
}

BOOL SendFilesByMail(HWND owner, const CStringArray& paths)
{
    if (paths.GetSize() == 0)
        return FALSE;
    const CString program = MailProgram();
    const std::string found = glimmora::FindProgram(program.GetString());
    if (found.empty()) {
        AppMessageBox(owner, LoadResString(kMailSupportMissing), MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::vector<std::string> argv = BuildMailArgv(found.c_str(), paths);
    PROCESS_INFORMATION info {};
    if (!glimmora::CreateProcessArgv(argv, &info)) {
        AppMessageBox(owner, LoadResString(kMailSupportMissing), MB_ICONEXCLAMATION);
        return FALSE;
    }
    DWORD code = 0;
    BOOL started = TRUE;
    if (WaitForSingleObject(info.hProcess, kMailStartWait) == WAIT_OBJECT_0
        && GetExitCodeProcess(info.hProcess, &code) && code != 0) {
        CString text = LoadResString(kMailFailed);
        text += "\n";
        text += MailFailureText(code);
        AppMessageBox(owner, text, MB_ICONEXCLAMATION);
        started = FALSE;
    }
    CloseHandle(info.hProcess);
    if (info.hThread)
        CloseHandle(info.hThread);
    if (owner) {
        ::SetActiveWindow(owner);
        ::SetFocus(owner);
    }
    return started;
}
