// tests/platform/display/x11_test.cpp
//
// The X11 display under a private Xvfb server: a window of the window layer appears on the
// X screen with its painted pixels and title, and what xdotool (or a plain X client) does to
// it arrives as the window layer's messages; files dragged between it and other programs.
// Every wait is bounded.
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/display/x11/x11_clipboard.h"
#include "platform/display/x11/x11_keys.h"
#include "platform/ole/drag_drop.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/screen_picture.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"
#include "tests/support/child_process.h"
#include "tests/support/pump_until.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;
// What starting a server may take, waiting for its turn among the test programs included: on a
// busy machine each start takes seconds (the server compiles its keymap), and the programs of
// a test run start theirs one after another. Only a net against a hang.
constexpr auto kStartLimit = glimmora::test::kWaitLimit;
constexpr std::uint32_t kPaint = 0x00C83264u; // what the test window paints (RGB)
constexpr int kLeft = 100;
constexpr int kTop = 80;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
const char* const kTitle = "Glimmora X11 \xC3\xA9preuve"; // UTF-8, not only ASCII

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Waits up to `limit` for a child; kills it when the time is up. Its exit code, or -1.
int WaitBounded(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    pid_t r = 0;
    if (!glimmora::test::WaitUntil(
            [&] { return (r = waitpid(pid, &status, WNOHANG)) != 0; }, limit)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program to its end (bounded); its exit code, or -1. stdinPath / stdoutPath: files
// for its standard input and output (empty: the test's own).
int RunProgram(const std::vector<std::string>& argv, const std::string& stdinPath = {},
    const std::string& stdoutPath = {})
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdinPath.empty())
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    if (!stdoutPath.empty())
        posix_spawn_file_actions_addopen(
            &actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    return WaitBounded(pid, kWait);
}

std::string ReadFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A private X server. The program's own (Get) serves its tests: the display is chosen once
// per process.
class Xvfb {
public:
    static Xvfb& Get()
    {
        static Xvfb server;
        return server;
    }

    // extra: more arguments for the server.
    explicit Xvfb(std::vector<std::string> extra = {})
        : m_extra(std::move(extra))
    {
        Start();
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Running() const { return m_pid > 0; }
    bool Missing() const { return m_missing; }
    const std::string& Why() const { return m_why; }
    const std::string& Name() const { return m_name; }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        if (WaitBounded(m_pid, 5s) < 0)
            kill(m_pid, SIGKILL);
        m_pid = -1;
    }

    // Ends the server at once, as a crash would; what it cannot clean up is removed after it.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        WaitBounded(m_pid, 5s);
        m_pid = -1;
        std::string n = m_name.substr(1);
        unlink(("/tmp/.X" + n + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + n).c_str());
    }

private:
    void Start()
    {
        std::string program = FindProgram("Xvfb");
        if (program.empty()) {
            m_why = "Xvfb is not installed (scripts/deps.sh installs it)";
            m_missing = true;
            return;
        }
        // Servers starting together can both take the same free number and one then breaks
        // the other's socket: test programs running side by side start theirs in turn.
        int turn = open("/tmp/glimmora-xvfb-start.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (turn >= 0
            && !glimmora::test::WaitUntil(
                [&] { return flock(turn, LOCK_EX | LOCK_NB) == 0; }, kStartLimit)) {
            m_why = "another test program kept the X server start lock";
            close(turn);
            return;
        }
        StartInTurn(program);
        if (turn >= 0)
            close(turn);
    }

    void StartInTurn(const std::string& program)
    {
        // Each program takes numbers of its own (from its process id), so that a server just
        // stopped by another program never shares a number with ours.
        int base = 200 + static_cast<int>(getpid() % 3000);
        for (int attempt = 0; attempt < 16; ++attempt) {
            int number = base + attempt * 7;
            std::string n = std::to_string(number);
            if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0
                || access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0)
                continue;
            if (TryNumber(program, number))
                return;
            if (!m_why.empty())
                return;
        }
        m_why = "no free X display number";
    }

    // Starts a server on :number; true once it accepts connections. It never resets (it would
    // when its last client leaves, and refuse the next one meanwhile). False with m_why empty
    // when the number was taken meanwhile.
    bool TryNumber(const std::string& program, int number)
    {
        std::string name = ":" + std::to_string(number);
        std::vector<std::string> argv { program, name, "-noreset", "-screen", "0", "1024x768x24",
            "-nolisten", "tcp" };
        argv.insert(argv.end(), m_extra.begin(), m_extra.end());
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(args[0], args.data());
            _exit(127);
        }
        if (m_pid < 0) {
            m_pid = -1;
            m_why = "Xvfb did not start";
            return false;
        }
        bool ended = false, accepting = false;
        glimmora::test::WaitUntil(
            [&] {
                int status = 0;
                ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!ended && OwnsLock(number)) {
                    if (::Display* d = XOpenDisplay(name.c_str())) {
                        XCloseDisplay(d);
                        accepting = true;
                    }
                }
                return ended || accepting;
            },
            kStartLimit);
        if (ended) {
            m_pid = -1; // ended at once: the number is another server's
            return false;
        }
        if (accepting) {
            m_name = name;
            return true;
        }
        m_why = "Xvfb does not accept connections";
        Stop();
        return false;
    }

    // The server's lock file names our server.
    bool OwnsLock(int number) const
    {
        FILE* f = std::fopen(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), "r");
        if (!f)
            return false;
        long pid = 0;
        bool ours = std::fscanf(f, "%ld", &pid) == 1 && pid == static_cast<long>(m_pid);
        std::fclose(f);
        return ours;
    }

    std::vector<std::string> m_extra;
    bool m_missing = false; // no Xvfb program at all
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_why;
};

// Stops the server once the tests are done.
class XvfbEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Xvfb::Get().Stop(); }
};
const auto* const g_xvfbEnvironment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// What the window procedure saw.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::mutex g_seenMutex;
std::vector<Seen> g_seen;

std::vector<Seen> SeenOf(UINT message, HWND hwnd = nullptr)
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    std::vector<Seen> out;
    for (const Seen& s : g_seen) {
        if (s.message == message && (!hwnd || s.hwnd == hwnd))
            out.push_back(s);
    }
    return out;
}

void ForgetSeen()
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen.clear();
}

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> lock(g_seenMutex);
        g_seen.push_back(Seen { hwnd, msg, wParam, lParam });
    }
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush
            = CreateSolidBrush(RGB((kPaint >> 16) & 0xFF, (kPaint >> 8) & 0xFF, kPaint & 0xFF));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Every wait of these tests serves the calling thread's messages meanwhile.
using glimmora::test::PumpUntil;

// Registers a window class of the tests (a class cursor optional); its atom.
ATOM RegisterTestClass(const char* name, WNDPROC proc, HCURSOR cursor = nullptr, UINT style = 0)
{
    WNDCLASSEX wc {};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    return RegisterClassEx(&wc);
}

// The test's own X client: finds the window the display made and looks at the screen.
class Observer {
public:
    explicit Observer(const std::string& name) { m_dpy = XOpenDisplay(name.c_str()); }
    ~Observer()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    ::Display* Dpy() const { return m_dpy; }

    std::string NetWmName(::Window w)
    {
        Atom netWmName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(
                m_dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
                == Success
            && data) {
            out.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return out;
    }

    // The window's _NET_WM_ICON: width, height and pixels of each size, one value each.
    std::vector<unsigned long> NetWmIcon(::Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_ICON", False), 0, 1 << 16,
                False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data) {
            // 32-bit values come as longs, sign-extended where they are wider.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(values[i] & 0xFFFFFFFFul);
            XFree(data);
        }
        return out;
    }

    // The decorations the window asks for in its Motif hints; -1 when it gives none.
    long MotifDecorations(::Window w) { return MotifHint(w, 2, 2); }
    // The functions its frame offers, by its Motif hints; -1 when it gives none.
    long MotifFunctions(::Window w) { return MotifHint(w, 1, 1); }
    // Field index of the window's Motif hints, when their flags say it is given; else -1.
    long MotifHint(::Window w, long flag, int index)
    {
        Atom hints = XInternAtom(m_dpy, "_MOTIF_WM_HINTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long out = -1;
        if (XGetWindowProperty(m_dpy, w, hints, 0, 5, False, AnyPropertyType, &type, &format,
                &count, &after, &data)
                == Success
            && data) {
            if (format == 32 && count >= 3 && (reinterpret_cast<long*>(data)[0] & flag))
                out = reinterpret_cast<long*>(data)[index];
            XFree(data);
        }
        return out;
    }

    // The viewable top-level window with the title, or 0.
    ::Window FindByTitle(const std::string& title)
    {
        ::Window root = DefaultRootWindow(m_dpy);
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        if (XQueryTree(m_dpy, root, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable
                    && NetWmName(children[i]) == title)
                    found = children[i];
            }
            if (children)
                XFree(children);
        }
        return found;
    }

    // Whether the window's _NET_WM_STATE holds the state named.
    bool HasNetState(::Window w, const char* name)
    {
        Atom state = XInternAtom(m_dpy, "_NET_WM_STATE", False);
        Atom wanted = XInternAtom(m_dpy, name, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(
                m_dpy, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data)
                == Success
            && data) {
            for (unsigned long i = 0; i < count; ++i)
                found |= static_cast<Atom>(reinterpret_cast<long*>(data)[i]) == wanted;
            XFree(data);
        }
        return found;
    }

    bool Viewable(::Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(m_dpy, w, &a) && a.map_state == IsViewable;
    }

    bool Geometry(::Window w, int* x, int* y, int* width, int* height)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_dpy, w, &a))
            return false;
        ::Window child = 0;
        XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), 0, 0, x, y, &child);
        *width = a.width;
        *height = a.height;
        return true;
    }

    // The first viewable window straight under the root that no window manager would keep
    // (override-redirect), or 0.
    ::Window FloatingWindow()
    {
        ::Window root = DefaultRootWindow(m_dpy);
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        if (XQueryTree(m_dpy, root, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable
                    && a.override_redirect)
                    found = children[i];
            }
            if (children)
                XFree(children);
        }
        return found;
    }

    // How many viewable override-redirect windows stand straight under the root: the pop-ups
    // of an open menu and its open sub-menus.
    int FloatingWindowCount()
    {
        ::Window root = DefaultRootWindow(m_dpy);
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned n = 0;
        int count = 0;
        if (XQueryTree(m_dpy, root, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable
                    && a.override_redirect)
                    ++count;
            }
            if (children)
                XFree(children);
        }
        return count;
    }

    ::Window FocusedWindow()
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        return focus;
    }

    // The screen's pixel at a point, as 0x00RRGGBB.
    std::uint32_t ScreenPixel(int x, int y)
    {
        XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xFFFFFFFFu;
        unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<std::uint32_t>(p & 0xFFFFFF);
    }

    // The screen's pixels of a rectangle, row by row, as 0x00RRGGBB; empty when unreadable.
    std::vector<std::uint32_t> ScreenPixels(int x, int y, int width, int height)
    {
        XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), x, y,
            static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back(
                    static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
        XDestroyImage(image);
        return pixels;
    }

private:
    ::Display* m_dpy = nullptr;
};

class X11DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Xvfb& server = Xvfb::Get();
        if (server.Missing())
            GTEST_SKIP() << "no X server for the X11 display test: " << server.Why();
        ASSERT_TRUE(server.Running()) << server.Why();
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("GLIMMORA_DISPLAY", "x11", 1);
        // Animated theme cursors show frames that carry no name; still ones are told by it.
        setenv("XCURSOR_ANIM", "0", 1);
        ASSERT_STREQ(glimmora::display::CurrentDisplay().Name(), "x11");
        m_xdotool = FindProgram("xdotool");
    }

    int Xdotool(std::vector<std::string> args)
    {
        if (m_xdotool.empty()) {
            ADD_FAILURE() << "xdotool is not installed (scripts/deps.sh installs it)";
            return -1;
        }
        args.insert(args.begin(), m_xdotool);
        return RunProgram(args);
    }

    std::string m_xdotool;
};

