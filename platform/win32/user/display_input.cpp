// platform/win32/user/display_input.cpp
//
// What the display reports, turned into the messages of the window layer. A report arrives
// on the display's thread, which must never wait for a window thread, so each one is posted
// to its top-level window as a private message carrying the report in its parameters; the
// owning thread, in DispatchMessage, finds the window it is meant for (the focus for keys,
// the capture or the child under the point for the mouse) and posts the real message there.
// Going through the owner keeps input in the order it came and lets the owner's own state
// (focus, capture, its message loop's translation) decide, as the platform does.
#include "platform/win32/user/internal/user_internal.h"
#include "platform/win32/user/mouse_input.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace glimmora::user {

namespace {

// The report kinds, in the low byte of the private message's wParam.
enum ReportKind : unsigned {
    kReportKey = 1,
    kReportChar,
    kReportButton,
    kReportMove,
    kReportWheel,
    kReportConfigure,
    kReportFocus,
    kReportState,
    kReportDrop,
    kReportClose,
};

// How long windows get to close after the screen went away before the process ends anyway.
constexpr auto kCloseGrace = std::chrono::seconds(15);

LPARAM PackPoint(int x, int y)
{
    return static_cast<LPARAM>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x))
        | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32));
}

POINT UnpackPoint(LPARAM lp)
{
    auto v = static_cast<std::uint64_t>(lp);
    return POINT { static_cast<LONG>(static_cast<std::int32_t>(v & 0xFFFFFFFFu)),
        static_cast<LONG>(static_cast<std::int32_t>(v >> 32)) };
}

// The window the screen gave the keyboard to last (0 once it took it away), kept by the
// display's thread as the focus moves.
std::atomic<std::uint32_t> g_screenFocus { 0 };

void Report(std::uint32_t windowId, std::uint64_t wParam, LPARAM lParam)
{
    PostMessage(
        DwordToHandle<HWND>(windowId), kDisplayReportMessage, static_cast<WPARAM>(wParam), lParam);
}

// The window of the calling thread that keys go to: the focus when it lies in root.
HWND KeyTarget(HWND root)
{
    HWND focus = GetFocus();
    if (focus && GetAncestor(focus, GA_ROOT) == root)
        return focus;
    return root;
}

// The window the mouse at a point of root's client area is over (the capture, if the thread
// has one), with the point made that window's client point. Hidden children, and those that
// let the mouse through (WM_NCHITTEST answered HTTRANSPARENT: group boxes, tab controls
// away from their tabs), leave the point to the windows below them; disabled ones to their
// parent. Null when the window under the point is disabled, or root is (a modal dialog of
// its runs: input to its owner is refused).
HWND MouseTarget(HWND root, POINT* p)
{
    if (HWND capture = GetCapture()) {
        MapWindowPoints(root, capture, p, 1);
        return capture;
    }
    if (!IsWindowEnabled(root))
        return nullptr;
    HWND found = root;
    for (;;) {
        HWND child = ChildUnderMouse(found, *p);
        if (!child || !IsWindowEnabled(child))
            break;
        MapWindowPoints(found, child, p, 1);
        found = child;
    }
    return IsWindowEnabled(found) ? found : nullptr;
}

// Where input reported to a disabled root goes: a modal dialog runs over it (the window
// its thread made active), which the screen's focus may not have reached yet. Null when
// there is none.
HWND ModalOver(HWND root)
{
    if (IsWindowEnabled(root))
        return nullptr;
    HWND active = GetActiveWindow();
    return active && active != root && IsWindowEnabled(active) ? active : nullptr;
}

// The last button press of this thread, to tell double clicks.
struct LastPress {
    HWND hwnd = nullptr;
    unsigned button = 0;
    std::uint32_t time = 0;
    POINT screen {};
    bool armed = false;
};
thread_local LastPress t_lastPress;

// Posts a button message the mouse made, marked as the mouse's: a press activates as it
// leaves the queue (MouseActivate).
void PostFromMouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m { hwnd, message, wParam, lParam, GetTickCount(), {} };
    m.lPrivate = kMsgFromMouse;
    PostTogether(hwnd, { m });
}

