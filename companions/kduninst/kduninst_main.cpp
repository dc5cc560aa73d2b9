// companions/kduninst/kduninst_main.cpp
//
// KDUNINST: the uninstaller, started by a person without arguments. "/finish <process id>
// [keep-runtime]" is how it starts its own second copy at the end of a run.
#include "companions/kduninst/uninstaller.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    return path;
}

// A process id written in decimal digits only, or 0.
DWORD ParseProcessId(const char* text)
{
    if (!text || !*text || std::strlen(text) > 9)
        return 0;
    DWORD id = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        id = id * 10 + static_cast<DWORD>(*p - '0');
    }
    return id;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        return RunUninstaller(ProgramPath());
    if (std::strcmp(argv[1], kFinishSwitch) == 0 && (argc == 3 || argc == 4)) {
        const DWORD process = ParseProcessId(argv[2]);
        const bool keepRuntime = argc == 4 && std::strcmp(argv[3], "keep-runtime") == 0;
        if (process && (argc == 3 || keepRuntime))
            return FinishUninstall(process, keepRuntime, ProgramPath());
    }
    std::fprintf(stderr, "usage: KDUNINST (no arguments): removes Glimmora after asking\n");
    return 2;
}
