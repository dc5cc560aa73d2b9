// platform/win32/kernel/process.h
//
// Starting programs. CreateProcess splits its command line by the Windows quoting rules and
// runs the program directly (never through a shell); CreateProcessArgv takes a ready argv.
// The process handle is waitable and signalled when the program ends; its exit code is the
// program's exit status (a program killed by a signal reports 128 + the signal number, or
// the code given to TerminateProcess).
//
// Finding the program: a name with a '/' is used as it is; a bare name is looked for next to
// the calling program first (the deliverables are installed side by side) and then on PATH.
// A name ending in ".exe" that does not exist is also tried without that ending.
#pragma once

#include "platform/win32/kernel/handle_table.h"

#include <string>
#include <vector>

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;
using STARTUPINFOA = STARTUPINFO;
using LPSTARTUPINFOA = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread; // signalled with the process: its main thread is not reachable alone
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

// Creation flags: accepted, and apart from the environment's form none changes anything here.
#define DEBUG_PROCESS 0x00000001u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_NO_WINDOW 0x08000000u
// CREATE_SUSPENDED (thread.h) is refused with ERROR_NOT_SUPPORTED: a program cannot be held
// before its first instruction here.

// lpEnvironment: null to pass ours on, else a block of "NAME=value\0" strings ending in an
// extra '\0'. lpCurrentDirectory: null for ours. Handles are never inherited.
BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine,
    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
    LPSTARTUPINFO lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcessA CreateProcess

// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the process (SIGKILL); its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD GetProcessId(HANDLE Process);

// The value of an environment variable of this process. Returns its length without the
// terminator, the size needed with it when the buffer is too small (or null), or 0 with
// ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
#define GetEnvironmentVariableA GetEnvironmentVariable

namespace glimmora {

// Runs argv[0] (found as described above) with the arguments as given.
BOOL CreateProcessArgv(const std::vector<std::string>& argv, PROCESS_INFORMATION* info);

// The Windows rules for splitting a command line into arguments: blanks separate; "..."
// groups; 2n backslashes before a quote give n backslashes and the quote delimits; 2n+1
// give n backslashes and a literal quote; other backslashes are literal; "" inside quotes is
// a literal quote. The first argument (the program) ends at the closing quote or the first
// blank and takes backslashes literally.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// The path CreateProcess would run for a program name, or "" when none is found: a name with
// a '/' as it is; else the program's own folder, the product's programs and helpers folders
// (install_layout.h), then PATH. ".exe" may be left off the file's name.
std::string FindProgram(const std::string& name);

} // namespace glimmora
