// platform/win32/kernel/system.h
//
// Per-thread last error, sleeping, the tick counter, the version record, the current process
// and its CPU affinity. Small facts about the running system that every layer asks.
#pragma once

#include "platform/win32/kernel/win_base.h"

// The calling thread's last error code. Every failing call of the platform layers sets it.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

void Sleep(DWORD dwMilliseconds);

// Milliseconds since an arbitrary start; wraps around as a DWORD does (every 49.7 days).
DWORD GetTickCount();

// number * numerator / denominator with a 64-bit product, rounded half away from zero; -1 when
// the denominator is 0 or the result does not fit in an int.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize; // the caller sets it to sizeof(OSVERSIONINFO)
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFO = OSVERSIONINFO*;
using OSVERSIONINFOA = OSVERSIONINFO;

// Reports an NT-family system (platform id 2, version 5.1), which is the family the product
// treats as the modern one.
BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInfo);

// The logon name of the calling process's user (the account of its effective user id), as
// lpnSize characters with the terminator; *lpnSize becomes the length with the terminator.
// FALSE with ERROR_INSUFFICIENT_BUFFER (and the size needed) when the buffer is too small, or
// the lookup's error when the account has no name.
#define UNLEN 256
BOOL GetUserName(LPSTR lpBuffer, LPDWORD lpnSize);

// Pseudo handle of the calling process ((HANDLE)-1) and its id (the POSIX pid).
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();

// Pins the calling thread (and so every thread it creates afterwards) to the CPUs whose bits
// are set. hProcess must be GetCurrentProcess(). Bits beyond the machine's CPUs are ignored;
// a mask with no usable CPU fails with ERROR_INVALID_PARAMETER.
BOOL SetProcessAffinityMask(HANDLE hProcess, DWORD_PTR dwProcessAffinityMask);
BOOL GetProcessAffinityMask(
    HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask, DWORD_PTR* lpSystemAffinityMask);

// The machine's memory. Physical sizes are measured; the page file is the swap space and the
// virtual sizes are those of a 64-bit address space, which nothing here asks about.
struct MEMORYSTATUSEX {
    DWORD dwLength; // sizeof(MEMORYSTATUSEX), set by the caller
    DWORD dwMemoryLoad; // percent of physical memory in use
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual; // always 0
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;
// FALSE with ERROR_INVALID_PARAMETER for a null record or a wrong dwLength.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
