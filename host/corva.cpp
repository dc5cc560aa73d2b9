// host/corva.cpp
//
// The host program: loads libCorvan.so from the product's libraries folder (its own folder
// when built, lib/glimmora/ of its prefix when installed), hands it the command line and
// returns what the library returns. Everything the product does happens inside the library;
// the host only finds it, so it stays free of product code and of the platform layers but for
// the one unit that tells where the product's parts lie.
#include "platform/win32/kernel/install_layout.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace {

// The library expects one command-line string; arguments with blanks or quotes are quoted
// so that it can split them back exactly.
std::string JoinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (!line.empty())
            line += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"')
                line.append(backslashes * 2 + 1, '\\');
            else
                line.append(backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

} // namespace

// The leak checker of sanitizer builds reads its suppressions from the program itself, not
// from the library it loads: the same list as platform/win32/gdi/text.cpp keeps for programs
// linked with the layers (fontconfig's, GIO's, OpenMP's, MagickCore's and GLib's quark tables
// live as long as the process; x265 and dav1d lose what libheif cannot free).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libomp.so\n"
           "leak:libgomp.so\n"
           "leak:libMagickCore-6.Q16.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libx265.so\n"
           "leak:libdav1d.so\n";
}

int main(int argc, char** argv)
{
    const std::string library = glimmora::ProgramInstallLayout().libraries + "/libCorvan.so";
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "corva: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    using StartFn = int (*)(const char*);
    auto start = reinterpret_cast<StartFn>(dlsym(module, "kdxStartCorvan"));
    if (!start) {
        std::fprintf(stderr, "corva: %s has no kdxStartCorvan\n", library.c_str());
        return 1;
    }
    int code = start(JoinCommandLine(argc, argv).c_str());
    // The library is not unloaded: its threads and static objects may outlive the call.
    return code;
}
