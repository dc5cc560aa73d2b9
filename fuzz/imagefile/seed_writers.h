// fuzz/imagefile/seed_writers.h
//
// Seed files made by our own writers: pictures saved through the kit (with its comments),
// and TIFF structures that the EXIF tag writer grows from an empty header.
#pragma once

#include "imagefile/metadata/exif_writer.h"
#include "platform/imaging/kit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace glimmora::fuzz {

inline std::string ReadAll(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A small picture saved by the kit in a format, with an artist comment when asked.
inline bool SaveKitPicture(const std::string& path, int format, int bits, bool comment)
{
    KitScopedBitmap bitmap;
    if (KitInitBitmap(&bitmap, 12, 9, 24) != KIT_SUCCESS
        || KitAllocateBitmap(&bitmap, 0) != KIT_SUCCESS)
        return false;
    for (LONG y = 0; y < bitmap.Height; ++y)
        for (LONG x = 0; x < bitmap.BytesPerLine; ++x)
            bitmap.Data[y * bitmap.BytesPerLine + x] = BYTE(x * 7 + y * 31);
    if (comment) {
        const char artist[] = "Seed artist";
        KitSetComment(0, reinterpret_cast<const BYTE*>(artist), sizeof artist);
    }
    int rc = KitSaveFile(path.c_str(), &bitmap, format, bits, 0, KIT_SAVE_OVERWRITE, nullptr);
    KitSetComment(0, nullptr, 0);
    return rc == KIT_SUCCESS;
}

// An empty TIFF header and IFD0 of the byte order.
inline std::string EmptyTiff(bool motorola)
{
    return motorola ? std::string("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14)
                    : std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
}

// The writer fills a structure: IFD0 texts and orientation, an Exif IFD with dates.
inline void GrowStructure(const std::string& path)
{
    WriteExifTags(path.c_str(),
        { SetAsciiTagValue(271, "Seed make"), SetAsciiTagValue(272, "Seed model"),
            SetAsciiTagValue(315, "Seed artist with a longer name"), SetShortTagValue(274, 6),
            SetAsciiTagValue(306, "2020:01:02 03:04:05") },
        kExifTargetIfd0, TRUE);
    WriteExifTags(path.c_str(),
        { SetAsciiTagValue(36867, "2020:01:02 03:04:05"), SetAsciiTagValue(37521, "25"),
            SetShortTagValue(34855, 200), SetLongTagValue(40962, 12) },
        kExifTargetExifIfd, TRUE);
}

} // namespace glimmora::fuzz
