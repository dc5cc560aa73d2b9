// imagefile/formats/wpg_reader.h
//
// The program's WordPerfect Graphics reader: the file's records in order, the drawing's size,
// and version 1 drawings rendered through the GDI layer onto a 24-bit bitmap at a chosen
// resolution, so that they show and thumbnail like raster pictures.
//
// File layout (little-endian): a 16-byte header (0xFF "WPC", offset of the first record,
// product 1, file type 22, major version 1 or 2, minor version, encryption key 0, reserved),
// 10 more bytes for version 2, then records. Coordinates are in units of 1/1200 inch with y
// growing upwards. Results are the reader's own negative codes: -1 a record cut short (or
// longer than the file), -3 no start record, -7 the file cannot be opened, -8 not a WPG file,
// -16 missing arguments, -256 an unsupported version, encryption or content.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <memory>
#include <vector>

inline constexpr int kWpgReadFailed = -1;
inline constexpr int kWpgNoStartRecord = -3;
inline constexpr int kWpgCannotOpen = -7;
inline constexpr int kWpgNotWpg = -8;
inline constexpr int kWpgMissingArgument = -16;
inline constexpr int kWpgUnsupported = -256;

struct WpgRecord {
    BYTE recordClass = 0; // version 2 only
    BYTE type = 0;
    DWORD extension = 0; // version 2 only
    DWORD length = 0;
    std::unique_ptr<BYTE[]> data; // null for length 0
};

struct WpgImageInfo {
    DWORD width, height, bitsPerPixel;
    DWORD xResolution, yResolution, resolution;
    DWORD reserved, raster; // always 0: every drawing is described as vector
    DWORD version;
};

class WpgFile {
public:
    // 0; or -1, -8, -256 (see above). With firstOnly only the first record is read.
    int Read(HANDLE file, BOOL firstOnly);
    // 0; -16 without info; -3 without the start record; -256 for other versions.
    int GetImageInfo(WpgImageInfo* info, DWORD dpi) const;
    // Draws a version 1 drawing onto bitmap (made at the drawing's size); 0 or a negative
    // code, the bitmap's data freed on failure.
    int Render(KitBitmap* bitmap, DWORD dpi) const;

    int Version() const { return m_major; }
    const std::vector<WpgRecord>& Records() const { return m_records; }

private:
    BYTE m_header[26] = {};
    int m_major = 0;
    std::vector<WpgRecord> m_records;
};

// The 256-entry default palette as COLORREFs.
const COLORREF* DefaultWpgPalette();

// Reads only the first record. -16 without info or path (info cleared), -7 when the file
// cannot be opened, else the read's code or GetImageInfo's. dpi 0 means 96.
int ReadWpgImageInfo(LPCTSTR path, WpgImageInfo* info, DWORD dpi);
// Reads all records and renders them. -16 for missing arguments, -7, or the read's code or
// Render's.
int RenderWpgFile(LPCTSTR path, KitBitmap* bitmap, DWORD dpi);
