// platform/media/sound_capture.cpp
//
// A take is one GStreamer pipeline, source ! audioconvert ! volume (the mixer's microphone
// level) ! audioconvert ! audioresample ! capsfilter (the PCM shape) ! audioconvert !
// audioresample ! encoder [! muxer] ! filesink, writing into a temporary file. The PCM that
// leaves the caps filter is counted, so the length is known while recording and does not
// depend on what the encoder makes of it. Stopping sends the end of stream through the
// pipeline and waits until the encoder has finished the file.
#include "platform/media/sound_capture.h"

#include "platform/media/internal/gstreamer_imports.h"
#include "platform/media/internal/sound_input.h"

#include <gst/gst.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora {

namespace {

std::mutex g_inputMutex; // guards AudioInput()
std::string& AudioInput()
{
    static auto* input = new std::string("autoaudiosrc");
    return *input;
}

bool SoundCaptureGStreamerReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = glimmora::media::GStreamerLibrary().Available()
            && gst_init_check(nullptr, nullptr, nullptr);
    });
    return ready;
}

const media::CaptureEncoder kEncoders[] = {
    { "wavenc", nullptr, "wav", "WAV (PCM)" },
    { "flacenc", nullptr, "flac", "FLAC" },
    { "vorbisenc", "oggmux", "ogg", "Ogg Vorbis" },
    { "opusenc", "oggmux", "opus", "Ogg Opus" },
    { "lamemp3enc", nullptr, "mp3", "MP3" },
};

bool ElementExists(const char* name)
{
    if (!name)
        return true;
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// The input level and the volume elements of the takes that run, which follow its changes.
struct SoundInputLevel {
    std::mutex lock; // guards everything here
    double volume = 1.0;
    bool muted = false;
    std::set<GstElement*> running; // a reference held on each
};

SoundInputLevel& InputLevel()
{
    static auto* level = new SoundInputLevel;
    return *level;
}

void ApplyInputLevel(GstElement* element, double volume, bool muted)
{
    g_object_set(element, "volume", volume, "mute", muted ? TRUE : FALSE, nullptr);
}

// How long starting or finishing a take may take before the source counts as broken: long
// enough for a loaded machine, short enough that a stuck device does not hang the dialog.
constexpr GstClockTime kSoundCaptureSettleTimeout = 10 * GST_SECOND;

} // namespace

void SetMediaAudioInput(const std::string& sourceDescription)
{
    std::lock_guard<std::mutex> lock(g_inputMutex);
    AudioInput() = sourceDescription;
}

std::string MediaAudioInput()
{
    std::lock_guard<std::mutex> lock(g_inputMutex);
    return AudioInput();
}

