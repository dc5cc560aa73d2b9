// platform/win32/kernel/thread.cpp
//
// Threads over pthreads. Each thread has a thread-local ThreadState: its id, its kernel
// object and the exit code to publish. The state's destructor runs when the thread ends by
// any road (the routine returned, ExitThread, the end of a thread someone else started); the
// end-of-thread work (abandon owned mutexes, then mark the thread object signalled with its
// exit code, then wake the waiters) follows once the libraries' own per-thread clean-up has
// run too (EndOfThread).
#include "platform/win32/kernel/thread.h"

#include "platform/win32/kernel/sync.h"
#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace glimmora {

namespace {

class ThreadObject final : public KernelObject {
public:
    ThreadObject(DWORD id, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD suspendCount)
        : m_id(id)
        , m_start(start)
        , m_param(param)
        , m_suspendCount(suspendCount)
    {
    }

    const char* KindName() const override { return "thread"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) override { return m_finished; }

    const DWORD m_id;
    const LPTHREAD_START_ROUTINE m_start; // null for threads this layer did not start
    const LPVOID m_param;

    // Guarded by the state lock.
    DWORD m_suspendCount;
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_priority = THREAD_PRIORITY_NORMAL;
    pid_t m_tid = 0; // the kernel's id of the thread once it runs
};

std::atomic<DWORD> g_nextThreadId { 1 };

pid_t KernelThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// A priority below normal lowers the thread's share of the processor (its nice value, which
// Linux keeps per thread) against the process's own, so that workers give way to the window
// threads on a busy machine. Raising it back needs a privilege a user seldom has: where the
// kernel refuses, the thread keeps the lower share and only the recorded priority changes, as
// priorities above normal are only recorded.
void ApplyPriority(pid_t tid, int priority)
{
    static const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    int lower = 0;
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        lower = 19;
        break;
    case THREAD_PRIORITY_LOWEST:
        lower = 5;
        break;
    case THREAD_PRIORITY_BELOW_NORMAL:
        lower = 2;
        break;
    default:
        break;
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::min(19, base + lower));
}

// What is left to do when a thread ends: abandon its mutexes, publish its exit code, signal
// its object.
struct EndOfThread {
    DWORD id;
    std::shared_ptr<ThreadObject> self; // null for a foreign thread nobody asked about
    DWORD exitCode;
    int round = 0; // of the pthread key destructors
    EndOfThread* prev = nullptr; // in the list of ends put off
    EndOfThread* next = nullptr;

    void Publish()
    {
        AbandonMutexesOwnedBy(id);
        if (self) {
            {
                auto lock = KernelStateLock();
                self->m_exitCode = exitCode;
                self->m_finished = true;
            }
            self.reset();
        }
        KernelStateChanged();
    }
};

// The libraries keep per-thread state under pthread keys whose destructors run after the
// thread-local ones (OpenSSL frees a thread's error queue and random generators there). A
// waiter woken before them may end the process first: the library's exit then deletes its
// key and the thread's state is never freed (what the leak check reports). As on Windows,
// where a thread's object is signalled after the libraries saw it detach, the end is
// published from a key destructor that puts itself back for each further round of
// destructors and publishes in the last one.
void EndRound(void* value);

struct EndKey {
    pthread_key_t key {};
    bool made = pthread_key_create(&key, EndRound) == 0; // false once every key is taken

    static const EndKey& Get()
    {
        static const EndKey end;
        return end;
    }
};

// The ends put off to the last round. The sanitizer's record of a thread ends in its own key
// destructor, which comes before ours in that round; from then on the leak checker no longer
// scans the thread's storage, and a process ending meanwhile would report the thread's object
// as leaked. Listed here, what an end holds stays reachable until it is published.
std::mutex g_putOffLock;
EndOfThread* g_putOff = nullptr;

void PutOff(EndOfThread* end)
{
    std::lock_guard<std::mutex> lock(g_putOffLock);
    end->next = g_putOff;
    if (g_putOff)
        g_putOff->prev = end;
    g_putOff = end;
}

void Finish(EndOfThread* end)
{
    end->Publish();
    {
        std::lock_guard<std::mutex> lock(g_putOffLock);
        if (end->prev)
            end->prev->next = end->next;
        else if (g_putOff == end)
            g_putOff = end->next;
        if (end->next)
            end->next->prev = end->prev;
    }
    delete end;
}

void EndRound(void* value)
{
    auto* end = static_cast<EndOfThread*>(value);
    if (++end->round < PTHREAD_DESTRUCTOR_ITERATIONS
        && pthread_setspecific(EndKey::Get().key, end) == 0)
        return;
    Finish(end);
}

