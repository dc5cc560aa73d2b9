// platform/win32/kernel/sync.cpp
//
// Events, mutexes, critical sections and interlocked operations. Event and mutex state is
// guarded by the kernel state lock (handle_table.h) so that a wait can test many objects
// at once; every change ends with KernelStateChanged() to wake the waiters.
//
// A named mutex has two lock files: "<name>.name", held shared while this process has a
// handle (its existence, named_object.cpp), and "<name>.owner", held exclusively by the one
// process whose thread owns the mutex. Another process learns that the owner let go only by
// trying that lock, so waits on a named mutex poll it.
#include "platform/win32/kernel/sync.h"

#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <cassert>
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

namespace glimmora {

namespace {

class EventObject final : public NamedKernelObject {
public:
    EventObject(bool manualReset, bool signalled)
        : m_manualReset(manualReset)
        , m_signalled(signalled)
    {
    }

    const char* KindName() const override { return "event"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) override { return m_signalled; }
    bool AcquireAfterWait(DWORD) override
    {
        if (!m_manualReset)
            m_signalled = false;
        return false;
    }

    // Caller holds the state lock.
    void SetSignalled(bool on) { m_signalled = on; }

private:
    const bool m_manualReset; // false: a successful wait resets the event
    bool m_signalled; // guarded by the state lock
};

class MutexObject;

// Mutexes owned by each thread, so that a thread's end can abandon them. Guarded by the
// state lock.
std::unordered_multimap<DWORD, std::weak_ptr<MutexObject>>& OwnedMutexes()
{
    static auto* owned = new std::unordered_multimap<DWORD, std::weak_ptr<MutexObject>>;
    return *owned;
}

class MutexObject final : public NamedKernelObject {
public:
    ~MutexObject() override
    {
        if (m_ownerFd >= 0)
            close(m_ownerFd); // drops the ownership lock if this process still held it
    }

    const char* KindName() const override { return "mutex"; }
    bool IsWaitable() const override { return true; }
    bool NeedsPolling() const override { return m_ownerFd >= 0; }

    bool IsSignalledFor(DWORD threadId) override
    {
        if (m_owner == threadId)
            return true;
        if (m_owner != 0)
            return false;
        return TakeOwnerFile();
    }

    bool AcquireAfterWait(DWORD threadId) override
    {
        if (m_owner == threadId) {
            ++m_count;
            return false;
        }
        m_owner = threadId;
        m_count = 1;
        OwnedMutexes().emplace(threadId, std::static_pointer_cast<MutexObject>(shared_from_this()));
        bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }

    void CancelProbe(DWORD) override
    {
        if (m_owner == 0)
            DropOwnerFile();
    }

    // Caller holds the state lock. False when threadId does not own the mutex.
    bool Release(DWORD threadId)
    {
        if (m_owner == 0 || m_owner != threadId)
            return false;
        if (--m_count == 0)
            Free(threadId);
        return true;
    }

    // Caller holds the state lock.
    void Abandon(DWORD threadId)
    {
        if (m_owner != threadId)
            return;
        m_count = 0;
        m_abandoned = true;
        Free(threadId);
    }

    // Named mutexes only: the ownership lock file, opened at creation.
    bool OpenOwnerFile(const std::string& key)
    {
        m_ownerFd = OpenLockFile(NamedObjectLockPath(key, ".owner"));
        return m_ownerFd >= 0;
    }

private:
    // True when this process holds (or could just take) the cross-process ownership.
    bool TakeOwnerFile()
    {
        if (m_ownerFd < 0 || m_fileHeld)
            return true;
        if (flock(m_ownerFd, LOCK_EX | LOCK_NB) != 0)
            return false;
        m_fileHeld = true;
        return true;
    }

    void DropOwnerFile()
    {
        if (m_ownerFd >= 0 && m_fileHeld) {
            flock(m_ownerFd, LOCK_UN);
            m_fileHeld = false;
        }
    }

    void Free(DWORD threadId)
    {
        m_owner = 0;
        DropOwnerFile();
        auto range = OwnedMutexes().equal_range(threadId);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.lock().get() == this) {
                OwnedMutexes().erase(it);
                break;
            }
        }
    }

    // All guarded by the state lock.
    DWORD m_owner = 0; // owning thread id, 0 when free
    LONG m_count = 0; // recursion depth of the owner
    bool m_abandoned = false; // the last owner ended without releasing
    int m_ownerFd = -1; // named only: the ownership lock file
    bool m_fileHeld = false; // named only: this process holds LOCK_EX on m_ownerFd
};

bool GrantInitialOwnership(MutexObject& mutex)
{
    DWORD self = GetCurrentThreadId();
    auto lock = KernelStateLock();
    if (!mutex.IsSignalledFor(self))
        return false;
    mutex.AcquireAfterWait(self);
    return true;
}