TEST_F(X11DisplayTest, AWindowShowsReceivesInputAndClosesFromTheWindowManagerSide)
{
    auto& display = glimmora::display::CurrentDisplay();
    EXPECT_EQ(display.ScreenWidth(), 1024);
    EXPECT_EQ(display.ScreenHeight(), 768);

    WNDCLASSEX wc {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "GlimmoraX11Test";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Test", kTitle, WS_OVERLAPPEDWINDOW, kLeft, kTop,
        kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HWND child = CreateWindowEx(0, "GlimmoraX11Test", "", WS_CHILD | WS_VISIBLE, 200, 150, 60, 40,
        hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle(kTitle)) != 0; }))
        << "no X window titled as the window";

    // (a) At its place, with its pixels.
    int gx = 0, gy = 0, gw = 0, gh = 0;
    ASSERT_TRUE(x.Geometry(xid, &gx, &gy, &gw, &gh));
    EXPECT_EQ(gx, kLeft);
    EXPECT_EQ(gy, kTop);
    EXPECT_EQ(gw, kWidth);
    EXPECT_EQ(gh, kHeight);
    EXPECT_TRUE(PumpUntil([&] {
        return x.ScreenPixel(kLeft + 1, kTop + 1) == kPaint
            && x.ScreenPixel(kLeft + kWidth - 2, kTop + kHeight - 2) == kPaint;
    })) << std::hex
        << x.ScreenPixel(kLeft + 1, kTop + 1);
    EXPECT_NE(x.ScreenPixel(kLeft + kWidth + 2, kTop + 2), kPaint) << "painted beyond the window";

    // (a') Its icon, for the task bar: each size as width, height and ARGB pixels.
    {
        std::vector<DWORD> pixels(4 * 2, 0x80FF0000u); // half-covering red, 4 x 2
        HBITMAP colour = CreateBitmap(4, 2, 1, 32, pixels.data());
        std::vector<DWORD> none(4 * 2, 0);
        HBITMAP mask = CreateBitmap(4, 2, 1, 32, none.data());
        ICONINFO info { TRUE, 0, 0, mask, colour };
        HICON icon = CreateIconIndirect(&info);
        DeleteObject(colour);
        DeleteObject(mask);
        ASSERT_NE(icon, nullptr);
        SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        std::vector<unsigned long> expected { 4, 2 };
        expected.insert(expected.end(), 8, 0x80FF0000ul);
        EXPECT_TRUE(PumpUntil([&] { return x.NetWmIcon(xid) == expected; }));
        SendMessage(hwnd, WM_SETICON, ICON_BIG, 0);
        EXPECT_TRUE(PumpUntil([&] { return x.NetWmIcon(xid).empty(); }));
        DestroyIcon(icon);
    }

    // (b) Keys, with their characters, ASCII and not.
    std::string id = std::to_string(xid);
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", id }), 0);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
    // The screen's focus leaving takes the window's with it, and coming back brings it back.
    ForgetSeen();
    XSetInputFocus(x.Dpy(), None, RevertToNone, CurrentTime);
    XFlush(x.Dpy());
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(WM_KILLFOCUS, hwnd).empty(); }));
    EXPECT_EQ(GetFocus(), nullptr);
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", id }), 0);
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(WM_SETFOCUS, hwnd).empty(); }));
    EXPECT_EQ(GetFocus(), hwnd);

    // The program bringing a window to the front gives it the screen's focus.
    HWND second = CreateWindowEx(0, "GlimmoraX11Test", "Glimmora X11 second",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    ::Window secondXid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (secondXid = x.FindByTitle("Glimmora X11 second")) != 0; }));
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", std::to_string(secondXid) }), 0);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == second; }));
    SetForegroundWindow(hwnd);
    EXPECT_TRUE(PumpUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x.Dpy(), &focus, &revert);
        return focus == xid;
    }));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
    // The test's window procedure ends the loop with any of its windows; this one goes while
    // the first stays, and a quit left queued would hold back the paints waited for below.
    DestroyWindow(second);
    glimmora::test::TakeQuit();

    ForgetSeen();
    ASSERT_EQ(Xdotool({ "key", "a" }), 0);
    EXPECT_TRUE(PumpUntil([] { return !SeenOf(WM_KEYUP).empty(); }));
    auto downs = SeenOf(WM_KEYDOWN);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs.front().wParam, static_cast<WPARAM>('A'));
    EXPECT_FALSE(downs.front().lParam & (1 << 30)) << "a first press is no repeat";
    ASSERT_EQ(SeenOf(WM_CHAR).size(), 1u);
    EXPECT_EQ(SeenOf(WM_CHAR).front().wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(SeenOf(WM_KEYUP).front().wParam, static_cast<WPARAM>('A'));

    // A character the keyboard map lacks is given a spare key for the whole press. xdotool's
    // own "type" maps one only while it types and puts the map back at once: a display thread
    // that reads the press after that finds the key mapped to nothing (seen on busy cores).
    ForgetSeen();
    {
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(x.Dpy(), &low, &high);
        KeySym* map = XGetKeyboardMapping(x.Dpy(), static_cast<KeyCode>(low), high - low + 1, &per);
        ASSERT_NE(map, nullptr);
        int spare = 0;
        for (int code = high; code >= low && !spare; --code) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(code - low) * per + i] == NoSymbol;
            spare = empty ? code : 0;
        }
        XFree(map);
        ASSERT_NE(spare, 0) << "no spare key on the X server";
        KeySym eacute[2] = { XK_eacute, XK_Eacute };
        XChangeKeyboardMapping(x.Dpy(), spare, 2, eacute, 1);
        XSync(x.Dpy(), False);
        const int typed = Xdotool({ "key", "eacute" });
        const bool arrived = PumpUntil([] { return !SeenOf(WM_CHAR).empty(); });
        KeySym none[2] = { NoSymbol, NoSymbol };
        XChangeKeyboardMapping(x.Dpy(), spare, 2, none, 1);
        XSync(x.Dpy(), False);
        ASSERT_EQ(typed, 0);
        EXPECT_TRUE(arrived);
    }
    ASSERT_FALSE(SeenOf(WM_CHAR).empty());
    EXPECT_EQ(SeenOf(WM_CHAR).front().wParam, static_cast<WPARAM>(0xE9));

    ForgetSeen();
    ASSERT_EQ(Xdotool({ "key", "F5", "Left", "shift+Home" }), 0);
    EXPECT_TRUE(PumpUntil([] { return SeenOf(WM_KEYUP).size() >= 4; }));
    std::vector<WPARAM> keys;
    for (const Seen& s : SeenOf(WM_KEYDOWN))
        keys.push_back(s.wParam);
    ASSERT_EQ(keys, (std::vector<WPARAM> { VK_F5, VK_LEFT, VK_SHIFT, VK_HOME }));
    auto extended = [](const Seen& s) { return (s.lParam & (1 << 24)) != 0; };
    EXPECT_FALSE(extended(SeenOf(WM_KEYDOWN)[0])) << "F5";
    EXPECT_TRUE(extended(SeenOf(WM_KEYDOWN)[1])) << "Left";
    EXPECT_TRUE(SeenOf(WM_CHAR).empty()) << "keys that type nothing make no character";

    // (c) A click at a client point, and a double click.
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", std::to_string(kLeft + 30),
                  std::to_string(kTop + 40), "click", "1" }),
        0);
    EXPECT_TRUE(PumpUntil([] { return !SeenOf(WM_LBUTTONUP).empty(); }));
    ASSERT_EQ(SeenOf(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).front().lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).front().wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(SeenOf(WM_LBUTTONUP).front().lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(SeenOf(WM_LBUTTONUP).front().wParam & MK_LBUTTON, 0u);
    EXPECT_FALSE(SeenOf(WM_MOUSEMOVE).empty());

    ForgetSeen();
    ASSERT_EQ(Xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }), 0);
    EXPECT_TRUE(PumpUntil([] { return SeenOf(WM_LBUTTONUP).size() >= 2; }));
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(SeenOf(WM_LBUTTONDBLCLK).size(), 1u);

    // (d) One wheel step away from the user.
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "click", "4" }), 0);
    EXPECT_TRUE(PumpUntil([] { return !SeenOf(WM_MOUSEWHEEL).empty(); }));
    ASSERT_EQ(SeenOf(WM_MOUSEWHEEL).size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(SeenOf(WM_MOUSEWHEEL).front().wParam), 120);
    EXPECT_EQ(SeenOf(WM_MOUSEWHEEL).front().lParam, MAKELPARAM(kLeft + 30, kTop + 40))
        << "the wheel's point is a screen point";

    // A click over a child goes to the child, at its own client point.
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", std::to_string(kLeft + 210),
                  std::to_string(kTop + 160), "click", "1" }),
        0);
    EXPECT_TRUE(PumpUntil([] { return !SeenOf(WM_LBUTTONUP).empty(); }));
    ASSERT_EQ(SeenOf(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).front().hwnd, child);
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).front().lParam, MAKELPARAM(10, 10));

    // (e) Sized from outside: WM_SIZE with the new size, and the new part painted.
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "windowsize", id, "400", "300" }), 0);
    EXPECT_TRUE(PumpUntil([] {
        for (const Seen& s : SeenOf(WM_SIZE)) {
            if (s.lParam == MAKELPARAM(400, 300))
                return true;
        }
        return false;
    }));
    RECT client {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_TRUE(PumpUntil([&] { return x.ScreenPixel(kLeft + 398, kTop + 298) == kPaint; }));
    ASSERT_TRUE(x.Geometry(xid, &gx, &gy, &gw, &gh));
    EXPECT_EQ(gw, 400) << "the window layer did not fight the new size";

    // Moved from outside: WM_MOVE and the window's new place.
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "windowmove", id, "150", "120" }), 0);
    EXPECT_TRUE(PumpUntil([] { return !SeenOf(WM_MOVE).empty(); }));
    RECT placed {};
    GetWindowRect(hwnd, &placed);
    EXPECT_EQ(placed.left, 150);
    EXPECT_EQ(placed.top, 120);

    // Moved by the program: the X window follows.
    SetWindowPos(hwnd, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(
        PumpUntil([&] { return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 200 && gy == 100; }));
    // Even to a place the user gave it earlier, which the window layer has answered already.
    SetWindowPos(hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(
        PumpUntil([&] { return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 150 && gy == 120; }));
    SetWindowPos(hwnd, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(
        PumpUntil([&] { return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 200 && gy == 100; }));

    // Absurd places are clipped to what the X protocol carries instead of wrapping around.
    SetWindowPos(hwnd, nullptr, 100000, -70000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] {
        return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 32767 && gy == -32768;
    })) << gx
        << "," << gy;
    SetWindowPos(hwnd, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(
        PumpUntil([&] { return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 200 && gy == 100; }));

    // A popup without a caption is left unframed and kept with the window it belongs to. It
    // paints nothing, so it shows its surface's white over the window.
    WNDCLASSEX plain {};
    plain.cbSize = sizeof plain;
    plain.lpfnWndProc = DefWindowProc;
    plain.lpszClassName = "GlimmoraX11Popup";
    ASSERT_NE(RegisterClassEx(&plain), 0);
    HWND popup = CreateWindowEx(0, "GlimmoraX11Popup", "Glimmora X11 popup", WS_POPUP | WS_VISIBLE,
        300, 300, 80, 60, hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    ::Window popupXid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (popupXid = x.FindByTitle("Glimmora X11 popup")) != 0; }));
    ::Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(x.Dpy(), popupXid, &transientFor));
    EXPECT_EQ(transientFor, xid);
    EXPECT_EQ(x.MotifDecorations(popupXid), 0);
    EXPECT_EQ(x.MotifDecorations(xid), -1) << "a framed window says nothing";
    // A dialog's frame offers moving and closing, with no sizing border nor minimise and
    // maximise buttons; a window that can be sized but not maximised says so too.
    struct FrameCase {
        const char* title;
        DWORD style;
        long functions; // Motif: resize 2, move 4, minimise 8, maximise 16, close 32
        long decorations; // border 2, sizing border 4, title 8, menu 16, min 32, max 64
    } frames[] = {
        { "Glimmora X11 dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 4 | 32,
            2 | 8 | 16 },
        { "Glimmora X11 sizable",
            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
            2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32 },
    };
    for (const FrameCase& f : frames) {
        SCOPED_TRACE(f.title);
        HWND framed = CreateWindowEx(0, "GlimmoraX11Popup", f.title, f.style | WS_VISIBLE, 320, 40,
            120, 90, hwnd, nullptr, nullptr, nullptr);
        ASSERT_NE(framed, nullptr);
        ::Window framedXid = 0;
        ASSERT_TRUE(PumpUntil([&] { return (framedXid = x.FindByTitle(f.title)) != 0; }));
        EXPECT_EQ(x.MotifFunctions(framedXid), f.functions);
        EXPECT_EQ(x.MotifDecorations(framedXid), f.decorations);
        // Without a sizing border the size hints hold the window to its size, and follow it
        // when the program sizes it.
        const bool fixed = !(f.style & WS_THICKFRAME);
        for (const SIZE& size : { SIZE { 120, 90 }, SIZE { 160, 110 } }) {
            SetWindowPos(framed, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
            EXPECT_TRUE(PumpUntil([&] {
                int gx = 0, gy = 0, gw = 0, gh = 0;
                return x.Geometry(framedXid, &gx, &gy, &gw, &gh) && gw == size.cx;
            }));
            // The hints were set before the size was asked for.
            XSizeHints hints {};
            long given = 0;
            XGetWMNormalHints(x.Dpy(), framedXid, &hints, &given);
            EXPECT_EQ((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize), fixed);
            // The place asked for is the window's own, as the place reported is: a window
            // manager's frame goes around it rather than at it.
            EXPECT_TRUE(hints.flags & USPosition);
            EXPECT_TRUE(hints.flags & PWinGravity);
            EXPECT_EQ(hints.win_gravity, StaticGravity);
            if (fixed) {
                EXPECT_EQ(hints.min_width, size.cx);
                EXPECT_EQ(hints.max_width, size.cx);
                EXPECT_EQ(hints.min_height, size.cy);
                EXPECT_EQ(hints.max_height, size.cy);
            }
        }
        DestroyWindow(framed);
        EXPECT_TRUE(PumpUntil([&] { return x.FindByTitle(f.title) == 0; }));
    }
    EXPECT_TRUE(PumpUntil([&] { return x.ScreenPixel(310, 310) == 0xFFFFFFu; }));
    DestroyWindow(popup);
    EXPECT_TRUE(PumpUntil([&] { return x.FindByTitle("Glimmora X11 popup") == 0; }));
    // What it covered is exposed and painted again from the window's surface.
    EXPECT_TRUE(PumpUntil([&] { return x.ScreenPixel(310, 310) == kPaint; }));

    // The title follows the window's text.
    const char* retitled = "Glimmora \xE2\x80\x94 renamed";
    SetWindowText(hwnd, retitled);
    EXPECT_TRUE(PumpUntil([&] { return x.NetWmName(xid) == retitled; }));

    // (f) Closed from the window manager's side.
    ForgetSeen();
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(x.Dpy(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x.Dpy(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.Dpy(), xid, False, NoEventMask, &e);
    XFlush(x.Dpy());
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(SeenOf(WM_CLOSE).size(), 1u);
    EXPECT_EQ(SeenOf(WM_DESTROY, hwnd).size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return x.FindByTitle(retitled) == 0; }))
        << "the X window outlived its window";
}

// Whether a WM_SIZE of the kind, with the size (when given), was seen for the window.
bool SawSize(HWND hwnd, WPARAM kind, int width = -1, int height = -1)
{
    for (const Seen& s : SeenOf(WM_SIZE, hwnd)) {
        if (s.wParam == kind && (width < 0 || s.lParam == MAKELPARAM(width, height)))
            return true;
    }
    return false;
}

TEST_F(X11DisplayTest, ShowStatesReachTheXWindowWithoutAWindowManager)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11States", TestProc), 0);
    const char* title = "Glimmora X11 states";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11States", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle(title)) != 0; }));
    int gx = 0, gy = 0, gw = 0, gh = 0;

    // Maximised over the work area (the whole screen where the desktop names none).
    ForgetSeen();
    ShowWindow(hwnd, SW_MAXIMIZE);
    EXPECT_TRUE(SawSize(hwnd, SIZE_MAXIMIZED, 1024, 768));
    EXPECT_TRUE(PumpUntil([&] {
        return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == 0 && gy == 0 && gw == 1024 && gh == 768
            && x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT")
            && x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ");
    })) << gx
        << "," << gy << " " << gw << "x" << gh;

    // Minimised: off the screen, since no window manager keeps an icon for it.
    ForgetSeen();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(SawSize(hwnd, SIZE_MINIMIZED));
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_TRUE(PumpUntil([&] { return !x.Viewable(xid); }));

    // Restored: maximised again, as it was before, then to its own place.
    ForgetSeen();
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_TRUE(SawSize(hwnd, SIZE_MAXIMIZED));
    EXPECT_TRUE(PumpUntil([&] { return x.Viewable(xid); }));
    ForgetSeen();
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(SawSize(hwnd, SIZE_RESTORED, kWidth, kHeight));
    EXPECT_TRUE(PumpUntil([&] {
        return x.Geometry(xid, &gx, &gy, &gw, &gh) && gx == kLeft && gy == kTop && gw == kWidth
            && gh == kHeight && !x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT");
    })) << gx
        << "," << gy << " " << gw << "x" << gh;

    // Full screen as slideshows make it: no caption, over the whole monitor, top-most.
    WINDOWPLACEMENT placement {};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    SetWindowLong(hwnd, GWL_STYLE, (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1024, 768, SWP_FRAMECHANGED);
    EXPECT_TRUE(PumpUntil([&] {
        return x.HasNetState(xid, "_NET_WM_STATE_FULLSCREEN")
            && x.HasNetState(xid, "_NET_WM_STATE_ABOVE");
    }));
    SetWindowLong(hwnd, GWL_STYLE, style);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    SetWindowPlacement(hwnd, &placement);
    EXPECT_TRUE(PumpUntil([&] {
        return !x.HasNetState(xid, "_NET_WM_STATE_FULLSCREEN")
            && !x.HasNetState(xid, "_NET_WM_STATE_ABOVE") && x.Geometry(xid, &gx, &gy, &gw, &gh)
            && gx == kLeft && gw == kWidth;
    }));
    // A top-most popup smaller than the monitor is not a full-screen one.
    SetWindowLong(hwnd, GWL_STYLE, (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1024, 700, SWP_FRAMECHANGED);
    EXPECT_TRUE(PumpUntil([&] { return x.HasNetState(xid, "_NET_WM_STATE_ABOVE"); }));
    EXPECT_FALSE(x.HasNetState(xid, "_NET_WM_STATE_FULLSCREEN"));
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// A stand-in for a window manager that follows the desktop conventions: it maps and places
// windows as asked, keeps the states asked through _NET_WM_STATE messages, iconifies as asked
// (hidden and unmapped until mapped again), and changes states itself when the test says so.
class FakeWindowManager {
public:
    explicit FakeWindowManager(::Display* dpy)
        : m_dpy(dpy)
    {
        ::Window root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
        ::Window check = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
        Atom supporting = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(dpy, root, supporting, XA_WINDOW, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&check), 1);
        XChangeProperty(dpy, check, supporting, XA_WINDOW, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&check), 1);
        XSync(dpy, False);
    }

    // Handles what has come; call while waiting.
    void Serve()
    {
        Atom state = XInternAtom(m_dpy, "_NET_WM_STATE", False);
        Atom hidden = XInternAtom(m_dpy, "_NET_WM_STATE_HIDDEN", False);
        Atom changeState = XInternAtom(m_dpy, "WM_CHANGE_STATE", False);
        while (XPending(m_dpy) > 0) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == MapRequest) {
                // Mapped again: back from its icon.
                std::vector<Atom> atoms = States(e.xmaprequest.window);
                if (std::erase(atoms, hidden))
                    SetStates(e.xmaprequest.window, atoms);
                XMapWindow(m_dpy, e.xmaprequest.window);
                ++mapped;
            } else if (e.type == ClientMessage && e.xclient.message_type == changeState
                && e.xclient.data.l[0] == IconicState) {
                std::vector<Atom> atoms = States(e.xclient.window);
                atoms.push_back(hidden);
                SetStates(e.xclient.window, atoms);
                XUnmapWindow(m_dpy, e.xclient.window);
                ++iconified;
            } else if (e.type == ConfigureRequest) {
                XWindowChanges c {};
                c.x = e.xconfigurerequest.x;
                c.y = e.xconfigurerequest.y;
                c.width = e.xconfigurerequest.width;
                c.height = e.xconfigurerequest.height;
                XConfigureWindow(m_dpy, e.xconfigurerequest.window,
                    static_cast<unsigned>(e.xconfigurerequest.value_mask)
                        & (CWX | CWY | CWWidth | CWHeight),
                    &c);
            } else if (e.type == ClientMessage && e.xclient.message_type == state) {
                std::vector<Atom> atoms = States(e.xclient.window);
                for (int i = 1; i <= 2; ++i) {
                    auto a = static_cast<Atom>(e.xclient.data.l[i]);
                    if (!a)
                        continue;
                    asked.push_back(a);
                    if (e.xclient.data.l[0] == 0)
                        removed.push_back(a);
                    std::erase(atoms, a);
                    if (e.xclient.data.l[0] == 1)
                        atoms.push_back(a);
                }
                SetStates(e.xclient.window, atoms);
            }
        }
        XFlush(m_dpy);
    }

    std::vector<Atom> States(::Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> out;
        if (XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_STATE", False), 0, 64, False,
                XA_ATOM, &type, &format, &count, &after, &data)
                == Success
            && data) {
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(static_cast<Atom>(reinterpret_cast<long*>(data)[i]));
            XFree(data);
        }
        return out;
    }

    // Sets the window's states as the manager does when the user asks it.
    void SetStates(::Window w, const std::vector<Atom>& atoms)
    {
        std::vector<long> items(atoms.begin(), atoms.end());
        XChangeProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(items.data()),
            static_cast<int>(items.size()));
        XFlush(m_dpy);
    }

    std::vector<Atom> asked; // the states windows asked to add or remove
    std::vector<Atom> removed; // those asked to be removed
    int mapped = 0; // map requests carried out
    int iconified = 0; // iconify requests carried out

