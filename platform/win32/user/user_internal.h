// platform/win32/user/user_internal.h
//
// The state of the window layer, private to it. One lock, State::mutex, guards every
// window, class, queue and timer of the process; it is never held while a window procedure,
// hook or timer procedure runs, nor while a kernel wait or socket call blocks. Each thread's
// queue has its own condition variable, waited on with that lock.
#pragma once

#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace glimmora::user {

using Clock = std::chrono::steady_clock;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSEX wc {}; // lpszClassName and lpszMenuName point into name and menuName
    std::string menuName;
    int liveWindows = 0;
};

struct ThreadQueue;

struct Window {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    std::weak_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr; // children only
    HWND owner = nullptr; // top-level windows only
    bool messageOnly = false; // parent HWND_MESSAGE: never top-level in lookups
    std::vector<HWND> children; // Z order, top first (creation order)
    RECT rect {}; // parent client coordinates (screen for top-level windows)
    RECT normal {}; // restored rectangle, kept while minimised or maximised
    POINT minPos { -1, -1 };
    POINT maxPos { -1, -1 };
    UINT placementFlags = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    bool destroying = false; // DestroyWindow has begun: no second destruction
    bool updatePending = false;
    bool internalPaint = false;
    RECT update {}; // client coordinates
    bool erase = false;
    std::shared_ptr<display::Surface> surface; // top-level windows only, made on first need
    std::map<std::string, HANDLE> props;
};

// One message sent to a thread and not yet answered.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false; // answered (or given up): the sender may go on
    bool notify = false; // SendNotifyMessage: nobody waits
    std::shared_ptr<ThreadQueue> sender; // woken when done; null when nobody waits
    std::function<void(LRESULT)> onDone; // runs (unlocked) once answered, for remote senders
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

struct Hook {
    HHOOK handle = nullptr;
    HOOKPROC proc = nullptr;
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    std::condition_variable cv; // woken on every change that could end a wait of this thread
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;
    std::vector<std::shared_ptr<SentMessage>> receiving; // sends being served, innermost last
    std::atomic<DWORD> status { 0 }; // QS_* bits of what is queued (timers excepted)
    DWORD seenStatus = 0; // what GetQueueStatus reported last
    std::vector<Hook> cbtHooks; // most recent first
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    int cursorCount = 0;
    MSG last {}; // the message retrieved last (GetMessagePos, GetMessageTime)
    BYTE keys[256] {};
};

struct HotKey {
    HWND hwnd = nullptr;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
    DWORD threadId = 0;
    int lockFd = -1; // holds the combination among the processes of the user
};

struct State {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel; // this process's top-level windows, Z order, top first
    std::map<std::string, std::shared_ptr<WindowClass>> classes; // by lower-case name
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues; // by thread id
    std::vector<HotKey> hotKeys;
    DWORD nextLocal = 1; // low word of the next window handle
    ATOM nextAtom = 0xC000;
    HWND foreground = nullptr;
    std::vector<std::pair<HHOOK, DWORD>> hookOwners; // hook handle -> thread
    DWORD nextHook = 0x10;
};

State& S();
std::unique_lock<std::mutex> Lock();

// Lock held for all of these.
std::shared_ptr<Window> FindLocked(HWND hwnd);
// FindLocked, with ERROR_INVALID_WINDOW_HANDLE set when the window is not there.
std::shared_ptr<Window> FindOrFailLocked(HWND hwnd);
std::shared_ptr<ThreadQueue> QueueOfLocked(const Window& w);
// Wakes the thread and recomputes its status bits (and wakes kernel waits in
// MsgWaitForMultipleObjects once the lock is given up).
void QueueChangedLocked(ThreadQueue& q);
bool IsVisibleLocked(const Window& w);
bool IsEnabledLocked(const Window& w);
// The top-level window at the root of w's parent chain.
std::shared_ptr<Window> RootLocked(const std::shared_ptr<Window>& w);
// w's client origin in its root's coordinates (its offset on the root's surface).
POINT OffsetInRootLocked(const Window& w);
// Adds to w's update area (client coordinates; null: all) and to its children's.
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
// A new handle value for this process (high word: the process slot).
HWND NewWindowHandleLocked();

