// platform/win32/kernel/system.cpp
//
// Last error, sleep, ticks, version, current process and its CPU affinity, memory status.
#include "platform/win32/kernel/system.h"

#include "platform/win32/kernel/os_calls.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <thread>
#include <unistd.h>

namespace {
// Each thread has its own copy, so a failure in one thread does not hide another's. The functions
// below write it only when they fail, so it means something only right after a call that reported
// failure.
thread_local DWORD t_lastError = 0; // GetLastError() of this thread

// A marker value compared directly by the affinity functions; any other handle gets
// ERROR_INVALID_HANDLE from them.
const HANDLE kSystemCurrentProcessPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// The CPUs the process was started on (all of the machine's, or those a taskset or a
// container left it): what the system's mask is for this process, as a job's limit is on
// Windows. Read before the first change of the affinity, which may narrow it but never leave
// it; a program that asks for the first processor must not move onto a CPU it was kept off.
const cpu_set_t& StartingCpus()
{
    // Filled once, by the first caller; later calls return this same set even after the affinity
    // has been narrowed.
    static const cpu_set_t cpus = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        // When the kernel will not tell, CPUs 0 to count - 1 are assumed, capped at what a
        // cpu_set_t can hold.
        if (sched_getaffinity(0, sizeof set, &set) != 0) {
            const long count = sysconf(_SC_NPROCESSORS_CONF);
            for (long cpu = 0; cpu < count && cpu < CPU_SETSIZE; ++cpu)
                CPU_SET(cpu, &set);
        }
        return set;
    }();
    return cpus;
}
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // pause() returns whenever a signal handler has run, so the loop is what keeps this wait
    // endless.
    if (dwMilliseconds == INFINITE) {
        for (;;)
            pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetTickCount()
{
    // The steady clock does not jump when the wall clock is set.
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // The count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the elapsed
    // time across a wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    return static_cast<DWORD>(static_cast<unsigned long long>(ms)); // wraps as a DWORD
}

// Rounds to nearest, halves away from zero: 7 * 3 / 2 is (21 + 1) / 2 = 11, and -7 * 3 / 2 gives
// -11. The result -1 stands for a zero divisor or an overflow, but can also be a true quotient.
int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // The product of two ints is at most 2^62 in magnitude, so it cannot overflow here.
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    const bool negative = (product < 0) != (nDenominator < 0);
    const unsigned long long magnitude
        = product < 0 ? 0ULL - static_cast<unsigned long long>(product) : product;
    // Widened before negating, because the magnitude of INT_MIN does not fit an int.
    const unsigned long long divisor = nDenominator < 0
        ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(nDenominator))
        : static_cast<unsigned long long>(nDenominator);
    const unsigned long long quotient = (magnitude + divisor / 2) / divisor;
    // The negative side reaches one further: a quotient of -2^31 is returned, while +2^31 is an
    // overflow.
    if (quotient > (negative ? 0x80000000ULL : 0x7FFFFFFFULL))
        return -1;
    return negative ? static_cast<int>(0LL - static_cast<long long>(quotient))
                    : static_cast<int>(quotient);
}

BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInfo)
{
    // The caller must set the size field first; a larger structure is accepted, and only the base
    // fields are filled.
    if (!lpVersionInfo || lpVersionInfo->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A fixed answer, the version numbers of Windows XP, whatever the host is.
    lpVersionInfo->dwMajorVersion = 5;
    lpVersionInfo->dwMinorVersion = 1;
    lpVersionInfo->dwBuildNumber = 2600;
    lpVersionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(lpVersionInfo->szCSDVersion, 0, sizeof lpVersionInfo->szCSDVersion);
    return TRUE;
}

BOOL GetUserName(LPSTR lpBuffer, LPDWORD lpnSize)
{
    if (!lpnSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    passwd entry {};
    passwd* found = nullptr;
    // The strings of the entry point into this buffer, so the name is copied out before returning.
    char scratch[4096];
    const int rc = getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found);
    if (rc != 0 || !found || !found->pw_name) {
        SetLastError(rc != 0 ? static_cast<DWORD>(rc) : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const size_t needed = std::strlen(found->pw_name) + 1;
    // Sizes count the terminating zero: "anna" needs 5. A null buffer is a way to ask for the
    // size.
    if (!lpBuffer || *lpnSize < needed) {
        *lpnSize = static_cast<DWORD>(needed);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, found->pw_name, needed);
    *lpnSize = static_cast<DWORD>(needed);
    return TRUE;
}

HANDLE GetCurrentProcess()
{
    return kSystemCurrentProcessPseudo;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

// All or nothing: if the process started on CPUs 2 and 3, mask 0x4 is accepted, but 0x5 is refused
// whole because CPU 0 is outside. An empty mask is refused too.
BOOL SetProcessAffinityMask(HANDLE hProcess, DWORD_PTR dwProcessAffinityMask)
{
    if (hProcess != kSystemCurrentProcessPseudo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const cpu_set_t& starting = StartingCpus();
    cpu_set_t set;
    CPU_ZERO(&set);
    bool outside = false;
    for (unsigned bit = 0; bit < sizeof(DWORD_PTR) * 8; ++bit) {
        if (!(dwProcessAffinityMask & (static_cast<DWORD_PTR>(1) << bit)))
            continue;
        if (CPU_ISSET(bit, &starting))
            CPU_SET(bit, &set);
        else
            outside = true;
    }
    // Only the calling thread is moved; threads it starts afterwards inherit the set.
    if (outside || CPU_COUNT(&set) == 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL GetProcessAffinityMask(
    HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask, DWORD_PTR* lpSystemAffinityMask)
{
    if (hProcess != kSystemCurrentProcessPseudo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpProcessAffinityMask || !lpSystemAffinityMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD_PTR mask = 0;
    // CPUs numbered beyond the width of the mask cannot be reported and are left out.
    for (unsigned bit = 0; bit < sizeof(DWORD_PTR) * 8; ++bit) {
        if (CPU_ISSET(bit, &set))
            mask |= static_cast<DWORD_PTR>(1) << bit;
    }
    DWORD_PTR all = 0;
    for (unsigned bit = 0; bit < sizeof(DWORD_PTR) * 8; ++bit) {
        if (CPU_ISSET(bit, &StartingCpus()))
            all |= static_cast<DWORD_PTR>(1) << bit;
    }
    *lpProcessAffinityMask = mask;
    *lpSystemAffinityMask = all;
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo info { };
    if (sysinfo(&info) != 0) {
        SetLastError(glimmora::Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // A unit of 0 is taken to mean that the counts are already in bytes.
    const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
    // Built locally and copied at the end, so a failed call leaves the caller's structure
    // untouched.
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof(MEMORYSTATUSEX);
    status.ullTotalPhys = info.totalram * unit;
    status.ullAvailPhys = (info.freeram + info.bufferram) * unit;
    status.ullTotalPageFile = info.totalswap * unit;
    status.ullAvailPageFile = info.freeswap * unit;
    // A fixed 128 TiB; the available figure repeats it and is not measured.
    status.ullTotalVirtual = 1ull << 47;
    status.ullAvailVirtual = status.ullTotalVirtual;
    // With 8 GiB in total and 2 GiB available, this is 100 - 25 = 75 percent. The test avoids
    // dividing by zero.
    status.dwMemoryLoad = status.ullTotalPhys
        ? static_cast<DWORD>(100 - status.ullAvailPhys * 100 / status.ullTotalPhys)
        : 0;
    *lpBuffer = status;
    return TRUE;
}
