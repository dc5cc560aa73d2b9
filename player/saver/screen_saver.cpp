// player/saver/screen_saver.cpp
//
// The screen saver's command line, host, settings dialog and window (see screen_saver.h).
#include "player/saver/screen_saver.h"

#include "player/windows/player_commands.h"
#include "player/windows/player_master.h"

#include "player/engine/image_decoders.h"
#include "player/engine/packaged_show.h"
#include "player/engine/settings_store.h"
#include "player/engine/show_player.h"

#include "platform/ole/com_runtime.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/foreign_window.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <new>

namespace {

// Runs the slideshow player as a screen saver, from the command line to the exit code. SaverMain
// either opens the settings dialog, which reads and writes the INI store of the attached show, or
// starts COM and the player's master window and puts a CScreenSaver on the screen or inside a
// foreign window. Creating that window builds the player, host, sound side and view; only then is
// the show opened, and messages pass through Dispatch until m_ended is set. WM_DESTROY takes these
// parts down, so the saver must go before the master shuts down and COM is released.
const char kUsage[] = "usage: kdplayss /s            run the screen saver\n"
                      "       kdplayss [/c]          its settings\n"
                      "       kdplayss /p <window>   a preview inside that window\n";

// How far the mouse may drift (in pixels, either way) before it counts as the user's.
const LONG kMouseSlack = 4;

// Wraps the player's own show source and pins it to the running program's file: paths passed in
// are ignored, and the program path is used instead. Calls that need the inner source check
// m_inner first, because the constructor does not report a failed creation.
class CScreenSaverHost final : public CRefCounted<Implements<IShowSource>> {
public:
    CScreenSaverHost() { CreateShowSource(m_inner.GetAddressOf()); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // The database belongs to the inner source, so this one interface is handed out from
        // there. The pointer it returns is an interface of the inner object, not of this wrapper.
        if (ppv && riid == IID_IShowDatabase) {
            *ppv = nullptr;
            return m_inner ? m_inner->QueryInterface(riid, ppv) : E_POINTER;
        }
        return CRefCounted::QueryInterface(riid, ppv);
    }
    // The saver plays the show it carries and nothing else.
    STDMETHODIMP SetPath(LPCSTR) override { return S_OK; }
    STDMETHODIMP_(void) Stop() override
    {
        if (m_inner)
            m_inner->Stop();
    }
    STDMETHODIMP_(BYTE) UsesIniSettings() override { return TRUE; }
    STDMETHODIMP Open(LPCSTR) override
    {
        // Fails for a program without an attached show and also while a show is open, so a caller
        // has to Close before opening again.
        if (!m_inner || !GetPackagedShowInfo(nullptr) || m_inner->IsOpen())
            return E_FAIL;
        return m_inner->Open(GetOwnProgramPath().c_str());
    }
    STDMETHODIMP_(void) Close() override
    {
        if (m_inner)
            m_inner->Close();
    }
    STDMETHODIMP_(BYTE) IsOpen() override { return m_inner && m_inner->IsOpen(); }
    STDMETHODIMP_(void) GetPath(CString& path) override { path = GetOwnProgramPath().c_str(); }
    // The saver's window makes its view itself.
    STDMETHODIMP CreateViews(std::vector<ViewEntry>&) override { return S_OK; }

private:
    ComPtr<IShowSource> m_inner; // the player's source, which opens a program's own show
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;

// Positions are in dialog units. The items with id 0xFFFF are never looked up; the other ids must
// match the ones ScreenSaverConfigureDialog reads and writes. The order of the items is also the
// tab order, and the "&" of the delay label leads to the edit field because that field comes right
// after it.
const DLGITEMTEMPLATE kSetupItems[] = {
    { "Button", "Options", 0xFFFF, kChild | BS_GROUPBOX, 0, 7, 7, 206, 74 },
    { "Static", "&Delay between images:", 0xFFFF, kChild, 0, 14, 22, 82, 8 },
    { "Edit", "", IDC_SAVER_DELAY, kChild | WS_BORDER | WS_TABSTOP | ES_NUMBER, 0, 98, 20, 36, 12 },
    { "Static", "second(s)", 0xFFFF, kChild, 0, 138, 22, 50, 8 },
    { "Button", "Display &captions", IDC_SAVER_CAPTIONS, kCheck, 0, 14, 38, 180, 10 },
    { "Button", "&Play music and sound annotations", IDC_SAVER_SOUND, kCheck, 0, 14, 52, 180, 10 },
    { "Button", "&Enable transitions", IDC_SAVER_TRANSITIONS, kCheck, 0, 14, 66, 180, 10 },
    { "Button", "OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 107, 88, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 88, 50, 14 },
};
const DLGTEMPLATE kSetupDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Glimmora Slideshow Screen Saver Setup", 8, "MS Sans Serif", 0, 0, 220, 109, kSetupItems,
          static_cast<WORD>(std::size(kSetupItems)) };

// The check boxes and the INI keys they keep.
struct SaverFlag {
    int id;
    const char* key;
};
// Both the loading and the saving loop of the dialog walk this table, so a new check box needs a
// row here and an item in kSetupItems. A key that is renamed loses the value stored under the old
// name.
const SaverFlag kSaverFlags[] = { { IDC_SAVER_CAPTIONS, "captions" }, { IDC_SAVER_SOUND, "sound" },
    { IDC_SAVER_TRANSITIONS, "transitions" } };

} // namespace

// The result is 0 for every state but Packaged, and the settings dialog takes 0 to mean that there
// is no section to read or write.
ULONGLONG GetPackagedShowSettingsId()
{
    const PackagedShowInfo& own = GetOwnPackagedShowInfo();
    return own.state == PackagedShowState::Packaged ? own.settingsId : 0;
}

HRESULT CreateScreenSaverHost(IShowSource** host)
{
    if (!host)
        return E_INVALIDARG;
    *host = nullptr;
    auto* object = new (std::nothrow) CScreenSaverHost();
    if (!object)
        return E_OUTOFMEMORY;
    *host = object;
    return S_OK;
}

// Nothing has to be registered: the setup template uses only the system's Button, Static and Edit
// classes.
BOOL RegisterDialogClasses(HINSTANCE)
{
    return TRUE;
}

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const ULONGLONG id = lParam ? *reinterpret_cast<const ULONGLONG*>(lParam) : 0;
        // The pointer is kept, not the id itself, so that IDOK can find the section again. The
        // ULONGLONG it points at must outlive the dialog.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        ComPtr<ISettingsStore> store;
        if (id == 0 || FAILED(CreateIniSettingsStore(store.GetAddressOf(), id)))
            return TRUE; // a copy without a show: the template's empty values
        // A delay the store does not have shows as 10 seconds, and the flags below start as
        // checked in the same way.
        DWORD delay = 10;
        ReadIntSetting(store.Get(), "delay", 10, delay);
        SetDlgItemInt(dialog, IDC_SAVER_DELAY, delay, FALSE);
        for (const SaverFlag& flag : kSaverFlags) {
            BYTE on = 1;
            ReadBoolSetting(store.Get(), flag.key, 1, on);
            CheckDlgButton(dialog, flag.id, on ? BST_CHECKED : BST_UNCHECKED);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const auto* idPointer
                = reinterpret_cast<const ULONGLONG*>(GetWindowLongPtr(dialog, DWLP_USER));
            const ULONGLONG id = idPointer ? *idPointer : 0;
            ComPtr<ISettingsStore> store;
            if (id != 0 && SUCCEEDED(CreateIniSettingsStore(store.GetAddressOf(), id))) {
                // GetDlgItemInt clears number for an empty field or one that does not fit, which
                // tells those cases apart from a typed 0.
                BOOL number = FALSE;
                const UINT delay = GetDlgItemInt(dialog, IDC_SAVER_DELAY, &number, FALSE);
                // 0, no number or more than the player takes keeps the stored delay.
                if (number && delay != 0 && delay <= kMaxSlideDelay)
                    WriteIntSetting(store.Get(), "delay", delay);
                for (const SaverFlag& flag : kSaverFlags)
                    WriteBoolSetting(store.Get(), flag.key,
                        IsDlgButtonChecked(dialog, flag.id) == BST_CHECKED ? 1 : 0);
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// The dialog gets the address of the by-value parameter. That works because DialogBoxIndirectParam
// returns only after the dialog has ended; a modeless dialog would be left with a dangling
// pointer.
INT_PTR RunSaverSetup(HWND owner, ULONGLONG settingsId)
{
    RegisterDialogClasses(nullptr);
    return DialogBoxIndirectParam(nullptr, &kSetupDialog, owner, &ScreenSaverConfigureDialog,
        reinterpret_cast<LPARAM>(&settingsId));
}

// Keeps state between calls: the first mouse position seen stays the reference for good, so slow
// drift adds up. With the first move at (100, 100), a move to (104, 96) is still within the slack
// of 4, while (105, 100) ends the saver.
BOOL SaverInput::EndsSaver(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return TRUE;
    // The coordinates are signed 16-bit values: 0xFFFF means -1, as happens left of or above the
    // window, and without the casts it would read as 65535.
    case WM_MOUSEMOVE: {
        // The first move only says where the mouse rests.
        POINT at { static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)) };
        // Moves may come from the frame or from the view inside it, each in its own client
        // coordinates. Screen coordinates make them comparable.
        if (msg.hwnd)
            ClientToScreen(msg.hwnd, &at);
        if (!seen) {
            seen = TRUE;
            first = at;
            return FALSE;
        }
        return std::labs(at.x - first.x) > kMouseSlack || std::labs(at.y - first.y) > kMouseSlack;
    }
    default:
        return FALSE;
    }
}

