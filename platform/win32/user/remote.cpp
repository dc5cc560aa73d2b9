// platform/win32/user/remote.cpp
//
// Windows of other processes. Each process with windows holds a slot in the runtime
// folder's "windows" folder (an exclusive lock on slot-N.lock, dropped by the system when
// the process ends) and listens on slot-N.sock; N is the high word of its window handles,
// so a handle names its process. Another process asks the socket for the list of windows
// (FindWindow, EnumWindows, IsWindow, titles), or hands it a message to send, post or
// notify: the message then arrives on the owning thread's queue like one from a thread of
// the same process. WM_COPYDATA, WM_SETTEXT and WM_GETTEXT carry their data; every other
// message carries wParam and lParam as numbers.
//
// Every connection carries one request and its reply:
//   request  WireRequest, then payloadSize bytes
//   reply    WireReply, then payloadSize bytes
// Both ends are this same program, so the records go as they are (fixed widths, no
// pointers); the magic word refuses anything else.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace glimmora::user {

namespace {

constexpr DWORD kMaxSlot = 0x7FFF;
constexpr std::uint32_t kMagic = 0x474C5731; // "GLW1"
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr std::uint32_t kMaxText = 1u << 20;
constexpr int kQueryTimeoutSeconds = 10; // a process that does not answer a query is skipped

enum Op : std::uint32_t { kList = 1, kSend = 2, kPost = 3, kNotify = 4 };

struct WireRequest {
    std::uint32_t magic;
    std::uint32_t op;
    std::uint32_t hwnd;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint32_t timeout;
    std::uint32_t payloadSize;
};

struct WireReply {
    std::uint32_t magic;
    std::uint32_t ok;
    std::int64_t result;
    std::uint32_t timedOut;
    std::uint32_t payloadSize;
};

// This process's place in the runtime folder.
struct Endpoint {
    std::string folder; // the runtime folder it was made in
    DWORD slot = 0;
    pid_t pid = 0;
    int lockFd = -1;
    int listenFd = -1;
};

std::mutex& EndpointMutex() // guards Me()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
Endpoint& Me()
{
    static auto* endpoint = new Endpoint;
    return *endpoint;
}

std::string WindowsFolder(const std::string& runtime)
{
    return runtime + "/windows";
}

std::string SlotPath(const std::string& runtime, DWORD slot, const char* suffix)
{
    return WindowsFolder(runtime) + "/slot-" + std::to_string(slot) + suffix;
}

// Lock held. Makes sure Me() belongs to this process and the current runtime folder.
void RefreshEndpointLocked()
{
    Endpoint& me = Me();
    std::string runtime = RuntimeHome();
    if (me.slot && me.pid == getpid() && me.folder == runtime)
        return;
    if (me.pid != getpid()) {
        // A forked child: what it inherited belongs to its parent.
        if (me.lockFd >= 0)
            close(me.lockFd);
        if (me.listenFd >= 0)
            close(me.listenFd);
    } else if (me.listenFd >= 0) {
        // The runtime folder changed: stop answering for the old one.
        shutdown(me.listenFd, SHUT_RDWR);
        close(me.listenFd);
        if (me.lockFd >= 0)
            close(me.lockFd);
    }
    me = Endpoint {};
    me.pid = getpid();
    me.folder = runtime;
    if (runtime.empty() || (mkdir(WindowsFolder(runtime).c_str(), 0700) != 0 && errno != EEXIST)) {
        me.slot = 1; // no runtime folder: windows stay private to the process
        return;
    }
    for (DWORD slot = 1; slot <= kMaxSlot; ++slot) {
        std::string path = SlotPath(runtime, slot, ".lock");
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            me.slot = slot;
            me.lockFd = fd;
            return;
        }
        close(fd);
    }
    me.slot = 1;
}

