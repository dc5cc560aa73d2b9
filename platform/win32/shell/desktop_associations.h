// platform/win32/shell/desktop_associations.h
//
// What a Linux desktop reads to open files with a program, standing in for the classes root's
// associations: a desktop entry ("applications/<id>.desktop") listing the MIME types the
// program opens, a MIME package ("mime/packages/<id>.xml") for types of the program's own
// that the system does not know, and the default-application list
// ("applications/mimeapps.list"), all below the user's XDG data folder. Installing again
// replaces what an earlier install wrote; removing takes all of it away and leaves other
// programs' entries in the default list as they were.
//
// A program the person asks to run at login is started by the desktop from its autostart
// entry ("autostart/<id>.desktop" below the user's XDG config folder), which stands in for
// the Run key's value.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

namespace glimmora::shell {

struct DesktopMimeType {
    std::string type; // "application/x-..."
    std::string comment;
    std::vector<std::string> globs; // "*.kda"
};

struct DesktopAssociations {
    std::string id; // file names: <id>.desktop, <id>.xml
    std::string name; // shown by the desktop
    // The command's arguments; "%f" stands for the file, alone or inside an argument.
    std::vector<std::string> command;
    std::vector<DesktopMimeType> ownTypes; // the MIME package; none: no package
    std::vector<std::string> types; // every type the program opens
    // Types for which the program becomes the first choice; other programs named there
    // before stay in the list behind it.
    std::vector<std::string> defaults;
};

// TRUE when the entry (and the package and the default list, when there is something for
// them) were written. The MIME database is refreshed when update-mime-database exists.
BOOL InstallDesktopAssociations(const DesktopAssociations& associations);
// Removes the entry and the package of id and takes id out of both default lists (the data
// folder's and the person's own in the config folder). TRUE when nothing of it is left.
BOOL RemoveDesktopAssociations(const std::string& id);

// The person's own choice of the program that opens each type: the default list of the XDG
// config folder ($XDG_CONFIG_HOME/mimeapps.list), which the desktop reads before the data
// folder's. desktopId ("glimmora.desktop") becomes the first choice for each of defaults and
// leaves the line of each of released (a line naming nothing else goes); every other line
// stays as it was. The file is replaced whole through a temporary file renamed over it (the
// target of a link to it, when it is one). TRUE when written, or when there was nothing to
// change.
BOOL SetUserDefaultApplications(const std::string& desktopId,
    const std::vector<std::string>& defaults, const std::vector<std::string>& released);
// The desktop ids the config folder's default list names for the type, first choice first.
std::vector<std::string> UserDefaultApplicationsOf(const std::string& type);

// Where the autostart entry of id is kept: $XDG_CONFIG_HOME/autostart/<id>.desktop.
std::string AutostartEntryPath(const std::string& id);
// Writes the autostart entry that runs the command (its arguments, the program first) at
// login, shown as name. TRUE when it was written whole.
BOOL InstallAutostartEntry(
    const std::string& id, const std::string& name, const std::vector<std::string>& command);
// Removes the autostart entry of id; TRUE when none is left.
BOOL RemoveAutostartEntry(const std::string& id);

// The MIME type the system gives files of the extension (without its dot), or "" when it
// knows none.
std::string ContentTypeOfExtension(const std::string& extension);
// The desktop ids the default list names for the type, first choice first.
std::vector<std::string> DefaultApplicationsOf(const std::string& type);

} // namespace glimmora::shell
