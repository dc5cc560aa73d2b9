// tests/support/sound_files.h
//
// Sound and movie files for the media tests: a PCM WAV of a given length written byte by
// byte here and read back (its format and its loudest sample), and Ogg Vorbis sounds and Ogg Theora
// movies encoded by GStreamer's own gst-launch-1.0 (installed with the GStreamer tools), so the
// decoders meet files that no code of ours wrote.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <algorithm>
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

// The fmt and data chunks of a RIFF WAVE file, read from its bytes.
struct WaveHeader {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0, dataBytes = 0;
    size_t dataAt = 0; // where the samples start
};

inline uint32_t WaveU32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

inline uint16_t WaveU16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(
        static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// False when the chunks are not there whole.
inline bool ReadWaveHeader(const std::string& bytes, WaveHeader& header)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE"))
        return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = WaveU32(bytes, at + 4);
        if (!bytes.compare(at, 4, "fmt ") && at + 8 + 16 <= bytes.size()) {
            header.tag = WaveU16(bytes, at + 8);
            header.channels = WaveU16(bytes, at + 10);
            header.rate = WaveU32(bytes, at + 12);
            header.bits = WaveU16(bytes, at + 22);
            format = true;
        } else if (!bytes.compare(at, 4, "data")) {
            header.dataBytes = size;
            header.dataAt = at + 8;
            return format && at + 8 + size <= bytes.size();
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The loudest sample (its magnitude) of a 16-bit PCM WAV file's bytes, among count samples
// from first on (all of them by default); -1 for another file.
inline int WavePeak16(const std::string& bytes, size_t first = 0, size_t count = SIZE_MAX)
{
    WaveHeader header;
    if (!ReadWaveHeader(bytes, header) || header.tag != 1 || header.bits != 16)
        return -1;
    const size_t samples = header.dataBytes / 2;
    const size_t end = first + std::min(count, samples - std::min(first, samples));
    int peak = 0;
    for (size_t i = first; i < end; ++i) {
        const int sample = static_cast<int16_t>(WaveU16(bytes, header.dataAt + 2 * i));
        peak = sample < 0 ? std::max(peak, -sample) : std::max(peak, sample);
    }
    return peak;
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