// Moves size bytes with step(done, left), one send or recv, again after a signal; false when
// the peer has gone or the socket failed.
template <typename Step> bool TransferAll(size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = step(done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllSocket(int fd, const void* data, size_t size)
{
    return TransferAll(size, [&](size_t done, size_t left) {
        return send(fd, static_cast<const char*>(data) + done, left, MSG_NOSIGNAL);
    });
}

bool ReadAllSocket(int fd, void* data, size_t size)
{
    return TransferAll(size, [&](size_t done, size_t left) {
        return recv(fd, static_cast<char*>(data) + done, left, 0);
    });
}

bool ReadPayload(int fd, std::uint32_t size, std::string* out)
{
    if (size > kMaxPayload)
        return false;
    out->assign(size, '\0');
    return size == 0 || ReadAllSocket(fd, out->data(), size);
}

// --- Window lists --------------------------------------------------------------------------

void PutU32(std::string& out, std::uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void PutI64(std::string& out, std::int64_t v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

struct Reader {
    const std::string& data;
    size_t pos = 0;
    bool ok = true;
    template <typename T> T Get()
    {
        T v {};
        if (!ok || data.size() - pos < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, data.data() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    std::string Text(std::uint32_t size)
    {
        if (!ok || data.size() - pos < size) {
            ok = false;
            return {};
        }
        std::string s = data.substr(pos, size);
        pos += size;
        return s;
    }
};

std::string EncodeWindows(const std::vector<RemoteWindow>& windows)
{
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(windows.size()));
    for (const RemoteWindow& w : windows) {
        PutU32(out, HandleToDword(w.hwnd));
        PutU32(out, HandleToDword(w.parent));
        PutU32(out, HandleToDword(w.owner));
        PutU32(out, w.threadId);
        PutU32(out, w.processId);
        PutU32(out, w.style);
        PutU32(out, w.exStyle);
        PutI64(out, w.id);
        PutU32(out, static_cast<std::uint32_t>(w.rect.left));
        PutU32(out, static_cast<std::uint32_t>(w.rect.top));
        PutU32(out, static_cast<std::uint32_t>(w.rect.right));
        PutU32(out, static_cast<std::uint32_t>(w.rect.bottom));
        PutU32(out, static_cast<std::uint32_t>(w.className.size()));
        out += w.className;
        PutU32(out, static_cast<std::uint32_t>(w.title.size()));
        out += w.title;
    }
    return out;
}

bool DecodeWindows(const std::string& data, std::vector<RemoteWindow>* windows)
{
    Reader r { data };
    std::uint32_t count = r.Get<std::uint32_t>();
    for (std::uint32_t i = 0; r.ok && i < count; ++i) {
        RemoteWindow w;
        w.hwnd = DwordToHandle<HWND>(r.Get<std::uint32_t>());
        w.parent = DwordToHandle<HWND>(r.Get<std::uint32_t>());
        w.owner = DwordToHandle<HWND>(r.Get<std::uint32_t>());
        w.threadId = r.Get<std::uint32_t>();
        w.processId = r.Get<std::uint32_t>();
        w.style = r.Get<std::uint32_t>();
        w.exStyle = r.Get<std::uint32_t>();
        w.id = static_cast<LONG_PTR>(r.Get<std::int64_t>());
        w.rect.left = static_cast<LONG>(r.Get<std::uint32_t>());
        w.rect.top = static_cast<LONG>(r.Get<std::uint32_t>());
        w.rect.right = static_cast<LONG>(r.Get<std::uint32_t>());
        w.rect.bottom = static_cast<LONG>(r.Get<std::uint32_t>());
        w.className = r.Text(r.Get<std::uint32_t>());
        w.title = r.Text(r.Get<std::uint32_t>());
        if (r.ok)
            windows->push_back(std::move(w));
    }
    return r.ok;
}

// --- Serving requests from other processes ---------------------------------------------------

bool IsLocalWindow(HWND hwnd)
{
    auto lock = Lock();
    return FindLocked(hwnd) != nullptr;
}

std::vector<HWND> LocalTopLevel()
{
    auto lock = Lock();
    return UserState().topLevel;
}

// Sends one message that came from another process to one window of this one.
LRESULT DeliverSend(HWND hwnd, const WireRequest& req, const std::string& payload,
    std::string* replyPayload, bool* timedOut)
{
    LPARAM lParam = static_cast<LPARAM>(req.lParam);
    WPARAM wParam = static_cast<WPARAM>(req.wParam);
    COPYDATASTRUCT cds {};
    std::string text;
    std::vector<char> buffer;
    switch (req.message) {
    case WM_COPYDATA: {
        if (payload.size() < sizeof(std::uint64_t))
            return 0;
        std::uint64_t data = 0;
        std::memcpy(&data, payload.data(), sizeof data);
        cds.dwData = static_cast<ULONG_PTR>(data);
        cds.cbData = static_cast<DWORD>(payload.size() - sizeof data);
        text.assign(payload, sizeof data, std::string::npos);
        cds.lpData = cds.cbData ? text.data() : nullptr;
        lParam = reinterpret_cast<LPARAM>(&cds);
        break;
    }
    case WM_SETTEXT:
        text = payload;
        lParam = reinterpret_cast<LPARAM>(text.c_str());
        break;
    case WM_GETTEXT:
        wParam = std::min<std::uint64_t>(req.wParam, kMaxText);
        buffer.assign(wParam + 1, '\0');
        lParam = reinterpret_cast<LPARAM>(buffer.data());
        break;
    default:
        break;
    }
    LRESULT result = 0;
    if (req.timeout == INFINITE) {
        result = SendMessage(hwnd, req.message, wParam, lParam);
    } else {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeout(
                hwnd, req.message, wParam, lParam, SMTO_NORMAL, req.timeout, &answer))
            *timedOut = GetLastError() == ERROR_TIMEOUT;
        result = static_cast<LRESULT>(answer);
    }
    if (req.message == WM_GETTEXT && wParam > 0)
        replyPayload->assign(buffer.data(), strnlen(buffer.data(), wParam));
    return result;
}

// Whether a message from another process may reach a window of this one. Its parameters
// arrive as bare numbers, so a system message whose lParam is one of this process's pointers
// (WM_NOTIFY, WM_DRAWITEM, WM_WINDOWPOSCHANGED, ...) or a procedure to call (WM_TIMER) would
// make the receiver read or run whatever the sender chose: only the messages whose
// parameters are plain values pass, with the three text messages, whose data travels with
// them. Application and registered messages (WM_USER and above) are the application's.
bool SafeAcrossProcesses(UINT msg, LPARAM lParam)
{
    if (msg >= WM_USER)
        return true;
    if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST))
        return true;
    switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_PAINT:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_HOTKEY:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_SYSCOLORCHANGE:
    case WM_CANCELMODE:
    case WM_GETTEXTLENGTH:
    case WM_COPYDATA:
    case WM_SETTEXT:
    case WM_GETTEXT:
        return true;
    case WM_SETTINGCHANGE:
        return lParam == 0; // its optional section name is not carried
    default:
        return false;
    }
}

void ServeConnection(int fd)
{
    WireRequest req {};
    std::string payload;
    if (!ReadAllSocket(fd, &req, sizeof req) || req.magic != kMagic
        || !ReadPayload(fd, req.payloadSize, &payload)) {
        close(fd);
        return;
    }
    WireReply reply { kMagic, 0, 0, 0, 0 };
    std::string replyPayload;
    HWND hwnd = DwordToHandle<HWND>(req.hwnd);
    bool broadcast = hwnd == HWND_BROADCAST;
    if (req.op != kList && !SafeAcrossProcesses(req.message, static_cast<LPARAM>(req.lParam))) {
        WriteAllSocket(fd, &reply, sizeof reply); // refused: ok stays 0
        close(fd);
        return;
    }
    switch (req.op) {
    case kList:
        replyPayload = EncodeWindows(LocalWindowsSnapshot(false));
        reply.ok = 1;
        break;
    case kSend: {
        bool timedOut = false;
        if (broadcast) {
            for (HWND h : LocalTopLevel())
                DeliverSend(h, req, payload, &replyPayload, &timedOut);
            replyPayload.clear();
            reply.ok = 1;
        } else if (IsLocalWindow(hwnd)) {
            reply.result = DeliverSend(hwnd, req, payload, &replyPayload, &timedOut);
            reply.ok = 1;
        }
        reply.timedOut = timedOut ? 1 : 0;
        break;
    }
    case kPost:
    case kNotify: {
        // The answer goes first: the receiving thread may handle the message and end its
        // process before this thread could write anything after it.
        std::vector<HWND> targets = broadcast ? LocalTopLevel() : std::vector<HWND> {};
        if (!broadcast && IsLocalWindow(hwnd))
            targets.push_back(hwnd);
        reply.ok = broadcast || !targets.empty() ? 1 : 0;
        WriteAllSocket(fd, &reply, sizeof reply);
        close(fd);
        for (HWND h : targets) {
            if (req.op == kPost)
                PostMessage(h, req.message, static_cast<WPARAM>(req.wParam),
                    static_cast<LPARAM>(req.lParam));
            else
                SendNotifyMessage(h, req.message, static_cast<WPARAM>(req.wParam),
                    static_cast<LPARAM>(req.lParam));
        }
        return;
    }
    default:
        break;
    }
    reply.payloadSize = static_cast<std::uint32_t>(replyPayload.size());
    if (WriteAllSocket(fd, &reply, sizeof reply))
        WriteAllSocket(fd, replyPayload.data(), replyPayload.size());
    close(fd);
}

void Listen(int listenFd)
{
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // the socket was shut down
        }
        // Only processes of the same user may reach our windows, whatever the mode of the
        // folder the socket lives in.
        ucred peer {};
        socklen_t peerSize = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0
            || peer.uid != geteuid()) {
            close(fd);
            continue;
        }
        // One thread per request: a send may wait for its window's thread a long time.
        std::thread(ServeConnection, fd).detach();
    }
}