private:
    ::Display* m_dpy;
};

// Two monitors side by side (the left primary) with a desktop that keeps 30 pixels at the top
// and at the bottom, a window manager, and a window that it minimises, restores and
// maximises. Exit codes tell which step failed.
int MonitorsAndManager()
{
    Xvfb server;
    if (!server.Running())
        return 2;
    Observer x(server.Name());
    if (!x.Dpy())
        return 3;
    ::Display* dpy = x.Dpy();
    ::Window root = DefaultRootWindow(dpy);
    XRRScreenResources* resources = XRRGetScreenResources(dpy, root);
    if (!resources || resources->noutput < 1)
        return 4;
    XRRMonitorInfo* left = XRRAllocateMonitor(dpy, 1);
    left->name = XInternAtom(dpy, "LEFT", False);
    left->primary = True;
    left->width = 512;
    left->height = 768;
    left->outputs[0] = resources->outputs[0];
    XRRSetMonitor(dpy, root, left);
    XRRMonitorInfo* right = XRRAllocateMonitor(dpy, 0);
    right->name = XInternAtom(dpy, "RIGHT", False);
    right->x = 512;
    right->width = 512;
    right->height = 768;
    XRRSetMonitor(dpy, root, right);
    XFree(left);
    XFree(right);
    XRRFreeScreenResources(resources);
    Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
    long area[4] = { 0, 30, 1024, 708 };
    XChangeProperty(dpy, root, workArea, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(area), 4);
    FakeWindowManager manager(dpy);

    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    if (std::strcmp(glimmora::display::CurrentDisplay().Name(), "x11") != 0)
        return 5;
    RECT work {};
    if (GetSystemMetrics(SM_CMONITORS) != 2 || GetSystemMetrics(SM_CXVIRTUALSCREEN) != 1024
        || GetSystemMetrics(SM_CXSCREEN) != 512)
        return 6;
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || work.left != 0 || work.top != 30
        || work.right != 512 || work.bottom != 738)
        return 7;

    RegisterTestClass("GlimmoraX11Managed", TestProc);
    const char* title = "Glimmora X11 managed";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Managed", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        600, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 8;
    ::Window xid = 0;
    auto until = [&](const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
        return PumpUntil(
            [&] {
                manager.Serve();
                return done();
            },
            limit);
    };
    if (!until([&] { return (xid = x.FindByTitle(title)) != 0; }))
        return 9;

    // Maximised on the monitor it is on, within that monitor's part of the work area; the
    // manager is asked for the state.
    ShowWindow(hwnd, SW_MAXIMIZE);
    RECT r {};
    GetWindowRect(hwnd, &r);
    if (r.left != 512 || r.top != 30 || r.right != 1024 || r.bottom != 738)
        return 10;
    Atom maxVert = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom maxHorz = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
    if (!until([&] {
            return std::find(manager.asked.begin(), manager.asked.end(), maxVert)
                != manager.asked.end()
                && x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ");
        }))
        return 11;

    // Minimised by the program and back at once: it stays maximised all along, and it is on
    // the screen again although the manager carries out the iconify only after the map that
    // brought it back reached the server (and did nothing there).
    const int iconifiedBefore = manager.iconified, mappedBefore = manager.mapped;
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_RESTORE);
    if (!until([&] {
            return manager.iconified > iconifiedBefore && manager.mapped > mappedBefore
                && x.Viewable(xid) && !x.HasNetState(xid, "_NET_WM_STATE_HIDDEN");
        }))
        return 19;
    until([] { return false; }, 300ms);
    if (!IsZoomed(hwnd)
        || std::find(manager.removed.begin(), manager.removed.end(), maxVert)
            != manager.removed.end())
        return 17;

    // The manager minimises it, brings it back, and restores it.
    ForgetSeen();
    manager.SetStates(xid, { maxVert, maxHorz, hidden });
    if (!until([&] { return IsIconic(hwnd) && SawSize(hwnd, SIZE_MINIMIZED); }))
        return 12;
    ForgetSeen();
    manager.SetStates(xid, { maxVert, maxHorz });
    if (!until([&] { return !IsIconic(hwnd) && IsZoomed(hwnd) && SawSize(hwnd, SIZE_MAXIMIZED); }))
        return 13;
    ForgetSeen();
    manager.SetStates(xid, {});
    if (!until([&] { return !IsZoomed(hwnd) && SawSize(hwnd, SIZE_RESTORED); }))
        return 14;
    // What the program asked for itself is not taken for the manager's doing.
    ForgetSeen();
    const auto removals
        = [&] { return std::count(manager.removed.begin(), manager.removed.end(), maxVert); };
    const auto removedBefore = removals();
    ShowWindow(hwnd, SW_MAXIMIZE);
    ShowWindow(hwnd, SW_RESTORE);
    // Once the manager has carried out both (the restore's removal is asked last), the window
    // is restored on both sides.
    if (!until([&] {
            return removals() > removedBefore
                && !x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT");
        }))
        return 15;
    // The manager's last notice may reach the program after the state it left is seen here:
    // the program is restored once that notice is in, and stays so.
    const auto restored = [&] {
        return !IsZoomed(hwnd) && !IsIconic(hwnd)
            && !x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT");
    };
    if (!until(restored))
        return 18;
    until([] { return false; }, 300ms);
    if (!restored())
        return 20;

    // Maximised by the program while a state the manager wrote before it took up the request
    // (as when it takes a window in) is still on its way: that older state is no change of
    // the manager's own, so the window is not restored in between, whatever then configures
    // it would otherwise become its normal place.
    ForgetSeen();
    ShowWindow(hwnd, SW_MAXIMIZE);
    manager.SetStates(xid, {});
    if (!until([&] { return x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT"); }))
        return 21;
    until([] { return false; }, 300ms);
    if (!IsZoomed(hwnd) || SawSize(hwnd, SIZE_RESTORED))
        return 22;
    ShowWindow(hwnd, SW_RESTORE);

    // The desktop changes its work area.
    area[1] = 50;
    area[3] = 668;
    XChangeProperty(dpy, root, workArea, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(area), 4);
    XFlush(dpy);
    if (!until([&] {
            return SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && work.top == 50
                && work.bottom == 718;
        }))
        return 16;
    DestroyWindow(hwnd);
    return 0;
}

GLIMMORA_CHILD_ROLE(
    x11_monitors_and_manager, [](const std::string&) { return MonitorsAndManager(); });

// The desktop's colour manager puts the screen's ICC profile on the root window; the display
// hands its bytes to the imaging kit, which converts pictures to it. Without one: nothing.
TEST_F(X11DisplayTest, TheScreensColorProfileIsTheRootWindowsIccProfile)
{
    auto& display = glimmora::display::CurrentDisplay();
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    const Atom property = XInternAtom(x.Dpy(), "_ICC_PROFILE", False);
    XDeleteProperty(x.Dpy(), DefaultRootWindow(x.Dpy()), property);
    XSync(x.Dpy(), False);
    EXPECT_TRUE(display.ScreenColorProfile().empty());

    // Bytes of every value, longer than one request's reply chunk would be for a short read.
    std::vector<std::uint8_t> profile(70000);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<std::uint8_t>(i * 131 + 7);
    XChangeProperty(x.Dpy(), DefaultRootWindow(x.Dpy()), property, XA_CARDINAL, 8, PropModeReplace,
        profile.data(), static_cast<int>(profile.size()));
    XSync(x.Dpy(), False);
    EXPECT_EQ(display.ScreenColorProfile(), profile);

    XDeleteProperty(x.Dpy(), DefaultRootWindow(x.Dpy()), property);
    XSync(x.Dpy(), False);
    EXPECT_TRUE(display.ScreenColorProfile().empty());
}

TEST_F(X11DisplayTest, MonitorsWorkAreasAndTheWindowManagersStates)
{
    int pid = glimmora::test::StartChildRole("x11_monitors_and_manager", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(glimmora::test::WaitForChild(pid), 0);
}

// A window shown maximised from the start under openbox, with its normal place given before
// it was first shown (as a window that opens again where it was closed): restored with the
// manager's own button (the state change a pager or the button asks for), it goes back to that
// place and size, since the X window was mapped there. 77: openbox is not installed.
int FirstShownMaximisedUnderOpenbox()
{
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty())
        return 77;
    Xvfb server;
    if (!server.Running())
        return 2;
    Observer x(server.Name());
    if (!x.Dpy())
        return 3;
    ::Display* dpy = x.Dpy();
    ::Window root = DefaultRootWindow(dpy);
    setenv("DISPLAY", server.Name().c_str(), 1);
    const pid_t manager = fork();
    if (manager == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(openbox.c_str(), openbox.c_str(), "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (manager < 0)
        return 4;
    struct EndManager {
        pid_t pid;
        ~EndManager()
        {
            kill(pid, SIGTERM);
            WaitBounded(pid, kWait);
        }
    } endManager { manager };
    Atom supporting = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
    auto hasProperty = [&](Atom property) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(dpy, root, property, 0, 4, False, AnyPropertyType,
                               &type, &format, &count, &after, &data)
                == Success
            && data && count > 0;
        if (data)
            XFree(data);
        return found;
    };
    if (!glimmora::test::WaitUntil(
            [&] { return hasProperty(supporting) && hasProperty(workArea); }, kWait))
        return 5;

    setenv("GLIMMORA_DISPLAY", "x11", 1);
    if (std::strcmp(glimmora::display::CurrentDisplay().Name(), "x11") != 0)
        return 6;
    RegisterTestClass("GlimmoraX11Placed", TestProc);
    const char* title = "Glimmora X11 placed";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Placed", title, WS_OVERLAPPEDWINDOW, 40, 40, 300, 200,
        nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 7;
    const RECT normal { 200, 150, 600, 450 };
    WINDOWPLACEMENT wp {};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.rcNormalPosition = normal;
    SetWindowPlacement(hwnd, &wp);
    if (!IsZoomed(hwnd))
        return 8;

    // The manager's frame holds the window: it is a grandchild of the root.
    auto findClient = [&]() -> ::Window {
        ::Window rootBack = 0, parent = 0, *frames = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        if (!XQueryTree(dpy, root, &rootBack, &parent, &frames, &n))
            return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            ::Window* inside = nullptr;
            unsigned m = 0;
            if (!XQueryTree(dpy, frames[i], &rootBack, &parent, &inside, &m))
                continue;
            for (unsigned j = 0; j < m && !found; ++j)
                if (x.NetWmName(inside[j]) == title && x.Viewable(inside[j]))
                    found = inside[j];
            if (inside)
                XFree(inside);
        }
        if (frames)
            XFree(frames);
        return found;
    };
    ::Window xid = 0;
    if (!PumpUntil(
            [&] {
                return (xid = findClient()) != 0
                    && x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ");
            },
            kWait))
        return 9;

    // The restore button of the manager's frame: the state taken off as the person asks.
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0; // _NET_WM_STATE_REMOVE
    e.xclient.data.l[1]
        = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2]
        = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2; // asked by the person (a pager, the frame's button)
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
    RECT r {};
    int gx = 0, gy = 0, gw = 0, gh = 0;
    const bool restored = PumpUntil(
        [&] {
            GetWindowRect(hwnd, &r);
            return !IsZoomed(hwnd) && EqualRect(&r, &normal) && x.Geometry(xid, &gx, &gy, &gw, &gh)
                && gx == normal.left && gy == normal.top && gw == normal.right - normal.left
                && gh == normal.bottom - normal.top;
        },
        kWait);
    if (!restored) {
        std::fprintf(stderr, "restored to %d,%d,%d,%d (X: %d,%d %dx%d)%s\n",
            static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
            static_cast<int>(r.bottom), gx, gy, gw, gh, IsZoomed(hwnd) ? ", still maximised" : "");
        return 10;
    }
    DestroyWindow(hwnd);
    return 0;
}

GLIMMORA_CHILD_ROLE(x11_first_shown_maximised,
    [](const std::string&) { return FirstShownMaximisedUnderOpenbox(); });

TEST_F(X11DisplayTest, AWindowFirstShownMaximisedIsRestoredToItsNormalPlaceByTheWindowManager)
{
    int pid = glimmora::test::StartChildRole("x11_first_shown_maximised", "");
    ASSERT_GT(pid, 0);
    const int code = glimmora::test::WaitForChild(pid);
    if (code == 77)
        GTEST_SKIP() << "openbox is not installed (scripts/deps.sh installs it)";
    EXPECT_EQ(code, 0);
}

// The display's reports reach a window's thread as the window layer's private message
// (platform/win32/user/display_input.cpp), a state report with this kind in its low byte.
constexpr UINT kDisplayReport = 0x03F2;
constexpr WPARAM kStateReport = 8;

// The manager maximises the window and restores it again before the program's thread has
// taken up the first of the two reports. Taking them up in order, the program announces the
// state of each: the first one is older than what the manager holds now, and asked of it
// again it would maximise the window behind the program's back. Exit codes tell which step
// failed.
int StaleStateReports()
{
    Xvfb server;
    if (!server.Running())
        return 2;
    Observer x(server.Name());
    if (!x.Dpy())
        return 3;
    ::Display* dpy = x.Dpy();
    FakeWindowManager manager(dpy);
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    if (std::strcmp(glimmora::display::CurrentDisplay().Name(), "x11") != 0)
        return 4;
    RegisterTestClass("GlimmoraX11Reports", TestProc);
    const char* title = "Glimmora X11 reports";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Reports", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 5;
    // State reports are held back while hold is set, as a thread busy elsewhere leaves them.
    bool hold = false;
    std::vector<MSG> held;
    const auto deliver = [&](MSG& m) {
        if (hold && m.message == kDisplayReport && (m.wParam & 0xFF) == kStateReport)
            held.push_back(m);
        else
            glimmora::test::TranslateAndDispatch(m);
    };
    const auto until = [&](const std::function<bool()>& done) {
        return PumpUntil(
            [&] {
                manager.Serve();
                return done();
            },
            glimmora::test::kWaitLimit, deliver);
    };
    ::Window xid = 0;
    if (!until([&] { return (xid = x.FindByTitle(title)) != 0 && x.Viewable(xid); }))
        return 6;
    const size_t askedBefore = manager.asked.size();
    Atom maxVert = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom maxHorz = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    hold = true;
    manager.SetStates(xid, { maxVert, maxHorz });
    if (!until([&] { return held.size() == 1; }))
        return 7;
    manager.SetStates(xid, {});
    if (!until([&] { return held.size() == 2; }))
        return 8;
    hold = false;
    for (MSG& m : held)
        DispatchMessage(&m);
    // The display carries out what it is told in order: once the new title is on the server,
    // whatever the program asked of the manager before it has reached the manager.
    SetWindowText(hwnd, "Glimmora X11 reports taken up");
    if (!until([&] { return x.FindByTitle("Glimmora X11 reports taken up") == xid; }))
        return 9;
    XSync(dpy, False);
    manager.Serve();
    if (manager.asked.size() != askedBefore)
        return 10; // the program asked the manager for a state it had left
    if (IsZoomed(hwnd) || IsIconic(hwnd) || x.HasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT"))
        return 11;
    DestroyWindow(hwnd);
    return 0;
}

GLIMMORA_CHILD_ROLE(
    x11_stale_state_reports, [](const std::string&) { return StaleStateReports(); });

TEST_F(X11DisplayTest, StateReportsTakenUpLateAskTheWindowManagerForNothing)
{
    int pid = glimmora::test::StartChildRole("x11_stale_state_reports", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(glimmora::test::WaitForChild(pid), 0);
}

// The user layer announces its window's place with every change of the window, so it
// repeats the place it took last from the display (taking up a state the manager set, say)
// also after the manager has moved the window on and the report of that is still on its way:
// a repeat of an answer, not a request. Asked of the manager, it would put the window back
// where it was (under openbox: a window restored from maximised went back to the maximised
// place with its normal size). Driven here as the user layer drives the display, with the
// reports it would take. Exit codes tell which step failed.
int PlaceAnsweredAgainAfterTheManagerMovedOn()
{
    Xvfb server;
    if (!server.Running())
        return 2;
    Observer x(server.Name());
    if (!x.Dpy())
        return 3;
    ::Display* dpy = x.Dpy();
    FakeWindowManager manager(dpy);
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    glimmora::display::Display& display = glimmora::display::CurrentDisplay();
    if (std::strcmp(display.Name(), "x11") != 0)
        return 4;
    std::mutex lock;
    std::vector<RECT> reports;
    glimmora::display::InputSink sink;
    sink.configured = [&](std::uint32_t, int left, int top, int width, int height) {
        std::lock_guard<std::mutex> hold(lock);
        reports.push_back(RECT { left, top, left + width, top + height });
    };
    display.SetInputSink(std::move(sink));
    const auto reported = [&](const RECT& r) {
        std::lock_guard<std::mutex> hold(lock);
        return std::any_of(
            reports.begin(), reports.end(), [&](const RECT& each) { return EqualRect(&each, &r); });
    };
    const auto until = [&](const std::function<bool()>& done) {
        return glimmora::test::WaitUntil(
            [&] {
                manager.Serve();
                return done();
            },
            kWait);
    };
    // The window as the user layer shows it: its place, and its one surface resized in place
    // to its size (maybe before the display thread has carried out the last announcement).
    constexpr std::uint32_t kId = 0x4242;
    const auto surface = std::make_shared<glimmora::display::Surface>(1, 1);
    const auto show = [&](const RECT& r) {
        {
            auto hold = surface->Lock();
            surface->Resize(r.right - r.left, r.bottom - r.top);
        }
        display.WindowShown(kId, surface, r.left, r.top, true);
    };
    const auto moveTo = [&](const RECT& r) {
        XMoveResizeWindow(dpy, x.FindByTitle("Glimmora X11 answers"), r.left, r.top,
            static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
        XFlush(dpy);
    };
    const RECT normal { 100, 90, 400, 290 };
    const RECT maximised { 0, 20, 640, 460 };
    display.WindowTitle(kId, "Glimmora X11 answers");
    show(normal);
    ::Window xid = 0;
    if (!until(
            [&] { return (xid = x.FindByTitle("Glimmora X11 answers")) != 0 && x.Viewable(xid); }))
        return 5;
    // The manager maximises it; the user layer takes that up.
    moveTo(maximised);
    if (!until([&] { return reported(maximised); }))
        return 6;
    show(maximised);
    // The manager restores it; before the user layer has taken that up, it announces the
    // place it holds again, and then takes up the normal place.
    moveTo(normal);
    if (!until([&] { return reported(normal); }))
        return 7;
    show(maximised);
    show(normal);
    // The display carries out what it is told in order: once the new title is on the server,
    // whatever the program asked of the manager before it has reached the manager.
    display.WindowTitle(kId, "Glimmora X11 answers taken up");
    if (!until([&] { return x.FindByTitle("Glimmora X11 answers taken up") == xid; }))
        return 8;
    XSync(dpy, False);
    manager.Serve();
    XSync(dpy, False);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (!x.Geometry(xid, &gx, &gy, &gw, &gh) || gx != normal.left || gy != normal.top
        || gw != normal.right - normal.left || gh != normal.bottom - normal.top) {
        std::fprintf(stderr, "the X window stands at %d,%d %dx%d\n", gx, gy, gw, gh);
        return 9; // the repeat was taken for a request
    }
    display.WindowGone(kId);
    return 0;
}

GLIMMORA_CHILD_ROLE(x11_place_answered_again,
    [](const std::string&) { return PlaceAnsweredAgainAfterTheManagerMovedOn(); });

TEST_F(X11DisplayTest, APlaceAnnouncedAgainAfterTheManagerMovedOnAsksForNothing)
{
    int pid = glimmora::test::StartChildRole("x11_place_answered_again", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(glimmora::test::WaitForChild(pid), 0);
}

// A packed 24-bit bottom-up DIB of width x height whose pixel (x, y) is colour(x, y).
std::vector<std::uint8_t> MakeDib(
    int width, int height, const std::function<std::uint32_t(int, int)>& colour)
{
    size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(40 + stride * height, 0);
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(height));
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colour(x, y);
            size_t at = 40 + stride * (height - 1 - y) + x * 3;
            dib[at] = c & 0xFF;
            dib[at + 1] = (c >> 8) & 0xFF;
            dib[at + 2] = (c >> 16) & 0xFF;
        }
    }
    return dib;
}

HGLOBAL GlobalOf(const void* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// The clipboard's block of the format as bytes; empty when absent.
std::string ClipboardBytes(UINT format)
{
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE block = GetClipboardData(format)) {
        out.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

TEST_F(X11DisplayTest, TheClipboardIsSharedWithOtherPrograms)
{
    std::string xclip = FindProgram("xclip");
    if (xclip.empty())
        GTEST_SKIP() << "xclip is not installed (scripts/deps.sh installs it)";
    char folder[] = "/tmp/glimmora-clipboard-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string out = dir + "/out";
    auto pasted = [&](const char* target) {
        return RunProgram({ xclip, "-selection", "clipboard", "-o", "-t", target }, {}, out) == 0
            ? ReadFile(out)
            : std::string("(xclip failed)");
    };
    // The display's thread takes up what was copied a moment after CloseClipboard: a paste
    // that comes first finds the clipboard as it was (or no owner at all), as one in another
    // program would. A paste of target is tried again until it holds want.
    auto pastedOnceCopied = [&](const char* target, const std::string& want) {
        std::string got;
        EXPECT_TRUE(PumpUntil([&] {
            return (got = pasted(target)).find(want) != std::string::npos;
        })) << target
            << ": " << got;
        return got;
    };

    // Text copied out, with the platform's line ends made X's.
    const std::u16string copied = u"Glimmora \u00E9t\u00E9\r\nsecond line";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, GlobalOf(copied.c_str(), (copied.size() + 1) * 2));
    CloseClipboard();
    EXPECT_EQ(
        pastedOnceCopied("UTF8_STRING", "Glimmora"), "Glimmora \xC3\xA9t\xC3\xA9\nsecond line");
    EXPECT_EQ(pasted("STRING"), "Glimmora \xE9t\xE9\nsecond line") << "Latin-1 for old clients";

    // A picture copied out arrives as a PNG file with its pixels.
    auto colour = [](int x, int y) -> std::uint32_t {
        return x == 0 ? 0xFF0000u : y == 0 ? 0x00FF00u : 0x0000FFu;
    };
    auto dib = MakeDib(3, 2, colour);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, GlobalOf(dib.data(), dib.size()));
    CloseClipboard();
    std::string targets = pastedOnceCopied("TARGETS", "image/png");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << "no text was put there";
    ASSERT_EQ(RunProgram({ xclip, "-selection", "clipboard", "-o", "-t", "image/png" }, {},
                  dir + "/picture.png"),
        0);
    auto picture = glimmora::display::LoadPng(dir + "/picture.png");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width(), 3);
    ASSERT_EQ(picture->Height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(picture->Pixel(x, y), colour(x, y)) << x << "," << y;
    }

    // A photograph-sized picture goes in parts; every pixel arrives.
    auto noise = [](int x, int y) -> std::uint32_t {
        auto h
            = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        h ^= h >> 15;
        return h & 0xFFFFFFu;
    };
    auto large = MakeDib(500, 400, noise);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, GlobalOf(large.data(), large.size()));
    CloseClipboard();
    ASSERT_EQ(RunProgram({ xclip, "-selection", "clipboard", "-o", "-t", "image/png" }, {},
                  dir + "/large.png"),
        0);
    auto big = glimmora::display::LoadPng(dir + "/large.png");
    ASSERT_NE(big, nullptr);
    EXPECT_GT(ReadFile(dir + "/large.png").size(), 256u * 1024) << "not large enough for parts";
    ASSERT_EQ(big->Width(), 500);
    ASSERT_EQ(big->Height(), 400);
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x)
            wrong += big->Pixel(x, y) != (noise(x, y) & 0xFFFFFFu);
    }
    EXPECT_EQ(wrong, 0);

    // Text set by xclip arrives as both text formats, with the platform's line ends.
    WriteFile(dir + "/text", "from xclip \xC3\xA9\nnext");
    ASSERT_EQ(RunProgram({ xclip, "-selection", "clipboard", "-i" }, dir + "/text"), 0);
    EXPECT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "our picture went with the clipboard";
    std::string unicode = ClipboardBytes(CF_UNICODETEXT);
    std::u16string wide(reinterpret_cast<const char16_t*>(unicode.data()), unicode.size() / 2);
    EXPECT_EQ(wide, std::u16string(u"from xclip \u00E9\r\nnext") + u'\0');
    EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("from xclip \xC3\xA9\r\nnext") + '\0');

    // A file list set by xclip arrives as a dropped-file list.
    WriteFile(dir + "/list",
        "# copied\r\nfile:///tmp/holiday%20photos/beach.jpg\r\nfile://localhost/tmp/"
        "\xC3\xA9t\xC3\xA9.png\r\nhttp://example.invalid/x.jpg\r\n");
    ASSERT_EQ(RunProgram(
                  { xclip, "-selection", "clipboard", "-i", "-t", "text/uri-list" }, dir + "/list"),
        0);
    EXPECT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_HDROP) != FALSE; }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    std::vector<std::string> names;
    for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
        char name[512] = {};
        DragQueryFile(drop, i, name, sizeof name);
        names.push_back(name);
    }
    CloseClipboard();
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "/tmp/holiday photos/beach.jpg", "/tmp/\xC3\xA9t\xC3\xA9.png" }));

    // And a PNG set by xclip arrives as a CF_DIB.
    ASSERT_EQ(RunProgram({ xclip, "-selection", "clipboard", "-i", "-t", "image/png" },
                  dir + "/picture.png"),
        0);
    EXPECT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
    std::string back = ClipboardBytes(CF_DIB);
    EXPECT_EQ(back.size(), dib.size());
    EXPECT_TRUE(back.size() == dib.size()
        && std::memcmp(back.data() + 40, dib.data() + 40, dib.size() - 40) == 0);

    // An owner that never answers costs a bounded wait and leaves the clipboard empty.
    {
        Observer silent(Xvfb::Get().Name());
        ASSERT_NE(silent.Dpy(), nullptr);
        ::Window owner = XCreateSimpleWindow(
            silent.Dpy(), DefaultRootWindow(silent.Dpy()), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(
            silent.Dpy(), XInternAtom(silent.Dpy(), "CLIPBOARD", False), owner, CurrentTime);
        XSync(silent.Dpy(), False);
        auto asked = Clock::now();
        EXPECT_TRUE(PumpUntil([] { return CountClipboardFormats() == 0; }));
        EXPECT_LT(Clock::now() - asked, kWait);
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    }

    // Our own again: copying takes the clipboard back.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, GlobalOf("mine", 5));
    CloseClipboard();
    EXPECT_EQ(pastedOnceCopied("UTF8_STRING", "mine"), "mine");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(X11ClipboardFormsTest, PicturesTravelAsPngAndBack)
{
    using glimmora::display::DibFromPng;
    using glimmora::display::PngFromDib;
    auto colour = [](int x, int y) -> std::uint32_t {
        return static_cast<std::uint32_t>(x * 40) << 16 | static_cast<std::uint32_t>(y * 50) << 8
            | 0x7F;
    };
    // Widths whose rows need padding and not.
    for (int width : { 1, 3, 4, 5 }) {
        auto dib = MakeDib(width, 3, colour);
        auto png = PngFromDib(dib);
        ASSERT_FALSE(png.empty()) << width;
        auto back = DibFromPng(png.data(), png.size());
        ASSERT_EQ(back.size(), dib.size()) << width;
        // The same header up to the compression, and the same rows.
        EXPECT_TRUE(std::equal(dib.begin(), dib.begin() + 20, back.begin())) << width;
        EXPECT_TRUE(std::equal(dib.begin() + 40, dib.end(), back.begin() + 40)) << width;
    }

    // A top-down 8-bit DIB with a palette reads as its colours.
    std::vector<std::uint8_t> indexed(40 + 256 * 4 + 4, 0);
    indexed[0] = 40;
    indexed[4] = 2;
    std::int32_t topDown = -1;
    std::memcpy(&indexed[8], &topDown, 4);
    indexed[12] = 1;
    indexed[14] = 8;
    indexed[40 + 7 * 4 + 2] = 0xAB; // colour 7: red AB
    indexed[40 + 256 * 4] = 7;
    indexed[40 + 256 * 4 + 1] = 0;
    auto back = DibFromPng(PngFromDib(indexed).data(), PngFromDib(indexed).size());
    ASSERT_EQ(back.size(), 40u + 8);
    EXPECT_EQ(back[40 + 2], 0xAB);
    EXPECT_EQ(back[40 + 3 + 2], 0x00);

    // Damaged or unknown ones give nothing.
    auto good = MakeDib(4, 4, colour);
    auto cut = good;
    cut.resize(cut.size() - 1);
    auto huge = good;
    huge[7] = 0x7F; // width far beyond any screen
    auto compressed = good;
    compressed[16] = 1; // run-length coded
    for (const auto& bad : { cut, huge, compressed, std::vector<std::uint8_t>(12, 0) })
        EXPECT_TRUE(PngFromDib(bad).empty());
    const std::uint8_t junk[] = "\x89PNG\r\n\x1a\n not really";
    EXPECT_TRUE(DibFromPng(junk, sizeof junk).empty());
    EXPECT_TRUE(DibFromPng(nullptr, 0).empty());
}

TEST(X11ClipboardFormsTest, FileListsTravelAsFileUris)
{
    using glimmora::display::PathsFromUriList;
    using glimmora::display::UriListFromPaths;
    std::vector<std::string> paths { "/tmp/a b/c#d%e.jpg", "/home/\xC3\xA9t\xC3\xA9/x.png" };
    EXPECT_EQ(PathsFromUriList(UriListFromPaths(paths)), paths);
    EXPECT_EQ(UriListFromPaths({ "relative/path" }), "") << "only absolute paths are files";
    struct Case {
        const char* list;
        std::vector<std::string> paths;
    };
    for (const Case& c : {
             Case { "file:///a/b\n", { "/a/b" } },
             Case { "file://localhost/a%2Fb", { "/a/b" } },
             Case { "file:/a", { "/a" } },
             Case { "# comment\r\nfile:///x\r\n", { "/x" } },
             Case { "file://elsewhere/x\nhttp://h/y\nfile:///z", { "/z" } },
             Case { "file:///cut%2", {} },
             Case { "file:///nul%00x", {} },
             Case { "file://", {} },
         })
        EXPECT_EQ(PathsFromUriList(c.list), c.paths) << c.list;
}

// The name of the cursor the X server shows now ("" when it has none).
std::string CursorName(::Display* dpy)
{
    std::string name;
    if (XFixesCursorImage* image = XFixesGetCursorImage(dpy)) {
        name = image->name ? image->name : "";
        XFree(image);
    }
    return name;
}

std::atomic<bool> g_busy { false }; // the cursor test's window shows the busy cursor

LRESULT CALLBACK CursorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETCURSOR && g_busy && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(X11DisplayTest, TheCursorIsTheOneOfTheWindowUnderTheMouse)
{
    ASSERT_NE(
        RegisterTestClass("GlimmoraX11Cursor", CursorProc, LoadCursor(nullptr, IDC_IBEAM)), 0);
    ASSERT_NE(
        RegisterTestClass("GlimmoraX11CursorChild", CursorProc, LoadCursor(nullptr, IDC_HAND)), 0);
    const char* title = "Glimmora X11 cursor";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Cursor", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HWND child = CreateWindowEx(0, "GlimmoraX11CursorChild", "", WS_CHILD | WS_VISIBLE, 200, 150,
        60, 40, hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle(title)) != 0; }));
    auto moveTo = [&](int cx, int cy) {
        return Xdotool(
            { "mousemove", "--sync", std::to_string(kLeft + cx), std::to_string(kTop + cy) });
    };
    auto shows = [&](std::initializer_list<const char*> names) {
        return PumpUntil([&] {
            std::string now = CursorName(x.Dpy());
            for (const char* n : names) {
                if (now == n)
                    return true;
            }
            return false;
        });
    };

    // The class cursor of the window, then of the child under the mouse.
    ASSERT_EQ(moveTo(20, 20), 0);
    ASSERT_EQ(moveTo(30, 25), 0);
    EXPECT_TRUE(shows({ "xterm", "text" })) << CursorName(x.Dpy());
    ASSERT_EQ(moveTo(210, 160), 0);
    EXPECT_TRUE(shows({ "hand2", "pointer", "hand1" })) << CursorName(x.Dpy());
    // The parent choosing for its children (a view that is busy).
    g_busy = true;
    ASSERT_EQ(moveTo(215, 165), 0);
    EXPECT_TRUE(shows({ "watch", "wait" })) << CursorName(x.Dpy());
    // Hidden and shown again.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_TRUE(shows({ "none" })) << CursorName(x.Dpy());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(shows({ "watch", "wait" })) << CursorName(x.Dpy());
    g_busy = false;
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// A loop that looks only for a key or a press (an effect that any key or click cuts short)
// sees the one made on the X screen before anything was dispatched, at its window.
TEST_F(X11DisplayTest, ALoopLookingOnlyForInputSeesTheKeysAndPressesAsTheyCome)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11InputPeek", DefWindowProc), 0);
    const char* title = "Glimmora X11 input peek";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11InputPeek", title, WS_POPUP | WS_VISIBLE, kLeft, kTop,
        kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle(title)) != 0; }));
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", std::to_string(xid) }), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
    // Whatever the focus brought is done with; from here nothing is dispatched.
    PumpUntil([] { return false; }, 200ms);

    MSG msg {};
    ASSERT_EQ(Xdotool({ "key", "Escape" }), 0);
    EXPECT_TRUE(glimmora::test::WaitUntil(
        [&] { return PeekMessage(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE; },
        kWait));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));

    ASSERT_EQ(
        Xdotool({ "mousemove", "--sync", std::to_string(kLeft + 40), std::to_string(kTop + 30) }),
        0);
    ASSERT_EQ(Xdotool({ "click", "1" }), 0);
    msg = MSG {};
    EXPECT_TRUE(glimmora::test::WaitUntil(
        [&] {
            return PeekMessage(&msg, hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE;
        },
        kWait));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.lParam, MAKELPARAM(40, 30));
    // What the loop left comes in the order it came: the key's release before the press.
    std::vector<UINT> order;
    EXPECT_TRUE(glimmora::test::WaitUntil(
        [&] {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == hwnd
                    && (msg.message == WM_KEYUP || msg.message == WM_LBUTTONDOWN
                        || msg.message == WM_LBUTTONUP))
                    order.push_back(msg.message);
                DispatchMessage(&msg);
            }
            return order.size() >= 3;
        },
        kWait));
    EXPECT_EQ(order, (std::vector<UINT> { WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP }));
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// The cursor the X server shows now: its name, size, hot spot and pixels (0xAARRGGBB,
// premultiplied, as the server keeps them).
struct ServerCursor {
    std::string name;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::uint32_t> argb;
};

