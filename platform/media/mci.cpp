// platform/media/mci.cpp
//
// MCI devices: a process-wide table of open devices by id, each a MediaStream of its file,
// and the one pending notice of each device (the window its last MCI_NOTIFY command named).
// Every device is opened by element name; the file's own content, not its extension, decides
// how it is decoded, which covers every device an extension would have chosen.
//
// Lock order: the table's lock, then a device's notice lock. The GStreamer thread that ends
// a playback takes only the notice lock.
#include "platform/media/mci.h"

#include "platform/media/internal/media_stream.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using glimmora::media::MediaStream;
using glimmora::media::OpenFailure;
using glimmora::media::StreamEvent;
using glimmora::media::StreamMode;

// The one notice a device owes: set by a command with MCI_NOTIFY, taken by whatever ends it.
class PendingNotice {
public:
    // Overwrites whatever was waiting without posting anything, so a caller that replaces a notice
    // must first call Deliver for the old one, as Play does. Passing null drops the notice
    // silently.
    void Set(HWND window)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_window = window;
    }
    // Posts result to the waiting window, if any, and clears the notice.
    void Deliver(UINT result, MCIDEVICEID id)
    {
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Reading and clearing are one step under the lock. When the end of the media and a
            // stop arrive together from two threads, the first to get here takes the window and
            // the second finds null, so one play never yields two notices.
            window = std::exchange(m_window, nullptr);
        }
        // The message is posted after the lock is released, so m_mutex is held only for the
        // exchange itself.
        if (window)
            PostMessage(window, MM_MCINOTIFY, result, static_cast<LPARAM>(id));
    }

private:
    std::mutex m_mutex; // guards m_window
    HWND m_window = nullptr; // null: no notice owed
};

// One open device. The table holds one reference and each running command another, so an entry
// erased from the table stays valid until the last command using it returns.
struct Device {
    MCIDEVICEID id = 0;
    // Kept as the caller gave it, to answer MCI_INFO_FILE.
    std::string path;
    std::unique_ptr<MediaStream> stream;
    PendingNotice notice;
};

std::mutex g_devicesMutex; // guards Devices() and g_nextId
std::map<MCIDEVICEID, std::shared_ptr<Device>>& Devices()
{
    // The map is allocated and never deleted, so devices still open at program exit are not torn
    // down by static destruction, when other globals they depend on may already be gone.
    static auto* devices = new std::map<MCIDEVICEID, std::shared_ptr<Device>>;
    return *devices;
}
// The next id to try, not necessarily a free one; Open skips those in use.
MCIDEVICEID g_nextId = 1;

// Returns a counted reference rather than a pointer into the map, because the lock is released on
// return and the entry may be erased from then on.
std::shared_ptr<Device> FindDevice(MCIDEVICEID id)
{
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    auto it = Devices().find(id);
    return it == Devices().end() ? nullptr : it->second;
}

// Works for every command because each parameter block starts with dwCallback; a null block simply
// means no window.
HWND CallbackWindow(DWORD_PTR dwParam)
{
    const auto* generic = reinterpret_cast<const MCI_GENERIC_PARMS*>(dwParam);
    return generic ? reinterpret_cast<HWND>(generic->dwCallback) : nullptr;
}

// The notice of a command that completes at once (everything but a play).
void NotifyDone(DWORD_PTR flags, DWORD_PTR dwParam, MCIDEVICEID id)
{
    // This bypasses the device's PendingNotice on purpose: a status query or a pause with
    // MCI_NOTIFY gets its own message while the notice owed by a running play stays in place.
    if (!(flags & MCI_NOTIFY))
        return;
    if (HWND window = CallbackWindow(dwParam))
        PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
}