// --- The saver's window -------------------------------------------------------------------

CScreenSaver::~CScreenSaver()
{
    // Destroying the window here runs OnDestroy while the player, host and view members are still
    // alive.
    if (IsWindow())
        DestroyWindow();
}

// Works once per window: a second call while the window exists returns FALSE. Create runs
// OnCreate, so the player and the view are ready when the focus is set and the show is opened.
BOOL CScreenSaver::Start(const RECT* rect)
{
    if (m_hWnd)
        return FALSE;
    RECT screen { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    if (!Create(nullptr, rect ? rect : &screen, kPlayerTitle,
            WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOPMOST))
        return FALSE;
    SetForegroundWindow(m_hWnd);
    m_view.SetFocus();
    OpenHostsShow();
    return TRUE;
}

BOOL CScreenSaver::StartPreview(unsigned long preview)
{
    int width = 0, height = 0;
    if (m_hWnd || !glimmora::user::ForeignWindowSize(preview, &width, &height))
        return FALSE;
    // Set before the window exists, so that Dispatch never treats input as the end of a preview.
    m_preview = TRUE;
    // Made hidden: it goes inside the desktop's window before it first shows.
    RECT area { 0, 0, width, height };
    if (!Create(nullptr, &area, kPlayerTitle, WS_POPUP | WS_CLIPCHILDREN, 0))
        return FALSE;
    // If the foreign window has gone since its size was read, the hidden window is destroyed again
    // and the caller sees the failure.
    if (!glimmora::user::ShowInsideForeignWindow(m_hWnd, preview)) {
        DestroyWindow();
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    OpenHostsShow();
    return TRUE;
}

void CScreenSaver::OpenHostsShow()
{
    // The host's show: a copy without one stays an empty screen until the user comes back.
    CString path;
    m_host->GetPath(path);
    // Music starts only once the show is open; the sound side may be missing, and the show then
    // plays without it.
    if (m_player->OpenShow(path) && m_sound)
        m_sound->StartMusic();
}

// The input check comes before the message is dispatched, so the key or click that ends the saver
// does not also reach the view. The return value is read from m_ended again at the end, because
// the dispatched message may have destroyed the window.
BOOL CScreenSaver::Dispatch(const MSG& msg)
{
    if (m_ended)
        return FALSE;
    if (!m_preview && m_input.EndsSaver(msg)) {
        DestroyWindow();
        return FALSE;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return !m_ended;
}

int CScreenSaver::Run()
{
    MSG msg {};
    // The loop ends by m_ended, which OnDestroy sets; no quit message is posted. A WM_QUIT or an
    // error from GetMessage ends it as well.
    while (!m_ended && GetMessage(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
    return 0;
}

LRESULT CScreenSaver::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Returning -1 from WM_CREATE makes the creation of the window fail, so Start and StartPreview
    // return FALSE.
    if (FAILED(CShowPlayer::Create(m_player.GetAddressOf()))
        || FAILED(CreateScreenSaverHost(m_host.GetAddressOf())))
        return -1;
    m_sound = CPlayerSoundSide::Create();
    RECT client {};
    GetClientRect(&client);
    m_view.Attach(m_player.Get(), this);
    if (!m_view.Create(m_hWnd, &client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))
        return -1;
    // The player learns of its view, site and sound side only after the view's window exists, and
    // gets its source last.
    m_player->SetSides(&m_view, this, m_sound.Get());
    m_player->SetSource(m_host.Get());
    if (m_sound)
        m_sound->Attach(m_player.Get(), m_hWnd);
    return 0;
}

// SetTimer repeats by nature, so the timer is killed to make it fire once. This has to come before
// the player's OnTimer: the player may ask for the next slide's timer in that call, and killing it
// afterwards would cancel the new one.
LRESULT CScreenSaver::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kSlideTimer) {
        handled = FALSE;
        return 0;
    }
    ::KillTimer(m_hWnd, kSlideTimer); // one shot
    if (m_player)
        m_player->OnTimer();
    return 0;
}

// The timer and the player stop first, then sound and view let go of the player, and the host
// closes the show last. The pointers are checked because OnCreate can fail before all of them are
// made.
LRESULT CScreenSaver::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_ended = TRUE;
    ::KillTimer(m_hWnd, kSlideTimer);
    if (m_player)
        m_player->StopAndDetach();
    if (m_sound)
        m_sound->Detach();
    m_view.Attach(nullptr, nullptr);
    if (m_host) {
        m_host->Close();
        m_host->Stop();
    }
    m_host.Reset();
    // Leaves WM_DESTROY to the default handling as well.
    handled = FALSE;
    return 0;
}

void CScreenSaver::CloseFrame()
{
    // Posted rather than sent, so the window is not destroyed underneath the player code that is
    // calling.
    PostMessage(WM_CLOSE);
}

void CScreenSaver::ShowError(LPCSTR text)
{
    // A saver asks nobody: the reason goes to the error stream, on one line.
    std::string line = text ? text : "";
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "kdplayss: %s\n", line.c_str());
}