ServerCursor CursorNow(::Display* dpy)
{
    ServerCursor c;
    if (XFixesCursorImage* image = XFixesGetCursorImage(dpy)) {
        c.name = image->name ? image->name : "";
        c.width = image->width;
        c.height = image->height;
        c.hotX = image->xhot;
        c.hotY = image->yhot;
        for (int i = 0; i < c.width * c.height; ++i)
            c.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
        XFree(image);
    }
    return c;
}

std::atomic<HCURSOR> g_ownCursor { nullptr }; // what the own-cursor test's window shows

LRESULT CALLBACK OwnCursorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETCURSOR && g_ownCursor && LOWORD(lParam) == HTCLIENT) {
        SetCursor(g_ownCursor);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The program's own cursors reach the server as ARGB cursors with their hot spots: a small
// one registered here, and the library's, each saved as a picture (GLIMMORA_KEEP_CURSOR_PNG:
// a folder) to be looked at.
TEST_F(X11DisplayTest, TheProgramsOwnCursorsShowWithTheirPictureAndHotSpot)
{
    constexpr UINT kOwnId = 9001;
    std::vector<DWORD> square(8 * 6, 0x00000000);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            square[static_cast<size_t>(y) * 8 + x] = 0xFFFF0000; // opaque red, top left
    square[5 * 8 + 7] = 0x80FFFFFF; // half-clear white, bottom right
    const glimmora::user::CursorResource own { kOwnId, 8, 6, 2, 3, square.data() };
    ASSERT_TRUE(glimmora::user::RegisterCursorResources(nullptr, &own, 1));
    ASSERT_TRUE(RegisterCorvanCursors(nullptr));
    HCURSOR mine = LoadCursor(nullptr, MAKEINTRESOURCE(kOwnId));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(kOwnId)), mine) << "one shared handle";
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(kOwnId), IMAGE_CURSOR, 0, 0, LR_SHARED), mine);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(9002)), nullptr) << "no such resource";
    // A larger copy carries its hot spot along.
    HCURSOR big = static_cast<HCURSOR>(
        LoadImage(nullptr, MAKEINTRESOURCE(kOwnId), IMAGE_CURSOR, 16, 12, 0));
    ICONINFO info {};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(big), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 4u);
    EXPECT_EQ(info.yHotspot, 6u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyCursor(big));
    EXPECT_TRUE(DestroyCursor(mine));
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(kOwnId)), mine) << "a shared one stays";

    ASSERT_NE(RegisterTestClass("GlimmoraX11OwnCursor", OwnCursorProc), 0);
    const char* title = "Glimmora X11 own cursor";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11OwnCursor", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return x.FindByTitle(title) != 0; }));
    int step = 0;
    // Shows cursor over the window and answers what the server shows once it is there.
    auto show = [&](HCURSOR cursor) {
        g_ownCursor = cursor;
        const std::string name = "glimmora-" + std::to_string(reinterpret_cast<ULONG_PTR>(cursor));
        ServerCursor now;
        PumpUntil([&] {
            ++step;
            Xdotool({ "mousemove", "--sync", std::to_string(kLeft + 40 + step % 20),
                std::to_string(kTop + 60) });
            now = CursorNow(x.Dpy());
            return now.name == name;
        });
        EXPECT_EQ(now.name, name);
        return now;
    };

    const ServerCursor shown = show(mine);
    ASSERT_EQ(shown.width, 8);
    ASSERT_EQ(shown.height, 6);
    EXPECT_EQ(shown.hotX, 2);
    EXPECT_EQ(shown.hotY, 3);
    EXPECT_EQ(shown.argb[0], 0xFFFF0000u);
    EXPECT_EQ(shown.argb[5 * 8 + 7] >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>(shown.argb[5 * 8 + 7] & 0xFF), 0x80, 1) << "premultiplied";
    EXPECT_EQ(shown.argb[7], 0u) << "clear";

    // The library's cursors: each its own picture, with the hot spot it was drawn with.
    const UINT kLibrary[] = { kCursorSizeBox, kCursorHand, kCursorZoom, kCursorPipette,
        kCursorSelectRectangle, kCursorSelectEllipse };
    for (UINT id : kLibrary) {
        HCURSOR cursor = LoadCursor(nullptr, MAKEINTRESOURCE(id));
        ASSERT_NE(cursor, nullptr) << id;
        int cx = 0, cy = 0, hotX = 0, hotY = 0;
        std::vector<DWORD> argb;
        ASSERT_TRUE(glimmora::user::GetCursorPicture(cursor, &cx, &cy, &hotX, &hotY, &argb));
        const ServerCursor now = show(cursor);
        ASSERT_EQ(now.width, cx) << id;
        EXPECT_EQ(now.hotX, hotX) << id;
        EXPECT_EQ(now.hotY, hotY) << id;
        int opaque = 0;
        for (std::uint32_t p : now.argb)
            opaque += (p >> 24) == 0xFF;
        EXPECT_GT(opaque, 20) << id;
        if (const char* keep = std::getenv("GLIMMORA_KEEP_CURSOR_PNG")) {
            // Four times as large over a light ground, the hot spot marked in red.
            glimmora::display::Surface picture(now.width * 4, now.height * 4, 0x00E8E8E8);
            for (int y = 0; y < now.height * 4; ++y)
                for (int x4 = 0; x4 < now.width * 4; ++x4) {
                    const std::uint32_t p
                        = now.argb[static_cast<size_t>(y / 4) * now.width + x4 / 4];
                    const std::uint32_t a = p >> 24;
                    auto mix = [&](int shift) {
                        const std::uint32_t ground = (0xE8u * (255 - a) + 127) / 255;
                        return (((p >> shift) & 0xFF) + ground) << shift;
                    };
                    const bool hot = x4 / 4 == now.hotX && y / 4 == now.hotY;
                    picture.SetPixel(x4, y, hot ? 0x00FF0000u : (mix(16) | mix(8) | mix(0)));
                }
            picture.SavePng(std::string(keep) + "/cursor-" + std::to_string(id) + ".png");
        }
    }
    g_ownCursor = nullptr;
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// An XDND message from one window (data.l[0]) to another, with its four values.
void SendXdnd(::Display* dpy, ::Window to, ::Window from, const char* message, long l1, long l2,
    long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = XInternAtom(dpy, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(from);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, to, False, NoEventMask, &e);
    XFlush(dpy);
}

