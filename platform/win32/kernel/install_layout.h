// platform/win32/kernel/install_layout.h
//
// Where the product's parts lie, seen from one of its modules. Two layouts exist:
//
//   built      every program, library, helper and the help pages in one folder
//              (<build>/bin/, the help in <build>/bin/help/), as the build leaves them;
//   installed  under one prefix (/usr, /usr/local, a package's staging root):
//                <prefix>/bin/                 the programs a person starts
//                <prefix>/libexec/glimmora/    the helpers other programs start (KdFLoad ...)
//                <prefix>/lib/glimmora/        the product's libraries and component modules
//                <prefix>/share/glimmora/      resources, the help pages in help/
//
// The layout is told from the module's own folder: a folder that is one of the installed
// folders of a prefix which holds share/glimmora is installed; any other folder is a build
// folder. Nothing is read from the environment or a search path, so a program finds its own
// parts wherever its files were copied or unpacked, and never another copy's. The folder
// names come from the build's install settings (CMake's GNUInstallDirs). This unit depends on
// nothing but the C library, so the host program can use it without the platform layers.
#pragma once

#include <string>

namespace glimmora {

struct InstallLayout {
    bool installed = false; // the installed layout, else the built one
    std::string prefix; // installed: the prefix; built: the build folder (bin/)
    std::string programs; // the programs a person starts (corva, kdplayer ...)
    std::string helpers; // the helper programs (KdFLoad, Corvachg)
    std::string libraries; // libCorvan.so and the other libraries and component modules
    std::string resources; // the product's shared resources
    std::string help; // the help pages (index.htm ...)
};

// The layout seen from a module in folder (an absolute path without a trailing '/').
InstallLayout InstallLayoutOfFolder(const std::string& folder);

// The layout seen from the running program (/proc/self/exe, symbolic links followed).
const InstallLayout& ProgramInstallLayout();

// The layout seen from the module (program or shared library) that holds address. A module
// that cannot be told gives the program's.
InstallLayout InstallLayoutOfAddress(const void* address);

// The folder names below the prefix, relative: "bin", "libexec/glimmora", "lib/glimmora",
// "share/glimmora".
const char* InstalledProgramsFolder();
const char* InstalledHelpersFolder();
const char* InstalledLibrariesFolder();
const char* InstalledResourcesFolder();

} // namespace glimmora