// ThreadSanitizer ends its record of a thread in its own key destructor: code it instruments
// that runs in a later round reads that record freed, and crashes. Under it a thread's end is
// published from its thread-local destructor (the libraries' clean-up it waits for elsewhere
// only matters to the leak checker, which does not run with it).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GLIMMORA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(GLIMMORA_THREAD_SANITIZER)
constexpr bool kDeferToKeyDestructors = false;
#else
constexpr bool kDeferToKeyDestructors = true;
#endif

struct ThreadState {
    DWORD id = 0; // 0 until first asked
    std::shared_ptr<ThreadObject> self; // made on first use for foreign threads
    DWORD exitCode = 0; // what the thread's object reports once it ends

    ~ThreadState()
    {
        if (id == 0)
            return;
        EndOfThread ending { id, std::move(self), exitCode };
        // The process's main thread ends with exit(), which runs no key destructors.
        const EndKey& key = EndKey::Get();
        if (kDeferToKeyDestructors && key.made && getpid() != KernelThreadId()) {
            if (auto* end = new (std::nothrow) EndOfThread(std::move(ending))) {
                PutOff(end);
                if (pthread_setspecific(key.key, end) == 0)
                    return;
                Finish(end);
                return;
            }
        }
        ending.Publish();
    }
};

thread_local ThreadState t_state;

DWORD CurrentId()
{
    if (t_state.id == 0)
        t_state.id = g_nextThreadId.fetch_add(1);
    return t_state.id;
}

void* ThreadMain(void* arg)
{
    std::unique_ptr<std::shared_ptr<ThreadObject>> boot(
        static_cast<std::shared_ptr<ThreadObject>*>(arg));
    std::shared_ptr<ThreadObject> self = std::move(*boot);
    boot.reset();
    t_state.id = self->m_id;
    t_state.self = self;
    {
        auto lock = KernelStateLock();
        // A priority set while the thread was made, before it ran, takes effect now.
        self->m_tid = KernelThreadId();
        if (self->m_priority != THREAD_PRIORITY_NORMAL)
            ApplyPriority(self->m_tid, self->m_priority);
        while (self->m_suspendCount > 0)
            KernelStateWait(lock, INFINITE);
    }
    t_state.exitCode = self->m_start(self->m_param);
    return nullptr; // ~ThreadState publishes the exit code
}

bool IsKnownPriority(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE h)
{
    std::shared_ptr<ThreadObject> thread = LookupHandleAs<ThreadObject>(h);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

} // namespace

std::shared_ptr<KernelObject> CurrentThreadObject()
{
    if (!t_state.self) {
        t_state.self = std::make_shared<ThreadObject>(CurrentId(), nullptr, nullptr, 0);
        auto lock = KernelStateLock();
        t_state.self->m_tid = KernelThreadId();
    }
    return t_state.self;
}

} // namespace glimmora

using glimmora::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
    LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD id = glimmora::g_nextThreadId.fetch_add(1);
    auto thread = std::make_shared<ThreadObject>(
        id, lpStartAddress, lpParameter, (dwCreationFlags & CREATE_SUSPENDED) ? 1u : 0u);
    HANDLE h = glimmora::InsertHandle(thread);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attr, &defaultSize);
    if (dwStackSize > defaultSize)
        pthread_attr_setstacksize(&attr, dwStackSize);
    auto* boot = new std::shared_ptr<ThreadObject>(thread);
    pthread_t tid;
    int rc = pthread_create(&tid, &attr, glimmora::ThreadMain, boot);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete boot;
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = id;
    return h;
}

DWORD ResumeThread(HANDLE hThread)
{
    auto thread = glimmora::LookupThread(hThread);
    if (!thread)
        return static_cast<DWORD>(-1);
    DWORD previous;
    {
        auto lock = glimmora::KernelStateLock();
        previous = thread->m_suspendCount;
        if (previous > 0)
            --thread->m_suspendCount;
    }
    if (previous == 1)
        glimmora::KernelStateChanged();
    return previous;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    auto thread = glimmora::LookupThread(hThread);
    if (!thread)
        return FALSE;
    if (!glimmora::IsKnownPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = glimmora::KernelStateLock();
    if (thread->m_tid != 0 && !thread->m_finished && thread->m_priority != nPriority)
        glimmora::ApplyPriority(thread->m_tid, nPriority);
    thread->m_priority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    auto thread = glimmora::LookupThread(hThread);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    auto lock = glimmora::KernelStateLock();
    return thread->m_priority;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto thread = glimmora::LookupThread(hThread);
    if (!thread)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = glimmora::KernelStateLock();
    *lpExitCode = thread->m_finished ? thread->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

void ExitThread(DWORD dwExitCode)
{
    glimmora::t_state.exitCode = dwExitCode;
    pthread_exit(nullptr); // unwinds the stack; ~ThreadState then publishes the code
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

DWORD GetCurrentThreadId()
{
    return glimmora::CurrentId();
}

DWORD GetThreadId(HANDLE Thread)
{
    auto thread = glimmora::LookupThread(Thread);
    return thread ? thread->m_id : 0;
}