// --- Asking other processes ------------------------------------------------------------------

int Connect(const std::string& runtime, DWORD slot, bool queryTimeout)
{
    std::string path = SlotPath(runtime, slot, ".sock");
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    if (queryTimeout) {
        timeval tv { kQueryTimeoutSeconds, 0 };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    return fd;
}

// One request and its reply; false when the process cannot be reached or answers nonsense.
bool Exchange(const std::string& runtime, DWORD slot, const WireRequest& req,
    const std::string& payload, WireReply* reply, std::string* replyPayload)
{
    int fd = Connect(runtime, slot, req.op != kSend);
    if (fd < 0)
        return false;
    bool ok = WriteAllSocket(fd, &req, sizeof req)
        && WriteAllSocket(fd, payload.data(), payload.size())
        && ReadAllSocket(fd, reply, sizeof *reply) && reply->magic == kMagic
        && ReadPayload(fd, reply->payloadSize, replyPayload);
    close(fd);
    return ok;
}

std::string CurrentRuntime()
{
    std::lock_guard<std::mutex> lock(EndpointMutex());
    RefreshEndpointLocked();
    return Me().folder;
}

// The slots of the other processes that have windows.
std::vector<DWORD> OtherSlots(const std::string& runtime)
{
    std::vector<DWORD> slots;
    if (runtime.empty())
        return slots;
    DWORD mine = ProcessSlot();
    DIR* dir = opendir(WindowsFolder(runtime).c_str());
    if (!dir)
        return slots;
    while (dirent* e = readdir(dir)) {
        unsigned slot = 0;
        char tail[8] = {};
        if (sscanf(e->d_name, "slot-%u.%7s", &slot, tail) == 2 && std::strcmp(tail, "sock") == 0
            && slot >= 1 && slot <= kMaxSlot && slot != mine)
            slots.push_back(slot);
    }
    closedir(dir);
    std::sort(slots.begin(), slots.end());
    return slots;
}

bool ListSlot(const std::string& runtime, DWORD slot, std::vector<RemoteWindow>* out)
{
    WireRequest req { kMagic, kList, 0, 0, 0, 0, 0, 0 };
    WireReply reply {};
    std::string payload;
    if (!Exchange(runtime, slot, req, {}, &reply, &payload) || !reply.ok)
        return false;
    return DecodeWindows(payload, out);
}

// The data a message carries to another process, from the caller's memory.
bool MarshalOut(UINT msg, LPARAM lParam, std::string* payload)
{
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxPayload - 8)
            return false;
        std::uint64_t data = cds->dwData;
        payload->assign(reinterpret_cast<const char*>(&data), sizeof data);
        payload->append(static_cast<const char*>(cds->lpData), cds->cbData);
    } else if (msg == WM_SETTEXT) {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (text)
            payload->assign(text, strnlen(text, kMaxText));
    }
    return true;
}

} // namespace

