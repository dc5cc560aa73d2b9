// imagefile/metadata/tiff_structure.h
//
// The library's own TIFF reader beside the kit: decodes uncompressed and LZW pages in the
// common photometric kinds into a bottom-up DIB in global memory, describes a page, and
// returns a page's ten text tags. Plain file calls only; the kit is never used.
//
// Pages: each IFD of the chain is a full image, a reduced-resolution image, a mask or a
// reduced mask (NewSubfileType, else SubfileType); an IFD joins the last page while that
// page's slot for its kind is free, else it starts a new page.
//
// Results: 0 success, 16 the IFD chain was cut short after at least one IFD (success), or
// -16 bad argument, -7 cannot open, -1 read/seek failure or IFD0 offset below 8, -8 bad
// byte-order mark or malformed data, -3 no image in the page, -17 page beyond the last,
// -9 required tag missing, -256 unsupported kind, -2 out of memory (also for pictures whose
// DIB would exceed kMaxTiffDibBytes).
//
// The file is outside data: the chain is followed until an offset repeats or
// kMaxTiffIfdCount IFDs were read, and a value larger than the file is treated as absent.
#pragma once

#include "platform/win32/kernel/kernel.h"

inline constexpr int kMaxTiffIfdCount = 1024;
inline constexpr ULONGLONG kMaxTiffDibBytes = 1ull << 28;

struct TiffPageInfo {
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
    DWORD xResolution; // dpi
    DWORD yResolution;
    DWORD dibSize;
    DWORD grey; // photometric 0 or 1
    DWORD thumbnail; // the page has a reduced-resolution image
    DWORD pages;
};

struct TiffTextTag {
    WORD tag;
    const char* name;
    char* value; // owned, zero-terminated
};

struct TiffTextTags {
    DWORD count = 0;
    TiffTextTag* tags = nullptr; // room for ten
};

// Progress (percent, data); 0 stops decoding.
using TiffProgressCallback = int (*)(int percent, void* data);

int LoadTiffPage(LPCSTR path, HGLOBAL* dib, int page, BOOL thumbnailMode,
    TiffProgressCallback progress, void* data);
int ReadTiffInfo(LPCSTR path, TiffPageInfo* info, int page);
int ReadTiffTextTags(LPCSTR path, TiffTextTags* out, int page);
// -16 when count and array disagree.
int FreeTiffTextTags(TiffTextTags* tags);

// Total bytes of a DIB (40-byte header, palette, rows rounded to 4 bytes); 0 for other depths.
ULONGLONG DibSizeForDepth(DWORD bitsPerPixel, DWORD wantedEntries, DWORD width, DWORD height,
    DWORD* imageSize, DWORD* paletteEntries);
// A movable block with the header written (3780 pixels per metre); locked receives its
// address when asked (then the caller unlocks it).
HGLOBAL CreateTiffDib(DWORD bitsPerPixel, DWORD paletteEntries, DWORD width, DWORD height,
    BOOL zeroFill, BYTE** locked);
