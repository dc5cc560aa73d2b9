// platform/imaging/kit_tiff_types.h
//
// The bytes of one value of each TIFF field type: the one table that the kit's TIFF and EXIF
// readers and the image-file layer's metadata readers and writers share, so that an entry's
// value is found at the same place by all of them.
#pragma once

#include <cstddef>
#include <cstdint>

// type  1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 6 SBYTE, 7 UNDEFINED, 8 SSHORT,
//       9 SLONG, 10 SRATIONAL, 11 FLOAT, 12 DOUBLE, 13 IFD (an offset, as LONG),
//       16 LONG8, 17 SLONG8, 18 IFD8 (BigTIFF's 64-bit values); 14 and 15 are not assigned.
inline constexpr uint8_t kKitTiffTypeSizes[] = {
    // 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18
    0,
    1,
    1,
    2,
    4,
    8,
    1,
    1,
    2,
    4,
    8,
    4,
    8,
    4,
    0,
    0,
    8,
    8,
    8,
};

// Bytes of one value of a TIFF type; 0 for a type that is not assigned.
constexpr size_t KitTiffTypeSize(uint32_t type)
{
    return type < sizeof(kKitTiffTypeSizes) ? kKitTiffTypeSizes[type] : 0;
}
