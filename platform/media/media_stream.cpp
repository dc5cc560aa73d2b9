// platform/media/media_stream.cpp
//
// One playbin per open file. GStreamer is started once for the process; bus messages are
// taken synchronously on the thread that posts them (no GLib main loop runs here), and only
// the end of the stream and errors are passed on. The output level is playbin's own volume
// and mute, which it applies in the audio chain before the sink, whatever the sink is.
#include "platform/media/internal/media_stream.h"
#include "platform/media/internal/gstreamer_imports.h"

#include "platform/media/media_output.h"
#include "platform/win32/gdi/memory_bitmap.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace glimmora {

namespace {

std::mutex g_outputMutex; // guards g_audioOutput
std::string& AudioOutput()
{
    static auto* output = new std::string("autoaudiosink");
    return *output;
}

bool GStreamerReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = glimmora::media::GStreamerLibrary().Available()
            && gst_init_check(nullptr, nullptr, nullptr);
    });
    return ready;
}

// The output level and the streams that follow it.
struct Level {
    std::mutex lock; // guards everything here
    double volume = 1.0;
    bool muted = false;
    std::set<media::MediaStream*> streams;
};
Level& OutputLevel()
{
    static auto* level = new Level;
    return *level;
}

// How long a state change may take before the file counts as unplayable: long enough for a
// loaded machine to start the decoders, short enough that a stuck file does not hang a show.
constexpr GstClockTime kSettleTimeout = 10 * GST_SECOND;
// How often a wait for a state change looks whether the pipeline failed meanwhile.
constexpr GstClockTime kSettleSlice = 20 * GST_MSECOND;

} // namespace

void SetMediaAudioOutput(const std::string& sinkDescription)
{
    std::lock_guard<std::mutex> lock(g_outputMutex);
    AudioOutput() = sinkDescription;
}

std::string MediaAudioOutput()
{
    std::lock_guard<std::mutex> lock(g_outputMutex);
    return AudioOutput();
}

namespace media {

void SetOutputLevel(double volume, bool muted)
{
    Level& level = OutputLevel();
    std::lock_guard<std::mutex> lock(level.lock);
    level.volume = std::clamp(volume, 0.0, 1.0);
    level.muted = muted;
    for (MediaStream* stream : level.streams)
        stream->ApplyLevel(level.volume, level.muted);
}

void MediaStream::ApplyLevel(double volume, bool muted)
{
    g_object_set(m_playbin, "volume", volume, "mute", muted ? TRUE : FALSE, nullptr);
}

std::unique_ptr<MediaStream> MediaStream::Open(const std::string& path, OpenFailure& failure)
{
    failure = OpenFailure::None;
    struct stat st { };
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = OpenFailure::FileNotFound;
        return nullptr;
    }
    failure = OpenFailure::NoPlayback;
    if (!GStreamerReady())
        return nullptr;

    std::unique_ptr<MediaStream> stream(new MediaStream);
    stream->m_playbin = gst_element_factory_make("playbin", nullptr);
    if (!stream->m_playbin)
        return nullptr;
    gst_object_ref_sink(stream->m_playbin);

    GError* error = nullptr;
    GstElement* audio = gst_parse_bin_from_description(MediaAudioOutput().c_str(), TRUE, &error);
    if (error)
        g_error_free(error);
    if (!audio)
        return nullptr;
    g_object_set(stream->m_playbin, "audio-sink", audio, nullptr);

    // Frames are kept, never shown: the device draws the last one where it is asked to.
    stream->m_frames = gst_element_factory_make("appsink", nullptr);
    if (!stream->m_frames)
        return nullptr;
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
    g_object_set(stream->m_frames, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE,
        "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(caps);
    g_object_set(stream->m_playbin, "video-sink", stream->m_frames, nullptr);

    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri)
        return nullptr;
    g_object_set(stream->m_playbin, "uri", uri, nullptr);
    g_free(uri);

    GstBus* bus = gst_element_get_bus(stream->m_playbin);
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&MediaStream::OnBusMessage),
        stream.get(), nullptr);
    gst_object_unref(bus);

    {
        Level& level = OutputLevel();
        std::lock_guard<std::mutex> lock(level.lock);
        stream->ApplyLevel(level.volume, level.muted);
        level.streams.insert(stream.get());
    }

    failure = OpenFailure::UnknownType;
    if (gst_element_set_state(stream->m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
        || !stream->WaitSettled() || stream->m_failed)
        return nullptr;
    failure = OpenFailure::None;
    return stream;
}

MediaStream::~MediaStream()
{
    SetListener(nullptr);
    {
        Level& level = OutputLevel();
        std::lock_guard<std::mutex> lock(level.lock);
        level.streams.erase(this);
    }
    if (!m_playbin)
        return;
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_playbin);
}

void MediaStream::SetListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listener = std::move(listener);
}

