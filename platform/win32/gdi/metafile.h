// platform/win32/gdi/metafile.h
//
// Metafiles: Windows metafiles (16-bit records, plain or with the placeable header) and
// enhanced metafiles (32-bit records), opened from a file or from bytes and played onto a
// device context through this layer's own drawing. What is drawn: lines, polygons, Bezier
// curves, rectangles, ellipses, arcs, paths, text, device-independent bitmaps, pens, brushes,
// fonts, clipping, the page mapping and (enhanced metafiles) the world transform. Records the
// layer has no drawing for (OpenGL, colour management, escapes) are passed over.
//
// Metafiles come from outside: every record is checked against its own size and the file's,
// and playback is bounded (records, points, bitmap sizes and the pixels drawn): a metafile
// past a bound stops there and its playback reports failure; what it drew stays.
#pragma once

#include "platform/win32/gdi/region.h"

DECLARE_GLIMMORA_HANDLE(HENHMETAFILE);
DECLARE_GLIMMORA_HANDLE(HMETAFILE);

#define OBJ_METAFILE 9
#define OBJ_ENHMETAFILE 12

#define ENHMETA_SIGNATURE 0x464D4520u

// The first record of an enhanced metafile (the fields up to szlMillimeters are always there).
struct ENHMETAHEADER {
    DWORD iType; // 1
    DWORD nSize;
    RECT rclBounds; // device units: what the records draw on
    RECT rclFrame; // hundredths of a millimetre: the picture's frame
    DWORD dSignature; // ENHMETA_SIGNATURE
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZE szlDevice; // the reference device in pixels
    SIZE szlMillimeters; // and in millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88);

struct XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};

// Enhanced metafiles. A handle holds its own copy of the bytes.
HENHMETAFILE GetEnhMetaFile(LPCSTR lpName);
HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
#define GetEnhMetaFileA GetEnhMetaFile
// Copies up to nSize bytes of the header; with a null record, the header's size.
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader);
// The picture's frame is stretched onto lprect (logical units of hdc).
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);

// Windows metafiles. GetMetaFile also opens the placeable form (the 22-byte header that
// gives the picture's box and its units an inch) that files on disk nearly always have.
HMETAFILE GetMetaFile(LPCSTR lpName);
#define GetMetaFileA GetMetaFile
HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
// Plays the records in the DC's own mapping, as they set it.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL DeleteMetaFile(HMETAFILE hmf);

namespace glimmora::gdi {

// The placeable header of a Windows metafile opened from that form: its box in the
// metafile's logical units and how many of them make an inch. False for a plain metafile.
bool GetPlaceableMetaFileBox(HMETAFILE hmf, RECT* box, UINT* unitsPerInch);
// Plays a placeable metafile with its box stretched onto rect (the DC's logical units), as
// the records' own window settings leave it; a plain metafile plays as PlayMetaFile plays it.
BOOL PlayMetaFileInRect(HDC hdc, HMETAFILE hmf, const RECT* rect);

} // namespace glimmora::gdi