// Opens the file first and enters the device in the table only when that succeeded, so a failed
// open uses up no id and leaves nothing to clean up. The prerolling also happens outside the
// table's lock, so it does not hold up commands to other devices.
MCIERROR Open(DWORD_PTR flags, DWORD_PTR dwParam)
{
    auto* parms = reinterpret_cast<MCI_OPEN_PARMSA*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    // Only files are played: recording devices opened by type have no stand-in.
    if (!(flags & MCI_OPEN_ELEMENT))
        return MCIERR_UNSUPPORTED_FUNCTION;
    if (!parms->lpstrElementName)
        return MCIERR_MISSING_PARAMETER;
    OpenFailure failure = OpenFailure::None;
    auto device = std::make_shared<Device>();
    device->path = parms->lpstrElementName;
    device->stream = MediaStream::Open(device->path, failure);
    // Every failure returns here, which is what allows the stream to be used without a null check
    // further down.
    switch (failure) {
    case OpenFailure::None:
        break;
    case OpenFailure::FileNotFound:
        return MCIERR_FILE_NOT_FOUND;
    case OpenFailure::UnknownType:
        return MCIERR_INVALID_FILE;
    case OpenFailure::NoPlayback:
        return MCIERR_CANNOT_LOAD_DRIVER;
    }
    {
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        // Zero is never given out, and ids still open are passed over once the counter has
        // wrapped. With devices 1 and 2 open and the counter back at 0, the loop stops at 3, and
        // the counter moves on to 4.
        while (g_nextId == 0 || Devices().count(g_nextId))
            ++g_nextId;
        device->id = g_nextId++;
        Devices()[device->id] = device;
    }
    // The device owns the stream and the stream owns the listener, so a shared pointer captured
    // here would close an ownership cycle. The id is assigned before the listener is attached, so
    // a notice from a GStreamer thread carries the final id.
    std::weak_ptr<Device> weak = device;
    device->stream->SetListener([weak](StreamEvent event) {
        if (auto d = weak.lock())
            d->notice.Deliver(
                event == StreamEvent::Complete ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE, d->id);
    });
    parms->wDeviceID = device->id;
    NotifyDone(flags, dwParam, device->id);
    return 0;
}

// Takes the device out of the table under the lock, then ends the playback outside it. From the
// erase on, a second close or any other command with this id gets MCIERR_INVALID_DEVICE_ID.
MCIERROR Close(MCIDEVICEID id, DWORD_PTR flags, DWORD_PTR dwParam)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        auto it = Devices().find(id);
        if (it == Devices().end())
            return MCIERR_INVALID_DEVICE_ID;
        device = std::move(it->second);
        Devices().erase(it);
    }
    device->stream.reset();
    // Posts only if a play's notice is still owed; had the media already ended, it was taken then.
    // A close with MCI_NOTIFY can therefore lead to two messages, aborted for the play and
    // successful for the close itself.
    device->notice.Deliver(MCI_NOTIFY_ABORTED, id);
    NotifyDone(flags, dwParam, id);
    return 0;
}

// Starts or resumes playback. The parameters are checked before anything changes, so a refused
// command leaves the current play and its notice alone.
MCIERROR Play(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    const auto* parms = reinterpret_cast<const MCI_PLAY_PARMS*>(dwParam);
    if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    // A play that ends early or blocks the caller is never asked for.
    if (flags & (MCI_TO | MCI_WAIT))
        return MCIERR_UNSUPPORTED_FUNCTION;
    // The old notice must go out before the seek and before the new window is stored, or it would
    // be overwritten and never posted. If the seek then fails, the earlier play has still been
    // reported as superseded.
    device.notice.Deliver(MCI_NOTIFY_SUPERSEDED, device.id);
    if ((flags & MCI_FROM) && !device.stream->Seek(parms->dwFrom))
        return MCIERR_HARDWARE;
    // Stored before the stream starts, since a very short sound can reach its end on a GStreamer
    // thread before Play returns, and its notice would otherwise find no window.
    if (flags & MCI_NOTIFY)
        device.notice.Set(reinterpret_cast<HWND>(parms->dwCallback));
    if (device.stream->Ended()) {
        // Playing from the end of the media ends at once.
        device.notice.Deliver(MCI_NOTIFY_SUCCESSFUL, device.id);
        return 0;
    }
    if (!device.stream->Play()) {
        // The caller learns of the failure from the return value, so the notice is dropped without
        // a message.
        device.notice.Set(nullptr);
        return MCIERR_HARDWARE;
    }
    return 0;
}