// A drag source written with plain Xlib, as a file manager would be one: it offers a list of
// files (or other types) through XDND version 5 and serves the list at the drop.
class XdndSender {
public:
    XdndSender(::Display* dpy, std::vector<std::string> types, std::string list)
        : m_dpy(dpy)
        , m_types(std::move(types))
        , m_list(std::move(list))
    {
        m_source = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly,
            CopyFromParent, 0, nullptr);
        XSetSelectionOwner(dpy, Intern("XdndSelection"), m_source, CurrentTime);
        XFlush(dpy);
    }

    ::Atom Intern(const char* name) { return XInternAtom(m_dpy, name, False); }

    long AwareVersion(::Window target)
    {
        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long version = -1;
        if (XGetWindowProperty(m_dpy, target, Intern("XdndAware"), 0, 1, False, XA_ATOM, &type,
                &format, &count, &after, &data)
                == Success
            && data) {
            if (count == 1)
                version = reinterpret_cast<long*>(data)[0];
            XFree(data);
        }
        return version;
    }

    void Send(::Window target, const char* message, long l1, long l2, long l3, long l4)
    {
        SendXdnd(m_dpy, target, m_source, message, l1, l2, l3, l4);
    }

    void Enter(::Window target)
    {
        long t[3] = {};
        for (size_t i = 0; i < m_types.size() && i < 3; ++i)
            t[i] = static_cast<long>(Intern(m_types[i].c_str()));
        Send(target, "XdndEnter", 5L << 24, t[0], t[1], t[2]);
    }
    void Position(::Window target, int x, int y)
    {
        Send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
            static_cast<long>(Intern("XdndActionCopy")));
    }
    void Drop(::Window target) { Send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

    // Handles what came to the source: the target's answers and its request for the list.
    void Serve()
    {
        while (XPending(m_dpy) > 0) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == Intern("XdndStatus")) {
                statuses++;
                accepted = (e.xclient.data.l[1] & 1) != 0;
            } else if (e.type == ClientMessage
                && e.xclient.message_type == Intern("XdndFinished")) {
                finished = true;
                finishedAccepted = (e.xclient.data.l[1] & 1) != 0;
            } else if (e.type == SelectionRequest) {
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = e.xselectionrequest.requestor;
                reply.xselection.selection = e.xselectionrequest.selection;
                reply.xselection.target = e.xselectionrequest.target;
                reply.xselection.time = e.xselectionrequest.time;
                if (e.xselectionrequest.target == Intern("text/uri-list")) {
                    XChangeProperty(m_dpy, e.xselectionrequest.requestor,
                        e.xselectionrequest.property, e.xselectionrequest.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(m_list.data()),
                        static_cast<int>(m_list.size()));
                    reply.xselection.property = e.xselectionrequest.property;
                }
                XSendEvent(m_dpy, e.xselectionrequest.requestor, False, NoEventMask, &reply);
            }
        }
        XFlush(m_dpy);
    }

    int statuses = 0;
    bool accepted = false;
    bool finished = false;
    bool finishedAccepted = false;

private:
    ::Display* m_dpy;
    std::vector<std::string> m_types;
    std::string m_list;
    ::Window m_source = 0;
};

// What the drop test's window got.
struct Dropped {
    HWND hwnd = nullptr;
    std::vector<std::string> names;
    POINT point {};
    BOOL inClient = FALSE;
};
std::vector<Dropped> g_dropped;

