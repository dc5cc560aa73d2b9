// tests/support/wpg_writer.h
//
// WordPerfect Graphics files made by code for the WPG reader's tests and its fuzzer's seeds:
// a header of either version and records with their variable-width lengths, plus builders of
// the version 1 drawing records the renderer knows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace glimmora::test {

inline std::string WpgLe16(uint32_t v)
{
    return std::string { char(v & 0xFF), char((v >> 8) & 0xFF) };
}

// A byte; 255 then a word; or 255, a word with bit 15 and a second word.
inline std::string WpgVariable(uint32_t v)
{
    if (v < 255)
        return std::string(1, char(v));
    if (v < 0x8000)
        return std::string(1, char(255)) + WpgLe16(v);
    return std::string(1, char(255)) + WpgLe16(0x8000 | (v >> 16)) + WpgLe16(v & 0xFFFF);
}

// The header of a version (1 or 2) with the first record right after it.
inline std::string WpgHeader(int version = 1, int key = 0, int fileType = 22)
{
    const uint32_t size = version == 2 ? 26 : 16;
    std::string h = std::string("\xFFWPC", 4) + WpgLe16(size) + WpgLe16(0);
    h += char(1);
    h += char(fileType);
    h += char(version);
    h += char(0);
    h += WpgLe16(uint32_t(key)) + WpgLe16(0);
    if (version == 2)
        h += std::string(10, '\0');
    return h;
}

inline std::string WpgRecord1(int type, const std::string& data)
{
    return std::string(1, char(type)) + WpgVariable(uint32_t(data.size())) + data;
}

inline std::string WpgRecord2(int type, const std::string& data, int recordClass = 0)
{
    return std::string { char(recordClass), char(type) } + WpgVariable(0)
        + WpgVariable(uint32_t(data.size())) + data;
}

inline std::string WpgWords(std::initializer_list<uint32_t> words)
{
    std::string s;
    for (uint32_t w : words)
        s += WpgLe16(w);
    return s;
}

// Version 1 records; sizes and coordinates in 1/1200 inch, y upwards.
inline std::string WpgStart(uint32_t width, uint32_t height)
{
    return WpgRecord1(15, WpgWords({ 0x0001, width, height }));
}
inline std::string WpgEnd()
{
    return WpgRecord1(16, "");
}
inline std::string WpgFill(int style, int colour)
{
    return WpgRecord1(1, std::string { char(style), char(colour) });
}
inline std::string WpgLineStyle(int style, int colour, uint32_t width)
{
    return WpgRecord1(2, std::string { char(style), char(colour) } + WpgLe16(width));
}
inline std::string WpgLine(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2)
{
    return WpgRecord1(5, WpgWords({ x1, y1, x2, y2 }));
}
inline std::string WpgRectangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return WpgRecord1(7, WpgWords({ x, y, width, height }));
}
inline std::string WpgPolygon(std::initializer_list<uint32_t> xy)
{
    return WpgRecord1(8, WpgLe16(uint32_t(xy.size() / 2)) + WpgWords(xy));
}
inline std::string WpgEllipse(
    uint32_t cx, uint32_t cy, uint32_t rx, uint32_t ry, uint32_t start, uint32_t end)
{
    return WpgRecord1(9, WpgWords({ cx, cy, rx, ry, 0, start, end, 0 }));
}
inline std::string WpgColourMap(uint32_t start, const std::string& rgb)
{
    return WpgRecord1(14, WpgWords({ start, uint32_t(rgb.size() / 3) }) + rgb);
}
// Text attributes: character height, typeface id, alignments and colour index.
inline std::string WpgTextStyle(
    uint32_t height, uint32_t typeface, int horizontal, int vertical, int colour)
{
    std::string d(22, '\0');
    d.replace(2, 2, WpgLe16(height));
    d.replace(14, 2, WpgLe16(typeface));
    d[17] = char(horizontal);
    d[18] = char(vertical);
    d[19] = char(colour);
    return WpgRecord1(13, d);
}
// A text record; length may claim more characters than are given.
inline std::string WpgText(uint32_t x, uint32_t y, const std::string& text, uint32_t length)
{
    return WpgRecord1(12, WpgWords({ length, x, y }) + text);
}

} // namespace glimmora::test
