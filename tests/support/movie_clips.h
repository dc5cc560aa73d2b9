// tests/support/movie_clips.h
//
// Clips as phones and cameras write them (H.264 and HEVC in MP4, MOV, M4V and 3GP; VP9 and AV1
// in Matroska and WebM), made at test time by ffmpeg, and ffmpeg's own decoding of a frame of
// them to compare with: no code of ours writes or reads them on the test's side.
//
// The clips run at 10 frames a second. Their picture is ffmpeg's testsrc2 pattern darkened,
// with red rising and blue falling by 90 levels a second, so that the mean colour of a frame
// tells the time it was taken at: frames 0.1 s apart differ by 9 levels, the first frame and
// the one at 1 s by 90.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace glimmora::test {

// Whether ffmpeg is there with the encoder (libx264, libx265, libvpx-vp9, libaom-av1).
inline bool HaveClipEncoder(const std::string& encoder)
{
    if (!HaveTool("ffmpeg"))
        return false;
    std::string list;
    if (RunTool({ "ffmpeg", "-hide_banner", "-encoders" }, &list) != 0)
        return false;
    return list.find(" " + encoder + " ") != std::string::npos;
}

// The options ffmpeg writes one clip with: the fast settings of the slow encoders (the clips
// are tiny and only need to be right).
inline std::vector<std::string> ClipEncoderOptions(const std::string& encoder)
{
    std::vector<std::string> options = { "-c:v", encoder, "-pix_fmt", "yuv420p" };
    if (encoder == "libvpx-vp9")
        options.insert(options.end(), { "-deadline", "realtime", "-cpu-used", "8" });
    if (encoder == "libaom-av1")
        options.insert(options.end(), { "-cpu-used", "8" });
    if (encoder == "libx265")
        options.insert(options.end(), { "-x265-params", "log-level=error" });
    return options;
}

// Clips of seconds at width x height, each (path, encoder) written by its encoder to its
// path, whose extension chooses the container; one run of ffmpeg makes them all. True when
// ffmpeg made them.
inline bool MakeMovieClips(const std::vector<std::pair<std::string, std::string>>& clips,
    double seconds, int width = 160, int height = 120)
{
    const std::string source = "testsrc2=size=" + std::to_string(width) + "x"
        + std::to_string(height) + ":rate=10:duration=" + std::to_string(seconds)
        + ",format=rgb24,geq=r='r(X\\,Y)/4+90*T':g='g(X\\,Y)/4':b='b(X\\,Y)/4+90*(2-T)'";
    std::vector<std::string> argv
        = { "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source };
    for (const auto& [path, encoder] : clips) {
        const std::vector<std::string> options = ClipEncoderOptions(encoder);
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(path);
    }
    return !clips.empty() && RunTool(argv) == 0;
}

inline bool MakeMovieClip(const std::string& path, const std::string& encoder, double seconds,
    int width = 160, int height = 120)
{
    return MakeMovieClips({ { path, encoder } }, seconds, width, height);
}

// A frame's size and the mean of each colour channel.
struct FrameMean {
    int width = 0, height = 0;
    double red = 0, green = 0, blue = 0;
};

// The mean of an 8-bit binary PPM's bytes; false for anything else.
inline bool MeanOfPpm(const std::string& bytes, FrameMean& mean)
{
    size_t at = 0;
    auto token = [&]() -> std::string {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        const size_t start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        return bytes.substr(start, at - start);
    };
    if (token() != "P6")
        return false;
    const int width = std::atoi(token().c_str());
    const int height = std::atoi(token().c_str());
    if (token() != "255" || width <= 0 || height <= 0)
        return false;
    ++at; // the one white-space byte before the samples
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytes.size() < at + pixels * 3)
        return false;
    double sums[3] = {};
    for (size_t i = 0; i < pixels * 3; ++i)
        sums[i % 3] += static_cast<unsigned char>(bytes[at + i]);
    mean = { width, height, sums[0] / pixels, sums[1] / pixels, sums[2] / pixels };
    return true;
}

// The frame ffmpeg shows at seconds into the clip, decoded by ffmpeg; false when it gave none.
inline bool ClipFrameByFfmpeg(const std::string& clip, double seconds, FrameMean& mean)
{
    const std::string ppm = clip + ".at" + std::to_string(seconds) + ".ppm";
    if (RunTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", clip, "-ss",
            std::to_string(seconds), "-frames:v", "1", "-c:v", "ppm", ppm })
        != 0)
        return false;
    return MeanOfPpm(ReadFileBytes(ppm), mean);
}

// The largest difference of the two means over the three channels.
inline double ColourDistance(const FrameMean& a, const FrameMean& b)
{
    double most = 0;
    for (double d : { a.red - b.red, a.green - b.green, a.blue - b.blue })
        most = std::max(most, d < 0 ? -d : d);
    return most;
}

} // namespace glimmora::test
