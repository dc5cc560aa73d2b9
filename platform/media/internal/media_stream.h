// platform/media/internal/media_stream.h
//
// MediaStream: one file played by a GStreamer playbin. The sound goes to the layer's audio
// output (media_output.h); movie frames go to an appsink that keeps the last frame, so a
// device can draw the current frame and tell the movie's size. Opening prerolls the file,
// so a file that nothing can play is refused at once. The MCI devices and the filter graphs
// are made of it.
//
// States (the playbin is PAUSED in both Stopped and Paused):
//
//   Open --> Stopped --Play--> Playing --Pause--> Paused --Play--> Playing
//              ^                  |  end of media: Stopped, ended      |
//              +------Stop--------+------------------------------------+
//
// The listener is told of the end of the media and of a failure on a GStreamer thread; it
// must only hand the news over (post a message), never call back into the stream.
//
// Every stream plays at the program's output level (the mixer's speakers line, mixer.h):
// the level current when it opens, and each change while it is open.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace glimmora::media {

enum class StreamEvent { Complete, Failed };
enum class StreamMode { Stopped, Paused, Playing };
enum class OpenFailure { None, FileNotFound, UnknownType, NoPlayback };

// Sets the output level of every open stream and of the streams opened later: volume from 0
// (silent) to 1 (the sound as it is), muted silencing it whatever the volume.
void SetOutputLevel(double volume, bool muted);

class MediaStream {
public:
    using Listener = std::function<void(StreamEvent)>;

    // The file prerolled and ready to play, or null and why.
    static std::unique_ptr<MediaStream> Open(const std::string& path, OpenFailure& failure);
    ~MediaStream();
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    void SetListener(Listener listener);

    bool Play();
    bool Pause();
    // Playback stops where it is; with rewind it goes back to the start of the media.
    bool Stop(bool rewind);
    // Moves to ms (clamped to the length) and stays stopped there.
    bool Seek(int64_t ms);

    StreamMode Mode() const { return m_mode.load(); }
    // The media played to its end since the last Play, Seek or rewinding Stop.
    bool Ended() const { return m_ended.load(); }
    int64_t PositionMs() const;
    int64_t LengthMs() const;

    // The movie's size, false for a file without pictures.
    bool VideoSize(int& width, int& height) const;
    // The frame at the current position as 32-bit BGRx rows, top row first.
    bool CurrentFrame(std::vector<uint32_t>& pixels, int& width, int& height) const;

private:
    MediaStream() = default;
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    void Tell(StreamEvent event);
    friend void SetOutputLevel(double volume, bool muted);
    void ApplyLevel(double volume, bool muted);
    bool WaitSettled() const;

    GstElement* m_playbin = nullptr; // owned
    GstElement* m_frames = nullptr; // the appsink, owned by m_playbin
    std::atomic<StreamMode> m_mode { StreamMode::Stopped };
    std::atomic<bool> m_ended { false };
    std::atomic<bool> m_failed { false }; // an error arrived from the pipeline
    std::mutex m_listenerMutex; // guards m_listener
    Listener m_listener;
};

// The stream's current picture stretched over rc of dc (null: at its own size from the
// origin): 1 drawn, 0 when drawing failed, -1 without a picture.
int DrawStreamFrame(const MediaStream& stream, HDC dc, const RECT* rc);

} // namespace glimmora::media