bool IsEvent(const KernelObject& obj)
{
    return dynamic_cast<const EventObject*>(&obj) != nullptr;
}

bool IsMutex(const KernelObject& obj)
{
    return dynamic_cast<const MutexObject*>(&obj) != nullptr;
}

HANDLE MakeEvent(bool manualReset, bool initialState, LPCSTR name, bool openOnly)
{
    return CreateOrOpenNamedObject(name, openOnly, IsEvent,
        [&](const std::string& key, bool& existed) -> std::shared_ptr<NamedKernelObject> {
            auto event = std::make_shared<EventObject>(manualReset, initialState);
            if (key.empty())
                return event;
            if (!HoldObjectName(*event, key, openOnly, existed))
                return nullptr;
            // Joining an event another process made: its state there is not ours to know.
            if (existed)
                event->SetSignalled(false);
            return event;
        });
}

bool SetEventState(HANDLE h, bool on)
{
    std::shared_ptr<EventObject> event = LookupHandleAs<EventObject>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        auto lock = KernelStateLock();
        event->SetSignalled(on);
    }
    if (on)
        KernelStateChanged();
    return true;
}

HANDLE MakeMutex(bool initialOwner, LPCSTR name, bool openOnly)
{
    return CreateOrOpenNamedObject(name, openOnly, IsMutex,
        [&](const std::string& key, bool& existed) -> std::shared_ptr<NamedKernelObject> {
            auto mutex = std::make_shared<MutexObject>();
            if (!key.empty()) {
                if (!HoldObjectName(*mutex, key, openOnly, existed) || !mutex->OpenOwnerFile(key))
                    return nullptr;
            }
            // Only the creator may take initial ownership, as on the original platform.
            if (initialOwner && !existed)
                GrantInitialOwnership(*mutex);
            return mutex;
        });
}

} // namespace

void AbandonMutexesOwnedBy(DWORD threadId)
{
    std::vector<std::shared_ptr<MutexObject>> keep; // dropped after the lock is released
    {
        auto lock = KernelStateLock();
        auto range = OwnedMutexes().equal_range(threadId);
        for (auto it = range.first; it != range.second; ++it) {
            if (auto mutex = it->second.lock())
                keep.push_back(std::move(mutex));
        }
        for (auto& mutex : keep)
            mutex->Abandon(threadId); // each removes its own entry
        OwnedMutexes().erase(threadId);
    }
    if (!keep.empty())
        KernelStateChanged();
}

} // namespace glimmora

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    return glimmora::MakeEvent(bManualReset != FALSE, bInitialState != FALSE, lpName, false);
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR lpName)
{
    return glimmora::MakeEvent(false, false, lpName, true);
}

BOOL SetEvent(HANDLE hEvent)
{
    return glimmora::SetEventState(hEvent, true) ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    return glimmora::SetEventState(hEvent, false) ? TRUE : FALSE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    return glimmora::MakeMutex(bInitialOwner != FALSE, lpName, false);
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR lpName)
{
    return glimmora::MakeMutex(false, lpName, true);
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = glimmora::LookupHandleAs<glimmora::MutexObject>(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool released;
    {
        auto lock = glimmora::KernelStateLock();
        released = mutex->Release(GetCurrentThreadId());
    }
    if (!released) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    glimmora::KernelStateChanged();
    return TRUE;
}

// --- Critical sections -----------------------------------------------------------------------

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->LockImpl = new std::recursive_mutex;
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
    cs->SpinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount)
{
    InitializeCriticalSection(cs);
    cs->SpinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    assert(cs->LockImpl && "critical section used before InitializeCriticalSection");
    cs->LockImpl->lock();
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    assert(cs->LockImpl && "critical section used before InitializeCriticalSection");
    if (!cs->LockImpl->try_lock())
        return FALSE;
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    // Only the owner may leave; anything else would unlock a mutex it does not hold.
    if (!cs->LockImpl
        || __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId())
        return;
    if (--cs->RecursionCount == 0)
        __atomic_store_n(&cs->OwningThread, 0, __ATOMIC_RELAXED);
    cs->LockImpl->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete cs->LockImpl;
    cs->LockImpl = nullptr;
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

// --- Interlocked -----------------------------------------------------------------------------

LONG InterlockedIncrement(volatile LONG* lpAddend)
{
    return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* lpAddend)
{
    return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(volatile LONG* Target, LONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* Destination, LONG Exchange, LONG Comparand)
{
    __atomic_compare_exchange_n(
        Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comparand; // holds the value found, whether or not it matched
}

LONG InterlockedExchangeAdd(volatile LONG* Addend, LONG Value)
{
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
