// imagefile/internal/tiff_byte_order.h
//
// Reading TIFF numbers in the file's byte order ("MM" big-endian, "II" little-endian) and
// turning the value bytes of a field into host order, shared by the EXIF, TIFF structure and
// maker note readers and the EXIF writer so all of them read a file alike.
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstddef>

namespace imagefile {

inline WORD TiffWord(const BYTE* b, bool motorola)
{
    return byte_order::Load16(b, motorola);
}

inline DWORD TiffDword(const BYTE* b, bool motorola)
{
    return byte_order::Load32(b, motorola);
}

// Bytes per swapped unit of a field type; 0 for the types read byte by byte (and unknown
// ones), which stay as they are. A rational swaps as two longs.
inline DWORD TiffSwapUnit(DWORD type)
{
    switch (type) {
    case kTiffShort:
    case kTiffSShort:
        return 2;
    case kTiffLong:
    case kTiffSLong:
    case kTiffFloat:
    case kTiffRational:
    case kTiffSRational:
        return 4;
    case kTiffDouble:
        return 8;
    default:
        return 0;
    }
}

// Reverses each whole unit of `bytes` in a big-endian ("MM") file; a trailing part unit is
// left alone. The machines this runs on are little-endian, as "II" files are.
inline void TiffUnitsToHost(BYTE* bytes, size_t size, DWORD type, bool motorola)
{
    if (!motorola)
        return;
    const size_t unit = TiffSwapUnit(type);
    if (unit == 0)
        return;
    for (size_t i = 0; i + unit <= size; i += unit)
        std::reverse(bytes + i, bytes + i + unit);
}

} // namespace imagefile