MCIERROR Seek(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    const auto* parms = reinterpret_cast<const MCI_SEEK_PARMS*>(dwParam);
    // Exactly one target must be named: none gives a missing parameter, and two or more match none
    // of the three values and are reported as incompatible.
    const DWORD_PTR where = flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END | MCI_TO);
    if (where != MCI_SEEK_TO_START && where != MCI_SEEK_TO_END && where != MCI_TO)
        return where ? MCIERR_FLAGS_NOT_COMPATIBLE : MCIERR_MISSING_PARAMETER;
    if (where == MCI_TO && !parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    int64_t to = 0;
    if (where == MCI_SEEK_TO_END)
        to = device.stream->LengthMs();
    else if (where == MCI_TO)
        to = parms->dwTo;
    const int64_t length = device.stream->LengthMs();
    // A negative length means it is not known, and then no upper limit is applied. For a file of
    // 5000 ms, a target of 6000 is refused here, before the pending notice is aborted, so the
    // running play goes on undisturbed.
    if (where == MCI_TO && length >= 0 && to > length)
        return MCIERR_OUTOFRANGE;
    device.notice.Deliver(MCI_NOTIFY_ABORTED, device.id);
    // The target is negative only for a seek to the end with an unknown length, where -1 becomes
    // 0, the start.
    return device.stream->Seek(to < 0 ? 0 : to) ? 0 : MCIERR_HARDWARE;
}

MCIERROR Status(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    auto* parms = reinterpret_cast<MCI_STATUS_PARMS*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    switch (parms->dwItem) {
    case MCI_STATUS_MODE:
        switch (device.stream->Mode()) {
        case StreamMode::Playing:
            parms->dwReturn = MCI_MODE_PLAY;
            break;
        case StreamMode::Paused:
            parms->dwReturn = MCI_MODE_PAUSE;
            break;
        case StreamMode::Stopped:
            parms->dwReturn = MCI_MODE_STOP;
            break;
        }
        return 0;
    case MCI_STATUS_LENGTH: {
        const int64_t length = device.stream->LengthMs();
        // dwReturn is unsigned, so an unknown length of -1 would read as a huge number; 0 is
        // answered instead.
        parms->dwReturn = length < 0 ? 0 : static_cast<DWORD_PTR>(length);
        return 0;
    }
    case MCI_STATUS_POSITION:
        parms->dwReturn = static_cast<DWORD_PTR>(device.stream->PositionMs());
        return 0;
    case MCI_STATUS_TIME_FORMAT:
        parms->dwReturn = MCI_FORMAT_MILLISECONDS;
        return 0;
    case MCI_STATUS_READY:
        parms->dwReturn = TRUE;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR Set(DWORD_PTR flags, DWORD_PTR dwParam)
{
    const auto* parms = reinterpret_cast<const MCI_SET_PARMS*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_SET_TIME_FORMAT))
        return MCIERR_UNSUPPORTED_FUNCTION;
    // Milliseconds are every device's format here.
    return parms->dwTimeFormat == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
}

MCIERROR Where(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    auto* parms = reinterpret_cast<MCI_DGV_RECT_PARMS*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    int width = 0, height = 0;
    // A file without pictures has no source rectangle, so a sound answers this command as
    // unsupported.
    if (!(flags & MCI_DGV_WHERE_SOURCE) || !device.stream->VideoSize(width, height))
        return MCIERR_UNSUPPORTED_FUNCTION;
    parms->rc = RECT { 0, 0, width, height };
    return 0;
}

