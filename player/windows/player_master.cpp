// player/windows/player_master.cpp
//
// Start-up of the player program, its master window with the frame set and the joins of
// the frames' threads, and its headless walk through a show.
#include "player/windows/player_master.h"

#include "player/windows/headless_play.h"
#include "player/windows/open_show_dialog.h"
#include "player/windows/player_frame.h"
#include "player/windows/player_install.h"

#include "player/engine/image_decoders.h"
#include "player/engine/image_loader.h"
#include "player/engine/item_path.h"
#include "player/engine/packaged_show.h"
#include "player/engine/show_listing.h"
#include "player/engine/show_source.h"

#include "platform/ole/com_runtime.h"
#include "platform/win32/user/user.h"

#include <exception>

namespace {

const char kWindowFailed[] = "kdplayer: the player's window cannot be made\n";

const char kUsage[] = "usage: kdplayer [show.kds]\n"
                      "       kdplayer /install | /uninstall [/silent]\n"
                      "Plays a slideshow package; a player made with a show attached plays "
                      "that show.\n";

// The short display name of a stored image format code.
const char* FormatName(DWORD format)
{
    switch (format) {
    case 6:
        return "Windows Bitmap";
    case 10:
    case 21:
    case 23:
        return "JPEG";
    case 98:
    case 101:
        return "Exif";
    default:
        return "Unknown";
    }
}

const char* PlaceName(DWORD inside)
{
    switch (inside) {
    case kInsidePackage:
        return "inside the package";
    case kInsideStoredPaths:
        return "at their own paths";
    default:
        return "in folders beside the show";
    }
}

std::string Printable(const CString& text)
{
    // A caption may hold line breaks and other control characters: one item, one line.
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return out;
}

CString LongDate(ULONGLONG created)
{
    FILETIME utc { static_cast<DWORD>(created), static_cast<DWORD>(created >> 32) };
    FILETIME local {};
    SYSTEMTIME st {};
    char text[256] = {};
    if (created == 0 || !FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)
        || !GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, sizeof text))
        return CString();
    return CString(text);
}

bool DiskItemMissing(const CString& itemPath)
{
    CString scheme;
    SplitItemPath(itemPath, &scheme, nullptr, nullptr, nullptr);
    return scheme.IsEmpty() && GetFileAttributes(itemPath) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& words)
{
    PlayerCommandLine line;
    for (const std::string& word : words) {
        if (word == "/screensaver")
            line.screensaver = TRUE;
        else if (word == "/install")
            line.install = TRUE;
        else if (word == "/uninstall")
            line.uninstall = TRUE;
        else if (word == "/silent")
            line.silent = TRUE;
        else if (word == "--help" || word == "-h" || word == "/?")
            line.help = TRUE;
        else if (word.empty())
            continue;
        else if (!line.showPath.IsEmpty())
            line.error = "more than one show named: \"" + std::string(line.showPath) + "\" and \""
                + word + "\"";
        else {
            // A path handed on with its quotes (from a shell entry that quoted it twice)
            // loses them; a lone quote stays.
            CString path(word.c_str());
            if (path.GetLength() > 1 && path[0] == '"') {
                path = path.Mid(1);
                if (!path.IsEmpty() && path[path.GetLength() - 1] == '"')
                    path = path.Left(path.GetLength() - 1);
            }
            line.showPath = path;
        }
    }
    return line;
}

int CPlayerMaster::ProcessCommandLine(const std::vector<std::string>& words)
{
    m_commandLine = ParsePlayerCommandLine(words);
    const PlayerCommandLine& line = m_commandLine;
    if (!line.error.empty()) {
        std::fprintf(m_err, "kdplayer: %s\n%s", line.error.c_str(), kUsage);
        return 1;
    }
    if (line.help) {
        std::fputs(kUsage, m_out);
        return 1;
    }
    if (line.screensaver)
        return 0;
    if (line.uninstall) {
        const HRESULT hr = UninstallPlayer();
        if (!line.silent) {
            if (SUCCEEDED(hr))
                std::fputs("kdplayer: the player was removed from the desktop\n", m_out);
            else
                std::fprintf(m_err, "kdplayer: the player could not be removed (0x%08X)\n",
                    static_cast<unsigned>(hr));
        }
        return 1;
    }
    if (line.install) {
        char program[4096] = {};
        const DWORD n = GetModuleFileName(nullptr, program, sizeof program);
        const HRESULT hr = n > 0 && n < sizeof program ? InstallPlayer(program) : E_FAIL;
        if (!line.silent) {
            if (SUCCEEDED(hr))
                std::fputs(
                    "kdplayer: the player opens show packages (*.kds) from the desktop\n", m_out);
            else
                std::fprintf(m_err, "kdplayer: the player could not be installed (0x%08X)\n",
                    static_cast<unsigned>(hr));
        }
        return 1;
    }
    return 0;
}

