// companions/kduninst/uninstaller.cpp
//
// The uninstaller's detection, plan, dialog, steps and the second copy that finishes after
// the end (uninstaller.h). One user-interface thread; the run happens inside the button's
// handler and serves the dialog's messages between files so that the status line shows.
//
//   start --detect--> dialog (waiting) --Uninstall--> running --> done (only "Close")
//     |                    |                                          |
//     | not installed      +--Cancel--> end, nothing removed          +--end--> second copy
//     v                                                                          removes the
//   "Glimmora is not installed."                                                 settings,
//                                                                                runtime, itself
#include "companions/kduninst/uninstaller.h"

#include "companions/corvarun/quick_access.h"

#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr const char* kSetupMessage = "MSG_GlimmoraSetup";
constexpr const char* kInstanceEvent = "GlimmoraSetup_CommonInstanceEvent";
// What the dialog answers to the registered setup message. ShowOtherInstance compares the reply
// with it, so a foreign window that merely has the same title is not taken for a running
// uninstaller.
constexpr LRESULT kSetupAnswer = 0x5678;
constexpr const char* kMainLibrary = "libCorvan.so";
constexpr const char* kMainProgram = "corva";
constexpr const char* kPlayer = "kdplayer";
constexpr const char* kWebAddress = "https://glimmora.example/";
constexpr const char* kKeepRuntime = "keep-runtime";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The notification-area programs and the message that ends each.
struct NotificationProgram {
    const char* windowClass;
    const char* message;
};
// One row for each program: the window class tells whether it runs, and the message is kept by
// name because its number is only known once RegisterWindowMessage has been asked for it.
const NotificationProgram kNotificationPrograms[] = {
    { "CorvaRunMainWnd", "WM_CORVARUN_NOTIFY" },
    { "CorvaChangerMainWnd", "WM_CORVACHG_NOTIFY" },
};
constexpr WPARAM kEndNotificationProgram = 12345;

// The autostart entries "Run at startup" writes beside the Run values: quick access's and the
// wallpaper changer's ("" where there is no home to keep them in).
std::vector<std::string> AutostartEntries()
{
    std::vector<std::string> entries;
    const std::string quickAccess = QuickAccessAutostartPath();
    if (!quickAccess.empty())
        entries.push_back(quickAccess);
    entries.push_back(glimmora::shell::AutostartEntryPath("glimmora-changer"));
    return entries;
}

// Points at the local state of RunUninstaller. WM_INITDIALOG sets it and RunUninstaller clears it
// once the dialog has returned, so code that may run outside that span tests it for null first.
UninstallState* g_state = nullptr; // the dialog's, while it runs