int MediaStream::OnBusMessage(GstBus*, GstMessage* message, void* data)
{
    auto* self = static_cast<MediaStream*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_playbin)) {
            self->m_ended = true;
            self->m_mode = StreamMode::Stopped;
            self->Tell(StreamEvent::Complete);
        }
        break;
    case GST_MESSAGE_ERROR:
        // The first error ends the playback; the elements that fail after it add nothing.
        if (!self->m_failed.exchange(true)) {
            self->m_mode = StreamMode::Stopped;
            self->Tell(StreamEvent::Failed);
        }
        break;
    default:
        break;
    }
    return GST_BUS_DROP;
}

void MediaStream::Tell(StreamEvent event)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    if (m_listener)
        m_listener(event);
}

bool MediaStream::WaitSettled() const
{
    // An error in a streaming thread (a clip cut short, a damaged one) does not end a state
    // change under way: the wait looks at the bus's news between short waits, so that such a
    // file is refused at once, not at the time limit.
    for (GstClockTime waited = 0; waited < kSettleTimeout; waited += kSettleSlice) {
        const GstStateChangeReturn result
            = gst_element_get_state(m_playbin, nullptr, nullptr, kSettleSlice);
        if (result != GST_STATE_CHANGE_ASYNC)
            return result == GST_STATE_CHANGE_SUCCESS;
        if (m_failed)
            return false;
    }
    return false;
}

bool MediaStream::Play()
{
    if (m_failed)
        return false;
    if (gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    // At the end of the media the stream stays ended: playing from there ends at once.
    if (!m_ended)
        m_mode = StreamMode::Playing;
    return true;
}

bool MediaStream::Pause()
{
    if (m_failed)
        return false;
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
        || !WaitSettled())
        return false;
    if (!m_ended)
        m_mode = StreamMode::Paused;
    return true;
}

bool MediaStream::Stop(bool rewind)
{
    if (m_failed)
        return false;
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
        || !WaitSettled())
        return false;
    m_mode = StreamMode::Stopped;
    return rewind ? Seek(0) : true;
}

bool MediaStream::Seek(int64_t ms)
{
    if (m_failed)
        return false;
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
        || !WaitSettled())
        return false;
    const int64_t length = LengthMs();
    if (length >= 0 && ms > length)
        ms = length;
    if (ms < 0)
        ms = 0;
    m_mode = StreamMode::Stopped;
    if (!gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            ms * GST_MSECOND)
        || !WaitSettled())
        return false;
    m_ended = false;
    return true;
}

int64_t MediaStream::PositionMs() const
{
    const int64_t length = LengthMs();
    if (m_ended)
        return length < 0 ? 0 : length;
    gint64 position = 0;
    if (!gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    const int64_t ms = position / GST_MSECOND;
    return length >= 0 && ms > length ? length : ms;
}

int64_t MediaStream::LengthMs() const
{
    gint64 duration = 0;
    if (!gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &duration) || duration < 0)
        return -1;
    return duration / GST_MSECOND;
}

bool MediaStream::VideoSize(int& width, int& height) const
{
    GstPad* pad = gst_element_get_static_pad(m_frames, "sink");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad)
        gst_object_unref(pad);
    if (!caps)
        return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gint w = 0, h = 0;
    const bool ok = s && gst_structure_get_int(s, "width", &w)
        && gst_structure_get_int(s, "height", &h) && w > 0 && h > 0;
    gst_caps_unref(caps);
    if (ok) {
        width = w;
        height = h;
    }
    return ok;
}

bool MediaStream::CurrentFrame(std::vector<uint32_t>& pixels, int& width, int& height) const
{
    GstSample* sample = nullptr;
    g_object_get(m_frames, "last-sample", &sample, nullptr);
    if (!sample)
        return false;
    bool ok = false;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    gint w = 0, h = 0;
    GstMapInfo map {};
    if (s && buffer && gst_structure_get_int(s, "width", &w)
        && gst_structure_get_int(s, "height", &h) && w > 0 && h > 0
        && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // BGRx rows are 4-byte aligned by nature, so the stride is the row's width.
        const size_t stride = static_cast<size_t>(w) * 4;
        if (map.size >= stride * static_cast<size_t>(h)) {
            pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (gint y = 0; y < h; ++y)
                memcpy(&pixels[static_cast<size_t>(y) * w], map.data + stride * y, stride);
            width = w;
            height = h;
            ok = true;
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return ok;
}

int DrawStreamFrame(const MediaStream& stream, HDC dc, const RECT* rc)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!stream.CurrentFrame(pixels, width, height))
        return -1;
    const RECT to = rc ? *rc : RECT { 0, 0, width, height };
    // GStreamer's rows come top first.
    const BITMAPINFO info = gdi::TopDownBitmapInfo(width, height);
    return StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, width,
               height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY)
            > 0
        ? 1
        : 0;
}

} // namespace media
} // namespace glimmora