HRESULT CPlayerMaster::Start()
{
    const PackagedShowInfo& own = GetOwnPackagedShowInfo();
    if (own.state == PackagedShowState::Damaged || own.state == PackagedShowState::Unreadable) {
        // The program says it carries a show but the record cannot be followed: play
        // nothing rather than whatever the offset points at.
        std::fprintf(m_err, "kdplayer: cannot play the show attached to this program: %s\n",
            own.message.c_str());
        return kExitRefused;
    }
    const BOOL packaged = m_commandLine.screensaver || GetPackagedShowInfo(nullptr);
    const bool display = CString(glimmora::user::DisplayName()) != "headless";
    if (m_commandLine.screensaver) {
        // The saver's own window plays; the master only serves the image loader.
        if (!display) {
            std::fputs("kdplayer: the screen saver needs a display; nothing is shown\n", m_err);
            return S_OK;
        }
        return CreateMasterWindow() ? S_OK : E_FAIL;
    }
    CString path = packaged ? CString() : m_commandLine.showPath;
    if (!packaged && path.IsEmpty()) {
        // On a display the shows beside the program are offered; without windows there is
        // no chooser to ask.
        int count = 0;
        if (display && !OpenShowDialog(nullptr, nullptr, path, count))
            return 1; // the user cancelled
        if (path.IsEmpty()) {
            std::fprintf(m_err, "kdplayer: no show named\n%s", kUsage);
            return 1;
        }
    }
    RegisterImageDecoders();
    // On a display the show plays in the player's window; without one it is listed and
    // played headless.
    if (display)
        return PlayInFrame(path);
    return WalkShow(path) ? S_OK : kExitRefused;
}

ComPtr<IShowSource> CPlayerMaster::MakeSource(const CString& givenPath, CString& path)
{
    ComPtr<IShowSource> source;
    if (FAILED(CreateShowSource(source.GetAddressOf()))) {
        std::fputs("kdplayer: out of memory\n", m_err);
        return source;
    }
    // A player copy's source answers with its own show whatever it is given.
    source->SetPath(givenPath);
    source->GetPath(path);
    return source;
}

BOOL CPlayerMaster::WalkShow(const CString& givenPath)
{
    CString path;
    ComPtr<IShowSource> source = MakeSource(givenPath, path);
    if (!source)
        return FALSE;
    if (FAILED(source->Open(path))) {
        std::fprintf(m_err, "kdplayer: cannot play \"%s\": it is missing or no show package\n",
            LPCSTR(path));
        return FALSE;
    }
    ComPtr<IShowDatabase> database;
    source->QueryInterface(IID_IShowDatabase, reinterpret_cast<void**>(database.GetAddressOf()));
    DWORD offset = 0;
    GetPackagedShowInfo(&offset);
    ShowContent content;
    std::string message;
    const HRESULT hr = database ? LoadShowContent(database.Get(), path, offset, content, message)
                                : E_NOINTERFACE;
    source->Close();
    if (FAILED(hr)) {
        std::fprintf(m_err, "kdplayer: cannot play \"%s\": %s\n", LPCSTR(path),
            message.empty() ? "it cannot be read" : message.c_str());
        return FALSE;
    }
    const ShowSettings& s = content.settings;
    if (s.HasPassword()) {
        std::fprintf(m_err,
            "kdplayer: \"%s\" is locked with a password, which only the player's window can "
            "ask for\n",
            LPCSTR(path));
        return FALSE;
    }

    std::string heading = s.title.IsEmpty() ? std::string(kTextUnknownTitle) : Printable(s.title);
    if (!s.author.IsEmpty())
        heading += " by " + Printable(s.author);
    const CString date = LongDate(s.created);
    if (!date.IsEmpty())
        heading += ", created " + std::string(date);
    std::fprintf(m_out, "%s\n", heading.c_str());
    std::fprintf(m_out, "%zu slide%s, %zu music track%s; files %s; %lu s a slide\n",
        content.items.size(), content.items.size() == 1 ? "" : "s", content.music.size(),
        content.music.size() == 1 ? "" : "s", PlaceName(s.inside),
        static_cast<unsigned long>(s.options.delay));
    const size_t count = content.items.size();
    for (size_t i = 0; i < count; ++i) {
        const ShowItem& item = content.items[i];
        const EntityInfo& e = item.entity;
        std::string line = "  " + std::to_string(i + 1) + "/" + std::to_string(count) + "  "
            + Printable(e.file.path) + "  " + std::to_string(e.image.width) + " x "
            + std::to_string(e.image.height) + ", " + std::to_string(e.image.bitsPerPixel)
            + " bpp, " + FormatName(e.image.format) + ", " + std::to_string(e.file.size) + " bytes";
        if (!e.data.caption.IsEmpty())
            line += "  \"" + Printable(e.data.caption) + "\"";
        if (!e.data.soundPath.IsEmpty())
            line += "  sound " + Printable(e.data.soundPath);
        if (DiskItemMissing(item.itemPath))
            line += "  (missing: " + Printable(item.itemPath) + ")";
        std::fprintf(m_out, "%s\n", line.c_str());
    }
    for (const CString& track : content.music) {
        CString name;
        GetItemFileName(track, name);
        std::fprintf(m_out, "  music  %s\n", Printable(name).c_str());
    }
    // Then the show is played as a frame would play it, without the screen.
    CString played;
    ComPtr<IShowSource> player = MakeSource(givenPath, played);
    if (!player)
        return FALSE;
    CHeadlessPlay play(m_out, m_err);
    return play.Play(player.Get(), path);
}

