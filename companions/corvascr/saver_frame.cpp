// companions/corvascr/saver_frame.cpp
//
// The screen-saver frame (saver_frame.h): the command line, the saver's window over the
// screen or inside the desktop's preview window, ending on input, and the setup run.
#include "companions/corvascr/saver_frame.h"

#include "companions/corvascr/album_saver.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/foreign_window.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// CreateSaverWindow registers and creates the window under this one name.
constexpr const char* kSaverClass = "WindowsScreenSaverClass";
constexpr LONG kMouseSlack = 4; // pixels the mouse may drift before it counts as the user's

const char kUsage[] = "usage: CorvaScr /s            run the screen saver\n"
                      "       CorvaScr [/c]          its settings\n"
                      "       CorvaScr /p <window>   a preview inside that window\n";

struct FrameState {
    bool preview = false; // input does not end a preview
    bool mouseSeen = false;
    POINT mouse {};
};
// One state for the process, reset by CreateSaverWindow and read by DefScreenSaverProc, so it
// serves one saver window at a time.
FrameState g_frame;

// TRUE when the mouse moved further than the slack from where it was first seen.
bool MouseMovedAway(LPARAM lParam)
{
    // The cast to short keeps the sign: a low word of 0xFFFF is x = -1, not 65535, as happens left
    // of the window's origin.
    const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    if (!g_frame.mouseSeen) {
        g_frame.mouseSeen = true;
        g_frame.mouse = at;
        return false;
    }
    // Measured from the first position and not from the last one, so a slow drift adds up. First
    // seen at (100, 100), the mouse may reach x = 104; x = 105 ends the saver.
    return std::labs(at.x - g_frame.mouse.x) > kMouseSlack
        || std::labs(at.y - g_frame.mouse.y) > kMouseSlack;
}

} // namespace

// ScreenSaverProc passes on what it does not answer itself. Input ends the saver in steps: it
// posts WM_CLOSE, which destroys the window, and WM_DESTROY then posts the quit message for the
// loop in SaverFrameMain.
LRESULT DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        if (!g_frame.preview) {
            // Hides the pointer over the full-screen saver; TRUE stops the default handling from
            // setting it again.
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!g_frame.preview)
            PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (!g_frame.preview && MouseMovedAway(lParam))
            PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

HWND CreateSaverWindow(unsigned long preview)
{
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // For a preview the size of the foreign window replaces the screen's. Failure here means there
    // is no such window to draw in.
    if (preview && !glimmora::user::ForeignWindowSize(preview, &width, &height))
        return nullptr;
    // Must be set before the window is made, because its first messages arrive during
    // CreateWindowEx. The reset also forgets the mouse position of an earlier window.
    g_frame = FrameState {};
    g_frame.preview = preview != 0;
    WNDCLASS wc {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ScreenSaverProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kSaverClass;
    // A class left from an earlier call is reused; any other failure is final.
    if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    // Made hidden: a preview is placed inside the desktop's window before it first shows.
    HWND window = CreateWindowEx(preview ? 0 : WS_EX_TOPMOST, kSaverClass, "Glimmora",
        WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        return nullptr;
    if (preview && !glimmora::user::ShowInsideForeignWindow(window, preview)) {
        DestroyWindow(window);
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (!preview)
        SetForegroundWindow(window);
    return window;
}

int SaverFrameMain(const std::vector<std::string>& words, FILE* err)
{
    const SaverCommandLine line = ParseSaverCommandLine(words);
    if (!line.error.empty()) {
        std::fprintf(err, "CorvaScr: %s\n%s", line.error.c_str(), kUsage);
        return 1;
    }
    if (line.mode == SaverMode::Configure) {
        RunSaverSetupDialog(nullptr);
        return 0;
    }
    // Only a full run is refused without a display. It counts as success, with a note on err, so
    // the caller gets 0.
    if (line.mode == SaverMode::Run && std::string(glimmora::user::DisplayName()) == "headless") {
        std::fputs("CorvaScr: the screen saver needs a display; nothing is shown\n", err);
        return 0;
    }
    HWND window = CreateSaverWindow(line.window);
    if (!window) {
        if (line.mode == SaverMode::Preview)
            std::fprintf(
                err, "CorvaScr: there is no window 0x%lx to show the preview in\n", line.window);
        else
            std::fputs("CorvaScr: the screen saver's window cannot be made\n", err);
        return 1;
    }
    MSG msg {};
    // GetMessage gives 0 for the quit message and -1 for an error; the comparison ends the loop on
    // both.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