void DeliverButton(HWND root, WPARAM wParam, LPARAM lParam)
{
    static constexpr UINT kDown[] = { WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN };
    static constexpr UINT kUp[] = { WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP };
    static constexpr UINT kDouble[] = { WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK };
    unsigned button = (wParam >> 8) & 0x3;
    bool down = (wParam >> 10) & 1;
    WPARAM keyState = (wParam >> 12) & 0xFF;
    auto time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wParam) >> 32);
    if (button > 2)
        return;
    POINT p = UnpackPoint(lParam);
    POINT screen = p;
    LRESULT hit = HTNOWHERE;
    const bool client = SurfaceToClient(root, &p, &hit, &screen);
    SetCursorPos(screen.x, screen.y); // where GetCursorPos finds the mouse (a menu opens there)
    // On a frame: the non-client button messages, with the part and the screen point.
    static constexpr UINT kNcDown[] = { WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN };
    static constexpr UINT kNcUp[] = { WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP };
    if (!client && !GetCapture()) {
        PostFromMouse(root, down ? kNcDown[button] : kNcUp[button], static_cast<WPARAM>(hit),
            MAKELPARAM(screen.x, screen.y));
        return;
    }
    HWND target = MouseTarget(root, &p);
    if (!target)
        return;
    // A child's own frame (the scroll bars of a view) takes the presses on it.
    RECT inside {};
    if (target != root && !GetCapture() && GetClientRect(target, &inside)
        && !PtInRect(&inside, p)) {
        const LRESULT part = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (part != HTCLIENT && part != HTNOWHERE && part != HTTRANSPARENT) {
            PostFromMouse(target, down ? kNcDown[button] : kNcUp[button], static_cast<WPARAM>(part),
                MAKELPARAM(screen.x, screen.y));
            return;
        }
    }
    UINT msg = down ? kDown[button] : kUp[button];
    if (down) {
        LastPress& last = t_lastPress;
        bool isDouble = last.armed && last.hwnd == target && last.button == button
            && time - last.time <= GetDoubleClickTime()
            && std::abs(screen.x - last.screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK)
            && std::abs(screen.y - last.screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK)
            && (GetClassLongPtr(target, GCL_STYLE) & CS_DBLCLKS);
        if (isDouble) {
            msg = kDouble[button];
            last.armed = false; // a third press starts a new pair
        } else {
            last = LastPress { target, button, time, screen, true };
        }
    }
    PostFromMouse(target, msg, keyState, MAKELPARAM(p.x, p.y));
}

void DeliverFocus(HWND root, bool gained)
{
    // The focus a window had when the screen's focus left it comes back with the screen's.
    static thread_local std::map<HWND, HWND> t_lastFocus;
    if (gained) {
        // The screen's focus came to an owner under a modal dialog: the dialog takes it.
        if (HWND over = ModalOver(root)) {
            SetForegroundWindow(over);
            return;
        }
        SetForegroundWindow(root);
        HWND focus = GetFocus();
        if (focus && GetAncestor(focus, GA_ROOT) == root)
            return;
        HWND back = nullptr;
        if (auto it = t_lastFocus.find(root); it != t_lastFocus.end()) {
            back = it->second;
            t_lastFocus.erase(it);
        }
        SetFocus(back && IsWindow(back) && GetAncestor(back, GA_ROOT) == root ? back : root);
        return;
    }
    HWND focus = GetFocus();
    if (focus && GetAncestor(focus, GA_ROOT) == root) {
        t_lastFocus[root] = focus;
        SetFocus(nullptr);
    }
}

std::atomic<glimmora::user::DropTargetHook> g_dropTargetHook { nullptr };