HRESULT CPlayerMaster::PlayInFrame(const CString& givenPath)
{
    if (!CreateMasterWindow()) {
        std::fputs(kWindowFailed, m_err);
        return E_FAIL;
    }
    CString path;
    ComPtr<IShowSource> source = MakeSource(givenPath, path);
    ComPtr<CPlayerFrame> frame;
    HRESULT hr = source ? CreatePlayerFrame(frame.GetAddressOf()) : E_OUTOFMEMORY;
    // The frame registers itself and opens the show on its own thread.
    if (SUCCEEDED(hr))
        hr = frame->Start(source.Get(), TRUE);
    if (FAILED(hr)) {
        std::fputs(kWindowFailed, m_err);
        DestroyWindow();
    }
    return hr;
}

// --- The master window and the frame set -------------------------------------------------

UINT GetMasterRotMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_MASTER_ROT");
    return message;
}

CPlayerMaster::~CPlayerMaster()
{
    // At the process's end: references only, nobody is waited for.
    m_pendingJoins.Clear();
    std::map<IFrameThread*, ComPtr<IFrameThread>> frames;
    std::lock_guard<std::mutex> hold(m_frameLock);
    frames.swap(m_frames);
}

BOOL CPlayerMaster::CreateMasterWindow()
{
    if (m_hWnd)
        return TRUE;
    const RECT empty {};
    if (!Create(GetDesktopWindow(), &empty, nullptr, 0, 0))
        return FALSE;
    ShowWindow(SW_HIDE);
    {
        std::lock_guard<std::mutex> hold(m_frameLock);
        m_masterWindow = m_hWnd;
    }
    GetImageLoader()->SetNotifyWindow(m_hWnd);
    return TRUE;
}

void CPlayerMaster::AddFrame(IFrameThread* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::mutex> hold(m_frameLock);
    m_frames.try_emplace(frame, ComPtr<IFrameThread>(frame));
}

void CPlayerMaster::RemoveFrame(IFrameThread* frame)
{
    const ComPtr<IFrameThread> held(frame);
    HWND master = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_frameLock);
        auto found = m_frames.find(frame);
        if (found == m_frames.end())
            return;
        // Without a master window to tell, the record waits for Shutdown to join it.
        master = m_masterWindow;
        m_pendingJoins.Add(
            kMasterRotKey, held, master ? std::vector<HWND> { master } : std::vector<HWND> {});
        m_frames.erase(found);
    }
    // A notification, told outside the frame lock: this thread never waits for the main
    // thread, which may be about to wait for this one, and a master on this very thread
    // (its handler runs at once) finds the set as it now is. The join waits for this thread
    // anyway, so it cannot come before the set has let the frame go.
    if (master)
        m_pendingJoins.Tell(kMasterRotKey, { master });
}

size_t CPlayerMaster::GetFrameCount()
{
    std::lock_guard<std::mutex> hold(m_frameLock);
    return m_frames.size();
}

void CPlayerMaster::CloseAllFrames()
{
    std::map<IFrameThread*, ComPtr<IFrameThread>> frames;
    {
        std::lock_guard<std::mutex> hold(m_frameLock);
        frames.swap(m_frames);
    }
    for (auto& [pointer, frame] : frames)
        frame->WaitForThread(INFINITE);
}

void CPlayerMaster::ClearPendingJoins()
{
    for (ComPtr<IFrameThread>& frame : m_pendingJoins.TakeAll())
        frame->WaitForThread(INFINITE);
}

