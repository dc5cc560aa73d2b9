// core/start_entry.cpp
//
// kdxStartCorvan: the whole application runs inside this one call. It keeps the application
// to one instance per user (the named event "CorvaWorldWideEvent"): a later start hands its
// request to the first instance's master window as WM_COPYDATA and returns. The first instance
// loads the settings, records where the library lives, creates the hidden master frame,
// dispatches its request (which starts the windows' threads) and runs the master thread's
// message loop until the last window thread has ended; the settings are saved on the way out.
//
// The request is read from the command line the host passes (program first), split back into
// the host's argument vector.
#include "core/start_entry.h"

#include "core/dialogs/help_dialog.h"
#include "core/frame/master_frame.h"
#include "core/frame/splash.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/settings.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/frame_icons.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kInstanceEventName[] = "CorvaWorldWideEvent";
const char kStartEntryMasterClassName[] = "CorvaMasterWindow";
constexpr DWORD kMasterWaitMs = 5000;
constexpr DWORD kMasterLookMs = 500;

CMainApp theApp;

// "corva --version": the version, then where this copy takes its parts from (the library,
// the file loader, the wallpaper changer's host, the help), each marked when it is missing,
// so that a person or a package check sees at once whether an installation is whole. Nothing
// else starts: no settings are read or written, no window opens.
int PrintVersion(const std::string& library)
{
    const glimmora::InstallLayout layout
        = glimmora::InstallLayoutOfAddress(reinterpret_cast<const void*>(&kdxStartCorvan));
    const struct {
        const char* what;
        std::string path;
    } parts[] = {
        { "library", library },
        { "loader", layout.helpers + "/KdFLoad" },
        { "changer", layout.helpers + "/Corvachg" },
        { "help", layout.help + "/index.htm" },
    };
    std::printf("Glimmora 1.9.4 (%s)\n", layout.installed ? "installed" : "built");
    bool whole = true;
    for (const auto& part : parts) {
        const bool present = GetFileAttributes(part.path.c_str()) != INVALID_FILE_ATTRIBUTES;
        whole = whole && present;
        std::printf("%-8s %s%s\n", part.what, part.path.c_str(), present ? "" : " (missing)");
    }
    std::fflush(stdout);
    return whole ? 0 : kStartIncomplete;
}

// The library is loaded: the application object starts.
struct AppStart {
    AppStart() { theApp.InitInstance(); }
} g_appStart;

void CriticalError(const char* text)
{
    MessageBox(nullptr, text, "Glimmora", MB_OK | MB_ICONSTOP);
}

// A second start hands its request to the first instance's master window, which may still be
// starting: look at once, then every 500 ms for 5000 ms.
HWND WaitForMasterWindow()
{
    const DWORD first = GetTickCount();
    for (;;) {
        HWND master = FindWindow(kStartEntryMasterClassName, nullptr);
        if (master || GetTickCount() - first > kMasterWaitMs)
            return master;
        Sleep(kMasterLookMs);
    }
}

// Interrupting a first instance (Ctrl+C, a terminate request) closes its windows, so the
// application ends as it does when the user closes the last one and the settings are saved.
// A second interrupt ends the process at once.
class InterruptWatch {
public:
    InterruptWatch() { m_installed = SetConsoleCtrlHandler(&OnControl, TRUE); }
    ~InterruptWatch()
    {
        if (m_installed)
            SetConsoleCtrlHandler(&OnControl, FALSE);
        glimmora::user::SetSessionEnding(false);
        s_interrupted = false;
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    // Runs on the kernel layer's watcher thread, never in signal context.
    static BOOL OnControl(DWORD)
    {
        // A second interrupt: the default action ends the process at once.
        if (s_interrupted.exchange(true))
            return FALSE;
        // Nobody will answer a question now: one open is answered as on a screen without a
        // person, and so are those the closing windows ask.
        glimmora::user::SetSessionEnding(true);
        CloseEveryWindow();
        return TRUE;
    }
    static void CloseEveryWindow()
    {
        HWND master = GetMasterWindow();
        const DWORD self = GetCurrentProcessId();
        // A window that holds a modal dialog or a message box is disabled: closed under it,
        // it would pull the ground from the code that asked; it closes once that has ended.
        EnumWindows(
            [](HWND h, LPARAM l) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid == static_cast<DWORD>(l >> 32) && h != GetMasterWindow()
                    && IsWindowEnabled(h))
                    PostMessage(h, WM_CLOSE, 0, 0);
                return TRUE;
            },
            static_cast<LPARAM>(static_cast<LONG_PTR>(self) << 32));
        // With no window left to close, the master ends by itself.
        if (master)
            PostMessage(master, WM_CLOSE, 0, 0);
    }

    static inline std::atomic<bool> s_interrupted { false };
    BOOL m_installed = FALSE;
};

} // namespace

CMainApp::CMainApp()
{
    afxContextIsDLL = TRUE;
}

// The process keeps every processor it was started on: the thumbnail workers, the kit's bands,
// the batch workers and the album search each take one of their own.
BOOL CMainApp::InitInstance()
{
    RegisterFrameIcons(m_hInstance);
    RegisterDialogButtonIconsOnFirstUse(m_hInstance);
    RegisterCorvanCursors(m_hInstance);
    return CWinApp::InitInstance();
}

