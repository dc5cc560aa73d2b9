// tests/support/sound_files.h
//
// Sound and movie files for the media tests: a PCM WAV of a given length written byte by
// byte here, and Ogg Vorbis sounds and Ogg Theora movies encoded by GStreamer's own
// gst-launch-1.0 (installed with the GStreamer tools), so the decoders meet files that no
// code of ours wrote.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <cstdint>
#include <string>

namespace glimmora::test {

// A mono 16-bit PCM WAV of ms milliseconds at rate samples per second: a quiet square wave.
inline void WriteWavFile(const std::string& path, uint32_t ms, uint32_t rate = 8000)
{
    const uint32_t samples = static_cast<uint32_t>(uint64_t(rate) * ms / 1000);
    const uint32_t dataBytes = samples * 2;
    std::string bytes;
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&bytes](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2); // block align
    u16(16); // bits per sample
    bytes += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>((i / 20) % 2 ? 2000 : -2000));
    WriteFileBytes(path, bytes);
}

// Whether gst-launch-1.0 is there to make the Ogg files.
inline bool CanEncodeOgg()
{
    return HaveTool("gst-launch-1.0");
}

// An Ogg Vorbis sound of ms milliseconds (a multiple of 10). True when the tool made it.
inline bool MakeOggSound(const std::string& path, uint32_t ms)
{
    return RunTool({ "gst-launch-1.0", "-q", "audiotestsrc",
               "num-buffers=" + std::to_string(ms / 10), "samplesperbuffer=441", "volume=0.1", "!",
               "audio/x-raw,rate=44100,channels=1", "!", "audioconvert", "!", "vorbisenc", "!",
               "oggmux", "!", "filesink", "location=" + path })
        == 0;
}

// An Ogg Theora movie of frames frames at 10 frames a second, width x height, of one of
// videotestsrc's patterns ("ball" moves), without sound. True when the tool made it.
inline bool MakeOggMovie(const std::string& path, uint32_t frames, int width, int height,
    const std::string& pattern = "smpte")
{
    return RunTool({ "gst-launch-1.0", "-q", "videotestsrc",
               "num-buffers=" + std::to_string(frames), "pattern=" + pattern, "!",
               "video/x-raw,framerate=10/1,width=" + std::to_string(width)
                   + ",height=" + std::to_string(height),
               "!", "theoraenc", "!", "oggmux", "!", "filesink", "location=" + path })
        == 0;
}

} // namespace glimmora::test