void LockEndpointForFork()
{
    EndpointMutex().lock();
}

void UnlockEndpointAfterFork()
{
    EndpointMutex().unlock();
}

DWORD ProcessSlot()
{
    std::lock_guard<std::mutex> lock(EndpointMutex());
    RefreshEndpointLocked();
    return Me().slot;
}

void EnsureReachable()
{
    std::lock_guard<std::mutex> lock(EndpointMutex());
    RefreshEndpointLocked();
    Endpoint& me = Me();
    if (me.listenFd >= 0 || me.lockFd < 0)
        return;
    std::string path = SlotPath(me.folder, me.slot, ".sock");
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return; // a runtime folder this deep cannot hold a socket: windows stay private
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str()); // a socket left by an earlier holder of the slot, which has ended
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return;
    }
    me.listenFd = fd;
    std::thread(Listen, fd).detach();
}

bool IsRemoteHandle(HWND hwnd)
{
    DWORD value = HandleToDword(hwnd);
    DWORD slot = value >> 16;
    if (reinterpret_cast<UINT_PTR>(hwnd) > 0xFFFFFFFFu || slot == 0 || slot > kMaxSlot)
        return false;
    return slot != ProcessSlot();
}

std::vector<RemoteWindow> LocalWindowsSnapshot(bool topLevelOnly)
{
    std::vector<RemoteWindow> out;
    auto lock = Lock();
    for (const auto& [value, w] : UserState().windows) {
        if (w->messageOnly || (topLevelOnly && w->parent))
            continue;
        auto root = RootLocked(w);
        if (root->messageOnly)
            continue;
        RemoteWindow r;
        r.hwnd = w->hwnd;
        r.parent = w->parent;
        r.owner = w->owner;
        r.threadId = w->threadId;
        r.processId = static_cast<DWORD>(getpid());
        r.style = w->style;
        if (!IsVisibleLocked(*w))
            r.style &= ~WS_VISIBLE;
        r.exStyle = w->exStyle;
        r.id = w->id;
        POINT offset = OffsetInRootLocked(*w);
        LONG x = root->rect.left + offset.x;
        LONG y = root->rect.top + offset.y;
        r.rect
            = RECT { x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top) };
        r.className = w->cls->name;
        r.title = w->text;
        out.push_back(std::move(r));
    }
    // Top-level windows in Z order first, the rest after.
    std::vector<RemoteWindow> ordered;
    for (HWND h : UserState().topLevel) {
        for (auto& r : out) {
            if (r.hwnd == h)
                ordered.push_back(r);
        }
    }
    for (auto& r : out) {
        if (r.parent
            || std::find(UserState().topLevel.begin(), UserState().topLevel.end(), r.hwnd)
                == UserState().topLevel.end())
            ordered.push_back(r);
    }
    return ordered;
}

