// tests/imagefile/tiff_builder.h
//
// TIFF structures made by code for the metadata tests, in either byte order: IFDs of
// entries with values laid out behind them, sub-IFDs by index, and helpers that wrap the
// structure into a JPEG's "Exif" APP1 segment.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

namespace glimmora::test {

struct TiffEntry {
    WORD tag;
    WORD type;
    DWORD count;
    std::string value; // stored bytes in the structure's byte order
    int subIfd = -1; // a LONG pointer to ifds[subIfd]
    DWORD rawValue = 0; // used as the value field when value is empty and subIfd is -1
};

struct TiffIfd {
    std::vector<TiffEntry> entries;
    int next = -1; // index of the next IFD of the chain
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool motorola)
        : m_mm(motorola)
    {
        ifds.emplace_back();
    }

    TiffEntry Short(WORD tag, std::vector<WORD> values) const;
    TiffEntry Long(WORD tag, std::vector<DWORD> values) const;
    TiffEntry Rational(WORD tag, DWORD num, DWORD den, WORD type = 5) const;
    TiffEntry Ascii(WORD tag, const std::string& text) const; // adds the terminator
    TiffEntry Undefined(WORD tag, const std::string& bytes) const;
    TiffEntry Pointer(WORD tag, int ifd) const;

    int AddIfd()
    {
        ifds.emplace_back();
        return static_cast<int>(ifds.size()) - 1;
    }

    // Header, IFDs in index order, then the values; entries are written in the order given.
    std::string Build() const;

    std::string U16(WORD v) const;
    std::string U32(DWORD v) const;

    std::vector<TiffIfd> ifds;

private:
    bool m_mm;
};

// "Exif\0\0" + tiff in an APP1 segment right after the SOI of jpeg (a whole JPEG file);
// `before` is inserted ahead of it (other segments, with their markers).
std::string InsertExifSegment(
    const std::string& jpeg, const std::string& tiff, const std::string& before = "");
// A small real JPEG made by the kit (8 x 8, one colour unless told).
std::string MakeSmallJpeg(int width = 16, int height = 8);

} // namespace glimmora::test
