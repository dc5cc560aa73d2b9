// companions/corvachg/changer_host.cpp
//
// The changer host's window, its engine and its notification icon. Everything runs on the
// window's thread: the engine posts its notices to the window and is called back from here.
//
//   without engine --StartEngine (mutex within 1000 ms, engine made and loaded)--> with engine
//   with engine --StopEngine (saved, dropped, mutex released)--> without engine
//
// The album program's changer window sends the broadcast with wParam 1 before it takes the
// engine (the host stops) and 0 after it gave it back (the host starts again).
#include "companions/corvachg/changer_host.h"

#include "changer/corvace_server.h"
#include "platform/media/media.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kTitle = "Glimmora Wallpaper Changer";
constexpr UINT kIconRunning = 102;
constexpr UINT kIconStopped = 103;
constexpr UINT kIconChanging = 104;
constexpr UINT kMenuResource = 102;
constexpr WPARAM kEndHost = 12345; // the uninstaller ends the host with it

struct Messages {
    UINT sync = RegisterWindowMessage("KDX_CHANGER_SYNC_MESSAGE");
    UINT notify = RegisterWindowMessage("WM_CORVACHG_NOTIFY");
    UINT notifyMenu = RegisterWindowMessage("WM_CORVACHG_NOTIFY_MENU");
    UINT engineEvent = RegisterWindowMessage("WM_CORVACHG_NOTIFY_MSG");
    UINT engineState = RegisterWindowMessage("WM_CORVACHG_NOTIFY_STATE_MSG");
};
const Messages& Registered()
{
    static const Messages messages;
    return messages;
}

// The host's state: one host window per process, on one thread.
struct Host {
    HWND window = nullptr;
    HANDLE mutex = nullptr;
    // Held with one reference while the mutex is owned. A plain pointer on purpose: StopEngine
    // lets it go while the engine's module is loaded, where a holder in this static object
    // would release it at the process's exit, after the module may be gone.
    IKdxChanger* engine = nullptr;
    ChangerStorageEntry storage = nullptr; // null: the main library's export
    bool toldProblem = false; // told since a picture was last shown
};
Host g_host;

// ---- the icons: a small picture frame, its sky coloured by the state ------------------------

std::array<DWORD, 256> DrawIcon(DWORD sky)
{
    std::array<DWORD, 256> argb {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            DWORD& p = argb[static_cast<size_t>(y * 16 + x)];
            const bool frame = x >= 1 && x <= 14 && y >= 2 && y <= 13;
            const bool inside = x >= 3 && x <= 12 && y >= 4 && y <= 11;
            const bool hill = inside && y >= 9 - (x % 5 == 0 ? 1 : 0);
            p = !frame ? 0x00000000u : !inside ? 0xFF5A4632u : hill ? 0xFF3C8C3Cu : sky;
        }
    return argb;
}

void RegisterIcons()
{
    static const std::array<DWORD, 256> running = DrawIcon(0xFF3C96E6u);
    static const std::array<DWORD, 256> stopped = DrawIcon(0xFF9A9A9Au);
    static const std::array<DWORD, 256> changing = DrawIcon(0xFFF0A030u);
    static const glimmora::user::IconResource rows[] = {
        { kIconRunning, 16, 16, running.data() },
        { kIconStopped, 16, 16, stopped.data() },
        { kIconChanging, 16, 16, changing.data() },
    };
    glimmora::user::RegisterIconResources(GetModuleHandle(nullptr), rows, std::size(rows));
}

void ShowState(ULONG state, DWORD how = NIM_MODIFY)
{
    NOTIFYICONDATA data {};
    data.cbSize = sizeof data;
    data.hWnd = g_host.window;
    data.uID = kChangerIconId;
    data.uFlags = NIF_ICON | NIF_TIP | (how == NIM_ADD ? NIF_MESSAGE : 0u);
    data.uCallbackMessage = Registered().notify;
    std::string tip = std::string(kTitle) + " ";
    UINT icon = 0;
    switch (state) {
    case 0:
        tip += "[Stopped]";
        icon = kIconStopped;
        break;
    case 1:
        tip += "[Running]";
        icon = kIconRunning;
        break;
    case 2:
        tip += "[Changing]";
        icon = kIconChanging;
        break;
    default:
        break;
    }
    tip.copy(data.szTip, sizeof data.szTip - 1);
    data.hIcon = icon ? static_cast<HICON>(LoadImage(
                     GetModuleHandle(nullptr), MAKEINTRESOURCE(icon), IMAGE_ICON, 16, 16, 0))
                      : nullptr;
    Shell_NotifyIcon(how, &data);
    if (data.hIcon)
        DestroyIcon(data.hIcon);
}

