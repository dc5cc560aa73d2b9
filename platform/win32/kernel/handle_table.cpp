// platform/win32/kernel/handle_table.cpp
//
// The handle table (handle number -> one reference on a kernel object) and the state lock
// with its condition variable that every wait sleeps on. Handle numbers count up in steps of
// four from 4 and are never handed out again while an earlier one with the same number is
// open, so a stale handle never reaches a newer object by accident.
#include "platform/win32/kernel/handle_table.h"

#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <unordered_map>

namespace glimmora {

namespace {

// Pseudo handles that never enter the table.
const HANDLE kCurrentProcessPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

constexpr DWORD kFirstHandle = 4;
constexpr DWORD kHandleStep = 4;
constexpr DWORD kLastHandle = 0x7FFFFFF0u; // stays clear of the pseudo handles' bit patterns

// Made on first use (a static initializer elsewhere may already wait) and never destroyed
// (detached threads may still signal while the process exits).
//
// A forked child gets fresh ones: the parent's threads that were waiting on the condition
// variable (or held the lock) at the fork did not come along, and a copy still counting
// them would block the child's first wake-up for ever. The old ones are left behind. The
// pointers are atomic: a wake-up reads the condition variable's outside the lock, and the
// child's replacing it must not count as racing with what a parent's thread read before the
// fork.
std::atomic<std::mutex*> g_stateMutex { nullptr };
std::atomic<std::condition_variable*> g_stateCv { nullptr };

void MakeStatePrimitives()
{
    g_stateMutex.store(new std::mutex, std::memory_order_release);
    g_stateCv.store(new std::condition_variable, std::memory_order_release);
}

void EnsureStatePrimitives()
{
    static bool made = [] {
        MakeStatePrimitives();
        pthread_atfork(nullptr, nullptr, MakeStatePrimitives);
        return true;
    }();
    (void)made;
}

std::mutex& StateMutex() // guards every object's signalled state
{
    EnsureStatePrimitives();
    return *g_stateMutex.load(std::memory_order_acquire);
}
std::condition_variable& StateCv() // waits sleep here; KernelStateChanged() wakes them
{
    EnsureStatePrimitives();
    return *g_stateCv.load(std::memory_order_acquire);
}

} // namespace

class HandleTable {
public:
    static HandleTable& Get()
    {
        // Never destroyed: threads and atexit handlers may still close handles at exit.
        static HandleTable* table = new HandleTable;
        return *table;
    }

    HANDLE Insert(std::shared_ptr<KernelObject> obj)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD value = NextFreeLocked();
        obj->m_handles.fetch_add(1);
        m_entries.emplace(value, std::move(obj));
        return DwordToHandle(value);
    }

    std::shared_ptr<KernelObject> Lookup(HANDLE h)
    {
        DWORD value = 0;
        if (!ToValue(h, value))
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(value);
        return it == m_entries.end() ? nullptr : it->second;
    }

    // Removes the entry; returns its object (the caller drops it outside the table lock).
    std::shared_ptr<KernelObject> Remove(HANDLE h, bool& wasLast)
    {
        DWORD value = 0;
        wasLast = false;
        if (!ToValue(h, value))
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(value);
        if (it == m_entries.end())
            return nullptr;
        std::shared_ptr<KernelObject> obj = std::move(it->second);
        m_entries.erase(it);
        wasLast = obj->m_handles.fetch_sub(1) == 1;
        return obj;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

private:
    static bool ToValue(HANDLE h, DWORD& value)
    {
        UINT_PTR raw = reinterpret_cast<UINT_PTR>(h);
        if (raw < kFirstHandle || raw > kLastHandle || raw % kHandleStep != 0)
            return false;
        value = static_cast<DWORD>(raw);
        return true;
    }

    DWORD NextFreeLocked()
    {
        for (;;) {
            DWORD value = m_next;
            m_next = m_next >= kLastHandle ? kFirstHandle : m_next + kHandleStep;
            if (m_entries.find(value) == m_entries.end())
                return value;
        }
    }

    std::mutex m_mutex; // guards m_entries and m_next; never held while calling an object
    std::unordered_map<DWORD, std::shared_ptr<KernelObject>> m_entries;
    DWORD m_next = kFirstHandle;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> obj)
{
    if (!obj)
        return nullptr;
    return HandleTable::Get().Insert(std::move(obj));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    if (h == kCurrentThreadPseudo)
        return CurrentThreadObject();
    return HandleTable::Get().Lookup(h);
}

size_t OpenHandleCount()
{
    return HandleTable::Get().Count();
}

std::unique_lock<std::mutex> KernelStateLock()
{
    return std::unique_lock<std::mutex>(StateMutex());
}

void KernelStateChanged()
{
    // Taking the lock once orders this wake-up after any waiter's check-then-sleep, so a
    // change made just before cannot slip between a waiter's check and its sleep.
    {
        std::lock_guard<std::mutex> lock(StateMutex());
    }
    StateCv().notify_all();
}

void KernelStateWait(std::unique_lock<std::mutex>& lock, DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        StateCv().wait(lock);
    else
        StateCv().wait_for(lock, std::chrono::milliseconds(milliseconds));
}

} // namespace glimmora

BOOL CloseHandle(HANDLE hObject)
{
    bool wasLast = false;
    std::shared_ptr<glimmora::KernelObject> obj
        = glimmora::HandleTable::Get().Remove(hObject, wasLast);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (wasLast)
        obj->OnLastHandleClosed();
    obj.reset(); // may run the destructor, outside the table lock
    glimmora::KernelStateChanged();
    return TRUE;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
    LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions)
{
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    // Only this process's own table exists; other processes cannot be reached.
    if (hSourceProcessHandle != glimmora::kCurrentProcessPseudo
        || hTargetProcessHandle != glimmora::kCurrentProcessPseudo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<glimmora::KernelObject> obj = glimmora::LookupHandle(hSourceHandle);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = glimmora::InsertHandle(obj);
    if (lpTargetHandle)
        *lpTargetHandle = copy;
    else
        CloseHandle(copy);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(hSourceHandle);
    return TRUE;
}
