// tests/support/metafile_bytes.h
//
// Metafiles spelled out record by record for tests: no program here writes them. Both
// drawings are of known shapes on known pixels, so a test can tell what playback must give.
//
// WindowsMetafileBytes: a placeable metafile, 2880 x 1920 units at 1440 an inch (2 x 1.33
// inches): a red rectangle (200, 300)-(1400, 1500) and a blue ellipse (1700, 500)-(2700, 1700).
//
// EnhancedMetafileBytes: 2 x 1 inches (frame 5080 x 2540 hundredths of a millimetre) on a
// 96-dpi reference device, logical units of a tenth of a pixel at 96 dpi (anisotropic,
// window 1920 x 960 onto viewport 192 x 96). At 96 dpi it draws, in pixels:
//   red rectangle (10, 10)-(70, 50), no pen;
//   blue rectangle (100, 10)-(140, 50), drawn at (0, 10)-(40, 50) under a world transform
//     that moves it 100 pixels right;
//   green triangle (80, 60), (120, 60), (100, 90) filled as a path;
//   a 2 x 2 bitmap stretched onto (150, 60)-(170, 80): top left red, top right green, bottom
//     left blue, bottom right black (a bottom-up DIB);
//   a black rectangle (180, 0)-(192, 96) clipped to (180, 40)-(192, 60).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace glimmora::test {

inline std::string WindowsMetafileBytes()
{
    std::vector<uint16_t> records;
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        const uint32_t words = uint32_t(3 + params.size());
        records.push_back(uint16_t(words));
        records.push_back(uint16_t(words >> 16));
        records.push_back(function);
        records.insert(records.end(), params);
    };
    record(0x020B, { 0, 0 }); // SetWindowOrg y, x
    record(0x020C, { 1920, 2880 }); // SetWindowExt y, x: 2 x 1.33 inches of 1440 units
    record(0x02FC, { 0, 0x00FF, 0x0000, 0 }); // CreateBrushIndirect: solid red
    record(0x012D, { 0 }); // SelectObject 0
    record(0x041B, { 1500, 1400, 300, 200 }); // Rectangle bottom, right, top, left
    record(0x01F0, { 0 }); // DeleteObject 0
    record(0x02FC, { 0, 0x0000, 0x00FF, 0 }); // CreateBrushIndirect: solid blue
    record(0x012D, { 0 });
    record(0x0418, { 1700, 2700, 500, 1700 }); // Ellipse bottom, right, top, left
    record(0x01F0, { 0 });
    record(0x0000, {}); // end
    std::vector<uint16_t> words = { 0xCDD7, 0x9AC6, 0, 0, 0, 2880, 1920, 1440, 0, 0, 0 };
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= words[size_t(i)];
    words[10] = checksum;
    const uint32_t total = uint32_t(9 + records.size());
    words.insert(words.end(), { 1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16), 2, 7, 0, 0 });
    words.insert(words.end(), records.begin(), records.end());
    std::string bytes;
    for (uint16_t w : words) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    return bytes;
}

// Records of 32-bit little-endian words (a record's bytes are whole words).
class EmfWriter {
public:
    void Record(uint32_t type, std::initializer_list<uint32_t> fields)
    {
        Record(type, std::vector<uint32_t>(fields));
    }
    void Record(uint32_t type, const std::vector<uint32_t>& fields)
    {
        m_words.push_back(type);
        m_words.push_back(uint32_t(8 + fields.size() * 4));
        m_words.insert(m_words.end(), fields.begin(), fields.end());
        ++m_records;
    }
    // The header (frame in hundredths of a millimetre, 96-dpi reference device), then the
    // records, then EOF.
    std::string Bytes(int32_t frameRight, int32_t frameBottom, uint32_t handles)
    {
        Record(14, { 0, 16, 0 }); // EOF: no palette
        std::vector<uint32_t> all = { 1, 88, 0, 0, uint32_t(frameRight * 96 / 2540),
            uint32_t(frameBottom * 96 / 2540), 0, 0, uint32_t(frameRight), uint32_t(frameBottom),
            0x464D4520u, 0x10000, 0, m_records + 1, handles, 0, 0, 0, 960, 960, 254, 254 };
        all[12] = uint32_t((all.size() + m_words.size()) * 4);
        all.insert(all.end(), m_words.begin(), m_words.end());
        std::string bytes;
        for (uint32_t w : all)
            for (int k = 0; k < 4; ++k)
                bytes += char((w >> (8 * k)) & 0xFF);
        return bytes;
    }

private:
    std::vector<uint32_t> m_words;
    uint32_t m_records = 0;
};

inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    static_assert(sizeof(bits) == sizeof(f));
    __builtin_memcpy(&bits, &f, 4);
    return bits;
}

inline std::string EnhancedMetafileBytes()
{
    EmfWriter emf;
    emf.Record(17, { 8 }); // SETMAPMODE MM_ANISOTROPIC
    emf.Record(9, { 1920, 960 }); // SETWINDOWEXTEX
    emf.Record(11, { 192, 96 }); // SETVIEWPORTEXTEX: ten logical units a pixel
    emf.Record(37, { 0x80000008u }); // SELECTOBJECT NULL_PEN
    emf.Record(39, { 1, 0, 0x0000FF, 0 }); // CREATEBRUSHINDIRECT 1: solid red
    emf.Record(37, { 1 });
    emf.Record(43, { 100, 100, 700, 500 }); // RECTANGLE
    emf.Record(39, { 2, 0, 0xFF0000, 0 }); // brush 2: solid blue
    emf.Record(37, { 2 });
    // SETWORLDTRANSFORM: 1000 logical units (100 pixels) to the right.
    emf.Record(35, { FloatBits(1), 0, 0, FloatBits(1), FloatBits(1000), 0 });
    emf.Record(43, { 0, 100, 400, 500 });
    emf.Record(36, { 0, 0, 0, 0, 0, 0, 1 }); // MODIFYWORLDTRANSFORM MWT_IDENTITY
    emf.Record(40, { 1 }); // DELETEOBJECT 1
    emf.Record(39, { 1, 0, 0x00FF00, 0 }); // brush 1: solid green
    emf.Record(37, { 1 });
    emf.Record(59, {}); // BEGINPATH
    emf.Record(27, { 800, 600 }); // MOVETOEX
    emf.Record(6, { 0, 0, 0, 0, 2, 1200, 600, 1000, 900 }); // POLYLINETO
    emf.Record(61, {}); // CLOSEFIGURE
    emf.Record(60, {}); // ENDPATH
    emf.Record(62, { 0, 0, 0, 0 }); // FILLPATH
    // STRETCHDIBITS of a 2 x 2 bottom-up 24-bit DIB: rows of 8 bytes (6 and padding), the
    // bottom row first (blue, black), then the top row (red, green).
    {
        std::vector<uint32_t> f
            = { 0, 0, 0, 0, 1500, 600, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020u, 200, 200 };
        // BITMAPINFOHEADER (40 bytes): size, width, height, planes and bits, compression,
        // image size, resolutions, colours.
        const uint32_t header[] = { 40, 2, 2, 1 | (24u << 16), 0, 16, 0, 0, 0, 0 };
        f.insert(f.end(), std::begin(header), std::end(header));
        const uint8_t bits[16] = { 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 };
        for (int i = 0; i < 16; i += 4)
            f.push_back(uint32_t(bits[i]) | uint32_t(bits[i + 1]) << 8 | uint32_t(bits[i + 2]) << 16
                | uint32_t(bits[i + 3]) << 24);
        emf.Record(81, f);
    }
    emf.Record(33, {}); // SAVEDC
    emf.Record(30, { 1800, 400, 1920, 600 }); // INTERSECTCLIPRECT
    emf.Record(37, { 0x80000004u }); // BLACK_BRUSH
    emf.Record(43, { 1800, 0, 1920, 960 });
    emf.Record(34, { uint32_t(-1) }); // RESTOREDC
    emf.Record(40, { 1 });
    emf.Record(40, { 2 });
    return emf.Bytes(5080, 2540, 3);
}

} // namespace glimmora::test