namespace media {

void SetInputLevel(double volume, bool muted)
{
    SoundInputLevel& level = InputLevel();
    std::lock_guard<std::mutex> lock(level.lock);
    level.volume = volume;
    level.muted = muted;
    for (GstElement* element : level.running)
        ApplyInputLevel(element, volume, muted);
}

struct SoundCapture::Counter {
    std::atomic<uint64_t> bytes { 0 };
};

std::vector<CaptureEncoder> AvailableCaptureEncoders()
{
    std::vector<CaptureEncoder> available;
    if (!SoundCaptureGStreamerReady())
        return available;
    for (const CaptureEncoder& encoder : kEncoders)
        if (ElementExists(encoder.element) && ElementExists(encoder.muxer))
            available.push_back(encoder);
    return available;
}

SoundCapture::SoundCapture()
    : m_counter(std::make_shared<Counter>())
{
}

SoundCapture::~SoundCapture()
{
    Discard();
}

void SoundCapture::TearDown()
{
    if (m_level) {
        SoundInputLevel& level = InputLevel();
        std::lock_guard<std::mutex> lock(level.lock);
        level.running.erase(m_level);
        gst_object_unref(m_level);
        m_level = nullptr;
    }
    if (!m_pipeline)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

void SoundCapture::Discard()
{
    TearDown();
    if (!m_takePath.empty())
        unlink(m_takePath.c_str());
    m_takePath.clear();
    m_counter->bytes = 0;
}

int64_t SoundCapture::LengthMs() const
{
    const int64_t bytesPerSec
        = int64_t { m_format.channels } * (m_format.bitsPerSample / 8) * m_format.samplesPerSec;
    if (bytesPerSec <= 0)
        return 0;
    return static_cast<int64_t>(m_counter->bytes.load()) * 1000 / bytesPerSec;
}

CaptureError SoundCapture::Start(const CaptureFormat& format)
{
    Discard();
    if (!SoundCaptureGStreamerReady())
        return CaptureError::NoSource;
    if (format.channels < 1 || format.channels > 2
        || (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec < 8000
        || format.samplesPerSec > 96000)
        return CaptureError::BadFormat;
    const CaptureEncoder* encoder = nullptr;
    for (const CaptureEncoder& known : kEncoders)
        if (format.encoder == known.element && ElementExists(known.element)
            && ElementExists(known.muxer))
            encoder = &known;
    if (!encoder)
        return CaptureError::BadFormat;

    GError* error = nullptr;
    GstElement* source = gst_parse_bin_from_description(MediaAudioInput().c_str(), TRUE, &error);
    if (error)
        g_error_free(error);
    if (!source)
        return CaptureError::NoSource;

    gchar* takeName = nullptr;
    const std::string pattern = std::string("glimmora-take-XXXXXX.") + encoder->extension;
    const gint fd = g_file_open_tmp(pattern.c_str(), &takeName, nullptr);
    if (fd < 0) {
        gst_object_unref(gst_object_ref_sink(source));
        return CaptureError::CannotWrite;
    }
    close(fd);
    m_takePath = takeName;
    g_free(takeName);
    m_format = format;

    GstElement* pipeline = gst_pipeline_new("take");
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* level = gst_element_factory_make("volume", nullptr);
    // The level works on the shapes it knows, which 8-bit samples are not.
    GstElement* leveled = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* shape = gst_element_factory_make("capsfilter", nullptr);
    GstElement* convert2 = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample2 = gst_element_factory_make("audioresample", nullptr);
    GstElement* encode = gst_element_factory_make(encoder->element, nullptr);
    GstElement* mux = encoder->muxer ? gst_element_factory_make(encoder->muxer, nullptr) : nullptr;
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    GstElement* chain[] = { source, convert, level, leveled, resample, shape, convert2, resample2,
        encode, mux, sink };
    bool made = true;
    for (GstElement* element : chain)
        if (element)
            gst_bin_add(GST_BIN(pipeline), element);
        else if (element != mux || encoder->muxer)
            made = false;
    if (!made) {
        gst_object_unref(pipeline);
        Discard();
        return CaptureError::BadFormat;
    }
    const std::string shapeText = std::string("audio/x-raw,format=")
        + (format.bitsPerSample == 8 ? "U8" : "S16LE") + ",layout=interleaved,rate="
        + std::to_string(format.samplesPerSec) + ",channels=" + std::to_string(format.channels);
    GstCaps* caps = gst_caps_from_string(shapeText.c_str());
    g_object_set(shape, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "location", m_takePath.c_str(), nullptr);
    bool linked = true;
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        if (!element)
            continue;
        if (previous && !gst_element_link(previous, element))
            linked = false;
        previous = element;
    }
    m_pipeline = pipeline;
    {
        SoundInputLevel& input = InputLevel();
        std::lock_guard<std::mutex> lock(input.lock);
        ApplyInputLevel(level, input.volume, input.muted);
        m_level = GST_ELEMENT(gst_object_ref(level));
        input.running.insert(m_level);
    }
    if (!linked) {
        // A source that gives no sound cannot be linked to the converter.
        Discard();
        return CaptureError::NoSource;
    }

    m_counter->bytes = 0;
    GstPad* counted = gst_element_get_static_pad(shape, "src");
    auto* counter = new std::shared_ptr<Counter>(m_counter);
    gst_pad_add_probe(
        counted, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info))
                (*static_cast<std::shared_ptr<Counter>*>(data))->bytes
                    += gst_buffer_get_size(buffer);
            return GST_PAD_PROBE_OK;
        },
        counter, [](gpointer data) { delete static_cast<std::shared_ptr<Counter>*>(data); });
    gst_object_unref(counted);

    // A source that cannot start (no device, no such element behind autoaudiosrc) refuses here.
    const CaptureError refused = CaptureError::NoSource;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
        || gst_element_get_state(pipeline, nullptr, nullptr, kSoundCaptureSettleTimeout)
            == GST_STATE_CHANGE_FAILURE) {
        Discard();
        return refused;
    }
    // A source that fails after starting (a device that goes away) reports it on the bus.
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* failure = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (failure) {
        gst_message_unref(failure);
        Discard();
        return refused;
    }
    return CaptureError::None;
}

CaptureError SoundCapture::Stop()
{
    if (!m_pipeline)
        return CaptureError::None;
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    GstBus* bus = gst_element_get_bus(m_pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, kSoundCaptureSettleTimeout,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    TearDown();
    if (!finished) {
        Discard();
        return CaptureError::Failed;
    }
    return CaptureError::None;
}

CaptureError SoundCapture::Save(const std::string& path) const
{
    if (!HasTake() || m_counter->bytes == 0)
        return CaptureError::NothingRecorded;
    if (path.empty())
        return CaptureError::CannotWrite;
    FILE* in = fopen(m_takePath.c_str(), "rb");
    if (!in)
        return CaptureError::Failed;
    // The new content goes beside the destination and replaces it only once it is whole.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        fclose(in);
        return CaptureError::CannotWrite;
    }
    bool written = true;
    char block[65536];
    size_t got = 0;
    while (written && (got = fread(block, 1, sizeof block, in)) > 0) {
        size_t done = 0;
        while (done < got) {
            const ssize_t put = write(fd, block + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                written = false;
                break;
            }
            done += static_cast<size_t>(put);
        }
    }
    written = written && !ferror(in);
    fclose(in);
    // mkstemp makes the file its owner's alone: a replaced file keeps its own permissions, a
    // new one gets an ordinary file's.
    struct stat existing { };
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    written = written && fchmod(fd, mode) == 0;
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return CaptureError::CannotWrite;
    }
    return CaptureError::None;
}

} // namespace media
} // namespace glimmora