std::vector<RemoteWindow> ListRemoteWindows()
{
    std::vector<RemoteWindow> all;
    std::string runtime = CurrentRuntime();
    for (DWORD slot : OtherSlots(runtime))
        ListSlot(runtime, slot, &all);
    return all;
}

bool QueryRemoteWindow(HWND hwnd, RemoteWindow* info)
{
    if (!IsRemoteHandle(hwnd))
        return false;
    std::string runtime = CurrentRuntime();
    std::vector<RemoteWindow> windows;
    if (runtime.empty() || !ListSlot(runtime, HandleToDword(hwnd) >> 16, &windows))
        return false;
    for (auto& w : windows) {
        if (w.hwnd == hwnd) {
            *info = std::move(w);
            return true;
        }
    }
    return false;
}

namespace {

// Sends to one other process and waits, serving this thread's sent messages meanwhile.
bool SendToSlot(const std::string& runtime, DWORD slot, HWND hwnd, UINT msg, WPARAM wParam,
    LPARAM lParam, DWORD timeout, LRESULT* result, bool* timedOut)
{
    std::string payload;
    if (!MarshalOut(msg, lParam, &payload)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    WireRequest req { kMagic, kSend, HandleToDword(hwnd), msg, static_cast<std::uint64_t>(wParam),
        static_cast<std::int64_t>(lParam), timeout, static_cast<std::uint32_t>(payload.size()) };
    if (msg == WM_GETTEXT)
        req.wParam = std::min<std::uint64_t>(wParam, kMaxText);

    // Written by the helper thread with the sender's queue lock held, as a send's answer is.
    struct Outcome {
        bool finished = false;
        bool reached = false;
        WireReply reply {};
        std::string payload;
    };
    auto outcome = std::make_shared<Outcome>();
    auto self = CurrentQueue();
    std::thread([runtime, slot, req, payload = std::move(payload), outcome, self] {
        WireReply reply {};
        std::string replyPayload;
        bool reached = Exchange(runtime, slot, req, payload, &reply, &replyPayload);
        std::lock_guard<std::mutex> lock(self->mutex);
        outcome->reached = reached;
        outcome->reply = reply;
        outcome->payload = std::move(replyPayload);
        outcome->finished = true;
        self->cv.notify_all();
    }).detach();

    std::unique_lock<std::mutex> selfLock(self->mutex);
    Clock::time_point deadline = timeout == INFINITE
        ? Clock::time_point::max()
        : Clock::now() + std::chrono::milliseconds(timeout) + std::chrono::seconds(1);
    if (!WaitServing(
            selfLock, *self, [&] { return outcome->finished; }, deadline)) {
        if (timedOut)
            *timedOut = true;
        *result = 0;
        return true;
    }
    if (!outcome->reached || !outcome->reply.ok)
        return false;
    if (outcome->reply.timedOut && timedOut)
        *timedOut = true;
    *result = static_cast<LRESULT>(outcome->reply.result);
    if (msg == WM_GETTEXT && wParam > 0 && lParam) {
        char* out = reinterpret_cast<char*>(lParam);
        size_t n = std::min(outcome->payload.size(), static_cast<size_t>(wParam) - 1);
        outcome->payload.copy(out, n);
        out[n] = '\0';
        *result = static_cast<LRESULT>(n);
    }
    return true;
}

} // namespace

bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result,
    bool* timedOut)
{
    std::string runtime = CurrentRuntime();
    if (runtime.empty())
        return false;
    if (hwnd == HWND_BROADCAST) {
        for (DWORD slot : OtherSlots(runtime)) {
            LRESULT ignored = 0;
            SendToSlot(runtime, slot, hwnd, msg, wParam, lParam, timeout, &ignored, nullptr);
        }
        *result = 0;
        return true;
    }
    return SendToSlot(
        runtime, HandleToDword(hwnd) >> 16, hwnd, msg, wParam, lParam, timeout, result, timedOut);
}

bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify)
{
    std::string runtime = CurrentRuntime();
    if (runtime.empty())
        return false;
    WireRequest req { kMagic, notify ? kNotify : kPost, HandleToDword(hwnd), msg,
        static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam), 0, 0 };
    if (hwnd == HWND_BROADCAST) {
        if (msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT)
            return false;
        for (DWORD slot : OtherSlots(runtime)) {
            WireReply reply {};
            std::string ignored;
            Exchange(runtime, slot, req, {}, &reply, &ignored);
        }
        return true;
    }
    WireReply reply {};
    std::string ignored;
    return Exchange(runtime, HandleToDword(hwnd) >> 16, req, {}, &reply, &ignored) && reply.ok;
}

} // namespace glimmora::user