void CPlayerMaster::JoinFinishedFrame()
{
    ComPtr<IFrameThread> frame;
    if (!m_pendingJoins.Get(kMasterRotKey, m_hWnd, &frame))
        return;
    // The thread has left its loop and is leaving RemoveFrame: a short wait.
    frame->WaitForThread(INFINITE);
}

void CPlayerMaster::OnFrameWindowFailed()
{
    if (!m_frameWindowFailed.exchange(true))
        std::fputs(kWindowFailed, m_err);
}

LRESULT CPlayerMaster::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // While a frame runs the program goes on; its end closes the master.
    if (GetFrameCount() == 0)
        DestroyWindow();
    return 0;
}

LRESULT CPlayerMaster::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    {
        std::lock_guard<std::mutex> hold(m_frameLock);
        m_masterWindow = nullptr;
    }
    GetImageLoader()->SetNotifyWindow(nullptr);
    // The saver's own loop ends with its window, and Shutdown destroys this one.
    if (!m_commandLine.screensaver)
        PostQuitMessage(0);
    return 0;
}

LRESULT CPlayerMaster::OnMasterRot(UINT, WPARAM, LPARAM, BOOL&)
{
    JoinFinishedFrame();
    if (GetFrameCount() == 0 && !m_commandLine.screensaver)
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CPlayerMaster::OnImageLoadNotify(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // A preload has news: its picture goes into the loader's cache, where a frame's view
    // finds it.
    const DWORD id = static_cast<DWORD>(wParam);
    CImageLoader* loader = GetImageLoader();
    LoadNotification notification;
    if (loader->GetNotification(id, m_hWnd, &notification) && notification.status != E_PENDING)
        loader->ReleaseRequest(
            id, m_hWnd, SUCCEEDED(notification.status) ? notification.image.Get() : nullptr);
    return 0;
}

void CPlayerMaster::Shutdown(BOOL destroyMasterWindow)
{
    GetImageLoader()->CancelAll();
    // The frames still running first: once the set is empty no new pending join can come,
    // and the table's are joined after.
    CloseAllFrames();
    ClearPendingJoins();
    if (destroyMasterWindow && m_hWnd)
        DestroyWindow();
    GetDecoderList().Clear();
}

CPlayerMaster* GetPlayerMaster()
{
    static CPlayerMaster master; // made on first use; its end lets its frames go unwaited
    return &master;
}

namespace {

constexpr char kAlreadyRunningText[]
    = "Another slideshow player is already running.\nClose it before you play another show.";

HRESULT RunPlayer(CPlayerMaster& master, const std::vector<std::string>& words, FILE* err)
{
    const int processed = master.ProcessCommandLine(words);
    if (processed != 0)
        return processed;
    if (master.IsScreenSaver()) {
        // The saver is kdplayss: this program shows no saver of its own.
        std::fputs("kdplayer: the screen saver needs a display; nothing is shown\n", err);
        return S_OK;
    }
    const HRESULT started = master.Start();
    if (started != S_OK || !master.IsWindow())
        return started; // walked headless, refused, or nothing to play
    // The main thread serves the master window until the last frame has ended.
    CMessageLoop loop;
    loop.Run();
    return master.FrameWindowFailed() ? kExitUnexpected : S_OK;
}

} // namespace

int PlayerMain(const std::vector<std::string>& words, FILE* out, FILE* err)
{
    HANDLE mutex = nullptr;
    HRESULT code = S_OK;
    CPlayerMaster* master = GetPlayerMaster();
    master->SetStreams(out, err);
    try {
        SetLastError(0);
        mutex = CreateMutex(nullptr, FALSE, "GlimmoraPlayer");
        const DWORD error = GetLastError();
        if (mutex && error == ERROR_ALREADY_EXISTS) {
            std::fputs("kdplayer: another player is running\n", err);
            // Started from a desktop, the program would otherwise end with nothing seen; the
            // running player is left as it is, and the message comes over it (full screen,
            // above the other windows).
            if (CString(glimmora::user::DisplayName()) != "headless")
                MessageBox(nullptr, kAlreadyRunningText, kPlayerTitle,
                    MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
            code = kExitAlreadyRunning;
        } else if (!mutex && error != 0) {
            code = HRESULT_FROM_WIN32(error);
        } else {
            code = RunPlayer(*master, words, err);
        }
    } catch (const std::exception& e) {
        std::fprintf(err, "kdplayer: %s\n", e.what());
        code = kExitUnexpected;
    } catch (...) {
        code = kExitUnexpected;
    }
    master->Shutdown(FALSE);
    if (mutex)
        CloseHandle(mutex);
    std::fflush(out);
    return static_cast<int>(code);
}