MCIERROR Info(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    auto* parms = reinterpret_cast<MCI_INFO_PARMSA*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    // Refusing an empty buffer here also guarantees room for the terminating zero written when the
    // text turns out too long.
    if (!parms->lpstrReturn || parms->dwRetSize == 0)
        return MCIERR_PARAM_OVERFLOW;
    std::string text;
    if (flags & MCI_INFO_PRODUCT)
        text = "GStreamer";
    else if (flags & MCI_INFO_FILE)
        text = device.path;
    else
        return MCIERR_MISSING_PARAMETER;
    // The terminating zero counts: "GStreamer" has 9 characters, so a buffer of 10 takes it and
    // one of 9 gets an empty string and the overflow error.
    if (text.size() + 1 > parms->dwRetSize) {
        parms->lpstrReturn[0] = '\0';
        return MCIERR_PARAM_OVERFLOW;
    }
    memcpy(parms->lpstrReturn, text.c_str(), text.size() + 1);
    return 0;
}

MCIERROR Update(Device& device, DWORD_PTR flags, DWORD_PTR dwParam)
{
    const auto* parms = reinterpret_cast<const MCI_DGV_UPDATE_PARMS*>(dwParam);
    if (!parms)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_DGV_UPDATE_HDC) || !parms->hDC)
        return MCIERR_MISSING_PARAMETER;
    // Without MCI_DGV_RECT the block's rc is ignored and the frame is drawn at its own size from
    // the origin. The result separates a file with no picture (negative, unsupported) from a
    // drawing that failed (0, a hardware error).
    const int drawn = DrawStreamFrame(
        *device.stream, parms->hDC, (flags & MCI_DGV_RECT) ? &parms->rc : nullptr);
    if (drawn < 0)
        return MCIERR_UNSUPPORTED_FUNCTION;
    return drawn > 0 ? 0 : MCIERR_HARDWARE;
}

} // namespace

MCIERROR mciSendCommand(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam)
{
    // Open has no device yet and Close must remove the entry itself, so both are handled before
    // the lookup and send their own notices.
    if (uMsg == MCI_OPEN)
        return Open(fdwCommand, dwParam);
    if (uMsg == MCI_CLOSE)
        return Close(IDDevice, fdwCommand, dwParam);
    std::shared_ptr<Device> device = FindDevice(IDDevice);
    if (!device)
        return MCIERR_INVALID_DEVICE_ID;
    MCIERROR result = 0;
    switch (uMsg) {
    case MCI_PLAY:
    case MCI_RESUME:
        // A play owes its own notice at the end of the media; it is not done now.
        return Play(*device, uMsg == MCI_RESUME ? (fdwCommand & MCI_NOTIFY) : fdwCommand, dwParam);
    // Pausing leaves the play's notice pending, since the media has not ended.
    case MCI_PAUSE:
        result = device->stream->Pause() ? 0 : MCIERR_HARDWARE;
        break;
    case MCI_STOP:
        // The notice is taken before the stream stops, so an end of media arriving meanwhile finds
        // nothing left to report.
        device->notice.Deliver(MCI_NOTIFY_ABORTED, device->id);
        result = device->stream->Stop(false) ? 0 : MCIERR_HARDWARE;
        break;
    case MCI_SEEK:
        result = Seek(*device, fdwCommand, dwParam);
        break;
    case MCI_STATUS:
        result = Status(*device, fdwCommand, dwParam);
        break;
    case MCI_SET:
        result = Set(fdwCommand, dwParam);
        break;
    case MCI_WHERE:
        result = Where(*device, fdwCommand, dwParam);
        break;
    case MCI_INFO:
        result = Info(*device, fdwCommand, dwParam);
        break;
    case MCI_UPDATE:
        result = Update(*device, fdwCommand, dwParam);
        break;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    if (result == 0)
        NotifyDone(fdwCommand, dwParam, device->id);
    return result;
}
