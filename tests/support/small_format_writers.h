// tests/support/small_format_writers.h
//
// Icon and cursor files, Windows clipboard files, MDC camera pictures and portable pixmaps
// made by code, for the tests of the program's own readers and their fuzzers' seeds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimmora::test {

inline void PutLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// A packed DIB header of 40 bytes.
inline std::string DibHeader(
    int width, int height, int bits, uint32_t colours, int pelsPerMeter = 0)
{
    std::string h;
    PutLe(h, 40, 4);
    PutLe(h, uint32_t(width), 4);
    PutLe(h, uint32_t(height), 4);
    PutLe(h, 1, 2);
    PutLe(h, uint32_t(bits), 2);
    PutLe(h, 0, 4);
    PutLe(h, 0, 4);
    PutLe(h, uint32_t(pelsPerMeter), 4);
    PutLe(h, uint32_t(pelsPerMeter), 4);
    PutLe(h, colours, 4);
    PutLe(h, 0, 4);
    return h;
}

// Bottom-up rows of `bits` per pixel, padded to 4 bytes; value(x, y) with y counted from the
// top: a palette index, or 0xAARRGGBB for 24 and 32 bits.
inline std::string DibRows(
    int width, int height, int bits, const std::function<uint32_t(int x, int y)>& value)
{
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    std::string rows;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bits >= 24) {
                for (int b = 0; b < bits / 8; ++b)
                    row[size_t(x) * size_t(bits / 8) + size_t(b)] = char((v >> (8 * b)) & 0xFF);
            } else {
                const int perByte = 8 / bits;
                const int shift = (perByte - 1 - x % perByte) * bits;
                row[size_t(x / perByte)] = char(uint8_t(row[size_t(x / perByte)]) | (v << shift));
            }
        }
        rows += row;
    }
    return rows;
}

struct IconImageSpec {
    int width = 0, height = 0, bits = 24;
    std::vector<uint32_t> palette; // 0x00RRGGBB entries for 8 bits or fewer
    std::function<uint32_t(int x, int y)> colour; // as DibRows
    std::function<bool(int x, int y)> transparent; // the AND mask; none: opaque
    int storedWidth = -1; // the entry's width and height bytes; -1: the image's own
};

// The image's data block: header (doubled height), palette, colour rows, AND mask.
inline std::string IconImageData(const IconImageSpec& image)
{
    std::string data = DibHeader(image.width, 2 * image.height, image.bits,
        image.bits <= 8 ? uint32_t(image.palette.size()) : 0);
    for (uint32_t entry : image.palette)
        PutLe(data, entry, 4);
    data += DibRows(image.width, image.height, image.bits, image.colour);
    data += DibRows(image.width, image.height, 1,
        [&](int x, int y) { return image.transparent && image.transparent(x, y) ? 1u : 0u; });
    return data;
}

// A file of the images; type 1 icon, 2 cursor. Blocks given in `raw` replace the made data of
// the image of the same index (for PNG images and damaged ones).
inline std::string WriteIconFile(const std::vector<IconImageSpec>& images, int type = 1,
    const std::vector<std::string>& raw = {})
{
    std::string head, body;
    PutLe(head, 0, 2);
    PutLe(head, uint32_t(type), 2);
    PutLe(head, uint32_t(images.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImageSpec& image = images[i];
        const std::string data = i < raw.size() && !raw[i].empty() ? raw[i] : IconImageData(image);
        const int stored = image.storedWidth >= 0 ? image.storedWidth : image.width;
        head += char(stored & 0xFF);
        head += char((image.storedWidth >= 0 ? image.storedWidth : image.height) & 0xFF);
        head += char(image.bits <= 8 ? image.palette.size() & 0xFF : 0);
        head += char(0);
        PutLe(head, 1, 2);
        PutLe(head, uint32_t(image.bits), 2);
        PutLe(head, uint32_t(data.size()), 4);
        PutLe(head, offset, 4);
        offset += uint32_t(data.size());
        body += data;
    }
    return head + body;
}

// A clipboard file of formats (id, data) in order.
inline std::string WriteClipboardFile(const std::vector<std::pair<int, std::string>>& formats)
{
    std::string head;
    PutLe(head, 0xC350, 2);
    PutLe(head, uint32_t(formats.size()), 2);
    uint32_t offset = uint32_t(4 + 89 * formats.size());
    std::string body;
    for (const auto& [id, data] : formats) {
        PutLe(head, uint32_t(id), 2);
        PutLe(head, uint32_t(data.size()), 4);
        PutLe(head, offset, 4);
        head += std::string(79, '\0');
        offset += uint32_t(data.size());
        body += data;
    }
    return head + body;
}

// A binary portable map: "P5" or "P6", a header text between magic and samples, samples.
inline std::string WritePnm(
    const char* magic, const std::string& header, const std::string& samples)
{
    return std::string(magic) + header + samples;
}

// An MDC picture: 512 header bytes, 984 interleaved lines from offset 512, the last four lines
// at 1134080. Line values come from the planes: green(x, row), red(x, row), blue(x, row).
inline std::string WriteMdc(const std::function<uint8_t(int x, int row)>& green,
    const std::function<uint8_t(int x, int row)>& red,
    const std::function<uint8_t(int x, int row)>& blue, size_t cut = 0)
{
    const int width = 768;
    std::string file(1134080 + 4 * width, '\0');
    file.replace(0, 4, "MDC\x01");
    auto line = [&](size_t at, int row, bool isGreen) {
        for (int k = 0; k < width; ++k) {
            uint8_t v;
            if (isGreen)
                v = green(k, row);
            else
                v = k % 2 == 0 ? red(k, row) : blue(k - 1, row);
            file[at + size_t(k)] = char(v);
        }
    };
    for (int i = 0; i < 984; ++i) {
        const int q = i / 82, p = i % 82;
        line(512 + size_t(i) * width, 6 * p + q / 2, q % 2 == 0);
    }
    line(1134080, 492, true);
    line(1134080 + width, 493, true);
    line(1134080 + 2 * width, 492, false);
    line(1134080 + 3 * width, 493, false);
    if (cut)
        file.resize(file.size() - cut);
    return file;
}

} // namespace glimmora::test