LRESULT CALLBACK DropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wParam);
        Dropped d;
        d.hwnd = hwnd;
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
            char name[512] = {};
            DragQueryFile(drop, i, name, sizeof name);
            d.names.push_back(name);
        }
        d.inClient = DragQueryPoint(drop, &d.point);
        DragFinish(drop);
        g_dropped.push_back(d);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(X11DisplayTest, FilesDroppedByAnotherProgramArriveAsWmDropFiles)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11Drop", DropProc), 0);
    const char* title = "Glimmora X11 drop";
    const char* other = "Glimmora X11 no drop";
    HWND hwnd = CreateWindowEx(WS_EX_ACCEPTFILES, "GlimmoraX11Drop", title,
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr,
        nullptr);
    ASSERT_NE(hwnd, nullptr);
    HWND child = CreateWindowEx(0, "GlimmoraX11Drop", "", WS_CHILD | WS_VISIBLE, 200, 150, 60, 40,
        hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    HWND refusing = CreateWindowEx(0, "GlimmoraX11Drop", other, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        600, 400, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(refusing, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ::Window otherXid = 0;
    ASSERT_TRUE(PumpUntil([&] {
        return (xid = x.FindByTitle(title)) != 0 && (otherXid = x.FindByTitle(other)) != 0;
    }));
    g_dropped.clear();

    // Dropped over the child, which takes no files: its parent gets them, at its own point.
    const std::string list = "file:///tmp/holiday%20photos/beach.jpg\r\nfile:///tmp/b.png\r\n";
    {
        XdndSender sender(x.Dpy(), { "text/uri-list", "text/plain" }, list);
        EXPECT_EQ(sender.AwareVersion(xid), 5);
        sender.Enter(xid);
        sender.Position(xid, kLeft + 210, kTop + 160);
        ASSERT_TRUE(PumpUntil([&] {
            sender.Serve();
            return sender.statuses > 0;
        }));
        EXPECT_TRUE(sender.accepted);
        sender.Drop(xid);
        ASSERT_TRUE(PumpUntil([&] {
            sender.Serve();
            return sender.finished && !g_dropped.empty();
        }));
        EXPECT_TRUE(sender.finishedAccepted);
        ASSERT_EQ(g_dropped.size(), 1u);
        EXPECT_EQ(g_dropped[0].hwnd, hwnd);
        EXPECT_EQ(g_dropped[0].names,
            (std::vector<std::string> { "/tmp/holiday photos/beach.jpg", "/tmp/b.png" }));
        EXPECT_EQ(g_dropped[0].point.x, 210);
        EXPECT_EQ(g_dropped[0].point.y, 160);
        EXPECT_TRUE(g_dropped[0].inClient);
    }

    // A drag of text alone is refused.
    {
        XdndSender sender(x.Dpy(), { "text/plain" }, "");
        sender.Enter(xid);
        sender.Position(xid, kLeft + 20, kTop + 20);
        ASSERT_TRUE(PumpUntil([&] {
            sender.Serve();
            return sender.statuses > 0;
        }));
        EXPECT_FALSE(sender.accepted);
        sender.Send(xid, "XdndLeave", 0, 0, 0, 0);
    }

    // Files dropped on a window that takes none go nowhere.
    {
        XdndSender sender(x.Dpy(), { "text/uri-list" }, list);
        sender.Enter(otherXid);
        sender.Position(otherXid, 650, 450);
        sender.Drop(otherXid);
        EXPECT_TRUE(PumpUntil([&] {
            sender.Serve();
            return sender.finished;
        }));
        PumpUntil([] { return false; }, 300ms);
        EXPECT_EQ(g_dropped.size(), 1u);
    }
    DestroyWindow(refusing);
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// A window's drop target as the component layer calls it: what it was offered and where.
class CFilesTarget final : public CRefCounted<Implements<IDropTarget, IID_IDropTarget>> {
public:
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override
    {
        entered = pt;
        offered = *effect;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override
    {
        dropped = pt;
        HGLOBAL block = glimmora::GetGlobalDataCopy(data, CF_HDROP);
        auto drop = reinterpret_cast<HDROP>(block);
        for (UINT i = 0; block && i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
            char name[512] = {};
            DragQueryFile(drop, i, name, sizeof name);
            names.push_back(name);
        }
        if (block)
            DragFinish(drop);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    POINTL entered {}, dropped {};
    DWORD offered = 0;
    std::vector<std::string> names;
};

TEST_F(X11DisplayTest, FilesDroppedByAnotherProgramGoToTheDropTargetOfTheWindow)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11DropTarget", DropProc), 0);
    const char* title = "Glimmora X11 drop target";
    // Taking files the older way too: the registered target comes first.
    HWND hwnd = CreateWindowEx(WS_EX_ACCEPTFILES, "GlimmoraX11DropTarget", title,
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr,
        nullptr);
    ASSERT_NE(hwnd, nullptr);
    HWND child = CreateWindowEx(0, "GlimmoraX11DropTarget", "", WS_CHILD | WS_VISIBLE, 200, 150, 60,
        40, hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    auto target = MakeComObject<CFilesTarget>();
    ASSERT_EQ(RegisterDragDrop(hwnd, target.Get()), S_OK);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle(title)) != 0; }));
    g_dropped.clear();

    // Over the child, which has no target: its parent's target takes the files.
    const std::string list = "file:///tmp/holiday%20photos/beach.jpg\r\nfile:///tmp/b.png\r\n";
    XdndSender sender(x.Dpy(), { "text/uri-list" }, list);
    sender.Enter(xid);
    sender.Position(xid, kLeft + 210, kTop + 160);
    sender.Drop(xid);
    ASSERT_TRUE(PumpUntil([&] {
        sender.Serve();
        return sender.finished && !target->names.empty();
    }));
    EXPECT_EQ(target->names,
        (std::vector<std::string> { "/tmp/holiday photos/beach.jpg", "/tmp/b.png" }));
    EXPECT_EQ(target->offered, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    POINT at { target->dropped.x, target->dropped.y };
    ScreenToClient(hwnd, &at);
    EXPECT_EQ(at.x, 210);
    EXPECT_EQ(at.y, 160);
    EXPECT_EQ(target->entered.x, target->dropped.x);
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(g_dropped.empty()) << "no WM_DROPFILES beside the target";
    EXPECT_EQ(RevokeDragDrop(hwnd), S_OK);
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// A drop target written with plain Xlib, as a file manager would be one, on a thread and a
// connection of its own: an XDND-aware window that accepts file lists, asks for the list at
// the drop and says it took it.
class XdndReceiver {
public:
    XdndReceiver(const std::string& display, int x, int y, int w, int h)
    {
        m_dpy = XOpenDisplay(display.c_str());
        if (!m_dpy)
            return;
        XSetWindowAttributes a {};
        a.override_redirect = True;
        m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), x, y, w, h, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        long version = 5;
        XChangeProperty(m_dpy, m_window, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&version), 1);
        XMapRaised(m_dpy, m_window);
        XSync(m_dpy, False);
        m_thread = std::thread([this] { Serve(); });
    }
    ~XdndReceiver()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    std::mutex lock;
    std::vector<std::string> types; // offered at the enter
    std::string action; // asked for at the last position
    std::string list; // what came at the drop
    bool finished = false;

private:
    ::Atom Intern(const char* name) { return XInternAtom(m_dpy, name, False); }

    void Reply(::Window source, const char* message, long l1, long l2, long l3)
    {
        SendXdnd(m_dpy, source, m_window, message, l1, l2, l3, 0);
    }

    void Serve()
    {
        ::Window source = 0;
        while (!m_stop) {
            if (XPending(m_dpy) == 0) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == Intern("XdndEnter")) {
                source = static_cast<::Window>(e.xclient.data.l[0]);
                std::lock_guard<std::mutex> guard(lock);
                for (int i = 2; i <= 4; ++i)
                    if (e.xclient.data.l[i]) {
                        char* name = XGetAtomName(m_dpy, static_cast<::Atom>(e.xclient.data.l[i]));
                        types.push_back(name);
                        XFree(name);
                    }
            } else if (e.type == ClientMessage
                && e.xclient.message_type == Intern("XdndPosition")) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    char* name = XGetAtomName(m_dpy, static_cast<::Atom>(e.xclient.data.l[4]));
                    action = name;
                    XFree(name);
                }
                Reply(source, "XdndStatus", 1, 0, e.xclient.data.l[4]);
            } else if (e.type == ClientMessage && e.xclient.message_type == Intern("XdndDrop")) {
                XConvertSelection(m_dpy, Intern("XdndSelection"), Intern("text/uri-list"),
                    Intern("GLIMMORA_DROPPED"), m_window, static_cast<Time>(e.xclient.data.l[2]));
                XFlush(m_dpy);
            } else if (e.type == SelectionNotify) {
                ::Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                std::string got;
                if (e.xselection.property
                    && XGetWindowProperty(m_dpy, m_window, e.xselection.property, 0, 65536, True,
                           AnyPropertyType, &type, &format, &count, &after, &data)
                        == Success
                    && data) {
                    got.assign(reinterpret_cast<char*>(data), count);
                    XFree(data);
                }
                Reply(source, "XdndFinished", got.empty() ? 0 : 1, 0, 0);
                std::lock_guard<std::mutex> guard(lock);
                list = got;
                finished = true;
            }
        }
    }

    ::Display* m_dpy = nullptr;
    ::Window m_window = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Escape cancels, the button let go drops.
class CButtonSource final : public CRefCounted<Implements<IDropSource, IID_IDropSource>> {
public:
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

TEST_F(X11DisplayTest, FilesDraggedOutArriveAtAnotherProgramAsFiles)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11DragOut", DropProc), 0);
    const char* title = "Glimmora X11 drag out";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11DragOut", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return x.FindByTitle(title) != 0; }));
    constexpr int kPeerX = 700, kPeerY = 420;
    XdndReceiver peer(Xvfb::Get().Name(), kPeerX, kPeerY, 200, 150);

    struct Case {
        const char* what;
        DWORD keys;
        DWORD expected;
        const char* action;
    };
    const Case kCases[] = {
        { "copied", 0, DROPEFFECT_COPY, "XdndActionCopy" },
        { "moved with Shift", MK_SHIFT, DROPEFFECT_MOVE, "XdndActionMove" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> guard(peer.lock);
            peer.types.clear();
            peer.list.clear();
            peer.finished = false;
        }
        ComPtr<IDataObject> data = glimmora::CreateDataObject();
        ASSERT_EQ(glimmora::SetGlobalData(data.Get(), CF_HDROP,
                      glimmora::CreateDropFiles(
                          { "/tmp/holiday photos/beach.jpg", "/tmp/b.png" }, POINT {}, FALSE)),
            S_OK);
        // The pointer leaves the window for the other program's, where the button is let go.
        POINT over { kPeerX + 50, kPeerY + 40 };
        ScreenToClient(hwnd, &over);
        PostMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON | c.keys, MAKELPARAM(over.x, over.y));
        PostMessage(hwnd, WM_LBUTTONUP, c.keys, MAKELPARAM(over.x, over.y));
        auto source = MakeComObject<CButtonSource>();
        DWORD effect = 0;
        EXPECT_EQ(DoDragDrop(data.Get(), source.Get(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect),
            DRAGDROP_S_DROP);
        EXPECT_EQ(effect, c.expected);
        // The peer tells the source it finished before its thread keeps the list: the drag can
        // end first, so the list is waited for.
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard<std::mutex> guard(peer.lock);
            return peer.finished;
        }));
        std::lock_guard<std::mutex> guard(peer.lock);
        EXPECT_TRUE(peer.finished);
        EXPECT_EQ(peer.types, (std::vector<std::string> { "text/uri-list" }));
        EXPECT_EQ(peer.action, c.action);
        EXPECT_EQ(peer.list, "file:///tmp/holiday%20photos/beach.jpg\r\nfile:///tmp/b.png\r\n");
    }
    DestroyWindow(hwnd);
    PumpUntil([&] { return x.FindByTitle(title) == 0; });
}

// Whether a WM_HOTKEY for the calling thread arrives within the time (other messages are
// served meanwhile).
bool HotKeyArrives(int id, std::chrono::milliseconds limit)
{
    bool arrived = false;
    return PumpUntil([&] { return arrived; }, limit,
        [&](MSG& m) {
            if (m.message == WM_HOTKEY && !m.hwnd && static_cast<int>(m.wParam) == id)
                arrived = true;
            else
                glimmora::test::TranslateAndDispatch(m);
        });
}

// A notification-area icon docks in the desktop's tray (here one the test plays: the owner
// of the tray selection), shows its picture there and reports clicks to its window; removed,
// its window goes.
TEST_F(X11DisplayTest, NotificationAreaIconsDockInTheTrayAndTakeClicks)
{
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Display* dpy = x.Dpy();
    const ::Window root = DefaultRootWindow(dpy);
    const ::Window tray = XCreateSimpleWindow(dpy, root, 600, 20, 200, 40, 0, 0, 0x808080);
    XSelectInput(dpy, tray, SubstructureNotifyMask);
    XMapWindow(dpy, tray);
    const Atom selection = XInternAtom(
        dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    XSetSelectionOwner(dpy, selection, tray, CurrentTime);
    XSync(dpy, False);
    ASSERT_EQ(XGetSelectionOwner(dpy, selection), tray);

    ASSERT_NE(RegisterTestClass("GlimmoraX11TrayOwner", TestProc), 0);
    HWND owner = CreateWindowEx(0, "GlimmoraX11TrayOwner", "tray owner", WS_POPUP, 0, 0, 10, 10,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    std::vector<DWORD> red(16 * 16, 0xFFE02020u);
    for (int i = 0; i < 16; ++i)
        red[static_cast<size_t>(i)] = 0; // a transparent top row
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, red.data());
    std::vector<DWORD> none(16 * 16, 0);
    HBITMAP mask = CreateBitmap(16, 16, 1, 32, none.data());
    ICONINFO info { TRUE, 0, 0, mask, colour };
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    constexpr UINT kTrayMessage = WM_USER + 55;
    ForgetSeen();
    ASSERT_TRUE(
        glimmora::user::SetNotifyIcon(owner, 3, true, icon, true, kTrayMessage, true, "tip"));
    DestroyIcon(icon);

    // The dock request comes to the tray with the icon's window, which says it takes XEmbed.
    const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    ::Window docked = 0;
    EXPECT_TRUE(PumpUntil([&] {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == opcode
                && ev.xclient.data.l[1] == 0)
                docked = static_cast<::Window>(ev.xclient.data.l[2]);
        }
        return docked != 0;
    }));
    ASSERT_NE(docked, 0u);
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(dpy, docked, XInternAtom(dpy, "_XEMBED_INFO", False), 0, 2,
                      False, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
        EXPECT_EQ(count, 2u);
        if (data)
            XFree(data);
    }
    // The tray embeds it: the picture shows, the transparent row lets the tray show through.
    XReparentWindow(dpy, docked, tray, 10, 10);
    XMapWindow(dpy, docked);
    XSync(dpy, False);
    EXPECT_TRUE(PumpUntil([&] { return x.ScreenPixel(600 + 10 + 8, 20 + 10 + 8) == 0xE02020u; }))
        << std::hex << x.ScreenPixel(600 + 10 + 8, 20 + 10 + 8);
    EXPECT_EQ(x.ScreenPixel(600 + 10 + 8, 20 + 10), 0x808080u);

    // A click on it reaches the window as the callback message.
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", std::to_string(600 + 10 + 8),
                  std::to_string(20 + 10 + 8), "click", "1" }),
        0);
    EXPECT_TRUE(PumpUntil([&] { return SeenOf(kTrayMessage, owner).size() >= 2; }));
    const auto clicks = SeenOf(kTrayMessage, owner);
    ASSERT_GE(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].wParam, 3u);
    EXPECT_EQ(clicks[0].lParam, static_cast<LPARAM>(WM_LBUTTONDOWN));
    EXPECT_EQ(clicks[1].lParam, static_cast<LPARAM>(WM_LBUTTONUP));

    // Removed: its window goes from the tray.
    ASSERT_TRUE(glimmora::user::RemoveNotifyIcon(owner, 3));
    bool gone = false;
    EXPECT_TRUE(PumpUntil([&] {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == DestroyNotify && ev.xdestroywindow.window == docked)
                gone = true;
        }
        return gone;
    }));
    DestroyWindow(owner);
    XDestroyWindow(dpy, tray);
    XSync(dpy, False);
}