std::string Environment(const char* name)
{
    char value[4096] = {};
    // The call returns the length without the terminator when the value fits, and the size it
    // needs when it does not. A value of 4095 characters is therefore taken, while a longer one
    // counts as unset rather than being used cut off.
    const DWORD n = GetEnvironmentVariable(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

std::string FolderOf(const std::string& path)
{
    // "/opt/glimmora/KDUNINST" gives "/opt/glimmora", "/KDUNINST" gives "/", and a bare "KDUNINST"
    // gives ".", so the result is never empty.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool Exists(const std::string& path)
{
    // True for files and folders alike. Any failure to read the attributes counts as not there.
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The user's XDG data folder, where the desktop reads entries and MIME packages.
std::string XdgDataFolder()
{
    // Only an absolute path is accepted from either variable; a relative XDG_DATA_HOME falls back
    // to HOME. An empty result means there is no such folder, and callers must test for it before
    // they append to it, or they would work on paths under the root.
    std::string data = Environment("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/')
        return data;
    const std::string home = Environment("HOME");
    return home.empty() || home[0] != '/' ? std::string() : home + "/.local/share";
}

std::string DefaultListPath()
{
    const std::string data = XdgDataFolder();
    return data.empty() ? std::string() : data + "/applications/mimeapps.list";
}

// The desktop entries and MIME packages of the product's ids that are there now.
std::vector<std::string> DesktopFilesPresent()
{
    std::vector<std::string> files;
    const std::string data = XdgDataFolder();
    if (data.empty())
        return files;
    // Each id yields two candidates: "glimmora" stands for applications/glimmora.desktop and
    // mime/packages/glimmora.xml. The list is read afresh on each call, which lets the same
    // function serve the plan before the run and the check for leftovers after it.
    for (const std::string& id : ProductDesktopIds()) {
        for (const std::string& path :
            { data + "/applications/" + id + ".desktop", data + "/mime/packages/" + id + ".xml" })
            if (Exists(path))
                files.push_back(path);
    }
    return files;
}

// Whether the default-application list names one of the product's entries.
bool DefaultListNamesProduct()
{
    const std::string path = DefaultListPath();
    if (path.empty())
        return false;
    // A list that is missing or cannot be opened leaves the text empty, so the answer is false.
    // The search looks through the whole text, whatever section or type the entry is listed under.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return std::any_of(ProductDesktopIds().begin(), ProductDesktopIds().end(),
        [&](const std::string& id) { return all.find(id + ".desktop") != std::string::npos; });
}

std::string ErrorText(DWORD error)
{
    char text[256] = {};
    // No insert arguments are passed, so inserts have to be left alone. System texts usually end
    // in a line break, which is trimmed below because callers put their own full stop after the
    // text; a code without a text becomes, for example, "error 1234".
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        text, sizeof text, nullptr);
    std::string out = text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(error) : out;
}

// Removes a folder and everything in it, links removed and never followed; 0 or the error.
int RemoveFolder(const std::string& folder)
{
    if (!Exists(folder))
        return 0;
    // pFrom takes a list of names, each ended by a null, with one more null after the last. The
    // terminators are put into the string itself, so the list ends after this one folder.
    std::string list = folder;
    list.push_back('\0');
    list.push_back('\0');
    SHFILEOPSTRUCT operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    const int result = SHFileOperation(&operation);
    // A result of zero is not taken as proof: if the folder is still there afterwards, the caller
    // gets ERROR_DIR_NOT_EMPTY. A folder that was missing from the start has already returned 0
    // above.
    return result != 0 ? result : Exists(folder) ? ERROR_DIR_NOT_EMPTY : 0;
}

// Handles what is waiting and returns without blocking. It runs inside the Uninstall button's
// handler, so messages can re-enter the dialog procedure; OnUninstall disables Uninstall and
// Cancel beforehand so that no click starts a second run or closes the dialog midway.
void PumpDialogMessages(HWND dialog)
{
    MSG msg {};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message has been taken off the queue here, so it is posted again for the
            // dialog's own message loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!dialog || !IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// ---- the steps -------------------------------------------------------------------------------

void CloseNotificationPrograms()
{
    for (const NotificationProgram& program : kNotificationPrograms) {
        HWND window = FindWindow(program.windowClass, nullptr);
        if (!window)
            continue;
        // Registering the same name gives the same message number in both processes. SendMessage
        // returns once the window has handled it, which need not mean that the program has ended,
        // hence the wait below.
        SendMessage(window, RegisterWindowMessage(program.message), kEndNotificationProgram, 0);
        // Its files go next: give it up to a second to end.
        for (int i = 0; i < 20 && FindWindow(program.windowClass, nullptr); ++i)
            Sleep(50);
    }
}

// The main library's own removal of the file associations, called as the library is found
// in the install folder; a missing library or entry point is passed over (the desktop files
// of the product are removed by name afterwards in any case).
void UnregisterFileTypes(const std::string& installFolder)
{
    HMODULE library = LoadLibrary(Join(installFolder, kMainLibrary).c_str());
    if (!library)
        return;
    using Entry = int (*)(int, const char*);
    if (auto entry = reinterpret_cast<Entry>(
            reinterpret_cast<void*>(GetProcAddress(library, "_kdxRegisterFileTypes@8"))))
        entry(0, installFolder.c_str());
    // Not freed: the library's start-up made state of its own (tables, threads' keys) that it
    // never takes down; unloaded under it, that state would dangle until the process ends.
    // The file is removed all the same.
}

// The player's own removal of its desktop entry and show type.
void UninstallPlayer(const std::string& installFolder)
{
    // The layout is worked out again from the install folder because programs and libraries may
    // lie in different folders; the install folder kept in the state is the libraries' one.
    const std::string player
        = Join(glimmora::InstallLayoutOfFolder(installFolder).programs, kPlayer);
    if (!Exists(player))
        return;
    PROCESS_INFORMATION process {};
    if (!glimmora::CreateProcessArgv({ player, "/uninstall", "/silent" }, &process))
        return;
    // The player runs from a file that is deleted later in the run, so it gets up to a minute to
    // finish. After that the run goes on regardless; closing the handles does not end the process.
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The desktop's MIME cache is made from the packages; once one of the product's is gone it is
// made again, so that no type of the product stays known.
void RefreshMimeDatabase()
{
    const std::string data = XdgDataFolder();
    const std::string tool = "/usr/bin/update-mime-database";
    PROCESS_INFORMATION process {};
    // Without a data folder, a mime folder in it or the tool, there is no cache to rebuild here,
    // and the step is passed over without being reported as a problem.
    if (data.empty() || !Exists(data + "/mime") || !Exists(tool)
        || !glimmora::CreateProcessArgv({ tool, data + "/mime" }, &process))
        return;
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void RemoveRunValues()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // The results are not looked at: a value that was never written is the ordinary case when "Run
    // at startup" was not used.
    RegDeleteValue(key, "CorvaRun");
    RegDeleteValue(key, "CorvaChg");
    RegCloseKey(key);
}

// Removes first and then looks at what is still there, so problems are reported from the state of
// the disk and not from return values. hadPackages has to come from the caller, because the
// packages may already be gone by the time this runs.
void RemoveDesktopFiles(UninstallState& state, bool hadPackages)
{
    for (const std::string& id : ProductDesktopIds())
        glimmora::shell::RemoveDesktopAssociations(id);
    for (const std::string& autostart : AutostartEntries())
        DeleteFile(autostart.c_str());
    // The player removes its package without making the cache again.
    if (hadPackages)
        RefreshMimeDatabase();
    std::vector<std::string> left = DesktopFilesPresent();
    for (const std::string& autostart : AutostartEntries())
        if (Exists(autostart))
            left.push_back(autostart);
    for (const std::string& path : left)
        state.problems.push_back(path + " could not be removed.");
    if (DefaultListNamesProduct())
        state.problems.push_back(
            "The product's lines could not be taken out of " + DefaultListPath() + ".");
}

void RemoveProductFiles(
    UninstallState& state, const std::function<void(const std::string&)>& status)
{
    if (IsPackageInstallation(state.installFolder))
        return;
    for (const std::string& name : ProductFileNames()) {
        const std::string path = Join(state.installFolder, name);
        if (path == state.programPath || !Exists(path))
            continue; // the uninstaller goes last, after it has ended
        status("Removing files... " + name);
        // A failed delete counts as a problem only if the file is still there; one that vanished
        // in the meantime has reached the wanted state. The loop goes on after a failure, so one
        // stuck file does not keep the others.
        if (!DeleteFile(path.c_str()) && Exists(path))
            state.problems.push_back(
                path + " could not be removed: " + ErrorText(GetLastError()) + ".");
        PumpDialogMessages(state.dialog);
    }
}

} // namespace

// ---- the product's parts ---------------------------------------------------------------------

const std::vector<std::string>& ProductFileNames()
{
    // Only files named here are deleted from the install folder. The main library and main program
    // must stay in the list: DetectInstallation looks for them, and the second copy refuses to
    // finish while either is found.
    static const std::vector<std::string> names {
        "corva",
        "libCorvan.so",
        "libKdStg.so",
        "libCorvaCnv.so",
        "libCorvace.so",
        "CorvaScr",
        "Corvarun",
        "Corvachg",
        "KdFLoad",
        "kdplayer",
        "kdplayss",
        "KDUNINST",
    };
    return names;
}

const std::vector<std::string>& ProductDesktopIds()
{
    // The main library's file associations (images, albums) and the player's (shows).
    static const std::vector<std::string> ids {
        "glimmora",
        "glimmora-album",
        "glimmora-player",
        "glimmora-slideshow",
    };
    return ids;
}

// Either main file is enough, so a half-removed installation is still detected and can be
// uninstalled again. On false the folder is left empty, which FinishUninstall relies on to tell
// "not installed" from "installed".
bool DetectInstallation(const std::string& programPath, std::string& installFolder)
{
    installFolder.clear();
    const glimmora::InstallLayout layout = glimmora::InstallLayoutOfFolder(FolderOf(programPath));
    if (!Exists(Join(layout.libraries, kMainLibrary))
        && !Exists(Join(layout.programs, kMainProgram)))
        return false;
    installFolder = layout.libraries;
    return true;
}

bool IsPackageInstallation(const std::string& installFolder)
{
    return glimmora::InstallLayoutOfFolder(installFolder).installed;
}

// Only looks and changes nothing. The result feeds the dialog's list, while RunUninstallSteps
// works out for itself what to remove; a new kind of part has to be added in both places, or the
// list and the run will disagree.
std::vector<UninstallPart> PlanUninstall(const std::string& installFolder)
{
    using Kind = UninstallPart::Kind;
    std::vector<UninstallPart> parts;
    for (const std::string& name : ProductFileNames()) {
        if (IsPackageInstallation(installFolder))
            break; // the package manager's
        const std::string path = Join(installFolder, name);
        // The uninstaller is left out because the dialog adds its own line for it, and the second
        // copy removes it.
        if (name != "KDUNINST" && Exists(path))
            parts.push_back({ Kind::ProductFile, path });
    }
    for (const std::string& path : DesktopFilesPresent())
        parts.push_back({ Kind::DesktopFile, path });
    for (const std::string& autostart : AutostartEntries())
        if (Exists(autostart))
            parts.push_back({ Kind::DesktopFile, autostart });
    if (DefaultListNamesProduct())
        parts.push_back({ Kind::DefaultList, DefaultListPath() });
    const std::string data = glimmora::DataHome();
    if (!data.empty())
        parts.push_back({ Kind::Folder, data });
    // These are listed as Deferred because the run itself leaves them alone; FinishUninstall
    // removes them after this process has ended.
    for (const std::string& folder : { glimmora::ConfigHome(), glimmora::RuntimeHome() })
        if (!folder.empty())
            parts.push_back({ Kind::Deferred, folder });
    return parts;
}

// The order matters. The notification programs end before their files go, and the library and the
// player undo their own registrations while their files still exist. Failures are gathered in
// state.problems and do not stop the later steps.
void RunUninstallSteps(UninstallState& state, const std::function<void(const std::string&)>& status)
{
    status("Closing Glimmora...");
    CloseNotificationPrograms();
    status("Modifying Registry...");
    const std::vector<std::string> desktopFiles = DesktopFilesPresent();
    // Read before the library and the player run, since they may remove the packages. Looking
    // afterwards could find none and skip the rebuild of the MIME cache.
    const bool hadPackages = std::any_of(desktopFiles.begin(), desktopFiles.end(),
        [](const std::string& path) { return path.find("/mime/packages/") != std::string::npos; });
    UnregisterFileTypes(state.installFolder);
    UninstallPlayer(state.installFolder);
    RemoveRunValues();
    RemoveDesktopFiles(state, hadPackages);
    PumpDialogMessages(state.dialog);
    status("Removing files...");
    RemoveProductFiles(state, status);
    const std::string data = glimmora::DataHome();
    if (!data.empty()) {
        status("Removing files... " + data);
        if (const int error = RemoveFolder(data))
            state.problems.push_back("The data folder " + data
                + " could not be removed completely: " + ErrorText(static_cast<DWORD>(error))
                + ". What is left of it stays.");
    }
    // If the main window is still open, the user chose to continue with Glimmora running. The
    // second copy is then told to leave the runtime folder, with its locks and sockets, in place.
    state.keepRuntime = FindWindow("CorvaMasterWindow", nullptr) != nullptr;
    // Set even when there were problems. It lets the dialog close, blocks another run and makes
    // RunUninstaller start the second copy.
    state.done = true;
    status(state.problems.empty() ? "Uninstall successfully completed."
                                  : "Uninstall completed; some parts could not be removed.");
}

// ---- the dialog ------------------------------------------------------------------------------

namespace {

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Cancel is the default button, so pressing Enter straight away removes nothing. The first text
// has no id of its own because no code addresses it, unlike the status line.
const DLGITEMTEMPLATE kDialogItems[] = {
    { "Static",
        "This program will remove the software 'Glimmora 1.9.4' from your computer. These parts "
        "will be removed:",
        0xFFFF, kChild, 0, 7, 7, 406, 18 },
    { "ListBox", "", IDC_UNINST_PARTS,
        kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 0, 7, 28, 406, 130 },
    { "Static", "", IDC_UNINST_STATUS, kChild, 0, 7, 163, 406, 10 },
    { "Button", "Glimmora on the &web", IDC_UNINST_LINK, kChild | WS_TABSTOP, 0, 7, 178, 90, 14 },
    { "Button", "&Uninstall Glimmora", IDOK, kChild | WS_TABSTOP, 0, 261, 178, 90, 14 },
    { "Button", "Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 355, 178, 58, 14 },
};
const DLGTEMPLATE kDialogTemplate
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          kUninstallDialogTitle, 8, "MS Sans Serif", 0, 0, 420, 200, kDialogItems,
          static_cast<WORD>(std::size(kDialogItems)) };

std::string PartLine(const UninstallPart& part)
{
    using Kind = UninstallPart::Kind;
    switch (part.kind) {
    case Kind::ProductFile:
        return "Program file: " + part.path;
    case Kind::DesktopFile:
        return "Desktop registration: " + part.path;
    case Kind::DefaultList:
        return "Glimmora's lines in: " + part.path;
    case Kind::Folder:
        return "Data folder with your albums, backups and output: " + part.path;
    case Kind::Deferred:
        // Both deferred folders share one kind, so the path is compared with the settings folder
        // to choose the wording.
        return part.path == glimmora::ConfigHome() ? "Settings: " + part.path
                                                   : "Runtime files (locks, sockets): " + part.path;
    }
    return part.path;
}

void SetStatus(const std::string& text)
{
    // Forces a repaint at once, since the run occupies the button's handler and the next pump of
    // messages may come only after a long step.
    if (g_state && g_state->dialog) {
        SetDlgItemText(g_state->dialog, IDC_UNINST_STATUS, text.c_str());
        UpdateWindow(g_state->dialog);
    }
}

void OnUninstall(HWND dialog)
{
    UninstallState& state = *g_state;
    if (state.done)
        return;
    // The second button, No, is the default. Any answer but Yes ends the dialog with done still
    // false, so nothing has been removed and no second copy starts.
    if (FindWindow("CorvaMasterWindow", nullptr)
        && MessageBox(dialog,
               "Glimmora is running. It is recommended to exit it before uninstalling.\r\n"
               "Continue anyway?",
               kUninstallCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    // Both buttons go off before the first step because the steps pump messages. The disabled
    // Cancel button is also what WM_CLOSE reads to tell that a run is going on.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    RunUninstallSteps(state, SetStatus);
    SetCursor(old);
    // The button keeps the id IDCANCEL, so its existing handler closes the dialog. Uninstall stays
    // disabled, as the run is over.
    SetDlgItemText(dialog, IDCANCEL, "Close");
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    if (state.problems.empty()) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    std::string text = "These parts of Glimmora could not be removed and stay as they are:\r\n";
    for (const std::string& problem : state.problems)
        text += "\r\n" + problem;
    MessageBox(dialog, text.c_str(), kUninstallCaption, MB_OK | MB_ICONWARNING);
}

INT_PTR CALLBACK UninstallDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT setupMessage = RegisterWindowMessage(kSetupMessage);
    if (message == setupMessage && wParam == 0) {
        // A dialog procedure hands a message's result to the sender through DWLP_MSGRESULT; its
        // own return value only says that the message was handled.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, kSetupAnswer);
        return kSetupAnswer;
    }
    switch (message) {
    case WM_INITDIALOG: {
        g_state = reinterpret_cast<UninstallState*>(lParam);
        g_state->dialog = dialog;
        const HWND list = GetDlgItem(dialog, IDC_UNINST_PARTS);
        // The list box keeps its own copy of each string, so the temporary text may go away after
        // the call.
        for (const UninstallPart& part : g_state->parts)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PartLine(part).c_str()));
        if (!IsPackageInstallation(g_state->installFolder))
            SendMessage(list, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(("This uninstaller: " + g_state->programPath).c_str()));
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        // FALSE keeps the focus set just above; TRUE would let the dialog manager move it to the
        // first control that takes it.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnUninstall(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_UNINST_LINK:
            ShellExecute(dialog, "open", kWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        // Before a run Cancel is enabled and after it done is set, so closing works in both cases.
        // During a run neither holds and the message is swallowed.
        if (g_state && !(g_state->done || IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))))
            return TRUE; // not while the run goes on
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

// Another uninstaller (or the setup program) runs: bring its window forward.
void ShowOtherInstance()
{
    // The other instance owns the event before its dialog exists, so one look could come too
    // early. Twenty tries 100 ms apart give it about two seconds; after that this instance ends
    // without a word.
    const UINT setupMessage = RegisterWindowMessage(kSetupMessage);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (HWND other = FindWindow(nullptr, kUninstallDialogTitle)) {
            if (SendMessage(other, setupMessage, 0, 0) == kSetupAnswer) {
                SetForegroundWindow(other);
                return;
            }
        }
        Sleep(100);
    }
}

void StartFinishingCopy(const UninstallState& state)
{
    // For process 4321 with the runtime kept, the arguments after the program are the finish
    // switch, "4321" and "keep-runtime", the form main accepts. The copy waits for that process to
    // end, so this one must not wait for the copy.
    std::vector<std::string> argv { state.programPath, kFinishSwitch,
        std::to_string(GetCurrentProcessId()) };
    if (state.keepRuntime)
        argv.push_back(kKeepRuntime);
    PROCESS_INFORMATION process {};
    if (glimmora::CreateProcessArgv(argv, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
    }
    std::fprintf(stderr, "KDUNINST: %s could not be started to finish: %s\n",
        state.programPath.c_str(), ErrorText(GetLastError()).c_str());
}

} // namespace

int RunUninstaller(const std::string& programPath)
{
    RegisterWindowMessage(kSetupMessage);
    HANDLE instance = CreateEvent(nullptr, FALSE, FALSE, kInstanceEvent);
    if (!instance) {
        MessageBox(
            nullptr, "Cannot initiate setup, error code 2", "Glimmora Setup", MB_OK | MB_ICONERROR);
        return -2;
    }
    // CreateEvent also succeeds when the event exists, and only the last error tells the
    // difference, so it has to be read before another call changes it. The event is never
    // signalled; holding its handle open marks that an uninstaller runs.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance);
        ShowOtherInstance();
        return 0;
    }
    UninstallState state;
    state.programPath = programPath;
    state.installed = DetectInstallation(programPath, state.installFolder);
    if (!state.installed) {
        MessageBox(
            nullptr, "Glimmora is not installed.", kUninstallCaption, MB_OK | MB_ICONWARNING);
        CloseHandle(instance);
        return 0;
    }
    state.parts = PlanUninstall(state.installFolder);
    const INT_PTR result = DialogBoxIndirectParam(
        nullptr, &kDialogTemplate, nullptr, &UninstallDialogProc, reinterpret_cast<LPARAM>(&state));
    // The state is a local of this function, so the pointer must not outlive the dialog that used
    // it.
    g_state = nullptr;
    if (result == -1)
        MessageBox(nullptr, "Cannot open dialog box.\r\nExecutable file may be corrupted.",
            kUninstallCaption, MB_OK | MB_ICONERROR);
    CloseHandle(instance);
    // After a cancelled dialog done is false and the settings stay. After a run the copy starts
    // even if some parts could not be removed.
    if (state.done)
        StartFinishingCopy(state);
    return 0;
}

// ---- the second copy -------------------------------------------------------------------------

int FinishUninstall(DWORD processId, bool keepRuntime, const std::string& programPath)
{
    // Only after a run: the product's main files are gone from beside this program. Called by
    // hand on an installed copy, it removes nothing. A package's files stay where they are
    // (the package manager removes them), so for it there is nothing to tell by.
    std::string installFolder;
    // Three cases follow. An installed copy that is not a package fills installFolder and is
    // refused below; a package goes on but keeps its program file; with neither main file found,
    // installFolder is empty and everything left is removed.
    const bool package
        = DetectInstallation(programPath, installFolder) && IsPackageInstallation(installFolder);
    if (!package && !installFolder.empty()) {
        std::fprintf(stderr,
            "KDUNINST: Glimmora is still installed in %s; run KDUNINST without arguments to "
            "remove it. Nothing was removed.\n",
            installFolder.c_str());
        return 1;
    }
    // The first copy holds its settings and runtime files until it ends.
    for (int i = 0;
         i < 1200 && processId && (kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM);
         ++i)
        Sleep(50);
    // Reached when the first copy has gone, or after 1200 waits of 50 ms, about a minute, even if
    // it has not. Signal 0 only asks whether the process exists, and EPERM means that it does but
    // belongs to someone else.
    int status = 0;
    std::vector<std::string> folders { glimmora::ConfigHome() };
    if (!keepRuntime)
        folders.push_back(glimmora::RuntimeHome());
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        if (const int error = RemoveFolder(folder)) {
            std::fprintf(stderr, "KDUNINST: %s could not be removed completely: %s\n",
                folder.c_str(), ErrorText(static_cast<DWORD>(error)).c_str());
            status = 1;
        }
    }
    // The program deletes its own file while running, which Linux allows: the name goes now and
    // the contents when the process ends. It comes last, so the folders have been dealt with by
    // then.
    if (!package && !DeleteFile(programPath.c_str()) && Exists(programPath)) {
        std::fprintf(stderr, "KDUNINST: %s could not be removed: %s\n", programPath.c_str(),
            ErrorText(GetLastError()).c_str());
        status = 1;
    }
    return status;
}