// A class by name or MAKEINTATOM atom (lock held).
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name);

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of the calling thread if it has one.
std::shared_ptr<ThreadQueue> CurrentQueueIfAny();

// Posted by ShowWindowAsync to a window of another thread and carried out by DispatchMessage
// on the owning thread (wParam: the show command), never reaching the window procedure. The
// number lies in the range the platform keeps for itself, where no message of ours lives.
constexpr UINT kShowWindowAsyncMessage = 0x03F1;

// Calls the window's procedure (unlocked); 0 when the window is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Waits (lock held on entry and return) until done() or the deadline, serving the messages
// sent to the calling thread meanwhile. Returns false at the deadline.
bool WaitServing(std::unique_lock<std::mutex>& lock, ThreadQueue& self,
    const std::function<bool()>& done, Clock::time_point deadline);

// Sends across threads of this process (lock held; released while waiting).
LRESULT SendToThreadLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& w,
    UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut);

// Posts to a window of this process (lock held).
bool PostLocked(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam);

// Removes everything of a window that is gone (lock held): from the table, its parent's
// list, timers, hot keys, queued messages, focus.
void ForgetWindowLocked(const std::shared_ptr<Window>& w);

// Timers and hot keys of a window that goes away (lock held).
void KillWindowTimersLocked(HWND hwnd);
void DropWindowHotKeysLocked(HWND hwnd);

// Moves and sizes a window with the platform's messages (unlocked). flags are SWP_*.
BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
// Makes sure a top-level window has its surface at its size (lock held).
void EnsureSurfaceLocked(Window& root);

// Runs the CBT hooks of the calling thread (unlocked).
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// The display and the input sink, set up once per process (with the fork handlers).
void EnsureDisplay();

// --- The display's input (display_input.cpp) ----------------------------------------------

// Posted by the display's reports to the top-level window they concern and carried out by
// DispatchMessage on the owning thread, never reaching the window procedure.
constexpr UINT kDisplayReportMessage = 0x03F2;
// Fills in the sink's members that turn display reports into messages.
void InstallDisplayInput(display::InputSink& sink);
LRESULT DispatchDisplayReport(const MSG& msg);
// Tells the display a top-level window's title (lock held).
void AnnounceTitleLocked(const Window& w);

// A forked child starts with no windows, queues or hot keys of its parent; only the forking
// thread's queue goes on, emptied. Lock held (the fork handlers take it around fork()).
void ResetAfterForkLocked();
// The fork handlers of the other-process half (remote.cpp): its lock is taken after the
// state lock and given up before it.
void LockEndpointForFork();
void UnlockEndpointAfterFork();

// --- Other processes (remote.cpp) ---------------------------------------------------------

// This process's slot (the high word of its window handles), allocated in the runtime
// folder on first use; 0 when the runtime folder cannot be used.
DWORD ProcessSlot();
// Makes sure other processes can reach this one's windows (the socket is listening).
void EnsureReachable();
// True when the handle names a window of another process (by its slot).
bool IsRemoteHandle(HWND hwnd);

struct RemoteWindow {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    DWORD threadId = 0;
    DWORD processId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    RECT rect {};
    std::string className;
    std::string title;
};

// Every window of every other process of the user (top-level and children; not
// message-only ones).
std::vector<RemoteWindow> ListRemoteWindows();
// One window of another process; false when it is not there or the handle is not one of
// another process.
bool QueryRemoteWindow(HWND hwnd, RemoteWindow* info);
// Sends (waiting, serving sends meanwhile), posts or notifies to a window of another
// process, or with HWND_BROADCAST to the top-level windows of every other process.
// False when the window (or its process) is not there.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result,
    bool* timedOut);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify);

// The snapshot other processes get of this process's windows (lock taken inside).
std::vector<RemoteWindow> LocalWindowsSnapshot(bool topLevelOnly);

} // namespace glimmora::user