// A pop-up menu on a real X server floats over the windows (no window manager frames, places
// or focuses it), leaves the screen's focus with its owner and waits for the person: the
// mouse moved over an item, then a click, chooses that item.
TEST_F(X11DisplayTest, APopupMenuWaitsUntilAClickChoosesAnItem)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11MenuOwner", TestProc), 0);
    HWND owner = CreateWindowEx(0, "GlimmoraX11MenuOwner", "Glimmora X11 menu owner",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 140, 120, 320, 220, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window ownerXid = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return (ownerXid = x.FindByTitle("Glimmora X11 menu owner")) != 0; }));
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", std::to_string(ownerXid) }), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == owner; }));

    enum : UINT { kOne = 501, kTwo, kThree };
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kOne, "One");
    AppendMenu(menu, MF_STRING, kTwo, "Two");
    AppendMenu(menu, MF_STRING, kThree, "Three");

    // The person, on a thread of their own while the menu loop runs on this one.
    struct Seen {
        bool floated = false;
        bool focusStayed = false;
    } seen;
    std::thread person([&] {
        Observer watcher(Xvfb::Get().Name());
        ::Window popup = 0;
        if (watcher.Dpy())
            glimmora::test::WaitUntil(
                [&] { return (popup = watcher.FloatingWindow()) != 0; }, kWait);
        int px = 0, py = 0, pw = 0, ph = 0;
        if (!popup || !watcher.Geometry(popup, &px, &py, &pw, &ph)) {
            PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 1); // ends the loop: the test fails below
            return;
        }
        seen.floated = true;
        seen.focusStayed = watcher.FocusedWindow() == ownerXid;
        // Three rows of equal height inside a one-pixel border and two pixels of margin.
        const int row = (ph - 2 - 4) / 3;
        const int y = py + 1 + 2 + row + row / 2;
        Xdotool({ "mousemove", "--sync", std::to_string(px + pw / 2), std::to_string(y) });
        Xdotool({ "click", "1" });
    });
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 160, 150, 0, owner, nullptr));
    person.join();
    EXPECT_TRUE(seen.floated) << "no pop-up window came on the screen";
    EXPECT_TRUE(seen.focusStayed) << "the pop-up took the screen's focus from its owner";
    EXPECT_EQ(chosen, static_cast<UINT>(kTwo));
    EXPECT_TRUE(PumpUntil([&] { return x.FloatingWindow() == 0; })) << "the pop-up stayed";
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// A person opens a sub-menu of the menu bar with the mouse and leaves with Esc twice: the
// menus close and the bar stays selected for the keys. The next click on the bar opens that
// menu at once, as on any desktop, rather than only ending the bar's selection.
TEST_F(X11DisplayTest, AfterEscFromASubMenuOneClickOnTheBarOpensItsMenu)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11MenuBarOwner", TestProc), 0);
    MSG quit {};
    while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
    HWND owner = CreateWindowEx(0, "GlimmoraX11MenuBarOwner", "Glimmora X11 menu bar owner",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 140, 120, 360, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, 711, "lake.kda");
    AppendMenu(file, MF_STRING, 701, "Open");
    AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
    AppendMenu(file, MF_STRING, 702, "Close");
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, 721, "Zoom");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "View");
    SetMenu(owner, bar);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window ownerXid = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return (ownerXid = x.FindByTitle("Glimmora X11 menu bar owner")) != 0; }));
    ASSERT_EQ(Xdotool({ "windowfocus", "--sync", std::to_string(ownerXid) }), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == owner; }));
    RECT fileItem {}, viewItem {};
    ASSERT_TRUE(GetMenuItemRect(owner, bar, 0, &fileItem));
    ASSERT_TRUE(GetMenuItemRect(owner, bar, 1, &viewItem));
    ForgetSeen();

    // The person, on a thread of their own while the menu loop runs on this one.
    struct Steps {
        bool fileOpened = false;
        bool subMenuOpened = false;
        bool closedByEsc = false;
        bool viewOpenedByOneClick = false;
    } steps;
    std::atomic<bool> done { false };
    std::thread person([&] {
        Observer watcher(Xvfb::Get().Name());
        auto click = [&](int px, int py) {
            Xdotool({ "mousemove", "--sync", std::to_string(px), std::to_string(py) });
            Xdotool({ "click", "1" });
        };
        auto pops = [&](int n) {
            return glimmora::test::WaitUntil(
                [&] { return watcher.FloatingWindowCount() == n; }, kWait);
        };
        auto centre = [&](const RECT& r) { click((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
        if (watcher.Dpy()) {
            centre(fileItem);
            steps.fileOpened = pops(1);
            int px = 0, py = 0, pw = 0, ph = 0;
            if (steps.fileOpened
                && watcher.Geometry(watcher.FloatingWindow(), &px, &py, &pw, &ph)) {
                // Three rows of equal height inside a one-pixel border and two pixels of margin.
                const int row = (ph - 2 - 4) / 3;
                click(px + pw / 2, py + 1 + 2 + row + row / 2); // "Recent"
                steps.subMenuOpened = pops(2);
            }
            Xdotool({ "key", "Escape" });
            pops(1);
            Xdotool({ "key", "Escape" });
            steps.closedByEsc = pops(0);
            centre(viewItem);
            steps.viewOpenedByOneClick = pops(1);
            // Esc back to the bar, Esc off it: the loop ends however far it got.
            Xdotool({ "key", "Escape" });
            pops(0);
            Xdotool({ "key", "Escape" });
        }
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); }, 6 * kWait);
    if (!ended)
        PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 1);
    person.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(steps.fileOpened) << "a click on File showed no menu";
    EXPECT_TRUE(steps.subMenuOpened) << "a click on Recent showed no sub-menu";
    EXPECT_TRUE(steps.closedByEsc) << "Esc twice left a pop-up on the screen";
    EXPECT_TRUE(steps.viewOpenedByOneClick) << "the first click on View after Esc was lost";
    EXPECT_TRUE(SeenOf(WM_COMMAND, owner).empty()) << "nothing was chosen";
    EXPECT_TRUE(PumpUntil([&] { return x.FloatingWindowCount() == 0; }));
    DestroyWindow(owner);
}

// The menu of a notification icon belongs to a window no one sees, so no window of the
// program has the screen's focus: a press on the desktop beside the menu ends it, and so does
// Escape, though neither happens over a window of the program.
TEST_F(X11DisplayTest, AMenuOfAHiddenWindowEndsOnAPressElsewhereOrEscape)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11TrayMenuOwner", DefWindowProc), 0);
    // An earlier test's window may have ended this thread's loop: its quit would end the menu's.
    MSG quit {};
    while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
    HWND owner = CreateWindowEx(0, "GlimmoraX11TrayMenuOwner", "tray menu owner", WS_POPUP, 0, 0,
        10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 601, "Next");
    AppendMenu(menu, MF_STRING, 602, "Close");

    struct Way {
        const char* name;
        std::vector<std::vector<std::string>> person; // xdotool commands once the menu shows
    };
    const Way ways[] = {
        { "a press on the desktop",
            { { "mousemove", "--sync", "1000", "740" }, { "click", "1" } } },
        { "Escape", { { "key", "Escape" } } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        bool floated = false, endedByThePerson = false;
        std::thread person([&] {
            Observer watcher(Xvfb::Get().Name());
            if (!watcher.Dpy())
                return;
            floated
                = glimmora::test::WaitUntil([&] { return watcher.FloatingWindow() != 0; }, kWait);
            if (floated) {
                for (const auto& command : way.person)
                    Xdotool(command);
                endedByThePerson = glimmora::test::WaitUntil(
                    [&] { return watcher.FloatingWindow() == 0; }, kWait);
            }
            if (!endedByThePerson)
                PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 1); // ends the loop: the test fails below
        });
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, 900, 600, 0, owner, nullptr));
        person.join();
        EXPECT_TRUE(floated) << "no pop-up window came on the screen";
        EXPECT_TRUE(endedByThePerson) << "the menu stayed";
        EXPECT_EQ(chosen, 0u);
    }
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// A window shown while its owner is disabled (a modal dialog or message box) goes to the
// window manager as transient for the owner and modal, which keeps it above the owner and
// hands it the focus when the owner is clicked.
// Another program's windows as the window manager lists them: the test plays the window
// manager's part (the client list, a frame's extents) for a plain X client, and the window
// layer reaches that client through EnumWindows, its title, place, icon, MoveWindow and
// SetForegroundWindow; a window of the product's own class is left to the window layer.
TEST_F(X11DisplayTest, OtherProgramsWindowsAreReachedThroughTheWindowLayer)
{
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const ::Window root = DefaultRootWindow(x);
    auto atom = [&](const char* name) { return XInternAtom(x, name, False); };
    auto makeClient = [&](const char* cls) {
        ::Window w = XCreateSimpleWindow(x, root, 60, 70, 200, 100, 0, 0, 0xFFFFFF);
        XClassHint hint {};
        hint.res_name = const_cast<char*>(cls);
        hint.res_class = const_cast<char*>(cls);
        XSetClassHint(x, w, &hint);
        XMapWindow(x, w);
        return w;
    };
    const ::Window editor = makeClient("Editor");
    const ::Window ours = makeClient("Glimmora");
    const char* title = "Editor \xC3\xA9t\xC3\xA9"; // UTF-8
    XChangeProperty(x, editor, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    XStoreName(x, ours, "Ours");
    // Its frame: 2 pixels at the sides and the bottom, a caption of 20.
    long frame[4] = { 2, 2, 20, 2 };
    XChangeProperty(x, editor, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(frame), 4);
    // Two icon sizes: 32 pixels of blue, then 16 of green; the window layer takes the 16.
    std::vector<long> icon { 32, 32 };
    icon.insert(icon.end(), 32 * 32, 0xFF0000FFL);
    icon.push_back(16);
    icon.push_back(16);
    icon.insert(icon.end(), 16 * 16, 0xFF00C000L);
    XChangeProperty(x, editor, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    // No window manager runs here: the test lists the clients, and says none checks in.
    XDeleteProperty(x, root, atom("_NET_SUPPORTING_WM_CHECK"));
    ::Window clients[2] = { ours, editor };
    XChangeProperty(x, root, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(clients), 2);
    XSync(x, False);
    ASSERT_TRUE(glimmora::test::WaitUntil([&] {
        XWindowAttributes a {};
        return XGetWindowAttributes(x, editor, &a) && a.map_state == IsViewable;
    }));

    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    HWND found = nullptr;
    int oursListed = 0;
    for (HWND h : all) {
        char text[512] = {};
        GetWindowText(h, text, sizeof text);
        if (std::string(text) == title)
            found = h;
        oursListed += std::string(text) == "Ours";
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(oursListed, 0);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_TRUE(IsWindowVisible(found));
    EXPECT_EQ(GetWindowTextLength(found), static_cast<int>(std::strlen(title)));
    RECT place {};
    ASSERT_TRUE(GetWindowRect(found, &place));
    EXPECT_EQ(place.left, 60 - 2);
    EXPECT_EQ(place.top, 70 - 20);
    EXPECT_EQ(place.right, 60 + 200 + 2);
    EXPECT_EQ(place.bottom, 70 + 100 + 2);
    auto small = reinterpret_cast<HICON>(SendMessage(found, WM_GETICON, ICON_SMALL, 0));
    int cx = 0, cy = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(glimmora::user::GetIconPixels(small, &cx, &cy, &pixels));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(pixels[0], 0xFF00C000u);

    // Placed with its frame at (10, 20), 300 x 200 in all: the client inside the frame.
    ASSERT_TRUE(MoveWindow(found, 10, 20, 300, 200, TRUE));
    ASSERT_TRUE(glimmora::test::WaitUntil([&] {
        XWindowAttributes a {};
        XGetWindowAttributes(x, editor, &a);
        return a.width == 300 - 4 && a.height == 200 - 22 && a.x == 10 && a.y == 20;
    }));
    EXPECT_TRUE(SetForegroundWindow(found));
    ASSERT_TRUE(glimmora::test::WaitUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x, &focus, &revert);
        return focus == editor;
    }));

    // Gone, it is no window any more.
    XDestroyWindow(x, editor);
    XSync(x, False);
    EXPECT_FALSE(IsWindow(found));
    XDeleteProperty(x, root, atom("_NET_CLIENT_LIST_STACKING"));
    XDestroyWindow(x, ours);
    XCloseDisplay(x);
}

// The screen's pixels come from the X server: another program's window shows in them, and a
// point off the screen has no colour.
TEST_F(X11DisplayTest, ScreenPixelsAreReadFromTheServer)
{
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    ::Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 300, 200, 60, 40, 0, 0, 0x3C7A1E);
    XSetWindowAttributes a {};
    a.override_redirect = True; // where it was put, whatever window manager runs
    XChangeWindowAttributes(x, other, CWOverrideRedirect, &a);
    XMapRaised(x, other);
    XSync(x, False);
    EXPECT_TRUE(glimmora::test::WaitUntil([] {
        return glimmora::user::ScreenPixel(POINT { 320, 220 }) == RGB(0x3C, 0x7A, 0x1E);
    })) << std::hex
        << glimmora::user::ScreenPixel(POINT { 320, 220 });
    EXPECT_EQ(glimmora::user::ScreenPixel(POINT { -5, 10 }), 0xFFFFFFFFu);
    XDestroyWindow(x, other);
    XCloseDisplay(x);
}

// While a colour is picked the window takes the whole screen's mouse: a click on another
// program's window comes to it as its own, at the point outside it that lies where the click
// was, with the picker's cursor over the other window; that window hears nothing. Released,
// the mouse is the screen's again; a window not on the screen cannot take it.
TEST_F(X11DisplayTest, APickerTakesTheWholeScreensMouse)
{
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    constexpr int kOtherX = 520;
    constexpr int kOtherY = 380;
    ::Window other
        = XCreateSimpleWindow(x, DefaultRootWindow(x), kOtherX, kOtherY, 80, 60, 0, 0, 0x3C7A1E);
    XSetWindowAttributes a {};
    a.override_redirect = True; // where it was put, whatever window manager runs
    XChangeWindowAttributes(x, other, CWOverrideRedirect, &a);
    XSelectInput(x, other, ButtonPressMask);
    XMapRaised(x, other);
    XSync(x, False);
    auto otherPressed = [&] {
        XSync(x, False);
        XEvent ev;
        return XCheckTypedWindowEvent(x, other, ButtonPress, &ev) != False;
    };
    // Whether the test's own client could take the mouse (given back at once).
    auto screenMouseFree = [&] {
        const int rc = XGrabPointer(
            x, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        if (rc == GrabSuccess)
            XUngrabPointer(x, CurrentTime);
        XSync(x, False);
        return rc == GrabSuccess;
    };

    ASSERT_NE(RegisterTestClass("GlimmoraX11Picker", TestProc), 0);
    const char* title = "Glimmora X11 picker";
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Picker", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer obs(Xvfb::Get().Name());
    ASSERT_NE(obs.Dpy(), nullptr);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = obs.FindByTitle(title)) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return obs.ScreenPixel(kOtherX + 5, kOtherY + 5) == 0x3C7A1Eu; }));

    SetCapture(hwnd);
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_CROSS));
    ASSERT_TRUE(glimmora::user::CaptureScreenMouse(hwnd));
    EXPECT_FALSE(screenMouseFree());
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", std::to_string(kOtherX + 20),
                  std::to_string(kOtherY + 30) }),
        0);
    EXPECT_TRUE(PumpUntil([&] {
        const std::string now = CursorName(obs.Dpy());
        return now == "crosshair" || now == "cross";
    })) << CursorName(obs.Dpy());
    ForgetSeen();
    ASSERT_EQ(Xdotool({ "click", "1" }), 0);
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(WM_LBUTTONDOWN, hwnd).empty(); }));
    const Seen press = SeenOf(WM_LBUTTONDOWN, hwnd).front();
    POINT at { GET_X_LPARAM(press.lParam), GET_Y_LPARAM(press.lParam) };
    ClientToScreen(hwnd, &at);
    EXPECT_EQ(at.x, kOtherX + 20);
    EXPECT_EQ(at.y, kOtherY + 30);
    EXPECT_EQ(glimmora::user::ScreenPixel(at), RGB(0x3C, 0x7A, 0x1E));
    EXPECT_FALSE(otherPressed()) << "the click was the picker's";

    glimmora::user::ReleaseScreenMouse();
    ReleaseCapture();
    SetCursor(before);
    EXPECT_TRUE(PumpUntil(screenMouseFree));
    ASSERT_EQ(Xdotool({ "click", "1" }), 0);
    EXPECT_TRUE(PumpUntil(otherPressed)) << "the other window has its clicks again";

    HWND hidden = CreateWindowEx(0, "GlimmoraX11Picker", "hidden", WS_OVERLAPPEDWINDOW, kLeft, kTop,
        kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(glimmora::user::CaptureScreenMouse(hidden));
    EXPECT_TRUE(screenMouseFree());
    DestroyWindow(hidden);
    DestroyWindow(hwnd);
    XDestroyWindow(x, other);
    XCloseDisplay(x);
}

