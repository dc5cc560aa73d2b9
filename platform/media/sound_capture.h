// platform/media/sound_capture.h
//
// Recording sound into a file over GStreamer: the layer's sound input (a source element
// description, "autoaudiosrc" unless set) taken at the mixer's microphone level (mixer.h),
// converted to the chosen PCM shape and written by one of GStreamer's encoders. A take goes
// into a temporary file of its own and is only written to its destination on save, through a
// temporary file beside the destination that is renamed over it, so a failed or empty take
// never replaces a good file.
//
//   Empty --Start--> Recording --Stop--> Taken --Start--> Recording (the take is replaced)
//     ^                  | failure                 |
//     +------------------+-------------------------+ Discard
//
// One capture is driven from one thread at a time (its owner's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace glimmora {

// The source element the recordings read, as a GStreamer bin description. Tests set
// "audiotestsrc is-live=true", which gives a tone at the clock's pace without a microphone.
// A capture takes the description current when it starts.
void SetMediaAudioInput(const std::string& sourceDescription);
std::string MediaAudioInput();

namespace media {

// The shape of a recording: PCM samples and the encoder that writes them.
struct CaptureFormat {
    int channels = 1;
    int bitsPerSample = 16; // 8 or 16
    int samplesPerSec = 22050;
    std::string encoder = "wavenc";
};

// The encoders a recording can be written with, those of this machine's GStreamer that know
// how to write a file on their own or in the container they name.
struct CaptureEncoder {
    const char* element; // "wavenc"
    const char* muxer; // null: the encoder writes the file itself
    const char* extension; // "wav"
    const char* name; // "WAV (PCM)"
};
std::vector<CaptureEncoder> AvailableCaptureEncoders();

enum class CaptureError {
    None,
    NoSource, // the source element is missing or does not start
    BadFormat, // the encoder is unknown or refuses the shape
    CannotWrite, // the destination (or the temporary take) cannot be written
    NothingRecorded, // save without a take, or a take without a single sample
    Failed, // the recording broke off
};

class SoundCapture {
public:
    SoundCapture();
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // Starts a new take in format, replacing the previous one.
    CaptureError Start(const CaptureFormat& format);
    // Ends the take and finishes its file; nothing without a recording.
    CaptureError Stop();
    // Forgets the take and removes its temporary file.
    void Discard();

    bool IsRecording() const { return m_pipeline != nullptr; }
    bool HasTake() const { return !m_takePath.empty() && !IsRecording(); }
    // What is recorded so far, in milliseconds of sound.
    int64_t LengthMs() const;
    // The finished take's own file, to play it back; empty without one.
    std::string TakePath() const { return HasTake() ? m_takePath : std::string(); }
    const CaptureFormat& Format() const { return m_format; }

    // Writes the finished take to path; the file at path is left as it was on failure.
    CaptureError Save(const std::string& path) const;

private:
    void TearDown();

    CaptureFormat m_format;
    std::string m_takePath; // the temporary file of the current take, empty without one
    GstElement* m_pipeline = nullptr; // owned while recording
    GstElement* m_level = nullptr; // the take's volume element, following the input level
    struct Counter;
    std::shared_ptr<Counter> m_counter; // the bytes of PCM that reached the encoder
};

} // namespace media
} // namespace glimmora