void CScreenSaver::SetSlideTimer(DWORD milliseconds)
{
    // Setting a timer with the id of a running one replaces it, so at most one slide timer is
    // pending.
    if (m_hWnd)
        ::SetTimer(m_hWnd, kSlideTimer, milliseconds, nullptr);
}

void CScreenSaver::KillSlideTimer()
{
    if (m_hWnd)
        ::KillTimer(m_hWnd, kSlideTimer);
}

int SaverMain(const std::vector<std::string>& words, FILE* out, FILE* err)
{
    int code = 0;
    try {
        const SaverCommandLine line = ParseSaverCommandLine(words);
        if (!line.error.empty()) {
            std::fprintf(err, "kdplayss: %s\n%s", line.error.c_str(), kUsage);
            return 1;
        }
        switch (line.mode) {
        case SaverMode::Configure:
            if (RunSaverSetup(nullptr, GetPackagedShowSettingsId()) == IDOK)
                std::fputs("kdplayss: settings saved\n", out);
            return 0;
        case SaverMode::Preview:
        case SaverMode::Run:
            break;
        }
        // The settings dialog has returned before this test, so the test concerns only a
        // full-screen run. Having no display counts as success here: the exit code is 0.
        if (line.mode == SaverMode::Run && CString(glimmora::user::DisplayName()) == "headless") {
            std::fputs("kdplayss: the screen saver needs a display; nothing is shown\n", err);
            return 0;
        }
        // A preview needs its window before anything is started for it.
        if (line.mode == SaverMode::Preview
            && !glimmora::user::ForeignWindowSize(line.window, nullptr, nullptr)) {
            std::fprintf(
                err, "kdplayss: there is no window 0x%lx to show the preview in\n", line.window);
            return 1;
        }
        RegisterImageDecoders();
        // CoUninitialize below must match a successful CoInitialize only, S_FALSE included, so the
        // result is kept until then.
        const HRESULT com = CoInitialize(nullptr);
        // The player's application object in screen-saver mode: its hidden master window
        // takes the image loader's preloads; the saver's own window plays on this thread.
        CPlayerMaster* master = GetPlayerMaster();
        master->SetStreams(out, err);
        // The mode is passed before Start, so that the master already knows it when its window is
        // made.
        master->ProcessCommandLine({ "/screensaver" });
        if (FAILED(master->Start())) {
            std::fputs("kdplayss: the screen saver's window cannot be made\n", err);
            code = 1;
        } else {
            // The block ends the saver's life before Shutdown and CoUninitialize, so its COM
            // pointers are released while COM is still running.
            CScreenSaver saver;
            if (line.mode == SaverMode::Preview ? saver.StartPreview(line.window) : saver.Start())
                saver.Run();
            else {
                std::fputs("kdplayss: the screen saver's window cannot be made\n", err);
                code = 1;
            }
        }
        master->Shutdown(TRUE);
        if (SUCCEEDED(com))
            CoUninitialize();
    } catch (const std::exception& e) {
        std::fprintf(err, "kdplayss: %s\n", e.what());
        code = 1;
    } catch (...) {
        code = 1;
    }
    std::fflush(out);
    return code;
}
