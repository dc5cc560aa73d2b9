// companions/kduninst/uninstaller.h
//
// KDUNINST, the uninstaller: it removes what the product put on this machine and nothing
// else. Before anything goes, its one dialog lists every part that will be removed; the
// person's "Uninstall Glimmora" is the only way to start it. What it removes is what the
// product's own steps make:
//
//   the install folder        the product's programs and libraries (by name, nothing else),
//                             when it is a build folder; an installed copy (bin/, lib/glimmora/
//                             ... of a prefix, a package's) leaves them to the package manager
//   the file associations     the main library's kdxRegisterFileTypes(0) and the player's
//                             "/uninstall /silent", then the desktop entries and MIME packages
//                             of the product's ids and their lines in mimeapps.list
//   the autostart entries     quick access's and the wallpaper changer's "Run at startup"
//   the data folder           $XDG_DATA_HOME/glimmora (or $GLIMMORA_HOME/data)
//   the settings folder       $XDG_CONFIG_HOME/glimmora (the registry database), removed
//   the runtime folder        with the uninstaller itself by a second copy of the program
//                             once this one has ended (the program and its registry use them
//                             until then)
//
// A part that cannot be removed stays, and the dialog says which and why; nothing outside these
// parts is touched (folders are removed without following links out of them).
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr int kUninstallDialog = 104;
inline constexpr int IDC_UNINST_STATUS = 1003;
inline constexpr int IDC_UNINST_PARTS = 1004; // the list of what will be removed
inline constexpr int IDC_UNINST_LINK = 1015;
inline constexpr const char* kUninstallCaption = "Uninstall Glimmora";
inline constexpr const char* kUninstallDialogTitle = "Uninstall Glimmora 1.9.4";
// The second copy's switch: "/finish <process id>" waits for that process to end, then
// removes the settings and runtime folders and the program's own file.
inline constexpr const char* kFinishSwitch = "/finish";

// One part of the product the run removes.
struct UninstallPart {
    enum class Kind {
        ProductFile, // a file of the install folder
        DesktopFile, // a desktop entry, MIME package or autostart entry of the product
        DefaultList, // the product's lines in mimeapps.list (the file stays)
        Folder, // a folder the product made, with everything in it
        Deferred, // removed by the second copy after the end (settings, runtime, itself)
    };
    Kind kind;
    std::string path;
};

struct UninstallState {
    HWND dialog = nullptr;
    bool installed = false;
    std::string installFolder;
    std::string programPath; // this program's file: removed last, after the end
    bool done = false; // the steps ran: the second copy is started at the end
    bool keepRuntime = false; // the album program still runs: its runtime folder stays
    std::vector<UninstallPart> parts; // what the dialog listed
    std::vector<std::string> problems; // what could not be removed, and why
};

// The product's files in its install folder, in removal order; the uninstaller is the last.
const std::vector<std::string>& ProductFileNames();
// The desktop ids under which the product's steps write desktop entries and MIME packages.
const std::vector<std::string>& ProductDesktopIds();

// The install folder: the product's libraries folder seen from the program (its own folder
// when the products lie side by side, lib/glimmora/ of its prefix when installed) when it
// holds the main library or the programs folder holds the album program. False when neither.
bool DetectInstallation(const std::string& programPath, std::string& installFolder);
// Whether the install folder is an installed layout's, whose files a package manager owns.
bool IsPackageInstallation(const std::string& installFolder);

// Everything the run would remove now, as the dialog lists it.
std::vector<UninstallPart> PlanUninstall(const std::string& installFolder);

// The run itself (the dialog calls it after the person agreed): closes quick access and the
// changer host, undoes the file associations, removes the parts; status shows each step.
// The problems are collected in state.problems.
void RunUninstallSteps(
    UninstallState& state, const std::function<void(const std::string&)>& status);

// The program: single instance, detection, the dialog, and at the end the second copy.
int RunUninstaller(const std::string& programPath);
// The second copy: waits for the process to end, then removes the settings folder, the
// runtime folder (unless keepRuntime) and the program's file. 0, or 1 when something stayed
// (said on stderr).
int FinishUninstall(DWORD processId, bool keepRuntime, const std::string& programPath);