// Files dropped by another program go to a drop target (through the hook) when the window
// under the point or a parent has one nearer than a window that accepts files
// (WS_EX_ACCEPTFILES); else to the window under the point that accepts files, or the nearest
// of its parents that does, as WM_DROPFILES with the point in its client coordinates; the
// window frees the block (DragFinish). Nobody accepting them: the drop is dropped.
void DeliverDrop(HWND root, HANDLE block)
{
    POINT p {};
    if (auto* header = static_cast<LONG*>(GlobalLock(block))) {
        p = POINT { header[1], header[2] };
        GlobalUnlock(block);
    }
    POINT screen = p;
    LRESULT hit = HTNOWHERE;
    bool client = SurfaceToClient(root, &p, &hit, &screen);
    HWND target = root;
    if (client) {
        for (;;) {
            HWND child = ChildWindowFromPoint(target, p);
            if (!child || child == target || !IsWindowVisible(child))
                break;
            MapWindowPoints(target, child, &p, 1);
            target = child;
        }
    }
    if (auto hook = g_dropTargetHook.load(); hook && hook(target, screen, block))
        return;
    while (target && !(GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
        HWND parent = (GetWindowLong(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
        if (parent)
            MapWindowPoints(target, parent, &p, 1);
        target = parent;
    }
    if (!target || !IsWindowEnabled(target)) {
        GlobalFree(block);
        return;
    }
    if (auto* header = static_cast<LONG*>(GlobalLock(block))) {
        header[1] = p.x;
        header[2] = p.y;
        header[3] = client ? FALSE : TRUE;
        GlobalUnlock(block);
    }
    if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0))
        GlobalFree(block);
}

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

// The screen is gone: every top-level window is asked to close, which ends a program by its
// normal path (its settings saved). A program whose windows refuse is ended after a while
// rather than left running with nothing on the screen.
void CloseEverything()
{
    std::vector<HWND> windows;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
    if (windows.empty())
        return;
    for (HWND h : windows)
        PostMessage(h, WM_CLOSE, 0, 0);
    std::thread([] {
        std::this_thread::sleep_for(kCloseGrace);
        std::vector<HWND> left;
        EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&left));
        if (left.empty())
            return;
        std::fprintf(stderr,
            "glimmora: windows still open %lld s after the X display went away; ending\n",
            static_cast<long long>(kCloseGrace.count()));
        std::fflush(nullptr);
        _exit(1);
    }).detach();
}

} // namespace

void InstallDisplayInput(display::InputSink& sink)
{
    sink.key = [](std::uint32_t id, unsigned vk, unsigned scan, bool down, bool repeat, bool alt) {
        Report(id,
            kReportKey | (static_cast<std::uint64_t>(vk & 0xFF) << 8)
                | (static_cast<std::uint64_t>(scan & 0xFFFF) << 16)
                | (static_cast<std::uint64_t>(down) << 32)
                | (static_cast<std::uint64_t>(repeat) << 33)
                | (static_cast<std::uint64_t>(alt) << 34),
            0);
    };
    sink.character = [](std::uint32_t id, std::uint32_t codePoint, bool alt) {
        Report(id, kReportChar | (static_cast<std::uint64_t>(alt) << 8),
            static_cast<LPARAM>(codePoint));
    };
    sink.mouseButton = [](std::uint32_t id, display::MouseButton button, bool down, int x, int y,
                           unsigned keyState, std::uint32_t time) {
        unsigned b = button == display::MouseButton::Left ? 0
            : button == display::MouseButton::Right       ? 1
                                                          : 2;
        Report(id,
            kReportButton | (b << 8) | (static_cast<std::uint64_t>(down) << 10)
                | (static_cast<std::uint64_t>(keyState & 0xFF) << 12)
                | (static_cast<std::uint64_t>(time) << 32),
            PackPoint(x, y));
    };
    sink.mouseMove = [](std::uint32_t id, int x, int y, unsigned keyState) {
        Report(id, kReportMove | ((keyState & 0xFF) << 8), PackPoint(x, y));
    };
    sink.wheel = [](std::uint32_t id, int x, int y, int delta, unsigned keyState) {
        Report(id,
            kReportWheel | ((keyState & 0xFF) << 8)
                | (static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16),
            PackPoint(x, y));
    };
    sink.closeRequested = [](std::uint32_t id) { Report(id, kReportClose, 0); };
    sink.configured = [](std::uint32_t id, int x, int y, int width, int height) {
        // Places fit in 16 bits each, as they do in the platform's own messages.
        auto pack = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
        Report(id, kReportConfigure,
            static_cast<LPARAM>(
                pack(x) | (pack(y) << 16) | (pack(width) << 32) | (pack(height) << 48)));
    };
    sink.focus = [](std::uint32_t id, bool gained) {
        if (gained)
            g_screenFocus = id;
        else
            g_screenFocus.compare_exchange_strong(id, 0);
        std::uint64_t changes = 0;
        {
            auto lock = Lock();
            changes = UserState().foregroundChanges;
        }
        Report(id, kReportFocus | (static_cast<unsigned>(gained) << 8),
            static_cast<LPARAM>(changes));
    };
    sink.stateChanged = [](std::uint32_t id, unsigned state) {
        Report(id, kReportState | (static_cast<std::uint64_t>(state & 0xFF) << 8), 0);
    };
    sink.filesDropped = [](std::uint32_t id, int x, int y, const std::vector<std::string>& paths) {
        // The list travels as the block the window will get, its point the surface point.
        HANDLE block = MakeDropBlock(paths, POINT { x, y }, FALSE);
        if (block
            && !PostMessage(DwordToHandle<HWND>(id), kDisplayReportMessage, kReportDrop,
                reinterpret_cast<LPARAM>(block)))
            GlobalFree(block);
    };
    sink.displayLost = [] { CloseEverything(); };
    sink.trayClicked = [](std::uint32_t owner, unsigned id, display::MouseButton button, bool down,
                           bool twice, int x, int y) {
        SetCursorPos(x, y); // the icon's menu opens where it was clicked
        NotifyIconClicked(owner, id, button, down, twice);
    };
}

