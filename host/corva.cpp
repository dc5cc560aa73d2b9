// host/corva.cpp
//
// The host program: loads libCorvan.so from its own folder, hands it the command line and
// returns what the library returns. Everything the product does happens inside the library;
// the host only finds it, so it stays free of product code and of the platform layers.
#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

std::string OwnFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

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
// linked with the layers (fontconfig's, GIO's, OpenMP's and MagickCore's tables, and the quark
// blocks GLib abandons as its table grows, live as long as the process).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libomp.so\n"
           "leak:libgomp.so\n"
           "leak:libMagickCore-6.Q16.so\n"
           "leak:libglib-2.0.so\n";
}

int main(int argc, char** argv)
{
    std::string library = OwnFolder() + "/libCorvan.so";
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
