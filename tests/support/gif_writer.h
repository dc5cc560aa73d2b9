// tests/support/gif_writer.h
//
// GIF files made by code for the GIF reader's tests and its fuzzer's seeds: a logical screen
// with a global table, comments, a NETSCAPE loop count, and frames with their own position,
// table, interlacing, delay, transparency and disposal. The LZW data are "uncompressed": every
// pixel its own literal code, a clear code before the code width would grow, so the writer
// stays small while the reader's decoder still meets real clear and end codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::test {

struct GifFrameSpec {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices; // width * height, rows top first
    std::vector<uint8_t> localTable; // 3 * 2^n bytes, or empty for the global table
    bool interlaced = false;
    bool control = false; // write a graphic control extension before the frame
    uint16_t delay = 0; // hundredths of a second
    int transparent = -1;
    int disposal = 0;
};

struct GifSpec {
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> globalTable; // 3 * 2^n bytes, or empty
    uint8_t background = 0;
    int loop = -1; // NETSCAPE loop count, or none
    std::vector<std::string> comments;
    std::vector<GifFrameSpec> frames;
};

// A frame of width x height whose pixel (x, y) has index (x / 2 + y) % colours.
inline GifFrameSpec MakeGifFrame(
    uint16_t left, uint16_t top, uint16_t width, uint16_t height, int colours)
{
    GifFrameSpec f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.indices.push_back(uint8_t((x / 2 + y) % colours));
    return f;
}

inline int GifTableExponent(size_t tableBytes)
{
    int n = 0;
    while ((size_t(6) << n) < tableBytes)
        ++n;
    return n; // entries = 2^(n+1)
}

inline std::string GifSubBlocks(const std::string& bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        out += char(n);
        out += bytes.substr(at, n);
    }
    return out + '\0';
}

inline std::string GifLzw(const std::vector<uint8_t>& pixels, int codeSize)
{
    const int clear = 1 << codeSize, end = clear + 1;
    std::string out;
    uint32_t bits = 0;
    int count = 0, width = codeSize + 1, next = clear + 2;
    bool first = true;
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    emit(clear);
    for (uint8_t p : pixels) {
        emit(p & (clear - 1));
        if (!first && ++next == (1 << width) && width < 12)
            ++width;
        first = false;
        if (next >= (1 << (codeSize + 1)) - 1) { // clear before the width would grow
            emit(clear);
            width = codeSize + 1;
            next = clear + 2;
            first = true;
        }
    }
    emit(end);
    if (count > 0)
        out += char(bits & 0xFF);
    return out;
}

inline std::string WriteGif(const GifSpec& gif)
{
    auto le16 = [](uint16_t v) { return std::string { char(v & 0xFF), char(v >> 8) }; };
    std::string out = "GIF89a" + le16(gif.width) + le16(gif.height);
    const int globalN = gif.globalTable.empty() ? 0 : GifTableExponent(gif.globalTable.size());
    out += char((gif.globalTable.empty() ? 0 : 0x80) | 0x70 | globalN);
    out += char(gif.background);
    out += '\0';
    out += std::string(gif.globalTable.begin(), gif.globalTable.end());
    if (gif.loop >= 0)
        out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + le16(uint16_t(gif.loop)) + '\0';
    for (const std::string& c : gif.comments)
        out += std::string("\x21\xFE", 2) + GifSubBlocks(c);
    for (const GifFrameSpec& f : gif.frames) {
        if (f.control) {
            const int packed = (f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0);
            out += std::string("\x21\xF9\x04", 3) + char(packed) + le16(f.delay)
                + char(f.transparent >= 0 ? f.transparent : 0) + '\0';
        }
        out += ',' + le16(f.left) + le16(f.top) + le16(f.width) + le16(f.height);
        const int localN = f.localTable.empty() ? 0 : GifTableExponent(f.localTable.size());
        out += char((f.localTable.empty() ? 0 : 0x80) | (f.interlaced ? 0x40 : 0) | localN);
        out += std::string(f.localTable.begin(), f.localTable.end());
        const size_t tableBytes
            = f.localTable.empty() ? gif.globalTable.size() : f.localTable.size();
        const int codeSize = std::max(2, GifTableExponent(tableBytes) + 1);
        std::vector<uint8_t> order;
        if (f.interlaced) {
            static const int kStart[4] = { 0, 4, 2, 1 }, kStep[4] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < f.height; y += kStep[pass])
                    order.insert(order.end(), f.indices.begin() + y * f.width,
                        f.indices.begin() + (y + 1) * f.width);
        } else {
            order = f.indices;
        }
        out += char(codeSize) + GifSubBlocks(GifLzw(order, codeSize));
    }
    return out + ';';
}

} // namespace glimmora::test
