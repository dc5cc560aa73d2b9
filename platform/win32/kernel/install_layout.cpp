// platform/win32/kernel/install_layout.cpp
//
// The two layouts of the product's files (see install_layout.h). The installed folder names
// are given by the build (GLIMMORA_INSTALL_* definitions, from GNUInstallDirs); a build that
// gives none uses the usual ones.
#include "platform/win32/kernel/install_layout.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GLIMMORA_INSTALL_BINDIR
#define GLIMMORA_INSTALL_BINDIR "bin"
#endif
#ifndef GLIMMORA_INSTALL_HELPERDIR
#define GLIMMORA_INSTALL_HELPERDIR "libexec/glimmora"
#endif
#ifndef GLIMMORA_INSTALL_PRIVATE_LIBDIR
#define GLIMMORA_INSTALL_PRIVATE_LIBDIR "lib/glimmora"
#endif
#ifndef GLIMMORA_INSTALL_RESOURCEDIR
#define GLIMMORA_INSTALL_RESOURCEDIR "share/glimmora"
#endif

namespace glimmora {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The prefix when folder is <prefix>/<tail>, else "".
std::string PrefixBefore(const std::string& folder, const std::string& tail)
{
    const std::string end = "/" + tail;
    if (folder.size() < end.size() || folder.compare(folder.size() - end.size(), end.size(), end))
        return {};
    const std::string prefix = folder.substr(0, folder.size() - end.size());
    return prefix.empty() ? std::string("/") : prefix;
}

std::string Below(const std::string& prefix, const char* relative)
{
    return (prefix == "/" ? std::string() : prefix) + "/" + relative;
}

} // namespace

const char* InstalledProgramsFolder()
{
    return GLIMMORA_INSTALL_BINDIR;
}
const char* InstalledHelpersFolder()
{
    return GLIMMORA_INSTALL_HELPERDIR;
}
const char* InstalledLibrariesFolder()
{
    return GLIMMORA_INSTALL_PRIVATE_LIBDIR;
}
const char* InstalledResourcesFolder()
{
    return GLIMMORA_INSTALL_RESOURCEDIR;
}

InstallLayout InstallLayoutOfFolder(const std::string& folder)
{
    InstallLayout layout;
    for (const char* tail :
        { GLIMMORA_INSTALL_BINDIR, GLIMMORA_INSTALL_HELPERDIR, GLIMMORA_INSTALL_PRIVATE_LIBDIR }) {
        const std::string prefix = PrefixBefore(folder, tail);
        // A folder called bin is also what a build makes; only a prefix that holds the
        // product's resources is an installation.
        if (prefix.empty() || !IsFolder(Below(prefix, GLIMMORA_INSTALL_RESOURCEDIR)))
            continue;
        layout.installed = true;
        layout.prefix = prefix;
        layout.programs = Below(prefix, GLIMMORA_INSTALL_BINDIR);
        layout.helpers = Below(prefix, GLIMMORA_INSTALL_HELPERDIR);
        layout.libraries = Below(prefix, GLIMMORA_INSTALL_PRIVATE_LIBDIR);
        layout.resources = Below(prefix, GLIMMORA_INSTALL_RESOURCEDIR);
        layout.help = layout.resources + "/help";
        return layout;
    }
    layout.prefix = folder;
    layout.programs = layout.helpers = layout.libraries = layout.resources = folder;
    layout.help = folder + "/help";
    return layout;
}

const InstallLayout& ProgramInstallLayout()
{
    // Made once: the program's file does not move while it runs.
    static const InstallLayout layout = [] {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        const std::string program = n > 0 ? std::string(buf, static_cast<size_t>(n)) : ".";
        return InstallLayoutOfFolder(FolderOf(RealPath(program)));
    }();
    return layout;
}

InstallLayout InstallLayoutOfAddress(const void* address)
{
    Dl_info info {};
    link_map* map = nullptr;
    // The program's own link map carries no name: its layout is the program's.
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map
        || !map->l_name || !*map->l_name)
        return ProgramInstallLayout();
    return InstallLayoutOfFolder(FolderOf(RealPath(map->l_name)));
}

} // namespace glimmora