ULONG EngineState()
{
    ULONG state = 0;
    if (g_host.engine)
        g_host.engine->GetState(&state);
    return state;
}

// ---- the engine --------------------------------------------------------------------------------

// The main library's storage export, found by its decorated name; null (and the library
// freed) when it is not there.
ChangerStorageEntry FindStorage(HMODULE& library)
{
    library = nullptr;
    if (g_host.storage)
        return g_host.storage;
    library = LoadLibrary("Corvan.dll");
    if (!library)
        return nullptr;
    auto entry = reinterpret_cast<ChangerStorageEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, "_kdxChangerStorage@8")));
    if (!entry) {
        FreeLibrary(library);
        library = nullptr;
    }
    return entry;
}

HRESULT StartEngine()
{
    if (g_host.engine)
        return E_FAIL;
    if (WaitForSingleObject(g_host.mutex, 1000) != WAIT_OBJECT_0)
        return E_FAIL; // the album program's changer window holds it
    HMODULE library = nullptr;
    const ChangerStorageEntry storage = FindStorage(library);
    HRESULT hr = E_FAIL;
    if (storage) {
        ComPtr<IKdxChanger> engine;
        hr = CoCreateInstance(CLSID_KdxChanger, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChanger,
            reinterpret_cast<void**>(engine.GetAddressOf()));
        if (SUCCEEDED(hr) && engine) {
            engine->Action(kChangerCreateProducers);
            engine->SetNtfWindow(g_host.window, Registered().engineEvent, Registered().engineState);
            if (const auto unknown = engine.As<IUnknown>(IID_IUnknown))
                storage(1, unknown.Get());
            engine->SetState(1);
            g_host.engine = engine.Detach();
        }
    }
    if (library)
        FreeLibrary(library);
    if (!g_host.engine)
        ReleaseMutex(g_host.mutex);
    return hr;
}

void StopEngine()
{
    if (!g_host.engine)
        return;
    HMODULE library = nullptr;
    if (const ChangerStorageEntry storage = FindStorage(library)) {
        ComPtr<IUnknown> unknown;
        if (SUCCEEDED(g_host.engine->QueryInterface(
                IID_IUnknown, reinterpret_cast<void**>(unknown.GetAddressOf()))))
            storage(0, unknown.Get());
    }
    if (library)
        FreeLibrary(library);
    g_host.engine->SetNtfWindow(nullptr, 0, 0);
    g_host.engine->Action(kChangerDropProducers);
    // The producers have stopped, but an event one of them posted just before still waits
    // in this window's queue with the reference it carries: nothing will hand it to the
    // engine now, so the reference is let go here.
    if (g_host.window) {
        const UINT event = Registered().engineEvent;
        MSG pending {};
        while (PeekMessage(&pending, g_host.window, event, event, PM_REMOVE))
            ComPtr<IUnknown>::Adopt(reinterpret_cast<IUnknown*>(pending.lParam)).Reset();
    }
    // The host's reference goes back into a holder here (see Host for why it is plain).
    ComPtr<IKdxChanger>::Adopt(std::exchange(g_host.engine, nullptr)).Reset();
    ReleaseMutex(g_host.mutex);
}

// The description the engine left for its last failure on this thread, else fallback.
std::string EngineProblem(const std::string& fallback)
{
    ComPtr<IErrorInfo> info;
    BSTR text = nullptr;
    std::string problem = fallback;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info
        && SUCCEEDED(info->GetDescription(&text)) && text) {
        problem = glimmora::os::Utf8FromWide(reinterpret_cast<const char16_t*>(text));
        SysFreeString(text);
    }
    return problem;
}

