// platform/win32/kernel/console.cpp
//
// SetConsoleCtrlHandler. The signal handler only writes the signal's number to a pipe; the
// watcher thread reads it and runs the handlers outside signal context, where they may take
// locks and post messages.
#include "platform/win32/kernel/console.h"

#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Lock order: g_life_lock, then g_lock. The watcher takes only g_lock, so the thread that
// installs or removes handlers may wait for it while holding g_life_lock.
std::mutex g_life_lock; // guards g_watcher, the saved actions, starting and stopping
std::mutex g_lock; // guards g_handlers
std::vector<PHANDLER_ROUTINE> g_handlers; // in the order installed
std::thread g_watcher;
struct sigaction g_old_int, g_old_term; // the actions before the first handler
std::atomic<int> g_signal_pipe { -1 }; // write end; the signal handler's only state

constexpr char kStopWatching = 0;

void OnSignal(int sig)
{
    const char c = static_cast<char>(sig);
    (void)!write(g_signal_pipe.load(), &c, 1);
}

// Owns both ends of the pipe and closes them when it ends.
void Watch(int read_end, int write_end)
{
    char c = kStopWatching;
    while (read(read_end, &c, 1) == 1 && c != kStopWatching) {
        const int sig = c;
        std::vector<PHANDLER_ROUTINE> handlers;
        {
            std::lock_guard guard(g_lock);
            handlers = g_handlers;
        }
        bool handled = false;
        for (auto it = handlers.rbegin(); it != handlers.rend() && !handled; ++it)
            handled = (*it)(sig == SIGINT ? CTRL_C_EVENT : CTRL_SHUTDOWN_EVENT);
        if (!handled) {
            signal(sig, SIG_DFL);
            raise(sig);
        }
    }
    close(read_end);
    close(write_end);
}

bool StartWatching()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    g_signal_pipe = fds[1];
    g_watcher = std::thread(Watch, fds[0], fds[1]);
    struct sigaction sa { };
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
    return true;
}

void StopWatching()
{
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
    const char stop = kStopWatching;
    (void)!write(g_signal_pipe.load(), &stop, 1);
    if (g_watcher.get_id() == std::this_thread::get_id())
        g_watcher.detach(); // a handler removed itself; the watcher ends after it returns
    else
        g_watcher.join();
}

} // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add)
{
    if (!HandlerRoutine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard life(g_life_lock);
    bool last = false;
    {
        std::lock_guard guard(g_lock);
        if (Add) {
            if (g_handlers.empty() && !StartWatching()) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
            g_handlers.push_back(HandlerRoutine);
            return TRUE;
        }
        auto it = std::find(g_handlers.rbegin(), g_handlers.rend(), HandlerRoutine);
        if (it == g_handlers.rend()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        g_handlers.erase(std::next(it).base());
        last = g_handlers.empty();
    }
    // Outside g_lock: the watcher may be taking it for a signal that is still arriving.
    if (last)
        StopWatching();
    return TRUE;
}
