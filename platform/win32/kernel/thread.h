// platform/win32/kernel/thread.h
//
// Threads: CreateThread (optionally suspended until ResumeThread), priorities (kept as given;
// the system's scheduler is left alone), exit codes, ExitThread, small per-thread ids and the
// thread handle that becomes signalled when the thread ends. Threads this layer did not start
// (the main thread, std::thread) get an id and an object on first use, and their end is
// noticed too (their mutexes become abandoned).
#pragma once

#include "platform/win32/kernel/handle_table.h"

#include <memory>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// dwStackSize 0 takes the default; a smaller size than the system's default is raised to it.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
    LPDWORD lpThreadId);

// Returns the suspend count before the call, or (DWORD)-1 with last error.
DWORD ResumeThread(HANDLE hThread);

BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread); // THREAD_PRIORITY_ERROR_RETURN on a bad handle

// STILL_ACTIVE while the thread runs, then the value its routine returned or ExitThread gave.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

[[noreturn]] void ExitThread(DWORD dwExitCode);

// Pseudo handle ((HANDLE)-2) that means "the calling thread" wherever a handle is taken;
// DuplicateHandle turns it into a real handle.
HANDLE GetCurrentThread();

// A small number, stable for the thread's life and never shared by two live threads.
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE Thread);

namespace glimmora {

// The calling thread's kernel object (made on first use for threads this layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();

} // namespace glimmora