// The person hears once why the changer's pictures do not show (the desktop takes none, or the
// album has none to give), not at every event that finds it so: as a notice by the icon, and
// in the changer window when it is open, which the broadcast reaches in its own program. Once
// a picture shows again, a new failure is told again.
void TellProblem(HRESULT hr)
{
    if (SUCCEEDED(hr)) {
        g_host.toldProblem = false;
        return;
    }
    if (g_host.toldProblem)
        return;
    g_host.toldProblem = true;
    std::string kept = ChangerWallpaperProblem();
    if (kept.empty())
        kept = "The wallpaper changer could not show a picture; the wallpaper is left as it was.";
    const std::string problem = EngineProblem(kept);
    NOTIFYICONDATA data {};
    data.cbSize = sizeof data;
    data.hWnd = g_host.window;
    data.uID = kChangerIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_WARNING;
    std::string(kTitle).copy(data.szInfoTitle, sizeof data.szInfoTitle - 1);
    problem.copy(data.szInfo, sizeof data.szInfo - 1);
    Shell_NotifyIcon(NIM_MODIFY, &data);
    PostMessage(HWND_BROADCAST, RegisterWindowMessage(kChangerProblemMessage), 0, 0);
}

// ---- the menu
// ------------------------------------------------------------------------------------

HMENU MakeMenu()
{
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, ID_CHG_START_STOP, "Start");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, ID_CHG_NEXT, "&Next");
    AppendMenu(popup, MF_STRING, ID_CHG_RESTORE, "&Restore");
    AppendMenu(popup, MF_STRING, ID_CHG_CLEAR, "C&lear");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, ID_CHG_SETUP, "S&etup...");
    AppendMenu(popup, MF_STRING, ID_CHG_ABOUT, "&About...");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, ID_CHG_CLOSE, "&Close");
    return popup;
}

void PrepareMenu(HMENU menu)
{
    if (g_host.engine) {
        const ULONG state = EngineState();
        ModifyMenu(menu, ID_CHG_START_STOP, MF_BYCOMMAND | MF_STRING, ID_CHG_START_STOP,
            state == 1 ? "S&top" : "&Start");
        SetMenuDefaultItem(menu, ID_CHG_START_STOP, FALSE);
        EnableMenuItem(menu, ID_CHG_NEXT, MF_BYCOMMAND | (state == 1 ? MF_ENABLED : MF_GRAYED));
        return;
    }
    for (UINT id : { ID_CHG_START_STOP, ID_CHG_NEXT, ID_CHG_RESTORE, ID_CHG_CLEAR })
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}

void ShowMenu(HWND window)
{
    HMENU popup = MakeMenu();
    POINT at {};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, window, nullptr);
    DestroyMenu(popup);
}

