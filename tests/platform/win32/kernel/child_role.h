// tests/platform/win32/kernel/child_role.h
//
// Some kernel tests need a second process that did not start as a copy of the first (a
// forked child would inherit the parent's in-process objects). Such a test runs this very
// test program again with GLIMMORA_TEST_ROLE set; a static initializer in the test file that
// owns the role sees it before main(), plays the role and exits with its verdict.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace glimmora::test {

// The role this process was started for and its argument, or null.
inline const char* RequestedRole()
{
    return getenv("GLIMMORA_TEST_ROLE");
}
inline std::string RoleArgument()
{
    const char* arg = getenv("GLIMMORA_TEST_ARG");
    return arg ? arg : "";
}

// Runs this program as `role` with `arg` (GLIMMORA_HOME is passed on) and returns its exit
// code, or -1 when it could not be started or did not end within the safety time.
inline int RunRole(const std::string& role, const std::string& arg)
{
    std::string block;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "GLIMMORA_TEST_", 14) != 0)
            block.append(*e).push_back('\0');
    }
    block.append("GLIMMORA_TEST_ROLE=" + role).push_back('\0');
    block.append("GLIMMORA_TEST_ARG=" + arg).push_back('\0');
    block.push_back('\0');
    char self[4096] = {};
    if (GetModuleFileName(nullptr, self, sizeof self) == 0)
        return -1;
    std::string commandLine = std::string("\"") + self + "\"";
    STARTUPINFO si {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi {};
    if (!CreateProcess(
            self, commandLine.data(), nullptr, nullptr, FALSE, 0, block.data(), nullptr, &si, &pi))
        return -1;
    int result = -1;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result = static_cast<int>(code);
    } else {
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return result;
}

} // namespace glimmora::test
