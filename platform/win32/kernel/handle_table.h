// platform/win32/kernel/handle_table.h
//
// The process's kernel handle table and the base class of every waitable or closable kernel
// object (events, mutexes, threads, processes, mappings, files, find and change-notification
// handles, modules). A handle is a small number (4, 8, 12, ...) that fits in 32 bits and is
// never reused while the process runs; the table maps it to a reference on the object.
// This file also owns the one lock and condition variable that every wait sleeps on.
//
// How a new kind plugs in (files, find handles, change notifications, ...):
//
//   1. Derive from glimmora::KernelObject. Keep whatever state the object's "signalled" test
//      reads under KernelStateLock(), or make it atomic.
//   2. Waitable kinds override IsSignalledFor() (called with the state lock held; must not
//      block) and, where a successful wait consumes something, AcquireAfterWait() (auto-reset
//      events reset, mutexes take ownership; the default does nothing, which suits threads,
//      processes and change notifications that stay signalled). A kind whose state can only
//      be learnt by asking the system (a lock held by another process) returns true from
//      NeedsPolling(); waits then re-check it every few milliseconds.
//   3. Whenever the state may have changed, call KernelStateChanged() WITHOUT holding the
//      state lock; it wakes every waiter to re-check.
//   4. Release OS resources in the destructor (it runs when the last handle is closed and the
//      last wait holding the object ends) or in OnLastHandleClosed() if they must go at
//      CloseHandle time (it runs outside every lock).
//   5. Make a handle with InsertHandle(std::make_shared<MyKind>(...)), find the object again
//      with LookupHandleAs<MyKind>(h) (nullptr for a closed, unknown or other-kind handle;
//      set ERROR_INVALID_HANDLE yourself), and let CloseHandle() do the rest.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <atomic>
#include <memory>
#include <mutex>

using LPHANDLE = HANDLE*;

// Accepted by every Create* call and ignored: objects are private to the user anyway, and
// handles are never inherited by child processes.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

namespace glimmora {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    KernelObject() = default;
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // For diagnostics ("event", "mutex", "file", ...).
    virtual const char* KindName() const = 0;

    // Waits. Both are called with KernelStateLock() held and must not block.
    // threadId is GetCurrentThreadId() of the waiting thread.
    virtual bool IsWaitable() const { return false; }
    virtual bool IsSignalledFor(DWORD threadId) { return (void)threadId, false; }
    // Consumes the signal after a wait succeeded on this object; returns true when the wait
    // must report WAIT_ABANDONED (a mutex whose owner thread ended without releasing it).
    virtual bool AcquireAfterWait(DWORD threadId) { return (void)threadId, false; }
    // A wait-all that found this object signalled (IsSignalledFor true) but could not take
    // every object calls this to give back anything the test took on the way (a lock file).
    virtual void CancelProbe(DWORD threadId) { (void)threadId; }
    // True when the signalled state can change without anyone in this process calling
    // KernelStateChanged() (another process releasing a lock): waits then poll.
    virtual bool NeedsPolling() const { return false; }

    // Runs when the object's handle count drops to zero, outside every lock (again, should a
    // new handle be made on it later, as a name lookup may). The object itself lives on
    // while a wait, a view or a running thread still holds a reference.
    virtual void OnLastHandleClosed() { }

    // Number of open handles on this object (maintained by the table).
    int OpenHandleCount() const { return m_handles.load(); }

private:
    friend class HandleTable;
    std::atomic<int> m_handles { 0 }; // handle table entries that refer to this object
};

// --- The table -------------------------------------------------------------------------------

// Enters obj in the table and returns its new handle (nullptr only when obj is null).
HANDLE InsertHandle(std::shared_ptr<KernelObject> obj);

// The object behind a handle, or nullptr for an unknown or closed handle. The pseudo handle
// of GetCurrentThread() resolves to the calling thread's own object.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

template <typename T> std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

// Number of handles open in this process (tests use it to check that nothing leaks).
size_t OpenHandleCount();

// --- The wait lock ---------------------------------------------------------------------------

// The one lock that guards every object's signalled state and every wait's check.
std::unique_lock<std::mutex> KernelStateLock();

// Wakes every waiting thread to re-check its objects. Call it without the state lock held,
// after changing an object's state.
void KernelStateChanged();

// Used by the wait functions: sleeps on the state condition variable until woken or until
// the given number of milliseconds (INFINITE = no limit) passes.
void KernelStateWait(std::unique_lock<std::mutex>& lock, DWORD milliseconds);

} // namespace glimmora

BOOL CloseHandle(HANDLE hObject);
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
    LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
