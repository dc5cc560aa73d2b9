// fuzz/seed_main.cpp
//
// fuzz_seeds, the one program that writes every fuzzer's seed files: owns the table the
// makers register their writers in (seed_registry.h) and runs the writer its command line
// names over a folder. Says why and exits non-zero when the writer is unknown, the folder
// cannot be written, a writer without arguments is given some, or the writer fails.
//
//   fuzz_seeds <writer> <folder> [<argument>...]
//   fuzz_seeds --list                               the writers' names, one a line
#include "fuzz/seed_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glimmora::fuzz {
namespace {

struct Entry {
    SeedWriter plain = nullptr; // a writer that takes no arguments, or
    SeedWriterWithArgs withArgs = nullptr; // one that takes them
};

// Filled by the registrations before main runs. A function's static, so the table exists
// before the first registration whatever order the makers' objects are initialised in.
std::map<std::string, Entry>& Writers()
{
    static std::map<std::string, Entry> writers;
    return writers;
}

// Why the writers cannot fill `folder`, or empty when they can.
std::string FolderFault(const std::string& folder)
{
    struct stat st { };
    if (stat(folder.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

int Usage()
{
    std::fprintf(stderr,
        "usage: fuzz_seeds <writer> <folder> [<argument>...]\n"
        "       fuzz_seeds --list\n");
    return 2;
}

int Run(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& [name, entry] : Writers())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3)
        return Usage();
    const std::string name = argv[1];
    const std::string folder = argv[2];
    const std::vector<std::string> args(argv + 3, argv + argc);

    const auto found = Writers().find(name);
    if (found == Writers().end()) {
        std::fprintf(
            stderr, "fuzz_seeds: no seed writer is called %s (--list names them)\n", name.c_str());
        return 2;
    }
    if (const std::string fault = FolderFault(folder); !fault.empty()) {
        std::fprintf(stderr, "fuzz_seeds: %s: cannot write seeds into %s: %s\n", name.c_str(),
            folder.c_str(), fault.c_str());
        return 2;
    }
    const auto& entry = found->second;
    if (entry.plain && !args.empty()) {
        std::fprintf(stderr, "fuzz_seeds: %s takes no arguments after the folder (given %zu)\n",
            name.c_str(), args.size());
        return 2;
    }
    const int rc = entry.plain ? entry.plain(folder) : entry.withArgs(folder, args);
    if (rc != 0)
        std::fprintf(stderr, "fuzz_seeds: %s failed to write its seeds into %s (exit code %d)\n",
            name.c_str(), folder.c_str(), rc);
    return rc;
}

} // namespace

extern "C" void GlimmoraRegisterSeedWriter(
    const char* name, SeedWriter plain, SeedWriterWithArgs withArgs)
{
    if (!Writers().emplace(name, Entry { plain, withArgs }).second) {
        std::fprintf(stderr, "fuzz_seeds: two seed makers register the writer %s\n", name);
        std::abort();
    }
}

} // namespace glimmora::fuzz

int main(int argc, char** argv)
{
    return glimmora::fuzz::Run(argc, argv);
}