int CMainApp::ExitInstance()
{
    if (AfxHasWindowCreateHook())
        AfxUnhookWindowCreate();
    return CWinApp::ExitInstance();
}

void CMainApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    HWND owner = ::GetActiveWindow();
    switch (nCmd) {
    case HELP_CONTEXTPOPUP: {
        const CString text = ControlHelpText(nullptr, static_cast<DWORD>(dwData));
        POINT at {};
        ::GetCursorPos(&at);
        if (!text.IsEmpty())
            ShowHelpPopup(owner, text, at);
        break;
    }
    case HELP_CONTEXT:
        ShowHelpTopic(owner, static_cast<DWORD>(dwData));
        break;
    default:
        ShowHelpTopic(owner, kHelpContents);
        break;
    }
}

CMainApp& GetMainApp()
{
    return theApp;
}

CString MakeHelpFilePath(LPCTSTR libraryPath)
{
    CString path(libraryPath);
    const int slash = path.ReverseFind('/');
    if (path.Mid(slash + 1) == "libCorvan.so")
        return path.Left(slash + 1) + "corva.hlp";
    return path;
}

namespace {

std::vector<void (*)()>& SettingsLoaders()
{
    // Filled by static registrars of other libraries, so it must exist before them.
    static std::vector<void (*)()> loaders;
    return loaders;
}

std::vector<void (*)()>& SettingsUnloaders()
{
    static std::vector<void (*)()> unloaders;
    return unloaders;
}

} // namespace

void AddSettingsLoader(void (*load)())
{
    if (load)
        SettingsLoaders().push_back(load);
}

void AddSettingsUnloader(void (*unload)())
{
    if (unload)
        SettingsUnloaders().push_back(unload);
}

BOOL LoadAllSettings()
{
    LoadOptions();
    LoadRecentLists();
    for (auto load : SettingsLoaders())
        load();
    return TRUE;
}

void SaveAllSettings()
{
    SaveRecentLists();
    SaveOptions();
    // The layers above let go of what their loaders made, the last made first.
    const std::vector<void (*)()>& unloaders = SettingsUnloaders();
    for (auto it = unloaders.rbegin(); it != unloaders.rend(); ++it)
        (*it)();
}

extern "C" int kdxStartCorvan(const char* commandLine)
{
    // The help file sits next to the library, so its path comes from where this code was
    // loaded from, not from the host's folder; the framework then sees the host's command
    // line, as every later command-line question expects.
    char module[4096] = {};
    const HMODULE self
        = glimmora::GetModuleOfAddress(reinterpret_cast<const void*>(&kdxStartCorvan));
    const DWORD length = GetModuleFileName(self, module, sizeof module);
    {
        const std::vector<std::string> words = glimmora::SplitCommandLine(commandLine);
        if (words.size() == 2 && words[1] == "--version")
            return PrintVersion(length && length < sizeof module ? module : "");
    }
    theApp.SetHelpFilePath(length && length < sizeof module ? MakeHelpFilePath(module) : CString());
    const CString libraryFolder = GetLibraryFolder();
    theApp.AfxWinInit(commandLine);

    // Parsed before the instance check: a second start has nothing to do but hand it on.
    COpenRequest request;
    AfxParseCommandLine(commandLine, request);

    // One instance per user: the event's name is taken by the first start, and a later one
    // only delivers its request to the first instance's master window.
    HANDLE instance = CreateEvent(nullptr, FALSE, FALSE, kInstanceEventName);
    if (!instance) {
        CriticalError("Critical error: -2");
        return kStartNoInstanceEvent;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance);
        HWND master = WaitForMasterWindow();
        // A request that reached nobody is a failure, not a success.
        if (!master || !request.SendTo(master))
            return kStartRequestNotDelivered;
        return 0;
    }

    // The first instance: settings load before any window exists, and the library's folder
    // becomes the recorded installation place (General/Path), which follows the library
    // when it moves.
    LoadAllSettings();
    WriteSettingString("General", "Path", libraryFolder);
    if (strcmp(glimmora::user::DisplayName(), "headless") == 0)
        fprintf(stderr,
            "Glimmora runs on the headless display: nothing is shown. It ends when its last "
            "window is closed, or at Ctrl+C.\n");

    // The hidden master frame owns the message loop: the request's windows run on threads of
    // their own, and the loop ends when the last of them has ended.
    int result = kStartNoMasterFrame;
    CMasterFrame* master = CreateMasterFrame();
    if (!master) {
        CriticalError("Critical error: -4");
    } else {
        InterruptWatch interrupts;
        theApp.m_pMainWnd = master;
        master->ShowWindow(SW_HIDE);
        // The logo, unless the request or the user wants none, or only the magnifier opens.
        if (!request.m_noLogo && !request.IsMagnifierOnly() && g_ShowLogo)
            ShowSplashWindow();
        request.Dispatch();
        result = theApp.Run();
        theApp.m_pMainWnd = nullptr;
        UnregisterMasterClass();
    }

    // Settings are saved only by the first instance, after every window is gone, so the
    // values the windows changed on their way out are kept.
    SaveAllSettings();
    CloseHandle(instance);
    return result;
}
