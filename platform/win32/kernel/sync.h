// platform/win32/kernel/sync.h
//
// Events, mutexes (unnamed or named, the latter owned across processes), critical sections
// and the interlocked operations. Waiting on events and mutexes is wait.h's job; the objects
// here only say when they are signalled and what a successful wait takes from them.
#pragma once

#include "platform/win32/kernel/handle_table.h"

#include <mutex>

// --- Events ----------------------------------------------------------------------------------

// A manual-reset event stays signalled until ResetEvent; an auto-reset one lets exactly one
// wait through and resets itself. A named event is shared by every process of the user
// (ERROR_ALREADY_EXISTS when someone else has it), though SetEvent reaches this process only.
HANDLE CreateEvent(
    LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
#define CreateEventA CreateEvent
#define OpenEventA OpenEvent

// --- Mutexes ---------------------------------------------------------------------------------

// Owned by one thread at a time, recursively; a thread that ends while owning one leaves it
// abandoned, and the next wait that takes it reports WAIT_ABANDONED. A named mutex is owned
// across processes: ownership is an exclusive lock on a second lock file, which the system
// drops when the owning process dies.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex); // ERROR_NOT_OWNER unless the calling thread owns it
#define CreateMutexA CreateMutex
#define OpenMutexA OpenMutex

#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x1F0003u
#define MUTEX_ALL_ACCESS 0x1F0001u
#define MUTANT_QUERY_STATE 0x0001u

namespace glimmora {

// Called by the thread layer when thread `threadId` ends: every mutex it still owns becomes
// abandoned and free.
void AbandonMutexesOwnedBy(DWORD threadId);

} // namespace glimmora

// --- Critical sections -----------------------------------------------------------------------

// Recursive, for threads of this process only. Must be initialised before use and deleted
// after; Leave by a thread that does not own it is ignored rather than corrupting the lock.
struct CRITICAL_SECTION {
    std::recursive_mutex* LockImpl; // made by InitializeCriticalSection, freed by Delete
    DWORD OwningThread; // GetCurrentThreadId() of the owner, 0 when free
    LONG RecursionCount; // Enter calls not yet matched by Leave (owner only)
    DWORD SpinCount; // kept for InitializeCriticalSectionAndSpinCount; unused
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// --- Interlocked operations ------------------------------------------------------------------

// Full barriers, as on the original platform. Each returns what its name says: the new value
// (Increment, Decrement) or the value before (Exchange, CompareExchange, ExchangeAdd).
LONG InterlockedIncrement(volatile LONG* lpAddend);
LONG InterlockedDecrement(volatile LONG* lpAddend);
LONG InterlockedExchange(volatile LONG* Target, LONG Value);
LONG InterlockedCompareExchange(volatile LONG* Destination, LONG Exchange, LONG Comparand);
LONG InterlockedExchangeAdd(volatile LONG* Addend, LONG Value);
