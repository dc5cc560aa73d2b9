// platform/media/media_player.cpp
//
// The media-player control's window: its state hangs off the window, the playback is a
// MediaStream, news from GStreamer's threads arrives as a posted message carrying the number
// of the file it concerns (a file closed since is not reported), and a timer repaints the
// picture while playing.
#include "platform/media/media_player.h"

#include "platform/media/internal/media_stream.h"
#include "platform/win32/gdi/gdi.h"

#include <memory>
#include <mutex>

const CLSID CLSID_MediaPlayer
    = { 0x22D6F312, 0xB0F6, 0x11D0, { 0x94, 0xAB, 0x00, 0x80, 0xC7, 0x4C, 0x7E, 0x95 } };

namespace {

using glimmora::media::MediaStream;
using glimmora::media::OpenFailure;
using glimmora::media::StreamEvent;

// RegisterClass and CreateWindowEx must use the same name, hence the one constant.
constexpr char kClassName[] = "GlimmoraMediaPlayer";
// wParam: the file's number; lParam: the StreamEvent.
constexpr UINT kStreamEvent = WM_USER + 0x3F0;
constexpr UINT_PTR kFrameTimer = 1;
// A picture every 40 ms: the pace of a PAL movie, smooth enough for any the album holds.
constexpr UINT kFrameIntervalMs = 40;

// Everything one control knows. It is allocated in WM_CREATE and deleted in WM_NCDESTROY, and only
// the window procedure and the helpers it calls touch it; the stream's listener does not.
struct PlayerState {
    std::unique_ptr<MediaStream> stream;
    // Grows by one with each successful open and is not reset by a close.
    WPARAM file = 0; // the number of the open file
    int state = mpClosed;
    BOOL autoStart = FALSE;
    HWND notify = nullptr;
    // Message numbers chosen by the owner; 0 means that it wants no such message.
    UINT stateMessage = 0;
    UINT sizeMessage = 0;
};

// Null until WM_CREATE has stored the state and again once WM_NCDESTROY has cleared it, so callers
// must allow for messages at both ends of the window's life.
PlayerState* StateOf(HWND hwnd)
{
    return reinterpret_cast<PlayerState*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

void SetState(HWND hwnd, PlayerState& s, int state)
{
    const bool playing = state == mpPlaying;
    // The timer is touched only when playing begins or ends, so it runs exactly while the state is
    // mpPlaying.
    if (playing != (s.state == mpPlaying)) {
        if (playing)
            SetTimer(hwnd, kFrameTimer, kFrameIntervalMs, nullptr);
        else
            KillTimer(hwnd, kFrameTimer);
    }
    // Compared before the new state is stored. Setting the same state again still repaints the
    // window but sends the owner no message.
    const bool changed = s.state != state;
    s.state = state;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (changed && s.notify && s.stateMessage)
        PostMessage(s.notify, s.stateMessage, 0, state);
}

void CloseFile(HWND hwnd, PlayerState& s)
{
    s.stream.reset();
    SetState(hwnd, s, mpClosed);
}

// The previous file is closed in every case, so a null or empty path serves to close the control,
// and a failed open leaves it closed rather than on the old file.
BOOL OpenFile(HWND hwnd, PlayerState& s, LPCSTR path)
{
    CloseFile(hwnd, s);
    if (!path || !*path)
        return FALSE;
    OpenFailure failure = OpenFailure::None;
    s.stream = MediaStream::Open(path, failure);
    if (!s.stream)
        return FALSE;
    const WPARAM file = ++s.file;
    // The listener runs on GStreamer's threads, so it captures just the window and the number by
    // value and leaves all work on the state to the window's own thread.
    s.stream->SetListener([hwnd, file](StreamEvent event) {
        PostMessage(hwnd, kStreamEvent, file, static_cast<LPARAM>(event));
    });
    int width = 0, height = 0;
    if (s.stream->VideoSize(width, height)) {
        // The window takes the size of the movie, and the owner is told so that it can arrange its
        // layout; a sound leaves the size as it was.
        SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        if (s.notify && s.sizeMessage)
            PostMessage(s.notify, s.sizeMessage, 0, 0);
    }
    // With autostart the owner gets two state messages, stopped and then playing. If the start
    // fails, the file stays open and stopped, and the open still counts as successful.
    SetState(hwnd, s, mpStopped);
    if (s.autoStart && s.stream->Play())
        SetState(hwnd, s, mpPlaying);
    return TRUE;
}

void Paint(HWND hwnd, PlayerState* s)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client {};
    GetClientRect(hwnd, &client);
    // Black stands in for a missing state, a closed file, a sound without pictures and a failed
    // drawing alike.
    if (!s || !s->stream || glimmora::media::DrawStreamFrame(*s->stream, dc, &client) <= 0)
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
}

// Messages pass through two switches: the first handles those that must work without a state, the
// second those that dereference it, with the null test between them.
LRESULT CALLBACK PlayerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlayerState* s = StateOf(hwnd);
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PlayerState));
        return 0;
    case WM_NCDESTROY:
        if (s) {
            KillTimer(hwnd, kFrameTimer);
            // Cleared before the delete, so a message arriving while the stream is torn down finds
            // null instead of a dying state.
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            delete s;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        // Claims the background as erased, because Paint covers the whole client area itself;
        // erasing first would make each timer repaint flicker.
        return 1;
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_TIMER:
        if (wParam == kFrameTimer) {
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        break;
    default:
        break;
    }
    if (!s)
        return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case MPM_SETFILENAME:
        return OpenFile(hwnd, *s, reinterpret_cast<LPCSTR>(lParam));
    case MPM_PLAY:
        if (!s->stream || !s->stream->Play())
            return FALSE;
        SetState(hwnd, *s, mpPlaying);
        return TRUE;
    case MPM_PAUSE:
        if (!s->stream || !s->stream->Pause())
            return FALSE;
        SetState(hwnd, *s, mpPaused);
        return TRUE;
    case MPM_STOP:
        if (!s->stream || !s->stream->Stop(false))
            return FALSE;
        SetState(hwnd, *s, mpStopped);
        return TRUE;
    // A control playing at 2000 ms and sent to 5000 starts again from there; its state stays
    // mpPlaying throughout, so the owner gets no message. A paused control becomes stopped,
    // matching the stream after a seek.
    case MPM_SETCURRENTPOSITION: {
        if (!s->stream || !s->stream->Seek(static_cast<int64_t>(wParam)))
            return FALSE;
        // Seeking stops the playback: a playing control goes on from the new place.
        if (s->state == mpPlaying && !s->stream->Play())
            SetState(hwnd, *s, mpStopped);
        else if (s->state == mpPaused)
            SetState(hwnd, *s, mpStopped);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case MPM_GETCURRENTPOSITION:
        return s->stream ? static_cast<LRESULT>(s->stream->PositionMs()) : 0;
    case MPM_GETDURATION:
        // Without a file the length is -1, while the position above is 0.
        return s->stream ? static_cast<LRESULT>(s->stream->LengthMs()) : -1;
    case MPM_GETPLAYSTATE:
        return s->state;
    case MPM_SETAUTOSTART:
        s->autoStart = wParam != 0;
        return TRUE;
    case MPM_SETNOTIFY:
        s->notify = reinterpret_cast<HWND>(wParam);
        // One lParam carries both numbers: 0x04020401 makes 0x0401 the state message and 0x0402
        // the size message.
        s->stateMessage = LOWORD(lParam);
        s->sizeMessage = HIWORD(lParam);
        return TRUE;
    case kStreamEvent:
        // Both tests are needed. An event of file 3 arriving after file 4 was opened fails the
        // first; one arriving after a plain close still matches the number, but there is no
        // stream.
        if (wParam != s->file || !s->stream)
            return 0;
        // The end of the media rewinds, as the control does after playing a file through.
        if (static_cast<StreamEvent>(lParam) == StreamEvent::Complete)
            s->stream->Stop(true);
        // Reached after a failure too, which stops the control without rewinding.
        SetState(hwnd, *s, mpStopped);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

// Returns null for any other class id or without a parent, as the control exists only as a child
// window.
HWND CreateMediaPlayerControl(REFCLSID clsid, DWORD style, const RECT& rect, HWND parent, UINT id)
{
    if (!IsEqualGUID(clsid, CLSID_MediaPlayer) || !parent)
        return nullptr;
    // The window class is registered once per process, however many controls are created.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = &PlayerProc;
        wc.lpszClassName = kClassName;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    });
    // CreateWindowEx wants a width and height, so a rect of 10, 20, 330, 260 becomes 320 by 240 at
    // 10, 20. For a child window the menu argument carries its id.
    return CreateWindowEx(0, kClassName, "", style | WS_CHILD, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, parent,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}