LRESULT DispatchDisplayReport(const MSG& msg)
{
    HWND root = msg.hwnd;
    if (!root || GetWindowThreadProcessId(root, nullptr) != GetCurrentThreadId())
        return 0;
    auto w = static_cast<std::uint64_t>(msg.wParam);
    switch (w & 0xFF) {
    case kReportKey: {
        UINT vk = (w >> 8) & 0xFF;
        UINT scan = (w >> 16) & 0xFFFF;
        bool down = (w >> 32) & 1;
        bool repeat = (w >> 33) & 1;
        bool alt = (w >> 34) & 1;
        // Alt combinations and F10 are system keys; Ctrl+Alt (AltGr) types normally.
        bool system = (alt || vk == VK_F10) && !(GetKeyState(VK_CONTROL) & 0x8000);
        UINT message
            = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // Bit 25: the character comes as its own report, so TranslateMessage makes none.
        LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | ((scan & 0x100) ? (1 << 24) : 0)
            | (1 << 25) | (alt ? (1 << 29) : 0) | ((repeat || !down) ? (1 << 30) : 0)
            | (!down ? (static_cast<LPARAM>(1) << 31) : 0);
        // Keys for an owner under a modal dialog belong to the dialog; else to nobody.
        HWND over = ModalOver(root);
        if (over || IsWindowEnabled(root))
            PostMessage(KeyTarget(over ? over : root), message, vk, lp);
        break;
    }
    case kReportChar: {
        bool alt = (w >> 8) & 1;
        bool system = alt && !(GetKeyState(VK_CONTROL) & 0x8000);
        HWND over = ModalOver(root);
        if (over || IsWindowEnabled(root))
            PostMessage(KeyTarget(over ? over : root), system ? WM_SYSCHAR : WM_CHAR,
                static_cast<WPARAM>(msg.lParam), 1 | (1 << 25));
        break;
    }
    case kReportButton:
        if (!IsWindowEnabled(root) && !GetCapture()) {
            // A press on an owner under a modal dialog brings the dialog to the front.
            if (HWND over = ModalOver(root); over && ((msg.wParam >> 10) & 1))
                SetForegroundWindow(over);
            break;
        }
        DeliverButton(root, msg.wParam, msg.lParam);
        break;
    case kReportMove: {
        POINT p = UnpackPoint(msg.lParam);
        POINT screen {};
        LRESULT hit = HTNOWHERE;
        const bool client = SurfaceToClient(root, &p, &hit, &screen);
        SetCursorPos(screen.x, screen.y);
        if (!client && !GetCapture()) {
            SendMessage(root, WM_SETCURSOR, reinterpret_cast<WPARAM>(root),
                MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
            PostMessage(
                root, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
            break;
        }
        if (HWND target = MouseTarget(root, &p)) {
            // The window under the mouse chooses the cursor, unless one has the capture.
            if (!GetCapture())
                SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            PostMessage(target, WM_MOUSEMOVE, (w >> 8) & 0xFF, MAKELPARAM(p.x, p.y));
        }
        break;
    }
    case kReportWheel: {
        POINT p = UnpackPoint(msg.lParam);
        POINT screen = p;
        LRESULT hit = HTNOWHERE;
        SurfaceToClient(root, &p, &hit, &screen);
        auto delta = static_cast<std::int16_t>((w >> 16) & 0xFFFF);
        if (HWND target = MouseTarget(root, &p))
            PostMessage(target, WM_MOUSEWHEEL,
                MAKEWPARAM((w >> 8) & 0xFF, static_cast<std::uint16_t>(delta)),
                MAKELPARAM(screen.x, screen.y));
        break;
    }
    case kReportConfigure: {
        auto v = static_cast<std::uint64_t>(msg.lParam);
        auto part = [v](int i) {
            return static_cast<int>(static_cast<std::int16_t>((v >> (16 * i)) & 0xFFFF));
        };
        SetWindowPos(root, nullptr, part(0), part(1), static_cast<std::uint16_t>(part(2)),
            static_cast<std::uint16_t>(part(3)), SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case kReportFocus: {
        // A window's thread may hear that the screen gave it the keyboard only after the
        // screen passed it on, or after the program brought another window forward (a dialog's
        // owner got the focus back while its thread was starting a full-screen show): acting on
        // the late news would take the keyboard from the window that has it now.
        const bool gained = (w >> 8) & 1;
        if (gained) {
            if (g_screenFocus != HandleToDword(root))
                break;
            auto lock = Lock();
            const bool overtaken = UserState().foregroundChanges
                    != static_cast<std::uint64_t>(msg.lParam)
                && UserState().foreground && UserState().foreground != root;
            if (overtaken)
                break;
        }
        DeliverFocus(root, gained);
        break;
    }
    case kReportDrop:
        DeliverDrop(root, reinterpret_cast<HANDLE>(msg.lParam));
        break;
    case kReportState:
        ShowStateFromDisplay(root, static_cast<unsigned>((w >> 8) & 0xFF));
        break;
    case kReportClose:
        // The manager's close button stays on an owner a modal dialog holds; closing the
        // owner under its own question would ask again from inside the first asking and
        // destroy the window the first one returns to. As a click on the owner does, the
        // press brings the dialog to the front instead.
        if (!IsWindowEnabled(root)) {
            if (HWND over = ModalOver(root))
                SetForegroundWindow(over);
            break;
        }
        PostMessage(root, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    return 0;
}

void AnnounceTitleLocked(const Window& w)
{
    if (w.parent || w.messageOnly)
        return;
    display::CurrentDisplay().WindowTitle(HandleToDword(w.hwnd), w.text);
}

void AnnounceIconLocked(const Window& w)
{
    if (w.parent || w.messageOnly)
        return;
    std::vector<display::IconImage> sizes;
    HICON big = w.bigIcon ? w.bigIcon : w.cls->wc.hIcon;
    HICON small = w.smallIcon ? w.smallIcon : w.cls->wc.hIconSm;
    for (HICON icon : { big, small }) {
        display::IconImage image;
        std::vector<DWORD> pixels;
        if (icon && (sizes.empty() || icon != big)
            && GetIconPixels(icon, &image.width, &image.height, &pixels)) {
            image.argb.assign(pixels.begin(), pixels.end());
            sizes.push_back(std::move(image));
        }
    }
    display::CurrentDisplay().WindowIcon(HandleToDword(w.hwnd), sizes);
}

void SetDropTargetHook(DropTargetHook hook)
{
    g_dropTargetHook.store(hook);
}

} // namespace glimmora::user

UINT GetDoubleClickTime()
{
    return 500;
}