// The changer window of the album program beside this one.
void RunSetup()
{
    // The album program: beside this host when built, in bin/ when installed.
    const std::string folder = glimmora::ProgramInstallLayout().programs;
    PROCESS_INFORMATION process {};
    if (glimmora::CreateProcessArgv({ folder + "/corva", "-wpc" }, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void OnCommand(HWND window, UINT id)
{
    switch (id) {
    case ID_CHG_START_STOP:
        if (g_host.engine)
            g_host.engine->SetState(EngineState() == 0 ? 1 : 0);
        break;
    case ID_CHG_NEXT:
        if (g_host.engine)
            g_host.engine->Action(kChangerNextPicture);
        break;
    case ID_CHG_RESTORE:
        if (g_host.engine)
            TellProblem(g_host.engine->Action(kChangerRestoreWallpaper));
        break;
    case ID_CHG_CLEAR:
        if (g_host.engine)
            TellProblem(g_host.engine->Action(kChangerClearWallpaper));
        break;
    case ID_CHG_SETUP:
        RunSetup();
        break;
    case ID_CHG_ABOUT:
        MessageBox(window,
            "Glimmora Wallpaper Changer\nChanges the desktop picture on its schedules.", kTitle,
            MB_OK | MB_ICONINFORMATION);
        break;
    case ID_CHG_CLOSE:
        PostMessage(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Messages& m = Registered();
    if (message == m.notify) {
        if (wParam == kChangerIconId && lParam == WM_LBUTTONDOWN)
            PostMessage(window, m.notifyMenu, 0, 0);
        if (wParam == kEndHost) {
            DestroyWindow(window);
            return 0;
        }
    }
    if (message == m.notifyMenu)
        ShowMenu(window);
    if (message == m.engineEvent && g_host.engine)
        TellProblem(g_host.engine->ProcessNtfMessage(
            static_cast<UINT>(wParam), static_cast<LONG_PTR>(lParam)));
    if (message == m.sync) {
        if (wParam)
            StopEngine();
        else
            StartEngine();
        ShowState(EngineState());
    }
    switch (message) {
    case WM_DESTROY:
        StopEngine();
        {
            NOTIFYICONDATA data {};
            data.cbSize = sizeof data;
            data.hWnd = window;
            data.uID = kChangerIconId;
            Shell_NotifyIcon(NIM_DELETE, &data);
        }
        g_host.window = nullptr;
        PostQuitMessage(0);
        break;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_TIMECHANGE:
        if (g_host.engine)
            g_host.engine->Action(kChangerTimeChanged);
        break;
    case MM_MCINOTIFY: // a picture's music ended: the engine closes its device
        if (g_host.engine)
            g_host.engine->ProcessMCIMessage(static_cast<UINT>(wParam), lParam);
        break;
    case WM_INITMENUPOPUP:
        PrepareMenu(reinterpret_cast<HMENU>(wParam));
        break;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        break;
    default:
        break;
    }
    if (message == m.engineState)
        ShowState(static_cast<ULONG>(lParam));
    return DefWindowProc(window, message, wParam, lParam);
}

// The engine's class, offered in this process: the engine posts to this program's window.
void OfferEngineClass()
{
    static DWORD cookie = 0;
    if (cookie)
        return;
    ComPtr<IClassFactory> factory;
    if (SUCCEEDED(CorvaceGetClassObject(
            CLSID_KdxChanger, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()))))
        CoRegisterClassObject(
            CLSID_KdxChanger, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
}

} // namespace

void SetChangerStorageEntry(ChangerStorageEntry entry)
{
    g_host.storage = entry;
}

IKdxChanger* ChangerHostEngine()
{
    return ComPtr<IKdxChanger>(g_host.engine).Detach(); // the caller's reference
}

HWND CreateChangerHostWindow()
{
    InitCommonControls();
    RegisterIcons();
    WNDCLASS wc {};
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = kChangerHostClass;
    if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    g_host.window = CreateWindow(kChangerHostClass, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
        nullptr, nullptr, wc.hInstance, nullptr);
    if (!g_host.window)
        return nullptr;
    ShowState(0, NIM_ADD);
    if (!g_host.mutex)
        g_host.mutex = CreateMutex(nullptr, FALSE, "KDX_CHANGER_SYNC_MUTEX");
    OfferEngineClass();
    if (SUCCEEDED(StartEngine()))
        ShowState(EngineState());
    return g_host.window;
}

int RunChangerHost()
{
    if (FindWindow(kChangerHostClass, nullptr))
        return 0;
    CoInitialize(nullptr);
    // The main library stays loaded while the host runs, as the storage calls come and go.
    HMODULE library = LoadLibrary("Corvan.dll");
    if (!CreateChangerHostWindow()) {
        if (library)
            FreeLibrary(library);
        CoUninitialize();
        return -2;
    }
    MSG msg {};
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A quit the window did not post (another part of the program, a logout of the desktop)
    // ends the loop with the window and its engine still there: the window closes
    // now, so that the engine's state is saved and the engine let go with the mutex, not
    // left running while the program ends.
    if (g_host.window)
        DestroyWindow(g_host.window);
    CoUninitialize();
    if (library)
        FreeLibrary(library);
    if (g_host.mutex)
        CloseHandle(g_host.mutex);
    g_host.mutex = nullptr;
    return static_cast<int>(msg.wParam);
}