TEST_F(X11DisplayTest, AModalDialogIsTransientForItsOwnerAndModal)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11ModalOwner", TestProc), 0);
    HWND owner = CreateWindowEx(0, "GlimmoraX11ModalOwner", "Glimmora X11 modal owner",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND tool = CreateWindowEx(0, "GlimmoraX11ModalOwner", "Glimmora X11 owned tool",
        WS_POPUP | WS_CAPTION | WS_VISIBLE, 420, 100, 120, 100, owner, nullptr, nullptr, nullptr);
    EnableWindow(owner, FALSE);
    HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "GlimmoraX11ModalOwner",
        "Glimmora X11 modal dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 150, 150, 200,
        120, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    ::Window ownerXid = 0, dialogXid = 0, toolXid = 0;
    ASSERT_TRUE(PumpUntil([&] {
        ownerXid = x.FindByTitle("Glimmora X11 modal owner");
        dialogXid = x.FindByTitle("Glimmora X11 modal dialog");
        toolXid = x.FindByTitle("Glimmora X11 owned tool");
        return ownerXid && dialogXid && toolXid;
    }));
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(x.Dpy(), dialogXid, &transientFor));
    EXPECT_EQ(transientFor, ownerXid);
    EXPECT_TRUE(PumpUntil([&] { return x.HasNetState(dialogXid, "_NET_WM_STATE_MODAL"); }));
    EXPECT_FALSE(x.HasNetState(toolXid, "_NET_WM_STATE_MODAL"))
        << "a window the owner had before it was disabled is no dialog of it";
    EXPECT_FALSE(x.HasNetState(ownerXid, "_NET_WM_STATE_MODAL"));
    DestroyWindow(dialog);
    DestroyWindow(tool);
    EnableWindow(owner, TRUE);
    DestroyWindow(owner);
}

// A layered child is blended over its parent on the window's pixels the X server shows; a
// layered top-level window asks a compositor for its opacity, and asks nothing once opaque.
TEST_F(X11DisplayTest, LayeredWindowsShowTheirBlendAndAskForTheirOpacity)
{
    ASSERT_NE(RegisterTestClass("GlimmoraX11Layered", TestProc), 0);
    WNDCLASSEX black {};
    black.cbSize = sizeof black;
    black.lpfnWndProc = DefWindowProc;
    black.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    black.lpszClassName = "GlimmoraX11LayeredBlack";
    ASSERT_NE(RegisterClassEx(&black), 0);
    HWND parent = CreateWindowEx(0, "GlimmoraX11Layered", "Glimmora X11 layered child",
        WS_POPUP | WS_VISIBLE, 120, 120, 200, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND child = CreateWindowEx(WS_EX_LAYERED, "GlimmoraX11LayeredBlack", "", WS_CHILD | WS_VISIBLE,
        20, 20, 100, 60, parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(child, 0, 128, LWA_ALPHA));
    HWND translucent
        = CreateWindowEx(WS_EX_LAYERED, "GlimmoraX11Layered", "Glimmora X11 translucent",
            WS_POPUP | WS_VISIBLE, 400, 120, 100, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(translucent, 0, 128, LWA_ALPHA));
    UpdateWindow(parent);

    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    auto half = [](std::uint32_t under) {
        std::uint32_t out = 0;
        for (int shift : { 16, 8, 0 })
            out |= ((((under >> shift) & 0xFF) * 127 + 127) / 255) << shift;
        return out;
    };
    EXPECT_TRUE(PumpUntil([&] {
        return x.ScreenPixel(130, 130) == kPaint && x.ScreenPixel(160, 160) == half(kPaint);
    })) << std::hex
        << x.ScreenPixel(160, 160);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = x.FindByTitle("Glimmora X11 translucent")) != 0; }));
    auto opacity = [&]() -> long long {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long long value = -1;
        if (XGetWindowProperty(x.Dpy(), xid, XInternAtom(x.Dpy(), "_NET_WM_WINDOW_OPACITY", False),
                0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data) {
            if (count == 1)
                value = static_cast<long long>(
                    *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul);
            XFree(data);
        }
        return value;
    };
    EXPECT_TRUE(PumpUntil([&] { return opacity() == 0x80808080ll; })) << std::hex << opacity();
    ASSERT_TRUE(SetLayeredWindowAttributes(translucent, 0, 255, LWA_ALPHA));
    EXPECT_TRUE(PumpUntil([&] { return opacity() == -1; })) << "opaque: no property";
    DestroyWindow(translucent);
    DestroyWindow(parent);
}

TEST_F(X11DisplayTest, AHotKeyArrivesWhereverTheFocusIs)
{
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    // The focus on no window of ours (None would throw every key away).
    XSetInputFocus(x.Dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(x.Dpy());
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'G'));
    // The display thread grabs the key soon after; until then a press goes by unseen.
    bool arrived = false;
    for (auto deadline = Clock::now() + kWait; !arrived && Clock::now() < deadline;) {
        ASSERT_EQ(Xdotool({ "key", "ctrl+alt+g" }), 0);
        arrived = HotKeyArrives(7, 500ms);
    }
    EXPECT_TRUE(arrived);
    ASSERT_EQ(Xdotool({ "key", "ctrl+g" }), 0);
    EXPECT_FALSE(HotKeyArrives(7, 300ms)) << "another combination of the same key";

    // Whether or not the key is still grabbed, the window layer no longer delivers it.
    ASSERT_TRUE(UnregisterHotKey(nullptr, 7));
    ASSERT_EQ(Xdotool({ "key", "ctrl+alt+g" }), 0);
    EXPECT_FALSE(HotKeyArrives(7, 300ms)) << "a hot key given up";
}

// A program whose X server goes away (ended, or killed at once while the program paints):
// its windows are asked to close, it says why on stderr and it ends by its own path. Exit
// codes tell which step failed.
int LoseServer(const std::string& how)
{
    char log[] = "/tmp/glimmora-x11-lost-XXXXXX";
    int logFd = mkstemp(log);
    if (logFd < 0)
        return 9;
    std::fflush(stderr);
    int savedErr = dup(2);
    dup2(logFd, 2);
    Xvfb server;
    if (!server.Running())
        return 2;
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    if (std::strcmp(glimmora::display::CurrentDisplay().Name(), "x11") != 0)
        return 3;
    RegisterTestClass("GlimmoraX11Lost", TestProc);
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Lost", kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
        10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 4;
    {
        // Closed before the server goes: its own connection would end the program.
        Observer x(server.Name());
        if (!x.Dpy() || !PumpUntil([&] { return x.FindByTitle(kTitle) != 0; }))
            return 5;
    }
    // Something of ours on the clipboard, and paints on their way.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        SetClipboardData(CF_TEXT, GlobalOf("kept", 5));
        CloseClipboard();
    }
    SetTimer(hwnd, 1, 5, [](HWND h, UINT, UINT_PTR, DWORD) { InvalidateRect(h, nullptr, FALSE); });
    PumpUntil([] { return false; }, 100ms);
    if (how == "kill")
        server.Kill();
    else
        server.Stop();
    auto lost = Clock::now();
    if (!PumpUntil([&] { return !IsWindow(hwnd); }))
        return 6;
    if (SeenOf(WM_CLOSE, hwnd).size() != 1)
        return 7;
    // The clipboard still answers (from the program's own) and nothing waits for the server.
    if (!IsClipboardFormatAvailable(CF_TEXT) || Clock::now() - lost > kWait)
        return 8;
    std::fflush(stderr);
    dup2(savedErr, 2);
    std::string said = ReadFile(log);
    unlink(log);
    return said.find("lost the connection to the X display") != std::string::npos ? 0 : 10;
}

GLIMMORA_CHILD_ROLE(x11_lose_server, [](const std::string& how) { return LoseServer(how); });

TEST_F(X11DisplayTest, LosingTheXServerClosesTheWindows)
{
    for (const char* how : { "stop", "kill" }) {
        int pid = glimmora::test::StartChildRole("x11_lose_server", how);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(glimmora::test::WaitForChild(pid), 0) << how;
    }
}

// A server without shared memory gets the pixels through the connection.
GLIMMORA_CHILD_ROLE(x11_plain_puts, [](const std::string&) {
    Xvfb server({ "-extension", "MIT-SHM" });
    if (!server.Running())
        return 2;
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    if (std::strcmp(glimmora::display::CurrentDisplay().Name(), "x11") != 0)
        return 3;
    RegisterTestClass("GlimmoraX11Plain", TestProc);
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Plain", kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        kLeft, kTop, 120, 90, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 4;
    int result = 0;
    {
        Observer x(server.Name());
        if (!x.Dpy() || !PumpUntil([&] {
                return x.ScreenPixel(kLeft + 1, kTop + 1) == kPaint
                    && x.ScreenPixel(kLeft + 118, kTop + 88) == kPaint;
            }))
            result = 5;
    }
    DestroyWindow(hwnd);
    return result;
});

// A picture written straight into a window's pixels (as a transition's step is) shows on the
// screen as it is in the window's surface, every pixel: step after step without waiting (the
// display puts while the next is written), after the window was sized (its pixels move into
// memory of the new size), and drawn through the GDI calls between them.
TEST_F(X11DisplayTest, StepsWrittenStraightIntoAWindowShowOnTheScreenPixelForPixel)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GlimmoraX11Steps";
    ASSERT_NE(RegisterClass(&wc), 0);
    constexpr int kX = 40, kY = 30;
    HWND hwnd = CreateWindowEx(0, "GlimmoraX11Steps", "Glimmora X11 steps", WS_POPUP | WS_VISIBLE,
        kX, kY, 203, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Observer x(Xvfb::Get().Name());
    ASSERT_NE(x.Dpy(), nullptr);
    // Every byte of a step different from its neighbours' and from the other steps'.
    auto step = [](int seed, int px, int py) {
        std::uint32_t v = static_cast<std::uint32_t>(seed * 7919 + px * 104729 + py * 1299709);
        v ^= v >> 13;
        v *= 0x5BD1E995u;
        return (v ^ (v >> 15)) & 0xFFFFFFu;
    };
    auto write = [&](int seed) {
        RECT client {};
        GetClientRect(hwnd, &client);
        HDC dc = GetDC(hwnd);
        glimmora::gdi::DCPixels pixels;
        ASSERT_TRUE(pixels.Lock(dc, client));
        for (LONG py = 0; py < pixels.Height(); ++py)
            for (LONG px = 0; px < pixels.Width(); ++px)
                pixels.Row(py)[px] = step(seed, px, py);
        pixels.Unlock();
        ReleaseDC(hwnd, dc);
    };
    // The window's surface as the screen should show it.
    auto expected = [&] {
        RECT client {};
        GetClientRect(hwnd, &client);
        HDC dc = GetDC(hwnd);
        std::vector<std::uint32_t> pixels;
        for (LONG py = 0; py < client.bottom; ++py)
            for (LONG px = 0; px < client.right; ++px) {
                const COLORREF c = GetPixel(dc, px, py);
                pixels.push_back(
                    (std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
            }
        ReleaseDC(hwnd, dc);
        return pixels;
    };
    auto shown = [&](std::vector<std::uint32_t>* differ) {
        RECT client {};
        GetClientRect(hwnd, &client);
        const std::vector<std::uint32_t> want = expected();
        const std::vector<std::uint32_t> got = x.ScreenPixels(kX, kY, client.right, client.bottom);
        if (differ)
            *differ = got;
        return got == want;
    };
    std::vector<std::uint32_t> last;
    for (int seed = 1; seed <= 6; ++seed)
        write(seed);
    EXPECT_TRUE(PumpUntil([&] { return shown(&last); })) << "the last of six steps in a row";
    write(7);
    EXPECT_TRUE(PumpUntil([&] { return shown(&last); })) << "a step after the screen settled";

    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 150, 97, SWP_NOMOVE | SWP_NOZORDER));
    write(8);
    EXPECT_TRUE(PumpUntil([&] { return shown(&last); })) << "a step after the window was sized";

    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(RGB(0x3C, 0x7A, 0x1E));
    const RECT band { 10, 20, 140, 40 };
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
    EXPECT_TRUE(PumpUntil([&] { return shown(&last); })) << "drawn with GDI after a step";
    write(9);
    EXPECT_TRUE(PumpUntil([&] { return shown(&last); })) << "a step after GDI drawing";
    DestroyWindow(hwnd);
}

TEST_F(X11DisplayTest, AServerWithoutSharedMemoryShowsTheSamePixels)
{
    int pid = glimmora::test::StartChildRole("x11_plain_puts", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(glimmora::test::WaitForChild(pid), 0);
}

// A display that cannot be reached leaves the program on the headless display.
GLIMMORA_CHILD_ROLE(x11_unreachable, [](const std::string&) {
    setenv("DISPLAY", ":65000", 1); // nothing listens there
    setenv("GLIMMORA_DISPLAY", "x11", 1);
    return std::strcmp(glimmora::display::CurrentDisplay().Name(), "headless") == 0 ? 0 : 1;
});

TEST(X11FallbackTest, AnUnreachableXDisplayFallsBackToHeadless)
{
    int pid = glimmora::test::StartChildRole("x11_unreachable", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(glimmora::test::WaitForChild(pid), 0);
}

TEST(X11KeysTest, KeySymbolsGiveTheirVirtualKeysAndCharacters)
{
    using glimmora::display::CodePointFromKeysym;
    using glimmora::display::VirtualKeyFromKeysym;
    // Letters in either case are their upper-case key; digits and F-keys are runs.
    for (unsigned long c = 'a'; c <= 'z'; ++c) {
        EXPECT_EQ(VirtualKeyFromKeysym(c), c - 'a' + 'A');
        EXPECT_EQ(VirtualKeyFromKeysym(c - 'a' + 'A'), c - 'a' + 'A');
    }
    for (unsigned long d = XK_0; d <= XK_9; ++d)
        EXPECT_EQ(VirtualKeyFromKeysym(d), d);
    for (unsigned long f = XK_F1; f <= XK_F12; ++f)
        EXPECT_EQ(VirtualKeyFromKeysym(f), static_cast<unsigned>(VK_F1 + (f - XK_F1)));
    struct Case {
        unsigned long keysym;
        unsigned vk;
    };
    for (Case c : { Case { XK_Return, VK_RETURN }, Case { XK_Escape, VK_ESCAPE },
             Case { XK_Left, VK_LEFT }, Case { XK_KP_Up, VK_UP }, Case { XK_Delete, VK_DELETE },
             Case { XK_Shift_R, VK_SHIFT }, Case { XK_Control_L, VK_CONTROL },
             Case { XK_Alt_L, VK_MENU }, Case { XK_Next, VK_NEXT } })
        EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << c.keysym;
    EXPECT_EQ(VirtualKeyFromKeysym(XK_eacute), 0u) << "a letter with no key of its own";

    // Scan codes: the main block as it is, navigation keys extended.
    using glimmora::display::ScanCodeFromKeycode;
    EXPECT_EQ(ScanCodeFromKeycode(8 + 30), 30u); // A
    EXPECT_EQ(ScanCodeFromKeycode(8 + 28), 0x1Cu); // Enter
    EXPECT_EQ(ScanCodeFromKeycode(8 + 96), 0x11Cu); // keypad Enter
    EXPECT_EQ(ScanCodeFromKeycode(8 + 105), 0x14Bu); // Left
    EXPECT_EQ(ScanCodeFromKeycode(3), 0u);

    EXPECT_EQ(CodePointFromKeysym(XK_eacute), 0xE9u);
    EXPECT_EQ(CodePointFromKeysym(0x010020ACul), 0x20ACu); // the euro sign by its code
    EXPECT_EQ(CodePointFromKeysym(XK_Return), 0x0Du);
    EXPECT_EQ(CodePointFromKeysym(XK_Left), 0u);
}

TEST(X11KeysTest, Utf8DecodingSkipsMalformedBytes)
{
    std::vector<std::uint32_t> out;
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xC3";
    glimmora::display::ForEachCodePoint(
        text, static_cast<int>(sizeof text - 1), [&](std::uint32_t cp) { out.push_back(cp); });
    EXPECT_EQ(out, (std::vector<std::uint32_t> { 'a', 0xE9, 0x20AC, 0x1F600 }));
}

} // namespace
